// Supplier orders: the proposed quantities, the working lists of a supplier,
// the send (numbers, rows, ORDINATO), goods received against a row (also by
// two workstations at once), the row states, the under-stock filter, the
// order's PDF and its mail.
#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <memory>

#include "common/printreport.h"
#include "ordini_fixture.h"
#include "kit/mail.h"
#include "purchasing/ordini.h"
#include "purchasing/richieste.h"
#include "purchasing/ricevimento.h"
#include "purchasing/sottoscorta.h"
#include "report/report.h"
#include "support/child_process.h"
#include "support/mail.h"
#include "support/qt_files.h"
#include "support/workstation.h"
#include "support/faults.h"
#include "warehouse/stock.h"
#include "xbase/intent.h"

namespace {

using namespace purchasing;
using ptest::dec;
using ptest::OrdiniTest;

// ---------------------------------------------------------------- the proposed quantity

struct Proposta {
    // Quantities are held as text and go through dec() in the loop, so a case such as 20.5 or 5.1
    // never passes through a binary double.
    const char* need;
    const char* minord;
    const char* expected;
};

// The proposal is the smallest multiple of MINORD that covers the need: 11 with MINORD 10 gives
// 20, and 5.1 with 2.5 gives three lots, 7.5.
TEST(QuantitaSuggerita, RoundsTheNeedUpToWholeMinimumOrders) {
    // Three cases leave the plain rounding. A negative need proposes 0, a need of exactly 0 still
    // proposes one whole lot (10), and a MINORD of 0 means no lot size, so the need of 4 comes
    // back unchanged.
    const Proposta cases[] = {
        {"-3", "10", "0"},  {"0", "10", "10"},  {"7", "10", "10"},   {"10", "10", "10"},
        {"11", "10", "20"}, {"20", "10", "20"}, {"20.5", "10", "30"}, {"5.1", "2.5", "7.5"},
        {"18", "5", "20"},  {"18", "25", "25"}, {"18", "6", "18"},    {"4", "0", "0"},
    };
    for (const Proposta& c : cases) {
        // need = SCORTA - ((QTA_DISP - QTA_PRENO) + ORDINATO) with only SCORTA set
        EXPECT_EQ(QuantitaSuggerita(dec(c.need), {}, {}, {}, dec(c.minord)), dec(c.expected))
            << "need " << c.need << " MINORD " << c.minord;
    }
    // The worked example: SCORTA 20, available 5, reserved 3, nothing on order: need 18.
    EXPECT_EQ(QuantitaSuggerita(dec("20"), dec("5"), dec("3"), {}, dec("5")), dec("20"));
    // The need itself is not rounded: 20 - ((5 - 3) + 1) = 17. Goods already on order lower it
    // just as free stock does.
    EXPECT_EQ(FabbisognoArticolo(dec("20"), dec("5"), dec("3"), dec("1")), dec("17"));
}

// ---------------------------------------------------------------- the tables

// ---------------------------------------------------------------- working lists

TEST_F(OrdiniTest, ASupplierSeesOnlyTheListsOfItsWholeCode) {
    // 123_57 and 1_57 share leading digits with supplier 12, 12_X has no number after the
    // underscore, and ElenOrd.dbf has no supplier code at all. A match on the text "12" alone
    // would let some of them in.
    for (const char* f : {"12_57.DBF", "12_58_2.DBF", "123_57.DBF", "1_57.DBF", "12_X.DBF", "ElenOrd.dbf"})
        support::writeFile(dir_.filePath(QStringLiteral("Ordini/") + QString::fromLatin1(f)), "x");
    // The suffixed list 12_58_2 counts as a list of supplier 12 too, so a list whose plain name
    // was taken stays reachable.
    EXPECT_EQ(ListeFornitore(12), (QStringList{"12_57.DBF", "12_58_2.DBF"}));
    EXPECT_EQ(ListeFornitore(123), QStringList{"123_57.DBF"});
    EXPECT_EQ(NomeListaOrdine(12, 57), QStringLiteral("12_57.DBF"));
}

TEST_F(OrdiniTest, NuovoNeverReplacesAListThatIsThere) {
    kit::TDbfDataSet* first = lista({{"CAVO", "3"}});
    // The fixture's list is supplier 12, proposed number 1. The second creation below asks for the
    // same pair, so the two names collide.
    EXPECT_EQ(first->file(), QStringLiteral("12_1.DBF"));
    // The same supplier and proposed number again (or on another workstation).
    const QString second = CreaListaOrdine(12, 1);
    // On a collision the new list takes the next free suffix instead of opening or emptying the
    // file already there.
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("12_1_2.DBF"));
    // The first list keeps its CAVO row and the second starts empty, which shows that two separate
    // files exist.
    EXPECT_EQ(orderRows("Ordini/12_1.DBF").size(), 1u);
    EXPECT_EQ(orderRows("Ordini/12_1_2.DBF").size(), 0u);
    EXPECT_EQ(ListeFornitore(12), (QStringList{"12_1.DBF", "12_1_2.DBF"}));
}

// ---------------------------------------------------------------- the send

TEST_F(OrdiniTest, SendNumbersTheRowsWithAQuantityAndRaisesOrdinato) {
    // The row without a quantity sits in the middle on purpose: it shows that the numbering closes
    // the gap and does not follow the position in the list.
    kit::TDbfDataSet* l = lista({{"CAVO", "4"}, {"TUBO", "0"}, {"TUBO", "6"}});
    EXPECT_EQ(RigheNulle(*l), 1);
    // The counter holds the next free number. The order takes the value read here and leaves the
    // counter one higher.
    const long long before = counter();
    const RisultatoOrdine r = invia(l);
    EXPECT_EQ(r.esito, EsitoOrdine::Inviato);
    EXPECT_EQ(r.numero, before);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(r.righe, 2);

    // Two order rows come from three list rows. The second TUBO, third in the list, becomes 002
    // because only rows with a quantity are numbered.
    const auto rows = orderRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].riga, "001");
    EXPECT_EQ(rows[0].codice, "CAVO");
    EXPECT_EQ(rows[0].qta, dec("4"));
    EXPECT_EQ(rows[1].riga, "002");
    EXPECT_EQ(rows[1].codice, "TUBO");
    EXPECT_EQ(rows[1].qta, dec("6"));
    for (const auto& row : rows) {
        EXPECT_EQ(row.numero, before);
        EXPECT_EQ(row.fornitore, "Elettroforniture Spa");
        EXPECT_TRUE(row.evasa.isZero());
    }
    // ORDINATO rises by the quantity sent, article by article. The zero TUBO row adds nothing, so
    // TUBO stands at 6.
    EXPECT_EQ(stored("CAVO", "ORDINATO"), dec("4"));
    EXPECT_EQ(stored("TUBO", "ORDINATO"), dec("6"));

    auto h = xbase::Table::open(path("Ordini/ElenOrd.dbf"), {true, true});
    ASSERT_EQ(h->recordCount(), 1u);
    h->goTo(1);
    EXPECT_EQ(h->get("N_ORDINE").number().toLongLong(), before);
    EXPECT_EQ(xbase::trimRight(h->get("FORNITORE").text()), "Elettroforniture Spa");
    EXPECT_EQ(xbase::trimRight(h->get("NOTE_DOC").text()), "Urgente");
    EXPECT_EQ(xbase::trimRight(h->get("DESTINA_OR").text()), "Cantiere via Roma 1");
    // Sending does not count as printing, so the header starts with STAMPATO false.
    EXPECT_FALSE(h->get("STAMPATO").logical());

    // The list remembers the send: its zero row gone, the others stamped.
    EXPECT_TRUE(OrdineInviato(*l));
    // Deleting a DBF record only marks it, so the list still counts three records and the indexes
    // below follow the physical order: 1 is the zero row, 2 the TUBO row that was sent.
    const auto own = orderRows("Ordini/12_1.DBF");
    ASSERT_EQ(own.size(), 3u);
    EXPECT_TRUE(own[1].deleted);
    // The list row carries the same row number and order number as its order row, which ties the
    // two together after the send.
    EXPECT_EQ(own[2].riga, "002");
    EXPECT_EQ(own[2].numero, before);
}

TEST_F(OrdiniTest, AListWithoutQuantitiesClaimsNoNumberAndWritesNothing) {
    // A negative quantity counts as none, like zero, so this list has nothing to send.
    kit::TDbfDataSet* l = lista({{"CAVO", "0"}, {"TUBO", "-1"}});
    const long long before = counter();
    EXPECT_EQ(invia(l).esito, EsitoOrdine::ListaVuota);
    // The emptiness check has to come before a number is claimed; otherwise every attempt on an
    // empty list would leave a hole in the order numbers.
    EXPECT_EQ(counter(), before);
    EXPECT_TRUE(orderRows().empty());
    auto h = xbase::Table::open(path("Ordini/ElenOrd.dbf"), {true, true});
    EXPECT_EQ(h->recordCount(), 0u);
}

TEST_F(OrdiniTest, AnArticleGoneFromTheMasterIsOrderedWithoutOrdinato) {
    // SPARITO is not in the article master. Its row is ordered all the same; only the ORDINATO
    // update has no record to go to, and the result and a message both name the code.
    kit::TDbfDataSet* l = lista({{"SPARITO", "2"}, {"CAVO", "1"}});
    const RisultatoOrdine r = invia(l);
    EXPECT_EQ(r.esito, EsitoOrdine::Inviato);
    EXPECT_EQ(r.senzaArticolo, QStringList{"SPARITO"});
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Articolo SPARITO non trovato")));
    EXPECT_EQ(orderRows().size(), 2u);
    EXPECT_EQ(stored("CAVO", "ORDINATO"), dec("1"));
}

TEST_F(OrdiniTest, ARowWhoseArticleIsHeldElsewhereIsNeitherWrittenNorCounted) {
    quickLocks();
    kit::TDbfDataSet* l = lista({{"CAVO", "4"}, {"TUBO", "6"}});
    // The peer keeps the lock on CAVO's record for the whole send, so waiting cannot help: invia
    // has to give up on that row and go on with TUBO.
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);  // CAVO
    ASSERT_TRUE(peer);
    const RisultatoOrdine r = invia(l);
    // The peer lets go of the record and ends before the results are checked; exit code 0 shows
    // that it ran its part without an error.
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_EQ(r.esito, EsitoOrdine::Inviato);
    // The message counts by position in the list (row 1), while TUBO, second in the list, gets
    // order row 001 below. A row number is used up only by a row that is really written.
    EXPECT_EQ(r.nonInviate, QStringList{"riga 1 (CAVO)"});
    const auto rows = orderRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].codice, "TUBO");
    EXPECT_EQ(rows[0].riga, "001");
    // The order row and ORDINATO go together: a row that was not written must not leave its
    // quantity counted as on order.
    EXPECT_TRUE(stored("CAVO", "ORDINATO").isZero());
    EXPECT_EQ(stored("TUBO", "ORDINATO"), dec("6"));
    // The row not ordered stays unsent in the list, to send again.
    EXPECT_EQ(orderRows("Ordini/12_1.DBF")[0].numero, 0);
}

TEST_F(OrdiniTest, AnOrderNoneOfWhoseRowsCouldBeWrittenLeavesNoHeader) {
    quickLocks();
    kit::TDbfDataSet* l = lista({{"CAVO", "4"}});
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);  // CAVO
    ASSERT_TRUE(peer);
    const RisultatoOrdine r = invia(l);
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    // NessunaRiga differs from ListaVuota: here a quantity was there to send, but the only row's
    // article was locked.
    EXPECT_EQ(r.esito, EsitoOrdine::NessunaRiga);
    EXPECT_TRUE(orderRows().empty());
    auto h = xbase::Table::open(path("Ordini/ElenOrd.dbf"), {true, true});
    // One record is there and it is deleted: the header had already been added when the last row
    // failed, and it was then withdrawn. Code that reads ElenOrd must therefore skip deleted
    // records.
    ASSERT_EQ(h->recordCount(), 1u);
    h->goTo(1);
    EXPECT_TRUE(h->deleted());
    EXPECT_TRUE(stored("CAVO", "ORDINATO").isZero());
}

// ---------------------------------------------------------------- goods receipt

TEST_F(OrdiniTest, ReceivingPartThenTheRestLoadsTheStockAndJournalsEachLoad) {
    // The article starts with 4 in stock at a price of 10, the figures behind the totals below.
    // ORDINATO is set by hand because orderRow adds the row without going through a send.
    setOrdinato("CAVO", "10");
    const uint32_t row = orderRow(57, "CAVO", "10");
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("4"), QDate(2012, 3, 5)), EsitoRicevimento::Ricevuto);
    EXPECT_EQ(orderRows()[0].evasa, dec("4"));
    EXPECT_EQ(StatoRigaOrdine(dec("10"), dec("4")), StatoOrdine::Parziale);
    // Receiving 4 moves three figures at once: stock 4 + 4 = 8, on order 10 - 4 = 6, and value 8 x
    // 10 = 80.
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("8"));
    EXPECT_EQ(stored("CAVO", "ORDINATO"), dec("6"));
    EXPECT_EQ(stored("CAVO", "VALORE"), dec("80"));
    // Each receipt writes one movement with the quantity of that delivery, not the running total.
    // Its nRich holds the order number, 57, which leads back from the journal to the order.
    auto mv = movements();
    ASSERT_EQ(mv.size(), 1u);
    EXPECT_EQ(mv[0].tipo, "A");
    EXPECT_EQ(mv[0].stato, "AC");
    EXPECT_EQ(mv[0].codice, "CAVO");
    EXPECT_EQ(mv[0].qta, dec("4"));
    EXPECT_EQ(mv[0].prezzo, dec("10"));
    EXPECT_EQ(mv[0].nRich, 57);
    EXPECT_EQ(mv[0].cliente, "Elettroforniture Spa");
    EXPECT_EQ(mv[0].data, QDate(2012, 3, 5));

    // 7 typed with 6 remaining: the alert, nothing written.
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("7"), QDate(2012, 3, 6)), EsitoRicevimento::Eccessiva);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().text, kQuantitaEccessiva);
    EXPECT_EQ(boxes_.shown.back().caption, kAttenzione);
    EXPECT_EQ(orderRows()[0].evasa, dec("4"));

    // Exactly the remainder is accepted: 4 + 6 = 10 closes the row. The limit is what is still
    // open, not the quantity first ordered.
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("6"), QDate(2012, 3, 6)), EsitoRicevimento::Ricevuto);
    EXPECT_EQ(orderRows()[0].evasa, dec("10"));
    EXPECT_EQ(StatoRigaOrdine(dec("10"), dec("10")), StatoOrdine::Evaso);
    EXPECT_TRUE(stored("CAVO", "ORDINATO").isZero());
    EXPECT_EQ(movements().size(), 2u);
    // A zero quantity has its own answer, also on a row that is already complete, and is not
    // reported as excessive.
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("0"), {}), EsitoRicevimento::QuantitaNulla);
}

TEST_F(OrdiniTest, TheReceiptIsBoundToTheRowNamedWhateverTheGridShows) {
    setOrdinato("CAVO", "5");
    setOrdinato("TUBO", "3");
    // orderRow returns the record number, and that number alone tells RiceviRiga which row to
    // load.
    const uint32_t cavo = orderRow(57, "CAVO", "5");
    orderRow(58, "TUBO", "3");
    // The data set now stands on the TUBO row. If RiceviRiga used the current record instead of
    // the number passed in, TUBO would be loaded and CAVO left open.
    rigord_->GoBottom();  // the grid moved on meanwhile
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, cavo, dec("5"), QDate(2026, 12, 27)), EsitoRicevimento::Ricevuto);
    const auto rows = orderRows();
    EXPECT_EQ(rows[0].evasa, dec("5"));
    EXPECT_TRUE(rows[1].evasa.isZero());
    EXPECT_EQ(stored("TUBO", "ORDINATO"), dec("3"));
}

TEST_F(OrdiniTest, ARowWhoseArticleIsGoneIsRefusedWithAMessage) {
    // A receipt is stricter than a send: without an article there is no stock to load, so the row
    // is refused and neither EVASA nor the journal changes.
    const uint32_t row = orderRow(57, "SPARITO", "5");
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("2"), QDate(2026, 12, 27)),
              EsitoRicevimento::ArticoloAssente);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_TRUE(boxes_.shown.back().text.contains(QStringLiteral("SPARITO")));
    EXPECT_TRUE(orderRows()[0].evasa.isZero());
    EXPECT_TRUE(movements().empty());
}

TEST_F(OrdiniTest, AnArticleHeldElsewhereLeavesTheRowAsItWas) {
    quickLocks();
    setOrdinato("CAVO", "5");
    const uint32_t row = orderRow(57, "CAVO", "5");
    // CAVO is record 1 of the master. The order row itself stays free, so this tests a receipt
    // that can reach its row but not its article.
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);
    ASSERT_TRUE(peer);
    // Rifiutato must mean that nothing was written. If EVASA had been raised before the article's
    // lock was refused, the retry below would find nothing left to receive.
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("5"), QDate(2026, 12, 27)), EsitoRicevimento::Rifiutato);
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_TRUE(orderRows()[0].evasa.isZero());
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("4"));
    EXPECT_TRUE(movements().empty());
    // And once it is free the receipt goes through.
    EXPECT_EQ(RiceviRiga(*rigord_, *magazzi_, *movime_, row, dec("5"), QDate(2026, 12, 27)), EsitoRicevimento::Ricevuto);
}

TEST_F(OrdiniTest, TwoWorkstationsReceivingTheRemainderAtOnceReceiveItOnce) {
    setOrdinato("CAVO", "6");
    const uint32_t row = orderRow(57, "CAVO", "6");
    // Each worker acts as one workstation with its own data sets on the shared files. Its return
    // value comes back through join() as the only report of what happened.
    auto worker = [&](support::Peer& self) {
        xbase::Engine::global().setLockPolicy({400, 5});
        // The losing worker raises the excess alert; a scripted box takes it, so no dialog waits
        // for a user.
        support::ScriptedBoxes quiet;
        // The owner is the Qt parent of the sources and data sets, which are deleted with it when
        // the worker returns, on the early exits too.
        QObject owner;
        auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
        auto* ordini = new kit::TNtxDataSource(&owner, QStringLiteral("Ordini"));
        auto* m = new kit::TDbfDataSet(&owner, dati, QStringLiteral("Magazzi.dbf"));
        auto* mv = new kit::TDbfDataSet(&owner, dati, QStringLiteral("MOVIME.DBF"));
        auto* ro = new kit::TDbfDataSet(&owner, ordini, QStringLiteral("RigOrd.dbf"));
        // Codes 2 and 3 mean a failed setup. They stay apart from 0 (received), 10 (excessive) and
        // 20 (anything else), so a worker that never tried is not taken for one that lost.
        if (!m->setOpen(true) || !mv->setOpen(true) || !ro->setOpen(true)) return 2;
        // The handshake makes both workers open their tables before either receives, so both start
        // from a row with nothing received yet.
        self.send('R');
        if (self.receive() != 'G') return 3;
        // The second worker must judge the quantity against the row as it is once the first has
        // finished. Trusting what it saw on opening, it would add 6 to 6 and load the goods twice.
        const EsitoRicevimento e = RiceviRiga(*ro, *m, *mv, row, dec("6"), QDate(2026, 12, 27));
        return e == EsitoRicevimento::Ricevuto ? 0 : e == EsitoRicevimento::Eccessiva ? 10 : 20;
    };
    support::Peer a(worker);
    support::Peer b(worker);
    ASSERT_EQ(a.receive(), 'R');
    ASSERT_EQ(b.receive(), 'R');
    // Both are released only after both have reported ready; sending G to one earlier could let it
    // finish before the other had opened its tables.
    a.send('G');
    b.send('G');
    const int ra = a.join(), rb = b.join();
    // Either may win, but the other must be told Eccessiva. A loser that merely failed to get a
    // lock returns 20 and fails the test.
    EXPECT_TRUE((ra == 0 && rb == 10) || (ra == 10 && rb == 0)) << ra << " " << rb;
    EXPECT_EQ(orderRows()[0].evasa, dec("6"));
    // 4 + 6 = 10; a double load would show 16, with two movements in the journal.
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("10"));
    EXPECT_TRUE(stored("CAVO", "ORDINATO").isZero());
    EXPECT_EQ(movements().size(), 1u);
}

TEST_F(OrdiniTest, AReceiptKilledAtAnyWriteIsReceivedWholeOrNotAtAll) {
    // One piece received at a time; whatever the kill, the row, the stock and the journal agree.
    setOrdinato("CAVO", "100");
    const uint32_t row = orderRow(57, "CAVO", "100");
    // Ties the three records to one figure. With 3 received, stock must be 7, ORDINATO 97 and the
    // journal must add up to 3. A movement left in another state than AC fails as well.
    auto expectAgreed = [&](const xbase::Decimal& evasa) {
        EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("4") + evasa);
        EXPECT_EQ(stored("CAVO", "ORDINATO"), dec("100") - evasa);
        xbase::Decimal journalled;
        for (const auto& m : movements()) {
            EXPECT_EQ(m.stato, "AC");
            journalled += m.qta;
        }
        EXPECT_EQ(journalled, evasa);
    };
    support::FaultVfs vfs;
    bool halfWritten = false;
    xbase::Decimal received;
    // step is the write at which the run is killed, counted from 0. It grows until a receipt gets
    // through without reaching it, so each write of a receipt is tried once without fixing their
    // number here.
    long step = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        bool killed;
        {
            // The faulty file layer has to be in place before the data sets open, so that the
            // run's own files go through it.
            xbase::Engine::global().setVfs(vfs);
            vfs.faults = {};
            QObject owner;
            auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
            auto* ordini = new kit::TNtxDataSource(&owner, QStringLiteral("Ordini"));
            auto* m = new kit::TDbfDataSet(&owner, dati, QStringLiteral("Magazzi.dbf"));
            auto* mv = new kit::TDbfDataSet(&owner, dati, QStringLiteral("MOVIME.DBF"));
            auto* ro = new kit::TDbfDataSet(&owner, ordini, QStringLiteral("RigOrd.dbf"));
            ASSERT_TRUE(m->setOpen(true) && mv->setOpen(true) && ro->setOpen(true));
            // Counted from the writes already made, so that whatever opening the tables wrote does
            // not shift the step: step 0 always falls on the first write of the receipt.
            vfs.faults.crashAtWrite = vfs.faults.writes + step;
            RiceviRiga(*ro, *m, *mv, row, dec("1"), QDate(2026, 12, 27));
            killed = vfs.faults.crashed();
        }  // the run is gone, its locks with it
        // The normal file layer must be back before anything else runs, since the recovery below
        // has to be able to write.
        xbase::Engine::global().setVfs(xbase::Vfs::posix());
        // Looked at before any recovery: true when exactly one of the row and the stock has moved.
        // The check after the loop needs this to have happened at least once, or the test would
        // never have met a half-written receipt.
        if ((orderRows()[0].evasa != received) != (stored("CAVO", "QTA_DISP") != dec("4") + received))
            halfWritten = true;
        // Whoever comes next: the program's start, the row's next receipt, the article's next change.
        switch (step % 3) {
            // The program's start goes through both folders, since a receipt writes to Ordini and
            // Dati alike.
            case 0:
                xbase::recoverIntents(path("Dati"));
                xbase::recoverIntents(path("Ordini"));
                break;
            case 1:
                // Locking the row is enough to complete or drop what the killed run left; no
                // explicit recovery call is made here.
                ASSERT_TRUE(rigord_->GoTo(row));
                EXPECT_TRUE(rigord_->Lock());
                rigord_->Unlock();
                break;
            default: {
                // The same from the article's side, through a bare table. The braces close it, and
                // with it the lock, before the next run needs the record.
                auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
                t->goTo(1);
                EXPECT_TRUE(t->lockRecord());
            }
        }
        const xbase::Decimal evasa = orderRows()[0].evasa;
        // A kill may leave the piece received or not received, and both are right; only a state in
        // between is wrong. expectAgreed then holds stock, ORDINATO and journal to whichever it
        // was.
        EXPECT_TRUE(evasa == received || evasa == received + dec("1")) << evasa.toString();
        expectAgreed(evasa);
        if (!killed) {
            // Without a kill there is no choice: the piece must be in.
            EXPECT_EQ(evasa, received + dec("1"));  // ran to its end
            break;
        }
        // The next step starts from what was really received, since a late kill may still have
        // counted its piece. At most one piece goes in per step, so the 100 ordered leave ample
        // room.
        received = evasa;
    }
    EXPECT_GE(step, 4);  // the intent, the row, the article, the movement
    EXPECT_TRUE(halfWritten);  // a kill left one of the row and the stock written: it was completed
    // No intent file may outlive its recovery in either folder; one left behind could be applied
    // again to records that have since changed.
    EXPECT_TRUE(QDir(QString::fromStdString(path("Ordini"))).entryList({QStringLiteral("*.int")}).isEmpty());
    EXPECT_TRUE(QDir(QString::fromStdString(path("Dati"))).entryList({QStringLiteral("*.int")}).isEmpty());
}

// The state comes from the ordered and received quantities alone: nothing received is Inevaso,
// less than ordered is Parziale, the full quantity is Evaso.
TEST(StatoRigaOrdine, TellsTheThreeStatesWithTheirWordsAndColours) {
    EXPECT_EQ(StatoRigaOrdine(dec("10"), dec("0")), StatoOrdine::Inevaso);
    EXPECT_EQ(StatoRigaOrdine(dec("10"), dec("4")), StatoOrdine::Parziale);
    EXPECT_EQ(StatoRigaOrdine(dec("5"), dec("5")), StatoOrdine::Evaso);
    EXPECT_EQ(TestoStatoOrdine(StatoOrdine::Parziale), QStringLiteral("Parziale"));
    EXPECT_EQ(ColoreStatoOrdine(StatoOrdine::Parziale), QColor(Qt::blue));
    EXPECT_EQ(ColoreStatoOrdine(StatoOrdine::Inevaso), QColor(Qt::red));
    EXPECT_EQ(TestoStatoOrdine(StatoOrdine::Evaso), QStringLiteral("Evaso"));
}

// ---------------------------------------------------------------- under stock

TEST_F(OrdiniTest, TheUnderStockFilterIsExactAndListsWhatIsMissing) {
    struct Case {
        const char *code, *scorta, *disp, *preno, *ordinato;
        bool listed;
        const char* toOrder;
    };
    // Listed when SCORTA exceeds what is free plus what is on order. S1: 4 - 2 + 5 = 7, short by
    // 3. S2 reaches exactly 10 and is left out. S3 also meets its 0.2 exactly, but in binary
    // doubles 0.3 - 0.1 falls just below 0.2 and would list it. S4: -2 + 1 = -1, short by 1 even
    // with a SCORTA of 0.
    const Case cases[] = {
        {"S1", "10", "4", "2", "5", true, "3"},
        {"S2", "10", "4", "2", "8", false, "0"},
        {"S3", "0.2", "0.3", "0.1", "0", false, "0"},
        {"S4", "0", "-2", "0", "1", true, "1"},
    };
    for (const Case& c : cases) article(c.code, "12", "1", c.disp, c.preno, c.ordinato, c.scorta);
    magazzi_->Refresh();
    ASSERT_TRUE(magazzi_->SetFilter(FiltroSottoScorta()));
    QStringList listed;
    for (magazzi_->GoTop(); !magazzi_->Eof(); magazzi_->Skip()) listed << magazzi_->Text(QStringLiteral("CODICE"));
    // Only the four codes are looked up, so the fixture's own articles may be listed or not. The
    // filter text and the C++ function are separate forms of one rule and must give the same
    // answer for each case.
    for (const Case& c : cases) {
        EXPECT_EQ(listed.contains(QString::fromLatin1(c.code)), c.listed) << c.code;
        EXPECT_EQ(SottoScorta(dec(c.scorta), dec(c.disp), dec(c.preno), dec(c.ordinato)), c.listed) << c.code;
        EXPECT_EQ(warehouse::QuantityToOrder(dec(c.scorta), dec(c.disp), dec(c.preno), dec(c.ordinato)), dec(c.toOrder));
    }
}

TEST_F(OrdiniTest, AnArticleWithoutAKnownSupplierShowsABlankOne) {
    // The values come back by position: 0 is the supplier's code, 1 its name.
    const QVariantList found = DatiFornitore(*anagra_, QStringLiteral("Elettroforniture Spa"));
    EXPECT_EQ(found.at(1).toString(), QStringLiteral("Elettroforniture Spa"));
    EXPECT_EQ(found.at(0).value<xbase::Decimal>(), dec("12"));
    // Looked up right after: never the previous one.
    const QVariantList missing = DatiFornitore(*anagra_, QStringLiteral("Sconosciuto"));
    // An unknown supplier still yields a full-length list with blank values, so callers can index
    // it without checking whether the lookup succeeded.
    ASSERT_EQ(missing.size(), CampiFornitore().size());
    EXPECT_TRUE(missing.at(1).toString().isEmpty());
    EXPECT_TRUE(missing.at(0).value<xbase::Decimal>().isZero());
    // A prefix is no match, nor a customer of the same name.
    EXPECT_TRUE(DatiFornitore(*anagra_, QStringLiteral("Elettro")).at(1).toString().isEmpty());
}

// ---------------------------------------------------------------- the PDF and its mail

class OrdiniPdfTest : public OrdiniTest {
protected:
    void SetUp() override {
        OrdiniTest::SetUp();
        // The setting is global, not part of the fixture, so TearDown has to put it back or it
        // would carry over into later tests.
        common::setLTRACCIATOFR3(true);
    }
    void TearDown() override { common::setLTRACCIATOFR3(false); }
    // Declared before server_, whose initializer uses its path. Members are destroyed in reverse
    // order, so the folder also outlives the server.
    QTemporaryDir mailDir_;
    support::SmtpServer server_{mailDir_.filePath(QStringLiteral("received"))};
    support::ScriptedMail compose_;
};

TEST_F(OrdiniPdfTest, TheExportedOrderIsMailedAsThatFileOnlyOnceItIsThere) {
    // The server is already running as a member, so its port can go into the configuration that
    // the transport reads.
    support::writeMsmtpConfig(mailDir_.filePath(QStringLiteral("msmtprc")), server_.port());
    support::ScopedMailTransport transport({.program = QStringLiteral("msmtp"),
                                            .configFile = mailDir_.filePath(QStringLiteral("msmtprc"))});
    EXPECT_EQ(NomePdfOrdine(12, 57), QStringLiteral("O12_57.pdf"));
    const QString file = QDir(CartellaPdfOrdini()).filePath(NomePdfOrdine(12, 57));
    // The %PDF check further down can only pass if the export really replaced this content;
    // otherwise the old file could be mailed unnoticed.
    support::writeFile(file, "old");  // an older export of the same order

    common::PrintRequest p;
    p.key = QStringLiteral("Ordine1");
    p.templateName = QStringLiteral("Ordine");
    // No printer or preview output: the PDF is all this request produces.
    p.output = common::PrintOutput::None;
    p.design = false;
    p.pdf = common::PdfExport{file, QStringLiteral("Elettroforniture Spa"), QStringLiteral("Ordine n.57"), {}};
    orderRow(57, "CAVO", "3");
    // The callback fills the report when the print runs, so it sees the row that orderRow has just
    // added.
    p.prepare = [this](report::Report& r) {
        PreparaStampaOrdine(r, {57, QDate(2026, 12, 27), {}, {}, DatiFornitore(*anagra_, QStringLiteral("Elettroforniture Spa")),
                                rigord_, nullptr});
        return true;
    };
    // Both answers are queued beforehand because StampaConPdf asks its questions while it runs:
    // first the box after the export, then the mail window.
    boxes_.answer(2);  // "Allega a mail"
    compose_.answer(true);
    const common::PrintResult r =
        StampaConPdf(p, QStringLiteral("Elettroforniture Spa"), QStringLiteral(" ordini@elettro.it "), QStringLiteral("Buongiorno"));
    EXPECT_TRUE(r.exported);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("PDF O12_57.pdf\nGenerato con successo!")) << boxes_.shown[0].text.toStdString();
    ASSERT_EQ(compose_.shown.size(), 1u);
    const kit::MailMessage& m = compose_.shown[0];
    EXPECT_EQ(m.subject, QStringLiteral("Invio ordine"));
    EXPECT_EQ(m.body, QStringLiteral("Buongiorno"));
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].name, QStringLiteral("O12_57.pdf"));
    EXPECT_EQ(m.attachments[0].path, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    ASSERT_EQ(m.recipients.size(), 1u);
    // The comparison is exact: the name is expected without its last three letters but with the
    // blank before them, while the address has lost the blanks it was passed with.
    EXPECT_EQ(m.recipients[0].name, QStringLiteral("Elettroforniture "));
    EXPECT_EQ(m.recipients[0].address, QStringLiteral("ordini@elettro.it"));
    // What reached the mail server carries that very file.
    const auto got = server_.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rcptTos, QStringList{"ordini@elettro.it"});
    ASSERT_EQ(got[0].attachments.size(), 1u);
    EXPECT_EQ(got[0].attachments[0].name, QStringLiteral("O12_57.pdf"));
    // The earlier readAll left the file at its end; without going back to the start, the
    // comparison would be against an empty array.
    f.seek(0);
    EXPECT_EQ(got[0].attachments[0].bytes, f.readAll());
}

TEST_F(OrdiniPdfTest, AnExportThatDidNotHappenIsNeverToldAsSuccess) {
    // A folder where the file should go: the export cannot write it.
    const QString file = QDir(CartellaPdfOrdini()).filePath(QStringLiteral("O12_58.pdf"));
    // A directory now has the very name of the PDF, so opening it for writing fails whatever the
    // user's rights are.
    QDir().mkpath(file);
    common::PrintRequest p;
    p.key = QStringLiteral("Ordine1");
    p.templateName = QStringLiteral("Ordine");
    p.output = common::PrintOutput::None;
    p.design = false;
    p.pdf = common::PdfExport{file, {}, {}, {}};
    p.prepare = [this](report::Report& r) {
        r.setDataSet(QStringLiteral("RIGHE"), rigord_);
        r.setVariable(QStringLiteral("NORDINE"), 58);
        return true;
    };
    StampaConPdf(p, QStringLiteral("Elettroforniture Spa"), QStringLiteral("x@y.it"), {});
    // Every box is searched because a message about the failure is allowed; only the success text
    // is not.
    for (const auto& b : boxes_.shown) EXPECT_FALSE(b.text.contains(QStringLiteral("Generato con successo!")));
    // The mail window must not open either, since there would be no file to attach.
    EXPECT_TRUE(compose_.shown.empty());
}

}  // namespace
