#pragma once
// Rich-text objects show an RTF file through the kit's RTF reader. The
// document is laid out once for the object's width; a stretching object
// runs over as many sheets as it needs, cut between lines.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QRectF;
class QTextDocument;

namespace report {

struct RichDoc {
    std::unique_ptr<QTextDocument> doc;
    double width = 0;   // mm
    double height = 0;  // mm, the whole document
    struct Line {
        double top, bottom;  // mm
        QString text;
    };
    std::vector<Line> lines;  // in document order
    std::vector<double> cuts;  // mm, ascending: where a sheet may end
    RichDoc();
    ~RichDoc();
};

// The RTF (or plain text) file laid out `width` mm wide; an empty document
// for a file that cannot be read.
std::shared_ptr<const RichDoc> layoutRichText(const QString& file, double width);
// The document itself laid out `width` mm wide (taken over).
std::shared_ptr<const RichDoc> layoutRichText(std::unique_ptr<QTextDocument> doc, double width);

// Where a part that starts at `from` ends, at most at `to`: the lowest cut
// between lines not past `to`; `from` itself when no line fits.
double richCut(const RichDoc& d, double from, double to);
// The lines that start between `from` and `to`.
QStringList richLines(const RichDoc& d, double from, double to);
// Paints the part [from, from + rect's height) into `rect` (device pixels,
// `mmToPx` device pixels per millimetre).
void paintRich(QPainter& p, const RichDoc& d, double from, const QRectF& rect, double mmToPxX, double mmToPxY);

}  // namespace report
