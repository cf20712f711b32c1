// The cost and profit statement: the figures from attendance, the three
// lists, the documents and the articles' purchase prices; then the
// workbench offscreen: its pages, footers, colours and the statement print.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include "fixture.h"
#include "joborders/elabora_commessa.h"
#include "joborders/resoconto.h"
#include "kit/browsefooter.h"
#include "kit/dbbrowse.h"
#include "kit/processvalues.h"
#include "support/programs.h"

namespace jtest {
namespace {

using joborders::Resoconto;

// Adds the sales, warehouse and attendance tables with helpers that write their records. The same
// figures are then checked from two sides: calcola runs the computation on data sets of its own,
// while open gives the workbench, whose labels are read through shown.
class ResocontoTest : public Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        // These folders are not among those the base class makes, and they must exist before the
        // tables are laid out in them.
        for (const char* d : {"Ddt", "Dipend"}) QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"salesdocs.json", "warehouse.json", "attendance.json"})
            support::layOutTables(dir_.path(), sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        // The rate behind each kilometre cost below: 40 km give 10, and 1234 km give 308.50.
        setCostoKm("0.25");
    }

    void setCostoKm(const char* v) {
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, false});
        t->goTop();
        ASSERT_TRUE(t->lockRecord());
        t->put("COSTO_KM", dec(v));
        t->unlockRecord();
    }

    // One attendance record. giorno is a day of March 2011, and campi lists only the fields that
    // matter to the test, as field name and decimal text; the others stay as blankRecord leaves
    // them.
    struct Giorno {
        long long commessa;
        const char* dipendente;
        int giorno;
        std::vector<std::pair<const char*, const char*>> campi;  // ORE_LAV1 = "8", LAV1_E = "20", ...
    };
    void addDay(const Giorno& g) {
        auto t = xbase::Table::open(path("Dipend/DipPres.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        // The same text serves as code and as name, so a test can look for the name in a printed
        // list.
        r.set("COD_DIPEND", std::string(g.dipendente));
        r.set("NOM_DIPEND", std::string(g.dipendente));
        r.set("GIORNO", xbase::Date::fromYmd(2011, 3, g.giorno));
        r.set("COMMESSA", xbase::Decimal(g.commessa));
        for (const auto& [f, v] : g.campi) r.set(f, dec(v));
        ASSERT_NE(t->append(r), 0u);
    }
    void addArticle(const char* codice, const char* prezzo) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(codice));
        r.set("PREZZO_A", dec(prezzo));
        ASSERT_NE(t->append(r), 0u);
    }
    // Changes the first article with this code, found by reading the table from the top. Stored
    // codes are trimmed on the right before the comparison, because fields have a fixed width. A
    // code that is not there fails the test instead of passing unnoticed.
    void setPrice(const char* codice, const char* prezzo) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == codice) {
                ASSERT_TRUE(t->lockRecord());
                t->put("PREZZO_A", dec(prezzo));
                t->unlockRecord();
                return;
            }
        FAIL() << codice;
    }
    // One document row. With the defaults it is material still pending: doc and fatt are both 0,
    // so it belongs to no transport document and no invoice.
    struct Riga {
        long long commessa;
        const char* codice;
        const char* qta;
        bool mo = false;
        long long doc = 0, fatt = 0;
    };
    void addDocRow(const Riga& g) {
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("N_COMMESSA", xbase::Decimal(g.commessa));
        r.set("CODICE_DOC", std::string(g.codice));
        r.set("DESCRI_DOC", std::string("Riga ") + g.codice);
        r.set("QTA_DOC", dec(g.qta));
        r.set("FLAG_MO", g.mo);
        r.set("N_DOC", xbase::Decimal(g.doc));
        // Only a row on a transport document gets a row number; a pending one keeps it blank.
        r.set("N_RIGADOC", std::string(g.doc ? "001" : ""));
        r.set("N_FATT", xbase::Decimal(g.fatt));
        ASSERT_NE(t->append(r), 0u);
    }
    // One document header. An invoice or credit note has fatt set and doc 0, a transport document
    // the other way round. The amounts are stored as given, so the caller must make tot agree with
    // its parts, as in 100 + 50 + 10 = 160.
    struct Testata {
        long long commessa, doc, fatt;
        const char *mat, *mo, *ex, *tot, *iva;
    };
    void addHeader(const Testata& h) {
        auto t = xbase::Table::open(path("Ddt/Ddtdli.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("N_COMMESSA", xbase::Decimal(h.commessa));
        r.set("N_DOC", xbase::Decimal(h.doc));
        r.set("N_FATT", xbase::Decimal(h.fatt));
        r.set("IMPONI_MAT", dec(h.mat));
        r.set("IMPONI_MO", dec(h.mo));
        r.set("IMPONI_EX", dec(h.ex));
        r.set("IMPONI_TOT", dec(h.tot));
        r.set("IMPOSTA", dec(h.iva));
        ASSERT_NE(t->append(r), 0u);
    }
    void addKm(long long commessa, long long km) {
        auto t = xbase::Table::open(path("Commesse/Chilom.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("COMMESSA", xbase::Decimal(commessa));
        r.set("PERCORSO", std::string("Brescia - cantiere"));
        r.set("CHILOMETRI", xbase::Decimal(km));
        ASSERT_NE(t->append(r), 0u);
    }

    // The statement as the operation computes it over the data sets of a form.
    Resoconto calcola(long long commessa) {
        // Parent of the sources and data sets made below, so they go when the function returns;
        // the statement is handed back by value. As the tables are opened anew in each call, a
        // second call sees what was written since the first.
        QObject owner;
        auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
        auto* comm = new kit::TNtxDataSource(&owner, QStringLiteral("Commesse"));
        auto* ddt = new kit::TNtxDataSource(&owner, QStringLiteral("Ddt"));
        auto* dip = new kit::TNtxDataSource(&owner, QStringLiteral("Dipend"));
        auto ds = [&](kit::TNtxDataSource* s, const char* f) {
            auto* d = new kit::TDbfDataSet(&owner, s, QString::fromLatin1(f));
            // An EXPECT because a fatal assertion can only be used in a function that returns
            // void.
            EXPECT_TRUE(d->setOpen(true)) << f;
            return d;
        };
        joborders::ArchiviResoconto a;
        a.presenze = ds(dip, "DipPres.Dbf");
        a.noleggi = ds(comm, "Noleggi.Dbf");
        a.chilometri = ds(comm, "Chilom.Dbf");
        a.autostrada = ds(comm, "Autost.Dbf");
        a.documenti = ds(ddt, "Ddtdli.dbf");
        a.righe = ds(ddt, "RigheDdt.dbf");
        a.articoli = ds(dati, "Magazzi.dbf");
        a.servizio = ds(dati, "Servizio.dbf");
        return joborders::CalcolaResoconto(a, commessa);
    }

    // Fires only the initialisation and does not show the form. At least one job must have been
    // added before, since the handler refuses to open the workbench without any.
    std::unique_ptr<joborders::ElaboraCommesse> open() {
        auto f = std::make_unique<joborders::ElaboraCommesse>();
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        return f;
    }
    // Reads the value beside a label. With ore set it reads the second value of the same line: for
    // "Totale spese chilometri:" the first is the cost, 308,50, and the second the kilometres,
    // 1.234. A label that is not found fails the test and gives an empty text, so the remaining
    // checks still run.
    static QString shown(joborders::ElaboraCommesse& f, const char* label, bool ore = false) {
        QLabel* l = f.Valore(QString::fromUtf8(label), ore);
        EXPECT_NE(l, nullptr) << label;
        return l ? l->text() : QString();
    }
};

// Each day is multiplied by the rates stored in its own record, so a later raise must not change
// the cost of earlier days.
TEST_F(ResocontoTest, LabourIsCostedAtTheRatesEachDayCarries) {
    addDay({7, "ROSSI", 1, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}, {"ORE_STRAO1", "2"}, {"STRAO1_E", "30"}}});
    // Later days of the same employee at a raised rate keep their own.
    addDay({7, "ROSSI", 2, {{"ORE_LAV1", "4"}, {"LAV1_E", "25"}, {"SPESA_VITT", "12.5"}}});
    // A day whose rates were never copied: its hours but no cost.
    addDay({7, "BIANCHI", 2, {{"ORE_VIAGGI", "1.5"}}});
    // Another job's day and a day on no job never count.
    addDay({8, "ROSSI", 3, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}}});
    // Job 0 stands for no job.
    addDay({0, "ROSSI", 4, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}}});

    const Resoconto r = calcola(7);
    EXPECT_EQ(r.nLav1, dec("12"));
    EXPECT_EQ(r.nLav1E, dec("260"));  // 8 x 20 + 4 x 25
    // 2 x 30; the second day has no overtime.
    EXPECT_EQ(r.nStraor1E, dec("60"));
    EXPECT_EQ(r.nViaggio, dec("1.5"));
    EXPECT_EQ(r.nViaggioE, dec("0"));
    EXPECT_EQ(r.nVitto, dec("12.5"));
    // 8 + 4 ordinary hours, 2 of overtime and 1.5 of travel; the travel counts although it has no
    // rate.
    EXPECT_EQ(r.TotaleOre(), dec("15.5"));
    // 260 + 60 for labour and 12.5 for meals; the travel adds nothing.
    EXPECT_EQ(r.SpeseSostenute(), dec("332.5"));
}

// Material is the quantity times the article's price, over pending rows and rows on a transport
// document alike. The other rows are traps: each would change the total visibly if it were let in.
TEST_F(ResocontoTest, MaterialAtTheCurrentPurchasePriceOfTheArticleWithTheWholeCode) {
    addArticle("ABC123", "2.5");
    addArticle("ABC", "1000");
    addArticle("", "777");  // a blank code is no article
    addDocRow({7, "ABC123", "10"});                // pending
    addDocRow({7, "ABC123", "2", false, 41, 0});   // on a transport document
    // A search that accepted the start of a code would find ABC123 here and add 5 x 2.5 = 12.5.
    addDocRow({7, "ABC12", "5"});                  // a prefix of a code: no article
    // Matched against the blank article, this row would add 3 x 777 = 2331.
    addDocRow({7, "", "3"});                       // no code: costs nothing
    addDocRow({7, "ABC", "1", true});              // labour
    addDocRow({0, "ABC", "1"});                    // no job
    addDocRow({8, "ABC", "1"});

    Resoconto r = calcola(7);
    // 10 x 2.5 + 2 x 2.5.
    EXPECT_EQ(r.nTotaleConsegnato, dec("30"));
    // 20 per cent of the 30 above.
    EXPECT_EQ(r.IvaMateriali(), dec("6"));
    EXPECT_EQ(r.CostiGenerale(), dec("30"));

    setPrice("ABC123", "3");  // the statement follows the article
    r = calcola(7);
    // All 12 pieces are valued at the new price, 12 x 3, including the 2 already on a transport
    // document.
    EXPECT_EQ(r.nTotaleConsegnato, dec("36"));
}

// Headers count only when they carry the job's number and an invoice number. Credit notes are
// stored with negative amounts, so a plain sum already deducts them. The 999 amounts mark the
// headers that must stay out.
TEST_F(ResocontoTest, InvoicedTotalsOfTheJobsInvoicesAndCreditNotesOnly) {
    addHeader({7, 0, 101, "100", "50", "10", "160", "35.2"});
    addHeader({7, 0, 102, "-20", "0", "0", "-20", "-4.4"});  // a credit note, as stored
    addHeader({7, 55, 0, "999", "999", "999", "999", "999"});  // a transport document
    addHeader({8, 0, 103, "999", "999", "999", "999", "999"});
    addHeader({0, 0, 104, "999", "999", "999", "999", "999"});
    const Resoconto r = calcola(7);
    // 100 - 20; the totals below follow in the same way, 160 - 20 = 140 and 35.2 - 4.4 = 30.8.
    EXPECT_EQ(r.nMateriali, dec("80"));
    EXPECT_EQ(r.nManodopera, dec("50"));
    EXPECT_EQ(r.nExtra, dec("10"));
    EXPECT_EQ(r.nTotaleImpo, dec("140"));
    EXPECT_EQ(r.nImposta, dec("30.8"));
    // The net total and its VAT, 140 + 30.8.
    EXPECT_EQ(r.TotaleFatturato(), dec("170.8"));
}

// A job number of 0 in a record means that it belongs to no job. Asking for job 0 must therefore
// not match those records, although the numbers are equal, and the figures stay at zero.
TEST_F(ResocontoTest, JobZeroGathersNothingOfWhatBelongsToNoJob) {
    addHeader({0, 0, 104, "999", "999", "999", "999", "999"});
    addArticle("ABC", "5");
    addDocRow({0, "ABC", "1"});
    addDay({0, "ROSSI", 4, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}}});
    addKm(0, 100);
    const Resoconto r = calcola(0);
    EXPECT_EQ(r.nTotaleImpo, dec("0"));
    EXPECT_EQ(r.nTotaleConsegnato, dec("0"));
    EXPECT_EQ(r.TotaleOre(), dec("0"));
    EXPECT_EQ(r.nKm, dec("0"));
}

// The small amounts make each figure easy to follow: material 100 with VAT 20, kilometres 10, and
// an invoice of 150 with VAT 33.
TEST_F(ResocontoTest, ProfitAndVatDifferenceWithTheirColours) {
    addArticle("A", "100");
    addDocRow({7, "A", "1"});  // M 100, G 20
    addHeader({7, 0, 101, "150", "0", "0", "150", "33"});
    addKm(7, 40);  // 10
    const Resoconto r = calcola(7);
    // Material 100 and kilometres 10; the VAT on the material is not a cost here.
    EXPECT_EQ(r.CostiGenerale(), dec("110"));
    // 150 invoiced less 110 of costs.
    EXPECT_EQ(r.Utile(), dec("40"));
    // VAT invoiced less VAT on the material, 33 - 20.
    EXPECT_EQ(r.DifferenzaIva(), dec("13"));
    struct Caso {
        const char* v;
        QColor utile, iva;
    };
    // The two colours run opposite ways and change just above zero. A profit is green only when
    // positive, a VAT difference red only when positive, and zero goes with the negative side in
    // both.
    for (const Caso& c : {Caso{"0.01", joborders::kColoreVerde, joborders::kColoreRosso},
                          Caso{"0", joborders::kColoreRosso, joborders::kColoreVerde},
                          Caso{"-0.01", joborders::kColoreRosso, joborders::kColoreVerde}}) {
        EXPECT_EQ(joborders::ColoreUtile(dec(c.v)), c.utile) << c.v;
        EXPECT_EQ(joborders::ColoreDifferenzaIva(dec(c.v)), c.iva) << c.v;
    }
    // The template's array: kilometres at 18, their cost at 26.
    const QVariantList v = r.Valori();
    // Fatal, so that a shorter list ends the test before it is indexed. The list counts from 0, so
    // the template's position 18 is v[17].
    ASSERT_EQ(v.size(), 26);
    EXPECT_EQ(v[17].value<xbase::Decimal>(), dec("40"));
    EXPECT_EQ(v[25].value<xbase::Decimal>(), dec("10"));
    EXPECT_EQ(v[24].value<xbase::Decimal>(), dec("100"));
}

// The computation works on the data sets a form is showing, so it has to put back their filter,
// scope and position. The form's scope is on job 9 while the statement is asked for job 7, which
// can only succeed if that scope is set aside for a time.
TEST_F(ResocontoTest, TheDataSetsAreLeftAsTheFormHadThem) {
    addDay({7, "ROSSI", 1, {{"ORE_LAV1", "8"}}});
    addDay({9, "ROSSI", 2, {{"ORE_LAV1", "3"}}});
    addDay({9, "ROSSI", 3, {{"ORE_LAV1", "3"}}});
    QObject owner;
    auto* dip = new kit::TNtxDataSource(&owner, QStringLiteral("Dipend"));
    auto* presenze = new kit::TDbfDataSet(&owner, dip, QStringLiteral("DipPres.Dbf"));
    presenze->lKeyExact = true;
    ASSERT_TRUE(presenze->setOpen(true));
    presenze->CreateOrder(QStringLiteral("COMMESSA"));
    presenze->SetFilter(QStringLiteral("COMMESSA <> 0"));
    presenze->SetScope(num(9));
    presenze->GoTop();
    // Moves to the second record of the scope, so that a data set merely sent back to its top
    // would be noticed.
    presenze->Skip();
    const uint32_t at = presenze->RecNo();
    joborders::ArchiviResoconto a;
    // Only the attendance is supplied; the statement must still come out for the part that is
    // there.
    a.presenze = presenze;
    EXPECT_EQ(joborders::CalcolaResoconto(a, 7).nLav1, dec("8"));
    EXPECT_EQ(presenze->RecNo(), at);
    EXPECT_EQ(presenze->Filter(), QStringLiteral("COMMESSA <> 0"));
    EXPECT_TRUE(presenze->Scoped());
    // The two days of job 9: the scope is still the form's and not the one for job 7, which has a
    // single day.
    EXPECT_EQ(presenze->RecCount(), 2u);
}

// --- the workbench ----------------------------------------------------------------

TEST_F(ResocontoTest, WithoutJobOrdersTheWorkbenchSaysSoAndDoesNotOpen) {
    joborders::ElaboraCommesse f;
    // False means that the handler has refused the opening.
    EXPECT_FALSE(kit::fireBefore(&f, QStringLiteral("OnInitialize")));
    // Comparing the whole list also proves that no second message was shown.
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Non esistono commesse")});
}

// Two jobs are needed: the first has no records at all, and the second has one invoice, so moving
// from one to the other must bring the tabs up to date.
TEST_F(ResocontoTest, AnEmptyJobShowsZeroEverywhereWithTheProfitInRed) {
    addJob(3, "ROSSI SRL");
    addJob(4, "VERDI SNC");
    addHeader({4, 0, 101, "1", "1", "1", "1", "1"});
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Elaborazione commesse"));
    ASSERT_EQ(f->NumeroCorrente(), 3);
    for (int p : {f->kPagDdt, f->kPagFatture, f->kPagManodopera, f->kPagNoleggi, f->kPagChilometri, f->kPagAutostrada,
                  f->kPagDichiarazione})
        EXPECT_FALSE(f->oFolder->isTabEnabled(p)) << p;
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagScheda));
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagResoconto));
    f->oFolder->setCurrentIndex(f->kPagResoconto);
    EXPECT_EQ(shown(*f, "Totale utile:"), QStringLiteral("0,00"));
    // Zero is not a profit, so it is red, while a VAT difference of zero is green.
    EXPECT_EQ(f->Valore(QStringLiteral("Totale utile:"))->property("colore").value<QColor>(), joborders::kColoreRosso);
    EXPECT_EQ(shown(*f, "Differenza IVA:"), QStringLiteral("0,00"));
    EXPECT_EQ(f->Valore(QStringLiteral("Differenza IVA:"))->property("colore").value<QColor>(), joborders::kColoreVerde);
    EXPECT_EQ(shown(*f, "Tot. ore:"), QStringLiteral("0"));
    EXPECT_EQ(shown(*f, "Totale costi generale:"), QStringLiteral("0,00"));

    // The next job has an invoice: its page and the declaration's become available.
    f->oFolder->setCurrentIndex(f->kPagScheda);
    f->oDbfElenComm->Skip();
    // Skip moves the data set; the handler is then called by hand so that the form follows to job
    // 4.
    f->DBElenCommChange(f->oDBElenComm);
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagFatture));
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagDichiarazione));
    // The header of job 4 has an invoice number but N_DOC 0, so it is not a transport document.
    EXPECT_FALSE(f->oFolder->isTabEnabled(f->kPagDdt));
}

// The statement shows hours as whole numbers, while the footer of the attendance grid keeps a
// decimal: the same 7.5 hours of travel appear as 8 in one and as 7,5 in the other.
TEST_F(ResocontoTest, HoursAndKilometresAsTheStatementAndTheGridsShowThem) {
    addJob(7, "ROSSI SRL");
    addDay({7, "ROSSI", 1, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}, {"ORE_STRAO1", "2"}, {"STRAO1_E", "30"},
                            {"ORE_VIAGGI", "4.5"}}});
    addDay({7, "BIANCHI", 1, {{"ORE_VIAGGI", "3"}}});
    addKm(7, 1000);
    addKm(7, 234);
    auto f = open();
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagManodopera));
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagChilometri));
    EXPECT_FALSE(f->oFolder->isTabEnabled(f->kPagNoleggi));
    f->oFolder->setCurrentIndex(f->kPagResoconto);
    EXPECT_EQ(shown(*f, "Spesa ore lav.1:"), QStringLiteral("160,00"));
    EXPECT_EQ(shown(*f, "Spesa ore straord.1:"), QStringLiteral("60,00"));
    // 8 + 2 + 4.5 + 3 = 17.5. The sum is rounded once at the end, for display.
    EXPECT_EQ(shown(*f, "Tot. ore:"), QStringLiteral("18"));  // 17.5, whole
    EXPECT_EQ(shown(*f, "Spesa ore viaggio:", true), QStringLiteral("8"));  // 7.5
    // 1234 km at 0.25.
    EXPECT_EQ(shown(*f, "Totale spese chilometri:"), QStringLiteral("308,50"));
    EXPECT_EQ(shown(*f, "Totale spese chilometri:", true), QStringLiteral("1.234"));
    // The footer adds up both employees, 4.5 + 3.
    EXPECT_EQ(f->oPiedePresenze->text(3), QStringLiteral("7,5"));
    EXPECT_EQ(f->oPiedePresenze->text(2), QStringLiteral("Totali"));
    EXPECT_EQ(f->oPiedeChilom->text(2), QStringLiteral("1.234"));
    f->oFolder->setCurrentIndex(f->kPagManodopera);
    EXPECT_EQ(f->oDBPresenze->RowCount(), 2);
}

TEST_F(ResocontoTest, EightHoursAtTwentyAndTwoOvertimeAtThirty) {
    addJob(7, "ROSSI SRL");
    addDay({7, "ROSSI", 1, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}, {"ORE_STRAO1", "2"}, {"STRAO1_E", "30"}}});
    auto f = open();
    f->oFolder->setCurrentIndex(f->kPagResoconto);
    EXPECT_EQ(shown(*f, "Spesa ore lav.1:"), QStringLiteral("160,00"));
    EXPECT_EQ(shown(*f, "Spesa ore straord.1:"), QStringLiteral("60,00"));
    EXPECT_EQ(shown(*f, "Tot. ore:"), QStringLiteral("10"));
    // Nothing has been invoiced, so the profit is the labour cost below zero: -(160 + 60).
    EXPECT_EQ(shown(*f, "Totale utile:"), QStringLiteral("-220,00"));
}

// The job has three rows, and only one may appear: the second is labour and the third is on no
// document.
TEST_F(ResocontoTest, TheDdtPageShowsTheDocumentsRowsButNeverLabourOrRowsOfNoDocument) {
    addJob(7, "ROSSI SRL");
    addHeader({7, 41, 0, "0", "0", "0", "0", "0"});
    addDocRow({7, "MAT1", "3", false, 41, 0});
    addDocRow({7, "MO", "2", true, 41, 0});
    addDocRow({7, "PEND", "1"});  // pending, N_DOC 0
    auto f = open();
    ASSERT_TRUE(f->oFolder->isTabEnabled(f->kPagDdt));
    f->oFolder->setCurrentIndex(f->kPagDdt);
    EXPECT_EQ(f->oDBDdt->RowCount(), 1);
    EXPECT_EQ(f->oDBRigheDdt->RowCount(), 1);
    EXPECT_EQ(f->oDbfRigheDdt->Text(QStringLiteral("CODICE_DOC")), QStringLiteral("MAT1"));
    // The only header has N_FATT 0, so it is no invoice.
    EXPECT_EQ(f->oDBFatture->RowCount(), 0);
    EXPECT_EQ(f->oDBRigheFatt->RowCount(), 0);  // no invoice: none of the rows without one
}

// The expected words come from these records: costs of 100 for material, 160 + 60 for labour and
// 308.50 for kilometres make 628.50, and 150 - 628.50 leaves -478.50.
TEST_F(ResocontoTest, TheStatementPrintsTheFiguresOfTheLastComputation) {
    addJob(7, "ROSSI SRL");
    addArticle("A", "100");
    addDocRow({7, "A", "1"});
    addHeader({7, 0, 101, "150", "0", "0", "150", "33"});
    addDay({7, "ROSSI", 1, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}, {"ORE_STRAO1", "2"}, {"STRAO1_E", "30"}}});
    addKm(7, 1234);
    auto f = open();
    f->oFolder->setCurrentIndex(f->kPagResoconto);
    // Puts the figures where the template finds them, under kAResoconto. It has to come before the
    // print, which computes nothing itself.
    joborders::PubblicaResoconto(f->oResoconto);
    EXPECT_EQ(kit::ProcessValues::get(joborders::kAResoconto).toList().size(), 26);
    common::PrintRequest p = common::FormPrint(f.get(), QStringLiteral("SchedaCommessa1"), QStringLiteral("SchedaComm"));
    // No printer and no designer: the PDF below is the only result, and its words are then
    // searched.
    p.output = common::PrintOutput::None;
    p.design = false;
    common::PdfExport e;
    e.file = dir_.path() + QStringLiteral("/SchedaComm.pdf");
    p.pdf = e;
    // Fatal, because without the exported file there is no text to read.
    ASSERT_TRUE(common::PrintReport(p).exported);
    const QString text = support::pdfWords(e.file);
    for (const char* s : {"Resoconto commessa", "ROSSI SRL", "Totale utile: -478,50", "Spesa ore lav.1: 160,00",
                          "Tot. n. ore: 8", "Tot. ore: 10", "Totale spese chilometri: 308,50", "Tot. Km.: 1.234",
                          "Totale materiali consegnati: 100,00", "IVA: 20,00", "Differenza IVA: 13,00",
                          "Totale costi generale: 628,50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

// The figures are read again on a change of page and not in between. The labels must therefore
// keep the old values until the user moves, and then show both the new price and the new day.
TEST_F(ResocontoTest, WhatAnotherWorkstationBooksShowsAtTheNextChangeOfPage) {
    addJob(7, "ROSSI SRL");
    addArticle("A", "2.5");
    addDocRow({7, "A", "10"});
    auto f = open();
    f->oFolder->setCurrentIndex(f->kPagResoconto);
    EXPECT_EQ(shown(*f, "Totale materiali consegnati:"), QStringLiteral("25,00"));
    // The VAT beside the amount, 20 per cent of 25.
    EXPECT_EQ(shown(*f, "Totale materiali consegnati:", true), QStringLiteral("5,00"));
    // Meanwhile, elsewhere: a new purchase price and a day on the job.
    setPrice("A", "3");
    addDay({7, "ROSSI", 1, {{"ORE_LAV1", "8"}, {"LAV1_E", "20"}}});
    // The records have changed but the page has not, so the old figure still stands.
    EXPECT_EQ(shown(*f, "Totale materiali consegnati:"), QStringLiteral("25,00"));
    // Leaves the page and comes back, since setting the tab that is already current is no change.
    f->oFolder->setCurrentIndex(f->kPagScheda);
    f->oFolder->setCurrentIndex(f->kPagResoconto);
    // 10 x 3, at the new price.
    EXPECT_EQ(shown(*f, "Totale materiali consegnati:"), QStringLiteral("30,00"));
    EXPECT_EQ(shown(*f, "Spesa ore lav.1:"), QStringLiteral("160,00"));
    EXPECT_TRUE(f->oFolder->isTabEnabled(f->kPagManodopera));
}

// Job 7 is the current one, and the records of job 8 are there to show that each list is limited
// to its job.
TEST_F(ResocontoTest, TheFourListsPrintTheJobsRecordsWithTheirTotals) {
    addJob(7, "ROSSI SRL");
    addJob(8, "VERDI SNC");
    addDay({7, "ROSSI MARIO", 1, {{"ORE_LAV1", "8"}, {"ORE_VIAGGI", "1.5"}, {"SPESA_VITT", "12.5"}}});
    addDay({7, "BIANCHI LUCA", 2, {{"ORE_LAV1", "6"}, {"ORE_VIAGGI", "2"}}});
    addDay({8, "NERI PAOLO", 2, {{"ORE_LAV1", "7"}}});
    addRow("Commesse/Noleggi.Dbf", 7, "Piattaforma aerea", "180");
    addRow("Commesse/Noleggi.Dbf", 7, "Ponteggio", "20.5");
    addRow("Commesse/Noleggi.Dbf", 8, "Gru", "900");
    addKm(7, 1000);
    addKm(7, 234);
    addRow("Commesse/Autost.Dbf", 7, "Brescia - Verona", "7.4");
    auto f = open();
    // Each PDF is named after its template, so one print does not overwrite another.
    auto print = [&](const char* key, const char* tmpl) {
        common::PrintRequest p = common::FormPrint(f.get(), QString::fromLatin1(key), QString::fromLatin1(tmpl));
        p.output = common::PrintOutput::None;
        p.design = false;
        common::PdfExport e;
        e.file = dir_.path() + QStringLiteral("/") + QString::fromLatin1(tmpl) + QStringLiteral(".pdf");
        p.pdf = e;
        EXPECT_TRUE(common::PrintReport(p).exported) << tmpl;
        return support::pdfWords(e.file);
    };
    struct Caso {
        const char *key, *tmpl;
        std::vector<const char*> has, hasNot;
    };
    // The totals can be checked by hand: travel 1.5 + 2 = 3,5 and ordinary hours 8 + 6 = 14,0
    // stand next to each other in the footer, rentals are 180 + 20.5 = 200,50, and kilometres 1000
    // + 234 = 1.234. NERI and Gru belong to job 8 and must not be printed.
    for (const Caso& c : {Caso{"SchedaMO1", "SchedaMO", {"ROSSI MARIO", "BIANCHI LUCA", "Totali", "3,5 14,0", "12,5"}, {"NERI"}},
                          Caso{"SchedaNO1", "SchedaNO", {"Piattaforma aerea", "Ponteggio", "Totale", "200,50"}, {"Gru"}},
                          Caso{"SchedaKM1", "SchedaKM", {"1.000", "234", "Totale", "1.234"}, {}},
                          Caso{"SchedaPE1", "SchedaPE", {"Brescia - Verona", "7,40"}, {}}}) {
        const QString text = print(c.key, c.tmpl);
        EXPECT_TRUE(text.contains(QStringLiteral("ROSSI SRL"))) << c.tmpl;
        for (const char* w : c.has) EXPECT_TRUE(text.contains(QString::fromUtf8(w))) << c.tmpl << ": " << w << "\n" << text.toStdString();
        for (const char* w : c.hasNot) EXPECT_FALSE(text.contains(QString::fromUtf8(w))) << c.tmpl << ": " << w;
    }
}

// The workbench on a real screen, for a person to look at; runs only when
// VELMARIS_LOOK_DIR names a folder (xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(ResocontoTest, Look) {
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    addJob(2011077, "ROSSI IMPIANTI SRL");
    addJob(2011078, "CONDOMINIO VIA ROMA 12");
    for (int i = 0; i < 30; ++i) addArticle(("ART" + std::to_string(100 + i)).c_str(), "12.5");
    // Twelve days shared by two employees, with overtime on every third day, and twelve rows
    // spread over transport documents 41 and 42. Each row is 4 x 12.5 = 50, so the material comes
    // to 600.
    for (int i = 0; i < 12; ++i) {
        addDay({2011077, i % 2 ? "BIANCHI LUCA" : "ROSSI MARIO", 1 + i,
                {{"ORE_LAV1", "8"}, {"LAV1_E", "20.5"}, {"ORE_STRAO1", i % 3 ? "0" : "2"}, {"STRAO1_E", "30"},
                 {"ORE_VIAGGI", "1.5"}, {"VIAGGI_E", "18"}, {"SPESA_VITT", "12.5"}}});
        // The pointer is valid only until the end of this statement, which is enough because
        // addDocRow copies the text into a string of its own.
        addDocRow({2011077, ("ART" + std::to_string(100 + i)).c_str(), "4", false, 41 + i % 2, 0});
    }
    addHeader({2011077, 41, 0, "0", "0", "0", "0", "0"});
    addHeader({2011077, 42, 0, "0", "0", "0", "0", "0"});
    // The parts add up, 600 + 1500 + 120 = 2220, and the VAT is 22 per cent of that.
    addHeader({2011077, 0, 301, "600", "1500", "120", "2220", "488.4"});
    addKm(2011077, 1234);
    addRow("Commesse/Noleggi.Dbf", 2011077, "Piattaforma aerea 12 m", "180");
    addRow("Commesse/Autost.Dbf", 2011077, "Brescia - Verona", "7.4");
    joborders::ElaboraCommesse f;
    ASSERT_TRUE(f.Show());
    auto shot = [&](const char* name) {
        // Lets pending layout and painting finish, so the picture shows the page just chosen.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        f.grab().save(out + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    shot("elabora_scheda");
    for (int p : {f.kPagDdt, f.kPagManodopera, f.kPagResoconto}) {
        f.oFolder->setCurrentIndex(p);
        shot(QStringLiteral("elabora_%1").arg(p).toLatin1().constData());
    }
    // Needed before SchedaComm is printed, as that template takes its figures from the published
    // list.
    joborders::PubblicaResoconto(f.oResoconto);
    for (const auto& [key, tmpl] : {std::pair{"SchedaCommessa1", "SchedaComm"}, std::pair{"SchedaMO1", "SchedaMO"},
                                    std::pair{"SchedaKM1", "SchedaKM"}}) {
        common::PrintRequest p = common::FormPrint(&f, QString::fromLatin1(key), QString::fromLatin1(tmpl));
        p.output = common::PrintOutput::None;
        p.design = false;
        common::PdfExport e;
        // Written to the named folder and not to the temporary one, which is deleted at the end of
        // the test.
        e.file = out + QStringLiteral("/") + QString::fromLatin1(tmpl) + QStringLiteral(".pdf");
        p.pdf = e;
        EXPECT_TRUE(common::PrintReport(p).exported) << tmpl;
    }
}

}  // namespace
}  // namespace jtest
