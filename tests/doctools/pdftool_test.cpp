/*
 * Checks the functions that examine, merge, stamp, protect and split PDF files by running pdftk.
 * The first tests use a recording script and compare the exact argument lists, so they fix the
 * order in which inputs, passwords, page ranges, output and protection are passed. A later test
 * runs the installed pdftk on PDFs it draws itself, with numbered words on the pages, and reads
 * the results back with qpdf and pdfinfo. In both cases a row goes from examination, or from a
 * small helper, into the merge, and a work folder holds the report and the intermediate file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "doctools/pdftool.h"
#include "doctools/recording_pdftk.h"
#include "support/installation.h"
#include "support/programs.h"

namespace {

// Builds a row without running pdftk: 3 pages give the range 1-3. Parity, rotation and password
// keep the defaults of PdfRow until a test changes them.
doctools::PdfRow row(const QString& file, int pages) {
    doctools::PdfRow r;
    r.file = file;
    r.pages = pages;
    r.range = QStringLiteral("1-%1").arg(pages);
    return r;
}

TEST(PdfTool, AnUnprotectedFileOfTwelvePagesIsAddedWithAllItsPages) {
    RecordingPdftk pdftk;
    QTemporaryDir work;
    const doctools::Examined e = doctools::ExaminePdf(QStringLiteral("pdftk"), QStringLiteral("/doc/dodici pagine.pdf"),
                                                      QString(), work.path());
    ASSERT_EQ(e.status, doctools::Examined::Added);
    EXPECT_EQ(e.row.pages, 12);
    EXPECT_EQ(e.row.range, QStringLiteral("1-12"));
    EXPECT_EQ(e.row.parity, QStringLiteral("Tutte"));
    EXPECT_EQ(e.row.rotation, QStringLiteral("Nessuna"));
    // One run is enough for an unprotected file. The name with a blank is logged on one line, so
    // it reached pdftk as a single argument and was not split by a shell.
    ASSERT_EQ(pdftk.runs().size(), 1u);
    EXPECT_EQ(pdftk.runs()[0], (QStringList{QStringLiteral("/doc/dodici pagine.pdf"), QStringLiteral("dump_data"),
                                            QStringLiteral("output"), work.filePath(QStringLiteral("PDFrep.txt"))}));
}

TEST(PdfTool, AFileWhoseReportIsNotWrittenIsProtectedAndItsPasswordGoesToPdftk) {
    RecordingPdftk pdftk;
    QTemporaryDir work;
    // The script exits before it writes any report, so PDFrep.txt is missing from the work folder.
    // That absence, with no password given, is what yields Protected.
    qputenv("PDFTK_FAIL", "1");
    EXPECT_EQ(doctools::ExaminePdf(QStringLiteral("pdftk"), QStringLiteral("/doc/p.pdf"), QString(), work.path()).status,
              doctools::Examined::Protected);
    qunsetenv("PDFTK_FAIL");
    // "PROMPT" would have pdftk ask on its input: that input is closed.
    const doctools::Examined e =
        doctools::ExaminePdf(QStringLiteral("pdftk"), QStringLiteral("/doc/p.pdf"), QStringLiteral("PROMPT"), work.path());
    ASSERT_EQ(e.status, doctools::Examined::Added);
    EXPECT_EQ(e.row.password, QStringLiteral("PROMPT"));
    // The password follows its file directly, before the operation. The last run is taken because
    // the failed attempt above was logged too.
    EXPECT_EQ(pdftk.runs().back().mid(0, 3),
              (QStringList{QStringLiteral("/doc/p.pdf"), QStringLiteral("input_pw"), QStringLiteral("PROMPT")}));
}

TEST(PdfTool, TheArgumentsOfAMergeFollowTheListRowByRow) {
    RecordingPdftk pdftk;
    QTemporaryDir work;
    // Two rows with different settings: the first keeps the default parity and rotation, the
    // second sets both and a password, so each optional part can be seen both present and absent.
    std::vector<doctools::PdfRow> rows{row(QStringLiteral("/doc/uno.pdf"), 3), row(QStringLiteral("/doc/due due.pdf"), 4)};
    rows[1].parity = QStringLiteral("Pari");
    rows[1].rotation = QStringLiteral("E");
    rows[1].password = QStringLiteral("segreta");
    const doctools::Lista l = doctools::LISTA(rows);
    // Each row gets a letter that ties its pages to its input. Row two is B, range 1-4, Pari gives
    // even and E gives east, hence B1-4eveneast; the defaults of row one add nothing, hence A1-3.
    EXPECT_EQ(l.pages, (QStringList{QStringLiteral("A1-3"), QStringLiteral("B1-4eveneast")}));
    // Files come first, then input_pw with the passwords by letter. Row one has no password, so A
    // has no entry there.
    EXPECT_EQ(l.inputs, (QStringList{QStringLiteral("A=/doc/uno.pdf"), QStringLiteral("B=/doc/due due.pdf"),
                                     QStringLiteral("input_pw"), QStringLiteral("B=segreta")}));

    // The permission to print is passed along with a user password: with an owner password alone
    // the tail ends after it, and with protect false the names and the print choice are ignored.
    struct Case {
        const char* what;
        bool protect;
        const char *master, *user;
        bool print;
        QStringList tail;
    } cases[] = {
        {"user password and printing", true, "", "utente", true,
         {QStringLiteral("user_pw"), QStringLiteral("utente"), QStringLiteral("allow"), QStringLiteral("printing")}},
        {"printing without a user password", true, "capo", "", true, {QStringLiteral("owner_pw"), QStringLiteral("capo")}},
        {"not ticked", false, "capo", "utente", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doctools::Protection(c.protect, QString::fromLatin1(c.master), QString::fromLatin1(c.user), c.print),
                  c.tail)
            << c.what;

    const QString out = work.filePath(QStringLiteral("finale.pdf"));
    const QStringList prot = doctools::Protection(true, QString(), QStringLiteral("utente"), true);
    ASSERT_TRUE(doctools::MergePdf(QStringLiteral("pdftk"), rows, out, doctools::Stamp::None, {}, prot, work.path()).ok());
    ASSERT_EQ(pdftk.runs().size(), 1u);
    // The whole command in order: inputs, CAT, page ranges, OUTPUT, the file, then protection.
    // Capital OUTPUT also matters to the script, which creates an empty file after it and a report
    // after the lowercase word.
    EXPECT_EQ(pdftk.runs()[0], QStringList(l.inputs) << QStringLiteral("CAT") << l.pages << QStringLiteral("OUTPUT")
                                                     << out << prot);

    // A background needs two runs, one to merge and one to lay it under the pages, so with the
    // plain merge above the log holds 1 + 2 = 3.
    ASSERT_TRUE(doctools::MergePdf(QStringLiteral("pdftk"), rows, out, doctools::Stamp::Background,
                                   QStringLiteral("/doc/timbro.pdf"), prot, work.path())
                    .ok());
    const auto runs = pdftk.runs();
    ASSERT_EQ(runs.size(), 3u);
    const QString tmp = work.filePath(QStringLiteral("tmp.pdf"));
    // The merge into tmp.pdf ends at the file name, with no protection after it. The passwords go
    // on the second run, which can therefore open tmp.pdf without one.
    EXPECT_EQ(runs[1].mid(runs[1].size() - 2), (QStringList{QStringLiteral("OUTPUT"), tmp}));
    EXPECT_EQ(runs[2], QStringList({tmp, QStringLiteral("multibackground"), QStringLiteral("/doc/timbro.pdf"),
                                    QStringLiteral("OUTPUT"), out})
                           << prot);
}

TEST(PdfTool, AFailingPdftkIsAFailureWithItsErrorText) {
    RecordingPdftk pdftk;
    QTemporaryDir work;
    // A stamp is requested here so that the failure falls on the first of two steps, and the
    // single logged run shows that the second was not tried.
    qputenv("PDFTK_FAIL", "1");
    const doctools::PdftkRun r =
        doctools::MergePdf(QStringLiteral("pdftk"), {row(QStringLiteral("/doc/uno.pdf"), 3)},
                           work.filePath(QStringLiteral("f.pdf")), doctools::Stamp::Stamp, QStringLiteral("/t.pdf"), {},
                           work.path());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, QStringLiteral("Error: Failed to open output file"));
    EXPECT_EQ(pdftk.runs().size(), 1u);  // no stamping after a failed merge
    // A program that cannot be started has to come back as a failed run as well, although it
    // leaves no exit code of its own.
    EXPECT_FALSE(doctools::RunPdftk(QStringLiteral("/nessun/pdftk"), {}).ok());
}

TEST(PdfTool, TheSplitPatternStripsOnlyAPdfSuffixOfAnyCase) {
    // The pattern carries %02d, which pdftk replaces with the page number. Only .pdf is removed,
    // in either case, so doc.txt keeps its suffix and becomes doc.txt_%02d.pdf, and the dot in the
    // folder v1.2 is left alone.
    const struct {
        const char *chosen, *pattern;
    } cases[] = {
        {"/d/pagine.pdf", "/d/pagine_%02d.pdf"},
        {"/d/PAGINE.PDF", "/d/PAGINE_%02d.pdf"},
        {"/d/pagine", "/d/pagine_%02d.pdf"},
        {"/d/v1.2/doc.txt", "/d/v1.2/doc.txt_%02d.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doctools::SplitPattern(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.pattern)) << c.chosen;
}

// ---------------------------------------------------------------- real pdftk

void writePdf(const QString& file, const QString& prefix, int pages) {
    QPdfWriter w(file);
    w.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer so that it is destroyed first; painting must end before the writer
    // goes away.
    QPainter p(&w);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(20);
    p.setFont(f);
    for (int i = 1; i <= pages; ++i) {
        // The writer starts on an open page, so a new one is begun only from the second on. Prefix
        // ALFA with 3 pages gives ALFA1, ALFA2 and ALFA3, one word a page.
        if (i > 1) w.newPage();
        p.drawText(QPointF(500, 1000), QStringLiteral("%1%2").arg(prefix).arg(i));
    }
}

// Asks pdfinfo for a single page by giving it as both first and last. From a line such as "Page 3
// rot: 90" the text after the last colon is trimmed to "90"; without such a line the result is
// empty, which matches no expected angle.
QString pageRotation(const QString& file, int page) {
    const QString info = QString::fromUtf8(support::runProgram(QStringLiteral("pdfinfo"),
                                                               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                                QString::number(page), file})
                                               .out);
    for (const QString& l : info.split(QLatin1Char('\n')))
        if (l.startsWith(QStringLiteral("Page")) && l.contains(QStringLiteral("rot:"))) return l.section(QLatin1Char(':'), -1).trimmed();
    return {};
}

// Needs pdftk, qpdf and pdfinfo installed. No recording script is set up here, so pdftk really
// writes the files.
TEST(PdfToolWithPdftk, MergeSelectRotateProtectAndSplitOnRealFiles) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("alfa.pdf"));
    const QString b = dir.filePath(QStringLiteral("beta con spazio.pdf"));
    writePdf(a, QStringLiteral("ALFA"), 3);
    writePdf(b, QStringLiteral("BETA"), 4);
    const QString pdftk = doctools::PdftkProgram(QString());

    const doctools::Examined ea = doctools::ExaminePdf(pdftk, a, QString(), dir.path());
    const doctools::Examined eb = doctools::ExaminePdf(pdftk, b, QString(), dir.path());
    ASSERT_EQ(ea.status, doctools::Examined::Added) << ea.error.toStdString();
    ASSERT_EQ(eb.status, doctools::Examined::Added);
    EXPECT_EQ(ea.row.range, QStringLiteral("1-3"));
    EXPECT_EQ(eb.row.range, QStringLiteral("1-4"));

    // The rows are copies: narrowing the range here leaves ea.row at 1-3, which the split and the
    // stamp below rely on.
    std::vector<doctools::PdfRow> rows{ea.row, eb.row};
    rows[0].range = QStringLiteral("2-3");
    rows[1].parity = QStringLiteral("Pari");
    rows[1].rotation = QStringLiteral("E");
    const QString merged = dir.filePath(QStringLiteral("unito.pdf"));
    const doctools::PdftkRun r = doctools::MergePdf(pdftk, rows, merged, doctools::Stamp::None, {},
                                                    doctools::Protection(true, QStringLiteral("capo"), QStringLiteral("utente"), true),
                                                    dir.path());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Protected: the user password opens it.
    EXPECT_EQ(support::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--requires-password"), merged}).exitCode, 0);
    const QString open = dir.filePath(QStringLiteral("aperto.pdf"));
    // Text and rotation are checked on this decrypted copy, which opens without a password.
    ASSERT_EQ(support::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--password=utente"), QStringLiteral("--decrypt"), merged, open}).exitCode, 0);
    // Range 2-3 of the first file gives ALFA2 ALFA3; the even pages of 1-4 in the second give
    // BETA2 BETA4.
    EXPECT_EQ(support::pdfWords(open), QStringLiteral("ALFA2 ALFA3 BETA2 BETA4"));
    EXPECT_EQ(pageRotation(open, 1), QStringLiteral("0"));
    // Page 3 of the result is BETA2, the first page from the row turned east, hence 90 degrees;
    // page 1 comes from the row without rotation.
    EXPECT_EQ(pageRotation(open, 3), QStringLiteral("90"));

    // Split: one file a page, numbered from 01.
    const doctools::PdftkRun s = doctools::SplitPdf(pdftk, ea.row, dir.filePath(QStringLiteral("PAGINE.PDF")));
    ASSERT_TRUE(s.ok()) << s.error.toStdString();
    // PAGINE.PDF loses its suffix, so page 1 is in PAGINE_01.pdf. The names are padded to two
    // digits to match %02d.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(support::pdfWords(dir.filePath(QStringLiteral("PAGINE_%1.pdf").arg(i, 2, 10, QLatin1Char('0')))),
                  QStringLiteral("ALFA%1").arg(i));

    // A stamp over every page.
    const QString stamp = dir.filePath(QStringLiteral("timbro.pdf"));
    writePdf(stamp, QStringLiteral("TIMBRO"), 1);
    const QString stamped = dir.filePath(QStringLiteral("timbrato.pdf"));
    ASSERT_TRUE(doctools::MergePdf(pdftk, {ea.row}, stamped, doctools::Stamp::Stamp, stamp, {}, dir.path()).ok());
    // The stamp has one page and the file three, so the word must turn up three times.
    EXPECT_EQ(support::pdfWords(stamped).count(QStringLiteral("TIMBRO1")), 3);
    // The intermediate merge result must be gone once the stamped file is written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tmp.pdf"))));

    // A real failure: an output folder that does not exist.
    const doctools::PdftkRun bad = doctools::MergePdf(pdftk, {ea.row}, dir.filePath(QStringLiteral("manca/x.pdf")),
                                                      doctools::Stamp::None, {}, {}, dir.path());
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.error.isEmpty());
}

}  // namespace
