// The sales-document store: the headers (Ddt\Ddtdli.dbf) and rows
// (Ddt\RigheDdt.dbf) of transport documents, internal-work documents,
// invoices and credit notes, the numbering of their rows and the invoice
// totals per VAT code.
//
// A row belongs to a transport document through N_DOC (numbered in
// N_RIGADOC) and to an invoice or credit note through N_FATT (numbered in
// N_RIGAFATT), by number alone. Invoices and credit notes share N_FATT
// while their counters are independent: a header is refused a number that
// any header or row already carries, so two documents never merge.
//
// Every operation takes the caller's data sets (open, browsing), finds what
// it needs whatever their order, scope and filter, and leaves them where
// they were.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}
namespace masterdata {
struct CodiciIva;
}

namespace salesdocs {

using xbase::Decimal;

// The link of a row to its document.
enum class Legame {
    Trasporto,  // N_DOC, N_RIGADOC: DDT and DLI
    Fattura,    // N_FATT, N_RIGAFATT: invoices and credit notes
};

// The filters of the two pending lists.
inline constexpr const char* kFiltroInAttesaDiTrasporto =
    "N_DOC = 0 .AND. N_FATT = 0 .AND. FLAG_MO = .F. .AND. FLAG_EX = .F.";
inline constexpr const char* kFiltroInAttesaDiFattura = "N_FATT = 0 .AND. FATTURARE = .T.";

// --- row numbers

inline constexpr int kMaxRighe = 999;

// "001" ... "999".
QString NumeroRiga(int n);

// The rows of document `numero`, as record numbers in stored order.
std::vector<uint32_t> RigheDelDocumento(kit::TDbfDataSet& righe, Legame legame, long long numero);

// The number a row added to document `numero` takes: the highest number in
// the document plus one ("001" for a document without rows), so that a row
// written into a reused record never repeats a number. 0 when the document
// already holds kMaxRighe.
int ProssimaRiga(kit::TDbfDataSet& righe, Legame legame, long long numero);

// Rewrites the row numbers of document `numero` from "001" in stored order,
// each row under its record lock. Returns how many rows could not be
// renumbered (their lock refused, told by the table layer).
int RinumeraRighe(kit::TDbfDataSet& righe, Legame legame, long long numero);

// --- rows added to an open document

struct Documento {
    Legame legame = Legame::Trasporto;
    long long numero = 0;  // N_DOC or N_FATT
    QString tipoDoc;       // "DDT" or "DLI" on a transport document
    QDate data;            // DATA_DOC or DATA_FATT
};

struct RigaDocumento {
    long long cliente = 0;  // CODICE_DE
    QString codice;         // CODICE_DOC
    QString descrizione;    // DESCRI_DOC
    QString descrizioneEstesa;  // DESCRI_EST
    QString unita;          // UM_DOC
    Decimal quantita;       // QTA_DOC
    Decimal prezzo;         // PREZZO_DOC, net of the discount
    int sconto = 0;         // SCONTO_DOC
    QString codiceIva;      // P_IVARIGA
    QString note;           // NOTE_DOC
    long long commessa = 0; // N_COMMESSA
    bool fatturare = false;
    bool manodopera = false;
    bool extra = false;
};

enum class EsitoRiga {
    Scritta,
    NonAperto,        // a table is not open, or a data set is editing
    TestataBloccata,  // the document's header lock was refused (told by the table layer)
    TroppeRighe,      // the document already holds kMaxRighe rows (told)
    TroppoGrande,     // a value does not fit its field (told)
    AppendRifiutato,  // the append was refused (told by the table layer)
    RigaBloccata,     // the row's lock was refused (told by the table layer)
    NonTrovata,       // no such row of the document
};

struct RisultatoRiga {
    EsitoRiga esito = EsitoRiga::NonAperto;
    uint32_t recno = 0;  // the row written
    QString numero;      // its row number
    int nonRinumerate = 0;
    explicit operator bool() const { return esito == EsitoRiga::Scritta; }
};

// Appends a row to the open document `doc`, stamped with its number, kind,
// date and the next row number, IMPORTO_DO = QTA_DOC x PREZZO_DOC. The
// header's record lock (the header found in `testate` by the number) is
// held while the number is chosen and the row written, so that two
// workstations adding to one document do not take the same number.
RisultatoRiga AggiungiRigaDocumento(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const Documento& doc,
                                    const RigaDocumento& riga);

// Deletes row `recno` of document `doc` and renumbers the rest from "001",
// under the header's record lock.
RisultatoRiga CancellaRigaDocumento(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const Documento& doc,
                                    uint32_t recno);

// --- headers

enum class TipoDocumento { Ddt, Dli, FatturaDifferita, FatturaDiretta, NotaCredito };

QString CodiceTipo(TipoDocumento t);  // "DDT", "DLI", "DIF", "DIR", "NC"
Legame LegameDi(TipoDocumento t);

struct Testata {
    TipoDocumento tipo = TipoDocumento::Ddt;
    long long numero = 0;    // N_DOC or N_FATT
    QDate data;              // DATA_DOC or DATA_FATT
    long long cliente = 0;   // COD_DEST
    QString ragioneSociale;  // ANA_DEST
    QString destinazione;    // COD_DENE
    long long commessa = 0;  // N_COMMESSA
    QString oggetto;         // OGGETTO (invoices and credit notes)
    QString porto, colli, aspetto, causale, trasporto, vettore;
    QDate dataTrasporto;     // DATA_TRAS
    QString oraTrasporto;    // ORA_TRAS "hh:mm:ss"
    QString noteTrasporto;   // NOTE_DOC
    QString noteFattura;     // NOTE_FATT
};

// Whether a header or a row already carries `numero` in the field of
// `legame` (N_DOC or N_FATT).
bool NumeroUsato(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, Legame legame, long long numero);

enum class EsitoTestata { Scritta, NonAperto, NumeroNonValido, NumeroUsato, AppendRifiutato };

// Appends a document header. A number of 0, or one already used by a header
// or a row of either kind sharing the field, is refused with a message and
// nothing is written: an invoice and a credit note never share N_FATT.
EsitoTestata RegistraTestata(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const Testata& t,
                             uint32_t* recno = nullptr);

// --- invoice totals

// The customer's VAT setting (ANAGRA.DBF).
struct IvaCliente {
    bool ivaArt = false;  // IVA_ART: totals per row VAT code
    Decimal aliquota;     // IVA: the one rate otherwise
};

// The customer `codice` as `anagra` (a data set over Dati\ANAGRA.DBF) holds it.
std::optional<IvaCliente> LeggiIvaCliente(kit::TDbfDataSet& anagra, long long codice);

struct RigaTotale {
    Decimal importo;    // IMPORTO_DO
    QString codiceIva;  // P_IVARIGA
    bool manodopera = false;
    bool extra = false;
};

struct Totali {
    Decimal imponiMat, imponiMo, imponiEx, imponiTot, imposta;
    std::array<Decimal, 4> impoMat{}, imposte{};
    Decimal impostaMo, impostaEx;
    Decimal incassato, incassare;
    bool ivaArt = false;
    bool operator==(const Totali&) const = default;
};

// The totals of rows as an invoice header stores them, in cents. The tax
// is rounded once per VAT code, never per row: with IVA_ART each code's tax
// is rounded and IMPOSTA is their sum; without it IMPOSTA is the one rate
// over the whole taxable amount. A row whose code matches none of the four
// counts in no total when the totals go by row code.
Totali CalcolaTotali(const std::vector<RigaTotale>& righe, const IvaCliente& cliente,
                     const masterdata::CodiciIva& codici);

// Totals the invoice or credit note that is the current record of
// `testate` from its rows in `righe` and writes them, INCASSATO 0 and
// IVAART into the header under its record lock. Returns the new INCASSARE;
// nullopt when nothing was written (the current header is no invoice, the
// lock was refused, a total does not fit its field: told).
std::optional<Decimal> Calcola(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const IvaCliente& cliente,
                               const masterdata::CodiciIva& codici, Totali* scritti = nullptr);

}  // namespace salesdocs
