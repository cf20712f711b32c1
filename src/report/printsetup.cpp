/*
 * Keeps one PrintSetup for the whole program behind a mutex and carries it to and from QPrinter
 * objects: the take functions store what a dialog chose, and applyPrintSetup() puts it on another
 * printer.
 */
#include "report/printsetup.h"

#include <mutex>

namespace report {

namespace {

std::mutex mutex;
PrintSetup current;

}  // namespace

PrintSetup printSetup() {
    std::lock_guard lock(mutex);
    return current;
}

void setPrintSetup(const PrintSetup& setup) {
    std::lock_guard lock(mutex);
    current = setup;
}

void applyPrintSetup(QPrinter& printer) {
    // A copy, so the lock is already released while the printer is being set up.
    const PrintSetup s = printSetup();
    if (!s.outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(s.outputFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!s.printerName.isEmpty()) printer.setPrinterName(s.printerName);
    }
    printer.setDuplex(s.duplex);
    printer.setColorMode(s.colorMode);
    if (s.page) printer.setPageLayout(*s.page);
}

void takePrinterChoice(const QPrinter& printer) {
    std::lock_guard lock(mutex);
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    // Printer and file exclude each other: the name not in use is emptied, so an earlier choice
    // cannot linger.
    current.outputFileName = toFile ? printer.outputFileName() : QString();
    current.printerName = toFile ? QString() : printer.printerName();
    current.duplex = printer.duplex();
    current.colorMode = printer.colorMode();
}

void takePageChoice(const QPageLayout& layout) {
    std::lock_guard lock(mutex);
    // An invalid layout leaves the earlier page in force.
    if (layout.isValid()) current.page = layout;
}

}  // namespace report
