/*
 * Checks the filter and key language: a text is compiled against a table's structure, with values
 * bound to its "?" marks, and then run on single records. Records builds padded records in memory
 * and people() supplies the table shared by most tests. The tests go from text, number, date and
 * logical rules to errors and their positions, then to filter texts as the program writes them.
 * The last ones compare the evaluator with plain Decimal arithmetic and with terms run one by one,
 * to show that faster ways of running an expression do not change its result.
 */
#include "xbase/expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "xbase/error.h"

using namespace xbase;

namespace {

// A literal that does not parse throws here, so a mistyped test value cannot pass as zero.
Decimal dec(const char* s) { return Decimal::parse(s).value(); }
// Takes the day first, as dates are written in the expressions, and turns the order round for
// fromYmd.
Date dmy(int d, int m, int y) { return Date::fromYmd(y, m, d); }

using Values = std::vector<std::pair<std::string, Value>>;

// Records built in memory: blank-padded like the file, delete flag ' '.
struct Records {
    explicit Records(const std::vector<FieldDef>& defs) : s(defs) {}

    // Starts from blanks and lets the codec write the named fields at their places. A field left
    // out stays blank, and the expressions read it as zero, an empty date, false or empty text
    // according to its type; many cases below rest on that.
    std::string make(const Values& values) const {
        std::string rec(static_cast<size_t>(s.recordLength()), ' ');
        for (const auto& [name, v] : values) codec::put(s[s.require(name)], rec.data(), v);
        return rec;
    }
    // The view points at this object's structure and at the bytes of rec, so both must outlive it;
    // a temporary string may not be stored through it. No memo reader is set, which makes memo
    // fields read as empty text.
    RecordView view(const std::string& rec) const { return {&s, rec.data(), {}}; }

    // Compiles the text anew for each call, so an exception may come from the compiler or from the
    // record. Tests that care which of the two failed must call Expr::compile themselves.
    bool passes(const std::string& rec, std::string_view text, std::vector<Value> params = {}) const {
        return Expr::compile(text, s, std::move(params)).test(view(rec));
    }
    // The same path as passes, but it hands back the value itself, for expressions that are not
    // logical or whose exact text matters.
    Value eval(const std::string& rec, std::string_view text, std::vector<Value> params = {}) const {
        return Expr::compile(text, s, std::move(params)).eval(view(rec));
    }

    Structure s;
};

// Built once and shared, which works because nothing changes it. The order of the fields matters:
// NOTES is the seventh, so its index is 6, the number the memo test expects to be asked for.
// Adding a field before it would break that test.
const Records& people() {
    static const Records r({{"NAME", 'C', 20},
                            {"CODE", 'C', 5},
                            {"QTY", 'N', 8, 2},
                            {"DONE", 'N', 8, 2},
                            {"DAY", 'D'},
                            {"ACTIVE", 'L'},
                            {"NOTES", 'M'}});
    return r;
}

struct Case {
    const char* text;
    bool want;
};

// Runs several texts on one record and names the text in any failure. An exception becomes a
// failure of that case, so the ones after it still run. The same params go to every text, and
// since a surplus value is a syntax error, each text in a call must hold exactly that many "?"
// marks.
void expectAll(const std::string& rec, std::initializer_list<Case> cases, std::vector<Value> params = {}) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            EXPECT_EQ(people().passes(rec, c.text, params), c.want);
        } catch (const Error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// With = the right operand sets the length: NAME = 'ROS' compares three bytes, and an empty right
// side matches anything. The operands are therefore not interchangeable: 'ROS' = NAME is false,
// because the field is 20 bytes long with its padding. With == the whole texts count and trailing
// blanks do not, though leading ones do. The operators <>, != and # are the opposite of =, so NAME
// <> 'ROS' is false for ROSSI.
TEST(ExprText, EqualMeansBeginsWithAndExactIgnoresTrailingBlanks) {
    std::string rec = people().make({{"NAME", "ROSSI"}, {"CODE", "A1"}});
    expectAll(rec, {
                       {"NAME = 'ROS'", true},
                       {"NAME = ''", true},
                       {"NAME = 'ROSSI'", true},
                       {"NAME = 'ROSSO'", false},
                       {"NAME = 'rossi'", false},
                       {"NAME = 'ROSSI MARIO'", false},
                       {"'ROS' = NAME", false},  // the padded field is the longer one
                       {"Left(NAME, 3) = Left(NAME, 5)", false},
                       {"NAME == 'ROSSI'", true},
                       {"NAME == 'ROSSI   '", true},
                       {"NAME == 'ROS'", false},
                       {"NAME == ' ROSSI'", false},
                       {"'ROSSI' == NAME", true},
                       {"NAME <> 'ROS'", false},
                       {"NAME <> 'X'", true},
                       {"NAME != 'ROSSI'", false},
                       {"NAME # 'VERDI'", true},
                       {"NAME <> ''", false},
                       {"CODE = \"A\"", true},
                       {"CODE == \"A1\"", true},
                   });
}

// As with =, only as many bytes as the right operand has are compared. NAME > 'ROS' is false for
// ROSSI since its first three bytes are equal, and for the same reason <= and >= both hold. Where
// the right side is longer than the name, the field's padding takes part: in 'ROSSI    Z' a blank
// meets the Z and is below it.
TEST(ExprText, OrderingComparesOverTheRightLength) {
    std::string rec = people().make({{"NAME", "ROSSI"}, {"CODE", "\xe0"}});
    expectAll(rec, {
                       {"NAME < 'ROT'", true},
                       {"NAME < 'ROS'", false},
                       {"NAME <= 'ROS'", true},
                       {"NAME > 'ROS'", false},
                       {"NAME >= 'ROS'", true},
                       {"NAME > 'RN'", true},
                       {"NAME > 'ROSSI    Z'", false},
                       {"NAME >= ''", true},
                       {"NAME < ''", false},
                       {"CODE > 'z'", true},  // bytes are unsigned: 0xE0 is above 'z'
                       {"CODE < '~'", false},
                   });
}

// A field enters $ and the functions with its padding. NAME is 20 bytes, so it is not found in a
// shorter text even if the name is there, and Right(NAME, 3) gives three blanks, which == treats
// as empty. Cutting with Left first removes the padding. Searching for an empty text is false,
// unlike NAME = '' which is true. Counts are cut to whole numbers, 2.9 to 2; a negative one gives
// empty text and one beyond the length gives the whole text.
TEST(ExprText, ContainsAndFunctions) {
    std::string rec = people().make({{"NAME", "rossi mario"}, {"CODE", "A1"}});
    expectAll(rec, {
                       {"'ss' $ NAME", true},
                       {"'SS' $ NAME", false},
                       {"'' $ NAME", false},
                       {"NAME $ 'xx rossi mario xx'", false},  // the field keeps its padding
                       {"Left(NAME, 5) $ 'xx rossi'", true},
                       {"CODE $ 'A1B2'", false},
                       {"Left(CODE, 2) $ 'A1B2'", true},
                       {"Upper(NAME) = 'ROSSI M'", true},
                       {"UPPER(name) == 'ROSSI MARIO'", true},
                       {"upper('x') + Left(CODE, 1) == 'XA'", true},
                       {"Left(NAME, 5) + CODE == 'rossiA1'", true},
                       {"Right(Left(NAME, 5), 2) == 'si'", true},
                       {"Right(NAME, 3) == ''", true},
                       {"Right(NAME, 99) == 'rossi mario'", true},
                       {"Left(NAME, 0) == ''", true},
                       {"Left(NAME, -2) == ''", true},
                       {"Left(NAME, 2.9) == 'ro'", true},
                   });
}

TEST(ExprText, UpperMapsWindows1252Letters) {
    // The distance between small and capital letters is not the same throughout: 0xE0 goes down by
    // 0x20 to 0xC0, 0x9A by 0x10 to 0x8A, and 0xFF by 0x60 to 0x9F. One fixed offset for all
    // accented letters would fail here.
    struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"\xe0\xe8\xe9\xec\xf2\xf9", "\xc0\xc8\xc9\xcc\xd2\xd9"},
        {"\xe7\xf1\xfc", "\xc7\xd1\xdc"},
        {"\x9a\x9c\x9e\xff", "\x8a\x8c\x8e\x9f"},
        {"\xf7\xdf 1-z", "\xf7\xdf 1-Z"},  // division sign and sharp s have no capital
    };
    for (const auto& c : cases) {
        std::string rec = people().make({{"NAME", c.in}});
        // The result keeps the field's 20 bytes, so the expected text is filled up with blanks.
        // The check with == that follows needs no filling.
        EXPECT_EQ(people().eval(rec, "Upper(NAME)").text(), std::string(c.want) + std::string(20 - std::strlen(c.in), ' '))
            << c.in;
        EXPECT_TRUE(people().passes(rec, "Upper(NAME) == ?", {c.want})) << c.in;
    }
}

TEST(ExprText, LongResultsOutgrowTheScratchBuffer) {
    std::string rec = people().make({{"NAME", "ab"}});
    std::string big(3000, 'x');
    // The first mark takes the first value and the second the other, here the same 3000 letters.
    // Upper must cover the joined text, field padding included: 3000 capitals, AB and 18 blanks,
    // then the second value and the last two letters unchanged, 6022 bytes in all.
    Value v = people().eval(rec, "Upper(? + NAME) + ? + Left(NAME, 2)", {big, big});
    EXPECT_EQ(v.text(), std::string(3000, 'X') + "AB" + std::string(18, ' ') + big + "ab");
}

// Binary floating point would make 0.3 - 0.1 slightly less than 0.2, and several of these cases
// would turn over. Literals keep their own decimals even where the field has two: 0.299 is not
// rounded to 0.30 before it is compared with QTY.
TEST(ExprNumber, ExactDecimalArithmetic) {
    std::string rec = people().make({{"QTY", dec("0.3")}, {"DONE", dec("0.1")}});
    expectAll(rec, {
                       {"QTY - DONE = 0.2", true},
                       {"QTY - 0.1 == .2", true},
                       {"QTY - DONE > 0.2", false},
                       {"QTY - DONE > 0", true},
                       {"QTY > .29", true},
                       {"QTY = 0.299", false},  // more decimals than the field: no rounding
                       {"QTY < 0.301", true},
                       {"QTY > 0.2999", true},
                       {"QTY <> 0.3", false},
                       {"QTY # 0.30", false},
                       {"QTY >= 0.3 .AND. QTY <= 0.3", true},
                       {"-QTY < 0", true},
                       {"- -QTY = 0.3", true},
                       {"+QTY = 0.3", true},
                       {"DONE - QTY = -0.2", true},
                       {"DONE + DONE + DONE = QTY", true},
                       {"12 + 3.5 = 15.5", true},
                   });
}

// Zero is the value and not a missing one: a blank quantity equals 0 and passes a range that
// includes it, and the difference of two blank fields is not above 0.
TEST(ExprNumber, BlankFieldsReadAsZero) {
    std::string rec = people().make({});
    expectAll(rec, {
                       {"QTY = 0", true},
                       {"QTY - DONE > 0", false},
                       {"QTY >= 0 .AND. QTY <= 0", true},
                   });
}

// Files written by other programs hold field texts in other shapes; a
// comparison reads them the same whether written "FIELD op value" or over a
// computed operand.
TEST(ExprStoredBytes, OddFieldTextsReadTheSameEitherWay) {
    const Records& t = people();
    // Puts bytes into a field without the codec, which would write them in its own form. The raw
    // text must be exactly as long as the field: replace would otherwise lengthen or shorten the
    // record and shift the fields after it.
    auto withRaw = [&](const char* field, std::string_view raw) {
        std::string rec = t.make({});
        const Field& f = t.s[t.s.require(field)];
        rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), raw);
        return rec;
    };
    // Seven operators together pin the value down: an operand that reads slightly too high or too
    // low would pass some of them but fail others. The value is bound through "?" so that its type
    // is certain and no quoting is needed.
    auto expectEqualTo = [&](const std::string& rec, const char* operand, const Value& v) {
        struct {
            const char* op;
            bool want;
        } ops[] = {{"=", true}, {"==", true}, {">=", true}, {"<=", true}, {"<>", false}, {"<", false}, {">", false}};
        for (const auto& o : ops)
            EXPECT_EQ(t.passes(rec, std::string(operand) + " " + o.op + " ?", {v}), o.want) << operand << ' ' << o.op;
    };
    // The point in the bytes decides, not the field's declared decimals: "12345678" is read as
    // that whole number and not as 123456.78, and " -12.345" keeps its three decimals in a field
    // declared with two. Blanks may stand on either side. Bytes that spell no plain number, such
    // as asterisks, an exponent or NULs, count as zero.
    struct {
        std::string raw;  // the 8 bytes of QTY, an N(8,2) field
        const char* value;
    } numbers[] = {
        {"   12.50", "12.5"}, {"    12.5", "12.5"},     {"      .5", "0.5"},   {"-0.50   ", "-0.5"},
        {"  -12.50", "-12.5"}, {"12345678", "12345678"}, {" -12.345", "-12.345"}, {"        ", "0"},
        {"********", "0"},     {"  1e3   ", "0"},        {std::string(8, '\0'), "0"},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE("QTY bytes '" + n.raw + "'");
        std::string rec = withRaw("QTY", n.raw);
        expectEqualTo(rec, "QTY", dec(n.value));
        expectEqualTo(rec, "QTY + 0", dec(n.value));
    }
    // Eight digits are not enough for a date. 29 February 2023, month 13 and year 0 are read as
    // the empty date, as are blanks and a text with a digit missing. Adding 0 must leave an empty
    // date empty and not turn it into some day.
    struct {
        const char* raw;  // the 8 bytes of DAY
        Date value;
    } dates[] = {
        {"20210315", dmy(15, 3, 2021)}, {"20240229", dmy(29, 2, 2024)}, {"99991231", dmy(31, 12, 9999)},
        {"00010101", dmy(1, 1, 1)},     {"20230229", Date{}},           {"20211301", Date{}},
        {"2021031 ", Date{}},           {"00000101", Date{}},           {"        ", Date{}},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(std::string("DAY bytes '") + d.raw + "'");
        std::string rec = withRaw("DAY", d.raw);
        expectEqualTo(rec, "DAY", d.value);
        expectEqualTo(rec, "DAY + 0", d.value);
    }
    // Text padded with NULs instead of blanks.
    std::string rec = withRaw("NAME", std::string("ROSSI") + std::string(15, '\0'));
    // For == to hold, the NULs after the name have to count as trailing blanks do. Left(NAME, 20)
    // returns the entire field as a computed text, so the same bytes are compared by the other
    // route.
    expectEqualTo(rec, "NAME", "ROSSI");
    expectEqualTo(rec, "Left(NAME, 20)", "ROSSI");
    // A logical stored as 'y' or '?'.
    struct {
        char raw;
        bool value;
    } flags[] = {{'T', true}, {'y', true}, {'F', false}, {'?', false}, {' ', false}};
    // A small y counts as true just as T does, while '?' and a blank count as false. Joining with
    // .F. through .OR. keeps the value but makes the operand a computed one.
    for (const auto& f : flags) {
        SCOPED_TRACE(std::string("ACTIVE byte '") + f.raw + "'");
        std::string r = withRaw("ACTIVE", std::string(1, f.raw));
        EXPECT_TRUE(t.passes(r, "ACTIVE = ?", {f.value}));
        EXPECT_FALSE(t.passes(r, "ACTIVE <> ?", {f.value}));
        EXPECT_TRUE(t.passes(r, "(ACTIVE .OR. .F.) == ?", {f.value}));
        EXPECT_TRUE(t.passes(r, "(ACTIVE .OR. .F.) # ?", {!f.value}));
    }
}

// An empty date lies below all others, so it fails a range's lower bound but passes DAY <
// CTOD('01/01/0001'), and <> is true for it against any real day. Adding or taking days leaves it
// empty, which is why DAY - 1 still equals CTOD(''). A day that does not exist, 31/02/2021, turns
// into the empty date without an error. The difference of two dates is a number of days.
TEST(ExprDate, CtodRangesAndEmptyDates) {
    std::string rec = people().make({{"DAY", dmy(15, 3, 2021)}});
    std::string none = people().make({});
    struct {
        const char* text;
        bool onDay, onEmpty;
    } cases[] = {
        {"DAY >= CTOD('01/01/2021') .AND. DAY <= CTOD('31/12/2021')", true, false},
        {"DAY >= CTOD('15/03/2021') .AND. DAY <= CTOD('15/03/2021')", true, false},
        {"DAY > CTOD('15/03/2021')", false, false},
        {"DAY = CTOD('15/03/21')", true, false},
        {"DAY == CTOD('15/3/2021')", true, false},
        {"DAY <> CTOD('15/03/2021')", false, true},
        {"DAY = CTOD('')", false, true},
        {"DAY = CTOD('  /  /    ')", false, true},
        {"DAY < CTOD('01/01/0001')", false, true},  // the empty date is below every date
        {"DAY - CTOD('14/03/2021') = 1", true, false},
        {"DAY + 1 = CTOD('16/03/2021')", true, false},
        {"1 + DAY = CTOD('16/03/2021')", true, false},
        {"DAY - 15 = CTOD('28/02/2021')", true, false},
        {"DAY - 1 = CTOD('')", false, true},
        {"CTOD('31/02/2021') = CTOD('')", true, true},
        {"DAY >= CTOD(?) .AND. DAY <= CTOD(?)", true, false},
    };
    for (const auto& c : cases) {
        std::vector<Value> params;
        // Values go only to the text with marks, because a value without a mark is refused when
        // the text is compiled.
        if (std::strchr(c.text, '?')) params = {"01/03/2021", "31/03/2021"};
        EXPECT_EQ(people().passes(rec, c.text, params), c.onDay) << c.text;
        EXPECT_EQ(people().passes(none, c.text, params), c.onEmpty) << c.text;
    }
}

// Two-digit years up to 59 fall in the 2000s and from 60 on in the 1900s, the same window as typed
// dates. Other separators or impossible days give an empty date, so a filter over them runs
// without failing.
TEST(ExprDate, CtodTwoDigitYearWindowAndInvalidText) {
    struct {
        const char* text;
        Date want;
    } cases[] = {
        {"01/01/00", dmy(1, 1, 2000)},  {"31/12/59", dmy(31, 12, 2059)}, {"01/01/60", dmy(1, 1, 1960)},
        {"29/02/2024", dmy(29, 2, 2024)}, {"29/02/2023", Date{}},       {"2021-03-15", Date{}},
        {"32/01/2021", Date{}},         {"", Date{}},
    };
    std::string rec = people().make({});
    for (const auto& c : cases) EXPECT_EQ(people().eval(rec, "CTOD(?)", {c.text}).date(), c.want) << c.text;
}

// .NOT. takes in a whole comparison: .NOT. NAME = 'A' negates the result of =, not the name. It
// binds tighter than .AND., which binds tighter than .OR., so .T. .OR. .F. .AND. .F. is true until
// brackets change the grouping. Operators and constants may be in either case, and .Y. and .N.
// mean the same as .T. and .F. here.
TEST(ExprLogical, ComparisonsAndPrecedence) {
    std::string on = people().make({{"ACTIVE", true}, {"NAME", "A"}});
    std::string blank = people().make({{"NAME", "B"}});
    struct {
        const char* text;
        bool onOn, onBlank;
    } cases[] = {
        {"ACTIVE", true, false},
        {"ACTIVE = .T.", true, false},
        {"ACTIVE == .t.", true, false},
        {"ACTIVE <> .F.", true, false},
        {"ACTIVE != .y.", false, true},
        {"ACTIVE # .N.", true, false},
        {".NOT. ACTIVE", false, true},
        {".not. .NOT. ACTIVE", true, false},
        {"NAME = 'A' .and. ACTIVE", true, false},
        {"NAME = 'A' .Or. NAME = 'B'", true, true},
        {".T. .OR. .F. .AND. .F.", true, true},  // .AND. binds tighter
        {"(.T. .OR. .F.) .AND. .F.", false, false},
        {".NOT. NAME = 'A' .AND. .NOT. ACTIVE", false, true},
        {"ACTIVE = (NAME = 'A')", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(people().passes(on, c.text), c.onOn) << c.text;
        EXPECT_EQ(people().passes(blank, c.text), c.onBlank) << c.text;
    }
}

TEST(ExprMemo, ReadsThroughTheRecordView) {
    std::string rec = people().make({});
    // The record holds no memo text; it is fetched through the view's reader, which is given the
    // field's index. The second term is true for any name, so the result depends on the memo
    // alone.
    Expr e = Expr::compile("'prezzo' $ NOTES .AND. NAME = ''", people().s);
    RecordView withMemo{&people().s, rec.data(), [](int field) {
                            EXPECT_EQ(field, 6);
                            return std::string("nota: prezzo speciale");
                        }};
    EXPECT_TRUE(e.test(withMemo));
    EXPECT_FALSE(e.test(people().view(rec)));
    EXPECT_TRUE(Expr::compile("NOTES == ''", people().s).test(people().view(rec)));
}

// A bound value is compared as plain bytes and is not read as part of the expression, whatever
// quotes or operators it holds. Each name must find its own record and no other, including the one
// that is the beginning of another and the one spelled like a condition. The second text sends
// both sides through Upper to cover a value inside a function call.
TEST(ExprParams, QuotesInValuesSelectExactlyTheirRecord) {
    const char* names[] = {"D'Amico \"Srl\"", "D'Amico", "O\"Brien", "D", "' .OR. .T. .OR. '"};
    std::vector<std::string> recs;
    for (const char* n : names) recs.push_back(people().make({{"NAME", n}}));
    for (const char* n : names) {
        for (const char* text : {"NAME == ?", "Upper(NAME) == Upper(?)"}) {
            Expr e = Expr::compile(text, people().s, {n});
            std::vector<std::string> hits;
            for (size_t i = 0; i < recs.size(); ++i)
                if (e.test(people().view(recs[i]))) hits.push_back(names[i]);
            EXPECT_EQ(hits, std::vector<std::string>{n}) << text << " with " << n;
        }
    }
    // "begins with" still holds for a value with quotes.
    EXPECT_TRUE(people().passes(recs[0], "NAME = ? .AND. ACTIVE = ?", {"D'Amico \"", false}));
}

// A mark has no type of its own; it takes that of the value given for it. Numbers match by value,
// so 2.50 finds a stored 2.5, and one different day is enough to make the chain false.
TEST(ExprParams, ParamsTakeTheirOwnType) {
    std::string rec = people().make({{"QTY", dec("2.5")}, {"DAY", dmy(1, 2, 2022)}, {"ACTIVE", true}});
    expectAll(rec, {{"QTY = ? .AND. DAY = ? .AND. ACTIVE = ?", true}}, {dec("2.50"), dmy(1, 2, 2022), true});
    expectAll(rec, {{"QTY = ? .AND. DAY = ? .AND. ACTIVE = ?", false}}, {dec("2.5"), dmy(2, 2, 2022), true});
}

// Positions count characters from 0. An unclosed quote is reported where it opens, a missing
// operand or bracket at the end of the text, a wrong number of arguments at the function's name
// and a wrong argument type at the argument. Operators with unsuitable operands are reported at
// the operator, so NAME = 1 gives 5. A mark without a value is reported at the mark, a value
// without a mark at the end of the text.
TEST(ExprErrors, PositionsAndCodes) {
    struct {
        const char* text;
        std::vector<Value> params;
        ErrorCode code;
        int pos;
    } cases[] = {
        {"NAME = 'abc", {}, ErrorCode::Syntax, 7},
        {"NAME = \"abc'", {}, ErrorCode::Syntax, 7},
        {"NAME = ", {}, ErrorCode::Syntax, 7},
        {"(NAME = 'A'", {}, ErrorCode::Syntax, 11},
        {"NAME = 'A')", {}, ErrorCode::Syntax, 10},
        {"NAME = 'A' ACTIVE", {}, ErrorCode::Syntax, 11},
        {"Left(NAME)", {}, ErrorCode::Syntax, 0},
        {"ACTIVE .AND. Upper(NAME, 1) = ''", {}, ErrorCode::Syntax, 13},
        {"Left(NAME, 2", {}, ErrorCode::Syntax, 12},
        {"Foo(NAME) = ''", {}, ErrorCode::Syntax, 0},
        {"NAME = ?", {}, ErrorCode::Syntax, 7},
        {"NAME = ? .OR. NAME = ?", {"A"}, ErrorCode::Syntax, 21},
        {"NAME = 'A'", {"A"}, ErrorCode::Syntax, 10},
        {"NAME = 'A' .XOR. ACTIVE", {}, ErrorCode::Syntax, 11},
        {"NAME = 'A' .AND ACTIVE", {}, ErrorCode::Syntax, 11},
        {"NAME @ 'A'", {}, ErrorCode::Syntax, 5},
        {"NAME = 'A' .AND. !ACTIVE", {}, ErrorCode::Syntax, 17},
        {"NAMEX = 'A'", {}, ErrorCode::UnknownField, 0},
        {"ACTIVE .AND. nope", {}, ErrorCode::UnknownField, 13},
        {"NAME = 1", {}, ErrorCode::TypeMismatch, 5},
        {"QTY > '1'", {}, ErrorCode::TypeMismatch, 4},
        {"DAY >= '01/01/2021'", {}, ErrorCode::TypeMismatch, 4},
        {"NAME == ?", {Value(dec("1"))}, ErrorCode::TypeMismatch, 5},
        {"QTY + NAME = 1", {}, ErrorCode::TypeMismatch, 4},
        {"NAME - 'A' = ''", {}, ErrorCode::TypeMismatch, 5},
        {"DAY + DAY = DAY", {}, ErrorCode::TypeMismatch, 4},
        {"-NAME = ''", {}, ErrorCode::TypeMismatch, 0},
        {"ACTIVE .AND. NAME", {}, ErrorCode::TypeMismatch, 7},
        {"NAME .OR. ACTIVE", {}, ErrorCode::TypeMismatch, 5},
        {".NOT. QTY", {}, ErrorCode::TypeMismatch, 0},
        {"ACTIVE < .T.", {}, ErrorCode::TypeMismatch, 7},
        {"QTY $ 'abc'", {}, ErrorCode::TypeMismatch, 4},
        {"Upper(QTY) = ''", {}, ErrorCode::TypeMismatch, 6},
        {"Left(NAME, '2') = ''", {}, ErrorCode::TypeMismatch, 11},
        {"CTOD(DAY) = DAY", {}, ErrorCode::TypeMismatch, 5},
    };
    for (const auto& c : cases) {
        try {
            // Compiling alone has to find these errors; no record is needed, so a bad filter is
            // refused before a table is read.
            Expr::compile(c.text, people().s, c.params);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << c.text << ": " << e.what();
            EXPECT_EQ(e.position(), c.pos) << c.text << ": " << e.what();
            // The position is also part of the message, so a user who sees nothing but the text
            // can still find the place.
            EXPECT_NE(std::string(e.what()).find("posizione " + std::to_string(c.pos)), std::string::npos)
                << e.what();
        }
    }
}

// Arithmetic beyond what a value holds is an error at its operator, found
// when compiled where no field is read, else when the record is evaluated.
TEST(ExprErrors, OverflowIsAnErrorAtItsOperator) {
    // The position is that of the operator and not of the large operand. 38 nines take places 0 to
    // 37, a blank follows, so the + stands at 39; with a minus sign in front everything moves by
    // one to 40. The date cases include steps beyond a 32-bit day count and steps of 38 digits,
    // which must be refused and not cut down to a smaller number of days.
    const std::string nines(38, '9');
    std::string rec = people().make({{"DAY", dmy(31, 12, 2020)}, {"QTY", dec("1.5")}});
    struct Overflow {
        std::string text;
        std::vector<Value> params;
        int pos;
    } cases[] = {
        {"DAY + 2147483647 = DAY", {}, 4},
        {"DAY - 2147483647 = DAY", {}, 4},
        {"2147483647 + DAY = DAY", {}, 11},
        {"DAY + 3000000 = DAY", {}, 4},  // past 31/12/9999
        {"DAY + ? = DAY", {Value(Decimal::parse(nines).value())}, 4},
        {"DAY - ? = DAY", {Value(-Decimal::parse(nines).value())}, 4},
        {nines + " + 1 > 0", {}, 39},
        {"QTY + " + nines + " > 0", {}, 4},
        {"-" + nines + " - 1 < 0", {}, 40},
        {"QTY - ? < 0", {Value(-Decimal::parse(nines).value())}, 4},
        {"? + ? > 0", {Value(Decimal::parse(nines).value()), Value(dec("0.5"))}, 2},
    };
    for (const auto& c : cases) {
        try {
            // Both compiling and testing happen inside the try, since a constant sum fails in the
            // first and one with a field in the second.
            people().passes(rec, c.text, c.params);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TooWide) << c.text << ": " << e.what();
            EXPECT_EQ(e.position(), c.pos) << c.text << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("posizione " + std::to_string(c.pos)), std::string::npos)
                << e.what();
        }
    }
    // At the edges themselves the values are exact.
    EXPECT_EQ(people().eval(rec, "DAY + 2914269").date(), dmy(31, 12, 9999));
    // From 31/12/2020 it is 737789 days back to 01/01/0001, and the line above goes 2914269 days
    // forward to 31/12/9999. One day more either way would leave the calendar.
    EXPECT_EQ(people().eval(rec, "DAY - 737789").date(), dmy(1, 1, 1));
    // Sums run from left to right, so the 1 is taken off before it is added and the middle value
    // fits. In the other order the first step would already need 39 digits.
    EXPECT_EQ(people().eval(rec, nines + " - 1 + 1").number(), Decimal::parse(nines).value());
    // A comparison must not fail even where bringing both sides to 18 decimals would go far beyond
    // 38 digits.
    EXPECT_TRUE(people().passes(rec, nines + " > 0.000000000000000001"));
    EXPECT_TRUE(people().passes(rec, "-" + nines + " < -0.000000000000000001"));
}

TEST(ExprErrors, NestingBeyondItsLimitIsASyntaxErrorNotACrash) {
    std::string rec = people().make({{"QTY", dec("2")}, {"ACTIVE", true}});
    // Repeats the opening part n times before the inner text and the closing part n times after
    // it. Prefix operators pass an empty closing part: two times ".NOT. " around ACTIVE gives
    // ".NOT. .NOT. ACTIVE".
    auto nested = [](int n, const std::string& open, const std::string& inner, const std::string& close) {
        std::string t;
        for (int i = 0; i < n; ++i) t += open;
        t += inner;
        for (int i = 0; i < n; ++i) t += close;
        return t;
    };
    // Joins n copies of a term with n - 1 operators, so a chain of 3 has two plus signs. Such a
    // text is long without a single bracket.
    auto chain = [](int n, const std::string& term, const std::string& op) {
        std::string t = term;
        for (int i = 1; i < n; ++i) t += op + term;
        return t;
    };
    // Well within the limits these still work.
    EXPECT_TRUE(people().passes(rec, nested(150, "(", "QTY = 2", ")")));
    EXPECT_TRUE(people().passes(rec, nested(150, ".NOT. ", "ACTIVE", "")));
    // 1500 terms of 2 give 3000, so a long sum is not only accepted but also added up in full.
    EXPECT_EQ(people().eval(rec, chain(1500, "QTY", " + ")).number(), Decimal(3000));
    // Each way of building depth is tried far beyond its limit: brackets, signs, .NOT., function
    // calls, and long chains of sums and of .OR. terms. A parser or evaluator that calls itself
    // once per level could run out of stack on these, which would end the whole test program; an
    // Error can be caught and shown.
    for (const std::string& text : {nested(10000, "(", "QTY = 2", ")"), nested(10000, "-", "QTY", "") + " = 2",
                                    nested(10000, ".NOT. ", "ACTIVE", ""), nested(10000, "Upper(", "NAME", ")") + " = ''",
                                    chain(100000, "QTY", " + ") + " > 0", chain(100000, "ACTIVE", " .OR. ")}) {
        try {
            people().passes(rec, text);
            ADD_FAILURE() << "no error for a text of " << text.size() << " characters";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Syntax) << e.what();
            // The test asks only for some position in the text, so the limits can be changed
            // without editing it.
            EXPECT_GE(e.position(), 0) << e.what();
            EXPECT_NE(std::string(e.what()).find("posizione"), std::string::npos) << e.what();
        }
    }
}

// An expression's type is known once it is compiled, and eval returns a value of that type: the
// key made from bianchi is the text BIAN. test has no meaning for it and throws instead of
// treating some texts as true.
TEST(ExprKeys, NonLogicalEvaluatesButDoesNotTest) {
    std::string rec = people().make({{"NAME", "bianchi"}, {"QTY", dec("4.25")}, {"DAY", dmy(2, 1, 2023)}});
    Expr key = Expr::compile("Upper(Left(NAME, 4))", people().s);
    EXPECT_EQ(key.type(), Type::Text);
    EXPECT_EQ(key.eval(people().view(rec)), Value("BIAN"));
    try {
        key.test(people().view(rec));
        ADD_FAILURE() << "test() of a text expression";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
    }
    EXPECT_EQ(people().eval(rec, "QTY - 0.25").number(), Decimal(4));
    EXPECT_EQ(people().eval(rec, "DAY + 30").date(), dmy(1, 2, 2023));
    EXPECT_EQ(people().eval(rec, "QTY > 4").logical(), true);
}

// An empty expression lets every record pass, so a table without a filter needs no special case.
// Text made of blanks alone counts as empty too.
TEST(ExprBasics, EmptyExpressionAndCopies) {
    std::string rec = people().make({{"NAME", "X"}});
    EXPECT_TRUE(Expr().empty());
    EXPECT_TRUE(Expr().test(people().view(rec)));
    Expr blank = Expr::compile("  ", people().s);
    EXPECT_TRUE(blank.empty());
    EXPECT_TRUE(blank.test(people().view(rec)));

    // The copy is used after its source has gone out of scope, so it may not lean on anything the
    // source owned, be it the text, the compiled form or the bound values. The move that follows
    // must carry all of it over as well.
    Expr copy;
    {
        Expr e = Expr::compile("NAME = ?", people().s, {"X"});
        copy = e;
    }
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy.text(), "NAME = ?");
    EXPECT_EQ(copy.params(), std::vector<Value>{"X"});
    EXPECT_TRUE(copy.test(people().view(rec)));
    Expr moved = std::move(copy);
    EXPECT_TRUE(moved.test(people().view(rec)));
}

// Brackets and .AND. appear only when both sides have a text; otherwise the other side comes back
// unchanged, without a stray operator. The values of a are placed before those of b, because marks
// take their values from left to right.
TEST(ExprBasics, AndFiltersKeepsParameterOrder) {
    struct {
        FilterText a, b, want;
    } cases[] = {
        {{"NAME = ?", {"A"}}, {"QTY > ?", {1}}, {"(NAME = ?) .AND. (QTY > ?)", {"A", 1}}},
        {{"", {}}, {"QTY > ?", {1}}, {"QTY > ?", {1}}},
        {{"NAME = ?", {"A"}}, {"", {}}, {"NAME = ?", {"A"}}},
        {{"", {}}, {"", {}}, {"", {}}},
    };
    for (const auto& c : cases) {
        FilterText r = andFilters(c.a, c.b);
        EXPECT_EQ(r.text, c.want.text);
        EXPECT_EQ(r.params, c.want.params) << r.text;
    }
    // The combination binds each value to its own mark: .OR. inside a stays inside.
    std::string rec = people().make({{"NAME", "B"}, {"QTY", dec("5")}});
    for (const char* bound : {"9", "1"}) {
        // The record has QTY 5, so a bound of 9 must reject it and a bound of 1 accept it. The
        // third value has to reach the third mark; a text bound to QTY would be a type error. The
        // brackets matter because .AND. binds tighter than .OR. and would otherwise apply to the
        // second name alone.
        FilterText f = andFilters({"NAME = ? .OR. NAME = ?", {"A", "B"}}, {"QTY > ?", {Value(dec(bound))}});
        EXPECT_EQ(people().passes(rec, f.text, f.params), std::string(bound) == "1") << bound;
    }
}


// Every filter and calculated-column text the program uses, on tables shaped
// like the installed ones, each against records that show what it must mean.
// Values the forms compose into a filter are bound through "?".
TEST(ExprFilterTexts, EachMeansWhatItsFormNeeds) {
    // Each structure lists just the fields its filters use. Compiling against it also checks the
    // names: a misspelt field in a filter text ends in an unknown field error.
    const Records anagra({{"CODICE_AN", 'N', 6}, {"TIPO_AN", 'C', 1}, {"RAGSOC_AN", 'C', 30}, {"ATTIVA", 'L'}});
    const Records ricmat({{"NUMERO_RI", 'N', 10},
                          {"N_RIGA_RI", 'C', 3},
                          {"CODICE_RI", 'C', 15},
                          {"QTA_RICHI", 'N', 10, 1},
                          {"QTA_EVASA", 'N', 10, 1},
                          {"QTA_EVADIB", 'N', 10, 1}});
    const Records staging({{"CODPROD", 'C', 16}, {"SELEZIO", 'L'}});
    const Records ddtdli({{"N_COMMESSA", 'N', 10},
                          {"N_DOC", 'N', 10},
                          {"N_FATT", 'N', 10},
                          {"TIPO_DOC", 'C', 3},
                          {"TIPO_FATT", 'C', 3},
                          {"STAMP_DDT", 'L'},
                          {"STAMP_FATT", 'L'},
                          {"SEL_DOC", 'L'},
                          {"IMPONI_TOT", 'N', 12, 2},
                          {"IMPOSTA", 'N', 12, 2}});
    const Records righe({{"CODICE_DE", 'N', 6},
                         {"N_DOC", 'N', 10},
                         {"N_FATT", 'N', 10},
                         {"FLAG_MO", 'L'},
                         {"FLAG_EX", 'L'},
                         {"FATTURARE", 'L'},
                         {"S", 'L'}});
    const Records presenze({{"COD_DIPEND", 'C', 16}, {"GIORNO", 'D'}, {"COMMESSA", 'N', 10}, {"ORE", 'N', 5, 2}});
    const Records elenMat({{"N_DICH", 'N', 10}, {"SELEZ", 'L'}});
    const Records elenNorme({{"N_DICH", 'N', 10}, {"SELEZIONE", 'L'}});
    const Records normeDef({{"IDNORMA", 'N', 6}, {"GRUPPO", 'N', 3}});
    const Records movime({{"CODICE_SC", 'C', 15}, {"TIPO_MOV", 'C', 1}, {"DATA_SC", 'D'}, {"N_RICH_SC", 'N', 10}});
    const Records magazzi({{"CODICE", 'C', 15},
                           {"SCORTA", 'N', 10, 1},
                           {"QTA_DISP", 'N', 10, 1},
                           {"QTA_PRENO", 'N', 10, 1},
                           {"ORDINATO", 'N', 10, 1}});
    const Records rigOrd({{"NUMERO_OR", 'N', 10},
                          {"FORNITORE", 'C', 30},
                          {"STAMPATO", 'L'},
                          {"QTA_RICHI", 'N', 10, 1},
                          {"QTA_EVASA", 'N', 10, 1}});
    const Records dipend({{"COD_FISC", 'C', 16}, {"COGNOME", 'C', 30}, {"NOME", 'C', 30}});
    const Records elenComm({{"NUMERO_CO", 'N', 10}, {"APERTA_CO", 'L'}});
    const Records reports({{"NOME_REP", 'C', 20}, {"FILE_REP", 'C', 60}});
    const Records rigPrev({{"NUMERO_PRE", 'N', 10},
                           {"IMPORTO_MA", 'N', 12, 2},
                           {"IMPORTO_MO", 'N', 12, 2},
                           {"IMPORTO_EX", 'N', 12, 2}});

    // The wanted result is a Value and not a bool, because the calculated columns at the end of
    // the table give numbers.
    struct Row {
        Values fields;
        Value want;
    };
    // The table is held by reference, so the structures above must live as long as the cases. The
    // values in params follow the order of the marks in the text.
    struct FilterCase {
        const Records& table;
        const char* text;
        std::vector<Value> params;
        std::vector<Row> rows;
    };

    // These are Values already, so the rows below can be written with a single letter.
    const Value T = true, F = false;
    // Holds both kinds of quote, so no quoted literal could spell it; the order filter has to bind
    // it through "?".
    const char* supplier = "L'Elettrica \"Due\" Srl";
    const char* taxCode = "RSSMRA80A01H501U";
    // Transport-document headers: kind, printed, number.
    const Values ddtToPrint{{"TIPO_DOC", "DDT"}, {"N_DOC", 4}};
    // Stamp fields left out of a header are blank and read as false, which makes it one still to
    // be printed. In the same way a header without N_DOC or N_FATT has number 0 and is dropped by
    // the > 0 term of the lists.
    const Values dliToPrint{{"TIPO_DOC", "DLI"}, {"N_DOC", 5}};
    const Values ddtPrinted{{"TIPO_DOC", "DDT"}, {"STAMP_DDT", true}, {"N_DOC", 6}};
    const Values ddtNoNumber{{"TIPO_DOC", "DDT"}};
    // Invoice headers.
    const Values dirToPrint{{"TIPO_FATT", "DIR"}, {"N_FATT", 7}};
    const Values ncToPrint{{"TIPO_FATT", "NC"}, {"N_FATT", 8}};
    const Values difPrinted{{"TIPO_FATT", "DIF"}, {"STAMP_FATT", true}, {"N_FATT", 9}};
    const Values dirNoNumber{{"TIPO_FATT", "DIR"}};
    // Attendance days.
    const Values day12{{"COD_DIPEND", taxCode}, {"COMMESSA", 12}, {"GIORNO", dmy(3, 5, 2022)}};
    // The last day of May tests that the upper bound belongs to the range, and 30 April, the day
    // before it starts, that nothing earlier slips in. The row without a job number reads as job
    // 0.
    const Values day15{{"COD_DIPEND", taxCode}, {"COMMESSA", 15}, {"GIORNO", dmy(31, 5, 2022)}};
    const Values dayNoJob{{"COD_DIPEND", taxCode}, {"GIORNO", dmy(4, 5, 2022)}};
    const Values day12Before{{"COD_DIPEND", taxCode}, {"COMMESSA", 12}, {"GIORNO", dmy(30, 4, 2022)}};
    const Values otherEmployee{{"COD_DIPEND", "BNCLRA85B41F205X"}, {"COMMESSA", 12}, {"GIORNO", dmy(3, 5, 2022)}};
    // Two job numbers and then the bounds as text, in the order of the marks; CTOD in the filter
    // turns the last two into dates.
    const std::vector<Value> jobsAndMay = {12, 15, "01/05/2022", "31/05/2022"};

    // The rows are chosen to fail by one term at a time, so a term that is dropped or read wrongly
    // shows up. Numbers match as a whole: GRUPPO = 30 takes neither 3 nor 300, and request 1200 is
    // not request 120. Names looked up with = do match by their beginning, as the report registry
    // needs. Spacing is kept as the forms write it, including .AND.N_DOC without a blank. A
    // constant .F. inside a chain makes the list empty.
    const FilterCase cases[] = {
        // Partner kinds, active partners.
        {anagra, "TIPO_AN == 'C'", {}, {{{{"TIPO_AN", "C"}}, T}, {{{"TIPO_AN", "F"}}, F}, {{}, F}}},
        {anagra, "TIPO_AN == 'F'", {}, {{{{"TIPO_AN", "F"}}, T}, {{{"TIPO_AN", "C"}}, F}}},
        {anagra, "TIPO_AN == 'P'", {}, {{{{"TIPO_AN", "P"}}, T}, {{{"TIPO_AN", "F"}}, F}}},
        {anagra, "TIPO_AN = 'C' .and. ATTIVA = .T.", {},
         {{{{"TIPO_AN", "C"}, {"ATTIVA", true}}, T},
          {{{"TIPO_AN", "C"}, {"ATTIVA", false}}, F},
          {{{"TIPO_AN", "F"}, {"ATTIVA", true}}, F}}},
        {anagra, "TIPO_AN = 'P'", {}, {{{{"TIPO_AN", "P"}}, T}, {{{"TIPO_AN", "C"}}, F}, {{}, F}}},
        {anagra, "ATTIVA = .T.", {}, {{{{"ATTIVA", true}}, T}, {{}, F}}},
        // Request rows: open, one row, fulfillable.
        {ricmat, "QTA_RICHI - QTA_EVASA > 0", {},
         {{{{"QTA_RICHI", dec("5")}, {"QTA_EVASA", dec("2.5")}}, T},
          {{{"QTA_RICHI", dec("0.3")}, {"QTA_EVASA", dec("0.3")}}, F},
          {{{"QTA_RICHI", dec("2")}, {"QTA_EVASA", dec("2.1")}}, F},
          {{}, F}}},
        {ricmat, "QTA_RICHI - QTA_EVASA > 0 .AND. NUMERO_RI = ? .AND. N_RIGA_RI == ?", {120, "002"},
         {{{{"NUMERO_RI", 120}, {"N_RIGA_RI", "002"}, {"QTA_RICHI", dec("3")}}, T},
          {{{"NUMERO_RI", 120}, {"N_RIGA_RI", "003"}, {"QTA_RICHI", dec("3")}}, F},
          {{{"NUMERO_RI", 1200}, {"N_RIGA_RI", "002"}, {"QTA_RICHI", dec("3")}}, F},
          {{{"NUMERO_RI", 120}, {"N_RIGA_RI", "002"}, {"QTA_RICHI", dec("3")}, {"QTA_EVASA", dec("3")}}, F}}},
        {ricmat, "NUMERO_RI = ? .AND. N_RIGA_RI == ?", {120, "002"},
         {{{{"NUMERO_RI", 120}, {"N_RIGA_RI", "002"}}, T}, {{{"NUMERO_RI", 12}, {"N_RIGA_RI", "002"}}, F}}},
        {ricmat, "QTA_EVADIB > 0 .AND. NUMERO_RI = ?", {120},
         {{{{"NUMERO_RI", 120}, {"QTA_EVADIB", dec("0.1")}}, T},
          {{{"NUMERO_RI", 120}}, F},
          {{{"NUMERO_RI", 121}, {"QTA_EVADIB", dec("1")}}, F}}},
        {ricmat, "QTA_RICHI - QTA_EVASA > 0 .AND. QTA_EVADIB > 0", {},
         {{{{"QTA_RICHI", dec("4")}, {"QTA_EVASA", dec("1")}, {"QTA_EVADIB", dec("3")}}, T},
          {{{"QTA_RICHI", dec("4")}, {"QTA_EVASA", dec("1")}}, F},
          {{{"QTA_RICHI", dec("4")}, {"QTA_EVASA", dec("4")}, {"QTA_EVADIB", dec("1")}}, F}}},
        // Staging rows picked for export.
        {staging, "SELEZIO == .T.", {}, {{{{"SELEZIO", true}}, T}, {{{"SELEZIO", false}}, F}, {{}, F}}},
        // Job documents: transport documents, invoices, labour rows.
        {ddtdli, "N_DOC > 0", {}, {{ddtToPrint, T}, {ddtNoNumber, F}}},
        {ddtdli, "N_FATT > 0", {}, {{dirToPrint, T}, {dirNoNumber, F}}},
        {righe, "FLAG_MO <> .T.", {}, {{{}, T}, {{{"FLAG_MO", false}}, T}, {{{"FLAG_MO", true}}, F}}},
        {presenze, "COMMESSA <> 0", {}, {{day12, T}, {dayNoJob, F}}},
        {elenMat, "SELEZ = .T.", {}, {{{{"SELEZ", true}}, T}, {{}, F}}},
        {elenNorme, "SELEZIONE = .T.", {}, {{{{"SELEZIONE", true}}, T}, {{}, F}}},
        {normeDef, "GRUPPO = 30", {},
         {{{{"GRUPPO", 30}}, T}, {{{"GRUPPO", 3}}, F}, {{{"GRUPPO", 300}}, F}, {{}, F}}},
        // Pending document rows.
        {righe, "N_DOC = 0 .AND. N_FATT = 0 .AND. FLAG_MO = .F. .AND. FLAG_EX = .F.", {},
         {{{}, T}, {{{"N_DOC", 5}}, F}, {{{"N_FATT", 2}}, F}, {{{"FLAG_MO", true}}, F}, {{{"FLAG_EX", true}}, F}}},
        {righe, "N_FATT = 0 .AND. FATTURARE = .T.", {},
         {{{{"FATTURARE", true}}, T}, {{{"FATTURARE", true}, {"N_FATT", 3}}, F}, {{}, F}}},
        {righe, "S = .T. .AND.N_DOC = 0 .AND. N_FATT = 0 .AND. FLAG_MO = .F. .AND. FLAG_EX = .F.", {},
         {{{{"S", true}}, T}, {{}, F}, {{{"S", true}, {"N_DOC", 1}}, F}}},
        {righe, "N_FATT != 0", {}, {{{{"N_FATT", 3}}, T}, {{}, F}}},
        {righe, "N_DOC = 0", {}, {{{}, T}, {{{"N_DOC", 10}}, F}}},
        {ddtdli, "STAMP_FATT = .T. .AND. N_FATT > 0", {}, {{difPrinted, T}, {dirToPrint, F}, {{{"STAMP_FATT", true}}, F}}},
        // Movements in a date range, both ends included.
        {movime, "DATA_SC >= CTOD(?).AND. DATA_SC <= CTOD(?)", {"05/03/2011", "05/03/2011"},
         {{{{"DATA_SC", dmy(5, 3, 2011)}}, T},
          {{{"DATA_SC", dmy(4, 3, 2011)}}, F},
          {{{"DATA_SC", dmy(6, 3, 2011)}}, F},
          {{}, F}}},
        {movime, "DATA_SC >= CTOD(?).AND. DATA_SC <= CTOD(?)", {"01/01/2000", "21/12/2025"},
         {{{{"DATA_SC", dmy(1, 1, 2000)}}, T}, {{{"DATA_SC", dmy(31, 12, 1999)}}, F}, {{{"DATA_SC", dmy(21, 12, 2025)}}, T}}},
        {movime, "N_RICH_SC <> 0", {}, {{{{"N_RICH_SC", 44}}, T}, {{}, F}}},
        // Transport-document list: printed or not, by kind.
        {ddtdli, "STAMP_DDT = .F.  .AND. N_DOC > 0 ", {},
         {{ddtToPrint, T}, {dliToPrint, T}, {ddtPrinted, F}, {ddtNoNumber, F}}},
        {ddtdli, "STAMP_DDT = .F. .AND. TIPO_DOC = 'DDT' .AND. N_DOC > 0 ", {},
         {{ddtToPrint, T}, {dliToPrint, F}, {ddtPrinted, F}, {ddtNoNumber, F}}},
        {ddtdli, "STAMP_DDT = .F. .AND. TIPO_DOC = 'DLI' .AND. N_DOC > 0 ", {},
         {{ddtToPrint, F}, {dliToPrint, T}, {ddtPrinted, F}}},
        {ddtdli, "STAMP_DDT = .F. .AND. .F. .AND. N_DOC > 0 ", {}, {{ddtToPrint, F}, {dliToPrint, F}}},
        {ddtdli, "STAMP_DDT = .T.  .AND. N_DOC > 0 ", {}, {{ddtToPrint, F}, {ddtPrinted, T}}},
        {ddtdli, "STAMP_DDT = .T. .AND. TIPO_DOC = 'DDT' .AND. N_DOC > 0 ", {}, {{ddtPrinted, T}, {dliToPrint, F}}},
        {ddtdli, "STAMP_DDT = .T. .AND. TIPO_DOC = 'DLI' .AND. N_DOC > 0 ", {}, {{ddtPrinted, F}, {dliToPrint, F}}},
        {ddtdli, "STAMP_DDT = .T. .AND. .F. .AND. N_DOC > 0 ", {}, {{ddtPrinted, F}}},
        // The print run adds the grid's selection to the list filter.
        {ddtdli, "(STAMP_DDT = .F.  .AND. N_DOC > 0 ) .AND. (SEL_DOC = .T.)", {},
         {{{{"N_DOC", 4}, {"SEL_DOC", true}}, T}, {ddtToPrint, F}}},
        // Invoice list: printed or not, invoices or credit notes.
        {ddtdli, "STAMP_FATT = .F. .AND. N_FATT > 0 .AND. (TIPO_FATT = 'DIR' .OR. TIPO_FATT = 'DIF')", {},
         {{dirToPrint, T}, {ncToPrint, F}, {difPrinted, F}, {dirNoNumber, F}}},
        {ddtdli, "STAMP_FATT = .F. .AND. N_FATT > 0 .AND. TIPO_FATT = 'NC'", {},
         {{ncToPrint, T}, {dirToPrint, F}}},
        {ddtdli, "STAMP_FATT = .T. .AND. N_FATT > 0 .AND. (TIPO_FATT = 'DIR' .OR. TIPO_FATT = 'DIF')", {},
         {{difPrinted, T}, {dirToPrint, F}}},
        {ddtdli, "STAMP_FATT = .T. .AND. N_FATT > 0 .AND. TIPO_FATT = 'NC'", {}, {{difPrinted, F}, {ncToPrint, F}}},
        // Articles to order and under stock: 4 - 2 + 5 = 7 is below 10; with 8 ordered, 10 is not.
        {magazzi, "SCORTA - ((QTA_DISP - QTA_PRENO) + ORDINATO) > 0", {},
         {{{{"SCORTA", 10}, {"QTA_DISP", 4}, {"QTA_PRENO", 2}, {"ORDINATO", 5}}, T},
          {{{"SCORTA", 10}, {"QTA_DISP", 4}, {"QTA_PRENO", 2}, {"ORDINATO", 8}}, F},
          {{}, F}}},
        {magazzi, "(QTA_DISP - QTA_PRENO + ORDINATO) < SCORTA", {},
         {{{{"SCORTA", 10}, {"QTA_DISP", 4}, {"QTA_PRENO", 2}, {"ORDINATO", 5}}, T},
          {{{"SCORTA", 10}, {"QTA_DISP", 4}, {"QTA_PRENO", 2}, {"ORDINATO", 8}}, F},
          {{{"SCORTA", dec("0.3")}, {"QTA_DISP", dec("0.1")}, {"ORDINATO", dec("0.2")}}, F}}},
        // Supplier order rows: just sent (name bound as a value), received or not.
        {rigOrd, "STAMPATO = .F. .AND. FORNITORE == ? .AND. NUMERO_OR = ?", {supplier, 17},
         {{{{"FORNITORE", supplier}, {"NUMERO_OR", 17}}, T},
          {{{"FORNITORE", supplier}, {"NUMERO_OR", 17}, {"STAMPATO", true}}, F},
          {{{"FORNITORE", "L'Elettrica"}, {"NUMERO_OR", 17}}, F},
          {{{"FORNITORE", supplier}, {"NUMERO_OR", 18}}, F}}},
        {rigOrd, "QTA_EVASA = 0", {}, {{{}, T}, {{{"QTA_EVASA", dec("0.5")}}, F}}},
        {rigOrd, "QTA_EVASA > 0 .AND. QTA_EVASA < QTA_RICHI", {},
         {{{{"QTA_EVASA", 2}, {"QTA_RICHI", 5}}, T}, {{{"QTA_EVASA", 5}, {"QTA_RICHI", 5}}, F}, {{{"QTA_RICHI", 5}}, F}}},
        {rigOrd, "QTA_RICHI - QTA_EVASA > 0", {},
         {{{{"QTA_RICHI", 5}}, T}, {{{"QTA_EVASA", 2}, {"QTA_RICHI", 5}}, T}, {{{"QTA_EVASA", 5}, {"QTA_RICHI", 5}}, F}}},
        // Employees, job orders, attendance.
        {dipend, "COD_FISC == ?", {taxCode}, {{{{"COD_FISC", taxCode}}, T}, {{{"COD_FISC", "RSSMRA80A01H501"}}, F}}},
        {dipend, "Upper(?) $ COGNOME", {"ross"},
         {{{{"COGNOME", "ROSSI"}}, T}, {{{"COGNOME", "DEI ROSSI"}}, T}, {{{"COGNOME", "BIANCHI"}}, F}}},
        {elenComm, "APERTA_CO = .T.", {}, {{{{"APERTA_CO", true}}, T}, {{}, F}}},
        {elenComm, "APERTA_CO", {}, {{{{"APERTA_CO", true}}, T}, {{{"APERTA_CO", false}}, F}}},
        {presenze, "COD_DIPEND == ?", {taxCode}, {{day12, T}, {otherEmployee, F}}},
        {presenze, "COD_DIPEND == ? .AND. (COMMESSA = ? .OR. COMMESSA = ?) .AND. GIORNO >= CTOD(?) .AND. GIORNO <= CTOD(?)",
         {taxCode, 12, 15, "01/05/2022", "31/05/2022"},
         {{day12, T}, {day15, T}, {dayNoJob, F}, {day12Before, F}, {otherEmployee, F}}},
        {presenze, "(COMMESSA = ? .OR. COMMESSA = ?) .AND. GIORNO >= CTOD(?) .AND. GIORNO <= CTOD(?)", jobsAndMay,
         {{day12, T}, {otherEmployee, T}, {dayNoJob, F}, {day12Before, F}}},
        {presenze, "COD_DIPEND == ? .AND. GIORNO >= CTOD(?) .AND. GIORNO <= CTOD(?)",
         {taxCode, "01/05/2022", "31/05/2022"},
         {{dayNoJob, T}, {day15, T}, {day12Before, F}, {otherEmployee, F}}},
        // Report registry: the first name that begins with the key.
        {reports, "NOME_REP = ?", {"Fattura"},
         {{{{"NOME_REP", "Fattura"}}, T}, {{{"NOME_REP", "FatturaPA"}}, T}, {{{"NOME_REP", "Fatt"}}, F}}},
        // Calculated columns.
        {rigPrev, "IMPORTO_MA + IMPORTO_MO + IMPORTO_EX", {},
         {{{{"IMPORTO_MA", dec("100.10")}, {"IMPORTO_MO", dec("0.20")}, {"IMPORTO_EX", dec("0.70")}}, dec("101")},
          {{}, Decimal{}}}},
        {ddtdli, "IMPOSTA + IMPONI_TOT", {}, {{{{"IMPONI_TOT", dec("1000.10")}, {"IMPOSTA", dec("220.02")}}, dec("1220.12")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Expr e;
        try {
            // Compiled once and then run on all rows of the case, as a filter is over a table. If
            // this fails there is nothing to run, so the loop records the failure and goes on to
            // the next text.
            e = Expr::compile(c.text, c.table.s, c.params);
        } catch (const Error& err) {
            ADD_FAILURE() << err.what();
            continue;
        }
        for (size_t i = 0; i < c.rows.size(); ++i) {
            std::string rec = c.table.make(c.rows[i].fields);
            // eval serves both filters and calculated columns, whereas test would throw on the
            // columns, which are not logical.
            EXPECT_EQ(e.eval(c.table.view(rec)), c.rows[i].want) << "record " << i;
        }
    }
}

}  // namespace

namespace {

// ---- planned .AND. chains and 64-bit arithmetic ---------------------------

// Arithmetic and comparisons over fields at the edges of what 64 bits hold,
// with field texts in every form a file may hold, against the same computed
// with decimals from the field values.
TEST(ExprArithmetic, SixtyFourBitAndDecimalPathsAgreeAtEveryWidth) {
    // The widths lie around the point where a field outgrows a signed 64-bit integer: 18 nines
    // fit, 20 do not. Unequal decimals add to this, since operands must be brought to the same
    // scale first: 18 digits beside a value with six decimals already need 24. Whatever way a sum
    // is computed inside, its result must match the Decimal one.
    struct Widths {
        int aw, ad, bw, bd;
    } widths[] = {
        {8, 2, 8, 2}, {17, 0, 17, 0}, {18, 0, 18, 0}, {9, 9 - 2, 9, 0},  {16, 2, 12, 4},
        {18, 2, 5, 0}, {20, 0, 20, 0}, {20, 4, 3, 1},  {1, 0, 1, 0},      {12, 2, 14, 2},
    };
    // The place of a formula in this list is also the place of its answer in want below, so the
    // two must be changed together.
    const char* formulas[] = {"A - B > 0", "A + B <= ?", "A - B - B >= ?", "-A < B", "A = B", "A - B # ?", "B + ? > A"};
    for (const auto& w : widths) {
        const Records t({{"A", 'N', w.aw, w.ad}, {"B", 'N', w.bw, w.bd}});
        const Field& fa = t.s[0];
        const Field& fb = t.s[1];
        // Texts for a field of width n, decimals d: the largest and smallest
        // it can spell, plain ones, fewer or more decimals than declared,
        // blanks, garbage.
        auto texts = [](int n, int d) {
            // Each text comes out exactly n characters long, because it is written over a field of
            // that width. For n = 8 and d = 2 the largest with a point is 99999.99: five nines,
            // the point and two more. The text of nines without a point has no decimals at all, so
            // it stands for a value larger than the declared format suggests.
            std::vector<std::string> out;
            const auto un = static_cast<size_t>(n);
            out.push_back(std::string(un, '9'));
            // The conditions on n also protect the subtractions: un is unsigned, so un - 3 for a
            // field of width 1 would wrap to an enormous length. Narrow fields simply get fewer
            // texts.
            if (n > 1) out.push_back("-" + std::string(un - 1, '9'));
            if (d > 0 && n >= d + 2) out.push_back(std::string(un - static_cast<size_t>(d) - 1, '9') + "." + std::string(static_cast<size_t>(d), '9'));
            out.push_back(std::string(un - 1, ' ') + "1");
            out.push_back(std::string(un, ' '));
            if (n >= 3) out.push_back(std::string(un - 3, ' ') + "1.5");
            if (n >= 4) out.push_back(std::string(un - 4, ' ') + ".125");
            if (n >= 2) out.push_back(std::string(un - 2, ' ') + "-0");
            out.push_back(std::string(un, '*'));
            if (n >= 3) out.push_back(std::string(un - 3, ' ') + "1e3");
            return out;
        };
        // A zero, a value with the usual two decimals, a negative one of 17 digits with a half,
        // and one with six decimals, which forces the fields to a finer scale than their own.
        const Value params[] = {Value(Decimal(0)), Value(dec("123.45")), Value(dec("-99999999999999999.5")),
                                Value(dec("0.000001"))};
        for (const std::string& ta : texts(w.aw, w.ad))
            for (const std::string& tb : texts(w.bw, w.bd)) {
                std::string rec(static_cast<size_t>(t.s.recordLength()), ' ');
                rec.replace(static_cast<size_t>(fa.offset), ta.size(), ta);
                rec.replace(static_cast<size_t>(fb.offset), tb.size(), tb);
                // The expected values start from the same bytes, read by the codec, so garbage
                // that counts as zero does so on both sides and only the arithmetic is compared.
                const Decimal a = codec::number(fa, rec.data()), b = codec::number(fb, rec.data());
                for (const Value& k : params) {
                    const Decimal kv = k.number();
                    const bool want[] = {a - b > Decimal(0), a + b <= kv, a - b - b >= kv, -a < b,
                                         a == b,             a - b != kv, b + kv > a};
                    for (size_t f = 0; f < std::size(formulas); ++f) {
                        const std::string text = formulas[f];
                        std::vector<Value> ps;
                        // Just the formulas with a mark receive a value; for the others it would
                        // be a surplus one and a syntax error.
                        if (text.find('?') != std::string::npos) ps.push_back(k);
                        SCOPED_TRACE(text + " with A='" + ta + "' B='" + tb + "' ? = " + kv.toString());
                        EXPECT_EQ(t.passes(rec, text, ps), want[f]);
                    }
                    // A comparison can be right although the sum behind it is slightly off, so the
                    // sums themselves are compared as well.
                    const Value sum = t.eval(rec, "A + B");
                    EXPECT_EQ(sum.number(), a + b) << ta << " + " << tb;
                    EXPECT_EQ(t.eval(rec, "A - B - ?", {k}).number(), a - b - kv);
                }
            }
    }
}

// The outcome of a filter on one record: true, false, or an error.
enum class Outcome { False, True, Error };

// Each term of a chain on its own, in written order, stopping at the first
// false: what the chain must give whatever order it runs its terms in.
Outcome writtenOrder(const Structure& s, const std::vector<std::string>& terms, const RecordView& v) {
    // Compiles each term separately, so no planning across terms can take place. A false term ends
    // the loop before later ones are run, and an error in one of those is then not seen; an error
    // in a term that is reached decides the result. With no terms the answer is true, as for an
    // empty expression.
    for (const auto& term : terms) {
        try {
            if (!Expr::compile(term, s).test(v)) return Outcome::False;
        } catch (const Error&) {
            return Outcome::Error;
        }
    }
    return Outcome::True;
}

// Reduces a run of the whole chain to the same three outcomes, so that a thrown error can be
// compared like a result.
Outcome planned(const Expr& e, const RecordView& v) {
    try {
        return e.test(v) ? Outcome::True : Outcome::False;
    } catch (const Error&) {
        return Outcome::Error;
    }
}

TEST(ExprPlanning, AndChainsGiveTheWrittenOrdersResultAndErrorsOnEveryRecord) {
    // Take NOTES = 'x' .AND. CODE = 'A' on a record with code B and a memo that fails. In written
    // order the memo comes first and the outcome is an error, so running the cheaper CODE term
    // first must not turn it into false. With the terms the other way round the false CODE term
    // ends the chain, and the memo's error must not come out.
    const Records& t = people();
    // Memos that cannot be read stand for every term that can end in an error.
    const std::vector<std::vector<std::string>> chains = {
        {"QTY - DONE > 0", "NAME = 'ROSSI'"},
        {"NAME = 'ROSSI'", "QTY - DONE > 0", "ACTIVE"},
        {"NOTES = 'x'", "CODE = 'A'"},
        {"CODE = 'A'", "NOTES = 'x'", "QTY > 1"},
        {"QTY > 1", "UPPER(NAME) = 'R'", "NOTES $ 'abc'", "ACTIVE", "DAY >= CTOD('01/01/2020')"},
        {"DAY + 1 > CTOD('01/01/2020')", "CODE == 'B'", "QTY + DONE + QTY - DONE >= 3"},
        {".T.", "NAME = 'R'", ".F."},
        {"(QTY > 1 .OR. NOTES = 'y')", "CODE = 'A'", ".NOT. ACTIVE"},
    };
    // The rows make the chains stop at different terms, and the last one leaves quantities, date
    // and flag blank.
    const std::vector<Values> rows = {
        {{"NAME", "ROSSI MARIO"}, {"CODE", "A"}, {"QTY", dec("5")}, {"DONE", dec("2")}, {"ACTIVE", true}},
        {{"NAME", "ROSSI"}, {"CODE", "B"}, {"QTY", dec("1")}, {"DONE", dec("2")}, {"DAY", dmy(1, 2, 2021)}},
        {{"NAME", "BIANCHI"}, {"CODE", "A"}, {"QTY", dec("3.5")}, {"ACTIVE", false}, {"DAY", dmy(1, 2, 2019)}},
        {{"NAME", "RUSSO"}, {"CODE", "C"}},
    };
    for (bool memoFails : {false, true}) {
        for (const auto& terms : chains) {
            std::string text;
            // A term with .OR. brings its own brackets; without them the joined text would group
            // differently from its terms run one by one.
            for (const auto& term : terms) text += (text.empty() ? "" : " .AND. ") + term;
            const Expr e = Expr::compile(text, t.s);
            for (const auto& row : rows) {
                const std::string rec = t.make(row);
                RecordView v = t.view(rec);
                // Replaces the view's missing reader by one that gives "x" or throws, according to
                // the outer loop. With "x" the term NOTES = 'x' holds while NOTES = 'y' does not,
                // so memo terms can end either way even when reading works.
                v.memo = [&](int) -> std::string {
                    if (memoFails) throw Error(ErrorCode::Io, "memo illeggibile");
                    return "x";
                };
                SCOPED_TRACE(text + (memoFails ? " (memo errors)" : ""));
                // Both sides get the same view and so the same memo behaviour; a difference can
                // come only from the order in which the compiled chain runs its terms.
                EXPECT_EQ(planned(e, v), writtenOrder(t.s, terms, v));
            }
        }
    }
}

}  // namespace
