// The pending document row: a row of Ddt\RigheDdt.dbf that belongs to no
// document yet, appended by an unload to a customer, by the forwarding of a
// quote and by the fulfilment of a request, and stamped later by a
// transport document or an invoice.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}
namespace xbase {
class Record;
}

namespace common {

struct RigaPendente {
    long long cliente = 0;      // CODICE_DE, the customer's CODICE_AN
    QString codice;             // CODICE_DOC
    QString descrizione;        // DESCRI_DOC
    QString unita;              // UM_DOC
    xbase::Decimal quantita;    // QTA_DOC
    xbase::Decimal prezzo;      // PREZZO_DOC; IMPORTO_DO = QTA_DOC x PREZZO_DOC
    QString codiceIva;          // P_IVARIGA; empty: none
    long long commessa = 0;     // N_COMMESSA; 0: none
    bool manodopera = false;    // FLAG_MO
    bool extra = false;         // FLAG_EX
    bool fatturare = false;     // FATTURARE
};

// Appends `riga` to `righe` (an open data set over Ddt\RigheDdt.dbf, not
// editing) as one new record written at once; every field it does not name
// keeps the blank of a new record: no document number, date or row number.
// False when nothing was written: the table is not open, the append was
// refused (the table layer has said so), or a value does not fit its field
// (told to the user). The data set is left where it was; `recno`, when
// given, receives the new record's number.
bool AggiungiRigaPendente(kit::TDbfDataSet* righe, const RigaPendente& riga, uint32_t* recno = nullptr);

// The new record AggiungiRigaPendente appends, for a change that writes it
// together with other records (xbase::Intent::append on righe->table()).
// Nothing when the table is not open or not browsing, or when a value does
// not fit its field (told to the user).
std::optional<xbase::Record> RecordRigaPendente(kit::TDbfDataSet* righe, const RigaPendente& riga);

}  // namespace common
