// The kit form, offscreen: "Nuovo" with the cell edit confirmed or
// abandoned, the delete, and the buttons while a cell is edited.

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "staff/dotaz.h"

namespace stest {
namespace {

using staff::Dotaz;

// Each test gets its own temporary installation, so items added by one test are not there in the
// next. Items meant to be in the grids from the start are appended before open().
class DotazTest : public Installation {
protected:
    // Uses EXPECT because the function returns a value: ASSERT leaves with a bare return, which
    // would not compile here.
    std::unique_ptr<Dotaz> open() {
        auto f = std::make_unique<Dotaz>();
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        support::showActive(f.get());
        return f;
    }
    static void click(QObject* b) { kit::fireEvent(b, QStringLiteral("OnClick")); }
    // Ends the cell edit in progress: typed text confirmed, or abandoned.
    static void endEdit(kit::TDBBrowse* grid, const QString* typed) {
        // The editor is looked up through the current cell, so the grid must still stand on the
        // cell being edited.
        QWidget* editor = grid->indexWidget(grid->currentIndex());
        ASSERT_NE(editor, nullptr);
        if (typed) {
            auto* line = qobject_cast<QLineEdit*>(editor);
            ASSERT_NE(line, nullptr);
            line->setText(*typed);
            // commitData comes first because it hands the typed text to the model; closeEditor
            // alone would end the edit without storing it.
            emit grid->itemDelegate()->commitData(editor);
            emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        } else {
            // No commitData here, so whatever the editor holds does not reach the model.
            emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        }
        // Lets work posted by the closing edit run before the test looks at buttons and tables;
        // several passes, since one handler can post another event.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

TEST_F(DotazTest, OpensOnTheToolsPageWithTheThreeKits) {
    addKitItem("Tracciati/DOT_ATT.Dbf", "DESCRI_ATT", "QTA_ATT", "Trapano", 1);
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestione Tabelle Dotazioni"));
    EXPECT_EQ(f->oFolder->currentIndex(), 0);
    EXPECT_EQ(f->oFolder->tabText(1), QStringLiteral("D.P.I."));
    EXPECT_EQ(f->oBrowse[0]->RowCount(), 1);
    EXPECT_EQ(f->oBrowse[1]->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tipologia DPI"));
    EXPECT_EQ(f->oBrowse[2]->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Quantità"));
}

TEST_F(DotazTest, ANewItemAbandonedBeforeAnythingIsTypedLeavesNoBlankItem) {
    auto f = open();
    click(f->oBtnNuovo[1]);
    ASSERT_TRUE(f->oBrowse[1]->IsEditingCell());
    // The page's buttons wait for the edit to end.
    EXPECT_FALSE(f->oBtnNuovo[1]->isEnabled());
    EXPECT_FALSE(f->oBtnCancella[1]->isEnabled());
    EXPECT_FALSE(f->oBtnModifica[1]->isEnabled());
    endEdit(f->oBrowse[1], nullptr);
    EXPECT_TRUE(f->oBtnNuovo[1]->isEnabled());
    // live() leaves out records marked as deleted, so this holds whether the abandoned record was
    // marked or was not written.
    EXPECT_TRUE(live("Tracciati/DOT_DPI.Dbf").empty());
    EXPECT_EQ(f->oBrowse[1]->RowCount(), 0);
    // Typed and confirmed, it stays.
    click(f->oBtnNuovo[1]);
    const QString casco = QStringLiteral("Casco");
    endEdit(f->oBrowse[1], &casco);
    const auto r = live("Tracciati/DOT_DPI.Dbf");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text[0], "Casco");
    EXPECT_EQ(f->oBrowse[1]->RowCount(), 1);
}

TEST_F(DotazTest, DeleteMarksTheCurrentItemWithoutAQuestion) {
    addKitItem("Tracciati/DOT_STR.Dbf", "DESCRI_STR", "QTA_STR", "Tester", 1);
    addKitItem("Tracciati/DOT_STR.Dbf", "DESCRI_STR", "QTA_STR", "Pinza amperometrica", 1);
    auto f = open();
    // Makes record 2 current, so the delete must mark the second item and leave the first.
    f->oDbfDot[2]->GoBottom();
    click(f->oBtnCancella[2]);
    EXPECT_TRUE(boxes_.shown.empty());
    // rows() also returns deleted records: the table still has two, while the grid below shows one
    // and the current record falls back to 1.
    const auto r = rows("Tracciati/DOT_STR.Dbf");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].deleted);
    EXPECT_TRUE(r[1].deleted);
    EXPECT_EQ(f->oBrowse[2]->RowCount(), 1);
    EXPECT_EQ(f->oDbfDot[2]->RecNo(), 1u);
}

}  // namespace
}  // namespace stest
