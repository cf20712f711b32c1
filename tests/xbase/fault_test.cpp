// The engine through a file interface that writes short, fills the disk, or
// stops writing as a killed process would: whatever step fails, the table
// opens afterwards and shows only whole records.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fixture.h"
#include "support/faults.h"
#include "xbase/error.h"
#include "xbase/io.h"

namespace xbase::test {
namespace {

using support::FaultVfs;

const std::vector<FieldDef> kFields = {{"CODICE", 'C', 8}, {"QTA", 'N', 6}, {"NOTE", 'M'}};

class FaultTest : public TableTest {
protected:
    void SetUp() override {
        Table::create(dir.file("f.dbf"), kFields, engine);
        auto t = Table::open(dir.file("f.dbf"), {false, false}, engine);
        for (int i = 1; i <= 3; ++i) addRow(*t, i);
    }
    static void addRow(Table& t, int i) {
        Record r = t.blankRecord();
        r.set("CODICE", "R" + std::to_string(i));
        r.set("QTA", i);
        r.set("NOTE", std::string(700, static_cast<char>('a' + i)));  // two memo blocks
        if (t.append(r) == 0) throw std::runtime_error("append refused");
    }
    // Every visible record must be whole: its code, quantity and memo agree.
    void expectWholeRecords(uint32_t minCount, uint32_t maxCount) {
        auto t = Table::open(dir.file("f.dbf"), {}, engine);  // the real file interface
        uint32_t n = t->recordCount();
        EXPECT_GE(n, minCount);
        EXPECT_LE(n, maxCount);
        for (t->goTop(); !t->eof(); t->skip()) {
            long q = static_cast<long>(t->get("QTA").number().toLongLong());
            EXPECT_EQ(t->get("CODICE").text(), ("R" + std::to_string(q) + "      ").substr(0, 8));
            std::string note = t->get("NOTE").text();
            EXPECT_TRUE(note.empty() || note == std::string(700, static_cast<char>('a' + q))) << "record " << t->recno();
        }
    }
    FaultVfs vfs;
};

TEST_F(FaultTest, ShortWritesStillWriteEverything) {
    engine.setVfs(vfs);
    vfs.faults.shortWrites = true;
    {
        auto t = Table::open(dir.file("f.dbf"), {false, false}, engine);
        addRow(*t, 4);
        t->goTo(2);
        t->put("NOTE", std::string(700, 'c'));
        t->flush();
    }
    engine.setVfs(Vfs::posix());
    expectWholeRecords(4, 4);
}

TEST_F(FaultTest, AFullDiskAtAnyStepOfAnAppendLosesNothingStored) {
    for (long step = 0; step < 6; ++step) {
        engine.setVfs(vfs);
        vfs.faults = {};
        vfs.faults.failAtWrite = step;
        uint32_t before;
        {
            auto t = Table::open(dir.file("f.dbf"), {true, false}, engine);
            before = t->recordCount();
            try {
                addRow(*t, 9);
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), ErrorCode::Io) << e.what();
            }
        }
        engine.setVfs(Vfs::posix());
        expectWholeRecords(before, before + 1);
    }
}

TEST_F(FaultTest, AKillAtAnyWriteLeavesATableThatOpensWithWholeRecords) {
    for (long step = 0; step < 12; ++step) {
        engine.setVfs(vfs);
        vfs.faults = {};
        vfs.faults.crashAtWrite = step;
        {
            auto t = Table::open(dir.file("f.dbf"), {true, false}, engine);
            addRow(*t, 4);
            addRow(*t, 5);
            t->goTo(1);
            ASSERT_TRUE(t->lockRecord());
            t->deleteRecord();
            t->unlockRecord();
        }
        engine.setVfs(Vfs::posix());
        expectWholeRecords(3, 3 + static_cast<uint32_t>(2 * (step + 1)));
    }
}


// The shared fault layer with creating and removing a file counted as steps
// of their own, so that a kill can fall between the last write and the
// journal's removal.
class StepVfs final : public Vfs {
    FaultVfs inner_;

public:
    support::Faults& faults = inner_.faults;
    std::unique_ptr<File> open(const std::string& p, bool w) override { return inner_.open(p, w); }
    std::unique_ptr<File> create(const std::string& p) override {
        step();
        return inner_.create(p);
    }
    bool exists(const std::string& p) override { return inner_.exists(p); }
    bool remove(const std::string& p) override {
        step();
        return inner_.remove(p);
    }
    bool link(const std::string& from, const std::string& to) override { return inner_.link(from, to); }
    std::vector<std::string> list(const std::string& dir) override { return inner_.list(dir); }

private:
    void step() {
        const long call = faults.writes++;
        if (faults.crashAtWrite >= 0 && call >= faults.crashAtWrite) faults.dead = true;
    }
};

// A pack over enough records that its journal and its rewrite take several
// writes each; every record carries its own number so that any duplicate,
// loss or mix-up shows.
class PackKill : public TableTest {
protected:
    static constexpr uint32_t kRecords = 6000;
    static bool deletedOne(uint32_t n) { return n % 3 == 0 || (n > 700 && n < 900); }

    void SetUp() override {
        auto t = make("p.dbf", {{"NUM", 'N', 6}, {"TESTO", 'C', 200}, {"NOTE", 'M'}});
        std::vector<std::string> lines;
        for (uint32_t n = 1; n <= kRecords; ++n) {
            Record r = t->blankRecord();
            r.set("NUM", static_cast<long long>(n));
            r.set("TESTO", textOf(n));
            if (n % 500 == 1) r.set("NOTE", "nota " + std::to_string(n));
            ASSERT_EQ(t->append(r), n);
        }
        for (uint32_t n = 1; n <= kRecords; ++n) {
            if (!deletedOne(n)) continue;
            ASSERT_TRUE(t->goTo(n));
            t->deleteRecord();
        }
        t.reset();
        table = readAll(dir.file("p.dbf"));
        memo = readAll(dir.file("p.dbt"));
    }
    static std::string textOf(uint32_t n) { return "record " + std::to_string(n) + std::string(n % 150, '#'); }

    void restore(const std::string& dbf, const std::string& journal) {
        writeAll(dir.file("p.dbf"), dbf);
        writeAll(dir.file("p.dbt"), memo);
        std::filesystem::remove(journalPath());
        if (!journal.empty()) writeAll(journalPath(), journal);
    }
    std::string journalPath() const { return Table::packJournalPath(dir.file("p.dbf")); }
    bool journalThere() const { return std::filesystem::exists(journalPath()); }

    enum class Outcome { Untouched, Packed };
    // Opens the table alone through the real file interface and says which
    // of the two whole states it is in; fails the test on anything else.
    Outcome settle() {
        auto t = Table::open(dir.file("p.dbf"), {false, false}, engine);
        EXPECT_FALSE(journalThere());
        t->setShowDeleted(true);
        const bool packed = t->recordCount() != kRecords;
        uint32_t want = 0, seen = 0;
        for (t->goTop(); !t->eof(); t->skip()) {
            do ++want;
            while (packed && deletedOne(want));
            ++seen;
            const auto n = static_cast<uint32_t>(t->get("NUM").number().toLongLong());
            if (n != want || t->get("TESTO").text().substr(0, textOf(n).size()) != textOf(n) ||
                t->deleted() != (!packed && deletedOne(n))) {
                ADD_FAILURE() << "record " << t->recno() << " holds " << n << ", expected " << want;
                break;
            }
            if (n % 500 == 1) {
                EXPECT_EQ(t->get("NOTE").text(), "nota " + std::to_string(n));
            }
        }
        uint32_t kept = 0;
        for (uint32_t n = 1; n <= kRecords; ++n) kept += !deletedOne(n);
        EXPECT_EQ(seen, packed ? kept : kRecords);
        EXPECT_EQ(readAll(dir.file("p.dbf")).back(), '\x1A');
        return packed ? Outcome::Packed : Outcome::Untouched;
    }

    std::string table, memo;
    StepVfs vfs;
};

TEST_F(PackKill, APackKilledAtAnyWriteIsUndoneOrCompletedByTheNextOpen) {
    std::set<Outcome> outcomes;
    long completed = -1;
    for (long step = 0; completed < 0; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        restore(table, "");
        engine.setVfs(vfs);
        vfs.faults = {};
        vfs.faults.crashAtWrite = step;
        try {
            auto t = Table::open(dir.file("p.dbf"), {false, false}, engine);
            t->pack();
        } catch (const Error&) {
            // After the kill the process's reads see what never got written.
        }
        if (vfs.faults.writes <= step) completed = step;
        engine.setVfs(Vfs::posix());
        const std::string dbf = readAll(dir.file("p.dbf"));
        const std::string journal = journalThere() ? readAll(journalPath()) : std::string();
        const Outcome outcome = settle();
        outcomes.insert(outcome);
        if (journal.empty()) continue;

        // The completion itself killed at any of its writes: the next open still finishes it.
        for (long again = 0;; ++again) {
            SCOPED_TRACE("completion killed at write " + std::to_string(again));
            restore(dbf, journal);
            engine.setVfs(vfs);
            vfs.faults = {};
            vfs.faults.crashAtWrite = again;
            try {
                Table::open(dir.file("p.dbf"), {false, false}, engine);
            } catch (const Error&) {
            }
            const bool done = vfs.faults.writes <= again;
            engine.setVfs(Vfs::posix());
            EXPECT_EQ(settle(), outcome);
            if (done) break;
        }
    }
    EXPECT_GT(completed, 8) << "the pack took fewer writes than its journal and rewrite need";
    EXPECT_EQ(outcomes, (std::set<Outcome>{Outcome::Untouched, Outcome::Packed}));
}

TEST_F(PackKill, AJournalIsCompletedByASharedOpenAloneAndRefusedToAReader) {
    // A pack killed after its journal was whole, with the table half rewritten.
    engine.setVfs(vfs);
    Table::open(dir.file("p.dbf"), {false, false}, engine)->pack();
    const long writes = vfs.faults.writes;
    engine.setVfs(Vfs::posix());
    // Find the write that leaves a whole journal and part of the table rewritten.
    std::string dbf, journal;
    for (long step = writes - 1; step > 0; --step) {
        restore(table, "");
        engine.setVfs(vfs);
        vfs.faults = {};
        vfs.faults.crashAtWrite = step;
        try {
            Table::open(dir.file("p.dbf"), {false, false}, engine)->pack();
        } catch (const Error&) {
        }
        engine.setVfs(Vfs::posix());
        if (journalThere() && readAll(dir.file("p.dbf")) != table) {
            dbf = readAll(dir.file("p.dbf"));
            journal = readAll(journalPath());
            break;
        }
    }
    ASSERT_FALSE(journal.empty());

    try {
        Table::open(dir.file("p.dbf"), {true, true}, engine);
        ADD_FAILURE() << "a reader opened a half-packed table";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Busy) << e.what();
    }
    EXPECT_TRUE(journalThere());
    {
        auto t = Table::open(dir.file("p.dbf"), {true, false}, engine);
        EXPECT_FALSE(journalThere());
        // Still shared: another shared open goes in beside it.
        auto other = Table::open(dir.file("p.dbf"), {true, false}, engine);
        EXPECT_EQ(other->recordCount(), t->recordCount());
    }
    EXPECT_EQ(settle(), Outcome::Packed);

    // A journal whose records do not add up is not written over the table.
    restore(dbf, journal);
    std::string damaged = journal;
    damaged[damaged.size() - 5] ^= 0x55;
    writeAll(journalPath(), damaged);
    try {
        Table::open(dir.file("p.dbf"), {false, false}, engine);
        ADD_FAILURE() << "opened over a damaged journal";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
    }
    EXPECT_EQ(readAll(dir.file("p.dbf")), dbf);
}

}  // namespace
}  // namespace xbase::test
