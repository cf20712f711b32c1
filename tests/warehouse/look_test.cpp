// Pictures of the two forms over a few thousand articles and movements, for
// a person to look at. Runs only when VELMARIS_LOOK_DIR names a folder
// (under a real display: xvfb-run with QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPixmap>
#include <QRadioButton>

#include "common/printreport.h"
#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "report/report.h"
#include "warehouse/magazzino.h"
#include "warehouse/movimenti.h"
#include "warehouse/vendacqu.h"

namespace {

using namespace warehouse;

// Adds bulk data to the fixture, computed from the row number so that each run draws the same
// pictures.
class LookTest : public wtest::Installation {
protected:
    // The variable is checked before the base SetUp, so a skipped run lays out no tables. Skipping
    // here also keeps the test body from running.
    void SetUp() override {
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        wtest::Installation::SetUp();
        QDir().mkpath(out_);
        // The two arrays go together by index: article i takes kinds[i % 5] and cats[i % 5], so a
        // cable always lands in "Cavi". Reordering one means reordering the other.
        static const char* const kinds[] = {"Cavo unipolare FS17 1x", "Tubo corrugato D.", "Interruttore magnetotermico ",
                                            "Scatola di derivazione ", "Plafoniera LED "};
        static const char* const cats[] = {"Cavi", "Tubazioni", "Protezioni", "Scatole", "Illuminazione"};
        for (int i = 0; i < 5; ++i) addCategory(cats[i], (i + 1) * 10, "");
        addPartner(1, "F", "ELETTROFORNITURE SPA");
        addPartner(2, "F", "COMMERCIALE ELETTRICA SRL");
        // One exclusive handle per table serves all the appends. While they are open, helpers such
        // as addArticle and addMovement cannot open the same tables; both close when SetUp
        // returns, before a form needs them.
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {false, false});
        auto m = xbase::Table::open(path("Dati/MOVIME.DBF"), {false, false});
        for (int i = 0; i < 3000; ++i) {
            xbase::Record r = t->blankRecord();
            const std::string code = "ART" + std::to_string(100000 + i);
            r.set("CODICE", code);
            // For i = 100 this gives "Cavo unipolare FS17 1x4", from 100 % 97 + 1. Descriptions
            // repeat after 485 articles, while codes stay unique.
            r.set("DESCRI", std::string(kinds[i % 5]) + std::to_string(i % 97 + 1));
            r.set("CATEGORIA", std::string(cats[i % 5]));
            r.set("FORNITO", std::string(i % 3 ? "ELETTROFORNITURE SPA" : "COMMERCIALE ELETTRICA SRL"));
            // The code must match the name above and the partners added earlier: every third
            // article, from i = 0, belongs to partner 2, the others to partner 1.
            r.set("FORN_COD", xbase::Decimal(i % 3 ? 1 : 2));
            // Runs from -6 to 33 (i = 0 gives -6, i = 1 gives 1), so the list shows negative stock
            // as well as quantities on both sides of the SCORTA of 10.
            r.set("QTA_DISP", xbase::Decimal((i * 7) % 40 - 6));
            r.set("PREZZO_A", xbase::Decimal::fromUnits(125 + i % 900, 2));
            r.set("PREZZO_L", xbase::Decimal::fromUnits(250 + i % 900, 2));
            r.set("SCORTA", xbase::Decimal(10));
            r.set("MINORD", xbase::Decimal(i % 4));
            r.set("U_MIS", std::string(i % 2 ? "pz" : "mt"));
            r.set("IVA", std::string("22"));
            r.set("POSIZIONE", std::string("A") + std::to_string(i % 40));
            t->append(r);
            // A thousand articles get two movements each, an "A" of 3 pieces and a "V" of 4,
            // making 2000 rows in the archive.
            if (i % 3 == 0) {
                for (int k = 0; k < 2; ++k) {
                    xbase::Record mv = m->blankRecord();
                    mv.set("TIPO_MOV", std::string(k ? "V" : "A"));
                    mv.set("CODICE_SC", code);
                    mv.set("DESCRI_SC", std::string(kinds[i % 5]) + std::to_string(i % 97 + 1));
                    mv.set("QTA_SC", xbase::Decimal(3 + k));
                    mv.set("PREZZO", xbase::Decimal::fromUnits(125 + i % 900, 2));
                    // Computed in hundredths, matching the price above: for i = 0 the amounts are
                    // 375 and 500 units, stored as 3.75 and 5.00.
                    mv.set("IMPORTO", xbase::Decimal::fromUnits((125 + i % 900) * (3 + k), 2));
                    mv.set("CLIENTE_SC", std::string(k ? "IMPIANTI ROSSI SNC" : "FORZATURA"));
                    // Dates spread from 1 January 2011 to 30 November 2012, so the archive covers
                    // two years.
                    mv.set("DATA_SC", kit::toXDate(QDate(2011, 1, 1).addDays(i % 700)));
                    mv.set("OPER_SC", std::string("9999"));
                    mv.set("STATO", std::string(k ? "SF" : "MM"));
                    m->append(mv);
                }
            }
        }
    }
    void shot(QWidget* w, const char* name) {
        // Several rounds, because handling one event can post others, such as a layout that leads
        // to a repaint; the grab should show the settled window.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        w->grab().save(out_ + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    QString out_;
};

// Nothing here compares pictures: the test fails when a form does not open or a PDF is not
// exported. The opening times are printed for reading, not checked.
TEST_F(LookTest, ArticleFormAndMovementArchive) {
    QElapsedTimer clock;
    clock.start();
    Magazzino f;
    ASSERT_TRUE(f.Show());
    std::printf("article form open in %lld ms\n", static_cast<long long>(clock.elapsed()));
    shot(&f, "magazzino_lista");
    f.oDBBrwMagazzi->setCurrentIndex(f.oDBBrwMagazzi->model()->index(4, 0));
    f.BtnBmp3Click(f.oBtnBmp3);
    shot(&f, "magazzino_scheda");
    f.BtnAnnullaClick(f.oBtnAnnulla);
    f.oCheckbox1->setChecked(true);
    // Of the texts filled in by SetUp, just the "Plafoniera LED" descriptions hold this one, which
    // is every fifth article.
    f.oDBBrwMagazzi->setFilterText(1, QStringLiteral("Plafo"));
    f.oDBBrwMagazzi->applyFilterBar();
    shot(&f, "magazzino_filtro");

    clock.restart();
    Movimenti m;
    ASSERT_TRUE(m.Show());
    std::printf("movement archive open in %lld ms\n", static_cast<long long>(clock.elapsed()));
    shot(&m, "movimenti");
    m.oRadioVendite->setChecked(true);
    m.RadioMenu1Change(m.oRadioMenu1);
    shot(&m, "movimenti_vendite");

    auto pdf = [&](QWidget* form, const char* key, const char* tmpl) {
        const QString file = out_ + QStringLiteral("/") + QString::fromLatin1(tmpl) + QStringLiteral(".pdf");
        EXPECT_TRUE(printToPdf(form, key, tmpl, file).exported);
    };
    // These two prints come while the list filter is still set; it is lifted only afterwards.
    pdf(&f, "Magazzino1", "Magazzino");
    pdf(&f, "Inventario1", "Inventario");
    // The data set's filter and the text in the filter bar are cleared separately, then the
    // position goes back to the top, so the next step starts from the unfiltered list.
    f.oDbfMagazzi->ClearFilter();
    f.oDBBrwMagazzi->setFilterText(1, QString());
    f.oDBBrwMagazzi->applyFilterBar();
    f.oDbfMagazzi->GoTop();
    f.Acquisti();
    pdf(&f, "SchedaMagazzino1", "SchedaMag");
    // The archive's prints are made with the sales button still checked.
    pdf(&m, "Movimenti1", "Movime");
    pdf(&m, "RiepilogoMovimenti1", "RiepMov");
}

TEST_F(LookTest, LoadAndUnload) {
    // SetUp does not lay out this catalogue, so its tables must be added before the form is built.
    support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/salesdocs.json")));
    addPartner(3, "C", "IMPIANTI ROSSI SNC");
    VendAcqu f;
    ASSERT_TRUE(f.Show());
    f.oDBBrwMagazzi->setCurrentIndex(f.oDBBrwMagazzi->model()->index(1, 0));
    shot(&f, "caricoscarico");
    // The answer is queued before the double click, because the handler asks its question while it
    // runs.
    boxes_.answer(0);  // "Vendita"
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    f.oCombobox1->setEditText(QStringLiteral("IMPIANTI ROSSI SNC"));
    f.oMaskEdit2->setValue(QVariant::fromValue(xbase::Decimal(3)));
    shot(&f, "caricoscarico_vendita");
    // No partner has this shortened name, so the picture shows how the form treats a name that is
    // only begun.
    f.oCombobox1->setEditText(QStringLiteral("IMPIANTI"));
    shot(&f, "caricoscarico_nome_incompleto");
    // Leaves the sale unfinished, so that the next double click asks again and can be answered the
    // other way.
    f.BtnAnnuallaAClick(f.oBtnAnnuallaA);
    boxes_.answer(1);  // "Acquisto"
    f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
    shot(&f, "caricoscarico_acquisto");
}

}  // namespace
