/*
 * Checks the reading and writing of RTF through QTextDocument. Some tests build a document with a
 * cursor, send it through roundTrip(), which writes it to bytes and reads those into a second
 * document, and compare the second with what was put in. Others feed hand-written bytes to the
 * reader, so that a mistake shared by writer and reader cannot cancel out, and one lets
 * LibreOffice produce the file. Formats are looked up by text with formatOf(), which takes the
 * first match, so the texts inside one document have to be distinct.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "kit/rtf.h"

namespace {

// The first character format of the text `needle` in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& needle) {
    const QTextCursor c = doc.find(needle);
    // A text that is not found gives an empty format instead of a failure, so the caller's own
    // expectations have to notice it.
    if (c.isNull()) return {};
    QTextCursor at(c);
    // A cursor's charFormat() describes the character before it. One step past the start therefore
    // gives the first character of the match; at the start itself it could give the format of the
    // preceding run.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

// The caller supplies `out` because a QTextDocument cannot be copied. `written` is the page handed
// to the writer and `page` receives what the reader found; both may be null when a test is not
// about the page.
QTextDocument* roundTrip(const QTextDocument& doc, QTextDocument& out, kit::RtfPage* page = nullptr,
                         const kit::RtfPage* written = nullptr) {
    kit::readRtf(kit::writeRtf(doc, written), out, page);
    return &out;
}

// Returns an encoded PNG and not a QImage, since the picture test stores the encoded bytes as the
// document's resource and decodes them again at the end.
QByteArray pngBytes(QSize size, QColor color) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

TEST(Rtf, EscapedBytesAndUnicodeWithItsFallbackReadAsTheirCharacters) {
    QTextDocument doc;
    kit::readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 perch\\'e0 costa 5 \\u8364?, \\uc2\\u8364xx fine\\par}",
                 doc);
    // The closing \par ends the paragraph without opening an empty one, so there is no line break
    // at the end.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("perchà costa 5 €, € fine"));
}

TEST(Rtf, BytesThatAreNotRtfAreWindows1252PlainText) {
    QTextDocument doc;
    // Without the {\rtf opening the bytes are taken literally: the braces and the "\rtf" further
    // on stay in the text, 0xE0 becomes "à", and CR LF counts as one line break.
    kit::readRtf("citt\xe0\r\nseconda riga {non \\rtf}", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("città\nseconda riga {non \\rtf}"));
}

TEST(Rtf, BoldItalicFontsSizesAndColoursSurviveARoundTrip) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Liberation Serif")});
    f.setFontPointSize(14);
    f.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("grassetto"), f);
    QTextCharFormat g;
    g.setFontFamilies({QStringLiteral("Liberation Sans")});
    g.setFontPointSize(9);
    g.setFontItalic(true);
    g.setForeground(QColor(200, 10, 20));
    g.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral(" corsivo"), g);
    // This run sets nothing but the vertical position, so it shows superscript surviving on its
    // own, without a font or size beside it.
    QTextCharFormat s;
    s.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(QStringLiteral("apice"), s);
    QTextDocument back;
    roundTrip(doc, back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("grassetto corsivoapice"));
    const QTextCharFormat b = formatOf(back, QStringLiteral("grassetto"));
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    // Each run is also checked for what it must not have, since a style left switched on in the
    // RTF would spread to the text after it.
    EXPECT_FALSE(b.fontItalic());
    EXPECT_EQ(b.fontPointSize(), 14);
    EXPECT_EQ(b.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    const QTextCharFormat i = formatOf(back, QStringLiteral("corsivo"));
    EXPECT_TRUE(i.fontItalic());
    EXPECT_NE(i.fontWeight(), QFont::Bold);
    EXPECT_EQ(i.fontPointSize(), 9);
    // The two colours differ in each component, so foreground and background cannot be swapped
    // unnoticed.
    EXPECT_EQ(i.foreground().color(), QColor(200, 10, 20));
    EXPECT_EQ(i.background().color(), QColor(255, 255, 0));
    EXPECT_EQ(formatOf(back, QStringLiteral("apice")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(Rtf, EveryUnderlineStyleOfTheEditorSurvivesARoundTrip) {
    const kit::Underline styles[] = {kit::Underline::Single,     kit::Underline::Dotted, kit::Underline::Dash,
                                     kit::Underline::DashDot,    kit::Underline::DashDotDot,
                                     kit::Underline::Wave,       kit::Underline::Thick};
    QTextDocument doc;
    QTextCursor c(&doc);
    for (kit::Underline u : styles) {
        QTextCharFormat f;
        kit::setUnderline(f, u);
        // The tag carries the number of the style, so that formatOf() can find the run later. The
        // closing bracket keeps "[s1]" from matching inside "[s10]".
        c.insertText(QStringLiteral("[s%1]").arg(static_cast<int>(u)), f);
        // A plain blank ends the underline after each tag, which the last check of this test
        // relies on.
        c.insertText(QStringLiteral(" "), QTextCharFormat());
    }
    QTextDocument back;
    roundTrip(doc, back);
    for (kit::Underline u : styles) {
        const QTextCharFormat f = formatOf(back, QStringLiteral("[s%1]").arg(static_cast<int>(u)));
        EXPECT_EQ(kit::underlineOf(f), u) << static_cast<int>(u);
        // Qt's own underline style must be set as well, because that is what gets drawn; the kit's
        // value alone would not show on screen.
        EXPECT_NE(f.underlineStyle(), QTextCharFormat::NoUnderline);
    }
    // The search stops at the first blank, just after the first underlined tag, so this shows that
    // the underline ends where it should.
    EXPECT_EQ(kit::underlineOf(formatOf(back, QStringLiteral(" "))), kit::Underline::None);
}

TEST(Rtf, NumberedAndBulletedListsSurviveARoundTrip) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("prima"));
    QTextListFormat num;
    num.setStyle(QTextListFormat::ListUpperRoman);
    c.createList(num);
    // A new block inherits the block format, list membership included, so "seconda" becomes the
    // second item of the same list.
    c.insertBlock();
    c.insertText(QStringLiteral("seconda"));
    c.insertBlock();
    QTextBlockFormat plain;
    // List membership is part of the block format, so replacing it with an empty one takes this
    // paragraph out of the list. The block inserted after "fuori" then starts outside as well, and
    // createList() gives it a list of its own.
    c.setBlockFormat(plain);
    c.insertText(QStringLiteral("fuori"));
    c.insertBlock();
    c.insertText(QStringLiteral("punto"));
    QTextListFormat bul;
    bul.setStyle(QTextListFormat::ListDisc);
    c.createList(bul);

    QTextDocument back;
    roundTrip(doc, back);
    ASSERT_EQ(back.blockCount(), 4);
    const QTextBlock b0 = back.begin();
    ASSERT_NE(b0.textList(), nullptr);
    EXPECT_EQ(b0.textList()->format().style(), QTextListFormat::ListUpperRoman);
    // Both paragraphs must belong to the same list object. Two separate lists would each start at
    // "I." and the second item would not read "II.".
    EXPECT_EQ(b0.next().textList(), b0.textList());
    EXPECT_EQ(b0.textList()->itemText(b0.next()), QStringLiteral("II."));
    EXPECT_EQ(b0.next().next().textList(), nullptr);
    const QTextBlock b3 = b0.next().next().next();
    ASSERT_NE(b3.textList(), nullptr);
    EXPECT_EQ(b3.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(b3.text(), QStringLiteral("punto"));
}

TEST(Rtf, OldStyleParagraphNumberingIsReadAsAList) {
    QTextDocument doc;
    // \pntext holds the number as ready text for readers that do not know \pn, so it has to be
    // dropped; keeping it would give "1.", a tab and then "uno". The second paragraph repeats the
    // same \pn and continues the list, while \pard and the bullet kind start another.
    kit::readRtf("{\\rtf1\\ansi{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}uno\\par"
                 "{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}due\\par"
                 "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}tre\\par}",
                 doc);
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("uno\ndue\ntre"));
    const QTextBlock b = doc.begin();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(b.next().textList(), b.textList());
    ASSERT_NE(b.next().next().textList(), nullptr);
    EXPECT_EQ(b.next().next().textList()->format().style(), QTextListFormat::ListDisc);
}

TEST(Rtf, ATableSurvivesARoundTripWithItsCellsAndWidths) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("sopra"));
    QTextTableFormat tf;
    // The widths differ so that a mix-up of the columns would show.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 200)});
    QTextTable* t = c.insertTable(2, 2, tf);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a1"));
    t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b1"));
    t->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("a2"));
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("b2"));
    // insertTable() leaves the cursor in the first cell. Without this move "sotto" would be added
    // to cell a1 and not below the table.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("sotto"));

    QTextDocument back;
    roundTrip(doc, back);
    QTextTable* bt = nullptr;
    // Tables are child frames of the root frame. For a plain block currentFrame() is null, which
    // qobject_cast passes on as null.
    for (auto it = back.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* tt = qobject_cast<QTextTable*>(it.currentFrame())) bt = tt;
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->rows(), 2);
    EXPECT_EQ(bt->columns(), 2);
    // Selects from the first to the last position of the cell, so the text returned includes
    // anything that wrongly ended up beside the expected word.
    auto cellText = [&](int r, int col) {
        QTextCursor x = bt->cellAt(r, col).firstCursorPosition();
        x.setPosition(bt->cellAt(r, col).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return x.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), QStringLiteral("a1"));
    EXPECT_EQ(cellText(1, 1), QStringLiteral("b2"));
    const auto widths = bt->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // RTF stores the right edge of each cell in twips, 15 to a pixel here, so a column's width is
    // the difference between two edges: 200 pixels are 3000 twips. One pixel of tolerance covers
    // the rounding.
    EXPECT_NEAR(widths[1].rawValue(), 200, 1);
    EXPECT_TRUE(back.toPlainText().startsWith(QStringLiteral("sopra")));
    EXPECT_TRUE(back.toPlainText().endsWith(QStringLiteral("sotto")));
}

TEST(Rtf, APngPictureSurvivesARoundTripWithItsPixelsAndSize) {
    QTextDocument doc;
    // The picture has 6 by 4 pixels but is shown at 60 by 40, so the stored pixels and the
    // displayed size are checked apart from each other.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), pngBytes(QSize(6, 4), Qt::red));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("prima "));
    QTextImageFormat img;
    img.setName(QStringLiteral("logo"));
    img.setWidth(60);
    img.setHeight(40);
    c.insertImage(img);
    c.insertText(QStringLiteral(" dopo"));

    QTextDocument back;
    roundTrip(doc, back);
    QTextImageFormat found;
    // An inline image is a single character whose format is an image format, so it is found by
    // walking the fragments of the first block.
    for (auto it = back.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) found = it.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(found.isValid());
    EXPECT_NEAR(found.width(), 60, 0.5);
    EXPECT_NEAR(found.height(), 40, 0.5);
    // The reader may register the picture under another name, so the resource is looked up by the
    // name found in the format and not by "logo".
    const QImage px = QImage::fromData(back.resource(QTextDocument::ImageResource, QUrl(found.name())).toByteArray());
    ASSERT_FALSE(px.isNull());
    EXPECT_EQ(px.size(), QSize(6, 4));
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(px.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_TRUE(back.toPlainText().startsWith(QStringLiteral("prima ")));
}

TEST(Rtf, AMetafilePictureIsAPlaceholderOfItsSize) {
    QTextDocument doc;
    kit::readRtf("{\\rtf1 x{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 0100090000}y\\par}", doc);
    QTextImageFormat found;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) found = it.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(found.isValid());
    EXPECT_NEAR(found.width(), 100, 0.5);  // 1500 twips
    // 750 twips at 15 to the pixel.
    EXPECT_NEAR(found.height(), 50, 0.5);
}

TEST(Rtf, AlignmentIndentsPageSizeAndMarginsSurviveARoundTrip) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat b;
    b.setAlignment(Qt::AlignHCenter);
    b.setLeftMargin(30);
    b.setRightMargin(15);
    // A negative text indent makes a hanging first line: it starts at 30 - 12 = 18, left of the
    // lines that follow.
    b.setTextIndent(-12);
    c.setBlockFormat(b);
    c.insertText(QStringLiteral("centrato"));
    c.insertBlock();
    QTextBlockFormat j;
    j.setAlignment(Qt::AlignJustify);
    j.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.setBlockFormat(j);
    c.insertText(QStringLiteral("giustificato"));
    // A5 in millimetres, with margins in the order left, top, right, bottom. The four differ so
    // that a swapped pair would show. A twip is about 0.018 mm, so rounding to whole twips stays
    // within the 0.05 allowed below.
    const kit::RtfPage page{QSizeF(148, 210), QMarginsF(20, 15, 10, 5)};
    kit::RtfPage read;
    QTextDocument back;
    roundTrip(doc, back, &read, &page);
    const QTextBlockFormat f0 = back.begin().blockFormat();
    EXPECT_EQ(f0.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NEAR(f0.leftMargin(), 30, 0.1);
    EXPECT_NEAR(f0.rightMargin(), 15, 0.1);
    EXPECT_NEAR(f0.textIndent(), -12, 0.1);
    const QTextBlockFormat f1 = back.begin().next().blockFormat();
    EXPECT_EQ(f1.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_NEAR(f1.lineHeight(), 150, 0.5);
    EXPECT_NEAR(read.size.width(), 148, 0.05);
    EXPECT_NEAR(read.size.height(), 210, 0.05);
    EXPECT_NEAR(read.margins.left(), 20, 0.05);
    EXPECT_NEAR(read.margins.bottom(), 5, 0.05);
}

TEST(Rtf, CharactersOutsideTheCodePageAndBracesAreWrittenSoTheyReadBack) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("àèìòù € {graffe} \\ barra — Ωmega 漢"));
    const QByteArray rtf = kit::writeRtf(doc);
    EXPECT_TRUE(rtf.contains("\\'e0"));
    EXPECT_TRUE(rtf.contains("\\'80"));  // the euro is in Windows-1252
    EXPECT_TRUE(rtf.contains("\\u937?"));
    QTextDocument back;
    kit::readRtf(rtf, back);
    // Unescaped braces or backslashes would be taken as groups and control words and vanish from
    // the text, so comparing the whole text covers them too.
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

// LibreOffice writes the file: the reader must understand a real writer.
TEST(Rtf, AFileWrittenByLibreOfficeIsReadWithItsTextAndStyles) {
    QTemporaryDir tmp;
    const QString html = tmp.filePath(QStringLiteral("prova.html"));
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><head><meta charset=\"utf-8\"></head><body>"
            "<p><b>Grassetto</b> e <i>corsivo</i> e <u>sottolineato</u> perché costa 5 €</p>"
            "<p align=\"center\"><font face=\"Liberation Serif\" size=\"5\">Centrato</font></p>"
            "<ol><li>primo</li><li>secondo</li></ol>"
            "<table border=\"1\"><tr><td>c11</td><td>c12</td></tr><tr><td>c21</td><td>c22</td></tr></table>"
            "<p>fine</p></body></html>");
    // Flushes the page to disk before the converter opens it.
    f.close();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(tmp.path());
    // A profile inside the temporary folder keeps this run apart from a LibreOffice already open
    // under the user's own profile, which could otherwise take over the request.
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + tmp.filePath(QStringLiteral("profile")),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("rtf:Rich Text Format"),
             QStringLiteral("--outdir"), tmp.path(), html});
    // Waits up to three minutes, as a first start has to create the profile. The result is also
    // false when soffice cannot be started, so the test needs it on the PATH.
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString rtfFile = tmp.filePath(QStringLiteral("prova.rtf"));
    ASSERT_TRUE(QFile::exists(rtfFile)) << p.readAllStandardError().toStdString();

    QTextDocument doc;
    ASSERT_TRUE(kit::loadRtfFile(rtfFile, doc));
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Grassetto e corsivo e sottolineato perché costa 5 €"))) << text.toStdString();
    EXPECT_EQ(formatOf(doc, QStringLiteral("Grassetto")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("corsivo")).fontItalic());
    EXPECT_EQ(kit::underlineOf(formatOf(doc, QStringLiteral("sottolineato"))), kit::Underline::Single);
    // The word right after the underlined one; it shows that the underline is closed again.
    EXPECT_EQ(kit::underlineOf(formatOf(doc, QStringLiteral("perch"))), kit::Underline::None);
    const QTextCursor centre = doc.find(QStringLiteral("Centrato"));
    ASSERT_FALSE(centre.isNull());
    EXPECT_EQ(centre.block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatOf(doc, QStringLiteral("Centrato")).fontFamilies().toStringList().value(0),
              QStringLiteral("Liberation Serif"));
    const QTextCursor second = doc.find(QStringLiteral("secondo"));
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second.block().textList(), nullptr);
    // itemNumber() counts from 0, so 1 is the second item.
    EXPECT_EQ(second.block().textList()->itemNumber(second.block()), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("c22")));
    EXPECT_FALSE(text.contains(QStringLiteral("Liberation")));  // the font table is not text
    const QTextCursor cell = doc.find(QStringLiteral("c22"));
    EXPECT_NE(cell.currentTable(), nullptr);
}

}  // namespace
