#include "kit/previewcontrol.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QStyle>
#include <QToolBar>

#include "kit/processvalues.h"

namespace kit {

TpreviewControl::TpreviewControl(QPrinter* printer, QWidget* parent) : QPrintPreviewDialog(printer, parent) {
    Create();
}

void TpreviewControl::Create() {
    QToolBar* bar = findChild<QToolBar*>();
    if (!bar) return;
    bar->addSeparator();
    stampa_ = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_DialogSaveButton)),
                             QStringLiteral("Stampa"));
    stampa_->setObjectName(QStringLiteral("TpreviewControlStampa"));
    annulla_ = bar->addAction(QIcon::fromTheme(QStringLiteral("application-exit"), style()->standardIcon(QStyle::SP_DialogCloseButton)),
                              QStringLiteral("Annulla"));
    annulla_->setObjectName(QStringLiteral("TpreviewControlAnnulla"));
    connect(stampa_, &QAction::triggered, this, [this] {
        ProcessValues::set(QStringLiteral("LSTAMPATO"), true);
        if (auto* view = findChild<QPrintPreviewWidget*>()) view->print();
        accept();
    });
    connect(annulla_, &QAction::triggered, this, [this] {
        ProcessValues::set(QStringLiteral("LSTAMPATO"), false);
        reject();
    });
}

}  // namespace kit
