/*
 * Keeps one report's template, its named data sources and its values, and turns them into laid out
 * pages to show, print or write as PDF. Methods that change the template or the data drop the
 * prepared pages through invalidate(). prepare() lays the template out against the sources, and
 * the output methods go through ensurePrepared(), which runs it only when no pages are kept.
 * Failures found here pass through fail(), which leaves the message for errorText(). The
 * replaceable print and save dialogs are shared by the whole process, not held per report.
 */
#include "report/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <functional>

#include "kit/dataset.h"
#include "kit/filedialog.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "report/designer.h"
#include "report/language.h"
#include "report/preview.h"
#include "report/printsetup.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace report {

namespace {

// Created on first use and empty until a function is set; runPrintDialog() takes empty to mean the
// real dialog.
PrintDialogFunction& printDialog() {
    static PrintDialogFunction fn;
    return fn;
}

SaveDialogFunction& saveDialog() {
    static SaveDialogFunction fn;
    return fn;
}

// A file named in any letter case, relative names under the program folder.
QString findFile(const QString& file) {
    // Backslashes become slashes first, so that a Windows path splits into folder and name on
    // other systems too. A name that exists as written wins, counted from the current directory
    // when relative; only then is kit::ResolvePath asked.
    QString f = file;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo::exists(f)) return f;
    const QFileInfo fi(f);
    if (fi.isRelative()) return kit::ResolvePath(f);
    return kit::ResolvePath(fi.absolutePath(), fi.fileName());
}

// Every object of a page, wherever it stands.
template <class Fn>
void forEachObject(Page& p, Fn&& fn) {
    auto band = [&](Band& b) {
        for (ReportObject& o : b.objects) fn(o);
    };
    // A std::function because the lambda calls itself: a detail band may hold details of its own,
    // to any depth. Group headers and footers come before the details, and the band's own footer
    // last.
    std::function<void(DataBand&)> data = [&](DataBand& d) {
        band(d);
        for (Group& g : d.groups) {
            if (g.header) band(*g.header);
            if (g.footer) band(*g.footer);
        }
        for (DataBand& det : d.details) data(det);
        if (d.footer) band(*d.footer);
    };
    if (p.title) band(*p.title);
    if (p.header) band(*p.header);
    for (DataBand& d : p.data) data(d);
    if (p.summary) band(*p.summary);
    if (p.footer) band(*p.footer);
    for (ReportObject& o : p.overlay) fn(o);
}

}  // namespace

Report::Report(QObject* parent) : QObject(parent) {}
Report::~Report() = default;

// ---------------------------------------------------------------- templates

bool Report::fail(const QString& message) {
    // The message is stored even when alerts are off. The result is false in both cases, so
    // callers can write "return fail(...)".
    error_ = message;
    if (lShowErrors) kit::MSGALERT(message, tx("report.caption"));
    return false;
}

bool Report::loaded(const QByteArray& data, const QString& file) {
    // Parsing comes before any member changes, so a template that fails to parse leaves the
    // earlier one, its file name and its prepared pages in place.
    ParseResult r = parseTemplate(data);
    if (!r.tmpl) return fail(file.isEmpty() ? r.error : tx("report.inFile").arg(file, r.error));
    tmpl_ = std::move(*r.tmpl);
    fileName_ = file;
    // Remembers the form that was read, so saveToFile() writes the same form back unless
    // setCompressed() changes it.
    compressed_ = isCompressed(data);
    error_.clear();
    invalidate();
    return true;
}

bool Report::loadFromFile(const QString& file) {
    const QString path = findFile(file);
    QFile f(path);
    // Messages quote the name the caller gave, while fileName_ receives the path that was found.
    // The isFile() test also turns away a folder of that name.
    if (!QFileInfo(path).isFile()) return fail(tx("report.noFile").arg(file));
    if (!f.open(QIODevice::ReadOnly)) return fail(tx("report.readFile").arg(file, f.errorString()));
    return loaded(f.readAll(), path);
}

bool Report::loadFromString(const QString& text) {
    // Only the test looks at the trimmed copy; the text is passed on whole. Templates loaded from
    // text have no file name, so a later saveToFile() needs one.
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('<')) || t.startsWith(QChar(0xFEFF))) return loaded(text.toUtf8(), {});
    // A compressed template kept in a memo: its bytes as the table holds them.
    return loaded(QByteArray::fromStdString(kit::toTable(text)), {});
}

bool Report::loadFromData(const QByteArray& data) { return loaded(data, {}); }

bool Report::loadFromBlob(kit::TDbfDataSet* dataSet, const QString& field) {
    if (!dataSet || !dataSet->lOpen() || dataSet->FieldIndex(field) < 0) return fail(tx("template.empty"));
    return loadFromString(dataSet->Text(field));
}

bool Report::saveToFile(const QString& file) {
    const QString target = file.isEmpty() ? fileName_ : findFile(file);
    if (target.isEmpty()) return fail(tx("report.noFileName"));
    const QByteArray xml = writeTemplate(tmpl_);
    const QByteArray data = compressed_ ? compressTemplate(xml) : xml;
    // QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
    // write leaves the old template file as it was. fileName_ changes only after that succeeds.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return fail(tx("report.writeFile").arg(target, f.errorString()));
    fileName_ = target;
    return true;
}

Template& Report::editLayout() {
    // The pages are dropped now, before the caller makes its changes. Code that keeps the
    // reference past a later prepare() must call this again before changing more.
    invalidate();
    return tmpl_;
}

void Report::setLayout(Template t) {
    // The file name and the compressed setting stay as they were, so saveToFile() without a name
    // still writes to the earlier file.
    tmpl_ = std::move(t);
    invalidate();
}

QString Report::templateText() const { return QString::fromUtf8(writeTemplate(tmpl_)); }

// ---------------------------------------------------------------- built in code

int Report::addPage(const QString& paper, bool landscape) {
    Page p;
    p.paper = paper;
    p.size = paperSize(paper);
    // An unknown paper name gives an invalid size, and the page falls back to A4 in both name and
    // size.
    if (!p.size.isValid()) {
        p.paper = QStringLiteral("A4");
        p.size = paperSize(p.paper);
    }
    p.landscape = landscape;
    tmpl_.pages.push_back(std::move(p));
    invalidate();
    // The index is that of the page just added: 0 for the first page, 1 for the second.
    return static_cast<int>(tmpl_.pages.size()) - 1;
}

ReportObject* Report::addOverlay(int page, ReportObject o) {
    auto& overlay = tmpl_.pages[static_cast<size_t>(page)].overlay;
    overlay.push_back(std::move(o));
    invalidate();
    // Points at the object inside the template, not at a copy, so the caller can go on to set its
    // other fields. It must not be used after the template is replaced.
    return &overlay.back();
}

ReportObject* Report::addText(int page, const QRectF& mm, const QString& text) {
    if (page < 0 || page >= static_cast<int>(tmpl_.pages.size())) return nullptr;
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = mm;
    o.text = text;
    return addOverlay(page, std::move(o));
}

ReportObject* Report::addPicture(int page, const QRectF& mm, const QString& file) {
    if (page < 0 || page >= static_cast<int>(tmpl_.pages.size())) return nullptr;
    ReportObject o;
    o.kind = ObjectKind::Picture;
    o.rect = mm;
    o.file = file;
    return addOverlay(page, std::move(o));
}

ReportObject* Report::findObject(const QString& name) {
    ReportObject* found = nullptr;
    for (Page& p : tmpl_.pages)
        forEachObject(p, [&](ReportObject& o) {
            // forEachObject() can't be stopped early, so the test on found keeps the first match,
            // in page order and then in the visiting order of the bands.
            if (!found && o.name.compare(name, Qt::CaseInsensitive) == 0) found = &o;
        });
    return found;
}

bool Report::setObjectProperty(const QString& object, const QString& property, const QVariant& value) {
    ReportObject* o = findObject(object);
    if (!o) return false;
    const QString p = property.toLower();
    // Moving keeps the size and resizing keeps the left or top edge. An object from 10 to 60
    // across given Left 20 runs from 20 to 70; given Width 30 instead, it runs from 10 to 40.
    if (p == QLatin1String("text")) o->text = value.toString();
    else if (p == QLatin1String("visible")) o->visible = value.toBool() ? QString() : QStringLiteral(".F.");
    else if (p == QLatin1String("left")) o->rect.moveLeft(value.toDouble());
    else if (p == QLatin1String("top")) o->rect.moveTop(value.toDouble());
    else if (p == QLatin1String("width")) o->rect.setWidth(value.toDouble());
    else if (p == QLatin1String("height")) o->rect.setHeight(value.toDouble());
    else if (p == QLatin1String("file")) o->file = value.toString();
    else if (p == QLatin1String("expr")) o->expr = value.toString();
    else if (p == QLatin1String("picture")) o->picture = value.toString();
    else return false;
    invalidate();
    return true;
}

// ---------------------------------------------------------------- data

void Report::setDataSet(const QString& name, kit::TDbfDataSet* dataSet) {
    // The old source goes first, so a name stands once in the list whatever its letter case. A
    // null data set therefore just removes the name.
    std::erase_if(sources_, [&](const Source& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (dataSet) sources_.push_back({name, dataSetCursor(dataSet)});
    invalidate();
}

void Report::addDataSet(kit::TDbfDataSet* dataSet) {
    if (!dataSet) return;
    QString file = dataSet->file();
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the last extension is cut: "data\Clienti.old.dbf" is registered as "Clienti.old".
    const QString name = QFileInfo(file).completeBaseName();
    for (const Source& s : sources_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return;
    setDataSet(name, dataSet);
}

void Report::addDataSets(QObject* owner) {
    if (!owner) return;
    for (kit::TDbfDataSet* ds : owner->findChildren<kit::TDbfDataSet*>()) addDataSet(ds);
}

void Report::setUserDataSet(const QString& name, UserDataSet callbacks) {
    std::erase_if(sources_, [&](const Source& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
    sources_.push_back({name, userCursor(std::move(callbacks))});
    invalidate();
}

bool Report::setWorkArea(const QString& alias, const QString& tablePath) {
    const QString path = findFile(tablePath);
    try {
        // The table is opened before the old source is erased, so when opening fails an earlier
        // source under this alias stays usable.
        auto t = xbase::Table::open(path.toStdString(), xbase::OpenOptions{true, true});
        std::erase_if(sources_, [&](const Source& s) { return s.name.compare(alias, Qt::CaseInsensitive) == 0; });
        sources_.push_back({alias, tableCursor(std::move(t))});
        invalidate();
        return true;
    } catch (const xbase::Error& e) {
        return fail(tx("report.workArea").arg(tablePath, QString::fromStdString(e.what())));
    }
}

void Report::setVariable(const QString& name, const QVariant& value) {
    // Keys are kept in upper case, so "Total" and "TOTAL" are one variable and the later value
    // wins.
    variables_.insert(name.toUpper(), value);
    invalidate();
}

void Report::clearDataSets() {
    sources_.clear();
    invalidate();
}

QStringList Report::dataSetNames() const {
    QStringList out;
    for (const Source& s : sources_) out << s.name;
    return out;
}

// The pointers are borrowed from sources_, which owns the cursors. They must not outlive a call
// that removes or replaces a source.
std::vector<NamedCursor> Report::cursors() const {
    std::vector<NamedCursor> out;
    for (const Source& s : sources_) out.push_back({s.name, s.cursor.get()});
    return out;
}

// ---------------------------------------------------------------- running

bool Report::prepare() {
    // Dropped before anything can fail, so after a failed run isPrepared() is false and
    // pageCount() is 0, with no older pages left to print.
    invalidate();
    if (!hasTemplate()) return fail(tx("report.noTemplate"));
    LayoutResult r = layoutReport(tmpl_, cursors(), variables_, [this](int rows) { emit progress(rows); });
    if (!r.report) return fail(r.error);
    prepared_ = std::make_unique<PreparedReport>(std::move(*r.report));
    error_.clear();
    return true;
}

// Kept pages are used again as they are. Records edited in a table since then don't drop them;
// call prepare() to read the data afresh.
bool Report::ensurePrepared() { return prepared_ || prepare(); }

const PreparedReport& Report::prepared() const {
    // A shared empty report stands in when nothing is prepared, so the reference is valid in both
    // cases.
    static const PreparedReport none;
    return prepared_ ? *prepared_ : none;
}

int Report::pageCount() const { return prepared_ ? static_cast<int>(prepared_->pages.size()) : 0; }

void Report::preview(QWidget* parent) {
    if (!ensurePrepared()) return;
    PreviewWindow w(this, parent);
    if (previewOptions.maximized) w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

bool Report::print(int nCopies, bool showDialog, QWidget* parent) {
    if (!ensurePrepared()) return false;
    // A count of zero or less means the report's own copies, and at least one: print(0) with
    // copies at 0 prints 1, print(3) prints 3.
    const int n = nCopies > 0 ? nCopies : std::max(1, copies);
    QPrinter printer(QPrinter::HighResolution);
    applyPrintSetup(printer);  // the printer and page chosen from the main menu
    printer.setDocName(tmpl_.name.isEmpty() ? tx("report.document") : tmpl_.name);
    printer.setCopyCount(n);
    // Cancelling returns false without fail(), so no alert appears. After acceptance the count is
    // read back from the printer, as the user may have changed it.
    if (showDialog && !runPrintDialog(printer, parent)) return false;
    return printTo(printer, showDialog ? std::max(1, printer.copyCount()) : n);
}

bool Report::printTo(QPrinter& printer, int nCopies) {
    if (!ensurePrepared()) return false;
    QString err;
    if (!printPrepared(*prepared_, printer, nCopies, &err)) return fail(err);
    emit afterPrint();
    return true;
}

bool Report::exportPdf(const QString& file) {
    if (!ensurePrepared()) return false;
    QString f = file;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (f.isEmpty()) return fail(tx("report.noFileName"));
    const QFileInfo fi(f);
    // Creates the missing folders on the way to the file; existing ones are left alone.
    QDir().mkpath(fi.absolutePath());
    QString err;
    if (!writePdf(*prepared_, f, pdfInfo, &err)) return fail(err);
    return true;
}

bool Report::exportPdf(const QString& file, const QString& title, const QString& author, const QString& subject,
                       const QString& creator) {
    // The values stay in pdfInfo, so later exports without a title or author use them too.
    pdfInfo = PdfInfo{title, author, subject, creator};
    return exportPdf(file);
}

void Report::design(QWidget* parent) {
    if (!hasTemplate()) {
        fail(tx("report.noTemplate"));
        return;
    }
    DesignerWindow w(this, parent);
    w.exec();
}

// ---------------------------------------------------------------- dialogs

PrintDialogFunction Report::setPrintDialog(PrintDialogFunction fn) {
    // The old function is handed back so that a test can put it back afterwards.
    PrintDialogFunction old = std::move(printDialog());
    printDialog() = std::move(fn);
    return old;
}

SaveDialogFunction Report::setSaveDialog(SaveDialogFunction fn) {
    SaveDialogFunction old = std::move(saveDialog());
    saveDialog() = std::move(fn);
    return old;
}

bool Report::runPrintDialog(QPrinter& printer, QWidget* parent) {
    if (printDialog()) return printDialog()(printer, parent);
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(tx("print.dialog"));
    return dlg.exec() == QDialog::Accepted;
}

QString Report::runSaveDialog(QWidget* parent, const QString& suggested) {
    if (saveDialog()) return saveDialog()(parent, suggested);
    // A bare name is proposed in the program's PDF folder.
    const QString proposed = QFileInfo(suggested).isRelative() && !suggested.contains(QLatin1Char('/'))
                                 ? kit::ResolvePath(QStringLiteral("PDF/") + suggested)
                                 : suggested;
    return kit::GetSaveFileName(parent, tx("export.dialog"), proposed, tx("export.filter"));
}

}  // namespace report
