#pragma once
// A prepared report on paper and in PDF files.

#include <QByteArray>
#include <QString>
#include <optional>

#include "report/prepared.h"

class QPageLayout;
class QPainter;
class QPrinter;

namespace report {

// The PDF's document information.
struct PdfInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
};

// Writes every sheet to `file` with its document information. The file is
// replaced only once the new one is complete; on failure nothing changes
// and `error` says why.
bool writePdf(const PreparedReport& report, const QString& file, const PdfInfo& info, QString* error = nullptr);

// Sets Title, Author, Subject and Creator in a PDF's Info dictionary.
std::optional<QByteArray> setPdfInfo(const QByteArray& pdf, const PdfInfo& info, QString* error = nullptr);

// A sheet on a chosen page (the one "Imposta Pagina" set): its contents,
// what lies inside the template's margins, placed inside the chosen margins
// and scaled down only when they do not fit. `dpi` is the device's.
void paintOnPage(QPainter& painter, const PreparedPage& page, const QPageLayout& chosen, double dpi);

// Paints every sheet on the printer, `copies` times (the printer makes the
// copies itself when it can). False when the printer could not be used.
bool printPrepared(const PreparedReport& report, QPrinter& printer, int copies, QString* error = nullptr);

}  // namespace report
