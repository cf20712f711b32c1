// The lookup tables form and the VAT codes: the rate of a code found by its
// exact text, deleted entries taken again, the forced VAT code of every
// article, the reference hourly price and the carrier page's states.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "kit/controls.h"
#include "common/globals.h"
#include "kit/dbbrowse.h"
#include "masterdata/tables_form.h"
#include "masterdata/vatcodes.h"
#include "service_fixture.h"

namespace masterdata::test {
namespace {

// Checks the VAT code lookup on its own, then the tables form driven by its handlers, keys and
// menu. SetUp seeds the tables and each form test calls makeForm itself, so that it can change
// records before the form reads them. Results are mostly read back through fresh opens of the
// files, which catches a value that is shown but not stored. A second open table holding a record
// lock plays another workstation, while questions and file dialogs take their answers from scripts
// set beforehand.
const QString kAspetto = QStringLiteral("Dati/Aspetto.dbf");
const QString kTipa = QStringLiteral("Dati/Tipa.Dbf");
const QString kMagazzi = QStringLiteral("Dati/Magazzi.dbf");
const QString kServizio = QStringLiteral("Dati/Servizio.dbf");

// Uses the base fixture directly, since the lookup needs the tables but no form.
TEST_F(Installazione, AVatCodesRateIsFoundByItsExactText) {
    put(QStringLiteral("Dati/Iva.Dbf"), {{"CODIVA4", xbase::Value("")}});  // a code the installation left empty
    QString error;
    const std::optional<CodiciIva> iva = LoadCodiciIva(&error);
    ASSERT_TRUE(iva) << error.toStdString();
    // The codes are held without the blanks that pad a character field, and the emptied fourth one
    // keeps its place as an empty text.
    EXPECT_EQ(iva->codes, (std::array<QString, 4>{"22", "10", "4", ""}));
    // Trailing blanks are ignored but a leading one counts. "2" and "220" fail against "22", which
    // rules out a match on the beginning of either text. The empty code finds no rate although the
    // fourth code is empty too, so an article without a code is not given that entry's rate.
    const struct {
        const char* code;
        std::optional<const char*> rate;
    } cases[] = {
        {"22", "22"},   {"10", "10"},       {"4", "4"},        {"22   ", "22"},  // stored padded
        {" 22", {}},    {"2", {}},          {"220", {}},       {"", {}},          // an empty code has no rate
        {"IVA1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<xbase::Decimal> rate = iva->rate(QString::fromLatin1(c.code));
        if (c.rate)
            EXPECT_EQ(rate, xbase::Decimal::parse(*c.rate));
        else
            EXPECT_EQ(rate, std::nullopt);
    }
}

class TablesForm : public Installazione {
protected:
    void SetUp() override {
        Installazione::SetUp();
        // The order of these appends fixes the record numbers the tests rely on: Cartoni 1, Pallet
        // 2, Sfuso 3.
        for (const char* a : {"Cartoni", "Pallet", "Sfuso"}) append(kAspetto, {{"ASPETTO", xbase::Value(a)}});
        append(kTipa, {{"TIPA", xbase::Value("Rimessa diretta")}});
        // The article table is created here with just three fields; its four records differ in VAT
        // code, and the last one has none.
        xbase::Table::create(path(kMagazzi), {{"CODICE", 'C', 15}, {"DESCRI", 'C', 50}, {"IVA", 'C', 10}});
        for (const auto& [code, iva] : std::vector<std::pair<const char*, const char*>>{
                 {"CAVO1", "10"}, {"INTERR", "4"}, {"VECCHIO", "10"}, {"LAMPADA", ""}})
            append(kMagazzi, {{"CODICE", xbase::Value(code)}, {"IVA", xbase::Value(iva)}});
        auto t = open(kMagazzi);
        // Record 3, VECCHIO, is only marked as deleted: it keeps its number and its code "10",
        // which lets the tests see whether a mass change touches deleted articles.
        t->goTo(3);
        ASSERT_TRUE(t->lockRecord());
        t->deleteRecord();
        t->unlockRecord();
    }
    // Kept out of SetUp because some tests first add a labour type or change the service record,
    // and the form must open on those values.
    void makeForm() {
        form = std::make_unique<Tabelle>();
        ASSERT_TRUE(form->Show());
        showActive(form.get());
    }
    // The form is released while the folder and program it uses still exist; the reset does
    // nothing if no form was made.
    void TearDown() override {
        form.reset();
        Installazione::TearDown();
    }
    // Gives the VAT codes in record order with the deleted article included, so its code is always
    // the third entry.
    std::vector<std::string> codesOfArticles() const {
        std::vector<std::string> out;
        auto t = open(kMagazzi);
        t->setShowDeleted(true);
        for (uint32_t r = 1; r <= t->recordCount(); ++r) out.push_back(text(kMagazzi, "IVA", r));
        return out;
    }
    // The row is a position in the grid counted from 0, not a record number. Pending events are
    // run so that the data set has followed the selection before a test looks at it.
    static void select(kit::TDBBrowse* grid, int row) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QApplication::processEvents();
    }
    std::unique_ptr<Tabelle> form;
};

TEST_F(TablesForm, OpensOnItsFirstPageWithEveryTable) {
    makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Gestione Tabelle"));
    // Asserted rather than expected, because the loop below goes through eight tabs by index.
    ASSERT_EQ(form->oTabControl1->count(), 8);
    const QStringList pages{"Aspetto esteriore dei beni", "Causale trasporto", "Vettori", "Tipo pagamenti",
                            "Tipo Esenzioni", "Mano d'opera", "Categorie merc.", "Aliquote IVA"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form->oTabControl1->tabText(i), pages[i]);
    EXPECT_EQ(form->oTabControl1->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->oListaAspetto.oBrowse);
    EXPECT_EQ(form->oListaAspetto.oBrowse->RowCount(), 3);
    EXPECT_EQ(form->oEdtCodIva[0]->text(), QStringLiteral("22"));
    EXPECT_EQ(form->oEdtValIva[3]->text().trimmed(), QStringLiteral("0,00"));
    EXPECT_EQ(form->oEdtMoRif->text().trimmed(), QStringLiteral("30,00"));
}

TEST_F(TablesForm, ADeletedAppearanceIsTakenAgainByTheNextNewOne) {
    makeForm();
    kit::TDBBrowse* grid = form->oListaAspetto.oBrowse;
    // Row 1 is the second line of the grid, hence Pallet, record 2.
    select(grid, 1);
    ASSERT_EQ(form->oDbfAspetto->Text(QStringLiteral("ASPETTO")), QStringLiteral("Pallet"));
    form->BtnEliminaAspettoClick(form->oListaAspetto.oBtnElimina);
    EXPECT_TRUE(boxes.shown.empty()) << "deleted without a question";
    // The entry leaves the grid at once, yet its record stays in the file: two rows are shown
    // while three records remain.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(form->oDbfAspetto->RecNo(), 1u) << "back on the first entry";
    EXPECT_EQ(QApplication::focusWidget(), grid);

    form->BtnNuovoAspettoClick(form->oListaAspetto.oBtnNuovo);
    // The new entry reuses the deleted record 2 instead of becoming record 4, so the count stays
    // at 3.
    EXPECT_EQ(open(kAspetto)->recordCount(), 3u) << "no record appended";
    EXPECT_EQ(form->oDbfAspetto->RecNo(), 2u);
    EXPECT_TRUE(grid->IsEditingCell());
    EXPECT_FALSE(form->oListaAspetto.oBtnNuovo->isEnabled()) << "the buttons wait for the edit";

    // What is typed in the cell is stored at once.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Scatole"));
    // Return closes the cell and writes it to the file; this page needs no separate save.
    key(editor, Qt::Key_Return, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_FALSE(grid->IsEditingCell());
    EXPECT_TRUE(form->oListaAspetto.oBtnNuovo->isEnabled());
    EXPECT_EQ(text(kAspetto, "ASPETTO", 2), "Scatole");
    auto t = open(kAspetto);
    // Deleted records are made visible first, so that record 2 can be reached whatever its mark
    // and the mark itself checked: reusing the record must also clear it.
    t->setShowDeleted(true);
    t->goTo(2);
    EXPECT_FALSE(t->deleted());
    EXPECT_EQ(grid->RowCount(), 3);
}

// Unlike the appearances, a deleted payment type is not reused: the only record is deleted, and
// the new one becomes record 2 of 2.
TEST_F(TablesForm, APaymentTypeIsAlwaysAppended) {
    makeForm();
    form->oTabControl1->setCurrentIndex(Tabelle::pTipa);
    form->BtnEliminaTipaClick(form->oListaTipa.oBtnElimina);
    form->BtnNuovoTipaClick(form->oListaTipa.oBtnNuovo);
    EXPECT_EQ(open(kTipa)->recordCount(), 2u);
    EXPECT_EQ(form->oDbfTipa->RecNo(), 2u);
}

TEST_F(TablesForm, ForzaIva1GivesEveryArticleTheFirstCodeOfTheInstallation) {
    makeForm();
    // The scripted answers are 0 for "No" and 1 for "Yes".
    boxes.answer(0);  // "No" first: nothing changes
    form->BtnForzaIvaClick(form->oBtnForzaIva);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::YesNo);
    // The question names the first VAT code, 22, and counts 3 articles: four records less the
    // deleted one.
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Questa operazione forza su tutti gli articoli il codice 22!\n"
                                                  "Records presenti in archivio: 3\n"
                                                  "Gli attuali codici IVA saranno sovrascritti, Continuare?"));
    EXPECT_EQ(codesOfArticles(), (std::vector<std::string>{"10", "4", "10", ""}));

    boxes.answer(1);
    form->BtnForzaIvaClick(form->oBtnForzaIva);
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Forzatura effettuata con successo"));
    // The code text of the first VAT code, whose rate the totals find; the deleted article is left alone.
    EXPECT_EQ(codesOfArticles(), (std::vector<std::string>{"22", "22", "10", "22"}));
}

TEST_F(TablesForm, ForzaIva1WaitsForNoOneAndChangesNothingWhileAnArticleIsLocked) {
    makeForm();
    auto other = open(kMagazzi);
    // Only record 2 is locked, yet record 1 must keep its "10" as well: the change is made on all
    // articles or on none.
    other->goTo(2);
    ASSERT_TRUE(other->lockRecord());
    boxes.answer(1);
    form->BtnForzaIvaClick(form->oBtnForzaIva);
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Archivio in uso da altro Utente"));
    EXPECT_EQ(codesOfArticles(), (std::vector<std::string>{"10", "4", "10", ""}));
    // The attempt goes through the full series of lock retries before giving up; the clock records
    // the sleeps instead of spending the time.
    EXPECT_EQ(clock.sleeps, kFullRetry);
}

// The cell editor in use, after the grid has handled what came before.
QWidget* cellEditor() {
    // Moving from one cell to the next is finished by queued events, so the focus is meaningful
    // only after they have run.
    QApplication::processEvents();
    QWidget* f = QApplication::focusWidget();
    // An item view places its cell editors inside its viewport, so the view is the editor's
    // grandparent. Focus on the grid itself or on any other field gives null, which tells callers
    // that no cell is being edited.
    return f && qobject_cast<QAbstractItemView*>(f->parentWidget() ? f->parentWidget()->parentWidget() : nullptr)
               ? f
               : nullptr;
}

TEST_F(TablesForm, ANewRowTypedAcrossItsCellsKeepsEveryValue) {
    const QString kTipiMO = QStringLiteral("Dati/Tipi_MO.Dbf");
    // This labour type takes record 1, so the one typed below is record 2, and the test can check
    // that its neighbour was not overwritten.
    append(kTipiMO, {{"CODICE_MO", xbase::Value("ELE")}, {"DESCRI_MO", xbase::Value("Elettricista")},
                     {"PREZZO_MO", xbase::Value(30)}});
    makeForm();
    form->oTabControl1->setCurrentIndex(Tabelle::pManoOpera);
    form->BtnNuovoMOClick(form->oListaMO.oBtnNuovo);
    // Code, Tab, description, Tab, price, Enter: as a user types a new labour type.
    const QStringList typed{QStringLiteral("MONT"), QStringLiteral("Montatore"), QStringLiteral("25,5")};
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // Fetched again for each cell, because Tab closes one editor and opens another.
        QWidget* editor = cellEditor();
        ASSERT_NE(editor, nullptr) << "cell " << i;
        support::typeText(editor, typed[i]);
        // Tab follows the first two values and Return the third, which ends the row.
        key(editor, i + 1 < typed.size() ? Qt::Key_Tab : Qt::Key_Return);
    }
    QApplication::processEvents();
    EXPECT_EQ(text(kTipiMO, "CODICE_MO", 2), "MONT");
    EXPECT_EQ(text(kTipiMO, "DESCRI_MO", 2), "Montatore");
    // The price is typed with a decimal comma and stored as the number 25.5.
    EXPECT_EQ(value(kTipiMO, "PREZZO_MO", 2).number(), xbase::Decimal::parse("25.5"));
    EXPECT_EQ(text(kTipiMO, "CODICE_MO", 1), "ELE");
    EXPECT_TRUE(boxes.shown.empty());

    // The current row typed across again: each value is kept and written.
    kit::TDBBrowse* grid = form->oListaMO.oBrowse;
    // The grid row is searched by its code so that the test does not depend on the order in which
    // the grid shows the records.
    int mont = -1;
    for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString().trimmed() == QLatin1String("MONT")) mont = r;
    ASSERT_GE(mont, 0);
    // Column 1 is the description: the edit starts on the current cell, and Tab then leads to the
    // price.
    grid->setCurrentIndex(grid->model()->index(mont, 1));
    form->BtnModificaMOClick(form->oListaMO.oBtnModifica);
    QWidget* editor = cellEditor();
    ASSERT_NE(editor, nullptr);
    // The old text is selected so that typing replaces it instead of adding to it.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    support::typeText(editor, QStringLiteral("Montatore capo"));
    key(editor, Qt::Key_Tab);
    editor = cellEditor();
    ASSERT_NE(editor, nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    support::typeText(editor, QStringLiteral("31"));
    key(editor, Qt::Key_Return);
    QApplication::processEvents();
    uint32_t row = 0;
    // Found by its code among the two records; a row of 0 means that the code was lost in the
    // edit.
    for (uint32_t r : {1u, 2u})
        if (text(kTipiMO, "CODICE_MO", r) == "MONT") row = r;
    ASSERT_NE(row, 0u);
    EXPECT_EQ(text(kTipiMO, "DESCRI_MO", row), "Montatore capo");
    EXPECT_EQ(value(kTipiMO, "PREZZO_MO", row).number(), xbase::Decimal(31));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TablesForm, TheReferenceHourlyPriceMustBeAboveZero) {
    // Written before the form opens, so that it starts with a price of 0 and reads 17 as the quote
    // counter.
    put(kServizio, {{"MO_RIF", xbase::Value(0)}, {"P_PREV", xbase::Value(17)}});
    makeForm();
    form->oTabControl1->setCurrentIndex(Tabelle::pManoOpera);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->oEdtMoRif) << "a price of 0 is asked for at once";

    // Neither leaving the field nor changing page gets past a price of 0.
    key(form->oEdtMoRif, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->oEdtMoRif);
    form->oTabControl1->setCurrentIndex(Tabelle::pCategorie);
    // The page change is undone: the tab control is back on the labour page although another one
    // was set.
    EXPECT_EQ(form->oTabControl1->currentIndex(), Tabelle::pManoOpera);
    // Two identical messages, one for the Tab and one for the page change.
    EXPECT_EQ(boxes.texts(), QStringList(2, QStringLiteral("Il 'Prezzo orario di riferimento'\n"
                                                            "deve avere un valore maggiore di 0")));

    // The form read 17 when it opened. Storing the price must leave this 18 alone, which would
    // fail if the whole record were written back.
    put(kServizio, {{"P_PREV", xbase::Value(18)}});  // a claim elsewhere meanwhile
    retype(form->oEdtMoRif, QStringLiteral("42,50"));
    key(form->oEdtMoRif, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), form->oEdtMoRif);
    EXPECT_EQ(value(kServizio, "MO_RIF").number(), xbase::Decimal::parse("42.50"));
    EXPECT_EQ(number(kServizio, "P_PREV"), 18) << "only the price is written";
    // An empty style sheet is the field's normal look and stands for a stored price; a price not
    // yet stored is marked by a style of its own.
    EXPECT_TRUE(form->oEdtMoRif->styleSheet().isEmpty());

    // A refused lock stores nothing and the field does not look stored.
    auto other = open(kServizio);
    other->goTop();
    ASSERT_TRUE(other->lockRecord());
    boxes.shown.clear();
    form->oEdtMoRif->setFocus();
    retype(form->oEdtMoRif, QStringLiteral("45,00"));
    key(form->oEdtMoRif, Qt::Key_Tab);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    EXPECT_EQ(value(kServizio, "MO_RIF").number(), xbase::Decimal::parse("42.50"));
    // The file still holds 42.50 while the field shows 45,00, so the mark must stay on.
    EXPECT_FALSE(form->oEdtMoRif->styleSheet().isEmpty());
    other->unlockRecord();
    form->oEdtMoRif->setFocus();
    // Nothing is retyped: leaving the field again is enough to try once more to store the 45,00 it
    // kept.
    key(form->oEdtMoRif, Qt::Key_Tab);
    EXPECT_EQ(value(kServizio, "MO_RIF").number(), xbase::Decimal::parse("45.00"));
    EXPECT_TRUE(form->oEdtMoRif->styleSheet().isEmpty());
}

TEST_F(TablesForm, TheFormStaysOpenWhileANewCarrierIsEntered) {
    makeForm();
    form->oTabControl1->setCurrentIndex(Tabelle::pVettori);
    form->BtnNuovoVettClick(form->oListaVett.oBtnNuovo);
    // A new carrier locks the form in: the first page's tab is disabled, the list is hidden, and
    // closing is refused until the entry is finished.
    EXPECT_FALSE(form->oTabControl1->isTabEnabled(Tabelle::pAspetto));
    EXPECT_FALSE(form->oListaVett.oBrowse->isVisible());
    EXPECT_FALSE(form->oBtnSalvaVett->isEnabled()) << "no business name yet";
    EXPECT_FALSE(form->Close());

    retype(form->oEdtRagSocVett, QStringLiteral("Trasporti Rapidi"));
    // The button follows the text as it is typed, without the field having to be left first.
    EXPECT_TRUE(form->oBtnSalvaVett->isEnabled());
    retype(form->oEdtCapVett, QStringLiteral("00184"));
    form->oBtnSalvaVett->click();
    EXPECT_TRUE(form->oListaVett.oBrowse->isVisible());
    EXPECT_FALSE(form->oBtnSalvaVett->isVisible());
    EXPECT_EQ(text(QStringLiteral("Dati/CORRIERI.DBF"), "RAGSOC_COR"), "Trasporti Rapidi");
    // The postal code is text, so its leading zeros must survive.
    EXPECT_EQ(text(QStringLiteral("Dati/CORRIERI.DBF"), "CAP_COR"), "00184");

    form->BtnModificaVettClick(form->oListaVett.oBtnModifica);
    EXPECT_TRUE(form->oBtnSalvaVett->isVisible());
    // The record exists already, so leaving its edit loses no new entry and the form may close.
    EXPECT_TRUE(form->Close()) << "an existing carrier's edit does not hold the form";
}

TEST_F(TablesForm, ALabourTypesPictureIsStoredWithoutItsDrive) {
    // The picture is stored in a labour type's record, so one has to exist before the form opens.
    append(QStringLiteral("Dati/Tipi_MO.Dbf"), {{"CODICE_MO", xbase::Value("ELE")}});
    makeForm();
    form->oTabControl1->setCurrentIndex(Tabelle::pManoOpera);
    support::ScriptedFileDialogs dialogs;
    dialogs.answers = {QStringLiteral("D:\\Foto\\Quadri\\quadro.png")};
    form->ImgMOLButtonDown(form->oImgMO, 5, 5);
    // Only "D:" is removed; the path keeps its leading backslash and its folders.
    EXPECT_EQ(text(QStringLiteral("Dati/Tipi_MO.Dbf"), "FOTO"), "\\Foto\\Quadri\\quadro.png");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("open"));
    EXPECT_EQ(dialogs.asked[0].caption, QStringLiteral("Seleziona immagine"));
    EXPECT_EQ(dialogs.asked[0].dir, common::CPATHIMM());
    EXPECT_EQ(dialogs.asked[0].filter, QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.png *.gif);;Tutti i file (*)"));

    // A path longer than the field is refused rather than cut into another file's name.
    dialogs.answers = {QStringLiteral("D:\\") + QString(60, QLatin1Char('x')) + QStringLiteral(".png")};
    form->ImgMOLButtonDown(form->oImgMO, 5, 5);
    // The boxes have not been cleared since the start, so the single message also shows that the
    // first picture was accepted without one. Without its drive this path is still 65 characters
    // long, and the field keeps the earlier picture.
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(text(QStringLiteral("Dati/Tipi_MO.Dbf"), "FOTO"), "\\Foto\\Quadri\\quadro.png");

    form->oMenuFotoMO->actions().front()->trigger();  // "Elimina la foto"
    // Confirms that the action triggered above was the one that removes the picture; the emptied
    // field below is its effect.
    EXPECT_EQ(form->oMenuFotoMO->actions().front()->text(), QStringLiteral("Elimina la foto"));
    EXPECT_EQ(text(QStringLiteral("Dati/Tipi_MO.Dbf"), "FOTO"), "");
}

}  // namespace
}  // namespace masterdata::test
