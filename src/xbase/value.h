/*
 * Keeps one value in a variant whose index doubles as its Type, so callers ask type() or an
 * is...() test first and then use the matching accessor.
 */
#pragma once
// A field or expression value: text (Windows-1252 bytes), number, date or logical.

#include <string>
#include <variant>

#include "date.h"
#include "decimal.h"

namespace xbase {

// The order must match the variant's alternatives, since type() casts the index.
enum class Type { Text, Number, Date, Logical };

class Value {
public:
    Value() : v_(std::string{}) {}
    Value(std::string s) : v_(std::move(s)) {}             // NOLINT
    // Without this overload a string literal would convert to bool and become a Logical.
    Value(const char* s) : v_(std::string(s)) {}           // NOLINT
    Value(Decimal d) : v_(d) {}                            // NOLINT
    Value(int n) : v_(Decimal(static_cast<long long>(n))) {}  // NOLINT
    Value(long long n) : v_(Decimal(n)) {}                 // NOLINT
    Value(Date d) : v_(d) {}                               // NOLINT
    Value(bool b) : v_(b) {}                               // NOLINT

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isText() const { return type() == Type::Text; }
    bool isNumber() const { return type() == Type::Number; }
    bool isDate() const { return type() == Type::Date; }
    bool isLogical() const { return type() == Type::Logical; }

    // Each accessor throws std::bad_variant_access when the value holds another type.
    const std::string& text() const { return std::get<std::string>(v_); }
    const Decimal& number() const { return std::get<Decimal>(v_); }
    Date date() const { return std::get<Date>(v_); }
    bool logical() const { return std::get<bool>(v_); }

    // Values of different types are unequal, and text compares byte for byte, trailing spaces
    // included.
    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::string, Decimal, Date, bool> v_;
};

const char* typeName(Type t);

}  // namespace xbase
