/*
 * Lays out a rich text document at a fixed width, finds the heights where it may be split between
 * sheets, and paints one part of it. layoutRichText() measures the lines once and stores their
 * positions and the cuts in a RichDoc. richCut() then picks where a part ends, and richLines() and
 * paintRich() give the text and the drawing of that part. Positions in a RichDoc are in
 * millimetres from the top of the document; Qt's layout works in document units, so values are
 * converted on the way in and out.
 */
#include "report/richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "kit/rtf.h"

namespace report {

namespace {

// The document's own units, 96 to the inch, on a device of that resolution
// whatever the screen: the same lines on every workstation.
const QPaintDevice* layoutDevice() {
    static QImage* img = [] {
        auto* i = new QImage(4, 4, QImage::Format_RGB32);
        // QImage takes whole dots per metre: 96 / 0.0254 is 3779.53, rounded to 3780. The image
        // only supplies this resolution and is kept until the program ends.
        const int dpm = static_cast<int>(96 / 0.0254 + 0.5);
        i->setDotsPerMeterX(dpm);
        i->setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

constexpr double kUnitsPerMm = kit::kDocUnitsPerMm;

}  // namespace

RichDoc::RichDoc() = default;
RichDoc::~RichDoc() = default;

std::shared_ptr<const RichDoc> layoutRichText(std::unique_ptr<QTextDocument> doc, double width) {
    auto d = std::make_shared<RichDoc>();
    d->doc = std::move(doc);
    d->width = width;
    QTextDocument& t = *d->doc;
    t.setUseDesignMetrics(true);
    t.setDocumentMargin(0);
    // The device must be set before anything is measured, as it decides the font metrics and so
    // the line breaks.
    t.documentLayout()->setPaintDevice(const_cast<QPaintDevice*>(layoutDevice()));
    // At least one unit wide, because Qt reads a negative width as no width limit.
    t.setTextWidth(std::max(1.0, width * kUnitsPerMm));
    QAbstractTextDocumentLayout* lay = t.documentLayout();
    d->height = lay->documentSize().height() / kUnitsPerMm;
    for (QTextBlock b = t.begin(); b.isValid(); b = b.next()) {
        const QRectF br = lay->blockBoundingRect(b);
        const QTextLayout* tl = b.layout();
        if (!tl) continue;
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const double top = (br.top() + line.y()) / kUnitsPerMm;
            d->lines.push_back({top, top + line.height() / kUnitsPerMm,
                                b.text().mid(line.textStart(), line.textLength()).replace(QChar::LineSeparator,
                                                                                          QLatin1Char(' '))});
        }
    }
    // A sheet may end below a line that no other line straddles (cells
    // side by side end together).
    std::vector<RichDoc::Line> byTop = d->lines;
    // Cells side by side give lines out of order. With lines at 0-5, 0-4 and 5-10, reach is 5
    // after the first two and the third starts there, so the cuts are 5 and 10.
    std::stable_sort(byTop.begin(), byTop.end(), [](const auto& a, const auto& b) { return a.top < b.top; });
    double reach = 0;
    for (size_t i = 0; i < byTop.size(); ++i) {
        reach = std::max(reach, byTop[i].bottom);
        if (i + 1 == byTop.size() || byTop[i + 1].top >= reach - 1e-6) d->cuts.push_back(reach);
    }
    // Space below the last line still belongs to the document, and one without lines gets its
    // height as the only cut. The cuts stay in ascending order, which richCut() needs for its
    // binary search.
    if (d->cuts.empty() || d->cuts.back() < d->height - 1e-6) d->cuts.push_back(d->height);
    return d;
}

std::shared_ptr<const RichDoc> layoutRichText(const QString& file, double width) {
    auto doc = std::make_unique<QTextDocument>();
    if (!file.isEmpty()) kit::loadRtfFile(file, *doc);
    return layoutRichText(std::move(doc), width);
}

double richCut(const RichDoc& d, double from, double to) {
    // Takes the last cut not beyond "to". With cuts at 5, 10 and 15, from 5 to 12 gives 10, but
    // from 5 to 9 gives 5 again: returning "from" means nothing more fits.
    auto it = std::upper_bound(d.cuts.begin(), d.cuts.end(), to + 1e-6);
    if (it == d.cuts.begin()) return from;
    const double c = *std::prev(it);
    return c > from + 1e-6 ? c : from;
}

QStringList richLines(const RichDoc& d, double from, double to) {
    QStringList out;
    // A line belongs to the part its top lies in, so one starting exactly at a cut is listed in
    // the following part only.
    for (const RichDoc::Line& l : d.lines)
        if (l.top >= from - 1e-6 && l.top < to - 1e-6) out << l.text;
    return out;
}

void paintRich(QPainter& p, const RichDoc& d, double from, const QRectF& rect, double kx, double ky) {
    p.save();
    // Set before the painter is moved and scaled, because rect is in the caller's coordinates;
    // intersecting keeps any clip already there.
    p.setClipRect(rect, Qt::IntersectClip);
    p.translate(rect.topLeft());
    // kx and ky are device units per millimetre, so from here on drawing is in document units. The
    // next step lifts the document until "from" meets the top of rect.
    p.scale(kx / kUnitsPerMm, ky / kUnitsPerMm);
    p.translate(0, -from * kUnitsPerMm);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // A line that touches the part's edge belongs to the neighbouring part.
    const double eps = 0.05;
    ctx.clip = QRectF(0, from * kUnitsPerMm + eps, d.width * kUnitsPerMm,
                      std::max(eps, rect.height() / ky * kUnitsPerMm - 2 * eps));
    // Text without a colour of its own takes the palette's, so black keeps it independent of the
    // screen's theme.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    d.doc->documentLayout()->draw(&p, ctx);
    p.restore();
}

}  // namespace report
