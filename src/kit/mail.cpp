/*
 * Lets the user complete a mail and hands it to the msmtp program for delivery. Composing goes
 * through a replaceable MailComposer, the on-screen window unless another is set. Sending runs
 * msmtp twice, first to see whether an account is configured and then with the message on its
 * standard input, and turns the outcome into a MailSendResult. The current composer and the
 * transport settings are shared by the whole process, so a change applies to later calls
 * everywhere.
 */
#include "kit/mail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include "kit/dataset.h"
#include "kit/mailmime.h"
#include "kit/mailwindow.h"

namespace kit {

// --- the compose window ----------------------------------------------------------

namespace {

class ScreenMailComposer : public MailComposer {
public:
    // The caller's message is replaced only on mrOk; after any other result, a vetoed opening
    // included, it stays as it was.
    bool compose(QWidget* parent, MailMessage& message) override {
        MailComposeWindow window(message, parent);
        if (window.ShowModal() != mrOk) return false;
        message = window.message();
        return true;
    }
};

ScreenMailComposer& screenComposer() {
    static ScreenMailComposer composer;
    return composer;
}

// Null selects the on-screen composer. The pointer is not owned: whoever sets it must keep the
// object alive until it is replaced.
MailComposer* currentComposer = nullptr;

}  // namespace

MailComposer& mailComposer() { return currentComposer ? *currentComposer : screenComposer(); }

// Returns what was set before, null for the default, so passing the result back restores the
// earlier state.
MailComposer* setMailComposer(MailComposer* composer) {
    MailComposer* previous = currentComposer;
    currentComposer = composer;
    return previous;
}

// Plays back prepared answers in order and records each message shown, even when the answer is
// false. Once the answers run out, every further call counts as cancelled.
bool ScriptedMailComposer::compose(QWidget*, MailMessage& message) {
    shown.push_back(message);
    return next_ < answers_.size() && answers_[next_++];
}

bool ComposeMail(QWidget* parent, MailMessage& message) { return mailComposer().compose(parent, message); }

// --- sending -----------------------------------------------------------------------

namespace {

MailTransport& transport() {
    static MailTransport t;
    return t;
}

// Read the fields in order: `finished` means something only after `started`, and the crash flag,
// exit code and errors only after `finished`.
struct Run {
    bool started = false;
    bool finished = false;  // within the time limit
    bool crashed = false;
    int exitCode = -1;
    QString errors;  // msmtp's standard error
};

// msmtp with the transport's configuration and `args`, `input` on its
// standard input. Its standard output (the settings --pretend lists) is dropped.
Run runMsmtp(const QStringList& args, const QByteArray& input) {
    const MailTransport& t = transport();
    QStringList all;
    // The file option has to come before `args`, which may contain "--"; after that msmtp would
    // read it as a recipient.
    if (!t.configFile.isEmpty()) all << QStringLiteral("--file=") + t.configFile;
    all << args;

    Run run;
    QProcess p;
    p.setProgram(t.program);
    p.setArguments(all);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    // Fails when the program cannot be launched, for instance because it is not installed;
    // `started` then stays false.
    if (!p.waitForStarted(-1)) return run;
    run.started = true;
    p.write(input);
    // The channel closes once the pending input is written. msmtp reads the message up to the end
    // of its input and would otherwise wait for more.
    p.closeWriteChannel();

    // With an application running, a nested event loop waits, so windows go on repainting while
    // user input is held back. Without one, the wait simply blocks.
    if (p.state() != QProcess::NotRunning && QCoreApplication::instance()) {
        const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (gui) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        limit.start(t.timeoutMs);
        // The state is tested again because a process that has already ended would not emit
        // `finished` again, and the loop would then last until the time limit.
        if (p.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (gui) QGuiApplication::restoreOverrideCursor();
    } else if (p.state() != QProcess::NotRunning) {
        p.waitForFinished(t.timeoutMs);
    }
    if (p.state() != QProcess::NotRunning) {
        // After the kill, the wait lets the process really end before the QProcess is destroyed.
        // The result has `started` true and `finished` false, which SendMail reports as no answer
        // in time.
        p.kill();
        p.waitForFinished(-1);
        return run;
    }
    run.finished = true;
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return run;
}

}  // namespace

const MailTransport& mailTransport() { return transport(); }

MailTransport setMailTransport(MailTransport t) {
    MailTransport previous = transport();
    transport() = std::move(t);
    return previous;
}

// A missing program, a timeout, a crash and a non-zero exit code all give false; the reason is not
// kept.
bool MailAccountConfigured() {
    // Without the account's password command: the check must not ask for
    // the password (a keyring, a passphrase) a second time for every mail.
    const Run run = runMsmtp({QStringLiteral("--pretend"), QStringLiteral("--passwordeval=")}, {});
    return run.finished && !run.crashed && run.exitCode == 0;
}

// The account is checked before the message is built, so without one no attachment work is done
// and the caller gets NoAccount rather than a failure.
MailSendResult SendMail(const MailMessage& message) {
    if (!MailAccountConfigured()) return {MailStatus::NoAccount, {}};
    QString error;
    const QByteArray bytes = BuildMimeMessage(message, &error);
    // An empty result is the sign of a message that could not be built; `error` then carries the
    // reason.
    if (bytes.isEmpty()) return {MailStatus::Failed, error};

    // -t: the recipients come from the headers; only blind copies, which
    // have none, follow, after "--" so that none is ever read as an option.
    QStringList args{QStringLiteral("-t"), QStringLiteral("--")};
    for (const MailRecipient& r : message.recipients) {
        const QString address = MailHeaderText(r.address).trimmed();
        // With one To and one Bcc recipient, the arguments are "-t", "--" and the Bcc address
        // alone. Addresses left blank after trimming are skipped.
        if (r.kind == MailRecipient::Bcc && !address.isEmpty()) args << address;
    }
    const Run run = runMsmtp(args, bytes);
    if (!run.started) return {MailStatus::NoAccount, {}};
    if (!run.finished)
        return {MailStatus::Failed, QStringLiteral("Nessuna risposta dal server di posta entro %1 secondi")
                                        .arg(transport().timeoutMs / 1000)};
    if (run.crashed) return {MailStatus::Failed, QStringLiteral("msmtp si è interrotto")};
    // msmtp's own error text is preferred; the exit code is shown only when it wrote none.
    if (run.exitCode != 0)
        return {MailStatus::Failed, run.errors.isEmpty()
                                        ? QStringLiteral("msmtp è terminato con il codice %1").arg(run.exitCode)
                                        : run.errors};
    return {MailStatus::Sent, {}};
}

// A file that cannot be opened gives an empty text, just as an empty file does. The bytes are
// decoded like table text, and Windows line ends become single newlines.
QString ReadMailTemplate(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    QString text = fromTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace kit
