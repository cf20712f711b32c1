/*
 * Breaks text into lines and paints finished sheets. Measuring happens on one fixed device at 1200
 * dpi, whatever the output is, so breakLines() gives the same lines for screen, printer and PDF.
 * paintPage() later converts the items' millimetres to the resolution of the painter's device and
 * draws them in list order, later ones over earlier ones. It takes the lines as they are and never
 * breaks them again. The measuring device and the font metrics are created on first use and shared
 * by all later calls.
 */
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <map>

#include "report/prepared.h"

namespace report {

namespace {

// Text is measured once, on a device fine enough that its metrics scale to
// any other: 1200 dots per inch.
constexpr double kMeasureDpi = 1200;

// Only the image's resolution matters, so 4 x 4 pixels are enough: 1200 dpi is 47244 dots per
// metre. It is made once and never freed.
const QPaintDevice* measureDevice() {
    static QImage* img = [] {
        auto* i = new QImage(4, 4, QImage::Format_RGB32);
        const int dpm = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
        i->setDotsPerMeterX(dpm);
        i->setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

// At 1200 dpi, 10 mm are about 472.4 pixels.
double pxToMm(double px) { return px / kMeasureDpi * 25.4; }
double mmToPx(double mm) { return mm / 25.4 * kMeasureDpi; }

// Metrics per font: a report uses a handful of fonts over many lines.
// Kept for the whole run: font data must not be released after the
// application object is gone.
const QFontMetricsF& metrics(const QFont& font) {
    static auto* cache = new std::map<QString, QFontMetricsF>;
    const QString key = font.key();
    auto it = cache->find(key);
    if (it == cache->end()) it = cache->emplace(key, QFontMetricsF(font, measureDevice())).first;
    // The reference stays good as the cache grows, because a std::map does not move its entries.
    return it->second;
}

// Fills each line with as many words as fit and appends the lines to `out`. In a fixed-width font
// with room for 10 characters, "the quick brown fox" becomes "the quick" and "brown fox".
void breakParagraph(const QString& par, const QFontMetricsF& fm, double widthPx, QStringList& out) {
    // A paragraph that fits is kept as it is, repeated spaces included; in one that has to be
    // broken, the split below reduces them to single spaces.
    if (fm.horizontalAdvance(par) <= widthPx) {
        out << par;
        return;
    }
    const QStringList words = par.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString line;
    for (const QString& word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fm.horizontalAdvance(candidate) <= widthPx) {
            line = candidate;
            continue;
        }
        // The word does not fit behind the current line, so that line is finished and the word is
        // tried on one of its own.
        if (!line.isEmpty()) out << line;
        line.clear();
        if (fm.horizontalAdvance(word) <= widthPx) {
            line = word;
            continue;
        }
        // A word wider than the box: cut it where it overflows.
        QString piece;
        for (QChar c : word) {
            // The first character is taken even if it alone is too wide, so every piece holds at
            // least one and no empty line arises.
            if (!piece.isEmpty() && fm.horizontalAdvance(piece + c) > widthPx) {
                out << piece;
                piece.clear();
            }
            piece += c;
        }
        // The rest of a cut word stays open for the next words: with room for 10 characters, 23
        // letters give two full lines and start a third with 3.
        line = piece;
    }
    if (!line.isEmpty() || out.isEmpty()) out << line;
}

}  // namespace

QStringList breakLines(const QString& text, const QFont& font, double width, bool wrap) {
    QStringList out;
    const QStringList pars = text.split(QLatin1Char('\n'));
    // The split keeps empty parts, so even an empty text gives one line.
    if (!wrap) return pars;
    const QFontMetricsF& fm = metrics(font);
    // A box of zero or negative width counts as one pixel.
    const double w = std::max(1.0, mmToPx(width));
    for (const QString& par : pars) {
        // An empty paragraph stays as a blank line and keeps its height when painted.
        if (par.isEmpty()) {
            out << par;
            continue;
        }
        breakParagraph(par, fm, w, out);
    }
    return out;
}

double lineHeightOf(const QFont& font) { return pxToMm(metrics(font).lineSpacing()); }

QString PreparedPage::text() const {
    QStringList out;
    for (const PreparedItem& it : items)
        if (it.kind == ItemKind::Text || it.kind == ItemKind::RichText) out << it.lines.join(QLatin1Char('\n'));
    return out.join(QLatin1Char('\n'));
}

// Takes its scale from the device alone: about 3.78 pixels per mm at 96 dpi, 47.24 at 1200. A
// transform or clip set by the caller, as in paintOnPage(), stays in force on top of it, and the
// painter's state is restored at the end.
void paintPage(QPainter& p, const PreparedPage& page) {
    const double dpiX = p.device()->logicalDpiX();
    const double dpiY = p.device()->logicalDpiY();
    const double kx = dpiX / 25.4;
    const double ky = dpiY / 25.4;
    auto px = [&](const QRectF& mm) {
        return QRectF(mm.left() * kx, mm.top() * ky, mm.width() * kx, mm.height() * ky);
    };
    auto penOf = [&](const QColor& c, double widthMm) {
        QPen pen(c);
        // At least one pixel, so thin lines do not fade: 0.2 mm would be 0.76 pixels at 96 dpi,
        // but is 9.4 at 1200.
        pen.setWidthF(std::max(1.0, widthMm * kx));
        // Lines end exactly at their coordinates instead of reaching half a pen width further.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    };
    // A text's or rich text's box: only the sides its style asks for.
    auto drawFrame = [&](const ItemStyle& s, const QRectF& r) {
        if (!(s.frameLeft || s.frameTop || s.frameRight || s.frameBottom)) return;
        p.setPen(penOf(s.frameColor, s.frameWidth));
        if (s.frameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (s.frameTop) p.drawLine(r.topLeft(), r.topRight());
        if (s.frameRight) p.drawLine(r.topRight(), r.bottomRight());
        if (s.frameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    };

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);

    if (page.background && !page.background->isNull())
        p.drawImage(px(QRectF(QPointF(0, 0), page.size)), *page.background);

    for (const PreparedItem& it : page.items) {
        // Each item needs a style. The pointer is only borrowed from the report's `styles`, so the
        // report must still exist while its pages are painted.
        const ItemStyle& s = *it.style;
        const QRectF r = px(it.rect);
        switch (it.kind) {
            case ItemKind::Text: {
                if (s.fill.isValid()) p.fillRect(r, s.fill);
                // The text stays inside its box: a long value is cut at the
                // box's edge instead of running into the next column.
                p.save();
                // Intersecting keeps the clip of the caller, which paintOnPage() uses for the
                // chosen margins.
                p.setClipRect(r, Qt::IntersectClip);
                p.setFont(s.font);
                p.setPen(s.color);
                const double lh = s.lineHeight * ky;
                const double pad = s.padding * kx;
                const double padY = s.padding * ky;
                const double block = lh * static_cast<double>(it.lines.size());
                double y = r.top() + padY;
                // Three lines of 4 mm in a box 20 mm high start 4 mm down. A block taller than the
                // box starts above it and is cut at both ends.
                if (s.valign == VAlign::Center) y = r.top() + (r.height() - block) / 2;
                else if (s.valign == VAlign::Bottom) y = r.bottom() - padY - block;
                const Qt::Alignment h = s.align == HAlign::Right    ? Qt::AlignRight
                                        : s.align == HAlign::Center ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
                for (const QString& line : it.lines) {
                    if (!line.isEmpty())
                        p.drawText(QRectF(r.left() + pad, y, std::max(1.0, r.width() - 2 * pad), lh),
                                   static_cast<int>(h | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip,
                                   line);
                    // Empty lines are not drawn but still take their height.
                    y += lh;
                }
                // The clip ends before the frame is drawn, since half of the frame's pen lies
                // outside the box and would be cut.
                p.restore();
                drawFrame(s, r);
                break;
            }
            case ItemKind::RichText: {
                if (s.fill.isValid()) p.fillRect(r, s.fill);
                if (it.rich) {
                    const QRectF inner = r.adjusted(s.padding * kx, s.padding * ky, -s.padding * kx, -s.padding * ky);
                    paintRich(p, *it.rich, it.richFrom, inner, kx, ky);
                }
                drawFrame(s, r);
                break;
            }
            case ItemKind::Line:
                p.setPen(penOf(s.color, s.lineWidth));
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ItemKind::Rect: {
                // Without this test a width of 0 would still give a line, as penOf() never goes
                // below one pixel.
                p.setPen(s.lineWidth > 0 && s.color.isValid() ? penOf(s.color, s.lineWidth) : QPen(Qt::NoPen));
                p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
                if (s.radius > 0) p.drawRoundedRect(r, s.radius * kx, s.radius * ky);
                else p.drawRect(r);
                p.setBrush(Qt::NoBrush);
                break;
            }
            case ItemKind::Image: {
                if (!it.image || it.image->isNull()) break;
                QRectF target = r;
                // An image of 400 x 200 pixels in a 30 x 30 mm box becomes 30 x 15 mm, with 7.5 mm
                // free above and below if centred, else at the top left. Without `keepAspect` it
                // is stretched to the box.
                if (s.keepAspect) {
                    QSizeF sz = QSizeF(it.image->size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.topLeft(), sz);
                    if (s.center) target.moveCenter(r.center());
                }
                p.drawImage(target, *it.image);
                break;
            }
        }
    }
    p.restore();
}

}  // namespace report
