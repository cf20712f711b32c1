/*
 * Exercises xbase tables on real files in the fixture's directory: storing typed fields, orders
 * and seeks, scopes and filters, locking, packing, text import, bulk copies and damaged input. A
 * test builds a table with make, fills it with add or append, then checks what the handle shows,
 * often after closing it and calling reopen so that the values come from disk. column lists one
 * field along the active order, within the scope and filter in force, which makes it the usual
 * check on visibility and sequence. Tables are exclusive unless the shared flag is passed, so an
 * exclusive handle must be gone before the same file is opened again.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "xbase/error.h"
#include "xbase/path.h"

namespace xbase::test {
namespace {

const std::vector<FieldDef> kEveryKind = {
    {"CODICE", 'C', 15}, {"QTA", 'N', 12, 3}, {"DATA", 'D'}, {"ATTIVA", 'L'}, {"NOTE", 'M'},
};

// The parse result is dereferenced unchecked, so pass only literals that are well-formed decimals.
Decimal dec(const char* s) { return *Decimal::parse(s); }

// The first handle lives in an inner block because it is exclusive: it has to close before reopen
// can take the file. The blank second record covers the reading of unset fields of the same five
// kinds.
TEST_F(TableTest, EveryFieldKindSurvivesAReopen) {
    {
        auto t = make("a.dbf", kEveryKind);
        // The text is ten single-byte characters, so the 15-wide field reads back with five
        // trailing spaces. 29 February exists only in a leap year, and the line break inside the
        // memo catches a reader that stops at the end of a line.
        add(*t, {std::string("Caff\xe8 \xe0 l\xe0"), dec("-1234.567"), Date::fromYmd(2024, 2, 29), true,
                 std::string(1500, 'x') + "\r\nfine"});
        Record blank = t->blankRecord();
        ASSERT_EQ(t->append(blank), 2u);
    }
    auto t = reopen("a.dbf");
    EXPECT_EQ(t->recordCount(), 2u);
    t->goTop();
    EXPECT_EQ(t->get("codice").text(), "Caff\xe8 \xe0 l\xe0     ");  // names in any case, text padded
    EXPECT_EQ(t->get("QTA").number(), dec("-1234.567"));
    EXPECT_EQ(t->get("DATA").date(), Date::fromYmd(2024, 2, 29));
    EXPECT_TRUE(t->get("ATTIVA").logical());
    EXPECT_EQ(t->get("NOTE").text(), std::string(1500, 'x') + "\r\nfine");
    t->skip();
    EXPECT_TRUE(t->get("DATA").date().isEmpty());
    EXPECT_TRUE(t->isBlank("QTA"));
    EXPECT_EQ(t->get("NOTE").text(), "");
    EXPECT_FALSE(t->get("ATTIVA").logical());
    t->skip();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->get("CODICE").text(), std::string(15, ' '));  // the blank record past the end
}

// Halves round away from zero on the decimal digits, for either sign: 1.005 becomes 1.01 and
// -1.005 becomes -1.01. 2.675 would betray a detour through double, whose nearest value lies just
// below it and would round to 2.67. 99999.99 fills the eight characters exactly.
TEST_F(TableTest, NumbersAreStoredRoundedAndNeverCut) {
    auto t = make("n.dbf", {{"IMP", 'N', 8, 2}});
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {{"1.005", "1.01"}, {"-1.005", "-1.01"}, {"2.675", "2.68"}, {"0.3", "0.3"}, {"99999.99", "99999.99"}};
    for (const auto& c : cases) {
        add(*t, {dec(c.in)});
        // add leaves the table on the record it appended, so get reads the value just stored.
        EXPECT_EQ(t->get("IMP").number(), dec(c.stored)) << c.in;
    }
    EXPECT_EQ(dec("0.3") - dec("0.1"), dec("0.2"));
    Record r = t->blankRecord();
    // 100000.00 also needs nine characters. The record buffer refuses it by itself, before the
    // table is involved.
    EXPECT_THROW(r.set("IMP", dec("100000.00")), Error);
    t->goTop();
    ASSERT_TRUE(t->lockRecord());
    try {
        t->put("IMP", dec("-99999.99"));  // "-99999.99" is nine characters
        FAIL() << "too wide";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TooWide);
    }
    t->unlockRecord();
    t.reset();
    // A freshly opened table stands on record 1, the one the refused put aimed at. Finding 1.01
    // there shows that nothing of the wide number reached the file.
    EXPECT_EQ(reopen("n.dbf")->get("IMP").number(), dec("1.01"));
}

// SEQ holds the record number, so each expected list reads as the record sequence of that order.
TEST_F(TableTest, OrdersSortBytewiseNumbersByValueAndDatesEmptyFirst) {
    auto t = make("o.dbf", {{"NOME", 'C', 8}, {"N", 'N', 6, 1}, {"D", 'D'}, {"SEQ", 'N', 3}});
    struct Row {
        const char* nome;
        const char* n;  // "" = blank
        Date d;
        int seq;
    } rows[] = {
        {"b", "10", Date::fromYmd(2020, 5, 1), 1},  {"B", "-2.5", Date(), 2},
        {"\xe0", "", Date::fromYmd(1999, 1, 1), 3}, {"B", "9.9", Date::fromYmd(2020, 5, 1), 4},
        {"A", "-10", Date::fromYmd(2001, 1, 1), 5},
    };
    for (const auto& r : rows) {
        Record rec = t->blankRecord();
        rec.set("NOME", std::string(r.nome));
        // A row without a number leaves N as blankRecord made it, giving the order a blank key,
        // which differs from zero.
        if (*r.n) rec.set("N", dec(r.n));
        rec.set("D", r.d);
        rec.set("SEQ", r.seq);
        t->append(rec);
    }
    // createOrder also makes the new order the active one, so column follows it at once. Bytes
    // compare unsigned: A is 0x41, B 0x42, b 0x62 and the accented letter 0xE0, which signed
    // characters would put first.
    t->createOrder("NOME");
    EXPECT_EQ(column(*t, "SEQ"), (std::vector<std::string>{"5", "2", "4", "1", "3"}));  // equal keys keep record order
    t->createOrder("N");
    // By value the keys run blank, -10, -2.5, 9.9, 10.
    EXPECT_EQ(column(*t, "SEQ"), (std::vector<std::string>{"3", "5", "2", "4", "1"}));  // blank below every number
    t->createOrder("D");
    EXPECT_EQ(column(*t, "SEQ"), (std::vector<std::string>{"2", "3", "5", "1", "4"}));
    EXPECT_THROW(t->createOrder("SEQ"), Error);  // three at most
    // Orders are selected by name in any case or by number. Numbers start at 1 in order of
    // creation, and 0 returns to record order.
    t->setOrder("nome");
    EXPECT_EQ(t->order(), 1);
    t->setOrder(0);
    EXPECT_EQ(column(*t, "SEQ"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

// Gives each seek test the same five records, with NUM ten times the record number and DATA that
// day of January 2020. In NOME order the record numbers run 4, 3, 5, 2, 1, and the two MARCHI,
// records 3 and 5, provide the duplicate key.
class SeekTest : public TableTest {
protected:
    void SetUp() override {
        t = make("s.dbf", {{"NOME", 'C', 10}, {"NUM", 'N', 5}, {"DATA", 'D'}});
        const char* names[] = {"ROSSI", "MARINI", "MARCHI", "BIANCHI", "MARCHI"};
        int i = 0;
        for (const char* n : names) {
            ++i;
            add(*t, {std::string(n), i * 10, Date::fromYmd(2020, 1, i)});
        }
        t->createOrder("NOME");
    }
    // A member of the derived class is destroyed before whatever TableTest holds, so the table
    // closes first.
    std::unique_ptr<Table> t;
};

TEST_F(SeekTest, ShortKeyFindsTheFirstNameThatBeginsWithIt) {
    ASSERT_TRUE(t->seek(Value("MAR")));
    EXPECT_EQ(t->get("NUM").number(), Decimal(30));  // MARCHI, the first of the two in record order
    ASSERT_TRUE(t->seek(Value("")));
    EXPECT_EQ(t->get("NOME").text(), "BIANCHI   ");
    // The key is padded to the full ten characters of NOME, which leaves no room for a longer name
    // to match.
    ASSERT_TRUE(t->seek(Value("MARINI    ")));
    EXPECT_EQ(t->recno(), 2u);
}

// MAZ would fall between MARINI and ROSSI, ZZZ after the last key. In both cases the return value
// alone reports the miss, and the table stays on record 1 instead of moving to the end.
TEST_F(SeekTest, AMissLeavesThePositionAndSaysSo) {
    ASSERT_TRUE(t->seek(Value("ROSSI")));
    EXPECT_FALSE(t->seek(Value("MAZ")));
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_FALSE(t->seek(Value("ZZZ")));
    EXPECT_EQ(t->recno(), 1u);
}

TEST_F(SeekTest, SeekSkipsDeletedAndFilteredRecords) {
    ASSERT_TRUE(t->seek(Value("MARCHI")));
    t->deleteRecord();
    // Record 3 is now marked deleted, so the search goes on to the next equal key, record 5.
    ASSERT_TRUE(t->seek(Value("MARCHI")));
    EXPECT_EQ(t->recno(), 5u);
    // The question mark takes its value from the list. Only record 5, with NUM 50, passes.
    t->setFilter("NUM > ?", {Decimal(40)});
    ASSERT_TRUE(t->seek(Value("MAR")));
    EXPECT_EQ(t->recno(), 5u);
    // This leaves ROSSI alone visible, so no name beginning with MAR can be found although the
    // order still holds three.
    t->setFilter("NUM < ?", {Decimal(15)});
    EXPECT_FALSE(t->seek(Value("MAR")));
}

// Numbers match by value, so 40.0 finds 40, and a text key on a numeric order throws instead of
// being converted.
TEST_F(SeekTest, NumericAndDateOrdersSeekByValue) {
    t->createOrder("NUM");
    ASSERT_TRUE(t->seek(Value(dec("40.0"))));
    EXPECT_EQ(t->recno(), 4u);
    EXPECT_FALSE(t->seek(Value(Decimal(41))));
    EXPECT_THROW(t->seek(Value("40")), Error);
    t->createOrder("DATA");
    ASSERT_TRUE(t->seek(Value(Date::fromYmd(2020, 1, 2))));
    EXPECT_EQ(t->recno(), 2u);
}

TEST_F(SeekTest, ScopesLimitTheActiveOrder) {
    // A single bound serves as both ends. As a prefix it takes in the two MARCHI and then MARINI,
    // and leaves out BIANCHI and ROSSI.
    t->setScope(Value("MAR"));
    EXPECT_EQ(column(*t, "NUM"), (std::vector<std::string>{"30", "50", "20"}));
    EXPECT_EQ(t->count(), 3u);
    // Both ends are included: BIANCHI begins with B, and both MARCHI equal the upper bound. MARINI
    // sorts after MARCHI and falls outside.
    t->setScope(Value("B"), Value("MARCHI"));
    EXPECT_EQ(column(*t, "NUM"), (std::vector<std::string>{"40", "30", "50"}));
    t->clearScope();
    EXPECT_EQ(t->count(), 5u);
}

TEST_F(TableTest, MasterDetailScopeOnThePaddedKeyIsExact) {
    auto t = make("r.dbf", {{"DOC", 'C', 6}, {"RIGA", 'N', 3}});
    for (const char* d : {"A1", "A10", "A1", "A100"}) add(*t, {std::string(d), 1});
    t->createOrder("DOC");
    // Padded to the width of DOC, the bound matches the two A1 records only. A key read from
    // another table's six-character field arrives padded like this, so a detail scope does not
    // pick up A10 or A100.
    t->setScope(Value("A1    "));
    EXPECT_EQ(t->count(), 2u);
    t->setScope(Value("A1"));  // a short bound is a prefix
    EXPECT_EQ(t->count(), 4u);
}

// Deleting only marks a record: it disappears from walks and counts, while recordCount still
// includes it. Marking the last record also checks that a walk ends properly at record 4.
TEST_F(TableTest, DeletedRecordsAreHiddenUnlessAsked) {
    auto t = make("d.dbf", {{"X", 'N', 3}});
    for (int i = 1; i <= 5; ++i) add(*t, {i});
    t->goTo(2);
    t->deleteRecord();
    t->goTo(5);
    t->deleteRecord();
    EXPECT_EQ(column(*t, "X"), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(t->count(), 3u);
    EXPECT_EQ(t->recordCount(), 5u);
    t->setShowDeleted(true);
    EXPECT_EQ(t->count(), 5u);
    t->goTo(2);
    EXPECT_TRUE(t->deleted());
    t->recall();
    t->setShowDeleted(false);
    // Record 2 is back and record 5 is still marked, hence four.
    EXPECT_EQ(t->count(), 4u);
}

TEST_F(TableTest, NavigationAtTheEnds) {
    auto t = make("v.dbf", {{"X", 'N', 3}});
    // With no records, both ends are reported at once.
    t->goTop();
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    for (int i = 1; i <= 3; ++i) add(*t, {i});
    t->goBottom();
    EXPECT_EQ(t->recno(), 3u);
    t->skip();
    EXPECT_TRUE(t->eof());
    // The position past the end is numbered one more than the last record, and stepping back from
    // it lands on record 3.
    EXPECT_EQ(t->recno(), 4u);
    t->skip(-1);
    EXPECT_EQ(t->recno(), 3u);
    t->goTop();
    // Stepping back from the top raises bof but stays on record 1, so the following skip(2) counts
    // from record 1 and reaches 3.
    t->skip(-1);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1u);
    t->skip(2);
    EXPECT_EQ(t->recno(), 3u);
    EXPECT_FALSE(t->goTo(9));
    EXPECT_TRUE(t->eof());
}

// Changing the field being filtered on makes the current record fail the filter while the loop
// stands on it. skip must still go on from that place to the next match; restarting or jumping to
// the end would repeat or lose records.
TEST_F(TableTest, WalkingOnFromARecordThatLeftTheFilter) {
    auto t = make("w.dbf", {{"APERTA", 'L'}, {"X", 'N', 3}});
    for (int i = 1; i <= 4; ++i) add(*t, {true, i});
    t->setFilter("APERTA = .T.");
    t->goTop();
    std::vector<int> seen;
    while (!t->eof()) {
        seen.push_back(static_cast<int>(t->get("X").number().toLongLong()));
        t->put("APERTA", false);  // exclusive: no lock needed
        t->skip();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    t->goTop();
    EXPECT_TRUE(t->eof());
}

TEST_F(TableTest, StateIsRestoredAfterAWalk) {
    auto t = make("st.dbf", {{"NOME", 'C', 5}, {"X", 'N', 3}});
    for (const char* n : {"C", "A", "B", "A"}) add(*t, {std::string(n), 1});
    t->createOrder("NOME");
    t->setScope(Value("A"));
    t->setFilter("X = ?", {Decimal(1)});
    // The scope holds records 2 and 4, and this step moves to 4. A restore that merely went to the
    // top of the scope would stop on 2 and be noticed.
    t->skip();
    TableState s = t->saveState();
    t->clearScope();
    t->clearFilter();
    t->setOrder(0);
    t->goBottom();
    t->restoreState(s);
    EXPECT_EQ(t->recno(), 4u);
    EXPECT_EQ(t->order(), 1);
    EXPECT_TRUE(t->scoped());
    EXPECT_EQ(t->count(), 2u);
}

// Values bound to a question mark never become part of the expression text, so quotes inside them
// need no escaping. The == operator wants the whole value, apart from the field's padding, while =
// accepts a field that begins with it.
TEST_F(TableTest, FilterWithAnApostropheAndAQuoteSelectsExactlyThatPartner) {
    auto t = make("p.dbf", {{"RAGSOC", 'C', 30}, {"X", 'N', 3}});
    add(*t, {std::string("D'Amico \"Impianti\""), 1});
    add(*t, {std::string("D"), 2});
    add(*t, {std::string("D'Amico"), 3});
    t->setFilter("RAGSOC == ?", {std::string("D'Amico \"Impianti\"")});
    EXPECT_EQ(column(*t, "X"), (std::vector<std::string>{"1"}));
    t->setFilter("RAGSOC = ?", {std::string("D'Amico")});
    EXPECT_EQ(column(*t, "X"), (std::vector<std::string>{"1", "3"}));
    // The literal ends at the apostrophe after D, leaving the rest of the name as stray text.
    EXPECT_THROW(t->setFilter("RAGSOC = 'D'Amico'"), Error);  // spliced text cannot parse
    try {
        t->setFilter("X + 'a' > 1");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TypeMismatch);
    }
    EXPECT_EQ(t->count(), 2u);  // a refused filter leaves the one in force
}

TEST_F(TableTest, LocateFindsInOrderAndMissGoesToTheEnd) {
    auto t = make("l.dbf", {{"X", 'N', 3}});
    for (int i : {5, 2, 7, 2}) add(*t, {i});
    Expr two = Expr::compile("X = 2", t->structure());
    // add left the table on record 4, yet the first hit is record 2: locate starts from the top,
    // while locateNext starts after the current record. Unlike seek, a miss here moves to the end.
    ASSERT_TRUE(t->locate(two));
    EXPECT_EQ(t->recno(), 2u);
    ASSERT_TRUE(t->locateNext(two));
    EXPECT_EQ(t->recno(), 4u);
    EXPECT_FALSE(t->locateNext(two));
    EXPECT_TRUE(t->eof());
}

TEST_F(TableTest, ReuseTakesTheDeletedRecordOnlyWhileItIsDeleted) {
    auto t = make("u.dbf", {{"DESC", 'C', 10}}, true);
    for (const char* d : {"uno", "due", "tre"}) add(*t, {std::string(d)});
    t->createOrder("DESC");
    ASSERT_TRUE(t->seek(Value("due")));
    ASSERT_TRUE(t->lockRecord());
    t->deleteRecord(true);
    t->unlockRecord();
    Record r = t->blankRecord();
    r.set("DESC", std::string("quattro"));
    // The new record takes number 2 and the count stays at three. The list below shows the order
    // following the change: the key due is gone and quattro stands in its sorted place.
    EXPECT_EQ(t->appendReusing(r), 2u);
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(column(*t, "DESC"), (std::vector<std::string>{"quattro", "tre", "uno"}));
    // Nothing deleted now: a plain append.
    EXPECT_EQ(t->appendReusing(r), 4u);

    // Another handle recalls the candidate between our look and our lock: we append.
    auto other = reopen("u.dbf", true);
    t->goTo(1);
    ASSERT_TRUE(t->lockRecord());
    t->deleteRecord(true);
    t->unlockRecord();
    other->setShowDeleted(true);
    other->goTo(1);
    ASSERT_TRUE(other->lockRecord());
    other->recall();
    other->unlockRecord();
    // Record 1 is live again, so writing over it would lose data. The table held four records,
    // hence number 5.
    EXPECT_EQ(t->appendReusing(r), 5u);
}

// With no order to search, the deleted record has to be found among the records themselves. The
// table is exclusive, so no lock is taken around the deletion.
TEST_F(TableTest, ReuseWithoutAnOrderFindsTheDeletedRecord) {
    auto t = make("u2.dbf", {{"DESC", 'C', 10}});
    for (const char* d : {"uno", "due", "tre"}) add(*t, {std::string(d)});
    t->goTo(3);
    t->deleteRecord(true);
    Record r = t->blankRecord();
    r.set("DESC", std::string("nuovo"));
    EXPECT_EQ(t->appendReusing(r), 3u);
    EXPECT_EQ(t->recordCount(), 3u);
}

TEST_F(TableTest, SharedChangesNeedTheLockAndSeeTheOtherHandlesWrites) {
    auto a = make("k.dbf", {{"N", 'N', 5}}, true);
    add(*a, {1});
    auto b = reopen("k.dbf", true);
    a->goTop();
    b->goTop();
    // On a shared table a change without the lock is refused, even when nobody else holds one.
    EXPECT_THROW(a->put("N", 2), Error);
    ASSERT_TRUE(b->lockRecord());
    b->put("N", 7);
    EXPECT_FALSE(a->lockRecord());
    // Ten tries make nine pauses. The list is exact because nothing earlier in this test had to
    // wait.
    EXPECT_EQ(clock.sleeps, std::vector<int>(9, 500));  // at once, then nine half-second pauses
    b->unlockRecord();
    ASSERT_TRUE(a->lockRecord());
    EXPECT_EQ(a->get("N").number(), Decimal(7));  // read again under the lock
    EXPECT_FALSE(b->lockTable());                 // a record lock keeps the table lock out
    a->unlockRecord();
    ASSERT_TRUE(b->lockTable());
    EXPECT_FALSE(a->lockRecord());
    EXPECT_EQ(a->append(a->blankRecord()), 1u + 1u);  // the append lock is a different byte
    // Zero means no record was added, and the count of 2 below confirms it. Once the table lock is
    // released the same call returns 3 and leaves the new record locked, ready to be filled.
    EXPECT_EQ(a->appendBlank(), 0u);                    // but a blank record to fill needs its lock
    EXPECT_EQ(a->recordCount(), 2u);
    b->unlockTable();
    EXPECT_EQ(a->appendBlank(), 3u);
    EXPECT_TRUE(a->recordLocked());
}

TEST_F(TableTest, OpenModesExcludeEachOther) {
    auto a = make("x.dbf", {{"N", 'N', 5}}, true);
    // Passes only if the open is refused with Busy; a successful open is recorded as a failure.
    auto expectBusy = [&](bool shared) {
        try {
            reopen("x.dbf", shared);
            ADD_FAILURE() << "open should fail";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Busy);
        }
    };
    expectBusy(false);
    auto b = reopen("x.dbf", true);
    // Both shared handles have to go before the exclusive open, since either one would keep the
    // file busy.
    a.reset();
    b.reset();
    auto c = reopen("x.dbf", false);
    expectBusy(true);
}

TEST_F(TableTest, PackAndZapNeedTheTableAlone) {
    auto t = make("pk.dbf", {{"X", 'N', 3}, {"NOTE", 'M'}}, true);
    for (int i = 1; i <= 6; ++i) {
        Record r = t->blankRecord();
        r.set("X", i);
        r.set("NOTE", "nota " + std::to_string(i));
        t->append(r);
    }
    for (uint32_t r : {2u, 3u, 6u}) {
        t->goTo(r);
        ASSERT_TRUE(t->lockRecord());
        t->deleteRecord();
        t->unlockRecord();
    }
    EXPECT_THROW(t->pack(), Error);
    // The reset must come first: in a plain assignment reopen would run while the old handle was
    // still open, and the exclusive open would fail.
    t.reset();
    t = reopen("pk.dbf");
    t->pack();
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(column(*t, "X"), (std::vector<std::string>{"1", "4", "5"}));
    t->goTo(2);
    // The record with X 4 moved from place 4 to place 2, and its memo must have come along with
    // it.
    EXPECT_EQ(t->get("NOTE").text(), "nota 4");
    t.reset();
    t = reopen("pk.dbf");
    EXPECT_EQ(t->recordCount(), 3u);
    // The file must still end with its end mark, byte 0x1A, after records were removed.
    EXPECT_EQ(readAll(dir.file("pk.dbf")).back(), '\x1A');
    t->zap();
    EXPECT_EQ(t->recordCount(), 0u);
    add(*t, {9});
    t.reset();
    EXPECT_EQ(reopen("pk.dbf")->recordCount(), 1u);
}

// The widths add up to 4 + 8 + 8 + 1 = 21 characters a line. In the first line characters 5 to 12
// are two spaces and 000995, read as 995 because no decimal point is implied by the field's two
// decimals. Month 13 gives an empty date, fields missing from a short line stay blank, and text
// after character 21 is dropped.
TEST_F(TableTest, AppendFromTextCutsEachLineByFieldWidths) {
    auto t = make("sdf.dbf", {{"COD", 'C', 4}, {"PREZZO", 'N', 8, 2}, {"DATA", 'D'}, {"F", 'L'}});
    writeAll(dir.file("in.txt"),
             "AB01  000995"
             "20240131T\r\n"  // CRLF
             "CD02     12320241332F\n"  // impossible date
             "EF\n"                     // short line
             "GH04     1.520240101TEXTRA BEYOND THE RECORD\n");
    EXPECT_EQ(t->appendFromText(dir.file("in.txt")), 4u);
    t->goTop();
    EXPECT_EQ(t->get("PREZZO").number(), Decimal(995));
    EXPECT_EQ(t->get("DATA").date(), Date::fromYmd(2024, 1, 31));
    EXPECT_TRUE(t->get("F").logical());
    t->skip();
    EXPECT_EQ(t->get("PREZZO").number(), Decimal(123));
    EXPECT_TRUE(t->get("DATA").date().isEmpty());
    t->skip();
    EXPECT_EQ(t->get("COD").text(), "EF  ");
    EXPECT_TRUE(t->isBlank("PREZZO"));
    t->skip();
    EXPECT_EQ(t->get("PREZZO").number(), dec("1.5"));
    EXPECT_EQ(t->get("COD").text(), "GH04");
}

TEST_F(TableTest, CopySortAndTotalWriteNewTables) {
    // Shared, because appendFrom further down opens the same file by name while this handle is
    // still in use.
    auto t = make("src.dbf", {{"COD", 'C', 4}, {"NUM", 'N', 4}, {"QTA", 'N', 8, 2}, {"NOTE", 'M'}}, true);
    struct {
        const char* cod;
        int num;
        const char* qta;
    } rows[] = {{"B", 2, "1.5"}, {"A", 1, "2"}, {"B", 1, "3.25"}, {"A", 1, "0.75"}, {"C", 3, "9"}};
    for (const auto& r : rows) {
        Record rec = t->blankRecord();
        rec.set("COD", std::string(r.cod));
        rec.set("NUM", r.num);
        rec.set("QTA", dec(r.qta));
        rec.set("NOTE", std::string("memo ") + r.cod);
        t->append(rec);
    }
    // The filter drops C and the count returned is the rows written. The two rows with NUM 1 and
    // COD A tie on both keys and keep their record order, 2 before 0.75.
    EXPECT_EQ(t->sortTo(dir.file("sorted.dbf"), {"NUM", "COD"}, "COD <> ?", {std::string("C")}), 4u);
    auto s = reopen("sorted.dbf");
    EXPECT_EQ(column(*s, "COD"), (std::vector<std::string>{"A", "A", "B", "B"}));
    EXPECT_EQ(column(*s, "QTA"), (std::vector<std::string>{"2", "0.75", "3.25", "1.5"}));  // stable
    s->goTop();
    EXPECT_EQ(s->get("NOTE").text(), "memo A");

    // Totals break on every change of key between neighbours.
    EXPECT_EQ(t->totalTo(dir.file("tot.dbf"), "COD", {"QTA"}), 5u);
    t->createOrder("COD");
    EXPECT_EQ(t->totalTo(dir.file("tot.dbf"), "COD", {"QTA"}), 3u);
    auto tot = reopen("tot.dbf");
    EXPECT_EQ(column(*tot, "QTA"), (std::vector<std::string>{"2.75", "4.75", "9"}));
    EXPECT_EQ(column(*tot, "NUM"), (std::vector<std::string>{"1", "2", "3"}));  // from each run's first record

    EXPECT_EQ(t->copyTo(dir.file("copy.dbf"), "NUM = 1"), 3u);
    // The list follows the active COD order, so its first row is record 2.
    auto list = t->copyToList({"COD", "QTA"});
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0][0].text(), "A   ");
    EXPECT_EQ(list[0][1].number(), dec("2"));

    // Fields are matched by name: the sequence and widths differ from the source, and ALTRO has no
    // counterpart there. The filter drops only the 0.75 row.
    auto dest = make("dest.dbf", {{"QTA", 'N', 10, 3}, {"COD", 'C', 2}, {"ALTRO", 'C', 3}, {"NOTE", 'M'}});
    EXPECT_EQ(dest->appendFrom(dir.file("src.dbf"), "QTA > 1"), 4u);
    EXPECT_EQ(column(*dest, "COD"), (std::vector<std::string>{"B", "A", "B", "C"}));
    dest->goTop();
    EXPECT_EQ(dest->get("NOTE").text(), "memo B");

    Table::copyFile(dir.file("src.dbf"), dir.file("copia.dbf"), engine);
    auto c = reopen("copia.dbf");
    c->goTo(5);
    // Reading a memo from the copy shows that the memo file was copied along with the table.
    EXPECT_EQ(c->get("NOTE").text(), "memo C");
}

TEST_F(TableTest, IndexFilesBelongToTheRun) {
    // Set before createOrder, so that the index file is created in the test's own directory.
    engine.setIndexDir(dir.path());
    auto t = make("ix.dbf", {{"NOME", 'C', 5}});
    add(*t, {std::string("a")});
    t->createOrder("NOME");
    auto files = engine.runIndexFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find(engine.runId()), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(files[0]));
    std::vector<std::string> reported;
    // The callback receives each path, which lets the test compare the deleted files with the list
    // taken before.
    engine.deleteRunIndexFiles([&](const std::string& f) { reported.push_back(f); });
    EXPECT_EQ(reported, files);
    EXPECT_FALSE(std::filesystem::exists(files[0]));
}

TEST_F(TableTest, FilesAreFoundWhateverTheirLetterCase) {
    {
        auto t = make("Anagra.dbf", {{"NOTE", 'M'}});
        Record r = t->blankRecord();
        r.set("NOTE", std::string("testo"));
        t->append(r);
    }
    std::filesystem::create_directory(dir.file("Dati"));
    std::filesystem::rename(dir.file("Anagra.dbf"), dir.file("Dati/ANAGRA.DBF"));
    // The table and its memo file get different letter cases on purpose, so opening the table must
    // look for the memo without regard to case as well.
    std::filesystem::rename(dir.file("Anagra.dbt"), dir.file("Dati/anagra.DBT"));
    // The requested path uses a backslash and its own spelling; the result is the spelling found
    // on disk.
    std::string p = resolvePath(dir.path(), "dati\\Anagra.Dbf");
    EXPECT_EQ(p, dir.file("Dati/ANAGRA.DBF"));
    auto t = Table::open(p, {}, engine);
    EXPECT_EQ(t->get("NOTE").text(), "testo");
}

// --- damaged files: a clear error, and nothing written

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

TEST_F(TableTest, DamagedFilesFailToOpenWithoutBeingTouched) {
    {
        auto t = make("g.dbf", {{"CODICE", 'C', 10}, {"QTA", 'N', 5}});
        add(*t, {std::string("uno"), 1});
        add(*t, {std::string("due"), 2});
    }
    const std::string good = readAll(dir.file("g.dbf"));
    // Offsets follow the file layout: a 32-byte header, then one 32-byte descriptor per field. So
    // 32 + 11 is the kind of CODICE and 32 + 32 + 16 the width of QTA. A true record is 1 + 10 + 5
    // = 16 bytes long, which the 3 contradicts, and a count of 9 exceeds the two records present.
    const std::vector<Damage> damages = {
        {"truncated header", [](std::string& b) { b.resize(20); }},
        {"header cut inside the descriptors", [](std::string& b) { b.resize(50); }},
        {"not a table", [](std::string& b) { b[0] = 'P'; }},
        {"count beyond the file", [](std::string& b) { b[4] = 9; }},
        {"numeric field too wide", [](std::string& b) { b[32 + 32 + 16] = 60; }},
        {"record length that does not add up", [](std::string& b) { b[10] = 3; }},
        {"unknown field kind", [](std::string& b) { b[32 + 11] = 'X'; }},
        {"header length beyond the file", [](std::string& b) { b[9] = 0x7F; }},
        {"empty file", [](std::string& b) { b.clear(); }},
    };
    for (const auto& d : damages) {
        // Each case starts from a fresh copy, so one damage never hides behind another.
        std::string bad = good;
        d.apply(bad);
        writeAll(dir.file("bad.dbf"), bad);
        try {
            Table::open(dir.file("bad.dbf"), {}, engine);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << d.what << ": opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Corrupt) << d.what << ": " << e.what();
        }
        // A refused open must not repair or rewrite anything: the file has to match byte for byte.
        EXPECT_EQ(readAll(dir.file("bad.dbf")), bad) << d.what;
    }
    auto t = reopen("g.dbf");
    try {
        t->get("NESSUNO");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::UnknownField);
    }
    try {
        t->setFilter("QTA > (1");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Syntax);
        // Counting from zero, the unclosed parenthesis is character 6, so the error has to point
        // there or later.
        EXPECT_GE(e.position(), 6);
    }
    EXPECT_THROW(Table::open(dir.file("none.dbf"), {}, engine), Error);
    // Neither the successful open nor the two failed calls on it changed the file.
    EXPECT_EQ(readAll(dir.file("g.dbf")), good);
}

TEST_F(TableTest, AnAppendCutShortByAKillLeavesEveryCompleteRecord) {
    {
        auto t = make("c.dbf", {{"CODICE", 'C', 10}});
        add(*t, {std::string("uno")});
        add(*t, {std::string("due")});
    }
    // The record was written, the count never raised, the end mark lost.
    std::string bytes = readAll(dir.file("c.dbf"));
    bytes.pop_back();
    // These six bytes are less than a full record, which takes 1 + 10 = 11, and the header still
    // counts two.
    bytes += " tre  ";
    writeAll(dir.file("c.dbf"), bytes);
    auto t = reopen("c.dbf", true);
    EXPECT_EQ(column(*t, "CODICE"), (std::vector<std::string>{"uno", "due"}));
    // The new record must go where the count says the records end, over the leftover bytes.
    // Written at the end of the file instead, it would be out of step with the record length.
    add(*t, {std::string("quattro")});
    EXPECT_EQ(column(*t, "CODICE"), (std::vector<std::string>{"uno", "due", "quattro"}));
    EXPECT_EQ(readAll(dir.file("c.dbf")).back(), '\x1A');
}

}  // namespace
}  // namespace xbase::test
