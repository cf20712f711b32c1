// The employee form, the kit form and the scanning form on a real screen,
// and the dossier and card as PDF, for a person to look at. Runs only when
// VELMARIS_LOOK_DIR names a folder (under xvfb-run with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QTabWidget>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "staff/anagrafe_dipend.h"
#include "staff/dotaz.h"
#include "staff/scanimmagini.h"

namespace stest {
namespace {

// Seeds one installation in SetUp, then the single test walks through the forms and leaves its
// pictures and PDFs in out_. Only ROSSI gets a full record, with pictures, address, job, rates and
// issued items; the other four employees have just a name and a tax code.
class AnagrafeLook : public Installation {
protected:
    void SetUp() override {
        // Read before the base SetUp, so a run without the variable skips before any installation
        // is built. GTEST_SKIP returns from SetUp and the test body is not run.
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        Installation::SetUp();
        QDir().mkpath(out_);
        static const char* const people[][3] = {
            {"ROSSI", "MARIO", "RSSMRA80A01H501U"}, {"BIANCHI", "LUCA", "BNCLCU75B02F205X"},
            {"VERDI", "ANNA", "VRDNNA70C41L219K"},  {"NERI", "GIULIA", "NREGLI85D45B157T"},
            {"COLOMBO", "PAOLO", "CLMPLA79E12D969Q"}};
        // The order counts: ROSSI is added first because goTo(1) below takes record 1 as his.
        for (const auto& p : people) addEmployee(p[0], p[1], p[2]);
        QDir(root()).mkpath(QStringLiteral("Dipend/ROSSIMARIO"));
        auto picture = [&](const char* name, QColor c, const char* text) {
            QImage img(400, 260, QImage::Format_RGB32);
            img.fill(c);
            QPainter p(&img);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
            p.drawText(img.rect(), Qt::AlignCenter, QString::fromLatin1(text));
            p.end();
            img.save(file(name));
        };
        picture("Dipend/ROSSIMARIO/foto.png", QColor(200, 220, 240), "FOTO");
        picture("Dipend/ROSSIMARIO/ci_int.png", QColor(230, 240, 210), "C.I. interno");
        picture("Dipend/ROSSIMARIO/ci_est.png", QColor(240, 230, 210), "C.I. esterno");
        auto t = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, false});
        t->goTo(1);
        // The lock is taken before the first put and released after the last. If it fails, the
        // fatal assertion ends SetUp and googletest does not run the body on a half-filled record.
        ASSERT_TRUE(t->lockRecord());
        t->put("FOTO_DIP", file("Dipend/ROSSIMARIO/foto.png").toStdString());
        t->put("INTERNO_CI", file("Dipend/ROSSIMARIO/ci_int.png").toStdString());
        t->put("ESTERNO_CI", file("Dipend/ROSSIMARIO/ci_est.png").toStdString());
        t->put("INDIRIZZO", std::string("Via Roma 12"));
        t->put("LOCALITA", std::string("Brescia (BS)"));
        t->put("MANSIONE", std::string("Elettricista"));
        t->put("QUALIFICA", std::string("Operaio specializzato"));
        t->put("DATA_ASS", kit::toXDate(QDate(2008, 3, 1)));
        t->put("LAV1", dec("12.5"));
        t->put("VITTO", dec("15"));
        t->unlockRecord();
        // Lets go of the table before the helpers below and the forms in the test go to work on
        // the installation.
        t.reset();
        for (const char* d : {"Trapano a percussione", "Cassetta attrezzi isolati", "Scala 6 gradini"})
            addKitItem("Tracciati/DOT_ATT.Dbf", "DESCRI_ATT", "QTA_ATT", d, 1);
        // Each protective item goes both into the kit list and, under ROSSI's tax code, into the
        // issued table with the same description. Of the three tools above only the drill is
        // issued, so the tool list also holds items he has not received.
        for (const char* d : {"Casco di protezione", "Guanti isolanti", "Scarpe antinfortunistiche"}) {
            addKitItem("Tracciati/DOT_DPI.Dbf", "DESCRI_DPI", "QTA_DPI", d, 1);
            addIssued("Dipend/DPI_DIP.Dbf", "RSSMRA80A01H501U", d, 1);
        }
        addIssued("Dipend/ATTREZZI_DIP.Dbf", "RSSMRA80A01H501U", "Trapano a percussione", 1);
    }
    void shot(QWidget* w, const char* name) {
        // Handling one event can post others, such as a layout that leads to a repaint, so one
        // pass may not be enough before the grab.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const QString f = out_ + QStringLiteral("/") + QString::fromLatin1(name);
        w->grab().save(f + QStringLiteral(".png"));
        // grab() renders only the widget itself; import captures the whole X screen, with whatever
        // else is on it. execute waits for the program to finish, so the test cannot move on to
        // another page during the capture.
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), f + QStringLiteral("_screen.png")});
    }
    QString out_;
};

TEST_F(AnagrafeLook, EmployeeFormKitsScanningAndDossier) {
    staff::AnagrafeDipend f;
    f.nUscita = common::PrintOutput::None;
    ASSERT_TRUE(f.Show());
    f.oDbfDipend->Seek(QStringLiteral("RSSMRA80A01H501U"));
    // Called by hand after the Seek, with the grid as its argument, so the form follows the new
    // record before the first shot.
    f.DBDipendChange(f.oDBDipend);
    shot(&f, "dipendenti_anagrafica");
    f.oFolder->setCurrentIndex(staff::AnagrafeDipend::kCiCf);
    shot(&f, "dipendenti_ci_cf");
    f.oFolder->setCurrentIndex(staff::AnagrafeDipend::kDpi);
    // Editing starts here and is cancelled only after the next page, so both the protective items
    // and the rates are pictured in edit mode.
    kit::fireEvent(f.oBtnModifica, QStringLiteral("OnClick"));
    shot(&f, "dipendenti_dpi_modifica");
    f.oFolder->setCurrentIndex(staff::AnagrafeDipend::kTariffe);
    shot(&f, "dipendenti_tariffe");
    kit::fireEvent(f.oBtnAnnulla, QStringLiteral("OnClick"));

    // Selects ROSSI again after the cancel, so the dossier does not depend on where cancelling
    // left the table.
    f.oDbfDipend->Seek(QStringLiteral("RSSMRA80A01H501U"));
    f.DBDipendChange(f.oDBDipend);
    for (kit::TCheckBox* c : f.oChkDoc) c->setChecked(true);
    // Has to follow the loop, which ticks every box, this one included.
    f.oChkDoc[staff::AnagrafeDipend::kDocumentiFirmati]->setChecked(false);
    f.oGetDataDoc->setValue(QDate(2011, 4, 5));
    f.oChkPdf->setChecked(true);
    // The reply is set before the click, so it is ready if the dossier command asks a question.
    boxes_.answer(0);
    kit::fireEvent(f.oMenuDossier, QStringLiteral("OnClick"));
    QFile::copy(f.FileDossier(QDate::currentDate()), out_ + QStringLiteral("/dossier.pdf"));
    common::PrintRequest p = common::FormPrint(&f, QStringLiteral("SchedaDipendenti1"), QStringLiteral("SchedaDip"));
    p.output = common::PrintOutput::None;
    p.design = false;
    common::PdfExport e;
    e.file = out_ + QStringLiteral("/scheda.pdf");
    p.pdf = e;
    common::PrintReport(p);
    // Assigning a new request replaces all of p, so output, design and pdf are set again; e is
    // kept and only its file name changes, from scheda.pdf to elenco.pdf.
    p = common::FormPrint(&f, QStringLiteral("ElencoDip1"), QStringLiteral("ElencoDip"));
    p.output = common::PrintOutput::None;
    p.design = false;
    e.file = out_ + QStringLiteral("/elenco.pdf");
    p.pdf = e;
    common::PrintReport(p);

    staff::Dotaz d(&f);
    ASSERT_TRUE(d.Show());
    d.oFolder->setCurrentIndex(1);
    shot(&d, "dotazioni");
    // Closed so that the whole-screen picture of the scanning form does not show this window too.
    d.close();

    Sane sane;
    sane.configure("Default", "Color pattern");
    // Both settings are static members, so they can be given before the form is built and stay in
    // force after it is gone.
    staff::ScanImmagini::nHideUi = 1;
    staff::ScanImmagini::nPixelType = staff::kPixelRgb;
    staff::ScanImmagini s(&f);
    ASSERT_TRUE(s.Show());
    kit::fireEvent(s.oBtnScansiona, QStringLiteral("OnClick"));
    shot(&s, "scansione");
}

}  // namespace
}  // namespace stest
