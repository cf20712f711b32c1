#pragma once
// Exact decimal numbers: an integer count of units of 10^-scale.
// Every numeric field is read into one, so no binary rounding error can
// reach a filter, an order or a stored value. Values hold at most 38 digits;
// arithmetic that would need more throws Error(TooWide) instead of wrapping.

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

class Decimal {
public:
    static constexpr int kMaxScale = 18;
    static constexpr int kMaxDigits = 38;

    constexpr Decimal() = default;
    constexpr Decimal(long long units) : m_(units) {}  // NOLINT: integers convert
    // A binary fraction is not the decimal it prints as (0.3 is not 3/10):
    // parse text, or say fromDouble where a double must come in.
    template <std::floating_point F>
    Decimal(F) = delete;
    static Decimal fromUnits(Int128 units, int scale);

    // Parses "  -12.50", "3", ".5", "1e3" is not accepted. Blank or empty gives 0.
    static std::optional<Decimal> parse(std::string_view text);
    // Converts a double by its shortest decimal representation (for callers
    // outside the engine that hold doubles; never used for stored values).
    static Decimal fromDouble(double v, int maxScale = 10);

    int scale() const { return scale_; }
    Int128 units() const { return m_; }
    bool isZero() const { return m_ == 0; }
    bool isNegative() const { return m_ < 0; }

    // Rounds half away from zero to `decimals` places.
    Decimal rounded(int decimals) const;
    // The value with trailing zero decimals removed.
    Decimal normalized() const;
    Decimal rescaled(int decimals) const;  // rounds when shortening

    // Text with exactly `decimals` places and '.' separator, no padding.
    std::string toString(int decimals) const;
    // Shortest exact text ("12.5", "-3", "0.25").
    std::string toString() const;
    // Text as stored in an N field: right-aligned in `width`, rounded to
    // `decimals`. Returns nullopt when it does not fit.
    std::optional<std::string> toField(int width, int decimals) const;

    long long toLongLong() const;  // truncates toward zero, held to the range of long long
    double toDouble() const;

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Division keeps kDivScale places (rounded); division by zero yields 0,
    // as the system's error handler does.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less
                     : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

    static constexpr int kDivScale = 12;

private:
    static int compare(const Decimal& a, const Decimal& b);
    Int128 m_ = 0;
    int scale_ = 0;
};

}  // namespace xbase
