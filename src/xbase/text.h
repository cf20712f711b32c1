#pragma once
// Byte-wise text helpers over Windows-1252 strings, as the tables store them.

#include <string>
#include <string_view>

namespace xbase {

char upper1252(char c);
std::string upper1252(std::string_view s);
std::string_view trimRight(std::string_view s);
std::string_view trim(std::string_view s);
// Case-insensitive comparison of ASCII names (field names, file names).
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace xbase
