#pragma once
// An order: the records sorted by one field, ascending byte-wise on an
// encoded key (numbers by value with blank first, dates with empty first),
// equal keys in record-number order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "structure.h"

namespace xbase {

class Order {
public:
    Order(const Field& field, int fieldIndex, std::string name);

    const std::string& name() const { return name_; }
    int fieldIndex() const { return fieldIndex_; }
    const Field& field() const { return field_; }
    int keyWidth() const { return keyWidth_; }

    // Encodes a record's key into keyWidth() bytes.
    void encode(const char* rec, char* out) const;
    // Encodes a seek or scope value; for text, only the given bytes (a prefix).
    std::string encodeValue(const Value& v) const;
    bool isText() const { return field_.valueType() == Type::Text; }

    // Rebuild from scratch: keys for records 1..count, read by `keyOf`.
    void reset(uint32_t count);
    char* keySlot(uint32_t recno) { return keys_.data() + static_cast<size_t>(recno) * keyWidth_; }
    const char* key(uint32_t recno) const { return keys_.data() + static_cast<size_t>(recno) * keyWidth_; }
    void sort();  // after filling every key slot

    uint32_t size() const { return static_cast<uint32_t>(recs_.size()); }
    uint32_t recAt(uint32_t pos) const { return recs_[pos]; }

    // Positions, by binary search.
    uint32_t find(uint32_t recno) const;  // position of a record; size() when absent
    // First position whose key is >= bound over the bound's length.
    uint32_t lowerBound(std::string_view bound) const;
    // First position whose key, over the bound's length, is > bound.
    uint32_t upperBound(std::string_view bound) const;
    bool keyMatches(uint32_t pos, std::string_view bound) const;

    // Keeping the order current with this handle's own changes.
    void append(uint32_t recno, const char* rec);      // recno == size()+1 before the call
    // Records first.. in one merge: first == size()+1 before the call.
    void appendMany(uint32_t first, const std::vector<std::string>& records);
    bool update(uint32_t recno, const char* rec);      // true when the key moved
    void truncate(uint32_t count);                     // records beyond count are gone

    // Writes the order to its index file (the run's cache of it).
    void save(const std::string& path) const;

private:
    int compareAt(uint32_t pos, std::string_view bound) const;
    bool less(uint32_t a, uint32_t b) const;

    Field field_;
    int fieldIndex_;
    std::string name_;
    int keyWidth_;
    std::vector<char> keys_;      // by record number; slot 0 unused
    std::vector<uint32_t> recs_;  // record numbers in key order
};

}  // namespace xbase
