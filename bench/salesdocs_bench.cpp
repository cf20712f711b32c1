// Document totals and quote re-pricing. Calcola over an invoice of 5 000
// rows and the re-pricing of a quote of 2 000 rows, each printed as a ratio
// to one engine scan of the same rows (reading the fields the operation
// reads), measured in the same run.
//
//   salesdocs_bench [--rows=N] [--quote-rows=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "masterdata/vatcodes.h"
#include "quotes/pricing.h"
#include "salesdocs/store.h"
#include "catalogue.h"
#include "support.h"
#include "xbase/engine.h"
#include "xbase/table.h"

namespace {

// The command line can overwrite the two counts. dir stays empty until main has made the scratch
// folder, so no table path may be built before that.
struct Settings {
    uint32_t rows = 5000;
    uint32_t quoteRows = 2000;
    std::string dir;
};
Settings g;

std::string file(const std::string& rel) { return g.dir + "/" + rel; }

// Has to run before fillTables, which opens these four tables and appends to them.
void createTables() {
    bench::createCatalogueTables(g.dir, {"salesdocs.json", "quotes.json"},
                                 {"Ddt/Ddtdli.dbf", "Ddt/RigheDdt.dbf", "Preven/ElenPrev.dbf", "Preven/RigPrev.dbf"});
}

// Codes and rates are parallel lists: the rate of codes[i] is rates[i], so "ES" goes with 0. An
// entry added to one needs its partner in the other at the same position.
masterdata::CodiciIva codes() {
    masterdata::CodiciIva c;
    c.codes = {QStringLiteral("22"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("ES")};
    c.rates = {xbase::Decimal(22), xbase::Decimal(10), xbase::Decimal(4), xbase::Decimal(0)};
    return c;
}

// An invoice of g.rows rows of every kind and code; a quote of g.quoteRows rows.
void fillTables() {
    {
        auto h = xbase::Table::open(file("Ddt/Ddtdli.dbf"), {false, false});
        xbase::Record r = h->blankRecord();
        // This number ties the rows to their header: each row below carries N_FATT 1 too, so the
        // whole table belongs to one invoice.
        r.set("N_FATT", xbase::Decimal(1));
        r.set("TIPO_FATT", std::string("DIR"));
        h->append(r);
        auto rows = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {false, false});
        // "XX" is missing from the list codes() returns, so one row in five carries a code that
        // has no rate there.
        const char* iva[] = {"22", "10", "4", "ES", "XX"};
        for (uint32_t i = 0; i < g.rows; ++i) {
            xbase::Record x = rows->blankRecord();
            x.set("N_FATT", xbase::Decimal(1));
            x.set("CODICE_DOC", std::string("ART") + std::to_string(i));
            // Amounts are in hundredths, between 10.00 and 909.99: row 0 gets 1000 units (10.00),
            // row 1 gets 1037 (10.37), and row 2433 wraps round to 1021 (10.21).
            x.set("IMPORTO_DO", xbase::Decimal::fromUnits(1000 + (i * 37) % 90000, 2));
            x.set("P_IVARIGA", std::string(iva[i % 5]));
            x.set("FLAG_MO", i % 7 == 0);
            // The two flags exclude each other: row 11 gets FLAG_EX, while row 77, a multiple of
            // both 7 and 11, keeps FLAG_MO alone.
            x.set("FLAG_EX", i % 11 == 0 && i % 7 != 0);
            rows->append(x);
        }
    }
    auto h = xbase::Table::open(file("Preven/ElenPrev.dbf"), {false, false});
    xbase::Record r = h->blankRecord();
    r.set("N_PREV", xbase::Decimal(1));
    r.set("FLAG_PREZZ", xbase::Decimal(1));
    h->append(r);
    auto rows = xbase::Table::open(file("Preven/RigPrev.dbf"), {false, false});
    for (uint32_t i = 0; i < g.quoteRows; ++i) {
        xbase::Record x = rows->blankRecord();
        x.set("NUMERO_PRE", xbase::Decimal(1));
        // Row numbers are passed as text and run from 1 to 999, then start again: i = 998 gives
        // "999" and i = 999 gives "1". The default 2 000 rows therefore repeat numbers.
        x.set("N_RIGA_PRE", std::to_string(i % 999 + 1));
        // Prices have five decimals: the first row gets 1.00000 and 0.60000, the second 1.00013
        // and 0.60007.
        x.set("PREZZO_L", xbase::Decimal::fromUnits(100000 + i * 13, 5));
        x.set("PREZZO_A", xbase::Decimal::fromUnits(60000 + i * 7, 5));
        x.set("QTA_PREV", xbase::Decimal::fromUnits(10 + i % 50, 1));
        x.set("FLAG_MO", i % 9 == 0);
        rows->append(x);
    }
}

// Once main has installed it, messages land in `shown`, where quiet() looks. Nothing in this
// program empties that list, so one message also fails the later checks.
kit::ScriptedMessageBoxes g_boxes;

bool quiet(benchmark::State& st) {
    if (g_boxes.shown.empty()) return true;
    st.SkipWithError(("message: " + g_boxes.shown.front().text.toStdString()).c_str());
    return false;
}

struct FormTables {
    QObject owner;
    // Members are initialised in the order of declaration, and both sources take the address of
    // owner, so owner must stay first.
    kit::TNtxDataSource* ddt = new kit::TNtxDataSource(&owner, QStringLiteral("Ddt"));
    kit::TNtxDataSource* preven = new kit::TNtxDataSource(&owner, QStringLiteral("Preven"));
    kit::TDbfDataSet* open(kit::TNtxDataSource* s, const char* f) {
        auto* ds = new kit::TDbfDataSet(&owner, s, QString::fromLatin1(f));
        ds->lKeyExact = true;
        if (!ds->setOpen(true)) std::abort();
        // The header tables hold a single record, so this makes the document itself the current
        // record before an operation gets the data set.
        ds->GoTop();
        return ds;
    }
};

// ---------------------------------------------------------------- references: one scan of the same rows

void scan(benchmark::State& st, const char* table, std::initializer_list<const char*> fields) {
    auto t = xbase::Table::open(file(table), {true, true});
    std::vector<int> idx;
    // Names are resolved to positions before the timed loop, so the reference measures the reading
    // of fields and not the search for them.
    for (const char* f : fields) idx.push_back(t->structure().require(f));
    for (auto _ : st) {
        xbase::Decimal sum;
        size_t n = 0;
        t->refresh();
        for (t->goTop(); !t->eof(); t->skip()) {
            for (int i : idx) {
                const char type = t->structure()[i].type;
                // Numbers are summed, logicals counted as 0 or 1, and any other type is read as
                // text and adds its length.
                if (type == 'N') sum += t->number(i);
                else if (type == 'L') n += t->logical(i);
                else n += t->text(i).size();
            }
        }
        // Without these two calls the compiler could drop the totals, and with them the reads
        // being measured.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(n);
    }
}

void BM_ScanInvoiceRows(benchmark::State& st) {
    scan(st, "Ddt/RigheDdt.dbf", {"N_FATT", "IMPORTO_DO", "P_IVARIGA", "FLAG_MO", "FLAG_EX"});
}
void BM_ScanQuoteRows(benchmark::State& st) {
    scan(st, "Preven/RigPrev.dbf", {"NUMERO_PRE", "N_RIGA_PRE", "PREZZO_L", "PREZZO_A", "QTA_PREV", "FLAG_MO", "FLAG_EX"});
}

// ---------------------------------------------------------------- the operations

void BM_Calcola(benchmark::State& st) {
    FormTables f;
    kit::TDbfDataSet* testate = f.open(f.ddt, "Ddtdli.dbf");
    kit::TDbfDataSet* righe = f.open(f.ddt, "RigheDdt.dbf");
    const masterdata::CodiciIva c = codes();
    for (auto _ : st) {
        const auto r = salesdocs::Calcola(*testate, *righe, salesdocs::IvaCliente{true, {}}, c);
        // quiet() is reached only when r holds a result, so a failed Calcola is reported with the
        // fixed text and a message box with its own.
        if (!r || !quiet(st)) st.SkipWithError("Calcola wrote nothing");
    }
}

void BM_RepriceQuote(benchmark::State& st) {
    FormTables f;
    kit::TDbfDataSet* testata = f.open(f.preven, "ElenPrev.dbf");
    kit::TDbfDataSet* righe = f.open(f.preven, "RigPrev.dbf");
    quotes::Listino l;
    l.sconto = 10;
    l.maggiora = 30;
    l.k = 5;
    l.cliente = QStringLiteral("ROSSI SPA");
    int modo = 1;
    for (auto _ : st) {
        l.modo = modo;
        modo = modo % 3 + 1;  // every mode in turn: every row changes every time
        const quotes::EsitoPrezzi e = quotes::AggiornaRighe(*testata, *righe, l);
        // The count must cover the whole quote, flagged rows included; a partial re-pricing would
        // look faster than it is.
        if (!e || e.righe != static_cast<int>(g.quoteRows) || !quiet(st)) st.SkipWithError("re-pricing incomplete");
    }
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatios to one engine scan of the same rows:\n");
    std::printf(" an invoice of %u rows:\n", g.rows);
    // These names must match the ones registered in main, since the figures are looked up by name;
    // one without a figure is printed as n/a.
    bench::printRatiosTo(c, "scan_invoice_rows", {"calcola"}, 22);
    std::printf(" a quote of %u rows:\n", g.quoteRows);
    bench::printRatiosTo(c, "scan_quote_rows", {"reprice_quote"}, 22);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, {{"--rows=", &g.rows}, {"--quote-rows=", &g.quoteRows}})) return 1;
    if (g.rows == 0 || g.quoteRows == 0) {
        std::fprintf(stderr, "rows must be positive\n");
        return 1;
    }
    // bench::initialize leaves argv as it was, our own options included, so Qt is shown the
    // program name only. QCoreApplication keeps a reference to the count, so qargc must outlive
    // app.
    int qargc = 1;
    QCoreApplication app(qargc, argv);
    g.dir = bench::makeTempDir("salesdocs_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"Ddt", "Preven", "Indici"}) std::filesystem::create_directories(g.dir + "/" + d);
    // The data sources are given only the folder names "Ddt" and "Preven", so the root is set
    // before any benchmark makes them.
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    createTables();
    fillTables();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.1, fn); };
    add("scan_invoice_rows", BM_ScanInvoiceRows);
    add("calcola", BM_Calcola);
    add("scan_quote_rows", BM_ScanQuoteRows);
    add("reprice_quote", BM_RepriceQuote);
    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
