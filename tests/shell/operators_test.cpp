// The operator register over a real installation laid out in a temporary
// folder, run offscreen with scripted message boxes. Another workstation
// holding a table or a record is a forked process.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "shell/installation.h"
#include "shell/login.h"
#include "shell/operators.h"
#include "shell/secrets.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/workstation.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

using shell::Operatori;

namespace {

// The inner blank and the mixed case are used by the refusal test, which tries the first word
// alone, the lower-case form and a trailing blank. Changing this value means changing those
// variants too.
const QString kGateName = QStringLiteral("Capo Ufficio");
const QString kGatePassword = QStringLiteral("Ap3rto!");

using support::key;

// Character fields have a fixed width and are padded with blanks, so tests compare trimmed text.
// The result is a string of its own and outlives the value it was read from.
std::string trimmed(const xbase::Value& v) { return std::string(xbase::trimRight(v.text())); }

// One rights record as stored.
struct Rights {
    // The record number lets a test tell a record changed in place from one deleted and appended
    // again: after a rename the numbers must be the same as before.
    uint32_t recno = 0;
    // `copy` is the PASSOPER field, where an older table may hold the operator's password. The
    // tests expect it empty after a save.
    std::string nick, copy;
    QString group;
    // Zero-based, while the fields count from one: flags[2] is MENU3 and flags[15] is MENU16.
    std::array<bool, 16> flags{};
};

// Gives each test its own installation with the gate name and password set and no operators. A
// test normally adds its operators first, then calls open() and passGate(), works the form's
// controls, and finally checks the tables by reading them from disk. `boxes` holds the messages
// shown since it was last cleared, so tests clear it before a step whose messages they want to
// check alone.
class RegisterTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on a half-made
    // installation. The folder must exist before the layout, and the layout comes before the
    // secrets file written into it.
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        dir_ = tmp_.path();
        const shell::InstallReport r = shell::layOutInstallation(dir_, support::shippedCatalogue());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        cpath_.start(dir_);
        ASSERT_TRUE(shell::writeRegisterSecrets(dir_, kGateName, kGatePassword));
        xbase::Engine::global().setLockPolicy({1, 0});  // a refused lock is refused at once
    }
    // Members are destroyed in reverse order of declaration, so without this reset cpath_ and
    // engine_ would be gone before the form. Resetting here closes the form while the settings it
    // ran under are still in place.
    void TearDown() override { form.reset(); }

    // Table names are given relative to the installation, such as "Dati/Operat.Dbf", and come back
    // as a full path in the file system's own encoding, which is what the xbase calls and the lock
    // helpers take.
    std::string path(const char* table) const {
        return QFile::encodeName(kit::ResolvePath(dir_, QString::fromLatin1(table))).toStdString();
    }

    // The template's records, as the installation laid them out.
    std::vector<Rights> templateRights() { return readRights("Dati/NuovOperAbil.Dbf"); }

    // The table is opened afresh at each call, so tests see what is stored and not what the form
    // holds in an unsaved edit. "*" takes every record; any other nick must equal the trimmed
    // field whole, so asking for ROSSI does not return the records of ROSSIS.
    std::vector<Rights> readRights(const char* table, const std::string& nick = "*") {
        auto t = xbase::Table::open(path(table), {true, true});
        std::vector<Rights> out;
        for (t->goTop(); !t->eof(); t->skip()) {
            Rights r;
            r.recno = t->recno();
            r.nick = trimmed(t->get("NICKOPER"));
            r.copy = trimmed(t->get("PASSOPER"));
            r.group = kit::fromTable(trimmed(t->get("NOMEMENU")));
            for (int i = 0; i < 16; ++i) r.flags[i] = t->get("MENU" + std::to_string(i + 1)).logical();
            if (nick == "*" || r.nick == nick) out.push_back(r);
        }
        return out;
    }
    std::vector<Rights> rightsOf(const std::string& nick) { return readRights("Dati/OperAbil.Dbf", nick); }

    // Operators and their stored password field, in record order.
    std::map<std::string, std::string> operators() {
        // The map is keyed by the trimmed nickname, so its size counts distinct names and its
        // iteration runs by name. Tests use count() to ask whether an operator is stored and at()
        // for its password field.
        auto t = xbase::Table::open(path("Dati/Operat.Dbf"), {true, true});
        std::map<std::string, std::string> out;
        for (t->goTop(); !t->eof(); t->skip()) out[trimmed(t->get("NICKNAME"))] = trimmed(t->get("PASSWORD"));
        return out;
    }

    // An operator with the template's rights, the flags in `off` (group ->
    // flags) false; `stored` is the password field as an older table may hold it.
    void addOperator(const std::string& name, const std::string& stored, std::map<int, std::set<int>> off = {},
                     const std::string& copy = {}) {
        {
            // The inner block ends this table's life before addRights opens the rights table. An
            // ASSERT in a helper like this one leaves only the helper; the calling test goes on,
            // with the failure recorded.
            auto t = xbase::Table::open(path("Dati/Operat.Dbf"), {false, false});
            xbase::Record r = t->blankRecord();
            r.set("NICKNAME", name);
            r.set("PASSWORD", stored);
            ASSERT_NE(t->append(r), 0u);
        }
        addRights(name, templateRights().size(), off, copy);
    }
    // Only the group names come from the template; a flag is stored true unless `off` names it.
    // Both numbers in `off` count from one: {{2, {3}}} clears MENU3 in the second record, which a
    // test reads back as rightsOf(name)[1].flags[2]. A count below the template's size, such as 3,
    // leaves an operator with part of the groups, and one above it stops at the template's last.
    void addRights(const std::string& name, size_t count, std::map<int, std::set<int>> off = {},
                   const std::string& copy = {}) {
        // The template is read in full first, and with it the order of the groups: record g of the
        // template becomes the operator's record g, so tests can compare the two lists index by
        // index.
        const std::vector<Rights> defaults = templateRights();
        auto t = xbase::Table::open(path("Dati/OperAbil.Dbf"), {false, false});
        for (size_t g = 0; g < count && g < defaults.size(); ++g) {
            xbase::Record r = t->blankRecord();
            r.set("NICKOPER", name);
            r.set("PASSOPER", copy);
            r.set("NOMEMENU", kit::toTable(defaults[g].group));
            for (int i = 0; i < 16; ++i) {
                const auto it = off.find(static_cast<int>(g) + 1);
                r.set("MENU" + std::to_string(i + 1), !(it != off.end() && it->second.count(i + 1)));
            }
            ASSERT_NE(t->append(r), 0u);
        }
    }
    static std::string hashed(const char* password) {
        return shell::hashOperatorPassword(QString::fromUtf8(password)).toStdString();
    }

    void open() {
        // The window is made active and the events are run because QApplication::focusWidget()
        // gives null while no window of the application is active, and nearly every helper below
        // checks the focus.
        form = std::make_unique<Operatori>();
        ASSERT_TRUE(form->Show());
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        QApplication::processEvents();
    }
    // Types into an edit that has the focus and leaves it with Tab.
    void typeAndLeave(QLineEdit* edit, const QString& text) {
        // The form checks an entry when the edit is left, and a refusal keeps the focus where it
        // was. This precondition therefore also catches a step before it that moved the focus
        // wrongly, and a refused edit can be typed into again at once.
        ASSERT_EQ(QApplication::focusWidget(), edit);
        edit->setText(text);
        key(edit, Qt::Key_Tab);
    }
    // Needs a form just opened, with the focus on the name. The boxes are cleared at the end,
    // which also drops the message about an empty operator table, so tests that add no operator
    // can use it too.
    void passGate() {
        typeAndLeave(form->oEdit1, kGateName);
        typeAndLeave(form->oEdit2, kGatePassword);
        ASSERT_TRUE(form->lGateOpen()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        boxes.shown.clear();
    }
    // "Nuovo" or "Modifica", a name and a password typed, "Salva".
    void saveOperator(kit::TButton* how, const QString& name, const QString& password) {
        // `how` decides between an insert and an edit. A null name leaves the edit as the form
        // filled it, which keeps the operator's name; an empty password leaves that edit empty.
        // The focus reaches the password only if the name was accepted, so a refused name stops
        // here with its message. The outcome of the save is left to the caller, since some tests
        // expect a refusal.
        how->click();
        ASSERT_EQ(QApplication::focusWidget(), form->oDBEdit18);
        if (!name.isNull()) form->oDBEdit18->setText(name);
        key(form->oDBEdit18, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), form->oDBEdit20) << boxes.texts().join(QLatin1Char('|')).toStdString();
        typeAndLeave(form->oDBEdit20, password);
        // "Salva" becomes available only once the password edit has been left, so the Tab above
        // has to come before this check and the click.
        ASSERT_TRUE(form->oBtnSalva->isEnabled());
        form->oBtnSalva->click();
    }
    // True when only the operator list takes input: editing an operator enables oGroupBox2
    // instead, and "Abilitazioni" enables oGroupBox1. A save that was refused leaves the form in
    // editing and makes this false.
    bool listMode() const {
        return form->oGroupBox3->isEnabled() && !form->oGroupBox2->isEnabled() && !form->oGroupBox1->isEnabled() &&
               form->oBtnNuovo->isEnabled() && form->oBtnAbil->isEnabled();
    }
    void selectOperator(const QString& name) {
        // Moves the form's own dataset straight to the record instead of going through the grid.
        // The name is compared whole, and the early return leaves the dataset on the record found.
        kit::TDbfDataSet* ds = form->oDbfOperat;
        for (ds->GoTop(); !ds->Eof(); ds->Skip(1))
            if (ds->Text(QStringLiteral("NICKNAME")) == name) return;
        FAIL() << "no operator " << name.toStdString();
    }

    // Declared first and so destroyed last: the folder must still be there when everything that
    // has files open in it is torn down.
    QTemporaryDir tmp_;
    QString dir_;
    // Stands in for the user: answer() is called before the click that raises a question, and
    // `shown` keeps each box with its kind, caption and text. Declared before the form, so it
    // outlives it.
    support::ScriptedBoxes boxes;
    std::unique_ptr<Operatori> form;

private:
    support::EngineRestorer engine_;
    support::Cpath cpath_;
};

// ---------------------------------------------------------------- the gate

TEST_F(RegisterTest, OpensOnTheGateAlone) {
    addOperator("ROSSI", hashed("A1"));
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Gestione operatori"));
    EXPECT_EQ(form->size(), QSize(265, 70));
    EXPECT_TRUE(form->oEdit1->isVisible());
    EXPECT_EQ(form->oEdit2->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form->oGroupBox1->isVisible());
    EXPECT_FALSE(form->oGroupBox2->isVisible());
    EXPECT_FALSE(form->oGroupBox3->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    EXPECT_TRUE(boxes.shown.empty());
}

// The name and the password are matched whole and exactly.
TEST_F(RegisterTest, TheGateRefusesAnythingButTheExactNameAndPassword) {
    addOperator("ROSSI", hashed("A1"));
    open();
    // One name is cut, one differs in case, one has a trailing blank, one a character too many,
    // and the last is empty. Each refusal must leave the focus on the edit, or the next round's
    // typeAndLeave fails its own check.
    for (const QString& name : {QStringLiteral("Capo"), QStringLiteral("capo ufficio"), QStringLiteral("Capo Ufficio "),
                                QStringLiteral("Capo Ufficio2"), QString()}) {
        boxes.shown.clear();
        typeAndLeave(form->oEdit1, name);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nome amministratore errato !")}) << name.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
    }
    boxes.shown.clear();
    typeAndLeave(form->oEdit1, kGateName);
    EXPECT_TRUE(boxes.shown.empty());
    // The same kinds of near miss for the password. The last value is the administrator's name,
    // which must not pass as the password although it has just been accepted in the other edit.
    for (const QString& password : {QStringLiteral("Ap3rto"), QStringLiteral("ap3rto!"), QStringLiteral("Ap3rto!!"),
                                    QStringLiteral("A"), QString(), kGateName}) {
        boxes.shown.clear();
        typeAndLeave(form->oEdit2, password);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Password amministratore errata !")}) << password.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form->oEdit2);
        EXPECT_FALSE(form->lGateOpen());
        EXPECT_FALSE(form->oGroupBox3->isVisible());
    }
    boxes.shown.clear();
    typeAndLeave(form->oEdit2, kGatePassword);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form->lGateOpen());
    EXPECT_FALSE(form->oEdit1->isVisible());
    EXPECT_FALSE(form->oEdit2->isVisible());
    EXPECT_TRUE(form->oEdit2->text().isEmpty());  // the typed password is not kept
    EXPECT_TRUE(form->oGroupBox3->isVisible() && form->oGroupBox2->isVisible() && form->oGroupBox1->isVisible());
    EXPECT_TRUE(listMode());
    EXPECT_GT(form->width(), 265);
    EXPECT_LE(form->width(), 1085);
    EXPECT_EQ(QApplication::focusWidget(), form->oDBBrowse1);
    // Nobody was selected: the form is already on the first operator, and the rights title follows
    // it.
    EXPECT_EQ(form->oGroupBox1->title(), QStringLiteral("Abilitazioni operatore - ROSSI"));
}

TEST_F(RegisterTest, WithoutAGateSetAtInstallationNobodyGetsIn) {
    // Removed before the form is opened. Without the file even the right name is refused, and as
    // the focus stays on the name the password is never reached.
    QFile::remove(shell::installSecretsPath(dir_));
    open();
    typeAndLeave(form->oEdit1, kGateName);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nome amministratore errato !")});
    EXPECT_EQ(QApplication::focusWidget(), form->oEdit1);
}

TEST_F(RegisterTest, AnEmptyOperatorTableIsSaidAndNuovoStillWorks) {
    open();
    // The gate is passed by hand here because passGate() clears the boxes, and the message this
    // test is about would be lost with them.
    typeAndLeave(form->oEdit1, kGateName);
    typeAndLeave(form->oEdit2, kGatePassword);
    ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("Archivio operatori vuoto")});
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Alert);
    boxes.shown.clear();
    saveOperator(form->oBtnNuovo, QStringLiteral("PRIMO"), QStringLiteral("uno"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(operators().size(), 1u);
    EXPECT_EQ(rightsOf("PRIMO").size(), 8u);
}

// ---------------------------------------------------------------- operators

TEST_F(RegisterTest, ANewOperatorGetsTheEightDefaultRightsAndAHashedPassword) {
    addOperator("ROSSI", hashed("A1"));
    open();
    passGate();
    form->oBtnNuovo->click();
    // Only the operator group takes input; "Salva" waits for the password.
    EXPECT_FALSE(form->oGroupBox3->isEnabled());
    EXPECT_FALSE(form->oGroupBox1->isEnabled());
    EXPECT_TRUE(form->oGroupBox2->isEnabled());
    EXPECT_FALSE(form->oBtnSalva->isEnabled());
    EXPECT_FALSE(form->oBtnNuovo->isEnabled());
    // A cancelled insert must put the form back in the list, so that the second "Nuovo" below
    // starts from a clean state.
    form->oBtnAnnulla->click();
    EXPECT_TRUE(listMode());

    saveOperator(form->oBtnNuovo, QStringLiteral("VERDI"), QStringLiteral("Mela5"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(listMode());
    EXPECT_EQ(form->oGroupBox1->title(), QStringLiteral("Abilitazioni operatore - VERDI"));

    const auto ops = operators();
    ASSERT_EQ(ops.count("VERDI"), 1u);
    EXPECT_TRUE(shell::isPasswordHash(QString::fromStdString(ops.at("VERDI"))));
    // The password was typed as Mela5 and matches as MELA5, so case does not count. A shorter
    // beginning such as Mela must still fail.
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("MELA5"), QString::fromStdString(ops.at("VERDI"))));
    EXPECT_FALSE(shell::operatorPasswordMatches(QStringLiteral("Mela"), QString::fromStdString(ops.at("VERDI"))));

    const std::vector<Rights> defaults = templateRights();
    const std::vector<Rights> given = rightsOf("VERDI");
    ASSERT_EQ(defaults.size(), 8u);
    ASSERT_EQ(given.size(), defaults.size());
    for (size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(given[i].group, defaults[i].group) << i;
        EXPECT_EQ(given[i].flags, defaults[i].flags) << i;
        EXPECT_TRUE(given[i].copy.empty()) << "the password is not copied into the rights";
    }
    EXPECT_EQ(rightsOf("ROSSI").size(), 8u);
    // The form shows the new operator's first rights record.
    EXPECT_EQ(form->oDbfOperAbil->Text(QStringLiteral("NICKOPER")), QStringLiteral("VERDI"));
    // The table now holds sixteen records, eight of ROSSI and eight of VERDI. A count of 8 shows
    // that the form's rights dataset is limited to the current operator.
    EXPECT_EQ(form->oDbfOperAbil->RecCount(), 8u);
}

TEST_F(RegisterTest, TheNewOperatorCanLogIn) {
    open();
    passGate();
    saveOperator(form->oBtnNuovo, QStringLiteral("NERI"), QStringLiteral("pera"));
    ASSERT_EQ(operators().count("NERI"), 1u);
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("PERA"), QString::fromStdString(operators().at("NERI"))));
}

TEST_F(RegisterTest, ThePasswordIsCutWhereTheLoginCutsIt) {
    open();
    passGate();
    // Eight characters are typed and the match below uses only the first six, PERA12. If the edit
    // and the login cut at different lengths, an operator with a long password could not get in.
    saveOperator(form->oBtnNuovo, QStringLiteral("NERI"), QStringLiteral("pera1234"));
    ASSERT_EQ(operators().count("NERI"), 1u);
    const QString stored = QString::fromStdString(operators().at("NERI"));
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("PERA12"), stored));
    EXPECT_EQ(form->oDBEdit20->maxLength(), shell::kOperatorPasswordLength);
}

TEST_F(RegisterTest, ANameAlreadyUsedIsRefusedAndTheFocusStays) {
    addOperator("ROSSI", hashed("A1"));
    addOperator("BIANCHI", hashed("B2"));
    open();
    passGate();
    form->oBtnNuovo->click();
    // Trailing blanks do not make a new name, since a stored field is padded with blanks anyway.
    // The focus stays after each refusal, so this loop need not set it.
    for (const QString& name : {QStringLiteral("ROSSI"), QStringLiteral("ROSSI   ")}) {
        boxes.shown.clear();
        form->oDBEdit18->setText(name);
        key(form->oDBEdit18, Qt::Key_Tab);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nick name già in uso")}) << name.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form->oDBEdit18);
    }
    // A name that merely begins like another, or differs in case, is free.
    for (const QString& name : {QStringLiteral("ROSS"), QStringLiteral("rossi")}) {
        boxes.shown.clear();
        // An accepted name has moved the focus on to the password, so the second round must bring
        // it back before typing. The refusal loop above has no such step.
        form->oDBEdit18->setFocus();
        form->oDBEdit18->setText(name);
        key(form->oDBEdit18, Qt::Key_Tab);
        EXPECT_TRUE(boxes.shown.empty()) << name.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form->oDBEdit20);
    }
    form->oBtnAnnulla->click();
    // "Modifica" may not take another operator's name either.
    selectOperator(QStringLiteral("BIANCHI"));
    boxes.shown.clear();
    form->oBtnModifi->click();
    form->oDBEdit18->setText(QStringLiteral("ROSSI"));
    key(form->oDBEdit18, Qt::Key_Tab);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Nick name già in uso")});
    // Neither the cancelled insert nor the refused rename has stored anything. The edit is still
    // open here, so the form is also closed with a change pending.
    EXPECT_EQ(operators().size(), 2u);
}

TEST_F(RegisterTest, APasswordChangesWithoutARenameAndTheRightsStay) {
    // Group 2, flag 3 is off so that the rights are not simply the defaults: if the save laid the
    // template's rights again, the last check of this test would find the flag back on.
    addOperator("ROSSI", hashed("VECCHIA"), {{2, {3}}});
    addOperator("BIANCHI", hashed("B2"));
    const std::vector<Rights> before = rightsOf("ROSSI");
    open();
    passGate();
    selectOperator(QStringLiteral("ROSSI"));
    saveOperator(form->oBtnModifi, QString(), QStringLiteral("nuova"));  // the name left as it is
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(listMode());

    const auto ops = operators();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("NUOVA"), QString::fromStdString(ops.at("ROSSI"))));
    EXPECT_FALSE(shell::operatorPasswordMatches(QStringLiteral("VECCHIA"), QString::fromStdString(ops.at("ROSSI"))));
    const std::vector<Rights> after = rightsOf("ROSSI");
    ASSERT_EQ(after.size(), 8u);
    for (size_t i = 0; i < after.size(); ++i) {
        // The same record numbers show that the rights were left in place and not deleted and
        // appended again.
        EXPECT_EQ(after[i].recno, before[i].recno);
        EXPECT_EQ(after[i].flags, before[i].flags);
    }
    EXPECT_FALSE(after[1].flags[2]);
}

TEST_F(RegisterTest, AChangeWithTheEditLeftEmptyKeepsThePasswordAndHashesAClearOne) {
    addOperator("VERDI", "Pesca4", {}, "Pesca4");  // an older table: clear, and copied into the rights
    open();
    passGate();
    selectOperator(QStringLiteral("VERDI"));
    // Neither name nor password is typed. The save must still turn the clear Pesca4 into a hash
    // that matches it, and empty the copy in each of the eight rights records.
    saveOperator(form->oBtnModifi, QString(), QString());
    const std::string stored = operators().at("VERDI");
    EXPECT_TRUE(shell::isPasswordHash(QString::fromStdString(stored)));
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("pesca4"), QString::fromStdString(stored)));
    const std::vector<Rights> rights = rightsOf("VERDI");
    ASSERT_EQ(rights.size(), 8u);
    for (const Rights& r : rights) EXPECT_TRUE(r.copy.empty());
}

TEST_F(RegisterTest, ARenameTakesTheOperatorsRightsWithIt) {
    addOperator("ROSSI", hashed("A1"), {{2, {3}}, {8, {8}}});
    // ROSSIS begins with the name being renamed, so a search by prefix instead of whole name would
    // take its records along.
    addOperator("ROSSIS", hashed("C3"));
    addRights("ROSSINI", 3, {{1, {1}}});  // left behind by an operator no longer there
    const std::vector<Rights> before = rightsOf("ROSSI");
    open();
    passGate();
    selectOperator(QStringLiteral("ROSSI"));
    saveOperator(form->oBtnModifi, QStringLiteral("ROSSINI"), QString());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();

    const auto ops = operators();
    EXPECT_EQ(ops.count("ROSSI"), 0u);
    ASSERT_EQ(ops.count("ROSSINI"), 1u);
    EXPECT_TRUE(shell::operatorPasswordMatches(QStringLiteral("a1"), QString::fromStdString(ops.at("ROSSINI"))));
    EXPECT_TRUE(rightsOf("ROSSI").empty());
    const std::vector<Rights> moved = rightsOf("ROSSINI");
    // Eight, not eleven: the three records left under ROSSINI are gone, and the eight that remain
    // are ROSSI's own by record number. Had the old ones stayed, the operator would have two sets
    // of rights at odds with each other.
    ASSERT_EQ(moved.size(), 8u);
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].recno, before[i].recno);
        EXPECT_EQ(moved[i].flags, before[i].flags);
    }
    EXPECT_EQ(rightsOf("ROSSIS").size(), 8u);
    EXPECT_EQ(form->oGroupBox1->title(), QStringLiteral("Abilitazioni operatore - ROSSINI"));
    EXPECT_EQ(form->oDbfOperAbil->RecCount(), 8u);
}

// A record the rename needs locked elsewhere (one of the operator's rights,
// or the operator itself): the rename stops whole, the operator and all its
// rights under the old name, the edit kept for another try.
TEST_F(RegisterTest, ARenameRefusedPartWayLeavesOperatorAndRightsAsTheyWere) {
    addOperator("ROSSI", hashed("A1"), {{2, {3}}});
    const std::vector<Rights> before = rightsOf("ROSSI");
    ASSERT_EQ(before.size(), 8u);
    const struct {
        // The first round holds the fifth of the eight rights, so a refusal can come after some of
        // the others were already handled. The second holds the operator's own record. After
        // either, all of it must read as before the rename.
        const char* table;
        uint32_t recno;
    } held[] = {{"Dati/OperAbil.Dbf", before[4].recno}, {"Dati/Operat.Dbf", 1}};
    open();
    passGate();
    selectOperator(QStringLiteral("ROSSI"));
    for (const auto& h : held) {
        SCOPED_TRACE(h.table);
        boxes.shown.clear();
        const auto peer = support::holdRecordLock(path(h.table), h.recno);
        ASSERT_TRUE(peer);
        // Only the first round starts from the list. A refused save keeps the dataset in Edit, so
        // the second round just presses "Salva" again on the same pending change.
        if (form->oDbfOperat->state() == kit::DataSetState::Browse) {
            saveOperator(form->oBtnModifi, QStringLiteral("ROSSINI"), QStringLiteral("n1"));
        } else {
            form->oBtnSalva->click();
        }
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::DataError);
        EXPECT_EQ(operators().count("ROSSINI"), 0u);
        ASSERT_EQ(operators().count("ROSSI"), 1u);
        EXPECT_TRUE(
            shell::operatorPasswordMatches(QStringLiteral("A1"), QString::fromStdString(operators().at("ROSSI"))));
        EXPECT_TRUE(rightsOf("ROSSINI").empty());
        const std::vector<Rights> kept = rightsOf("ROSSI");
        ASSERT_EQ(kept.size(), 8u);
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].flags, before[i].flags) << i;
        EXPECT_EQ(form->oDbfOperat->state(), kit::DataSetState::Edit);
        EXPECT_EQ(form->oDBEdit18->text(), QStringLiteral("ROSSINI"));
        // The peer lets go and ends on this letter, and join() waits for it to exit with 0, so the
        // lock is gone before the next round or the final save.
        peer->send('Q');
        EXPECT_EQ(peer->join(), 0);
    }
    boxes.shown.clear();
    // Nothing is typed again: the new name and the password from the first round are still
    // pending, which is why N1 must match below and the old password is no longer the one stored.
    form->oBtnSalva->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(listMode());
    ASSERT_EQ(operators().count("ROSSINI"), 1u);
    EXPECT_TRUE(
        shell::operatorPasswordMatches(QStringLiteral("N1"), QString::fromStdString(operators().at("ROSSINI"))));
    EXPECT_TRUE(rightsOf("ROSSI").empty());
    const std::vector<Rights> moved = rightsOf("ROSSINI");
    ASSERT_EQ(moved.size(), 8u);
    EXPECT_FALSE(moved[1].flags[2]);
}

// Another workstation holds the template, or it holds no record: the
// operator is not stored (it would have every right) and stays in editing.
TEST_F(RegisterTest, ANewOperatorIsRefusedWhileTheDefaultRightsCannotBeRead) {
    const std::string templ = path("Dati/NuovOperAbil.Dbf");
    open();
    passGate();
    {
        const auto peer = support::holdOpen(templ, false);
        ASSERT_TRUE(peer);
        saveOperator(form->oBtnNuovo, QStringLiteral("GIALLI"), QStringLiteral("x"));
        // Two boxes in order: first the data error from the refused open, then the form's own
        // message that the archive is in use.
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::DataError);
        EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Archivio in uso da altro Utente"));
        EXPECT_TRUE(operators().empty());
        EXPECT_TRUE(rightsOf("GIALLI").empty());
        EXPECT_EQ(form->oDbfOperat->state(), kit::DataSetState::Insert);
        EXPECT_EQ(form->oDBEdit18->text(), QStringLiteral("GIALLI"));
        EXPECT_TRUE(form->oGroupBox2->isEnabled());
        peer->send('Q');
        EXPECT_EQ(peer->join(), 0);
    }
    // Let go: the same edit is saved, with its rights.
    boxes.shown.clear();
    form->oDBEdit20->setText(QStringLiteral("x"));
    form->oBtnSalva->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(operators().size(), 1u);
    EXPECT_EQ(rightsOf("GIALLI").size(), 8u);

    // An empty template is no better.
    {
        // The form is still open while the template is emptied here. The block closes the table
        // again before the next save needs to read it.
        auto t = xbase::Table::open(templ, {false, false});
        t->zap();
    }
    boxes.shown.clear();
    saveOperator(form->oBtnNuovo, QStringLiteral("VIOLA"), QStringLiteral("y"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Archivio abilitazioni predefinite vuoto")});
    EXPECT_EQ(operators().count("VIOLA"), 0u);
    EXPECT_EQ(form->oDbfOperat->state(), kit::DataSetState::Insert);
}

// Another workstation in the middle of an append to the rights table: the
// rights cannot be written, so neither is the operator (without them it
// would have every menu item); the edit stays for another try.
TEST_F(RegisterTest, AnOperatorIsNotStoredWhenItsRightsCannotBeWritten) {
    addOperator("ROSSI", hashed("A1"));
    addRights("BIANCHI", 2);  // left behind by an operator no longer there
    const std::string operAbil = path("Dati/OperAbil.Dbf");
    open();
    passGate();
    {
        const auto peer = support::holdAppendLock(operAbil);
        ASSERT_TRUE(peer);
        saveOperator(form->oBtnNuovo, QStringLiteral("BIANCHI"), QStringLiteral("b2"));
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::DataError);
        EXPECT_EQ(operators().count("BIANCHI"), 0u);
        // The two leftover records are gone although the save failed, so they were cleared before
        // the append was refused. The name starts without old rights whichever try succeeds.
        EXPECT_TRUE(rightsOf("BIANCHI").empty());
        EXPECT_EQ(form->oDbfOperat->state(), kit::DataSetState::Insert);
        EXPECT_EQ(form->oDBEdit18->text(), QStringLiteral("BIANCHI"));
        EXPECT_TRUE(form->oGroupBox2->isEnabled());
        EXPECT_FALSE(listMode());
        peer->send('Q');
        EXPECT_EQ(peer->join(), 0);
    }
    boxes.shown.clear();
    // The pending edit still has both name and password, so B2 matches below. The count of eight,
    // not ten, shows again that the leftovers did not join the new set.
    form->oBtnSalva->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(listMode());
    ASSERT_EQ(operators().count("BIANCHI"), 1u);
    EXPECT_TRUE(
        shell::operatorPasswordMatches(QStringLiteral("B2"), QString::fromStdString(operators().at("BIANCHI"))));
    EXPECT_EQ(rightsOf("BIANCHI").size(), 8u);
    EXPECT_EQ(rightsOf("ROSSI").size(), 8u);
}

TEST_F(RegisterTest, DeletingAnOperatorTakesItsRightsAndMovesToTheNext) {
    addOperator("BIANCHI", hashed("B2"));
    addOperator("ROSSI", hashed("A1"));
    addOperator("VERDI", hashed("C3"));
    open();
    passGate();
    selectOperator(QStringLiteral("ROSSI"));
    // The answer is queued before the click because the question comes up inside it: 0 leaves
    // operator and rights untouched, 1 goes on with the deletion.
    boxes.answer(0);  // no
    form->oBtnElimina->click();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Attenzione vuoi cancellare il dato?")});
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::YesNo);
    EXPECT_TRUE(boxes.shown[0].caption.isEmpty());
    EXPECT_EQ(operators().size(), 3u);
    EXPECT_EQ(rightsOf("ROSSI").size(), 8u);

    boxes.answer(1);  // yes
    form->oBtnElimina->click();
    EXPECT_EQ(operators().count("ROSSI"), 0u);
    EXPECT_TRUE(rightsOf("ROSSI").empty());
    EXPECT_EQ(rightsOf("BIANCHI").size(), 8u);
    EXPECT_EQ(rightsOf("VERDI").size(), 8u);
    // ROSSI stood between BIANCHI and VERDI, so the form lands on VERDI. Title and rights dataset
    // must move with it, or the rights shown would belong to another operator.
    EXPECT_EQ(form->oDbfOperat->Text(QStringLiteral("NICKNAME")), QStringLiteral("VERDI"));
    EXPECT_EQ(form->oGroupBox1->title(), QStringLiteral("Abilitazioni operatore - VERDI"));
    EXPECT_EQ(form->oDbfOperAbil->Text(QStringLiteral("NICKOPER")), QStringLiteral("VERDI"));
}

// The operator goes first: a refused lock leaves it with all its rights,
// never without them (which would give it every menu item).
TEST_F(RegisterTest, ARefusedLockOnTheOperatorLeavesOperatorAndRights) {
    addOperator("ROSSI", hashed("A1"), {{8, {8}}});
    const std::string operat = path("Dati/Operat.Dbf");
    open();
    passGate();
    // Record 1 is ROSSI, the only operator. The box count below is two because the question itself
    // comes first and the refusal second.
    const auto peer = support::holdRecordLock(operat, 1);
    ASSERT_TRUE(peer);
    boxes.answer(1);
    form->oBtnElimina->click();
    ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.shown[1].kind, kit::MsgKind::DataError);
    EXPECT_EQ(operators().count("ROSSI"), 1u);
    EXPECT_EQ(rightsOf("ROSSI").size(), 8u);
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
}

// ---------------------------------------------------------------- rights

TEST_F(RegisterTest, RightsAreBrowsedAndEditedOneRecordAtATime) {
    addOperator("BIANCHI", hashed("B2"));
    addOperator("ROSSI", hashed("A1"));
    const std::vector<Rights> defaults = templateRights();
    open();
    passGate();
    selectOperator(QStringLiteral("ROSSI"));
    form->oBtnAbil->click();
    EXPECT_TRUE(form->oGroupBox1->isEnabled());
    EXPECT_FALSE(form->oGroupBox2->isEnabled());
    EXPECT_FALSE(form->oGroupBox3->isEnabled());
    EXPECT_FALSE(form->oDBEdit1->isEnabled());
    EXPECT_FALSE(form->oDBMemo1->isEnabled());
    EXPECT_FALSE(form->aDBEditMenu[0]->isEnabled());
    EXPECT_TRUE(form->oModifica->isEnabled());
    EXPECT_FALSE(form->oSalva->isEnabled());
    EXPECT_FALSE(form->oAnnulla->isEnabled());
    EXPECT_EQ(form->oIndietro->toolTip(), QStringLiteral("Precedente"));

    auto group = [&] { return form->oDBEdit1->text(); };
    EXPECT_EQ(group(), defaults[0].group);
    // BIANCHI's records come just before ROSSI's in the table. Stepping back out of the operator's
    // range would show BIANCHI's last group, defaults[7], instead of defaults[0].
    form->oIndietro->click();  // already the first
    EXPECT_EQ(group(), defaults[0].group);
    form->oAvanti->click();
    EXPECT_EQ(group(), defaults[1].group);
    form->oUltimo->click();
    EXPECT_EQ(group(), defaults[7].group);
    form->oAvanti->click();  // already the last: stays within the operator's records
    EXPECT_EQ(group(), defaults[7].group);
    EXPECT_EQ(form->oDbfOperAbil->Text(QStringLiteral("NICKOPER")), QStringLiteral("ROSSI"));
    // First, then one forward: the form is now on group 2, which is index 1 in the lists read back
    // below.
    form->oPrimo->click();
    form->oAvanti->click();

    // Group 2, flag 3 off, saved.
    EXPECT_FALSE(form->aDBCheckMenu[2]->isEnabled()) << "the rights look fixed until \"Modifica\"";
    form->oModifica->click();
    EXPECT_TRUE(form->aDBCheckMenu[2]->isEnabled());
    EXPECT_FALSE(form->oModifica->isEnabled());
    EXPECT_TRUE(form->oSalva->isEnabled() && form->oAnnulla->isEnabled());
    EXPECT_FALSE(form->oAvanti->isEnabled());
    form->aDBCheckMenu[2]->click();
    form->oSalva->click();
    EXPECT_TRUE(form->oModifica->isEnabled());
    EXPECT_FALSE(form->oSalva->isEnabled());
    EXPECT_FALSE(form->aDBCheckMenu[2]->isEnabled());
    // Flag 4 off, then "Annulla".
    form->oModifica->click();
    form->aDBCheckMenu[3]->click();
    form->oAnnulla->click();
    EXPECT_TRUE(form->aDBCheckMenu[3]->isChecked());

    const std::vector<Rights> rossi = rightsOf("ROSSI");
    ASSERT_EQ(rossi.size(), 8u);
    EXPECT_FALSE(rossi[1].flags[2]);
    EXPECT_TRUE(rossi[1].flags[3]);
    // BIANCHI's record for the same group is compared too, so a save that reached the wrong
    // operator's record would show.
    EXPECT_EQ(rightsOf("BIANCHI")[1].flags, defaults[1].flags);

    // The names become editable only with "Abilita modifica Nome Menu".
    form->oCheckbox1->click();
    EXPECT_TRUE(form->oDBEdit1->isEnabled() && form->oDBMemo1->isEnabled() && form->aDBEditMenu[15]->isEnabled());
    // Leaving the rights also clears the checkbox, so the names are fixed again the next time the
    // rights are opened.
    form->oBtnEsci->click();
    EXPECT_TRUE(listMode());
    EXPECT_FALSE(form->oCheckbox1->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), form->oDBBrowse1);
}

TEST_F(RegisterTest, TheRightsFollowTheOperatorChosenInTheList) {
    addOperator("BIANCHI", hashed("B2"), {{1, {2}}});
    addOperator("ROSSI", hashed("A1"));
    addOperator("SENZA", hashed("C3"));
    // SENZA's rights are gone.
    {
        auto t = xbase::Table::open(path("Dati/OperAbil.Dbf"), {false, false});
        for (t->goTop(); !t->eof(); t->skip())
            if (trimmed(t->get("NICKOPER")) == "SENZA") t->deleteRecord();
    }
    open();
    passGate();
    kit::TDBBrowse* grid = form->oDBBrowse1;
    ASSERT_EQ(grid->RowCount(), 3);
    // Selects through the grid, as a user would, where selectOperator moves the dataset directly.
    // BIANCHI lacks flag 2 of its first group, so aDBCheckMenu[1] tells the first two operators
    // apart.
    grid->selectRow(0);
    EXPECT_EQ(form->oGroupBox1->title(), QStringLiteral("Abilitazioni operatore - BIANCHI"));
    EXPECT_EQ(form->oDbfOperAbil->RecCount(), 8u);
    EXPECT_FALSE(form->aDBCheckMenu[1]->isChecked());
    grid->selectRow(1);
    EXPECT_EQ(form->oGroupBox1->title(), QStringLiteral("Abilitazioni operatore - ROSSI"));
    EXPECT_TRUE(form->aDBCheckMenu[1]->isChecked());
    grid->selectRow(2);
    EXPECT_EQ(form->oDbfOperAbil->RecCount(), 0u);
    // SENZA saved again gets the defaults, not nothing.
    saveOperator(form->oBtnModifi, QString(), QString());
    EXPECT_EQ(rightsOf("SENZA").size(), 8u);
}

// ---------------------------------------------------------------- the operations alone

TEST_F(RegisterTest, NameTakenLooksAtWholeNamesAndSkipsTheRecordBeingChanged) {
    addOperator("ROSSI", hashed("A1"));
    addOperator("ROSSIS", hashed("A1"));
    // No form here: the check runs on a dataset of its own, with the order on NICKNAME created
    // before the first look-up.
    kit::TNtxDataSource source(nullptr, QStringLiteral("Dati"));
    kit::TDbfDataSet ds(nullptr, &source, QStringLiteral("Operat.Dbf"));
    ASSERT_TRUE(ds.setOpen(true));
    ds.CreateOrder(QStringLiteral("NICKNAME"));
    EXPECT_TRUE(shell::OperatorNameTaken(&ds, QStringLiteral("ROSSI")));
    EXPECT_FALSE(shell::OperatorNameTaken(&ds, QStringLiteral("ROSS")));
    EXPECT_FALSE(shell::OperatorNameTaken(&ds, QStringLiteral("Rossi")));
    // The last argument is a record number to leave out, so an operator keeping its own name is
    // not reported as a clash. The next line shows that leaving out record 1 does not hide ROSSIS,
    // which is record 2.
    EXPECT_FALSE(shell::OperatorNameTaken(&ds, QStringLiteral("ROSSI"), 1));
    EXPECT_TRUE(shell::OperatorNameTaken(&ds, QStringLiteral("ROSSIS"), 1));
    EXPECT_FALSE(shell::OperatorNameTaken(&ds, QString(41, QLatin1Char('X'))));
    // An edit in progress and the position survive the look-up.
    ds.GoTo(2);
    // The form makes this check in the middle of an edit, so the look-up may neither move the
    // dataset for good nor drop what was typed: record 2 and the unsaved NUOVO must both still be
    // there.
    ASSERT_TRUE(ds.Edit());
    ds.Put(QStringLiteral("NICKNAME"), QStringLiteral("NUOVO"));
    EXPECT_TRUE(shell::OperatorNameTaken(&ds, QStringLiteral("ROSSI"), 2));
    EXPECT_EQ(ds.RecNo(), 2u);
    EXPECT_EQ(ds.Text(QStringLiteral("NICKNAME")), QStringLiteral("NUOVO"));
    ds.Cancel();
}

}  // namespace
