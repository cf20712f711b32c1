// The quote editor: the customer a typed name stands for and the save that
// follows it, rows added and replaced (and priced at once), rows and quotes
// deleted, a forwarded quote kept as it was sent, the quote's PDF files,
// and the form driven offscreen through its steps.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "quotes/archivio.h"
#include "quotes/archivio_form.h"
#include "quotes/elabora.h"
#include "quotes/elabora_form.h"

namespace {

using namespace quotes;
using qtest::dec;

// Adds prices, customers and a labour type to the installation. The helpers write and read the
// tables through xbase::Table, not through the quote code, so what a test expects does not depend
// on the code it tests. Each opens its own table and lets go of it on return, which makes a read
// see what is in the file at that moment.
class ArchivioTest : public qtest::Installation {
protected:
    void SetUp() override {
        qtest::Installation::SetUp();
        addArticle("CAVO", "10");
        addArticle("TUBO", "4");
        // Must follow addArticle, since setArticlePrices changes an existing record. The two
        // prices differ so that a test can tell which one a row took: the rows here are sold at
        // 100, the PREZZO_L.
        setArticlePrices("CAVO", "100", "60");
        addCustomer(7, "Bianchi Srl");
        // Two customers share the prefix "Bianchi", and the one entered later comes first by name.
        // This lets the lookup test tell order by name from order of entry.
        addCustomer(8, "Bianchi Impianti");
        addCustomer(9, "Rossi Elettrica");
        addLabour("MO1", "Elettricista", "30");
    }
    // Writes both prices on the records with this code. A code not in the table changes nothing
    // and reports nothing.
    void setArticlePrices(const char* code, const char* l, const char* a) {
        // The second flag is false in the helpers that write and true in those that only read.
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) {
                // An ASSERT ends only the helper it stands in. The test goes on, though it is
                // marked as failed.
                ASSERT_TRUE(t->lockRecord());
                t->put("PREZZO_L", dec(l));
                t->put("PREZZO_A", dec(a));
                t->unlockRecord();
            }
    }
    void addCustomer(long long code, const char* name) {
        support::AppendPartner(path("Dati/ANAGRA.DBF"), code, "C", name);
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        // AppendPartner has just added the customer as the last record, so the record count is its
        // number. This holds as long as nothing else appends to the register in between.
        t->goTo(t->recordCount());
        ASSERT_TRUE(t->lockRecord());
        // Set on the record afterwards, since AppendPartner is not given this flag.
        t->put("ATTIVA", true);
        t->unlockRecord();
    }
    void addLabour(const char* code, const char* descri, const char* price) {
        auto t = xbase::Table::open(path("Dati/Tipi_MO.Dbf"), {true, false});
        // Starting from a blank record leaves the fields not set below empty instead of undefined.
        xbase::Record r = t->blankRecord();
        r.set("CODICE_MO", std::string(code));
        r.set("DESCRI_MO", std::string(descri));
        r.set("PREZZO_MO", dec(price));
        // append answers the new record's number, and records count from 1, so 0 means that
        // nothing was written.
        ASSERT_NE(t->append(r), 0u);
    }
    // The customer code stored in the quote's header, read from the file. It gives -1 for a quote
    // that is not there, which cannot be mistaken for the 0 of a quote without a customer.
    long long codcli(long long numero) {
        auto t = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip())
            if (t->get("N_PREV").number() == xbase::Decimal(numero)) return t->get("CODCLI").number().toLongLong();
        return -1;
    }
    struct QRow {
        std::string riga, codice;
        xbase::Decimal qta, prezzoV, importo;
        bool deleted;
    };
    // The quote's rows in the order they were written, which is not necessarily that of their row
    // numbers. Deleted ones are left out unless asked for.
    std::vector<QRow> quoteRows(long long numero, bool withDeleted = false) {
        std::vector<QRow> out;
        auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
        // Goes by record number, from 1 to the count, so that deleted records are met too and can
        // be returned with their mark.
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            if (t->get("NUMERO_PRE").number() != xbase::Decimal(numero) || (t->deleted() && !withDeleted)) continue;
            // Character fields are padded with blanks to their width, so they are trimmed for
            // comparison with plain literals.
            out.push_back({std::string(xbase::trimRight(t->get("N_RIGA_PRE").text())),
                           std::string(xbase::trimRight(t->get("ARTINT_PRE").text())), t->get("QTA_PREV").number(),
                           t->get("PREZZO_V").number(), t->get("IMPORTO").number(), t->deleted()});
        }
        return out;
    }
};

// ---------------------------------------------------------------- operations

TEST_F(ArchivioTest, ATypedNameStandsForTheWholeNameOfOneCustomer) {
    struct Case {
        const char* typed;
        const char* name;  // nullptr: none
        long long code;
    };
    QObject owner;
    auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    auto* clienti = new kit::TDbfDataSet(&owner, dati, QStringLiteral("ANAGRA.DBF"));
    ASSERT_TRUE(clienti->setOpen(true));
    // A name that matches whole wins over one that merely begins the same, and blanks at its end
    // do not count. A prefix takes the first customer by name: "Bianchi" gives Bianchi Impianti,
    // code 8, though code 7 was entered before it. Case matters, and an empty name finds nobody
    // instead of the first customer.
    for (const Case& c : {Case{"Bianchi Srl", "Bianchi Srl", 7}, Case{"Bianchi Srl  ", "Bianchi Srl", 7},
                          Case{"Bianchi", "Bianchi Impianti", 8}, Case{"Ros", "Rossi Elettrica", 9},
                          Case{"Verdi", nullptr, 0}, Case{"", nullptr, 0}, Case{"bianchi srl", nullptr, 0}}) {
        SCOPED_TRACE(c.typed);
        const auto found = CercaIntestatario(*clienti, QString::fromUtf8(c.typed));
        ASSERT_EQ(found.has_value(), c.name != nullptr);
        if (!found) continue;
        EXPECT_EQ(found->nome, QString::fromUtf8(c.name));
        EXPECT_EQ(found->codice, c.code);
    }
}

TEST_F(ArchivioTest, TheCustomersCodeFollowsTheNameAtEverySaveAndTheRequestRowsToo) {
    // The last argument, not 0, makes this a confirmed quote, which is what InoltraPreventivo
    // needs.
    addQuote(57, {{"M", "CAVO", "2"}}, 12);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    ASSERT_TRUE(InoltraPreventivo(a, {}));
    ASSERT_TRUE(AnnullaInoltro(a));  // back to confirmed, then forwarded again: rows of a request
    ASSERT_TRUE(InoltraPreventivo(a, {}));
    ASSERT_TRUE(a.testata->Edit());
    a.testata->Put(QStringLiteral("CLIENTE"), QStringLiteral("Rossi Elettrica"));
    // Saves the edit begun above, given the name the quote had before it and the code of the new
    // customer. The request rows carry the code as well, so the save must write it there too, or
    // the request would still belong to customer 7.
    ASSERT_TRUE(SalvaTestata(*a.testata, *a.righe, a.ricmat, QStringLiteral("Bianchi Srl"), 9));
    EXPECT_EQ(codcli(57), 9);
    for (const qtest::RequestRow& r : requestRows()) EXPECT_EQ(r.codCliente, 9);
    // Abandoned: nothing follows.
    ASSERT_TRUE(a.testata->Edit());
    a.testata->Put(QStringLiteral("CLIENTE"), QStringLiteral("Bianchi Impianti"));
    // Cancel drops the typed name before any save. The code therefore stays 9 in the header and in
    // the request rows, and does not become 8.
    a.testata->Cancel();
    EXPECT_EQ(codcli(57), 9);
    for (const qtest::RequestRow& r : requestRows()) EXPECT_EQ(r.codCliente, 9);
}

TEST_F(ArchivioTest, RowsAddedOrReplacedArePricedAtOnceAndKeepTheirQuantity) {
    addQuote(57, {}, 0);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    RigaPreventivo cavo;
    cavo.codice = QStringLiteral("CAVO");
    cavo.prezzoL = dec("100");
    cavo.prezzoA = dec("60");
    // The new row has quantity 1, so its amount equals its price. The returned record number is
    // used below to come back to this row, and 0 would mean that it was not added.
    const uint32_t r1 = AggiungiRigaPrezzata(*a.testata, *a.righe, cavo);
    ASSERT_NE(r1, 0u);
    std::vector<QRow> rows = quoteRows(57);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].prezzoV, dec("100"));
    EXPECT_EQ(rows[0].importo, dec("100"));
    // The quantity typed stays when the article is replaced by a labour type.
    a.righe->GoTo(r1);
    ASSERT_TRUE(a.righe->Lock());
    // Written straight to the row, so the amount is still the old one until the replacement below
    // prices the row again.
    a.righe->Put(QStringLiteral("QTA_PREV"), QVariant::fromValue(dec("3")));
    a.righe->Unlock();
    RigaPreventivo mo;
    mo.tipo = TipoRiga::Manodopera;
    mo.codice = QStringLiteral("MO1");
    mo.prezzoL = mo.prezzoA = dec("30");
    // SostituisciRiga works on the current row, and reading or locking may have moved the cursor,
    // so the row is selected again first.
    a.righe->GoTo(r1);
    ASSERT_TRUE(SostituisciRiga(*a.testata, *a.righe, mo));
    rows = quoteRows(57);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].codice, "MO1");
    EXPECT_EQ(rows[0].riga, "001");
    EXPECT_EQ(rows[0].qta, dec("3"));
    // The 3 typed before the replacement times the labour price: 3 x 30 = 90. The row also keeps
    // its number, 001.
    EXPECT_EQ(rows[0].importo, dec("90"));
    // The change of type moves the row from one total to the other: material falls from 100 to 0
    // and labour rises to 90.
    EXPECT_EQ(a.testata->Num(QStringLiteral("IMPORTO_MO")), dec("90"));
    EXPECT_EQ(a.testata->Num(QStringLiteral("IMPORTO_MA")), dec("0"));
}

TEST_F(ArchivioTest, DeletedRowsLeaveTheOthersNumberedFromOneAndTheNextRowFollows) {
    addQuote(57, {{"M", "A", "1"}, {"M", "B", "1"}, {"M", "C", "1"}, {"M", "D", "1"}}, 0);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    // Removes B and C. D must then move from 004 to 002, or the numbers would have a gap and the
    // row added next would not follow the last one.
    EXPECT_EQ(CancellaRighe(*a.testata, *a.righe, {2, 3}), 2);
    std::vector<QRow> rows = quoteRows(57);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].codice, "A");
    EXPECT_EQ(rows[0].riga, "001");
    EXPECT_EQ(rows[1].codice, "D");
    EXPECT_EQ(rows[1].riga, "002");
    ASSERT_NE(AggiungiRigaPrezzata(*a.testata, *a.righe, RigaExtra(QStringLiteral("E"), {}, {})), 0u);
    EXPECT_EQ(quoteRows(57).back().riga, "003");
    // A and D remain, each one piece at addQuote's default price of 10, so 20. The extra row has
    // neither quantity nor price and adds nothing.
    EXPECT_EQ(a.testata->Num(QStringLiteral("IMPORTO_MA")), dec("20"));
}

// Once forwarded, a quote has a request made from its rows, so the two must not drift apart. Each
// refusal is told to the user and also returned: 0 rows deleted, false for the quote, no value for
// the change of state.
TEST_F(ArchivioTest, AForwardedQuoteKeepsItsRowsAndCannotBeDeleted) {
    addQuote(57, {{"M", "CAVO", "1"}, {"L", "MO1", "2"}}, 12);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    ASSERT_TRUE(InoltraPreventivo(a, {}));
    EXPECT_EQ(CancellaRighe(*a.testata, *a.righe, {1}), 0);
    EXPECT_FALSE(CancellaPreventivo(*a.testata, *a.righe));
    // quoteRows leaves deleted records out, so a row marked deleted in spite of the refusal would
    // show here as a count of 1.
    EXPECT_EQ(quoteRows(57).size(), 2u);
    EXPECT_TRUE(header(57).inoltrato);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Il preventivo già inoltrato non può essere modificato")));
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Il preventivo già inoltrato non può essere cancellato")));
    // Neither is a quote both confirmed and forwarded cancelled.
    EXPECT_FALSE(InvertiAnnullato(*a.testata).has_value());
}

TEST_F(ArchivioTest, ViewingPdfsListsOnlyThisQuotesFiles) {
    QDir(dir_.path()).mkpath(QStringLiteral("PDF/Preventivi"));
    // The underscore after the number is what sets quote 12 apart: without it, P120_0.pdf and
    // P1200_0.pdf would match as well. P12.pdf has no underscore and is left out, while
    // P12_0.pdfAll.pdf belongs to the quote because what follows the underscore is free.
    for (const char* f : {"P12_0.pdf", "P12_1.pdf", "P12_0.pdfAll.pdf", "P120_0.pdf", "P1200_0.pdf", "P12.pdf"}) {
        QFile file(dir_.path() + QStringLiteral("/PDF/Preventivi/") + QString::fromLatin1(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(PdfDelPreventivo(12),
              (QStringList{QStringLiteral("P12_0.pdf"), QStringLiteral("P12_0.pdfAll.pdf"), QStringLiteral("P12_1.pdf")}));
    EXPECT_EQ(FiltroPdf(12), QStringLiteral("P12_*.pdf"));
}

// ---------------------------------------------------------------- the form

class ArchivioFormTest : public ArchivioTest {
protected:
    // The form is made last, since FormInitialize needs the tables and the customers that
    // ArchivioTest::SetUp writes. The tests call its event handlers directly and read the result
    // from its public members and from the files.
    void SetUp() override {
        ArchivioTest::SetUp();
        form = std::make_unique<ArchivioPreventivi>();
        ASSERT_TRUE(form->FormInitialize(form.get()));
    }
    // Destroys the form, and the tables it holds open, while the installation still exists.
    void TearDown() override { form.reset(); }
    std::unique_ptr<ArchivioPreventivi> form;
};

TEST_F(ArchivioFormTest, ANewQuoteWhoseCustomerIsChangedTakesTheNewCustomersCodeAtSave) {
    form->BarBtnNuovoClick(nullptr);
    ASSERT_EQ(form->oFolder->currentIndex(), ArchivioPreventivi::PagClienti);
    ASSERT_TRUE(form->oDbfClienti->Locate(QStringLiteral("CODICE_AN = ?"), {7}));
    // Choosing the customer creates the quote at once: the header already has a number and the
    // code 7 before the user saves, and lNuovoPrev marks it as new until then.
    form->DBClientiDblClick(form->oDBClienti);
    ASSERT_TRUE(form->lNuovoPrev);
    ASSERT_EQ(form->oFolder->currentIndex(), ArchivioPreventivi::PagPreventivo);
    EXPECT_EQ(form->oFolder->tabText(ArchivioPreventivi::PagPreventivo), QStringLiteral("Nuovo prev."));
    const long long numero = form->oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong();
    EXPECT_EQ(codcli(numero), 7);
    // A prefix is replaced by the whole name of the customer it finds.
    form->oDBComboBox6->setValue(QStringLiteral("Ros"));
    // Emptied so that the message checked below can only come from leaving the name field.
    boxes_.shown.clear();
    // Leaving the field looks up what was typed. "Ros" finds one customer, so the field takes the
    // whole name and the form keeps code 9 in nCodIntest, from where the save writes it to the
    // header.
    ASSERT_TRUE(form->DBComboBox6Exit(form->oDBComboBox6));
    EXPECT_EQ(form->oDbfElenco->Text(QStringLiteral("CLIENTE")), QStringLiteral("Rossi Elettrica"));
    EXPECT_EQ(form->nCodIntest, 9);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("L'intestatario è cambiato")));
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_FALSE(form->lNuovoPrev);
    EXPECT_EQ(codcli(numero), 9);
    EXPECT_TRUE(form->oGrpArticoli->isVisible() || !form->isVisible());
}

// The value DBComboBox6Exit returns decides whether the field may be left: after No it is false
// and the focus stays. After Yes the unknown name is accepted and, having no customer behind it,
// changes no code.
TEST_F(ArchivioFormTest, AnUnknownNameIsAskedAboutAndNoKeepsTheFocusThere) {
    addQuote(57, {}, 0);
    // The quote was added after the form had opened its tables, so the cursor is put on it first.
    // The handlers below work on the current row of the register.
    form->oDbfElenco->GoTop();
    form->BarBtnApriClick(nullptr);
    form->DBElencoDblClick(form->oDBElenco);
    form->BtnModTopClick(form->oBtnModTop);
    form->oDBComboBox6->setValue(QStringLiteral("Verdi Spa"));
    boxes_.answer(0);  // "L'intestatario è cambiato" is an info box: no answer taken
    boxes_.answer(0);
    EXPECT_FALSE(form->DBComboBox6Exit(form->oDBComboBox6));
    boxes_.answer(0);
    boxes_.answer(1);
    EXPECT_TRUE(form->DBComboBox6Exit(form->oDBComboBox6));
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_EQ(codcli(57), 7);  // confirmed as typed: the code stays
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Anagrafica intestatario inesistente, confermare?")));
}

TEST_F(ArchivioFormTest, LeavingTheCodePageEndsAReplacementSoTheNextRowIsAdded) {
    addQuote(57, {{"M", "TUBO", "2"}}, 0);
    form->oDbfElenco->GoTop();
    form->BarBtnApriClick(nullptr);
    form->DBElencoDblClick(form->oDBElenco);
    ASSERT_EQ(form->oFolder->currentIndex(), ArchivioPreventivi::PagPreventivo);
    form->oDbfRighe->GoTop();
    // The button in the row's code column sets lCambiaArt and turns to the articles page. While
    // that flag is set, choosing an article replaces the current row instead of adding one.
    form->DBRigheColumn2BtnClick(form->oDBRighe);
    ASSERT_TRUE(form->lCambiaArt);
    ASSERT_EQ(form->oFolder->currentIndex(), ArchivioPreventivi::PagMagazzino);
    // Leaving without a choice must clear the flag, or the next article chosen, here CAVO, would
    // overwrite the TUBO row.
    form->BtnEsci12Click(form->oBtnEsci1);
    EXPECT_FALSE(form->lCambiaArt);
    form->MenuAddMagClick(nullptr);
    ASSERT_TRUE(form->oDbfMagazzi->Locate(QStringLiteral("CODICE = ?"), {QStringLiteral("CAVO")}));
    form->DBBrowse1DblClick(form->oDBBrowse1);
    const std::vector<QRow> rows = quoteRows(57);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].codice, "TUBO");
    EXPECT_EQ(rows[1].codice, "CAVO");
    EXPECT_EQ(rows[1].riga, "002");
    EXPECT_EQ(rows[1].prezzoV, dec("100"));  // priced at once
    // TUBO has 2 pieces at the default price of 10 and CAVO one piece at 100: 20 + 100 = 120,
    // shown with a decimal comma.
    EXPECT_EQ(form->oTotMateriale->text(), QStringLiteral("120,00"));
}

TEST_F(ArchivioFormTest, AQuantityTypedInTheGridRepricesTheQuoteOnceTheEditIsOver) {
    addQuote(57, {{"M", "CAVO", "1", "100"}, {"L", "MO1", "2", "30"}}, 0);
    form->oDbfElenco->GoTop();
    form->BarBtnApriClick(nullptr);
    form->DBElencoDblClick(form->oDBElenco);
    kit::TDbfBrowseModel* m = form->oDBRighe->browseModel();
    ASSERT_EQ(m->rowCount(), 2);
    // Writes the cell through the grid's model, as an editor in the grid would, instead of putting
    // the value in the table.
    ASSERT_TRUE(m->setData(m->index(0, ArchivioPreventivi::ColQta), QStringLiteral("3")));
    // The handler is called by hand, so the data set is first put on the record behind grid row 0,
    // the one just edited.
    form->oDbfRighe->GoTo(m->recnoAt(0));
    form->DBRighePostEdit(form->oDBRighe);
    // The repricing is queued until the edit is over. Without running the event loop here, the
    // checks would read the old amounts.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    const std::vector<QRow> rows = quoteRows(57);
    EXPECT_EQ(rows[0].qta, dec("3"));
    EXPECT_EQ(rows[0].importo, dec("300"));
    // The edited row gives 3 x 100 = 300 and the labour row 2 x 30 = 60, so the total covers the
    // whole quote and not just the changed row.
    EXPECT_EQ(form->oTotPreventivo->text(), QStringLiteral("360,00"));
}

TEST_F(ArchivioFormTest, OpeningAForwardedQuoteCanTakeItsRequestBack) {
    addQuote(57, {{"M", "CAVO", "2"}, {"L", "MO1", "1"}}, 12);
    {
        // In a block of its own, so that these tables are closed before the form works on the same
        // files.
        ArchiviPreventivo t;
        ASSERT_TRUE(t.preventivo(57));
        ASSERT_TRUE(InoltraPreventivo(t.archivi(), {}));
    }
    // The quote was added and forwarded through other tables, so the form's register has to read
    // it again.
    form->oDbfElenco->Refresh();
    form->oDbfElenco->GoTop();
    form->BarBtnApriClick(nullptr);
    // No to "Continuare?": the register stays.
    boxes_.answer(0);
    form->DBElencoDblClick(form->oDBElenco);
    EXPECT_EQ(form->oFolder->currentIndex(), ArchivioPreventivi::PagRegistro);
    // Yes, then No: opened still forwarded, and its rows refuse changes.
    boxes_.answer(1);
    boxes_.answer(0);
    form->DBElencoDblClick(form->oDBElenco);
    EXPECT_EQ(form->oFolder->currentIndex(), ArchivioPreventivi::PagPreventivo);
    EXPECT_TRUE(header(57).inoltrato);
    form->BtnCancClick(form->oBtnCanc);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Il preventivo già inoltrato non può essere modificato")));
    // Goes back to the register, so that the next double click opens the quote anew and asks both
    // questions again.
    form->BtnEsci5Click(form->oBtnEsci5);
    // Yes twice: the request is taken back.
    boxes_.answer(1);
    boxes_.answer(1);
    form->DBElencoDblClick(form->oDBElenco);
    // Taking the request back undoes what forwarding wrote: the mark on the header, the rows in
    // RICMAT, the pending rows and the reservation, from 2 back to 0. The quote stays confirmed,
    // so it can be forwarded again.
    EXPECT_FALSE(header(57).inoltrato);
    EXPECT_TRUE(header(57).confermato);
    EXPECT_TRUE(requestRows().empty());
    EXPECT_TRUE(pendingRows().empty());
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
}

}  // namespace
