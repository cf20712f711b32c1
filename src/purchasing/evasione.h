// Request fulfilment: the free stock of every article shared among the open
// request rows, and the rows handed out from stock.
//
// The allocation (QTA_EVADIB of a row, QTA_ASSEG of its article) lives in
// the shared tables while the fulfilment form is open, so the form is kept
// to one workstation at a time (RiservaEvasione); whoever holds that claim
// owns every allocation in the tables. AzzeraAssegnazione therefore clears
// every allocation it finds, and runs before each allocation, so that one
// left by a killed run is never added to.
//
// The allocation takes each article once: the shares of its rows are summed
// and allocated on the article (warehouse::ChangeStock, StockAllocated, the
// free stock checked again under its lock), then written on the rows. A
// share that does not reach its row (its lock refused, the run killed) stays
// on the article only, so it is never handed out, and the next clearing
// removes it. Each
// fulfilled quantity locks the request row and then the article, reads both
// again, checks the open quantity and the allocation, and writes the
// movement, the article, the pending document row and the request row as one
// change, or nothing; the rows not fulfilled are told to the user by number.
//
// Without a window (a whole-road test, a script):
//   auto claim = purchasing::RiservaEvasione();
//   purchasing::ArchiviEvasione archivi;
//   purchasing::ApriEvasione(archivi.tavole());
//   purchasing::EvadiRichiesta(archivi.tavole(), numero, purchasing::Destinazione::Ddt);
//   purchasing::AzzeraAssegnazione(archivi.tavole());   // as the form's closing does
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dbbrowse.h"
#include "xbase/decimal.h"

class QObject;
class QWidget;

namespace kit {
class SingleUserClaim;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace purchasing {

using xbase::Decimal;

// The form's caption, which the refusal of a second workstation names.
inline const QString kTitoloEvasione = QStringLiteral("Gestione richieste");
// The claim of the fulfilment form, in Dati/.
inline const QString kFileEvasione = QStringLiteral("Richieste.lck");
// Claims the fulfilment for this workstation; nothing (told) when another
// workstation has it open.
std::unique_ptr<kit::SingleUserClaim> RiservaEvasione(QWidget* parent = nullptr);

// The tables a fulfilment works on, open and browsing.
struct TavoleEvasione {
    kit::TDbfDataSet* ricmat = nullptr;    // Dati/RICMAT.DBF
    kit::TDbfDataSet* magazzi = nullptr;   // Dati/Magazzi.dbf
    kit::TDbfDataSet* movime = nullptr;    // Dati/MOVIME.DBF
    kit::TDbfDataSet* righeDdt = nullptr;  // Ddt/RigheDdt.dbf
    bool ok() const;
};

// The four tables opened shared, for code that runs without the form. A
// table that cannot be opened is told ("Archivio in uso da altro Utente").
class ArchiviEvasione {
public:
    explicit ArchiviEvasione(QWidget* alertParent = nullptr);
    ~ArchiviEvasione();
    ArchiviEvasione(const ArchiviEvasione&) = delete;
    ArchiviEvasione& operator=(const ArchiviEvasione&) = delete;
    TavoleEvasione& tavole() { return tavole_; }

private:
    std::unique_ptr<QObject> owner_;
    TavoleEvasione tavole_;
};

// How far a row can be fulfilled with what is allocated to it.
enum class StatoRiga {
    NonEvadibile,  // nothing allocated (red)
    Parziale,      // allocated, but less than is open (blue)
    Totale,        // allocated all that is open (green)
};
StatoRiga StatoEvasione(const Decimal& richiesta, const Decimal& evasa, const Decimal& evadibile);
kit::RowState ColoreRiga(StatoRiga s);
// The grid's row colours are backgrounds; a text in the same hue is drawn in this deeper one.
QColor ColoreTesto(kit::RowState s);
// "Non evadibile", "Evadibile parzialmente", "Evadibile totalmente".
QString TestoStato(StatoRiga s);

// The order rows are allocated and fulfilled in, within one article the
// oldest first.
enum class Ordine {
    PerCodice,     // article code, then stored order: as the form opens
    PerRichiesta,  // request number, then stored order: "Tutto il disponibile"
};
// The open rows (requested above fulfilled), as record numbers: in `ordine`,
// or in the data set's own order and through its filter when none is given.
std::vector<uint32_t> RigheAperte(kit::TDbfDataSet& ricmat, std::optional<Ordine> ordine = {});
// Those of them with something allocated, of one request when `numero` is given.
std::vector<uint32_t> RigheEvadibili(kit::TDbfDataSet& ricmat, std::optional<long long> numero = {},
                                     std::optional<Ordine> ordine = {});

struct RisultatoAzzeramento {
    int righe = 0;     // rows whose QTA_EVADIB was set to 0
    int articoli = 0;  // articles whose QTA_ASSEG was set to 0
    int rifiutati = 0; // locks refused (told): those allocations are left as they were
};
// Every QTA_EVADIB and every QTA_ASSEG that is not 0 is set to 0, each under
// its record lock. Only for the holder of the fulfilment claim.
RisultatoAzzeramento AzzeraAssegnazione(TavoleEvasione& t);

struct RisultatoAssegnazione {
    bool lEvadib = false;   // some row received a quantity above 0 (LEVADIB)
    int assegnate = 0;      // rows with a quantity allocated
    QStringList nonAssegnate;  // rows whose share could not be written (told)
};
// The allocation over `righe` in that order: each row receives the smaller of
// its open quantity and what its article's free stock (QTA_DISP - QTA_ASSEG)
// still has after the rows before it, and the article's QTA_ASSEG grows by
// the shares of its rows. A row whose code is no
// article, or whose article has no free stock, gets 0. `avanzamento` hears
// the position of each row.
RisultatoAssegnazione Evadibile(TavoleEvasione& t, const std::vector<uint32_t>& righe,
                                const std::function<void(int)>& avanzamento = {});
// What the form does when it opens: every allocation cleared, then the open
// rows allocated by article code.
RisultatoAssegnazione ApriEvasione(TavoleEvasione& t);

enum class Destinazione { Ddt, Fattura };

struct RisultatoEvasione {
    int evase = 0;         // rows fulfilled: all four records written
    QStringList nonEvase;  // "richiesta <n> riga <r> (<code>)" of the rows with nothing written
    explicit operator bool() const { return evase > 0 && nonEvase.isEmpty(); }
};
// Fulfils each of `righe` in turn: with `quantita` (a single row's typed
// quantity, never above its allocation) or with the row's whole QTA_EVADIB.
// Each row: an "V" "SF" movement, the article's QTA_DISP, VALORE, QTA_PRENO
// and QTA_ASSEG, a pending document row for the request's customer
// (FATTURARE for Fattura) and the row's QTA_EVASA and QTA_EVADIB, written
// together or not at all. The rows not fulfilled are told in one alert.
RisultatoEvasione GeneraRighe(TavoleEvasione& t, const std::vector<uint32_t>& righe, Destinazione d,
                              std::optional<Decimal> quantita = {});
// "Singola richiesta": every allocated row of request `numero`, each with its
// whole allocation.
RisultatoEvasione EvadiRichiesta(TavoleEvasione& t, long long numero, Destinazione d);
// "Tutto il disponibile": the allocation cleared and made again by article
// code, then every allocated row fulfilled in request-number order.
RisultatoEvasione EvadiTuttoIlDisponibile(TavoleEvasione& t, Destinazione d);

// The grouped prints' work tables, in Richieste under names of their own.
enum class Raggruppamento {
    PerCodice,     // "Raggruppa codici": one total per article
    PerRichiesta,  // "Raggruppa richieste": one total per request and article
};
struct TavoleStampa {
    QString richOrd;  // the open rows sorted (RichOrd1)
    QString richSum;  // one record per run of equal keys, QTA_RICHI, QTA_EVADIB and QTA_EVASA summed (RichSum1)
    bool ok() const { return !richOrd.isEmpty() && !richSum.isEmpty(); }
};
// Makes the two work tables from the open rows of RICMAT.DBF; empty paths
// when they could not be made (told).
TavoleStampa PreparaStampa(kit::TDbfDataSet& ricmat, Raggruppamento r, QWidget* parent = nullptr);
void RimuoviTavoleStampa(const TavoleStampa& t);

}  // namespace purchasing
