#include "xbase/decimal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using xbase::Decimal;

namespace {

Decimal dec(const char* s) {
    auto d = Decimal::parse(s);
    EXPECT_TRUE(d.has_value()) << s;
    return d.value_or(Decimal{});
}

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
        int got = r < 0 ? -1 : r > 0 ? 1 : 0;
        EXPECT_EQ(got, c.want) << c.a << " vs " << c.b;
    }
}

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
        ASSERT_EQ(d.has_value(), c.want.has_value()) << '"' << c.text << '"';
        if (d) {
            EXPECT_EQ(d->toString(), *c.want) << '"' << c.text << '"';
        }
    }
}

}  // namespace
