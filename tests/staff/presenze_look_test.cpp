// The attendance form on a real screen, with a year of days, for a person
// to look at. Runs only when VELMARIS_LOOK_DIR names a folder (under a real
// display: xvfb-run with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>

#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "presenze_fixture.h"
#include "staff/planner.h"
#include "staff/presenze_form.h"

namespace ptest {
namespace {

// Fills a test installation with a year of attendance for ROSSI, drives the attendance form
// through its tabs and leaves pictures and a PDF for a person to judge. SetUp writes employees,
// holidays, jobs and days straight into the tables, so everything is in place before the form is
// shown. The test then calls the form's handlers and controls in the order a user would, and shot
// saves a picture after the steps worth seeing. Apart from the steps that set the form up, the one
// result checked by the program is that the PDF exists.
class PresenzeLookTest : public Installation {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        // The skip comes before the base setup, so an ordinary test run builds no installation and
        // opens no form.
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        Installation::SetUp();
        QDir().mkpath(out_);
        addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U", {.viaggio = "10", .lav1 = "20", .vitto = "12.5"});
        addEmployee("BIANCHI", "LUCA", "BNCLCU82C03F205Z");
        for (const auto& [m, d, n] : std::initializer_list<std::tuple<int, int, const char*>>{
                 {1, 1, "Capodanno"}, {1, 6, "Epifania"}, {4, 25, "Liberazione"}, {5, 1, "Festa del Lavoro"},
                 {6, 2, "Festa della Repubblica"}, {8, 15, "Ferragosto"}, {11, 1, "Ognissanti"},
                 {12, 8, "Immacolata"}, {12, 25, "Natale"}, {12, 26, "Santo Stefano"}})
            addHoliday(2009, m, d, n);
        addJob(12, "IMPIANTI ROSSI SNC");
        addJob(15, "CONDOMINIO VIA ROMA 12");
        auto t = xbase::Table::open(path("Dipend/DipPres.Dbf"), {false, false});
        int i = 0;
        // Weekends are passed over but holidays are not, so 6 January gets a working day as well
        // as its holiday.
        for (QDate d(2011, 1, 3); d.year() == 2011; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5) continue;
            xbase::Record r = t->blankRecord();
            r.set("COD_DIPEND", std::string("RSSMRA80A01H501U"));
            r.set("NOM_DIPEND", std::string("ROSSI MARIO"));
            r.set("GIORNO", kit::toXDate(d));
            // The counter moves on weekdays only, giving a 23-day cycle: k is 5 on 10 January, a
            // day of leave. On 8 March, the day pictured below, the count is 46 and k is 0, so it
            // shows eight hours of work and one of travel on job 15.
            const int k = i++ % 23;
            if (k == 5) {
                r.set("ORE_FERIE", dec("8"));
                r.set("ATTIVITA", std::string("FERIE"));
            } else if (k == 11) {
                r.set("ORE_PERM1", dec("8"));
                r.set("ATTIVITA", std::string("PERMESSO"));
            } else if (k == 17) {
                r.set("ORE_MALAT", dec("8"));
                r.set("ATTIVITA", std::string("MALATTIA"));
            } else if (k == 20) {
                r.set("ORE_LAV1", dec("4"));
                r.set("ORE_ROL", dec("4"));
            } else {
                r.set("ORE_LAV1", dec("8"));
                r.set("ORE_VIAGGI", dec("1"));
                r.set("COMMESSA", xbase::Decimal(k % 2 ? 12 : 15));
                r.set("SPESA_VITT", dec("12.5"));
                r.set("ATTIVITA", std::string("Quadro elettrico"));
            }
            t->append(r);
        }
    }
    void shot(QWidget* w, const char* name) {
        // Several rounds are run because handling one event can post others, such as layout and
        // repaint; a single round could picture a half-drawn form.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const QString file = out_ + QStringLiteral("/") + QString::fromLatin1(name);
        w->grab().save(file + QStringLiteral(".png"));
        // The grab holds just the widget, while this external command takes the whole screen, with
        // whatever stands around or over the form. Its exit code is not checked, so the test does
        // not depend on it.
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), file + QStringLiteral("_screen.png")});
    }
    QString out_;
};

TEST_F(PresenzeLookTest, DayPanelPeriodPlannerJobsAndSheet) {
    staff::Presenze f;
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.oDbfDipend->Locate(QStringLiteral("COGNOME == 'ROSSI'")));
    f.DBDipendChange(f.oDBDipend);
    f.oCalendario->setSelectedDate(QDate(2011, 3, 8));
    shot(&f, "presenze_giorno");
    f.CalendarioDblClick(f.oCalendario);
    shot(&f, "presenze_modifica");
    kit::fireEvent(f.oBtnAnn, QStringLiteral("OnClick"));
    f.oRadPeriodo->click();
    shot(&f, "presenze_periodo");
    f.oRadGiorno->click();
    f.oCalendario->setSelectedDate(QDate(2011, 3, 8));
    f.oFolder1->setCurrentIndex(staff::Presenze::kRiepilogo);
    shot(&f, "presenze_riepilogo");
    f.oFolder1->setCurrentIndex(staff::Presenze::kCommesse);
    f.BrowseCommesseHeaderClick(0);
    shot(&f, "presenze_commesse");
    f.BrowseCommesseHeaderClick(0);
    f.oFolder1->setCurrentIndex(staff::Presenze::kFestivita);
    shot(&f, "presenze_festivita");
    f.oFolder1->setCurrentIndex(staff::Presenze::kInserimento);
    f.oGetFoglioInizio->setValue(QDate(2011, 3, 1));
    f.oGetFoglioFine->setValue(QDate(2011, 3, 31));
    const QString pdf = out_ + QStringLiteral("/foglio_presenze.pdf");
    // The path is captured by value, so the callback stays valid however long the form keeps it.
    // Output None together with a PDF target sends the sheet to the file.
    f.setImpostaStampa([pdf](common::PrintRequest& p) {
        p.output = common::PrintOutput::None;
        common::PdfExport e;
        e.file = pdf;
        p.pdf = e;
    });
    f.StampaPresenze(2);
    // When the file is missing, the texts of the message boxes shown so far are printed as the
    // likeliest explanation.
    EXPECT_TRUE(QFile::exists(pdf)) << boxes_.texts().join(QStringLiteral(" / ")).toStdString();
    f.Close();
}

}  // namespace
}  // namespace ptest
