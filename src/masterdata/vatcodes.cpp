/*
 * Loads the four VAT codes with their rates from one table record into a plain value, finds a code
 * by its exact text, and stamps one code onto every article. Errors thrown by the table library
 * are caught here and reach the caller as nullopt, false or an Esito. The forced change needs
 * open() to succeed first, because count() and apply() work on the table it leaves held in the
 * object.
 */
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
    // An unused column also holds an empty text and would match below. With codes "22", "10", "",
    // "" the search for "10 " gives 1 and the search for "" gives none. If a code is repeated, the
    // lower column wins.
    if (wanted.isEmpty()) return std::nullopt;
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
            // Field names count from 1 and the arrays from 0, so k = 0 reads CODIVA1 and VALIVA1.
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

ForzaturaIva::ForzaturaIva() = default;
ForzaturaIva::~ForzaturaIva() = default;

bool ForzaturaIva::open() {
    const QString path = kit::ResolvePath(QStringLiteral("Dati/Magazzi.dbf"));
    try {
        table_ = xbase::Table::open(QFile::encodeName(path).toStdString(), xbase::OpenOptions{true, false});
        return true;
    } catch (const xbase::Error&) {
        // With no table held, count() answers 0 and apply() answers ArchivioInUso.
        table_.reset();
        return false;
    }
}

uint32_t ForzaturaIva::count() { return table_ ? table_->count() : 0; }

ForzaturaIva::Esito ForzaturaIva::apply(const QString& code, QString* error) {
    if (!table_) return Esito::ArchivioInUso;
    const std::string bytes = kit::toTable(kit::TrimRight(code));
    try {
        const int field = table_->structure().require("IVA");
        // The width is compared in bytes after conversion to the table's encoding, and before the
        // lock, so a code of 3 bytes for a field of 2 is refused with no record touched.
        if (static_cast<int>(bytes.size()) > table_->structure()[field].width) return Esito::CodiceTroppoLungo;
        if (!table_->lockTable()) return Esito::ArchivioInUso;
        const xbase::Value value(bytes);
        for (table_->goTop(); !table_->eof(); table_->skip(1)) table_->put(field, value);
        table_->unlockTable();
        return Esito::Fatto;
    } catch (const xbase::Error& e) {
        // The exception may come before the lock was taken or while records are being written,
        // hence the test before releasing it.
        if (table_->tableLocked()) table_->unlockTable();
        if (error) *error = QString::fromLocal8Bit(e.what());
        return Esito::Errore;
    }
}

}  // namespace masterdata
