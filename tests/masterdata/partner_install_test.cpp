// The installation step with the partner templates: copied into Report/,
// registered in Report/Reports.dbf once, and printable from the registry.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>

#include "masterdata/anagrafe.h"
#include "partner_fixture.h"
#include "report/preview.h"
#include "report/report.h"
#include "support/qt_files.h"

namespace {

using partnertest::kSource;

// Each pair holds the name expected in NOME_REP and the file name expected in FILE_FR3, which is
// also the file's name under Report.
const char* const kTemplates[][2] = {{"Anagrafe1", "Anagrafe.Fr3"}, {"SchedaAnagrafe1", "SchedaAnagra.Fr3"}};

// The shipped installation folder copied, its partner catalogue listing the
// partner templates.
QString copyOfInstallation(const QString& to) {
    const QString from = kSource + QStringLiteral("/installation");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The path is kept relative to the source so that subfolders survive the copy:
        // tables/partners.json under the source becomes tables/partners.json under the target.
        const QString rel = QDir(from).relativeFilePath(f);
        support::writeFile(to + QLatin1Char('/') + rel, support::readAll(f));
    }
    const QString partners = to + QStringLiteral("/tables/partners.json");
    QJsonObject o = QJsonDocument::fromJson(support::readAll(partners)).object();
    // A list already present in the catalogue is left as it is; the pairs above are inserted just
    // when the key is absent. The edit goes to the copy, so the source tree stays unchanged.
    if (!o.contains(QStringLiteral("reports"))) {
        QJsonArray reports;
        for (const auto& t : kTemplates)
            reports.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(t[0])},
                                       {QStringLiteral("file"), QString::fromLatin1(t[1])}});
        o.insert(QStringLiteral("reports"), reports);
        support::writeFile(partners, QJsonDocument(o).toJson());
    }
    return to + QStringLiteral("/catalogue.json");
}

// Lays out the same folder twice from one catalogue. The second run meets templates and registry
// rows that already exist, so a step that appended blindly would leave two rows per template and
// fail the count at the end.
TEST(PartnerInstallation, TemplatesAreCopiedAndRegisteredOnce) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString catalogue = copyOfInstallation(tmp.filePath(QStringLiteral("sorgente")));
    const QString dir = tmp.filePath(QStringLiteral("Velmaris"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const shell::InstallReport r = shell::layOutInstallation(dir, catalogue);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
    }
    auto registry = xbase::Table::open(QFile::encodeName(kit::ResolvePath(dir, QStringLiteral("Report/Reports.dbf"))).toStdString(),
                                       xbase::OpenOptions{true, true});
    for (const auto& t : kTemplates) {
        SCOPED_TRACE(t[0]);
        const QByteArray shipped = support::readAll(kSource + QStringLiteral("/installation/Report/") + QString::fromLatin1(t[1]));
        // Guards the comparison below: two unreadable files would both give empty data and compare
        // equal.
        ASSERT_FALSE(shipped.isEmpty());
        EXPECT_EQ(support::readAll(kit::ResolvePath(dir, QStringLiteral("Report/") + QString::fromLatin1(t[1]))), shipped);
        int rows = 0;
        for (registry->goTop(); !registry->eof(); registry->skip()) {
            // Names are trimmed before comparing because the field text can carry trailing
            // padding. The whole registry is walked instead of stopping at the first match, since
            // a duplicate further down is what the count must catch.
            if (xbase::trimRight(registry->get("NOME_REP").text()) != t[0]) continue;
            ++rows;
            EXPECT_EQ(xbase::trimRight(registry->get("FILE_FR3").text()), t[1]);
            // The registry holds the template's full text as well as its file name, which is what
            // lets a report be printed with the file gone.
            EXPECT_EQ(kit::fromTable(registry->get("STRUT_REP").text()), QString::fromUtf8(shipped));
        }
        EXPECT_EQ(rows, 1);
    }
}

// Prints the professionals' list with both template files deleted, so a correct PDF shows that the
// layout came out of the registry row.
TEST(PartnerInstallation, ListPrintsFromTheRegistry) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.filePath(QStringLiteral("Velmaris"));
    const shell::InstallReport r = shell::layOutInstallation(dir, copyOfInstallation(tmp.filePath(QStringLiteral("sorgente"))));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The templates only in the registry: none in Report/.
    for (const auto& t : kTemplates) QFile::remove(kit::ResolvePath(dir, QStringLiteral("Report/") + QString::fromLatin1(t[1])));
    {
        // The block closes this handle before the form opens, because the form needs the partner
        // table exclusively.
        auto a = xbase::Table::open(QFile::encodeName(kit::ResolvePath(dir, QStringLiteral("Dati/ANAGRA.DBF"))).toStdString());
        xbase::Record rec = a->blankRecord();
        rec.set("CODICE_AN", xbase::Decimal(12));
        rec.set("TIPO_AN", std::string("P"));
        rec.set("RAGSOC_AN", std::string("Studio Tecnico Ferri"));
        ASSERT_NE(a->append(rec), 0u);
    }
    const QString pdf = tmp.filePath(QStringLiteral("elenco.pdf"));
    {
        support::ProgramStart program(dir);
        // The shared fixture sets this to true; this test needs the opposite setting, with no
        // template file left to read.
        common::setLTRACCIATOFR3(false);
        support::ScriptedBoxes boxes;
        // The dialog is replaced by a function that returns the path at once, so the export does
        // not wait for a user. It captures the path by value.
        report::Report::setSaveDialog([pdf](QWidget*, const QString&) { return pdf; });
        masterdata::Anagrafe f;
        ASSERT_TRUE(f.Show());
        // The partner was stored with kind P, so the form has to be switched from its opening
        // kind, customers, before the list can contain it.
        f.oRadioProfessionisti->click();
        // Must be registered before the menu is triggered, since the trigger is what brings up the
        // preview. The callback exports and then rejects the window so that control can come back
        // to the test.
        support::whenShown<report::PreviewWindow>([](report::PreviewWindow* w) {
            w->action(QStringLiteral("export"))->trigger();
            w->reject();
        });
        f.oMenuElenco->trigger();
        // The replacement is set on the class, not on the form, so it would otherwise stay in
        // force for later tests in the same process.
        report::Report::setSaveDialog({});
    }
    const QStringList lines = support::pdfLines(pdf);
    // filter() matches substrings, so a size of 1 means that exactly one printed line contains the
    // text; the printed lines are shown on failure.
    EXPECT_EQ(lines.filter(QStringLiteral("Elenco Professionisti")).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("12 Studio Tecnico Ferri")).size(), 1) << lines.join(u'\n').toStdString();
}

}  // namespace
