/*
 * Turns stored paths, written with either separator and in whatever letter case, into the names
 * that exist on disk. A path is split into components, and walk looks each one up in the folder
 * resolved so far, so a folder's real spelling is settled before its contents are searched. A
 * component without a match stays as written.
 */
#include "path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "text.h"

namespace xbase {

namespace {

// Empty parts are dropped, so "a//b\c/" gives a, b and c.
std::vector<std::string> components(std::string_view p) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : p) {
        if (c == '/' || c == '\\') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// An exact match wins without reading the folder; otherwise the first entry readdir returns that
// differs only in letter case is taken.
std::string matchEntry(const std::string& dir, const std::string& name) {
    std::string direct = dir + "/" + name;
    if (exists(direct)) return name;
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = ::readdir(d)) {
        if (equalsNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// An empty cur stands for the root, as every part is added with its own slash in front.
std::string walk(std::string start, const std::vector<std::string>& parts) {
    std::string cur = std::move(start);
    for (const auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            auto slash = cur.find_last_of('/');
            cur = slash == std::string::npos ? std::string() : cur.substr(0, slash);
            continue;
        }
        cur += "/" + matchEntry(cur, part);
    }
    return cur;
}

}  // namespace

std::string resolvePath(std::string_view base, std::string_view relative) {
    std::string b(base);
    for (char& c : b)
        if (c == '\\') c = '/';
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    if (b == "/") b.clear();
    return walk(b, components(relative));
}

std::string resolvePath(std::string_view path) {
    bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (absolute) return walk("", components(path));
    std::string r = walk(".", components(path));
    return r.substr(2);
}

std::string replaceExtension(std::string_view path, std::string_view newExt) {
    std::string p(path);
    auto slash = p.find_last_of("/\\");
    auto dot = p.find_last_of('.');
    // A dot counts only after the last separator: "a.b/c" with ".dbt" becomes "a.b/c.dbt".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    return p + std::string(newExt);
}

std::string fileName(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// For "/x" the result is empty, which resolvePath takes as the root.
std::string dirName(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

}  // namespace xbase
