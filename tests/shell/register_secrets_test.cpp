// The operator-register gate and the delete-all confirmation password: what
// the installer writes for them, and how they are matched.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "shell/secrets.h"
#include "support/installation.h"
#include "support/programs.h"
#include "support/qt_files.h"

namespace {

// The name holds a blank and capitals and the register password an accented letter, so a
// comparison that trims, folds case or drops accents would show up in the tests below.
const QString kRegisterName = QStringLiteral("Capo Ufficio");
const QString kRegisterPassword = QStringLiteral("Chiàve-9");
const QString kDeletePassword = QStringLiteral("Cancella!7");

using Outcome = support::InstallOutcome;
using support::runInstaller;

// The password is a lower-case "a", which lets a later test type "A" as well and tell the
// administrator's check from the exact ones used for the other secrets.
QStringList admin() {
    return {QStringLiteral("--admin-name"), QStringLiteral("admin"), QStringLiteral("--admin-password"),
            QStringLiteral("a")};
}
// Appends to the temporary list that admin() returns, each option followed by its value, so a run
// with this list sets the administrator and all three other secrets at once.
QStringList allSecrets() {
    return admin() << QStringLiteral("--register-name") << kRegisterName << QStringLiteral("--register-password")
                   << kRegisterPassword << QStringLiteral("--delete-password") << kDeletePassword;
}

// Exact and whole: no other case, no part, nothing more, no blanks.
TEST(RegisterSecrets, MatchOnlyTheWholeExactText) {
    QTemporaryDir tmp;
    // The write functions are given a folder, but the match functions get just the typed text. The
    // folder they read comes from this object, so it has to live until the last match of the test.
    support::Cpath cpath(tmp.path());
    // Fatal on failure, because with nothing stored the rows that expect false below would pass
    // without proving anything.
    ASSERT_TRUE(shell::writeRegisterSecrets(tmp.path(), kRegisterName, kRegisterPassword));
    ASSERT_TRUE(shell::writeDeleteAllSecret(tmp.path(), kDeletePassword));
    const std::pair<const char*, bool> names[] = {
        {"Capo Ufficio", true}, {"capo ufficio", false}, {"CAPO UFFICIO", false}, {"Capo", false},
        {"Capo Ufficio ", false}, {" Capo Ufficio", false}, {"Capo Ufficio2", false}, {"", false}};
    for (const auto& [typed, ok] : names)
        EXPECT_EQ(shell::registerNameMatches(QString::fromUtf8(typed)), ok) << typed;
    // "Chiave-9" differs from the stored password in the accent alone, and "Chiàve-99" adds one
    // character to it. The texts are UTF-8 bytes, hence fromUtf8 before the comparison.
    const std::pair<const char*, bool> passwords[] = {
        {"Chiàve-9", true}, {"chiàve-9", false}, {"Chiave-9", false}, {"Chiàve", false}, {"Chiàve-99", false},
        {"", false}};
    for (const auto& [typed, ok] : passwords)
        EXPECT_EQ(shell::registerPasswordMatches(QString::fromUtf8(typed)), ok) << typed;
    // The first letters of the confirmation password, or more after it, are not it.
    const std::pair<const char*, bool> confirmations[] = {
        {"Cancella!7", true}, {"Cancella", false}, {"C", false}, {"Cancella!7 e altro", false},
        {"cancella!7", false}, {"", false}};
    for (const auto& [typed, ok] : confirmations)
        EXPECT_EQ(shell::deleteAllPasswordMatches(QString::fromUtf8(typed)), ok) << typed;
    // Each secret is its own.
    EXPECT_FALSE(shell::registerPasswordMatches(kDeletePassword));
    EXPECT_FALSE(shell::deleteAllPasswordMatches(kRegisterPassword));
    // No administrator password was written in this folder, so the check has to answer false
    // rather than fall back on the register's secret.
    EXPECT_FALSE(shell::adminPasswordMatches(kRegisterPassword));
}

TEST(RegisterSecrets, NothingMatchesWhenTheyWereNeverSet) {
    QTemporaryDir tmp;
    support::Cpath cpath(tmp.path());
    EXPECT_FALSE(shell::hasRegisterSecrets(tmp.path()));
    EXPECT_FALSE(shell::hasDeleteAllSecret(tmp.path()));
    // A null text against a secret that was not set is the trap here: two empty values must not
    // count as equal, or an installation without secrets would open on an empty entry.
    EXPECT_FALSE(shell::registerNameMatches(QString()));
    EXPECT_FALSE(shell::deleteAllPasswordMatches(QString()));
    // A name of two blanks counts as empty, and so does a null password. The writers answer false,
    // and the two checks after them show that a refused call left nothing behind.
    EXPECT_FALSE(shell::writeRegisterSecrets(tmp.path(), QStringLiteral("  "), QStringLiteral("x")));
    EXPECT_FALSE(shell::writeRegisterSecrets(tmp.path(), QStringLiteral("capo"), QString()));
    EXPECT_FALSE(shell::writeDeleteAllSecret(tmp.path(), QString()));
    EXPECT_FALSE(shell::hasRegisterSecrets(tmp.path()));
    EXPECT_FALSE(shell::hasDeleteAllSecret(tmp.path()));
    // The administrator's setting opens neither.
    ASSERT_TRUE(shell::writeAdminSecrets(tmp.path(), kRegisterName, kRegisterPassword));
    EXPECT_FALSE(shell::registerNameMatches(kRegisterName));
    EXPECT_FALSE(shell::registerPasswordMatches(kRegisterPassword));
}

TEST(RegisterSecrets, TheInstallerStoresThemHashedAndKeepsThemOnASecondRun) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("inst"));
    const Outcome first = runInstaller(QStringList{dir} << allSecrets());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Read as raw bytes, so that the search below covers the whole file and not just the keys a
    // settings reader would return.
    const QByteArray file = support::readAll(kit::ResolvePath(dir, QStringLiteral("Installazione.ini")));
    for (const QString& secret : {kRegisterName, kRegisterPassword, kDeletePassword}) {
        EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
        // The accented letter has different bytes in different encodings. Searching the UTF-8 form
        // alone could miss a password stored in the form toTable gives, so both are looked for.
        EXPECT_FALSE(file.contains(QByteArray::fromStdString(kit::toTable(secret)))) << secret.toStdString();
        EXPECT_FALSE(first.out.contains(secret) || first.err.contains(secret));
    }
    support::Cpath cpath(dir);
    EXPECT_TRUE(shell::registerNameMatches(kRegisterName));
    EXPECT_TRUE(shell::registerPasswordMatches(kRegisterPassword));
    EXPECT_TRUE(shell::deleteAllPasswordMatches(kDeletePassword));
    // The first five letters, "Cance", must fail against the stored hash just as a prefix does in
    // the test above.
    EXPECT_FALSE(shell::deleteAllPasswordMatches(kDeletePassword.left(5)));

    // No options: everything stays.
    const Outcome again = runInstaller({dir});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(shell::registerPasswordMatches(kRegisterPassword));
    EXPECT_TRUE(shell::deleteAllPasswordMatches(kDeletePassword));
    // Installed as "a" and typed as "A": the administrator's password ignores case, unlike the
    // register and delete passwords.
    EXPECT_TRUE(shell::adminPasswordMatches(QStringLiteral("A")));

    // One option: only that secret changes.
    const Outcome change = runInstaller({dir, QStringLiteral("--delete-password"), QStringLiteral("altra")});
    ASSERT_EQ(change.exitCode, 0) << change.err.toStdString();
    EXPECT_TRUE(shell::deleteAllPasswordMatches(QStringLiteral("altra")));
    // The new password replaces the old one and is not kept beside it.
    EXPECT_FALSE(shell::deleteAllPasswordMatches(kDeletePassword));
    EXPECT_TRUE(shell::registerPasswordMatches(kRegisterPassword));
    EXPECT_TRUE(shell::adminPasswordMatches(QStringLiteral("a")));
}

TEST(RegisterSecrets, AnInstallationWithoutThemSaysSoAndKeepsBothLocked) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("inst"));
    // Leaving these secrets out is allowed, so the run still ends with 0. The output names the
    // options that would set them.
    const Outcome r = runInstaller(QStringList{dir} << admin());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("--register-name"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("--delete-password"))) << r.out.toStdString();
    // Here the folder is passed with a trailing slash, while the tests above pass it without one,
    // so both forms have to work.
    EXPECT_FALSE(shell::hasRegisterSecrets(dir + QLatin1Char('/')));
    EXPECT_FALSE(shell::hasDeleteAllSecret(dir + QLatin1Char('/')));
}

TEST(RegisterSecrets, TheInstallerRefusesHalfOrEmptySecretsBeforeWritingAnything) {
    // Name and password belong together: giving "--register-name" alone is answered with the
    // missing "--register-password", and the reverse. The last case ends the list right after the
    // option, which leaves no value to read.
    const support::InstallerRefusal cases[] = {
        {"register name alone", {QStringLiteral("--register-name"), QStringLiteral("capo")}, "--register-password"},
        {"register password alone", {QStringLiteral("--register-password"), QStringLiteral("x")}, "--register-name"},
        {"blank register name",
         {QStringLiteral("--register-name"), QStringLiteral(" "), QStringLiteral("--register-password"), QStringLiteral("x")},
         "nome del registro operatori non può essere vuoto"},
        {"empty register password",
         {QStringLiteral("--register-name"), QStringLiteral("capo"), QStringLiteral("--register-password"), QString()},
         "password del registro operatori non può essere vuota"},
        {"empty delete password", {QStringLiteral("--delete-password"), QString()},
         "password di cancellazione archivi non può essere vuota"},
        {"option without value", {QStringLiteral("--delete-password")}, "Manca il valore"},
    };
    for (const support::InstallerRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        // The administrator's options come first, so the refusal has to come from the options
        // under test and not from a missing administrator.
        support::expectInstallerRefuses(admin() << c.options, QString::fromUtf8(c.message));
    }
}

}  // namespace
