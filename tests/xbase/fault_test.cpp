// The engine through a file interface that writes short, fills the disk, or
// stops writing as a killed process would: whatever step fails, the table
// opens afterwards and shows only whole records.

#include <gtest/gtest.h>

#include <cerrno>

#include "fixture.h"
#include "xbase/error.h"
#include "xbase/io.h"

namespace xbase::test {
namespace {

struct Faults {
    bool shortWrites = false;
    long failAtWrite = -1;   // this write call and every later one fail with ENOSPC
    long crashAtWrite = -1;  // this write call and every later one are silently dropped
    long writes = 0;
};

class FaultFile final : public File {
public:
    FaultFile(std::unique_ptr<File> f, Faults& faults) : f_(std::move(f)), faults_(faults) {}
    long read(uint64_t o, void* b, size_t n) override { return f_->read(o, b, n); }
    long write(uint64_t o, const void* b, size_t n) override {
        long call = faults_.writes++;
        if (faults_.crashAtWrite >= 0 && call >= faults_.crashAtWrite) return static_cast<long>(n);
        if (faults_.failAtWrite >= 0 && call >= faults_.failAtWrite) {
            errno = ENOSPC;
            return -1;
        }
        if (faults_.shortWrites && n > 1) n = (n + 1) / 2;
        return f_->write(o, b, n);
    }
    int64_t size() override { return f_->size(); }
    bool truncate(uint64_t s) override {
        if (faults_.crashAtWrite >= 0 && faults_.writes >= faults_.crashAtWrite) return true;
        return f_->truncate(s);
    }
    bool lock(LockKind k, uint64_t o, uint64_t l) override { return f_->lock(k, o, l); }
    void unlock(uint64_t o, uint64_t l) override { f_->unlock(o, l); }
    bool changeStamp(int64_t& s, int64_t& ns, int64_t& sz) override { return f_->changeStamp(s, ns, sz); }

private:
    std::unique_ptr<File> f_;
    Faults& faults_;
};

class FaultVfs final : public Vfs {
public:
    Faults faults;
    std::unique_ptr<File> open(const std::string& p, bool w) override { return wrap(Vfs::posix().open(p, w)); }
    std::unique_ptr<File> create(const std::string& p) override { return wrap(Vfs::posix().create(p)); }
    bool exists(const std::string& p) override { return Vfs::posix().exists(p); }
    bool remove(const std::string& p) override { return Vfs::posix().remove(p); }

private:
    std::unique_ptr<File> wrap(std::unique_ptr<File> f) {
        return f ? std::make_unique<FaultFile>(std::move(f), faults) : nullptr;
    }
};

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

}  // namespace
}  // namespace xbase::test
