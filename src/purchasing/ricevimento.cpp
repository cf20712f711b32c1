/*
 * Works out the status, text and colour of a supplier-order row and books a receipt against it.
 * RiceviRiga makes the checks that need no lock first, then locks the row and takes the remainder
 * from what it reads under that lock. It passes warehouse::ChangeStock a callback that raises the
 * row's received quantity, so row, stock and movement are one change. The lock lasts until the
 * function returns, which keeps the checked remainder true while it is written.
 */
#include "purchasing/ricevimento.h"

#include <QVariant>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "warehouse/stock.h"
#include "xbase/error.h"
#include "xbase/intent.h"
#include "xbase/table.h"

namespace purchasing {

using xbase::Decimal;

// Zero received is tested first, so a row ordered for 0 counts as Inevaso. With 10 ordered, 4
// received gives Parziale, and 10 or 12 gives Evaso.
StatoOrdine StatoRigaOrdine(const Decimal& ordinata, const Decimal& evasa) {
    if (evasa.isZero()) return StatoOrdine::Inevaso;
    return ordinata - evasa > Decimal() ? StatoOrdine::Parziale : StatoOrdine::Evaso;
}

QString TestoStatoOrdine(StatoOrdine s) {
    switch (s) {
        case StatoOrdine::Inevaso: return QStringLiteral("Inevaso");
        case StatoOrdine::Parziale: return QStringLiteral("Parziale");
        case StatoOrdine::Evaso: return QStringLiteral("Evaso");
    }
    return {};
}

QColor ColoreStatoOrdine(StatoOrdine s) {
    switch (s) {
        case StatoOrdine::Inevaso: return QColor(Qt::red);
        case StatoOrdine::Parziale: return QColor(Qt::blue);
        case StatoOrdine::Evaso: return QColor(0, 128, 0);
    }
    return {};
}

EsitoRicevimento RiceviRiga(kit::TDbfDataSet& rigord, kit::TDbfDataSet& magazzi, kit::TDbfDataSet& movime,
                            uint32_t recno, const Decimal& q, const QDate& data) {
    if (!rigord.lOpen() || !magazzi.lOpen() || !movime.lOpen()) return EsitoRicevimento::NessunArchivio;
    if (!(q > Decimal())) return EsitoRicevimento::QuantitaNulla;
    QWidget* parent = rigord.alertParent();
    if (!rigord.GoTo(recno) || rigord.Eof() || rigord.table()->deleted()) return EsitoRicevimento::RigaAssente;

    const QString codice = rigord.Text(QStringLiteral("ARTINT_OR"));
    // Used twice: before the row is locked, and when ChangeStock finds no article although that
    // first check passed.
    auto senzaArticolo = [&] {
        kit::MSGALERT(QStringLiteral("Articolo %1 non trovato nell'archivio magazzino: il carico non è stato registrato")
                          .arg(codice),
                      kAttenzione, parent);
        return EsitoRicevimento::ArticoloAssente;
    };
    if (codice.isEmpty() || !warehouse::ArticleExists(magazzi, codice)) return senzaArticolo();

    // The row first: locked, read again, checked as it now stands.
    if (!rigord.Lock()) return EsitoRicevimento::Rifiutato;
    // Unlocks on each return below; it is declared after Lock succeeded, so a refused lock is
    // never released.
    struct Release {
        kit::TDbfDataSet& ds;
        ~Release() { ds.Unlock(); }
    } release{rigord};
    xbase::Table& rt = *rigord.table();
    if (rt.deleted()) return EsitoRicevimento::RigaAssente;
    const Decimal evasa = rigord.Num(QStringLiteral("QTA_EVASA"));
    const Decimal residuo = rigord.Num(QStringLiteral("QTA_RICHI")) - evasa;
    // With 10 ordered and 4 received the remainder is 6: q = 6 passes, 7 is refused.
    if (q > residuo) {
        kit::MSGALERT(kQuantitaEccessiva, kAttenzione, parent);
        return EsitoRicevimento::Eccessiva;
    }
    const warehouse::StockMove move =
        warehouse::StockMove::GoodsReceived(codice, q, rigord.Text(QStringLiteral("FORNITORE")), data,
                                            rigord.Num(QStringLiteral("NUMERO_OR")).toLongLong());

    // The row's received quantity, the article's stock and the movement: one change.
    warehouse::HeldRow held;
    held.rows = &rigord;
    held.write = [&](xbase::Intent&, const warehouse::Quantities&) {
        try {
            // evasa was read under the lock still held, so the sum cannot overwrite another
            // workstation's receipt.
            rt.put("QTA_EVASA", evasa + q);
        } catch (const xbase::Error& e) {
            kit::MSGALERT(QString::fromStdString(e.what()), {}, parent);
            return false;
        }
        return true;
    };
    const warehouse::StockResult s = warehouse::ChangeStock(magazzi, &movime, move, held);
    if (s.status == warehouse::StockStatus::Done) {
        rigord.RecordsWritten();
        return EsitoRicevimento::Ricevuto;
    }
    if (s.status == warehouse::StockStatus::NotFound) return senzaArticolo();
    return EsitoRicevimento::Rifiutato;
}

}  // namespace purchasing
