/*
 * Carries one report from its template to its output. PrintReport loads the template from a file
 * or from the registry, lets the caller's prepare hand over the data, lays the report out, then
 * opens the designer, preview or printer and exports the PDF if one is asked for. The steps depend
 * on that order, and an early return leaves the flags of the later steps false in the result.
 * FormPrint only fills in a request for the common case of a form's own tables.
 */
#include "common/printreport.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "report/language.h"
#include "report/report.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace common {

namespace {

const QString kRegistry = QStringLiteral("Report/Reports.dbf");
const QString kCaption = QStringLiteral("ATTENZIONE!!");

}  // namespace

QString TemplateFile(const QString& templateName) {
    QString name = templateName;
    // The suffix is added only when missing in any case: "Anagrafe" becomes "Anagrafe.Fr3", while
    // "Anagrafe.fr3" stays as it is.
    if (!name.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive)) name += QStringLiteral(".Fr3");
    return kit::ResolvePath(QStringLiteral("Report/") + name);
}

std::optional<RegistryEntry> FindRegistryEntry(const QString& key, QString* error) {
    if (error) error->clear();
    // Every name starts with the empty string, so an empty key would otherwise match the first
    // record.
    if (key.isEmpty()) return std::nullopt;
    const QString path = kit::ResolvePath(kRegistry);
    try {
        // Shared and read-only, and only for the look-up: other workstations print too.
        auto table = xbase::Table::open(QFile::encodeName(path).toStdString(), xbase::OpenOptions{true, true});
        const xbase::Structure& s = table->structure();
        const int name = s.require("NOME_REP");
        const int file = s.require("FILE_FR3");
        const int text = s.require("STRUT_REP");
        for (table->goTop(); !table->eof(); table->skip()) {
            const QString n = kit::fromTable(table->get(name).text()).trimmed();
            // A case-sensitive prefix match in record order: the key "Timbro1" would also take
            // "Timbro10" if that record came first.
            if (!n.startsWith(key)) continue;
            // Only the two names are trimmed; the template text is returned with its blanks, as
            // stored.
            return RegistryEntry{n, kit::fromTable(table->get(file).text()).trimmed(),
                                 kit::fromTable(table->get(text).text())};
        }
    } catch (const xbase::Error& e) {
        // Set only on failure. PrintReport relies on this to tell an unreadable registry from a
        // key that has no record.
        if (error)
            *error = QStringLiteral("Impossibile leggere l'archivio dei report %1: %2")
                         .arg(kRegistry, QString::fromLocal8Bit(e.what()));
    }
    return std::nullopt;
}

PrintRequest FormPrint(QWidget* form, const QString& key, const QString& templateName) {
    PrintRequest p;
    p.key = key;
    p.templateName = templateName;
    p.parent = form;
    // The lambda keeps the bare pointer, so the form must still exist when PrintReport runs the
    // request.
    p.prepare = [form](report::Report& r) {
        r.addDataSets(form);
        return true;
    };
    return p;
}

PrintResult PrintReport(const PrintRequest& q) {
    PrintResult result;
    // Read once, so the template source and the designer decision below cannot disagree.
    const bool fromFiles = LTRACCIATOFR3();
    // The setting is read only when the request leaves design unset, and registry templates never
    // reach the designer.
    const bool design =
        fromFiles && q.design.value_or(kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign));

    report::Report r;
    report::loadLanguage();  // missing: the engine's built-in Italian

    if (fromFiles) {
        const QString file = TemplateFile(q.templateName);
        if (!QFileInfo(file).isFile()) {
            kit::MSGALERT(QStringLiteral("Il tracciato di stampa %1 non esiste nella cartella Report.\n"
                                         "La stampa non è stata eseguita.")
                              .arg(QFileInfo(file).fileName()),
                          kCaption, q.parent);
            return result;
        }
        if (!r.loadFromFile(file)) return result;  // the engine has told why
    } else {
        QString why;
        const std::optional<RegistryEntry> entry = FindRegistryEntry(q.key, &why);
        if (!why.isEmpty()) {
            kit::MSGALERT(why + QStringLiteral("\nLa stampa non è stata eseguita."), kCaption, q.parent);
            return result;
        }
        if (!entry || entry->text.trimmed().isEmpty()) {
            kit::MSGALERT(QStringLiteral("Il report %1 non è attivo nella Gestione Tracciati.\n"
                                         "La stampa non è stata eseguita.")
                              .arg(q.key),
                          kCaption, q.parent);
            return result;
        }
        if (!r.loadFromString(entry->text)) return result;
    }

    // Silent on refusal, because prepare has already spoken to the user.
    if (q.prepare && !q.prepare(r)) return result;

    r.previewOptions.maximized = false;
    r.previewOptions.buttons = 1033;
    // Zero or negative counts become one copy.
    r.copies = std::max(1, q.copies);
    PdfExport pdf = q.pdf.value_or(PdfExport{});
    if (pdf.author.isEmpty()) pdf.author = COPERATORE();
    r.pdfInfo = report::PdfInfo{pdf.title, pdf.author, pdf.subject, pdf.creator};
    // The flag follows the report's signal rather than the chosen output, so a print started from
    // the preview counts too. Capturing result is sound because r is declared after it and
    // destroyed first.
    QObject::connect(&r, &report::Report::afterPrint, [&result] { result.printed = true; });

    r.setCompressed(LTRACCIATICOMPRESSI());
    // Connected before prepare(), which is when the rows are laid out.
    if (q.progress) QObject::connect(&r, &report::Report::progress, q.progress);
    const bool ok = r.prepare();
    // Called even when preparation failed, so a caller can close its progress display either way.
    if (q.prepared) q.prepared();
    if (!ok) return result;
    result.prepared = true;

    if (design) {
        if (q.designCompressed) r.setCompressed(true);
        r.design(q.parent);
    } else if (q.output == PrintOutput::Preview) {
        r.preview(q.parent);
    } else if (q.output == PrintOutput::Print) {
        r.print(r.copies, q.printDialog, q.parent);
    }
    // Tests q.pdf, since the local pdf exists even when no export was requested.
    if (q.pdf) result.exported = r.exportPdf(pdf.file);

    r.clearDataSets();
    return result;
}

}  // namespace common
