/*
 * Checks that typed text, stored text, calendar parts and day numbers lead to the same Date, and
 * that input naming no real day gives the empty date. The first test runs a table of typed texts
 * through fromDmy. The second covers storage, display and day arithmetic, the empty date included.
 * The last compares Date with a calendar counted here by hand, so an error in its day-number
 * conversion cannot hide behind itself.
 */
#include <gtest/gtest.h>

#include "xbase/date.h"

namespace xbase {
namespace {

TEST(Date, TypedDatesFollowTheTwoDigitYearWindow) {
    struct Case {
        const char* typed;
        const char* stored;  // "" = empty
    } cases[] = {
        {"01/02/2020", "20200201"}, {"1/2/20", "20200201"},   {"31/12/59", "20591231"},
        {"01/01/60", "19600101"},   {"15/08/99", "19990815"}, {"29/02/2024", "20240229"},
        {"29/02/2023", ""},         {"31/04/2020", ""},       {"00/01/2020", ""},
        {"01/13/2020", ""},         {"", ""},                 {"  /  /    ", ""},
        {"aa/bb/cccc", ""},         {"01/02/202", ""},        {"01-02-2020", ""},
        // Parts beyond any day, month or year, which wrapped round to a date once.
        {"4294967297/01/2024", ""}, {"01/4294967297/2024", ""}, {"01/01/4294967297", ""},
        {"2147483648/01/2024", ""}, {"99999999999999999999/01/2024", ""}, {"32/01/2024", ""},
        {"01/01/00002024", ""},     {"+1/01/2024", ""},       {"-1/01/2024", ""},
    };
    // An empty date is turned into "" first, since its own storage text is eight blanks and would
    // not match the table.
    for (const auto& c : cases) {
        Date d = Date::fromDmy(c.typed);
        EXPECT_EQ(d.isEmpty() ? std::string() : d.toStorage(), std::string(c.stored)) << c.typed;
    }
}

TEST(Date, StorageDisplayAndArithmetic) {
    Date d = Date::fromStorage("20241231");
    EXPECT_EQ(d.toDmy(), "31/12/2024");
    EXPECT_EQ(d.addDays(1).toStorage(), "20250101");
    EXPECT_EQ(Date::fromYmd(2025, 3, 1) - Date::fromYmd(2024, 3, 1), 365);
    EXPECT_EQ(Date::fromYmd(2026, 12, 21).dayOfWeek(), 2);  // a Monday
    EXPECT_TRUE(Date::fromStorage("        ").isEmpty());
    EXPECT_TRUE(Date::fromStorage("2024023X").isEmpty());
    EXPECT_EQ(Date().toStorage(), "        ");
    EXPECT_EQ(Date().toDmy(), "  /  /    ");
    EXPECT_LT(Date(), Date::fromYmd(1, 1, 1));  // the empty date is below every date
    EXPECT_TRUE(Date().addDays(5).isEmpty());
}

// Every day from 1899 to 2101, and the calendar's ends: the parts of a date
// made from its day number, or by a step from the day before, are the
// calendar's, walked here day by day.
TEST(Date, PartsFromDayNumbersFollowTheCalendar) {
    auto monthDays = [](int y, int m) {
        static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The walked range holds both century rules: 1900 and 2100 have no 29 February, 2000 has
        // one.
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return m == 2 && leap ? 29 : k[m - 1];
    };
    int y = 1899, m = 1, d = 1;
    // step moves on by addDays alone, while made is built afresh from the parts, so a drift in
    // either shows on the first day it happens.
    Date step = Date::fromYmd(y, m, d);
    while (y < 2102) {
        const Date made = Date::fromYmd(y, m, d);
        const Date byNumber = Date::fromDays(made.days());
        ASSERT_EQ(byNumber.year(), y);
        ASSERT_EQ(byNumber.month(), m);
        ASSERT_EQ(byNumber.day(), d);
        ASSERT_EQ(step, made) << y << "-" << m << "-" << d;
        ASSERT_EQ(step.month(), m);
        step = step.addDays(1);
        if (++d > monthDays(y, m)) {
            d = 1;
            if (++m > 12) m = 1, ++y;
        }
    }
    // Storage keeps four digits of the year, so the day after 31/12/9999 has year 10000 but is
    // stored as "00000101". A negative day number gives the empty date, whose parts are all zero.
    struct Case {
        Date date;
        int y, m, d;
        const char* stored;
    } ends[] = {
        {Date::fromYmd(1, 1, 1), 1, 1, 1, "00010101"},
        {Date::fromYmd(9999, 12, 31), 9999, 12, 31, "99991231"},
        {Date::fromYmd(9999, 12, 31).addDays(1), 10000, 1, 1, "00000101"},
        {Date::fromStorage("20000229"), 2000, 2, 29, "20000229"},
        {Date(), 0, 0, 0, "        "},
        {Date::fromDays(-5), 0, 0, 0, "        "},
    };
    for (const auto& c : ends) {
        EXPECT_EQ(c.date.year(), c.y) << c.stored;
        EXPECT_EQ(c.date.month(), c.m) << c.stored;
        EXPECT_EQ(c.date.day(), c.d) << c.stored;
        EXPECT_EQ(c.date.toStorage(), c.stored);
    }
}

}  // namespace
}  // namespace xbase
