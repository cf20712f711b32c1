/*
 * Prepares the tables a fulfilment test needs and reads back what the fulfilment stored. SetUp
 * extends the base installation with the sales document tables and one customer; small writers
 * then append articles and request rows, and readers return single fields, whole rows or raw file
 * contents. These helpers go to the files by path and keep nothing open between calls, so a test
 * compares what is stored and not what its own open tables hold. Rows are addressed by record
 * number, which follows the order of the writing calls.
 */
#pragma once
// The request installation with the document rows besides, and request rows
// and articles written straight into their tables, for the fulfilment tests.

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "fixture.h"
#include "purchasing/evasione.h"
#include "purchasing/richieste.h"
#include "support/qt_files.h"

namespace ptest {

// A request row as the fulfilment reads it.
struct RigaRichiesta {
    // The defaults describe an untouched row: nothing fulfilled, nothing allocated, no price and
    // no job order.
    long long numero;
    const char* riga;
    const char* codice;
    const char* richi;
    const char* evasa = "0";
    const char* evadib = "0";
    const char* prezzo = "0";
    long long commessa = 0;
};

// A movement as stored.
struct Movimento {
    std::string tipo, codice, stato, cliente;
    xbase::Decimal qta, prezzo, importo;
    long long nRich;
};

// A pending document row as stored.
struct Pendente {
    long long cliente;
    std::string codice, descri, um;
    xbase::Decimal qta, prezzo, importo;
    long long commessa, nDoc;
    bool fatturare;
};

class EvasioneInstallation : public Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        // The folder must exist before the tables are laid out, since RigheDdt.dbf lives in it.
        QDir(dir_.path()).mkpath(QStringLiteral("Ddt"));
        support::layOutTables(dir_.path(), sourceFile(QStringLiteral("installation/tables/salesdocs.json")));
        // richiesta writes this same name and code into its rows, so the two have to change
        // together.
        addPartner(7, "C", "Bianchi Srl");
    }

    // Quantities come as text and go through dec, so that 0.1 stays an exact decimal and is not
    // rounded to a binary fraction.
    void articolo(const char* code, const char* disp, const char* preno = "0", const char* asseg = "0",
                  const char* prezzoA = "0", const char* um = "pz") {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        r.set("DESCRI", std::string("Articolo ") + code);
        r.set("U_MIS", std::string(um));
        r.set("QTA_DISP", dec(disp));
        r.set("QTA_PRENO", dec(preno));
        r.set("QTA_ASSEG", dec(asseg));
        r.set("PREZZO_A", dec(prezzoA));
        r.set("MINORD", dec("1"));
        ASSERT_NE(t->append(r), 0u);
    }

    // Stores the row alone and leaves the article's QTA_PRENO as it is. A test that checks
    // reservations passes the matching figure to articolo itself, such as 12 for two rows of 6.
    void richiesta(const RigaRichiesta& r) {
        auto t = xbase::Table::open(path("Dati/RICMAT.DBF"), {true, false});
        xbase::Record rec = t->blankRecord();
        rec.set("NUMERO_RI", xbase::Decimal(r.numero));
        rec.set("N_RIGA_RI", std::string(r.riga));
        rec.set("CODICE_RI", std::string(r.codice));
        rec.set("DESCRI_RI", std::string("Articolo ") + r.codice);
        rec.set("NOMINA_RI", std::string("Mario Rossi"));
        rec.set("QTA_RICHI", dec(r.richi));
        rec.set("QTA_EVASA", dec(r.evasa));
        rec.set("QTA_EVADIB", dec(r.evadib));
        rec.set("PREZZO_RI", dec(r.prezzo));
        rec.set("DATA_RI", xbase::Date::fromYmd(2026, 12, 20));
        rec.set("CLIENTE_RI", std::string("Bianchi Srl"));
        rec.set("CLIENTE_CO", xbase::Decimal(7));
        rec.set("N_COMM_RI", xbase::Decimal(r.commessa));
        ASSERT_NE(t->append(rec), 0u);
    }

    xbase::Decimal rowField(uint32_t recno, const char* field) {
        auto t = xbase::Table::open(path("Dati/RICMAT.DBF"), {true, true});
        t->goTo(recno);
        return t->get(field).number();
    }

    std::vector<Movimento> movimenti() {
        std::vector<Movimento> out;
        auto t = xbase::Table::open(path("Dati/MOVIME.DBF"), {true, true});
        // Going by record number returns the movements in the order they were written, which tests
        // rely on when they compare mv[0] and mv[1].
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            // Character fields are padded with blanks to their width, so the right end is trimmed
            // before comparing.
            auto s = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
            out.push_back({s("TIPO_MOV"), s("CODICE_SC"), s("STATO"), s("CLIENTE_SC"), t->get("QTA_SC").number(),
                           t->get("PREZZO").number(), t->get("IMPORTO").number(),
                           t->get("N_RICH_SC").number().toLongLong()});
        }
        return out;
    }

    std::vector<Pendente> pendenti() {
        std::vector<Pendente> out;
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, true});
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            auto s = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
            out.push_back({t->get("CODICE_DE").number().toLongLong(), s("CODICE_DOC"), s("DESCRI_DOC"), s("UM_DOC"),
                           t->get("QTA_DOC").number(), t->get("PREZZO_DOC").number(), t->get("IMPORTO_DO").number(),
                           t->get("N_COMMESSA").number().toLongLong(), t->get("N_DOC").number().toLongLong(),
                           t->get("FATTURARE").logical()});
        }
        return out;
    }

    // The four tables a fulfilment writes, byte for byte.
    std::vector<QByteArray> quattroTavole() {
        // Whole file contents, so a comparison also catches a change in a header or in a field
        // that no test reads by name.
        std::vector<QByteArray> out;
        for (const char* f : {"Dati/RICMAT.DBF", "Dati/Magazzi.dbf", "Dati/MOVIME.DBF", "Ddt/RigheDdt.dbf"})
            out.push_back(support::readAll(dir_.path() + QStringLiteral("/") + QString::fromLatin1(f)));
        return out;
    }
};

}  // namespace ptest
