// Pictures, logicals and dates as the system shows them, and typed numbers
// and dates read back.

#include "kit/format.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

#include "kit/dataset.h"
#include "support/printers.h"


using kit::Transform;
using xbase::Decimal;

namespace {

// Dereferences the parse result unchecked, so each literal handed to it has to be a number that
// Decimal::parse accepts.
Decimal dec(const char* s) { return *Decimal::parse(s); }

// One row of the table. The blanks in shown count, because the comparison is exact and the padding
// up to the picture's width is part of what is tested.
struct NumberCase {
    const char* value;
    const char* picture;
    const char* shown;
};

TEST(Picture, Numbers) {
    // Rounding comes before the sign and the width are settled. -0.004 rounds to zero and loses
    // its minus; 9.96 in 9.9 rounds to 10.0, four characters for three places, and gives asterisks
    // although the unrounded value has a single integer digit.
    const NumberCase cases[] = {
        // amounts: points between thousands, comma for decimals, the picture's width
        {"1234.5", "@E 9,999,999.99", "    1.234,50"},
        {"1234567.891", "@E 9,999,999.99", "1.234.567,89"},
        {"0", "@E 9,999,999.99", "        0,00"},
        {"0.5", "@E 9,999,999.99", "        0,50"},
        {"-1234.5", "@E 9,999,999.99", "   -1.234,50"},
        {"-999999.99", "@E 9,999,999.99", " -999.999,99"},  // the sign takes a separator's place
        {"999.5", "@E 9,999,999.99", "      999,50"},       // no separator before the first digit
        // rounding half away from zero, and no negative zero
        {"0.005", "@E 9,999,999.99", "        0,01"},
        {"-0.005", "@E 9,999,999.99", "       -0,01"},
        {"0.004999", "@E 9,999,999.99", "        0,00"},
        {"-0.004", "@E 9,999,999.99", "        0,00"},
        {"12.345", "@E 999.99", " 12,35"},
        {"12.344", "@E 999.99", " 12,34"},
        {"12.5", "999", " 13"},
        {"-12.5", "999", "-13"},
        {"1.2345", "@E 9.999", "1,235"},
        {"0.05", "@E 9.9", "0,1"},
        // too wide, the sign or the rounding included: asterisks over the width
        {"9999999.995", "@E 9,999,999.99", "************"},
        {"-9999999.99", "@E 9,999,999.99", "************"},
        {"10000000", "@E 9,999,999.99", "************"},
        {"999.995", "@E 999.99", "******"},
        {"-100", "@E 99.99", "*****"},
        {"-99.99", "@E 99.99", "*****"},
        {"-9.99", "@E 99.99", "-9,99"},
        {"1000", "999", "***"},
        {"-123", "999", "***"},
        {"9.96", "@E 9.9", "***"},
        // whole numbers
        {"12345", "@E 99,999", "12.345"},
        {"1234", "@E 99,999", " 1.234"},
        {"-1234", "@E 99,999", "-1.234"},
        {"-12345", "@E 99,999", "******"},
        {"123456", "@E 999,999", "123.456"},
        {"2011000001", "@E 9,999,999,999", "2.011.000.001"},
        {"7", "@E 99", " 7"},
        {"22", "99", "22"},
        {"0", "99999999", "       0"},
        {"2011000001", "9999999999", "2011000001"},
        {"12345", "99999", "12345"},
        {"20", "@E 99999", "   20"},
        {"2011000001", "@E 9999999999", "2011000001"},
        // every picture with decimals the system uses
        {"1234567.8", "@E 9,999,999.9", "1.234.567,8"},
        {"1234.5", "@E 9,999.9", "1.234,5"},
        {"1234.5", "@E 9,999.99", "1.234,50"},
        {"123.456", "@E 99.999", "******"},
        {"12.456", "@E 99.999", "12,456"},
        {"1.25", "@E 9.99", "1,25"},
        {"99.9", "@E 99.9", "99,9"},
        {"99.99", "@E 99.99", "99,99"},
        {"999.9", "@E 999.9", "999,9"},
        {"12345.67", "@E 99,999.9", "12.345,7"},
        {"123456.7", "@E 999,999.9", "123.456,7"},
        {"99999.9", "@E 99999.9", "99999,9"},
        {"12345678.9", "@E 99999999.9", "12345678,9"},
        {"123456789.9", "@E 999999999.9", "123456789,9"},
        {"123456789.9", "@E 999,999,999.9", "123.456.789,9"},
        {"12345678.99", "@E 99,999,999.99", "12.345.678,99"},
        {"12345678.9", "@E 99,999,999.9", "12.345.678,9"},
        {"1234567890.12", "@E 9,999,999,999.99", "1.234.567.890,12"},
        {"1.5", "@E 9,999,999,999.99999", "            1,50000"},
        {"1234567890123.12", "@E 9,999,999,999,999.99", "1.234.567.890.123,12"},
        {"1234567890123.12345", "@E 9,999,999,999,999.99999", "1.234.567.890.123,12345"},
        {"999999999999999.99999", "@E 999,999,999,999,999.99999", "999.999.999.999.999,99999"},
        {"123456789012.5", "@E 999,999,999,999.99", "123.456.789.012,50"},
        {"1234567.5", "@E 999999999999.99", "     1234567,50"},
        // no blank after the functions
        {"1234.56", "@E9,999,999.9", "    1.234,6"},
        {"1.5", "@E9,999,999,999.99999", "            1,50000"},
        // without @E the separators stay as written
        {"1234.5", "9,999.99", "1,234.50"},
        {"-0.5", "999.99", " -0.50"},
        // no template: the value's own digits
        {"1234.5", "@E", "1234,5"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run lists every failing row. Value and
    // picture are printed because the line number is the same for all rows.
    for (const NumberCase& c : cases)
        EXPECT_EQ(Transform(dec(c.value), QString::fromLatin1(c.picture)), QString::fromLatin1(c.shown))
            << c.value << " in \"" << c.picture << "\"";
}

// FitsPicture answers beforehand whether Transform would have to show asterisks, so its cases
// follow the same width rule as the table above.
TEST(Picture, FitsAndDecimals) {
    // The sign needs a place of its own: -9,99 fills the five characters of 99.99, while -99,99
    // needs six.
    EXPECT_TRUE(kit::FitsPicture(dec("-9.99"), QStringLiteral("@E 99.99")));
    EXPECT_FALSE(kit::FitsPicture(dec("-99.99"), QStringLiteral("@E 99.99")));
    EXPECT_FALSE(kit::FitsPicture(dec("-100"), QStringLiteral("@E 99.99")));
    // The rounded value is what gets measured: 99.995 turns into 100.00, six characters for five
    // places.
    EXPECT_FALSE(kit::FitsPicture(dec("99.995"), QStringLiteral("@E 99.99")));
    // Counts the places behind the template's point. Commas don't matter, nor does a function
    // written right up against the template, and a template without a point gives 0.
    EXPECT_EQ(kit::PictureDecimals(QStringLiteral("@E 9,999,999.99")), 2);
    EXPECT_EQ(kit::PictureDecimals(QStringLiteral("@E9,999.99999")), 5);
    EXPECT_EQ(kit::PictureDecimals(QStringLiteral("9999999999")), 0);
}

// A template of X sets the length: shorter text is filled with blanks on the right, longer text is
// cut. @! raises the whole text, while ! inside a template raises just the character at its own
// place, so abc in !XX gives Abc.
TEST(Picture, Texts) {
    struct Case {
        // Some literals are split after \x9F because e and E are hexadecimal digits and would
        // otherwise be read as part of the escape.
        const char* text;  // UTF-8
        const char* picture;
        const char* shown;
    } cases[] = {
        {"citt\xC3\xA0 \xC3\xBF \xC5\xA1", "@!", "CITT\xC3\x80 \xC5\xB8 \xC5\xA0"},  // Windows-1252 letters
        {"stra\xC3\x9F"
         "e",
         "@!",
         "STRA\xC3\x9F"
         "E"},  // no letter becomes two
        {"ab", "XXXX", "ab  "},
        {"abcdef", "XXXX", "abcd"},
        {"abcd", "@! XXX", "ABC"},
        {"abc", "!XX", "Abc"},
        {"IT60X0542811101000000123456", "XXXXXXXXXXXXXXXXXXXXXXXXXXX", "IT60X0542811101000000123456"},
        {"abc", "", "abc"},
    };
    // Texts are decoded as UTF-8, unlike the plain ASCII pictures. Decoded as Latin-1, each
    // accented letter would reach Transform as two characters and the capitals would not match.
    for (const Case& c : cases)
        EXPECT_EQ(Transform(QString::fromUtf8(c.text), QString::fromLatin1(c.picture)),
                  QString::fromUtf8(c.shown))
            << c.text << " in \"" << c.picture << "\"";
}

TEST(Picture, LogicalsDatesAndVariants) {
    EXPECT_EQ(Transform(true), QStringLiteral("Si"));
    EXPECT_EQ(Transform(false), QStringLiteral("No"));
    EXPECT_EQ(Transform(5, QStringLiteral("999")), QStringLiteral("  5"));  // a number, not a logical
    EXPECT_EQ(Transform(QDate(2011, 2, 1)), QStringLiteral("01/02/2011"));
    // An empty date keeps its slashes and its ten characters, so it takes as much room as a filled
    // one.
    EXPECT_EQ(Transform(QDate()), QStringLiteral("  /  /    "));
    // From here on the type held by the QVariant picks the formatting. A Decimal is a custom type
    // to QVariant and has to be recognised as a number too.
    EXPECT_EQ(Transform(QVariant::fromValue(dec("1234.5")), QStringLiteral("@E 9,999.99")),
              QStringLiteral("1.234,50"));
    EXPECT_EQ(Transform(QVariant(true), {}), QStringLiteral("Si"));
    EXPECT_EQ(Transform(QVariant(QDate(1999, 12, 31)), {}), QStringLiteral("31/12/1999"));
    EXPECT_EQ(Transform(QVariant(12), QStringLiteral("@E 99,999")), QStringLiteral("    12"));
    // The sum is 0.30000000000000004 in binary floating point; rounding to the picture's two
    // decimals hides the tail.
    EXPECT_EQ(Transform(QVariant(0.1 + 0.2), QStringLiteral("@E 9.99")), QStringLiteral("0,30"));
    EXPECT_EQ(Transform(QVariant(QStringLiteral("abc")), QStringLiteral("@!")), QStringLiteral("ABC"));
}

// A comma marks the decimals, and points before it must separate groups of three, so 1.23,4 is
// refused. A lone point is ambiguous: followed by exactly three digits it separates thousands
// (1.234 is 1234), otherwise it is the decimal point (1.2345 stays 1.2345). Blank input is zero,
// not an error.
TEST(Typed, Numbers) {
    struct Case {
        const char* typed;
        const char* value;  // nullptr: not a number
    } cases[] = {
        {"1.234,5", "1234.5"},
        {"1.234.567,89", "1234567.89"},
        {"1234,5", "1234.5"},
        {"-0,25", "-0.25"},
        {"+7", "7"},
        {",5", "0.5"},
        {"12,", "12"},
        {"  42  ", "42"},
        {"", "0"},
        {"   ", "0"},
        {"1.234", "1234"},  // a group of three after the point: thousands
        {"12.5", "12.5"},   // the keypad's point
        {"1.2345", "1.2345"},
        {".5", "0.5"},
        {"1.23,4", nullptr},
        {"12,3,4", nullptr},
        {"1.2.3", nullptr},
        {"abc", nullptr},
        {"12a", nullptr},
        {"-", nullptr},
        {",", nullptr},
        {"- 5", nullptr},
        {"1 234", nullptr},
        // As many integer digits as the widest field, and no more.
        {"99999999999999999999", "99999999999999999999"},
        {"00099999999999999999999,5", "99999999999999999999.5"},
        {"999999999999999999999", nullptr},
        {"9999999999999999999999999999999999999", nullptr},
        {"-9999999999999999999999999999999999999,99", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = kit::ParseNumber(QString::fromLatin1(c.typed));
        if (c.value) {
            // ASSERT guards the dereference on the next line; a row wrongly refused ends the test
            // here.
            ASSERT_TRUE(got.has_value()) << c.typed;
            EXPECT_EQ(*got, dec(c.value)) << c.typed;
        } else {
            EXPECT_FALSE(got.has_value()) << c.typed;
        }
    }
}

// The width counts sign, decimal point and decimals. With width 10 and 2 decimals, 9999999.99 just
// fits, while a negative number has one integer digit fewer.
TEST(Typed, NumbersForAField) {
    struct Case {
        const char* typed;
        int width, decimals;
        const char* value;  // nullptr: refused
        // Tells the two refusals apart: 12a is no number and leaves this false, while digits
        // beyond the field set it, even when there are far more than the plain ParseNumber
        // accepts.
        bool tooWide;
    } cases[] = {
        {"9.999.999,99", 10, 2, "9999999.99", false},
        {"-999999,99", 10, 2, "-999999.99", false},
        {"12,345", 10, 2, "12.345", false},  // rounded where it is stored
        {"99999999,99", 10, 2, nullptr, true},
        {"-9999999,99", 10, 2, nullptr, true},
        {"9999999,995", 10, 2, nullptr, true},  // rounds up past the width
        {"99999", 5, 0, "99999", false},
        {"100000", 5, 0, nullptr, true},
        {"9999999999999999999999999999999999999", 12, 2, nullptr, true},
        {"99999999999999999999", 20, 0, "99999999999999999999", false},
        {"12a", 10, 2, nullptr, false},
        {"", 10, 2, "0", false},
    };
    for (const auto& c : cases) {
        // The check uses the rounded number but the value comes back unrounded: 12,345 returns
        // 12.345, whereas 9999999,995 is refused because it would be stored as 10000000.00, eleven
        // characters.
        const kit::TypedNumber got = kit::ParseNumber(QString::fromLatin1(c.typed), c.width, c.decimals);
        EXPECT_EQ(got.tooWide, c.tooWide) << c.typed;
        if (c.value) {
            ASSERT_TRUE(got.value.has_value()) << c.typed;
            EXPECT_EQ(*got.value, dec(c.value)) << c.typed;
        } else {
            EXPECT_FALSE(got.value.has_value()) << c.typed;
        }
    }
}

// Years of two digits fall between 1960 and 2059: 60 to 99 belong to the 1900s and 00 to 59 to the
// 2000s. A year of three digits is refused.
TEST(Typed, Dates) {
    struct Case {
        const char* typed;
        // An invalid QDate stands for refused and for blank input alike, so the result of
        // ParseDate alone doesn't tell a mistake from an empty field.
        QDate date;
    } cases[] = {
        {"01/02/2011", QDate(2011, 2, 1)},
        {"1/2/2011", QDate(2011, 2, 1)},
        {" 31/12/1999 ", QDate(1999, 12, 31)},
        {"01/02/60", QDate(1960, 2, 1)},
        {"01/02/99", QDate(1999, 2, 1)},
        {"01/02/00", QDate(2000, 2, 1)},
        {"31/12/59", QDate(2059, 12, 31)},
        {"29/02/2012", QDate(2012, 2, 29)},
        {"29/02/2011", QDate()},
        {"32/01/2011", QDate()},
        {"01/13/2011", QDate()},
        {"01/02/011", QDate()},
        {"  /  /    ", QDate()},
        {"", QDate()},
        {"2011-02-01", QDate()},
        {"4294967297/01/2024", QDate()},  // wrapped round to 01/01/2024 once
    };
    for (const auto& c : cases) EXPECT_EQ(kit::ParseDate(QString::fromLatin1(c.typed)), c.date) << c.typed;
    EXPECT_EQ(kit::FormatDate(QDate(2011, 2, 1)), QStringLiteral("01/02/2011"));
    // The conversion to the xbase date and back must lose nothing, and an invalid QDate has to
    // become the empty xbase date.
    EXPECT_EQ(kit::toQDate(kit::toXDate(QDate(1960, 1, 1))), QDate(1960, 1, 1));
    EXPECT_TRUE(kit::toXDate(QDate()).isEmpty());
}

}  // namespace
