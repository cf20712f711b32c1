// Memo reads through the read window: dBASE III and dBASE IV layouts, memos
// of every length about the window's edges, and memos that other handles
// write after this one has read.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "fixture.h"
#include "xbase/error.h"

namespace xbase::test {
namespace {

const std::vector<FieldDef> kFields = {{"CODICE", 'C', 6}, {"NOTE", 'M'}};

std::string text(size_t n, char c) {
    std::string s(n, c);
    if (n > 3) s[n / 2] = '\n';
    return s;
}

// Record bytes: not deleted, the code, the memo block as ten digits.
std::string rawRecord(const std::string& code, uint32_t block) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%10u", block);
    std::string r = " " + (code + "      ").substr(0, 6) + (block ? std::string(digits) : std::string(10, ' '));
    return r;
}

void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

class MemoTest : public TableTest {
protected:
    // Replaces the table's records with `records` written as they are.
    void writeRecords(const std::string& dbf, const std::vector<std::string>& records, char version) {
        std::string f = readAll(dbf);
        const size_t header = static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8;
        f.resize(header);
        f[0] = version;
        put32(f, 4, static_cast<uint32_t>(records.size()));
        for (const auto& r : records) f += r;
        f += '\x1A';
        writeAll(dbf, f);
    }
};

const std::string kBadPointer = "(puntatore oltre il file)";

TEST_F(MemoTest, DbaseFourMemosReadWithTheBlockSizeTheirHeaderStates) {
    const std::string dbf = dir.file("iv.dbf");
    Table::create(dbf, kFields, engine);
    // A dBASE IV memo file with 1024-byte blocks: each memo FF FF 08 00, its
    // length with those eight bytes, the text.
    const uint32_t bs = 1024;
    std::string dbt(bs, '\0');
    dbt[20] = 0x00;
    dbt[21] = 0x04;
    struct Memo {
        const char* code;
        size_t length;  // of the text; 0: no memo
        bool brokenLength = false;  // a length running past the file's end
    } memos[] = {
        {"SHORT", 5},  {"NONE", 0},      {"BLOCK", bs - 8}, {"PAGES", 3 * 4096 + 17},
        {"WIDE", 70000}, {"TINY", 1},   {"BROKEN", 300, true},
    };
    std::vector<std::string> records;
    std::vector<std::string> want;
    for (const auto& m : memos) {
        if (m.length == 0) {
            records.push_back(rawRecord(m.code, 0));
            want.emplace_back();
            continue;
        }
        const auto block = static_cast<uint32_t>(dbt.size() / bs);
        std::string body = text(m.length, static_cast<char>('a' + records.size()));
        std::string entry = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + body;
        put32(entry, 4, static_cast<uint32_t>(m.brokenLength ? 10'000'000 : body.size() + 8));
        entry.resize((entry.size() + bs - 1) / bs * bs, '\0');
        dbt += entry;
        records.push_back(rawRecord(m.code, block));
        want.push_back(m.brokenLength ? kBadPointer : body);
    }
    records.push_back(rawRecord("PAST", static_cast<uint32_t>(dbt.size() / bs) + 40));  // beyond the file
    want.emplace_back(kBadPointer);
    put32(dbt, 0, static_cast<uint32_t>(dbt.size() / bs));
    writeRecords(dbf, records, static_cast<char>(0x8B));
    writeAll(dir.file("iv.dbt"), dbt);

    auto t = Table::open(dbf, {true, false}, engine);
    // A length or a block past the file's end is an error for that field.
    auto note = [&] {
        try {
            return t->get("NOTE").text();
        } catch (const Error& e) {
            return e.code() == ErrorCode::Corrupt ? kBadPointer : std::string(e.what());
        }
    };
    std::vector<std::string> got;
    for (t->goTop(); !t->eof(); t->skip()) got.push_back(note());
    EXPECT_EQ(got, want);
    // And in the other direction, where each read starts away from the last.
    for (uint32_t r = t->recordCount(); r >= 1; --r) {
        ASSERT_TRUE(t->goTo(r));
        EXPECT_EQ(note(), want[r - 1]) << "record " << r;
    }
    // A memo written here keeps the file's own layout and reads back.
    t->goTo(1);
    ASSERT_TRUE(t->lockRecord());
    t->put("NOTE", text(5000, 'q'));
    t->unlockRecord();
    auto again = Table::open(dbf, {true, false}, engine);
    again->goTo(1);
    EXPECT_EQ(again->get("NOTE").text(), text(5000, 'q'));
    const std::string file = readAll(dir.file("iv.dbt"));
    const uint32_t at = static_cast<uint32_t>(std::stoul(std::string(again->text(1))));
    EXPECT_EQ(file.substr(static_cast<size_t>(at) * bs, 4), std::string("\xFF\xFF\x08\x00", 4));
}

TEST_F(MemoTest, DbaseThreeMemosAboutTheReadEdgesReadWhole) {
    auto t = make("iii.dbf", kFields, true);
    // Lengths about the block (510 + the two end marks), the first read
    // (4096) and the window (64 KiB).
    const size_t lengths[] = {0, 1, 509, 510, 511, 1022, 4094, 4095, 4096, 4097, 65534, 65536, 65537, 200000, 3, 0, 7};
    std::vector<std::string> want;
    int i = 0;
    for (size_t n : lengths) {
        Record r = t->blankRecord();
        r.set("CODICE", std::to_string(i));
        want.push_back(text(n, static_cast<char>('a' + i++ % 26)));
        if (n) r.set("NOTE", want.back());
        ASSERT_NE(t->append(r), 0u);
    }
    auto reader = reopen("iii.dbf", true);
    std::vector<std::string> got;
    for (reader->goTop(); !reader->eof(); reader->skip()) got.push_back(reader->get("NOTE").text());
    EXPECT_EQ(got, want);
    for (uint32_t r = reader->recordCount(); r >= 1; r -= 2) {
        ASSERT_TRUE(reader->goTo(r));
        EXPECT_EQ(reader->get("NOTE").text(), want[r - 1]) << "record " << r;
        if (r < 2) break;
    }
}

TEST_F(MemoTest, BlocksBeyondTheHeaderAreNotKeptFromOneReadToTheNext) {
    auto t = make("w.dbf", kFields, true);
    for (int i = 0; i < 3; ++i) {
        Record r = t->blankRecord();
        r.set("NOTE", text(100, 'a'));
        ASSERT_NE(t->append(r), 0u);
    }
    // A writer killed after its memo's bytes and before raising the header
    // leaves blocks past the header's next free block...
    const std::string dbtPath = dir.file("w.dbt");
    std::string dbt = readAll(dbtPath);
    const auto block = static_cast<uint32_t>(dbt.size() / 512);
    dbt += std::string(1024, 'x');
    writeAll(dbtPath, dbt);
    auto reader = reopen("w.dbf", true);
    reader->goTo(2);
    ASSERT_EQ(reader->get("NOTE").text(), text(100, 'a'));
    reader->goTo(3);
    ASSERT_EQ(reader->get("NOTE").text(), text(100, 'a'));
    // ...which a writer that goes by the header takes for its own memo.
    std::string body = text(900, 'z') + "\x1A\x1A";
    body.resize(1024, '\0');
    dbt.replace(static_cast<size_t>(block) * 512, body.size(), body);
    put32(dbt, 0, static_cast<uint32_t>(dbt.size() / 512));
    writeAll(dbtPath, dbt);
    {
        std::string f = readAll(dir.file("w.dbf"));
        const size_t header = static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8;
        const std::string rec = rawRecord("NEW", block);
        f.replace(header, rec.size(), rec);
        writeAll(dir.file("w.dbf"), f);
    }
    reader->refresh();
    ASSERT_TRUE(reader->goTo(1));
    EXPECT_EQ(reader->get("NOTE").text(), text(900, 'z'));
}

}  // namespace
}  // namespace xbase::test
