// The register form, offscreen: its two modes, "Nuova" and "Annulla",
// the lists behind the "..." buttons, deletion and the prints.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include "fixture.h"
#include "joborders/archivio_commesse.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "support/programs.h"

namespace jtest {
namespace {

using joborders::ArchivioCommesse;

// Runs the real form against the tables that the Installation fixture provides. A test seeds its
// records first, then calls open(), and compares the widgets with what is on file, because a
// change visible in the form may not have been stored yet.
class ArchivioTest : public Installation {
protected:
    // Constructing the form is not enough: OnInitialize has to be fired as well, and no handler
    // may refuse it. EXPECT is used because GoogleTest's ASSERT macros need a function returning
    // void, so a refusal is recorded as a failure and the form is returned all the same.
    std::unique_ptr<ArchivioCommesse> open() {
        auto f = std::make_unique<ArchivioCommesse>();
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        return f;
    }
    static void click(kit::TButton* b) { kit::fireEvent(b, QStringLiteral("OnClick")); }
    // The mark is read from the dynamic property "righe". A property that was never set gives an
    // invalid QVariant, whose toBool() is false, so such a button counts as not red.
    static bool red(QPushButton* b) { return b->property("righe").toBool(); }
};

// The two job orders tell the opening order apart: by number the register would start on 1 (ZETA
// SRL), by customer it starts on ALFA SNC, which is number 2. The customer box leaves out partner
// 2, of type F, and offers the others as they were added, ZETA before ALFA, not alphabetically.
TEST_F(ArchivioTest, OpensInBrowseModeOnTheFirstCustomerWithTheCustomersOffered) {
    addPartner(1, "C", "ZETA SRL");
    addPartner(2, "F", "FORNITORE SPA");
    addPartner(3, "C", "ALFA SNC");
    addJob(1, "ZETA SRL");
    addJob(2, "ALFA SNC", false);
    auto f = open();
    EXPECT_EQ(f->oCmbCliente->aItems(), (QStringList{QStringLiteral("ZETA SRL"), QStringLiteral("ALFA SNC")}));
    EXPECT_EQ(f->oDbfElenComm->Text(QStringLiteral("CLIENTE_CO")), QStringLiteral("ALFA SNC"));
    EXPECT_EQ(f->oGetNumero->text().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(f->oChkAperta->text(), QStringLiteral("Chiusa"));
    EXPECT_FALSE(f->oGrpScheda->isEnabled());
    EXPECT_TRUE(f->oDBElenComm->isEnabled());
    EXPECT_TRUE(f->oBtnModifica->isEnabled());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestione commesse di lavoro"));
}

TEST_F(ArchivioTest, NewThenCancelWritesNothingAndConsumesNoNumber) {
    setCounter(15);
    auto f = open();
    click(f->oBtnNuova);
    EXPECT_EQ(f->oGetNumero->text().trimmed(), QStringLiteral("15"));  // the proposal
    EXPECT_TRUE(f->oGrpScheda->isEnabled());
    EXPECT_FALSE(f->oDBElenComm->isEnabled());
    EXPECT_FALSE(f->oBtnStampaScheda->isEnabled());
    // No list before the job order has its number.
    for (QPushButton* b : f->oBtnLista) EXPECT_FALSE(b->isEnabled());
    f->oCmbCliente->setValue(QStringLiteral("ROSSI"));
    click(f->oBtnAnnulla);
    EXPECT_EQ(counter(), 15);
    EXPECT_TRUE(jobs().empty());
    EXPECT_FALSE(f->oGrpScheda->isEnabled());
    EXPECT_FALSE(f->oChkFiltri->isChecked());
}

// The number on a new card is a proposal until the save. Here 15 is proposed, the counter moves to
// 16 behind the form's back, and the save must take 16 and leave 17. Writing the proposal instead
// would give two job orders the same number.
TEST_F(ArchivioTest, SaveOfANewJobOrderClaimsTheNumberAndChecksNothing) {
    setCounter(15);
    auto f = open();
    click(f->oBtnNuova);
    setCounter(16);  // another workstation saved one meanwhile
    click(f->oBtnSalva);  // empty customer and subject: saved all the same
    const auto j = jobs();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].numero, 16);
    EXPECT_TRUE(j[0].aperta);
    EXPECT_EQ(counter(), 17);
    EXPECT_FALSE(f->oGrpScheda->isEnabled());
    EXPECT_EQ(f->oGetNumero->text().trimmed(), QStringLiteral("16"));
    EXPECT_EQ(f->oChkAperta->text(), QStringLiteral("Aperta"));
}

TEST_F(ArchivioTest, ModifyWithAnEmptyRegisterDoesNothing) {
    auto f = open();
    click(f->oBtnModifica);
    EXPECT_FALSE(f->oGrpScheda->isEnabled());
    EXPECT_EQ(f->oDbfElenComm->state(), kit::DataSetState::Browse);
}

TEST_F(ArchivioTest, ClosingAJobOrderIsWrittenWithSave) {
    addJob(3, "ROSSI");
    auto f = open();
    click(f->oBtnModifica);
    f->oChkAperta->setValue(false);
    EXPECT_EQ(f->oChkAperta->text(), QStringLiteral("Chiusa"));
    // The caption has already changed while the file still holds an open job order: ticking the
    // box alters the pending edit, and "Salva" is what writes it.
    EXPECT_TRUE(jobs()[0].aperta);
    click(f->oBtnSalva);
    EXPECT_FALSE(jobs()[0].aperta);
}

TEST_F(ArchivioTest, ARentalConfirmedTurnsItsButtonRedAndAnAbandonedRowIsNotCharged) {
    addJob(8, "ROSSI");
    addJob(9, "ROSSI");
    addRow("Commesse/Noleggi.Dbf", 9, "Gru", "300");
    auto f = open();
    // Order 1 is by number, which is what lets Seek take num(8). The seek moves the data set
    // directly, so the form's change handler is called by hand to bring the card and the colours
    // of the list buttons to job order 8.
    f->oDbfElenComm->SetOrder(1);
    ASSERT_TRUE(f->oDbfElenComm->Seek(num(8)));
    f->DBElenCommChange(f->oDBElenComm);
    QPushButton* noleggi = f->oBtnLista[ArchivioCommesse::kListaNoleggi];
    EXPECT_FALSE(red(noleggi));
    EXPECT_FALSE(noleggi->isEnabled());  // browse mode
    click(f->oBtnModifica);
    ASSERT_TRUE(noleggi->isEnabled());
    kit::fireEvent(noleggi, QStringLiteral("OnClick"));
    QGroupBox* group = f->oGrpLista[ArchivioCommesse::kListaNoleggi];
    EXPECT_FALSE(group->isHidden());
    kit::TDBBrowse* grid = f->oBrowseLista[ArchivioCommesse::kListaNoleggi];
    EXPECT_EQ(grid->RowCount(), 0);  // job order 9's rental is not shown
    EXPECT_TRUE(grid->toolTip().startsWith(QStringLiteral("Premere:\nFreccia giù per inserire una nuova riga")));

    // A row begun with the arrow key and abandoned with Esc: taken away.
    support::showActive(f.get());
    // Looked up afresh at each use, because the editor belongs to the cell being edited and the
    // one from the abandoned row must not be reused for the next.
    auto editor = [&] { return grid->indexWidget(grid->currentIndex()); };
    support::key(grid, Qt::Key_Down);
    ASSERT_TRUE(grid->IsEditingCell());
    ASSERT_NE(editor(), nullptr);
    support::key(editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(grid->IsEditingCell());
    EXPECT_EQ(grid->RowCount(), 0);
    // Esc has to end with the cell editor; it must not travel on and close the form.
    EXPECT_FALSE(f->isHidden());

    // A row with its day confirmed: charged to job order 8.
    support::key(grid, Qt::Key_Down);
    ASSERT_TRUE(grid->IsEditingCell());
    ASSERT_NE(editor(), nullptr);
    support::typeText(editor(), QStringLiteral("03/02/2025"));
    support::key(editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid->RowCount(), 1);
    click(f->oBtnEsci[ArchivioCommesse::kListaNoleggi]);
    EXPECT_TRUE(group->isHidden());
    EXPECT_TRUE(red(noleggi));
    EXPECT_FALSE(red(f->oBtnLista[ArchivioCommesse::kListaChilometri]));

    // The file is read directly, past the grid. Two live rows are expected: job order 9's original
    // rental and the one just confirmed for 8. A leftover of the abandoned row would raise live to
    // 3.
    auto t = xbase::Table::open(path("Commesse/Noleggi.Dbf"), {true, true});
    int charged8 = 0, live = 0;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        t->goTo(r);
        if (t->deleted()) continue;
        ++live;
        if (t->get("COMMESSA").number() == xbase::Decimal(8)) {
            ++charged8;
            EXPECT_EQ(kit::toQDate(t->get("GIORNO").date()), QDate(2025, 2, 3));
        }
    }
    EXPECT_EQ(charged8, 1);
    EXPECT_EQ(live, 2);
}

TEST_F(ArchivioTest, TheDelKeyDeletesAListRowAtOnce) {
    addJob(4, "ROSSI");
    addRow("Commesse/Autost.Dbf", 4, "Brescia - Milano", "9.1");
    addRow("Commesse/Autost.Dbf", 4, "Milano - Brescia", "9.1");
    auto f = open();
    support::showActive(f.get());
    click(f->oBtnModifica);
    kit::fireEvent(f->oBtnLista[ArchivioCommesse::kListaAutostrada], QStringLiteral("OnClick"));
    kit::TDBBrowse* grid = f->oBrowseLista[ArchivioCommesse::kListaAutostrada];
    ASSERT_EQ(grid->RowCount(), 2);
    support::key(grid, Qt::Key_Delete);
    QApplication::processEvents();
    // Unlike the deletion of a job order, no question is asked: the row count drops from 2 to 1
    // with no message box shown. One row is left, so the button still turns red on leaving the
    // list.
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(grid->RowCount(), 1);
    click(f->oBtnEsci[ArchivioCommesse::kListaAutostrada]);
    EXPECT_TRUE(red(f->oBtnLista[ArchivioCommesse::kListaAutostrada]));
}

// The answers are queued before each click, 0 for no and 1 for yes. Deletion marks the record, so
// jobs() still returns it with its deleted flag while the grid drops to one row. The kilometre row
// charged to job order 1 must stay live.
TEST_F(ArchivioTest, DeleteAsksAndKeepsTheListsOfTheJobOrder) {
    addJob(1, "ALFA");
    addJob(2, "BETA");
    addRow("Commesse/Chilom.Dbf", 1, "Milano - Bergamo", "55");
    auto f = open();
    boxes_.answer(0);  // no
    click(f->oBtnElimina);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Vuoi cancellare la commessa selezionata?"));
    EXPECT_TRUE(boxes_.shown[0].caption.isEmpty());
    EXPECT_FALSE(jobs()[0].deleted);
    boxes_.answer(1);  // yes
    click(f->oBtnElimina);
    EXPECT_TRUE(jobs()[0].deleted);
    EXPECT_EQ(f->oDBElenComm->RowCount(), 1);
    auto t = xbase::Table::open(path("Commesse/Chilom.Dbf"), {true, true});
    t->goTo(1);
    EXPECT_FALSE(t->deleted());
}

// The prints, read back from their PDF.
QString printToText(QWidget* form, const QString& dir, const char* key, const char* tmpl) {
    // Exports without printer, preview or designer: the output is None, design is off and only the
    // PDF request is filled in. The file is named after the template, so two prints of one
    // template in the same folder would share a file.
    common::PrintRequest p = common::FormPrint(form, QString::fromLatin1(key), QString::fromLatin1(tmpl));
    p.output = common::PrintOutput::None;
    p.design = false;
    common::PdfExport e;
    e.file = dir + QStringLiteral("/") + QString::fromLatin1(tmpl) + QStringLiteral(".pdf");
    p.pdf = e;
    EXPECT_TRUE(common::PrintReport(p).exported);
    return support::pdfText(e.file);
}

// ALFA SNC is added second but has number 1, so it comes ahead of ZETA SRL only if the report
// follows the data set's current order and not the order of the records in the file.
TEST_F(ArchivioTest, TheListPrintsTheJobOrdersInTheChosenOrder) {
    addJob(2, "ZETA SRL");
    addJob(1, "ALFA SNC", false);
    auto f = open();
    f->oDbfElenComm->SetOrder(1);
    const QString byNumber = printToText(f.get(), dir_.path(), "Commesse1", "Commesse");
    EXPECT_TRUE(byNumber.contains(QStringLiteral("Elenco commesse di lavoro")));
    EXPECT_LT(byNumber.indexOf(QStringLiteral("ALFA SNC")), byNumber.indexOf(QStringLiteral("ZETA SRL")));
    EXPECT_TRUE(byNumber.contains(QStringLiteral("Chiusa")));
    EXPECT_TRUE(byNumber.contains(QStringLiteral("Totale commesse: 2")));
}

// Job order 6 has a rental of its own, so a list printed without its limit would show "Gru". The
// amounts are checked as printed, with a decimal comma and two places: 7.4 becomes "7,40".
TEST_F(ArchivioTest, TheCardPrintsTheJobOrderWithItsListsOnly) {
    addJob(5, "ROSSI IMPIANTI");
    addJob(6, "BIANCHI");
    addRow("Commesse/Noleggi.Dbf", 5, "Ponteggio", "150");
    addRow("Commesse/Noleggi.Dbf", 6, "Gru", "900");
    addRow("Commesse/Autost.Dbf", 5, "Brescia - Verona", "7.4");
    auto f = open();
    f->oDbfElenComm->SetOrder(1);
    ASSERT_TRUE(f->oDbfElenComm->Seek(num(5)));
    f->DBElenCommChange(f->oDBElenComm);
    const QString card = printToText(f.get(), dir_.path(), "SchedaCommessa2", "SchedaComm1");
    EXPECT_TRUE(card.contains(QStringLiteral("Scheda commessa di lavoro")));
    EXPECT_TRUE(card.contains(QStringLiteral("ROSSI IMPIANTI")));
    EXPECT_TRUE(card.contains(QStringLiteral("Ponteggio")));
    EXPECT_TRUE(card.contains(QStringLiteral("150,00")));
    EXPECT_TRUE(card.contains(QStringLiteral("Brescia - Verona")));
    EXPECT_TRUE(card.contains(QStringLiteral("7,40")));
    EXPECT_FALSE(card.contains(QStringLiteral("Gru")));
    EXPECT_FALSE(card.contains(QStringLiteral("BIANCHI")));
}

}  // namespace
}  // namespace jtest
