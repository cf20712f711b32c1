#pragma once
// Mail handed to the workstation's mail client, which shows the message in
// its compose window for the user to review, change and send.
//
// The client is `xdg-email`, found on the PATH. Subject, body, every
// recipient and every attachment reach it as arguments of their own, never
// through a shell; its exit status says whether it took the message.

#include <QString>
#include <QStringList>
#include <vector>

namespace kit {

struct MailRecipient {
    enum Kind { To = 1, Cc = 2, Bcc = 3 };
    QString name;     // display name; may be empty
    QString address;  // the bare e-mail address
    Kind kind = To;
};

struct MailAttachment {
    QString name;  // the name shown to the recipient
    QString path;  // the file's full path
};

struct MailMessage {
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments;
    std::vector<MailRecipient> recipients;
};

enum class MailResult {
    Handed,    // the client took the message and shows it (exit status 0)
    Refused,   // the client ran and refused it (a missing attachment, a bad argument)
    NoClient,  // no mail client could be started, or none is set up
};

// The program started: "xdg-email".
QString MailClientProgram();

// The arguments the client receives. A recipient with a display name goes
// as `Name <address>`, the name quoted when it holds characters an address
// list gives meaning to; recipients without an address are left out (the
// user adds one in the compose window). Line breaks in a subject, a name or
// an address become blanks: they would start new mail headers.
QStringList MailClientArguments(const MailMessage& message);

// Starts the client and waits, keeping the windows painted but taking no
// input, until it returns or has been showing the message for a while.
MailResult SendMail(const MailMessage& message);

}  // namespace kit
