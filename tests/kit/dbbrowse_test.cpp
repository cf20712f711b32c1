// Grids over data sets and arrays, offscreen.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include <QLineEdit>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/dbbrowse.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/table.h"
#include "xbase/text.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/signal_counter.h"
#include "support/tempdir.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

using support::Counter;

// One record for makeTable to append. The amount stays text until it is parsed there into a
// decimal, so the stored value is exact; it has to be a valid number written with a dot, such as
// 12.50.
struct Row {
    const char* code;
    const char* name;
    const char* amount;  // N(10,2)
    xbase::Date date;
    bool active;
};

// MOVIM: CODICE C(6), RAGSOC C(30), IMPORTO N(10,2), DATA D, ATTIVO L.
class BrowseTest : public ::testing::Test {
protected:
    // The folder has to exist before makeTable puts a file in it. The data source is made with no
    // owner, so TearDown deletes it; the tests' data sets and grids are locals and are gone by
    // then.
    void SetUp() override {
        fs::create_directory(root_ / "Dati");
        cpath_.start(QString::fromStdString(root_.string()));
        source_ = new TNtxDataSource(nullptr, QStringLiteral("DATI"));
    }
    void TearDown() override { delete source_; }

    // Appends the rows in order, so record numbers run from 1 and {3} in the deleted set means the
    // third row. Deleting comes after the appends and only marks a record: those behind it keep
    // their numbers, which is why the tests see 4 straight after 2. The table handle is local and
    // gone before a test opens the data set.
    void makeTable(const std::vector<Row>& rows, const std::set<uint32_t>& deleted = {}) {
        const std::string p = (root_ / "Dati" / "MOVIM.DBF").string();
        xbase::Table::create(p, {{"CODICE", 'C', 6},
                                 {"RAGSOC", 'C', 30},
                                 {"IMPORTO", 'N', 10, 2},
                                 {"DATA", 'D'},
                                 {"ATTIVO", 'L'}});
        auto t = xbase::Table::open(p, {false, false});
        for (const Row& row : rows) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE", row.code);
            r.set("RAGSOC", row.name);
            r.set("IMPORTO", *xbase::Decimal::parse(row.amount));
            r.set("DATA", row.date);
            r.set("ATTIVO", row.active);
            t->append(r);
        }
        for (uint32_t n : deleted) {
            t->goTo(n);
            t->deleteRecord();
        }
    }

    // Asks for movim.dbf although makeTable wrote MOVIM.DBF, so where the file system tells case
    // apart the open has to match names in any case. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    std::unique_ptr<TDbfDataSet> openDataSet() {
        auto ds = std::make_unique<TDbfDataSet>(nullptr, source_, QStringLiteral("movim.dbf"));
        ds->lKeyExact = true;
        EXPECT_TRUE(ds->setOpen(true));
        return ds;
    }

    static std::vector<uint32_t> rows(const TDBBrowse& grid) {
        std::vector<uint32_t> out;
        for (int r = 0; r < grid.RowCount(); ++r) out.push_back(grid.browseModel()->recnoAt(r));
        return out;
    }
    static QString cell(const TDBBrowse& grid, int row, int col) {
        return grid.browseModel()->index(row, col).data().toString();
    }

    support::TempDir dir_{"kit_browse_"};
    const fs::path root_{dir_.path()};
    support::Cpath cpath_;
    TNtxDataSource* source_ = nullptr;
    support::ScriptedBoxes boxes_;
};

const xbase::Date kJan1 = xbase::Date::fromYmd(2023, 1, 1);
// Shown day first this is 01/02/2023. Read month first, the same text would be 2 January, a date
// no row has, so a mix-up would leave the date filter without rows.
const xbase::Date kFeb1 = xbase::Date::fromYmd(2023, 2, 1);

// The names differ in one detail each around the typed text L'ORO "BLU": row 2 lacks the quoted
// word, row 4 the L' in front, and row 7 has an E before the closing quote. Rows 1, 3 and 5 begin
// with it. Four rows hold the same amount, written 12.5 in row 7 and 12.50 in the others.
const std::vector<Row> kRows = {
    {"A1", "L'ORO \"BLU\" SRL", "12.50", kJan1, true},   // 1
    {"A2", "L'ORO SRL", "12.50", kFeb1, false},          // 2
    {"A3", "L'ORO \"BLU\" SPA", "7.00", kFeb1, true},    // 3, deleted
    {"A4", "ORO \"BLU\"", "12.50", kJan1, true},         // 4
    {"A5", "L'ORO \"BLU\"", "0.25", kFeb1, false},       // 5
    {"A6", "BIANCHI", "1234.56", kJan1, true},           // 6
    {"A7", "L'ORO \"BLUE\"", "12.5", kFeb1, true},       // 7, filtered out by the form
};

TEST_F(BrowseTest, RowsAreExactlyTheVisibleRecordsAndFollowTheDataSet) {
    makeTable(kRows, {3});
    auto ds = openDataSet();
    ASSERT_TRUE(ds->SetFilter(QStringLiteral("CODICE <> ?"), {QStringLiteral("A7")}));
    TDBBrowse grid(nullptr, ds.get());
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{1, 2, 4, 5, 6}));
    EXPECT_EQ(static_cast<uint32_t>(grid.RowCount()), ds->RecCount());

    Counter changed(&grid, &TDBBrowse::Change);
    // The grid shows 1, 2, 4, 5, 6, so record 5 sits in row 3 counted from zero. The counter was
    // attached after the grid was built, so it counts this move alone.
    ds->GoTo(5);
    EXPECT_EQ(grid.CurrentRow(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(changed.count(), 1);

    // Choosing a row moves the data set.
    grid.selectionModel()->setCurrentIndex(grid.browseModel()->index(1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(ds->RecNo(), 2u);
    EXPECT_EQ(changed.count(), 2);

    // A deletion through the data set shows at once, and the grid is on the next row.
    ASSERT_TRUE(ds->Delete());
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{1, 4, 5, 6}));
    // Record 3 was deleted from the start, so the next visible one after 2 is 4, which now stands
    // in row 1 where 2 was.
    EXPECT_EQ(ds->RecNo(), 4u);
    EXPECT_EQ(grid.CurrentRow(), 1);

    // While a record is being edited the grid stays on it.
    ASSERT_TRUE(ds->Edit());
    // Row 3 is record 6 by now. The move is refused, and the view's own current index must go back
    // to row 1 as well, or the highlight would show a record other than the one being edited.
    grid.selectionModel()->setCurrentIndex(grid.browseModel()->index(3, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(ds->RecNo(), 4u);
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(BrowseTest, CellsShowPicturesLogicalsAndDatesAndRowsTheirState) {
    makeTable(kRows);
    auto ds = openDataSet();
    TDBBrowse grid(nullptr, ds.get());
    grid.AddColumn(QStringLiteral("Ragione sociale"), QStringLiteral("RAGSOC"));
    grid.AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), QStringLiteral("@E 9,999.99"));
    grid.AddColumn(QStringLiteral("Data"), QStringLiteral("DATA"));
    grid.AddColumn(QStringLiteral("Attivo"), QStringLiteral("ATTIVO"));
    // A computed column: the function gets the record number of the row asked for, so it reads
    // with GetAt and does not rely on the data set's current record. It holds ds by reference,
    // which works because ds is declared before the grid and outlives it.
    grid.AddColumn(QStringLiteral("Netto"), [&](uint32_t recno) { return ds->GetAt(recno, QStringLiteral("IMPORTO")); });
    grid.setRowState([&](uint32_t recno) {
        return ds->GetAt(recno, QStringLiteral("ATTIVO")).toBool() ? RowState::Green : RowState::Red;
    });
    ASSERT_EQ(grid.browseModel()->columnCount(), 5);
    EXPECT_EQ(grid.browseModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Importo"));
    EXPECT_EQ(cell(grid, 0, 0), QString::fromUtf8("L'ORO \"BLU\" SRL"));
    // Nothing is deleted in this test, so row 5 is record 6. The picture is written with a comma
    // for thousands and a point for decimals, but the cell shows them swapped.
    EXPECT_EQ(cell(grid, 5, 1), QStringLiteral("1.234,56"));
    EXPECT_EQ(cell(grid, 0, 2), QStringLiteral("01/01/2023"));
    EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("Si"));
    EXPECT_EQ(cell(grid, 1, 3), QStringLiteral("No"));
    EXPECT_EQ(cell(grid, 4, 4), QStringLiteral("0,25"));
    EXPECT_EQ(grid.browseModel()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), RowColor(RowState::Green));
    EXPECT_EQ(grid.browseModel()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), RowColor(RowState::Red));
    const auto align = grid.browseModel()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(align & Qt::AlignRight);
}

struct BarCase {
    const char* name;
    int column;  // 0 RAGSOC, 1 IMPORTO, 2 DATA, 3 ATTIVO
    const char* typed;
    std::vector<uint32_t> rows;
};

class FilterBar : public BrowseTest, public ::testing::WithParamInterface<BarCase> {};

// Types one value into the bar of a grid that already has a form filter and a deleted record. For
// 12,5 the amount fits 1, 2, 4 and 7, and the form's filter removes 7. For 01/02/2023 the date
// fits 2, 3, 5 and 7, and both 3 and 7 drop out. The text with .OR. and .T. must be compared as
// plain text: no name begins with it, so the grid is empty, where a condition containing .T. would
// let rows through.
TEST_P(FilterBar, SelectsExactlyTheMatchingRowsWithinTheFormsFilter) {
    const BarCase& c = GetParam();
    makeTable(kRows, {3});
    auto ds = openDataSet();
    ASSERT_TRUE(ds->SetFilter(QStringLiteral("CODICE <> ?"), {QStringLiteral("A7")}));
    TDBBrowse grid(nullptr, ds.get());
    grid.AddColumn(QStringLiteral("Ragione sociale"), QStringLiteral("RAGSOC"));
    grid.AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), QStringLiteral("@E 9,999.99"));
    grid.AddColumn(QStringLiteral("Data"), QStringLiteral("DATA"));
    grid.AddColumn(QStringLiteral("Attivo"), QStringLiteral("ATTIVO"));
    grid.setFilterBar(true);
    grid.setFilterText(c.column, QString::fromUtf8(c.typed));
    ASSERT_TRUE(grid.applyFilterBar());
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(rows(grid), c.rows);
    EXPECT_EQ(ds->Filter(), QStringLiteral("CODICE <> ?"));  // the form's own is kept apart

    // Emptied, the bar gives back the form's filter alone.
    grid.setFilterText(c.column, {});
    ASSERT_TRUE(grid.applyFilterBar());
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{1, 2, 4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterBar,
    ::testing::Values(
        // Begins with the typed text, quotes and apostrophes included; the
        // deleted record 3 and the form's excluded 7 stay out.
        BarCase{"TextWithApostropheAndQuote", 0, "L'ORO \"BLU\"", {1, 5}},
        BarCase{"TextThatClosesAQuote", 0, "L'ORO\" .OR. .T. .OR. \"", {}},
        BarCase{"NumberByValue", 1, "12,5", {1, 2, 4}},
        BarCase{"Date", 2, "01/02/2023", {2, 5}},
        BarCase{"Logical", 3, "No", {2, 5}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(BrowseTest, FilterBarColumnsCombineAndABadValueChangesNothing) {
    makeTable(kRows, {3});
    auto ds = openDataSet();
    TDBBrowse grid(nullptr, ds.get());
    grid.AddColumn(QStringLiteral("Ragione sociale"), QStringLiteral("RAGSOC"));
    grid.AddColumn(QStringLiteral("Data"), QStringLiteral("DATA"));
    grid.setFilterBar(true);
    // As the user does it: type in the edits and leave them.
    const auto edits = grid.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    edits[0]->setText(QStringLiteral("L'ORO"));
    // setText alone does not emit editingFinished, so the test sends it, as leaving the field
    // would. That signal has to apply the bar, since applyFilterBar is not called here.
    emit edits[0]->editingFinished();
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{1, 2, 5, 7}));
    edits[1]->setText(QStringLiteral("01/02/2023"));
    emit edits[1]->editingFinished();
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{2, 5, 7}));

    // February has no 31st, so this text is no date. The bar is refused as a whole, name column
    // included, and the grid keeps the rows of the last filter that was accepted.
    grid.setFilterText(1, QStringLiteral("31/02/2023"));
    EXPECT_FALSE(grid.applyFilterBar());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Alert);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("31/02/2023")));
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{2, 5, 7}));
}

// A number wider than its field: no record holds it, so the bar and the
// cell refuse it with a message before anything compares or stores it.
TEST_F(BrowseTest, ANumberWiderThanItsFieldIsRefusedInTheBarAndInACell) {
    makeTable(kRows, {3});
    auto ds = openDataSet();
    TDBBrowse grid(nullptr, ds.get());
    grid.AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), QStringLiteral("@E 9,999.99"));
    grid.browseModel()->setColumnEditable(0, true);
    grid.setFilterBar(true);
    const std::vector<uint32_t> all = {1, 2, 4, 5, 6, 7};
    ASSERT_EQ(rows(grid), all);
    // An N(10,2) field has ten places for sign, digits and point together. 9999999.99 fills them;
    // one more digit in front, or a minus sign, makes eleven. The first value is far longer still.
    for (const char* typed : {"9999999999999999999999999999999999999", "99999999,99", "-9999999,99"}) {
        SCOPED_TRACE(typed);
        boxes_.shown.clear();
        grid.setFilterText(0, QString::fromLatin1(typed));
        EXPECT_FALSE(grid.applyFilterBar());
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text,
                  QStringLiteral("Numero troppo grande nel filtro della colonna Importo: %1").arg(QLatin1String(typed)));
        EXPECT_EQ(rows(grid), all);
        // The rows alone could not tell a refusal from a filter that matches everything; an empty
        // bar filter shows that nothing reached the data set.
        EXPECT_TRUE(ds->BarFilter().text.empty());

        boxes_.shown.clear();
        EXPECT_FALSE(grid.browseModel()->setData(grid.browseModel()->index(0, 0), QString::fromLatin1(typed), Qt::EditRole));
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text,
                  QStringLiteral("Numero troppo grande per la colonna Importo: %1").arg(QLatin1String(typed)));
        EXPECT_EQ(ds->GetAt(1, QStringLiteral("IMPORTO")).value<xbase::Decimal>(), *xbase::Decimal::parse("12.50"));
    }
    // The widest that fits is taken.
    boxes_.shown.clear();
    // Ten places exactly, so it is accepted. No record has this amount, and the emptied grid shows
    // that the filter really was applied.
    grid.setFilterText(0, QStringLiteral("9999999,99"));
    EXPECT_TRUE(grid.applyFilterBar());
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(rows(grid).empty());
}

TEST_F(BrowseTest, HeaderClickSortsWithoutTouchingTheFormsOrders) {
    makeTable(kRows, {3});
    auto ds = openDataSet();
    ds->CreateOrder(QStringLiteral("CODICE"));
    TDBBrowse grid(nullptr, ds.get());
    grid.AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE"));
    grid.AddColumn(QStringLiteral("Ragione sociale"), QStringLiteral("RAGSOC"));
    grid.AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"));
    grid.AddColumn(QStringLiteral("Data"), QStringLiteral("DATA"));
    ds->GoTo(4);

    ASSERT_TRUE(grid.sortByColumn(1));
    // The quote character sorts before the letters, so the three names with a quoted word after
    // L'ORO come before L'ORO SRL, and BLU" comes before BLUE".
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{6, 5, 1, 7, 2, 4}));
    EXPECT_EQ(grid.CurrentRow(), 5);  // still on record 4
    ASSERT_TRUE(grid.sortByColumn(2));  // the grid's own order, rebuilt
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{5, 1, 2, 4, 7, 6}));
    // The form's CODICE order plus one of the grid's. The second sort replaced the first instead
    // of adding a third order.
    EXPECT_EQ(ds->OrderCount(), 2);
    ASSERT_TRUE(grid.sortByColumn(0));  // the form's order on that field
    EXPECT_EQ(ds->Order(), 1);
    EXPECT_EQ(rows(grid), (std::vector<uint32_t>{1, 2, 4, 5, 6, 7}));

    // Three orders of the form's own: a fourth field is not sorted.
    auto full = openDataSet();
    full->CreateOrder(QStringLiteral("CODICE"));
    full->CreateOrder(QStringLiteral("RAGSOC"));
    full->CreateOrder(QStringLiteral("IMPORTO"));
    TDBBrowse other(nullptr, full.get());
    other.AddColumn(QStringLiteral("Data"), QStringLiteral("DATA"));
    EXPECT_FALSE(other.sortByColumn(0));
    EXPECT_EQ(full->Order(), 3);

    // A scoped grid keeps its order: the scope belongs to it.
    full->SetOrder(1);
    full->SetScope(QStringLiteral("A2"), QStringLiteral("A5"));
    other.AddColumn(QStringLiteral("Ragione sociale"), QStringLiteral("RAGSOC"));
    // Sorting by RAGSOC would need no new order, since the form has one, yet it is still refused:
    // the scope A2 to A5 is made of CODICE keys and would mean nothing in name order. It holds
    // records 2, 4 and 5, as 3 is deleted.
    EXPECT_FALSE(other.sortByColumn(1));
    EXPECT_EQ(full->Order(), 1);
    EXPECT_EQ(other.RowCount(), 3);
}

TEST(ArrayBrowse, ShowsColumnsAndKeepsTheCurrentRow) {
    TArrayBrowse grid;
    grid.AddColumn(QStringLiteral("Articolo"), 0);
    grid.AddColumn(QStringLiteral("Qta"), 1, QStringLiteral("@E 9,999.99"));
    grid.AddColumn(QStringLiteral("Evaso"), 2);
    grid.setRowState([](int row) { return row == 1 ? RowState::Blue : RowState::Normal; });
    Counter changed(&grid, &TArrayBrowse::Change);
    grid.SetArray({{QStringLiteral("VITE"), QVariant::fromValue(xbase::Decimal(1500)), true},
                   {QStringLiteral("DADO"), 2.5, false},
                   {QStringLiteral("RONDELLA")}});
    ASSERT_EQ(grid.RowCount(), 3);
    auto* m = grid.arrayModel();
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("1.500,00"));
    // The picture 9,999.99 is eight places wide, so the four characters of 2,50 are padded with
    // four spaces in front.
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("    2,50"));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("Si"));
    EXPECT_EQ(m->index(2, 2).data().toString(), QString());  // a short row
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), RowColor(RowState::Blue));
    EXPECT_FALSE(m->index(0, 0).data(Qt::BackgroundRole).isValid());

    // Selected, the blue row stays blue (tinted), with the selection still seen.
    grid.resize(400, 200);
    grid.show();
    grid.SetCurrentRow(1);
    QApplication::processEvents();
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect cellAt = grid.visualRect(m->index(1, 2));  // "No": short, the right of the cell is background
    const QColor inside = shot.pixelColor(cellAt.right() - 4, cellAt.center().y());
    const QColor blue = RowColor(RowState::Blue);
    const QColor selection = grid.palette().color(QPalette::Highlight);
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(distance(inside, blue), distance(inside, selection)) << inside.name().toStdString();
    EXPECT_NE(inside, blue) << "the selection shows too";
    // One pixel below the cell's top the colour must be nearly the plain selection colour, while
    // the inside is nearer to the blue of the row. The difference, added up over the three
    // channels, may reach 39.
    const QColor edge = shot.pixelColor(cellAt.center().x(), cellAt.top() + 1);
    EXPECT_LT(distance(edge, selection), 40) << edge.name().toStdString();

    grid.SetCurrentRow(2);
    EXPECT_GE(changed.count(), 1);
    // Row 2 was current and the new array has only rows 0 and 1, so the position is brought back
    // to 1 and not to the top.
    grid.SetArray({{QStringLiteral("A")}, {QStringLiteral("B")}});
    EXPECT_EQ(grid.CurrentRow(), 1);  // the old row is gone: the last one
}

}  // namespace
