// The program's own print preview for what the GUI kit previews itself (the
// rich-text editor's document): Qt's preview with two buttons added at the
// end of its toolbar, "Stampa" and "Annulla". "Stampa" sets LSTAMPATO, prints
// every page to the preview's printer and closes; "Annulla" clears
// LSTAMPATO and closes without printing. Qt's own buttons stay.
#pragma once

#include <QPrintPreviewDialog>

class QAction;

namespace kit {

class TpreviewControl : public QPrintPreviewDialog {
    Q_OBJECT
public:
    explicit TpreviewControl(QPrinter* printer, QWidget* parent = nullptr);
    QAction* actionStampa() const { return stampa_; }
    QAction* actionAnnulla() const { return annulla_; }

private:
    void Create();
    QAction* stampa_ = nullptr;
    QAction* annulla_ = nullptr;
};

}  // namespace kit
