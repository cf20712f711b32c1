// Transport documents as operations: creation from a customer's selected
// pending rows and as an empty header, and the archive's row changes with
// their stock effects.
#include <QVariant>

#include "ddt_fixture.h"
#include "salesdocs/trasporto.h"
#include "support/workstation.h"

namespace {

using namespace salesdocs;
using dtest::dec;

class Creation : public dtest::Installation {
protected:
    // Builds a request that passes the checks as it stands: 5 December 2026 is later than the 1
    // December held in DATA_DDT, and customer 7 is the one the selected rows of these tests are
    // for. Job order and destination stay at their defaults. A test changes its own copy to reach
    // the case it wants.
    NuovoTrasporto ddt(long long cliente = 7) {
        NuovoTrasporto d;
        d.tipo = TipoDocumento::Ddt;
        d.data = QDate(2026, 12, 5);
        d.cliente = cliente;
        d.ragioneSociale = QStringLiteral("Rossi Impianti");
        d.trasporto.porto = QStringLiteral("Franco");
        d.trasporto.colli = QStringLiteral("3");
        d.trasporto.trasporto = QStringLiteral("Mittente");
        return d;
    }
};

// Five rows, of which two qualify. The other three each miss exactly one condition: A2 is not
// selected, MO is labour, and A3 belongs to customer 8. A row goes into the document when it is
// the customer's, selected and not labour.
TEST_F(Creation, SelectedRowsAreStampedInListOrderWithTheFirstRowsJobOrder) {
    const uint32_t a = addRow({.codice = "A1", .s = true, .commessa = 41});
    const uint32_t notSelected = addRow({.codice = "A2"});
    const uint32_t labour = addRow({.codice = "MO", .mo = true, .s = true});
    const uint32_t other = addRow({.cliente = 8, .codice = "A3", .s = true});
    const uint32_t b = addRow({.codice = "A4", .s = true, .commessa = 52});
    dtest::Tables t;
    NuovoTrasporto d = ddt();
    // The date and time below are filled in although the flag is off. The empty DATA_TRAS and
    // ORA_TRAS checked at the end therefore come from the flag and not from missing input.
    d.trasporto.stampaDataOra = false;
    d.trasporto.dataTrasporto = QDate(2026, 12, 6);
    d.trasporto.oraTrasporto = QStringLiteral("08:00:00");
    const RisultatoCreazione r = GeneraDocumento(*t.servizio, *t.testate, *t.righe, d);
    ASSERT_TRUE(r);
    // The document takes the number the counter holds, 2026000010, and the counter then moves to
    // 2026000011. DATA_DDT takes the document's date, which later documents of this kind are
    // checked against, while the DLI counter stays where it was.
    EXPECT_EQ(r.numero, 2026000010);
    EXPECT_EQ(r.timbrate, 2);
    EXPECT_EQ(service("P_N_DDT"), 2026000011);
    EXPECT_EQ(serviceDate("DATA_DDT"), QDate(2026, 12, 5));
    EXPECT_EQ(service("P_N_DLI"), 20260005);
    // Line numbers follow the order of the list and count the stamped rows alone: b is the fifth
    // row added, yet gets 002. Stamping also clears S. Row b had job order 52 and ends with 41,
    // since the first stamped row's job order goes to the whole document, header included.
    for (auto [rec, riga] : {std::pair{a, "001"}, std::pair{b, "002"}}) {
        EXPECT_EQ(stored("Ddt/RigheDdt.dbf", rec, "N_DOC").number(), xbase::Decimal(2026000010LL));
        EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", rec, "N_RIGADOC"), riga);
        EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", rec, "TIPO_DOC"), "DDT");
        EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", rec, "FATTURARE").logical());
        EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", rec, "S").logical());
        EXPECT_EQ(stored("Ddt/RigheDdt.dbf", rec, "N_COMMESSA").number(), xbase::Decimal(41LL));
    }
    for (uint32_t untouched : {notSelected, labour, other})
        EXPECT_EQ(stored("Ddt/RigheDdt.dbf", untouched, "N_DOC").number(), xbase::Decimal()) << untouched;
    ASSERT_EQ(headerCount(), 1);
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", r.testata, "N_COMMESSA").number(), xbase::Decimal(41LL));
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", r.testata, "PORTO_DOC"), "Franco");
    // Transport date and time only when they are to be printed.
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", r.testata, "DATA_TRAS").date().isEmpty());
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", r.testata, "ORA_TRAS"), "");
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Creation, ACustomerWithTheFirmsVatNumberGetsADliFromItsOwnCounterNotToInvoice) {
    EXPECT_EQ(TipoPerCliente(QStringLiteral("01234567890"), QStringLiteral("01234567890")), TipoDocumento::Dli);
    EXPECT_EQ(TipoPerCliente(QStringLiteral("01234567891"), QStringLiteral("01234567890")), TipoDocumento::Ddt);
    // A customer without a VAT number is not the firm, even when the company record has none either.
    EXPECT_EQ(TipoPerCliente(QString(), QString()), TipoDocumento::Ddt);

    // The kind is set by hand below. GeneraDocumento follows d.tipo, and TipoPerCliente, tried
    // above, is a separate decision made from the two VAT numbers.
    const uint32_t row = addRow({.codice = "A1", .s = true});
    dtest::Tables t;
    NuovoTrasporto d = ddt();
    d.tipo = TipoDocumento::Dli;
    // 2 November lies before the last DDT date of 1 December and is still accepted. A DLI is not
    // held to DATA_DDT; it leaves its own date in DATA_DLI.
    d.data = QDate(2026, 11, 2);
    const RisultatoCreazione r = GeneraDocumento(*t.servizio, *t.testate, *t.righe, d);
    ASSERT_TRUE(r);
    // The DLI series goes from 20260005 to 20260006 and the DDT counter keeps 2026000010, so the
    // two kinds use up numbers independently.
    EXPECT_EQ(r.numero, 20260005);
    EXPECT_EQ(service("P_N_DLI"), 20260006);
    EXPECT_EQ(service("P_N_DDT"), 2026000010);
    EXPECT_EQ(serviceDate("DATA_DLI"), QDate(2026, 11, 2));
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", row, "TIPO_DOC"), "DLI");
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", row, "FATTURARE").logical());
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", r.testata, "TIPO_DOC"), "DLI");
}

// The header must be appended before a row is stamped or the counter moves. In any other order a
// refused header would leave rows pointing at a document that does not exist, or a gap in the
// numbering.
TEST_F(Creation, ARefusedHeaderAppendStampsNoRowAndSpendsNoNumber) {
    quickLocks();
    const uint32_t row = addRow({.codice = "A1", .s = true});
    dtest::Tables t;
    {
        // The lock lasts as long as peer, so the inner block decides when the other workstation
        // lets go. Checking peer first matters: without the lock the call would succeed and the
        // test would fail for the wrong reason.
        const auto peer = support::holdAppendLock(path("Ddt/Ddtdli.dbf"));
        ASSERT_TRUE(peer);
        const RisultatoCreazione r = GeneraDocumento(*t.servizio, *t.testate, *t.righe, ddt());
        EXPECT_EQ(r.esito, EsitoCreazione::TestataRifiutata);
        EXPECT_FALSE(r);
    }
    EXPECT_EQ(headerCount(), 0);
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "N_DOC").number(), xbase::Decimal());
    // The row keeps its selection, which is why the second attempt below needs no new choice by
    // the user and finds the same row.
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", row, "S").logical());
    EXPECT_EQ(service("P_N_DDT"), 2026000010);
    EXPECT_EQ(serviceDate("DATA_DDT"), QDate(2026, 12, 1));
    ASSERT_FALSE(boxes_.shown.empty());  // the refusal is told; nothing announces success
    for (const QString& text : boxes_.texts()) EXPECT_FALSE(text.contains(QStringLiteral("correttamente"))) << text.toStdString();

    // Once the other workstation has let go the same number is taken.
    const RisultatoCreazione again = GeneraDocumento(*t.servizio, *t.testate, *t.righe, ddt());
    ASSERT_TRUE(again);
    EXPECT_EQ(again.numero, 2026000010);
}

TEST_F(Creation, NothingSelectedOrADateBeforeTheLastOneWritesNothing) {
    // The row is pending for customer 7 but not selected. With the date valid in the first call,
    // the missing selection is the one thing that can refuse it.
    addRow({.codice = "A1"});
    dtest::Tables t;
    EXPECT_EQ(GeneraDocumento(*t.servizio, *t.testate, *t.righe, ddt()).esito, EsitoCreazione::NessunaRiga);
    // value(0) gives an empty string when no box was shown, so a missing message is a failed
    // comparison here and not an access past the end of the list.
    EXPECT_EQ(boxes_.texts().value(0), QStringLiteral("Nessuna riga selezionata"));

    NuovoTrasporto early = ddt();
    // One day before the 1 December in DATA_DDT. The request goes to GeneraDocumentoVuoto, which
    // shows that a header without rows is held to the same date order as one with rows.
    early.data = QDate(2026, 11, 30);
    EXPECT_EQ(GeneraDocumentoVuoto(*t.servizio, *t.testate, *t.righe, early).esito, EsitoCreazione::DataNonValida);
    EXPECT_EQ(boxes_.texts().value(1), DataInferioreText());
    EXPECT_EQ(headerCount(), 0);
    EXPECT_EQ(service("P_N_DDT"), 2026000010);
}

// The locked row is the middle one on purpose: a gap in the numbering would show up at the row
// after it. The document is still made and counts as a success, with the skipped row reported in
// nonTimbrate.
TEST_F(Creation, ARowLockedElsewhereStaysPendingAndSelectedTheOthersCloseUp) {
    quickLocks();
    const uint32_t a = addRow({.codice = "A1", .s = true});
    const uint32_t b = addRow({.codice = "A2", .s = true});
    const uint32_t c = addRow({.codice = "A3", .s = true});
    dtest::Tables t;
    const auto peer = support::holdRecordLock(path("Ddt/RigheDdt.dbf"), b);
    ASSERT_TRUE(peer);
    const RisultatoCreazione r = GeneraDocumento(*t.servizio, *t.testate, *t.righe, ddt());
    ASSERT_TRUE(r);
    EXPECT_EQ(r.timbrate, 2);
    EXPECT_EQ(r.nonTimbrate, 1);
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", a, "N_RIGADOC"), "001");
    // The third row gets 002 and not 003, because the line number advances when a row has been
    // written and not when it is visited.
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", c, "N_RIGADOC"), "002");
    // Without a number and with S still set, the skipped row stays in the customer's pending list
    // and can go into a later document.
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", b, "N_DOC").number(), xbase::Decimal());
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", b, "S").logical());
}

TEST_F(Creation, AnEmptyHeaderCarriesItsJobOrderAndDestination) {
    dtest::Tables t;
    NuovoTrasporto d = ddt();
    // With no rows to take a job order from, the header uses the one in the request. In
    // GeneraDocumento the first row supplies it, as the 41 in the first test shows.
    d.commessa = 77;
    d.destinazione = QStringLiteral("Cantiere Nord");
    // The counterpart of the first test: with the flag on, the same two fields reach DATA_TRAS and
    // ORA_TRAS.
    d.trasporto.stampaDataOra = true;
    d.trasporto.dataTrasporto = QDate(2026, 12, 6);
    d.trasporto.oraTrasporto = QStringLiteral("07:45:00");
    const RisultatoCreazione r = GeneraDocumentoVuoto(*t.servizio, *t.testate, *t.righe, d);
    ASSERT_TRUE(r);
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", r.testata, "N_COMMESSA").number(), xbase::Decimal(77LL));
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", r.testata, "COD_DENE"), "Cantiere Nord");
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", r.testata, "ORA_TRAS"), "07:45:00");
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", r.testata, "DATA_TRAS").date().isEmpty());
}

TEST_F(Creation, TheHeaderClickSelectsAllThenNone) {
    const uint32_t a = addRow({.codice = "A1"});
    const uint32_t b = addRow({.codice = "A2", .s = true});
    const uint32_t done = addRow({.codice = "A3", .nDoc = 2026000001, .nRiga = "001"});
    dtest::Tables t;
    // The 0 is not a count of the rows changed, since a goes from unselected to selected in this
    // very call. Row b is already selected and stays so: the value is set, not inverted.
    EXPECT_EQ(ImpostaSelezioneRighe(*t.righe, 7, true), 0);
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", a, "S").logical());
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", b, "S").logical());
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", done, "S").logical());  // not pending: not in the list
    EXPECT_EQ(ImpostaSelezioneRighe(*t.righe, 7, false), 0);
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", a, "S").logical());
    // The single-row call inverts what is stored: a was just cleared, so it becomes selected. For
    // a row that already has a document number it returns false.
    EXPECT_TRUE(InvertiSelezioneRiga(*t.righe, a));
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", a, "S").logical());
    EXPECT_FALSE(InvertiSelezioneRiga(*t.righe, done));
}

// ---------------------------------------------------------------- the archive

class Archive : public dtest::Installation {
protected:
    // The base set-up must come first, as the articles and the header are written into the
    // installation it prepares. CAVO has to stay the first article: the lock tests below hold
    // record 1 of Magazzi.dbf and expect CAVO to be refused. It starts with 100 in stock and a
    // list price of 50, the figures the expected values are worked out from.
    void SetUp() override {
        dtest::Installation::SetUp();
        addArticle("CAVO", "100", "50", "Cavo 3x1,5");
        addArticle("CAVO2", "100");
        header = addHeader(kDoc);
    }
    // Gathers the four tables an archive operation works on. It is built again for each call from
    // the same open Tables, so a second change sees what the first one wrote.
    TabelleDdt tables(dtest::Tables& t) { return {t.testate, t.righe, t.magazzi, t.movimenti}; }
    static constexpr long long kDoc = 2026000003;
    uint32_t header = 0;
};

// Stock moves by the difference between the old and the new quantity. From 10 to 7 gives back 3,
// so 100 becomes 103; from 7 to 9 takes 2, so 103 becomes 101. The 10 already on the row was not
// taken from stock when the fixture added it.
TEST_F(Archive, AQuantityLoweredGivesStockBackAndRaisedTakesIt) {
    const uint32_t row = addRow({.codice = "CAVO", .qta = "10", .prezzo = "2", .nDoc = kDoc, .nRiga = "001"});
    dtest::Tables t;
    ASSERT_TRUE(CambiaQuantitaRiga(tables(t), row, dec("7")));
    EXPECT_EQ(disp("CAVO"), dec("103"));
    // The amount is worked out again with the quantity: 7 at a price of 2 is 14.
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "IMPORTO_DO").number(), dec("14"));
    ASSERT_TRUE(CambiaQuantitaRiga(tables(t), row, dec("9")));
    EXPECT_EQ(disp("CAVO"), dec("101"));
    const std::vector<dtest::Movimento> m = movements();
    ASSERT_EQ(m.size(), 2u);
    // The direction is in the type, A for goods coming back and V for goods leaving, and the
    // quantity is always positive here. A changed quantity puts its reason in the customer field
    // and the operator's name in oper; deleting or adding a row puts the reason in oper.
    EXPECT_EQ(m[0].tipo, "A");
    EXPECT_EQ(m[0].qta, dec("3"));
    EXPECT_EQ(m[0].cliente, "Modifica DDT");
    EXPECT_EQ(m[0].oper, "Mario Rossi");
    EXPECT_EQ(m[0].nDdt, kDoc);
    EXPECT_EQ(m[1].tipo, "V");
    EXPECT_EQ(m[1].qta, dec("2"));
}

// The row leaves out document and line number, which the test fills in so that all cases sit in
// the same place of the same document.
struct NoStockCase {
    const char* name;
    dtest::Riga row;
};

class RowsThatMoveNoStock : public Archive, public ::testing::WithParamInterface<NoStockCase> {};

TEST_P(RowsThatMoveNoStock, DeletedOrRequantifiedTheyLeaveStockAlone) {
    dtest::Riga g = GetParam().row;
    g.nDoc = kDoc;
    g.nRiga = "001";
    const uint32_t row = addRow(g);
    // A second row behind the tested one shows that renumbering does not depend on stock: it moves
    // up from 002 to 001 although the deleted row moves nothing.
    const uint32_t second = addRow({.codice = "CAVO2", .qta = "4", .nDoc = kDoc, .nRiga = "002"});
    dtest::Tables t;
    // Had the row counted as goods, going from 5 to 3 would return 2 and deleting it would return
    // 3 more, leaving CAVO at 105 instead of 100.
    ASSERT_TRUE(CambiaQuantitaRiga(tables(t), row, dec("3")));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "QTA_DOC").number(), dec("3"));
    ASSERT_TRUE(CancellaRigaDdt(tables(t), row));
    EXPECT_TRUE(storedDeleted("Ddt/RigheDdt.dbf", row));
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", second, "N_RIGADOC"), "001");
    EXPECT_EQ(disp("CAVO"), dec("100"));
    EXPECT_EQ(disp("CAVO2"), dec("100"));
    EXPECT_TRUE(movements().empty());
}

// The first two cases use the code of a real article, so only the row's flag can keep the stock
// still. The last two have no flag and fail to match an article. The name of each case becomes
// part of the test's name, which limits it to letters and digits and requires it to be unique.
INSTANTIATE_TEST_SUITE_P(
    Archive, RowsThatMoveNoStock,
    ::testing::Values(NoStockCase{"ExtraRowWithAnArticlesCode", {.codice = "CAVO", .qta = "5", .ex = true}},
                      NoStockCase{"LabourRowWithAnArticlesCode", {.codice = "CAVO", .qta = "5", .mo = true}},
                      NoStockCase{"EmptyCode", {.codice = "", .qta = "5"}},
                      // "CAV" begins an article's code but is none.
                      NoStockCase{"APrefixOfAnArticlesCode", {.codice = "CAV", .qta = "5"}}),
    [](const ::testing::TestParamInfo<NoStockCase>& p) { return std::string(p.param.name); });

// The deleted row lies between two others, so both sides are tested: the row before keeps 001 and
// the one after closes up from 003 to 002. The whole quantity of 6 returns, taking CAVO from 100
// to 106 with one movement.
TEST_F(Archive, DeletingAGoodsRowRenumbersAndGivesItsQuantityBack) {
    const uint32_t a = addRow({.codice = "CAVO2", .qta = "1", .nDoc = kDoc, .nRiga = "001"});
    const uint32_t b = addRow({.codice = "CAVO", .qta = "6", .nDoc = kDoc, .nRiga = "002"});
    const uint32_t c = addRow({.codice = "CAVO2", .qta = "2", .nDoc = kDoc, .nRiga = "003"});
    dtest::Tables t;
    const RisultatoRigaDdt r = CancellaRigaDdt(tables(t), b);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.magazzino);
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", a, "N_RIGADOC"), "001");
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", c, "N_RIGADOC"), "002");
    EXPECT_EQ(disp("CAVO"), dec("106"));
    const std::vector<dtest::Movimento> m = movements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].tipo, "A");
    EXPECT_EQ(m[0].oper, "Canc.Riga");
    EXPECT_EQ(m[0].qta, dec("6"));
    EXPECT_EQ(m[0].nDdt, kDoc);
}

// An invoice number on the row blocks both changes before anything is written: row, stock and
// movements stay as they were. Each refusal shows its own message, the deletion naming the invoice
// and the quantity change pointing to the invoice archive.
TEST_F(Archive, AnInvoicedRowIsNeitherDeletedNorRequantifiedFromTheTransportDocument) {
    const uint32_t row = addRow({.codice = "CAVO", .qta = "6", .nDoc = kDoc, .nRiga = "001", .nFatt = 15});
    dtest::Tables t;
    EXPECT_EQ(CancellaRigaDdt(tables(t), row).esito, EsitoRigaDdt::Fatturata);
    EXPECT_EQ(CambiaQuantitaRiga(tables(t), row, dec("2")).esito, EsitoRigaDdt::Fatturata);
    EXPECT_FALSE(storedDeleted("Ddt/RigheDdt.dbf", row));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "QTA_DOC").number(), dec("6"));
    EXPECT_EQ(disp("CAVO"), dec("100"));
    EXPECT_TRUE(movements().empty());
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.texts()[0].contains(QStringLiteral("fattura n. 15")));
    EXPECT_TRUE(boxes_.texts()[1].contains(QStringLiteral("archivio fatture")));
}

// The row has to be written before the stock is touched. Were it the other way round, going from
// 10 to 4 would leave CAVO at 106 with the row still at 10.
TEST_F(Archive, ARowWhoseOwnWriteIsRefusedMovesNoStock) {
    quickLocks();
    const uint32_t row = addRow({.codice = "CAVO", .qta = "10", .nDoc = kDoc, .nRiga = "001"});
    dtest::Tables t;
    const auto peer = support::holdRecordLock(path("Ddt/RigheDdt.dbf"), row);
    ASSERT_TRUE(peer);
    EXPECT_EQ(CambiaQuantitaRiga(tables(t), row, dec("4")).esito, EsitoRigaDdt::RigaRifiutata);
    EXPECT_EQ(CancellaRigaDdt(tables(t), row).esito, EsitoRigaDdt::RigaRifiutata);
    EXPECT_FALSE(storedDeleted("Ddt/RigheDdt.dbf", row));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "QTA_DOC").number(), dec("10"));
    EXPECT_EQ(disp("CAVO"), dec("100"));
    EXPECT_TRUE(movements().empty());
}

// The reverse of the test before: the row is free and the article is held. The old quantity of 10
// must be on the row afterwards, since a row at 4 without its 6 back in stock would leave the two
// out of step.
TEST_F(Archive, AQuantityWhoseArticleIsLockedElsewhereStaysAsItWas) {
    quickLocks();
    const uint32_t row = addRow({.codice = "CAVO", .qta = "10", .nDoc = kDoc, .nRiga = "001"});
    dtest::Tables t;
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);
    ASSERT_TRUE(peer);
    EXPECT_EQ(CambiaQuantitaRiga(tables(t), row, dec("4")).esito, EsitoRigaDdt::Magazzino);
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "QTA_DOC").number(), dec("10"));
    EXPECT_TRUE(movements().empty());
}

TEST_F(Archive, AnArticleRowTakesTheDiscountedListPriceAndLeavesStock) {
    dtest::Tables t;
    Documento doc{Legame::Trasporto, kDoc, QStringLiteral("DDT"), QDate(2026, 12, 1)};
    // After the document come the customer, 7, and the job order, 41; the braces hold code,
    // quantity, discount percentage and note. The list price of 50 less 10 percent gives 45, twice
    // 45 gives 90, and the stock falls from 100 to 98.
    const RisultatoRigaDdt r =
        AggiungiArticolo(tables(t), doc, 7, 41, {QStringLiteral("CAVO"), dec("2"), 10, QStringLiteral("piano terra")});
    ASSERT_TRUE(r);
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", r.recno, "SCONTO_DOC").number(), dec("10"));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", r.recno, "PREZZO_DOC").number(), dec("45"));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", r.recno, "IMPORTO_DO").number(), dec("90"));
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", r.recno, "N_RIGADOC"), "001");
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", r.recno, "P_IVARIGA"), "22");
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", r.recno, "NOTE_DOC"), "piano terra");
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", r.recno, "N_COMMESSA").number(), dec("41"));
    // A row added in the archive starts with FATTURARE off although the document is a DDT. Rows
    // stamped by GeneraDocumento for a DDT have it on.
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", r.recno, "FATTURARE").logical());
    EXPECT_EQ(disp("CAVO"), dec("98"));
    const std::vector<dtest::Movimento> m = movements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].tipo, "V");
    EXPECT_EQ(m[0].oper, "Agg.Riga");
    EXPECT_EQ(m[0].nDdt, kDoc);

    // Without the discount: the list price.
    const RisultatoRigaDdt plain = AggiungiArticolo(tables(t), doc, 7, 41, {QStringLiteral("CAVO"), dec("1"), 0, {}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", plain.recno, "PREZZO_DOC").number(), dec("50"));
    // The next line number follows the rows the document already has, here the one added above.
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", plain.recno, "N_RIGADOC"), "002");
}

TEST_F(Archive, AnArticleRowWhoseStockIsRefusedIsTakenOutAgain) {
    quickLocks();
    dtest::Tables t;
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);
    ASSERT_TRUE(peer);
    Documento doc{Legame::Trasporto, kDoc, QStringLiteral("DDT"), QDate(2026, 12, 1)};
    EXPECT_EQ(AggiungiArticolo(tables(t), doc, 7, 0, {QStringLiteral("CAVO"), dec("2"), 0, {}}).esito,
              EsitoRigaDdt::Magazzino);
    // The search is by document number, so a row left behind by the refused stock change would be
    // found here and later be printed or invoiced without its goods having left.
    EXPECT_TRUE(RigheDelDocumento(*t.righe, Legame::Trasporto, kDoc).empty());
    EXPECT_TRUE(movements().empty());
}

TEST_F(Archive, TheDocumentsDestinationIsFoundByCustomerAndName) {
    // The other customer's destination has the same name and is added first, so a search by name
    // alone would come upon Via Altrui before the right one.
    addDestination(8, "Cantiere", "Via Altrui 1", "Brescia");
    addDestination(7, "Cantiere", "Via Nostra 2", "Bergamo");
    dtest::Tables t;
    const std::optional<Destinazione> d = TrovaDestinazione(*t.dene, 7, QStringLiteral("Cantiere"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->indirizzo, QStringLiteral("Via Nostra 2"));
    EXPECT_FALSE(TrovaDestinazione(*t.dene, 9, QStringLiteral("Cantiere")));
    EXPECT_FALSE(TrovaDestinazione(*t.dene, 7, QStringLiteral("Cant")));  // a name, not its beginning
}

TEST_F(Archive, SelectionForPrintNeedsRowsAndIsClearedOnOpening) {
    const uint32_t empty = addHeader(2026000004);
    addRow({.codice = "CAVO", .nDoc = kDoc, .nRiga = "001"});
    dtest::Tables t;
    // The header without rows is refused with a message and its flag stays off; the one with a row
    // is accepted and its flag is stored in the table. That is why old selections have to be
    // cleared on opening.
    EXPECT_EQ(InvertiSelezioneDocumento(*t.testate, *t.righe, empty), EsitoSelezione::SenzaRighe);
    EXPECT_EQ(boxes_.texts().value(0), QStringLiteral("Il documento selezionato non contiene righe"));
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", empty, "SEL_DOC").logical());
    EXPECT_EQ(InvertiSelezioneDocumento(*t.testate, *t.righe, header), EsitoSelezione::Selezionato);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", header, "SEL_DOC").logical());
    // Returns 0 although one document was selected, so the result is not the number of selections
    // cleared.
    EXPECT_EQ(AzzeraSelezioneDocumenti(*t.testate), 0);
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", header, "SEL_DOC").logical());
}

// The strings are compared to the last blank. With both kinds wanted there is no condition on
// TIPO_DOC, which leaves two blanks in the text; with neither, a literal .F. takes its place and
// the filter matches no record.
TEST(ArchiveFilter, PrintedStateAndKinds) {
    EXPECT_EQ(FiltroArchivio(false, true, true), QStringLiteral("STAMP_DDT = .F.  .AND. N_DOC > 0 "));
    EXPECT_EQ(FiltroArchivio(true, true, false), QStringLiteral("STAMP_DDT = .T. .AND. TIPO_DOC = 'DDT' .AND. N_DOC > 0 "));
    EXPECT_EQ(FiltroArchivio(false, false, true), QStringLiteral("STAMP_DDT = .F. .AND. TIPO_DOC = 'DLI' .AND. N_DOC > 0 "));
    EXPECT_EQ(FiltroArchivio(false, false, false), QStringLiteral("STAMP_DDT = .F. .AND. .F. .AND. N_DOC > 0 "));
}

}  // namespace
