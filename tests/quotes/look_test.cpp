// The quote editor and the confirmation form on a real screen, over a quote
// of 50 rows of every kind, for a person to look at. Runs only when
// VELMARIS_LOOK_DIR names a folder (under a real display: xvfb-run with
// QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <QProcess>
#include <QTabWidget>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "quotes/archivio_form.h"
#include "quotes/elabora_form.h"

namespace {

using qtest::dec;

class QuotesLookTest : public qtest::Installation {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        // Skipping before the base SetUp keeps ordinary test runs from laying out an installation
        // for nothing; the test body does not run either.
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        qtest::Installation::SetUp();
        QDir().mkpath(out_);
        static const char* const articoli[] = {"CAVO1,5", "CAVO2,5", "TUBO20", "SCAT503", "INTERR16", "PRESA10"};
        for (const char* a : articoli) addArticle(a, "12");
        support::AppendPartner(path("Dati/ANAGRA.DBF"), 7, "C", "BIANCHI COSTRUZIONI SRL");
        {
            auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
            // The partner just appended is the first record, since the table was empty.
            t->goTo(1);
            ASSERT_TRUE(t->lockRecord());
            t->put("ATTIVA", true);
            t->put("TITOLA_AN", std::string("Ing. Carlo Bianchi"));
            t->put("LOC_AN", std::string("Brescia"));
            t->unlockRecord();
        }
        std::vector<qtest::Row> rows;
        // The rows keep only pointers to these strings. All codes are therefore stored before the
        // first c_str() is taken, as a growing vector moves its strings and would leave earlier
        // pointers dangling.
        static std::vector<std::string> codes;
        for (int i = 0; i < 50; ++i) {
            // Labour is tested first, so where both patterns meet, as at 38 (38 % 7 = 3 and 38 %
            // 11 = 5), the row is labour. The loop below must use the same expression, or kinds
            // and codes would no longer match.
            const char* kind = i % 7 == 3 ? "L" : i % 11 == 5 ? "E" : "M";
            codes.push_back(std::string(*kind == 'L' ? "MO-ELETTR" : *kind == 'E' ? "NOLO" : articoli[i % 6]));
        }
        for (int i = 0; i < 50; ++i) {
            const char* kind = i % 7 == 3 ? "L" : i % 11 == 5 ? "E" : "M";
            rows.push_back({kind, codes[static_cast<size_t>(i)].c_str(), i % 3 == 0 ? "25" : "4", "12.5"});
        }
        addQuote(2011057, rows, 0, false, "250");
        addQuote(2011058, {{"M", "TUBO20", "5"}}, 2011001);
        addQuote(2011059, {{"L", "MO-ELETTR", "8"}}, 2011002);
        addQuote(2011060, {{"M", "CAVO1,5", "5"}}, 0, true);
    }
    void shot(QWidget* w, const char* name) {
        // Several rounds, because handling one event can post further layout and paint events.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const QString file = out_ + QStringLiteral("/") + QString::fromLatin1(name);
        w->grab().save(file + QStringLiteral(".png"));
        // Takes the whole screen as well, with whatever lies outside the widget. The exit code is
        // not looked at, so without the import tool the first picture is still saved.
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file + QStringLiteral("_screen.png")});
    }
    QString out_;
};

TEST_F(QuotesLookTest, EditorPagesAndConfirmation) {
    {
        // The editor lives in its own block, so it is gone before the confirmation form opens.
        quotes::ArchivioPreventivi f;
        ASSERT_TRUE(f.Show());
        f.BarBtnApriClick(nullptr);
        shot(&f, "preventivi_registro");
        // The double click acts on the current record, so the cursor is first moved to the quote
        // with 50 rows.
        ASSERT_TRUE(quotes::VaiAlPreventivo(*f.oDbfElenco, 2011057));
        f.DBElencoDblClick(nullptr);
        shot(&f, "preventivi_righe");
        f.oCheckbox5->setChecked(true);
        shot(&f, "preventivi_righe_prezzi");
        f.BtnModTopClick(nullptr);
        shot(&f, "preventivi_testata");
        f.BtnAnnullaClick(nullptr);
        f.MenuAddMagClick(nullptr);
        shot(&f, "preventivi_magazzino");
        f.MenuAddMOClick(nullptr);
        shot(&f, "preventivi_manodopera");
        f.BtnEsci5Click(nullptr);
        f.BtnEsciClick(nullptr);
        f.BarBtnNuovoClick(nullptr);
        shot(&f, "preventivi_clienti");
    }
    quotes::ElaboraPreventivi c;
    ASSERT_TRUE(c.Show());
    shot(&c, "conferma_registro");
    // The same quote is still unconfirmed, so the form can show it as ready for confirmation.
    ASSERT_TRUE(quotes::VaiAlPreventivo(*c.oDbfElenco, 2011057));
    c.DBElencoDblClick(nullptr);
    shot(&c, "conferma_aperto");
}

}  // namespace
