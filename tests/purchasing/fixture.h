/*
 * Gives each test its own temporary installation and reads or fills its tables without going
 * through the forms. SetUp starts the program on the folder first, then sets the operator globals
 * and the index folder, makes the subfolders and only then lays out tables and copies templates
 * into them. The table helpers open the table anew on each call, so they report what is on file
 * and not what a form holds in memory.
 */
#pragma once
// A small installation for the request tests: the article, partner, service
// and request tables made from the project's catalogue files, the folder of
// the working lists, the shipped templates and scripted message boxes.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace ptest {

using support::sourceFile;

// For literals known to be numbers: the parse result is dereferenced without a test.
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

// A request row as stored in RICMAT.DBF.
struct Riga {
    // requestRows() fills this by position, so the member order has to match its initialiser list.
    long long numero;
    std::string riga, codice;
    xbase::Decimal qta, evasa;
    std::string cliente;
    long long codCliente;
    bool deleted;
};

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        common::setCCODICE(QStringLiteral("9999"));
        // The index folder belongs to the global engine, so it is pointed into this test's folder
        // before a table is opened.
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Report", "Richieste"}) QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"warehouse.json", "masterdata.json", "partners.json", "purchasing.json"})
            support::layOutTables(dir_.path(),
                                  sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        for (const QString& f : QDir(sourceFile(QStringLiteral("installation/Report"))).entryList(QDir::Files))
            QFile::copy(sourceFile(QStringLiteral("installation/Report/")) + f, dir_.path() + QStringLiteral("/Report/") + f);
    }

    std::string path(const QString& rel) const { return QFile::encodeName(dir_.path() + QStringLiteral("/") + rel).toStdString(); }
    std::string path(const char* rel) const { return path(QString::fromUtf8(rel)); }

    // Fields not set here keep the value of a blank record. The ASSERT leaves this helper alone,
    // not the calling test, so the test goes on after a failed append.
    void addArticle(const char* code, const char* descri, const char* disp, const char* preno = "0") {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        r.set("DESCRI", std::string(descri));
        r.set("QTA_DISP", dec(disp));
        r.set("QTA_PRENO", dec(preno));
        r.set("MINORD", dec("1"));
        ASSERT_NE(t->append(r), 0u);
    }

    void addPartner(long long code, const char* kind, const char* name) {
        support::AppendPartner(path("Dati/ANAGRA.DBF"), code, kind, name);
    }

    // The code is compared without the trailing blanks of its field. An article that isn't there
    // fails the test and yields a default Decimal, so the caller's comparison still runs.
    xbase::Decimal stored(const char* code, const char* field) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) return t->get(field).number();
        ADD_FAILURE() << "no article " << code;
        return {};
    }

    long long counter() {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, true});
        t->goTop();
        return t->get("P_RICHI").number().toLongLong();
    }

    std::vector<Riga> requestRows(const QString& file = QStringLiteral("Dati/RICMAT.DBF")) {
        std::vector<Riga> out;
        auto t = xbase::Table::open(path(file), {true, true});
        const uint32_t n = t->recordCount();
        // Goes by record number, so out[i - 1] is record i; a deleted row is reported through its
        // flag.
        for (uint32_t i = 1; i <= n; ++i) {
            t->goTo(i);
            out.push_back({t->get("NUMERO_RI").number().toLongLong(), std::string(xbase::trimRight(t->get("N_RIGA_RI").text())),
                           std::string(xbase::trimRight(t->get("CODICE_RI").text())), t->get("QTA_RICHI").number(),
                           t->get("QTA_EVASA").number(), std::string(xbase::trimRight(t->get("CLIENTE_RI").text())),
                           t->get("CLIENTE_CO").number().toLongLong(), t->deleted()});
        }
        return out;
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // Members are destroyed in reverse order, so the folder declared first is removed after
    // everything below it has gone.
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;
    support::ScriptedErrors errors_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace ptest
