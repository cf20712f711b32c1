/*
 * Records hand-made stock moves and reports each outcome in one result struct. An unload reads the
 * article, builds the pending document row from it, then hands that row to ChangeStock so that
 * row, movement and stock are written as one change. A purchase goes straight to ChangeStock with
 * no row. In both, stock.status keeps the stock operation's own answer while esito gives the
 * caller the broader verdict.
 */
#include "warehouse/caricoscarico.h"

#include "common/pendingrow.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/expr.h"
#include "xbase/intent.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace warehouse {

namespace {

// What the pending row copies from the article, read as stored now.
struct Articolo {
    QString codice, descrizione, unita, iva;
    Decimal prezzoL;
};

// Looks the article up through the caller's own data set: its state is saved, scope, filter and
// order are dropped so that they cannot hide the record, and the state is restored whether or not
// the article was found. Gives nothing for a closed table or a blank code.
std::optional<Articolo> readArticle(kit::TDbfDataSet& magazzi, const QString& code) {
    if (!magazzi.lOpen()) return std::nullopt;
    xbase::Table& t = *magazzi.table();
    const QString padded = kit::FieldKey(&t, QStringLiteral("CODICE"), code);
    if (padded.isEmpty() || kit::TrimRight(code).isEmpty()) return std::nullopt;
    const std::string key = kit::toTable(padded);
    const kit::DataSetSnapshot s = magazzi.SaveState();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    t.refresh();
    std::optional<Articolo> out;
    if (t.locate(xbase::Expr::compile("CODICE == ?", t.structure(), {xbase::Value(key)}))) {
        // A field the table lacks gives an empty text, or a zero Decimal in the lambda below,
        // rather than a failure.
        auto text = [&](const char* f) {
            const int i = t.structure().indexOf(f);
            return i < 0 ? QString() : kit::fromTable(xbase::trimRight(t.text(i)));
        };
        auto number = [&](const char* f) {
            const int i = t.structure().indexOf(f);
            return i < 0 ? Decimal() : t.number(i);
        };
        out = Articolo{text("CODICE"), text("DESCRI"), text("U_MIS"), text("IVA"), number("PREZZO_L")};
    }
    magazzi.RestoreState(s);
    return out;
}

}  // namespace

// The order of the checks decides which refusal the caller sees: quantity, recipient, row table,
// article, then stock. The quantity on hand is compared last, inside ChangeStock.
RisultatoCaricoScarico ScaricoADestinatario(kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime,
                                            kit::TDbfDataSet* righeDdt, const Scarico& s) {
    RisultatoCaricoScarico r;
    if (s.quantita.isNegative()) {
        r.esito = EsitoCaricoScarico::NonAmmesso;
        return r;
    }
    if (s.destinatario <= 0) {
        r.esito = EsitoCaricoScarico::SenzaDestinatario;
        return r;
    }
    // Goods unloaded without their pending row would never travel on a
    // transport document: without the row table nothing moves.
    if (!righeDdt || !righeDdt->lOpen() || righeDdt->state() != kit::DataSetState::Browse) {
        // r.esito still holds its initial NonAperto here, which is what the caller gets.
        kit::MSGALERT(QStringLiteral("Archivio righe documenti non disponibile: lo scarico non è stato registrato"), {},
                      magazzi.alertParent());
        return r;
    }
    const std::optional<Articolo> a = readArticle(magazzi, s.codice);
    if (!a) {
        r.esito = EsitoCaricoScarico::StockRifiutato;
        r.stock.status = StockStatus::NotFound;
        return r;
    }
    common::RigaPendente riga;
    riga.cliente = s.destinatario;
    riga.codice = a->codice;
    riga.descrizione = a->descrizione;
    riga.unita = a->unita;
    riga.quantita = s.quantita;
    riga.prezzo = a->prezzoL;
    riga.codiceIva = a->iva;
    // This path never reaches ChangeStock, so no movement is written and the on-hand check does
    // not run.
    if (s.quantita.isZero()) {  // nothing moves: the row alone
        if (!common::AggiungiRigaPendente(righeDdt, riga, &r.riga)) {
            r.esito = EsitoCaricoScarico::RigaNonScritta;
            return r;
        }
        r.esito = EsitoCaricoScarico::Fatto;
        return r;
    }
    // The row is built (and its values checked) before anything is locked,
    // then written with the article and its movement as one change.
    const std::optional<xbase::Record> record = common::RecordRigaPendente(righeDdt, riga);
    if (!record) {  // told: nothing is unloaded
        r.esito = EsitoCaricoScarico::StockRifiutato;
        r.stock.status = StockStatus::TooWide;
        return r;
    }
    // Both lambdas capture locals by reference, so onHand must not outlive this call.
    HeldRow onHand;
    // Checked under the article's lock, against what it holds now.
    onHand.check = [&](const Quantities& stored) { return !(s.quantita > stored.disp); };
    // Adds the row to the same change as the stock update, so neither can be stored without the
    // other.
    onHand.write = [&](xbase::Intent& change, const Quantities&) {
        change.append(*righeDdt->table(), *record);
        return true;
    };
    r.stock = ChangeStock(magazzi, movime,
                          StockMove::UnloadToRecipient(a->codice, s.quantita, s.nomeDestinatario, s.data), onHand);
    // CheckFailed is the refusal of the lambda above: with 5 on hand, unloading 5 passes and 6
    // ends here as NonAmmesso.
    if (r.stock.status == StockStatus::CheckFailed) {
        r.esito = EsitoCaricoScarico::NonAmmesso;
        return r;
    }
    if (r.stock.status != StockStatus::Done) {  // nothing written: no row either
        r.esito = EsitoCaricoScarico::StockRifiutato;
        return r;
    }
    r.riga = r.stock.rowAppended.empty() ? 0 : r.stock.rowAppended.front();
    // The row was appended through the table beneath the data set, so the data set has to be told.
    righeDdt->RecordsWritten();
    r.esito = EsitoCaricoScarico::Fatto;
    return r;
}

RisultatoCaricoScarico AcquistoSenzaOrdine(kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime,
                                           const QString& codice, const Decimal& quantita, const QDate& data) {
    RisultatoCaricoScarico r;
    if (quantita.isNegative()) {
        r.esito = EsitoCaricoScarico::NonAmmesso;
        return r;
    }
    // Counts as success, with NoChange telling the caller that nothing was written.
    if (quantita.isZero()) {
        r.esito = EsitoCaricoScarico::Fatto;
        r.stock.status = StockStatus::NoChange;
        return r;
    }
    r.stock = ChangeStock(magazzi, movime, StockMove::PurchaseWithoutOrder(codice, quantita, data));
    r.esito = r.stock.status == StockStatus::Done ? EsitoCaricoScarico::Fatto : EsitoCaricoScarico::StockRifiutato;
    return r;
}

}  // namespace warehouse
