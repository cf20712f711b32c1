// An expression compiled and evaluated over one record.
// Input: the record's bytes (as long as the structure's record), then the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/error.h"
#include "xbase/expr.h"

namespace {

// Splits one input into a record and an expression text, compiles the text against a fixed
// structure of eight fields and evaluates it. The structure is built once, on the first call, and
// shared by later runs. An input shorter than one record ends the run before anything is compiled.
const xbase::Structure& structure() {
    static const xbase::Structure s({{"NOME", 'C', 20},
                                     {"CODICE", 'C', 5},
                                     {"QTA", 'N', 8, 2},
                                     {"GRANDE", 'N', 20, 4},
                                     {"INTERO", 'N', 18},
                                     {"GIORNO", 'D'},
                                     {"ATTIVO", 'L'},
                                     {"NOTE", 'M'}});
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const xbase::Structure& s = structure();
    const auto len = static_cast<size_t>(s.recordLength());
    if (size < len) return 0;
    std::string rec(reinterpret_cast<const char*>(data), len);
    std::string_view text(reinterpret_cast<const char*>(data) + len, size - len);
    std::vector<xbase::Value> params = {xbase::Value(std::string("AB")), xbase::Value(7),
                                        xbase::Value(xbase::Date::fromYmd(2000, 1, 31)), xbase::Value(true)};
    // The view points into rec, so rec must outlive it. The callback ignores its argument and
    // returns the record's first 30 bytes.
    xbase::RecordView view{&s, rec.data(), [&](int) { return std::string(rec, 0, 30); }};
    // Pass n offers the first n parameters: none, then "AB", then "AB" and 7, up to four. Only a
    // Syntax error leads to the next pass.
    for (size_t n = 0; n <= params.size(); ++n) {
        try {
            auto e = xbase::Expr::compile(text, s, std::vector<xbase::Value>(params.begin(), params.begin() + n));
            (void)e.eval(view);
            if (e.type() == xbase::Type::Logical) (void)e.test(view);
            return 0;
        } catch (const xbase::Error& e) {
            if (e.code() != xbase::ErrorCode::Syntax) return 0;
        }
    }
    return 0;
}
