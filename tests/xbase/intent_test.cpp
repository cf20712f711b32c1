// A change of several records (two updates, appends to two tables; also
// updates in two folders) killed at every write, completed by whoever comes
// next: afterwards the tables hold the whole change or none of it, each
// appended record once.

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "fixture.h"
#include "support/child_process.h"
#include "support/faults.h"
#include "xbase/error.h"
#include "xbase/intent.h"

namespace xbase::test {
namespace {

using support::FaultVfs;
namespace fs = std::filesystem;

// Drives a multi-record commit through engines whose file layer stops at a chosen write, then lets
// a healthy engine find and complete what was left. Each fixture pairs a change built from lock,
// put, update, append and commit with a state reader that opens the tables afresh, and compares
// the result with constants for the untouched and the finished change. The kill loops raise the
// step by one until a run reaches its end, so each write of the change gets its turn. Tables must
// be rebuilt with SetUp before each kill, because a finished or recovered change alters the
// starting quantities.
const std::vector<FieldDef> kFields = {{"CODE", 'C', 10}, {"QTY", 'N', 10, 1}};

// What the tables hold, as the test reads them.
struct State {
    std::string row;              // ROWS record 2's quantity
    std::string article;          // ART record 1's quantity
    std::vector<std::string> log; // LOG's codes in record order
    // PEND's codes in record order; PEND starts empty, so a code listed twice here would show a
    // pending row appended twice.
    std::vector<std::string> pending;
    bool operator==(const State&) const = default;
};

// GoogleTest finds this by its name and the argument's namespace, so a failed comparison prints
// quantities and codes instead of raw bytes.
void PrintTo(const State& s, std::ostream* os) {
    *os << "row " << s.row << ", article " << s.article << ", log";
    for (const auto& l : s.log) *os << " " << l;
    *os << ", pending";
    for (const auto& p : s.pending) *os << " " << p;
}

class IntentTest : public TableTest {
protected:
    // Runs once before the test body, as GoogleTest does, and is called again by the loops to get
    // back to the same start. It empties the folder first, so intents and spares of the previous
    // round go too. The plain remove is enough because the tables lie directly in the folder, with
    // no subfolders.
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        for (const char* t : {"ROWS.DBF", "ART.DBF", "LOG.DBF", "PEND.DBF"}) Table::create(dir.file(t), kFields, engine);
        auto rows = reopen("ROWS.DBF");
        add(*rows, {"R1", Decimal(1)});
        add(*rows, {"R2", Decimal(5)});
        auto art = reopen("ART.DBF");
        add(*art, {"A1", Decimal(10)});
        auto log = reopen("LOG.DBF");
        add(*log, {"OLD", Decimal(1)});
    }

    // Row 2 fulfils 3 of article 1: both changed, a log line and two pending rows.
    bool change(Engine& e) {
        // All four tables are opened through the engine passed in, so a dying engine's faults
        // apply to every file the change touches, while the fixture's own engine stays healthy for
        // the recovery.
        auto rows = Table::open(dir.file("ROWS.DBF"), {true, false}, e);
        auto art = Table::open(dir.file("ART.DBF"), {true, false}, e);
        auto log = Table::open(dir.file("LOG.DBF"), {true, false}, e);
        auto pend = Table::open(dir.file("PEND.DBF"), {true, false}, e);
        rows->goTo(2);
        art->goTo(1);
        // The row is locked before the article, and both before any value is read for the
        // subtraction, so the quantities cannot be taken from a record another workstation is
        // changing. A refused lock returns here, before an intent exists.
        if (!rows->lockRecord() || !art->lockRecord()) return false;
        // Only the table's current record is altered here; the file must stay as it was until
        // commit. The test with the append lock held elsewhere compares the file bytes after a
        // refused commit and depends on that.
        rows->put("QTY", rows->get("QTY").number() - Decimal(3));
        art->put("QTY", art->get("QTY").number() - Decimal(3));
        Intent in(e);
        in.update(*rows);
        in.update(*art);
        Record l = log->blankRecord();
        l.set("CODE", "LOG-A1");
        l.set("QTY", Decimal(3));
        in.append(*log, l);
        // Two appends to one table in a single intent: recovery has to tell how many of them were
        // already made, and add just the rest, in the order P1, P2.
        for (const char* code : {"P1", "P2"}) {
            Record p = pend->blankRecord();
            p.set("CODE", code);
            in.append(*pend, p);
        }
        return in.commit();
    }

    // Opens each table anew, so the values come from what was stored and not from a table object
    // the change was using. Reading this way must not complete a pending intent: the finder test
    // reads a half-written state through here and then expects the finder to complete it.
    State state() {
        State s;
        auto rows = Table::open(dir.file("ROWS.DBF"), {true, true}, engine);
        rows->goTo(2);
        s.row = rows->get("QTY").number().toString();
        auto art = Table::open(dir.file("ART.DBF"), {true, true}, engine);
        art->goTo(1);
        s.article = art->get("QTY").number().toString();
        // The opened table is a temporary that lives until the end of the statement, long enough
        // for column to walk it, and is closed before the next one is opened.
        s.log = column(*Table::open(dir.file("LOG.DBF"), {true, true}, engine), "CODE");
        s.pending = column(*Table::open(dir.file("PEND.DBF"), {true, true}, engine), "CODE");
        return s;
    }
    // The intents left, or with ".spare" the files dead runs wrote them into.
    std::vector<std::string> intents(const char* kind = ".int") {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == kind) out.push_back(e.path().filename().string());
        return out;
    }
    // Another workstation appends a line of its own to the log.
    void otherAppends() {
        auto log = Table::open(dir.file("LOG.DBF"), {true, false}, engine);
        add(*log, {"OTHER", Decimal(1)});
    }
    // The change killed at write `step`; false when it ran to its end first.
    bool killedAt(long step) {
        // Declared before the engine that is given it, so it is destroyed after the engine and is
        // still there for writes made while tables and engine close.
        FaultVfs vfs;
        Engine dying;
        dying.setClock(clock);
        dying.setVfs(vfs);
        vfs.faults.crashAtWrite = step;
        // A simulated kill does not show in the return value: commit is expected to report success
        // even when its later writes were lost. Whether the run was cut short can be told from the
        // write count alone.
        EXPECT_TRUE(change(dying));
        return vfs.faults.writes > step;
    }

    const State untouched{"5", "10", {"OLD"}, {}};
    // Row 2 goes from 5 to 2 and article 1 from 10 to 7, 3 off each; the log line follows the one
    // SetUp wrote.
    const State done{"2", "7", {"OLD", "LOG-A1"}, {"P1", "P2"}};
};

TEST_F(IntentTest, AKillAtAnyWriteThenTheStartOfTheProgramLeavesAllOrNothing) {
    const State beforeOthers{"5", "10", {"OLD", "OTHER"}, {}};
    // The other workstation's line got in before the log line, which recovery then had to append
    // behind it. In the next constant the log line was already in the file when the other line
    // came. Recovery must neither overwrite OTHER nor append LOG-A1 a second time.
    const State after{"2", "7", {"OLD", "OTHER", "LOG-A1"}, {"P1", "P2"}};
    const State afterInPlace{"2", "7", {"OLD", "LOG-A1", "OTHER"}, {"P1", "P2"}};
    long step = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        SetUp();  // fresh tables each time
        const bool killed = killedAt(step);
        otherAppends();  // before anyone completes it
        recoverIntents(dir.path(), engine);
        const State s = state();
        EXPECT_TRUE(s == beforeOthers || s == after || s == afterInPlace) << ::testing::PrintToString(s);
        EXPECT_TRUE(intents().empty());
        EXPECT_TRUE(intents(".spare").empty());
        if (!killed) {
            // An uninterrupted change has appended its log line before the other workstation
            // comes, so just one of the three orders is right here.
            EXPECT_EQ(s, afterInPlace);
            break;
        }
    }
    EXPECT_GT(step, 6);  // the intent, both records, both appends and their counts
}

TEST_F(IntentTest, AKillWhileCompletingIsCompletedByTheNextOne) {
    // Two nested kills: the outer step stops the change, the inner one stops its completion. Steps
    // 0 and 1 of the change are left to the single-kill test above.
    for (long first = 2;; ++first) {
        SetUp();
        if (!killedAt(first)) break;
        for (long again = 0;; ++again) {
            SCOPED_TRACE("killed at " + std::to_string(first) + ", completion killed at " + std::to_string(again));
            // The snapshot lies beside the test folder, not inside it, so it is neither copied
            // into itself nor scanned for intents.
            const std::string saved = dir.path() + "_saved";
            fs::remove_all(saved);
            fs::copy(dir.path(), saved);
            FaultVfs vfs;
            Engine dying;
            dying.setClock(clock);
            dying.setVfs(vfs);
            vfs.faults.crashAtWrite = again;
            recoverIntents(dir.path(), dying);
            // False once the completion needed no more writes than the step allows, which ends the
            // inner loop after one last full check.
            const bool killed = vfs.faults.writes > again;
            // The healthy engine takes over whatever the killed completion left. Work already
            // redone must come out the same when it is redone again: a second subtraction would
            // show as a quantity other than 2 or 7.
            recoverIntents(dir.path(), engine);
            const State s = state();
            EXPECT_TRUE(s == untouched || s == done) << ::testing::PrintToString(s);
            EXPECT_TRUE(intents().empty());
            // The snapshot is put back before the loop can end, so each inner step starts from the
            // files exactly as the first kill left them.
            fs::remove_all(dir.path());
            fs::copy(saved, dir.path());
            fs::remove_all(saved);
            if (!killed) break;
        }
    }
}

// The name goes into the failure trace; the function takes one kind of lock and tells whether it
// was granted.
struct FinderCase {
    const char* name;
    std::function<bool(IntentTest&, Engine&, const std::string&)> find;
};

TEST_F(IntentTest, WhoeverNextTakesALockItNamesCompletesIt) {
    const std::vector<FinderCase> cases = {
        {"the updated row's record lock",
         [](IntentTest&, Engine& e, const std::string& d) {
             auto t = Table::open(d + "/ROWS.DBF", {true, false}, e);
             t->goTo(2);
             return t->lockRecord();
         }},
        {"the article's record lock",
         [](IntentTest&, Engine& e, const std::string& d) {
             auto t = Table::open(d + "/ART.DBF", {true, false}, e);
             // No goTo is needed, as the article table holds a single record and the lock is taken
             // where opening leaves the table.
             return t->lockRecord();
         }},
        {"a table lock", [](IntentTest&, Engine& e, const std::string& d) {
             return Table::open(d + "/ART.DBF", {true, false}, e)->lockTable();
         }},
        {"an exclusive open", [](IntentTest&, Engine& e, const std::string& d) {
             return Table::open(d + "/ROWS.DBF", {false, false}, e) != nullptr;
         }},
    };
    for (const FinderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(killedAt(3));  // the intent and the row written, the article not
        // These checks make sure the kill fell between the two records. Without them a change in
        // the number of writes could leave nothing to complete, and the cases below would pass
        // without testing anything.
        ASSERT_EQ(intents().size(), 2u);
        ASSERT_EQ(state().row, "2");
        ASSERT_EQ(state().article, "10");
        // The finder must get its lock and complete the change as well: being granted the lock
        // over a half-written change would fail on the state check that follows.
        EXPECT_TRUE(c.find(*this, engine, dir.path()));
        EXPECT_EQ(state(), done);
        EXPECT_TRUE(intents().empty());
    }
}

TEST_F(IntentTest, ALiveWritersIntentIsLeftToIt) {
    // The writer runs as a separate process and stops inside commit with its record locks held.
    // The two sides take turns by single bytes: H says the pause is reached, and the byte sent
    // back lets the writer go on.
    support::Peer writer([this](support::Peer& self) {
        FaultVfs vfs;
        Engine e;
        e.setVfs(vfs);
        vfs.faults.pauseAtWrite = 3;  // caught between its two records
        vfs.faults.onPause = [&] {
            self.send('H');
            self.receive();
        };
        return change(e) ? 0 : 1;
    });
    ASSERT_EQ(writer.receive(), 'H');
    ASSERT_EQ(intents().size(), 2u);
    engine.setLockPolicy({1, 0});
    // Zero completed: an intent whose writer still holds its locks is not a dead one. Completing
    // it here would write the same records as the live writer.
    EXPECT_EQ(recoverIntents(dir.path(), engine), 0);
    auto art = Table::open(dir.file("ART.DBF"), {true, false}, engine);
    EXPECT_FALSE(art->lockRecord());  // held there
    EXPECT_EQ(intents().size(), 2u);
    writer.send('G');
    // Exit code 0 means the writer's commit returned true, so the recovery attempt and the refused
    // lock did not disturb it.
    EXPECT_EQ(writer.join(), 0);
    EXPECT_EQ(state(), done);
    EXPECT_TRUE(intents().empty());
}

TEST_F(IntentTest, AnAppendLockHeldElsewhereWritesNothing) {
    // The raw bytes are kept as well as the quantities, so that a write which leaves the two
    // quantities as they were would still be noticed.
    const std::string before = readAll(dir.file("ROWS.DBF")) + readAll(dir.file("ART.DBF"));
    support::Peer other([this](support::Peer& self) {
        auto pend = Table::open(dir.file("PEND.DBF"), {true, false});
        // The append lock's byte, as another workstation in mid-append holds it.
        std::unique_ptr<File> f = Vfs::posix().open(dir.file("PEND.DBF"), true);
        if (!f->lock(LockKind::Write, 1000000000ull, 1)) return 1;
        self.send('H');
        self.receive();
        return 0;
    });
    ASSERT_EQ(other.receive(), 'H');
    engine.setLockPolicy({2, 0});
    // Both record locks are free, so the refusal has to come from commit. PEND is the last table
    // added to the intent, yet its lock must be obtained before the first record is written.
    EXPECT_FALSE(change(engine));
    other.send('Q');
    EXPECT_EQ(other.join(), 0);
    EXPECT_EQ(readAll(dir.file("ROWS.DBF")) + readAll(dir.file("ART.DBF")), before);
    EXPECT_EQ(state(), untouched);
    EXPECT_TRUE(intents().empty());
}

}  // namespace
}  // namespace xbase::test

namespace xbase::test {
namespace {

// An article in one folder, its pending rows appended in a sibling folder:
// the intent beside the article names the other table by its path from there.
class IntentAcrossFoldersTest : public TableTest {
protected:
    void SetUp() override {
        // Here the folder holds subfolders with files in them, which a plain remove would refuse
        // to delete.
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        fs::create_directory(dir.file("Dati"));
        fs::create_directory(dir.file("Ddt"));
        Table::create(dir.file("Dati/ART.DBF"), kFields, engine);
        Table::create(dir.file("Dati/LOG.DBF"), kFields, engine);
        Table::create(dir.file("Ddt/PEND.DBF"), kFields, engine);
        auto art = Table::open(dir.file("Dati/ART.DBF"), {true, false}, engine);
        add(*art, {"A1", Decimal(10)});
        auto pend = Table::open(dir.file("Ddt/PEND.DBF"), {true, false}, engine);
        add(*pend, {"OLD", Decimal(1)});
    }
    std::string dati() const { return dir.file("Dati"); }

    // Article 1 gives 4: changed, a log line beside it, a pending row in Ddt/.
    bool change(Engine& e) {
        auto art = Table::open(dir.file("Dati/ART.DBF"), {true, false}, e);
        auto log = Table::open(dir.file("Dati/LOG.DBF"), {true, false}, e);
        auto pend = Table::open(dir.file("Ddt/PEND.DBF"), {true, false}, e);
        art->goTo(1);
        if (!art->lockRecord()) return false;
        art->put("QTY", art->get("QTY").number() - Decimal(4));
        Intent in(e);
        in.update(*art);
        Record l = log->blankRecord();
        l.set("CODE", "LOG-A1");
        l.set("QTY", Decimal(4));
        in.append(*log, l);
        Record p = pend->blankRecord();
        p.set("CODE", "P-A1");
        p.set("QTY", Decimal(4));
        in.append(*pend, p);
        const bool ok = in.commit();
        // Appends are counted from 0 apart from updates: 0 is the log line, 1 the pending row.
        // PEND already holds OLD as record 1, so the new row is record 2. This is expected in
        // killed runs too, since killedAt goes through here.
        EXPECT_EQ(in.appended(1), 2u);
        return ok;
    }
    // The article's quantity, the log's codes, the pending codes.
    std::tuple<std::string, std::vector<std::string>, std::vector<std::string>> state(const std::string& root) {
        auto art = Table::open(root + "/Dati/ART.DBF", {true, true}, engine);
        art->goTo(1);
        return {art->get("QTY").number().toString(),
                column(*Table::open(root + "/Dati/LOG.DBF", {true, true}, engine), "CODE"),
                column(*Table::open(root + "/Ddt/PEND.DBF", {true, true}, engine), "CODE")};
    }
    // Looks beside the article only, where this change puts its intent.
    std::vector<std::string> intents() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dati()))
            if (e.path().extension() == ".int") out.push_back(e.path().filename().string());
        return out;
    }
    bool killedAt(long step) {
        FaultVfs vfs;
        Engine dying;
        dying.setClock(clock);
        dying.setVfs(vfs);
        vfs.faults.crashAtWrite = step;
        EXPECT_TRUE(change(dying));
        return vfs.faults.writes > step;
    }
    using State = std::tuple<std::string, std::vector<std::string>, std::vector<std::string>>;
    const State untouched{"10", {}, {"OLD"}};
    const State done{"6", {"LOG-A1"}, {"OLD", "P-A1"}};
};

TEST_F(IntentAcrossFoldersTest, AKillAtAnyWriteThenTheStartOfTheProgramLeavesAllOrNothing) {
    bool rowLeftToRecovery = false;
    for (long step = 0;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        SetUp();
        const bool killed = killedAt(step);
        // Read before the recovery, since what must follow depends on it: an article already at 6
        // can end only in the finished change, while one still at 10 may end either way.
        const State killedState = state(dir.path());
        const bool pending = !intents().empty();
        if (pending && std::get<2>(killedState) == std::get<2>(untouched)) rowLeftToRecovery = true;
        const int completed = recoverIntents(dati(), engine);
        if (pending) {
            EXPECT_EQ(completed, 1);
        }
        const State s = state(dir.path());
        EXPECT_TRUE(s == untouched || s == done) << std::get<0>(s);
        EXPECT_TRUE(intents().empty());
        if (pending && std::get<0>(killedState) == "6") {
            EXPECT_EQ(s, done);  // begun: completed
        }
        if (!killed) {
            EXPECT_EQ(s, done);
            break;
        }
    }
    // Some kill left the intent written and the row in Ddt/ not yet: the start completed it.
    EXPECT_TRUE(rowLeftToRecovery);
}

TEST_F(IntentAcrossFoldersTest, TheInstallationMovedWholeAfterAKillIsStillCompleted) {
    // Killed with the article written and the row in Ddt/ not yet.
    long step = 0;
    // Searches for the wanted moment instead of fixing a step number, so the test still holds if
    // commit comes to write more or fewer times. If no step fits, killedAt at last returns false
    // and the assertion ends the loop.
    for (;; ++step) {
        SetUp();
        ASSERT_TRUE(killedAt(step)) << "no kill left the row to the intent";
        const State s = state(dir.path());
        if (std::get<0>(s) == "6" && std::get<2>(s) == std::get<2>(untouched) && !intents().empty()) break;
    }
    const std::string moved = dir.path() + "_moved";
    fs::remove_all(moved);
    // The old root no longer exists during the recovery, so a full path kept in the intent would
    // lead nowhere; a path relative to the intent's folder still reaches Ddt.
    fs::rename(dir.path(), moved);
    EXPECT_EQ(recoverIntents(moved + "/Dati", engine), 1);
    const State s = state(moved);
    // Moved back before the comparison, so the temporary folder is in its place again even when
    // the check fails.
    fs::rename(moved, dir.path());
    EXPECT_EQ(s, done);
}

// An order row in Ordini/ received together with its article and a log line
// in Dati/: the intent is written beside the row and named beside both
// locked records, so that it is found from either folder.
class IntentUpdatingTwoFoldersTest : public TableTest {
protected:
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        fs::create_directory(dir.file("Dati"));
        // Creates the parents too, since rowsFolder may be nested, as in Preven/Liste.
        fs::create_directories(dir.file(rowsFolder));
        Table::create(dir.file("Dati/ART.DBF"), kFields, engine);
        Table::create(dir.file("Dati/LOG.DBF"), kFields, engine);
        Table::create(dir.file(rowsFolder + "/RigOrd.dbf"), kFields, engine);
        auto art = Table::open(dir.file("Dati/ART.DBF"), {true, false}, engine);
        add(*art, {"A1", Decimal(10)});
        auto rows = Table::open(dir.file(rowsFolder + "/RigOrd.dbf"), {true, false}, engine);
        add(*rows, {"R1", Decimal(0)});
        add(*rows, {"R2", Decimal(1)});
    }

    // Row 2 receives 4 of article 1: the row first, the article second, a log line.
    bool change(Engine& e) {
        auto rows = Table::open(dir.file(rowsFolder + "/RigOrd.dbf"), {true, false}, e);
        auto art = Table::open(dir.file("Dati/ART.DBF"), {true, false}, e);
        auto log = Table::open(dir.file("Dati/LOG.DBF"), {true, false}, e);
        rows->goTo(2);
        art->goTo(1);
        if (!rows->lockRecord() || !art->lockRecord()) return false;
        rows->put("QTY", rows->get("QTY").number() + Decimal(4));
        art->put("QTY", art->get("QTY").number() + Decimal(4));
        Intent in(e);
        in.update(*rows);
        in.update(*art);
        Record l = log->blankRecord();
        l.set("CODE", "LOG-A1");
        l.set("QTY", Decimal(4));
        in.append(*log, l);
        return in.commit();
    }
    using State = std::tuple<std::string, std::string, std::vector<std::string>>;
    // The row's quantity, the article's, the log's codes.
    State state(const std::string& root) {
        auto rows = Table::open(root + "/" + rowsFolder + "/RigOrd.dbf", {true, true}, engine);
        rows->goTo(2);
        auto art = Table::open(root + "/Dati/ART.DBF", {true, true}, engine);
        art->goTo(1);
        return {rows->get("QTY").number().toString(), art->get("QTY").number().toString(),
                column(*Table::open(root + "/Dati/LOG.DBF", {true, true}, engine), "CODE")};
    }
    // The intent names left in both folders, or with ".spare" the files dead runs wrote them into.
    std::vector<std::string> left(const std::string& root, const char* kind = ".int") {
        std::vector<std::string> out;
        for (const std::string& d : {std::string("Dati"), rowsFolder})
            for (const auto& e : fs::directory_iterator(root + "/" + d))
                if (e.path().extension() == kind) out.push_back(d + "/" + e.path().filename().string());
        return out;
    }
    bool killedAt(long step) {
        FaultVfs vfs;
        Engine dying;
        dying.setClock(clock);
        dying.setVfs(vfs);
        vfs.faults.crashAtWrite = step;
        EXPECT_TRUE(change(dying));
        return vfs.faults.writes > step;
    }
    // Tables, finders and listings all build their paths from this. A test that changes it must do
    // so before SetUp runs again, which everyKillFoundEverywhere does for each kill.
    std::string rowsFolder = "Ordini";
    const State untouched{"1", "10", {}};
    // Row 2 goes from 1 to 5 and the article from 10 to 14, 4 added to each, and the empty log
    // gets its one line.
    const State done{"5", "14", {"LOG-A1"}};

    void everyKillFoundEverywhere();
};

TEST_F(IntentUpdatingTwoFoldersTest, AKillAtAnyWriteIsCompletedOrUndoneByWhoeverComesNextInEitherFolder) {
    everyKillFoundEverywhere();
}

// The rows one folder deeper than the articles: each name still finds the other tables.
TEST_F(IntentUpdatingTwoFoldersTest, FoldersAtDifferentDepthsFindEachOther) {
    rowsFolder = "Preven/Liste";
    everyKillFoundEverywhere();
}

void IntentUpdatingTwoFoldersTest::everyKillFoundEverywhere() {
    // These functions return nothing because GoogleTest's ASSERT macros can be used only in
    // functions returning void. Each finder touches one place; the common checks after it look at
    // both folders.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> finders = {
        {"the row's record lock",
         [this](const std::string& root) {
             auto t = Table::open(root + "/" + rowsFolder + "/RigOrd.dbf", {true, false}, engine);
             t->goTo(2);
             ASSERT_TRUE(t->lockRecord());
             // Read through the table that took the lock, so it must see the settled value and not
             // one loaded before the completion.
             EXPECT_TRUE(t->get("QTY").number() == Decimal(1) || t->get("QTY").number() == Decimal(5));
         }},
        {"the article's record lock",
         [this](const std::string& root) {
             auto t = Table::open(root + "/Dati/ART.DBF", {true, false}, engine);
             ASSERT_TRUE(t->lockRecord());
         }},
        {"a table lock of the rows",
         [this](const std::string& root) {
             EXPECT_TRUE(Table::open(root + "/" + rowsFolder + "/RigOrd.dbf", {true, false}, engine)->lockTable());
         }},
        {"an exclusive open of the articles",
         [this](const std::string& root) {
             EXPECT_NE(Table::open(root + "/Dati/ART.DBF", {false, false}, engine), nullptr);
         }},
        {"the start, Dati/ only", [this](const std::string& root) { recoverIntents(root + "/Dati", engine); }},
        {"the start, the rows' folder only", [this](const std::string& root) { recoverIntents(root + "/" + rowsFolder, engine); }},
        {"the installation moved whole, then its start", [this](const std::string& root) {
             const std::string moved = root + "_moved";
             fs::remove_all(moved);
             fs::rename(root, moved);
             recoverIntents(moved + "/Dati", engine);
             // The second start finds the change already settled by the first and must leave it
             // so.
             recoverIntents(moved + "/" + rowsFolder, engine);
             fs::rename(moved, root);
         }},
    };
    bool leftHalf = false;
    long step = 0;
    for (;; ++step) {
        bool killed = false;
        // Each finder gets fresh tables and the same kill, because the one before has already
        // settled the change. The write count does not depend on the finder, so the last value of
        // killed stands for all of them.
        for (const auto& [name, find] : finders) {
            SCOPED_TRACE("killed at write " + std::to_string(step) + ", found by " + name);
            SetUp();
            killed = killedAt(step);
            const State k = state(dir.path());
            if (k != untouched && k != done) leftHalf = true;
            // Once either record carries its new quantity the change can no longer be dropped, so
            // any finder must carry it through. With both still old, finishing it and dropping it
            // are equally right.
            const bool begun = std::get<0>(k) == "5" || std::get<1>(k) == "14";
            find(dir.path());
            const State s = state(dir.path());
            EXPECT_TRUE(s == untouched || s == done) << std::get<0>(s) << " " << std::get<1>(s);
            if (begun) {
                EXPECT_EQ(s, done);
            }
            EXPECT_TRUE(left(dir.path()).empty()) << left(dir.path()).front();
        }
        if (!killed) break;
    }
    EXPECT_TRUE(leftHalf);  // some kill left one folder written and the other not
    EXPECT_GE(step, 5);     // the intent, its state, both records, the append and its count
    // The start of the program over both folders leaves no spare behind.
    SetUp();
    // Spares are checked after a start over both folders, and not in the loop above, where a
    // finder may visit just one of them.
    killedAt(3);
    recoverIntents(dir.file("Dati"), engine);
    recoverIntents(dir.file(rowsFolder), engine);
    EXPECT_EQ(state(dir.path()), done);
    EXPECT_TRUE(left(dir.path(), ".spare").empty());
}

TEST_F(IntentUpdatingTwoFoldersTest, ACompletionKilledInOneFolderIsFinishedFromTheOther) {
    for (long first = 0;; ++first) {
        SetUp();
        if (!killedAt(first)) break;
        for (long again = 0;; ++again) {
            SCOPED_TRACE("killed at " + std::to_string(first) + ", completion from Dati/ killed at " +
                         std::to_string(again));
            const std::string saved = dir.path() + "_saved";
            fs::remove_all(saved);
            // Recursive, since the tables lie in subfolders; without it the snapshot would hold
            // none of them.
            fs::copy(dir.path(), saved, fs::copy_options::recursive);
            FaultVfs vfs;
            Engine dying;
            dying.setClock(clock);
            dying.setVfs(vfs);
            vfs.faults.crashAtWrite = again;
            {
                auto t = Table::open(dir.file("Dati/ART.DBF"), {true, false}, dying);
                // The result is not looked at, as this run may die while completing. The braces
                // close its table, and so give up its lock, before the writes are counted and the
                // next finder comes.
                t->lockRecord();
            }
            const bool killed = vfs.faults.writes > again;
            {
                auto t = Table::open(dir.file(rowsFolder + "/RigOrd.dbf"), {true, false}, engine);
                t->goTo(2);
                // This finder comes from the other folder, so the name beside the rows must still
                // lead to the change, or the change must be settled, however far the completion
                // from Dati/ got.
                EXPECT_TRUE(t->lockRecord());
            }
            const State s = state(dir.path());
            EXPECT_TRUE(s == untouched || s == done) << std::get<0>(s) << " " << std::get<1>(s);
            EXPECT_TRUE(left(dir.path()).empty());
            fs::remove_all(dir.path());
            fs::copy(saved, dir.path(), fs::copy_options::recursive);
            fs::remove_all(saved);
            if (!killed) break;
        }
    }
}

}  // namespace
}  // namespace xbase::test
