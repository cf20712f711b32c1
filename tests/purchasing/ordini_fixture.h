/*
 * Adds the supplier-order side to the base installation and works on it in two ways. Rows are put
 * in and read back through tables opened for the purpose, while the send under test gets the data
 * sets that SetUp opened and that stay open. A row written behind an open data set needs a Refresh
 * before that data set is used, as orderRow() does. The usual path is a working list made by
 * lista(), sent by invia(), then checked with orderRows(), counter() and stored().
 */
#pragma once
// A small installation for the supplier-order tests: the request fixture's
// tables plus the order tables, two suppliers of whom one has two articles,
// and the order, article and movement tables open.
#include <QDir>
#include <QObject>
#include <QVariant>
#include <utility>
#include <vector>

#include "fixture.h"
#include "purchasing/ordini.h"

namespace ptest {

struct RigaOrdine {
    // Filled by position in orderRows(), so members can't be reordered on their own.
    long long numero;
    std::string riga, codice, fornitore;
    xbase::Decimal qta, evasa;
    bool deleted;
};

struct Mov {
    // Filled by position in movements(); the texts come without their trailing blanks.
    std::string tipo, codice, cliente, stato;
    xbase::Decimal qta, prezzo;
    long long nRich;
    QDate data;
};

class OrdiniTest : public Installation {
protected:
    void SetUp() override {
        // Has to come first: it starts the program on the folder and lays out the tables that the
        // lines below add to.
        ptest::Installation::SetUp();
        for (const char* d : {"Ordini", "PDF/Ordini", "Tracciati"}) QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/orders.json")));
        // The second code, 123, begins with the digits of the first, so a search matching just the
        // start of the code would mix the two suppliers.
        addPartner(12, "F", "Elettroforniture Spa");
        addPartner(123, "F", "Altro Fornitore");
        // Price 10, 4 on hand, nothing reserved or on order. The minimum stock stays at its
        // default of 0, so neither article counts as missing.
        article("CAVO", "12", "10", "4", "0", "0");
        article("TUBO", "12", "0", "0", "0", "0");
        dati_ = new kit::TNtxDataSource(&owner_, QStringLiteral("Dati"));
        ordini_ = new kit::TNtxDataSource(&owner_, QStringLiteral("Ordini"));
        magazzi_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("Magazzi.dbf"));
        movime_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("MOVIME.DBF"));
        servizio_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("Servizio.dbf"));
        anagra_ = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("ANAGRA.DBF"));
        elenord_ = new kit::TDbfDataSet(&owner_, ordini_, QStringLiteral("ElenOrd.dbf"));
        rigord_ = new kit::TDbfDataSet(&owner_, ordini_, QStringLiteral("RigOrd.dbf"));
        for (kit::TDbfDataSet* d : {magazzi_, movime_, servizio_, anagra_, elenord_, rigord_})
            ASSERT_TRUE(d->setOpen(true));
    }

    // An article of the supplier with its stock figures and MINORD 1.
    void article(const char* code, const char* forn, const char* price, const char* disp, const char* preno,
                 const char* ordinato, const char* scorta = "0") {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        // The supplier's own code differs from the internal one, which shows in a test which of
        // the two was copied.
        r.set("CODICE_FO", std::string("F-") + code);
        r.set("DESCRI", std::string("Articolo ") + code);
        r.set("FORN_COD", dec(forn));
        r.set("PREZZO_A", dec(price));
        r.set("QTA_DISP", dec(disp));
        r.set("QTA_PRENO", dec(preno));
        r.set("ORDINATO", dec(ordinato));
        r.set("SCORTA", dec(scorta));
        r.set("MINORD", dec("1"));
        ASSERT_NE(t->append(r), 0u);
    }

    // Hides the request counter of the base class: in these tests counter() reads P_ORDINE, the
    // number the next order will take.
    long long counter() {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, true});
        t->goTop();
        return t->get("P_ORDINE").number().toLongLong();
    }

    // Also reads a working list, whose rows have the same fields, when given its path.
    std::vector<RigaOrdine> orderRows(const char* file = "Ordini/RigOrd.dbf") {
        std::vector<RigaOrdine> out;
        auto t = xbase::Table::open(path(file), {true, true});
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            out.push_back({t->get("NUMERO_OR").number().toLongLong(), std::string(xbase::trimRight(t->get("N_RIGA_OR").text())),
                           std::string(xbase::trimRight(t->get("ARTINT_OR").text())),
                           std::string(xbase::trimRight(t->get("FORNITORE").text())), t->get("QTA_RICHI").number(),
                           t->get("QTA_EVASA").number(), t->deleted()});
        }
        return out;
    }

    std::vector<Mov> movements() {
        std::vector<Mov> out;
        auto t = xbase::Table::open(path("Dati/MOVIME.DBF"), {true, true});
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            // Taken apart because the table has its own date type; the result is a QDate.
            const xbase::Date d = t->get("DATA_SC").date();
            out.push_back({std::string(xbase::trimRight(t->get("TIPO_MOV").text())),
                           std::string(xbase::trimRight(t->get("CODICE_SC").text())),
                           std::string(xbase::trimRight(t->get("CLIENTE_SC").text())),
                           std::string(xbase::trimRight(t->get("STATO").text())), t->get("QTA_SC").number(),
                           t->get("PREZZO").number(), t->get("N_RICH_SC").number().toLongLong(),
                           QDate(d.year(), d.month(), d.day())});
        }
        return out;
    }

    // A new working list of supplier 12 holding these rows (code, quantity), open.
    kit::TDbfDataSet* lista(const std::vector<std::pair<const char*, const char*>>& righe) {
        // The list is named after the supplier and the next order number, for example 12_1.DBF
        // while the counter is at 1.
        const QString file = purchasing::CreaListaOrdine(12, counter());
        // EXPECT and not ASSERT here and below, as ASSERT can't be used in a function that returns
        // a value.
        EXPECT_FALSE(file.isEmpty());
        auto* l = new kit::TDbfDataSet(&owner_, ordini_, QFileInfo(file).fileName());
        EXPECT_TRUE(l->setOpen(true));
        for (const auto& [code, q] : righe) {
            // Each row goes through AddNew, the Puts and then Update, whose result tells whether
            // it was written.
            EXPECT_TRUE(l->AddNew());
            l->Put(QStringLiteral("ARTINT_OR"), QString::fromLatin1(code));
            l->Put(QStringLiteral("DESCRI_OR"), QStringLiteral("Articolo ") + QString::fromLatin1(code));
            l->Put(QStringLiteral("FORNITORE"), QStringLiteral("Elettroforniture Spa"));
            l->Put(QStringLiteral("QTA_RICHI"), QVariant::fromValue(dec(q)));
            EXPECT_TRUE(l->Update());
        }
        return l;
    }

    purchasing::RisultatoOrdine invia(kit::TDbfDataSet* l) {
        const purchasing::InvioOrdine i{QStringLiteral("Elettroforniture Spa"), QDate(2026, 12, 27), QStringLiteral("Urgente"),
                            QStringLiteral("Cantiere via Roma 1")};
        // The list comes first, then the order headers, the order rows, the counter and the
        // articles; several have the same type, so a swapped pair would still compile.
        return purchasing::InviaOrdine(*l, *elenord_, *rigord_, *servizio_, *magazzi_, i);
    }

    // One order row as the send writes it, its record number.
    uint32_t orderRow(long long numero, const char* code, const char* ordered, const char* received = "0") {
        auto t = xbase::Table::open(path("Ordini/RigOrd.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("NUMERO_OR", xbase::Decimal(numero));
        // Each row made here is row 001 of its order, also when a test gives one order several
        // rows.
        r.set("N_RIGA_OR", std::string("001"));
        r.set("FORNITORE", std::string("Elettroforniture Spa"));
        r.set("ARTINT_OR", std::string(code));
        r.set("QTA_RICHI", dec(ordered));
        r.set("QTA_EVASA", dec(received));
        const uint32_t n = t->append(r);
        EXPECT_NE(n, 0u);
        // The row was added through another table object, so the open data set is told to read
        // again.
        rigord_->Refresh();
        return n;
    }

    void setOrdinato(const char* code, const char* q) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) {
                // The record is locked for the change and let go straight after. The loop goes on
                // to the end, and a code that isn't found changes nothing and reports nothing.
                ASSERT_TRUE(t->lockRecord());
                t->put("ORDINATO", dec(q));
                t->unlockRecord();
            }
    }

    // Parent of the sources and data sets. As a member of the derived class it is destroyed before
    // the base's temporary folder, so the files are closed when that is removed.
    QObject owner_;
    kit::TNtxDataSource *dati_ = nullptr, *ordini_ = nullptr;
    kit::TDbfDataSet *magazzi_ = nullptr, *movime_ = nullptr, *servizio_ = nullptr, *anagra_ = nullptr,
                     *elenord_ = nullptr, *rigord_ = nullptr;
};

}  // namespace ptest
