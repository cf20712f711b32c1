// Opening the transport-document archive ("Gestione Stampa DDT DLI") over
// 50 000 documents with 500 000 rows: the form built, its tables opened with
// their orders, the selections cleared, the filter set, the grids mapped and
// the last document current, offscreen. Printed as a ratio to one engine
// scan of the rows (reading the fields the archive's order and grid read),
// measured in the same run.
//
//   ddt_bench [--documents=N] [--rows-per-document=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "salesdocs/stampaddtdli.h"
#include "support.h"
#include "xbase/date.h"
#include "xbase/engine.h"
#include "xbase/table.h"

namespace {

struct Settings {
    uint32_t documents = 50000;
    uint32_t rowsPerDocument = 10;
    std::string dir;
};
Settings g;

// One header in so many is left selected (the archive clears them as it opens).
constexpr uint32_t kSelectedEvery = 2500;

std::string file(const std::string& rel) { return g.dir + "/" + rel; }

void createTables() {
    bench::createCatalogueTables(g.dir, {"salesdocs.json", "masterdata.json", "partners.json", "warehouse.json"},
                                 {"Ddt/Ddtdli.dbf", "Ddt/RigheDdt.dbf", "Dati/RAGIONE.DBF", "Dati/ANAGRA.DBF",
                                  "Dati/DeNe.dbf", "Dati/Magazzi.dbf", "Dati/MOVIME.DBF", "Dati/CORRIERI.DBF",
                                  "Dati/Aspetto.dbf", "Dati/Causale.dbf"});
}

// Documents of a few hundred customers, a tenth of them printed and twenty
// left selected by an earlier print run that was not finished; their rows interleaved as pending
// rows become documents over the years.
void fillTables() {
    const xbase::Date day = xbase::Date::fromYmd(2020, 1, 2);
    {
        auto a = xbase::Table::open(file("Dati/ANAGRA.DBF"), {false, false});
        std::vector<xbase::Record> batch;
        for (long long c = 1; c <= 400; ++c) {
            xbase::Record r = a->blankRecord();
            r.set("CODICE_AN", xbase::Decimal(c));
            r.set("RAGSOC_AN", "Cliente " + std::to_string(c));
            r.set("ATTIVA", true);
            batch.push_back(r);
        }
        a->appendBatch(batch);
    }
    {
        auto h = xbase::Table::open(file("Ddt/Ddtdli.dbf"), {false, false});
        std::vector<xbase::Record> batch;
        for (uint32_t i = 1; i <= g.documents; ++i) {
            xbase::Record r = h->blankRecord();
            r.set("N_DOC", xbase::Decimal(static_cast<long long>(2020000000LL + i)));
            r.set("TIPO_DOC", std::string(i % 9 == 0 ? "DLI" : "DDT"));
            r.set("DATA_DOC", xbase::Date::fromDays(day.days() + static_cast<int32_t>(i / 40)));
            r.set("COD_DEST", xbase::Decimal(static_cast<long long>(i % 400 + 1)));
            r.set("ANA_DEST", "Cliente " + std::to_string(i % 400 + 1));
            r.set("PORTO_DOC", std::string("Franco"));
            r.set("TRAS_DOC", std::string("Mittente"));
            r.set("STAMP_DDT", i % 10 == 0);
            r.set("SEL_DOC", i % kSelectedEvery == 0);
            batch.push_back(r);
        }
        h->appendBatch(batch);
    }
    auto rows = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {false, false});
    std::vector<xbase::Record> batch;
    const uint32_t total = g.documents * g.rowsPerDocument;
    batch.reserve(100000);
    for (uint32_t i = 0; i < total; ++i) {
        // Row k of document d, documents interleaved in groups as they were stamped.
        const uint32_t d = (i / g.rowsPerDocument + (i % 7) * 13) % g.documents + 1;
        xbase::Record x = rows->blankRecord();
        x.set("CODICE_DE", xbase::Decimal(static_cast<long long>(d % 400 + 1)));
        x.set("CODICE_DOC", "ART" + std::to_string(i % 5000));
        x.set("DESCRI_DOC", "Articolo " + std::to_string(i % 5000));
        x.set("QTA_DOC", xbase::Decimal::fromUnits(10 + i % 90, 1));
        x.set("PREZZO_DOC", xbase::Decimal::fromUnits(123456 + i % 1000, 5));
        x.set("N_DOC", xbase::Decimal(static_cast<long long>(2020000000LL + d)));
        x.set("TIPO_DOC", std::string("DDT"));
        x.set("N_RIGADOC", std::to_string(1000 + i % g.rowsPerDocument + 1).substr(1));
        x.set("FATTURARE", true);
        batch.push_back(x);
        if (batch.size() == 100000) {
            rows->appendBatch(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) rows->appendBatch(batch);
}

kit::ScriptedMessageBoxes g_boxes;

// The selections an earlier run left, back for the next opening.
void reselect() {
    auto h = xbase::Table::open(file("Ddt/Ddtdli.dbf"), {true, false});
    for (uint32_t i = kSelectedEvery; i <= g.documents; i += kSelectedEvery) {
        h->goTo(i);
        if (!h->lockRecord()) continue;
        h->put("SEL_DOC", xbase::Value(true));
        h->unlockRecord();
    }
}

// The reference: one engine scan of the rows, reading the document number
// the archive orders them by and the fields its row grid shows.
void BM_ScanRows(benchmark::State& st) {
    auto t = xbase::Table::open(file("Ddt/RigheDdt.dbf"), {true, true});
    std::vector<int> idx;
    for (const char* f : {"N_DOC", "N_RIGADOC", "FATTURARE", "CODICE_DOC", "DESCRI_DOC", "QTA_DOC", "PREZZO_DOC"})
        idx.push_back(t->structure().require(f));
    for (auto _ : st) {
        xbase::Decimal sum;
        size_t n = 0;
        t->refresh();
        for (t->goTop(); !t->eof(); t->skip()) {
            for (int i : idx) {
                const char type = t->structure()[i].type;
                if (type == 'N') sum += t->number(i);
                else if (type == 'L') n += t->logical(i);
                else n += t->text(i).size();
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(n);
    }
}

void BM_OpenArchive(benchmark::State& st) {
    for (auto _ : st) {
        salesdocs::StampaDDTDLI f;
        if (!f.Show()) st.SkipWithError("the archive did not open");
        QApplication::processEvents();
        benchmark::DoNotOptimize(f.oDBBrowse6->RowCount());
        if (!g_boxes.shown.empty()) {
            st.SkipWithError(("message: " + g_boxes.shown.front().text.toStdString()).c_str());
            break;
        }
        st.PauseTiming();
        f.close();
        xbase::Engine::global().deleteRunIndexFiles();
        reselect();
        st.ResumeTiming();
    }
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatio to one engine scan of the %u rows:\n", g.documents * g.rowsPerDocument);
    std::printf(" the archive opened over %u documents:\n", g.documents);
    bench::printRatiosTo(c, "scan_document_rows", {"open_ddt_archive"}, 22);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv,
                           {{"--documents=", &g.documents}, {"--rows-per-document=", &g.rowsPerDocument}}))
        return 1;
    if (g.documents == 0 || g.rowsPerDocument == 0 || g.rowsPerDocument > 999) {
        std::fprintf(stderr, "documents and rows per document must be positive (rows at most 999)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);
    g.dir = bench::makeTempDir("ddt_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"Ddt", "Dati", "Indici"}) std::filesystem::create_directories(g.dir + "/" + d);
    kit::setCPATH(QString::fromStdString(g.dir));
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    createTables();
    fillTables();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.1, fn); };
    add("scan_document_rows", BM_ScanRows);
    add("open_ddt_archive", BM_OpenArchive);
    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
