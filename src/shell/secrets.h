#pragma once
// The installation's own secrets (the built-in administrator login, the
// operator-register gate and the delete-all confirmation), kept hashed in an
// installation settings file that the installation step writes. The source
// holds no default for any of them.
//
// The file is Installazione.ini in the program folder:
//   [AMMINISTRATORE]
//   NOME=<hash of the name, upper-cased>
//   PASSWORD=<hash of the password, upper-cased>
//   [OPERATORI]
//   NOME=<hash of the register administrator's name, as typed>
//   PASSWORD=<hash of the register password, as typed>
//   [CANCELLAZIONE]
//   PASSWORD=<hash of the delete-all confirmation password, as typed>
// Upper-casing before hashing is what lets the login compare both without
// regard to case; the gate and the confirmation are exact. Every match is of
// the whole text: a part of a secret, or a secret with more after it, is
// refused. Nothing here ever logs or prints a secret.

#include <QString>

namespace shell {

// A salted one-way hash of a secret in the crypt(3) text form: yescrypt
// ("$y$..."), or SHA-512 ("$6$...") where yescrypt is missing. Empty when no
// hash could be made (a secret holding a NUL character, no random source).
QString hashSecret(const QString& secret);
// True only when `stored` is a well-formed hash of exactly `secret`.
bool verifySecret(const QString& secret, const QString& stored);

// The login's case folding: the Windows-1252 upper case of the tables for
// the letters that code page has (accented ones included); other
// characters are kept.
QString loginUpper(const QString& text);

// The installation settings file under the program folder (CPATH), or under
// the given folder, found whatever its letter case.
QString installSecretsPath();
QString installSecretsPath(const QString& programFolder);

// Administrator login. The name is matched without regard to case and to
// surrounding blanks, the password without regard to case. Both false when
// the installation set no administrator (no file, or an empty setting), and
// for an empty typed name or password.
bool adminNameMatches(const QString& typed);
bool adminPasswordMatches(const QString& typed);

// Whether the folder's installation has an administrator name and password.
bool hasAdminSecrets(const QString& programFolder);

// Written by the installation step; false when a value is empty or the file
// cannot be written.
bool writeAdminSecrets(const QString& programFolder, const QString& name, const QString& password);

// Operator-register gate: name and password exact, letter case and blanks
// included. False when the installation set no gate, and for empty text.
// Writing refuses a blank name and an empty password.
bool registerNameMatches(const QString& typed);
bool registerPasswordMatches(const QString& typed);
bool hasRegisterSecrets(const QString& programFolder);
bool writeRegisterSecrets(const QString& programFolder, const QString& name, const QString& password);

// Delete-all confirmation password: exact, as the gate. False when the
// installation set none, and for empty text.
bool deleteAllPasswordMatches(const QString& typed);
bool hasDeleteAllSecret(const QString& programFolder);
bool writeDeleteAllSecret(const QString& programFolder, const QString& password);

}  // namespace shell
