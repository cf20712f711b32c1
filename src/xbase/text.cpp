/*
 * Upper-cases, trims and compares text by fixed byte rules, so the process locale plays no part.
 * The trims return views into the caller's buffer, which must outlive them.
 */
#include "text.h"

namespace xbase {

char upper1252(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    // 0xE9 becomes 0xC9 here; 0xF7 is the division sign, which would turn into the multiplication
    // sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    switch (c) {
        case 0x9A: return static_cast<char>(0x8A);  // s caron
        case 0x9C: return static_cast<char>(0x8C);  // oe
        case 0x9E: return static_cast<char>(0x8E);  // z caron
        case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
        default: return ch;
    }
}

std::string upper1252(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upper1252(c);
    return r;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Zero bytes go only from the right end; a leading one stays and stops the trim.
std::string_view trim(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Accented letters must match exactly: 0xE9 and 0xC9 count as different.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace xbase
