#include "common/pendingrow.h"

#include <QVariant>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/table.h"

namespace common {

namespace {

QVariant num(const xbase::Decimal& d) { return QVariant::fromValue(d); }

// The first number that does not fit its field, by name; empty when all do.
QString tooWide(const kit::TDbfDataSet& righe, const std::initializer_list<std::pair<const char*, xbase::Decimal>>& v) {
    const xbase::Structure& s = righe.table()->structure();
    for (const auto& [name, value] : v) {
        const int i = s.indexOf(name);
        if (i >= 0 && !value.toField(s[i].width, s[i].decimals)) return QString::fromLatin1(name);
    }
    return {};
}

}  // namespace

bool AggiungiRigaPendente(kit::TDbfDataSet* righe, const RigaPendente& r, uint32_t* recno) {
    if (recno) *recno = 0;
    if (!righe || !righe->lOpen() || righe->state() != kit::DataSetState::Browse) return false;
    const xbase::Decimal importo = r.quantita * r.prezzo;
    const QString wide = tooWide(*righe, {{"CODICE_DE", xbase::Decimal(r.cliente)},
                                          {"QTA_DOC", r.quantita},
                                          {"PREZZO_DOC", r.prezzo},
                                          {"IMPORTO_DO", importo},
                                          {"N_COMMESSA", xbase::Decimal(r.commessa)}});
    if (!wide.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1 della riga %2: la riga non è stata registrata")
                          .arg(wide, kit::TrimRight(r.codice)),
                      {}, righe->alertParent());
        return false;
    }
    const kit::DataSetSnapshot saved = righe->SaveState();
    uint32_t written = 0;
    if (righe->AddNew()) {
        const bool ok = righe->Put(QStringLiteral("CODICE_DE"), QVariant(r.cliente)) &&
                        righe->Put(QStringLiteral("CODICE_DOC"), r.codice) &&
                        righe->Put(QStringLiteral("DESCRI_DOC"), r.descrizione) &&
                        righe->Put(QStringLiteral("UM_DOC"), r.unita) &&
                        righe->Put(QStringLiteral("QTA_DOC"), num(r.quantita)) &&
                        righe->Put(QStringLiteral("PREZZO_DOC"), num(r.prezzo)) &&
                        righe->Put(QStringLiteral("IMPORTO_DO"), num(importo)) &&
                        righe->Put(QStringLiteral("P_IVARIGA"), r.codiceIva) &&
                        righe->Put(QStringLiteral("N_COMMESSA"), QVariant(r.commessa)) &&
                        righe->Put(QStringLiteral("FLAG_MO"), r.manodopera) &&
                        righe->Put(QStringLiteral("FLAG_EX"), r.extra) &&
                        righe->Put(QStringLiteral("FATTURARE"), r.fatturare);
        if (ok && righe->Update()) written = righe->RecNo();
        if (righe->state() == kit::DataSetState::Insert) righe->Cancel();
    }
    righe->RestoreState(saved);
    if (recno) *recno = written;
    return written != 0;
}

}  // namespace common
