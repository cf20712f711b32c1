// Data sets as the forms use them, with other workstations played by forked
// processes that meet this one only in the table's file and its locks.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"
#include "support/child_process.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/signal_counter.h"
#include "support/tempdir.h"
#include "support/workstation.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

using support::Counter;

using support::Peer;

// A program folder in a fresh temporary folder, with its data folder
// spelled differently from how the forms name it.
class DataSetTest : public ::testing::Test {
protected:
    // The data folder must exist before a table is made in it, and the engine gets the counting
    // clock before the data source gets the engine, so pauses between lock attempts end up in
    // clock_.sleeps for a test to check.
    void SetUp() override {
        fs::create_directory(root_ / "DATI");
        cpath_.start(QString::fromStdString(root_.string()));
        engine_.setClock(clock_);
        source_ = new TNtxDataSource(nullptr, QStringLiteral("Dati"));
        source_->setEngine(engine_);
    }
    // source_ is created without a parent, so the fixture owns it. Data sets made in a test body
    // are locals and are destroyed before this runs, so none of them outlives its source.
    void TearDown() override { delete source_; }

    // Gives the path in the folder's real spelling, for code that opens tables through xbase
    // directly instead of through a data set.
    std::string tablePath(const std::string& file) const { return (root_ / "DATI" / file).string(); }

    // ANAGRA: CODICE C(6), RAGSOC C(30), IMPORTO N(10,2), ATTIVO L.
    // Rows are (code, name); the numbers in `deleted` are marked deleted.
    void makeAnagra(const std::vector<std::pair<std::string, std::string>>& rows, std::set<uint32_t> deleted = {}) {
        // The file is created in lower case while dataSet() asks for ANAGRA.DBF by default, so
        // even the ordinary tests depend on names being matched without regard to case.
        const std::string p = tablePath("anagra.dbf");
        xbase::Table::create(p, {{"CODICE", 'C', 6}, {"RAGSOC", 'C', 30}, {"IMPORTO", 'N', 10, 2}, {"ATTIVO", 'L'}});
        auto t = xbase::Table::open(p, {false, false});
        for (const auto& [code, name] : rows) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE", code);
            r.set("RAGSOC", name);
            // Every row gets the same amount and ATTIVO is left blank. Tests that check IMPORTO
            // rely on the 100.
            r.set("IMPORTO", xbase::Decimal(100));
            t->append(r);
        }
        // Record numbers start at 1 and follow the order of `rows`, so {2} marks the second pair.
        // The row stays in the file and still counts in recordCount().
        for (uint32_t n : deleted) {
            t->goTo(n);
            t->deleteRecord();
        }
    }

    // The data set comes back closed, so a test can set lKeyExact, lShared or lReuseDel before
    // opening it. The caller owns it.
    std::unique_ptr<TDbfDataSet> dataSet(const QString& file = QStringLiteral("ANAGRA.DBF")) {
        return std::make_unique<TDbfDataSet>(nullptr, source_, file);
    }

    // The name the file holds, read by a handle of its own.
    std::string storedName(uint32_t recno) {
        // A separate handle sees only what reached the file, never the edit buffer of the data set
        // under test.
        auto t = xbase::Table::open(tablePath("anagra.dbf"), {true, true});
        t->goTo(recno);
        const std::string name = t->get("RAGSOC").text();
        // RAGSOC is 30 wide, so ROSSI SPA is read with 21 blanks after it; they are cut so that
        // tests can compare with the bare name.
        return std::string(xbase::trimRight(name));
    }

    QStringList shownTexts() const { return boxes_.texts(); }

    // root_ is built from dir_, so dir_ has to be declared first. Members are destroyed in reverse
    // order, which also means the folder object outlives everything that works inside it.
    support::TempDir dir_{"kit_dataset_"};
    const fs::path root_{dir_.path()};
    support::Cpath cpath_;
    // Declared before engine_, which is handed this clock in SetUp, so the clock is still there
    // when the engine is destroyed.
    support::CountingClock clock_;
    xbase::Engine engine_;
    TNtxDataSource* source_ = nullptr;
    // Message boxes are collected in boxes_.shown in the order they appear. The list grows over
    // the whole test, so a check on its size covers everything since the start or the last
    // clear().
    support::ScriptedBoxes boxes_;
};

// The order matters: C001 to C005 become records 1 to 5. Sorted by name they run BIANCHI, GIALLI,
// NERI, ROSSI, VERDI, which differs from file order, so a test can tell which order a move
// followed.
const std::vector<std::pair<std::string, std::string>> kPartners = {
    {"C001", "ROSSI SPA"}, {"C002", "BIANCHI SRL"}, {"C003", "VERDI SNC"}, {"C004", "NERI SAS"}, {"C005", "GIALLI SPA"},
};

// ---------------------------------------------------------------- opening

struct OpenCase {
    // Becomes the suffix of the generated test's name, so it may hold only characters that
    // GoogleTest accepts there and must differ from the other cases.
    const char* name;
    bool peerShared;     // how the other workstation holds the table
    bool formShared;     // how the form opens it
    bool displayErrors;  // the data set's lDisplayErrors
    // Compared only when displayErrors is set, so the case that shows no kit alert leaves it
    // empty.
    const char* cause;   // in the kit's alert
};

// Each case sets the way a peer holds the table against the way the form asks for it: either side
// wanting it exclusively is enough for the open to fail.
class OpenFailure : public DataSetTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailure, KitAlertNamingTheFileThenTheFormsAlert) {
    const OpenCase& c = GetParam();
    makeAnagra(kPartners);
    const std::string path = tablePath("anagra.dbf");
    // The peer must have the table before the data set tries, otherwise the form would win and the
    // peer would be the one refused.
    const auto peer = support::holdOpen(path, c.peerShared);
    ASSERT_TRUE(peer);

    auto ds = dataSet();
    bool ordersBuilt = false;
    // create() runs this handler. The sharing and error settings come before OpenOrWarn because
    // the open attempt is where they take effect.
    ds->OnCreate = [&](TDbfDataSet* d) {
        d->lKeyExact = true;
        d->lShared = c.formShared;
        d->lDisplayErrors = c.displayErrors;
        // Leaving here skips CreateOrder, which needs an open table; ordersBuilt staying false
        // shows that OpenOrWarn reported the failure to its caller.
        if (!OpenOrWarn(d)) return;
        d->CreateOrder(QStringLiteral("CODICE"));
        ordersBuilt = true;
    };
    ds->create();

    EXPECT_FALSE(ds->lOpen());
    EXPECT_FALSE(ordersBuilt);
    // Only the size of this list is compared: two boxes with errors displayed, one without. The
    // texts are checked one by one below, and the ASSERT on the size keeps those index accesses in
    // range.
    std::vector<MsgRequest> expected;
    if (c.displayErrors) expected.push_back({MsgKind::DataError, {}, {}, {}});
    expected.push_back({MsgKind::Alert, QStringLiteral("Archivio in uso da altro Utente"), {}, {}});
    ASSERT_EQ(boxes_.shown.size(), expected.size()) << shownTexts().join(QLatin1Char('|')).toStdString();
    if (c.displayErrors) {
        const MsgRequest& kitAlert = boxes_.shown[0];
        EXPECT_EQ(kitAlert.kind, MsgKind::DataError);
        EXPECT_EQ(kitAlert.caption, QStringLiteral("Xailer: DataControls error"));
        // The data set asked for ANAGRA.DBF, so finding the lower case name shows that the alert
        // names the file as it is spelled on disk.
        EXPECT_TRUE(kitAlert.text.contains(QStringLiteral("anagra.dbf"))) << kitAlert.text.toStdString();
        EXPECT_TRUE(kitAlert.text.contains(QString::fromUtf8(c.cause))) << kitAlert.text.toStdString();
    }
    EXPECT_EQ(boxes_.shown.back().kind, MsgKind::Alert);
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("Archivio in uso da altro Utente"));

    // The form carries on without the table: nothing moves, nothing is stored.
    ds->GoTop();
    EXPECT_TRUE(ds->Eof());
    EXPECT_FALSE(ds->Get(QStringLiteral("RAGSOC")).isValid());
    EXPECT_EQ(ds->RecCount(), 0u);
    EXPECT_FALSE(ds->Edit());
    EXPECT_FALSE(ds->AddNew());
    EXPECT_FALSE(ds->Delete());
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailure,
    ::testing::Values(OpenCase{"SharedWhileHeldExclusively", false, true, true, "in uso esclusivo da un altro utente"},
                      OpenCase{"ExclusiveWhileOpenElsewhere", true, false, true, "in uso da un altro utente"},
                      OpenCase{"ErrorsOnlyLogged", false, true, false, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(DataSetTest, OpensWhateverTheLetterCaseAndReadsByName) {
    makeAnagra(kPartners, {2});
    // A third spelling, neither the one on disk nor the default of dataSet(). Field names are
    // matched without regard to case as well, as the lower case ragsoc below shows.
    auto ds = dataSet(QStringLiteral("Anagra.Dbf"));
    ds->lKeyExact = true;
    ASSERT_TRUE(OpenOrWarn(ds.get()));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(ds->Text(QStringLiteral("ragsoc")), QStringLiteral("ROSSI SPA"));  // trailing blanks cut
    EXPECT_EQ(ds->Num(QStringLiteral("IMPORTO")), xbase::Decimal(100));
    EXPECT_EQ(ds->RecCount(), 4u);  // the deleted one is not counted
    // With lKeyExact off RecCount gives the file's own count, deleted records included: 5 here,
    // against 5 - 1 = 4 before.
    ds->lKeyExact = false;
    EXPECT_EQ(ds->RecCount(), 5u);
}

// ---------------------------------------------------------------- locks

TEST_F(DataSetTest, LockRefusedByAnotherWorkstationKeepsTheEditAndStoresNothing) {
    makeAnagra(kPartners);
    const std::string path = tablePath("anagra.dbf");
    // The two processes move in step through single bytes: L once record 2 is locked, any byte to
    // release it, U once it is released, any byte to end. Each receive() waits, so neither side
    // runs ahead.
    Peer peer([&](Peer& self) {
        auto t = xbase::Table::open(path, {true, false});
        t->goTo(2);
        // Returning without sending L makes the parent's first ASSERT fail, instead of letting the
        // test go on with a record nobody holds.
        if (!t->lockRecord()) return 1;
        self.send('L');
        self.receive();
        t->unlockRecord();
        self.send('U');
        self.receive();
        return 0;
    });
    ASSERT_EQ(peer.receive(), 'L');

    auto ds = dataSet();
    ASSERT_TRUE(ds->setOpen(true));
    ASSERT_TRUE(ds->GoTo(2));
    // Edit and Put succeed although the other process holds record 2: the lock is asked for only
    // when Update writes.
    ASSERT_TRUE(ds->Edit());
    ASSERT_TRUE(ds->Put(QStringLiteral("RAGSOC"), QStringLiteral("BIANCHI & FIGLI")));

    EXPECT_FALSE(ds->Update());
    // The whole list is compared, so this also shows that opening, moving, Edit and Put did not
    // wait at all. It has to come before the Lock and Delete below, which meet the same held
    // record.
    EXPECT_EQ(clock_.sleeps, std::vector<int>(9, 500));  // ten attempts, half a second apart
    ASSERT_EQ(shownTexts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::DataError);
    // Still editing, with what the user typed; the file is as it was.
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(ds->Text(QStringLiteral("RAGSOC")), QStringLiteral("BIANCHI & FIGLI"));
    EXPECT_EQ(storedName(2), "BIANCHI SRL");

    // The lock bracket and a delete are refused the same way and change nothing.
    ds->Cancel();
    EXPECT_FALSE(ds->Lock());
    EXPECT_FALSE(ds->Delete());
    EXPECT_EQ(ds->RecNo(), 2u);
    // One message for each refusal: Update, Lock and Delete.
    EXPECT_EQ(shownTexts().count(QStringLiteral("Record bloccato da un altro utente")), 3);

    // Once the other workstation lets go, the retried save goes through.
    peer.send('R');
    // Waiting for U matters: without it the retry could run before the peer had unlocked, and
    // would be refused or delayed by chance.
    ASSERT_EQ(peer.receive(), 'U');
    // Cancel dropped the typed name, so the edit is started and filled in again.
    ASSERT_TRUE(ds->Edit());
    ds->Put(QStringLiteral("RAGSOC"), QStringLiteral("BIANCHI & FIGLI"));
    EXPECT_TRUE(ds->Update());
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(storedName(2), "BIANCHI & FIGLI");
    peer.send('Q');
    EXPECT_EQ(peer.join(), 0);
}

TEST_F(DataSetTest, EditingReadsTheBufferAndCancelDropsIt) {
    makeAnagra(kPartners);
    auto ds = dataSet();
    ASSERT_TRUE(ds->setOpen(true));
    // Opening leaves the data set on record 1, C001, which the checks below count on.
    ASSERT_TRUE(ds->Edit());
    ds->Put(QStringLiteral("RAGSOC"), QStringLiteral("ALTRO NOME"));
    EXPECT_EQ(ds->Text(QStringLiteral("RAGSOC")), QStringLiteral("ALTRO NOME"));
    // Reading by record number also goes through the buffer when the number is that of the record
    // being edited.
    EXPECT_EQ(ds->GetAt(1, QStringLiteral("RAGSOC")).toString(), QStringLiteral("ALTRO NOME"));
    EXPECT_EQ(ds->Text(QStringLiteral("CODICE")), QStringLiteral("C001"));  // untouched fields read as stored

    // A number too wide for N(10,2) is refused now, and the buffer keeps the old value.
    EXPECT_FALSE(ds->Put(QStringLiteral("IMPORTO"), QVariant::fromValue(xbase::Decimal(1000000000LL))));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("IMPORTO")));
    // A width of 10 with 2 decimals holds at most 9999999.99; 1000000000.00 needs 13 characters.
    // The refused Put leaves the edit open and the value from makeAnagra in place.
    EXPECT_EQ(ds->Num(QStringLiteral("IMPORTO")), xbase::Decimal(100));

    ds->Cancel();
    EXPECT_EQ(ds->Text(QStringLiteral("RAGSOC")), QStringLiteral("ROSSI SPA"));
    EXPECT_EQ(storedName(1), "ROSSI SPA");

    // A new record reads blank until given values, and is stored whole by Update.
    ASSERT_TRUE(ds->AddNew());
    EXPECT_EQ(ds->Text(QStringLiteral("RAGSOC")), QString());
    ds->Put(QStringLiteral("CODICE"), QStringLiteral("C006"));
    ds->Put(QStringLiteral("RAGSOC"), QStringLiteral("AZZURRI SRL"));
    ds->Put(QStringLiteral("ATTIVO"), true);
    ASSERT_TRUE(ds->Update());
    // The five existing records are untouched, so the new one is appended as number 6 and becomes
    // the current record.
    EXPECT_EQ(ds->RecNo(), 6u);
    EXPECT_EQ(storedName(6), "AZZURRI SRL");
    EXPECT_TRUE(ds->Bool(QStringLiteral("ATTIVO")));
}

TEST_F(DataSetTest, RefusedAppendKeepsTheNewRecordInEditingAndStoresNothing) {
    makeAnagra(kPartners);
    const std::string path = tablePath("anagra.dbf");
    // The other workstation sits inside an append.
    const auto peer = support::holdAppendLock(path);
    ASSERT_TRUE(peer);

    auto ds = dataSet();
    ASSERT_TRUE(ds->setOpen(true));
    // AddNew works while the append lock is held elsewhere, because nothing is added to the file
    // until Update.
    ASSERT_TRUE(ds->AddNew());
    ds->Put(QStringLiteral("CODICE"), QStringLiteral("C006"));
    EXPECT_FALSE(ds->Update());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::DataError);
    // This message names the table as the data set was given it, in upper case, unlike the open
    // failure, which uses the name on disk.
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("ANAGRA.DBF"))) << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->Text(QStringLiteral("CODICE")), QStringLiteral("C006"));
    EXPECT_EQ(ds->table()->recordCount(), 5u);

    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    // Update is simply called again with no further Put: the refused attempt left the data set in
    // Insert with its values intact.
    EXPECT_TRUE(ds->Update());
    EXPECT_EQ(ds->table()->recordCount(), 6u);
}

// ---------------------------------------------------------------- the memo file's lock refused

enum class MemoSave { Edit, Insert, InsertReusing, LockBracket };

struct MemoLockCase {
    const char* name;
    MemoSave how;
};

// Works on a table with a memo field, where one save touches two files, note.dbf and note.dbt, and
// can fail on the second after taking locks on the first.
class MemoLockRefused : public DataSetTest, public ::testing::WithParamInterface<MemoLockCase> {
protected:
    // NOTE: CODICE C(6), TESTO M; record 2 is deleted.
    std::string makeNote() {
        const std::string p = tablePath("note.dbf");
        xbase::Table::create(p, {{"CODICE", 'C', 6}, {"TESTO", 'M', 10}});
        auto t = xbase::Table::open(p, {false, false});
        for (const char* code : {"N001", "N002"}) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE", std::string(code));
            r.set("TESTO", std::string("testo di ") + code);
            t->append(r);
        }
        t->goTo(2);
        t->deleteRecord();
        return p;
    }
    // Whether another workstation could take the lock; it lets go of it before this returns.
    static bool tookHold(std::unique_ptr<Peer> other) {
        // No peer means the lock could not be taken. Otherwise the peer is ended and waited for,
        // so it cannot stand in the way of the next check.
        if (!other) return false;
        other->send('Q');
        return other->join() == 0;
    }
    static std::string storedText(const std::string& path, uint32_t recno) {
        auto t = xbase::Table::open(path, {true, true});
        t->goTo(recno);
        // The "* " in front marks a deleted record, so one comparison covers both the deletion
        // mark and the memo text.
        return (t->deleted() ? "* " : "") + t->get("TESTO").text();
    }
};

TEST_P(MemoLockRefused, StoresNothingLetsGoOfEveryLockAndKeepsTheUsersText) {
    const MemoLockCase& c = GetParam();
    const std::string path = makeNote();
    const std::string memoPath = tablePath("note.dbt");
    // Taken before any save is tried, so that the later comparison would reveal a memo block added
    // by a save that then failed.
    const auto memoSize = fs::file_size(memoPath);
    // Another workstation in the middle of writing a memo.
    auto memoHolder = support::holdAppendLock(memoPath);
    ASSERT_TRUE(memoHolder);

    auto ds = dataSet(QStringLiteral("NOTE.DBF"));
    // Has an effect only on AddNew: with it, the new record may take over deleted record 2 instead
    // of being appended as record 3.
    ds->lReuseDel = c.how == MemoSave::InsertReusing;
    ASSERT_TRUE(ds->setOpen(true));
    const QString typed = QStringLiteral("testo scritto dall'utente");
    // The LockBracket case never assigns this, because its Unlock is not asked for a result.
    bool saved = true;
    switch (c.how) {
        case MemoSave::Edit:
            ASSERT_TRUE(ds->Edit());
            ds->Put(QStringLiteral("TESTO"), typed);
            saved = ds->Update();
            break;
        case MemoSave::Insert:
        case MemoSave::InsertReusing:
            ASSERT_TRUE(ds->AddNew());
            ds->Put(QStringLiteral("CODICE"), QStringLiteral("N003"));
            ds->Put(QStringLiteral("TESTO"), typed);
            saved = ds->Update();
            break;
        case MemoSave::LockBracket:
            // The lock on the record in note.dbf is granted, as only the memo file is held; the
            // refusal comes later, inside the bracket.
            ASSERT_TRUE(ds->Lock());
            ds->Put(QStringLiteral("TESTO"), typed);
            ds->Unlock();
            break;
    }

    // Demands a failed Update in the three cases that call it. For LockBracket it holds whatever
    // happened, and the single error box and the unchanged files below show the refusal.
    EXPECT_FALSE(saved && c.how != MemoSave::LockBracket);
    ASSERT_EQ(boxes_.shown.size(), 1u) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::DataError);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("file memo bloccato da un altro utente")))
        << boxes_.shown[0].text.toStdString();
    // Nothing stored: no record, no block, the records as they were.
    EXPECT_EQ(fs::file_size(memoPath), memoSize);
    // The count includes deleted record 2, so it would become 3 if a refused insert had left a row
    // behind.
    EXPECT_EQ(ds->table()->recordCount(), 2u);
    EXPECT_EQ(storedText(path, 1), "testo di N001");
    EXPECT_EQ(storedText(path, 2), "* testo di N002");  // still deleted, as it was
    // Every lock this workstation took is free again for the others.
    for (uint32_t recno : {1u, 2u}) EXPECT_TRUE(tookHold(support::holdRecordLock(path, recno))) << recno;
    // Inserting can involve the table's append lock as well as record locks, so that one is tried
    // too.
    EXPECT_TRUE(tookHold(support::holdAppendLock(path)));

    switch (c.how) {
        case MemoSave::LockBracket:
            EXPECT_EQ(ds->state(), DataSetState::Browse);
            // The bracket leaves no edit to return to: after Unlock the typed text is gone and the
            // stored memo shows again.
            EXPECT_EQ(ds->Text(QStringLiteral("TESTO")), QStringLiteral("testo di N001"));
            break;
        default:
            // Still editing with the user's text; Cancel shows what is stored.
            EXPECT_NE(ds->state(), DataSetState::Browse);
            EXPECT_EQ(ds->Text(QStringLiteral("TESTO")), typed);
            ds->Cancel();
            // Brings all three cases to the same record, whether they were editing record 1 or
            // adding a new one.
            ds->GoTo(1);
            EXPECT_EQ(ds->Text(QStringLiteral("TESTO")), QStringLiteral("testo di N001"));
            break;
    }

    // Once the memo file is free the same save goes through.
    memoHolder->send('Q');
    EXPECT_EQ(memoHolder->join(), 0);
    // Emptied so that the last check of the test speaks only for the retry.
    boxes_.shown.clear();
    // The LockBracket case is retried as an ordinary edit of record 1, the record its bracket was
    // on.
    if (c.how == MemoSave::Edit || c.how == MemoSave::LockBracket) {
        ASSERT_TRUE(ds->Edit());
        ds->Put(QStringLiteral("TESTO"), typed);
        EXPECT_TRUE(ds->Update());
        EXPECT_EQ(storedText(path, 1), toTable(typed));
    } else {
        ASSERT_TRUE(ds->AddNew());
        ds->Put(QStringLiteral("CODICE"), QStringLiteral("N003"));
        ds->Put(QStringLiteral("TESTO"), typed);
        EXPECT_TRUE(ds->Update());
        // Record 2 can still be reused and 3 is still the next number, so the refused attempt used
        // up neither.
        const uint32_t where = c.how == MemoSave::InsertReusing ? 2u : 3u;
        EXPECT_EQ(ds->RecNo(), where);
        EXPECT_EQ(storedText(path, where), toTable(typed));
    }
    EXPECT_TRUE(boxes_.shown.empty()) << shownTexts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoLockRefused,
                         ::testing::Values(MemoLockCase{"Edit", MemoSave::Edit}, MemoLockCase{"Insert", MemoSave::Insert},
                                           MemoLockCase{"InsertReusingADeletedRecord", MemoSave::InsertReusing},
                                           MemoLockCase{"LockPutUnlock", MemoSave::LockBracket}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- delete and reuse

TEST_F(DataSetTest, DeleteMovesToTheNextRecordThatIsNotDeleted) {
    makeAnagra(kPartners, {3});
    auto ds = dataSet();
    ASSERT_TRUE(ds->setOpen(true));
    // Records 1, 2, 4 and 5 are live at first. After both deletes only 1 and 4 remain, so from 5
    // the move goes back to 4 and the data set is not at its end.
    ds->GoTo(2);
    ASSERT_TRUE(ds->Delete());
    EXPECT_EQ(ds->RecNo(), 4u);  // 3 was deleted already
    ds->GoTo(5);
    ASSERT_TRUE(ds->Delete());
    EXPECT_EQ(ds->RecNo(), 4u);  // nothing follows: the last one left
    EXPECT_FALSE(ds->Eof());
}

struct ReuseCase {
    const char* name;
    bool reuse;
    uint32_t newRecno;
    // Counts every record in the file, deleted ones too: reusing record 4 keeps it at 5, appending
    // makes it 6.
    uint32_t fileRecords;
};

class ReuseDeleted : public DataSetTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ReuseDeleted, AddNewTakesTheDeletedRecordOnlyWhenAsked) {
    const ReuseCase& c = GetParam();
    makeAnagra(kPartners);
    auto ds = dataSet();
    ds->lReuseDel = c.reuse;
    ASSERT_TRUE(ds->setOpen(true));
    // Makes "next" mean next by name. In file order GIALLI SPA, record 5, would follow NERI SAS;
    // by name it is ROSSI SPA, record 1.
    ds->CreateOrder(QStringLiteral("RAGSOC"));
    ds->GoTo(4);
    ASSERT_TRUE(ds->Delete());
    // The next name after NERI, even though blanking moved the record to the front.
    EXPECT_EQ(ds->Text(QStringLiteral("RAGSOC")), QStringLiteral("ROSSI SPA"));
    ASSERT_TRUE(ds->AddNew());
    ds->Put(QStringLiteral("CODICE"), QStringLiteral("C099"));
    ds->Put(QStringLiteral("RAGSOC"), QStringLiteral("NUOVO CLIENTE"));
    ASSERT_TRUE(ds->Update());
    EXPECT_EQ(ds->RecNo(), c.newRecno);
    EXPECT_EQ(ds->table()->recordCount(), c.fileRecords);

    auto t = xbase::Table::open(tablePath("anagra.dbf"), {true, true});
    t->setShowDeleted(true);
    t->goTo(4);
    if (c.reuse) {
        EXPECT_FALSE(t->deleted());
        EXPECT_EQ(t->get("RAGSOC").text(), "NUOVO CLIENTE                 ");
    } else {
        // Deleted without blanking, as tables that are not reused keep them.
        EXPECT_TRUE(t->deleted());
        // The blank after SAS is part of the comparison, so a longer name beginning the same way
        // would not pass.
        EXPECT_EQ(t->get("RAGSOC").text().substr(0, 9), "NERI SAS ");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReuseDeleted,
                         ::testing::Values(ReuseCase{"Reused", true, 4, 5}, ReuseCase{"Appended", false, 6, 6}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- scopes, relations, walks

class MasterDetail : public DataSetTest {
protected:
    void SetUp() override {
        // The base fixture creates the data folder and the source, so it has to run before any
        // table is made.
        DataSetTest::SetUp();
        // Codes where one is the beginning of another: the detail must be exact.
        makeAnagra({{"A1", "PRIMO"}, {"A10", "DECIMO"}, {"B2", "SENZA RIGHE"}});
        const std::string rows = tablePath("RIGHE.DBF");
        xbase::Table::create(rows, {{"CODICE", 'C', 6}, {"ARTICOLO", 'C', 10}});
        auto t = xbase::Table::open(rows, {false, false});
        // The rows of A1 and A10 are interleaved and A10 comes first, so a detail that followed
        // file order or stopped at the first foreign code would list the wrong articles.
        for (auto [code, art] : std::vector<std::pair<const char*, const char*>>{
                 {"A10", "X1"}, {"A1", "P1"}, {"A10", "X2"}, {"A1", "P2"}, {"A1", "P3"}}) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE", code);
            r.set("ARTICOLO", art);
            t->append(r);
        }
    }

    // Walks whatever the current order and scope let through and leaves the data set at its end,
    // so callers must not count on its position afterwards.
    static QStringList articles(TDbfDataSet& ds) {
        QStringList out;
        for (ds.GoTop(); !ds.Eof(); ds.Skip()) out << ds.Text(QStringLiteral("ARTICOLO"));
        return out;
    }
};

TEST_F(MasterDetail, DetailFollowsTheMastersWholeKey) {
    auto master = dataSet();
    auto detail = dataSet(QStringLiteral("righe.dbf"));
    ASSERT_TRUE(master->setOpen(true));
    ASSERT_TRUE(detail->setOpen(true));
    // Makes RecCount count only the rows in scope; otherwise it would give the file's 5 for every
    // master record.
    detail->lKeyExact = true;
    master->CreateOrder(QStringLiteral("CODICE"));
    detail->CreateOrder(QStringLiteral("CODICE"));
    // Both orders exist by now; the one on the detail's CODICE is what the master's code is
    // matched against. The whole key counts, so A1 selects P1, P2 and P3 and not the X rows of
    // A10.
    master->AddDetail(detail.get(), QStringLiteral("CODICE"));

    const std::vector<std::pair<const char*, QStringList>> expected = {
        {"A1", {"P1", "P2", "P3"}}, {"A10", {"X1", "X2"}}, {"B2", {}}};
    master->GoTop();
    for (const auto& [code, arts] : expected) {
        // Stops the test if the master is not on the expected code, since every comparison after
        // that would be against the wrong row.
        ASSERT_EQ(master->Text(QStringLiteral("CODICE")), QString::fromLatin1(code));
        EXPECT_EQ(detail->RecCount(), static_cast<uint32_t>(arts.size())) << code;
        EXPECT_EQ(articles(*detail), arts) << code;
        master->Skip();
    }
    // No master record: no detail rows.
    EXPECT_TRUE(master->Eof());
    EXPECT_EQ(detail->RecCount(), 0u);

    // Lifts the limit set by the master, so all 5 rows count again even though the master is still
    // at its end.
    detail->ClearScope();
    EXPECT_EQ(detail->RecCount(), 5u);
}

TEST_F(MasterDetail, RelationSeeksAndAMissLeavesTheChildBlank) {
    auto rows = dataSet(QStringLiteral("RIGHE.DBF"));
    auto partners = dataSet();
    ASSERT_TRUE(rows->setOpen(true));
    ASSERT_TRUE(partners->setOpen(true));
    partners->CreateOrder(QStringLiteral("CODICE"));
    rows->AddRelation(partners.get(), QStringLiteral("CODICE"));
    // Row 1 carries A10 and row 2 carries A1, so the child must jump to partner 2 and then back to
    // partner 1.
    rows->GoTo(1);
    EXPECT_EQ(partners->Text(QStringLiteral("RAGSOC")), QStringLiteral("DECIMO"));
    rows->GoTo(2);
    EXPECT_EQ(partners->Text(QStringLiteral("RAGSOC")), QStringLiteral("PRIMO"));

    // Changing the linking field is enough to move the child: once the bracket closes it seeks ZZ,
    // finds nothing and goes to its end, without the parent changing record.
    ASSERT_TRUE(rows->Lock());
    rows->Put(QStringLiteral("CODICE"), QStringLiteral("ZZ"));
    rows->Unlock();
    EXPECT_TRUE(partners->Eof());
    EXPECT_EQ(partners->Text(QStringLiteral("RAGSOC")), QString());
}

TEST_F(MasterDetail, AWalkNotifiesNobodyAndRestoresWhatTheGridShowed) {
    auto master = dataSet();
    auto detail = dataSet(QStringLiteral("RIGHE.DBF"));
    ASSERT_TRUE(master->setOpen(true));
    ASSERT_TRUE(detail->setOpen(true));
    detail->CreateOrder(QStringLiteral("CODICE"));
    master->AddDetail(detail.get(), QStringLiteral("CODICE"));
    master->GoTo(2);
    // A single = matches the beginning of the field, so A lets through A1 and A10 and hides B2.
    // The filter test below uses == to compare whole values.
    ASSERT_TRUE(master->SetFilter(QStringLiteral("CODICE = ?"), {QStringLiteral("A")}));
    // Puts the master on a known record, whatever position setting the filter left it in.
    master->GoTo(2);
    const uint32_t detailAt = detail->RecNo();

    // The counters are attached only after the setup moves, so they count from SaveState on.
    Counter moved(master.get(), &TDbfDataSet::recordChanged);
    Counter detailMoved(detail.get(), &TDbfDataSet::recordChanged);
    DataSetSnapshot s = master->SaveState();
    master->ClearFilter();
    int n = 0;
    for (master->GoTop(); !master->Eof(); master->Skip()) ++n;
    // All three partners, B2 included, so the walk really ran without the filter.
    EXPECT_EQ(n, 3);
    master->RestoreState(s);

    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(detailMoved.count(), 0);
    EXPECT_EQ(master->RecNo(), 2u);
    EXPECT_EQ(master->Filter(), QStringLiteral("CODICE = ?"));
    EXPECT_EQ(detail->RecNo(), detailAt);
    EXPECT_EQ(master->RecCount(), 3u);  // not exact: the file's count
    master->lKeyExact = true;
    EXPECT_EQ(master->RecCount(), 2u);  // the filter is back
}

// ---------------------------------------------------------------- filters

TEST_F(DataSetTest, FilterValuesAreBoundAndABadFilterLeavesTheOldOne) {
    // The names mix apostrophes and double quotes, so neither could delimit the first one as a
    // plain literal. Only records 1 and 4 are equal to it; the other two each lack a part.
    makeAnagra({{"C1", "L'ORO \"BLU\" SRL"}, {"C2", "L'ORO SRL"}, {"C3", "ORO \"BLU\""}, {"C4", "L'ORO \"BLU\" SRL"}});
    auto ds = dataSet();
    ds->lKeyExact = true;
    ASSERT_TRUE(ds->setOpen(true));
    ASSERT_TRUE(ds->SetFilter(QStringLiteral("RAGSOC == ?"), {QStringLiteral("L'ORO \"BLU\" SRL")}));
    EXPECT_EQ(ds->RecCount(), 2u);
    EXPECT_EQ(ds->RecNo(), 1u);

    // The apostrophe in the name ends the literal early, and what follows does not parse as an
    // expression.
    EXPECT_FALSE(ds->SetFilter(QStringLiteral("RAGSOC == 'L'ORO'")));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, MsgKind::DataError);
    EXPECT_EQ(ds->RecCount(), 2u);
    EXPECT_EQ(ds->Filter(), QStringLiteral("RAGSOC == ?"));
}

// ---------------------------------------------------------------- pack and zap

TEST_F(DataSetTest, PackOfATableHeldSharedIsRefusedWhileAnotherWorkstationHasItOpen) {
    makeAnagra(kPartners, {1, 3});
    const std::string path = tablePath("anagra.dbf");
    auto ds = dataSet();
    ASSERT_TRUE(ds->setOpen(true));
    ASSERT_TRUE(ds->SetFilter(QStringLiteral("CODICE <> ?"), {QStringLiteral("C005")}));
    // Record 4 is C004, with deleted records 1 and 3 before it, so a successful pack has to change
    // its number.
    ds->GoTo(4);

    {
        const auto peer = support::holdOpen(path, true, true);
        ASSERT_TRUE(peer);
        // Packing needs the table exclusively, and the peer's shared hold is enough to prevent
        // that.
        EXPECT_FALSE(ds->Pack());
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].kind, MsgKind::DataError);
        EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("in modo esclusivo")));
        EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("anagra.dbf")));
        // Unchanged, and open shared again where it was.
        ASSERT_TRUE(ds->lOpen());
        EXPECT_TRUE(ds->table()->isShared());
        EXPECT_EQ(ds->table()->recordCount(), 5u);
        EXPECT_EQ(ds->RecNo(), 4u);
        EXPECT_EQ(ds->Filter(), QStringLiteral("CODICE <> ?"));
        peer->send('Q');
        // The peer has to be gone before the next Pack, which would otherwise be refused in the
        // same way.
        EXPECT_EQ(peer->join(), 0);
    }

    ASSERT_TRUE(ds->Pack());
    EXPECT_EQ(boxes_.shown.size(), 1u);
    ASSERT_TRUE(ds->lOpen());
    EXPECT_TRUE(ds->table()->isShared());
    EXPECT_EQ(ds->table()->recordCount(), 3u);
    EXPECT_EQ(ds->Text(QStringLiteral("CODICE")), QStringLiteral("C004"));  // the same record, renumbered
    // With C001 and C003 gone, C002 is record 1, C004 is 2 and C005 is 3.
    EXPECT_EQ(ds->RecNo(), 2u);
    ds->lKeyExact = true;
    // Three records are left in the file and the filter hides C005, which leaves 2.
    EXPECT_EQ(ds->RecCount(), 2u);  // the filter survived the reopen

    ASSERT_TRUE(ds->Zap());
    // Zap empties the whole table, including C005, which the filter was hiding.
    EXPECT_EQ(ds->table()->recordCount(), 0u);
    EXPECT_TRUE(ds->Eof());
}

}  // namespace
