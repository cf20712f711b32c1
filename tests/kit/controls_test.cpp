// The controls on their own and bound to a data set over a real table.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/errorwindow.h"
#include "kit/form.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/decimal.h"
#include "xbase/table.h"
#include "xbase/text.h"
#include "support/forms.h"
#include "support/installation.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

// Drives the edit controls with synthetic key presses and checks what they show, the value they
// hold and where the focus ends up. The first half puts one control in a small form with a second
// field to move to; date parsing and picture handling are run there from tables of cases. The
// second half binds six controls to a two-record table in a temporary folder and follows typed
// text from the control to the data set's buffer on leaving, and from there to the file on Update.
// File contents are read back through a separate handle, so buffered and stored values can be told
// apart.
xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

// Sends the press straight to the target, whichever widget has the focus. sendEvent is
// synchronous, so handlers have run by the time this returns and a test can check the result on
// its next line. No release event follows.
void key(QWidget* target, int k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
}

// Each character is an event of its own, so a control accepts or refuses it in the light of what
// is already there. The key code is 0, which leaves the event's text as the only carrier of the
// character.
void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) key(target, 0, QString(c));
}

// --- dates ------------------------------------------------------------------

struct DateCase {
    // Typed text is day first, while the expected numbers follow QDate's order: "01/02/2024" goes
    // with 2024, 2, 1.
    const char* typed;
    int y, m, d;  // 0: the empty date
};

class DateParsing : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateParsing, ReadsWhatTheUserTypes) {
    const DateCase& c = GetParam();
    const QDate got = TDateEdit::parse(QString::fromUtf8(c.typed));
    if (c.y == 0)
        EXPECT_FALSE(got.isValid()) << c.typed << " -> " << got.toString().toStdString();
    else
        EXPECT_EQ(got, QDate(c.y, c.m, c.d)) << c.typed;
}

// The cases at 59 and 60 pin both sides of the year window: 31/12/59 is read as 2059 and 01/01/60
// as 1960. 29/02/00 is valid because it becomes 2000, a leap year. Packed forms need six or eight
// digits, so "0102" is no date, and "1/2/123" fails because a year has two or four digits.
INSTANTIATE_TEST_SUITE_P(
    Table, DateParsing,
    ::testing::Values(DateCase{"01/02/2024", 2024, 2, 1}, DateCase{"1/2/24", 2024, 2, 1},
                      DateCase{" 05/11/2010 ", 2010, 11, 5},
                      // the two-digit year window
                      DateCase{"31/12/59", 2059, 12, 31}, DateCase{"01/01/60", 1960, 1, 1},
                      DateCase{"15/08/99", 1999, 8, 15}, DateCase{"15/08/00", 2000, 8, 15},
                      // other separators and the packed forms
                      DateCase{"01-02-2024", 2024, 2, 1}, DateCase{"01.02.24", 2024, 2, 1},
                      DateCase{"010224", 2024, 2, 1}, DateCase{"01021961", 1961, 2, 1},
                      // leap years
                      DateCase{"29/02/2024", 2024, 2, 29}, DateCase{"29/02/2023", 0, 0, 0},
                      DateCase{"29/02/00", 2000, 2, 29},
                      // not dates
                      DateCase{"31/04/2024", 0, 0, 0}, DateCase{"00/01/2024", 0, 0, 0},
                      DateCase{"01/13/2024", 0, 0, 0}, DateCase{"1/2", 0, 0, 0}, DateCase{"1/2/123", 0, 0, 0},
                      DateCase{"0102", 0, 0, 0}, DateCase{"abc", 0, 0, 0}, DateCase{"", 0, 0, 0}));

// A form holding the control under test and a second field to move to.
class Host : public TForm {
public:
    // The form becomes the parent of both widgets and deletes them, so tests create the control
    // with new and never free it. The control joins the form before the second field is created,
    // which makes that field the next stop for Tab.
    explicit Host(QWidget* control) {
        auto* layout = new QVBoxLayout(this);
        control->setParent(this);
        layout->addWidget(control);
        other = new TEdit(this);
        layout->addWidget(other);
    }
    TEdit* other;
};

using support::showActive;

// Types into the control and leaves it with Tab.
void typeAndLeave(QWidget* control, const QString& text) {
    // With this focus reason Qt's line edit does not select its contents, as it may when reached
    // by Tab. New text is therefore added to the old unless the caller selects or deletes that
    // first.
    control->setFocus(Qt::OtherFocusReason);
    typeText(control, text);
    // Tab is only a request to leave: a control that refuses its contents keeps the focus, and
    // callers check focusWidget to see which happened.
    key(control, Qt::Key_Tab);
}

TEST(DateEdit, ALeftDateIsShownInFullAndADateThatDoesNotExistIsRefused) {
    support::ScriptedBoxes boxes;
    auto* edit = new TDateEdit;
    Host host(edit);
    showActive(&host);
    EXPECT_EQ(edit->inputMask(), QStringLiteral("99/99/9999"));
    typeAndLeave(edit, QStringLiteral("1/2/24"));
    EXPECT_EQ(edit->text(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(edit->Value().toDate(), QDate(2024, 2, 1));
    EXPECT_EQ(QApplication::focusWidget(), host.other);

    // Typed with or without the marks, a date that does not exist stays as
    // typed, with the focus, until it is put right.
    for (const char* typed : {"31/02/2026", "15/13/2026", "30022026", "1/2"}) {
        SCOPED_TRACE(typed);
        // Messages pile up over the rounds, so they are cleared for the comparison below to count
        // this round's alone.
        boxes.shown.clear();
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        edit->del();
        typeAndLeave(edit, QString::fromLatin1(typed));
        // Comparing with a one-item list also catches a message shown twice for a single attempt
        // to leave.
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Data non valida")});
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // The mask supplies its own slashes and blanks, so both sides are reduced to their digits:
        // "1/2" is compared as "12" however the mask spreads it out.
        EXPECT_EQ(edit->text().remove(QLatin1Char('/')).remove(QLatin1Char(' ')),
                  QString::fromLatin1(typed).remove(QLatin1Char('/')));
    }
    edit->selectAll();
    edit->del();
    typeAndLeave(edit, QStringLiteral("30022026"));
    EXPECT_EQ(edit->text(), QStringLiteral("30/02/2026"));
    // This is the last clearing, so the check for no messages at the end covers the corrected
    // date, the blank one and the one typed with letters.
    boxes.shown.clear();
    edit->selectAll();
    edit->del();
    typeAndLeave(edit, QStringLiteral("28022026"));
    EXPECT_EQ(edit->Value().toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(QApplication::focusWidget(), host.other);
    // Blank is the empty date, and may be left.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    edit->del();
    key(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->Value().toDate().isValid());
    EXPECT_EQ(QApplication::focusWidget(), host.other);
    // Letters never get in.
    edit->clear();
    // With the letters dropped, the keys that remain are 1/2/24, hence 1 February 2024.
    typeAndLeave(edit, QStringLiteral("1a/2b/24"));
    EXPECT_EQ(edit->Value().toDate(), QDate(2024, 2, 1));
    EXPECT_TRUE(boxes.shown.empty());
}

// --- numbers and text pictures -------------------------------------------------

struct PictureCase {
    const char* name;
    const char* picture;
    const char* typed;
    const char* shown;   // after leaving the field
    // Written with a decimal point whatever the picture shows. The null pointer also switches the
    // test to the text branch, where the control is set to the text kind before typing starts.
    const char* number;  // the value, or nullptr for a text edit
};

class Pictures : public ::testing::TestWithParam<PictureCase> {};

// A numeric case checks both the text and the exact decimal behind it, since they differ in form:
// "1.234,50" on screen stands for 1234.5. A text case has no separate value, so Value must equal
// what is shown.
TEST_P(Pictures, TypingIsHeldToThePictureAndLeavingShowsIt) {
    const PictureCase& c = GetParam();
    auto* edit = new TMaskEdit(nullptr, QString::fromUtf8(c.picture));
    if (!c.number) edit->setKind(TEdit::Kind::Text);  // as bound to a text field
    Host host(edit);
    showActive(&host);
    typeAndLeave(edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    if (c.number) {
        ASSERT_EQ(edit->kind(), TEdit::Kind::Number);
        EXPECT_EQ(edit->Value().value<xbase::Decimal>(), dec(c.number)) << edit->text().toStdString();
        EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    } else {
        EXPECT_EQ(edit->kind(), TEdit::Kind::Text);
        EXPECT_EQ(edit->Value().toString(), QString::fromUtf8(c.shown));
    }
}

// Characters that do not fit are dropped one by one while later ones may still enter. In
// "@E9,999.9" the sign uses one of four whole places, so "-1234,5" loses its 4 and ends as -123,5.
// A lone point is decided by what follows it: "12.5" becomes 12,50, but in "1.2345" the three
// digits 234 make it a thousands mark, and the 5 finds no place left. With Z a zero shows as blank
// while the value is still 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Pictures,
    ::testing::Values(
        PictureCase{"ItalianThousandsAndDecimals", "@E 9,999.99", "1234,5", "1.234,50", "1234.5"},
        PictureCase{"TypedWithThePoints", "@E 9,999,999.99", "1.234.567,89", "1.234.567,89", "1234567.89"},
        PictureCase{"ALonePointIsTheDecimalOne", "@E 999.99", "12.5", "12,50", "12.5"},
        PictureCase{"TheSignTakesAPlace", "@E9,999.9", "-1234,5", "-123,5", "-123.5"},
        PictureCase{"TooManyDigitsAreRefused", "@E 999.99", "12345", "123,00", "123"},
        PictureCase{"TooManyDecimalsAreRefused", "@E 999.99", "1,234", "1,23", "1.23"},
        PictureCase{"AGroupOfThreeIsThousands", "@E 9,999.99", "1.2345", "1.234,00", "1234"},
        PictureCase{"DigitsOnly", "9999999999", "2010000001x", "2010000001", "2010000001"},
        PictureCase{"EmptyIsZero", "@E 99.99", "", "0,00", "0"},
        PictureCase{"ZeroBlankWithZ", "@EZ 99.99", "0", "", "0"},
        PictureCase{"UpperCase", "@!", "rossi spa", "ROSSI SPA", nullptr},
        PictureCase{"PostalCodeDigitsOnly", "99999", "2a01b00", "20100", nullptr},
        PictureCase{"TemplateLengthLimits", "XXXX", "ABCDEF", "ABCD", nullptr}),
    [](const ::testing::TestParamInfo<PictureCase>& i) { return std::string(i.param.name); });

// Two points can only be thousands marks, and the last group here has one digit, so "1.234.5" is
// no number when the field is left. The keys are accepted all the same, because more digits could
// still complete it. The control then falls back to the 5 it held before.
TEST(MaskEdit, TextThatIsNotANumberLeavesTheValueAsItWas) {
    auto* edit = new TMaskEdit(nullptr, QStringLiteral("@E 9,999,999.99"));
    Host host(edit);
    showActive(&host);
    edit->setValue(QVariant::fromValue(dec("5")));
    EXPECT_EQ(edit->text(), QStringLiteral("5,00"));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    typeAndLeave(edit, QStringLiteral("1.234.5"));  // on the way to 1.234.567, then left
    EXPECT_EQ(edit->text(), QStringLiteral("5,00"));
    EXPECT_EQ(edit->Value().value<xbase::Decimal>(), dec("5"));
}

// --- bound controls ----------------------------------------------------------------

// A program folder with one table of every field kind, two records.
class Bound : public ::testing::Test {
protected:
    // Builds from the bottom up: folder, table file, data source, data set, then the form whose
    // controls point at the data set. TearDown undoes this in the opposite order.
    void SetUp() override {
        // A writable array is needed because mkdtemp replaces the X characters in place with the
        // name it chose.
        char tmpl[] = "/tmp/kit_controls_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directory(root_ / "Dati");
        cpath_.start(QString::fromStdString(root_.string()));
        old_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(root_.string()));  // where an error log goes
        const std::string p = (root_ / "Dati" / "righe.dbf").string();
        xbase::Table::create(p, {{"NOME", 'C', 10},
                                 {"IMPORTO", 'N', 8, 2},
                                 {"DATA", 'D'},
                                 {"ATTIVO", 'L'},
                                 {"PORTO", 'C', 10},
                                 {"NOTE", 'M'}});
        {
            // The inner scope ends this handle's life once both records are appended, before the
            // data set opens the same file.
            auto t = xbase::Table::open(p, {false, false});
            xbase::Record r = t->blankRecord();
            r.set("NOME", "ROSSI");
            r.set("IMPORTO", dec("1234.5"));
            r.set("DATA", xbase::Date::fromYmd(2024, 2, 1));
            r.set("ATTIVO", true);
            r.set("PORTO", "Franco");
            r.set("NOTE", "prima\r\nseconda");
            t->append(r);
            // Only the name and amount are filled in. The date, flag, combo text and memo stay
            // blank, so moving to this record shows how each control presents an empty field.
            xbase::Record s = t->blankRecord();
            s.set("NOME", "BIANCHI");
            s.set("IMPORTO", dec("7"));
            t->append(s);
        }
        source_ = std::make_unique<TNtxDataSource>(nullptr, QStringLiteral("Dati"));
        // The file was created as righe.dbf and is asked for here in capitals, so on a file system
        // that tells the cases apart the name has to be matched without regard to case.
        ds = std::make_unique<TDbfDataSet>(nullptr, source_.get(), QStringLiteral("RIGHE.DBF"));
        ASSERT_TRUE(ds->setOpen(true));
        // Registration puts the table among the open ones that the error log lists. TearDown must
        // withdraw it while the data set still exists.
        registerOpenTable(ds.get());
        ds->GoTop();

        form = std::make_unique<TForm>();
        auto* layout = new QVBoxLayout(form.get());
        oNome = new TDBEdit(form.get(), ds.get(), QStringLiteral("NOME"));
        oImporto = new TDBMaskEdit(form.get(), ds.get(), QStringLiteral("IMPORTO"), QStringLiteral("@E 99,999.99"));
        oData = new TDBDateEdit(form.get(), ds.get(), QStringLiteral("DATA"));
        oAttivo = new TDBCheckBox(form.get(), ds.get(), QStringLiteral("ATTIVO"), QStringLiteral("Attivo"));
        // The first item is empty, so a blank field has an entry of its own. Index 1 is
        // "Assegnato" and index 2 is "Franco".
        oPorto = new TDBComboBox(form.get(), ds.get(), QStringLiteral("PORTO"),
                                 {QString(), QStringLiteral("Assegnato"), QStringLiteral("Franco")});
        oNote = new TDBMemo(form.get(), ds.get(), QStringLiteral("NOTE"));
        for (QWidget* w : std::initializer_list<QWidget*>{oNome, oImporto, oData, oAttivo, oPorto, oNote})
            layout->addWidget(w);
        showActive(form.get());
    }
    // The form goes first because its controls refer to the data set, and the data set goes before
    // its source. The working directory is restored before the folder is removed, so the process
    // is not left standing in a deleted one.
    void TearDown() override {
        form.reset();
        unregisterOpenTable(ds.get());
        ds.reset();
        source_.reset();
        QDir::setCurrent(old_);
        fs::remove_all(root_);
    }

    // What the file holds, read by a handle of its own.
    xbase::Value stored(uint32_t recno, const char* field) {
        // Record numbers start at 1: ROSSI is record 1 and BIANCHI record 2.
        auto t = xbase::Table::open((root_ / "Dati" / "righe.dbf").string(), {true, true});
        t->goTo(recno);
        return t->get(field);
    }
    // Character fields are padded with blanks to their full width, so ROSSI in the ten-wide NOME
    // has to be trimmed before it is compared.
    std::string storedText(uint32_t recno, const char* field) {
        return std::string(xbase::trimRight(stored(recno, field).text()));
    }

    fs::path root_;
    QString old_;
    support::Cpath cpath_;
    support::ScriptedBoxes boxes;
    support::ScriptedErrors errors;
    std::unique_ptr<TNtxDataSource> source_;
    std::unique_ptr<TDbfDataSet> ds;
    std::unique_ptr<TForm> form;
    // These six are owned by the form and are valid only until TearDown resets it.
    TDBEdit* oNome;
    TDBMaskEdit* oImporto;
    TDBDateEdit* oData;
    TDBCheckBox* oAttivo;
    TDBComboBox* oPorto;
    TDBMemo* oNote;
};

TEST_F(Bound, ShowTheCurrentRecordAndFollowItsMoves) {
    EXPECT_EQ(oNome->text(), QStringLiteral("ROSSI"));
    EXPECT_EQ(oNome->maxLength(), 10);
    EXPECT_EQ(oImporto->text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(oData->text(), QStringLiteral("01/02/2024"));
    EXPECT_TRUE(oAttivo->isChecked());
    EXPECT_EQ(oPorto->currentText(), QStringLiteral("Franco"));
    EXPECT_EQ(oNote->toPlainText(), QStringLiteral("prima\nseconda"));

    // The memo has the focus during the move, so this also shows that changing record refreshes
    // the control the user is in, not just the others.
    oNote->setFocus(Qt::OtherFocusReason);
    ds->Skip();
    EXPECT_EQ(oNome->text(), QStringLiteral("BIANCHI"));
    EXPECT_EQ(oNome->cursorPosition(), 0) << "a value longer than the control shows its beginning";
    EXPECT_EQ(oImporto->text(), QStringLiteral("7,00"));
    // displayText keeps the blanks of the mask, which is how an empty date looks on screen.
    EXPECT_EQ(oData->displayText(), QStringLiteral("  /  /    "));
    EXPECT_FALSE(oData->Value().toDate().isValid());
    EXPECT_FALSE(oAttivo->isChecked());
    EXPECT_EQ(oPorto->currentText(), QString());
    EXPECT_EQ(oNote->toPlainText(), QString());
}

TEST_F(Bound, OutsideEditingNothingTheUserDoesReachesTheRecord) {
    EXPECT_TRUE(oNome->isReadOnly());
    EXPECT_TRUE(oNote->isReadOnly());
    typeAndLeave(oNome, QStringLiteral("X"));
    EXPECT_EQ(oNome->text(), QStringLiteral("ROSSI"));
    oAttivo->click();
    EXPECT_TRUE(oAttivo->isChecked());  // put back
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(storedText(1, "NOME"), "ROSSI");
    EXPECT_TRUE(stored(1, "ATTIVO").logical());
}

TEST_F(Bound, WhatIsTypedGoesToTheBufferOnLeavingAndUpdateStoresIt) {
    ASSERT_TRUE(ds->Edit());
    EXPECT_FALSE(oNome->isReadOnly());

    // The exit test already sees the typed value in the field.
    QVariant seenByExit;
    // The handler reads the data set instead of the control, so it gets VERDI only if the control
    // writes its text to the field before the exit event runs.
    bindEvent(oNome, QStringLiteral("OnExit"), QStringLiteral("DBEdit1Exit"), [&](QObject*, const QVariantList&) {
        seenByExit = ds->Get(QStringLiteral("NOME"));
        return QVariant(true);
    });
    oNome->setFocus(Qt::OtherFocusReason);
    oNome->selectAll();
    typeAndLeave(oNome, QStringLiteral("VERDI"));
    EXPECT_EQ(seenByExit.toString(), QStringLiteral("VERDI"));

    oImporto->selectAll();
    typeAndLeave(oImporto, QStringLiteral("10,5"));
    EXPECT_EQ(oImporto->text(), QStringLiteral("10,50"));
    oData->selectAll();
    typeAndLeave(oData, QStringLiteral("3/4/25"));
    oAttivo->click();  // written at once
    EXPECT_FALSE(ds->Bool(QStringLiteral("ATTIVO")));
    oPorto->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt reserves for a choice made by
    // the user, so the test emits it to stand for one.
    emit oPorto->activated(1);
    oNote->selectAll();
    oNote->setFocus(Qt::OtherFocusReason);
    typeText(oNote, QStringLiteral("uno"));
    key(oNote, Qt::Key_Return, QStringLiteral("\r"));
    typeText(oNote, QStringLiteral("due"));
    // Tab leaves the memo instead of entering a tab character, and leaving is what hands over its
    // text. The line break typed with Return is stored as a carriage return and a line feed.
    key(oNote, Qt::Key_Tab);

    EXPECT_EQ(storedText(1, "NOME"), "ROSSI");  // nothing stored before Update
    ASSERT_TRUE(ds->Update());
    EXPECT_EQ(storedText(1, "NOME"), "VERDI");
    EXPECT_EQ(stored(1, "IMPORTO").number(), dec("10.5"));
    EXPECT_EQ(stored(1, "DATA").date(), xbase::Date::fromYmd(2025, 4, 3));
    EXPECT_FALSE(stored(1, "ATTIVO").logical());
    EXPECT_EQ(storedText(1, "PORTO"), "Assegnato");
    EXPECT_EQ(stored(1, "NOTE").text(), "uno\r\ndue");
    EXPECT_TRUE(oNome->isReadOnly());
}

TEST_F(Bound, ADateThatDoesNotExistNeverReachesTheRecord) {
    ASSERT_TRUE(ds->Edit());
    auto* salva = new TButton(QStringLiteral("&Salva"), form.get());
    form->layout()->addWidget(salva);
    // Qt does not show a child at once when it is added to a window already on screen, so the
    // button is shown explicitly.
    salva->show();
    // Counts runs of the handler itself, which separates a click stopped before the handler from
    // an Update that failed inside it.
    int saved = 0;
    bindEvent(salva, QStringLiteral("OnClick"), QStringLiteral("BtnSalvaClick"), [&](QObject*, const QVariantList&) {
        ++saved;
        return QVariant(ds->Update());
    });
    oData->setFocus(Qt::OtherFocusReason);
    oData->selectAll();
    oData->del();
    typeAndLeave(oData, QStringLiteral("31022026"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Data non valida")});
    EXPECT_EQ(QApplication::focusWidget(), oData);
    EXPECT_EQ(ds->Date(QStringLiteral("DATA")), QDate(2024, 2, 1));  // the buffer keeps the date it had

    // Saved by its shortcut, without leaving the field: refused the same way.
    boxes.shown.clear();
    // A click made from code does not move the focus, so the date field gets no ordinary exit. The
    // refusal has to come from checking the focused control before the button's handler is called.
    salva->click();
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Data non valida")});
    EXPECT_EQ(oData->text(), QStringLiteral("31/02/2026"));
    EXPECT_EQ(ds->state(), DataSetState::Edit);

    // Put right, it is stored.
    oData->selectAll();
    oData->del();
    typeText(oData, QStringLiteral("28022026"));
    // The date has been typed but not left. Its value must reach the buffer as part of the click,
    // before the handler calls Update, or the old date would be stored.
    salva->click();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(stored(1, "DATA").date(), xbase::Date::fromYmd(2026, 2, 28));
}

TEST_F(Bound, CancelShowsTheStoredValuesAgain) {
    ASSERT_TRUE(ds->Edit());
    oNome->selectAll();
    typeAndLeave(oNome, QStringLiteral("VERDI"));
    // Proves that the typed name did reach the buffer; without this, seeing ROSSI after Cancel
    // could simply mean that nothing had been written.
    ASSERT_EQ(ds->Text(QStringLiteral("NOME")), QStringLiteral("VERDI"));
    ds->Cancel();
    EXPECT_EQ(oNome->text(), QStringLiteral("ROSSI"));
    EXPECT_TRUE(oNome->isReadOnly());
    EXPECT_EQ(storedText(1, "NOME"), "ROSSI");
}

// A control that is being typed in keeps its text when another field changes.
TEST_F(Bound, AChangeToAnotherFieldLeavesTheTextBeingTyped) {
    ASSERT_TRUE(ds->Edit());
    oNome->setFocus(Qt::OtherFocusReason);
    oNome->selectAll();
    // The field is not left, so NERI exists only in the control and the buffer still holds ROSSI.
    // A refresh of every control on the next Put would wipe it.
    typeText(oNome, QStringLiteral("NERI"));
    ASSERT_TRUE(ds->Put(QStringLiteral("IMPORTO"), QVariant::fromValue(dec("99"))));
    EXPECT_EQ(oNome->text(), QStringLiteral("NERI"));
    EXPECT_EQ(oImporto->text(), QStringLiteral("99,00"));
    // And the field's own change does show.
    ASSERT_TRUE(ds->Put(QStringLiteral("NOME"), QStringLiteral("GIALLI")));
    EXPECT_EQ(oNome->text(), QStringLiteral("GIALLI"));
}

// A text that is not among a fixed list's items shows as no choice, and
// passing through the list does not wipe it.
TEST_F(Bound, AValueOutsideTheListSurvivesTabbingThroughIt) {
    ASSERT_TRUE(ds->Edit());
    ASSERT_TRUE(ds->Put(QStringLiteral("PORTO"), QStringLiteral("Vettore")));
    EXPECT_EQ(oPorto->currentIndex(), -1);
    oPorto->setFocus(Qt::OtherFocusReason);
    // No item was chosen, so leaving must write nothing. Writing the current text of a list at
    // index -1 would replace "Vettore" with a blank.
    key(oPorto, Qt::Key_Tab);
    EXPECT_EQ(ds->Text(QStringLiteral("PORTO")), QStringLiteral("Vettore"));
}

TEST_F(Bound, AFieldThatDoesNotExistIsReportedOnce) {
    // The name differs from the real IMPORTO by its last letter. Both moves that follow refresh
    // the bound controls, so an error raised at each refresh would make the count exceed one.
    auto* wrong = new TDBEdit(form.get(), ds.get(), QStringLiteral("IMPORTI"));
    ds->Skip();
    ds->GoTop();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_TRUE(errors.shown[0].procedure.contains(QStringLiteral("IMPORTI"))) << errors.shown[0].procedure.toStdString();
    EXPECT_EQ(wrong->text(), QString());
    EXPECT_EQ(oNome->text(), QStringLiteral("ROSSI"));  // the others carry on
}

TEST_F(Bound, TheErrorLogListsTheOpenTables) {
    // Both amounts, 1234.5 and 7, are greater than 1, so the filter hides nothing and the Skip
    // lands on record 2, the number expected in the log line.
    ds->SetFilter(QStringLiteral("IMPORTO > ?"), {1});
    ds->Skip();
    // The exception is caught inside runGuarded, which writes Error.log to the current directory;
    // SetUp made that the temporary folder.
    runGuarded(QStringLiteral("BtnSalvaClick"), 10, [] { throw std::runtime_error("errore"); });
    QFile f(QString::fromStdString((root_ / "Error.log").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    const QString line = log.mid(log.indexOf(QStringLiteral("Tabelle aperte:")));
    EXPECT_TRUE(line.contains(QStringLiteral("righe.dbf  Record: 2  Records: 2  Ordine: 0  Filtro: \"IMPORTO > ?\"  Eof: .F.")))
        << line.toStdString();
}

}  // namespace
