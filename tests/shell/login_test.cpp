// The login form and the menu rights, over real operator and rights tables
// in a temporary program folder, run offscreen with scripted message boxes.
// Another workstation holding a table is a forked process.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "shell/login.h"
#include "shell/menuhost.h"
#include "shell/rights.h"
#include "shell/secrets.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "support/workstation.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using shell::Login;

namespace {

// The items the rights govern, written out from the menu's description, and
// some that no flag touches.
const QStringList kGoverned = {
    "ParSta",     "MenuPrint",   "MenuPag",       "GesArc",       "MenuMag",     "MenuComm",     "MenuMov",
    "GesPre",     "NuovoPrev",   "ConfPrev",      "GesVen",       "MenuDDT",     "MenuFattDiff", "MenuScadenzario",
    "GesMat",     "MenuRich",    "MenuRicMat",    "MenuEvaRic",   "MenuArcRic",  "MenuOrd",      "EmissOrd",
    "EmissAutOrd", "EvadiOrdini", "MenuArcOrdi",  "MenuVenAcq",   "Anagra",      "MenuAz",       "MenuCli",
    "MenuOpe",    "Tabell",      "MenuTabServ",   "MenuTabPar",   "Utilit",      "MenuCompatta", "MenuAbilita",
    "MenuZazoVez", "MenuCancella", "MenuScanner", "MenuPDF",      "MenuOperatori",
};
// With every flag false these must still be enabled, so a right wired to the wrong item shows up.
// A member named in neither list has no action in FakeHost, and menuMember() answers nullptr for
// it.
const QStringList kUngoverned = {
    "ArchivioMaga", "ImportaMetel", "MenuElabComm", "MenuNuovoDDT", "MenuArchDDT", "MenuNuovaFatt",
    "MenuArcFatt",  "MenuAnaDip",   "MenuPresenze", "MenuManutenzione", "MenuBackup", "MenuPosArc",
    "MenuGesRep",   "MenuAbilDesRep", "MenuChiudi", "MenuDiritti",
};

// The main window as the login sees it: one action per member.
class FakeHost : public shell::MenuHost {
public:
    // Each action is a child of window_, which deletes it; the map holds plain pointers. A name
    // put in both lists would replace the first action in the map, and checks would then see only
    // the second.
    FakeHost() {
        for (const QStringList* list : {&kGoverned, &kUngoverned})
            for (const QString& m : *list) actions_[m] = new QAction(m, &window_);
    }
    QAction* menuMember(const QString& member) override {
        // find() rather than operator[], which would insert a null action for an unknown name and
        // make disabled() dereference it later.
        auto it = actions_.find(member);
        return it == actions_.end() ? nullptr : it->second;
    }
    void setMenuStyle(int) override {}
    QWidget* window() override { return &window_; }

    // Gives the complete set of disabled items, so comparing it with an expected list proves both
    // that those items are off and that no other one is. Sorted, to match lists passed through
    // sorted().
    QStringList disabled() const {
        QStringList out;
        for (const auto& [name, a] : actions_)
            if (!a->isEnabled()) out << name;
        out.sort();
        return out;
    }
    // The items the main window's own code disabled, which rights never touch.
    void disable(const QString& member) { actions_.at(member)->setEnabled(false); }

private:
    QWidget window_;
    std::map<QString, QAction*> actions_;
};

// Works on its own copy, so expected lists can be written in menu order or in any other.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

using support::key;

// One operator's eight rights records: the flags set false in each group.
struct Rights {
    std::string name;
    std::map<int, std::set<int>> off;  // group -> flags that are false
    // Groups 1 to this number get a record. With 2, makeOperAbil() writes "Gruppo 1" and "Gruppo
    // 2" and leaves groups 3 to 8 without one.
    int records = 8;
};

using support::catalogueFields;

const char* const kAdminName = "Amministratore";
// Seven characters on purpose: one more than the six an operator's password may have, so a login
// that cut it to six would refuse the administrator.
const char* const kAdminPassword = "Chiave9";

// Common ground of the login tests. A test first writes its tables with makeOperat() and
// makeOperAbil(), then calls open(), because the login reads them when it comes up and reports
// there a table it cannot get. Key events then drive the form, and the outcome is read from the
// form, from host's actions, from the scripted boxes and from the common:: globals.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp() replaces the six X's in place with the name it has
        // created.
        char tmpl[] = "/tmp/shell_login_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directory(root_ / "Dati");
        program_.start(QString::fromStdString(root_.string()));
        // Every test starts with an administrator set up; NoAdministrator empties or removes this
        // file again before it opens the login.
        ASSERT_TRUE(shell::writeAdminSecrets(QString::fromStdString(root_.string()), QString::fromUtf8(kAdminName),
                                             QString::fromUtf8(kAdminPassword)));
    }
    void TearDown() override {
        // The form goes first, while its folder and its parent window still exist.
        form.reset();
        fs::remove_all(root_);
    }

    std::string operatPath() const { return (root_ / "Dati" / "Operat.Dbf").string(); }
    std::string operAbilPath() const { return (root_ / "Dati" / "OperAbil.Dbf").string(); }

    // Operators (name, stored password), in the order given; the names in
    // `deleted` are marked deleted.
    void makeOperat(const std::vector<std::pair<std::string, std::string>>& rows, std::set<std::string> deleted = {}) {
        const auto fields = catalogueFields(QStringLiteral("Dati/Operat.Dbf"));
        // A failed ASSERT_ here leaves this helper only; the calling test goes on and fails at its
        // own checks.
        ASSERT_FALSE(fields.empty());
        xbase::Table::create(operatPath(), fields);
        // Opened with both flags false because rows are added; readers such as storedPassword()
        // pass true for both. The handle is local, so the table is released before the login opens
        // it.
        auto t = xbase::Table::open(operatPath(), {false, false});
        for (const auto& [name, password] : rows) {
            xbase::Record r = t->blankRecord();
            r.set("NICKNAME", name);
            r.set("PASSWORD", password);
            t->append(r);
            // Marks the row just added, relying on append() leaving the new record current.
            if (deleted.count(name)) t->deleteRecord();
        }
    }
    // The usual operators, passwords stored hashed.
    void makeUsualOperators() {
        // Names picked to trip a careless lookup: ROSS is the beginning of ROSSI, AMMINISTRATORE2
        // begins with the administrator's name in capitals, and CANCELLATO is a deleted record.
        // The rows are out of name order, so a sorted list cannot come from the append order.
        makeOperat({{"ROSSI", hashed("VERDE2")},
                    {"BIANCHI", hashed("ROSSO1")},
                    {"ROSS", hashed("BLU3")},
                    {"AMMINISTRATORE2", hashed("X")},
                    {"CANCELLATO", hashed("Z")}},
                   {"CANCELLATO"});
    }
    static std::string hashed(const char* password) {
        return shell::hashOperatorPassword(QString::fromUtf8(password)).toStdString();
    }

    // The rights records; operators' records are appended interleaved, group
    // by group, as the order by name must still keep each operator's groups.
    void makeOperAbil(const std::vector<Rights>& operators) {
        const auto fields = catalogueFields(QStringLiteral("Dati/OperAbil.Dbf"));
        ASSERT_FALSE(fields.empty());
        xbase::Table::create(operAbilPath(), fields);
        auto t = xbase::Table::open(operAbilPath(), {false, false});
        // The group is the outer loop, so two operators yield A1, B1, A2, B2 and so on, and no
        // operator's records lie next to each other in the file.
        for (int group = 1; group <= 8; ++group)
            for (const Rights& op : operators) {
                if (group > op.records) continue;
                xbase::Record r = t->blankRecord();
                r.set("NICKOPER", op.name);
                r.set("NOMEMENU", "Gruppo " + std::to_string(group));
                // A group absent from `off` gets all sixteen flags true. For {2, {1}} the record
                // "Gruppo 2" has MENU1 false, while its MENU2 to MENU16 and the other seven groups
                // stay true.
                auto off = op.off.find(group);
                for (int f = 1; f <= 16; ++f)
                    r.set("MENU" + std::to_string(f), !(off != op.off.end() && off->second.count(f)));
                t->append(r);
            }
    }

    // Opens the table afresh, so it sees what the login wrote to the file and not a buffered
    // value. Fields are padded with blanks, hence the trimming of both. The result is empty when
    // no record has the name.
    std::string storedPassword(const std::string& name) {
        auto t = xbase::Table::open(operatPath(), {true, true});
        for (t->goTop(); !t->eof(); t->skip()) {
            const xbase::Value nick = t->get("NICKNAME"), password = t->get("PASSWORD");
            if (xbase::trimRight(nick.text()) == name) return std::string(xbase::trimRight(password.text()));
        }
        return {};
    }

    // The login on screen, active, with the focus where it put it.
    void open() {
        // A second call in the same test builds the new login before the assignment destroys the
        // old one. Boxes already shown are not cleared here, so later checks count them too.
        form = std::make_unique<Login>(host, host.window());
        ASSERT_TRUE(form->Show());
        // QApplication::focusWidget() reports a widget only within the active window, and
        // offscreen no window manager activates one. Without these steps the focus checks would
        // have nothing to look at.
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        QApplication::processEvents();
    }
    // Types a name into the name box and leaves it with Tab.
    void leaveName(const QString& name) {
        // After an accepted name the focus is in the password edit, so it must come back first: it
        // is leaving the box that makes the login check the name, and Tab only leaves a box that
        // has the focus.
        form->oComboBox1->setFocus(Qt::OtherFocusReason);
        form->oComboBox1->lineEdit()->setText(name);
        key(form->oComboBox1, Qt::Key_Tab);
    }
    void enterPassword(const QString& password) {
        // Holds only if the name was accepted, since a refused one keeps the focus in the name
        // box. On failure nothing is typed and the caller carries on, to fail at its next check.
        ASSERT_EQ(QApplication::focusWidget(), form->oEdit1);
        // One key event per character instead of setText(), so that the edit's own key handling
        // and its length limit take part as they do for a user.
        for (QChar c : password) key(form->oEdit1, 0, QString(c));
        key(form->oEdit1, Qt::Key_Return, QStringLiteral("\r"));
    }
    void login(const QString& name, const QString& password) {
        leaveName(name);
        enterPassword(password);
    }
    // Three signs together: the login's own flag, the window gone, and the modal result that a
    // caller running it modally receives.
    bool loggedIn() const { return form->lLogged() && !form->isVisible() && form->nModalResult() == kit::mrOk; }

    fs::path root_;
    FakeHost host;
    support::ScriptedBoxes boxes;
    // Declared after host and so destroyed before it. The login is built on host.window(), and a
    // parent destroyed first would delete a child this pointer still owns.
    std::unique_ptr<Login> form;

private:
    support::ProgramStart program_;
};

// ---------------------------------------------------------------- the form

TEST_F(LoginTest, ShowsTheOperatorsInNameOrderWithTheFirstChosenAndTheFocusInTheNameBox) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Login operatore"));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->size(), QSize(335, 182));
    // ROSSI was appended first and comes last here, and the deleted CANCELLATO is left out.
    EXPECT_EQ(form->oComboBox1->aItems(), (QStringList{"AMMINISTRATORE2", "BIANCHI", "ROSS", "ROSSI"}));
    EXPECT_EQ(form->oComboBox1->currentText(), QStringLiteral("AMMINISTRATORE2"));
    EXPECT_TRUE(form->oComboBox1->isEditable());
    EXPECT_EQ(form->oEdit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(QApplication::focusWidget(), form->oComboBox1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(form->mask().isEmpty());  // no picture: the full rectangle
}

TEST_F(LoginTest, TheOutlineIsCutFromItsPictureWithBlackAsKey) {
    makeUsualOperators();
    makeOperAbil({});
    QImage picture(335, 182, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 160));
    // A 12 by 12 corner of nearly black pixels: 16 in each channel, not 0, so the key has to allow
    // for a slightly lighter black. Point (5, 5) lies inside the square and is cut away; x = 12 is
    // the first column beyond it and stays.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) picture.setPixel(x, y, qRgb(16, 16, 16));
    fs::create_directory(root_ / "RESOURCE");
    ASSERT_TRUE(picture.save(QString::fromStdString((root_ / "RESOURCE" / "Login.BMP").string()), "BMP"));
    open();
    EXPECT_FALSE(form->mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(form->mask().contains(QPoint(12, 5)));
    EXPECT_TRUE(form->mask().contains(QPoint(200, 100)));
}

TEST_F(LoginTest, AnOperatorChosenFromTheListLogsInWithThePasswordInAnotherCase) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    // Picks the entry without typing; the Tab that follows is still needed, as the name is checked
    // on leaving the box.
    form->oComboBox1->setCurrentIndex(form->oComboBox1->findText(QStringLiteral("BIANCHI")));
    key(form->oComboBox1, Qt::Key_Tab);
    enterPassword(QStringLiteral("rosso1"));
    EXPECT_TRUE(loggedIn());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(common::COPERATORE(), QStringLiteral("BIANCHI"));
    // A table operator has no code; the administrator's is 9999.
    EXPECT_EQ(common::CCODICE(), QString());
}

// Names are matched whole: neither a part of a name, nor another case, nor
// an empty box selects an operator (the administrator's setting aside).
class RefusedName : public LoginTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedName, ShowsTheMessageKeepsTheFocusAndChangesNothing) {
    makeUsualOperators();
    // ROSSI has one right taken away, so if "ROS" or "rossi" were matched to him, GesArc would
    // turn up in host.disabled() at the end.
    makeOperAbil({{"ROSSI", {{2, {1}}}}});
    open();
    leaveName(QString::fromUtf8(GetParam()));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nome operatore errato")});
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Info);
    EXPECT_EQ(QApplication::focusWidget(), form->oComboBox1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(common::COPERATORE(), QString());
    EXPECT_TRUE(host.disabled().isEmpty());
}

// "ROS" and "BIANCH" are beginnings of real names, and "  " is empty once trimmed.
// "Amministratore2 " differs in case from the operator AMMINISTRATORE2 and by its 2 from the
// administrator, for whom case does not count; "Amministrator" is one letter short of him.
INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         ::testing::Values("NESSUNO", "ROS", "BIANCH", "rossi", "", "  ", "CANCELLATO",
                                           "Amministratore2 ", "Amministrator"));

TEST_F(LoginTest, TrailingBlanksOfTheTypedNameAreIgnored) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    login(QStringLiteral("ROSSI   "), QStringLiteral("verde2"));
    EXPECT_TRUE(loggedIn());
    // The name is kept without the blanks that were typed after it.
    EXPECT_EQ(common::COPERATORE(), QStringLiteral("ROSSI"));
}

TEST_F(LoginTest, AWrongPasswordIsRefusedTheEditEmptiedAndTheNextAttemptWorks) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    // "verde" is the beginning of VERDE2, so a partial match would let it in.
    login(QStringLiteral("ROSSI"), QStringLiteral("verde"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Info);
    EXPECT_TRUE(form->oEdit1->text().isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->lLogged());
    // Another operator's password is no better.
    enterPassword(QStringLiteral("ROSSO1"));
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(form->isVisible());

    // No name is entered again: the accepted one holds through failed attempts. The edit must also
    // have been emptied each time, or these characters would be added to the previous ones.
    enterPassword(QStringLiteral("VERDE2"));
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// The register stores six characters of what is typed; the login takes the
// same six, so a longer password typed the same way in both is accepted.
TEST_F(LoginTest, ThePasswordEditTakesTheCharactersTheRegisterStores) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    leaveName(QStringLiteral("ROSSI"));
    EXPECT_EQ(form->oEdit1->maxLength(), shell::kOperatorPasswordLength);
    // Eight characters are typed, but the edit stops at six, so "xy" is dropped and "verde2" is
    // compared.
    enterPassword(QStringLiteral("verde2xy"));
    EXPECT_TRUE(loggedIn()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(LoginTest, TheAdministratorsPasswordIsTakenWhole) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    leaveName(QString::fromUtf8(kAdminName));
    // The first six characters, "Chiave", must fail. The full seven then pass, which requires the
    // edit's limit for operators to be lifted once the administrator's name has been accepted.
    enterPassword(QString::fromUtf8(kAdminPassword).left(shell::kOperatorPasswordLength));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    enterPassword(QString::fromUtf8(kAdminPassword));
    EXPECT_TRUE(loggedIn());
}

TEST_F(LoginTest, OnlyEnterConfirmsThePasswordOtherKeysAreTyped) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    leaveName(QStringLiteral("ROSSI"));
    // Typed here and not with enterPassword(), which would end with Return before the text could
    // be checked.
    for (QChar c : QStringLiteral("verde2")) key(form->oEdit1, 0, QString(c));
    EXPECT_EQ(form->oEdit1->text(), QStringLiteral("verde2"));
    EXPECT_TRUE(form->isVisible());
    key(form->oEdit1, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(loggedIn());
}

TEST_F(LoginTest, ASecondNameReplacesTheKeptPassword) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    leaveName(QStringLiteral("ROSSI"));
    // Goes back to the name box after ROSSI was accepted. From here on the password to match must
    // be BIANCHI's, so ROSSI's correct one is refused.
    leaveName(QStringLiteral("BIANCHI"));
    enterPassword(QStringLiteral("VERDE2"));  // ROSSI's
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    enterPassword(QStringLiteral("ROSSO1"));
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(common::COPERATORE(), QStringLiteral("BIANCHI"));
}

// ---------------------------------------------------------------- run modally

// Runs `act` on the login once it is up modally; whatever `act` did, the
// login is closed afterwards, so that a failed check cannot hang the test.
void duringLogin(const std::function<void(Login*)>& act) {
    // The timer fires only when an event loop runs, which is the login's own modal loop, so this
    // must be called before RunLogin(). The function is copied into the timer, but the locals it
    // captures by reference must live until RunLogin() returns.
    QTimer::singleShot(0, [act] {
        auto* login = qobject_cast<Login*>(QApplication::activeModalWidget());
        // EXPECT_ and not ASSERT_, which would return at once and skip the closing loop below.
        EXPECT_NE(login, nullptr);
        if (login) {
            QApplication::setActiveWindow(login);
            QApplication::processEvents();
            act(login);
        }
        // Searches all top-level windows instead of using the pointer above, which is null if the
        // login was not the active modal widget. A login that `act` has already closed is no
        // longer visible and keeps its result.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<Login*>(w); l && l->isVisible()) l->done(kit::mrAbort);
    });
}

TEST_F(LoginTest, RunLoginIsTrueOnlyAfterTheRightPassword) {
    makeUsualOperators();
    makeOperAbil({});
    // Shows that the scripted steps really ran, and that the true result came from them.
    bool ran = false;
    duringLogin([&](Login* login) {
        EXPECT_EQ(login->parentWidget(), host.window());
        login->oComboBox1->lineEdit()->setText(QStringLiteral("ROSSI"));
        key(login->oComboBox1, Qt::Key_Tab);
        for (QChar c : QStringLiteral("Verde2")) key(login->oEdit1, 0, QString(c));
        key(login->oEdit1, Qt::Key_Return, QStringLiteral("\r"));
        ran = true;
    });
    EXPECT_TRUE(shell::RunLogin(host));
    EXPECT_TRUE(ran);
    EXPECT_EQ(common::COPERATORE(), QStringLiteral("ROSSI"));
}

// However it is closed short of the password, the login says no.
class Cancelled : public LoginTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Cancelled, RunLoginIsFalse) {
    // A std::string, so that the comparisons below are of the text; with const char* they would
    // compare pointers.
    const std::string how = GetParam();
    makeUsualOperators();
    makeOperAbil({});
    bool closed = false;
    duringLogin([&](Login* login) {
        // A name accepted first changes nothing.
        login->oComboBox1->lineEdit()->setText(QStringLiteral("ROSSI"));
        key(login->oComboBox1, Qt::Key_Tab);
        if (how == "Annulla") {
            EXPECT_EQ(login->oBtnBmp1->toolTip(), QStringLiteral("Annulla"));
            login->oBtnBmp1->click();
        } else if (how == "Escape") {
            // Sent to the password edit, where the focus is after the accepted name, so the key
            // has to get from there to the dialog.
            key(login->oEdit1, Qt::Key_Escape);
        } else {
            login->close();
        }
        // Noted before duringLogin() closes whatever is still open. Otherwise a way that failed to
        // close the login would be hidden by that forced close, which also makes RunLogin() false.
        closed = !login->isVisible();
    });
    EXPECT_FALSE(shell::RunLogin(host));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancelled, ::testing::Values("Annulla", "Escape", "CloseButton"));

// ---------------------------------------------------------------- rights

struct RightsCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int group, flag;        // the one flag set false
    QStringList disabled;   // what that disables
};

class OneFlag : public LoginTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(OneFlag, DisablesItsOwnItemOnly) {
    const RightsCase& c = GetParam();
    makeUsualOperators();
    // ROSSI's records lie between two operators with every right in name order, and ROSSIS begins
    // with his name. Reading a neighbour's record would lose the one false flag and leave the item
    // enabled.
    makeOperAbil({{"BIANCHI", {}}, {"ROSSI", {{c.group, {c.flag}}}}, {"ROSSIS", {}}});
    open();
    login(QStringLiteral("ROSSI"), QStringLiteral("verde2"));
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(host.disabled(), sorted(c.disabled));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneFlag,
    ::testing::Values(
        // "Gestione Archivi" and so its whole submenu; "Archivio commesse" but not "Elabora commessa"
        RightsCase{"GestioneArchivi", 2, 1, {"GesArc"}}, RightsCase{"ArchivioCommesse", 2, 3, {"MenuComm"}},
        RightsCase{"ImpostaPagina", 1, 3, {"MenuPag"}}, RightsCase{"Magazzino", 2, 2, {"MenuMag"}},
        RightsCase{"Scadenzario", 4, 4, {"MenuScadenzario"}}, RightsCase{"CaricoScarico", 5, 11, {"MenuVenAcq"}},
        RightsCase{"Dipendenti", 6, 4, {"MenuOpe"}}, RightsCase{"ParametriDDT", 7, 3, {"MenuTabPar"}},
        RightsCase{"Operatori", 8, 8, {"MenuOperatori"}},
        // flags no item answers to
        RightsCase{"Group1Flag4", 1, 4, {}}, RightsCase{"Group5Flag12", 5, 12, {}},
        RightsCase{"Group8Flag16", 8, 16, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(LoginTest, EveryFlagFalseDisablesExactlyTheGovernedItems) {
    makeUsualOperators();
    // Eight groups of sixteen flags, 128 in all, including those no item answers to.
    std::map<int, std::set<int>> all;
    for (int g = 1; g <= 8; ++g)
        for (int f = 1; f <= 16; ++f) all[g].insert(f);
    makeOperAbil({{"ROSSI", all}});
    // Disabled before the login opens and expected to be so afterwards: enabling the permitted
    // items must not switch on an item outside the rights.
    host.disable(QStringLiteral("MenuElabComm"));  // not the rights' business
    open();
    login(QStringLiteral("ROSSI"), QStringLiteral("verde2"));
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(host.disabled(), sorted(kGoverned + QStringList{"MenuElabComm"}));
    // Holds the program's own list against the one written out above, so an item added to or
    // dropped from the rights must be changed here as well.
    EXPECT_EQ(sorted(shell::governedMembers()), sorted(kGoverned));
}

TEST_F(LoginTest, AnOperatorWithoutRightsRecordsKeepsEveryItem) {
    makeUsualOperators();
    // ROSS has no records of its own, though ROSSI's name begins with it.
    makeOperAbil({{"ROSSI", {{2, {1}}, {8, {8}}}}});
    open();
    login(QStringLiteral("ROSS"), QStringLiteral("blu3"));
    ASSERT_TRUE(loggedIn());
    // No records at all means no restriction. This differs from a rights table that cannot be
    // read, where a table operator loses every governed item.
    EXPECT_TRUE(host.disabled().isEmpty());
}

TEST_F(LoginTest, GroupsBeyondTheOperatorsLastRecordAreNotTakenFromTheNextOperator) {
    makeUsualOperators();
    // ROSSI has records for groups 1 and 2 only, and the next in name order, ROSSIS, has all eight
    // with every flag true. Reading on past ROSSI's second record would grant him ROSSIS's rights.
    makeOperAbil({{"ROSSI", {{1, {2}}}, 2}, {"ROSSIS", {}}});
    open();
    login(QStringLiteral("ROSSI"), QStringLiteral("verde2"));
    ASSERT_TRUE(loggedIn());
    QStringList expected{"MenuPrint"};
    // Once an operator has some records, a missing group counts as all false. So everything from
    // group 3 up is expected off, besides MenuPrint, which is flag 2 of group 1.
    for (const shell::MenuRight& r : shell::menuRights())
        if (r.group > 2) expected << QString::fromLatin1(r.member);
    EXPECT_EQ(host.disabled(), sorted(expected));
}

TEST_F(LoginTest, RightsAreResetBetweenTwoAcceptedNames) {
    makeUsualOperators();
    makeOperAbil({{"ROSSI", {{2, {1, 3}}, {5, {11}}}}, {"BIANCHI", {{8, {8}}}}});
    open();
    leaveName(QStringLiteral("ROSSI"));
    // The rights take effect as soon as the name is accepted, before any password. Flags 1 and 3
    // of group 2 are GesArc and MenuComm, and flag 11 of group 5 is MenuVenAcq.
    EXPECT_EQ(host.disabled(), (QStringList{"GesArc", "MenuComm", "MenuVenAcq"}));
    leaveName(QStringLiteral("BIANCHI"));
    // ROSSI's three items must be enabled again before BIANCHI's single restriction is applied.
    EXPECT_EQ(host.disabled(), QStringList{"MenuOperatori"});
    // An operator without records of his own inherits nothing either.
    leaveName(QStringLiteral("ROSS"));
    enterPassword(QStringLiteral("BLU3"));
    ASSERT_TRUE(loggedIn());
    EXPECT_TRUE(host.disabled().isEmpty());
}

// ---------------------------------------------------------------- the administrator

class Administrator : public LoginTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(Administrator, IsAcceptedInAnyCaseWithEveryItemAndTheCode9999) {
    const auto [name, password] = GetParam();
    makeUsualOperators();
    makeOperAbil({{"ROSSI", {{2, {1}}, {8, {8}}}}});
    open();
    leaveName(QStringLiteral("ROSSI"));  // a restricted operator first
    // Without something disabled beforehand, the empty list expected at the end would prove
    // nothing.
    ASSERT_FALSE(host.disabled().isEmpty());
    login(QString::fromUtf8(name), QString::fromUtf8(password));
    ASSERT_TRUE(loggedIn()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    // The name is kept as it was typed, not as the secrets file spells it.
    EXPECT_EQ(common::COPERATORE(), QString::fromUtf8(name));
    EXPECT_EQ(common::CCODICE(), QStringLiteral("9999"));
    EXPECT_TRUE(host.disabled().isEmpty());
}

// AMMINISTRATORE2, whose name begins with the administrator's, does not hide it.
INSTANTIATE_TEST_SUITE_P(Cases, Administrator,
                         ::testing::Values(std::pair{"Amministratore", "Chiave9"},
                                           std::pair{"amministratore", "CHIAVE9"},
                                           std::pair{"AMMINISTRATORE", "chiave9"}));

TEST_F(LoginTest, TheAdministratorsPasswordIsItsOwn) {
    makeUsualOperators();
    makeOperAbil({});
    open();
    login(QString::fromUtf8(kAdminName), QStringLiteral("VERDE2"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    EXPECT_FALSE(form->lLogged());
}

TEST_F(LoginTest, ATableOperatorAfterTheAdministratorHasNoCode) {
    makeUsualOperators();
    makeOperAbil({{"BIANCHI", {{3, {1}}}}});
    open();
    leaveName(QString::fromUtf8(kAdminName));
    // The code is set on accepting the name, before the password, so the next accepted name has to
    // clear it again.
    EXPECT_EQ(common::CCODICE(), QStringLiteral("9999"));
    leaveName(QStringLiteral("BIANCHI"));
    enterPassword(QStringLiteral("rosso1"));
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(common::COPERATORE(), QStringLiteral("BIANCHI"));
    EXPECT_EQ(common::CCODICE(), QString());
    EXPECT_EQ(host.disabled(), QStringList{"GesPre"});
}

TEST_F(LoginTest, AnOperatorOfTheSameNameComesBeforeTheAdministrator) {
    // The table is searched first. A record with exactly the administrator's name takes over: its
    // own password counts, its rights apply (flag 1 of group 8 is Utilit), and the code 9999 is
    // not given.
    makeOperat({{kAdminName, hashed("PROPRI")}});
    makeOperAbil({{kAdminName, {{8, {1}}}}});
    open();
    login(QString::fromUtf8(kAdminName), QString::fromUtf8(kAdminPassword));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    enterPassword(QStringLiteral("propri"));
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(common::CCODICE(), QString());
    EXPECT_EQ(host.disabled(), QStringList{"Utilit"});
}

// No administrator set up, or an empty name: nobody gets in that way.
class NoAdministrator : public LoginTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoAdministrator, EveryNameOutsideTheTableIsRefused) {
    const std::string setup = GetParam();
    const QString secrets = shell::installSecretsPath();
    if (setup == "empty") {
        QFile f(secrets);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is there and can be read, but the name in it is blank. An empty name box must
        // not be taken as equal to it.
        f.write("[AMMINISTRATORE]\r\nNOME=\r\nPASSWORD=\r\n");
    } else {
        ASSERT_TRUE(QFile::remove(secrets));
    }
    // With no operators in the table, each name tried below can be accepted only as the
    // administrator.
    makeOperat({});
    makeOperAbil({});
    open();
    for (const QString& name : {QString(), QString::fromUtf8(kAdminName)}) {
        // The boxes add up over the test, so they are cleared for each name to be checked on its
        // own.
        boxes.shown.clear();
        leaveName(name);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nome operatore errato")}) << name.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form->oComboBox1);
    }
    EXPECT_EQ(common::CCODICE(), QString());
}

INSTANTIATE_TEST_SUITE_P(Setups, NoAdministrator, ::testing::Values("empty", "missing"));

// ---------------------------------------------------------------- passwords kept hashed

TEST_F(LoginTest, AClearPasswordIsAcceptedOnceAndThenStoredHashed) {
    makeOperat({{"VERDI", "Pesca4"}, {"NERI", "MELA"}});
    makeOperAbil({});
    open();
    // Stored as "Pesca4" and typed with every letter in the other case, so the clear comparison
    // must ignore case too. That match is what triggers the hashing.
    login(QStringLiteral("VERDI"), QStringLiteral("pESCA4"));
    ASSERT_TRUE(loggedIn());
    const std::string stored = storedPassword("VERDI");
    EXPECT_NE(stored, "Pesca4");
    EXPECT_TRUE(shell::isPasswordHash(QString::fromStdString(stored)));
    EXPECT_TRUE(shell::verifySecret(QStringLiteral("PESCA4"), QString::fromStdString(stored)));
    EXPECT_EQ(storedPassword("NERI"), "MELA");  // nobody else's record is touched

    // The next login goes through the hash, in any case; a wrong one still fails.
    open();
    login(QStringLiteral("VERDI"), QStringLiteral("x"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    enterPassword(QStringLiteral("pesca4"));
    EXPECT_TRUE(loggedIn());
    // The text is the same after the second login: a password already hashed is left as it stands.
    EXPECT_EQ(storedPassword("VERDI"), stored);
}

TEST_F(LoginTest, ALoginBlanksTheClearPasswordCopiesOfItsOwnRightsRecords) {
    // VERDI's password is hashed already, so the copies must be blanked at any accepted login and
    // not just when a clear password is converted.
    makeOperat({{"VERDI", hashed("PESCA4")}, {"NERI", "MELA"}});
    makeOperAbil({{"VERDI", {}}, {"NERI", {}}});
    {
        // An older table: every rights record repeats its operator's password.
        auto t = xbase::Table::open(operAbilPath(), {false, false});
        // Fills all sixteen records, eight for each operator. The table is let go at the end of
        // this block, before the login needs it.
        for (t->goTop(); !t->eof(); t->skip())
            t->put("PASSOPER", xbase::trimRight(t->get("NICKOPER").text()) == "VERDI" ? "PESCA4" : "MELA");
    }
    open();
    login(QStringLiteral("VERDI"), QStringLiteral("pesca4"));
    ASSERT_TRUE(loggedIn());
    auto t = xbase::Table::open(operAbilPath(), {true, true});
    int verdi = 0, neri = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        const std::string nick(xbase::trimRight(t->get("NICKOPER").text()));
        const std::string copy(xbase::trimRight(t->get("PASSOPER").text()));
        if (nick == "VERDI") {
            ++verdi;
            EXPECT_EQ(copy, "");
        } else {
            ++neri;
            EXPECT_EQ(copy, "MELA");  // another operator's records wait for that operator
        }
    }
    // Guards the loop above: with records missing or unreadable, its checks would pass without
    // having looked at anything.
    EXPECT_EQ(verdi, 8);
    EXPECT_EQ(neri, 8);
}

TEST_F(LoginTest, AWrongClearPasswordStaysAsItWas) {
    makeOperat({{"VERDI", "Pesca4"}});
    makeOperAbil({});
    open();
    login(QStringLiteral("VERDI"), QStringLiteral("Pesca"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password errata")});
    // Conversion follows a match only; after a refusal the record must keep even its original
    // case.
    EXPECT_EQ(storedPassword("VERDI"), "Pesca4");
}

TEST(OperatorPasswords, AreComparedWithoutRegardToCase) {
    const QString hash = shell::hashOperatorPassword(QStringLiteral("abc12"));
    EXPECT_TRUE(shell::isPasswordHash(hash));
    // Searched without regard to case, as the password may be folded to one case before it is
    // hashed.
    EXPECT_FALSE(hash.contains(QStringLiteral("ABC12"), Qt::CaseInsensitive));
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("ABC12"), hash));
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("aBc12"), hash));
    EXPECT_FALSE(shell::operatorPasswordMatches(QStringLiteral("abc1"), hash));
    // A stored value that is not a hash is compared as clear text, ignoring case but over its
    // whole length: ABC12 matches and ABC1 does not.
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("abc12"), QStringLiteral("ABC12")));
    EXPECT_FALSE(shell::operatorPasswordMatches(QStringLiteral("abc12"), QStringLiteral("ABC1")));
    // A clear password is at most six characters, even one that starts like a hash.
    EXPECT_FALSE(shell::isPasswordHash(QStringLiteral("$1$ab")));
    // Too short to be a hash, so it is compared as clear text, and the difference in case does not
    // matter.
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("$1$AB"), QStringLiteral("$1$ab")));
}

// ---------------------------------------------------------------- tables held elsewhere

TEST_F(LoginTest, RightsThatCannotBeReadGrantATableOperatorNothing) {
    makeUsualOperators();
    makeOperAbil({{"ROSSI", {}}});
    const std::string path = operAbilPath();
    // The other process keeps the table until `peer` goes out of scope at the end of the test, so
    // the login cannot get at it at any point below.
    const auto peer = support::holdOpen(path, false);
    ASSERT_TRUE(peer);
    open();
    // ASSERT_, because both boxes are indexed next: first the data error naming the file, then the
    // notice to the user.
    ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::DataError);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("OperAbil.Dbf"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[1].kind, kit::MsgKind::Alert);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Archivio in uso da altro Utente"));

    // A table operator, even one with every right: no governed item.
    leaveName(QStringLiteral("ROSSI"));
    // The table gives ROSSI every right, but it could not be read, so what is not known counts as
    // refused. The administrator's rights do not depend on it.
    EXPECT_EQ(host.disabled(), sorted(kGoverned));
    // The administrator still gets everything.
    leaveName(QString::fromUtf8(kAdminName));
    EXPECT_TRUE(host.disabled().isEmpty());
    // And a table operator after him nothing again.
    leaveName(QStringLiteral("BIANCHI"));
    // BIANCHI has no records, which in a readable table would leave him everything; here he must
    // lose every governed item, and the administrator's full menu must not carry over.
    enterPassword(QStringLiteral("rosso1"));
    ASSERT_TRUE(loggedIn());
    EXPECT_EQ(host.disabled(), sorted(kGoverned));
}

TEST_F(LoginTest, WithoutTheOperatorTableOnlyTheAdministratorGetsIn) {
    makeUsualOperators();
    makeOperAbil({});
    const std::string path = operatPath();
    const auto peer = support::holdOpen(path, false);
    ASSERT_TRUE(peer);
    open();
    // Looks at the last box only, as others may come before this notice.
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Archivio in uso da altro Utente"));
    EXPECT_TRUE(form->oComboBox1->aItems().isEmpty());
    boxes.shown.clear();
    // An existing operator is refused with the same message as an unknown name when the table
    // cannot be read.
    leaveName(QStringLiteral("ROSSI"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nome operatore errato")});
    // The list is empty, but the name box can be edited, so the administrator can still type his
    // name; it is checked against the secrets file and not the table.
    login(QStringLiteral("AMMINISTRATORE"), QStringLiteral("chiave9"));
    EXPECT_TRUE(loggedIn());
    EXPECT_EQ(common::CCODICE(), QStringLiteral("9999"));
}

}  // namespace
