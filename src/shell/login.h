#pragma once
// The login form: the operator chooses or types a name and enters the
// password; on success COPERATORE (and CCODICE) are set and the main menu
// follows the operator's rights.

#include <QString>
#include <cstdint>

#include "kit/form.h"

class QLabel;

namespace kit {
class TButton;
class TComboBox;
class TDbfDataSet;
class TEdit;
class TNtxDataSource;
}  // namespace kit

namespace shell {

class MenuHost;

// An operator's password has at most this many characters: the register's
// field and the login's take no more, so what is typed is what is compared.
inline constexpr int kOperatorPasswordLength = 6;

// Operator passwords are kept as salted hashes of the upper-cased password,
// since passwords are compared without regard to case. A stored value that
// is not a hash is a clear password of an older table.
bool isPasswordHash(const QString& stored);
QString hashOperatorPassword(const QString& password);
bool operatorPasswordMatches(const QString& typed, const QString& stored);

class Login : public kit::TForm {
    Q_OBJECT
public:
    explicit Login(MenuHost& host, QWidget* owner = nullptr);
    ~Login() override;

    // The password was confirmed: the form closed with mrOk.
    bool lLogged() const { return logged_; }

    // --- events
    bool FormInitialize(QObject* sender);
    bool ComboBox1Exit(QObject* sender);
    bool Edit1Char(QObject* sender, int nChar);
    bool FormClose(QObject* sender);
    void DbfOperatCreate(kit::TDbfDataSet* ds);
    void DbfOperAbilCreate(kit::TDbfDataSet* ds);
    void ABILITAZIONI(const QString& operatorName, bool isAdministrator);

    QLabel* oLabel1;
    QLabel* oLabel2;
    kit::TComboBox* oComboBox1;
    kit::TEdit* oEdit1;
    kit::TButton* oBtnBmp1;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfOperat;
    kit::TDbfDataSet* oDbfOperAbil;

private:
    // The operator of the table whose NICKNAME is the whole name.
    bool seekOperator(const QString& name);
    // A clear password that was accepted is replaced by its hash.
    void storeHash(const QString& typed);
    void blankPasswordCopies();

    MenuHost& host_;
    bool accepted_ = false;  // a name has been accepted
    bool administrator_ = false;
    QString name_;
    QString password_;     // as stored: a hash, or a clear password
    uint32_t recno_ = 0;   // the operator's record
    bool logged_ = false;
};

// Shows the login modally, owned by the main window. True only when the
// operator logged in; the main window ends the program otherwise.
bool RunLogin(MenuHost& host);

}  // namespace shell
