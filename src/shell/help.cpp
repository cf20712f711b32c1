/*
 * Finds the installed HTML guide and shows it in one non-modal window. showHelp looks the file up
 * on each call, creates the window only when none is open, and brings it forward otherwise.
 * Closing the window deletes it, which clears the shared guarded pointer, so the next call builds
 * a new one.
 */
#include "shell/help.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/form.h"
#include "kit/messages.h"
#include "kit/paths.h"

namespace shell {

namespace {

const QString kHelp = QStringLiteral("Help/VL2011.html");

// Must stay a QPointer: WA_DeleteOnClose or the owner's destruction deletes the window, and a raw
// pointer would dangle on the next showHelp.
QPointer<HelpWindow> g_window;

}  // namespace

QString helpFile() {
    const QString file = kit::ResolvePath(kHelp);
    return QFileInfo(file).isFile() ? file : QString();
}

HelpWindow::HelpWindow(const QString& file, QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Guida di Velmaris 2011"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Links inside the guide move within it; a web address goes to the desktop's browser.
    browser_->setOpenExternalLinks(true);
    browser_->setSource(QUrl::fromLocalFile(file));
    resize(760, 820);
    kit::CentreOnScreen(this);  // brought within the screen when shown
}

HelpWindow* showHelp(QWidget* owner) {
    const QString file = helpFile();
    if (file.isEmpty()) {
        kit::MSGALERT(QStringLiteral("La guida del programma non è installata:\n%1").arg(kit::ResolvePath(kHelp)), {},
                      owner);
        return nullptr;
    }
    // An open window keeps its current page and first owner; file and owner matter only on
    // creation.
    if (!g_window) g_window = new HelpWindow(file, owner);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

}  // namespace shell
