// The engine through a file interface that writes short, fills the disk, or
// stops writing as a killed process would: whatever step fails, the table
// opens afterwards and shows only whole records.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace xbase::test
