#pragma once
// The operator register: the operators who may log in (Operat.Dbf) and their
// eight rights records each (OperAbil.Dbf), behind a gate of its own whose
// name and password are installation secrets.
//
// Passwords are stored as salted hashes (the login compares them without
// regard to case). A password can be changed without renaming the operator;
// a rename takes the operator's rights records with it. A new operator takes
// a copy of the default rights records of NuovOperAbil.Dbf. The rights are
// written before the operator, and the operator is not stored while they
// cannot be read or written: an operator without rights records would have
// every menu item.

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/form.h"

class QGroupBox;
class QLabel;
class QScrollArea;

namespace kit {
class TButton;
class TCheckBox;
class TDBBrowse;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TDbfDataSet;
class TEdit;
class TNtxDataSource;
}  // namespace kit

namespace shell {

// --- the register's operations on its tables ---------------------------------------

// One rights record of the template, field by field, without the operator's
// own fields (NICKOPER, PASSOPER).
using RightsRecord = std::vector<std::pair<QString, QVariant>>;

// Whether an operator other than the record `except` (0: none) has exactly
// `name`. The data set keeps its position and any edit in progress.
bool OperatorNameTaken(kit::TDbfDataSet* operat, const QString& name, uint32_t except = 0);

// The records of the rights table whose NICKOPER is exactly `name`, in
// NICKOPER order; the table is left scoped to that name.
std::vector<uint32_t> RightsRecords(kit::TDbfDataSet* operAbil, const QString& name);

// Every record of the open template, in its order.
std::vector<RightsRecord> ReadDefaultRights(kit::TDbfDataSet* nuovOperAbil);

// Appends a copy of each template record for the operator. False at the
// first record that could not be written (the kit has said why).
bool GiveRights(kit::TDbfDataSet* operAbil, const QString& name, const std::vector<RightsRecord>& rights);

// Moves the records (from RightsRecords of the old name) to the new name,
// each under its record lock, and clears the password copy older tables
// kept in them. False at the first refused lock.
bool MoveRights(kit::TDbfDataSet* operAbil, const std::vector<uint32_t>& records, const QString& oldName,
                const QString& newName);

// Deletes every rights record of `name`. False at the first refused lock.
bool DeleteRights(kit::TDbfDataSet* operAbil, const QString& name);

// --- the form ---------------------------------------------------------------------

class Operatori : public kit::TForm {
    Q_OBJECT
public:
    explicit Operatori(QWidget* owner = nullptr);
    ~Operatori() override;

    // The gate has been passed.
    bool lGateOpen() const { return gateOpen_; }

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    bool Edit1Exit(QObject* sender);
    bool Edit2Exit(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    void BtnNuovoClick(QObject* sender);
    void BtnEliminaClick(QObject* sender);
    void BtnModifiClick(QObject* sender);
    void BtnAbilClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    bool DBEdit18Exit(QObject* sender);
    void DBEdit18Change(QObject* sender);
    bool DBEdit20Exit(QObject* sender);
    void Checkbox1Change(QObject* sender);
    void IndietroClick(QObject* sender);
    void AvantiClick(QObject* sender);
    void UltimoClick(QObject* sender);
    void PrimoClick(QObject* sender);
    void ModificaClick(QObject* sender);
    void SalvaClick(QObject* sender);
    void AnnullaClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    void DbfOperatCreate(kit::TDbfDataSet* ds);
    void DbfOperAbilCreate(kit::TDbfDataSet* ds);
    void DbfNuovoOperCreate(kit::TDbfDataSet* ds);

    // The gate
    QLabel* oLabel1;
    kit::TEdit* oEdit1;
    QLabel* oLabel2;
    kit::TEdit* oEdit2;

    // "Elenco operatori"
    QGroupBox* oGroupBox3;
    kit::TDBBrowse* oDBBrowse1;
    kit::TButton* oBtnNuovo;
    kit::TButton* oBtnElimina;
    kit::TButton* oBtnModifi;
    kit::TButton* oBtnAbil;

    // "Parametri operatore selezionato"
    QGroupBox* oGroupBox2;
    kit::TDBEdit* oDBEdit18;  // NICKNAME
    // The password typed for the operator: never the stored one, which is a
    // hash. Left empty by "Modifica", the password stays as it is.
    kit::TEdit* oDBEdit20;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;

    // "Abilitazioni operatore"
    QGroupBox* oGroupBox1;
    kit::TDBEdit* oDBEdit1;  // NOMEMENU
    kit::TDBMemo* oDBMemo1;  // MEMOMENU
    kit::TCheckBox* oCheckbox1;
    std::array<kit::TDBEdit*, 16> aDBEditMenu{};       // NOMEMENU1..16
    std::array<kit::TDBCheckBox*, 16> aDBCheckMenu{};  // MENU1..16
    kit::TButton* oIndietro;
    kit::TButton* oAvanti;
    kit::TButton* oUltimo;
    kit::TButton* oPrimo;
    kit::TButton* oModifica;
    kit::TButton* oSalva;
    kit::TButton* oAnnulla;
    kit::TButton* oBtnEsci;

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfOperat;
    kit::TDbfDataSet* oDbfOperAbil;
    kit::TDbfDataSet* oDbfNuovoOper;

private:
    void openGate();
    QString currentName() const;
    void scopeRights();
    void setListButtons(bool on);
    void setNameEditsEnabled(bool on);
    void setRightsEditing(bool on);
    void backToList();

    QScrollArea* scroll_;
    QWidget* panel_;
    bool gateOpen_ = false;
    uint32_t editing_ = 0;  // the operator record "Modifica" is changing
    QString oldName_;       // its name when "Modifica" began
};

}  // namespace shell
