// Report benchmark. A 1 000-row list with a total per category and a grand
// total, laid out from its template and exported to PDF, is printed as a
// ratio to writing the same texts at the same places straight to a PDF with
// QPdfWriter, measured in the same run.
//
//   report_bench [--rows=N] [benchmark flags]    REPORT_BENCH_ROWS=N

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/paths.h"
#include "report/report.h"
#include "xbase/table.h"
#include "support.h"

namespace {

// Generates an article table, then times three jobs over it: drawing the list by hand, exporting
// it through the report engine, and the engine's layout step alone. main fills g and calls
// generate before anything touches fixture(), which opens the table once and orders it by
// category; the benchmarks share that data set and its cursor. kTemplate and BM_QPdfWriterDirect
// describe the same page twice, in markup and in code, so a change to a position, height or
// picture in one has to be made in the other.
struct Settings {
    uint32_t rows = 1000;
    std::string dir;
};
Settings g;

// Positions are millimetres inside the margins: A4 is 210 wide, less 15 on each side leaves 180,
// which the columns fill (155 + 25). BM_QPdfWriterDirect measures from the paper's edge, so its
// columns are these plus 15: 0, 25, 110, 130 and 155 become 15, 40, 125, 145 and 170.
constexpr const char* kTemplate = R"(<Report name="Elenco">
  <Page paper="A4" margins="15 12 15 12">
    <PageHeader height="8">
      <Text left="0" top="0" width="25" height="7" bold="1">Codice</Text>
      <Text left="25" top="0" width="85" height="7" bold="1">Descrizione</Text>
      <Text left="110" top="0" width="20" height="7" align="right" bold="1">Q.tà</Text>
      <Text left="130" top="0" width="25" height="7" align="right" bold="1">Prezzo</Text>
      <Text left="155" top="0" width="25" height="7" align="right" bold="1">Importo</Text>
    </PageHeader>
    <MasterData dataset="Articoli" height="5.5">
      <Group condition="Articoli.CATEG">
        <Header height="8"><Text left="0" top="2" width="180" height="6" bold="1">Categoria [Articoli.CATEG]</Text></Header>
        <Footer height="8">
          <Text left="0" top="1" width="155" height="6" align="right" bold="1">Totale [Articoli.CATEG]</Text>
          <Text left="155" top="1" width="25" height="6" align="right" bold="1">[FORMAT(SUM(Articoli.QTA * Articoli.PREZZO), "@E 9,999,999.99")]</Text>
        </Footer>
      </Group>
      <Text left="0" top="0" width="25" height="5.5">[Articoli.CODICE]</Text>
      <Text left="25" top="0" width="85" height="5.5">[Articoli.DESCRI]</Text>
      <Text left="110" top="0" width="20" height="5.5" align="right">[FORMAT(Articoli.QTA, "@E 99,999.99")]</Text>
      <Text left="130" top="0" width="25" height="5.5" align="right">[FORMAT(Articoli.PREZZO, "@E 9,999,999.99")]</Text>
      <Text left="155" top="0" width="25" height="5.5" align="right">[FORMAT(Articoli.QTA * Articoli.PREZZO, "@E 9,999,999.99")]</Text>
    </MasterData>
    <Summary height="10">
      <Text left="0" top="2" width="155" height="6" align="right" bold="1">Totale generale</Text>
      <Text left="155" top="2" width="25" height="6" align="right" bold="1">[FORMAT(SUM(Articoli.QTA * Articoli.PREZZO), "@E 9,999,999.99")]</Text>
    </Summary>
    <PageFooter height="8">
      <Text left="120" top="2" width="60" height="5" size="8" align="right">Pagina [PAGE]</Text>
    </PageFooter>
  </Page>
</Report>)";

void generate() {
    const std::string p = g.dir + "/Dati/ARTICOLI.DBF";
    xbase::Table::create(p, {{"CODICE", 'C', 8}, {"DESCRI", 'C', 30}, {"CATEG", 'C', 12}, {"QTA", 'N', 10, 2},
                             {"PREZZO", 'N', 12, 2}});
    auto t = xbase::Table::open(p, {false, false});
    static const char* names[] = {"Cavo FG16OR16 3G2,5 mmq", "Interruttore 2P 16A", "Quadro 24 moduli IP40",
                                  "Tubo corrugato D.25", "Presa bipasso 10/16A", "Scatola 100x100"};
    for (uint32_t i = 0; i < g.rows; ++i) {
        xbase::Record r = t->blankRecord();
        char code[16], cat[16];
        std::snprintf(code, sizeof code, "A%05u", i + 1);
        // Integer division spreads the rows over ten categories in unbroken runs: with 1000 rows,
        // i = 0 to 99 give CAT00 and i = 900 to 999 give CAT09. With fewer than ten rows some
        // categories are skipped.
        std::snprintf(cat, sizeof cat, "CAT%02u", i * 10 / g.rows);
        r.set("CODICE", code);
        r.set("DESCRI", names[i % 6]);
        r.set("CATEG", cat);
        // Quantities lie between 3.5 and 42.5 and prices between 12.35 and 911.35, in a fixed
        // pattern, so runs of the same size sum the same figures. Row i = 1 gets 10.5 (3 + 7) and
        // 49.35 (12 + 37). The strings are well-formed numbers, so the result of parse is used
        // unchecked.
        r.set("QTA", *xbase::Decimal::parse(std::to_string(3 + (i * 7) % 40) + ".5"));
        r.set("PREZZO", *xbase::Decimal::parse(std::to_string(12 + (i * 37) % 900) + ".35"));
        t->append(r);
    }
}

struct Fixture {
    kit::TNtxDataSource source{nullptr, QStringLiteral("Dati")};
    kit::TDbfDataSet ds{nullptr, &source, QStringLiteral("ARTICOLI.DBF")};
    Fixture() {
        if (!ds.setOpen(true)) std::abort();
        // The hand-drawn list starts a group when the category differs from the row before, so the
        // rows of one category have to arrive together.
        ds.CreateOrder(QStringLiteral("CATEG"));
    }
};

Fixture& fixture() {
    // Built on the first call, after main has set the path and written the table; an object at
    // namespace scope would try to open it before main begins.
    static Fixture f;
    return f;
}

QString out(const char* name) { return QString::fromStdString(g.dir + "/" + name); }

// ---------------------------------------------------------------- reference

// The same texts at the same places, drawn straight on a QPdfWriter: the
// rows read with the kit, the numbers through the same pictures, the totals
// added as it goes, a new page when the rows reach the foot.
void BM_QPdfWriterDirect(benchmark::State& st) {
    kit::TDbfDataSet& ds = fixture().ds;
    const QString money = QStringLiteral("@E 9,999,999.99");
    const QString qty = QStringLiteral("@E 99,999.99");
    int pages = 0;
    for (auto _ : st) {
        QPdfWriter w(out("direct.pdf"));
        w.setResolution(1200);
        w.setPageSize(QPageSize(QPageSize::A4));
        // With no writer margins the painter's origin is the corner of the paper, so the x of 15
        // and y of 12 used below stand for the template's margins. k turns millimetres into dots,
        // about 47.24 each, and has to use the resolution set above.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        const double k = 1200 / 25.4;
        QFont normal(QStringLiteral("DejaVu Sans"));
        normal.setPointSizeF(9);
        QFont bold = normal;
        bold.setBold(true);
        auto text = [&](double x, double y, double wmm, bool right, const QString& s) {
            p.drawText(QRectF(x * k, y * k, wmm * k, 5.5 * k),
                       (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, s);
        };
        double y = 12;
        pages = 1;
        auto header = [&] {
            p.setFont(bold);
            text(15, y, 25, false, QStringLiteral("Codice"));
            text(40, y, 85, false, QStringLiteral("Descrizione"));
            text(125, y, 20, true, QStringLiteral("Q.tà"));
            text(145, y, 25, true, QStringLiteral("Prezzo"));
            text(170, y, 25, true, QStringLiteral("Importo"));
            y += 8;
            p.setFont(normal);
        };
        // 285 is the A4 height of 297 less the 12 mm margin, and the footer band takes the 8 mm
        // above it, so the page number is drawn at 279. It prints the current value of pages and
        // so must run before that is raised.
        auto footer = [&] {
            p.setFont(normal);
            text(135, 285 - 8 + 2, 60, true, QStringLiteral("Pagina %1").arg(pages));
        };
        header();
        QString cat;
        xbase::Decimal catTotal, total;
        for (ds.GoTop(); !ds.Eof(); ds.Skip()) {
            // A row has to end at or above 277, where the footer band starts. On a page without
            // category headings the rows start at 20: the 46th ends at 273, while the 47th would
            // end at 278.5 and moves to a new page.
            if (y + 5.5 > 285 - 8) {
                footer();
                w.newPage();
                ++pages;
                y = 12;
                header();
            }
            const QString c = ds.Text(QStringLiteral("CATEG"));
            if (c != cat) {
                // On the first row cat is still empty, so there is no earlier group to total. The
                // old name and sum are printed before they are replaced below.
                if (!cat.isEmpty()) {
                    p.setFont(bold);
                    text(15, y, 155, true, QStringLiteral("Totale ") + cat);
                    text(170, y, 25, true, kit::Transform(catTotal, money));
                    y += 8;
                }
                cat = c;
                catTotal = {};
                p.setFont(bold);
                text(15, y, 180, false, QStringLiteral("Categoria ") + cat);
                y += 8;
                p.setFont(normal);
            }
            const xbase::Decimal q = ds.Num(QStringLiteral("QTA"));
            const xbase::Decimal pr = ds.Num(QStringLiteral("PREZZO"));
            const xbase::Decimal amount = q * pr;
            catTotal += amount;
            total += amount;
            text(15, y, 25, false, ds.Text(QStringLiteral("CODICE")));
            text(40, y, 85, false, ds.Text(QStringLiteral("DESCRI")));
            text(125, y, 20, true, kit::Transform(q, qty));
            text(145, y, 25, true, kit::Transform(pr, money));
            text(170, y, 25, true, kit::Transform(amount, money));
            y += 5.5;
        }
        // No change of category follows the last row, so the last group's total is drawn here.
        // main refuses zero rows, so there is a category to name.
        p.setFont(bold);
        text(15, y, 155, true, QStringLiteral("Totale ") + cat);
        text(170, y, 25, true, kit::Transform(catTotal, money));
        text(15, y + 8, 155, true, QStringLiteral("Totale generale"));
        text(170, y + 8, 25, true, kit::Transform(total, money));
        footer();
        p.end();
    }
    st.counters["pages"] = pages;
}

// ---------------------------------------------------------------- the report

void BM_ReportToPdf(benchmark::State& st) {
    int pages = 0;
    for (auto _ : st) {
        // The report is made anew in each iteration, so parsing the template counts in the time
        // along with layout and PDF writing.
        report::Report r;
        r.lShowErrors = false;
        if (!r.loadFromString(QString::fromUtf8(kTemplate))) std::abort();
        r.addDataSet(&fixture().ds);
        if (!r.exportPdf(out("report.pdf"), QStringLiteral("Elenco"), QStringLiteral("bench"), QStringLiteral("Articoli"),
                         QStringLiteral("Velmaris"))) {
            std::fprintf(stderr, "%s\n", qPrintable(r.errorText()));
            std::abort();
        }
        pages = r.pageCount();
    }
    st.counters["pages"] = pages;
}

// Layout alone, without painting.
void BM_ReportPrepare(benchmark::State& st) {
    // Here the template is loaded once outside the loop, so its parsing is left out and the same
    // report is prepared repeatedly.
    report::Report r;
    r.lShowErrors = false;
    if (!r.loadFromString(QString::fromUtf8(kTemplate))) std::abort();
    r.addDataSet(&fixture().ds);
    for (auto _ : st)
        if (!r.prepare()) std::abort();
    st.counters["pages"] = r.pageCount();
}

void printRatios(const bench::Collector& c) {
    std::printf("\nRatios to drawing the same texts straight on a QPdfWriter (%u rows):\n", g.rows);
    bench::printRatiosTo(c, "qpdfwriter_direct", {"report_to_pdf", "report_prepare"}, 16);
}

using bench::envNumber;

}  // namespace

int main(int argc, char** argv) {
    g.rows = envNumber("REPORT_BENCH_ROWS", g.rows);
    if (!bench::initialize(argc, argv, {{"--rows=", &g.rows}})) return 1;
    if (g.rows == 0) {
        std::fprintf(stderr, "rows must be positive\n");
        return 1;
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);

    g.dir = bench::makeTempDir("report_bench");
    if (g.dir.empty()) return 1;
    std::filesystem::create_directory(g.dir + "/Dati");
    kit::setCPATH(QString::fromStdString(g.dir));
    generate();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.5, fn); };
    add("qpdfwriter_direct", BM_QPdfWriterDirect);
    add("report_to_pdf", BM_ReportToPdf);
    add("report_prepare", BM_ReportPrepare);

    bench::run(printRatios);
    benchmark::Shutdown();

    // The fixture is static and outlives main, so its table is closed here, before the directory
    // holding it is removed.
    fixture().ds.setOpen(false);
    std::filesystem::remove_all(g.dir);
    return 0;
}
