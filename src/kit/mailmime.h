#pragma once
// The mail message as MIME, built with GMime: headers in UTF-8 (RFC 2047
// where they leave ASCII), the body as UTF-8 plain text, each attachment
// under its display name; and the address lists the compose window shows
// and reads back.

#include <QByteArray>
#include <QString>
#include <vector>

#include "kit/mail.h"

namespace kit {

// The message's bytes, ready for `msmtp -t`: To and Cc headers (msmtp reads
// the recipients from them), Subject, Date, Message-ID, the body and the
// attachments. No Bcc header, whatever msmtp is set to do with one: blind
// copies go to msmtp as arguments. No From: msmtp writes the account's own.
// Recipients without an address are left out; line breaks in the subject,
// a name or an address become blanks. Empty, with `error` set, when an
// attachment cannot be read.
QByteArray BuildMimeMessage(const MailMessage& message, QString* error = nullptr);

// `text` as a header takes it: line breaks, which would start new headers,
// become blanks.
QString MailHeaderText(QString text);

// The recipients of one kind as a line the user reads and edits:
// `Name <address>, address, "Bianchi, Verdi" <bv@example.it>`. A recipient
// with a name and no address shows as `Name <>`, for the user to complete.
QString RecipientsText(const std::vector<MailRecipient>& recipients, MailRecipient::Kind kind);

// The recipients typed in such a line, separated by commas or semicolons.
// False, with the offending entry in `bad`, when one is not an address
// (no '@', blanks inside, an empty `<>`); `out` is left unchanged then.
bool ParseRecipients(const QString& text, MailRecipient::Kind kind, std::vector<MailRecipient>* out,
                     QString* bad = nullptr);

}  // namespace kit
