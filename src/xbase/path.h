#pragma once
// File names under the program folder are found whatever their letter case,
// and a backslash in a stored or described path is a separator.

#include <string>
#include <string_view>

namespace xbase {

// Joins `relative` (with '/' or '\' separators) to `base`, choosing for each
// component an existing entry that matches it without regard to case; a
// component that matches nothing is kept as written.
std::string resolvePath(std::string_view base, std::string_view relative);
// The same for a path that may already be absolute.
std::string resolvePath(std::string_view path);

// "name.ext" -> "name" + newExt, keeping folders.
std::string replaceExtension(std::string_view path, std::string_view newExt);
std::string fileName(std::string_view path);
std::string dirName(std::string_view path);

}  // namespace xbase
