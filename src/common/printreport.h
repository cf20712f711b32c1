#pragma once
// The one way every list, card and document is printed: the site names its
// report key and template, hands its data to the report in `prepare`, and
// says where the report goes.
//
//   common::PrintRequest p;
//   p.key = QStringLiteral("Anagrafe1");
//   p.templateName = QStringLiteral("Anagrafe");
//   p.prepare = [&](report::Report& r) { r.addDataSets(form); return true; };
//   common::PrintReport(p);               // preview
//
// The template comes from Report/<templateName>.Fr3 when LTRACCIATOFR3 is
// set, else from the STRUT_REP memo of the first record of
// Report/Reports.dbf whose NOME_REP begins with the key (the registry is
// opened shared and read-only only for that look-up). A missing template is
// told to the user and nothing is printed.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace report {
class Report;
}

namespace common {

enum class PrintOutput {
    Preview,  // the preview window; its own print button may print
    Print,    // straight to the printer with `copies`
    None,     // nothing on screen or paper: only the PDF export
};

struct PdfExport {
    QString file;
    QString title;
    QString subject;
    QString author;  // empty: the operator (COPERATORE)
    QString creator = QStringLiteral("Velmaris");
};

struct PrintRequest {
    QString key;           // "Anagrafe1"
    QString templateName;  // "Anagrafe": Report/Anagrafe.Fr3
    // The site's preparations; returning false stops the print (the site
    // has told the user why).
    std::function<bool(report::Report&)> prepare;
    PrintOutput output = PrintOutput::Preview;
    int copies = 1;
    bool printDialog = true;  // PrintOutput::Print: ask the printer first
    std::optional<PdfExport> pdf;  // exported after the output when set
    // [REPORT] DESIGN as the form read it when it opened; unset: read now.
    // The designer takes the place of the preview or print, and only for
    // templates from files.
    std::optional<bool> design;
    bool designCompressed = false;  // the designer saves compressed whatever LTRACCIATICOMPRESSI says
    QWidget* parent = nullptr;
    // Hear the rows laid out while the report is prepared, and the end of
    // the preparation, before the preview, print or designer opens.
    std::function<void(int rows)> progress;
    std::function<void()> prepared;
};

struct PrintResult {
    bool prepared = false;  // a template was found and the report prepared
    bool printed = false;   // the report really went to a printer
    bool exported = false;  // the PDF file was written
    // What the print sites that count prints ask.
    explicit operator bool() const { return printed; }
};

PrintResult PrintReport(const PrintRequest& request);

// A print over `form` whose report reads the form's open tables.
PrintRequest FormPrint(QWidget* form, const QString& key, const QString& templateName);

// The registry's record for a key: the first in record order whose NOME_REP
// begins with it. Unset when the registry cannot be opened (`error` says
// why) or has no such record (`error` empty).
struct RegistryEntry {
    QString name;
    QString file;
    QString text;  // STRUT_REP; empty: the report is not active
};
std::optional<RegistryEntry> FindRegistryEntry(const QString& key, QString* error = nullptr);

// Report/<name>.Fr3 under the program folder, found whatever its case.
QString TemplateFile(const QString& templateName);

}  // namespace common
