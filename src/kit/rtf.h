#pragma once
// The program's RTF reader and writer over QTextDocument: the rich-text
// editor, the quote text sections, the stamp and the reports' rich-text
// objects all read and write through here.
//
// Read and written: Windows-1252 text with \'xx, \uN with its fallback,
// fonts, sizes, colours, highlight, bold, italic, strike-out, super- and
// subscript, the editor's underline styles, alignment, indents, spacing,
// line spacing, page breaks, \pn and \ls lists, tables, PNG and JPEG
// pictures, page size and margins. A metafile or device-independent bitmap
// picture is read as a grey placeholder of its size. Bytes that do not
// begin with "{\rtf" are plain Windows-1252 text.

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>

class QTextDocument;

namespace kit {

// The editor's underline styles, numbered as the rich-edit control numbers
// them (what the editor's underline list offers).
enum class Underline : int {
    None = 0,
    Single = 1,
    Dotted = 4,
    Dash = 5,
    DashDot = 6,
    DashDotDot = 7,
    Wave = 8,
    Thick = 9,
};
void setUnderline(QTextCharFormat& f, Underline u);
Underline underlineOf(const QTextCharFormat& f);

// Page size and margins, in millimetres.
struct RtfPage {
    QSizeF size{210, 297};
    QMarginsF margins{25, 25, 25, 25};  // left, top, right, bottom
    bool operator==(const RtfPage&) const = default;
};

// Whether the bytes are RTF (they begin with "{\rtf").
bool isRtf(const QByteArray& data);

// Replaces the document's content with the RTF (or plain text) `data`;
// `page` receives the page setup the file states (unchanged when it states
// none).
void readRtf(const QByteArray& data, QTextDocument& doc, RtfPage* page = nullptr);

// The document as RTF; `page` when given is written as its page setup.
QByteArray writeRtf(const QTextDocument& doc, const RtfPage* page = nullptr);

// The document as plain Windows-1252 text, paragraphs on lines of their own.
QByteArray writePlainText(const QTextDocument& doc);

// Reads an RTF (or plain text) file; false when it cannot be read.
bool loadRtfFile(const QString& path, QTextDocument& doc, RtfPage* page = nullptr);

// Document units per millimetre: how the reader lays out indents, column
// widths and picture sizes (the document's own pixels, 96 to the inch).
constexpr double kDocUnitsPerMm = 96.0 / 25.4;

}  // namespace kit
