// The two invoice forms on a real screen, with a customer's delivered rows,
// for a person to look at, and an invoice printed with its instalments.
// Runs only when VELMARIS_LOOK_DIR names a folder (under a real display:
// xvfb-run with QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>

#include "fatture_fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "salesdocs/archivio_fatture.h"
#include "salesdocs/crea_fatture.h"

namespace {

using namespace salesdocs;
using ftest::dec;
using ftest::kCliente;

// Builds a small installation with a company record, a job order, fourteen delivered article rows
// and one labour row, then drives both invoice forms over it as a user would. The creation form
// turns the pending rows into an invoice, and the archive form then lists it, prints it and shows
// it among the printed ones, so the steps of the test depend on their order. Pictures and the PDF
// go to the folder in out_, and the one outcome checked on disk is that the PDF exists.
class InvoiceLook : public ftest::Invoices {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        // The skip returns before the base SetUp, so an ordinary run builds no installation.
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        Invoices::SetUp();
        QDir().mkpath(out_);
        for (const char* t : {"Fattura.Fr3", "Fatt4IVA.Fr3"})
            QFile::copy(support::sourceFile(QStringLiteral("installation/Report/") + QLatin1String(t)),
                        dir_.path() + QStringLiteral("/Report/") + QLatin1String(t));
        common::setLTRACCIATOFR3(true);
        auto r = xbase::Table::open(path("Dati/RAGIONE.DBF"), {true, false});
        xbase::Record c = r->blankRecord();
        c.set("DITTA_PERS", std::string("ELETTROIMPIANTI SRL"));
        c.set("VIA_SEDE", std::string("Via Roma"));
        c.set("LOC_SEDE", std::string("Brescia"));
        c.set("PI_PERS", std::string("01234567890"));
        r->append(c);
        addJobOrder(2011041, "Rossi Impianti Srl", "Impianto elettrico capannone via Industria 4");
        static const char* const art[] = {"Cavo FG16OR16 3G2,5 mmq", "Interruttore 2P 16A", "Quadro 24 moduli IP40",
                                          "Tubo corrugato D.25", "Presa bipasso 10/16A"};
        // i / 5 spreads the fourteen rows over three delivery notes: rows 0-4 get 2024000001 dated
        // 1 March, 5-9 the next number and day, 10-13 the third.
        for (int i = 0; i < 14; ++i) {
            const uint32_t row = addPending(("A" + std::to_string(1000 + i)).c_str(), "4", "12.5", 2011041, false,
                                            2024000001 + i / 5);
            auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
            t->goTo(row);
            t->lockRecord();
            t->put("DESCRI_DOC", xbase::Value(std::string(art[i % 5])));
            t->put("DATA_DOC", xbase::Value(kit::toXDate(QDate(2024, 3, 1 + i / 5))));
            t->unlockRecord();
        }
        addPending("MO1", "8", "30", 2011041, true);
    }
    void shot(QWidget* w, const char* name) {
        // Repeated passes let queued layout and paint events finish, including those posted by
        // earlier ones, before the picture is taken.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const QString file = out_ + QStringLiteral("/") + QString::fromLatin1(name);
        w->grab().save(file + QStringLiteral(".png"));
        // Grabbing the widget leaves out other windows, so the whole root window is captured too;
        // execute waits for the tool to end.
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), file + QStringLiteral("_screen.png")});
    }
    QString out_;
};

TEST_F(InvoiceLook, CreationArchiveAndPrintedInvoice) {
    {
        // The block destroys the creation form before the archive form is built.
        Fatture f;
        ASSERT_TRUE(f.Show());
        shot(&f, "fatture_destinatario");
        f.oFolderSu->setCurrentIndex(1);
        shot(&f, "fatture_merce");
        f.BtnGenDocClick(f.oBtnGenDoc);
        f.Close();
    }
    StampaFatture a;
    ASSERT_TRUE(a.Show());
    shot(&a, "archivio_elenco");
    a.MenuAggMagClick(&a);
    a.DBBrowse7DblClick(a.oDBBrowse7);
    shot(&a, "archivio_magazzino");
    a.BtnEsciClick(a.oBtnEsci);
    report::PrintSetup ps;
    ps.outputFileName = out_ + QStringLiteral("/fattura_stampata.pdf");
    report::setPrintSetup(ps);
    // Answers the print dialog with acceptance, since a modal dialog would wait for a person.
    report::Report::setPrintDialog([](QPrinter&, QWidget*) { return true; });
    a.oCheckAnteprima->setChecked(false);
    a.DBBrowse5Column1DataClick(a.oDBBrowse5);
    a.BtnStampaClick(a.oBtnStampa);
    // Dialog hook and print setup are program-wide, so both are put back; the local ps still holds
    // the file name for the check below.
    report::Report::setPrintDialog({});
    report::setPrintSetup({});
    EXPECT_TRUE(QFileInfo::exists(ps.outputFileName));
    a.oRadioStampate->setChecked(true);
    shot(&a, "archivio_stampate");
}

}  // namespace
