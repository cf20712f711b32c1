// Tables written by the engine read by other dBASE programs, and theirs read
// by the engine, with the same values. The other programs are real: Python's
// dbfread and dbf under Debian's own interpreter, and LibreOffice headless.
// scripts/setup installs them; a missing one fails the test.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/engine.h"
#include "xbase/error.h"
#include "xbase/table.h"

using namespace xbase;
namespace fs = std::filesystem;

namespace {

const char* const kPython = "/usr/bin/python3";  // the one that has python3-dbf and python3-dbfread
const char* const kSoffice = "/usr/bin/soffice";
const char* const kSetupHint = " (scripts/setup installs it)";

// ---------------------------------------------------------------- the data

const std::vector<FieldDef> kFields = {
    {"CODICE", 'C', 15}, {"DESCR", 'C', 40},   {"QTA", 'N', 12, 3}, {"IMPORTO", 'N', 10, 2},
    {"PEZZI", 'N', 5},   {"DATA", 'D'},        {"ATTIVA", 'L'},     {"NOTE", 'M'},
};
// The heading row that LibreOffice gives a dBASE table in CSV: name, type, width and, for a
// number, decimals. The quotes are written out here because parseCsv strips them and the test puts
// them back before comparing. PEZZI shows its 0 decimals although kFields leaves them out.
const char* const kStructureLine =
    R"("CODICE,C,15","DESCR,C,40","QTA,N,12,3","IMPORTO,N,10,2","PEZZI,N,5,0","DATA,D","ATTIVA,L","NOTE,M")";

// One record's values, independent of any reader: writeRows() stores them through the engine,
// dbfWriteScript() through Python, and expected() turns them into the form compared. An empty
// optional is left unset by the first and passed as None by the second.
struct Row {
    std::string codice, descr;                  // Windows-1252
    std::optional<std::string> qta, importo, pezzi;  // decimal text; none: blank
    Date data;
    std::optional<bool> attiva;
    std::string note;
    bool deleted = false;
};

// Adds whole lines until the length is reached, so the result ends in CR LF and may run over. The
// 22-byte line of record A1 makes 24 with its line end; 55 of them give 1320 bytes for the 1300
// asked, a memo of several blocks.
std::string lines(const std::string& line, size_t atLeast) {
    std::string s;
    while (s.size() < atLeast) s += line + "\r\n";
    return s;
}

// The order of the rows matters: the mixed-writer test cuts the list by position, and the readers'
// records are compared in this sequence. Keep a deleted row, a row of blanks and both signs of
// number among them when changing it.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"A1", "\xe0\xe8\xec\xf2\xf9 caff\xe8 \x80 5, \"q\"", "12.5", "-3.25", "42", Date::fromYmd(2024, 2, 29), true,
         lines("riga \xe8 lunga, \"citata\"", 1300)},
        {"B2", "", std::nullopt, std::nullopt, std::nullopt, Date{}, std::nullopt, ""},
        {"CANCELLATO", "via", "1", "1", "1", Date::fromYmd(2020, 1, 1), true, "tolto", true},
        {"C3", "Perch\xe9 s\xec", "-0.001", "0", "-7", Date::fromYmd(1999, 12, 31), false, "breve \xf9"},
        // A memo that exactly fills one block with its end mark, and one a byte longer.
        {"D4", std::string(40, '\xc8'), "-999999.999", "1234567.89", "99999", Date::fromYmd(2000, 1, 1), true,
         std::string(510, 'x')},
        {"E5", "Qualit\xe0 \xab" "extra\xbb", "0.5", "-0.01", "0", Date::fromYmd(2028, 7, 4), false, std::string(511, 'y')},
    };
    // One static list, so the iterators and references the tests take from it stay good.
    return r;
}

// ---------------------------------------------------------------- one comparable form

// Windows-1252 to UTF-8, for comparing with readers that hand out Unicode.
std::string utf8(const std::string& s) {
    // Only the bytes 0x80 to 0x9F need a table; from 0xA0 up, a Windows-1252 byte equals its
    // Unicode code point. The five bytes without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand
    // for themselves.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up do not turn negative and miss the
    // table.
    for (unsigned char c : s) {
        char32_t u = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // Two bytes, as for 0xE8: 0xC0 | 3 gives C3, and 0x80 | 0x28 gives A8.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes, as for 0x80, which the table makes 0x20AC: E2, 82, AC. No table value
            // exceeds 0xFFFF, so a four-byte form is not needed.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Character fields are padded with spaces to their width and readers differ in whether they hand
// the padding out, so it is left out of the comparison on both sides.
std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string unixLines(std::string s) {
    // Drops the CR of a CR LF pair and searches again; a CR standing alone stays. Each pass
    // shortens the text by one byte, so the loop ends.
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
    return s;
}

// Passes the text through Decimal, so that "12.500" from a CSV and "12.5" from the rows come out
// alike. Text that does not parse becomes a visible "bad number" that matches no expected value,
// instead of an exception.
std::string numberForm(const std::optional<std::string>& text) {
    if (!text) return "-";
    auto d = Decimal::parse(*text);
    return d ? d->toString() : "bad number " + *text;
}

std::string dateForm(Date d) {
    if (d.isEmpty()) return "-";
    char buf[16];
    // The same layout as Python's isoformat(), which the dbfread script prints, for instance
    // 2024-02-29.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

// A record as "FIELD=value" lines, text in UTF-8, blanks as "-".
using Form = std::vector<std::string>;

// knowsUnknown: the reader tells a blank logical from false (the engine does not).
Form expected(const Row& r, bool knowsUnknown = true) {
    // The fields must stand in the order of kFields, because expectSame() compares by position and
    // expectedInCsv() overwrites the date by its index. The memo is not trimmed: its trailing
    // bytes are part of what is tested.
    return {"CODICE=" + utf8(r.codice),
            "DESCR=" + utf8(trimRight(r.descr)),
            "QTA=" + numberForm(r.qta),
            "IMPORTO=" + numberForm(r.importo),
            "PEZZI=" + numberForm(r.pezzi),
            "DATA=" + dateForm(r.data),
            "ATTIVA=" + std::string(r.attiva ? (*r.attiva ? "T" : "F") : knowsUnknown ? "-" : "F"),
            "NOTE=" + utf8(r.note)};
}

std::vector<Form> expectedLive(bool knowsUnknown = true) {
    std::vector<Form> out;
    // Deleted rows are left out because the engine, as engineRead() uses it, and dbfread both pass
    // over them: five of the six rows remain.
    for (const auto& r : rows())
        if (!r.deleted) out.push_back(expected(r, knowsUnknown));
    return out;
}

std::string shortened(const std::string& s) {
    // Lengths count bytes, not characters, so the cut at 60 may fall inside a UTF-8 sequence. That
    // is harmless in a failure message.
    return s.size() <= 70 ? s : s.substr(0, 60) + "... (" + std::to_string(s.size()) + " bytes)";
}

// Field by field, so that a difference shows as itself and not as two dumps.
void expectSame(const std::vector<Form>& got, const std::vector<Form>& want) {
    // EXPECT and not ASSERT: when the counts differ, the records both sides have are still
    // compared, and the smaller count keeps the indexes in range.
    EXPECT_EQ(got.size(), want.size()) << "records";
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        EXPECT_EQ(got[i].size(), want[i].size()) << "fields of record " << i + 1;
        // EXPECT_TRUE on the equality, since EXPECT_EQ would print both strings in full, and some
        // are memos of over a thousand bytes.
        for (size_t k = 0; k < std::min(got[i].size(), want[i].size()); ++k)
            EXPECT_TRUE(got[i][k] == want[i][k])
                << "record " << i + 1 << ": got " << shortened(got[i][k]) << "\n  want " << shortened(want[i][k]);
    }
}

// What the engine reads. It has no unknown logical: '?' and blank read false.
std::vector<Form> engineRead(const std::string& path) {
    Engine e;
    // Shared and read-only, so reading cannot alter the file the other programs look at next.
    auto t = Table::open(path, {true, true}, e);
    std::vector<Form> out;
    for (t->goTop(); !t->eof(); t->skip()) {
        Form f;
        for (const auto& fd : kFields) {
            const std::string& n = fd.name;
            std::string v;
            switch (fd.type) {
                // Blank is asked for before the value, because an empty number and a zero are
                // different results here.
                case 'N': v = t->isBlank(n) ? "-" : t->get(n).number().toString(); break;
                case 'D': v = dateForm(t->get(n).date()); break;
                case 'L': v = t->get(n).logical() ? "T" : "F"; break;
                case 'M': v = utf8(t->get(n).text()); break;
                // Character fields: the text is trimmed before the conversion, as expected() does.
                default: v = utf8(trimRight(t->get(n).text()));
            }
            f.push_back(n + "=" + v);
        }
        out.push_back(f);
    }
    return out;
}

// Shared, as the program opens its tables: a deletion is a change in place,
// which leaves the change tag in the header for the other readers to pass over.
void writeRows(const std::string& path, const std::vector<Row>& which) {
    Engine e;
    auto t = Table::open(path, {true, false}, e);
    // Optionals that are empty are skipped below, so the field keeps what blankRecord() gave it.
    // The unchecked dereference of Decimal::parse relies on the rows holding well-formed numbers.
    for (const auto& r : which) {
        Record rec = t->blankRecord();
        rec.set("CODICE", r.codice);
        rec.set("DESCR", r.descr);
        if (r.qta) rec.set("QTA", *Decimal::parse(*r.qta));
        if (r.importo) rec.set("IMPORTO", *Decimal::parse(*r.importo));
        if (r.pezzi) rec.set("PEZZI", *Decimal::parse(*r.pezzi));
        rec.set("DATA", r.data);
        if (r.attiva) rec.set("ATTIVA", *r.attiva);
        rec.set("NOTE", r.note);
        // append() returns the new record's number, or 0 when it was refused. A failed ASSERT in
        // this helper ends only the helper; the calling test goes on to its comparisons.
        ASSERT_NE(t->append(rec), 0u);
        if (r.deleted) {
            // The record just appended is the current one, so the lock and the deletion fall on it
            // without a goTo().
            ASSERT_TRUE(t->lockRecord());
            t->deleteRecord();
            t->unlockRecord();
        }
    }
}

// ---------------------------------------------------------------- other programs

std::string slurp(const std::string& path) {
    // A file that cannot be opened gives an empty string, which is why the LibreOffice test checks
    // the CSV text for emptiness.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

struct Outcome {
    // Stays -1 when the program could not be started or waited for, a value no exit status can
    // have.
    int status = -1;
    std::string out, err;
};

// Runs a program with its arguments passed as they are (no shell), bounded in time.
Outcome run(const std::vector<std::string>& args, const std::string& workDir) {
    const std::string outPath = workDir + "/run.out", errPath = workDir + "/run.err";
    // A program that hangs is killed after 150 seconds and shows up in the status as 137, that is
    // 128 + 9.
    std::vector<std::string> full = {"/usr/bin/timeout", "-s", "KILL", "150"};
    full.insert(full.end(), args.begin(), args.end());
    pid_t pid = ::fork();
    // The child leaves only through execv or _exit, so it cannot fall back into the test runner or
    // run its exit handlers. Status 126 means that a redirection could not be opened, 127 that the
    // program could not be executed.
    if (pid == 0) {
        int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int n = ::open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || n < 0) ::_exit(126);
        ::dup2(n, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // execv wants an array of writable pointers closed by a null. They point into `full`,
        // which must therefore not change from here on.
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome r;
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) < 0) return r;
    // An exit status is passed on as it is; death by a signal becomes 128 plus its number, as
    // shells report it.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    // Output goes through files read after the exit, so a talkative program cannot block on a full
    // pipe. The next run in the same directory overwrites them.
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

std::string hexOf(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

std::string unhex(const std::string& h) {
    std::string s;
    // Takes two digits at a time, "c3a8" becoming the bytes C3 A8; an odd digit at the end is
    // ignored.
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

// Prints every live record as "FIELD=<kind><value>" lines, a "--" line after
// each record; text comes hex-encoded as UTF-8 so that nothing is lost.
// dbfread gives None for a memo that has no block: that is the empty memo.
const char* const kDbfreadScript = R"(
import sys, decimal, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
memos = {f.name for f in t.fields if f.type == 'M'}
print('encoding=' + t.encoding)
for rec in t:
    for name, v in rec.items():
        if v is None and name in memos: v = ''
        if v is None: s = '-'
        elif isinstance(v, bool): s = 'T' if v else 'F'
        elif isinstance(v, str): s = 'x' + v.encode('utf-8').hex()
        elif isinstance(v, (int, float)):
            s = format(decimal.Decimal(repr(v)).normalize(), 'f')
        else: s = v.isoformat()
        print(name + '=' + s)
    print('--')
)";

struct Reading {
    std::string encoding;
    std::vector<Form> records;
};

// Collects field lines until a "--" line closes the record. Splitting by lines is sound because
// the script prints text in hex, so a memo's own line ends do not appear in the output.
Reading parseDbfread(const std::string& out) {
    Reading r;
    Form cur;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line == "--") {
            r.records.push_back(cur);
            cur.clear();
        } else if (line.rfind("encoding=", 0) == 0) {
            r.encoding = line.substr(9);
        } else {
            size_t eq = line.find('=');
            std::string v = line.substr(eq + 1);
            // The script marks text with an x; its numbers, dates, logicals and blanks never begin
            // with one. An empty text arrives as the x alone and becomes an empty value.
            if (!v.empty() && v[0] == 'x') v = unhex(v.substr(1));
            cur.push_back(line.substr(0, eq + 1) + v);
        }
    }
    return r;
}

// Python source for a value: text as its Windows-1252 bytes.
std::string pyText(const std::string& s) { return "bytes.fromhex('" + hexOf(s) + "').decode('cp1252')"; }
// Decimal built from text, so that a value such as -999999.999 reaches the table without passing
// through a binary float.
std::string pyNumber(const std::optional<std::string>& n) { return n ? "Decimal('" + *n + "')" : "None"; }

// A script that appends the rows to a table, creating it first when asked.
std::string dbfWriteScript(const std::vector<Row>& which, bool create) {
    // The values are pasted into Python source without escaping. This works because pyText() sends
    // text as hex, so quotes and line ends in a memo cannot break a literal. The field list below
    // must agree with kFields.
    std::string s = "import sys, datetime, dbf\nfrom decimal import Decimal\n";
    if (create)
        s += "t = dbf.Table(sys.argv[1], 'CODICE C(15); DESCR C(40); QTA N(12,3); IMPORTO N(10,2); PEZZI N(5,0); "
             "DATA D; ATTIVA L; NOTE M', dbf_type='db3', codepage='cp1252')\n";
    else
        s += "t = dbf.Table(sys.argv[1])\n";
    s += "t.open(mode=dbf.READ_WRITE)\n";
    for (const auto& r : which) {
        std::string date = r.data.isEmpty() ? "None"
                                            : "datetime.date(" + std::to_string(r.data.year()) + "," +
                                                  std::to_string(r.data.month()) + "," + std::to_string(r.data.day()) + ")";
        std::string logical = r.attiva ? (*r.attiva ? "True" : "False") : "None";
        // The tuple is matched to the fields by position, so its order is that of the field list.
        s += "t.append((" + pyText(r.codice) + ", " + pyText(r.descr) + ", " + pyNumber(r.qta) + ", " +
             pyNumber(r.importo) + ", " + pyNumber(r.pezzi) + ", " + date + ", " + logical + ", " + pyText(r.note) +
             "))\n";
        // t[-1] is the record just appended, so the deletion has to come right after its append.
        if (r.deleted) s += "dbf.delete(t[-1])\n";
    }
    s += "t.close()\n";
    return s;
}

// ---------------------------------------------------------------- CSV as LibreOffice writes it

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Goes character by character because a quoted cell may hold commas, quotes and line ends:
    // A1's memo has all three, and cutting the text at line ends first would split that record.
    std::vector<std::vector<std::string>> rowsOut;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one quote of the text: "a ""b""" reads as a "b". A
            // single one ends the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end; otherwise an empty row would follow each record.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(cell);
            rowsOut.push_back(row);
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // A last line without a line end still counts, while text that ends in one adds no empty row.
    if (!cell.empty() || !row.empty()) {
        row.push_back(cell);
        rowsOut.push_back(row);
    }
    return rowsOut;
}

// The CSV's record lines in the form above. LibreOffice writes dates as
// mm/dd/yy, logicals as TRUE/FALSE, numbers with the field's decimals, and
// line ends inside a memo as plain line feeds.
std::vector<Form> csvRecords(const std::vector<std::vector<std::string>>& csv) {
    std::vector<Form> out;
    // Row 0 is the heading with the structure, which the test compares by itself.
    for (size_t i = 1; i < csv.size(); ++i) {
        const auto& c = csv[i];
        // A row of the wrong width becomes a one-field record that names the count, so
        // expectSame() reports it and kFields is not indexed past its end.
        if (c.size() != kFields.size()) {
            out.push_back({"wrong cell count " + std::to_string(c.size())});
            continue;
        }
        Form f;
        for (size_t k = 0; k < c.size(); ++k) {
            const FieldDef& fd = kFields[k];
            std::string v = c[k];
            if (fd.type == 'N') {
                v = v.empty() ? "-" : numberForm(v);
            } else if (fd.type == 'D') {
                v = v.empty() ? "-" : v;
            } else if (fd.type == 'L') {
                // Anything but the two known words is kept behind a question mark, so it fails the
                // comparison and shows what was found.
                v = v == "TRUE" ? "T" : v == "FALSE" ? "F" : v.empty() ? "-" : "?" + v;
            }
            f.push_back(fd.name + "=" + v);
        }
        out.push_back(f);
    }
    return out;
}

std::vector<Form> expectedInCsv() {
    std::vector<Form> out;
    for (const auto& r : rows()) {
        if (r.deleted) continue;
        Row lo = r;
        // Works on a copy, since rows() is shared by the tests; only the line ends of the memo
        // change.
        lo.note = unixLines(r.note);
        Form f = expected(lo);
        if (!r.data.isEmpty()) {
            char buf[16];
            // The century is lost: 2024-02-29 becomes 02/29/24, and the year 2000 gives 00.
            std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", r.data.month(), r.data.day(), r.data.year() % 100);
            // Index 5 is DATA in the order that expected() builds.
            f[5] = std::string("DATA=") + buf;
        }
        out.push_back(f);
    }
    return out;
}

// ---------------------------------------------------------------- the tests

class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(kPython, X_OK), 0) << kPython << " missing" << kSetupHint;
        // mkdtemp replaces the X characters in place, so it needs a writable string of its own,
        // and dir_ takes the name only after it has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "xbase-interop-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    Outcome python(const std::string& script, const std::string& arg) {
        // The script goes to a file that each call overwrites; `arg` reaches it as sys.argv[1].
        spit(path("script.py"), script);
        return run({kPython, path("script.py"), arg}, dir_);
    }

    Reading dbfread(const std::string& table) {
        Outcome r = python(kDbfreadScript, table);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. What was
        // printed before a failure is still parsed.
        EXPECT_EQ(r.status, 0) << "dbfread failed" << kSetupHint << ":\n" << r.err;
        return parseDbfread(r.out);
    }

    void dbfAppend(const std::string& table, const std::vector<Row>& which, bool create) {
        Outcome r = python(dbfWriteScript(which, create), table);
        ASSERT_EQ(r.status, 0) << "dbf failed" << kSetupHint << ":\n" << r.err;
    }

    std::string dir_;
};

TEST_F(Interop, EngineTableReadsTheSameInDbfread) {
    const std::string t = path("clienti.dbf");
    Table::create(t, kFields);
    writeRows(t, rows());

    // Bytes 24 to 27 lie in the header's reserved area. Checking that they are not zero proves
    // that the deletion left its tag, so that dbfread really has something to pass over.
    const std::string header = slurp(t).substr(24, 4);
    EXPECT_NE(header, std::string(4, '\0')) << "no change tag: the reserved bytes are not tried";
    Reading got = dbfread(t);
    EXPECT_EQ(got.encoding, "cp1252") << "the language driver byte";
    expectSame(got.records, expectedLive());
}

TEST_F(Interop, DbfModuleTableReadsTheSameInTheEngine) {
    const std::string t = path("dapython.dbf");
    dbfAppend(t, rows(), true);
    // The memos must be in a file of their own beside the table, or the read below would not try
    // them.
    ASSERT_TRUE(fs::exists(path("dapython.dbt")));
    expectSame(engineRead(t), expectedLive(false));
}

TEST_F(Interop, EngineTableAppendedByDbfModuleThenByTheEngine) {
    const std::vector<Row>& all = rows();
    // A1 and B2 come from the engine, CANCELLATO, C3 and D4 from Python, and E5 from the engine
    // again. The file thus ends up in the order of rows(), and the usual expected list serves.
    const std::vector<Row> firstPart(all.begin(), all.begin() + 2);
    const std::vector<Row> pythonPart(all.begin() + 2, all.end() - 1);
    const std::string t = path("misto.dbf");
    Table::create(t, kFields);
    writeRows(t, firstPart);
    dbfAppend(t, pythonPart, false);
    // The engine goes on after the other writer: its header, end mark and memo blocks.
    writeRows(t, {all.back()});

    expectSame(engineRead(t), expectedLive(false));
    Reading again = dbfread(t);
    expectSame(again.records, expectedLive());
}

TEST_F(Interop, LibreOfficeReadsEngineTableAndWritesOneTheEngineReads) {
    ASSERT_EQ(::access(kSoffice, X_OK), 0) << "LibreOffice missing" << kSetupHint;
    const std::string t = path("articoli.dbf");
    Table::create(t, kFields);
    writeRows(t, rows());

    auto soffice = [&](const std::string& profile, std::vector<std::string> args) {
        // Each run gets its own profile inside the test's directory, so it neither depends on the
        // user's settings nor meets an instance that uses them.
        std::vector<std::string> full = {kSoffice, "-env:UserInstallation=file://" + path(profile), "--headless"};
        full.insert(full.end(), args.begin(), args.end());
        Outcome r = run(full, dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };

    // 44 and 34 are the character codes of the comma and the double quote, the separators
    // parseCsv() goes by.
    soffice("profile1", {"--infilter=dBase:1", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1",
                         "--outdir", path("csv"), t});
    const std::string csvText = slurp(path("csv/articoli.csv"));
    ASSERT_FALSE(csvText.empty()) << "no CSV from LibreOffice";
    auto csv = parseCsv(csvText);
    ASSERT_FALSE(csv.empty());
    std::string structure;
    for (const auto& cell : csv[0]) structure += (structure.empty() ? "\"" : ",\"") + cell + "\"";
    EXPECT_EQ(structure, kStructureLine);
    expectSame(csvRecords(csv), expectedInCsv());

    // And back: LibreOffice's own dBASE file, from that CSV, in the engine.
    soffice("profile2", {"--infilter=CSV:44,34,76,1", "--convert-to", "dbf:dBase:1", "--outdir", path("back"),
                         path("csv/articoli.csv")});
    const std::string back = path("back/articoli.dbf");
    ASSERT_TRUE(fs::exists(back)) << "no dBASE file from LibreOffice";
    // It writes a blank number as zero and memo lines ended by CR LF again.
    std::vector<Form> want;
    for (const auto& r : rows()) {
        if (r.deleted) continue;
        Row lo = r;
        // The pointers refer to the copy `lo`, so filling blanks with "0" leaves the shared rows
        // as they were.
        for (auto* n : {&lo.qta, &lo.importo, &lo.pezzi})
            if (!*n) *n = "0";
        // The engine does the reading here, so a blank logical is expected as false.
        want.push_back(expected(lo, false));
    }
    expectSame(engineRead(back), want);
}

}  // namespace
