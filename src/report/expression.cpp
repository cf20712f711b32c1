/*
 * Turns the text of report expressions into trees of nodes and computes them. Parser reads an
 * expression by recursive descent and builds the tree, asking the given Scope for whatever depends
 * on the report: fields, variables, aggregates and page numbers. Calling eval() on the root then
 * pulls Values up through the operators and functions, and a type mismatch surfaces there as an
 * ExprError. parseText cuts a mixed text into literal parts and bracketed expressions, handing
 * each of the latter to parseExpression. Value converts to and from QVariant, and its accessors
 * decide what a missing value counts as.
 */
#include "report/expression.h"

#include <QStringList>
#include <algorithm>

#include "kit/dataset.h"
#include "kit/format.h"
#include "report/language.h"

namespace report {

// ---------------------------------------------------------------- values

Value Value::fromVariant(const QVariant& v) {
    // Three outcomes for a missing variant: a null text or date keeps its kind, an invalid variant
    // becomes the null Value, and a valid but null variant of another type goes on to the
    // conversions below, so a null int ends up as the number 0.
    if (!v.isValid() || v.isNull()) {
        // A null QString or QDate still says which kind it is.
        if (v.metaType() == QMetaType::fromType<QString>()) return Value(QString());
        if (v.metaType() == QMetaType::fromType<QDate>()) return Value(QDate());
        if (!v.isValid()) return {};
    }
    // Tested ahead of the switch because a custom type's id is assigned at run time and cannot be
    // a case label.
    if (v.metaType() == QMetaType::fromType<xbase::Decimal>()) return Value(v.value<xbase::Decimal>());
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return Value(v.toBool());
        case QMetaType::QDate:
            return Value(v.toDate());
        case QMetaType::QDateTime:
            return Value(v.toDateTime().date());
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return Value(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return Value(xbase::Decimal::fromDouble(v.toDouble()));
        case QMetaType::QVariantList:
            return Value(v.toList());
        // Repacked as a QVariantList, so that arrays have a single representation and Index or LEN
        // need not know about string lists.
        case QMetaType::QStringList: {
            QVariantList l;
            for (const QString& s : v.toStringList()) l.push_back(s);
            return Value(l);
        }
        default:
            return Value(v.toString());
    }
}

// The case numbers are the positions in the variant: 1 text, 2 number, 3 date, 4 logical, 5 array,
// with 0 for null. typeName, display and the std::get calls of the accessors count on the same
// order, so a new kind has to be added at the end or in all of them.
QVariant Value::toVariant() const {
    switch (v_.index()) {
        case 1: return std::get<1>(v_);
        case 2: return QVariant::fromValue(std::get<2>(v_));
        case 3: return std::get<3>(v_);
        case 4: return std::get<4>(v_);
        case 5: return std::get<5>(v_);
        default: return {};
    }
}

QString Value::typeName() const {
    // Indexed by the variant's position, so the order of the ids must follow that of the
    // alternatives.
    static const char* const ids[] = {"type.null", "type.text", "type.number", "type.date", "type.logical",
                                      "type.array"};
    return tx(ids[v_.index()]);
}

namespace {
// Never returns, which lets the accessors below end with it without a return value of their own.
[[noreturn]] void wrongKind(const Value& v, const char* wanted) {
    throw ExprError(tx("expr.type").arg(tx(wanted), v.typeName()));
}
}  // namespace

// The accessors convert nothing: the value's own kind comes back as it is, null comes back as that
// kind's empty value, and anything else throws. A number used where text is wanted is thus an
// error and not its digits.
QString Value::text() const {
    if (isText()) return std::get<1>(v_);
    if (isNull()) return {};
    wrongKind(*this, "type.text");
}

xbase::Decimal Value::number() const {
    if (isNumber()) return std::get<2>(v_);
    if (isNull()) return {};
    wrongKind(*this, "type.number");
}

QDate Value::date() const {
    if (isDate()) return std::get<3>(v_);
    if (isNull()) return {};
    wrongKind(*this, "type.date");
}

bool Value::logical() const {
    if (isLogical()) return std::get<4>(v_);
    if (isNull()) return false;
    wrongKind(*this, "type.logical");
}

const QVariantList& Value::array() const {
    if (isArray()) return std::get<5>(v_);
    // The result is a reference, so the empty list given for null must outlive the call.
    static const QVariantList none;
    if (isNull()) return none;
    wrongKind(*this, "type.array");
}

QString Value::display(const QString& picture) const {
    switch (v_.index()) {
        case 1:
            return picture.isEmpty() ? std::get<1>(v_) : kit::Transform(std::get<1>(v_), picture);
        case 2: {
            xbase::Decimal d = std::get<2>(v_);
            if (!picture.isEmpty()) return kit::Transform(d, picture);
            // Without a picture, only numbers with more than two decimals are reshaped. If
            // normalized() brings 1.500 down to 1.5, its scale of 1 is raised to 2 again, giving
            // 1.50; 1.2345 keeps its four decimals, and a number of scale 0 to 2 is left alone.
            if (d.scale() > 2) {
                const xbase::Decimal n = d.normalized();
                d = n.scale() < 2 ? d.rescaled(2) : n;
            }
            return kit::Transform(d, QStringLiteral("@E"));
        }
        case 3: {
            const QDate d = std::get<3>(v_);
            return d.isValid() ? kit::FormatDate(d) : QString();
        }
        case 4:
            return kit::Transform(std::get<4>(v_));
        // Elements go through display again with the same picture, so nested arrays are flattened
        // into one comma-separated text.
        case 5: {
            QStringList parts;
            for (const QVariant& e : std::get<5>(v_)) parts << Value::fromVariant(e).display(picture);
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

// ---------------------------------------------------------------- nodes

namespace {

class Const final : public Node {
public:
    explicit Const(Value v) : v_(std::move(v)) {}
    Value eval() const override { return v_; }

private:
    Value v_;
};

// Removes blanks only; tabs and other white space at the end stay.
QString rtrim(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

// -1, 0, 1; a missing value counts as the other side's empty value.
int compareValues(const Value& a, const Value& b, const QString& op) {
    // Each block below runs when at least one side has its kind, and the other side must then have
    // that kind or be null. Two nulls have to be settled first, since no block would take them. An
    // array matches no block, so comparing one with null or another array ends in the throw at the
    // bottom.
    if (a.isNull() && b.isNull()) return 0;
    if (a.isText() || b.isText()) {
        if (!(a.isText() || a.isNull()) || !(b.isText() || b.isNull()))
            throw ExprError(tx("expr.types").arg(a.typeName(), op, b.typeName()));
        // Trailing blanks do not count, so "AB  " equals "AB", and null equals a text of blanks.
        // Letter case does count.
        const int c = rtrim(a.text()).compare(rtrim(b.text()));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a.isNumber() || b.isNumber()) {
        if (!(a.isNumber() || a.isNull()) || !(b.isNumber() || b.isNull()))
            throw ExprError(tx("expr.types").arg(a.typeName(), op, b.typeName()));
        // The three-way result is an ordering type and not an int, hence the mapping to -1, 0 and
        // 1.
        const auto c = a.number() <=> b.number();
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a.isDate() || b.isDate()) {
        if (!(a.isDate() || a.isNull()) || !(b.isDate() || b.isNull()))
            throw ExprError(tx("expr.types").arg(a.typeName(), op, b.typeName()));
        // An empty date, whether null or invalid, gets the lowest possible number: it sorts before
        // every real date and equals another empty one.
        const qint64 x = a.date().isValid() ? a.date().toJulianDay() : LLONG_MIN;
        const qint64 y = b.date().isValid() ? b.date().toJulianDay() : LLONG_MIN;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.isLogical() || b.isLogical()) {
        if (!(a.isLogical() || a.isNull()) || !(b.isLogical() || b.isNull()))
            throw ExprError(tx("expr.types").arg(a.typeName(), op, b.typeName()));
        // False sorts before true: .F. against .T. gives 0 - 1 = -1.
        return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
    }
    throw ExprError(tx("expr.types").arg(a.typeName(), op, b.typeName()));
}

enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

// Spelling used in error messages. Synonyms are already merged by then: an expression written with
// "==" or "#" is reported with "=" or "<>".
const char* opText(Op op) {
    switch (op) {
        case Op::Add: return "+";
        case Op::Sub: return "-";
        case Op::Mul: return "*";
        case Op::Div: return "/";
        case Op::Eq: return "=";
        case Op::Ne: return "<>";
        case Op::Lt: return "<";
        case Op::Gt: return ">";
        case Op::Le: return "<=";
        case Op::Ge: return ">=";
        case Op::And: return ".AND.";
        case Op::Or: return ".OR.";
    }
    return "?";
}

// An operator with two operands. AND and OR evaluate the right side only when the left one leaves
// the result open, so in X<>0 AND Y/X>1 the division is not reached for X = 0. All other operators
// evaluate both sides, left first.
class Binary final : public Node {
public:
    Binary(Op op, NodePtr a, NodePtr b) : op_(op), a_(std::move(a)), b_(std::move(b)) {}
    Value eval() const override {
        if (op_ == Op::And) return a_->eval().logical() && b_->eval().logical();
        if (op_ == Op::Or) return a_->eval().logical() || b_->eval().logical();
        const Value a = a_->eval();
        const Value b = b_->eval();
        const QString op = QString::fromLatin1(opText(op_));
        switch (op_) {
            case Op::Eq: return compareValues(a, b, op) == 0;
            case Op::Ne: return compareValues(a, b, op) != 0;
            case Op::Lt: return compareValues(a, b, op) < 0;
            case Op::Gt: return compareValues(a, b, op) > 0;
            case Op::Le: return compareValues(a, b, op) <= 0;
            case Op::Ge: return compareValues(a, b, op) >= 0;
            default: break;
        }
        // Only Add, Sub, Mul and Div get this far; AND and OR returned at the top and the
        // comparisons in the switch.
        return arithmetic(a, b, op);
    }

private:
    // Picks the rule from the kinds of both operands: text first, then dates, then numbers. A null
    // takes the other side's kind, and two nulls are left out of the text rule so that they are
    // treated as numbers.
    Value arithmetic(const Value& a, const Value& b, const QString& op) const {
        auto bad = [&]() -> Value { throw ExprError(tx("expr.types").arg(a.typeName(), op, b.typeName())); };
        if ((a.isText() || a.isNull()) && (b.isText() || b.isNull()) && !(a.isNull() && b.isNull())) {
            if (op_ == Op::Add) return a.text() + b.text();
            if (op_ == Op::Sub) {
                // The first text's trailing blanks go to the end.
                const QString l = rtrim(a.text());
                // For example, "AB  " - "C" gives "ABC  ": the length is the sum of both, but the
                // two blanks have moved behind the C.
                const QString joined = l + b.text();
                return joined + QString(a.text().size() - l.size(), QLatin1Char(' '));
            }
            return bad();
        }
        if (a.isDate() || b.isDate()) {
            // A date moves by whole days, the number being rounded first; a null counts as 0 days.
            // An empty date stays empty whatever is added. Adding works in either order, while a
            // number minus a date falls through to the error.
            if (a.isDate() && (b.isNumber() || b.isNull()) && (op_ == Op::Add || op_ == Op::Sub)) {
                if (!a.date().isValid()) return QDate();
                const long long n = b.number().rounded(0).toLongLong();
                return a.date().addDays(op_ == Op::Add ? n : -n);
            }
            if (b.isDate() && a.isNumber() && op_ == Op::Add)
                return b.date().isValid() ? b.date().addDays(a.number().rounded(0).toLongLong()) : QDate();
            if (a.isDate() && b.isDate() && op_ == Op::Sub) {
                if (!a.date().isValid() || !b.date().isValid()) return xbase::Decimal(0);
                // daysTo counts from its object to its argument, so the operands are swapped: 10
                // March - 1 March gives 9, and the reverse gives -9.
                return xbase::Decimal(b.date().daysTo(a.date()));
            }
            return bad();
        }
        if ((a.isNumber() || a.isNull()) && (b.isNumber() || b.isNull())) {
            const xbase::Decimal x = a.number();
            const xbase::Decimal y = b.number();
            switch (op_) {
                case Op::Add: return x + y;
                case Op::Sub: return x - y;
                case Op::Mul: return x * y;
                case Op::Div: return x / y;
                default: break;
            }
        }
        return bad();
    }

    Op op_;
    NodePtr a_, b_;
};

class Negate final : public Node {
public:
    explicit Negate(NodePtr a) : a_(std::move(a)) {}
    Value eval() const override { return -a_->eval().number(); }

private:
    NodePtr a_;
};

class Not final : public Node {
public:
    explicit Not(NodePtr a) : a_(std::move(a)) {}
    Value eval() const override { return !a_->eval().logical(); }

private:
    NodePtr a_;
};

// Element of an array, counted from 1. name_ holds the source text of the indexed expression and
// serves only the error messages.
class Index final : public Node {
public:
    Index(NodePtr a, NodePtr i, QString name) : a_(std::move(a)), i_(std::move(i)), name_(std::move(name)) {}
    Value eval() const override {
        const Value a = a_->eval();
        // Tested explicitly because array() would accept null as an empty list; here null is
        // reported as not being an array.
        if (!a.isArray()) throw ExprError(tx("expr.notArray").arg(name_));
        // A fractional index is rounded to the nearest whole one: 1.6 picks the second element.
        const long long i = i_->eval().number().rounded(0).toLongLong();
        const QVariantList& l = a.array();
        // The valid range is 1 to the size, so every index into an empty array is an error.
        if (i < 1 || i > l.size())
            throw ExprError(tx("expr.index").arg(QString::number(i), name_, QString::number(l.size())));
        return Value::fromVariant(l[static_cast<qsizetype>(i - 1)]);
    }

private:
    NodePtr a_, i_;
    QString name_;
};

// Kept apart from Call because only the chosen branch may be evaluated. A guard such as
// IIF(LEN(A)>=2, A[2], "") relies on this: with a one-element array the index is not computed.
class Iif final : public Node {
public:
    Iif(NodePtr c, NodePtr a, NodePtr b) : c_(std::move(c)), a_(std::move(a)), b_(std::move(b)) {}
    Value eval() const override { return c_->eval().logical() ? a_->eval() : b_->eval(); }

private:
    NodePtr c_, a_, b_;
};

enum class Fn {
    Format, Trim, LTrim, AllTrim, Upper, Lower, Substr, Left, Right, Len, Empty, Str, Val,
    Dtoc, Ctod, Date, Year, Month, Day, Round, Abs, Int, Max, Min
};

struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs, maxArgs;
};

// Names must be in upper case, since the parser upper-cases what it looks up. The argument limits
// are checked while parsing, and Call::eval relies on them when it reads a[0] or a[1] without a
// test. Two names may share one Fn, as TRIM and RTRIM do.
constexpr FnInfo kFunctions[] = {
    {"FORMAT", Fn::Format, 2, 2}, {"TRANSFORM", Fn::Format, 2, 2}, {"TRIM", Fn::Trim, 1, 1},
    {"RTRIM", Fn::Trim, 1, 1},    {"LTRIM", Fn::LTrim, 1, 1},      {"ALLTRIM", Fn::AllTrim, 1, 1},
    {"UPPER", Fn::Upper, 1, 1},   {"LOWER", Fn::Lower, 1, 1},      {"SUBSTR", Fn::Substr, 2, 3},
    {"LEFT", Fn::Left, 2, 2},     {"RIGHT", Fn::Right, 2, 2},      {"LEN", Fn::Len, 1, 1},
    {"EMPTY", Fn::Empty, 1, 1},   {"STR", Fn::Str, 1, 3},          {"VAL", Fn::Val, 1, 1},
    {"DTOC", Fn::Dtoc, 1, 1},     {"CTOD", Fn::Ctod, 1, 1},        {"DATE", Fn::Date, 0, 0},
    {"YEAR", Fn::Year, 1, 1},     {"MONTH", Fn::Month, 1, 1},      {"DAY", Fn::Day, 1, 1},
    {"ROUND", Fn::Round, 2, 2},   {"ABS", Fn::Abs, 1, 1},          {"INT", Fn::Int, 1, 1},
    {"MAX", Fn::Max, 2, 2},       {"MIN", Fn::Min, 2, 2},
};

// Rounds to a whole number and limits it to a million either way, so the narrowing to int cannot
// overflow and later sums such as from - 1 stay in range. Null gives 0.
int toInt(const Value& v) {
    const long long n = v.number().rounded(0).toLongLong();
    return static_cast<int>(std::clamp<long long>(n, -1000000, 1000000));
}

// Call of a function from kFunctions. All arguments are evaluated, left to right, before the
// function runs, so an error in any of them ends the call.
class Call final : public Node {
public:
    Call(Fn fn, std::vector<NodePtr> args) : fn_(fn), args_(std::move(args)) {}
    Value eval() const override {
        std::vector<Value> a;
        a.reserve(args_.size());
        for (const NodePtr& n : args_) a.push_back(n->eval());
        // Yields null for an argument that was not given; the static keeps the returned reference
        // valid.
        auto arg = [&](size_t i) -> const Value& {
            static const Value none;
            return i < a.size() ? a[i] : none;
        };
        switch (fn_) {
            case Fn::Format: return a[0].display(a[1].text());
            case Fn::Trim: return rtrim(a[0].text());
            case Fn::LTrim: {
                const QString s = a[0].text();
                qsizetype i = 0;
                while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
                return s.mid(i);
            }
            // trimmed() drops every kind of white space at both ends, tabs and line breaks
            // included, whereas TRIM and LTRIM drop blanks only.
            case Fn::AllTrim: return a[0].text().trimmed();
            case Fn::Upper: return a[0].text().toUpper();
            case Fn::Lower: return a[0].text().toLower();
            case Fn::Substr: {
                const QString s = a[0].text();
                // Positions count from 1 and lower ones are raised to 1: SUBSTR("ABCDE", 2, 3)
                // becomes mid(1, 3), which is "BCD". A negative length is turned into 0, because
                // mid takes -1 to mean the whole rest.
                const int from = std::max(1, toInt(a[1]));
                return a.size() > 2 ? s.mid(from - 1, std::max(0, toInt(a[2]))) : s.mid(from - 1);
            }
            // For a negative count left() would return the entire text; with the limit at 0 the
            // result is empty.
            case Fn::Left: return a[0].text().left(std::max(0, toInt(a[1])));
            case Fn::Right: return a[0].text().right(std::max(0, toInt(a[1])));
            case Fn::Len:
                // Anything other than an array is read as text, so null has length 0 and a number
                // or date throws.
                return static_cast<long long>(a[0].isArray() ? a[0].array().size() : a[0].text().size());
            case Fn::Empty: {
                const Value& v = a[0];
                if (v.isNull()) return true;
                if (v.isText()) return v.text().trimmed().isEmpty();
                if (v.isNumber()) return v.number().isZero();
                if (v.isDate()) return !v.date().isValid();
                if (v.isLogical()) return !v.logical();
                return v.array().isEmpty();
            }
            case Fn::Str: {
                const int width = a.size() > 1 ? toInt(a[1]) : 10;
                const int decimals = a.size() > 2 ? std::clamp(toInt(a[2]), 0, 18) : 0;
                // The number is right-justified in the width, 10 by default, with no decimals by
                // default: STR(12.5, 6, 2) gives "12.50" with one blank in front. If the digits do
                // not fit, the field is filled with asterisks, so STR(1234, 3) gives "***" and not
                // a shortened, misleading number.
                const QString s = QString::fromStdString(a[0].number().toString(decimals));
                if (s.size() > width) return QString(width, QLatin1Char('*'));
                return s.rightJustified(width, QLatin1Char(' '));
            }
            // Text that cannot be read as a number gives 0, not an error.
            case Fn::Val: return kit::ParseNumber(a[0].text()).value_or(xbase::Decimal(0));
            case Fn::Dtoc: return a[0].date().isValid() ? kit::FormatDate(a[0].date()) : QString();
            case Fn::Ctod: return kit::ParseDate(a[0].text());
            // Read from the clock at each evaluation, not fixed when the expression is parsed.
            case Fn::Date: return QDate::currentDate();
            case Fn::Year: return static_cast<long long>(a[0].date().isValid() ? a[0].date().year() : 0);
            case Fn::Month: return static_cast<long long>(a[0].date().isValid() ? a[0].date().month() : 0);
            case Fn::Day: return static_cast<long long>(a[0].date().isValid() ? a[0].date().day() : 0);
            // Places are held between 0 and 18; a negative count acts as 0 and rounds to a whole
            // number.
            case Fn::Round: return a[0].number().rounded(std::clamp(toInt(a[1]), 0, 18));
            case Fn::Abs: {
                const xbase::Decimal d = a[0].number();
                return d.isNegative() ? -d : d;
            }
            case Fn::Int: return xbase::Decimal(a[0].number().toLongLong());
            // Returns the operand itself, the first one on a tie. Since null compares as 0 with a
            // number, MAX of null and -5 returns the null.
            case Fn::Max: return compareValues(arg(0), arg(1), QStringLiteral("MAX")) >= 0 ? a[0] : a[1];
            case Fn::Min: return compareValues(arg(0), arg(1), QStringLiteral("MIN")) <= 0 ? a[0] : a[1];
        }
        return {};
    }

private:
    Fn fn_;
    std::vector<NodePtr> args_;
};

// ---------------------------------------------------------------- parser

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// Letters and digits are Unicode ones, so names are not limited to the Latin alphabet.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// One method per level of precedence, each calling the next tighter one for its operands: OR, AND,
// NOT, comparison, + and -, * and /, sign, index, primary. The parser keeps references to the text
// and the scope, so both must outlive it.
class Parser {
public:
    Parser(const QString& text, Scope& scope) : s_(text), scope_(scope) {}

    NodePtr parseAll() {
        NodePtr n = orExpr();
        skip();
        // orExpr stops at the first thing it cannot use, so anything left over, such as the second
        // number in "1 2", must be reported here or it would be dropped silently.
        if (pos_ < s_.size()) fail(tx("expr.unexpected").arg(QString(s_[pos_])));
        return n;
    }

private:
    // The message counts positions from 1 for the reader, while the exception carries the offset
    // from 0.
    [[noreturn]] void fail(const QString& what) const {
        throw ExprError(tx("expr.syntax").arg(QString::number(pos_ + 1), what), static_cast<int>(pos_));
    }
    // For errors about a name: by the time one is found pos_ has moved past the name, so the
    // caller passes the place where it started.
    [[noreturn]] void failName(const QString& message, qsizetype at) const {
        throw ExprError(message, static_cast<int>(at));
    }

    void skip() {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    }
    // Beyond the end this gives the null character, which equals none of the characters tested
    // for; primary uses it to recognise the end.
    QChar peek(qsizetype k = 0) const { return pos_ + k < s_.size() ? s_[pos_ + k] : QChar(); }
    bool eat(QLatin1StringView tok) {
        skip();
        // mid shortens at the end of the text, so a token longer than the rest simply does not
        // match. On failure only blanks have been consumed.
        if (s_.mid(pos_, tok.size()).compare(tok, Qt::CaseInsensitive) == 0) {
            pos_ += tok.size();
            return true;
        }
        return false;
    }
    void expect(char c) {
        skip();
        if (peek() != QLatin1Char(c)) fail(tx("expr.expected").arg(QString(QLatin1Char(c))));
        ++pos_;
    }
    // A word operator (AND, OR, NOT) as a whole word, or dotted (.AND.).
    bool eatWord(QLatin1StringView word) {
        skip();
        const qsizetype save = pos_;
        if (peek() == QLatin1Char('.')) {
            ++pos_;
            if (s_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                peek(word.size()) == QLatin1Char('.')) {
                pos_ += word.size() + 1;
                return true;
            }
            // The dot is given back, as it may belong to something else, for instance the constant
            // .T. where notExpr has just looked for NOT.
            pos_ = save;
            return false;
        }
        // The character after the word must not continue a name, otherwise ORDER would be read as
        // OR followed by DER.
        if (s_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) == 0 && !isIdentChar(peek(word.size()))) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    NodePtr orExpr() {
        NodePtr a = andExpr();
        while (eatWord(QLatin1StringView("OR"))) a = std::make_unique<Binary>(Op::Or, std::move(a), andExpr());
        return a;
    }
    NodePtr andExpr() {
        NodePtr a = notExpr();
        while (eatWord(QLatin1StringView("AND"))) a = std::make_unique<Binary>(Op::And, std::move(a), notExpr());
        return a;
    }
    NodePtr notExpr() {
        skip();
        // NOT takes a whole comparison as its operand: NOT A = B means NOT (A = B). Calling
        // notExpr again allows NOT NOT A.
        if (eatWord(QLatin1StringView("NOT"))) return std::make_unique<Not>(notExpr());
        if (peek() == QLatin1Char('!') && peek(1) != QLatin1Char('=')) {
            ++pos_;
            return std::make_unique<Not>(notExpr());
        }
        return compare();
    }
    NodePtr compare() {
        NodePtr a = additive();
        skip();
        // Longer operators must come before those they begin with. With "<" ahead of "<=", the
        // text A <= B would be split after "<" and fail at "=".
        static const std::pair<const char*, Op> ops[] = {{"==", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne},
                                                         {"<=", Op::Le}, {">=", Op::Ge}, {"=", Op::Eq},
                                                         {"#", Op::Ne},  {"<", Op::Lt},  {">", Op::Gt}};
        // At most one comparison per level: in A = B = C the second "=" is left over and reported
        // by parseAll, unless parentheses are used.
        for (const auto& [text, op] : ops) {
            if (eat(QLatin1StringView(text))) return std::make_unique<Binary>(op, std::move(a), additive());
        }
        return a;
    }
    NodePtr additive() {
        NodePtr a = multiplicative();
        // Looping instead of recursing makes the operators group from the left: 10 - 3 - 2 is (10
        // - 3) - 2 = 5.
        for (;;) {
            skip();
            if (peek() == QLatin1Char('+')) {
                ++pos_;
                a = std::make_unique<Binary>(Op::Add, std::move(a), multiplicative());
            } else if (peek() == QLatin1Char('-')) {
                ++pos_;
                a = std::make_unique<Binary>(Op::Sub, std::move(a), multiplicative());
            } else {
                return a;
            }
        }
    }
    NodePtr multiplicative() {
        NodePtr a = unary();
        for (;;) {
            skip();
            if (peek() == QLatin1Char('*')) {
                ++pos_;
                a = std::make_unique<Binary>(Op::Mul, std::move(a), unary());
            } else if (peek() == QLatin1Char('/')) {
                ++pos_;
                a = std::make_unique<Binary>(Op::Div, std::move(a), unary());
            } else {
                return a;
            }
        }
    }
    // Signs may be repeated and may follow an operator, as in 2 * -3. An index binds tighter, so
    // -A[1] negates the element.
    NodePtr unary() {
        skip();
        if (peek() == QLatin1Char('-')) {
            ++pos_;
            return std::make_unique<Negate>(unary());
        }
        if (peek() == QLatin1Char('+')) {
            ++pos_;
            return unary();
        }
        return postfix();
    }
    NodePtr postfix() {
        const qsizetype start = pos_;
        NodePtr a = primary();
        for (;;) {
            skip();
            if (peek() != QLatin1Char('[')) return a;
            // Everything read so far names the array in messages: for A[1][2] the inner Index is
            // called "A" and the outer one "A[1]".
            const QString name = s_.mid(start, pos_ - start).trimmed();
            ++pos_;
            NodePtr i = orExpr();
            expect(']');
            a = std::make_unique<Index>(std::move(a), std::move(i), name);
        }
    }

    QString ident() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && isIdentChar(s_[pos_])) ++pos_;
        return s_.mid(start, pos_ - start);
    }

    // FIELD or "FIELD" after the data set's dot.
    QString fieldName() {
        skip();
        // Quotes allow field names that are not plain identifiers, such as ones with blanks. There
        // is no escape; a name containing one kind of quote is written in the other.
        if (peek() == QLatin1Char('"') || peek() == QLatin1Char('\'')) {
            const QChar q = s_[pos_++];
            const qsizetype start = pos_;
            while (pos_ < s_.size() && s_[pos_] != q) ++pos_;
            if (pos_ >= s_.size()) fail(tx("expr.unclosedString"));
            // The length uses pos_ at the closing quote, and the increment then steps over it.
            return s_.mid(start, pos_++ - start);
        }
        if (!isIdentStart(peek())) fail(tx("expr.fieldName"));
        return ident();
    }

    NodePtr primary() {
        skip();
        const QChar c = peek();
        if (c.isNull()) fail(tx("expr.end"));
        if (c == QLatin1Char('(')) {
            ++pos_;
            NodePtr n = orExpr();
            expect(')');
            return n;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++pos_;
            const qsizetype start = pos_;
            while (pos_ < s_.size() && s_[pos_] != c) ++pos_;
            if (pos_ >= s_.size()) fail(tx("expr.unclosedString"));
            return std::make_unique<Const>(Value(s_.mid(start, pos_++ - start)));
        }
        // A dot followed by a digit starts a number, so only the other dots are tried as .T. or
        // .F., in either letter case.
        if (c == QLatin1Char('.') && !peek(1).isDigit()) {
            if (eat(QLatin1StringView(".T."))) return std::make_unique<Const>(Value(true));
            if (eat(QLatin1StringView(".F."))) return std::make_unique<Const>(Value(false));
            fail(tx("expr.unexpected").arg(QString(c)));
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
            // The dot is taken only if a digit follows. In A=1.AND.B=2 the number thus ends at 1,
            // and the dot is left for the operator.
            if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
                ++pos_;
                while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
            }
            auto d = xbase::Decimal::parse(s_.mid(start, pos_ - start).toStdString());
            if (!d) fail(tx("expr.number"));
            return std::make_unique<Const>(Value(*d));
        }
        // Here "<" stands where an operand is expected and opens a field reference; after an
        // operand, compare has already taken it as "less than".
        if (c == QLatin1Char('<')) {
            // <DataSet."FIELD">
            ++pos_;
            skip();
            const qsizetype at = pos_;
            if (!isIdentStart(peek())) fail(tx("expr.dataSetName"));
            const QString ds = ident();
            expect('.');
            const QString f = fieldName();
            expect('>');
            if (!scope_.isDataSet(ds)) failName(tx("expr.unknownDataSet").arg(ds), at);
            return scope_.field(ds, f);
        }
        if (!isIdentStart(c)) fail(tx("expr.unexpected").arg(QString(c)));

        const qsizetype at = pos_;
        const QString name = ident();
        const QString upper = name.toUpper();
        skip();
        // A name followed by a parenthesis, even after blanks, is always a call, whatever the
        // scope knows under that name.
        if (peek() == QLatin1Char('(')) {
            ++pos_;
            std::vector<NodePtr> args;
            skip();
            // Empty parentheses give no arguments. After a comma another expression is required,
            // so F(A,) fails.
            if (peek() != QLatin1Char(')')) {
                for (;;) {
                    args.push_back(orExpr());
                    skip();
                    if (peek() == QLatin1Char(',')) {
                        ++pos_;
                        continue;
                    }
                    break;
                }
            }
            expect(')');
            return call(upper, std::move(args), at);
        }
        // The scope is asked first because a dot after a name may also begin an operator, as in
        // A.AND.B; only a known data set claims it as the start of a field.
        if (peek() == QLatin1Char('.') && scope_.isDataSet(name)) {
            ++pos_;
            return scope_.field(name, fieldName());
        }
        // These names are taken before the scope is asked for a value, so a variable with the same
        // name is not reached by them.
        if (upper == QLatin1String("PAGE")) return scope_.special(Special::Page);
        if (upper == QLatin1String("TOTALPAGES")) return scope_.special(Special::TotalPages);
        if (upper == QLatin1String("LINE")) return scope_.special(Special::Line);
        if (peek() == QLatin1Char('.') && isIdentStart(peek(1))) {
            // "X.Y" that is not a dotted operator: X should have been a data set.
            const qsizetype save = pos_;
            // Looks ahead only: pos_ is put back in either case, and the operator itself is read
            // later by andExpr or orExpr.
            const bool dotted = eatWord(QLatin1StringView("AND")) || eatWord(QLatin1StringView("OR")) ||
                                eatWord(QLatin1StringView("NOT"));
            pos_ = save;
            if (!dotted) failName(tx("expr.unknownDataSet").arg(name), at);
        }
        try {
            return scope_.value(name);
        } catch (const ExprError& e) {
            // The scope does not know where the name stands, so its message is thrown again with
            // that position.
            failName(e.message(), at);
        }
    }

    NodePtr call(const QString& name, std::vector<NodePtr> args, qsizetype at) {
        const auto argCount = static_cast<int>(args.size());
        auto arity = [&](int lo, int hi) {
            if (argCount < lo || argCount > hi) failName(tx("expr.arguments").arg(name), at);
        };
        // IIF, SUM and COUNT are handled outside the table: the first must not evaluate all its
        // arguments, and the others need the scope.
        if (name == QLatin1String("IIF") || name == QLatin1String("IF")) {
            arity(3, 3);
            return std::make_unique<Iif>(std::move(args[0]), std::move(args[1]), std::move(args[2]));
        }
        if (name == QLatin1String("SUM") || name == QLatin1String("COUNT")) {
            const bool sum = name == QLatin1String("SUM");
            arity(sum ? 1 : 0, sum ? 2 : 1);
            QString band;
            const size_t bandArg = sum ? 1 : 0;
            // The band name is evaluated right now, during parsing, because the scope needs it to
            // create the aggregate. It is the second argument of SUM but the first of COUNT, and
            // stays empty if not given.
            if (args.size() > bandArg) band = args[bandArg]->eval().text();
            NodePtr arg = sum ? std::move(args[0]) : nullptr;
            try {
                return scope_.aggregate(sum ? Aggregate::Sum : Aggregate::Count, std::move(arg), band);
            } catch (const ExprError& e) {
                failName(e.message(), at);
            }
        }
        // The form with parentheses means the same as the bare name handled in primary.
        if (name == QLatin1String("PAGE") || name == QLatin1String("TOTALPAGES") || name == QLatin1String("LINE")) {
            arity(0, 0);
            return scope_.special(name == QLatin1String("PAGE")         ? Special::Page
                                  : name == QLatin1String("TOTALPAGES") ? Special::TotalPages
                                                                        : Special::Line);
        }
        for (const FnInfo& f : kFunctions) {
            if (name == QLatin1String(f.name)) {
                arity(f.minArgs, f.maxArgs);
                return std::make_unique<Call>(f.fn, std::move(args));
            }
        }
        failName(tx("expr.unknownFunction").arg(name), at);
    }

    const QString& s_;
    Scope& scope_;
    qsizetype pos_ = 0;
};

// The end of the expression that opens at `open` (just after its '['):
// the matching ']' outside strings, or -1.
qsizetype closingBracket(const QString& s, qsizetype from) {
    // Brackets inside the expression are counted, so in "A[B[1]]]" the two inner pairs are passed
    // over and the third "]" is the match.
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        // Inside a string only its own kind of quote matters: brackets and the other quote are
        // skipped, as in "]" or "it's".
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (depth == 0) return i;
            --depth;
        }
    }
    return -1;
}

}  // namespace

NodePtr constant(Value v) { return std::make_unique<Const>(std::move(v)); }

NodePtr parseExpression(const QString& text, Scope& scope) {
    // Blank text gets its own message here; the parser would only report an unexpected end.
    if (text.trimmed().isEmpty()) throw ExprError(tx("expr.empty"));
    return Parser(text, scope).parseAll();
}

// Splits a text into parts in reading order; literal gathers plain characters until an expression
// interrupts it. "Total: [SUM(X)] [[net]" gives the literal "Total: ", the expression SUM(X) and
// the literal " [net]". A "]" outside an expression is plain text and needs no doubling.
std::vector<TextPart> parseText(const QString& text, Scope& scope) {
    std::vector<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        const qsizetype end = closingBracket(text, i + 1);
        if (end < 0) throw ExprError(tx("expr.unclosedBracket").arg(text.mid(i)));
        // Literals are stored only if not empty, so two adjacent expressions have no part between
        // them.
        if (!literal.isEmpty()) parts.push_back({literal, nullptr, {}});
        literal.clear();
        const QString source = text.mid(i + 1, end - i - 1);
        try {
            parts.push_back({{}, parseExpression(source, scope), source});
        } catch (const ExprError& e) {
            // The position is passed on unchanged and counts from the start of this expression,
            // not of the whole text; the message quotes the source it refers to.
            throw ExprError(tx("expr.inText").arg(source, e.message()), e.position());
        }
        i = end + 1;
    }
    if (!literal.isEmpty()) parts.push_back({literal, nullptr, {}});
    return parts;
}

// Follows the same "[[" rule as parseText without parsing anything. An opening bracket that is
// never closed also counts, and parseText then throws for it.
bool hasExpressions(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('[')) continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            // Steps over the second bracket of the pair, so that in "[[[X]" the third one is still
            // seen as opening an expression.
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

}  // namespace report
