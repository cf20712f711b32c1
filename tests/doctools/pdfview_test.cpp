/*
 * Checks the embedded PDF view on a drawn two-page file, on a missing file and on a file that is
 * not a PDF. Navigation returns whether the file loaded, and a failure must clear the previous
 * document and its name without showing a message box. Events are processed after a load or a
 * resize before the view is measured.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "doctools/pdfview.h"
#include "kit/messages.h"
#include "support/forms.h"

namespace {

void writeTwoPages(const QString& file) {
    QPdfWriter w(file);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    p.drawText(QPointF(200, 200), QStringLiteral("Pagina uno"));
    w.newPage();
    p.drawText(QPointF(200, 200), QStringLiteral("Pagina due"));
}

struct PdfViewTest : ::testing::Test {
    QTemporaryDir tmp;
    kit::ScriptedMessageBoxes boxes;
    // Installs the recording boxes and keeps the former ones for the destructor to restore. boxes
    // must be declared above, since its address is taken here.
    kit::MessageBoxes* old = kit::setMessageBoxes(&boxes);
    ~PdfViewTest() override { kit::setMessageBoxes(old); }
};

TEST_F(PdfViewTest, ShowsAFileFillingItsPanelThenAMissingOneLeavesItEmptyWithoutABox) {
    const QString file = tmp.filePath(QStringLiteral("due.pdf"));
    writeTwoPages(file);

    QWidget form;
    form.resize(600, 500);
    auto* panel = new QWidget(&form);
    panel->setGeometry(10, 10, 400, 300);
    auto* view = new doctools::TWebBrowser(panel);
    support::showActive(&form);

    EXPECT_TRUE(view->Navigate2(file));
    QApplication::processEvents();
    EXPECT_EQ(view->pageCount(), 2);
    EXPECT_EQ(view->file(), file);
    EXPECT_EQ(view->geometry(), panel->rect());

    // Only the panel is resized; the view has to follow its parent by itself.
    panel->resize(520, 420);
    QApplication::processEvents();
    EXPECT_EQ(view->size(), panel->size());

    // Loaded over a valid document on purpose: the page count must drop from 2 to 0.
    EXPECT_FALSE(view->Navigate(tmp.filePath(QStringLiteral("manca.pdf"))));
    QApplication::processEvents();
    EXPECT_EQ(view->pageCount(), 0);
    EXPECT_TRUE(view->file().isEmpty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PdfViewTest, AFileThatIsNotAPdfLeavesTheViewEmpty) {
    const QString file = tmp.filePath(QStringLiteral("finto.pdf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and can be read, so the refusal comes from its content.
    f.write("non un pdf");
    f.close();
    QWidget panel;
    doctools::TWebBrowser view(&panel);
    EXPECT_FALSE(view.Navigate(file));
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
