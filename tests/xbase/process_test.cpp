// Several real processes on one table: they meet only in the file's bytes and
// its byte-range locks, as workstations on a shared folder do.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "xbase/engine.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "support/child_process.h"
#include "support/engine.h"
#include "support/tempdir.h"
#include "support/workstation.h"

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using support::CountingClock;
using support::kFullRetry;

using support::Peer;

// An engine for a process that contends hard for its locks: short pauses and
// many of them, so that a busy lock costs milliseconds, not half-seconds.
void contend(Engine& e) { e.setLockPolicy({20000, 1}); }

// For character fields, which come padded to their width. Memos are compared through Value::text()
// directly, where trailing spaces would count.
std::string text(const Value& v) {
    std::string s = v.text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

long long number(const Value& v) { return v.number().toLongLong(); }

// Runs `fn` and gives the code of the engine error it throws. When nothing is thrown the test is
// marked as failed on the spot, and Invalid is returned only because some value must be.
// Exceptions of another type pass through to the test.
ErrorCode codeOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Error& e) {
        return e.code();
    }
    ADD_FAILURE() << "no error";
    return ErrorCode::Invalid;
}

class Processes : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }

    // A table of short codes and quantities, one record per code.
    std::string codes(const std::vector<std::string>& values) {
        // The file name is fixed, so a second call within a test starts the same table afresh, as
        // the orders test does for each of its cases. QTY counts the records from 1.
        std::string p = path("codes.dbf");
        Table::create(p, {{"CODE", 'C', 6}, {"QTY", 'N', 6}});
        Engine e;
        auto t = Table::open(p, {}, e);
        int n = 0;
        for (const auto& v : values) {
            Record r = t->blankRecord();
            r.set("CODE", v);
            r.set("QTY", ++n);
            // EXPECT, since a function that returns a value cannot use ASSERT.
            EXPECT_NE(t->append(r), 0u);
        }
        return p;
    }

    support::TempDir dir_{"xbase-proc-"};
};

// ---------------------------------------------------------------- locks

TEST_F(Processes, RecordLockedElsewhereIsRefusedAfterRetriesAndTheChangeIsNotStored) {
    const std::string p = codes({"ONE", "TWO", "THREE"});
    // The two processes take turns by single letters: L locked, G go on, U unlocked, E end. Each
    // failing step of the holder returns a number of its own, which join() hands to the test as
    // the exit status.
    Peer holder([&](Peer& me) {
        Engine e;
        auto t = Table::open(p, {}, e);
        if (!t->goTo(2) || !t->lockRecord()) return 1;
        me.send('L');
        // The holder waits here with the lock in hand, so the attempts of the other side surely
        // meet a held lock.
        if (me.receive() != 'G') return 2;
        t->put("CODE", "HELD");
        t->unlockRecord();
        me.send('U');
        // It stays alive after unlocking, so what frees the record is unlockRecord() and not the
        // end of the process.
        return me.receive() == 'E' ? 0 : 3;
    });
    ASSERT_EQ(holder.receive(), 'L');

    // This clock records the pauses asked of it, and it has to be set before the lock is tried.
    // Equality with kFullRetry shows that the engine went through its whole series of retries
    // before refusing.
    CountingClock clock;
    Engine e;
    e.setClock(clock);
    auto t = Table::open(p, {}, e);
    ASSERT_TRUE(t->goTo(2));
    EXPECT_FALSE(t->lockRecord());
    EXPECT_EQ(clock.sleeps, kFullRetry);
    EXPECT_FALSE(t->recordLocked());
    // A refused lock must also keep changes out: put() throws, and the value read afterwards is
    // still the old one.
    EXPECT_EQ(codeOf([&] { t->put("CODE", "LOST"); }), ErrorCode::NotLocked);
    EXPECT_EQ(text(t->get("CODE")), "TWO");

    // Once the holder lets go, the lock comes at once and brings its change.
    holder.send('G');
    ASSERT_EQ(holder.receive(), 'U');
    // Cleared so that the check below sees only the pauses of the second attempt.
    clock.sleeps.clear();
    ASSERT_TRUE(t->lockRecord());
    EXPECT_TRUE(clock.sleeps.empty());
    // This table was already standing on the record when the holder changed it, so taking the lock
    // must have read the record again.
    EXPECT_EQ(text(t->get("CODE")), "HELD");
    t->unlockRecord();
    holder.send('E');
    EXPECT_EQ(holder.join(), 0);
    t.reset();

    // Opened anew to read what the file holds rather than what the first table had in memory.
    auto check = Table::open(p, {}, e);
    std::vector<std::string> got;
    for (check->goTop(); !check->eof(); check->skip()) got.push_back(text(check->get("CODE")));
    EXPECT_EQ(got, (std::vector<std::string>{"ONE", "HELD", "THREE"}));
}

// Another workstation inside a memo write: a change or an append that needs
// the memo file stores nothing of itself and holds on to no lock.
TEST_F(Processes, RefusedMemoWriteStoresNothingAndLetsGoOfTheLocks) {
    enum class How { PutThenUnlock, PutThenFlushUnderTableLock, Append, AppendReusing, AppendLockHeld };
    // The trace shows the position in the enum, so 0 is PutThenUnlock and 4 is AppendLockHeld.
    for (How how : {How::PutThenUnlock, How::PutThenFlushUnderTableLock, How::Append, How::AppendReusing,
                    How::AppendLockHeld}) {
        SCOPED_TRACE(static_cast<int>(how));
        const std::string p = path("notes.dbf"), memo = path("notes.dbt");
        // Both files go, so that a round does not inherit records or memo blocks from the one
        // before.
        fs::remove(p);
        fs::remove(memo);
        Table::create(p, {{"CODE", 'C', 6}, {"ONE", 'M', 10}, {"TWO", 'M', 10}});
        {
            // Opened exclusively, which lets deleteRecord() below work without a record lock. The
            // braces close the table before another process or a shared open needs it.
            auto t = Table::open(p, {false, false});
            for (const char* code : {"A", "B"}) {
                Record r = t->blankRecord();
                r.set("CODE", std::string(code));
                r.set("ONE", std::string("uno ") + code);
                r.set("TWO", std::string("due ") + code);
                t->append(r);
            }
            // Record 2 is deleted to give appendReusing() a record it could take over.
            t->goTo(2);
            t->deleteRecord();
        }
        // Measured before the attempts: an unchanged size at the end shows that a refused write
        // added no blocks to the memo file.
        const auto memoSize = fs::file_size(memo);
        // AppendLockHeld: the table's append lock is held instead, the memo file free.
        auto holder = support::holdAppendLock(how == How::AppendLockHeld ? p : memo);
        ASSERT_TRUE(holder);

        CountingClock clock;
        Engine e;
        e.setClock(clock);
        auto t = Table::open(p, {}, e);
        // Used by the append cases only; the put cases work on record 1, where goTo(1) leaves the
        // table.
        Record r = t->blankRecord();
        r.set("CODE", std::string("C"));
        r.set("ONE", std::string("nuovo uno"));
        r.set("TWO", std::string("nuovo due"));
        t->goTo(1);
        switch (how) {
            case How::PutThenUnlock:
                ASSERT_TRUE(t->lockRecord());
                // The puts themselves succeed even though the memo file is locked elsewhere. The
                // refusal surfaces at unlockRecord(), or at flush() in the next case, which is why
                // those calls are the ones wrapped.
                t->put("ONE", std::string("nuovo uno"));
                t->put("TWO", std::string("nuovo due"));
                t->put("CODE", std::string("C"));
                EXPECT_EQ(codeOf([&] { t->unlockRecord(); }), ErrorCode::LockRefused);
                // The unlock threw, and yet the lock must be gone: a caller that gets the error
                // has no lock left to release.
                EXPECT_FALSE(t->recordLocked());
                break;
            case How::PutThenFlushUnderTableLock:
                ASSERT_TRUE(t->lockTable());
                t->put("ONE", std::string("nuovo uno"));
                t->put("CODE", std::string("C"));
                // A failed flush, unlike a failed unlock, leaves the lock with the caller, who
                // then releases it.
                EXPECT_EQ(codeOf([&] { t->flush(); }), ErrorCode::LockRefused);
                EXPECT_TRUE(t->tableLocked());  // the caller's own lock
                t->unlockTable();
                break;
            case How::Append: EXPECT_EQ(codeOf([&] { t->append(r); }), ErrorCode::LockRefused); break;
            case How::AppendReusing:
                // Set to true, so the check after the failure shows that appendReusing() leaves
                // the caller's setting as it was, even on the way out through an exception.
                t->setShowDeleted(true);
                EXPECT_EQ(codeOf([&] { t->appendReusing(r); }), ErrorCode::LockRefused);
                EXPECT_TRUE(t->showDeleted());
                t->setShowDeleted(false);
                break;
            // A busy append lock on the table is reported by a return value of 0, while a busy
            // memo file throws LockRefused.
            case How::AppendLockHeld: EXPECT_EQ(t->append(r), 0u); break;
        }
        // The current record reads as the file holds it.
        t->goTo(1);
        // The puts were given new values, so reading the old ones here shows that the failed
        // change is not left over in memory either.
        EXPECT_EQ(text(t->get("CODE")), "A");
        EXPECT_EQ(t->get("ONE").text(), "uno A");
        EXPECT_EQ(t->recordCount(), 2u);
        EXPECT_EQ(fs::file_size(memo), memoSize);
        // Whether another workstation could take the lock; it lets go of it at once.
        auto tookHold = [](std::unique_ptr<Peer> other) {
            if (!other) return false;
            other->send('Q');
            return other->join() == 0;
        };
        // Asked from another process while `t` is still open, so a lock that the failed call had
        // left behind would show as a refusal.
        for (uint32_t recno : {1u, 2u}) EXPECT_TRUE(tookHold(support::holdRecordLock(p, recno))) << recno;
        // In the AppendLockHeld round the test's own holder still has this lock, so the question
        // would say nothing about `t`.
        if (how != How::AppendLockHeld) {
            EXPECT_TRUE(tookHold(support::holdAppendLock(p)));
        }
        holder->send('Q');
        EXPECT_EQ(holder->join(), 0);
    }
}

TEST_F(Processes, TableLockAndRecordLocksExcludeEachOther) {
    enum class Lock { Record2, Record3, Table };
    struct Case {
        const char* name;
        Lock held;   // by the other process
        Lock tried;  // by this one
        bool refused;
    } cases[] = {
        {"record lock blocks the table lock", Lock::Record2, Lock::Table, true},
        {"table lock blocks a record lock", Lock::Table, Lock::Record2, true},
        {"table lock blocks another table lock", Lock::Table, Lock::Table, true},
        {"record lock blocks the same record", Lock::Record2, Lock::Record2, true},
        {"record locks on different records coexist", Lock::Record2, Lock::Record3, false},
    };
    const std::string p = codes({"A", "B", "C"});
    // Both sides take their locks through this one function. goTo() comes first because
    // lockRecord() works on the current record.
    auto take = [](Table& t, Lock l) {
        if (l == Lock::Table) return t.lockTable();
        return t.goTo(l == Lock::Record2 ? 2 : 3) && t.lockRecord();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer holder([&](Peer& me) {
            Engine e;
            auto t = Table::open(p, {}, e);
            if (!take(*t, c.held)) return 1;
            me.send('L');
            return me.receive() == 'G' ? 0 : 2;
        });
        ASSERT_EQ(holder.receive(), 'L');

        CountingClock clock;
        Engine e;
        e.setClock(clock);
        auto t = Table::open(p, {}, e);
        EXPECT_EQ(take(*t, c.tried), !c.refused);
        // A refusal costs the whole series of retries, and a lock that is free costs no pause at
        // all.
        EXPECT_EQ(clock.sleeps, c.refused ? kFullRetry : std::vector<int>{});
        if (c.tried == Lock::Table) {
            EXPECT_EQ(t->tableLocked(), !c.refused);
        }

        // Letting the holder end and joining it first makes sure that its locks are gone before
        // the second attempt. In the last case this table already holds record 3, and asking for
        // it again must succeed as well.
        holder.send('G');
        EXPECT_EQ(holder.join(), 0);
        // The holder is gone, and its locks with it.
        EXPECT_TRUE(take(*t, c.tried));
    }
}

TEST_F(Processes, LocksDieWithTheirProcess) {
    const std::string p = codes({"A", "B"});
    Peer holder([&](Peer& me) {
        Engine e;
        auto t = Table::open(p, {}, e);
        if (!t->goTo(1) || !t->lockRecord()) return 1;
        me.send('L');
        // Waits for ever with the lock held, so only the signal ends the process and neither an
        // unlock nor a destructor gets to run.
        for (;;) ::pause();
    });
    ASSERT_EQ(holder.receive(), 'L');
    ::kill(holder.pid(), SIGKILL);
    // join() gives a death by signal as 128 plus its number, here 137. Only after it is the
    // process known to be gone.
    EXPECT_EQ(holder.join(), 128 + SIGKILL);

    CountingClock clock;
    Engine e;
    e.setClock(clock);
    auto t = Table::open(p, {}, e);
    ASSERT_TRUE(t->goTo(1));
    EXPECT_TRUE(t->lockRecord());
    // No pause at all: the lock was free at the first attempt, with no stale mark to wait for.
    EXPECT_TRUE(clock.sleeps.empty());
}

// ---------------------------------------------------------------- opens

TEST_F(Processes, ExclusiveAndSharedOpensExcludeAsTheyShould) {
    enum class Mode { Exclusive, Shared, ReadOnly };
    // The first flag of OpenOptions is shared and the second read-only. Exclusive is therefore
    // both false, and read-only here is also shared.
    auto options = [](Mode m) {
        return m == Mode::Exclusive ? OpenOptions{false, false}
               : m == Mode::Shared  ? OpenOptions{true, false}
                                    : OpenOptions{true, true};
    };
    struct Case {
        const char* name;
        Mode first;   // the other process's open
        Mode second;  // this one's
        bool busy;
    } cases[] = {
        {"exclusive while exclusive", Mode::Exclusive, Mode::Exclusive, true},
        {"shared while exclusive", Mode::Exclusive, Mode::Shared, true},
        {"read-only while exclusive", Mode::Exclusive, Mode::ReadOnly, true},
        {"exclusive while shared", Mode::Shared, Mode::Exclusive, true},
        {"exclusive while read-only", Mode::ReadOnly, Mode::Exclusive, true},
        {"shared while shared", Mode::Shared, Mode::Shared, false},
        {"shared while read-only", Mode::ReadOnly, Mode::Shared, false},
    };
    const std::string p = codes({"A"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer first([&](Peer& me) {
            Engine e;
            auto t = Table::open(p, options(c.first), e);
            // Sent only after the open has succeeded, so the second open surely meets the first.
            me.send('O');
            return me.receive() == 'G' ? 0 : 2;
        });
        ASSERT_EQ(first.receive(), 'O');

        CountingClock clock;
        Engine e;
        e.setClock(clock);
        if (c.busy) {
            // The refusal must be Busy and must come at once, unlike a record lock, which is
            // retried.
            EXPECT_EQ(codeOf([&] { Table::open(p, options(c.second), e); }), ErrorCode::Busy);
        } else {
            // `t` lives only in this branch. Left open, it would itself stand in the way of the
            // exclusive open at the end of the round.
            auto t = Table::open(p, options(c.second), e);
            EXPECT_EQ(t->recordCount(), 1u);
        }
        EXPECT_TRUE(clock.sleeps.empty()) << "an open is not waited for";

        // The first process has to be gone before the last check, which shows that an exclusive
        // open then succeeds with the same engine that was refused.
        first.send('G');
        EXPECT_EQ(first.join(), 0);
        // Nothing stays behind, not even from the refused open.
        EXPECT_NO_THROW(Table::open(p, options(Mode::Exclusive), e));
    }
}

// ---------------------------------------------------------------- appends

std::string tagFor(long long proc, long long seq) {
    // Differs in every byte position from its neighbours, so a torn or
    // shifted record cannot pass for another.
    char buf[32];
    // The hex part is at least eight digits wide and may be longer. For process 0 and number 60000
    // it has twelve, which with the nine characters before it makes 21, within the 24 of the TAG
    // field.
    std::snprintf(buf, sizeof buf, "P%lldS%05lld-%08llX", proc, seq, (proc * 7919 + seq) * 2654435761ull);
    return buf;
}

std::string memoFor(long long proc, long long seq) {
    // One record in nine has a memo, so records with and without one alternate among the writers.
    if (seq % 9 != 0) return {};
    std::string piece = "p" + std::to_string(proc) + "s" + std::to_string(seq) + "|";
    std::string m;
    // Lengths run from 20 to 1419 bytes; number 9 gives 20 + 333 = 353. The longest still fits
    // three 512-byte blocks with its two end marks.
    const size_t len = static_cast<size_t>(20 + (seq * 37) % 1400);  // up to three blocks
    while (m.size() < len) m += piece;
    // Cuts the last repeated piece, so a memo can end in the middle of one and a wrong length
    // shows.
    m.resize(len);
    return m;
}

const std::vector<FieldDef> kLogFields = {{"PROC", 'N', 3}, {"SEQ", 'N', 6}, {"TAG", 'C', 24}, {"NOTE", 'M'}};

// Checks one record of the log table; returns a description of what is wrong.
std::string badLogRecord(Table& t, long long& proc, long long& seq) {
    // Tag and memo are worked out again from the PROC and SEQ stored in the record, so a record
    // can be checked without knowing who wrote it. This proves only that the record agrees with
    // itself; the callers check range, order and duplicates. For a deleted record `proc` and `seq`
    // keep the caller's values.
    if (t.deleted()) return "deleted";
    proc = number(t.get("PROC"));
    seq = number(t.get("SEQ"));
    if (text(t.get("TAG")) != tagFor(proc, seq)) return "tag " + text(t.get("TAG"));
    if (t.get("NOTE").text() != memoFor(proc, seq)) return "memo of " + std::to_string(t.get("NOTE").text().size());
    return {};
}

TEST_F(Processes, ConcurrentAppendsAreAllThereAndWhole) {
    constexpr int kProcs = 8;
    constexpr int kEach = 1000;
    const std::string p = path("log.dbf");
    Table::create(p, kLogFields);

    std::vector<std::unique_ptr<Peer>> peers;
    // `proc` is captured by value, so each peer keeps its own number while the loop goes on.
    for (int proc = 0; proc < kProcs; ++proc)
        peers.push_back(std::make_unique<Peer>([&, proc](Peer& me) {
            Engine e;
            // Eight processes want the same append lock, and with the ordinary pauses most of the
            // time would go in waiting.
            contend(e);
            auto t = Table::open(p, {}, e);
            // The table is opened before the wait, so after the signal all that is left to do is
            // append.
            if (me.receive() != 'G') return 1;
            for (int seq = 1; seq <= kEach; ++seq) {
                Record r = t->blankRecord();
                r.set("PROC", proc);
                r.set("SEQ", seq);
                r.set("TAG", tagFor(proc, seq));
                r.set("NOTE", memoFor(proc, seq));
                // 0 means that the lock was refused to the end of the retries. The process gives
                // up with status 2, which the joins below report.
                if (t->append(r) == 0) return 2;
            }
            return 0;
        }));
    for (auto& peer : peers) peer->send('G');  // all at once, to contend
    for (auto& peer : peers) EXPECT_EQ(peer->join(), 0);

    Engine e;
    auto t = Table::open(p, {}, e);
    const uint32_t n = t->recordCount();
    ASSERT_EQ(n, static_cast<uint32_t>(kProcs * kEach));
    // Sized kEach + 1 because the numbers start at 1; index 0 stays unused.
    std::vector<std::vector<int>> seen(kProcs, std::vector<int>(kEach + 1, 0));
    int bad = 0;
    for (uint32_t r = 1; r <= n; ++r) {
        ASSERT_TRUE(t->goTo(r));
        long long proc = -1, seq = -1;
        std::string why = badLogRecord(*t, proc, seq);
        // Must come before `seen` is indexed, as a damaged number would reach outside it.
        if (why.empty() && (proc < 0 || proc >= kProcs || seq < 1 || seq > kEach)) why = "out of range";
        if (!why.empty()) {
            // Only the first five are reported, so that a damaged table does not flood the output
            // with thousands of lines.
            if (++bad <= 5) ADD_FAILURE() << "record " << r << ": " << why;
            continue;
        }
        ++seen[static_cast<size_t>(proc)][static_cast<size_t>(seq)];
    }
    // Each number must turn up exactly once: 0 is a lost record and 2 a doubled one, which the
    // total of 8000 alone could not tell apart if they came in pairs.
    for (int proc = 0; proc < kProcs; ++proc)
        for (int seq = 1; seq <= kEach; ++seq)
            EXPECT_EQ(seen[static_cast<size_t>(proc)][static_cast<size_t>(seq)], 1) << proc << "/" << seq;
}

TEST_F(Processes, CounterRaisedUnderItsLockNeverHandsOutAValueTwice) {
    constexpr int kProcs = 8;
    constexpr int kEach = 500;
    constexpr long long kStart = 1000;
    const std::string p = path("counter.dbf");
    Table::create(p, {{"NAME", 'C', 8}, {"LAST", 'N', 10}});
    {
        Engine e;
        auto t = Table::open(p, {}, e);
        Record r = t->blankRecord();
        r.set("NAME", "ORDERS");
        // Wrapped in a Value because the constant is a long long. The first number handed out will
        // be 1001.
        r.set("LAST", Value(kStart));
        ASSERT_EQ(t->append(r), 1u);
    }

    std::vector<std::unique_ptr<Peer>> peers;
    for (int proc = 0; proc < kProcs; ++proc)
        peers.push_back(std::make_unique<Peer>([&](Peer& me) {
            Engine e;
            contend(e);
            auto t = Table::open(p, {}, e);
            if (me.receive() != 'G' || !t->goTo(1)) return 1;
            std::vector<long long> taken;
            for (int i = 0; i < kEach; ++i) {
                if (!t->lockRecord()) return 2;
                // Read after the lock is taken, which brings in the last change of the others. A
                // value read before it could be the same in two processes, and both would hand out
                // the same number.
                long long next = number(t->get("LAST")) + 1;
                t->put("LAST", Value(next));
                // The raised value must be in the file before the next process gets the lock, so
                // the put comes before the unlock and the number counts as taken only afterwards.
                t->unlockRecord();
                taken.push_back(next);
            }
            // Sent after the loop and not during it. The parent empties the peers one by one, and
            // a peer that had to wait for it while holding the lock would stop the others.
            for (long long v : taken) me.sendText(std::to_string(v));
            return 0;
        }));
    for (auto& peer : peers) peer->send('G');

    std::vector<long long> all;
    for (auto& peer : peers) {
        // Reads until the peer has finished sending and only then joins it, so a peer with much to
        // send is not left waiting for a reader.
        std::string bytes = peer->receiveAll();
        size_t at = 0;
        // Each text comes as a four-byte length followed by its bytes, so "1001" takes eight.
        // memcpy is used because the length may lie at an address not aligned for an integer.
        while (at + 4 <= bytes.size()) {
            uint32_t n;
            std::memcpy(&n, bytes.data() + at, 4);
            all.push_back(std::stoll(bytes.substr(at + 4, n)));
            at += 4 + n;
        }
        EXPECT_EQ(peer->join(), 0);
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(kProcs * kEach));
    std::set<long long> distinct(all.begin(), all.end());
    // Taken together, the checks leave no gap: 4000 different values whose smallest is 1001 and
    // whose largest is 5000 must be all of that range.
    EXPECT_EQ(distinct.size(), all.size()) << "a value was handed out twice";
    EXPECT_EQ(*distinct.begin(), kStart + 1);
    EXPECT_EQ(*distinct.rbegin(), kStart + kProcs * kEach);

    Engine e;
    auto t = Table::open(p, {}, e);
    ASSERT_TRUE(t->goTo(1));
    // The stored counter has to agree with the last number handed out, so no raise was lost on its
    // way to the file.
    EXPECT_EQ(number(t->get("LAST")), kStart + kProcs * kEach);
}

TEST_F(Processes, AppenderKilledMidwayLeavesEveryCompleteRecord) {
    const std::string p = path("log.dbf");
    Table::create(p, kLogFields);
    // Kills at different moments of the append loop; each round starts on
    // what the previous killed process left.
    const int delaysUs[] = {0, 150, 700, 2300, 5100};
    // Records found after the previous round, 0 at first. One table serves all the rounds.
    uint32_t before = 0;
    Engine e;
    for (int delay : delaysUs) {
        SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
        Peer appender([&](Peer& me) {
            Engine mine;
            auto t = Table::open(p, {}, mine);
            for (int done = 1;; ++done) {
                // Only this process writes, so the next number follows from the count. If append()
                // returns another, the table did not go on properly from what the last kill left.
                const uint32_t next = t->recordCount() + 1;
                Record r = t->blankRecord();
                r.set("PROC", 1);
                r.set("SEQ", Value(static_cast<long long>(next)));
                r.set("TAG", tagFor(1, next));
                r.set("NOTE", memoFor(1, next));
                if (t->append(r) != next) return 2;
                // Announced after 40 appends, and the loop goes on without waiting, so the signal
                // arrives while appends are under way.
                if (done == 40) me.send('K');
            }
        });
        ASSERT_EQ(appender.receive(), 'K');
        if (delay) ::usleep(static_cast<useconds_t>(delay));
        ::kill(appender.pid(), SIGKILL);
        ASSERT_EQ(appender.join(), 128 + SIGKILL);

        auto t = Table::open(p, {}, e);
        const uint32_t n = t->recordCount();
        // The 40 announced appends had returned before the kill, so they must all be there; those
        // made after them may add more.
        EXPECT_GE(n, before + 40);
        for (uint32_t r = 1; r <= n; ++r) {
            ASSERT_TRUE(t->goTo(r));
            long long proc = -1, seq = -1;
            std::string why = badLogRecord(*t, proc, seq);
            // A half-written record would fail on its tag, and one without its memo on the text.
            // ASSERT stops at the first, as the ones after it would tell little.
            ASSERT_EQ(why, "") << "record " << r;
            // Numbers equal to record positions show that no round left a gap, a duplicate or a
            // partial record between two good ones.
            ASSERT_EQ(seq, r);
        }
        before = n;
    }

    // The table goes on from its last complete record.
    auto t = Table::open(p, {}, e);
    Record r = t->blankRecord();
    r.set("PROC", 1);
    r.set("SEQ", Value(static_cast<long long>(before + 1)));
    r.set("TAG", tagFor(1, before + 1));
    // Longer than one 512-byte block and unlike any memo the killed process wrote, so it shows
    // that new memos still go in after whatever that process left in the memo file.
    r.set("NOTE", std::string(700, 'z'));
    ASSERT_EQ(t->append(r), before + 1);
    // Closes the table before it is opened again, so the last checks read from the file.
    t.reset();
    auto again = Table::open(p, {}, e);
    ASSERT_TRUE(again->goTo(before + 1));
    EXPECT_EQ(text(again->get("TAG")), tagFor(1, before + 1));
    EXPECT_EQ(again->get("NOTE").text(), std::string(700, 'z'));
}

// ---------------------------------------------------------------- pack

TEST_F(Processes, APackKilledPartWayIsUndoneOrCompletedByTheNextOpen) {
    const std::string p = path("pk.dbf");
    constexpr long long kRecords = 60000;
    // Scattered deletions and one long run, 10001 to 11999. That makes 20000 multiples of three
    // and 1333 others, so 38667 of the 60000 records stay.
    auto gone = [](long long n) { return n % 3 == 0 || (n > 10000 && n < 12000); };
    Table::create(p, {{"NUM", 'N', 7}, {"TAG", 'C', 24}});
    {
        Engine e;
        // Opened exclusively: deleteRecord() is called without a record lock here.
        auto t = Table::open(p, {false, false}, e);
        for (long long n = 1; n <= kRecords; ++n) {
            Record r = t->blankRecord();
            r.set("NUM", Value(n));
            r.set("TAG", tagFor(0, n));
            ASSERT_NE(t->append(r), 0u);
            if (gone(n)) t->deleteRecord();
        }
    }
    const std::string original = support::readAll(p);
    long long kept = 0;
    for (long long n = 1; n <= kRecords; ++n) kept += !gone(n);

    // Kills at different moments of the pack; each round starts from the unpacked table.
    const int delaysUs[] = {0, 100, 400, 1000, 2500, 5000, 10000, 20000, 40000, 80000};
    int completedAfterTheKill = 0;
    for (int delay : delaysUs) {
        SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
        // Puts the unpacked bytes back. The journal of the round before is no longer there, since
        // that round's open has dealt with it.
        support::writeAll(p, original);
        Peer packer([&](Peer& me) {
            Engine mine;
            auto t = Table::open(p, {false, false}, mine);
            // Sent right before pack(), so the delay below is counted from about its start.
            me.send('P');
            t->pack();
            // No one reads this letter. The receive after it keeps the process alive once the pack
            // is done, so the signal still finds it and join() gives the same status in each
            // round.
            me.send('D');
            return me.receive() == 'E' ? 0 : 3;
        });
        ASSERT_EQ(packer.receive(), 'P');
        if (delay) ::usleep(static_cast<useconds_t>(delay));
        ::kill(packer.pid(), SIGKILL);
        ASSERT_EQ(packer.join(), 128 + SIGKILL);
        // Counts the rounds that found a journal after the kill, so the signal fell while the pack
        // was under way. The number is only recorded, not checked.
        completedAfterTheKill += fs::exists(Table::packJournalPath(p));

        Engine e;
        auto t = Table::open(p, {false, false}, e);
        // By the time open() returns, the interrupted pack must be settled and its journal gone.
        EXPECT_FALSE(fs::exists(Table::packJournalPath(p)));
        // Deleted records are shown so that a table put back as it was can be walked in full, with
        // its marks.
        t->setShowDeleted(true);
        // The count alone decides which outcome is checked. Only two are allowed, all 60000
        // records or exactly the 38667 kept; a number in between fails.
        const bool packed = t->recordCount() != static_cast<uint32_t>(kRecords);
        if (packed) {
            ASSERT_EQ(t->recordCount(), static_cast<uint32_t>(kept));
        }
        long long want = 0, seen = 0;
        for (t->goTop(); !t->eof(); t->skip(), ++seen) {
            // Moves on to the number the next record must have. In a packed table it passes over
            // those gone, so 2 is followed by 4; in an unpacked one it takes them one after the
            // other.
            do ++want;
            while (packed && gone(want));
            ASSERT_EQ(number(t->get("NUM")), want) << "record " << t->recno();
            ASSERT_EQ(text(t->get("TAG")), tagFor(0, want)) << "record " << t->recno();
            // Undone means undone in full: the marks are back on the same records. A packed table
            // must have none.
            ASSERT_EQ(t->deleted(), !packed && gone(want)) << "record " << t->recno();
        }
        EXPECT_EQ(seen, packed ? kept : kRecords);
    }
    // How many kills fell inside the pack depends on the machine; the record says it.
    RecordProperty("killed_inside_the_pack", completedAfterTheKill);
}

// ---------------------------------------------------------------- orders

TEST_F(Processes, OrdersTakeInOtherProcessesChangesAtTheNextRefreshPoint) {
    enum class Point { GoTop, Seek, Refresh, Scope };
    struct Case {
        const char* name;
        Point point;
        std::vector<std::string> want;  // the codes seen from there on, in order
    } cases[] = {
        {"goTop", Point::GoTop, {"AAA", "BBB", "CCC", "DDD", "EEE"}},
        {"seek", Point::Seek, {"AAA", "BBB", "CCC", "DDD", "EEE"}},
        {"refresh", Point::Refresh, {"CCC", "DDD", "EEE"}},
        {"scope", Point::Scope, {"AAA", "BBB", "CCC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the other process changes the table.
        const std::string p = codes({"DDD", "BBB", "FFF"});
        Engine e;
        auto t = Table::open(p, {}, e);
        t->createOrder("CODE");
        std::vector<std::string> first;
        for (t->goTop(); !t->eof(); t->skip()) first.push_back(text(t->get("CODE")));
        ASSERT_EQ(first, (std::vector<std::string>{"BBB", "DDD", "FFF"}));
        // Leaves the table on BBB, the place from which the refresh case goes on.
        ASSERT_TRUE(t->seek(Value("BBB")));

        // Another workstation adds records and moves a key.
        Peer other([&](Peer&) {
            Engine mine;
            auto o = Table::open(p, {}, mine);
            // Records 4 and 5 come in at opposite ends of the order, and record 3 below moves from
            // FFF to CCC. The order must thus take in new keys and also drop an old one.
            for (const char* code : {"EEE", "AAA"}) {
                Record r = o->blankRecord();
                r.set("CODE", code);
                if (o->append(r) == 0) return 1;
            }
            if (!o->goTo(3) || !o->lockRecord()) return 2;
            o->put("CODE", "CCC");
            o->unlockRecord();
            return 0;
        });
        // Joined before going on, so the changes are all in the file and the cases do not depend
        // on timing.
        ASSERT_EQ(other.join(), 0);

        switch (c.point) {
            case Point::GoTop:
                t->goTop();
                break;
            case Point::Seek:
                // The old key must no longer be found, although it was in the order when this
                // table built it. The second seek then stands on the first record, from which the
                // whole order is read.
                EXPECT_FALSE(t->seek(Value("FFF")));
                ASSERT_TRUE(t->seek(Value("AAA")));
                break;
            case Point::Refresh:
                // Still on BBB; its neighbours are the other process's records.
                t->refresh();
                EXPECT_EQ(text(t->get("CODE")), "BBB");
                // One step back reaches the new AAA, and two steps forward pass BBB and stop on
                // CCC, the first code wanted.
                t->skip(-1);
                EXPECT_EQ(text(t->get("CODE")), "AAA");
                t->skip(2);
                break;
            case Point::Scope:
                // The upper limit "C" takes in CCC, so it covers the keys that begin with it,
                // while DDD stays out. The loop below starts without a goTop(), so setScope()
                // itself must move to the first record.
                t->setScope(Value("A"), Value("C"));
                break;
        }
        std::vector<std::string> got;
        // Goes on from where the case left the table; a goTop() here would be a refresh point of
        // its own and hide what is being tested.
        for (; !t->eof(); t->skip()) got.push_back(text(t->get("CODE")));
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(Processes, IndexFilesArePrivateToTheirRun) {
    const std::string p = codes({"DDD", "BBB", "FFF"});
    const std::string indexDir = path("Indici");
    fs::create_directory(indexDir);
    // The directory is set before the order is created, so its files land there. The open table is
    // returned so that the order stays in use during the checks.
    auto build = [&](Engine& e) {
        e.setIndexDir(indexDir);
        auto t = Table::open(p, {}, e);
        t->createOrder("CODE");
        return t;
    };

    Peer other([&](Peer& me) {
        Engine e;
        auto t = build(e);
        std::string list;
        // One path to a line, each closed by a line end, which is what the parent's loop looks
        // for.
        for (const auto& f : e.runIndexFiles()) list += f + "\n";
        me.sendText(list);
        // Keeps the other run's files in place until this process has compared them and deleted
        // its own.
        if (me.receive() != 'D') return 1;
        e.deleteRunIndexFiles();
        me.send('X');
        return 0;
    });
    std::vector<std::string> theirs;
    {
        std::string list = other.receiveText();
        // A path is taken only up to a line end, so the last one is not lost, and an empty list
        // gives no entries.
        for (size_t at = 0, nl; (nl = list.find('\n', at)) != std::string::npos; at = nl + 1)
            theirs.push_back(list.substr(at, nl - at));
    }

    Engine e;
    auto t = build(e);
    const std::vector<std::string> mine = e.runIndexFiles();
    // Both lists must hold something, or the loops below would pass without checking anything.
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    for (const auto& f : mine) {
        EXPECT_TRUE(fs::exists(f)) << f;
        EXPECT_EQ(std::find(theirs.begin(), theirs.end(), f), theirs.end()) << "shared file " << f;
    }
    for (const auto& f : theirs) EXPECT_TRUE(fs::exists(f)) << f;
    // Same table, same order: the two runs' files hold the same thing.
    auto slurp = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(slurp(mine.front()), slurp(theirs.front()));

    // Deletes this engine's files only: its own must be gone and those of the other run still
    // there, although they share the directory.
    e.deleteRunIndexFiles();
    for (const auto& f : mine) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : theirs) EXPECT_TRUE(fs::exists(f)) << "deleted another run's file " << f;

    other.send('D');
    // X comes after the other run's deletion, so its files can then be checked for absence.
    EXPECT_EQ(other.receive(), 'X');
    EXPECT_EQ(other.join(), 0);
    for (const auto& f : theirs) EXPECT_FALSE(fs::exists(f)) << f;
}

}  // namespace
