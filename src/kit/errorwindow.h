#pragma once
// The error window for unexpected run-time errors, its log and the guard
// that runs an operation under it.
//
// An error that escapes an operation is logged to "Error.log" in the current
// folder (replaced each time: the error, where it happened, the call stack
// and the state of every open table) and shown with "&Abbandona", plus
// "&Riprova" and/or "&Ignora" where the operation allows them.

#include <QString>
#include <QStringList>
#include <functional>
#include <source_location>
#include <stdexcept>
#include <vector>

class QWidget;

namespace kit {

class TDbfDataSet;

// An error raised by the system's own code, carrying where it was raised.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text, std::source_location where = std::source_location::current());
    QString procedure() const { return procedure_; }
    int line() const { return line_; }

private:
    QString procedure_;
    int line_;
};

struct ErrorReport {
    QString error;      // what went wrong
    QString procedure;  // where: the procedure (event method, function) ...
    int line = 0;       // ... and its line; 0 when unknown
    bool allowRetry = false;
    bool allowIgnore = false;
    QStringList stack;   // innermost frame first
    QStringList tables;  // one line per open table
};

enum class ErrorChoice { Abandon, Retry, Ignore };

// Every error window goes through one interface, so that tests can answer it.
class ErrorWindows {
public:
    virtual ~ErrorWindows() = default;
    virtual ErrorChoice show(QWidget* parent, const ErrorReport& report) = 0;
};

// The windows in force; on screen by default.
ErrorWindows& errorWindows();
// Replaces them (tests); returns the previous ones. nullptr restores the real ones.
ErrorWindows* setErrorWindows(ErrorWindows* windows);

// Answers from a script and records every report. A choice the report does
// not offer counts as Abandon; with the script used up, Abandon.
class ScriptedErrorWindows : public ErrorWindows {
public:
    ErrorChoice show(QWidget* parent, const ErrorReport& report) override;
    void answer(ErrorChoice c) { answers_.push_back(c); }
    std::vector<ErrorReport> shown;

private:
    std::vector<ErrorChoice> answers_;
    size_t next_ = 0;
};

// --- open tables, for the log. A data set registers when it opens and
// unregisters when it closes; registering twice is harmless, and one
// destroyed without unregistering drops out by itself.
void registerOpenTable(TDbfDataSet* dataSet);
void unregisterOpenTable(TDbfDataSet* dataSet);
// One line per registered table: file, record number, record count, order,
// filter, end of file, state.
QStringList openTablesState();
// Closes every registered table (the program's end).
void closeOpenTables();

// The log's place: "Error.log" in the current folder.
QString errorLogPath();
// Writes the report to the log, replacing it. False when it cannot be written.
bool writeErrorLog(const ErrorReport& report);
// The current call stack, innermost first, without the kit's own frames.
QStringList callStack(int skip = 0);

// Logs the error and shows the window; returns the user's choice.
ErrorChoice showError(const QString& error, const QString& procedure, int line, bool allowRetry = false,
                      bool allowIgnore = false, QWidget* parent = nullptr);

enum class GuardResult { Done, Ignored, Abandoned };

// Runs fn. When it throws, the error window is shown: "&Riprova" runs fn
// again, "&Ignora" returns Ignored (the caller goes on as if the step had
// done nothing), "&Abbandona" returns Abandoned (the caller drops the whole
// operation; the program goes on). A Failure's own procedure and line are
// shown in place of the ones given.
GuardResult runGuarded(const QString& procedure, int line, const std::function<void()>& fn,
                       bool allowRetry = false, bool allowIgnore = false, QWidget* parent = nullptr);

#define KIT_GUARDED(fn, allowRetry, allowIgnore) ::kit::runGuarded(QString::fromUtf8(__func__), __LINE__, (fn), (allowRetry), (allowIgnore))

// A division by zero yields 0, without a message.
inline double safeDiv(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

}  // namespace kit
