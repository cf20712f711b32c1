/*
 * Turns a RigaPendente into a table record and, when asked, appends it. RecordRigaPendente checks
 * the data set and the numeric widths before it builds anything, so a refusal leaves the table
 * untouched. AggiungiRigaPendente appends that record between SaveState and RestoreState.
 */
#include "common/pendingrow.h"

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/table.h"

namespace common {

namespace {

// The first number that does not fit its field, by name; empty when all do.
QString tooWide(const kit::TDbfDataSet& righe, const std::initializer_list<std::pair<const char*, xbase::Decimal>>& v) {
    const xbase::Structure& s = righe.table()->structure();
    for (const auto& [name, value] : v) {
        const int i = s.indexOf(name);
        // A name the structure lacks is passed over here, so only fields that exist can be
        // reported as too narrow.
        if (i >= 0 && !value.toField(s[i].width, s[i].decimals)) return QString::fromLatin1(name);
    }
    return {};
}

}  // namespace

std::optional<xbase::Record> RecordRigaPendente(kit::TDbfDataSet* righe, const RigaPendente& r) {
    if (!righe || !righe->lOpen() || righe->state() != kit::DataSetState::Browse) return std::nullopt;
    // Computed once, so the amount that is checked is the amount that is stored.
    const xbase::Decimal importo = r.quantita * r.prezzo;
    // The product needs its own check because it can be wider than both factors: 999 x 999 is
    // 998001, six digits from three.
    const QString wide = tooWide(*righe, {{"CODICE_DE", xbase::Decimal(r.cliente)},
                                          {"QTA_DOC", r.quantita},
                                          {"PREZZO_DOC", r.prezzo},
                                          {"IMPORTO_DO", importo},
                                          {"N_COMMESSA", xbase::Decimal(r.commessa)}});
    if (!wide.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1 della riga %2: la riga non è stata registrata")
                          .arg(wide, kit::TrimRight(r.codice)),
                      {}, righe->alertParent());
        return std::nullopt;
    }
    const xbase::Table& t = *righe->table();
    // Starting from a blank record is what leaves the fields not set below empty.
    xbase::Record rec = t.blankRecord();
    auto text = [&](const char* f, const QString& v) { rec.set(f, xbase::Value(kit::toTable(v))); };
    rec.set("CODICE_DE", xbase::Value(r.cliente));
    text("CODICE_DOC", r.codice);
    text("DESCRI_DOC", r.descrizione);
    text("UM_DOC", r.unita);
    rec.set("QTA_DOC", xbase::Value(r.quantita));
    rec.set("PREZZO_DOC", xbase::Value(r.prezzo));
    rec.set("IMPORTO_DO", xbase::Value(importo));
    text("P_IVARIGA", r.codiceIva);
    rec.set("N_COMMESSA", xbase::Value(r.commessa));
    rec.set("FLAG_MO", xbase::Value(r.manodopera));
    rec.set("FLAG_EX", xbase::Value(r.extra));
    rec.set("FATTURARE", xbase::Value(r.fatturare));
    return rec;
}

bool AggiungiRigaPendente(kit::TDbfDataSet* righe, const RigaPendente& r, uint32_t* recno) {
    // Zeroed first, so a refused row never leaves an old number with the caller.
    if (recno) *recno = 0;
    const std::optional<xbase::Record> rec = RecordRigaPendente(righe, r);
    if (!rec) return false;
    const kit::DataSetSnapshot saved = righe->SaveState();
    const uint32_t written = righe->AppendRecord(*rec);
    // Restored before the result is examined, so a failed append also gives the data set its saved
    // state back.
    righe->RestoreState(saved);
    if (recno) *recno = written;
    return written != 0;
}

}  // namespace common
