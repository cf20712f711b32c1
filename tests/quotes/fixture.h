/*
 * Gives each test a temporary directory of its own and real table files in it, on which the code
 * under test works as on an installed program. SetUp has to finish first: it starts the program
 * there, lays out the tables and sets the reference price. After that a test writes its starting
 * data through the add and set helpers, runs the code, and reads the outcome back. Each helper
 * opens the table it needs by path and lets it go on return, so helpers share no cursor and see
 * only what has been stored. The engine's settings are global, which is why a member restores them
 * after each test.
 */
#pragma once
// A small installation for the confirmation and forwarding tests: the
// tables a quote turns into work (quotes, articles, service record, job
// orders, requests, document rows) made from the project's catalogue
// files, quotes written straight into them, and readers of what was stored.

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

namespace qtest {

using support::sourceFile;

// The parse result is used unchecked, so s has to be a well-formed number.
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

// A quote row to write: "M" material, "L" labour, "E" extra.
struct Row {
    // addQuote looks only for "L" and "E"; with another kind both flags stay false, which makes
    // the row material.
    const char* kind;
    // The row does not own its strings. Literals are fine; computed text must be kept alive until
    // addQuote has run.
    const char* code;
    const char* qta;
    // Written to both PREZZO_L and PREZZO_V.
    const char* prezzoV = "10";
};

// Values copied out of Dati/RICMAT.DBF, usable after the table is closed; texts come without their
// padding.
struct RequestRow {
    long long numero;
    std::string riga, codice, nomina;
    xbase::Decimal qta;
    long long codCliente, commessa;
    // Can be true only when requestRows was asked for deleted records as well.
    bool deleted;
};

// A row of Ddt/RigheDdt.dbf, copied out in the same way; cliente is the number in CODICE_DE.
struct PendingRow {
    long long cliente;
    std::string codice;
    xbase::Decimal qta, prezzo, importo;
    long long commessa;
    bool mo, ex, fatturare, deleted;
};

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        common::setCCODICE(QStringLiteral("9999"));
        // The directory is only named here; the loop below creates it before the tables are laid
        // out.
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Report", "Richieste", "Preven", "Commesse", "Ddt"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        // The tables follow the project's own catalogue files, so a changed field definition
        // reaches these tests without an edit here. A new table needs its catalogue file in this
        // list.
        for (const char* f : {"warehouse.json", "masterdata.json", "partners.json", "purchasing.json", "quotes.json",
                              "joborders.json", "salesdocs.json"})
            support::layOutTables(dir_.path(),
                                  sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        for (const QString& f : QDir(sourceFile(QStringLiteral("installation/Report"))).entryList(QDir::Files))
            QFile::copy(sourceFile(QStringLiteral("installation/Report/")) + f, dir_.path() + QStringLiteral("/Report/") + f);
        // Last, because it writes into the service table just laid out. With 30 as reference
        // price, a labour amount of 255 makes 8.5 hours.
        setService("MO_RIF", "30");
    }

    // The engine takes paths as bytes, so the name is encoded the way Qt encodes file names for
    // the system.
    std::string path(const QString& rel) const { return QFile::encodeName(dir_.path() + QStringLiteral("/") + rel).toStdString(); }
    std::string path(const char* rel) const { return path(QString::fromUtf8(rel)); }

    void setService(const char* field, const char* value) {
        auto s = xbase::Table::open(path("Dati/Servizio.dbf"), {true, false});
        s->goTop();
        // The service table must already hold its record: this helper changes the first one and
        // never appends.
        ASSERT_FALSE(s->eof());
        // A record is locked before it is changed. The attempt follows the current lock policy, so
        // after quickLocks it is made only once.
        ASSERT_TRUE(s->lockRecord());
        s->put(field, dec(value));
        s->unlockRecord();
    }
    // For the whole-number counters such as P_COMM and P_RICHI.
    long long service(const char* field) {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, true});
        t->goTop();
        return t->get(field).number().toLongLong();
    }

    // Appends without looking for the same code, so adding a code twice gives two records, of
    // which stored reads the first.
    void addArticle(const char* code, const char* disp, const char* preno = "0") {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        r.set("DESCRI", std::string("Articolo ") + code);
        r.set("QTA_DISP", dec(disp));
        r.set("QTA_PRENO", dec(preno));
        // append returns 0 when the record was refused.
        ASSERT_NE(t->append(r), 0u);
    }
    xbase::Decimal stored(const char* code, const char* field) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, true});
        // Walks the table from the top; codes are padded to the field width and have to be trimmed
        // before they are compared.
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) return t->get(field).number();
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // a default number returned.
        ADD_FAILURE() << "no article " << code;
        return {};
    }

    // A quote with its rows; confirmed with job order `commessa` when it is not 0.
    void addQuote(long long numero, const std::vector<Row>& rows, long long commessa = 0, bool annullato = false,
                  const char* importoMo = "0") {
        {
            auto h = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, false});
            xbase::Record r = h->blankRecord();
            r.set("N_PREV", xbase::Decimal(numero));
            r.set("CLIENTE", std::string("Bianchi Srl"));
            r.set("CODCLI", xbase::Decimal(7));
            r.set("REFER_PRE", std::string("Ing. Verdi"));
            r.set("OGGETTO_PR", std::string("Impianto elettrico capannone"));
            r.set("FLAG_PREZZ", xbase::Decimal(1));
            r.set("IMPORTO_MA", dec("100"));
            // Independent of the labour rows: a test that cares about forecast hours has to pass
            // it, as nothing is added up from the rows.
            r.set("IMPORTO_MO", dec(importoMo));
            // A job order number other than 0 sets the flag and the number together, but no record
            // is added to the job order table.
            r.set("CONFERMATO", commessa != 0);
            r.set("N_COMM", xbase::Decimal(commessa));
            r.set("INOLTRATO", false);
            r.set("ANNULLATO", annullato);
            ASSERT_NE(h->append(r), 0u);
        }
        auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, false});
        int n = 0;
        for (const Row& row : rows) {
            xbase::Record r = t->blankRecord();
            r.set("NUMERO_PRE", xbase::Decimal(numero));
            // Numbered from 1 in the order given and padded to three digits: 001, 002 and so on.
            r.set("N_RIGA_PRE", QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0')).toStdString());
            r.set("CLIENTE", std::string("Bianchi Srl"));
            r.set("ARTINT_PRE", std::string(row.code));
            r.set("DESCRI_PRE", std::string("Voce ") + row.code);
            r.set("QTA_PREV", dec(row.qta));
            r.set("PREZZO_L", dec(row.prezzoV));
            r.set("PREZZO_V", dec(row.prezzoV));
            // For example 31.5 * 8 = 252.
            r.set("IMPORTO", dec(row.prezzoV) * dec(row.qta));
            r.set("FLAG_MO", std::string(row.kind) == "L");
            r.set("FLAG_EX", std::string(row.kind) == "E");
            ASSERT_NE(t->append(r), 0u);
        }
    }

    // The state of a quote as stored; nComm and nRichi are 0 while there is no job order or
    // request.
    struct Header {
        bool confermato, inoltrato;
        long long nComm, nRichi;
        QDate dataConf;
    };
    Header header(long long numero) {
        auto t = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, true});
        // The first record with this number counts, so a test should add each quote number once.
        for (t->goTop(); !t->eof(); t->skip())
            if (t->get("N_PREV").number() == xbase::Decimal(numero))
                return {t->get("CONFERMATO").logical(), t->get("INOLTRATO").logical(),
                        t->get("N_COMM").number().toLongLong(), t->get("N_RICHI").number().toLongLong(),
                        kit::toQDate(t->get("DATA_CONF").date())};
        ADD_FAILURE() << "no quote " << numero;
        return {};
    }

    std::vector<RequestRow> requestRows(bool withDeleted = false) {
        std::vector<RequestRow> out;
        auto t = xbase::Table::open(path("Dati/RICMAT.DBF"), {true, true});
        // Goes by record number, from 1 to the count, so rows come in the order they were
        // appended; tests rely on that when they index the result.
        const uint32_t n = t->recordCount();
        for (uint32_t i = 1; i <= n; ++i) {
            t->goTo(i);
            if (t->deleted() && !withDeleted) continue;
            out.push_back({t->get("NUMERO_RI").number().toLongLong(), std::string(xbase::trimRight(t->get("N_RIGA_RI").text())),
                           std::string(xbase::trimRight(t->get("CODICE_RI").text())),
                           std::string(xbase::trimRight(t->get("NOMINA_RI").text())), t->get("QTA_RICHI").number(),
                           t->get("CLIENTE_CO").number().toLongLong(), t->get("N_COMM_RI").number().toLongLong(),
                           t->deleted()});
        }
        return out;
    }

    std::vector<PendingRow> pendingRows() {
        std::vector<PendingRow> out;
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, true});
        const uint32_t n = t->recordCount();
        for (uint32_t i = 1; i <= n; ++i) {
            t->goTo(i);
            // Rows taken back stay in the file as deleted records and must not be counted as
            // waiting for an invoice.
            if (t->deleted()) continue;
            out.push_back({t->get("CODICE_DE").number().toLongLong(), std::string(xbase::trimRight(t->get("CODICE_DOC").text())),
                           t->get("QTA_DOC").number(), t->get("PREZZO_DOC").number(), t->get("IMPORTO_DO").number(),
                           t->get("N_COMMESSA").number().toLongLong(), t->get("FLAG_MO").logical(),
                           t->get("FLAG_EX").logical(), t->get("FATTURARE").logical(), t->deleted()});
        }
        return out;
    }

    int jobOrders() {
        // The record count includes deleted records, so a job order appended and then deleted
        // would still show here.
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, true});
        return static_cast<int>(t->recordCount());
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // Declared first and therefore destroyed last: the directory must outlive the members below
    // that work on it.
    QTemporaryDir dir_;
    // Collects the texts of message boxes, so a test can check what the user would have been told.
    support::ScriptedBoxes boxes_;
    support::ScriptedErrors errors_;

private:
    // Undoes the changes that tests make to the global engine, such as lock policy and index
    // directory, before the next test runs.
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace qtest
