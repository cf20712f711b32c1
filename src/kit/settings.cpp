/*
 * Looks up and changes single values in an INI text file while leaving the rest of its bytes as
 * they were. The typed readers go through Value(), which loads the file anew on each call, splits
 * it into lines and lets locate() find the key; the typed writers turn their value into text and
 * go through write(). That takes a lock, reads the file again, builds the new text in withValue()
 * and swaps it in by a rename. Nothing is cached between calls, so a read sees what another
 * process last wrote. The registry overloads at the end supply section, key and default from a
 * descriptor.
 */
#include "kit/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/paths.h"
#include "xbase/date.h"
#include "xbase/path.h"

namespace kit {

namespace {

// --- the file as lines of bytes

struct Line {
    size_t begin;  // content
    size_t end;    // content end = start of the line end ("\r\n", "\n" or none)
    size_t next;   // start of the following line
};

// Offsets are kept rather than copies so that a change can be spliced into the original bytes.
// "a=1\r\nb" gives {0,3,5} and {5,6,6}: next equals end just when the last line has no line end,
// which lineEnd() and withValue() test for.
std::vector<Line> splitLines(const std::string& s) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t nl = s.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({pos, s.size(), s.size()});
            break;
        }
        // A carriage return counts as part of the line end only directly before the newline;
        // elsewhere it stays in the content.
        size_t end = nl > pos && s[nl - 1] == '\r' ? nl - 1 : nl;
        lines.push_back({pos, end, nl + 1});
        pos = nl + 1;
    }
    return lines;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view v) {
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return v;
}

enum class Kind { Other, Section, Key };

// The views point into the file string, so that string must outlive this and any Located filled
// from it.
struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key, trimmed
    std::string_view value;  // trimmed
    size_t valueAt = 0;      // offset in the file where the value begins (after '=' and blanks)
};

// Classifies one line. Blank lines, lines starting with ";", an unclosed "[" and lines with no key
// before "=" stay Other, so lookups pass over them and writes keep them.
Parsed parseLine(const std::string& file, const Line& l) {
    std::string_view content(file.data() + l.begin, l.end - l.begin);
    std::string_view t = trimBlanks(content);
    Parsed p;
    if (t.empty() || t.front() == ';') return p;
    if (t.front() == '[') {
        size_t close = t.find(']');
        if (close == std::string_view::npos) return p;
        p.kind = Kind::Section;
        // For "[Main]" close is 5, so four characters are taken from position 1. Text after the
        // bracket is ignored.
        p.name = trimBlanks(t.substr(1, close - 1));
        return p;
    }
    // Searched in the untrimmed content so that the position can be added to l.begin to give a
    // file offset. The first "=" splits the line, so "k=a=b" has the value "a=b".
    size_t eq = content.find('=');
    if (eq == std::string_view::npos) return p;
    std::string_view key = trimBlanks(content.substr(0, eq));
    if (key.empty()) return p;
    size_t v = eq + 1;
    while (v < content.size() && blank(content[v])) ++v;
    p.kind = Kind::Key;
    p.name = key;
    p.value = trimBlanks(content.substr(v));
    // With an empty value this is the end of the line's content, which is still a valid place to
    // insert.
    p.valueAt = l.begin + v;
    return p;
}

// Compared as decoded text, not bytes, so that case folding also covers letters outside ASCII.
bool sameName(std::string_view bytes, const QString& name) {
    return fromTable(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

struct Located {
    std::optional<size_t> key;               // the line holding the key
    std::optional<size_t> section;           // the first header of the section
    // Where a new key is inserted after; unset when that section has no keys yet.
    std::optional<size_t> lastKeyOfSection;  // in that first occurrence
    std::string_view value;
    size_t valueAt = 0;
};

// A section may appear several times: the key is searched in all its occurrences and the first
// match wins, while section and lastKeyOfSection describe the first occurrence alone.
Located locate(const std::string& file, const std::vector<Line>& lines, const QString& section,
               const QString& key) {
    Located r;
    bool inSection = false, inFirst = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = parseLine(file, lines[i]);
        if (p.kind == Kind::Section) {
            inSection = sameName(p.name, section);
            // True just for the first matching header; a repeated one finds r.section already set
            // and turns this off.
            inFirst = inSection && !r.section;
            if (inFirst) r.section = i;
        } else if (p.kind == Kind::Key && inSection) {
            if (inFirst) r.lastKeyOfSection = i;
            if (!r.key && sameName(p.name, key)) {
                r.key = i;
                r.value = p.value;
                r.valueAt = p.valueAt;
            }
        }
    }
    return r;
}

// --- file access

std::string localName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// nullopt when the file cannot be read; `exists` tells absent from unreadable.
std::optional<std::string> readFile(const std::string& path, bool* exists = nullptr) {
    if (exists) *exists = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // An absent file reads as empty text, so a lookup finds no key and a write starts from
        // nothing. Other errors give nullopt, which stops write() from replacing contents it could
        // not see.
        if (errno == ENOENT) return std::string();
        if (exists) *exists = true;
        return std::nullopt;
    }
    if (exists) *exists = true;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// write() may accept fewer bytes than offered, so the loop goes on from where it stopped.
bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Held for the whole read-change-replace of one write.
class FileLock {
public:
    // Opens a lock file, creating it if needed, and waits until the lock is free. Callers must
    // check held(), since a failure here is not reported otherwise.
    explicit FileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return;
        // Zeroed so that start and length 0 cover the whole file, and because this kind of lock
        // requires a process id of 0.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        int rc;
        // The lock belongs to this open descriptor and not to the process, so two writers in one
        // program also exclude each other.
        do rc = ::fcntl(fd_, F_OFD_SETLKW, &fl);
        while (rc < 0 && errno == EINTR);
        held_ = rc == 0;
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Writes `content` to a new file in the same folder and renames it over `path`.
bool replaceFile(const std::string& path, const std::string& content, const struct stat* old) {
    static std::atomic<unsigned> counter{0};
    const std::string dir = xbase::dirName(path);
    // Process id and counter keep names apart between processes and threads; O_EXCL makes the open
    // fail rather than reuse a leftover file.
    const std::string tmp = dir + "/." + xbase::fileName(path) + "." + std::to_string(::getpid()) + "." +
                            std::to_string(counter++) + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // The mode is set explicitly because the one given to open() is cut by the umask. The data is
    // flushed before the rename, so that a crash cannot leave the new name on unwritten content.
    bool ok = (!old || ::fchmod(fd, old->st_mode & 07777) == 0) && writeAll(fd, content) && ::fsync(fd) == 0;
    // close() comes first in the expression so that it runs even after a failure.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Flushes the folder entry as well. The new file is already in place, so a failure here does
    // not change the result.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool hasLineBreak(const QString& s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); }

// The line end new lines take: the file's own, CRLF for a new file.
std::string lineEnd(const std::string& file, const std::vector<Line>& lines) {
    // The first line that has a line end decides, even if later lines differ.
    for (const Line& l : lines)
        if (l.next > l.end) return file.substr(l.end, l.next - l.end);
    return "\r\n";
}

// The file with `key` in `section` set to `value`.
std::string withValue(const std::string& file, const QString& section, const QString& key,
                      const QString& value) {
    const std::vector<Line> lines = splitLines(file);
    const Located at = locate(file, lines, section, key);
    const std::string eol = lineEnd(file, lines);
    const std::string v = toTable(value);

    if (at.key) {
        const Line& l = lines[*at.key];
        // Only the value is exchanged; the key's spelling, the blanks after "=" and the line end
        // remain. Setting "Width = 10" to 12 cuts at offset 8 and gives "Width = 12".
        return file.substr(0, at.valueAt) + v + file.substr(l.end);
    }
    const std::string keyLine = toTable(key) + "=" + v + eol;
    if (at.section) {
        // Goes after the section's last key, or after its header if it has none, so comments or
        // blank lines before the next section stay below the new key.
        const Line& l = lines[at.lastKeyOfSection.value_or(*at.section)];
        const bool ended = l.next > l.end;
        // An unended last line needs its line end first: adding y=2 to "[A]\nx=1" gives
        // "[A]\nx=1\ny=2\n" with "\n" as the file's line end.
        return file.substr(0, l.next) + (ended ? "" : eol) + keyLine + file.substr(l.next);
    }
    std::string out = file;
    if (!out.empty() && out.back() != '\n') out += eol;
    return out + "[" + toTable(section) + "]" + eol + keyLine;
}

// Strips the same two characters as trimBlanks(), so that names and values passed in match what
// parseLine() reports.
QString trimmedText(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t'))) ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t'))) --e;
    return s.mid(b, e - b);
}

// The leading number of a value: blanks, a sign, digits, a point, digits.
xbase::Decimal leadingNumber(const QString& value) {
    const std::string s = toTable(value);
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return {};
    // Beyond what a decimal holds (36 digits) it is no number we can keep.
    return xbase::Decimal::parse(std::string_view(s).substr(start, i - start)).value_or(xbase::Decimal{});
}

}  // namespace

TIni::TIni(const QString& path) : path_(path) {}

// Resolved on each call, not once in the constructor.
QString TIni::path() const {
    return QFile::decodeName(QByteArray::fromStdString(xbase::resolvePath(localName(path_))));
}

// Nullopt stands both for a missing key and for an unreadable file, so the typed readers fall back
// to their default in either case. A key with nothing after "=" is found and gives an empty
// string. No lock is needed, because writers replace the file whole.
std::optional<QString> TIni::Value(const QString& section, const QString& key) const {
    const std::optional<std::string> file = readFile(localName(path()));
    if (!file) return std::nullopt;
    const Located at = locate(*file, splitLines(*file), trimmedText(section), trimmedText(key));
    if (!at.key) return std::nullopt;
    return fromTable(at.value);
}

bool TIni::ReadBool(const QString& section, const QString& key, bool def) const {
    const std::optional<QString> v = Value(section, key);
    if (!v) return def;
    const QString u = v->toUpper();
    // Asks whether the value is a piece of ".T.", so "T", "t" and ".T." are true, while "TRUE",
    // "1" and ".F." are false. Empty text is excluded first because every string contains it. The
    // default is not used once the key exists.
    return !u.isEmpty() && QStringLiteral(".T.").contains(u);
}

xbase::Decimal TIni::ReadNumber(const QString& section, const QString& key, const xbase::Decimal& def) const {
    const std::optional<QString> v = Value(section, key);
    // A key that is present but holds no number gives zero, not the default.
    return v ? leadingNumber(*v) : def;
}

QDate TIni::ReadDate(const QString& section, const QString& key, const QDate& def) const {
    const std::optional<QString> v = Value(section, key);
    return v ? ParseDate(*v) : def;
}

QString TIni::ReadTime(const QString& section, const QString& key, const QString& def) const {
    return Value(section, key).value_or(def);
}

QString TIni::ReadString(const QString& section, const QString& key, const QString& def) const {
    return Value(section, key).value_or(def);
}

// The single way to the file for all writers. True means the file now holds the value, including
// when it already did.
bool TIni::write(const QString& sectionIn, const QString& keyIn, const QString& valueIn) {
    const QString section = trimmedText(sectionIn);
    const QString key = trimmedText(keyIn);
    const QString value = trimmedText(valueIn);
    // What would not read back as this key and value is refused.
    if (section.isEmpty() || section.contains(QLatin1Char(']')) || hasLineBreak(section)) return false;
    // A key with "=" would be cut there, and one starting with "[" or ";" would be read as a
    // header or a comment. An "=" in the value does no harm.
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')) || hasLineBreak(key))
        return false;
    if (hasLineBreak(value)) return false;

    const std::string file = localName(path());
    // A separate file carries the lock because the rename replaces the settings file itself; a
    // lock on that would stay with the old copy.
    FileLock lock(file + ".lock");
    if (!lock.held()) return false;

    // Read again under the lock: another process may have written meanwhile.
    bool exists = false;
    const std::optional<std::string> old = readFile(file, &exists);
    if (!old) return false;
    struct stat st {};
    // A rename needs write permission on the folder alone, so a read-only settings file would be
    // replaced without this check. The stat result also supplies the mode for the new file.
    if (exists && (::stat(file.c_str(), &st) != 0 || ::access(file.c_str(), W_OK) != 0)) return false;

    const std::string next = withValue(*old, section, key, value);
    // An unchanged text is not rewritten, which leaves the file and its modification time alone.
    if (exists && next == *old) return true;
    return replaceFile(file, next, exists ? &st : nullptr);
}

bool TIni::WriteBool(const QString& section, const QString& key, bool value) {
    return write(section, key, value ? QStringLiteral(".T.") : QStringLiteral(".F."));
}

bool TIni::WriteNumber(const QString& section, const QString& key, const xbase::Decimal& value) {
    return write(section, key, QString::fromStdString(value.toString()));
}

bool TIni::WriteDate(const QString& section, const QString& key, const QDate& value) {
    // An invalid date is stored as an empty value, so the key stays in the file.
    return write(section, key, value.isValid() ? FormatDate(value) : QString());
}

bool TIni::WriteTime(const QString& section, const QString& key, const QString& value) {
    return write(section, key, value);
}

bool TIni::WriteTime(const QString& section, const QString& key, const QTime& value) {
    // Seconds are always written, as in "07:05:00"; an invalid time gives empty text.
    return write(section, key, value.toString(QStringLiteral("HH:mm:ss")));
}

bool TIni::WriteString(const QString& section, const QString& key, const QString& value) {
    return write(section, key, value);
}

// --- through the registry

namespace {
// The registry's names and defaults are taken as Latin-1.
QString q(const char* s) { return QString::fromLatin1(s); }
}  // namespace

bool TIni::Read(const IniLogical& k) const { return ReadBool(q(k.section), q(k.key), k.def); }
xbase::Decimal TIni::Read(const IniNumber& k) const { return ReadNumber(q(k.section), q(k.key), k.def); }
QDate TIni::Read(const IniDate& k) const {
    // Today's date is taken at the moment of the call, and counts just when the key cannot be
    // read.
    return ReadDate(q(k.section), q(k.key), k.todayByDefault ? QDate::currentDate() : QDate());
}
QString TIni::Read(const IniTime& k) const { return ReadTime(q(k.section), q(k.key), q(k.def)); }
QString TIni::Read(const IniText& k) const { return ReadString(q(k.section), q(k.key), q(k.def)); }
// The default folder is worked out before the lookup, whether or not it is needed.
QString TIni::Read(const IniFolder& k) const { return ReadString(q(k.section), q(k.key), DefaultOf(k)); }

bool TIni::Write(const IniLogical& k, bool value) { return WriteBool(q(k.section), q(k.key), value); }
bool TIni::Write(const IniNumber& k, const xbase::Decimal& value) {
    return WriteNumber(q(k.section), q(k.key), value);
}
bool TIni::Write(const IniDate& k, const QDate& value) { return WriteDate(q(k.section), q(k.key), value); }
bool TIni::Write(const IniTime& k, const QString& value) { return WriteTime(q(k.section), q(k.key), value); }
bool TIni::Write(const IniText& k, const QString& value) {
    return WriteString(q(k.section), q(k.key), value);
}
bool TIni::Write(const IniFolder& k, const QString& value) {
    return WriteString(q(k.section), q(k.key), value);
}

QString DefaultOf(const IniFolder& k) {
    // An empty string selects the program folder itself. The pointer is dereferenced, so it must
    // not be null.
    if (!*k.underProgramFolder) return CPATH();
    return ResolvePath(q(k.underProgramFolder));
}

// The name is joined on without a separator, so CPATH() has to end with one.
TIni VelmarisIni() { return TIni(CPATH() + QStringLiteral("Velmaris.Ini")); }

}  // namespace kit
