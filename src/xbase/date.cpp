/*
 * Converts between calendar dates, day numbers and text. The text parsers and today() end in
 * fromYmd, which checks the ranges; fromDays starts from a day number instead. Both set the day
 * number and the packed year, month and day together, so comparing dates and reading their parts
 * need no further conversion. Input that names no real date gives the empty date, not an error.
 */
#include "date.h"

#include <ctime>

namespace xbase {

namespace {

// Days from civil, after H. Hinnant; day 1 = 0001-01-01.
int32_t toDays(int y, int m, int d) {
    // Starts the year on 1 March, so the leap day falls at its end and the month formula needs no
    // exception.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 0001-01-01 the year becomes 0 and doe is 306, which gives day 1.
    return era * 146097 + doe - 306 + 1;  // 0000-03-01 based, shifted
}

// Inverse of toDays: day 1 becomes 306, hence month index 10, turned back into January of year 1.
void fromDaysCivil(int32_t z, int& y, int& m, int& d) {
    z += 306 - 1;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m within 1 to 12; fromYmd tests the month before calling.
int monthDays(int y, int m) {
    static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : k[m - 1];
}

// Digits only, refused once the value passes `max` (so it never overflows).
bool parseInt(std::string_view s, int max, int& out) {
    if (s.empty()) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > max) return false;
    }
    out = v;
    return true;
}

std::string twoDigits(int v) { return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

}  // namespace

Date Date::fromYmd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > monthDays(y, m)) return {};
    Date r;
    r.days_ = toDays(y, m, d);
    r.ymd_ = pack(y, m, d);
    return r;
}

Date Date::fromDays(int32_t days) {
    Date r;
    if (days <= 0) return r;
    int y, m, d;
    fromDaysCivil(days, y, m, d);
    r.days_ = days;
    r.ymd_ = pack(y, m, d);
    return r;
}

// Exactly eight digits are needed, and 20240230 gives the empty date because that February has 29
// days.
Date Date::fromStorage(std::string_view s) {
    if (s.size() != 8) return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        v[i] = s[static_cast<size_t>(i)] - '0';
        if (v[i] < 0 || v[i] > 9) return {};
    }
    return fromYmd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

Date Date::fromDmy(std::string_view s) {
    auto a = s.find('/');
    if (a == std::string_view::npos) return {};
    auto b = s.find('/', a + 1);
    if (b == std::string_view::npos) return {};
    auto trim = [](std::string_view v) {
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        return v;
    };
    std::string_view ys = trim(s.substr(b + 1));
    int d, m, y;
    if (!parseInt(trim(s.substr(0, a)), 31, d) || !parseInt(trim(s.substr(a + 1, b - a - 1)), 12, m) ||
        !parseInt(ys, 9999, y))
        return {};
    // One or two digits are put in a century: 24 gives 2024, 60 gives 1960. Three digits are
    // refused.
    if (ys.size() <= 2)
        y += y < kTwoDigitYearPivot ? 2000 : 1900;
    else if (ys.size() != 4)
        return {};
    return fromYmd(y, m, d);
}

Date Date::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int Date::dayOfWeek() const {
    if (isEmpty()) return 0;
    // 0001-01-01 (day 1) was a Monday.
    return (days_ % 7) + 1;
}

std::string Date::toStorage() const {
    if (isEmpty()) return std::string(8, ' ');
    const int y = year(), m = month(), d = day();
    // Adding 10000 and cutting the first digit pads the year to four: 24 becomes 10024, then 0024.
    return std::to_string(y + 10000).substr(1) + twoDigits(m) + twoDigits(d);
}

std::string Date::toDmy() const {
    if (isEmpty()) return "  /  /    ";
    const int y = year(), m = month(), d = day();
    return twoDigits(d) + "/" + twoDigits(m) + "/" + std::to_string(y + 10000).substr(1);
}

}  // namespace xbase
