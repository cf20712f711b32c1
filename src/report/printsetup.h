#pragma once
// The printer and the page every print of the run starts from, as the main
// menu's "Imposta Stampante" and "Imposta Pagina" leave them.

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <optional>

namespace report {

struct PrintSetup {
    QString printerName;     // empty: the system's default printer
    QString outputFileName;  // the printer dialog's print to a file: every print goes to that PDF
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode colorMode = QPrinter::Color;
    // Unset: each sheet on the paper of its template, at actual size. Set:
    // every sheet on this paper, its contents (what lies inside the
    // template's margins) inside these margins, scaled down only when they
    // do not fit.
    std::optional<QPageLayout> page;
};

PrintSetup printSetup();
void setPrintSetup(const PrintSetup& setup);

// Gives `printer` the setup's printer: name, file, duplex, colour, and the
// page when one is set.
void applyPrintSetup(QPrinter& printer);
// Keeps what the printer dialog chose on `printer` for every later print.
void takePrinterChoice(const QPrinter& printer);
// Keeps the page the page-setup dialog chose for every later print.
void takePageChoice(const QPageLayout& layout);

}  // namespace report
