// Goods received against supplier-order rows (RigOrd.dbf).
//
// RiceviRiga receives a quantity on one order row, named by its record
// number so that it is the row the operator chose whatever the grid shows
// meanwhile. The row is locked and read again first, and the quantity
// checked against what remains as read under the lock; the article is
// locked second (warehouse::ChangeStock with a HeldRow). The row's received
// quantity, the article's stock and ORDINATO and the "AC" load movement are
// written under both locks as one change, or nothing is, even when the
// process is killed half-way. So two workstations receiving the remainder
// of one row at once: one succeeds, the other is refused with the alert of
// a quantity above the order.
#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <cstdint>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}

namespace purchasing {

enum class StatoOrdine { Inevaso, Parziale, Evaso };

// Not received while QTA_EVASA is 0, partly while something remains, received otherwise.
StatoOrdine StatoRigaOrdine(const xbase::Decimal& ordinata, const xbase::Decimal& evasa);
QString TestoStatoOrdine(StatoOrdine s);   // "Inevaso", "Parziale", "Evaso"
QColor ColoreStatoOrdine(StatoOrdine s);   // red, blue, green

inline const QString kQuantitaEccessiva = QStringLiteral("La quantità inserita è superiore a quella ordinata");
inline const QString kAttenzione = QStringLiteral("ATTENZIONE!!");

enum class EsitoRicevimento {
    Ricevuto,         // row, article and movement written
    Eccessiva,        // more than remains on the row as read under its lock (the alert shown)
    QuantitaNulla,    // 0 or less: nothing to receive
    RigaAssente,      // no such row, or deleted meanwhile
    ArticoloAssente,  // the row's article is not in the article master (told): nothing written
    Rifiutato,        // a lock, append or write was refused (told): nothing written
    NessunArchivio,   // a table is not open
};

// Receives `q` with load date `data` on row `recno` of `rigord`: QTA_EVASA
// raised by q; the article (ARTINT_OR) loaded by q with ORDINATO lowered
// by q; one movement "A" / "AC" with the order number and the supplier.
// The data sets keep their order, scope and filter; `rigord` stays on recno.
EsitoRicevimento RiceviRiga(kit::TDbfDataSet& rigord, kit::TDbfDataSet& magazzi, kit::TDbfDataSet& movime,
                            uint32_t recno, const xbase::Decimal& q, const QDate& data);

}  // namespace purchasing
