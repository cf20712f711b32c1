#include "shell/formshape.h"

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace shell {

namespace {

struct KeyRange {
    int lo[3];
    int hi[3];
    bool transparent(QRgb p) const {
        const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int i = 0; i < 3; ++i)
            if (c[i] < lo[i] || c[i] > hi[i]) return false;
        return true;
    }
};

KeyRange keyRange(QRgb key) {
    KeyRange r{};
    const int k[3] = {qRed(key), qGreen(key), qBlue(key)};
    for (int i = 0; i < 3; ++i) {
        r.lo[i] = k[i];
        r.hi[i] = std::min(k[i] + kShapeTolerance, 255);
    }
    return r;
}

// The rows are scanned top to bottom and each row left to right, so the
// rectangles come in the banded order a region is made of. A row whose runs
// are those of the row above lengthens that row's rectangles instead, which
// keeps the list in the region's own (coalesced) form.
class RegionBuilder {
public:
    void addRow(int y, const std::vector<std::pair<int, int>>& runs) {
        if (runs.empty()) {
            prev_.clear();
            return;
        }
        if (runs == prev_ && prevFirst_ + runs.size() == rects_.size() && prevBottom_ == y) {
            for (size_t i = prevFirst_; i < rects_.size(); ++i) rects_[i].setBottom(y);
            prevBottom_ = y + 1;
            return;
        }
        if (rects_.size() + runs.size() > static_cast<size_t>(kShapeFlush)) flush();
        prevFirst_ = rects_.size();
        for (const auto& [left, right] : runs) rects_.emplace_back(left, y, right - left, 1);
        prev_ = runs;
        prevBottom_ = y + 1;
    }
    QRegion finish() {
        flush();
        return std::move(region_);
    }

private:
    void flush() {
        if (rects_.empty()) return;
        QRegion part;
        part.setRects(rects_.data(), static_cast<int>(rects_.size()));
        region_ = region_.isEmpty() ? part : region_.united(part);
        rects_.clear();
        prev_.clear();
    }
    std::vector<QRect> rects_;
    QRegion region_;
    std::vector<std::pair<int, int>> prev_;  // the last row's runs, [left, right)
    size_t prevFirst_ = 0;
    int prevBottom_ = -1;
};

}  // namespace

std::optional<QRegion> shapeRegion(const QImage& bitmap, QRgb keyColour) {
    if (bitmap.isNull()) return std::nullopt;
    // Alpha plays no part: only the colour counts, as in a plain bitmap.
    const QImage img = bitmap.convertToFormat(QImage::Format_RGB32);
    const KeyRange key = keyRange(keyColour);
    const int w = img.width();
    RegionBuilder builder;
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        runs.clear();
        int x = 0;
        while (x < w) {
            while (x < w && key.transparent(row[x])) ++x;
            if (x == w) break;
            const int left = x;
            while (x < w && !key.transparent(row[x])) ++x;
            runs.emplace_back(left, x);
        }
        builder.addRow(y, runs);
    }
    return builder.finish();
}

void SETFORMSHAPE(QWidget* form, const QImage& bitmap, QRgb keyColour) {
    if (!form) return;
    const std::optional<QRegion> region = shapeRegion(bitmap, keyColour);
    if (!region) {
        form->clearMask();
    } else if (region->isEmpty()) {
        // An empty mask would mean "no mask"; a pixel outside the window
        // leaves nothing of it visible, as the picture asks.
        form->setMask(QRegion(-1, -1, 1, 1));
    } else {
        form->setMask(*region);
    }
    form->update();
}

bool SETFORMSHAPE(QWidget* form, const QString& bitmapFile, QRgb keyColour) {
    QImageReader reader(bitmapFile);
    reader.setDecideFormatFromContent(true);
    const QImage img = reader.read();
    SETFORMSHAPE(form, img, keyColour);
    return !img.isNull();
}

// --- dragging ------------------------------------------------------------------

namespace {

// Moves the window with the mouse while the left button is held, for
// platforms that refuse the system move (no window manager, offscreen).
class MouseDrag : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (!window_) return stop();
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!(m->buttons() & Qt::LeftButton)) return stop();
            // Seen by the window and again by the widget: the same place both times.
            window_->move(startWindow_ + (m->globalPosition().toPoint() - startMouse_));
        } else if (e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            stop();
        }
        return false;  // the widgets still see every event
    }
    void start(QWidget* window, const QPoint& globalPos) {
        window_ = window;
        startMouse_ = globalPos;
        startWindow_ = window->pos();
        if (!active_) qApp->installEventFilter(this);
        active_ = true;
    }
    bool stop() {
        if (active_) qApp->removeEventFilter(this);
        active_ = false;
        window_ = nullptr;
        return false;
    }
    bool active() const { return active_; }

private:
    QPointer<QWidget> window_;
    QPoint startMouse_;
    QPoint startWindow_;
    bool active_ = false;
};

MouseDrag& mouseDrag() {
    static auto* d = new MouseDrag;  // lives as long as the application
    return *d;
}

}  // namespace

void dragWindow(QWidget* window, const QPoint& globalPos) {
    if (!window || !qApp) return;
    window = window->window();
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) return;
    mouseDrag().start(window, globalPos);
}

bool draggingWindow() { return mouseDrag().active(); }

}  // namespace shell
