// The movement archive: direction, date and article filters, the count and
// the totals, and its two prints.
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include "common/printreport.h"
#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "report/report.h"
#include "warehouse/movimenti.h"
#include "warehouse/stock.h"

namespace {

using namespace warehouse;
using wtest::dec;

// The tests below call the form's handlers directly and then read back the grid, the labels and
// the footers. These rows are the whole archive unless a test adds its own, so the expected counts
// and totals in the tests come straight from them.
class MovimentiTest : public wtest::Installation {
protected:
    // The order matters, because the tests also address these rows by record number, 1 to 5. Two
    // movements share 5 March 2011 so that a one-day range has to return both articles, and the
    // last falls in another year. Changing a quantity or price here changes the expected footers
    // and the printed totals.
    void SetUp() override {
        wtest::Installation::SetUp();
        addMovement("A1", "A", "10", "2", QDate(2011, 3, 4));
        addMovement("A1", "V", "3", "2", QDate(2011, 3, 5));
        addMovement("B2", "V", "1.5", "4", QDate(2011, 3, 5));
        addMovement("B2", "A", "2", "4", QDate(2011, 3, 6));
        addMovement("A1", "V", "1", "2", QDate(2012, 1, 10));
    }
    // The codes and directions the grid shows, in its order.
    static QStringList rows(Movimenti& f) {
        // Reads the browse model rather than the table, so filters and ordering are included.
        // Column 1 holds the code and column 0 the direction; the code is trimmed so that padding
        // cannot affect the comparison. A load of A1 reads "A1:A".
        QStringList out;
        auto* m = f.oDBBrwMov->browseModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toString().trimmed() + QLatin1Char(':') + m->index(r, 0).data().toString();
        return out;
    }
    // Both texts are set before the exit handler of the second field runs, so the range is applied
    // once with its two ends in place. A failed ASSERT here leaves this helper only; the calling
    // test goes on and fails at its own expectations.
    static void setDates(Movimenti& f, const QString& from, const QString& to) {
        f.oDateEdit1->setText(from);
        f.oDateEdit2->setText(to);
        ASSERT_TRUE(f.DateEdit2Exit(f.oDateEdit2));
    }
    // The button is checked first because the change handler is then called by hand for the group,
    // which has to find the new choice already made.
    static void direction(Movimenti& f, QRadioButton* which) {
        which->setChecked(true);
        f.RadioMenu1Change(f.oRadioMenu1);
    }
};

TEST_F(MovimentiTest, OpensOnEveryMovementInTheOrderWritten) {
    Movimenti f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Archivio movimenti"));
    EXPECT_EQ(rows(f), (QStringList{"A1:A", "A1:V", "B2:V", "B2:A", "A1:V"}));
    EXPECT_EQ(f.oLblConta->text(), QStringLiteral("N. movimenti :          5"));
    // The footers add loads and unloads without a sign: 10 + 3 + 1.5 + 2 + 1 = 17.5. The amounts
    // are quantity times price, 20 + 6 + 6 + 8 + 2 = 42.
    EXPECT_EQ(f.footerQuantity(), QStringLiteral("17,5"));
    EXPECT_EQ(f.footerAmount(), QStringLiteral("42,00000"));
    EXPECT_EQ(f.oDateEdit1->text(), QStringLiteral("01/01/2000"));
    EXPECT_EQ(f.oDateEdit2->text(), kit::FormatDate(QDate::currentDate()));
    EXPECT_TRUE(f.oDBBrwMov->filterBar());
    // Record 1 is a load and record 2 an unload, so the colour follows the direction.
    EXPECT_EQ(f.DBBrwMovDrawRow(nullptr, 1), kit::RowState::Green);
    EXPECT_EQ(f.DBBrwMovDrawRow(nullptr, 2), kit::RowState::Red);
}

TEST_F(MovimentiTest, FiltersCombineAndResetting) {
    Movimenti f;
    ASSERT_TRUE(f.Show());
    // One day, both ends included.
    setDates(f, QStringLiteral("05/03/2011"), QStringLiteral("05/03/2011"));
    EXPECT_EQ(rows(f), (QStringList{"A1:V", "B2:V"}));
    EXPECT_EQ(f.oLblConta->text(), QStringLiteral("N. movimenti :          2"));

    // Putting the opening range back isolates the direction filter; otherwise the single day
    // chosen above would still apply and hide the last sale.
    setDates(f, QStringLiteral("01/01/2000"), kit::FormatDate(QDate::currentDate()));
    direction(f, f.oRadioVendite);
    EXPECT_EQ(rows(f), (QStringList{"A1:V", "B2:V", "A1:V"}));
    // The argument is a record number, not a grid position: the three sales shown are records 2, 3
    // and 5 of the archive.
    for (uint32_t r : {2u, 3u, 5u}) EXPECT_EQ(f.DBBrwMovDrawRow(nullptr, r), kit::RowState::Red);
    // Footers follow the filter: 3 + 1.5 + 1 = 5.5, and 6 + 6 + 2 = 14.
    EXPECT_EQ(f.footerQuantity(), QStringLiteral("5,5"));
    EXPECT_EQ(f.footerAmount(), QStringLiteral("14,00000"));

    // A double click on an article's code while "Acquisti" is chosen: that article's loads.
    direction(f, f.oRadioAcquisti);
    // With loads alone showing, the grid holds A1 at row 0 and B2 at row 1. The current cell has
    // to be set first, since the handler is called without a real mouse event.
    f.oDBBrwMov->setCurrentIndex(f.oDBBrwMov->model()->index(1, 1));  // B2's load
    f.DBBrwMovColumn2DataDblClick(f.oDBBrwMov);
    EXPECT_EQ(rows(f), (QStringList{"B2:A"}));
    EXPECT_EQ(f.oLblConta->text(), QStringLiteral("N. movimenti :          1"));

    f.BtnAzzeraClick(f.oBtnAzzera);
    EXPECT_EQ(rows(f).size(), 5);
    EXPECT_TRUE(f.oRadioTutti->isChecked());
    EXPECT_EQ(f.oDateEdit1->text(), QStringLiteral("01/01/2000"));
    EXPECT_EQ(f.oDateEdit2->text(), kit::FormatDate(QDate::currentDate()));
    // The reset must empty the filter bar's texts as well as the dataset's filter checked below; a
    // text left behind would show a condition no longer in force.
    for (int c = 0; c < f.oDBBrwMov->browseModel()->columnCount(); ++c) EXPECT_TRUE(f.oDBBrwMov->filterText(c).isEmpty());
    EXPECT_TRUE(f.oDbfMovime->Filter().isEmpty());

    // Escape closes the archive as it closes every form; it resets nothing.
    direction(f, f.oRadioVendite);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.oRadioVendite->isChecked());
}

// A prefix match would also keep A10's load and give a quantity of 17 instead of 10. Going back to
// every direction then shows that the article filter outlives a change of direction, as A1's two
// sales join its load.
TEST_F(MovimentiTest, TheArticleFilterKeepsThatCodeOnly) {
    addMovement("A10", "A", "7", "1", QDate(2012, 2, 1));  // a longer code that begins with A1
    Movimenti f;
    ASSERT_TRUE(f.Show());
    direction(f, f.oRadioAcquisti);
    f.oDBBrwMov->setCurrentIndex(f.oDBBrwMov->model()->index(0, 1));  // A1's load
    f.DBBrwMovColumn2DataDblClick(f.oDBBrwMov);
    EXPECT_EQ(rows(f), (QStringList{"A1:A"}));
    EXPECT_EQ(f.footerQuantity(), QStringLiteral("10,0"));
    direction(f, f.oRadioTutti);
    EXPECT_EQ(rows(f), (QStringList{"A1:A", "A1:V", "A1:V"}));
}

// Neither day 32 nor month 13 exists. The handler returns false and shows a message, and the grid
// keeps its five rows because the earlier range stays in force.
TEST_F(MovimentiTest, AnInvalidDateIsRefusedAndChangesNothing) {
    Movimenti f;
    ASSERT_TRUE(f.Show());
    f.oDateEdit1->setText(QStringLiteral("32/13/2011"));
    EXPECT_FALSE(f.DateEdit1Exit(f.oDateEdit1));
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("Data non valida"));
    EXPECT_EQ(rows(f).size(), 5);
}

// The article must exist for the change to be accepted. The added row is an unload of 2 without a
// price, so the quantity goes from 17.5 to 19.5 and the amount stays at 42. The archives are
// closed before the form opens.
TEST_F(MovimentiTest, DocumentEditingMovementsAddQuantityAndNoAmount) {
    addArticle({"A1", "Cavo", "10", "2"});
    {
        StockArchives t;
        ASSERT_TRUE(t.change(StockMove::DdtRowAdded(QStringLiteral("A1"), dec("2"), 2011000001)));
    }
    Movimenti f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oLblConta->text(), QStringLiteral("N. movimenti :          6"));
    EXPECT_EQ(f.footerQuantity(), QStringLiteral("19,5"));
    EXPECT_EQ(f.footerAmount(), QStringLiteral("42,00000"));
}

TEST_F(MovimentiTest, BothPrintsReadTheMovementsAsFiltered) {
    Movimenti f;
    ASSERT_TRUE(f.Show());
    direction(f, f.oRadioVendite);
    const QString detail = printedText(&f, "Movimenti1", "Movime");
    EXPECT_TRUE(detail.contains(QStringLiteral("Movimenti di magazzino")));
    EXPECT_TRUE(detail.contains(QStringLiteral("N. movimenti: 3")));
    EXPECT_TRUE(detail.contains(QStringLiteral("05/03/2011")));
    EXPECT_FALSE(detail.contains(QStringLiteral("04/03/2011")));  // a load
    EXPECT_TRUE(detail.contains(QStringLiteral("14,00")));

    const QString summary = printedText(&f, "RiepilogoMovimenti1", "RiepMov");
    EXPECT_TRUE(summary.contains(QStringLiteral("Riepilogo movimenti di magazzino")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Movimenti compresi nella selezione: 3"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("5,5"))) << summary.toStdString();

    // The form's own print: the summary's preview, with the wait sign hidden again.
    QString seen;
    // Armed before the click, because the preview is modal and the click handler does not return
    // until something closes it.
    support::closeNextModal(&seen);
    f.BtnStampaClick(f.oBtnStampa);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_FALSE(f.oLblAttendere->isVisible());
    EXPECT_EQ(rows(f).size(), 3);

    // The detail: the bar follows the rows laid out, and the wait sign is
    // gone before the preview opens.
    f.oRadioDettagli->setChecked(true);
    // The highest value is kept rather than the last one, so a bar set back to zero after the
    // print does not spoil the check. It should reach 3, one for each sale in the filter.
    int furthest = 0;
    QObject::connect(f.oProgress1, &QProgressBar::valueChanged, [&](int v) { furthest = std::max(furthest, v); });
    // Starts as true so that the test fails if the timer never meets a preview.
    bool signAtPreview = true;
    QTimer poll;
    // Runs inside the preview's own event loop. Ticks without a modal window, or with the form
    // itself as the modal one, are passed over; the first real preview is sampled, then closed so
    // that the click can return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (!preview || preview == &f) return;
        signAtPreview = f.oLblAttendere->isVisible() || f.oProgress1->isVisible();
        poll.stop();
        preview->close();
    });
    poll.start(10);
    f.BtnStampaClick(f.oBtnStampa);
    EXPECT_EQ(furthest, 3);
    EXPECT_FALSE(signAtPreview);
}

}  // namespace
