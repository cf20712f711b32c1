// Job costing benchmark: the cost and profit statement of one job order with
// 5 000 document rows (one in ten labour, codes over 1 000 articles, some
// unknown) and 2 000 attendance days, plus its lists and invoices, computed
// over data sets ordered as the workbench orders them; printed as a ratio to
// one engine scan of those rows and days reading the fields the statement
// reads.
//
//   joborders_bench [--rows=N] [--days=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QObject>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "common/globals.h"
#include "joborders/resoconto.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "support.h"
#include "xbase/engine.h"
#include "xbase/table.h"

namespace {

// Builds one job order in a temporary folder and times its cost statement against a plain scan of
// the same records. main sets the folder, path and process values, then fills the tables once;
// both benchmarks work on those same files. Workbench opens the data sets and builds their orders
// before the timed loop starts, so only the calculation is measured. Each generated record that
// belongs to a job carries kCommessa, the key the statement is asked for. The generators depend
// only on the record index, so runs of the same size have identical data.
constexpr long long kCommessa = 2011077;
// Also the modulus for the codes in the document rows, so a known code there is always one of the
// articles created.
constexpr uint32_t kArticoli = 1000;

struct Settings {
    uint32_t rows = 5000;
    uint32_t days = 2000;
    std::string dir;
};
Settings g;
kit::ScriptedMessageBoxes g_boxes;

std::string file(const char* rel) { return g.dir + "/" + rel; }
// The offset keeps the codes equally long for the articles used here: 0 gives ART100000 and 999
// gives ART100999.
std::string codice(uint32_t i) { return "ART" + std::to_string(100000 + i); }

void fillTables() {
    bench::createCatalogueTables(g.dir, {"attendance.json", "joborders.json", "salesdocs.json", "warehouse.json",
                                         "masterdata.json"},
                                 {"Dipend/DipPres.Dbf", "Commesse/ElenComm.Dbf", "Commesse/Noleggi.Dbf",
                                  "Commesse/Chilom.Dbf", "Commesse/Autost.Dbf", "Ddt/Ddtdli.dbf", "Ddt/RigheDdt.dbf",
                                  "Dati/Magazzi.dbf", "Dati/Servizio.dbf"});
    // Creates n records in memory, passing fill an index from 0 and a blank record, then writes
    // them in one batch. Fields that fill leaves alone stay blank.
    auto append = [](const char* rel, uint32_t n, auto&& fill) {
        auto t = xbase::Table::open(file(rel), {false, false});
        std::vector<xbase::Record> records;
        for (uint32_t i = 0; i < n; ++i) {
            xbase::Record r = t->blankRecord();
            fill(i, r);
            records.push_back(r);
        }
        t->appendBatch(records);
    };
    append("Dati/Servizio.dbf", 1, [](uint32_t, xbase::Record& r) { r.set("COSTO_KM", *xbase::Decimal::parse("0.35")); });
    // Prices rise by a cent per article, from 1.00 to 10.99, so a wrong article match would change
    // the totals.
    append("Dati/Magazzi.dbf", kArticoli, [](uint32_t i, xbase::Record& r) {
        r.set("CODICE", codice(i));
        r.set("DESCRI", std::string("Articolo ") + std::to_string(i));
        r.set("PREZZO_A", xbase::Decimal::fromUnits(100 + i, 2));
    });
    append("Commesse/ElenComm.Dbf", 1, [](uint32_t, xbase::Record& r) {
        r.set("NUMERO_CO", xbase::Decimal(kCommessa));
        r.set("CLIENTE_CO", std::string("ROSSI IMPIANTI SRL"));
        r.set("APERTA_CO", true);
    });
    append("Ddt/RigheDdt.dbf", g.rows, [](uint32_t i, xbase::Record& r) {
        r.set("N_COMMESSA", xbase::Decimal(kCommessa));
        // Stepping by 7, which shares no factor with 1000, scatters neighbouring rows over the
        // articles: row 8 gets ART100056 and row 9 ART100063. One row in fifty has a code that is
        // not in the articles table, 100 of the default 5000.
        r.set("CODICE_DOC", i % 50 == 7 ? std::string("SCONOSCIUTO") : codice(i * 7 % kArticoli));
        r.set("QTA_DOC", xbase::Decimal::fromUnits(i % 40 + 1, 1));
        // Labour falls on indexes ending in 0 and unknown codes on those ending in 7, so no row is
        // both.
        r.set("FLAG_MO", i % 10 == 0);
        // Every third row has no document number; the others share one per block of twenty, so
        // rows 1 and 2 get 1000 and row 22 gets 1001.
        r.set("N_DOC", xbase::Decimal(i % 3 == 0 ? 0 : 1000 + i / 20));
    });
    append("Ddt/Ddtdli.dbf", 50, [](uint32_t i, xbase::Record& r) {
        r.set("N_COMMESSA", xbase::Decimal(kCommessa));
        // Odd indexes are invoices with no document number and even ones documents with no invoice
        // number, 25 of each. Headers thus exist for 1000, 1002 and so on up to 1048, and rows
        // with other numbers have none.
        r.set("N_FATT", xbase::Decimal(i % 2 ? 500 + i : 0));
        r.set("N_DOC", xbase::Decimal(i % 2 ? 0 : 1000 + i));
        r.set("IMPONI_TOT", xbase::Decimal(1000 + i));
        r.set("IMPOSTA", xbase::Decimal(220));
    });
    append("Dipend/DipPres.Dbf", g.days, [](uint32_t i, xbase::Record& r) {
        r.set("COD_DIPEND", "DIP" + std::to_string(i % 12));
        // Days stop at 28 so that the date is valid in February too. Employee and month both
        // follow i % 12, so DIP3 appears only in April, and the same employee and date come round
        // again every 84 records.
        r.set("GIORNO", xbase::Date::fromYmd(2011, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)));
        r.set("COMMESSA", xbase::Decimal(kCommessa));
        r.set("ORE_LAV1", xbase::Decimal(8));
        r.set("LAV1_E", xbase::Decimal::fromUnits(2050, 2));
        r.set("ORE_STRAO1", xbase::Decimal(i % 3));
        r.set("STRAO1_E", xbase::Decimal(30));
        r.set("ORE_VIAGGI", xbase::Decimal::fromUnits(15, 1));
        r.set("VIAGGI_E", xbase::Decimal(18));
        r.set("SPESA_VITT", xbase::Decimal::fromUnits(1250, 2));
    });
    for (const char* rel : {"Commesse/Noleggi.Dbf", "Commesse/Autost.Dbf"})
        append(rel, 20, [](uint32_t, xbase::Record& r) {
            r.set("COMMESSA", xbase::Decimal(kCommessa));
            r.set("IMPORTO", xbase::Decimal(25));
        });
    // Sixty records of 84 make 5040 in all, to be valued with the COSTO_KM set above.
    append("Commesse/Chilom.Dbf", 60, [](uint32_t, xbase::Record& r) {
        r.set("COMMESSA", xbase::Decimal(kCommessa));
        r.set("CHILOMETRI", xbase::Decimal(84));
    });
}

// The reference: one pass over the rows and the days, reading what the
// statement reads of each.
void BM_ScanRows(benchmark::State& st) {
    auto righe = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {true, true});
    auto giorni = xbase::Table::open(file("Dipend/DipPres.Dbf"), {true, true});
    // Field positions are looked up once, outside the loop, so that the reference times record
    // access and not name searches.
    const int qta = righe->structure().require("QTA_DOC"), cod = righe->structure().require("CODICE_DOC"),
              mo = righe->structure().require("FLAG_MO");
    std::vector<int> campi;
    for (const char* f : {"ORE_VIAGGI", "ORE_LAV1", "ORE_LAV2", "ORE_STRAO1", "ORE_STRAO2", "ORE_STRAO3", "VIAGGI_E",
                          "LAV1_E", "LAV2_E", "STRAO1_E", "STRAO2_E", "STRAO3_E", "SPESA_VITT", "SPESA_ALLO",
                          "SPESA_TRAS", "SPESA_EXTR"})
        campi.push_back(giorni->structure().require(f));
    for (auto _ : st) {
        xbase::Decimal sum;
        size_t bytes = 0;
        righe->refresh();
        for (righe->goTop(); !righe->eof(); righe->skip()) {
            // Labour rows cost only the flag read, leaving quantity and code to be read from the
            // other nine in ten.
            if (righe->logical(mo)) continue;
            sum += righe->number(qta);
            bytes += righe->text(cod).size();
        }
        giorni->refresh();
        for (giorni->goTop(); !giorni->eof(); giorni->skip())
            for (int f : campi) sum += giorni->number(f);
        // Handing over the totals keeps the compiler from dropping the reads that produced them.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
}

// The workbench's data sets, with the orders it builds when it opens.
struct Workbench {
    // Must remain the first member: the data sources below are created with it as parent, and
    // being destroyed last it outlives the pointers held in a.
    QObject owner;
    kit::TNtxDataSource* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    kit::TNtxDataSource* commesse = new kit::TNtxDataSource(&owner, QStringLiteral("Commesse"));
    kit::TNtxDataSource* ddt = new kit::TNtxDataSource(&owner, QStringLiteral("Ddt"));
    kit::TNtxDataSource* dipend = new kit::TNtxDataSource(&owner, QStringLiteral("Dipend"));
    joborders::ArchiviResoconto a;
    // Orders are numbered from 1 in the sequence given, so the position of a name in the list
    // matters to later SetOrder calls.
    kit::TDbfDataSet* open(kit::TNtxDataSource* s, const char* f, std::initializer_list<const char*> orders) {
        auto* ds = new kit::TDbfDataSet(&owner, s, QString::fromLatin1(f));
        ds->lKeyExact = true;
        if (!ds->setOpen(true)) std::abort();
        for (const char* o : orders) ds->CreateOrder(QString::fromLatin1(o));
        return ds;
    }
    Workbench() {
        a.presenze = open(dipend, "DipPres.Dbf", {"COMMESSA"});
        a.noleggi = open(commesse, "Noleggi.Dbf", {"COMMESSA"});
        a.chilometri = open(commesse, "Chilom.Dbf", {"COMMESSA"});
        a.autostrada = open(commesse, "Autost.Dbf", {"COMMESSA"});
        a.documenti = open(ddt, "Ddtdli.dbf", {"N_COMMESSA"});
        a.righe = open(ddt, "RigheDdt.dbf", {"N_DOC", "N_COMMESSA"});
        // Selects N_DOC, the first of the two orders just built, as the current one.
        a.righe->SetOrder(1);
        a.articoli = open(dati, "Magazzi.dbf", {"CODICE"});
        // Holds a single record, so it needs no order.
        a.servizio = open(dati, "Servizio.dbf", {});
    }
};

void BM_Statement(benchmark::State& st) {
    // Built outside the loop: creating the orders reads whole tables and would otherwise be
    // charged to the statement.
    Workbench w;
    for (auto _ : st) {
        const joborders::Resoconto r = joborders::CalcolaResoconto(w.a, kCommessa);
        // A statement that matched no records would finish quickly and give a flattering ratio, so
        // zero delivered goods or zero hours counts as an error.
        if (r.nTotaleConsegnato.isZero() || r.TotaleOre().isZero()) st.SkipWithError("the statement found nothing");
        benchmark::DoNotOptimize(r);
    }
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatio to one engine scan of the job's %u document rows and %u attendance days:\n", g.rows, g.days);
    // The names must be those registered in main, with the scan as the divisor.
    bench::printRatiosTo(c, "scan_rows", {"statement"}, 12);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, {{"--rows=", &g.rows}, {"--days=", &g.days}})) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);
    g.dir = bench::makeTempDir("joborders_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"Dipend", "Commesse", "Dati", "Ddt", "Indici"}) std::filesystem::create_directories(g.dir + "/" + d);
    // Needed before Workbench opens anything, since its data sources give only folder names such
    // as "Commesse".
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    common::CreateProcessValues();
    // Runs after the folders exist and before any benchmark. The tables are not restored between
    // iterations, unlike data that a benchmark alters.
    fillTables();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.2, fn); };
    add("scan_rows", BM_ScanRows);
    add("statement", BM_Statement);
    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    // The index files lie under g.dir, so the engine drops them before the whole folder is
    // deleted.
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
