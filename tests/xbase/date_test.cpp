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

}  // namespace
}  // namespace xbase
