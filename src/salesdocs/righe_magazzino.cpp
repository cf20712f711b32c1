/*
 * Adds, re-quantifies and deletes the article rows of a transport document or invoice, and moves
 * the article's stock along with them through ChangeStock. Adding and deleting lock the document's
 * header first, so the row numbers hold still; a quantity change locks just the row. A new row is
 * written inside the stock change itself, while the other two move stock first and touch the row
 * once that has succeeded. Both lock helpers reposition the tables, so their callers save the data
 * set's state beforehand and restore it on the way out, after unlocking.
 */
#include "salesdocs/righe_magazzino.h"

#include <QVariant>

#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/expr.h"
#include "xbase/intent.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace salesdocs {

namespace {

using warehouse::StockMove;
using warehouse::StockStatus;

// Headers and rows carry the document number under the same field name, so this serves lockHeader
// on the header table and lockRow on the row table.
const char* numberField(Legame l) { return l == Legame::Trasporto ? "N_DOC" : "N_FATT"; }

// A data set in the middle of an edit or insert is turned away, because the functions below move
// its current record.
bool browsing(const kit::TDbfDataSet& ds) { return ds.lOpen() && ds.state() == kit::DataSetState::Browse; }

// The header of `doc` locked in `testate`; the caller has saved its state.
// False with `refused` when its lock was refused; false alone when there is
// no header (a row table used without its headers: nothing to hold).
bool lockHeader(kit::TDbfDataSet& testate, const Documento& doc, bool& refused) {
    refused = false;
    xbase::Table& t = *testate.table();
    // Scope and filter are dropped so that the search is not limited to what the archive is
    // showing; a header hidden by them would look like a missing one and the work would go on
    // without its lock.
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    if (!t.locate(xbase::Expr::compile(std::string(numberField(doc.legame)) + " = ?", t.structure(),
                                       {xbase::Value(doc.numero)})))
        return false;
    if (!testate.Lock()) {
        refused = true;
        return false;
    }
    return true;
}

// Gives the name of the first field whose value does not fit its width and decimals, or an empty
// string when they fit. A field the table does not have is skipped.
QString tooWide(const xbase::Table& t, const std::vector<std::pair<const char*, Decimal>>& values) {
    for (const auto& [name, v] : values) {
        const int i = t.structure().indexOf(name);
        if (i >= 0 && !v.toField(t.structure()[i].width, t.structure()[i].decimals)) return QString::fromLatin1(name);
    }
    return {};
}

void tellTooWide(const QString& field, QWidget* parent) {
    kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1: la riga non è stata registrata").arg(field), {},
                  parent);
}

StockMove added(const Documento& d, const QString& code, const Decimal& q) {
    return d.legame == Legame::Trasporto ? StockMove::DdtRowAdded(code, q, d.numero)
                                         : StockMove::InvoiceRowAdded(code, q, d.numero);
}
StockMove removed(const Documento& d, const QString& code, const Decimal& q, const QString& descr) {
    return d.legame == Legame::Trasporto ? StockMove::DdtRowRemoved(code, q, d.numero, descr)
                                         : StockMove::InvoiceRowRemoved(code, q, d.numero, descr);
}
StockMove changed(const Documento& d, const QString& code, const Decimal& was, const Decimal& now,
                  const QString& descr) {
    return d.legame == Legame::Trasporto ? StockMove::DdtRowQuantityChanged(code, was, now, d.numero, descr)
                                         : StockMove::InvoiceRowQuantityChanged(code, was, now, d.numero, descr);
}

// NoChange counts as success here. A caller that needed stock to move must therefore look at the
// status itself before trusting Fatto. Statuses not listed become StockRifiutato.
EsitoMagazzino fromStock(StockStatus s) {
    switch (s) {
        case StockStatus::Done:
        case StockStatus::NoChange: return EsitoMagazzino::Fatto;
        case StockStatus::CheckFailed: return EsitoMagazzino::OltreGiacenza;
        case StockStatus::TooWide: return EsitoMagazzino::TroppoGrande;
        default: return EsitoMagazzino::StockRifiutato;
    }
}

// The row `recno` of `doc`, locked: current in `righe`'s table, read again.
// The caller has saved the state of `righe`.
EsitoMagazzino lockRow(kit::TDbfDataSet& righe, const Documento& doc, uint32_t recno) {
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    if (!t.goTo(recno) || t.deleted()) return EsitoMagazzino::NonTrovata;
    if (!righe.Lock()) return EsitoMagazzino::RigaBloccata;
    // Tested again under the lock, since another user may have deleted the row between goTo and
    // Lock. The number comparison also rejects a record that belongs to a different document.
    if (t.deleted() || t.number(t.structure().indexOf(numberField(doc.legame))) != Decimal(doc.numero)) {
        // Callers unlock only after Fatto, so the lock has to be released here on this failure.
        righe.Unlock();
        return EsitoMagazzino::NonTrovata;
    }
    return EsitoMagazzino::Fatto;
}

}  // namespace

// Builds the row in memory and writes nothing. The result is empty when the row table is closed or
// a number does not fit; the latter has already been told to the user.
std::optional<xbase::Record> RecordRigaDocumento(kit::TDbfDataSet& righe, const Documento& doc,
                                                 const RigaDocumento& r, int numero) {
    if (!righe.lOpen()) return std::nullopt;
    const xbase::Table& t = *righe.table();
    // Quantity times price: 3 at 12.50 gives 37.50. The discount is stored in its own field and
    // does not enter the amount; CambiaQuantitaRigaArticolo uses the same formula.
    const Decimal importo = r.quantita * r.prezzo;
    const QString wide = tooWide(t, {{"CODICE_DE", Decimal(r.cliente)},
                                     {"QTA_DOC", r.quantita},
                                     {"PREZZO_DOC", r.prezzo},
                                     {"SCONTO_DOC", Decimal(r.sconto)},
                                     {"IMPORTO_DO", importo},
                                     {"N_COMMESSA", Decimal(r.commessa)},
                                     {numberField(doc.legame), Decimal(doc.numero)}});
    if (!wide.isEmpty()) {
        tellTooWide(wide, righe.alertParent());
        return std::nullopt;
    }
    xbase::Record rec = t.blankRecord();
    auto text = [&](const char* f, const QString& v) { rec.set(f, xbase::Value(kit::toTable(v))); };
    rec.set("CODICE_DE", xbase::Value(r.cliente));
    text("CODICE_DOC", r.codice);
    text("DESCRI_DOC", r.descrizione);
    if (!r.descrizioneEstesa.isEmpty()) text("DESCRI_EST", r.descrizioneEstesa);
    text("UM_DOC", r.unita);
    rec.set("QTA_DOC", xbase::Value(r.quantita));
    rec.set("PREZZO_DOC", xbase::Value(r.prezzo));
    rec.set("SCONTO_DOC", xbase::Value(Decimal(r.sconto)));
    rec.set("IMPORTO_DO", xbase::Value(importo));
    text("P_IVARIGA", r.codiceIva);
    text("NOTE_DOC", r.note);
    rec.set("N_COMMESSA", xbase::Value(r.commessa));
    rec.set("FATTURARE", xbase::Value(r.fatturare));
    rec.set("FLAG_MO", xbase::Value(r.manodopera));
    rec.set("FLAG_EX", xbase::Value(r.extra));
    // The document kind decides which number, date and row number fields are filled; those of the
    // other kind stay as in the blank record.
    if (doc.legame == Legame::Trasporto) {
        rec.set("N_DOC", xbase::Value(doc.numero));
        text("TIPO_DOC", doc.tipoDoc);
        rec.set("DATA_DOC", xbase::Value(kit::toXDate(doc.data)));
        text("N_RIGADOC", NumeroRiga(numero));
    } else {
        rec.set("N_FATT", xbase::Value(doc.numero));
        rec.set("DATA_FATT", xbase::Value(kit::toXDate(doc.data)));
        text("N_RIGAFATT", NumeroRiga(numero));
    }
    return rec;
}

RisultatoMagazzino AggiungiRigaArticolo(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe,
                                        kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime, const Documento& doc,
                                        const RigaDocumento& riga) {
    RisultatoMagazzino out;
    out.articolo = true;
    if (!browsing(testate) || !browsing(righe) || !browsing(magazzi) || doc.numero <= 0) return out;
    // A negative quantity would pass the availability check below, since it is never greater than
    // the stock.
    if (riga.quantita.isNegative() || riga.quantita.isZero()) return out;
    const kit::DataSetSnapshot hs = testate.SaveState();
    bool refused = false;
    const bool held = lockHeader(testate, doc, refused);
    // The unlock comes before RestoreState, which can move the data set off the locked header.
    // With no header found, nothing was locked and the row is still added.
    auto finish = [&](EsitoMagazzino e) {
        if (held) testate.Unlock();
        testate.RestoreState(hs);
        out.esito = e;
        return out;
    };
    if (refused) return finish(EsitoMagazzino::TestataBloccata);
    // Taken while the header is held, so another addition to the same document cannot pick the
    // same number. Zero means the document is full.
    const int n = ProssimaRiga(righe, doc.legame, doc.numero);
    if (n == 0) {
        kit::MSGALERT(QStringLiteral("Il documento ha già %1 righe: la riga non è stata registrata").arg(kMaxRighe), {},
                      righe.alertParent());
        return finish(EsitoMagazzino::TroppeRighe);
    }
    // Built before ChangeStock runs, so a value too wide for its field stops the operation with
    // the stock untouched.
    const std::optional<xbase::Record> record = RecordRigaDocumento(righe, doc, riga, n);
    if (!record) return finish(EsitoMagazzino::TroppoGrande);

    warehouse::HeldRow withRow;
    // Judged on the quantities ChangeStock hands over, not on what a form shows. With 5 available,
    // a row of 5 passes and a row of 6 ends as CheckFailed.
    withRow.check = [&](const warehouse::Quantities& stored) { return !(riga.quantita > stored.disp); };
    withRow.write = [&](xbase::Intent& change, const warehouse::Quantities&) {
        // The row joins the same Intent as the stock change instead of being written through the
        // data set.
        change.append(*righe.table(), *record);
        return true;
    };
    out.stock = warehouse::ChangeStock(magazzi, movime, added(doc, riga.codice, riga.quantita), withRow);
    if (out.stock.status == StockStatus::CheckFailed)
        kit::MSGALERT(QStringLiteral("Attenzione la q.tà è superiore alla giacenza"), {}, righe.alertParent());
    // Anything but Done means failure here, NoChange included; as fromStock would turn NoChange
    // into Fatto, it is reported as StockRifiutato.
    if (out.stock.status != StockStatus::Done) return finish(fromStock(out.stock.status) == EsitoMagazzino::Fatto
                                                                 ? EsitoMagazzino::StockRifiutato
                                                                 : fromStock(out.stock.status));
    out.recno = out.stock.rowAppended.empty() ? 0 : out.stock.rowAppended.front();
    out.numero = NumeroRiga(n);
    // The append went through the table, past the data set, so the data set has to be told.
    righe.RecordsWritten();
    return finish(EsitoMagazzino::Fatto);
}

// Zero is accepted here, unlike when adding, and the empty HeldRow passes no availability check of
// its own to ChangeStock.
RisultatoMagazzino CambiaQuantitaRigaArticolo(kit::TDbfDataSet& righe, kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime,
                                      const Documento& doc, uint32_t recno, const Decimal& quantita) {
    RisultatoMagazzino out;
    out.recno = recno;
    if (!browsing(righe) || quantita.isNegative()) return out;
    const kit::DataSetSnapshot rs = righe.SaveState();
    auto finish = [&](EsitoMagazzino e) {
        righe.RestoreState(rs);
        out.esito = e;
        return out;
    };
    const EsitoMagazzino locked = lockRow(righe, doc, recno);
    if (locked != EsitoMagazzino::Fatto) return finish(locked);
    xbase::Table& t = *righe.table();
    // For exits once the row is locked; before that point finish alone is right.
    auto release = [&](EsitoMagazzino e) {
        righe.Unlock();
        return finish(e);
    };
    // The old quantity is read under the lock, so the stock change starts from the stored row.
    // Going from 5 to 8 passes both figures to the stock move.
    const Decimal was = t.number(t.structure().indexOf("QTA_DOC"));
    const Decimal prezzo = t.number(t.structure().indexOf("PREZZO_DOC"));
    const QString code = kit::fromTable(xbase::trimRight(t.text(t.structure().indexOf("CODICE_DOC"))));
    const QString descr = kit::fromTable(xbase::trimRight(t.text(t.structure().indexOf("DESCRI_DOC"))));
    // Checked before stock moves, so that the row can always follow it.
    if (const QString wide = tooWide(t, {{"QTA_DOC", quantita}, {"IMPORTO_DO", quantita * prezzo}}); !wide.isEmpty()) {
        tellTooWide(wide, righe.alertParent());
        return release(EsitoMagazzino::TroppoGrande);
    }
    // A row whose code is empty or not in the warehouse, or a warehouse data set not browsing,
    // still gets its new quantity, but no stock moves.
    out.articolo = browsing(magazzi) && !code.isEmpty() && warehouse::ArticleExists(magazzi, code);
    if (out.articolo && was != quantita) {
        out.stock = warehouse::ChangeStock(magazzi, movime, changed(doc, code, was, quantita, descr),
                                           warehouse::HeldRow{});
        if (!out.stock) return release(fromStock(out.stock.status) == EsitoMagazzino::Fatto
                                           ? EsitoMagazzino::StockRifiutato
                                           : fromStock(out.stock.status));
    }
    // Reached only when stock has moved or had no need to. Quantity and amount are written
    // together: 8 at 12.50 stores 100.00.
    righe.Put(QStringLiteral("QTA_DOC"), QVariant::fromValue(quantita));
    righe.Put(QStringLiteral("IMPORTO_DO"), QVariant::fromValue(quantita * prezzo));
    return release(EsitoMagazzino::Fatto);
}

// Takes the header lock before the row lock, and holds it until the remaining rows are renumbered.
RisultatoMagazzino CancellaRigaArticolo(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe,
                                        kit::TDbfDataSet& magazzi, kit::TDbfDataSet* movime, const Documento& doc,
                                        uint32_t recno) {
    RisultatoMagazzino out;
    out.recno = recno;
    if (!browsing(testate) || !browsing(righe)) return out;
    const kit::DataSetSnapshot hs = testate.SaveState();
    bool refused = false;
    const bool held = lockHeader(testate, doc, refused);
    auto finish = [&](EsitoMagazzino e) {
        if (held) testate.Unlock();
        testate.RestoreState(hs);
        out.esito = e;
        return out;
    };
    if (refused) return finish(EsitoMagazzino::TestataBloccata);
    const kit::DataSetSnapshot rs = righe.SaveState();
    const EsitoMagazzino locked = lockRow(righe, doc, recno);
    if (locked != EsitoMagazzino::Fatto) {
        // lockRow leaves no lock behind when it fails, so only the position needs restoring;
        // finish then frees the header.
        righe.RestoreState(rs);
        return finish(locked);
    }
    xbase::Table& t = *righe.table();
    const Decimal q = t.number(t.structure().indexOf("QTA_DOC"));
    const QString code = kit::fromTable(xbase::trimRight(t.text(t.structure().indexOf("CODICE_DOC"))));
    const QString descr = kit::fromTable(xbase::trimRight(t.text(t.structure().indexOf("DESCRI_DOC"))));
    out.articolo = browsing(magazzi) && !code.isEmpty() && warehouse::ArticleExists(magazzi, code);
    // A row with quantity zero has nothing to give back to stock and is simply deleted.
    if (out.articolo && !q.isZero()) {
        out.stock = warehouse::ChangeStock(magazzi, movime, removed(doc, code, q, descr), warehouse::HeldRow{});
        // When the stock change fails the row stays in place, so document and warehouse still
        // agree.
        if (!out.stock) {
            righe.Unlock();
            righe.RestoreState(rs);
            return finish(fromStock(out.stock.status) == EsitoMagazzino::Fatto ? EsitoMagazzino::StockRifiutato
                                                                                : fromStock(out.stock.status));
        }
    }
    righe.Delete();  // under the lock held
    righe.Unlock();
    righe.RestoreState(rs);
    // Runs before finish releases the header, so an addition waiting for that lock cannot choose
    // its number halfway through. Its result is passed on in nonRinumerate, and the deletion still
    // counts as Fatto whatever it says.
    out.nonRinumerate = RinumeraRighe(righe, doc.legame, doc.numero);
    return finish(EsitoMagazzino::Fatto);
}

}  // namespace salesdocs
