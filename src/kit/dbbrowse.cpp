/*
 * Shows the records of a data set, or rows held in memory, in table views with coloured rows, a
 * filter line under the titles, sorting by title click and typing into cells. The record model
 * keeps a list of visible record numbers, so a view row is a position in that list, and cell
 * values are read through the data set when the view asks. The data set owns position, order and
 * filter: choosing a row moves it, typed filters are handed to it, and its signals bring model and
 * grid back into step. After a reload the model announces it, and the grid then remakes its filter
 * edits, widths, sort mark and current row. While a cell editor is open reloads are held back,
 * because resetting the model would close the editor.
 */
#include "kit/dbbrowse.h"

#include <QDebug>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/error.h"

namespace kit {

namespace {

// The grid's own order, reused for every column the form built none for.
const QString kOwnOrder = QStringLiteral("_BROWSE");

bool isDecimal(const QVariant& v) { return v.metaType() == QMetaType::fromType<xbase::Decimal>(); }

// Takes Italian and English forms in either letter case with blanks around them: " si " gives true
// and ".f." gives false. Any other text, the empty one included, gives no value, and the callers
// refuse it with a message.
std::optional<bool> parseLogical(const QString& typed) {
    const QString t = typed.trimmed().toUpper();
    if (t == QLatin1String("S") || t == QLatin1String("SI") || t == QLatin1String("T") ||
        t == QLatin1String(".T.") || t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("N") || t == QLatin1String("NO") || t == QLatin1String("F") || t == QLatin1String(".F."))
        return false;
    return std::nullopt;
}

}  // namespace

// The other states give an invalid colour. Callers test isValid() and then leave the cell with the
// view's own background.
QColor RowColor(RowState s) {
    switch (s) {
        case RowState::Green: return QColor(198, 239, 206);
        case RowState::Red: return QColor(255, 199, 206);
        case RowState::Blue: return QColor(189, 215, 238);
        default: return {};
    }
}

// The order of the tests counts: logicals and dates are written in their fixed form whatever the
// picture, and a picture matters for the remaining types. A negative `decimals` leaves the number
// of decimals to the value itself.
QString BrowseText(const QVariant& v, const QString& picture, int decimals) {
    if (!v.isValid()) return {};
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("Si") : QStringLiteral("No");
    if (v.metaType().id() == QMetaType::QDate) {
        const QDate d = v.toDate();
        return d.isValid() ? FormatDate(d) : QString();
    }
    if (isDecimal(v) && picture.isEmpty()) {
        const auto d = v.value<xbase::Decimal>();
        QString s = QString::fromStdString(decimals >= 0 ? d.toString(decimals) : d.toString());
        // The engine writes a point and the grid shows a comma: "12.50" becomes "12,50".
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    if (v.metaType().id() == QMetaType::QString && picture.isEmpty()) return v.toString();
    return Transform(v, picture);
}

// ---------------------------------------------------------------- TDbfBrowseModel

TDbfBrowseModel::TDbfBrowseModel(QObject* parent) : QAbstractTableModel(parent) {}

// The old connections go first, so that a data set no longer shown cannot cause reloads here. With
// a null `ds` the closing reload empties the rows.
void TDbfBrowseModel::setDataSet(TDbfDataSet* ds) {
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    dataSet_ = ds;
    if (ds) {
        connections_.push_back(connect(ds, &TDbfDataSet::structureChanged, this, &TDbfBrowseModel::reload));
        connections_.push_back(connect(ds, &TDbfDataSet::recordsChanged, this, [this] {
            // A cell being stored: its editor is still open, so the rows are mapped again just after.
            if (!storing_) return reload();
            // Several notices arriving before the event loop runs again end in a single reload.
            if (reloadQueued_) return;
            reloadQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    reloadQueued_ = false;
                    reload();
                },
                Qt::QueuedConnection);
        }));
        // The signal does not say which record or field changed, so the whole grid is repainted.
        // The remembered row colours are dropped too, since they may depend on the changed field.
        connections_.push_back(connect(ds, &TDbfDataSet::dataChanged, this, [this] {
            stateRow_ = -1;
            colorsRow_ = -1;
            if (!recnos_.empty() && !columns_.empty())
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }));
        // When destroyed is sent, only the QObject part of the data set is left. The pointer is
        // cleared before the reload, which would otherwise call table() on it.
        connections_.push_back(connect(ds, &QObject::destroyed, this, [this] {
            dataSet_ = nullptr;
            reload();
        }));
    }
    reload();
}

// The first column given by hand replaces the ones made from the table's fields: with ten
// automatic columns, the first call leaves one column and returns 0. The fields are resolved
// inside the reset, so that the view sees no column without its field index, decimals and
// alignment.
int TDbfBrowseModel::addColumn(const TBrowseColumn& column) {
    beginResetModel();
    if (autoColumns_) {
        columns_.clear();
        autoColumns_ = false;
    }
    columns_.push_back(column);
    resolveColumns();
    endResetModel();
    return static_cast<int>(columns_.size()) - 1;
}

// Judged by record number, and it colours the background alone. It has no effect while a function
// given to setRowColors is in force, because data() looks at that one first.
void TDbfBrowseModel::setRowState(std::function<RowState(uint32_t)> fn) {
    rowState_ = std::move(fn);
    stateRow_ = -1;
    if (!recnos_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TDbfBrowseModel::setRowColors(std::function<RowColors(uint32_t)> fn) {
    rowColors_ = std::move(fn);
    colorsRow_ = -1;
    if (!recnos_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Rebuilds three lists that run parallel to columns_: field index, decimals, and whether the field
// is numeric. They must have the size of columns_ before data() runs, as it indexes them by
// column. Without columns given by hand, one is made per field, and these are made again at each
// call with an open table, so that another table brings its own fields.
void TDbfBrowseModel::resolveColumns() {
    xbase::Table* t = dataSet_ ? dataSet_->table() : nullptr;
    if (t && (columns_.empty() || autoColumns_)) {
        columns_.clear();
        for (const xbase::Field& f : t->structure().fields())
            columns_.push_back({fromTable(f.name), fromTable(f.name), {}, 0, {}});
        autoColumns_ = true;
    }
    fieldIndex_.assign(columns_.size(), -1);
    decimals_.assign(columns_.size(), -1);
    numeric_.assign(columns_.size(), false);
    // With the table closed the columns keep their titles, but no column has a field.
    if (!t) return;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // A computed column keeps the index -1, which is what leaves it out of editing, filtering
        // and sorting.
        if (columns_[c].value || columns_[c].field.isEmpty()) continue;
        const int fi = t->structure().require(toTable(columns_[c].field));
        const xbase::Field& f = t->structure()[fi];
        fieldIndex_[c] = fi;
        numeric_[c] = f.valueType() == xbase::Type::Number;
        if (numeric_[c]) decimals_[c] = f.decimals;
    }
}

// Reloads asked for while held are merged into one, run at the release. If none was asked for, the
// release does nothing.
void TDbfBrowseModel::holdReloads(bool on) {
    held_ = on;
    if (!on && reloadHeld_) {
        reloadHeld_ = false;
        reload();
    }
}

// Maps rows to records anew. Everything derived from the old list is cleared with it: the reverse
// table of rowOf() and the remembered colours, which are kept by row number and would otherwise be
// given to other records.
void TDbfBrowseModel::reload() {
    if (held_) {
        reloadHeld_ = true;
        return;
    }
    beginResetModel();
    recnos_.clear();
    rowOf_.clear();
    stateRow_ = -1;
    colorsRow_ = -1;
    ascending_ = true;
    try {
        resolveColumns();
        if (xbase::Table* t = dataSet_ ? dataSet_->table() : nullptr) recnos_ = t->visibleRecords();
    } catch (const xbase::Error& e) {
        // An engine error leaves an empty grid and a line in the log. The error stops here so that
        // endResetModel() still follows beginResetModel(), as Qt requires.
        qWarning().noquote() << "griglia:" << fromTable(e.what());
        recnos_.clear();
    }
    // Tells rowOf() whether it may use a binary search: records 3, 7, 9 allow it, while an index
    // order giving 7, 3, 9 does not.
    ascending_ = std::is_sorted(recnos_.begin(), recnos_.end());
    endResetModel();
    // Sent after the reset is complete, so that listeners already see the new row and column
    // counts.
    emit reloaded();
}

int TDbfBrowseModel::fieldOf(int column) const {
    return column >= 0 && static_cast<size_t>(column) < fieldIndex_.size() ? fieldIndex_[static_cast<size_t>(column)]
                                                                            : -1;
}

int TDbfBrowseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(recnos_.size());
}

int TDbfBrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Gives 0 for a row outside the list; callers take 0 as no record.
uint32_t TDbfBrowseModel::recnoAt(int row) const {
    return row >= 0 && static_cast<size_t>(row) < recnos_.size() ? recnos_[static_cast<size_t>(row)] : 0;
}

// The reverse of recnoAt(), with -1 for a record that is not shown. In ascending lists it
// searches; otherwise it fills a table by record number at the first question and keeps it until
// the next reload. With records 7, 3, 9 the table has ten places, where 7 gives row 0, 3 gives row
// 1, 9 gives row 2 and 5 gives -1. Its size follows the highest record number, not the number of
// rows.
int TDbfBrowseModel::rowOf(uint32_t recno) const {
    if (recno == 0 || recnos_.empty()) return -1;
    if (ascending_) {
        auto it = std::lower_bound(recnos_.begin(), recnos_.end(), recno);
        return it != recnos_.end() && *it == recno ? static_cast<int>(it - recnos_.begin()) : -1;
    }
    if (rowOf_.empty()) {
        const uint32_t top = *std::max_element(recnos_.begin(), recnos_.end());
        rowOf_.assign(static_cast<size_t>(top) + 1, -1);
        for (size_t r = 0; r < recnos_.size(); ++r) rowOf_[recnos_[r]] = static_cast<int32_t>(r);
    }
    return recno < rowOf_.size() ? rowOf_[recno] : -1;
}

QVariant TDbfBrowseModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataSet_ || !dataSet_->table()) return {};
    const auto c = static_cast<size_t>(index.column());
    if (c >= columns_.size()) return {};
    const uint32_t rec = recnoAt(index.row());
    if (rec == 0) return {};
    try {
        switch (role) {
            case Qt::DisplayRole: {
                const TBrowseColumn& col = columns_[c];
                // GetAt reads without moving the data set, so painting changes no current record
                // and sets off no signals.
                QVariant v = col.value ? col.value(rec) : dataSet_->GetAt(rec, fieldIndex_[c]);
                return BrowseText(v, col.picture, decimals_[c]);
            }
            case Qt::EditRole: {
                // What the cell's editor starts from: the field's value as it is typed.
                if (columns_[c].value || fieldIndex_[c] < 0) return {};
                const QVariant v = dataSet_->GetAt(rec, fieldIndex_[c]);
                // Memos are stored with CR LF line ends and the editor works with LF. setData()
                // turns them back, so an untouched memo that has CR LF throughout compares equal
                // and is not written.
                if (dataSet_->table()->structure()[fieldIndex_[c]].type == 'M')
                    return v.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                // No picture here: the editor must start from the plain value, which setData() can
                // read back, and not from its display form.
                return BrowseText(v, {}, decimals_[c]);
            }
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(Qt::AlignVCenter | (numeric_[c] ? Qt::AlignRight : Qt::AlignLeft));
            case Qt::ForegroundRole:
            case Qt::BackgroundRole: {
                // These colours win over the row state and can set the text colour as well. An
                // invalid colour in either part leaves that part to the view.
                if (rowColors_) {
                    // Asked once per cell and role: judge each row once.
                    if (colorsRow_ != index.row()) {
                        colorsRow_ = index.row();
                        colors_ = rowColors_(rec);
                    }
                    const QColor& colour = role == Qt::ForegroundRole ? colors_.text : colors_.background;
                    return colour.isValid() ? QVariant(colour) : QVariant();
                }
                if (role == Qt::ForegroundRole || !rowState_) return {};
                // Asked once per cell: judge each row once.
                if (stateRow_ != index.row()) {
                    stateRow_ = index.row();
                    state_ = rowState_(rec);
                }
                QColor color = RowColor(state_);
                return color.isValid() ? QVariant(color) : QVariant();
            }
            default: return {};
        }
    } catch (const std::exception& e) {
        // Painting cannot report: say it once per cell in the log and show nothing.
        qWarning().noquote() << "griglia:" << e.what();
        return {};
    }
}

// The switch is kept by column number and may come before the column exists: turning on column 3
// first gives off, off, off, on. Whether the column has a field is tested when it is asked, in
// columnEditable().
void TDbfBrowseModel::setColumnEditable(int column, bool on) {
    if (column < 0) return;
    if (static_cast<size_t>(column) >= editable_.size()) editable_.resize(static_cast<size_t>(column) + 1, false);
    editable_[static_cast<size_t>(column)] = on;
}

bool TDbfBrowseModel::columnEditable(int column) const {
    return column >= 0 && static_cast<size_t>(column) < editable_.size() && editable_[static_cast<size_t>(column)] &&
           fieldOf(column) >= 0;
}

Qt::ItemFlags TDbfBrowseModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && columnEditable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

// Stores what a cell editor returns: the text is turned into the field's type, compared with the
// stored value, and written under the record lock. All checks on the text come before the lock, so
// a refused value has moved and locked nothing.
bool TDbfBrowseModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !columnEditable(index.column())) return false;
    xbase::Table* t = dataSet_ ? dataSet_->table() : nullptr;
    // Browse state is required because in Edit or Insert state Put would write into the form's
    // edit buffer instead of this row's record.
    if (!t || dataSet_->state() != DataSetState::Browse) return false;
    const uint32_t rec = recnoAt(index.row());
    const int fi = fieldOf(index.column());
    if (!rec || fi < 0) return false;
    const xbase::Field& f = t->structure()[fi];
    const QString typed = value.toString();
    auto refuse = [&] {
        MSGALERT(QStringLiteral("Valore non valido nella colonna %1: %2")
                     .arg(columns_[static_cast<size_t>(index.column())].header, typed));
        return false;
    };
    QVariant v;
    switch (f.valueType()) {
        case xbase::Type::Text:
            v = f.type == 'M' ? QString(typed).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) : typed;
            break;
        case xbase::Type::Number: {
            const TypedNumber d = ParseNumber(typed, f.width, f.decimals);
            // A number too large for the field gets its own message, apart from text that is no
            // number at all.
            if (d.tooWide) {
                MSGALERT(QStringLiteral("Numero troppo grande per la colonna %1: %2")
                             .arg(columns_[static_cast<size_t>(index.column())].header, typed));
                return false;
            }
            if (!d.value) return refuse();
            v = QVariant::fromValue(*d.value);
            break;
        }
        case xbase::Type::Date: {
            QDate d;
            // Blank text is a valid entry: it leaves `d` invalid, which stands for the empty date.
            // Text that is not blank must be a real date.
            if (!typed.trimmed().isEmpty()) {
                d = ParseDate(typed.trimmed());
                if (!d.isValid()) return refuse();
            }
            v = d;
            break;
        }
        case xbase::Type::Logical: {
            auto b = parseLogical(typed);
            if (!b) return refuse();
            v = *b;
            break;
        }
    }
    if (dataSet_->GetAt(rec, fi) == v) return true;  // nothing changed: no lock, no write
    // In Browse state Put writes the current record, so the data set must stand on this row's
    // record before the lock is taken.
    if (dataSet_->RecNo() != rec && !dataSet_->GoTo(rec)) return false;
    if (!dataSet_->Lock()) return false;  // the kit's alert has been shown
    // Covers Unlock as well as Put: a recordsChanged sent by either one is then queued instead of
    // resetting the model inside the editor's own call.
    storing_ = true;
    const bool stored = dataSet_->Put(fromTable(f.name), v);
    dataSet_->Unlock();
    storing_ = false;
    return stored;
}

QVariant TDbfBrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)].header;
    return {};
}

// ---------------------------------------------------------------- the filter bar

// A header with a row of edits under the titles, one per column, kept over
// their sections as they are resized or scrolled.
class FilterHeader : public QHeaderView {
public:
    // The edit height is measured once, from a temporary QLineEdit, and then serves for the size
    // hint, the margin and the placing alike. Sections must be clickable, since the grid sorts on
    // sectionClicked.
    explicit FilterHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), editorHeight_(QLineEdit().sizeHint().height()) {
        setSectionsClickable(true);
        setHighlightSections(false);
        connect(this, &QHeaderView::sectionResized, this, [this] { placeEditors(); });
        connect(this, &QHeaderView::sectionMoved, this, [this] { placeEditors(); });
    }

    // Called whenever an edit reports that typing has finished, which Qt does on Enter and on loss
    // of focus. The listener has to check for itself whether the text changed.
    std::function<void()> onEdited;

    // The bottom margin keeps the titles out of the strip where the edits stand, and
    // updateGeometry() makes the view ask for the new height: titles of 24 pixels with edits of 22
    // need 46. Turning the bar off hides the edits and keeps their texts.
    void setBar(bool on) {
        bar_ = on;
        setViewportMargins(0, 0, 0, on ? editorHeight() : 0);
        placeEditors();
        updateGeometry();
    }
    bool bar() const { return bar_; }

    // Adds and deletes at the end of the row, so the columns that remain keep what was typed in
    // them: going from five to three deletes edits 4 and 3. The vector holds plain pointers, so an
    // edit is deleted and taken out together.
    void setColumns(int n) {
        while (static_cast<int>(editors_.size()) > n) {
            delete editors_.back();
            editors_.pop_back();
        }
        while (static_cast<int>(editors_.size()) < n) {
            auto* e = new QLineEdit(this);
            connect(e, &QLineEdit::editingFinished, this, [this] {
                if (onEdited) onEdited();
            });
            editors_.push_back(e);
        }
        placeEditors();
    }
    QLineEdit* editor(int c) const {
        return c >= 0 && static_cast<size_t>(c) < editors_.size() ? editors_[static_cast<size_t>(c)] : nullptr;
    }
    int editorCount() const { return static_cast<int>(editors_.size()); }

    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        if (bar_) s.setHeight(s.height() + editorHeight());
        return s;
    }

    // Must run after anything that moves sections: resizing, reordering, scrolling, or a change of
    // the column count. sectionViewportPosition() already takes the scrolling into account and can
    // be negative for a section scrolled out on the left. An edit without a visible section of its
    // own is hidden.
    void placeEditors() {
        const int h = editorHeight();
        for (int i = 0; i < editorCount(); ++i) {
            QLineEdit* e = editors_[static_cast<size_t>(i)];
            const bool shown = bar_ && i < count() && !isSectionHidden(i);
            e->setVisible(shown);
            if (shown) e->setGeometry(sectionViewportPosition(i), height() - h, sectionSize(i), h);
        }
    }

protected:
    // The base class settles its sections first, because the edits are placed from their
    // positions.
    void updateGeometries() override {
        QHeaderView::updateGeometries();
        placeEditors();
    }
    void resizeEvent(QResizeEvent* e) override {
        QHeaderView::resizeEvent(e);
        placeEditors();
    }

private:
    int editorHeight() const { return editorHeight_; }

    int editorHeight_;
    bool bar_ = false;
    std::vector<QLineEdit*> editors_;
};

// Both grids: whole rows, one at a time, read-only, rows of one text line.
static void setUpGridView(QTableView* v) {
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // Grids start read-only; SetColumnEditable() puts the triggers back once a column can be
    // edited.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line of text plus six pixels: a font 16 pixels high gives rows of 22.
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
}

// ---------------------------------------------------------------- in-place editing

// The editors of a grid's cells: a line as wide as a text field, a
// multi-line editor for memos; tells the grid when an edit begins and ends.
// Both grids' cells: a selected row keeps its colour, tinted with the
// selection's and framed by it, so that the state it tells stays readable.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows that are not selected, or have no colour of their own, are left to Qt's normal
    // painting. The special painting is for a coloured row under the selection.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        const QColor colour = background.isValid() ? qvariant_cast<QBrush>(background).color() : QColor();
        if (!(option.state & QStyle::State_Selected) || !colour.isValid())
            return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QColor selection = o.palette.color(QPalette::Highlight);
        // Three parts of the row's colour to one of the selection's: 198 mixed with 0 gives 594 /
        // 4 = 148.
        auto mix = [](int a, int b) { return (a * 3 + b) / 4; };
        o.backgroundBrush = QColor(mix(colour.red(), selection.red()), mix(colour.green(), selection.green()),
                                   mix(colour.blue(), selection.blue()));
        // With the selected state still set, the style would paint its own highlight and the mixed
        // colour would be lost.
        o.state &= ~QStyle::State_Selected;
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, view);
        // The view uses the same painter for the following cells, so the pen must be put back.
        painter->save();
        painter->setPen(QPen(selection, 2));
        // Pulled in by one pixel above and below, so that the two-pixel line stays inside the
        // cell. Each cell draws its top and bottom lines, and the first and last columns close the
        // sides, which makes one frame around the whole row.
        const QRect r = option.rect.adjusted(0, 1, 0, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0) painter->drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
        if (index.column() == index.model()->columnCount() - 1)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
};

// Chooses the editor for a cell and ties its life to the grid. Creating it notes the column and
// holds the model's reloads; destroying it clears the column and releases them a little later. The
// values pass through the model's EditRole in both directions, so checking and storing stay in the
// model's setData().
class CellDelegate : public RowDelegate {
public:
    explicit CellDelegate(TDBBrowse* grid) : RowDelegate(grid), grid_(grid) {}

    // A memo gets the multi-line editor even if the column has a list of items; a column with
    // items gets a combo box; the others get Qt's own editor. For character fields the length is
    // limited to the field's width while typing.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const xbase::Field* f = field(index);
        QWidget* editor = nullptr;
        if (f && f->type == 'M') {
            editor = new QPlainTextEdit(parent);
        } else if (const QStringList items = grid_->ColumnItems(index.column()); f && !items.isEmpty()) {
            auto* combo = new QComboBox(parent);
            // Must come before lineEdit() is used, which is null on a combo box that is not
            // editable. The items are suggestions: other text may be typed, and NoInsert keeps it
            // out of the list.
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(items);
            if (f->type == 'C') combo->lineEdit()->setMaxLength(f->width);
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && f) {
                if (f->type == 'C') line->setMaxLength(f->width);
                if (f->valueType() == xbase::Type::Number) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        }
        // Column and hold are set before the signal, so that a handler which changes records
        // cannot reset the model under the editor just made.
        grid_->editingColumn_ = index.column();
        grid_->model_->holdReloads(true);
        emit grid_->CellEditStart(grid_, index.column());
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
            memo->setPlainText(index.data(Qt::EditRole).toString());
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
            model->setData(index, memo->toPlainText(), Qt::EditRole);
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        // A memo editor is at least 80 pixels high and so covers some of the rows below its own.
        if (qobject_cast<QPlainTextEdit*>(editor)) editor->resize(editor->width(), std::max(editor->height(), 80));
    }
    // Runs when an editor closes, whether its text was stored or dropped. The test on the column
    // makes CellEditEnd go out once for each edit noted at its start.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::destroyEditor(editor, index);
        const int column = grid_->editingColumn_;
        if (column < 0) return;
        grid_->editingColumn_ = -1;
        // Tab opens the next cell's editor right after this one closes: the
        // rows are mapped again only once no cell of the row is being typed.
        QPointer<TDBBrowse> grid(grid_);
        // Going by Tab from column 2 to column 3, editingColumn_ passes through 2, -1 and 3. The
        // queued call then finds 3 and leaves the hold in place, and the closing of column 3
        // queues its own release.
        QMetaObject::invokeMethod(
            grid_,
            [grid] {
                if (grid && grid->editingColumn_ < 0) grid->model_->holdReloads(false);
            },
            Qt::QueuedConnection);
        emit grid_->CellEditEnd(grid_, column);
    }

private:
    // Null when the table is closed or the column is computed. The pointer leads into the open
    // table's structure, so it is used at once and not kept.
    const xbase::Field* field(const QModelIndex& index) const {
        TDbfDataSet* ds = grid_->dataSet();
        const int fi = grid_->browseModel()->fieldOf(index.column());
        return ds && ds->table() && fi >= 0 ? &ds->table()->structure()[fi] : nullptr;
    }
    TDBBrowse* grid_;
};

// ---------------------------------------------------------------- TDBBrowse

TDBBrowse::TDBBrowse(QWidget* parent, TDbfDataSet* ds)
    : QTableView(parent), model_(new TDbfBrowseModel(this)), header_(new FilterHeader(this)) {
    // The header and the model must be in place before the connections below. setDataSet() comes
    // last, so that the reload it causes already reaches the grid.
    setHorizontalHeader(header_);
    setModel(model_);
    setUpGridView(this);
    setItemDelegate(new CellDelegate(this));
    // Filters again when some text differs from the last accepted set, so walking through the
    // edits without typing costs nothing.
    header_->onEdited = [this] {
        QStringList now;
        for (int c = 0; c < header_->editorCount(); ++c) now << header_->editor(c)->text();
        if (now != applied_) applyFilterBar();
    };
    connect(header_, &QHeaderView::sectionClicked, this, [this](int c) { sortByColumn(c); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_, [this] { header_->placeEditors(); });
    // The edits must match the columns first. followDataSet() closes the sequence because the
    // reset has removed the view's current row, which it sets again from the data set.
    connect(model_, &TDbfBrowseModel::reloaded, this, [this] {
        header_->setColumns(model_->columnCount());
        fitColumns();
        showSortIndicator();
        followDataSet();
    });
    // setModel() creates the selection model, so these connections have to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { rowChosen(now.isValid() ? now.row() : -1); });
    // Remembers the column past a model reset, which clears the current cell; followDataSet() and
    // EditCell() fall back on it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        if (now.isValid()) lastColumn_ = now.column();
    });
    setDataSet(ds);
}

// An empty list removes the entry and gives the column its ordinary editor again.
void TDBBrowse::SetColumnItems(int column, const QStringList& items) {
    if (items.isEmpty())
        columnItems_.remove(column);
    else
        columnItems_.insert(column, items);
}

// The triggers are worked out from the columns as they stand at this call. A column counts once
// its field is resolved, which needs an open table.
void TDBBrowse::SetColumnEditable(int column, bool on) {
    model_->setColumnEditable(column, on);
    bool any = false;
    for (int c = 0; c < model_->columnCount(); ++c) any = any || model_->columnEditable(c);
    setEditTriggers(any ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        : QAbstractItemView::NoEditTriggers);
}

// A negative column means the current cell's, or the last one used when there is no current cell.
// The answer is true when an editor has really opened: edit() returns nothing here, so the test is
// the column noted by createEditor().
bool TDBBrowse::EditCell(int column) {
    const int row = CurrentRow();
    const int col = column >= 0 ? column : (currentIndex().isValid() ? currentIndex().column() : lastColumn_);
    if (row < 0 || !model_->columnEditable(col)) return false;
    const QModelIndex at = model_->index(row, col);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
    setFocus(Qt::OtherFocusReason);
    edit(at);
    return editingColumn_ == col;
}

void TDBBrowse::setDataSet(TDbfDataSet* ds) {
    // Cuts the old data set's connections to the grid; those to the model are cut by the model
    // itself in its own setDataSet().
    if (TDbfDataSet* old = model_->dataSet()) disconnect(old, nullptr, this, nullptr);
    if (ds) connect(ds, &TDbfDataSet::recordChanged, this, &TDBBrowse::followDataSet);
    model_->setDataSet(ds);
}

// A width of 0 or less leaves the choice to fitColumns(). The filter edits must grow together with
// the columns.
int TDBBrowse::AddColumn(const QString& header, const QString& field, const QString& picture, int width) {
    const int c = model_->addColumn({header, field, picture, width, {}});
    header_->setColumns(model_->columnCount());
    fitColumns();  // a column added after the data set was given gets its width too
    return c;
}

// The column has a function and no field, so it is shown but takes no part in editing, filtering
// or sorting.
int TDBBrowse::AddColumn(const QString& header, std::function<QVariant(uint32_t)> value, const QString& picture,
                         int width) {
    const int c = model_->addColumn({header, {}, picture, width, std::move(value)});
    header_->setColumns(model_->columnCount());
    fitColumns();
    return c;
}

// A given width is used as it is, in pixels. Otherwise the width comes from the longest of title,
// field and picture, counted in digits and capped at 40: a field of 20 characters with digits of 8
// pixels gives 20 * 8 + 12 = 172, and no computed width at that size passes 332.
void TDBBrowse::fitColumns() {
    xbase::Table* t = dataSet() ? dataSet()->table() : nullptr;
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < model_->columnCount(); ++c) {
        const TBrowseColumn& col = model_->column(c);
        int w = col.width;
        if (w <= 0) {
            int chars = static_cast<int>(col.header.size());
            const int fi = model_->fieldOf(c);
            if (t && fi >= 0) {
                const xbase::Field& f = t->structure()[fi];
                // A memo's stored width says nothing about its text, so 30 is assumed; a logical
                // needs 2 for "Si" or "No".
                chars = std::max(chars, f.type == 'M' ? 30 : f.type == 'L' ? 2 : f.type == 'D' ? 10 : f.width);
            }
            if (!col.picture.isEmpty()) chars = std::max(chars, static_cast<int>(col.picture.size()));
            w = std::min(chars, 40) * ch + 12;
        }
        setColumnWidth(c, w);
    }
}

// Changes the look alone: the filter in force stays as it is. switchFilterBar() is the one that
// also applies or lifts it.
void TDBBrowse::setFilterBar(bool on) {
    header_->setColumns(model_->columnCount());
    header_->setBar(on);
    updateGeometries();
}

bool TDBBrowse::filterBar() const { return header_->bar(); }

// Turning on applies the texts already in the edits. Turning off lifts the bar's filter, if there
// is one, and leaves the texts there for the next time.
void TDBBrowse::switchFilterBar(bool on) {
    setFilterBar(on);
    TDbfDataSet* ds = dataSet();
    if (on)
        applyFilterBar();
    else if (ds && ds->lOpen() && !ds->BarFilter().text.empty())
        ds->SetBarFilter({});
}

// Setting the text from code does not count as finished editing, so nothing is filtered until
// applyFilterBar() runs.
void TDBBrowse::setFilterText(int column, const QString& text) {
    header_->setColumns(model_->columnCount());
    if (QLineEdit* e = header_->editor(column)) e->setText(text);
}

QString TDBBrowse::filterText(int column) const {
    QLineEdit* e = header_->editor(column);
    return e ? e->text() : QString();
}

// Builds one condition per filled edit, the field's name with "= ?", and joins them with the
// values bound in the same order: "Ros" and "10" in two columns give two conditions and two
// values. One unreadable value refuses the whole bar and leaves the earlier filter in force. With
// all edits blank the bar's filter becomes empty.
bool TDBBrowse::applyFilterBar() {
    TDbfDataSet* ds = dataSet();
    xbase::Table* t = ds ? ds->table() : nullptr;
    if (!t) return false;
    QStringList texts;
    xbase::FilterText bar;
    for (int c = 0; c < header_->editorCount(); ++c) {
        const QString typed = header_->editor(c)->text();
        texts << typed;
        const int fi = model_->fieldOf(c);
        if (typed.trimmed().isEmpty() || fi < 0) continue;
        const xbase::Field& f = t->structure()[fi];
        auto refuse = [&] {
            MSGALERT(QStringLiteral("Valore non valido nel filtro della colonna %1: %2").arg(model_->column(c).header, typed),
                     {}, this);
            return false;
        };
        xbase::Value v;
        switch (f.valueType()) {
            case xbase::Type::Text: v = toTable(typed); break;  // the field begins with what was typed
            case xbase::Type::Number: {
                // No record holds a wider number; comparing with one would only overflow.
                const TypedNumber d = ParseNumber(typed, f.width, f.decimals);
                if (d.tooWide) {
                    MSGALERT(QStringLiteral("Numero troppo grande nel filtro della colonna %1: %2")
                                 .arg(model_->column(c).header, typed),
                             {}, this);
                    return false;
                }
                if (!d.value) return refuse();
                v = *d.value;
                break;
            }
            case xbase::Type::Date: {
                const QDate d = ParseDate(typed.trimmed());
                if (!d.isValid()) return refuse();
                v = toXDate(d);
                break;
            }
            case xbase::Type::Logical: {
                auto b = parseLogical(typed);
                if (!b) return refuse();
                v = *b;
                break;
            }
        }
        bar = xbase::andFilters(bar, {f.name + " = ?", {v}});
    }
    // Noted once all the texts have been read. After a refusal they still differ from applied_, so
    // the next finished edit tries them again.
    applied_ = texts;
    return ds->SetBarFilter(bar);
}

// Sorts by an order the form already has on the field, then by the grid's own order, and creates
// the latter when needed. It declines while a scope is set, since a scope belongs to the active
// order, and while a record is being edited.
bool TDBBrowse::sortByColumn(int column) {
    TDbfDataSet* ds = dataSet();
    if (!sortable_ || !ds || !ds->lOpen() || ds->Scoped() || ds->state() != DataSetState::Browse) return false;
    const int fi = model_->fieldOf(column);
    if (fi < 0) return false;
    const QString field = fromTable(ds->table()->structure()[fi].name);
    // Orders are numbered from 1. The form's orders are recognised by bearing the field's name.
    for (int n = 1; n <= ds->OrderCount(); ++n) {
        if (ds->OrderName(n).compare(field, Qt::CaseInsensitive) == 0) {
            if (ds->Order() != n) ds->SetOrder(n);
            return true;
        }
    }
    int own = 0;
    for (int n = 1; n <= ds->OrderCount(); ++n)
        if (ds->OrderName(n).compare(kOwnOrder, Qt::CaseInsensitive) == 0) own = n;
    // The grid's order has a fixed name that does not tell its field, so ownOrderField_ must agree
    // before it is used again.
    if (own && ownOrderField_ == field) {
        if (ds->Order() != own) ds->SetOrder(own);
        return true;
    }
    // Three orders of the form's own and none on this field: leave them alone.
    if (!own && ds->OrderCount() >= 3) return false;
    // Set before the order is created: the change of order leads to a reload, and
    // showSortIndicator() then reads this name.
    ownOrderField_ = field;
    ds->CreateOrder(field, kOwnOrder);
    return true;
}

// Puts the mark on the first column whose field is that of the active order, whoever activated it.
// The grid's own order is translated back to its field first. An order that matches no column
// shows no mark.
void TDBBrowse::showSortIndicator() {
    TDbfDataSet* ds = dataSet();
    int shown = -1;
    if (ds && ds->Order() > 0) {
        QString name = ds->OrderName(ds->Order());
        if (name.compare(kOwnOrder, Qt::CaseInsensitive) == 0) name = ownOrderField_;
        for (int c = 0; c < model_->columnCount() && shown < 0; ++c)
            if (model_->fieldOf(c) >= 0 && model_->column(c).field.compare(name, Qt::CaseInsensitive) == 0) shown = c;
    }
    header_->setSortIndicatorShown(shown >= 0);
    if (shown >= 0) header_->setSortIndicator(shown, Qt::AscendingOrder);
}

void TDBBrowse::Refresh() {
    TDbfDataSet* ds = dataSet();
    // With no open table there is nothing to read again, so the model is reloaded directly and
    // ends up empty.
    if (ds && ds->lOpen())
        ds->Refresh();  // the model maps its rows again when told
    else
        model_->reload();
}

// Gives -1 at the end of the file and also when the current record is not among the rows shown.
int TDBBrowse::CurrentRow() const {
    TDbfDataSet* ds = dataSet();
    return ds && !ds->Eof() ? model_->rowOf(ds->RecNo()) : -1;
}

// Brings the view onto the data set's current record. syncing_ stops the selection signals caused
// here from coming back through rowChosen() as if the user had picked a row.
void TDBBrowse::followDataSet() {
    if (syncing_) return;
    const int row = CurrentRow();
    syncing_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        const int col = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
        // Keeps the column within what exists now: a remembered column 6 in a grid of four becomes
        // 3. The inner max keeps the upper bound from being -1 when there are no columns, which
        // std::clamp does not allow.
        QModelIndex at = model_->index(row, std::clamp(col, 0, std::max(0, model_->columnCount() - 1)));
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(at);
    }
    syncing_ = false;
    // Change is told when the row number differs from the last one told or noted. lastRow_ is
    // updated first, so if a handler moves the data set, the new row is noted without a second
    // Change inside the first.
    if (row != lastRow_) {
        lastRow_ = row;
        if (!inChange_) {
            inChange_ = true;
            emit Change(this);
            inChange_ = false;
        }
    }
}

// Turns a row picked in the view into a movement of the data set. Calls made while the grid itself
// is setting the selection are ignored.
void TDBBrowse::rowChosen(int row) {
    if (syncing_) return;
    TDbfDataSet* ds = dataSet();
    if (!ds || row < 0) return;
    if (ds->state() != DataSetState::Browse) {
        // A record being edited keeps the grid on it until it is saved or cancelled.
        followDataSet();
        return;
    }
    const uint32_t rec = model_->recnoAt(row);
    if (rec && rec != ds->RecNo()) {
        // GoTo sends recordChanged, which would call followDataSet() in the middle of the move. It
        // is kept quiet here and run once below, where it also returns the view to the real record
        // if the move did not succeed.
        syncing_ = true;
        ds->GoTo(rec);
        syncing_ = false;
    }
    followDataSet();
}

// ---------------------------------------------------------------- arrays

TArrayModel::TArrayModel(QObject* parent) : QAbstractTableModel(parent) {}

void TArrayModel::setArray(const QVector<QVariantList>& rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

// The returned number is the place in the grid; the column's own `index` is the place inside the
// row's list, and the two need not agree.
int TArrayModel::addColumn(const TArrayColumn& c) {
    beginResetModel();
    columns_.push_back(c);
    endResetModel();
    return static_cast<int>(columns_.size()) - 1;
}

int TArrayModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int TArrayModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TArrayModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || static_cast<size_t>(index.column()) >= columns_.size())
        return {};
    const TArrayColumn& col = columns_[static_cast<size_t>(index.column())];
    const QVariantList& row = rows_[index.row()];
    // Rows may differ in length: a column reading place 2 of a row with two values shows an empty
    // cell.
    const QVariant v = col.index >= 0 && col.index < row.size() ? row[col.index] : QVariant();
    switch (role) {
        case Qt::DisplayRole: return BrowseText(v, col.picture);
        // There is no field to ask here, so the alignment is judged cell by cell from the type of
        // the value.
        case Qt::TextAlignmentRole: {
            const int t = v.metaType().id();
            const bool number = isDecimal(v) || t == QMetaType::Int || t == QMetaType::LongLong ||
                                t == QMetaType::Double || t == QMetaType::UInt || t == QMetaType::ULongLong;
            return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
        }
        case Qt::BackgroundRole:
            if (rowState_) {
                // The state is asked by row position, not by record number as in the other grid.
                QColor color = RowColor(rowState_(index.row()));
                if (color.isValid()) return color;
            }
            return {};
        default: return {};
    }
}

QVariant TArrayModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<size_t>(section) >= columns_.size())
        return {};
    return columns_[static_cast<size_t>(section)].header;
}

TArrayBrowse::TArrayBrowse(QWidget* parent) : QTableView(parent), model_(new TArrayModel(this)) {
    setModel(model_);
    setUpGridView(this);
    setItemDelegate(new RowDelegate(this));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit Change(this); });
}

// The reset loses the current row, so its number is taken before. With row 5 current and three new
// rows, clamp gives row 2; with no row before, the -1 gives the first. An empty list returns
// early, as clamp would otherwise get an upper bound below its lower one.
void TArrayBrowse::SetArray(const QVector<QVariantList>& rows) {
    const int keep = CurrentRow();
    model_->setArray(rows);
    if (rows.isEmpty()) return;
    SetCurrentRow(std::clamp(keep, 0, static_cast<int>(rows.size()) - 1));
}

int TArrayBrowse::AddColumn(const QString& header, int index, const QString& picture, int width) {
    int c = model_->addColumn({header, index, picture, width});
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // With no width given, the title decides, counted as at least ten digits: a title of six
    // letters with digits of 8 pixels gives 10 * 8 + 12 = 92. The contents are not measured.
    setColumnWidth(c, width > 0 ? width : std::max<int>(static_cast<int>(header.size()), 10) * ch + 12);
    return c;
}

int TArrayBrowse::CurrentRow() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// A row outside the list removes the current row instead of going to the nearest one.
void TArrayBrowse::SetCurrentRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    // With no current cell the column is -1, which max turns into the first column.
    QModelIndex at = model_->index(row, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

}  // namespace kit
