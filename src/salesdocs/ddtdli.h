#pragma once
// "Gestione DDT e DLI": a customer's pending rows ticked and stamped as a new
// transport document (salesdocs::GeneraDocumento), or an empty header
// written to be filled in the archive (GeneraDocumentoVuoto). The service
// table is held exclusively while the form is open, so the numbers shown are
// the ones claimed.

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "salesdocs/trasporto.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDateEdit;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMaskEdit;
class TMemo;
class TNtxDataSource;
}  // namespace kit

namespace salesdocs {

class DDTDLI : public kit::TForm {
    Q_OBJECT
public:
    explicit DDTDLI(QWidget* owner = nullptr);
    ~DDTDLI() override;

    // Opens the archive on a document just written. Set by the main window
    // only for an operator who has the right to the archive; without it the
    // form does not offer to open it.
    std::function<void(long long numero)> ApriArchivio;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    void DBBrowse3Change(QObject* sender);
    void ComboTrasCuraChange(QObject* sender);
    void FolderPage5Show(QObject* sender);  // "Destinatario"
    void FolderPage6Show(QObject* sender);  // "Merce assegnata"
    QVariant DBBrowse2Column1GetData(QObject* sender, uint32_t recno);
    void DBBrowse2Column1DataClick(QObject* sender);
    void DBBrowse2Column1HeaderClick(QObject* sender);
    void RadioMenu1Change(QObject* sender);
    void Checkbox2Change(QObject* sender);  // filter bar
    void Checkbox3Change(QObject* sender);  // "Nessuna commessa"
    void Checkbox4Change(QObject* sender);  // "Solo con merce assegnata"
    void Combobox1Change(QObject* sender);  // job-order number
    void DateEdit1Enter(QObject* sender);
    void DateEdit1Change(QObject* sender);
    bool DateEdit1Exit(QObject* sender);
    void DateEdit2Enter(QObject* sender);
    void DateEdit2Change(QObject* sender);
    bool DateEdit2Exit(QObject* sender);
    void BtnGenDocClick(QObject* sender);
    void BtnVuotoClick(QObject* sender);

    // --- form data
    QString VETT_DOC;  // the chosen carrier; empty when none
    QString TIPO_DOC;  // "DDT" or "DLI" for the current customer
    bool lCambioData = false;
    QDate dVecchiaData;
    bool lDBRW2Col1Header = true;
    QString cFiltroDDT;
    long long nCommessa = 0;  // the current job order of the customer

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxDdt;
    kit::TNtxDataSource* oNtxCommesse;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfRagione;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfAspetto;
    kit::TDbfDataSet* oDbfCausale;
    kit::TDbfDataSet* oDbfCorrieri;
    kit::TDbfDataSet* oDbfRigheDdt;
    kit::TDbfDataSet* oDbfDdtdli;
    kit::TDbfDataSet* oDbfDene;
    kit::TDbfDataSet* oDbfElenComm;

    QTabWidget* oFolder1;  // "Destinatario", "Merce assegnata"
    QTabWidget* oFolder2;  // the document data
    kit::TCheckBox* oCheckbox2;
    kit::TCheckBox* oCheckbox4;
    kit::TDBBrowse* oDBBrowse1;  // customers
    kit::TDBBrowse* oDBBrowse4;  // destinations
    kit::TDBBrowse* oDBBrowse2;  // pending rows
    kit::TDBBrowse* oDBBrowse3;  // carriers
    QRadioButton* oRadio1;
    QRadioButton* oRadio2;
    kit::TButton* oBtnVuoto;
    kit::TButton* oBtnGenDoc;
    QLabel* oLblCliente2;
    QLabel* oLblDest2;
    kit::TComboBox* oComboPorto;
    kit::TComboBox* oComboColli;
    kit::TComboBox* oComboAspetto;
    kit::TComboBox* oComboCauTras;
    kit::TComboBox* oComboTrasCura;
    QGroupBox* oGrpDdt;
    QGroupBox* oGrpDli;
    kit::TMaskEdit* oNumDdt;
    kit::TMaskEdit* oNumDli;
    kit::TDateEdit* oDateEdit1;  // DDT date
    kit::TDateEdit* oDateEdit2;  // DLI date
    kit::TDateEdit* oDateTrasp;
    QTimeEdit* oOraTrasp;
    kit::TCheckBox* oCheckDatiTrasp;
    kit::TMemo* oMemoNote;
    kit::TCheckBox* oCheckbox3;
    QGroupBox* oGrpCommessa;
    kit::TComboBox* oCombobox1;
    QLabel* oLblOggetto;

    static constexpr int kPageNumero = 1;
    static constexpr int kPageVettore = 2;
    static constexpr int kPageMerce = 1;

private:
    long long currentCustomer() const;
    void refreshCustomerPage();
    void updatePendingTab();
    void applyCarrierRule();
    void loadJobOrders();
    void showNumbers();
    void restorePendingFilter();
    DatiTrasporto transportData() const;
    NuovoTrasporto newDocument(long long commessa) const;
    bool dateExit(kit::TDateEdit* edit, TipoDocumento tipo);
    QString currentCarrier() const;

    uint32_t lastCustomer_ = 0;
    std::vector<long long> customersWithRows_;
};

}  // namespace salesdocs
