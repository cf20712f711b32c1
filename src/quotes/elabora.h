// Turning a quote into work: its confirmation (a job order under a number
// of its own), its forwarding (the material rows as a request that reserves
// stock, the labour and extra rows as pending rows to invoice), and taking
// a forwarded request back.
//
// Each operation locks the quote's header first and holds it to the end,
// reads the quote's state again under that lock and refuses a quote that
// is cancelled or already past the step, checks that every table it writes
// is open, and only then claims a number. So two workstations pressing the
// same button on the same quote make one job order or one request: the
// second is refused the lock, or finds the step done.
//
// The confirmation writes the header and its job order as one change
// (xbase::Intent). The forwarding writes each material row together with
// its reservation (one change through warehouse::ChangeStock), then the
// pending rows, and marks the header forwarded only when all of them were
// written; when one is refused, what this forwarding wrote is taken back
// and the quote stays confirmed and not forwarded. What a killed
// forwarding left behind (request rows named after the quote and its job
// order, the job's pending labour and extra rows not yet on a document) is
// taken back by the next forwarding before it writes anything. Taking a
// request back deletes each open row together with the release of its
// reservation (one change each), removes the pending rows, and clears the
// header's link last, so an interrupted take-back is finished by the next.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "xbase/decimal.h"

class QWidget;

namespace kit {
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace quotes {

using xbase::Decimal;

// The data sets the operations work on: a form's own, or ArchiviPreventivo's.
// The quote is the current record of `testata`.
struct Archivi {
    kit::TDbfDataSet* testata = nullptr;   // Preven\ElenPrev.dbf
    kit::TDbfDataSet* righe = nullptr;     // Preven\RigPrev.dbf
    kit::TDbfDataSet* magazzi = nullptr;   // Dati\Magazzi.dbf
    kit::TDbfDataSet* servizio = nullptr;  // Dati\Servizio.dbf
    kit::TDbfDataSet* commesse = nullptr;  // Commesse\ElenComm.Dbf
    kit::TDbfDataSet* ricmat = nullptr;    // Dati\RICMAT.DBF
    kit::TDbfDataSet* righeDdt = nullptr;  // Ddt\RigheDdt.dbf
};

enum class Esito {
    Fatto,           // written, all of it
    NessunArchivio,  // a table the operation writes is not open: nothing written
    Bloccato,        // the header's lock stayed refused (told): nothing written
    Annullato,       // the quote is cancelled (told): nothing written
    GiaConfermato,   // confirmation of a confirmed quote (told)
    NonConfermato,   // forwarding of a quote not confirmed (told)
    GiaInoltrato,    // confirmation or forwarding of a forwarded quote (told)
    NonInoltrato,    // taking back the request of a quote not forwarded: nothing to do
    NumeroNegato,    // the claim of the number was refused (told): nothing written
    Evasa,           // taking back: a row of the request has been fulfilled (told): nothing changed
    Rifiutato,       // a lock, an append or a write was refused (told); see the operation
};

struct EsitoElaborazione {
    Esito esito = Esito::NessunArchivio;
    long long numero = 0;      // the job order (confirmation) or request (forwarding) number; 0 none
    int righeRichiesta = 0;    // request rows written or taken back
    int righePendenti = 0;     // pending rows written or taken back
    QStringList nonTrovati;    // codes of material rows that are no article: no reservation
    explicit operator bool() const { return esito == Esito::Fatto; }
};

// The forecast hours of a job order: the labour amount divided by the
// reference hourly price MO_RIF, rounded to whole hours, halves away from
// zero; 0 when MO_RIF is 0 or less.
Decimal OrePreviste(const Decimal& importoMo, const Decimal& moRif);

// "Prev. n." followed by the quote number: NOMINA_RI of its request rows.
QString NominaRichiesta(long long numeroPreventivo);

// Confirms the current quote: claims P_COMM, then writes CONFERMATO,
// DATA_CONF := `dataConferma` and N_COMM in the header together with the
// appended job order (NUMERO_CO, DATA_CO, CLIENTE_CO, OGGETTO_CO,
// REF_CLI_CO, IMP_MAT_PR, IMP_MO_PR, ORE_PR, APERTA_CO). A refused append
// writes nothing (the number claimed is then not used).
EsitoElaborazione ConfermaPreventivo(const Archivi& a, const QDate& dataConferma);

// Forwards the current quote, confirmed and not forwarded: P_RICHI claimed
// only when it has a material row; request rows "001", "002", ... in stored
// order with ENTRO_IL := `entroIl`, each reserving its article's stock; a
// pending row to invoice for every labour and extra row; then INOLTRATO and
// N_RICHI. A material row whose code is no article is written without a
// reservation ("Attenzione codice ... non trovato"). Rifiutato: nothing of
// this forwarding stays (what could not be taken back is taken back by the
// next forwarding), the quote is not forwarded.
EsitoElaborazione InoltraPreventivo(const Archivi& a, const QDate& entroIl);

// Takes back the request of the current, forwarded quote: refused (Evasa)
// when a row of it has been fulfilled; otherwise every row of request
// N_RICHI is deleted with its open quantity released from QTA_PRENO, the
// job's pending labour and extra rows not yet on a document are deleted,
// and the header gets N_RICHI 0 and INOLTRATO false. A quote forwarded with
// labour rows only (N_RICHI 0) has no request rows to delete. Rifiutato: a
// row could not be taken back (told); the quote stays forwarded, and taking
// it back again finishes the rest.
EsitoElaborazione AnnullaInoltro(const Archivi& a);

// The quote of `numero` made current in `testata`; false when there is none.
bool VaiAlPreventivo(kit::TDbfDataSet& testata, long long numero);

// The tables of the operations opened shared for code without a form of its
// own. A table that cannot be opened is told ("Archivio in uso da altro
// Utente") and left closed: the operations then answer NessunArchivio.
class ArchiviPreventivo {
public:
    explicit ArchiviPreventivo(QWidget* alertParent = nullptr);
    ~ArchiviPreventivo();
    ArchiviPreventivo(const ArchiviPreventivo&) = delete;
    ArchiviPreventivo& operator=(const ArchiviPreventivo&) = delete;
    const Archivi& archivi() const { return a_; }
    // The quote of `numero` made current; false when there is none.
    bool preventivo(long long numero);

private:
    std::unique_ptr<QObject> owner_;
    Archivi a_;
};

}  // namespace quotes
