/*
 * Turns paths as the program's data holds them into paths on this machine, and checks that a
 * chosen picture path can be stored in its field. Relative paths start from the program folder,
 * which CPATH() finds on first use and setCPATH() can replace. Both reach it under one mutex.
 */
#include "kit/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "kit/dataset.h"
#include "kit/messages.h"
#include "xbase/path.h"
#include "xbase/table.h"

namespace kit {

namespace {

std::mutex mutex;
QString programFolder;

QString withSeparator(QString folder) {
    // "C:\dati" becomes "C:/dati/"; a folder that already ends in a slash gets no second one.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString executableFolder() {
    // applicationDirPath needs the application object to exist.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in plain tools).
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

}  // namespace

QString CPATH() {
    std::lock_guard lock(mutex);
    if (programFolder.isEmpty()) programFolder = withSeparator(executableFolder());
    return programFolder;
}

void setCPATH(const QString& folder) {
    std::lock_guard lock(mutex);
    // An empty folder clears the setting, and the next CPATH() looks for the executable's folder
    // again.
    programFolder = folder.isEmpty() ? QString() : withSeparator(folder);
}

QString ResolvePath(const QString& base, const QString& relative) {
    return QFile::decodeName(QByteArray::fromStdString(xbase::resolvePath(
        QFile::encodeName(base).toStdString(), QFile::encodeName(relative).toStdString())));
}

QString ResolvePath(const QString& relative) { return ResolvePath(CPATH(), relative); }

QString WithoutDrive(const QString& path) {
    // "C:\foto\a.jpg" becomes "\foto\a.jpg", which StoredFilePath then resolves from "/".
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) return path.mid(2);
    return path;
}

QString StoredFilePath(const QString& stored) {
    const QString path = WithoutDrive(stored.trimmed());
    if (path.isEmpty()) return {};
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return ResolvePath(QStringLiteral("/"), path);
    return ResolvePath(path);
}

std::optional<QString> PicturePathFor(TDbfDataSet* dataSet, const QString& field, const QString& chosen,
                                      QWidget* parent) {
    const QString stored = WithoutDrive(chosen);
    // A character the table's encoding lacks does not survive the round trip, so a difference
    // means the path would be stored altered.
    if (fromTable(toTable(stored)) != stored) {
        MSGALERT(QStringLiteral("Il percorso della foto contiene caratteri che non possono essere memorizzati:\n") +
                     stored,
                 {}, parent);
        return std::nullopt;
    }
    // Without a data set or a matching field the index is -1 and the width check is skipped.
    const int i = dataSet ? dataSet->FieldIndex(field) : -1;
    // The width is compared with the converted text, as the table would hold it: in a field of 50,
    // a length of 50 passes and 51 is refused.
    const int width = i >= 0 ? dataSet->table()->structure()[i].width : 0;
    // Cut, the path would name another file.
    if (i >= 0 && static_cast<int>(toTable(stored).size()) > width) {
        MSGALERT(QStringLiteral("Il percorso della foto supera i %1 caratteri del campo:\n%2\nfoto non memorizzata")
                     .arg(width)
                     .arg(stored),
                 {}, parent);
        return std::nullopt;
    }
    return stored;
}

}  // namespace kit
