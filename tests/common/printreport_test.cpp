// The print pattern: where the template comes from, what a missing one
// does, and the outputs a site asks for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include "common/globals.h"
#include "common/printreport.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "report/report.h"
#include "report/template.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "support/programs.h"
#include "xbase/table.h"

namespace {

// The marker stands right before the CTITOLO variable, so the words read back from the PDF tell
// both which template was used and whether the prepare callback filled the variable.
QByteArray templateXml(const QString& marker) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Report name=\"Prova\"><Page paper=\"A4\"><ReportTitle height=\"10\">"
                          "<Text left=\"0\" top=\"0\" width=\"150\" height=\"8\">%1 [CTITOLO]</Text>"
                          "</ReportTitle></Page></Report>\n")
        .arg(marker)
        .toUtf8();
}

struct Row {
    const char* name;
    const char* file;
    std::string memo;
};

// Each test gets a temporary directory of its own with a Report folder in it. makeRegistry and
// writeTemplate lay out the two possible template sources there, toPdf builds the request, and the
// tests judge the result by the PDF's words and the boxes shown.
class PrintReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        // The PDF's Author entry is checked against this name.
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        QDir().mkpath(dir_.path() + QStringLiteral("/Report"));
    }
    // The hook is static and the tests' lambdas capture their locals by reference, so it must not
    // outlive the test that set it.
    void TearDown() override { report::Report::setPrintDialog({}); }

    std::string registryPath() const { return QFile::encodeName(dir_.path() + "/Report/Reports.dbf").toStdString(); }

    void makeRegistry(const std::vector<Row>& rows) {
        xbase::Table::create(registryPath(), {{"NOME_REP", 'C', 30}, {"FILE_FR3", 'C', 50}, {"STRUT_REP", 'M', 10}});
        // Opened exclusively and closed when the function returns, so the code under test finds
        // the table free. Rows keep the order given, which the first-match test relies on.
        auto t = xbase::Table::open(registryPath(), xbase::OpenOptions{false, false});
        for (const Row& r : rows) {
            xbase::Record rec = t->blankRecord();
            rec.set("NOME_REP", xbase::Value(std::string(r.name)));
            rec.set("FILE_FR3", xbase::Value(std::string(r.file)));
            rec.set("STRUT_REP", xbase::Value(r.memo));
            t->append(rec);
        }
    }

    void writeTemplate(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.path() + QStringLiteral("/Report/") + name);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A print to PDF only, with the title handed over by the site.
    common::PrintRequest toPdf(const QString& key, const QString& tmpl = QStringLiteral("Anagrafe")) {
        common::PrintRequest p;
        p.key = key;
        p.templateName = tmpl;
        p.output = common::PrintOutput::None;
        p.prepare = [this](report::Report& r) {
            // Lets a test prove that the callback was never reached.
            ++prepared_;
            r.setVariable(QStringLiteral("CTITOLO"), QStringLiteral("Elenco clienti"));
            return true;
        };
        common::PdfExport out;
        out.file = pdf();
        out.title = QStringLiteral("Anagrafe");
        out.subject = QStringLiteral("Elenco anagrafiche");
        p.pdf = out;
        return p;
    }
    // One path for the whole fixture: a test that exports several times must remove the file
    // between runs, or a stale PDF could pass for a new one.
    QString pdf() const { return dir_.path() + QStringLiteral("/out.pdf"); }

    // Declared first and so destroyed last, after the program that was started in it.
    QTemporaryDir dir_;
    support::ProgramStart program_;
    support::ScriptedBoxes boxes_;
    int prepared_ = 0;
};

// Keeps the full length, zero bytes included, which compressed templates may contain.
std::string bytes(const QByteArray& a) { return a.toStdString(); }

// The first row holds the key but does not begin with it, and the exact match comes last, so the
// longer name between them must win: the lookup neither searches inside names nor prefers an exact
// one.
TEST_F(PrintReportTest, RegistryTakesTheFirstRecordWhoseNameBeginsWithTheKey) {
    makeRegistry({{"XAnagrafe1", "Altro.Fr3", bytes(templateXml("ALTRO"))},
                  {"Anagrafe1bis", "Anagrafe.Fr3", bytes(templateXml("PRIMO"))},
                  {"Anagrafe1", "Anagrafe.Fr3", bytes(templateXml("SECONDO"))}});
    // A shortened key still matches, while a key found only inside a name or differing in letter
    // case does not. The empty key finds nothing, although every name begins with it.
    struct Case {
        const char* key;
        const char* name;  // nullptr: no record
    } cases[] = {{"Anagrafe1", "Anagrafe1bis"}, {"Anag", "Anagrafe1bis"}, {"XAna", "XAnagrafe1"},
                 {"nagrafe1", nullptr},        {"anagrafe1", nullptr},   {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QString error;
        const auto e = common::FindRegistryEntry(QString::fromUtf8(c.key), &error);
        // Finding no record is not an error: the text stays empty for the nullptr cases too.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(e.has_value(), c.name != nullptr);
        if (e) {
            EXPECT_EQ(e->name, QString::fromUtf8(c.name));
        }
    }

    // No template file is written in this test, so PRIMO can only come from the memo of the record
    // found first.
    const common::PrintResult r = common::PrintReport(toPdf(QStringLiteral("Anagrafe1")));
    EXPECT_TRUE(r.prepared);
    EXPECT_TRUE(r.exported);
    EXPECT_FALSE(r.printed);  // an export is no print
    EXPECT_EQ(support::pdfWords(pdf()), QStringLiteral("PRIMO Elenco clienti"));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(PrintReportTest, DeletedRecordsAreNotLookedUp) {
    // Both rows have the same name, so only the deletion mark can decide between them.
    makeRegistry({{"Anagrafe1", "", bytes(templateXml("CANCELLATO"))}, {"Anagrafe1", "", bytes(templateXml("VIVO"))}});
    {
        // No order is set, so goTop lands on the first row appended. The exclusive open lets it be
        // deleted without a lock, and the block closes the table before the lookup.
        auto t = xbase::Table::open(registryPath(), xbase::OpenOptions{false, false});
        t->goTop();
        t->deleteRecord();
    }
    const auto e = common::FindRegistryEntry(QStringLiteral("Anagrafe1"));
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->text.contains(QStringLiteral("VIVO")));
}

TEST_F(PrintReportTest, TemplateComesFromTheFileOrTheMemoAsTheSwitchSays) {
    // A dBASE III memo ends at its first 0x1A: take a template whose stream has none.
    QByteArray compressed;
    // The last case keeps a pointer into this array, so it must stay alive and unchanged until the
    // loop over the cases is done.
    QByteArray marker;
    // Each new number changes the compressed stream, and the loop stops at the first one without
    // the end byte. The isEmpty test is needed for the first pass, because an empty array contains
    // no such byte either.
    for (int i = 0; i < 50 && (compressed.isEmpty() || compressed.contains('\x1A')); ++i) {
        marker = "COMPRESSO" + QByteArray::number(i);
        compressed = report::compressTemplate(templateXml(QString::fromLatin1(marker)));
    }
    // Fails here if all 50 tries held the byte, rather than later with a memo cut short.
    ASSERT_FALSE(compressed.contains('\x1A'));
    struct Case {
        const char* what;
        bool fromFiles;
        QByteArray file;  // Report/Anagrafe.Fr3; empty: none
        std::string memo;
        const char* expected;
    } cases[] = {
        {"file, plain", true, templateXml("DA FILE"), bytes(templateXml("DA MEMO")), "DA FILE"},
        {"file, compressed", true, report::compressTemplate(templateXml("FILE COMPRESSO")), "", "FILE COMPRESSO"},
        {"memo, plain", false, templateXml("DA FILE"), bytes(templateXml("DA MEMO")), "DA MEMO"},
        {"memo, compressed", false, {}, bytes(compressed), marker.constData()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from nothing: table, memo file, template and PDF all go, so neither an
        // earlier source nor an earlier export can satisfy the checks.
        QFile::remove(dir_.path() + "/Report/Reports.dbf");
        QFile::remove(dir_.path() + "/Report/Reports.dbt");
        QFile::remove(dir_.path() + "/Report/Anagrafe.Fr3");
        QFile::remove(pdf());
        makeRegistry({{"Anagrafe1", "Anagrafe.Fr3", c.memo}});
        if (!c.file.isEmpty()) writeTemplate(QStringLiteral("Anagrafe.Fr3"), c.file);
        // True takes the template from the Report folder, false from the memo. In the plain cases
        // both sources exist with different markers, so a wrong choice shows up in the words.
        common::setLTRACCIATOFR3(c.fromFiles);
        const common::PrintResult r = common::PrintReport(toPdf(QStringLiteral("Anagrafe1")));
        EXPECT_TRUE(r.exported);
        EXPECT_EQ(support::pdfWords(pdf()), QString::fromUtf8(c.expected) + QStringLiteral(" Elenco clienti"));
    }
    // Comparing the joined texts rather than a count makes a failure print the unexpected
    // messages.
    EXPECT_EQ(boxes_.texts().join(u'|').toStdString(), "");
}

// With no table there is no FILE_FR3 to read, so the file has to be found from the request alone.
TEST_F(PrintReportTest, PrintFromFilesDoesNotNeedTheRegistry) {
    writeTemplate(QStringLiteral("anagrafe.fr3"), templateXml("SENZA ARCHIVIO"));  // any letter case
    common::setLTRACCIATOFR3(true);
    EXPECT_TRUE(common::PrintReport(toPdf(QStringLiteral("Anagrafe1"))).exported);
    EXPECT_EQ(support::pdfWords(pdf()), QStringLiteral("SENZA ARCHIVIO Elenco clienti"));
}

// Covers a missing file, record, memo text and table. The first case has a usable memo and still
// must fail, so printing from files does not fall back to the registry.
TEST_F(PrintReportTest, MissingTemplateIsToldAndNothingIsPrinted) {
    struct Case {
        const char* what;
        bool fromFiles;
        bool registry;
        std::vector<Row> rows;
        // Text the message must contain, naming what was looked for: the file, the key or the
        // table.
        const char* says;
    } cases[] = {
        {"no file", true, true, {{"Anagrafe1", "Anagrafe.Fr3", bytes(templateXml("MEMO"))}}, "Anagrafe.Fr3"},
        {"no record", false, true, {{"Magazzino1", "Magazzino.Fr3", bytes(templateXml("MEMO"))}}, "Anagrafe1"},
        {"empty memo", false, true, {{"Anagrafe1", "Anagrafe.Fr3", ""}}, "Anagrafe1"},
        {"no registry", false, false, {}, "Reports.dbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir_.path() + "/Report/Reports.dbf");
        QFile::remove(dir_.path() + "/Report/Reports.dbt");
        if (c.registry) makeRegistry(c.rows);
        common::setLTRACCIATOFR3(c.fromFiles);
        // The fixture lives through all the cases, so the boxes and the counter are cleared for
        // each.
        boxes_.shown.clear();
        prepared_ = 0;
        int dialogs = 0;
        // This dialog would accept, so a count of zero shows that the print stopped before asking.
        report::Report::setPrintDialog([&](QPrinter&, QWidget*) { return ++dialogs, true; });

        common::PrintRequest p = toPdf(QStringLiteral("Anagrafe1"));
        // Asks for paper on top of the PDF, so one run shows that neither output is made.
        p.output = common::PrintOutput::Print;
        const common::PrintResult r = common::PrintReport(p);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.prepared);
        EXPECT_FALSE(r.exported);
        EXPECT_EQ(prepared_, 0);
        EXPECT_EQ(dialogs, 0);
        EXPECT_FALSE(QFileInfo::exists(pdf()));
        // Must stop the test when no box was shown, since the next lines index the first one.
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_TRUE(boxes_.shown[0].text.contains(QString::fromUtf8(c.says))) << boxes_.shown[0].text.toStdString();
        EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("La stampa non è stata eseguita")));
    }
}

// Title and subject come from the request's PDF settings, the author from the operator set in
// SetUp.
TEST_F(PrintReportTest, PdfCarriesTheDocumentInformation) {
    writeTemplate(QStringLiteral("Anagrafe.Fr3"), templateXml("INFO"));
    common::setLTRACCIATOFR3(true);
    ASSERT_TRUE(common::PrintReport(toPdf(QStringLiteral("Anagrafe1"))).exported);
    const QMap<QString, QString> info = support::pdfInfo(pdf());
    EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Anagrafe"));
    EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Mario Rossi"));  // the operator
    EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("Elenco anagrafiche"));
    EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Velmaris"));
}

TEST_F(PrintReportTest, CountsAsPrintedOnlyWhenThePrinterGotIt) {
    writeTemplate(QStringLiteral("Anagrafe.Fr3"), templateXml("CARTA"));
    common::setLTRACCIATOFR3(true);
    // A design switch left on in the settings is not in the way of a site that read it as off.
    kit::VelmarisIni().Write(kit::VelmarisKeys::ReportDesign, true);
    const QString printed = dir_.path() + QStringLiteral("/printer.pdf");
    // The refusal has to run first: a file left by the accepted run would make the check that
    // nothing was printed fail.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        int copies = 0;
        // Stands in for the user: notes the copy count the dialog was offered, sends the printer's
        // output to a file, and answers OK or Cancel through its return value.
        report::Report::setPrintDialog([&](QPrinter& p, QWidget*) {
            copies = p.copyCount();
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(printed);
            return accept;
        });
        common::PrintRequest p = toPdf(QStringLiteral("Anagrafe1"));
        // Without the export, the file written by the printer is the only output to judge.
        p.pdf.reset();
        p.output = common::PrintOutput::Print;
        p.copies = 3;
        p.design = false;
        const common::PrintResult r = common::PrintReport(p);
        // Preparation succeeds in both runs; only the overall result follows the dialog's answer.
        EXPECT_TRUE(r.prepared);
        EXPECT_EQ(static_cast<bool>(r), accept);
        EXPECT_EQ(copies, 3);
        EXPECT_EQ(QFileInfo::exists(printed), accept);
    }
    // The file is from the accepted run, and the three copies asked for appear in it as three
    // repeats of the text.
    EXPECT_EQ(support::pdfWords(printed).count(QStringLiteral("CARTA Elenco clienti")), 3);
}

}  // namespace
