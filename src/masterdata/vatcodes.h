// The four VAT codes of Iva.Dbf as every totalling form loads them.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "xbase/decimal.h"

namespace masterdata {

// Row 1 the code texts CODIVA1..4, row 2 their rates VALIVA1..4; column k is code k+1.
struct CodiciIva {
    std::array<QString, 4> codes;  // trailing blanks trimmed
    std::array<xbase::Decimal, 4> rates{};

    // The column whose code text is exactly `code` (trailing blanks ignored), if any.
    std::optional<int> find(const QString& code) const;
    // The rate of `code`; none when no column holds exactly that text.
    std::optional<xbase::Decimal> rate(const QString& code) const;
};

// Reads the first record of Dati\Iva.Dbf, shared and read-only, closing it at once.
// nullopt with the reason in `error` when the table cannot be read or is empty.
std::optional<CodiciIva> LoadCodiciIva(QString* error = nullptr);

}  // namespace masterdata
