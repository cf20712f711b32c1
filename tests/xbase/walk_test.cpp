// Walks in an order's sequence, appends and their refresh points, checked
// against the order worked out here from the records themselves.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "fixture.h"
#include "support/child_process.h"
#include "xbase/error.h"

namespace xbase::test {
namespace {

// Wide records, so that a few thousand of them span several read blocks.
const std::vector<FieldDef> kFields = {
    {"NOME", 'C', 12}, {"IMP", 'N', 12, 2}, {"SEQ", 'N', 6}, {"PAD", 'C', 200},
};

// Each test starts from the same table, where record n carries SEQ n, and compares two lists of
// SEQ values: walk steps through the current order, while expected sorts a plain scan of the same
// handle.
class WalkTest : public TableTest {
protected:
    static constexpr int kRecords = 3000;

    void SetUp() override {
        t = make("w.dbf", kFields, true);
        // The fixed seed repeats the same draws on every run, so a failing walk can be reproduced.
        std::mt19937 rng(17);
        std::vector<Record> rows;
        for (int i = 1; i <= kRecords; ++i) rows.push_back(row(rng, i));
        // The result is the number of the batch's first record, 1 in an empty table and 0 when
        // nothing was stored.
        ASSERT_EQ(t->appendBatch(rows), 1u);
        ASSERT_EQ(t->recordCount(), static_cast<uint32_t>(kRecords));
    }

    // NOME is a letter from A to T followed by 0 to 49, at most 1000 different keys for 3000
    // records, so ties are certain and the record number has to settle them. IMP runs from
    // -1000.00 to 999.99, and about one record in ten keeps it blank.
    Record row(std::mt19937& rng, int seq) const {
        Record r = t->blankRecord();
        r.set("NOME", std::string(1, static_cast<char>('A' + rng() % 20)) + std::to_string(rng() % 50));
        if (rng() % 10) r.set("IMP", Decimal::fromUnits(static_cast<long long>(rng() % 200000) - 100000, 2));
        r.set("SEQ", seq);
        return r;
    }

    // The SEQ values of the visible records in (key, record number) order,
    // worked out from a scan in record order.
    std::vector<long long> expected(Table& h, const std::string& field, bool backward = false) {
        // The scan below needs record order, so the caller's order is noted here and put back
        // afterwards. The handle's position is not restored; callers have to move before they read
        // again.
        const int order = h.order();
        const bool scoped = h.scoped();
        EXPECT_FALSE(scoped);
        h.setOrder(0);
        struct Item {
            Value key;
            bool blank;
            uint32_t recno;
            long long seq;
        };
        std::vector<Item> items;
        for (h.goTop(); !h.eof(); h.skip())
            items.push_back({h.get(field), h.isBlank(field), h.recno(), h.get("SEQ").number().toLongLong()});
        // Items arrive by ascending record number, and a stable sort keeps equal keys that way. A
        // plain std::sort could swap ties and report a correct walk as wrong.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.key.isText()) return a.key.text() < b.key.text();
            // Past this line both keys are blank or neither is, so a blank is never weighed
            // against a real number such as -5.
            if (a.blank != b.blank) return a.blank;  // blank numbers first
            return a.key.number() < b.key.number();
        });
        h.setOrder(order);
        std::vector<long long> out;
        for (const auto& i : items) out.push_back(i.seq);
        // Reversing the whole list turns the ties round too: among equal keys the backward walk
        // must give the highest record number first.
        if (backward) std::reverse(out.begin(), out.end());
        return out;
    }

    // Both directions position the handle themselves, so the caller's place does not matter, but
    // it is lost. The backward loop must also test bof, since stepping back before the first
    // record is what ends it.
    static std::vector<long long> walk(Table& h, bool backward = false) {
        std::vector<long long> out;
        if (backward)
            for (h.goBottom(); !h.eof() && !h.bof(); h.skip(-1)) out.push_back(h.get("SEQ").number().toLongLong());
        else
            for (h.goTop(); !h.eof(); h.skip()) out.push_back(h.get("SEQ").number().toLongLong());
        return out;
    }

    std::unique_ptr<Table> t;
};

TEST_F(WalkTest, WalksFollowTheSortedKeysBothWaysForTextAndNumbers) {
    struct Case {
        const char* field;
        const char* filter;
        bool deleteSome;
    } cases[] = {
        {"NOME", "", false},
        {"IMP", "", false},
        {"NOME", "IMP > 0", false},
        {"IMP", "NOME = 'B'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " / " + c.filter);
        // createOrder also selects the new order, which is why walk can follow it without a
        // setOrder.
        t->createOrder(c.field);
        t->setFilter(c.filter);
        if (c.deleteSome) {
            // This marks records 5, 12, 19 and so on up to 2994. goTo has to reach them even where
            // the filter set above hides them. The deletions stay in the table, so this case comes
            // last.
            for (uint32_t r = 5; r <= kRecords; r += 7) {
                ASSERT_TRUE(t->goTo(r));
                ASSERT_TRUE(t->lockRecord());
                t->deleteRecord();
                t->unlockRecord();
            }
        }
        // Both sides use the same handle, yet either may be evaluated first: walk begins with its
        // own positioning and expected puts the order back.
        EXPECT_EQ(walk(*t), expected(*t, c.field));
        EXPECT_EQ(walk(*t, true), expected(*t, c.field, true));
        t->clearFilter();
    }
}

TEST_F(WalkTest, StepsFromTheMiddleAndAfterSeeksFollowTheOrder) {
    t->createOrder("NOME");
    const auto all = expected(*t, "NOME");
    // From every hundredth position: ten steps on, then five back.
    t->goTop();
    // The margin of 20 keeps every step inside the list. With at = 100 the checks expect all[100],
    // then all[110], all[105] and, after the goTo, all[106].
    for (size_t at = 0; at + 20 < all.size(); at += 100) {
        t->goTop();
        t->skip(static_cast<long>(at));
        ASSERT_EQ(t->get("SEQ").number().toLongLong(), all[at]);
        t->skip(10);
        EXPECT_EQ(t->get("SEQ").number().toLongLong(), all[at + 10]);
        t->skip(-5);
        EXPECT_EQ(t->get("SEQ").number().toLongLong(), all[at + 5]);
        // goTo leaves no position behind: the step finds it again.
        const uint32_t r = t->recno();
        t->goTo(r);
        t->skip();
        EXPECT_EQ(t->get("SEQ").number().toLongLong(), all[at + 6]);
    }
    // From a seek: the rest of the order, the record before it below the key.
    ASSERT_TRUE(t->seek(Value("C")));
    // No NOME is a bare "C", since digits follow the letter, so the seek matched on the start of
    // the key.
    EXPECT_EQ(t->get("NOME").text()[0], 'C');
    std::vector<long long> fromC;
    for (; !t->eof(); t->skip()) fromC.push_back(t->get("SEQ").number().toLongLong());
    ASSERT_LT(fromC.size(), all.size());
    // If the seek had landed past the first C key, this would still hold, as any later start also
    // gives a tail of the order; the step back further down rules that out.
    EXPECT_TRUE(std::equal(fromC.begin(), fromC.end(), all.end() - static_cast<long>(fromC.size())));
    // The loop above ran to the end, so the seek is repeated to stand on the first C again.
    ASSERT_TRUE(t->seek(Value("C")));
    t->skip(-1);
    EXPECT_LT(t->get("NOME").text()[0], 'C');
    // If 2700 of 3000 records follow from C, the first C is at index 300 and its predecessor at
    // 299.
    EXPECT_EQ(t->get("SEQ").number().toLongLong(), all[all.size() - fromC.size() - 1]);
}

TEST_F(WalkTest, OwnChangesMoveTheRecordAndTheWalkGoesOnFromItsNewPlace) {
    t->createOrder("NOME");
    t->goTop();
    t->skip(40);
    ASSERT_TRUE(t->lockRecord());
    const long long moved = t->get("SEQ").number().toLongLong();
    // Generated names start with A to T, so this key sorts behind all of them and the record
    // becomes the last in the order.
    t->put("NOME", std::string("ZZZZ"));
    t->unlockRecord();
    std::vector<long long> after;
    for (t->skip(-1); !t->eof(); t->skip()) after.push_back(t->get("SEQ").number().toLongLong());
    // Worked out only after the walk, because the scan moves the handle and the walk had to start
    // from the changed record.
    const auto all = expected(*t, "NOME");
    ASSERT_EQ(all.back(), moved);
    // One back from its new place is the last record before it; then it, then the end.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], all[all.size() - 2]);
    EXPECT_EQ(after[1], moved);
}

TEST_F(WalkTest, OtherHandlesAppendsAndChangesShowAtTheNextRefreshPoint) {
    enum class Point { GoTop, Refresh, Seek, Scope };
    for (Point point : {Point::GoTop, Point::Refresh, Point::Seek, Point::Scope}) {
        SCOPED_TRACE(static_cast<int>(point));
        t->createOrder("NOME");
        walk(*t);  // every record read once, so that the walk's reads are all held
        auto other = reopen("w.dbf", true);
        std::mt19937 rng(static_cast<unsigned>(point) + 3);
        const uint32_t before = other->recordCount();
        for (int i = 0; i < 150; ++i) ASSERT_NE(other->append(row(rng, 10000 + i)), 0u);
        for (uint32_t r : {1u, 500u, 2999u}) {  // keys moved
            ASSERT_TRUE(other->goTo(r));
            ASSERT_TRUE(other->lockRecord());
            other->put("NOME", std::string("B") + std::to_string(r));
            other->put("IMP", Decimal(static_cast<long long>(r)));
            other->unlockRecord();
        }
        ASSERT_EQ(other->recordCount(), before + 150);
        other.reset();

        switch (point) {
            // Nothing to do here: the walk below opens with goTop, which is itself the refresh
            // point under test.
            case Point::GoTop: break;
            case Point::Refresh: t->refresh(); break;
            case Point::Seek: ASSERT_TRUE(t->seek(Value("B1"))); break;
            case Point::Scope:
                // The scope is cleared again at once, since expected insists on an unscoped
                // handle.
                t->setScope(Value("A"), Value("Z"));
                t->clearScope();
                break;
        }
        EXPECT_EQ(walk(*t), expected(*t, "NOME"));
        // Generated names end in at most 49, so only record 500 has a key starting with B500. Its
        // IMP then shows that the record's data, and not just its key, is up to date.
        ASSERT_TRUE(t->seek(Value("B500")));
        EXPECT_EQ(t->recno(), 500u);
        EXPECT_EQ(t->get("IMP").number(), Decimal(500));
        t->goBottom();
        EXPECT_EQ(walk(*t, true), expected(*t, "NOME", true));
    }
}

TEST_F(WalkTest, RoundsOfOthersAndOwnAppendsKeepEveryOrderSorted) {
    t->createOrder("NOME");
    t->createOrder("IMP");
    // Creating IMP made it the current order, so NOME is selected again. Both orders exist from
    // here on and every append has to reach both.
    t->setOrder("NOME");
    auto other = reopen("w.dbf", true);
    std::mt19937 rng(23);
    int seq = 20000;
    struct Round {
        int theirs, mine;
        bool theirChange;  // one of their records changed in place as well
    } rounds[] = {{100, 0, false}, {1, 0, false}, {0, 3, false}, {50, 2, false}, {7, 0, true}, {30, 0, false}};
    for (const auto& r : rounds) {
        SCOPED_TRACE(seq);
        std::vector<Record> batch;
        for (int i = 0; i < r.theirs; ++i) batch.push_back(row(rng, seq++));
        // An empty batch returns 0, just as a refused one does, so the assertion would fail in the
        // rounds where they append nothing.
        if (!batch.empty()) {
            ASSERT_NE(other->appendBatch(batch), 0u);
        }
        if (r.theirChange) {
            ASSERT_TRUE(other->goTo(10));
            ASSERT_TRUE(other->lockRecord());
            // A bare "A" is padded with blanks, which sort before digits, so record 10 leads all
            // the A names. The final seek relies on this.
            other->put("NOME", std::string("A"));
            other->unlockRecord();
        }
        // Own appends come before the refresh on purpose: in the round with 50 and 2, t appends
        // while the other handle's 50 records are still new to it.
        for (int i = 0; i < r.mine; ++i) ASSERT_NE(t->append(row(rng, seq++)), 0u);
        t->refresh();
        EXPECT_EQ(walk(*t), expected(*t, "NOME"));
        t->setOrder("IMP");
        EXPECT_EQ(walk(*t), expected(*t, "IMP"));
        t->setOrder("NOME");
    }
    ASSERT_TRUE(t->seek(Value("A")));
    EXPECT_EQ(t->recno(), 10u);
}

// ---------------------------------------------------------------- batch appends

// A lock held by someone else: an open file description of its own.
class ForeignLock {
public:
    ForeignLock(const std::string& path, off_t at) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        // The braces also zero l_pid, which fcntl requires for open file description locks; a
        // nonzero value makes the call fail.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        // F_OFD_SETLK does not wait. The lock belongs to this open description, so it conflicts
        // with locks taken through other descriptions even within this process. On failure held_
        // stays false, and tests check held() before relying on it.
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    ~ForeignLock() {
        // Closing the only descriptor of this description releases the lock, so the object's scope
        // decides how long it is held.
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

const std::vector<FieldDef> kRowFields = {{"CODICE", 'C', 8}, {"QTA", 'N', 8, 2}, {"NOTE", 'M'}};

// Every test starts with one record, FIRST, so the first batch appended begins at record 2.
class BatchAppendTest : public TableTest {
protected:
    void SetUp() override {
        t = make("b.dbf", kRowFields, true);
        add(*t, {std::string("FIRST"), Decimal(1)});
    }
    // Row 5 gets QTA 1.25 and a NOTE of 285 times 'f'; row 4 gets QTA 1.00 and no NOTE. Every
    // third row lacks one, so batches mix records with and without memo text. The peer test
    // repeats these formulas and must change with them.
    std::vector<Record> rows(int n, const std::string& prefix) const {
        std::vector<Record> out;
        for (int i = 0; i < n; ++i) {
            Record r = t->blankRecord();
            r.set("CODICE", prefix + std::to_string(i));
            r.set("QTA", Decimal::fromUnits(i * 25, 2));
            if (i % 3 != 1) r.set("NOTE", std::string(static_cast<size_t>(100 + i * 37), static_cast<char>('a' + i % 26)));
            out.push_back(std::move(r));
        }
        return out;
    }
    std::string memoPath() const { return dir.file("b.dbt"); }
    std::unique_ptr<Table> t;
};

TEST_F(BatchAppendTest, RecordsAndMemosReadTheSameInAnotherProcess) {
    const auto batch = rows(40, "R");
    ASSERT_EQ(t->appendBatch(batch), 2u);
    EXPECT_EQ(t->recno(), 41u);  // the last one appended
    EXPECT_EQ(t->get("CODICE").text(), "R39     ");
    EXPECT_EQ(t->recordCount(), 41u);
    const std::string path = dir.file("b.dbf");
    // The lambda runs in the child process and reports through its return value, which join hands
    // back. Each check has its own code, so the number tells which one failed.
    support::Peer other([&](support::Peer&) {
        Engine e;
        auto o = Table::open(path, {true, false}, e);
        if (o->recordCount() != 41) return 1;
        for (int i = 0; i < 40; ++i) {
            if (!o->goTo(static_cast<uint32_t>(i) + 2)) return 2;
            // Character fields read back at full width: "R5" plus seven blanks is cut to the eight
            // characters of CODICE.
            if (o->get("CODICE").text() != ("R" + std::to_string(i) + "       ").substr(0, 8)) return 3;
            if (o->get("QTA").number() != Decimal::fromUnits(i * 25, 2)) return 4;
            const std::string want =
                i % 3 != 1 ? std::string(static_cast<size_t>(100 + i * 37), static_cast<char>('a' + i % 26)) : "";
            if (o->get("NOTE").text() != want) return 5;
        }
        // And it appends on after them.
        Record r = o->blankRecord();
        r.set("CODICE", "PEER");
        return o->append(r) == 42 ? 0 : 6;
    });
    ASSERT_EQ(other.join(), 0);
    ASSERT_TRUE(t->goTo(42));
    EXPECT_EQ(t->get("CODICE").text(), "PEER    ");
}

TEST_F(BatchAppendTest, ARefusedLockStoresNothingNotEvenMemoBlocks) {
    struct Case {
        const char* name;
        std::string lockedFile;
        bool throws;  // the memo file's refusal is an error; the table's is a 0
    } cases[] = {
        {"append lock", dir.file("b.dbf"), false},
        {"memo file lock", memoPath(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Measured afresh for each case. Notes written before the lock was refused would show up
        // as a longer file.
        const auto memoBefore = std::filesystem::file_size(memoPath());
        {
            // The locked byte lies far beyond the end of these small files, which fcntl allows.
            // The inner block releases it before the checks that appending works again.
            ForeignLock lock(c.lockedFile, 1000000000);
            ASSERT_TRUE(lock.held());
            const auto batch = rows(5, "X");
            if (c.throws) {
                EXPECT_THROW(t->appendBatch(batch), Error);
                EXPECT_THROW(t->append(batch[0]), Error);
            } else {
                EXPECT_EQ(t->appendBatch(batch), 0u);
                EXPECT_EQ(t->append(batch[0]), 0u);
            }
        }
        EXPECT_EQ(t->recordCount(), 1u);
        EXPECT_EQ(std::filesystem::file_size(memoPath()), memoBefore);
        // Nothing stays locked behind.
        EXPECT_EQ(t->appendBatch(rows(2, "Y")), 2u);
        auto other = reopen("b.dbf", true);
        // FIRST is 1 and the Y batch took 2 and 3, so another handle's append must get 4.
        EXPECT_EQ(other->append(other->blankRecord()), 4u);
        other.reset();
        t->goTo(4);
        t->lockRecord();
        t->deleteRecord();
        t->unlockRecord();
        // Back to one record for the next case.
        t.reset();
        // t is closed first, so x is the only handle on the table while it zaps; t is then
        // reopened because the next case uses it.
        auto x = reopen("b.dbf");
        x->setShowDeleted(true);
        x->zap();
        add(*x, {std::string("FIRST"), Decimal(1)});
        x.reset();
        t = reopen("b.dbf", true);
    }
}

TEST_F(BatchAppendTest, BadInputIsRefusedAndChangesNothing) {
    auto other = make("o.dbf", {{"CODICE", 'C', 9}, {"QTA", 'N', 8, 2}});
    std::vector<Record> mixed = rows(2, "A");
    // The odd record comes last, after two valid ones, so the count below shows that the batch is
    // refused as a whole and not stored up to the misfit.
    mixed.push_back(other->blankRecord());
    EXPECT_THROW(t->appendBatch(mixed), Error);
    EXPECT_EQ(t->appendBatch({}), 0u);
    EXPECT_EQ(t->recordCount(), 1u);
    // A record of another handle of the same table is one of ours.
    auto same = reopen("b.dbf", true);
    EXPECT_EQ(t->appendBatch({same->blankRecord()}), 2u);
    auto readOnly = Table::open(dir.file("b.dbf"), {true, true}, engine);
    EXPECT_THROW(readOnly->appendBatch(rows(1, "Z")), Error);
}

TEST_F(BatchAppendTest, OrdersTakeTheBatchInWhetherOrNotOthersAppendedBefore) {
    t->createOrder("CODICE");
    // want is only a sorted copy of got, so a record missing from the order would pass the first
    // check; comparing the size with recordCount catches it.
    auto expectSorted = [&] {
        std::vector<std::string> got = column(*t, "CODICE"), want = got;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(got.size(), t->recordCount());
    };
    ASSERT_NE(t->appendBatch(rows(30, "M")), 0u);
    expectSorted();
    auto other = reopen("b.dbf", true);
    other->appendBatch(rows(7, "K"));
    other.reset();
    ASSERT_NE(t->appendBatch(rows(9, "C")), 0u);  // the order had not seen K yet
    expectSorted();
    ASSERT_TRUE(t->seek(Value("K3")));
    // The K batch has only K0 to K6, so the seek can match just one row, number 3, with QTA 3 *
    // 0.25 = 0.75.
    EXPECT_EQ(t->get("QTA").number(), Decimal::fromUnits(75, 2));
}

}  // namespace
}  // namespace xbase::test
