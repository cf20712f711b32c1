/*
 * Gives a table of the xbase engine to Qt forms as an object with signals, a current record and an
 * edit buffer. The handle table_ is null while the set is closed, and most calls then just return
 * an empty result. In Edit and Insert, Put gathers values in buffer_ and Update stores them under
 * a lock; in Browse, Put writes straight to the engine's record. Moves go through notifyMoved,
 * which first lines up the linked child sets and then tells the listeners. SaveState and
 * RestoreState bracket a walk that listeners must not see.
 */
#include "kit/dataset.h"

#include <QDebug>
#include <QFile>
#include <QWidget>
#include <algorithm>

#include "kit/errorwindow.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/error.h"
#include "xbase/text.h"

namespace kit {

namespace {

const QString kLockRefused = QStringLiteral("Record bloccato da un altro utente");

// The memo file's own lock refused while storing a record's memo.
QString memoLockRefused(const QString& file) {
    return QStringLiteral("Impossibile salvare il record dell'archivio %1: file memo bloccato da un altro utente")
        .arg(file);
}

// Uses Qt's own encoding for file names, so that a path with accented letters reaches the engine
// in the form the platform's file system expects.
std::string fsPath(const QString& p) { return QFile::encodeName(p).toStdString(); }

// The cause of a failed open, in the workstation's language.
QString openCause(const xbase::Error& e, bool shared) {
    switch (e.code()) {
        case xbase::ErrorCode::Busy:
            return shared ? QStringLiteral("il file è in uso esclusivo da un altro utente")
                          : QStringLiteral("il file è in uso da un altro utente");
        case xbase::ErrorCode::NotFound: return QStringLiteral("il file non esiste");
        case xbase::ErrorCode::Corrupt: {
            // The engine's own text, without the path it starts with.
            QString t = fromTable(e.what());
            // Keeps what follows the last ": ", so "dati/a.dbf: bad header" gives "bad header". A
            // text without that separator is shown whole.
            qsizetype at = t.lastIndexOf(QStringLiteral(": "));
            return QStringLiteral("il file è danneggiato (%1)").arg(at >= 0 ? t.mid(at + 2) : t);
        }
        default: return QStringLiteral("il file non è accessibile");
    }
}

// Tells a mistake in the text of a condition from a failure of the file. applyFilters reports the
// first kind to the user and lets the second go on to its caller.
bool isExpressionError(const xbase::Error& e) {
    return e.code() == xbase::ErrorCode::Syntax || e.code() == xbase::ErrorCode::TypeMismatch ||
           e.code() == xbase::ErrorCode::UnknownField;
}

std::vector<xbase::Value> toValues(const QVariantList& params) {
    std::vector<xbase::Value> out;
    out.reserve(static_cast<size_t>(params.size()));
    for (const QVariant& p : params) out.push_back(toEngineValue(p));
    return out;
}

// A scope that no key falls in: top above bottom.
std::pair<xbase::Value, xbase::Value> emptyScope(xbase::Type t) {
    // The bounds must have the type of the keys they are compared with, hence one pair for each
    // type. Text is the default case: the byte 1 as top lies above the byte 0 as bottom.
    switch (t) {
        case xbase::Type::Number: return {xbase::Decimal(1), xbase::Decimal(0)};
        case xbase::Type::Date: return {xbase::Date::fromYmd(2000, 1, 2), xbase::Date::fromYmd(2000, 1, 1)};
        case xbase::Type::Logical: return {true, false};
        default: return {std::string(1, '\x01'), std::string(1, '\0')};
    }
}

}  // namespace

// Decimal is tested before the switch because its meta type is registered at run time, so its id
// cannot be a case label. An invalid variant becomes empty text here, whatever field it is meant
// for; toValue, which knows the field, gives the blank of the field's type instead. A type not
// listed throws TypeMismatch.
xbase::Value toEngineValue(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<xbase::Decimal>()) return v.value<xbase::Decimal>();
    switch (v.metaType().id()) {
        case QMetaType::UnknownType: return std::string();
        case QMetaType::QString: return toTable(v.toString());
        case QMetaType::QChar: return toTable(QString(v.toChar()));
        case QMetaType::Bool: return v.toBool();
        case QMetaType::QDate: return toXDate(v.toDate());
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::UShort: return xbase::Decimal(v.toLongLong());
        case QMetaType::ULongLong: return xbase::Decimal(static_cast<long long>(v.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float: return xbase::Decimal::fromDouble(v.toDouble());
        default:
            throw xbase::Error(xbase::ErrorCode::TypeMismatch,
                               std::string("valore di tipo non gestito: ") + v.typeName());
    }
}

// ---------------------------------------------------------------- TNtxDataSource

TNtxDataSource::TNtxDataSource(QObject* owner, const QString& folder)
    : QObject(owner), folder_(folder), engine_(&xbase::Engine::global()) {}

QString TNtxDataSource::path() const { return ResolvePath(folder_); }

// ---------------------------------------------------------------- TDbfDataSet

TDbfDataSet::TDbfDataSet(QObject* owner, TNtxDataSource* source, const QString& file)
    : QObject(owner), source_(source), file_(file) {}

// setOpen puts the set in the register of open tables by its address, so the entry has to go
// before the object does, even when nobody closed it.
TDbfDataSet::~TDbfDataSet() { unregisterOpenTable(this); }

// Kept apart from the constructor because a handler can be assigned only once the object exists.
void TDbfDataSet::create() {
    if (OnCreate) OnCreate(this);
}

// With the folder "dati" and the file "clienti.dbf" this resolves "dati/clienti.dbf". Without a
// source, or with an empty folder, the file name is resolved by itself.
QString TDbfDataSet::fullPath() const {
    QString rel = file_;
    if (source_ && !source_->folder().isEmpty()) rel = source_->folder() + QLatin1Char('/') + file_;
    return ResolvePath(rel);
}

QWidget* TDbfDataSet::alertParent() const {
    return alertParent_ ? alertParent_ : qobject_cast<QWidget*>(parent());
}

// Shows or logs the text and returns; it does not throw. The caller still has to return its own
// failure value.
void TDbfDataSet::reportError(const QString& text) const {
    if (lDisplayErrors)
        DataErrorAlert(text, alertParent());
    else
        qWarning().noquote() << "Xailer: DataControls error:" << text;
}

// state_ changes before the signal goes out, so a listener that asks the set already finds the new
// state. Setting the same state again sends nothing.
void TDbfDataSet::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    emit stateChanged(s);
}

// Only the handle is dealt with here: state, register and signals are left to setOpen and bulk. On
// failure table_ is null and the cause has already been reported, so callers need not report it
// again.
bool TDbfDataSet::openTable(bool shared) {
    const QString path = fullPath();
    xbase::Engine& engine = source_ ? source_->engine() : xbase::Engine::global();
    try {
        table_ = xbase::Table::open(fsPath(path), xbase::OpenOptions{shared, false}, engine);
    } catch (const xbase::Error& e) {
        table_.reset();
        if (shared)
            reportError(QStringLiteral("Impossibile aprire il file %1: %2").arg(path, openCause(e, true)));
        else
            reportError(QStringLiteral("Impossibile aprire il file %1 in modo esclusivo: %2")
                            .arg(path, openCause(e, false)));
        return false;
    }
    return true;
}

bool TDbfDataSet::setOpen(bool open) {
    // Asking for the state the set is already in counts as success and sends no signal.
    if (open == lOpen()) return true;
    if (!open) {
        // Closing drops unsaved edits without storing them. The handle goes before the signals, so
        // that listeners reading fields get empty values. recordChanged is sent directly, not
        // through notifyMoved: with no master table there is nothing to line the children up with,
        // and they stay where they are.
        buffer_.clear();
        snapshot_.clear();
        table_.reset();
        unregisterOpenTable(this);
        setState(DataSetState::Closed);
        notifyStructure();
        emit recordChanged();
        return true;
    }
    if (!openTable(lShared)) return false;
    registerOpenTable(this);
    setState(DataSetState::Browse);
    notifyStructure();
    notifyMoved();
    return true;
}

// ---------------------------------------------------------------- notifications

void TDbfDataSet::notifyMoved() {
    // Children are moved before recordChanged, so a listener reading a detail finds it already
    // matching this record. applyLink calls notifyMoved on the child in turn, which carries the
    // move on to its own children; links must therefore not form a circle, or the calls would not
    // end.
    if (quiet()) return;
    for (const Link& l : links_) applyLink(l);
    emit recordChanged();
}

void TDbfDataSet::notifyStructure() {
    if (!quiet()) emit structureChanged();
}

void TDbfDataSet::notifyRecords() {
    // A write during a quiet stretch is only remembered. RestoreState sends one recordsChanged for
    // however many there were.
    if (quiet()) {
        wroteWhileQuiet_ = true;
        return;
    }
    emit recordsChanged();
}

// A detail link narrows the child to a scope, a relation only moves it to a match. The key comes
// from the table's record, not from buffer_, so an unsaved change of the linking field does not
// move the children; they follow once Update has stored it. Nothing happens while either table is
// closed.
void TDbfDataSet::applyLink(const Link& l) {
    TDbfDataSet* child = l.child;
    if (!child || !child->table_ || !table_) return;
    const int fi = table_->structure().require(toTable(l.field));
    const xbase::Field& f = table_->structure()[fi];
    xbase::Table& ct = *child->table_;
    if (l.scope) {
        // Order 0 means no active order, and without one there are no keys to scope by. The child
        // is left as it was, and only the log tells of it.
        if (ct.order() == 0) {
            qWarning().noquote() << child->file_ << ": dettaglio senza un ordine attivo";
            return;
        }
        if (table_->eof()) {
            // No master record: no detail rows either.
            auto [top, bottom] = emptyScope(f.valueType());
            ct.setScope(top, bottom);
        } else {
            ct.setScope(table_->get(fi));
        }
        // The scope changes which rows the child has, so its structure is announced as well as its
        // position. A relation leaves the rows alone and needs only the move.
        child->notifyStructure();
    } else {
        if (ct.order() == 0) {
            qWarning().noquote() << child->file_ << ": relazione senza un ordine attivo";
            return;
        }
        // Record 0 is the position past the end. Without a match the child shows a blank record
        // rather than the one that belonged to the previous master.
        if (table_->eof() || !ct.seek(table_->get(fi))) ct.goTo(0);
    }
    child->notifyMoved();
}

void TDbfDataSet::AddDetail(TDbfDataSet* child, const QString& field) {
    // A link may be added before the tables are open: opening the master applies it. Opening the
    // child later does not, so the child lines up only at the master's next notifyMoved.
    links_.push_back({child, field, true});
    if (table_ && !quiet()) applyLink(links_.back());
}

void TDbfDataSet::AddRelation(TDbfDataSet* child, const QString& field) {
    links_.push_back({child, field, false});
    if (table_ && !quiet()) applyLink(links_.back());
}

// ---------------------------------------------------------------- orders, navigation

int TDbfDataSet::CreateOrder(const QString& field, const QString& indexName) {
    if (!table_) return 0;
    int n = table_->createOrder(toTable(field), toTable(indexName));
    notifyStructure();
    return n;
}

void TDbfDataSet::SetOrder(int n) {
    if (!table_) return;
    table_->setOrder(n);
    notifyStructure();
}

void TDbfDataSet::SetOrder(const QString& name) {
    if (!table_) return;
    table_->setOrder(toTable(name));
    notifyStructure();
}

int TDbfDataSet::Order() const { return table_ ? table_->order() : 0; }
int TDbfDataSet::OrderCount() const { return table_ ? table_->orderCount() : 0; }
QString TDbfDataSet::OrderName(int n) const { return table_ ? fromTable(table_->orderName(n)) : QString(); }

void TDbfDataSet::GoTop() {
    if (!table_) return;
    table_->goTop();
    notifyMoved();
}

void TDbfDataSet::GoBottom() {
    if (!table_) return;
    table_->goBottom();
    notifyMoved();
}

bool TDbfDataSet::GoTo(uint32_t recno) {
    if (!table_) return false;
    bool ok = table_->goTo(recno);
    notifyMoved();
    return ok;
}

void TDbfDataSet::Skip(long n) {
    if (!table_) return;
    table_->skip(n);
    notifyMoved();
}

// A key that is not found returns false without any signal, while Locate and GoTo announce the
// position whether or not they succeed.
bool TDbfDataSet::Seek(const QVariant& key) {
    if (!table_) return false;
    if (!table_->seek(toEngineValue(key))) return false;
    notifyMoved();
    return true;
}

bool TDbfDataSet::Locate(const QString& condition, const QVariantList& params) {
    if (!table_) return false;
    // The condition is compiled against this table's fields with params as its values. An error in
    // it is thrown to the caller, unlike in SetFilter, which reports it and returns false.
    xbase::Expr e = xbase::Expr::compile(toTable(condition), table_->structure(), toValues(params));
    bool found = table_->locate(e);
    notifyMoved();
    return found;
}

// A closed set is at both ends at once, so a loop that runs until Eof ends straight away.
bool TDbfDataSet::Eof() const { return !table_ || table_->eof(); }
bool TDbfDataSet::Bof() const { return !table_ || table_->bof(); }
uint32_t TDbfDataSet::RecNo() const { return table_ ? table_->recno() : 0; }

uint32_t TDbfDataSet::RecCount() {
    if (!table_) return 0;
    return lKeyExact ? table_->count() : table_->recordCount();
}

bool TDbfDataSet::IsEmpty() {
    if (!table_) return true;
    // The test has to move the record, so it goes to the top and back without a signal. The end
    // position is remembered separately and restored with goTo(0), since it is not a record one
    // can return to by number.
    const bool wasEof = table_->eof();
    const uint32_t at = table_->recno();
    table_->goTop();
    const bool empty = table_->eof();
    if (wasEof)
        table_->goTo(0);
    else
        table_->goTo(at);
    return empty;
}

void TDbfDataSet::Refresh() {
    if (!table_) return;
    table_->refresh();
    notifyRecords();
    notifyMoved();
}

// ---------------------------------------------------------------- scope and filter

void TDbfDataSet::SetScope(const QVariant& top, const QVariant& bottom) {
    if (!table_) return;
    xbase::Value t = toEngineValue(top);
    // Without a bottom both ends are the same key, which limits the rows to that one key.
    table_->setScope(t, bottom.isValid() ? toEngineValue(bottom) : t);
    notifyStructure();
    notifyMoved();
}

void TDbfDataSet::ClearScope() {
    if (!table_) return;
    table_->clearScope();
    // After an empty scope the position is past the end although rows are visible again, so it
    // moves to the first. Otherwise the current record is kept.
    if (table_->eof()) table_->goTop();
    notifyStructure();
    notifyMoved();
}

bool TDbfDataSet::Scoped() const { return table_ && table_->scoped(); }

// The form's filter and the bar's are separate halves joined into one for the engine. Each setter
// passes the other's stored half, so changing one does not lose the other. The halves are stored
// only after the engine has accepted the joined text; on an expression error both members keep
// their old values.
bool TDbfDataSet::applyFilters(const xbase::FilterText& form, const xbase::FilterText& bar) {
    try {
        xbase::FilterText all = xbase::andFilters(form, bar);
        table_->setFilter(all.text, all.params);
    } catch (const xbase::Error& e) {
        if (!isExpressionError(e)) throw;
        reportError(QStringLiteral("Filtro non valido: %1").arg(fromTable(e.what())));
        return false;
    }
    formFilter_ = form;
    barFilter_ = bar;
    return true;
}

bool TDbfDataSet::SetFilter(const QString& text, const QVariantList& params) {
    if (!table_) return false;
    // toValues runs before applyFilters is entered, outside its try block. A parameter of an
    // unsupported type is therefore thrown to the caller, not reported as an invalid filter.
    if (!applyFilters({toTable(text), toValues(params)}, barFilter_)) return false;
    table_->goTop();
    notifyStructure();
    notifyMoved();
    return true;
}

void TDbfDataSet::ClearFilter() {
    if (!table_) return;
    // Only the form's half is emptied; rows hidden by the bar's filter stay hidden.
    applyFilters({}, barFilter_);
    if (table_->eof()) table_->goTop();
    notifyStructure();
    notifyMoved();
}

QString TDbfDataSet::Filter() const { return fromTable(formFilter_.text); }

bool TDbfDataSet::SetBarFilter(const xbase::FilterText& filter) {
    if (!table_) return false;
    if (!applyFilters(formFilter_, filter)) return false;
    table_->goTop();
    notifyStructure();
    notifyMoved();
    return true;
}

// ---------------------------------------------------------------- fields

QVariant TDbfDataSet::fromValue(const xbase::Field& f, const xbase::Value& v) const {
    switch (v.type()) {
        case xbase::Type::Number: return QVariant::fromValue(v.number());
        case xbase::Type::Date: return toQDate(v.date());
        case xbase::Type::Logical: return v.logical();
        // Text fields are stored padded to their width, so the trailing blanks are cut. A memo has
        // no padding, and its trailing blanks belong to the text.
        default: return f.type == 'M' ? fromTable(v.text()) : fromTable(xbase::trimRight(v.text()));
    }
}

// Converts strictly by the field's type. A null gives the type's blank: empty text, 0, the empty
// date or false. Besides their own types, numbers and dates accept typed text; logicals accept
// only a bool.
xbase::Value TDbfDataSet::toValue(const xbase::Field& f, const QVariant& v) const {
    auto mismatch = [&] {
        return xbase::Error(xbase::ErrorCode::TypeMismatch,
                            std::string("valore di tipo ") + (v.isValid() ? v.typeName() : "nullo") +
                                " per il campo " + f.name);
    };
    switch (f.valueType()) {
        case xbase::Type::Text:
            if (!v.isValid()) return std::string();
            if (v.metaType().id() != QMetaType::QString && v.metaType().id() != QMetaType::QChar) throw mismatch();
            return toTable(v.toString());
        case xbase::Type::Number: {
            if (!v.isValid()) return xbase::Decimal(0);
            if (v.metaType().id() == QMetaType::QString) {
                const TypedNumber d = ParseNumber(v.toString(), f.width, f.decimals);
                // The two failures must stay apart: Put turns TooWide into a message and returns
                // false, but lets TypeMismatch through to its caller.
                if (d.tooWide) throw xbase::Error(xbase::ErrorCode::TooWide, "numero troppo grande per il campo " + f.name);
                if (!d.value) throw xbase::Error(xbase::ErrorCode::TypeMismatch, "numero non valido per il campo " + f.name);
                return *d.value;
            }
            // toEngineValue accepts more than numbers, so the result is checked: true, for
            // example, comes back as a logical and is refused.
            xbase::Value x = toEngineValue(v);
            if (!x.isNumber()) throw mismatch();
            return x;
        }
        case xbase::Type::Date: {
            if (!v.isValid()) return xbase::Date();
            if (v.metaType().id() == QMetaType::QString) return toXDate(ParseDate(v.toString()));
            if (v.metaType().id() != QMetaType::QDate) throw mismatch();
            return toXDate(v.toDate());
        }
        case xbase::Type::Logical:
            if (!v.isValid()) return false;
            if (v.metaType().id() != QMetaType::Bool) throw mismatch();
            return v.toBool();
    }
    throw mismatch();
}

int TDbfDataSet::FieldIndex(const QString& field) const {
    return table_ ? table_->structure().indexOf(toTable(field)) : -1;
}

// Meant for Edit and Insert with the table open. The value put by the user comes first, then the
// record as it was when Edit began, then the blank. If only field 2 was changed in Edit, index 2
// comes from buffer_ and the others from snapshot_.
xbase::Value TDbfDataSet::editedValue(int i) const {
    auto it = buffer_.find(i);
    if (it != buffer_.end()) return it->second;
    if (state_ == DataSetState::Edit && static_cast<size_t>(i) < snapshot_.size()) return snapshot_[static_cast<size_t>(i)];
    // A new record: blank until given a value.
    return table_->blankRecord().get(table_->structure()[i].name);
}

QVariant TDbfDataSet::Get(const QString& field) const {
    if (!table_) return {};
    const int i = table_->structure().require(toTable(field));
    const xbase::Field& f = table_->structure()[i];
    // While editing, readers get the unsaved values, so what a form shows and checks is what
    // Update would store.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return fromValue(f, editedValue(i));
    return fromValue(f, table_->get(i));
}

QString TDbfDataSet::Text(const QString& field) const { return Get(field).toString(); }

xbase::Decimal TDbfDataSet::Num(const QString& field) const {
    QVariant v = Get(field);
    return v.metaType() == QMetaType::fromType<xbase::Decimal>() ? v.value<xbase::Decimal>() : xbase::Decimal();
}

QDate TDbfDataSet::Date(const QString& field) const { return Get(field).toDate(); }
bool TDbfDataSet::Bool(const QString& field) const { return Get(field).toBool(); }

QVariant TDbfDataSet::GetAt(uint32_t recno, const QString& field) const {
    if (!table_) return {};
    return GetAt(recno, table_->structure().require(toTable(field)));
}

QVariant TDbfDataSet::GetAt(uint32_t recno, int i) const {
    if (!table_ || i < 0 || i >= table_->structure().count()) return {};
    const xbase::Field& f = table_->structure()[i];
    // Rows read by number show the unsaved values of the record being edited. A record being added
    // has no number yet, so its values cannot be had here.
    if (state_ == DataSetState::Edit && recno == editRecno_) return fromValue(f, editedValue(i));
    return fromValue(f, table_->valueAt(recno, i));
}

bool TDbfDataSet::Put(const QString& field, const QVariant& value) {
    // There is no current record to write to past the end. Insert is let through because its
    // values go to the buffer and need none.
    if (!table_ || (state_ == DataSetState::Browse && table_->eof())) return false;
    const int i = table_->structure().require(toTable(field));
    const xbase::Field& f = table_->structure()[i];
    try {
        xbase::Value v = toValue(f, value);
        if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
            // Try it on a scratch record, so that a value that does not fit is
            // refused now, while the user can still correct it.
            if (f.type != 'M') {
                // The scratch is as long as a whole record because the codec is given the record's
                // start, not the field's. Memos are left out: their text lives in the memo file,
                // so the field's width does not limit it.
                std::string scratch(static_cast<size_t>(table_->structure().recordLength()), ' ');
                xbase::codec::put(f, scratch.data(), v);
            }
            buffer_[i] = std::move(v);
        } else {
            // In Browse the value goes to the engine's record without taking a lock here; the
            // caller brackets such writes with Lock and Unlock. The flag makes Unlock announce
            // them.
            table_->put(i, v);
            putSinceLock_ = true;
        }
    } catch (const xbase::Error& e) {
        // Only a value that does not fit is the user's to correct, such as 12345 for a number
        // field 4 wide. Other errors go on to the caller.
        if (e.code() != xbase::ErrorCode::TooWide) throw;
        reportError(QStringLiteral("Valore troppo grande per il campo %1").arg(fromTable(f.name)));
        return false;
    }
    if (!quiet()) emit dataChanged();
    return true;
}

// ---------------------------------------------------------------- locks

bool TDbfDataSet::Lock() {
    if (!table_ || table_->eof()) return false;
    if (!table_->lockRecord()) {
        reportError(kLockRefused);
        return false;
    }
    // Counts from here, so that Unlock refreshes the listeners only if something was put under
    // this lock.
    putSinceLock_ = false;
    // The record has been read again under the lock.
    if (!quiet()) emit dataChanged();
    return true;
}

void TDbfDataSet::Unlock() {
    if (!table_) return;
    try {
        table_->unlockRecord();
    } catch (const xbase::Error& e) {
        // The lock has gone and the change with it: the record shows what is stored.
        if (e.code() != xbase::ErrorCode::LockRefused) throw;
        reportError(memoLockRefused(file_));
        // Set even if nothing was put, to force the refresh below: listeners may be showing the
        // value that was lost.
        putSinceLock_ = true;
    }
    if (putSinceLock_) {
        putSinceLock_ = false;
        notifyRecords();
        notifyMoved();
    }
}

// ---------------------------------------------------------------- editing

bool TDbfDataSet::Edit() {
    if (!table_ || state_ == DataSetState::Insert) return false;
    if (state_ == DataSetState::Edit) return true;
    if (table_->eof()) return false;
    // No lock is taken while the user types; Update takes it. The record number is kept because
    // the table may be moved before then. Calling Edit again returns true above and leaves the
    // buffer as it is.
    editRecno_ = table_->recno();
    snapshot_.clear();
    for (int i = 0; i < table_->structure().count(); ++i) snapshot_.push_back(table_->get(i));
    buffer_.clear();
    setState(DataSetState::Edit);
    return true;
}

bool TDbfDataSet::AddNew() {
    if (!table_ || state_ != DataSetState::Browse) return false;
    // Nothing is added to the file until Update, and the table stays on its record, so Cancel
    // brings back the record shown before.
    buffer_.clear();
    snapshot_.clear();
    setState(DataSetState::Insert);
    if (!quiet()) emit dataChanged();
    return true;
}

bool TDbfDataSet::Update() {
    if (!table_) return false;
    if (state_ == DataSetState::Browse) return true;
    if (state_ == DataSetState::Edit) {
        if (table_->eof() || table_->recno() != editRecno_) table_->goTo(editRecno_);
        // A lock the caller already holds is not ours to release: the record is then flushed and
        // stays locked. Otherwise the lock is taken here, and unlockRecord stores the record as it
        // lets go.
        const bool held = table_->recordLocked() || table_->tableLocked();
        if (!held && !table_->lockRecord()) {
            reportError(kLockRefused);
            return false;  // still editing, with the user's values
        }
        try {
            // Only the fields that were put are written. Since taking the lock reads the record
            // again, a change another user made to a different field in the meantime is kept.
            for (const auto& [i, v] : buffer_) table_->put(i, v);
            if (held)
                table_->flush();
            else
                table_->unlockRecord();
        } catch (const xbase::Error& e) {
            // Nothing stored, our lock let go, the record as the file has it;
            // the user's values stay in the buffer.
            if (e.code() != xbase::ErrorCode::LockRefused) throw;
            reportError(memoLockRefused(file_));
            return false;
        }
    } else {
        // Fields never given a value stay blank. A refused append shows in two ways: the memo
        // file's lock throws LockRefused, the table's own gives record number 0.
        xbase::Record r = table_->blankRecord();
        for (const auto& [i, v] : buffer_) r.set(i, v);
        uint32_t n = 0;
        try {
            n = lReuseDel ? table_->appendReusing(r) : table_->append(r);
        } catch (const xbase::Error& e) {
            if (e.code() != xbase::ErrorCode::LockRefused) throw;
            reportError(memoLockRefused(file_));
            return false;  // still adding, with the user's values
        }
        if (n == 0) {
            reportError(AppendRefusedText(file_));
            return false;  // still adding, with the user's values
        }
    }
    // The buffer is emptied and the state changed before the notifications, so listeners that call
    // Get read the stored record.
    buffer_.clear();
    snapshot_.clear();
    setState(DataSetState::Browse);
    notifyRecords();
    notifyMoved();
    return true;
}

bool TDbfDataSet::AddToChange(xbase::Intent& change) {
    // Makes the edit part of a larger change that the caller stores. The caller must already hold
    // the lock and be on the edited record, since nothing is locked or moved here. The set stays
    // in Edit with its buffer, and nothing is announced: the caller ends the edit and can call
    // RecordsWritten.
    if (!table_ || state_ != DataSetState::Edit || table_->eof() || table_->recno() != editRecno_) return false;
    if (!table_->recordLocked() && !table_->tableLocked()) return false;
    for (const auto& [i, v] : buffer_) table_->put(i, v);
    change.update(*table_);
    return true;
}

void TDbfDataSet::RecordsWritten() { notifyRecords(); }

uint32_t TDbfDataSet::AppendRecord(const xbase::Record& r) {
    // Refused during an edit or an insert, whose buffer it would leave without its record in view.
    // 0 means nothing was added, and a refused lock has already been reported.
    if (!table_ || state_ != DataSetState::Browse) return 0;
    uint32_t n = 0;
    try {
        n = lReuseDel ? table_->appendReusing(r) : table_->append(r);
    } catch (const xbase::Error& e) {
        if (e.code() != xbase::ErrorCode::LockRefused) throw;
        reportError(memoLockRefused(file_));
        return 0;
    }
    if (n == 0) {
        reportError(AppendRefusedText(file_));
        return 0;
    }
    notifyRecords();
    notifyMoved();
    return n;
}

void TDbfDataSet::Cancel() {
    // Does nothing outside Edit and Insert, which lets Delete call it without looking at the
    // state.
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    buffer_.clear();
    snapshot_.clear();
    setState(DataSetState::Browse);
    if (!quiet()) emit dataChanged();
}

bool TDbfDataSet::Delete() {
    if (!table_) return false;
    // A record still being added is not in the file, so there is nothing to delete: the entry is
    // dropped and false returned.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return false;
    }
    Cancel();
    if (table_->eof()) return false;
    const bool held = table_->recordLocked() || table_->tableLocked();
    if (!held && !table_->lockRecord()) {
        reportError(kLockRefused);
        return false;
    }
    // Where to go afterwards, found before blanking can move the record in its order.
    const uint32_t r = table_->recno();
    table_->skip(1);
    // With records 4, 7 and 9 in order, deleting 7 leads to 9. Deleting 9 finds no next one, so
    // next is 0 and the move goes to the bottom.
    const uint32_t next = table_->eof() ? 0 : table_->recno();
    table_->goTo(r);
    table_->deleteRecord(lReuseDel);
    if (!held) table_->unlockRecord();
    if (next)
        table_->goTo(next);
    else
        table_->goBottom();
    notifyRecords();
    notifyMoved();
    return true;
}

// ---------------------------------------------------------------- state around a walk

DataSetSnapshot TDbfDataSet::SaveState() {
    DataSetSnapshot s;
    if (table_) s.table = table_->saveState();
    s.formFilter = formFilter_;
    s.barFilter = barFilter_;
    // Calls may nest: only the first, taking quiet_ from 0 to 1, clears the flag, so an inner walk
    // does not forget a write made in the outer one. Each call needs its RestoreState, or the set
    // stays silent.
    if (quiet_++ == 0) wroteWhileQuiet_ = false;
    return s;
}

void TDbfDataSet::RestoreState(const DataSetSnapshot& s) {
    if (quiet_ > 0) --quiet_;
    if (table_) {
        table_->restoreState(s.table);
        // The halves go back together with the table's state, so that a later SetFilter or
        // SetBarFilter joins the right ones.
        formFilter_ = s.formFilter;
        barFilter_ = s.barFilter;
    }
    // Only the outermost restore speaks, and only about written records: the position is back
    // where it was, so no move is announced.
    if (!quiet() && wroteWhileQuiet_) {
        wroteWhileQuiet_ = false;
        emit recordsChanged();
    }
}

// ---------------------------------------------------------------- pack and zap

bool TDbfDataSet::Pack() { return bulk(true); }
bool TDbfDataSet::Zap() { return bulk(false); }

bool TDbfDataSet::bulk(bool pack) {
    if (!table_ || state_ != DataSetState::Browse) return false;
    if (!table_->isShared()) {
        pack ? table_->pack() : table_->zap();
        notifyRecords();
        notifyMoved();
        return true;
    }
    // Packing needs the file exclusively, and our own shared handle would stand in the way. The
    // state is saved first because it goes with the handle.
    const xbase::TableState saved = table_->saveState();
    const uint32_t current = saved.recno;
    table_.reset();

    auto reopenShared = [&](uint32_t recno) {
        if (!openTable(true)) {
            setState(DataSetState::Closed);
            notifyStructure();
            return;
        }
        // The orders were this handle's: gone with it, and not rebuilt.
        xbase::TableState st = saved;
        // A scope has no meaning without its order, so both are cleared. The caller creates the
        // orders again afterwards; until then a link that has this set as its child only logs a
        // warning.
        st.order = 0;
        st.scoped = false;
        st.recno = recno;
        table_->restoreState(st);
        if (recno == 0) table_->goTop();
        notifyStructure();
        notifyMoved();
    };

    std::unique_ptr<xbase::Table> excl;
    const QString path = fullPath();
    try {
        excl = xbase::Table::open(fsPath(path), xbase::OpenOptions{false, false},
                                     source_ ? source_->engine() : xbase::Engine::global());
    } catch (const xbase::Error& e) {
        reportError(QStringLiteral("Impossibile aprire il file %1 in modo esclusivo: %2").arg(path, openCause(e, false)));
        // Nothing was packed, so the old record number still holds.
        reopenShared(current);
        return false;
    }
    uint32_t after = 0;
    if (pack && current) {
        // The current record's number once the deleted ones before it are gone.
        excl->setShowDeleted(false);
        std::vector<uint32_t> kept = excl->visibleRecords();
        // The position among the kept records, counted from 1, is the number after packing. If 2
        // and 4 are deleted and 5 is current, the list is 1, 3, 5 and the result is 3. The search
        // relies on ascending numbers, which a fresh handle without an order gives. A current
        // record that was itself deleted is not found, and after stays 0, which leads to the top.
        auto it = std::lower_bound(kept.begin(), kept.end(), current);
        if (it != kept.end() && *it == current) after = static_cast<uint32_t>(it - kept.begin()) + 1;
    }
    pack ? excl->pack() : excl->zap();
    // Released before reopening, or our own exclusive handle would refuse the shared one.
    excl.reset();
    reopenShared(after);
    notifyRecords();
    return true;
}

// ---------------------------------------------------------------- the form's open

QString AppendRefusedText(const QString& file) {
    return QStringLiteral("Impossibile aggiungere un record all'archivio %1: archivio bloccato da un altro utente").arg(file);
}

bool OpenOrWarn(TDbfDataSet* dataSet, QWidget* parent) {
    // setOpen has already reported the cause; the general warning comes on top of it.
    if (dataSet->setOpen(true)) return true;
    ArchivioInUso(parent ? parent : dataSet->alertParent());
    return false;
}

// ---------------------------------------------------------------- keys

QString FieldKey(const xbase::Table* table, const QString& field, const QString& text) {
    // Pads a text to the field's width, the form in which it is stored. For a width of 6, "AB1"
    // becomes "AB1" and three spaces. Blank text gives six spaces, a real key, while an unknown
    // field or a text too long for it gives a null string. Trailing blanks are cut first, so they
    // do not count as too long.
    const int i = table ? table->structure().indexOf(toTable(field)) : -1;
    if (i < 0) return {};
    const int width = table->structure()[i].width;
    const QString t = TrimRight(text);
    if (t.size() > width) return {};
    return t.leftJustified(width, QLatin1Char(' '));
}

QString FieldKey(const TDbfDataSet* dataSet, const QString& field, const QString& text) {
    return FieldKey(dataSet ? dataSet->table() : nullptr, field, text);
}

}  // namespace kit
