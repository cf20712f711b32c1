#include "expr.h"

#include <algorithm>
#include <cstring>
#include <forward_list>
#include <utility>

#include "error.h"
#include "text.h"

namespace xbase {

// A typed tree: every node knows its type when compiled, so evaluation asks
// each child for exactly the kind of value it makes and never builds a Value.
struct Expr::Node {
    // Per-evaluation state. Texts that functions make live in a bump buffer
    // on the stack, so the usual filters allocate nothing per record.
    class Ctx {
    public:
        explicit Ctx(const RecordView& rv) : r(rv) {}
        Ctx(const Ctx&) = delete;
        Ctx& operator=(const Ctx&) = delete;

        const RecordView& r;

        char* alloc(size_t n) {
            if (n <= sizeof local_ - used_) {
                char* p = local_ + used_;
                used_ += n;
                return p;
            }
            spill_.emplace_front(n, '\0');
            return spill_.front().data();
        }
        std::string_view keep(std::string s) {
            spill_.push_front(std::move(s));
            return spill_.front();
        }

    private:
        char local_[1024];
        size_t used_ = 0;
        std::forward_list<std::string> spill_;  // stable addresses, empty on the usual paths
    };

    Node(Type t, int p, bool v) : type(t), pos(p), varies(v) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Only the one matching `type` is ever called: compile() checks every operand.
    virtual bool logical(Ctx&) const { wrong(); }
    virtual Decimal number(Ctx&) const { wrong(); }
    virtual Date date(Ctx&) const { wrong(); }
    virtual std::string_view text(Ctx&) const { wrong(); }

    // What the planning of an .AND. chain goes by: a rough cost per record,
    // and whether an evaluation can end in an error (an overflow, a memo that
    // cannot be read), which keeps the terms around it in their place.
    virtual int cost() const { return 1; }
    virtual bool canFail() const { return false; }

    // Numbers as 64-bit units of 10^-scale64(), for nodes whose operands'
    // widths bound every value below 10^digits64() <= 10^18; scale64() < 0
    // when no such bound holds. units() is false for a record whose field
    // text is not in the plain form: the caller then takes number().
    virtual int scale64() const { return -1; }
    virtual int digits64() const { return 0; }
    virtual bool units(Ctx&, int64_t&) const { return false; }

    const Type type;
    const int pos;
    const bool varies;  // depends on the record; otherwise folded when compiled
    int depth = 1;      // of the tree below, this node included

private:
    [[noreturn]] static void wrong() { throw Error(ErrorCode::Invalid, "espressione: tipo interno incoerente"); }
};

namespace {

using Node = Expr::Node;
using Ctx = Expr::Node::Ctx;
using Ptr = std::unique_ptr<Node>;

// ---- leaves ---------------------------------------------------------------

constexpr int64_t kPow10[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000,
                              100000000000,
                              1000000000000,
                              10000000000000,
                              100000000000000,
                              1000000000000000,
                              10000000000000000,
                              100000000000000000,
                              1000000000000000000};

int digitsOf(Int128 u) {
    if (u < 0) u = -u;
    int n = 0;
    while (u > 0) {
        u /= 10;
        ++n;
    }
    return n;
}

struct Const final : Node {
    Const(Value val, int p) : Node(val.type(), p, false), v(std::move(val)) {
        if (v.isNumber() && v.number().scale() <= 18 && digitsOf(v.number().units()) <= 18) {
            s64 = v.number().scale();
            d64 = digitsOf(v.number().units());
            u64 = static_cast<int64_t>(v.number().units());
        }
    }
    int cost() const override { return 0; }
    int scale64() const override { return s64; }
    int digits64() const override { return d64; }
    bool units(Ctx&, int64_t& out) const override {
        out = u64;
        return true;
    }
    int s64 = -1, d64 = 0;
    int64_t u64 = 0;
    bool logical(Ctx&) const override { return v.logical(); }
    Decimal number(Ctx&) const override { return v.number(); }
    Date date(Ctx&) const override { return v.date(); }
    std::string_view text(Ctx&) const override { return v.text(); }
    Value v;
};

struct FieldText final : Node {
    FieldText(const Field& fld, int p) : Node(Type::Text, p, true), f(fld) {}
    std::string_view text(Ctx& c) const override { return codec::text(f, c.r.data); }
    Field f;
};

struct FieldMemo final : Node {
    FieldMemo(int i, int p) : Node(Type::Text, p, true), index(i) {}
    int cost() const override { return 50; }
    bool canFail() const override { return true; }
    std::string_view text(Ctx& c) const override {
        if (!c.r.memo) return {};
        return c.keep(c.r.memo(index));
    }
    int index;
};

struct FieldNumber final : Node {
    FieldNumber(const Field& fld, int p) : Node(Type::Number, p, true), f(fld) {}
    Decimal number(Ctx& c) const override { return codec::number(f, c.r.data); }
    // At most `width` digits are written, with no more decimals than the
    // field's in the plain form: below 10^(width + decimals) units.
    int scale64() const override { return f.width + f.decimals <= 18 ? f.decimals : -1; }
    int digits64() const override { return f.width + f.decimals; }
    bool units(Ctx& c, int64_t& out) const override {
        const codec::NumberText n = codec::scanNumber(f, c.r.data);
        if (!n.plain || n.digits > 18 || n.scale > f.decimals) return false;
        const auto v = static_cast<int64_t>(n.units) * kPow10[f.decimals - n.scale];
        out = n.negative ? -v : v;
        return true;
    }
    Field f;
};

struct FieldDate final : Node {
    FieldDate(const Field& fld, int p) : Node(Type::Date, p, true), f(fld) {}
    Date date(Ctx& c) const override { return codec::date(f, c.r.data); }
    Field f;
};

struct FieldLogical final : Node {
    FieldLogical(const Field& fld, int p) : Node(Type::Logical, p, true), f(fld) {}
    bool logical(Ctx& c) const override { return codec::logical(f, c.r.data); }
    Field f;
};

// ---- operators ------------------------------------------------------------

struct Unary : Node {
    Unary(Type t, int p, Ptr x) : Node(t, p, x->varies), a(std::move(x)) { depth = a->depth + 1; }
    int cost() const override { return a->cost() + 1; }
    bool canFail() const override { return a->canFail(); }
    Ptr a;
};

struct Binary : Node {
    Binary(Type t, int p, Ptr x, Ptr y)
        : Node(t, p, x->varies || y->varies), a(std::move(x)), b(std::move(y)) {
        depth = std::max(a->depth, b->depth) + 1;
    }
    int cost() const override { return a->cost() + b->cost() + 1; }
    bool canFail() const override { return a->canFail() || b->canFail(); }
    Ptr a, b;
};

// Two numbers at a common scale in 64 bits: the scale, and the multipliers
// that bring each side to it; false when their bound passes 10^18.
bool commonScale(const Node& x, const Node& y, int extraDigits, int& scale, int64_t& mx, int64_t& my) {
    const int sx = x.scale64(), sy = y.scale64();
    if (sx < 0 || sy < 0) return false;
    scale = sx > sy ? sx : sy;
    const int dx = x.digits64() + scale - sx, dy = y.digits64() + scale - sy;
    if ((dx > dy ? dx : dy) + extraDigits > 18) return false;
    mx = kPow10[scale - sx];
    my = kPow10[scale - sy];
    return true;
}

[[noreturn]] void overflowAt(int pos, const std::string& what) {
    throw Error(ErrorCode::TooWide, "valore fuori dai limiti alla posizione " + std::to_string(pos) + ": " + what, pos);
}

// A result of more than 38 digits is an error at the operator that made it.
template <typename Fn>
Decimal arithmeticAt(int pos, Fn&& fn) {
    try {
        return fn();
    } catch (const Error& e) {
        if (e.code() == ErrorCode::TooWide && e.position() < 0) overflowAt(pos, e.what());
        throw;
    }
}

struct Negate final : Unary {
    using Unary::Unary;
    Decimal number(Ctx& c) const override {
        return arithmeticAt(pos, [&] { return -a->number(c); });
    }
    int scale64() const override { return a->scale64(); }
    int digits64() const override { return a->digits64(); }
    bool units(Ctx& c, int64_t& out) const override {
        if (!a->units(c, out)) return false;
        out = -out;
        return true;
    }
    // Within 64 bits the negation of any value is exact; beyond, it is the
    // decimal's to say.
    bool canFail() const override { return a->canFail() || scale64() < 0; }
};

struct Not final : Unary {
    using Unary::Unary;
    bool logical(Ctx& c) const override { return !a->logical(c); }
};

struct Or final : Binary {
    using Binary::Binary;
    bool logical(Ctx& c) const override { return a->logical(c) || b->logical(c); }
};

// A chain of .AND. terms in the order planned for it (see Parser::andExpr).
struct AndAll final : Node {
    AndAll(int p, std::vector<Ptr> ts) : Node(Type::Logical, p, anyVaries(ts)), terms(std::move(ts)) {
        for (const auto& t : terms) depth = std::max(depth, t->depth + 1);
    }
    static bool anyVaries(const std::vector<Ptr>& ts) {
        for (const auto& t : ts)
            if (t->varies) return true;
        return false;
    }
    bool logical(Ctx& c) const override {
        for (const auto& t : terms)
            if (!t->logical(c)) return false;
        return true;
    }
    int cost() const override {
        int n = 0;
        for (const auto& t : terms) n += t->cost();
        return n;
    }
    bool canFail() const override {
        for (const auto& t : terms)
            if (t->canFail()) return true;
        return false;
    }
    std::vector<Ptr> terms;
};

// A sum or difference: in 64 bits when the operands' widths allow (the sum
// of two values below 10^n is below 10^(n+1)), otherwise in decimals.
template <bool kMinus>
struct AddOrSub final : Binary {
    AddOrSub(Type t, int p, Ptr x, Ptr y) : Binary(t, p, std::move(x), std::move(y)) {
        fast = commonScale(*a, *b, 1, scale, ma, mb);
    }
    Decimal number(Ctx& c) const override {
        if (fast) {
            int64_t u;
            if (units(c, u)) return Decimal::fromUnits(u, scale);
        }
        const Decimal x = a->number(c), y = b->number(c);
        return arithmeticAt(pos, [&] { return kMinus ? x - y : x + y; });
    }
    int scale64() const override { return fast ? scale : -1; }
    int digits64() const override {
        const int dx = a->digits64() + scale - a->scale64(), dy = b->digits64() + scale - b->scale64();
        return (dx > dy ? dx : dy) + 1;
    }
    bool units(Ctx& c, int64_t& out) const override {
        int64_t x, y;
        if (!fast || !a->units(c, x) || !b->units(c, y)) return false;
        out = kMinus ? x * ma - y * mb : x * ma + y * mb;
        return true;
    }
    int cost() const override { return Binary::cost() + (fast ? 1 : 4); }
    bool canFail() const override { return Binary::canFail() || !fast; }
    bool fast = false;
    int scale = 0;
    int64_t ma = 1, mb = 1;
};
using AddNumbers = AddOrSub<false>;
using SubNumbers = AddOrSub<true>;

struct Concat final : Binary {
    using Binary::Binary;
    std::string_view text(Ctx& c) const override {
        std::string_view x = a->text(c), y = b->text(c);
        size_t n = x.size() + y.size();
        char* p = c.alloc(n);
        if (!x.empty()) std::memcpy(p, x.data(), x.size());
        if (!y.empty()) std::memcpy(p + x.size(), y.data(), y.size());
        return {p, n};
    }
};

// The days a date may hold: 01/01/0001 to 31/12/9999.
const int32_t kLastDay = Date::fromYmd(9999, 12, 31).days();

// date + number, number + date, date - number
struct ShiftDate final : Binary {
    ShiftDate(int p, Ptr x, Ptr y, bool minus)
        : Binary(Type::Date, p, std::move(x), std::move(y)), subtract(minus) {}
    Date date(Ctx& c) const override {
        const bool numberFirst = a->type == Type::Number;
        const Date d = numberFirst ? b->date(c) : a->date(c);
        const long long n = (numberFirst ? a->number(c) : b->number(c)).toLongLong();
        if (d.isEmpty()) return d;
        // Whole days, the fraction dropped; beyond the calendar either way is an error.
        const long long limit = kLastDay;
        const long long k = n > limit ? limit + 1 : n < -limit ? -limit - 1 : n;
        const long long days = d.days() + (subtract ? -k : k);
        if (days < 1 || days > kLastDay) overflowAt(pos, "data oltre il 31/12/9999 o prima dell'01/01/0001");
        return Date::fromDays(static_cast<int32_t>(days));
    }
    bool canFail() const override { return true; }  // a date beyond the calendar
    bool subtract;
};

struct DaysBetween final : Binary {
    using Binary::Binary;
    Decimal number(Ctx& c) const override {
        return Decimal(static_cast<long long>(a->date(c) - b->date(c)));
    }
};

// ---- comparisons ----------------------------------------------------------

enum class Cmp { Eq, Exact, Ne, Lt, Gt, Le, Ge };

bool ordered(Cmp op, int c) {
    switch (op) {
        case Cmp::Eq:
        case Cmp::Exact: return c == 0;
        case Cmp::Ne: return c != 0;
        case Cmp::Lt: return c < 0;
        case Cmp::Gt: return c > 0;
        case Cmp::Le: return c <= 0;
        case Cmp::Ge: return c >= 0;
    }
    return false;
}

int bytewise(std::string_view x, std::string_view y) {
    size_t n = x.size() < y.size() ? x.size() : y.size();
    int c = n ? std::memcmp(x.data(), y.data(), n) : 0;  // memcmp is unsigned
    if (c != 0) return c;
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

bool textCompare(Cmp op, std::string_view x, std::string_view y) {
    switch (op) {
        case Cmp::Eq:
        case Cmp::Ne: {
            bool begins = x.size() >= y.size() && (y.empty() || std::memcmp(x.data(), y.data(), y.size()) == 0);
            return op == Cmp::Eq ? begins : !begins;
        }
        case Cmp::Exact:
            // Trailing blanks of both sides do not count: a field is padded to
            // its width, a typed value is not, and both mean the same name.
            return trimRight(x) == trimRight(y);
        default:
            // Over the right operand's length, so a short bound acts as a prefix.
            return ordered(op, bytewise(x.substr(0, y.size()), y));
    }
}

struct CompareText final : Binary {
    CompareText(int p, Ptr x, Ptr y, Cmp o) : Binary(Type::Logical, p, std::move(x), std::move(y)), op(o) {}
    bool logical(Ctx& c) const override { return textCompare(op, a->text(c), b->text(c)); }
    Cmp op;
};

struct CompareNumber final : Binary {
    CompareNumber(int p, Ptr x, Ptr y, Cmp o) : Binary(Type::Logical, p, std::move(x), std::move(y)), op(o) {
        int scale;
        fast = commonScale(*a, *b, 0, scale, ma, mb);
    }
    bool logical(Ctx& c) const override {
        int64_t x, y;
        if (fast && a->units(c, x) && b->units(c, y)) {
            x *= ma;
            y *= mb;
            return ordered(op, x < y ? -1 : x > y ? 1 : 0);
        }
        auto r = a->number(c) <=> b->number(c);
        return ordered(op, r < 0 ? -1 : r > 0 ? 1 : 0);
    }
    int cost() const override { return Binary::cost() + (fast ? 1 : 4); }
    bool canFail() const override { return Binary::canFail() || !fast; }
    bool fast = false;
    int64_t ma = 1, mb = 1;
    Cmp op;
};

struct CompareDate final : Binary {
    CompareDate(int p, Ptr x, Ptr y, Cmp o) : Binary(Type::Logical, p, std::move(x), std::move(y)), op(o) {}
    bool logical(Ctx& c) const override {
        // The empty date has day number 0, below every date.
        int32_t x = a->date(c).days(), y = b->date(c).days();
        return ordered(op, x < y ? -1 : x > y ? 1 : 0);
    }
    Cmp op;
};

struct CompareLogical final : Binary {
    CompareLogical(int p, Ptr x, Ptr y, Cmp o) : Binary(Type::Logical, p, std::move(x), std::move(y)), op(o) {}
    bool logical(Ctx& c) const override {
        bool same = a->logical(c) == b->logical(c);
        return op == Cmp::Ne ? !same : same;
    }
    Cmp op;
};

struct Contains final : Binary {
    using Binary::Binary;
    bool logical(Ctx& c) const override {
        std::string_view needle = a->text(c), hay = b->text(c);
        // An empty needle is found nowhere, so an empty typed text selects nothing.
        return !needle.empty() && hay.find(needle) != std::string_view::npos;
    }
    int cost() const override { return Binary::cost() + 4; }
};

// ---- a field against a constant -------------------------------------------
// Most filters are "FIELD op constant"; these read the record's bytes directly
// and compare against a constant prepared once, with no call per operand.

struct TextFieldVsConst final : Node {
    TextFieldVsConst(int p, const Field& fld, std::string lit, Cmp o)
        : Node(Type::Logical, p, true), f(fld), k(std::move(lit)), trimmed(trimRight(k)), op(o) {}
    // An equality picks few records: first among equals.
    int cost() const override { return op == Cmp::Eq || op == Cmp::Exact ? 1 : 2; }
    bool logical(Ctx& c) const override {
        std::string_view v(c.r.data + f.offset, static_cast<size_t>(f.width));
        if (op != Cmp::Exact) return textCompare(op, v, k);
        // Same as textCompare's rule, with the constant's side trimmed once.
        if (v.size() < trimmed.size() ||
            (!trimmed.empty() && std::memcmp(v.data(), trimmed.data(), trimmed.size()) != 0))
            return false;
        return trimRight(v.substr(trimmed.size())).empty();
    }
    Field f;
    std::string k;
    std::string_view trimmed;
    Cmp op;
};

// An N field in the form every writer uses ("  -12.50": blanks, sign, digits
// and exactly the field's decimals) read as units of its last decimal place.
bool plainUnits(const Field& f, const char* rec, long long& units) {
    const char* p = rec + f.offset;
    const char* e = p + f.width;
    while (p < e && *p == ' ') ++p;
    bool neg = p < e && *p == '-';
    if (neg) ++p;
    if (p == e) return false;
    long long m = 0;
    int after = -1, digits = 0;
    for (; p < e; ++p) {
        char ch = *p;
        if (ch >= '0' && ch <= '9') {
            if (++digits > 18) return false;  // beyond long long: the general path
            m = m * 10 + (ch - '0');
            if (after >= 0) ++after;
        } else if (ch == '.' && after < 0) {
            after = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || (after < 0 ? 0 : after) != f.decimals) return false;
    units = neg ? -m : m;
    return true;
}

struct NumberFieldVsConst final : Node {
    NumberFieldVsConst(int p, const Field& fld, Decimal lit, long long litUnits, Cmp o)
        : Node(Type::Logical, p, true), f(fld), k(lit), kUnits(litUnits), op(o) {}
    int cost() const override { return 2; }
    // The decimal comparison of an odd field text stays within 128 bits for
    // fields of up to 18 digits.
    bool canFail() const override { return f.width > 18; }
    bool logical(Ctx& c) const override {
        long long u;
        if (plainUnits(f, c.r.data, u)) return ordered(op, u < kUnits ? -1 : u > kUnits ? 1 : 0);
        auto r = codec::number(f, c.r.data) <=> k;
        return ordered(op, r < 0 ? -1 : r > 0 ? 1 : 0);
    }
    Field f;
    Decimal k;
    long long kUnits;  // k at the field's decimals
    Cmp op;
};

int ymdKey(Date d) { return d.isEmpty() ? 0 : d.year() * 10000 + d.month() * 100 + d.day(); }

struct DateFieldVsConst final : Node {
    DateFieldVsConst(int p, const Field& fld, Date lit, Cmp o)
        : Node(Type::Logical, p, true), f(fld), k(ymdKey(lit)), op(o) {}
    int cost() const override { return 2; }
    bool logical(Ctx& c) const override {
        // "YYYYMMDD" orders as the number it spells; anything else reads as
        // the empty date, key 0, as codec::date would have it.
        const char* p = c.r.data + f.offset;
        int v = 0;
        for (int i = 0; i < 8; ++i) {
            if (p[i] < '0' || p[i] > '9') {
                v = -1;
                break;
            }
            v = v * 10 + (p[i] - '0');
        }
        if (v < 0 || !validYmd(v)) v = 0;
        return ordered(op, v < k ? -1 : v > k ? 1 : 0);
    }
    static bool validYmd(int v) {
        int y = v / 10000, m = v / 100 % 100, d = v % 100;
        if (y < 1 || m < 1 || m > 12 || d < 1) return false;
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return d <= days[m - 1] + (m == 2 && leap);
    }
    Field f;
    int k;
    Cmp op;
};

struct LogicalFieldVsConst final : Node {
    LogicalFieldVsConst(int p, const Field& fld, bool lit, Cmp o)
        : Node(Type::Logical, p, true), f(fld), k(lit), op(o) {}
    bool logical(Ctx& c) const override { return (codec::logical(f, c.r.data) == k) != (op == Cmp::Ne); }
    Field f;
    bool k;
    Cmp op;
};

// The units of `d` at `decimals` places when exact and within range.
bool exactUnits(const Decimal& d, int decimals, long long& out) {
    Decimal r = d.rescaled(decimals);
    if (r != d) return false;  // more decimals than the field: no shortcut
    auto u = r.units();
    if (u > 999999999999999999LL || u < -999999999999999999LL) return false;
    out = static_cast<long long>(u);
    return true;
}

// Builds the fused form when x is a plain field and y a constant.
Ptr fieldVsConst(int pos, const Node& x, const Node& y, Cmp op) {
    auto* k = dynamic_cast<const Const*>(&y);
    if (!k) return nullptr;
    if (auto* t = dynamic_cast<const FieldText*>(&x))
        return std::make_unique<TextFieldVsConst>(pos, t->f, k->v.text(), op);
    if (auto* n = dynamic_cast<const FieldNumber*>(&x)) {
        long long u;
        if (!exactUnits(k->v.number(), n->f.decimals, u)) return nullptr;
        return std::make_unique<NumberFieldVsConst>(pos, n->f, k->v.number(), u, op);
    }
    if (auto* d = dynamic_cast<const FieldDate*>(&x)) return std::make_unique<DateFieldVsConst>(pos, d->f, k->v.date(), op);
    if (auto* l = dynamic_cast<const FieldLogical*>(&x))
        return std::make_unique<LogicalFieldVsConst>(pos, l->f, k->v.logical(), op);
    return nullptr;
}

// ---- functions ------------------------------------------------------------

struct UpperTable {
    char map[256];
    UpperTable() {
        for (int i = 0; i < 256; ++i) map[i] = upper1252(static_cast<char>(i));
    }
};

struct Upper final : Unary {
    using Unary::Unary;
    std::string_view text(Ctx& c) const override {
        std::string_view s = a->text(c);
        static const UpperTable upper;
        char* p = c.alloc(s.size());
        for (size_t i = 0; i < s.size(); ++i) p[i] = upper.map[static_cast<unsigned char>(s[i])];
        return {p, s.size()};
    }
    int cost() const override { return Unary::cost() + 3; }
};

size_t clampCount(const Decimal& n, size_t size) {
    long long k = n.toLongLong();
    if (k <= 0) return 0;
    return static_cast<unsigned long long>(k) < size ? static_cast<size_t>(k) : size;
}

struct Left final : Binary {
    using Binary::Binary;
    std::string_view text(Ctx& c) const override {
        std::string_view s = a->text(c);
        return s.substr(0, clampCount(b->number(c), s.size()));
    }
    int cost() const override { return Binary::cost() + 2; }
};

struct Right final : Binary {
    using Binary::Binary;
    std::string_view text(Ctx& c) const override {
        std::string_view s = a->text(c);
        return s.substr(s.size() - clampCount(b->number(c), s.size()));
    }
    int cost() const override { return Binary::cost() + 2; }
};

struct Ctod final : Unary {
    using Unary::Unary;
    Date date(Ctx& c) const override { return Date::fromDmy(a->text(c)); }
    int cost() const override { return Unary::cost() + 3; }
};

// ---- tokens ---------------------------------------------------------------

enum class Tok {
    End, Name, Number, String, True, False, Param,
    And, Or, Not, LParen, RParen, Comma, Plus, Minus,
    Eq, Exact, Ne, Lt, Gt, Le, Ge, Dollar,
};

struct Token {
    Tok kind;
    int pos;
    std::string_view text;  // as written; a string's contents without quotes
};

[[noreturn]] void syntax(int pos, const std::string& what) {
    throw Error(ErrorCode::Syntax, "errore di sintassi alla posizione " + std::to_string(pos) + ": " + what, pos);
}

[[noreturn]] void mismatch(int pos, const std::string& what) {
    throw Error(ErrorCode::TypeMismatch, "tipi incompatibili alla posizione " + std::to_string(pos) + ": " + what,
                pos);
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    auto at = [&](size_t k) { return k < s.size() ? s[k] : '\0'; };
    while (true) {
        while (i < s.size() && isSpace(s[i])) ++i;
        int pos = static_cast<int>(i);
        if (i == s.size()) {
            out.push_back({Tok::End, pos, {}});
            return out;
        }
        char c = s[i];
        auto add = [&](Tok k, size_t len) {
            out.push_back({k, pos, s.substr(i, len)});
            i += len;
        };
        if (isLetter(c)) {
            size_t j = i + 1;
            while (j < s.size() && (isLetter(s[j]) || isDigit(s[j]))) ++j;
            add(Tok::Name, j - i);
        } else if (isDigit(c) || (c == '.' && isDigit(at(i + 1)))) {
            size_t j = i;
            while (isDigit(at(j))) ++j;
            if (at(j) == '.' && isDigit(at(j + 1))) {
                ++j;
                while (isDigit(at(j))) ++j;
            }
            add(Tok::Number, j - i);
        } else if (c == '.') {
            size_t j = i + 1;
            while (isLetter(at(j))) ++j;
            if (at(j) != '.' || j == i + 1) syntax(pos, "atteso un operatore come .AND.");
            std::string_view w = s.substr(i + 1, j - i - 1);
            Tok k;
            if (equalsNoCase(w, "T") || equalsNoCase(w, "Y"))
                k = Tok::True;
            else if (equalsNoCase(w, "F") || equalsNoCase(w, "N"))
                k = Tok::False;
            else if (equalsNoCase(w, "AND"))
                k = Tok::And;
            else if (equalsNoCase(w, "OR"))
                k = Tok::Or;
            else if (equalsNoCase(w, "NOT"))
                k = Tok::Not;
            else
                syntax(pos, "operatore sconosciuto ." + std::string(w) + ".");
            add(k, j + 1 - i);
        } else if (c == '\'' || c == '"') {
            size_t j = s.find(c, i + 1);
            if (j == std::string_view::npos) syntax(pos, "stringa non chiusa");
            out.push_back({Tok::String, pos, s.substr(i + 1, j - i - 1)});
            i = j + 1;
        } else {
            char n = at(i + 1);
            switch (c) {
                case '?': add(Tok::Param, 1); break;
                case '(': add(Tok::LParen, 1); break;
                case ')': add(Tok::RParen, 1); break;
                case ',': add(Tok::Comma, 1); break;
                case '+': add(Tok::Plus, 1); break;
                case '-': add(Tok::Minus, 1); break;
                case '$': add(Tok::Dollar, 1); break;
                case '#': add(Tok::Ne, 1); break;
                case '=': n == '=' ? add(Tok::Exact, 2) : add(Tok::Eq, 1); break;
                case '<':
                    if (n == '=')
                        add(Tok::Le, 2);
                    else if (n == '>')
                        add(Tok::Ne, 2);
                    else
                        add(Tok::Lt, 1);
                    break;
                case '>': n == '=' ? add(Tok::Ge, 2) : add(Tok::Gt, 1); break;
                case '!':
                    if (n != '=') syntax(pos, "carattere inatteso '!'");
                    add(Tok::Ne, 2);
                    break;
                default: syntax(pos, std::string("carattere inatteso '") + c + "'");
            }
        }
    }
}

// ---- parser ---------------------------------------------------------------

// Parentheses, signs, .NOT. and calls nest at most this deep, and a tree
// (a long run of + or .OR. makes one) reaches at most kMaxDepth: parsing and
// evaluating recurse, and the stack must hold out.
constexpr int kMaxNesting = 200;
constexpr int kMaxDepth = 2000;

class Parser {
public:
    Parser(std::string_view text, const Structure& s, const std::vector<Value>& params)
        : toks_(tokenize(text)), s_(s), params_(params), end_(static_cast<int>(text.size())) {}

    Ptr parse() {
        Ptr e = orExpr();
        if (peek().kind != Tok::End) syntax(peek().pos, "testo inatteso '" + std::string(peek().text) + "'");
        if (nextParam_ < params_.size())
            syntax(end_, "parametri in eccesso: " + std::to_string(params_.size()) + " per " +
                             std::to_string(nextParam_) + " '?'");
        return e;
    }

private:
    const Token& peek() const { return toks_[at_]; }
    const Token& take() { return toks_[at_++]; }
    bool accept(Tok k) {
        if (peek().kind != k) return false;
        ++at_;
        return true;
    }
    void expect(Tok k, const char* what) {
        if (!accept(k)) syntax(peek().pos, std::string("atteso ") + what);
    }

    // Held while a nested part is parsed.
    class Nest {
    public:
        Nest(Parser& p, int pos) : p_(p) {
            if (++p_.nesting_ > kMaxNesting)
                syntax(pos, "espressione annidata oltre " + std::to_string(kMaxNesting) + " livelli");
        }
        ~Nest() { --p_.nesting_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& p_;
    };

    static void requireLogical(const Ptr& x, int pos, const char* op) {
        if (x->type != Type::Logical)
            mismatch(pos, std::string(op) + " vuole valori logici, non " + typeName(x->type));
    }

    Ptr orExpr() {
        Ptr x = andExpr();
        while (peek().kind == Tok::Or) {
            int pos = take().pos;
            Ptr y = andExpr();
            requireLogical(x, pos, ".OR.");
            requireLogical(y, pos, ".OR.");
            x = fold(std::make_unique<Or>(Type::Logical, pos, std::move(x), std::move(y)));
        }
        return x;
    }

    // The terms of an .AND. chain run cheapest first: the result cannot
    // change, since no term has an effect. A term that can end in an error
    // keeps its place, and no term passes over it either way, so that a
    // record gives the same error, or none, as in the written order.
    Ptr andExpr() {
        Ptr x = notExpr();
        if (peek().kind != Tok::And) return x;
        const int at = peek().pos;
        std::vector<Ptr> terms;
        terms.push_back(std::move(x));
        while (peek().kind == Tok::And) {
            int pos = take().pos;
            Ptr y = notExpr();
            requireLogical(terms.front(), pos, ".AND.");
            requireLogical(y, pos, ".AND.");
            terms.push_back(std::move(y));
        }
        for (size_t from = 0; from < terms.size();) {
            size_t to = from;
            while (to < terms.size() && !terms[to]->canFail()) ++to;
            std::stable_sort(terms.begin() + static_cast<long>(from), terms.begin() + static_cast<long>(to),
                             [](const Ptr& a, const Ptr& b) { return a->cost() < b->cost(); });
            from = to + 1;
        }
        return fold(std::make_unique<AndAll>(at, std::move(terms)));
    }

    Ptr notExpr() {
        if (peek().kind != Tok::Not) return comparison();
        int pos = take().pos;
        Nest nest(*this, pos);
        Ptr x = notExpr();
        requireLogical(x, pos, ".NOT.");
        return fold(std::make_unique<Not>(Type::Logical, pos, std::move(x)));
    }

    static bool comparisonOp(Tok k, Cmp& op) {
        switch (k) {
            case Tok::Eq: op = Cmp::Eq; return true;
            case Tok::Exact: op = Cmp::Exact; return true;
            case Tok::Ne: op = Cmp::Ne; return true;
            case Tok::Lt: op = Cmp::Lt; return true;
            case Tok::Gt: op = Cmp::Gt; return true;
            case Tok::Le: op = Cmp::Le; return true;
            case Tok::Ge: op = Cmp::Ge; return true;
            default: return false;
        }
    }

    Ptr comparison() {
        Ptr x = sum();
        while (true) {
            Tok k = peek().kind;
            Cmp op{};
            bool contains = k == Tok::Dollar;
            if (!contains && !comparisonOp(k, op)) return x;
            const Token& t = take();
            Ptr y = sum();
            if (x->type != y->type)
                mismatch(t.pos, std::string(typeName(x->type)) + " " + std::string(t.text) + " " + typeName(y->type));
            int pos = t.pos;
            if (contains) {
                if (x->type != Type::Text) mismatch(pos, std::string("$ vuole testi, non ") + typeName(x->type));
                x = fold(std::make_unique<Contains>(Type::Logical, pos, std::move(x), std::move(y)));
                continue;
            }
            if (x->type == Type::Logical && op != Cmp::Eq && op != Cmp::Exact && op != Cmp::Ne)
                mismatch(pos, "i valori logici non si ordinano con " + std::string(t.text));
            if (Ptr fused = fieldVsConst(pos, *x, *y, op)) {
                x = std::move(fused);
                continue;
            }
            switch (x->type) {
                case Type::Text: x = std::make_unique<CompareText>(pos, std::move(x), std::move(y), op); break;
                case Type::Number: x = std::make_unique<CompareNumber>(pos, std::move(x), std::move(y), op); break;
                case Type::Date: x = std::make_unique<CompareDate>(pos, std::move(x), std::move(y), op); break;
                case Type::Logical:
                    x = std::make_unique<CompareLogical>(pos, std::move(x), std::move(y), op);
                    break;
            }
            x = fold(std::move(x));
        }
    }

    Ptr sum() {
        Ptr x = unary();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Token& t = take();
            bool minus = t.kind == Tok::Minus;
            Ptr y = unary();
            Type a = x->type, b = y->type;
            int pos = t.pos;
            if (a == Type::Number && b == Type::Number) {
                if (minus)
                    x = std::make_unique<SubNumbers>(Type::Number, pos, std::move(x), std::move(y));
                else
                    x = std::make_unique<AddNumbers>(Type::Number, pos, std::move(x), std::move(y));
            } else if (a == Type::Text && b == Type::Text && !minus) {
                x = std::make_unique<Concat>(Type::Text, pos, std::move(x), std::move(y));
            } else if (a == Type::Date && b == Type::Number) {
                x = std::make_unique<ShiftDate>(pos, std::move(x), std::move(y), minus);
            } else if (a == Type::Number && b == Type::Date && !minus) {
                x = std::make_unique<ShiftDate>(pos, std::move(x), std::move(y), false);
            } else if (a == Type::Date && b == Type::Date && minus) {
                x = std::make_unique<DaysBetween>(Type::Number, pos, std::move(x), std::move(y));
            } else {
                mismatch(pos, std::string(typeName(a)) + " " + std::string(t.text) + " " + typeName(b));
            }
            x = fold(std::move(x));
        }
        return x;
    }

    Ptr unary() {
        if (peek().kind == Tok::Minus || peek().kind == Tok::Plus) {
            const Token& t = take();
            Nest nest(*this, t.pos);
            Ptr x = unary();
            if (x->type != Type::Number)
                mismatch(t.pos, std::string(t.text) + " vuole un numero, non " + typeName(x->type));
            if (t.kind == Tok::Plus) return x;
            return fold(std::make_unique<Negate>(Type::Number, t.pos, std::move(x)));
        }
        return primary();
    }

    Ptr primary() {
        const Token& t = take();
        switch (t.kind) {
            case Tok::Number: {
                auto d = Decimal::parse(t.text);
                if (!d) syntax(t.pos, "numero non valido " + std::string(t.text));
                return std::make_unique<Const>(Value(*d), t.pos);
            }
            case Tok::String: return std::make_unique<Const>(Value(std::string(t.text)), t.pos);
            case Tok::True: return std::make_unique<Const>(Value(true), t.pos);
            case Tok::False: return std::make_unique<Const>(Value(false), t.pos);
            case Tok::Param:
                if (nextParam_ >= params_.size())
                    syntax(t.pos, "manca il valore per il parametro " + std::to_string(nextParam_ + 1));
                return std::make_unique<Const>(params_[nextParam_++], t.pos);
            case Tok::LParen: {
                Nest nest(*this, t.pos);
                Ptr x = orExpr();
                expect(Tok::RParen, "')'");
                return x;
            }
            case Tok::Name:
                if (peek().kind == Tok::LParen) return call(t);
                return field(t);
            case Tok::End: syntax(t.pos, "atteso un operando, trovata la fine");
            default: syntax(t.pos, "atteso un operando, trovato '" + std::string(t.text) + "'");
        }
    }

    Ptr field(const Token& t) {
        int i = s_.indexOf(t.text);
        if (i < 0)
            throw Error(ErrorCode::UnknownField,
                        "campo inesistente alla posizione " + std::to_string(t.pos) + ": " + std::string(t.text),
                        t.pos);
        const Field& f = s_[i];
        if (f.type == 'M') return std::make_unique<FieldMemo>(i, t.pos);
        switch (f.valueType()) {
            case Type::Number: return std::make_unique<FieldNumber>(f, t.pos);
            case Type::Date: return std::make_unique<FieldDate>(f, t.pos);
            case Type::Logical: return std::make_unique<FieldLogical>(f, t.pos);
            case Type::Text: break;
        }
        return std::make_unique<FieldText>(f, t.pos);
    }

    Ptr call(const Token& name) {
        Nest nest(*this, name.pos);
        expect(Tok::LParen, "'('");
        std::vector<Ptr> args;
        if (peek().kind != Tok::RParen) {
            do args.push_back(orExpr());
            while (accept(Tok::Comma));
        }
        expect(Tok::RParen, "')'");
        std::string n = upper1252(name.text);
        auto arity = [&](size_t want) {
            if (args.size() != want)
                syntax(name.pos, n + " vuole " + std::to_string(want) + (want == 1 ? " argomento" : " argomenti"));
        };
        auto want = [&](size_t i, Type t) {
            if (args[i]->type != t)
                mismatch(args[i]->pos, n + " vuole un argomento " + typeName(t) + ", non " + typeName(args[i]->type));
        };
        Ptr r;
        if (n == "UPPER") {
            arity(1);
            want(0, Type::Text);
            r = std::make_unique<Upper>(Type::Text, name.pos, std::move(args[0]));
        } else if (n == "LEFT" || n == "RIGHT") {
            arity(2);
            want(0, Type::Text);
            want(1, Type::Number);
            if (n == "LEFT")
                r = std::make_unique<Left>(Type::Text, name.pos, std::move(args[0]), std::move(args[1]));
            else
                r = std::make_unique<Right>(Type::Text, name.pos, std::move(args[0]), std::move(args[1]));
        } else if (n == "CTOD") {
            arity(1);
            want(0, Type::Text);
            r = std::make_unique<Ctod>(Type::Date, name.pos, std::move(args[0]));
        } else {
            syntax(name.pos, "funzione sconosciuta " + std::string(name.text));
        }
        return fold(std::move(r));
    }

    // A subexpression that reads no field is computed once, here.
    static Ptr fold(Ptr x) {
        if (x->depth > kMaxDepth)
            syntax(x->pos, "espressione di oltre " + std::to_string(kMaxDepth) + " livelli di operazioni");
        if (x->varies) return x;
        RecordView none;
        Ctx c(none);
        Value v;
        switch (x->type) {
            case Type::Text: v = Value(std::string(x->text(c))); break;
            case Type::Number: v = Value(x->number(c)); break;
            case Type::Date: v = Value(x->date(c)); break;
            case Type::Logical: v = Value(x->logical(c)); break;
        }
        return std::make_unique<Const>(std::move(v), x->pos);
    }

    std::vector<Token> toks_;
    size_t at_ = 0;
    const Structure& s_;
    const std::vector<Value>& params_;
    size_t nextParam_ = 0;
    int end_;
    int nesting_ = 0;
};

bool blank(std::string_view s) {
    for (char c : s)
        if (!isSpace(c)) return false;
    return true;
}

}  // namespace

Expr::Expr() = default;
Expr::~Expr() = default;
Expr::Expr(const Expr&) = default;
Expr& Expr::operator=(const Expr&) = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;

Expr Expr::compile(std::string_view text, const Structure& s, std::vector<Value> params) {
    Expr e;
    e.text_ = std::string(text);
    if (blank(text) && params.empty()) return e;
    Parser p(text, s, params);
    Ptr root = p.parse();
    e.type_ = root->type;
    e.root_ = std::move(root);
    e.params_ = std::move(params);
    return e;
}

bool Expr::empty() const { return !root_; }
Type Expr::type() const { return type_; }
const std::string& Expr::text() const { return text_; }
const std::vector<Value>& Expr::params() const { return params_; }

Value Expr::eval(const RecordView& r) const {
    if (!root_) return Value(true);
    Node::Ctx c(r);
    switch (type_) {
        case Type::Text: return Value(std::string(root_->text(c)));
        case Type::Number: return Value(root_->number(c));
        case Type::Date: return Value(root_->date(c));
        case Type::Logical: break;
    }
    return Value(root_->logical(c));
}

bool Expr::test(const RecordView& r) const {
    if (!root_) return true;
    if (type_ != Type::Logical)
        throw Error(ErrorCode::TypeMismatch,
                    "la condizione " + text_ + " non e' logica ma di tipo " + typeName(type_), 0);
    Node::Ctx c(r);
    return root_->logical(c);
}

FilterText andFilters(const FilterText& a, const FilterText& b) {
    if (blank(a.text)) return b;
    if (blank(b.text)) return a;
    FilterText r;
    r.text = "(" + a.text + ") .AND. (" + b.text + ")";
    r.params = a.params;
    r.params.insert(r.params.end(), b.params.begin(), b.params.end());
    return r;
}

}  // namespace xbase
