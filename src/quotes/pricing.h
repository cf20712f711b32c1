// The quote store and its pricing: headers (Preven\ElenPrev.dbf) and rows
// (Preven\RigPrev.dbf) of material, labour and extra, the three pricing
// modes and the general factor K, and the totals per row kind.
//
// Re-pricing always starts from a row's list or purchase price, never from
// its last sale price, so it gives the same figures however often it runs
// and K is applied once. Each row is written under its own record lock; a
// refused lock leaves that row as it was, the loop goes on with the rest,
// and the user is told which rows kept their old prices.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}

namespace quotes {

using xbase::Decimal;

// FLAG_PREZZ.
enum class Modo { Listino = 1, Scontato = 2, Ricaricato = 3 };

// FLAG_MO is tested first, then FLAG_EX; a row with neither is material.
enum class TipoRiga { Materiale, Manodopera, Extra };
TipoRiga TipoDi(bool flagMo, bool flagEx);

// The ORD_DI_STA handed to the quote template for labour and extra rows.
inline constexpr int kOrdineExtra = 9998;
inline constexpr int kOrdineManodopera = 9999;

// The header values a re-pricing uses, as the header fields show them.
struct Listino {
    int modo = 1;        // FLAG_PREZZ; any other value than 1, 2, 3: no re-pricing
    int sconto = 0;      // SCONTO, S
    int maggiora = 0;    // MAGGIORA, M
    int k = 0;           // PERC_K, K
    QString cliente;     // the customer name shown, written into every row
    std::optional<long long> codcli;  // a customer changed in this edit: its code for CODCLI
};

// The sale price of one row before it is stored: the mode's base price
// (list, discounted list or marked-up purchase price for material rows; the
// list price for labour and extra rows), stored at `decimals`, then raised
// by K once when K > 0, stored at `decimals` again.
Decimal PrezzoVendita(TipoRiga tipo, const Listino& l, const Decimal& prezzoL, const Decimal& prezzoA, int decimals);

struct TotaliPreventivo {
    Decimal materiale, manodopera, extra;  // IMPORTO_MA, IMPORTO_MO, IMPORTO_EX
    Decimal totale() const { return materiale + manodopera + extra; }
    bool operator==(const TotaliPreventivo&) const = default;
};

struct EsitoPrezzi {
    int righe = 0;           // rows re-priced
    QStringList bloccate;    // N_RIGA_PRE of the rows left as they were
    bool testata = false;    // FLAG_PREZZ (and CODCLI) stored, and the totals
    TotaliPreventivo totali; // as stored in the header
    explicit operator bool() const { return testata && bloccate.isEmpty(); }
};

// The quote is the current record of `testata` (ElenPrev.dbf); its rows are
// the records of `righe` (RigPrev.dbf) with its N_PREV, whatever the data
// set's order, scope and filter, which are left as they were.

// Re-prices every row by `l.modo` through the matching Applica...; with any
// other mode it does nothing (and returns an empty result).
EsitoPrezzi AggiornaRighe(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const Listino& l);
// Price every row by mode 1, 2 or 3, store the mode, then re-total.
EsitoPrezzi ApplicaListino(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l);
EsitoPrezzi ApplicaSconto(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l);
EsitoPrezzi ApplicaRicarico(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l);

// Sums IMPORTO per row kind and stores the sums in the header under its
// lock; nullopt when the header's lock was refused (told) or a sum does not
// fit its field (told).
std::optional<TotaliPreventivo> AggiornaTotale(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe);

// Copies the current extended description, supplier code and picture of
// each row's article (`magazzi`, Dati\Magazzi.dbf) or labour type (`tipiMo`,
// Dati\Tipi_MO.Dbf) into the rows of the quote; prices and descriptions
// stay. Returns how many rows were written.
int AggiornaArticoli(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, kit::TDbfDataSet* magazzi,
                     kit::TDbfDataSet* tipiMo);

// "Totale" of the current header: IMPORTO_MA + IMPORTO_MO + IMPORTO_EX.
Decimal TotalePrev(const kit::TDbfDataSet& testata);

// --- the store

// The customer a new quote starts from (ANAGRA.DBF).
struct ClientePreventivo {
    long long codice = 0;  // CODICE_AN
    QString nome;          // RAGSOC_AN
    QString referente;     // TITOLA_AN
    QString pagamento;     // TIPA_AN
    int sconto = 0;        // SCONTO_AN
    int maggiora = 0;      // MAGGIORA
};

// The terms a new quote takes from the current partner of `anagra` (ANAGRA.DBF).
ClientePreventivo ClienteDaAnagrafe(const kit::TDbfDataSet& anagra);

// Claims the next quote number from P_PREV of `servizio` and appends the
// new quote's header for `cliente`: revision 0, dated `data`, mode 1, the
// customer's discount and mark-up, K 0, totals 0, no state flag. Returns
// the new number; nullopt when the claim or the append was refused (told):
// then no header is written.
std::optional<long long> NuovoPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& servizio,
                                         const ClientePreventivo& cliente, const QDate& data);

struct RigaPreventivo {
    TipoRiga tipo = TipoRiga::Materiale;
    QString codice;       // ARTINT_PRE
    QString codiceFornitore;  // ARTFOR_PRE (material)
    QString descrizione;  // DESCRI_PRE
    QString descrizioneEstesa;  // DESCRI_EST
    Decimal quantita = Decimal(1);  // QTA_PREV
    Decimal prezzoL, prezzoA;
    QString foto;         // FOTO, as stored by the article or labour type
    int ordine = 0;       // ORD_DI_STA (material: the article's)
};

// The row a material row copies from the current article of `magazzi`.
RigaPreventivo RigaDaArticolo(const kit::TDbfDataSet& magazzi);
// The row a labour row copies from the current labour type of `tipiMo`:
// both prices are its PREZZO_MO.
RigaPreventivo RigaDaManodopera(const kit::TDbfDataSet& tipiMo);
// A typed extra row.
RigaPreventivo RigaExtra(const QString& codice, const QString& descrizione, const Decimal& prezzoL,
                         const Decimal& prezzoA = {});

// The number a row appended to quote `numero` takes: its highest row number
// plus one ("001" for a quote without rows); 0 when the quote holds 999.
int ProssimaRigaPreventivo(kit::TDbfDataSet& righe, long long numero);

// Appends `riga` to the current quote of `testata` with the next row
// number, the header's customer and date, not printed. Its sale price and
// amount are left for the next re-pricing. Returns the new record, 0 when
// nothing was written (told).
uint32_t AggiungiRigaPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const RigaPreventivo& riga);

// Renumbers the rows of the current quote from "001" in stored order, each
// under its lock; returns how many kept their number (lock refused).
int RinumeraRighePreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe);

}  // namespace quotes
