#include "masterdata/vatcodes.h"

#include <QFile>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/paths.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace masterdata {

std::optional<int> CodiciIva::find(const QString& code) const {
    const QString wanted = kit::TrimRight(code);
    for (int k = 0; k < 4; ++k)
        if (codes[static_cast<size_t>(k)] == wanted) return k;
    return std::nullopt;
}

std::optional<xbase::Decimal> CodiciIva::rate(const QString& code) const {
    const std::optional<int> k = find(code);
    if (!k) return std::nullopt;
    return rates[static_cast<size_t>(*k)];
}

std::optional<CodiciIva> LoadCodiciIva(QString* error) {
    const QString path = kit::ResolvePath(QStringLiteral("Dati/Iva.Dbf"));
    try {
        auto table = xbase::Table::open(QFile::encodeName(path).toStdString(), xbase::OpenOptions{true, true});
        table->goTop();
        if (table->eof()) {
            if (error) *error = QStringLiteral("La tabella Dati\\Iva.Dbf non contiene le aliquote IVA");
            return std::nullopt;
        }
        CodiciIva iva;
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 1);
            iva.codes[static_cast<size_t>(k)] =
                kit::fromTable(xbase::trimRight(table->get("CODIVA" + n).text()));
            iva.rates[static_cast<size_t>(k)] = table->get("VALIVA" + n).number();
        }
        return iva;
    } catch (const xbase::Error& e) {
        if (error)
            *error = QStringLiteral("Impossibile leggere Dati\\Iva.Dbf: %1").arg(QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
}

}  // namespace masterdata
