// Price-list import benchmarks. A generated Metel file is loaded into the
// staging table and its products exported into the article master; each
// figure is printed as a ratio to the engine's own append of the same
// number of records from a table (Table::appendFrom), measured in the same
// run: staging rows for the load and the picking, article rows (with their
// extended-description memos) for the exports.
//
// Stock changes: 1000 loads and unloads of 1000 articles of that master
// (copied into a program folder of their own, so that the figure is the
// change's and not the refresh of a large master) through ChangeStock, as a
// ratio to the bare engine writes of as many changes (the
// article sought, locked, read, written, its movement appended), and the
// same bare writes made as one change each (xbase::Intent), which is what
// keeps a killed change whole.
//
//   warehouse_bench [--records=N] [benchmark flags]
//   WAREHOUSE_BENCH_RECORDS=N, WAREHOUSE_BENCH_QUICK=1 (20000 products)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "warehouse/metel.h"
#include "warehouse/stock.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"
#include "catalogue.h"
#include "support.h"
#if __has_include("xbase/intent.h")
#include "xbase/intent.h"
// Set only when the header exists. It guards both the use of xbase::Intent and the registration of
// the benchmark that needs it, so a build without the header still works and prints n/a for that
// row.
#define WAREHOUSE_BENCH_INTENT 1
#endif

namespace {

// metel is a full path inside dir, so main fills it after the scratch folder has been made and
// before the list is generated.
struct Settings {
    uint32_t records = 200000;
    std::string dir;
    std::string metel;  // the generated price list
};
Settings g;

using bench::envNumber;

std::string dati(const std::string& file) { return g.dir + "/Dati/" + file; }

// The tables the import uses, as the installation's catalogue lays them out.
void createTables() {
    bench::createCatalogueTables(
        g.dir, {"metel.json", "warehouse.json", "partners.json", "masterdata.json"},
        {"Dati/Import.dbf", "Dati/Magazzi.dbf", "Dati/ANAGRA.DBF", "Dati/Iva.Dbf", "Dati/MOVIME.DBF"});
    // The VAT table gets a single code, 22, with its rate.
    auto iva = xbase::Table::open(dati("Iva.Dbf"), {false, false});
    xbase::Record r = iva->blankRecord();
    r.set("CODIVA1", std::string("22"));
    r.set("VALIVA1", xbase::Decimal(22));
    iva->append(r);
}

// Pads with spaces or cuts to exactly `width` characters: "ABB" at width 5 gains two spaces, and a
// longer text loses its end. The column layout of the list depends on this.
std::string text(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}
// Pads with zeros on the left, so 42 at width 6 gives "000042". A number that is too long is
// returned whole and would shift the columns after it; the min() keeps the subtraction from going
// below zero in that case.
std::string digits(uint64_t v, size_t width) {
    std::string s = std::to_string(v);
    return std::string(width - std::min(width, s.size()), '0') + s;
}

// A header and one 177-column line per product, codes unique and in no order.
void generateMetel() {
    static const char* words[] = {"INTERRUTTORE", "PRESA", "CAVO", "SCATOLA", "PLACCA", "RELE", "LAMPADA",
                                  "MORSETTO", "TUBO", "CANALINA", "QUADRO", "FUSIBILE", "SPINA", "DEVIATORE"};
    // The seed is fixed, so runs of the same build load the same list and their figures can be
    // compared.
    std::mt19937_64 rng(20240115);
    std::vector<uint32_t> ids(g.records);
    // Numbering from 1 and then shuffling gives unique codes in mixed order, which random numbers
    // alone would not guarantee.
    for (uint32_t i = 0; i < g.records; ++i) ids[i] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    std::ofstream out(g.metel, std::ios::binary | std::ios::trunc);
    // The header's fields take 86 columns, and the outer text() fills the line up to the 177 of
    // the product lines.
    out << text(text("LISTINO METEL", 20) + "ABB" + "01234567890" + "000042" + "20240101" + "20240115" +
                    text("LISTINO GENERATO", 30),
                177)
        << "\r\n";
    for (uint32_t id : ids) {
        std::string desc = std::string(words[rng() % 14]) + " " + words[rng() % 14] + " " + std::to_string(rng() % 1000);
        // Between 1 and 5 000 000 cents. The lower price written below is seven tenths of it in
        // whole cents, rounded down: 1000 gives 700 and 1 gives 0.
        const uint64_t cents = rng() % 5000000 + 1;
        // The widths from here to the line end add up to 177, so a change to one column has to be
        // made up in another. The longest description, two words of 12 letters and a three-digit
        // number, takes 29 of its 43 columns.
        out << "ABB" << text("P" + digits(id, 9), 16) << digits(8012542000000ull + id, 13) << text(desc, 43)
            << digits(1, 5) << digits(1, 5) << digits(rng() % 10 + 1, 5) << digits(999, 6) << "2"
            << digits(cents * 7 / 10, 11) << digits(cents, 11) << digits(1, 6) << "EUR"
            << (rng() % 4 ? "PCE" : "MTR") << "0" << "A" << "2024" << digits(rng() % 12 + 1, 2)
            << digits(rng() % 28 + 1, 2) << text("FS-" + std::to_string(rng() % 50), 18)
            << text("ST-" + std::to_string(rng() % 20), 18) << "\r\n";
    }
}

// Sets every staged row picked, holding the table (no form has it open).
void pickAllRows() {
    auto t = xbase::Table::open(dati("Import.dbf"), {false, false});
    // Looked up once, because the loop tests this field on each of the staged rows.
    const int sel = t->structure().require("SELEZIO");
    for (t->goTop(); !t->eof(); t->skip())
        if (!t->logical(sel)) t->put(sel, true);
    t->flush();
}

// The handle is a temporary and is gone at the end of the statement, so callers can open the table
// again in another mode straight away.
void emptyTable(const std::string& path) { xbase::Table::open(path, {false, false})->zap(); }

// The form's data sets, made and opened for one measurement.
struct FormTables {
    // Declared first because the source and the data sets are constructed with its address.
    QObject owner;
    kit::TNtxDataSource* source = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    kit::TDbfDataSet* import = open("Import.dbf");
    // Stays null until openArticles() is called, so the import and selection benchmarks do not
    // open the article tables.
    kit::TDbfDataSet* magazzi = nullptr;
    kit::TDbfDataSet* anagra = nullptr;
    kit::TDbfDataSet* open(const char* file) {
        auto* ds = new kit::TDbfDataSet(&owner, source, QString::fromLatin1(file));
        ds->lKeyExact = true;
        if (!ds->setOpen(true)) std::abort();
        return ds;
    }
    void openArticles() {
        magazzi = open("Magazzi.dbf");
        // The order on CODICE is created first so that SetOrder(1) below selects it; creating
        // DESCRI before it would make the other order the active one.
        magazzi->CreateOrder(QStringLiteral("CODICE"));
        magazzi->CreateOrder(QStringLiteral("DESCRI"));
        magazzi->SetOrder(1);
        anagra = open("ANAGRA.DBF");
        anagra->CreateOrder(QStringLiteral("RAGSOC_AN"));
        // Limits the data set to the records of type 'F' before it is handed to the export.
        anagra->SetFilter(QStringLiteral("TIPO_AN == 'F'"));
    }
};

kit::ScriptedMessageBoxes g_boxes;

// Reports the first message as the benchmark's error. The list of messages is not emptied between
// benchmarks, so an early message also fails the ones that check later.
bool quiet(benchmark::State& st) {
    if (g_boxes.shown.empty()) return true;
    st.SkipWithError(("message: " + g_boxes.shown.front().text.toStdString()).c_str());
    return false;
}

// ---------------------------------------------------------------- references

void BM_AppendStagingRows(benchmark::State& st) {
    // A copy of the staging table made by main, so it has the same structure as the source.
    // Emptying and opening it happen while the clock is stopped, and only the append is timed.
    const std::string target = dati("RefImport.dbf");
    for (auto _ : st) {
        st.PauseTiming();
        emptyTable(target);
        auto t = xbase::Table::open(target, {true, false});
        st.ResumeTiming();
        benchmark::DoNotOptimize(t->appendFrom(dati("SrcImport.dbf")));
    }
}

void BM_AppendArticleRows(benchmark::State& st) {
    // Works as the staging reference does, on copies of the article table that the export in main
    // has filled.
    const std::string target = dati("RefMagazzi.dbf");
    for (auto _ : st) {
        st.PauseTiming();
        emptyTable(target);
        auto t = xbase::Table::open(target, {true, false});
        st.ResumeTiming();
        benchmark::DoNotOptimize(t->appendFrom(dati("SrcMagazzi.dbf")));
    }
}

// ---------------------------------------------------------------- the import

void BM_Import(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        // Opening the tables falls in the pause. The object lives until the end of the pass, so
        // closing them is timed.
        FormTables f;
        st.ResumeTiming();
        auto n = warehouse::ImportaListino(f.import, QString::fromStdString(g.metel), true);
        // The staging table still holds the rows of the previous pass when the next import starts,
        // so the count has to equal the whole list each time, neither less nor double.
        if (!quiet(st) || n != g.records) st.SkipWithError("import did not stage every product");
    }
}

void BM_SelectAll(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        {
            auto t = xbase::Table::open(dati("Import.dbf"), {false, false});
            const int sel = t->structure().require("SELEZIO");
            // Clears the picks left by main or by the previous pass, so that each pass has every
            // row to change. The block closes this handle before the form opens the same table.
            for (t->goTop(); !t->eof(); t->skip()) t->put(sel, false);
            t->flush();
        }
        FormTables f;
        st.ResumeTiming();
        if (warehouse::ImpostaSelezione(f.import, true) != g.records) st.SkipWithError("not every row picked");
        // The result can be ignored, because quiet() marks the benchmark as failed by itself.
        quiet(st);
    }
}

void BM_ExportNew(benchmark::State& st) {
    // The benchmarks can be filtered from the command line and the import writes the staging rows
    // anew, so the rows are picked here and not left to select_all.
    pickAllRows();
    warehouse::ParametriEsportazione p;
    p.brand = QStringLiteral("ABB");
    p.discount = 30;
    for (auto _ : st) {
        st.PauseTiming();
        // An empty article table makes each staged product a new article. Without this, the second
        // pass would meet the articles created by the first.
        emptyTable(dati("Magazzi.dbf"));
        FormTables f;
        f.openArticles();
        st.ResumeTiming();
        const auto r = warehouse::EsportaInMagazzino(f.import, f.magazzi, f.anagra, p);
        if (!quiet(st) || r.created != g.records) st.SkipWithError("export did not create every article");
    }
}

void BM_ExportUpdate(benchmark::State& st) {
    warehouse::ParametriEsportazione p;
    p.brand = QStringLiteral("ABB");
    p.discount = 10;
    // This benchmark empties and picks nothing. It needs picked staging rows and a full article
    // table, as the preparation in main or export_new leaves them, and expects as many updates as
    // there are products.
    p.updateExisting = true;
    for (auto _ : st) {
        st.PauseTiming();
        FormTables f;
        f.openArticles();
        st.ResumeTiming();
        const auto r = warehouse::EsportaInMagazzino(f.import, f.magazzi, f.anagra, p);
        if (!quiet(st) || r.updated != g.records) st.SkipWithError("export did not update every article");
    }
}

// ---------------------------------------------------------------- stock changes

constexpr int kChanges = 1000;
std::vector<std::string> g_codes;  // the articles changed, in the order of the changes
std::string g_stockDir;            // the program folder of the stock changes

std::string stockDati(const char* file) { return g_stockDir + "/Dati/" + file; }

// The first kChanges articles into a program folder of their own, with an empty journal.
void makeStockFolder() {
    g_stockDir = g.dir + "/magazzino";
    std::filesystem::create_directories(g_stockDir + "/Dati");
    auto src = xbase::Table::open(dati("Magazzi.dbf"), {true, true});
    // The fields are copied in order, so position i means the same field in both tables; the
    // record copy below relies on that.
    std::vector<xbase::FieldDef> fields;
    for (int i = 0; i < src->structure().count(); ++i) {
        const xbase::Field& f = src->structure()[i];
        fields.push_back({f.name, f.type, f.width, f.decimals});
    }
    xbase::Table::create(stockDati("Magazzi.dbf"), fields);
    auto dst = xbase::Table::open(stockDati("Magazzi.dbf"), {false, false});
    const int code = src->structure().require("CODICE");
    // Stops at kChanges articles or at the end of the table, so a list generated with
    // --records=500 gives 500 codes and as many changes in a pass.
    for (src->goTop(); !src->eof() && g_codes.size() < kChanges; src->skip()) {
        xbase::Record r = dst->blankRecord();
        for (int i = 0; i < src->structure().count(); ++i) r.set(i, src->get(i));
        dst->append(r);
        // Kept as the table returns it and sought in that form by the bare writes; BM_ChangeStock
        // trims it before use.
        g_codes.emplace_back(src->text(code));
    }
    std::mt19937 rng(7);
    // The changes then jump about the table instead of following its order. Both stock benchmarks
    // walk this one list, so their seeks are alike.
    std::shuffle(g_codes.begin(), g_codes.end(), rng);
    xbase::Table::copyFile(dati("MOVIME.DBF"), stockDati("MOVIME.DBF"));
}

// The writes of a change as the engine makes them, with nothing around them.
template <bool asOneChange>
void BM_BareStockWrites(benchmark::State& st) {
    auto art = xbase::Table::open(stockDati("Magazzi.dbf"), {true, false});
    // The seek below looks for a code, so this order has to exist before the loop.
    art->createOrder("CODICE");
    auto mov = xbase::Table::open(stockDati("MOVIME.DBF"), {true, false});
    const xbase::Structure& s = art->structure();
    const int disp = s.require("QTA_DISP"), valore = s.require("VALORE"), prezzo = s.require("PREZZO_A"),
              descri = s.require("DESCRI");
    const xbase::Date today = xbase::Date::fromYmd(2024, 1, 15);
    for (auto _ : st) {
        for (size_t i = 0; i < g_codes.size(); ++i) {
            // Even positions load and odd ones unload. The list keeps its order, so an article
            // moves the same way on each pass: after three passes one has gained 3 and its
            // neighbour has lost 3.
            const bool load = i % 2 == 0;
            // The lock is tried only once the article has been found, and it is held until the
            // movement is written, so the quantity read below cannot be changed by another user in
            // between.
            if (!art->seek(xbase::Value(g_codes[i])) || !art->lockRecord()) {
                st.SkipWithError("article not found or locked");
                return;
            }
            const xbase::Decimal q(1);
            const xbase::Decimal d = load ? art->number(disp) + q : art->number(disp) - q;
            art->put(disp, d);
            // Uses the new quantity in d: with 5 pieces at 2.50, a load stores 6 and a value of
            // 15.00.
            art->put(valore, d * art->number(prezzo));
            xbase::Record m = mov->blankRecord();
            m.set("TIPO_MOV", load ? "A" : "V");
            m.set("CODICE_SC", g_codes[i]);
            m.set("DESCRI_SC", std::string(art->text(descri)));
            m.set("QTA_SC", q);
            m.set("PREZZO", art->number(prezzo));
            // The quantity is one piece, so the amount equals the price and needs no
            // multiplication.
            m.set("IMPORTO", art->number(prezzo));
            m.set("CLIENTE_SC", "ROSSI SPA");
            m.set("DATA_SC", today);
            m.set("STATO", "SF");
            bool ok;
            // Decided at compile time, so the two variants differ only in how the writes are made,
            // and their ratio shows the cost of making them one change.
            if constexpr (asOneChange) {
#ifdef WAREHOUSE_BENCH_INTENT
                xbase::Intent change;
                // The article's new values and the movement are both handed to the change, and a
                // single commit decides for the two.
                change.update(*art);
                change.append(*mov, m);
                ok = change.commit();
#else
                ok = false;
#endif
            } else {
                // A record number of 0 means that the append failed.
                ok = mov->append(m) != 0;
            }
            // Unlocks before looking at the outcome, so the lock is released on the failing path
            // too.
            art->unlockRecord();
            if (!ok) {
                st.SkipWithError("movement not appended");
                return;
            }
        }
    }
}

void BM_ChangeStock(benchmark::State& st) {
    // Has to come before StockArchives is constructed, so that its tables are those of the stock
    // folder and not the large master.
    kit::setCPATH(QString::fromStdString(g_stockDir));
    struct Back {
        // Puts the path back on each way out, the early returns included. `tables` is declared
        // after `back` and so is destroyed first, while the path still points to the stock folder.
        ~Back() { kit::setCPATH(QString::fromStdString(g.dir)); }
    } back;
    warehouse::StockArchives tables;
    if (!tables.ok()) {
        st.SkipWithError("tables not open");
        return;
    }
    std::vector<QString> codes;
    // Trimming and conversion are done before the timed loop, so they do not count against the
    // stock change.
    for (const std::string& c : g_codes) codes.push_back(kit::fromTable(xbase::trimRight(c)));
    const QDate today(2024, 1, 15);
    for (auto _ : st) {
        for (size_t i = 0; i < codes.size(); ++i) {
            const xbase::Decimal q(1);
            const warehouse::StockMove m =
                i % 2 == 0 ? warehouse::StockMove::PurchaseWithoutOrder(codes[i], q, today)
                           : warehouse::StockMove::UnloadToRecipient(codes[i], q, QStringLiteral("ROSSI SPA"), today);
            if (!tables.change(m)) {
                st.SkipWithError("stock change refused");
                return;
            }
        }
    }
    quiet(st);
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatios (%u products):\n", g.records);
    std::printf(" to appending as many staging rows from a table:\n");
    bench::printRatiosTo(c, "append_staging_rows", {"import", "select_all"}, 30);
    std::printf(" to appending as many articles (with their memos) from a table:\n");
    bench::printRatiosTo(c, "append_article_rows", {"export_new", "export_update"}, 30);
    std::printf(" to the bare engine writes of %d stock changes (article and movement):\n", kChanges);
    // Both figures are set against the plain writes. The first is n/a in a build without
    // xbase/intent.h, because it is not registered there.
    bench::printRatiosTo(c, "bare_stock_writes", {"bare_stock_writes_as_one_change", "change_stock"}, 30);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The later setting wins: the quick switch gives 20 000, WAREHOUSE_BENCH_RECORDS replaces
    // that, and --records= on the command line replaces both.
    if (envNumber("WAREHOUSE_BENCH_QUICK", 0)) g.records = 20000;
    g.records = envNumber("WAREHOUSE_BENCH_RECORDS", g.records);
    if (!bench::initialize(argc, argv, {{"--records=", &g.records}})) return 1;
    if (g.records == 0) {
        std::fprintf(stderr, "records must be positive\n");
        return 1;
    }
    int qargc = 1;
    QCoreApplication app(qargc, argv);

    g.dir = bench::makeTempDir("warehouse_bench");
    if (g.dir.empty()) return 1;
    std::filesystem::create_directories(g.dir + "/Dati");
    std::filesystem::create_directories(g.dir + "/Indici");
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    g.metel = g.dir + "/listino.txt";

    std::printf("Generating a price list of %u products in %s ...\n", g.records, g.dir.c_str());
    std::fflush(stdout);
    createTables();
    generateMetel();
    // The references' sources: the same rows, as tables.
    {
        // The block closes the form's data sets before the staging table is copied and then opened
        // by pickAllRows, which needs it to itself.
        FormTables f;
        if (warehouse::ImportaListino(f.import, QString::fromStdString(g.metel), true) != g.records) return 1;
    }
    // Copied before the rows are picked, so the staging reference appends rows as the import
    // leaves them.
    xbase::Table::copyFile(dati("Import.dbf"), dati("SrcImport.dbf"));
    xbase::Table::copyFile(dati("Import.dbf"), dati("RefImport.dbf"));
    // The export that follows must create an article for each product, so all the staged rows have
    // to be picked first.
    pickAllRows();
    {
        FormTables f;
        f.openArticles();
        warehouse::ParametriEsportazione p;
        p.brand = QStringLiteral("ABB");
        if (warehouse::EsportaInMagazzino(f.import, f.magazzi, f.anagra, p).created != g.records) return 1;
    }
    // The source keeps the exported articles for the whole run, while the copy below is the target
    // that its benchmark empties again and again.
    xbase::Table::copyFile(dati("Magazzi.dbf"), dati("SrcMagazzi.dbf"));
    xbase::Table::copyFile(dati("Magazzi.dbf"), dati("RefMagazzi.dbf"));

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.1, fn); };
    add("append_staging_rows", BM_AppendStagingRows);
    add("import", BM_Import);
    add("select_all", BM_SelectAll);
    add("append_article_rows", BM_AppendArticleRows);
    add("export_new", BM_ExportNew);
    add("export_update", BM_ExportUpdate);
    // Registering runs nothing, so the articles copied here are still those exported above; once
    // bench::run starts, export_new empties that table.
    makeStockFolder();
    add("bare_stock_writes", BM_BareStockWrites<false>);
#ifdef WAREHOUSE_BENCH_INTENT
    add("bare_stock_writes_as_one_change", BM_BareStockWrites<true>);
#endif
    add("change_stock", BM_ChangeStock);

    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    // Comes after the last benchmark has closed its tables and before the folder that holds the
    // index files is removed.
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
