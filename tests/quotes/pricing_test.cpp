// Quote pricing: the three modes and K as the worked example gives them,
// re-pricing that gives the same figures however often it runs, a row
// locked elsewhere left alone while the rest go on, and the quote store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <memory>

#include "kit/dataset.h"
#include "quotes/pricing.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "support/workstation.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace {

using namespace quotes;

// Checks how a quote's sale prices are worked out, first for one price at a time and then on quote
// tables laid out in a temporary directory. The parameterised cases call PrezzoVendita on plain
// values. The fixture makes quote 41 before each of its tests; the tests then add rows, re-price
// them with AggiornaRighe and read the results back through separate table handles, so they judge
// what reached the files. The data set testata carries the current quote from call to call: making
// another quote moves it, and rows added afterwards belong to that one.
xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

// ---------------------------------------------------------------- one row's price

struct PriceCase {
    const char* name;
    TipoRiga tipo;
    // These go straight into the Listino. Cases fill in terms their mode must ignore, so a term
    // used in the wrong mode changes the result: mode 1 with discount 10 and mark-up 30 must still
    // give 100.
    int modo, sconto, maggiora, k;
    const char* prezzoL;
    const char* prezzoA;
    const char* expected;
};

class PriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceTest, SalePrice) {
    const PriceCase& c = GetParam();
    Listino l;
    l.modo = c.modo;
    l.sconto = c.sconto;
    l.maggiora = c.maggiora;
    l.k = c.k;
    // The 5 is the number of decimals kept at each step: 1.23457 less 33% is 0.8271619, kept as
    // 0.82716, and 7% more is 0.8850612, kept as 0.88506.
    EXPECT_EQ(PrezzoVendita(c.tipo, l, dec(c.prezzoL), dec(c.prezzoA), 5), dec(c.expected));
}

// Mode 1 starts from prezzoL, mode 2 takes the discount off prezzoL and mode 3 puts the mark-up on
// prezzoA; K is a percentage added last. With 100 and 60, mode 2 gives 90 and then 94.5, mode 3
// gives 78 and then 81.9. Labour gets K alone, so 30 becomes 31.5 in modes 2 and 3, and an extra
// in mode 3 starts from 12 and not from 7.
INSTANTIATE_TEST_SUITE_P(
    Modes, PriceTest,
    ::testing::Values(
        PriceCase{"KZeroLeavesTheBase", TipoRiga::Materiale, 1, 10, 30, 0, "100", "60", "100"},
        PriceCase{"K99Once", TipoRiga::Materiale, 1, 10, 30, 99, "100", "60", "199"},
        PriceCase{"DiscountZero", TipoRiga::Materiale, 2, 0, 30, 0, "100", "60", "100"},
        PriceCase{"MarkUpZero", TipoRiga::Materiale, 3, 10, 0, 0, "100", "60", "60"},
        PriceCase{"DiscountThenK", TipoRiga::Materiale, 2, 10, 30, 5, "100", "60", "94.5"},
        PriceCase{"MarkUpThenK", TipoRiga::Materiale, 3, 10, 30, 5, "100", "60", "81.9"},
        PriceCase{"LabourInMode2", TipoRiga::Manodopera, 2, 10, 30, 5, "30", "30", "31.5"},
        PriceCase{"LabourInMode3", TipoRiga::Manodopera, 3, 10, 30, 5, "30", "30", "31.5"},
        PriceCase{"ExtraInMode3TakesTheListPrice", TipoRiga::Extra, 3, 10, 30, 0, "12", "7", "12"},
        PriceCase{"ExtraWithoutPrice", TipoRiga::Extra, 2, 10, 30, 5, "0", "0", "0"},
        // Each step is stored at the field's decimals and read back.
        PriceCase{"RoundedAsStored", TipoRiga::Materiale, 2, 33, 0, 7, "1.23457", "0", "0.88506"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- a quote on the tables

class QuoteTest : public ::testing::Test {
protected:
    // The order matters: the tables are laid out and the counter is set before the data sets open
    // those files, and the first quote needs all three data sets open. When an ASSERT fails here,
    // gtest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        QDir(dir_.path()).mkpath(QStringLiteral("Indici"));
        for (const char* f : {"quotes.json", "masterdata.json", "partners.json", "warehouse.json"})
            support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/") +
                                                                   QString::fromLatin1(f)));
        {
            // The installation's one service record, its quote counter moved on.
            auto s = xbase::Table::open(path("Dati/Servizio.dbf"), {false, false});
            // P_PREV holds the number the next quote will take, so the first quote becomes 41 and
            // leaves 42 behind. The inner scope ends the use of this handle before servizio opens
            // the same file.
            s->goTop();
            ASSERT_FALSE(s->eof());
            s->put("P_PREV", xbase::Decimal(41));
            s->flush();
        }
        owner_ = std::make_unique<QObject>();
        preven_ = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Preven"));
        dati_ = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
        testata = new kit::TDbfDataSet(owner_.get(), preven_, QStringLiteral("ElenPrev.dbf"));
        righe = new kit::TDbfDataSet(owner_.get(), preven_, QStringLiteral("RigPrev.dbf"));
        servizio = new kit::TDbfDataSet(owner_.get(), dati_, QStringLiteral("Servizio.dbf"));
        for (kit::TDbfDataSet* d : {testata, righe, servizio}) {
            d->lKeyExact = true;
            ASSERT_TRUE(d->setOpen(true));
        }
        servizio->GoTop();
        // The editor's rows: scoped to the quote on its number.
        righe->CreateOrder(QStringLiteral("NUMERO_PRE"));
        // The result tests as true when the quote was made and then holds its number. testata is
        // left standing on the new quote, and the rows added later rely on that.
        const auto n = NuovoPreventivo(*testata, *servizio, cliente(), QDate(2024, 4, 10));
        ASSERT_TRUE(n);
        number = *n;
    }
    // Deleting the owner deletes the data sources and data sets parented to it, while the
    // temporary directory still exists. The raw pointers to them must not be used after this.
    void TearDown() override { owner_.reset(); }

    static ClientePreventivo cliente() {
        ClientePreventivo c;
        c.codice = 7;
        c.nome = QStringLiteral("ROSSI SPA");
        c.sconto = 10;
        c.maggiora = 30;
        return c;
    }
    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }
    // Takes a new handle for each call and reads by record number, so the answer is what was
    // written and righe keeps its position. Code fields may come back padded with blanks, which is
    // why the tests trim them before comparing.
    xbase::Value stored(uint32_t recno, const char* field) const {
        auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
        t->goTo(recno);
        return t->get(field);
    }
    // Reads the first record of the table, which is quote 41 even after a test has added a second
    // quote.
    xbase::Value header(const char* field) const {
        auto t = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, true});
        t->goTop();
        return t->get(field);
    }

    // The worked example: a material row 100.00 / 60.00 x 2 and a labour row 30.00 x 8.
    void workedExample() {
        // Only prezzoL and prezzoA are given; the sale price PREZZO_V stays 0 until AggiornaRighe
        // runs. The two rows become numbers 001 and 002.
        RigaPreventivo m;
        m.codice = QStringLiteral("CAVO");
        m.prezzoL = dec("100");
        m.prezzoA = dec("60");
        m.quantita = dec("2");
        material = AggiungiRigaPreventivo(*testata, *righe, m);
        RigaPreventivo mo;
        mo.tipo = TipoRiga::Manodopera;
        mo.codice = QStringLiteral("ELETTR");
        mo.prezzoL = mo.prezzoA = dec("30");
        mo.quantita = dec("8");
        mo.ordine = kOrdineManodopera;
        labour = AggiungiRigaPreventivo(*testata, *righe, mo);
        // Record number 0 means that the row was not added. A failing ASSERT leaves this helper
        // and not the calling test, though the failure is still recorded.
        ASSERT_NE(material, 0u);
        ASSERT_NE(labour, 0u);
    }
    // The three percentages differ, so using one in place of another shows in the result. Each
    // caller gets its own copy and may change it, as the tests that set k to 0 do.
    static Listino listino(int modo) {
        Listino l;
        l.modo = modo;
        l.sconto = 10;
        l.maggiora = 30;
        l.k = 5;
        l.cliente = QStringLiteral("ROSSI SPA");
        return l;
    }

    // Declared first among the members and so destroyed last: the directory is removed after the
    // members that work on files in it.
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;
    kit::TDbfDataSet* testata = nullptr;
    kit::TDbfDataSet* righe = nullptr;
    kit::TDbfDataSet* servizio = nullptr;
    long long number = 0;
    uint32_t material = 0, labour = 0;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
    std::unique_ptr<QObject> owner_;
    kit::TNtxDataSource* preven_ = nullptr;
    kit::TNtxDataSource* dati_ = nullptr;
};

// Follows the terms through both hand-overs, from the partner's record to ClientePreventivo and
// from there to the header. SetUp has already made a quote, so the one made here is the second.
TEST_F(QuoteTest, TheCustomersTermsComeFromThePartner) {
    {
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE_AN", xbase::Decimal(12));
        r.set("RAGSOC_AN", std::string("VERDI SNC"));
        r.set("TITOLA_AN", std::string("Luca Verdi"));
        r.set("TIPA_AN", std::string("Bonifico 30 gg"));
        r.set("SCONTO_AN", xbase::Decimal(15));
        r.set("MAGGIORA", xbase::Decimal(25));
        t->append(r);
    }
    // Declared before the data set so that it is destroyed after it. A Qt parent that goes first
    // deletes its children, and this child lives on the stack.
    QObject owner;
    kit::TDbfDataSet anagra(&owner, new kit::TNtxDataSource(&owner, QStringLiteral("Dati")), QStringLiteral("ANAGRA.DBF"));
    ASSERT_TRUE(anagra.setOpen(true));
    anagra.GoTop();
    const ClientePreventivo c = ClienteDaAnagrafe(anagra);
    EXPECT_EQ(c.codice, 12);
    EXPECT_EQ(c.nome, QStringLiteral("VERDI SNC"));
    EXPECT_EQ(c.referente, QStringLiteral("Luca Verdi"));
    EXPECT_EQ(c.pagamento, QStringLiteral("Bonifico 30 gg"));
    EXPECT_EQ(c.sconto, 15);
    EXPECT_EQ(c.maggiora, 25);
    ASSERT_TRUE(NuovoPreventivo(*testata, *servizio, c, QDate(2024, 4, 12)));
    EXPECT_EQ(testata->Text(QStringLiteral("REFER_PRE")), QStringLiteral("Luca Verdi"));
    EXPECT_EQ(testata->Text(QStringLiteral("MODPAG_PRE")), QStringLiteral("Bonifico 30 gg"));
    EXPECT_EQ(testata->Num(QStringLiteral("SCONTO")), dec("15"));
}

// A new header starts in mode 1 with K at 0, while discount and mark-up are copied from the
// customer.
TEST_F(QuoteTest, ANewQuoteTakesTheNextNumberAndTheCustomersTerms) {
    EXPECT_EQ(number, 41);
    EXPECT_EQ(header("N_PREV").number(), dec("41"));
    EXPECT_EQ(header("CODCLI").number(), dec("7"));
    EXPECT_EQ(header("FLAG_PREZZ").number(), dec("1"));
    EXPECT_EQ(header("SCONTO").number(), dec("10"));
    EXPECT_EQ(header("MAGGIORA").number(), dec("30"));
    EXPECT_EQ(header("PERC_K").number(), dec("0"));
    auto s = xbase::Table::open(path("Dati/Servizio.dbf"), {true, true});
    s->goTop();
    EXPECT_EQ(s->get("P_PREV").number(), dec("42"));
    EXPECT_EQ(testata->Num(QStringLiteral("N_PREV")), dec("41"));
}

// Labour has no field here because its figures are the same in all three modes: 30 plus 5% is
// 31.5, and 31.5 x 8 is 252.
struct ModeCase {
    int modo;
    const char* materialPrice;
    const char* materialAmount;
    const char* total;
};

TEST_F(QuoteTest, TheWorkedExampleInEveryModeTwiceOver) {
    workedExample();
    // Totals are material plus labour: 210 + 252 = 462, 189 + 252 = 441, 163.8 + 252 = 415.8. Mode
    // 1 returns after mode 3 to show that a price is built from PREZZO_L or PREZZO_A and not from
    // the PREZZO_V of the run before; otherwise a second pass in mode 1 would turn 105 into
    // 110.25.
    for (const ModeCase& c : {ModeCase{1, "105", "210", "462"}, ModeCase{2, "94.5", "189", "441"},
                              ModeCase{3, "81.9", "163.8", "415.8"}, ModeCase{1, "105", "210", "462"}}) {
        SCOPED_TRACE(c.modo);
        for (int pass = 0; pass < 2; ++pass) {  // the same figures however often it runs
            const EsitoPrezzi e = AggiornaRighe(*testata, *righe, listino(c.modo));
            ASSERT_TRUE(e);
            EXPECT_EQ(e.righe, 2);
            EXPECT_EQ(stored(material, "PREZZO_V").number(), dec(c.materialPrice));
            EXPECT_EQ(stored(material, "IMPORTO").number(), dec(c.materialAmount));
            EXPECT_EQ(stored(labour, "PREZZO_V").number(), dec("31.5"));
            EXPECT_EQ(stored(labour, "IMPORTO").number(), dec("252"));
            EXPECT_EQ(header("FLAG_PREZZ").number(), xbase::Decimal(c.modo));
            EXPECT_EQ(header("IMPORTO_MA").number(), dec(c.materialAmount));
            EXPECT_EQ(header("IMPORTO_MO").number(), dec("252"));
            EXPECT_EQ(header("IMPORTO_EX").number(), dec("0"));
            EXPECT_EQ(e.totali.totale(), dec(c.total));
            // The total must agree by two routes, the one the run returns and the one TotalePrev
            // gets from the header.
            EXPECT_EQ(TotalePrev(*testata), dec(c.total));
        }
    }
    // Mode 3 back to mode 1 without K restores the list prices exactly.
    Listino plain = listino(1);
    plain.k = 0;
    ASSERT_TRUE(AggiornaRighe(*testata, *righe, plain));
    EXPECT_EQ(stored(material, "PREZZO_V").number(), dec("100"));
    EXPECT_EQ(stored(labour, "PREZZO_V").number(), dec("30"));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(QuoteTest, AnUnknownModeRepricesNothing) {
    workedExample();
    // Sets up a known state, price 94.5 and flag 2, which the call with mode 4 must leave as it
    // is.
    ASSERT_TRUE(AggiornaRighe(*testata, *righe, listino(2)));
    const EsitoPrezzi e = AggiornaRighe(*testata, *righe, listino(4));
    EXPECT_FALSE(e.testata);
    EXPECT_EQ(e.righe, 0);
    EXPECT_EQ(stored(material, "PREZZO_V").number(), dec("94.5"));
    EXPECT_EQ(header("FLAG_PREZZ").number(), dec("2"));
}

TEST_F(QuoteTest, ARowLockedElsewhereKeepsItsPricesAndTheOthersGoOn) {
    workedExample();
    ASSERT_TRUE(AggiornaRighe(*testata, *righe, listino(1)));
    xbase::Engine::global().setLockPolicy({1, 0});
    // The lock has to be held for the whole run, so the 'Q' that ends the peer is sent only after
    // AggiornaRighe has returned. Sent sooner, it could let the row be re-priced.
    const auto peer = support::holdRecordLock(path("Preven/RigPrev.dbf"), material);
    ASSERT_TRUE(peer);
    Listino l = listino(3);
    l.k = 0;
    const EsitoPrezzi e = AggiornaRighe(*testata, *righe, l);
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    // One skipped row makes the result false although the run went through to its end: righe
    // counts the rows done and bloccate lists the others by row number.
    EXPECT_FALSE(e);
    EXPECT_EQ(e.righe, 1);
    EXPECT_EQ(e.bloccate, QStringList{QStringLiteral("001")});
    EXPECT_EQ(stored(material, "PREZZO_V").number(), dec("105"));  // as it was
    EXPECT_EQ(stored(labour, "PREZZO_V").number(), dec("30"));      // re-priced
    // The header is summed from the rows as they now stand: labour at its new price, 30 x 8 = 240,
    // and the locked row at its old one, 105 x 2 = 210.
    EXPECT_EQ(header("IMPORTO_MO").number(), dec("240"));
    EXPECT_EQ(header("IMPORTO_MA").number(), dec("210"));
    // Told: the table layer's lock alert, and which rows kept their prices.
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Record bloccato da un altro utente")));
    ASSERT_FALSE(boxes_.texts().isEmpty());
    EXPECT_TRUE(boxes_.texts().back().contains(QStringLiteral("001")));
}

TEST_F(QuoteTest, ZeroQuantityAndEmptyQuote) {
    // With no rows yet, the total is a default TotaliPreventivo and not a failure.
    EXPECT_EQ(AggiornaTotale(*testata, *righe), TotaliPreventivo{});
    RigaPreventivo x = RigaExtra(QStringLiteral("TRASP"), QStringLiteral("Trasporto"), dec("0"));
    x.quantita = dec("0");
    const uint32_t extra = AggiungiRigaPreventivo(*testata, *righe, x);
    ASSERT_NE(extra, 0u);
    ASSERT_TRUE(AggiornaRighe(*testata, *righe, listino(2)));
    EXPECT_EQ(stored(extra, "IMPORTO").number(), dec("0"));
    EXPECT_EQ(stored(extra, "ORD_DI_STA").number(), dec("9998"));
    EXPECT_TRUE(stored(extra, "FLAG_EX").logical());
}

TEST_F(QuoteTest, RowsOfOtherQuotesAreNotTouchedAndNumbersContinueFromTheHighest) {
    workedExample();
    // A second quote with a row of its own.
    ASSERT_TRUE(NuovoPreventivo(*testata, *servizio, cliente(), QDate(2024, 4, 11)));
    // testata stands on the second quote by now, so this row goes there and its numbering starts
    // again at 001.
    const uint32_t other = AggiungiRigaPreventivo(*testata, *righe, RigaExtra(QStringLiteral("X"), {}, dec("9")));
    ASSERT_NE(other, 0u);
    EXPECT_EQ(std::string(xbase::trimRight(stored(other, "N_RIGA_PRE").text())), "001");
    ASSERT_TRUE(AggiornaRighe(*testata, *righe, listino(1)));
    // Mode 1 puts K on an extra row too: 9 plus 5% is 9.45.
    EXPECT_EQ(stored(other, "PREZZO_V").number(), dec("9.45"));
    EXPECT_EQ(stored(material, "PREZZO_V").number(), dec("0"));  // the first quote, never re-priced
    // The quote is passed by number, so the answer is for quote 41 although testata is on the
    // other one: rows 001 and 002 give 3.
    EXPECT_EQ(ProssimaRigaPreventivo(*righe, 41), 3);
}

TEST_F(QuoteTest, RefreshingRowDataTakesTheArticlesTextsAndPicturesNeverItsPrices) {
    workedExample();
    {
        auto m = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = m->blankRecord();
        r.set("CODICE", std::string("CAVO"));
        r.set("CODICE_FO", std::string("FS17-15"));
        r.set("DESCRI_EST", std::string("Cavo FS17 450/750 V"));
        r.set("FOTO", std::string("\\Foto\\cavo.jpg"));
        // Differs from the row's own 100, as the 45 below differs from the labour row's 30, so a
        // copied price would show.
        r.set("PREZZO_L", dec("999"));
        m->append(r);
        auto mo = xbase::Table::open(path("Dati/Tipi_MO.Dbf"), {true, false});
        xbase::Record l = mo->blankRecord();
        l.set("CODICE_MO", std::string("ELETTR"));
        l.set("DESCRI_EST", std::string("Elettricista specializzato"));
        l.set("PREZZO_MO", dec("45"));
        mo->append(l);
    }
    // Carries the material article's code on purpose: a look-up by code that ignored the kind of
    // row would fill in its description.
    const uint32_t extra = AggiungiRigaPreventivo(*testata, *righe, RigaExtra(QStringLiteral("CAVO"), {}, dec("1")));
    QObject owner;
    auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    kit::TDbfDataSet magazzi(&owner, dati, QStringLiteral("Magazzi.dbf"));
    kit::TDbfDataSet tipiMo(&owner, dati, QStringLiteral("Tipi_MO.Dbf"));
    ASSERT_TRUE(magazzi.setOpen(true));
    ASSERT_TRUE(tipiMo.setOpen(true));
    // Counts the rows that changed: the material row from Magazzi.dbf and the labour row from
    // Tipi_MO.Dbf.
    EXPECT_EQ(AggiornaArticoli(*testata, *righe, &magazzi, &tipiMo), 2);
    EXPECT_EQ(std::string(xbase::trimRight(stored(material, "ARTFOR_PRE").text())), "FS17-15");
    EXPECT_EQ(stored(material, "DESCRI_EST").text(), "Cavo FS17 450/750 V");
    EXPECT_EQ(std::string(xbase::trimRight(stored(material, "FOTO").text())), "\\Foto\\cavo.jpg");
    EXPECT_EQ(stored(material, "PREZZO_L").number(), dec("100"));
    EXPECT_EQ(stored(labour, "DESCRI_EST").text(), "Elettricista specializzato");
    EXPECT_EQ(stored(labour, "PREZZO_L").number(), dec("30"));
    EXPECT_EQ(stored(extra, "DESCRI_EST").text(), "");  // an extra row is typed, never refreshed
    EXPECT_EQ(AggiornaArticoli(*testata, *righe, &magazzi, &tipiMo), 0);  // nothing changed since
}

}  // namespace
