#pragma once
// Filter and condition expressions over a table's fields, compiled once when
// set and evaluated per record. Values composed into a filter are bound as
// parameters ("?" in the text, in order), never spliced into the text, so a
// quote or an apostrophe in a value cannot change the expression.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "structure.h"
#include "value.h"

namespace xbase {

// One record as the expression sees it.
struct RecordView {
    const Structure* structure = nullptr;
    const char* data = nullptr;  // the record's bytes, delete flag first
    // Reads a memo field's text; when empty, memo fields read as "".
    std::function<std::string(int field)> memo;
};

class Expr {
public:
    Expr();  // the empty expression: true for every record
    ~Expr();
    Expr(const Expr&);
    Expr& operator=(const Expr&);
    Expr(Expr&&) noexcept;
    Expr& operator=(Expr&&) noexcept;

    // Throws Error(Syntax) or Error(TypeMismatch) with the position in the text,
    // Error(UnknownField) for a name that is no field of the structure.
    static Expr compile(std::string_view text, const Structure& s, std::vector<Value> params = {});

    bool empty() const;
    Type type() const;
    const std::string& text() const;
    const std::vector<Value>& params() const;

    Value eval(const RecordView& r) const;
    // For a logical expression: its value. The empty expression is true.
    bool test(const RecordView& r) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    std::string text_;
    std::vector<Value> params_;
    Type type_ = Type::Logical;
};

// Combines two filter texts with .AND., either of which may be empty,
// keeping the order of their parameters.
struct FilterText {
    std::string text;
    std::vector<Value> params;
};
FilterText andFilters(const FilterText& a, const FilterText& b);

}  // namespace xbase
