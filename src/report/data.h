#pragma once
// The data a report reads: the form's open data sets, work tables opened by
// path under an alias, and user data sets that answer through callbacks.
// A report walks a data set from its first row to its end and reads fields
// of its current row; whatever it moves is put back when the report is done.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "xbase/value.h"

namespace kit {
class TDbfDataSet;
}
namespace xbase {
class Table;
}

namespace report {

// The callbacks of a user data set. `eof` says the cursor has passed the
// last row; `value` gives a field of the current row (an invalid QVariant
// for a field it does not have).
struct UserDataSet {
    QStringList fields;
    std::function<void()> first;
    std::function<void()> next;
    std::function<void()> prior;
    std::function<bool()> eof;
    std::function<QVariant(const QString& field)> value;
};

class Cursor {
public:
    virtual ~Cursor() = default;
    // Around each layout pass: keep and restore what the pass moves.
    virtual void save() {}
    virtual void restore() {}
    // False for a form's data set that is closed (its table did not open)
    // or gone.
    virtual bool available() const { return true; }

    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool eof() = 0;

    // -1 when the data set has no such field.
    virtual int fieldIndex(const QString& field) const = 0;
    virtual QVariant value(int field) = 0;

    // Limits the rows to those whose order key (of `order`, or the active
    // one) equals `key`; false when the data set cannot be limited.
    virtual bool setScope(const xbase::Value& key, const QString& order) {
        (void)key;
        (void)order;
        return false;
    }
    // Positions on the row whose order key equals `key`; false on a miss
    // (the cursor is then at its end) or when it cannot seek.
    virtual bool seek(const xbase::Value& key, const QString& order) {
        (void)key;
        (void)order;
        return false;
    }
    // A field as the table stores it (texts padded), for exact scopes.
    virtual std::optional<xbase::Value> rawValue(int field) {
        (void)field;
        return std::nullopt;
    }
};

std::unique_ptr<Cursor> dataSetCursor(kit::TDbfDataSet* dataSet);
std::unique_ptr<Cursor> tableCursor(std::unique_ptr<xbase::Table> table);
std::unique_ptr<Cursor> userCursor(UserDataSet callbacks);

// A user data set over rows held in memory, one value per field.
UserDataSet arrayDataSet(const QStringList& fields, std::vector<QVariantList> rows);

// "Dato1;Dato2;Dato3" as a field list.
QStringList fieldList(const QString& fields);

}  // namespace report
