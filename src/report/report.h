#pragma once
// One report: a template, the data it reads, and its outputs.
//
//   report::Report r;
//   r.loadFromFile(kit::ResolvePath("Report/Magazzino.Fr3"));   // or loadFromString(memo)
//   r.addDataSets(form);                    // the form's open tables, by file name
//   r.setUserDataSet("aLinee", rows);       // callbacks or report::arrayDataSet(...)
//   r.previewOptions.buttons = 1033;
//   if (r.prepare()) r.preview(form);       // or print(copies), exportPdf(...), design(form)
//
// A template reads the data sets by name, each in its current record,
// order, filter and scope; every data set is back where it was after each
// preparation. Errors (a missing template, data set or value, a bad
// expression) are shown in an alert when lShowErrors is set, and always left
// in errorText(); nothing is printed then.

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "report/data.h"
#include "report/engine.h"
#include "report/output.h"
#include "report/prepared.h"
#include "report/template.h"

class QPrinter;
class QWidget;

namespace kit {
class TDbfDataSet;
}

namespace report {

// The preview window's buttons, added together: the print pattern asks for
// 1033 (print, export and page navigation). Closing is always there.
enum PreviewButton : int {
    PreviewPrint = 1,
    PreviewExport = 8,
    PreviewZoom = 16,
    PreviewNavigation = 1024,
    PreviewAll = PreviewPrint | PreviewExport | PreviewZoom | PreviewNavigation,
};

struct PreviewOptions {
    int buttons = PreviewAll;
    bool maximized = false;
    QString caption;  // empty: the engine's own
};

// The print dialog: true when the user chose to print (the printer then
// holds the choices). Replaceable, for tests.
using PrintDialogFunction = std::function<bool(QPrinter& printer, QWidget* parent)>;
// Asks for the PDF file to export to; empty when cancelled. Replaceable.
using SaveDialogFunction = std::function<QString(QWidget* parent, const QString& suggested)>;

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject* parent = nullptr);
    ~Report() override;

    // --- the template -----------------------------------------------------
    // A template file, found whatever its letter case; plain or compressed.
    bool loadFromFile(const QString& file);
    // A template held in a memo (the registry's STRUT_REP).
    bool loadFromString(const QString& text);
    bool loadFromData(const QByteArray& data);
    // The memo field of a data set's current record.
    bool loadFromBlob(kit::TDbfDataSet* dataSet, const QString& field);
    // Writes the template back (to the file it came from when `file` is
    // empty), compressed when compressed() is set.
    bool saveToFile(const QString& file = {});
    QString fileName() const { return fileName_; }
    bool compressed() const { return compressed_; }
    void setCompressed(bool on) { compressed_ = on; }
    bool hasTemplate() const { return !tmpl_.pages.empty(); }
    const Template& layout() const { return tmpl_; }
    // For changes in code; the prepared report is dropped.
    Template& editLayout();
    void setLayout(Template t);
    QString templateText() const;  // the template's XML

    // --- building a report in code ---------------------------------------
    // A new page (its index); objects go on it by page position.
    int addPage(const QString& paper = QStringLiteral("A4"), bool landscape = false);
    ReportObject* addText(int page, const QRectF& mm, const QString& text);
    ReportObject* addPicture(int page, const QRectF& mm, const QString& file);
    ReportObject* findObject(const QString& name);
    // Text, Visible, Left, Top, Width, Height, File, Expr, Picture of a named
    // object; false when there is no such object or property.
    bool setObjectProperty(const QString& object, const QString& property, const QVariant& value);

    // --- data ---------------------------------------------------------------
    // A data set under a name; it replaces one of the same name.
    void setDataSet(const QString& name, kit::TDbfDataSet* dataSet);
    // Named after the table's file name without its extension, unless that
    // name is taken already (two data sets over one table: the first, or
    // name the other with setDataSet). A closed data set is "not available"
    // to a template that reads it.
    void addDataSet(kit::TDbfDataSet* dataSet);
    // Every data set that `owner` holds, in the order they were created.
    void addDataSets(QObject* owner);
    void setUserDataSet(const QString& name, UserDataSet callbacks);
    // A table opened for reading under an alias; false (with the message)
    // when it cannot be opened.
    bool setWorkArea(const QString& alias, const QString& tablePath);
    // A value for this report only; it hides a process-wide value of the
    // same name.
    void setVariable(const QString& name, const QVariant& value);
    void clearDataSets();
    QStringList dataSetNames() const;

    // --- options ------------------------------------------------------------
    PreviewOptions previewOptions;
    int copies = 1;
    PdfInfo pdfInfo;  // used by exportPdf(file) and the preview's export
    bool lShowErrors = true;

    // --- running ------------------------------------------------------------
    bool prepare();
    bool isPrepared() const { return prepared_ != nullptr; }
    const PreparedReport& prepared() const;
    int pageCount() const;
    QString errorText() const { return error_; }

    // The preview window, modal; its print button prints with `copies`.
    void preview(QWidget* parent = nullptr);
    // Asks the print dialog (unless told not to) and prints; false when
    // cancelled or failed. afterPrint follows a print that went out.
    bool print(int nCopies = 0, bool showDialog = true, QWidget* parent = nullptr);
    bool printTo(QPrinter& printer, int nCopies = 1);
    bool exportPdf(const QString& file);
    bool exportPdf(const QString& file, const QString& title, const QString& author, const QString& subject,
                   const QString& creator);
    // The designer on the template, with the prepared report beside it.
    void design(QWidget* parent = nullptr);

    // Replace the dialogs (tests); an empty function restores the real one.
    // Each returns the previous function.
    static PrintDialogFunction setPrintDialog(PrintDialogFunction fn);
    static SaveDialogFunction setSaveDialog(SaveDialogFunction fn);
    static bool runPrintDialog(QPrinter& printer, QWidget* parent);
    static QString runSaveDialog(QWidget* parent, const QString& suggested);

signals:
    // The report really went to a printer: never for a preview, an export,
    // the designer or a cancelled print dialog.
    void afterPrint();
    // While prepare() lays the report out: rows of the outermost data band done so far.
    void progress(int rows);

private:
    ReportObject* addOverlay(int page, ReportObject o);  // page already checked
    bool loaded(const QByteArray& data, const QString& file);
    bool ensurePrepared();
    bool fail(const QString& message);
    void invalidate() { prepared_.reset(); }
    std::vector<NamedCursor> cursors() const;

    Template tmpl_;
    QString fileName_;
    bool compressed_ = false;
    struct Source {
        QString name;
        std::unique_ptr<Cursor> cursor;
    };
    std::vector<Source> sources_;
    QHash<QString, QVariant> variables_;
    std::unique_ptr<PreparedReport> prepared_;
    QString error_;
};

}  // namespace report
