// The collection schedule: printed invoices only, their colours and
// footers, the current invoice's rows and instalments, and a collected
// amount typed into the instalment grid reaching the invoice header.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "print_fixture.h"
#include "salesdocs/scadenzario.h"
#include "salesdocs/scadenze.h"
#include "support/forms.h"
#include "support/qt_printers.h"
#include "support/workstation.h"

namespace {

using salesdocs::ScadenzarioFatture;
using stest::dec;

// Puts the schedule form over invoices that look printed, without running a print. Helpers read
// the colours from the grid models and type into cells through the real editor, so a test follows
// the same path as a user's input.
class Schedule : public stest::Printing {
protected:
    // A printed invoice of customer 7 totalling 1000 (819.67 + 180.33) in three instalments.
    uint32_t printedInvoice(long long n, const QDate& data = QDate(2012, 1, 15)) {
        // Leaves the new header current, so the values put below go to this invoice. `data`
        // reaches only the instalments; the header keeps the fixed date that addInvoice() gives
        // it.
        const uint32_t h = addInvoice(n, "DIF", "819.67");
        EXPECT_TRUE(testate->Lock());
        // Set by hand in place of a print: an invoice without this mark is not listed.
        testate->Put(QStringLiteral("STAMP_FATT"), true);
        testate->Put(QStringLiteral("IMPONI_TOT"), QVariant::fromValue(dec("819.67")));
        testate->Put(QStringLiteral("IMPOSTA"), QVariant::fromValue(dec("180.33")));
        // Nothing is collected yet, so the amount still due starts as the full total.
        testate->Put(QStringLiteral("INCASSARE"), QVariant::fromValue(dec("1000")));
        testate->Unlock();
        EXPECT_EQ(salesdocs::AggiornaScadenze(*scadenze, n, 3, 30, data, dec("1000")),
                  salesdocs::EsitoScadenze::Generate);
        return h;
    }
    // Takes the first cell of the row. If the model gives no colour, the result is an invalid
    // QColor, which is how a test can tell that a row has no colour of its own.
    QColor textOf(kit::TDBBrowse* grid, int row) {
        return grid->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
    }
    QColor backgroundOf(kit::TDBBrowse* grid, int row) {
        return grid->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
    }
    // Types `text` into a cell of the instalment grid as the user does.
    void typeInto(ScadenzarioFatture& f, int row, int column, const QString& text) {
        f.oDBBrowse3->setCurrentIndex(f.oDBBrowse3->model()->index(row, column));
        // The editor is found through the keyboard focus, so the form must be shown and active
        // before this helper is used.
        ASSERT_TRUE(f.oDBBrowse3->EditCell(column));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->setText(text);
        // Return commits the cell; setting the text alone would leave the value in the editor.
        support::key(editor, Qt::Key_Return);
        // Two rounds, so that work queued while the first one runs is also done before the test
        // looks at the tables.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(Schedule, ListsPrintedInvoicesWithTheirColoursAndFooters) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    printedInvoice(5);
    printedInvoice(6);
    addInvoice(7);  // not printed: not listed
    ScadenzarioFatture f;
    support::showActive(&f);
    ASSERT_TRUE(f.FormInitialize(&f));
    EXPECT_EQ(f.oDBBrowse1->RowCount(), 2);
    EXPECT_EQ(f.oDBBrowse1->model()->index(0, 0).data().toString(), QStringLiteral("ROSSI IMPIANTI SNC"));
    // Twice 1000. The unprinted third invoice adds neither a row nor an amount.
    EXPECT_EQ(f.footer(ScadenzarioFatture::kColTotale), QStringLiteral("2.000,00"));
    EXPECT_EQ(f.footer(ScadenzarioFatture::kColDaIncassare), QStringLiteral("2.000,00"));
    EXPECT_EQ(textOf(f.oDBBrowse1, 0), QColor(200, 0, 0));  // nothing collected: red
    EXPECT_EQ(f.oDBBrowse3->RowCount(), 3);                // the current invoice's instalments
    EXPECT_EQ(f.oDBBrowse2->RowCount(), 1);
    EXPECT_EQ(f.oLblFattura->text(), QStringLiteral("Fattura n. 5"));
    EXPECT_EQ(f.oLblDestinatario->text(), QStringLiteral("ROSSI IMPIANTI SNC"));
    // Due in 2012, nothing collected: red on yellow.
    EXPECT_EQ(textOf(f.oDBBrowse3, 0), QColor(200, 0, 0));
    // The due dates lie in 2012, so the instalment is overdue on whatever day the test runs.
    EXPECT_EQ(backgroundOf(f.oDBBrowse3, 0), QColor(255, 255, 0));
}

TEST_F(Schedule, ACollectedAmountReachesTheInvoice) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = printedInvoice(5);
    ScadenzarioFatture f;
    support::showActive(&f);
    ASSERT_TRUE(f.FormInitialize(&f));

    // 200 on the first instalment of 333.33 is a part payment of both the instalment and the
    // invoice. The header must follow at once: 200 collected and 1000 - 200 = 800 still due.
    typeInto(f, 0, ScadenzarioFatture::kColImportoIncassato, QStringLiteral("200"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number(), dec("200"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSARE").number(), dec("800"));
    EXPECT_EQ(f.footer(ScadenzarioFatture::kColIncassato), QStringLiteral("200,00"));
    EXPECT_EQ(f.footer(ScadenzarioFatture::kColDaIncassare), QStringLiteral("800,00"));
    EXPECT_EQ(textOf(f.oDBBrowse1, 0), QColor(0, 0, 200));  // part: blue
    EXPECT_EQ(textOf(f.oDBBrowse3, 0), QColor(0, 0, 200));
    EXPECT_FALSE(backgroundOf(f.oDBBrowse3, 0).isValid());  // something collected: not overdue

    // A date or a note changes no amount.
    typeInto(f, 1, ScadenzarioFatture::kColNoteIncasso, QStringLiteral("bonifico"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number(), dec("200"));

    // Replaces the 200 typed before, it does not add to it. The three amounts make 333.33 + 333.33
    // + 333.34 = 1000, so the amount due ends at exactly zero and the row turns green.
    typeInto(f, 0, ScadenzarioFatture::kColImportoIncassato, QStringLiteral("333,33"));
    typeInto(f, 1, ScadenzarioFatture::kColImportoIncassato, QStringLiteral("333,33"));
    typeInto(f, 2, ScadenzarioFatture::kColImportoIncassato, QStringLiteral("333,34"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number(), dec("1000"));
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "INCASSARE").number().isZero());
    EXPECT_EQ(textOf(f.oDBBrowse1, 0), QColor(0, 128, 0));  // all: green
    EXPECT_EQ(textOf(f.oDBBrowse3, 2), QColor(0, 128, 0));
}

TEST_F(Schedule, AHeaderHeldElsewhereKeepsItsAmountsAndTheInstalmentItsOwn) {
    addCustomer(7, "ROSSI IMPIANTI SNC");
    const uint32_t h = printedInvoice(5);
    ScadenzarioFatture f;
    support::showActive(&f);
    ASSERT_TRUE(f.FormInitialize(&f));
    quickLocks();
    // Only the invoice header is locked. The instalment is in another table and can still be
    // saved, so the two are expected to differ afterwards, and the user is told of the lock.
    auto peer = support::holdRecordLock(path("Ddt/Ddtdli.dbf"), h);
    typeInto(f, 0, ScadenzarioFatture::kColImportoIncassato, QStringLiteral("200"));
    peer.reset();
    EXPECT_TRUE(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number().isZero());
    // Record 1 is the first instalment of the only invoice, the row that was typed into.
    EXPECT_EQ(stored("Dati/Scadenze.Dbf", 1, "INCASSO_RA").number(), dec("200"));
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_NE(boxes_.shown.back().text.indexOf(QStringLiteral("bloccato")), -1);
}

}  // namespace

namespace {

// A picture of the schedule over a few customers and invoices in every
// state, for a person to look at. Runs only when VELMARIS_LOOK_DIR names a
// folder (under a real display: xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(Schedule, Look) {
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    addCustomer(7, "ROSSI IMPIANTI SNC");
    auto t = xbase::Table::open(path("Dati/ANAGRA.DBF"), {true, false});
    t->goTop();
    t->lockRecord();
    t->put("TIPA_AN", xbase::Value(std::string("Bonifico bancario 30/60/90 gg f.m.")));
    t->unlockRecord();
    // Gives up this handle on the customer table before the invoices are built and the form opens.
    t.reset();
    // Spreads the due dates over the year: n = 1 starts from February, n = 11 from December, n =
    // 12 from January and n = 14 from March.
    for (long long n = 1; n <= 14; ++n) printedInvoice(n, QDate(2026, 1 + int(n % 12), 10));
    {
        auto s = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, false});
        // Each invoice has three records in a row, so 1 belongs to invoice 1, 4 to 6 to invoice 2
        // and 10 to invoice 4. That gives one invoice paid in full, two in part and the rest not
        // at all.
        for (uint32_t r : {1u, 4u, 5u, 6u, 10u}) {
            s->goTo(r);
            s->lockRecord();
            s->put("INCASSO_RA", s->get("IMPORTO_RA"));
            s->put("DATA_INCAS", kit::toEngineValue(QVariant(QDate(2026, 3, 2))));
            s->put("NOTE_RA", xbase::Value(std::string("Bonifico ricevuto")));
            s->unlockRecord();
        }
    }
    ScadenzarioFatture f;
    support::showActive(&f);
    ASSERT_TRUE(f.FormInitialize(&f));
    // The payments were written straight into the table, so the headers do not know of them yet.
    // Selecting a row makes its invoice current, and the call then carries its instalments into
    // the header; rows 0, 1 and 3 are the invoices paid above.
    for (int row : {0, 1, 3}) {
        f.oDBBrowse1->setCurrentIndex(f.oDBBrowse1->model()->index(row, 1));
        salesdocs::AggiornaPagamenti(*f.oDbfDdtdli, *f.oDbfScadenze);
    }
    // The footers are totalled again only after all three headers are up to date.
    f.AggiornaTotali();
    f.oDBBrowse1->setCurrentIndex(f.oDBBrowse1->model()->index(0, 1));
    // Lets the form finish reacting to the new selection before its picture is taken.
    QCoreApplication::processEvents();
    f.grab().save(out + QStringLiteral("/scadenzario.png"));
}

}  // namespace
