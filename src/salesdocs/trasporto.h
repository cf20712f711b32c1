// Transport documents (DDT and DLI): their creation from a customer's
// pending rows or as an empty header, and the changes the archive makes to
// a document and its rows, stock included. Plain functions over the
// caller's data sets, callable without a window; each leaves the data sets
// where they were.
//
// Creation claims the number first and appends the header before any row
// is stamped: a header that cannot be written leaves every row pending and
// gives the number back, so nothing is numbered and nothing announced.
//
// A row moves stock only when it is a goods row (neither labour nor extra)
// whose code is exactly an article's, and only once the row's own write has
// been stored.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "salesdocs/store.h"
#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}

namespace salesdocs {

// ---------------------------------------------------------------- creation

// "DLI" when the customer's VAT number is exactly the firm's own, "DDT"
// otherwise. A blank number is nobody's: a customer without one is never
// taken for the firm.
TipoDocumento TipoPerCliente(const QString& partitaIvaCliente, const QString& partitaIvaAzienda);

// The counter and last-date fields of the service record for a kind.
QString ContatoreDi(TipoDocumento tipo);   // "P_N_DDT" / "P_N_DLI"
QString DataUltimoDi(TipoDocumento tipo);  // "DATA_DDT" / "DATA_DLI"

// The customer's rows pending for a transport document, in stored order.
std::vector<uint32_t> RighePendenti(kit::TDbfDataSet& righe, long long cliente);

// Flips S of row `recno` under its lock. False when the lock was refused
// (told) or the row is no longer pending.
bool InvertiSelezioneRiga(kit::TDbfDataSet& righe, uint32_t recno);
// Sets S on every pending row of the customer, each under its lock.
// Returns how many rows could not be changed (their lock refused: told).
int ImpostaSelezioneRighe(kit::TDbfDataSet& righe, long long cliente, bool selezionate);

// The transport data of the lower folder.
struct DatiTrasporto {
    QString porto, colli, aspetto, causale, trasporto, vettore;
    QString note;                // NOTE_DOC
    bool stampaDataOra = false;  // "Stampa Data e Ora inizio trasporto"
    QDate dataTrasporto;         // DATA_TRAS, only when stampaDataOra
    QString oraTrasporto;        // ORA_TRAS "hh:mm:ss", only when stampaDataOra
};

struct NuovoTrasporto {
    TipoDocumento tipo = TipoDocumento::Ddt;  // Ddt or Dli
    QDate data;                               // the document date
    long long cliente = 0;                    // CODICE_AN
    QString ragioneSociale;                   // RAGSOC_AN
    QString destinazione;                     // NOME_DENE of the chosen destination; empty: none
    long long commessa = 0;                   // an empty header's job order; 0: none
    DatiTrasporto trasporto;
};

enum class EsitoCreazione {
    Generato,          // header appended (and, from rows, at least the rows shown stamped)
    NessunaRiga,       // no selected pending row: nothing claimed, nothing written ("Nessuna riga selezionata")
    DataNonValida,     // earlier than the last document of its kind: told, nothing written
    NumeroRifiutato,   // the claim was refused (told by the table layer): nothing written
    TestataRifiutata,  // the header could not be appended (told): no row stamped, the number given back
    NessunArchivio,    // the service, header or row table is not open: nothing written
};

struct RisultatoCreazione {
    EsitoCreazione esito = EsitoCreazione::NessunArchivio;
    long long numero = 0;      // the number claimed
    long long commessa = 0;    // the job order the document carries
    uint32_t testata = 0;      // the header's record
    int timbrate = 0;          // rows stamped
    int nonTimbrate = 0;       // selected rows left pending (their lock refused: told)
    explicit operator bool() const { return esito == EsitoCreazione::Generato; }
};

// "Genera Documento": the customer's selected pending rows (S true), in
// stored order, become document `doc.tipo` under the next number of its
// counter, dated `doc.data`; the document takes the job order of the first
// selected row. `servizio` is the service table (Dati\Servizio.dbf).
RisultatoCreazione GeneraDocumento(kit::TDbfDataSet& servizio, kit::TDbfDataSet& testate, kit::TDbfDataSet& righe,
                                   const NuovoTrasporto& doc);

// "Genera Documento Vuoto": only the header, with `doc.commessa`.
RisultatoCreazione GeneraDocumentoVuoto(kit::TDbfDataSet& servizio, kit::TDbfDataSet& testate,
                                        kit::TDbfDataSet& righe, const NuovoTrasporto& doc);

// The text of the date refusal.
QString DataInferioreText();

// ---------------------------------------------------------------- the archive

// The header filter of the archive: printed state and kinds.
QString FiltroArchivio(bool giaStampati, bool ddt, bool dli);

// Clears SEL_DOC wherever it is set, each header under its lock; returns
// how many stayed set (lock refused: told).
int AzzeraSelezioneDocumenti(kit::TDbfDataSet& testate);

enum class EsitoSelezione { Selezionato, Deselezionato, SenzaRighe, Rifiutato };
// A click on "Stampare": flips SEL_DOC of header `recno` under its lock; a
// document without rows is not selected ("Il documento selezionato non
// contiene righe").
EsitoSelezione InvertiSelezioneDocumento(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, uint32_t recno);

// Writes one field of header `recno` under its lock.
bool ScriviTestata(kit::TDbfDataSet& testate, uint32_t recno, const QString& field, const QVariant& value);

// A destination of customer `cliente` found by its name.
struct Destinazione {
    QString nome, indirizzo, localita;
};
std::optional<Destinazione> TrovaDestinazione(kit::TDbfDataSet& dene, long long cliente, const QString& nome);

// Flips FATTURARE of row `recno` under its lock.
bool InvertiFatturare(kit::TDbfDataSet& righe, uint32_t recno);

// Whether row `recno` moves stock when it changes: a goods row with a code.
bool RigaDiMerce(kit::TDbfDataSet& righe, uint32_t recno);

enum class EsitoRigaDdt {
    Fatto,          // stored, with its stock change when it owes one
    NessunArchivio, // a table is not open, or the row is not on a transport document
    RigaRifiutata,  // the row's own write was refused (told): nothing changed, stock included
    Fatturata,      // an invoiced row's delete or quantity refused (told): nothing changed
    Magazzino,      // the row is stored but its stock change was refused (told); see below
    NonValida,      // bad input (told): nothing changed
};

struct RisultatoRigaDdt {
    EsitoRigaDdt esito = EsitoRigaDdt::NessunArchivio;
    bool magazzino = false;  // the stock and the movement were changed
    uint32_t recno = 0;      // the row written (added)
    explicit operator bool() const { return esito == EsitoRigaDdt::Fatto; }
};

// The archive needs these open; `movimenti` may be closed only for changes
// that move no stock.
struct TabelleDdt {
    kit::TDbfDataSet* testate = nullptr;    // Ddt\Ddtdli.dbf
    kit::TDbfDataSet* righe = nullptr;      // Ddt\RigheDdt.dbf
    kit::TDbfDataSet* magazzi = nullptr;    // Dati\Magazzi.dbf
    kit::TDbfDataSet* movimenti = nullptr;  // Dati\MOVIME.DBF
};

// The quantity of row `recno` becomes `nuova` (IMPORTO_DO follows) under
// the row's lock; once stored, a goods row's article gets old - new back
// ("Modifica DDT"). When the article's change is refused the row is put
// back to its old quantity under the lock it still holds (Magazzino). A row
// already on an invoice keeps its quantity (Fatturata): its invoice's
// totals and instalments go by it.
RisultatoRigaDdt CambiaQuantitaRiga(const TabelleDdt& t, uint32_t recno, const xbase::Decimal& nuova);

// The stock half of a quantity typed in the grid, whose cell write has
// already stored the row's new quantity: a goods row's article gets
// `vecchia` - stored back; when that is refused the row is put back to
// `vecchia`. A cell write that was refused left the stored quantity at
// `vecchia`: then nothing moves.
RisultatoRigaDdt QuantitaRigaCambiata(const TabelleDdt& t, uint32_t recno, const xbase::Decimal& vecchia);

// IMPORTO_DO := QTA_DOC x PREZZO_DOC of row `recno`, under its lock.
bool AggiornaImportoRiga(kit::TDbfDataSet& righe, uint32_t recno);

// "Cancella riga": deletes row `recno` of its transport document and
// renumbers the rest; once deleted, a goods row's quantity goes back to its
// article ("Canc.Riga"). A row already on an invoice is not deleted here:
// its invoice would be left with wrong numbers and totals.
RisultatoRigaDdt CancellaRigaDdt(const TabelleDdt& t, uint32_t recno);

// "Voce extra": an extra row appended to `doc`, to be typed in the grid.
RisultatoRigaDdt AggiungiVoceExtra(const TabelleDdt& t, const Documento& doc, long long cliente, long long commessa);

struct ArticoloDaAggiungere {
    QString codice;          // the article's CODICE
    xbase::Decimal quantita; // above 0
    int sconto = 0;          // applied to PREZZO_L; 0 when the box is cleared
    QString note;
};

// "Conferma" of "Nuova riga da magazzino": a goods row from the article,
// PREZZO_DOC = PREZZO_L - PREZZO_L / 100 x sconto, appended to `doc`; once
// stored, the quantity leaves stock ("Agg.Riga"). When the stock change is
// refused the row is taken out again (Magazzino, nothing left behind).
RisultatoRigaDdt AggiungiArticolo(const TabelleDdt& t, const Documento& doc, long long cliente, long long commessa,
                                  const ArticoloDaAggiungere& a);

// The unit price of a row made from an article.
xbase::Decimal PrezzoScontato(const xbase::Decimal& listino, int sconto);

}  // namespace salesdocs
