#include "order.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "error.h"

namespace xbase {

namespace {

int numberBytes(const Field& f) { return f.width <= 18 ? 8 : 16; }

void encodeNumber(const Field& f, const Decimal& d, bool blank, char* out) {
    int n = numberBytes(f);
    if (blank) {
        std::memset(out, 0, static_cast<size_t>(n) + 1);
        return;
    }
    out[0] = 1;
    Int128 u = d.rescaled(f.decimals).units();
    // Flip the sign bit so that unsigned big-endian order is numeric order.
    if (n == 8) {
        auto v = static_cast<uint64_t>(static_cast<int64_t>(u)) ^ (1ull << 63);
        for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<char>(v >> (56 - 8 * i));
    } else {
        auto v = static_cast<UInt128>(u) ^ (static_cast<UInt128>(1) << 127);
        for (int i = 0; i < 16; ++i) out[1 + i] = static_cast<char>(static_cast<uint8_t>(v >> (120 - 8 * i)));
    }
}

int cmpBytes(const char* a, const char* b, size_t n) { return std::memcmp(a, b, n); }

}  // namespace

Order::Order(const Field& field, int fieldIndex, std::string name)
    : field_(field), fieldIndex_(fieldIndex), name_(std::move(name)) {
    switch (field.type) {
        case 'C': keyWidth_ = field.width; break;
        case 'N':
        case 'F': keyWidth_ = 1 + numberBytes(field); break;
        case 'D': keyWidth_ = 8; break;
        case 'L': keyWidth_ = 1; break;
        default: throw Error(ErrorCode::Invalid, "impossibile ordinare sul campo memo " + field.name);
    }
}

void Order::encode(const char* rec, char* out) const {
    switch (field_.type) {
        case 'C': std::memcpy(out, rec + field_.offset, static_cast<size_t>(keyWidth_)); break;
        case 'N':
        case 'F': encodeNumber(field_, codec::number(field_, rec), codec::isBlank(field_, rec), out); break;
        case 'D': {
            Date d = codec::date(field_, rec);
            std::string s = d.toStorage();
            std::memcpy(out, s.data(), 8);
            break;
        }
        case 'L': {
            char c = rec[field_.offset];
            *out = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 'T' : (c == 'F' || c == 'f' || c == 'N' || c == 'n') ? 'F' : ' ';
            break;
        }
    }
}

std::string Order::encodeValue(const Value& v) const {
    auto mismatch = [&] {
        return Error(ErrorCode::TypeMismatch, "chiave " + std::string(typeName(v.type())) + " per l'ordine " + name_);
    };
    std::string out(static_cast<size_t>(keyWidth_), '\0');
    switch (field_.type) {
        case 'C':
            if (!v.isText()) throw mismatch();
            return v.text();
        case 'N':
        case 'F':
            if (!v.isNumber()) throw mismatch();
            encodeNumber(field_, v.number(), false, out.data());
            return out;
        case 'D':
            if (!v.isDate()) throw mismatch();
            return v.date().toStorage();
        default:
            if (!v.isLogical()) throw mismatch();
            return v.logical() ? "T" : "F";
    }
}

void Order::reset(uint32_t count) {
    keys_.assign(static_cast<size_t>(count + 1) * keyWidth_, '\0');
    recs_.resize(count);
    for (uint32_t i = 0; i < count; ++i) recs_[i] = i + 1;
}

bool Order::less(uint32_t a, uint32_t b) const {
    int c = cmpBytes(key(a), key(b), static_cast<size_t>(keyWidth_));
    return c < 0 || (c == 0 && a < b);
}

void Order::sort() {
    // Record numbers start ascending, so a stable sort on the key alone keeps
    // equal keys in record order; comparing the number too lets us use sort.
    std::sort(recs_.begin(), recs_.end(), [this](uint32_t a, uint32_t b) { return less(a, b); });
}

int Order::compareAt(uint32_t pos, std::string_view bound) const {
    const char* k = key(recs_[pos]);
    size_t n = std::min(bound.size(), static_cast<size_t>(keyWidth_));
    int c = cmpBytes(k, bound.data(), n);
    if (c != 0) return c;
    // A bound longer than the key: equal only when its extra bytes are blanks.
    for (size_t i = n; i < bound.size(); ++i)
        if (bound[i] != ' ') return -1;
    return 0;
}

uint32_t Order::lowerBound(std::string_view bound) const {
    uint32_t lo = 0, hi = size();
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid, bound) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint32_t Order::upperBound(std::string_view bound) const {
    uint32_t lo = 0, hi = size();
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid, bound) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Order::keyMatches(uint32_t pos, std::string_view bound) const {
    return pos < size() && compareAt(pos, bound) == 0;
}

uint32_t Order::find(uint32_t recno) const {
    if (recno == 0 || static_cast<size_t>(recno) * keyWidth_ >= keys_.size()) return size();
    auto it = std::lower_bound(recs_.begin(), recs_.end(), recno,
                               [this](uint32_t a, uint32_t b) { return less(a, b); });
    if (it != recs_.end() && *it == recno) return static_cast<uint32_t>(it - recs_.begin());
    return size();
}

void Order::append(uint32_t recno, const char* rec) {
    keys_.resize(static_cast<size_t>(recno + 1) * keyWidth_);
    encode(rec, keySlot(recno));
    auto it = std::lower_bound(recs_.begin(), recs_.end(), recno,
                               [this](uint32_t a, uint32_t b) { return less(a, b); });
    recs_.insert(it, recno);
}

bool Order::update(uint32_t recno, const char* rec) {
    std::string fresh(static_cast<size_t>(keyWidth_), '\0');
    encode(rec, fresh.data());
    if (std::memcmp(fresh.data(), key(recno), static_cast<size_t>(keyWidth_)) == 0) return false;
    uint32_t pos = find(recno);
    if (pos < size()) recs_.erase(recs_.begin() + pos);
    std::memcpy(keySlot(recno), fresh.data(), fresh.size());
    auto it = std::lower_bound(recs_.begin(), recs_.end(), recno,
                               [this](uint32_t a, uint32_t b) { return less(a, b); });
    recs_.insert(it, recno);
    return true;
}

void Order::truncate(uint32_t count) {
    recs_.erase(std::remove_if(recs_.begin(), recs_.end(), [count](uint32_t r) { return r > count; }), recs_.end());
    keys_.resize(static_cast<size_t>(count + 1) * keyWidth_);
}

void Order::save(const std::string& path) const {
    // The run's own cache of the order: key width, then (record, key) pairs.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;  // the order lives in memory; a missing cache file costs nothing
    uint32_t head[2] = {static_cast<uint32_t>(keyWidth_), size()};
    bool ok = std::fwrite(head, sizeof head, 1, f) == 1;
    for (uint32_t r : recs_) {
        if (!ok) break;
        ok = std::fwrite(&r, 4, 1, f) == 1 && std::fwrite(key(r), static_cast<size_t>(keyWidth_), 1, f) == 1;
    }
    std::fclose(f);
}

}  // namespace xbase
