// Bulk operations: appends from other tables and text files, copies, sorts,
// totals, lists.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <tuple>

#include "error.h"
#include "path.h"
#include "table.h"
#include "text.h"

namespace xbase {

// Appends records with their memo texts and returns the number of the first one, or 0 when the
// list is empty or the lock is refused. Layouts are compared before anything is written, so one
// foreign record in the middle stops the whole batch.
uint32_t Table::appendBatch(const std::vector<Record>& records) {
    requireChangeable(false);
    // Remembers the last structure found equal, so a run of records from one handle has its fields
    // compared once.
    const Structure* checked = &structure_;
    for (const Record& r : records) {
        if (&r.structure() == checked) continue;
        // A record of another handle of the same table is fine; any other layout is not.
        const auto& a = r.structure().fields();
        const auto& b = structure_.fields();
        bool same = a.size() == b.size();
        for (size_t i = 0; same && i < a.size(); ++i)
            same = a[i].name == b[i].name && a[i].type == b[i].type && a[i].width == b[i].width &&
                   a[i].decimals == b[i].decimals;
        if (!same) throw Error(ErrorCode::Invalid, path_ + ": record di un'altra struttura");
        checked = &r.structure();
    }
    // Memo texts travel beside the bytes, because their blocks are to be stored only once the
    // append lock is held.
    return appendRecords(
        records.size(), [&](size_t i) -> const std::string& { return records[i].bytes_; }, &records);
}

// Appends rows given as bytes alone, so the block numbers of memo fields must already be in them.
// Unlike appendBatch it returns how many were added, and it turns a refused lock into an
// exception.
uint32_t Table::appendRaw(std::vector<std::string>& records) {
    if (records.empty()) return 0;
    requireChangeable(false);
    const uint32_t first =
        appendRecords(records.size(), [&](size_t i) -> const std::string& { return records[i]; }, nullptr);
    if (first == 0) throw Error(ErrorCode::LockRefused, path_ + ": aggiunta di record rifiutata, tabella in uso");
    return static_cast<uint32_t>(records.size());
}

// Does the work for both appends: takes the lock, re-reads the count, stores memos, writes the
// rows in chunks, then updates the orders and moves to the last new record. Returns the first new
// record number; 0 means nothing to add or a refused lock, with no row written.
uint32_t Table::appendRecords(size_t count, const std::function<const std::string&(size_t)>& recordAt,
                              const std::vector<Record>* memoSource) {
    if (count == 0) return 0;
    // Records are laid end to end in the writes: one of another length would shift every one after it.
    for (size_t i = 0; i < count; ++i)
        if (recordAt(i).size() != static_cast<size_t>(structure_.recordLength()))
            throw Error(ErrorCode::Invalid, path_ + ": record di lunghezza diversa da quella della tabella");
    flush();
    const bool shared = options_.shared;
    // In shared mode one locked byte at kLockBase keeps appenders apart; without it two of them
    // could write to the same record numbers.
    if (shared && !engine_.retry([&] { return file_->lock(LockKind::Write, kLockBase, 1); })) return 0;
    struct Release {
        File& f;
        bool on;
        ~Release() {
            if (on) f.unlock(kLockBase, 1);
        }
    } release{*file_, shared};
    // Has to follow the lock: another user may have appended since the count was last read, and
    // the new record numbers start from it.
    readCountForAppend();
    const auto len = static_cast<size_t>(structure_.recordLength());
    const uint32_t first = count_ + 1;
    // The sum is taken in 64 bits, so a large count cannot wrap around and pass the check.
    if (static_cast<uint64_t>(count_) + count >= kLockBase - 1) throw Error(ErrorCode::Invalid, path_ + ": troppi record");
    // Memo pointers by record: (record, field, block), in record order.
    std::vector<std::tuple<size_t, int, uint32_t>> memoAt;
    if (memoSource && memo_) {
        // Under the append lock: a refused memo file stores no blocks that no record points to.
        std::vector<std::string_view> texts;
        for (size_t i = 0; i < memoSource->size(); ++i)
            for (const auto& [field, text] : (*memoSource)[i].memos_) {
                texts.push_back(text);
                memoAt.emplace_back(i, field, 0);
            }
        if (!texts.empty()) {
            // Blocks come back in the order of the texts, so blocks[k] belongs to memoAt[k].
            const std::vector<uint32_t> blocks = memo_->writeAll(texts);
            for (size_t k = 0; k < blocks.size(); ++k) std::get<2>(memoAt[k]) = blocks[k];
        }
    }
    std::vector<std::string> orderKeysFrom;  // the records as written, for the orders
    const bool keepForOrders = !orders_.empty();
    if (keepForOrders) orderKeysFrom.reserve(count);
    std::string buf, last;
    uint32_t written = 0;
    // Writes the buffered rows with the end-of-file mark behind them. The next call starts at the
    // offset of that mark and overwrites it, so only the last one stays.
    auto put = [&] {
        if (buf.empty()) return;
        uint32_t n = static_cast<uint32_t>(buf.size() / len);
        buf += '\x1A';
        writeExact(*file_, recordOffset(first + written), buf.data(), buf.size(), path_);
        written += n;
        // The count goes up only over records that are wholly in the file.
        count_ = first + written - 1;
        writeHeaderCount();
        buf.clear();
    };
    // The largest whole number of records within 1 MiB, but at least one: with 300-byte records,
    // 1048576 / 300 = 3495 records, or 1048500 bytes.
    const size_t chunk = std::max<size_t>(len, (size_t{1} << 20) / len * len);
    buf.reserve(std::min(chunk, count * len) + 1);
    size_t m = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = buf.size();
        buf += recordAt(i);
        char* rec = buf.data() + at;
        // Clears the deletion mark, so a copy of a deleted record is appended as a live one.
        rec[0] = ' ';
        // memoAt is in record order, so one cursor is enough: it stops at the first entry of a
        // later record.
        for (; m < memoAt.size() && std::get<0>(memoAt[m]) == i; ++m)
            codec::putMemoBlock(structure_[std::get<1>(memoAt[m])], rec, std::get<2>(memoAt[m]));
        // Copies are needed, since put() empties the buffer before the orders are updated.
        if (keepForOrders) orderKeysFrom.emplace_back(rec, len);
        if (i + 1 == count) last.assign(rec, len);
        if (buf.size() >= chunk) put();
    }
    put();
    if (keepForOrders) keepOrdersAppended(first, orderKeysFrom);
    loadCurrent(count_, last.data());
    return first;
}

// Creates an empty table with the same fields in the same order. sortTo and totalTo count on this
// when they carry raw record bytes over.
void Table::createLike(const std::string& destPath) const {
    std::vector<FieldDef> defs;
    for (const auto& f : structure_.fields()) defs.push_back({f.name, f.type, f.width, f.decimals});
    Table::create(destPath, defs, engine_);
}

namespace {

// Copies a source record into a destination record, field by field by name.
class FieldMap {
public:
    // Pairs fields once by name, so their order may differ between the tables. Source fields
    // unknown to the destination are ignored, and destination fields absent from the source are
    // not touched by copy().
    FieldMap(const Structure& from, const Structure& to) {
        for (int i = 0; i < to.count(); ++i) {
            int j = from.indexOf(to[i].name);
            if (j >= 0) pairs_.push_back({j, i});
        }
    }
    template <typename MemoRead>
    void copy(const Structure& from, const char* src, Record& dst, MemoRead memo) const {
        for (auto [j, i] : pairs_) {
            const Field& f = from[j];
            const Field& t = dst.structure()[i];
            if (f.type == 'M') {
                if (t.type == 'M' || t.type == 'C') dst.set(i, memo(j, src));
                continue;
            }
            Value v;
            switch (f.valueType()) {
                case Type::Number:
                    // Skipping a blank number leaves the destination field alone instead of
                    // storing 0.
                    if (codec::isBlank(f, src)) continue;
                    v = codec::number(f, src);
                    break;
                case Type::Date: v = codec::date(f, src); break;
                case Type::Logical: v = codec::logical(f, src); break;
                default: v = std::string(codec::text(f, src)); break;
            }
            // A value of another type is dropped, not converted: a character "12" does not fill a
            // numeric field. A memo destination is tried with any value.
            if (v.type() == t.valueType() || t.type == 'M') dst.set(i, v);
        }
    }

private:
    std::vector<std::pair<int, int>> pairs_;
};

// Compiles an optional filter. Callers do this before creating a destination file, so a condition
// that is not logical fails with nothing yet created.
Expr compileCondition(std::string_view text, const Structure& s, std::vector<Value> params) {
    if (text.empty()) return Expr();
    Expr e = Expr::compile(text, s, std::move(params));
    if (e.type() != Type::Logical) throw Error(ErrorCode::TypeMismatch, "la condizione non è logica: " + std::string(text), 0);
    return e;
}

}  // namespace

// Appends the visible records of another table that pass the condition, whose names refer to the
// source's fields, and returns how many were added. Rows are gathered in memory first, so reading
// does not run into the new records even when the source is this same table.
uint32_t Table::appendFrom(const std::string& sourcePath, std::string_view condition, std::vector<Value> params) {
    requireChangeable(false);
    auto src = Table::open(sourcePath, {true, true}, engine_);
    Expr cond = compileCondition(condition, src->structure(), std::move(params));
    FieldMap map(src->structure(), structure_);
    std::vector<std::string> out;
    Table* s = src.get();
    auto memoRead = [s](int j, const char* b) {
        return s->memo_ ? s->memo_->read(s->structure_[j], b) : std::string();
    };
    src->forEachVisible([&](uint32_t, const char* b) {
        RecordView v{&s->structure_, b, {}};
        if (s->memo_) v.memo = [&](int j) { return memoRead(j, b); };
        if (!cond.test(v)) return true;
        Record r(structure_);
        map.copy(s->structure_, b, r, memoRead);
        // Has to come before the bytes are taken, because appendRaw gets no memo texts to store.
        writeMemos(r);
        out.push_back(r.bytes_);
        return true;
    });
    return appendRaw(out);
}

// Loads fixed-width lines: each field but the memos takes as many columns as its width, with no
// separators. With a 5-wide character field and a 6-wide number, "AB   12.50" gives "AB" and
// 12.50.
uint32_t Table::appendFromText(const std::string& textPath) {
    requireChangeable(false);
    std::ifstream in(textPath, std::ios::binary);
    if (!in) throw Error(ErrorCode::NotFound, textPath + ": file di testo non trovato");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line == "\x1A") continue;
        std::string rec(static_cast<size_t>(structure_.recordLength()), ' ');
        size_t at = 0;
        for (const auto& f : structure_.fields()) {
            if (f.type == 'M') continue;
            std::string_view piece;
            if (at < line.size()) piece = std::string_view(line).substr(at, static_cast<size_t>(f.width));
            at += static_cast<size_t>(f.width);
            switch (f.type) {
                case 'N':
                case 'F': {
                    auto d = Decimal::parse(piece);
                    // Decimal::parse reads blanks as zero, so the trim test is what keeps a blank
                    // column blank. Text that is no number also leaves the field blank.
                    if (d && !trim(piece).empty()) codec::put(f, rec.data(), *d);
                    break;
                }
                case 'D': codec::put(f, rec.data(), Date::fromStorage(piece)); break;
                case 'L': {
                    char c = piece.empty() ? ' ' : upper1252(piece[0]);
                    // Either case is accepted, and S counts as true like Y and T; any other
                    // character leaves the field blank.
                    if (c == 'T' || c == 'Y' || c == 'S') rec[static_cast<size_t>(f.offset)] = 'T';
                    else if (c == 'F' || c == 'N') rec[static_cast<size_t>(f.offset)] = 'F';
                    break;
                }
                default:
                    // A short line leaves the fields past its end blank (and an empty piece has no bytes).
                    if (!piece.empty()) std::memcpy(rec.data() + f.offset, piece.data(), piece.size());
                    break;
            }
        }
        out.push_back(std::move(rec));
    }
    return appendRaw(out);
}

uint32_t Table::copyTo(const std::string& destPath, std::string_view condition, std::vector<Value> params) {
    return sortTo(destPath, {}, condition, std::move(params));
}

// Writes the visible records that pass the condition to a new table, ordered by the keys, and
// returns their number. Without keys the rows keep the order in which they were visited, which is
// what copyTo uses.
uint32_t Table::sortTo(const std::string& destPath, const std::vector<std::string>& keys, std::string_view condition,
                       std::vector<Value> params) {
    Expr cond = compileCondition(condition, structure_, std::move(params));
    std::vector<Order> keyOrders;
    for (const auto& k : keys) {
        int i = structure_.require(k);
        keyOrders.emplace_back(structure_[i], i, structure_[i].name);
    }
    struct Row {
        std::string key;
        std::string bytes;
    };
    std::vector<Row> rows;
    const auto len = static_cast<size_t>(structure_.recordLength());
    forEachVisible([&](uint32_t, const char* b) {
        RecordView v{&structure_, b, {}};
        if (memo_) v.memo = [&](int j) { return memo_->read(structure_[j], b); };
        if (!cond.test(v)) return true;
        Row row;
        // Joins the encoded keys at fixed widths, so one byte comparison orders by the first key
        // and then by the next: with widths 4 and 3, bytes 0-3 decide before bytes 4-6.
        for (const auto& o : keyOrders) {
            std::string k(static_cast<size_t>(o.keyWidth()), '\0');
            o.encode(b, k.data());
            row.key += k;
        }
        row.bytes.assign(b, len);
        rows.push_back(std::move(row));
        return true;
    });
    // A stable sort keeps records with equal keys in the order they were visited.
    if (!keys.empty())
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    createLike(destPath);
    auto dest = Table::open(destPath, {false, false}, engine_);
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (auto& row : rows) {
        // Block numbers in the copied bytes belong to this table's memo file, so each text is read
        // from here and stored again in the destination's file.
        if (memo_) {
            Record r(dest->structure_);
            r.bytes_ = row.bytes;
            for (int i = 0; i < structure_.count(); ++i)
                if (structure_[i].type == 'M')
                    r.memos_[i] = memo_->read(structure_[i], row.bytes.data());
            dest->writeMemos(r);
            row.bytes = r.bytes_;
        }
        out.push_back(std::move(row.bytes));
    }
    return dest->appendRaw(out);
}

// Writes one record per run of equal keys, with the chosen fields summed and the others taken from
// the run's first record. Equal keys are joined only when neighbours, so the records must be
// visited in key order: A, A, B, A gives three rows, two of them for A.
uint32_t Table::totalTo(const std::string& destPath, std::string_view keyField, const std::vector<std::string>& sumFields,
                        std::string_view condition, std::vector<Value> params) {
    Expr cond = compileCondition(condition, structure_, std::move(params));
    const Field& key = structure_[structure_.require(keyField)];
    std::vector<int> sums;
    if (sumFields.empty()) {
        for (int i = 0; i < structure_.count(); ++i)
            if (structure_[i].valueType() == Type::Number && structure_[i].name != key.name) sums.push_back(i);
    } else {
        for (const auto& n : sumFields) {
            int i = structure_.require(n);
            if (structure_[i].valueType() != Type::Number)
                throw Error(ErrorCode::TypeMismatch, "il campo " + structure_[i].name + " non è numerico");
            sums.push_back(i);
        }
    }
    struct Group {
        std::string keyBytes;
        std::string first;
        std::vector<Decimal> totals;
    };
    std::vector<Group> groups;
    const auto len = static_cast<size_t>(structure_.recordLength());
    forEachVisible([&](uint32_t, const char* b) {
        RecordView v{&structure_, b, {}};
        if (!cond.test(v)) return true;
        std::string_view k = codec::text(key, b);
        if (groups.empty() || groups.back().keyBytes != k) {
            groups.push_back({std::string(k), std::string(b, len), std::vector<Decimal>(sums.size())});
        }
        for (size_t s = 0; s < sums.size(); ++s) groups.back().totals[s] += codec::number(structure_[sums[s]], b);
        return true;
    });
    createLike(destPath);
    auto dest = Table::open(destPath, {false, false}, engine_);
    std::vector<std::string> out;
    for (auto& g : groups) {
        // The totals replace the first record's own values; source offsets serve because the
        // destination has the same layout.
        for (size_t s = 0; s < sums.size(); ++s) codec::put(structure_[sums[s]], g.first.data(), g.totals[s]);
        if (memo_) {
            Record r(dest->structure_);
            r.bytes_ = g.first;
            for (int i = 0; i < structure_.count(); ++i)
                if (structure_[i].type == 'M') r.memos_[i] = memo_->read(structure_[i], g.first.data());
            dest->writeMemos(r);
            g.first = r.bytes_;
        }
        out.push_back(g.first);
    }
    return dest->appendRaw(out);
}

// Returns one row per visible record, with values in the order the fields were asked for. Memo
// fields come as text, empty when the table has no memo file.
std::vector<std::vector<Value>> Table::copyToList(const std::vector<std::string>& fields) {
    std::vector<int> idx;
    for (const auto& f : fields) idx.push_back(structure_.require(f));
    std::vector<std::vector<Value>> out;
    forEachVisible([&](uint32_t, const char* b) {
        std::vector<Value> row;
        for (int i : idx) {
            const Field& f = structure_[i];
            switch (f.valueType()) {
                case Type::Number: row.emplace_back(codec::number(f, b)); break;
                case Type::Date: row.emplace_back(codec::date(f, b)); break;
                case Type::Logical: row.emplace_back(codec::logical(f, b)); break;
                default:
                    row.emplace_back(f.type == 'M' ? (memo_ ? memo_->read(f, b) : std::string())
                                                   : std::string(codec::text(f, b)));
            }
        }
        out.push_back(std::move(row));
        return true;
    });
    return out;
}

// Copies a table file and, if there is one, its memo file, which takes the destination's base
// name: b/NEW.DBF gets b/NEW.dbt. Each source is read before its destination is created, so a
// missing table leaves an existing destination alone.
void Table::copyFile(const std::string& sourcePath, const std::string& destPath, Engine& engine) {
    auto copyOne = [&](const std::string& from, const std::string& to) {
        auto in = engine.vfs().open(from, false);
        if (!in) throw Error(ErrorCode::NotFound, from + ": file non trovato");
        int64_t size = in->size();
        std::vector<char> buf(static_cast<size_t>(std::max<int64_t>(size, 0)));
        if (!buf.empty()) readExact(*in, 0, buf.data(), buf.size(), from);
        auto out = engine.vfs().create(to);
        if (!out) throw Error(ErrorCode::Io, to + ": impossibile creare il file");
        if (!buf.empty()) writeExact(*out, 0, buf.data(), buf.size(), to);
    };
    copyOne(sourcePath, destPath);
    std::string memo = resolvePath(dirName(sourcePath), fileName(replaceExtension(sourcePath, ".dbt")));
    if (engine.vfs().exists(memo)) copyOne(memo, replaceExtension(destPath, ".dbt"));
}

}  // namespace xbase
