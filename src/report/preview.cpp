#include "report/preview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "kit/messages.h"
#include "report/language.h"
#include "report/report.h"

namespace report {

// ---------------------------------------------------------------- page view

PageView::PageView(QWidget* parent) : QScrollArea(parent), label_(new QLabel) {
    label_->setAlignment(Qt::AlignCenter);
    label_->setBackgroundRole(QPalette::Dark);
    setBackgroundRole(QPalette::Dark);
    setWidget(label_);
    setWidgetResizable(true);
    setAlignment(Qt::AlignCenter);
}

void PageView::setReport(const PreparedReport* report) {
    report_ = report;
    page_ = 0;
    refresh();
    emit pageChanged(page_);
}

int PageView::pageCount() const { return report_ ? static_cast<int>(report_->pages.size()) : 0; }

void PageView::setPage(int page) {
    const int p = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (p == page_) return;
    page_ = p;
    refresh();
    emit pageChanged(page_);
}

void PageView::setZoom(double zoom) {
    fit_ = Fit::None;
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    refresh();
}

void PageView::fitWidth() {
    fit_ = Fit::Width;
    refresh();
}

void PageView::fitPage() {
    fit_ = Fit::Page;
    refresh();
}

double PageView::screenDpi() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

QImage PageView::render(const PreparedPage& page, double dpi) {
    const QSizeF mm = page.size.isValid() ? page.size : QSizeF(210, 297);
    const QSize px(std::max(1, static_cast<int>(mm.width() / 25.4 * dpi + 0.5)),
                   std::max(1, static_cast<int>(mm.height() / 25.4 * dpi + 0.5)));
    QImage img(px, QImage::Format_RGB32);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

void PageView::refresh() {
    if (!report_ || report_->pages.empty()) {
        label_->clear();
        return;
    }
    const PreparedPage& page = report_->pages[static_cast<size_t>(page_)];
    const QSizeF mm = page.size.isValid() ? page.size : QSizeF(210, 297);
    const double base = screenDpi();
    const double margin = 24;
    if (fit_ == Fit::Width) {
        zoom_ = (viewport()->width() - margin) / (mm.width() / 25.4 * base);
    } else if (fit_ == Fit::Page) {
        zoom_ = std::min((viewport()->width() - margin) / (mm.width() / 25.4 * base),
                         (viewport()->height() - margin) / (mm.height() / 25.4 * base));
    }
    zoom_ = std::clamp(zoom_, 0.1, 8.0);
    label_->setPixmap(QPixmap::fromImage(render(page, base * zoom_)));
}

void PageView::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        setZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
        e->accept();
        return;
    }
    QScrollArea::wheelEvent(e);
}

void PageView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    if (fit_ != Fit::None) refresh();
}

// ---------------------------------------------------------------- window

PreviewWindow::PreviewWindow(Report* report, QWidget* parent)
    : QDialog(parent), report_(report), view_(new PageView), bar_(new QToolBar), pageLabel_(new QLabel) {
    setWindowTitle(report->previewOptions.caption.isEmpty() ? tx("preview.caption") : report->previewOptions.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(view_, 1);

    const int buttons = report->previewOptions.buttons;
    QStyle* st = style();
    auto add = [&](const char* name, const char* text, QStyle::StandardPixmap icon, bool shown, auto slot) {
        QAction* a = bar_->addAction(st->standardIcon(icon), tx(text));
        a->setObjectName(QLatin1String(name));
        a->setToolTip(tx(text));
        a->setVisible(shown);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const bool print = buttons & PreviewPrint;
    const bool exp = buttons & PreviewExport;
    const bool nav = buttons & PreviewNavigation;
    const bool zoom = buttons & PreviewZoom;
    add("print", "preview.print", QStyle::SP_DialogOkButton, print, [this] { printClicked(); });
    add("export", "preview.export", QStyle::SP_DialogSaveButton, exp, [this] { exportClicked(); });
    if (print || exp) bar_->addSeparator();
    add("first", "preview.first", QStyle::SP_MediaSkipBackward, nav, [this] { view_->setPage(0); });
    add("prior", "preview.prior", QStyle::SP_MediaSeekBackward, nav, [this] { view_->setPage(view_->page() - 1); });
    QAction* label = bar_->addWidget(pageLabel_);
    label->setVisible(nav);
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    add("next", "preview.next", QStyle::SP_MediaSeekForward, nav, [this] { view_->setPage(view_->page() + 1); });
    add("last", "preview.last", QStyle::SP_MediaSkipForward, nav,
        [this] { view_->setPage(view_->pageCount() - 1); });
    if (nav) bar_->addSeparator();
    add("zoomIn", "preview.zoomIn", QStyle::SP_ArrowUp, zoom, [this] { view_->setZoom(view_->zoom() * 1.25); });
    add("zoomOut", "preview.zoomOut", QStyle::SP_ArrowDown, zoom, [this] { view_->setZoom(view_->zoom() / 1.25); });
    add("fitWidth", "preview.fitWidth", QStyle::SP_TitleBarMaxButton, zoom, [this] { view_->fitWidth(); });
    add("fitPage", "preview.fitPage", QStyle::SP_TitleBarNormalButton, zoom, [this] { view_->fitPage(); });
    if (zoom) bar_->addSeparator();
    add("close", "preview.close", QStyle::SP_DialogCloseButton, true, [this] { reject(); });

    connect(view_, &PageView::pageChanged, this, [this] { updatePage(); });
    view_->setReport(&report->prepared());
    updatePage();
}

QAction* PreviewWindow::action(const QString& name) const {
    for (QAction* a : bar_->actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

QString PreviewWindow::pageText() const { return pageLabel_->text(); }

void PreviewWindow::updatePage() {
    const int n = view_->pageCount();
    pageLabel_->setText(tx("preview.page").arg(n == 0 ? 0 : view_->page() + 1).arg(n));
    const bool atFirst = view_->page() <= 0;
    const bool atLast = view_->page() >= n - 1;
    if (QAction* a = action(QStringLiteral("first"))) a->setEnabled(!atFirst);
    if (QAction* a = action(QStringLiteral("prior"))) a->setEnabled(!atFirst);
    if (QAction* a = action(QStringLiteral("next"))) a->setEnabled(!atLast);
    if (QAction* a = action(QStringLiteral("last"))) a->setEnabled(!atLast);
}

void PreviewWindow::printClicked() { report_->print(report_->copies, true, this); }

void PreviewWindow::exportClicked() {
    QString suggested = report_->pdfInfo.title;
    if (suggested.isEmpty()) suggested = report_->layout().name;
    if (suggested.isEmpty()) suggested = tx("report.document");
    const QString file = Report::runSaveDialog(this, suggested + QStringLiteral(".pdf"));
    if (file.isEmpty()) return;
    if (report_->exportPdf(file)) kit::MSGINFO(tx("preview.exported").arg(file), {}, this);
}

}  // namespace report
