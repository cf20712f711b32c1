#include "kit/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "xbase/path.h"

namespace kit {

namespace {

std::mutex mutex;
QString programFolder;

QString withSeparator(QString folder) {
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString executableFolder() {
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
    programFolder = folder.isEmpty() ? QString() : withSeparator(folder);
}

QString ResolvePath(const QString& base, const QString& relative) {
    return QFile::decodeName(QByteArray::fromStdString(xbase::resolvePath(
        QFile::encodeName(base).toStdString(), QFile::encodeName(relative).toStdString())));
}

QString ResolvePath(const QString& relative) { return ResolvePath(CPATH(), relative); }

QString WithoutDrive(const QString& path) {
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) return path.mid(2);
    return path;
}

QString StoredFilePath(const QString& stored) {
    if (stored.trimmed().isEmpty()) return {};
    return ResolvePath(QStringLiteral("/"), WithoutDrive(stored.trimmed()));
}

}  // namespace kit
