// Templates: the forms they are kept in, writing them back, and what a
// broken one says.

#include <QFile>
#include <zlib.h>

#include "fixture.h"

using namespace reporttest;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    // EXPECT, because the ASSERT macros can't be used in a function that returns a value. After a
    // failed open the result is an empty array and the caller goes on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // A failed ASSERT leaves this function but not the test that called it. The folder must
    // already exist, as QFile doesn't create one; the data is on disk on return, when f closes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A zlib stream as other tools write it (level 9, header 0x78 0xDA).
QByteArray zlibBest(const QByteArray& in) {
    // compressBound() gives the largest size the output can have. compress2() then puts the real
    // length into size, and the resize cuts off the part of the buffer that was never written.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
              static_cast<uLong>(in.size()), 9);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// The ways one template's XML may be packed. Zlib is a bare stream, while qCompress() puts a
// four-byte length in front of it, so the two start with different bytes and the loader has to
// tell them apart.
enum class Form { Plain, Zlib, QtCompress, WithBom };

QByteArray inForm(const QByteArray& xml, Form f) {
    switch (f) {
        case Form::Plain: return xml;
        case Form::Zlib: return zlibBest(xml);
        case Form::QtCompress: return qCompress(xml);
        case Form::WithBom: return QByteArray("\xEF\xBB\xBF") + xml;
    }
    return xml;
}

// One way of loading the template. The name becomes the end of the test's name, so it must be
// unique and made of letters, digits or underscores; compressed is what the report has to say
// about itself afterwards.
struct LoadCase {
    const char* name;
    Form form;
    bool fromFile;  // else from a memo's text
    bool compressed;
};

class Loads : public ReportTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loads, TheSameTemplateWhateverItsForm) {
    const LoadCase& c = GetParam();
    const QByteArray xml = readFile(templatePath(QStringLiteral("Elenco.Fr3")));
    const QByteArray data = inForm(xml, c.form);
    report::Report r;
    if (c.fromFile) {
        // writeFile() can't create the folder, so it has to be there first.
        QDir().mkpath(file(QStringLiteral("Report")));
        writeFile(file(QStringLiteral("Report/Elenco.Fr3")), data);
        // Found whatever the letter case of the name asked for.
        ASSERT_TRUE(r.loadFromFile(QStringLiteral("report/elenco.fr3"))) << r.errorText().toStdString();
        // The name kept is the one on disk, not the spelling asked for.
        EXPECT_EQ(r.fileName(), file(QStringLiteral("Report/Elenco.Fr3")));
    } else {
        // A memo holds Windows-1252 bytes; the kit hands them over as text.
        ASSERT_TRUE(r.loadFromString(c.form == Form::Plain ? QString::fromUtf8(data)
                                                           : kit::fromTable(std::string_view(data.constData(),
                                                                                             data.size()))))
            << r.errorText().toStdString();
    }
    EXPECT_EQ(r.compressed(), c.compressed);
    report::Report reference;
    ASSERT_TRUE(reference.loadFromFile(templatePath(QStringLiteral("Elenco.Fr3"))));
    // Compared as the report writes the template out, not as raw bytes, so compression or a byte
    // order mark makes no difference and a change in content does.
    EXPECT_EQ(r.templateText(), reference.templateText());
    EXPECT_TRUE(boxes_.shown.empty());
}

// The generator at the end turns each case's name into the test's suffix, as in
// Cases/Loads.TheSameTemplateWhateverItsForm/FileZlib.
INSTANTIATE_TEST_SUITE_P(Cases, Loads,
                         ::testing::Values(LoadCase{"FilePlain", Form::Plain, true, false},
                                           LoadCase{"FileZlib", Form::Zlib, true, true},
                                           LoadCase{"FileQtCompress", Form::QtCompress, true, true},
                                           LoadCase{"FileWithBom", Form::WithBom, true, false},
                                           LoadCase{"MemoPlain", Form::Plain, false, false},
                                           LoadCase{"MemoZlib", Form::Zlib, false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ReportTest, SavedTemplatesKeepEveryAttributeAndTheirForm) {
    report::Report r;
    ASSERT_TRUE(r.loadFromFile(templatePath(QStringLiteral("Documento.Fr3"))));
    // Taken before anything is saved, as the measure for the copy that is read back.
    const QString text = r.templateText();

    // Written, read again and written again: nothing lost on the way.
    r.setCompressed(true);
    ASSERT_TRUE(r.saveToFile(file(QStringLiteral("Documento.Fr3"))));
    const QByteArray saved = readFile(file(QStringLiteral("Documento.Fr3")));
    ASSERT_GE(saved.size(), 2);
    // A zlib stream starts with 0x78 here, so the file is a bare stream without the length that
    // qCompress() would put first. The size check above keeps the index within the data.
    EXPECT_EQ(static_cast<unsigned char>(saved[0]), 0x78);
    report::Report back;
    ASSERT_TRUE(back.loadFromFile(file(QStringLiteral("Documento.Fr3"))));
    EXPECT_TRUE(back.compressed());
    EXPECT_EQ(back.templateText(), text);

    // Saving back goes to the file it came from, now plain.
    back.setCompressed(false);
    // The new name makes the second save visible: finding it in the file proves that the file was
    // written again and not just left in place.
    back.editLayout().name = QStringLiteral("Rinominato");
    // With no name given, the report uses the file it was loaded from. That is the copy in the
    // test's folder, so the template the test started from stays untouched.
    ASSERT_TRUE(back.saveToFile());
    const QByteArray plain = readFile(file(QStringLiteral("Documento.Fr3")));
    EXPECT_TRUE(plain.startsWith("<?xml"));
    EXPECT_TRUE(plain.contains("name=\"Rinominato\""));
}

// A text that must be refused and the complete message for it. Both are read as UTF-8, and the
// message is compared whole, so a change of wording or of line number fails the case.
struct BadCase {
    const char* name;
    const char* content;
    const char* message;
};

class Broken : public ReportTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Broken, TemplateIsRefusedWithItsReasonAndTheOldOneStays) {
    const BadCase& c = GetParam();
    report::Report r;
    ASSERT_TRUE(r.loadFromFile(templatePath(QStringLiteral("Elenco.Fr3"))));
    // A good template is loaded first, so the test can see that a refused one leaves it whole and
    // not half replaced.
    const QString before = r.templateText();
    EXPECT_FALSE(r.loadFromString(QString::fromUtf8(c.content)));
    EXPECT_EQ(r.errorText(), QString::fromUtf8(c.message));
    EXPECT_EQ(r.templateText(), before);
    // Exactly one box for one failure. ASSERT, because the next lines read the first entry.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::Alert);
    EXPECT_EQ(boxes_.shown[0].text, QString::fromUtf8(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Broken,
    ::testing::Values(
        BadCase{"Empty", "", "Tracciato vuoto"},
        BadCase{"NotATemplate", "Non sono un tracciato", "Formato del tracciato non riconosciuto"},
        BadCase{"BadXml", "<Report>\n<Page>\n</Report>", "Tracciato non valido, riga 3: Opening and ending tag mismatch."},
        BadCase{"OtherRoot", "<Lingua/>", "Tracciato non valido, riga 1: l'elemento principale è <Lingua> e non <Report>"},
        BadCase{"UnknownElement", "<Report>\n <Page>\n  <Banda/>\n </Page>\n</Report>",
                "Tracciato non valido, riga 3: elemento sconosciuto <Banda> in <Page>"},
        BadCase{"MistypedAttribute", "<Report><Page>\n<PageHeader height=\"8\"><Text lef=\"1\"/></PageHeader></Page></Report>",
                "Tracciato non valido, riga 2: attributo sconosciuto lef in <Text>"},
        BadCase{"BadNumber", "<Report><Page><Summary height=\"dieci\"/></Page></Report>",
                "Tracciato non valido, riga 1: valore non valido per height (\"dieci\") in <Summary>"},
        BadCase{"DataWithoutDataSet", "<Report><Page><MasterData height=\"5\"/></Page></Report>",
                "Tracciato non valido, riga 1: manca l'attributo dataset in <MasterData>"},
        BadCase{"UnknownPaper", "<Report><Page paper=\"B7\"/></Report>",
                "Tracciato non valido, riga 1: valore non valido per paper (\"B7\") in <Page>"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ReportTest, TemplateFromTheMemoOfARegistryRecord) {
    QDir().mkpath(file(QStringLiteral("Report")));
    const std::string reg = (root_ + QStringLiteral("/Report/Reports.dbf")).toStdString();
    // FILE_FR3 is never given a value below, which makes it the empty template for the last check.
    xbase::Table::create(reg, {{"NOME_REP", 'C', 30}, {"FILE_FR3", 'C', 30}, {"STRUT_REP", 'M'}});
    {
        // The inner block closes the table before the data set opens the same file.
        auto t = xbase::Table::open(reg, {false, false});
        xbase::Record rec = t->blankRecord();
        rec.set("NOME_REP", std::string("Elenco1"));
        // The XML is UTF-8 in the file but goes into the memo in the table's own encoding, so it
        // is decoded first and then converted.
        rec.set("STRUT_REP", kit::toTable(QString::fromUtf8(readFile(templatePath(QStringLiteral("Elenco.Fr3"))))));
        t->append(rec);
    }
    kit::TNtxDataSource source(nullptr, QStringLiteral("Report"));
    kit::TDbfDataSet ds(nullptr, &source, QStringLiteral("Reports.dbf"));
    ASSERT_TRUE(ds.setOpen(true));
    report::Report r, reference;
    ASSERT_TRUE(r.loadFromBlob(&ds, QStringLiteral("STRUT_REP"))) << r.errorText().toStdString();
    ASSERT_TRUE(reference.loadFromFile(templatePath(QStringLiteral("Elenco.Fr3"))));
    EXPECT_EQ(r.templateText(), reference.templateText());
    // The accented letter is the part that a wrong conversion on the way through the memo would
    // spoil.
    EXPECT_TRUE(r.templateText().contains(QStringLiteral("Quantità")));
    // The field exists but is blank, and that counts as an empty template, the same answer an
    // empty string gets.
    EXPECT_FALSE(r.loadFromBlob(&ds, QStringLiteral("FILE_FR3")));
    EXPECT_EQ(r.errorText(), QStringLiteral("Tracciato vuoto"));
}

TEST_F(ReportTest, MissingTemplateFileIsNamedAndNothingPrints) {
    report::Report r;
    EXPECT_FALSE(r.loadFromFile(QStringLiteral("Report/Manca.Fr3")));
    // The message repeats the path as it was asked for.
    EXPECT_EQ(r.errorText(), QStringLiteral("Tracciato non trovato: Report/Manca.Fr3"));
    // The failed load left no template behind, so prepare() refuses with a message of its own,
    // which replaces the one about the file.
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.errorText(), QStringLiteral("Nessun tracciato caricato"));
    EXPECT_FALSE(r.exportPdf(file(QStringLiteral("x.pdf"))));
    // A refused export must not leave an empty PDF behind.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.pdf"))));
}

TEST_F(ReportTest, CorruptCompressedTemplateIsRefused) {
    QByteArray z = zlibBest(readFile(templatePath(QStringLiteral("Elenco.Fr3"))));
    // The first half keeps the stream's header, so the data is still recognised as compressed and
    // the error is about damage, not about an unknown format.
    z.truncate(z.size() / 2);
    report::Report r;
    EXPECT_FALSE(r.loadFromData(z));
    EXPECT_EQ(r.errorText(), QStringLiteral("Tracciato compresso danneggiato"));
}

}  // namespace
