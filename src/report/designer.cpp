/*
 * Edits a report's template as text beside a view of the pages it gives. Refresh and save both
 * pass the text through apply, which parses it and installs it in the report; then the pages are
 * prepared or the file is written. The report belongs to the caller and is changed in place, and
 * the view points at its prepared pages, so the view is emptied before the layout is replaced. The
 * modified flag, set by typing and cleared by a successful save, decides whether closing asks
 * first.
 */
#include "report/designer.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/messages.h"
#include "kit/paths.h"
#include "report/language.h"
#include "report/preview.h"
#include "report/report.h"

namespace report {

// The report is used without a test and kept as a plain pointer: it must exist and outlive the
// window.
DesignerWindow::DesignerWindow(Report* report, QWidget* parent)
    : QDialog(parent),
      report_(report),
      editor_(new QPlainTextEdit),
      view_(new PageView),
      pageLabel_(new QLabel),
      status_(new QLabel) {
    const QString file = report->fileName();
    setWindowTitle(file.isEmpty() ? tx("designer.caption") : tx("designer.captionFile").arg(file));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1400, 900);

    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setPlainText(report->templateText());
    // Connected after the text is loaded, so filling the editor does not count as an edit.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { modified_ = true; });

    // The widgets here start without a parent; the layouts and the splitter adopt them, and the
    // dialog deletes them with itself.
    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* nav = new QHBoxLayout;
    auto button = [&](const char* text, auto slot) {
        auto* b = new QToolButton;
        b->setText(tx(text));
        connect(b, &QToolButton::clicked, this, slot);
        nav->addWidget(b);
        return b;
    };
    button("preview.prior", [this] { view_->setPage(view_->page() - 1); });
    nav->addWidget(pageLabel_);
    button("preview.next", [this] { view_->setPage(view_->page() + 1); });
    nav->addStretch(1);
    button("preview.zoomOut", [this] { view_->setZoom(view_->zoom() / 1.25); });
    button("preview.zoomIn", [this] { view_->setZoom(view_->zoom() * 1.25); });
    button("preview.fitWidth", [this] { view_->fitWidth(); });
    rl->addLayout(nav);
    rl->addWidget(view_, 1);

    auto* split = new QSplitter;
    split->addWidget(editor_);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    status_->setWordWrap(true);
    buttons->addWidget(status_, 1);
    auto* refreshButton = new QPushButton(tx("designer.refresh"));
    auto* saveButton = new QPushButton(tx("designer.save"));
    auto* closeButton = new QPushButton(tx("designer.close"));
    refreshButton->setObjectName(QStringLiteral("refresh"));
    saveButton->setObjectName(QStringLiteral("save"));
    closeButton->setObjectName(QStringLiteral("close"));
    buttons->addWidget(refreshButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Goes through reject, as Esc and the title bar's close do, so each way out asks about an
    // unsaved edit.
    connect(closeButton, &QPushButton::clicked, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(view_, &PageView::pageChanged, this, [this] { updatePage(); });
    // Pages already prepared are shown as they are; otherwise opening the window runs a first
    // preparation.
    if (report_->isPrepared()) view_->setReport(&report_->prepared());
    else refresh();
    modified_ = false;
    updatePage();
}

QString DesignerWindow::status() const { return status_->text(); }

void DesignerWindow::updatePage() {
    const int n = view_->pageCount();
    // Pages count from 0 inside and from 1 on screen: index 2 of 5 shows 3 and 5. An empty view
    // shows 0 and 0.
    pageLabel_->setText(tx("preview.page").arg(n == 0 ? 0 : view_->page() + 1).arg(n));
}

// The edited text becomes the report's template; false (and the reason in
// the status line) when it does not parse.
bool DesignerWindow::apply() {
    ParseResult r = parseTemplate(editor_->toPlainText().toUtf8());
    // A text that does not parse leaves the report's layout and the pages in view untouched.
    if (!r.tmpl) {
        status_->setText(r.error);
        return false;
    }
    view_->setReport(nullptr);
    report_->setLayout(std::move(*r.tmpl));
    return true;
}

bool DesignerWindow::refresh() {
    if (!apply()) return false;
    // With lShowErrors off, the reason is read from errorText and shown in the status line. The
    // caller's setting returns on success and failure alike.
    const bool show = report_->lShowErrors;
    report_->lShowErrors = false;
    const bool ok = report_->prepare();
    report_->lShowErrors = show;
    if (!ok) {
        status_->setText(report_->errorText());
        // Emptied on failure, so no older pages pass for the result of the edited text.
        view_->setReport(nullptr);
        updatePage();
        return false;
    }
    view_->setReport(&report_->prepared());
    status_->setText(tx("designer.prepared").arg(report_->pageCount()));
    updatePage();
    return true;
}

bool DesignerWindow::save() {
    if (!apply()) return false;
    QString file = report_->fileName();
    if (file.isEmpty()) {
        file = Report::runSaveDialog(this, kit::ResolvePath(QStringLiteral("Report/") + report_->layout().name +
                                                            QStringLiteral(".Fr3")));
        // An empty name means no file was chosen; the false return also keeps the window open when
        // save was called from reject.
        if (file.isEmpty()) return false;
    }
    const bool show = report_->lShowErrors;
    report_->lShowErrors = false;
    const bool ok = report_->saveToFile(file);
    report_->lShowErrors = show;
    if (!ok) {
        status_->setText(report_->errorText());
        return false;
    }
    modified_ = false;
    status_->setText(tx("designer.saved").arg(report_->fileName()));
    // The file is written by now, so a failed preparation shows in the status line but does not
    // make save fail.
    refresh();
    return true;
}

void DesignerWindow::reject() {
    // "No" closes and drops the edit; "yes" closes only if the save succeeds.
    if (modified_ && kit::MSGYESNO(tx("designer.askSave"), {}, this) && !save()) return;
    QDialog::reject();
}

}  // namespace report
