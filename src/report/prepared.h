#pragma once
// A prepared report: its sheets, each a list of items placed in millimetres,
// ready to be painted on any device (preview, printer, PDF) alike. Line
// breaks are decided once, when the report is prepared, so every device
// shows the same lines.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <vector>

#include "report/richtext.h"
#include "report/template.h"

class QPainter;

namespace report {

struct ItemStyle {
    QFont font;
    double lineHeight = 4;  // mm
    QColor color = Qt::black;
    QColor fill;
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    double padding = 0.5;
    double lineWidth = 0.2;
    double radius = 0;
    bool keepAspect = true;
    bool center = true;
};

enum class ItemKind { Text, Line, Rect, Image, RichText };

struct PreparedItem {
    ItemKind kind = ItemKind::Text;
    QRectF rect;  // mm on the sheet; a line runs from topLeft to bottomRight
    const ItemStyle* style = nullptr;
    QStringList lines;
    std::shared_ptr<const QImage> image;
    // RichText: the document and the part of it this item shows, from
    // `richFrom` mm down for the item's height less its padding.
    std::shared_ptr<const RichDoc> rich;
    double richFrom = 0;
};

struct PreparedPage {
    QSizeF size;  // mm, as the sheet lies
    QMarginsF margins;  // mm: the template's margins around the sheet's contents
    std::shared_ptr<const QImage> background;
    std::vector<PreparedItem> items;
    // The sheet's text, line by line as placed (tests, search).
    QString text() const;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    std::vector<std::shared_ptr<const ItemStyle>> styles;  // what the items point to
};

// Paints one sheet with the painter's device resolution; the painter's
// origin is the sheet's top left corner.
void paintPage(QPainter& painter, const PreparedPage& page);

// Line breaks of a text in a box `width` mm wide; without wrap only the
// text's own line breaks count.
QStringList breakLines(const QString& text, const QFont& font, double width, bool wrap);
// The height of one line of the font, in mm.
double lineHeightOf(const QFont& font);

}  // namespace report
