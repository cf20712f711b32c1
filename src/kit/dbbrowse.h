#pragma once
// Grids: over a data set (TDBBrowse) and over an array (TArrayBrowse).
// The data set grid maps its rows to record numbers in one pass and reads a
// row only when it is painted, so a table of any size opens at once, and
// its row count is exact over filter, scope and deleted records.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

#include "kit/dataset.h"

namespace kit {

// A row's state as the form judges it; the grid shows it as the row's colour:
// green available or fulfilled, red not available or not fulfilled, blue
// partly fulfilled or to order.
enum class RowState { Normal, Green, Red, Blue };
QColor RowColor(RowState s);

// A row's text and background colours, for grids whose rows tell more than
// a state (an invalid colour: the grid's own).
struct RowColors {
    QColor text;
    QColor background;
};

// A value as grids show it: through the picture when there is one, "Si"/"No"
// for logicals, dd/mm/yyyy for dates (blank when empty), numbers with a
// decimal comma and `decimals` places when there is no picture.
QString BrowseText(const QVariant& value, const QString& picture = {}, int decimals = -1);

struct TBrowseColumn {
    QString header;
    QString field;    // a field of the data set
    QString picture;  // empty: the field's own form
    int width = 0;    // pixels; 0: from the header and the field's width
    // A computed column in place of a field (no filter, no sorting).
    std::function<QVariant(uint32_t recno)> value;
};

class TDbfBrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDbfBrowseModel(QObject* parent = nullptr);

    void setDataSet(TDbfDataSet* dataSet);
    TDbfDataSet* dataSet() const { return dataSet_; }

    // Without columns, every field of the table is shown.
    int addColumn(const TBrowseColumn& column);
    int columnsShown() const { return static_cast<int>(columns_.size()); }
    const TBrowseColumn& column(int c) const { return columns_[static_cast<size_t>(c)]; }
    int fieldOf(int column) const;  // field index, -1 for a computed column

    void setRowState(std::function<RowState(uint32_t recno)> fn);
    // In place of a row state: the row's own colours.
    void setRowColors(std::function<RowColors(uint32_t recno)> fn);

    // In-place editing: what is typed in a cell of an editable column is
    // written into its field at once, under the record's lock (refused: the
    // kit's lock alert, nothing stored). Not while the data set is editing
    // or adding through a form.
    void setColumnEditable(int column, bool on);
    bool columnEditable(int column) const;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    uint32_t recnoAt(int row) const;
    int rowOf(uint32_t recno) const;  // -1 when the record is not shown

    // Maps the rows again (other workstations' changes included).
    void reload();
    // While a cell is being edited the rows are not mapped again: that would
    // close the editor and lose what is typed. A reload asked meanwhile runs
    // when the hold ends.
    void holdReloads(bool on);

signals:
    void reloaded();

private:
    void resolveColumns();

    TDbfDataSet* dataSet_ = nullptr;
    std::vector<TBrowseColumn> columns_;
    bool autoColumns_ = false;
    std::vector<int> fieldIndex_;
    std::vector<int> decimals_;
    std::vector<bool> numeric_;
    std::vector<bool> editable_;
    bool storing_ = false;  // a cell's value is being written
    bool reloadQueued_ = false;
    bool held_ = false;
    bool reloadHeld_ = false;
    std::function<RowState(uint32_t)> rowState_;
    std::function<RowColors(uint32_t)> rowColors_;
    mutable int colorsRow_ = -1;  // the row last coloured, and its colours
    mutable RowColors colors_;
    mutable int stateRow_ = -1;  // the row last judged, and its state
    mutable RowState state_ = RowState::Normal;
    std::vector<uint32_t> recnos_;
    bool ascending_ = true;
    mutable std::vector<int32_t> rowOf_;  // built on first need when the rows are not in record order
    std::vector<QMetaObject::Connection> connections_;
};

class FilterHeader;

class TDBBrowse : public QTableView {
    Q_OBJECT
public:
    explicit TDBBrowse(QWidget* parent = nullptr, TDbfDataSet* dataSet = nullptr);

    void setDataSet(TDbfDataSet* dataSet);
    TDbfDataSet* dataSet() const { return model_->dataSet(); }
    TDbfBrowseModel* browseModel() const { return model_; }

    int AddColumn(const QString& header, const QString& field, const QString& picture = {}, int width = 0);
    int AddColumn(const QString& header, std::function<QVariant(uint32_t recno)> value,
                  const QString& picture = {}, int width = 0);
    void setRowState(std::function<RowState(uint32_t recno)> fn) { model_->setRowState(std::move(fn)); }
    void setRowColors(std::function<RowColors(uint32_t recno)> fn) { model_->setRowColors(std::move(fn)); }

    // In-place editing of a column's cells (double click or F2 starts it).
    void SetColumnEditable(int column, bool on = true);
    // Starts editing the current record's cell of `column` (the current
    // column when -1); false when that cell cannot be edited.
    bool EditCell(int column = -1);
    bool IsEditingCell() const { return editingColumn_ >= 0; }
    // A text column edited in a drop-down list of `items` that also takes
    // free text; an empty list gives the plain edit again.
    void SetColumnItems(int column, const QStringList& items);
    QStringList ColumnItems(int column) const { return columnItems_.value(column); }

    // The filter bar: one edit per column above the rows. What the user types
    // is applied when the edit is left or Enter is pressed.
    void setFilterBar(bool on);
    bool filterBar() const;
    void setFilterText(int column, const QString& text);
    QString filterText(int column) const;
    // Builds the bar's filter from the texts and sets it; a value that does
    // not read as the column's type is refused with a message and the filter
    // stays as it was.
    bool applyFilterBar();
    // The bar shown or hidden by a form's switch: a bar that is off filters
    // nothing; switched on again, its texts apply.
    void switchFilterBar(bool on);

    // Sorting by header click: the form's order on that field when it built
    // one, otherwise the grid's own single order, rebuilt on the clicked
    // field. Not while scoped (the scope belongs to the order) or editing.
    void setSortable(bool on) { sortable_ = on; }
    bool sortByColumn(int column);

    void Refresh();
    int RowCount() const { return model_->rowCount(); }
    int CurrentRow() const;  // -1 when the current record is not shown

signals:
    void Change(kit::TDBBrowse* sender);
    // A cell's in-place edit began / ended (stored or abandoned).
    void CellEditStart(kit::TDBBrowse* sender, int column);
    void CellEditEnd(kit::TDBBrowse* sender, int column);

private:
    friend class CellDelegate;
    void followDataSet();
    void rowChosen(int row);
    void showSortIndicator();
    void fitColumns();

    TDbfBrowseModel* model_;
    FilterHeader* header_;
    bool sortable_ = true;
    bool syncing_ = false;
    bool inChange_ = false;
    int lastRow_ = -2;
    int lastColumn_ = 0;      // kept across the reload that follows a stored cell
    int editingColumn_ = -1;  // the column of the cell being edited, -1 when none
    QHash<int, QStringList> columnItems_;
    QString ownOrderField_;  // the field the grid's own order is on
    QStringList applied_;    // the bar texts last applied
};

// --- a grid over an array of rows

struct TArrayColumn {
    QString header;
    int index = 0;  // the element of each row
    QString picture;
    int width = 0;
};

class TArrayModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TArrayModel(QObject* parent = nullptr);
    void setArray(const QVector<QVariantList>& rows);
    const QVector<QVariantList>& array() const { return rows_; }
    int addColumn(const TArrayColumn& c);
    const TArrayColumn& column(int c) const { return columns_[static_cast<size_t>(c)]; }
    void setRowState(std::function<RowState(int row)> fn) { rowState_ = std::move(fn); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<QVariantList> rows_;
    std::vector<TArrayColumn> columns_;
    std::function<RowState(int)> rowState_;
};

class TArrayBrowse : public QTableView {
    Q_OBJECT
public:
    explicit TArrayBrowse(QWidget* parent = nullptr);

    // Replaces the rows, keeping the current row where it still exists.
    void SetArray(const QVector<QVariantList>& rows);
    const QVector<QVariantList>& Array() const { return model_->array(); }
    int AddColumn(const QString& header, int index, const QString& picture = {}, int width = 0);
    void setRowState(std::function<RowState(int row)> fn) { model_->setRowState(std::move(fn)); }
    TArrayModel* arrayModel() const { return model_; }

    int RowCount() const { return model_->rowCount(); }
    int CurrentRow() const;  // 0-based, -1 when none
    void SetCurrentRow(int row);

signals:
    void Change(kit::TArrayBrowse* sender);

private:
    TArrayModel* model_;
};

}  // namespace kit
