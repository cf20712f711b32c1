#pragma once
// Mail: the message, the compose window that shows it for review, and its
// sending through msmtp with the workstation's own account.
//
// The program keeps no mail account and no password: msmtp reads the
// workstation's configuration (~/.msmtprc or $XDG_CONFIG_HOME/msmtp/config,
// its default account). The message, built as MIME (see mailmime.h), goes to
// `msmtp -t` on its standard input, so the recipients are read from its
// headers; blind copies, which must not appear there, follow "--" on the
// command line, so no address is ever taken for an option.

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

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

// --- the compose window ----------------------------------------------------------

// Who shows the message before it is sent: the compose window on screen,
// a script in tests.
class MailComposer {
public:
    virtual ~MailComposer() = default;
    // Shows `message` for review; true when the user pressed "Invia", with
    // `message` as the user left it; false for "Annulla".
    virtual bool compose(QWidget* parent, MailMessage& message) = 0;
};

// The composer in force; the window on screen by default.
MailComposer& mailComposer();
// Replaces it (tests); returns the previous one. nullptr restores the window.
MailComposer* setMailComposer(MailComposer* composer);

// Answers from a script and records every message it was shown.
class ScriptedMailComposer : public MailComposer {
public:
    bool compose(QWidget* parent, MailMessage& message) override;
    // Consumed in order: true presses "Invia", false "Annulla"; with the
    // script used up, "Annulla".
    void answer(bool send) { answers_.push_back(send); }
    std::vector<MailMessage> shown;  // as proposed, before any change

private:
    std::vector<bool> answers_;
    size_t next_ = 0;
};

// Shows the message through the composer in force.
bool ComposeMail(QWidget* parent, MailMessage& message);

// --- sending -----------------------------------------------------------------------

// The msmtp that sends: the program and, when set, the configuration file
// it reads instead of the workstation's own (tests).
struct MailTransport {
    QString program = QStringLiteral("msmtp");
    QString configFile;
    int timeoutMs = 120000;  // a server that stops answering is given up after this
};

const MailTransport& mailTransport();
// Replaces the transport; returns the previous one.
MailTransport setMailTransport(MailTransport transport);

// True when msmtp is there and finds an account to send with: it checks
// its configuration (`--pretend`) without connecting anywhere and without
// running the account's password command.
bool MailAccountConfigured();

enum class MailStatus {
    Sent,       // msmtp handed the message to the server (exit status 0)
    Failed,     // not sent; `reason` says why (msmtp's own words when it ran)
    NoAccount,  // msmtp missing, or no usable account in its configuration
};

struct MailSendResult {
    MailStatus status = MailStatus::Failed;
    QString reason;
};

// Builds the message and sends it, waiting with the windows painted but
// taking no input. Checks the account first.
MailSendResult SendMail(const MailMessage& message);

// A mail body template of the installation (Windows-1252 text, CR LF or LF
// line ends), as text with LF line ends; empty when it cannot be read.
QString ReadMailTemplate(const QString& path);

}  // namespace kit
