/*
 * Takes one message from the caller's data through review to sending. INVIAMAIL checks the
 * account, translates the recipients into the kit's form, opens the compose window and sends only
 * when that window was accepted. Each way out shows the user one message, and lSent becomes true
 * only on the Sent status.
 */
#include "common/mail.h"

#include "kit/messages.h"

namespace common {

namespace {

constexpr int kRagSocWidth = 30;  // RAGSOC_AN

// The bare address: without the "SMTP:" of the recipient triple.
QString bareAddress(const QString& address) {
    QString a = address.trimmed();
    // The prefix is matched in any case, and the second trim drops blanks behind it: " smtp: x "
    // gives "x".
    if (a.startsWith(QLatin1String("SMTP:"), Qt::CaseInsensitive)) a = a.mid(5);
    return a.trimmed();
}

}  // namespace

QString MailDisplayName(const QString& ragSoc) {
    const qsizetype blank = ragSoc.indexOf(QLatin1Char(' '));
    // The blank itself is kept, so "ALFA SRL" gives "ALFA ".
    if (blank >= 0) return ragSoc.left(blank + 1);
    // The stored field is padded with blanks: one follows any shorter name.
    return ragSoc.size() < kRagSocWidth ? ragSoc + QLatin1Char(' ') : QString();
}

MailRecipient MailRecipientOf(const QString& ragSoc, const QString& email) {
    return {MailDisplayName(ragSoc), QStringLiteral("SMTP:") + email.trimmed(), 1};
}

void INVIAMAIL(const QString& cSubject, const QString& cBody, const std::vector<MailAttachment>& aAttachments,
               const std::vector<MailRecipient>& aRecipients, bool* lSent, QWidget* parent) {
    // Cleared before the first return, so the caller's flag is defined on every path.
    if (lSent) *lSent = false;
    const QString notSent = QStringLiteral("La mail non è stata inviata");
    const QString noAccount = notSent + QStringLiteral(", il tuo account di posta non è configurato correttamente");
    // Without an account there is nothing to review: no compose window.
    if (!kit::MailAccountConfigured()) {
        kit::MSGALERT(noAccount, {}, parent);
        return;
    }
    kit::MailMessage m;
    m.subject = cSubject;
    m.body = cBody;
    m.attachments = aAttachments;
    for (const MailRecipient& r : aRecipients) {
        // Any kind other than 2 or 3 is sent as a main recipient.
        const auto kind = r.kind == 2 ? kit::MailRecipient::Cc : r.kind == 3 ? kit::MailRecipient::Bcc
                                                                               : kit::MailRecipient::To;
        m.recipients.push_back({r.name, bareAddress(r.address), kind});
    }
    // The same object goes to the window and then to SendMail, so it must be complete before this
    // call.
    if (!kit::ComposeMail(parent, m)) {
        kit::MSGALERT(notSent, {}, parent);
        return;
    }
    const kit::MailSendResult result = kit::SendMail(m);
    switch (result.status) {
    case kit::MailStatus::Sent:
        if (lSent) *lSent = true;
        kit::MSGINFO(QStringLiteral("La mail è stata inviata"), {}, parent);
        break;
    case kit::MailStatus::Failed:
        // A reason goes below the general sentence after an empty line; without one the sentence
        // stands alone.
        kit::MSGALERT(result.reason.isEmpty() ? notSent : notSent + QStringLiteral("\n\n") + result.reason, {},
                      parent);
        break;
    case kit::MailStatus::NoAccount:
        kit::MSGALERT(noAccount, {}, parent);
        break;
    }
}

}  // namespace common
