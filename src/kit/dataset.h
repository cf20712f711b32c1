#pragma once
// Data sources (one per data folder) and data sets (one per table) over the
// table engine. Text crosses this boundary as QString; the tables hold
// Windows-1252 bytes.

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "xbase/intent.h"
#include "xbase/table.h"

class QWidget;

namespace kit {

// A folder under the program folder holding tables ("Dati", "Report", ...).
class TNtxDataSource : public QObject {
    Q_OBJECT
public:
    TNtxDataSource(QObject* owner, const QString& folder);
    QString folder() const { return folder_; }
    // The folder's full path under CPATH, found whatever its letter case.
    QString path() const;
    // The settings every form gives its data sources; informational here:
    // the engine's own lock layout and time-out are the ones in force.
    int nLockScheme = 1;
    bool lOptimize = false;
    int nMemoBlockSize = 1024;
    int nLockTimeOut = 5;

    // The engine its data sets open tables with (the process's by default).
    xbase::Engine& engine() const { return *engine_; }
    void setEngine(xbase::Engine& e) { engine_ = &e; }

private:
    QString folder_;
    xbase::Engine* engine_;
};

enum class DataSetState { Closed, Browse, Edit, Insert };

// What SaveState keeps: the table's own state plus the two parts of the filter.
struct DataSetSnapshot {
    xbase::TableState table;
    xbase::FilterText formFilter;
    xbase::FilterText barFilter;
};

class TDbfDataSet : public QObject {
    Q_OBJECT
public:
    TDbfDataSet(QObject* owner, TNtxDataSource* source, const QString& file);
    ~TDbfDataSet() override;

    // --- switches (set them in the open handler before the open)
    bool lShared = true;
    bool lKeyExact = false;
    bool lReuseDel = false;
    bool lDisplayErrors = true;

    // The open handler, `Dbf<Table>Create`, run by create() when the form
    // builds its data sets. Without a handler create() does nothing.
    std::function<void(TDbfDataSet*)> OnCreate;
    void create();

    // --- open and close; an open that fails shows the data-error alert
    // (when lDisplayErrors) naming the file and the cause, and returns false.
    bool setOpen(bool open);
    bool lOpen() const { return table_ != nullptr; }
    QString file() const { return file_; }
    QString fullPath() const;
    TNtxDataSource* source() const { return source_; }
    DataSetState state() const { return state_; }
    xbase::Table* table() const { return table_.get(); }  // nullptr when closed

    // A closed data set (a table that failed to open) answers every call
    // harmlessly: no record, nothing to change, no movement.

    // --- orders, navigation
    int CreateOrder(const QString& field, const QString& indexName = {});
    void SetOrder(int n);
    void SetOrder(const QString& name);
    int Order() const;
    int OrderCount() const;
    QString OrderName(int n) const;
    void GoTop();
    void GoBottom();
    bool GoTo(uint32_t recno);
    void Skip(long n = 1);
    bool Seek(const QVariant& key);  // a miss keeps the position
    // From the first record: the first meeting the condition; a miss leaves eof.
    bool Locate(const QString& condition, const QVariantList& params = {});
    bool Eof() const;
    bool Bof() const;
    uint32_t RecNo() const;
    // Records through filter, scope and deleted setting when lKeyExact;
    // otherwise the file's record count.
    uint32_t RecCount();
    // Whether no record passes (always exact: a cheap look at the first one).
    bool IsEmpty();
    // Takes other workstations' changes into account now.
    void Refresh();

    // --- scope and filter
    void SetScope(const QVariant& top, const QVariant& bottom = {});
    void ClearScope();
    bool Scoped() const;
    // Values are bound to the "?" marks, never spliced into the text.
    // A bad expression reports the error and leaves the filter in force.
    bool SetFilter(const QString& text, const QVariantList& params = {});
    void ClearFilter();
    QString Filter() const;  // the form's filter, without a grid's filter bar
    // A grid's filter bar: combined with .AND. with the form's filter.
    bool SetBarFilter(const xbase::FilterText& filter);
    const xbase::FilterText& BarFilter() const { return barFilter_; }

    // --- fields by name; while editing or adding, reads return the edit buffer
    QVariant Get(const QString& field) const;  // QString (trailing blanks cut), Decimal, QDate, bool
    QString Text(const QString& field) const;
    xbase::Decimal Num(const QString& field) const;
    QDate Date(const QString& field) const;
    bool Bool(const QString& field) const;
    // A field of any record, without moving (grids, row colours). The record
    // being edited gives its edited value.
    QVariant GetAt(uint32_t recno, const QString& field) const;
    QVariant GetAt(uint32_t recno, int field) const;
    int FieldIndex(const QString& field) const;  // -1 when absent or closed
    // In Edit/Insert state: the buffer. In Browse state: the current record,
    // which must be locked (Lock/Unlock bracket) on a shared table.
    // A number too wide for its field is refused with a message.
    bool Put(const QString& field, const QVariant& value);

    // --- the record-lock bracket: retried as the engine says; refused shows
    // "Record bloccato da un altro utente" in the data-error alert.
    bool Lock();
    void Unlock();

    // --- changes of several records written as one (xbase::Intent)
    // While editing, with the record lock held: the buffer goes into the
    // locked record, and the record into `change`. The data set stays
    // editing; once the change is committed, Update() ends the editing.
    bool AddToChange(xbase::Intent& change);
    // Records were written through the table itself: grids are told.
    void RecordsWritten();
    // Browsing: appends `r` as Update() appends a new record and goes to it.
    // Its number; 0 when refused (told to the user) or not browsing.
    uint32_t AppendRecord(const xbase::Record& r);

    // --- editing
    bool Edit();
    bool AddNew();
    // Stores the buffer. False when the lock or the append is refused: the
    // form stays in editing with the user's values.
    bool Update();
    void Cancel();
    // Deletes the current record (blanking it first when lReuseDel) and moves
    // to the next one that is not deleted (the last one when none follows).
    bool Delete();

    // --- state around a walk: between the two, movements notify nobody
    // (bound controls and details stay as they are).
    DataSetSnapshot SaveState();
    void RestoreState(const DataSetSnapshot& s);

    // --- master-detail and relations
    // Whenever this data set's current record changes, `child`'s active order
    // is scoped to the value of `field` (the whole padded value: exact).
    void AddDetail(TDbfDataSet* child, const QString& field);
    // Whenever this data set's current record changes, `child` seeks `field`'s
    // value; a miss leaves the child at its end (blank fields).
    void AddRelation(TDbfDataSet* child, const QString& field);

    // --- pack and zap of a table this form holds shared: close, reopen
    // exclusively, do it, reopen shared, restore the position. False (with
    // the data-error alert) when another workstation has it open. The
    // orders are not rebuilt.
    bool Pack();
    bool Zap();

    // The parent widget for alerts (the owner when it is a widget).
    void setAlertParent(QWidget* w) { alertParent_ = w; }
    QWidget* alertParent() const;

signals:
    void recordChanged();     // position moved or the record was re-read
    void dataChanged();       // a field of the current record or buffer changed
    void stateChanged(kit::DataSetState);
    void structureChanged();  // opened, closed, order/filter/scope changed
    void recordsChanged();    // records written: which ones show, and where, may differ

private:
    void reportError(const QString& text) const;
    void notifyMoved();
    void notifyRecords();
    void notifyStructure();
    void setState(DataSetState s);
    xbase::Value toValue(const xbase::Field& f, const QVariant& v) const;
    QVariant fromValue(const xbase::Field& f, const xbase::Value& v) const;
    xbase::Value editedValue(int field) const;
    struct Link {
        QPointer<TDbfDataSet> child;
        QString field;
        bool scope;  // detail (scope) or relation (seek)
    };
    void applyLink(const Link& link);
    bool applyFilters(const xbase::FilterText& form, const xbase::FilterText& bar);
    bool openTable(bool shared);
    bool bulk(bool pack);
    bool quiet() const { return quiet_ > 0; }

    TNtxDataSource* source_;
    QString file_;
    std::unique_ptr<xbase::Table> table_;
    DataSetState state_ = DataSetState::Closed;
    std::map<int, xbase::Value> buffer_;  // field index -> edited value
    std::vector<xbase::Value> snapshot_;  // the record as Edit found it
    uint32_t editRecno_ = 0;
    bool putSinceLock_ = false;
    xbase::FilterText formFilter_;
    xbase::FilterText barFilter_;
    int quiet_ = 0;
    bool wroteWhileQuiet_ = false;
    QWidget* alertParent_ = nullptr;
    std::vector<Link> links_;
};

// What an append refused by another workstation's lock is told as.
QString AppendRefusedText(const QString& file);

// The form's open: opens the data set; when that fails (the kit's alert has
// been shown) the form's own "Archivio in uso da altro Utente" follows.
bool OpenOrWarn(TDbfDataSet* dataSet, QWidget* parent = nullptr);

// A text as a key of its whole field, for an exact seek or scope: trailing
// blanks cut, then blanks up to the field's width, so that it finds that
// value and not every value it begins (a blank text is the blank value).
// Empty when the text is wider than the field, or there is no such field:
// no value of the field can match it.
QString FieldKey(const xbase::Table* table, const QString& field, const QString& text);
QString FieldKey(const TDbfDataSet* dataSet, const QString& field, const QString& text);

// Text conversion at the boundary: Windows-1252 bytes <-> QString.
QString fromTable(std::string_view bytes);
std::string toTable(const QString& text);

// The values a QVariant carries, as the engine takes them for seeks,
// scopes and bound parameters: QString text, numbers, QDate, bool.
xbase::Value toEngineValue(const QVariant& v);

}  // namespace kit

Q_DECLARE_METATYPE(xbase::Decimal)
