/*
 * Asks for an operator's name and password and reports whether the pair was right. The constructor
 * opens the operator and rights tables, FormInitialize lists the names, and leaving the name box
 * settles who is logging in: ComboBox1Exit looks the name up, keeps the stored password and record
 * number, and applies the rights to the menu. Enter in the password box compares against what was
 * kept, so a name must be accepted before a password can be. A clear password that passes gives
 * way to its hash if the record can be written.
 */
#include "shell/login.h"

#include <QGuiApplication>
#include <QBrush>
#include <QPalette>
#include <QPixmap>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include "common/globals.h"
#include "kit/format.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "shell/formshape.h"
#include "shell/icons.h"
#include "shell/menuhost.h"
#include "shell/rights.h"
#include "shell/secrets.h"

namespace shell {

using kit::TrimRight;

namespace {


const QString kPicture = QStringLiteral("Resource/login.bmp");

// A field the table lacks counts as width 0, so storeHash finds any hash too long for it and
// writes nothing.
int fieldWidth(kit::TDbfDataSet* ds, const QString& field) {
    const int i = ds->FieldIndex(field);
    return i < 0 ? 0 : ds->table()->structure()[i].width;
}

}  // namespace

// --- passwords ------------------------------------------------------------------

bool isPasswordHash(const QString& stored) {
    // crypt(3) text: "$id$...". A clear password has at most six characters.
    static const QRegularExpression hashForm(QStringLiteral("^\\$[0-9A-Za-z]+\\$\\S+$"));
    // The length decides before the pattern does: "$1$abc" has the form of a hash, but with six
    // characters it can be a clear password and is treated as one.
    return stored.size() > kOperatorPasswordLength && hashForm.match(stored).hasMatch();
}

// The upper-casing must stay the same here and in operatorPasswordMatches; if only one of them
// changed, hashes already stored would stop matching.
QString hashOperatorPassword(const QString& password) { return hashSecret(loginUpper(password)); }

bool operatorPasswordMatches(const QString& typed, const QString& stored) {
    const QString upper = loginUpper(typed);
    if (isPasswordHash(stored)) return verifySecret(upper, stored);
    // Both sides are folded, because a clear password may have been stored in any letter case.
    return upper == loginUpper(stored);
}

// --- the form ---------------------------------------------------------------------

Login::Login(MenuHost& host, QWidget* owner) : kit::TForm(owner), host_(host) {
    setWindowTitle(QStringLiteral("Login operatore"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(335, 182);
    kit::CentreOnScreen(this);
    // The background bitmap "Login" is the picture the outline is cut from.
    if (QPixmap picture(kit::ResolvePath(kPicture)); !picture.isNull()) {
        QPalette p = palette();
        p.setBrush(QPalette::Window, QBrush(picture));
        setPalette(p);
        setAutoFillBackground(true);
    }

    oLabel1 = new QLabel(QStringLiteral("Nome operatore :"), this);
    oLabel1->setGeometry(24, 62, 110, 22);
    oComboBox1 = new kit::TComboBox(this);
    oComboBox1->setEditable(true);
    // What is typed is what is looked up: no completion into another name,
    // and Enter adds nothing to the list.
    oComboBox1->setCompleter(nullptr);
    oComboBox1->setInsertPolicy(QComboBox::NoInsert);
    oComboBox1->setGeometry(136, 62, 172, 22);

    oLabel2 = new QLabel(QStringLiteral("Password :"), this);
    oLabel2->setGeometry(24, 100, 110, 22);
    oEdit1 = new kit::TEdit(this);
    oEdit1->setEchoMode(QLineEdit::Password);
    oEdit1->setMaxLength(kOperatorPasswordLength);
    oEdit1->setGeometry(136, 100, 110, 22);

    oBtnBmp1 = new kit::TButton(QString(), this);
    QIcon cancel = menuIcon(QStringLiteral("Annulla"));
    if (cancel.isNull()) cancel = style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    oBtnBmp1->setIcon(cancel);
    oBtnBmp1->setIconSize(QSize(16, 16));
    oBtnBmp1->setFlat(true);
    oBtnBmp1->setToolTip(QStringLiteral("Annulla"));
    // Without focus of its own, a click on this button does not leave the name box, so cancelling
    // does not set off the name check in ComboBox1Exit.
    oBtnBmp1->setFocusPolicy(Qt::NoFocus);
    oBtnBmp1->setCancel(true);
    oBtnBmp1->nModalResult = kit::mrCancel;
    // Placed from the right edge: 335 - 34 = 301, which with a width of 22 leaves a margin of 12
    // pixels.
    oBtnBmp1->setGeometry(width() - 34, 10, 22, 22);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfOperat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Operat.Dbf"));
    // The handlers are attached before create() is called further down, since it is in them that
    // the tables are opened and ordered.
    oDbfOperat->OnCreate = [this](kit::TDbfDataSet* ds) { DbfOperatCreate(ds); };
    oDbfOperAbil = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("OperAbil.Dbf"));
    oDbfOperAbil->OnCreate = [this](kit::TDbfDataSet* ds) { DbfOperAbilCreate(ds); };
    oDbfOperat->create();
    oDbfOperAbil->create();

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oComboBox1, OnExit, ComboBox1Exit);
    KIT_BIND(oEdit1, OnChar, Edit1Char);
}

Login::~Login() = default;

// Opens the table shared, as other stations may have it in use, and makes the order seekOperator
// searches by. When the open fails there is no order; seekOperator tests lOpen() for that case.
void Login::DbfOperatCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(QStringLiteral("NICKNAME"));
}

void Login::DbfOperAbilCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(QStringLiteral("NICKOPER"));
}

bool Login::FormInitialize(QObject*) {
    SETFORMSHAPE(this, kit::ResolvePath(kPicture), qRgb(0, 0, 0));

    QStringList names;
    oDbfOperat->GoTop();
    for (; !oDbfOperat->Eof(); oDbfOperat->Skip(1)) {
        const QString name = oDbfOperat->Text(QStringLiteral("NICKNAME"));
        // Records with a blank name are left out: seekOperator refuses an empty name, so such an
        // entry could not be chosen.
        if (!name.isEmpty()) names << name;
    }
    oComboBox1->SetItems(names);
    oComboBox1->setCurrentIndex(names.isEmpty() ? -1 : 0);
    oComboBox1->setFocus(Qt::OtherFocusReason);
    return true;
}

// On success the table stands on the operator's record, and ComboBox1Exit reads the password and
// record number from there. Nothing may move the table between the two.
bool Login::seekOperator(const QString& name) {
    if (!oDbfOperat->lOpen() || name.isEmpty()) return false;
    // The whole padded field, so that a shorter text is nobody's name.
    const QString key = kit::FieldKey(oDbfOperat, QStringLiteral("NICKNAME"), name);
    if (key.isEmpty()) return false;
    oDbfOperat->SetOrder(QStringLiteral("NICKNAME"));
    if (!oDbfOperat->Seek(key)) return false;
    // The record found must hold exactly the text typed, letter case included: with "ADA" stored,
    // "Ada" is refused here.
    return oDbfOperat->Text(QStringLiteral("NICKNAME")) == name;
}

// The table is searched first, so a name that is both an operator's and the administrator's logs
// in as the operator. The fields set here are what Edit1Char checks the password against.
bool Login::ComboBox1Exit(QObject*) {
    const QString name = TrimRight(oComboBox1->currentText());
    if (seekOperator(name)) {
        accepted_ = true;
        administrator_ = false;
        name_ = name;
        password_ = oDbfOperat->Text(QStringLiteral("PASSWORD"));
        recno_ = oDbfOperat->RecNo();
        // Puts the short limit back in case an administrator's name was entered before and raised
        // it.
        oEdit1->setMaxLength(kOperatorPasswordLength);
        common::setCOPERATORE(name);
        // An earlier administrator attempt must not leave its code behind.
        common::setCCODICE(QString());
        ABILITAZIONI(name, false);
        return true;
    }
    if (!name.isEmpty() && adminNameMatches(name)) {
        accepted_ = true;
        administrator_ = true;
        name_ = name.trimmed();
        password_.clear();
        // The administrator has no record in the table; Edit1Char skips both table updates for
        // this case.
        recno_ = 0;
        // The administrator's password is a setting of the installation, of any length.
        oEdit1->setMaxLength(32767);
        common::setCOPERATORE(name_);
        common::setCCODICE(QStringLiteral("9999"));
        ABILITAZIONI(name, true);
        return true;
    }
    kit::MSGINFO(QStringLiteral("Nome operatore errato"), {}, this);
    return false;
}

void Login::ABILITAZIONI(const QString& operatorName, bool isAdministrator) {
    // The shell:: prefix is needed: without it the name would resolve to this two-argument member
    // and the call would not compile.
    shell::ABILITAZIONI(host_, oDbfOperAbil, operatorName, isAdministrator);
}

// Acts on Enter (13) alone and lets other characters through. With no accepted name, ok stays
// false and the password is refused whatever was typed.
bool Login::Edit1Char(QObject*, int nChar) {
    if (nChar != 13) return true;
    const QString typed = oEdit1->text();
    bool ok = false;
    if (accepted_) ok = administrator_ ? adminPasswordMatches(typed) : operatorPasswordMatches(typed, password_);
    if (!ok) {
        kit::MSGINFO(QStringLiteral("Password errata"), {}, this);
        oEdit1->clear();
        return false;
    }
    if (!administrator_) {
        // Runs only after the password matched, so what gets hashed is known to be right. A failed
        // update does not stop the login.
        if (!isPasswordHash(password_)) storeHash(typed);
        blankPasswordCopies();
    }
    logged_ = true;
    Close(kit::mrOk);
    return false;
}

// Expects the password just confirmed against password_. Each early return leaves the table as it
// was, and the clear password goes on working.
void Login::storeHash(const QString& typed) {
    const QString hash = hashOperatorPassword(typed);
    const QString field = QStringLiteral("PASSWORD");
    // A field too narrow for the hash would lock the operator out.
    if (hash.isEmpty() || hash.size() > fieldWidth(oDbfOperat, field)) return;
    if (!oDbfOperat->GoTo(recno_)) return;
    // A refused lock leaves the clear password for the next login.
    if (!oDbfOperat->Lock()) return;
    // Read again under the lock: unchanged by the register meanwhile.
    if (!oDbfOperat->table()->deleted() && oDbfOperat->Text(QStringLiteral("NICKNAME")) == name_ &&
        oDbfOperat->Text(field) == password_) {
        // The copy in memory follows only a successful write, so password_ keeps mirroring what
        // the table holds.
        if (oDbfOperat->Put(field, hash)) password_ = hash;
    }
    oDbfOperat->Unlock();
}

// Older rights tables repeat the operator's password in clear in PASSOPER;
// nothing reads it, so each copy goes. A refused lock leaves it for the next login.
void Login::blankPasswordCopies() {
    const QString field = QStringLiteral("PASSOPER");
    const QString nick = QStringLiteral("NICKOPER");
    if (!oDbfOperAbil->lOpen() || oDbfOperAbil->FieldIndex(field) < 0 || oDbfOperAbil->FieldIndex(nick) < 0) return;
    const QString name = kit::TrimRight(name_);
    const QString key = kit::FieldKey(oDbfOperAbil, nick, name);
    if (name.isEmpty() || key.isEmpty()) return;
    // The walk below changes the order and position of a table, so both are put back at the end.
    const kit::DataSetSnapshot saved = oDbfOperAbil->SaveState();
    oDbfOperAbil->SetOrder(nick);
    if (oDbfOperAbil->Seek(key)) {
        // The NICKOPER order keeps one operator's rows together, so the walk ends at the first
        // other name. Only PASSOPER is written, which leaves that order undisturbed.
        for (; !oDbfOperAbil->Eof() && kit::TrimRight(oDbfOperAbil->Text(nick)) == name; oDbfOperAbil->Skip()) {
            const QString copy = kit::TrimRight(oDbfOperAbil->Text(field));
            if (copy.isEmpty() || isPasswordHash(copy) || !oDbfOperAbil->Lock()) continue;
            // The row is read again once locked, since another station may have renamed or deleted
            // it in between.
            if (kit::TrimRight(oDbfOperAbil->Text(nick)) == name && !oDbfOperAbil->table()->deleted())
                oDbfOperAbil->Put(field, QString());
            oDbfOperAbil->Unlock();
        }
    }
    oDbfOperAbil->RestoreState(saved);
}

bool Login::FormClose(QObject*) {
    // Any close other than a confirmed password ends the program: the main
    // window closes itself when RunLogin says so.
    return true;
}

// Both conditions must hold: the modal result says how the form closed, lLogged() that a password
// was confirmed.
bool RunLogin(MenuHost& host) {
    Login form(host, host.window());
    const int result = form.ShowModal();
    return result == kit::mrOk && form.lLogged();
}

}  // namespace shell
