/*
 * Asks the user for files and folders through Qt's dialogs, unless a replacement is set for that
 * kind of question. Each call looks first at the shared `g_dialogs`, and a replacement gets the
 * caller's arguments as they came, with the start folder not yet worked out. Otherwise the start
 * folder goes through `DialogStartFolder`, and a cancelled dialog gives an empty result.
 */
#include "kit/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

#include "kit/paths.h"

namespace kit {

namespace {

FileDialogs g_dialogs;

}  // namespace

// Nothing asked or nothing found gives the program folder, never the root of the disk.
QString DialogStartFolder(const QString& asked) {
    QString d = asked.trimmed();
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (d.isEmpty()) return CPATH();
    if (QFileInfo(d).isRelative()) d = ResolvePath(d);
    // Climbs one level at a time to a folder that exists: with only C:/Dati on disk,
    // C:/Dati/2024/x gives C:/Dati. The climb ends at the root, whose path() is itself.
    d = QDir::cleanPath(d);
    while (!QFileInfo(d).isDir() && d != QFileInfo(d).path()) d = QFileInfo(d).path();
    if (!QFileInfo(d).isDir() || QDir(d).isRoot()) return CPATH();
    return d;
}

// Handing back the old set lets a caller put it back afterwards.
FileDialogs setFileDialogs(FileDialogs dialogs) { return std::exchange(g_dialogs, std::move(dialogs)); }

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_dialogs.open) return g_dialogs.open(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, DialogStartFolder(dir), filter);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_dialogs.save) return g_dialogs.save(parent, caption, dir, filter);
    const QFileInfo proposed(dir);
    // A last part that is not an existing folder counts as a file name: C:/Dati/elenco.txt starts
    // in C:/Dati with elenco.txt filled in.
    const bool folderOnly = dir.isEmpty() || proposed.isDir();
    QFileDialog dialog(parent, caption, DialogStartFolder(folderOnly ? dir : proposed.path()), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!folderOnly) {
        // suffix() is what follows the last dot, so a proposed a.tar.gz adds only gz.
        if (!proposed.suffix().isEmpty()) dialog.setDefaultSuffix(proposed.suffix());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    if (g_dialogs.saveFiltered) return g_dialogs.saveFiltered(parent, caption, dir, filter, selectedFilter);
    const QFileInfo proposed(dir);
    const bool folderOnly = dir.isEmpty() || proposed.isDir();
    QFileDialog dialog(parent, caption, DialogStartFolder(folderOnly ? dir : proposed.path()), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
    if (!folderOnly) dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Reached only after a choice, so cancelling leaves the caller's text as it was.
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_dialogs.openMany) return g_dialogs.openMany(parent, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, DialogStartFolder(dir), filter);
}

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (g_dialogs.folder) return g_dialogs.folder(parent, caption, dir, {});
    return QFileDialog::getExistingDirectory(parent, caption, DialogStartFolder(dir));
}

}  // namespace kit
