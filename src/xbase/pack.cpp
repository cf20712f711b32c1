// Pack in place, safe to kill at any write.
//
// The records that move (every kept record from the first deleted one on)
// are first copied into a journal beside the table, "<table>-journal"; its
// header, written last, says the copy is whole. Only then are they written
// over the table, the count lowered and the file cut. Whoever next opens
// the table alone finds the journal: a whole one is written over the table
// again (the same bytes at the same places, however far the first attempt
// got); one without its header is from a pack that never touched the table
// and is dropped. Either way the journal goes, and the table holds every
// record it held before or exactly the packed ones.

#include <cerrno>
#include <cstring>
#include <vector>

#include "error.h"
#include "table.h"

namespace xbase {

namespace {

constexpr char kMagic[8] = {'X', 'B', 'P', 'A', 'C', 'K', '0', '1'};
constexpr size_t kHeaderSize = 64;  // the records follow
constexpr size_t kChunk = 256 * 1024;
constexpr uint64_t kFnvStart = 14695981039346656037ull;

uint64_t fnv(uint64_t h, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
uint64_t get64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

// What the journal's header holds.
struct Table::PackJournal {
    uint32_t headerLength = 0;  // the table's, to know the journal is its own
    uint32_t recordLength = 0;
    uint32_t countBefore = 0;
    uint32_t first = 0;    // the first record written over: the first deleted one
    uint32_t records = 0;  // kept records from `first` on, in the journal in order
    uint64_t checksum = 0;  // of the journal's records

    uint32_t countAfter() const { return first - 1 + records; }

    void encode(unsigned char* h) const {
        std::memset(h, 0, kHeaderSize);
        std::memcpy(h, kMagic, sizeof kMagic);
        put32(h + 8, headerLength);
        put32(h + 12, recordLength);
        put32(h + 16, countBefore);
        put32(h + 20, first);
        put32(h + 24, records);
        put64(h + 28, checksum);
        put64(h + 36, fnv(kFnvStart, reinterpret_cast<const char*>(h), 36));
    }
    // False for a header that was never written whole.
    bool decode(const unsigned char* h) {
        if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
        if (get64(h + 36) != fnv(kFnvStart, reinterpret_cast<const char*>(h), 36)) return false;
        headerLength = get32(h + 8);
        recordLength = get32(h + 12);
        countBefore = get32(h + 16);
        first = get32(h + 20);
        records = get32(h + 24);
        checksum = get64(h + 28);
        return true;
    }
};

std::string Table::packJournalPath(const std::string& tablePath) { return tablePath + "-journal"; }

void Table::pack() {
    startBulkWrite();
    const auto len = static_cast<size_t>(structure_.recordLength());
    const auto per = static_cast<uint32_t>(std::max<size_t>(1, kChunk / len));
    std::vector<char> buf;
    auto readRun = [&](uint32_t from, uint32_t n) {
        buf.resize(n * len);
        readExact(*file_, recordOffset(from), buf.data(), buf.size(), path_);
    };

    // Nothing before the first deleted record moves.
    uint32_t first = 0;
    for (uint32_t r = 1; r <= count_ && !first; r += per) {
        const uint32_t n = std::min(per, count_ - r + 1);
        readRun(r, n);
        for (uint32_t i = 0; i < n && !first; ++i)
            if (buf[i * len] == '*') first = r + i;
    }

    PackJournal j;
    j.headerLength = headerLength_;
    j.recordLength = static_cast<uint32_t>(len);
    j.countBefore = count_;
    if (first) {
        const std::string jp = packJournalPath(path_);
        auto journal = engine_.vfs().create(jp);
        if (!journal)
            throw Error(ErrorCode::Io, jp + ": impossibile creare il giornale della compattazione (" +
                                           std::strerror(errno) + ")");
        j.first = first;
        j.checksum = kFnvStart;
        std::vector<char> out;
        uint64_t at = kHeaderSize;
        auto spill = [&] {
            writeExact(*journal, at, out.data(), out.size(), jp);
            j.checksum = fnv(j.checksum, out.data(), out.size());
            at += out.size();
            out.clear();
        };
        for (uint32_t r = first; r <= count_; r += per) {
            const uint32_t n = std::min(per, count_ - r + 1);
            readRun(r, n);
            for (uint32_t i = 0; i < n; ++i) {
                const char* b = buf.data() + i * len;
                if (b[0] == '*') continue;
                out.insert(out.end(), b, b + len);
                ++j.records;
            }
            if (out.size() >= kChunk) spill();
        }
        if (!out.empty()) spill();
        // The records reach the disk before the header that vouches for them.
        if (!journal->sync()) throw Error(ErrorCode::Io, jp + ": scrittura del giornale non riuscita");
        unsigned char h[kHeaderSize];
        j.encode(h);
        writeExact(*journal, 0, h, sizeof h, jp);
        if (!journal->sync()) throw Error(ErrorCode::Io, jp + ": scrittura del giornale non riuscita");
        applyPackJournal(*journal, j);
        journal.reset();
        if (!engine_.vfs().remove(jp))
            throw Error(ErrorCode::Io, jp + ": impossibile rimuovere il giornale della compattazione");
    } else {
        // Nothing deleted: only the end mark and the length as they should be.
        endPackAt(count_);
    }
    dropCaches();
    racy_ = true;
    for (auto& o : orders_) buildOrder(*o);
    computeScope();
    goTop();
}

void Table::applyPackJournal(File& journal, const PackJournal& j) {
    const size_t len = j.recordLength;
    const auto per = static_cast<uint32_t>(std::max<size_t>(1, kChunk / len));
    std::vector<char> buf;
    const std::string jp = packJournalPath(path_);
    for (uint32_t done = 0; done < j.records; done += per) {
        const uint32_t n = std::min(per, j.records - done);
        buf.resize(n * len);
        readExact(journal, kHeaderSize + static_cast<uint64_t>(done) * len, buf.data(), buf.size(), jp);
        writeExact(*file_, recordOffset(j.first + done), buf.data(), buf.size(), path_);
    }
    endPackAt(j.countAfter());
}

void Table::endPackAt(uint32_t kept) {
    const char eofMark = 0x1A;
    writeExact(*file_, recordOffset(kept + 1), &eofMark, 1, path_);
    count_ = kept;
    writeHeaderCount();
    if (!file_->truncate(recordOffset(kept + 1) + 1)) throw Error(ErrorCode::Io, path_ + ": impossibile accorciare il file");
}

void Table::completeInterruptedPack() {
    const std::string jp = packJournalPath(path_);
    if (!engine_.vfs().exists(jp)) return;
    const std::string needAlone =
        path_ + ": una compattazione interrotta va completata; aprire la tabella quando nessun altro la usa";
    if (options_.readOnly) throw Error(ErrorCode::Busy, needAlone);
    // A shared open completes it too when it finds itself alone: its read
    // lock on the open byte becomes a write lock for the moment.
    const bool upgraded = options_.shared;
    if (upgraded && !file_->lock(LockKind::Write, kOpenLockOffset, 1)) throw Error(ErrorCode::Busy, needAlone);
    struct Downgrade {
        File& f;
        bool on;
        ~Downgrade() {
            if (on) f.lock(LockKind::Read, kOpenLockOffset, 1);
        }
    } downgrade{*file_, upgraded};

    auto journal = engine_.vfs().open(jp, false);
    if (!journal) {
        if (errno == ENOENT) return;
        throw Error(ErrorCode::Io, jp + ": impossibile aprire il giornale della compattazione (" + std::strerror(errno) + ")");
    }
    const int64_t size = journal->size();
    if (size < 0) throw Error(ErrorCode::Io, jp + ": impossibile leggere la dimensione");
    unsigned char h[kHeaderSize];
    PackJournal j;
    const bool whole = static_cast<size_t>(size) >= kHeaderSize &&
                       (readExact(*journal, 0, h, sizeof h, jp), j.decode(h));
    if (whole) {
        // A header vouches for its records; one that does not match this
        // table or its records is no journal to write over it.
        const auto len = static_cast<uint32_t>(structure_.recordLength());
        const uint64_t expected = kHeaderSize + static_cast<uint64_t>(j.records) * len;
        bool fits = j.headerLength == headerLength_ && j.recordLength == len && j.first >= 1 &&
                    j.first <= j.countBefore && j.records <= j.countBefore - j.first + 1 &&
                    static_cast<uint64_t>(size) >= expected && (count_ == j.countBefore || count_ == j.countAfter());
        if (fits) {
            uint64_t sum = kFnvStart;
            std::vector<char> buf;
            for (uint64_t at = kHeaderSize; at < expected;) {
                buf.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, expected - at)));
                readExact(*journal, at, buf.data(), buf.size(), jp);
                sum = fnv(sum, buf.data(), buf.size());
                at += buf.size();
            }
            fits = sum == j.checksum;
        }
        if (!fits)
            throw Error(ErrorCode::Corrupt, jp + ": giornale della compattazione danneggiato o di un'altra tabella; "
                                                 "la tabella resta com'è");
        applyPackJournal(*journal, j);
    }
    journal.reset();
    if (!engine_.vfs().remove(jp))
        throw Error(ErrorCode::Io, jp + ": impossibile rimuovere il giornale della compattazione");
    readHeader(false);
}

}  // namespace xbase
