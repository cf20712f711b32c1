// The confirmation form: the register's colours and its "Solo M.O.", a
// quote opened with the availability of each row, confirmed and forwarded
// with their messages shown only once written, and the request print's
// work tables with one line per article.
#include <QGroupBox>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "quotes/elabora.h"
#include "quotes/elabora_form.h"
#include "support/programs.h"
#include "support/workstation.h"
#include "common/globals.h"
#include "common/printreport.h"

namespace {

using namespace quotes;
using qtest::dec;

// Sets up three articles whose stock of 10, 1 and 0 lets a quote have a row fully covered, one
// partly and one not at all. Each test writes its quotes first and then opens the form, whose
// handlers it calls directly.
class ElaboraFormTest : public qtest::Installation {
protected:
    void SetUp() override {
        qtest::Installation::SetUp();
        addArticle("CAVO", "10");
        addArticle("TUBO", "1");
        addArticle("SCAT", "0");
        // The next job order number, which the first confirmation takes: the message must then
        // name 40.
        setService("P_COMM", "40");
    }
    std::unique_ptr<ElaboraPreventivi> open() {
        auto f = std::make_unique<ElaboraPreventivi>();
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(f->FormInitialize(f.get()));
        return f;
    }
    static void goToQuote(ElaboraPreventivi& f, long long n) { ASSERT_TRUE(VaiAlPreventivo(*f.oDbfElenco, n)); }
};

// The four quotes stand for the four states: open, confirmed, forwarded and cancelled. They are
// added in order to an empty register, so the row number given to the drawing handlers is also the
// quote's number.
TEST_F(ElaboraFormTest, TheRegisterIsColouredByStateAndALabourOnlyRequestReadsSoloMO) {
    addQuote(1, {{"M", "CAVO", "1"}});
    addQuote(2, {{"M", "CAVO", "1"}}, 12);
    addQuote(3, {{"L", "MO1", "1"}}, 13);
    addQuote(4, {{"M", "CAVO", "1"}}, 0, true);
    {
        ArchiviPreventivo t;
        ASSERT_TRUE(t.preventivo(3));
        // Quote 3 has no material row, so its request has nothing to print. The register says so
        // in its own column and the print button stays disabled.
        ASSERT_TRUE(InoltraPreventivo(t.archivi(), {}));
    }
    auto f = open();
    f->oDbfElenco->Refresh();
    EXPECT_EQ(f->DBElencoDrawRow(nullptr, 1), QColor(255, 0, 0));
    EXPECT_EQ(f->DBElencoDrawRow(nullptr, 2), QColor(0, 128, 0));
    EXPECT_EQ(f->DBElencoDrawRow(nullptr, 3), QColor(128, 0, 0));
    EXPECT_EQ(f->DBElencoDrawRow(nullptr, 4), QColor(128, 128, 128));
    EXPECT_EQ(f->DBElencoColumn5DrawCell(nullptr, 3).toString(), QStringLiteral("Solo M.O."));
    EXPECT_EQ(f->DBElencoColumn5DrawCell(nullptr, 2).toString(), QString());
    goToQuote(*f, 3);
    // Called by hand, since the button depends on the current quote and has to be set again after
    // the move.
    f->DBElencoChange(nullptr);
    EXPECT_FALSE(f->oBtnStampa->isEnabled());
    goToQuote(*f, 4);
    f->DBElencoDblClick(nullptr);
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("Il preventivo risulta annullato")));
    EXPECT_FALSE(f->oGrpMateriali->isEnabled());
}

TEST_F(ElaboraFormTest, AQuoteIsOpenedConfirmedReopenedAndForwarded) {
    // The quantities against the stock give the colours below: 5 of 10 is covered, 2 of 1 partly,
    // 1 of 0 not at all. The 252 at the end is the labour row's 8 x 31.5.
    addQuote(57, {{"M", "CAVO", "5"}, {"M", "TUBO", "2"}, {"M", "SCAT", "1"}, {"L", "MO1", "8", "31.5"}}, 0, false,
             "252");
    auto f = open();
    goToQuote(*f, 57);
    f->DBElencoDblClick(nullptr);
    ASSERT_TRUE(f->oGrpMateriali->isEnabled());
    EXPECT_TRUE(f->oBtnConferma->isEnabled());
    EXPECT_FALSE(f->oBtnInoltra->isEnabled());
    // Each row shows its article's availability: covered, partly, none; labour in black.
    EXPECT_EQ(f->oDbfRighe->GetAt(1, QStringLiteral("QTA_DISP")).value<xbase::Decimal>(), dec("10"));
    EXPECT_EQ(f->DBRigheDrawRow(nullptr, 1), QColor(0, 128, 0));
    EXPECT_EQ(f->DBRigheDrawRow(nullptr, 2), QColor(0, 0, 255));
    EXPECT_EQ(f->DBRigheDrawRow(nullptr, 3), QColor(255, 0, 0));
    EXPECT_EQ(f->DBRigheDrawRow(nullptr, 4), QColor(Qt::black));

    f->oDateConferma->setValue(QDate(2026, 12, 27));
    f->BtnConfermaClick(nullptr);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("N. commessa assegnato:\n40"));
    EXPECT_EQ(boxes_.shown.back().caption, QStringLiteral("Preventivo confermato"));
    EXPECT_FALSE(f->oBtnConferma->isEnabled());
    EXPECT_FALSE(f->oBtnInoltra->isEnabled());  // only once opened again
    EXPECT_EQ(jobOrders(), 1);

    f->BtnEsciClick(nullptr);
    // Availability is worked out when the quote is opened and cleared when it is left, so the rows
    // do not keep a stock figure that may have changed since.
    EXPECT_EQ(f->oDbfRighe->GetAt(1, QStringLiteral("QTA_DISP")).value<xbase::Decimal>(), dec("0"));
    goToQuote(*f, 57);
    f->DBElencoDblClick(nullptr);
    EXPECT_FALSE(f->oBtnConferma->isEnabled());
    ASSERT_TRUE(f->oBtnInoltra->isEnabled());
    f->oDateEntro->setValue(QDate(2027, 1, 15));
    boxes_.answer(0);  // no print
    f->BtnInoltraClick(nullptr);
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("Stampare la richiesta?"));
    EXPECT_EQ(boxes_.shown.back().caption, QStringLiteral("Richiesta N.1 Inoltrata con successo"));
    EXPECT_FALSE(f->oGrpMateriali->isEnabled());
    EXPECT_TRUE(header(57).inoltrato);
    // The three material rows. The labour row does not go to RICMAT.
    EXPECT_EQ(requestRows().size(), 3u);
    EXPECT_EQ(pendingRows().size(), 1u);
    goToQuote(*f, 57);
    f->DBElencoChange(nullptr);
    EXPECT_TRUE(f->oBtnStampa->isEnabled());
    // A forwarded quote is not opened again here.
    f->DBElencoDblClick(nullptr);
    EXPECT_FALSE(f->oGrpMateriali->isEnabled());
}

TEST_F(ElaboraFormTest, ARefusedForwardingShowsNoSuccess) {
    addQuote(57, {{"M", "CAVO", "5"}}, 12);
    quickLocks();
    auto f = open();
    goToQuote(*f, 57);
    f->DBElencoDblClick(nullptr);
    // Holding the append lock lets the form open the quote as usual and makes the forwarding fail
    // only when it writes its first row.
    auto peer = support::holdAppendLock(path("Dati/RICMAT.DBF"));
    ASSERT_TRUE(peer);
    f->BtnInoltraClick(nullptr);
    peer.reset();
    // Looks at each box shown, not just the last, since a success message followed by an error
    // would be wrong too.
    for (const kit::MsgRequest& m : boxes_.shown) EXPECT_FALSE(m.caption.contains(QStringLiteral("successo")));
    EXPECT_TRUE(f->oGrpMateriali->isEnabled());  // still open, to try again
    EXPECT_FALSE(header(57).inoltrato);
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("0"));
}

TEST_F(ElaboraFormTest, TheRequestPrintHasOneLinePerArticleWithItsQuantitiesSummed) {
    addQuote(57, {{"M", "TUBO", "2"}, {"M", "CAVO", "1"}, {"M", "TUBO", "0.5"}}, 12);
    {
        ArchiviPreventivo t;
        ASSERT_TRUE(t.preventivo(57));
        ASSERT_TRUE(InoltraPreventivo(t.archivi(), {}));
    }
    EXPECT_EQ(stored("TUBO", "QTA_PRENO"), dec("2.5"));
    TavoleRichiesta tavole;
    // Builds the work tables for request number 1, the first one this installation assigns.
    ASSERT_TRUE(tavole.prepara(1));
    auto ord = xbase::Table::open(QFile::encodeName(tavole.ordinate()).toStdString(), {true, true});
    ASSERT_EQ(ord->recordCount(), 3u);
    // The rows are physically in article order, so record 1 is CAVO although TUBO was written
    // first. Having equal codes next to each other is what a print grouped by article needs.
    ord->goTo(1);
    EXPECT_EQ(xbase::trimRight(ord->get("CODICE_RI").text()), "CAVO");
    auto sum = xbase::Table::open(QFile::encodeName(tavole.sommate()).toStdString(), {true, true});
    ASSERT_EQ(sum->recordCount(), 2u);
    sum->goTo(2);
    EXPECT_EQ(xbase::trimRight(sum->get("CODICE_RI").text()), "TUBO");
    // The two TUBO rows become one: 2 + 0.5 = 2.5. The ordered table keeps all three rows, while
    // this one has a record for each article.
    EXPECT_EQ(sum->get("QTA_RICHI").number(), dec("2.5"));
}

TEST_F(ElaboraFormTest, TheRequestPrintShowsTheRequestGroupedByArticle) {
    common::setLTRACCIATOFR3(true);
    addQuote(57, {{"M", "TUBO", "2"}, {"M", "CAVO", "1"}, {"M", "TUBO", "0.5"}, {"L", "MO1", "3"}}, 12);
    auto f = open();
    goToQuote(*f, 57);
    f->DBElencoDblClick(nullptr);
    f->oDateEntro->setValue(QDate(2027, 1, 15));
    boxes_.answer(0);
    f->BtnInoltraClick(nullptr);
    goToQuote(*f, 57);
    TavoleRichiesta tavole;
    ASSERT_TRUE(tavole.prepara(1));
    common::PrintRequest p = f->StampaRichiesta(tavole);
    // Nothing goes to a printer or a preview. The PDF set below is the only result, and its text
    // is what the test reads.
    p.output = common::PrintOutput::None;
    p.design = false;
    common::PdfExport e;
    e.file = dir_.path() + QStringLiteral("/ListaMat.pdf");
    p.pdf = e;
    ASSERT_TRUE(common::PrintReport(p).exported) << boxes_.texts().join(QLatin1Char('|')).toStdString();
    const QString text = support::pdfText(e.file);
    EXPECT_TRUE(text.contains(QStringLiteral("Richiesta materiale n. 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Preventivo n. 57")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bianchi Srl")));
    EXPECT_TRUE(text.contains(QStringLiteral("2,5")));  // the two TUBO rows as one line
    // Counts articles and not rows: three material rows, two articles. The labour row is not among
    // them, as the next check confirms.
    EXPECT_TRUE(text.contains(QStringLiteral("Articoli: 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("MO1")));
    // Keeps a copy of the PDF for someone to look at when the variable names a folder. QFile::copy
    // does not replace an existing file, so an older copy there has to be removed first.
    if (const QString look = qEnvironmentVariable("VELMARIS_LOOK_DIR"); !look.isEmpty())
        QFile::copy(e.file, look + QStringLiteral("/ListaMat.pdf"));
}

}  // namespace
