// Invoices and credit notes: their creation (a deferred invoice from the
// customer's rows to invoice, an empty direct invoice or credit note) and
// the changes the invoice archive makes to them, callable without a form.
//
//   salesdocs::TabelleFatture tab;                 // or the form's own data sets
//   auto r = salesdocs::GeneraFatturaDifferita(tab.archivi(), {cliente, data});
//   if (!r) return;                                // nothing written; told why
//
// Invoices ("DIF", "DIR") are numbered from P_N_FATT, credit notes ("NC")
// from P_N_NC; both go into N_FATT, so the installation keeps the two
// counters in ranges of their own. A header is refused a number already
// used, and a number claimed for a document that is then not written is
// given back while the counter still holds it.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "masterdata/vatcodes.h"
#include "salesdocs/righe_magazzino.h"
#include "salesdocs/scadenze.h"
#include "salesdocs/store.h"
#include "salesdocs/trasporto.h"  // PrezzoScontato

class QObject;
class QWidget;

namespace kit {
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace salesdocs {

// The data sets an invoice operation reads and writes; those it does not
// need may be null.
struct ArchiviFatture {
    kit::TDbfDataSet* testate = nullptr;   // Ddt/Ddtdli.dbf
    kit::TDbfDataSet* righe = nullptr;     // Ddt/RigheDdt.dbf
    kit::TDbfDataSet* anagra = nullptr;    // Dati/ANAGRA.DBF
    kit::TDbfDataSet* servizio = nullptr;  // Dati/Servizio.dbf, held exclusively by the creation form
    kit::TDbfDataSet* commesse = nullptr;  // Commesse/ElenComm.Dbf
    kit::TDbfDataSet* magazzi = nullptr;   // Dati/Magazzi.dbf
    kit::TDbfDataSet* movime = nullptr;    // Dati/MOVIME.DBF
    masterdata::CodiciIva codici;          // Iva.Dbf as aCODIVA
};

// --- payment terms

// "Data 1° rata:" (N_RATE_AN and CADENZA_AN read by NumeroDaTesto): the invoice date when there are no instalments, else the
// last day of the month in which the date plus the cadence falls.
QDate PrimaRata(const QDate& dataFattura, int nRate, int cadenza);

// --- creation

enum class EsitoNuovaFattura {
    Generata,
    NonAperto,          // a table it needs is not open (told when the form opened it)
    ClienteIllegibile,  // the customer's record cannot be read: no totals (told)
    NessunaRiga,        // nothing left to invoice: no number claimed (told)
    TroppeRighe,        // more rows than an invoice can number (told)
    RigheBloccate,      // the row table's lock was refused (told)
    NumeroRifiutato,    // the number could not be claimed (told)
    NumeroUsato,        // the number is already another document's (told; given back)
    TroppoGrande,       // a total does not fit its field (told)
    AppendRifiutato,    // the header's append was refused (told; number given back)
};

struct RisultatoFattura {
    EsitoNuovaFattura esito = EsitoNuovaFattura::NonAperto;
    long long numero = 0;     // N_FATT
    uint32_t testata = 0;     // the header's record
    int righe = 0;            // rows stamped
    std::optional<Decimal> totale;  // INCASSARE of a deferred invoice
    explicit operator bool() const { return esito == EsitoNuovaFattura::Generata; }
};

struct NuovaFatturaDifferita {
    long long cliente = 0;  // CODICE_AN
    QDate data;             // the invoice date, also stored as DATA_FATT of the service record
    QString destinazione;   // COD_DENE: the chosen destination's NOME_DENE; empty: none
    QString note;           // NOTE_FATT
};

// The deferred invoice "DIF": every row of the customer pending for
// invoicing when it runs (the row table locked meanwhile), in list order, is
// stamped with the new number, the date and "001", "002", ...; the header
// carries the totals of exactly those rows, the job order of the first row
// and its subject. Needs testate, righe, anagra, servizio; commesse for the
// subject. The header is appended before any row is stamped, so that a
// refusal at any step leaves every row pending.
RisultatoFattura GeneraFatturaDifferita(const ArchiviFatture& a, const NuovaFatturaDifferita& f);

// An empty direct invoice ("DIR", numbered from P_N_FATT with its date into
// DATA_FATT) or credit note ("NC", from P_N_NC and DATA_NC): only its header,
// `t` as the form filled it (its number is claimed here), totals 0.
RisultatoFattura GeneraFatturaVuota(const ArchiviFatture& a, Testata t);

// "La fattura n.  ... è stata generata correttamente, vuoi aprirla per
// inserire nuove righe?" and the credit note's.
QString TestoDocumentoVuoto(TipoDocumento tipo, long long numero);

// --- the archive

// The open document `testate` stands on, as the row operations take it.
Documento DocumentoCorrente(kit::TDbfDataSet& testate);

// Calcola over the current header of `a.testate` with its customer as
// ANAGRA holds it now. Refused, with a message and nothing written, when
// the customer's record cannot be read (the partner form may hold the
// table): its totals would otherwise be made with VAT 0.
std::optional<Decimal> RicalcolaFattura(const ArchiviFatture& a, Totali* scritti = nullptr);

// The customer's VAT setting for the current header; none (told) when the
// record cannot be read.
std::optional<IvaCliente> IvaDellaFattura(const ArchiviFatture& a);

// "Stampare": sets or clears SEL_FATT of the current header under its lock;
// a document without rows is never selected ("La fattura selezionata non
// contiene righe"). Returns the value stored.
bool SelezionaFattura(const ArchiviFatture& a, bool seleziona);

// The rows' changes, each followed by the invoice's totals.
RisultatoMagazzino AggiungiArticoloFattura(const ArchiviFatture& a, const RigaDocumento& riga);
RisultatoRiga AggiungiManodoperaFattura(const ArchiviFatture& a, const RigaDocumento& riga);
RisultatoRiga AggiungiVoceExtraFattura(const ArchiviFatture& a, const RigaDocumento& riga);
RisultatoMagazzino CambiaQuantitaFattura(const ArchiviFatture& a, uint32_t riga, const Decimal& quantita);
bool CambiaPrezzoFattura(const ArchiviFatture& a, uint32_t riga, const Decimal& prezzo);
// A VAT code changed: the invoice is totalled again at once.
bool CambiaCodiceIvaFattura(const ArchiviFatture& a, uint32_t riga, const QString& codice);
RisultatoMagazzino CancellaRigaFattura(const ArchiviFatture& a, uint32_t riga);
// A labour row given another labour type: its code, description, extended
// description and price (`tipo`), still a labour row to invoice.
bool CambiaManodoperaFattura(const ArchiviFatture& a, uint32_t riga, const RigaDocumento& tipo);

// The tables of the invoice operations opened shared for code that runs
// without a form (the service record exclusively when asked). A table that
// cannot be opened is reported and left closed.
class TabelleFatture {
public:
    explicit TabelleFatture(bool servizioEsclusivo = false, QWidget* alertParent = nullptr);
    ~TabelleFatture();
    TabelleFatture(const TabelleFatture&) = delete;
    TabelleFatture& operator=(const TabelleFatture&) = delete;
    const ArchiviFatture& archivi() const { return a_; }

private:
    std::unique_ptr<QObject> owner_;
    ArchiviFatture a_;
};

}  // namespace salesdocs
