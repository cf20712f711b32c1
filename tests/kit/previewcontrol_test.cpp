// The kit's print preview: "Stampa" and "Annulla" after Qt's own buttons,
// the one printing every page and setting LSTAMPATO, the other closing
// without printing and clearing it.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include "kit/previewcontrol.h"
#include "kit/processvalues.h"

namespace {

// The printer writes a PDF into a temporary folder that is new for each test, so the presence of
// the file tells whether anything was printed.
class PreviewControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(pdf());
    }
    QString pdf() const { return dir_.path() + QStringLiteral("/anteprima.pdf"); }
    // Runs the preview of a two-page document, pressing `which` once it shows.
    int run(const QString& which) {
        kit::TpreviewControl d(&printer_);
        QObject::connect(&d, &QPrintPreviewDialog::paintRequested, [](QPrinter* p) {
            QPainter painter(p);
            painter.drawText(100, 100, QStringLiteral("Pagina uno"));
            p->newPage();
            painter.drawText(100, 100, QStringLiteral("Pagina due"));
        });
        QStringList texts;
        // Separators are skipped so that the last two texts belong to buttons; a trailing
        // separator would otherwise take a place in lastTwo_.
        for (QAction* a : d.findChild<QToolBar*>()->actions())
            if (!a->isSeparator()) texts << a->text();
        lastTwo_ = texts.mid(texts.size() - 2);
        // exec() blocks, so the press is queued before it and fires once the dialog's event loop
        // runs. With d as the context object, the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, &d, [&d, which] {
            (which == QLatin1String("Stampa") ? d.actionStampa() : d.actionAnnulla())->trigger();
        });
        return d.exec();
    }
    QTemporaryDir dir_;
    QPrinter printer_;
    QStringList lastTwo_;
};

TEST_F(PreviewControl, StampaPrintsEveryPageAndSaysSo) {
    // Starts from the opposite value, so the true read below must come from the run.
    kit::ProcessValues::set(QStringLiteral("LSTAMPATO"), false);
    EXPECT_EQ(run(QStringLiteral("Stampa")), QDialog::Accepted);
    EXPECT_EQ(lastTwo_, (QStringList{"Stampa", "Annulla"}));
    EXPECT_TRUE(kit::ProcessValues::get(QStringLiteral("LSTAMPATO")).toBool());
    EXPECT_GT(QFileInfo(pdf()).size(), 0);
}

TEST_F(PreviewControl, AnnullaClosesWithoutPrinting) {
    kit::ProcessValues::set(QStringLiteral("LSTAMPATO"), true);
    EXPECT_EQ(run(QStringLiteral("Annulla")), QDialog::Rejected);
    EXPECT_FALSE(kit::ProcessValues::get(QStringLiteral("LSTAMPATO")).toBool());
    // The folder starts empty, so a file here could come only from a print.
    EXPECT_FALSE(QFileInfo::exists(pdf()));
}

}  // namespace
