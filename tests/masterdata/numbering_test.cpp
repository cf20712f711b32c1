// The claim of a number from the service record: by several processes at
// once, refused by a lock held elsewhere, and from a form that showed a stale value.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "common/numbering.h"
#include "service_fixture.h"
#include "support/child_process.h"

namespace masterdata::test {
namespace {

// These tests pin down what claiming a number means: the caller gets the counter's present value,
// the table is left holding the next one, and a claim that fails returns nothing and leaves the
// file as it was. The fixture keeps one data set open on the service table while the tests change
// or lock the same record through other handles, as another workstation would. One test goes
// further and lets separate processes compete for the same counter.
const QString kServizio = QStringLiteral("Dati/Servizio.dbf");

class Numerazione : public Installazione {
protected:
    void SetUp() override {
        Installazione::SetUp();
        source_ = std::make_unique<kit::TNtxDataSource>(nullptr, QStringLiteral("Dati"));
        servizio_ = std::make_unique<kit::TDbfDataSet>(nullptr, source_.get(), QStringLiteral("Servizio.dbf"));
        ASSERT_TRUE(servizio_->setOpen(true));
    }
    // The data set was built on the source, so it is released first, and both go before the base
    // fixture's own teardown.
    void TearDown() override {
        servizio_.reset();
        source_.reset();
        Installazione::TearDown();
    }
    std::unique_ptr<kit::TNtxDataSource> source_;
    std::unique_ptr<kit::TDbfDataSet> servizio_;
};

TEST_F(Numerazione, EightProcessesAtOnceGetDistinctConsecutiveNumbers) {
    constexpr int kProcesses = 8;
    constexpr int kClaims = 25;
    put(kServizio, {{"P_PREV", xbase::Value(1000)}});
    // Captured by value as a plain string, so each child can point its own program folder at the
    // parent's temporary installation.
    const std::string folder = QFile::encodeName(kit::CPATH()).toStdString();

    std::vector<std::unique_ptr<support::Peer>> peers;
    for (int p = 0; p < kProcesses; ++p) {
        // Each failure has its own exit code: 2 if the table does not open, 3 if the start signal
        // is wrong, 4 if a claim is refused. The parent's check on join then tells which step
        // failed.
        peers.push_back(std::make_unique<support::Peer>([folder](support::Peer& self) {
            // A workstation of its own: its own open of the table, locks that contend for real.
            xbase::Engine::global().setClock(xbase::Clock::real());
            xbase::Engine::global().setLockPolicy({20000, 1});
            kit::setCPATH(QString::fromStdString(folder));
            kit::TNtxDataSource source(nullptr, QStringLiteral("Dati"));
            kit::TDbfDataSet servizio(nullptr, &source, QStringLiteral("Servizio.dbf"));
            if (!servizio.setOpen(true)) return 2;
            self.send('r');
            if (self.receive() != 'g') return 3;
            std::ostringstream got;
            for (int i = 0; i < kClaims; ++i) {
                const std::optional<long long> n = common::AssegnaNumero(&servizio, QStringLiteral("P_PREV"));
                if (!n) return 4;
                got << *n << ' ';
            }
            self.sendText(got.str());
            return 0;
        }));
    }
    // Every child must report ready before any is released. Were the two loops merged, the first
    // children could finish their claims before the last had opened the table, and nothing would
    // compete.
    for (auto& peer : peers) ASSERT_EQ(peer->receive(), 'r');
    for (auto& peer : peers) peer->send('g');

    // A multiset keeps duplicates. With a plain set, a number handed out twice would vanish and be
    // reported only as a short count.
    std::multiset<long long> numbers;
    for (auto& peer : peers) {
        std::istringstream in(peer->receiveText());
        long long previous = 0;
        for (long long n; in >> n;) {
            EXPECT_GT(n, previous) << "one process's numbers come in order";
            previous = n;
            numbers.insert(n);
        }
        EXPECT_EQ(peer->join(), 0);
    }
    ASSERT_EQ(numbers.size(), static_cast<size_t>(kProcesses * kClaims));
    long long expected = 1000;
    // The multiset runs in ascending order, so the 200 claims must read 1000, 1001 and so on to
    // 1199. A duplicate or a gap breaks the match from that point on.
    for (long long n : numbers) EXPECT_EQ(n, expected++) << "every number once, none skipped";
    EXPECT_EQ(number(kServizio, "P_PREV"), 1000 + kProcesses * kClaims);
}

TEST_F(Numerazione, AClaimReadsTheCounterAgainUnderTheLock) {
    put(kServizio, {{"P_COMM", xbase::Value(41)}});
    // Loads 41 into the open data set, so the change made below through the table leaves it out of
    // date. A claim that trusted the loaded value would hand out 41 a second time.
    servizio_->GoTop();
    ASSERT_EQ(servizio_->Num(QStringLiteral("P_COMM")).toLongLong(), 41);  // what the form proposes
    put(kServizio, {{"P_COMM", xbase::Value(42)}});                          // another workstation claimed 41

    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_COMM")), 42);
    EXPECT_EQ(number(kServizio, "P_COMM"), 43);
    // The data set that made the claim must show the new counter without being repositioned.
    EXPECT_EQ(servizio_->Num(QStringLiteral("P_COMM")).toLongLong(), 43);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(Numerazione, TheDocumentDateGoesWithTheNumberAndOtherCountersStay) {
    put(kServizio, {{"P_N_DDT", xbase::Value(2024000007LL)}, {"P_N_DLI", xbase::Value(20240003)}});
    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_N_DDT"), QStringLiteral("DATA_DDT"),
                                    QDate(2024, 3, 15)),
              2024000007LL);
    EXPECT_EQ(number(kServizio, "P_N_DDT"), 2024000008LL);
    EXPECT_EQ(value(kServizio, "DATA_DDT").date(), xbase::Date::fromYmd(2024, 3, 15));
    // The second counter and its date are the control: only the pair named in the call may change.
    EXPECT_EQ(number(kServizio, "P_N_DLI"), 20240003);
    EXPECT_TRUE(value(kServizio, "DATA_DLI").date().isEmpty());
}

TEST_F(Numerazione, ARefusedLockAfterTheRetriesWritesNothing) {
    auto other = open(kServizio);
    other->goTop();
    ASSERT_TRUE(other->lockRecord());  // another workstation holds the service record
    // Comparing the whole file, not just the counter, also catches a date or any other field
    // written before the refusal.
    const std::string before = fileBytes(kServizio);

    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_N_FATT"), QStringLiteral("DATA_FATT"),
                                    QDate(2024, 5, 2)),
              std::nullopt);
    EXPECT_EQ(clock.sleeps, kFullRetry);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Record bloccato da un altro utente"));
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::DataError);
    other->unlockRecord();
    EXPECT_EQ(fileBytes(kServizio), before);

    // Released, the same claim goes through.
    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_N_FATT")), 1);
    EXPECT_EQ(number(kServizio, "P_N_FATT"), 2);
}

TEST_F(Numerazione, ACounterAtTheTopOfItsFieldIsNotClaimed) {
    put(kServizio, {{"P_N_DLI", xbase::Value(99999999)}});
    const std::string before = fileBytes(kServizio);
    // The next value, 100000000, needs nine digits where 99999999 takes eight. The claim is
    // refused as a whole, even though the present number would still fit.
    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_N_DLI"), QStringLiteral("DATA_DLI"),
                                    QDate(2024, 1, 1)),
              std::nullopt);
    EXPECT_EQ(fileBytes(kServizio), before);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(Numerazione, NoClaimFromAClosedTableOrAnEditedRecord) {
    servizio_->GoTop();
    ASSERT_TRUE(servizio_->Edit());
    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_PREV")), std::nullopt);
    // Leaving the edit first makes the second refusal rest on the closed table alone.
    servizio_->Cancel();
    servizio_->setOpen(false);
    EXPECT_EQ(common::AssegnaNumero(servizio_.get(), QStringLiteral("P_PREV")), std::nullopt);
    EXPECT_EQ(number(kServizio, "P_PREV"), 1);
}

}  // namespace
}  // namespace masterdata::test
