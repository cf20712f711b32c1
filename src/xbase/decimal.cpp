#include "decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace xbase {

namespace {

Int128 pow10(int n) {
    Int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Divides rounding half away from zero.
Int128 divRound(Int128 num, Int128 den) {
    Int128 q = num / den;
    Int128 r = num % den;
    if (r < 0) r = -r;
    Int128 d = den < 0 ? -den : den;
    if (2 * r >= d) q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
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
        if (m > pow10(36)) return std::nullopt;
        m = m * 10 + (c - '0');
        any = true;
    }
    if (!any) return std::nullopt;
    return fromUnits(neg ? -m : m, scale);
}

Decimal Decimal::fromDouble(double v, int maxScale) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", maxScale, v);
    return parse(buf).value_or(Decimal{}).normalized();
}

Decimal Decimal::rescaled(int decimals) const {
    if (decimals == scale_) return *this;
    if (decimals > scale_) return fromUnits(m_ * pow10(decimals - scale_), decimals);
    return fromUnits(divRound(m_, pow10(scale_ - decimals)), decimals);
}

Decimal Decimal::rounded(int decimals) const {
    return decimals >= scale_ ? *this : rescaled(decimals);
}

Decimal Decimal::normalized() const {
    Decimal d = *this;
    while (d.scale_ > 0 && d.m_ % 10 == 0) {
        d.m_ /= 10;
        --d.scale_;
    }
    return d;
}

std::string Decimal::toString(int decimals) const {
    Decimal d = rescaled(decimals);
    const bool neg = d.m_ < 0;
    std::string ds = digits(neg ? static_cast<UInt128>(-(d.m_ + 1)) + 1 : static_cast<UInt128>(d.m_));
    const auto dec = static_cast<size_t>(decimals);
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

std::optional<std::string> Decimal::toField(int width, int decimals) const {
    std::string s = toString(decimals);
    if (static_cast<int>(s.size()) > width) return std::nullopt;
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

long long Decimal::toLongLong() const {
    return static_cast<long long>(m_ / pow10(scale_));
}

double Decimal::toDouble() const {
    return static_cast<double>(m_) / std::pow(10.0, scale_);
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
    int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    Int128 x = a.m_ * pow10(s - a.scale_);
    Int128 y = b.m_ * pow10(s - b.scale_);
    return x < y ? -1 : x > y ? 1 : 0;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    return Decimal::fromUnits(a.m_ * pow10(s - a.scale_) + b.m_ * pow10(s - b.scale_), s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    Decimal r = Decimal::fromUnits(a.m_ * b.m_, a.scale_ + b.scale_);
    if (r.scale_ > Decimal::kMaxScale) r = r.rescaled(Decimal::kMaxScale);
    return r;
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    if (b.m_ == 0) return Decimal{};
    // a/b at kDivScale places: (a.m * 10^(k + b.s - a.s)) / b.m
    int k = Decimal::kDivScale;
    int shift = k + b.scale_ - a.scale_;
    Int128 num = a.m_, den = b.m_;
    if (shift >= 0)
        num *= pow10(shift);
    else
        den *= pow10(-shift);
    return Decimal::fromUnits(divRound(num, den), k).normalized();
}

}  // namespace xbase
