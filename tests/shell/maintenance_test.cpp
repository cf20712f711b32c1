// Archive maintenance: the backup read back with unzip, a backup that cannot
// read a file leaving the earlier archive as it was, the pack and the clear
// over their lists with tables held by another process, and the clear's
// confirmation password.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/controls.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "shell/maintenance.h"
#include "shell/secrets.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/programs.h"
#include "support/qt_files.h"
#include "support/workstation.h"
#include "xbase/table.h"

namespace {

using shell::Backup;
using shell::CancellaArchivi;
using shell::Compatta;

// Where each listed table lives in the test installation: the folder and
// file names in another letter case than the lists spell them.
QString onDisk(const char* listed) {
    QString t = QString::fromLatin1(listed);
    // For example "Dati\MOVIME" becomes "Dati/MOVIME.Dbf". Where file names are case-sensitive,
    // the program finds these tables only if it looks them up without regard to case.
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = t.section(QLatin1Char('/'), 0, 0);
    const QString name = t.section(QLatin1Char('/'), 1);
    const QString f = folder.left(1).toUpper() + folder.mid(1).toLower();
    return f + QLatin1Char('/') + name + QStringLiteral(".Dbf");
}

// Five records A1..A5 with a memo each; A2 and A4 deleted.
void writeTable(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    // The table library takes the path as bytes, so it is encoded the way Qt encodes file names.
    const std::string p = QFile::encodeName(path).toStdString();
    // The memo field gives each table a second file beside it, which the backup must also take and
    // the pack must keep in step.
    xbase::Table::create(p, {{"CODICE", 'C', 10}, {"NOTE", 'M'}});
    auto t = xbase::Table::open(p, xbase::OpenOptions{false, false});
    for (int i = 1; i <= 5; ++i) {
        xbase::Record r = t->blankRecord();
        r.set("CODICE", xbase::Value("A" + std::to_string(i)));
        // The number at the start ties a memo to its record, so a pack that mixed up the memos
        // would show when codes and memos are read back side by side.
        r.set("NOTE", xbase::Value("nota " + std::to_string(i) + std::string(600, 'x')));
        t->append(r);
    }
    t->setShowDeleted(true);
    // Deleting only marks a record, so number 4 is still A4 after number 2 is deleted, and the
    // file still holds five.
    for (uint32_t n : {2u, 4u}) {
        t->goTo(n);
        t->deleteRecord();
    }
}

// The two counts tell a marked record from a removed one: a fresh table has 5 in the file and 3
// live, a packed one 3 and 3, a cleared one 0.
struct Rows {
    uint32_t inFile = 0;                 // deleted ones too
    std::vector<std::string> live;       // codes of the records not deleted, in order
    std::vector<std::string> memos;
};

Rows readTable(const QString& path) {
    Rows rows;
    auto t = xbase::Table::open(QFile::encodeName(path).toStdString(), xbase::OpenOptions{true, true});
    rows.inFile = t->recordCount();
    for (t->goTop(); !t->eof(); t->skip()) {
        // Both texts are cut to the part that identifies the record: "A1" without the field's
        // padding, "nota 1" without the long tail.
        rows.live.push_back(t->get("CODICE").text().substr(0, 2));
        rows.memos.push_back(t->get("NOTE").text().substr(0, 6));
    }
    return rows;
}

// Each test gets its own program folder under a temporary one, filled either with every table of
// the pack list or with a small mixed set of files. The forms run for real; only their message
// boxes and save dialogs are answered from a script, and what they did is judged from the files on
// disk. Tests that run several attempts empty boxes_.shown between them, since texts() gathers
// every box so far.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.filePath(QStringLiteral("Velmaris"));
        QDir().mkpath(root_);
        cpath_.start(root_);
    }
    QString path(const QString& rel) const { return root_ + QLatin1Char('/') + rel; }
    void everyTable() {
        // The pack list also serves the clear tests: it holds the tables the clear must leave
        // alone as well as those it empties.
        for (const char* t : shell::PackList()) writeTable(path(onDisk(t)));
    }
    // A small installation: tables, texts, a file without an extension, a
    // hidden one, a deeper folder and a name with an accent.
    void smallInstallation() {
        writeTable(path(QStringLiteral("Dati/ANAGRA.DBF")));
        writeTable(path(QStringLiteral("Ddt/RigheDdt.dbf")));
        support::writeFile(path(QStringLiteral("Velmaris.Ini")), "[REPORT]\r\nDESIGN=.F.\r\n");
        support::writeFile(path(QStringLiteral("LEGGIMI")), "senza estensione\n");
        support::writeFile(path(QStringLiteral(".nascosto")), "x");
        support::writeFile(path(QStringLiteral("Tracciati/mailprev.txt")), QByteArray(5000, 'a'));
        // The length is given because the data has a zero byte in the middle: four characters and
        // three bytes make 7, where a plain C string would end after "%PDF".
        support::writeFile(path(QStringLiteral("PDF/Preventivi/2024/P1 rev.pdf")), QByteArray("%PDF\x00\x01\xff", 7));
        support::writeFile(path(QStringLiteral("Foto/perizia_è.bmp")), QByteArray(3000, '\x7f'));
        QDir().mkpath(path(QStringLiteral("Indici")));  // an empty folder holds no entry
    }
    // Every file under the program folder, relative.
    std::set<QString> filesOnDisk() const {
        std::set<QString> out;
        // Hidden brings in ".nascosto"; without it the expected set would lack a file that the
        // backup does take.
        QDirIterator it(root_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) out.insert(QDir(root_).relativeFilePath(it.next()));
        return out;
    }
    // Runs the backup form's button with `chosen` as the save dialog's answer.
    int backupTo(const QString& chosen, Backup::Outcome* outcome = nullptr) {
        // One answer for one dialog; an empty one counts as cancelled.
        dialogs.answers = {chosen};
        Backup f;
        EXPECT_TRUE(f.Show());
        f.BtnAvviaClick(f.oBtnAvvia);
        if (outcome) *outcome = f.outcome();
        // Copied here because the form is destroyed on return, and the tests want to see which
        // file it stopped at.
        lastField = f.oEdit1->text();
        // The modal result means something only once the form has closed, so -1 stands for a form
        // still open.
        return f.isVisible() ? -1 : f.nModalResult();
    }

    QTemporaryDir tmp_;
    QString root_;
    support::Cpath cpath_;
    support::ScriptedBoxes boxes_;
    support::ScriptedFileDialogs dialogs;  // the save dialog's answers; none left: cancelled
    QString lastField;
};

// --- backup ------------------------------------------------------------------------------

TEST(FileMask, WildcardsMatchWholeNamesWithoutRegardToCase) {
    // "*" matches any run of characters, and "*.*" really wants a dot, so "LEGGIMI" does not match
    // it. "?" stands for one character or none: "A?.TXT" takes "a.txt" and "ab.txt" but not
    // "abc.txt". Characters such as "[", "+" and "." stand for themselves, and letter case is
    // ignored for accented letters too.
    const struct {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "LEGGIMI", true},         {"*", "ANAGRA.DBF", true},      {"*", ".nascosto", true},
        {"*.*", "LEGGIMI", false},      {"*.dbf", "ANAGRA.DBF", true},  {"*.DBF", "righe.dbf.bak", false},
        {"A?.TXT", "a.txt", true},      {"A?.TXT", "ab.txt", true},     {"A?.TXT", "abc.txt", false},
        {"a.b", "axb", false},          {"[1]+(x).txt", "[1]+(x).TXT", true}, {"*è*", "PERIZIA_È.BMP", true},
        {"Bk*.zip", "xBk01.zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.name);
        EXPECT_EQ(shell::FileMask(QString::fromUtf8(c.mask)).matches(QString::fromUtf8(c.name)), c.match);
    }
}

TEST_F(MaintenanceTest, BackupNameAndFolder) {
    // Day, month, year, with zeros in front: 5 March 2012 gives 05032012.
    EXPECT_EQ(shell::BackupName(QDate(2012, 3, 5)), QStringLiteral("Bk05032012.zip"));
    // The folder lies beside the program folder, not in it, so an archive kept there is not packed
    // into the next backup.
    EXPECT_EQ(shell::BackupFolder(), tmp_.filePath(QStringLiteral("VLBackUp")));
}

TEST_F(MaintenanceTest, BackupOfASmallInstallationReadsBackFileByFile) {
    smallInstallation();
    // Taken before the backup runs; the label, the final message and the archive's contents are
    // all held against this one set.
    const std::set<QString> want = filesOnDisk();
    const QString n = QString::number(want.size());
    // Eight files are written by name, and the two tables bring a memo file each.
    ASSERT_GE(want.size(), 10u);  // the tables' memo files too
    {
        Backup f;
        ASSERT_TRUE(f.Show());
        EXPECT_EQ(f.oLabel2->text(), n + QStringLiteral(" Files da trattare"));
    }
    const QString archive = tmp_.filePath(QStringLiteral("VLBackUp/copia"));  // no extension: ".zip" is added
    ASSERT_EQ(backupTo(archive), kit::mrOk);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.asked[0].caption, QStringLiteral("Backup archivi"));
    EXPECT_EQ(dialogs.asked[0].dir,
              tmp_.filePath(QStringLiteral("VLBackUp/")) + shell::BackupName(QDate::currentDate()));
    EXPECT_EQ(dialogs.asked[0].filter, QStringLiteral("ZIP (*.zip)"));
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Backup eseguito correttamente\nTotale file compressi ") + n});
    const QString zip = archive + QStringLiteral(".zip");
    ASSERT_TRUE(QFileInfo::exists(zip));
    // The finished archive is alone in the folder, so no working file was left beside it.
    EXPECT_EQ(QDir(tmp_.filePath(QStringLiteral("VLBackUp"))).entryList(QDir::Files), QStringList{"copia.zip"});

    // "-t" makes unzip read every entry and check its checksum, so zero means the whole archive is
    // readable.
    EXPECT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}).exitCode, 0);
    // Names and methods: "unzip -Z1" one name a line, "unzip -v" the method of each.
    QByteArray names, verbose;
    ASSERT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}, &names), 0);
    std::set<QString> got;
    // The output ends with a newline, which leaves an empty last piece after the split.
    for (const QByteArray& name : names.split('\n'))
        if (!name.isEmpty()) got.insert(QString::fromUtf8(name));
    // Comparing whole sets catches a file left out as well as an entry that should not be there.
    EXPECT_EQ(got, want);
    ASSERT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-v"), zip}, &verbose), 0);
    // Deflated at a middle level ("N": neither fast nor maximum).
    int deflated = 0;
    for (const QByteArray& line : verbose.split('\n')) {
        if (line.endsWith(".DBF") || line.endsWith(".dbf") || line.endsWith(".txt")) {
            EXPECT_TRUE(line.contains("Defl:N")) << line.toStdString();
            ++deflated;
        }
    }
    // The two tables and mailprev.txt. The count also guards the loop, which would pass without
    // checking anything if no line matched.
    EXPECT_EQ(deflated, 3);
    QByteArray listing;
    ASSERT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), zip}, &listing), 0);
    EXPECT_TRUE(listing.contains("Dati/ANAGRA.DBF"));
    EXPECT_FALSE(listing.contains(QFile::encodeName(root_)));  // paths relative to the program folder

    const QString out = tmp_.filePath(QStringLiteral("estratto"));
    ASSERT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), out}).exitCode, 0);
    // Compared byte by byte, so the zero byte in the PDF and the accented file name are covered as
    // well.
    for (const QString& rel : want) {
        SCOPED_TRACE(rel.toStdString());
        EXPECT_EQ(support::readAll(out + QLatin1Char('/') + rel), support::readAll(path(rel)));
    }
}

TEST_F(MaintenanceTest, ABackupThatCannotReadAFileLeavesTheEarlierArchiveAsItWas) {
    smallInstallation();
    const QString archive = tmp_.filePath(QStringLiteral("VLBackUp/Bk01012024.zip"));
    ASSERT_EQ(backupTo(archive), kit::mrOk);
    const QByteArray good = support::readAll(archive);
    ASSERT_FALSE(good.isEmpty());
    // A new file makes the next good archive differ from this one; otherwise the last comparison
    // could not tell a replaced archive from an old one.
    support::writeFile(path(QStringLiteral("Dati/nuovo.txt")), "dopo il primo backup");

    // Files the archive cannot take: a link to nothing, and a pipe (which must not hang it).
    const struct {
        const char* name;
        bool pipe;
    } cases[] = {{"Dati/rotto.dbf", false}, {"Ddt/coda", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = path(QString::fromLatin1(c.name));
        // A plain open of a pipe for reading would wait for a writer, and none ever comes here.
        if (c.pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/nessuno/niente.dbf", QFile::encodeName(bad).constData()), 0);
        // Only this attempt's message should be compared.
        boxes_.shown.clear();
        Backup::Outcome outcome{};
        EXPECT_EQ(backupTo(archive, &outcome), -1);  // the form stays open for another attempt
        EXPECT_EQ(outcome, Backup::Outcome::Failed);
        EXPECT_EQ(boxes_.texts(), QStringList{"Backup non eseguito"});
        EXPECT_EQ(lastField, QString::fromLatin1(c.name));  // the file it stopped at
        EXPECT_EQ(support::readAll(archive), good);
        EXPECT_EQ(QDir(tmp_.filePath(QStringLiteral("VLBackUp"))).entryList(QDir::Files),
                  QStringList{"Bk01012024.zip"});  // no half-written archive left behind
        // Removes the link or the pipe itself, so that the next case, and the good backup at the
        // end, do not stop at this one.
        QFile::remove(bad);
    }
    // Once the file is gone the same form's next attempt replaces the archive.
    boxes_.shown.clear();
    ASSERT_EQ(backupTo(archive), kit::mrOk);
    EXPECT_NE(support::readAll(archive), good);
    QByteArray names;
    ASSERT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &names), 0);
    EXPECT_TRUE(names.contains("Dati/nuovo.txt"));
}

TEST_F(MaintenanceTest, CancellingTheSaveDialogClosesTheFormAndWritesNothing) {
    smallInstallation();
    Backup::Outcome outcome{};
    // The null text is the dialog's answer for a cancel; the form closes, unlike after a failed
    // backup, when it stays open.
    EXPECT_EQ(backupTo(QString(), &outcome), kit::mrCancel);
    EXPECT_EQ(outcome, Backup::Outcome::NotRun);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(QDir(tmp_.filePath(QStringLiteral("VLBackUp"))).entryList(QDir::Files).isEmpty());
}

// --- pack ---------------------------------------------------------------------------------

TEST_F(MaintenanceTest, PackRemovesExactlyTheDeletedRecordsOfEveryListedTable) {
    everyTable();
    // With five records still in the file at the end, this table shows that the pack follows its
    // list and not the folder's contents.
    writeTable(path(QStringLiteral("Dati/Servizio.dbf")));  // not in the list
    Compatta f;
    f.ShowModal();
    EXPECT_EQ(boxes_.texts(), QStringList{"Archivi compattati con successo!\n37 File trattati"});
    EXPECT_EQ(boxes_.shown.at(0).caption, QStringLiteral("Velmaris"));
    // The bar runs over the whole list and must end full, one step for each of the 37 tables.
    EXPECT_EQ(f.oProgressBar1->maximum(), 37);
    EXPECT_EQ(f.oProgressBar1->value(), 37);
    for (const char* t : shell::PackList()) {
        SCOPED_TRACE(t);
        const Rows r = readTable(path(onDisk(t)));
        // Five records less the two deleted ones; the next two checks show that the right ones
        // went, in order and with their own memos.
        EXPECT_EQ(r.inFile, 3u);
        EXPECT_EQ(r.live, (std::vector<std::string>{"A1", "A3", "A5"}));
        EXPECT_EQ(r.memos, (std::vector<std::string>{"nota 1", "nota 3", "nota 5"}));
    }
    EXPECT_EQ(readTable(path(QStringLiteral("Dati/Servizio.dbf"))).inFile, 5u);
}

// A new installation has no job-order row table; any other listed table missing is told.
TEST_F(MaintenanceTest, PackWithoutTheOldJobRowTableSucceedsAndAnotherMissingTableIsTold) {
    everyTable();
    ASSERT_TRUE(QFile::remove(path(onDisk("Commesse\\RigComm"))));
    {
        Compatta f;
        f.ShowModal();
        // One table fewer is counted, 36 instead of 37, yet the result is still a success and the
        // missing table is not mentioned.
        EXPECT_EQ(boxes_.texts(), QStringList{"Archivi compattati con successo!\n36 File trattati"});
    }
    boxes_.shown.clear();
    ASSERT_TRUE(QFile::remove(path(onDisk("Dati\\CatMer"))));
    {
        Compatta f;
        f.ShowModal();
        // Both tables are missing now, so 35 are counted, but only the second is named. The name
        // is shown as the list spells it, with the backslash.
        EXPECT_EQ(boxes_.texts(), QStringList{"Compattazione non completata!\n35 File trattati\n"
                                              "Archivi non trattati:\n"
                                              "Dati\\CatMer: Archivio mancante"});
    }
    // The clear follows the same rule over its own list: two tables are not processed, but only
    // one is reported as skipped.
    const shell::MaintenanceResult cleared = shell::ClearTables(root_, shell::ClearList(), {});
    EXPECT_EQ(cleared.processed, static_cast<int>(shell::ClearList().size()) - 2);
    ASSERT_EQ(cleared.skipped.size(), 1u);
    EXPECT_EQ(cleared.skipped[0].table, QStringLiteral("Dati\\CatMer"));
}

TEST_F(MaintenanceTest, PackLeavesATableAnotherProcessHoldsOpenAndDoesNotCountIt) {
    everyTable();
    const QString held = path(onDisk("Dati\\MOVIME"));
    // The bytes are kept because a record count alone would not show a table that had been
    // rewritten with the same contents.
    const QByteArray before = support::readAll(held);
    const auto peer = support::holdOpen(QFile::encodeName(held).toStdString(), true);  // open shared
    ASSERT_TRUE(peer);
    Compatta f;
    f.ShowModal();
    // The byte tells the other process to finish, and join() gives its exit code. It is let go
    // before the tables are read back below.
    peer->send('x');
    EXPECT_EQ(peer->join(), 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::Alert);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Compattazione non completata!\n36 File trattati\n"
                                                   "Archivi non trattati:\n"
                                                   "Dati\\MOVIME: Archivio in uso da altro Utente"));
    EXPECT_EQ(support::readAll(held), before);
    // One held table does not stop the pack: the others are still packed down to three records.
    // The clear behaves differently and does nothing at all in that case.
    EXPECT_EQ(readTable(path(onDisk("Dati\\ANAGRA"))).inFile, 3u);
    EXPECT_EQ(readTable(path(onDisk("Dati\\Iva"))).inFile, 3u);
}

// --- clear ---------------------------------------------------------------------------------

class ClearTest : public MaintenanceTest {
protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        // The password has to be stored before any form asks for it, and only after the base SetUp
        // has made the folder it is stored in.
        ASSERT_TRUE(shell::writeDeleteAllSecret(root_, kPassword));
        everyTable();
    }
    // Opens the form, says yes to the first question, and leaves the
    // password edit with `typed`. The backup form, when it opens, is run by
    // `onBackup`; without one its save dialog is cancelled.
    void clearWith(const QString& typed, const std::function<void(Backup&)>& onBackup = {}) {
        CancellaArchivi f;
        ASSERT_TRUE(f.Show());
        // The question comes up while events are processed after the form is shown, so nothing can
        // be checked before this.
        QApplication::processEvents();
        // Exactly one box is expected, so a test that calls this more than once must empty
        // boxes_.shown first.
        ASSERT_EQ(boxes_.texts(), QStringList{"Confermi la cancellazione?"});
        EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("ATTENZIONE!!..Tutti i dati verranno persi!!"));
        f.oEdit1->setText(typed);
        // Waits for the backup form to be running modally, then works it.
        QTimer poll;
        poll.setInterval(5);
        // Edit1Exit does not return while the backup form is open, so the form can be worked only
        // from a timer that fires inside its modal loop.
        QObject::connect(&poll, &QTimer::timeout, [this, &poll, onBackup] {
            auto* b = qobject_cast<Backup*>(QApplication::activeModalWidget());
            // With a wrong password the backup form never appears; the timer then goes on finding
            // nothing until it is destroyed on return.
            if (!b) return;
            // Stopped before the form is worked, since a tick during the click could find the same
            // form and start it a second time.
            poll.stop();
            backupOpened = true;
            if (onBackup)
                onBackup(*b);
            else
                b->BtnAvviaClick(b->oBtnAvvia);  // the dialog answers "": cancelled
        });
        poll.start();
        // The handler is called directly instead of moving the focus; the last test goes the real
        // way, with the Tab key.
        f.Edit1Exit(f.oEdit1);
        // The form may close only after further events. The rounds are limited, 200 of about 10 ms
        // at most, so a form that stays open fails the check below instead of hanging the test.
        for (int i = 0; i < 200 && f.isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(f.oEdit1->text().isEmpty());  // the typed password does not stay in the form
    }
    // Five records means neither cleared (0) nor packed (3).
    bool untouched(const char* table) { return readTable(path(onDisk(table))).inFile == 5u; }

    static inline const QString kPassword = QStringLiteral("Cancella-2011");
    bool backupOpened = false;
};

TEST_F(ClearTest, AWrongOrPartialPasswordClearsNothing) {
    // Nothing, a part, one character short, a blank at the end, another letter case and one
    // character too many: the password must match exactly and is not trimmed.
    for (const char* typed : {"", "Cancella", "Cancella-201", "Cancella-2011 ", "cancella-2011", "Cancella-20111"}) {
        SCOPED_TRACE(typed);
        boxes_.shown.clear();
        clearWith(QString::fromLatin1(typed));
        EXPECT_EQ(boxes_.texts(), (QStringList{"Confermi la cancellazione?", "PassWord errata!!"}));
        // The password is checked before the backup is offered, so a wrong one gets no further
        // than its message.
        EXPECT_FALSE(backupOpened);
        for (const char* t : shell::PackList()) EXPECT_TRUE(untouched(t)) << t;
    }
}

TEST_F(ClearTest, NoToTheFirstQuestionClosesTheForm) {
    // The scripted answers are 0 for no and 1 for yes.
    boxes_.answer(0);
    CancellaArchivi f;
    ASSERT_TRUE(f.Show());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(boxes_.texts(), QStringList{"Confermi la cancellazione?"});
    EXPECT_TRUE(untouched("Dati\\Operat"));
}

TEST_F(ClearTest, TheRightPasswordEmptiesTheListButKeepsHolidaysAndVatCodes) {
    boxes_.answer(1);  // "Confermi la cancellazione?"
    // Answers are used in the order the questions come, so this one belongs to the second box.
    boxes_.answer(0);  // no to the backup advice: the backup form opens all the same
    clearWith(kPassword);
    EXPECT_TRUE(backupOpened);
    // The backup's save dialog is cancelled here and the clear still goes ahead; only a backup
    // that was tried and failed stops it, as the next test shows. The 35 tables are the 37 of the
    // pack list without the two checked at the end.
    EXPECT_EQ(boxes_.texts(), (QStringList{"Confermi la cancellazione?",
                                           "Prima della cancellazione definitiva si consiglia di effettuare un backup",
                                           "Archivi cancellati con successo!\n35 File trattati"}));
    EXPECT_EQ(boxes_.shown.back().caption, QStringLiteral("Velmaris"));
    // The count includes deleted records, so zero means the records are gone from the file and not
    // merely marked.
    for (const char* t : shell::ClearList()) EXPECT_EQ(readTable(path(onDisk(t))).inFile, 0u) << t;
    EXPECT_TRUE(untouched("Dipend\\Festivita"));
    EXPECT_TRUE(untouched("Dati\\Iva"));
}

TEST_F(ClearTest, AFailedBackupStopsTheClear) {
    ::symlink("/nessuno/niente", QFile::encodeName(path(QStringLiteral("Dati/rotto"))).constData());
    // A usable file name is given, so the backup really starts and fails on the dangling link
    // instead of counting as cancelled.
    dialogs.answers = {tmp_.filePath(QStringLiteral("VLBackUp/prima.zip"))};
    clearWith(kPassword, [](Backup& b) {
        b.BtnAvviaClick(b.oBtnAvvia);  // fails and stays open
        b.reject();                    // the user closes it
    });
    EXPECT_EQ(boxes_.texts(), (QStringList{"Confermi la cancellazione?",
                                           "Prima della cancellazione definitiva si consiglia di effettuare un backup",
                                           "Backup non eseguito", "Cancellazione non eseguita: il backup non è riuscito"}));
    // The backup comes before the first table is touched, so its failure leaves every table with
    // all five records.
    for (const char* t : shell::PackList()) EXPECT_TRUE(untouched(t)) << t;
}

TEST_F(ClearTest, AGoodBackupComesFirstThenTheClear) {
    const QString archive = tmp_.filePath(QStringLiteral("VLBackUp/prima.zip"));
    dialogs.answers = {archive};
    clearWith(kPassword, [](Backup& b) { b.BtnAvviaClick(b.oBtnAvvia); });
    // The order of the boxes shows the order of the work: two questions, the backup's success,
    // then the clear's.
    EXPECT_EQ(boxes_.texts().size(), 4);
    EXPECT_TRUE(boxes_.texts().at(2).startsWith(QStringLiteral("Backup eseguito correttamente")));
    EXPECT_EQ(boxes_.texts().at(3), QStringLiteral("Archivi cancellati con successo!\n35 File trattati"));
    QByteArray names;
    ASSERT_EQ(support::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &names), 0);
    // The archive holds the table that the next check finds empty.
    EXPECT_TRUE(names.contains("Dati/Operat.Dbf"));
    EXPECT_EQ(readTable(path(onDisk("Dati\\Operat"))).inFile, 0u);
}

TEST_F(ClearTest, ATableHeldByAnotherProcessStopsTheClearBeforeItBegins) {
    const QString held = path(onDisk("Ddt\\DdtDli"));
    const auto peer = support::holdOpen(QFile::encodeName(held).toStdString(), true);  // open shared
    ASSERT_TRUE(peer);
    // The backup is cancelled, which does not stop the clear, so what stops it here is the held
    // table.
    clearWith(kPassword);
    peer->send('x');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_EQ(boxes_.texts().back(),
              QStringLiteral("Cancellazione non eseguita!\nArchivi non trattati:\nDdt\\DdtDli: Archivio in uso da altro Utente"));
    // Tables that nobody holds are untouched too: the clear is all or nothing, where the pack
    // skips the held table and goes on.
    for (const char* t : shell::PackList()) EXPECT_TRUE(untouched(t)) << t;
}

TEST_F(ClearTest, LeavingThePasswordWithTabRunsTheCheck) {
    CancellaArchivi f;
    ASSERT_TRUE(f.Show());
    // Qt gives the focus only within an active window, and on the offscreen platform there is no
    // user to activate one.
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    // Without the focus in the password edit, the Tab key would not count as leaving it.
    ASSERT_EQ(QApplication::focusWidget(), f.oEdit1);
    f.oEdit1->setText(QStringLiteral("sbagliata"));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent delivers the key at once; the rounds after it let through whatever the change of
    // focus has posted.
    QApplication::sendEvent(f.oEdit1, &tab);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(boxes_.texts(), (QStringList{"Confermi la cancellazione?", "PassWord errata!!"}));
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
