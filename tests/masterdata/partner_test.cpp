// The partner form: the code claimed only at the first save, the kinds and
// filters, the exclusive hold on the partner table, deleting with the
// destinations, the destinations themselves, and the list and card prints.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "masterdata/anagrafe.h"
#include "partner_fixture.h"
#include "report/preview.h"
#include "report/report.h"
#include "xbase/error.h"

namespace {

using masterdata::Anagrafe;
using support::pdfLines;
using support::whenShown;

// Reads column 0 of the grid's model, so the result has the filter and sort order the user sees,
// unlike stored(), which goes to the table.
QStringList names(kit::TDBBrowse* b) {
    QStringList out;
    for (int r = 0; r < b->model()->rowCount(); ++r) out << b->model()->index(r, 0).data().toString().trimmed();
    return out;
}

// The partners stored, read through the form's own handle (the form holds the
// table exclusively), as "code kind name" in record order.
QStringList stored(Anagrafe& f) {
    QStringList out;
    xbase::Table* t = f.oDbfAnagra->table();
    // The table is null when the form could not open it; the caller then gets an empty list, the
    // same as for an empty table.
    if (!t) return out;
    // The form and its grid share this handle. Its filter, scope, order and position are saved
    // first and put back after the walk, otherwise the check itself would change what the form
    // shows next.
    const xbase::TableState st = t->saveState();
    t->clearFilter();
    t->clearScope();
    // Order 0 means no index, so records come in the order they were appended and not by name.
    t->setOrder(0);
    for (t->goTop(); !t->eof(); t->skip())
        out << QStringLiteral("%1 %2 %3")
                   .arg(t->get("CODICE_AN").number().toLongLong())
                   .arg(kit::fromTable(xbase::trimRight(t->get("TIPO_AN").text())),
                        kit::fromTable(xbase::trimRight(t->get("RAGSOC_AN").text())));
    t->restoreState(st);
    return out;
}

bool LNUOVO() { return kit::ProcessValues::get(QStringLiteral("LNUOVO")).toBool(); }

class PartnerForm : public partnertest::Installation {
protected:
    // A print shown in the preview, exported from it to `file`.
    void exportPreviewTo(const QString& file) {
        // Call this before triggering the print: both the file choice and the reaction to the
        // preview must be in place when the window appears. The tests call it again for each
        // print.
        report::Report::setSaveDialog([file](QWidget*, const QString&) { return file; });
        whenShown<report::PreviewWindow>([](report::PreviewWindow* w) {
            w->action(QStringLiteral("export"))->trigger();
            w->reject();
        });
    }
    void TearDown() override {
        // Clears the class-wide replacement even when a test stops at a failed assertion, so no
        // later test writes to this one's path.
        report::Report::setSaveDialog({});
        Installation::TearDown();
    }
};

// Round 0 starts a partner and abandons it; round 1 starts another and leaves it open for the save
// after the loop. Both rounds are offered code 1, because the abandoned one did not move the
// counter. The save then stores 1 and moves the counter to 2.
TEST_F(PartnerForm, NewPartnerAbandonedUsesNoNumberAndTheSaveClaimsIt) {
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Anagrafe Clienti"));
    EXPECT_EQ(f.oGrpScheda->title(), QStringLiteral("Scheda Cliente"));
    EXPECT_EQ(kit::ProcessValues::get(QStringLiteral("CTIPO")).toString(), QStringLiteral("Clienti"));
    EXPECT_FALSE(f.oGrpScheda->isEnabled());
    EXPECT_FALSE(f.oBtnElimina->isEnabled()) << "nothing to delete in an empty list";
    EXPECT_FALSE(f.oBtnModifica->isEnabled());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        f.oBtnNuovo->click();
        ASSERT_TRUE(f.inModifica());
        EXPECT_TRUE(LNUOVO());
        EXPECT_TRUE(f.oChkAttiva->isChecked()) << "a new partner starts active";
        EXPECT_EQ(f.oGetCodice->text(), QStringLiteral("1"));  // proposed, not claimed
        EXPECT_FALSE(f.oGetCodice->isEnabled());
        EXPECT_FALSE(f.oTabAnagrafe->isTabEnabled(1));  // destinations once the partner exists
        EXPECT_FALSE(f.oBrowse->isEnabled());
        EXPECT_FALSE(f.oBtnNuovo->isEnabled());
        EXPECT_FALSE(f.oBtnSalva->isEnabled());  // no name yet
        // A name of blanks counts as no name, so the save button has to stay disabled.
        f.oGetRagSoc->setValue(QStringLiteral("   "));
        EXPECT_FALSE(f.oBtnSalva->isEnabled());
        f.oGetRagSoc->setValue(QStringLiteral("Bianchi Impianti"));
        EXPECT_TRUE(f.oBtnSalva->isEnabled());
        if (round == 0) {
            f.oBtnAnnulla->click();
            EXPECT_FALSE(f.inModifica());
            EXPECT_FALSE(LNUOVO());
            EXPECT_TRUE(f.oTabAnagrafe->isTabEnabled(1));
            // The counter and the table are both checked, since an abandoned entry could use up a
            // number without leaving a record.
            EXPECT_EQ(nextCode(), 1);
            EXPECT_TRUE(stored(f).isEmpty());
        }
    }
    f.oBtnSalva->click();
    EXPECT_FALSE(f.inModifica());
    EXPECT_FALSE(LNUOVO());
    EXPECT_EQ(stored(f), QStringList{QStringLiteral("1 C Bianchi Impianti")});
    EXPECT_EQ(nextCode(), 2);
    EXPECT_EQ(f.oGetCodice->text(), QStringLiteral("1"));
    EXPECT_EQ(names(f.oBrowse), QStringList{QStringLiteral("Bianchi Impianti")});
    EXPECT_TRUE(f.oTabAnagrafe->isTabEnabled(1));
    EXPECT_TRUE(f.oDbfAnagra->Bool(QStringLiteral("ATTIVA")));
    EXPECT_TRUE(f.oBtnElimina->isEnabled());
    EXPECT_TRUE(f.oBtnModifica->isEnabled());
    // Delete and edit depend on the kind shown: the stored customer does not count once the empty
    // supplier list is selected.
    f.oRadioFornitori->click();  // no suppliers yet
    EXPECT_FALSE(f.oBtnElimina->isEnabled());
    EXPECT_FALSE(f.oBtnModifica->isEnabled());
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
}

// The code shown during entry is a proposal. The counter reads 5 when the entry starts, another
// handle moves it to 7, and the save must take 7 and leave 8. Storing the proposed 5 could clash
// with a partner numbered elsewhere in the meantime.
TEST_F(PartnerForm, TheCodeIsTheCounterAtTheSaveAndTheKindTheOneShown) {
    {
        auto s = open(QStringLiteral("Dati/Servizio.dbf"));
        s->goTop();
        // The counter record is locked before it is written and unlocked after, and the block
        // closes the handle so that the form's own claim finds the record free.
        ASSERT_TRUE(s->lockRecord());
        s->put("P_ANAGRA", xbase::Decimal(5));
        s->unlockRecord();
    }
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    f.oRadioFornitori->click();
    EXPECT_EQ(f.tipo(), masterdata::TipoAnagrafica::Fornitori);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Anagrafe Fornitori"));
    EXPECT_EQ(f.oGrpScheda->title(), QStringLiteral("Scheda Fornitore"));
    EXPECT_EQ(kit::ProcessValues::get(QStringLiteral("CTIPO")).toString(), QStringLiteral("Fornitori"));
    f.oBtnNuovo->click();
    EXPECT_EQ(f.oGetCodice->text(), QStringLiteral("5"));
    f.oGetRagSoc->setValue(QStringLiteral("Elettroforniture Nord"));
    {
        // Another workstation numbers two partners meanwhile.
        auto s = open(QStringLiteral("Dati/Servizio.dbf"));
        s->goTop();
        ASSERT_TRUE(s->lockRecord());
        s->put("P_ANAGRA", xbase::Decimal(7));
        s->unlockRecord();
    }
    f.oBtnSalva->click();
    EXPECT_EQ(stored(f), QStringList{QStringLiteral("7 F Elettroforniture Nord")});
    EXPECT_EQ(nextCode(), 8);
    // The field is refreshed from the proposed 5 to the code really given.
    EXPECT_EQ(f.oGetCodice->text(), QStringLiteral("7"));
    EXPECT_EQ(names(f.oBrowse), QStringList{QStringLiteral("Elettroforniture Nord")});
    // The record was stored with kind F because suppliers were selected, so it must be absent from
    // the other two lists.
    f.oRadioClienti->click();
    EXPECT_TRUE(names(f.oBrowse).isEmpty());
    f.oRadioProfessionisti->click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Anagrafe Professionisti"));
    EXPECT_EQ(f.oGrpScheda->title(), QStringLiteral("Scheda Professionista"));
    EXPECT_TRUE(names(f.oBrowse).isEmpty());
}

// The counter is claimed before anything is written, so a refused claim must leave no record, no
// used number and the typed values still in the form. Once the lock is gone the same entry is
// saved with a second click, without retyping.
TEST_F(PartnerForm, RefusedClaimWritesNothingAndKeepsTheEntry) {
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    f.oBtnNuovo->click();
    f.oGetRagSoc->setValue(QStringLiteral("Verdi & Figli"));
    f.oGetLoc->setValue(QStringLiteral("Bergamo"));
    {
        auto s = open(QStringLiteral("Dati/Servizio.dbf"));
        s->goTop();
        // The lock lasts until s is closed at the end of the block. The save retries under the
        // fixture's lock policy and then gives up with a message.
        ASSERT_TRUE(s->lockRecord());  // the service record held by another workstation
        f.oBtnSalva->click();
        EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
        EXPECT_TRUE(f.inModifica());
        EXPECT_TRUE(LNUOVO());
        EXPECT_EQ(f.oGetRagSoc->text(), QStringLiteral("Verdi & Figli"));
        EXPECT_EQ(f.oGetLoc->text(), QStringLiteral("Bergamo"));
        EXPECT_TRUE(f.oBtnSalva->isEnabled());
        // No destinations for a partner that does not exist yet.
        EXPECT_FALSE(f.oTabAnagrafe->isTabEnabled(1));
        // stored() reads through the form's own handle, so a half-written record would be seen
        // here.
        EXPECT_TRUE(stored(f).isEmpty());
    }
    // Read after the block, once the lock is released: the counter still gives 1, which the second
    // save then uses.
    EXPECT_EQ(nextCode(), 1);
    f.oBtnSalva->click();
    EXPECT_EQ(stored(f), QStringList{QStringLiteral("1 C Verdi & Figli")});
    EXPECT_EQ(nextCode(), 2);
    EXPECT_FALSE(f.inModifica());
}

// Typed filter text must be matched as a literal start of the name, whatever characters it holds.
// An apostrophe would end a quoted string if the text were pasted into a filter expression, and
// names such as D'Amico need one.
TEST_F(PartnerForm, FiltersTakeNamesWithApostrophesAsValues) {
    addPartner(1, "C", QStringLiteral("D'Amico Impianti"));
    addPartner(2, "C", QStringLiteral("Rossi Mario"));
    addPartner(3, "C", QStringLiteral("D'Angelo Luce"));
    addPartner(4, "F", QStringLiteral("D'Amico Forniture"));
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    // The list is sorted by name, so code 3 (D'Angelo) comes before code 2 (Rossi); the supplier
    // with code 4 is left out.
    EXPECT_EQ(names(f.oBrowse), (QStringList{"D'Amico Impianti", "D'Angelo Luce", "Rossi Mario"}));
    f.oChkFiltri->click();
    EXPECT_TRUE(f.oBrowse->filterBar());
    // Each case gives the typed text and the names expected under customers and under suppliers.
    // "D'" finds two customers and one supplier. The last two texts look like pieces of a
    // condition: read as code, ".OR. .T." would be true for every record, so the expected result
    // is an empty list.
    struct Case {
        const char* typed;
        QStringList customers, suppliers;
    } cases[] = {
        {"D'Am", {"D'Amico Impianti"}, {"D'Amico Forniture"}},
        {"D'", {"D'Amico Impianti", "D'Angelo Luce"}, {"D'Amico Forniture"}},
        {"Rossi", {"Rossi Mario"}, {}},
        {"x' .OR. .T. .OR. 'x", {}, {}},
        {"' = '", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The previous case ended on suppliers, so the kind is set back first. The filter is typed
        // once, under customers, and must still hold after the switch to suppliers.
        f.oRadioClienti->click();
        f.oBrowse->setFilterText(0, QString::fromUtf8(c.typed));
        ASSERT_TRUE(f.oBrowse->applyFilterBar());
        EXPECT_EQ(names(f.oBrowse), c.customers);
        f.oRadioFornitori->click();
        EXPECT_EQ(names(f.oBrowse), c.suppliers);
    }
    // A filter text that broke an expression would show up as an error box, so none may have
    // appeared.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();

    // "Annulla" clears the name filter and switches the bar off.
    f.oRadioClienti->click();
    f.oBrowse->setFilterText(0, QStringLiteral("D'Am"));
    f.oBrowse->applyFilterBar();
    // Edit is entered with a filter active; the filter switch is locked while editing, and
    // cancelling has to bring back the full list of three customers, not the filtered one.
    f.oBtnModifica->click();
    EXPECT_FALSE(f.oChkFiltri->isEnabled());
    f.oBtnAnnulla->click();
    EXPECT_FALSE(f.oChkFiltri->isChecked());
    EXPECT_FALSE(f.oBrowse->filterBar());
    EXPECT_EQ(f.oBrowse->filterText(0), QString());
    EXPECT_EQ(names(f.oBrowse), (QStringList{"D'Amico Impianti", "D'Angelo Luce", "Rossi Mario"}));
}

// Covers both directions: the form cannot open while somebody else has the table, and nobody else
// can open it while the form is shown.
TEST_F(PartnerForm, HoldsThePartnerTableExclusively) {
    addPartner(1, "C", QStringLiteral("Rossi Mario"));
    addDestination(1, QStringLiteral("Cantiere Via Po"));
    {
        // Even a shared handle is enough to refuse the form's exclusive open. It stays open until
        // the end of the block, and the form, declared later, is destroyed first.
        auto other = open(QStringLiteral("Dati/ANAGRA.DBF"));  // another form anywhere
        Anagrafe f;
        ASSERT_TRUE(f.Show());
        // Two boxes come in a fixed order: the data error that names the file, then the form's own
        // message that the archive is in use.
        ASSERT_EQ(boxes_.shown.size(), 2u);
        EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::DataError);
        EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("ANAGRA.DBF"))) << boxes_.shown[0].text.toStdString();
        EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("Archivio in uso da altro Utente"));
        EXPECT_FALSE(f.oDbfAnagra->lOpen());
        // The destinations table is opened independently and succeeds. Its grid is still empty
        // although a destination for code 1 exists, because there is no current partner to select
        // it by.
        EXPECT_TRUE(f.oDbfDeNe->lOpen());
        EXPECT_TRUE(names(f.oBrowse).isEmpty());
        EXPECT_EQ(f.oBrowseDest->RowCount(), 0);
        // Without the partner table these actions have nothing to work on, so the form shows but
        // leaves them disabled.
        for (QWidget* w : std::initializer_list<QWidget*>{f.oBtnNuovo, f.oBtnModifica, f.oBtnElimina, f.oBtnStampa})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    // boxes_ collects over the whole test, so it is emptied before the second form is checked for
    // silence.
    boxes_.shown.clear();
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(names(f.oBrowse), QStringList{QStringLiteral("Rossi Mario")});
    try {
        // Opening throws when the table is held, so the failure line after it is reached just when
        // the open wrongly succeeds. The catch then checks that the reason was Busy and not some
        // other error.
        open(QStringLiteral("Dati/ANAGRA.DBF"));
        ADD_FAILURE() << "opened while the partner form holds it";
    } catch (const xbase::Error& e) {
        EXPECT_EQ(e.code(), xbase::ErrorCode::Busy);
    }
    // The form object still exists here, so closing it, not destroying it, has to release the
    // table.
    f.Close();
    EXPECT_NO_THROW(open(QStringLiteral("Dati/ANAGRA.DBF")));
}

// The rename notice is tied to focus leaving the name field, so the test moves the focus the way a
// user would with the Tab key. It expects one notice per change of an existing partner and none
// for a new one.
TEST_F(PartnerForm, RenamingAnExistingPartnerIsNoticed) {
    addPartner(1, "C", QStringLiteral("Rossi Mario"));
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    f.activateWindow();
    // Focus changes need an active window; without it focusWidget() would not return the name
    // field and the check below would stop the test.
    QApplication::setActiveWindow(&f);
    f.oBtnModifica->click();
    ASSERT_EQ(QApplication::focusWidget(), f.oGetRagSoc);
    f.oGetRagSoc->setText(QStringLiteral("Rossi Mario Srl"));
    f.oGetTitolare->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("La ragione è cambiata")});
    // Back and out again without a change: nothing more.
    f.oGetRagSoc->setFocus(Qt::TabFocusReason);
    f.oGetTitolare->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(boxes_.shown.size(), 1u);
    f.oBtnSalva->click();
    EXPECT_EQ(stored(f), QStringList{QStringLiteral("1 C Rossi Mario Srl")});

    // A new partner's name is no rename.
    boxes_.shown.clear();
    f.oBtnNuovo->click();
    ASSERT_EQ(QApplication::focusWidget(), f.oGetRagSoc);
    // The form still shows the earlier partner's data path, but in a new entry there is no stored
    // name to compare with, so leaving the field is silent.
    f.oGetRagSoc->setText(QStringLiteral("Neri"));
    f.oGetTitolare->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(boxes_.shown.empty());
}

// The destinations are stored as code 1, code 2, code 1. Another partner's row lies between the
// two to be deleted, so a deletion that stopped at the first different code in record order would
// leave one behind, and one that ignored the code would remove too many.
TEST_F(PartnerForm, DeletingAPartnerTakesItsDestinationsAndNothingElse) {
    addPartner(1, "C", QStringLiteral("Rossi Mario"));
    addPartner(2, "C", QStringLiteral("Verdi Luigi"));
    addDestination(1, QStringLiteral("Cantiere Via Po"));
    addDestination(2, QStringLiteral("Magazzino Verdi"));
    addDestination(1, QStringLiteral("Ufficio Rossi"));
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    // The list opens on the first name, Rossi, so the delete button applies to code 1.
    ASSERT_EQ(f.oDbfAnagra->Text(QStringLiteral("RAGSOC_AN")), QStringLiteral("Rossi Mario"));
    EXPECT_EQ(f.oBrowseDest->RowCount(), 2);

    // Answers are queued before the click that asks the question. 0 declines, and both partners
    // must remain; 1 further down confirms.
    boxes_.answer(0);
    f.oBtnElimina->click();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::YesNo);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Vuoi cancellare l'anagrafica selezionata?"));
    EXPECT_EQ(boxes_.shown[0].caption, QString());
    EXPECT_EQ(stored(f).size(), 2);

    boxes_.answer(1);
    f.oBtnElimina->click();
    EXPECT_EQ(stored(f), QStringList{QStringLiteral("2 C Verdi Luigi")});
    EXPECT_EQ(destinations(), QStringList{QStringLiteral("2 Magazzino Verdi")});
    EXPECT_EQ(names(f.oBrowse), QStringList{QStringLiteral("Verdi Luigi")});
    // After the deletion the next partner becomes current and the destinations grid follows it,
    // showing the single row of code 2.
    EXPECT_EQ(f.oBrowseDest->RowCount(), 1);
}

// If a destination cannot be deleted, the partner must stay too; removing the partner first would
// leave a destination whose code belongs to nobody.
TEST_F(PartnerForm, RefusedDestinationDeleteKeepsThePartner) {
    addPartner(1, "C", QStringLiteral("Rossi Mario"));
    addDestination(1, QStringLiteral("Cantiere Via Po"));
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    {
        auto d = open(QStringLiteral("Dati/DeNe.dbf"));
        d->goTop();
        // Holds the partner's one destination from a second handle for the whole delete. The lock
        // goes at the end of the block, before the tables are read back.
        ASSERT_TRUE(d->lockRecord());
        boxes_.answer(1);
        f.oBtnElimina->click();
    }
    // The confirmation question is also in the list, so just the last text is the refusal.
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("Record bloccato da un altro utente"));
    EXPECT_EQ(stored(f), QStringList{QStringLiteral("1 C Rossi Mario")});
    EXPECT_EQ(destinations(), QStringList{QStringLiteral("1 Cantiere Via Po")});
}

// Destinations can be changed while their partner is being edited, but each change is stored at
// once and does not wait for the partner's save. The test goes through adding, abandoning, editing
// in the grid and deleting, and checks at each step which buttons are blocked.
TEST_F(PartnerForm, DestinationsAreKeptWhileThePartnerIsEdited) {
    addPartner(1, "C", QStringLiteral("Rossi Mario"));
    addDestination(1, QStringLiteral("Cantiere Via Po"), QStringLiteral("Via Po 3"), QStringLiteral("Torino"));
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    EXPECT_FALSE(f.oGrpDestinazioni->isEnabled());
    f.oBtnModifica->click();
    ASSERT_TRUE(f.oGrpDestinazioni->isEnabled());
    // isVisible() is false for a widget on a hidden tab page, so the destinations page must be in
    // front before visibility is tested.
    f.oTabAnagrafe->setCurrentIndex(1);
    EXPECT_TRUE(f.oBtnNuovaDest->isEnabled());
    EXPECT_TRUE(f.oBtnCancellaDest->isEnabled());
    EXPECT_TRUE(f.oBtnModificaDest->isEnabled());
    EXPECT_FALSE(f.oGetNomeDest->isVisible());

    // A new destination: saved at once, only with a name.
    f.oBtnNuovaDest->click();
    // The entry fields take the place of the grid and its filter switch. While they are shown, the
    // partner's save and cancel are blocked too, so the partner's edit cannot end with a
    // destination half entered.
    EXPECT_FALSE(f.oBrowseDest->isVisible());
    EXPECT_FALSE(f.oChkFiltroDest->isVisible());
    EXPECT_TRUE(f.oGetNomeDest->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{f.oBtnSalva, f.oBtnAnnulla, f.oBtnNuovaDest, f.oBtnCancellaDest,
                                                      f.oBtnModificaDest, f.oBtnSalvaDest})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    f.oGetNomeDest->setValue(QStringLiteral("  "));
    EXPECT_FALSE(f.oBtnSalvaDest->isEnabled());
    f.oGetNomeDest->setValue(QStringLiteral("Magazzino"));
    f.oGetLocDest->setValue(QStringLiteral("Novara"));
    EXPECT_TRUE(f.oBtnSalvaDest->isEnabled());
    f.oBtnSalvaDest->click();
    // destinations() opens its own handle, so the new row is really in the table while the partner
    // is still in edit.
    EXPECT_EQ(destinations(), (QStringList{"1 Cantiere Via Po", "1 Magazzino"}));
    EXPECT_TRUE(f.oBrowseDest->isVisible());
    EXPECT_FALSE(f.oGetNomeDest->isVisible());
    EXPECT_EQ(f.oBrowseDest->RowCount(), 2);
    EXPECT_TRUE(f.oBtnSalva->isEnabled());
    EXPECT_TRUE(f.oBtnAnnulla->isEnabled());

    // Abandoned: nothing stored.
    f.oBtnNuovaDest->click();
    f.oGetNomeDest->setValue(QStringLiteral("Da non salvare"));
    f.oBtnAnnullaDest->click();
    EXPECT_EQ(destinations().size(), 2);
    EXPECT_TRUE(f.oBtnCancellaDest->isEnabled());

    // Edited in place: the five buttons wait for the cell.
    f.oBrowseDest->setCurrentIndex(f.oBrowseDest->model()->index(0, 1));
    ASSERT_EQ(f.oDbfDeNe->Text(QStringLiteral("NOME_DENE")), QStringLiteral("Cantiere Via Po"));
    f.oBtnModificaDest->click();
    ASSERT_TRUE(f.inModificaDestinazione());
    for (QWidget* w : std::initializer_list<QWidget*>{f.oBtnSalva, f.oBtnAnnulla, f.oBtnNuovaDest, f.oBtnCancellaDest,
                                                      f.oBtnModificaDest})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The grid edits in place with a line edit set on the cell. Its index widget is the way to
    // reach that editor, and it is null if editing did not start.
    auto* cell = qobject_cast<QLineEdit*>(f.oBrowseDest->indexWidget(f.oBrowseDest->model()->index(0, 1)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), QStringLiteral("Via Po 3"));
    cell->setText(QStringLiteral("Via Po 5"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, but the grid's storing is deferred, so the
    // event loop has to run once before the result is checked.
    QApplication::sendEvent(cell, &enter);
    QCoreApplication::processEvents();  // the grid stores the cell after the key
    EXPECT_FALSE(f.inModificaDestinazione());
    for (QWidget* w : std::initializer_list<QWidget*>{f.oBtnSalva, f.oBtnAnnulla, f.oBtnNuovaDest, f.oBtnCancellaDest,
                                                      f.oBtnModificaDest})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    {
        // Read through a separate handle, so the check does not depend on what the grid or the
        // form's record buffer shows.
        auto d = open(QStringLiteral("Dati/DeNe.dbf"));
        d->goTop();
        EXPECT_EQ(text(*d, "IND_DENE"), QStringLiteral("Via Po 5"));
    }

    // Deleted without a question; the buttons go when none is left.
    f.oBtnCancellaDest->click();
    EXPECT_EQ(destinations(), QStringList{QStringLiteral("1 Magazzino")});
    EXPECT_TRUE(f.oBtnCancellaDest->isEnabled());
    f.oBtnCancellaDest->click();
    EXPECT_TRUE(destinations().isEmpty());
    EXPECT_FALSE(f.oBtnCancellaDest->isEnabled());
    EXPECT_FALSE(f.oBtnModificaDest->isEnabled());
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();

    // The partner's own "Annulla" does not undo what the destinations stored.
    f.oBtnNuovaDest->click();
    f.oGetNomeDest->setValue(QStringLiteral("Deposito"));
    f.oBtnSalvaDest->click();
    // Cancels the partner's edit, with the destination added just before already stored, so it
    // must still be there.
    f.oBtnAnnulla->click();
    EXPECT_EQ(destinations(), QStringList{QStringLiteral("1 Deposito")});
}

// Checks that the choices offered on the card come from the lookup table or from fixed lists, and
// that the chosen values reach the right fields of the partner record.
TEST_F(PartnerForm, CardChoicesAreTheListedOnes) {
    {
        // The values must be stored before the form is shown and the handle closed by the end of
        // the block, since a handle left open would also make the exclusive open below fail.
        auto t = open(QStringLiteral("Dati/Tipa.Dbf"));
        for (const char* v : {"Rimessa diretta", "Ri.Ba. 30 gg"}) {
            xbase::Record r = t->blankRecord();
            r.set("TIPA", std::string(v));
            t->append(r);
        }
    }
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oCmbTipa->aItems(), (QStringList{"Rimessa diretta", "Ri.Ba. 30 gg"}));
    EXPECT_TRUE(f.oCmbTiese->aItems().isEmpty());
    // Both lists are fixed: 0 to 12 in steps of 1, and 0 to 180 in steps of 30. Neither box
    // accepts typed text, so no other value can be entered.
    EXPECT_EQ(f.oCmbRate->aItems(), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(f.oCmbCadenza->aItems(), (QStringList{"0", "30", "60", "90", "120", "150", "180"}));
    EXPECT_FALSE(f.oCmbRate->isEditable());
    EXPECT_FALSE(f.oCmbCadenza->isEditable());
    // The lookups were opened only to fill the lists.
    EXPECT_NO_THROW(open(QStringLiteral("Dati/Tipa.Dbf"), false));

    f.oBtnNuovo->click();
    f.oGetRagSoc->setValue(QStringLiteral("Gialli Snc"));
    f.oCmbTipa->setValue(QStringLiteral("Ri.Ba. 30 gg"));
    f.oCmbRate->setValue(QStringLiteral("3"));
    f.oCmbCadenza->setValue(QStringLiteral("60"));
    f.oGetIva->setValue(QStringLiteral("22"));
    f.oBtnSalva->click();
    // The form must be closed before the partner table is opened here, because it holds it
    // exclusively.
    f.Close();
    auto t = open(QStringLiteral("Dati/ANAGRA.DBF"));
    t->goTop();
    EXPECT_EQ(text(*t, "TIPA_AN"), QStringLiteral("Ri.Ba. 30 gg"));
    // These two are compared as text, whereas the rate below is compared as a number, so padding
    // or decimals in that field would not matter.
    EXPECT_EQ(text(*t, "N_RATE_AN"), QStringLiteral("3"));
    EXPECT_EQ(text(*t, "CADENZA_AN"), QStringLiteral("60"));
    EXPECT_EQ(number(*t, "IVA"), 22);
}

// Prints the list and then the card for a customer and for a supplier, and reads the PDFs back as
// text lines. Codes are stored out of name order so that sorting by name can be told apart from
// code or record order.
TEST_F(PartnerForm, ListAndCardArePrinted) {
    addPartner(3, "C", QStringLiteral("Rossi Mario"));
    addPartner(1, "C", QStringLiteral("Bianchi Impianti"));
    addPartner(2, "F", QStringLiteral("Elettroforniture Nord"));
    addPartner(4, "C", QStringLiteral("D'Amico Luce"));
    addDestination(1, QStringLiteral("Cantiere Stazione"), QStringLiteral("Piazza Stazione 1"), QStringLiteral("Lecco"));
    Anagrafe f;
    ASSERT_TRUE(f.Show());
    // By name the customers are Bianchi, D'Amico and Rossi, so row 2 is Rossi. Starting away from
    // the first row makes the return to it after printing visible.
    f.oBrowse->setCurrentIndex(f.oBrowse->model()->index(2, 0));
    ASSERT_EQ(f.oDbfAnagra->Text(QStringLiteral("RAGSOC_AN")), QStringLiteral("Rossi Mario"));

    const QString list = tmp_.filePath(QStringLiteral("elenco.pdf"));
    exportPreviewTo(list);
    f.oMenuElenco->trigger();
    const QStringList lines = pdfLines(list);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.filter(QStringLiteral("Elenco Clienti")).size(), 1) << lines.join(u'\n').toStdString();
    // Partner rows are the lines that begin with digits and a space; this leaves out the title and
    // the total.
    const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^[0-9]+ ")));
    // Sorted by name the codes run 1, 4, 3. The supplier with code 2 is missing, which also fits
    // the printed total of 3.
    EXPECT_EQ(rows, (QStringList{"1 Bianchi Impianti", "4 D'Amico Luce", "3 Rossi Mario"})) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Totale Clienti: 3")).size(), 1);
    // Back on the first partner, the buttons as they were.
    EXPECT_EQ(f.oDbfAnagra->Text(QStringLiteral("RAGSOC_AN")), QStringLiteral("Bianchi Impianti"));
    EXPECT_TRUE(f.oBtnNuovo->isEnabled());
    EXPECT_TRUE(f.oBtnModifica->isEnabled());
    EXPECT_TRUE(f.oBtnElimina->isEnabled());

    const QString card = tmp_.filePath(QStringLiteral("scheda.pdf"));
    exportPreviewTo(card);
    // The card prints the current partner, which is Bianchi since the list print moved back to the
    // first row; its one destination appears as name, address and town on a single line.
    f.oMenuScheda->trigger();
    const QStringList c = pdfLines(card);
    EXPECT_EQ(c.filter(QStringLiteral("Scheda cliente")).size(), 1) << c.join(u'\n').toStdString();
    EXPECT_EQ(c.filter(QStringLiteral("Bianchi Impianti")).size(), 1);
    EXPECT_EQ(c.filter(QStringLiteral("Parametri cliente")).size(), 1);
    EXPECT_TRUE(c.filter(QStringLiteral("Parametri fornitore")).isEmpty());
    EXPECT_EQ(c.filter(QStringLiteral("Cantiere Stazione Piazza Stazione 1 Lecco")).size(), 1);
    EXPECT_TRUE(f.oBrowse->isEnabled());

    f.oRadioFornitori->click();
    // Exports to the same path as the customer card. The missing customer section below shows that
    // the earlier content was replaced and not added to.
    exportPreviewTo(card);
    f.oMenuScheda->trigger();
    const QStringList s = pdfLines(card);
    EXPECT_EQ(s.filter(QStringLiteral("Scheda fornitore")).size(), 1) << s.join(u'\n').toStdString();
    EXPECT_EQ(s.filter(QStringLiteral("Parametri fornitore")).size(), 1);
    EXPECT_TRUE(s.filter(QStringLiteral("Parametri cliente")).isEmpty());
    // The supplier has code 2 and the one stored destination belongs to code 1, so the card must
    // print its text for no destinations.
    EXPECT_EQ(s.filter(QStringLiteral("Nessuna destinazione")).size(), 1);
}

}  // namespace
