// What the quote editor changes, callable without its window: the customer
// a typed name stands for and the header's save that follows it, rows added
// or replaced and priced at once, rows and quotes deleted, cancellation and
// restore, and the quote's PDF files.
//
// A forwarded quote is changed only once its request has been taken back
// (quotes::AnnullaInoltro): its rows and header stand for what was sent on.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "quotes/pricing.h"

namespace kit {
class TDbfDataSet;
}
class QWidget;

namespace quotes {

// The customer a typed "Intestatario :" stands for, among the data set's
// customers (ANAGRA.DBF with the form's filter on active customers): the
// one of exactly that name, otherwise the first in name order whose name
// begins with it, whose full name then replaces what was typed. Nothing
// when no customer's name begins with it (or it is blank).
struct Intestatario {
    QString nome;          // RAGSOC_AN, trimmed
    long long codice = 0;  // CODICE_AN
};
std::optional<Intestatario> CercaIntestatario(kit::TDbfDataSet& clienti, const QString& digitato);

// Whether the current quote is forwarded; when it is, "Il preventivo già
// inoltrato non può essere modificato" is told.
bool InoltratoRifiuta(const kit::TDbfDataSet& testata, QWidget* parent);

// "Salva " of the header being edited in `testata`. The edit is stored
// (nothing else when the lock is refused: it stays editing); when the
// customer name now differs from `intestatarioIniziale` the header gets
// `codiceIntestatario` as CODCLI and the rows of the quote's request
// (RICMAT.DBF, NUMERO_RI = N_RICHI) the new name and code. Then the quote is
// re-priced by its mode, every row taking the customer name. `ricmat` may be
// null or closed for a quote never forwarded.
bool SalvaTestata(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, kit::TDbfDataSet* ricmat,
                  const QString& intestatarioIniziale, long long codiceIntestatario);

// Re-prices the current quote with the mode and percentages stored in its header.
EsitoPrezzi RiprezzaPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe);

// A row added to the current quote (AggiungiRigaPreventivo) and priced at
// once. The new record, 0 when nothing was written (told).
uint32_t AggiungiRigaPrezzata(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const RigaPreventivo& riga);

// The current row of `righe` takes the article or labour type of `riga`
// (code, supplier code, descriptions, prices, picture, print order, kind);
// its quantity, note and number stay; then the quote is re-priced. False
// when its lock was refused (told).
bool SostituisciRiga(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const RigaPreventivo& riga);

// The marked rows (record numbers) of the current quote deleted, the rest
// renumbered from "001" and the quote re-totalled. Refused for a forwarded
// quote. Returns how many were deleted.
int CancellaRighe(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const std::vector<uint32_t>& marcate);

// The current quote deleted with its rows; refused for a forwarded quote
// ("Il preventivo già inoltrato non può essere cancellato").
bool CancellaPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe);

// "Annulla preventivo" / "Ripristina preventivo": ANNULLATO inverted under
// the header's lock, as read again then; refused for a quote both confirmed
// and forwarded. The new value, nothing when nothing changed.
std::optional<bool> InvertiAnnullato(kit::TDbfDataSet& testata);

// The PDF files of quote `numero` in PDF\Preventivi: "P<n>_" and anything
// after it, so quote 12 lists P12_0.pdf and P12_0.pdfAll.pdf but not P120_0.pdf.
QString FiltroPdf(long long numero);
QStringList PdfDelPreventivo(long long numero);

}  // namespace quotes
