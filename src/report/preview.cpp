/*
 * Shows a prepared report one sheet at a time, under a toolbar that turns pages, zooms, prints and
 * exports. PageView holds the current page, the zoom and the fit mode; its setters change these
 * and call refresh(), which settles the zoom, paints the sheet into a picture and announces the
 * zoom. PreviewWindow's buttons call those setters, and its labels follow the view's signals, so
 * it connects the signals before it hands over the report. The view only borrows the prepared
 * sheets, which must stay in place while it shows them.
 */
#include "report/preview.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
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
    // The label grows to fill a viewport larger than the sheet, where its own alignment centres
    // the picture; a larger sheet gets scroll bars.
    setWidgetResizable(true);
    setAlignment(Qt::AlignCenter);
}

// The page goes back to 0 before refresh(), since the old index could lie past the end of a
// shorter report. pageChanged is sent even if the page was already 0, because the page count may
// differ.
void PageView::setReport(const PreparedReport* report) {
    report_ = report;
    page_ = 0;
    refresh();
    emit pageChanged(page_);
}

int PageView::pageCount() const { return report_ ? static_cast<int>(report_->pages.size()) : 0; }

// Out of range pages are pulled in, so callers may pass page() - 1 or page() + 1 unchecked: with
// three sheets, 7 becomes 2 and -1 becomes 0. Without sheets the result is 0. An unchanged page is
// neither painted again nor announced.
void PageView::setPage(int page) {
    const int p = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (p == page_) return;
    page_ = p;
    refresh();
    emit pageChanged(page_);
}

// Leaves the fit mode first; otherwise refresh() would replace this zoom with the fitted one.
void PageView::setZoom(double zoom) {
    fit_ = Fit::None;
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    refresh();
}

// Only the mode is set here. refresh() works out the zoom from the viewport, and resizeEvent() has
// it do so again while the mode lasts.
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

// The pixel size and the dots per metre must come from the same `dpi`, since paintPage() reads its
// scale from the image. A4 at 96 dpi gives 794 x 1123 pixels and 3780 dots per metre.
QImage PageView::render(const PreparedPage& page, double dpi) {
    const QSizeF mm = page.size.isValid() ? page.size : QSizeF(210, 297);
    const QSize px(std::max(1, static_cast<int>(mm.width() / 25.4 * dpi + 0.5)),
                   std::max(1, static_cast<int>(mm.height() / 25.4 * dpi + 0.5)));
    QImage img(px, QImage::Format_RGB32);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage holds undefined pixels, and paintPage() draws no paper of its own.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

// Every change of page, zoom or fit mode ends here. A missing or empty report clears the picture
// and sends no zoomChanged.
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
        // A viewport 1000 pixels wide and an A4 sheet at 96 dpi (793.7 pixels) give 976 / 793.7, a
        // zoom of about 1.23.
        zoom_ = (viewport()->width() - margin) / (mm.width() / 25.4 * base);
    } else if (fit_ == Fit::Page) {
        // The smaller ratio wins, so neither side of the sheet exceeds the viewport.
        zoom_ = std::min((viewport()->width() - margin) / (mm.width() / 25.4 * base),
                         (viewport()->height() - margin) / (mm.height() / 25.4 * base));
    }
    // A viewport narrower than the margin gives a negative zoom; the lower limit still leaves a
    // picture to render.
    zoom_ = std::clamp(zoom_, 0.1, 8.0);
    // The zoom goes into the resolution instead of stretching a finished picture, so text stays
    // sharp: 150 % on a 96 dpi screen is rendered at 144 dpi.
    label_->setPixmap(QPixmap::fromImage(render(page, base * zoom_)));
    emit zoomChanged(zoom_);
}

void PageView::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        // The two factors are inverse, so one notch up and one down return to the same zoom unless
        // a limit was reached.
        setZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
        e->accept();
        return;
    }
    QScrollArea::wheelEvent(e);
}

void PageView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    // A fitted zoom depends on the viewport's size; a fixed one does not, so its picture can stay.
    if (fit_ != Fit::None) refresh();
}

// ---------------------------------------------------------------- window

PreviewWindow::PreviewWindow(Report* report, QWidget* parent)
    : QDialog(parent),
      report_(report),
      view_(new PageView),
      bar_(new QToolBar),
      pageLabel_(new QLabel),
      zoomLabel_(new QLabel) {
    setWindowTitle(report->previewOptions.caption.isEmpty() ? tx("preview.caption") : report->previewOptions.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Wide enough for every button of the bar, as tall as a portrait sheet
    // likes, within the screen it opens on.
    QSize size(1080, 1000);
    if (const QScreen* sc = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(sc->availableGeometry().size() - QSize(40, 60));
    // On a screen with 1366 x 728 pixels free, the limit is 1326 x 668 and the window opens at
    // 1080 x 668.
    resize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(view_, 1);

    const int buttons = report->previewOptions.buttons;
    QStyle* st = style();
    // The desktop's icon where its theme has one, Qt's own otherwise.
    auto icon = [&](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(theme), st->standardIcon(fallback));
    };
    // Makes one toolbar action. `text` is a language id that tx() turns into the caption, while
    // `name` becomes the object name by which action() and updatePage() find it again. The key, if
    // there is one, is also shown in the tooltip.
    auto add = [&](const char* name, const char* text, const QIcon& ic, bool shown, const QKeySequence& key,
                   auto slot) {
        QAction* a = bar_->addAction(ic, tx(text));
        a->setObjectName(QLatin1String(name));
        a->setToolTip(key.isEmpty() ? tx(text) : tx(text) + QStringLiteral(" (") +
                                                     key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        a->setVisible(shown);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The keys work whichever widget of the window has the focus.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // A button with its caption, framed like a push button.
    auto asButton = [&](QAction* a) {
        // The bar creates the tool button when the action is added, so this can only run on an
        // action that add() has returned.
        if (auto* b = qobject_cast<QToolButton*>(bar_->widgetForAction(a))) {
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setAutoRaise(false);
            b->setMinimumHeight(28);
        }
    };
    // Buttons not asked for are still created and merely hidden, so action() finds them all the
    // same.
    const bool print = buttons & PreviewPrint;
    const bool exp = buttons & PreviewExport;
    const bool nav = buttons & PreviewNavigation;
    // Zoom is always offered: the print sites ask for print, export and
    // navigation (1033), and a sheet is not readable on every screen without it.
    const bool zoom = true;
    asButton(add("print", "preview.print", icon("document-print", QStyle::SP_FileDialogDetailedView), print,
                 QKeySequence::Print, [this] { printClicked(); }));
    asButton(add("export", "preview.export", icon("document-save", QStyle::SP_DialogSaveButton), exp, {},
                 [this] { exportClicked(); }));
    if (print || exp) bar_->addSeparator();
    add("first", "preview.first", icon("go-first", QStyle::SP_MediaSkipBackward), nav,
        QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { view_->setPage(0); });
    add("prior", "preview.prior", icon("go-previous", QStyle::SP_MediaSeekBackward), nav, QKeySequence(Qt::Key_PageUp),
        [this] { view_->setPage(view_->page() - 1); });
    QAction* label = bar_->addWidget(pageLabel_);
    // A widget in a toolbar is shown or hidden through the action that addWidget() returns, not
    // through the widget itself.
    label->setVisible(nav);
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    add("next", "preview.next", icon("go-next", QStyle::SP_MediaSeekForward), nav, QKeySequence(Qt::Key_PageDown),
        [this] { view_->setPage(view_->page() + 1); });
    add("last", "preview.last", icon("go-last", QStyle::SP_MediaSkipForward), nav, QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { view_->setPage(view_->pageCount() - 1); });
    if (nav) bar_->addSeparator();
    add("zoomOut", "preview.zoomOut", icon("zoom-out", QStyle::SP_ArrowDown), zoom, QKeySequence::ZoomOut,
        [this] { view_->setZoom(view_->zoom() / 1.25); });
    QAction* zoomLabel = bar_->addWidget(zoomLabel_);
    zoomLabel->setVisible(zoom);
    zoomLabel_->setContentsMargins(6, 0, 6, 0);
    // Room for the widest figure, so the buttons beside it do not shift as the zoom changes.
    zoomLabel_->setMinimumWidth(zoomLabel_->fontMetrics().horizontalAdvance(QStringLiteral("8888 %")) + 12);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    add("zoomIn", "preview.zoomIn", icon("zoom-in", QStyle::SP_ArrowUp), zoom, QKeySequence::ZoomIn,
        [this] { view_->setZoom(view_->zoom() * 1.25); });
    asButton(add("fitWidth", "preview.fitWidth", icon("zoom-fit-best", QStyle::SP_TitleBarMaxButton), zoom, {},
                 [this] { view_->fitWidth(); }));
    asButton(add("fitPage", "preview.fitPage", icon("zoom-original", QStyle::SP_TitleBarNormalButton), zoom, {},
                 [this] { view_->fitPage(); }));
    if (zoom) bar_->addSeparator();
    asButton(add("close", "preview.close", icon("window-close", QStyle::SP_DialogCloseButton), true, {},
                 [this] { reject(); }));

    // Connected before setReport() below, whose first refresh() already sends the fitted zoom.
    connect(view_, &PageView::zoomChanged, this,
            [this](double z) { zoomLabel_->setText(QStringLiteral("%1 %").arg(qRound(z * 100))); });
    connect(view_, &PageView::pageChanged, this, [this] { updatePage(); });
    // The view keeps this address, so the report must outlive the window's use of it.
    view_->setReport(&report->prepared());
    updatePage();
}

// Null when no action has that name; updatePage() checks for it.
QAction* PreviewWindow::action(const QString& name) const {
    for (QAction* a : bar_->actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

QString PreviewWindow::pageText() const { return pageLabel_->text(); }

QString PreviewWindow::zoomText() const { return zoomLabel_->text(); }

// Pages count from 0 inside and from 1 in the label. Without sheets the label gets 0 and 0, and
// both end tests hold (0 <= 0 and 0 >= -1), so all four navigation buttons are disabled.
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
    // The suggested name is the first of these that is not empty: the PDF title, the layout's
    // name, a general text.
    QString suggested = report_->pdfInfo.title;
    if (suggested.isEmpty()) suggested = report_->layout().name;
    if (suggested.isEmpty()) suggested = tx("report.document");
    const QString file = Report::runSaveDialog(this, suggested + QStringLiteral(".pdf"));
    // No file chosen: the export ends without a message.
    if (file.isEmpty()) return;
    if (report_->exportPdf(file)) kit::MSGINFO(tx("preview.exported").arg(file), {}, this);
}

}  // namespace report
