// The supplier-order forms as a user drives them: the receipt bound to the
// row double-clicked with its alert and its focus, the archive's states and
// the printed flag, the under-stock list that closes when empty, and the
// order builder from a new list to the order and its PDF.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>

#include "common/globals.h"
#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "ordini_fixture.h"
#include "purchasing/archivio_ordini.h"
#include "purchasing/creaord.h"
#include "purchasing/evadiordini.h"
#include "purchasing/ricevimento.h"
#include "purchasing/sottoscorta.h"
#include "purchasing/sottoscorta_form.h"
#include "report/report.h"
#include "support/forms.h"

namespace {

using namespace purchasing;
using ptest::dec;

// Sets controls and then calls the form's handler itself, so a test decides when each step
// happens. Results are checked both on the form and in the tables on file.
class OrdiniFormsTest : public ptest::OrdiniTest {
protected:
    void SetUp() override {
        ptest::OrdiniTest::SetUp();
        common::setLTRACCIATOFR3(true);
    }
    // The flag is global and would otherwise carry over into the tests that run next.
    void TearDown() override { common::setLTRACCIATOFR3(false); }

    // Only number and supplier are set, so the printed flag keeps its blank value and the archive
    // shows the order as not printed.
    void header(long long numero, const char* fornitore) {
        auto t = xbase::Table::open(path("Ordini/ElenOrd.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("N_ORDINE", xbase::Decimal(numero));
        r.set("FORNITORE", std::string(fornitore));
        ASSERT_NE(t->append(r), 0u);
    }

    // Selects by the visible name; the ASSERT keeps an unknown name from being set as index -1.
    // The caller runs the change handler afterwards.
    static void chooseSupplier(kit::TComboBox* combo, const char* name) {
        const int i = combo->findText(QString::fromUtf8(name));
        ASSERT_GE(i, 0) << name;
        combo->setCurrentIndex(i);
    }

    static void settle() {
        // Several rounds, because handling one event may post another that is served in the next.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

TEST_F(OrdiniFormsTest, TheReceiptGoesToTheRowDoubleClickedAndRefusesMoreThanRemains) {
    setOrdinato("CAVO", "6");
    // The record numbers are kept to move the cursor later and to identify the rows whatever the
    // list shows.
    const uint32_t cavo = orderRow(57, "CAVO", "6");
    const uint32_t tubo = orderRow(58, "TUBO", "3", "3");
    EvadiOrdini f;
    ASSERT_TRUE(f.Show());
    // A widget gets the keyboard focus only in the active window, and the focus checks below
    // depend on it.
    QApplication::setActiveWindow(&f);
    chooseSupplier(f.oCombobox1, "Elettroforniture Spa");
    f.Combobox1Change(f.oCombobox1);
    EXPECT_EQ(f.oDbfRigOrd->RecCount(), 2u);
    EXPECT_FALSE(f.oMaskEdit1->isEnabled());

    // A row received in full: told, nothing more.
    f.oDbfRigOrd->GoTo(tubo);
    // 3 of 3 are received, so the quantity field must stay disabled after the message.
    f.DBBrowse1DblClick(f.oDBBrowse1);
    EXPECT_EQ(boxes_.texts().value(0), QStringLiteral("La riga selezionata è già stata totalmente evasa"));
    EXPECT_FALSE(f.oMaskEdit1->isEnabled());

    f.oDbfRigOrd->GoTo(cavo);
    f.DBBrowse1DblClick(f.oDBBrowse1);
    ASSERT_TRUE(f.oMaskEdit1->isEnabled());
    // Proposes what is still to come: 6 ordered less 0 received.
    EXPECT_EQ(f.oMaskEdit1->Value().value<xbase::Decimal>(), dec("6"));
    EXPECT_TRUE(f.oBtnConf->isEnabled());

    // 7 with 6 remaining: the alert, and the focus stays in the field.
    f.oMaskEdit1->setFocus();
    // The field must really have the focus first, or leaving it below would trigger nothing.
    settle();
    f.oMaskEdit1->setValue(QVariant::fromValue(dec("7")));
    f.MaskEdit1Change(f.oMaskEdit1);
    // The confirmation is already blocked while typing; the alert comes when the field is left.
    EXPECT_FALSE(f.oBtnConf->isEnabled());
    f.oDateEdit1->setFocus(Qt::TabFocusReason);
    // Lets the focus change and its answer run, including the return to the field.
    settle();
    EXPECT_EQ(boxes_.shown.back().text, kQuantitaEccessiva);
    EXPECT_EQ(boxes_.shown.back().caption, kAttenzione);
    EXPECT_EQ(QApplication::focusWidget(), f.oMaskEdit1);

    // 4, while the grid has moved to another row meanwhile.
    f.oMaskEdit1->setValue(QVariant::fromValue(dec("4")));
    f.MaskEdit1Change(f.oMaskEdit1);
    ASSERT_TRUE(f.oBtnConf->isEnabled());
    f.oDbfRigOrd->GoTo(tubo);
    // The receipt is bound to the row double-clicked, so the 4 must go to CAVO although the cursor
    // is now on TUBO.
    f.BtnConfClick(f.oBtnConf);
    EXPECT_FALSE(f.oMaskEdit1->isEnabled());
    EXPECT_FALSE(f.oBtnConf->isEnabled());
    const auto rows = orderRows();
    EXPECT_EQ(rows[0].evasa, dec("4"));
    EXPECT_EQ(rows[1].evasa, dec("3"));
    // 4 on hand at the start plus the 4 received.
    EXPECT_EQ(stored("CAVO", "QTA_DISP"), dec("8"));
    // 4 of 6 received is partial and blue; 3 of 3 is complete and green.
    EXPECT_EQ(f.DBBrowse1DrawRow(f.oDBBrowse1, cavo), kit::RowState::Blue);
    EXPECT_EQ(f.DBBrowse1DrawRow(f.oDBBrowse1, tubo), kit::RowState::Green);

    // The state filters: "Solo inevasi" shows none, "Solo parziali" the blue row.
    f.oRadioMenu1->button(1)->setChecked(true);
    f.RadioMenu1Change(f.oRadioMenu1);
    // One row is partly and the other fully received, so no row is left without a receipt.
    EXPECT_EQ(f.oDbfRigOrd->RecCount(), 0u);
    f.oRadioMenu1->button(2)->setChecked(true);
    f.RadioMenu1Change(f.oRadioMenu1);
    EXPECT_EQ(f.oDbfRigOrd->RecCount(), 1u);
    // The filter must leave the CAVO row and not merely any one row.
    EXPECT_EQ(f.oDbfRigOrd->RecNo(), cavo);

    // A supplier without rows has nothing to print.
    chooseSupplier(f.oCombobox1, "Altro Fornitore");
    f.Combobox1Change(f.oCombobox1);
    f.MenuStampaItem1Click(f.oMenuStampaItem1);
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("Nessun dato da stampare"));
}

TEST_F(OrdiniFormsTest, TheArchiveShowsEachRowsStateAndAPreviewAloneLeavesItUnprinted) {
    header(57, "Elettroforniture Spa");
    // 4 of 10 received makes the first row partial, 5 of 5 makes the second complete; the texts
    // and colours below follow from this.
    orderRow(57, "CAVO", "10", "4");
    orderRow(57, "TUBO", "5", "5");
    ArchivioOrdini f;
    ASSERT_TRUE(f.Show());
    settle();
    EXPECT_EQ(f.oLabelRighe->text(), QStringLiteral("Righe ordine n. 57"));
    QAbstractItemModel* m = f.oDBBrowse1->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("Parziale"));
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("Evaso"));
    // The draw handler takes the record number, which starts at 1, while the model's rows above
    // start at 0.
    EXPECT_EQ(f.DBBrowse1DrawRow(f.oDBBrowse1, 1), kit::RowState::Blue);
    EXPECT_EQ(f.DBBrowse1DrawRow(f.oDBBrowse1, 2), kit::RowState::Green);
    EXPECT_EQ(f.oDBBrowse2->model()->data(f.oDBBrowse2->model()->index(0, 0)).toString(), QStringLiteral("No"));

    QString seen;
    // Arranged before the click, because the click doesn't return while the preview is open. The
    // string is filled by the closing and shows that a window did appear.
    support::closeNextModal(&seen);
    f.BtnBmp1Click(f.oBtnBmp1);
    EXPECT_FALSE(seen.isEmpty());
    auto h = xbase::Table::open(path("Ordini/ElenOrd.dbf"), {true, true});
    // Read from the file and not from the form, so a flag set just on screen or just on disk can't
    // be missed by mistake.
    h->goTo(1);
    EXPECT_FALSE(h->get("STAMPATO").logical());
}

TEST_F(OrdiniFormsTest, AnOrderWhoseSupplierIsUnknownWarnsAndMakesNoPdf) {
    // No partner of this name was added, so the address data for the order can't be found.
    header(60, "Fornitore Cancellato");
    orderRow(60, "CAVO", "2");
    ArchivioOrdini f;
    ASSERT_TRUE(f.Show());
    f.oCheckbox2->setChecked(true);
    QString seen;
    support::closeNextModal(&seen);
    f.BtnBmp1Click(f.oBtnBmp1);
    ASSERT_FALSE(boxes_.shown.empty());
    // The first box has to name the supplier, so the user can tell which one is unknown.
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("Fornitore Cancellato")));
    for (const auto& b : boxes_.shown) EXPECT_FALSE(b.text.contains(QStringLiteral("Generato con successo!")));
    // Checks the folder as well as the messages: a PDF made without being announced would also
    // fail.
    EXPECT_TRUE(QDir(CartellaPdfOrdini()).entryList(QDir::Files).isEmpty());
}

TEST_F(OrdiniFormsTest, TheUnderStockListClosesAtOnceWhenNothingIsMissing) {
    Ordini f;
    // Nothing in the test closes the window: the call returns because the form, finding no
    // article, ends by itself. The fixture's two articles have a minimum stock of 0.
    f.ShowModal();
    EXPECT_EQ(boxes_.texts(), QStringList{"Non risulta alcun articolo da ordinare"});
}

TEST_F(OrdiniFormsTest, TheUnderStockListShowsWhatIsMissingAndGeneraOrdiniIsNotThereYet) {
    // S1 has 4 on hand, 2 reserved and 5 on order: 4 - 2 + 5 = 7 against a minimum of 10, so 3 are
    // missing. S2 has 8 on order and reaches exactly 10, which isn't under stock, so it must not
    // be listed.
    article("S1", "12", "1", "4", "2", "5", "10");
    article("S2", "12", "1", "4", "2", "8", "10");
    Ordini f;
    ASSERT_TRUE(f.Show());
    settle();
    EXPECT_EQ(f.oDbfMagazzi->RecCount(), 1u);
    EXPECT_EQ(f.oDbfMagazzi->Text(QStringLiteral("CODICE")), QStringLiteral("S1"));
    EXPECT_EQ(f.oEdtDaOrdinare->Value().value<xbase::Decimal>(), dec("3"));
    EXPECT_TRUE(f.oBtnStampa->isEnabled());
    f.MenuStampaItem2Click(f.oMenuStampaItem2);
    EXPECT_EQ(boxes_.texts(), QStringList{"Procedura ancora da sviluppare"});
}

TEST_F(OrdiniFormsTest, TheBuilderSendsANewListPrintsItAndMakesItsPdf) {
    // Fixes the starting figure, so the 5 checked after the send can come from this order alone.
    setOrdinato("CAVO", "0");
    CreaOrd f;
    ASSERT_TRUE(f.Show());
    // A new list needs a supplier who has articles: the entry is disabled with none chosen and
    // with one who has nothing to order.
    EXPECT_FALSE(f.oMenuNuovo->isEnabled());
    chooseSupplier(f.oCombobox1, "Altro Fornitore");  // no articles
    f.Combobox1Change(f.oCombobox1);
    EXPECT_FALSE(f.oMenuNuovo->isEnabled());
    chooseSupplier(f.oCombobox1, "Elettroforniture Spa");
    f.Combobox1Change(f.oCombobox1);
    ASSERT_TRUE(f.oMenuNuovo->isEnabled());
    EXPECT_EQ(f.CCOD_FORN, QStringLiteral("12"));
    EXPECT_EQ(f.oDbfMagazzi->RecCount(), 2u);

    f.MenuNuovoClick(f.oMenuNuovo);
    ASSERT_TRUE(f.oDbfOrdine);
    // Supplier 12 and order number 1, the counter's value before the send.
    EXPECT_EQ(f.oDbfOrdine->file(), QStringLiteral("12_1.DBF"));
    // The supplier can't be changed while a list is open, as the list belongs to the one chosen.
    EXPECT_FALSE(f.oGrpFornitore->isEnabled());
    // Puts the cursor on CAVO, because the double click adds the article that is current.
    for (f.oDbfMagazzi->GoTop(); !f.oDbfMagazzi->Eof(); f.oDbfMagazzi->Skip())
        if (f.oDbfMagazzi->Text(QStringLiteral("CODICE")) == QStringLiteral("CAVO")) break;
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    f.oDbfOrdine->GoTop();
    ASSERT_FALSE(f.oDbfOrdine->Eof());
    EXPECT_EQ(f.oDbfOrdine->Text(QStringLiteral("ARTFOR_OR")), QStringLiteral("F-CAVO"));
    // Nothing is missing (4 on hand, minimum stock 0): 0 is proposed.
    EXPECT_TRUE(f.oDbfOrdine->Num(QStringLiteral("QTA_RICHI")).isZero());
    // An existing row is changed, so it is locked around the Put. Without a quantity the order
    // would have nothing to ask for.
    ASSERT_TRUE(f.oDbfOrdine->Lock());
    f.oDbfOrdine->Put(QStringLiteral("QTA_RICHI"), QVariant::fromValue(dec("5")));
    f.oDbfOrdine->Unlock();
    ASSERT_TRUE(f.oBtnInvia->isEnabled());

    f.oCheckbox4->setChecked(true);  // "Genera PDF"
    boxes_.answer(1);                // "Esci" in the PDF box
    QString seen;
    // Sending opens the preview, a modal window, so its closing is set up before the click.
    support::closeNextModal(&seen);
    f.BtnInviaClick(f.oBtnInvia);
    EXPECT_FALSE(seen.isEmpty());
    // The send adds the ordered quantity to the article: 0 + 5.
    EXPECT_EQ(stored("CAVO", "ORDINATO"), dec("5"));
    const auto rows = orderRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].numero, 1);
    // The order took number 1 and the counter moved on to the next.
    EXPECT_EQ(counter(), 2);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("PDF O12_1.pdf\nGenerato con successo!")));
    EXPECT_TRUE(QFileInfo::exists(QDir(CartellaPdfOrdini()).filePath(QStringLiteral("O12_1.pdf"))));
    // Closed in the preview: the rows are not marked printed.
    auto t = xbase::Table::open(path("Ordini/RigOrd.dbf"), {true, true});
    t->goTo(1);
    EXPECT_FALSE(t->get("STAMPATO").logical());
    // The form is back at its start, the supplier still chosen; the list shows as sent.
    EXPECT_TRUE(f.oGrpFornitore->isEnabled());
    EXPECT_FALSE(f.oDbfOrdine);
    // The number shown is already the one for the next order.
    EXPECT_EQ(f.oEdtNumero->Value().value<xbase::Decimal>(), dec("2"));
    // The sent list stays on disk and its rows carry the number of the order made from them.
    EXPECT_EQ(orderRows("Ordini/12_1.DBF")[0].numero, 1);
}

// Pictures for a person to look at, only when VELMARIS_LOOK_DIR names a folder.
TEST_F(OrdiniFormsTest, Look) {
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    static const char* const kinds[] = {"Cavo unipolare FS17 1x", "Tubo corrugato D.", "Interruttore magnetotermico ",
                                        "Scatola di derivazione ", "Plafoniera LED "};
    // Stock, orders and minimum stock run through cycles of different length, 7, 4 and 9, so the
    // articles show a mix of missing and sufficient stock.
    for (int i = 0; i < 30; ++i) {
        const std::string code = "ART" + std::to_string(1000 + i);
        article(code.c_str(), i % 3 ? "12" : "123", "2.5", std::to_string(i % 7).c_str(), "1",
                std::to_string(i % 4).c_str(), std::to_string(i % 9).c_str());
    }
    {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            ASSERT_TRUE(t->lockRecord());
            // Renames each article by its record number. With CAVO and TUBO as records 1 and 2,
            // article ART1000 + k is record k + 3, so i % 3 here gives the same supplier as the
            // code chosen above.
            t->put("DESCRI", std::string(kinds[i % 5]) + std::to_string(i));
            t->put("FORNITO", std::string(i % 3 ? "Elettroforniture Spa" : "Altro Fornitore"));
            t->put("MINORD", dec(i % 2 ? "5" : "1"));
            t->unlockRecord();
        }
    }
    for (int n = 0; n < 6; ++n) {
        header(50 + n, "Elettroforniture Spa");
        // Gives the three states in turn: nothing, 4 and all 10 received.
        orderRow(50 + n, "ART1001", "10", n % 3 == 0 ? "0" : n % 3 == 1 ? "4" : "10");
        // Complete in the odd orders and untouched in the even ones, so the orders show different
        // pairs of states.
        orderRow(50 + n, "ART1002", "6", n % 2 ? "6" : "0");
    }
    {
        CreaOrd f;
        ASSERT_TRUE(f.Show());
        chooseSupplier(f.oCombobox1, "Elettroforniture Spa");
        f.Combobox1Change(f.oCombobox1);
        f.MenuNuovoClick(f.oMenuNuovo);
        for (int k = 0; k < 3; ++k) {
            f.oDbfMagazzi->GoTop();
            // Takes every other article from the top: positions 0, 2 and 4 of the supplier's list.
            f.oDbfMagazzi->Skip(k * 2);
            f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
        }
        settle();
        f.grab().save(out + QStringLiteral("/creaord.png"));
    }
    {
        EvadiOrdini f;
        ASSERT_TRUE(f.Show());
        chooseSupplier(f.oCombobox1, "Elettroforniture Spa");
        f.Combobox1Change(f.oCombobox1);
        f.oDbfRigOrd->GoTop();
        f.oDbfRigOrd->Skip(1);
        f.DBBrowse1DblClick(f.oDBBrowse1);
        settle();
        f.grab().save(out + QStringLiteral("/evadiordini.png"));
        for (bool tutti : {false, true}) {
            common::PrintRequest p = f.StampaStato(tutti);
            p.output = common::PrintOutput::None;
            p.pdf = common::PdfExport{out + (tutti ? QStringLiteral("/inevasi_tutti.pdf") : QStringLiteral("/inevasi_uno.pdf")),
                                      {}, {}, {}};
            // The print for all suppliers needs the limit to the chosen one lifted first; this
            // comes last in the loop, as it isn't put back.
            if (tutti) f.oDbfRigOrd->ClearScope();
            common::PrintReport(p);
        }
    }
    {
        ArchivioOrdini f;
        ASSERT_TRUE(f.Show());
        f.oDbfElenOrd->GoTop();
        // Moves to the second order, whose rows are shown in the picture after the events have
        // run.
        f.oDbfElenOrd->Skip(1);
        settle();
        f.grab().save(out + QStringLiteral("/archivio_ordini.png"));
    }
    {
        Ordini f;
        ASSERT_TRUE(f.Show());
        settle();
        f.grab().save(out + QStringLiteral("/sottoscorta.png"));
        // The form builds the request; the output is then replaced so that it goes to a PDF and no
        // preview opens.
        common::PrintRequest p = f.StampaElenco();
        p.output = common::PrintOutput::None;
        p.pdf = common::PdfExport{out + QStringLiteral("/sottoscorta.pdf"), {}, {}, {}};
        common::PrintReport(p);
    }
    {
        // The order and the under-stock list as PDF.
        common::PrintRequest p;
        p.key = QStringLiteral("Ordine1");
        p.templateName = QStringLiteral("Ordine");
        p.output = common::PrintOutput::None;
        p.design = false;
        p.pdf = common::PdfExport{out + QStringLiteral("/ordine.pdf"), QStringLiteral("Elettroforniture Spa"),
                                  QStringLiteral("Ordine n.51"), {}};
        // Runs when the report is prepared, not here, and uses the fixture's open data sets, which
        // therefore have to outlive the print.
        p.prepare = [this](report::Report& r) {
            // Order 51 is one of those made above, so its rows are found in the open order table.
            PreparaStampaOrdine(r, {51, QDate(2026, 12, 27), QStringLiteral("Consegna entro venerdì"),
                                    QStringLiteral("Cantiere via Roma 12, Milano"),
                                    DatiFornitore(*anagra_, QStringLiteral("Elettroforniture Spa")), rigord_, nullptr});
            return true;
        };
        // Queued for the box that follows the PDF; index 1 leaves it without a further step.
        boxes_.answer(1);
        StampaConPdf(p, QStringLiteral("Elettroforniture Spa"), {}, {});
    }
}

}  // namespace
