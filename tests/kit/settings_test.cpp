// The settings file: reading each kind of value, writing that changes only
// its own key, writers in two processes at once, a folder we may not write.

#include "kit/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/paths.h"
#include "support/installation.h"
#include "support/printers.h"


using kit::TIni;
using xbase::Decimal;

namespace {

std::string readBytes(const QString& path) {
    QFile f(path);
    // The marker tells a missing file from an empty one, which would otherwise both give "".
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

void writeBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    // Opened without the Text flag, so line ends reach the disk exactly as given. A failed ASSERT
    // leaves this helper but not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Each test gets its own empty folder, deleted with the fixture. The settings file does not exist
// until a test writes it.
class SettingsTest : public ::testing::Test {
protected:
    QString file(const QString& name = QStringLiteral("Velmaris.Ini")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// --- reading

// Windows-1252 on disk: "Città" has 0xE0 for the accented letter.
const std::string kSample =
    "ORPHAN=1\r\n"
    "; comment\r\n"
    "[Report]\r\n"
    "design = .T.\r\n"
    "L1=T\r\n"
    "L2=.\r\n"
    "L3=.t\r\n"
    "L4=t.\r\n"
    "L5=yes\r\n"
    "L6=\r\n"
    "L7=F\r\n"
    "L8=.T.X\r\n"
    "L9=\t T  \r\n"
    "L10=TT\r\n"
    "DUP=.T.\r\n"
    "DUP=.F.\r\n"
    "\r\n"
    "[TARIFFE]\n"
    "N1=12abc\n"
    "N2=-1.5x\n"
    "N3=abc\n"
    "N4= 7\n"
    "N5=1,5\n"
    "N6=.5\n"
    "N7=+3\n"
    "N8=-.25\n"
    "N9=1e3\n"
    "N10=\n"
    "N11=12.\n"
    "N12=- 5\n"
    "[data_presenze]\r\n"
    "Data Inizio=01/02/2011\r\n"
    "  DATA FINE  =  31/12/59\r\n"
    "D3=31/02/2011\r\n"
    "D4=\r\n"
    "D5=1/2/99\r\n"
    "[PATH]\r\n"
    "T1=  /srv/Velmaris/Foto  \r\n"
    "T2=a=b\r\n"
    "T3=Citt\xE0\r\n"
    "ORA=07:45\r\n"
    "[REPORT]\r\n"
    "LATE=.T.\r\n";

enum class Kind { Logical, Number, Date, Time, Text };

// One row of the read table. Default and expected value are both kept as text, so that one table
// can hold all five kinds; `kind` decides how the default is parsed and which reader is called.
struct ReadCase {
    const char* section;
    const char* key;
    Kind kind;
    const char* def;       // as the expected value is written
    const char* expected;  // logical "T"/"F", number as decimal text, date yyyy-mm-dd or ""
};

// Turns the result of each reader into text for comparison. A number's default must be parseable,
// because the parsed value is dereferenced unchecked. A null date becomes "", which is how the
// table writes the empty date.
std::string readAs(const TIni& ini, const ReadCase& c) {
    const QString s = QString::fromLatin1(c.section), k = QString::fromLatin1(c.key);
    switch (c.kind) {
        case Kind::Logical:
            return ini.ReadBool(s, k, std::string(c.def) == "T") ? "T" : "F";
        case Kind::Number:
            return ini.ReadNumber(s, k, *Decimal::parse(c.def)).toString();
        case Kind::Date:
            return ini.ReadDate(s, k, QDate::fromString(QString::fromLatin1(c.def), Qt::ISODate))
                .toString(Qt::ISODate)
                .toStdString();
        case Kind::Time:
            return ini.ReadTime(s, k, QString::fromLatin1(c.def)).toStdString();
        case Kind::Text:
            return ini.ReadString(s, k, QString::fromLatin1(c.def)).toUtf8().toStdString();
    }
    return {};
}

TEST_F(SettingsTest, ReadsEachKindAsTheFileSays) {
    writeBytes(file(), kSample);
    const TIni ini(file());
    // The default is always the other answer, so that a value read as
    // "absent" cannot pass for the right one.
    const ReadCase cases[] = {
        // logical: a non-empty part of ".T.", upper-cased
        {"REPORT", "DESIGN", Kind::Logical, "F", "T"},  // section and key in another case, blanks round '='
        {"REPORT", "L1", Kind::Logical, "F", "T"},
        {"REPORT", "L2", Kind::Logical, "F", "T"},
        {"REPORT", "L3", Kind::Logical, "F", "T"},
        {"REPORT", "L4", Kind::Logical, "F", "T"},
        {"REPORT", "L5", Kind::Logical, "T", "F"},  // "yes"
        {"REPORT", "L6", Kind::Logical, "T", "F"},  // present but empty
        {"REPORT", "L7", Kind::Logical, "T", "F"},
        {"REPORT", "L8", Kind::Logical, "T", "F"},
        {"REPORT", "L9", Kind::Logical, "F", "T"},  // tab and blanks round the value
        {"REPORT", "L10", Kind::Logical, "T", "F"},
        {"REPORT", "DUP", Kind::Logical, "F", "T"},     // the first occurrence wins
        {"REPORT", "LATE", Kind::Logical, "F", "T"},    // a second [REPORT] section still counts
        {"REPORT", "ORPHAN", Kind::Logical, "F", "F"},  // a key before any section belongs to none
        {"REPORT", "ABSENT", Kind::Logical, "T", "T"},
        {"NOSECTION", "DESIGN", Kind::Logical, "T", "T"},
        // number: the leading number, 0 when there is none
        {"tariffe", "n1", Kind::Number, "99", "12"},
        {"TARIFFE", "N2", Kind::Number, "99", "-1.5"},
        {"TARIFFE", "N3", Kind::Number, "99", "0"},
        {"TARIFFE", "N4", Kind::Number, "99", "7"},
        {"TARIFFE", "N5", Kind::Number, "99", "1"},
        {"TARIFFE", "N6", Kind::Number, "99", "0.5"},
        {"TARIFFE", "N7", Kind::Number, "99", "3"},
        {"TARIFFE", "N8", Kind::Number, "99", "-0.25"},
        {"TARIFFE", "N9", Kind::Number, "99", "1"},
        {"TARIFFE", "N10", Kind::Number, "99", "0"},
        {"TARIFFE", "N11", Kind::Number, "99", "12"},
        {"TARIFFE", "N12", Kind::Number, "99", "0"},
        {"TARIFFE", "ABSENT", Kind::Number, "99", "99"},
        // date: dd/mm/yyyy, pivot 1960 for two digits, an invalid text is the empty date
        {"DATA_PRESENZE", "DATA INIZIO", Kind::Date, "2000-01-01", "2011-02-01"},  // key with a blank
        {"DATA_PRESENZE", "data fine", Kind::Date, "2000-01-01", "2059-12-31"},
        {"DATA_PRESENZE", "D3", Kind::Date, "2000-01-01", ""},
        {"DATA_PRESENZE", "D4", Kind::Date, "2000-01-01", ""},
        {"DATA_PRESENZE", "D5", Kind::Date, "2000-01-01", "1999-02-01"},
        {"DATA_PRESENZE", "ABSENT", Kind::Date, "2000-01-01", "2000-01-01"},
        // time and text: as written, without the surrounding blanks
        {"PATH", "ORA", Kind::Time, "07:45:00", "07:45"},
        {"PATH", "ABSENT", Kind::Time, "07:45:00", "07:45:00"},
        {"PATH", "T1", Kind::Text, "x", "/srv/Velmaris/Foto"},
        {"PATH", "T2", Kind::Text, "x", "a=b"},
        {"PATH", "T3", Kind::Text, "x", "Citt\xC3\xA0"},
        {"PATH", "ABSENT", Kind::Text, "x", "x"},
    };
    // Numbers stop at the first character that does not fit: "1,5" gives 1 because the comma is no
    // decimal point, "1e3" gives 1 because exponents are not read, and "- 5" gives 0 because a
    // blank follows the sign. With the pivot at 1960 the year 59 becomes 2059 and 99 becomes 1999.
    // "31/02/2011" is no real day, so it gives the empty date and not the default.
    for (const ReadCase& c : cases)
        EXPECT_EQ(readAs(ini, c), c.expected) << "[" << c.section << "] " << c.key;
    // Blanks inside a key count: "DATA  FINE" is another key.
    EXPECT_FALSE(ini.Value(QStringLiteral("DATA_PRESENZE"), QStringLiteral("DATA  FINE")).has_value());
}

TEST_F(SettingsTest, FileAbsentGivesEveryDefault) {
    support::Cpath cpath(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("foto")));  // found whatever its case
    const TIni ini = kit::VelmarisIni();
    namespace K = kit::VelmarisKeys;
    // Without a file each setting falls back to the default that its key carries, so these lines
    // pin those defaults down.
    EXPECT_FALSE(ini.Read(K::ReportDesign));
    EXPECT_EQ(ini.Read(K::MenuStile), Decimal(4));
    EXPECT_TRUE(ini.Read(K::DossierPrivacy));
    EXPECT_EQ(ini.Read(K::TariffeExtra), Decimal(0));
    EXPECT_EQ(ini.Read(K::DdtdliOraTrasp), QStringLiteral("07:45:00"));
    EXPECT_EQ(ini.Read(K::DdtdliDataTrasp), QDate::currentDate());
    EXPECT_TRUE(ini.Read(K::DossierData).isNull());
    EXPECT_EQ(ini.Read(K::DestinazioneOrdini), QString());
    // The folder made above decides the spelling "foto". No PDF folder exists, so the next path
    // shows that a missing folder is still returned and not replaced by something else.
    EXPECT_EQ(ini.Read(K::PathImmMagazzino), dir.path() + QStringLiteral("/foto"));
    EXPECT_EQ(ini.Read(K::PathPdfFatture), dir.path() + QStringLiteral("/PDF/Fatture"));
    EXPECT_EQ(ini.Read(K::PathDati), dir.path() + QStringLiteral("/"));
    EXPECT_FALSE(QFile::exists(file()));  // reading creates nothing
}

TEST_F(SettingsTest, FileFoundWhateverItsCase) {
    writeBytes(file(QStringLiteral("velmaris.ini")), "[MENU]\r\nSTILE=2\r\n");
    // The name is asked for in another case than the one on disk. The write must go to the
    // existing file, since a second file beside it would split the settings. The last check means
    // something only on a file system that tells cases apart.
    TIni ini(file(QStringLiteral("VELMARIS.INI")));
    EXPECT_EQ(ini.ReadNumber(QStringLiteral("MENU"), QStringLiteral("STILE"), 4), Decimal(2));
    ASSERT_TRUE(ini.WriteNumber(QStringLiteral("MENU"), QStringLiteral("STILE"), 1));
    EXPECT_EQ(readBytes(file(QStringLiteral("velmaris.ini"))), "[MENU]\r\nSTILE=1\r\n");
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("VELMARIS.INI"))));
}

// --- writing

struct WriteCase {
    // Printed when the case fails, to tell which one it was.
    const char* what;
    // Contents of the file as raw bytes, so accented letters are in Windows-1252 here, whereas
    // section, key and value are given in UTF-8.
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// An irregular file on purpose: blanks round key and value, a section in mixed case, a comment and
// empty lines between sections. Rewriting it from parsed values would lose some of this, so
// comparing bytes shows whether a write left the rest alone.
const std::string kOdd =
    "; Velmaris settings\r\n"
    "\r\n"
    "[REPORT]\r\n"
    "  DESIGN  =   .F.   \r\n"
    "FR3=.T.\r\n"
    "; trailing comment\r\n"
    "\r\n"
    "[Menu]\r\n"
    "STILE=4\r\n"
    "\r\n"
    "[PATH]\r\n"
    "DATI=/srv/v/\r\n";

TEST_F(SettingsTest, WriteChangesOnlyItsKey) {
    // In the first case "  DESIGN  =   .F.   " becomes "  DESIGN  =   X": the text up to the value
    // keeps its blanks and the name its case, although "design" was asked for, while the blanks
    // after the old value go with it. New lines take the line end the file already uses, and CR LF
    // when it is empty.
    const WriteCase cases[] = {
        {"existing key: up to the value kept, line end kept", kOdd, "report", "design", "X",
         "; Velmaris settings\r\n\r\n[REPORT]\r\n  DESIGN  =   X\r\nFR3=.T.\r\n; trailing comment\r\n\r\n"
         "[Menu]\r\nSTILE=4\r\n\r\n[PATH]\r\nDATI=/srv/v/\r\n"},
        {"new key: after the last key of its section", kOdd, "REPORT", "NEW KEY", "1",
         "; Velmaris settings\r\n\r\n[REPORT]\r\n  DESIGN  =   .F.   \r\nFR3=.T.\r\nNEW KEY=1\r\n"
         "; trailing comment\r\n\r\n[Menu]\r\nSTILE=4\r\n\r\n[PATH]\r\nDATI=/srv/v/\r\n"},
        {"new section: at the end", kOdd, "DATA_PRESENZE", "DATA INIZIO", "01/02/2011",
         kOdd + "[DATA_PRESENZE]\r\nDATA INIZIO=01/02/2011\r\n"},
        {"last line without its line end", "[A]\r\nX=1", "A", "Y", "2", "[A]\r\nX=1\r\nY=2\r\n"},
        {"last value without its line end", "[A]\r\nX=1", "A", "X", "22", "[A]\r\nX=22"},
        {"LF file: new lines take LF", "[A]\nX=1\n", "B", "Y", "2", "[A]\nX=1\n[B]\nY=2\n"},
        {"section without keys", "[A]\r\n\r\n[B]\r\n", "A", "K", "v", "[A]\r\nK=v\r\n\r\n[B]\r\n"},
        {"empty file", "", "A", "K", "v", "[A]\r\nK=v\r\n"},
        {"text: surrounding blanks go", "[A]\r\n", "A", "K", "  a b  ", "[A]\r\nK=a b\r\n"},
        {"text: Windows-1252, '?' for what it lacks", "", "A", "K", "Citt\xC3\xA0 \xE4\xB8\xAD",
         "[A]\r\nK=Citt\xE0 ?\r\n"},
        {"first occurrence changed", "[A]\r\nK=1\r\nK=2\r\n", "A", "K", "3", "[A]\r\nK=3\r\nK=2\r\n"},
    };
    for (const WriteCase& c : cases) {
        // Each case starts from its own contents and a new TIni, so nothing written by the case
        // before can affect it.
        writeBytes(file(), c.before);
        TIni ini(file());
        EXPECT_TRUE(ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                    QString::fromUtf8(c.value)))
            << c.what;
        EXPECT_EQ(readBytes(file()), c.after) << c.what;
    }
}

TEST_F(SettingsTest, EachKindIsWrittenAsTheFileSays) {
    // The file does not exist yet. The first write has to create it together with the section, and
    // the later ones add their keys below in the order of the calls.
    TIni ini(file());
    const QString s = QStringLiteral("S");
    ASSERT_TRUE(ini.WriteBool(s, QStringLiteral("L1"), true));
    ASSERT_TRUE(ini.WriteBool(s, QStringLiteral("L2"), false));
    // The trailing zero is not kept: 1.50 is written as 1.5.
    ASSERT_TRUE(ini.WriteNumber(s, QStringLiteral("N1"), *Decimal::parse("1.50")));
    ASSERT_TRUE(ini.WriteNumber(s, QStringLiteral("N2"), *Decimal::parse("-0.25")));
    ASSERT_TRUE(ini.WriteNumber(s, QStringLiteral("N3"), 4));
    ASSERT_TRUE(ini.WriteDate(s, QStringLiteral("D1"), QDate(2011, 2, 1)));
    // A null date is written as an empty value, not left out. The key is then present, so reading
    // it back gives the null date and not the default.
    ASSERT_TRUE(ini.WriteDate(s, QStringLiteral("D2"), QDate()));
    // A QTime is written with two digits in each part, while the text in the next call goes in as
    // it stands.
    ASSERT_TRUE(ini.WriteTime(s, QStringLiteral("T1"), QTime(7, 5, 9)));
    ASSERT_TRUE(ini.WriteTime(s, QStringLiteral("T2"), QStringLiteral("07:45:00")));
    EXPECT_EQ(readBytes(file()),
              "[S]\r\nL1=.T.\r\nL2=.F.\r\nN1=1.5\r\nN2=-0.25\r\nN3=4\r\nD1=01/02/2011\r\nD2=\r\n"
              "T1=07:05:09\r\nT2=07:45:00\r\n");
    // and each reads back as written
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("L1"), false));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("L2"), true));
    EXPECT_EQ(ini.ReadNumber(s, QStringLiteral("N2"), 0), *Decimal::parse("-0.25"));
    EXPECT_EQ(ini.ReadDate(s, QStringLiteral("D1"), {}), QDate(2011, 2, 1));
    // The default is a real date, so a null result shows that the empty value was found.
    EXPECT_TRUE(ini.ReadDate(s, QStringLiteral("D2"), QDate(2000, 1, 1)).isNull());
}

TEST_F(SettingsTest, RefusesWhatWouldNotReadBack) {
    writeBytes(file(), kOdd);
    TIni ini(file());
    const QString s = QStringLiteral("REPORT");
    // The line break would split the value in two, and its second half would be read as the start
    // of a section [X].
    EXPECT_FALSE(ini.WriteString(s, QStringLiteral("DESIGN"), QStringLiteral("a\r\n[X]")));
    // A line is divided at its first "=", so this would read back as key "A" with the value "B=1".
    EXPECT_FALSE(ini.WriteString(s, QStringLiteral("A=B"), QStringLiteral("1")));
    EXPECT_FALSE(ini.WriteString(s, QStringLiteral(""), QStringLiteral("1")));
    // The "]" would end the section name early, leaving a section "A".
    EXPECT_FALSE(ini.WriteString(QStringLiteral("A]B"), QStringLiteral("K"), QStringLiteral("1")));
    // A refused write must not touch the file, not even by normalising its blanks or line ends.
    EXPECT_EQ(readBytes(file()), kOdd);
}

// Runs `body` in a child process; its result is the child's.
template <class F>
bool inChild(F body) {
    pid_t pid = ::fork();
    // _exit() ends the child without running destructors, so its copy of the fixture does not
    // delete the temporary folder the parent still uses, and the child does not go on with the
    // remaining tests.
    if (pid == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as false, like one whose body returned false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsTest, TwoProcessesWritingAtOnceBothKeepTheirKeys) {
    writeBytes(file(), kOdd);
    constexpr int kKeys = 40;
    // The pipe serves as a starting gate. No byte is ever sent; the children wait for the end of
    // file, which comes when the last copy of the write end is closed. That is why each child
    // closes its own copy first and the parent closes its copy last.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            ::close(go[1]);
            char b;
            // End of file returns 0, which is the signal to start. The exit codes tell a failed
            // start, 3, from a failed write, 2.
            if (::read(go[0], &b, 1) != 0) ::_exit(3);  // waits until the parent lets both go
            TIni ini(file());
            // One child adds to a section that exists, the other has to create its own, so both
            // ways of inserting lines compete for the same file. If one wrote back an old copy,
            // keys of the other would be lost.
            const QString section = c == 0 ? QStringLiteral("REPORT") : QStringLiteral("PEER");
            for (int i = 0; i < kKeys; ++i)
                if (!ini.WriteNumber(section, QStringLiteral("K%1_%2").arg(c).arg(i), i)) ::_exit(2);
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(go[1]);  // both start now
    // Waits for both children before reading the file; EXPECT and not ASSERT, so that the second
    // is still collected when the first has failed.
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TIni ini(file());
    // The values run from 0 to 39, so the default -1 can only mean that a key was lost.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(ini.ReadNumber(c == 0 ? QStringLiteral("REPORT") : QStringLiteral("PEER"),
                                     QStringLiteral("K%1_%2").arg(c).arg(i), -1),
                      Decimal(i))
                << c << " " << i;
    // Without the new lines, the file is what it was.
    std::string kept;
    // Splitting at "\n" leaves the "\r" on each line, so the empty lines of kOdd arrive as "\r"
    // and are kept. The piece after the last line end is truly empty and is dropped, since adding
    // "\n" to it would make a line too many.
    for (const QByteArray& line : QByteArray::fromStdString(readBytes(file())).split('\n'))
        if (!line.isEmpty() && !line.startsWith("K0_") && !line.startsWith("K1_") &&
            !line.startsWith("[PEER]"))
            kept += line.toStdString() + "\n";
    EXPECT_EQ(kept, kOdd);
    // No temporary file left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // the file and its lock
}

TEST_F(SettingsTest, WriteIntoReadOnlyFolderFailsAndLeavesTheFile) {
    writeBytes(file(), kOdd);
    ::chmod(dir.path().toLocal8Bit().constData(), 0555);
    ::chmod(file().toLocal8Bit().constData(), 0644);
    // Root writes anywhere: the attempt runs as an unprivileged user then.
    const bool wrote = inChild([&] {
        // When the change of user fails, this reports a write, so the test fails instead of
        // testing nothing as root.
        if (::geteuid() == 0 && ::setuid(65534) != 0) return true;
        TIni ini(file());
        // Tries an existing key and a new section; success of either one counts as a write.
        return ini.WriteBool(QStringLiteral("REPORT"), QStringLiteral("DESIGN"), true) ||
               ini.WriteBool(QStringLiteral("NEW"), QStringLiteral("KEY"), true);
    });
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(readBytes(file()), kOdd);
    // Just the settings file: the failed attempts may leave neither a lock nor a temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SettingsTest, ReadOnlyFileIsNotReplaced) {
    // Here the folder is writable and the file is not. Replacing a file by renaming another over
    // it needs write permission on the folder alone, so the system would allow it; the refusal has
    // to come from looking at the file's own mode.
    writeBytes(file(), kOdd);
    ::chmod(dir.path().toLocal8Bit().constData(), 0777);
    ::chmod(file().toLocal8Bit().constData(), 0444);
    const bool wrote = inChild([&] {
        if (::geteuid() == 0 && ::setuid(65534) != 0) return true;
        // Same convention as above: true means that the write went through.
        return TIni(file()).WriteBool(QStringLiteral("REPORT"), QStringLiteral("DESIGN"), true);
    });
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(readBytes(file()), kOdd);
}

// --- text at the boundary

TEST(Codec, EveryWindows1252ByteRoundTrips) {
    std::string all;
    // The counter is an int because a char could not hold 256, so the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const QString text = kit::fromTable(all);
    // One character for each byte, so that positions in the text below equal byte values.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(kit::toTable(text), all);
    // A few that differ from Latin-1, and the ones that match it.
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x8A], QChar(0x0160));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    // Windows-1252 assigns nothing to 0x81. It maps to the code point of the same number and not
    // to a replacement character, which lets the byte survive the round trip.
    EXPECT_EQ(text[0x81], QChar(0x0081));
    EXPECT_EQ(text[0xE0], QChar(0x00E0));
    // From 0xA0 up the code page agrees with Latin-1, so the character's code equals the byte.
    for (int b = 0xA0; b < 256; ++b) EXPECT_EQ(text[b].unicode(), b);
    // What the code page lacks becomes one '?' per character, beyond the BMP too.
    EXPECT_EQ(kit::toTable(QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80\xC4\x80")), "???");
    // The trade mark sign lies far above 0xFF in Unicode but has a place in the code page, so it
    // becomes the byte 0x99 and not "?".
    EXPECT_EQ(kit::toTable(QString(QChar(0x2122))), "\x99");
}

}  // namespace
