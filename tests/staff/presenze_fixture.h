/*
 * Lays out an attendance installation in a temporary folder and lets tests fill its tables and
 * read them back without going through the form. SetUp makes the folders and tables, empties the
 * holidays and copies the report templates, so it must run before the helpers. The writing helpers
 * open a table by path, change it and let it go on return; the reading ones open it afresh, so
 * they return what is stored and not what a form holds in memory. Days copy the employee's name,
 * so employees have to be added before their days. Archivi opens the same tables as data sets, for
 * work on the data without a form.
 */
#pragma once
// A small installation for the attendance tests: the employees, the
// attendance and holiday tables, the job orders and the company record
// made from the project's own catalogue files, the shipped templates, and
// scripted message boxes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "staff/presenze.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/printers.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace ptest {

using support::sourceFile;

// The parsed value is used without a check, so the text must be a valid number with a point, such
// as "12.5".
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }
inline QVariant num(const char* s) { return QVariant::fromValue(dec(s)); }
inline QDate ymd(int y, int m, int d) { return QDate(y, m, d); }

// The data sets the attendance form keeps, each on its own source.
struct Archivi {
    // Declared first because members are initialised in this order and the lines below pass
    // owner.get(). The raw pointers are not deleted here; they are left to this owner.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    kit::TNtxDataSource* dipendSrc = new kit::TNtxDataSource(owner.get(), staff::kCartellaPresenze);
    kit::TDbfDataSet* presenze = new kit::TDbfDataSet(owner.get(), dipendSrc, staff::kDipPres);
    kit::TDbfDataSet* dipend = new kit::TDbfDataSet(owner.get(), dipendSrc, QStringLiteral("Dipend.DBF"));
    kit::TDbfDataSet* festivita = new kit::TDbfDataSet(owner.get(), dipendSrc, staff::kFestivitaDbf);
    // Tells whether the three tables opened; to be checked before the data sets are used.
    bool ok = false;
    Archivi() {
        // Set before the tables are opened and the orders made.
        for (kit::TDbfDataSet* d : {presenze, dipend, festivita}) d->lKeyExact = true;
        // Stops at the first table that fails, leaving the later ones closed; the orders below are
        // then skipped.
        ok = presenze->setOpen(true) && dipend->setOpen(true) && festivita->setOpen(true);
        if (!ok) return;
        presenze->CreateOrder(QStringLiteral("COD_DIPEND"));
        presenze->CreateOrder(QStringLiteral("GIORNO"));
        dipend->CreateOrder(QStringLiteral("COGNOME"));
    }
    // The employee whose tax code is `cf` made current.
    bool su(const char* cf) {
        // Returns false when no employee has this code.
        return dipend->Locate(QStringLiteral("COD_FISC == ?"), {QString::fromLatin1(cf)});
    }
};

// An employee's rates and allowances.
struct Rates {
    // Kept as text so that a rate such as 12.5 goes through dec() without passing through a
    // double. The "0" defaults let a caller name just the rates it needs.
    const char *viaggio = "0", *lav1 = "0", *lav2 = "0", *str1 = "0", *str2 = "0", *str3 = "0";
    const char *vitto = "0", *alloggio = "0", *trasferta = "0", *extra = "0";
};

// A class that overrides SetUp has to call this one first. Its helpers use ASSERT, which leaves
// the helper but not the test that called it.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        // The folders come first because the tables and templates are written into them.
        for (const char* d : {"Dati", "Indici", "Report", "Commesse", "Dipend"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"masterdata.json", "partners.json", "joborders.json", "attendance.json"})
            support::layOutTables(dir_.path(), sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        layOutEmployees();
        // The shipped holidays aside: each test names its own.
        auto fest = xbase::Table::open(path("Dipend/Festivita.Dbf"), {false, false});
        // Empties the table completely, so a day skipped as a holiday can come from addHoliday or
        // the weekend but not from a shipped record.
        fest->zap();
        for (const QString& f : QDir(sourceFile(QStringLiteral("installation/Report"))).entryList(QDir::Files))
            QFile::copy(sourceFile(QStringLiteral("installation/Report/")) + f, dir_.path() + QStringLiteral("/Report/") + f);
        common::setLTRACCIATOFR3(true);
    }

    // Uses the project's employee catalogue when it is there; otherwise creates a smaller table
    // with the fields that the helpers below write and read. A field of width 4 with 1 decimal
    // counts the point, so it holds up to 99.9, and one of 6 with 2 up to 999.99.
    void layOutEmployees() {
        const QString staffJson = sourceFile(QStringLiteral("installation/tables/staff.json"));
        if (QFile::exists(staffJson)) {
            support::layOutTables(dir_.path(), staffJson);
            return;
        }
        xbase::Table::create(path("Dipend/Dipend.DBF"),
                             {{"COGNOME", 'C', 19, 0},  {"NOME", 'C', 19, 0},     {"COD_FISC", 'C', 16, 0},
                              {"VIAGGIO", 'N', 4, 1},   {"LAV1", 'N', 4, 1},      {"LAV2", 'N', 4, 1},
                              {"STR1", 'N', 4, 1},      {"STR2", 'N', 4, 1},      {"STR3", 'N', 4, 1},
                              {"VITTO", 'N', 6, 2},     {"ALLOGGIO", 'N', 6, 2},  {"TRASFERTA", 'N', 6, 2},
                              {"EXTRA", 'N', 6, 2},     {"MONTE_ORE", 'N', 7, 1}});
    }

    // The table engine takes a byte string, so the name is put in the encoding of the file system.
    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }

    // Names are stored as given, without the conversion addJob makes, so plain ASCII is expected.
    // MONTE_ORE is not set and stays as the blank record has it.
    void addEmployee(const char* cognome, const char* nome, const char* cf, const Rates& r = Rates()) {
        auto t = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, false});
        xbase::Record rec = t->blankRecord();
        rec.set("COGNOME", cognome);
        rec.set("NOME", nome);
        rec.set("COD_FISC", cf);
        const std::pair<const char*, const char*> v[] = {{"VIAGGIO", r.viaggio}, {"LAV1", r.lav1},     {"LAV2", r.lav2},
                                                         {"STR1", r.str1},       {"STR2", r.str2},     {"STR3", r.str3},
                                                         {"VITTO", r.vitto},     {"ALLOGGIO", r.alloggio},
                                                         {"TRASFERTA", r.trasferta}, {"EXTRA", r.extra}};
        for (const auto& [f, x] : v) rec.set(f, dec(x));
        // append returns the new record's number, counted from 1, so 0 means that nothing was
        // added.
        ASSERT_NE(t->append(rec), 0u);
    }
    // Goes through the whole table without stopping, so a code present twice is changed twice and
    // an unknown one changes nothing. The record is locked around the write because the table may
    // be open in a form at the same time.
    void setEmployeeRate(const char* cf, const char* field, const char* value) {
        auto t = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, false});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            // Character fields are padded with blanks to their width, so the code is trimmed
            // before it is compared.
            if (xbase::trimRight(t->get("COD_FISC").text()) != cf) continue;
            ASSERT_TRUE(t->lockRecord());
            t->put(field, dec(value));
            t->unlockRecord();
        }
    }
    // Takes the first record with this code, without looking at the deletion mark; an unknown code
    // gives a default Decimal.
    xbase::Decimal employeeNumber(const char* cf, const char* field) {
        auto t = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, true});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            if (xbase::trimRight(t->get("COD_FISC").text()) == cf) return t->get(field).number();
        }
        return {};
    }
    // Surname, one blank, name, as in "ROSSI MARIO"; empty when the code is not found.
    std::string employeeName(const char* cf) {
        auto t = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, true});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            if (xbase::trimRight(t->get("COD_FISC").text()) == cf)
                return std::string(xbase::trimRight(t->get("COGNOME").text())) + " " +
                       std::string(xbase::trimRight(t->get("NOME").text()));
        }
        return {};
    }
    // The year stored need not be the year under test: the form tests store 19 March 2009 and find
    // it in the 2011 planner.
    void addHoliday(int y, int m, int d, const char* descri) {
        auto t = xbase::Table::open(path("Dipend/Festivita.Dbf"), {true, false});
        xbase::Record rec = t->blankRecord();
        rec.set("GIORNO", xbase::Date::fromYmd(y, m, d));
        rec.set("DESCRI", descri);
        ASSERT_NE(t->append(rec), 0u);
    }
    void addJob(long long numero, const char* cliente, bool aperta = true) {
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("NUMERO_CO", xbase::Decimal(numero));
        // The customer is converted from UTF-8 to the text form of the tables, so accented letters
        // can be used.
        r.set("CLIENTE_CO", kit::toTable(QString::fromUtf8(cliente)));
        r.set("APERTA_CO", aperta);
        ASSERT_NE(t->append(r), 0u);
    }
    // Lets a test book a day on an open job order and close the order afterwards.
    void closeJob(long long numero) {
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, false});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            if (t->get("NUMERO_CO").number() != xbase::Decimal(numero)) continue;
            ASSERT_TRUE(t->lockRecord());
            t->put("APERTA_CO", false);
            t->unlockRecord();
        }
    }
    // A day written straight into the table, as another workstation would.
    void addDay(const char* cf, const QDate& d, std::initializer_list<std::pair<const char*, const char*>> fields,
                long long commessa = 0) {
        auto t = xbase::Table::open(path("Dipend/DipPres.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("COD_DIPEND", cf);
        // Copied from the employee table at this moment: an employee not yet added leaves the name
        // empty.
        r.set("NOM_DIPEND", employeeName(cf));
        r.set("GIORNO", kit::toXDate(d));
        r.set("COMMESSA", xbase::Decimal(commessa));
        // Values go through dec(), so the list can name numeric fields only. The employee's
        // MONTE_ORE is not brought up to date here, even when MONTE_OREP is among them.
        for (const auto& [f, v] : fields) r.set(f, dec(v));
        ASSERT_NE(t->append(r), 0u);
    }

    struct Day {
        std::string cf, nominativo, attivita, tipo;
        QDate giorno;
        long long commessa = 0;
        bool deleted = false;
        // Keyed by field name. The tests read it with at(), which throws on a name the table does
        // not have.
        std::map<std::string, xbase::Decimal> n;  // every numeric field
    };
    // Every record of the attendance table, in record order.
    std::vector<Day> days(bool withDeleted = false) {
        std::vector<Day> out;
        auto t = xbase::Table::open(path("Dipend/DipPres.Dbf"), {true, true});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            // Deleted days are left out unless asked for, so an empty result can also mean records
            // that are marked but still in the table.
            if (t->deleted() && !withDeleted) continue;
            Day d;
            auto txt = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
            d.cf = txt("COD_DIPEND");
            d.nominativo = txt("NOM_DIPEND");
            d.attivita = txt("ATTIVITA");
            d.tipo = txt("TIPO_ASSEN");
            d.giorno = kit::toQDate(t->get("GIORNO").date());
            d.commessa = t->get("COMMESSA").number().toLongLong();
            d.deleted = t->deleted();
            // Goes by the field type, so COMMESSA, being numeric, is found here as well as in its
            // own member.
            for (int i = 0; i < t->structure().count(); ++i)
                if (t->structure()[i].type == 'N') d.n[t->structure()[i].name] = t->get(i).number();
            out.push_back(d);
        }
        return out;
    }
    // In record order, which is the order of entry and not that of the calendar.
    std::vector<QDate> dates() {
        std::vector<QDate> out;
        for (const Day& d : days()) out.push_back(d.giorno);
        return out;
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // Declared before the members below, so it is destroyed after them and the folder is still
    // there while the engine and the program are put back.
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace ptest
