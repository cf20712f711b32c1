// The one claim of a number from the service record, used by every numbering form.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace kit {
class TDbfDataSet;
}

namespace common {

// Locks the service record of `servizio` (the form's open data set on Dati\Servizio.dbf) with the
// standard retries, re-reads it from the file, writes `counter` + 1 and, when `dateField` is given,
// `date` into it, releases the lock and returns the value read. When the lock is refused the kit's
// alert is shown, nothing is written and nullopt comes back: the caller writes no record.
// Also nullopt, with nothing written, when the data set is closed, is adding or editing (its
// buffer is not the stored record), lacks the named fields, or the next number does not fit.
std::optional<long long> AssegnaNumero(kit::TDbfDataSet* servizio, const QString& counter,
                                       const QString& dateField = {}, const QDate& date = {});

}  // namespace common
