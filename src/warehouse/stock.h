// Stock quantities of an article and the one place every change of them goes through.
//
// Every change of QTA_DISP, QTA_PRENO, QTA_ASSEG, ORDINATO (and the VALORE
// that follows QTA_DISP) is one call of ChangeStock, or of SaveArticleCard
// for the article card. Each is a read-modify-write under the article's
// record lock: the quantities are read again once the lock is held, the new
// ones computed from them, and the article and the movement the change owes
// (MOVIME.DBF) are written as one change (xbase::Intent) while the lock is
// still held. So two workstations changing one article lose no change, and
// there is a movement for every change of the available quantity and none
// without one, even when the process is killed half-way.
//
// An operation that changes a row of its own together with the article (a
// request row fulfilled, an order row received, a document row) locks its
// row first and calls the form of ChangeStock that takes a HeldRow: the
// article is locked second, both are read again, the operation checks what
// it reads, and its row, its appends, the article and the movement are
// written as one change, or nothing is.
//
// A refused lock, a refused append or a value too wide for its field stops
// the whole operation: nothing is written, the user has been told why (the
// lock and the append by the table layer's own alerts), and the result says
// what happened, so that the caller stops every later step that depends on it.
//
//   warehouse::StockArchives tables;            // or the form's own data sets
//   auto r = warehouse::ChangeStock(*tables.articles(), tables.movements(),
//                                   warehouse::StockMove::GoodsReceived(code, q, supplier, date, order));
//   if (!r) return;                              // nothing stored; stop here

#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "xbase/decimal.h"

namespace xbase {
class Intent;
}

class QObject;
class QWidget;

namespace kit {
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace warehouse {

using xbase::Decimal;

// An article's stock figures as stored.
struct Quantities {
    Decimal disp;      // QTA_DISP, on hand; may be negative
    Decimal preno;     // QTA_PRENO, reserved by sent requests
    Decimal asseg;     // QTA_ASSEG, allocated while requests are fulfilled
    Decimal ordinato;  // ORDINATO, ordered and not received
    Decimal valore;    // VALORE
    Decimal prezzoA;   // PREZZO_A, the price of stock value and movements
    bool operator==(const Quantities&) const = default;
};

// SCORTA - ((QTA_DISP - QTA_PRENO) + ORDINATO), never below 0.
Decimal QuantityToOrder(const Decimal& scorta, const Decimal& disp, const Decimal& preno, const Decimal& ordinato);

// Every operation that changes a stock quantity.
enum class StockOp {
    CardCorrection,          // the article card: typed quantities; "MM" load or unload of the difference
    UnloadToRecipient,       // QTA_DISP - q; "SF" unload
    PurchaseWithoutOrder,    // QTA_DISP + q; "SF" load
    RequestSent,             // QTA_PRENO + q
    QuoteForwarded,          // QTA_PRENO + q
    ReservationReleased,     // QTA_PRENO - q, never below 0: a forwarded quote or a request taken back
    StockAllocated,          // QTA_ASSEG + q
    AllocationReleased,      // QTA_ASSEG := 0
    RequestRowFulfilled,     // QTA_DISP, QTA_PRENO, QTA_ASSEG - q; "SF" unload
    SupplierOrderSent,       // ORDINATO + q
    GoodsReceived,           // QTA_DISP + q, ORDINATO - q; "AC" load
    DdtRowAdded,             // QTA_DISP - q; "Agg.Riga" unload
    DdtRowRemoved,           // QTA_DISP + q; "Canc.Riga" load
    DdtRowQuantityChanged,   // QTA_DISP + (old - new); "Modifica DDT" load or unload
    InvoiceRowAdded,         // QTA_DISP - q; "Agg.RigaFatt" unload
    InvoiceRowRemoved,       // QTA_DISP + q; "Canc.Riga Fatt" load
    InvoiceRowQuantityChanged,  // QTA_DISP + (old - new); "Modifica Fattura" load or unload
    InventoryValuation,      // VALORE := QTA_DISP x PREZZO_A, only when PREZZO_A is not 0
};

// One stock operation on one article. Build it with the function named
// after the operation; q is never negative.
struct StockMove {
    StockOp op = StockOp::InventoryValuation;
    QString code;          // the article's CODICE
    Decimal q;             // the operation's quantity (a row's quantity changed: its new one)
    Decimal oldQuantity;   // a row's quantity changed: its quantity before
    QString counterpart;   // CLIENTE_SC where the kind takes one
    QDate date;            // DATA_SC where the kind takes a chosen date; invalid: today
    long long number = 0;  // N_RICH_SC (request, supplier order) or N_DDT (document)
    QString rowDescription;  // DESCRI_SC for the document-row kinds; empty: the article's
    // CardCorrection: the values typed on the card; unset ones keep what is stored.
    std::optional<Decimal> disp, preno, asseg, ordinato, prezzoA;

    static StockMove CardCorrection(const QString& code, std::optional<Decimal> disp,
                                    std::optional<Decimal> preno = {}, std::optional<Decimal> asseg = {},
                                    std::optional<Decimal> ordinato = {}, std::optional<Decimal> prezzoA = {});
    static StockMove UnloadToRecipient(const QString& code, const Decimal& q, const QString& recipient, const QDate& date);
    static StockMove PurchaseWithoutOrder(const QString& code, const Decimal& q, const QDate& date);
    static StockMove RequestSent(const QString& code, const Decimal& q);
    static StockMove QuoteForwarded(const QString& code, const Decimal& q);
    // The open quantity of a request row (requested less fulfilled) no longer reserved.
    static StockMove ReservationReleased(const QString& code, const Decimal& openQuantity);
    static StockMove StockAllocated(const QString& code, const Decimal& q);
    static StockMove AllocationReleased(const QString& code);
    static StockMove RequestRowFulfilled(const QString& code, const Decimal& q, const QString& customer,
                                         long long requestNumber);
    static StockMove SupplierOrderSent(const QString& code, const Decimal& q);
    static StockMove GoodsReceived(const QString& code, const Decimal& q, const QString& supplier, const QDate& date,
                                   long long orderNumber);
    static StockMove DdtRowAdded(const QString& code, const Decimal& q, long long nDoc, const QString& rowDescription = {});
    static StockMove DdtRowRemoved(const QString& code, const Decimal& q, long long nDoc, const QString& rowDescription = {});
    static StockMove DdtRowQuantityChanged(const QString& code, const Decimal& oldQuantity, const Decimal& newQuantity,
                                           long long nDoc, const QString& rowDescription = {});
    static StockMove InvoiceRowAdded(const QString& code, const Decimal& q, long long nFatt,
                                     const QString& rowDescription = {});
    static StockMove InvoiceRowRemoved(const QString& code, const Decimal& q, long long nFatt,
                                       const QString& rowDescription = {});
    static StockMove InvoiceRowQuantityChanged(const QString& code, const Decimal& oldQuantity,
                                               const Decimal& newQuantity, long long nFatt,
                                               const QString& rowDescription = {});
    static StockMove InventoryValuation(const QString& code);
};

// CLIENTE_SC of the movements of a document row's quantity change.
inline const QString kDdtQuantityChanged = QStringLiteral("Modifica DDT");
inline const QString kInvoiceQuantityChanged = QStringLiteral("Modifica Fattura");

// The new quantities of an article after `move`, from those stored.
Quantities ApplyStockMove(const StockMove& move, const Quantities& stored);

// A movement record (MOVIME.DBF) as a writer fills it; unset fields keep
// the blank value of a new record.
struct Movement {
    QString tipoMov;        // TIPO_MOV "A" load, "V" unload
    QString codice;         // CODICE_SC
    QString descri;         // DESCRI_SC
    Decimal qta;            // QTA_SC, never negative
    std::optional<Decimal> prezzo;  // PREZZO, and IMPORTO = QTA_SC x PREZZO, for the kinds with a price
    QString cliente;        // CLIENTE_SC
    QDate data;             // DATA_SC
    QString oper;           // OPER_SC
    QString stato;          // STATO
    std::optional<long long> nRich;  // N_RICH_SC
    std::optional<long long> nDdt;   // N_DDT
};

// The movement `move` owes for going from `before` to `after`; none when the
// operation journals nothing or QTA_DISP did not change. `code` and
// `description` are the article's; today is the workstation's date.
std::optional<Movement> MovementFor(const StockMove& move, const Quantities& before, const Quantities& after,
                                    const QString& code, const QString& description, const QDate& today);

enum class StockStatus {
    Done,           // stored (and journalled)
    NoChange,       // nothing to change: nothing locked, nothing written
    Invalid,        // a negative quantity or an empty code: nothing written
    NotFound,       // no article with that code (no message: a free row code is no article)
    LockRefused,    // the article's record lock stayed refused (the table layer said so)
    AppendRefused,  // the movement could not be appended (the table layer said so)
    TooWide,        // a new value does not fit its field (told to the user)
    NoTable,        // the articles, or the movements the change owes, are not open
    Busy,           // the data set is editing or adding a record
    CheckFailed,    // the HeldRow's check refused what it read under the locks: nothing written
    WriteFailed,    // a file refused a write (told to the user); what was begun is completed
                    // by the next holder of the article's lock
};

struct StockResult {
    StockStatus status = StockStatus::NoTable;
    Quantities before;         // as read under the lock
    Quantities after;          // as written
    uint32_t articleRecno = 0;
    uint32_t movementRecno = 0;  // 0: no movement appended
    std::vector<uint32_t> rowAppended;  // after a Done: what the HeldRow's write appended, in its order
    // True when the operation's change is in the tables (or there was none to make).
    explicit operator bool() const { return status == StockStatus::Done || status == StockStatus::NoChange; }
};

// The one read-modify-write of an article's stock. `articles` is a data set
// over Dati/Magazzi.dbf and `movements` one over Dati/MOVIME.DBF (needed
// only by the operations that journal), both open and browsing; the article
// is found by its code whatever their order, scope and filter, which are
// left as they were. Grids over them are told of the new records.
StockResult ChangeStock(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const StockMove& move);

// The row an operation holds locked while it changes an article's stock.
// Both functions run under both locks, once the article has been read again
// (the row was read again when the caller locked it), before anything is
// written; either may stop the change (status CheckFailed, nothing written,
// the caller tells the user).
struct HeldRow {
    // The caller's data set, browsing, its current record locked by the
    // caller (Lock()) and unlocked by it after ChangeStock returns. None for
    // an operation that only appends with the change (a document row added).
    kit::TDbfDataSet* rows = nullptr;
    // Checks what was read: the row's open quantity, the article's allocation.
    std::function<bool(const Quantities& stored)> check;
    // Puts the row's new values (rows->Put) and adds what else the change
    // appends (change.append(*pending.table(), record)); they are written
    // with the article and its movement. After a Done the caller tells the
    // data sets it appended to (RecordsWritten()); after any other status
    // its puts are gone from the row.
    std::function<bool(xbase::Intent& change, const Quantities& after)> write;
};

// ChangeStock for an operation that holds its own row lock (the row first,
// the article second): the article's lock is tried with the standard
// retries; a refusal (LockRefused) leaves the caller's lock to the caller.
StockResult ChangeStock(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const StockMove& move,
                        const HeldRow& row);

// Saves the article card being edited (Edit) or added (Insert) in
// `articles`: the fields changed on the card, VALORE, TIPO_FOTO and, when
// given, FORN_COD. The quantities and PREZZO_A count as typed only where the
// card's value differs from `opened` (what the card showed when it was
// opened; zeros for a new article); the others are taken as stored when the
// lock is held, so that changes of other workstations survive. A typed
// QTA_DISP is journalled as an "MM" correction of its difference from the
// stored one. A new article is appended first and its available quantity
// then booked as a correction. When it fails the data set stays editing
// with the user's values (except where a new article was already appended:
// then it is stored with no available quantity and the status says why).
StockResult SaveArticleCard(kit::TDbfDataSet& articles, kit::TDbfDataSet* movements, const Quantities& opened,
                            int tipoFoto, std::optional<long long> fornCod);

// Whether an article with this code exists (the code padded to 15), without
// moving the data set.
bool ArticleExists(kit::TDbfDataSet& articles, const QString& code);

// Sets every MINORD that is 0 to 1, each under its record lock; a refused
// lock leaves that article as it was. Returns how many were set.
int RaiseZeroMinimumOrders(kit::TDbfDataSet& articles);

// The article and movement tables opened shared for code that runs without
// a form of its own. A table that cannot be opened is reported ("Archivio in
// uso da altro Utente") and left closed: ChangeStock then answers NoTable.
class StockArchives {
public:
    explicit StockArchives(QWidget* alertParent = nullptr);
    ~StockArchives();
    StockArchives(const StockArchives&) = delete;
    StockArchives& operator=(const StockArchives&) = delete;

    kit::TDbfDataSet* articles() const { return articles_; }
    kit::TDbfDataSet* movements() const { return movements_; }
    bool ok() const;
    StockResult change(const StockMove& move);

private:
    std::unique_ptr<QObject> owner_;
    kit::TNtxDataSource* source_;
    kit::TDbfDataSet* articles_;
    kit::TDbfDataSet* movements_;
};

}  // namespace warehouse
