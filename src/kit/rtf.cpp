#include "kit/rtf.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <vector>

#include "kit/dataset.h"

namespace kit {

namespace {

// Our own underline number on a character format: Qt has no thick line.
constexpr int kUnderlineProperty = QTextFormat::UserProperty + 0x52;

// Twips (1/1440 inch) and the document's pixels (1/96 inch).
constexpr double kTwipsPerUnit = 15.0;
double unitsOf(int twips) { return twips / kTwipsPerUnit; }
int twipsOf(double units) { return static_cast<int>(std::lround(units * kTwipsPerUnit)); }
double mmOf(int twips) { return twips * 25.4 / 1440.0; }
int twipsOfMm(double mm) { return static_cast<int>(std::lround(mm * 1440.0 / 25.4)); }

QTextCharFormat::UnderlineStyle qtStyleOf(Underline u) {
    switch (u) {
        case Underline::None: return QTextCharFormat::NoUnderline;
        case Underline::Dotted: return QTextCharFormat::DotLine;
        case Underline::Dash: return QTextCharFormat::DashUnderline;
        case Underline::DashDot: return QTextCharFormat::DashDotLine;
        case Underline::DashDotDot: return QTextCharFormat::DashDotDotLine;
        case Underline::Wave: return QTextCharFormat::WaveUnderline;
        case Underline::Single:
        case Underline::Thick: return QTextCharFormat::SingleUnderline;
    }
    return QTextCharFormat::SingleUnderline;
}

// ------------------------------------------------------------------ reading

struct Chars {
    int font = -1;
    double size = 12;
    int fg = 0;  // colour table index, 0 automatic
    int bg = 0;
    bool bold = false, italic = false, strike = false;
    Underline ul = Underline::None;
    int vert = 0;  // 1 superscript, 2 subscript
    bool operator==(const Chars&) const = default;
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    bool intbl = false;
    bool pageBefore = false;
    int ls = 0, ilvl = 0;
    int pnStyle = 0;  // QTextListFormat::Style of a \pn list, 0 none
    int pnLevel = 1;
};

enum class Dest { Text, Skip, FontTable, ColorTable, Pict, ListTable, ListOverrideTable, Pn };

struct State {
    Dest dest = Dest::Text;
    Chars c;
    ParaProps p;
    int uc = 1;
    bool starred = false;  // the group began with \*
    bool fresh = true;     // no control word seen in the group yet
};

struct Run {
    QString text;
    Chars c;
    int picture = -1;
};

struct Para {
    ParaProps p;
    std::vector<Run> runs;
    bool pageAfter = false;
};

struct Cell {
    std::vector<Para> paras;
};

struct Row {
    std::vector<Cell> cells;
    std::vector<int> cellx;
};

struct Item {
    bool table = false;
    Para para;
    std::vector<Row> rows;
};

struct Picture {
    QByteArray hex;
    QByteArray bytes;
    enum Kind { Unknown, Png, Jpeg, Placeholder } kind = Unknown;
    int picw = 0, pich = 0, wgoal = 0, hgoal = 0, scalex = 100, scaley = 100;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QTextListFormat::Style styleOfNfc(int nfc) {
    switch (nfc) {
        case 1: return QTextListFormat::ListUpperRoman;
        case 2: return QTextListFormat::ListLowerRoman;
        case 3: return QTextListFormat::ListUpperAlpha;
        case 4: return QTextListFormat::ListLowerAlpha;
        case 23:
        case 255: return QTextListFormat::ListDisc;
        default: return QTextListFormat::ListDecimal;
    }
}

class Reader {
public:
    explicit Reader(const QByteArray& data) : d_(data) {}

    void parse();
    void build(QTextDocument& doc);

    bool pageSet = false;
    RtfPage page;

private:
    State& st() { return stack_.back(); }
    void openGroup();
    void closeGroup();
    void word(const QByteArray& w, bool hasNum, int num);
    void symbol(char c);
    void text(const QString& s);
    void textByte(char b);
    void flush();
    void endPara();
    void endCell();
    void endRow();
    void flushTable();
    void picture(const State& closed);

    QTextCharFormat charFormat(const Chars& c) const;
    QTextBlockFormat blockFormat(const Para& p) const;
    void putPara(QTextCursor& cur, const Para& p, bool reuseBlock);

    const QByteArray& d_;
    std::vector<State> stack_{State{}};
    int skipChars_ = 0;
    QByteArray bytes_;  // text bytes not yet added to the paragraph

    // tables read from the header
    std::map<int, QString> fonts_;
    int deff_ = 0;
    int fontNo_ = -1;
    QByteArray fontName_;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    std::map<int, std::array<int, 9>> listNfc_;
    std::array<int, 9> levels_{};
    int level_ = -1;
    int lastListId_ = 0;
    std::map<int, int> lsList_;

    // the body
    Para cur_;
    std::vector<Para> cellParas_;
    std::vector<Cell> cells_;
    std::vector<int> cellx_;
    std::vector<Row> rows_;
    std::vector<Item> items_;
    std::vector<Picture> pictures_;
    Picture* pict_ = nullptr;
};

void Reader::parse() {
    const qsizetype n = d_.size();
    for (qsizetype i = 0; i < n;) {
        const char c = d_[i];
        if (c == '{') {
            flush();
            openGroup();
            ++i;
        } else if (c == '}') {
            flush();
            closeGroup();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n) break;
            const char e = d_[i];
            if (std::isalpha(static_cast<unsigned char>(e))) {
                const qsizetype start = i;
                while (i < n && std::isalpha(static_cast<unsigned char>(d_[i]))) ++i;
                const QByteArray w = d_.mid(start, i - start);
                const qsizetype numStart = i;
                if (i < n && (d_[i] == '-' || std::isdigit(static_cast<unsigned char>(d_[i])))) {
                    ++i;
                    while (i < n && std::isdigit(static_cast<unsigned char>(d_[i]))) ++i;
                }
                const bool hasNum = i > numStart && !(i == numStart + 1 && d_[numStart] == '-');
                const int num = hasNum ? d_.mid(numStart, i - numStart).toInt() : 0;
                if (i < n && d_[i] == ' ') ++i;
                if (w == "bin" && hasNum) {
                    // Raw bytes follow: only a picture keeps them.
                    const qsizetype len = std::min<qsizetype>(std::max(num, 0), n - i);
                    if (st().dest == Dest::Pict && pict_) pict_->bytes += d_.mid(i, len);
                    i += len;
                    continue;
                }
                flush();
                word(w, hasNum, num);
            } else if (e == '\'') {
                const int hi = i + 1 < n ? hexValue(d_[i + 1]) : -1;
                const int lo = i + 2 < n ? hexValue(d_[i + 2]) : -1;
                i += 3;
                if (hi >= 0 && lo >= 0) textByte(static_cast<char>(hi * 16 + lo));
            } else {
                flush();
                symbol(e);
                ++i;
            }
        } else {
            if (c != '\r' && c != '\n') textByte(c);
            ++i;
        }
    }
    flush();
    if (!cur_.runs.empty()) endPara();
    if (!cellParas_.empty()) endCell();
    if (!cells_.empty()) endRow();
    flushTable();
}

void Reader::openGroup() {
    State s = st();
    s.starred = false;
    s.fresh = true;
    stack_.push_back(s);
}

void Reader::closeGroup() {
    if (stack_.size() <= 1) return;
    const State closed = st();
    stack_.pop_back();
    switch (closed.dest) {
        case Dest::Pict:
            if (st().dest == Dest::Text) picture(closed);
            pict_ = nullptr;
            break;
        case Dest::Pn:
            if (st().dest == Dest::Text) {
                st().p.pnStyle = closed.p.pnStyle;
                st().p.pnLevel = closed.p.pnLevel;
            }
            break;
        case Dest::FontTable:
            if (fontNo_ >= 0 && !fontName_.trimmed().isEmpty() && !fonts_.count(fontNo_))
                fonts_[fontNo_] = fromTable(std::string_view(fontName_.trimmed().constData(), fontName_.trimmed().size()));
            if (st().dest != Dest::FontTable) fontNo_ = -1;
            fontName_.clear();
            break;
        default:
            break;
    }
    skipChars_ = 0;
}

void Reader::textByte(char b) {
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    switch (st().dest) {
        case Dest::Text: bytes_ += b; break;
        case Dest::FontTable:
            if (b == ';') {
                if (fontNo_ >= 0)
                    fonts_[fontNo_] = fromTable(std::string_view(fontName_.trimmed().constData(), fontName_.trimmed().size()));
                fontName_.clear();
            } else {
                fontName_ += b;
            }
            break;
        case Dest::ColorTable:
            if (b == ';') {
                colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            break;
        case Dest::Pict:
            if (pict_ && hexValue(b) >= 0) pict_->hex += b;
            break;
        default: break;
    }
}

void Reader::flush() {
    if (bytes_.isEmpty()) return;
    const QString s = fromTable(std::string_view(bytes_.constData(), bytes_.size()));
    bytes_.clear();
    text(s);
}

void Reader::text(const QString& s) {
    if (st().dest != Dest::Text || s.isEmpty()) return;
    if (!cur_.runs.empty() && cur_.runs.back().picture < 0 && cur_.runs.back().c == st().c) {
        cur_.runs.back().text += s;
    } else {
        cur_.runs.push_back(Run{s, st().c, -1});
    }
}

void Reader::symbol(char c) {
    State& s = st();
    if (c == '*') {
        s.starred = true;
        return;
    }
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    switch (c) {
        case '\\':
        case '{':
        case '}': textByte(c); break;
        case '~': text(QString(QChar(0xA0))); break;
        case '-': text(QString(QChar(0xAD))); break;
        case '_': text(QString(QChar(0x2011))); break;
        case '\n':
        case '\r':
            if (s.dest == Dest::Text) endPara();
            break;
        default: break;
    }
}

void Reader::word(const QByteArray& w, bool hasNum, int num) {
    State& s = st();
    const bool first = s.fresh;
    s.fresh = false;
    if (s.dest == Dest::Skip) return;

    // Destinations
    if (first) {
        static const QSet<QByteArray> skipped = {
            "stylesheet", "info", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr",
            "footerf", "pntext", "listtext", "fldinst", "nonshppict", "themedata", "colorschememapping",
            "datastore", "latentstyles", "xmlnstbl", "rsidtbl", "generator", "filetbl", "revtbl", "bkmkstart",
            "bkmkend", "author", "operator", "title", "company", "footnote", "annotation", "atnid", "atnauthor",
            "object", "pgdsctbl", "shpinst", "shptxt", "mmathPr", "wgrffmtfilter", "listpicture", "xe", "tc",
            "userprops", "docvar", "pgptbl", "panose", "falt", "fontemb", "fontfile", "protusertbl"};
        if (w == "fonttbl") {
            s.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            s.dest = Dest::ColorTable;
            colors_.clear();
            return;
        }
        if (w == "pict" && s.dest == Dest::Text) {
            s.dest = Dest::Pict;
            pictures_.emplace_back();
            pict_ = &pictures_.back();
            return;
        }
        if (w == "listtable") {
            s.dest = Dest::ListTable;
            return;
        }
        if (w == "listoverridetable") {
            s.dest = Dest::ListOverrideTable;
            return;
        }
        if (w == "pn" && s.dest == Dest::Text) {
            s.dest = Dest::Pn;
            s.p.pnStyle = QTextListFormat::ListDecimal;
            return;
        }
        if (w == "shppict" || w == "fldrslt" || w == "field") return;
        if (skipped.contains(w) || s.starred) {
            s.dest = Dest::Skip;
            return;
        }
    }

    switch (s.dest) {
        case Dest::FontTable:
            if (w == "f" && hasNum) {
                fontNo_ = num;
                fontName_.clear();
            }
            return;
        case Dest::ColorTable:
            if (w == "red") red_ = num, colorSet_ = true;
            else if (w == "green") green_ = num, colorSet_ = true;
            else if (w == "blue") blue_ = num, colorSet_ = true;
            return;
        case Dest::Pict:
            if (!pict_) return;
            if (w == "pngblip") pict_->kind = Picture::Png;
            else if (w == "jpegblip") pict_->kind = Picture::Jpeg;
            else if (w == "wmetafile" || w == "emfblip" || w == "dibitmap" || w == "wbitmap" || w == "macpict" ||
                     w == "pmmetafile")
                pict_->kind = Picture::Placeholder;
            else if (w == "picw") pict_->picw = num;
            else if (w == "pich") pict_->pich = num;
            else if (w == "picwgoal") pict_->wgoal = num;
            else if (w == "pichgoal") pict_->hgoal = num;
            else if (w == "picscalex") pict_->scalex = num;
            else if (w == "picscaley") pict_->scaley = num;
            return;
        case Dest::ListTable:
            if (w == "list") {
                levels_.fill(0);
                level_ = -1;
            } else if (w == "listlevel") {
                level_ = std::min(level_ + 1, 8);
            } else if ((w == "levelnfc" || w == "levelnfcn") && level_ >= 0) {
                levels_[static_cast<size_t>(level_)] = num;
            } else if (w == "listid" && hasNum) {
                listNfc_[num] = levels_;
            }
            return;
        case Dest::ListOverrideTable:
            if (w == "listid") lastListId_ = num;
            else if (w == "ls") lsList_[num] = lastListId_;
            return;
        case Dest::Pn:
            if (w == "pnlvlblt") s.p.pnStyle = QTextListFormat::ListDisc;
            else if (w == "pnlvlbody") s.p.pnLevel = 1;
            else if (w == "pnlvl" && hasNum) s.p.pnLevel = std::clamp(num, 1, 9);
            else if (w == "pndec") s.p.pnStyle = QTextListFormat::ListDecimal;
            else if (w == "pnlcltr") s.p.pnStyle = QTextListFormat::ListLowerAlpha;
            else if (w == "pnucltr") s.p.pnStyle = QTextListFormat::ListUpperAlpha;
            else if (w == "pnlcrm") s.p.pnStyle = QTextListFormat::ListLowerRoman;
            else if (w == "pnucrm") s.p.pnStyle = QTextListFormat::ListUpperRoman;
            return;
        case Dest::Skip:
            return;
        case Dest::Text:
            break;
    }

    // Document settings
    if (w == "deff") deff_ = num;
    else if (w == "paperw" && num > 0) page.size.setWidth(mmOf(num)), pageSet = true;
    else if (w == "paperh" && num > 0) page.size.setHeight(mmOf(num)), pageSet = true;
    else if (w == "margl") page.margins.setLeft(mmOf(num)), pageSet = true;
    else if (w == "margr") page.margins.setRight(mmOf(num)), pageSet = true;
    else if (w == "margt") page.margins.setTop(mmOf(num)), pageSet = true;
    else if (w == "margb") page.margins.setBottom(mmOf(num)), pageSet = true;
    // Unicode
    else if (w == "uc") s.uc = std::max(num, 0);
    else if (w == "u" && hasNum) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        text(QString(QChar(static_cast<char16_t>(num < 0 ? num + 65536 : num))));
        skipChars_ = s.uc;
    }
    // Breaks and special characters
    else if (w == "par") endPara();
    else if (w == "cell" || w == "nestcell") endCell();
    else if (w == "row" || w == "nestrow") endRow();
    else if (w == "page") cur_.pageAfter = true;
    else if (w == "line") text(QString(QChar(QChar::LineSeparator)));
    else if (w == "tab") text(QStringLiteral("\t"));
    else if (w == "emdash") text(QString(QChar(0x2014)));
    else if (w == "endash") text(QString(QChar(0x2013)));
    else if (w == "bullet") text(QString(QChar(0x2022)));
    else if (w == "lquote") text(QString(QChar(0x2018)));
    else if (w == "rquote") text(QString(QChar(0x2019)));
    else if (w == "ldblquote") text(QString(QChar(0x201C)));
    else if (w == "rdblquote") text(QString(QChar(0x201D)));
    // Character formatting
    else if (w == "plain") {
        s.c = Chars{};
        s.c.font = deff_;
    } else if (w == "f") s.c.font = num;
    else if (w == "fs") s.c.size = hasNum ? num / 2.0 : 12;
    else if (w == "b") s.c.bold = !hasNum || num != 0;
    else if (w == "i") s.c.italic = !hasNum || num != 0;
    else if (w == "strike") s.c.strike = !hasNum || num != 0;
    else if (w == "cf") s.c.fg = num;
    else if (w == "highlight" || w == "cb" || w == "chcbpat") s.c.bg = num;
    else if (w == "super") s.c.vert = 1;
    else if (w == "sub") s.c.vert = 2;
    else if (w == "nosupersub") s.c.vert = 0;
    else if (w == "ul") s.c.ul = hasNum && num == 0 ? Underline::None : Underline::Single;
    else if (w == "ulnone") s.c.ul = Underline::None;
    else if (w == "uld" || w == "ulthd") s.c.ul = Underline::Dotted;
    else if (w == "uldash" || w == "ulldash" || w == "ulthdash" || w == "ulthldash") s.c.ul = Underline::Dash;
    else if (w == "uldashd" || w == "ulthdashd") s.c.ul = Underline::DashDot;
    else if (w == "uldashdd" || w == "ulthdashdd") s.c.ul = Underline::DashDotDot;
    else if (w == "ulwave" || w == "ulhwave" || w == "ululdbwave") s.c.ul = Underline::Wave;
    else if (w == "ulth") s.c.ul = Underline::Thick;
    else if (w == "uldb" || w == "ulw") s.c.ul = Underline::Single;
    // Paragraph formatting
    else if (w == "pard") {
        s.p = ParaProps{};
    } else if (w == "ql") s.p.align = Qt::AlignLeft;
    else if (w == "qc") s.p.align = Qt::AlignHCenter;
    else if (w == "qr") s.p.align = Qt::AlignRight;
    else if (w == "qj") s.p.align = Qt::AlignJustify;
    else if (w == "li" || w == "lin") s.p.li = num;
    else if (w == "ri" || w == "rin") s.p.ri = num;
    else if (w == "fi") s.p.fi = num;
    else if (w == "sb") s.p.sb = num;
    else if (w == "sa") s.p.sa = num;
    else if (w == "sl") s.p.sl = num;
    else if (w == "slmult") s.p.slmult = num != 0;
    else if (w == "intbl") s.p.intbl = true;
    else if (w == "pagebb") s.p.pageBefore = !hasNum || num != 0;
    else if (w == "ls") s.p.ls = num;
    else if (w == "ilvl") s.p.ilvl = std::clamp(num, 0, 8);
    // Rows
    else if (w == "trowd") cellx_.clear();
    else if (w == "cellx") cellx_.push_back(num);
}

void Reader::endPara() {
    flush();
    Para p = std::move(cur_);
    cur_ = Para{};
    p.p = st().p;
    if (p.p.intbl) {
        cellParas_.push_back(std::move(p));
        return;
    }
    flushTable();
    Item it;
    it.para = std::move(p);
    items_.push_back(std::move(it));
}

void Reader::endCell() {
    flush();
    Para p = std::move(cur_);
    cur_ = Para{};
    p.p = st().p;
    p.p.intbl = true;
    cellParas_.push_back(std::move(p));
    cells_.push_back(Cell{std::move(cellParas_)});
    cellParas_.clear();
}

void Reader::endRow() {
    if (!cellParas_.empty() || !cur_.runs.empty()) endCell();
    rows_.push_back(Row{std::move(cells_), cellx_});
    cells_.clear();
}

void Reader::flushTable() {
    if (!cellParas_.empty()) endCell();
    if (!cells_.empty()) endRow();
    if (rows_.empty()) return;
    Item it;
    it.table = true;
    it.rows = std::move(rows_);
    rows_.clear();
    items_.push_back(std::move(it));
}

void Reader::picture(const State& closed) {
    Picture& p = pictures_.back();
    if (p.bytes.isEmpty()) p.bytes = QByteArray::fromHex(p.hex);
    p.hex.clear();
    Run r;
    r.c = closed.c;
    r.picture = static_cast<int>(pictures_.size()) - 1;
    cur_.runs.push_back(std::move(r));
}

QTextCharFormat Reader::charFormat(const Chars& c) const {
    QTextCharFormat f;
    const auto font = fonts_.find(c.font >= 0 ? c.font : deff_);
    if (font != fonts_.end()) f.setFontFamilies(QStringList{font->second});
    f.setFontPointSize(c.size > 0 ? c.size : 12);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontStrikeOut(c.strike);
    setUnderline(f, c.ul);
    if (c.fg > 0 && static_cast<size_t>(c.fg) < colors_.size() && colors_[static_cast<size_t>(c.fg)].isValid())
        f.setForeground(colors_[static_cast<size_t>(c.fg)]);
    if (c.bg > 0 && static_cast<size_t>(c.bg) < colors_.size() && colors_[static_cast<size_t>(c.bg)].isValid())
        f.setBackground(colors_[static_cast<size_t>(c.bg)]);
    if (c.vert == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vert == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
}

QTextBlockFormat Reader::blockFormat(const Para& para) const {
    const ParaProps& p = para.p;
    QTextBlockFormat b;
    b.setAlignment(p.align);
    const bool listed = p.ls > 0 || p.pnStyle != 0;
    if (!listed) {
        b.setLeftMargin(unitsOf(p.li));
        b.setTextIndent(unitsOf(p.fi));
    }
    b.setRightMargin(unitsOf(p.ri));
    b.setTopMargin(unitsOf(p.sb));
    b.setBottomMargin(unitsOf(p.sa));
    if (p.sl != 0) {
        if (p.slmult) b.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0) b.setLineHeight(unitsOf(p.sl), QTextBlockFormat::MinimumHeight);
        else b.setLineHeight(unitsOf(-p.sl), QTextBlockFormat::FixedHeight);
    }
    QTextFormat::PageBreakFlags br = QTextFormat::PageBreak_Auto;
    if (p.pageBefore) br |= QTextFormat::PageBreak_AlwaysBefore;
    if (para.pageAfter) br |= QTextFormat::PageBreak_AlwaysAfter;
    b.setPageBreakPolicy(br);
    return b;
}

QImage placeholder(QSize size) {
    QImage img(size.expandedTo(QSize(8, 8)), QImage::Format_RGB32);
    img.fill(QColor(0xd8, 0xd8, 0xd8));
    QPainter p(&img);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.drawLine(img.rect().topLeft(), img.rect().bottomRight());
    p.drawLine(img.rect().topRight(), img.rect().bottomLeft());
    return img;
}

void Reader::build(QTextDocument& doc) {
    doc.clear();
    std::map<QString, QTextList*> lists;  // open lists by key
    QString lastPnKey;
    int imageNo = 0;

    auto putRuns = [&](QTextCursor& cur, const Para& p) {
        for (const Run& r : p.runs) {
            if (r.picture < 0) {
                cur.insertText(r.text, charFormat(r.c));
                continue;
            }
            const Picture& pic = pictures_[static_cast<size_t>(r.picture)];
            QImage img;
            QVariant resource;
            if (pic.kind == Picture::Png || pic.kind == Picture::Jpeg) {
                img = QImage::fromData(pic.bytes);
                resource = pic.bytes;
            }
            // Twips of the goal size, else the picture's own pixels.
            double w = pic.wgoal > 0 ? unitsOf(pic.wgoal) : (img.isNull() ? unitsOf(pic.picw) : img.width());
            double h = pic.hgoal > 0 ? unitsOf(pic.hgoal) : (img.isNull() ? unitsOf(pic.pich) : img.height());
            w *= pic.scalex / 100.0;
            h *= pic.scaley / 100.0;
            if (img.isNull()) {
                // A metafile or bitmap we do not draw: a placeholder of its size.
                if (w <= 0) w = 96;
                if (h <= 0) h = 96;
                img = placeholder(QSize(static_cast<int>(w), static_cast<int>(h)));
                resource = img;
            }
            const QString name = QStringLiteral("rtf-image-%1").arg(++imageNo);
            doc.addResource(QTextDocument::ImageResource, QUrl(name), resource);
            QTextImageFormat f;
            f.setName(name);
            f.setWidth(w);
            f.setHeight(h);
            cur.insertImage(f);
        }
    };

    auto putPara = [&](QTextCursor& cur, const Para& p, bool reuse, bool inCell) {
        const QTextBlockFormat bf = blockFormat(p);
        const QTextCharFormat cf = charFormat(p.runs.empty() ? Chars{} : p.runs.front().c);
        if (reuse) {
            cur.setBlockFormat(bf);
            cur.setBlockCharFormat(cf);
        } else {
            cur.insertBlock(bf, cf);
        }
        putRuns(cur, p);
        QString key;
        QTextListFormat lf;
        if (p.p.ls > 0) {
            const auto lid = lsList_.find(p.p.ls);
            int nfc = 0;
            if (lid != lsList_.end()) {
                const auto levels = listNfc_.find(lid->second);
                if (levels != listNfc_.end()) nfc = levels->second[static_cast<size_t>(p.p.ilvl)];
            }
            lf.setStyle(styleOfNfc(nfc));
            lf.setIndent(p.p.ilvl + 1);
            key = QStringLiteral("ls%1.%2").arg(p.p.ls).arg(p.p.ilvl);
        } else if (p.p.pnStyle != 0) {
            lf.setStyle(static_cast<QTextListFormat::Style>(p.p.pnStyle));
            lf.setIndent(p.p.pnLevel);
            key = QStringLiteral("pn%1.%2").arg(p.p.pnStyle).arg(p.p.pnLevel);
        }
        if (!key.isEmpty() && !inCell) {
            // \pn numbering starts again after any other paragraph; \ls
            // numbering runs on through the document.
            auto it = lists.find(key);
            if (it != lists.end() && (p.p.ls > 0 || key == lastPnKey)) it->second->add(cur.block());
            else lists[key] = cur.createList(lf);
        }
        lastPnKey = p.p.ls > 0 ? QString() : key;
    };

    QTextCursor cur(&doc);
    bool reuse = true;  // the cursor stands in an empty block still unused
    for (const Item& it : items_) {
        if (!it.table) {
            putPara(cur, it.para, reuse, false);
            reuse = false;
            continue;
        }
        lastPnKey.clear();
        int cols = 0;
        for (const Row& r : it.rows) cols = std::max(cols, static_cast<int>(r.cells.size()));
        if (cols == 0) continue;
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(3);
        const std::vector<int>& cellx = it.rows.front().cellx;
        if (static_cast<int>(cellx.size()) >= cols) {
            QList<QTextLength> widths;
            int prev = 0;
            for (int c = 0; c < cols; ++c) {
                widths << QTextLength(QTextLength::FixedLength, std::max(1.0, unitsOf(cellx[static_cast<size_t>(c)] - prev)));
                prev = cellx[static_cast<size_t>(c)];
            }
            tf.setColumnWidthConstraints(widths);
        }
        QTextTable* table = cur.insertTable(static_cast<int>(it.rows.size()), cols, tf);
        for (size_t r = 0; r < it.rows.size(); ++r) {
            const Row& row = it.rows[r];
            for (size_t c = 0; c < row.cells.size(); ++c) {
                QTextCursor cc = table->cellAt(static_cast<int>(r), static_cast<int>(c)).firstCursorPosition();
                bool first = true;
                for (const Para& p : row.cells[c].paras) {
                    putPara(cc, p, first, true);
                    first = false;
                }
            }
        }
        cur = QTextCursor(&doc);
        cur.movePosition(QTextCursor::End);
        reuse = true;
    }
}

// ------------------------------------------------------------------ writing

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc) {}
    QByteArray write(const RtfPage* page);

private:
    void frame(const QTextFrame* f);
    void table(const QTextTable* t);
    void block(const QTextBlock& b, bool inTable, bool lastInCell);
    void fragment(const QTextFragment& f);
    void picture(const QTextImageFormat& f);
    void text(const QString& s);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& c);
    int listIndex(const QTextList* l);

    const QTextDocument& doc_;
    QByteArray out_;
    QStringList fonts_;
    std::vector<QColor> colors_;
    std::vector<const QTextList*> lists_;
};

int Writer::fontIndex(const QString& family) {
    qsizetype i = fonts_.indexOf(family);
    if (i < 0) {
        fonts_ << family;
        i = fonts_.size() - 1;
    }
    return static_cast<int>(i);
}

int Writer::colorIndex(const QColor& c) {
    const QRgb rgb = c.rgb();
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].rgb() == rgb) return static_cast<int>(i) + 1;
    colors_.push_back(c);
    return static_cast<int>(colors_.size());
}

int Writer::listIndex(const QTextList* l) {
    for (size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i] == l) return static_cast<int>(i) + 1;
    lists_.push_back(l);
    return static_cast<int>(lists_.size());
}

void Writer::text(const QString& s) {
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out_ += '\\';
            out_ += static_cast<char>(u);
        } else if (u == '\t') {
            out_ += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out_ += "\\line ";
        } else if (u == 0xA0) {
            out_ += "\\~";
        } else if (u == 0xAD) {
            out_ += "\\-";
        } else if (u == 0x2011) {
            out_ += "\\_";
        } else if (u >= 0x20 && u < 0x7F) {
            out_ += static_cast<char>(u);
        } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
            // controls and the picture anchor carry no text
        } else {
            const std::string b = toTable(QString(ch));
            if (b.size() == 1 && b[0] != '?' && fromTable(b) == QString(ch)) {
                out_ += QByteArrayLiteral("\\'") + QByteArray::number(static_cast<unsigned char>(b[0]), 16).rightJustified(2, '0');
            } else {
                out_ += "\\u" + QByteArray::number(static_cast<int>(static_cast<int16_t>(u))) + "?";
            }
        }
    }
}

void Writer::picture(const QTextImageFormat& f) {
    const QVariant res = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QByteArray bytes;
    QImage img;
    const char* blip = "\\pngblip";
    if (res.typeId() == QMetaType::QByteArray) {
        bytes = res.toByteArray();
        img = QImage::fromData(bytes);
        if (bytes.startsWith("\xFF\xD8")) blip = "\\jpegblip";
        else if (!bytes.startsWith("\x89PNG")) bytes.clear();
    } else if (res.canConvert<QImage>()) {
        img = res.value<QImage>();
    }
    if (img.isNull()) return;
    if (bytes.isEmpty()) {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        blip = "\\pngblip";
    }
    const double w = f.width() > 0 ? f.width() : img.width();
    const double h = f.height() > 0 ? f.height() : img.height();
    out_ += "{\\pict";
    out_ += blip;
    out_ += "\\picw" + QByteArray::number(img.width()) + "\\pich" + QByteArray::number(img.height());
    out_ += "\\picwgoal" + QByteArray::number(twipsOf(w)) + "\\pichgoal" + QByteArray::number(twipsOf(h)) + "\n";
    const QByteArray hex = bytes.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) out_ += hex.mid(i, 128) + '\n';
    out_ += "}";
}

void Writer::fragment(const QTextFragment& frag) {
    const QTextCharFormat f = frag.charFormat();
    if (f.isImageFormat()) {
        picture(f.toImageFormat());
        return;
    }
    QFont font = f.font().resolve(doc_.defaultFont());
    out_ += "{\\f" + QByteArray::number(fontIndex(font.family()));
    out_ += "\\fs" + QByteArray::number(std::lround(font.pointSizeF() * 2));
    if (font.bold()) out_ += "\\b";
    if (font.italic()) out_ += "\\i";
    if (font.strikeOut()) out_ += "\\strike";
    switch (underlineOf(f)) {
        case Underline::None: break;
        case Underline::Single: out_ += "\\ul"; break;
        case Underline::Dotted: out_ += "\\uld"; break;
        case Underline::Dash: out_ += "\\uldash"; break;
        case Underline::DashDot: out_ += "\\uldashd"; break;
        case Underline::DashDotDot: out_ += "\\uldashdd"; break;
        case Underline::Wave: out_ += "\\ulwave"; break;
        case Underline::Thick: out_ += "\\ulth"; break;
    }
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) out_ += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) out_ += "\\sub";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        out_ += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        out_ += "\\highlight" + QByteArray::number(colorIndex(f.background().color()));
    out_ += ' ';
    text(frag.text());
    out_ += "}";
}

void Writer::block(const QTextBlock& b, bool inTable, bool lastInCell) {
    const QTextBlockFormat f = b.blockFormat();
    out_ += "\\pard\\plain";
    if (inTable) out_ += "\\intbl";
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) out_ += "\\qc";
    else if (a & Qt::AlignRight) out_ += "\\qr";
    else if (a & Qt::AlignJustify) out_ += "\\qj";
    else out_ += "\\ql";
    const QTextList* list = b.textList();
    if (list) {
        const int indent = std::max(1, list->format().indent());
        out_ += "\\ls" + QByteArray::number(listIndex(list)) + "\\ilvl" + QByteArray::number(indent - 1);
        out_ += "\\fi-360\\li" + QByteArray::number(360 + 720 * (indent - 1) + 360);
    } else {
        if (f.leftMargin() != 0) out_ += "\\li" + QByteArray::number(twipsOf(f.leftMargin()));
        if (f.textIndent() != 0) out_ += "\\fi" + QByteArray::number(twipsOf(f.textIndent()));
    }
    if (f.rightMargin() != 0) out_ += "\\ri" + QByteArray::number(twipsOf(f.rightMargin()));
    if (f.topMargin() != 0) out_ += "\\sb" + QByteArray::number(twipsOf(f.topMargin()));
    if (f.bottomMargin() != 0) out_ += "\\sa" + QByteArray::number(twipsOf(f.bottomMargin()));
    switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            if (f.lineHeight() != 100)
                out_ += "\\sl" + QByteArray::number(std::lround(f.lineHeight() * 2.4)) + "\\slmult1";
            break;
        case QTextBlockFormat::FixedHeight:
            out_ += "\\sl-" + QByteArray::number(twipsOf(f.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::MinimumHeight:
            out_ += "\\sl" + QByteArray::number(twipsOf(f.lineHeight())) + "\\slmult0";
            break;
        default: break;
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out_ += "\\pagebb";
    out_ += ' ';
    if (list) {
        // For readers without lists: the number as plain text.
        QString label = list->itemText(b);
        if (list->format().style() == QTextListFormat::ListDisc || list->format().style() == QTextListFormat::ListCircle ||
            list->format().style() == QTextListFormat::ListSquare)
            label = QString(QChar(0x2022));
        out_ += "{\\listtext ";
        text(label);
        out_ += "\\tab}";
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) fragment(it.fragment());
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) out_ += "\\page";
    out_ += lastInCell ? "\\cell\n" : "\\par\n";
}

void Writer::table(const QTextTable* t) {
    const QTextTableFormat tf = t->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    const int cols = t->columns();
    // Column widths in twips; those not fixed share what a page line leaves.
    std::vector<int> tw(static_cast<size_t>(cols), 0);
    const int line = 9638;
    int fixed = 0, loose = 0;
    for (int c = 0; c < cols; ++c) {
        if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) {
            tw[static_cast<size_t>(c)] = twipsOf(widths[c].rawValue());
            fixed += tw[static_cast<size_t>(c)];
        } else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength) {
            tw[static_cast<size_t>(c)] = static_cast<int>(line * widths[c].rawValue() / 100.0);
            fixed += tw[static_cast<size_t>(c)];
        } else {
            ++loose;
        }
    }
    for (int c = 0; c < cols; ++c)
        if (tw[static_cast<size_t>(c)] == 0) tw[static_cast<size_t>(c)] = std::max(360, (line - fixed) / std::max(loose, 1));
    for (int r = 0; r < t->rows(); ++r) {
        out_ += "\\trowd\\trgaph70";
        int x = 0;
        for (int c = 0; c < cols; ++c) {
            x += tw[static_cast<size_t>(c)];
            out_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            out_ += "\\cellx" + QByteArray::number(x);
        }
        out_ += '\n';
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                out_ += "\\pard\\plain\\intbl\\cell\n";  // covered by a merged cell
                continue;
            }
            std::vector<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it)
                if (!it.currentFrame()) blocks.push_back(it.currentBlock());
            if (blocks.empty()) out_ += "\\pard\\plain\\intbl\\cell\n";
            for (size_t i = 0; i < blocks.size(); ++i) block(blocks[i], true, i + 1 == blocks.size());
        }
        out_ += "\\row\n";
    }
}

void Writer::frame(const QTextFrame* f) {
    bool afterTable = false;
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* t = qobject_cast<const QTextTable*>(child)) table(t);
            else frame(child);
            afterTable = true;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        auto next = it;
        ++next;
        // Qt keeps an empty block after a table that ends the document: not text.
        const bool trailing = afterTable && next.atEnd() && b.length() <= 1 && !b.textList();
        afterTable = false;
        if (!trailing) block(b, false, false);
    }
}

QByteArray Writer::write(const RtfPage* page) {
    frame(doc_.rootFrame());
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    if (fonts_.isEmpty()) fonts_ << doc_.defaultFont().family();
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        head += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        const std::string name = toTable(fonts_[i]);
        head += QByteArray(name.data(), static_cast<qsizetype>(name.size())) + ";}";
    }
    head += "}\n{\\colortbl;";
    for (const QColor& c : colors_)
        head += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                QByteArray::number(c.blue()) + ";";
    head += "}\n";
    if (!lists_.empty()) {
        head += "{\\*\\listtable\n";
        for (size_t i = 0; i < lists_.size(); ++i) {
            const QTextListFormat::Style s = lists_[i]->format().style();
            int nfc = 0;
            switch (s) {
                case QTextListFormat::ListUpperRoman: nfc = 1; break;
                case QTextListFormat::ListLowerRoman: nfc = 2; break;
                case QTextListFormat::ListUpperAlpha: nfc = 3; break;
                case QTextListFormat::ListLowerAlpha: nfc = 4; break;
                case QTextListFormat::ListDisc:
                case QTextListFormat::ListCircle:
                case QTextListFormat::ListSquare: nfc = 23; break;
                default: nfc = 0; break;
            }
            head += "{\\list\\listtemplateid" + QByteArray::number(i + 1);
            for (int lvl = 0; lvl < 9; ++lvl) {
                head += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn" + QByteArray::number(nfc) +
                        "\\leveljc0\\levelstartat1\\levelfollow0";
                if (nfc == 23) head += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
                else head += "{\\leveltext\\'02\\'0" + QByteArray::number(lvl) + ".;}{\\levelnumbers\\'01;}";
                head += "\\fi-360\\li" + QByteArray::number(720 * (lvl + 1)) + "}";
            }
            head += "\\listid" + QByteArray::number(i + 1) + "}\n";
        }
        head += "}\n{\\*\\listoverridetable";
        for (size_t i = 0; i < lists_.size(); ++i)
            head += "{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls" +
                    QByteArray::number(i + 1) + "}";
        head += "}\n";
    }
    if (page) {
        head += "\\paperw" + QByteArray::number(twipsOfMm(page->size.width())) + "\\paperh" +
                QByteArray::number(twipsOfMm(page->size.height())) + "\\margl" +
                QByteArray::number(twipsOfMm(page->margins.left())) + "\\margr" +
                QByteArray::number(twipsOfMm(page->margins.right())) + "\\margt" +
                QByteArray::number(twipsOfMm(page->margins.top())) + "\\margb" +
                QByteArray::number(twipsOfMm(page->margins.bottom())) + "\n";
    }
    return head + out_ + "}\n";
}

}  // namespace

void setUnderline(QTextCharFormat& f, Underline u) {
    f.setUnderlineStyle(qtStyleOf(u));
    if (u == Underline::None) f.clearProperty(kUnderlineProperty);
    else f.setProperty(kUnderlineProperty, static_cast<int>(u));
}

Underline underlineOf(const QTextCharFormat& f) {
    if (f.hasProperty(kUnderlineProperty) && f.underlineStyle() != QTextCharFormat::NoUnderline)
        return static_cast<Underline>(f.intProperty(kUnderlineProperty));
    switch (f.underlineStyle()) {
        case QTextCharFormat::NoUnderline: return f.fontUnderline() ? Underline::Single : Underline::None;
        case QTextCharFormat::DotLine: return Underline::Dotted;
        case QTextCharFormat::DashUnderline: return Underline::Dash;
        case QTextCharFormat::DashDotLine: return Underline::DashDot;
        case QTextCharFormat::DashDotDotLine: return Underline::DashDotDot;
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline: return Underline::Wave;
        default: return Underline::Single;
    }
}

bool isRtf(const QByteArray& data) { return data.startsWith("{\\rtf"); }

void readRtf(const QByteArray& data, QTextDocument& doc, RtfPage* page) {
    if (!isRtf(data)) {
        doc.setPlainText(fromTable(std::string_view(data.constData(), data.size())));
        return;
    }
    Reader r(data);
    r.parse();
    r.build(doc);
    if (page && r.pageSet) *page = r.page;
}

QByteArray writeRtf(const QTextDocument& doc, const RtfPage* page) { return Writer(doc).write(page); }

QByteArray writePlainText(const QTextDocument& doc) {
    QString s = doc.toPlainText();
    s.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    s.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    s.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::string b = toTable(s);
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

bool loadRtfFile(const QString& path, QTextDocument& doc, RtfPage* page) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    readRtf(f.readAll(), doc, page);
    return true;
}

}  // namespace kit
