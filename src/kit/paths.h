#pragma once
// The program folder and the files under it. Names under it are found
// whatever their letter case, and a backslash is a separator.

#include <QString>
#include <optional>

class QWidget;

namespace kit {

class TDbfDataSet;

// The program folder with a trailing separator: the executable's folder,
// never the current one.
QString CPATH();
// Points CPATH elsewhere (tests, tools); a trailing separator is added.
// An empty folder goes back to the executable's.
void setCPATH(const QString& folder);

// `relative` (with '/' or '\' separators) under `base`, each component taken
// from an existing entry matching it without regard to case; components that
// match nothing are kept as written.
QString ResolvePath(const QString& base, const QString& relative);
// The same under CPATH.
QString ResolvePath(const QString& relative);

// Picture paths (articles, labour types, categories, company logos, and the
// quote rows that copy them) follow one rule: the chosen file's path without
// its drive letter, from its first separator, so that the data stay valid
// when the installation is reached through another drive.

// A chosen file's path as it is stored ("D:\Foto\a.jpg" -> "\Foto\a.jpg").
QString WithoutDrive(const QString& path);
// A stored path as a file of this workstation: from the root, found
// whatever its letter case, backslashes read as separators. A path without a
// leading separator (as older article cards kept them) is under the program
// folder.
QString StoredFilePath(const QString& stored);
// The stored form of `chosen` when it fits `field` of `dataSet` (its width
// and its code page); otherwise the alert, which says why, and nothing.
std::optional<QString> PicturePathFor(TDbfDataSet* dataSet, const QString& field, const QString& chosen,
                                      QWidget* parent = nullptr);

}  // namespace kit
