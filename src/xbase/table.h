#pragma once
// One open dBASE table (a work area): its header and fields, a current
// record, up to three orders, a scope, a filter, locks, and the bulk
// operations. Several processes may hold the same file; they meet only in
// the file's bytes and its byte-range locks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "expr.h"
#include "io.h"
#include "memo.h"
#include "order.h"
#include "structure.h"

namespace xbase {

struct OpenOptions {
    bool shared = true;     // false: exclusive, fails while anyone else has the file open
    bool readOnly = false;  // opened for reading only
};

// A record's values before it is appended.
class Record {
public:
    explicit Record(const Structure& s);
    void set(std::string_view field, const Value& v);
    void set(int field, const Value& v);
    Value get(std::string_view field) const;
    const std::string& bytes() const { return bytes_; }
    const Structure& structure() const { return *s_; }

private:
    friend class Table;
    friend class Intent;
    const Structure* s_;
    std::string bytes_;
    std::map<int, std::string> memos_;
};

struct TableState {
    uint32_t recno = 0;
    int order = 0;
    FilterText filter;
    bool scoped = false;
    Value top, bottom;
    bool showDeleted = false;
};

class Table {
public:
    // Creates an empty table (and its memo file when a field is M).
    static void create(const std::string& path, const std::vector<FieldDef>& fields,
                       Engine& engine = Engine::global());
    // Throws Error: NotFound, Busy (held by another process), Corrupt, Io.
    static std::unique_ptr<Table> open(const std::string& path, OpenOptions options = {},
                                       Engine& engine = Engine::global());
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& path() const { return path_; }
    const Structure& structure() const { return structure_; }
    bool isShared() const { return options_.shared; }
    bool isReadOnly() const { return options_.readOnly; }
    Engine& engine() const { return engine_; }

    // --- records and position
    uint32_t recordCount();  // every record in the file, deleted ones too
    uint32_t recno() const { return recno_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool deleted() const { return !eof_ && rec_[0] == '*'; }

    void goTop();
    void goBottom();
    // Positions on a record by number, visible or not; false (and eof) when out of range.
    bool goTo(uint32_t recno);
    void skip(long n = 1);
    // Seeks the active order. A short text key matches the first key that
    // begins with it. A miss leaves the position as it was and returns false.
    bool seek(const Value& key);
    // From the first visible record: the first that meets the condition, else eof.
    bool locate(const Expr& condition);
    bool locateNext(const Expr& condition);
    // Takes other processes' changes into account now.
    void refresh();

    // Records that the current order, scope, filter and deleted setting let through.
    uint32_t count();
    std::vector<uint32_t> visibleRecords();

    // --- fields of the current record (blank at eof)
    Value get(std::string_view field) const;
    Value get(int field) const;
    bool isBlank(std::string_view field) const;
    // Typed reads without building a Value: text as stored (padded, memo
    // fields give their block pointer's bytes), numbers, dates, logicals.
    std::string_view text(int field) const;
    Decimal number(int field) const;
    Date date(int field) const;
    bool logical(int field) const;
    RecordView view() const;
    // A field of any record, read without moving the current one (grids
    // paint rows this way); the current record gives its pending value.
    // Blank beyond the last record.
    Value valueAt(uint32_t recno, int field);
    // Changes the current record. On a shared table the record (or the table)
    // must be locked; the change reaches the file when the lock is released,
    // or at flush().
    void put(std::string_view field, const Value& v);
    void put(int field, const Value& v);
    void flush();
    // Drops what was put into the current record and not yet written: the
    // record as the file holds it.
    void discard();

    // --- locks (retried as the engine's policy says; the record is read again once taken)
    bool lockRecord();
    void unlockRecord();
    bool lockTable();
    void unlockTable();
    bool recordLocked() const { return lockedRecord_ != 0 && lockedRecord_ == recno_; }
    bool tableLocked() const { return tableLocked_; }

    // --- append and delete
    Record blankRecord() const { return Record(structure_); }
    // Appends under the append lock and goes to the new record. Returns its
    // number, or 0 when the append lock stayed refused (nothing is stored).
    uint32_t append(const Record& r);
    // Appends a blank record and holds its record lock, for the caller to fill.
    uint32_t appendBlank();
    // Appends many records (from blankRecord(), memos included) under one
    // append lock, for an operation that writes many rows: numbered from the
    // returned first one on, in the order given; the current record becomes
    // the last. Their memos go first, in one write under the memo file's
    // lock, then the records in large writes, the header's count raised after
    // each write, so other workstations never see a part of a record. Returns
    // 0 when the append lock stayed refused or the list is empty (nothing is
    // stored); throws as append() does, and Invalid for a record of another
    // structure.
    uint32_t appendBatch(const std::vector<Record>& records);
    // Adds a record in the place of a deleted one where there is one (first
    // record of the active order, deleted visible, scope cleared for the
    // moment); otherwise appends. 0 when refused.
    uint32_t appendReusing(const Record& r);
    // Marks the current record deleted (it must be locked on a shared table);
    // with blankFields, every field is blanked first so that it sorts first.
    void deleteRecord(bool blankFields = false);
    void recall();
    // Marks the current record deleted among what is put into it, written
    // with the rest (at the unlock, a flush, or as part of an Intent).
    void putDeleted();

    // --- orders (at most three)
    // Builds an order on one field into this run's index file and makes it active.
    int createOrder(std::string_view field, std::string_view indexName = {});
    void setOrder(int number);  // 0: record order
    void setOrder(std::string_view name);
    int order() const { return activeOrder_; }
    int orderCount() const { return static_cast<int>(orders_.size()); }
    std::string orderName(int number) const;

    // --- scope, filter, deleted records
    void setScope(const Value& top) { setScope(top, top); }
    void setScope(const Value& top, const Value& bottom);
    void clearScope();
    bool scoped() const { return scoped_; }
    void setFilter(std::string_view text, std::vector<Value> params = {});
    void clearFilter();
    FilterText filter() const { return {filter_.text(), filter_.params()}; }
    void setShowDeleted(bool on) { showDeleted_ = on; }
    bool showDeleted() const { return showDeleted_; }

    TableState saveState() const;
    void restoreState(const TableState& s);

    // --- bulk (pack and zap need an exclusive open)
    // Removes the deleted records in place. Killed at any point, it leaves a
    // journal that the next open finds alone completes.
    void pack();
    // The journal an interrupted pack leaves beside its table.
    static std::string packJournalPath(const std::string& tablePath);
    void zap();
    // Appends the records of another table, field by field by name. Returns how many.
    uint32_t appendFrom(const std::string& sourcePath, std::string_view condition = {},
                        std::vector<Value> params = {});
    // Appends one record per line of a fixed-width text file: the fields in
    // order, each taking its width; numbers as written, dates as YYYYMMDD.
    uint32_t appendFromText(const std::string& textPath);
    // Writes the visible records (in the current order) meeting the condition
    // to a new table of the same structure.
    uint32_t copyTo(const std::string& destPath, std::string_view condition = {}, std::vector<Value> params = {});
    // The same, sorted ascending on several fields.
    uint32_t sortTo(const std::string& destPath, const std::vector<std::string>& keys,
                    std::string_view condition = {}, std::vector<Value> params = {});
    // One record per run of equal keys in the current order, with the numeric
    // fields (or those named) summed. Returns the records written.
    uint32_t totalTo(const std::string& destPath, std::string_view keyField,
                     const std::vector<std::string>& sumFields = {}, std::string_view condition = {},
                     std::vector<Value> params = {});
    // The values of the given fields, one entry per visible record.
    std::vector<std::vector<Value>> copyToList(const std::vector<std::string>& fields);
    // Copies a table file and its memo file.
    static void copyFile(const std::string& sourcePath, const std::string& destPath,
                         Engine& engine = Engine::global());

private:
    friend class Intent;
    friend struct IntentAccess;
    // The file a change of several records writes its intent into (xbase::Intent).
    std::unique_ptr<File> intentSpare_;
    std::string intentSparePath_;
    // Completes a change left by a gone run that named record `recno` (0:
    // any record of this table); false when it could not be completed now.
    bool finishLeftChanges(uint32_t recno);

    // The lock layout: the append lock at the base, record n at base + n,
    // the table lock over the base's next 10^9 bytes.
    static constexpr uint64_t kLockBase = 1000000000ull;
    // Shared (read) or exclusive (write) open, below the lock base.
    static constexpr uint64_t kOpenLockOffset = kLockBase - 1;

    Table(Engine& engine, std::string path, OpenOptions options);

    void readHeader(bool initial);
    void writeHeaderCount();
    uint64_t recordOffset(uint32_t recno) const {
        return headerLength_ + static_cast<uint64_t>(recno - 1) * structure_.recordLength();
    }
    // A pointer to a record's bytes, read through the read-ahead buffer.
    const char* recordBytes(uint32_t recno);
    // The same for a walk in an order's sequence, through the walk cache.
    const char* walkBytes(uint32_t recno);
    void prefetchWalk(uint32_t recno) const;
    // Keeps the cached copies of a record equal to what this handle wrote or read under a lock.
    void noteRecord(uint32_t recno, const char* bytes);
    void dropCaches();
    void loadCurrent(uint32_t recno);  // copies into rec_, or the blank record at eof
    void loadCurrent(uint32_t recno, const char* bytes);  // bytes already read
    void loadAt(uint32_t pos, uint32_t recno, const char* bytes);  // the same, at a position of the active order
    void setEof();
    void writeCurrent();
    std::string readMemo(int field) const;
    bool passes(uint32_t recno, const char* bytes) const;  // deleted setting and filter
    void requireChangeable(bool needLock);
    void syncWithFile();  // refresh point: drop caches when the file changed
    // At a refresh point where others only appended: their records into the
    // orders, the caches kept. False when the orders cannot be brought up so.
    bool takeInAppends();
    // After a record is written in place: a new change tag in the header.
    void markChanged();
    void rescanOrders();
    void buildOrder(Order& o);
    void computeScope();
    void keepOrdersCurrent(uint32_t recno, const char* bytes, bool appended);
    // Positions on the first visible record from (or before) position `pos`.
    bool settleForward(uint32_t pos);
    bool settleBackward(uint32_t pos);
    uint32_t posOfCurrent() const;
    uint32_t rangeLow() const;
    uint32_t rangeHigh() const;
    uint32_t recAtPos(uint32_t pos) const;
    Order* active() const;
    uint32_t appendBytes(const std::string& bytes, bool holdLock, const std::map<int, std::string>& memos = {});
    void writeMemos(Record& r);
    // The bulk operations' appends: record bytes under one append lock. Returns
    // how many; throws LockRefused when the lock stays refused.
    uint32_t appendRaw(std::vector<std::string>& records);
    // Both batch appends: the first new record number, 0 when refused.
    uint32_t appendRecords(size_t count, const std::function<const std::string&(size_t)>& recordAt,
                           const std::vector<Record>* memoSource);
    // Under the append lock: the header's count, measured against the file
    // only when it moved since this handle last looked.
    void readCountForAppend();
    void keepOrdersAppended(uint32_t first, const std::vector<std::string>& records);
    void createLike(const std::string& destPath) const;
    // `bytes` is null when withBytes is false (callers that need only the numbers).
    void forEachVisible(const std::function<bool(uint32_t recno, const char* bytes)>& fn, bool withBytes = true);
    void startBulkWrite();
    struct PackJournal;
    void applyPackJournal(File& journal, const PackJournal& j);
    void endPackAt(uint32_t kept);  // the end mark, the count and the file's length
    // At open: writes a whole journal over the table, drops one never finished.
    void completeInterruptedPack();

    Engine& engine_;
    std::string path_;
    OpenOptions options_;
    std::unique_ptr<File> file_;
    std::unique_ptr<MemoFile> memo_;
    Structure structure_;
    uint8_t version_ = 0x03;
    uint32_t headerLength_ = 0;
    uint32_t count_ = 0;

    // Current record.
    uint32_t recno_ = 0;
    bool eof_ = true;
    bool bof_ = false;
    std::string rec_;
    bool dirty_ = false;
    std::map<int, std::string> pendingMemos_;
    uint32_t lockedRecord_ = 0;
    bool tableLocked_ = false;

    // Read-ahead buffer.
    std::vector<char> cache_;
    uint32_t cacheFirst_ = 0;
    uint32_t cacheCount_ = 0;
    uint32_t lastRead_ = 0;

    // Walk cache: an order's sequence visits the file out of order, so walks
    // read aligned blocks of records and keep them, up to a budget, until a
    // refresh point finds the file changed (the data a walk sees is that of
    // its last refresh point or later, as with the read-ahead buffer).
    // One reserved region holds records 1.. at their place (huge pages: a
    // walk touches it at random); a record beyond the region is read alone.
    struct WalkRegion {
        char* base = nullptr;
        size_t size = 0;
        ~WalkRegion();
    };
    std::unique_ptr<WalkRegion> walk_;
    std::vector<uint32_t> walkFilled_;  // records each block of the region holds

    // The current record's position in the active order when it was reached
    // through the order; checked before use, so a stale value costs a search.
    uint32_t pos_ = 0;

    // Orders, scope, filter.
    std::vector<std::unique_ptr<Order>> orders_;
    std::vector<std::string> orderFiles_;
    int activeOrder_ = 0;
    bool scoped_ = false;
    Value scopeTop_, scopeBottom_;
    uint32_t scopeLow_ = 0, scopeHigh_ = 0;
    Expr filter_;
    bool showDeleted_ = false;

    // What the file looked like when we last took it in.
    int64_t stampSec_ = -1, stampNsec_ = -1, stampSize_ = -1;
    bool racy_ = true;
    // The header's change tag (four reserved bytes, which other readers
    // ignore): as last read, and as at the last refresh point with its count.
    static constexpr uint64_t kChangeTagOffset = 24;
    uint32_t headerTag_ = 0;
    uint32_t syncedTag_ = 0;
    uint32_t syncedCount_ = 0;
    bool tagSeen_ = false;
};

}  // namespace xbase
