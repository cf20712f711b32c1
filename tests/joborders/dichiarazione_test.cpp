/*
 * Follows a job order's declaration of conformity from creation to deletion and printing, first
 * through the functions that do the work and then through its page in the workbench. Tests seed
 * the DBF tables, pass a set of open data sets to those functions, and read the outcome through
 * tables opened separately, so they see what reached the files. Where sessions compete, a peer
 * holds a lock or runs the same call, kept in step by single characters. The page tests build on
 * the same fixture and add an invoice, without which the page is not offered.
 */
#include <QDateTime>
#include <QWidget>

#include "fixture.h"
#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QPdfWriter>

#include "doctools/pdfview.h"
#include "joborders/dichiarazione.h"
#include "joborders/dichiarazione_form.h"
#include "joborders/elabora_commessa.h"
#include "kit/controls.h"
#include "kit/form.h"
#include "support/child_process.h"
#include "support/programs.h"
#include "support/workstation.h"

namespace {

using jtest::dec;

// The data sets the declaration page keeps, with the orders it sets.
struct ArchiviDich {
    // Declared first because members are initialised in declaration order, and each data source
    // and data set below takes owner.get() in its own initialiser.
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    kit::TNtxDataSource* dati = new kit::TNtxDataSource(owner.get(), QStringLiteral("Dati"));
    kit::TNtxDataSource* commesse = new kit::TNtxDataSource(owner.get(), joborders::kCartellaCommesse);
    kit::TNtxDataSource* ddt = new kit::TNtxDataSource(owner.get(), QStringLiteral("Ddt"));
    kit::TDbfDataSet* elenco = new kit::TDbfDataSet(owner.get(), commesse, joborders::kElenComm);
    kit::TDbfDataSet* conform = new kit::TDbfDataSet(owner.get(), commesse, joborders::kConform);
    kit::TDbfDataSet* materiali = new kit::TDbfDataSet(owner.get(), commesse, joborders::kElenMat);
    kit::TDbfDataSet* norme = new kit::TDbfDataSet(owner.get(), commesse, joborders::kElenNorme);
    kit::TDbfDataSet* schema = new kit::TDbfDataSet(owner.get(), commesse, joborders::kTabSchema);
    kit::TDbfDataSet* legenda = new kit::TDbfDataSet(owner.get(), commesse, joborders::kLegenda);
    kit::TDbfDataSet* catalogo = new kit::TDbfDataSet(owner.get(), dati, joborders::kNormeDef);
    kit::TDbfDataSet* progettisti = new kit::TDbfDataSet(owner.get(), dati, QStringLiteral("ANAGRA.DBF"));
    kit::TDbfDataSet* ditta = new kit::TDbfDataSet(owner.get(), dati, QStringLiteral("RAGIONE.DBF"));
    kit::TDbfDataSet* articoli = new kit::TDbfDataSet(owner.get(), dati, QStringLiteral("Magazzi.dbf"));
    kit::TDbfDataSet* righe = new kit::TDbfDataSet(owner.get(), ddt, QStringLiteral("RigheDdt.dbf"));
    // Turns false at the first data set that fails to open and stays so. Tests check it before
    // using the struct, since the orders are then not created.
    bool ok = true;

    ArchiviDich() {
        // Key comparison is made exact before each open, so that searching for one code does not
        // stop at a longer one that begins with it. After a failure the && skips the remaining
        // opens.
        for (kit::TDbfDataSet* d : {elenco, conform, materiali, norme, schema, legenda, catalogo, progettisti, ditta,
                                    articoli, righe}) {
            d->lKeyExact = true;
            ok = ok && d->setOpen(true);
        }
        if (!ok) return;
        // Orders are created once every data set is open. The declaration's lines are ordered by
        // N_DICH, which is what lets a test limit them with SetScope to one declaration number;
        // the catalogue is ordered by IDNORMA, which decides the sequence in which its rules are
        // copied.
        elenco->CreateOrder(QStringLiteral("NUMERO_CO"));
        conform->CreateOrder(QStringLiteral("N_COMMESSA"));
        for (kit::TDbfDataSet* d : {materiali, norme, schema}) d->CreateOrder(QStringLiteral("N_DICH"));
        catalogo->CreateOrder(QStringLiteral("IDNORMA"));
        progettisti->CreateOrder(QStringLiteral("RAGSOC_AN"));
        progettisti->CreateOrder(QStringLiteral("CODICE_AN"));
        righe->CreateOrder(QStringLiteral("N_COMMESSA"));
    }
    // Bundles the data sets the declaration functions need. The pointers are copied, not the data
    // sets, so the bundle must not outlive this struct. The register and the designers are not
    // part of it; the print receives the designers separately.
    joborders::ArchiviDichiarazione archivi() const {
        joborders::ArchiviDichiarazione a;
        a.dichiarazioni = conform;
        a.materiali = materiali;
        a.norme = norme;
        a.schema = schema;
        a.catalogo = catalogo;
        a.legenda = legenda;
        a.righe = righe;
        a.articoli = articoli;
        return a;
    }
};

class DichiarazioneTest : public jtest::Installation {
protected:
    // The base set-up comes first because this one adds to its installation: the Ddt folder, then
    // the tables for documents and warehouse, which the material lines are drawn from.
    void SetUp() override {
        Installation::SetUp();
        QDir(dir_.path()).mkpath(QStringLiteral("Ddt"));
        for (const char* f : {"salesdocs.json", "warehouse.json"})
            support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
    }

    // Filled by position, so the order of the flags matters: {"CEI 23-50", false, true, false,
    // true, false} means IMQ and ENEC.
    struct Marks {
        const char* norma;
        bool ce, imq, rina, enec, altro;
    };
    // The table is open only while the helper runs, so the code under test meets no handle left
    // from seeding. A failed append returns 0; the ASSERT then leaves this helper but does not
    // stop the calling test.
    void addArticle(const char* code, const Marks& m) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", code);
        r.set("NORMA", m.norma);
        r.set("CE", m.ce);
        r.set("IMQ", m.imq);
        r.set("RINA", m.rina);
        r.set("ENEC", m.enec);
        r.set("ALTRO_CERT", m.altro);
        ASSERT_NE(t->append(r), 0u);
    }
    void addDocRow(long long job, const char* code, const char* descr, bool labour = false, const char* est = "") {
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("N_COMMESSA", xbase::Decimal(job));
        r.set("CODICE_DOC", code);
        r.set("DESCRI_DOC", descr);
        // The extended description is set only when given, leaving the blank record's own value
        // otherwise. FLAG_MO marks labour, and such rows must not become material lines.
        if (*est) r.set("DESCRI_EST", est);
        r.set("FLAG_MO", labour);
        ASSERT_NE(t->append(r), 0u);
    }
    void addRule(long long id, const char* text, long long group) {
        auto t = xbase::Table::open(path("Dati/NormeDef.DBF"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("IDNORMA", xbase::Decimal(id));
        r.set("NORMA", text);
        r.set("GRUPPO", xbase::Decimal(group));
        ASSERT_NE(t->append(r), 0u);
    }

    // The live records of a table whose numeric `field` is `value`.
    std::vector<uint32_t> live(const char* table, const char* field, long long value) {
        // Returns record numbers in file order, not in key order, so the result also shows the
        // sequence in which the lines were written. The table is opened anew at each call and
        // therefore reflects the file as it is then.
        std::vector<uint32_t> out;
        auto t = xbase::Table::open(path(table), {true, true});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            if (!t->deleted() && t->get(field).number() == xbase::Decimal(value)) out.push_back(r);
        }
        return out;
    }
    std::unique_ptr<xbase::Table> at(const char* table, uint32_t recno) {
        auto t = xbase::Table::open(path(table), {true, true});
        t->goTo(recno);
        return t;
    }
    // Character fields of a DBF are padded with blanks to their full width; without the trim no
    // comparison with a plain literal would match.
    static std::string txt(const xbase::Table& t, const char* f) { return std::string(xbase::trimRight(t.get(f).text())); }
};

// Creation copies defaults, rules and a schematic record under the job order's own number. The
// rule with id 50 belongs to group 31 and must not be copied. The one with id 0 is added to the
// catalogue last, yet must be the first line, which shows that the copy follows IDNORMA.
TEST_F(DichiarazioneTest, NewDeclarationOfJob125IsNumbered125WithItsDefaultsRulesAndSchematicRecord) {
    addJob(125, "ROSSI SRL");
    addRule(50, "Regola di un altro gruppo", 31);
    addRule(0, "Regola aggiunta per prima nel catalogo", 30);  // lowest IDNORMA: comes first
    ArchiviDich a;
    ASSERT_TRUE(a.ok);
    const joborders::RisultatoNuova r = joborders::NuovaDichiarazione(a.archivi(), 125, QDate(2026, 3, 4));
    ASSERT_EQ(r.esito, joborders::EsitoNuova::Creata);

    const std::vector<uint32_t> h = live("Commesse/Conform.Dbf", "N_COMMESSA", 125);
    ASSERT_EQ(h.size(), 1u);
    auto t = at("Commesse/Conform.Dbf", h[0]);
    EXPECT_EQ(t->get("N_DICH").number(), xbase::Decimal(125));
    EXPECT_EQ(txt(*t, "TIPO_ATT"), "Nuovo impianto");
    EXPECT_EQ(txt(*t, "TIPO_USO"), "Industriale");
    EXPECT_EQ(txt(*t, "TIPO_IMP"), "");
    EXPECT_EQ(t->get("RELA_MAT").number(), xbase::Decimal(2));
    // Both loops name the field when a check fails. Together they pin the starting value of each
    // listed flag, since these defaults decide what a declaration states before the user touches
    // it.
    for (const char* f : {"TIPOMAT", "COMPATIBIL", "COMP_IDONE", "CE", "SICUR", "ALL_RELMAT", "TAB_SCHEMA", "ALL_REQTE",
                          "ALL_LEGEND"})
        EXPECT_TRUE(t->get(f).logical()) << f;
    for (const char* f : {"PROGE", "NORMA", "ALL_PRO", "ALL_SCHEMA", "ALL_PREDIC", "ALL_FACOL", "INFO_COMPO", "IMQ",
                          "ALTRO_CERT"})
        EXPECT_FALSE(t->get(f).logical()) << f;
    EXPECT_EQ(t->get("COD_PROG").number(), xbase::Decimal(0));
    EXPECT_NE(txt(*t, "LEGENDA").find("CEI"), std::string::npos);  // the installed default legend

    EXPECT_EQ(live("Commesse/TabSchema.Dbf", "N_DICH", 125).size(), 1u);
    const std::vector<uint32_t> rules = live("Commesse/ElenNorme.Dbf", "N_DICH", 125);
    ASSERT_EQ(rules.size(), 11u);  // the ten installed ones of group 30 and ours
    auto first = at("Commesse/ElenNorme.Dbf", rules[0]);
    EXPECT_EQ(txt(*first, "DESC_NORMA"), "Regola aggiunta per prima nel catalogo");
    // Rules start unselected, whereas material lines start selected, so a declaration cites no
    // rule until the user picks one.
    EXPECT_FALSE(first->get("SELEZIONE").logical());
    for (uint32_t n : rules) EXPECT_EQ(at("Commesse/ElenNorme.Dbf", n)->get("GRUPPO").number(), xbase::Decimal(30));

    // A rule added to the catalogue later never reaches it; a second "Nuova" makes nothing.
    addRule(99, "Regola nuova", 30);
    EXPECT_EQ(joborders::NuovaDichiarazione(a.archivi(), 125, QDate(2026, 3, 5)).esito,
              joborders::EsitoNuova::GiaEsistente);
    EXPECT_EQ(live("Commesse/Conform.Dbf", "N_COMMESSA", 125).size(), 1u);
    EXPECT_EQ(live("Commesse/ElenNorme.Dbf", "N_DICH", 125).size(), 11u);
    EXPECT_EQ(live("Commesse/TabSchema.Dbf", "N_DICH", 125).size(), 1u);
}

// Six document rows are seeded. One is labour and one belongs to job order 8, which leaves four
// lines in the order of the rows. The two rows of article A1 stay separate lines, because the unit
// is the delivered row and not the article.
TEST_F(DichiarazioneTest, MaterialLinesOneForEveryNonLabourRowWithTheMarksOfItsArticle) {
    addJob(7, "BIANCHI");
    addArticle("A1", {"CEI 23-50", false, true, false, true, false});
    addArticle("A10", {"CEI 20-22", true, false, true, false, true});  // A1 is not a prefix match of it
    addDocRow(7, "A1", "Presa bipasso", false, "Serie civile bianca");
    addDocRow(7, "MO", "Mano d'opera", true);
    addDocRow(8, "A1", "Riga di un'altra commessa");
    addDocRow(7, "ZZ", "Articolo sconosciuto");
    addDocRow(7, "A1", "Presa bipasso, seconda consegna");
    addDocRow(7, "", "Riga senza codice");
    ArchiviDich a;
    ASSERT_TRUE(a.ok);
    const joborders::RisultatoNuova r = joborders::NuovaDichiarazione(a.archivi(), 7, QDate(2026, 3, 4));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.materiali, 4);

    // What one line must hold. The field altri is compared with ALTRI of the line, which comes
    // from ALTRO_CERT of the article: the two tables name the same mark differently.
    struct Want {
        const char* descri;
        const char* norma;
        bool ce, imq, rina, enec, altri;
    };
    const Want want[] = {
        {"Presa bipasso", "CEI 23-50", false, true, false, true, false},
        {"Articolo sconosciuto", "", true, false, false, false, false},  // unknown: CE and no other mark
        {"Presa bipasso, seconda consegna", "CEI 23-50", false, true, false, true, false},
        {"Riga senza codice", "", true, false, false, false, false},
    };
    const std::vector<uint32_t> lines = live("Commesse/ElenMat.Dbf", "N_DICH", 7);
    // Checked with ASSERT because the loop pairs lines[i] with want[i]; a surplus line would read
    // past the end of want.
    ASSERT_EQ(lines.size(), std::size(want));
    for (size_t i = 0; i < lines.size(); ++i) {
        auto t = at("Commesse/ElenMat.Dbf", lines[i]);
        const Want& w = want[i];
        EXPECT_EQ(txt(*t, "DESCRI"), w.descri);
        EXPECT_EQ(txt(*t, "NORMA"), w.norma) << w.descri;
        EXPECT_TRUE(t->get("SELEZ").logical());
        EXPECT_EQ(t->get("CE").logical(), w.ce) << w.descri;
        EXPECT_EQ(t->get("IMQ").logical(), w.imq) << w.descri;
        EXPECT_EQ(t->get("RINA").logical(), w.rina) << w.descri;
        EXPECT_EQ(t->get("ENEC").logical(), w.enec) << w.descri;
        EXPECT_EQ(t->get("ALTRI").logical(), w.altri) << w.descri;
    }
    EXPECT_EQ(txt(*at("Commesse/ElenMat.Dbf", lines[0]), "DESCRI_EST"), "Serie civile bianca");

    // A job order without document rows: a declaration without material lines.
    addJob(9, "VERDI");
    // The same open data sets serve a second creation, so this also shows that no scope or
    // position left from job order 7 brings its lines along.
    EXPECT_EQ(joborders::NuovaDichiarazione(a.archivi(), 9, QDate(2026, 3, 4)).materiali, 0);
    EXPECT_TRUE(live("Commesse/ElenMat.Dbf", "N_DICH", 9).empty());
}

TEST_F(DichiarazioneTest, DeleteWithOneLineLockedElsewhereEndsItsPassTellsItAndKeepsTheDeclaration) {
    addJob(12, "NERI");
    for (const char* d : {"Tubo", "Cavo", "Scatola"}) addDocRow(12, "", d);
    {
        // The creating session lives in its own block, so its data sets are gone before the lock
        // is taken and the deletion starts from freshly opened ones.
        ArchiviDich a;
        ASSERT_TRUE(a.ok);
        ASSERT_TRUE(joborders::NuovaDichiarazione(a.archivi(), 12, QDate(2026, 3, 4)));
    }
    const std::vector<uint32_t> lines = live("Commesse/ElenMat.Dbf", "N_DICH", 12);
    ASSERT_EQ(lines.size(), 3u);
    quickLocks();
    // The middle one of three lines is locked, so the test can tell a pass that stops at the first
    // refusal from one that goes on to the lines after it.
    auto peer = support::holdRecordLock(path("Commesse/ElenMat.Dbf"), lines[1]);
    ASSERT_TRUE(peer);

    ArchiviDich a;
    ASSERT_TRUE(a.ok);
    // The pass deletes what it can and counts the rest: "Tubo" and "Scatola" go, "Cavo" stays, and
    // the ten rules go too, so 12 deleted and 1 locked. The user is told once. Because a line
    // remains, the declaration and its schematic record remain as well; removing them would leave
    // a line without its header.
    const joborders::RisultatoCancella r = joborders::CancellaDichiarazione(a.archivi(), 12);
    EXPECT_FALSE(r.cancellata);
    EXPECT_EQ(r.righeBloccate, 1);
    EXPECT_EQ(r.righeCancellate, 2 + 10);  // two material lines and the ten rule lines
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown.back().text.contains(QStringLiteral("bloccate da un altro utente")));
    EXPECT_EQ(live("Commesse/ElenMat.Dbf", "N_DICH", 12), std::vector<uint32_t>{lines[1]});
    EXPECT_EQ(live("Commesse/Conform.Dbf", "N_COMMESSA", 12).size(), 1u);  // no line outlives its declaration
    EXPECT_EQ(live("Commesse/TabSchema.Dbf", "N_DICH", 12).size(), 1u);

    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    // The second call finishes what the first left. The count is 1 because just "Cavo" was still
    // there: the declaration and its schematic record are deleted too, but the count covers lines.
    const joborders::RisultatoCancella again = joborders::CancellaDichiarazione(a.archivi(), 12);
    EXPECT_TRUE(again.cancellata);
    EXPECT_EQ(again.righeCancellate, 1);
    EXPECT_TRUE(live("Commesse/ElenMat.Dbf", "N_DICH", 12).empty());
    EXPECT_TRUE(live("Commesse/ElenNorme.Dbf", "N_DICH", 12).empty());
    EXPECT_TRUE(live("Commesse/Conform.Dbf", "N_COMMESSA", 12).empty());
    EXPECT_TRUE(live("Commesse/TabSchema.Dbf", "N_DICH", 12).empty());
    // The default legend is not touched.
    auto leg = xbase::Table::open(path("Commesse/Legenda.Dbf"), {true, true});
    EXPECT_EQ(leg->recordCount(), 1u);
}

TEST_F(DichiarazioneTest, TwoWorkstationsPressingNuovaForOneJobMakeOneDeclaration) {
    addJob(40, "GIALLI");
    addDocRow(40, "", "Interruttore");
    constexpr int kRounds = 6;
    // Each session tries job orders 40 to 45 in turn, so the two meet up to six times. Its exit
    // code is 10 plus the declarations it made, which keeps successes apart from the failure codes
    // 2, 3 and 4.
    auto worker = [](support::Peer& self) {
        xbase::Engine::global().setLockPolicy({400, 5});
        ArchiviDich a;
        if (!a.ok) return 2;
        // 'R' is sent once the data sets are open, so that opening them does not give one session
        // a head start when both are released.
        self.send('R');
        if (self.receive() != 'G') return 3;
        int made = 0;
        for (int i = 0; i < kRounds; ++i) {
            // Both pages saw no declaration of job 40 + i when "Nuova" was offered.
            const joborders::RisultatoNuova r = joborders::NuovaDichiarazione(a.archivi(), 40 + i, QDate(2026, 3, 4));
            // Losing the race is a normal result and must be reported as already existing. Any
            // other outcome, such as a refused lock, ends the session with 4.
            if (r.esito == joborders::EsitoNuova::Creata) ++made;
            else if (r.esito != joborders::EsitoNuova::GiaEsistente) return 4;
        }
        return 10 + made;
    };
    support::Peer p(worker);
    support::Peer q(worker);
    ASSERT_EQ(p.receive(), 'R');
    ASSERT_EQ(q.receive(), 'R');
    p.send('G');
    q.send('G');
    // Codes 14 and 12, for example, give 4 + 2 = 6, one declaration per round. A failure code
    // contributes a negative number, at best 4 - 10 = -6, and the other session can add no more
    // than 6, so the sum cannot reach 6 by accident.
    const int made = (p.join() - 10) + (q.join() - 10);
    EXPECT_EQ(made, kRounds);
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(live("Commesse/Conform.Dbf", "N_COMMESSA", 40 + i).size(), 1u) << 40 + i;
        EXPECT_EQ(live("Commesse/TabSchema.Dbf", "N_DICH", 40 + i).size(), 1u) << 40 + i;
        EXPECT_EQ(live("Commesse/ElenNorme.Dbf", "N_DICH", 40 + i).size(), 10u) << 40 + i;
    }
    // The loser must not have copied the document row a second time: job order 40 has one row and
    // therefore one material line.
    EXPECT_EQ(live("Commesse/ElenMat.Dbf", "N_DICH", 40).size(), 1u);
}

TEST_F(DichiarazioneTest, ASelectionFlipsUnderTheLineLockAndARefusedLockChangesNothing) {
    addJob(3, "ROSA");
    addDocRow(3, "", "Tubo");
    ArchiviDich a;
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(joborders::NuovaDichiarazione(a.archivi(), 3, QDate(2026, 3, 4)));
    a.materiali->SetScope(jtest::num(3));
    // SetScope limits the data set to declaration 3; GoTop then places it on the first line inside
    // the scope, which is the record InvertiSelezione acts on.
    a.materiali->GoTop();
    ASSERT_FALSE(a.materiali->Eof());
    EXPECT_TRUE(joborders::InvertiSelezione(*a.materiali, QStringLiteral("SELEZ")));
    const uint32_t line = a.materiali->RecNo();
    // A new line starts selected, so the first flip gives false. It is read through another table,
    // which proves that the flip was written at once and is not waiting in the data set.
    EXPECT_FALSE(at("Commesse/ElenMat.Dbf", line)->get("SELEZ").logical());

    quickLocks();
    auto peer = support::holdRecordLock(path("Commesse/ElenMat.Dbf"), line);
    ASSERT_TRUE(peer);
    // With the line locked elsewhere the call returns false and the stored value stays false. A
    // flip that ignored the refusal would have set it back to true.
    EXPECT_FALSE(joborders::InvertiSelezione(*a.materiali, QStringLiteral("SELEZ")));
    EXPECT_FALSE(at("Commesse/ElenMat.Dbf", line)->get("SELEZ").logical());
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
}

// Two material lines and the rules are set so that each list has both selected and unselected
// entries. The print must then keep to the selected ones, name and title the file after the
// declaration number, and have finished the file before it asks whether to show it.
TEST_F(DichiarazioneTest, PrintOfJob125ExportsDC125WithItsTitleBeforeAskingAndOnlySelectedLines) {
    addJob(125, "ROSSI SRL");
    addDocRow(125, "", "Materiale stampato");
    addDocRow(125, "", "Materiale escluso");
    ArchiviDich a;
    ASSERT_TRUE(a.ok);
    joborders::ArchiviDichiarazione ar = a.archivi();
    ASSERT_TRUE(joborders::NuovaDichiarazione(ar, 125, QDate(2026, 3, 4)));
    a.conform->SetScope(jtest::num(125));
    a.conform->GoTop();
    a.elenco->SetScope(jtest::num(125));
    a.elenco->GoTop();
    a.materiali->SetScope(jtest::num(125));
    a.materiali->GoTop();
    a.materiali->Skip();
    ASSERT_TRUE(joborders::InvertiSelezione(*a.materiali, QStringLiteral("SELEZ")));  // the second one is left out
    a.norme->SetScope(jtest::num(125));
    a.norme->GoTop();
    // Rules begin unselected, so this flip selects the first one, while the flip on the materials
    // above removes a line that was selected.
    ASSERT_TRUE(joborders::InvertiSelezione(*a.norme, QStringLiteral("SELEZIONE")));

    // A stale file of an earlier run is never taken for this export.
    const QString pdf = dir_.path() + QStringLiteral("/PDF/Conformita/DC125.pdf");
    QDir(dir_.path()).mkpath(QStringLiteral("PDF/Conformita"));
    {
        // The leftover begins like a PDF, so neither its existence nor its first bytes can pass
        // for a new export. The title and text read back below can come only from a file that was
        // really rewritten.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("%PDF- vecchio");
    }
    EXPECT_EQ(joborders::FilePdfDichiarazione(125), pdf);

    boxes_.answer(0);  // not shown afterwards
    joborders::StampaDichiarazione s;
    s.form = a.owner.get();
    s.archivi = ar;
    s.progettisti = a.progettisti;
    s.numero = 125;
    // Export alone: with print and designer off, the one message box to expect is the question
    // about viewing the file, which the queued 0 answers with no.
    s.generaPdf = true;
    s.stampa = false;
    s.design = false;
    const joborders::EsitoStampaDichiarazione r = joborders::Stampa(s);
    ASSERT_TRUE(r.pdf);
    EXPECT_EQ(r.filePdf, pdf);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("PDF DC125\nGenerato con successo! Vuoi visualizzarlo?"));

    const auto info = support::pdfInfo(pdf);
    EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("DC125"));
    EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("Dichiarazione di conformità"));
    EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Mario Rossi"));
    const QString text = support::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Materiale stampato")));
    EXPECT_FALSE(text.contains(QStringLiteral("Materiale escluso")));
    EXPECT_TRUE(text.contains(QStringLiteral("ROSSI SRL")));
    EXPECT_TRUE(text.contains(QStringLiteral("Legge 1 marzo 1968")));  // the one rule selected
    EXPECT_FALSE(text.contains(QStringLiteral("CEI 64-12")));

    // Afterwards the grid shows every line again.
    EXPECT_TRUE(a.materiali->Filter().isEmpty());
    EXPECT_TRUE(a.norme->Filter().isEmpty());
}

TEST_F(DichiarazioneTest, AnExportThatWritesNoFileIsToldAndNeverCalledASuccess) {
    addJob(5, "AZZURRI");
    ArchiviDich a;
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(joborders::NuovaDichiarazione(a.archivi(), 5, QDate(2026, 3, 4)));
    // The folder cannot be made: a plain file stands where it would be.
    QDir(dir_.path()).mkpath(QStringLiteral("PDF"));
    {
        // Opening for writing creates an empty file named like the folder. Creating the directory
        // then fails, which blocks the export without depending on access rights.
        QFile f(dir_.path() + QStringLiteral("/PDF/Conformita"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    joborders::StampaDichiarazione s;
    s.form = a.owner.get();
    s.archivi = a.archivi();
    s.numero = 5;
    s.generaPdf = true;
    s.stampa = false;
    s.design = false;
    const joborders::EsitoStampaDichiarazione r = joborders::Stampa(s);
    EXPECT_FALSE(r.pdf);
    // The loop alone would pass if no box had been shown, so the check after it is needed: the
    // failure has to be told to the user, and not as a success.
    for (const auto& b : boxes_.shown) EXPECT_FALSE(b.text.contains(QStringLiteral("Generato con successo")));
    EXPECT_FALSE(boxes_.shown.empty());
}

}  // namespace

// ---------------------------------------------------------------- the page in the workbench

namespace {

// Inherits the seeding and reading helpers and drives the declaration through the workbench form,
// so the buttons, the page change and the questions are tested on top of the functions above.
class DichiarazionePageTest : public DichiarazioneTest {
protected:
    std::unique_ptr<joborders::ElaboraCommesse> open() {
        auto f = std::make_unique<joborders::ElaboraCommesse>();
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        return f;
    }
    // Changing the index triggers the folder's page-change handling, which may ask questions or
    // return to another page. A test that needs the page has to check currentIndex() afterwards.
    static void toPage(joborders::ElaboraCommesse& f, int page) { f.oFolder->setCurrentIndex(page); }
    // The workbench offers the declaration's page to a job order with an invoice.
    void addInvoice(long long job) {
        auto t = xbase::Table::open(path("Ddt/Ddtdli.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("N_COMMESSA", xbase::Decimal(job));
        r.set("N_FATT", xbase::Decimal(job));
        ASSERT_NE(t->append(r), 0u);
    }
    // Returns "-" when there is no declaration, to keep that case apart from an empty string,
    // which means a declaration whose TIPO_IMP was never filled in.
    std::string storedImp(long long job) {
        const std::vector<uint32_t> h = live("Commesse/Conform.Dbf", "N_COMMESSA", job);
        return h.empty() ? std::string("-") : txt(*at("Commesse/Conform.Dbf", h[0]), "TIPO_IMP");
    }
};

TEST_F(DichiarazionePageTest, NuovaThenAPageChangeWhileEditingAsksWhetherToSave) {
    struct Case {
        int answer;
        const char* stored;
    };
    for (const Case& c : {Case{1, "Fotovoltaico"}, Case{0, ""}}) {
        // Both cases share one installation, so each gets a job order of its own: 61 for yes and
        // 60 for no. With the same number, the second case would find the declaration of the first
        // and "Nuova" would be disabled.
        const long long job = 60 + c.answer;
        addJob(job, "ROSSI SRL");
        addInvoice(job);
        addDocRow(job, "", "Modulo");
        auto f = open();
        f->oDbfElenComm->Seek(jtest::num(job));
        f->SettaScope();
        toPage(*f, f->kPagDichiarazione);
        // A job with an invoice and no transport document: the folder stays on the page.
        ASSERT_EQ(f->oFolder->currentIndex(), f->kPagDichiarazione);
        joborders::DichiarazioneConformita& d = *f->oDichiarazione;
        ASSERT_TRUE(d.oBtnNuova->isEnabled());
        EXPECT_FALSE(d.oBtnModifica->isEnabled());
        // QAbstractButton::click() does nothing on a disabled button, which is why the button's
        // state is asserted just before.
        d.oBtnNuova->click();
        EXPECT_TRUE(d.InModifica());
        EXPECT_TRUE(d.oBtnSalva->isEnabled());
        EXPECT_FALSE(d.oBtnNuova->isEnabled());
        EXPECT_EQ(d.oLblNDich->text(), QString::number(job));
        EXPECT_EQ(d.oDbfElenMat->RecCount(), 1u);
        ASSERT_TRUE(d.oDbfConform->Put(QStringLiteral("TIPO_IMP"), QStringLiteral("Fotovoltaico")));

        // Earlier boxes are dropped so that the count below covers just the question raised by
        // leaving the page.
        boxes_.shown.clear();
        boxes_.answer(c.answer);
        toPage(*f, f->kPagScheda);
        ASSERT_EQ(boxes_.shown.size(), 1u) << c.answer;
        EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("La dichiarazione di conformità è in modifica.\nSalvare le modifiche?"));
        EXPECT_FALSE(d.InModifica());
        // Yes stores "Fotovoltaico"; no discards it and leaves the empty value. The declaration
        // itself exists in both cases, because "Nuova" writes it immediately and the question
        // concerns the later changes.
        EXPECT_EQ(storedImp(job), c.stored) << c.answer;
        EXPECT_EQ(live("Commesse/Conform.Dbf", "N_COMMESSA", job).size(), 1u);  // made by "Nuova" either way
        EXPECT_TRUE(d.oBtnModifica->isEnabled());
        EXPECT_FALSE(d.oBtnNuova->isEnabled());
        // With the editing ended, closing the form must be accepted.
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnClose")));
    }
}

TEST_F(DichiarazionePageTest, AnAttachmentChosenWhileEditingIsShownInThePageAndAnEmptyBoxEmptiesTheView) {
    addJob(70, "ROSSI SRL");
    addInvoice(70);
    const QString pdf = dir_.path() + QStringLiteral("/PDF/Conformita/Progetti/progetto.pdf");
    QDir(dir_.path()).mkpath(QStringLiteral("PDF/Conformita/Progetti"));
    {
        // The block matters: the painter is declared after the writer and so is destroyed first,
        // and leaving the block completes the file before the page opens it. Two pages are drawn
        // so that the page count below can be told from an empty or one-page view.
        QPdfWriter w(pdf);
        QPainter p(&w);
        p.drawText(QPointF(200, 200), QStringLiteral("Pagina uno"));
        w.newPage();
        p.drawText(QPointF(200, 200), QStringLiteral("Pagina due"));
    }
    // Stands in for the file dialog: it returns the queued path and records what was asked, so the
    // test can also check that the dialog starts in the folder for projects.
    support::ScriptedFileDialogs dialogs;
    dialogs.answers << pdf;
    auto f = open();
    f->oDbfElenComm->Seek(jtest::num(70));
    f->SettaScope();
    toPage(*f, f->kPagDichiarazione);
    joborders::DichiarazioneConformita& d = *f->oDichiarazione;
    d.oBtnNuova->click();
    d.PathDblClick(QStringLiteral("PDF_PROGET"));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(QDir::cleanPath(dialogs.asked[0].dir), QDir::cleanPath(dir_.path() + QStringLiteral("/PDF/Conformita/Progetti")));
    // The path reaches the file with the save. It is stored in full, as chosen, and not relative
    // to the installation.
    d.oBtnSalva->click();
    EXPECT_FALSE(d.InModifica());
    EXPECT_EQ(txt(*at("Commesse/Conform.Dbf", live("Commesse/Conform.Dbf", "N_COMMESSA", 70)[0]), "PDF_PROGET"),
              pdf.toStdString());

    // Shown by the button beside the box, the declaration no longer being edited.
    auto* vedi = d.findChild<kit::TButton*>(QStringLiteral("oVedi_PDF_PROGET"));
    ASSERT_NE(vedi, nullptr);
    d.oFolderDich->setCurrentIndex(3);
    EXPECT_TRUE(vedi->isEnabled());
    vedi->click();
    ASSERT_NE(d.oWebPdf, nullptr);
    EXPECT_EQ(d.oWebPdf->pageCount(), 2);
    // An attachment field without a path must clear the view. Otherwise the two pages of the
    // project would stay on show as if they were the schematic.
    d.VisualizzaPdfClick(QStringLiteral("PDF_SCHEMA"));  // left empty
    EXPECT_EQ(d.oWebPdf->pageCount(), 0);
    boxes_.shown.clear();

    // The delete, asked; no keeps it, yes leaves only "Nuova".
    boxes_.answer(0);
    d.oBtnCancella->click();
    EXPECT_EQ(live("Commesse/Conform.Dbf", "N_COMMESSA", 70).size(), 1u);
    EXPECT_TRUE(d.oBtnModifica->isEnabled());
    boxes_.answer(1);
    d.oBtnCancella->click();
    EXPECT_TRUE(live("Commesse/Conform.Dbf", "N_COMMESSA", 70).empty());
    EXPECT_TRUE(d.oBtnNuova->isEnabled());
    EXPECT_FALSE(d.oBtnModifica->isEnabled());
    EXPECT_FALSE(d.oBtnStampa->isEnabled());
    // One question for each click and nothing else: the completed deletion shows no further
    // message.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Vuoi cancellare la dichiarazione selezionata?"));
}

}  // namespace

// ---------------------------------------------------------------- for a person to look at

namespace {

// Runs only when VELMARIS_LOOK_DIR names a folder (under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(DichiarazionePageTest, Look) {
    // GTEST_SKIP leaves the test at once, so an ordinary run creates no folder and no pictures.
    // What follows checks nothing about the pages; it prepares a realistic declaration and saves
    // pictures of it.
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    addJob(125, "CONDOMINIO VIA ROMA 12");
    addInvoice(125);
    addArticle("INT16", {"CEI EN 60898-1", true, true, false, true, false});
    for (const char* d : {"Interruttore magnetotermico 1P+N 16A", "Presa bipasso 10/16A", "Cavo FG16OR16 3G2,5"})
        addDocRow(125, "INT16", d);
    addPartner(9, "P", "Ing. Paolo Neri");
    const QString pdf = dir_.path() + QStringLiteral("/PDF/Conformita/Progetti/progetto.pdf");
    QDir(dir_.path()).mkpath(QStringLiteral("PDF/Conformita/Progetti"));
    {
        QPdfWriter w(pdf);
        QPainter p(&w);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        p.drawText(QPointF(400, 800), QStringLiteral("Progetto impianto elettrico"));
        w.newPage();
        p.drawText(QPointF(400, 800), QStringLiteral("Schema unifilare"));
    }
    auto f = open();
    f->show();
    f->oDbfElenComm->Seek(jtest::num(125));
    f->SettaScope();
    toPage(*f, f->kPagDichiarazione);
    joborders::DichiarazioneConformita& d = *f->oDichiarazione;
    d.oBtnNuova->click();
    // The attachment is put straight into the data set, which avoids the file dialog, and is saved
    // before the pictures are taken so that the page is shown out of editing.
    d.oDbfConform->Put(QStringLiteral("PDF_PROGET"), pdf);
    d.oBtnSalva->click();
    // Takes two pictures per name. The events are processed repeatedly first, so that layout and
    // painting queued by the page change can take place. grab() renders the form by itself, while
    // the external program import captures the whole screen as the X server shows it.
    auto shot = [&](const char* name) {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        const QString file = out + QStringLiteral("/") + QString::fromLatin1(name);
        f->grab().save(file + QStringLiteral(".png"));
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file + QStringLiteral("_screen.png")});
    };
    shot("dichiarazione_dati");
    // The inner tab is turned before the attachment is requested, so the viewer is on the visible
    // tab when it loads the file.
    d.oFolderDich->setCurrentIndex(3);
    d.VisualizzaPdfClick(QStringLiteral("PDF_PROGET"));
    shot("dichiarazione_allegati");
    d.oFolderDich->setCurrentIndex(4);
    shot("dichiarazione_materiali");
    d.oFolderDich->setCurrentIndex(5);
    d.oFolderSchema->setCurrentIndex(1);
    shot("dichiarazione_schema");
}

}  // namespace
