#pragma once
// The operations of the PDF tool over pdftk: examining a file, merging the
// list with its pages, parities and rotations, stamping or underlaying,
// protecting, splitting. pdftk gets its arguments one by one, never through
// a shell, runs with its input closed (a password of "PROMPT" cannot wait on
// a terminal), and its exit status decides the outcome.

#include <QString>
#include <QStringList>
#include <vector>

namespace doctools {

// One input file of the list, as its columns hold it.
struct PdfRow {
    QString file;
    int pages = 0;
    QString range;                          // "1-12"
    QString parity = QStringLiteral("Tutte");  // "Tutte", "Pari", "Dispari"
    QString rotation = QStringLiteral("Nessuna");  // or "N", "S", "E", "W", "L", "R", "D"
    QString password;
};

struct PdftkRun {
    int exitCode = -1;  // -1: it did not start or did not end
    QString error;      // what pdftk wrote on its error output, or why it did not run
    bool ok() const { return exitCode == 0; }
};

// The pdftk program: "pdftk" in `folder` when it is there, else the one on
// the PATH.
QString PdftkProgram(const QString& folder);
PdftkRun RunPdftk(const QString& program, const QStringList& args);

struct Examined {
    enum Status { Added, Protected, Failed } status = Failed;
    PdfRow row;
    QString error;
};
// Asks pdftk for the file's report; a report not written means a password
// is wanted (or a wrong one was given).
Examined ExaminePdf(const QString& program, const QString& file, const QString& password, const QString& workDir);

// The word pdftk takes for a rotation letter of the list ("E" -> "east");
// empty for "Nessuna". Today's pdftk no longer reads the single letters.
QString RotationKeyword(const QString& letter);

// The input and page arguments of the list (handles "A", "B", ...).
struct Lista {
    QStringList inputs;  // handles with files, then "input_pw" and the passwords
    QStringList pages;   // one argument a row
};
Lista LISTA(const std::vector<PdfRow>& rows);

// "owner_pw" and "user_pw" with their passwords; printing only with a user password.
QStringList Protection(bool protect, const QString& master, const QString& user, bool allowPrinting);

enum class Stamp { None, Stamp, Background };
// Merges the list into `out`: one run, or with a stamp two runs through `tmp.pdf` in `workDir`.
PdftkRun MergePdf(const QString& program, const std::vector<PdfRow>& rows, const QString& out, Stamp stamp,
                  const QString& stampFile, const QStringList& protection, const QString& workDir);

// The page pattern of a split: the path without a ".pdf" suffix of any
// case, then "_%02d.pdf".
QString SplitPattern(const QString& chosen);
PdftkRun SplitPdf(const QString& program, const PdfRow& row, const QString& chosen);

}  // namespace doctools
