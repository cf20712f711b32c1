// A stock change killed at any moment: the article and its movement are
// written together or not at all, once whoever comes next (the program's
// start, or the next change of the article on any workstation) has
// completed what the killed run began.
#include <signal.h>

#include <QFile>
#include <random>

#include "fixture.h"
#include "support/child_process.h"
#include "support/faults.h"
#include "warehouse/stock.h"
#include "xbase/intent.h"

namespace {

using namespace warehouse;
using wtest::dec;

class StockKillTest : public wtest::Installation {
protected:
    void SetUp() override {
        wtest::Installation::SetUp();
        for (const char* code : {"A1", "A2", "A3"}) {
            wtest::Art a{code, "Cavo unipolare", "10", "2.5"};
            addArticle(a);
        }
    }
    std::string dati() const { return path("Dati"); }
    // What the journal says moved for the article.
    xbase::Decimal journalled(const std::string& code) {
        xbase::Decimal sum;
        for (const wtest::Mov& m : movements())
            if (m.codice == code) sum += m.tipo == "A" ? m.qta : -m.qta;
        return sum;
    }
    void expectStockEqualsJournal() {
        for (const char* code : {"A1", "A2", "A3"}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(stored(code, "QTA_DISP"), dec("10") + journalled(code));
            EXPECT_EQ(stored(code, "VALORE"), stored(code, "QTA_DISP") * dec("2.5"));
        }
        EXPECT_TRUE(QDir(QString::fromStdString(dati())).entryList({QStringLiteral("*.int")}).isEmpty());
    }
    static StockMove unload(const char* code, const char* q) {
        return StockMove::UnloadToRecipient(QString::fromLatin1(code), dec(q), QStringLiteral("ROSSI SPA"), {});
    }
};

TEST_F(StockKillTest, AKillAtAnyWriteOfAChangeThenTheNextOneLeavesStockAndJournalEqual) {
    support::FaultVfs vfs;
    long step = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        bool killed;
        {
            xbase::Engine::global().setVfs(vfs);
            vfs.faults = {};
            StockArchives tables;
            ASSERT_TRUE(tables.ok());
            vfs.faults.crashAtWrite = vfs.faults.writes + step;
            tables.change(unload("A1", "4"));
            killed = vfs.faults.crashed();
        }  // the run is gone: its locks with it
        xbase::Engine::global().setVfs(xbase::Vfs::posix());
        // Every other step the program's start finds it, otherwise the next change of the article.
        if (step % 2 == 0) {
            xbase::recoverIntents(dati());
        } else {
            StockArchives next;
            EXPECT_TRUE(next.change(StockMove::PurchaseWithoutOrder(QStringLiteral("A1"), dec("1"), {})));
        }
        expectStockEqualsJournal();
        if (!killed) break;
    }
    EXPECT_GE(step, 3);  // the intent, the article, the movement and its count
}

TEST_F(StockKillTest, ASecondWorkstationTakingTheArticleAfterAKilledHolderCompletesItsChange) {
    // Killed with the article written and its movement not yet.
    support::Peer killed([](support::Peer&) {
        support::FaultVfs vfs;
        xbase::Engine::global().setVfs(vfs);
        StockArchives tables;
        if (!tables.ok()) return 2;
        vfs.faults.killAtWrite = vfs.faults.writes + 2;
        tables.change(unload("A2", "4"));
        return 0;  // not reached
    });
    EXPECT_EQ(killed.join(), 128 + SIGKILL);
    ASSERT_EQ(stored("A2", "QTA_DISP"), dec("6"));
    ASSERT_TRUE(movements().empty());

    StockArchives here;
    const StockResult r = here.change(StockMove::PurchaseWithoutOrder(QStringLiteral("A2"), dec("3"), {}));
    EXPECT_EQ(r.status, StockStatus::Done);
    EXPECT_EQ(r.before.disp, dec("6"));
    EXPECT_EQ(stored("A2", "QTA_DISP"), dec("9"));
    ASSERT_EQ(movements().size(), 2u);
    EXPECT_EQ(movements()[0].tipo, "V");
    EXPECT_EQ(movements()[0].qta, dec("4"));
    EXPECT_EQ(movements()[1].tipo, "A");
    expectStockEqualsJournal();
}

TEST_F(StockKillTest, KilledAtRandomMomentsDuring500ChangesStockStaysEqualToTheJournal) {
    std::mt19937 rng(20111);
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto seed = static_cast<unsigned>(rng());
        support::Peer worker([seed](support::Peer& self) {
            std::mt19937 r(seed);
            StockArchives tables;
            if (!tables.ok()) return 2;
            self.send('R');
            const char* codes[] = {"A1", "A2", "A3"};
            const int signalAt = static_cast<int>(r() % 500);
            for (int i = 0; i < 500; ++i) {
                if (i == signalAt) self.send('K');  // the killer waits a moment more and strikes
                const QString code = QString::fromLatin1(codes[r() % 3]);
                const xbase::Decimal q(static_cast<long long>(r() % 5 + 1));
                const StockMove m = r() % 2 ? StockMove::PurchaseWithoutOrder(code, q, {})
                                            : StockMove::UnloadToRecipient(code, q, QStringLiteral("ROSSI"), {});
                if (!tables.change(m)) return 3;
            }
            return 0;
        });
        ASSERT_EQ(worker.receive(), 'R');
        ASSERT_EQ(worker.receive(), 'K');
        ::usleep(static_cast<useconds_t>(rng() % 1000));
        ::kill(worker.pid(), SIGKILL);
        const int rc = worker.join();
        EXPECT_TRUE(rc == 0 || rc == 128 + SIGKILL) << rc;
        xbase::recoverIntents(dati());
        expectStockEqualsJournal();
    }
}

}  // namespace
