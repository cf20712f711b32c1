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

}  // namespace kit
