// The quote print composer's operations and the saved row lists: rows made
// ready for print, the section copies and stored paths, the options, the
// attachments joined by pdftk (the real one, and stand-ins that fail), and
// lists saved, loaded, refused and deleted.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include "fixture.h"
#include "kit/paths.h"
#include "support/workstation.h"
#include "quotes/elabora.h"
#include "quotes/liste_righe.h"
#include "quotes/stampa_preventivo.h"

namespace {

using namespace quotes;
using qtest::dec;

// Fixture for the composer and list tests, laid over the temporary installation of the base class.
// Its helpers open the tables again by path, so a check sees what reached the files and not what
// the tested archives hold in memory. Helpers that write pass false as the second open flag; those
// that just read pass true.
class StampaTest : public qtest::Installation {
protected:
    // A quote row as read back from RigPrev. riga and codice come without their trailing padding,
    // so they compare with plain literals such as "001"; estesa is taken as the table returns it.
    struct QRow {
        std::string riga, codice;
        xbase::Decimal qta, prezzoV;
        bool mo, ex;
        std::string estesa;
    };
    // Collects the rows of one quote in physical record order, which the tests rely on when they
    // index the result. Records marked as deleted are passed over, so the size of the result shows
    // whether a deletion took place.
    std::vector<QRow> rows(long long numero) {
        std::vector<QRow> out;
        auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
        // Record numbers start at 1, so recordCount() itself is still a valid position. Deleted
        // records keep their number, hence the test on the next line.
        for (uint32_t i = 1; i <= t->recordCount(); ++i) {
            t->goTo(i);
            if (t->deleted() || t->get("NUMERO_PRE").number() != xbase::Decimal(numero)) continue;
            out.push_back({std::string(xbase::trimRight(t->get("N_RIGA_PRE").text())),
                           std::string(xbase::trimRight(t->get("ARTINT_PRE").text())), t->get("QTA_PREV").number(),
                           t->get("PREZZO_V").number(), t->get("FLAG_MO").logical(), t->get("FLAG_EX").logical(),
                           t->get("DESCRI_EST").text()});
        }
        return out;
    }
    // Scans the quote list for the first record with this number. ADD_FAILURE marks the test as
    // failed without leaving the function, so an empty Value is still returned for an unknown
    // quote.
    xbase::Value headerField(long long numero, const char* field) {
        auto t = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip())
            if (t->get("N_PREV").number() == xbase::Decimal(numero)) return t->get(field);
        ADD_FAILURE() << "no quote " << numero;
        return {};
    }
    // Changes one field of one row, found by quote number and by row number as text with its
    // leading zeros ("002"). It has to return void because ASSERT_TRUE leaves through a plain
    // return; a failed assert ends this helper, not the test that called it.
    void setRowField(long long numero, const char* riga, const char* field, const xbase::Value& v) {
        auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, false});
        for (t->goTop(); !t->eof(); t->skip())
            if (t->get("NUMERO_PRE").number() == xbase::Decimal(numero) && xbase::trimRight(t->get("N_RIGA_PRE").text()) == riga) {
                // The write happens between lock and unlock. When the lock is refused the assert
                // returns first and the row stays as it was.
                ASSERT_TRUE(t->lockRecord());
                t->put(field, v);
                t->unlockRecord();
                return;
            }
        ADD_FAILURE() << "no row " << riga;
    }
    // A PDF of `pages` pages, each with its `label` and page number.
    QString pdf(const QString& name, const QString& label, int pages = 1) {
        // The file is complete once the caller has its path: the locals are destroyed in reverse
        // order, so the painter finishes before the writer it draws on closes the PDF.
        const QString file = dir_.path() + QStringLiteral("/") + name;
        QPdfWriter w(file);
        QPainter p(&w);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
        for (int i = 1; i <= pages; ++i) {
            // The writer starts with its first page open. Calling newPage() before page 1 as well
            // would put a blank page in front and upset the page count checked after a join.
            if (i > 1) w.newPage();
            // Gives each page a text that pdftotext can find again, such as "Preventivo pagina 2".
            p.drawText(QPointF(500, 1500), QStringLiteral("%1 pagina %2").arg(label).arg(i));
        }
        return file;
    }
    // Returns standard output alone. A program that cannot be started gives an empty string, so
    // the caller's check on the text fails instead of this helper.
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // A pdftk on the PATH that exits with `code` and writes nothing.
    struct FakePdftk {
        // Holds the script and is removed with the object. The destructor body runs before the
        // members go, so PATH no longer names this folder when it disappears.
        QTemporaryDir bin;
        // Read while the members are initialised, before the constructor body changes PATH.
        QByteArray oldPath = qgetenv("PATH");
        explicit FakePdftk(int code) {
            QFile f(bin.filePath(QStringLiteral("pdftk")));
            f.open(QIODevice::WriteOnly);
            // The error line goes to standard error, where the join has to pick it up for its own
            // message. The script ignores its arguments, so no output file appears whatever the
            // exit code.
            f.write(QStringLiteral("#!/bin/sh\necho 'Error: Unable to find file.' >&2\nexit %1\n").arg(code).toUtf8());
            // Closing flushes the script and gives up the write handle; Linux refuses to execute a
            // file that is still open for writing.
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The folder goes in front so that this script is found before an installed pdftk. The
            // old value stays behind it, which keeps other programs reachable.
            qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
        }
        ~FakePdftk() { qputenv("PATH", oldPath); }
    };
};

// ---------------------------------------------------------------- rows made ready for print

TEST_F(StampaTest, EveryRowWithoutAQuantityIsCountedAndDeletedTheOthersNumberedAgainAndTotalled) {
    // Two rows have a usable quantity: CAVO gives 2 x 10 = 20 of material and MO1 gives 3 x 30 =
    // 90 of labour. TUBO with 0 and EXT with -1 both count as rows without a quantity, so the
    // extra total ends at 0.
    addQuote(57, {{"M", "CAVO", "2", "10"}, {"M", "TUBO", "0", "5"}, {"L", "MO1", "3", "30"}, {"E", "EXT", "-1", "7"}});
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    // Asked before PreparaRighe(), which removes those two rows.
    EXPECT_EQ(RigheDaCancellare(*a.testata, *a.righe), 2);
    const auto tot = PreparaRighe(*a.testata, *a.righe, QDate(2026, 3, 9));
    ASSERT_TRUE(tot);
    EXPECT_EQ(tot->materiale, dec("20"));
    EXPECT_EQ(tot->manodopera, dec("90"));
    EXPECT_EQ(tot->extra, dec("0"));
    // MO1 was the third row and becomes "002", since TUBO before it is gone and the numbers must
    // have no gap.
    const auto left = rows(57);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].riga, "001");
    EXPECT_EQ(left[0].codice, "CAVO");
    EXPECT_EQ(left[1].riga, "002");
    EXPECT_EQ(left[1].codice, "MO1");
    // The totals returned above must also have been written to the quote's header.
    EXPECT_EQ(headerField(57, "IMPORTO_MA").number(), dec("20"));
    EXPECT_EQ(headerField(57, "IMPORTO_MO").number(), dec("90"));
    EXPECT_EQ(headerField(57, "IMPORTO_EX").number(), dec("0"));
    auto r = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
    // Record 1 is CAVO, a row that survives; it must carry the date handed to PreparaRighe().
    r->goTo(1);
    EXPECT_EQ(kit::toQDate(r->get("DATA_PREV").date()), QDate(2026, 3, 9));
}

TEST_F(StampaTest, ARowLockedElsewhereStopsThePrintBeforeTheTotalsChange) {
    addQuote(57, {{"M", "CAVO", "2", "10"}, {"M", "TUBO", "0", "5"}});
    quickLocks();
    // The lock sits on the row that would be kept, not on TUBO, the one due for deletion. The
    // refusal therefore has to cover the whole set of rows.
    auto other = support::holdRecordLock(path("Preven/RigPrev.dbf"), 1);
    ASSERT_TRUE(other);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    EXPECT_FALSE(PreparaRighe(*a.testata, *a.righe, QDate(2026, 3, 9)));
    // TUBO is still there although its quantity is 0 and its own record is not the locked one:
    // nothing may be deleted when one row cannot be had.
    EXPECT_EQ(rows(57).size(), 2u);
    // 100 is the amount the header had from the start. A recalculation would have given 2 x 10 =
    // 20.
    EXPECT_EQ(headerField(57, "IMPORTO_MA").number(), dec("100"));
}

// ---------------------------------------------------------------- sections, options, paths

TEST_F(StampaTest, AChosenModelBecomesTheQuotesOwnCopyAndStoredPathsResolveFromOtherDrives) {
    addQuote(57, {});
    // Models are kept in Fronte, the quotes' own copies in RTF; the test makes both folders before
    // a model is chosen.
    QDir(dir_.path()).mkpath(QStringLiteral("Preven/Fronte"));
    QDir(dir_.path()).mkpath(QStringLiteral("Preven/RTF"));
    const QString modello = dir_.path() + QStringLiteral("/Preven/Fronte/Standard.rtf");
    QFile m(modello);
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write("{\\rtf1 Spettabile cliente\\par}");
    m.close();
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    const QString copia = ScegliModello(*a.testata, Sezione::Fronte, modello);
    // The copy is named after the quote number and a letter for the section.
    EXPECT_EQ(QFileInfo(copia).fileName(), QStringLiteral("57F.RTF"));
    EXPECT_EQ(QFileInfo(copia).absolutePath(), QFileInfo(dir_.path() + QStringLiteral("/Preven/RTF")).absoluteFilePath());
    QFile c(copia);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), QByteArray("{\\rtf1 Spettabile cliente\\par}"));
    const xbase::Value rich = headerField(57, "RICHFRONTE");
    // The header holds exactly the path that was returned, apart from the padding of the field.
    EXPECT_EQ(QString::fromStdString(std::string(xbase::trimRight(rich.text()))), copia);
    EXPECT_EQ(PercorsoSezione(*a.testata, Sezione::Fronte), copia);
    // A section for which no model was chosen has an empty path, not the name its copy would get.
    EXPECT_TRUE(PercorsoSezione(*a.testata, Sezione::Esclusioni).isEmpty());

    // Paths stored by a Windows workstation, with its drive and its own program folder.
    for (const char* stored : {"C:\\VL2011\\Preven\\RTF\\57f.rtf", "\\\\server\\vl\\PREVEN\\rtf\\57F.RTF", "D:\\Preven\\RTF\\57F.RTF"}) {
        SCOPED_TRACE(stored);
        // The forms differ in drive, server share, program folder and letter case, yet must lead
        // to the one file on this disk, even where the file system tells "57f.rtf" from "57F.RTF".
        EXPECT_EQ(PercorsoMemorizzato(QString::fromLatin1(stored)), copia);
    }
    // A blank field comes back as spaces, which must read as no path at all.
    EXPECT_TRUE(PercorsoMemorizzato(QStringLiteral("   ")).isEmpty());
}

TEST_F(StampaTest, OptionsAndNotesAreStoredOnTheQuoteAndAMissingAttachmentIsFoundEvenUnticked) {
    addQuote(57, {});
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    const Archivi& a = t.archivi();
    OpzioniStampa o;
    o.codInt = true;
    o.prezzoRiga = true;
    // Mixed ticks in the sections and attachments, so that a value stored in its neighbour's place
    // would show in the comparison below.
    o.sezioni = {true, false, true, false};
    o.lpdf = {false, true, false, true};
    const QString att = pdf(QStringLiteral("scheda.pdf"), QStringLiteral("Scheda"));
    o.pdf = {QString(), kit::WithoutDrive(att), QString(), kit::WithoutDrive(att)};
    o.note = QStringLiteral("Prezzi validi fino a fine mese.\nIVA esclusa.");
    ASSERT_TRUE(ScriviOpzioni(*a.testata, o));
    ArchiviPreventivo again;
    // A second set of archives reads the options back, so equality proves they were stored.
    ASSERT_TRUE(again.preventivo(57));
    EXPECT_EQ(LeggiOpzioni(*again.archivi().testata), o);
    // Positions 0 and 2 have no path, and an empty path does not count as a missing file.
    EXPECT_FALSE(AllegatoMancante(o));

    o.pdf[2] = QStringLiteral("\\Preven\\Allegati\\manca.pdf");
    o.lpdf[2] = false;
    // The answer is a position counted from 0: 2 is the third attachment, reported although its
    // tick has just been taken off.
    EXPECT_EQ(AllegatoMancante(o), 2);

    // A path that the field would cut is refused whole.
    o.pdf[2] = QString(300, QLatin1Char('a'));
    EXPECT_FALSE(ScriviOpzioni(*a.testata, o));
    // Still the empty path of the first save. The "manca.pdf" path above was set in `o` alone and
    // was not written.
    EXPECT_EQ(LeggiOpzioni(*again.archivi().testata).pdf[2], QString());
}

// The second number appears even when it is 0. The joined file adds "All.pdf" after the full name,
// extension included, while the mail name drops the leading P and puts "All" before the extension.
TEST_F(StampaTest, FileNamesOfTheQuoteAndItsMail) {
    EXPECT_EQ(NomePdfPreventivo(57, 2), QStringLiteral("P57_2.pdf"));
    EXPECT_EQ(NomePdfPreventivo(57, 0), QStringLiteral("P57_0.pdf"));
    EXPECT_EQ(NomePdfConAllegati(57, 2), QStringLiteral("P57_2.pdfAll.pdf"));
    EXPECT_EQ(NomeAllegatoMail(57, 2, true), QStringLiteral("57_2All.pdf"));
    EXPECT_EQ(NomeAllegatoMail(57, 2, false), QStringLiteral("57_2.pdf"));
    EXPECT_EQ(QFileInfo(FileSezione(57, Sezione::Conclusioni)).fileName(), QStringLiteral("57C.RTF"));
}

// ---------------------------------------------------------------- attachments through pdftk

TEST_F(StampaTest, TheQuoteIsFollowedByItsTickedAttachmentsPageAfterPage) {
    const QString quote = pdf(QStringLiteral("P57_2.pdf"), QStringLiteral("Preventivo"), 2);
    const QString a2 = pdf(QStringLiteral("a2.pdf"), QStringLiteral("Allegato due"));
    const QString a4 = pdf(QStringLiteral("a4.pdf"), QStringLiteral("Allegato quattro"));
    const QString out = dir_.path() + QStringLiteral("/P57_2.pdfAll.pdf");
    QString error;
    ASSERT_TRUE(UnisciPdf(quote, {a2, a4}, out, &error)) << error.toStdString();
    // Two quote pages and one from each attachment make 4. The word boundary keeps a count such as
    // 40 from matching.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {out}).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b"))));
    const QString text = run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    const qsizetype p1 = text.indexOf(QStringLiteral("Preventivo pagina 2")), p2 = text.indexOf(QStringLiteral("Allegato due")),
                    p4 = text.indexOf(QStringLiteral("Allegato quattro"));
    // indexOf() gives -1 for a text that is absent. With p1 at 0 or more and each later position
    // strictly greater, the three checks prove both presence and order.
    EXPECT_GE(p1, 0);
    EXPECT_GT(p2, p1);
    EXPECT_GT(p4, p2);
}

TEST_F(StampaTest, AFailedOrSilentPdftkNeverLeavesAnOlderJoinedFileToPassForNew) {
    const QString quote = pdf(QStringLiteral("P57_2.pdf"), QStringLiteral("Preventivo"));
    const QString out = dir_.path() + QStringLiteral("/P57_2.pdfAll.pdf");
    // Exit code 0 matters as much as 3: a pdftk that reports success but leaves no file must count
    // as a failed join.
    for (int code : {3, 0}) {
        SCOPED_TRACE(code);
        // QFile::copy() does not overwrite, so the second pass gets its old file because the first
        // pass left none behind.
        QFile::copy(quote, out);  // the run before
        FakePdftk fake(code);
        QString error;
        EXPECT_FALSE(UnisciPdf(quote, {quote}, out, &error));
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_FALSE(error.isEmpty());
        // For exit code 3 the message must carry what pdftk printed. For 0 it is enough that some
        // message is given.
        if (code) {
            EXPECT_TRUE(error.contains(QStringLiteral("Unable to find file"))) << error.toStdString();
        }
    }
}

// ---------------------------------------------------------------- printed

TEST_F(StampaTest, ARealPrintMarksTheQuoteAndEveryRowAndSendsTheTickedAttachments) {
    addQuote(57, {{"M", "CAVO", "2"}, {"L", "MO1", "1"}});
    // Static so that the lambda below can reach it without a capture. It outlives the test, hence
    // the clear() for a repeated run.
    static QStringList printed;
    printed.clear();
    // Takes the place of real printing and reports success. The earlier function has to be put
    // back afterwards; keep the checks in between as EXPECT, because a failed ASSERT would return
    // with this one still installed.
    const StampaFile old = setStampaFile([](const QString& f) {
        printed << QFileInfo(f).fileName();
        return true;
    });
    OpzioniStampa o;
    o.lpdf = {true, false, true, false};
    o.pdf = {kit::WithoutDrive(pdf(QStringLiteral("uno.pdf"), QStringLiteral("1"))), QString(),
             kit::WithoutDrive(pdf(QStringLiteral("tre.pdf"), QStringLiteral("3"))),
             kit::WithoutDrive(pdf(QStringLiteral("quattro.pdf"), QStringLiteral("4")))};
    EXPECT_TRUE(StampaAllegati(o));
    // Attachments go out from last to first, so "tre.pdf" precedes "uno.pdf". "quattro.pdf" has a
    // path but no tick and is left out.
    EXPECT_EQ(printed, (QStringList{QStringLiteral("tre.pdf"), QStringLiteral("uno.pdf")}));
    setStampaFile(old);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    EXPECT_TRUE(SegnaPreventivoStampato(*t.archivi().testata, *t.archivi().righe));
    EXPECT_TRUE(headerField(57, "STAMPATO").logical());
    auto r = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
    // Walks the whole table by record number, with no filter on the quote; both rows must be
    // marked, not just the current one.
    for (uint32_t i = 1; i <= r->recordCount(); ++i) {
        r->goTo(i);
        EXPECT_TRUE(r->get("STAMPATO").logical()) << i;
    }
}

// ---------------------------------------------------------------- saved lists

class ListeTest : public StampaTest {
protected:
    // The base set-up comes first, so the lists folder is added to an installation that is already
    // in place.
    void SetUp() override {
        StampaTest::SetUp();
        QDir(dir_.path()).mkpath(QStringLiteral("Preven/Liste"));
    }
};

TEST_F(ListeTest, AListSavedFromOneQuoteContinuesTheRowNumbersOfAnotherAndTakesItsPrices) {
    addQuote(10, {{"M", "CAVO", "2", "100"}, {"M", "TUBO", "4", "10"}, {"L", "MO1", "8", "30"}, {"E", "EXT", "1", "50"},
                  {"M", "SCAT", "3", "2"}});
    setRowField(10, "002", "DESCRI_EST", std::string("Tubo corrugato diametro 20, posa sotto traccia"));
    setRowField(10, "001", "PREZZO_A", dec("60"));
    // Quote 57 starts with three rows and 58 with none, so the five rows of the list must become
    // 004 to 008 in one and 001 to 005 in the other.
    addQuote(57, {{"M", "A", "1"}, {"M", "B", "1"}, {"M", "C", "1"}});
    addQuote(58, {});
    {
        // The inner scope closes this handle before the quote is opened for loading.
        auto h = xbase::Table::open(path("Preven/ElenPrev.dbf"), {true, false});
        for (h->goTop(); !h->eof(); h->skip())
            if (h->get("N_PREV").number() == xbase::Decimal(57)) {
                ASSERT_TRUE(h->lockRecord());
                h->put("FLAG_PREZZ", xbase::Decimal(2));
                h->put("SCONTO", xbase::Decimal(10));
                h->put("CLIENTE", std::string("Rossi Elettrica"));
                h->unlockRecord();
            }
    }
    {
        ArchiviPreventivo t;
        ASSERT_TRUE(t.preventivo(10));
        ASSERT_TRUE(SalvaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("Impianto base")));
    }
    EXPECT_EQ(NomiListe(), QStringList{QStringLiteral("Impianto base")});
    for (long long numero : {57LL, 58LL}) {
        SCOPED_TRACE(numero);
        ArchiviPreventivo t;
        ASSERT_TRUE(t.preventivo(numero));
        // The result is the number of rows added, not the number the quote then has: 5 for both,
        // although 57 ends with 8.
        EXPECT_EQ(CaricaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("Impianto base")), 5);
    }
    const auto r57 = rows(57);
    ASSERT_EQ(r57.size(), 8u);
    const char* expected[] = {"001", "002", "003", "004", "005", "006", "007", "008"};
    for (size_t i = 0; i < r57.size(); ++i) EXPECT_EQ(r57[i].riga, expected[i]);
    // Indexes 3 to 7 are the loaded rows in list order, so CAVO, 001 in quote 10, is 004 here; the
    // long description of TUBO follows at 4, labour at 5 and extra at 6.
    EXPECT_EQ(r57[3].codice, "CAVO");
    EXPECT_EQ(r57[4].estesa, "Tubo corrugato diametro 20, posa sotto traccia");
    EXPECT_TRUE(r57[5].mo);
    EXPECT_TRUE(r57[6].ex);
    EXPECT_EQ(r57[3].prezzoV, dec("90"));  // list 100 less the target's 10 %
    const auto r58 = rows(58);
    ASSERT_EQ(r58.size(), 5u);
    EXPECT_EQ(r58.front().riga, "001");
    EXPECT_EQ(r58.back().riga, "005");
    EXPECT_EQ(r58[1].estesa, "Tubo corrugato diametro 20, posa sotto traccia");
    auto t = xbase::Table::open(path("Preven/RigPrev.dbf"), {true, true});
    for (uint32_t i = 1; i <= t->recordCount(); ++i) {
        t->goTo(i);
        // Loaded rows take the customer from the header of the quote that receives them.
        if (t->get("NUMERO_PRE").number() == xbase::Decimal(57) && xbase::trimRight(t->get("N_RIGA_PRE").text()) == "004") {
            EXPECT_EQ(xbase::trimRight(t->get("CLIENTE").text()), "Rossi Elettrica");
        }
    }
}

// The bad names cover both kinds of separator, a drive, the parent folder, blanks, and Windows
// device names in mixed case or with an extension. Saving, locating and deleting must each refuse
// them.
TEST_F(ListeTest, ANameIsAFileOfTheListsFolderOnlyAndAUsedNameIsRefused) {
    addQuote(10, {{"M", "CAVO", "2"}});
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(10));
    for (const char* bad : {"..\\x", "../x", "a/b", "a\\b", "C:x", "..", "CON", "nul.txt", "Lpt1", "com3", "   "}) {
        SCOPED_TRACE(bad);
        // The function returns the reason for the refusal, so an empty text means the name is
        // accepted.
        EXPECT_FALSE(NomeListaRifiutato(QString::fromLatin1(bad)).isEmpty());
        EXPECT_FALSE(SalvaLista(*t.archivi().testata, *t.archivi().righe, QString::fromLatin1(bad)));
        EXPECT_TRUE(FileLista(QString::fromLatin1(bad)).isEmpty());
        EXPECT_FALSE(CancellaLista(QString::fromLatin1(bad)));
    }
    // From Preven/Liste, "../x" would have landed here.
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + QStringLiteral("/Preven/x.dbf")));
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + QStringLiteral("/x.dbf")));
    EXPECT_TRUE(NomiListe().isEmpty());
    // "lista.v2" shows that a dot alone is no reason to refuse; "nul.txt" above fails for the
    // device name in front of it.
    for (const char* good : {"Impianto base", "lista.v2", "Quadro 3F"}) EXPECT_TRUE(NomeListaRifiutato(QString::fromLatin1(good)).isEmpty()) << good;

    ASSERT_TRUE(SalvaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("Quadro")));
    // Drops earlier messages so that back() below belongs to the save that follows.
    boxes_.shown.clear();
    // Names are compared without regard to case, even on a disk where "Quadro" and "QUADRO" could
    // be two files.
    EXPECT_FALSE(SalvaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("QUADRO")));
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.texts().back(), QStringLiteral("La lista esiste già!"));
}

TEST_F(ListeTest, DeletingAListErasesItsMemoFileAndAQuoteThatLoadedItKeepsItsRows) {
    addQuote(10, {{"M", "CAVO", "2"}, {"M", "TUBO", "1"}});
    addQuote(57, {});
    {
        ArchiviPreventivo t;
        ASSERT_TRUE(t.preventivo(10));
        ASSERT_TRUE(SalvaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("Quadro")));
        // The same archives move on from quote 10 to 57, so the list is loaded through the object
        // that saved it.
        ASSERT_TRUE(t.preventivo(57));
        ASSERT_EQ(CaricaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("Quadro")), 2);
    }
    const QDir liste(dir_.path() + QStringLiteral("/Preven/Liste"));
    ASSERT_EQ(liste.entryList(QDir::Files).size(), 2);  // the table and its memo file
    EXPECT_TRUE(CancellaLista(QStringLiteral("Quadro")));
    EXPECT_TRUE(liste.entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(NomiListe().isEmpty());
    // Loading copied the rows into the quote, so they do not depend on the list's files.
    EXPECT_EQ(rows(57).size(), 2u);
    ArchiviPreventivo t;
    ASSERT_TRUE(t.preventivo(57));
    // Loading a deleted list gives no count, and the quote keeps its two rows with none added.
    EXPECT_FALSE(CaricaLista(*t.archivi().testata, *t.archivi().righe, QStringLiteral("Quadro")));
    EXPECT_EQ(rows(57).size(), 2u);
}

}  // namespace
