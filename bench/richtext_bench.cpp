// Rich-text benchmark. An RTF of about 200 pages read and rendered to PDF
// through a report's rich-text object, as a ratio to Qt printing the same
// document, built in code, to a PDF (QTextDocument::print), in the same run.
//
//   richtext_bench [--paragraphs=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/paths.h"
#include "kit/rtf.h"
#include "report/report.h"
#include "support.h"

namespace {

// Times three ways of handling one generated text: Qt printing a document built in memory, the
// report engine rendering it from an RTF file, and the RTF reader by itself. buildInCode is the
// single source of the text: main writes its result to testo.rtf before the benchmarks run, and
// BM_QtPrintInCode calls it again, so both sides start from the same paragraphs.
struct Settings {
    uint32_t paragraphs = 5800;
    std::string dir;
};
Settings g;

QString out(const char* name) { return QString::fromStdString(g.dir + "/" + name); }

// The document in code: numbered paragraphs with a bold and an italic word.
std::unique_ptr<QTextDocument> buildInCode() {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Liberation Sans")});
    plain.setFontPointSize(11);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    for (uint32_t i = 1; i <= g.paragraphs; ++i) {
        // A new QTextDocument already holds one empty block, so the first paragraph goes into
        // that; inserting a block there too would leave an empty line at the top. 5800 paragraphs
        // therefore make 5800 blocks.
        if (i > 1) c.insertBlock();
        c.insertText(QStringLiteral("Paragrafo %1: ").arg(i), bold);
        c.insertText(QStringLiteral("l'impianto elettrico è stato realizzato a regola d'arte, con materiali "
                                    "conformi e "),
                     plain);
        c.insertText(QStringLiteral("certificati"), italic);
        c.insertText(QStringLiteral(", secondo il progetto e le norme vigenti; costo 5 € al metro."), plain);
    }
    return doc;
}

void BM_QtPrintInCode(benchmark::State& st) {
    for (auto _ : st) {
        // Building the document counts in the time, just as reading the RTF does on the report
        // side.
        auto doc = buildInCode();
        QPdfWriter w(out("qt.pdf"));
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        doc->print(&w);
    }
}

void BM_RtfReportToPdf(benchmark::State& st) {
    int pages = 0;
    for (auto _ : st) {
        report::Report r;
        r.lShowErrors = false;
        // The text box is 190 mm wide, the 210 of A4 less 10 on each side, matching the margins
        // BM_QtPrintInCode gives its writer. It is declared 10 mm high and relies on stretch to
        // grow with the text.
        if (!r.loadFromString(QStringLiteral(
                R"(<Report><Page paper="A4" margins="10 10 10 10"><ReportTitle height="10">
                   <RichText left="0" top="0" width="190" height="10" file="testo.rtf" stretch="1" padding="0"/>
                   </ReportTitle></Page></Report>)")))
            std::abort();
        if (!r.exportPdf(out("rtf.pdf"), QStringLiteral("Testo"), QStringLiteral("bench"), QStringLiteral("RTF"),
                         QStringLiteral("Velmaris"))) {
            std::fprintf(stderr, "%s\n", qPrintable(r.errorText()));
            std::abort();
        }
        pages = r.pageCount();
    }
    st.counters["pages"] = pages;
}

void BM_RtfRead(benchmark::State& st) {
    QFile f(out("testo.rtf"));
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    // The bytes are read before the loop, so disk access is left out of the time; each iteration
    // parses them into a fresh document.
    const QByteArray bytes = f.readAll();
    for (auto _ : st) {
        QTextDocument doc;
        kit::readRtf(bytes, doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
}

void printRatios(const bench::Collector& c) {
    std::printf("\nRatios to Qt printing the same document built in code (%u paragraphs):\n", g.paragraphs);
    bench::printRatiosTo(c, "qt_print_in_code", {"rtf_report_to_pdf", "rtf_read"}, 18);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, {{"--paragraphs=", &g.paragraphs}})) return 1;
    if (g.paragraphs == 0) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);
    g.dir = bench::makeTempDir("richtext_bench");
    if (g.dir.empty()) return 1;
    kit::setCPATH(QString::fromStdString(g.dir));
    {
        // Leaving this inner scope closes the file, which flushes it, before a benchmark opens it
        // for reading.
        QFile f(out("testo.rtf"));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(kit::writeRtf(*buildInCode()));
    }
    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.5, fn); };
    add("qt_print_in_code", BM_QtPrintInCode);
    add("rtf_report_to_pdf", BM_RtfReportToPdf);
    add("rtf_read", BM_RtfRead);
    bench::run(printRatios);
    benchmark::Shutdown();
    std::filesystem::remove_all(g.dir);
    return 0;
}
