#pragma once
// Expressions of report templates.
//
// In the text of a text object, each [...] is an expression whose value is
// shown in its place: "Totale: [SUM(Righe.QTA)]". "[[" stands for a literal
// "[". Conditions (visible, group conditions, detail keys, filters) are
// expressions written without brackets.
//
//   fields      DataSet.FIELD  DataSet."FIELD"  <DataSet."FIELD">  <DataSet.FIELD>
//               (a field of the named data set, in its current record;
//               names in any letter case)
//   values      NAME            a report variable, else a process-wide value
//               NAME[i]         element i (from 1) of an array value
//   literals    12  12.50  "text"  'text'  .T.  .F.
//   arithmetic  + - * /         exact on decimals; "/" keeps 12 places and a
//                               division by zero gives 0; text + text joins;
//                               date + n, date - n, date - date (days)
//   comparison  = == <> != # < > <= >=
//                               texts compare without their trailing blanks;
//                               "=" and "==" both mean equal
//   logic       .AND. .OR. .NOT. (also AND, OR, NOT, !)
//   conditional IIF(c, a, b)    only the chosen branch is evaluated
//   totals      SUM(expr [, "Band"])  COUNT(["Band"])
//               over the rows of a data band: in a group footer, the rows of
//               the group; in a data band's footer, the rows of that run; in
//               the page header or footer, the rows placed on the page; in the
//               title, summary or overlay, the whole report. The band is the
//               nearest data band unless named (by its name attribute).
//   pages       PAGE  TOTALPAGES  (TOTALPAGES makes the report lay out twice)
//   rows        LINE            the row number in the current data band
//   pictures    FORMAT(expr, "@E 9,999,999.99")   the system's pictures
//   functions   TRIM RTRIM LTRIM ALLTRIM UPPER LOWER SUBSTR(s, from [, n])
//               LEFT RIGHT LEN EMPTY STR(n [, width [, decimals]]) VAL
//               DTOC CTOD DATE() YEAR MONTH DAY ROUND(n, d) ABS INT MAX MIN
//
// Without a picture a number shows with a decimal comma and its own
// decimals (trailing zeros past the second dropped), a date as dd/mm/yyyy
// (nothing when empty), a logical as "Si" or "No". A missing value (a user
// data set's unknown field) counts as empty text, zero or an empty date.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include "xbase/decimal.h"

namespace report {

class Value {
public:
    Value() = default;
    Value(QString s) : v_(std::move(s)) {}  // NOLINT
    Value(xbase::Decimal d) : v_(d) {}      // NOLINT
    Value(long long n) : v_(xbase::Decimal(n)) {}  // NOLINT
    Value(QDate d) : v_(d) {}               // NOLINT
    Value(bool b) : v_(b) {}                // NOLINT
    Value(QVariantList a) : v_(std::move(a)) {}  // NOLINT

    static Value fromVariant(const QVariant& v);
    QVariant toVariant() const;

    bool isNull() const { return v_.index() == 0; }
    bool isText() const { return v_.index() == 1; }
    bool isNumber() const { return v_.index() == 2; }
    bool isDate() const { return v_.index() == 3; }
    bool isLogical() const { return v_.index() == 4; }
    bool isArray() const { return v_.index() == 5; }

    // Each gives the kind's empty value for a missing one and throws for
    // another kind.
    QString text() const;
    xbase::Decimal number() const;
    QDate date() const;
    bool logical() const;
    const QVariantList& array() const;

    // As a print shows it, through a picture when one is given.
    QString display(const QString& picture = {}) const;
    QString typeName() const;

private:
    std::variant<std::monostate, QString, xbase::Decimal, QDate, bool, QVariantList> v_;
};

// A bad expression or a value of the wrong kind. `message` is in the
// system's words; `position` counts from 0 in the expression's text.
class ExprError : public std::runtime_error {
public:
    explicit ExprError(const QString& message, int position = -1)
        : std::runtime_error(message.toStdString()), message_(message), position_(position) {}
    QString message() const { return message_; }
    int position() const { return position_; }

private:
    QString message_;
    int position_;
};

class Node {
public:
    virtual ~Node() = default;
    virtual Value eval() const = 0;
};
using NodePtr = std::unique_ptr<Node>;

enum class Aggregate { Sum, Count };
enum class Special { Page, TotalPages, Line };

// What a name in an expression stands for; the report engine answers.
class Scope {
public:
    virtual ~Scope() = default;
    virtual bool isDataSet(const QString& name) const = 0;
    // Each throws ExprError when the name is unknown.
    virtual NodePtr field(const QString& dataSet, const QString& field) = 0;
    virtual NodePtr value(const QString& name) = 0;
    virtual NodePtr aggregate(Aggregate kind, NodePtr arg, const QString& band) = 0;
    virtual NodePtr special(Special which) = 0;
};

NodePtr parseExpression(const QString& text, Scope& scope);

// A text with [...] expressions, split into literal and computed parts.
struct TextPart {
    QString literal;
    NodePtr expr;    // null for a literal part
    QString source;  // the expression's text, for messages
};
std::vector<TextPart> parseText(const QString& text, Scope& scope);
// Whether a text holds any expression (a plain text needs no evaluation).
bool hasExpressions(const QString& text);

// A node holding a constant, for the engine's own uses.
NodePtr constant(Value v);

}  // namespace report
