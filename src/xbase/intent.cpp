#include "intent.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>

#include <unistd.h>

#include "error.h"
#include "io.h"
#include "path.h"
#include "table.h"

namespace xbase {

// The intent file:
//   0  "VLINTENT"
//   8  state: 'P' its other names are being made, 'R' ready, 'D' done
//   9  three zero bytes
//   12 body length, 32 bits little-endian
//   16 body: entry count; per entry kind 'U' (update) or 'A' (append),
//      table file name (16-bit length; a table in another folder goes by
//      its path from the intent's folder, "../Ddt/RIGHEDDT.DBF"),
//      record number, record bytes (32-bit length)
//   then a 32-bit FNV-1a sum of the body.
// A file that does not parse was being written when its writer died:
// nothing it names has been written yet.
// When the updated records lie in more than one folder, every path climbs
// to the folder that holds them all and goes down from there
// ("../Ordini/RIGORD.DBF", "../Dati/MAGAZZI.DBF"), so that from wherever one
// of its names is found the others are found too; when they lie in one
// folder the paths are as they always were (a bare name for a table beside
// the intent).

// What completing a change needs of a table's insides.
struct IntentAccess {
    static File& file(Table& t) { return *t.file_; }
    static uint32_t count(Table& t) {
        t.readHeader(false);
        return t.count_;
    }
    static void setCount(Table& t, uint32_t n) {
        t.count_ = n;
        t.writeHeaderCount();
    }
    static uint64_t offset(const Table& t, uint32_t recno) { return t.recordOffset(recno); }
    // After a record written in place: the handle's caches and the change tag
    // that tells other workstations to read the table again.
    static void written(Table& t, uint32_t recno, const char* bytes) {
        t.noteRecord(recno, bytes);
        t.markChanged();
    }
    static size_t length(const Table& t) { return static_cast<size_t>(t.structure_.recordLength()); }
};

struct Intent::Entry {
    Table* table;
    bool append;
    uint32_t recno;     // the record (update) or its place (append, at commit)
    std::string bytes;  // the record's bytes, deletion flag first
    std::shared_ptr<Record> record;  // an append's record until its memos are written
};

namespace {

constexpr char kMagic[8] = {'V', 'L', 'I', 'N', 'T', 'E', 'N', 'T'};
constexpr uint64_t kStateOffset = 8;
constexpr size_t kHeader = 16;
constexpr uint64_t kLockBase = 1000000000ull;  // as the table's lock layout
constexpr std::string_view kSpareSuffix = ".spare";

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
uint32_t get32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}
uint32_t fnv1a(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 16777619u;
    }
    return h;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Parsed {
    struct E {
        bool append;
        std::string table;  // file name in the folder, or path from it
        uint32_t recno;
        std::string bytes;
    };
    char state = 0;
    std::vector<E> entries;
    std::string raw;  // the whole file, to tell another intent of the same name apart
};

std::string encode(char state, const std::vector<Parsed::E>& entries) {
    std::string body;
    put32(body, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        body += e.append ? 'A' : 'U';
        body += static_cast<char>(e.table.size() & 0xFF);
        body += static_cast<char>(e.table.size() >> 8);
        body += e.table;
        put32(body, e.recno);
        put32(body, static_cast<uint32_t>(e.bytes.size()));
        body += e.bytes;
    }
    std::string out(kMagic, sizeof kMagic);
    out += state;
    out.append(3, '\0');
    put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    put32(out, fnv1a(body.data(), body.size()));
    return out;
}

// Reads an intent; nullopt-like (state 0) when it is missing or does not parse.
bool readIntent(Engine& engine, const std::string& path, Parsed& p, bool& missing) {
    missing = false;
    auto f = engine.vfs().open(path, false);
    if (!f) {
        missing = true;
        return false;
    }
    const int64_t size = f->size();
    if (size < static_cast<int64_t>(kHeader + 4) || size > (64 << 20)) return false;
    p.raw.assign(static_cast<size_t>(size), '\0');
    try {
        readExact(*f, 0, p.raw.data(), p.raw.size(), path);
    } catch (const Error&) {
        return false;
    }
    const std::string& r = p.raw;
    if (std::memcmp(r.data(), kMagic, sizeof kMagic) != 0) return false;
    p.state = r[kStateOffset];
    const uint32_t len = get32(r.data() + 12);
    // A spare written again with a shorter intent keeps older bytes after it.
    if (static_cast<uint64_t>(len) + kHeader + 4 > r.size()) return false;
    const char* body = r.data() + kHeader;
    if (fnv1a(body, len) != get32(body + len)) return false;
    size_t at = 0;
    auto need = [&](size_t n) { return at + n <= len; };
    if (!need(4)) return false;
    const uint32_t n = get32(body);
    at = 4;
    for (uint32_t i = 0; i < n; ++i) {
        if (!need(3)) return false;
        Parsed::E e;
        e.append = body[at] == 'A';
        const size_t nameLen = static_cast<unsigned char>(body[at + 1]) | static_cast<unsigned char>(body[at + 2]) << 8;
        at += 3;
        if (!need(nameLen + 8)) return false;
        e.table.assign(body + at, nameLen);
        at += nameLen;
        e.recno = get32(body + at);
        const uint32_t bytes = get32(body + at + 4);
        at += 8;
        if (!need(bytes)) return false;
        e.bytes.assign(body + at, bytes);
        at += bytes;
        p.entries.push_back(std::move(e));
    }
    return p.state == 'P' || p.state == 'R' || p.state == 'D';
}

std::vector<std::string> parts(const std::string& p) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= p.size()) {
        const size_t slash = p.find('/', at);
        const std::string c = p.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (!c.empty() && c != ".") out.push_back(c);
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return out;
}

bool absolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

// How many leading folders `a` and `b` share.
size_t shared(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

// `path` as seen from `folder`: the bare file name beside it, otherwise
// through "..", so that the installation may be moved whole. With `root`
// (how many leading folders of `folder` to keep) it climbs to that folder
// first, whatever `path` shares with `folder` below it.
std::string relativeTo(const std::string& folder, const std::string& path, size_t root = SIZE_MAX) {
    const std::string dir = dirName(path);
    if (absolute(folder) != absolute(dir))
        throw Error(ErrorCode::Invalid, path + ": tabella fuori dall'installazione della modifica");
    if (root == SIZE_MAX && dir == folder) return fileName(path);
    const std::vector<std::string> from = parts(folder), to = parts(dir);
    const size_t common = std::min(root, shared(from, to));
    std::string out;
    for (size_t i = common; i < from.size(); ++i) out += "../";
    for (size_t i = common; i < to.size(); ++i) out += to[i] + "/";
    return out + fileName(path);
}

bool tryLock(Engine& engine, File& f, uint64_t offset, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) engine.clock().sleepMs(engine.lockPolicy().intervalMs);
        if (f.lock(LockKind::Write, offset, 1)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- the writer

Intent::Intent(Engine& engine) : engine_(engine) {}
Intent::~Intent() = default;

bool Intent::empty() const { return entries_.empty(); }

size_t Intent::appends() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.append; }));
}

void Intent::update(Table& t) {
    t.requireChangeable(true);
    // Memo texts go to new blocks now, so that the record's bytes name them.
    for (auto& [i, text] : t.pendingMemos_) codec::putMemoBlock(t.structure_[i], t.rec_.data(), t.memo_->write(text));
    t.pendingMemos_.clear();
    for (Entry& e : entries_)
        if (!e.append && e.table == &t) {
            e.bytes = t.rec_;
            return;
        }
    entries_.push_back({&t, false, t.recno_, t.rec_, nullptr});
}

void Intent::append(Table& t, const Record& r) {
    t.requireChangeable(false);
    entries_.push_back({&t, true, 0, {}, std::make_shared<Record>(r)});
}

uint32_t Intent::appended(size_t i) const { return i < appended_.size() ? appended_[i] : 0; }

void Intent::revert() {
    for (Entry& e : entries_)
        if (!e.append && !e.table->eof_ && e.table->recno_ == e.recno) e.table->discard();
}

bool Intent::commit() {
    try {
        if (write()) return true;
    } catch (...) {
        revert();
        throw;
    }
    revert();
    return false;
}

bool Intent::write() {
    appended_.clear();
    refused_.clear();
    const auto first = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.append; });
    if (first == entries_.end())
        throw Error(ErrorCode::Invalid, "modifica di più record senza un record bloccato che la nomini");
    const std::string folder = dirName(first->table->path());
    // Updated records in other folders: every path through the folder that holds them all.
    size_t root = SIZE_MAX;
    for (const Entry& e : entries_)
        if (!e.append && dirName(e.table->path()) != folder) root = parts(folder).size();
    if (root != SIZE_MAX)
        for (const Entry& e : entries_) root = std::min(root, shared(parts(folder), parts(dirName(e.table->path()))));

    // The append locks, one per table, so that every new record knows its place.
    std::vector<Table*> appendTables;
    for (const Entry& e : entries_)
        if (e.append && std::find(appendTables.begin(), appendTables.end(), e.table) == appendTables.end())
            appendTables.push_back(e.table);
    std::vector<Table*> held;
    struct Release {
        std::vector<Table*>& held;
        ~Release() {
            for (Table* t : held) t->file_->unlock(kLockBase, 1);
        }
    } release{held};
    std::map<Table*, uint32_t> next;
    for (Table* t : appendTables) {
        t->flush();
        if (t->options_.shared) {
            if (!engine_.retry([&] { return t->file_->lock(LockKind::Write, kLockBase, 1); })) {
                refused_ = t->path_;
                return false;
            }
            held.push_back(t);
        }
        t->readCountForAppend();
        if (t->count_ + 1 >= kLockBase - 1) throw Error(ErrorCode::Invalid, t->path_ + ": troppi record");
        next[t] = t->count_ + 1;
    }
    for (Entry& e : entries_) {
        if (!e.append) continue;
        e.table->writeMemos(*e.record);
        e.bytes = e.record->bytes_;
        e.bytes[0] = ' ';
        e.recno = next[e.table]++;
        appended_.push_back(e.recno);
    }

    // The intent: written whole into the first table's spare file, which
    // then gets every name it goes by (a new name costs less than a new file).
    std::vector<Parsed::E> list;
    std::vector<std::string> names;  // one per updated record, beside its table; the first its own
    for (const Entry& e : entries_) {
        list.push_back({e.append, relativeTo(folder, e.table->path(), root), e.recno, e.bytes});
        if (!e.append) names.push_back(dirName(e.table->path()) + "/" + intent_detail::nameFor(e.table->path(), e.recno));
    }
    const bool several = names.size() > 1;
    Vfs& vfs = engine_.vfs();
    Table& owner = *first->table;
    if (!owner.intentSpare_) {
        static std::atomic<unsigned> made{0};
        // The process id too: a forked process keeps its parent's run id and counter.
        const std::string path = folder + "/~" + engine_.runId() + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(made.fetch_add(1)) + std::string(kSpareSuffix);
        auto f = vfs.create(path);
        if (!f) throw Error(ErrorCode::Io, path + ": impossibile scrivere la modifica (" + std::strerror(errno) + ")");
        f->lock(LockKind::Write, 0, 1);  // held while this run lives
        owner.intentSpare_ = std::move(f);
        owner.intentSparePath_ = path;
    }
    File& f = *owner.intentSpare_;
    const std::string& spare = owner.intentSparePath_;
    const std::string content = encode(several ? 'P' : 'R', list);
    writeExact(f, 0, content.data(), content.size(), spare);
    size_t linked = 0;
    try {
        for (const std::string& n : names) {
            if (!vfs.link(spare, n))
                throw Error(ErrorCode::Io, n + ": impossibile scrivere la modifica (" + std::strerror(errno) + ")");
            ++linked;
        }
        if (several) writeExact(f, kStateOffset, "R", 1, spare);

        // The records.
        for (const Entry& e : entries_) {
            if (e.append) continue;
            Table& t = *e.table;
            if (!t.eof_ && t.recno_ == e.recno) {
                t.rec_ = e.bytes;
                t.writeCurrent();
            } else {
                writeExact(*t.file_, t.recordOffset(e.recno), e.bytes.data(), e.bytes.size(), t.path_);
                t.keepOrdersCurrent(e.recno, e.bytes.data(), false);
                IntentAccess::written(t, e.recno, e.bytes.data());
            }
        }
        for (Table* t : appendTables) {
            std::string run;
            const uint32_t from = t->count_ + 1;
            for (const Entry& e : entries_)
                if (e.append && e.table == t) run += e.bytes;
            run += '\x1A';
            writeExact(*t->file_, t->recordOffset(from), run.data(), run.size(), t->path_);
            t->count_ = next[t] - 1;
            t->writeHeaderCount();
            const auto len = static_cast<size_t>(t->structure_.recordLength());
            for (uint32_t r = from; r <= t->count_; ++r) {
                t->noteRecord(r, run.data() + static_cast<size_t>(r - from) * len);
                t->keepOrdersCurrent(r, run.data() + static_cast<size_t>(r - from) * len, true);
            }
        }

        // Done: the intent goes, every name of it.
        if (several) writeExact(f, kStateOffset, "D", 1, spare);
        for (size_t i = names.size(); i-- > 0;) vfs.remove(names[i]);
    } catch (...) {
        // Names left for whoever completes it keep this content: the spare is not written again.
        if (linked) {
            vfs.remove(spare);
            owner.intentSpare_.reset();
        }
        throw;
    }
    return true;
}

// ---------------------------------------------------------------- completing what a gone run left

namespace intent_detail {

std::string nameFor(const std::string& tablePath, uint32_t recno) {
    return upperAscii(fileName(tablePath)) + "." + std::to_string(recno) + ".int";
}

namespace {

// "MAGAZZI.DBF.17.int" -> "MAGAZZI.DBF", 17.
bool splitName(const std::string& name, std::string& table, uint32_t& recno) {
    if (name.size() < 7 || name.compare(name.size() - 4, 4, ".int") != 0) return false;
    const std::string stem = name.substr(0, name.size() - 4);
    const auto dot = stem.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size()) return false;
    uint64_t v = 0;
    for (size_t i = dot + 1; i < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9') return false;
        v = v * 10 + static_cast<uint64_t>(stem[i] - '0');
        if (v >= kLockBase) return false;
    }
    if (v == 0) return false;
    table = stem.substr(0, dot);
    recno = static_cast<uint32_t>(v);
    return true;
}

// The tables of one recovery, each opened once, and every lock it takes.
class Recovery {
public:
    Recovery(Engine& engine, int attempts) : engine_(engine), attempts_(attempts) {}
    ~Recovery() {
        for (auto& [t, r] : locks_) IntentAccess::file(*t).unlock(kLockBase + r, 1);
    }

    // nullptr when the table cannot be opened (gone, or held exclusively).
    Table* table(const std::string& path) {
        // One handle per file however its path was spelt: two would refuse each other's locks.
        const std::string key = upperAscii(resolvePath(path));
        auto it = tables_.find(key);
        if (it != tables_.end()) return it->second.get();
        std::unique_ptr<Table> t;
        try {
            t = Table::open(path, {true, false}, engine_);
        } catch (const Error&) {
            return nullptr;
        }
        return (tables_[key] = std::move(t)).get();
    }
    // A record lock (or with recno 0 the append lock), held until the end.
    bool lock(Table& t, uint32_t recno) {
        for (const auto& [held, r] : locks_)
            if (held == &t && r == recno) return true;
        if (!tryLock(engine_, IntentAccess::file(t), kLockBase + recno, attempts_)) return false;
        locks_.emplace_back(&t, recno);
        return true;
    }

private:
    Engine& engine_;
    int attempts_;
    std::map<std::string, std::unique_ptr<Table>> tables_;
    std::vector<std::pair<Table*, uint32_t>> locks_;
};

// Where the tables of an intent found as `name` in `folder` are: the entry
// that name stands for tells how far its path climbs and which folders it
// goes down through, and so the folder every path of the intent starts from.
// False when that entry's folders are not the ones it was found in.
bool locate(const Parsed& p, const std::string& folder, const std::string& tableFile, uint32_t recno,
            std::vector<std::string>& paths, size_t& self) {
    const std::vector<std::string> here = parts(folder);
    auto climbs = [](const std::vector<std::string>& c) {
        size_t n = 0;
        while (n < c.size() && c[n] == "..") ++n;
        return n;
    };
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const Parsed::E& e = p.entries[i];
        if (e.append || e.recno != recno || upperAscii(fileName(e.table)) != upperAscii(tableFile)) continue;
        const std::vector<std::string> c = parts(dirName(e.table));
        const size_t up = climbs(c);
        const size_t down = c.size() - up;
        if (down > here.size()) continue;
        bool same = true;
        for (size_t j = 0; j < down && same; ++j) same = upperAscii(c[up + j]) == upperAscii(here[here.size() - down + j]);
        if (!same) continue;
        std::string base = folder;
        for (size_t j = 0; j < down; ++j) base = dirName(base);
        paths.clear();
        for (const Parsed::E& o : p.entries) {
            std::vector<std::string> oc = parts(o.table);
            if (climbs(oc) < up) return false;
            std::string rest;
            for (size_t j = up; j < oc.size(); ++j) rest += (rest.empty() ? "" : "/") + oc[j];
            paths.push_back(resolvePath(base, rest));
        }
        self = i;
        return true;
    }
    return false;
}

void applyUpdate(Table& t, const Parsed::E& e) {
    if (e.recno > IntentAccess::count(t) || e.bytes.size() != IntentAccess::length(t)) return;
    writeExact(IntentAccess::file(t), IntentAccess::offset(t, e.recno), e.bytes.data(), e.bytes.size(), t.path());
    IntentAccess::written(t, e.recno, e.bytes.data());
}

// Under the append lock: the record stays where its intent placed it when
// it is there already, goes there when the count stops just before it, and
// otherwise (others appended over a place never counted) goes at the end.
void applyAppend(Table& t, const Parsed::E& e) {
    const size_t len = IntentAccess::length(t);
    if (e.bytes.size() != len) return;
    const uint32_t count = IntentAccess::count(t);
    File& f = IntentAccess::file(t);
    if (e.recno <= count) {
        std::string there(len, '\0');
        readExact(f, IntentAccess::offset(t, e.recno), there.data(), len, t.path());
        if (there == e.bytes) return;
    }
    // Either way the next place after the count: the intended one when the count stops just before it.
    const uint32_t place = count + 1;
    std::string buf = e.bytes + '\x1A';
    writeExact(f, IntentAccess::offset(t, place), buf.data(), buf.size(), t.path());
    IntentAccess::setCount(t, place);
}

}  // namespace

bool recoverNamed(const std::string& folder, const std::string& name, Engine& engine, int attempts) {
    std::string tableFile;
    uint32_t recno = 0;
    if (!splitName(name, tableFile, recno)) return true;  // not one of ours
    Vfs& vfs = engine.vfs();
    const std::string path = folder + "/" + name;
    Recovery rec(engine, attempts);
    Table* primary = rec.table(resolvePath(folder, tableFile));
    if (!primary) return false;
    // Holding the record an intent is named after, whoever wrote it is gone.
    if (!rec.lock(*primary, recno)) return false;
    Parsed p;
    bool missing = false;
    if (!readIntent(engine, path, p, missing)) {
        if (!missing) vfs.remove(path);  // its writer died writing it: nothing else was written
        return true;
    }
    std::vector<std::string> paths;
    size_t self = SIZE_MAX;
    if (!locate(p, folder, tableFile, recno, paths, self)) {
        // Not a name this intent goes by here: read as beside its tables.
        paths.clear();
        for (const auto& e : p.entries) paths.push_back(resolvePath(folder, e.table));
    }
    // Every lock it was written under, so that no one else is completing it.
    for (size_t i = 0; i < p.entries.size(); ++i) {
        Table* t = rec.table(paths[i]);
        if (!t || !rec.lock(*t, p.entries[i].append ? 0 : p.entries[i].recno)) return false;
    }
    size_t updates = 0;
    for (const auto& e : p.entries) updates += e.append ? 0 : 1;
    if (p.state == 'R') {
        for (size_t i = 0; i < p.entries.size(); ++i) {
            Table& t = *rec.table(paths[i]);
            if (p.entries[i].append)
                applyAppend(t, p.entries[i]);
            else
                applyUpdate(t, p.entries[i]);
        }
        if (updates > 1) {
            auto f = vfs.open(path, true);
            if (f) writeExact(*f, kStateOffset, "D", 1, path);
        }
    }
    // Its other names, each beside its table, where they are still its own (not some later intent's).
    for (size_t i = 0; i < p.entries.size(); ++i) {
        const Parsed::E& e = p.entries[i];
        if (e.append || i == self) continue;
        const std::string n = dirName(paths[i]) + "/" + nameFor(e.table, e.recno);
        if (self == SIZE_MAX && upperAscii(n) == upperAscii(path)) continue;
        Parsed other;
        bool gone = false;
        if (readIntent(engine, n, other, gone)) {
            if (other.entries.size() == p.entries.size() &&
                std::equal(other.entries.begin(), other.entries.end(), p.entries.begin(),
                           [](const Parsed::E& a, const Parsed::E& b) {
                               return a.append == b.append && a.table == b.table && a.recno == b.recno &&
                                      a.bytes == b.bytes;
                           }))
                vfs.remove(n);
        }
    }
    vfs.remove(path);
    return true;
}

std::vector<std::string> namesForTable(const std::string& tablePath, Engine& engine) {
    const std::string prefix = upperAscii(fileName(tablePath)) + ".";
    std::vector<std::string> out;
    for (const std::string& n : engine.vfs().list(dirName(tablePath))) {
        std::string table;
        uint32_t recno = 0;
        if (n.compare(0, prefix.size(), prefix) == 0 && splitName(n, table, recno) &&
            table.size() + 1 == prefix.size())
            out.push_back(n);
    }
    return out;
}

}  // namespace intent_detail

int recoverIntents(const std::string& folder, Engine& engine) {
    int done = 0;
    Vfs& vfs = engine.vfs();
    for (const std::string& n : vfs.list(folder)) {
        // A spare nobody holds belongs to a run that is gone.
        if (n.size() > kSpareSuffix.size() && n.compare(n.size() - kSpareSuffix.size(), kSpareSuffix.size(), kSpareSuffix) == 0) {
            auto f = vfs.open(folder + "/" + n, true);
            if (f && f->lock(LockKind::Write, 0, 1)) vfs.remove(folder + "/" + n);
            continue;
        }
        std::string table;
        uint32_t recno = 0;
        if (!intent_detail::splitName(n, table, recno) || !engine.vfs().exists(folder + "/" + n)) continue;
        // A live writer holds its locks: tried once, its intent is left to it.
        if (intent_detail::recoverNamed(folder, n, engine, 1)) ++done;
    }
    return done;
}

}  // namespace xbase
