/*
 * Pins down Decimal as an exact number of at most 38 digits: parsing, arithmetic, comparison,
 * rounding into a field's width, and what happens at the edges. Most tests are tables whose texts
 * go through dec(), are combined or compared, and are checked as text, so the expected digits are
 * exact too. Results that do not fit are reported as an error from arithmetic, and as an empty
 * optional from parse and toField.
 */
#include "xbase/decimal.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "xbase/error.h"

using xbase::Decimal;

// A double is never taken for a Decimal by itself: 0.3 would not be 3/10.
static_assert(!std::is_convertible_v<double, Decimal>);
static_assert(!std::is_convertible_v<float, Decimal>);
// Unlike the convertibility checks, this rules out an explicit Decimal(0.3) as well.
static_assert(!std::is_constructible_v<Decimal, double>);
static_assert(std::is_convertible_v<int, Decimal>);
static_assert(std::is_convertible_v<long long, Decimal>);

namespace {

// Unreadable text records a failure and then counts as zero, so the rest of a table still runs
// instead of ending in an exception.
Decimal dec(const char* s) {
    auto d = Decimal::parse(s);
    EXPECT_TRUE(d.has_value()) << s;
    return d.value_or(Decimal{});
}

// Sums and products keep their decimals in full here, while a quotient is rounded to twelve: 2 / 3
// becomes 0.666666666667. Dividing by zero gives 0 and no error, even for 0 / 0. Trailing zeros
// are dropped from the text, so 1.10 * 3 reads 3.3.
TEST(Decimal, ArithmeticIsExact) {
    struct Case {
        const char* a;
        char op;
        const char* b;
        const char* want;  // shortest exact text
    } cases[] = {
        {"0.3", '-', "0.1", "0.2"},
        {"0.1", '+', "0.2", "0.3"},
        {"1.10", '-', "1.1", "0"},
        {"-2.5", '+', "2.50", "0"},
        {"1000000000000.01", '+', "0.001", "1000000000000.011"},
        {"1.10", '*', "3", "3.3"},
        {"0.1", '*', "0.1", "0.01"},
        {"-1.5", '*', "1.5", "-2.25"},
        {"10", '/', "4", "2.5"},
        {"-7", '/', "2", "-3.5"},
        {"1", '/', "3", "0.333333333333"},
        {"2", '/', "3", "0.666666666667"},    // rounded at the last kept place
        {"-2", '/', "3", "-0.666666666667"},  // away from zero
        {"0.75", '/', "0.25", "3"},
        {"1", '/', "0", "0"},
        {"0", '/', "0", "0"},
    };
    for (const auto& c : cases) {
        Decimal a = dec(c.a), b = dec(c.b);
        // Whatever is not '+', '-' or '*' falls through to division, so a new operator in a table
        // needs its own branch.
        Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b;
        EXPECT_EQ(r.toString(), c.want) << c.a << ' ' << c.op << ' ' << c.b;
    }
    EXPECT_EQ(dec("0.3") - dec("0.1"), dec("0.2"));
}

TEST(Decimal, ComparesByValueWhateverTheScale) {
    struct Case {
        const char* a;
        const char* b;
        int want;  // sign of a <=> b
    } cases[] = {
        {"1.50", "1.5", 0},   {"-0", "0", 0},     {"0.1", "0.10000000001", -1},
        {"-1", "-0.5", -1},   {"10", "9.999", 1}, {"", "0", 0},
    };
    for (const auto& c : cases) {
        auto r = dec(c.a) <=> dec(c.b);
        // The ordering can only be compared with zero, so it is folded to -1, 0 or 1 to match the
        // table.
        int got = r < 0 ? -1 : r > 0 ? 1 : 0;
        EXPECT_EQ(got, c.want) << c.a << " vs " << c.b;
    }
}

// The text is right-aligned and fills the width exactly. Rounding comes before the width check:
// 99.5 without decimals becomes "100" and fits three places, while 999.995 with two becomes
// 1000.00 and does not fit six.
TEST(Decimal, ToFieldRoundsHalfAwayFromZeroAndRefusesTooWide) {
    struct Case {
        const char* v;
        int width, decimals;
        std::optional<std::string> want;
    } cases[] = {
        {"2.345", 8, 2, "    2.35"},
        {"-2.345", 8, 2, "   -2.35"},
        {"2.344", 8, 2, "    2.34"},
        {"-2.344", 8, 2, "   -2.34"},
        {"0.5", 3, 0, "  1"},
        {"-0.5", 3, 0, " -1"},
        {"-0.004", 5, 2, " 0.00"},  // no negative zero
        {"7", 6, 2, "  7.00"},
        {"99.5", 3, 0, "100"},
        {"999.995", 6, 2, std::nullopt},  // rounds to 1000.00, seven characters
        {"12345", 4, 0, std::nullopt},
        {"-123", 3, 0, std::nullopt},  // the sign needs a place
        {"-12", 3, 0, "-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(dec(c.v).toField(c.width, c.decimals), c.want) << c.v;
}

// Blank text is zero, and blanks around a number are ignored, but a blank inside it, an exponent,
// a second point or a sign without digits makes it no number.
TEST(Decimal, ParseAcceptsFieldTextOnly) {
    struct Case {
        const char* text;
        std::optional<const char*> want;
    } cases[] = {
        {"", "0"},          {"        ", "0"},   {"  -12.50", "-12.5"}, {"+5", "5"},
        {".5", "0.5"},      {"007", "7"},        {"3.", "3"},           {"abc", std::nullopt},
        {"1e3", std::nullopt}, {"1.2.3", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt},
        {"12 34", std::nullopt}, {"**********", std::nullopt}, {"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = Decimal::parse(c.text);
        // An assertion and not an expectation, because *c.want below may only be read when both
        // sides agree that there is a value.
        ASSERT_EQ(d.has_value(), c.want.has_value()) << '"' << c.text << '"';
        if (d) {
            EXPECT_EQ(d->toString(), *c.want) << '"' << c.text << '"';
        }
    }
}

const char* const k38Nines = "99999999999999999999999999999999999999";
const char* const k38NinesNeg = "-99999999999999999999999999999999999999";

// At the edge of 38 digits an operation either gives the exact result or
// says the number is too wide; it never wraps into a wrong value.
TEST(Decimal, ArithmeticAtTheEdgeOfThirtyEightDigitsIsExactOrTooWide) {
    // The digits of whole part and decimals count together. 10^20 / 0.001 is 10^23, 24 digits plus
    // the twelve decimals of a quotient, so it fits; 10^29 / 0.0000001 is 10^36 and would need 49.
    // A product is judged after rounding to 18 decimals, so its unrounded form may be far wider.
    struct Case {
        const char* a;
        char op;
        const char* b;
        std::optional<const char*> want;  // nullopt: too wide
    } cases[] = {
        {k38Nines, '+', "0", k38Nines},
        {k38Nines, '+', "1", std::nullopt},
        {k38NinesNeg, '-', "1", std::nullopt},
        {k38Nines, '-', "1", "99999999999999999999999999999999999998"},
        {k38Nines, '+', "0.5", std::nullopt},  // 39 digits at one decimal
        {"99999999999999999999", '+', "0.000000000000000001", "99999999999999999999.000000000000000001"},
        {"999999999999999999999", '+', "0.000000000000000001", std::nullopt},
        {"10000000000000000000", '*', "10000000000000000000", std::nullopt},  // 10^38: 39 digits
        {"9999999999999999999", '*', "9999999999999999999", "99999999999999999980000000000000000001"},
        {"-9999999999999999999", '*', "9999999999999999999", "-99999999999999999980000000000000000001"},
        {"100000000000000000000000000000", '*', "100000000000000000000000000000", std::nullopt},
        // Products beyond 128 bits that shrink back once rounded to 18 decimals.
        {"99999999999999999999.999999999999999999", '*', "0.5", "50000000000000000000"},
        {"-99999999999999999999.999999999999999999", '*', "0.000000000000000002", "-200"},
        {"100000000000000000000", '/', "0.001", "100000000000000000000000"},
        {"100000000000000000000000000000", '/', "0.0000001", std::nullopt},
        {k38Nines, '/', "1", std::nullopt},  // twelve decimals more than 38 digits hold
        {"1", '/', "3", "0.333333333333"},
        {k38Nines, '/', k38Nines, "1"},
        {k38NinesNeg, '/', "99999999999999999999999999999999999998", "-1"},
        {"1", '/', k38Nines, "0"},
    };
    for (const auto& c : cases) {
        Decimal a = dec(c.a), b = dec(c.b);
        std::optional<std::string> got;
        try {
            Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b;
            // got stays empty when the operator throws, which is how a too wide result meets a
            // nullopt in the table.
            got = r.toString();
        } catch (const xbase::Error& e) {
            EXPECT_EQ(e.code(), xbase::ErrorCode::TooWide) << e.what();
        }
        // The wanted text is copied into a string so that characters are compared and not
        // pointers.
        EXPECT_EQ(got, c.want ? std::optional<std::string>(*c.want) : std::nullopt)
            << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(Decimal, ComparesExactlyWhateverTheScalesAtThirtyEightDigits) {
    struct Case {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {k38Nines, "0.000000000000000001", 1},  // brought to 18 decimals it would wrap
        {k38NinesNeg, "-0.000000000000000001", -1},
        {k38NinesNeg, "0.000000000000000001", -1},
        {"0.000000000000000001", k38Nines, -1},
        {"-0.000000000000000001", k38NinesNeg, 1},
        {k38Nines, k38Nines, 0},
        {"99999999999999999999", "99999999999999999999.000000000000000001", -1},
    };
    for (const auto& c : cases) {
        auto r = dec(c.a) <=> dec(c.b);
        EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.want) << c.a << " vs " << c.b;
        // Equality is checked beside the ordering, since the two must agree for every pair.
        EXPECT_EQ(dec(c.a) == dec(c.b), c.want == 0) << c.a << " == " << c.b;
    }
}

// The limit is the count of digits and not the range of the 128-bit integer: 10^38 would still fit
// in one, but has 39 digits and is refused.
TEST(Decimal, TextBeyondThirtyEightDigitsIsNoNumber) {
    EXPECT_TRUE(Decimal::parse(k38Nines).has_value());
    EXPECT_TRUE(Decimal::parse(k38NinesNeg).has_value());
    EXPECT_FALSE(Decimal::parse("100000000000000000000000000000000000000").has_value());
    EXPECT_FALSE(Decimal::parse("999999999999999999999999999999999999999").has_value());
}

TEST(Decimal, NegationAndWholePartStayInRange) {
    EXPECT_EQ((-dec(k38Nines)).toString(), k38NinesNeg);
    // Units beyond 38 digits can only be made by hand; negating them says so.
    const auto smallest = static_cast<xbase::Int128>(static_cast<xbase::UInt128>(1) << 127);
    // The smallest 128-bit integer is -2^127, and +2^127 has no place in the type, so negation has
    // to throw.
    EXPECT_THROW(-Decimal::fromUnits(smallest, 0), xbase::Error);
    // A whole part beyond long long stops at the nearest limit instead of wrapping. Decimals are
    // cut off towards zero, so -12.9 gives -12 and not -13.
    EXPECT_EQ(dec(k38Nines).toLongLong(), std::numeric_limits<long long>::max());
    EXPECT_EQ(dec(k38NinesNeg).toLongLong(), std::numeric_limits<long long>::min());
    EXPECT_EQ(dec("-12.9").toLongLong(), -12);
    // More decimals than the value holds are written out, not scaled into overflow.
    EXPECT_EQ(dec(k38Nines).toString(2), std::string(k38Nines) + ".00");
    // With two decimals this text takes 41 characters, far over the width of 20.
    EXPECT_EQ(dec(k38Nines).toField(20, 2), std::nullopt);
}

}  // namespace
