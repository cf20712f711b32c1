// The print jobs: what a printed transport document and invoice carry, when
// a document counts as printed, the PDF and its message, the mail.
#include <gtest/gtest.h>

#include "print_fixture.h"
#include "report/preview.h"
#include "masterdata/vatcodes.h"
#include "salesdocs/scadenze.h"
#include "support/qt_printers.h"
#include "support/workstation.h"

namespace {

using stest::dec;

class PrintJobs : public stest::Printing {};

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
    struct Case {
        const char* tipo;
        const char* dene;
        const char* title;
        const char* destination;
    } cases[] = {{"DLI", "", "DOCUMENTO LAVORAZIONE INTERNA", "Stesso indirizzo"},
                 {"DDT", "Magazzino", "DOCUMENTO DI TRASPORTO", "Magazzino"},
                 {"DDT", "Cantiere chiuso", "DOCUMENTO DI TRASPORTO", "Cantiere chiuso"}};
    long long number = 20120001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo + std::string(" ") + c.dene);
        addDdt(++number, c.tipo, c.dene, 1);
        salesdocs::TStampaDDT job;
        ASSERT_TRUE(job.CaricaDati(archivio()));
        EXPECT_EQ(job.aDestinatario().size(), 11);
        EXPECT_EQ(job.cDestinazione, QString::fromUtf8(c.destination));
        EXPECT_EQ(kit::ProcessValues::get(QStringLiteral("ADESTINATARIO")).toList().value(6).toString(),
                  QString::fromUtf8(c.destination));
        ASSERT_TRUE(job.Stampa({}).stampato);
        const QString text = pdfText(printed());
        EXPECT_NE(text.indexOf(QString::fromUtf8(c.title)), -1);
        EXPECT_EQ(text.indexOf(QStringLiteral("Via Altra")), -1);
    }
}

TEST_F(PrintJobs, APreviewClosedWithoutPrintingLeavesTheDocumentUnprinted) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = addDdt(2012000001);
    salesdocs::OpzioniStampa o;
    o.anteprima = true;
    QString seen;
    support::closeNextModal(&seen);
    const salesdocs::EsitoStampa e = salesdocs::StampaDocumento(archivio(), o);
    EXPECT_EQ(seen, QStringLiteral("report::PreviewWindow"));
    EXPECT_TRUE(e.preparato);
    EXPECT_FALSE(e.stampato);
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "STAMP_DDT").logical());
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "SEL_DOC").logical());

    // Printed from the preview: marked.
    support::whenShown<report::PreviewWindow>([](report::PreviewWindow* w) {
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
    auto peer = support::holdRecordLock(path("Ddt/Ddtdli.dbf"), h);
    const auto codici = masterdata::LoadCodiciIva();
    ASSERT_TRUE(codici);
    const salesdocs::EsitoFattura e = salesdocs::StampaFattura(archivio(), {}, *scadenze, *codici, false);
    peer.reset();
    EXPECT_TRUE(e.bloccato);
    EXPECT_FALSE(e.stampato);
    EXPECT_FALSE(e.scadenze);
    EXPECT_FALSE(common::LSTAMPATO());
    EXPECT_FALSE(stored("Ddt/Ddtdli.dbf", h, "STAMP_FATT").logical());
    EXPECT_EQ(xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true})->recordCount(), 0u);
}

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
    const QString text = pdfText(printed());
    for (const char* want : {"ROSSI IMPIANTI SNC", "Quadro elettrico", "819,67", "180,33", "1.000,00"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(want)), -1) << want << "\n" << text.toStdString();
}

}  // namespace
