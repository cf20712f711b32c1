// Forms, their events, the message boxes and the error window, run offscreen
// with scripted boxes and scripted error windows.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "kit/controls.h"
#include "kit/errorwindow.h"
#include "kit/form.h"
#include "kit/messages.h"
#include "support/forms.h"
#include "xbase/decimal.h"
#include "xbase/error.h"

// The window system's way in for a mouse event (QtGui exports it for test
// tools): only such a press moves the focus before it is delivered.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

using namespace kit;

namespace {

// Scripted message boxes and error windows for the length of a test, and a
// fresh current folder for the error log.
class Scripted : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the XXXXXX, so this must be a writable array and not
        // a pointer to a literal. dir_ is copied from it afterwards.
        char tmpl[] = "/tmp/kit_form_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir_));
    }
    // Leaves the folder before removing it, so the process does not keep a current folder that no
    // longer exists.
    void TearDown() override {
        QDir::setCurrent(old_);
        std::filesystem::remove_all(dir_);
    }
    // Gives an empty string when no Error.log can be opened, so a test that looks for a text in it
    // simply fails its check.
    QString log() const {
        QFile f(QString::fromStdString(dir_) + QStringLiteral("/Error.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // These are members, so they are in place before SetUp and until after TearDown. A test that
    // wants the real windows passes nullptr to setMessageBoxes or setErrorWindows and later puts
    // back the pointer it got.
    support::ScriptedBoxes boxes;
    support::ScriptedErrors errors;

private:
    std::string dir_;
    QString old_;
};

using support::key;
using support::showActive;
using support::typeText;

// A click as the mouse gives it: the press moves the focus first.
void click(QWidget* w) {
    static int clock = 0;
    // Null until the window has been created, so click only works on a form that has been shown.
    QWindow* win = w->window()->windowHandle();
    const QPointF local = QPointF(w->mapTo(w->window(), w->rect().center()));
    const QPointF global = QPointF(win->mapToGlobal(local.toPoint()));
    clock += 1000;  // far apart: never a double click
    // The button state is what is held once the event has happened: the left button after the
    // press, none after the release. The press is the half that moves the focus and so sets off an
    // exit test; a button's click comes only with the release.
    qt_handleMouseEvent(win, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier, clock);
    qt_handleMouseEvent(win, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        clock + 10);
    QApplication::processEvents();
}

// Runs `fn` once the next modal window is up.
void whenModal(std::function<void(QWidget*)> fn) {
    // A zero timer runs when an event loop next turns, here the one inside ShowModal or a message
    // box. So this has to be called before the blocking call, serves one window only, and gives fn
    // a null pointer if no modal window is up. What fn holds by reference must live until then.
    QTimer::singleShot(0, [fn] { fn(QApplication::activeModalWidget()); });
}

QStringList buttonTexts(QWidget* w) {
    QStringList out;
    for (auto* b : w->findChildren<QPushButton*>()) out << b->text();
    return out;
}

// The text must match exactly, ampersand included, as in "&Riprova". Gives null when there is no
// such button.
QPushButton* buttonNamed(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// --- message boxes ------------------------------------------------------------

TEST_F(Scripted, ScriptedBoxesRecordWhatWasAskedAndAnswerInOrder) {
    boxes.answer(0);  // "No" to the first question
    EXPECT_FALSE(MSGYESNO(QStringLiteral("Vuoi cancellare la riga?")));
    EXPECT_TRUE(MSGYESNO(QStringLiteral("Confermi la cancellazione?"),
                         QStringLiteral("ATTENZIONE!!..Tutti i dati verranno persi!!")));  // out of answers: yes
    MSGINFO(QStringLiteral("Forzatura effettuata con successo"));
    DataErrorAlert(QStringLiteral("Record bloccato da un altro utente"));
    // With no answers left, a box with its own buttons gives 0, the first one, where a yes/no
    // question gives yes.
    EXPECT_EQ(TMessageBox(QStringLiteral("Scegli"), QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")}), 0);

    ASSERT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(boxes.texts(), (QStringList{"Vuoi cancellare la riga?", "Confermi la cancellazione?",
                                          "Forzatura effettuata con successo", "Record bloccato da un altro utente",
                                          "Scegli"}));
    EXPECT_EQ(boxes.shown[0].kind, MsgKind::YesNo);
    EXPECT_TRUE(boxes.shown[0].caption.isEmpty());  // delete confirmations carry no caption
    EXPECT_EQ(boxes.shown[1].caption, QStringLiteral("ATTENZIONE!!..Tutti i dati verranno persi!!"));
    EXPECT_EQ(boxes.shown[3].kind, MsgKind::DataError);
    EXPECT_EQ(boxes.shown[3].caption, QStringLiteral("Xailer: DataControls error"));
    EXPECT_EQ(boxes.shown[4].buttons, (QStringList{"A", "B"}));
}

// The boxes on screen: caption, buttons and the answer of each kind.
struct ScreenCase {
    const char* name;
    // Opens the box and returns its answer as an int, so that yes/no questions, custom buttons and
    // plain alerts fit one table; the alerts return a fixed 0.
    std::function<int()> ask;
    QString title;
    QStringList buttons;
    QString press;
    int expected;
};

class ScreenBoxes : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenBoxes, ShowTheirCaptionButtonsAndTextAsGiven) {
    const ScreenCase& c = GetParam();
    // With nullptr in place the real QMessageBox opens. The scripted boxes are put back straight
    // after the question, before the checks on what was seen.
    MessageBoxes* previous = setMessageBoxes(nullptr);
    QString title, text;
    QStringList buttons;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        // One case has a menu path in angle brackets, which rich text would take for a tag and
        // hide; plain text shows it as written.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        // A second loop, because the click closes the box: the texts of all the buttons are
        // collected first.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == c.press) b->click();
    });
    EXPECT_EQ(c.ask(), c.expected);
    setMessageBoxes(previous);
    EXPECT_EQ(title, c.title);
    // Qt places dialog buttons by the platform's habits, so the texts are compared without regard
    // to their order.
    buttons.sort();
    QStringList want = c.buttons;
    want.sort();
    EXPECT_EQ(buttons, want);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Testo")));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScreenBoxes,
    ::testing::Values(
        ScreenCase{"YesNoAnsweredYes", [] { return int(MSGYESNO(QStringLiteral("Testo?"))); }, QString(),
                   {"Si", "No"}, "Si", 1},
        ScreenCase{"YesNoAnsweredNo",
                   [] { return int(MSGYESNO(QStringLiteral("Testo?"), QStringLiteral("Attenzione!"))); },
                   "Attenzione!", {"Si", "No"}, "No", 0},
        ScreenCase{"AlertWithAngleBrackets",
                   [] {
                       MSGALERT(QStringLiteral("Testo\n<Gestione Report->Gestione Tracciati>"),
                                QStringLiteral("ATTENZIONE!!"));
                       return 0;
                   },
                   "ATTENZIONE!!", {"OK"}, "OK", 0},
        ScreenCase{"DataError",
                   [] {
                       DataErrorAlert(QStringLiteral("Testo bloccato"));
                       return 0;
                   },
                   "Xailer: DataControls error", {"OK"}, "OK", 0},
        ScreenCase{"CustomButtonsGiveTheIndex",
                   [] {
                       return TMessageBox(QStringLiteral("Testo"), QStringLiteral("Stampa"),
                                          {QStringLiteral("Anteprima"), QStringLiteral("Stampa"), QStringLiteral("PDF")});
                   },
                   "Stampa", {"Anteprima", "Stampa", "PDF"}, "PDF", 2}),
    [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

// --- a form with an exit test -------------------------------------------------

// Two edits, the first refusing to be left empty, a memo, a password edit
// that takes Enter itself, "Salva" and a cancelling "Annulla".
class Scheda : public TForm {
public:
    // Qt tabs through widgets in the order they are created, so the sequence here is the one the
    // focus tests walk: oEdit1, oEdit2, oMemo1, oEdit3, Salva, Annulla, and round again. Moving a
    // line changes what Tab, Enter and Shift+Tab reach.
    Scheda() {
        auto* layout = new QVBoxLayout(this);
        oEdit1 = new TEdit(this);
        oEdit2 = new TEdit(this);
        oMemo1 = new TMemo(this);
        oEdit3 = new TEdit(this);
        oBtnSalva = new TButton(QStringLiteral("&Salva"), this);
        oBtnAnnulla = new TButton(QStringLiteral("&Annulla"), this);
        for (QWidget* w : {static_cast<QWidget*>(oEdit1), static_cast<QWidget*>(oEdit2),
                           static_cast<QWidget*>(oMemo1), static_cast<QWidget*>(oEdit3),
                           static_cast<QWidget*>(oBtnSalva), static_cast<QWidget*>(oBtnAnnulla)})
            layout->addWidget(w);
        // Two separate settings: setCancel makes this the button that Escape presses and lets a
        // click on it pass the exit test, while the modal result is what closes the form with
        // mrCancel once it is pressed.
        oBtnAnnulla->setCancel(true);
        oBtnAnnulla->nModalResult = mrCancel;
        KIT_BIND(oEdit1, OnExit, Edit1Exit);
        KIT_BIND(oEdit2, OnEnter, Edit2Enter);
        KIT_BIND(oEdit2, OnExit, Edit2Exit);
        KIT_BIND(oEdit3, OnChar, Edit3Char);
        KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
        KIT_BIND(this, OnClose, FormClose);
    }
    // Returning false refuses the move and keeps the focus here. The text is trimmed, so spaces
    // alone count as empty. The counter goes up before the check, so refused tries are counted
    // too.
    bool Edit1Exit(QObject* sender) {
        EXPECT_EQ(sender, oEdit1);
        ++exits1;
        if (oEdit1->text().trimmed().isEmpty()) {
            MSGALERT(QStringLiteral("Valore non ammesso"), {}, this);
            return false;
        }
        return true;
    }
    void Edit2Enter(QObject*) { ++enters2; }
    bool Edit2Exit(QObject*) {
        ++exits2;
        return true;
    }
    // With this bound, Enter stays in oEdit3 and arrives as 13 instead of moving the focus on; in
    // oEdit1, which has no OnChar method, the same key moves it.
    bool Edit3Char(QObject*, int nKey) {
        if (nKey == 13) ++enterKeys3;
        return true;
    }
    void BtnSalvaClick(QObject*) { ++saves; }
    bool FormClose(QObject*) {
        ++closes;
        return allowClose;
    }

    TEdit *oEdit1, *oEdit2, *oEdit3;
    TMemo* oMemo1;
    TButton *oBtnSalva, *oBtnAnnulla;
    int exits1 = 0, exits2 = 0, enters2 = 0, enterKeys3 = 0, saves = 0, closes = 0;
    bool allowClose = true;
};

class FormTest : public Scripted {
protected:
    // Leaves the form shown with oEdit1 focused and empty, so an attempt to leave that field is
    // refused until a test fills it. The base runs first, so the current folder is already the
    // test's own when the form is made.
    void SetUp() override {
        Scripted::SetUp();
        form = std::make_unique<Scheda>();
        ASSERT_TRUE(form->Show());
        showActive(form.get());
        form->oEdit1->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), form->oEdit1);
    }
    // The form goes first, while the scripted boxes and the test's folder are still there.
    void TearDown() override {
        form.reset();
        Scripted::TearDown();
    }
    std::unique_ptr<Scheda> form;
};

// KIT_BIND registers a method under its own name, and that name is what the error window later
// reports as the procedure. An event with nothing bound gives an empty name.
TEST_F(FormTest, EventsAreBoundByTheMethodsName) {
    EXPECT_EQ(eventHandler(form->oBtnSalva, QStringLiteral("OnClick")), QStringLiteral("BtnSalvaClick"));
    EXPECT_EQ(eventHandler(form->oEdit1, QStringLiteral("OnExit")), QStringLiteral("Edit1Exit"));
    EXPECT_EQ(eventHandler(form.get(), QStringLiteral("OnClose")), QStringLiteral("FormClose"));
    EXPECT_TRUE(eventHandler(form->oEdit1, QStringLiteral("OnClick")).isEmpty());
}

TEST_F(FormTest, AFailedExitTestKeepsTheFocusAndTheNextFieldNeverHearsOfIt) {
    key(form->oEdit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Valore non ammesso")});
    EXPECT_EQ(form->exits1, 1);
    // Had the focus moved on and then been pulled back, oEdit2 would have been entered and left;
    // the two zeros show that it was not reached.
    EXPECT_EQ(form->enters2, 0);
    EXPECT_EQ(form->exits2, 0);

    // Enter tries the same move, with the same result.
    key(form->oEdit1, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    EXPECT_EQ(form->exits1, 2);

    // Once valid, the focus moves on and the next field is entered.
    typeText(form->oEdit1, QStringLiteral("ok"));
    key(form->oEdit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit2);
    EXPECT_EQ(form->enters2, 1);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// The same with the message box really on screen, which takes the focus
// away and gives it back while the focus change is under way.
TEST_F(FormTest, AFailedExitTestWithTheBoxOnScreenStillKeepsTheFocus) {
    MessageBoxes* scripted = setMessageBoxes(nullptr);
    QString shown;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->buttons().front()->click();
    });
    key(form->oEdit1, Qt::Key_Tab);
    setMessageBoxes(scripted);
    QApplication::setActiveWindow(form.get());  // the window manager's part, offscreen
    QApplication::processEvents();
    EXPECT_EQ(shown, QStringLiteral("Valore non ammesso"));
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    // One run only. The box takes the focus from oEdit1 as well, and that loss must not start the
    // exit test a second time.
    EXPECT_EQ(form->exits1, 1);
    EXPECT_EQ(form->enters2, 0);
    EXPECT_EQ(form->exits2, 0);
}

TEST_F(FormTest, AClickOnAnotherButtonIsHeldByTheExitTest) {
    click(form->oBtnSalva);
    EXPECT_EQ(form->exits1, 1);
    // The press asked for the focus, the exit test refused it, and the release that followed must
    // not count as a click on Salva.
    EXPECT_EQ(form->saves, 0);
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    EXPECT_TRUE(form->isVisible());
    // The next click, with the field still empty, is held again.
    click(form->oBtnSalva);
    EXPECT_EQ(form->saves, 0);
    EXPECT_EQ(form->exits1, 2);
}

TEST_F(FormTest, TheCancelButtonClosesTheFormWithoutRunningTheExitTest) {
    // oEdit1 is empty, so its exit test would refuse and show a box. Neither happens, so a form
    // can be given up while a field in it is not valid.
    click(form->oBtnAnnulla);
    EXPECT_EQ(form->exits1, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->nModalResult(), mrCancel);
}

TEST_F(FormTest, TabbingOntoTheCancelButtonStillRunsTheExitTest) {
    form->oEdit2->setText(QStringLiteral("x"));
    form->oEdit1->setText(QStringLiteral(""));
    // Shift+Tab from the first field wraps round to the last control, "Annulla".
    key(form->oEdit1, Qt::Key_Backtab, {}, Qt::ShiftModifier);
    // Pressing the cancel button skips the test, but reaching it with the keyboard is an ordinary
    // move, and the empty oEdit1 refuses it.
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    EXPECT_EQ(form->exits1, 1);
}

TEST_F(FormTest, EnterMovesOnButANewLineInTheMemoAndTheControlWithItsOwnKeyKeepsIt) {
    form->oEdit1->setText(QStringLiteral("ok"));
    key(form->oEdit1, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit2);
    // In Qt the keypad's Enter is a different key code from Return, and it has to move the focus
    // just the same.
    key(form->oEdit2, Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->oMemo1);

    typeText(form->oMemo1, QStringLiteral("a"));
    key(form->oMemo1, Qt::Key_Return, QStringLiteral("\r"));
    typeText(form->oMemo1, QStringLiteral("b"));
    EXPECT_EQ(QApplication::focusWidget(), form->oMemo1);
    EXPECT_EQ(form->oMemo1->toPlainText(), QStringLiteral("a\nb"));

    key(form->oMemo1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->oEdit3);
    key(form->oEdit3, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit3);
    EXPECT_EQ(form->enterKeys3, 1);
    EXPECT_TRUE(form->isVisible());  // no default button took the Enter either
}

TEST_F(FormTest, FormCloseVetoesEveryWayOfClosing) {
    form->allowClose = false;
    EXPECT_FALSE(form->Close());
    form->close();  // the window's close button
    key(form->oEdit1, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    // Close(), the window's own close and Escape each asked FormClose once. Escape gets there by
    // way of Annulla, whose modal result tries to close the form.
    EXPECT_EQ(form->closes, 3);

    form->allowClose = true;
    EXPECT_TRUE(form->Close(mrOk));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->nModalResult(), mrOk);
}

TEST_F(FormTest, EscapePressesTheCancelButton) {
    int cancels = 0;
    // Scheda binds no click to Annulla, so the test adds one. Escape runs it once and the button's
    // modal result closes the form, all with oEdit1 empty and its exit test not run.
    bindEvent(form->oBtnAnnulla, QStringLiteral("OnClick"), QStringLiteral("BtnAnnullaClick"),
              [&](QObject*, const QVariantList&) {
                  ++cancels;
                  return QVariant();
              });
    key(form->oEdit1, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(form->exits1, 0);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormTest, EscapeLeavesAButtonThatOnlyMustNotBeHeldUp) {
    // A reset of filters is not held up by a field being corrected, yet Escape closes the form.
    auto* azzera = new TButton(QStringLiteral("Azzera filtri"), form.get());
    // Marks the button only as one that an exit test must not hold; it does not become the button
    // for Escape, as setCancel would make it. Escape therefore presses Annulla and resets stays 0.
    setCancelControl(azzera);
    form->layout()->addWidget(azzera);
    azzera->show();
    int resets = 0;
    bindEvent(azzera, QStringLiteral("OnClick"), QStringLiteral("BtnAzzeraClick"), [&](QObject*, const QVariantList&) {
        ++resets;
        return QVariant();
    });
    key(form->oEdit1, Qt::Key_Escape);
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(form->isVisible());
}

// --- forms and the screen

namespace {

// Where a window's frame would stand, with the frame the kit allows for.
QRect frameOf(const QWidget* w) { return QRect(w->pos(), w->size() + QSize(8, 32)); }

}  // namespace

TEST(ScreenFit, ALargeFormShrinksWithinTheAreaAndKeepsItsButtonsInSight) {
    TForm f;
    auto* layout = new QVBoxLayout(&f);
    layout->addWidget(new QPlainTextEdit(&f), 1);
    auto* esci = new TButton(QStringLiteral("Esci"), &f);
    layout->addWidget(esci);
    // With the 32 pixels that frameOf allows for the title, the form needs 792 of height where
    // there are 738, so it has to shrink. The width, 1260 + 8, already fits in 1366.
    f.resize(1260, 760);
    const QRect area(0, 0, 1366, 738);  // 1366 x 768 with a panel
    FitInto(&f, area, true);
    EXPECT_TRUE(area.contains(frameOf(&f))) << f.width() << "x" << f.height();
    EXPECT_EQ(f.findChild<QScrollArea*>(), nullptr) << "it could shrink: nothing scrolls";
    // The form has not been shown, so the layout is told to place its widgets now; the check on
    // the button needs its place at the new size.
    f.layout()->activate();
    EXPECT_LE(esci->geometry().bottom(), f.height());
}

TEST(ScreenFit, AFixedFormThatCannotShrinkScrollsItsContents) {
    TForm f;
    auto* salva = new TButton(QStringLiteral("Salva"), &f);
    // No layout here: the button has a fixed place and ends 708 pixels down, below the 600 there
    // are. The contents cannot be squeezed, only scrolled.
    salva->setGeometry(900, 680, 90, 28);
    auto* hidden = new QLabel(QStringLiteral("nascosta"), &f);
    // Moving the widgets into the scroll area must not bring back one that was hidden on purpose.
    hidden->hide();
    f.setFixedSize(1010, 724);
    const QRect area(0, 0, 1024, 600);
    FitInto(&f, area, false);
    EXPECT_TRUE(area.contains(frameOf(&f)));
    auto* scroll = f.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(salva));
    EXPECT_EQ(salva->geometry(), QRect(900, 680, 90, 28)) << "the contents keep their places";
    EXPECT_GE(scroll->widget()->minimumSize().height(), 724);
    showActive(&f);
    EXPECT_TRUE(salva->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

TEST(ScreenFit, AFormOpensWithinTheAvailableAreaOfItsScreen) {
    TForm f;
    auto* layout = new QVBoxLayout(&f);
    layout->addWidget(new QPlainTextEdit(&f), 1);
    f.resize(3000, 2000);
    CentreOnScreen(&f);
    ASSERT_TRUE(f.Show());
    const QRect area = AvailableArea(&f);
    const QRect frame = f.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // One pixel of play, as whole pixels cannot always hit the exact middle.
    EXPECT_NEAR(frame.center().x(), area.center().x(), 1) << "centred";
    f.Close();
}

TEST_F(FormTest, AnErrorInAnEventMethodOpensTheErrorWindowAndTheFormGoesOn) {
    // Binds a method that throws to an event that already had one. The error has to be caught
    // where the event runs the method, since Qt does not support exceptions passing through its
    // signal code.
    bindEvent(form->oBtnSalva, QStringLiteral("OnClick"), QStringLiteral("BtnSalvaClick"),
              [](QObject*, const QVariantList&) -> QVariant {
                  throw xbase::Error(xbase::ErrorCode::UnknownField, "no field QTA_DISPO");
              });
    form->oBtnSalva->click();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0].procedure, QStringLiteral("BtnSalvaClick"));
    EXPECT_TRUE(errors.shown[0].error.contains(QStringLiteral("no field QTA_DISPO")));
    // An event method offers neither choice, so such an error can only be abandoned; a direct call
    // of runGuarded chooses through its two flags.
    EXPECT_FALSE(errors.shown[0].allowRetry);
    EXPECT_FALSE(errors.shown[0].allowIgnore);
    EXPECT_TRUE(form->isVisible());
}

// Plain Qt widgets take their events the same way as the kit's own.
TEST_F(Scripted, PlainWidgetsRunTheirBoundMethodsToo) {
    TForm f;
    auto* layout = new QVBoxLayout(&f);
    auto* edit = new QLineEdit(&f);
    auto* next = new QLineEdit(&f);
    auto* button = new QPushButton(QStringLiteral("Vai"), &f);
    layout->addWidget(edit);
    layout->addWidget(next);
    layout->addWidget(button);
    int clicks = 0, changes = 0;
    bindEvent(button, QStringLiteral("OnClick"), QStringLiteral("BtnVaiClick"), [&](QObject* sender, const QVariantList&) {
        EXPECT_EQ(sender, button);
        ++clicks;
        return QVariant();
    });
    bindEvent(edit, QStringLiteral("OnChange"), QStringLiteral("Edit1Change"), [&](QObject*, const QVariantList&) {
        ++changes;
        return QVariant();
    });
    // For OnExit the returned value is the verdict: false keeps the focus. The other two handlers
    // have nothing to decide and return an empty QVariant.
    bindEvent(edit, QStringLiteral("OnExit"), QStringLiteral("Edit1Exit"), [&](QObject*, const QVariantList&) {
        return QVariant(!edit->text().isEmpty());
    });
    ASSERT_TRUE(f.Show());
    showActive(&f);
    edit->setFocus(Qt::OtherFocusReason);
    // click() presses the button without moving the focus, so edit, still empty, is not asked and
    // the handler runs.
    button->click();
    EXPECT_EQ(clicks, 1);
    key(edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    typeText(edit, QStringLiteral("x"));
    EXPECT_EQ(changes, 1);
    key(edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), next);
}

// --- modal run, initialisation, modal result ------------------------------------

class Dialogo : public TForm {
public:
    explicit Dialogo(bool allowInit) : allowInit_(allowInit) {
        oBtnOk = new TButton(QStringLiteral("&Ok"), this);
        oBtnOk->nModalResult = mrOk;
        KIT_BIND(this, OnInitialize, FormInitialize);
        KIT_BIND(this, OnShow, FormShow);
        KIT_BIND(this, OnClose, FormClose);
    }
    // Runs before the form is shown. False calls the whole run off: ShowModal returns mrNone and
    // FormShow is not run.
    bool FormInitialize(QObject*) {
        ++inits;
        return allowInit_;
    }
    void FormShow(QObject*) { ++shows; }
    bool FormClose(QObject*) {
        ++closes;
        return true;
    }
    TButton* oBtnOk;
    int inits = 0, shows = 0, closes = 0;

private:
    bool allowInit_;
};

TEST_F(Scripted, AButtonsModalResultEndsTheModalRunWithThatValue) {
    Dialogo d(true);
    whenModal([&](QWidget* w) {
        EXPECT_EQ(w, &d);
        d.oBtnOk->click();
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.inits, 1);
    EXPECT_EQ(d.shows, 1);
    EXPECT_EQ(d.closes, 1);
}

TEST_F(Scripted, AVetoedInitialisationShowsNothing) {
    Dialogo d(false);
    EXPECT_EQ(d.ShowModal(), mrNone);
    EXPECT_EQ(d.shows, 0);
    EXPECT_FALSE(d.isVisible());
}

// Closing from the initialisation (a failed login closing the main window)
// runs the close method and never shows the form.
TEST_F(Scripted, ACloseDuringInitialisationEndsTheRunBeforeItStarts) {
    Dialogo d(true);
    bindEvent(&d, QStringLiteral("OnInitialize"), QStringLiteral("FormInitialize"), [&](QObject*, const QVariantList&) {
        // The close is asked for before the form is shown, and the method still returns true. The
        // close has to win: ShowModal gives mrAbort and FormShow is not run.
        d.Close(mrAbort);
        return QVariant(true);
    });
    EXPECT_EQ(d.ShowModal(), mrAbort);
    EXPECT_EQ(d.closes, 1);
    EXPECT_EQ(d.shows, 0);
}

// --- the private message ------------------------------------------------------

class Griglia : public TForm {
public:
    Griglia() {
        oBtnCalcola = new TButton(QStringLiteral("Calcola"), this);
        KIT_BIND(oBtnCalcola, OnClick, BtnCalcolaClick);
        KIT_BIND_MESSAGE(WM_PRIVATE, WMXailer);
    }
    void BtnCalcolaClick(QObject*) {
        // Only queues the message. WMXailer runs once this method has returned and the event loop
        // turns, so "edit stored" is logged before "recalc 2 0".
        PostMessage(WM_PRIVATE, 2, 0);
        log << QStringLiteral("edit stored");
    }
    void WMXailer(QObject* sender, qint64 wParam, qint64 lParam) {
        EXPECT_EQ(sender, this);
        log << QStringLiteral("recalc %1 %2").arg(wParam).arg(lParam);
    }
    TButton* oBtnCalcola;
    QStringList log;
};

TEST_F(Scripted, ThePrivateMessageRunsAfterTheCurrentEvent) {
    Griglia g;
    EXPECT_EQ(g.messageHandler(WM_PRIVATE), QStringLiteral("WMXailer"));
    // click() runs BtnCalcolaClick before it returns, but no event loop has turned yet, so the log
    // holds one line.
    g.oBtnCalcola->click();
    EXPECT_EQ(g.log, QStringList{QStringLiteral("edit stored")});
    QApplication::processEvents();
    EXPECT_EQ(g.log, (QStringList{QStringLiteral("edit stored"), QStringLiteral("recalc 2 0")}));
}

// --- the error window -----------------------------------------------------------

struct GuardCase {
    const char* name;
    bool allowRetry, allowIgnore;
    // Given in turn, one for each error window that opens. When they run out, the window counts as
    // abandoned.
    std::vector<ErrorChoice> answers;
    GuardResult expected;
    int runs;
};

class Guard : public Scripted, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(Guard, RetryRunsAgainIgnoreAndAbandonReturn) {
    const GuardCase& c = GetParam();
    for (ErrorChoice a : c.answers) errors.answer(a);
    int runs = 0;
    GuardResult r = runGuarded(QStringLiteral("Calcola"), 7, [&] {
        // Fails on the first two runs and works on the third, so Retry, Retry ends as Done with 3
        // runs, and Retry, Abandon stops at 2. A Retry that was not offered counts as Abandon,
        // after 1 run.
        if (++runs < 3) throw std::runtime_error("archivio danneggiato");
    }, c.allowRetry, c.allowIgnore);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(runs, c.runs);
    ASSERT_FALSE(errors.shown.empty());
    EXPECT_EQ(errors.shown[0].allowRetry, c.allowRetry);
    EXPECT_EQ(errors.shown[0].allowIgnore, c.allowIgnore);
    EXPECT_EQ(errors.shown[0].procedure, QStringLiteral("Calcola"));
    EXPECT_EQ(errors.shown[0].line, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Guard,
    ::testing::Values(GuardCase{"RetryUntilItWorks", true, false, {ErrorChoice::Retry, ErrorChoice::Retry},
                                GuardResult::Done, 3},
                      GuardCase{"RetryThenAbandon", true, true, {ErrorChoice::Retry, ErrorChoice::Abandon},
                                GuardResult::Abandoned, 2},
                      GuardCase{"Ignore", false, true, {ErrorChoice::Ignore}, GuardResult::Ignored, 1},
                      GuardCase{"RetryNotOfferedIsAbandon", false, true, {ErrorChoice::Retry},
                                GuardResult::Abandoned, 1},
                      GuardCase{"NoAnswerIsAbandon", true, true, {}, GuardResult::Abandoned, 1}),
    [](const ::testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

int g_failureLine = 0;
void calcolaTotali() {
    // Holds the line of the throw, so the throw must stay directly below: a line put between them,
    // even a comment, would make the expected number wrong.
    g_failureLine = __LINE__ + 1;
    throw Failure(QStringLiteral("Totale non valido"));
}

TEST_F(Scripted, AFailureNamesWhereItWasRaised) {
    // The guard is given BtnCalcolaClick and 0, but a Failure carries its own place, and that one
    // is reported. A std::runtime_error carries none, so for it the guard's own values are shown.
    EXPECT_EQ(runGuarded(QStringLiteral("BtnCalcolaClick"), 0, calcolaTotali), GuardResult::Abandoned);
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_TRUE(errors.shown[0].procedure.contains(QStringLiteral("calcolaTotali")));
    EXPECT_EQ(errors.shown[0].line, g_failureLine);
    EXPECT_EQ(errors.shown[0].error, QStringLiteral("Totale non valido"));
}

// The log goes to the current folder (a fresh one for each test).
using ErrorLog = Scripted;

TEST_F(ErrorLog, HoldsTheErrorWhereItHappenedAndTheStackAndIsReplacedEachTime) {
    runGuarded(QStringLiteral("BtnSalvaClick"), 42, [] { throw std::runtime_error("primo errore"); });
    QString first = log();
    EXPECT_TRUE(first.contains(QStringLiteral("Errore: primo errore")));
    EXPECT_TRUE(first.contains(QStringLiteral("Procedura: BtnSalvaClick")));
    EXPECT_TRUE(first.contains(QStringLiteral("Riga: 42")));
    const qsizetype stack = first.indexOf(QStringLiteral("Stack:"));
    const qsizetype tables = first.indexOf(QStringLiteral("Tabelle aperte:"));
    ASSERT_GE(stack, 0);
    ASSERT_GT(tables, stack);
    // At least one frame, and it is this test's own code that called the guard.
    EXPECT_GE(first.mid(stack, tables - stack).count(QLatin1Char('\n')), 3);
    // The search is limited to the part between the two headings, so a match elsewhere in the log
    // does not count.
    EXPECT_TRUE(first.mid(stack, tables - stack).contains(QStringLiteral("kit_tests")));
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_FALSE(errors.shown[0].stack.isEmpty());

    runGuarded(QStringLiteral("FormClose"), 3, [] { throw std::runtime_error("secondo errore"); });
    QString second = log();
    EXPECT_TRUE(second.contains(QStringLiteral("secondo errore")));
    EXPECT_FALSE(second.contains(QStringLiteral("primo errore")));
}

// The window on screen offers what the operation allows, and answers with
// the button pressed.
struct WindowCase {
    const char* name;
    bool allowRetry, allowIgnore;
    // Compared in order, unlike the buttons of the message boxes, and with the ampersands that
    // mark the shortcut keys.
    QStringList buttons;
    QString press;
    GuardResult expected;
};

class ScreenErrorWindow : public ErrorLog, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ScreenErrorWindow, OffersItsButtons) {
    const WindowCase& c = GetParam();
    ErrorWindows* scripted = setErrorWindows(nullptr);
    QStringList buttons;
    QString shownError, shownWhere;
    int runs = 0;
    whenModal([&](QWidget* w) {
        ASSERT_NE(w, nullptr);
        buttons = buttonTexts(w);
        // The labels are found by their object names, error and where; renaming them in the window
        // would leave these texts empty and fail the checks below.
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("error"))) shownError = l->text();
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("where"))) shownWhere = l->text();
        QPushButton* b = buttonNamed(w, c.press);
        ASSERT_NE(b, nullptr);
        b->click();
        // The operation throws on each run, so Retry brings up a second window. This arranges for
        // that one to be abandoned; without it the test would wait there for ever. That is why the
        // Retry case ends as Abandoned after 2 runs.
        if (c.press == QStringLiteral("&Riprova")) whenModal([](QWidget* again) {
                buttonNamed(again, QStringLiteral("&Abbandona"))->click();
            });
    });
    GuardResult r = runGuarded(QStringLiteral("DBEdit4Exit"), 12, [&] {
        ++runs;
        throw std::runtime_error("quantità non valida");
    }, c.allowRetry, c.allowIgnore);
    setErrorWindows(scripted);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(shownError, QStringLiteral("quantità non valida"));
    EXPECT_EQ(shownWhere, QStringLiteral("Procedura: DBEdit4Exit  Riga: 12"));
    EXPECT_EQ(runs, c.press == QStringLiteral("&Riprova") ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ScreenErrorWindow,
    ::testing::Values(WindowCase{"AbandonOnly", false, false, {"&Abbandona"}, "&Abbandona", GuardResult::Abandoned},
                      WindowCase{"Retry", true, false, {"&Riprova", "&Abbandona"}, "&Riprova", GuardResult::Abandoned},
                      WindowCase{"Ignore", false, true, {"&Ignora", "&Abbandona"}, "&Ignora", GuardResult::Ignored},
                      WindowCase{"Both", true, true, {"&Riprova", "&Ignora", "&Abbandona"}, "&Abbandona",
                                 GuardResult::Abandoned}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

}  // namespace
