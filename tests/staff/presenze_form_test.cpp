// The attendance form, offscreen: the day panel opened, confirmed and
// cancelled, a closed job order kept by a day confirmed again, the period
// entries from their buttons, the pages with the year planner and the
// ticked job orders, and the sheet read back from its PDF.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "kit/processvalues.h"
#include "presenze_fixture.h"
#include "staff/planner.h"
#include "staff/presenze_form.h"
#include "support/programs.h"
#include "support/workstation.h"

namespace ptest {
namespace {

using staff::Presenze;

// These fill the 16 characters of COD_FISC exactly, so the stored code equals the literal with no
// padding.
const char* const kRossi = "RSSMRA80A01H501U";
const char* const kVerdi = "VRDLGU75B02F205X";

// Two employees are ready in each test: ROSSI as record 1, with rates, and VERDI as record 2, with
// every rate at 0. The tests rely on this order, for instance to choose which record to lock.
class PresenzeFormTest : public Installation {
protected:
    void SetUp() override {
        // Must come first: addEmployee needs the tables it lays out.
        Installation::SetUp();
        // Two different rates, 20 for LAV1 and 12.5 for meals, so that a value found in a stored
        // day shows which rate it was copied from.
        addEmployee("ROSSI", "MARIO", kRossi, {.lav1 = "20", .vitto = "12.5"});
        addEmployee("VERDI", "LUIGI", kVerdi);
    }
    // The form is initialised but not shown here. That is why the tests ask isHidden() and not
    // isVisible(), which would be false for a child of a window that is not on screen.
    std::unique_ptr<Presenze> open() {
        auto f = std::make_unique<Presenze>();
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        return f;
    }
    static void click(kit::TButton* b) { kit::fireEvent(b, QStringLiteral("OnClick")); }
    // Moves the data set and then calls the grid's change handler by hand, so that the form takes
    // up the new employee along with the record.
    static void su(Presenze& f, const char* cf) {
        ASSERT_TRUE(f.oDbfDipend->Locate(QStringLiteral("COD_FISC == ?"), {QString::fromLatin1(cf)}));
        f.DBDipendChange(f.oDBDipend);
    }
    // No handler is called here: the form follows the calendar's own change of selection.
    static void giorno(Presenze& f, const QDate& d) { f.oCalendario->setSelectedDate(d); }
    // Finds the entry field by object name, "oGet" plus the table field, as in "oGetORE_LAV1". An
    // unknown name gives null, and the callers use the result directly.
    static kit::TMaskEdit* campo(Presenze& f, const char* field) {
        return f.findChild<kit::TMaskEdit*>(QStringLiteral("oGet") + QString::fromLatin1(field));
    }
    // commit() ends the entry after the text is set, as leaving the field would, so that the form
    // works with the new value.
    static void scrivi(kit::TEdit* e, const char* value) {
        e->setText(QString::fromLatin1(value));
        e->commit();
    }
};

// Nothing is booked for today, so both the day panel and the period panel start hidden.
TEST_F(PresenzeFormTest, OpensOnTodayInDayModeWithThePanelHiddenWhenTheDayHasNoRecord) {
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestione presenze"));
    EXPECT_EQ(f->oFolder1->currentIndex(), Presenze::kInserimento);
    EXPECT_EQ(f->oFolder1->tabText(3), QStringLiteral("Festività"));
    EXPECT_TRUE(f->oRadGiorno->isChecked());
    EXPECT_EQ(f->dData, QDate::currentDate());
    EXPECT_TRUE(f->oGrpGiorno->isHidden());
    EXPECT_TRUE(f->oGrpPeriodo->isHidden());
    EXPECT_EQ(f->oDBDipend->RowCount(), 2);
    // ROSSI is current without a call to su(): the tests that need a certain employee still choose
    // it explicitly.
    EXPECT_EQ(f->oDbfDipend->Text(QStringLiteral("COGNOME")), QStringLiteral("ROSSI"));
    // The first entry stands for no job order, so the list is one longer than the number of orders
    // offered.
    EXPECT_EQ(f->oCmbCommessa->itemText(0), QStringLiteral("Nessuna"));
    EXPECT_TRUE(f->oBtnStampa->isEnabled());
    EXPECT_FALSE(f->oBtnFerie->isEnabled());  // "Ore giorno" is 0
    EXPECT_FALSE(f->oBtnLav->isEnabled());
    EXPECT_TRUE(f->oChkSabati->isChecked() && f->oChkDomeniche->isChecked() && f->oChkFestivi->isChecked());
}

TEST_F(PresenzeFormTest, TheFilterKeepsTheEmployeesWhoseSurnameHoldsTheText) {
    auto f = open();
    f->oChkFiltri->click();
    EXPECT_FALSE(f->oGetFiltroNominativo->isHidden());
    // Lower case and from the middle of the word: "erd" has to find VERDI, so neither case nor
    // position counts.
    f->oGetFiltroNominativo->setText(QStringLiteral("erd"));
    EXPECT_EQ(f->oDBDipend->RowCount(), 1);
    EXPECT_EQ(f->oDbfDipend->Text(QStringLiteral("COGNOME")), QStringLiteral("VERDI"));
    // The filter took away ROSSI, who was current, so the panel's title must have moved on to the
    // employee that is left.
    EXPECT_TRUE(f->oGrpGiorno->title().endsWith(QStringLiteral("VERDI LUIGI")));
    // The text is still "erd" when the box is cleared, so the two rows show that clearing it is
    // enough to lift the filter.
    f->oChkFiltri->click();
    EXPECT_TRUE(f->oGetFiltroNominativo->isHidden());
    EXPECT_EQ(f->oDBDipend->RowCount(), 2);
}

TEST_F(PresenzeFormTest, AWorkPeriodWithDaysRefusedByALockIsNotToldAsASuccess) {
    auto f = open();
    su(*f, kRossi);
    f->oRadPeriodo->click();
    f->oGetDataInizio->setValue(QDate(2011, 3, 7));
    f->oGetDataFine->setValue(QDate(2011, 3, 8));
    // Set before the click, so that the entry gives up after one attempt and does not wait for the
    // peer.
    quickLocks();
    // Record 1 is ROSSI's. The lock is on the employee table and not on the attendance table, yet
    // no day may be written while it is held.
    auto peer = support::holdRecordLock(path("Dipend/Dipend.DBF"), 1);
    ASSERT_TRUE(peer);
    f->oGetOreGiorno->setValue(QVariant::fromValue(dec("8")));
    click(f->oBtnMalat);
    // Tells the peer to finish; its exit is awaited before the tables are read, so the checks
    // below do not run against a held lock.
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    // Checked together with the message: no day is stored and no success is announced.
    EXPECT_TRUE(days().empty());
    EXPECT_FALSE(boxes_.texts().contains(QStringLiteral("Periodo di malattia inserito con successo")));
}

TEST_F(PresenzeFormTest, ADayIsEditedConfirmedAndItsBankAndColoursShown) {
    addJob(12, "ROSSI IMPIANTI");
    // An earlier day with 2 hours in the bank, so that the total checked further down has to add
    // up more than the day being edited.
    addDay(kRossi, QDate(2011, 3, 1), {{"MONTE_OREP", "2"}});
    auto f = open();
    su(*f, kRossi);
    giorno(*f, QDate(2011, 3, 2));
    // Choosing a day without a record is not enough to open the panel; the double click below
    // starts the edit.
    EXPECT_TRUE(f->oGrpGiorno->isHidden());
    EXPECT_TRUE(f->oCalendario->segnati().contains(QDate(2011, 3, 1)));
    f->CalendarioDblClick(f->oCalendario);
    EXPECT_FALSE(f->oGrpGiorno->isHidden());
    // While a day is edited, the employee list, the print button and the other pages are shut, so
    // the record being edited cannot be left halfway.
    EXPECT_FALSE(f->oDBDipend->isEnabled());
    EXPECT_FALSE(f->oBtnStampa->isEnabled());
    EXPECT_FALSE(f->oFolder1->isTabEnabled(Presenze::kRiepilogo));
    EXPECT_TRUE(f->oBtnConf->isEnabled());
    // 9 ordinary and 4 overtime hours make the 13 checked at the end; the 1.5 bank hours are not
    // part of that total.
    scrivi(campo(*f, "ORE_LAV1"), "9");
    scrivi(campo(*f, "ORE_STRAO1"), "4");
    scrivi(campo(*f, "MONTE_OREP"), "1.5");
    click(f->oBtnRimborso[0]);  // the standard meal allowance
    // Found by the job number kept as item data, so the test does not depend on the position in
    // the list.
    f->oCmbCommessa->setCurrentIndex(f->oCmbCommessa->findData(12LL));
    click(f->oBtnConf);
    EXPECT_TRUE(boxes_.shown.empty());
    const auto d = days();
    // The first record is the one written by addDay, so the confirmed day is the second.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].giorno, QDate(2011, 3, 2));
    EXPECT_EQ(d[1].commessa, 12);
    EXPECT_EQ(d[1].n.at("SPESA_VITT"), dec("12.5"));
    // The day keeps its own copy of the hourly rate, taken from the employee: LAV1 was set to 20
    // in SetUp.
    EXPECT_EQ(d[1].n.at("LAV1_E"), dec("20"));
    // The bank on the employee's record is 2 from 1 March plus 1.5 from this day.
    EXPECT_EQ(employeeNumber(kRossi, "MONTE_ORE"), dec("3.5"));
    // Back in view: 13 hours in red on yellow, the fields with hours in light green.
    EXPECT_TRUE(f->oDBDipend->isEnabled());
    EXPECT_FALSE(f->oGrpGiorno->isHidden());
    // Shown with a decimal comma; trimmed because the label may be padded with blanks.
    EXPECT_EQ(f->oSayTotaleOre->text().trimmed(), QStringLiteral("13,0"));
    EXPECT_EQ(f->oSayTotaleOre->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(f->oSayTotaleOre->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(campo(*f, "ORE_LAV1")->palette().color(QPalette::Base), QColor(207, 251, 168));
    // ORE_LAV2 has no hours, so it must not have the colour of the fields that do.
    EXPECT_NE(campo(*f, "ORE_LAV2")->palette().color(QPalette::Base), QColor(207, 251, 168));
    EXPECT_EQ(f->oSayRimborsoTotale->text().trimmed(), QStringLiteral("12,50"));
}

TEST_F(PresenzeFormTest, ADayWithoutHoursIsOfferedForDeletionAndKeptOnNo) {
    auto f = open();
    su(*f, kVerdi);
    giorno(*f, QDate(2011, 3, 2));
    f->CalendarioDblClick(f->oCalendario);
    // The answer is given before the click because the box comes up inside the click's handler.
    boxes_.answer(0);  // no
    click(f->oBtnConf);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Non risultano ore\nVuoi cancellare il giorno?"));
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("GIORNO : 02/03/2011"));
    // Answering no keeps the day as a record without hours, so the second round edits a day that
    // exists.
    EXPECT_EQ(days().size(), 1u);
    f->CalendarioDblClick(f->oCalendario);
    boxes_.answer(1);  // yes
    click(f->oBtnConf);
    // The day is gone from the live records, and the panel closes as it does for a day that has
    // none.
    EXPECT_TRUE(days().empty());
    EXPECT_TRUE(f->oGrpGiorno->isHidden());
}

TEST_F(PresenzeFormTest, CancellingAnEditStoresNothing) {
    auto f = open();
    su(*f, kRossi);
    giorno(*f, QDate(2011, 3, 2));
    f->CalendarioDblClick(f->oCalendario);
    // Something is typed before cancelling, so the empty table shows that entered hours were
    // dropped and not that there was nothing to store.
    scrivi(campo(*f, "ORE_LAV1"), "8");
    click(f->oBtnAnn);
    EXPECT_TRUE(days().empty());
    EXPECT_TRUE(f->oGrpGiorno->isHidden());
    // The controls shut by the edit must come back after a cancel too, not just after a
    // confirmation.
    EXPECT_TRUE(f->oBtnStampa->isEnabled());
    EXPECT_TRUE(f->oCalendario->isEnabled());
}

// A job order closed after the day was booked on it: the day shows it and
// confirming the day again keeps it.
TEST_F(PresenzeFormTest, AClosedJobOrderReconfirmedKeepsItsNumber) {
    addJob(12, "ROSSI IMPIANTI");
    addJob(15, "BIANCHI");
    // Booked while order 12 is still open; closing it comes afterwards and leaves the day's number
    // as it was.
    addDay(kRossi, QDate(2011, 3, 2), {{"ORE_LAV1", "8"}}, 12);
    closeJob(12);
    auto f = open();
    su(*f, kRossi);
    giorno(*f, QDate(2011, 3, 2));
    EXPECT_FALSE(f->oGrpGiorno->isHidden());
    // Order 12 is closed, yet the list must hold it for this day: without it the day could not
    // show its number, and confirming might lose it.
    EXPECT_EQ(f->oCmbCommessa->currentText(), QStringLiteral("12"));
    EXPECT_EQ(f->oSayCommessa[0]->text(), QStringLiteral("ROSSI IMPIANTI"));
    f->CalendarioDblClick(f->oCalendario);
    // Changes 8 to 7, so the checks can tell that the day was written again and not just left
    // alone.
    scrivi(campo(*f, "ORE_LAV1"), "7");
    click(f->oBtnConf);
    // One record: the confirmation rewrites the day in place and does not add a second.
    ASSERT_EQ(days().size(), 1u);
    EXPECT_EQ(days()[0].commessa, 12);
    EXPECT_EQ(days()[0].n.at("ORE_LAV1"), dec("7"));
    // Another day: only the open job orders are offered.
    giorno(*f, QDate(2011, 3, 3));
    // "Nessuna" and order 15. The closed order 12 was listed for the day booked on it and must go
    // when the day changes.
    EXPECT_EQ(f->oCmbCommessa->count(), 2);
    EXPECT_EQ(f->oCmbCommessa->itemText(1), QStringLiteral("15"));
}

TEST_F(PresenzeFormTest, PeriodModeEntersAHolidayPeriodFromItsButton) {
    // Stored under 2009 but met in 2011: holidays count by day and month, so 2 May 2011, a Monday,
    // is skipped too.
    addHoliday(2009, 5, 2, "Festa di prova");
    auto f = open();
    su(*f, kRossi);
    f->oRadPeriodo->click();
    EXPECT_FALSE(f->oGrpPeriodo->isHidden());
    EXPECT_FALSE(f->oDBDipend->isEnabled());
    EXPECT_FALSE(f->oBtnStampa->isEnabled());
    EXPECT_FALSE(f->oFolder1->isTabEnabled(Presenze::kFestivita));
    f->oGetDataInizio->setValue(QDate(2011, 4, 29));
    f->DataInizioExit(f->oGetDataInizio);
    // Leaving the start date fills in an end date: 29 April gives 30 April.
    EXPECT_EQ(f->oGetDataFine->Value().toDate(), QDate(2011, 4, 30));
    f->oGetDataFine->setValue(QDate(2012, 1, 1));
    // A period cannot run into the next year. The start is in 2011, so 1 January 2012 is refused,
    // with 31/12/2011 named as the limit.
    EXPECT_FALSE(f->DataFineExit(f->oGetDataFine));
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("La data di fine periodo non può essere superiore a 31/12/2011"));
    f->oGetDataFine->setValue(QDate(2011, 5, 3));
    EXPECT_TRUE(f->DataFineExit(f->oGetDataFine));
    f->oGetOreGiorno->setValue(QVariant::fromValue(dec("8")));
    EXPECT_TRUE(f->oBtnFerie->isEnabled());
    // Drops the box of the refused date, so that the indexes below count from the click.
    boxes_.shown.clear();
    boxes_.answer(0);  // "Ferie"
    click(f->oBtnFerie);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Periodo ferie"));
    EXPECT_EQ(boxes_.shown[0].buttons,
              (QStringList{QStringLiteral("Ferie"), QStringLiteral("R.O.L."), QStringLiteral("Ex Fest.")}));
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("Periodo di ferie inserito con successo"));
    // Of the five days from 29 April to 3 May 2011, the 30th is a Saturday, the 1st a Sunday and
    // the 2nd the holiday added above, which leaves the first and the last. The weekend boxes are
    // still ticked, so for leave they do not bring those days in.
    EXPECT_EQ(dates(), (std::vector<QDate>{QDate(2011, 4, 29), QDate(2011, 5, 3)}));
    EXPECT_EQ(days()[0].n.at("ORE_FERIE"), dec("8"));

    boxes_.shown.clear();
    boxes_.answer(1);  // yes
    click(f->oBtnCancella);
    // The question names the employee and both ends of the period, so the user sees what would be
    // removed.
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral("Dipendente: ROSSI MARIO\nCancellare tutti i dati dal 29/04/2011 al 03/05/2011 ?"));
    EXPECT_TRUE(days().empty());

    f->oRadGiorno->click();
    EXPECT_TRUE(f->oGrpPeriodo->isHidden());
    EXPECT_TRUE(f->oDBDipend->isEnabled());
    // Returning to day mode goes back to today and not to a day of the period just entered.
    EXPECT_EQ(f->dData, QDate::currentDate());
}

TEST_F(PresenzeFormTest, AWorkPeriodAsksBothKindsAndWritesOnTheChosenJob) {
    addJob(15, "BIANCHI");
    auto f = open();
    su(*f, kRossi);
    f->oRadPeriodo->click();
    f->oGetDataInizio->setValue(QDate(2011, 3, 14));
    // Monday to Sunday, so that the period has one Saturday and one Sunday for the boxes to act
    // on.
    f->oGetDataFine->setValue(QDate(2011, 3, 20));
    // Saturday alone is left out; the boxes for Sundays and holidays keep their ticks.
    f->oChkSabati->setValue(false);
    f->oGetOreLavoro->setValue(QVariant::fromValue(dec("8")));
    EXPECT_TRUE(f->oBtnLav->isEnabled());
    f->oCmbCommessaPeriodo->setCurrentIndex(f->oCmbCommessaPeriodo->findData(15LL));
    EXPECT_EQ(f->oSayCommessaPeriodo[0]->text(), QStringLiteral("BIANCHI"));
    // Takes the employee's meal rate for the whole period, which is why 12.5 is found on each
    // stored day.
    click(f->oBtnPeriodoRimborso[0]);
    boxes_.answer(0);   // "Ordinario 1"
    boxes_.answer(-1);  // the box closed: "Straordinario 3"
    click(f->oBtnLav);
    // Two questions and then the message. The answers are used in the order they were given, so
    // the first goes to ordinary hours and the second to overtime.
    ASSERT_EQ(boxes_.shown.size(), 3u);
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Tipo ore lavoro ordinario"));
    EXPECT_EQ(boxes_.shown[1].caption, QStringLiteral("Tipo ore straordinario"));
    EXPECT_EQ(boxes_.shown[2].text, QStringLiteral("Periodo di lavoro inserito con successo"));
    const auto d = days();
    // Seven days less Saturday the 19th; Sunday the 20th is written because its box is ticked.
    ASSERT_EQ(d.size(), 6u);
    for (const Day& x : d) {
        EXPECT_EQ(x.commessa, 15);
        EXPECT_EQ(x.n.at("ORE_LAV1"), dec("8"));
        EXPECT_EQ(x.n.at("SPESA_VITT"), dec("12.5"));
        EXPECT_EQ(x.n.at("LAV1_E"), dec("20"));
    }
}

TEST_F(PresenzeFormTest, ThePlannerShowsTheYearOfTheChosenDayAndTheTickedJobsNarrowIt) {
    addJob(12, "ROSSI IMPIANTI");
    // Closed from the start, to show that the job orders page lists closed orders, unlike the list
    // of the day panel.
    addJob(15, "BIANCHI", false);
    addJob(20, "VERDI");
    // An earlier year on purpose: the planner must show it on 19 March of the year it displays.
    addHoliday(2009, 3, 19, "San Giuseppe");
    // Four days, one for each case: work and leave together, leave without a job order, bank hours
    // alone on order 15, and plain work on order 20.
    addDay(kRossi, QDate(2011, 3, 2), {{"ORE_LAV1", "4"}, {"ORE_FERIE", "4"}}, 12);
    addDay(kRossi, QDate(2011, 3, 3), {{"ORE_PERM2", "8"}});
    addDay(kRossi, QDate(2011, 3, 4), {{"MONTE_OREA", "8"}}, 15);
    addDay(kRossi, QDate(2011, 3, 7), {{"ORE_LAV1", "8"}}, 20);
    auto f = open();
    su(*f, kRossi);
    giorno(*f, QDate(2011, 3, 2));
    f->oFolder1->setCurrentIndex(Presenze::kRiepilogo);
    EXPECT_EQ(f->oPlanning1->anno(), 2011);
    std::vector<std::pair<QDate, QString>> seen;
    for (const auto& v : f->oPlanning1->voci()) seen.emplace_back(v.giorno, v.testo);
    // The holiday comes before the days although 19 March is later, so the comparison depends on
    // this order. 4 March is missing because a day with bank hours alone has no entry in the
    // planner.
    EXPECT_EQ(seen, (std::vector<std::pair<QDate, QString>>{{QDate(2011, 3, 19), QStringLiteral("San Giuseppe")},
                                                             {QDate(2011, 3, 2), QStringLiteral("Misto")},
                                                             {QDate(2011, 3, 3), QStringLiteral("Permesso")},
                                                             {QDate(2011, 3, 7), QStringLiteral("Presente")}}));
    // The table beside the planner lists the four records, including the bank-only day that the
    // planner leaves out.
    EXPECT_EQ(f->oDBRiepilogo->RowCount(), 4);
    f->Planning1Click(QDate(2011, 3, 2));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Giorno : 02/03/2011"));
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Ore Presenza\t: 4\nOre Permesso\t: 0\nOre Ferie   \t: 4\nOre Malattia\t: 0"));
    f->Planning1Click(QDate(2011, 3, 5));  // no record: nothing
    // Still one box, the one from 2 March.
    EXPECT_EQ(boxes_.shown.size(), 1u);

    // The job orders page: open and closed ones; the header ticks all, then clears all.
    f->oFolder1->setCurrentIndex(Presenze::kCommesse);
    EXPECT_EQ(f->oBrowseCommesse->model()->rowCount(), 3);
    f->BrowseCommesseHeaderClick(0);
    // The first header click ticks the three orders, and the next one, finding them all ticked,
    // clears them.
    EXPECT_EQ(f->CommesseSelezionate(), (QList<long long>{12, 15, 20}));
    f->BrowseCommesseHeaderClick(0);
    EXPECT_TRUE(f->CommesseSelezionate().isEmpty());
    for (int row : {0, 1}) {
        // The click handler works on the current row, so the row is chosen first. Rows 0 and 1 are
        // orders 12 and 15.
        f->oBrowseCommesse->setCurrentIndex(f->oBrowseCommesse->model()->index(row, 0));
        f->BrowseCommesseClick(f->oBrowseCommesse);
    }
    EXPECT_EQ(f->CommesseSelezionate(), (QList<long long>{12, 15}));
    const QModelIndex primo = f->oBrowseCommesse->model()->index(0, 0);
    EXPECT_EQ(primo.data().toString(), QStringLiteral("Si"));
    EXPECT_EQ(primo.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(primo.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Order 20 was not clicked, so its box must be empty.
    EXPECT_EQ(f->oBrowseCommesse->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    f->oFolder1->setCurrentIndex(Presenze::kRiepilogo);
    seen.clear();
    // Holidays do not depend on the job orders, so they are left out of this comparison.
    for (const auto& v : f->oPlanning1->voci())
        if (!v.festivo) seen.emplace_back(v.giorno, v.testo);
    // With 12 and 15 ticked, the day on order 20 and the one without an order drop out, and the
    // bank-only day on 15 has no entry. That leaves 2 March.
    EXPECT_EQ(seen, (std::vector<std::pair<QDate, QString>>{{QDate(2011, 3, 2), QStringLiteral("Misto")}}));
    EXPECT_EQ(f->oDBRiepilogo->RowCount(), 2);  // the bank-only day of 15 is selected, with no item
    // Back on the entry page: the employee term alone again.
    f->oFolder1->setCurrentIndex(Presenze::kInserimento);
    // 7 March is booked on order 20, which is not ticked, so its mark in the calendar shows that
    // the job orders no longer narrow the days.
    EXPECT_TRUE(f->oCalendario->segnati().contains(QDate(2011, 3, 7)));
}

TEST_F(PresenzeFormTest, TheSheetOfAPeriodPrintsThePeriodsDatesAndTheDays) {
    addDay(kRossi, QDate(2011, 3, 3), {{"ORE_LAV1", "8"}, {"SPESA_VITT", "12.5"}}, 12);
    addDay(kRossi, QDate(2011, 3, 10), {{"ORE_FERIE", "8"}});
    // The day after the end of the period, to check that the upper limit is kept.
    addDay(kRossi, QDate(2011, 4, 1), {{"ORE_LAV1", "6"}});
    // Another employee's day within the same dates: absent from the first sheet and present in the
    // second.
    addDay(kVerdi, QDate(2011, 3, 4), {{"ORE_LAV2", "5"}});
    auto f = open();
    su(*f, kRossi);
    f->oGetFoglioInizio->setValue(QDate(2011, 3, 1));
    f->oGetFoglioFine->setValue(QDate(2011, 3, 31));
    const QString pdf = dir_.path() + QStringLiteral("/foglio.pdf");
    // Sends nothing to a printer and writes the sheet to a PDF whose text can be searched. It
    // stays in force for both prints below.
    f->setImpostaStampa([pdf](common::PrintRequest& p) {
        p.output = common::PrintOutput::None;
        common::PdfExport e;
        e.file = pdf;
        p.pdf = e;
    });
    f->StampaPresenze(2);  // "Nominativo->(dal-al)"
    const QString text = support::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Foglio presenze"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("dal 01/03/2011 al 31/03/2011"))) << text.toStdString();
    // 3 and 10 March; 1 April is outside the period.
    EXPECT_TRUE(text.contains(QStringLiteral("giorni: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("ROSSI MARIO")));
    EXPECT_TRUE(text.contains(QStringLiteral("03/03/2011")));
    EXPECT_TRUE(text.contains(QStringLiteral("10/03/2011")));
    EXPECT_FALSE(text.contains(QStringLiteral("01/04/2011")));
    EXPECT_FALSE(text.contains(QStringLiteral("VERDI")));
    EXPECT_TRUE(text.contains(QStringLiteral("12,50")));
    // The work table is gone and the entry page works on the employee again.
    EXPECT_FALSE(QFile::exists(staff::PercorsoPresOrd()));
    // The sheet selects by period too, so afterwards the filter must be back to the employee
    // alone, or the entry page would show a reduced set of days.
    EXPECT_EQ(f->oDbfDipPres->Filter(), QStringLiteral("COD_DIPEND == ?"));
    EXPECT_TRUE(boxes_.shown.empty());

    // Removed so that the second reading cannot find the first sheet.
    QFile::remove(pdf);
    f->StampaPresenze(4);  // "Tutti nominativi->(dal-al)"
    const QString all = support::pdfText(pdf);
    EXPECT_TRUE(all.contains(QStringLiteral("VERDI LUIGI")));
    // ROSSI's two days and VERDI's one; 1 April stays out here as well.
    EXPECT_TRUE(all.contains(QStringLiteral("giorni: 3")));
    EXPECT_LT(all.indexOf(QStringLiteral("ROSSI MARIO")), all.indexOf(QStringLiteral("VERDI LUIGI")));
}

TEST_F(PresenzeFormTest, AnEmployeeWithoutDaysHasNothingToPrint) {
    auto f = open();
    su(*f, kVerdi);
    bool printed = false;
    f->setImpostaStampa([&](common::PrintRequest& p) {
        // The hook doubles as a probe: if it is called, printing went ahead.
        printed = true;
        p.output = common::PrintOutput::None;
    });
    f->StampaPresenze(1);
    EXPECT_FALSE(printed);
    // The user is told why no sheet comes out, and this is the one box shown.
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Nessun dato da stampare nel periodo impostato")});
}

TEST_F(PresenzeFormTest, TheSheetPeriodIsKeptInTheSettings) {
    {
        // The inner block ends the first form's life, so the dates read below cannot come from its
        // fields.
        auto f = open();
        f->oGetFoglioInizio->setValue(QDate(2011, 3, 1));
        f->oGetFoglioFine->setValue(QDate(2011, 3, 31));
        // The form is closed properly before it is destroyed, and the dates must be in the
        // settings after that.
        EXPECT_TRUE(f->Close());
    }
    auto f = open();
    EXPECT_EQ(f->oGetFoglioInizio->Value().toDate(), QDate(2011, 3, 1));
    EXPECT_EQ(f->oGetFoglioFine->Value().toDate(), QDate(2011, 3, 31));
    // The setting is text in day/month/year form, so what reads it has to parse it in that order.
    EXPECT_EQ(kit::ProcessValues::get(staff::kCDataInizio).toString(), QStringLiteral("01/03/2011"));
}

TEST_F(PresenzeFormTest, HolidaysAreAddedAtTheEndAndDeletedFromTheKeyboard) {
    addHoliday(2011, 12, 25, "Natale");
    auto f = open();
    f->oFolder1->setCurrentIndex(Presenze::kFestivita);
    EXPECT_EQ(f->oDBFestivita->RowCount(), 1);
    // The handler answers false, which says that the form has dealt with the key itself. As with
    // the kits, no question is asked: the row is gone at once.
    EXPECT_FALSE(kit::fireBefore(f->oDBFestivita, QStringLiteral("OnKeyDown"), {int(Qt::Key_Delete), 0}));
    EXPECT_EQ(f->oDBFestivita->RowCount(), 0);
    EXPECT_FALSE(kit::fireBefore(f->oDBFestivita, QStringLiteral("OnKeyDown"), {int(Qt::Key_Insert), 0}));
    EXPECT_EQ(f->oDBFestivita->RowCount(), 1);
    // The new row opens straight into a cell edit, ready for typing.
    EXPECT_TRUE(f->oDBFestivita->IsEditingCell());
}

}  // namespace
}  // namespace ptest
