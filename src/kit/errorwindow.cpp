/*
 * Turns a failure into a log file, a window and a choice for the user. runGuarded runs a piece of
 * work and converts whatever it throws into a text and a place; showError adds the call stack and
 * the state of the registered data sets, writes the log, then asks the current ErrorWindows for an
 * answer. That answer travels back to runGuarded, which runs the work again or returns. The shared
 * state is the list of registered data sets and the pointer to the installed windows object, and
 * neither is guarded by a lock.
 */
#include "kit/errorwindow.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "kit/dataset.h"
#include "xbase/error.h"

namespace kit {

// The text is kept as UTF-8 by toStdString, which is why runGuarded reads what() back with
// fromUtf8.
Failure::Failure(const QString& text, std::source_location where)
    : std::runtime_error(text.toStdString()),
      procedure_(QString::fromUtf8(where.function_name())),
      line_(static_cast<int>(where.line())) {}

namespace {

QString stateName(DataSetState s) {
    switch (s) {
    case DataSetState::Closed: return QStringLiteral("Chiuso");
    case DataSetState::Browse: return QStringLiteral("Browse");
    case DataSetState::Edit: return QStringLiteral("Edit");
    case DataSetState::Insert: return QStringLiteral("Insert");
    }
    return {};
}

// The cases have no default, so a compiler with switch warnings on reports a code added to the
// enum but not named here; until then it shows as "?".
const char* codeName(xbase::ErrorCode c) {
    switch (c) {
    case xbase::ErrorCode::Io: return "I/O";
    case xbase::ErrorCode::NotFound: return "NotFound";
    case xbase::ErrorCode::Busy: return "Busy";
    case xbase::ErrorCode::Corrupt: return "Corrupt";
    case xbase::ErrorCode::UnknownField: return "UnknownField";
    case xbase::ErrorCode::TooWide: return "TooWide";
    case xbase::ErrorCode::Syntax: return "Syntax";
    case xbase::ErrorCode::TypeMismatch: return "TypeMismatch";
    case xbase::ErrorCode::NotLocked: return "NotLocked";
    case xbase::ErrorCode::LockRefused: return "LockRefused";
    case xbase::ErrorCode::ReadOnly: return "ReadOnly";
    case xbase::ErrorCode::Invalid: return "Invalid";
    }
    return "?";
}

// Guarded pointers: a data set destroyed without unregistering just drops out.
std::vector<QPointer<TDbfDataSet>>& openTables() {
    // Built on the first call, so registering works even from another static object's constructor.
    static std::vector<QPointer<TDbfDataSet>> tables;
    return tables;
}

// One frame: "module: function+0x1c" where the symbol is known, else
// "module+0x1234", the offset addr2line wants.
QString describeFrame(void* address) {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded module; the bare address is then all
    // there is to print.
    if (!dladdr(address, &info) || !info.dli_fname) return QStringLiteral("?? [%1]").arg(quintptr(address), 0, 16);
    QString module = QString::fromLocal8Bit(info.dli_fname);
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    module = module.mid(module.lastIndexOf(QLatin1Char('/')) + 1);
    const auto at = reinterpret_cast<quintptr>(address);
    if (info.dli_sname && info.dli_saddr) {
        int status = 0;
        // The demangler allocates its result with malloc, so it is released with free, not delete.
        // A plain C name does not demangle: status is then not 0 and the raw symbol is used.
        std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
        const QString name = status == 0 && d ? QString::fromLocal8Bit(d.get()) : QString::fromLocal8Bit(info.dli_sname);
        // The offset counts from the symbol's start: address 0x40101c in a function starting at
        // 0x401000 gives +0x1c.
        return QStringLiteral("%1: %2+0x%3").arg(module, name).arg(at - reinterpret_cast<quintptr>(info.dli_saddr), 0, 16);
    }
    return QStringLiteral("%1+0x%2").arg(module).arg(at - reinterpret_cast<quintptr>(info.dli_fbase), 0, 16);
}

class ErrorDialog : public QDialog {
public:
    ErrorDialog(QWidget* parent, const ErrorReport& r) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Errore"));
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        auto* message = new QLabel(r.error, this);
        // Error texts may contain characters such as "<"; plain text keeps the label from reading
        // them as markup.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setObjectName(QStringLiteral("error"));
        layout->addWidget(message);
        QString where = QStringLiteral("Procedura: ") + r.procedure;
        if (r.line > 0) where += QStringLiteral("  Riga: ") + QString::number(r.line);
        auto* place = new QLabel(where, this);
        place->setTextFormat(Qt::PlainText);
        place->setObjectName(QStringLiteral("where"));
        layout->addWidget(place);
        auto* details = new QPlainTextEdit(this);
        details->setReadOnly(true);
        details->setObjectName(QStringLiteral("details"));
        QStringList lines;
        lines << QStringLiteral("Stack:") << r.stack << QString() << QStringLiteral("Tabelle aperte:") << r.tables;
        details->setPlainText(lines.join(QLatin1Char('\n')));
        layout->addWidget(details);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        if (r.allowRetry) addChoice(buttons, QStringLiteral("&Riprova"), ErrorChoice::Retry);
        if (r.allowIgnore) addChoice(buttons, QStringLiteral("&Ignora"), ErrorChoice::Ignore);
        QPushButton* abandon = addChoice(buttons, QStringLiteral("&Abbandona"), ErrorChoice::Abandon);
        // Enter takes the choice that neither repeats nor skips anything.
        abandon->setDefault(true);
        abandon->setFocus();
        layout->addLayout(buttons);
        resize(560, 360);
    }
    // Only a button changes this, so Esc or the window's close box leaves Abandon.
    ErrorChoice choice = ErrorChoice::Abandon;

private:
    QPushButton* addChoice(QHBoxLayout* row, const QString& text, ErrorChoice c) {
        auto* b = new QPushButton(text, this);
        // The choice is stored before accept() because accept() ends the exec() after which it is
        // read.
        connect(b, &QPushButton::clicked, this, [this, c] {
            choice = c;
            accept();
        });
        row->addWidget(b);
        return b;
    }
};

class ScreenErrorWindows : public ErrorWindows {
public:
    ErrorChoice show(QWidget* parent, const ErrorReport& report) override {
        if (!parent) parent = QApplication::activeWindow();
        ErrorDialog dialog(parent, report);
        dialog.exec();  // closed any other way: Abandon
        return dialog.choice;
    }
};

// Null means the screen windows. The object is not owned: whoever installs it keeps it alive until
// it is replaced.
ErrorWindows* g_windows = nullptr;

QString describe(const std::exception& e) {
    if (auto* x = dynamic_cast<const xbase::Error*>(&e))
        return QStringLiteral("Errore archivi (%1): %2").arg(QLatin1String(codeName(x->code())), QString::fromUtf8(e.what()));
    return QString::fromUtf8(e.what());
}

}  // namespace

ErrorWindows& errorWindows() {
    static ScreenErrorWindows screen;
    return g_windows ? *g_windows : screen;
}

// Returns what was installed before, so that a caller can put it back; passing null goes back to
// the screen.
ErrorWindows* setErrorWindows(ErrorWindows* windows) {
    ErrorWindows* previous = g_windows;
    g_windows = windows;
    return previous;
}

// Answers are used up in order, one per call, even when the report does not allow them: with
// Retry, Ignore queued and retry not allowed, the first call gives Abandon and the second reads
// Ignore. When they run out the answer is Abandon, which also ends runGuarded's retry loop.
ErrorChoice ScriptedErrorWindows::show(QWidget*, const ErrorReport& report) {
    shown.push_back(report);
    ErrorChoice c = next_ < answers_.size() ? answers_[next_++] : ErrorChoice::Abandon;
    if ((c == ErrorChoice::Retry && !report.allowRetry) || (c == ErrorChoice::Ignore && !report.allowIgnore))
        c = ErrorChoice::Abandon;
    return c;
}

void registerOpenTable(TDbfDataSet* dataSet) {
    auto& t = openTables();
    // Entries whose data set was destroyed compare equal to null and are dropped here, so the list
    // does not grow with dead ones.
    t.erase(std::remove(t.begin(), t.end(), nullptr), t.end());
    if (dataSet && std::find(t.begin(), t.end(), dataSet) == t.end()) t.emplace_back(dataSet);
}

void unregisterOpenTable(TDbfDataSet* dataSet) {
    auto& t = openTables();
    t.erase(std::remove_if(t.begin(), t.end(), [&](const QPointer<TDbfDataSet>& p) { return !p || p == dataSet; }),
            t.end());
}

void closeOpenTables() {
    // Copied: closing unregisters.
    const std::vector<QPointer<TDbfDataSet>> tables = openTables();
    // Tested at each step, since a data set may be destroyed while an earlier one closes.
    for (const QPointer<TDbfDataSet>& ds : tables)
        if (ds) ds->setOpen(false);
    openTables().clear();
}

QStringList openTablesState() {
    QStringList out;
    for (const QPointer<TDbfDataSet>& ds : openTables()) {
        if (!ds) continue;
        // The log is written while something is already wrong: one table's
        // trouble must not cost the others' lines.
        QString line = ds->fullPath();
        try {
            if (!ds->lOpen()) {
                out << line + QStringLiteral("  (chiuso)");
                continue;
            }
            int order = ds->Order();
            QString orderText = QString::number(order);
            // Order 0 has no name to look up and stays a bare number.
            if (order > 0 && ds->table())
                orderText += QStringLiteral(" (") + QString::fromStdString(ds->table()->orderName(order)) + QLatin1Char(')');
            // The texts go in through one arg() call, which replaces its markers in a single pass:
            // a filter that itself contains "%5" is printed as it is. If any call here throws,
            // line still holds just the path and the catch adds its note to that.
            line += QStringLiteral("  Record: %1  Records: %2  Ordine: %3  Filtro: \"%4\"  Eof: %5  Stato: %6")
                        .arg(ds->RecNo())
                        .arg(ds->RecCount())
                        .arg(orderText, ds->Filter(), ds->Eof() ? QStringLiteral(".T.") : QStringLiteral(".F."),
                             stateName(ds->state()));
        } catch (const std::exception& e) {
            line += QStringLiteral("  (stato non leggibile: ") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
        out << line;
    }
    return out;
}

// Follows the current directory at the time of the call, so changing directory moves the log.
QString errorLogPath() { return QDir::current().filePath(QStringLiteral("Error.log")); }

bool writeErrorLog(const ErrorReport& r) {
    // QSaveFile writes to a temporary file and replaces the log at commit(): the log holds the
    // latest error only, and a failed write leaves the previous one whole.
    QSaveFile f(errorLogPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QStringList lines;
    lines << QStringLiteral("Data: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
          << QStringLiteral("Errore: ") + r.error << QStringLiteral("Procedura: ") + r.procedure
          << QStringLiteral("Riga: ") + QString::number(r.line) << QString() << QStringLiteral("Stack:");
    for (const QString& s : r.stack) lines << QStringLiteral("  ") + s;
    lines << QString() << QStringLiteral("Tabelle aperte:");
    for (const QString& t : r.tables) lines << QStringLiteral("  ") + t;
    lines << QString();
    f.write(lines.join(QLatin1Char('\n')).toUtf8());
    return f.commit();
}

QStringList callStack(int skip) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    QStringList out;
    // Frame 0 is this function, hence the 1. showError passes skip 1 to drop itself too, so its
    // list starts at frame 2, its caller. Frames beyond the 64 nearest are lost.
    for (int i = 1 + skip; i < n; ++i) out << describeFrame(frames[i]);
    return out;
}

ErrorChoice showError(const QString& error, const QString& procedure, int line, bool allowRetry, bool allowIgnore,
                      QWidget* parent) {
    ErrorReport r;
    r.error = error;
    r.procedure = procedure;
    r.line = line;
    r.allowRetry = allowRetry;
    r.allowIgnore = allowIgnore;
    r.stack = callStack(1);
    r.tables = openTablesState();
    // The result is ignored: a log that cannot be written must not keep the user from seeing the
    // error.
    writeErrorLog(r);  // before the window, so that the log exists whatever happens next
    return errorWindows().show(parent, r);
}

// Retry calls fn again from its beginning, so fn must bear being repeated after stopping halfway.
// The window opens after the catch has unwound fn, so the stack shows the way to this call and not
// the throwing point; for a Failure, its own procedure and line tell that.
GuardResult runGuarded(const QString& procedure, int line, const std::function<void()>& fn, bool allowRetry,
                       bool allowIgnore, QWidget* parent) {
    for (;;) {
        // Set afresh on each attempt, so the place taken from one Failure does not stick to a
        // different error on the next try.
        QString error, where = procedure;
        int at = line;
        try {
            fn();
            return GuardResult::Done;
        } catch (const Failure& e) {
            // Failure must be caught before std::exception, its base, or its own place would be
            // lost and the caller's shown.
            error = QString::fromUtf8(e.what());
            where = e.procedure();
            at = e.line();
        } catch (const std::exception& e) {
            error = describe(e);
        } catch (...) {
            error = QStringLiteral("Errore sconosciuto");
        }
        switch (showError(error, where, at, allowRetry, allowIgnore, parent)) {
        // Inside the switch, continue belongs to the for loop and starts the next attempt.
        case ErrorChoice::Retry: continue;
        case ErrorChoice::Ignore: return GuardResult::Ignored;
        case ErrorChoice::Abandon: return GuardResult::Abandoned;
        }
    }
}

}  // namespace kit
