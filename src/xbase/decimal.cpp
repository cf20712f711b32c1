/*
 * Does exact decimal arithmetic on a 128-bit integer of units and a number of decimals, so 12.50
 * is 1250 units at scale 2. Sums and comparisons bring both sides to a common scale; products and
 * quotients too wide for 128 bits on the way fall back on 256-bit steps. Where an operation
 * reduces decimals it rounds half away from zero. An arithmetic result beyond 38 digits throws
 * instead of wrapping, while text that is no number gives an empty optional.
 */
#include "decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "error.h"

namespace xbase {

namespace {

// The largest power of ten that fits a signed 128-bit integer is 10^38.
constexpr int kTableDigits = 38;

struct Pow10Table {
    Int128 v[kTableDigits + 1];
    constexpr Pow10Table() : v() {
        v[0] = 1;
        for (int i = 1; i <= kTableDigits; ++i) v[i] = v[i - 1] * 10;
    }
};
constexpr Pow10Table kPow10;

// The widest magnitude a value holds: 38 nines.
constexpr Int128 kMaxUnits = kPow10.v[kTableDigits] - 1;

[[noreturn]] void overflow(const char* op) {
    throw Error(ErrorCode::TooWide, std::string("numero oltre le 38 cifre in ") + op);
}

Int128 pow10(int n) {
    if (n < 0 || n > kTableDigits) overflow("una scala");
    return kPow10.v[n];
}

// The range is symmetric, so any value inside it can be negated.
bool fits(Int128 v) { return v <= kMaxUnits && v >= -kMaxUnits; }

// m * 10^k, false when it leaves the 128 bits.
bool scaleUp(Int128 m, int k, Int128& out) {
    // Zero fits at any scale, even one beyond the table.
    if (m == 0) {
        out = 0;
        return true;
    }
    if (k < 0 || k > kTableDigits) return false;
    return !__builtin_mul_overflow(m, kPow10.v[k], &out);
}

// Adds 1 before negating, because the lowest 128-bit value has no positive counterpart.
UInt128 magnitude(Int128 v) { return v < 0 ? static_cast<UInt128>(-(v + 1)) + 1 : static_cast<UInt128>(v); }

// Divides rounding half away from zero.
Int128 divRound(Int128 num, Int128 den) {
    Int128 q = num / den;
    UInt128 r = magnitude(num % den);
    UInt128 d = magnitude(den);
    // Written as r >= d - r because 2 * r could overflow. The sign comes from the operands, since
    // q may be 0: -7 / 10 has q = 0 and r = 7, and becomes -1.
    if (r >= d - r) q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
}

// Just enough 256-bit arithmetic for a product or a dividend that leaves
// 128 bits while its quotient may not.
struct U256 {
    UInt128 hi = 0, lo = 0;

    static U256 mul(UInt128 a, UInt128 b) {
        const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
        const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
        const UInt128 p00 = static_cast<UInt128>(a0) * b0, p01 = static_cast<UInt128>(a0) * b1;
        const UInt128 p10 = static_cast<UInt128>(a1) * b0, p11 = static_cast<UInt128>(a1) * b1;
        // Sums three parts below 2^64 each, so it cannot overflow; its upper half is the carry
        // into hi.
        const UInt128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
        U256 r;
        r.lo = (mid << 64) | static_cast<uint64_t>(p00);
        r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
        return r;
    }
    bool operator>=(const U256& o) const { return hi != o.hi ? hi > o.hi : lo >= o.lo; }
    U256 operator-(const U256& o) const {
        U256 r;
        r.lo = lo - o.lo;
        r.hi = hi - o.hi - (lo < o.lo ? 1 : 0);
        return r;
    }
    U256 shl1() const {
        U256 r;
        r.hi = hi << 1 | lo >> 127;
        r.lo = lo << 1;
        return r;
    }
    bool bit(int i) const { return i >= 128 ? (hi >> (i - 128)) & 1 : (lo >> i) & 1; }
};

// num / den rounded half away from zero, as a magnitude within 38 digits;
// false when the quotient is wider.
bool divideWide(const U256& num, const U256& den, UInt128& out) {
    // Long division one bit at a time from the top: r is below den after each step, so the den - r
    // of the rounding test cannot wrap.
    U256 q, r;
    for (int i = 255; i >= 0; --i) {
        r = r.shl1();
        if (num.bit(i)) r.lo |= 1;
        q = q.shl1();
        if (r >= den) {
            r = r - den;
            q.lo |= 1;
        }
    }
    if (r >= den - r) {
        if (++q.lo == 0) ++q.hi;
    }
    if (q.hi != 0 || q.lo > static_cast<UInt128>(kMaxUnits)) return false;
    out = q.lo;
    return true;
}

Int128 signedResult(UInt128 mag, bool negative) {
    const auto v = static_cast<Int128>(mag);
    return negative ? -v : v;
}

// Decimal digits of a non-negative value.
std::string digits(UInt128 u) {
    char buf[48];
    char* p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(u % 10));
        u /= 10;
    } while (u);
    return std::string(p, buf + sizeof buf);
}

}  // namespace

Decimal Decimal::fromUnits(Int128 units, int scale) {
    Decimal d;
    d.m_ = units;
    d.scale_ = scale;
    return d;
}

std::optional<Decimal> Decimal::parse(std::string_view t) {
    size_t i = 0, n = t.size();
    while (i < n && t[i] == ' ') ++i;
    while (n > i && t[n - 1] == ' ') --n;
    // Blank text is zero, not a failure, so a caller such as appendFromText has to test for blanks
    // itself.
    if (i == n) return Decimal{};
    bool neg = false;
    if (t[i] == '-' || t[i] == '+') {
        neg = t[i] == '-';
        ++i;
    }
    Int128 m = 0;
    int scale = 0;
    bool dot = false, any = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        if (dot) {
            if (scale == kMaxScale) continue;  // beyond precision: dropped
            ++scale;
        }
        if (m > (kMaxUnits - (c - '0')) / 10) return std::nullopt;  // beyond 38 digits
        m = m * 10 + (c - '0');
        any = true;
    }
    // A lone sign or point is refused, while .5 and 5. are accepted.
    if (!any) return std::nullopt;
    return fromUnits(neg ? -m : m, scale);
}

// Goes through text printed with maxScale decimals; what parse refuses, such as inf or a value
// beyond 38 digits, becomes zero.
Decimal Decimal::fromDouble(double v, int maxScale) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", maxScale, v);
    return parse(buf).value_or(Decimal{}).normalized();
}

Decimal Decimal::rescaled(int decimals) const {
    if (decimals == scale_) return *this;
    if (decimals > scale_) {
        Int128 m;
        if (!scaleUp(m_, decimals - scale_, m) || !fits(m)) overflow("un cambio di decimali");
        return fromUnits(m, decimals);
    }
    // Dropping more than 38 digits leaves less than half a unit, hence zero.
    if (scale_ - decimals > kTableDigits) return fromUnits(0, decimals);
    // For 2.345 to two decimals, 2345 / 10 rounds to 235, that is 2.35.
    return fromUnits(divRound(m_, pow10(scale_ - decimals)), decimals);
}

Decimal Decimal::rounded(int decimals) const {
    return decimals >= scale_ ? *this : rescaled(decimals);
}

Decimal Decimal::normalized() const {
    Decimal d = *this;
    // Only zeros after the point go: 2.50 becomes 2.5, but 100 stays 100.
    while (d.scale_ > 0 && d.m_ % 10 == 0) {
        d.m_ /= 10;
        --d.scale_;
    }
    return d;
}

std::string Decimal::toString(int decimals) const {
    if (decimals < 0) decimals = 0;
    // More places than held are zeros written out, never a scaled value that could overflow.
    Decimal d = rescaled(decimals < scale_ ? decimals : scale_);
    // Read after rounding, so -0.004 at two decimals gives 0.00 without a minus.
    const bool neg = d.m_ < 0;
    std::string ds = digits(magnitude(d.m_));
    if (decimals > d.scale_ && d.m_ != 0) ds.append(static_cast<size_t>(decimals - d.scale_), '0');
    const auto dec = static_cast<size_t>(decimals);
    // Leaves at least one digit before the point: 5 units at two decimals become 005, then 0.05.
    if (ds.size() <= dec) ds = std::string(dec + 1 - ds.size(), '0') + ds;
    std::string out = neg ? "-" : "";
    out += ds.substr(0, ds.size() - dec);
    if (dec > 0) {
        out += '.';
        out += ds.substr(ds.size() - dec);
    }
    return out;
}

std::string Decimal::toString() const {
    Decimal d = normalized();
    return d.toString(d.scale_);
}

// Right-aligns the number in the width; a text that is too long gives an empty optional, not cut
// digits.
std::optional<std::string> Decimal::toField(int width, int decimals) const {
    std::string s = toString(decimals);
    if (static_cast<int>(s.size()) > width) return std::nullopt;
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// Truncates towards zero and clamps to the range of long long instead of wrapping.
long long Decimal::toLongLong() const {
    const Int128 whole = scale_ > kTableDigits ? 0 : scale_ >= 0 ? m_ / kPow10.v[scale_] : m_;
    if (whole > std::numeric_limits<long long>::max()) return std::numeric_limits<long long>::max();
    if (whole < std::numeric_limits<long long>::min()) return std::numeric_limits<long long>::min();
    return static_cast<long long>(whole);
}

double Decimal::toDouble() const {
    return static_cast<double>(m_) / std::pow(10.0, scale_);
}

Decimal Decimal::operator-() const {
    if (!fits(m_)) overflow("un cambio di segno");
    return fromUnits(-m_, scale_);
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
    const int sa = a.m_ < 0 ? -1 : a.m_ > 0, sb = b.m_ < 0 ? -1 : b.m_ > 0;
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    // Exact at any scale: a side that leaves 128 bits when brought to the
    // other's decimals is the larger in magnitude.
    const int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    Int128 x, y;
    const bool ax = scaleUp(a.m_, s - a.scale_, x), by = scaleUp(b.m_, s - b.scale_, y);
    // Signs are equal here. If a outgrows 128 bits it is the larger in magnitude, so it is greater
    // when positive and less when negative.
    if (!ax) return sa;
    if (!by) return -sa;
    return x < y ? -1 : x > y ? 1 : 0;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    const int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    Int128 x, y, r;
    // 1.5 + 2.25 becomes 150 + 225 at scale 2, or 375 units.
    if (!scaleUp(a.m_, s - a.scale_, x) || !scaleUp(b.m_, s - b.scale_, y) || __builtin_add_overflow(x, y, &r) ||
        !fits(r))
        overflow("una somma");
    return Decimal::fromUnits(r, s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    const int s = a.scale_ + b.scale_;
    // The scales add up, and decimals beyond kMaxScale are rounded away.
    const int excess = s > Decimal::kMaxScale ? s - Decimal::kMaxScale : 0;
    const bool negative = (a.m_ < 0) != (b.m_ < 0);
    Int128 p;
    if (!__builtin_mul_overflow(a.m_, b.m_, &p)) {
        if (excess) p = excess > kTableDigits ? 0 : divRound(p, kPow10.v[excess]);
        if (!fits(p)) overflow("un prodotto");
        return Decimal::fromUnits(p, s - excess);
    }
    // The product needs more than 128 bits; with decimals to drop it may still fit.
    if (excess == 0 || excess > kTableDigits) overflow("un prodotto");
    UInt128 m;
    if (!divideWide(U256::mul(magnitude(a.m_), magnitude(b.m_)), U256{0, static_cast<UInt128>(kPow10.v[excess])}, m))
        overflow("un prodotto");
    return Decimal::fromUnits(signedResult(m, negative), s - excess);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    // Division by zero yields zero rather than an error, so callers that must tell the cases apart
    // have to test the divisor.
    if (b.m_ == 0) return Decimal{};
    // a/b at kDivScale places: (a.m * 10^(k + b.s - a.s)) / b.m
    const int k = Decimal::kDivScale;
    // For 1.5 / 0.25 the shift is k + 1, so 15 * 10^(k+1) / 25 gives 6 * 10^k units at scale k,
    // and normalized() leaves 6.
    const int shift = k + b.scale_ - a.scale_;
    Int128 num = a.m_, den = b.m_;
    if ((shift >= 0 ? scaleUp(num, shift, num) : scaleUp(den, -shift, den)) && fits(num) && fits(den)) {
        const Int128 q = divRound(num, den);
        if (!fits(q)) overflow("una divisione");
        return Decimal::fromUnits(q, k).normalized();
    }
    if (shift > kTableDigits || -shift > kTableDigits) overflow("una divisione");
    const bool negative = (a.m_ < 0) != (b.m_ < 0);
    // Starts again from a.m_ and b.m_, as the failed attempt may have left a wrapped value in num
    // or den.
    U256 wn{0, magnitude(a.m_)}, wd{0, magnitude(b.m_)};
    if (shift >= 0)
        wn = U256::mul(magnitude(a.m_), static_cast<UInt128>(kPow10.v[shift]));
    else
        wd = U256::mul(magnitude(b.m_), static_cast<UInt128>(kPow10.v[-shift]));
    UInt128 m;
    if (!divideWide(wn, wd, m)) overflow("una divisione");
    return Decimal::fromUnits(signedResult(m, negative), k).normalized();
}

}  // namespace xbase
