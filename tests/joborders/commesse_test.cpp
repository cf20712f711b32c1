// The job-order store: the number claimed at the first save, the fields a
// save writes, the lists charged to a job order.

#include <gtest/gtest.h>

#include "fixture.h"
#include "joborders/commesse.h"
#include "support/child_process.h"
#include "support/workstation.h"

namespace jtest {
namespace {

using joborders::StatoSalva;

class CommesseTest : public Installation {};

// Works on the data sets without the form. Asking for the proposal reads the counter and leaves it
// at 7; the cancelled insertion must leave neither a record nor a gap in the numbers.
TEST_F(CommesseTest, NewThenCancelWritesNothingAndConsumesNoNumber) {
    setCounter(7);
    Archivi a;
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(joborders::NumeroProposto(a.servizio), 7);
    ASSERT_TRUE(a.elenco->AddNew());
    a.elenco->Put(QStringLiteral("CLIENTE_CO"), QStringLiteral("ROSSI SPA"));
    a.elenco->Cancel();
    EXPECT_EQ(counter(), 7);
    EXPECT_TRUE(jobs().empty());
}

TEST_F(CommesseTest, FirstSaveClaimsTheNumberAndOpensTheJobOrder) {
    setCounter(41);
    Archivi a;
    ASSERT_TRUE(a.elenco->AddNew());
    a.elenco->Put(QStringLiteral("CLIENTE_CO"), QStringLiteral("BIANCHI SRL"));
    const joborders::EsitoSalva e = joborders::SalvaCommessa(*a.elenco, a.servizio);
    ASSERT_EQ(e.stato, StatoSalva::Salvata);
    EXPECT_EQ(e.numero, 41);
    EXPECT_EQ(counter(), 42);
    const auto j = jobs();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].numero, 41);
    EXPECT_EQ(j[0].cliente, "BIANCHI SRL");
    EXPECT_TRUE(j[0].aperta);
    // Saving it again (edited) claims nothing.
    ASSERT_TRUE(a.elenco->Edit());
    a.elenco->Put(QStringLiteral("RESP_CO"), QStringLiteral("VERDI"));
    ASSERT_TRUE(joborders::SalvaCommessa(*a.elenco, a.servizio));
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(jobs().size(), 1u);
}

// Two workstations press "Nuova" at once: the same proposal, two numbers.
TEST_F(CommesseTest, TwoWorkstationsSavingANewJobOrderGetTwoNumbers) {
    setCounter(5);
    // Body of each rival session. It reports the proposal, waits for 'G', saves, and reports the
    // number it got; the return codes 2, 3 and 4 tell which step failed. Numbers travel as one
    // character, '0' plus the value, which works for single digits such as 5 and 6.
    auto workstation = [](support::Peer& self) {
        xbase::Engine::global().setLockPolicy({400, 5});
        Archivi a;
        if (!a.ok || !a.elenco->AddNew()) return 2;
        self.send(static_cast<char>('0' + joborders::NumeroProposto(a.servizio)));
        if (self.receive() != 'G') return 3;
        const joborders::EsitoSalva e = joborders::SalvaCommessa(*a.elenco, a.servizio);
        if (!e) return 4;
        self.send(static_cast<char>('0' + e.numero));
        return 0;
    };
    support::Peer p1(workstation);
    support::Peer p2(workstation);
    // Both proposals are collected before either session is released. Without this wait one could
    // save before the other had proposed, and the clash on number 5 would not be tested.
    EXPECT_EQ(p1.receive(), '5');
    EXPECT_EQ(p2.receive(), '5');
    p1.send('G');
    p2.send('G');
    const char n1 = p1.receive(), n2 = p2.receive();
    EXPECT_EQ(p1.join(), 0);
    EXPECT_EQ(p2.join(), 0);
    EXPECT_NE(n1, n2);
    // Either session may win, so both outcomes are accepted. The counter at 7 shows that exactly
    // two numbers were taken, 5 and 6.
    EXPECT_TRUE((n1 == '5' && n2 == '6') || (n1 == '6' && n2 == '5')) << n1 << n2;
    EXPECT_EQ(counter(), 7);
    const auto j = jobs();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_NE(j[0].numero, j[1].numero);
}

TEST_F(CommesseTest, ARefusedClaimWritesNothingAndKeepsTheCard) {
    setCounter(3);
    Archivi a;
    ASSERT_TRUE(a.elenco->AddNew());
    a.elenco->Put(QStringLiteral("CLIENTE_CO"), QStringLiteral("NERI"));
    quickLocks();
    // Record 1 of Servizio.dbf holds the counter, so locking it from another session makes the
    // claim fail before anything is written. The card must stay in Insert with its text, because
    // the user is expected to press save again.
    auto peer = support::holdRecordLock(path("Dati/Servizio.dbf"), 1);
    ASSERT_TRUE(peer);
    const joborders::EsitoSalva e = joborders::SalvaCommessa(*a.elenco, a.servizio);
    EXPECT_EQ(e.stato, StatoSalva::NumeroNegato);
    EXPECT_TRUE(boxes_.texts().join(QLatin1Char('|')).contains(QStringLiteral("Record bloccato da un altro utente")));
    EXPECT_EQ(a.elenco->state(), kit::DataSetState::Insert);
    EXPECT_EQ(a.elenco->Text(QStringLiteral("CLIENTE_CO")), QStringLiteral("NERI"));
    EXPECT_TRUE(jobs().empty());
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_EQ(counter(), 3);
    // Once the record is free the same card is saved.
    ASSERT_TRUE(joborders::SalvaCommessa(*a.elenco, a.servizio));
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].numero, 3);
}

// Here the claim succeeds and the append that follows is refused. The number 9 has to stay with
// the pending card: a second claim at the retry would save the job order as 10, leave the counter
// at 11 and lose 9.
TEST_F(CommesseTest, ARefusedAppendKeepsTheClaimedNumberForTheNextSave) {
    setCounter(9);
    Archivi a;
    ASSERT_TRUE(a.elenco->AddNew());
    quickLocks();
    auto peer = support::holdAppendLock(path("Commesse/ElenComm.Dbf"));
    ASSERT_TRUE(peer);
    const joborders::EsitoSalva e = joborders::SalvaCommessa(*a.elenco, a.servizio);
    EXPECT_EQ(e.stato, StatoSalva::Bloccata);
    EXPECT_EQ(a.elenco->state(), kit::DataSetState::Insert);
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    const joborders::EsitoSalva again = joborders::SalvaCommessa(*a.elenco, a.servizio);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.numero, 9);
    EXPECT_EQ(counter(), 10);  // one number for one job order
}

// Another workstation changes another field of the same job order between
// this one's "Modifica" and "Salva": both changes are kept.
TEST_F(CommesseTest, TwoWorkstationsChangingDifferentFieldsKeepBoth) {
    addJob(12, "ROSSI SPA");
    Archivi a;
    ASSERT_TRUE(a.elenco->Seek(num(12)));
    ASSERT_TRUE(a.elenco->Edit());
    a.elenco->Put(QStringLiteral("RESP_CO"), QStringLiteral("ING. VERDI"));
    // The other session runs its whole edit while this one is already editing with the older
    // values. If the later save wrote the complete record, it would put back the empty CAPO_CO it
    // had read; writing just the changed fields keeps "GIALLI".
    support::Peer other([](support::Peer&) {
        Archivi b;
        if (!b.ok || !b.elenco->Seek(num(12)) || !b.elenco->Edit()) return 2;
        b.elenco->Put(QStringLiteral("CAPO_CO"), QStringLiteral("GIALLI"));
        return joborders::SalvaCommessa(*b.elenco, b.servizio) ? 0 : 3;
    });
    ASSERT_EQ(other.join(), 0);
    ASSERT_TRUE(joborders::SalvaCommessa(*a.elenco, a.servizio));
    const auto j = jobs();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].resp, "ING. VERDI");
    EXPECT_EQ(j[0].capo, "GIALLI");
    EXPECT_EQ(j[0].cliente, "ROSSI SPA");
}

// A refused lock on an existing record must not cost the user the typed text: the data set stays
// in Edit with "VERDI", while the file keeps its empty field even after the other session lets go.
TEST_F(CommesseTest, ARefusedRecordLockKeepsTheEditing) {
    addJob(4, "ROSSI SPA");
    Archivi a;
    ASSERT_TRUE(a.elenco->Seek(num(4)));
    ASSERT_TRUE(a.elenco->Edit());
    a.elenco->Put(QStringLiteral("RESP_CO"), QStringLiteral("VERDI"));
    quickLocks();
    auto peer = support::holdRecordLock(path("Commesse/ElenComm.Dbf"), 1);
    ASSERT_TRUE(peer);
    EXPECT_EQ(joborders::SalvaCommessa(*a.elenco, a.servizio).stato, StatoSalva::Bloccata);
    EXPECT_EQ(a.elenco->state(), kit::DataSetState::Edit);
    EXPECT_EQ(a.elenco->Text(QStringLiteral("RESP_CO")), QStringLiteral("VERDI"));
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_EQ(jobs()[0].resp, "");
}

TEST_F(CommesseTest, DeletingAJobOrderLeavesItsRentals) {
    addJob(1, "A");
    addJob(2, "B");
    addRow("Commesse/Noleggi.Dbf", 1, "Piattaforma", "120");
    Archivi a;
    ASSERT_TRUE(a.elenco->Seek(num(1)));
    ASSERT_TRUE(joborders::EliminaCommessa(*a.elenco));
    const auto j = jobs();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_TRUE(j[0].deleted);
    EXPECT_FALSE(j[1].deleted);
    // LimitaRighe tells whether the job order has rows, so true here means that the rental
    // outlived its job order.
    EXPECT_TRUE(joborders::LimitaRighe(*a.noleggi, 1));
}

TEST_F(CommesseTest, ListsAreLimitedToTheirJobOrderAndRowsChargedToIt) {
    addRow("Commesse/Noleggi.Dbf", 3, "Ponteggio", "50");
    addRow("Commesse/Noleggi.Dbf", 30, "Gru", "500");
    Archivi a;
    struct Case {
        long long numero;
        bool holds;
    };
    // 3 and 30 are a pair on purpose: a key compared by its beginning could take one for the
    // other. 4 has no rows yet, and 0 must not match anything either.
    for (const Case c : {Case{3, true}, Case{30, true}, Case{4, false}, Case{0, false}})
        EXPECT_EQ(joborders::LimitaRighe(*a.noleggi, c.numero), c.holds) << c.numero;

    // A new row, charged to job order 4 once its first cell is confirmed.
    ASSERT_TRUE(a.noleggi->AddNew());
    ASSERT_TRUE(a.noleggi->Update());
    ASSERT_TRUE(joborders::AddebitaRiga(*a.noleggi, 4));
    EXPECT_TRUE(joborders::LimitaRighe(*a.noleggi, 4));
    EXPECT_EQ(a.noleggi->RecCount(), 1u);

    quickLocks();
    // The row added above is the third record of the file, after the two seeded ones. With it
    // locked elsewhere, charging it to 7 must report false, and the last check proves that nothing
    // was charged to 7.
    auto peer = support::holdRecordLock(path("Commesse/Noleggi.Dbf"), 3);
    ASSERT_TRUE(peer);
    a.noleggi->GoTo(3);
    EXPECT_FALSE(joborders::AddebitaRiga(*a.noleggi, 7));
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_FALSE(joborders::LimitaRighe(*a.noleggi, 7));
}

}  // namespace
}  // namespace jtest
