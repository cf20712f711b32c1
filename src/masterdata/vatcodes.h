// The four VAT codes of Iva.Dbf as every totalling form loads them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "xbase/decimal.h"

namespace xbase {
class Table;
}

namespace masterdata {

// Row 1 the code texts CODIVA1..4, row 2 their rates VALIVA1..4; column k is code k+1.
struct CodiciIva {
    std::array<QString, 4> codes;  // trailing blanks trimmed
    std::array<xbase::Decimal, 4> rates{};

    // The column whose code text is exactly `code` (trailing blanks ignored), if any.
    // An empty code has no column, even where the installation left a code empty.
    std::optional<int> find(const QString& code) const;
    // The rate of `code`; none when no column holds exactly that text.
    std::optional<xbase::Decimal> rate(const QString& code) const;
};

// Reads the first record of Dati\Iva.Dbf, shared and read-only, closing it at once.
// nullopt with the reason in `error` when the table cannot be read or is empty.
std::optional<CodiciIva> LoadCodiciIva(QString* error = nullptr);

// The forced change of every article's VAT code: Dati\Magazzi.dbf opened
// shared in a work area of its own, counted, then rewritten under the
// table lock; closed when the object goes.
class ForzaturaIva {
public:
    enum class Esito { Fatto, ArchivioInUso, CodiceTroppoLungo, Errore };

    ForzaturaIva();
    ~ForzaturaIva();
    ForzaturaIva(const ForzaturaIva&) = delete;
    ForzaturaIva& operator=(const ForzaturaIva&) = delete;

    // False when the article table cannot be opened (held exclusively elsewhere).
    bool open();
    // The articles that are not deleted.
    uint32_t count();
    // Writes `code` into IVA of every article that is not deleted, all under
    // one table lock. A refused lock, or a code wider than the field, changes nothing.
    Esito apply(const QString& code, QString* error = nullptr);

private:
    std::unique_ptr<xbase::Table> table_;
};

}  // namespace masterdata
