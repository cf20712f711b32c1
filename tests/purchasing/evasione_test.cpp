// Request fulfilment as operations: the allocation of free stock, the four
// records of a fulfilled row written together or not at all, the clearing of
// an allocation a killed run left, the single-user claim and the grouped
// prints' work tables.
#include <signal.h>

#include <memory>

#include "evasione_fixture.h"
#include "kit/single_user.h"
#include "support/workstation.h"

namespace {

using namespace purchasing;
using ptest::dec;
using ptest::RigaRichiesta;

// Keeps one set of fulfilment tables open for a test. They are opened at the first call of
// tavole(), usually after the rows have been written, while the fixture's readers open the files
// separately.
class EvasioneTest : public ptest::EvasioneInstallation {
protected:
    // Starts the installation over inside a test, so that cases run in a loop do not see each
    // other's rows and record numbers begin at 1 again. The open tables are dropped first because
    // their files are about to be deleted.
    void fresh() {
        archivi_.reset();
        for (const char* d : {"Dati", "Ddt", "Richieste", "Indici"})
            QDir(dir_.path() + QStringLiteral("/") + QString::fromLatin1(d)).removeRecursively();
        SetUp();
    }
    TavoleEvasione& tavole() {
        if (!archivi_) archivi_ = std::make_unique<ArchiviEvasione>();
        return archivi_->tavole();
    }
    std::unique_ptr<ArchiviEvasione> archivi_;
};

struct Art {
    const char* codice;
    const char* disp;
    const char* asseg;
};
struct Rich {
    const char* codice;
    const char* richi;
    const char* evasa;
};
// evadib and stato run parallel to righe, and asseg to articoli. The lengths must match, since the
// loops index them without a check.
struct AllocationCase {
    const char* name;
    std::vector<Art> articoli;
    std::vector<Rich> righe;           // stored in this order, one request each
    bool clearFirst;                   // as the form opens; else the allocation alone
    std::vector<const char*> evadib;   // per row
    std::vector<StatoRiga> stato;      // per row
    std::vector<const char*> asseg;    // per article, after
};

// Rows of one article are served in stored order, each taking the smaller of what it still lacks
// and what is left. With 10 in stock and rows of 4, 4 and 4, the first leaves 6, the second 2, and
// the third gets 2 and is Parziale; QTA_ASSEG ends at 10.
TEST_F(EvasioneTest, FreeStockIsSharedAmongTheOpenRowsOldestFirst) {
    using S = StatoRiga;
    // In binary floating point 0.3 - 0.1 falls just short of 0.2, which would turn the full row of
    // the decimals case into a partial one. In the last case only 10 - 7 = 3 would be free for the
    // row of 8 if the old allocation were not cleared.
    const std::vector<AllocationCase> cases = {
        {"10 for 4, 4, 4", {{"A", "10", "0"}}, {{"A", "4", "0"}, {"A", "4", "0"}, {"A", "4", "0"}}, true,
         {"4", "4", "2"}, {S::Totale, S::Totale, S::Parziale}, {"10"}},
        {"10 for 6, 6", {{"A", "10", "0"}}, {{"A", "6", "0"}, {"A", "6", "0"}}, true, {"6", "4"},
         {S::Totale, S::Parziale}, {"10"}},
        // 0.3 - 0.1 is 0.2 exactly: the whole row, green.
        {"exact decimals", {{"A", "0.3", "0.1"}}, {{"A", "0.2", "0"}}, false, {"0.2"}, {S::Totale}, {"0.3"}},
        {"stock at or below the allocation", {{"A", "2", "2"}, {"B", "-3", "0"}}, {{"A", "1", "0"}, {"B", "1", "0"}},
         false, {"0", "0"}, {S::NonEvadibile, S::NonEvadibile}, {"2", "0"}},
        {"no such article", {{"A", "5", "0"}}, {{"ZZ", "1", "0"}}, true, {"0"}, {S::NonEvadibile}, {"0"}},
        {"by article, stored order within it", {{"A", "7", "0"}, {"B", "3", "0"}},
         {{"B", "3", "0"}, {"A", "5", "0"}, {"A", "5", "0"}}, true, {"3", "5", "2"},
         {S::Totale, S::Totale, S::Parziale}, {"7", "3"}},
        {"only what is still open", {{"A", "10", "0"}}, {{"A", "6", "4"}, {"A", "3", "3"}}, true, {"2", "0"},
         {S::Totale, S::NonEvadibile}, {"2"}},
        // An allocation left in the tables is cleared before, never added to.
        {"an allocation left behind", {{"A", "10", "7"}}, {{"A", "8", "0"}}, true, {"8"}, {S::Totale}, {"8"}},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        for (const Art& a : c.articoli) articolo(a.codice, a.disp, "0", a.asseg);
        long long n = 1;
        // Request numbers grow with the record numbers, so here the oldest request is also the
        // first one stored.
        for (const Rich& r : c.righe) richiesta({n++, "001", r.codice, r.richi, r.evasa});
        TavoleEvasione& t = tavole();
        // ApriEvasione clears and then allocates. Evadibile alone builds on QTA_ASSEG as it
        // stands: 0.1 already assigned and 0.2 allocated give 0.3.
        const RisultatoAssegnazione r =
            c.clearFirst ? ApriEvasione(t) : Evadibile(t, RigheAperte(*t.ricmat, Ordine::PerCodice));
        bool any = false;
        for (size_t i = 0; i < c.righe.size(); ++i) {
            const uint32_t recno = static_cast<uint32_t>(i + 1);
            EXPECT_EQ(rowField(recno, "QTA_EVADIB"), dec(c.evadib[i])) << "row " << recno;
            // The state follows from three quantities: 6 requested, 4 fulfilled and 2 allocated is
            // Totale, because the allocation covers all that is still open.
            EXPECT_EQ(StatoEvasione(rowField(recno, "QTA_RICHI"), rowField(recno, "QTA_EVASA"),
                                    rowField(recno, "QTA_EVADIB")),
                      c.stato[i])
                << "row " << recno;
            any = any || dec(c.evadib[i]) > xbase::Decimal();
        }
        for (size_t i = 0; i < c.articoli.size(); ++i)
            EXPECT_EQ(stored(c.articoli[i].codice, "QTA_ASSEG"), dec(c.asseg[i])) << c.articoli[i].codice;
        EXPECT_EQ(r.lEvadib, any);
        // A row left at 0 for want of stock is not reported here; the list names rows whose
        // article was held elsewhere.
        EXPECT_TRUE(r.nonAssegnate.isEmpty());
        EXPECT_TRUE(movimenti().empty());  // allocating moves nothing
    }
}

// Both destinations go through the same checks; only FATTURARE in the pending rows differs between
// them.
TEST_F(EvasioneTest, EverythingWritesAMovementAPendingRowTheArticleAndTheRow) {
    for (Destinazione d : {Destinazione::Ddt, Destinazione::Fattura}) {
        SCOPED_TRACE(d == Destinazione::Ddt ? "D.d.t." : "Fattura");
        fresh();
        articolo("A", "10", "12", "0", "2");
        // Stored first but numbered 2: allocation follows the stored order, writing follows the
        // request number. Of the 10 in stock this row gets 6 and request 1 the other 4, yet the
        // movement of request 1 comes first.
        richiesta({2, "001", "A", "6", "0", "0", "3", 12});  // forwarded from a quote: its price and job order
        richiesta({1, "001", "A", "6"});                       // built by hand: price 0, no job order
        const RisultatoEvasione r = EvadiTuttoIlDisponibile(tavole(), d);
        EXPECT_TRUE(r);
        EXPECT_EQ(r.evase, 2);
        // The older row got 6, the other 4; written in request-number order.
        const auto mv = movimenti();
        ASSERT_EQ(mv.size(), 2u);
        EXPECT_EQ(mv[0].nRich, 1);
        EXPECT_EQ(mv[0].qta, dec("4"));
        EXPECT_EQ(mv[1].nRich, 2);
        EXPECT_EQ(mv[1].qta, dec("6"));
        for (const ptest::Movimento& m : mv) {
            EXPECT_EQ(m.tipo, "V");
            EXPECT_EQ(m.stato, "SF");
            EXPECT_EQ(m.codice, "A");
            EXPECT_EQ(m.cliente, "Bianchi Srl");
            // A movement is valued at the article's PREZZO_A, here 2, while a pending row carries
            // the price of its request row: 6 at 3 makes 18, and 4 at 0 makes 0.
            EXPECT_EQ(m.prezzo, dec("2"));
            EXPECT_EQ(m.importo, m.qta * dec("2"));
        }
        const auto p = pendenti();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].qta, dec("4"));
        EXPECT_EQ(p[0].prezzo, dec("0"));
        EXPECT_EQ(p[0].importo, dec("0"));
        EXPECT_EQ(p[0].commessa, 0);
        EXPECT_EQ(p[1].qta, dec("6"));
        EXPECT_EQ(p[1].prezzo, dec("3"));
        EXPECT_EQ(p[1].importo, dec("18"));
        EXPECT_EQ(p[1].commessa, 12);
        for (const ptest::Pendente& x : p) {
            EXPECT_EQ(x.cliente, 7);
            EXPECT_EQ(x.codice, "A");
            EXPECT_EQ(x.descri, "Articolo A");
            EXPECT_EQ(x.um, "pz");
            EXPECT_EQ(x.nDoc, 0);
            EXPECT_EQ(x.fatturare, d == Destinazione::Fattura);
        }
        EXPECT_EQ(stored("A", "QTA_DISP"), dec("0"));
        // 12 were reserved for the two rows and 10 have left the stock.
        EXPECT_EQ(stored("A", "QTA_PRENO"), dec("2"));
        EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("0"));
        EXPECT_EQ(rowField(1, "QTA_EVASA"), dec("6"));
        EXPECT_EQ(rowField(2, "QTA_EVASA"), dec("4"));
        EXPECT_EQ(rowField(2, "QTA_EVADIB"), dec("0"));
        EXPECT_EQ(RigheAperte(*tavole().ricmat), std::vector<uint32_t>{2});  // 2 still open
    }
}

TEST_F(EvasioneTest, ASingleRowTakesTheTypedQuantityAndItsRequestTheRestLater) {
    // Stock is 5 against a row of 8, so the allocation of 5 is the most that can be typed.
    articolo("A", "5", "8");
    richiesta({4, "001", "A", "8"});
    TavoleEvasione& t = tavole();
    ApriEvasione(t);
    ASSERT_EQ(rowField(1, "QTA_EVADIB"), dec("5"));
    // More than the allocation, or nothing: refused, nothing written.
    for (const char* q : {"6", "0"}) {
        SCOPED_TRACE(q);
        // A refusal is reported through nonEvase and must not change a byte in the four tables.
        const auto before = quattroTavole();
        const RisultatoEvasione r = GeneraRighe(t, {1}, Destinazione::Ddt, dec(q));
        EXPECT_EQ(r.evase, 0);
        EXPECT_EQ(r.nonEvase, QStringList{QStringLiteral("richiesta 4 riga 001 (A)")});
        EXPECT_EQ(quattroTavole(), before);
    }
    // Fulfilling 3 of the 5 allocated lowers the allocation of the row and of the article alike,
    // to 2.
    ASSERT_TRUE(GeneraRighe(t, {1}, Destinazione::Ddt, dec("3")));
    EXPECT_EQ(rowField(1, "QTA_EVASA"), dec("3"));
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("2"));
    EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("2"));
    // 8 - 3 = 5 are still open and only 2 are allocated.
    EXPECT_EQ(StatoEvasione(dec("8"), dec("3"), dec("2")), StatoRiga::Parziale);
    // The request's remaining allocation, not the quantity typed before.
    ASSERT_TRUE(EvadiRichiesta(t, 4, Destinazione::Ddt));
    const auto mv = movimenti();
    ASSERT_EQ(mv.size(), 2u);
    EXPECT_EQ(mv[0].qta, dec("3"));
    EXPECT_EQ(mv[1].qta, dec("2"));
    EXPECT_EQ(rowField(1, "QTA_EVASA"), dec("5"));
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("0"));
    EXPECT_EQ(stored("A", "QTA_DISP"), dec("0"));
    // 8 reserved, less the 3 and the 2 delivered.
    EXPECT_EQ(stored("A", "QTA_PRENO"), dec("3"));
    EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("0"));
    // Nothing left to fulfil in that request.
    EXPECT_TRUE(RigheEvadibili(*t.ricmat, 4).empty());
    // The row still lacks 3, but with no allocation left there is nothing to take, and the call
    // reports 0 rows.
    EXPECT_EQ(EvadiRichiesta(t, 4, Destinazione::Ddt).evase, 0);
}

// A different table is held in each round, because the obstacle may turn up at a different step of
// the row. Whichever it is, no part of the row may remain written.
TEST_F(EvasioneTest, ARowOrArticleHeldElsewhereLeavesAllFourTablesAsTheyWere) {
    quickLocks();
    for (const char* held : {"Dati/Magazzi.dbf", "Dati/RICMAT.DBF", "Ddt/RigheDdt.dbf"}) {
        SCOPED_TRACE(held);
        fresh();
        articolo("A", "10", "4");
        richiesta({1, "001", "A", "4"});
        richiesta({2, "001", "A", "4"});
        TavoleEvasione& t = tavole();
        ApriEvasione(t);
        boxes_.shown.clear();
        // Taken after ApriEvasione, whose allocation changes the tables, so that only the effect
        // of GeneraRighe is compared.
        const auto before = quattroTavole();
        // RigheDdt.dbf holds no record yet, so the peer takes the append lock that a new pending
        // row needs. In the other two it holds record 1, the article or the request row itself.
        auto peer = std::string(held) == "Ddt/RigheDdt.dbf" ? support::holdAppendLock(path(held))
                                                           : support::holdRecordLock(path(held), 1);
        ASSERT_TRUE(peer);
        const RisultatoEvasione r = GeneraRighe(t, {1}, Destinazione::Ddt);
        peer.reset();
        EXPECT_FALSE(r);
        EXPECT_EQ(quattroTavole(), before);  // byte for byte
        EXPECT_TRUE(boxes_.texts().join(QLatin1Char('|')).contains(QStringLiteral("richiesta 1 riga 001 (A)")));
        // Let go, the same row goes through, and the next one too.
        EXPECT_TRUE(GeneraRighe(t, {1, 2}, Destinazione::Ddt));
        EXPECT_EQ(movimenti().size(), 2u);
        EXPECT_EQ(pendenti().size(), 2u);
        // 10 less 4 and 4: the failed attempt took no stock, and its allocation was still there
        // for the second one.
        EXPECT_EQ(stored("A", "QTA_DISP"), dec("2"));
    }
}

TEST_F(EvasioneTest, AnArticleHeldElsewhereAllocatesNothingToItsRowsAndSaysWhich) {
    quickLocks();
    articolo("A", "10", "8");
    articolo("B", "5", "2");
    richiesta({1, "001", "A", "8"});
    richiesta({1, "002", "B", "2"});
    TavoleEvasione& t = tavole();
    // Record 1 is A because it was appended first.
    auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);  // A
    ASSERT_TRUE(peer);
    const RisultatoAssegnazione r = Evadibile(t, RigheAperte(*t.ricmat, Ordine::PerCodice));
    peer.reset();
    EXPECT_EQ(r.nonAssegnate, QStringList{QStringLiteral("richiesta 1 riga 001 (A)")});
    // Only the row of B counts: one held article must not stop the allocation of the others.
    EXPECT_EQ(r.assegnate, 1);
    // Row and article stay at 0 together. An amount in only one of them would put QTA_ASSEG out of
    // step with the rows it sums up.
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("0"));
    EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("0"));
    EXPECT_EQ(rowField(2, "QTA_EVADIB"), dec("2"));
    EXPECT_EQ(stored("B", "QTA_ASSEG"), dec("2"));
    // A row with nothing allocated is not fulfilled.
    EXPECT_EQ(GeneraRighe(t, {1}, Destinazione::Ddt).evase, 0);
    EXPECT_TRUE(movimenti().empty());
}

// Takes a request through both halves: the builder's send stores the row and reserves its
// quantity, then the fulfilment delivers what the stock allows and releases that part of the
// reservation.
TEST_F(EvasioneTest, ARequestSentByTheBuilderIsFulfilledAndItsReservationReleased) {
    articolo("CAVO", "10", "0", "0", "1.5", "mt");
    // The data sources and datasets below are handed to owner, and the test deletes none of them
    // itself.
    QObject owner;
    auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    auto* richieste = new kit::TNtxDataSource(&owner, QStringLiteral("Richieste"));
    auto* servizio = new kit::TDbfDataSet(&owner, dati, QStringLiteral("Servizio.dbf"));
    ASSERT_TRUE(servizio->setOpen(true));
    // The dataset gets the bare file name, since its data source already stands for the Richieste
    // folder.
    auto* lista = new kit::TDbfDataSet(&owner, richieste, QFileInfo(CreaListaNuova()).fileName());
    ASSERT_TRUE(lista->setOpen(true));
    ASSERT_TRUE(lista->AddNew());
    lista->Put(QStringLiteral("CODICE_RI"), QStringLiteral("CAVO"));
    // More than the 10 in stock, so that part of the row stays open: 12.5 - 10 = 2.5.
    lista->Put(QStringLiteral("QTA_RICHI"), QVariant::fromValue(dec("12.5")));
    ASSERT_TRUE(lista->Update());
    TavoleEvasione& t = tavole();
    const RisultatoInvio inviata = InviaRichiesta(*lista, *t.ricmat, *servizio, *t.magazzi,
                                                  {QDate(2026, 12, 27), QStringLiteral("Bianchi Srl"), 7});
    ASSERT_EQ(inviata.esito, EsitoInvio::Inviata);
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("12.5"));
    ApriEvasione(t);
    ASSERT_TRUE(EvadiRichiesta(t, inviata.numero, Destinazione::Ddt));
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("0"));
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("2.5"));
    EXPECT_EQ(stored("CAVO", "VALORE"), dec("0"));
    const auto mv = movimenti();
    ASSERT_EQ(mv.size(), 1u);
    // 10 delivered at the article's price of 1.5.
    EXPECT_EQ(mv[0].importo, dec("15"));
    EXPECT_EQ(mv[0].nRich, inviata.numero);
    const auto p = pendenti();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].cliente, 7);
    EXPECT_EQ(p[0].um, "mt");
    EXPECT_EQ(p[0].qta, dec("10"));
    EXPECT_EQ(p[0].importo, dec("0"));  // a request built by hand carries no price
    // Clearing the allocation does not close the row, since 10 of 12.5 are fulfilled.
    AzzeraAssegnazione(t);
    EXPECT_EQ(RigheAperte(*t.ricmat).size(), 1u);  // 2.5 still open
}

TEST_F(EvasioneTest, TheFulfilmentIsOpenOnOneWorkstationAtATime) {
    auto mine = RiservaEvasione();
    ASSERT_TRUE(mine);
    // The peer tries the claim in a process of its own while this one holds it, and answers with a
    // letter: N means refused.
    support::Peer other([](support::Peer& self) {
        self.send(RiservaEvasione() ? 'H' : 'N');
        return 0;
    });
    EXPECT_EQ(other.receive(), 'N');
    EXPECT_EQ(other.join(), 0);
    // The claim lasts as long as its object, so dropping it lets the next caller in.
    mine.reset();
    EXPECT_TRUE(RiservaEvasione());
}

TEST_F(EvasioneTest, AnAllocationLeftByAKilledRunIsClearedAtTheNextOpening) {
    articolo("A", "10", "8");
    articolo("B", "3", "3");
    richiesta({1, "001", "A", "8"});
    richiesta({1, "002", "B", "3"});
    support::Peer killed([](support::Peer& self) {
        // The claim comes before the tables are opened, and both are still held when the signal
        // arrives.
        auto claim = RiservaEvasione();
        ArchiviEvasione archivi;
        const bool ok = claim && ApriEvasione(archivi.tavole()).lEvadib;
        self.send(ok ? 'A' : 'N');
        // The peer waits here, so the destructors of claim and archivi do not run, and SIGKILL
        // leaves no chance for any other cleanup.
        self.receive();  // killed here, the form still open
        return 0;
    });
    // Waiting for the letter makes sure the allocation is in the tables before the signal is sent.
    ASSERT_EQ(killed.receive(), 'A');
    ::kill(killed.pid(), SIGKILL);
    // The peer has to be gone before its claim can be taken over.
    killed.join();
    ASSERT_EQ(stored("A", "QTA_ASSEG"), dec("8"));  // what the killed run left
    auto claim = RiservaEvasione();
    ASSERT_TRUE(claim);
    // Without the clearing, A would have only 10 - 8 = 2 free and B nothing, instead of the 8 and
    // 3 expected below.
    const RisultatoAssegnazione r = ApriEvasione(tavole());
    EXPECT_TRUE(r.lEvadib);
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("8"));
    EXPECT_EQ(rowField(2, "QTA_EVADIB"), dec("3"));
    EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("8"));
    EXPECT_EQ(stored("B", "QTA_ASSEG"), dec("3"));
    // Closing clears it all.
    const RisultatoAzzeramento z = AzzeraAssegnazione(tavole());
    // Both rows and both articles held an allocation, and each is counted once.
    EXPECT_EQ(z.righe, 2);
    EXPECT_EQ(z.articoli, 2);
    EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("0"));
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("0"));
}

// ---------------------------------------------------------------- the grouped prints

struct Totale {
    // For a group that spans several requests this is the number of the first one.
    long long numero;
    std::string codice;
    xbase::Decimal richi;
};

// The totals add up the requested quantities of the open rows. The articles have no stock and
// nothing is allocated, so neither plays a part.
TEST_F(EvasioneTest, GroupedPrintsTotalByArticleOrByRequestAndArticle) {
    articolo("A", "0");
    articolo("X", "0");
    articolo("Z", "0");
    richiesta({1, "001", "A", "1"});
    richiesta({1, "002", "X", "2"});
    richiesta({2, "001", "X", "3"});
    richiesta({2, "002", "Z", "4"});
    richiesta({2, "003", "X", "5"});   // the same article twice in one request
    richiesta({3, "001", "A", "1", "1"});  // closed: not printed
    struct GroupCase {
        Raggruppamento g;
        std::vector<Totale> totali;
    };
    // By article, X sums 2 + 3 + 5 = 10 under request 1. By request, it splits into 2 for request
    // 1 and 3 + 5 = 8 for request 2.
    const std::vector<GroupCase> cases = {
        {Raggruppamento::PerCodice, {{1, "A", dec("1")}, {1, "X", dec("10")}, {2, "Z", dec("4")}}},
        {Raggruppamento::PerRichiesta,
         {{1, "A", dec("1")}, {1, "X", dec("2")}, {2, "X", dec("8")}, {2, "Z", dec("4")}}},
    };
    for (const GroupCase& c : cases) {
        const TavoleStampa s = PreparaStampa(*tavole().ricmat, c.g);
        ASSERT_TRUE(s.ok());
        auto ord = xbase::Table::open(QFile::encodeName(s.richOrd).toStdString(), {true, true});
        // Six rows were stored; the closed one, with 1 requested and 1 fulfilled, is left out.
        EXPECT_EQ(ord->recordCount(), 5u);
        auto sum = xbase::Table::open(QFile::encodeName(s.richSum).toStdString(), {true, true});
        std::vector<Totale> got;
        // Read in the table's own order with no sorting here, so the sequence of the groups is
        // checked as well.
        for (sum->goTop(); !sum->eof(); sum->skip())
            got.push_back({sum->get("NUMERO_RI").number().toLongLong(),
                           std::string(xbase::trimRight(sum->get("CODICE_RI").text())),
                           sum->get("QTA_RICHI").number()});
        // Stops the test before the loop can index past the end of c.totali.
        ASSERT_EQ(got.size(), c.totali.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].numero, c.totali[i].numero) << i;
            EXPECT_EQ(got[i].codice, c.totali[i].codice) << i;
            EXPECT_EQ(got[i].richi, c.totali[i].richi) << i;
        }
        // Each print's own, kept out of the saved lists, gone afterwards.
        EXPECT_TRUE(ListeSalvate().isEmpty());
        // Both tables are closed before their files are removed.
        ord.reset();
        sum.reset();
        RimuoviTavoleStampa(s);
        // The whole folder must be empty, so any side file the print left there would fail the
        // test too.
        EXPECT_TRUE(QDir(CartellaRichieste()).entryList(QDir::Files).isEmpty());
    }
}

}  // namespace
