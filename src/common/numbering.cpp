#include "common/numbering.h"

#include "kit/dataset.h"
#include "xbase/decimal.h"

namespace common {

std::optional<long long> AssegnaNumero(kit::TDbfDataSet* servizio, const QString& counter,
                                       const QString& dateField, const QDate& date) {
    if (!servizio || !servizio->lOpen()) return std::nullopt;
    // A record being edited in the form is not the stored one: claim only from a browsing data set.
    if (servizio->state() != kit::DataSetState::Browse) return std::nullopt;
    if (servizio->FieldIndex(counter) < 0) return std::nullopt;
    if (!dateField.isEmpty() && servizio->FieldIndex(dateField) < 0) return std::nullopt;

    servizio->GoTop();  // the one service record
    if (!servizio->Lock()) return std::nullopt;  // the kit has shown its lock alert
    // Lock() has read the record again from the file: the value the form showed may be stale.
    const xbase::Decimal n = servizio->Num(counter);
    if (!servizio->Put(counter, QVariant::fromValue(n + xbase::Decimal(1)))) {
        servizio->Unlock();  // the next number does not fit its field: nothing was written
        return std::nullopt;
    }
    if (!dateField.isEmpty()) servizio->Put(dateField, date);
    servizio->Unlock();
    return n.toLongLong();
}

}  // namespace common
