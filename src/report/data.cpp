/*
 * Adapts three kinds of row source to the one Cursor interface that the layout engine walks: a
 * form's data set, an xbase table owned by the cursor, and a set of callbacks. The two
 * table-backed kinds share the helpers that choose an order, limit the rows and seek; these turn
 * an xbase exception into false. The engine calls save before a pass, moves and scopes the cursors
 * as it needs, then calls restore. Callback cursors inherit an empty save and restore, so they
 * stay where the pass left them. Rows held in memory are wrapped as callbacks first.
 */
#include "report/data.h"

#include <QPointer>

#include "kit/dataset.h"
#include "kit/format.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace report {

namespace {

// Orders are named by their field; a detail may ask for another one than
// the active order.
bool useOrder(xbase::Table& t, const QString& order) {
    // Without a name the active order serves; 0 means there is none, and so no key to limit or
    // seek by.
    if (order.isEmpty()) return t.order() != 0;
    try {
        t.setOrder(kit::toTable(order));
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

// The order goes first because the scope applies to its key. It stays selected when setScope
// fails; the cursor's restore puts the former one back.
bool scopeTable(xbase::Table& t, const xbase::Value& key, const QString& order) {
    if (!useOrder(t, order)) return false;
    try {
        t.setScope(key);
        return true;
    } catch (const xbase::Error&) {
        return false;
    }
}

bool seekTable(xbase::Table& t, const xbase::Value& key, const QString& order) {
    if (!useOrder(t, order)) return false;
    try {
        if (t.seek(key)) return true;
    } catch (const xbase::Error&) {
    }
    // A miss, or a key the order rejects, parks the table one past its last row, so a lookup does
    // not go on showing an earlier match. If goBottom already ends at eof, as in an empty table,
    // no skip is needed.
    t.goBottom();
    if (!t.eof()) t.skip(1);
    return false;
}

QVariant fieldVariant(const xbase::Field& f, const xbase::Value& v) {
    switch (v.type()) {
        case xbase::Type::Text: {
            std::string_view s = v.text();
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return kit::fromTable(s);
        }
        // Takes the field's own number of decimals: 12.5 in a field with two goes on as 12.50.
        case xbase::Type::Number: return QVariant::fromValue(v.number().rescaled(f.decimals));
        case xbase::Type::Date: return kit::toQDate(v.date());
        case xbase::Type::Logical: return v.logical();
    }
    return {};
}

// The form's data set, walked quietly: between save and restore its bound
// controls and details hear nothing, and restore puts back its record,
// order, scope and filter.
class DataSetCursor final : public Cursor {
public:
    explicit DataSetCursor(kit::TDbfDataSet* ds) : ds_(ds) {}
    bool available() const override { return ds_ && ds_->lOpen(); }
    void save() override {
        // Nested saves count up and the outermost takes the snapshot. A cursor listed under two
        // names is saved twice in a pass, and the state to keep is the first.
        if (ds_ && depth_++ == 0) snap_ = ds_->SaveState();
    }
    void restore() override {
        if (ds_ && depth_ > 0 && --depth_ == 0) ds_->RestoreState(snap_);
    }
    void first() override {
        if (ds_) ds_->GoTop();
    }
    void next() override {
        if (ds_) ds_->Skip(1);
    }
    void prior() override {
        if (ds_) ds_->Skip(-1);
    }
    bool eof() override { return !ds_ || ds_->Eof(); }
    int fieldIndex(const QString& field) const override { return ds_ ? ds_->FieldIndex(field) : -1; }
    QVariant value(int field) override { return ds_ ? ds_->GetAt(ds_->RecNo(), field) : QVariant(); }
    bool setScope(const xbase::Value& key, const QString& order) override {
        return ds_ && ds_->table() && scopeTable(*ds_->table(), key, order);
    }
    bool seek(const xbase::Value& key, const QString& order) override {
        return ds_ && ds_->table() && seekTable(*ds_->table(), key, order);
    }
    std::optional<xbase::Value> rawValue(int field) override {
        xbase::Table* t = ds_ ? ds_->table() : nullptr;
        // An index out of range, such as the -1 of fieldIndex, gives nullopt, and the engine then
        // builds its key from value() instead.
        if (!t || field < 0 || field >= t->structure().count()) return std::nullopt;
        return t->get(field);
    }

private:
    // Turns null when the form destroys the data set, hence the test before each use.
    QPointer<kit::TDbfDataSet> ds_;
    kit::DataSetSnapshot snap_;
    int depth_ = 0;
};

// A work table the report opened itself.
class TableCursor final : public Cursor {
public:
    // Takes ownership of the table, which must not be null: the methods use it untested.
    explicit TableCursor(std::unique_ptr<xbase::Table> t) : t_(std::move(t)) {}
    void save() override { state_ = t_->saveState(); }
    void restore() override { t_->restoreState(state_); }
    void first() override { t_->goTop(); }
    void next() override { t_->skip(1); }
    void prior() override { t_->skip(-1); }
    bool eof() override { return t_->eof(); }
    int fieldIndex(const QString& field) const override { return t_->structure().indexOf(kit::toTable(field)); }
    QVariant value(int field) override {
        if (field < 0 || field >= t_->structure().count()) return {};
        return fieldVariant(t_->structure()[field], t_->get(field));
    }
    bool setScope(const xbase::Value& key, const QString& order) override { return scopeTable(*t_, key, order); }
    bool seek(const xbase::Value& key, const QString& order) override { return seekTable(*t_, key, order); }
    std::optional<xbase::Value> rawValue(int field) override {
        if (field < 0 || field >= t_->structure().count()) return std::nullopt;
        return t_->get(field);
    }

private:
    std::unique_ptr<xbase::Table> t_;
    xbase::TableState state_;
};

// Any callback may be empty: a move then does nothing, and a missing eof counts as the end, so a
// walk over it stops at once. setScope stays the inherited false, so a keyed band over such a data
// set ends in an error.
class UserCursor final : public Cursor {
public:
    explicit UserCursor(UserDataSet u) : u_(std::move(u)) {}
    void first() override {
        if (u_.first) u_.first();
    }
    void next() override {
        if (u_.next) u_.next();
    }
    void prior() override {
        if (u_.prior) u_.prior();
    }
    bool eof() override { return !u_.eof || u_.eof(); }
    int fieldIndex(const QString& field) const override {
        for (qsizetype i = 0; i < u_.fields.size(); ++i)
            if (u_.fields[i].compare(field, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }
    QVariant value(int field) override {
        if (!u_.value || field < 0 || field >= u_.fields.size()) return {};
        return u_.value(u_.fields[field]);
    }

private:
    UserDataSet u_;
};

}  // namespace

std::unique_ptr<Cursor> dataSetCursor(kit::TDbfDataSet* dataSet) { return std::make_unique<DataSetCursor>(dataSet); }
std::unique_ptr<Cursor> tableCursor(std::unique_ptr<xbase::Table> table) {
    return std::make_unique<TableCursor>(std::move(table));
}
std::unique_ptr<Cursor> userCursor(UserDataSet callbacks) { return std::make_unique<UserCursor>(std::move(callbacks)); }

UserDataSet arrayDataSet(const QStringList& fields, std::vector<QVariantList> rows) {
    struct State {
        std::vector<QVariantList> rows;
        QStringList fields;
        size_t at = 0;
    };
    auto s = std::make_shared<State>(State{std::move(rows), fields, 0});
    UserDataSet u;
    u.fields = fields;
    u.first = [s] { s->at = 0; };
    u.next = [s] {
        // Stops at rows.size(), one past the last row, so a single prior returns to it: with three
        // rows next goes 0, 1, 2, 3 and prior gives 2. Stepping back for group footers relies on
        // this.
        if (s->at < s->rows.size()) ++s->at;
    };
    u.prior = [s] {
        if (s->at > 0) --s->at;
    };
    u.eof = [s] { return s->at >= s->rows.size(); };
    u.value = [s](const QString& field) -> QVariant {
        if (s->at >= s->rows.size()) return {};
        // A row shorter than the field list gives an invalid value for the fields it lacks.
        for (qsizetype i = 0; i < s->fields.size(); ++i)
            if (s->fields[i].compare(field, Qt::CaseInsensitive) == 0)
                return i < s->rows[s->at].size() ? s->rows[s->at][i] : QVariant();
        return {};
    };
    return u;
}

QStringList fieldList(const QString& fields) {
    QStringList out;
    // "Dato1;;Dato2; ;" gives two names: the split drops the empty piece, the trimmed test the
    // blank one.
    for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = f.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

}  // namespace report
