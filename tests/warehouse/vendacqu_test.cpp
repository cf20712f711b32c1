// Manual load and unload: the unload to a recipient with its movement and
// pending document row, the purchase without order, a refused article lock
// that leaves every table as it was, and the form's checks.
#include <QComboBox>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "support/faults.h"
#include "support/workstation.h"
#include "warehouse/caricoscarico.h"
#include "warehouse/vendacqu.h"
#include "xbase/intent.h"

namespace {

using namespace warehouse;
using wtest::dec;
using wtest::Mov;

// A pending row as stored.
struct Row {
    // Field order is part of the contract: rows() fills a Row by position, so a field added or
    // moved here must be added or moved in its list too.
    long long cliente = 0;
    std::string codice, descri, um, iva;
    xbase::Decimal qta, prezzo, importo;
    // All three stay 0 in a row that an unload has just written; the cases below check this.
    long long nDoc = 0, nFatt = 0, commessa = 0;
    bool fatturare = false, mo = false, ex = false;
};

// Gives each test its own installation with three articles, chosen by stock: CAVO with 10 on hand,
// VUOTO with 0 and NEG with -2. Of the two partners, 7 is the recipient in unload(), and 9 sorts
// first by name in the form's list.
class LoadUnloadTest : public wtest::Installation {
protected:
    // The base SetUp has to run first because the later steps write into the directory and tables
    // it prepares. Articles come before setListPrice(), which changes only records that already
    // exist.
    void SetUp() override {
        wtest::Installation::SetUp();
        support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/salesdocs.json")));
        wtest::Art a{"CAVO", "Cavo unipolare 1,5", "10", "1.2"};
        a.iva = "22";
        addArticle(a);
        // The list price differs from the unit cost of 1.2 on purpose, so a movement valued at
        // cost and a pending row valued at list price cannot be mistaken for each other. For 4
        // units the movement amounts to 4.8 and the row to 10.
        setListPrice("CAVO", "2.5", "mt");
        addArticle(wtest::Art{"VUOTO", "Articolo esaurito", "0", "3"});
        addArticle(wtest::Art{"NEG", "Articolo sotto zero", "-2", "3"});
        addPartner(7, "C", "ROSSI SPA");
        addPartner(9, "F", "BIANCHI SRL");
    }
    // Walks the whole article table and changes each record whose code matches. An unknown code
    // changes nothing and raises no failure.
    void setListPrice(const char* code, const char* price, const char* um) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        for (t->goTop(); !t->eof(); t->skip()) {
            // Stored text is padded with blanks to the field width, so it is trimmed before the
            // comparison.
            if (xbase::trimRight(t->get("CODICE").text()) != code) continue;
            // A failed ASSERT returns from this helper only, not from its caller. It still counts
            // as a fatal failure, so when SetUp is the caller GoogleTest does not run the test
            // body.
            ASSERT_TRUE(t->lockRecord());
            t->put("PREZZO_L", dec(price));
            t->put("U_MIS", std::string(um));
            t->unlockRecord();
        }
    }
    // Opens the table anew on each call, so the result is what has reached the file and not what a
    // form or a Tables object holds in memory.
    std::vector<Row> rows() {
        std::vector<Row> out;
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, true});
        auto txt = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
        auto n = [&](const char* f) { return t->get(f).number(); };
        for (t->goTop(); !t->eof(); t->skip())
            out.push_back({n("CODICE_DE").toLongLong(), txt("CODICE_DOC"), txt("DESCRI_DOC"), txt("UM_DOC"),
                           txt("P_IVARIGA"), n("QTA_DOC"), n("PREZZO_DOC"), n("IMPORTO_DO"),
                           n("N_DOC").toLongLong(), n("N_FATT").toLongLong(), n("N_COMMESSA").toLongLong(),
                           t->get("FATTURARE").logical(), t->get("FLAG_MO").logical(), t->get("FLAG_EX").logical()});
        return out;
    }
    // Whole-file content for before and after comparisons. A file that cannot be opened gives an
    // empty array.
    QByteArray bytes(const char* rel) {
        QFile f(QString::fromStdString(path(rel)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Recipient and date are fixed because the checks expect exactly partner 7, ROSSI SPA and 3
    // June 2024. The quantity is passed as text so that it becomes an exact decimal.
    static Scarico unload(const char* code, const char* q) {
        return Scarico{QString::fromLatin1(code), dec(q), 7, QStringLiteral("ROSSI SPA"), QDate(2024, 6, 3)};
    }

    // The tables as the form opens them.
    struct Tables {
        // Must stay the first member: members are initialised in declaration order, and the
        // initialisers below hand this object to the constructors as owner. For the same reason
        // the two data sources come before the data sets that use them.
        QObject owner;
        kit::TNtxDataSource* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
        kit::TNtxDataSource* ddt = new kit::TNtxDataSource(&owner, QStringLiteral("Ddt"));
        kit::TDbfDataSet* magazzi = new kit::TDbfDataSet(&owner, dati, QStringLiteral("Magazzi.dbf"));
        kit::TDbfDataSet* movime = new kit::TDbfDataSet(&owner, dati, QStringLiteral("MOVIME.DBF"));
        kit::TDbfDataSet* righe = new kit::TDbfDataSet(&owner, ddt, QStringLiteral("RigheDdt.dbf"));
        Tables() {
            for (kit::TDbfDataSet* d : {magazzi, movime, righe}) d->setOpen(true);
        }
    };
};

// One unload of CAVO, starting from 10 on hand. Movement and row are separate flags because a
// quantity of 0 writes the row but no movement.
struct UnloadCase {
    const char* name;
    const char* q;
    EsitoCaricoScarico esito;
    const char* dispAfter;
    bool movement;
    bool row;
};

// GoogleTest builds a new fixture for each case, so every case starts again from 10 on hand and
// from empty journal and row tables.
class UnloadCases : public LoadUnloadTest, public ::testing::WithParamInterface<UnloadCase> {};

TEST_P(UnloadCases, StockMovementAndPendingRow) {
    const UnloadCase& c = GetParam();
    Tables t;
    const RisultatoCaricoScarico r = ScaricoADestinatario(*t.magazzi, t.movime, t.righe, unload("CAVO", c.q));
    EXPECT_EQ(r.esito, c.esito);
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec(c.dispAfter));
    // The stock value has to follow the quantity at the unchanged unit cost: 6 left gives 7.2, and
    // a refused unload keeps 10 at 12.
    EXPECT_EQ(stored("CAVO", "VALORE"), dec(c.dispAfter) * dec("1.2"));
    const std::vector<Mov> mv = movements();
    // An ASSERT and not an EXPECT, because the checks below index mv[0] and must not run on an
    // empty list.
    ASSERT_EQ(mv.size(), c.movement ? 1u : 0u);
    if (c.movement) {
        EXPECT_EQ(mv[0].tipo, "V");
        EXPECT_EQ(mv[0].qta, dec(c.q));
        // The journal values the unload at the article's cost, not at the list price that the
        // pending row carries.
        EXPECT_EQ(mv[0].prezzo, dec("1.2"));
        EXPECT_EQ(mv[0].importo, dec(c.q) * dec("1.2"));
        EXPECT_EQ(mv[0].cliente, "ROSSI SPA");
        EXPECT_EQ(mv[0].stato, "SF");
        EXPECT_EQ(mv[0].oper, "9999");
        EXPECT_EQ(mv[0].data, QDate(2024, 6, 3));
    }
    const std::vector<Row> rs = rows();
    ASSERT_EQ(rs.size(), c.row ? 1u : 0u);
    if (c.row) {
        const Row& w = rs[0];
        EXPECT_EQ(w.cliente, 7);
        EXPECT_EQ(w.codice, "CAVO");
        EXPECT_EQ(w.descri, "Cavo unipolare 1,5");
        EXPECT_EQ(w.um, "mt");
        EXPECT_EQ(w.iva, "22");
        EXPECT_EQ(w.qta, dec(c.q));
        EXPECT_EQ(w.prezzo, dec("2.5"));
        // Quantity times list price, so 4 at 2.5 gives 10. With quantity 0 the row is still
        // written, with amount 0.
        EXPECT_EQ(w.importo, dec(c.q) * dec("2.5"));
        EXPECT_EQ(w.nDoc, 0);
        EXPECT_EQ(w.nFatt, 0);
        EXPECT_EQ(w.commessa, 0);
        EXPECT_FALSE(w.fatturare || w.mo || w.ex);
    }
}

// The cases sit on the limits of the allowed range, 0 to the 10 on hand, both included: 10 empties
// the stock, while 11 and -1 are refused with nothing written. The names become test name
// suffixes, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Unload, UnloadCases,
    ::testing::Values(UnloadCase{"FourAtListPrice", "4", EsitoCaricoScarico::Fatto, "6", true, true},
                      UnloadCase{"ExactlyWhatIsOnHand", "10", EsitoCaricoScarico::Fatto, "0", true, true},
                      UnloadCase{"OneMoreThanOnHand", "11", EsitoCaricoScarico::NonAmmesso, "10", false, false},
                      UnloadCase{"ZeroLeavesOnlyTheRow", "0", EsitoCaricoScarico::Fatto, "10", false, true},
                      UnloadCase{"Negative", "-1", EsitoCaricoScarico::NonAmmesso, "10", false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoadUnloadTest, AnArticleLockedElsewhereLeavesEveryTableAsItWas) {
    quickLocks();
    // Record 1 is CAVO, the first article that SetUp adds. Another holder of its lock makes the
    // change of stock fail.
    const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"), 1);
    ASSERT_TRUE(peer);
    // Taken before the tables are opened. Comparing raw bytes also catches a changed header or an
    // appended record, which reading single fields could miss.
    const QByteArray articles = bytes("Dati/Magazzi.dbf"), journal = bytes("Dati/MOVIME.DBF"),
                     docRows = bytes("Ddt/RigheDdt.dbf");
    {
        Tables t;
        const RisultatoCaricoScarico r = ScaricoADestinatario(*t.magazzi, t.movime, t.righe, unload("CAVO", "4"));
        EXPECT_EQ(r.esito, EsitoCaricoScarico::StockRifiutato);
        EXPECT_EQ(r.stock.status, StockStatus::LockRefused);
        // The purchase goes through the same article record, so the same lock must stop it as
        // well.
        const RisultatoCaricoScarico p = AcquistoSenzaOrdine(*t.magazzi, t.movime, QStringLiteral("CAVO"), dec("3"), {});
        EXPECT_EQ(p.esito, EsitoCaricoScarico::StockRifiutato);
    }
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Record bloccato da un altro utente")));
    // The peer is told to end and waited for before the files are read again, so the comparison
    // runs with the lock holder gone and this test's own tables closed.
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_EQ(bytes("Dati/Magazzi.dbf"), articles);
    EXPECT_EQ(bytes("Dati/MOVIME.DBF"), journal);
    EXPECT_EQ(bytes("Ddt/RigheDdt.dbf"), docRows);
}

// Both refusals have to come before the first write. If the closed row table were noticed only
// after the stock change, CAVO would be left at 6 with no pending row.
TEST_F(LoadUnloadTest, WithoutTheDocumentRowsNothingIsUnloaded) {
    Tables t;
    t.righe->setOpen(false);
    const RisultatoCaricoScarico r = ScaricoADestinatario(*t.magazzi, t.movime, t.righe, unload("CAVO", "4"));
    EXPECT_EQ(r.esito, EsitoCaricoScarico::NonAperto);
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("10"));
    EXPECT_TRUE(movements().empty());
    Scarico nobody = unload("CAVO", "4");
    nobody.destinatario = 0;
    // Reopened so that the missing recipient is the only reason left to refuse; otherwise the
    // result would again be NonAperto.
    ASSERT_TRUE(t.righe->setOpen(true));
    EXPECT_EQ(ScaricoADestinatario(*t.magazzi, t.movime, t.righe, nobody).esito, EsitoCaricoScarico::SenzaDestinatario);
    EXPECT_TRUE(rows().empty());
}

TEST_F(LoadUnloadTest, APurchaseWithoutOrder) {
    // TUBO starts with 1 on hand at cost 2 and with 5 in ORDINATO. Buying 6 gives 7 on hand, worth
    // 14.
    addArticle(wtest::Art{"TUBO", "Tubo corrugato", "1", "2", "0", "5"});
    Tables t;
    const QDate yesterday = QDate::currentDate().addDays(-1);
    ASSERT_TRUE(AcquistoSenzaOrdine(*t.magazzi, t.movime, QStringLiteral("TUBO"), dec("6"), yesterday));
    EXPECT_EQ(stored("TUBO", "QTA_DISP"), dec("7"));
    EXPECT_EQ(stored("TUBO", "VALORE"), dec("14"));
    // A purchase without order must leave the quantity in ORDINATO alone.
    EXPECT_EQ(stored("TUBO", "ORDINATO"), dec("5"));
    ASSERT_EQ(movements().size(), 1u);
    EXPECT_EQ(movements()[0].tipo, "A");
    EXPECT_EQ(movements()[0].cliente, "Acquisto senza ordine");
    EXPECT_EQ(movements()[0].data, yesterday);
    // A quantity of 0 succeeds without adding a movement. The zero unload differs: it still leaves
    // a pending row.
    EXPECT_TRUE(AcquistoSenzaOrdine(*t.magazzi, t.movime, QStringLiteral("TUBO"), dec("0"), yesterday));
    EXPECT_EQ(movements().size(), 1u);
    EXPECT_TRUE(rows().empty());
}

// ---------------------------------------------------------------- an unload killed half-way

class KilledUnloadTest : public LoadUnloadTest {
protected:
    void SetUp() override {
        LoadUnloadTest::SetUp();
        // The stock is large because the tests below unload 4 again and again in one installation;
        // 1000 is enough for 250 unloads.
        addArticle(wtest::Art{"BOBINA", "Bobina di cavo", "1000", "1"});
        setListPrice("BOBINA", "2.5", "mt");
    }
    // An unload of 4 killed at write `step` of its run; true when the kill came.
    bool unloadKilledAt(long step) {
        support::FaultVfs vfs;
        // Set before the tables are opened, so that all their file access passes through the fault
        // layer and is counted.
        xbase::Engine::global().setVfs(vfs);
        bool killed = false;
        {
            Tables t;
            // Opening the tables may already have written, so the step is added to the count so
            // far. If 3 writes were made, step 2 sets the kill at 5. Setting this before Tables
            // exists would make the steps count the opening too.
            vfs.faults.crashAtWrite = vfs.faults.writes + step;
            ScaricoADestinatario(*t.magazzi, t.movime, t.righe, unload("BOBINA", "4"));
            // Read while the tables are still open, so that a write made on closing cannot pass
            // for a kill of the unload itself.
            killed = vfs.faults.crashed();
        }  // the run is gone: its locks with it
        // Restored after the tables have closed and before vfs goes out of scope. The checks that
        // follow use the same global engine and need the real files.
        xbase::Engine::global().setVfs(xbase::Vfs::posix());
        return killed;
    }
    // An intent file that is still there stands for a change not yet completed, so an empty list
    // means that nothing is left to recover.
    QStringList intentsIn(const char* folder) {
        return QDir(QString::fromStdString(path(folder))).entryList({QStringLiteral("*.int")});
    }
    // Every unload so far whole: its article change, its movement and its pending row.
    void expectEveryUnloadWhole(const xbase::Decimal& purchased) {
        // Call this only after recovery or a later change of the article; straight after a kill
        // the three tables may still disagree. It ties the row count to the movement count, and
        // the stock to the movements, so a part missing from any one of them shows up.
        const std::vector<Row> r = rows();
        long long unloads = 0;
        for (const Mov& m : movements())
            if (m.codice == "BOBINA" && m.tipo == "V") {
                ++unloads;
                EXPECT_EQ(m.qta, dec("4"));
            }
        EXPECT_EQ(unloads, static_cast<long long>(r.size()));
        // With 1 purchased and 2 unloads this expects 1000 + 1 - 8 = 993. Purchases are passed in
        // because the loop above counts only movements of type V.
        EXPECT_EQ(stored("BOBINA", "QTA_DISP"), dec("1000") + purchased - dec("4") * xbase::Decimal(unloads));
        for (const Row& row : r) {
            EXPECT_EQ(row.cliente, 7);
            EXPECT_EQ(row.codice, "BOBINA");
            EXPECT_EQ(row.qta, dec("4"));
            EXPECT_EQ(row.importo, dec("10"));
        }
        EXPECT_TRUE(intentsIn("Dati").isEmpty());
    }
};

TEST_F(KilledUnloadTest, KilledAtAnyWriteTheArticleTheMovementAndThePendingRowAreAllThereOrNone) {
    xbase::Decimal purchased;
    size_t before = 0;
    // The number of writes in an unload is not fixed here. The step grows until it lies beyond the
    // last write, when the unload runs whole and the loop ends.
    for (long step = 0;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        const bool killed = unloadKilledAt(step);
        // Every other step the program's start finds it, otherwise the next change of the article.
        if (step % 2 == 0) {
            xbase::recoverIntents(path("Dati"));
        } else {
            Tables next;
            EXPECT_TRUE(AcquistoSenzaOrdine(*next.magazzi, next.movime, QStringLiteral("BOBINA"), dec("1"), {}));
            purchased += dec("1");
        }
        expectEveryUnloadWhole(purchased);
        const size_t now = rows().size();
        // One attempt may add one row or none. Two would mean that recovery had repeated an unload
        // that was already complete.
        EXPECT_LE(now, before + 1);
        before = now;
        if (!killed) break;
    }
    EXPECT_GE(before, 2u);  // some killed unloads were completed, and the last ran whole
}

// Looks for the one state that matters here, stock already reduced and row still missing, and then
// checks that recovery alone supplies the row. The steps before it are recovered and checked as
// well, so the search goes on from a consistent state.
TEST_F(KilledUnloadTest, TheProgramsStartCompletesAnUnloadKilledBeforeItsPendingRow) {
    // The first kill that leaves the article written and the row in Ddt/ not yet.
    xbase::Decimal onHand = dec("1000");
    size_t rowsBefore = 0;
    for (long step = 0;; ++step) {
        SCOPED_TRACE("killed at write " + std::to_string(step));
        ASSERT_TRUE(unloadKilledAt(step)) << "no kill left the pending row to the intent";
        // Leaves the loop before any recovery has run, so the half-done state is still on disk for
        // the checks below.
        if (stored("BOBINA", "QTA_DISP") == onHand - dec("4")) break;
        ASSERT_EQ(stored("BOBINA", "QTA_DISP"), onHand);  // the article not written yet
        xbase::recoverIntents(path("Dati"));
        expectEveryUnloadWhole(dec("0"));
        // Recovery may have completed the unload of this step, so both baselines are read again.
        // After one completion the next target is 992 and no longer 996.
        onHand = stored("BOBINA", "QTA_DISP");
        rowsBefore = rows().size();
    }
    ASSERT_EQ(rows().size(), rowsBefore);
    ASSERT_FALSE(intentsIn("Dati").isEmpty());
    // The return value counts the intents completed: exactly the one left by the last kill.
    EXPECT_EQ(xbase::recoverIntents(path("Dati")), 1);
    expectEveryUnloadWhole(dec("0"));
    EXPECT_EQ(rows().size(), rowsBefore + 1);
}

// ---------------------------------------------------------------- the form

class VendAcquTest : public LoadUnloadTest {
protected:
    static void typeRecipient(VendAcqu& f, const QString& name) {
        // Sets the text as typing would, then lets the form handle any queued events before the
        // caller looks at the button or at COD_DEST.
        f.oCombobox1->setEditText(name);
        QApplication::processEvents();
    }
};

TEST_F(VendAcquTest, OpensWithTheOperatorAndEveryPartnerAndNoGroup) {
    VendAcqu f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Gestione Carico Scarico - Operatore : Mario Rossi"));
    EXPECT_FALSE(f.oGrpScheda->isEnabled());
    EXPECT_FALSE(f.oGrpCarico->isVisible());
    EXPECT_FALSE(f.oGrpScarico->isVisible());
    EXPECT_EQ(f.oCombobox1->count(), 2);
    // The list is sorted by name, not by code or order of entry: BIANCHI SRL was added second and
    // comes first. As the first entry it also supplies the initial COD_DEST of 9.
    EXPECT_EQ(f.oCombobox1->itemText(0), QStringLiteral("BIANCHI SRL"));
    EXPECT_EQ(f.COD_DEST, 9);
    EXPECT_EQ(f.oDbfMagazzi->Text(QStringLiteral("CODICE")), QStringLiteral("CAVO"));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(VendAcquTest, SaveStaysOffUntilTheNameIsExactlyOnePartner) {
    VendAcqu f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("CAVO"));
    // The answer has to be queued before the double click, because the question is asked and
    // answered inside that call.
    boxes_.answer(0);  // "Vendita"
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    ASSERT_TRUE(f.oGrpScarico->isVisible());
    // The article list is locked while a group is open, so the chosen article cannot change under
    // the entry. Saving or cancelling unlocks it again.
    EXPECT_FALSE(f.oDBBrwMagazzi->isEnabled());

    typeRecipient(f, QStringLiteral("ROSSI"));  // a beginning is no name
    EXPECT_FALSE(f.oBtnSalvaV->isEnabled());
    // Leaving the field is allowed even though the name is unknown; the message and the disabled
    // save button do the guarding. The quantity fields differ and return false for a bad value.
    EXPECT_TRUE(f.Combobox1Exit(f.oCombobox1));
    EXPECT_EQ(boxes_.texts().back(), QStringLiteral("Codice non trovato"));
    EXPECT_EQ(f.COD_DEST, 9);  // as last found
    f.oMaskEdit2->setValue(QVariant::fromValue(dec("4")));
    f.BtnSalvaVClick(f.oBtnSalvaV);  // off: not even a forced click writes
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("10"));

    typeRecipient(f, QStringLiteral("ROSSI SPA"));
    EXPECT_TRUE(f.oBtnSalvaV->isEnabled());
    EXPECT_EQ(f.COD_DEST, 7);
    f.BtnSalvaVClick(f.oBtnSalvaV);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].cliente, 7);
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("6"));
    EXPECT_FALSE(f.oGrpScarico->isVisible());
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());
}

TEST_F(VendAcquTest, TwoPartnersOfOneNameAreNoRecipient) {
    // Added before the form is shown, so the name stands for both 7 and 11 when the list is read.
    // The form must not pick one of them, so saving stays off even though the name matches
    // exactly.
    addPartner(11, "C", "ROSSI SPA");
    VendAcqu f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("CAVO"));
    boxes_.answer(0);
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    typeRecipient(f, QStringLiteral("ROSSI SPA"));
    EXPECT_FALSE(f.oBtnSalvaV->isEnabled());
    f.Combobox1Exit(f.oCombobox1);
    EXPECT_TRUE(boxes_.texts().back().contains(QStringLiteral("Più anagrafiche")));
}

TEST_F(VendAcquTest, QuantityChecks) {
    VendAcqu f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("CAVO"));
    boxes_.answer(0);
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    // Both ends of the range are allowed: all 10 on hand, and 0.
    for (const char* q : {"10", "0"}) {
        f.oMaskEdit2->setValue(QVariant::fromValue(dec(q)));
        EXPECT_TRUE(f.MaskEdit2Exit(f.oMaskEdit2)) << q;
    }
    f.oMaskEdit2->setValue(QVariant::fromValue(dec("11")));
    EXPECT_FALSE(f.MaskEdit2Exit(f.oMaskEdit2));
    EXPECT_EQ(boxes_.texts().back(), QStringLiteral("Valore non ammesso"));
    // Cancelling closes the unload and frees the list, which the next selection needs.
    f.BtnAnnuallaAClick(f.oBtnAnnuallaA);
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());

    // A negative stock can be chosen, but only 0 passes.
    select(f, QStringLiteral("NEG"));
    boxes_.answer(0);
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    ASSERT_TRUE(f.oGrpScarico->isVisible());
    f.oMaskEdit2->setValue(QVariant::fromValue(dec("1")));
    EXPECT_FALSE(f.MaskEdit2Exit(f.oMaskEdit2));
    f.BtnAnnuallaAClick(f.oBtnAnnuallaA);

    // Nothing on hand: no unload.
    select(f, QStringLiteral("VUOTO"));
    boxes_.answer(0);
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    // The refusal comes right after the choice of a sale, before the group opens, so no quantity
    // can be entered and the list stays enabled.
    EXPECT_EQ(boxes_.texts().back(), QStringLiteral("ATTENZIONE! Il codice selezionato non è disponibile"));
    EXPECT_FALSE(f.oGrpScarico->isVisible());
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());

    // A purchase: below 0 is refused, 6 is booked.
    select(f, QStringLiteral("VUOTO"));
    // The same article with nothing on hand can still be bought, since the stock check applies to
    // sales only.
    boxes_.answer(1);  // "Acquisto"
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    ASSERT_TRUE(f.oGrpCarico->isVisible());
    f.oMaskEdit1->setValue(QVariant::fromValue(dec("-1")));
    EXPECT_FALSE(f.MaskEdit1Exit(f.oMaskEdit1));
    f.oMaskEdit1->setValue(QVariant::fromValue(dec("6")));
    EXPECT_TRUE(f.MaskEdit1Exit(f.oMaskEdit1));
    f.BtnSalvaAClick(f.oBtnSalvaA);
    EXPECT_EQ(stored("VUOTO", "QTA_DISP"), dec("6"));
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());
    EXPECT_TRUE(rows().empty());
}

TEST_F(VendAcquTest, AnEmptyPartnerListLeavesTheListUsable) {
    {
        // The inner block closes the table again before the form opens it.
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {false, false});
        t->zap();
    }
    VendAcqu f;
    ASSERT_TRUE(f.Show());
    // Compares the whole list, so showing the form must raise this message once and no other.
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Anagrafe clienti/fornitori vuota")});
    select(f, QStringLiteral("CAVO"));
    boxes_.answer(0);
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    // A sale needs a recipient, so with no partners it is refused with the same message and the
    // form goes back to the usable list.
    EXPECT_EQ(boxes_.texts().back(), QStringLiteral("Anagrafe clienti/fornitori vuota"));
    EXPECT_FALSE(f.oGrpScarico->isVisible());
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());
}

}  // namespace
