#pragma once
// Report templates: the layout of a report, read from and written to the
// project's own XML text, plain or zlib-compressed (the form is told by the
// content: '<' opens plain text, a zlib stream opens with 0x78; a stream
// behind qCompress's four-byte length is read too). Compressed templates are
// written as a bare zlib stream.
//
//   <Report name="Magazzino">
//     <Relation parent="Righe" field="CODICE" child="Magazzi" order="CODICE"/>
//     <Page paper="A4" orientation="portrait" margins="10 10 10 10" background="Resource/carta.png">
//       <ReportTitle height="12"> objects </ReportTitle>
//       <PageHeader height="10" onFirstPage="1"> ... </PageHeader>
//       <MasterData name="Righe" dataset="Magazzi" height="5" filter="..." visible="...">
//         <Group condition="Magazzi.CATEG" newPage="0" repeatHeader="1">
//           <Header height="7"> ... </Header>
//           <Footer height="7"> ... </Footer>
//         </Group>
//         objects of the row
//         <DetailData name="..." dataset="RigheDdt" key="Ddtdli.N_DOC" order="N_DOC" height="5">
//           objects of the detail row
//           <Footer height="6"> after the detail rows of one master row </Footer>
//         </DetailData>
//         <Footer height="6"> after the last row </Footer>
//       </MasterData>
//       <Summary height="30" atBottom="1"> ... </Summary>
//       <PageFooter height="8"> ... </PageFooter>
//       <Overlay> objects placed on every sheet of the page, by page position </Overlay>
//     </Page>
//   </Report>
//
// Lengths are millimetres; object positions are from the band's top left
// corner (the overlay's from the page's margins). Every band takes
// height, visible (an expression; the band is left out when false) and
// stretch (grow to fit its stretching objects). A data band's rows come from
// its data set from top to end; a detail band with a key is limited, for
// each master row, to the rows whose active order key (or that of `order`)
// equals the key's value. A relation makes `child` seek `parent`'s field
// (in the child's order `order`) at each row of a walk over `parent`.
//
// Objects (all take name, left, top, width, height, visible, fitBand, atBottom):
//   <Text align="left|center|right" valign="top|center|bottom" font="DejaVu Sans"
//         size="9" bold="1" italic="1" underline="1" color="#000000" fill="#e8e8e8"
//         frame="all|left top right bottom" frameWidth="0.2" frameColor="#000000"
//         wrap="1" stretch="1" fitBand="1" padding="0.8" picture="@E 9,999.99">text with [expressions]</Text>
//   <Line width="..." height="0" lineWidth="0.2" color="..."/>   from (left,top) to (left+width,top+height)
//   <Rect lineWidth="0.2" color="..." fill="..." radius="0"/>
//   <Picture file="Resource/logo.png" expr="RAGIONE.LOGO" keepAspect="1" center="1"/>
//   <RichText file="..." expr="..."/>   an RTF file, shown as its plain text for now
// stretch grows the object to fit its text and moves the objects below it
// down; fitBand makes an object as tall as its band; atBottom keeps it as
// far from the band's bottom as it was (a rule under a row that grew);
// picture formats the numbers of its expressions.

#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace report {

enum class ObjectKind { Text, Line, Rect, Picture, RichText };

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;  // mm, from the band's (the overlay's: the margins') top left
    QString visible;
    bool fitBand = false;   // as tall as its band, from its top
    bool atBottom = false;  // keeps its distance from the band's bottom as the band grows

    // Text
    QString text;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    FontSpec font;
    QColor color = Qt::black;
    QColor fill;  // invalid: none
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    bool wrap = true;
    bool stretch = false;
    double padding = 0.5;
    QString picture;

    // Line, Rect
    double lineWidth = 0.2;
    double radius = 0;

    // Picture, RichText: a file path, or an expression giving one
    QString file;
    QString expr;
    bool keepAspect = true;
    bool center = true;

    bool hasFrame() const { return frameLeft || frameTop || frameRight || frameBottom; }
};

struct Band {
    QString name;
    double height = 0;
    QString visible;
    bool stretch = true;
    std::vector<ReportObject> objects;
};

struct Group {
    QString condition;
    bool newPage = false;       // each group after the first starts a new page
    bool repeatHeader = false;  // the header again at the top of each new page
    std::optional<Band> header;
    std::optional<Band> footer;
};

struct DataBand : Band {
    QString dataSet;
    QString filter;  // rows for which it is false are left out
    QString key;     // detail bands: the master's value that limits the rows
    QString order;   // the order the key scopes (by name); the active one when empty
    bool newPage = false;  // each row after the first starts a new page
    std::vector<Group> groups;       // outermost first
    std::vector<DataBand> details;   // printed after each row, in turn
    std::optional<Band> footer;
};

struct Relation {
    QString parent, field, child, order;
};

struct Page {
    QString paper = QStringLiteral("A4");  // A3 A4 A5 Letter Legal, or empty with size
    QSizeF size{210, 297};                 // mm, portrait
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};
    QString background;
    std::optional<Band> title;
    std::optional<Band> header;
    bool headerOnFirstPage = true;
    std::vector<DataBand> data;
    std::optional<Band> summary;
    bool summaryAtBottom = false;
    std::optional<Band> footer;
    std::vector<ReportObject> overlay;

    QSizeF sheetSize() const { return landscape ? size.transposed() : size; }
};

struct Template {
    QString name;
    std::vector<Relation> relations;
    std::vector<Page> pages;
};

// The parsed template, or an error in the system's words ("riga 12: ...").
struct ParseResult {
    std::optional<Template> tmpl;
    QString error;
};

// Plain or compressed bytes, as a file or a memo holds them.
ParseResult parseTemplate(const QByteArray& data);
// Whether the bytes are a compressed template.
bool isCompressed(const QByteArray& data);
// The template's text (UTF-8 XML), or nothing when the bytes are compressed
// and do not inflate.
std::optional<QByteArray> templateXml(const QByteArray& data);

QByteArray writeTemplate(const Template& t);
QByteArray compressTemplate(const QByteArray& xml);

// A4 and friends in millimetres, portrait; an invalid size for unknown names.
QSizeF paperSize(const QString& name);

}  // namespace report
