/*
 * Stores and checks the installation's names and passwords as salted crypt hashes in an ini file
 * in the program folder. Writers hash the text and save the result; matchers read the stored hash
 * and run the typed text through it again. The administrator's pair is folded to upper case on
 * both sides, while the register's pair and the deletion password are compared exactly as typed.
 * An empty typed text or an absent stored value does not match.
 */
#include "shell/secrets.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <string>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "xbase/text.h"

namespace shell {

namespace {

const QString kFile = QStringLiteral("Installazione.ini");
const QString kAdmin = QStringLiteral("AMMINISTRATORE");
const QString kName = QStringLiteral("NOME");
const QString kPassword = QStringLiteral("PASSWORD");
const QString kRegister = QStringLiteral("OPERATORI");
const QString kDeleteAll = QStringLiteral("CANCELLAZIONE");

// Wipes a buffer that held a secret before it goes back to the heap.
void wipe(std::string& s) {
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as a store
    // nobody reads.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// crypt_r leaves working data of the phrase in this structure, so the destructor zeroes it on
// every way out of the caller. It is large, and the callers put it on the heap.
struct CryptData {
    crypt_data data{};
    ~CryptData() {
        volatile char* p = reinterpret_cast<char*>(&data);
        for (size_t i = 0; i < sizeof data; ++i) p[i] = 0;
    }
};

// crypt_r signals failure with null or with a string starting with '*'.
bool failed(const char* out) { return out == nullptr || out[0] == '*' || out[0] == '\0'; }

// Compares without stopping at the first difference.
bool sameBytes(const std::string& a, const char* b) {
    const size_t n = std::char_traits<char>::length(b);
    // A different length ends the comparison at once; only texts of equal length are compared
    // through to the end.
    if (n != a.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString storedValue(const QString& programFolder, const QString& section, const QString& key) {
    return kit::TIni(installSecretsPath(programFolder)).ReadString(section, key);
}

QString storedValue(const QString& programFolder, const QString& key) { return storedValue(programFolder, kAdmin, key); }

// An exact secret: the typed text, whole, against the stored hash.
bool exactMatches(const QString& section, const QString& key, const QString& typed) {
    if (typed.isEmpty()) return false;
    const QString stored = storedValue(kit::CPATH(), section, key);
    return !stored.isEmpty() && verifySecret(typed, stored);
}

// The secrets file, readable by its owner only: made so before the first
// hash goes in (a replaced file keeps the mode of the one it replaces), and an
// older file that others could read is closed up on the next write.
kit::TIni secretsFile(const QString& programFolder) {
    const QString path = installSecretsPath(programFolder);
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC is left out on purpose: the other sections in the file must survive. O_NOFOLLOW
    // refuses a symbolic link in the file's place, and mode 0600 counts only when the file is
    // created, hence the fchmod after it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return kit::TIni(path);
}

}  // namespace

QString hashSecret(const QString& secret) {
    // crypt_r reads a C string and would stop at a null character, so a longer secret would hash
    // like its beginning. Such a text is refused; an empty result tells the caller that no hash
    // was made.
    if (secret.contains(QChar(u'\0'))) return {};
    std::string phrase = secret.toUtf8().toStdString();
    // yescrypt ($y$) is tried first, and SHA-512 crypt ($6$) where the library cannot supply it; a
    // count of 0 takes the method's default cost.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source makes libxcrypt take its salt from the system.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) &&
        !crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting)) {
        wipe(phrase);
        return {};
    }
    auto cd = std::make_unique<CryptData>();
    const char* out = crypt_r(phrase.c_str(), setting, &cd->data);
    wipe(phrase);
    if (failed(out)) return {};
    return QString::fromLatin1(out);
}

bool verifySecret(const QString& secret, const QString& stored) {
    if (!stored.startsWith(QLatin1Char('$')) || secret.contains(QChar(u'\0'))) return false;
    // A crypt hash begins with its own method, cost and salt, so the stored string serves as the
    // setting, and the right secret reproduces it whole. A value without the leading $ was refused
    // above, so plain text in the file cannot match.
    const std::string setting = stored.toLatin1().toStdString();
    std::string phrase = secret.toUtf8().toStdString();
    auto cd = std::make_unique<CryptData>();
    const char* out = crypt_r(phrase.c_str(), setting.c_str(), &cd->data);
    // Wiping the phrase here does not disturb out, which points into cd's data.
    wipe(phrase);
    return !failed(out) && sameBytes(setting, out);
}

QString loginUpper(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Going by whole code points keeps surrogate pairs together. A character that becomes one
    // table byte and converts back to itself is folded; one that does not survive the round trip
    // is kept unchanged.
    for (char32_t u : text.toUcs4()) {
        const QString one = QString::fromUcs4(&u, 1);
        const std::string b = kit::toTable(one);
        if (b.size() == 1 && kit::fromTable(b) == one)
            out += kit::fromTable(std::string(1, xbase::upper1252(b[0])));
        else
            out += one;  // not in the code page: no table holds it, keep it as typed
    }
    return out;
}

QString installSecretsPath() { return installSecretsPath(kit::CPATH()); }

QString installSecretsPath(const QString& programFolder) { return kit::ResolvePath(programFolder, kFile); }

bool adminNameMatches(const QString& typed) {
    // Trimming and folding must stay the same as in writeAdminSecrets, as a hash matches only the
    // identical text.
    const QString name = typed.trimmed();
    if (name.isEmpty()) return false;
    const QString stored = storedValue(kit::CPATH(), kName);
    return !stored.isEmpty() && verifySecret(loginUpper(name), stored);
}

bool adminPasswordMatches(const QString& typed) {
    if (typed.isEmpty()) return false;
    const QString stored = storedValue(kit::CPATH(), kPassword);
    return !stored.isEmpty() && verifySecret(loginUpper(typed), stored);
}

bool hasAdminSecrets(const QString& programFolder) {
    // Tells only that both values are present, not that they are usable hashes.
    return !storedValue(programFolder, kName).isEmpty() && !storedValue(programFolder, kPassword).isEmpty();
}

bool writeAdminSecrets(const QString& programFolder, const QString& name, const QString& password) {
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || password.isEmpty()) return false;
    const QString nameHash = hashSecret(loginUpper(trimmedName));
    const QString passwordHash = hashSecret(loginUpper(password));
    // Both hashes are ready before the file is opened, so a failed hash leaves the old pair in
    // place.
    if (nameHash.isEmpty() || passwordHash.isEmpty()) return false;
    kit::TIni ini = secretsFile(programFolder);
    return ini.WriteString(kAdmin, kName, nameHash) && ini.WriteString(kAdmin, kPassword, passwordHash);
}

bool registerNameMatches(const QString& typed) { return exactMatches(kRegister, kName, typed); }

bool registerPasswordMatches(const QString& typed) { return exactMatches(kRegister, kPassword, typed); }

bool hasRegisterSecrets(const QString& programFolder) {
    return !storedValue(programFolder, kRegister, kName).isEmpty() &&
           !storedValue(programFolder, kRegister, kPassword).isEmpty();
}

bool writeRegisterSecrets(const QString& programFolder, const QString& name, const QString& password) {
    // The trimmed name is used only to refuse a blank one. The hash is taken of the name as given,
    // so a leading space must be typed at the gate too.
    if (name.trimmed().isEmpty() || password.isEmpty()) return false;
    const QString nameHash = hashSecret(name);
    const QString passwordHash = hashSecret(password);
    if (nameHash.isEmpty() || passwordHash.isEmpty()) return false;
    kit::TIni ini = secretsFile(programFolder);
    return ini.WriteString(kRegister, kName, nameHash) && ini.WriteString(kRegister, kPassword, passwordHash);
}

bool deleteAllPasswordMatches(const QString& typed) { return exactMatches(kDeleteAll, kPassword, typed); }

bool hasDeleteAllSecret(const QString& programFolder) {
    return !storedValue(programFolder, kDeleteAll, kPassword).isEmpty();
}

bool writeDeleteAllSecret(const QString& programFolder, const QString& password) {
    if (password.isEmpty()) return false;
    const QString hash = hashSecret(password);
    if (hash.isEmpty()) return false;
    // This section holds a password and no name, so a single write completes it.
    return secretsFile(programFolder).WriteString(kDeleteAll, kPassword, hash);
}

}  // namespace shell
