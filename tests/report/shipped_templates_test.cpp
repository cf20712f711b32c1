// The print templates the installation ships: every column that shows one
// field holds that field at its full width, on one line or wrapped where the
// template asks. With VELMARIS_LOOK_DIR set, each template is also printed
// to a PDF there over rows that fill every field, for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "report/prepared.h"
#include "report/report.h"
#include "support/installation.h"
#include "support/qt_printers.h"
#include "xbase/table.h"

namespace {

// Both tests work from this list: the width check reads the field definitions in it, the look test
// creates its tables from it. A column over a table that none of these files describes is passed
// over by collect() without a failure, so a new catalogue has to be added here to be checked.
const QStringList kTableFiles = {QStringLiteral("installation/tables/warehouse.json"),
                                 QStringLiteral("installation/tables/partners.json"),
                                 QStringLiteral("installation/tables/joborders.json")};

// Every field of the catalogues above by data set name (the table's file name
// without extension) and field name.
std::map<QString, std::map<QString, xbase::FieldDef>> shippedFields() {
    std::map<QString, std::map<QString, xbase::FieldDef>> out;
    for (const QString& file : kTableFiles)
        for (const QJsonValue& t : support::catalogueTables(support::sourceFile(file))) {
            // The folder and extension go and the rest is put in capitals, so "Dati/Magazzi.dbf"
            // is filed under MAGAZZI. collect() capitalises the names it finds in templates the
            // same way, which makes the lookup blind to letter case.
            const QString name = QFileInfo(t.toObject().value(u"table").toString()).completeBaseName().toUpper();
            // Field names are stored as the catalogue spells them, while collect() looks them up
            // in capitals, so the match relies on capitals in the catalogue. Two tables with the
            // same base name would share one entry, the later definition of a field replacing the
            // earlier.
            for (const xbase::FieldDef& f : support::catalogueFields(t.toObject()))
                out[name][QString::fromStdString(f.name)] = f;
        }
    return out;
}

QStringList shippedTemplates() {
    // entryList() gives bare file names sorted by name, so callers put the folder in front again
    // before loading. A folder that can't be found gives an empty list, which the width test turns
    // into a failure.
    return QDir(support::sourceFile(QStringLiteral("installation/Report")))
        .entryList({QStringLiteral("*.Fr3")}, QDir::Files, QDir::Name);
}

// A text of `width` characters as wide as such a field's values get:
// capitals and digits, as codes and price-list descriptions are written.
QString fullText(int width) {
    // The space at the end keeps the last word apart from the first when the text repeats. Width
    // 30 gives "INTERRUTTORE MAGNETOTERMICO DI": the cut falls at the exact count, even inside a
    // word.
    static const QString words = QStringLiteral("INTERRUTTORE MAGNETOTERMICO DIFFERENZIALE 4P 40A CAVO FG16OR16 ");
    QString s;
    while (s.size() < width) s += words;
    return s.left(width);
}

QString fullCode(int width) {
    // No spaces here, unlike fullText(), so a column that wraps has no word gap to break at. The
    // sixteen characters repeat: width 18 ends in "78AB".
    static const QString chars = QStringLiteral("AB12CD34EF56GH78");
    QString s;
    for (int i = 0; i < width; ++i) s += chars[i % chars.size()];
    return s;
}

// The widest text a number field shows under a picture ("@E 999,999.9" -> "888.888,8").
QString fullNumber(const xbase::FieldDef& f, QString picture) {
    // Under "@E " the comma and the dot change places. The commas are parked as '#' first, since a
    // direct swap would turn the new commas back into dots: "999,999.9" becomes "999#999.9", then
    // "999#999,9", then "999.999,9".
    if (picture.startsWith(QStringLiteral("@E "))) {
        picture = picture.mid(3);
        picture.replace(QLatin1Char(','), QLatin1Char('#')).replace(QLatin1Char('.'), QLatin1Char(',')).replace(
            QLatin1Char('#'), QLatin1Char('.'));
    }
    // Reached without a picture, or with one that was nothing but "@E ". The whole field width is
    // then filled with digits, the place of a decimal point included, so width 8 gives "88888888".
    if (picture.isEmpty()) picture = QString(f.width, QLatin1Char('9'));
    // Just the nines become digits of the sample; separators and other picture characters stay and
    // count towards the width.
    return picture.replace(QLatin1Char('9'), QLatin1Char('8'));
}

// One text object to be measured, with the widest value expected in it. The object is not copied:
// the pointer leads into the layout of the loaded Report, which has to stay alive and unchanged
// while the columns are in use.
struct Column {
    QString place;  // "Magazzino.Fr3, Magazzi.CODICE"
    const report::ReportObject* object;
    QString sample;
};

// Adds a Column for each text object of the band that shows exactly one known field. Whatever
// doesn't qualify is skipped in silence, so the count at the end of the width test is what tells
// that the patterns still match something.
void collect(const report::Band& band, const QString& tmpl,
             const std::map<QString, std::map<QString, xbase::FieldDef>>& fields, std::vector<Column>& out) {
    // Anchored at both ends: "[Magazzi.CODICE]" matches, but a label or a second field in the same
    // text rules the object out, as its width would no longer be that of one field.
    static const QRegularExpression plain(QStringLiteral("^\\[(\\w+)\\.(\\w+)\\]$"));
    // Takes texts such as [FORMAT(Magazzi.PREZZO, "@E 999,999.9")], with the picture as the third
    // group. Table and field are groups 1 and 2 in both patterns, so the code after the match
    // needn't know which of them applied.
    static const QRegularExpression formatted(
        QStringLiteral("^\\[FORMAT\\((\\w+)\\.(\\w+),\\s*\"([^\"]*)\"\\)\\]$"));
    for (const report::ReportObject& o : band.objects) {
        if (o.kind != report::ObjectKind::Text) continue;
        QRegularExpressionMatch m = plain.match(o.text.trimmed());
        QString picture;
        if (!m.hasMatch()) {
            m = formatted.match(o.text.trimmed());
            if (!m.hasMatch()) continue;
            picture = m.captured(3);
        }
        const auto table = fields.find(m.captured(1).toUpper());
        if (table == fields.end()) continue;
        const auto field = table->second.find(m.captured(2).toUpper());
        if (field == table->second.end()) continue;
        const xbase::FieldDef& f = field->second;
        QString sample;
        switch (f.type) {
            // A picture written in the text wins over the one set on the object; if both are
            // empty, fullNumber() falls back on the field's width.
            case 'N': sample = fullNumber(f, picture.isEmpty() ? o.picture : picture); break;
            case 'D': sample = QStringLiteral("28/08/2024"); break;
            case 'L': sample = QStringLiteral("Si"); break;
            // This continue belongs to the loop over the objects, not to the switch, so no Column
            // is added for a memo.
            case 'M': continue;  // memos wrap by nature
            default:
                // A name containing COD, such as CODICE, is taken for a code and gets the unbroken
                // sample; other text fields get words. fill() makes the same choice, so the
                // printed pages show what is measured here.
                sample = f.name.find("COD") != std::string::npos ? fullCode(f.width) : fullText(f.width);
        }
        out.push_back({tmpl + QStringLiteral(", ") + m.captured(1) + QLatin1Char('.') + m.captured(2), &o, sample});
    }
}

void collect(const report::DataBand& d, const QString& tmpl,
             const std::map<QString, std::map<QString, xbase::FieldDef>>& fields, std::vector<Column>& out) {
    // The cast picks the overload for a plain Band. Without it the call would resolve to this same
    // function and never end.
    collect(static_cast<const report::Band&>(d), tmpl, fields, out);
    if (d.footer) collect(*d.footer, tmpl, fields, out);
    for (const report::Group& g : d.groups) {
        if (g.header) collect(*g.header, tmpl, fields, out);
        if (g.footer) collect(*g.footer, tmpl, fields, out);
    }
    // Detail bands are data bands themselves, so their own footers, groups and details are reached
    // by recursion to whatever depth the template nests them.
    for (const report::DataBand& detail : d.details) collect(detail, tmpl, fields, out);
}

// Builds the font for measuring. Hinting is off so that glyph widths aren't rounded to the pixels
// of a device, and shaping is left out, so a line's width doesn't hang on optional font features.
QFont fontOf(const report::FontSpec& spec) {
    QFont f(spec.family);
    f.setPointSizeF(spec.size);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

TEST(ShippedTemplates, EveryFieldColumnHoldsItsFieldWhole) {
    const auto fields = shippedFields();
    // An empty catalogue or template list would leave the loops below with nothing to check, so
    // both stop the test here.
    ASSERT_FALSE(fields.empty());
    const QStringList templates = shippedTemplates();
    ASSERT_FALSE(templates.isEmpty());
    int checked = 0;
    for (const QString& name : templates) {
        report::Report r;
        ASSERT_TRUE(r.loadFromFile(support::sourceFile(QStringLiteral("installation/Report/")) + name)) << name.toStdString();
        std::vector<Column> columns;
        for (const report::Page& p : r.layout().pages) {
            // These four bands are optional and hang directly on the page; the data bands, with
            // all that is nested in them, follow in the next loop.
            for (const auto* b : {&p.title, &p.header, &p.summary, &p.footer})
                if (*b) collect(**b, name, fields, columns);
            for (const report::DataBand& d : p.data) collect(d, name, fields, columns);
        }
        for (const Column& c : columns) {
            SCOPED_TRACE(c.place.toStdString());
            const report::ReportObject& o = *c.object;
            const QFont font = fontOf(o.font);
            // Padding is taken off on both sides: a box 30 mm wide with 1 mm of padding leaves 28
            // mm for text.
            const double inner = o.rect.width() - 2 * o.padding;
            // The sample is broken into lines even where the object doesn't wrap, so text too wide
            // for such a box shows up as a second line.
            const QStringList lines = report::breakLines(c.sample, font, inner, true);
            // The width the sample needs on one line, for the message.
            double need = inner;
            while (report::breakLines(c.sample, font, need, true).size() > 1) need += 0.5;
            // Whole lines that fit the height inside the padding: 10 mm with 0.5 mm of padding and
            // lines of 3 mm gives 3. The tiny addition keeps a quotient like 2.9999999 from being
            // floored to 2, and a box lower than one line still counts as one.
            const auto room = static_cast<qsizetype>(
                std::max(1.0, std::floor((o.rect.height() - 2 * o.padding) / report::lineHeightOf(font) + 1e-6)));
            // Three cases: without wrapping the sample must take one line, with wrapping it may
            // take as many as the box has room for, and a box that stretches has no limit to
            // check, though it is still counted.
            if (!o.wrap) {
                EXPECT_EQ(lines.size(), 1) << "\"" << c.sample.toStdString() << "\" does not fit on its line: " << inner << " mm of "
                                          << need + 2 * o.padding;
            } else if (!o.stretch) {
                EXPECT_LE(lines.size(), room) << "\"" << c.sample.toStdString() << "\" needs more lines than its box: " << inner
                                           << " mm of " << need + 2 * o.padding;
            }
            ++checked;
        }
    }
    // Guards against a test that passes because collect() no longer recognises the texts of the
    // templates.
    EXPECT_GT(checked, 20);
}

// --- pictures for a person to look at

void fill(const QString& root, const QString& table, int rows) {
    auto t = xbase::Table::open(QFile::encodeName(kit::ResolvePath(root, table)).toStdString(),
                                xbase::OpenOptions{false, false});
    for (int n = 0; n < rows; ++n) {
        xbase::Record r = t->blankRecord();
        for (int i = 0; i < r.structure().count(); ++i) {
            const xbase::Field& f = r.structure()[i];
            switch (f.type) {
                case 'N': {
                    // One place is kept free besides those for the point and the decimals: width
                    // 10 with 2 decimals leaves 6 digits, "888888.88". The whole part is capped at
                    // six digits and never falls below one.
                    const int digits = std::max(1, f.width - (f.decimals ? f.decimals + 1 : 0) - 1);
                    const std::string whole(static_cast<size_t>(std::min(digits, 6)), '8');
                    const std::string s = whole + (f.decimals ? "." + std::string(static_cast<size_t>(f.decimals), '8') : "");
                    // Odd rows get the full number and even rows a plain 1, so wide and narrow
                    // values stand under each other in a column.
                    r.set(i, xbase::Value(*xbase::Decimal::parse(n % 2 ? s : "1")));
                    break;
                }
                case 'D': r.set(i, xbase::Value(xbase::Date::fromYmd(2024, 8, 28))); break;
                case 'L': r.set(i, xbase::Value(n % 2 == 0)); break;
                case 'M': break;
                default: {
                    const QString v = std::string(f.name).find("COD") != std::string::npos ? fullCode(f.width)
                                                                                          : fullText(f.width);
                    // Rows 2, 5, 8 and so on get half the text, the others the full width. The
                    // samples are plain ASCII, so their length in characters is also their length
                    // in the table.
                    r.set(i, xbase::Value(kit::toTable(n % 3 == 2 ? v.left(f.width / 2) : v)));
                }
            }
        }
        t->append(r);
    }
}

TEST(ShippedTemplates, PrintedOverFullRowsForALook) {
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    // Declared ahead of the data sets, so the folder is removed after they are gone and no longer
    // hold its tables.
    QTemporaryDir tmp;
    support::Cpath cpath(tmp.path());
    // Tables have to be laid out first, since fill() opens existing ones, and filled before the
    // data sets below open them.
    for (const QString& file : kTableFiles) support::layOutTables(tmp.path(), support::sourceFile(file));
    for (const QString& table : {QStringLiteral("Dati/Magazzi.dbf"), QStringLiteral("Dati/MOVIME.DBF"),
                                 QStringLiteral("Dati/ANAGRA.DBF"), QStringLiteral("Dati/DeNe.dbf"),
                                 QStringLiteral("Dati/CONSUMO.DBF"), QStringLiteral("Commesse/ElenComm.Dbf"),
                                 QStringLiteral("Commesse/Noleggi.Dbf"), QStringLiteral("Commesse/Chilom.Dbf"),
                                 QStringLiteral("Commesse/Autost.Dbf")})
        fill(tmp.path(), table, 40);
    kit::TNtxDataSource dati(nullptr, QStringLiteral("Dati"));
    std::vector<std::unique_ptr<kit::TDbfDataSet>> sets;
    for (const QString& table : {QStringLiteral("Magazzi.dbf"), QStringLiteral("MOVIME.DBF"), QStringLiteral("ANAGRA.DBF"),
                                 QStringLiteral("DeNe.dbf"), QStringLiteral("CONSUMO.DBF")}) {
        sets.push_back(std::make_unique<kit::TDbfDataSet>(nullptr, &dati, table));
        ASSERT_TRUE(sets.back()->setOpen(true)) << table.toStdString();
        sets.back()->GoTop();
    }
    kit::TNtxDataSource commesse(nullptr, QStringLiteral("Commesse"));
    for (const QString& table : {QStringLiteral("ElenComm.Dbf"), QStringLiteral("Noleggi.Dbf"), QStringLiteral("Chilom.Dbf"),
                                 QStringLiteral("Autost.Dbf")}) {
        sets.push_back(std::make_unique<kit::TDbfDataSet>(nullptr, &commesse, table));
        ASSERT_TRUE(sets.back()->setOpen(true)) << table.toStdString();
        sets.back()->GoTop();
    }
    for (const QString& name : shippedTemplates()) {
        SCOPED_TRACE(name.toStdString());
        report::Report r;
        r.lShowErrors = false;
        ASSERT_TRUE(r.loadFromFile(support::sourceFile(QStringLiteral("installation/Report/")) + name));
        // The report gets bare pointers; the sets stay owned by the vector, which outlives each
        // Report, and are used again for the next template.
        for (const auto& ds : sets) r.addDataSet(ds.get());
        r.setVariable(QStringLiteral("CTIPO"), QStringLiteral("Clienti"));  // what the partner list print sets
        ASSERT_TRUE(r.prepare()) << r.errorText().toStdString();
        // A failed export lets the remaining templates print, while a failed load or prepare ends
        // the test. Magazzino.Fr3 goes to Magazzino.pdf.
        EXPECT_TRUE(r.exportPdf(out + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(".pdf")))
            << r.errorText().toStdString();
    }
}

}  // namespace
