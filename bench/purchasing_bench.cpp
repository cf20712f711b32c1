// Request fulfilment benchmark: the allocation the fulfilment form runs when
// it opens (every allocation cleared, then the free stock of each article
// shared among its open rows, each share written with its article as one
// change) over 20 000 open request rows and 5 000 articles, as a ratio to
// one engine scan of the same rows (each row's code and quantities read),
// measured in the same run. Every iteration starts from the same tables.
//
//   purchasing_bench [--rows=N] [--articles=N] [benchmark flags]
//   PURCHASING_BENCH_ROWS=N, PURCHASING_BENCH_ARTICLES=N

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "catalogue.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "purchasing/evasione.h"
#include "support.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace {

struct Settings {
    uint32_t rows = 20000;
    uint32_t articles = 5000;
    std::string dir;
};
Settings g;

kit::ScriptedMessageBoxes g_boxes;

std::string dati(const std::string& file) { return g.dir + "/Dati/" + file; }

std::string code(uint32_t i) {
    std::string s = "ART" + std::to_string(100000 + i);
    s.resize(15, ' ');
    return s;
}

// The articles with some stock each (a few with none or below none), the
// requests with one to six of a random article per row, none fulfilled.
void makeTables() {
    bench::createCatalogueTables(g.dir, {"warehouse.json", "purchasing.json", "salesdocs.json"},
                                 {"Dati/Magazzi.dbf", "Dati/MOVIME.DBF", "Dati/RICMAT.DBF", "Ddt/RigheDdt.dbf"});
    std::mt19937 rng(17);
    {
        auto t = xbase::Table::open(dati("Magazzi.dbf"), {false, false});
        std::vector<xbase::Record> recs;
        for (uint32_t i = 0; i < g.articles; ++i) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE", code(i));
            r.set("DESCRI", std::string("Articolo di prova ") + std::to_string(i));
            r.set("QTA_DISP", xbase::Decimal(static_cast<long long>(rng() % 24) - 3));
            r.set("QTA_PRENO", xbase::Decimal(14));
            r.set("MINORD", xbase::Decimal(1));
            recs.push_back(r);
        }
        t->appendBatch(recs);
    }
    {
        auto t = xbase::Table::open(dati("RICMAT.DBF"), {false, false});
        std::vector<xbase::Record> recs;
        for (uint32_t i = 0; i < g.rows; ++i) {
            xbase::Record r = t->blankRecord();
            r.set("NUMERO_RI", xbase::Decimal(static_cast<long long>(1 + i / 5)));
            r.set("N_RIGA_RI", "00" + std::to_string(1 + i % 5));
            r.set("CODICE_RI", code(static_cast<uint32_t>(rng() % g.articles)));
            r.set("DESCRI_RI", std::string("Articolo di prova"));
            r.set("QTA_RICHI", xbase::Decimal(static_cast<long long>(1 + rng() % 6)));
            r.set("CLIENTE_RI", std::string("Cliente di prova"));
            r.set("CLIENTE_CO", xbase::Decimal(7));
            recs.push_back(r);
        }
        t->appendBatch(recs);
    }
    xbase::Table::copyFile(dati("Magazzi.dbf"), dati("SrcMagazzi.dbf"));
    xbase::Table::copyFile(dati("RICMAT.DBF"), dati("SrcRicmat.dbf"));
}

void freshTables() {
    xbase::Table::copyFile(dati("SrcMagazzi.dbf"), dati("Magazzi.dbf"));
    xbase::Table::copyFile(dati("SrcRicmat.dbf"), dati("RICMAT.DBF"));
}

// The reference: one pass of the engine over the request rows, reading what
// the allocation reads of each.
void BM_Scan(benchmark::State& st) {
    for (auto _ : st) {
        auto t = xbase::Table::open(dati("RICMAT.DBF"), {true, true});
        const int codice = t->structure().indexOf("CODICE_RI");
        const int richi = t->structure().indexOf("QTA_RICHI");
        const int evasa = t->structure().indexOf("QTA_EVASA");
        const int evadib = t->structure().indexOf("QTA_EVADIB");
        xbase::Decimal open;
        size_t bytes = 0;
        for (t->goTop(); !t->eof(); t->skip()) {
            open = open + (t->number(richi) - t->number(evasa)) + t->number(evadib);
            bytes += t->text(codice).size();
        }
        benchmark::DoNotOptimize(open);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Allocation(benchmark::State& st) {
    int allocated = 0;
    for (auto _ : st) {
        st.PauseTiming();
        freshTables();
        {
            purchasing::ArchiviEvasione archivi;
            if (!archivi.tavole().ok()) {
                st.SkipWithError("tables not open");
                return;
            }
            st.ResumeTiming();
            const purchasing::RisultatoAssegnazione r = purchasing::ApriEvasione(archivi.tavole());
            st.PauseTiming();
            allocated = r.assegnate;
            if (!r.nonAssegnate.isEmpty()) {
                st.SkipWithError("shares not written");
                return;
            }
        }
        st.ResumeTiming();
    }
    st.counters["rows_allocated"] = allocated;
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatio (%u open request rows, %u articles):\n", g.rows, g.articles);
    std::printf(" to one engine scan of the same rows:\n");
    bench::printRatiosTo(c, "scan_request_rows", {"allocation"}, 24);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    g.rows = bench::envNumber("PURCHASING_BENCH_ROWS", g.rows);
    g.articles = bench::envNumber("PURCHASING_BENCH_ARTICLES", g.articles);
    if (!bench::initialize(argc, argv, {{"--rows=", &g.rows}, {"--articles=", &g.articles}})) return 1;
    if (g.rows == 0 || g.articles == 0) {
        std::fprintf(stderr, "rows and articles must be positive\n");
        return 1;
    }
    int qargc = 1;
    QCoreApplication app(qargc, argv);
    g.dir = bench::makeTempDir("purchasing_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"/Dati", "/Ddt", "/Indici", "/Richieste"}) std::filesystem::create_directories(g.dir + d);
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    makeTables();

    // The allocation is slow beside a scan: fewer, longer iterations.
    bench::add("scan_request_rows", 0.2, BM_Scan);
    bench::add("allocation", 0.5, BM_Allocation);
    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
