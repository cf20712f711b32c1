#pragma once
// Other programs run by a test: the installer, unzip, and the poppler tools
// that read back a PDF.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

namespace support {

struct ProgramRun {
    int exitCode = -1;  // -1: it did not start, did not end in time, or crashed
    QByteArray out, err;
};

// The program with no terminal: its input is the null device.
inline ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    const bool ended = p.waitForFinished(timeoutMs);
    ProgramRun r;
    if (ended && p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The same, its exit code; its output in `out`.
inline int runProgram(const QString& program, const QStringList& args, QByteArray* out) {
    ProgramRun r = runProgram(program, args);
    *out = std::move(r.out);
    return r.exitCode;
}

#ifdef VELMARIS_INSTALL_EXE
struct InstallOutcome {
    int exitCode = -1;
    QString out, err;
};

// The real velmaris-install.
inline InstallOutcome runInstaller(const QStringList& args) {
    const ProgramRun r = runProgram(QStringLiteral(VELMARIS_INSTALL_EXE), args, 120000);
    return {r.exitCode, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

// A refusal the installer owes: the options after the folder, and a text
// its errors hold.
struct InstallerRefusal {
    const char* what;
    QStringList options;
    const char* message;
};

// The installer, given a fresh folder and `options`, refuses with `message`
// among its errors and lays nothing out.
inline void expectInstallerRefuses(const QStringList& options, const QString& message) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("inst"));
    const InstallOutcome r = runInstaller(QStringList{dir} << options);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
}
#endif

// A text's lines with their runs of blanks made single; empty lines dropped.
inline QStringList textLines(const QString& text) {
    QStringList out;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty()) out << s;
    }
    return out;
}

// A PDF's text as pdftotext reads it; with `layout` as -layout lays it out.
inline QString pdfText(const QString& file, bool layout = true) {
    QStringList args{file, QStringLiteral("-")};
    if (layout) args.prepend(QStringLiteral("-layout"));
    return QString::fromUtf8(runProgram(QStringLiteral("pdftotext"), args).out);
}

// A PDF's words in reading order, single blanks between them.
inline QString pdfWords(const QString& file) { return pdfText(file, false).simplified(); }

// The lines of a PDF's text as -layout lays them out, blanks made single.
inline QStringList pdfLines(const QString& file) { return textLines(pdfText(file)); }

// The text of each page, as -layout lays it out.
inline QStringList pdfPages(const QString& file) {
    QStringList pages = pdfText(file).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// What pdfinfo says of a PDF, by field ("Title", "Pages", ...).
inline QMap<QString, QString> pdfInfo(const QString& file) {
    QMap<QString, QString> out;
    const QByteArray text =
        runProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file}).out;
    for (const QString& l : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const qsizetype colon = l.indexOf(QLatin1Char(':'));
        if (colon > 0) out.insert(l.left(colon), l.mid(colon + 1).trimmed());
    }
    return out;
}

}  // namespace support
