// The two transport-document forms offscreen: "Gestione DDT e DLI" with its
// date check, selection, kind and carrier, and the archive with its
// filters, grid edits, "Nuova riga da magazzino" and print run.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "ddt_fixture.h"
#include "kit/controls.h"
#include "kit/messages.h"
#include "kit/processvalues.h"
#include "salesdocs/ddtdli.h"
#include "salesdocs/stampaddtdli.h"
#include "support/workstation.h"

namespace {

using namespace salesdocs;
using dtest::dec;

// Sets up the contrast the tests turn on: customer 7 has a VAT number of its own and a discount of
// 10, while customer 9 carries the firm's number and so gets internal documents.
class FormTest : public dtest::Installation {
protected:
    void SetUp() override {
        dtest::Installation::SetUp();
        setCompanyVat("01234567890");
        addCustomer(7, "Rossi Impianti", "09876543210", 10);
        addCustomer(9, "Velmaris Interno", "01234567890");
    }
    // The first carrier added is the one the form's grid stands on when nobody moves in it.
    void addCarrier(const char* name) {
        auto t = open("Dati/CORRIERI.DBF");
        xbase::Record r = t->blankRecord();
        r.set("RAGSOC_COR", std::string(name));
        ASSERT_NE(t->append(r), 0u);
    }
    // Moves the form's own customer data set and leaves it on the match, as a click in the grid
    // would. The form follows the move by itself: kind of document, rows and job orders are
    // checked right after this call.
    static void pickCustomer(DDTDLI& f, const char* name) {
        for (f.oDbfAnagra->GoTop(); !f.oDbfAnagra->Eof(); f.oDbfAnagra->Skip())
            if (f.oDbfAnagra->Text(QStringLiteral("RAGSOC_AN")) == QString::fromUtf8(name)) return;
        ADD_FAILURE() << "no customer " << name;
    }
};

// The Enter, Change and Exit handlers are called by hand, in the order in which typing in the
// field and leaving it would raise them.
TEST_F(FormTest, ADateBeforeTheLastDocumentsIsRefusedAndTheProposedOnePutBack) {
    auto form = std::make_unique<DDTDLI>();
    DDTDLI& f = *form;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oDateEdit1->Value().toDate(), QDate(2026, 12, 1));
    f.DateEdit1Enter(f.oDateEdit1);
    // One day before the proposed 1 December, the nearest date that must be refused. Exit returns
    // false, which keeps the user in the field.
    f.oDateEdit1->setValue(QDate(2026, 11, 30));
    f.DateEdit1Change(f.oDateEdit1);
    EXPECT_FALSE(f.DateEdit1Exit(f.oDateEdit1));
    EXPECT_EQ(boxes_.texts().value(0), QStringLiteral("La data digitata non può essere\ninferiore a quella proposta!"));
    EXPECT_EQ(f.oDateEdit1->Value().toDate(), QDate(2026, 12, 1));

    // A later date is taken, becomes the transport date and, once used, the last DDT's date.
    f.DateEdit1Enter(f.oDateEdit1);
    // Eight days after the proposal, so that the stored service date can only have come from this
    // value.
    f.oDateEdit1->setValue(QDate(2026, 12, 9));
    f.DateEdit1Change(f.oDateEdit1);
    EXPECT_TRUE(f.DateEdit1Exit(f.oDateEdit1));
    EXPECT_EQ(f.oDateTrasp->Value().toDate(), QDate(2026, 12, 9));
    pickCustomer(f, "Rossi Impianti");
    f.oRadio2->setChecked(true);
    f.oCheckbox3->setValue(true);
    // Queued before the click, because the box opens inside the handler and takes its reply there.
    boxes_.answer(1);  // without a job order: yes
    f.BtnVuotoClick(f.oBtnVuoto);
    form.reset();  // the service table is the form's alone while it is open
    EXPECT_EQ(serviceDate("DATA_DDT"), QDate(2026, 12, 9));
    EXPECT_EQ(headerCount(), 1);
}

// Starts from a mixed selection, one row marked and one not, since that is the case in which
// "select all" and "invert" differ.
TEST_F(FormTest, ThreeClicksOnTheSelectionHeaderSelectAllNoneAll) {
    const uint32_t a = addRow({.codice = "A1"});
    const uint32_t b = addRow({.codice = "A2", .s = true});
    DDTDLI f;
    ASSERT_TRUE(f.Show());
    pickCustomer(f, "Rossi Impianti");
    EXPECT_EQ(f.oFolder1->tabText(DDTDLI::kPageMerce), QStringLiteral("Merce Assegnata (2)"));
    EXPECT_TRUE(f.oFolder1->isTabEnabled(DDTDLI::kPageMerce));
    // Mixed becomes all, all becomes none, none becomes all. An inversion would already fail on
    // the first click, because it would unmark the second row.
    const std::array<bool, 3> expected{true, false, true};
    for (bool all : expected) {
        f.DBBrowse2Column1HeaderClick(f.oDBBrowse2);
        // Read from the file, not from the grid: the selection is kept in the row's S field, so
        // each click has to write both records.
        EXPECT_EQ(stored("Ddt/RigheDdt.dbf", a, "S").logical(), all);
        EXPECT_EQ(stored("Ddt/RigheDdt.dbf", b, "S").logical(), all);
    }
    // The third click left everything marked, so the cell text for this record is the ticked box.
    EXPECT_EQ(f.DBBrowse2Column1GetData(f.oDBBrowse2, a).toString(), QStringLiteral("\u2611 Si"));
}

// Follows one document from the choice of the customer to the counters, and checks that the DDT
// numbering stays untouched.
TEST_F(FormTest, TheFirmsOwnVatNumberMakesADliWhoseRowsAreNotToInvoice) {
    const uint32_t row = addRow({.cliente = 9, .codice = "A1", .s = true});
    auto form = std::make_unique<DDTDLI>();
    DDTDLI& f = *form;
    ASSERT_TRUE(f.Show());
    pickCustomer(f, "Velmaris Interno");
    EXPECT_EQ(f.TIPO_DOC, QStringLiteral("DLI"));
    EXPECT_TRUE(f.oGrpDli->isVisibleTo(&f));
    EXPECT_FALSE(f.oGrpDdt->isVisibleTo(&f));
    // Later than 1 November, the date of the last DLI in the service record, so the date check has
    // nothing to object to.
    f.oDateEdit2->setValue(QDate(2026, 11, 3));
    f.BtnGenDocClick(f.oBtnGenDoc);
    // The document takes the counter's value from before the click, 20260005; the form then shows
    // 20260006 as the next.
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "N_DOC").number(), xbase::Decimal(20260005LL));
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", row, "TIPO_DOC"), "DLI");
    EXPECT_FALSE(stored("Ddt/RigheDdt.dbf", row, "FATTURARE").logical());
    // No row left: the page says so, in grey and disabled; the numbers shown move on.
    EXPECT_EQ(f.oFolder1->tabText(DDTDLI::kPageMerce), QStringLiteral("Merce Assegnata"));
    EXPECT_FALSE(f.oFolder1->isTabEnabled(DDTDLI::kPageMerce));
    EXPECT_EQ(f.oNumDli->text().trimmed(), QStringLiteral("20260006"));
    // No box at all appeared, so making a document from selected rows asks no question here,
    // unlike the empty header of the other tests.
    EXPECT_TRUE(boxes_.shown.empty());

    // Going back to a customer with another VAT number must turn the kind back to DDT; nothing may
    // stick from the DLI just made.
    pickCustomer(f, "Rossi Impianti");
    EXPECT_EQ(f.TIPO_DOC, QStringLiteral("DDT"));
    // The counters are read once the form has released the service table. Only the DLI one has
    // moved.
    form.reset();
    EXPECT_EQ(service("P_N_DLI"), 20260006);
    EXPECT_EQ(service("P_N_DDT"), 2026000010);
}

// Covers defaults that were never clicked: the records on which the carrier and destination grids
// stand must be written as if they had been chosen.
TEST_F(FormTest, TheCarrierTheGridShowsIsTheOneWrittenWithoutMovingInIt) {
    // Two destinations and two carriers are needed: with a single one of each, the test could not
    // tell the first from the last.
    addDestination(7, "Cantiere Nord", "Via Roma 1", "Bergamo");
    addDestination(7, "Cantiere Sud", "Via Milano 2", "Brescia");
    addCarrier("Trasporti Alfa");
    addCarrier("Trasporti Beta");
    addRow({.codice = "A1", .s = true});
    DDTDLI f;
    ASSERT_TRUE(f.Show());
    pickCustomer(f, "Rossi Impianti");
    // Changing the index is enough; no handler is called by hand, so the form must react to the
    // combo box itself.
    f.oComboTrasCura->setCurrentIndex(f.oComboTrasCura->findText(QStringLiteral("Vettore")));
    EXPECT_TRUE(f.oFolder2->isTabEnabled(DDTDLI::kPageVettore));
    f.BtnGenDocClick(f.oBtnGenDoc);
    // Fatal on purpose, since the checks below read record 1.
    ASSERT_EQ(headerCount(), 1);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", 1, "VETT_DOC"), "Trasporti Alfa");
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", 1, "TRAS_DOC"), "Vettore");
    // Without a click among the destinations: the customer's first one.
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", 1, "COD_DENE"), "Cantiere Nord");

    // Another way of transport forgets the carrier.
    f.oComboTrasCura->setCurrentIndex(f.oComboTrasCura->findText(QStringLiteral("Mittente")));
    // The carrier is cleared in the form's own variable, so a document made after this would not
    // carry a haulier that no longer applies.
    EXPECT_TRUE(f.VETT_DOC.isEmpty());
    EXPECT_FALSE(f.oFolder2->isTabEnabled(DDTDLI::kPageVettore));
}

// The same action is run twice, without and with the ApriArchivio callback. Whether that callback
// is set decides if the last box is a plain notice or a question.
TEST_F(FormTest, AnEmptyHeaderOffersTheArchiveOnlyToWhoMayOpenIt) {
    {
        // The inner block ends this form before the second one opens, because each wants the
        // service table for itself.
        DDTDLI f;
        ASSERT_TRUE(f.Show());
        pickCustomer(f, "Rossi Impianti");
        f.oRadio2->setChecked(true);
        boxes_.answer(1);  // no job order: go on
        f.BtnVuotoClick(f.oBtnVuoto);
        // Two boxes in order: the question about the missing job order, then the notice that the
        // document was made.
        ASSERT_EQ(boxes_.shown.size(), 2u);
        EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Il documento sarà generato senza n. commessa. Continuare?"));
        EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("ATTENZIONE!!"));
        EXPECT_EQ(boxes_.shown[1].kind, kit::MsgKind::Info);
        EXPECT_FALSE(boxes_.shown[1].text.contains(QStringLiteral("vuoi aprirlo")));
    }
    // Emptied so that the count and positions below refer to the second form alone.
    boxes_.shown.clear();
    long long opened = 0;
    DDTDLI f;
    // Set before the form is shown. It only records the number it receives, and so proves that the
    // right document would be opened.
    f.ApriArchivio = [&](long long n) { opened = n; };
    ASSERT_TRUE(f.Show());
    pickCustomer(f, "Rossi Impianti");
    f.oRadio2->setChecked(true);
    // Two replies are queued because two questions will come; they are used in this order.
    boxes_.answer(1);
    boxes_.answer(1);  // open it
    f.BtnVuotoClick(f.oBtnVuoto);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    // The first form used 2026000010, so this document is 2026000011.
    EXPECT_EQ(boxes_.shown[1].text,
              QStringLiteral("Il DDT n.2026000011 è sta generato correttamente, vuoi aprirlo per inserire nuove righe?"));
    EXPECT_EQ(opened, 2026000011);
    // One header from each of the two forms.
    EXPECT_EQ(headerCount(), 2);
}

// The job order must be the one selected at the moment of the click, not the one shown when the
// customer was picked.
TEST_F(FormTest, AnEmptyHeaderTakesTheJobOrderChosenAfterTheQuestion) {
    {
        // The block closes this handle before the form opens the job orders.
        auto t = open("Commesse/ElenComm.Dbf");
        // Added with the higher number first, so that table order (31, 12) and list order (12, 31)
        // can be told apart.
        for (long long n : {31LL, 12LL}) {
            xbase::Record r = t->blankRecord();
            r.set("NUMERO_CO", xbase::Decimal(n));
            r.set("CLIENTE_CO", std::string("Rossi Impianti"));
            ASSERT_NE(t->append(r), 0u);
        }
        xbase::Record other = t->blankRecord();
        other.set("NUMERO_CO", xbase::Decimal(40LL));
        other.set("CLIENTE_CO", std::string("Rossi Impianti Due"));  // a name that begins the same
        ASSERT_NE(t->append(other), 0u);
    }
    DDTDLI f;
    ASSERT_TRUE(f.Show());
    // A customer without job orders comes first, to show that the box is ticked and the group
    // disabled, and that both change back with the next customer.
    pickCustomer(f, "Velmaris Interno");
    EXPECT_TRUE(f.oCheckbox3->Value());
    EXPECT_FALSE(f.oGrpCommessa->isEnabledTo(f.oFolder2));
    pickCustomer(f, "Rossi Impianti");
    EXPECT_FALSE(f.oCheckbox3->Value());
    EXPECT_TRUE(f.oGrpCommessa->isEnabledTo(f.oFolder2));
    // The list is in order and leaves out 40, whose customer name only starts with the same words.
    EXPECT_EQ(f.oCombobox1->aItems(), (QStringList{QStringLiteral("12"), QStringLiteral("31")}));
    // The preselected number follows the table and not the list: 31 was appended first although 12
    // heads the list.
    EXPECT_EQ(f.nCommessa, 31);  // the customer's first job order
    f.oRadio2->setChecked(true);
    // Refusing the question must stop everything before a header is written, which the count of 0
    // below confirms.
    boxes_.answer(0);  // not that one: nothing written
    f.BtnVuotoClick(f.oBtnVuoto);
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("N. 31. Continuare?"));
    EXPECT_EQ(boxes_.shown.back().caption, QStringLiteral("Commessa selezionata.."));
    EXPECT_EQ(headerCount(), 0);
    // Selecting in the combo box alone has to update the job order that the next click uses.
    f.oCombobox1->setCurrentIndex(f.oCombobox1->findText(QStringLiteral("12")));
    boxes_.answer(1);
    f.BtnVuotoClick(f.oBtnVuoto);
    ASSERT_EQ(headerCount(), 1);
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", 1, "N_COMMESSA").number(), xbase::Decimal(12LL));
}

// Without the service table there is no counter to take a number from, so neither way of making a
// document may write anything.
TEST_F(FormTest, WithTheServiceTableHeldElsewhereNothingIsNumbered) {
    addRow({.codice = "A1", .s = true});
    // Kept in a variable for the whole test: the table stays held only as long as `peer` lives.
    const auto peer = support::holdOpen(path("Dati/Servizio.dbf"), true);
    ASSERT_TRUE(peer);
    DDTDLI f;
    // The form still opens; it only warns that the archive is in use.
    ASSERT_TRUE(f.Show());
    EXPECT_TRUE(boxes_.texts().contains(kit::ArchivioInUsoText()));
    // Removes the warning from opening, so that the list below holds exactly one text for each of
    // the two clicks.
    boxes_.shown.clear();
    pickCustomer(f, "Rossi Impianti");
    f.BtnGenDocClick(f.oBtnGenDoc);
    f.oRadio2->setChecked(true);
    f.BtnVuotoClick(f.oBtnVuoto);
    // The refusal comes before the question about the job order; otherwise a further text would be
    // in this list.
    EXPECT_EQ(boxes_.texts(), (QStringList{kit::ArchivioInUsoText(), kit::ArchivioInUsoText()}));
    EXPECT_EQ(headerCount(), 0);
}

// The form must keep others out so that two workstations cannot take the same number. Destroying
// it has to free the table again.
TEST_F(FormTest, TheServiceTableIsHeldWhileTheFormIsOpen) {
    auto f = std::make_unique<DDTDLI>();
    ASSERT_TRUE(f->Show());
    // Even the pair of flags used for plain reading is turned away, which is why other tests
    // destroy the form before looking at the counters.
    EXPECT_ANY_THROW(xbase::Table::open(path("Dati/Servizio.dbf"), {true, true}));
    f.reset();
    EXPECT_TRUE(xbase::Table::open(path("Dati/Servizio.dbf"), {true, true}));
}

// ---------------------------------------------------------------- the archive

class ArchiveForm : public FormTest {
protected:
    // Adds one DDT and one DLI, each with a row. The DDT row holds 10 of an article with 100 on
    // hand; since addRow takes no stock, the tests count from 100.
    void SetUp() override {
        FormTest::SetUp();
        addArticle("CAVO", "100", "50", "Cavo 3x1,5");
        ddt = addHeader(kDdt, "DDT", 7);
        dli = addHeader(kDli, "DLI", 9);
        row = addRow({.codice = "CAVO", .qta = "10", .prezzo = "2", .nDoc = kDdt, .nRiga = "001"});
        addRow({.cliente = 9, .codice = "X", .nDoc = kDli, .nRiga = "001"});
    }
    // Both numbers lie below the counters set by the base class, so a new document could not
    // collide with them.
    static constexpr long long kDdt = 2026000007, kDli = 20260002;
    uint32_t ddt = 0, dli = 0, row = 0;
};

// Goes through the filters down to an empty list and back, because the grid and the groups around
// it must disappear and return with the records.
TEST_F(ArchiveForm, TheKindsAndThePrintedStateFilterTheList) {
    StampaDDTDLI f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oDbfDdtdli->RecCount(), 2u);
    // Setting the value and calling the handler are two steps here, as in the other check box
    // changes of this test.
    f.oChkDDT->setValue(false);
    f.ChkDDTChange(f.oChkDDT);
    EXPECT_EQ(f.oDbfDdtdli->RecCount(), 1u);
    EXPECT_EQ(f.oDbfDdtdli->Text(QStringLiteral("TIPO_DOC")), QStringLiteral("DLI"));
    f.oChkDLI->setValue(false);
    f.ChkDLIChange(f.oChkDLI);
    EXPECT_EQ(f.oDbfDdtdli->RecCount(), 0u);
    // With no document left there is nothing to show or print, so the grid and destination are
    // hidden and the print group is disabled.
    EXPECT_FALSE(f.oDBBrowse6->isVisibleTo(&f));
    EXPECT_FALSE(f.oGrpDest->isVisibleTo(&f));
    EXPECT_FALSE(f.oGrpStampa->isEnabled());
    f.oChkDDT->setValue(true);
    f.ChkDDTChange(f.oChkDDT);
    EXPECT_TRUE(f.oDBBrowse6->isVisibleTo(&f));
    EXPECT_EQ(f.oLblRighe->text(), QStringLiteral("Righe documento n.2026000007"));
    // Neither header is marked as printed, so this state leaves nothing. No handler is called by
    // hand for the radio button.
    f.oRadioStampati->setChecked(true);
    EXPECT_EQ(f.oDbfDdtdli->RecCount(), 0u);
}

// Stock moves by the difference between old and new quantity, and only after the cell has really
// been written.
TEST_F(ArchiveForm, AQuantityTypedInTheGridMovesStockOnceTheCellIsStored) {
    StampaDDTDLI f;
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.VaiADocumento(kDdt));
    ASSERT_EQ(f.oDbfRigheDdt->RecNo(), row);
    // Repeats the events of one cell edit in their order: before the edit, the write through the
    // model, after the cell, after the row. A failed ASSERT in here leaves the lambda, not the
    // test.
    auto type = [&](const char* q) {
        f.DBBrowse6Column5PreEdit(f.oDBBrowse6);
        kit::TDbfBrowseModel* m = f.oDBBrowse6->browseModel();
        ASSERT_TRUE(m->setData(m->index(m->rowOf(row), StampaDDTDLI::kColQuantita), QString::fromLatin1(q)));
        f.DBBrowse6Column5PostEdit(f.oDBBrowse6);
        f.DBBrowse6PostEdit(f.oDBBrowse6);
    };
    // From 10 to 7 puts 3 back: 100 becomes 103. The amount follows, 7 at price 2 being 14.
    type("7");
    EXPECT_EQ(disp("CAVO"), dec("103"));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", row, "IMPORTO_DO").number(), dec("14"));
    // From 7 to 9 takes 2 more, so 103 becomes 101. The difference is counted from the last stored
    // quantity, not from the original 10.
    type("9");
    EXPECT_EQ(disp("CAVO"), dec("101"));
    const std::vector<dtest::Movimento> m = movements();
    ASSERT_EQ(m.size(), 2u);
    // The direction is in the type and the quantity stays positive: "A" for the 3 that came back,
    // "V" for the 2 that went out.
    EXPECT_EQ(m[0].tipo, "A");
    EXPECT_EQ(m[0].qta, dec("3"));
    EXPECT_EQ(m[1].tipo, "V");
    EXPECT_EQ(m[1].qta, dec("2"));

    // A cell whose write is refused leaves the quantity and the stock alone.
    quickLocks();
    {
        // Another holder has the row's record locked, so the write of the cell cannot get its
        // lock.
        const auto peer = support::holdRecordLock(path("Ddt/RigheDdt.dbf"), row);
        ASSERT_TRUE(peer);
        f.DBBrowse6Column5PreEdit(f.oDBBrowse6);
        kit::TDbfBrowseModel* model = f.oDBBrowse6->browseModel();
        EXPECT_FALSE(model->setData(model->index(model->rowOf(row), StampaDDTDLI::kColQuantita), QStringLiteral("1")));
        // Called although the write failed, as the point is that this handler must notice it.
        // Going by the typed 1 instead of the stored 9 would return 8 to stock.
        f.DBBrowse6Column5PostEdit(f.oDBBrowse6);
    }
    EXPECT_EQ(disp("CAVO"), dec("101"));
    EXPECT_EQ(movements().size(), 2u);
}

// Whether the cell may be edited depends on the record the data set stands on, so the same column
// is asked twice, once on each row.
TEST_F(ArchiveForm, AnInvoicedRowsQuantityIsNotOpenToEditingInTheGrid) {
    // An invoice number other than 0 is what sets this row apart from the one made in SetUp.
    const uint32_t invoiced = addRow({.codice = "CAVO", .qta = "3", .nDoc = kDdt, .nRiga = "002", .nFatt = 31});
    StampaDDTDLI f;
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.VaiADocumento(kDdt));
    kit::TDbfBrowseModel* m = f.oDBBrowse6->browseModel();
    ASSERT_TRUE(f.oDbfRigheDdt->GoTo(row));
    EXPECT_TRUE(m->columnEditable(StampaDDTDLI::kColQuantita));
    ASSERT_TRUE(f.oDbfRigheDdt->GoTo(invoiced));
    EXPECT_FALSE(m->columnEditable(StampaDDTDLI::kColQuantita));
}

// Covers the dialog from opening to the refused quantity. CAVO is the only article in stock, so it
// is current without being chosen.
TEST_F(ArchiveForm, NuovaRigaAddsTheCustomersDiscountedPriceAndTakesTheStock) {
    StampaDDTDLI f;
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.VaiADocumento(kDdt));
    NuovaRiga n(&f);
    ASSERT_TRUE(n.Show());
    // Taken from the customer of the current document, so VaiADocumento has to come before the
    // dialog.
    EXPECT_EQ(n.nSconto, 10);
    // Read from the existing row "001"; the new row therefore becomes "002".
    EXPECT_EQ(n.nUltimaRiga, 1);
    // The button stays disabled until there is a quantity, and is disabled again once the row has
    // been added.
    EXPECT_FALSE(n.oBtnConf->isEnabled());
    n.oMaskEdit1->setText(QStringLiteral("2"));
    n.MaskEdit1Change(n.oMaskEdit1);
    EXPECT_TRUE(n.oBtnConf->isEnabled());
    n.BtnConfClick(n.oBtnConf);
    // Reads the document's rows again through the archive form's own data set; the new row is the
    // last of them.
    const std::vector<uint32_t> rows = RigheDelDocumento(*f.oDbfRigheDdt, Legame::Trasporto, kDdt);
    ASSERT_EQ(rows.size(), 2u);
    const uint32_t added = rows.back();
    // List price 50 less 10 percent is 45, and two pieces make 90.
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", added, "PREZZO_DOC").number(), dec("45"));
    EXPECT_EQ(stored("Ddt/RigheDdt.dbf", added, "IMPORTO_DO").number(), dec("90"));
    EXPECT_EQ(storedText("Ddt/RigheDdt.dbf", added, "N_RIGADOC"), "002");
    // Two are taken from the 100 on hand; the row of 10 from SetUp never counted against the
    // stock.
    EXPECT_EQ(disp("CAVO"), dec("98"));
    EXPECT_FALSE(n.oBtnConf->isEnabled());

    // More than is on hand is refused when the field is left.
    n.oMaskEdit1->setText(QStringLiteral("500"));
    // 500 exceeds the 98 left. Returning false keeps the user in the field, besides the message.
    EXPECT_FALSE(n.MaskEdit1Exit(n.oMaskEdit1));
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Attenzione la q.tà è superiore alla giacenza")));
}

// The printing itself is replaced by a callback, so the test sees which documents the run visits
// without producing a page.
TEST_F(ArchiveForm, ThePrintRunGoesOverTheSelectedDocumentsOnly) {
    StampaDDTDLI f;
    std::vector<long long> printed;
    // The form is already placed on the document when this is called. Returning false says that it
    // was not printed.
    f.StampaDocumentoCorrente = [&](StampaDDTDLI& form, int) {
        printed.push_back(form.documentoCorrente().numero);
        return false;  // a preview closed without printing
    };
    ASSERT_TRUE(f.Show());
    // With nothing selected the run stops at a message and never reaches the callback.
    f.BtnStampaClick(f.oBtnStampa);
    EXPECT_EQ(boxes_.texts().value(0), QStringLiteral("Nessuna Documento selezionato"));
    EXPECT_TRUE(printed.empty());
    ASSERT_TRUE(f.VaiADocumento(kDli));
    // A click in the first column marks the current document, and the mark is written to its
    // record at once.
    f.DBBrowse5Column1DataClick(f.oDBBrowse5);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", dli, "SEL_DOC").logical());
    f.BtnStampaClick(f.oBtnStampa);
    // Only the marked DLI is visited, though the list still holds both documents.
    EXPECT_EQ(printed, std::vector<long long>{kDli});
    // Not printed: still selected and still to print.
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", dli, "SEL_DOC").logical());
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", dli, "STAMP_DDT").logical());
    // The document also stays in the list, as it would not if it had been marked printed while
    // only unprinted ones were shown.
    EXPECT_EQ(f.oDbfDdtdli->RecCount(), 2u);
}

// A missing file must not end in an error: the dialog still opens, already pointing at the name
// the document's PDF would have.
TEST_F(ArchiveForm, APdfNeverGeneratedStillOpensTheDialogInItsFolder) {
    support::ScriptedFileDialogs dialogs;
    StampaDDTDLI f;
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.VaiADocumento(kDdt));
    f.ViewPDFClick(f.oViewPDF);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // The name is built from the kind and the number: "D" and 2026000007 for this DDT. The star in
    // the filter also admits names with something after the number.
    EXPECT_TRUE(dialogs.asked[0].dir.endsWith(QStringLiteral("/PDF/DDTDLI/D2026000007.pdf"))) << dialogs.asked[0].dir.toStdString();
    EXPECT_TRUE(dialogs.asked[0].filter.contains(QStringLiteral("D2026000007*.pdf")));
    // No file was chosen, so no path may be left behind for a later step to open.
    EXPECT_TRUE(kit::ProcessValues::get(QStringLiteral("CFILEPDF")).toString().isEmpty());
}

// Carrier and way of transport depend on each other: a carrier makes sense only with "Vettore", in
// the stored record as well as in the grid.
TEST_F(ArchiveForm, AnotherWayOfTransportEmptiesTheCarrier) {
    {
        // Written directly and closed before the form opens, so the archive finds a document that
        // already has a carrier.
        auto t = open("Ddt/Ddtdli.dbf");
        t->goTo(ddt);
        ASSERT_TRUE(t->lockRecord());
        t->put("TRAS_DOC", xbase::Value("Vettore"));
        t->put("VETT_DOC", xbase::Value("Trasporti Alfa"));
        t->unlockRecord();
    }
    StampaDDTDLI f;
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.VaiADocumento(kDdt));
    kit::TDbfBrowseModel* m = f.oDBBrowse5->browseModel();
    // The model writes only the way of transport. The handler on the next line is what empties the
    // carrier.
    ASSERT_TRUE(m->setData(m->index(m->rowOf(ddt), StampaDDTDLI::kColTrasporto), QStringLiteral("Mittente")));
    f.DBBrowse5Column9PostEdit(f.oDBBrowse5);
    EXPECT_EQ(storedText("Ddt/Ddtdli.dbf", ddt, "VETT_DOC"), "");
    EXPECT_FALSE(m->columnEditable(StampaDDTDLI::kColVettore));
    ASSERT_TRUE(m->setData(m->index(m->rowOf(ddt), StampaDDTDLI::kColTrasporto), QStringLiteral("Vettore")));
    f.DBBrowse5Column9PostEdit(f.oDBBrowse5);
    // Choosing "Vettore" again opens the column for typing; the carrier cleared before does not
    // come back by itself.
    EXPECT_TRUE(m->columnEditable(StampaDDTDLI::kColVettore));
}

}  // namespace

namespace {

// The three forms with realistic data, saved as pictures to look at.
TEST_F(ArchiveForm, Look) {
    // Without a folder in this variable the test is skipped, so an ordinary run takes no pictures.
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    addCarrier("Trasporti Rapidi Bergamaschi");
    addDestination(7, "Cantiere Via Roma", "Via Roma 12", "Bergamo");
    addDestination(7, "Magazzino Nord", "Via dell'Industria 4", "Treviglio");
    static const char* const kinds[] = {"Cavo unipolare FS17 1x1,5", "Tubo corrugato D.25", "Interruttore MT 2P 16A",
                                        "Scatola di derivazione 100x100", "Plafoniera LED 36W"};
    // Twelve articles with falling stock, from 40 down by 5 each: the ninth has 0 and the last
    // -15, so that empty and negative stock can be seen too.
    for (int i = 0; i < 12; ++i) {
        const std::string code = "ART" + std::to_string(1000 + i);
        addArticle(code.c_str(), std::to_string(40 - i * 5).c_str(), "12.5", kinds[i % 5]);
        // Every third row is selected, starting with the first. The text behind c_str() lives
        // until the call ends, which is long enough for addRow.
        addRow({.codice = "", .qta = std::to_string(i + 1).c_str(), .s = i % 3 == 0});
    }
    {
        // Fills in the codes and descriptions left open above, since addRow can only make a
        // description of the form "Riga " and code.
        auto t = open("Ddt/RigheDdt.dbf");
        const int ci = t->structure().indexOf("CODICE_DOC"), di = t->structure().indexOf("DESCRI_DOC");
        int i = 0;
        for (t->goTop(); !t->eof(); t->skip()) {
            // Rows without a document number are the twelve just added; the two from SetUp have
            // one and stay as they are.
            if (t->number(t->structure().indexOf("N_DOC")).isZero() && t->lockRecord()) {
                t->put(ci, xbase::Value("ART" + std::to_string(1000 + i)));
                t->put(di, xbase::Value(std::string(kinds[i % 5])));
                t->unlockRecord();
                // Counts only the rows written, so the codes run from ART1000 to ART1011 like the
                // articles.
                ++i;
            }
        }
    }
    for (int i = 0; i < 6; ++i) {
        addRow({.codice = "ART1002", .qta = "4", .prezzo = "12.5", .nDoc = kDdt, .nRiga = "00x"});
    }
    addRow({.codice = "TRASPORTO", .qta = "1", .prezzo = "35", .nDoc = kDdt, .nRiga = "009", .ex = true});
    {
        // The block ends this form before the archive opens.
        DDTDLI f;
        ASSERT_TRUE(f.Show());
        pickCustomer(f, "Rossi Impianti");
        // Several rounds, because handling layout and paint events can post new ones; without them
        // the picture could show a half-built window.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        f.grab().save(out + QStringLiteral("/ddtdli.png"));
        f.oFolder1->setCurrentIndex(DDTDLI::kPageMerce);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        f.grab().save(out + QStringLiteral("/ddtdli_merce.png"));
    }
    StampaDDTDLI a;
    ASSERT_TRUE(a.Show());
    ASSERT_TRUE(a.VaiADocumento(kDdt));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    a.grab().save(out + QStringLiteral("/stampaddtdli.png"));
    // Opened on the archive form, which is already on the DDT, so the dialog shows that document's
    // customer and next row.
    NuovaRiga n(&a);
    ASSERT_TRUE(n.Show());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    n.grab().save(out + QStringLiteral("/nuovariga.png"));
}

}  // namespace
