#pragma once
// The program folder and the files under it. Names under it are found
// whatever their letter case, and a backslash is a separator.

#include <QString>

namespace kit {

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

// A chosen file's path as pictures are stored: without the drive letter,
// from the first separator ("D:\Foto\a.jpg" -> "\Foto\a.jpg"), so the data
// stay valid when the installation is reached through another drive.
QString WithoutDrive(const QString& path);
// A stored path as a file of this workstation: from the root, found
// whatever its letter case, backslashes read as separators.
QString StoredFilePath(const QString& stored);

}  // namespace kit
