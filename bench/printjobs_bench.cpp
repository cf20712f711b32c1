// A transport document of 300 rows printed to PDF by its print job (the
// rows read from the store, the recipient and customer looked up, the
// shipped ddt template, the printed mark written), as a ratio to the report
// engine's own list of the same 300 rows printed to the same PDF printer,
// measured in the same run.
//
//   printjobs_bench [--rows=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "report/data.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "salesdocs/printjobs.h"
#include "support.h"
#include "xbase/engine.h"
#include "xbase/table.h"

namespace {

// Builds a small archive in a temporary directory and times two ways of printing one document from
// it. g carries the row count and the directory: main sets them, fillTables writes the tables
// there, and both benchmarks read them back. BM_EngineList hands rows already in memory to kList,
// while BM_DdtPrintJob lets the print job work through open data sets. Paths, print setup and
// message boxes are set for the whole process, so main puts them in place before a benchmark runs.
struct Settings {
    uint32_t rows = 300;
    std::string dir;
};
Settings g;

std::string file(const std::string& rel) { return g.dir + "/" + rel; }
// Written to N_DOC in the header and in each row, so this number is what ties the rows to their
// document.
constexpr long long kNumero = 2012000001;

void fillTables() {
    bench::createCatalogueTables(g.dir, {"salesdocs.json", "partners.json"},
                                 {"Ddt/Ddtdli.dbf", "Ddt/RigheDdt.dbf", "Dati/ANAGRA.DBF", "Dati/DeNe.dbf",
                                  "Dati/RAGIONE.DBF"});
    auto h = xbase::Table::open(file("Ddt/Ddtdli.dbf"), {false, false});
    xbase::Record r = h->blankRecord();
    r.set("N_DOC", xbase::Decimal(kNumero));
    r.set("TIPO_DOC", std::string("DDT"));
    // The code 7 recurs in ANAGRA, DeNe and the rows, and the destination name below is spelled
    // the same way in DeNe. These values link the records, so they have to change together.
    r.set("COD_DEST", xbase::Decimal(7));
    r.set("COD_DENE", std::string("Cantiere Nord"));
    h->append(r);
    auto a = xbase::Table::open(file("Dati/ANAGRA.DBF"), {false, false});
    xbase::Record c = a->blankRecord();
    c.set("CODICE_AN", xbase::Decimal(7));
    c.set("RAGSOC_AN", std::string("ROSSI IMPIANTI SNC"));
    c.set("VIA_AN", std::string("Via Verdi"));
    c.set("LOC_AN", std::string("Torino"));
    a->append(c);
    auto d = xbase::Table::open(file("Dati/DeNe.dbf"), {false, false});
    xbase::Record n = d->blankRecord();
    n.set("CODICE_FO", xbase::Decimal(7));
    n.set("NOME_DENE", std::string("Cantiere Nord"));
    d->append(n);
    auto s = xbase::Table::open(file("Dati/RAGIONE.DBF"), {false, false});
    xbase::Record k = s->blankRecord();
    k.set("DITTA_PERS", std::string("ELETTROIMPIANTI SRL"));
    s->append(k);
    auto rows = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {false, false});
    for (uint32_t i = 0; i < g.rows; ++i) {
        xbase::Record x = rows->blankRecord();
        x.set("CODICE_DE", xbase::Decimal(7));
        x.set("N_DOC", xbase::Decimal(kNumero));
        // Adding 1000 and dropping the first digit pads to three places: i = 0 gives 1000 and then
        // 000, i = 42 gives 1042 and then 042. The numbers stay distinct up to 999 rows, the limit
        // main sets; a row with i = 999 would wrap round to 000.
        x.set("N_RIGADOC", std::to_string(1000 + i % 999).substr(1));
        x.set("CODICE_DOC", "ART" + std::to_string(100000 + i));
        x.set("DESCRI_DOC", "Cavo unipolare FS17 sezione " + std::to_string(i % 50 + 1));
        x.set("UM_DOC", std::string("m"));
        x.set("QTA_DOC", xbase::Decimal::fromUnits(100 + i, 2));
        // Rows 0, 4, 8 and so on carry a note, 75 of the default 300, so the printed list meets
        // rows with and without one.
        x.set("NOTE_DOC", std::string(i % 4 ? "" : "consegna al piano"));
        rows->append(x);
    }
}

// The same six fields of the same rows, as the engine's list reads them.
std::vector<QVariantList> listRows() {
    // Takes the whole table with no filter on N_DOC, which works because fillTables writes a
    // single document. The order of the six values matters: BM_EngineList names them Dato1 to
    // Dato6 by position. Price and discount are fields that fillTables leaves blank.
    std::vector<QVariantList> out;
    auto t = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {true, true});
    for (t->goTop(); !t->eof(); t->skip())
        out.push_back({kit::fromTable(t->get("CODICE_DOC").text()), kit::fromTable(t->get("DESCRI_DOC").text()),
                       QVariant::fromValue(t->get("QTA_DOC").number()), QVariant::fromValue(t->get("PREZZO_DOC").number()),
                       QVariant::fromValue(t->get("SCONTO_DOC").number()), kit::fromTable(t->get("NOTE_DOC").text())});
    return out;
}

// Positions are millimetres inside the margins: A4 is 210 wide, less 12 on each side leaves 186,
// where the last column ends (170 + 16). Dato6, the note, shares a wrapping cell with the
// description, so a long pair can make its row taller.
const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Lista">
  <Page paper="A4" margins="12 10 12 10">
    <PageHeader height="8"><Text left="0" top="0" width="186" height="7" bold="1">Elenco righe</Text></PageHeader>
    <MasterData name="Righe" dataset="aLinee" height="5">
      <Text left="0" top="0" width="32" height="5" size="7.5">[aLinee.Dato1]</Text>
      <Text left="32" top="0" width="96" height="5" size="7.5" wrap="1" stretch="1">[aLinee.Dato2] [aLinee.Dato6]</Text>
      <Text left="130" top="0" width="18" height="5" size="7.5" align="right">[FORMAT(aLinee.Dato3, "@E 9,999,999.99")]</Text>
      <Text left="150" top="0" width="18" height="5" size="7.5" align="right">[FORMAT(aLinee.Dato4, "@E 9,999,999.99")]</Text>
      <Text left="170" top="0" width="16" height="5" size="7.5" align="right">[aLinee.Dato5]</Text>
    </MasterData>
    <PageFooter height="6"><Text left="120" top="0" width="66" height="5" align="right">Pagina [PAGE] di [TOTALPAGES]</Text></PageFooter>
  </Page>
</Report>)";

kit::ScriptedMessageBoxes g_boxes;

// Turns a message box raised while printing into a benchmark error that quotes the first one. The
// list is not emptied here, so one message makes later calls fail too.
bool quiet(benchmark::State& st) {
    if (g_boxes.shown.empty()) return true;
    st.SkipWithError(("message: " + g_boxes.shown.front().text.toStdString()).c_str());
    return false;
}

void BM_EngineList(benchmark::State& st) {
    // Read once before the timed loop, so the reference pays for loading the template, layout and
    // printing, but not for table access.
    const std::vector<QVariantList> rows = listRows();
    for (auto _ : st) {
        report::Report r;
        r.lShowErrors = false;
        r.loadFromString(QString::fromUtf8(kList));
        r.setUserDataSet(QStringLiteral("aLinee"),
                         report::arrayDataSet(report::fieldList(QStringLiteral("Dato1;Dato2;Dato3;Dato4;Dato5;Dato6")), rows));
        if (!r.prepare() || !r.print(1, false)) st.SkipWithError(r.errorText().toStdString().c_str());
    }
}

void BM_DdtPrintJob(benchmark::State& st) {
    QObject owner;
    auto* ddt = new kit::TNtxDataSource(&owner, QStringLiteral("Ddt"));
    auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    auto open = [&](kit::TNtxDataSource* s, const char* f) {
        auto* ds = new kit::TDbfDataSet(&owner, s, QString::fromLatin1(f));
        ds->lKeyExact = true;
        if (!ds->setOpen(true)) std::abort();
        ds->GoTop();
        return ds;
    };
    kit::TDbfDataSet* testate = open(ddt, "Ddtdli.dbf");
    kit::TDbfDataSet* righe = open(ddt, "RigheDdt.dbf");
    righe->CreateOrder(QStringLiteral("N_DOC"));  // as the archive orders them
    // The members are given by position, so the order of the tables matters. Opening and ordering
    // are done before the loop; an iteration times StampaDocumento on tables that are already
    // open.
    const salesdocs::ArchivioStampa a{testate, righe, open(dati, "ANAGRA.DBF"), open(dati, "DeNe.dbf"),
                                      open(dati, "RAGIONE.DBF"), nullptr};
    for (auto _ : st) {
        const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(a, {});
        if (!e.stampato || !quiet(st)) st.SkipWithError("the transport document was not printed");
    }
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatio to the report engine's own list of the same %u rows, both printed to PDF:\n", g.rows);
    bench::printRatiosTo(c, "engine_list", {"ddt_print_job"}, 16);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, {{"--rows=", &g.rows}})) return 1;
    // The upper bound follows from the three-digit N_RIGADOC: 999 rows use 000 to 998.
    if (g.rows == 0 || g.rows > 999) {
        std::fprintf(stderr, "rows must be 1 to 999 (one document)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is given the program name alone, not the benchmark flags. QApplication keeps a reference
    // to this count, so it must outlive app.
    int qargc = 1;
    QApplication app(qargc, argv);
    g.dir = bench::makeTempDir("printjobs_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"Ddt", "Dati", "Indici", "Report"}) std::filesystem::create_directories(g.dir + "/" + d);
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    common::CreateProcessValues();
    common::setLTRACCIATOFR3(true);
    QFile::copy(QStringLiteral(VELMARIS_SOURCE_DIR "/installation/Report/ddt.Fr3"),
                QString::fromStdString(g.dir + "/Report/ddt.Fr3"));
    report::PrintSetup ps;
    ps.outputFileName = QString::fromStdString(g.dir + "/stampante.pdf");
    report::setPrintSetup(ps);
    // Installed before anything prints, so that a message is recorded in g_boxes, where quiet
    // looks for it.
    kit::setMessageBoxes(&g_boxes);
    fillTables();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.5, fn); };
    add("engine_list", BM_EngineList);
    add("ddt_print_job", BM_DdtPrintJob);
    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
