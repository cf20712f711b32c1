/*
 * Numbers, saves and deletes job orders and ties list rows to them, on data sets the caller keeps
 * open. A save follows the data set's state: an edit goes straight to Update, while an insert
 * first needs a number from the P_COMM counter. That number then links the lists, as the value put
 * in COMMESSA and as their scope key.
 */
#include "joborders/commesse.h"

#include <QVariant>

#include "common/numbering.h"
#include "kit/dataset.h"

namespace joborders {

namespace {
const QString kNumero = QStringLiteral("NUMERO_CO");
const QString kAperta = QStringLiteral("APERTA_CO");
const QString kCommessa = QStringLiteral("COMMESSA");
}  // namespace

long long NumeroProposto(kit::TDbfDataSet* servizio) {
    if (!servizio || !servizio->lOpen() || servizio->FieldIndex(kContatoreCommesse) < 0) return 0;
    servizio->Refresh();  // other workstations' claims
    return servizio->Num(kContatoreCommesse).toLongLong();
}

EsitoSalva SalvaCommessa(kit::TDbfDataSet& commesse, kit::TDbfDataSet* servizio) {
    EsitoSalva esito;
    const kit::DataSetState state = commesse.state();
    if (state == kit::DataSetState::Edit) {
        // The kit writes only the fields put since Edit, over the record as
        // read again under its lock.
        if (!commesse.Update()) {
            esito.stato = StatoSalva::Bloccata;
            return esito;
        }
        esito.stato = StatoSalva::Salvata;
        esito.numero = commesse.Num(kNumero).toLongLong();
        return esito;
    }
    if (state != kit::DataSetState::Insert) return esito;
    long long numero = commesse.Num(kNumero).toLongLong();
    // Zero in NUMERO_CO is the only sign that nothing was claimed yet, so a proposed number must
    // not be put in the field beforehand: it would pass for a claimed one and the counter would
    // not move.
    if (numero == 0) {  // not claimed by an earlier attempt at this save
        const std::optional<long long> claimed = common::AssegnaNumero(servizio, kContatoreCommesse);
        if (!claimed) {
            esito.stato = StatoSalva::NumeroNegato;
            return esito;
        }
        numero = *claimed;
        if (!commesse.Put(kNumero, QVariant::fromValue(xbase::Decimal(numero)))) {
            esito.stato = StatoSalva::NumeroNegato;
            return esito;
        }
    }
    commesse.Put(kAperta, true);
    if (!commesse.Update()) {
        esito.stato = StatoSalva::Bloccata;
        // A refused append still reports the claimed number, while a refused edit leaves it 0, so
        // success has to be read from stato.
        esito.numero = numero;
        return esito;
    }
    esito.stato = StatoSalva::Salvata;
    esito.numero = numero;
    return esito;
}

bool EliminaCommessa(kit::TDbfDataSet& commesse) {
    if (!commesse.lOpen() || commesse.state() != kit::DataSetState::Browse || commesse.Eof()) return false;
    return commesse.Delete();
}

bool AddebitaRiga(kit::TDbfDataSet& righe, long long numero) {
    if (!righe.lOpen() || righe.state() != kit::DataSetState::Browse || righe.Eof()) return false;
    if (!righe.Lock()) return false;
    const bool ok = righe.Put(kCommessa, QVariant::fromValue(xbase::Decimal(numero)));
    righe.Unlock();
    return ok;
}

bool LimitaRighe(kit::TDbfDataSet& righe, long long numero) {
    if (!righe.lOpen()) return false;
    righe.SetScope(QVariant::fromValue(xbase::Decimal(numero)));
    // The scope stays on after the return; moving to its top leaves the first matching row
    // current.
    righe.GoTop();
    return !righe.IsEmpty();
}

}  // namespace joborders
