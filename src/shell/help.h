#pragma once
// The program's guide, Help/VL2011.html under the program folder, shown in a
// window of its own beside the main window (it is not modal, so the guide
// stays open while the forms are used).

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace shell {

// The guide as installed; empty when the installation has none.
QString helpFile();

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(const QString& file, QWidget* parent = nullptr);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Shows the guide (the window already open is brought forward); a missing
// guide is said in an alert. The window that shows it, or null.
HelpWindow* showHelp(QWidget* owner);

}  // namespace shell
