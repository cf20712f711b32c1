// Goods moved in and out of stock by hand, outside requests and supplier
// orders: an unload to a recipient, which leaves a pending document row so
// that the goods later travel on a transport document, and a purchase
// without order.
//
// Both go through the one stock operation. Its refusal (the article's lock,
// the movement's append, a value too wide) writes nothing at all: no
// movement, no stock change and, for an unload, no pending row.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

#include "warehouse/stock.h"

namespace kit {
class TDbfDataSet;
}

namespace warehouse {

enum class EsitoCaricoScarico {
    Fatto,            // stored: stock, movement and, for an unload, the pending row
    NonAmmesso,       // a quantity below 0, or above what the article has on hand
    SenzaDestinatario,  // no recipient partner: nothing written
    NonAperto,        // a table it needs is not open: nothing written (told)
    StockRifiutato,   // the stock operation wrote nothing (stock.status says why)
    RigaNonScritta,   // an unload of nothing: its pending row refused (told); nothing stored
};

struct RisultatoCaricoScarico {
    EsitoCaricoScarico esito = EsitoCaricoScarico::NonAperto;
    StockResult stock;
    uint32_t riga = 0;  // the pending row appended
    explicit operator bool() const { return esito == EsitoCaricoScarico::Fatto; }
};

struct Scarico {
    QString codice;           // the article's CODICE
    Decimal quantita;         // never negative, never above QTA_DISP; 0: only the pending row
    long long destinatario = 0;  // the recipient's CODICE_AN
    QString nomeDestinatario; // CLIENTE_SC of the movement
    QDate data;               // DATA_SC
};

// Unloads `s.quantita` of an article for a recipient: the stock operation
// (QTA_DISP lowered, VALORE, the "V" movement "SF"), then the pending row of
// the article for the recipient at its list price and VAT code. The article
// table `magazzi`, the movements `movime` and the document rows `righeDdt`
// are the caller's open data sets.
RisultatoCaricoScarico ScaricoADestinatario(kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime,
                                            kit::TDbfDataSet* righeDdt, const Scarico& s);

// Puts `quantita` of an article into stock ("A" movement "SF", "Acquisto
// senza ordine", dated `data`); ORDINATO is not touched, no document row
// is written. A quantity of 0 writes nothing.
RisultatoCaricoScarico AcquistoSenzaOrdine(kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime,
                                           const QString& codice, const Decimal& quantita, const QDate& data);

}  // namespace warehouse
