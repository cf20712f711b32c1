/*
 * Drives the PDF-building form through its public methods, with a script standing in for pdftk and
 * queued answers standing in for file dialogs and message boxes. A test queues a file name before
 * the call that asks for it, then reads the form's list, buttons and labels, the box texts and the
 * recorded runs. Settings and output go to one temporary folder, so what the form stores can be
 * read back from PDFMerge.Ini there. The stamp test takes another path, from an RTF text through a
 * report template to a PDF.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "common/globals.h"
#include "doctools/buildpdf.h"
#include "doctools/recording_pdftk.h"
#include "kit/settings.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/programs.h"

namespace {

struct BuildPdfTest : ::testing::Test {
    RecordingPdftk pdftk;
    QTemporaryDir tmp;
    // Takes the path of tmp in its initializer, so tmp has to stay declared above it.
    support::Cpath cpath{tmp.path()};
    support::ScriptedBoxes boxes;
    support::ScriptedFileDialogs dialogs;
    // Call it before building the form. With a reader stored, a view button still disabled after a
    // failed merge can't be put down to a missing reader.
    void setReader() {
        kit::TIni(tmp.filePath(QStringLiteral("PDFMerge.Ini")))
            .WriteString(QStringLiteral("READER"), QStringLiteral("DEFAULT"), QStringLiteral("/usr/bin/evince"));
    }
};

TEST_F(BuildPdfTest, AddingATwelvePageFileShowsItsPagesAndTheButtonsFollowTheList) {
    doctools::TBuildPDF form;
    EXPECT_TRUE(boxes.texts().value(0).startsWith(QStringLiteral("Ricorda! Per visualizzare")));
    EXPECT_FALSE(form.oMerge->isEnabled());
    dialogs.answers << QStringLiteral("/doc/dodici.pdf");
    form.AddFile(false);
    ASSERT_EQ(form.oList->rowCount(), 1);
    // 12 is the page count the script reports when PDFTK_PAGES is unset; the range 1-12 is derived
    // from it.
    EXPECT_EQ(form.oList->item(0, 1)->text(), QStringLiteral("12"));
    EXPECT_EQ(form.oList->item(0, 2)->text(), QStringLiteral("1-12"));
    EXPECT_EQ(static_cast<QComboBox*>(form.oList->cellWidget(0, 3))->currentText(), QStringLiteral("Tutte"));
    EXPECT_EQ(static_cast<QComboBox*>(form.oList->cellWidget(0, 4))->currentText(), QStringLiteral("Nessuna"));
    EXPECT_TRUE(form.oMerge->isEnabled());
    EXPECT_TRUE(form.oSplit->isEnabled());
    // A single row has nowhere to move, up or down, and with nothing merged yet there is no result
    // to view.
    EXPECT_FALSE(form.oUp->isEnabled());
    EXPECT_FALSE(form.oDown->isEnabled());
    EXPECT_FALSE(form.oView->isEnabled());
}

TEST_F(BuildPdfTest, AFailingPdftkAnnouncesNothingAndEnablesNothing) {
    setReader();
    doctools::TBuildPDF form;
    dialogs.answers << QStringLiteral("/doc/uno.pdf");
    form.AddFile(false);
    ASSERT_EQ(form.oList->rowCount(), 1);
    // Set only after AddFile, which itself needs a working pdftk to get the page count.
    qputenv("PDFTK_FAIL", "1");
    dialogs.answers << tmp.filePath(QStringLiteral("finale.pdf"));
    form.Merge();
    EXPECT_TRUE(form.cOutPDF.isEmpty());
    EXPECT_EQ(form.oFinal->text(), QStringLiteral("Nome PDF Finale"));
    EXPECT_FALSE(form.oView->isEnabled());
    EXPECT_FALSE(form.oPrintBtn->isEnabled());
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().back().contains(QStringLiteral("Error: Failed to open output file")));

    // The same form and row are merged again, which shows that the failure left the list usable.
    qunsetenv("PDFTK_FAIL");
    dialogs.answers << tmp.filePath(QStringLiteral("finale.pdf"));
    form.Merge();
    EXPECT_EQ(form.cOutPDF, tmp.filePath(QStringLiteral("finale.pdf")));
    EXPECT_EQ(form.oFinal->text(), QStringLiteral("finale.pdf"));
    EXPECT_TRUE(form.oView->isEnabled());
}

TEST_F(BuildPdfTest, ASplitTargetWithABlankIsRefusedAndNothingRuns) {
    doctools::TBuildPDF form;
    dialogs.answers << QStringLiteral("/doc/uno.pdf");
    form.AddFile(false);
    // Counted after AddFile, since adding the file has already run pdftk once; only a run started
    // by Split would change the number.
    const size_t before = pdftk.runs().size();
    boxes.answer(1);  // Continuare? yes
    dialogs.answers << tmp.filePath(QStringLiteral("con spazio.pdf"));
    form.Split();
    EXPECT_EQ(boxes.texts().back(), QStringLiteral("Non sono ammessi spazi nel nome del file o della cartella di destinazione"));
    EXPECT_EQ(pdftk.runs().size(), before);
}

TEST_F(BuildPdfTest, ClosingWritesAllFourSettings) {
    {
        // The inner block destroys the form before the settings are read back.
        doctools::TBuildPDF form;
        form.reject();
    }
    const kit::TIni ini(tmp.filePath(QStringLiteral("PDFMerge.Ini")));
    for (const char* section : {"READER", "TIMBRO", "PDFTK", "PDFFINALE"})
        EXPECT_TRUE(ini.Value(QString::fromLatin1(section), QStringLiteral("DEFAULT")).has_value()) << section;
    EXPECT_EQ(ini.ReadString(QStringLiteral("PDFFINALE"), QStringLiteral("DEFAULT")), tmp.path() + QStringLiteral("/PDF_MOD/"));
}

}  // namespace

namespace {

TEST_F(BuildPdfTest, AStampIsTheEditorsTextPrintedThroughItsTemplate) {
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Report")));
    ASSERT_TRUE(QFile::copy(support::sourceFile(QStringLiteral("installation/Report/Timbro.Fr3")),
                            tmp.filePath(QStringLiteral("Report/Timbro.Fr3"))));
    // This setting lives outside the form, so the last line of the test puts it back.
    common::setLTRACCIATOFR3(true);
    const QString text = tmp.filePath(QStringLiteral("scritto.rtf"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bold group and the paragraph mark are formatting only, so the words expected in the PDF
    // are the bare text.
    f.write("{\\rtf1\\ansi {\\b COPIA} CONFORME ALL'ORIGINALE\\par}");
    f.close();
    doctools::TBuildPDF form;
    const QString pdf = tmp.filePath(QStringLiteral("timbro.pdf"));
    ASSERT_TRUE(form.MakeStamp(text, pdf));
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("tmbtmp.rtf"))));
    EXPECT_EQ(support::pdfWords(pdf), QStringLiteral("COPIA CONFORME ALL'ORIGINALE"));
    EXPECT_EQ(support::pdfInfo(pdf).value(QStringLiteral("Title")), QStringLiteral("Timbro"));
    EXPECT_EQ(support::pdfInfo(pdf).value(QStringLiteral("Subject")), QStringLiteral("Timbro"));
    common::setLTRACCIATOFR3(false);
}

}  // namespace
