// Supplier orders: the quantity proposed for an article, the working-list
// files of a supplier, the send of a list, the order's PDF and its mail.
//
// A working list is a copy of the empty template Dati\ORDINE.DBF in the
// folder Ordini, named after the supplier's code and the order number
// proposed when it was made ("12_57.DBF"). A new list never replaces a file
// that is there already (another workstation may be filling it): it takes
// the next free name of the same supplier and number ("12_57_2.DBF").
//
// InviaOrdine sends a list under a number of its own claimed from P_ORDINE:
// the header goes into ElenOrd.dbf first; then each row with a quantity is,
// under its record lock in the list, appended to RigOrd.dbf together with
// the ORDINATO of its article (one change through warehouse::ChangeStock),
// and only then stamped with the number in the list. A row whose lock,
// append or article change is refused is not ordered, and the user is told.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}
class QWidget;

namespace purchasing {

// The quantity proposed for ordering an article: with need = SCORTA -
// ((QTA_DISP - QTA_PRENO) + ORDINATO), 0 below 0; MINORD from 0 up to
// MINORD; above it the smallest multiple of MINORD not below need; 0 when
// MINORD is 0 or less.
xbase::Decimal QuantitaSuggerita(const xbase::Decimal& scorta, const xbase::Decimal& disp,
                                 const xbase::Decimal& preno, const xbase::Decimal& ordinato,
                                 const xbase::Decimal& minord);
// The need itself, for the blue rows and the "Solo articoli da ordinare" filter.
xbase::Decimal FabbisognoArticolo(const xbase::Decimal& scorta, const xbase::Decimal& disp,
                                  const xbase::Decimal& preno, const xbase::Decimal& ordinato);

// The folder of the working lists and order tables under the program folder.
QString CartellaOrdini();
// "<codice>_<numero>.DBF".
QString NomeListaOrdine(long long codiceFornitore, long long numero);
// The supplier's working lists, sorted: the table files of Ordini whose name
// is its whole code, "_", and a number (with an optional "_n" of a second
// list for the same number). Supplier 12 never sees supplier 123's lists.
QStringList ListeFornitore(long long codiceFornitore);
// Makes a new list from Dati\ORDINE.DBF for the supplier and the proposed
// number, under a name no file has yet (created without replacing anything,
// also against another workstation doing the same at once). Its full path,
// or empty when the template could not be copied (the user has been told).
QString CreaListaOrdine(long long codiceFornitore, long long numeroProposto, QWidget* parent = nullptr);

// Whether the list's first row carries an order number: the list was sent.
bool OrdineInviato(kit::TDbfDataSet& lista);

struct InvioOrdine {
    QString fornitore;       // the supplier's RAGSOC_AN
    QDate data;              // "Data ordine :"
    QString nota;            // "Nota ordine :"
    QString destinazione;    // "Indirizzo spedizione:"
};

enum class EsitoOrdine {
    Inviato,           // a number was claimed, the header and at least one row written
    ListaVuota,        // no row with a quantity: no number claimed, nothing written
    NumeroRifiutato,   // the claim of the number was refused: nothing changed
    TestataRifiutata,  // a number was claimed but the header could not be written: no row ordered
    NessunaRiga,       // no row could be ordered (told): the header written first is deleted again
    NessunArchivio,    // the list, an order table or the service table is not open
};

struct RisultatoOrdine {
    EsitoOrdine esito = EsitoOrdine::NessunArchivio;
    long long numero = 0;        // the order number claimed
    int righe = 0;               // rows appended to RigOrd.dbf
    QStringList nonInviate;      // "riga <n> (<code>)" of every row with a quantity not ordered
    QStringList senzaArticolo;   // codes ordered without raising ORDINATO: no such article
};

// Sends the open working list `lista`: rows with a quantity of 0 or less are
// deleted in the list, those above 0 appended to `rigord` numbered "001",
// "002", ... in file order with ORDINATO raised on `magazzi`; the header goes
// to `elenord`. The caller has asked about the empty rows already.
RisultatoOrdine InviaOrdine(kit::TDbfDataSet& lista, kit::TDbfDataSet& elenord, kit::TDbfDataSet& rigord,
                            kit::TDbfDataSet& servizio, kit::TDbfDataSet& magazzi, const InvioOrdine& invio);

// The order's PDF: "O<codice>_<numero>.pdf" in PDF\Ordini.
QString NomePdfOrdine(long long codiceFornitore, long long numero);
QString CartellaPdfOrdini();

// Whether `file` is there and was written by the export just made (not
// empty, not older than `since`).
bool PdfGenerato(const QString& file, const QDateTime& since);

// After a checked export: "PDF <name>" / "Generato con successo!" with
// "Visualizza", "Esci" and "Allega a mail"; the mail goes to the supplier
// with the subject "Invio ordine", `body` and the PDF as its one attachment.
void OffriPdfOrdine(const QString& file, const QString& ragSocFornitore, const QString& email,
                    const QString& body, QWidget* parent = nullptr);

// The mail body of the orders, Tracciati\mailord.txt (Windows-1252); empty
// when it is missing.
QString CorpoMailOrdini();

}  // namespace purchasing

namespace common {
struct PrintRequest;
struct PrintResult;
}  // namespace common

namespace purchasing {

// Prints `p` and exports its PDF to `pdfFile` (p.pdf must name it): an older
// file of that name is removed first, and success is told (OffriPdfOrdine)
// only when the new file is there; otherwise the user is told the PDF was
// not generated, and nothing is mailed.
common::PrintResult StampaConPdf(common::PrintRequest p, const QString& ragSocFornitore, const QString& email,
                                 const QString& body);

}  // namespace purchasing

namespace report {
class Report;
}

namespace purchasing {

// What the order templates (Ordine, RistOrdine) read: the rows as data set
// RIGHE (limited by the template to NORDINE), the order, supplier and
// company as values of their own.
struct DatiStampaOrdine {
    long long numero = 0;
    QDate data;
    QString nota, destinazione;
    QVariantList fornitore;               // DatiFornitore(): blank when the supplier is unknown
    kit::TDbfDataSet* righe = nullptr;    // RigOrd.dbf
    kit::TDbfDataSet* azienda = nullptr;  // RAGIONE.DBF
};
void PreparaStampaOrdine(report::Report& r, const DatiStampaOrdine& d);

}  // namespace purchasing

namespace purchasing {

// Sets STAMPATO on record `recno` of `ds` under its record lock (a refused
// lock is told and leaves it). The data set's position is kept.
bool SegnaStampato(kit::TDbfDataSet& ds, uint32_t recno);
// Sets STAMPATO on every row of order `numero` in `rigord`; how many were set.
int SegnaRigheStampate(kit::TDbfDataSet& rigord, long long numero);

// The partner code of the supplier whose business name is exactly `nome`
// (TIPO_AN "F"); unset when there is none.
std::optional<long long> CodiceFornitore(kit::TDbfDataSet& anagra, const QString& nome);

}  // namespace purchasing
