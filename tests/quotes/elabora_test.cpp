// A quote turned into work: the confirmation with its job order and
// forecast hours, the forwarding into a request that reserves stock and
// pending rows to invoice, taking the request back, two workstations on one
// quote, a refused append and a forwarding killed half-way.
#include <signal.h>

#include <QObject>
#include <memory>

#include "fixture.h"
#include "quotes/elabora.h"
#include "support/child_process.h"
#include "support/faults.h"
#include "support/workstation.h"
#include "xbase/intent.h"

namespace {

using namespace quotes;
using qtest::dec;

// Every helper call opens a fresh set of tables, so what one step leaves reaches the next only
// through the files, as it would between workstations.
class ElaboraTest : public qtest::Installation {
protected:
    // The base goes first, because addArticle appends to a table it lays out. TUBO starts with 1
    // already reserved, so a reservation that overwrites the field instead of adding to it shows:
    // 2 more must give 3, and taking them back must give 1, not 0.
    void SetUp() override {
        qtest::Installation::SetUp();
        addArticle("CAVO", "10");
        addArticle("TUBO", "4", "1");
        addArticle("SCAT", "0");
    }
    // The quote of `numero` in a fresh set of tables, as a workstation opens them.
    std::unique_ptr<ArchiviPreventivo> open(long long numero) {
        auto t = std::make_unique<ArchiviPreventivo>();
        // A missing quote is recorded as a failure, but the tables are still returned, because an
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(t->preventivo(numero));
        return t;
    }
    EsitoElaborazione conferma(long long numero, const QDate& d = QDate(2026, 12, 27)) {
        // The set returned by open() is a temporary that lives until the end of this statement, so
        // the tables outlast the call and are gone before the caller reads the results back.
        return ConfermaPreventivo(open(numero)->archivi(), d);
    }
    EsitoElaborazione inoltra(long long numero, const QDate& entro = QDate(2027, 1, 15)) {
        return InoltraPreventivo(open(numero)->archivi(), entro);
    }
    EsitoElaborazione ritira(long long numero) { return AnnullaInoltro(open(numero)->archivi()); }

    // Three material rows and two labour rows, confirmed with job order 12.
    void quoteOfFive(long long numero = 57) {
        // CAVO stands on two rows, so its reservation has to add up (5 + 1.5), and the labour rows
        // sit between the material ones, so row numbers of quote and request differ.
        addQuote(numero,
                 {{"M", "CAVO", "5"}, {"L", "MO1", "8", "31.5"}, {"M", "TUBO", "2"}, {"M", "CAVO", "1.5"},
                  {"L", "MO2", "2", "25"}},
                 12);
    }

    // What one forwarding of quoteOfFive leaves.
    void expectForwardedOnce(long long numero, long long richiesta) {
        // Holds only for quoteOfFive over the articles of SetUp. The counts are exact, so rows
        // left by an earlier or a second forwarding fail here; requestRows and pendingRows skip
        // deleted records, so rows taken back do not count.
        const std::vector<qtest::RequestRow> rows = requestRows();
        // The loop below indexes two arrays of three, so a wrong count must stop here. It ends
        // this helper only; the calling test goes on.
        ASSERT_EQ(rows.size(), 3u);
        const char* codes[] = {"CAVO", "TUBO", "CAVO"};
        const char* qta[] = {"5", "2", "1.5"};
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].numero, richiesta);
            // Request rows are numbered from 001 on their own: TUBO is row 003 of the quote but
            // 002 of the request.
            EXPECT_EQ(rows[i].riga, QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')).toStdString());
            EXPECT_EQ(rows[i].codice, codes[i]);
            EXPECT_EQ(rows[i].qta, dec(qta[i]));
            EXPECT_EQ(rows[i].nomina, "Prev. n." + std::to_string(numero));
            EXPECT_EQ(rows[i].codCliente, 7);
            EXPECT_EQ(rows[i].commessa, 12);
        }
        // CAVO goes from 0 to 5 + 1.5 = 6.5 over its two rows, and TUBO from the 1 of SetUp to 1 +
        // 2 = 3.
        EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("6.5"));
        EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("3"));
        const std::vector<qtest::PendingRow> pending = pendingRows();
        ASSERT_EQ(pending.size(), 2u);
        EXPECT_EQ(pending[0].codice, "MO1");
        EXPECT_EQ(pending[0].qta, dec("8"));
        // 8 hours at 31.5 make 252.
        EXPECT_EQ(pending[0].importo, dec("252"));
        EXPECT_EQ(pending[1].codice, "MO2");
        for (const qtest::PendingRow& p : pending) {
            EXPECT_EQ(p.cliente, 7);
            EXPECT_EQ(p.commessa, 12);
            EXPECT_TRUE(p.mo);
            EXPECT_TRUE(p.fatturare);
        }
        const Header h = header(numero);
        EXPECT_TRUE(h.inoltrato);
        EXPECT_EQ(h.nRichi, richiesta);
    }
};

// ---------------------------------------------------------------- confirmation

TEST(OrePrevisteTest, LabourAmountOverTheReferencePriceRoundedHalfAwayFromZero) {
    // Labour amount, reference price and the whole hours expected from them.
    struct Case {
        const char *mo, *rif, *ore;
    };
    // 252/30 = 8.4 gives 8, 255/30 is exactly 8.5 and gives 9, and 254.99/30 falls just short of
    // the half and gives 8. A reference price of 0 yields 0 hours instead of a division by zero.
    for (const Case& c : {Case{"252", "30", "8"}, Case{"255", "30", "9"}, Case{"254.99", "30", "8"},
                          Case{"0", "30", "0"}, Case{"252", "0", "0"}, Case{"100", "33.33", "3"}}) {
        SCOPED_TRACE(std::string(c.mo) + " / " + c.rif);
        EXPECT_EQ(OrePreviste(dec(c.mo), dec(c.rif)), dec(c.ore));
    }
}

TEST_F(ElaboraTest, ConfirmationAppendsTheJobOrderUnderItsNumberAndMarksTheQuote) {
    // The service record holds the next number to hand out: the job order gets 40 and the field
    // moves on to 41.
    setService("P_COMM", "40");
    // The labour amount of 255 is set on the header, against the reference price of 30 that the
    // fixture stores, so that the forecast lands on the rounding edge.
    addQuote(57, {{"M", "CAVO", "1"}}, 0, false, "255");
    const EsitoElaborazione r = conferma(57);
    ASSERT_EQ(r.esito, Esito::Fatto);
    EXPECT_EQ(r.numero, 40);
    EXPECT_EQ(service("P_COMM"), 41);
    const Header h = header(57);
    EXPECT_TRUE(h.confermato);
    EXPECT_FALSE(h.inoltrato);
    EXPECT_EQ(h.nComm, 40);
    EXPECT_EQ(h.dataConf, QDate(2026, 12, 27));

    auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {true, true});
    ASSERT_EQ(t->recordCount(), 1u);
    t->goTo(1);
    EXPECT_EQ(t->get("NUMERO_CO").number(), dec("40"));
    EXPECT_EQ(kit::toQDate(t->get("DATA_CO").date()), QDate(2026, 12, 27));
    EXPECT_EQ(xbase::trimRight(t->get("CLIENTE_CO").text()), "Bianchi Srl");
    EXPECT_EQ(t->get("OGGETTO_CO").text(), "Impianto elettrico capannone");
    EXPECT_EQ(xbase::trimRight(t->get("REF_CLI_CO").text()), "Ing. Verdi");
    EXPECT_EQ(t->get("IMP_MAT_PR").number(), dec("100"));
    EXPECT_EQ(t->get("IMP_MO_PR").number(), dec("255"));
    EXPECT_EQ(t->get("ORE_PR").number(), dec("9"));  // 8.5 rounded up
    EXPECT_TRUE(t->get("APERTA_CO").logical());
    // An empty confirmation date stays empty in both records.
    addQuote(58, {}, 0);
    // A quote without rows can be confirmed too; the result converts to true when the work was
    // done.
    ASSERT_TRUE(conferma(58, QDate()));
    EXPECT_FALSE(header(58).dataConf.isValid());
}

TEST_F(ElaboraTest, AConfirmedForwardedOrCancelledQuoteIsRefusedWithoutClaimingANumber) {
    addQuote(1, {}, 12);
    addQuote(2, {}, 0, true);
    // Quote 3 is both confirmed and forwarded once inoltra has run. The answer expected for it is
    // GiaInoltrato, so being forwarded has to take precedence over being confirmed.
    addQuote(3, {{"M", "CAVO", "1"}}, 12);
    ASSERT_TRUE(inoltra(3));
    // Read after the forwarding above, so the comparison covers nothing but the three refusals.
    const long long before = service("P_COMM");
    EXPECT_EQ(conferma(1).esito, Esito::GiaConfermato);
    EXPECT_EQ(conferma(2).esito, Esito::Annullato);
    EXPECT_EQ(conferma(3).esito, Esito::GiaInoltrato);
    EXPECT_EQ(service("P_COMM"), before);
    // addQuote writes job order number 12 into the quote without adding a job order record, so the
    // table must still be empty.
    EXPECT_EQ(jobOrders(), 0);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Il preventivo risulta annullato")));
}

TEST_F(ElaboraTest, ARefusedJobOrderAppendLeavesTheQuoteUnconfirmed) {
    // Without this the confirmation would keep retrying under the normal lock policy while the
    // peer holds the append lock.
    quickLocks();
    addQuote(57, {}, 0);
    auto peer = support::holdAppendLock(path("Commesse/ElenComm.Dbf"));
    ASSERT_TRUE(peer);
    EXPECT_EQ(conferma(57).esito, Esito::Rifiutato);
    peer.reset();
    // The job order is appended before the quote is marked; were it the other way round, a refused
    // append would leave a confirmed quote pointing at no job order.
    EXPECT_FALSE(header(57).confermato);
    EXPECT_EQ(header(57).nComm, 0);
    EXPECT_EQ(jobOrders(), 0);
    // Locks are still tried only once, so this also proves that the peer's lock went with the
    // reset above.
    EXPECT_TRUE(conferma(57));  // and once the other workstation is done, it goes
    EXPECT_EQ(jobOrders(), 1);
}

// ---------------------------------------------------------------- forwarding

TEST_F(ElaboraTest, ThreeMaterialAndTwoLabourRowsMakeOneRequestAndTwoRowsToInvoice) {
    setService("P_RICHI", "70");
    quoteOfFive();
    const EsitoElaborazione r = inoltra(57);
    ASSERT_EQ(r.esito, Esito::Fatto);
    EXPECT_EQ(r.numero, 70);
    EXPECT_EQ(r.righeRichiesta, 3);
    EXPECT_EQ(r.righePendenti, 2);
    EXPECT_EQ(service("P_RICHI"), 71);
    expectForwardedOnce(57, 70);
    // A second forwarding is refused before it claims a number, so the counter stays at 71.
    EXPECT_EQ(inoltra(57).esito, Esito::GiaInoltrato);
    EXPECT_EQ(service("P_RICHI"), 71);
}

TEST_F(ElaboraTest, LabourAndExtraRowsOnlyClaimNoNumberAndMakeNoRequest) {
    setService("P_RICHI", "70");
    // With no material row there is nothing to request: the forwarding succeeds with number 0,
    // P_RICHI stays at 70 and the quote is marked as forwarded with request number 0.
    addQuote(57, {{"L", "MO1", "3"}, {"E", "NOLO", "1", "80"}}, 12);
    const EsitoElaborazione r = inoltra(57);
    ASSERT_EQ(r.esito, Esito::Fatto);
    EXPECT_EQ(r.numero, 0);
    EXPECT_EQ(service("P_RICHI"), 70);
    EXPECT_TRUE(requestRows().empty());
    const auto pending = pendingRows();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(pending[1].ex);
    EXPECT_EQ(pending[1].importo, dec("80"));
    EXPECT_TRUE(header(57).inoltrato);
    EXPECT_EQ(header(57).nRichi, 0);
}

TEST_F(ElaboraTest, RowsThatAreNoArticleOrNeedNothingAreRequestedWithoutAReservation) {
    // One row with an unknown code, one with quantity 0 and one ordinary row. All three reach the
    // request; only the last changes a reservation.
    addQuote(57, {{"M", "SPARITO", "3"}, {"M", "TUBO", "0"}, {"M", "CAVO", "2"}}, 12);
    const EsitoElaborazione r = inoltra(57);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.nonTrovati, QStringList{QStringLiteral("SPARITO")});
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Attenzione codice SPARITO non trovato")));
    ASSERT_EQ(requestRows().size(), 3u);
    EXPECT_EQ(requestRows()[1].qta, dec("0"));
    // Still the 1 that SetUp gave TUBO.
    EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("1"));
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("2"));
}

TEST_F(ElaboraTest, OnlyAConfirmedQuoteNotCancelledIsForwarded) {
    addQuote(1, {{"M", "CAVO", "1"}}, 0);
    // Confirmed and cancelled at once: the cancellation must decide the answer.
    addQuote(2, {{"M", "CAVO", "1"}}, 12, true);
    EXPECT_EQ(inoltra(1).esito, Esito::NonConfermato);
    EXPECT_EQ(inoltra(2).esito, Esito::Annullato);
    // The service record of a new installation starts at request number 1, so 1 means that none
    // was claimed.
    EXPECT_EQ(service("P_RICHI"), 1);
    EXPECT_TRUE(requestRows().empty());
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
}

TEST_F(ElaboraTest, ARefusedAppendLeavesTheQuoteNotForwardedAndNothingReserved) {
    quickLocks();
    quoteOfFive();
    // The material rows go first; the pending rows' table is in another workstation's append.
    auto peer = support::holdAppendLock(path("Ddt/RigheDdt.dbf"));
    ASSERT_TRUE(peer);
    const EsitoElaborazione r = inoltra(57);
    peer.reset();
    EXPECT_EQ(r.esito, Esito::Rifiutato);
    EXPECT_FALSE(header(57).inoltrato);
    EXPECT_EQ(header(57).nRichi, 0);
    // Rows that were appended and then deleted again count as gone, because requestRows leaves
    // deleted records out.
    EXPECT_TRUE(requestRows().empty());
    EXPECT_TRUE(pendingRows().empty());
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
    EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("1"));
    // The texts are joined so that the word is found inside whichever message might carry it.
    EXPECT_FALSE(boxes_.texts().join(QLatin1Char('|')).contains(QStringLiteral("successo")));
    // Forwarded again once the other workstation is done: as one forwarding.
    const EsitoElaborazione again = inoltra(57);
    ASSERT_TRUE(again);
    // The number comes from the result, not from a constant, so the test holds whether or not the
    // refused attempt used one up.
    expectForwardedOnce(57, again.numero);
}

TEST_F(ElaboraTest, ARequestRowsAppendRefusedTakesBackTheRowsBeforeIt) {
    quickLocks();
    // The labour row stands first, so a pending row is already stored when the first request row
    // is refused: the reverse of the test above.
    addQuote(57, {{"L", "MO1", "1"}, {"M", "CAVO", "5"}, {"M", "TUBO", "2"}}, 12);
    auto peer = support::holdAppendLock(path("Dati/RICMAT.DBF"));
    ASSERT_TRUE(peer);
    EXPECT_EQ(inoltra(57).esito, Esito::Rifiutato);
    peer.reset();
    EXPECT_FALSE(header(57).inoltrato);
    EXPECT_TRUE(requestRows().empty());
    EXPECT_TRUE(pendingRows().empty());  // the labour row written first is taken back
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
}

// ---------------------------------------------------------------- taking the request back

TEST_F(ElaboraTest, ForwardTakeBackForwardEndsAsOneForwarding) {
    quoteOfFive();
    const EsitoElaborazione first = inoltra(57);
    ASSERT_TRUE(first);
    const EsitoElaborazione back = ritira(57);
    ASSERT_EQ(back.esito, Esito::Fatto);
    // The counts are those of the rows taken back, the same 3 and 2 that the forwarding wrote.
    EXPECT_EQ(back.righeRichiesta, 3);
    EXPECT_EQ(back.righePendenti, 2);
    EXPECT_FALSE(header(57).inoltrato);
    // Only the forwarding is undone. The quote must stay confirmed, or the second inoltra below
    // would be refused.
    EXPECT_TRUE(header(57).confermato);
    EXPECT_EQ(header(57).nRichi, 0);
    // The reservations go down by what was added, 6.5 - 6.5 = 0 for CAVO and 3 - 2 = 1 for TUBO.
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
    EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("1"));
    EXPECT_TRUE(pendingRows().empty());
    const EsitoElaborazione second = inoltra(57);
    ASSERT_TRUE(second);
    expectForwardedOnce(57, second.numero);
}

TEST_F(ElaboraTest, TakingBackIsRefusedOnceARowHasBeenFulfilled) {
    quoteOfFive();
    ASSERT_TRUE(inoltra(57));
    {
        auto t = xbase::Table::open(path("Dati/RICMAT.DBF"), {true, false});
        // The table was empty before the forwarding, so record 2 is the TUBO row of the request.
        t->goTo(2);
        ASSERT_TRUE(t->lockRecord());
        t->put("QTA_EVASA", dec("1"));
        t->unlockRecord();
    }
    // One unit fulfilled on one row is enough to refuse the whole request: no row, pending row or
    // reservation may change.
    EXPECT_EQ(ritira(57).esito, Esito::Evasa);
    EXPECT_TRUE(header(57).inoltrato);
    EXPECT_EQ(requestRows().size(), 3u);
    EXPECT_EQ(pendingRows().size(), 2u);
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("6.5"));
}

TEST_F(ElaboraTest, TakingBackALabourOnlyForwardingLeavesRequestRowsOfNumberZero) {
    // A row with number 0, as a working list's unsent rows carry.
    {
        auto t = xbase::Table::open(path("Dati/RICMAT.DBF"), {true, false});
        // NUMERO_RI is left blank, which reads as 0. That equals the request number of a
        // labour-only forwarding, so taking back by number alone would also delete this row.
        xbase::Record r = t->blankRecord();
        r.set("CODICE_RI", std::string("CAVO"));
        r.set("QTA_RICHI", dec("1"));
        ASSERT_NE(t->append(r), 0u);
    }
    addQuote(57, {{"L", "MO1", "3"}}, 12);
    // A labour row of the same job already invoiced stays.
    {
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE_DOC", std::string("MO9"));
        r.set("N_COMMESSA", dec("12"));
        // The invoice number is what sets this row apart: job order and labour flag match those of
        // the row that the forwarding will write.
        r.set("N_FATT", dec("3"));
        r.set("FLAG_MO", true);
        ASSERT_NE(t->append(r), 0u);
    }
    ASSERT_TRUE(inoltra(57));
    // MO9 written above and MO1 from the forwarding.
    ASSERT_EQ(pendingRows().size(), 2u);
    ASSERT_TRUE(ritira(57));
    ASSERT_EQ(requestRows().size(), 1u);
    EXPECT_EQ(requestRows()[0].numero, 0);
    ASSERT_EQ(pendingRows().size(), 1u);
    EXPECT_EQ(pendingRows()[0].codice, "MO9");
    // The first taking back cleared the mark, so there is nothing left to take back.
    EXPECT_EQ(ritira(57).esito, Esito::NonInoltrato);
}

// ---------------------------------------------------------------- two workstations

TEST_F(ElaboraTest, TwoWorkstationsConfirmingOneQuoteMakeOneJobOrder) {
    setService("P_COMM", "40");
    addQuote(57, {{"M", "CAVO", "1"}});
    addQuote(58, {{"M", "CAVO", "1"}});
    // The exit code tells the outcome: 0 did the work, 10 found the quote already confirmed, 20
    // any other result; 2 and 3 mean that the run never got as far as confirming.
    auto worker = [](support::Peer& self) {
        // Up to 400 tries, so that the slower workstation waits for the other to finish and then
        // finds the quote confirmed, instead of giving up on a lock.
        xbase::Engine::global().setLockPolicy({400, 5});
        support::ScriptedBoxes boxes;
        ArchiviPreventivo t;
        if (!t.preventivo(57)) return 2;
        self.send('R');
        if (self.receive() != 'G') return 3;
        const EsitoElaborazione r = ConfermaPreventivo(t.archivi(), QDate(2026, 12, 27));
        return r.esito == Esito::Fatto ? 0 : r.esito == Esito::GiaConfermato ? 10 : 20;
    };
    support::Peer a(worker), b(worker);
    // Both must have opened the quote before either may start. Each then holds it as unconfirmed,
    // so the loser can learn of the other's work only by reading the quote again.
    ASSERT_EQ(a.receive(), 'R');
    ASSERT_EQ(b.receive(), 'R');
    a.send('G');
    b.send('G');
    const int ra = a.join(), rb = b.join();
    // Either one may win, so the codes are compared as a pair: one 0 and one 10.
    EXPECT_EQ(std::min(ra, rb), 0);
    EXPECT_EQ(std::max(ra, rb), 10);
    EXPECT_EQ(jobOrders(), 1);
    EXPECT_EQ(service("P_COMM"), 41);
    EXPECT_EQ(header(57).nComm, 40);
}

TEST_F(ElaboraTest, TwoWorkstationsForwardingOneQuoteMakeOneRequest) {
    quoteOfFive();
    // Same scheme and exit codes as in the confirmation test above, with 10 for a quote found
    // already forwarded.
    auto worker = [](support::Peer& self) {
        xbase::Engine::global().setLockPolicy({400, 5});
        support::ScriptedBoxes boxes;
        ArchiviPreventivo t;
        if (!t.preventivo(57)) return 2;
        self.send('R');
        if (self.receive() != 'G') return 3;
        const EsitoElaborazione r = InoltraPreventivo(t.archivi(), QDate(2027, 1, 15));
        return r.esito == Esito::Fatto ? 0 : r.esito == Esito::GiaInoltrato ? 10 : 20;
    };
    support::Peer a(worker), b(worker);
    ASSERT_EQ(a.receive(), 'R');
    ASSERT_EQ(b.receive(), 'R');
    a.send('G');
    b.send('G');
    const int ra = a.join(), rb = b.join();
    EXPECT_EQ(std::min(ra, rb), 0);
    EXPECT_EQ(std::max(ra, rb), 10);
    // The counter moved once, from 1 to 2; the loser must not use up a number.
    EXPECT_EQ(service("P_RICHI"), 2);
    expectForwardedOnce(57, 1);
}

// ---------------------------------------------------------------- a killed forwarding

TEST_F(ElaboraTest, AForwardingKilledAtAnyWriteEndsAsOneForwardingOnceForwardedAgain) {
    quoteOfFive();
    support::FaultVfs vfs;
    long step = 0;
    // Each pass kills the forwarding one write later than the pass before, until a run ends
    // without being killed; by then every write has been the fatal one once.
    for (;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        bool killed;
        {
            // Set before the tables are opened, so that their files go through the faulty layer.
            // Clearing the faults also removes the crash left by the previous pass.
            xbase::Engine::global().setVfs(vfs);
            vfs.faults = {};
            auto t = open(57);
            // Counted from the writes made so far, so step 0 hits the first write of the
            // forwarding itself and not one made while opening.
            vfs.faults.crashAtWrite = vfs.faults.writes + step;
            InoltraPreventivo(t->archivi(), QDate(2027, 1, 15));
            killed = vfs.faults.crashed();
        }  // the run is gone, and its locks with it
        // Recovery and the second forwarding must run on the real file layer, as a restarted
        // program would.
        xbase::Engine::global().setVfs(xbase::Vfs::posix());
        xbase::recoverIntents(path("Dati"));
        const Esito again = inoltra(57).esito;
        // Fatto when the killed run left nothing standing, GiaInoltrato when its work was already
        // complete or was completed by the recovery. Both must end in the same stored state.
        EXPECT_TRUE(again == Esito::Fatto || again == Esito::GiaInoltrato);
        // Either run may have given the request its number, so it is read from the quote.
        expectForwardedOnce(57, header(57).nRichi);
        if (!killed) break;
        // Back to a confirmed quote for the next step.
        ASSERT_TRUE(ritira(57));
        ASSERT_TRUE(requestRows().empty());
    }
    // Guards the loop itself: if the faults never struck, it would end at step 0 and prove
    // nothing.
    EXPECT_GE(step, 5);
}

}  // namespace
