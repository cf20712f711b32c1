// The article form: opening, the card and how it is saved, the hand
// correction of the available quantity, the inventory, the twelve-month
// statistics and the prints.
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>

#include "common/printreport.h"
#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "report/report.h"
#include "support/workstation.h"
#include "warehouse/magazzino.h"

namespace {

using namespace warehouse;
using wtest::dec;
using wtest::Mov;
using wtest::num;

// The tests seed the tables first, then build a Magazzino, call its event handlers directly and
// read the outcome back from the tables with stored, storedText and movements, not just from the
// widgets. Rows added while the form is open need a Refresh of the data set concerned before the
// form sees them.
class MagazzinoTest : public wtest::Installation {
protected:
    // The user changes the available quantity on the card and leaves the field.
    static void typeAvailable(Magazzino& f, const char* value) {
        // Enter, value, Exit is the order focus would give. The messages about a raised or lowered
        // quantity are expected right after Exit, and a true result means the field lets the user
        // leave.
        f.DBEdit4Enter(f.oDBEdit4);
        f.oDBEdit4->setValue(num(value));
        EXPECT_TRUE(f.DBEdit4Exit(f.oDBEdit4));
    }
    // Joining the items into one string lets a single comparison check both the contents of a list
    // and their order.
    static QString itemsOf(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out.join(QLatin1Char('|'));
    }
    // The ASSERT leaves this helper, not the test that called it, so a text that is not in the
    // list is reported and the test then runs on with the old choice.
    static void choose(QComboBox* c, const QString& text) {
        // findText matches the whole text by default, so "Luce" cannot land on "Luce esterna"; it
        // gives -1 when nothing matches.
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        // The index is set from code, so the choice is committed explicitly for the combo boxes
        // that support it; the tests that follow read the data set's fields at once.
        if (auto* k = dynamic_cast<kit::Committable*>(c)) k->commit();
    }
    // Another workstation's change, through the one stock operation.
    void elsewhere(const StockMove& m) {
        // The change goes through archives of its own, opened for this call and released at its
        // end, and not through the form's data sets.
        StockArchives other;
        ASSERT_TRUE(other.change(m));
    }
    // Signed sum of an article's movements: type "A" adds and every other type subtracts, because
    // quantities are journalled without a sign. Opening stock plus this sum must equal the stored
    // quantity.
    xbase::Decimal journalOf(const std::string& code) {
        xbase::Decimal sum;
        for (const Mov& m : movements())
            if (m.codice == code) sum += m.tipo == "A" ? m.qta : -m.qta;
        return sum;
    }
};

// Opening the form does work on the tables as well as showing them, so the seed rows are chosen to
// make each effect visible: minimum orders of 0, 0 and 3, suppliers added in reverse name order,
// and a leftover consumption row.
TEST_F(MagazzinoTest, OpeningRaisesZeroMinimumOrdersEmptiesTheConsumptionTableAndFillsTheChoices) {
    addArticle({"A1", "Cavo", "1", "1", "0", "0", "0", "0"});
    addArticle({"A2", "Tubo", "1", "1", "0", "0", "0", "3"});
    addArticle({"A3", "Scatola", "1", "1", "0", "0", "0", "0"});
    addPartner(1, "F", "ZETA FORNITURE");
    addPartner(2, "C", "CLIENTE SRL");
    addPartner(3, "F", "ALFA ELETTRICA");
    addCategory("Cavi", 10, "");
    addCategory("Apparecchi", 20, "");
    {
        // Opened exclusively, inside a block of its own: the table must be closed again before the
        // form is built, since the form takes it exclusively too.
        auto t = xbase::Table::open(path("Dati/CONSUMO.DBF"), {false, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string("VECCHIO"));
        t->append(r);
    }
    Magazzino f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Gestione magazzino"));
    EXPECT_EQ(stored("A1", "MINORD"), dec("1"));
    // A minimum order already above 0 is left as it was; the zeros of A1 and A3 become 1.
    EXPECT_EQ(stored("A2", "MINORD"), dec("3"));
    EXPECT_EQ(stored("A3", "MINORD"), dec("1"));
    EXPECT_EQ(f.oDbfConsumo->table()->recordCount(), 0u);
    // This exclusive hold is what makes the second form at the end of the test fail to open the
    // same table.
    EXPECT_FALSE(f.oDbfConsumo->table()->isShared());
    // Suppliers alone, by name: the partner of kind C is left out, and ALFA comes first although
    // it was added last.
    EXPECT_EQ(itemsOf(f.oDBComboBox1), QStringLiteral("ALFA ELETTRICA|ZETA FORNITURE"));
    EXPECT_EQ(itemsOf(f.oDBComboBox4), QStringLiteral("22|10|4|ESENTE"));
    // The categories are sorted by name and not by their number, which would put Cavi (10) before
    // Apparecchi (20).
    EXPECT_EQ(itemsOf(f.oDBComboBox3), QStringLiteral("Apparecchi|Cavi"));
    EXPECT_EQ(f.oDBBrwMagazzi->RowCount(), 3);
    // The card stays disabled until a new article or an edit is started.
    EXPECT_FALSE(f.oGrpScheda->isEnabled());
    QStringList captions;
    for (QLabel* l : f.oGrpScheda->findChildren<QLabel*>()) captions << l->text();
    for (const char* c : {"Codice articolo fornitore", "Q.tà disponibile", "Scorta Minima:", "Minimo Ordinabile:",
                          "Posizione in mag.:", "IVA articolo:", "Q.tà da ordinare", "File foto"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
    // Checked before the second form is built, because that one does raise a message.
    EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(QLatin1Char('|')).toStdString();

    // A second workstation's article form finds the consumption table taken.
    Magazzino second;
    EXPECT_FALSE(second.oDbfConsumo->lOpen());
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Archivio in uso da altro Utente")));
}

// A form laid out larger than the screen must be brought within it without pushing its buttons out
// of reach.
TEST_F(MagazzinoTest, OpensWithinTheScreenWithItsButtonsInSight) {
    addArticle({"A1", "Cavo", "1", "1", "0", "0", "0", "0"});
    Magazzino f;  // laid out for 1260 x 760, larger than the test screen
    ASSERT_TRUE(f.Show());
    const QRect area = kit::AvailableArea(&f);
    // A guard on the test itself: on a screen at least 1260 wide the layout would fit anyway and
    // the checks below would prove nothing.
    ASSERT_LT(area.width(), 1260);
    // frameGeometry includes the title bar and borders, so the window frame has to fit as well as
    // the contents.
    EXPECT_TRUE(area.contains(f.frameGeometry()));
    for (QWidget* b : std::initializer_list<QWidget*>{f.oBtnBmp1, f.oBtnBmp2, f.oBtnBmp3, f.oBtnStampa}) {
        // mapTo gives the position in the form's coordinates even when the button sits inside
        // another container, which its own geometry would not.
        const QRect at(b->mapTo(&f, QPoint(0, 0)), b->size());
        EXPECT_TRUE(f.rect().contains(at)) << b->objectName().toStdString();
    }
    f.Close();
}

// A1 and A2 carry the same numbers except the available quantity, 4 against 20. With 4 there are 7
// to order; with 20 the need is more than covered and the field shows 0, not a negative number.
TEST_F(MagazzinoTest, ShowsTheQuantityToOrderTheRateAndTheAvailabilityColour) {
    wtest::Art a{"A1", "Cavo", "4", "1", "3", "2", "10"};
    a.iva = "10";
    addArticle(a);
    addArticle({"A2", "Tubo", "20", "1", "3", "2", "10"});
    Magazzino f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("A1"));
    EXPECT_EQ(f.oEditDaOrdinare->text(), QStringLiteral("7,0"));
    EXPECT_EQ(f.oLblAliquota->text(), QStringLiteral("10"));
    select(f, QStringLiteral("A2"));
    EXPECT_EQ(f.oEditDaOrdinare->text(), QStringLiteral("0,0"));
    EXPECT_EQ(f.oLblAliquota->text(), QStringLiteral("0"));
    // The second argument picks the row, whatever article is selected. A1 is green although it has
    // 7 to order, so a quantity above zero is enough for that colour.
    EXPECT_EQ(f.DBBrwMagazziDrawRow(nullptr, 1), kit::RowState::Green);
    // Added behind the form's back with a quantity of -2, hence the Refresh before its row is
    // asked for.
    addArticle({"A3", "Vuoto", "-2"});
    f.oDbfMagazzi->Refresh();
    EXPECT_EQ(f.DBBrwMagazziDrawRow(nullptr, 3), kit::RowState::Red);
}

// The journal row belongs to the save, not to leaving the field. The test cancels once, then
// raises 5 to 8, then lowers 8 to 6, and counts the movements after each step.
TEST_F(MagazzinoTest, AHandCorrectionIsJournalledWhenTheCardIsSavedAndCancellingLeavesNone) {
    addArticle({"A1", "Cavo unipolare", "5", "2"});
    Magazzino f;
    ASSERT_TRUE(f.Show());

    // Opens the selected article's card for editing; the data set is in its Edit state until save
    // or cancel.
    f.BtnBmp3Click(f.oBtnBmp3);
    typeAvailable(f, "8");
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("E' stata aumentata la disponibilità il movimento verrà registrato"));
    EXPECT_TRUE(movements().empty());  // not when the field is left
    f.BtnAnnullaClick(f.oBtnAnnulla);
    EXPECT_TRUE(movements().empty());
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("5"));

    f.BtnBmp3Click(f.oBtnBmp3);
    typeAvailable(f, "8");
    // A second pass through the field with the same value must not double the correction: one
    // movement of 3 is expected, not two.
    typeAvailable(f, "8");  // entered and left again without a change
    f.BtnSalvaClick(f.oBtnSalva);
    ASSERT_EQ(movements().size(), 1u);
    const Mov m = movements()[0];
    EXPECT_EQ(m.tipo, "A");
    // The difference between the stored and the typed quantity, 8 - 5 = 3. At the purchase price
    // of 2 the amount is 6.
    EXPECT_EQ(m.qta, dec("3"));
    EXPECT_EQ(m.prezzo, dec("2"));
    EXPECT_EQ(m.importo, dec("6"));
    EXPECT_EQ(m.cliente, "FORZATURA");
    EXPECT_EQ(m.stato, "MM");
    EXPECT_EQ(m.oper, "9999");
    EXPECT_EQ(m.descri, "Cavo unipolare");
    EXPECT_EQ(m.data, QDate::currentDate());
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("8"));
    // The stock value follows the new quantity in the same save: 8 x 2 = 16.
    EXPECT_EQ(stored("A1", "VALORE"), dec("16"));
    EXPECT_FALSE(f.oGrpScheda->isEnabled());

    f.BtnBmp3Click(f.oBtnBmp3);
    typeAvailable(f, "6");
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("E' stata diminuita la disponibilità il movimento verrà registrato"));
    f.BtnSalvaClick(f.oBtnSalva);
    ASSERT_EQ(movements().size(), 2u);
    // A lowered quantity is journalled as type "V" with a positive 2; the direction is in the
    // type, not in the sign.
    EXPECT_EQ(movements()[1].tipo, "V");
    EXPECT_EQ(movements()[1].qta, dec("2"));
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("6"));
}

// While a card is open its quantities can go stale. The save therefore has to work from the stored
// row, and overwrite the available quantity just when the user typed one.
TEST_F(MagazzinoTest, SavingTakesTheQuantitiesAsStoredNowNotAsTheCardReadThem) {
    addArticle({"A1", "Cavo", "5", "2", "1"});
    Magazzino f;
    ASSERT_TRUE(f.Show());

    // Only the description typed: what other workstations did meanwhile stays.
    f.BtnBmp3Click(f.oBtnBmp3);
    f.oDBEdit3->setValue(QStringLiteral("Cavo rosso"));
    // 5 - 2 leaves 3 in stock, worth 3 x 2 = 6, and the request of 3 takes QTA_PRENO from 1 to 4.
    // The request adds no movement, so one row is expected in the journal.
    elsewhere(StockMove::UnloadToRecipient(QStringLiteral("A1"), dec("2"), QStringLiteral("ROSSI"), QDate::currentDate()));
    elsewhere(StockMove::RequestSent(QStringLiteral("A1"), dec("3")));
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(storedText("A1", "DESCRI"), "Cavo rosso");
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("3"));
    EXPECT_EQ(stored("A1", "QTA_PRENO"), dec("4"));
    EXPECT_EQ(stored("A1", "VALORE"), dec("6"));
    EXPECT_EQ(movements().size(), 1u);  // only the other workstation's unload

    // The available quantity typed: it is stored, and journalled against what is stored now.
    f.BtnBmp3Click(f.oBtnBmp3);
    typeAvailable(f, "10");
    // The card was read at 3, and this unload brings the stored quantity to 2 before the save. The
    // typed 10 is stored and the movement is 10 - 2 = 8; against the card's stale 3 it would have
    // been 7.
    elsewhere(StockMove::UnloadToRecipient(QStringLiteral("A1"), dec("1"), QStringLiteral("ROSSI"), QDate::currentDate()));
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("10"));
    ASSERT_EQ(movements().size(), 3u);
    EXPECT_EQ(movements()[2].qta, dec("8"));
    // The journal explains the stock: -2 - 1 + 8 = 5, and 5 + 5 = 10.
    EXPECT_EQ(dec("5") + journalOf("A1"), stored("A1", "QTA_DISP"));
}

// When the partners cannot be read, the supplier's code cannot be looked up again; saving another
// field must then keep the stored name and code as they are.
TEST_F(MagazzinoTest, APartnerTableThatCannotBeOpenedNeverClearsTheSupplier) {
    addPartner(7, "F", "ELETTRO SPA");
    addPartner(9, "F", "ROSSI FORNITURE");
    wtest::Art a{"A1", "Cavo"};
    a.fornito = "ELETTRO SPA";
    a.fornCod = 7;
    addArticle(a);
    {
        // The form still opens and edits articles with this table refused, and reports the refusal
        // in a message.
        const auto peer = support::holdOpen(path("Dati/ANAGRA.DBF"), false);  // the partner form holds it
        ASSERT_TRUE(peer);
        Magazzino f;
        ASSERT_TRUE(f.Show());
        EXPECT_FALSE(f.oDbfAnagra->lOpen());
        EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Archivio in uso da altro Utente")));
        f.BtnBmp3Click(f.oBtnBmp3);
        f.oDBEdit3->setValue(QStringLiteral("Cavo nero"));
        f.BtnSalvaClick(f.oBtnSalva);
        EXPECT_EQ(storedText("A1", "DESCRI"), "Cavo nero");
        EXPECT_EQ(storedText("A1", "FORNITO"), "ELETTRO SPA");
        EXPECT_EQ(stored("A1", "FORN_COD"), dec("7"));
        // The peer has to let go of the table before the second form below opens it, or that form
        // would be refused too.
        peer->send('Q');
        EXPECT_EQ(peer->join(), 0);
    }
    // With the partners open the code follows the chosen name.
    Magazzino f;
    ASSERT_TRUE(f.Show());
    f.BtnBmp3Click(f.oBtnBmp3);
    choose(f.oDBComboBox1, QStringLiteral("ROSSI FORNITURE"));
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(storedText("A1", "FORNITO"), "ROSSI FORNITURE");
    EXPECT_EQ(stored("A1", "FORN_COD"), dec("9"));
}

// The first exit tries a code already in the table, the second a free one. From there the card is
// filled and saved as a new article.
TEST_F(MagazzinoTest, ANewArticleIsRefusedOnAnExistingCodeAndJournalsItsAvailableQuantity) {
    addArticle({"A1", "Cavo"});
    Magazzino f;
    ASSERT_TRUE(f.Show());

    f.BtnBmp1Click(f.oBtnBmp1);
    // There is nothing to save under until a code has been typed, so the button waits for it.
    EXPECT_FALSE(f.oBtnSalva->isEnabled());
    f.oDBEdit1->setText(QStringLiteral("A1"));
    EXPECT_TRUE(f.oBtnSalva->isEnabled());
    // A false result keeps the user in the field; the insert goes on and the code can be
    // corrected.
    EXPECT_FALSE(f.DBEdit1Exit(f.oDBEdit1));
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("Codice già esistente"));
    EXPECT_EQ(f.oDbfMagazzi->state(), kit::DataSetState::Insert);

    f.oDBEdit1->setValue(QStringLiteral("N1"));
    EXPECT_TRUE(f.DBEdit1Exit(f.oDBEdit1));
    f.oDBEdit3->setValue(QStringLiteral("Interruttore"));
    f.oDBEditPrezzoA->setValue(num("1.5"));
    typeAvailable(f, "12");
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(f.oDbfMagazzi->state(), kit::DataSetState::Browse);
    EXPECT_EQ(storedText("N1", "DESCRI"), "Interruttore");
    EXPECT_EQ(stored("N1", "QTA_DISP"), dec("12"));
    // 12 pieces at 1.5 each.
    EXPECT_EQ(stored("N1", "VALORE"), dec("18"));
    // A new card starts with photo type 2; type 1 is what the category radio button stores.
    EXPECT_EQ(stored("N1", "TIPO_FOTO"), dec("2"));
    EXPECT_EQ(stored("N1", "MINORD"), dec("1"));  // left at 0 on the card
    // The opening quantity counts as a correction from 0 to 12, so the journal accounts for the
    // stock of a new article from its first piece.
    ASSERT_EQ(movements().size(), 1u);
    EXPECT_EQ(movements()[0].codice, "N1");
    EXPECT_EQ(movements()[0].tipo, "A");
    EXPECT_EQ(movements()[0].qta, dec("12"));
    EXPECT_EQ(movements()[0].cliente, "FORZATURA");
    EXPECT_EQ(f.oDBBrwMagazzi->RowCount(), 2);
}

// A save that cannot lock the row must be all or nothing: no article change, no movement, and the
// typed card kept for another try.
TEST_F(MagazzinoTest, ARefusedLockAtSaveKeepsTheCardAsTypedAndWritesNothing) {
    addArticle({"A1", "Cavo", "5", "2"});
    quickLocks();
    Magazzino f;
    ASSERT_TRUE(f.Show());
    f.BtnBmp3Click(f.oBtnBmp3);
    typeAvailable(f, "9");
    {
        // Taken after the card was opened and typed in, so it is the save that meets the lock.
        const auto peer = support::holdRecordLock(path("Dati/Magazzi.dbf"));
        ASSERT_TRUE(peer);
        f.BtnSalvaClick(f.oBtnSalva);
        EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Record bloccato da un altro utente")));
        EXPECT_EQ(f.oDbfMagazzi->state(), kit::DataSetState::Edit);
        // The typed 9 is still on the card, while the table still holds 5.
        EXPECT_EQ(f.oDBEdit4->Value().value<xbase::Decimal>(), dec("9"));
        EXPECT_TRUE(movements().empty());
        EXPECT_EQ(stored("A1", "QTA_DISP"), dec("5"));
        peer->send('Q');
        EXPECT_EQ(peer->join(), 0);
    }
    f.BtnSalvaClick(f.oBtnSalva);  // tried again
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("9"));
    ASSERT_EQ(movements().size(), 1u);
    // The refused attempt left no trace: one movement, 9 - 5 = 4.
    EXPECT_EQ(movements()[0].qta, dec("4"));
}

// Answer 0 declines the question and keeps the row; answer 1 deletes it. With no article left,
// edit and delete have nothing to act on, while adding stays possible.
TEST_F(MagazzinoTest, DeletingAsksAndTheEmptyListDisablesItsButtons) {
    addArticle({"A1", "Cavo"});
    Magazzino f;
    ASSERT_TRUE(f.Show());
    boxes_.answer(0);
    f.BtnBmp2Click(f.oBtnBmp2);
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("Vuoi cancellare l'articolo selezionato?"));
    EXPECT_EQ(f.oDBBrwMagazzi->RowCount(), 1);
    boxes_.answer(1);
    f.BtnBmp2Click(f.oBtnBmp2);
    EXPECT_EQ(f.oDBBrwMagazzi->RowCount(), 0);
    EXPECT_FALSE(f.oBtnBmp2->isEnabled());
    EXPECT_FALSE(f.oBtnBmp3->isEnabled());
    EXPECT_TRUE(f.oBtnBmp1->isEnabled());
}

// One category name begins with the other and the longer was added first, so a lookup by the
// beginning of the name would give "Luce" the order 9 instead of 5.
TEST_F(MagazzinoTest, ChoosingACategorySetsThePrintOrderAndThePictureOnlyFromACategoryPicture) {
    addCategory("Luce esterna", 9, "Foto\\esterna.png");
    addCategory("Luce", 5, "Foto\\luce.png");
    addArticle({"A1", "Plafoniera"});
    Magazzino f;
    ASSERT_TRUE(f.Show());
    f.BtnBmp3Click(f.oBtnBmp3);
    f.oDBEditFoto->setValue(QStringLiteral("Foto\\mia.png"));
    // With the article's own picture selected, choosing a category changes the print order but
    // leaves the photo path alone.
    f.oRadioArticolo->setChecked(true);
    choose(f.oDBComboBox3, QStringLiteral("Luce"));
    EXPECT_EQ(f.oDbfMagazzi->Num(QStringLiteral("ORD_DI_STA")), dec("5"));
    EXPECT_EQ(f.oDbfMagazzi->Text(QStringLiteral("FOTO")), QStringLiteral("Foto\\mia.png"));
    // With the category's picture selected, the next choice replaces the path as well, and the
    // save records type 1.
    f.oRadioCategoria->setChecked(true);
    choose(f.oDBComboBox3, QStringLiteral("Luce esterna"));
    EXPECT_EQ(f.oDbfMagazzi->Num(QStringLiteral("ORD_DI_STA")), dec("9"));
    EXPECT_EQ(f.oDbfMagazzi->Text(QStringLiteral("FOTO")), QStringLiteral("Foto\\esterna.png"));
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(storedText("A1", "CATEGORIA"), "Luce esterna");
    EXPECT_EQ(stored("A1", "TIPO_FOTO"), dec("1"));
}

// A value of 7, which no quantity times price here gives, is planted in A1 and A3, so a
// recalculated row can be told from an untouched one.
TEST_F(MagazzinoTest, TheInventoryRevaluesPricedArticlesAndAsksAboutThoseWithoutAPrice) {
    addArticle({"A1", "Senza prezzo", "3", "0"});
    addArticle({"A2", "Senza prezzo", "4", "0"});
    addArticle({"A3", "Con prezzo", "4", "2"});
    for (const char* c : {"A1", "A3"}) {
        // Opened exclusively and closed at the end of each pass, before the next pass and the form
        // need the table.
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {false, false});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == c) {
                t->put("VALORE", dec("7"));
                t->flush();
            }
    }
    Magazzino f;
    ASSERT_TRUE(f.Show());
    QString seen;
    boxes_.answer(0);
    f.MenuStampaItem3Click(f.oMenuStampaItem3);
    // The count is right-aligned in ten characters. It covers A1 and A2, the two articles with a
    // price of 0.
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("         2 Articoli sono senza Prezzo acquisto! Vuoi stampare ?"));
    // The revaluation comes before the question: 4 x 2 = 8 is stored even though the print was
    // declined.
    EXPECT_EQ(stored("A3", "VALORE"), dec("8"));
    EXPECT_EQ(stored("A1", "VALORE"), dec("7"));  // kept: no price
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());
    EXPECT_FALSE(f.oGrpElabora->isVisible());

    boxes_.answer(1);
    // Has to be set up before the click, because the preview is modal and the handler does not
    // return until it is closed.
    support::closeNextModal(&seen);
    f.MenuStampaItem3Click(f.oMenuStampaItem3);
    EXPECT_FALSE(seen.isEmpty());  // the preview was shown
    EXPECT_EQ(f.oDbfMagazzi->Order(), 1);
}

// The movements are placed just inside and just outside the window, with a zero quantity and
// another article among them, so that each exclusion changes a total if it fails.
TEST_F(MagazzinoTest, TheStatisticsCountTwelveMonthsOfLoadsAndUnloadsOfTheArticle) {
    addArticle({"A1", "Cavo", "10", "2"});
    addArticle({"A2", "Tubo", "10", "2"});
    // Read once and reused, so that all the dates of the test count from the same day.
    const QDate today = QDate::currentDate();
    addMovement("A1", "A", "2", "3", today.addDays(-365));  // counted
    addMovement("A1", "A", "5", "3", today.addDays(-366));  // a day too early
    addMovement("A1", "V", "4", "3.5", today);
    addMovement("A1", "A", "0", "3", today);  // no quantity
    addMovement("A2", "A", "9", "3", today);  // another article
    addMovement("A2", "V", "1", "0", today);
    Magazzino f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("A1"));
    f.Acquisti();
    kit::TDbfDataSet* c = f.oDbfConsumo;
    ASSERT_EQ(c->RecCount(), 1u);
    c->GoTop();
    static const char* const kMonths[12] = {"GEN", "FEB", "MAR", "APR", "MAG", "GIU",
                                            "LUG", "AGO", "SET", "OTT", "NOV", "DIC"};
    // The month is taken from the load's own date because it may differ from today's: 365 days
    // before 29 February 2024 is 1 March 2023. The field name is the month's abbreviation plus
    // _ACQ for loads or _VEN for unloads.
    const QString loadMonth = QString::fromLatin1(kMonths[today.addDays(-365).month() - 1]) + QStringLiteral("_ACQ");
    const QString unloadMonth = QString::fromLatin1(kMonths[today.month() - 1]) + QStringLiteral("_VEN");
    EXPECT_EQ(c->Text(QStringLiteral("CODICE")), QStringLiteral("A1"));
    EXPECT_EQ(c->Num(loadMonth), dec("2"));
    EXPECT_EQ(c->Num(unloadMonth), dec("4"));
    EXPECT_EQ(c->Num(QStringLiteral("QTA_ACQ")), dec("2"));
    EXPECT_EQ(c->Num(QStringLiteral("QTA_VEN")), dec("4"));
    // Quantity times price: 2 x 3 = 6 loaded and 4 x 3.5 = 14 unloaded. Divided by the quantities
    // they give back the average prices 3 and 3.5.
    EXPECT_EQ(c->Num(QStringLiteral("TOT_ACQ")), dec("6"));
    EXPECT_EQ(c->Num(QStringLiteral("TOT_VEN")), dec("14"));
    EXPECT_EQ(c->Num(QStringLiteral("PREZZO_A")), dec("3"));
    EXPECT_EQ(c->Num(QStringLiteral("PREZZO_V")), dec("3.5"));
    EXPECT_TRUE(f.oLblAcquisti1->text().startsWith(QStringLiteral("Data attuale : ") + kit::FormatDate(today) +
                                                   QStringLiteral(" Trovati: ")));

    // No chosen loads: an average purchase price of 0, and the month totals start again.
    select(f, QStringLiteral("A2"));
    addMovement("A2", "A", "1", "3", today.addDays(-400));
    f.oDbfMovime->Refresh();
    f.Acquisti();
    c->GoTop();
    // Still one row: the figures of A1 were replaced by those of A2, not added to.
    EXPECT_EQ(c->RecCount(), 1u);
    // Today's load of 9 alone; the one of 400 days ago is out of the window.
    EXPECT_EQ(c->Num(QStringLiteral("QTA_ACQ")), dec("9"));
    EXPECT_EQ(c->Num(QStringLiteral("PREZZO_V")), dec("0"));
}

// printedText gives a report's text, so the test can look for titles, totals and the order of the
// rows without comparing pages.
TEST_F(MagazzinoTest, ThePrintsShowTheArticlesTheInventoryAndTheCard) {
    wtest::Art a{"A1", "Cavo unipolare", "10", "2.5"};
    a.fornito = "ELETTRO SPA";
    addArticle(a);
    addArticle({"B2", "Tubo corrugato", "4", "1.25"});
    addArticle({"C3", "Anello", "0", "0"});
    addMovement("A1", "A", "6", "2.5", QDate::currentDate());
    Magazzino f;
    ASSERT_TRUE(f.Show());

    // The form's own print previews, in the order chosen, which stays.
    QString seen;
    support::closeNextModal(&seen);
    f.MenuStampaItem2Click(f.oMenuStampaItem2);
    EXPECT_FALSE(seen.isEmpty());
    // The print by description switches the list to that order and leaves it there afterwards.
    EXPECT_EQ(f.oDbfMagazzi->OrderName(f.oDbfMagazzi->Order()), QStringLiteral("DESCRI"));
    EXPECT_TRUE(f.oBtnBmp1->isEnabled());

    const QString list = printedText(&f, "Magazzino1", "Magazzino");
    EXPECT_TRUE(list.contains(QStringLiteral("Elenco articoli di magazzino")));
    // In description order: Anello, Cavo, Tubo.
    EXPECT_LT(list.indexOf(QStringLiteral("Anello")), list.indexOf(QStringLiteral("Cavo unipolare")));
    EXPECT_LT(list.indexOf(QStringLiteral("Cavo unipolare")), list.indexOf(QStringLiteral("Tubo corrugato")));
    // The article with no stock and no price is counted too.
    EXPECT_TRUE(list.contains(QStringLiteral("Totale articoli: 3")));

    f.oDbfMagazzi->SetOrder(1);
    const QString inventory = printedText(&f, "Inventario1", "Inventario");
    EXPECT_TRUE(inventory.contains(QStringLiteral("Inventario di magazzino")));
    // The inventory total: 10 x 2.5 = 25 and 4 x 1.25 = 5; the third article adds 0.
    EXPECT_TRUE(inventory.contains(QStringLiteral("30,00")));  // 25 + 5
    EXPECT_TRUE(inventory.contains(QStringLiteral("2,50000")));

    select(f, QStringLiteral("A1"));
    // Run first because the card prints the twelve-month figures, which this call works out for
    // the selected article.
    f.Acquisti();
    const QString card = printedText(&f, "SchedaMagazzino1", "SchedaMag");
    EXPECT_TRUE(card.contains(QStringLiteral("Scheda articolo di magazzino")));
    EXPECT_TRUE(card.contains(QStringLiteral("Cavo unipolare")));
    EXPECT_TRUE(card.contains(QStringLiteral("ELETTRO SPA")));
    EXPECT_TRUE(card.contains(QStringLiteral("Acquisti e vendite degli ultimi dodici mesi")));
    EXPECT_TRUE(card.contains(QStringLiteral("15,00")));  // 6 x 2.5 loaded
    EXPECT_TRUE(card.contains(QStringLiteral("Dicembre")));
}

// Printing from an open card drops what was typed: the 50 is neither stored nor journalled, and
// the form is back in its list mode.
TEST_F(MagazzinoTest, TheCardPrintLeavesTheCardLikeCancelling) {
    addArticle({"A1", "Cavo", "5", "2"});
    Magazzino f;
    ASSERT_TRUE(f.Show());
    f.BtnBmp3Click(f.oBtnBmp3);
    typeAvailable(f, "50");
    QString seen;
    support::closeNextModal(&seen);
    f.BtnBmp4Click(f.oBtnBmp4);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(f.oDbfMagazzi->state(), kit::DataSetState::Browse);
    EXPECT_FALSE(f.oGrpScheda->isEnabled());
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());
    EXPECT_EQ(stored("A1", "QTA_DISP"), dec("5"));
    EXPECT_TRUE(movements().empty());
    // The print worked out the statistics itself; the test did not call Acquisti.
    EXPECT_EQ(f.oDbfConsumo->RecCount(), 1u);
}

// FOTO follows the rule of every picture path: the chosen file without its
// drive letter, from its first separator; what the quote rows and prints copy
// from it finds the file. A card kept by an older build, relative to the
// program folder, still shows its picture.
TEST_F(MagazzinoTest, APictureIsChosenOnlyOnTheCardAndStoredWithoutItsDrive) {
    // The two scripted answers are a path that fits the field and one of 68 characters that does
    // not. The test then follows the accepted path through save, resolution and removal.
    addArticle({"A1", "Plafoniera"});
    // A short folder: the whole path must fit the 50 characters of FOTO.
    QTemporaryDir pictures(QDir::tempPath() + QStringLiteral("/f"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString file = pictures.path() + QStringLiteral("/lampada.png");
    ASSERT_TRUE(img.save(file));
    QDir(dir_.path()).mkpath(QStringLiteral("Foto"));
    ASSERT_TRUE(img.save(dir_.path() + QStringLiteral("/Foto/lampada.png")));
    support::ScriptedFileDialogs dialogs;
    dialogs.answers = {file, QStringLiteral("/srv/archivio/immagini/prodotti/illuminazione/plafoniere/lampada.png")};
    Magazzino f;
    ASSERT_TRUE(f.Show());
    f.Image1Click(f.oImage1, 1, 1);
    EXPECT_TRUE(dialogs.asked.empty());  // not in list mode
    f.BtnBmp3Click(f.oBtnBmp3);
    f.Image1Click(f.oImage1, 1, 1);
    EXPECT_EQ(f.oDbfMagazzi->Text(QStringLiteral("FOTO")), kit::WithoutDrive(file));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, QStringLiteral("Seleziona immagine"));
    EXPECT_EQ(dialogs.asked[0].dir, f.cPathImm);
    EXPECT_EQ(dialogs.asked[0].filter, QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.png *.gif)"));
    EXPECT_FALSE(f.oImage1->pixmap().isNull());
    f.Image1Click(f.oImage1, 1, 1);  // a path the field cannot hold
    EXPECT_TRUE(boxes_.texts().last().startsWith(QStringLiteral("Il percorso della foto supera i 50 caratteri")));
    // A refused path leaves the earlier choice in place instead of storing a cut one.
    EXPECT_EQ(f.oDbfMagazzi->Text(QStringLiteral("FOTO")), kit::WithoutDrive(file));
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(storedText("A1", "FOTO"), kit::toTable(kit::WithoutDrive(file)));
    // What is stored must lead back to the very file that was chosen.
    EXPECT_EQ(kit::StoredFilePath(QString::fromStdString(storedText("A1", "FOTO"))), file);
    f.BtnBmp3Click(f.oBtnBmp3);
    f.MenuEliminaFotoClick(f.oMenuEliminaFoto);
    EXPECT_TRUE(f.oImage1->pixmap().isNull());
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_EQ(storedText("A1", "FOTO"), "");
    // The backslash and the different case are resolved against the program folder and the names
    // really on disk.
    EXPECT_EQ(kit::StoredFilePath(QStringLiteral("foto\\LAMPADA.png")), dir_.path() + QStringLiteral("/Foto/lampada.png"))
        << "as an older card kept it";
}

}  // namespace
