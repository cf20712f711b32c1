// velmaris-install DIR [--admin-name NAME --admin-password PASSWORD]
//                      [--register-name NAME --register-password PASSWORD]
//                      [--delete-password PASSWORD] [--catalogue PATH]
// Lays out an installation in DIR and stores its secrets hashed: the
// administrator's name and password, the name and password that open the
// operator register, and the confirmation password of the delete-all
// utility. Missing administrator options are asked on the terminal; without
// a terminal the step fails. The register and the delete-all password are
// set only by their options: until then the register stays closed and
// nothing can be deleted that way. A run on an existing installation adds
// only what is missing; each secret is kept unless the options give a new one.

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "shell/installation.h"
#include "shell/secrets.h"

#ifndef VELMARIS_INSTALLATION_DIR
#define VELMARIS_INSTALLATION_DIR ""
#endif

namespace {

// Progress goes to standard output; errors, warnings, usage and prompts go to standard error.
// Redirecting the output thus keeps a log of what was done while the prompts stay visible.
void say(const QString& line) { std::cout << line.toStdString() << '\n'; }
void complain(const QString& line) { std::cerr << line.toStdString() << '\n'; }

const char* const kUsage =
    "Uso: velmaris-install CARTELLA [--admin-name NOME --admin-password PASSWORD]\n"
    "                       [--register-name NOME --register-password PASSWORD]\n"
    "                       [--delete-password PASSWORD] [--catalogue FILE]";

// One line from the terminal; without echo for passwords. nullopt at the end of input.
std::optional<QString> ask(const QString& prompt, bool secret) {
    std::cerr << prompt.toStdString() << std::flush;
    termios saved{};
    // Echo is touched only if the terminal's settings could be read. When input is not a terminal,
    // tcgetattr fails and the line is read as it comes, with nothing to restore later.
    const bool hide = secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With ECHO off the user's Enter would not show either; ECHONL still echoes the newline,
        // so the next message starts on its own line.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    // Restored before any return, so the end of input cannot leave the user's terminal without
    // echo.
    if (hide) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    QString text = QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
    for (char& c : line) c = 0;
    // An empty line is an answer and comes back as an empty string; only input that ends before
    // any character gives nullopt. The callers report the two cases differently.
    if (!got) return std::nullopt;
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

// Tries the --catalogue path first, then the folder set at build time, then the installation
// folder beside the executable. Only the build-time file is tested for existence; the other two
// paths are returned unchecked.
QString findCatalogue(const QString& given) {
    if (!given.isEmpty()) return given;
    const QString built = QStringLiteral(VELMARIS_INSTALLATION_DIR "/catalogue.json");
    if (QFileInfo(built).isFile() && !QStringLiteral(VELMARIS_INSTALLATION_DIR).isEmpty()) return built;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/installation/catalogue.json");
}

}  // namespace

// Exit codes: 2 for a command line that cannot be understood, 1 for an installation refused or
// failed, 0 when it completes, even with warnings. Options are checked first, then the
// administrator is settled, then the folder is laid out, and the secrets are written last.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    QString dir, catalogue;
    std::optional<QString> name, password, registerName, registerPassword, deletePassword;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Advances the loop's own index, so the value is consumed and not parsed again as an
        // argument. Whatever follows an option is its value, even text starting with "--".
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // Options that fill an optional share one path through this pointer; null means
        // --catalogue, the folder or an unknown argument. An option given twice keeps its last
        // value.
        std::optional<QString>* target = a == u"--admin-name"          ? &name
                                         : a == u"--admin-password"    ? &password
                                         : a == u"--register-name"     ? &registerName
                                         : a == u"--register-password" ? &registerPassword
                                         : a == u"--delete-password"   ? &deletePassword
                                                                       : nullptr;
        if (target || a == u"--catalogue") {
            const std::optional<QString> v = value();
            if (!v) {
                complain(QStringLiteral("Manca il valore dell'opzione %1").arg(a));
                complain(QString::fromLatin1(kUsage));
                return 2;
            }
            if (target) *target = *v;
            else catalogue = *v;
        } else if (a.startsWith(u"--") || !dir.isEmpty()) {
            complain(QStringLiteral("Argomento non riconosciuto: %1").arg(a));
            complain(QString::fromLatin1(kUsage));
            return 2;
        } else {
            dir = a;
        }
    }
    if (dir.isEmpty()) {
        complain(QString::fromLatin1(kUsage));
        return 2;
    }
    // Made absolute once, so the later paths and messages do not depend on how the folder was
    // typed: "../vel/" run from /srv/app becomes /srv/vel.
    const QString absDir = QDir::cleanPath(QDir(dir).absolutePath());

    // The register's gate comes as a pair; neither secret may be empty.
    if (registerName.has_value() != registerPassword.has_value()) {
        complain(QStringLiteral("Nome e password del registro operatori vanno indicati insieme: --register-name e "
                                "--register-password. Installazione non eseguita."));
        return 1;
    }
    if (registerName && registerName->trimmed().isEmpty()) {
        complain(QStringLiteral("Il nome del registro operatori non può essere vuoto: installazione non eseguita."));
        return 1;
    }
    if (registerPassword && registerPassword->isEmpty()) {
        complain(QStringLiteral("La password del registro operatori non può essere vuota: installazione non eseguita."));
        return 1;
    }
    if (deletePassword && deletePassword->isEmpty()) {
        complain(QStringLiteral("La password di cancellazione archivi non può essere vuota: installazione non eseguita."));
        return 1;
    }

    // The administrator is settled before anything is written, so that a
    // refused name or password leaves the folder untouched.
    const bool keepAdmin = !name && !password && shell::hasAdminSecrets(absDir + QLatin1Char('/'));
    // One administrator option alone also lands here, even on an existing installation: with just
    // --admin-password, the name is asked and both are written anew.
    if (!keepAdmin && (!name || !password)) {
        // Checked before asking, so a run from a script fails at once with a message and does not
        // wait for, or swallow, whatever is on its input.
        if (!isatty(STDIN_FILENO)) {
            complain(QStringLiteral("Nome e password dell'amministratore mancanti: indicarli con --admin-name e "
                                    "--admin-password, oppure avviare l'installazione da un terminale."));
            return 1;
        }
        if (!name) name = ask(QStringLiteral("Nome dell'amministratore: "), false);
        if (name && !password) {
            password = ask(QStringLiteral("Password dell'amministratore: "), true);
            // An empty password skips the repetition, since the check further down refuses it
            // anyway.
            if (password && !password->isEmpty()) {
                const std::optional<QString> again = ask(QStringLiteral("Ripetere la password: "), true);
                if (!again || *again != *password) {
                    complain(QStringLiteral("Le due password non coincidono: installazione non eseguita."));
                    return 1;
                }
            }
        }
        if (!name || !password) {
            complain(QStringLiteral("Nome e password dell'amministratore non indicati: installazione non eseguita."));
            return 1;
        }
    }
    // Typed answers and option values pass the same checks. The name is trimmed only for the test,
    // so "  " is refused but " Anna" is handed on with its space; a password need only be
    // non-empty.
    if (!keepAdmin) {
        if (name->trimmed().isEmpty()) {
            complain(QStringLiteral("Il nome dell'amministratore non può essere vuoto: installazione non eseguita."));
            return 1;
        }
        if (password->isEmpty()) {
            complain(QStringLiteral("La password dell'amministratore non può essere vuota: installazione non eseguita."));
            return 1;
        }
    }

    const shell::InstallReport report = shell::layOutInstallation(absDir, findCatalogue(catalogue));
    // Printed before the result is examined, so a failed run still shows the steps done and the
    // warnings.
    for (const QString& line : report.done) say(line);
    for (const QString& line : report.warnings) complain(QStringLiteral("Attenzione: ") + line);
    if (!report.ok) {
        complain(report.error);
        complain(QStringLiteral("Installazione non completata."));
        return 1;
    }

    if (keepAdmin) {
        say(QStringLiteral("Amministratore già impostato: lasciato com'è"));
    } else {
        // From here a failure ends the run without undoing anything: the laid-out files and any
        // secret already written stay, and the secrets that follow are not attempted.
        if (!shell::writeAdminSecrets(absDir + QLatin1Char('/'), *name, *password)) {
            complain(QStringLiteral("Impossibile scrivere %1: amministratore non impostato.")
                         .arg(shell::installSecretsPath(absDir + QLatin1Char('/'))));
            return 1;
        }
        say(QStringLiteral("Amministratore impostato (nome e password conservati non in chiaro in %1)")
                .arg(QFileInfo(shell::installSecretsPath(absDir + QLatin1Char('/'))).fileName()));
    }
    const QString folder = absDir + QLatin1Char('/');
    const QString secretsFile = QFileInfo(shell::installSecretsPath(folder)).fileName();
    if (registerName) {
        // Reading registerPassword needs no test of its own, because the check on the pair has
        // already refused a name without a password.
        if (!shell::writeRegisterSecrets(folder, *registerName, *registerPassword)) {
            complain(QStringLiteral("Impossibile scrivere %1: accesso al registro operatori non impostato.")
                         .arg(shell::installSecretsPath(folder)));
            return 1;
        }
        say(QStringLiteral("Accesso al registro operatori impostato (nome e password conservati non in chiaro in %1)")
                .arg(secretsFile));
    } else if (!shell::hasRegisterSecrets(folder)) {
        say(QStringLiteral("Nota: accesso al registro operatori non impostato, il registro resta chiuso "
                           "(impostarlo con --register-name e --register-password)"));
    }
    // Independent of the register: a new password replaces the stored one, and without the option
    // an existing one is kept silently. The note appears only when none is set.
    if (deletePassword) {
        if (!shell::writeDeleteAllSecret(folder, *deletePassword)) {
            complain(QStringLiteral("Impossibile scrivere %1: password di cancellazione archivi non impostata.")
                         .arg(shell::installSecretsPath(folder)));
            return 1;
        }
        say(QStringLiteral("Password di cancellazione archivi impostata (conservata non in chiaro in %1)").arg(secretsFile));
    } else if (!shell::hasDeleteAllSecret(folder)) {
        say(QStringLiteral("Nota: password di cancellazione archivi non impostata, la cancellazione resta bloccata "
                           "(impostarla con --delete-password)"));
    }
    say(QStringLiteral("Installazione completata in %1").arg(absDir));
    return 0;
}
