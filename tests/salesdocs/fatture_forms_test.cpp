// The two invoice forms offscreen: the creation form with its service table
// held alone, the deferred invoice and the empty one offered to the archive
// only with its right; the archive's article row from the warehouse page,
// the question before a printed invoice changes, and a print whose totals
// are the stored ones and the instalments' base after a VAT code edit.
#include <QFileInfo>
#include <QProcess>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>

#include "fatture_fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "salesdocs/archivio_fatture.h"
#include "salesdocs/crea_fatture.h"
#include "support/workstation.h"

namespace {

using namespace salesdocs;
using ftest::dec;
using ftest::kCliente;

// Adds what printing needs to the basic installation: the report layouts, a company record and a
// printer that writes to a file. Tests drive the forms by calling their event handlers directly,
// without showing a window.
class Forms : public ftest::Invoices {
protected:
    void SetUp() override {
        Invoices::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be checked here before building on a half-made installation.
        if (HasFatalFailure()) return;
        for (const char* t : {"Fattura.Fr3", "Fatt4IVA.Fr3"})
            QFile::copy(support::sourceFile(QStringLiteral("installation/Report/") + QLatin1String(t)),
                        dir_.path() + QStringLiteral("/Report/") + QLatin1String(t));
        common::setLTRACCIATOFR3(true);
        {
            auto t = xbase::Table::open(path("Dati/RAGIONE.DBF"), {true, false});
            xbase::Record r = t->blankRecord();
            r.set("DITTA_PERS", std::string("ELETTROIMPIANTI SRL"));
            r.set("PI_PERS", std::string("01234567890"));
            ASSERT_NE(t->append(r), 0u);
        }
        // Print output is directed to a PDF in the test directory, and the dialog is replaced by
        // one that accepts at once, so no test waits for a user.
        report::PrintSetup ps;
        ps.outputFileName = printed();
        report::setPrintSetup(ps);
        report::Report::setPrintDialog([](QPrinter&, QWidget*) { return true; });
    }
    // The print setup and the dialog hook are global to the process; left in place they would
    // carry over into the next test, with a path in a directory already removed.
    void TearDown() override {
        report::Report::setPrintDialog({});
        report::setPrintSetup({});
        Invoices::TearDown();
    }
    QString printed() const { return dir_.path() + QStringLiteral("/stampante.pdf"); }
    // The "-" argument sends the text to standard output, and -layout keeps the columns of the
    // page. If the program cannot be started the result is empty, so a search for an expected
    // amount fails.
    static QString pdfText(const QString& file) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Creates an invoice without rows for the fixture's customer and returns its number. The
    // tables are closed before returning so that a form can then open the installation by itself.
    long long directInvoice() {
        Testata t;
        t.tipo = TipoDocumento::FatturaDiretta;
        t.data = QDate(2012, 1, 15);
        t.cliente = kCliente;
        t.ragioneSociale = QStringLiteral("Rossi Impianti Srl");
        const RisultatoFattura r = GeneraFatturaVuota(tables(), t);
        EXPECT_TRUE(r);
        closeTables();
        return r.numero;
    }
};

// P_N_FATT holds the next number to assign. The deferred invoice takes 1, the two empty ones take
// 2 and 3, and the counter moves to 2 and finally to 4.
TEST_F(Forms, CreationFormMakesTheDeferredInvoiceAndOffersTheArchiveOnlyWithItsRight) {
    addPending("ART1", "2", "10");
    // The last argument makes this a labour row, so the deferred invoice has to gather an article
    // and labour together; both are counted in the tab title below.
    addPending("MO1", "1", "30", 0, true);
    Fatture form;
    ASSERT_TRUE(form.FormInitialize(&form));
    // The form holds the service table alone: its counters read through it.
    auto counter = [&form](const char* field) {
        // Reads the first record again on each call, so the lambda returns the current counter
        // after every generation.
        form.oDbfServizio->GoTop();
        return form.oDbfServizio->Num(QString::fromLatin1(field)).toLongLong();
    };
    EXPECT_EQ(form.oFolderSu->tabText(1), QStringLiteral("Merce Consegnata (2)"));
    form.BtnGenDocClick(form.oBtnGenDoc);
    EXPECT_EQ(counter("P_N_FATT"), 2);
    // Both pending rows end in a single document. With nothing left to invoice, the tab then loses
    // its count and is disabled.
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), 1u);
    EXPECT_EQ(form.oFolderSu->tabText(1), QStringLiteral("Merce Consegnata"));
    EXPECT_FALSE(form.oFolderSu->isTabEnabled(1));

    // An empty invoice without the archive's right: told, not offered.
    form.oRadio2->setChecked(true);
    // The form is never shown, so isVisible would be false for every child; isVisibleTo tells
    // whether the button would appear along with the form.
    EXPECT_TRUE(form.oBtnVuoto->isVisibleTo(&form));
    // Answers are queued before the click because the handler runs its message boxes to the end
    // before it returns.
    boxes_.answer(1);  // no job order: go on
    form.BtnVuotoClick(form.oBtnVuoto);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Il documento sarà generato senza n. commessa. Continuare?"));
    EXPECT_EQ(boxes_.shown[1].kind, kit::MsgKind::Info);
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("La fattura n.         2 è stata generata correttamente"));

    // With the right: asked, and the archive opened on the new document.
    long long opened = 0;
    form.archivioConsentito = [] { return true; };
    // Stands in for opening the archive and records the number it is given; the flag must be false
    // because the document is not a credit note.
    form.apriArchivio = [&](long long n, bool nc) {
        opened = n;
        EXPECT_FALSE(nc);
    };
    // Two answers this time: one to go on without a job order, the other to the offer to open the
    // archive.
    boxes_.answer(1);
    boxes_.answer(1);
    form.BtnVuotoClick(form.oBtnVuoto);
    EXPECT_EQ(boxes_.shown.back().text, TestoDocumentoVuoto(TipoDocumento::FatturaDiretta, 3));
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(counter("P_N_FATT"), 4);
}

// The form still initialises when the service table is in use elsewhere, but it reports the fact
// and leaves generation disabled.
TEST_F(Forms, CreationFormWithoutTheServiceTableGeneratesNothing) {
    addPending("ART1", "2", "10");
    // The peer must stay alive for the whole test, since the table is held for as long as this
    // object exists.
    const auto peer = support::holdOpen(path("Dati/Servizio.dbf"), true);
    ASSERT_TRUE(peer);
    Fatture form;
    ASSERT_TRUE(form.FormInitialize(&form));
    EXPECT_TRUE(boxes_.texts().contains(kit::ArchivioInUsoText()));
    EXPECT_FALSE(form.oBtnGenDoc->isEnabled());
    // A disabled button would not emit its click, so the handler is called directly to show that
    // it too refuses to generate.
    form.BtnGenDocClick(form.oBtnGenDoc);
    EXPECT_EQ(count("Ddt/Ddtdli.dbf"), 0u);
}

TEST_F(Forms, CreationFormDatesAndTheCustomersWithRowsToInvoice) {
    {
        // The block closes this handle before the form is created, because the form needs the
        // service table to itself.
        auto t = xbase::Table::open(path("Dati/Servizio.dbf"), {true, false});
        t->goTop();
        ASSERT_TRUE(t->lockRecord());
        t->put("DATA_FATT", xbase::Value(kit::toXDate(QDate(2012, 1, 15))));
        t->put("DATA_NC", xbase::Value(kit::toXDate(QDate(2012, 1, 15))));
        t->unlockRecord();
    }
    // This customer has zero instalments and comes before the fixture's one by name. The pending
    // row below goes to the default customer 7, so customer 8 has nothing to invoice.
    addCustomer(8, "Bianchi Costruzioni", false, "22", "0", "0", "30");
    addPending("ART1", "1", "10");
    Fatture form;
    ASSERT_TRUE(form.FormInitialize(&form));
    // The first customer by name has no instalments: the invoice date itself.
    ASSERT_EQ(form.ClienteCorrente(), 8);
    EXPECT_EQ(form.oEditPrimaRata->text(), QStringLiteral("15/01/2012"));
    // A credit note dated before DATA_NC is refused and the proposed date put back.
    form.DateEdit2Enter(form.oDateEdit2);
    // One day before the 15/01/2012 stored in DATA_NC, the nearest date that must be refused. The
    // enter, change and exit handlers are called in the order in which a user would trigger them.
    form.oDateEdit2->setValue(QDate(2012, 1, 14));
    form.DateEdit2Change(form.oDateEdit2);
    EXPECT_FALSE(form.DateEdit2Exit(form.oDateEdit2));
    EXPECT_EQ(boxes_.texts().last(), QStringLiteral("La data digitata non può essere\ninferiore a quella proposta!"));
    EXPECT_EQ(form.oDateEdit2->Value().toDate(), QDate(2012, 1, 15));
    // Only the customer with rows to invoice is listed while the box is ticked.
    EXPECT_EQ(form.oDBBrowse1->RowCount(), 2);
    // Ticking the box cuts the list from two customers to one and moves the current customer from
    // 8 to 7, which also changes the first instalment date.
    form.oCheckbox4->setChecked(true);
    EXPECT_EQ(form.oDBBrowse1->RowCount(), 1);
    ASSERT_EQ(form.ClienteCorrente(), kCliente);
    // "3" instalments every "30" days from 15/01/2012.
    EXPECT_EQ(form.oEditPrimaRata->text(), QStringLiteral("29/02/2012"));
    // A later invoice date is taken, with its first instalment.
    form.DateEdit1Enter(form.oDateEdit1);
    // A December date makes the first instalment cross the year: 30 days later is in January, so
    // the end of January 2013 is expected.
    form.oDateEdit1->setValue(QDate(2012, 12, 15));
    form.DateEdit1Change(form.oDateEdit1);
    EXPECT_TRUE(form.DateEdit1Exit(form.oDateEdit1));
    EXPECT_EQ(form.oEditPrimaRata->text(), QStringLiteral("31/01/2013"));
    form.oCheckbox4->setChecked(false);
    EXPECT_EQ(form.oDBBrowse1->RowCount(), 2);
}

// Follows one article from the warehouse grid to the invoice and checks the three places it must
// reach: the stock, the document row and the header's taxable total.
TEST_F(Forms, ArchiveAddsTheDiscountedArticleFromTheWarehousePage) {
    const long long n = directInvoice();
    StampaFatture form;
    ASSERT_TRUE(form.FormInitialize(&form));
    ASSERT_EQ(form.NumeroCorrente(), n);
    form.MenuAggMagClick(&form);
    EXPECT_EQ(form.oFolder1->currentIndex(), 1);
    form.DBBrowse7DblClick(form.oDBBrowse7);
    EXPECT_TRUE(form.oGrpQuantita->isEnabled());
    EXPECT_EQ(form.oMaskEdit2->Value().value<xbase::Decimal>(), dec("10"));  // the customer's SCONTO_AN
    // Setting the value is followed by an explicit call of the change handler, after which the
    // confirm button has to be enabled.
    form.oMaskEdit1->setValue(QVariant::fromValue(dec("3")));
    form.MaskEdit1Change(form.oMaskEdit1);
    ASSERT_TRUE(form.oBtnConf->isEnabled());
    form.BtnConfClick(form.oBtnConf);
    // 50 pieces less the 3 just confirmed.
    EXPECT_EQ(stock("ART1"), dec("47"));
    form.BtnEsciClick(form.oBtnEsci);
    ASSERT_EQ(form.oDBBrowse6->RowCount(), 1);
    // The list price of 80 less the customer's 10 % gives 72, and 3 pieces give 216, which is also
    // the header total as this is the sole row.
    EXPECT_EQ(form.oDbfRigheDdt->Num(QStringLiteral("PREZZO_DOC")), dec("72"));
    EXPECT_EQ(form.oDbfRigheDdt->Num(QStringLiteral("IMPORTO_DO")), dec("216"));
    EXPECT_EQ(form.oDbfDdtdli->Num(QStringLiteral("IMPONI_TOT")), dec("216"));
}

TEST_F(Forms, APrintedInvoiceAsksBeforeItsRowsChange) {
    directInvoice();
    {
        RigaDocumento mo;
        mo.cliente = kCliente;
        mo.codice = QStringLiteral("MO1");
        mo.prezzo = dec("30");
        // The labour row is given no invoice number, so the header must be positioned on the
        // target document before the row is added. The first invoice of a fresh installation is
        // number 1.
        goToInvoice(1);
        ASSERT_TRUE(AggiungiManodoperaFattura(tables(), mo));
        kit::TDbfDataSet& h = *tables().testate;
        // The header is locked before the printed flag is written and unlocked before the tables
        // close, so the form finds the record free.
        ASSERT_TRUE(h.Lock());
        h.Put(QStringLiteral("STAMP_FATT"), true);
        h.Unlock();
        closeTables();
    }
    StampaFatture form;
    ASSERT_TRUE(form.FormInitialize(&form));
    // The invoice was marked as printed above, so the form has to be switched to the printed ones
    // before its row can be seen.
    form.oRadioStampate->setChecked(true);
    ASSERT_EQ(form.oDBBrowse6->RowCount(), 1);
    boxes_.answer(0);  // No
    // Answering No makes the edit handler return false, which keeps the cell from being changed;
    // the buttons must stay usable afterwards.
    EXPECT_FALSE(form.DBBrowse6Edit(form.oDBBrowse6, StampaFatture::kQta));
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("Il documento risulta già stampato\ne inserito nello "
                                                       "scadenziere\n\nPremere Si per modificarlo?"));
    EXPECT_EQ(boxes_.shown.back().caption, QStringLiteral("Attenzione !"));
    EXPECT_TRUE(form.oBtnAggiungi->isEnabled());
    EXPECT_TRUE(form.oBtnCancRiga->isEnabled());
    EXPECT_TRUE(form.oBtnStampa->isEnabled());
    // The earlier No is not remembered: the same edit asks again, and Yes lets it through.
    boxes_.answer(1);  // Yes
    EXPECT_TRUE(form.DBBrowse6Edit(form.oDBBrowse6, StampaFatture::kQta));
}

// Carries one amount through the row edit, the header, the printed page and the instalments, so
// that a total computed differently in any of them shows up.
TEST_F(Forms, VatCodeEditedThenPrintedTotalsAreTheStoredOnesAndTheInstalmentsBase) {
    const long long n = directInvoice();
    StampaFatture form;
    ASSERT_TRUE(form.FormInitialize(&form));
    form.MenuAggMagClick(&form);
    form.DBBrowse7DblClick(form.oDBBrowse7);
    // With this box cleared the customer's discount is not applied: 2 pieces at the full 80 give
    // 160, where the discount would have left 144.
    form.oCheckbox7->setChecked(false);
    form.oMaskEdit1->setValue(QVariant::fromValue(dec("2")));
    form.MaskEdit1Change(form.oMaskEdit1);
    form.BtnConfClick(form.oBtnConf);
    form.BtnEsciClick(form.oBtnEsci);
    ASSERT_EQ(form.oDBBrowse6->RowCount(), 1);
    const uint32_t row = form.oDbfRigheDdt->RecNo();
    EXPECT_EQ(form.oDbfDdtdli->Num(QStringLiteral("IMPOSTA")), dec("35.20"));  // 160 at the customer's 22 %
    // The customer is now totalled per row VAT code; the row's code goes to 10.
    {
        // The customer is changed through a second handle, under a lock, so the form's own dataset
        // needs the Refresh below to pick up the new IVA_ART. Record 1 is the customer added in
        // SetUp.
        auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
        t->goTo(1);
        ASSERT_TRUE(t->lockRecord());
        t->put("IVA_ART", xbase::Value(true));
        t->unlockRecord();
        form.oDbfAnagra->Refresh();
    }
    form.DBBrowse6PostEdit(form.oDBBrowse6, StampaFatture::kIva, row, QStringLiteral("10"));
    // 10 % of 160 is 16, and 160 plus 16 gives 176 to collect; the earlier tax of 35.20 must be
    // gone from here on.
    EXPECT_EQ(form.oDbfDdtdli->Num(QStringLiteral("IMPOSTA")), dec("16.00"));
    EXPECT_EQ(form.oDbfDdtdli->Num(QStringLiteral("INCASSARE")), dec("176.00"));

    // Preview and PDF output are switched off so that the job goes to the printer, which SetUp has
    // directed to a file.
    form.oCheckAnteprima->setChecked(false);
    form.oCheckPdf->setChecked(false);
    // Clicking the first column selects the invoice for printing; the stored SEL_FATT is checked
    // first, so a missing printout cannot be due to an empty selection.
    form.DBBrowse5Column1DataClick(form.oDBBrowse5);
    ASSERT_TRUE(stored("Ddt/Ddtdli.dbf", 1, "SEL_FATT").logical());
    form.BtnStampaClick(form.oBtnStampa);
    ASSERT_TRUE(QFileInfo::exists(printed())) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", 1, "STAMP_FATT").logical());
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", 1, "IMPOSTA").number(), dec("16.00"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", 1, "IMPOSTA2").number(), dec("16.00"));
    // Three instalments every thirty days adding up to the stored total.
    auto s = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true});
    xbase::Decimal sum;
    int instalments = 0;
    for (s->goTop(); !s->eof(); s->skip()) {
        // Instalments of other invoices are skipped. 176.00 does not divide evenly by three, so
        // the test checks the count and the exact sum and leaves the single amounts open.
        if (s->get("N_FATT_RA").number() != xbase::Decimal(n)) continue;
        sum += s->get("IMPORTO_RA").number();
        ++instalments;
    }
    EXPECT_EQ(instalments, 3);
    EXPECT_EQ(sum, dec("176.00"));
    const QString text = pdfText(printed());
    // The printout uses a decimal comma. None of the three amounts is contained in another, so
    // each search needs an occurrence of its own.
    for (const char* want : {"160,00", "16,00", "176,00"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(want)), -1) << want << "\n" << text.toStdString();
    // The tax computed before the VAT code was edited must not appear anywhere on the page.
    EXPECT_EQ(text.indexOf(QStringLiteral("35,20")), -1) << text.toStdString();
}

}  // namespace
