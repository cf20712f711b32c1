// Invoice generation and print. A deferred invoice made from the rows of a
// customer's DDTs (stamped, totalled, its header appended) and printed for
// real to a PDF printer with its instalments, as a ratio to the report
// engine's own list of the same rows exported to PDF in the same run.
//
// An invoice numbers its rows in three digits, so it holds at most 999
// rows: the default is 99 DDTs of 10 rows.
//
//   invoices_bench [--ddts=N] [--rows=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue.h"
#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "salesdocs/fatture.h"
#include "salesdocs/printjobs.h"
#include "support.h"
#include "xbase/engine.h"
#include "xbase/table.h"

namespace {

// Fills a temporary installation with one customer, its DDTs and their rows, then times two
// operations on it. main prepares the folders, the process-wide settings and the tables before it
// registers the benchmarks, and takes its message and print hooks away before deleting the folder.
// The reference opens the rows once and exports them repeatedly. The invoice benchmark changes its
// tables, so saved copies are put back before each iteration with the clock stopped. The sizes and
// directory in g are shared throughout, and file() gives usable paths only once main has set
// g.dir.
struct Settings {
    uint32_t ddts = 99;
    uint32_t rows = 10;
    std::string dir;
};
Settings g;

// The same code goes into the customer record, each DDT header, each row and the generation
// request; if one differed, the request would no longer match the data.
constexpr long long kCliente = 7;

std::string file(const std::string& rel) { return g.dir + "/" + rel; }

// The tables as every iteration starts from them.
const char* const kReset[] = {"Ddt/Ddtdli.dbf", "Ddt/RigheDdt.dbf", "Dati/Servizio.dbf", "Dati/Scadenze.Dbf"};

// Appends one record holding just the named fields; whatever is not listed keeps its value from
// blankRecord().
void append(const char* table, const std::vector<std::pair<const char*, xbase::Value>>& values) {
    auto t = xbase::Table::open(file(table), {false, false});
    xbase::Record r = t->blankRecord();
    for (const auto& [f, v] : values) r.set(f, v);
    t->append(r);
}

// Needs the tables already created. Dati/Scadenze.Dbf gets no records here, so each iteration
// starts with no instalments in it.
void fillTables() {
    using xbase::Decimal;
    using xbase::Value;
    auto s = [](const char* v) { return Value(std::string(v)); };
    // This table is in kReset, so these two numbers are back at 1 and 900001 before each invoice.
    append("Dati/Servizio.dbf", {{"P_N_FATT", Value(Decimal(1))}, {"P_N_NC", Value(Decimal(900001))}});
    append("Dati/Iva.Dbf", {{"CODIVA1", s("22")}, {"VALIVA1", Value(Decimal(22))}, {"CODIVA2", s("10")},
                            {"VALIVA2", Value(Decimal(10))}, {"CODIVA3", s("4")}, {"VALIVA3", Value(Decimal(4))},
                            {"CODIVA4", s("ES")}, {"VALIVA4", Value(Decimal(0))}});
    append("Dati/RAGIONE.DBF", {{"DITTA_PERS", s("ELETTROIMPIANTI SRL")}, {"PI_PERS", s("01234567890")}});
    append("Dati/ANAGRA.DBF", {{"CODICE_AN", Value(Decimal(kCliente))}, {"TIPO_AN", s("C")},
                               {"RAGSOC_AN", s("ROSSI IMPIANTI SNC")}, {"N_RATE_AN", s("3")},
                               {"CADENZA_AN", s("30")}, {"IVA", Value(Decimal(22))}, {"ATTIVA", Value(true)}});
    auto h = xbase::Table::open(file("Ddt/Ddtdli.dbf"), {false, false});
    auto rows = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {false, false});
    static const char* names[] = {"Cavo FG16OR16 3G2,5 mmq", "Interruttore 2P 16A", "Quadro 24 moduli IP40",
                                  "Tubo corrugato D.25", "Presa bipasso 10/16A", "Scatola 100x100"};
    for (uint32_t d = 1; d <= g.ddts; ++d) {
        // Header and rows share this number, which is what ties them together: the DDTs run from
        // 2024000001 to 2024000099 by default.
        const long long nDoc = 2024000000LL + d;
        xbase::Record r = h->blankRecord();
        r.set("N_DOC", Decimal(nDoc));
        r.set("TIPO_DOC", std::string("DDT"));
        r.set("COD_DEST", Decimal(kCliente));
        r.set("ANA_DEST", std::string("ROSSI IMPIANTI SNC"));
        h->append(r);
        for (uint32_t i = 1; i <= g.rows; ++i) {
            // Differs for each row of the run, so codes, descriptions and prices vary across DDTs.
            // With 10 rows, DDT 1 gets 11 to 20 and DDT 2 gets 21 to 30.
            const uint32_t k = d * g.rows + i;
            xbase::Record x = rows->blankRecord();
            x.set("CODICE_DE", Decimal(kCliente));
            x.set("N_DOC", Decimal(nDoc));
            x.set("TIPO_DOC", std::string("DDT"));
            x.set("N_RIGADOC", salesdocs::NumeroRiga(static_cast<int>(i)).toStdString());
            x.set("CODICE_DOC", "A" + std::to_string(10000 + k % 500));
            x.set("DESCRI_DOC", std::string(names[k % 6]));
            x.set("UM_DOC", std::string("n."));
            // The second argument is the number of decimals. For k = 11 the quantity is 21 units,
            // or 2.1, and the price 1200 + 407 = 1607 units, or 16.07.
            const Decimal q = Decimal::fromUnits(10 + k % 40, 1), p = Decimal::fromUnits(1200 + (k * 37) % 90000, 2);
            x.set("QTA_DOC", q);
            x.set("PREZZO_DOC", p);
            // The reference list prints and sums this stored amount rather than multiplying again,
            // so it has to agree with quantity and price.
            x.set("IMPORTO_DO", q * p);
            x.set("FATTURARE", true);
            rows->append(x);
        }
    }
}

// Must run once, after fillTables and before the first iteration: copy_file without the overwrite
// option throws if the .orig file already exists.
void saveOriginals() {
    for (const char* t : kReset) std::filesystem::copy_file(file(t), file(t) + ".orig");
}
// Replaces the files on disk, so the data sets of the preceding iteration must be gone by then.
// Without it the second iteration would meet rows already stamped and a header already appended.
void restoreOriginals() {
    for (const char* t : kReset)
        std::filesystem::copy_file(file(t) + ".orig", file(t), std::filesystem::copy_options::overwrite_existing);
}

// Collects the messages in shown, where quiet() looks for them. main installs it by address and
// uninstalls it before returning.
kit::ScriptedMessageBoxes g_boxes;

// The instalments' information is the one message a print may show.
bool quiet(benchmark::State& st) {
    for (const kit::MsgRequest& m : g_boxes.shown)
        if (m.kind != kit::MsgKind::Info) {
            // The first message of another kind fails the benchmark with its text, since the time
            // of a run that raised a warning or error would mean nothing.
            st.SkipWithError(("message: " + m.text.toStdString()).c_str());
            return false;
        }
    g_boxes.shown.clear();
    return true;
}

// Members are initialised in declaration order, and open() uses both owner and dati, so those two
// must stay above the data sets. The objects are created with owner as parent, so they go when the
// struct does.
struct PrintTables {
    QObject owner;
    kit::TNtxDataSource* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    kit::TDbfDataSet* open(const char* f) {
        auto* ds = new kit::TDbfDataSet(&owner, dati, QString::fromLatin1(f));
        ds->lKeyExact = true;
        // A missing table leaves nothing to measure. abort() also skips the cleanup in main, so
        // the temporary folder stays behind for inspection.
        if (!ds->setOpen(true)) std::abort();
        return ds;
    }
    kit::TDbfDataSet* dene = open("DeNe.dbf");
    kit::TDbfDataSet* ragione = open("RAGIONE.DBF");
    kit::TDbfDataSet* scadenze = open("Scadenze.Dbf");
};

// ---------------------------------------------------------------- the reference: the engine's own list

constexpr const char* kList = R"(<Report name="Righe">
  <Page paper="A4" margins="15 12 15 12">
    <PageHeader height="8">
      <Text left="0" top="0" width="25" height="7" bold="1">Codice</Text>
      <Text left="25" top="0" width="85" height="7" bold="1">Descrizione</Text>
      <Text left="110" top="0" width="20" height="7" align="right" bold="1">Q.tà</Text>
      <Text left="130" top="0" width="25" height="7" align="right" bold="1">Prezzo</Text>
      <Text left="155" top="0" width="25" height="7" align="right" bold="1">Importo</Text>
    </PageHeader>
    <MasterData dataset="RigheDdt" height="5.5">
      <Text left="0" top="0" width="25" height="5.5">[RigheDdt.CODICE_DOC]</Text>
      <Text left="25" top="0" width="85" height="5.5">[RigheDdt.DESCRI_DOC]</Text>
      <Text left="110" top="0" width="20" height="5.5" align="right">[FORMAT(RigheDdt.QTA_DOC, "@E 99,999.99")]</Text>
      <Text left="130" top="0" width="25" height="5.5" align="right">[FORMAT(RigheDdt.PREZZO_DOC, "@E 9,999,999.99")]</Text>
      <Text left="155" top="0" width="25" height="5.5" align="right">[FORMAT(RigheDdt.IMPORTO_DO, "@E 9,999,999.99")]</Text>
    </MasterData>
    <Summary height="10">
      <Text left="0" top="2" width="155" height="6" align="right" bold="1">Totale</Text>
      <Text left="155" top="2" width="25" height="6" align="right" bold="1">[FORMAT(SUM(RigheDdt.IMPORTO_DO), "@E 9,999,999.99")]</Text>
    </Summary>
  </Page>
</Report>)";

// The data set is opened outside the loop, so the time covers loading the layout, composing the
// pages and writing the PDF, but not opening the table.
void BM_ReportList(benchmark::State& st) {
    QObject owner;
    auto* ddt = new kit::TNtxDataSource(&owner, QStringLiteral("Ddt"));
    auto* righe = new kit::TDbfDataSet(&owner, ddt, QStringLiteral("RigheDdt.dbf"));
    if (!righe->setOpen(true)) std::abort();
    int pages = 0;
    for (auto _ : st) {
        // A new report each time keeps the parsing of the layout inside the measured work.
        report::Report r;
        // Failures are reported through errorText() below, as no one is there to answer an error
        // window.
        r.lShowErrors = false;
        if (!r.loadFromString(QString::fromUtf8(kList))) std::abort();
        r.addDataSet(righe);
        // Each iteration writes to the same lista.pdf, so the output does not pile up in the
        // folder.
        if (!r.exportPdf(QString::fromStdString(file("lista.pdf")), QStringLiteral("Righe"), QStringLiteral("bench"),
                         QStringLiteral("Righe"), QStringLiteral("Velmaris"))) {
            st.SkipWithError(qPrintable(r.errorText()));
            return;
        }
        pages = r.pageCount();
    }
    st.counters["pages"] = pages;
}

// ---------------------------------------------------------------- the operation

void BM_DeferredInvoiceGeneratedAndPrinted(benchmark::State& st) {
    int righe = 0;
    for (auto _ : st) {
        // Copying the tables back is preparation and would otherwise be counted as invoicing time.
        st.PauseTiming();
        restoreOriginals();
        g_boxes.shown.clear();
        st.ResumeTiming();
        {
            // Opening the tables is part of the timed operation, and so is closing them: the inner
            // block ends before the next pause. That end also releases the files before
            // restoreOriginals overwrites them.
            salesdocs::TabelleFatture tab(true);
            PrintTables p;
            const salesdocs::ArchiviFatture& a = tab.archivi();
            const salesdocs::RisultatoFattura r =
                salesdocs::GeneraFatturaDifferita(a, {kCliente, QDate(2024, 3, 15), {}, {}});
            if (!r) {
                st.SkipWithError("deferred invoice not generated");
                return;
            }
            righe = r.righe;
            // The print below is not given the invoice number, so the header data set has to be
            // standing on the invoice just generated.
            if (!a.testate->Locate(QStringLiteral("N_FATT = ?"), {QVariant(r.numero)})) std::abort();
            // Only borrows pointers, some from tab and some from p, so both must live until the
            // print returns.
            const salesdocs::ArchivioStampa arch{a.testate, a.righe, a.anagra, p.dene, p.ragione, nullptr};
            const salesdocs::EsitoFattura e = salesdocs::StampaFattura(arch, {}, *p.scadenze, a.codici, false);
            // Both results are required: an invoice printed without its instalments would be less
            // work than the benchmark claims to measure.
            if (!e.stampato || !e.scadenze) {
                st.SkipWithError("invoice not printed");
                return;
            }
        }
        if (!quiet(st)) return;
    }
    // Taken from the last invoice generated, so the report shows how many rows it really held, 990
    // with the defaults.
    st.counters["rows"] = righe;
}

void printRatios(const bench::Collector& c) {
    std::printf("\nRatio to the report engine's own list of the same %u rows, to PDF:\n", g.ddts * g.rows);
    // These names must match those registered in main; the first is the one the other is divided
    // by.
    bench::printRatiosTo(c, "report_list_to_pdf", {"deferred_invoice_printed"}, 26);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, {{"--ddts=", &g.ddts}, {"--rows=", &g.rows}})) return 1;
    if (g.ddts == 0 || g.rows == 0 || g.ddts * g.rows > static_cast<uint32_t>(salesdocs::kMaxRighe)) {
        std::fprintf(stderr, "an invoice holds 1 to %d rows: --ddts x --rows out of range\n", salesdocs::kMaxRighe);
        return 1;
    }
    // Has to be set before QApplication is constructed, because Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, not the benchmark flags. QApplication keeps a reference to
    // this count, so it must outlive app.
    int qargc = 1;
    QApplication app(qargc, argv);
    g.dir = bench::makeTempDir("invoices_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"Ddt", "Dati", "Commesse", "Indici", "Report", "PDF/Fatture"})
        std::filesystem::create_directories(g.dir + "/" + d);
    // The data sources are named only "Dati" or "Ddt", so this root must be set before any of them
    // opens a table.
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    common::CreateProcessValues();
    common::setLTRACCIATOFR3(true);
    common::setCOPERATORE(QStringLiteral("bench"));
    // The layouts come from the source tree fixed at build time, so the benchmark needs that tree
    // present when it runs.
    for (const char* t : {"Fattura.Fr3", "Fatt4IVA.Fr3"})
        QFile::copy(QStringLiteral(VELMARIS_SOURCE_DIR "/installation/Report/") + QLatin1String(t),
                    QString::fromStdString(g.dir + "/Report/") + QLatin1String(t));
    report::PrintSetup ps;
    // With a file name set, the invoice goes to a PDF and needs no printer. It is separate from
    // the lista.pdf of the reference.
    ps.outputFileName = QString::fromStdString(file("stampante.pdf"));
    report::setPrintSetup(ps);
    // Accepts the print dialog at once; a real one would wait for a user.
    report::Report::setPrintDialog([](QPrinter&, QWidget*) { return true; });
    // Names are compared with their exact case, and one that no catalogue lists is passed over
    // silently, so a misspelling shows up only when the table is opened.
    bench::createCatalogueTables(g.dir,
                                 {"salesdocs.json", "masterdata.json", "partners.json", "instalments.json",
                                  "joborders.json", "warehouse.json"},
                                 {"Ddt/Ddtdli.dbf", "Ddt/RigheDdt.dbf", "Dati/Servizio.dbf", "Dati/Iva.Dbf",
                                  "Dati/ANAGRA.DBF", "Dati/DeNe.dbf", "Dati/RAGIONE.DBF", "Dati/Scadenze.Dbf",
                                  "Commesse/ElenComm.Dbf", "Dati/Magazzi.dbf", "Dati/MOVIME.DBF"});
    fillTables();
    saveOriginals();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.5, fn); };
    add("report_list_to_pdf", BM_ReportList);
    add("deferred_invoice_printed", BM_DeferredInvoiceGeneratedAndPrinted);
    bench::run(printRatios);
    benchmark::Shutdown();

    report::Report::setPrintDialog({});
    report::setPrintSetup({});
    kit::setMessageBoxes(nullptr);
    // Comes before the folder is removed, since the index directory lies inside it.
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
