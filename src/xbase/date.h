#pragma once
// Calendar dates. The empty date sorts below every date.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

class Date {
public:
    constexpr Date() = default;  // empty
    static Date fromYmd(int y, int m, int d);  // empty when invalid
    // "YYYYMMDD" as stored in a D field; blanks or an invalid date give empty.
    static Date fromStorage(std::string_view s);
    // "dd/mm/yyyy" or "dd/mm/yy" (60-99 -> 1900s, 00-59 -> 2000s); invalid gives empty.
    static Date fromDmy(std::string_view s);
    static Date fromDays(int32_t days);  // days since 0001-01-01 plus one; 0 = empty
    static Date today();

    bool isEmpty() const { return days_ == 0; }
    int32_t days() const { return days_; }
    // The calendar parts, worked out once when the date is made.
    int year() const { return static_cast<int>(ymd_ >> 9); }
    int month() const { return static_cast<int>(ymd_ >> 5 & 15); }
    int day() const { return static_cast<int>(ymd_ & 31); }
    int dayOfWeek() const;  // 1 = Sunday ... 7 = Saturday

    std::string toStorage() const;  // "YYYYMMDD" or eight blanks
    std::string toDmy() const;      // "dd/mm/yyyy" or "  /  /    "

    Date addDays(int32_t n) const { return isEmpty() ? Date{} : fromDays(days_ + n); }
    friend int32_t operator-(Date a, Date b) { return a.days_ - b.days_; }
    friend bool operator==(Date, Date) = default;
    friend auto operator<=>(Date a, Date b) { return a.days_ <=> b.days_; }

private:
    static uint32_t pack(int y, int m, int d) { return static_cast<uint32_t>(y) << 9 | static_cast<uint32_t>(m) << 5 | static_cast<uint32_t>(d); }
    int32_t days_ = 0;
    uint32_t ymd_ = 0;  // year << 9 | month << 5 | day (day numbers reach no year beyond 2^23); 0 when empty
};

// The window for two-digit years: yy < kPivot belongs to the 2000s.
inline constexpr int kTwoDigitYearPivot = 60;

}  // namespace xbase
