// Invoices and credit notes: the first instalment date, the deferred
// invoice with its numbering and its refusals, empty invoices and credit
// notes, and the archive's row changes with their stock and totals.
#include <QVariant>

#include "fatture_fixture.h"
#include "salesdocs/fatture.h"
#include "support/workstation.h"

namespace {

using namespace salesdocs;
using ftest::dec;
using ftest::kCliente;
using ftest::kPrimoNc;

// ---------------------------------------------------------------- payment terms

struct PrimaRataCase {
    // Both figures stay text, so each case also goes through NumeroDaTesto before PrimaRata sees
    // it.
    const char* rate;
    const char* cadenza;
    QDate data;
    QDate attesa;
};

// With at least one instalment the cadence is added in days and the result moved to the end of its
// month: 15 January 2012 plus 30 is 14 February, hence 29 February. A cadence of 0 still moves to
// the month's end, while zero instalments leave the date untouched.
TEST(PrimaRata, LastDayOfTheMonthOfDatePlusCadence) {
    const PrimaRataCase cases[] = {
        {"3", "30", QDate(2012, 1, 15), QDate(2012, 2, 29)},   // leap February
        {"1", "30", QDate(2012, 12, 15), QDate(2013, 1, 31)},  // into the next year
        {"2", "30", QDate(2012, 1, 31), QDate(2012, 3, 31)},   // 01/03 moved to the end of March
        {"2", "0", QDate(2012, 1, 10), QDate(2012, 1, 31)},
        {"0", "30", QDate(2012, 1, 15), QDate(2012, 1, 15)},   // no instalments: the invoice date
        {"abc", "30", QDate(2012, 1, 15), QDate(2012, 1, 15)}, // not a number: 0
    };
    for (const PrimaRataCase& c : cases)
        EXPECT_EQ(PrimaRata(c.data, NumeroDaTesto(QString::fromLatin1(c.rate)), NumeroDaTesto(QString::fromLatin1(c.cadenza))),
                  c.attesa)
            << c.rate << "/" << c.cadenza << " " << c.data.toString(Qt::ISODate).toStdString();
    // Text that is no number and a null string both count as 0, which PrimaRata takes as no
    // instalments; a leading blank is accepted.
    EXPECT_EQ(NumeroDaTesto(QStringLiteral("abc")), 0);
    EXPECT_EQ(NumeroDaTesto(QStringLiteral(" 12")), 12);
    EXPECT_EQ(NumeroDaTesto(QString()), 0);
}

// ---------------------------------------------------------------- creation

class Creation : public ftest::Invoices {};

// Three pending rows with different job orders, one of them labour, must end in a single invoice.
// The test reads rows, header and counters back from the stored tables rather than from the result
// alone.
TEST_F(Creation, DeferredInvoiceTakesEveryPendingRowOfTheCustomer) {
    addJobOrder(41, "Rossi Impianti Srl", "Impianto capannone");
    const uint32_t a = addPending("ART1", "2", "10", 41, false, 2024000001);
    const uint32_t other = addPending("ART1", "5", "10", 0, false, 0, 99);  // another customer's
    const uint32_t b = addPending("ART1", "1", "30", 42, false, 2024000002);
    const uint32_t mo = addPending("MO1", "4", "5", 43, true);
    const QDate data(2024, 3, 15);

    const RisultatoFattura r = GeneraFatturaDifferita(tables(), {kCliente, data, QStringLiteral("Cantiere"), {}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r.numero, 1);
    EXPECT_EQ(r.righe, 3);
    // The counter holds the next number to give, so after invoice 1 it reads 2.
    EXPECT_EQ(counter("P_N_FATT"), 2);
    EXPECT_EQ(kit::toQDate(service("DATA_FATT").date()), data);
    // Row numbers are three-digit text given in the order the rows were added, with labour in the
    // same sequence as goods.
    const char* numbers[] = {"001", "002", "003"};
    int k = 0;
    for (uint32_t row : {a, b, mo}) {
        EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "N_FATT").number(), xbase::Decimal(1));
        EXPECT_EQ(kit::toQDate(stored("Ddt/RigheDdt.dbf", row, "DATA_FATT").date()), data);
        EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", row, "N_RIGAFATT"), numbers[k++]);
    }
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", b, "N_COMMESSA").number(), xbase::Decimal(42));  // its own job order kept
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", other, "N_FATT").number().isZero());

    const char* h = "Ddt/Ddtdli.dbf";
    EXPECT_EQ(storedText(h, r.testata, "TIPO_FATT"), "DIF");
    // The header takes job order 41 and its subject from the first row, although the other two
    // rows belong to 42 and 43.
    EXPECT_EQ(stored(h, r.testata, "N_COMMESSA").number(), xbase::Decimal(41));
    EXPECT_EQ(stored(h, r.testata, "OGGETTO").text(), "Impianto capannone");
    EXPECT_EQ(storedText(h, r.testata, "ANA_DEST"), "Rossi Impianti Srl");
    EXPECT_EQ(storedText(h, r.testata, "COD_DENE"), "Cantiere");
    EXPECT_TRUE(stored(h, r.testata, "N_DOC").number().isZero());
    // 20 + 30 goods, 20 labour, at the customer's 22 %.
    EXPECT_EQ(stored(h, r.testata, "IMPONI_MAT").number(), dec("50"));
    // Labour is kept apart from goods in the taxable amounts, but the tax covers both: 70 at 22 %
    // is 15.40, which brings the amount due to 85.40.
    EXPECT_EQ(stored(h, r.testata, "IMPONI_MO").number(), dec("20"));
    EXPECT_EQ(stored(h, r.testata, "IMPOSTA").number(), dec("15.40"));
    EXPECT_EQ(stored(h, r.testata, "INCASSARE").number(), dec("85.40"));
    EXPECT_TRUE(boxes_.shown.empty());  // no message on success
}

// A credit note is made between two invoices to show that the counters do not disturb each other:
// the direct invoice gets the number right after the deferred one, and the note takes the first of
// its own range.
TEST_F(Creation, DeferredCreditNoteAndDirectInARowKeepTheirCounters) {
    addPending("ART1", "1", "10");
    const QDate data(2024, 3, 15);
    const RisultatoFattura dif = GeneraFatturaDifferita(tables(), {kCliente, data, {}, {}});
    Testata nc;
    nc.tipo = TipoDocumento::NotaCredito;
    nc.data = data;
    nc.cliente = kCliente;
    nc.ragioneSociale = QStringLiteral("Rossi Impianti Srl");
    const RisultatoFattura nota = GeneraFatturaVuota(tables(), nc);
    // The direct invoice is a copy of the note's header data with the type alone changed, so any
    // difference in numbering comes from tipo.
    Testata dir = nc;
    dir.tipo = TipoDocumento::FatturaDiretta;
    const RisultatoFattura diretta = GeneraFatturaVuota(tables(), dir);
    ASSERT_TRUE(dif);
    ASSERT_TRUE(nota);
    ASSERT_TRUE(diretta);
    EXPECT_EQ(diretta.numero, dif.numero + 1);
    EXPECT_EQ(nota.numero, kPrimoNc);
    // Two invoices were made, so the next free number is two past the first; the credit note adds
    // nothing here.
    EXPECT_EQ(counter("P_N_FATT"), dif.numero + 2);
    EXPECT_EQ(counter("P_N_NC"), kPrimoNc + 1);
    EXPECT_EQ(kit::toQDate(service("DATA_NC").date()), data);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", nota.testata, "TIPO_FATT"), "NC");
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", diretta.testata, "TIPO_FATT"), "DIR");
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", diretta.testata, "INCASSARE").number().isZero());
    // The expected text pads the number with blanks on the left, so its spacing is part of the
    // check.
    EXPECT_EQ(TestoDocumentoVuoto(TipoDocumento::FatturaDiretta, 2),
              QStringLiteral("La fattura n.         2 è stata generata correttamente, vuoi aprirla per inserire nuove "
                             "righe?"));
}

// Generation has to look at the table again instead of trusting the records known when the list
// was shown. Otherwise the late row would stay pending, or be stamped without entering the totals.
TEST_F(Creation, RowsAppendedElsewhereAfterTheListWasShownAreTakenToo) {
    addPending("ART1", "1", "10");
    const salesdocs::ArchiviFatture& a = tables();  // the list as it was shown
    // Makes sure the data set has counted its single row before the second one is appended through
    // another handle.
    ASSERT_EQ(a.righe->RecCount(), 1u);
    const uint32_t late = addPending("ART1", "2", "10");  // another workstation's fulfilment
    const RisultatoFattura r = GeneraFatturaDifferita(a, {kCliente, QDate(2024, 3, 15), {}, {}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r.righe, 2);
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", late, "N_RIGAFATT"), "002");
    EXPECT_EQ(*r.totale, dec("36.60"));  // 30 at 22 %: the totals cover exactly the rows stamped
}

// A row counts as pending while its N_FATT is zero, so writing 77 into it leaves the customer
// nothing to invoice. The refusal must come without a header, with the counter still at 1 and with
// exactly one message.
TEST_F(Creation, NothingLeftToInvoiceConsumesNoNumber) {
    // The rows were taken on another workstation after the list was shown.
    const uint32_t row = addPending("ART1", "1", "10");
    {
        // A separate handle makes the change, so the data sets behind tables() do not learn of it
        // through their own writes.
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        t->goTo(row);
        ASSERT_TRUE(t->lockRecord());
        t->put("N_FATT", xbase::Value(xbase::Decimal(77)));
        t->unlockRecord();
    }
    const uint32_t headers = count("Ddt/Ddtdli.dbf");
    const RisultatoFattura r = GeneraFatturaDifferita(tables(), {kCliente, QDate(2024, 3, 15), {}, {}});
    EXPECT_EQ(r.esito, EsitoNuovaFattura::NessunaRiga);
    EXPECT_EQ(counter("P_N_FATT"), 1);
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), headers);
    EXPECT_EQ(boxes_.shown.size(), 1u);
}

// The header append is made to fail in order to check that nothing is half done: the rows must not
// carry the number of an invoice that has no header, and that number must be free for the next
// attempt.
TEST_F(Creation, RefusedHeaderAppendLeavesEveryRowPending) {
    // With a single try per lock, the refusals below come at once instead of after the usual
    // retries.
    quickLocks();
    const uint32_t a = addPending("ART1", "1", "10"), b = addPending("ART1", "2", "10");
    tables();
    {
        // The peer holds the append lock until the end of this block, which is why the retry
        // further down can succeed.
        const auto peer = support::holdAppendLock(path("Ddt/Ddtdli.dbf"));
        ASSERT_TRUE(peer);
        const RisultatoFattura r = GeneraFatturaDifferita(tables(), {kCliente, QDate(2024, 3, 15), {}, {}});
        EXPECT_EQ(r.esito, EsitoNuovaFattura::AppendRifiutato);
    }
    for (uint32_t row : {a, b}) {
        EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", row, "N_FATT").number().isZero());
        EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", row, "N_RIGAFATT"), "");
    }
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), 0u);
    EXPECT_EQ(counter("P_N_FATT"), 1);  // the number given back
    // Whatever the user was told about the refusal, no message may claim success.
    for (const QString& t : boxes_.texts()) EXPECT_FALSE(t.contains(QStringLiteral("correttamente")));
    // Once the other workstation has let go the same invoice goes through.
    EXPECT_TRUE(GeneraFatturaDifferita(tables(), {kCliente, QDate(2024, 3, 15), {}, {}}));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", b, "N_FATT").number(), xbase::Decimal(1));
}

// Two refusals with the same duty to write nothing: a pending row locked by another station, and a
// customer code with no readable partner record. The stored state is checked once, after both.
TEST_F(Creation, RowsHeldElsewhereOrUnreadableCustomerWriteNothing) {
    quickLocks();
    const uint32_t row = addPending("ART1", "1", "10");
    tables();
    {
        const auto peer = support::holdRecordLock(path("Ddt/RigheDdt.dbf"), row);
        ASSERT_TRUE(peer);
        EXPECT_EQ(GeneraFatturaDifferita(tables(), {kCliente, QDate(2024, 3, 15), {}, {}}).esito,
                  EsitoNuovaFattura::RigheBloccate);
    }
    // The row lock is already released here, so the refusal is due to the customer alone.
    EXPECT_EQ(GeneraFatturaDifferita(tables(), {kCliente + 1, QDate(2024, 3, 15), {}, {}}).esito,
              EsitoNuovaFattura::ClienteIllegibile);
    EXPECT_TRUE(stored("Ddt/RigheDdt.dbf", row, "N_FATT").number().isZero());
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), 0u);
    EXPECT_EQ(counter("P_N_FATT"), 1);
}

// The counters as a new installation has them, the year taken as 2024.
class FreshInstallation : public ftest::Invoices {
protected:
    // Set in the constructor because it runs before SetUp, where the fixture prepares the
    // installation.
    FreshInstallation() { ownNcRange_ = false; }
};

// Without a credit-note range set up beforehand, the first note must not collide with invoice 1.
// Its number is built from the year, 2024 followed by 0001, which keeps it far from the invoices'
// 1 and 2.
TEST_F(FreshInstallation, AnInvoiceACreditNoteAndAnInvoiceAreAllCreated) {
    ASSERT_EQ(counter("P_N_FATT"), 1);
    Testata t;
    t.tipo = TipoDocumento::FatturaDiretta;
    t.data = QDate(2024, 3, 15);
    t.cliente = kCliente;
    t.ragioneSociale = QStringLiteral("Rossi Impianti Srl");
    const RisultatoFattura prima = GeneraFatturaVuota(tables(), t);
    Testata nc = t;
    nc.tipo = TipoDocumento::NotaCredito;
    const RisultatoFattura nota = GeneraFatturaVuota(tables(), nc);
    const RisultatoFattura seconda = GeneraFatturaVuota(tables(), t);
    ASSERT_TRUE(prima);
    // The outcome code is added to the failure text, since the bare boolean would not tell which
    // refusal occurred.
    ASSERT_TRUE(nota) << static_cast<int>(nota.esito);
    ASSERT_TRUE(seconda);
    EXPECT_EQ(prima.numero, 1);
    EXPECT_EQ(seconda.numero, 2);
    EXPECT_EQ(nota.numero, 20240001);
    EXPECT_EQ(counter("P_N_FATT"), 3);
    EXPECT_EQ(counter("P_N_NC"), 20240002);
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), 3u);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", nota.testata, "TIPO_FATT"), "NC");
    // The eight-digit number has to fit the header's N_FATT field, which invoices and credit notes
    // share.
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", nota.testata, "N_FATT").number(), dec("20240001"));
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", seconda.testata, "TIPO_FATT"), "DIR");
}

// Invoices and credit notes count separately but store their number in the same field of the same
// table. Here the invoice takes 1, the note is then offered 1 as well, and it must be refused with
// its counter back at 1 and no second header.
TEST_F(Creation, ANumberAlreadyUsedIsRefusedAndGivenBack) {
    // A credit-note counter left in the invoices' range.
    setService("P_N_NC", 1);
    addPending("ART1", "1", "10");
    ASSERT_TRUE(GeneraFatturaDifferita(tables(), {kCliente, QDate(2024, 3, 15), {}, {}}));
    Testata nc;
    nc.tipo = TipoDocumento::NotaCredito;
    nc.data = QDate(2024, 3, 15);
    nc.cliente = kCliente;
    const RisultatoFattura r = GeneraFatturaVuota(tables(), nc);
    EXPECT_EQ(r.esito, EsitoNuovaFattura::NumeroUsato);
    EXPECT_EQ(counter("P_N_NC"), 1);
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), 1u);
}

// ---------------------------------------------------------------- the archive

class Archive : public ftest::Invoices {
protected:
    // An empty direct invoice for the customer, current in the archive's headers.
    long long directInvoice() {
        Testata t;
        t.tipo = TipoDocumento::FatturaDiretta;
        t.data = QDate(2024, 3, 15);
        t.cliente = kCliente;
        const RisultatoFattura r = GeneraFatturaVuota(tables(), t);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(r);
        goToInvoice(r.numero);
        return r.numero;
    }
    // The list price is fixed at 80 and the discount is applied here, so the row carries the net
    // price: a discount of 10 gives 72.
    RigaDocumento articleRow(const char* qta, int sconto) {
        RigaDocumento r;
        r.cliente = kCliente;
        r.codice = QStringLiteral("ART1");
        r.descrizione = QStringLiteral("Interruttore");
        r.quantita = dec(qta);
        r.sconto = sconto;
        r.prezzo = PrezzoScontato(dec("80"), sconto);
        r.codiceIva = QStringLiteral("22");
        r.fatturare = true;
        return r;
    }
    // Reads the data set's current record, so call Refresh first when the totals were just
    // rewritten.
    xbase::Decimal header(const char* field) {
        return tables().testate->Num(QString::fromLatin1(field));
    }
    // The last movement's kind, quantity and the text that names its kind
    // (OPER_SC, or CLIENTE_SC for a quantity change).
    std::tuple<std::string, xbase::Decimal, std::string> lastMovement() {
        auto t = xbase::Table::open(path("Dati/MOVIME.DBF"), {true, true});
        t->goBottom();
        std::string name(xbase::trimRight(t->get("CLIENTE_SC").text()));
        // A quantity change is recognised by its text in CLIENTE_SC; for other movements that
        // field is passed over and OPER_SC is returned.
        if (name != "Modifica Fattura") name = std::string(xbase::trimRight(t->get("OPER_SC").text()));
        return {std::string(xbase::trimRight(t->get("TIPO_MOV").text())), t->get("QTA_SC").number(), name};
    }
};

// One added row has to agree in four places: the row's own amount, the article's stock, the stock
// movement and the invoice totals. Three pieces at 72 make 216, the tax at 22 % is 47.52, and
// stock falls from 50 to 47.
TEST_F(Archive, DiscountedArticleRowLowersStockAndRetotals) {
    const long long n = directInvoice();
    const RisultatoMagazzino r = AggiungiArticoloFattura(tables(), articleRow("3", 10));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.numero, QStringLiteral("001"));
    const char* rows = "Ddt/RigheDdt.dbf";
    EXPECT_EQ(stored(rows, r.recno, "SCONTO_DOC").number(), xbase::Decimal(10));
    EXPECT_EQ(stored(rows, r.recno, "PREZZO_DOC").number(), dec("72"));
    EXPECT_EQ(stored(rows, r.recno, "IMPORTO_DO").number(), dec("216"));
    EXPECT_EQ(stored(rows, r.recno, "N_FATT").number(), xbase::Decimal(n));
    EXPECT_TRUE(stored(rows, r.recno, "FATTURARE").logical());
    EXPECT_EQ(stock("ART1"), dec("47"));
    const auto [kind, q, oper] = lastMovement();
    EXPECT_EQ(kind, "V");
    EXPECT_EQ(q, dec("3"));
    EXPECT_EQ(oper, "Agg.RigaFatt");
    // The totals were written to the stored header, so the data set must read it again before they
    // are compared.
    tables().testate->Refresh();
    EXPECT_EQ(header("IMPONI_MAT"), dec("216"));
    EXPECT_EQ(header("IMPOSTA"), dec("47.52"));
    // Without the discount the list price.
    EXPECT_EQ(PrezzoScontato(dec("80"), 0), dec("80"));
}

// Follows one row through 3, 10, 4 and deletion. Stock moves by the difference and not by the new
// quantity, so it goes 47, 40, 46 and finally back to the initial 50.
TEST_F(Archive, QuantityEditAndDeletionPutStockBack) {
    directInvoice();
    const RisultatoMagazzino add = AggiungiArticoloFattura(tables(), articleRow("3", 0));
    ASSERT_TRUE(add);
    EXPECT_EQ(stock("ART1"), dec("47"));
    const RisultatoMagazzino edit = CambiaQuantitaFattura(tables(), add.recno, dec("10"));
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit.articolo);
    EXPECT_EQ(stock("ART1"), dec("40"));
    // Going from 3 to 10 takes seven more pieces, recorded as a "V" movement of 7.
    EXPECT_EQ(lastMovement(), std::make_tuple(std::string("V"), dec("7"), std::string("Modifica Fattura")));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", add.recno, "IMPORTO_DO").number(), dec("800"));
    tables().testate->Refresh();
    EXPECT_EQ(header("IMPONI_MAT"), dec("800"));
    ASSERT_TRUE(CambiaQuantitaFattura(tables(), add.recno, dec("4")));
    EXPECT_EQ(stock("ART1"), dec("46"));
    // Going from 10 down to 4 gives six pieces back; the movement changes kind to "A" and its
    // quantity stays positive.
    EXPECT_EQ(lastMovement(), std::make_tuple(std::string("A"), dec("6"), std::string("Modifica Fattura")));
    const RisultatoMagazzino del = CancellaRigaFattura(tables(), add.recno);
    ASSERT_TRUE(del);
    EXPECT_EQ(stock("ART1"), dec("50"));
    // Deletion returns what the row held last, 4, and not the 3 it was created with.
    EXPECT_EQ(lastMovement(), std::make_tuple(std::string("A"), dec("4"), std::string("Canc.Riga Fatt")));
    EXPECT_TRUE(deleted("Ddt/RigheDdt.dbf", add.recno));
    tables().testate->Refresh();
    // With its single row deleted, the invoice must be totalled again down to zero.
    EXPECT_TRUE(header("INCASSARE").isZero());
}

// Each operation touches both the invoice row and the article's stock, so a refusal of either lock
// must leave both as they were. The locks are held one at a time to test each refusal by itself.
TEST_F(Archive, RefusedLocksMoveNothing) {
    quickLocks();
    directInvoice();
    const RisultatoMagazzino add = AggiungiArticoloFattura(tables(), articleRow("3", 0));
    ASSERT_TRUE(add);
    // Taken after the first row was added, so any further movement shows up as a difference.
    const uint32_t movements = count("Dati/MOVIME.DBF");
    {
        const auto peer = support::holdRecordLock(path("Ddt/RigheDdt.dbf"), add.recno);
        ASSERT_TRUE(peer);
        EXPECT_EQ(CambiaQuantitaFattura(tables(), add.recno, dec("10")).esito, EsitoMagazzino::RigaBloccata);
        EXPECT_EQ(CancellaRigaFattura(tables(), add.recno).esito, EsitoMagazzino::RigaBloccata);
    }
    {
        // The invoice row is free this time and the stock record is held, so the refusal arises
        // after a different lock.
        const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);
        ASSERT_TRUE(peer);
        EXPECT_FALSE(CambiaQuantitaFattura(tables(), add.recno, dec("10")));
        EXPECT_FALSE(CancellaRigaFattura(tables(), add.recno));
        EXPECT_FALSE(AggiungiArticoloFattura(tables(), articleRow("1", 0)));
    }
    EXPECT_EQ(stock("ART1"), dec("47"));
    EXPECT_EQ(count("Dati/MOVIME.DBF"), movements);
    // The row still says 3 and stock still says 47, so the two agree after five refused calls.
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", add.recno, "QTA_DOC").number(), dec("3"));
    EXPECT_FALSE(deleted("Ddt/RigheDdt.dbf", add.recno));
    EXPECT_EQ(count("Ddt/RigheDdt.dbf"), 1u);
    // More than is on hand is refused under the article's lock.
    EXPECT_EQ(AggiungiArticoloFattura(tables(), articleRow("48", 0)).esito, EsitoMagazzino::OltreGiacenza);
    EXPECT_EQ(stock("ART1"), dec("47"));
}

// Changing a row's VAT code must move its tax between the header's slots without a separate
// request to recalculate.
TEST_F(Archive, VatCodeEditRetotalsAtOnce) {
    directInvoice();
    // A customer totalled per row VAT code.
    {
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        t->goTo(1);
        ASSERT_TRUE(t->lockRecord());
        // Set before the row is added, so that the totals made by the addition already follow the
        // row's own code.
        t->put("IVA_ART", xbase::Value(true));
        t->unlockRecord();
    }
    const RisultatoMagazzino add = AggiungiArticoloFattura(tables(), articleRow("1", 0));
    ASSERT_TRUE(add);
    tables().testate->Refresh();
    // 80 at 22 % gives 17.60 in the first slot. After the change to code 10 that slot must be
    // emptied and 8.00 appear in the second, or the tax would be counted twice.
    EXPECT_EQ(header("IMPOSTA1"), dec("17.60"));
    ASSERT_TRUE(CambiaCodiceIvaFattura(tables(), add.recno, QStringLiteral("10")));
    tables().testate->Refresh();
    EXPECT_TRUE(header("IMPOSTA1").isZero());
    EXPECT_EQ(header("IMPOSTA2"), dec("8.00"));
    EXPECT_EQ(header("IMPOSTA"), dec("8.00"));
    EXPECT_EQ(header("INCASSARE"), dec("88.00"));
}

// The VAT treatment comes from the customer's record. When it cannot be read, operations that
// would retotal must refuse before touching rows or stock, because totals made without it would
// replace the good 97.60 with a wrong amount.
TEST_F(Archive, UnreadableCustomerRefusesTotalsInsteadOfVatZero) {
    directInvoice();
    const RisultatoMagazzino add = AggiungiArticoloFattura(tables(), articleRow("1", 0));
    ASSERT_TRUE(add);
    tables().testate->Refresh();
    const xbase::Decimal before = header("INCASSARE");
    ASSERT_EQ(before, dec("97.60"));
    // The partner form holds the table: the archive's data set could not open it.
    tables().anagra->setOpen(false);
    // Clears earlier messages, so that the first box checked at the end belongs to the refusals
    // below.
    boxes_.shown.clear();
    EXPECT_FALSE(RicalcolaFattura(tables()));
    EXPECT_FALSE(CambiaPrezzoFattura(tables(), add.recno, dec("1")));
    EXPECT_FALSE(AggiungiArticoloFattura(tables(), articleRow("1", 0)));
    RigaDocumento extra;
    extra.cliente = kCliente;
    extra.prezzo = dec("5");
    EXPECT_FALSE(AggiungiVoceExtraFattura(tables(), extra));
    EXPECT_EQ(count("Ddt/RigheDdt.dbf"), 1u);
    // The 49 comes from the first row alone; the refused second piece must not have left the
    // stock.
    EXPECT_EQ(stock("ART1"), dec("49"));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", add.recno, "PREZZO_DOC").number(), dec("80"));
    // Reading the header again proves that the stored total is unchanged, and not just the copy in
    // memory.
    tables().testate->Refresh();
    EXPECT_EQ(header("INCASSARE"), before);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_TRUE(boxes_.shown.front().text.contains(QStringLiteral("anagrafica del cliente")));
}

// An invoice without rows cannot be selected and the user is told why. One labour row is enough to
// make the same call succeed.
TEST_F(Archive, SelectionNeedsRows) {
    directInvoice();
    EXPECT_FALSE(SelezionaFattura(tables(), true));
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("La fattura selezionata non contiene righe")});
    RigaDocumento mo;
    mo.cliente = kCliente;
    mo.codice = QStringLiteral("MO1");
    mo.unita = QStringLiteral("n.");
    mo.prezzo = dec("30");
    ASSERT_TRUE(AggiungiManodoperaFattura(tables(), mo));
    EXPECT_TRUE(SelezionaFattura(tables(), true));
    EXPECT_TRUE(tables().testate->Bool(QStringLiteral("SEL_FATT")));
    // False is the expected answer to a deselection as well as to a refusal, so the returned value
    // alone does not tell the two apart.
    EXPECT_FALSE(SelezionaFattura(tables(), false));
}

}  // namespace
