#include "kit/mail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace kit {

namespace {

// xdg-email's exit status when it finds no mail client to hand over to.
constexpr int kNoToolFound = 3;

// A client that keeps running with its compose window (a mail program it
// had to start) is left to it after this long: it has the message.
constexpr int kHandOverMs = 10000;

QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A display name as an address list takes it: quoted when it holds a
// character that would split or end the recipient.
QString displayName(const QString& name) {
    static const QString special = QStringLiteral("\"(),.:;<>@[\\]");
    bool quote = false;
    for (QChar c : name)
        if (special.contains(c)) quote = true;
    if (!quote) return name;
    QString q = name;
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    q.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString recipientText(const MailRecipient& r) {
    const QString address = oneLine(r.address).trimmed();
    const QString name = oneLine(r.name).trimmed();
    if (name.isEmpty()) return address;
    return displayName(name) + QStringLiteral(" <") + address + QLatin1Char('>');
}

}  // namespace

QString MailClientProgram() { return QStringLiteral("xdg-email"); }

QStringList MailClientArguments(const MailMessage& m) {
    QStringList args{QStringLiteral("--utf8")};
    // The client refuses an option with an empty value: an empty subject or body is just left out.
    const QString subject = oneLine(m.subject);
    if (!subject.isEmpty()) args << QStringLiteral("--subject") << subject;
    if (!m.body.isEmpty()) args << QStringLiteral("--body") << m.body;
    for (const MailAttachment& a : m.attachments)
        if (!a.path.isEmpty()) args << QStringLiteral("--attach") << a.path;
    // Every recipient after its option, so that no address is ever read as an option.
    for (const MailRecipient& r : m.recipients) {
        if (oneLine(r.address).trimmed().isEmpty()) continue;
        const char* option = r.kind == MailRecipient::Cc ? "--cc" : r.kind == MailRecipient::Bcc ? "--bcc" : "--to";
        args << QString::fromLatin1(option) << recipientText(r);
    }
    return args;
}

MailResult SendMail(const MailMessage& message) {
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(MailClientProgram());
    p->setArguments(MailClientArguments(message));
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start();
    if (!p->waitForStarted(-1)) {
        delete p;
        return MailResult::NoClient;
    }
    if (p->state() != QProcess::NotRunning && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
        limit.start(kHandOverMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else if (p->state() != QProcess::NotRunning) {
        p->waitForFinished(kHandOverMs);
    }
    if (p->state() != QProcess::NotRunning) {
        // Still showing the message: it goes on without us and cleans up when done.
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        return MailResult::Handed;
    }
    const bool normal = p->exitStatus() == QProcess::NormalExit;
    const int code = p->exitCode();
    delete p;
    if (!normal) return MailResult::Refused;
    if (code == 0) return MailResult::Handed;
    return code == kNoToolFound ? MailResult::NoClient : MailResult::Refused;
}

}  // namespace kit
