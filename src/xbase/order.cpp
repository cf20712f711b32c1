#include "order.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "error.h"

namespace xbase {

namespace {

int numberBytes(const Field& f) { return f.width <= 18 ? 8 : 16; }

void encodeUnits(const Field& f, Int128 u, char* out) {
    const int n = numberBytes(f);
    out[0] = 1;
    // Flip the sign bit so that unsigned big-endian order is numeric order.
    if (n == 8) {
        auto v = static_cast<uint64_t>(static_cast<int64_t>(u)) ^ (1ull << 63);
        for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<char>(v >> (56 - 8 * i));
    } else {
        auto v = static_cast<UInt128>(u) ^ (static_cast<UInt128>(1) << 127);
        for (int i = 0; i < 16; ++i) out[1 + i] = static_cast<char>(static_cast<uint8_t>(v >> (120 - 8 * i)));
    }
}

void encodeNumber(const Field& f, const Decimal& d, bool blank, char* out) {
    if (blank) {
        std::memset(out, 0, static_cast<size_t>(numberBytes(f)) + 1);
        return;
    }
    encodeUnits(f, d.rescaled(f.decimals).units(), out);
}

// The usual "  -123.45", with no more decimals than the field's, read straight
// into units; false sends every other form (blank ones too) the general way.
bool encodeNumberFast(const Field& f, const char* rec, char* out) {
    static constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                         1000000000, 10000000000, 100000000000, 1000000000000,
                                         10000000000000, 100000000000000, 1000000000000000};
    const codec::NumberText n = codec::scanNumber(f, rec);
    if (!n.plain || n.digits == 0 || n.digits > 18 || n.scale > f.decimals || f.decimals - n.scale > 15) return false;
    const auto v = static_cast<int64_t>(n.units);
    encodeUnits(f, static_cast<Int128>(n.negative ? -v : v) * kPow10[f.decimals - n.scale], out);
    return true;
}

int cmpBytes(const char* a, const char* b, size_t n) { return std::memcmp(a, b, n); }

struct SortItem {
    uint64_t word;  // eight key bytes as a big-endian number: comparing words compares bytes
    uint32_t rec;
};

// The key bytes from `k` (at most eight of the `n` left), zero-padded.
uint64_t keyWord(const char* k, size_t n) {
    unsigned char b[8] = {};
    std::memcpy(b, k, n < 8 ? n : 8);
    uint64_t w = 0;
    for (unsigned char c : b) w = w << 8 | c;
    return w;
}

// Stable LSD radix sort on the word, in 11-bit digits over only the bits in
// which the words differ.
void radixByWord(SortItem* a, size_t n, SortItem* tmp) {
    uint64_t any = 0, all = ~uint64_t{0};
    for (size_t i = 0; i < n; ++i) {
        any |= a[i].word;
        all &= a[i].word;
    }
    const uint64_t varies = any ^ all;
    if (varies == 0) return;
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t{1} << kBits;
    const int low = __builtin_ctzll(varies), high = 63 - __builtin_clzll(varies);
    int shift[6];
    int digits = 0;
    for (int sh = low; sh <= high; sh += kBits) shift[digits++] = sh;
    std::vector<uint32_t> count(static_cast<size_t>(digits) * kBuckets, 0);  // n < 2^32: records are numbered in 32 bits
    for (size_t i = 0; i < n; ++i) {
        const uint64_t w = a[i].word;
        for (int d = 0; d < digits; ++d) ++count[static_cast<size_t>(d) * kBuckets + ((w >> shift[d]) & (kBuckets - 1))];
    }
    SortItem* src = a;
    SortItem* dst = tmp;
    for (int d = 0; d < digits; ++d) {
        uint32_t* c = &count[static_cast<size_t>(d) * kBuckets];
        uint32_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t t = c[b];
            c[b] = sum;
            sum += t;
        }
        const int sh = shift[d];
        for (size_t i = 0; i < n; ++i) dst[c[(src[i].word >> sh) & (kBuckets - 1)]++] = src[i];
        std::swap(src, dst);
    }
    if (src != a) std::copy(src, src + n, a);
}

constexpr size_t kRadixFrom = 1024;  // below this, a comparison sort is quicker

// Sorts items, in record order on entry and holding the key word at `off`,
// into (key, record) order; runs tied on the word go on to the next eight bytes.
void sortItems(SortItem* a, size_t n, const char* keys, size_t width, size_t off, SortItem* tmp) {
    if (n >= kRadixFrom)
        radixByWord(a, n, tmp);
    else
        std::sort(a, a + n, [](const SortItem& x, const SortItem& y) {
            return x.word < y.word || (x.word == y.word && x.rec < y.rec);
        });
    const size_t next = off + 8;
    if (next >= width) return;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && a[j].word == a[i].word) ++j;
        if (j - i > 1) {
            for (size_t t = i; t < j; ++t) {
                if (t + 8 < j) __builtin_prefetch(keys + static_cast<size_t>(a[t + 8].rec) * width + next);
                a[t].word = keyWord(keys + static_cast<size_t>(a[t].rec) * width + next, width - next);
            }
            sortItems(a + i, j - i, keys, width, next, tmp);
        }
        i = j;
    }
}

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
        case 'F':
            if (!encodeNumberFast(field_, rec, out))
                encodeNumber(field_, codec::number(field_, rec), codec::isBlank(field_, rec), out);
            break;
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
    // Sorts (key, record) pairs directly rather than record numbers through a
    // comparator that chases keys: eight key bytes at a time by radix, then
    // only the runs still tied on the next eight bytes.
    const size_t n = recs_.size();
    if (n < 2) return;
    const auto w = static_cast<size_t>(keyWidth_);
    std::unique_ptr<SortItem[]> items(new SortItem[n]);
    for (size_t i = 0; i < n; ++i) items[i].rec = recs_[i];
    if (!std::is_sorted(recs_.begin(), recs_.end()))
        std::sort(items.get(), items.get() + n, [](const SortItem& a, const SortItem& b) { return a.rec < b.rec; });
    // Leading bytes that every key shares decide nothing (a number's flag and
    // high bytes, mostly): start after them.
    const char* first = key(items[0].rec);
    size_t same = w;
    for (size_t i = 1; i < n && same > 0; ++i) {
        const char* k = key(items[i].rec);
        if (std::memcmp(k, first, same) == 0) continue;
        size_t j = 0;
        while (k[j] == first[j]) ++j;
        same = j;
    }
    if (same < w) {
        for (size_t i = 0; i < n; ++i) items[i].word = keyWord(key(items[i].rec) + same, w - same);
        std::unique_ptr<SortItem[]> tmp(n >= kRadixFrom ? new SortItem[n] : nullptr);
        sortItems(items.get(), n, keys_.data(), w, same, tmp.get());
    }
    for (size_t i = 0; i < n; ++i) recs_[i] = items[i].rec;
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

void Order::appendMany(uint32_t first, const std::vector<std::string>& records) {
    if (records.size() == 1) return append(first, records.front().data());
    const auto n = static_cast<uint32_t>(records.size());
    keys_.resize(static_cast<size_t>(first + n) * keyWidth_);
    const size_t mid = recs_.size();
    for (uint32_t i = 0; i < n; ++i) {
        encode(records[i].data(), keySlot(first + i));
        recs_.push_back(first + i);
    }
    auto lt = [this](uint32_t a, uint32_t b) { return less(a, b); };
    std::stable_sort(recs_.begin() + static_cast<long>(mid), recs_.end(), lt);
    if (static_cast<size_t>(n) * 64 >= mid) {
        std::inplace_merge(recs_.begin(), recs_.begin() + static_cast<long>(mid), recs_.end(), lt);
        return;
    }
    // A few records into many (another workstation's appends): find each
    // one's place by binary search rather than comparing every key, then
    // shift the runs between them once, from the back.
    std::vector<uint32_t> added(recs_.begin() + static_cast<long>(mid), recs_.end());
    std::vector<size_t> at(n);
    for (uint32_t i = 0; i < n; ++i)
        at[i] = static_cast<size_t>(std::lower_bound(recs_.begin(), recs_.begin() + static_cast<long>(mid), added[i], lt) -
                                    recs_.begin());
    size_t end = mid;  // old entries [at[i], end) move up by i + 1
    for (uint32_t i = n; i-- > 0;) {
        std::memmove(recs_.data() + at[i] + i + 1, recs_.data() + at[i], (end - at[i]) * sizeof(uint32_t));
        recs_[at[i] + i] = added[i];
        end = at[i];
    }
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
    // Gathered into large writes; the keys are read in key order, so fetch ahead.
    const auto w = static_cast<size_t>(keyWidth_);
    const size_t per = 4 + w;
    const size_t chunk = std::max<size_t>(1, (1u << 20) / per);
    std::vector<char> buf(std::min(chunk, recs_.size()) * per);
    for (size_t i = 0; ok && i < recs_.size(); i += chunk) {
        const size_t n = std::min(chunk, recs_.size() - i);
        char* o = buf.data();
        for (size_t j = i; j < i + n; ++j, o += per) {
            if (j + 16 < recs_.size()) __builtin_prefetch(key(recs_[j + 16]));
            const uint32_t r = recs_[j];
            std::memcpy(o, &r, 4);
            std::memcpy(o + 4, key(r), w);
        }
        ok = std::fwrite(buf.data(), n * per, 1, f) == 1;
    }
    std::fclose(f);
}

}  // namespace xbase
