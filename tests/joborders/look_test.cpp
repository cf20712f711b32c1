// The register on a real screen, with a few hundred job orders, for a
// person to look at. Runs only when VELMARIS_LOOK_DIR names a folder
// (under a real display: xvfb-run with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include "fixture.h"
#include "joborders/archivio_commesse.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"

namespace jtest {
namespace {

class LookTest : public Installation {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        // The skip returns from SetUp at once and keeps the body from running, so no installation
        // is laid out for nothing.
        if (out_.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
        Installation::SetUp();
        QDir().mkpath(out_);
        static const char* const clienti[] = {"IMPIANTI ROSSI SNC", "CONDOMINIO VIA ROMA 12", "BIANCHI COSTRUZIONI SRL",
                                              "COMUNE DI SAN MARTINO", "VERDI & FIGLI SAS"};
        for (int i = 0; i < 5; ++i) addPartner(i + 1, "C", clienti[i]);
        auto t = xbase::Table::open(path("Commesse/ElenComm.Dbf"), {false, false});
        // One handle serves all 300 records. Every fourth job is closed and each client gets 60
        // jobs; job 2011002 (i = 2) is an open one of BIANCHI COSTRUZIONI SRL.
        for (int i = 1; i <= 300; ++i) {
            xbase::Record r = t->blankRecord();
            r.set("NUMERO_CO", xbase::Decimal(2011000 + i));
            r.set("CLIENTE_CO", std::string(clienti[i % 5]));
            r.set("DATA_CO", kit::toXDate(QDate(2011, 1, 1).addDays(i)));
            r.set("APERTA_CO", i % 4 != 0);
            r.set("NOME_CANTI", std::string("Cantiere ") + std::to_string(i));
            r.set("LOC_CANTI", std::string("Brescia"));
            r.set("RESP_CO", std::string("Ing. Mario Neri"));
            r.set("IMP_MAT_PR", xbase::Decimal::fromUnits(1234567 + i, 2));
            r.set("IMP_MO_PR", xbase::Decimal::fromUnits(765432 + i, 2));
            r.set("ORE_PR", xbase::Decimal(40 + i % 30));
            t->append(r);
        }
        // Lets go of the table before the form opens it.
        t.reset();
        // The rentals go to job 2011002, the one the test opens, so that its list has rows to
        // show.
        for (int k = 0; k < 4; ++k) addRow("Commesse/Noleggi.Dbf", 2011000 + 2, "Piattaforma aerea 12 m", "180");
    }
    // Several rounds of events let queued layout and painting finish before the grab. The outcome
    // of the external program is ignored, so without it the grabbed picture is still saved.
    void shot(QWidget* w, const char* name) {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const QString file = out_ + QStringLiteral("/") + QString::fromLatin1(name);
        w->grab().save(file + QStringLiteral(".png"));
        // The whole screen as the display shows it, when ImageMagick is there.
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file + QStringLiteral("_screen.png")});
    }
    QString out_;
};

TEST_F(LookTest, RegisterCardAndRentals) {
    joborders::ArchivioCommesse f;
    ASSERT_TRUE(f.Show());
    shot(&f, "commesse_elenco");
    // Seek searches by the order in force, so the order is chosen before the number is looked up.
    f.oDbfElenComm->SetOrder(1);
    ASSERT_TRUE(f.oDbfElenComm->Seek(num(2011002)));
    // Called by hand so that the form takes over the record the seek has reached.
    f.DBElenCommChange(f.oDBElenComm);
    kit::fireEvent(f.oBtnModifica, QStringLiteral("OnClick"));
    shot(&f, "commesse_modifica");
    kit::fireEvent(f.oBtnLista[joborders::ArchivioCommesse::kListaNoleggi], QStringLiteral("OnClick"));
    shot(&f, "commesse_noleggi");
    // The rentals list is closed first, then the edit is cancelled, so that the register is back
    // to browsing before the filter is tried.
    kit::fireEvent(f.oBtnEsci[joborders::ArchivioCommesse::kListaNoleggi], QStringLiteral("OnClick"));
    kit::fireEvent(f.oBtnAnnulla, QStringLiteral("OnClick"));
    f.oChkFiltri->setChecked(true);
    // Setting a Qt check box from code emits no click, so the event is fired separately.
    kit::fireEvent(f.oChkFiltri, QStringLiteral("OnClick"));
    f.oDBElenComm->setFilterText(1, QStringLiteral("COMUNE"));
    f.oDBElenComm->applyFilterBar();
    shot(&f, "commesse_filtro");
}

}  // namespace
}  // namespace jtest
