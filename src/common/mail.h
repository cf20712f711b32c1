#pragma once
// The shared mail function: one message with its attachments and recipients
// shown in the compose window, where the user reviews, changes and sends it
// through the workstation's own mail account (msmtp). Quotes, supplier
// orders and invoices call it after writing their PDF.
//
//   common::INVIAMAIL(QStringLiteral("Invio fattura"), cBody,
//                     {{QStringLiteral("F123.pdf"), cFilePdf}},
//                     {common::MailRecipientOf(cRagSoc, cEmail)});

#include <QString>
#include <vector>

#include "kit/mail.h"

class QWidget;

namespace common {

// An attachment: the name shown to the recipient and the file's full path.
using MailAttachment = kit::MailAttachment;

// A recipient: display name, address written "SMTP:" and the e-mail
// address, kind 1 (main recipient), 2 (copy) or 3 (blind copy).
struct MailRecipient {
    QString name;
    QString address;
    int kind = 1;
};

// A partner's display name: its business name up to and including the
// first blank (a name shorter than its 30 characters has one after it);
// empty when all 30 characters are taken without a blank.
QString MailDisplayName(const QString& ragSoc);
// The recipient for a partner: its display name, "SMTP:" followed by the
// address without surrounding blanks, kind 1.
MailRecipient MailRecipientOf(const QString& ragSoc, const QString& email);

// Shows the message for review and tells the user the outcome: "La mail è
// stata inviata" (and `lSent` set) when msmtp sent it; "La mail non è stata
// inviata" when the user cancelled, or with msmtp's reason when it failed;
// without a usable msmtp account, that the mail account is not set up, and
// no compose window. The caller goes on either way.
void INVIAMAIL(const QString& cSubject, const QString& cBody, const std::vector<MailAttachment>& aAttachments,
               const std::vector<MailRecipient>& aRecipients, bool* lSent = nullptr, QWidget* parent = nullptr);

}  // namespace common
