/*
 * Turns template bytes into a Template tree and writes such a tree back as XML or as a zlib
 * stream. On the way in, parseTemplate has templateXml settle the form of the bytes, readTree load
 * the whole XML into XNode nodes, and the read functions walk those nodes from Report down to the
 * single objects. An Attrs for the element records which attributes were asked for, and its done()
 * refuses the rest, so it must come after the last read. Faults in the content travel up as
 * TemplateError and become the text in ParseResult. The write functions mirror the readers and
 * leave out most values that equal the defaults.
 */
#include "report/template.h"

#include <zlib.h>

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

#include "report/language.h"

namespace report {

namespace {

// ---------------------------------------------------------------- compression

qsizetype skipBomAndBlanks(const QByteArray& d) {
    // Gives the index of the first byte that is neither part of a UTF-8 byte order mark nor a
    // blank, or the size of the data when nothing else is there. Callers must compare the result
    // with the size before they index with it.
    qsizetype i = 0;
    if (d.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < d.size() && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
    return i;
}

// Tests two bytes for the start of a zlib stream: the first must be 0x78, and both read as one
// big-endian number must divide by 31. For 78 9C that is 30876 = 31 * 996, so it passes; 78 9D
// leaves 1 and fails. Data too short to hold both bytes at `i` gives false.
bool zlibHeaderAt(const QByteArray& d, qsizetype i) {
    if (d.size() < i + 2) return false;
    const auto b0 = static_cast<unsigned char>(d[i]);
    const auto b1 = static_cast<unsigned char>(d[i + 1]);
    return b0 == 0x78 && ((b0 << 8) | b1) % 31 == 0;
}

// Unpacks the zlib stream that starts at `offset`, which must lie within the data; templateXml
// makes sure of it by testing the header there first. The result is all or nothing: bytes already
// unpacked are dropped when the stream turns out damaged or cut short.
std::optional<QByteArray> inflate(const QByteArray& in, qsizetype offset) {
    // The zeroed struct makes zlib use its own allocators and tells inflateInit that there is no
    // input yet.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    // zlib's input pointer may be declared without const; the input is only read, so the cast does
    // not let the shared bytes change.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData() + offset));
    zs.avail_in = static_cast<uInt>(in.size() - offset);
    QByteArray out;
    char buf[16384];
    int rc = Z_OK;
    // Each turn unpacks up to 16384 bytes into `buf` and appends what was produced. A full buffer
    // with no input left still needs another turn, because zlib may be holding back output that
    // did not fit.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        // The leading :: picks zlib's function; without it the name would mean the function we are
        // in.
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buf, static_cast<qsizetype>(sizeof buf - zs.avail_out));
        // Input used up while the buffer still has room means that zlib wants bytes that do not
        // exist. `rc` is still Z_OK here, so the test after the loop turns this into a failure.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated
    }
    // Runs on every way out of the loop, ahead of the result test, so that zlib's state is
    // released for broken streams as well.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// ---------------------------------------------------------------- the XML tree

struct XNode {
    // One element with its attributes, its own character data and its child elements in document
    // order. `line` is where the reader stood once it had read the start tag, and is what error
    // messages quote.
    QString tag;
    QXmlStreamAttributes attrs;
    QString text;
    std::vector<XNode> children;
    qint64 line = 0;
};

// Thrown from any depth of the readers and caught in parseTemplate, which puts the line and the
// text together. It does not derive from std::exception, so a handler for that type would miss it.
class TemplateError {
public:
    TemplateError(qint64 at, QString text) : line(at), what(std::move(text)) {}
    qint64 line;
    QString what;
};

// The reader must stand on a start element; on return it stands on the matching end element. Each
// nested start element is handed to a recursive call that consumes its own end, so the first end
// element seen here belongs to `n`. A reader error ends the loop too and leaves a partial tree, so
// the caller has to check hasError() before using it.
XNode readTree(QXmlStreamReader& r) {
    XNode n;
    n.tag = r.name().toString();
    n.attrs = r.attributes();
    n.line = r.lineNumber();
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            n.children.push_back(readTree(r));
        } else if (r.isCharacters()) {
            // Character data may arrive in several pieces and on both sides of a child: a<b/>c
            // gives "ac". Only Text objects use it later; in other elements it is ignored, which
            // is how indentation passes unnoticed.
            n.text += r.text();
        } else if (r.isEndElement()) {
            break;
        }
    }
    return n;
}

// Reads the attributes of one element and refuses those it does not know.
class Attrs {
public:
    // Keeps a reference to the node, which must therefore outlive this object.
    explicit Attrs(const XNode& n) : n_(n) {}
    ~Attrs() = default;

    // Marks the name as known even when the attribute is absent. The other getters go through
    // here, so merely asking for an attribute is what makes it legal on the element.
    bool has(const char* name) {
        used_.insert(QLatin1String(name));
        return n_.attrs.hasAttribute(QLatin1String(name));
    }
    QString str(const char* name, const QString& fallback = {}) {
        return has(name) ? n_.attrs.value(QLatin1String(name)).toString() : fallback;
    }
    // The fallback stands in only for a missing attribute. One that is present but empty, not a
    // number, infinite or NaN is an error.
    double num(const char* name, double fallback) {
        if (!has(name)) return fallback;
        bool ok = false;
        const double v = str(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) bad(name);
        return v;
    }
    // Accepts several spellings of yes and no in any letter case; any other value, an empty one
    // included, is an error.
    bool flag(const char* name, bool fallback) {
        if (!has(name)) return fallback;
        const QString v = str(name).trimmed().toLower();
        if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("si") ||
            v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no")) return false;
        // bad() never returns, so no value is needed at the end of the function.
        bad(name);
    }
    // Distinguishes three cases: a missing attribute gives the fallback, an empty value or "none"
    // gives an invalid color that means no color, and anything else must be a color Qt can read.
    QColor color(const char* name, const QColor& fallback) {
        if (!has(name)) return fallback;
        const QString v = str(name).trimmed();
        if (v.isEmpty() || v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return {};
        QColor c = QColor::fromString(v);
        if (!c.isValid()) bad(name);
        return c;
    }
    [[noreturn]] void bad(const char* name) const {
        throw TemplateError(n_.line, tx("template.badValue")
                                         .arg(QLatin1String(name), n_.attrs.value(QLatin1String(name)).toString(),
                                              n_.tag));
    }
    // Call once every attribute has been read.
    void done() const {
        // Compares what the element carries with what was asked for. A misspelt name, or an
        // attribute read only for another object kind, stops the parse here instead of being
        // dropped silently.
        for (const QXmlStreamAttribute& a : n_.attrs) {
            if (!used_.contains(a.name().toString()))
                throw TemplateError(n_.line, tx("template.unknownAttribute").arg(a.name().toString(), n_.tag));
        }
    }

private:
    const XNode& n_;
    QSet<QString> used_;
};

[[noreturn]] void unknownElement(const XNode& n, const QString& parent) {
    throw TemplateError(n.line, tx("template.unknownElement").arg(n.tag, parent));
}

// These names must agree with the kinds told apart in readObject and with the tag table in
// writeObject; a new kind needs all three.
bool isObjectTag(const QString& t) {
    return t == QLatin1String("Text") || t == QLatin1String("Line") || t == QLatin1String("Rect") ||
           t == QLatin1String("Picture") || t == QLatin1String("RichText");
}

// Fills an object from its element. Attributes shared by all kinds come first, then those of its
// own kind, so wrap on a Line, for example, stays unasked for and done() refuses it. Most
// fallbacks are the field's current value, which keeps the defaults in ReportObject.
ReportObject readObject(const XNode& n) {
    ReportObject o;
    Attrs a(n);
    if (n.tag == QLatin1String("Text")) o.kind = ObjectKind::Text;
    else if (n.tag == QLatin1String("Line")) o.kind = ObjectKind::Line;
    else if (n.tag == QLatin1String("Rect")) o.kind = ObjectKind::Rect;
    else if (n.tag == QLatin1String("Picture")) o.kind = ObjectKind::Picture;
    else o.kind = ObjectKind::RichText;
    o.name = a.str("name");
    o.rect = QRectF(a.num("left", 0), a.num("top", 0), a.num("width", 0), a.num("height", 0));
    o.visible = a.str("visible");
    o.fitBand = a.flag("fitBand", false);
    o.atBottom = a.flag("atBottom", false);
    switch (o.kind) {
        case ObjectKind::Text: {
            const QString al = a.str("align", QStringLiteral("left")).toLower();
            // "justify" is accepted but kept as left, so it is not there any more when the
            // template is written again.
            if (al == QLatin1String("left") || al == QLatin1String("justify")) o.align = HAlign::Left;
            else if (al == QLatin1String("center")) o.align = HAlign::Center;
            else if (al == QLatin1String("right")) o.align = HAlign::Right;
            else a.bad("align");
            const QString va = a.str("valign", QStringLiteral("top")).toLower();
            if (va == QLatin1String("top")) o.valign = VAlign::Top;
            else if (va == QLatin1String("center")) o.valign = VAlign::Center;
            else if (va == QLatin1String("bottom")) o.valign = VAlign::Bottom;
            else a.bad("valign");
            o.font.family = a.str("font", o.font.family);
            o.font.size = a.num("size", o.font.size);
            if (o.font.size <= 0) a.bad("size");
            o.font.bold = a.flag("bold", false);
            o.font.italic = a.flag("italic", false);
            o.font.underline = a.flag("underline", false);
            o.color = a.color("color", o.color);
            o.fill = a.color("fill", {});
            if (a.has("frame")) {
                // Sides add up in any order, separated by blanks: "left top" sets two of them.
                // "none" and an empty value set nothing and do not clear a side named before.
                for (const QString& side : a.str("frame").toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (side == QLatin1String("all")) o.frameLeft = o.frameTop = o.frameRight = o.frameBottom = true;
                    else if (side == QLatin1String("left")) o.frameLeft = true;
                    else if (side == QLatin1String("top")) o.frameTop = true;
                    else if (side == QLatin1String("right")) o.frameRight = true;
                    else if (side == QLatin1String("bottom")) o.frameBottom = true;
                    else if (side != QLatin1String("none")) a.bad("frame");
                }
            }
            o.frameWidth = a.num("frameWidth", o.frameWidth);
            o.frameColor = a.color("frameColor", o.frameColor);
            o.wrap = a.flag("wrap", true);
            o.stretch = a.flag("stretch", false);
            o.padding = a.num("padding", o.padding);
            o.picture = a.str("picture");
            o.text = n.text;
            o.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            break;
        }
        case ObjectKind::Line:
        case ObjectKind::Rect:
            o.lineWidth = a.num("lineWidth", o.lineWidth);
            o.color = a.color("color", o.color);
            if (o.kind == ObjectKind::Rect) {
                o.fill = a.color("fill", {});
                o.radius = a.num("radius", 0);
            }
            break;
        case ObjectKind::Picture:
        case ObjectKind::RichText:
            o.file = a.str("file");
            o.expr = a.str("expr");
            if (o.kind == ObjectKind::Picture) {
                o.keepAspect = a.flag("keepAspect", true);
                o.center = a.flag("center", true);
            } else {
                o.font.family = a.str("font", o.font.family);
                o.font.size = a.num("size", o.font.size);
                if (o.font.size <= 0) a.bad("size");
                o.color = a.color("color", o.color);
                o.stretch = a.flag("stretch", false);
                o.padding = a.num("padding", o.padding);
            }
            break;
    }
    a.done();
    // Objects hold no elements, so the first child found ends the parse.
    for (const XNode& c : n.children) unknownElement(c, n.tag);
    return o;
}

// The common attributes of a band; the caller reads its own first.
void readBandAttrs(Attrs& a, Band& b) {
    b.name = a.str("name");
    b.height = a.num("height", 0);
    if (b.height < 0) a.bad("height");
    b.visible = a.str("visible");
    b.stretch = a.flag("stretch", true);
}

// For bands without attributes of their own; anything beyond the common ones is refused.
Band readBand(const XNode& n) {
    Band b;
    Attrs a(n);
    readBandAttrs(a, b);
    a.done();
    for (const XNode& c : n.children) {
        if (!isObjectTag(c.tag)) unknownElement(c, n.tag);
        b.objects.push_back(readObject(c));
    }
    return b;
}

// The condition must hold more than blanks. A second Header or Footer replaces the one read before
// it.
Group readGroup(const XNode& n) {
    Group g;
    Attrs a(n);
    g.condition = a.str("condition");
    if (g.condition.trimmed().isEmpty())
        throw TemplateError(n.line, tx("template.missingAttribute").arg(QStringLiteral("condition"), n.tag));
    g.newPage = a.flag("newPage", false);
    g.repeatHeader = a.flag("repeatHeader", false);
    a.done();
    for (const XNode& c : n.children) {
        if (c.tag == QLatin1String("Header")) g.header = readBand(c);
        else if (c.tag == QLatin1String("Footer")) g.footer = readBand(c);
        else unknownElement(c, n.tag);
    }
    return g;
}

// Serves master and detail bands alike. Only a detail may have key and order, and only a master
// may have groups; used on the wrong one they are refused as unknown. Details can hold further
// details, which come back through this function.
DataBand readData(const XNode& n, bool detail) {
    DataBand d;
    Attrs a(n);
    d.dataSet = a.str("dataset");
    if (d.dataSet.trimmed().isEmpty())
        throw TemplateError(n.line, tx("template.missingAttribute").arg(QStringLiteral("dataset"), n.tag));
    d.filter = a.str("filter");
    if (detail) {
        d.key = a.str("key");
        d.order = a.str("order");
    }
    d.newPage = a.flag("newPage", false);
    readBandAttrs(a, d);
    a.done();
    for (const XNode& c : n.children) {
        // Objects, groups and details go into separate lists. Order is kept within each list, but
        // not how the kinds were mixed in the file.
        if (isObjectTag(c.tag)) d.objects.push_back(readObject(c));
        else if (c.tag == QLatin1String("Group") && !detail) d.groups.push_back(readGroup(c));
        else if (c.tag == QLatin1String("DetailData")) d.details.push_back(readData(c, true));
        else if (c.tag == QLatin1String("Footer")) d.footer = readBand(c);
        else unknownElement(c, n.tag);
    }
    return d;
}

// Takes one number for all sides or four in the order left, top, right, bottom: "5" gives 5 on
// each side, "10 5 10 20" gives 20 at the bottom. Two or three numbers, or a negative one, are
// errors; without the attribute each margin is 10 mm.
QMarginsF readMargins(Attrs& a) {
    if (!a.has("margins")) return {10, 10, 10, 10};
    const QStringList parts = a.str("margins").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<double> v;
    for (const QString& p : parts) {
        bool ok = false;
        v.push_back(p.toDouble(&ok));
        if (!ok || v.back() < 0) a.bad("margins");
    }
    if (v.size() == 1) return {v[0], v[0], v[0], v[0]};
    if (v.size() == 4) return {v[0], v[1], v[2], v[3]};
    a.bad("margins");
}

Page readPage(const XNode& n) {
    Page p;
    Attrs a(n);
    p.paper = a.str("paper", QStringLiteral("A4"));
    // An empty paper name is allowed and leaves the page at its default size of 210 x 297 unless
    // width or height follows.
    if (!p.paper.isEmpty()) {
        p.size = paperSize(p.paper);
        if (!p.size.isValid()) a.bad("paper");
    }
    // An explicit size wins over the paper name, which is cleared so that writeTemplate writes the
    // numbers. A side left out takes its A4 length: width="100" alone gives 100 x 297.
    if (a.has("width") || a.has("height")) {
        p.paper.clear();
        p.size = QSizeF(a.num("width", 210), a.num("height", 297));
        if (p.size.width() <= 0 || p.size.height() <= 0) a.bad("width");
    }
    const QString o = a.str("orientation", QStringLiteral("portrait")).toLower();
    // Only the flag is set; `size` stays as read and Page::sheetSize() swaps the sides.
    if (o == QLatin1String("landscape")) p.landscape = true;
    else if (o != QLatin1String("portrait")) a.bad("orientation");
    p.margins = readMargins(a);
    p.background = a.str("background");
    a.done();
    for (const XNode& c : n.children) {
        if (c.tag == QLatin1String("ReportTitle")) {
            p.title = readBand(c);
        } else if (c.tag == QLatin1String("PageHeader")) {
            // Read here and not through readBand, whose done() would refuse onFirstPage. That flag
            // is kept in the page, not in the band.
            Attrs h(c);
            p.headerOnFirstPage = h.flag("onFirstPage", true);
            Band b;
            readBandAttrs(h, b);
            h.done();
            for (const XNode& oc : c.children) {
                if (!isObjectTag(oc.tag)) unknownElement(oc, c.tag);
                b.objects.push_back(readObject(oc));
            }
            p.header = std::move(b);
        } else if (c.tag == QLatin1String("MasterData")) {
            // Data bands are collected in file order, whereas the title, header, summary and
            // footer exist once and a later one replaces an earlier one.
            p.data.push_back(readData(c, false));
        } else if (c.tag == QLatin1String("Summary")) {
            // Same pattern as the page header, because of atBottom.
            Attrs s(c);
            p.summaryAtBottom = s.flag("atBottom", false);
            Band b;
            readBandAttrs(s, b);
            s.done();
            for (const XNode& oc : c.children) {
                if (!isObjectTag(oc.tag)) unknownElement(oc, c.tag);
                b.objects.push_back(readObject(oc));
            }
            p.summary = std::move(b);
        } else if (c.tag == QLatin1String("PageFooter")) {
            p.footer = readBand(c);
        } else if (c.tag == QLatin1String("Overlay")) {
            // An overlay takes no attributes, so done() is called without asking for any.
            Attrs(c).done();
            for (const XNode& oc : c.children) {
                if (!isObjectTag(oc.tag)) unknownElement(oc, c.tag);
                p.overlay.push_back(readObject(oc));
            }
        } else {
            unknownElement(c, n.tag);
        }
    }
    return p;
}

// Checks the root's name first, so that other well-formed XML gets a message of its own.
Template readReport(const XNode& n) {
    if (n.tag != QLatin1String("Report")) throw TemplateError(n.line, tx("template.notReport").arg(n.tag));
    Template t;
    Attrs a(n);
    t.name = a.str("name");
    a.done();
    for (const XNode& c : n.children) {
        if (c.tag == QLatin1String("Page")) {
            t.pages.push_back(readPage(c));
        } else if (c.tag == QLatin1String("Relation")) {
            Attrs r(c);
            Relation rel{r.str("parent"), r.str("field"), r.str("child"), r.str("order")};
            r.done();
            // The order may be left out; the other three are required, and one message names them
            // all.
            if (rel.parent.isEmpty() || rel.field.isEmpty() || rel.child.isEmpty())
                throw TemplateError(c.line, tx("template.missingAttribute")
                                                .arg(QStringLiteral("parent, field, child"), c.tag));
            t.relations.push_back(rel);
        } else {
            unknownElement(c, n.tag);
        }
    }
    return t;
}

// ---------------------------------------------------------------- writing

QString num(double v) { return QString::number(v, 'g', 10); }

// An invalid color becomes "none", which Attrs::color turns back into an invalid one. The form is
// #rrggbb, without alpha.
QString colorText(const QColor& c) { return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("none"); }

// Writes the attributes that readObject accepts for the kind, and no others, since a stray one
// would make the file unreadable.
void writeObject(QXmlStreamWriter& w, const ReportObject& o) {
    // Indexed by the value of ObjectKind, so the order must be that of the enum.
    static const char* const tags[] = {"Text", "Line", "Rect", "Picture", "RichText"};
    w.writeStartElement(QLatin1String(tags[static_cast<int>(o.kind)]));
    // A fresh object to compare with. Values equal to its own are left out, and readObject falls
    // back on the same defaults; changing a default in ReportObject therefore changes what
    // existing files mean.
    const ReportObject d;
    if (!o.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("left"), num(o.rect.left()));
    w.writeAttribute(QStringLiteral("top"), num(o.rect.top()));
    w.writeAttribute(QStringLiteral("width"), num(o.rect.width()));
    w.writeAttribute(QStringLiteral("height"), num(o.rect.height()));
    if (!o.visible.isEmpty()) w.writeAttribute(QStringLiteral("visible"), o.visible);
    if (o.fitBand) w.writeAttribute(QStringLiteral("fitBand"), QStringLiteral("1"));
    if (o.atBottom) w.writeAttribute(QStringLiteral("atBottom"), QStringLiteral("1"));
    switch (o.kind) {
        case ObjectKind::Text: {
            // Left is the default and never gets here, so what is not Center must be Right.
            if (o.align != d.align)
                w.writeAttribute(QStringLiteral("align"),
                                 o.align == HAlign::Center ? QStringLiteral("center") : QStringLiteral("right"));
            if (o.valign != d.valign)
                w.writeAttribute(QStringLiteral("valign"),
                                 o.valign == VAlign::Center ? QStringLiteral("center") : QStringLiteral("bottom"));
            if (o.font.family != d.font.family) w.writeAttribute(QStringLiteral("font"), o.font.family);
            if (o.font.size != d.font.size) w.writeAttribute(QStringLiteral("size"), num(o.font.size));
            if (o.font.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
            if (o.font.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
            if (o.font.underline) w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
            if (o.color != d.color) w.writeAttribute(QStringLiteral("color"), colorText(o.color));
            if (o.fill.isValid()) w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
            if (o.hasFrame()) {
                QStringList sides;
                if (o.frameLeft && o.frameTop && o.frameRight && o.frameBottom) {
                    sides << QStringLiteral("all");
                } else {
                    if (o.frameLeft) sides << QStringLiteral("left");
                    if (o.frameTop) sides << QStringLiteral("top");
                    if (o.frameRight) sides << QStringLiteral("right");
                    if (o.frameBottom) sides << QStringLiteral("bottom");
                }
                w.writeAttribute(QStringLiteral("frame"), sides.join(QLatin1Char(' ')));
            }
            if (o.frameWidth != d.frameWidth) w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
            if (o.frameColor != d.frameColor) w.writeAttribute(QStringLiteral("frameColor"), colorText(o.frameColor));
            if (!o.wrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("0"));
            if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
            if (o.padding != d.padding) w.writeAttribute(QStringLiteral("padding"), num(o.padding));
            if (!o.picture.isEmpty()) w.writeAttribute(QStringLiteral("picture"), o.picture);
            // Must follow the last attribute, because the writer closes the start tag once content
            // begins.
            w.writeCharacters(o.text);
            break;
        }
        case ObjectKind::Line:
        case ObjectKind::Rect:
            if (o.lineWidth != d.lineWidth) w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
            if (o.color != d.color) w.writeAttribute(QStringLiteral("color"), colorText(o.color));
            if (o.kind == ObjectKind::Rect) {
                if (o.fill.isValid()) w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
                if (o.radius != 0) w.writeAttribute(QStringLiteral("radius"), num(o.radius));
            }
            break;
        case ObjectKind::Picture:
        case ObjectKind::RichText:
            if (!o.file.isEmpty()) w.writeAttribute(QStringLiteral("file"), o.file);
            if (!o.expr.isEmpty()) w.writeAttribute(QStringLiteral("expr"), o.expr);
            if (o.kind == ObjectKind::Picture) {
                if (!o.keepAspect) w.writeAttribute(QStringLiteral("keepAspect"), QStringLiteral("0"));
                if (!o.center) w.writeAttribute(QStringLiteral("center"), QStringLiteral("0"));
            } else {
                if (o.font.family != d.font.family) w.writeAttribute(QStringLiteral("font"), o.font.family);
                if (o.font.size != d.font.size) w.writeAttribute(QStringLiteral("size"), num(o.font.size));
                if (o.color != d.color) w.writeAttribute(QStringLiteral("color"), colorText(o.color));
                if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
                if (o.padding != d.padding) w.writeAttribute(QStringLiteral("padding"), num(o.padding));
            }
            break;
    }
    w.writeEndElement();
}

// Height is written even when 0; stretch only when off, as bands have it on by default.
void writeBandAttrs(QXmlStreamWriter& w, const Band& b) {
    if (!b.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    if (!b.visible.isEmpty()) w.writeAttribute(QStringLiteral("visible"), b.visible);
    if (!b.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("0"));
}

void writeObjects(QXmlStreamWriter& w, const Band& b) {
    for (const ReportObject& o : b.objects) writeObject(w, o);
}

void writeBand(QXmlStreamWriter& w, const char* tag, const Band& b) {
    w.writeStartElement(QLatin1String(tag));
    writeBandAttrs(w, b);
    writeObjects(w, b);
    w.writeEndElement();
}

// `detail` chooses the tag. The band attributes are written out here, with dataset and the others
// between name and height, so an attribute added to writeBandAttrs has to be added here too.
void writeData(QXmlStreamWriter& w, const DataBand& d, bool detail) {
    w.writeStartElement(detail ? QStringLiteral("DetailData") : QStringLiteral("MasterData"));
    if (!d.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), d.name);
    w.writeAttribute(QStringLiteral("dataset"), d.dataSet);
    if (!d.filter.isEmpty()) w.writeAttribute(QStringLiteral("filter"), d.filter);
    if (!d.key.isEmpty()) w.writeAttribute(QStringLiteral("key"), d.key);
    if (!d.order.isEmpty()) w.writeAttribute(QStringLiteral("order"), d.order);
    if (d.newPage) w.writeAttribute(QStringLiteral("newPage"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("height"), num(d.height));
    if (!d.visible.isEmpty()) w.writeAttribute(QStringLiteral("visible"), d.visible);
    if (!d.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("0"));
    // The order of the list is the nesting of the groups, outermost first, and has to survive the
    // round trip.
    for (const Group& g : d.groups) {
        w.writeStartElement(QStringLiteral("Group"));
        w.writeAttribute(QStringLiteral("condition"), g.condition);
        if (g.newPage) w.writeAttribute(QStringLiteral("newPage"), QStringLiteral("1"));
        if (g.repeatHeader) w.writeAttribute(QStringLiteral("repeatHeader"), QStringLiteral("1"));
        if (g.header) writeBand(w, "Header", *g.header);
        if (g.footer) writeBand(w, "Footer", *g.footer);
        w.writeEndElement();
    }
    writeObjects(w, d);
    for (const DataBand& c : d.details) writeData(w, c, true);
    if (d.footer) writeBand(w, "Footer", *d.footer);
    w.writeEndElement();
}

}  // namespace

// ---------------------------------------------------------------- public

QSizeF paperSize(const QString& name) {
    // Keys are in capitals because the lookup trims and upper-cases the name: " Letter " finds
    // LETTER. A new entry in mixed case would never be found.
    static const QHash<QString, QSizeF> sizes = {
        {QStringLiteral("A3"), {297, 420}},       {QStringLiteral("A4"), {210, 297}},
        {QStringLiteral("A5"), {148, 210}},       {QStringLiteral("LETTER"), {215.9, 279.4}},
        {QStringLiteral("LEGAL"), {215.9, 355.6}},
    };
    // The default QSizeF is invalid, which readPage uses to refuse an unknown name.
    return sizes.value(name.trimmed().toUpper(), QSizeF());
}

// Judges by the leading bytes alone and does not unpack, so true does not mean that the stream is
// whole.
bool isCompressed(const QByteArray& data) {
    const qsizetype i = skipBomAndBlanks(data);
    if (i < data.size() && data[i] == '<') return false;
    return zlibHeaderAt(data, 0) || zlibHeaderAt(data, 4);
}

// Plain text comes back unchanged, byte order mark and leading blanks included. Bytes of neither
// form also give nothing.
std::optional<QByteArray> templateXml(const QByteArray& data) {
    const qsizetype i = skipBomAndBlanks(data);
    if (i < data.size() && data[i] == '<') return data;
    // The bare stream is tried before the one behind a length. Once a header matches, the outcome
    // of that attempt is final and the other offset is not tried.
    if (zlibHeaderAt(data, 0)) return inflate(data, 0);
    if (zlibHeaderAt(data, 4)) return inflate(data, 4);  // qCompress: a length first
    return std::nullopt;
}

// Exactly one of the two result fields is filled: each failure sets `error` and leaves `tmpl`
// empty.
ParseResult parseTemplate(const QByteArray& data) {
    ParseResult res;
    if (data.trimmed().isEmpty()) {
        res.error = tx("template.empty");
        return res;
    }
    const std::optional<QByteArray> xml = templateXml(data);
    if (!xml) {
        // templateXml gives nothing for two reasons; looking at the header again tells a damaged
        // stream from bytes of an unknown kind.
        res.error = tx(isCompressed(data) ? "template.badCompressed" : "template.unknownFormat");
        return res;
    }
    // Moves past the declaration and any comments to the root element, where readTree has to
    // start.
    QXmlStreamReader r(*xml);
    while (!r.atEnd() && !r.isStartElement()) r.readNext();
    if (r.hasError() || !r.isStartElement()) {
        res.error = tx("template.xml").arg(r.lineNumber()).arg(r.errorString());
        return res;
    }
    XNode root = readTree(r);
    // Tested before the tree is interpreted, so broken XML is reported ahead of a wrong attribute,
    // even one that stands earlier in the file.
    if (r.hasError()) {
        res.error = tx("template.xml").arg(r.lineNumber()).arg(r.errorString());
        return res;
    }
    // The assignment happens only when the whole tree has been accepted, so a half-read template
    // never reaches the caller.
    try {
        res.tmpl = readReport(root);
    } catch (const TemplateError& e) {
        res.error = tx("template.line").arg(e.line).arg(e.what);
    }
    return res;
}

QByteArray writeTemplate(const Template& t) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The indentation falls between elements, where the readers ignore character data.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Report"));
    if (!t.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), t.name);
    for (const Relation& r : t.relations) {
        w.writeStartElement(QStringLiteral("Relation"));
        w.writeAttribute(QStringLiteral("parent"), r.parent);
        w.writeAttribute(QStringLiteral("field"), r.field);
        w.writeAttribute(QStringLiteral("child"), r.child);
        if (!r.order.isEmpty()) w.writeAttribute(QStringLiteral("order"), r.order);
        w.writeEndElement();
    }
    for (const Page& p : t.pages) {
        w.writeStartElement(QStringLiteral("Page"));
        // Either the name or the two lengths, never both, because on reading a length would
        // override the name.
        if (!p.paper.isEmpty()) {
            w.writeAttribute(QStringLiteral("paper"), p.paper);
        } else {
            w.writeAttribute(QStringLiteral("width"), num(p.size.width()));
            w.writeAttribute(QStringLiteral("height"), num(p.size.height()));
        }
        if (p.landscape) w.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
        const QMarginsF& m = p.margins;
        // Written even at the default, always as four numbers in the order readMargins expects.
        w.writeAttribute(QStringLiteral("margins"), QStringLiteral("%1 %2 %3 %4")
                                                        .arg(num(m.left()), num(m.top()), num(m.right()),
                                                             num(m.bottom())));
        if (!p.background.isEmpty()) w.writeAttribute(QStringLiteral("background"), p.background);
        if (p.title) writeBand(w, "ReportTitle", *p.title);
        // Written out here, not with writeBand, since onFirstPage comes from the page.
        if (p.header) {
            w.writeStartElement(QStringLiteral("PageHeader"));
            if (!p.headerOnFirstPage) w.writeAttribute(QStringLiteral("onFirstPage"), QStringLiteral("0"));
            writeBandAttrs(w, *p.header);
            writeObjects(w, *p.header);
            w.writeEndElement();
        }
        for (const DataBand& d : p.data) writeData(w, d, false);
        if (p.summary) {
            w.writeStartElement(QStringLiteral("Summary"));
            if (p.summaryAtBottom) w.writeAttribute(QStringLiteral("atBottom"), QStringLiteral("1"));
            writeBandAttrs(w, *p.summary);
            writeObjects(w, *p.summary);
            w.writeEndElement();
        }
        if (p.footer) writeBand(w, "PageFooter", *p.footer);
        if (!p.overlay.empty()) {
            w.writeStartElement(QStringLiteral("Overlay"));
            for (const ReportObject& o : p.overlay) writeObject(w, o);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray compressTemplate(const QByteArray& xml) {
    // `size` goes in as the room available, the largest the result can be, and comes back as the
    // bytes used; the array is cut to that afterwards.
    uLongf size = compressBound(static_cast<uLong>(xml.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    // The stream starts with 0x78, so templateXml recognises it at offset 0. A failure gives an
    // empty array.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(xml.constData()),
                  static_cast<uLong>(xml.size()), 6) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

}  // namespace report
