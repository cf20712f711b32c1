/*
 * Gives each test a program folder of its own on disk, so that forms and data sets run against
 * real tables. SetUp points the program and the engine at the folder, lays out the tables and
 * fills record 1 of the service table. The helpers then append records straight through the table
 * layer, and the readers open the table afresh, so a check sees what reached the file and not what
 * a form holds in memory. The helpers rely on SetUp having run. Tables opens the same files as
 * data sets, for tests that work without a form.
 */
#pragma once
// A small installation for the transport-document tests: the store, the
// master data, articles and movements, the service record with its
// counters, and helpers that write records as other forms leave them.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "kit/dataset.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/date.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace dtest {

// The result of parse is dereferenced unchecked, so `s` must be a well-formed number such as
// "12.5".
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

// A movement as stored.
struct Movimento {
    // movements() fills these by position, so the order of the fields here must match the order of
    // its initializer. The texts come without their trailing padding.
    std::string tipo, codice, cliente, oper;
    xbase::Decimal qta;
    long long nDdt = 0;
};

// A document row as another form leaves it.
struct Riga {
    // The defaults make a row of customer 7 that is on no document yet: nDoc and nFatt at 0 stand
    // for "none". The text fields are plain pointers, so what they point to must live until addRow
    // returns.
    long long cliente = 7;
    const char* codice = "";
    const char* qta = "1";
    const char* prezzo = "0";
    long long nDoc = 0;
    const char* nRiga = "";
    long long nFatt = 0;
    bool mo = false, ex = false, s = false;
    long long commessa = 0;
    const char* tipo = "";
};

// Base of the form tests. Its ASSERT checks inside helpers end only the helper: a failure during
// SetUp keeps the test body from running, but one in a helper called from the body lets the body
// go on.
class Installation : public ::testing::Test {
protected:
    // The order matters: the folders come before the tables laid out in them, and the service
    // table must exist with its record 1 before the counters can be written.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        common::setCCODICE(QStringLiteral("9999"));
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Ddt", "Commesse", "Report"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"salesdocs.json", "masterdata.json", "partners.json", "warehouse.json", "joborders.json"})
            support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/") +
                                                                   QString::fromLatin1(f)));
        // The counters hold the next number to give, not the last one given: the first DDT of a
        // test gets 2026000010 and leaves 2026000011 here.
        setService("P_N_DDT", 2026000010);
        setService("P_N_DLI", 20260005);
        // Dates of the last documents. The form proposes the DDT one, and a test that types an
        // earlier day is refused.
        setServiceDate("DATA_DDT", QDate(2026, 12, 1));
        setServiceDate("DATA_DLI", QDate(2026, 11, 1));
    }

    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }

    // Each call gives a handle of its own, closed when the pointer goes. Code that writes uses
    // this {true, false} pair; stored and storedDeleted, which only read, pass {true, true}.
    std::unique_ptr<xbase::Table> open(const char* rel) const { return xbase::Table::open(path(rel), {true, false}); }

    // Writes one field of the single service record under a record lock. The table must not be
    // held by an open DDTDLI form.
    void setService(const char* field, long long v) {
        auto t = open("Dati/Servizio.dbf");
        t->goTo(1);
        ASSERT_TRUE(t->lockRecord());
        t->put(field, xbase::Value(v));
        t->unlockRecord();
    }
    void setServiceDate(const char* field, const QDate& d) {
        auto t = open("Dati/Servizio.dbf");
        t->goTo(1);
        ASSERT_TRUE(t->lockRecord());
        t->put(field, xbase::Value(xbase::Date::fromYmd(d.year(), d.month(), d.day())));
        t->unlockRecord();
    }
    // Call it after the form is gone: DDTDLI keeps the service table to itself while open, and
    // opening it here would throw.
    long long service(const char* field) const {
        auto t = open("Dati/Servizio.dbf");
        t->goTo(1);
        return t->number(t->structure().indexOf(field)).toLongLong();
    }
    // An empty date in the table comes back as a null QDate, so a test can tell "never set" from a
    // real day.
    QDate serviceDate(const char* field) const {
        auto t = open("Dati/Servizio.dbf");
        t->goTo(1);
        const xbase::Date d = t->date(t->structure().indexOf(field));
        return d.isEmpty() ? QDate() : QDate(d.year(), d.month(), d.day());
    }

    // `pi` decides the kind of document the form makes: equal to the firm's own number it gives a
    // DLI, otherwise a DDT. `sconto` is a percentage taken off list prices. Only the name is
    // converted from UTF-8 by kit::toTable; the other texts are stored byte for byte.
    void addCustomer(long long code, const char* name, const char* pi = "", int sconto = 0) {
        auto t = open("Dati/ANAGRA.DBF");
        xbase::Record r = t->blankRecord();
        r.set("CODICE_AN", xbase::Decimal(code));
        r.set("TIPO_AN", std::string("C"));
        r.set("RAGSOC_AN", kit::toTable(QString::fromUtf8(name)));
        r.set("PI_AN", std::string(pi));
        r.set("ATTIVA", true);
        r.set("SCONTO_AN", xbase::Decimal(static_cast<long long>(sconto)));
        ASSERT_NE(t->append(r), 0u);
    }
    // Appends the firm's record rather than changing one, so call it once per test.
    void setCompanyVat(const char* pi) {
        auto t = open("Dati/RAGIONE.DBF");
        xbase::Record r = t->blankRecord();
        r.set("DITTA_PERS", std::string("Impianti Velmaris"));
        r.set("PI_PERS", std::string(pi));
        ASSERT_NE(t->append(r), 0u);
    }
    // The order of the calls counts: with no destination chosen, the form writes the customer's
    // first one.
    void addDestination(long long code, const char* name, const char* ind, const char* loc) {
        auto t = open("Dati/DeNe.dbf");
        xbase::Record r = t->blankRecord();
        r.set("CODICE_FO", xbase::Decimal(code));
        r.set("NOME_DENE", std::string(name));
        r.set("IND_DENE", std::string(ind));
        r.set("LOC_DENE", std::string(loc));
        ASSERT_NE(t->append(r), 0u);
    }
    // `disp` is the quantity on hand and `listino` the list price, both parsed by dec, so they
    // must be valid numbers.
    void addArticle(const char* code, const char* disp, const char* listino = "0", const char* descri = "Articolo") {
        auto t = open("Dati/Magazzi.dbf");
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        r.set("DESCRI", std::string(descri));
        r.set("QTA_DISP", dec(disp));
        r.set("PREZZO_L", dec(listino));
        r.set("IVA", std::string("22"));
        ASSERT_NE(t->append(r), 0u);
    }
    // Walks the table and compares codes exactly once the padding is trimmed. An unknown code is
    // reported as a failure and gives a default value, so the test continues.
    xbase::Decimal disp(const char* code) const {
        auto t = open("Dati/Magazzi.dbf");
        const int ci = t->structure().indexOf("CODICE"), di = t->structure().indexOf("QTA_DISP");
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->text(ci)) == code) return t->number(di);
        ADD_FAILURE() << "no article " << code;
        return {};
    }
    // Movements come in table order, oldest append first, which lets a test check the sequence as
    // well as the contents.
    std::vector<Movimento> movements() const {
        std::vector<Movimento> out;
        auto t = open("Dati/MOVIME.DBF");
        for (t->goTop(); !t->eof(); t->skip())
            out.push_back({std::string(xbase::trimRight(t->get("TIPO_MOV").text())),
                           std::string(xbase::trimRight(t->get("CODICE_SC").text())),
                           std::string(xbase::trimRight(t->get("CLIENTE_SC").text())),
                           std::string(xbase::trimRight(t->get("OPER_SC").text())), t->get("QTA_SC").number(),
                           t->get("N_DDT").number().toLongLong()});
        return out;
    }

    // Writes the row alone: no stock is taken and no movement is recorded. Returns the record
    // number, which tests keep to read the row back.
    uint32_t addRow(const Riga& g) {
        auto t = open("Ddt/RigheDdt.dbf");
        xbase::Record r = t->blankRecord();
        r.set("CODICE_DE", xbase::Decimal(g.cliente));
        r.set("CODICE_DOC", std::string(g.codice));
        r.set("DESCRI_DOC", std::string("Riga ") + g.codice);
        r.set("QTA_DOC", dec(g.qta));
        r.set("PREZZO_DOC", dec(g.prezzo));
        // The amount is worked out here so that the row is consistent from the start: quantity 10
        // at price 2 is stored as 20.
        r.set("IMPORTO_DO", dec(g.qta) * dec(g.prezzo));
        r.set("N_DOC", xbase::Decimal(g.nDoc));
        r.set("TIPO_DOC", std::string(g.tipo));
        r.set("N_RIGADOC", std::string(g.nRiga));
        r.set("N_FATT", xbase::Decimal(g.nFatt));
        r.set("FLAG_MO", g.mo);
        r.set("FLAG_EX", g.ex);
        r.set("S", g.s);
        r.set("N_COMMESSA", xbase::Decimal(g.commessa));
        return t->append(r);
    }
    // The date is fixed at 1 December 2026, the same day SetUp gives as that of the last DDT.
    // Neither the counter nor that date is touched.
    uint32_t addHeader(long long nDoc, const char* tipo = "DDT", long long cliente = 7, const char* dene = "",
                       bool stampato = false) {
        auto t = open("Ddt/Ddtdli.dbf");
        xbase::Record r = t->blankRecord();
        r.set("N_DOC", xbase::Decimal(nDoc));
        r.set("TIPO_DOC", std::string(tipo));
        r.set("DATA_DOC", xbase::Date::fromYmd(2026, 12, 1));
        r.set("COD_DEST", xbase::Decimal(cliente));
        r.set("COD_DENE", std::string(dene));
        r.set("STAMP_DDT", stampato);
        return t->append(r);
    }

    // A field of record `recno` as stored, read by a handle of its own.
    xbase::Value stored(const char* table, uint32_t recno, const char* field) const {
        // Deleted records are shown on this handle so that `recno` can be read even after a form
        // has deleted it.
        auto t = xbase::Table::open(path(table), {true, true});
        t->setShowDeleted(true);
        t->goTo(recno);
        return t->get(field);
    }
    std::string storedText(const char* table, uint32_t recno, const char* field) const {
        return std::string(xbase::trimRight(stored(table, recno, field).text()));
    }
    bool storedDeleted(const char* table, uint32_t recno) const {
        auto t = xbase::Table::open(path(table), {true, true});
        t->setShowDeleted(true);
        t->goTo(recno);
        return t->deleted();
    }
    // Counts by walking the table, with the handle's default treatment of deleted records, unlike
    // stored.
    int headerCount() const {
        auto t = open("Ddt/Ddtdli.dbf");
        int n = 0;
        for (t->goTop(); !t->eof(); t->skip()) ++n;
        return n;
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // Declared first and so destroyed last: the folder outlives the message boxes, the engine
    // settings and the program start that depend on it.
    QTemporaryDir dir_;
    // Stands in for the user at message boxes: replies are queued with answer() before the action,
    // and the boxes that appeared are read from `shown` or texts().
    support::ScriptedBoxes boxes_;

private:
    // SetUp and quickLocks change the global engine, which outlives the test. Being declared
    // before program_, this is destroyed after it.
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

// The data sets a form would open, over that installation.
class Tables {
public:
    // Takes no path: the folders "Dati" and "Ddt" are found through the program state that
    // Installation::SetUp has set, so that must come first.
    Tables() : owner_(std::make_unique<QObject>()) {
        auto* dati = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
        auto* ddt = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Ddt"));
        testate = open(ddt, "Ddtdli.dbf");
        righe = open(ddt, "RigheDdt.dbf");
        righe->lReuseDel = true;
        servizio = open(dati, "Servizio.dbf");
        magazzi = open(dati, "Magazzi.dbf");
        magazzi->CreateOrder(QStringLiteral("CODICE"));
        movimenti = open(dati, "MOVIME.DBF");
        dene = open(dati, "DeNe.dbf");
    }
    // These are plain pointers to objects created with owner_ as parent. They are valid only as
    // long as this Tables object.
    kit::TDbfDataSet* testate;
    kit::TDbfDataSet* righe;
    kit::TDbfDataSet* servizio;
    kit::TDbfDataSet* magazzi;
    kit::TDbfDataSet* movimenti;
    kit::TDbfDataSet* dene;

private:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A file that
    // fails to open is reported by name, and the data set is returned all the same.
    kit::TDbfDataSet* open(kit::TNtxDataSource* src, const char* file) {
        auto* d = new kit::TDbfDataSet(owner_.get(), src, QString::fromLatin1(file));
        d->lKeyExact = true;
        EXPECT_TRUE(d->setOpen(true)) << file;
        return d;
    }
    std::unique_ptr<QObject> owner_;
};

}  // namespace dtest
