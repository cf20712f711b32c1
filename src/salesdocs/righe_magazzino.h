// Rows of an open document that move stock: an article row added from the
// warehouse, a row's quantity changed, a row deleted. The transport-document
// archive and the invoice archive change stock the same way, through the one
// stock operation, with the movement kinds of their document (Agg.Riga,
// Modifica DDT, Canc.Riga for a DDT or DLI; Agg.RigaFatt, Modifica Fattura,
// Canc.Riga Fatt for an invoice or credit note).
//
// Locks are taken in one order: the document's header (while a row is added
// or deleted, so that row numbers are not taken twice), the row, the article.
// A refusal anywhere writes nothing at all: no row without its stock change,
// no stock change without its row.
//
// An added row is appended together with the article and its movement as
// one change (xbase::Intent). A quantity change or a deletion updates the
// row in Ddt/ and the article in Dati/: the stock change is written first,
// under the row's lock, and the row straight after it.
#pragma once

#include <cstdint>

#include "salesdocs/store.h"
#include "warehouse/stock.h"
#include "xbase/table.h"

namespace salesdocs {

enum class EsitoMagazzino {
    Fatto,
    NonAperto,        // a table is not open, or a data set is editing
    TestataBloccata,  // the header's lock was refused (told by the table layer)
    RigaBloccata,     // the row's lock was refused (told by the table layer)
    NonTrovata,       // no such row of the document (deleted meanwhile)
    TroppeRighe,      // the document already holds kMaxRighe rows (told)
    TroppoGrande,     // a value does not fit its field (told)
    OltreGiacenza,    // more than the article has on hand now (told)
    StockRifiutato,   // the stock operation wrote nothing (stock.status says why; told)
};

struct RisultatoMagazzino {
    EsitoMagazzino esito = EsitoMagazzino::NonAperto;
    warehouse::StockResult stock;
    uint32_t recno = 0;      // the row added, changed or deleted
    QString numero;          // an added row's number
    bool articolo = false;   // the row's code is an article: stock moved
    int nonRinumerate = 0;   // after a deletion: rows whose lock was refused
    explicit operator bool() const { return esito == EsitoMagazzino::Fatto; }
};

// The record a row of `doc` would be written as, numbered `numero`; none
// when a value does not fit its field (told).
std::optional<xbase::Record> RecordRigaDocumento(kit::TDbfDataSet& righe, const Documento& doc,
                                                 const RigaDocumento& riga, int numero);

// Adds an article row to `doc`: the row numbered after the document's
// highest, the article's QTA_DISP lowered by the row's quantity and its
// movement, as one change. `riga.codice` must be an article of `magazzi`;
// a quantity above what it has on hand when its lock is held is refused.
RisultatoMagazzino AggiungiRigaArticolo(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe,
                                        kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime, const Documento& doc,
                                        const RigaDocumento& riga);

// Sets the quantity of row `recno` of `doc` and its IMPORTO_DO; when its
// code is an article the difference goes back to (or comes from) stock with
// its movement. The old quantity is the one stored when the row's lock is
// held, not the one a grid showed.
RisultatoMagazzino CambiaQuantitaRigaArticolo(kit::TDbfDataSet& righe, kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime,
                                      const Documento& doc, uint32_t recno, const Decimal& quantita);

// Deletes row `recno` of `doc`, gives an article's quantity back to stock
// with its movement and renumbers the document's other rows from "001".
RisultatoMagazzino CancellaRigaArticolo(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe,
                                        kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime, const Documento& doc,
                                        uint32_t recno);

}  // namespace salesdocs
