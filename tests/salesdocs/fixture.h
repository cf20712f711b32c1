#pragma once
// A small installation for the document-store tests: the store's tables and
// the master data made from the project's own catalogue files, the store
// opened as a form opens it, and scripted message boxes.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "kit/dataset.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace stest {

inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        QDir(dir_.path()).mkpath(QStringLiteral("Indici"));
        for (const char* f : {"salesdocs.json", "masterdata.json", "partners.json"})
            support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/") +
                                                                   QString::fromLatin1(f)));
        owner_ = std::make_unique<QObject>();
        ddt_ = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Ddt"));
        testate = new kit::TDbfDataSet(owner_.get(), ddt_, QStringLiteral("Ddtdli.dbf"));
        righe = new kit::TDbfDataSet(owner_.get(), ddt_, QStringLiteral("RigheDdt.dbf"));
        for (kit::TDbfDataSet* d : {testate, righe}) {
            d->lKeyExact = true;
            ASSERT_TRUE(d->setOpen(true));
        }
        righe->lReuseDel = true;  // as the archives add rows
    }
    void TearDown() override { owner_.reset(); }

    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }
    QByteArray bytes(const char* rel) const {
        QFile f(QString::fromStdString(path(rel)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A row written straight into the table, as another form left it.
    uint32_t addRow(long long nFatt, const char* importo, const char* iva = "", bool mo = false, bool ex = false,
                    long long nDoc = 0, const char* riga = "") {
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE_DE", xbase::Decimal(7));
        r.set("N_FATT", xbase::Decimal(nFatt));
        r.set("N_DOC", xbase::Decimal(nDoc));
        r.set("IMPORTO_DO", dec(importo));
        r.set("P_IVARIGA", std::string(iva));
        r.set("FLAG_MO", mo);
        r.set("FLAG_EX", ex);
        r.set(nDoc ? "N_RIGADOC" : "N_RIGAFATT", std::string(riga));
        return t->append(r);
    }
    uint32_t addHeader(long long nFatt, const char* tipoFatt, long long nDoc = 0) {
        auto t = xbase::Table::open(path("Ddt/Ddtdli.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("N_FATT", xbase::Decimal(nFatt));
        r.set("TIPO_FATT", std::string(tipoFatt));
        r.set("N_DOC", xbase::Decimal(nDoc));
        r.set("COD_DEST", xbase::Decimal(7));
        return t->append(r);
    }

    // A field of record `recno` of a store table as stored, read by a handle of its own.
    xbase::Value stored(const char* table, uint32_t recno, const char* field) const {
        auto t = xbase::Table::open(path(table), {true, true});
        t->setShowDeleted(true);
        t->goTo(recno);
        return t->get(field);
    }
    std::string storedText(const char* table, uint32_t recno, const char* field) const {
        return std::string(xbase::trimRight(stored(table, recno, field).text()));
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;
    kit::TDbfDataSet* testate = nullptr;
    kit::TDbfDataSet* righe = nullptr;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
    std::unique_ptr<QObject> owner_;
    kit::TNtxDataSource* ddt_ = nullptr;
};

}  // namespace stest
