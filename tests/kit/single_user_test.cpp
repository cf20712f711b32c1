// A single-user form's claim, with the other workstation a forked process
// that meets this one only in the lock file.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/messages.h"
#include "kit/single_user.h"
#include "support/child_process.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

const QString kFile = QStringLiteral("Richieste.lck");
const QString kForm = QStringLiteral("Gestione richieste");

class SingleUserClaimTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(fs::path(dir_.path()) / "DATI");  // found whatever its letter case
        cpath_.start(QString::fromStdString(dir_.path()));
    }
    // Another workstation with the form open, until it is told to close or killed.
    std::unique_ptr<support::Peer> otherWorkstation() {
        auto peer = std::make_unique<support::Peer>([](support::Peer& self) {
            auto claim = kit::SingleUserClaim::Take(kFile, kForm);
            self.send(claim ? 'H' : 'N');
            self.receive();
            return 0;
        });
        EXPECT_EQ(peer->receive(), 'H');
        return peer;
    }
    support::TempDir dir_{"kit_claim_"};
    support::Cpath cpath_;
    support::ScriptedBoxes boxes_;
};

TEST_F(SingleUserClaimTest, OneWorkstationAtATimeAndAKilledRunLetsGo) {
    {
        auto claim = kit::SingleUserClaim::Take(kFile, kForm);
        ASSERT_TRUE(claim);
        EXPECT_TRUE(fs::exists(fs::path(dir_.path()) / "DATI" / "Richieste.lck"));
    }
    // Closed here: the other workstation may open it.
    auto peer = otherWorkstation();
    EXPECT_FALSE(kit::SingleUserClaim::Take(kFile, kForm));
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("La finestra \"Gestione richieste\" è già aperta su un'altra postazione")});
    // Another form with a lock file of its own is not held up.
    EXPECT_TRUE(kit::SingleUserClaim::Take(QStringLiteral("Altro.lck"), QStringLiteral("Altro")));

    ::kill(peer->pid(), SIGKILL);
    EXPECT_EQ(peer->join(), 128 + SIGKILL);
    auto claim = kit::SingleUserClaim::Take(kFile, kForm);
    EXPECT_TRUE(claim);

    // Held here now: a workstation after it is refused in turn.
    support::Peer after([](support::Peer& self) {
        self.send(kit::SingleUserClaim::Take(kFile, kForm) ? 'H' : 'N');
        return 0;
    });
    EXPECT_EQ(after.receive(), 'N');
    EXPECT_EQ(after.join(), 0);
}

}  // namespace
