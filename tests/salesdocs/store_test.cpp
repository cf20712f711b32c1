// The document store: invoice totals per VAT code, the numbering of a
// document's rows after deletions and reused records, headers that never
// share a number, and the pending row.
#include <QVariant>
#include <set>

#include "common/pendingrow.h"
#include "fixture.h"
#include "masterdata/vatcodes.h"
#include "salesdocs/store.h"
#include "support/workstation.h"

namespace {

using namespace salesdocs;
using stest::dec;

// The position matters: the totals per code are arrays in this same order, so index 1 is code "10"
// and belongs to IMPOSTA2. "ES" has rate 0 and adds to the taxable amount without adding tax.
masterdata::CodiciIva codes() {
    masterdata::CodiciIva c;
    c.codes = {QStringLiteral("22"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("ES")};
    c.rates = {dec("22"), dec("10"), dec("4"), dec("0")};
    return c;
}

struct Row {
    const char* importo;
    const char* iva;
    char kind;  // 'G' goods, 'M' labour, 'E' extra
};

// One invoice and the totals expected for it. With ivaArt true each row is taxed by its own code;
// with false the customer's rate applies to all rows and their codes are left empty. The per-code
// arrays default to zero, so a case that omits them still asserts that nothing was booked per
// code.
struct TotalsCase {
    const char* name;
    bool ivaArt;
    const char* rate;  // the customer's IVA
    std::vector<Row> rows;
    // IMPONI_MAT, IMPONI_MO, IMPONI_EX, IMPONI_TOT, IMPOSTA, IMPOSTAMO, IMPOSTAEX, INCASSARE
    std::array<const char*, 8> totals;
    std::array<const char*, 4> impoMat{"0", "0", "0", "0"};
    std::array<const char*, 4> imposte{"0", "0", "0", "0"};
};

// A row of kind 'G' sets neither flag. The code is passed on exactly as written, with any trailing
// blank, which one of the cases depends on.
std::vector<RigaTotale> rowsOf(const std::vector<Row>& rows) {
    std::vector<RigaTotale> out;
    for (const Row& r : rows)
        out.push_back({dec(r.importo), QString::fromLatin1(r.iva), r.kind == 'M', r.kind == 'E'});
    return out;
}

class TotalsTest : public ::testing::TestWithParam<TotalsCase> {};

// Every field is compared, including those expected to be zero, so an amount booked in the wrong
// place fails even when the grand total is right. The collected amount must come out as 0 in each
// case.
TEST_P(TotalsTest, TotalsAsTheHeaderStoresThem) {
    const TotalsCase& c = GetParam();
    const Totali t = CalcolaTotali(rowsOf(c.rows), IvaCliente{c.ivaArt, dec(c.rate)}, codes());
    EXPECT_EQ(t.imponiMat, dec(c.totals[0]));
    EXPECT_EQ(t.imponiMo, dec(c.totals[1]));
    EXPECT_EQ(t.imponiEx, dec(c.totals[2]));
    EXPECT_EQ(t.imponiTot, dec(c.totals[3]));
    EXPECT_EQ(t.imposta, dec(c.totals[4]));
    EXPECT_EQ(t.impostaMo, dec(c.totals[5]));
    EXPECT_EQ(t.impostaEx, dec(c.totals[6]));
    EXPECT_EQ(t.incassare, dec(c.totals[7]));
    EXPECT_EQ(t.incassato, dec("0"));
    EXPECT_EQ(t.ivaArt, c.ivaArt);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(t.impoMat[k], dec(c.impoMat[k])) << "IMPO_MAT" << k + 1;
        EXPECT_EQ(t.imposte[k], dec(c.imposte[k])) << "IMPOSTA" << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calcola, TotalsTest,
    ::testing::Values(
        // The customer's one rate: goods and labour apart, nothing per code.
        TotalsCase{"OneRateGoodsAndLabour", false, "22", {{"100", "", 'G'}, {"50", "", 'M'}},
                   {"100", "50", "0", "150", "33", "11", "0", "183"}},
        // Per row code: a labour row without a code counts nowhere, not even as labour.
        TotalsCase{"PerCodeLabourWithoutCode", true, "0", {{"100", "22", 'G'}, {"50", "", 'M'}},
                   {"100", "0", "0", "100", "22", "0", "0", "122"}, {"100", "0", "0", "0"}, {"22", "0", "0", "0"}},
        // The tax is rounded once per code: 3 x 7.3326 would give 21.99.
        TotalsCase{"ThreeRowsOf3333PerCode", true, "0", {{"33.33", "22", 'G'}, {"33.33", "22", 'G'}, {"33.33", "22", 'G'}},
                   {"99.99", "0", "0", "99.99", "22", "0", "0", "121.99"}, {"99.99", "0", "0", "0"}, {"22", "0", "0", "0"}},
        TotalsCase{"ThreeRowsOf3333OneRate", false, "22", {{"33.33", "", 'G'}, {"33.33", "", 'G'}, {"33.33", "", 'G'}},
                   {"99.99", "0", "0", "99.99", "22", "0", "0", "121.99"}},
        // A code that matches none of the four: in no total at all.
        TotalsCase{"UnknownCodeCountsNowhere", true, "0", {{"100", "22", 'G'}, {"40", "XX", 'E'}, {"5", "22 ", 'E'}},
                   {"100", "0", "5", "105", "23.1", "0", "1.1", "128.1"}, {"105", "0", "0", "0"}, {"23.1", "0", "0", "0"}},
        // Labour and extra rows with codes count in their code and in their kind, not in the goods.
        TotalsCase{"PerCodeKinds", true, "0", {{"200", "10", 'G'}, {"80", "10", 'M'}, {"20", "4", 'E'}, {"30", "ES", 'G'}},
                   {"230", "80", "20", "330", "28.8", "8", "0.8", "358.8"}, {"0", "280", "20", "30"}, {"0", "28", "0.8", "0"}},
        // IMPOSTA is the sum of the rounded taxes per code, as they are printed: 0.02 + 0.01.
        TotalsCase{"TaxPerCodeAddsUp", true, "0", {{"0.07", "22", 'G'}, {"0.07", "10", 'G'}},
                   {"0.14", "0", "0", "0.14", "0.03", "0", "0", "0.17"}, {"0.07", "0.07", "0", "0"}, {"0.02", "0.01", "0", "0"}},
        TotalsCase{"OneRateExtraRows", false, "10", {{"15.55", "", 'E'}, {"4.45", "", 'E'}},
                   {"0", "0", "20", "20", "2", "0", "2", "22"}},
        TotalsCase{"NoRows", true, "22", {}, {"0", "0", "0", "0", "0", "0", "0", "0"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- Calcola on the tables

class CalcolaTest : public stest::Store {};

// Only the two rows of invoice 12 may count: 100 + 50 taxable, 22 + 5 tax, 177 in all. The row of
// invoice 13 and the pending one, whose invoice number is 0, carry amounts large enough to show up
// if they slipped in.
TEST_F(CalcolaTest, WritesTheInvoiceHeaderFromItsOwnRowsOnly) {
    addHeader(0, "", 2024000001);  // a transport document
    const uint32_t h = addHeader(12, "DIF");
    addRow(12, "100", "22");
    addRow(12, "50", "10", true);
    addRow(13, "1000", "22");               // another invoice
    addRow(0, "777", "22", false, false);   // pending
    {
        auto t = xbase::Table::open(path("Ddt/Ddtdli.dbf"), {true, false});
        t->goTo(h);
        ASSERT_TRUE(t->lockRecord());
        // Gives the header an old collected amount. Calcola must reset it to 0 and leave the full
        // 177 to collect, not 137.
        t->put("INCASSATO", dec("40"));  // collected so far
        t->unlockRecord();
    }
    // The record was changed through another handle, so the dataset is refreshed first. It is then
    // placed on the header, because Calcola works on the dataset's current record.
    testate->Refresh();
    ASSERT_TRUE(testate->GoTo(h));
    Totali written;
    const auto incassare = Calcola(*testate, *righe, IvaCliente{true, dec("0")}, codes(), &written);
    ASSERT_TRUE(incassare);
    EXPECT_EQ(*incassare, dec("177"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPONI_MAT").number(), dec("100"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPONI_MO").number(), dec("50"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPONI_TOT").number(), dec("150"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPOSTA").number(), dec("27"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPOSTA2").number(), dec("5"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPOSTAMO").number(), dec("5"));
    // The collected amount is recounted by the collection schedule.
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number(), dec("0"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSARE").number(), dec("177"));
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "IVAART").logical());
    // The caller's position must survive the calculation.
    EXPECT_EQ(testate->RecNo(), h);
}

// Two customers with opposite settings are stored and the second is asked for, so a lookup that
// simply took the first record would return rate 22 and no tax per row. A code that is not in the
// table gives an empty result, not default settings.
TEST_F(CalcolaTest, TheCustomersVatSettingIsReadByCode) {
    {
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        for (long long code : {5, 7}) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE_AN", xbase::Decimal(code));
            r.set("IVA_ART", code == 7);
            r.set("IVA", xbase::Decimal(code == 7 ? 10 : 22));
            t->append(r);
        }
    }
    QObject owner;
    // The owner is declared before the dataset and so outlives it, which keeps the data source
    // created here valid until the dataset is gone.
    kit::TDbfDataSet anagra(&owner, new kit::TNtxDataSource(&owner, QStringLiteral("Dati")), QStringLiteral("ANAGRA.DBF"));
    ASSERT_TRUE(anagra.setOpen(true));
    const auto c = LeggiIvaCliente(anagra, 7);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->ivaArt);
    EXPECT_EQ(c->aliquota, dec("10"));
    EXPECT_FALSE(LeggiIvaCliente(anagra, 8));
}

// The header has invoice number 0, and so has the pending row. A calculation that matched by
// number alone would put 777 into a transport document, so it must refuse and leave the file as it
// was, byte for byte.
TEST_F(CalcolaTest, ATransportDocumentHeaderIsNeverTotalled) {
    const uint32_t h = addHeader(0, "", 2024000001);
    addRow(0, "777", "22");
    testate->Refresh();
    ASSERT_TRUE(testate->GoTo(h));
    const QByteArray before = bytes("Ddt/Ddtdli.dbf");
    EXPECT_FALSE(Calcola(*testate, *righe, IvaCliente{false, dec("22")}, codes()));
    EXPECT_EQ(bytes("Ddt/Ddtdli.dbf"), before);
}

// Another process holds the header record, so the calculation has to give up with a message and an
// empty result, without writing part of the totals.
TEST_F(CalcolaTest, ARefusedHeaderLockWritesNothing) {
    const uint32_t h = addHeader(12, "DIR");
    addRow(12, "100", "22");
    quickLocks();
    const auto peer = support::holdRecordLock(path("Ddt/Ddtdli.dbf"), h);
    ASSERT_TRUE(peer);
    testate->Refresh();
    ASSERT_TRUE(testate->GoTo(h));
    const QByteArray before = bytes("Ddt/Ddtdli.dbf");
    EXPECT_FALSE(Calcola(*testate, *righe, IvaCliente{false, dec("22")}, codes()));
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Record bloccato da un altro utente")));
    peer->send('Q');
    // Waits for the peer to end before the file is compared, so nothing is still running on it.
    EXPECT_EQ(peer->join(), 0);
    EXPECT_EQ(bytes("Ddt/Ddtdli.dbf"), before);
}

// ---------------------------------------------------------------- row numbers

class RowNumberTest : public stest::Store, public ::testing::WithParamInterface<Legame> {};

// Rows A, B, C get 001 to 003; deleting B moves C up to 002. D then reuses B's record and gets
// 003, which leaves C, with 002, as the last record in the file. Taking the next number from the
// last record would give E 003 again, whereas the highest number plus one gives 004. The test runs
// once for each kind of link, since each has its own number field.
TEST_P(RowNumberTest, DeletingAMiddleRowAndAddingTwoGivesNoNumberTwice) {
    const Legame legame = GetParam();
    const bool trasporto = legame == Legame::Trasporto;
    const long long n = trasporto ? 2024000007 : 31;
    trasporto ? addHeader(0, "", n) : addHeader(n, "DIR");
    testate->Refresh();
    const Documento doc{legame, n, trasporto ? QStringLiteral("DDT") : QString(), QDate(2024, 3, 1)};
    RigaDocumento r;
    r.cliente = 7;
    r.quantita = dec("2");
    r.prezzo = dec("1.5");
    std::vector<uint32_t> recs;
    for (const char* code : {"A", "B", "C"}) {
        r.codice = QString::fromLatin1(code);
        const RisultatoRiga w = AggiungiRigaDocumento(*testate, *righe, doc, r);
        ASSERT_TRUE(w);
        recs.push_back(w.recno);
    }
    const char* rowField = trasporto ? "N_RIGADOC" : "N_RIGAFATT";
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", recs[2], rowField), "003");

    // Deleting also renumbers the rows that follow, so the remaining ones run on without a gap;
    // the record numbers stay the same.
    const RisultatoRiga del = CancellaRigaDocumento(*testate, *righe, doc, recs[1]);
    ASSERT_TRUE(del);
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", recs[0], rowField), "001");
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", recs[2], rowField), "002");

    // The first takes the deleted record's place, before "002" in stored order.
    r.codice = QStringLiteral("D");
    const RisultatoRiga d = AggiungiRigaDocumento(*testate, *righe, doc, r);
    r.codice = QStringLiteral("E");
    const RisultatoRiga e = AggiungiRigaDocumento(*testate, *righe, doc, r);
    ASSERT_TRUE(d);
    ASSERT_TRUE(e);
    EXPECT_EQ(d.recno, recs[1]);
    EXPECT_EQ(d.numero, QStringLiteral("003"));
    EXPECT_EQ(e.numero, QStringLiteral("004"));

    // A multiset keeps duplicates, so a number given twice shows up; a plain set would hide it.
    std::multiset<std::string> numbers;
    for (uint32_t rec : RigheDelDocumento(*righe, legame, n)) numbers.insert(storedText("Ddt/RigheDdt.dbf", rec, rowField));
    EXPECT_EQ(numbers, (std::multiset<std::string>{"001", "002", "003", "004"}));
    // The row amount is worked out when the row is added: 2 x 1.5 = 3.
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", e.recno, "IMPORTO_DO").number(), dec("3"));
    if (trasporto) {
        EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", e.recno, "TIPO_DOC"), "DDT");
    }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, RowNumberTest, ::testing::Values(Legame::Trasporto, Legame::Fattura),
                         [](const auto& p) { return p.param == Legame::Trasporto ? "Trasporto" : "Fattura"; });

class NextRowTest : public stest::Store {};

// The record stored last has 001 and there are three rows, so going by position would give 2 and
// counting would give 4. The highest number, 005, gives 6. Row 009 belongs to invoice 41 and must
// not count, and an invoice without rows starts at 1. The number is stored as text padded to three
// digits.
TEST_F(NextRowTest, TheNextNumberIsTheHighestPlusOneWhateverTheStoredOrder) {
    addRow(40, "1", "", false, false, 0, "002");
    addRow(40, "1", "", false, false, 0, "005");
    addRow(40, "1", "", false, false, 0, "001");
    addRow(41, "1", "", false, false, 0, "009");
    EXPECT_EQ(ProssimaRiga(*righe, Legame::Fattura, 40), 6);
    EXPECT_EQ(ProssimaRiga(*righe, Legame::Fattura, 42), 1);
    EXPECT_EQ(NumeroRiga(6), QStringLiteral("006"));
}

// ---------------------------------------------------------------- headers

class HeaderTest : public stest::Store {};

// Invoices and credit notes draw on the same numbers. The second header is refused whatever its
// type, and the file keeps its bytes; otherwise the rows of both documents would be found under
// one number.
TEST_F(HeaderTest, ACreditNoteAndAnInvoiceWithTheSameNumberDoNotMerge) {
    Testata fattura;
    fattura.tipo = TipoDocumento::FatturaDiretta;
    fattura.numero = 5;
    fattura.data = QDate(2024, 5, 2);
    fattura.cliente = 7;
    fattura.ragioneSociale = QStringLiteral("ROSSI SPA");
    fattura.oggetto = QStringLiteral("Impianto");
    uint32_t rec = 0;
    ASSERT_EQ(RegistraTestata(*testate, *righe, fattura, &rec), EsitoTestata::Scritta);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", rec, "TIPO_FATT"), "DIR");
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", rec, "N_DOC").number(), dec("0"));

    // A copy that differs in type alone, so the refusal can come only from the number.
    Testata nota = fattura;
    nota.tipo = TipoDocumento::NotaCredito;
    const QByteArray before = bytes("Ddt/Ddtdli.dbf");
    EXPECT_EQ(RegistraTestata(*testate, *righe, nota), EsitoTestata::NumeroUsato);
    ASSERT_FALSE(boxes_.texts().isEmpty());
    EXPECT_TRUE(boxes_.texts().back().contains(QStringLiteral("già usato")));
    EXPECT_EQ(bytes("Ddt/Ddtdli.dbf"), before);

    // Rows already invoiced under a number whose header is missing keep it taken too.
    addRow(6, "10", "22");
    nota.numero = 6;
    EXPECT_EQ(RegistraTestata(*testate, *righe, nota), EsitoTestata::NumeroUsato);
    // The first number with neither header nor rows is accepted, which shows that the refusals
    // were about the number and not about credit notes.
    nota.numero = 7;
    EXPECT_EQ(RegistraTestata(*testate, *righe, nota, &rec), EsitoTestata::Scritta);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", rec, "TIPO_FATT"), "NC");
}

// Transport documents and invoices are numbered apart, in N_DOC and N_FATT, so both may have a 5.
// Each kind stores 0 in the other's field, which is why 0 cannot be a document's own number and is
// refused as not valid.
TEST_F(HeaderTest, ATransportDocumentNumberIsNotAnInvoiceNumber) {
    Testata ddt;
    ddt.tipo = TipoDocumento::Ddt;
    ddt.numero = 5;
    // Set on purpose although the document kind has no use for it: the stored field must stay
    // empty.
    ddt.oggetto = QStringLiteral("never on a transport document");
    uint32_t rec = 0;
    ASSERT_EQ(RegistraTestata(*testate, *righe, ddt, &rec), EsitoTestata::Scritta);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", rec, "TIPO_DOC"), "DDT");
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", rec, "N_FATT").number(), dec("0"));
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", rec, "OGGETTO"), "");
    Testata fattura;
    fattura.tipo = TipoDocumento::FatturaDifferita;
    fattura.numero = 5;
    EXPECT_EQ(RegistraTestata(*testate, *righe, fattura), EsitoTestata::Scritta);
    ddt.numero = 0;
    EXPECT_EQ(RegistraTestata(*testate, *righe, ddt), EsitoTestata::NumeroNonValido);
}

// ---------------------------------------------------------------- the pending row

class PendingRowTest : public stest::Store {};

// A pending row belongs to no document yet: N_DOC and N_FATT are 0 and both row numbers are blank.
// The amount is derived from the row's own figures, 8 x 31.5 = 252. Fields that the caller has no
// value for must be blank or zero, so the test reads them one by one.
TEST_F(PendingRowTest, WritesWhatItIsGivenAndNothingElse) {
    common::RigaPendente p;
    p.cliente = 7;
    p.codice = QStringLiteral("MO-ELETTR");
    p.descrizione = QStringLiteral("Manodopera elettricista");
    p.quantita = dec("8");
    p.prezzo = dec("31.5");
    p.commessa = 2024001;
    p.manodopera = true;
    p.fatturare = true;
    uint32_t rec = 0;
    ASSERT_TRUE(common::AggiungiRigaPendente(righe, p, &rec));
    // The record number comes back through the pointer, and the checks below depend on it to read
    // the right record.
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", rec, "CODICE_DE").number(), dec("7"));
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", rec, "CODICE_DOC"), "MO-ELETTR");
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", rec, "IMPORTO_DO").number(), dec("252"));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", rec, "N_COMMESSA").number(), dec("2024001"));
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", rec, "FLAG_MO").logical());
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", rec, "FLAG_EX").logical());
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", rec, "FATTURARE").logical());
    for (const char* f : {"N_DOC", "N_FATT", "SCONTO_DOC"}) EXPECT_EQ(stored("Ddt/RigheDdt.dbf", rec, f).number(), dec("0")) << f;
    for (const char* f : {"TIPO_DOC", "N_RIGADOC", "N_RIGAFATT", "NOTE_DOC", "P_IVARIGA", "UM_DOC", "DESCRI_EST"})
        EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", rec, f), "") << f;
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", rec, "DATA_DOC").date().isEmpty());
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", rec, "S").logical());
}

// Goes through four ways of being refused: the append lock held by another process, a closed
// table, a null dataset and a value too wide for its field. One copy of the file, taken at the
// start, is compared at the very end and so covers them all.
TEST_F(PendingRowTest, ARefusedAppendOrAClosedTableWritesNothing) {
    common::RigaPendente p;
    p.cliente = 7;
    p.codice = QStringLiteral("A1");
    p.quantita = dec("1");
    quickLocks();
    const QByteArray before = bytes("Ddt/RigheDdt.dbf");
    {
        const auto peer = support::holdAppendLock(path("Ddt/RigheDdt.dbf"));
        ASSERT_TRUE(peer);
        EXPECT_FALSE(common::AggiungiRigaPendente(righe, p));
        peer->send('Q');
        EXPECT_EQ(peer->join(), 0);
    }
    // After the refused append the dataset must be back in browse state, not left in a
    // half-entered new row that a later operation could post.
    EXPECT_EQ(righe->state(), kit::DataSetState::Browse);
    righe->setOpen(false);
    EXPECT_FALSE(common::AggiungiRigaPendente(righe, p));
    EXPECT_FALSE(common::AggiungiRigaPendente(nullptr, p));
    // Too wide for its field: refused with a message before anything is appended.
    ASSERT_TRUE(righe->setOpen(true));
    p.quantita = dec("99999999999");
    EXPECT_FALSE(common::AggiungiRigaPendente(righe, p));
    EXPECT_EQ(bytes("Ddt/RigheDdt.dbf"), before);
}

}  // namespace
