// The print composer and the editor's saved-lists page driven offscreen: a
// quote composed with its sections and attachments into its PDFs, the
// checks before print, a pdftk that fails, and a list saved and loaded
// through the editor's page.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "common/globals.h"
#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "kit/paths.h"
#include "quotes/archivio_form.h"
#include "quotes/elabora.h"
#include "quotes/liste_righe.h"
#include "quotes/stampa_preventivo.h"
#include "quotes/stampa_preventivo_form.h"
#include "support/mail.h"
#include "support/programs.h"

namespace {

using namespace quotes;
using qtest::dec;

// Drives the print form RistaPrev and the editor form ArchivioPreventivi by calling their click
// handlers directly, with the answers queued beforehand. The fixture lays out the folders and the
// mail text, and its helpers write input files, change header fields and list a quote's row
// numbers. A composer test adds a quote, opens it through ArchiviPreventivo, hands those data sets
// to the form and presses send. Results are judged from the message texts, the PDFs and the tables
// read afresh. Queued answers are used up in order, so they must follow the order of the
// questions.
class ComposerTest : public qtest::Installation {
protected:
    void SetUp() override {
        // Must run first, since the lines below build on the directory it prepares.
        qtest::Installation::SetUp();
        common::setLTRACCIATOFR3(true);
        for (const char* d : {"Preven/Fronte", "Preven/Esclu", "Preven/RTF", "Preven/Allegati", "Preven/Liste",
                              "PDF/Preventivi", "Tracciati"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        // RistaPrev takes this text into oMail when it is initialised, so it has to be on disk
        // before a form is made.
        QFile mail(dir_.path() + QStringLiteral("/Tracciati/mailprev.txt"));
        ASSERT_TRUE(mail.open(QIODevice::WriteOnly));
        mail.write("Gentile cliente, in allegato il preventivo.");
    }
    // QFile does not create folders, so the path must lie in one that SetUp has made.
    void rtf(const QString& rel, const QByteArray& text) {
        QFile f(dir_.path() + QStringLiteral("/") + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The label is drawn as text so that it can be searched for in the joined PDF. Positions are
    // in the writer's units, by default 1200 to the inch, so 500 is about 0.4 inch from the left.
    // The painter and then the writer are destroyed on return, which completes the file before the
    // caller uses it.
    QString pdf(const QString& rel, const QString& label) {
        const QString file = dir_.path() + QStringLiteral("/") + rel;
        QPdfWriter w(file);
        QPainter p(&w);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
        p.drawText(QPointF(500, 1500), label);
        return file;
    }
    // Walks the whole table and changes each record with that number; without a match it changes
    // nothing and reports nothing. The record is locked before the write and unlocked after it.
    void setHeader(long long numero, const char* field, const xbase::Value& v) {
        auto h = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, false});
        for (h->goTop(); !h->eof(); h->skip())
            if (h->get("N_PREV").number() == xbase::Decimal(numero)) {
                ASSERT_TRUE(h->lockRecord());
                h->put(field, v);
                h->unlockRecord();
            }
    }
    // Goes by record number and not through an index, so the list follows the order of the rows in
    // the file, and comparing it with 001, 002 checks that order as well. Deleted records still
    // have a record number, hence the test for them.
    QStringList rowNumbers(long long numero) {
        QStringList out;
        auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            if (!t->deleted() && t->get("NUMERO_PRE").number() == xbase::Decimal(numero))
                out << QString::fromStdString(std::string(xbase::trimRight(t->get("N_RIGA_PRE").text())));
        }
        return out;
    }
    // answers is the queue of paths the file dialogs return, and asked keeps each request together
    // with the folder it opened in.
    support::ScriptedFileDialogs dialogs_;
};

TEST_F(ComposerTest, AQuoteIsComposedIntoItsPdfThenItsTickedAttachmentsFollow) {
    // Each entry gives the kind of row, its code, quantity and price. TUBO with 0 and EXT with -1
    // both count as null rows, so two of the four should remain.
    addQuote(57, {{"M", "CAVO", "2", "10"}, {"M", "TUBO", "0", "5"}, {"L", "MO1", "3", "30"}, {"E", "EXT", "-1", "7"}});
    // The revision goes into the file name: quote 57 at revision 2 becomes P57_2.
    setHeader(57, "REV_PREV", xbase::Decimal(2));
    {
        auto r = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, false});
        // Record 1 is the CAVO row, the first one added, and its long description is looked for in
        // the PDF below.
        r->goTo(1);
        ASSERT_TRUE(r->lockRecord());
        r->put("DESCRI_EST", std::string("Cavo unipolare FS17 sezione 2,5 mmq, posa in tubo"));
        r->unlockRecord();
    }
    {
        auto c = xbase::Table::open(path("Dati/RAGIONE.DBF"), {true, false});
        // The table may hold no record yet, and the fields below need one to be written to.
        if (c->recordCount() == 0) {
            ASSERT_NE(c->append(c->blankRecord()), 0u);
        }
        c->goTo(1);
        ASSERT_TRUE(c->lockRecord());
        c->put("DITTA_PERS", std::string("Elettroimpianti Rossi Srl"));
        // Street, number, postcode, town and province are separate fields here and must come out
        // in the PDF as one line, "Via Roma 12 - 25100 Brescia (BS)".
        c->put("VIA_FISC", std::string("Via Roma"));
        c->put("N_CIV_FISC", std::string("12"));
        c->put("CAP_FISC", std::string("25100"));
        c->put("LOC_FISC", std::string("Brescia"));
        c->put("PROV_FISC", std::string("BS"));
        c->put("PI_PERS", std::string("01234567890"));
        c->unlockRecord();
    }
    rtf(QStringLiteral("Preven/Fronte/Standard.rtf"), "{\\rtf1\\ansi {\\b Spettabile cliente,} vi proponiamo quanto segue.\\par}");
    const QString a2 = pdf(QStringLiteral("Preven/Allegati/scheda.pdf"), QStringLiteral("Scheda tecnica"));
    const QString a4 = pdf(QStringLiteral("Preven/Allegati/cert.pdf"), QStringLiteral("Collaudo impianto"));
    ArchiviPreventivo t;
    // The form works on the data sets of t, so t is declared before it and outlives it.
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    RistaPrev form(nullptr, a.testata, a.righe, QStringLiteral("Impianto elettrico capannone"), QDate(2026, 3, 9));
    ASSERT_TRUE(form.FormInitialize(&form));
    EXPECT_EQ(form.oMail->toPlainText(), QStringLiteral("Gentile cliente, in allegato il preventivo."));

    // Queued before the click, because the handler asks for the file while it runs.
    dialogs_.answers << dir_.path() + QStringLiteral("/Preven/Fronte/Standard.rtf");
    form.BtnApriClick(Sezione::Fronte);
    ASSERT_FALSE(dialogs_.asked.empty());
    EXPECT_EQ(QFileInfo(dialogs_.asked.back().dir).fileName(), QStringLiteral("Fronte"));
    // Opening a file also ticks the section and shows its text. The path then names 57F.RTF, made
    // from the quote number, and no longer the Standard.rtf that was picked.
    EXPECT_TRUE(form.oSez[0]->isChecked());
    EXPECT_TRUE(form.oView[0]->toPlainText().contains(QStringLiteral("Spettabile cliente")));
    EXPECT_EQ(QFileInfo(form.oPath[0]->text()).fileName(), QStringLiteral("57F.RTF"));

    // The two dialogs take these in order, so slot 1 gets scheda.pdf and slot 3 gets cert.pdf.
    // Slots 0 and 2 stay empty, which shows that gaps between attachments are allowed.
    dialogs_.answers << a2 << a4;
    form.BtnPDFClick(1);
    form.BtnPDFClick(3);
    // The form keeps the path without its drive, so the comparison has to strip it too.
    EXPECT_EQ(form.oPdf[1]->text(), kit::WithoutDrive(a2));
    form.oLpdf[1]->setChecked(true);
    form.oLpdf[3]->setChecked(true);
    form.oOpz[4]->setChecked(true);  // the price on each row
    form.oOpz[2]->setChecked(true);  // the extended description
    form.oNote->setPlainText(QStringLiteral("Prezzi IVA esclusa."));
    form.oGenPdf->setChecked(true);
    form.oAnteprima->setChecked(true);

    // Emptied so that the texts read below come from this send alone.
    boxes_.shown.clear();
    // Five answers are needed: three for the empty sections, one for the null rows and one for the
    // closing message. The front section has a file and raises no question.
    for (int i = 0; i < 5; ++i) boxes_.answer(1);  // Yes to each question, then "Esci"
    QString preview;
    // Has to be set up before the send, because the preview is modal and BtnInviaClick does not
    // return until it is closed.
    support::closeNextModal(&preview);
    form.BtnInviaClick(form.oBtnInvia);
    EXPECT_FALSE(preview.isEmpty());
    const QStringList texts = boxes_.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Esclusioni vuoto confermi?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Conclusioni vuoto confermi?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Allegati vuoto confermi?")));
    bool warned = false;
    // Searched entry by entry because the number of null rows stands in the caption, which texts()
    // does not give.
    for (const auto& m : boxes_.shown)
        if (m.text == QStringLiteral("Le righe con q.tà richiesta a zero saranno cancellate! Vuoi continuare?")) {
            warned = true;
            EXPECT_EQ(m.caption, QStringLiteral("Avviso ! N.2 righe nulle"));
        }
    EXPECT_TRUE(warned);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.back(), QStringLiteral("PDF con allegati P57_2\nGenerato con successo!"));
    EXPECT_FALSE(form.oSez[1]->isChecked());
    // The null rows are gone from the table itself, and the two rows left carry 001 and 002
    // without a gap.
    EXPECT_EQ(rowNumbers(57), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));

    const QString quotePdf = dir_.path() + QStringLiteral("/PDF/Preventivi/P57_2.pdf");
    // The joined file's name is the quote's whole file name with All.pdf added, so P57_2.pdf gives
    // P57_2.pdfAll.pdf. The quote's own PDF stays beside it.
    const QString joined = dir_.path() + QStringLiteral("/PDF/Preventivi/P57_2.pdfAll.pdf");
    EXPECT_EQ(form.cFilePdf, joined);
    const QString words = support::pdfWords(quotePdf);
    EXPECT_TRUE(words.contains(QStringLiteral("Spettabile cliente"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Preventivo n. 57 rev. 2"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Voce CAVO")));
    EXPECT_FALSE(words.contains(QStringLiteral("Voce TUBO")));
    EXPECT_TRUE(words.contains(QStringLiteral("Via Roma 12 - 25100 Brescia (BS)"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Cavo unipolare FS17 sezione 2,5 mmq, posa in tubo"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Prezzi IVA esclusa.")));
    // The document's title is the file name without its extension, and its subject is the one
    // passed to the form.
    EXPECT_EQ(support::pdfInfo(quotePdf).value(QStringLiteral("Title")), QStringLiteral("P57_2"));
    EXPECT_EQ(support::pdfInfo(quotePdf).value(QStringLiteral("Subject")), QStringLiteral("Impianto elettrico capannone"));
    const QString all = support::pdfWords(joined);
    // indexOf gives -1 for a text that is not found. As q is at least 0 and each later position
    // must be greater, the checks prove both that the three parts are there and that they follow
    // in slot order.
    const qsizetype q = all.indexOf(QStringLiteral("Voce CAVO")), s = all.indexOf(QStringLiteral("Scheda tecnica")),
                    c = all.indexOf(QStringLiteral("Collaudo impianto"));
    EXPECT_GE(q, 0);
    EXPECT_GT(s, q);
    EXPECT_GT(c, s) << all.toStdString();
    // For a person to look at: VELMARIS_LOOK_DIR receives the composer and both PDFs.
    if (const QString look = qEnvironmentVariable("VELMARIS_LOOK_DIR"); !look.isEmpty()) {
        QDir().mkpath(look);
        form.resize(744, 738);
        form.oFolder->setCurrentIndex(RistaPrev::PagFronte);
        form.grab().save(look + QStringLiteral("/composer.png"));
        // QFile::copy does not overwrite, so copies left by an earlier run have to go first.
        QFile::remove(look + QStringLiteral("/P57_2.pdf"));
        QFile::remove(look + QStringLiteral("/P57_2.pdfAll.pdf"));
        QFile::copy(quotePdf, look + QStringLiteral("/P57_2.pdf"));
        QFile::copy(joined, look + QStringLiteral("/P57_2.pdfAll.pdf"));
    }
    // A preview closed without printing leaves the quote not printed; the options stay on it.
    ArchiviPreventivo again;
    // Opened anew so that the values come from the tables and not from what the form still holds.
    ASSERT_TRUE(again.preventivo(57));
    EXPECT_FALSE(again.archivi().testata->Bool(QStringLiteral("STAMPATO")));
    const OpzioniStampa o = LeggiOpzioni(*again.archivi().testata);
    EXPECT_EQ(o.note, QStringLiteral("Prezzi IVA esclusa."));
    EXPECT_TRUE(o.lpdf[1] && o.lpdf[3] && o.prezzoRiga && o.sezioni[0]);
}

// Both refusals must come before anything is written: the TUBO row with quantity 0, which a
// completed send deletes, is still there at the end, and no PDF exists.
TEST_F(ComposerTest, NothingIsPrintedOrChangedWithoutASubjectOrWithAMissingAttachment) {
    addQuote(57, {{"M", "CAVO", "2"}, {"M", "TUBO", "0"}});
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    {
        // A subject of blanks counts as none. The send stops at once, so this message is the only
        // one shown.
        RistaPrev form(nullptr, a.testata, a.righe, QStringLiteral("   "), QDate(2026, 3, 9));
        ASSERT_TRUE(form.FormInitialize(&form));
        boxes_.shown.clear();
        form.BtnInviaClick(form.oBtnInvia);
        EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Attenzione non è stato specificato alcun 'OGGETTO'")});
    }
    {
        RistaPrev form(nullptr, a.testata, a.righe, QStringLiteral("Impianto"), QDate(2026, 3, 9));
        ASSERT_TRUE(form.FormInitialize(&form));
        // The missing file is reported although its box is not ticked: a path that has been
        // entered is checked in any case. Slot 0 is the opposite, ticked without a path, and loses
        // its tick.
        form.oPdf[2]->setText(QStringLiteral("\\Preven\\Allegati\\manca.pdf"));
        form.oLpdf[2]->setChecked(false);
        form.oPdf[0]->setText(QString());
        form.oLpdf[0]->setChecked(true);
        boxes_.shown.clear();
        form.BtnInviaClick(form.oBtnInvia);
        ASSERT_FALSE(boxes_.texts().isEmpty());
        EXPECT_EQ(boxes_.texts().back(), QStringLiteral("File \\Preven\\Allegati\\manca.pdf non trovato!"));
        EXPECT_FALSE(form.oLpdf[0]->isChecked());
    }
    EXPECT_EQ(rowNumbers(57), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + QStringLiteral("/PDF/Preventivi/P57_0.pdf")));
}

TEST_F(ComposerTest, AFailingPdftkIsToldAndNoSuccessIsOffered) {
    addQuote(57, {{"M", "CAVO", "2"}});
    const QString a1 = pdf(QStringLiteral("Preven/Allegati/scheda.pdf"), QStringLiteral("Scheda"));
    QTemporaryDir bin;
    QFile f(bin.filePath(QStringLiteral("pdftk")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This script takes the place of pdftk: it writes a line to standard error and ends with code
    // 3. The form must treat that as a failure and pass the line on in its message.
    f.write("#!/bin/sh\necho 'Error: Failed to open output file' >&2\nexit 3\n");
    // Closing writes the buffered text out and lets the script be run, since Linux refuses to
    // execute a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Put in front of the old path, so this pdftk is found first while other programs are still
    // found. The variable belongs to the whole process and is set back after the send.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
    const QString joined = dir_.path() + QStringLiteral("/PDF/Preventivi/P57_0.pdfAll.pdf");
    // If this file were left in place after the failure, it could be taken for the new result, so
    // the form has to remove it.
    QFile::copy(a1, joined);  // from an earlier run
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    RistaPrev form(nullptr, t.archivi().testata, t.archivi().righe, QStringLiteral("Impianto"), QDate(2026, 3, 9));
    ASSERT_TRUE(form.FormInitialize(&form));
    form.oPdf[0]->setText(kit::WithoutDrive(a1));
    form.oLpdf[0]->setChecked(true);
    form.oGenPdf->setChecked(true);
    form.oAnteprima->setChecked(true);
    boxes_.shown.clear();
    QString preview;
    support::closeNextModal(&preview);
    form.BtnInviaClick(form.oBtnInvia);
    qputenv("PATH", oldPath);
    const QStringList texts = boxes_.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.back().startsWith(QStringLiteral("Il PDF con allegati P57_0 non è stato generato"))) << texts.back().toStdString();
    EXPECT_TRUE(texts.back().contains(QStringLiteral("Failed to open output file")));
    for (const QString& s : texts) EXPECT_FALSE(s.contains(QStringLiteral("Generato con successo")));
    // An empty cFilePdf shows that no joined file is on offer, while the quote's own PDF, made
    // before the joining, is kept.
    EXPECT_TRUE(form.cFilePdf.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(joined));
    EXPECT_TRUE(QFileInfo::exists(dir_.path() + QStringLiteral("/PDF/Preventivi/P57_0.pdf")));
}

TEST_F(ComposerTest, TheQuotePdfIsMailedToTheCustomerUnderItsOwnName) {
    support::SmtpServer server(dir_.path() + QStringLiteral("/received"));
    // Port 0 means that the server is not running, and the configuration written next needs the
    // real port.
    ASSERT_NE(server.port(), 0) << "the local SMTP server did not start";
    const QString config = dir_.path() + QStringLiteral("/msmtprc");
    support::writeMsmtpConfig(config, server.port());
    support::ScopedMailTransport transport({.program = QStringLiteral("msmtp"), .configFile = config});
    support::ScriptedMail compose;
    // The compose window is answered with false; the test looks at the message handed to that
    // window and not at delivered mail.
    compose.answer(false);
    support::AppendPartner(path("Dati/ANAGRA.DBF"), 7, "C", "ROSSI");
    {
        auto c = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        // The last record is the partner just appended.
        c->goTo(c->recordCount());
        ASSERT_TRUE(c->lockRecord());
        // The blanks around the address are deliberate: the recipient's address must come out
        // without them.
        c->put("EMAIL", std::string(" rossi@example.it "));
        c->unlockRecord();
    }
    addQuote(57, {{"M", "CAVO", "2"}});
    setHeader(57, "REV_PREV", xbase::Decimal(2));
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    RistaPrev form(nullptr, t.archivi().testata, t.archivi().righe, QStringLiteral("Impianto"), QDate(2026, 3, 9));
    ASSERT_TRUE(form.FormInitialize(&form));
    form.oGenPdf->setChecked(true);
    form.oAnteprima->setChecked(true);
    form.oMail->setPlainText(QStringLiteral("In allegato il preventivo richiesto."));
    // All four sections are empty here, so there are four questions, and as the only row has
    // quantity 2 none about null rows. The next answer therefore falls on the closing message.
    for (int i = 0; i < 4; ++i) boxes_.answer(1);  // each empty section confirmed
    boxes_.answer(2);                               // "Allega a email"
    QString preview;
    support::closeNextModal(&preview);
    form.BtnInviaClick(form.oBtnInvia);
    ASSERT_EQ(compose.shown.size(), 1u);
    const kit::MailMessage& m = compose.shown[0];
    EXPECT_EQ(m.subject, QStringLiteral("Invio preventivo"));
    EXPECT_EQ(m.body, QStringLiteral("In allegato il preventivo richiesto."));
    ASSERT_EQ(m.attachments.size(), 1u);
    // The customer sees the attachment as 57_2.pdf, while the file on disk is still called
    // P57_2.pdf.
    EXPECT_EQ(m.attachments[0].name, QStringLiteral("57_2.pdf"));
    EXPECT_EQ(m.attachments[0].path, dir_.path() + QStringLiteral("/PDF/Preventivi/P57_2.pdf"));
    ASSERT_EQ(m.recipients.size(), 1u);
    EXPECT_EQ(m.recipients[0].name, QStringLiteral("ROSSI "));
    EXPECT_EQ(m.recipients[0].address, QStringLiteral("rossi@example.it"));
}

// ---------------------------------------------------------------- the editor's lists page

TEST_F(ComposerTest, TheEditorSavesTheQuoteAsAListAndLoadsItIntoAnotherWithItsNumbersContinuing) {
    // Five rows are saved from quote 10 and later loaded into quote 57, which has three, so 57
    // should end with 3 + 5 = 8.
    addQuote(10, {{"M", "CAVO", "2"}, {"M", "TUBO", "1"}, {"L", "MO1", "4"}, {"E", "EXT", "1"}, {"M", "SCAT", "6"}});
    addQuote(57, {{"M", "A", "1"}, {"M", "B", "1"}, {"M", "C", "1"}});
    ArchivioPreventivi form;
    ASSERT_TRUE(form.FormInitialize(&form));
    auto open = [&](long long numero) {
        // A failing ASSERT inside the lambda leaves the lambda only, and the test goes on with the
        // failure recorded.
        ASSERT_TRUE(form.oDbfElenco->Locate(QStringLiteral("N_PREV = ?"), {numero}));
        form.BarBtnApriClick(nullptr);
        form.DBElencoDblClick(form.oDBElenco);
        ASSERT_EQ(form.oFolder->currentIndex(), ArchivioPreventivi::PagPreventivo);
    };
    open(10);
    EXPECT_TRUE(form.oBtnLista->isEnabled());
    EXPECT_TRUE(form.oBtnStampa->isEnabled());
    form.MenuSalvaListaClick(form.oMenuSalvaLista);
    EXPECT_EQ(form.oFolder->currentIndex(), ArchivioPreventivi::PagListe);
    // While the lists page is open the quote's tab is disabled, and saving stays disabled until
    // Edit4Exit has accepted a name.
    EXPECT_FALSE(form.oFolder->isTabEnabled(ArchivioPreventivi::PagPreventivo));
    EXPECT_FALSE(form.oTreeView2->isEnabled());
    EXPECT_FALSE(form.oBtnSalvaLista->isEnabled());
    // The first two names would lead out of the lists folder, with either kind of slash, and CON
    // is a device name reserved by Windows. Each one must be refused with a message.
    for (const char* bad : {"..\\x", "../x", "CON"}) {
        SCOPED_TRACE(bad);
        form.oEdit4->setText(QString::fromLatin1(bad));
        boxes_.shown.clear();
        EXPECT_FALSE(form.Edit4Exit(form.oEdit4));
        EXPECT_FALSE(form.oBtnSalvaLista->isEnabled());
        EXPECT_FALSE(boxes_.texts().isEmpty());
    }
    form.oEdit4->setText(QStringLiteral("Impianto base"));
    EXPECT_TRUE(form.Edit4Exit(form.oEdit4));
    EXPECT_TRUE(form.oBtnSalvaLista->isEnabled());
    form.BtnSalvaListaClick(form.oBtnSalvaLista);
    EXPECT_EQ(form.oFolder->currentIndex(), ArchivioPreventivi::PagPreventivo);
    EXPECT_FALSE(form.oFolder->isTabEnabled(ArchivioPreventivi::PagListe));
    EXPECT_EQ(NomiListe(), QStringList{QStringLiteral("Impianto base")});
    ASSERT_EQ(form.oTreeView2->topLevelItemCount(), 1);
    // The same name again is refused.
    form.MenuSalvaListaClick(form.oMenuSalvaLista);
    // Differs from the saved name only in upper and lower case, so the comparison has to ignore
    // case.
    form.oEdit4->setText(QStringLiteral("impianto BASE"));
    boxes_.shown.clear();
    EXPECT_FALSE(form.Edit4Exit(form.oEdit4));
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("La lista esiste già!")});
    form.BtnEsci6Click(form.oBtnEsci6);

    // Leaves quote 10, so that open can choose the next quote from the list of quotes again.
    form.BtnEsci5Click(form.oBtnEsci5);
    open(57);
    form.MenuCaricaListaClick(form.oMenuCaricaLista);
    // The highest row number in quote 57, from which the loaded rows go on: the first of them
    // becomes 004.
    EXPECT_EQ(form.nU_RigaPrev, 3);
    // The form is never shown, so isVisible would be false for both groups. isVisibleTo tells
    // whether a group would appear if the form did.
    EXPECT_TRUE(form.oGrpCarica->isVisibleTo(&form));
    EXPECT_FALSE(form.oGrpSalva->isVisibleTo(&form));
    ASSERT_EQ(form.oTreeView1->topLevelItemCount(), 1);
    // Selecting the entry is what opens the list's table in oDbfLista, and the load then works on
    // it.
    form.oTreeView1->setCurrentItem(form.oTreeView1->topLevelItem(0));
    ASSERT_NE(form.oDbfLista, nullptr);
    EXPECT_EQ(form.oDbfLista->RecCount(), 5u);
    form.BtnCaricaListaClick(form.oBtnCaricaLista);
    EXPECT_EQ(form.oFolder->currentIndex(), ArchivioPreventivi::PagPreventivo);
    EXPECT_EQ(rowNumbers(57), (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                           QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                           QStringLiteral("007"), QStringLiteral("008")}));

    // Deleted after a Yes: gone from both trees; the quote keeps its rows.
    form.MenuCaricaListaClick(form.oMenuCaricaLista);
    form.oTreeView1->setCurrentItem(form.oTreeView1->topLevelItem(0));
    boxes_.shown.clear();
    // Queued before the click, because the deletion waits for this Yes.
    boxes_.answer(1);
    form.BtnDeleteClick(form.oBtnDelete);
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Vuoi cancellare la lista Impianto base")});
    EXPECT_EQ(form.oTreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(form.oTreeView2->topLevelItemCount(), 0);
    // The list must be gone from the disk as well as from the trees, with no file left behind in
    // the folder.
    EXPECT_TRUE(QDir(dir_.path() + QStringLiteral("/Preven/Liste")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(rowNumbers(57).size(), 8);
}

}  // namespace
