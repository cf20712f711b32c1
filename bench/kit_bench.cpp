// Grid benchmarks. Opening a grid on a large table and scrolling to its end
// (the row map, the row count, then the cells of the last screenful) is
// printed as a ratio to one full scan of the same table with the engine
// (goTop/skip reading a field), measured in the same run.
//
//   kit_bench [--records=N] [benchmark flags]
//   KIT_BENCH_RECORDS=N, KIT_BENCH_QUICK=1 (100000 records)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/paths.h"
#include "xbase/table.h"
#include "support.h"

namespace {

struct Settings {
    uint32_t records = 1000000;
    std::string dir;
    std::string table;
};
Settings g;

constexpr int kScreenful = 40;

using bench::envNumber;

// Writes the records straight into the file after the header the engine made:
// CODICE C(8), NOME C(30), IMPORTO N(12,2), DATA D, ATTIVO L; one in a
// hundred deleted.
void generate() {
    xbase::Table::create(g.table, {{"CODICE", 'C', 8},
                                   {"NOME", 'C', 30},
                                   {"IMPORTO", 'N', 12, 2},
                                   {"DATA", 'D'},
                                   {"ATTIVO", 'L'}});
    uint64_t seed = 12345;
    bench::writeRawRecords(g.table, g.records, [&seed](uint32_t r, std::string& rec) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        rec[0] = r % 100 == 0 ? '*' : ' ';
        char tmp[64];
        std::snprintf(tmp, sizeof tmp, "%08u", r);
        std::memcpy(&rec[1], tmp, 8);
        std::snprintf(tmp, sizeof tmp, "CLIENTE %c%c%c %u", 'A' + static_cast<int>(seed >> 60),
                      'A' + static_cast<int>((seed >> 40) % 26), 'A' + static_cast<int>((seed >> 20) % 26),
                      static_cast<unsigned>(seed % 100000));
        std::memcpy(&rec[9], tmp, std::min<size_t>(30, std::strlen(tmp)));
        std::snprintf(tmp, sizeof tmp, "%12.2f", static_cast<double>(seed % 1000000) / 100.0);
        std::memcpy(&rec[39], tmp, 12);
        std::snprintf(tmp, sizeof tmp, "2023%02u%02u", static_cast<unsigned>(seed % 12 + 1),
                      static_cast<unsigned>(seed % 28 + 1));
        std::memcpy(&rec[51], tmp, 8);
        rec[59] = seed & 1 ? 'T' : 'F';
    });
}

struct Fixture {
    kit::TNtxDataSource source{nullptr, QStringLiteral("Dati")};
    kit::TDbfDataSet ds{nullptr, &source, QStringLiteral("CLIENTI.DBF")};
    Fixture() {
        if (!ds.setOpen(true)) std::abort();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// ---------------------------------------------------------------- reference

void BM_FullScan(benchmark::State& st) {
    xbase::Table& t = *fixture().ds.table();
    t.clearFilter();
    t.setOrder(0);
    const int field = t.structure().indexOf("NOME");
    size_t n = 0;
    for (auto _ : st) {
        n = 0;
        for (t.goTop(); !t.eof(); t.skip()) {
            xbase::Value v = t.get(field);
            benchmark::DoNotOptimize(v);
            ++n;
        }
    }
    st.counters["records"] = static_cast<double>(n);
}

// ---------------------------------------------------------------- grids

// Opens a grid, counts its rows and reads every cell of the last screenful,
// as scrolling to the end paints it.
void openAndScroll(benchmark::State& st, kit::TDbfDataSet& ds) {
    int rows = 0;
    for (auto _ : st) {
        kit::TDBBrowse grid(nullptr, &ds);
        auto* m = grid.browseModel();
        rows = m->rowCount();
        for (int r = std::max(0, rows - kScreenful); r < rows; ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                QVariant v = m->data(m->index(r, c));
                benchmark::DoNotOptimize(v);
            }
    }
    st.counters["rows"] = rows;
}

void BM_GridRecordOrder(benchmark::State& st) {
    kit::TDbfDataSet& ds = fixture().ds;
    ds.SetOrder(0);
    ds.ClearFilter();
    openAndScroll(st, ds);
}

void BM_GridFiltered(benchmark::State& st) {
    kit::TDbfDataSet& ds = fixture().ds;
    ds.SetOrder(0);
    ds.SetFilter(QStringLiteral("ATTIVO = .T. .AND. NOME = ?"), {QStringLiteral("CLIENTE ")});
    openAndScroll(st, ds);
    ds.ClearFilter();
}

void BM_GridOrdered(benchmark::State& st) {
    kit::TDbfDataSet& ds = fixture().ds;
    ds.ClearFilter();
    if (ds.OrderCount() == 0) ds.CreateOrder(QStringLiteral("NOME"));
    ds.SetOrder(1);
    openAndScroll(st, ds);
    ds.SetOrder(0);
}

using bench::Collector;

void printRatios(const Collector& c) {
    std::printf("\nRatios to a full engine scan (%u records):\n", g.records);
    bench::printRatiosTo(c, "full_scan", {"grid_record_order", "grid_filtered", "grid_ordered"}, 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (envNumber("KIT_BENCH_QUICK", 0)) g.records = 100000;
    g.records = envNumber("KIT_BENCH_RECORDS", g.records);
    if (!bench::initialize(argc, argv, {{"--records=", &g.records}})) return 1;
    if (g.records == 0) {
        std::fprintf(stderr, "records must be positive\n");
        return 1;
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);

    g.dir = bench::makeTempDir("kit_bench");
    if (g.dir.empty()) return 1;
    std::filesystem::create_directory(g.dir + "/Dati");
    g.table = g.dir + "/Dati/CLIENTI.DBF";
    kit::setCPATH(QString::fromStdString(g.dir));
    std::printf("Generating %u records in %s ...\n", g.records, g.dir.c_str());
    std::fflush(stdout);
    generate();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.2, fn); };
    add("full_scan", BM_FullScan);
    add("grid_record_order", BM_GridRecordOrder);
    add("grid_filtered", BM_GridFiltered);
    add("grid_ordered", BM_GridOrdered);

    bench::run(printRatios);
    benchmark::Shutdown();

    fixture().ds.setOpen(false);
    std::filesystem::remove_all(g.dir);
    return 0;
}
