// Table engine benchmarks. Every engine figure is printed as a ratio to a
// reference measured in the same run: reading the file's bytes, sorting the
// same keys in memory, or issuing by hand the system calls the operation needs.
//
//   xbase_bench [--records=N] [--ops=N] [benchmark flags]
//   XBASE_BENCH_RECORDS=N, XBASE_BENCH_OPS=N, XBASE_BENCH_QUICK=1 (100000 records, 10000 ops)
//   XBASE_BENCH_DIR=folder keeps the generated table there for the next run

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xbase/engine.h"
#include "xbase/io.h"
#include "xbase/table.h"
#include "support.h"

using namespace xbase;

namespace {

// ---------------------------------------------------------------- settings

struct Settings {
    uint32_t records = 1000000;
    uint32_t ops = 100000;  // seeks, appends, lock cycles
    std::string dir;
    std::string table;      // the generated table
};
// main fills this in before the first benchmark runs. keys(), memoTable() and sampleDates() keep
// results built from it on their first call, so a later change to records, ops or dir would leave
// them out of step with it.
Settings g;

using bench::envNumber;

// ---------------------------------------------------------------- counting file layer

// Each File call of the posix layer is one system call, so counting calls counts syscalls.
struct Calls {
    uint64_t read = 0, write = 0, size = 0, truncate = 0, lock = 0, unlock = 0, stamp = 0;
    uint64_t total() const { return read + write + size + truncate + lock + unlock + stamp; }
    // Meant for two snapshots of one running counter, the later minus the earlier; the counters
    // only grow, so the unsigned results cannot wrap in that order. The values are given by
    // position and must follow the order of the declarations above.
    Calls operator-(const Calls& o) const {
        return {read - o.read, write - o.write, size - o.size, truncate - o.truncate,
                lock - o.lock, unlock - o.unlock, stamp - o.stamp};
    }
};

// Wraps another File and adds one to a counter before passing each call on, so calls that fail are
// counted as well. The counters are held by reference and belong to the CountingVfs that opened
// the file, which must therefore outlive it.
class CountingFile final : public File {
public:
    CountingFile(std::unique_ptr<File> f, Calls& c) : f_(std::move(f)), c_(c) {}
    // The comma operator bumps the counter first and then yields the wrapped file's result
    // unchanged.
    long read(uint64_t offset, void* buf, size_t n) override { return ++c_.read, f_->read(offset, buf, n); }
    long write(uint64_t offset, const void* buf, size_t n) override { return ++c_.write, f_->write(offset, buf, n); }
    int64_t size() override { return ++c_.size, f_->size(); }
    bool truncate(uint64_t s) override { return ++c_.truncate, f_->truncate(s); }
    bool lock(LockKind k, uint64_t offset, uint64_t len) override { return ++c_.lock, f_->lock(k, offset, len); }
    void unlock(uint64_t offset, uint64_t len) override {
        ++c_.unlock;
        f_->unlock(offset, len);
    }
    bool changeStamp(int64_t& sec, int64_t& nsec, int64_t& sz) override {
        return ++c_.stamp, f_->changeStamp(sec, nsec, sz);
    }

private:
    std::unique_ptr<File> f_;
    Calls& c_;
};

class CountingVfs final : public Vfs {
public:
    // One set of counters shared by the files opened or created through this object, so a figure
    // taken from it mixes table, index and memo traffic. The open, create, exists and remove calls
    // themselves are not counted.
    Calls calls;
    std::unique_ptr<File> open(const std::string& path, bool writable) override {
        auto f = Vfs::posix().open(path, writable);
        // A failed open stays a null pointer instead of becoming a wrapper around nothing, so the
        // caller sees the same outcome as with the posix layer.
        return f ? std::make_unique<CountingFile>(std::move(f), calls) : nullptr;
    }
    std::unique_ptr<File> create(const std::string& path) override {
        auto f = Vfs::posix().create(path);
        return f ? std::make_unique<CountingFile>(std::move(f), calls) : nullptr;
    }
    bool exists(const std::string& path) override { return Vfs::posix().exists(path); }
    bool remove(const std::string& path) override { return Vfs::posix().remove(path); }
};

// ---------------------------------------------------------------- the generated table

const std::vector<FieldDef> kFields = {
    {"CODICE", 'C', 10},  {"NOME", 'C', 30},     {"TIPO", 'C', 1},     {"CITTA", 'C', 25},
    {"INDIRIZZO", 'C', 40}, {"PROV", 'C', 2},    {"CAP", 'C', 5},      {"NOTE", 'C', 30},
    {"QTA", 'N', 8, 0},   {"PREZZO", 'N', 12, 2}, {"SCONTO", 'N', 5, 2}, {"IMPORTO", 'N', 14, 2},
    {"DATA", 'D'},        {"DATAC", 'D'},        {"ATTIVO", 'L'},
};

// Where records sit in the file, for the references that go round the engine.
struct Layout {
    size_t len;
    uint64_t header;
    size_t note;  // offset of NOTE in a record
    // Record numbers start at 1, and 0 would wrap round in the unsigned subtraction. With the 15
    // fields above the header takes 32 + 32 * 15 + 1 = 513 bytes, so record 1 starts at offset 513
    // and record 3 at 513 + 2 * len.
    off_t at(uint32_t recno) const { return static_cast<off_t>(header + uint64_t{recno - 1} * len); }
};
const Layout& layout() {
    static const Layout l = [] {
        const Structure s(kFields);
        return Layout{static_cast<size_t>(s.recordLength()), static_cast<uint64_t>(32 + 32 * s.count() + 1),
                      static_cast<size_t>(s[s.require("NOTE")].offset)};
    }();
    return l;
}

// Sets the text to exactly w characters: a short one is filled with blanks on the right, a longer
// one is cut.
std::string pad(std::string s, size_t w) {
    s.resize(w, ' ');
    return s;
}
// The min keeps the unsigned subtraction from wrapping when the text is wider than w. Such a text
// comes back whole, not cut, and would shift the fields after it, so callers must pass values that
// fit.
std::string rightAlign(const std::string& s, size_t w) { return std::string(w - std::min(w, s.size()), ' ') + s; }

// Turns cents into a decimal text with two places, in integers only: 1205 gives 12.05 and 7 gives
// 0.07.
std::string money(uint64_t cents) {
    char b[32];
    std::snprintf(b, sizeof b, "%" PRIu64 ".%02u", cents / 100, static_cast<unsigned>(cents % 100));
    return b;
}

std::string ymd(std::mt19937_64& rng, int fromYear, int years) {
    char b[16];
    // Years run from fromYear to fromYear + years - 1, so 2010 and 15 give 2010 to 2024. Days stop
    // at 28, which makes the date valid in any month without a calendar check.
    std::snprintf(b, sizeof b, "%04d%02d%02d", fromYear + static_cast<int>(rng() % static_cast<unsigned>(years)),
                  static_cast<int>(rng() % 12 + 1), static_cast<int>(rng() % 28 + 1));
    return b;
}

// One fixed-width line per record, the fields in order at their widths.
std::string makeLine(std::mt19937_64& rng, uint32_t n) {
    static const char* syl[] = {"RO", "SSI", "BIAN", "CHI", "FER", "RARI", "ES", "PO", "SI", "TO",
                                "MAR", "TI", "NI", "GAL", "LO", "CON", "TE", "VER", "DI", "LU"};
    static const char* first[] = {"MARIO",  "LUCA",  "GIULIA", "ANNA",   "PAOLO",  "SARA",   "MARCO",
                                  "ELENA",  "FRANCO", "LAURA", "ANDREA", "CHIARA", "STEFANO", "SILVIA",
                                  "ROBERTO", "MARTA", "GIORGIO", "ALESSIA", "DAVIDE", "FEDERICA"};
    static const char* city[] = {"MILANO", "ROMA", "TORINO", "NAPOLI", "BOLOGNA", "FIRENZE", "GENOVA", "BARI"};
    static const char* prov[] = {"MI", "RM", "TO", "NA", "BO", "FI", "GE", "BA"};
    std::string name;
    // Three syllables of at most four letters, a first name of at most eight, an initial and two
    // blanks come to 23 characters at most, so pad never cuts a name to fit the 30 of NOME.
    for (int i = 0; i < 3; ++i) name += syl[rng() % 20];
    name += ' ';
    name += first[rng() % 20];
    name += ' ';
    name += static_cast<char>('A' + rng() % 26);
    // One index picks both the city and its province, so the two fields agree: 3 gives NAPOLI and
    // NA.
    const unsigned c = static_cast<unsigned>(rng() % 8);
    std::string line;
    char code[16];
    std::snprintf(code, sizeof code, "C%07u", n);
    line += pad(code, 10);
    line += pad(name, 30);
    line += static_cast<char>('A' + rng() % 4);
    line += pad(city[c], 25);
    line += pad("VIA " + std::string(syl[rng() % 20]) + syl[rng() % 20] + " " + std::to_string(rng() % 200 + 1), 40);
    line += prov[c];
    // The sum lies between 10000 and 99998, so it has five digits and fills CAP without padding.
    line += std::to_string(10000 + rng() % 89999);
    line += pad(n % 7 == 0 ? "DA RICONTATTARE" : "", 30);
    line += rightAlign(std::to_string(rng() % 1000), 8);
    line += rightAlign(money(rng() % 10000000), 12);
    // The largest value is 4999 cents, written 49.99, which fills the five characters of SCONTO
    // exactly. A wider range would push the fields after it out of place.
    line += rightAlign(money(rng() % 5000), 5);
    line += rightAlign(money(rng() % 10000000000ull), 14);
    line += ymd(rng, 2010, 15);
    // One record in five has no second date. The eight blanks hold its place, since the fields are
    // told apart by position alone.
    line += n % 5 == 0 ? std::string(8, ' ') : ymd(rng, 2015, 10);
    line += rng() % 3 ? 'T' : 'F';
    return line;
}

// Builds the table by writing batches of lines to a text file and loading each with
// appendFromText. One generator with a fixed seed runs through the batches, so they do not repeat
// one another and runs of the same build with the same record count get the same data.
void generate() {
    Table::create(g.table, kFields);
    auto t = Table::open(g.table, {false, false});
    std::mt19937_64 rng(20240601);
    const std::string text = g.dir + "/gen.txt";
    const uint32_t chunk = 200000;
    // With 1000000 records this makes five rounds of 200000, which bounds the size of the text
    // file. done advances by the count appendFromText reports, not by the number of lines written.
    for (uint32_t done = 0; done < g.records;) {
        uint32_t n = std::min(chunk, g.records - done);
        {
            // The stream lives in its own block so that it is flushed and closed before
            // appendFromText reads the file. Opening with trunc drops the previous batch.
            std::ofstream out(text, std::ios::binary | std::ios::trunc);
            // Numbering carries on across batches: the second one starts at 200001, so the codes
            // in CODICE do not start over.
            for (uint32_t i = 0; i < n; ++i) out << makeLine(rng, done + i + 1) << '\n';
        }
        done += t->appendFromText(text);
    }
    std::filesystem::remove(text);
    // The benchmarks take g.records as the true size, for random record numbers and for file
    // offsets, so a table of another size ends the run here.
    if (t->recordCount() != g.records) {
        std::fprintf(stderr, "generated %u records, wanted %u\n", t->recordCount(), g.records);
        std::exit(1);
    }
}

// Reads a whole file with read() in 1 MiB chunks; returns the bytes read.
uint64_t rawRead(const std::string& path) {
    // Static, so the buffer is allocated and its pages touched once, and repeated timed calls pay
    // only for the reads.
    static std::vector<char> buf(1 << 20);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += static_cast<uint64_t>(n);
    ::close(fd);
    return total;
}

// Keys extracted once for the in-memory references.
struct Keys {
    // Filled in the order of the walk, with no order created on the handle, so names[r - 1] is the
    // key of record r. The seek benchmarks depend on that.
    std::vector<std::string> names;
    std::vector<int64_t> amounts;  // IMPORTO in cents
};
// Built on the first call. main makes that call before registering the benchmarks, so the full
// walk of the table stays out of their timings.
Keys& keys() {
    static Keys k = [] {
        Keys r;
        auto t = Table::open(g.table, {true, true});
        r.names.reserve(t->recordCount());
        r.amounts.reserve(t->recordCount());
        for (t->goTop(); !t->eof(); t->skip()) {
            r.names.push_back(t->get("NOME").text());
            // Rescaling to two decimals before taking the units gives whole cents, so the
            // reference sort works on plain integers: 12.50 becomes 1250.
            r.amounts.push_back(static_cast<int64_t>(t->get("IMPORTO").number().rescaled(2).units()));
        }
        return r;
    }();
    return k;
}

// Gives n record numbers from 1 to max, with repeats possible. max must not be 0, because it is
// the divisor. The same seed gives the same list, which lets an engine benchmark and its reference
// visit the same records in the same order.
std::vector<uint32_t> randomRecnos(uint32_t n, uint32_t max, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<uint32_t> out(n);
    for (auto& r : out) r = static_cast<uint32_t>(rng() % max) + 1;
    return out;
}

std::string emptyTable(const std::string& name) {
    std::string p = g.dir + "/" + name + ".dbf";
    // The benchmarks reuse the same file name on each pass, so what the previous pass left must go
    // before the table is created again.
    std::filesystem::remove(p);
    Table::create(p, kFields);
    return p;
}

// ---------------------------------------------------------------- benchmarks

void BM_RawRead(benchmark::State& st) {
    uint64_t bytes = 0;
    for (auto _ : st) bytes = rawRead(g.table);
    st.SetBytesProcessed(static_cast<int64_t>(bytes * st.iterations()));
}

void BM_Scan3Fields(benchmark::State& st) {
    // The table is opened before the timed loop, so the figure covers the walk and not the
    // opening.
    auto t = Table::open(g.table, {true, false});
    uint64_t sum = 0;
    for (auto _ : st) {
        for (t->goTop(); !t->eof(); t->skip()) {
            Value name = t->get("NOME");
            Value qta = t->get("QTA");
            Value data = t->get("DATA");
            sum += name.text().size() + static_cast<uint64_t>(qta.number().units()) +
                   static_cast<uint64_t>(data.date().days());
        }
    }
    // The sum is handed over here so that the compiler cannot drop the field reads as unused work.
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(static_cast<int64_t>(g.records * st.iterations()));
}

// The same scan with the fields named once, to tell the name lookups apart from the rest.
void BM_Scan3FieldsByNumber(benchmark::State& st) {
    auto t = Table::open(g.table, {true, false});
    const int nome = t->structure().require("NOME"), qta = t->structure().require("QTA"),
              data = t->structure().require("DATA");
    uint64_t sum = 0;
    for (auto _ : st) {
        for (t->goTop(); !t->eof(); t->skip()) {
            Value name = t->get(nome);
            Value q = t->get(qta);
            Value d = t->get(data);
            sum += name.text().size() + static_cast<uint64_t>(q.number().units()) + static_cast<uint64_t>(d.date().days());
        }
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(static_cast<int64_t>(g.records * st.iterations()));
}

// The scan as code that walks a large table writes it: fields by number, typed reads.
void BM_Scan3FieldsTyped(benchmark::State& st) {
    auto t = Table::open(g.table, {true, false});
    const int nome = t->structure().require("NOME"), qta = t->structure().require("QTA"),
              data = t->structure().require("DATA");
    uint64_t sum = 0;
    for (auto _ : st) {
        for (t->goTop(); !t->eof(); t->skip())
            sum += t->text(nome).size() + static_cast<uint64_t>(t->number(qta).units()) +
                   static_cast<uint64_t>(t->date(data).days());
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(static_cast<int64_t>(g.records * st.iterations()));
}

const char* kFilter = "QTA > 100 .AND. TIPO = 'A' .AND. DATA >= CTOD('01/01/2020')";

void BM_FilteredCount(benchmark::State& st) {
    auto t = Table::open(g.table, {true, false});
    uint32_t n = 0;
    for (auto _ : st) {
        // Set again on each pass, so the cost of preparing the expression is part of the figure
        // along with the count.
        t->setFilter(kFilter);
        n = t->count();
    }
    st.counters["matches"] = n;
    st.SetItemsProcessed(static_cast<int64_t>(g.records * st.iterations()));
}

void BM_OrderBuild(benchmark::State& st, const char* field) {
    auto t = Table::open(g.table, {true, false});
    for (auto _ : st) benchmark::DoNotOptimize(t->createOrder(field));
}

void BM_SortNames(benchmark::State& st) {
    const auto& src = keys().names;
    for (auto _ : st) {
        // Each pass has to sort an unsorted copy, because sorting an already sorted vector would
        // measure something else. The clock is stopped while the strings are copied.
        st.PauseTiming();
        std::vector<std::string> v = src;
        st.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
        st.PauseTiming();
        // Destroys the strings while the clock is stopped. Left to the end of the loop body, that
        // work would be timed. The integer sort below has no elements to destroy and does without
        // this step.
        v = {};
        st.ResumeTiming();
    }
}

void BM_SortAmounts(benchmark::State& st) {
    const auto& src = keys().amounts;
    for (auto _ : st) {
        st.PauseTiming();
        std::vector<int64_t> v = src;
        st.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_Seek(benchmark::State& st) {
    auto t = Table::open(g.table, {true, false});
    t->createOrder("NOME");
    const auto& names = keys().names;
    auto recs = randomRecnos(g.ops, g.records, 7);
    std::vector<Value> probe;
    probe.reserve(recs.size());
    // The search values are built before the timed loop, so only the seeks are measured.
    for (uint32_t r : recs) probe.emplace_back(names[r - 1]);
    uint32_t found = 0;
    for (auto _ : st)
        for (const auto& k : probe) found += t->seek(k);
    // The probes were read from this very table, so a seek that finds nothing means a wrong
    // answer, and a time for wrong answers is worth nothing. 100000 probes over 3 passes must give
    // 300000 hits.
    if (found != g.ops * st.iterations()) st.SkipWithError("a seek missed an existing key");
    st.SetItemsProcessed(static_cast<int64_t>(g.ops * st.iterations()));
}

// The least a seek needs: a binary search over sorted keys, one read of the record.
void BM_SeekRef(benchmark::State& st) {
    std::vector<std::string> sorted = keys().names;
    std::sort(sorted.begin(), sorted.end());
    // The count, range and seed match those in BM_Seek, so both look up the same keys in the same
    // order.
    auto recs = randomRecnos(g.ops, g.records, 7);
    std::vector<std::string> probe;
    for (uint32_t r : recs) probe.push_back(keys().names[r - 1]);
    int fd = ::open(g.table.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> rec(layout().len);
    uint64_t sum = 0;
    for (auto _ : st)
        for (size_t i = 0; i < probe.size(); ++i) {
            auto it = std::lower_bound(sorted.begin(), sorted.end(), probe[i]);
            sum += static_cast<uint64_t>(it - sorted.begin());
            // Reads the record the probe was drawn from, not the one at the position found: the
            // sorted keys carry no record numbers. Adding the return value to the sum keeps the
            // search result and the read in use.
            sum += static_cast<uint64_t>(::pread(fd, rec.data(), rec.size(), layout().at(recs[i])));
        }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(static_cast<int64_t>(g.ops * st.iterations()));
}

// Makes 1000 different records for the append benchmarks to cycle through. Using the blank record
// of the given table ties them to its structure, so the caller must pass a table with the fields
// named below.
std::vector<Record> sampleRecords(const Table& t) {
    const auto& names = keys().names;
    std::vector<Record> out;
    for (uint32_t i = 0; i < 1000; ++i) {
        Record r = t.blankRecord();
        r.set("CODICE", std::to_string(i));
        // The modulo covers a table generated with fewer than 1000 records, where i alone would
        // run past the end of names.
        r.set("NOME", names[i % names.size()]);
        r.set("TIPO", std::string(1, static_cast<char>('A' + i % 4)));
        r.set("QTA", Value(static_cast<long long>(i)));
        // Units at scale 2 are hundredths, so i = 1 gives 123.45. The largest product, 999 * 12345
        // = 12332655, fits in 32 bits.
        r.set("IMPORTO", Decimal::fromUnits(i * 12345, 2));
        r.set("DATA", Date::fromYmd(2020, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)));
        r.set("ATTIVO", i % 2 == 0);
        out.push_back(std::move(r));
    }
    return out;
}

void BM_Append(benchmark::State& st) {
    for (auto _ : st) {
        // Each pass starts from an empty table, so later passes do not append to an ever larger
        // file. Creating it, opening it and building the samples happen with the clock stopped.
        st.PauseTiming();
        std::string p = emptyTable("append");
        auto t = Table::open(p, {true, false});
        auto recs = sampleRecords(*t);
        st.ResumeTiming();
        for (uint32_t i = 0; i < g.ops; ++i)
            if (!t->append(recs[i % recs.size()])) st.SkipWithError("append refused");
    }
    st.SetItemsProcessed(static_cast<int64_t>(g.ops * st.iterations()));
}

bool rawLock(int fd, short type, off_t at, off_t len) {
    // The braces zero the whole structure. This matters for l_pid, which must be 0 for the F_OFD
    // commands or the call is refused.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = len;
    // F_OFD_SETLK does not wait: if another holder is in the way the call fails at once and this
    // returns false. The lock belongs to the open file description, not to the process, so two
    // separate opens in one process do exclude each other.
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// An append by hand: append lock, read the count, write the record and the count, unlock.
void BM_AppendRef(benchmark::State& st) {
    // The append lock takes the byte at 1000000000, and the record locks of BM_LockCycleRef take
    // that number plus the record number. Since records start at 1, the two kinds never meet. A
    // lock range need not lie inside the file.
    const off_t lockAt = 1000000000;
    for (auto _ : st) {
        st.PauseTiming();
        std::string p = emptyTable("append_ref");
        int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
        std::string rec(layout().len, ' ');
        // The end-of-file mark travels with the record, so a single write lays the record over the
        // old mark and puts a new mark behind it.
        rec += '\x1A';
        st.ResumeTiming();
        for (uint32_t i = 0; i < g.ops; ++i) {
            unsigned char h[32];
            rawLock(fd, F_WRLCK, lockAt, 1);
            if (::pread(fd, h, 32, 0) != 32) std::abort();
            // The record count sits in header bytes 4 to 7, lowest byte first: 40 0D 03 00 in hex
            // is 0x00030D40, or 200000. The last byte is widened to unsigned before the shift so
            // that it cannot run into the sign bit of an int.
            uint32_t n = h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
            // The record goes in before the count is raised. A reader that takes the count from
            // the header therefore does not see a number that includes a record still to be
            // written.
            if (::pwrite(fd, rec.data(), rec.size(), layout().at(n + 1)) < 0) std::abort();
            ++n;
            // Bytes 1 to 3 go back as they were read, followed by the new count, so one write of
            // seven bytes at offset 1 is enough.
            unsigned char c[7] = {h[1], h[2], h[3], static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
            if (::pwrite(fd, c, 7, 1) != 7) std::abort();
            rawLock(fd, F_UNLCK, lockAt, 1);
        }
        st.PauseTiming();
        ::close(fd);
        st.ResumeTiming();
    }
    st.SetItemsProcessed(static_cast<int64_t>(g.ops * st.iterations()));
}

// Runs one position, lock, change and unlock cycle per record number. st may be null; a refused
// lock then simply ends the run, while with a state it also marks the benchmark as failed.
void lockCycles(Table& t, const std::vector<uint32_t>& recs, benchmark::State* st) {
    const Value note(std::string("VISTO"));
    for (uint32_t r : recs) {
        t.goTo(r);
        if (!t.lockRecord()) {
            if (st) st->SkipWithError("lock refused");
            return;
        }
        t.put("NOTE", note);
        t.unlockRecord();
    }
}

// Works on the generated table itself and overwrites NOTE in the records it visits. The scans,
// filters, sorts and seeks use other fields, so their results do not depend on whether this ran
// first.
void BM_LockCycle(benchmark::State& st) {
    auto t = Table::open(g.table, {true, false});
    auto recs = randomRecnos(g.ops, g.records, 11);
    for (auto _ : st) lockCycles(*t, recs, &st);
    st.SetItemsProcessed(static_cast<int64_t>(g.ops * st.iterations()));
}

// The same cycle by hand: read the record, lock, read it again, write it, unlock.
void BM_LockCycleRef(benchmark::State& st) {
    auto recs = randomRecnos(g.ops, g.records, 11);
    const size_t len = layout().len;
    int fd = ::open(g.table.c_str(), O_RDWR | O_CLOEXEC);
    std::vector<char> rec(len);
    for (auto _ : st)
        for (uint32_t r : recs) {
            const off_t at = layout().at(r);
            if (::pread(fd, rec.data(), len, at) != static_cast<ssize_t>(len)) std::abort();
            rawLock(fd, F_WRLCK, static_cast<off_t>(1000000000 + r), 1);
            // Between the first read and the lock another process could have changed the record.
            // Writing back the bytes of the first read would undo that change, so the record is
            // read again once the lock is held.
            if (::pread(fd, rec.data(), len, at) != static_cast<ssize_t>(len)) std::abort();
            // Only the first five bytes of NOTE change, but the write below covers the whole
            // record.
            std::memcpy(rec.data() + layout().note, "VISTO", 5);
            if (::pwrite(fd, rec.data(), len, at) != static_cast<ssize_t>(len)) std::abort();
            rawLock(fd, F_UNLCK, static_cast<off_t>(1000000000 + r), 1);
        }
    ::close(fd);
    st.SetItemsProcessed(static_cast<int64_t>(g.ops * st.iterations()));
}

// ---------------------------------------------------------------- order walks

// An order built and walked end to end, as a grid or a report over it does.
void BM_OrderWalk(benchmark::State& st, const char* field) {
    auto t = Table::open(g.table, {true, false});
    const int nome = t->structure().require("NOME");
    uint64_t sum = 0, seen = 0;
    for (auto _ : st) {
        // Inside the loop on purpose: building the order is part of the figure, and printRatios
        // sets the total against sorting the same keys in memory.
        t->createOrder(field);
        for (t->goTop(); !t->eof(); t->skip()) {
            sum += t->text(nome).size();
            ++seen;
        }
    }
    benchmark::DoNotOptimize(sum);
    // The walk must visit each record once per pass. The multiplication is done in 64 bits, as
    // records times passes can exceed 32.
    if (seen != uint64_t{g.records} * st.iterations()) st.SkipWithError("the walk missed records");
}

// ---------------------------------------------------------------- the stock filter

// The stock form's filter: an available quantity (two numbers subtracted) and a name.
const char* kStockFilter = "IMPORTO - PREZZO > 0 .AND. NOME = ?";
// Bound to the question mark in the filter, and used by BM_StockCountRef as a prefix: it compares
// just these five bytes, so a name such as ROSSITO MARIO A counts too.
const char* kStockName = "ROSSI";

void BM_StockCount(benchmark::State& st) {
    auto t = Table::open(g.table, {true, false});
    uint32_t n = 0;
    for (auto _ : st) {
        t->setFilter(kStockFilter, {Value(std::string(kStockName))});
        n = t->count();
    }
    st.counters["matches"] = n;
}

// The same count as a bare loop over the file's bytes, written by hand.
int64_t bareUnits(const char* p, size_t w) {
    // Collects the digits and ignores blanks and the decimal point, so 123.45 gives 12345, -1.50
    // gives -150 and an empty field gives 0. Two results can be subtracted directly only if the
    // fields have the same number of decimals, as IMPORTO and PREZZO do with two each.
    int64_t v = 0;
    bool neg = false;
    for (size_t i = 0; i < w; ++i) {
        char c = p[i];
        if (c == '-') neg = true;
        else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    }
    return neg ? -v : v;
}

void BM_StockCountRef(benchmark::State& st) {
    const Structure s(kFields);
    const Field& nome = s[s.require("NOME")];
    const Field& prezzo = s[s.require("PREZZO")];
    const Field& importo = s[s.require("IMPORTO")];
    const size_t len = layout().len, nameLen = std::strlen(kStockName);
    // The size is rounded down to a whole number of records, so no record is split between two
    // reads. For a record of 200 bytes, 1048576 / 200 = 5242 records, or 1048400 bytes.
    std::vector<char> buf((1 << 20) / len * len);
    uint32_t n = 0;
    for (auto _ : st) {
        // Reset on each pass, so the matches counter shows the count of one pass and can be held
        // against the one from BM_StockCount.
        n = 0;
        int fd = ::open(g.table.c_str(), O_RDONLY | O_CLOEXEC);
        uint64_t at = layout().header;
        for (uint32_t left = g.records; left > 0;) {
            const uint32_t k = std::min<uint32_t>(left, static_cast<uint32_t>(buf.size() / len));
            if (::pread(fd, buf.data(), k * len, static_cast<off_t>(at)) != static_cast<ssize_t>(k * len)) std::abort();
            for (uint32_t i = 0; i < k; ++i) {
                const char* r = buf.data() + i * len;
                // Deleted records carry an asterisk in their first byte and are left out. The name
                // is tested before the amounts, so the digits are parsed only for the records
                // whose name fits.
                if (r[0] == '*' || std::memcmp(r + nome.offset, kStockName, nameLen) != 0) continue;
                if (bareUnits(r + importo.offset, static_cast<size_t>(importo.width)) -
                        bareUnits(r + prezzo.offset, static_cast<size_t>(prezzo.width)) > 0)
                    ++n;
            }
            left -= k;
            at += uint64_t{k} * len;
        }
        ::close(fd);
    }
    st.counters["matches"] = n;
}

// ---------------------------------------------------------------- memos

const std::vector<FieldDef> kMemoFields = {{"CODICE", 'C', 10}, {"NOTE", 'M'}};

// A table of g.ops records, each with a memo of one or two blocks.
const std::string& memoTable() {
    // The table is built on the first call and its path kept. Both callers among the benchmarks
    // ask for it before their timed loop, so the building is not measured.
    static const std::string path = [] {
        std::string p = g.dir + "/MEMOS.DBF";
        std::filesystem::remove(p);
        // The memo file goes together with the table, so the new table does not start beside the
        // memos of an earlier run.
        std::filesystem::remove(g.dir + "/MEMOS.dbt");
        Table::create(p, kMemoFields);
        auto t = Table::open(p, {false, false});
        std::mt19937_64 rng(99);
        for (uint32_t i = 0; i < g.ops; ++i) {
            Record r = t->blankRecord();
            r.set("CODICE", std::to_string(i));
            // Lengths run from 100 to 699 characters. The generator has a fixed seed, so the
            // lengths repeat from run to run.
            r.set("NOTE", std::string(100 + rng() % 600, static_cast<char>('a' + i % 26)));
            t->append(r);
        }
        return p;
    }();
    return path;
}

void BM_MemoRead(benchmark::State& st) {
    auto t = Table::open(memoTable(), {true, false});
    const int note = t->structure().require("NOTE");
    uint64_t bytes = 0;
    for (auto _ : st)
        for (t->goTop(); !t->eof(); t->skip()) bytes += t->get(note).text().size();
    benchmark::DoNotOptimize(bytes);
}

// cat of the table and its memo file.
void BM_MemoRawRead(benchmark::State& st) {
    const std::string& p = memoTable();
    const std::string dbt = p.substr(0, p.size() - 4) + ".dbt";  // as the engine creates it
    uint64_t bytes = 0;
    for (auto _ : st) bytes += rawRead(p) + rawRead(dbt);
    benchmark::DoNotOptimize(bytes);
}

// ---------------------------------------------------------------- batch append

// g.ops records appended to a shared table in one call.
void BM_AppendBatch(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        std::string p = emptyTable("append_batch");
        auto t = Table::open(p, {true, false});
        auto sample = sampleRecords(*t);
        std::vector<Record> recs;
        recs.reserve(g.ops);
        // The full list of g.ops records is copied together with the clock stopped, which leaves
        // the single appendBatch call as the timed part.
        for (uint32_t i = 0; i < g.ops; ++i) recs.push_back(sample[i % sample.size()]);
        st.ResumeTiming();
        // The table is new and empty on each pass, and 1 is the only result taken as success.
        if (t->appendBatch(recs) != 1) st.SkipWithError("append refused");
    }
}

// The least an append of g.ops records needs: their bytes written to a new file.
void BM_AppendBytesRef(benchmark::State& st) {
    std::string rec(layout().len, ' ');
    for (auto _ : st) {
        st.PauseTiming();
        std::string p = g.dir + "/append_bytes.bin";
        std::filesystem::remove(p);
        std::string buf;
        st.ResumeTiming();
        int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        uint64_t at = 0;
        for (uint32_t i = 0; i < g.ops; ++i) {
            buf += rec;
            // Writes go out once a mebibyte has gathered, and once more at the last record for
            // whatever remains. With records of 200 bytes a write happens after 5243 of them, so
            // 100000 records take 19 such writes and a final one for 383.
            if (buf.size() >= (1u << 20) || i + 1 == g.ops) {
                if (::pwrite(fd, buf.data(), buf.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(buf.size()))
                    std::abort();
                at += buf.size();
                buf.clear();
            }
        }
        ::close(fd);
    }
}

// ---------------------------------------------------------------- dates

std::vector<Date>& sampleDates() {
    // One date per table record, in the years 1990 to 2029, built once with a fixed seed.
    // BM_DateParts and its reference both go through this same list.
    static std::vector<Date> d = [] {
        std::vector<Date> out;
        std::mt19937_64 rng(5);
        for (uint32_t i = 0; i < g.records; ++i) out.push_back(Date::fromStorage(ymd(rng, 1990, 40)));
        return out;
    }();
    return d;
}

void BM_DateParts(benchmark::State& st) {
    const auto& dates = sampleDates();
    uint64_t sum = 0;
    for (auto _ : st)
        for (const Date& d : dates) sum += static_cast<uint64_t>(d.year() * 400 + d.month() * 31 + d.day());
    benchmark::DoNotOptimize(sum);
}

// One conversion of a day number into year, month and day per date (H. Hinnant's).
void BM_DatePartsRef(benchmark::State& st) {
    const auto& dates = sampleDates();
    uint64_t sum = 0;
    for (auto _ : st)
        for (const Date& d : dates) {
            // Moves the origin to 1 March of year 0, so that a leap day falls at the end of a
            // year. Day number 1 gives z = 306, then doy = 306, mp = 10 and dd = 1. Month 10
            // counted from March is January, and the year goes from 0 to 1: the result is 1
            // January of year 1.
            int z = d.days() + 306 - 1;
            // Division in C++ rounds toward zero. Subtracting 146096 from a negative z first makes
            // it round down, so doe stays between 0 and 146096.
            const int era = (z >= 0 ? z : z - 146096) / 146097;
            const int doe = z - era * 146097;
            // The corrections take out the leap days before dividing by 365. On the last day of an
            // era, 146096 / 365 would give 400, one too many; with them it is (146096 - 100 + 4 -
            // 1) / 365 = 399.
            const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
            int y = yoe + era * 400;
            const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            const int mp = (5 * doy + 2) / 153;
            const int dd = doy - (153 * mp + 2) / 5 + 1;
            const int m = mp + (mp < 10 ? 3 : -9);
            // January and February belong to the March-based year that began in the previous
            // calendar year, so they need one more.
            y += m <= 2;
            sum += static_cast<uint64_t>(y * 400 + m * 31 + dd);
        }
    benchmark::DoNotOptimize(sum);
}

// ---------------------------------------------------------------- refresh after others' appends

// Another process appends 100 records; the timed part is this handle's next refresh.
void BM_RefreshAfterAppends(benchmark::State& st) {
    // The appends go to a copy because they would change the record count of the generated table,
    // on which the other benchmarks rely. The copy is made once and keeps growing if the function
    // is called again.
    static const std::string copy = [] {
        std::string p = g.dir + "/REFRESH.DBF";
        std::filesystem::remove(p);
        Table::copyFile(g.table, p);
        return p;
    }();
    auto t = Table::open(copy, {true, false});
    // With an order present the refresh has to deal with the new keys too, not just with a larger
    // record count.
    t->createOrder("NOME");
    auto sample = sampleRecords(*t);
    // Taken from the open table rather than from g.records, since the copy may already hold
    // records from an earlier call of this function.
    const uint32_t before = t->recordCount();
    for (auto _ : st) {
        st.PauseTiming();
        pid_t pid = ::fork();
        if (pid == 0) {
            // The child appends through an engine and a handle of its own and leaves the inherited
            // ones alone. It ends with _exit, so it runs no destructors for the parent's objects
            // and does not print the parent's buffered output a second time.
            Engine mine;
            auto o = Table::open(copy, {true, false}, mine);
            for (int i = 0; i < 100; ++i)
                if (!o->append(sample[static_cast<size_t>(i) % sample.size()])) ::_exit(1);
            ::_exit(0);
        }
        int status = 0;
        // Waiting for the child before the clock starts again makes sure that its 100 appends are
        // over when refresh is timed. A refused append ends the child with 1, which shows up here
        // as a nonzero status.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || status != 0) st.SkipWithError("the appending process failed");
        st.ResumeTiming();
        t->refresh();
    }
    // The order must still be there and the count must have grown by 100 per pass: after 5 passes,
    // 500 more than before.
    if (t->orderCount() != 1 || t->recordCount() != before + 100 * st.iterations())
        st.SkipWithError("the refresh did not see the appended records");
}

// ---------------------------------------------------------------- syscall counts

void printCalls(const char* what, const Calls& c, double per) {
    // per is the number of operations the counts are divided by. Truncate calls are part of the
    // total but have no figure of their own, so the numbers in parentheses can add up to less than
    // the first one.
    std::printf("  %-26s %5.2f syscalls  (pread %.2f, pwrite %.2f, fcntl lock %.2f, fcntl unlock %.2f, size/stat %.2f)\n",
                what, static_cast<double>(c.total()) / per, static_cast<double>(c.read) / per,
                static_cast<double>(c.write) / per, static_cast<double>(c.lock) / per,
                static_cast<double>(c.unlock) / per, static_cast<double>(c.size + c.stamp) / per);
}

bool countSyscalls() {
    // Declared before the engine and the tables so that it is destroyed after them: their files
    // hold references to its counters.
    CountingVfs vfs;
    Engine engine;
    engine.setVfs(vfs);
    const uint32_t n = 1000;
    std::printf("\nSystem calls per operation (counted at the engine's file layer, %u operations each):\n", n);

    auto t = Table::open(g.table, {true, false}, engine);
    auto recs = randomRecnos(n, g.records, 13);
    Calls go, lock, put, unlock;
    auto add = [](Calls& acc, const Calls& x) {
        acc.read += x.read, acc.write += x.write, acc.size += x.size, acc.truncate += x.truncate;
        acc.lock += x.lock, acc.unlock += x.unlock, acc.stamp += x.stamp;
    };
    const Value note(std::string("VISTO"));
    for (uint32_t r : recs) {
        // A copy of the counters is taken between the steps, and the difference of two
        // neighbouring copies is charged to the step that ran between them. Nothing else may use
        // this vfs inside the loop.
        Calls a = vfs.calls;
        t->goTo(r);
        Calls b = vfs.calls;
        t->lockRecord();
        Calls c = vfs.calls;
        t->put("NOTE", note);
        Calls d = vfs.calls;
        t->unlockRecord();
        Calls e = vfs.calls;
        add(go, b - a);
        add(lock, c - b);
        add(put, d - c);
        add(unlock, e - d);
    }
    printCalls("goTo (positioning)", go, n);
    printCalls("lockRecord", lock, n);
    printCalls("put", put, n);
    printCalls("unlockRecord", unlock, n);

    t->createOrder("NOME");
    // Past the moment in which a fresh file stamp makes every refresh read the file again.
    ::usleep(100000);
    // One seek goes ahead of the snapshot, so that any work left over for the first one is not
    // spread over the 1000 that are counted.
    t->seek(Value(std::string("A")));
    const auto& names = keys().names;
    Calls s0 = vfs.calls;
    for (uint32_t r : recs) t->seek(Value(names[r - 1]));
    printCalls("seek", vfs.calls - s0, n);
    t.reset();

    auto a = Table::open(emptyTable("append_count"), {true, false}, engine);
    auto sample = sampleRecords(*a);
    Calls a0 = vfs.calls;
    for (uint32_t i = 0; i < n; ++i) a->append(sample[i % sample.size()]);
    const Calls appendCalls = vfs.calls - a0;
    printCalls("append (shared)", appendCalls, n);
    a.reset();

    auto m = Table::open(memoTable(), {true, false}, engine);
    const int memoField = m->structure().require("NOTE");
    // Counts the records really walked, because the memo table has g.ops records and may hold
    // fewer than n. With --ops=500 the figures are divided by 500.
    uint32_t memos = 0;
    m->goTop();
    Calls m0 = vfs.calls;
    for (; !m->eof() && memos < n; m->skip(), ++memos) benchmark::DoNotOptimize(m->get(memoField));
    const Calls memoCalls = vfs.calls - m0;
    printCalls("walk reading memos", memoCalls, memos);
    m.reset();

    // The unlock after a change writes the record, then the change tag that
    // lets other workstations' refreshes tell appends from changes.
    const bool ok = lock.total() <= 2 * n && unlock.total() <= 3 * n;
    std::printf("  target: lock <= 2 and unlock <= 3 syscalls: %s\n", ok ? "met" : "NOT MET");
    // The limit applies to the sum over the 1000 appends, 4000 calls, so a single append may take
    // more if others take fewer.
    const bool appendOk = appendCalls.total() <= 4 * n;
    std::printf("  target: a single shared append in <= 4 syscalls: %s\n", appendOk ? "met" : "NOT MET");
    // Only reads are compared here; size and stamp calls do not count against this target. Reads
    // of the table file do, since both files share the counters.
    const bool memoOk = memoCalls.read <= memos;
    std::printf("  target: at most one read per memo: %s\n", memoOk ? "met" : "NOT MET");
    return ok && appendOk && memoOk;
}

// ---------------------------------------------------------------- ratios

using bench::Collector;

// Prints one row per comparison from the collected times and returns whether the rows with a
// target met it. A time below zero stands for a benchmark that did not run.
bool printRatios(const Collector& c) {
    auto get = [&](const char* n) { return c.get(n); };
    bool all = true;
    std::printf("\nRatios (%u records of %zu bytes, %u operations):\n", g.records, layout().len, g.ops);
    // perOps: how many operations each figure covers; refOps: how many the reference's
    // figure covers when it differs (a refresh against one seek).
    auto row = [&](const char* label, const char* a, const char* b, double target, double perOps,
                   double refOps = 0) {
        double x = get(a), y = get(b);
        // Reduces the reference to one operation. If 100000 seeks took 200 ms, the refresh is
        // compared with 0.002 ms.
        if (refOps > 0 && y >= 0) y /= refOps;
        if (x < 0 || y < 0) {
            // Returns without touching all, so a run limited to some benchmarks is judged only on
            // the rows it can compute.
            std::printf("  %-36s n/a (not run)\n", label);
            return;
        }
        double r = x / y;
        std::printf("  %-36s %6.2fx   (%.3f ms vs %.3f ms", label, r, x * 1e3, y * 1e3);
        if (perOps > 0 && refOps == 0) std::printf("; %.2f us vs %.2f us per op", x / perOps * 1e6, y / perOps * 1e6);
        std::printf(")");
        // A target of 0 marks a row as information only: its ratio is printed but does not affect
        // the result.
        if (target > 0) {
            bool ok = r <= target;
            all = all && ok;
            std::printf("  target <= %gx: %s", target, ok ? "met" : "NOT MET");
        }
        std::printf("\n");
    };
    row("scan 3 fields / raw read", "scan_3_fields_typed", "raw_read", 3, 0);
    row("  the same through Value, by number", "scan_3_fields_by_number", "raw_read", 0, 0);
    row("  the same through Value, by name", "scan_3_fields", "raw_read", 0, 0);
    row("filtered count / raw read", "filtered_count", "raw_read", 3, 0);
    row("order on NOME (C 30) / std::sort", "order_text", "sort_text_keys", 2, 0);
    row("order on IMPORTO (N 14,2) / std::sort", "order_number", "sort_number_keys", 2, 0);
    row("order NOME + walk / std::sort", "walk_text", "sort_text_keys", 1.5, 0);
    row("order IMPORTO + walk / std::sort", "walk_number", "sort_number_keys", 1.5, 0);
    row("stock count / bare loop", "stock_count", "stock_count_ref", 1.5, 0);
    row("  the same / raw read", "stock_count", "raw_read", 0, 0);
    row("  bare loop / raw read", "stock_count_ref", "raw_read", 0, 0);
    row("memo walk / cat of dbf and dbt", "memo_read", "memo_raw_read", 3, g.ops);
    row("date y/m/d / one conversion", "date_parts", "date_parts_ref", 1, g.records);
    row("seek / lower_bound + pread", "seek", "seek_ref", 0, g.ops);
    row("append (shared) / raw syscalls", "append_shared", "append_ref", 0, g.ops);
    row("append (shared) / writing the bytes", "append_shared", "append_bytes_ref", 0, g.ops);
    row("batch append / writing the bytes", "append_batch", "append_bytes_ref", 4, g.ops);
    row("lock-put-unlock / raw syscalls", "lock_cycle", "lock_cycle_ref", 0, g.ops);
    row("refresh after 100 appends / one seek", "refresh_after_appends", "seek", 0, 1, g.ops);
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (envNumber("XBASE_BENCH_QUICK", 0)) {
        g.records = 100000;
        g.ops = 10000;
    }
    // The current value serves as the default, so a number from the environment overrides the
    // quick setting, and the command line flags read afterwards override both.
    g.records = envNumber("XBASE_BENCH_RECORDS", g.records);
    g.ops = envNumber("XBASE_BENCH_OPS", g.ops);
    if (!bench::initialize(argc, argv, {{"--records=", &g.records}, {"--ops=", &g.ops}})) return 1;
    // Zero would break the code further on: randomRecnos divides by the record count, and the
    // figures per operation divide by ops.
    if (g.records == 0 || g.ops == 0) {
        std::fprintf(stderr, "records and ops must be positive\n");
        return 1;
    }

    // XBASE_BENCH_DIR keeps the generated table between runs (for profiling).
    const char* keep = std::getenv("XBASE_BENCH_DIR");
    // An empty variable is treated like an unset one, here and at the cleanup, so a temporary
    // folder is used and removed at the end.
    if (keep && *keep) {
        g.dir = keep;
        std::filesystem::create_directories(g.dir);
    } else {
        g.dir = bench::makeTempDir("xbase_bench");
        if (g.dir.empty()) return 1;
    }
    g.table = g.dir + "/ANAGRA.DBF";
    std::filesystem::create_directories(g.dir + "/Indici");
    // Must come before the first createOrder on the global engine, so that its index files go to
    // this folder and not elsewhere.
    Engine::global().setIndexDir(g.dir + "/Indici");

    bool have = false;
    if (keep && std::filesystem::exists(g.table)) {
        try {
            // A kept table is used again only if it has the requested number of records. One that
            // cannot be opened throws, which leaves have false, and it is generated anew.
            have = Table::open(g.table, {true, true})->recordCount() == g.records;
        } catch (const std::exception&) {
        }
    }
    if (!have) {
        std::filesystem::remove(g.table);
        std::printf("Generating %u records in %s ...\n", g.records, g.dir.c_str());
        // Generating can take a while, and without the flush the message could sit in the buffer
        // until it is over.
        std::fflush(stdout);
        generate();
    }
    rawRead(g.table);  // warm the page cache
    keys();

    auto add = [](const char* name, auto&& fn, auto... args) { bench::add(name, 0.2, fn, args...); };
    // The names given here are the keys by which printRatios looks up its figures. Renaming one in
    // only one place turns its row into n/a.
    add("raw_read", BM_RawRead);
    add("scan_3_fields", BM_Scan3Fields);
    add("scan_3_fields_by_number", BM_Scan3FieldsByNumber);
    add("scan_3_fields_typed", BM_Scan3FieldsTyped);
    add("filtered_count", BM_FilteredCount);
    add("sort_text_keys", BM_SortNames);
    add("order_text", BM_OrderBuild, "NOME");
    add("sort_number_keys", BM_SortAmounts);
    add("order_number", BM_OrderBuild, "IMPORTO");
    add("seek_ref", BM_SeekRef);
    add("seek", BM_Seek);
    add("append_ref", BM_AppendRef);
    add("append_shared", BM_Append);
    add("lock_cycle_ref", BM_LockCycleRef);
    add("lock_cycle", BM_LockCycle);
    add("walk_text", BM_OrderWalk, "NOME");
    add("walk_number", BM_OrderWalk, "IMPORTO");
    add("stock_count_ref", BM_StockCountRef);
    add("stock_count", BM_StockCount);
    add("memo_raw_read", BM_MemoRawRead);
    add("memo_read", BM_MemoRead);
    add("append_bytes_ref", BM_AppendBytesRef);
    add("append_batch", BM_AppendBatch);
    add("date_parts_ref", BM_DatePartsRef);
    add("date_parts", BM_DateParts);
    add("refresh_after_appends", BM_RefreshAfterAppends);

    bool ratiosOk = bench::run(printRatios);
    // Called on a line of its own rather than inside the && below, so the system calls are counted
    // even when a ratio missed its target.
    bool callsOk = countSyscalls();
    benchmark::Shutdown();

    // Done before the folder goes, and needed most when it stays: a kept folder would otherwise
    // gather the index files of each run.
    Engine::global().deleteRunIndexFiles();
    if (!keep || !*keep) std::filesystem::remove_all(g.dir);
    std::printf("\n%s\n", ratiosOk && callsOk ? "All targets met." : "Some targets NOT met.");
    // A missed target shows in the printed text only; the exit status stays 0.
    return 0;
}
