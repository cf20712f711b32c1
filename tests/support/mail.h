#pragma once
// Mail for tests: a real SMTP server on a free local port (Python's
// aiosmtpd, tests/support/smtp_server.py) that stores what it receives, an
// msmtp account that sends to it, and the compose window answered by the test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

#include "kit/mail.h"

namespace support {

// One message as the server's own parser (Python's email) read it.
struct ReceivedMail {
    QString mailFrom;
    QStringList rcptTos;  // the envelope recipients
    QJsonObject headers;  // lower-case names, values decoded
    QString body;         // the plain text, LF line ends
    struct Attachment {
        QString name, type;
        QByteArray bytes;
    };
    std::vector<Attachment> attachments;
    QString header(const char* name) const { return headers.value(QLatin1String(name)).toString(); }
};

class SmtpServer {
public:
    explicit SmtpServer(const QString& folder) : folder_(folder) {
        QDir().mkpath(folder_);
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments({QStringLiteral(VELMARIS_SOURCE_DIR "/tests/support/smtp_server.py"), folder_});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        while (process_.waitForReadyRead(10000) && !process_.canReadLine()) {
        }
        port_ = process_.readLine().trimmed().toInt();
    }
    ~SmtpServer() { stop(); }
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    int port() const { return port_; }  // 0: it did not start
    // Closes its input, and it stops listening.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Every message received so far, in order.
    std::vector<ReceivedMail> received() const {
        std::vector<ReceivedMail> out;
        const QStringList files = QDir(folder_).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(QDir(folder_).filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            ReceivedMail m;
            m.mailFrom = o.value(QLatin1String("mail_from")).toString();
            for (const auto& r : o.value(QLatin1String("rcpt_tos")).toArray()) m.rcptTos << r.toString();
            m.headers = o.value(QLatin1String("headers")).toObject();
            m.body = o.value(QLatin1String("body")).toString();
            m.body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            for (const auto& a : o.value(QLatin1String("attachments")).toArray()) {
                const QJsonObject ao = a.toObject();
                m.attachments.push_back({ao.value(QLatin1String("name")).toString(),
                                         ao.value(QLatin1String("type")).toString(),
                                         QByteArray::fromBase64(ao.value(QLatin1String("data")).toString().toLatin1())});
            }
            out.push_back(m);
        }
        return out;
    }

private:
    QString folder_;
    QProcess process_;
    int port_ = 0;
};

// An msmtp configuration with one account on the local `port`, plain SMTP
// without authentication, sending as `from`; `account` names it (msmtp
// sends with "default").
inline void writeMsmtpConfig(const QString& path, int port, const QString& account = QStringLiteral("default"),
                             const QString& from = QStringLiteral("ufficio@example.it")) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("defaults\nauth off\ntls off\ntimeout 10\n\naccount %1\nhost 127.0.0.1\nport %2\nfrom %3\n")
                .arg(account)
                .arg(port)
                .arg(from)
                .toUtf8());
    f.close();
    // msmtp refuses a configuration others can read.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The msmtp the kit sends through, replaced while it lives.
class ScopedMailTransport {
public:
    explicit ScopedMailTransport(kit::MailTransport t) : previous_(kit::setMailTransport(std::move(t))) {}
    ~ScopedMailTransport() { kit::setMailTransport(previous_); }
    ScopedMailTransport(const ScopedMailTransport&) = delete;
    ScopedMailTransport& operator=(const ScopedMailTransport&) = delete;

private:
    kit::MailTransport previous_;
};

// The compose window answered from a script while it lives.
class ScriptedMail : public kit::ScriptedMailComposer {
public:
    ScriptedMail() : previous_(kit::setMailComposer(this)) {}
    ~ScriptedMail() override { kit::setMailComposer(previous_); }
    ScriptedMail(const ScriptedMail&) = delete;
    ScriptedMail& operator=(const ScriptedMail&) = delete;

private:
    kit::MailComposer* previous_;
};

}  // namespace support
