// The one stock operation: the arithmetic of every operation and the
// movement each owes, other workstations changing the same article at the
// same time, and what a refused lock or append leaves behind.
#include <optional>

#include "fixture.h"
#include "support/child_process.h"
#include "support/workstation.h"
#include "warehouse/stock.h"

namespace {

using namespace warehouse;
using wtest::dec;
using wtest::Mov;

// Quantities and prices are text so that they become exact decimals through dec(). The cases fill
// the members by position, so a new member belongs at the end with a default, or every initialiser
// must change. The description defaults to the article's own, which is what a movement carries
// when the operation is given no other.
struct ExpectedMovement {
    const char* tipo;
    const char* qta;
    const char* prezzo;  // "0": no price
    const char* cliente;
    const char* oper;
    const char* stato;
    long long nRich;
    long long nDdt;
    QDate data;  // invalid: today
    const char* descri = "Cavo unipolare";
};

// The figures are absolute results, not differences, and also list the quantities an operation
// must leave alone. An empty movement means that the journal must get no record.
struct OpCase {
    const char* name;
    // Built with the placeholder code "C"; the loop gives its copy the code of the article made
    // for the case.
    StockMove move;
    // After the operation, from QTA_DISP 10, QTA_PRENO 4, QTA_ASSEG 2, ORDINATO 6, PREZZO_A 2.5, VALORE 25.
    const char* disp;
    const char* preno;
    const char* asseg;
    const char* ordinato;
    const char* valore;
    std::optional<ExpectedMovement> movement;
    const char* storedValore = nullptr;  // VALORE before, when not 25
    const char* prezzoA = "2.5";
};

// Shared by the plain stock tests and, through inheritance, by those that hold a row of their own,
// so a change to the starting figures reaches both.
class StockTest : public wtest::Installation {
protected:
    // The four quantities differ from one another, so an operation that touches the wrong field
    // shows up. With 10 available at 2.5 the value starts at 25.
    wtest::Art article(const char* code) {
        wtest::Art a{code, "Cavo unipolare", "10", "2.5"};
        a.preno = "4";
        a.asseg = "2";
        a.ordinato = "6";
        return a;
    }
    // Takes the five figures in the order of the case table. They are compared as decimals, so
    // "25" and "25.0" are equal, and each has its own EXPECT so that one mismatch does not hide
    // the others.
    void expectStored(const char* code, const char* disp, const char* preno, const char* asseg, const char* ordinato,
                      const char* valore) {
        EXPECT_EQ(stored(code, "QTA_DISP"), dec(disp));
        EXPECT_EQ(stored(code, "QTA_PRENO"), dec(preno));
        EXPECT_EQ(stored(code, "QTA_ASSEG"), dec(asseg));
        EXPECT_EQ(stored(code, "ORDINATO"), dec(ordinato));
        EXPECT_EQ(stored(code, "VALORE"), dec(valore));
    }
    // Keeps the journal's order and matches the whole code, so ART1 does not pick up the movements
    // of ART10.
    std::vector<Mov> movementsOf(const std::string& code) {
        std::vector<Mov> out;
        for (const Mov& m : movements())
            if (m.codice == code) out.push_back(m);
        return out;
    }
};

TEST_F(StockTest, EveryOperationChangesItsQuantitiesAndJournalsWhatItOwes) {
    const QDate chosen(2011, 3, 5);
    const QDate today = QDate::currentDate();
    const std::vector<OpCase> cases = {
        {"card raises the available quantity", StockMove::CardCorrection("C", dec("13")), "13", "4", "2", "6", "32.5",
         ExpectedMovement{"A", "3", "2.5", "FORZATURA", "9999", "MM", 0, 0, {}}},
        {"card lowers the available quantity", StockMove::CardCorrection("C", dec("7")), "7", "4", "2", "6", "17.5",
         ExpectedMovement{"V", "3", "2.5", "FORZATURA", "9999", "MM", 0, 0, {}}},
        {"card types the other quantities",
         StockMove::CardCorrection("C", std::nullopt, dec("9"), dec("1"), dec("3")), "10", "9", "1", "3", "25",
         std::nullopt},
        {"unload to a recipient", StockMove::UnloadToRecipient("C", dec("4"), QStringLiteral("ROSSI SPA"), chosen), "6",
         "4", "2", "6", "15", ExpectedMovement{"V", "4", "2.5", "ROSSI SPA", "9999", "SF", 0, 0, chosen}},
        {"purchase without order", StockMove::PurchaseWithoutOrder("C", dec("3"), chosen), "13", "4", "2", "6", "32.5",
         ExpectedMovement{"A", "3", "2.5", "Acquisto senza ordine", "9999", "SF", 0, 0, chosen}},
        {"material request sent", StockMove::RequestSent("C", dec("5")), "10", "9", "2", "6", "25", std::nullopt},
        {"quote forwarded", StockMove::QuoteForwarded("C", dec("5")), "10", "9", "2", "6", "25", std::nullopt},
        {"reservation released", StockMove::ReservationReleased("C", dec("3")), "10", "1", "2", "6", "25",
         std::nullopt},
        {"reservation released beyond what is reserved", StockMove::ReservationReleased("C", dec("6")), "10", "0",
         "2", "6", "25", std::nullopt},
        {"stock allocated", StockMove::StockAllocated("C", dec("1.5")), "10", "4", "3.5", "6", "25", std::nullopt},
        {"fulfilment form closed", StockMove::AllocationReleased("C"), "10", "4", "0", "6", "25", std::nullopt},
        {"request row fulfilled", StockMove::RequestRowFulfilled("C", dec("2"), QStringLiteral("BIANCHI SRL"), 57), "8",
         "2", "0", "6", "20", ExpectedMovement{"V", "2", "2.5", "BIANCHI SRL", "9999", "SF", 57, 0, {}}},
        {"supplier order sent", StockMove::SupplierOrderSent("C", dec("4")), "10", "4", "2", "10", "25", std::nullopt},
        {"goods received", StockMove::GoodsReceived("C", dec("4"), QStringLiteral("ELETTROFORNITURE"), QDate(2012, 3, 5), 88),
         "14", "4", "2", "2", "35",
         ExpectedMovement{"A", "4", "2.5", "ELETTROFORNITURE", "9999", "AC", 88, 0, QDate(2012, 3, 5)}},
        {"row added to a transport document", StockMove::DdtRowAdded("C", dec("3"), 2011000001), "7", "4", "2", "6",
         "25", ExpectedMovement{"V", "3", "0", "", "Agg.Riga", "", 0, 2011000001, {}}},
        {"row removed from a transport document",
         StockMove::DdtRowRemoved("C", dec("3"), 2011000001, QStringLiteral("Cavo della riga")), "13", "4", "2", "6",
         "25", ExpectedMovement{"A", "3", "0", "", "Canc.Riga", "", 0, 2011000001, {}, "Cavo della riga"}},
        {"transport-document row raised from 5 to 8", StockMove::DdtRowQuantityChanged("C", dec("5"), dec("8"), 2011000002),
         "7", "4", "2", "6", "25", ExpectedMovement{"V", "3", "0", "Modifica DDT", "Mario Rossi", "", 0, 2011000002, {}}},
        {"transport-document row lowered from 8 to 5", StockMove::DdtRowQuantityChanged("C", dec("8"), dec("5"), 2011000002),
         "13", "4", "2", "6", "25", ExpectedMovement{"A", "3", "0", "Modifica DDT", "Mario Rossi", "", 0, 2011000002, {}}},
        {"row added to an invoice", StockMove::InvoiceRowAdded("C", dec("2"), 123), "8", "4", "2", "6", "25",
         ExpectedMovement{"V", "2", "0", "", "Agg.RigaFatt", "", 0, 123, {}}},
        {"row removed from an invoice", StockMove::InvoiceRowRemoved("C", dec("2"), 123), "12", "4", "2", "6", "25",
         ExpectedMovement{"A", "2", "0", "", "Canc.Riga Fatt", "", 0, 123, {}}},
        {"invoice row raised from 2 to 5", StockMove::InvoiceRowQuantityChanged("C", dec("2"), dec("5"), 124), "7", "4",
         "2", "6", "25", ExpectedMovement{"V", "3", "0", "Modifica Fattura", "Mario Rossi", "", 0, 124, {}}},
        {"invoice row lowered from 5 to 1", StockMove::InvoiceRowQuantityChanged("C", dec("5"), dec("1"), 124,
                                                                                QStringLiteral("Cavo della fattura")),
         "14", "4", "2", "6", "25",
         ExpectedMovement{"A", "4", "0", "Modifica Fattura", "Mario Rossi", "", 0, 124, {}, "Cavo della fattura"}},
        {"inventory print", StockMove::InventoryValuation("C"), "10", "4", "2", "6", "25", std::nullopt, "1"},
        {"inventory print without purchase price", StockMove::InventoryValuation("C"), "10", "4", "2", "6", "7",
         std::nullopt, "7", "0"},
    };

    // Opened once for the whole table of cases, so the operations also run one after another on
    // the same open archives.
    StockArchives tables;
    ASSERT_TRUE(tables.ok());
    int n = 0;
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh article for each case keeps the starting figures untouched by earlier operations
        // and lets its movements be counted on their own.
        const std::string code = "ART" + std::to_string(++n);
        wtest::Art a = article(code.c_str());
        // Set only for the inventory cases. A stored value of 1 must be recomputed as 10 x 2.5 =
        // 25, while a price of 0 must leave the stored 7 as it is.
        a.valore = c.storedValore;
        a.prezzoA = c.prezzoA;
        addArticle(a);
        // The article was added after the archives were opened, so the open dataset is refreshed
        // before the change looks for it.
        tables.articles()->Refresh();
        // A copy, because the cases are const and the code has to be replaced.
        StockMove m = c.move;
        m.code = QString::fromStdString(code);
        const StockResult r = tables.change(m);
        EXPECT_TRUE(r);
        expectStored(code.c_str(), c.disp, c.preno, c.asseg, c.ordinato, c.valore);
        const std::vector<Mov> mv = movementsOf(code);
        // An ASSERT, since the checks below read the first element. It also catches an operation
        // that journals twice.
        ASSERT_EQ(mv.size(), c.movement ? 1u : 0u);
        // The result must agree with the journal: a record number when a movement was written, 0
        // when none was owed.
        EXPECT_EQ(r.movementRecno != 0, c.movement.has_value());
        if (!c.movement) continue;
        const ExpectedMovement& e = *c.movement;
        EXPECT_EQ(mv[0].tipo, e.tipo);
        EXPECT_EQ(mv[0].qta, dec(e.qta));
        EXPECT_EQ(mv[0].prezzo, dec(e.prezzo));
        // The amount is checked as the product: 4 fulfilled at 2.5 gives 10, and the movements
        // without a price give 0.
        EXPECT_EQ(mv[0].importo, dec(e.qta) * dec(e.prezzo));
        EXPECT_EQ(mv[0].cliente, e.cliente);
        EXPECT_EQ(mv[0].oper, e.oper);
        EXPECT_EQ(mv[0].stato, e.stato);
        EXPECT_EQ(mv[0].nRich, e.nRich);
        EXPECT_EQ(mv[0].nDdt, e.nDdt);
        EXPECT_EQ(mv[0].descri, e.descri);
        EXPECT_EQ(mv[0].data, e.data.isValid() ? e.data : today);
    }
    // Checked once at the end, so a message from any of the cases fails the test even when its
    // figures were right.
    EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(QLatin1Char('|')).toStdString();
}

// Each of the first moves comes to a zero difference: a quantity of 0, a row changed from 5 to 5,
// or a card typed with the 10 already stored. NoChange is kept apart from the refusals that
// follow, so a caller can tell an idle request from a wrong one.
TEST_F(StockTest, NothingToChangeWritesNothingAndJournalsNothing) {
    addArticle(article("A1"));
    StockArchives tables;
    const std::vector<StockMove> moves = {
        StockMove::UnloadToRecipient(QStringLiteral("A1"), dec("0"), QStringLiteral("ROSSI"), QDate::currentDate()),
        StockMove::DdtRowQuantityChanged(QStringLiteral("A1"), dec("5"), dec("5"), 1),
        StockMove::InvoiceRowQuantityChanged(QStringLiteral("A1"), dec("2"), dec("2"), 1),
        StockMove::ReservationReleased(QStringLiteral("A1"), dec("0")),
        StockMove::CardCorrection(QStringLiteral("A1"), dec("10")),
        StockMove::RequestSent(QStringLiteral("A1"), dec("0")),
    };
    for (const StockMove& m : moves) EXPECT_EQ(tables.change(m).status, StockStatus::NoChange);
    // Refused outright: no article, a negative quantity, no code.
    EXPECT_EQ(tables.change(StockMove::PurchaseWithoutOrder(QStringLiteral("NESSUNO"), dec("1"), {})).status,
              StockStatus::NotFound);
    EXPECT_EQ(tables.change(StockMove::PurchaseWithoutOrder(QStringLiteral("A1"), dec("-1"), {})).status,
              StockStatus::Invalid);
    EXPECT_EQ(tables.change(StockMove::PurchaseWithoutOrder(QString(), dec("1"), {})).status, StockStatus::Invalid);
    expectStored("A1", "10", "4", "2", "6", "25");
    EXPECT_TRUE(movements().empty());
}

// The caller's filter hides B2, and the caller stands on the last visible record. The change must
// still reach B2, 10 + 5 = 15, and then leave the filter, the position and the visible count of 2
// as they were, because a form may be browsing the same dataset.
TEST_F(StockTest, TheArticleIsFoundWhateverTheCallersFilterAndTheCallerIsLeftWhereItWas) {
    addArticle(article("A1"));
    addArticle(article("B2"));
    addArticle(article("C3"));
    StockArchives tables;
    kit::TDbfDataSet* ds = tables.articles();
    ASSERT_TRUE(ds->SetFilter(QStringLiteral("CODICE <> ?"), {QStringLiteral("B2")}));
    ds->GoBottom();
    const uint32_t at = ds->RecNo();
    EXPECT_TRUE(tables.change(StockMove::PurchaseWithoutOrder(QStringLiteral("B2"), dec("5"), {})));
    EXPECT_EQ(stored("B2", "QTA_DISP"), dec("15"));
    EXPECT_EQ(ds->RecNo(), at);
    EXPECT_EQ(ds->Filter(), QStringLiteral("CODICE <> ?"));
    EXPECT_EQ(ds->RecCount(), 2u);
}

// 12,000,000 passes the checks on sign and code and fails only on the width of a field. The
// message has to name a quantity field, and neither the article nor the journal may keep a part of
// the change.
TEST_F(StockTest, AValueThatDoesNotFitStopsTheWholeOperation) {
    addArticle(article("A1"));
    StockArchives tables;
    // QTA_SC holds at most 9,999,999.9.
    const StockResult r = tables.change(StockMove::PurchaseWithoutOrder(QStringLiteral("A1"), dec("12000000"), {}));
    EXPECT_EQ(r.status, StockStatus::TooWide);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("QTA_")));
    expectStored("A1", "10", "4", "2", "6", "25");
    EXPECT_TRUE(movements().empty());
}

// The peer is a separate process, so the lock is contested as it would be between two
// workstations. The result has to convert to false as well as carry its status, since callers may
// test either.
TEST_F(StockTest, ARefusedLockChangesNothingAndWritesNoMovement) {
    addArticle(article("A1"));
    quickLocks();
    // The ASSERT below makes sure that the lock is really held; without it an ordinary successful
    // change would be blamed on the locking.
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"));
    ASSERT_TRUE(peer);
    StockArchives tables;
    const StockResult r = tables.change(StockMove::UnloadToRecipient(QStringLiteral("A1"), dec("4"),
                                                                     QStringLiteral("ROSSI SPA"), QDate::currentDate()));
    EXPECT_EQ(r.status, StockStatus::LockRefused);
    EXPECT_FALSE(r);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Record bloccato da un altro utente")));
    // The peer lets go on 'Q', and joining it proves that it ended normally. The figures are read
    // afterwards, with nobody holding the record.
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    expectStored("A1", "10", "4", "2", "6", "25");
    EXPECT_TRUE(movements().empty());
}

// The article itself is free here and only the journal is blocked. If the quantity were written
// before the append was certain, the stock would read 13 with no movement to explain it.
TEST_F(StockTest, ARefusedMovementAppendLeavesTheArticleUntouched) {
    addArticle(article("A1"));
    quickLocks();
    // Another workstation in the middle of an append.
    const auto peer = support::holdAppendLock(path("Dati/MOVIME.DBF"));
    ASSERT_TRUE(peer);
    StockArchives tables;
    const StockResult r = tables.change(StockMove::PurchaseWithoutOrder(QStringLiteral("A1"), dec("3"), {}));
    EXPECT_EQ(r.status, StockStatus::AppendRefused);
    // The last message is the one examined, because others may come before it; it must name the
    // file that refused.
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_TRUE(boxes_.shown.back().text.contains(QStringLiteral("MOVIME.DBF")));
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    expectStored("A1", "10", "4", "2", "6", "25");
    EXPECT_TRUE(movements().empty());
}

// Either process could read the quantity, be overtaken and write back an old figure. Loads of 2
// against unloads of 1 make the expected total differ from the start, so a lost change on either
// side alters the result.
TEST_F(StockTest, TwoWorkstationsChangingOneArticleAtOnceLoseNoChange) {
    addArticle(article("A1"));
    constexpr int kRounds = 40;
    // The inner lambda copies its flag because it outlives this call. Its return codes tell the
    // parent where a worker stopped: 2 opening the archives, 3 the start signal, 4 the load or
    // unload, 5 the request.
    auto worker = [&](bool loads) {
        return [loads](support::Peer& self) {
            // Set inside the worker, so it governs that process, and before the first change.
            // Contention must end in a wait here, as a single refused change makes the worker
            // return 4 or 5.
            xbase::Engine::global().setLockPolicy({400, 5});
            StockArchives tables;
            if (!tables.ok()) return 2;
            // Each worker reports 'R' once its archives are open and then waits for 'G'. The
            // parent releases them after hearing from both, so the time spent opening does not
            // keep the loops from overlapping.
            self.send('R');
            if (self.receive() != 'G') return 3;
            for (int i = 0; i < kRounds; ++i) {
                const StockMove m =
                    loads ? StockMove::PurchaseWithoutOrder(QStringLiteral("A1"), dec("2"), {})
                          : StockMove::UnloadToRecipient(QStringLiteral("A1"), dec("1"), QStringLiteral("ROSSI"), {});
                if (!tables.change(m)) return 4;
                if (!tables.change(StockMove::RequestSent(QStringLiteral("A1"), dec("1")))) return 5;
            }
            return 0;
        };
    };
    support::Peer a(worker(true));
    support::Peer b(worker(false));
    ASSERT_EQ(a.receive(), 'R');
    ASSERT_EQ(b.receive(), 'R');
    a.send('G');
    b.send('G');
    EXPECT_EQ(a.join(), 0);
    EXPECT_EQ(b.join(), 0);

    // 10 + 40 x 2 - 40 x 1, and every request counted.
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("50"));
    // Both workers send 40 requests of 1, so 4 + 80 = 84. The value follows the final quantity, 50
    // x 2.5 = 125.
    EXPECT_EQ(stored("A1", "QTA_PRENO"), dec("84"));
    EXPECT_EQ(stored("A1", "VALORE"), dec("125"));
    const std::vector<Mov> mv = movements();
    // Two movements a round make 80; the requests change the reservation and journal nothing.
    ASSERT_EQ(mv.size(), 2u * kRounds);
    xbase::Decimal journalled;
    for (const Mov& m : mv) journalled += m.tipo == "A" ? m.qta : -m.qta;
    // Loads of 80 less unloads of 40 give 40, exactly the rise from 10 to 50, so stock and journal
    // tell the same story.
    EXPECT_EQ(journalled, dec("40"));
}

}  // namespace

// ---------------------------------------------------------------- an operation that holds its own row

namespace {

// A file that cannot be opened gives an empty string rather than a failure, so a comparison of two
// results says nothing about whether the file exists.
std::string fileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The shape of a fulfilment: a request row locked first, then its article;
// the row's fulfilled quantity, a pending row, the article and its movement
// written together.
class HeldRowTest : public StockTest {
protected:
    // The row asks for 5 and has 1 fulfilled, which leaves 4 open, while the article has 2
    // allocated. The two limits differ on purpose, so that a quantity of 3 passes the first and
    // fails the second. The pending table starts empty.
    void SetUp() override {
        StockTest::SetUp();
        xbase::Table::create(path("Dati/RIGHE.DBF"),
                             {{"CODICE", 'C', 15}, {"QTA_RICHI", 'N', 10, 1}, {"QTA_EVASA", 'N', 10, 1}});
        xbase::Table::create(path("Dati/PENDENTI.DBF"), {{"CODICE", 'C', 15}, {"QTA", 'N', 10, 1}});
        auto t = xbase::Table::open(path("Dati/RIGHE.DBF"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string("A1"));
        r.set("QTA_RICHI", dec("5"));
        r.set("QTA_EVASA", dec("1"));
        // Append returns the new record number, and 0 would mean that no row was written.
        ASSERT_NE(t->append(r), 0u);
        addArticle(article("A1"));  // QTA_DISP 10, QTA_PRENO 4, QTA_ASSEG 2
    }
    // Whole files are compared instead of fields, so a stray record or a changed header counts as
    // a write too.
    std::vector<std::string> files() {
        return {fileBytes(path("Dati/Magazzi.dbf")), fileBytes(path("Dati/MOVIME.DBF")),
                fileBytes(path("Dati/RIGHE.DBF")), fileBytes(path("Dati/PENDENTI.DBF"))};
    }
};

// At most one obstacle is set per case, so the expected status can come from a single cause.
struct HeldCase {
    const char* name;
    const char* q;         // fulfilled now
    bool peerOnArticle;    // another workstation holds the article
    bool peerOnPending;    // another workstation is appending to the pending rows
    StockStatus status;
};

// Against 4 open and 2 allocated, 5 and 3 must fail the check, while 2 passes and can then be
// stopped by a lock alone. The refused cases leave the files as they were, which is why the same
// rows serve for each case in turn.
TEST_F(HeldRowTest, TheRowTheArticleTheMovementAndThePendingRowAreWrittenTogetherOrNotAtAll) {
    const std::vector<HeldCase> cases = {
        {"more than the row's open quantity", "5", false, false, StockStatus::CheckFailed},
        {"more than the article's allocation", "3", false, false, StockStatus::CheckFailed},
        {"the article locked elsewhere", "2", true, false, StockStatus::LockRefused},
        {"the pending rows' append refused", "2", false, true, StockStatus::AppendRefused},
        {"open quantity and allocation allow it", "2", false, false, StockStatus::Done},  // last: it writes
    };
    quickLocks();
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the peer starts and the archives are opened, so anything written from there
        // on shows in the comparison.
        const std::vector<std::string> before = files();
        std::unique_ptr<support::Peer> peer;
        if (c.peerOnArticle) peer = support::holdRecordLock(path("Dati/Magazzi.dbf"));
        if (c.peerOnPending) peer = support::holdAppendLock(path("Dati/PENDENTI.DBF"));
        {
            StockArchives tables;
            // Owns the source and both datasets, which are destroyed with it at the end of the
            // block, before the files are compared.
            QObject owner;
            auto* source = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
            auto* rows = new kit::TDbfDataSet(&owner, source, QStringLiteral("RIGHE.DBF"));
            auto* pending = new kit::TDbfDataSet(&owner, source, QStringLiteral("PENDENTI.DBF"));
            ASSERT_TRUE(rows->setOpen(true) && pending->setOpen(true));
            rows->GoTop();
            // The caller locks its own row before the stock change goes for the article. Keeping
            // that one order everywhere prevents two fulfilments from each holding what the other
            // waits for.
            ASSERT_TRUE(rows->Lock());
            const xbase::Decimal q = dec(c.q);
            HeldRow held;
            held.rows = rows;
            // Tests the allocation handed in as stored, not a figure read earlier by the caller,
            // which another workstation could have changed since. A false result ends the
            // operation as CheckFailed.
            held.check = [&](const Quantities& stored) {
                return q <= rows->Num(QStringLiteral("QTA_RICHI")) - rows->Num(QStringLiteral("QTA_EVASA")) &&
                       q <= stored.asseg;
            };
            // The pending record is added to the same intent as the article and its movement, so
            // it stands or falls with them. The result of Put is returned, which lets a row that
            // cannot be written report its failure.
            held.write = [&](xbase::Intent& change, const Quantities&) {
                xbase::Record p = pending->table()->blankRecord();
                p.set("CODICE", std::string("A1"));
                p.set("QTA", q);
                change.append(*pending->table(), p);
                // Adds to what is already fulfilled: 1 + 2 = 3 in the case that succeeds.
                return rows->Put(QStringLiteral("QTA_EVASA"), QVariant::fromValue(rows->Num(QStringLiteral("QTA_EVASA")) + q));
            };
            // The free function is called here because it takes the held row along with the move.
            const StockResult r = ChangeStock(*tables.articles(), tables.movements(),
                                              StockMove::RequestRowFulfilled(QStringLiteral("A1"), q,
                                                                             QStringLiteral("BIANCHI SRL"), 7),
                                              held);
            // The row's lock belongs to the caller, who releases it whatever the outcome was.
            rows->Unlock();
            EXPECT_EQ(r.status, c.status);
        }
        // The peer is ended before the files are read or the next case starts, so its lock cannot
        // spill over into another case.
        if (peer) {
            peer->send('Q');
            EXPECT_EQ(peer->join(), 0);
        }
        if (c.status != StockStatus::Done) {
            EXPECT_EQ(files(), before);  // byte for byte
            continue;
        }
        // Fulfilling 2 lowers the available quantity, the reservation and the allocation together:
        // 10 to 8, 4 to 2, 2 to 0. The value becomes 8 x 2.5 = 20.
        expectStored("A1", "8", "2", "0", "6", "20");
        ASSERT_EQ(movementsOf("A1").size(), 1u);
        EXPECT_EQ(movementsOf("A1")[0].qta, dec("2"));
        // Opened afresh after the datasets are gone, so the figures come from the files and not
        // from a record still held in memory.
        auto rowsNow = xbase::Table::open(path("Dati/RIGHE.DBF"), {true, true});
        EXPECT_EQ(rowsNow->get("QTA_EVASA").number(), dec("3"));
        auto pendingNow = xbase::Table::open(path("Dati/PENDENTI.DBF"), {true, true});
        ASSERT_EQ(pendingNow->recordCount(), 1u);
        EXPECT_EQ(pendingNow->get("QTA").number(), dec("2"));
    }
}

}  // namespace
