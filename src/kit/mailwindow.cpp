/*
 * Lets the user edit a mail message and hands back the changes only when it is sent. The
 * constructor copies the message and fills the fields, with each kind of recipient turned into one
 * line by RecipientsText. Typing changes only the widgets. On "Invia" the three lines are parsed
 * back through ParseRecipients, and only when all are valid and at least one recipient exists are
 * recipients, subject and body stored in `message_` and the form closed with mrOk. Attachments are
 * only listed, so they stay as given.
 */
#include "kit/mailwindow.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/controls.h"
#include "kit/mailmime.h"
#include "kit/messages.h"

namespace kit {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    // A text longer than the field shows its beginning rather than its end.
    e->setCursorPosition(0);
    return e;
}

}  // namespace

MailComposeWindow::MailComposeWindow(const MailMessage& message, QWidget* owner)
    : TForm(owner), message_(message) {
    setObjectName(QStringLiteral("MailCompose"));
    setWindowTitle(QStringLiteral("Invio mail"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(640, 480);

    oTo = field(this, "oTo", RecipientsText(message.recipients, MailRecipient::To));
    oCc = field(this, "oCc", RecipientsText(message.recipients, MailRecipient::Cc));
    oBcc = field(this, "oBcc", RecipientsText(message.recipients, MailRecipient::Bcc));
    oSubject = field(this, "oSubject", message.subject);

    oAttachments = new QListWidget(this);
    oAttachments->setObjectName(QStringLiteral("oAttachments"));
    oAttachments->setSelectionMode(QAbstractItemView::NoSelection);
    oAttachments->setFocusPolicy(Qt::NoFocus);
    for (const MailAttachment& a : message.attachments) oAttachments->addItem(a.name);
    // As tall as its names, up to four; more scroll.
    const int lines = std::clamp(static_cast<int>(message.attachments.size()), 1, 4);
    // With two names, a line spacing of 15 and a frame of 1, the height is 15 * 2 + 2 * 1 + 6 =
    // 38.
    oAttachments->setFixedHeight(oAttachments->fontMetrics().lineSpacing() * lines + 2 * oAttachments->frameWidth() + 6);

    oBody = new QPlainTextEdit(this);
    oBody->setObjectName(QStringLiteral("oBody"));
    // Tab moves on to the buttons instead of being typed into the text.
    oBody->setTabChangesFocus(true);
    QString body = message.body;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    oBody->setPlainText(body);

    oBtnInvia = new TButton(QStringLiteral("Invia"), this);
    oBtnInvia->setObjectName(QStringLiteral("oBtnInvia"));
    oBtnInvia->setDefault(true);
    oBtnAnnulla = new TButton(QStringLiteral("Annulla"), this);
    oBtnAnnulla->setObjectName(QStringLiteral("oBtnAnnulla"));
    oBtnAnnulla->setCancel(true);
    // Only "Annulla" is given a modal result here. "Invia" goes through BtnInviaClick, which
    // closes the form itself once its checks pass.
    oBtnAnnulla->nModalResult = mrCancel;

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"A:", oTo}, {"Cc:", oCc}, {"Ccn:", oBcc}, {"Oggetto:", oSubject}, {"Allegati:", oAttachments}};
    int row = 0;
    for (const auto& [label, w] : rows) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(w);
        grid->addWidget(l, row, 0, Qt::AlignLeft | (w == oAttachments ? Qt::AlignTop : Qt::AlignVCenter));
        grid->addWidget(w, row, 1);
        // The row is hidden rather than left out, so `oAttachments` is a valid widget even when
        // there is nothing to list.
        if (w == oAttachments && message.attachments.empty()) {
            l->hide();
            w->hide();
        }
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(oBtnInvia);
    buttons->addWidget(oBtnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(oBody, 1);
    layout->addLayout(buttons);

    KIT_BIND(oBtnInvia, OnClick, BtnInviaClick);
    // A message without its recipient opens on the recipient, otherwise on the text.
    (oTo->text().isEmpty() || oTo->text().contains(QLatin1String("<>")) ? static_cast<QWidget*>(oTo) : oBody)
        ->setFocus(Qt::OtherFocusReason);
}

void MailComposeWindow::showEvent(QShowEvent* e) {
    TForm::showEvent(e);
    // A recipient waiting for its address: the cursor between the brackets.
    QTimer::singleShot(0, this, [this] {
        const qsizetype empty = oTo->text().indexOf(QLatin1String("<>"));
        // Leaves the cursor alone when the user or the constructor has put the focus elsewhere.
        if (focusWidget() != oTo || empty < 0) return;
        oTo->deselect();
        // In "Rossi <>" the brackets start at 6, so the cursor goes to 7, between them.
        oTo->setCursorPosition(static_cast<int>(empty) + 1);
    });
}

// Appends the field's recipients to `out`. On a bad entry it names it in an alert, then moves the
// focus to the field, after the box has closed.
bool MailComposeWindow::readRecipients(QLineEdit* field, MailRecipient::Kind kind, std::vector<MailRecipient>* out) {
    QString bad;
    if (ParseRecipients(field->text(), kind, out, &bad)) return true;
    MSGALERT(QStringLiteral("Indirizzo di posta non valido: %1").arg(bad), {}, this);
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

void MailComposeWindow::BtnInviaClick(QObject*) {
    std::vector<MailRecipient> recipients;
    // Stops at the first bad line, so the user sees one alert at a time. `recipients` is local:
    // what earlier lines added is discarded and `message_` stays untouched.
    if (!readRecipients(oTo, MailRecipient::To, &recipients) || !readRecipients(oCc, MailRecipient::Cc, &recipients) ||
        !readRecipients(oBcc, MailRecipient::Bcc, &recipients))
        return;
    // The kinds are counted together, so a blind copy alone is enough to send.
    if (recipients.empty()) {
        MSGALERT(QStringLiteral("Indicare almeno un destinatario"), {}, this);
        oTo->setFocus(Qt::OtherFocusReason);
        return;
    }
    message_.recipients = recipients;
    message_.subject = oSubject->text();
    message_.body = oBody->toPlainText();
    Close(mrOk);
}

}  // namespace kit
