#pragma once
// The file dialogs every form asks through: one place, replaceable for tests.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kit {

// Each dialog starts in `dir` (a folder, or for a file to write the file
// proposed); a folder that does not exist gives the nearest one above it, a
// relative one is under the program folder, and an empty one is the program
// folder.

// The folder a dialog asked to start in `dir` opens in, by the rule above.
QString DialogStartFolder(const QString& dir);

// A file to read: the one chosen, empty when cancelled. The dialog starts in `dir`.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

// A file to write: the one chosen, empty when cancelled. When `dir` names a
// file, the dialog starts in its folder with that name filled in, and a name
// typed without a suffix takes its suffix. The dialog asks before it
// replaces an existing file.
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

// The same, telling which of the filter's entries (separated by ";;") was
// chosen: its text, or unchanged when cancelled. `selectedFilter` also
// names the entry the dialog starts on (the first when empty).
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter);

// Several files to read: those chosen, none when cancelled.
QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

// A folder: the one chosen, empty when cancelled.
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);

// What answers in place of the real dialogs; a member left empty is the real
// dialog. `folder` is asked with an empty filter.
struct FileDialogs {
    using Ask =
        std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>;
    Ask open = {};
    Ask save = {};
    Ask folder = {};
    // A save that tells the chosen filter entry (by setting *selected).
    using AskFiltered = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter, QString* selected)>;
    AskFiltered saveFiltered = {};
    using AskMany = std::function<QStringList(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter)>;
    AskMany openMany = {};
};

// Replaces the dialogs; FileDialogs{} restores the real ones. Returns the previous ones.
FileDialogs setFileDialogs(FileDialogs dialogs);

}  // namespace kit
