/*
 * Keeps a dBASE table open with one current record, in-memory orders over its fields, a filter, a
 * scope and the locks that let several processes share the file. Moves first store a changed
 * record; most then take in what others wrote, walk positions in the active order or in record
 * order, and load the first record that passes. Changes are made in rec_ and reach the file
 * through writeCurrent, which then brings caches and orders into line. Appends take a lock of
 * their own and write the record before raising the header's count, which is how other handles
 * notice it.
 */
#include "table.h"

#include <sys/mman.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "error.h"
#include "intent.h"
#include "path.h"
#include "text.h"

namespace xbase {

namespace {

constexpr size_t kReadAhead = 128 * 1024;
constexpr size_t kScanChunk = 256 * 1024;
constexpr size_t kWalkBlock = 64 * 1024;
// Upper limit of the mapped walk region, 256 MiB; records in blocks beyond it are read through
// recordBytes instead.
constexpr size_t kWalkBudget = size_t{256} << 20;
// How many positions ahead in the order the settle loops touch a record, so that it is in the
// processor's cache when its turn comes.
constexpr uint32_t kPrefetchAhead = 12;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The bytes are widened before the shift: a top byte of 0x80 or more shifted as a plain int would
// reach the sign bit.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Local date in three bytes: 15 March 2024 is stored as 124, 3, 15.
void putToday(unsigned char* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = static_cast<unsigned char>(tm.tm_year);  // years since 1900
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

bool knownVersion(uint8_t v) {
    switch (v) {
        case 0x03: case 0x04: case 0x05: case 0x83: case 0x8B: case 0x8E: case 0xF5: case 0x30: case 0x31:
            return true;
        default:
            return false;
    }
}

// A tag no other write is likely to have left: a per-process random start, stepped.
uint32_t freshTag() {
    static std::atomic<uint64_t> state{[] {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32 | rd()) ^ static_cast<uint64_t>(::getpid()) ^
               static_cast<uint64_t>(std::time(nullptr));
    }()};
    // fetch_add returns the value before the step, so the step is added again to get this call's
    // own state. Two threads therefore mix different states.
    uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    const auto t = static_cast<uint32_t>(z ^ (z >> 31));
    // A tag of 0 is never handed out.
    return t ? t : 1;
}

std::string memoPathFor(const std::string& dbf) {
    // The memo file sits beside the table with the same name, any letter case.
    std::string dir = dirName(dbf);
    // The extension is replaced before the lookup, so for "data/Cust.dbf" the folder is searched
    // for "Cust.dbt" and an existing "CUST.DBT" is found. With no such entry the name stays as
    // built and the open in Table::open reports it missing.
    return resolvePath(dir, fileName(replaceExtension(dbf, ".dbt")));
}

// Wall-clock time, because syncWithFile subtracts a file's change stamp from it.
int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// ---------------------------------------------------------------- Record

Record::Record(const Structure& s) : s_(&s), bytes_(static_cast<size_t>(s.recordLength()), ' ') {}

void Record::set(std::string_view field, const Value& v) { set(s_->require(field), v); }

// Memo text is held aside by field number, since the record's bytes have room only for a block
// number, and that is not known until the record is appended.
void Record::set(int i, const Value& v) {
    const Field& f = (*s_)[i];
    if (f.type == 'M') {
        if (!v.isText()) throw Error(ErrorCode::TypeMismatch, "valore non testuale per il campo memo " + f.name);
        memos_[i] = v.text();
        return;
    }
    codec::put(f, bytes_.data(), v);
}

// A memo gives the text set on this Record, or an empty one; no memo file is consulted.
Value Record::get(std::string_view field) const {
    int i = s_->require(field);
    const Field& f = (*s_)[i];
    switch (f.valueType()) {
        case Type::Number: return codec::number(f, bytes_.data());
        case Type::Date: return codec::date(f, bytes_.data());
        case Type::Logical: return codec::logical(f, bytes_.data());
        default:
            if (f.type == 'M') {
                auto it = memos_.find(i);
                return it == memos_.end() ? std::string() : it->second;
            }
            return std::string(codec::text(f, bytes_.data()));
    }
}

// ---------------------------------------------------------------- create and open

void Table::create(const std::string& path, const std::vector<FieldDef>& fields, Engine& engine) {
    // Validates the definitions first, so a bad one throws before a file is created.
    Structure s(fields);
    const auto n = static_cast<uint32_t>(s.count());
    // A 32-byte header, 32 bytes for each field and a terminator: three fields give 129. The
    // buffer has one byte more for the end mark, so an empty table is written in a single call.
    const uint32_t headerLength = 32 + 32 * n + 1;
    std::vector<unsigned char> h(headerLength + 1, 0);
    h[0] = s.hasMemo() ? 0x83 : 0x03;
    putToday(&h[1]);
    put32(&h[4], 0);
    put16(&h[8], headerLength);
    put16(&h[10], static_cast<uint32_t>(s.recordLength()));
    h[29] = 0x03;  // Windows ANSI (1252)
    // Names have at most 10 characters here, so the byte before the type at offset 11 stays zero
    // and ends the name for readHeader.
    for (uint32_t i = 0; i < n; ++i) {
        const Field& f = s[static_cast<int>(i)];
        unsigned char* d = &h[32 + 32 * i];
        std::memcpy(d, f.name.data(), f.name.size());
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
    }
    h[headerLength - 1] = 0x0D;
    h[headerLength] = 0x1A;
    auto file = engine.vfs().create(path);
    if (!file) throw Error(ErrorCode::Io, path + ": impossibile creare la tabella (" + std::strerror(errno) + ")");
    writeExact(*file, 0, h.data(), h.size(), path);
    if (s.hasMemo()) MemoFile::create(engine.vfs(), replaceExtension(path, ".dbt"));
}

Table::Table(Engine& engine, std::string path, OpenOptions options)
    : engine_(engine), path_(std::move(path)), options_(options), showDeleted_(!engine.deletedHidden()) {}

// The order of steps matters. The open lock comes before the header is read, the structure must be
// known before an interrupted pack can be compared with it, and that pack must be finished before
// records are read, as it may move them and lower the count.
std::unique_ptr<Table> Table::open(const std::string& path, OpenOptions options, Engine& engine) {
    std::unique_ptr<Table> t(new Table(engine, path, options));
    t->file_ = engine.vfs().open(path, !options.readOnly);
    if (!t->file_) {
        // Saved at once, because building the message may itself change errno.
        int e = errno;
        throw Error(e == ENOENT ? ErrorCode::NotFound : ErrorCode::Io,
                    path + ": impossibile aprire la tabella (" + std::strerror(e) + ")");
    }
    // The open lock: read for shared opens, write for exclusive ones, never waited for.
    LockKind kind = options.shared || options.readOnly ? LockKind::Read : LockKind::Write;
    const auto busy = [&] {
        return Error(ErrorCode::Busy, path + (options.shared ? ": tabella in uso esclusivo da un altro utente"
                                                             : ": tabella in uso da un altro utente"));
    };
    if (!t->file_->lock(kind, kOpenLockOffset, 1)) throw busy();
    if (kind == LockKind::Write && !options.readOnly && !intent_detail::namesForTable(path, engine).empty()) {
        // Nobody else has it open: changes left by gone runs are completed
        // first, by shared opens of their own.
        t->file_->unlock(kOpenLockOffset, 1);
        for (const std::string& n : intent_detail::namesForTable(path, engine))
            intent_detail::recoverNamed(dirName(path), n, engine, 1);
        // The table was unlocked for a moment: somebody may have opened it meanwhile, or an intent
        // may still be there because it could not be completed. Either way the exclusive open is
        // refused.
        if (!t->file_->lock(kind, kOpenLockOffset, 1) || !intent_detail::namesForTable(path, engine).empty())
            throw busy();
    }
    t->readHeader(true);
    t->completeInterruptedPack();
    if (t->structure_.hasMemo()) {
        std::string mp = memoPathFor(path);
        auto mf = engine.vfs().open(mp, !options.readOnly);
        if (!mf) throw Error(ErrorCode::NotFound, mp + ": file memo mancante");
        t->memo_ = std::make_unique<MemoFile>(engine, std::move(mf), mp, t->version_ == 0x8B || t->version_ == 0x8E);
    }
    // Gives rec_ its full length before anything is loaded; appendBlank and appendBytes take the
    // record length from its size.
    t->rec_.assign(static_cast<size_t>(t->structure_.recordLength()), ' ');
    t->syncWithFile();
    t->goTop();
    return t;
}

Table::~Table() {
    if (intentSpare_) engine_.vfs().remove(intentSparePath_);
    try {
        flush();
    } catch (...) {
        // A close cannot report; the lock release below still happens.
    }
    // file_ is null when open threw because the file could not be opened; this object is destroyed
    // then too.
    if (file_) {
        if (lockedRecord_) file_->unlock(kLockBase + lockedRecord_, 1);
        // Record r is locked at kLockBase + r, so this range, which starts at record 1's byte, is
        // the table lock taken in lockTable.
        if (tableLocked_) file_->unlock(kLockBase + 1, kLockBase);
    }
}

// With initial set, builds the structure from the field descriptors. Later calls only confirm that
// the header and record lengths are still the ones known, then take over the count and change tag.
// count_ and headerTag_ are set at the very end, so a header that is refused leaves the former
// values in place.
void Table::readHeader(bool initial) {
    unsigned char h[32];
    int64_t size;
    // Every append reads the header: when the 32 bytes come at once, the
    // measure before them is not needed (it only tells a short file apart).
    if (file_->read(0, h, 32) != 32) {
        // A short read may mean a truncated file or a passing failure: the size tells which, and a
        // file that is long enough is read once more with readExact.
        size = file_->size();
        if (size < 0) throw Error(ErrorCode::Io, path_ + ": impossibile leggere la dimensione");
        if (size < 32) throw Error(ErrorCode::Corrupt, path_ + ": intestazione troncata");
        readExact(*file_, 0, h, 32, path_);
    }
    // Measure again after the count: an append elsewhere writes its record
    // before raising the count, so only this order never sees a count beyond the end.
    size = file_->size();
    if (size < 0) throw Error(ErrorCode::Io, path_ + ": impossibile leggere la dimensione");
    const uint8_t version = h[0];
    const uint32_t count = le32(&h[4]);
    const uint32_t headerLength = le16(&h[8]);
    const uint32_t recordLength = le16(&h[10]);
    if (initial) {
        if (!knownVersion(version))
            throw Error(ErrorCode::Corrupt, path_ + ": non è una tabella dBASE (versione " + std::to_string(version) + ")");
        // 33 is the least a header can be: 32 fixed bytes and the terminator.
        if (headerLength < 33 || static_cast<int64_t>(headerLength) > size)
            throw Error(ErrorCode::Corrupt, path_ + ": intestazione troncata o non valida");
        std::vector<unsigned char> d(headerLength);
        readExact(*file_, 0, d.data(), d.size(), path_);
        Structure s;
        // Ends at the terminator, or where a whole descriptor no longer fits inside the header, so
        // no byte beyond the buffer is read.
        for (uint32_t off = 32; off + 32 <= headerLength && d[off] != 0x0D; off += 32) {
            const unsigned char* p = &d[off];
            // A name may fill all 11 bytes without a closing zero, hence the limit on the search.
            size_t len = 0;
            while (len < 11 && p[len] != 0) ++len;
            std::string name(reinterpret_cast<const char*>(p), len);
            name = std::string(trim(name));
            // The offset of 0 is a placeholder; addField sets the real one.
            Field f{upper1252(name), static_cast<char>(p[11]), p[16], p[17], 0};
            if (f.name.empty()) throw Error(ErrorCode::Corrupt, path_ + ": descrittore di campo senza nome");
            // Every codec reads and writes a field within the width its type
            // has, so a width no writer makes refuses the table here.
            auto badWidth = [&](const std::string& allowed) {
                return Error(ErrorCode::Corrupt, path_ + ": larghezza " + std::to_string(f.width) + " non valida per il campo " +
                                                     f.name + " di tipo " + std::string(1, f.type) + " (ammessa: " +
                                                     allowed + ")");
            };
            switch (f.type) {
                // A width of 300 is stored as 44 in the width byte and 1 in the decimals byte: 1 *
                // 256 + 44.
                case 'C':
                    // Wide text fields keep the high byte of the width in the decimals.
                    f.width = p[16] | p[17] << 8;
                    f.decimals = 0;
                    if (f.width < 1) throw badWidth("da 1 a 65535");
                    break;
                case 'N':
                case 'F':
                    if (f.width < 1 || f.width > 20) throw badWidth("da 1 a 20");
                    // Looser than the rule for new tables: a width of 5 with 4 decimals is
                    // accepted from a file, though Structure's constructor would refuse to create
                    // it.
                    if (f.decimals >= f.width)
                        throw Error(ErrorCode::Corrupt, path_ + ": " + std::to_string(f.decimals) + " decimali non validi per il campo " +
                                                            f.name + " largo " + std::to_string(f.width) +
                                                            " (ammessi: meno della larghezza)");
                    break;
                case 'D':
                    if (f.width != 8) throw badWidth("8");
                    f.decimals = 0;
                    break;
                case 'L':
                    if (f.width != 1) throw badWidth("1");
                    f.decimals = 0;
                    break;
                case 'M':
                    // Ten digits, or four bytes of binary block number.
                    if (f.width != 10 && f.width != 4) throw badWidth("10 o 4");
                    f.decimals = 0;
                    break;
                default:
                    throw Error(ErrorCode::Corrupt, path_ + ": tipo di campo non gestito per " + f.name);
            }
            s.addField(f);
        }
        if (s.count() == 0) throw Error(ErrorCode::Corrupt, path_ + ": tabella senza campi");
        // The sum includes the delete flag. A mismatch would shift every record after the first,
        // so the table is refused.
        if (static_cast<uint32_t>(s.recordLength()) != recordLength)
            throw Error(ErrorCode::Corrupt, path_ + ": lunghezza del record incoerente con i campi");
        structure_ = std::move(s);
        version_ = version;
        headerLength_ = headerLength;
    } else if (headerLength != headerLength_ || recordLength != static_cast<uint32_t>(structure_.recordLength())) {
        throw Error(ErrorCode::Corrupt, path_ + ": struttura cambiata da un altro processo");
    }
    // Computed in 64 bits, as count times length can exceed 32. A header of 129 with 10 records of
    // 50 bytes needs 629; a missing end mark is not held against the file.
    if (static_cast<uint64_t>(headerLength) + static_cast<uint64_t>(count) * recordLength > static_cast<uint64_t>(size))
        throw Error(ErrorCode::Corrupt, path_ + ": il numero di record supera la lunghezza del file");
    count_ = count;
    headerTag_ = le32(&h[kChangeTagOffset]);
}

// One write covers bytes 1 to 7, the date and the count behind it, so the version byte and the
// lengths are left alone.
void Table::writeHeaderCount() {
    unsigned char h[7];
    putToday(h);
    put32(h + 3, count_);
    writeExact(*file_, 1, h, sizeof h, path_);
}

// ---------------------------------------------------------------- reading

const char* Table::recordBytes(uint32_t recno) {
    // Returns a pointer into cache_, good until the next read that misses the cache or until
    // dropCaches. recno must lie between 1 and count_. The file is not checked for changes here;
    // the callers do that through syncWithFile where they need it.
    const auto len = static_cast<uint32_t>(structure_.recordLength());
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        return cache_.data() + static_cast<size_t>(recno - cacheFirst_) * len;
    uint32_t n = 1;
    // lastRead_ is the last record of the previous run, so stepping just past that run fetches
    // another. After dropCaches it is 0, which makes a read of record 1 count as sequential from
    // the start. A jump elsewhere reads a single record.
    if (recno == lastRead_ + 1) {
        // Reading on in record order: take a run of records at once.
        n = static_cast<uint32_t>(std::max<size_t>(1, kReadAhead / len));
        // Cuts the run at the table's end: with 100 records, a run from 90 has 11.
        if (recno + n - 1 > count_) n = count_ - recno + 1;
    }
    cache_.resize(static_cast<size_t>(n) * len);
    readExact(*file_, recordOffset(recno), cache_.data(), cache_.size(), path_);
    cacheFirst_ = recno;
    cacheCount_ = n;
    lastRead_ = recno + n - 1;
    return cache_.data();
}

Table::WalkRegion::~WalkRegion() {
    // base is null when the mapping was refused, and then there is nothing to give back.
    if (base) ::munmap(base, size);
}

// Serves walks in an order's sequence, where record numbers jump about. The region mirrors the
// table's records at fixed places and is filled a block at a time on first use, so going back to a
// block costs no read. Pointers into the region hold until dropCaches; those that come from cache_
// hold only until it is refilled.
const char* Table::walkBytes(uint32_t recno) {
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        return cache_.data() + static_cast<size_t>(recno - cacheFirst_) * structure_.recordLength();
    const auto len = static_cast<size_t>(structure_.recordLength());
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWalkBlock / len));
    if (!walk_) {
        walk_ = std::make_unique<WalkRegion>();
        // Reserved, not committed: only the blocks read take memory. Room for
        // the table and a quarter more; huge pages only where a table is big
        // enough for their fewer TLB misses to matter.
        constexpr size_t kHuge = size_t{2} << 20;
        // For 100,000 records of 100 bytes a block has 655 records, and (100000 + 25000 + 655) *
        // 100 is 12,565,500 bytes, rounded up to six units of 2 MiB. That is above the 8 MiB from
        // which huge pages are asked for.
        const size_t want = (static_cast<size_t>(count_) + count_ / 4 + per) * len;
        const size_t size = std::min(kWalkBudget, (want + kHuge - 1) / kHuge * kHuge);
        void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m != MAP_FAILED) {
            walk_->base = static_cast<char*>(m);
            walk_->size = size;
            if (size >= 4 * kHuge) ::madvise(m, size, MADV_HUGEPAGE);
        }
    }
    // With 655 records to a block, record 1000 is in block 1, which starts at record 656; it lies
    // 344 records into that block.
    const uint32_t b = (recno - 1) / per, first = b * per + 1;
    const size_t end = (static_cast<size_t>(b) + 1) * per * len;
    // The whole block has to fit, not just this record. Without a mapping, or past its end, the
    // ordinary cache serves the record.
    if (!walk_->base || end > walk_->size) return recordBytes(recno);
    if (b >= walkFilled_.size()) walkFilled_.resize(b + 1, 0);
    char* at = walk_->base + static_cast<size_t>(b) * per * len;
    // walkFilled_ counts the records read into a block. A last block read while the table was
    // shorter is therefore read again when a record appended since is asked for.
    if (recno >= first + walkFilled_[b]) {
        // The last block may be partial: with 1000 records, block 1 starts at 656 and gets 345.
        const uint32_t n = std::min(per, count_ - first + 1);
        walkFilled_[b] = 0;  // a failed read leaves nothing behind
        readExact(*file_, recordOffset(first), at, n * len, path_);
        walkFilled_[b] = n;
    }
    return at + (recno - first) * len;
}

void Table::prefetchWalk(uint32_t recno) const {
    // A walk in an order's sequence is bound by memory latency: ask for the
    // records a few steps ahead while this one is dealt with.
    const auto len = static_cast<size_t>(structure_.recordLength());
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWalkBlock / len));
    const uint32_t b = (recno - 1) / per, first = b * per + 1;
    // Touches only records already in the region, so this causes no file read. walkFilled_ has
    // entries only once walkBytes has made the region, which is why walk_ can be used below
    // without a test.
    if (b >= walkFilled_.size() || recno >= first + walkFilled_[b]) return;
    const char* at = walk_->base + (static_cast<size_t>(recno) - 1) * len;
    // Volatile reads, not prefetch hints: the compiler may drop a call whose
    // only effect is a hint, and the load itself is what is wanted early.
    for (size_t off = 0; off < len; off += 64) static_cast<void>(*static_cast<const volatile char*>(at + off));
}

// Copies a record just written, or just read afresh, over whichever cached copies exist, so that
// later reads agree with the file without reading it again. A record in neither cache needs
// nothing.
void Table::noteRecord(uint32_t recno, const char* bytes) {
    const auto len = static_cast<size_t>(structure_.recordLength());
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        std::memcpy(cache_.data() + static_cast<size_t>(recno - cacheFirst_) * len, bytes, len);
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWalkBlock / len));
    const uint32_t b = (recno - 1) / per, first = b * per + 1;
    if (b < walkFilled_.size() && recno < first + walkFilled_[b])
        std::memcpy(walk_->base + (static_cast<size_t>(recno) - 1) * len, bytes, len);
}

// Also ends the life of pointers handed out by walkBytes from the region.
void Table::dropCaches() {
    cacheCount_ = 0;
    lastRead_ = 0;
    walk_.reset();
    walkFilled_.clear();
}

// Keeps the position beside the record, so that posOfCurrent need not search the order for it on
// the next skip.
void Table::loadAt(uint32_t pos, uint32_t recno, const char* bytes) {
    loadCurrent(recno, bytes);
    pos_ = pos;
}

void Table::loadCurrent(uint32_t recno) { loadCurrent(recno, recordBytes(recno)); }

// Replaces rec_ and forgets unsaved fields and memos, so callers flush first or, as writeCurrent
// does after a failure, mean to drop them.
void Table::loadCurrent(uint32_t recno, const char* b) {
    // Runs once per record in a scan: copy in place when the size is already right.
    const auto len = static_cast<size_t>(structure_.recordLength());
    if (rec_.size() == len)
        std::memcpy(rec_.data(), b, len);
    else
        rec_.assign(b, len);
    recno_ = recno;
    eof_ = false;
    bof_ = false;
    dirty_ = false;
    if (!pendingMemos_.empty()) pendingMemos_.clear();
}

// Stands on a blank record one past the last, so reads there give blank values. bof_ is left for
// the caller to set.
void Table::setEof() {
    rec_.assign(static_cast<size_t>(structure_.recordLength()), ' ');
    recno_ = count_ + 1;
    eof_ = true;
    dirty_ = false;
    pendingMemos_.clear();
}

// A text put but not yet stored comes before the one in the memo file, since rec_ still has the
// old block number until writeCurrent.
std::string Table::readMemo(int field) const {
    if (!memo_) return {};
    auto it = pendingMemos_.find(field);
    if (it != pendingMemos_.end()) return it->second;
    return memo_->read(structure_[field], rec_.data());
}

Value Table::get(std::string_view field) const { return get(structure_.require(field)); }

Value Table::get(int i) const {
    const Field& f = structure_[i];
    const char* r = rec_.data();
    switch (f.type) {  // the type letter directly, as Field::valueType() maps it
        case 'N':
        case 'F': return codec::number(f, r);
        case 'D': return codec::date(f, r);
        case 'L': return codec::logical(f, r);
        case 'M': return readMemo(i);
        default: return std::string(codec::text(f, r));
    }
}

std::string_view Table::text(int i) const { return codec::text(structure_[i], rec_.data()); }
Decimal Table::number(int i) const { return codec::number(structure_[i], rec_.data()); }
Date Table::date(int i) const { return codec::date(structure_[i], rec_.data()); }
bool Table::logical(int i) const { return codec::logical(structure_[i], rec_.data()); }

bool Table::isBlank(std::string_view field) const {
    int i = structure_.require(field);
    const Field& f = structure_[i];
    // A pending text decides first; otherwise block 0 means blank, and the memo file is not read.
    if (f.type == 'M') return pendingMemos_.count(i) ? pendingMemos_.at(i).empty() : codec::memoBlock(f, rec_.data()) == 0;
    return codec::isBlank(f, rec_.data());
}

// The view points at rec_ and at this table, so it shows whatever record is current when it is
// used, and must not outlive the table.
RecordView Table::view() const {
    RecordView v;
    v.structure = &structure_;
    v.data = rec_.data();
    v.memo = [this](int field) { return readMemo(field); };
    return v;
}

// Reads a field of another record without moving. For the current record it goes through get, so
// unsaved changes show; a number outside the table gives the value of a blank record.
Value Table::valueAt(uint32_t recno, int i) {
    if (!eof_ && recno == recno_) return get(i);
    const Field& f = structure_[i];
    std::string blankRecord;
    const char* r;
    if (recno >= 1 && recno <= count_) {
        r = recordBytes(recno);
    } else {
        blankRecord.assign(static_cast<size_t>(structure_.recordLength()), ' ');
        r = blankRecord.data();
    }
    switch (f.valueType()) {
        case Type::Number: return codec::number(f, r);
        case Type::Date: return codec::date(f, r);
        case Type::Logical: return codec::logical(f, r);
        default:
            if (f.type != 'M') return std::string(codec::text(f, r));
            return memo_ ? memo_->read(f, r) : std::string();
    }
}

// The delete flag is tested before the filter, so a hidden deleted record costs no evaluation.
// Memos are read by the block number in the given bytes, and only if the filter asks for one.
bool Table::passes(uint32_t, const char* bytes) const {
    if (!showDeleted_ && bytes[0] == '*') return false;
    if (filter_.empty()) return true;
    RecordView v;
    v.structure = &structure_;
    v.data = bytes;
    if (memo_) v.memo = [this, bytes](int field) { return memo_->read(structure_[field], bytes); };
    return filter_.test(v);
}

// ---------------------------------------------------------------- other processes' changes

template <typename Fn>
static void scanFile(File& file, const std::string& path, uint64_t first, uint32_t count, uint32_t len, Fn&& fn);

// Brings the handle up to date at the least cost: nothing when the stamp is unchanged and old
// enough, only the new records when others just appended, and otherwise a full reread for the
// orders with the caches dropped.
void Table::syncWithFile() {
    int64_t sec, nsec, size;
    if (!file_->changeStamp(sec, nsec, size)) throw Error(ErrorCode::Io, path_ + ": impossibile leggere lo stato del file");
    const bool sameStamp = sec == stampSec_ && nsec == stampNsec_ && size == stampSize_;
    if (!racy_ && sameStamp) return;
    // The stamp is noted before the header is read, so a change that lands in between still
    // differs from it at the next look.
    stampSec_ = sec;
    stampNsec_ = nsec;
    stampSize_ = size;
    // A write in the same clock tick as this look would leave the stamp as it
    // is; so while the stamp is that fresh, look again next time.
    racy_ = nowNs() - (sec * 1000000000 + nsec) < 50'000'000;
    readHeader(false);
    // Every change of a record in place writes a new change tag after the
    // record: the same tag and a higher count mean others only appended, and
    // only their records need reading. Anything else reads the whole file.
    const bool sameTag = tagSeen_ && headerTag_ == syncedTag_;
    // The former count is kept for the comparisons below, because syncedCount_ is overwritten at
    // once.
    const uint32_t before = syncedCount_;
    syncedTag_ = headerTag_;
    syncedCount_ = count_;
    tagSeen_ = true;
    // The stamp as it was, looked at again only because it was fresh: a
    // change in that same tick would have moved the count or the tag.
    if (sameStamp && sameTag && count_ == before) return;
    // After pure appends the caches stay, as the records in them have not changed. The orders must
    // take in the new records, or takeInAppends refuses and everything is rescanned.
    if (!(sameTag && count_ > before && takeInAppends())) {
        dropCaches();
        if (!orders_.empty()) rescanOrders();
    }
    // A record with unsaved changes is not reloaded, as loadCurrent would drop them.
    if (!eof_ && !dirty_ && recno_ >= 1 && recno_ <= count_) loadCurrent(recno_);
}

// Orders may differ in size, so one pass reads from the first record that some order lacks. With
// orders of 10 and 12 keys and 15 records, records 11 to 15 are read; the first order takes all
// five, the second those from index 12 + 1 - 11 = 2, which are 13 to 15.
bool Table::takeInAppends() {
    uint32_t from = count_ + 1;
    for (const auto& o : orders_) {
        // More keys than records means the table shrank, which appending cannot explain, so the
        // caller rescans.
        if (o->size() > count_) return false;
        from = std::min(from, o->size() + 1);
    }
    if (from <= count_) {
        const auto len = static_cast<size_t>(structure_.recordLength());
        std::vector<std::string> added;
        added.reserve(count_ - from + 1);
        scanFile(*file_, path_, recordOffset(from), count_ - from + 1, static_cast<uint32_t>(len),
                 [&](uint32_t, const char* b) { added.emplace_back(b, len); });
        for (auto& o : orders_) {
            if (o->size() == count_) continue;
            if (o->size() + 1 == from) {
                o->appendMany(from, added);
            } else {
                std::vector<std::string> part(added.begin() + (o->size() + 1 - from), added.end());
                o->appendMany(o->size() + 1, part);
            }
        }
    }
    computeScope();
    return true;
}

void Table::markChanged() {
    if (!options_.shared) return;  // nobody else has the file open
    unsigned char tag[4];
    // The tag has to follow the record's bytes. Were it written first, another process could note
    // the new tag while reading the old bytes, and later take the change for a plain append if the
    // count had grown as well.
    put32(tag, freshTag());
    writeExact(*file_, kChangeTagOffset, tag, sizeof tag, path_);
}

void Table::refresh() {
    flush();
    syncWithFile();
}

// Reads every record in file order in large chunks, bypassing the read-ahead buffer.
// A template, so that the per-record call is inlined rather than made through
// std::function; a callback that returns bool ends the pass by returning false.
template <typename Fn>
static void scanFile(File& file, const std::string& path, uint64_t first, uint32_t count, uint32_t len, Fn&& fn) {
    // The number passed to fn counts from 1 at the offset given in first, so it is a record number
    // only when the pass starts at record 1; forEachVisible adds its starting position for that
    // reason. The bytes are valid only during the call, as the buffer is reused.
    std::vector<char> buf;
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kScanChunk / len));
    for (uint32_t r = 1; r <= count; r += per) {
        uint32_t n = std::min(per, count - r + 1);
        buf.resize(static_cast<size_t>(n) * len);
        readExact(file, first + static_cast<uint64_t>(r - 1) * len, buf.data(), buf.size(), path);
        for (uint32_t i = 0; i < n; ++i) {
            const char* b = buf.data() + static_cast<size_t>(i) * len;
            if constexpr (std::is_same_v<decltype(fn(r + i, b)), bool>) {
                if (!fn(r + i, b)) return;
            } else {
                fn(r + i, b);
            }
        }
    }
}

// Deleted records and those the filter hides get keys too. They are skipped while walking, so
// changing the filter or the showing of deleted records needs no rebuild.
void Table::buildOrder(Order& o) {
    o.reset(count_);
    scanFile(*file_, path_, headerLength_, count_, static_cast<uint32_t>(structure_.recordLength()),
             [&](uint32_t r, const char* b) { o.encode(b, o.keySlot(r)); });
    o.sort();
}

// An order of the right size has its keys compared with fresh ones and is sorted only if one
// differs, so changes elsewhere to fields outside the key cost a read but no sort.
void Table::rescanOrders() {
    for (auto& o : orders_) {
        if (o->size() != count_) {
            buildOrder(*o);
            continue;
        }
        bool changed = false;
        std::string fresh(static_cast<size_t>(o->keyWidth()), '\0');
        scanFile(*file_, path_, headerLength_, count_, static_cast<uint32_t>(structure_.recordLength()),
                 [&](uint32_t r, const char* b) {
                     o->encode(b, fresh.data());
                     if (std::memcmp(fresh.data(), o->key(r), fresh.size()) != 0) {
                         std::memcpy(o->keySlot(r), fresh.data(), fresh.size());
                         changed = true;
                     }
                 });
        if (changed) o->sort();
    }
    computeScope();
}

// A changed record has its key updated in place; a new one is added only when the order ends right
// before it. If records in between are missing, the orders are rescanned from the file. The scope
// is worked out again afterwards because its limits are positions, which a moved key shifts.
void Table::keepOrdersCurrent(uint32_t recno, const char* bytes, bool appended) {
    bool stale = false;
    for (auto& o : orders_) {
        if (!appended)
            o->update(recno, bytes);
        else if (o->size() + 1 == recno)
            o->append(recno, bytes);
        else
            stale = true;  // other processes appended in between
    }
    if (stale) rescanOrders();
    computeScope();
}

// ---------------------------------------------------------------- positions

Order* Table::active() const { return activeOrder_ > 0 ? orders_[static_cast<size_t>(activeOrder_ - 1)].get() : nullptr; }

// Positions count from 0 and the range leaves out its high end. Without an order, position p is
// record p + 1, so the whole of a 10-record table is the range 0 to 10.
uint32_t Table::rangeLow() const { return scoped_ ? scopeLow_ : 0; }

uint32_t Table::rangeHigh() const {
    if (scoped_) return scopeHigh_;
    Order* o = active();
    return o ? o->size() : count_;
}

uint32_t Table::recAtPos(uint32_t pos) const {
    Order* o = active();
    return o ? o->recAt(pos) : pos + 1;
}

uint32_t Table::posOfCurrent() const {
    Order* o = active();
    if (!o) return recno_ - 1;
    // pos_ may be out of date after goTo or a key change, so it is trusted only if the order still
    // has this record there; otherwise the order is searched.
    if (pos_ < o->size() && o->recAt(pos_) == recno_) return pos_;
    return o->find(recno_);
}

// A scope means nothing without an active order and is dropped then. Must run again whenever an
// order's keys change.
void Table::computeScope() {
    Order* o = active();
    if (!scoped_ || !o) {
        scoped_ = scoped_ && o;
        return;
    }
    scopeLow_ = o->lowerBound(o->encodeValue(scopeTop_));
    scopeHigh_ = o->upperBound(o->encodeValue(scopeBottom_));
    // A top beyond the bottom gives an empty range; without this, high minus low would wrap to a
    // huge unsigned count.
    if (scopeHigh_ < scopeLow_) scopeHigh_ = scopeLow_;
}

// Loads the first record at or after pos that passes, and leaves the current one alone when none
// does, so callers decide between end of file and staying put.
bool Table::settleForward(uint32_t pos) {
    Order* o = active();
    for (uint32_t p = std::max(pos, rangeLow()), hi = rangeHigh(); p < hi; ++p) {
        uint32_t r = recAtPos(p);
        if (o && p + kPrefetchAhead < hi) prefetchWalk(o->recAt(p + kPrefetchAhead));
        // Record order reads straight on and gains from recordBytes' runs; an order jumps about
        // and gains from blocks that stay in memory.
        const char* b = o ? walkBytes(r) : recordBytes(r);
        if (passes(r, b)) {
            loadAt(p, r, b);
            return true;
        }
    }
    return false;
}

bool Table::settleBackward(uint32_t pos) {
    uint32_t lo = rangeLow();
    uint32_t hi = rangeHigh();
    // Needed before the clamp, where hi - 1 would wrap.
    if (hi == 0) return false;
    if (pos >= hi) pos = hi - 1;
    Order* o = active();
    // The position is signed and wider here, so that with a low end of 0 it can reach -1 and end
    // the loop.
    for (int64_t p = pos; p >= static_cast<int64_t>(lo); --p) {
        uint32_t r = recAtPos(static_cast<uint32_t>(p));
        if (o && p >= static_cast<int64_t>(lo) + kPrefetchAhead) prefetchWalk(o->recAt(static_cast<uint32_t>(p) - kPrefetchAhead));
        const char* b = o ? walkBytes(r) : recordBytes(r);
        if (passes(r, b)) {
            loadAt(static_cast<uint32_t>(p), r, b);
            return true;
        }
    }
    return false;
}

// The range is asked for after the sync, which may have moved the scope. Both bof_ and eof_ end up
// true only when no record is visible.
void Table::goTop() {
    flush();
    syncWithFile();
    if (!settleForward(rangeLow())) setEof();
    bof_ = eof_;
}

void Table::goBottom() {
    flush();
    syncWithFile();
    if (!settleBackward(rangeHigh() == 0 ? 0 : rangeHigh() - 1)) {
        setEof();
        bof_ = true;
    }
}

// Goes to the record even if it is deleted, filtered out or outside the scope. The header is read
// again only for a number beyond the known count, in case others have appended.
bool Table::goTo(uint32_t recno) {
    flush();
    if (recno > count_) readHeader(false);
    if (recno < 1 || recno > count_) {
        setEof();
        return false;
    }
    loadCurrent(recno);
    return true;
}

void Table::skip(long n) {
    flush();
    // Not taken with an order or a scope, where the next position is not simply the next record
    // number.
    if (n == 1 && !eof_ && activeOrder_ == 0 && !scoped_) {
        // The usual step of a scan in record order: the general loop below
        // with its position lookups folded away.
        for (uint32_t r = recno_ + 1; r <= count_; ++r) {
            const char* b = recordBytes(r);
            if (passes(r, b)) {
                loadCurrent(r, b);
                return;
            }
        }
        setEof();
        return;
    }
    // Skipping by 0 loads the current record again without testing it against the filter.
    if (n == 0) {
        if (!eof_) loadCurrent(recno_);
        return;
    }
    for (; n > 0; --n) {
        if (eof_) return;
        uint32_t p = posOfCurrent();
        if (p >= rangeHigh()) {
            setEof();
            return;
        }
        // From a record before the scope, the step lands on the scope's first visible record. The
        // subtraction cannot wrap, since p being smaller means the low end is at least 1.
        if (p < rangeLow()) p = rangeLow() - 1;
        if (!settleForward(p + 1)) {
            setEof();
            return;
        }
    }
    for (; n < 0; ++n) {
        // From the end of file the first step back lands on the last visible record and counts as
        // one: skip(-2) there reaches the last but one.
        if (eof_) {
            if (!settleBackward(rangeHigh() == 0 ? 0 : rangeHigh() - 1)) {
                bof_ = true;
                return;
            }
            continue;
        }
        uint32_t p = posOfCurrent();
        if (p <= rangeLow() || !settleBackward(p - 1)) {
            // Before the first record: stay on the first one and say so.
            if (!settleForward(rangeLow())) setEof();
            bof_ = true;
            return;
        }
    }
}

// Tries the matching positions one after another, as equal keys lie together in the order, until
// one is visible. When none is, the position stays where it was, whereas locate goes to the end of
// file.
bool Table::seek(const Value& key) {
    flush();
    Order* o = active();
    if (!o) throw Error(ErrorCode::Invalid, path_ + ": ricerca senza un ordine attivo");
    syncWithFile();
    std::string k = o->encodeValue(key);
    for (uint32_t p = std::max(o->lowerBound(k), rangeLow()), hi = rangeHigh(); p < hi && o->keyMatches(p, k); ++p) {
        uint32_t r = o->recAt(p);
        const char* b = recordBytes(r);
        if (passes(r, b)) {
            loadAt(p, r, b);
            return true;
        }
    }
    return false;
}

bool Table::locate(const Expr& condition) {
    flush();
    syncWithFile();
    for (uint32_t p = rangeLow(), hi = rangeHigh(); p < hi; ++p) {
        uint32_t r = recAtPos(p);
        const char* b = recordBytes(r);
        if (!passes(r, b)) continue;
        RecordView v{&structure_, b, {}};
        if (condition.test(v)) {
            loadAt(p, r, b);
            return true;
        }
    }
    setEof();
    return false;
}

// Goes on after the current position with the count and orders as already known, without looking
// at the file again.
bool Table::locateNext(const Expr& condition) {
    flush();
    if (eof_) return false;
    for (uint32_t p = posOfCurrent() + 1, hi = rangeHigh(); p < hi; ++p) {
        uint32_t r = recAtPos(p);
        const char* b = recordBytes(r);
        if (!passes(r, b)) continue;
        RecordView v{&structure_, b, {}};
        if (condition.test(v)) {
            loadAt(p, r, b);
            return true;
        }
    }
    setEof();
    return false;
}

// Calls fn for the visible records of the scope, in the active order's sequence, until it returns
// false. The current record does not move. The bytes are valid only during the call, and may be
// null when withBytes is false.
void Table::forEachVisible(const std::function<bool(uint32_t, const char*)>& fn, bool withBytes) {
    flush();
    syncWithFile();
    const uint32_t lo = rangeLow(), hi = rangeHigh();
    Order* o = active();
    // passes(), with what does not change from record to record taken out of the loop.
    const bool noFilter = filter_.empty();
    RecordView view;
    view.structure = &structure_;
    if (memo_ && !noFilter)
        view.memo = [this, &view](int field) { return memo_->read(structure_[field], view.data); };
    auto visible = [&](const char* b) {
        if (!showDeleted_ && b[0] == '*') return false;
        if (noFilter) return true;
        view.data = b;
        return filter_.test(view);
    };
    if (!o) {
        // Record order: one sequential pass over the range, ending when fn says so.
        scanFile(*file_, path_, recordOffset(lo + 1), hi - lo, static_cast<uint32_t>(structure_.recordLength()),
                 [&](uint32_t r, const char* b) { return !visible(b) || fn(lo + r, b); });
        return;
    }
    // Below an eighth of the table, single reads are used: of 1000 records, a range of 100 (800 <
    // 1000) is read one by one, and one of 200 (1600) takes the full pass. The product is 64-bit
    // so that it cannot wrap.
    if (static_cast<uint64_t>(hi - lo) * 8 < count_) {
        // A narrow scope: read just its records.
        for (uint32_t p = lo; p < hi; ++p) {
            uint32_t r = o->recAt(p);
            const char* b = recordBytes(r);
            if (visible(b) && !fn(r, b)) return;
        }
        return;
    }
    // Most of the table: test every record in one sequential pass, then walk the order.
    const auto len = static_cast<size_t>(structure_.recordLength());
    // Indexed by record number, so slot 0 goes unused. The bytes are kept only on request, since
    // this holds a copy of the table in memory.
    std::vector<char> bytes(withBytes ? static_cast<size_t>(count_ + 1) * len : 0);
    std::vector<bool> ok(count_ + 1, false);
    scanFile(*file_, path_, headerLength_, count_, static_cast<uint32_t>(len), [&](uint32_t r, const char* b) {
        ok[r] = visible(b);
        if (ok[r] && withBytes) std::memcpy(bytes.data() + r * len, b, len);
    });
    for (uint32_t p = lo; p < hi; ++p) {
        uint32_t r = o->recAt(p);
        if (ok[r] && !fn(r, withBytes ? bytes.data() + r * len : nullptr)) return;
    }
}

// Needs no bytes, so even a walk in an order keeps just a flag for each record.
uint32_t Table::count() {
    uint32_t n = 0;
    forEachVisible(
        [&](uint32_t, const char*) {
            ++n;
            return true;
        },
        false);
    return n;
}

std::vector<uint32_t> Table::visibleRecords() {
    std::vector<uint32_t> out;
    forEachVisible(
        [&](uint32_t r, const char*) {
            out.push_back(r);
            return true;
        },
        false);
    return out;
}

// Counts deleted and hidden records as well. With an unsaved change the last known count is
// returned without a look at the file.
uint32_t Table::recordCount() {
    if (!dirty_) syncWithFile();
    return count_;
}

// ---------------------------------------------------------------- changes

void Table::requireChangeable(bool needLock) {
    // Appends pass needLock as false, since they need no current record and take their own locks.
    // For a change in place on a shared table, this handle must hold the table lock or the lock of
    // this very record.
    if (options_.readOnly) throw Error(ErrorCode::ReadOnly, path_ + ": tabella aperta in sola lettura");
    if (needLock && eof_) throw Error(ErrorCode::Invalid, path_ + ": nessun record corrente");
    if (needLock && options_.shared && !tableLocked_ && lockedRecord_ != recno_)
        throw Error(ErrorCode::NotLocked, path_ + ": record " + std::to_string(recno_) + " non bloccato");
}

void Table::put(std::string_view field, const Value& v) { put(structure_.require(field), v); }

// Changes only the copy in memory; the next flush, from a move or an unlock for instance, stores
// it. A refused value throws before dirty_ is set.
void Table::put(int i, const Value& v) {
    requireChangeable(true);
    const Field& f = structure_[i];
    if (f.type == 'M') {
        if (!v.isText()) throw Error(ErrorCode::TypeMismatch, "valore non testuale per il campo memo " + f.name);
        pendingMemos_[i] = v.text();
    } else {
        codec::put(f, rec_.data(), v);
    }
    dirty_ = true;
}

// The memo texts are written first, because the record needs the block numbers they get. After the
// record itself come the caches, the orders and, last, the change tag for other processes.
void Table::writeCurrent() {
    try {
        if (!pendingMemos_.empty()) {
            std::vector<std::string_view> texts;
            for (const auto& [i, text] : pendingMemos_) texts.push_back(text);
            const std::vector<uint32_t> blocks = memo_->writeAll(texts);
            size_t k = 0;
            // The map is walked in the same key order as when the texts were gathered, so the k-th
            // block belongs to the k-th field.
            for (const auto& [i, text] : pendingMemos_) codec::putMemoBlock(structure_[i], rec_.data(), blocks[k++]);
        }
        writeExact(*file_, recordOffset(recno_), rec_.data(), rec_.size(), path_);
    } catch (...) {
        // Nothing of the change is stored: the record shows the file again.
        pendingMemos_.clear();
        dirty_ = false;
        try {
            loadCurrent(recno_);
        } catch (...) {
        }
        // The first error is passed on, even if reading the record back failed as well.
        throw;
    }
    pendingMemos_.clear();
    dirty_ = false;
    noteRecord(recno_, rec_.data());
    keepOrdersCurrent(recno_, rec_.data(), false);
    markChanged();
}

void Table::flush() {
    if (dirty_) writeCurrent();
}

// Takes the record straight from the file rather than from a cache.
void Table::discard() {
    pendingMemos_.clear();
    dirty_ = false;
    if (!eof_) readExact(*file_, recordOffset(recno_), rec_.data(), rec_.size(), path_);
}

// True means the current record may be changed and rec_ is as the file has it under the lock. An
// exclusive open or a table lock already covers the record, so no lock is taken then. A handle
// holds one record lock at a time and gives up the former before trying for the next.
bool Table::lockRecord() {
    if (eof_) return false;
    if (options_.readOnly) return false;
    if (!options_.shared || tableLocked_) return true;
    if (lockedRecord_ == recno_) return true;
    flush();
    if (lockedRecord_) unlockRecord();
    const uint32_t r = recno_;
    if (!engine_.retry([&] { return file_->lock(LockKind::Write, kLockBase + r, 1); })) return false;
    // Set before finishLeftChanges, which clears it again if the lock is lost there.
    lockedRecord_ = r;
    if (!finishLeftChanges(r)) return false;
    // Another process may have changed it since we read it.
    readExact(*file_, recordOffset(r), rec_.data(), rec_.size(), path_);
    noteRecord(r, rec_.data());
    // The reread record may bring a new key from another process, so the orders follow it.
    if (!orders_.empty()) keepOrdersCurrent(r, rec_.data(), false);
    return true;
}

void Table::unlockRecord() {
    // The lock goes even when the change could not be stored.
    struct Release {
        Table& t;
        ~Release() {
            if (t.lockedRecord_) t.file_->unlock(kLockBase + t.lockedRecord_, 1);
            t.lockedRecord_ = 0;
        }
    } release{*this};
    // Runs before release is destroyed, so the change is stored while the lock is still held.
    flush();
}

// The range covers every record's lock byte but leaves out kLockBase itself, the append lock. This
// handle's own record lock is given up first, with its change stored.
bool Table::lockTable() {
    if (options_.readOnly) return false;
    if (!options_.shared || tableLocked_) return true;
    unlockRecord();
    if (!engine_.retry([&] { return file_->lock(LockKind::Write, kLockBase + 1, kLockBase); })) return false;
    tableLocked_ = true;
    if (!finishLeftChanges(0)) return false;
    syncWithFile();
    if (!eof_) readExact(*file_, recordOffset(recno_), rec_.data(), rec_.size(), path_);
    return true;
}

// Completes changes that a run now gone left for this record, or for the whole table when recno is
// 0. True means the caller's lock is held again and the handle is up to date; false means it has
// been released and its field cleared, so the caller can simply return.
bool Table::finishLeftChanges(uint32_t recno) {
    Vfs& vfs = engine_.vfs();
    const std::string folder = dirName(path_);
    std::vector<std::string> names;
    if (recno) {
        // One look per record lock: the name its intent would have.
        std::string n = intent_detail::nameFor(path_, recno);
        if (vfs.exists(folder + "/" + n)) names.push_back(std::move(n));
    } else {
        names = intent_detail::namesForTable(path_, engine_);
    }
    if (names.empty()) return true;
    // Held by us, an intent named after it was left by a run that is gone.
    // Its completion takes the locks itself, ours among them.
    const uint64_t offset = recno ? kLockBase + recno : kLockBase + 1;
    const uint64_t len = recno ? 1 : kLockBase;
    file_->unlock(offset, len);
    for (const std::string& n : names) intent_detail::recoverNamed(folder, n, engine_, engine_.lockPolicy().attempts);
    // The lock was free while the changes were completed, so another process may have it now and
    // it must be asked for again.
    const bool relocked = engine_.retry([&] { return file_->lock(LockKind::Write, offset, len); });
    bool left = false;
    // An intent still there was not completed; working on over it would mix new changes with the
    // old ones.
    for (const std::string& n : names) left = left || vfs.exists(folder + "/" + n);
    if (relocked && !left) {
        syncWithFile();
        return true;
    }
    if (relocked) file_->unlock(offset, len);
    if (recno) lockedRecord_ = 0;
    else tableLocked_ = false;
    return false;
}

void Table::unlockTable() {
    struct Release {
        Table& t;
        ~Release() {
            if (t.tableLocked_) t.file_->unlock(kLockBase + 1, kLockBase);
            t.tableLocked_ = false;
        }
    } release{*this};
    // Stores the change while the table lock is still held; release gives the lock up afterwards,
    // even if this throws.
    flush();
}

// The texts are cleared once their block numbers are in the record, so a second call would not
// write them again.
void Table::writeMemos(Record& r) {
    for (auto& [i, text] : r.memos_) codec::putMemoBlock(structure_[i], r.bytes_.data(), memo_->write(text));
    r.memos_.clear();
}

// Called under the append lock, so the count cannot be raised by another append meanwhile. It
// leaves out the change tag, which syncWithFile goes on to compare for itself. A short read is
// handed to readHeader, which tells a truncated file from other failures.
void Table::readCountForAppend() {
    unsigned char h[32];
    if (file_->read(0, h, 32) != 32) return readHeader(false);
    if (le16(&h[8]) != headerLength_ || le16(&h[10]) != static_cast<uint32_t>(structure_.recordLength()))
        throw Error(ErrorCode::Corrupt, path_ + ": struttura cambiata da un altro processo");
    const uint32_t count = le32(&h[4]);
    // Unchanged since this handle measured it against the file: no second look.
    if (count == count_) return;
    const int64_t size = file_->size();
    if (size < 0) throw Error(ErrorCode::Io, path_ + ": impossibile leggere la dimensione");
    if (static_cast<uint64_t>(headerLength_) + static_cast<uint64_t>(count) * structure_.recordLength() >
        static_cast<uint64_t>(size))
        throw Error(ErrorCode::Corrupt, path_ + ": il numero di record supera la lunghezza del file");
    count_ = count;
}

// The counterpart of keepOrdersCurrent for a run of records that starts at first: each order takes
// the run in one call, if it ends right before it.
void Table::keepOrdersAppended(uint32_t first, const std::vector<std::string>& records) {
    bool stale = false;
    for (auto& o : orders_) {
        if (o->size() + 1 == first)
            o->appendMany(first, records);
        else
            stale = true;  // other processes appended in between
    }
    if (stale) rescanOrders();
    computeScope();
}

// Returns the new record's number, or 0 when a lock could not be had and nothing was appended. The
// append lock is held from reading the count until the new count is written, so two processes
// cannot pick the same number. The change tag is left alone: a higher count is enough to tell
// others.
uint32_t Table::appendBytes(const std::string& bytes, bool holdLock, const std::map<int, std::string>& memos) {
    flush();
    const bool shared = options_.shared;
    if (shared && !engine_.retry([&] { return file_->lock(LockKind::Write, kLockBase, 1); })) return 0;
    struct Release {
        File& f;
        bool on;
        ~Release() {
            if (on) f.unlock(kLockBase, 1);
        }
    } release{*file_, shared};

    readCountForAppend();
    const uint32_t r = count_ + 1;
    // Keeps the new record's lock byte within the range that lockTable covers.
    if (r >= kLockBase - 1) throw Error(ErrorCode::Invalid, path_ + ": troppi record");
    if (holdLock && shared) {
        // The new record's lock comes first: a table lock held elsewhere
        // refuses it, and then nothing is appended.
        if (lockedRecord_) unlockRecord();
        if (!engine_.retry([&] { return file_->lock(LockKind::Write, kLockBase + r, 1); })) return 0;
        lockedRecord_ = r;
    }
    std::string buf = bytes;
    try {
        // The memos go in under the append lock: a refused append leaves no
        // blocks that no record points to.
        if (!memos.empty()) {
            std::vector<std::string_view> texts;
            for (const auto& [i, text] : memos) texts.push_back(text);
            const std::vector<uint32_t> blocks = memo_->writeAll(texts);
            size_t k = 0;
            for (const auto& [i, text] : memos) codec::putMemoBlock(structure_[i], buf.data(), blocks[k++]);
        }
        buf[0] = ' ';
        // The end mark goes out in the same write, where the next record will start: with a header
        // of 129 and records of 50, record 3 takes bytes 229 to 278 and the mark is at 279.
        buf += '\x1A';
        writeExact(*file_, recordOffset(r), buf.data(), buf.size(), path_);
        count_ = r;
        // Raised only after the record is in the file, so a reader that sees the new count finds
        // the bytes behind it.
        writeHeaderCount();
    } catch (...) {
        if (holdLock && shared) {
            file_->unlock(kLockBase + r, 1);
            lockedRecord_ = 0;
        }
        throw;
    }
    keepOrdersCurrent(r, buf.data(), true);
    // Takes the record's length only, leaving off the end mark added above.
    rec_.assign(buf.data(), rec_.size());
    recno_ = r;
    eof_ = bof_ = false;
    dirty_ = false;
    pendingMemos_.clear();
    return r;
}

// The new record becomes current but is not locked; on a shared table, changing it further takes
// lockRecord.
uint32_t Table::append(const Record& r) {
    requireChangeable(false);
    return appendBytes(r.bytes_, false, r.memos_);
}

// Keeps the new record locked, so its fields can be put straight away.
uint32_t Table::appendBlank() {
    requireChangeable(false);
    return appendBytes(std::string(rec_.size(), ' '), true);
}

// Overwrites a deleted record if one can be found and locked, and appends otherwise. The scope is
// off and deleted records are shown during the search, or the candidate would be hidden; restore
// puts both back before the append at the end.
uint32_t Table::appendReusing(const Record& r) {
    requireChangeable(false);
    flush();
    {
        struct Restore {
            Table& t;
            bool scoped, sawDeleted;
            ~Restore() {
                t.scoped_ = scoped;
                t.showDeleted_ = sawDeleted;
                try {
                    t.computeScope();
                } catch (...) {
                }
            }
        } restore{*this, scoped_, showDeleted_};
        scoped_ = false;
        showDeleted_ = true;
        uint32_t candidate = 0;
        if (active()) {
            syncWithFile();
            // With an order, only the record at its first position is considered; there is no
            // search beyond it.
            if (active()->size() > 0) candidate = active()->recAt(0);
        } else {
            // In record order, the first deleted record that passes the filter is taken, and the
            // pass ends there.
            forEachVisible([&](uint32_t rn, const char* b) {
                if (b[0] != '*') return true;
                candidate = rn;
                return false;
            });
        }
        if (candidate && recordBytes(candidate)[0] == '*') {
            loadCurrent(candidate);
            // Another process may have recalled or reused the record between the search and the
            // lock. lockRecord reads it again on a shared table, so the flag tested here is
            // current.
            if (lockRecord() && rec_[0] == '*') {  // still deleted now that we hold it
                rec_ = r.bytes_;
                rec_[0] = ' ';
                pendingMemos_ = r.memos_;
                dirty_ = true;
                unlockRecord();  // a refused memo stores nothing and lets the record go
                return candidate;
            }
            // Locked but no longer deleted: it is let go untouched.
            if (lockedRecord_ == candidate) unlockRecord();
        }
    }
    return append(r);
}

// Only marks the record; its place is kept until a pack or a reuse. With blankFields the field
// bytes go too, memo block numbers among them. It is written at once, together with other unsaved
// changes.
void Table::deleteRecord(bool blankFields) {
    requireChangeable(true);
    if (blankFields) {
        std::fill(rec_.begin() + 1, rec_.end(), ' ');
        pendingMemos_.clear();
    }
    rec_[0] = '*';
    dirty_ = true;
    writeCurrent();
}

// Unlike deleteRecord, leaves the write to the next flush, so the mark is stored together with the
// fields put before it.
void Table::putDeleted() {
    requireChangeable(true);
    rec_[0] = '*';
    dirty_ = true;
}

void Table::recall() {
    requireChangeable(true);
    rec_[0] = ' ';
    dirty_ = true;
    writeCurrent();
}

// ---------------------------------------------------------------- orders, scope, filter

int Table::createOrder(std::string_view field, std::string_view indexName) {
    flush();
    int fi = structure_.require(field);
    std::string name = upper1252(indexName.empty() ? structure_[fi].name : std::string(indexName));
    // slot equal to the size means a new order. One with the same name is replaced in its place,
    // so the numbers of the others do not change, and it does not count against the limit of
    // three.
    size_t slot = orders_.size();
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->name() == name) slot = i;
    if (slot == orders_.size() && orders_.size() == 3)
        throw Error(ErrorCode::Invalid, path_ + ": non più di tre ordini per tabella");
    auto o = std::make_unique<Order>(structure_[fi], fi, name);
    syncWithFile();
    // Built completely before it takes a slot, so a failure here leaves the present orders as they
    // were. The sync before it makes count_ right for the build.
    buildOrder(*o);
    if (!engine_.indexDir().empty()) o->save(engine_.indexPath(fileName(replaceExtension(path_, "")) + "_" + name));
    if (slot == orders_.size())
        orders_.push_back(std::move(o));
    else
        orders_[slot] = std::move(o);
    activeOrder_ = static_cast<int>(slot) + 1;
    scoped_ = false;
    return activeOrder_;
}

// 0 selects record order. The current record stays, but the scope goes, since its limits belong to
// the former order's keys.
void Table::setOrder(int number) {
    if (number < 0 || number > static_cast<int>(orders_.size()))
        throw Error(ErrorCode::Invalid, path_ + ": ordine " + std::to_string(number) + " inesistente");
    flush();
    activeOrder_ = number;
    scoped_ = false;
}

void Table::setOrder(std::string_view name) {
    for (size_t i = 0; i < orders_.size(); ++i)
        if (equalsNoCase(orders_[i]->name(), trim(name))) return setOrder(static_cast<int>(i) + 1);
    throw Error(ErrorCode::Invalid, path_ + ": ordine " + std::string(name) + " inesistente");
}

std::string Table::orderName(int number) const {
    if (number < 1 || number > static_cast<int>(orders_.size())) return {};
    return orders_[static_cast<size_t>(number - 1)]->name();
}

void Table::setScope(const Value& top, const Value& bottom) {
    Order* o = active();
    if (!o) throw Error(ErrorCode::Invalid, path_ + ": limiti senza un ordine attivo");
    // Called for its exception only; the encoded keys are made again in computeScope.
    o->encodeValue(top);  // type check before anything changes
    o->encodeValue(bottom);
    flush();
    scopeTop_ = top;
    scopeBottom_ = bottom;
    scoped_ = true;
    syncWithFile();
    // Not left to the sync, which returns early when the file has not changed and would leave the
    // old limits standing.
    computeScope();
    goTop();
}

void Table::clearScope() {
    scoped_ = false;
}

// The filter is compiled and checked before the old one is replaced, so a bad text changes
// nothing. The current record is not tested; the filter takes effect with the next move.
void Table::setFilter(std::string_view text, std::vector<Value> params) {
    Expr e = Expr::compile(text, structure_, std::move(params));
    if (!e.empty() && e.type() != Type::Logical)
        throw Error(ErrorCode::TypeMismatch, "il filtro non è una condizione: " + std::string(text), 0);
    flush();
    filter_ = std::move(e);
}

void Table::clearFilter() { filter_ = Expr(); }

TableState Table::saveState() const {
    TableState s;
    // 0 stands for the end of file, as record numbers start at 1.
    s.recno = eof_ ? 0 : recno_;
    s.order = activeOrder_;
    s.filter = filter();
    s.scoped = scoped_;
    s.top = scopeTop_;
    s.bottom = scopeBottom_;
    s.showDeleted = showDeleted_;
    return s;
}

// The filter is compiled again from its text and parameters. An order number that no longer exists
// falls back to record order, and the scope returns only if an order is active. The saved record
// is loaded even if the filter hides it; one beyond the count gives the end of file.
void Table::restoreState(const TableState& s) {
    flush();
    activeOrder_ = s.order <= static_cast<int>(orders_.size()) ? s.order : 0;
    if (s.filter.text.empty())
        filter_ = Expr();
    else
        filter_ = Expr::compile(s.filter.text, structure_, s.filter.params);
    showDeleted_ = s.showDeleted;
    scopeTop_ = s.top;
    scopeBottom_ = s.bottom;
    scoped_ = s.scoped && active();
    computeScope();
    if (s.recno == 0 || !goTo(s.recno)) setEof();
}

// ---------------------------------------------------------------- pack and zap

void Table::startBulkWrite() {
    // Rewriting the records moves or removes them under other users, so a shared open is refused.
    // The flush and sync that follow leave count_ and the orders matching the file before the
    // caller starts.
    if (options_.readOnly) throw Error(ErrorCode::ReadOnly, path_ + ": tabella aperta in sola lettura");
    if (options_.shared) throw Error(ErrorCode::Busy, path_ + ": l'operazione richiede l'uso esclusivo della tabella");
    flush();
    syncWithFile();
}

void Table::zap() {
    startBulkWrite();
    count_ = 0;
    // The count goes to 0 before the file is cut. Stopped in between, the table is empty with
    // bytes to spare; the other way round, the count would exceed the file and readHeader would
    // refuse it.
    writeHeaderCount();
    const char eofMark = 0x1A;
    writeExact(*file_, headerLength_, &eofMark, 1, path_);
    if (!file_->truncate(headerLength_ + 1)) throw Error(ErrorCode::Io, path_ + ": impossibile accorciare il file");
    if (memo_) memo_->clear();
    dropCaches();
    // Makes the sync inside goTop look at the header again, even if the stamp seems unchanged.
    racy_ = true;
    for (auto& o : orders_) o->reset(0);
    computeScope();
    goTop();
}

}  // namespace xbase
