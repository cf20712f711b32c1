/*
 * Builds a throwaway installation in a temporary folder before each test and gives short helpers
 * that read and write its tables directly. SetUp starts the program on that folder, makes the
 * subfolders, then lays out the tables and copies the templates into them, so the order matters.
 * Each table helper opens its table afresh for one call and drops it again, which lets a test
 * change records behind the back of a form that is already open. Archivi opens three of the same
 * tables as data sets, with the orders that lookups by job number need.
 */
#pragma once
// A small installation for the job-order tests: the service record, the
// partners and the job-order tables made from the project's own catalogue
// files, the shipped templates, and scripted message boxes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/globals.h"
#include "common/printreport.h"
#include "joborders/commesse.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/printers.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace jtest {

using support::sourceFile;

// The text must parse, as "12.5" or "-20" do: the result is dereferenced without a check.
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }
inline QVariant num(long long n) { return QVariant::fromValue(xbase::Decimal(n)); }

// The data sets a register keeps: its own source per folder, as a form has.
struct Archivi {
    // Declared first because members are initialised in declaration order and the pointers below
    // are built with this owner.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    kit::TNtxDataSource* dati = new kit::TNtxDataSource(owner.get(), QStringLiteral("Dati"));
    kit::TNtxDataSource* commesse = new kit::TNtxDataSource(owner.get(), joborders::kCartellaCommesse);
    kit::TDbfDataSet* servizio = new kit::TDbfDataSet(owner.get(), dati, QStringLiteral("Servizio.dbf"));
    kit::TDbfDataSet* elenco = new kit::TDbfDataSet(owner.get(), commesse, joborders::kElenComm);
    kit::TDbfDataSet* noleggi = new kit::TDbfDataSet(owner.get(), commesse, joborders::kNoleggi);
    Archivi() {
        for (kit::TDbfDataSet* d : {servizio, elenco, noleggi}) d->lKeyExact = true;
        // Stops at the first table that does not open; ok is then false and no order is created,
        // so look at ok before using the data sets.
        ok = servizio->setOpen(true) && elenco->setOpen(true) && noleggi->setOpen(true);
        if (ok) {
            elenco->CreateOrder(QStringLiteral("NUMERO_CO"));
            noleggi->CreateOrder(QStringLiteral("COMMESSA"));
        }
    }
    // The initialiser runs before the constructor's body, although it stands below it, so the
    // result set there is kept.
    bool ok = false;
};

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp also keeps the test's body from running.
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Report", "Commesse"}) QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"masterdata.json", "partners.json", "joborders.json"})
            support::layOutTables(dir_.path(), sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        for (const QString& f : QDir(sourceFile(QStringLiteral("installation/Report"))).entryList(QDir::Files))
            QFile::copy(sourceFile(QStringLiteral("installation/Report/")) + f, dir_.path() + QStringLiteral("/Report/") + f);
        common::setLTRACCIATOFR3(true);
    }

    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }

    long long counter() {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, true});
        t->goTop();
        return t->get("P_COMM").number().toLongLong();
    }
    // An ASSERT here leaves only this helper: the test is marked as failed, but its body goes on.
    void setCounter(long long n) {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, false});
        t->goTop();
        ASSERT_TRUE(t->lockRecord());
        t->put("P_COMM", xbase::Decimal(n));
        t->unlockRecord();
    }

    struct Job {
        long long numero = 0;
        std::string cliente, resp, capo;
        bool aperta = false;
        bool deleted = false;
    };
    // Goes by record number from 1, not through an order, and keeps deleted records in the result
    // with their flag set.
    std::vector<Job> jobs() {
        std::vector<Job> out;
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, true});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            auto txt = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
            out.push_back({t->get("NUMERO_CO").number().toLongLong(), txt("CLIENTE_CO"), txt("RESP_CO"), txt("CAPO_CO"),
                           t->get("APERTA_CO").logical(), t->deleted()});
        }
        return out;
    }
    void addJob(long long numero, const char* cliente, bool aperta = true) {
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("NUMERO_CO", xbase::Decimal(numero));
        r.set("CLIENTE_CO", kit::toTable(QString::fromUtf8(cliente)));
        r.set("APERTA_CO", aperta);
        ASSERT_NE(t->append(r), 0u);
    }
    // Serves tables with different field names by asking the structure: the amount goes to
    // CHILOMETRI where that field exists and otherwise to IMPORTO, the text to OGGETTO or else to
    // PERCORSO.
    void addRow(const char* table, long long commessa, const char* text, const char* amount) {
        auto t = xbase::Table::open(path(table), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("COMMESSA", xbase::Decimal(commessa));
        const bool km = t->structure().indexOf("CHILOMETRI") >= 0;
        r.set(t->structure().indexOf("OGGETTO") >= 0 ? "OGGETTO" : "PERCORSO", kit::toTable(QString::fromUtf8(text)));
        r.set(km ? "CHILOMETRI" : "IMPORTO", dec(amount));
        ASSERT_NE(t->append(r), 0u);
    }
    void addPartner(long long code, const char* kind, const char* name) {
        support::AppendPartner(path("Dati/ANAGRA.DBF"), code, kind, name);
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // Members are destroyed in reverse order, so the folder is removed last, after the program,
    // the engine state and the boxes are gone.
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace jtest
