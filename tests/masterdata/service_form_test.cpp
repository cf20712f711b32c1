// The service-data form: its two states, the DDT and DLI minimums, the
// counters of each kind kept apart, and an edit that neither writes back a
// stale counter nor holds up other workstations' claims.
#include <gtest/gtest.h>

#include <QGroupBox>

#include "common/numbering.h"
#include "kit/controls.h"
#include "masterdata/service_form.h"
#include "service_fixture.h"

namespace masterdata::test {
namespace {

// Drives the form through its click handlers and typed keys, then checks the outcome in the
// widgets, in the form's own data set and in the table file reopened as another workstation would.
// SetUp seeds the service record before the form opens, and the tests then move between viewing
// and editing, the two states told apart by the enabled groups and buttons. Claims made elsewhere
// go through a second data set on the same table, or through put. Refusals are read from the
// scripted boxes, which are cleared before a step whose messages are counted again.
const QString kServizio = QStringLiteral("Dati/Servizio.dbf");

class ServiceForm : public Installazione {
protected:
    // The base comes first because put opens a table that it lays out. The three counters are
    // written before the form exists, so its first display already shows them, and they differ (5,
    // 120, 8) so that a mix-up between fields would be noticed.
    void SetUp() override {
        Installazione::SetUp();
        put(kServizio, {{"P_PREV", xbase::Value(5)}, {"P_N_FATT", xbase::Value(120)}, {"P_N_NC", xbase::Value(8)}});
        form = std::make_unique<ArchivioServizio>();
        ASSERT_TRUE(form->Show());
        showActive(form.get());
    }
    // The form is destroyed first, while the temporary folder and the program it runs in still
    // exist: those are members of the base and go later.
    void TearDown() override {
        form.reset();
        Installazione::TearDown();
    }
    // Not the exact opposite of viewing(): the two look at partly different widgets, and a form
    // stuck half way satisfies neither. Tests therefore expect the state they want to be true, not
    // the other one to be false.
    bool editing() const {
        return form->oGrpDdt->isEnabled() && form->oGrpKm->isEnabled() && form->oBtnSalva->isEnabled() &&
               form->oBtnAnnulla->isEnabled() && !form->oBtnEsci->isEnabled() && !form->oBtnModifica->isEnabled();
    }
    bool viewing() const {
        return !form->oGrpDdt->isEnabled() && !form->oGrpContat->isEnabled() && !form->oBtnSalva->isEnabled() &&
               form->oBtnEsci->isEnabled() && form->oBtnModifica->isEnabled();
    }
    // Leaves the field the way Tab does.
    static void leave(QWidget* w) { key(w, Qt::Key_Tab); }

    std::unique_ptr<ArchivioServizio> form;
};

TEST_F(ServiceForm, OpensInViewWithTheStoredCounters) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Dati di Servizio"));
    EXPECT_TRUE(viewing());
    EXPECT_EQ(QApplication::focusWidget(), form->oBtnEsci);
    EXPECT_EQ(form->oEdtNDdt->text().trimmed(), QStringLiteral("2024000001"));
    EXPECT_EQ(form->oEdtNDli->text().trimmed(), QStringLiteral("20240001"));
    EXPECT_EQ(form->oEdtCostoKm->text().trimmed(), QStringLiteral("0,35"));
    // The number is read-only in itself while viewing, apart from the disabled groups that
    // viewing() looks at.
    EXPECT_TRUE(form->oEdtNDdt->isReadOnly());
}

// The typed and the stored number differ when a refusal corrects the field: typing 2010000000 is
// refused and leaves 2010000001.
struct Minimum {
    const char* typed;
    long long stored;  // what the field holds after it is left
    bool refused;
};

// All cases run inside one edit, so the last one of each kind is what the save finally writes:
// 2025000001 for the DDT and 20100001 for the DLI.
TEST_F(ServiceForm, TheDdtAndDliNumbersHaveTheirMinimums) {
    const struct {
        bool ddt;
        Minimum m;
    } cases[] = {
        {true, {"2010000000", 2010000001, true}}, {true, {"0", 2010000001, true}},
        {true, {"2010000001", 2010000001, false}}, {true, {"2025000001", 2025000001, false}},
        {false, {"20100000", 20100001, true}}, {false, {"20100001", 20100001, false}},
    };
    form->BtnModificaClick(form->oBtnModifica);
    ASSERT_TRUE(editing());
    for (const auto& c : cases) {
        boxes.shown.clear();
        kit::TMaskEdit* edit = c.ddt ? form->oEdtNDdt : form->oEdtNDli;
        const QString field = c.ddt ? QStringLiteral("P_N_DDT") : QStringLiteral("P_N_DLI");
        retype(edit, QString::fromLatin1(c.m.typed));
        leave(edit);
        SCOPED_TRACE(c.m.typed);
        // Read from the form's data set because nothing reaches the file before the save. A
        // refused number is replaced by the minimum, not by the value held before: 0 becomes
        // 2010000001, not the 2024000001 the form opened with.
        EXPECT_EQ(form->oDbfServizio->Num(field).toLongLong(), c.m.stored);
        if (c.m.refused) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Il numero deve essere uguale o superiore a : %1")
                                               .arg(c.ddt ? QStringLiteral("2010000001") : QStringLiteral("20100001")));
            // A refusal keeps the operator in the field even though its value has already been
            // raised to the minimum.
            EXPECT_EQ(QApplication::focusWidget(), edit);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_NE(QApplication::focusWidget(), edit);
        }
    }
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_TRUE(viewing());
    EXPECT_EQ(number(kServizio, "P_N_DDT"), 2025000001);
    EXPECT_EQ(number(kServizio, "P_N_DLI"), 20100001);
}

TEST_F(ServiceForm, InvoiceAndCreditNoteNumbersAreKeptApart) {
    form->BtnModificaClick(form->oBtnModifica);
    retype(form->oEdtNFatt, QStringLiteral("500"));
    retype(form->oEdtNNc, QStringLiteral("70"));
    retype(form->oEdtDataNc, QStringLiteral("10/02/2024"));
    // Only the last field is left with Tab; the two numbers typed before it must reach the record
    // as well.
    leave(form->oEdtDataNc);
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_EQ(number(kServizio, "P_N_FATT"), 500);
    EXPECT_EQ(number(kServizio, "P_N_NC"), 70);
    EXPECT_EQ(value(kServizio, "DATA_NC").date(), xbase::Date::fromYmd(2024, 2, 10));
    // The date typed for the credit notes must not land in the invoice date, which was empty and
    // stays so.
    EXPECT_TRUE(value(kServizio, "DATA_FATT").date().isEmpty());

    // A credit note advances its own counter only, an invoice its own.
    EXPECT_EQ(common::AssegnaNumero(form->oDbfServizio, QStringLiteral("P_N_NC"), QStringLiteral("DATA_NC"),
                                    QDate(2024, 2, 11)),
              70);
    // A claim returns the number held and stores the next: 500 is handed out and 501 remains, just
    // as 70 left 71 for the credit notes. This call passes no date field.
    EXPECT_EQ(common::AssegnaNumero(form->oDbfServizio, QStringLiteral("P_N_FATT")), 500);
    EXPECT_EQ(number(kServizio, "P_N_FATT"), 501);
    EXPECT_EQ(number(kServizio, "P_N_NC"), 71);
    // The claims went through the form's own data set, so its edits follow them without a reload.
    EXPECT_EQ(form->oEdtNNc->text().trimmed(), QStringLiteral("71"));
    EXPECT_EQ(form->oEdtNFatt->text().trimmed(), QStringLiteral("501"));
}

TEST_F(ServiceForm, ClaimsDuringAnEditGoOnAndAreNotWrittenBack) {
    // The form still shows 5 at this point, so the 6 expected below can only come from reading the
    // record again at "Modifica".
    put(kServizio, {{"P_PREV", xbase::Value(6)}});  // claimed elsewhere after the form opened
    form->BtnModificaClick(form->oBtnModifica);
    EXPECT_EQ(form->oEdtPrev->text().trimmed(), QStringLiteral("6")) << "the edit starts from the file";

    // Another workstation claims two quotes while the operator types: no wait, no refusal.
    kit::TNtxDataSource source(nullptr, QStringLiteral("Dati"));
    // A second data set on the same table plays the other workstation within this process.
    kit::TDbfDataSet other(nullptr, &source, QStringLiteral("Servizio.dbf"));
    ASSERT_TRUE(other.setOpen(true));
    EXPECT_EQ(common::AssegnaNumero(&other, QStringLiteral("P_PREV")), 6);
    EXPECT_EQ(common::AssegnaNumero(&other, QStringLiteral("P_PREV")), 7);
    // No recorded sleep means that neither claim had to retry for a lock, so the form does not
    // hold the record while the operator types.
    EXPECT_TRUE(clock.sleeps.empty());

    retype(form->oEdtTariffaKm, QStringLiteral("0,75"));
    leave(form->oEdtTariffaKm);
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_TRUE(viewing());
    // The edit began with 6 and the two claims moved the file to 8. Writing the whole record back
    // would restore 6 and hand out 6 and 7 a second time; only the changed tariff may be written.
    EXPECT_EQ(number(kServizio, "P_PREV"), 8) << "the counter the form showed is not put back";
    EXPECT_EQ(value(kServizio, "TARIFFA_KM").number(), xbase::Decimal::parse("0.75"));
    EXPECT_EQ(form->oEdtPrev->text().trimmed(), QStringLiteral("8"));
}

TEST_F(ServiceForm, AnEditCanBeAbandonedAndTheWindowClosesOnlyOutsideOne) {
    form->BtnModificaClick(form->oBtnModifica);
    retype(form->oEdtPrev, QStringLiteral("99"));
    leave(form->oEdtPrev);
    EXPECT_FALSE(form->Close());  // the window's close button does nothing during an edit
    EXPECT_TRUE(form->isVisible());

    form->oBtnAnnulla->click();
    EXPECT_TRUE(viewing());
    // The 99 never reached the file, so abandoning the edit brings back the seeded 5.
    EXPECT_EQ(form->oEdtPrev->text().trimmed(), QStringLiteral("5"));
    EXPECT_EQ(number(kServizio, "P_PREV"), 5);
    EXPECT_TRUE(form->Close());
}

TEST_F(ServiceForm, RefusedLocksLeaveTheFormWhereItWas) {
    auto other = open(kServizio);
    other->goTop();
    ASSERT_TRUE(other->lockRecord());
    // "Modifica" needs the record lock only for a moment, to start from current values. Refused
    // that, it must not enter editing.
    form->BtnModificaClick(form->oBtnModifica);
    EXPECT_TRUE(viewing());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    other->unlockRecord();

    form->BtnModificaClick(form->oBtnModifica);
    retype(form->oEdtComm, QStringLiteral("300"));
    leave(form->oEdtComm);
    // That this lock is granted in the middle of an edit also shows that the form keeps none of
    // its own.
    ASSERT_TRUE(other->lockRecord());
    boxes.shown.clear();
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_TRUE(editing()) << "the operator's values survive the refusal";
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    EXPECT_EQ(number(kServizio, "P_COMM"), 1);
    other->unlockRecord();
    // Saved again without retyping: the 300 has to come from what the form kept through the
    // refusal.
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_TRUE(viewing());
    EXPECT_EQ(number(kServizio, "P_COMM"), 300);
}


// "Modifica" shows a counter, other workstations claim numbers from it, the
// operator types a number: that number may have been handed out already, so
// the save is refused naming the counter, and nothing is written. For every
// counter of the form.
TEST_F(ServiceForm, ACounterTypedAfterItMovedIsRefusedAndNothingIsWritten) {
    kit::TNtxDataSource source(nullptr, QStringLiteral("Dati"));
    kit::TDbfDataSet other(nullptr, &source, QStringLiteral("Servizio.dbf"));
    ASSERT_TRUE(other.setOpen(true));
    // Driven by the form's own list of counters, so one added there is tested here too.
    for (const ContatoreServizio& c : ContatoriServizio()) {
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(c.field);
        // Looked up by object name, which must be "oEdt" followed by the field name; a counter
        // whose edit is named otherwise stops the test at the next line.
        auto* edit = form->findChild<kit::TMaskEdit*>(QStringLiteral("oEdt") + field);
        ASSERT_NE(edit, nullptr);
        const long long atModifica = number(kServizio, c.field);
        const xbase::Value tariffa = value(kServizio, "TARIFFA_KM");
        form->BtnModificaClick(form->oBtnModifica);
        ASSERT_TRUE(editing());
        // With 5 at "Modifica", the claims return 5 and 6 and leave 7 in the file. The operator
        // then types 6, a number already handed out.
        ASSERT_EQ(common::AssegnaNumero(&other, field), atModifica);
        ASSERT_EQ(common::AssegnaNumero(&other, field), atModifica + 1);
        // An unrelated field is changed too, so that a save writing everything except the disputed
        // counter would be caught.
        retype(form->oEdtTariffaKm, QStringLiteral("0,99"));
        leave(form->oEdtTariffaKm);
        retype(edit, QString::number(atModifica + 1));  // the number just claimed elsewhere
        leave(edit);

        boxes.shown.clear();
        form->BtnSalvaClick(form->oBtnSalva);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Alert);
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Contatori cambiati da un altro utente dopo \"Modifica\":\n%1: ora %2\n"
                                 "Nessun dato salvato: controllare i valori e salvare di nuovo.")
                      .arg(QString::fromUtf8(c.label))
                      .arg(atModifica + 2));
        EXPECT_EQ(number(kServizio, c.field), atModifica + 2) << "the claims stand";
        EXPECT_EQ(value(kServizio, "TARIFFA_KM").number(), tariffa.number()) << "nothing written";
        EXPECT_TRUE(editing()) << "the edit goes on";
        // Only the disputed counter is replaced by the file's value; the tariff typed in the same
        // edit survives, so the operator corrects one field and saves again.
        EXPECT_EQ(form->oDbfServizio->Num(field).toLongLong(), atModifica + 2) << "showing the counter as it is now";
        EXPECT_EQ(form->oDbfServizio->Num(QStringLiteral("TARIFFA_KM")), xbase::Decimal::parse("0.99"));
        // Abandoning drops the 0.99 and returns to viewing, which the next counter's pass starts
        // from.
        form->oBtnAnnulla->click();
        ASSERT_TRUE(viewing());
    }
}

TEST_F(ServiceForm, AfterTheRefusalTheCounterCanBeSetAndOneTypedBackIsNotWritten) {
    kit::TNtxDataSource source(nullptr, QStringLiteral("Dati"));
    kit::TDbfDataSet other(nullptr, &source, QStringLiteral("Servizio.dbf"));
    ASSERT_TRUE(other.setOpen(true));
    form->BtnModificaClick(form->oBtnModifica);
    EXPECT_EQ(common::AssegnaNumero(&other, QStringLiteral("P_PREV")), 5);
    EXPECT_EQ(common::AssegnaNumero(&other, QStringLiteral("P_PREV")), 6);
    retype(form->oEdtPrev, QStringLiteral("6"));
    leave(form->oEdtPrev);
    form->BtnSalvaClick(form->oBtnSalva);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The 6 typed is gone and the form shows 7, the file's value after two claims. From here on
    // the counter is judged against 7, so the 20 typed next is accepted.
    EXPECT_EQ(form->oEdtPrev->text().trimmed(), QStringLiteral("7"));
    // Knowing the counter as it is now, the operator sets it.
    retype(form->oEdtPrev, QStringLiteral("20"));
    leave(form->oEdtPrev);
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_TRUE(viewing());
    EXPECT_EQ(number(kServizio, "P_PREV"), 20);

    // A counter typed and then typed back to what "Modifica" showed is the
    // operator's no change: the claims made meanwhile stand.
    form->BtnModificaClick(form->oBtnModifica);
    retype(form->oEdtComm, QStringLiteral("77"));
    leave(form->oEdtComm);
    // The field went from 1 to 77 and back to 1 while a claim moves the file to 2. Since the final
    // value equals the one "Modifica" showed, the save neither refuses nor writes it, and 2
    // stands.
    retype(form->oEdtComm, QStringLiteral("1"));
    leave(form->oEdtComm);
    EXPECT_EQ(common::AssegnaNumero(&other, QStringLiteral("P_COMM")), 1);
    boxes.shown.clear();
    form->BtnSalvaClick(form->oBtnSalva);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(viewing());
    EXPECT_EQ(number(kServizio, "P_COMM"), 2);
}

TEST_F(ServiceForm, AnImpossibleDateIsRefusedAndNeverStoredAsEmpty) {
    put(kServizio, {{"DATA_DDT", xbase::Value(xbase::Date::fromYmd(2026, 1, 20))}});
    // The date was written underneath the open form, so its data set has to read the record again.
    form->oDbfServizio->Refresh();
    form->BtnModificaClick(form->oBtnModifica);
    ASSERT_TRUE(editing());
    for (const char* typed : {"31/02/2026", "15/13/2026", "30022026"}) {
        SCOPED_TRACE(typed);
        boxes.shown.clear();
        retype(form->oEdtDataDdt, QString::fromLatin1(typed));
        leave(form->oEdtDataDdt);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Data non valida")});
        EXPECT_EQ(QApplication::focusWidget(), form->oEdtDataDdt);
        // Separators are dropped from both sides because one case is typed without them. The wrong
        // digits stay in the field for the operator to correct.
        EXPECT_EQ(form->oEdtDataDdt->text().remove(QLatin1Char('/')),
                  QString::fromLatin1(typed).remove(QLatin1Char('/')));
    }
    // "Salva" with the date still wrong saves nothing and stays in editing.
    boxes.shown.clear();
    // click() does not move the focus, so the date field has not been left since its last refusal:
    // the save has to check it itself.
    form->oBtnSalva->click();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Data non valida")});
    EXPECT_TRUE(editing());
    EXPECT_EQ(value(kServizio, "DATA_DDT").date(), xbase::Date::fromYmd(2026, 1, 20));

    retype(form->oEdtDataDdt, QStringLiteral("28022026"));
    // Again no Tab before the save: a valid date still in the focused field must be taken and
    // stored.
    form->oBtnSalva->click();
    EXPECT_TRUE(viewing());
    EXPECT_EQ(value(kServizio, "DATA_DDT").date(), xbase::Date::fromYmd(2026, 2, 28));
}

}  // namespace
}  // namespace masterdata::test
