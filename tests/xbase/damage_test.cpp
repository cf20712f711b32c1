// Tables and memo files damaged in the ways that used to make the engine
// read or write past a record, loop without end or grow a file without
// bound: each is refused with a clear error, or read within its bounds.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/text.h"

namespace xbase::test {
namespace {

struct RawField {
    std::string name;
    char type;
    int width;
    int decimals = 0;
};

void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// A table file written byte by byte, as another program might have left it:
// any descriptor, and `records` blank records.
std::string rawTable(const std::vector<RawField>& fields, uint32_t records, unsigned char version = 0x03) {
    const auto n = static_cast<uint32_t>(fields.size());
    const uint32_t headerLength = 32 + 32 * n + 1;
    uint32_t recordLength = 1;
    for (const auto& f : fields) recordLength += static_cast<uint32_t>(f.width);
    std::string b(headerLength, '\0');
    b[0] = static_cast<char>(version);
    b[1] = 124;
    b[2] = 1;
    b[3] = 1;
    put32(b, 4, records);
    put16(b, 8, headerLength);
    put16(b, 10, recordLength);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t d = 32 + 32 * i;
        std::memcpy(&b[d], fields[i].name.data(), fields[i].name.size());
        b[d + 11] = fields[i].type;
        b[d + 16] = static_cast<char>(fields[i].width & 0xFF);
        b[d + 17] = static_cast<char>(fields[i].type == 'C' ? fields[i].width >> 8 : fields[i].decimals);
    }
    b[headerLength - 1] = 0x0D;
    b += std::string(static_cast<size_t>(records) * recordLength, ' ');
    b += '\x1A';
    return b;
}

std::string errorOf(const std::function<void()>& fn, ErrorCode want) {
    try {
        fn();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), want) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST_F(TableTest, FieldWidthsNoWriterMakesAreRefusedAtOpenNamingFieldAndWidths) {
    struct Case {
        RawField field;
        std::string allowed;  // what the message must say is allowed
    } cases[] = {
        {{"GIORNO", 'D', 1}, "ammessa: 8"},
        {{"GIORNO", 'D', 7}, "ammessa: 8"},
        {{"GIORNO", 'D', 9}, "ammessa: 8"},
        {{"FATTO", 'L', 2}, "ammessa: 1"},
        {{"FATTO", 'L', 8}, "ammessa: 1"},
        {{"NOTE", 'M', 3}, "ammessa: 10 o 4"},
        {{"NOTE", 'M', 1}, "ammessa: 10 o 4"},
        {{"QTA", 'N', 0}, "ammessa: da 1 a 20"},
        {{"QTA", 'N', 21}, "ammessa: da 1 a 20"},
        {{"QTA", 'N', 5, 5}, "meno della larghezza"},
        {{"QTA", 'N', 5, 9}, "meno della larghezza"},
        {{"PREZZO", 'F', 3, 3}, "meno della larghezza"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.field.type) + std::to_string(c.field.width) + "," +
                     std::to_string(c.field.decimals));
        const std::string bytes = rawTable({{"CODICE", 'C', 6}, c.field}, 2);
        writeAll(dir.file("w.dbf"), bytes);
        std::string what = errorOf([&] { Table::open(dir.file("w.dbf"), {}, engine); }, ErrorCode::Corrupt);
        EXPECT_NE(what.find(c.field.name), std::string::npos) << what;
        EXPECT_NE(what.find(c.allowed), std::string::npos) << what;
        EXPECT_EQ(readAll(dir.file("w.dbf")), bytes);
    }
    // The widths every writer uses open, the binary memo pointer too.
    writeAll(dir.file("ok.dbf"), rawTable({{"CODICE", 'C', 300}, {"GIORNO", 'D', 8}, {"FATTO", 'L', 1},
                                           {"QTA", 'N', 20, 19}, {"NOTE", 'M', 4}},
                                          1));
    writeAll(dir.file("ok.dbt"), std::string(512, '\0'));
    auto t = Table::open(dir.file("ok.dbf"), {}, engine);
    EXPECT_EQ(t->structure()[0].width, 300);
    EXPECT_EQ(t->get("NOTE").text(), "");
}

TEST_F(TableTest, AFourByteMemoPointerIsWrittenAsTheBinaryNumberItIsReadAs) {
    std::string bytes = rawTable({{"CODICE", 'C', 6}, {"NOTE", 'M', 4}}, 0, 0x83);
    writeAll(dir.file("b.dbf"), bytes);
    Table::create(dir.file("tmp.dbf"), {{"X", 'M'}}, engine);  // a fresh memo file
    writeAll(dir.file("b.dbt"), readAll(dir.file("tmp.dbt")));
    {
        auto t = Table::open(dir.file("b.dbf"), {}, engine);
        for (const char* text : {"prima", "seconda nota"}) {
            Record r = t->blankRecord();
            r.set("CODICE", "X");
            r.set("NOTE", std::string(text));
            ASSERT_NE(t->append(r), 0u);
        }
    }
    auto t = Table::open(dir.file("b.dbf"), {}, engine);
    ASSERT_TRUE(t->goTo(1));
    EXPECT_EQ(t->get("NOTE").text(), "prima");
    ASSERT_TRUE(t->goTo(2));
    EXPECT_EQ(t->get("NOTE").text(), "seconda nota");
}

class MemoDamage : public TableTest {
protected:
    void SetUp() override {
        auto t = make("m.dbf", {{"CODICE", 'C', 6}, {"NOTE", 'M'}});
        for (const char* code : {"UNO", "DUE", "TRE"}) {
            Record r = t->blankRecord();
            r.set("CODICE", std::string(code));
            r.set("NOTE", "nota " + std::string(code));
            ASSERT_NE(t->append(r), 0u);
        }
    }
    // Sets the memo pointer text of record `recno`.
    void pointTo(uint32_t recno, const std::string& digits) {
        std::string b = readAll(dir.file("m.dbf"));
        const size_t headerLength = 32 + 32 * 2 + 1, recordLength = 1 + 6 + 10;
        std::string field(10, ' ');
        field.replace(10 - digits.size(), digits.size(), digits);
        b.replace(headerLength + (recno - 1) * recordLength + 7, 10, field);
        writeAll(dir.file("m.dbf"), b);
    }
};

TEST_F(MemoDamage, APointerPastTheMemoFileIsAnErrorForThatFieldOnly) {
    for (const char* block : {"9999", "4294967295", "8388608"}) {
        SCOPED_TRACE(block);
        pointTo(2, block);
        auto t = reopen("m.dbf", true);
        ASSERT_TRUE(t->goTo(2));
        std::string what = errorOf([&] { t->get("NOTE"); }, ErrorCode::Corrupt);
        EXPECT_NE(what.find("NOTE"), std::string::npos) << what;
        EXPECT_EQ(t->get("CODICE").text(), "DUE   ");
        ASSERT_TRUE(t->goTo(3));
        EXPECT_EQ(t->get("NOTE").text(), "nota TRE");
        // A filter on the memo meets the bad pointer and says so; others do not read it.
        t->setFilter("'TRE' $ NOTE");
        EXPECT_THROW(t->count(), Error);
        t->setFilter("CODICE = 'TRE'");
        EXPECT_EQ(t->count(), 1u);
    }
}

TEST_F(MemoDamage, ADbase4LengthPastTheFileIsAnErrorNotARead) {
    // The same table marked as having dBASE IV memos, with a block whose
    // length runs past the end.
    std::string b = readAll(dir.file("m.dbf"));
    b[0] = static_cast<char>(0x8B);
    writeAll(dir.file("m.dbf"), b);
    std::string m = readAll(dir.file("m.dbt"));
    m[20] = 0;  // block size 512
    m[21] = 2;
    std::string block(512, '\0');
    const char head[] = {'\xFF', '\xFF', '\x08', '\x00'};
    std::memcpy(block.data(), head, 4);
    put32(block, 4, 0x7FFFFFF0u);
    const auto at = static_cast<uint32_t>(m.size() / 512);
    m += block;
    writeAll(dir.file("m.dbt"), m);
    pointTo(1, std::to_string(at));
    auto t = reopen("m.dbf");
    ASSERT_TRUE(t->goTo(1));
    std::string what = errorOf([&] { t->get("NOTE"); }, ErrorCode::Corrupt);
    EXPECT_NE(what.find("NOTE"), std::string::npos) << what;
}

TEST_F(MemoDamage, AMemoWithoutItsEndMarkEndsAtTheFileEnd) {
    std::string m = readAll(dir.file("m.dbt"));
    const auto at = static_cast<uint32_t>(m.size() / 512);
    m += std::string(1500, 'z');  // no end mark, and not a whole block
    writeAll(dir.file("m.dbt"), m);
    pointTo(3, std::to_string(at));
    auto t = reopen("m.dbf");
    ASSERT_TRUE(t->goTo(3));
    EXPECT_EQ(t->get("NOTE").text(), std::string(1500, 'z'));
}

TEST_F(MemoDamage, ANextFreeBlockPastTheEndIsTakenAsTheEnd) {
    for (uint32_t next : {2147483632u, 0xFFFFFFFFu, 1000u}) {
        SCOPED_TRACE(next);
        std::string m = readAll(dir.file("m.dbt"));
        const size_t before = m.size();
        put32(m, 0, next);
        writeAll(dir.file("m.dbt"), m);
        {
            auto t = reopen("m.dbf", true);
            ASSERT_TRUE(t->goTo(1));
            ASSERT_TRUE(t->lockRecord());
            t->put("NOTE", std::string("nuova nota"));
            t->unlockRecord();
        }
        const std::string after = readAll(dir.file("m.dbt"));
        EXPECT_EQ(after.size(), before + 512);
        auto t = reopen("m.dbf");
        ASSERT_TRUE(t->goTo(1));
        EXPECT_EQ(t->get("NOTE").text(), "nuova nota");
        ASSERT_TRUE(t->goTo(2));
        EXPECT_EQ(t->get("NOTE").text(), "nota DUE");
    }
}

TEST_F(TableTest, ARecordCountBeyondTheFileIsRefusedAndScansEnd) {
    // Counts that would make a reading loop run past the file or wrap.
    for (uint32_t count : {4u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::string b = rawTable({{"CODICE", 'C', 6}}, 3);
        put32(b, 4, count);
        writeAll(dir.file("c.dbf"), b);
        errorOf([&] { Table::open(dir.file("c.dbf"), {}, engine); }, ErrorCode::Corrupt);
    }
}

// Inputs the fuzz targets (fuzz/) found making the engine misbehave, each
// reduced to the smallest case that still did.
TEST(FoundByFuzzing, ExpressionsEvaluateOrFailCleanly) {
    const Structure s({{"NOME", 'C', 20}, {"QTA", 'N', 8, 2}, {"GIORNO", 'D'}});
    std::string rec(static_cast<size_t>(s.recordLength()), ' ');
    struct Found {
        const char* text;
        const char* want;  // the value as text, or "error"
    } cases[] = {
        // A day, month or year of many digits overflowed while it was read.
        {"CTOD('01/03499999991/2021')", ""},
        {"CTOD('99999999999/01/2021')", ""},
        {"CTOD('1/2/2021')", "20210201"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got;
        try {
            Value v = Expr::compile(c.text, s).eval({&s, rec.data(), {}});
            const std::string shown = v.isDate() ? v.date().toStorage() : v.isText() ? v.text() : "?";
            got = std::string(trimRight(shown));
        } catch (const Error&) {
            got = "error";
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(TableTest, FoundByFuzzingTextLinesShorterThanTheRecordLeaveTheRestBlank) {
    auto t = make("in.dbf", {{"A", 'C', 3}, {"B", 'C', 4}, {"N", 'N', 3}});
    // Lines that end before a text field, inside one, and one of a single character.
    writeAll(dir.file("in.txt"), "AB\r\nABCDE\nX\n");
    EXPECT_EQ(t->appendFromText(dir.file("in.txt")), 3u);
    EXPECT_EQ(column(*t, "A"), (std::vector<std::string>{"AB", "ABC", "X"}));
    EXPECT_EQ(column(*t, "B"), (std::vector<std::string>{"", "DE", ""}));
    EXPECT_EQ(column(*t, "N"), (std::vector<std::string>{"0", "0", "0"}));
}

// Damaged copies of a table of every field kind, made by a seeded generator
// (the same copies on every run): each opens and reads, takes a record with
// a memo and packs, or fails with an engine error; no walk outlasts the
// records, and no file grows beyond what was written to it.
TEST_F(TableTest, ThousandsOfDamagedCopiesReadWithinTheirBoundsOrFailCleanly) {
    {
        auto t = make("seed.dbf", {{"CODICE", 'C', 8}, {"QTA", 'N', 10, 2}, {"GIORNO", 'D'}, {"FATTO", 'L'},
                                   {"NOTE", 'M'}, {"DESCRI", 'C', 30}});
        for (int i = 1; i <= 12; ++i) {
            Record r = t->blankRecord();
            r.set("CODICE", "C" + std::to_string(i));
            r.set("QTA", Value(static_cast<long long>(i * 7)));
            r.set("GIORNO", Date::fromYmd(2020, i, i));
            r.set("FATTO", i % 2 == 0);
            if (i % 3 != 0) r.set("NOTE", std::string(static_cast<size_t>(i) * 90, static_cast<char>('a' + i)));
            r.set("DESCRI", "descrizione " + std::to_string(i));
            ASSERT_NE(t->append(r), 0u);
            if (i % 4 == 0) t->deleteRecord();
        }
    }
    const std::string dbf = readAll(dir.file("seed.dbf")), dbt = readAll(dir.file("seed.dbt"));
    uint64_t state = 20261227;
    auto next = [&](uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>((state >> 33) % bound);
    };
    const size_t headerLength = 32 + 32 * 6 + 1;
    int opened = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string d = dbf, m = dbt;
        for (size_t k = 1 + next(3); k > 0; --k) {
            std::string& b = next(4) == 0 ? m : d;
            if (b.size() < headerLength + 8) continue;  // already cut short
            switch (next(5)) {
                case 0:  // a byte of the header or the descriptors
                    b[next(std::min(b.size(), headerLength + 1))] = static_cast<char>(next(256));
                    break;
                case 1:  // a byte anywhere
                    b[next(b.size())] = static_cast<char>(next(256));
                    break;
                case 2: {  // a count, a length or a pointer made large
                    const size_t at = next(std::min(b.size(), headerLength) - 4);
                    const uint32_t v = next(2) ? 0xFFFFFFF0u - static_cast<uint32_t>(next(64)) : static_cast<uint32_t>(next(1u << 20));
                    std::memcpy(&b[at], &v, 4);
                    break;
                }
                case 3:  // digits where a memo pointer or a number lies
                    b[headerLength + 1 + next(b.size() - headerLength - 1)] = static_cast<char>('0' + next(10));
                    break;
                default:  // cut short
                    b.resize(next(b.size()) + 1);
                    break;
            }
        }
        writeAll(dir.file("d.dbf"), d);
        writeAll(dir.file("d.dbt"), m);
        try {
            auto t = Table::open(dir.file("d.dbf"), {false, false}, engine);
            ++opened;
            t->setShowDeleted(true);
            const uint32_t count = t->recordCount();
            uint32_t steps = 0;
            for (t->goTop(); !t->eof() && steps <= count; t->skip(), ++steps)
                for (int i = 0; i < t->structure().count(); ++i) {
                    try {
                        (void)t->get(i);
                    } catch (const Error&) {
                    }
                }
            ASSERT_LE(steps, count) << "round " << round;
            Record r = t->blankRecord();
            if (t->structure().indexOf("NOTE") >= 0 && t->structure()[t->structure().indexOf("NOTE")].type == 'M')
                r.set("NOTE", std::string("nuova"));
            t->append(r);
            t->pack();
        } catch (const Error&) {
        }
        ASSERT_LE(readAll(dir.file("d.dbt")).size(), m.size() + 4096) << "round " << round;
        ASSERT_LE(readAll(dir.file("d.dbf")).size(), std::max(d.size(), dbf.size()) + 4096) << "round " << round;
    }
    EXPECT_GT(opened, 100);  // the damage leaves many copies that still open
}

}  // namespace
}  // namespace xbase::test
