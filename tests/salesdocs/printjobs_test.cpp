// The print jobs: what a printed transport document and invoice carry, when
// a document counts as printed, the PDF and its message, the mail.
#include <gtest/gtest.h>

#include "print_fixture.h"
#include "report/preview.h"
#include "masterdata/vatcodes.h"
#include "salesdocs/scadenze.h"
#include "support/mail.h"
#include "support/qt_files.h"
#include "support/qt_printers.h"
#include "support/workstation.h"

namespace {

using stest::dec;

// Adds nothing to the base fixture; withCompany_ stays true, so these tests run with a company
// record.
class PrintJobs : public stest::Printing {};

// Default options ask for neither preview nor PDF export, so the job goes straight to the printer,
// here the PDF at printed(). A finished print sets STAMP_DDT and clears the selection that
// addDdt() had set.
TEST_F(PrintJobs, ATransportDocumentPrintedAtOnceCarriesItsDataAndIsMarked) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    addDestination(7, "Cantiere Nord", "Via Po 3", "Chivasso");
    const uint32_t h = addDdt(2012000001, "DDT", "Cantiere Nord");
    salesdocs::OpzioniStampa o;
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    EXPECT_TRUE(e.stampato);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "STAMP_DDT").logical());
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "SEL_DOC").logical());
    const QString text = pdfText(printed());
    // The header holds the name "ROSSI IMPIANTI", while the text expected is "ROSSI IMPIANTI SNC",
    // so the name has to come from the customer table. "20,00" is the quantity of the second row,
    // 10 * 2.
    for (const char* want : {"DOCUMENTO DI TRASPORTO (D.P.R. 14.08.1996 n.472)", "2012000001", "15/01/2012",
                             "ROSSI IMPIANTI SNC", "Via Verdi 12", "10100 Torino (TO)", "Cantiere Nord - Via Po 3 - Chivasso",
                             "ELETTROIMPIANTI SRL", "ART1", "Cavo unipolare sezione 2", "20,00", "Franco", "Vendita"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(want)), -1) << want << "\n" << text.toStdString();
    EXPECT_EQ(testate->RecNo(), h);  // the archive's header stays current
}

TEST_F(PrintJobs, TitlesAndDestinations) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    addCustomer(8, "BIANCHI SPA");
    addDestination(8, "Magazzino", "Via Altra 1", "Asti");  // another customer's destination of the same name
    // An empty destination gives the fixed text for the same address. The other two names are not
    // destinations of customer 7: one belongs to customer 8, the other to nobody, and both are
    // expected as the bare name.
    struct Case {
        const char* tipo;
        const char* dene;
        const char* title;
        const char* destination;
    } cases[] = {{"DLI", "", "DOCUMENTO LAVORAZIONE INTERNA", "Stesso indirizzo"},
                 {"DDT", "Magazzino", "DOCUMENTO DI TRASPORTO", "Magazzino"},
                 {"DDT", "Cantiere chiuso", "DOCUMENTO DI TRASPORTO", "Cantiere chiuso"}};
    // Raised before each use, so the cases get 20120002 to 20120004 and the search by number finds
    // the right header.
    long long number = 20120001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo + std::string(" ") + c.dene);
        addDdt(++number, c.tipo, c.dene, 1);
        // The job is run in its two steps, loading and then printing, so the loaded values can be
        // checked in between. A new job for each case keeps the values of one out of the next.
        salesdocs::TStampaDDT job;
        ASSERT_TRUE(job.CaricaDati(archivio()));
        EXPECT_EQ(job.aDestinatario().size(), 11);
        EXPECT_EQ(job.cDestinazione, QString::fromUtf8(c.destination));
        // The destination is also published as a process value, in the seventh place of the list
        // (index 6), and must agree with the job's own field.
        EXPECT_EQ(kit::ProcessValues::get(QStringLiteral("ADESTINATARIO")).toList().value(6).toString(),
                  QString::fromUtf8(c.destination));
        ASSERT_TRUE(job.Stampa({}).stampato);
        const QString text = pdfText(printed());
        EXPECT_NE(text.indexOf(QString::fromUtf8(c.title)), -1);
        // "Via Altra 1" is the address of customer 8's "Magazzino". A lookup by name without the
        // customer code would put it on this document.
        EXPECT_EQ(text.indexOf(QStringLiteral("Via Altra")), -1);
    }
}

TEST_F(PrintJobs, APreviewClosedWithoutPrintingLeavesTheDocumentUnprinted) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = addDdt(2012000001);
    salesdocs::OpzioniStampa o;
    o.anteprima = true;
    QString seen;
    // Has to be arranged before the call, because the modal preview keeps StampaDocumento() from
    // returning until it is closed. `seen` receives the class name of the window that was closed.
    support::closeNextModal(&seen);
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    EXPECT_EQ(seen, QStringLiteral("report::PreviewWindow"));
    // Prepared and printed are separate results: the data was loaded and shown, but nothing went
    // to the printer, so the header keeps its selection and stays unmarked.
    EXPECT_TRUE(e.preparato);
    EXPECT_FALSE(e.stampato);
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "STAMP_DDT").logical());
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "SEL_DOC").logical());

    // Printed from the preview: marked.
    support::whenShown<report::PreviewWindow>([](report::PreviewWindow* w) {
        // The print comes first and the close second; it is the close that lets the modal call
        // return with its result.
        w->action(QStringLiteral("print"))->trigger();
        w->close();
    });
    EXPECT_TRUE(salesdocs::StampaDocumento(archivio(), o).stampato);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "STAMP_DDT").logical());
}

TEST_F(PrintJobs, ARefusedHeaderLockLeavesTheInvoiceUnprintedAndWithoutInstalments) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = addInvoice(5);
    quickLocks();
    // Another holder keeps the header's record locked for the whole print, until the reset below.
    // StampaFattura() must then give up before it marks the header or writes an instalment.
    auto peer = support::holdRecordLock(path("Ddt/Ddtdli.dbf"), h);
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    const salesdocs::EsitoFattura e = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    peer.reset();
    EXPECT_TRUE(e.bloccato);
    EXPECT_FALSE(e.stampato);
    EXPECT_FALSE(e.scadenze);
    // This flag is global, not part of the result, so it has to be down after a refused print as
    // well as after a finished one.
    EXPECT_FALSE(common::LSTAMPATO());
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "STAMP_FATT").logical());
    EXPECT_EQ(xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true})->recordCount(), 0u);
}

// The figures are chosen to need rounding. 22% of 819.67 is 180.3274, stored as 180.33, which
// makes the total exactly 1000.00. A third of that is 333.33, and three times 333.33 is 999.99, so
// one instalment has to be 333.34. The due dates are ends of months: an invoice of 15 January 2012
// has its first on 29 February and its third on 30 April.
TEST_F(PrintJobs, AFirstRealPrintOfAnInvoiceTotalsItAndMakesItsInstalments) {
    addCustomer(7, "ROSSI IMPIANTI SNC", "3", "30");
    const uint32_t h = addInvoice(5, "DIF", "819.67");
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    const salesdocs::EsitoFattura e = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    EXPECT_TRUE(e.stampato);
    EXPECT_TRUE(e.totali);
    EXPECT_TRUE(e.scadenze);
    EXPECT_FALSE(common::LSTAMPATO());
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "STAMP_FATT").logical());
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "SEL_FATT").logical());
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPONI_TOT").number(), dec("819.67"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPOSTA").number(), dec("180.33"));
    auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true});
    EXPECT_EQ(t->recordCount(), 3u);
    // The instalments have to be made before the paper is printed, or their dates and amounts
    // could not appear on it.
    const QString text = pdfText(printed());
    // With the instalments it has just made.
    for (const char* want : {"ROSSI IMPIANTI SNC", "Quadro elettrico", "819,67", "180,33", "1.000,00", "Scadenze",
                             "scadenza 29/02/2012", "scadenza 30/04/2012", "E. 333,34"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(want)), -1) << want << "\n" << text.toStdString();
}

TEST_F(PrintJobs, AnInvoicePdfIsWrittenBeforeItsMessageAndMailedAsItsFile) {
    support::SmtpServer server(dir_.path() + QStringLiteral("/received"));
    // Port 0 means that the server is not listening, and without it the mail steps below would
    // have nothing to talk to.
    ASSERT_NE(server.port(), 0) << "the local SMTP server did not start";
    const QString config = dir_.path() + QStringLiteral("/msmtprc");
    support::writeMsmtpConfig(config, server.port());
    support::ScopedMailTransport transport({.program = QStringLiteral("msmtp"), .configFile = config});
    support::ScriptedMail compose;
    // The compose window is answered by script, as if the user had agreed to send.
    compose.answer(true);

    // The blanks around the address are deliberate: the recipient checked below must come without
    // them.
    addCustomer(7, "ROSSI IMPIANTI SNC", "3", "30", false, " rossi@example.it ");
    const uint32_t h = addInvoice(5, "DIR");
    const QString pdf = dir_.path() + QStringLiteral("/PDF/Fatture/F5.pdf");
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    support::writeFile(pdf, "%PDF-1.4 vecchio\n");  // an earlier export: replaced
    bool thereAtTheMessage = false;
    // Runs a hook at the moment the message is shown and before its answer is returned. That is
    // the only point at which the order of file and message can be seen; after the call the file
    // would be there in either case.
    struct Boxes : kit::ScriptedMessageBoxes {
        std::function<void()> seen;
        int show(QWidget* p, const kit::MsgRequest& r) override {
            if (r.kind == kit::MsgKind::Custom && seen) seen();
            return kit::ScriptedMessageBoxes::show(p, r);
        }
    } boxes;
    // Looks for text of the invoice, not just for a file, because the old export already exists
    // under that name.
    boxes.seen = [&] { thereAtTheMessage = pdfText(pdf).contains(QStringLiteral("Quadro elettrico")); };
    // The current message boxes are a global pointer and `boxes` is a local object. The earlier
    // ones are put back before the first ASSERT that follows, since an early return would leave
    // the pointer aimed at a dead object.
    kit::MessageBoxes* previous = kit::setMessageBoxes(&boxes);
    // Answers are button positions counted from 0, so 2 is the third of the three buttons checked
    // below.
    boxes.answer(2);  // "Allega a mail"
    salesdocs::OpzioniStampa o;
    o.generaPdf = true;
    o.corpoMail = QStringLiteral("In allegato la fattura.");
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    kit::setMessageBoxes(previous);

    // One call does both jobs: it prints, which marks the invoice, and it exports the PDF.
    EXPECT_TRUE(e.stampato);
    EXPECT_TRUE(e.pdf);
    EXPECT_EQ(e.filePdf, pdf);
    EXPECT_TRUE(thereAtTheMessage);
    ASSERT_GE(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("PDF F5.pdf\nGenerato con successo!"));
    EXPECT_EQ(boxes.shown[0].buttons, (QStringList{"Visualizza", "Esci", "Allega a mail"}));
    EXPECT_TRUE(e.mail);
    ASSERT_EQ(compose.shown.size(), 1u);
    EXPECT_EQ(compose.shown[0].subject, QStringLiteral("Invio fattura"));
    ASSERT_EQ(compose.shown[0].recipients.size(), 1u);
    // The name expected is the customer's first word together with the blank after it.
    EXPECT_EQ(compose.shown[0].recipients[0].name, QStringLiteral("ROSSI "));
    EXPECT_EQ(compose.shown[0].recipients[0].address, QStringLiteral("rossi@example.it"));
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].attachments.size(), 1u);
    EXPECT_EQ(got[0].attachments[0].name, QStringLiteral("F5.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte with the file on disk, so the attachment must be the exported PDF
    // itself and not a second rendering.
    EXPECT_EQ(got[0].attachments[0].bytes, f.readAll());
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "STAMP_FATT").logical());
}

TEST_F(PrintJobs, ATransportDocumentPdfAsksToBeShownAndAPdfAloneMarksNothing) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = addDdt(2012000001);
    salesdocs::OpzioniStampa o;
    // Preview and export together, with the preview closed without printing. The PDF is still
    // written, but only a real print may mark the document.
    o.anteprima = true;
    o.generaPdf = true;
    QString seen;
    support::closeNextModal(&seen);
    boxes_.answer(0);  // do not show it
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    EXPECT_TRUE(e.pdf);
    EXPECT_FALSE(e.stampato);
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "STAMP_DDT").logical());
    // Transport documents get a question and a name without extension, where the invoice message
    // names "F5.pdf" and offers three buttons.
    EXPECT_EQ(boxes_.texts(), QStringList{"PDF D2012000001\nGenerato con successo! Vuoi visualizzarlo?"});
    EXPECT_TRUE(pdfText(dir_.path() + QStringLiteral("/PDF/DDTDLI/D2012000001.pdf")).contains(QStringLiteral("ART2")));
}

// The folder made below takes the very name of the export file and contains another folder, so it
// can neither be opened for writing nor be removed as an empty one.
TEST_F(PrintJobs, AnExportThatFailsIsNotAnnounced) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    addInvoice(5);
    // A folder where the file should go: nothing can be written there.
    QDir().mkpath(dir_.path() + QStringLiteral("/PDF/Fatture/F5.pdf/dentro"));
    salesdocs::OpzioniStampa o;
    o.generaPdf = true;
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    EXPECT_FALSE(e.pdf);
    // Only the success message is ruled out. Other messages may appear, and the test does not say
    // which.
    for (const QString& t : boxes_.texts()) EXPECT_FALSE(t.contains(QStringLiteral("Generato con successo"))) << t.toStdString();
}

TEST_F(PrintJobs, ACustomerThatCannotBeReadStopsTheInvoice) {
    const uint32_t h = addInvoice(5);  // customer 7 is not in the partner table
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    const salesdocs::EsitoFattura e = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    // The customer is read before anything is changed: no totals in the header, no mark and no
    // paper, just one message naming customer and document.
    EXPECT_FALSE(e.preparato);
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "STAMP_FATT").logical());
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "IMPOSTA").number().isZero());
    EXPECT_FALSE(QFileInfo::exists(printed()));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral("Impossibile leggere il cliente 7 in anagrafica:\nil documento n. 5 non è stato stampato"));
}

TEST_F(PrintJobs, PerCodeCustomersPrintTheirCodesAndTheEditedCodeIsWhatThePrintStores) {
    addCustomer(7, "ROSSI IMPIANTI SNC", "2", "30", true);
    const uint32_t h = addInvoice(5, "DIF", "100", "22");
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    // Totalled once with code 22, then the row's code edited to 10 without new totals.
    ASSERT_TRUE(salesdocs::Calcola(*testate, *righe, {true, dec("22")}, *codici));
    {
        // Edits the row directly in the table file, past the code that keeps header totals in
        // step. The header therefore still says 22 while the row now asks for 10, and the
        // Refresh() further down lets the open data set see the new code.
        auto t = xbase::Table::open(path("Ddt/RigheDdt.dbf"), {true, false});
        t->goTo(1);
        // The record is locked around the write, as a second user of the shared table would have
        // to do.
        t->lockRecord();
        t->put("P_IVARIGA", xbase::Value(std::string("10")));
        t->unlockRecord();
    }
    righe->Refresh();
    // Makes sure the header is really out of date before the print; otherwise the 10 found
    // afterwards would prove nothing.
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPOSTA").number(), dec("22"));
    const salesdocs::EsitoFattura e = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    ASSERT_TRUE(e.stampato);
    // Paper, header and instalments agree: 100 + 10.
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPOSTA").number(), dec("10"));
    // Code "10" is the second pair in the VAT table, so the whole base of 100 must now stand in
    // the second slot.
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "IMPO_MAT2").number(), dec("100"));
    const QString text = pdfText(printed());
    EXPECT_TRUE(text.contains(QStringLiteral("110,00"))) << text.toStdString();
    // 122,00 would be 100 plus the old tax of 22, the sign of a template still reading the earlier
    // totals.
    EXPECT_FALSE(text.contains(QStringLiteral("122,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Codice IVA"))) << "the per-code template";
    auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true});
    // Starts at zero and adds up the instalments, two for this customer, which must make 110
    // together and not 122.
    xbase::Decimal sum;
    for (t->goTop(); !t->eof(); t->skip()) sum += t->get("IMPORTO_RA").number();
    EXPECT_EQ(sum, dec("110"));
}

TEST_F(PrintJobs, ReprintsKeepOrRenewTotalsAndInstalmentsAndCreditNotesGetNone) {
    addCustomer(7, "ROSSI IMPIANTI SNC", "3", "30");
    const uint32_t h = addInvoice(5, "DIF", "1000");
    addInvoice(6, "NC", "50");
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    // Counts live instalments only. Deleting an xbase record just marks it, so recordCount() could
    // still include rows that a renewal has replaced.
    auto count = [this] {
        auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true});
        uint32_t n = 0;
        for (t->goTop(); !t->eof(); t->skip()) n += t->deleted() ? 0 : 1;
        return n;
    };
    // Adding invoice 6 left its header current, so invoice 5 has to be located again before it is
    // printed.
    ASSERT_TRUE(testate->Locate(QStringLiteral("N_FATT = ?"), {5}));
    ASSERT_TRUE(salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false).scadenze);
    EXPECT_EQ(count(), 3u);
    {
        auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, false});
        t->goTo(1);
        t->lockRecord();
        // Serves as a marker: the 100 stays on the first instalment only if the next print leaves
        // the rows alone.
        t->put("INCASSO_RA", xbase::Value(dec("100")));
        t->unlockRecord();
    }
    // Again without "Agg. importi e scadenze": printed, nothing renewed.
    ASSERT_TRUE(testate->Locate(QStringLiteral("N_FATT = ?"), {5}));
    const salesdocs::EsitoFattura again = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    EXPECT_TRUE(again.stampato);
    EXPECT_FALSE(again.totali);
    EXPECT_FALSE(again.scadenze);
    EXPECT_EQ(stored("Dati/Scadenze.Dbf", 1, "INCASSO_RA").number(), dec("100"));
    // With it: renewed, the collected amount gone, the header's too.
    ASSERT_TRUE(testate->Locate(QStringLiteral("N_FATT = ?"), {5}));
    EXPECT_TRUE(salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, true).scadenze);
    // Still three, so the renewal replaces the old instalments and does not add to them.
    EXPECT_EQ(count(), 3u);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number().isZero());
    // A credit note: printed and totalled, no instalments, its own title.
    ASSERT_TRUE(testate->Locate(QStringLiteral("N_FATT = ?"), {6}));
    // The first print of a credit note is totalled like that of an invoice, but must leave the
    // three instalments of invoice 5 as the only ones.
    const salesdocs::EsitoFattura nc = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    EXPECT_TRUE(nc.stampato);
    EXPECT_TRUE(nc.totali);
    EXPECT_FALSE(nc.scadenze);
    EXPECT_EQ(count(), 3u);
    EXPECT_TRUE(pdfText(printed()).contains(QStringLiteral("NOTA CREDITO")));
}

TEST_F(PrintJobs, ThePrintSwitchesReachTheTemplateAndGoBackIntoTheHeader) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = addInvoice(5);
    // addInvoice() left this header current, so the switches land on it. The lock has to be given
    // back before the print, which needs to write to the same header.
    ASSERT_TRUE(testate->Lock());
    testate->Put(QStringLiteral("FACSIMILE"), true);
    testate->Put(QStringLiteral("PREZRIGA"), true);
    testate->Unlock();
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    ASSERT_TRUE(salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false).stampato);
    const QString text = pdfText(printed());
    EXPECT_TRUE(text.contains(QStringLiteral("FAC-SIMILE")));
    EXPECT_TRUE(text.contains(QStringLiteral("Prezzo")));
    // QUIETANZA was not set, so its text must be absent. This shows that the switches are passed
    // one by one and that an unset one stays off on paper and in the header.
    EXPECT_FALSE(text.contains(QStringLiteral("Per quietanza")));
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "FACSIMILE").logical());
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "QUIETANZA").logical());
}

// A new installation: the company form was never saved, so the company table has no record.
class PrintJobsWithoutCompany : public stest::Printing {
protected:
    // Set in the constructor because SetUp, which runs before the test body, is where the value is
    // read.
    PrintJobsWithoutCompany() { withCompany_ = false; }
};

TEST_F(PrintJobsWithoutCompany, ATransportDocumentAndAnInvoicePrintWithAnEmptySender) {
    // Confirms the starting point: without this the test could pass with a company record present.
    ASSERT_EQ(xbase::Table::open(path("Dati/RAGIONE.DBF"), {true, true})->recordCount(), 0u);
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t ddt = addDdt(2012000001);
    salesdocs::OpzioniStampa o;
    o.generaPdf = true;
    // The answer is queued before the call that will ask for it. 0 declines the question for a
    // transport document, while the invoice message further down needs 1.
    boxes_.answer(0);  // the PDF is not shown
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    EXPECT_TRUE(e.stampato);
    ASSERT_TRUE(e.pdf);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", ddt, "STAMP_DDT").logical());
    // Reads the exported file, not printed(), so it is the export that must cope with the empty
    // company table.
    QString text = pdfText(e.filePdf);
    for (const char* want : {"DOCUMENTO DI TRASPORTO", "2012000001", "ROSSI IMPIANTI SNC", "Cavo unipolare sezione 2"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(want)), -1) << want << "\n" << text.toStdString();

    const uint32_t fattura = addInvoice(5);
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    boxes_.answer(1);  // "Esci"
    const salesdocs::EsitoFattura f = salesdocs::StampaFattura(archivio(), o, *scadenze, *codici, false);
    EXPECT_TRUE(f.stampato);
    EXPECT_TRUE(f.totali);
    ASSERT_TRUE(f.pdf);
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", fattura, "STAMP_FATT").logical());
    text = pdfText(f.filePdf);
    // 1000 plus 22% makes 1220, and a third of it rounds to 406.67, the figure in the last message
    // below. That message writes a decimal point, the paper a comma.
    for (const char* want : {"ROSSI IMPIANTI SNC", "Quadro elettrico", "1.000,00", "1.220,00"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(want)), -1) << want << "\n" << text.toStdString();
    // Nothing but the messages of a print that went well: no template error.
    EXPECT_EQ(boxes_.texts(), (QStringList{"PDF D2012000001\nGenerato con successo! Vuoi visualizzarlo?",
                                           "PDF F5.pdf\nGenerato con successo!",
                                           QString::fromUtf8("La fattura è stata inserita nello scadenzario\n3 Rate da E. 406.67")}));
    // Printing made no company record.
    EXPECT_EQ(xbase::Table::open(path("Dati/RAGIONE.DBF"), {true, true})->recordCount(), 0u);
}

}  // namespace
