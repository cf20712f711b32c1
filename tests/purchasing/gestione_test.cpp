// The fulfilment form and the request archive: what they show, their
// questions and messages, the claim of the fulfilment form, and the lower
// grid of the archive.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>

#include "evasione_fixture.h"
#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "kit/single_user.h"
#include "purchasing/archivio_richieste.h"
#include "purchasing/gestione_richieste.h"
#include "support/programs.h"
#include "support/workstation.h"

namespace {

using namespace purchasing;
using ptest::dec;

// Drives the handlers of the two forms directly, as the controls would, and checks the outcome in
// the tables on file. Answers to message boxes are queued with boxes_.answer() before the call
// that asks.
class GestioneTest : public ptest::EvasioneInstallation {
protected:
    // Asks the form's own draw handler for the state of each listed row, passing the record number
    // behind it; the result is in display order.
    static std::vector<kit::RowState> colori(Richieste& f) {
        std::vector<kit::RowState> out;
        for (int r = 0; r < f.oDBBrowse1->RowCount(); ++r)
            out.push_back(f.DBBrowse1DrawRow(f.oDBBrowse1, f.oDBBrowse1->browseModel()->recnoAt(r)));
        return out;
    }
    // Puts the form's list on the row of request `numero` and row `riga`.
    static void vaiA(Richieste& f, long long numero, const char* riga) {
        // Leaves the form's cursor on the row found, since the handlers called next work on the
        // current row. Without a match the cursor ends at Eof and the test is marked failed.
        for (f.oDbfRicmat->GoTop(); !f.oDbfRicmat->Eof(); f.oDbfRicmat->Skip())
            if (f.oDbfRicmat->Num(QStringLiteral("NUMERO_RI")).toLongLong() == numero &&
                f.oDbfRicmat->Text(QStringLiteral("N_RIGA_RI")) == QString::fromLatin1(riga))
                return;
        ADD_FAILURE() << "no row " << numero << " " << riga;
    }
};

// With 10 on hand and three requests of 4, the rows get 4, 4 and 2: two are covered in full and
// green, the third in part and blue.
TEST_F(GestioneTest, OpeningAllocatesAndColoursTheRowsAndClosingClears) {
    articolo("A", "10", "12");
    richiesta({1, "001", "A", "4"});
    richiesta({2, "001", "A", "4"});
    richiesta({3, "001", "A", "4"});
    {
        Richieste f;
        ASSERT_TRUE(f.Show());
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Gestione richieste"));
        EXPECT_TRUE(f.LEVADIB);
        EXPECT_EQ(colori(f), (std::vector<kit::RowState>{kit::RowState::Green, kit::RowState::Green, kit::RowState::Blue}));
        EXPECT_EQ(f.oLblElaborato->text(), QStringLiteral("Elenco elaborato con successo"));
        EXPECT_FALSE(f.oGrpSingola->isVisible());
        EXPECT_FALSE(f.oGrpTotale->isVisible());
        EXPECT_FALSE(f.oGrpNumero->isVisible());
        EXPECT_TRUE(f.oBtnStampa->isEnabled());
        vaiA(f, 3, "001");
        EXPECT_EQ(f.oLblStato->text(), QStringLiteral("Evadibile parzialmente"));
        // The article carries the sum of the three allocations, 4 + 4 + 2, which is all of the
        // stock and not the 12 requested.
        EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("10"));
        // Another workstation is refused while it is open.
        support::Peer other([](support::Peer& self) {
            // Reports H when the claim was obtained and N when it was refused. The form above
            // still holds it, so N is expected.
            self.send(RiservaEvasione() ? 'H' : 'N');
            return 0;
        });
        EXPECT_EQ(other.receive(), 'N');
        other.join();
        EXPECT_TRUE(f.Close());
    }
    // Closing takes the allocation off the article and off the request rows alike; a remainder
    // would count as handed out at the next opening.
    EXPECT_EQ(stored("A", "QTA_ASSEG"), dec("0"));
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("0"));
    EXPECT_EQ(rowField(3, "QTA_EVADIB"), dec("0"));
    EXPECT_TRUE(RiservaEvasione());  // let go
}

TEST_F(GestioneTest, NothingOpenIsToldAndTheFormCloses) {
    articolo("A", "10");
    richiesta({1, "001", "A", "4", "4"});  // fulfilled already
    Richieste f;
    ASSERT_TRUE(f.Show());
    // Gives pending events up to five rounds and stops once the form is hidden. A form that stays
    // open then fails the check below instead of hanging the test.
    for (int i = 0; i < 5 && f.isVisible(); ++i) QApplication::processEvents();
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Nessuna richiesta da evadere")});
    EXPECT_FALSE(f.isVisible());
}

TEST_F(GestioneTest, AFormOpenOnAnotherWorkstationRefusesThisOneAndChangesNothing) {
    // The tables start with an allocation of 4 already in place, so a refused form that recomputed
    // or cleared it would show as a difference in the snapshot.
    articolo("A", "10", "4", "4");
    richiesta({1, "001", "A", "4", "0", "4"});
    support::Peer other([](support::Peer& self) {
        // The claim lives in this local variable and is let go when the function returns.
        auto claim = RiservaEvasione();
        self.send(claim ? 'H' : 'N');
        // Waits for the message sent at the end of the test, which keeps the claim held while the
        // form is tried.
        self.receive();
        return 0;
    });
    // The form may be opened only after this answer, otherwise it could win the claim before the
    // other side has it.
    ASSERT_EQ(other.receive(), 'H');
    const auto before = quattroTavole();
    {
        Richieste f;
        EXPECT_FALSE(f.Show());
    }
    EXPECT_EQ(boxes_.texts(), QStringList{kit::AlreadyOpenText(QStringLiteral("Gestione richieste"))});
    EXPECT_EQ(quattroTavole(), before);  // the other workstation's allocation is left alone
    other.send('Q');
    other.join();
}

TEST_F(GestioneTest, ASingleRowTakesAQuantityUpToItsAllocation) {
    // 5 on hand against a request of 8: the row is allocated 5, and that, not the 8, is the most
    // it can take.
    articolo("A", "5", "8");
    richiesta({4, "001", "A", "8"});
    Richieste f;
    ASSERT_TRUE(f.Show());
    vaiA(f, 4, "001");
    f.MenuSingolaVoceClick(f.oDBBrowse1);
    EXPECT_TRUE(f.oGrpSingola->isVisible());
    // The list is disabled while a quantity is being entered, so the current row can't change
    // under the entry.
    EXPECT_FALSE(f.oDBBrowse1->isEnabled());
    EXPECT_EQ(f.oMaskEdit5->Value().value<xbase::Decimal>(), dec("5"));
    f.oMaskEdit5->setValue(QVariant::fromValue(dec("6")));
    // 6 is above the allocation of 5: the exit handler returns false and tells the user why.
    EXPECT_FALSE(f.MaskEdit5Exit(f.oMaskEdit5));
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Valore non ammesso")});
    // Emptied so that the indexes 0 and 1 below refer to the boxes of the confirmation alone.
    boxes_.shown.clear();
    f.oMaskEdit5->setValue(QVariant::fromValue(dec("3")));
    // The answer is the index of the button, in the order of the list checked below: 0 D.d.t., 1
    // Fattura, 2 Annulla.
    boxes_.answer(0);  // "D.d.t."
    f.BtnConfClick(f.oBtnConf);
    ASSERT_GE(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Vuoi generare D.d.t. o Fattura?"));
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Evasione richiesta materiali"));
    EXPECT_EQ(boxes_.shown[0].buttons, (QStringList{QStringLiteral("D.d.t."), QStringLiteral("Fattura"), QStringLiteral("Annulla")}));
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("Evasione richiesta eseguita con successo"));
    EXPECT_FALSE(f.oGrpSingola->isVisible());
    EXPECT_TRUE(f.oDBBrowse1->isEnabled());
    // 3 of the 8 are now fulfilled, and of the 5 allocated 5 - 3 = 2 can still be handed out.
    EXPECT_EQ(rowField(1, "QTA_EVASA"), dec("3"));
    EXPECT_EQ(rowField(1, "QTA_EVADIB"), dec("2"));
    ASSERT_EQ(pendenti().size(), 1u);
    EXPECT_FALSE(pendenti()[0].fatturare);

    // "Annulla" at the destination writes nothing.
    boxes_.shown.clear();
    // Taken after the first fulfilment, so the comparison covers just what the cancelled one would
    // have written.
    const auto before = quattroTavole();
    vaiA(f, 4, "001");
    f.MenuSingolaVoceClick(f.oDBBrowse1);
    // Index 2 is the third button, Annulla. The form still has to leave its entry state and enable
    // the list again.
    boxes_.answer(2);
    f.BtnConfClick(f.oBtnConf);
    EXPECT_EQ(quattroTavole(), before);
    EXPECT_TRUE(f.oDBBrowse1->isEnabled());
}

// Request 1 exists but its article has no stock, and request 9 doesn't exist: both get the same
// message. Request 2 has 5 on hand for 2 and goes through.
TEST_F(GestioneTest, ARequestNumberWithNothingAllocatedIsNotFound) {
    articolo("A", "0", "3");
    articolo("B", "5", "2");
    richiesta({1, "001", "A", "3"});
    richiesta({2, "001", "B", "2"});
    Richieste f;
    ASSERT_TRUE(f.Show());
    for (const char* n : {"1", "9"}) {
        SCOPED_TRACE(n);
        boxes_.shown.clear();
        f.MenuSingolaRichiestaClick(f.oBtnEvasione);
        EXPECT_TRUE(f.oGrpNumero->isVisible());
        f.oMaskEdit1->setText(QString::fromLatin1(n));
        // The exit handler does the search and, when the number is refused, also hides the group
        // and gives the list back.
        f.MaskEdit1Exit(f.oMaskEdit1);
        EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("N. richiesta non trovato o nessun articolo evadibile")});
        EXPECT_FALSE(f.oGrpNumero->isVisible());
        EXPECT_TRUE(f.oDBBrowse1->isEnabled());
    }
    // The loop's last message is still recorded here and is dropped before the good number is
    // tried.
    boxes_.shown.clear();
    f.MenuSingolaRichiestaClick(f.oBtnEvasione);
    f.oMaskEdit1->setText(QStringLiteral("2"));
    boxes_.answer(1);  // "Fattura"
    f.MaskEdit1Exit(f.oMaskEdit1);
    ASSERT_EQ(pendenti().size(), 1u);
    // The choice of Fattura is kept with the pending entry as its flag; the choice of D.d.t.
    // leaves the flag false.
    EXPECT_TRUE(pendenti()[0].fatturare);
    EXPECT_EQ(f.oDBBrowse1->RowCount(), 1);  // the fulfilled row left the list
    EXPECT_EQ(f.oUltimaEvasione.evase, 1);
}

// Request 2 is stored before request 1, so the order of service and the order of the list differ.
// Of the 10 on hand the first row takes its 6 and request 1 gets the remaining 4 of its 8; B has
// no stock and gets nothing.
TEST_F(GestioneTest, EverythingKeepsTheListInRequestOrderAfterwards) {
    articolo("A", "10", "12");
    articolo("B", "0", "1");
    richiesta({2, "001", "A", "6"});
    richiesta({1, "001", "A", "8"});
    richiesta({1, "002", "B", "1"});
    Richieste f;
    ASSERT_TRUE(f.Show());
    f.MenuTuttoClick(f.oBtnEvasione);
    EXPECT_TRUE(f.oGrpTotale->isVisible());
    boxes_.answer(0);
    f.BtnConfTotClick(f.oBtnConfTot);
    // The list must be back in its request order after the run, even though allocation went by age
    // of row.
    EXPECT_EQ(f.oDbfRicmat->Order(), 2);
    const auto mv = movimenti();
    ASSERT_EQ(mv.size(), 2u);
    // Movements come out by request number, not in the order in which the stock was given out.
    EXPECT_EQ(mv[0].nRich, 1);
    EXPECT_EQ(mv[0].qta, dec("4"));  // the older row, request 2, was served first
    EXPECT_EQ(mv[1].nRich, 2);
    EXPECT_EQ(mv[1].qta, dec("6"));
    // Nothing left to hand out.
    boxes_.shown.clear();
    f.MenuTuttoClick(f.oBtnEvasione);
    // No answer is queued: with no stock left the form must stop at its message, before it asks
    // for a destination. The movement count below confirms that nothing was added.
    f.BtnConfTotClick(f.oBtnConfTot);
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("L'elenco non contiene articoli evadibili!")});
    EXPECT_EQ(movimenti().size(), 2u);
}

// Four rows over three articles. Grouped by code they make A, X and Z, 3 lines; grouped by request
// and article they stay 4, because X is in both requests. X is therefore printed once in the first
// report and twice in the second.
TEST_F(GestioneTest, TheGroupedPrintsShowOneLinePerArticleOrPerRequestAndArticle) {
    common::setLTRACCIATOFR3(true);
    articolo("A", "0");
    articolo("X", "0");
    articolo("Z", "0");
    richiesta({1, "001", "A", "1"});
    richiesta({1, "002", "X", "2"});
    richiesta({2, "001", "X", "3"});
    richiesta({2, "002", "Z", "4"});
    Richieste f;
    ASSERT_TRUE(f.Show());
    struct PrintCase {
        int n;
        const char* title;
        int lines;
    };
    for (const PrintCase& c : {PrintCase{1, "Richieste da evadere raggruppate per codice", 3},
                               PrintCase{2, "Richieste da evadere raggruppate per richiesta", 4}}) {
        SCOPED_TRACE(c.n);
        // Makes the two working tables for this grouping, one read as ord and one as sum; they
        // have to be removed again by the call at the end of the loop.
        const TavoleStampa s = PreparaStampa(*f.oDbfRicmat, c.n == 1 ? Raggruppamento::PerCodice : Raggruppamento::PerRichiesta);
        ASSERT_TRUE(s.ok());
        {
            // Owns both data sets and goes out of scope before the working tables are removed, so
            // these are no longer open at that moment.
            QObject owner;
            auto* ord = new kit::TDbfDataSet(&owner, f.oNtxRichieste, QFileInfo(s.richOrd).fileName());
            auto* sum = new kit::TDbfDataSet(&owner, f.oNtxRichieste, QFileInfo(s.richSum).fileName());
            ASSERT_TRUE(ord->setOpen(true) && sum->setOpen(true));
            common::PrintRequest p = f.StampaRichieste(c.n, ord, sum);
            // With no output and no design the run has nothing to show on screen, and the PDF is
            // its one result.
            p.output = common::PrintOutput::None;
            p.design = false;
            common::PdfExport e;
            e.file = dir_.path() + QStringLiteral("/ElencoRich%1.pdf").arg(c.n);
            p.pdf = e;
            // On failure the texts of the boxes are added to the message, as that is where a print
            // problem is told.
            ASSERT_TRUE(common::PrintReport(p).exported) << boxes_.texts().join(QLatin1Char('|')).toStdString();
            const QString text = support::pdfWords(e.file);
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.title))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("N. righe: %1").arg(c.lines))) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("Articolo X")), c.n == 1 ? 1 : 2) << text.toStdString();
            // Keeps a copy for viewing when the variable names a folder; the test's own folder
            // goes away with the fixture.
            if (const QString look = qEnvironmentVariable("VELMARIS_LOOK_DIR"); !look.isEmpty()) {
                QDir().mkpath(look);
                QFile::copy(e.file, look + QStringLiteral("/") + QFileInfo(e.file).fileName());
            }
        }
        RimuoviTavoleStampa(s);
    }
}

// ---------------------------------------------------------------- the archive

TEST_F(GestioneTest, TheArchiveListsEveryRowAndOnlyTheFulfilmentsOfItsRequest) {
    // The requests are for 6, 2 and 1, so the 10 on hand cover them all and any row left open is
    // open by choice of the test.
    articolo("A", "10", "10");
    richiesta({1, "001", "A", "6"});
    richiesta({1, "002", "A", "2"});
    richiesta({2, "001", "A", "1"});
    {
        // Held to the end of the block, so it covers the allocation, both fulfilments and the
        // clearing.
        auto claim = RiservaEvasione();
        ArchiviEvasione a;
        ApriEvasione(a.tavole());
        // Row 1 is fulfilled in two steps: 4 here, then the remaining 6 - 4 = 2 in the next call
        // together with the 2 of row 2. That makes three movements for request 1.
        ASSERT_TRUE(GeneraRighe(a.tavole(), {1}, Destinazione::Ddt, dec("4")));
        ASSERT_TRUE(GeneraRighe(a.tavole(), {1, 2}, Destinazione::Ddt));
        // Clears what is still allocated, here the 1 of request 2, before the claim is let go.
        AzzeraAssegnazione(a.tavole());
    }
    // A supplier order's receipt under the same number, and a load with none.
    {
        auto t = xbase::Table::open(path("Dati/MOVIME.DBF"), {true, false});
        // The first movement shares the number 1 with the request and differs by its STATO, so a
        // lower grid that matched on the number alone would show it as a fourth row.
        for (auto [n, stato] : {std::pair{1LL, "AC"}, std::pair{0LL, "MM"}}) {
            xbase::Record r = t->blankRecord();
            r.set("TIPO_MOV", std::string("A"));
            r.set("CODICE_SC", std::string("A"));
            r.set("QTA_SC", dec("5"));
            r.set("N_RICH_SC", xbase::Decimal(n));
            r.set("STATO", std::string(stato));
            ASSERT_NE(t->append(r), 0u);
        }
    }
    ArchivioRichieste f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oDBBrowse1->RowCount(), 3);
    std::vector<kit::RowState> colours;
    // Rows 1 and 2 are fulfilled in full and green; request 2 has had nothing and is red.
    for (int r = 0; r < 3; ++r) colours.push_back(f.DBBrowse1DrawRow(f.oDBBrowse1, f.oDBBrowse1->browseModel()->recnoAt(r)));
    EXPECT_EQ(colours, (std::vector<kit::RowState>{kit::RowState::Green, kit::RowState::Green, kit::RowState::Red}));
    // Request 1: its three fulfilments (4, 2 and 2), never the receipt "AC" of order 1.
    f.oDBFRicMat->GoTop();
    // Lets pending events run after the move in the upper list, before the lower grid is counted.
    QApplication::processEvents();
    ASSERT_EQ(f.oDBBrowse2->RowCount(), 3);
    for (f.oDbfMovime->GoTop(); !f.oDbfMovime->Eof(); f.oDbfMovime->Skip()) {
        EXPECT_EQ(f.oDbfMovime->Text(QStringLiteral("STATO")), QStringLiteral("SF"));
        EXPECT_EQ(f.oDbfMovime->Num(QStringLiteral("N_RICH_SC")), dec("1"));
    }
    // Request 2, never fulfilled: nothing below.
    f.oDBFRicMat->GoBottom();
    QApplication::processEvents();
    EXPECT_EQ(f.oDBBrowse2->RowCount(), 0);
    // The case the rows above don't cover: 4 of 6 fulfilled is partial, hence blue.
    EXPECT_EQ(ColoreArchivio(dec("6"), dec("4")), kit::RowState::Blue);
}

// ---------------------------------------------------------------- a look at both forms

TEST_F(GestioneTest, Look) {
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    // Skipped unless a folder is named, because it checks little and serves to make pictures.
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    {
        auto m = xbase::Table::open(path("Dati/Magazzi.dbf"), {false, false});
        std::vector<xbase::Record> recs;
        for (int i = 0; i < 60; ++i) {
            xbase::Record r = m->blankRecord();
            r.set("CODICE", "ART" + std::to_string(1000 + i));
            r.set("DESCRI", "Interruttore magnetotermico " + std::to_string(i % 13 + 1) + "A");
            // Runs from -3 to 21, so the pictures also include articles with negative and with no
            // stock.
            r.set("QTA_DISP", xbase::Decimal((i * 7) % 25 - 3));
            r.set("QTA_PRENO", xbase::Decimal(20));
            r.set("POSIZIONE", "B" + std::to_string(i % 12));
            r.set("U_MIS", std::string("pz"));
            recs.push_back(r);
        }
        m->appendBatch(recs);
        auto t = xbase::Table::open(path("Dati/RICMAT.DBF"), {false, false});
        recs.clear();
        for (int i = 0; i < 300; ++i) {
            xbase::Record r = t->blankRecord();
            // Five rows to a request: 300 rows give requests 100 to 159, each with rows 001 to
            // 005.
            r.set("NUMERO_RI", xbase::Decimal(100 + i / 5));
            r.set("N_RIGA_RI", "00" + std::to_string(i % 5 + 1));
            // 11 and 60 share no factor, so the step reaches all 60 articles before it repeats.
            r.set("CODICE_RI", "ART" + std::to_string(1000 + (i * 11) % 60));
            // Same formula as the article's description above, applied to the article index, so
            // row and article agree.
            r.set("DESCRI_RI", "Interruttore magnetotermico " + std::to_string((i * 11) % 60 % 13 + 1) + "A");
            r.set("NOMINA_RI", i % 3 ? std::string("Mario Rossi") : "Prev. n. " + std::to_string(40 + i / 15));
            r.set("QTA_RICHI", xbase::Decimal(i % 6 + 1));
            // Every ninth row is fulfilled in full and, of the others, every fourth has 1
            // fulfilled. Where the request itself is 1, as with i = 12, that too is complete.
            r.set("QTA_EVASA", xbase::Decimal(i % 9 == 0 ? i % 6 + 1 : (i % 4 == 0 ? 1 : 0)));
            // The day stays within 1 to 28 and so is valid in any month.
            r.set("DATA_RI", xbase::Date::fromYmd(2026, 11, 1 + i % 28));
            r.set("ENTRO_IL", xbase::Date::fromYmd(2026, 12, 1 + i % 28));
            r.set("CLIENTE_RI", "Cliente " + std::to_string(i % 17));
            r.set("CLIENTE_CO", xbase::Decimal(7));
            recs.push_back(r);
        }
        t->appendBatch(recs);
    }
    {
        Richieste f;
        ASSERT_TRUE(f.Show());
        f.oDbfRicmat->GoTo(f.oDBBrowse1->browseModel()->recnoAt(5));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        f.grab().save(out + QStringLiteral("/richieste.png"));
        f.MenuSingolaVoceClick(f.oDBBrowse1);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        f.grab().save(out + QStringLiteral("/richieste_singola.png"));
        // Leaves the single-row entry first, since the picture was taken with it open.
        f.BtnAnnullaClick(f.oBtnAnnulla);
        // Queued ahead for the destination question that the confirmation of the whole list asks.
        boxes_.answer(0);
        f.MenuTuttoClick(f.oBtnEvasione);
        f.BtnConfTotClick(f.oBtnConfTot);
        f.Close();
    }
    // Opened after the run above, so the archive picture includes the fulfilments it made.
    ArchivioRichieste a;
    ASSERT_TRUE(a.Show());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    a.grab().save(out + QStringLiteral("/archivio_richieste.png"));
}

}  // namespace
