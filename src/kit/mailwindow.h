#pragma once
// The compose window: the message shown for review before it is sent.
// Recipients, subject and body can be changed; the attachments are listed
// by the names the recipient will see. "Invia" takes the message only when
// every typed recipient is an address; "Annulla" (or Escape) drops it.

#include <QString>

#include "kit/form.h"
#include "kit/mail.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace kit {

class TButton;

class MailComposeWindow : public TForm {
    Q_OBJECT
public:
    explicit MailComposeWindow(const MailMessage& message, QWidget* owner = nullptr);

    // The message as the user left it (after "Invia": as sent).
    const MailMessage& message() const { return message_; }

    QLineEdit* oTo = nullptr;   // "A:"
    QLineEdit* oCc = nullptr;   // "Cc:"
    QLineEdit* oBcc = nullptr;  // "Ccn:"
    QLineEdit* oSubject = nullptr;
    QListWidget* oAttachments = nullptr;
    QPlainTextEdit* oBody = nullptr;
    TButton* oBtnInvia = nullptr;
    TButton* oBtnAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BtnInviaClick(QObject* sender);
    bool readRecipients(QLineEdit* field, MailRecipient::Kind kind, std::vector<MailRecipient>* out);

    MailMessage message_;
};

}  // namespace kit
