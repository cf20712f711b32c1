// Mail: the message built, sent through the real msmtp to a local SMTP
// server and read back by that server's own parser; the account check; and
// the compose window driven as a user would.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "kit/controls.h"
#include "kit/mail.h"
#include "kit/mailmime.h"
#include "kit/mailwindow.h"
#include "support/forms.h"
#include "support/mail.h"
#include "support/qt_files.h"

namespace {

// Yields 256 bytes for each round, among them NUL, CR, LF and everything above 127. An attachment
// treated as text anywhere on its way would come back changed.
QByteArray everyByte(int times) {
    QByteArray out;
    for (int t = 0; t < times; ++t)
        for (int b = 0; b < 256; ++b) out.append(static_cast<char>(b));
    return out;
}

class MailSendTest : public ::testing::Test {
protected:
    // The port is known once the server has started, so the msmtp configuration is written here
    // and not by a member's initialiser. A fatal failure in SetUp keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_NE(server_.port(), 0) << "the local SMTP server did not start";
        support::writeMsmtpConfig(config(), server_.port());
    }
    // Just builds the path. The transport below takes it before SetUp has written the file, which
    // is enough as long as the file exists by the first SendMail.
    QString config() const { return dir_.filePath(QStringLiteral("msmtprc")); }
    // The name may contain folders. The full path returned is what an attachment needs as its
    // source.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        support::writeFile(path, bytes);
        return path;
    }

    // Must stay the first member: the initialisers of the server and the transport both use its
    // path. Members are destroyed in reverse order, so the directory also outlives them.
    QTemporaryDir dir_;
    support::SmtpServer server_{dir_.filePath(QStringLiteral("received"))};
    support::ScopedMailTransport transport_{{.program = QStringLiteral("msmtp"), .configFile = config()}};
};

TEST_F(MailSendTest, TheServerReceivesRecipientsSubjectBodyAndEachAttachmentUnderItsName) {
    // The body as the installation keeps it: a Windows-1252 template with CR LF.
    const QString tracciato = file(QStringLiteral("Tracciati/mailfatt.txt"),
                                   "Spett.le cliente,\r\nla fattura di \x80 1.200,00 \xe8 in allegato.\r\nSaluti\r\n");
    // Starts with a PDF signature and goes on with binary data, 512 bytes of it, so the comparison
    // further down covers more than readable text.
    const QByteArray pdf = "%PDF-1.4\n" + everyByte(2);
    const QByteArray bin = everyByte(5);

    kit::MailMessage m;
    m.subject = QStringLiteral("Invio fattura n° 12: già pagata? Perché");
    m.body = kit::ReadMailTemplate(tracciato);
    // Checked before sending, because the received body is later compared with m.body itself and a
    // misread template would pass there. Byte 0x80 must become the euro sign, 0xE8 the è, and each
    // CR LF a single LF.
    ASSERT_EQ(m.body, QStringLiteral("Spett.le cliente,\nla fattura di € 1.200,00 è in allegato.\nSaluti\n"));
    // The first name is what the recipient sees, the second the file on disk. They differ on
    // purpose, so a message that used the name on disk would fail.
    m.attachments = {{QStringLiteral("F123.pdf"), file(QStringLiteral("PDF/Fatture/tmp 0001.pdf"), pdf)},
                     {QStringLiteral("Relazione lavori però.bin"), file(QStringLiteral("rel.dat"), bin)}};
    // Each entry brings its own difficulty: a trailing blank to trim, a comma that needs quotes,
    // an accented name, and a blind copy without a name.
    m.recipients = {{QStringLiteral("ROSSI "), QStringLiteral("rossi@example.it"), kit::MailRecipient::To},
                    {QStringLiteral("Bianchi, Verdi & C."), QStringLiteral("bv@example.it"), kit::MailRecipient::To},
                    {QStringLiteral("Niccolò"), QStringLiteral("cc@example.it"), kit::MailRecipient::Cc},
                    {QString(), QStringLiteral("nascosto@example.it"), kit::MailRecipient::Bcc}};

    const kit::MailSendResult r = kit::SendMail(m);
    ASSERT_EQ(r.status, kit::MailStatus::Sent) << r.reason.toStdString();

    const auto got = server_.received();
    ASSERT_EQ(got.size(), 1u);
    const support::ReceivedMail& mail = got[0];
    // The envelope lists everyone who gets the message, the blind copy included. It is sorted
    // because the order of delivery is not what is tested.
    QStringList envelope = mail.rcptTos;
    envelope.sort();
    EXPECT_EQ(envelope.join(' '), QStringLiteral("bv@example.it cc@example.it nascosto@example.it rossi@example.it"));
    EXPECT_EQ(mail.mailFrom, QStringLiteral("ufficio@example.it"));
    EXPECT_EQ(mail.header("from"), QStringLiteral("ufficio@example.it"));  // the account's, added by msmtp
    // Without the quotes the comma in the second name would split it into two addresses.
    EXPECT_EQ(mail.header("to"), QStringLiteral("ROSSI <rossi@example.it>, \"Bianchi, Verdi & C.\" <bv@example.it>"));
    EXPECT_EQ(mail.header("cc"), QStringLiteral("Niccolò <cc@example.it>"));
    EXPECT_FALSE(mail.headers.contains(QLatin1String("bcc")));  // a blind copy stays blind
    EXPECT_EQ(mail.header("subject"), m.subject);
    // Date and identifier differ with every message, so only their presence can be checked.
    EXPECT_FALSE(mail.header("date").isEmpty());
    EXPECT_FALSE(mail.header("message-id").isEmpty());
    EXPECT_EQ(mail.body, m.body);
    ASSERT_EQ(mail.attachments.size(), 2u);
    EXPECT_EQ(mail.attachments[0].name, QStringLiteral("F123.pdf"));
    EXPECT_EQ(mail.attachments[0].type, QStringLiteral("application/pdf"));
    EXPECT_EQ(mail.attachments[0].bytes, pdf);
    EXPECT_EQ(mail.attachments[1].name, QStringLiteral("Relazione lavori però.bin"));
    EXPECT_EQ(mail.attachments[1].bytes, bin);

    // On the wire every byte is ASCII: accented headers as UTF-8 encoded words.
    const QByteArray raw = support::readAll(dir_.filePath(QStringLiteral("received/001.eml")));
    for (char c : raw) ASSERT_EQ(c & 0x80, 0) << "an 8-bit byte in the message";
    // The leading line break ties the match to the start of a line, so the same word inside
    // another header is not found.
    const qsizetype subject = raw.indexOf("\nSubject: ");
    ASSERT_GE(subject, 0);
    // Takes the header's first line alone, since a long subject may continue on the next. It is
    // raised to capitals because the charset name may be written in either case.
    EXPECT_TRUE(raw.mid(subject, raw.indexOf('\n', subject + 1) - subject).toUpper().contains("=?UTF-8?"));
    EXPECT_FALSE(raw.contains("nascosto"));  // not even in a header msmtp might have kept
}

TEST_F(MailSendTest, PartnerTextNeverBecomesAnOptionOrAHeader) {
    kit::MailMessage m;
    // A line break kept inside the subject would end that header, and the rest would be read as a
    // Bcc header of its own.
    m.subject = QStringLiteral("Invio ordine\r\nBcc: spia@example.it");
    m.body = QStringLiteral("Testo");
    // An address that msmtp would take for an option on its command line.
    m.recipients = {{QStringLiteral("-X"), QStringLiteral("--file=/etc/passwd@example.it"), kit::MailRecipient::To},
                    {QStringLiteral("Senza indirizzo"), QString(), kit::MailRecipient::To}};
    const kit::MailSendResult r = kit::SendMail(m);
    ASSERT_EQ(r.status, kit::MailStatus::Sent) << r.reason.toStdString();
    const auto got = server_.received();
    ASSERT_EQ(got.size(), 1u);
    // The address arrives as an ordinary recipient, dashes and all. The entry without an address
    // is left out and doesn't make the sending fail.
    EXPECT_EQ(got[0].rcptTos, QStringList{"--file=/etc/passwd@example.it"});
    // CR and LF together become one blank, which keeps the would-be header inside the subject's
    // text.
    EXPECT_EQ(got[0].header("subject"), QStringLiteral("Invio ordine Bcc: spia@example.it"));
    EXPECT_FALSE(got[0].headers.contains(QLatin1String("bcc")));
}

TEST_F(MailSendTest, WhatIsNotSentSaysWhyAndNothingArrives) {
    kit::MailMessage m;
    m.subject = QStringLiteral("Invio fattura");
    m.recipients = {{QStringLiteral("ROSSI "), QStringLiteral("rossi@example.it"), kit::MailRecipient::To}};

    // This file is never created. The reason must give the name the user knows, F9.pdf, and not
    // the path on disk.
    m.attachments = {{QStringLiteral("F9.pdf"), dir_.filePath(QStringLiteral("PDF/Fatture/manca.pdf"))}};
    kit::MailSendResult r = kit::SendMail(m);
    EXPECT_EQ(r.status, kit::MailStatus::Failed);
    EXPECT_EQ(r.reason, QStringLiteral("Impossibile leggere l'allegato F9.pdf"));

    // With the attachment gone, the second attempt gets as far as msmtp and fails for a different
    // reason, the stopped server.
    m.attachments.clear();
    server_.stop();
    r = kit::SendMail(m);
    EXPECT_EQ(r.status, kit::MailStatus::Failed);
    // msmtp's own words, naming the server it could not reach.
    EXPECT_TRUE(r.reason.startsWith(QLatin1String("msmtp:"))) << r.reason.toStdString();
    // The configuration still points at the old port, so port() has to keep its value after
    // stop().
    EXPECT_TRUE(r.reason.contains(QString::number(server_.port()))) << r.reason.toStdString();
    EXPECT_TRUE(server_.received().empty());
}

// msmtp finds the workstation's account in its own places; the program
// never says where, unless a test points it at a file.
class MailAccountTest : public ::testing::Test {
protected:
    // Sends msmtp's search for a user configuration into the temporary directory, so an account
    // set up on the machine running the tests doesn't decide the result. The old values are saved
    // before they are overwritten.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldHome_ = qgetenv("HOME");
        oldXdg_ = qgetenv("XDG_CONFIG_HOME");
        home_ = dir_.filePath(QStringLiteral("home"));
        QDir().mkpath(home_);
        qputenv("HOME", QFile::encodeName(home_));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("xdg"))));
    }
    void TearDown() override {
        qputenv("HOME", oldHome_);
        // qgetenv returns a null array for a variable that was not set, as opposed to one set to
        // nothing. Such a variable has to be removed again, not put back as empty.
        if (oldXdg_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg_);
    }

    QTemporaryDir dir_;
    QString home_;
    QByteArray oldHome_, oldXdg_;
};

TEST_F(MailAccountTest, AMissingProgramFileOrDefaultAccountIsNoAccount) {
    // Used by the third case: the account is called ufficio and no default is named. No server
    // listens on the port, because these tests need no connection.
    support::writeMsmtpConfig(dir_.filePath(QStringLiteral("altro")), 2525, QStringLiteral("ufficio"));
    const struct {
        const char* what;
        // An empty config leaves msmtp to its own search, which here runs in the redirected
        // folders.
        QString program, config;
    } cases[] = {
        {"no configuration at all", QStringLiteral("msmtp"), QString()},
        {"a configuration file that is not there", QStringLiteral("msmtp"), dir_.filePath(QStringLiteral("nessuno"))},
        {"no default account", QStringLiteral("msmtp"), dir_.filePath(QStringLiteral("altro"))},
        {"msmtp not installed", dir_.filePath(QStringLiteral("bin/msmtp")), QString()},
    };
    kit::MailMessage m;
    m.recipients = {{QString(), QStringLiteral("rossi@example.it"), kit::MailRecipient::To}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one round of the loop, so each case is tried with its own transport alone.
        support::ScopedMailTransport transport({.program = c.program, .configFile = c.config});
        EXPECT_FALSE(kit::MailAccountConfigured());
        // A missing account must be told apart from a failed delivery. The message has a valid
        // recipient, so that cannot be what stops it.
        EXPECT_EQ(kit::SendMail(m).status, kit::MailStatus::NoAccount);
    }
}

TEST_F(MailAccountTest, TheWorkstationsOwnConfigurationIsFound) {
    support::ScopedMailTransport transport({});
    // Shows that nothing is found at first, so the success further down is due to the file just
    // written. It also means the answer is worked out anew at each call and not remembered.
    EXPECT_FALSE(kit::MailAccountConfigured());
    support::writeMsmtpConfig(dir_.filePath(QStringLiteral("xdg/msmtp/config")), 2525);
    EXPECT_TRUE(kit::MailAccountConfigured());
    // The first file goes before the second is written; otherwise it could account for the second
    // success by itself.
    QFile::remove(dir_.filePath(QStringLiteral("xdg/msmtp/config")));
    support::writeMsmtpConfig(home_ + QStringLiteral("/.msmtprc"), 2525);
    EXPECT_TRUE(kit::MailAccountConfigured());
}

TEST_F(MailAccountTest, TheCheckRunsNoPasswordCommand) {
    const QString config = dir_.filePath(QStringLiteral("msmtprc"));
    const QString asked = dir_.filePath(QStringLiteral("asked"));
    support::writeMsmtpConfig(config, 2525);
    // passwordeval names a shell command that msmtp runs to obtain the password. The one added
    // here leaves a file behind, which would betray that it had been run.
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QStringLiteral("passwordeval \"touch '%1'; echo segreto\"\n").arg(asked).toUtf8());
    // Closing writes the buffered line to disk. If it were still missing when the check runs, the
    // test would pass without proving anything.
    f.close();
    support::ScopedMailTransport transport({.program = QStringLiteral("msmtp"), .configFile = config});
    EXPECT_TRUE(kit::MailAccountConfigured());
    EXPECT_FALSE(QFile::exists(asked));
}

TEST(MailRecipients, TypedListsAreReadEntryByEntry) {
    const struct {
        const char* text;
        bool ok;
        // The refused entry as it was typed, without the blanks around it, ready to be shown to
        // the user. Empty when the list is accepted.
        const char* bad;
        std::vector<std::pair<const char*, const char*>> found;  // name, address
    } cases[] = {
        {"rossi@example.it", true, "", {{"", "rossi@example.it"}}},
        {"ROSSI <rossi@example.it>; \"Bianchi, Verdi\" <bv@example.it>",
         true,
         "",
         {{"ROSSI", "rossi@example.it"}, {"Bianchi, Verdi", "bv@example.it"}}},
        {"Niccolò Rossi <n@example.it>, , a@b.it,", true, "", {{"Niccolò Rossi", "n@example.it"}, {"", "a@b.it"}}},
        {"", true, "", {}},
        {"ROSSI <>", false, "ROSSI <>", {}},
        {"a@b.it, mario rossi@x.it", false, "mario rossi@x.it", {}},  // never dropped without a word
        {"rossi", false, "rossi", {}},
        {"@example.it", false, "@example.it", {}},
        {"a@@b.it", false, "a@@b.it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<kit::MailRecipient> out;
        QString bad;
        EXPECT_EQ(kit::ParseRecipients(QString::fromUtf8(c.text), kit::MailRecipient::Cc, &out, &bad), c.ok);
        EXPECT_EQ(bad, QString::fromUtf8(c.bad));
        // Has to hold before the loop, which indexes both lists by the same position.
        ASSERT_EQ(out.size(), c.found.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].name, QString::fromUtf8(c.found[i].first));
            EXPECT_EQ(out[i].address, QString::fromUtf8(c.found[i].second));
            EXPECT_EQ(out[i].kind, kit::MailRecipient::Cc);
        }
    }
}

// --- the compose window ------------------------------------------------------------

kit::MailMessage quoteMail(const QString& address) {
    // The message the window tests start from. An empty address stands for a partner without an
    // e-mail, and the two attachment files need not exist because these tests stop before sending.
    kit::MailMessage m;
    m.subject = QStringLiteral("Invio preventivo");
    m.body = QStringLiteral("Gentile cliente,\r\nin allegato il preventivo.");
    m.attachments = {{QStringLiteral("57_2All.pdf"), QStringLiteral("/tmp/velmaris-57.pdf")},
                     {QStringLiteral("Planimetria.pdf"), QStringLiteral("/tmp/p.pdf")}};
    m.recipients = {{QStringLiteral("ROSSI "), address, kit::MailRecipient::To}};
    return m;
}

TEST(MailComposeWindow, ShowsTheMessageAndSendsItAsTheUserLeftIt) {
    support::ScriptedBoxes boxes;
    kit::MailMessage m = quoteMail(QStringLiteral("rossi@example.it"));
    m.recipients.push_back({QStringLiteral("Bianchi, Verdi"), QStringLiteral("bv@example.it"), kit::MailRecipient::To});
    QString to, subject, body;
    QStringList attachments;
    // Has to be registered before ComposeMail, which returns only after the window is closed. The
    // steps run while it is open and copy its contents into locals, to be checked once it is gone.
    support::whenShown<kit::MailComposeWindow>([&](kit::MailComposeWindow* w) {
        to = w->oTo->text();
        subject = w->oSubject->text();
        body = w->oBody->toPlainText();
        for (int i = 0; i < w->oAttachments->count(); ++i) attachments << w->oAttachments->item(i)->text();
        support::retype(w->oSubject, QStringLiteral("Invio preventivo n. 57"));
        support::retype(w->oCc, QStringLiteral("ufficio@example.it"));
        w->oBody->appendPlainText(QStringLiteral("Cordiali saluti"));
        w->oBtnInvia->click();
    });
    // On success the message is rewritten in place with what the user left in the window, so the
    // checks from here on read m itself.
    ASSERT_TRUE(kit::ComposeMail(nullptr, m));
    EXPECT_EQ(to, QStringLiteral("ROSSI <rossi@example.it>, \"Bianchi, Verdi\" <bv@example.it>"));
    EXPECT_EQ(subject, QStringLiteral("Invio preventivo"));
    EXPECT_EQ(body, QStringLiteral("Gentile cliente,\nin allegato il preventivo."));
    EXPECT_EQ(attachments, (QStringList{"57_2All.pdf", "Planimetria.pdf"}));

    EXPECT_EQ(m.subject, QStringLiteral("Invio preventivo n. 57"));
    // appendPlainText starts a new paragraph, hence the line break before the closing words. The
    // CR LF of the original body comes back as a plain LF.
    EXPECT_EQ(m.body, QStringLiteral("Gentile cliente,\nin allegato il preventivo.\nCordiali saluti"));
    ASSERT_EQ(m.recipients.size(), 3u);
    // The name went through the text field in quotes and was parsed again, so its comma must not
    // have split it. The copy typed into oCc follows after the two in oTo.
    EXPECT_EQ(m.recipients[1].name, QStringLiteral("Bianchi, Verdi"));
    EXPECT_EQ(m.recipients[2].address, QStringLiteral("ufficio@example.it"));
    EXPECT_EQ(m.recipients[2].kind, kit::MailRecipient::Cc);
    EXPECT_EQ(m.attachments.size(), 2u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(MailComposeWindow, ABadOrMissingRecipientIsRefusedAndTheWindowStays) {
    support::ScriptedBoxes boxes;
    // The partner without an e-mail: its name waits for the address.
    kit::MailMessage m = quoteMail(QString());
    const struct {
        // nullptr leaves the field as the window proposed it, while an empty string clears it. The
        // two lead to different messages.
        const char* typed;
        const char* message;
    } cases[] = {
        {nullptr, "Indirizzo di posta non valido: ROSSI <>"},  // as proposed
        {"", "Indicare almeno un destinatario"},
        {"rossi@example.it, mario rossi@x.it", "Indirizzo di posta non valido: mario rossi@x.it"},
    };
    QString proposed;
    // The starting values are the opposite of what is expected, so the test fails if the steps
    // below never run.
    bool focusOnTo = false, selected = true;
    int cursor = -1;
    support::whenShown<kit::MailComposeWindow>([&](kit::MailComposeWindow* w) {
        proposed = w->oTo->text();
        focusOnTo = w->focusWidget() == w->oTo;
        selected = w->oTo->hasSelectedText();
        cursor = w->oTo->cursorPosition();
        for (const auto& c : cases) {
            // Forgets the box of the previous case, so the comparison sees only what this click
            // brought up.
            boxes.shown.clear();
            if (c.typed) support::retype(w->oTo, QString::fromUtf8(c.typed));
            w->oBtnInvia->click();
            EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_TRUE(w->isVisible()) << c.message;
        }
        // A valid address is needed to end the test: each refusal leaves the window open, and
        // ComposeMail would not return.
        support::retype(w->oTo, QStringLiteral("ROSSI <rossi@example.it>"));
        w->oBtnInvia->click();
    });
    ASSERT_TRUE(kit::ComposeMail(nullptr, m));
    EXPECT_EQ(proposed, QStringLiteral("ROSSI <>"));
    EXPECT_TRUE(focusOnTo);
    // With the text selected, the first key typed would replace the name and the brackets. The
    // cursor stands at 7 because ROSSI, the blank and the opening bracket take seven characters.
    EXPECT_FALSE(selected);
    EXPECT_EQ(cursor, 7);  // between the brackets, for the address
    ASSERT_EQ(m.recipients.size(), 1u);
    EXPECT_EQ(m.recipients[0].address, QStringLiteral("rossi@example.it"));
}

TEST(MailComposeWindow, AnnullaAndEscapeDropTheMessage) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Annulla");
        kit::MailMessage m = quoteMail(QStringLiteral("rossi@example.it"));
        support::whenShown<kit::MailComposeWindow>([escape](kit::MailComposeWindow* w) {
            // Changes something first; otherwise an unchanged subject afterwards would not show
            // that the edit was dropped.
            support::retype(w->oSubject, QStringLiteral("cambiato"));
            if (escape)
                support::key(w->oSubject, Qt::Key_Escape);
            else
                w->oBtnAnnulla->click();
        });
        // A false result leaves the caller's message as it was passed in, whichever way the window
        // was closed.
        EXPECT_FALSE(kit::ComposeMail(nullptr, m));
        EXPECT_EQ(m.subject, QStringLiteral("Invio preventivo"));
    }
}

}  // namespace
