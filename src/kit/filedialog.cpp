#include "kit/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace kit {

namespace {

FileDialogs g_dialogs;

}  // namespace

FileDialogs setFileDialogs(FileDialogs dialogs) { return std::exchange(g_dialogs, std::move(dialogs)); }

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_dialogs.open) return g_dialogs.open(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_dialogs.save) return g_dialogs.save(parent, caption, dir, filter);
    const QFileInfo proposed(dir);
    const bool folderOnly = dir.isEmpty() || proposed.isDir();
    QFileDialog dialog(parent, caption, folderOnly ? dir : proposed.path(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!folderOnly) {
        if (!proposed.suffix().isEmpty()) dialog.setDefaultSuffix(proposed.suffix());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (g_dialogs.folder) return g_dialogs.folder(parent, caption, dir, {});
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

}  // namespace kit
