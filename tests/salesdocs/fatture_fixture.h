/*
 * Each test gets a throwaway directory that is filled with empty tables, one customer and one
 * article before the body runs. The add and set helpers open a table, write one record through a
 * handle of their own and let it go, while the reading helpers open it afresh and so see what
 * reached the file. Invoice operations go through a separate set of tables that is opened on first
 * request and kept until it is closed. A test that hands the installation to a form closes that
 * set first, because the form opens its own handles.
 */
#pragma once
// A small installation for the invoice tests: the store, the master data,
// the warehouse and the job orders from the project's catalogue files, a
// customer, articles and the invoice tables opened as the forms open them.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/globals.h"
#include "common/pendingrow.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "salesdocs/fatture.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace ftest {

// The parse result is dereferenced unchecked, so s has to be a literal that parses as a number,
// such as "35.20".
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

inline constexpr long long kCliente = 7;
inline constexpr long long kPrimoNc = 900001;  // credit notes numbered in a range of their own

class Invoices : public ::testing::Test {
protected:
    // The order matters: the directories must exist before the tables are laid out in them, and
    // the tables before the first records are appended.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Report", "Ddt", "Commesse", "PDF/Fatture"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"salesdocs.json", "masterdata.json", "partners.json", "warehouse.json", "joborders.json",
                              "instalments.json"})
            support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/") +
                                                                   QString::fromLatin1(f)));
        // The flag is read here, so a derived fixture that wants the seeded counter has to clear
        // it before this SetUp runs, for instance in its constructor.
        if (ownNcRange_) setService("P_N_NC", kPrimoNc);
        // Customer 7 is the first record of ANAGRA: VAT 22, discount 10, three instalments every
        // 30 days, and IVA_ART off. Tests build their expected amounts and dates on these values.
        addCustomer(kCliente, "Rossi Impianti Srl", false, "22", "10", "3", "30");
        // List price 80 with 50 pieces available; after a sale of 3 the stock helper should give
        // 47.
        addArticle("ART1", "Interruttore", "80", "50", "22");
    }
    // The invoice tables are closed here, while the program and engine helpers and the directory
    // still exist.
    void TearDown() override { tab_.reset(); }

    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }

    // The argument counts only on the call that opens the tables. Later calls return the same set
    // whatever they pass, until closeTables drops it; references taken before that are then
    // dangling.
    const salesdocs::ArchiviFatture& tables(bool servizioEsclusivo = false) {
        if (!tab_) tab_ = std::make_unique<salesdocs::TabelleFatture>(servizioEsclusivo);
        return tab_->archivi();
    }
    void closeTables() { tab_.reset(); }

    // Writes to the first record of the service table, under a record lock that is released before
    // the handle closes. A failed ASSERT leaves this helper but not the test that called it.
    void setService(const char* field, long long v) {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, false});
        t->goTop();
        ASSERT_TRUE(t->lockRecord());
        t->put(field, xbase::Value(xbase::Decimal(v)));
        t->unlockRecord();
    }
    xbase::Value service(const char* field) {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, true});
        t->goTop();
        return t->get(field);
    }
    long long counter(const char* field) { return service(field).number().toLongLong(); }

    // Rate and cadenza are text fields, so "3" and "30" are stored as strings, whereas the VAT
    // code and the discount are parsed into decimals.
    void addCustomer(long long code, const char* name, bool ivaArt, const char* iva, const char* sconto,
                     const char* rate, const char* cadenza) {
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE_AN", xbase::Decimal(code));
        r.set("TIPO_AN", std::string("C"));
        r.set("RAGSOC_AN", std::string(name));
        r.set("ATTIVA", true);
        r.set("IVA_ART", ivaArt);
        r.set("IVA", dec(iva));
        r.set("SCONTO_AN", dec(sconto));
        r.set("N_RATE_AN", std::string(rate));
        r.set("CADENZA_AN", std::string(cadenza));
        ASSERT_NE(t->append(r), 0u);
    }
    void addArticle(const char* code, const char* descri, const char* prezzoL, const char* disp, const char* iva) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        r.set("DESCRI", std::string(descri));
        r.set("PREZZO_L", dec(prezzoL));
        r.set("QTA_DISP", dec(disp));
        r.set("IVA", std::string(iva));
        r.set("U_MIS", std::string("n."));
        r.set("MINORD", dec("1"));
        ASSERT_NE(t->append(r), 0u);
    }
    void addJobOrder(long long n, const char* cliente, const char* oggetto) {
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("NUMERO_CO", xbase::Decimal(n));
        r.set("CLIENTE_CO", std::string(cliente));
        r.set("OGGETTO_CO", std::string(oggetto));
        ASSERT_NE(t->append(r), 0u);
    }
    // A row pending for invoicing, as a DDT or a forwarded quote left it.
    uint32_t addPending(const char* code, const char* qta, const char* prezzo, long long commessa = 0,
                        bool manodopera = false, long long nDoc = 0, long long cliente = kCliente) {
        // IMPORTO_DO is derived from the arguments: 2 pieces at 10 give 20. With nDoc 0 the row
        // keeps a blank TIPO_DOC, as no delivery note stands behind it. The record number is
        // returned without an assertion, because ASSERT macros cannot be used in a function that
        // returns a value.
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE_DE", xbase::Decimal(cliente));
        r.set("CODICE_DOC", std::string(code));
        r.set("QTA_DOC", dec(qta));
        r.set("PREZZO_DOC", dec(prezzo));
        r.set("IMPORTO_DO", dec(qta) * dec(prezzo));
        r.set("N_COMMESSA", xbase::Decimal(commessa));
        r.set("FLAG_MO", manodopera);
        r.set("FATTURARE", true);
        r.set("N_DOC", xbase::Decimal(nDoc));
        if (nDoc) r.set("TIPO_DOC", std::string("DDT"));
        return t->append(r);
    }

    // Showing deleted records lets goTo reach a row that the code under test has marked as
    // deleted, so its fields can still be examined.
    xbase::Value stored(const char* table, uint32_t recno, const char* field) const {
        auto t = xbase::Table::open(path(table), {true, true});
        t->setShowDeleted(true);
        t->goTo(recno);
        return t->get(field);
    }
    // Character fields come back padded with blanks; trimming them allows comparison with a plain
    // literal.
    std::string storedText(const char* table, uint32_t recno, const char* field) const {
        return std::string(xbase::trimRight(stored(table, recno, field).text()));
    }
    bool deleted(const char* table, uint32_t recno) const {
        auto t = xbase::Table::open(path(table), {true, true});
        t->setShowDeleted(true);
        t->goTo(recno);
        return t->deleted();
    }
    uint32_t count(const char* table) const {
        auto t = xbase::Table::open(path(table), {true, true});
        return t->recordCount();
    }
    // Scans from the top and returns the first article whose trimmed code matches. An unknown code
    // is recorded as a test failure and yields a default decimal, since a function with a return
    // value cannot use ASSERT.
    xbase::Decimal stock(const char* code) const {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) return t->get("QTA_DISP").number();
        ADD_FAILURE() << "no article " << code;
        return {};
    }

    // Positions the archive's headers on invoice `n`.
    void goToInvoice(long long n) {
        // The dataset belongs to the shared set from tables(), so the position holds for the next
        // operation given that set and is lost with closeTables.
        kit::TDbfDataSet& h = *tables().testate;
        ASSERT_TRUE(h.Locate(QStringLiteral("N_FATT = ?"), {QVariant(n)}));
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // Members are destroyed in reverse order, so the directory, declared first, goes last, after
    // the tables and the engine helpers that work on files inside it.
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;
    // False: the credit-note counter stays as the installation seeds it.
    bool ownNcRange_ = true;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
    std::unique_ptr<salesdocs::TabelleFatture> tab_;
};

}  // namespace ftest
