#pragma once
// Archive maintenance: the backup of the whole program folder into one ZIP
// archive, the pack of the tables (their deleted records removed for good)
// and the clear of the tables (every record removed).
//
// The operations work without a window; the three forms run them with a
// progress bar. Each table is opened exclusively, so no other workstation
// may have it open meanwhile; one that is held or missing is left as it is
// and not counted as done.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/form.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace kit {
class TButton;
class TEdit;
}  // namespace kit

namespace shell {

// --- the listing of the program folder --------------------------------------------

// A file-name wildcard: "*" any run of characters, "?" at most one character,
// every other character itself ("." a dot), without regard to case. Matched
// as a regular expression over the whole name.
class FileMask {
public:
    explicit FileMask(const QString& mask);
    ~FileMask();
    FileMask(const FileMask&) = delete;
    FileMask& operator=(const FileMask&) = delete;
    bool matches(std::string_view name) const;
    bool matches(const QString& name) const;

private:
    void* code_ = nullptr;
    void* match_ = nullptr;
};

// The mask that takes every file, with or without an extension.
inline constexpr const char* kEveryFile = "*";

struct FileListing {
    std::vector<std::string> files;       // relative to the root, '/' between folders
    std::vector<std::string> unreadable;  // folders that could not be listed, relative
};

// Every file of the tree under `root`, all subfolders included (a linked
// folder once), whose name matches `mask`; each folder in name order.
FileListing ListFiles(const QString& root, const QString& mask = QString::fromLatin1(kEveryFile));

// --- the backup -----------------------------------------------------------------

// VLBackUp in the program folder's parent folder.
QString BackupFolder();
// "Bk" + ddmmyyyy + ".zip".
QString BackupName(const QDate& day);

struct BackupResult {
    bool ok = false;
    int files = 0;       // entries written
    QString failedFile;  // relative: the file that could not be read
    QString error;       // why, in Italian
};

// Writes every listed file into `archive` (deflate, level 5), each entry
// named by its path relative to `root`. The archive is written under a
// temporary name beside it, checked, and only then renamed over an earlier
// archive of the same name, which a failure leaves as it was. `progress`
// runs after each file with the files done so far and the file's name.
BackupResult WriteBackup(const QString& root, const FileListing& listing, const QString& archive,
                         const std::function<void(int done, const QString& file)>& progress = {});

// --- pack and clear ---------------------------------------------------------------

// The tables, as the system names them, under the program folder (".dbf" added).
std::span<const char* const> PackList();   // 37
std::span<const char* const> ClearList();  // the pack's without the holidays and the VAT codes

struct TableOutcome {
    enum Status { Done, Busy, Missing, Failed };
    QString table;
    Status status = Done;
    QString error;
};

struct MaintenanceResult {
    int processed = 0;
    std::vector<TableOutcome> skipped;  // left as they were
    bool complete() const { return skipped.empty(); }
};

using TableProgress = std::function<void(int position, const QString& table)>;

// Each table in turn: opened exclusively, its deleted records removed, closed.
// A table that cannot be opened is skipped.
MaintenanceResult PackTables(const QString& root, std::span<const char* const> tables,
                             const TableProgress& progress = {});
// Every table is opened exclusively first; when one is held by another
// workstation nothing is cleared. Then each is emptied in turn. A missing
// table is skipped.
MaintenanceResult ClearTables(const QString& root, std::span<const char* const> tables,
                              const TableProgress& progress = {});

// --- the forms ----------------------------------------------------------------------

class Backup : public kit::TForm {
    Q_OBJECT
public:
    explicit Backup(QWidget* owner = nullptr);
    ~Backup() override;

    enum class Outcome { NotRun, Done, Failed };
    // The last attempt's: Done after a good archive, Failed while the last
    // attempt failed, NotRun when none was made.
    Outcome outcome() const { return outcome_; }

    // --- events
    bool FormInitialize(QObject* sender);
    void BtnAvviaClick(QObject* sender);

    QLineEdit* oEdit1;  // the file being compressed
    QProgressBar* oProgressBar1;
    QLabel* oLabel1;  // progress text
    QLabel* oLabel2;  // "<n> Files da trattare"
    kit::TButton* oBtnAvvia;

private:
    int nFiles_ = 0;
    Outcome outcome_ = Outcome::NotRun;
};

class Compatta : public kit::TForm {
    Q_OBJECT
public:
    explicit Compatta(QWidget* owner = nullptr);
    ~Compatta() override;

    // --- events
    void FormShow(QObject* sender);
    void FormMessage(QObject* sender, qint64 wParam, qint64 lParam);

    QLabel* oLabel1;
    QLabel* oLabel2;  // the table being packed
    QProgressBar* oProgressBar1;

private:
    bool started_ = false;
};

class CancellaArchivi : public kit::TForm {
    Q_OBJECT
public:
    explicit CancellaArchivi(QWidget* owner = nullptr);
    ~CancellaArchivi() override;

    // --- events
    void FormShow(QObject* sender);
    bool Edit1Exit(QObject* sender);
    void FormMessage(QObject* sender, qint64 wParam, qint64 lParam);

    QLabel* oLabel3;  // "Password:"
    kit::TEdit* oEdit1;
    QLabel* oLabel1;
    QLabel* oLabel2;  // the table being emptied
    QProgressBar* oProgressBar1;

private:
    void clear();
    enum class Step { Start, Asking, Password, Working, Done };
    Step step_ = Step::Start;
};

}  // namespace shell
