/*
 * Runs the external pdftk program to examine, merge, stamp, protect and split PDF files. The
 * operations build their argument list and pass it to RunPdftk, which blocks until the process
 * ends and returns exit code and error text as a PdftkRun. MergePdf takes its inputs and page
 * selections from LISTA and its password arguments ready made, as Protection builds them. Nothing
 * is kept between calls; PDFrep.txt and tmp.pdf in the caller's work folder carry data from one
 * process to the next step.
 */
#include "doctools/pdftool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include "kit/paths.h"

namespace doctools {

// Looks for the name without regard to case, with or without ".exe", among the executable files of
// the folder. The bare name returned otherwise is left to the system's search path when the
// process starts.
QString PdftkProgram(const QString& folder) {
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Executable))
            if (name.compare(QLatin1String("pdftk"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("pdftk.exe"), Qt::CaseInsensitive) == 0)
                return dir.filePath(name);
    }
    return QStringLiteral("pdftk");
}

PdftkRun RunPdftk(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // With the program folder as working directory, relative paths among the arguments resolve
    // against it and not against the folder the application was started from.
    const QString root = kit::CPATH();
    if (!root.isEmpty() && QFileInfo(root).isDir()) p.setWorkingDirectory(root);
    p.start(program, args);
    PdftkRun r;
    // Both early returns leave exitCode at -1, which tells callers that there is no pdftk verdict,
    // as opposed to a run that ended with an error code.
    if (!p.waitForStarted(30000)) {
        r.error = p.errorString();
        return r;
    }
    // The wait has no time limit, since a large merge can take long; the calling thread is blocked
    // meanwhile.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        r.error = p.errorString();
        return r;
    }
    r.exitCode = p.exitCode();
    r.error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // Standard output serves as the message just for a failed run that left its error output
    // empty.
    if (!r.ok() && r.error.isEmpty()) r.error = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return r;
}

Examined ExaminePdf(const QString& program, const QString& file, const QString& password, const QString& workDir) {
    Examined e;
    const QString report = QDir(workDir).filePath(QStringLiteral("PDFrep.txt"));
    // The missing report is what signals failure below, so one left by an earlier file must be
    // gone before the run.
    QFile::remove(report);
    QStringList args{file};
    if (!password.isEmpty()) args << QStringLiteral("input_pw") << password;
    args << QStringLiteral("dump_data") << QStringLiteral("output") << report;
    const PdftkRun run = RunPdftk(program, args);
    QFile f(report);
    if (!f.open(QIODevice::ReadOnly)) {
        e.status = run.exitCode == -1 ? Examined::Failed : Examined::Protected;
        e.error = run.error;
        return e;
    }
    const QString text = QString::fromUtf8(f.readAll());
    const QString key = QStringLiteral("NumberOfPages: ");
    const qsizetype at = text.indexOf(key);
    bool ok = false;
    if (at >= 0) {
        // For "NumberOfPages: 12" at the start of the text the key is 15 characters and the line
        // break is at 17, so 17 - 0 - 15 = 2 characters are read. Without a line break the rest of
        // the text is taken.
        const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        e.row.pages = text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed().toInt(&ok);
    }
    if (!ok) {
        e.status = Examined::Failed;
        e.error = run.error;
        return e;
    }
    e.status = Examined::Added;
    e.row.file = file;
    e.row.range = QStringLiteral("1-%1").arg(e.row.pages);
    e.row.password = password;
    return e;
}

QString RotationKeyword(const QString& letter) {
    static const QHash<QString, QString> words{
        {QStringLiteral("N"), QStringLiteral("north")}, {QStringLiteral("S"), QStringLiteral("south")},
        {QStringLiteral("E"), QStringLiteral("east")},  {QStringLiteral("W"), QStringLiteral("west")},
        {QStringLiteral("L"), QStringLiteral("left")},  {QStringLiteral("R"), QStringLiteral("right")},
        {QStringLiteral("D"), QStringLiteral("down")}};
    return words.value(letter);
}

Lista LISTA(const std::vector<PdfRow>& rows) {
    Lista l;
    QStringList passwords;
    // A handle is one letter, A for row 0 up to Z for row 25, which is why the loop stops at 26
    // rows.
    for (size_t i = 0; i < rows.size() && i < 26; ++i) {
        const QString h(QChar(u'A' + static_cast<char16_t>(i)));
        const PdfRow& r = rows[i];
        l.inputs << h + QLatin1Char('=') + r.file;
        if (!r.password.isEmpty()) passwords << h + QLatin1Char('=') + r.password;
        // Order matters to pdftk: handle, range, parity, rotation. A second row with "1-12",
        // "Pari" and "E" gives "B1-12eveneast".
        QString page = h + r.range;
        if (r.parity == QLatin1String("Pari")) page += QStringLiteral("even");
        else if (r.parity == QLatin1String("Dispari")) page += QStringLiteral("odd");
        page += RotationKeyword(r.rotation);
        l.pages << page;
    }
    if (!passwords.isEmpty()) l.inputs << QStringLiteral("input_pw") << passwords;
    return l;
}

QStringList Protection(bool protect, const QString& master, const QString& user, bool allowPrinting) {
    QStringList out;
    if (!protect) return out;
    if (!master.isEmpty()) out << QStringLiteral("owner_pw") << master;
    if (!user.isEmpty()) {
        out << QStringLiteral("user_pw") << user;
        if (allowPrinting) out << QStringLiteral("allow") << QStringLiteral("printing");
    }
    return out;
}

PdftkRun MergePdf(const QString& program, const std::vector<PdfRow>& rows, const QString& out, Stamp stamp,
                  const QString& stampFile, const QStringList& protection, const QString& workDir) {
    const Lista l = LISTA(rows);
    if (stamp == Stamp::None)
        return RunPdftk(program, QStringList(l.inputs) << QStringLiteral("CAT") << l.pages << QStringLiteral("OUTPUT")
                                                       << out << protection);
    const QString tmp = QDir(workDir).filePath(QStringLiteral("tmp.pdf"));
    QFile::remove(tmp);
    // The protection arguments wait for the second run; on the intermediate file they would make
    // pdftk ask for a password to read it back.
    PdftkRun first = RunPdftk(program, QStringList(l.inputs) << QStringLiteral("CAT") << l.pages
                                                             << QStringLiteral("OUTPUT") << tmp);
    if (!first.ok()) return first;
    const PdftkRun second = RunPdftk(
        program, QStringList{tmp, stamp == Stamp::Stamp ? QStringLiteral("multistamp") : QStringLiteral("multibackground"),
                             stampFile, QStringLiteral("OUTPUT"), out}
                     << protection);
    QFile::remove(tmp);
    return second;
}

QString SplitPattern(const QString& chosen) {
    QString base = chosen;
    if (base.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) base.chop(4);
    return base + QStringLiteral("_%02d.pdf");
}

PdftkRun SplitPdf(const QString& program, const PdfRow& row, const QString& chosen) {
    QStringList args{row.file};
    if (!row.password.isEmpty()) args << QStringLiteral("input_pw") << row.password;
    args << QStringLiteral("BURST") << QStringLiteral("OUTPUT") << SplitPattern(chosen);
    return RunPdftk(program, args);
}

}  // namespace doctools
