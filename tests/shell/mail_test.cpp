// The shared mail function: what the mail client receives, argument by
// argument, and what the user is told for each outcome. A recording client
// named like the real one is put first on the PATH.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "common/mail.h"
#include "kit/mail.h"
#include "kit/messages.h"
#include "support/forms.h"
#include "support/qt_files.h"

namespace {

// Writes each argument, NUL-ended, to $MAIL_RECORD and exits with $MAIL_EXIT.
const QByteArray kRecorder =
    "#!/bin/sh\n"
    ": > \"$MAIL_RECORD\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$MAIL_RECORD\"; done\n"
    "exit ${MAIL_EXIT:-0}\n";

class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        bin_ = dir_.filePath(QStringLiteral("bin"));
        support::writeFile(bin_ + QStringLiteral("/xdg-email"), kRecorder);
        QFile::setPermissions(bin_ + QStringLiteral("/xdg-email"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin_) + ':' + oldPath_);
        qputenv("MAIL_RECORD", QFile::encodeName(record()));
        qunsetenv("MAIL_EXIT");
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        qunsetenv("MAIL_RECORD");
        qunsetenv("MAIL_EXIT");
    }
    QString record() const { return dir_.filePath(QStringLiteral("args")); }
    // What the client was started with; empty when it never ran.
    QStringList recorded() const {
        QStringList out;
        const QByteArray all = support::readAll(record());
        for (const QByteArray& a : all.split('\0')) out << QString::fromUtf8(a);
        if (!out.isEmpty()) out.removeLast();  // after the last NUL
        return out;
    }
    QString attachment(const QString& name) {
        const QString path = dir_.filePath(QStringLiteral("PDF/Fatture/") + name);
        support::writeFile(path, "%PDF-1.4\n");
        return path;
    }

    QTemporaryDir dir_;
    QString bin_;
    QByteArray oldPath_;
    support::ScriptedBoxes boxes_;
};

TEST_F(MailTest, TheClientGetsSubjectBodyAttachmentsAndRecipientsEachAsItsOwnArgument) {
    const QString pdf = attachment(QStringLiteral("F 123.pdf"));
    // Characters a shell or a mailto address would read: they must arrive as typed.
    const QString body = QStringLiteral("Spett.le cliente,\r\nin allegato la fattura $HOME & 'n. 123' \"saldo\" ;\r\nSaluti");
    bool sent = false;
    common::INVIAMAIL(QStringLiteral("Invio fattura"), body, {{QStringLiteral("F123.pdf"), pdf}},
                      {common::MailRecipientOf(QStringLiteral("ROSSI IMPIANTI SRL            "),
                                               QStringLiteral("  rossi@example.it ")),
                       common::MailRecipientOf(QStringLiteral("Bianchi, Verdi & C."), QStringLiteral("bv@example.it"))},
                      &sent);
    EXPECT_EQ(recorded(), (QStringList{"--utf8", "--subject", "Invio fattura", "--body", body, "--attach", pdf, "--to",
                                       "ROSSI <rossi@example.it>", "--to", "\"Bianchi,\" <bv@example.it>"}));
    EXPECT_TRUE(sent);
    EXPECT_EQ(boxes_.texts(), QStringList{"La mail è stata inviata"});
    EXPECT_EQ(boxes_.shown.at(0).kind, kit::MsgKind::Info);
}

TEST_F(MailTest, DisplayNameIsTheFirstWordAndOneBlank) {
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

TEST_F(MailTest, PartnerDataNeverBecomesAnOptionOrAHeader) {
    kit::MailMessage m;
    m.subject = QStringLiteral("Invio ordine\r\nBcc: spia@example.it");
    m.recipients = {{QStringLiteral("-X"), QStringLiteral("--attach=/etc/passwd"), kit::MailRecipient::To},
                    {QStringLiteral("A\nB"), QStringLiteral("c@d.it\r\nCc: e@f.it"), kit::MailRecipient::Cc}};
    EXPECT_EQ(kit::MailClientArguments(m),
              (QStringList{"--utf8", "--subject", "Invio ordine Bcc: spia@example.it", "--to",
                           "-X <--attach=/etc/passwd>", "--cc", "A B <c@d.it Cc: e@f.it>"}));
}

TEST_F(MailTest, AnEmptyAddressOpensTheComposeWindowWithoutARecipient) {
    common::INVIAMAIL(QStringLiteral("Invio preventivo"), {}, {},
                      {common::MailRecipientOf(QStringLiteral("ROSSI SRL"), QString())});
    EXPECT_EQ(recorded(), (QStringList{"--utf8", "--subject", "Invio preventivo"}));
    EXPECT_EQ(boxes_.texts(), QStringList{"La mail è stata inviata"});
}

TEST_F(MailTest, EveryOutcomeOfTheClientHasItsMessage) {
    const struct {
        const char* exit;
        const char* message;
        bool sent;
    } cases[] = {
        {"0", "La mail è stata inviata", true},
        {"2", "La mail non è stata inviata", false},  // an attachment the client did not find
        {"4", "La mail non è stata inviata", false},
        {"3", "La mail non è stata inviata, il tuo account di posta non è configurato correttamente", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        qputenv("MAIL_EXIT", c.exit);
        boxes_.shown.clear();
        bool sent = !c.sent;
        common::INVIAMAIL(QStringLiteral("Invio ordine"), QStringLiteral("Testo"),
                          {{QStringLiteral("O1.pdf"), attachment(QStringLiteral("O1.pdf"))}},
                          {common::MailRecipientOf(QStringLiteral("VERDI SPA"), QStringLiteral("v@example.it"))},
                          &sent);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(boxes_.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(boxes_.shown.at(0).kind, c.sent ? kit::MsgKind::Info : kit::MsgKind::Alert);
    }
}

TEST_F(MailTest, AMissingClientIsReportedAsNoMailAccount) {
    const QString empty = dir_.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    qputenv("PATH", QFile::encodeName(empty));
    EXPECT_EQ(kit::SendMail({}), kit::MailResult::NoClient);
    bool sent = true;
    common::INVIAMAIL(QStringLiteral("Invio fattura"), QStringLiteral("Testo"), {},
                      {common::MailRecipientOf(QStringLiteral("ROSSI"), QStringLiteral("r@example.it"))}, &sent);
    EXPECT_FALSE(sent);
    EXPECT_EQ(boxes_.texts(),
              QStringList{"La mail non è stata inviata, il tuo account di posta non è configurato correttamente"});
    EXPECT_FALSE(QFile::exists(record()));
}

}  // namespace
