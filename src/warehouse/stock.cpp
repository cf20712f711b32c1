/*
 * Changes an article's stock figures and writes the matching journal movement in a single commit.
 * A StockMove goes through ChangeStock, which locks the article, reads the stored figures, lets
 * ApplyStockMove work out the new ones and MovementFor derive the movement, then hands both to one
 * xbase::Intent. SaveArticleCard takes the same path for a card being edited, passing on just what
 * the user typed. The table position, order, scope and filter that a search disturbs are put back
 * through SaveState and RestoreState. StockArchives opens the two tables for callers that have no
 * form.
 */
#include "warehouse/stock.h"

#include <QObject>
#include <QVariant>
#include <array>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/expr.h"
#include "xbase/error.h"
#include "xbase/intent.h"
#include "xbase/path.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace warehouse {

namespace {

const QString F_CODICE = QStringLiteral("CODICE");
const QString F_DESCRI = QStringLiteral("DESCRI");
const QString F_DISP = QStringLiteral("QTA_DISP");
const QString F_PRENO = QStringLiteral("QTA_PRENO");
const QString F_ASSEG = QStringLiteral("QTA_ASSEG");
const QString F_ORDINATO = QStringLiteral("ORDINATO");
const QString F_VALORE = QStringLiteral("VALORE");
const QString F_PREZZO_A = QStringLiteral("PREZZO_A");
const QString F_MINORD = QStringLiteral("MINORD");

// A field that the table's structure lacks reads as zero instead of failing.
Decimal numberOf(const xbase::Table& t, const QString& field) {
    const int i = t.structure().indexOf(kit::toTable(field));
    return i < 0 ? Decimal() : t.number(i);
}

// What the current (locked) record holds.
Quantities storedQuantities(const xbase::Table& t) {
    // The braces fill Quantities by position, so this order must follow the order of its members.
    return {numberOf(t, F_DISP),    numberOf(t, F_PRENO),  numberOf(t, F_ASSEG),
            numberOf(t, F_ORDINATO), numberOf(t, F_VALORE), numberOf(t, F_PREZZO_A)};
}

// The figures as the fields will hold them.
Quantities asStored(const xbase::Table& t, Quantities q) {
    // Rounds to the decimals of the field itself, so that a later comparison with the stored
    // figures sees real changes alone: with two decimals, 10.004 becomes 10.00 and equals a stored
    // 10.00. A missing field leaves its figure unrounded.
    auto round = [&](const QString& field, Decimal& v) {
        const int i = t.structure().indexOf(kit::toTable(field));
        if (i >= 0) v = v.rounded(t.structure()[i].decimals);
    };
    round(F_DISP, q.disp);
    round(F_PRENO, q.preno);
    round(F_ASSEG, q.asseg);
    round(F_ORDINATO, q.ordinato);
    round(F_VALORE, q.valore);
    round(F_PREZZO_A, q.prezzoA);
    return q;
}

// Drops the blanks that pad a character field; a field the structure lacks gives an empty text.
QString textOf(const xbase::Table& t, const QString& field) {
    const int i = t.structure().indexOf(kit::toTable(field));
    return i < 0 ? QString() : kit::fromTable(xbase::trimRight(t.text(i)));
}

// True for the operations that owe a movement when the available quantity changes; changeStock
// also refuses to run these while the journal is not open. The operations listed as false leave
// disp alone in ApplyStockMove. A new StockOp falls under the default and journals unless it is
// added to the list.
bool journals(StockOp op) {
    switch (op) {
        case StockOp::RequestSent:
        case StockOp::QuoteForwarded:
        case StockOp::ReservationReleased:
        case StockOp::StockAllocated:
        case StockOp::AllocationReleased:
        case StockOp::SupplierOrderSent:
        case StockOp::InventoryValuation: return false;
        default: return true;
    }
}

// The code as the key field holds it; empty when it cannot be one.
std::string paddedCode(const xbase::Table& t, const QString& code) {
    // A blank code gives an empty key, which findArticle reports as not found before it touches
    // the table.
    if (kit::TrimRight(code).isEmpty()) return {};
    return kit::toTable(kit::FieldKey(&t, F_CODICE, code));
}

// Puts the table on the article with this code, whatever the order, scope
// and filter (the caller saved the state). The current record is taken
// when it is the article already.
bool findArticle(xbase::Table& t, const QString& code) {
    const std::string key = paddedCode(t, code);
    if (key.empty()) return false;
    const int fi = t.structure().indexOf(kit::toTable(F_CODICE));
    // Compares the raw field text with the padded key, so the whole field has to match and a code
    // that merely starts the same is not taken. Staying on the record also leaves order, scope and
    // filter as they are.
    if (!t.eof() && !t.deleted() && std::string(t.text(fi)) == key) return true;
    // An article outside the current scope or filter would be missed by the search, so both go
    // first; the caller's RestoreState brings them back.
    t.clearScope();
    t.clearFilter();
    // Orders are numbered from 1, since 0 stands for the plain record order. The name is compared
    // without regard to case.
    for (int n = 1; n <= t.orderCount(); ++n) {
        if (QString::fromStdString(t.orderName(n)).compare(F_CODICE, Qt::CaseInsensitive) == 0) {
            t.setOrder(n);
            return t.seek(xbase::Value(key));
        }
    }
    // No open order is named CODICE, so the records are searched one after another in their
    // natural order.
    t.setOrder(0);
    return t.locate(xbase::Expr::compile("CODICE == ?", t.structure(), {xbase::Value(key)}));
}

// The first of `values` that does not fit its field, as the field's name.
QString tooWide(const xbase::Table& t, const std::vector<std::pair<QString, Decimal>>& values) {
    // Fields the table lacks are skipped, as nothing would be stored in them. An empty result
    // means that every value fits.
    for (const auto& [field, v] : values) {
        const int i = t.structure().indexOf(kit::toTable(field));
        if (i < 0) continue;
        const xbase::Field& f = t.structure()[i];
        // In a DBF number field the decimal point takes up a place too: width 7 with 2 decimals
        // holds at most 9999.99, so 12345.00 is refused.
        if (!v.toField(f.width, f.decimals)) return field;
    }
    return {};
}

// The text says that the change was not recorded, so call this on a way out that commits nothing.
void tellTooWide(const QString& field, const QString& code, QWidget* parent) {
    kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1 dell'articolo %2: "
                                 "la modifica non è stata registrata")
                      .arg(field, kit::TrimRight(code)),
                  {}, parent);
}

// The same five fields, in the same order, that changeStock compares and writes back to the
// article.
std::vector<std::pair<QString, Decimal>> articleValues(const Quantities& q) {
    return {{F_DISP, q.disp}, {F_PRENO, q.preno}, {F_ASSEG, q.asseg}, {F_ORDINATO, q.ordinato}, {F_VALORE, q.valore}};
}

// The numbers that movementRecord will store, with IMPORTO worked out by the same product. A
// number field added there needs its entry here, or its width goes unchecked before the write.
std::vector<std::pair<QString, Decimal>> movementValues(const Movement& m) {
    std::vector<std::pair<QString, Decimal>> out{{QStringLiteral("QTA_SC"), m.qta}};
    if (m.prezzo) {
        out.emplace_back(QStringLiteral("PREZZO"), *m.prezzo);
        out.emplace_back(QStringLiteral("IMPORTO"), m.qta * *m.prezzo);
    }
    if (m.nRich) out.emplace_back(QStringLiteral("N_RICH_SC"), Decimal(*m.nRich));
    if (m.nDdt) out.emplace_back(QStringLiteral("N_DDT"), Decimal(*m.nDdt));
    return out;
}

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

// The movement as a new record of MOVIME.DBF: only its own fields set.
xbase::Record movementRecord(const xbase::Table& t, const Movement& m) {
    // Starts from a blank record, so whatever the movement leaves unset stays blank in the journal
    // and is not stored as zero.
    xbase::Record r = t.blankRecord();
    auto text = [&](const char* field, const QString& v) { r.set(field, xbase::Value(kit::toTable(v))); };
    text("TIPO_MOV", m.tipoMov);
    text("CODICE_SC", m.codice);
    text("DESCRI_SC", m.descri);
    r.set("QTA_SC", m.qta);
    // Without a price both PREZZO and IMPORTO stay blank, as for the rows of documents. With one,
    // a quantity of 3 at 2.50 gives an IMPORTO of 7.50.
    if (m.prezzo) {
        r.set("PREZZO", *m.prezzo);
        r.set("IMPORTO", m.qta * *m.prezzo);
    }
    if (!m.cliente.isEmpty()) text("CLIENTE_SC", m.cliente);
    r.set("DATA_SC", kit::toXDate(m.data));
    if (!m.oper.isEmpty()) text("OPER_SC", m.oper);
    if (!m.stato.isEmpty()) text("STATO", m.stato);
    // Tests whether a number is present, not whether it is nonzero: a card correction carries 0
    // and gets 0 written, while a document row carries none and leaves the field blank.
    if (m.nRich) r.set("N_RICH_SC", xbase::Value(*m.nRich));
    if (m.nDdt) r.set("N_DDT", xbase::Value(*m.nDdt));
    return r;
}

// Commits `change`; the status and the user told when it could not be.
StockStatus commitChange(xbase::Intent& change, QWidget* alertParent) {
    // Two kinds of failure come back differently: commit returns false when an append was refused,
    // and refused() then names the table, whereas a failed write throws. Both are shown to the
    // user here, so callers just pass the status on.
    try {
        if (change.commit()) return StockStatus::Done;
        kit::DataErrorAlert(kit::AppendRefusedText(kit::fromTable(xbase::fileName(change.refused()))), alertParent);
        return StockStatus::AppendRefused;
    } catch (const xbase::Error& e) {
        kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(e.what())), alertParent);
        return StockStatus::WriteFailed;
    }
}

// A null dataset counts as not browsing, so callers can pass the optional movements pointer
// without testing it first.
bool browsing(kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

}  // namespace

// ---------------------------------------------------------------- arithmetic

Decimal QuantityToOrder(const Decimal& scorta, const Decimal& disp, const Decimal& preno, const Decimal& ordinato) {
    // Compares the minimum stock with what is free plus what is already on order. With scorta 10,
    // disp 8, preno 3 and ordinato 2 the sum is 7 and 3 are to be ordered; with ordinato 6 it is
    // 11, and the negative need becomes 0.
    const Decimal need = scorta - ((disp - preno) + ordinato);
    return need.isNegative() ? Decimal() : need;
}

// An unset figure means "leave it as stored", which differs from a figure of zero. ApplyStockMove
// fills the gaps from the stored record, so another user's change to a figure not typed here
// survives.
StockMove StockMove::CardCorrection(const QString& code, std::optional<Decimal> disp, std::optional<Decimal> preno,
                                    std::optional<Decimal> asseg, std::optional<Decimal> ordinato,
                                    std::optional<Decimal> prezzoA) {
    StockMove m;
    m.op = StockOp::CardCorrection;
    m.code = code;
    m.disp = disp;
    m.preno = preno;
    m.asseg = asseg;
    m.ordinato = ordinato;
    m.prezzoA = prezzoA;
    return m;
}

namespace {
// Common start of the factories: operation, article and quantity. The quantity is given without a
// sign, since the operation decides the direction and changeStock refuses negative ones.
StockMove make(StockOp op, const QString& code, const Decimal& q) {
    StockMove m;
    m.op = op;
    m.code = code;
    m.q = q;
    return m;
}
// A row of a delivery note or an invoice: its document's number and the row's text.
StockMove documentRow(StockOp op, const QString& code, const Decimal& q, long long number,
                      const QString& rowDescription) {
    StockMove m = make(op, code, q);
    m.number = number;
    m.rowDescription = rowDescription;
    return m;
}
}  // namespace

// The recipient and the date end up in the CLIENTE_SC and DATA_SC fields of the movement; an
// invalid date falls back to today in MovementFor.
StockMove StockMove::UnloadToRecipient(const QString& code, const Decimal& q, const QString& recipient,
                                       const QDate& date) {
    StockMove m = make(StockOp::UnloadToRecipient, code, q);
    m.counterpart = recipient;
    m.date = date;
    return m;
}
// There is no supplier to name, so a fixed text takes the counterpart's place in the journal.
StockMove StockMove::PurchaseWithoutOrder(const QString& code, const Decimal& q, const QDate& date) {
    StockMove m = make(StockOp::PurchaseWithoutOrder, code, q);
    m.counterpart = QStringLiteral("Acquisto senza ordine");
    m.date = date;
    return m;
}
StockMove StockMove::RequestSent(const QString& code, const Decimal& q) { return make(StockOp::RequestSent, code, q); }
StockMove StockMove::QuoteForwarded(const QString& code, const Decimal& q) {
    return make(StockOp::QuoteForwarded, code, q);
}
// The quantity still open is taken off the reservation, and ApplyStockMove stops at zero if less
// than that is reserved.
StockMove StockMove::ReservationReleased(const QString& code, const Decimal& openQuantity) {
    return make(StockOp::ReservationReleased, code, openQuantity);
}
StockMove StockMove::StockAllocated(const QString& code, const Decimal& q) {
    return make(StockOp::StockAllocated, code, q);
}
// Carries no quantity because the allocation is set to zero whatever it was; changeStock therefore
// exempts it from the test for a zero quantity.
StockMove StockMove::AllocationReleased(const QString& code) { return make(StockOp::AllocationReleased, code, {}); }
// Takes no date: the movement is dated on the day it is written.
StockMove StockMove::RequestRowFulfilled(const QString& code, const Decimal& q, const QString& customer,
                                         long long requestNumber) {
    StockMove m = make(StockOp::RequestRowFulfilled, code, q);
    m.counterpart = customer;
    m.number = requestNumber;
    return m;
}
StockMove StockMove::SupplierOrderSent(const QString& code, const Decimal& q) {
    return make(StockOp::SupplierOrderSent, code, q);
}
StockMove StockMove::GoodsReceived(const QString& code, const Decimal& q, const QString& supplier, const QDate& date,
                                   long long orderNumber) {
    StockMove m = make(StockOp::GoodsReceived, code, q);
    m.counterpart = supplier;
    m.date = date;
    m.number = orderNumber;
    return m;
}
StockMove StockMove::DdtRowAdded(const QString& code, const Decimal& q, long long nDoc, const QString& rowDescription) {
    return documentRow(StockOp::DdtRowAdded, code, q, nDoc, rowDescription);
}
StockMove StockMove::DdtRowRemoved(const QString& code, const Decimal& q, long long nDoc,
                                   const QString& rowDescription) {
    return documentRow(StockOp::DdtRowRemoved, code, q, nDoc, rowDescription);
}
// The new quantity travels as q and the former one as oldQuantity; just their difference moves the
// stock.
StockMove StockMove::DdtRowQuantityChanged(const QString& code, const Decimal& oldQuantity,
                                           const Decimal& newQuantity, long long nDoc,
                                           const QString& rowDescription) {
    StockMove m = documentRow(StockOp::DdtRowQuantityChanged, code, newQuantity, nDoc, rowDescription);
    m.oldQuantity = oldQuantity;
    return m;
}
StockMove StockMove::InvoiceRowAdded(const QString& code, const Decimal& q, long long nFatt,
                                     const QString& rowDescription) {
    return documentRow(StockOp::InvoiceRowAdded, code, q, nFatt, rowDescription);
}
StockMove StockMove::InvoiceRowRemoved(const QString& code, const Decimal& q, long long nFatt,
                                       const QString& rowDescription) {
    return documentRow(StockOp::InvoiceRowRemoved, code, q, nFatt, rowDescription);
}
StockMove StockMove::InvoiceRowQuantityChanged(const QString& code, const Decimal& oldQuantity,
                                               const Decimal& newQuantity, long long nFatt,
                                               const QString& rowDescription) {
    StockMove m = documentRow(StockOp::InvoiceRowQuantityChanged, code, newQuantity, nFatt, rowDescription);
    m.oldQuantity = oldQuantity;
    return m;
}
StockMove StockMove::InventoryValuation(const QString& code) { return make(StockOp::InventoryValuation, code, {}); }

// Works on the figures alone and opens no table. Each case reads from s, the stored figures, and
// writes to a, so the result does not depend on the order of the assignments, and a figure that an
// operation does not mention stays as stored.
Quantities ApplyStockMove(const StockMove& m, const Quantities& s) {
    Quantities a = s;
    const Decimal& q = m.q;
    bool revalue = false;
    switch (m.op) {
        case StockOp::CardCorrection:
            a.disp = m.disp.value_or(s.disp);
            a.preno = m.preno.value_or(s.preno);
            a.asseg = m.asseg.value_or(s.asseg);
            a.ordinato = m.ordinato.value_or(s.ordinato);
            a.prezzoA = m.prezzoA.value_or(s.prezzoA);
            revalue = true;
            break;
        case StockOp::UnloadToRecipient:
            a.disp = s.disp - q;
            revalue = true;
            break;
        case StockOp::PurchaseWithoutOrder:
            a.disp = s.disp + q;
            revalue = true;
            break;
        case StockOp::RequestSent:
        case StockOp::QuoteForwarded: a.preno = s.preno + q; break;
        case StockOp::ReservationReleased: {
            // What was never reserved (a card typed it lower) is not released below nothing.
            const Decimal left = s.preno - q;
            a.preno = left.isNegative() ? Decimal() : left;
            break;
        }
        case StockOp::StockAllocated: a.asseg = s.asseg + q; break;
        case StockOp::AllocationReleased: a.asseg = Decimal(); break;
        case StockOp::RequestRowFulfilled:
            // The goods leave the stock, the reservation and the allocation together: disp 10,
            // preno 4 and asseg 3 with a quantity of 3 become 7, 1 and 0.
            a.disp = s.disp - q;
            a.preno = s.preno - q;
            a.asseg = s.asseg - q;
            revalue = true;
            break;
        case StockOp::SupplierOrderSent: a.ordinato = s.ordinato + q; break;
        case StockOp::GoodsReceived:
            // Goods move from ordered to available: disp 5 and ordinato 8 with 6 received become
            // 11 and 2.
            a.disp = s.disp + q;
            a.ordinato = s.ordinato - q;
            revalue = true;
            break;
        // Rows of documents move the available quantity and leave VALORE as stored, unlike the
        // operations that set revalue.
        case StockOp::DdtRowAdded:
        case StockOp::InvoiceRowAdded: a.disp = s.disp - q; break;
        case StockOp::DdtRowRemoved:
        case StockOp::InvoiceRowRemoved: a.disp = s.disp + q; break;
        case StockOp::DdtRowQuantityChanged:
        // Gives the old quantity back and takes the new one. With disp 20, a row going from 5 to 8
        // leaves 17, and one going from 8 to 5 leaves 23.
        case StockOp::InvoiceRowQuantityChanged: a.disp = s.disp + (m.oldQuantity - q); break;
        // With a purchase price of zero the product would wipe out the stored value, so that value
        // is kept.
        case StockOp::InventoryValuation: revalue = !s.prezzoA.isZero(); break;
    }
    // Comes after the switch so that it uses the new quantity and, for a card correction, the new
    // price: 10 pieces at 2.50 are worth 25.00.
    if (revalue) a.valore = a.disp * a.prezzoA;
    return a;
}

// Derives the movement from the difference in available quantity, not from the quantity of the
// operation. A card correction that touches other figures alone therefore journals nothing. Pass
// the figures as rounded by asStored, so that the journal agrees with what the article will hold.
std::optional<Movement> MovementFor(const StockMove& m, const Quantities& before, const Quantities& after,
                                    const QString& code, const QString& description, const QDate& today) {
    if (!journals(m.op)) return std::nullopt;
    const Decimal change = after.disp - before.disp;
    if (change.isZero()) return std::nullopt;
    Movement mv;
    // The direction goes into the type and the quantity is made positive: from 20 to 17 is a "V"
    // of 3, from 17 to 20 an "A" of 3.
    mv.tipoMov = change.isNegative() ? QStringLiteral("V") : QStringLiteral("A");
    mv.qta = change.isNegative() ? -change : change;
    mv.codice = code;
    mv.descri = description;
    mv.data = today;
    const QString byCode = common::CCODICE();
    switch (m.op) {
        case StockOp::CardCorrection:
            mv.prezzo = after.prezzoA;  // the card's
            mv.cliente = QStringLiteral("FORZATURA");
            mv.oper = byCode;
            mv.stato = QStringLiteral("MM");
            mv.nRich = 0;
            break;
        case StockOp::UnloadToRecipient:
        case StockOp::PurchaseWithoutOrder:
        case StockOp::GoodsReceived:
        case StockOp::RequestRowFulfilled:
            // ApplyStockMove does not alter the price for these operations, so the price stored
            // before the move is still the current one.
            mv.prezzo = before.prezzoA;
            mv.cliente = m.counterpart;
            // A fulfilled request row has no date of its own and keeps today's, as does a move
            // whose date is invalid.
            if (m.op != StockOp::RequestRowFulfilled && m.date.isValid()) mv.data = m.date;
            mv.oper = byCode;
            mv.stato = m.op == StockOp::GoodsReceived ? QStringLiteral("AC") : QStringLiteral("SF");
            // The number is the supplier order's for received goods and the request's for a
            // fulfilled row. The other two operations leave it unset.
            if (m.op == StockOp::GoodsReceived || m.op == StockOp::RequestRowFulfilled) mv.nRich = m.number;
            break;
        // Movements of document rows carry no price. Added and removed rows put a fixed text in
        // oper, while a changed quantity puts its fixed text in cliente and the operator in oper.
        case StockOp::DdtRowAdded: mv.oper = QStringLiteral("Agg.Riga"); break;
        case StockOp::DdtRowRemoved: mv.oper = QStringLiteral("Canc.Riga"); break;
        case StockOp::DdtRowQuantityChanged:
        case StockOp::InvoiceRowQuantityChanged:
            mv.cliente = m.op == StockOp::DdtRowQuantityChanged ? kDdtQuantityChanged : kInvoiceQuantityChanged;
            mv.oper = common::COPERATORE();
            break;
        case StockOp::InvoiceRowAdded: mv.oper = QStringLiteral("Agg.RigaFatt"); break;
        case StockOp::InvoiceRowRemoved: mv.oper = QStringLiteral("Canc.Riga Fatt"); break;
        default: break;
    }
    switch (m.op) {
        case StockOp::DdtRowAdded:
        case StockOp::DdtRowRemoved:
        case StockOp::DdtRowQuantityChanged:
        case StockOp::InvoiceRowAdded:
        case StockOp::InvoiceRowRemoved:
        case StockOp::InvoiceRowQuantityChanged:
            // Invoice numbers go into the same field as those of delivery notes; the texts set
            // above tell the two apart.
            mv.nDdt = m.number;
            // A removed or changed row journals its own description.
            if (m.op != StockOp::DdtRowAdded && m.op != StockOp::InvoiceRowAdded && !m.rowDescription.isEmpty())
                mv.descri = m.rowDescription;
            break;
        default: break;
    }
    return mv;
}

// ---------------------------------------------------------------- the read-modify-write

namespace {

// For these two a new quantity of zero is a real change, as 5 to 0 gives five pieces back, so the
// test is whether old and new differ.
bool quantityChange(StockOp op) { return op == StockOp::DdtRowQuantityChanged || op == StockOp::InvoiceRowQuantityChanged; }

// The cheap refusals come first, before anything is moved or locked, and may return directly. Once
// the state is saved, a way out must go through done, and once the article is locked through
// release; otherwise the caller's table stays on another record or the lock remains held.
StockResult changeStock(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const StockMove& move,
                        const HeldRow* row) {
    StockResult r;
    if (!articles.lOpen()) return r;
    if (articles.state() != kit::DataSetState::Browse) {
        r.status = StockStatus::Busy;
        return r;
    }
    // The row's table is optional: a caller may pass a HeldRow with just a check or a write
    // function, and then no record has to be held.
    if (row && row->rows && !(row->rows->lOpen() && row->rows->table()->recordLocked() && browsing(row->rows))) {
        r.status = StockStatus::Invalid;  // the caller's row must be held, browsing
        return r;
    }
    xbase::Table& t = *articles.table();
    // A copy, so that the rounding below does not alter the caller's move.
    StockMove m = move;
    // Quantities move in the stored decimals of the available quantity.
    if (const int di = t.structure().indexOf(kit::toTable(F_DISP)); di >= 0) {
        // Rounding precedes the tests for zero and for equality: with two decimals a quantity of
        // 0.004 becomes 0 and ends as NoChange, without a lock or an empty movement.
        m.q = m.q.rounded(t.structure()[di].decimals);
        m.oldQuantity = m.oldQuantity.rounded(t.structure()[di].decimals);
    }
    if (kit::TrimRight(m.code).isEmpty() || m.q.isNegative() || m.oldQuantity.isNegative()) {
        r.status = StockStatus::Invalid;
        return r;
    }
    // A card correction brings whole figures, and releasing an allocation or valuing the stock
    // needs no quantity, so a zero in q means nothing for them.
    const bool needsQuantity = m.op != StockOp::CardCorrection && m.op != StockOp::AllocationReleased &&
                               m.op != StockOp::InventoryValuation && !quantityChange(m.op);
    if ((needsQuantity && m.q.isZero()) || (quantityChange(m.op) && m.q == m.oldQuantity)) {
        r.status = StockStatus::NoChange;
        return r;
    }
    if (journals(m.op) && !(movements && movements->lOpen())) {
        // Without its journal the change may not be made.
        kit::MSGALERT(QStringLiteral("Archivio movimenti non disponibile: la modifica della disponibilità "
                                     "dell'articolo %1 non è stata registrata")
                          .arg(kit::TrimRight(m.code)),
                      {}, articles.alertParent());
        return r;
    }
    if (journals(m.op) && !browsing(movements)) {
        r.status = StockStatus::Busy;
        return r;
    }

    // Must be taken before findArticle, which may clear scope and filter and change the order.
    const kit::DataSetSnapshot saved = articles.SaveState();
    auto done = [&](StockStatus s) {
        articles.RestoreState(saved);
        r.status = s;
        return r;
    };
    if (!findArticle(t, m.code)) return done(StockStatus::NotFound);
    if (!articles.Lock()) return done(StockStatus::LockRefused);
    // From here every way out lets the article go; a row's puts not written are dropped.
    auto release = [&](StockStatus s) {
        if (s != StockStatus::Done && row && row->rows) row->rows->table()->discard();
        // Unlocking comes before done restores the state, while the table still stands on the
        // locked article.
        articles.Unlock();
        return done(s);
    };
    if (t.deleted()) return release(StockStatus::NotFound);  // gone on another workstation meanwhile
    r.articleRecno = t.recno();
    // Read after the lock is granted, so that a change another workstation wrote just before is
    // counted in and not overwritten.
    r.before = storedQuantities(t);
    r.after = asStored(t, ApplyStockMove(m, r.before));
    const std::optional<Movement> mv =
        MovementFor(m, r.before, r.after, textOf(t, F_CODICE), textOf(t, F_DESCRI), QDate::currentDate());

    QString wide = tooWide(t, articleValues(r.after));
    // A movement exists just for operations that journal, and for those the movements table was
    // found open above, so the pointer can be used here. Both width tests run before the first
    // Put, so a refusal leaves the article as it was.
    if (wide.isEmpty() && mv) wide = tooWide(*movements->table(), movementValues(*mv));
    if (!wide.isEmpty()) {
        tellTooWide(wide, m.code, articles.alertParent());
        return release(StockStatus::TooWide);
    }
    // Reached, for instance, by a valuation whose value is already right or by releasing an
    // allocation that is already zero.
    if (r.after == r.before) return release(StockStatus::NoChange);
    // The caller's check sees the stored figures under the lock, so its decision still holds when
    // the change is written.
    if (row && row->check && !row->check(r.before)) return release(StockStatus::CheckFailed);

    // One change: the movement, what the caller adds, the article, its row.
    xbase::Intent change(t.engine());
    // The movement must be the first append, because its record number is read back below as
    // appended(0).
    if (mv) change.append(*movements->table(), movementRecord(*movements->table(), *mv));
    const size_t rowFrom = change.appends();
    // The caller may add its own appends to the same change. If it returns false, the change is
    // dropped uncommitted, movement included, and release discards the puts on the row.
    if (row && row->write && !row->write(change, r.after)) return release(StockStatus::CheckFailed);
    const size_t rowTo = change.appends();
    const std::array<std::pair<QString, Decimal>, 5> values{{{F_DISP, r.after.disp},
                                                              {F_PRENO, r.after.preno},
                                                              {F_ASSEG, r.after.asseg},
                                                              {F_ORDINATO, r.after.ordinato},
                                                              {F_VALORE, r.after.valore}}};
    // Must list the figures in the order of values above, since the loop compares the two by
    // index. Just the fields that differ are put.
    const std::array<Decimal, 5> old{r.before.disp, r.before.preno, r.before.asseg, r.before.ordinato,
                                     r.before.valore};
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].second != old[i]) articles.Put(values[i].first, num(values[i].second));
    // The article first: the intent is written beside it, in Dati/, wherever the row is.
    change.update(t);
    if (row && row->rows) change.update(*row->rows->table());
    const StockStatus written = commitChange(change, articles.alertParent());
    if (written == StockStatus::Done && mv) {
        // The intent wrote to the table without going through the movements dataset, which is
        // therefore told of the new record.
        r.movementRecno = change.appended(0);
        movements->RecordsWritten();
    }
    // The appends between rowFrom and rowTo are the caller's. With a movement and two appended
    // rows these are numbers 1 and 2; without a movement, 0 and 1.
    if (written == StockStatus::Done)
        for (size_t i = rowFrom; i < rowTo; ++i) r.rowAppended.push_back(change.appended(i));
    return release(written);
}

}  // namespace

StockResult ChangeStock(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const StockMove& move) {
    return changeStock(articles, movements, move, nullptr);
}

StockResult ChangeStock(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const StockMove& move,
                        const HeldRow& row) {
    return changeStock(articles, movements, move, &row);
}

// Saves the card being edited or inserted. The parameter opened holds the figures as the card
// first showed them, and the comparison with it decides what counts as typed. A new article is
// appended and then corrected through ChangeStock; an existing one is written here under one lock.
StockResult SaveArticleCard(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const Quantities& opened,
                            int tipoFoto, std::optional<long long> fornCod) {
    StockResult r;
    if (!articles.lOpen()) return r;
    const kit::DataSetState state = articles.state();
    if (state == kit::DataSetState::Browse || state == kit::DataSetState::Closed) {
        r.status = StockStatus::NoChange;
        return r;
    }
    const QString code = kit::TrimRight(articles.Text(F_CODICE));
    const Quantities card{articles.Num(F_DISP),     articles.Num(F_PRENO),  articles.Num(F_ASSEG),
                          articles.Num(F_ORDINATO), articles.Num(F_VALORE), articles.Num(F_PREZZO_A)};
    // With disp opened at 10 and typed as 12, the correction carries 12 even if another user has
    // stored 7 meanwhile, and the movement becomes an "A" of 5. A preno left untouched is passed
    // as unset and keeps the stored figure.
    auto typed = [](const Decimal& now, const Decimal& was) { return now != was ? std::optional(now) : std::nullopt; };
    const StockMove correction = StockMove::CardCorrection(
        code, typed(card.disp, opened.disp), typed(card.preno, opened.preno), typed(card.asseg, opened.asseg),
        typed(card.ordinato, opened.ordinato), typed(card.prezzoA, opened.prezzoA));
    // In a correction the available quantity changes just when it was typed, so a card with other
    // edits can be saved without the movements table.
    const bool owesMovement = correction.disp.has_value();
    if (owesMovement && !(movements && movements->lOpen())) {
        kit::MSGALERT(QStringLiteral("Archivio movimenti non disponibile: la modifica della disponibilità "
                                     "dell'articolo %1 non è stata registrata")
                          .arg(code),
                      {}, articles.alertParent());
        return r;
    }
    if (owesMovement && !browsing(movements)) {
        r.status = StockStatus::Busy;
        return r;
    }
    if (code.isEmpty()) {
        r.status = StockStatus::Invalid;
        return r;
    }
    // The order arithmetic divides by MINORD: a card never stores 0 there.
    if (articles.FieldIndex(F_MINORD) >= 0 && articles.Num(F_MINORD).isZero() &&
        !articles.Put(F_MINORD, num(Decimal(1)))) {
        r.status = StockStatus::Invalid;
        return r;
    }

    if (state == kit::DataSetState::Insert) {
        if (ArticleExists(articles, code)) {
            kit::MSGALERT(QStringLiteral("Codice già esistente"), {}, articles.alertParent());
            r.status = StockStatus::Invalid;
            return r;
        }
        // Appended with nothing on hand; the typed quantity follows as a
        // journalled correction of the new article.
        const bool ok = articles.Put(F_DISP, num(Decimal())) && articles.Put(F_VALORE, num(Decimal())) &&
                        articles.Put(QStringLiteral("TIPO_FOTO"), tipoFoto) &&
                        (!fornCod || articles.Put(QStringLiteral("FORN_COD"), QVariant(static_cast<qlonglong>(*fornCod))));
        if (!ok || !articles.Update()) {
            // The append failed and the card is still open, so the typed quantity replaces the
            // zero put there for the append and the user does not lose it.
            if (articles.state() == kit::DataSetState::Insert) articles.Put(F_DISP, num(card.disp));
            r.status = StockStatus::AppendRefused;
            return r;
        }
        r.articleRecno = articles.RecNo();
        r.after = storedQuantities(*articles.table());
        // The article was appended with zero, so a quantity that was not typed, or typed as zero,
        // leaves nothing to journal.
        if (!owesMovement || card.disp.isZero()) {
            r.status = StockStatus::Done;
            return r;
        }
        // Just the quantity is passed, since the other figures were stored with the new record.
        // Typing 15 gives an article appended at 0 and then an "A" movement of 15, with the value
        // worked out by the correction.
        StockResult c = ChangeStock(articles, movements, StockMove::CardCorrection(code, card.disp));
        // Before this save the article did not exist, so the caller gets zeros as its former
        // figures.
        c.before = Quantities{};
        return c;
    }

    // An existing article: one lock bracket for the card, its quantities and its movement.
    xbase::Table& t = *articles.table();
    if (!articles.Lock()) {
        r.status = StockStatus::LockRefused;  // still editing, with the user's values
        return r;
    }
    // Tested after the lock, as another workstation may have deleted the record while the card was
    // open.
    if (t.deleted()) {
        articles.Unlock();
        kit::MSGALERT(QStringLiteral("L'articolo %1 è stato cancellato da un altro utente: la scheda non è stata salvata")
                          .arg(code),
                      {}, articles.alertParent());
        r.status = StockStatus::NotFound;
        return r;
    }
    r.articleRecno = t.recno();
    r.before = storedQuantities(t);
    // The correction is applied to what the table holds now, under the lock, not to what the card
    // displayed when it was opened.
    r.after = asStored(t, ApplyStockMove(correction, r.before));
    const std::optional<Movement> mv = MovementFor(correction, r.before, r.after, code,
                                                   kit::TrimRight(articles.Text(F_DESCRI)), QDate::currentDate());
    QString wide = tooWide(t, articleValues(r.after));
    if (wide.isEmpty() && mv) wide = tooWide(*movements->table(), movementValues(*mv));
    if (!wide.isEmpty()) {
        articles.Unlock();
        tellTooWide(wide, code, articles.alertParent());
        r.status = StockStatus::TooWide;
        return r;
    }
    // What was not typed is written as it is stored now, not as the card read it.
    articles.Put(F_DISP, num(r.after.disp));
    // Put for all the figures, typed or not: the card still holds the values it was opened with,
    // and writing those back would undo changes made elsewhere in the meantime.
    articles.Put(F_PRENO, num(r.after.preno));
    articles.Put(F_ASSEG, num(r.after.asseg));
    articles.Put(F_ORDINATO, num(r.after.ordinato));
    articles.Put(F_PREZZO_A, num(r.after.prezzoA));
    articles.Put(F_VALORE, num(r.after.valore));
    articles.Put(QStringLiteral("TIPO_FOTO"), tipoFoto);
    if (fornCod) articles.Put(QStringLiteral("FORN_COD"), QVariant(static_cast<qlonglong>(*fornCod)));
    // The card and its movement as one change; the card stays editing until it is written.
    xbase::Intent change(t.engine());
    // Added before the card so that appended(0) below is the movement's record.
    if (mv) change.append(*movements->table(), movementRecord(*movements->table(), *mv));
    if (!articles.AddToChange(change)) {
        articles.Unlock();
        r.status = StockStatus::Busy;
        return r;
    }
    r.status = commitChange(change, articles.alertParent());
    if (r.status == StockStatus::Done) {
        if (mv) {
            r.movementRecno = change.appended(0);
            movements->RecordsWritten();
        }
        articles.Update();  // the lock is held: it leaves the editing
    }
    // Also reached when the commit failed: the lock goes, but the card stays in editing with the
    // user's values.
    articles.Unlock();
    return r;
}

bool ArticleExists(kit::TDbfDataSet& articles, const QString& code) {
    if (!articles.lOpen()) return false;
    // The search moves the table, possibly while a card is being inserted, so the state is saved
    // first and restored whatever the outcome.
    const kit::DataSetSnapshot s = articles.SaveState();
    xbase::Table& t = *articles.table();
    // Not the record being added: look it up afresh.
    t.goTo(0);
    const bool found = findArticle(t, code);
    articles.RestoreState(s);
    return found;
}

// Returns how many articles were raised from 0 to 1. Does nothing and returns 0 when the table is
// closed, being edited or without the MINORD field.
int RaiseZeroMinimumOrders(kit::TDbfDataSet& articles) {
    if (!articles.lOpen() || articles.state() != kit::DataSetState::Browse) return 0;
    xbase::Table& t = *articles.table();
    const int fi = t.structure().indexOf(kit::toTable(F_MINORD));
    if (fi < 0) return 0;
    const kit::DataSetSnapshot s = articles.SaveState();
    // Scope and filter are cleared and the record order is chosen so that the walk covers the
    // whole table and does not depend on an index.
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    int set = 0;
    for (t.goTop(); !t.eof(); t.skip()) {
        // A first look without a lock, so that just the records with a zero are locked. A record
        // whose lock is refused is passed over and not counted.
        if (!t.number(fi).isZero()) continue;
        if (!articles.Lock()) continue;
        // Tested again under the lock, because another workstation may have set a minimum since
        // the first look.
        if (t.number(fi).isZero() && articles.Put(F_MINORD, num(Decimal(1)))) ++set;
        articles.Unlock();
    }
    articles.RestoreState(s);
    return set;
}

// ---------------------------------------------------------------- tables for code without a form

StockArchives::StockArchives(QWidget* alertParent) : owner_(std::make_unique<QObject>()) {
    // The source and both datasets are created with owner_ as their owner, which takes the place
    // of a form.
    source_ = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
    articles_ = new kit::TDbfDataSet(owner_.get(), source_, QStringLiteral("Magazzi.dbf"));
    movements_ = new kit::TDbfDataSet(owner_.get(), source_, QStringLiteral("MOVIME.DBF"));
    for (kit::TDbfDataSet* ds : {articles_, movements_}) {
        // Set before the tables are opened below. The alert parent is also the one changeStock
        // uses for its messages on the articles.
        ds->lKeyExact = true;
        ds->setAlertParent(alertParent);
    }
    // The order by CODICE is the one findArticle looks for by name; without it each search would
    // go through the records one by one.
    if (kit::OpenOrWarn(articles_, alertParent)) articles_->CreateOrder(F_CODICE);
    kit::OpenOrWarn(movements_, alertParent);
}

// Defined where QObject is a complete type, which unique_ptr needs in order to delete it.
StockArchives::~StockArchives() = default;

// The constructor warns but does not fail when a table cannot be opened, so ask here before
// relying on change().
bool StockArchives::ok() const { return articles_->lOpen() && movements_->lOpen(); }

StockResult StockArchives::change(const StockMove& move) { return ChangeStock(*articles_, movements_, move); }

}  // namespace warehouse
