#pragma once
// A table's structure and the coding of field values in a record's bytes.
// A record is the delete flag byte followed by each field's bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace xbase {

struct FieldDef {
    std::string name;  // up to 10 characters
    char type;         // 'C', 'N', 'D', 'L', 'M'
    int width = 0;     // D, L and M take their fixed widths when 0
    int decimals = 0;
};

struct Field {
    std::string name;  // upper case as stored
    char type;
    int width;
    int decimals;
    int offset;  // from the start of the record (the delete flag is byte 0)

    Type valueType() const;
};

class Structure {
public:
    Structure() = default;
    explicit Structure(const std::vector<FieldDef>& defs);  // validates, throws Error

    const std::vector<Field>& fields() const { return fields_; }
    int count() const { return static_cast<int>(fields_.size()); }
    const Field& operator[](int i) const { return fields_[static_cast<size_t>(i)]; }
    int recordLength() const { return recordLength_; }
    bool hasMemo() const;

    int indexOf(std::string_view name) const;  // -1 when absent; any letter case
    int require(std::string_view name) const;  // throws UnknownField

    void addField(const Field& f);  // used when reading a header

private:
    // Field names packed upper-case into 16 bytes, for lookups by name on every get and put.
    struct PackedName {
        uint64_t lo = 0, hi = 0;
        bool operator==(const PackedName&) const = default;
    };
    static bool pack(std::string_view name, PackedName& out);

    std::vector<Field> fields_;
    std::vector<PackedName> packed_;
    int recordLength_ = 1;
};

// Field codecs over the raw bytes of a record.
namespace codec {

std::string_view text(const Field& f, const char* rec);  // padded, as stored
bool isBlank(const Field& f, const char* rec);
Decimal number(const Field& f, const char* rec);  // blank or bad text gives 0
Date date(const Field& f, const char* rec);
bool logical(const Field& f, const char* rec);
uint32_t memoBlock(const Field& f, const char* rec);  // 0 when none

// A number field's usual "  -123.45" form read straight into units: blanks,
// a sign, digits, one point and decimals. Inline, as the order build reads
// every key this way. The units are unsigned, so that a long run of digits
// wraps harmlessly: callers refuse more than 18 digits.
struct NumberText {
    uint64_t units = 0;
    int digits = 0;  // whole and decimal together
    int scale = 0;   // decimals written
    bool negative = false;
    bool plain = false;  // nothing else follows the digits
};

inline NumberText scanNumber(const Field& f, const char* rec) {
    NumberText n;
    const char* p = rec + f.offset;
    const char* e = p + f.width;
    while (p < e && *p == ' ') ++p;
    if (p < e && *p == '-') {
        n.negative = true;
        ++p;
    }
    const char* from = p;
    while (p < e && *p >= '0' && *p <= '9') n.units = n.units * 10 + static_cast<uint64_t>(*p++ - '0');
    n.digits = static_cast<int>(p - from);
    if (p < e && *p == '.') {
        from = ++p;
        while (p < e && *p >= '0' && *p <= '9') n.units = n.units * 10 + static_cast<uint64_t>(*p++ - '0');
        n.scale = static_cast<int>(p - from);
        n.digits += n.scale;
    }
    n.plain = p == e;
    return n;
}

// Writes a value; throws TooWide for a number that does not fit, and
// TypeMismatch for a value of the wrong kind. Text is cut to the width.
void put(const Field& f, char* rec, const Value& v);
void putMemoBlock(const Field& f, char* rec, uint32_t block);
void blank(const Field& f, char* rec);

}  // namespace codec

}  // namespace xbase
