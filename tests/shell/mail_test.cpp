// The shared mail function as its callers use it: the message reviewed in
// the compose window (answered by the test), sent through the real msmtp to
// a local SMTP server, and the one message the user is told for each outcome.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "common/mail.h"
#include "kit/mail.h"
#include "kit/messages.h"
#include "support/forms.h"
#include "support/mail.h"
#include "support/qt_files.h"

namespace {

// Held as UTF-8 bytes, which is why the comparison goes through fromUtf8; read as Latin-1, the "è"
// would turn into two characters.
const char* const kNoAccount = "La mail non è stata inviata, il tuo account di posta non è configurato correttamente";

// A message passes from INVIAMAIL through the scripted compose window to msmtp, whose
// configuration points at the server's port. A test queues the window's answer first (true sends,
// false cancels), then checks the sent flag, the boxes shown, what the window was given and what
// the server received.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_NE(server_.port(), 0) << "the local SMTP server did not start";
        support::writeMsmtpConfig(config(), server_.port());
    }
    QString config() const { return dir_.filePath(QStringLiteral("msmtprc")); }
    QString invoice() {
        const QString path = dir_.filePath(QStringLiteral("PDF/Fatture/F123.pdf"));
        support::writeFile(path, "%PDF-1.4\nfattura\n");
        return path;
    }
    // The invoice mail as the print job sends it.
    void sendInvoice(bool* sent) {
        common::INVIAMAIL(QStringLiteral("Invio fattura"), QStringLiteral("In allegato la fattura.\r\nSaluti"),
                          {{QStringLiteral("F123.pdf"), invoice()}},
                          {common::MailRecipientOf(QStringLiteral("ROSSI IMPIANTI SRL            "),
                                                   QStringLiteral("  rossi@example.it "))},
                          sent);
    }

    // The order of these members matters: the server and the transport build their paths from dir_
    // while they are constructed. The configuration file itself is written later, in SetUp, once
    // the port is known.
    QTemporaryDir dir_;
    support::SmtpServer server_{dir_.filePath(QStringLiteral("received"))};
    support::ScopedMailTransport transport_{{.program = QStringLiteral("msmtp"), .configFile = config()}};
    support::ScriptedBoxes boxes_;
    support::ScriptedMail compose_;
};

TEST_F(MailTest, InviaSendsTheMessageAsProposedAndSaysSo) {
    compose_.answer(true);
    // The flag starts at the opposite of the expected result, here and in the tests below, so a
    // call that never wrote it would fail.
    bool sent = false;
    sendInvoice(&sent);
    EXPECT_TRUE(sent);
    EXPECT_EQ(boxes_.texts(), QStringList{"La mail è stata inviata"});
    EXPECT_EQ(boxes_.shown.at(0).kind, kit::MsgKind::Info);

    // The window was shown the partner's display name and the bare address.
    ASSERT_EQ(compose_.shown.size(), 1u);
    ASSERT_EQ(compose_.shown[0].recipients.size(), 1u);
    EXPECT_EQ(compose_.shown[0].recipients[0].name, QStringLiteral("ROSSI "));
    // MailRecipientOf puts "SMTP:" before the trimmed address (see the last test below); the
    // window must get it without that prefix.
    EXPECT_EQ(compose_.shown[0].recipients[0].address, QStringLiteral("rossi@example.it"));

    const auto got = server_.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rcptTos, QStringList{"rossi@example.it"});
    EXPECT_EQ(got[0].header("to"), QStringLiteral("ROSSI <rossi@example.it>"));
    EXPECT_EQ(got[0].header("subject"), QStringLiteral("Invio fattura"));
    // The text went in with "\r\n" and is compared with a plain "\n" after its trip through the
    // server.
    EXPECT_EQ(got[0].body, QStringLiteral("In allegato la fattura.\nSaluti"));
    ASSERT_EQ(got[0].attachments.size(), 1u);
    EXPECT_EQ(got[0].attachments[0].name, QStringLiteral("F123.pdf"));
    EXPECT_EQ(got[0].attachments[0].bytes, QByteArray("%PDF-1.4\nfattura\n"));
}

TEST_F(MailTest, AnnullaIsNotSentAndNothingLeaves) {
    compose_.answer(false);
    bool sent = true;
    sendInvoice(&sent);
    EXPECT_FALSE(sent);
    EXPECT_EQ(boxes_.texts(), QStringList{"La mail non è stata inviata"});
    EXPECT_EQ(boxes_.shown.at(0).kind, kit::MsgKind::Alert);
    // The window did open once, so the message was stopped by the answer and not by an earlier
    // check.
    EXPECT_EQ(compose_.shown.size(), 1u);
    EXPECT_TRUE(server_.received().empty());
}

TEST_F(MailTest, AFailedSendingIsNotSentWithMsmtpsReason) {
    // The configuration already holds the port, so msmtp tries a server that no longer listens
    // there.
    server_.stop();
    compose_.answer(true);
    bool sent = true;
    sendInvoice(&sent);
    EXPECT_FALSE(sent);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::Alert);
    const QString text = boxes_.shown[0].text;
    // The first line is the same as after a cancel; the blank line and msmtp's own words are what
    // tell the two apart.
    EXPECT_TRUE(text.startsWith(QStringLiteral("La mail non è stata inviata\n\nmsmtp: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(server_.port()))) << text.toStdString();
}

TEST_F(MailTest, WithoutAnAccountTheAlertAndNoComposeWindow) {
    // Replaces the fixture's transport within this test; the file it names is never created.
    support::ScopedMailTransport none({.program = QStringLiteral("msmtp"),
                                       .configFile = dir_.filePath(QStringLiteral("nessun-account"))});
    compose_.answer(true);
    bool sent = true;
    sendInvoice(&sent);
    EXPECT_FALSE(sent);
    EXPECT_EQ(boxes_.texts(), QStringList{QString::fromUtf8(kNoAccount)});
    // An answer was queued but no window asked for it: the account is checked before the user is
    // given a message to review.
    EXPECT_TRUE(compose_.shown.empty());
    EXPECT_TRUE(server_.received().empty());
}

TEST_F(MailTest, AnEmptyAddressReachesTheComposeWindowForTheUserToComplete) {
    compose_.answer(false);
    common::INVIAMAIL(QStringLiteral("Invio preventivo"), {}, {},
                      {common::MailRecipientOf(QStringLiteral("ROSSI SRL"), QString())});
    ASSERT_EQ(compose_.shown.size(), 1u);
    ASSERT_EQ(compose_.shown[0].recipients.size(), 1u);
    EXPECT_EQ(compose_.shown[0].recipients[0].name, QStringLiteral("ROSSI "));
    // QString treats null and empty as equal, so either form of a blank address passes.
    EXPECT_EQ(compose_.shown[0].recipients[0].address, QString());
}

TEST(MailRecipient, DisplayNameIsTheFirstWordAndOneBlank) {
    // The results fit one rule: fill the name to 30 characters with blanks and keep it up to and
    // including the first blank. "ROSSI" gains its blank from the filling, the empty name becomes
    // a single blank, and a full 30 characters without a blank leave nothing.
    const struct {
        const char* ragSoc;
        const char* name;
    } cases[] = {
        {"ROSSI MARIO IMPIANTI", "ROSSI "},
        {"ROSSI                         ", "ROSSI "},  // as the 30-character field holds it
        {"ROSSI", "ROSSI "},                            // the same name with its blanks cut
        {"IMPIANTIELETTRICIROSSIMARIO123", ""},         // 30 characters, no blank
        {"", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ragSoc);
        EXPECT_EQ(common::MailDisplayName(QString::fromLatin1(c.ragSoc)), QString::fromLatin1(c.name));
    }
    const common::MailRecipient r = common::MailRecipientOf(QStringLiteral("ROSSI SRL"), QStringLiteral(" a@b.it "));
    EXPECT_EQ(r.name, QStringLiteral("ROSSI "));
    EXPECT_EQ(r.address, QStringLiteral("SMTP:a@b.it"));
    EXPECT_EQ(r.kind, 1);
}

}  // namespace
