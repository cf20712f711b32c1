// The program's start: the data conventions and process-wide values, then
// the main window until it closes. No arguments or environment are read
// (beyond what Qt itself takes).

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include "common/globals.h"
#include "kit/form.h"
#include "kit/paths.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "xbase/engine.h"

namespace {

// The end of the session (or a kill) closes the main window as "Chiudi
// applicativo" does, so that this run's index files go with it.
int g_endPipe[2] = {-1, -1};

void onEnd(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_endPipe[1], &c, 1);
}

void closeOnEnd(QApplication& app, shell::TForm1& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_endPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_endPipe[0], &c, 1);
        window.Close(kit::mrCancel);
        QCoreApplication::exit(0);  // leaves any modal form's loop too
    });
    struct sigaction sa {};
    sa.sa_handler = onEnd;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    // Dates are dd/mm/yyyy with two-digit years pivoting at 1960 throughout
    // the engine and the kit; deleted records are hidden from every read.
    xbase::Engine& engine = xbase::Engine::global();
    engine.setDeletedHidden(true);
    const QString indexDir = kit::ResolvePath(QStringLiteral("Indici"));
    QDir().mkpath(indexDir);
    engine.setIndexDir(QFile::encodeName(indexDir).toStdString());

    common::CreateProcessValues();

    // Qt's own dialogs in Italian, and the toolbars' icon theme.
    shell::setUpDesktop();

    // The application title. Not set as Qt's display name: Qt would append it
    // to every window and message box caption, which are the forms' own.
    QApplication::setApplicationName(QStringLiteral("Velmaris 2011"));
    kit::setEnterMovesFocus(true);

    shell::TForm1 oForm1;
    QObject::connect(&oForm1, &QDialog::finished, &app, &QCoreApplication::quit);
    closeOnEnd(app, oForm1);
    // The login runs while the window initialises; refused, the program ends.
    if (!oForm1.Show()) return 0;
    return app.exec();
}
