#pragma once
// The template editor: the template's text on the left, the report prepared
// from it on the right. "Aggiorna" prepares the edited text again, "Salva"
// writes it back to the template's file.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace report {

class PageView;
class Report;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    DesignerWindow(Report* report, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return editor_; }
    PageView* view() const { return view_; }
    QString status() const;
    // The buttons' work, also for tests.
    bool refresh();
    bool save();
    // Closing: asks to save an edit that was not saved.
    void reject() override;

private:
    bool apply();
    void updatePage();
    Report* report_;
    QPlainTextEdit* editor_;
    PageView* view_;
    QLabel* pageLabel_;
    QLabel* status_;
    bool modified_ = false;
};

}  // namespace report
