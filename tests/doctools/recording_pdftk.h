#pragma once
// pdftk stood in for by a script on the PATH that writes down each run's
// arguments, one a line; it writes a report of PDFTK_PAGES pages (12 by
// default) after "output", an empty file after "OUTPUT", and with PDFTK_FAIL
// set fails with an error text and writes nothing.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

struct RecordingPdftk {
    QTemporaryDir bin;
    QString log;
    QByteArray oldPath = qgetenv("PATH");
    RecordingPdftk() {
        log = bin.filePath(QStringLiteral("runs.log"));
        QFile f(bin.filePath(QStringLiteral("pdftk")));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n"
                "printf '%s\\n' '---' >> \"$PDFTK_LOG\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$PDFTK_LOG\"; done\n"
                "if [ -n \"$PDFTK_FAIL\" ]; then echo 'Error: Failed to open output file' >&2; exit 3; fi\n"
                "prev=''\n"
                "for a in \"$@\"; do\n"
                "  if [ \"$prev\" = output ]; then printf 'InfoBegin\\nNumberOfPages: %s\\n' \"${PDFTK_PAGES:-12}\" > \"$a\"; fi\n"
                "  if [ \"$prev\" = OUTPUT ]; then : > \"$a\"; fi\n"
                "  prev=\"$a\"\n"
                "done\n"
                "exit 0\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
        qputenv("PDFTK_LOG", log.toLocal8Bit());
        qunsetenv("PDFTK_FAIL");
        qunsetenv("PDFTK_PAGES");
    }
    ~RecordingPdftk() {
        qputenv("PATH", oldPath);
        qunsetenv("PDFTK_LOG");
        qunsetenv("PDFTK_FAIL");
    }
    RecordingPdftk(const RecordingPdftk&) = delete;
    RecordingPdftk& operator=(const RecordingPdftk&) = delete;

    // The runs, each its arguments.
    std::vector<QStringList> runs() const {
        QFile f(log);
        std::vector<QStringList> out;
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (line == QLatin1String("---")) out.emplace_back();
            else if (!out.empty() && !line.isEmpty()) out.back() << line;
        }
        return out;
    }
};
