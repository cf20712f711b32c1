// Pictures of the screen for a person to look at: Qt's own dialogs as the
// program sets them up (in Italian, the printer dialog's button a setting),
// the print preview, the guide and a few forms, on the screen the test runs
// on. Runs only when VELMARIS_LOOK_DIR names a folder, under a real display
// (xvfb-run with QT_QPA_PLATFORM=xcb), once per screen size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPixmap>
#include <QPrintDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/filedialog.h"
#include "masterdata/service_form.h"
#include "masterdata/tables_form.h"
#include "report/preview.h"
#include "report/report.h"
#include "shell/desktop.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "support/installation.h"
#include "support/programs.h"
#include "warehouse/importa_metel.h"
#include "warehouse/magazzino.h"

namespace {

// The fixture installs the program into a temporary folder, points it there, and writes each
// picture as a PNG into the folder the variable names. Nothing compares the pictures, so a run can
// pass with an ugly screen. Modal windows go through shootModal, because the call that opens one
// does not return until it is closed; windows that do not block are shot directly.
class ShellLook : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        // The skip leaves SetUp and keeps the test body from running, so an ordinary run never
        // starts the installer.
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        QDir().mkpath(out_);
        dir_ = tmp_.filePath(QStringLiteral("Velmaris"));
        const auto r = support::runInstaller({dir_, QStringLiteral("--admin-name"), QStringLiteral("admin"),
                                              QStringLiteral("--admin-password"), QStringLiteral("Prova1")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        cpath_.start(dir_);
        EXPECT_TRUE(shell::setUpDesktop()) << "Qt's Italian translation";
        // The size goes into each file name so that runs on several screens can share one folder:
        // a 1366 by 768 screen gives "guida-1366x768.png".
        const QSize s = QGuiApplication::primaryScreen()->size();
        size_ = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    }
    // The whole screen, as a person sees it.
    void shoot(const QString& name) {
        // Handling one event can post others (a show brings a layout, then a paint), so a single
        // round could catch a half-drawn window.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(out_ + QLatin1Char('/') + name + QLatin1Char('-') + size_ +
                                                             QStringLiteral(".png"));
    }
    // Shoots the modal dialog `open` shows, then closes it.
    void shootModal(const QString& name, const std::function<void()>& open) {
        // The timer has to be set before open(), which blocks in the dialog's own event loop; the
        // shot is taken from inside that loop. Rejecting the dialog ends the loop and lets open()
        // return.
        QTimer::singleShot(600, [this, name] {
            shoot(name);
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        open();
    }

    QString out_, dir_, size_;
    // Declared before cpath_, so the folder outlives it: members are destroyed in reverse order.
    QTemporaryDir tmp_;
    support::Cpath cpath_;
};

TEST_F(ShellLook, QtsDialogsThePreviewTheGuideAndTheForms) {
    auto previousLogin = shell::setLoginFunction([](shell::MenuHost&) {
        common::setCOPERATORE(QStringLiteral("admin"));
        return true;
    });
    shell::TForm1 w;
    ASSERT_TRUE(w.Show());

    // The timer works on the very dialog it was given, and the reference holds while exec() runs.
    auto previousPrint = shell::setPrintDialogRun([this](QPrintDialog& d) {
        QTimer::singleShot(600, [this, &d] {
            shoot(QStringLiteral("imposta-stampante"));
            d.reject();
        });
        return d.exec();
    });
    auto previousPage = shell::setPageSetupDialogRun([this](QPageSetupDialog& d) {
        QTimer::singleShot(600, [this, &d] {
            shoot(QStringLiteral("imposta-pagina"));
            d.reject();
        });
        return d.exec();
    });
    // trigger() runs the handler before it returns, so both dialogs are closed by the time the
    // earlier functions are put back.
    w.menuMember(QStringLiteral("MenuPrint"))->trigger();
    w.menuMember(QStringLiteral("MenuPag"))->trigger();
    shell::setPrintDialogRun(std::move(previousPrint));
    shell::setPageSetupDialogRun(std::move(previousPage));

    shootModal(QStringLiteral("dialogo-file"), [&] {
        kit::GetOpenFileName(&w, QStringLiteral("Seleziona immagine"), common::CPATHIMM(),
                             QStringLiteral("Immagini (*.png)"));
    });

    {
        // The data set is declared before the report that receives its address, so it is destroyed
        // after it.
        kit::TNtxDataSource dati(nullptr, QStringLiteral("Dati"));
        kit::TDbfDataSet magazzi(nullptr, &dati, QStringLiteral("Magazzi.dbf"));
        ASSERT_TRUE(magazzi.setOpen(true));
        report::Report r;
        ASSERT_TRUE(r.loadFromFile(kit::ResolvePath(QStringLiteral("Report/Magazzino.Fr3"))));
        r.addDataSet(&magazzi);
        r.previewOptions.buttons = 1033;
        shootModal(QStringLiteral("anteprima"), [&] { r.preview(&w); });
    }

    // The guide does not block, so it needs no timer, but it must be closed by hand or it would
    // stay in the later pictures.
    w.menuItems().front()->trigger();  // the guide
    shoot(QStringLiteral("guida"));
    if (auto* help = w.findChild<shell::HelpWindow*>()) help->close();

    // Each form is built inside the function, so it is gone before the next picture is taken.
    shootModal(QStringLiteral("dati-di-servizio"), [&] {
        masterdata::ArchivioServizio f(&w);
        f.ShowModal();
    });
    shootModal(QStringLiteral("gestione-magazzino"), [&] {
        warehouse::Magazzino f(&w);
        f.ShowModal();
    });
    shootModal(QStringLiteral("importa-metel"), [&] {
        warehouse::ImportaMetel f(&w);
        f.ShowModal();
    });
    shell::setLoginFunction(std::move(previousLogin));
}

}  // namespace
