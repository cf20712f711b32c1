// The invoice form "Gestione Fatture": a customer chosen, its rows to
// invoice listed, and a deferred invoice generated from all of them; or an
// empty direct invoice or credit note, then opened in the archive.
//
// The service table is held exclusively while the form is open, so that
// one workstation at a time numbers invoices; without it (another
// workstation holds it) nothing can be generated.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "kit/form.h"
#include "masterdata/vatcodes.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDateEdit;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMemo;
class TNtxDataSource;
}  // namespace kit

namespace salesdocs {

struct ArchiviFatture;

class Fatture : public kit::TForm {
    Q_OBJECT
public:
    explicit Fatture(QWidget* owner = nullptr);
    ~Fatture() override;

    // Whether the operator may open the invoice archive (its menu item's
    // right); unset: not offered. The shell sets it.
    std::function<bool()> archivioConsentito;
    // Opens the archive on a new empty document; unset: the archive is
    // opened owned by this form's owner.
    std::function<void(long long numero, bool notaCredito)> apriArchivio;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    void DBBrowse3Change(QObject* sender);
    void ComboTrasCuraChange(QObject* sender);
    void RadioMenu1Change(QObject* sender);
    void Checkbox2Change(QObject* sender);  // "Attiva barra filtro"
    void Checkbox3Change(QObject* sender);  // "Nessuna commessa"
    void Checkbox4Change(QObject* sender);  // "Solo con merce consegnata"
    void Combobox1Change(QObject* sender);  // job-order number
    void DateEdit1Enter(QObject* sender);
    void DateEdit1Change(QObject* sender);
    bool DateEdit1Exit(QObject* sender);
    void DateEdit2Enter(QObject* sender);
    void DateEdit2Change(QObject* sender);
    bool DateEdit2Exit(QObject* sender);
    void BtnGenDocClick(QObject* sender);
    void BtnVuotoClick(QObject* sender);
    // "Data 1° rata:" for date `d`.
    void UltimoGiornoMese(const QDate& d);

    ArchiviFatture archivi() const;
    long long ClienteCorrente() const;
    int RigheDaFatturare() const;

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
    kit::TDbfDataSet* oDbfDeNe;
    kit::TDbfDataSet* oDbfElenComm;

    QTabWidget* oFolderSu;
    QTabWidget* oFolderGiu;
    kit::TCheckBox* oCheckbox2;
    kit::TCheckBox* oCheckbox4;
    kit::TDBBrowse* oDBBrowse1;  // customers
    kit::TDBBrowse* oDBBrowse4;  // destinations
    kit::TDBBrowse* oDBBrowse2;  // rows to invoice
    kit::TDBBrowse* oDBBrowse3;  // carriers
    QRadioButton* oRadio1;
    QRadioButton* oRadio2;
    QRadioButton* oRadio3;
    kit::TButton* oBtnVuoto;
    kit::TButton* oBtnGenDoc;
    QLabel* oLabelCliente;
    QLabel* oLabelDestinazione;
    kit::TComboBox* oComboPorto;
    kit::TComboBox* oComboColli;
    kit::TComboBox* oComboAspetto;
    kit::TComboBox* oComboCausale;
    kit::TComboBox* oComboTrasCura;
    kit::TEdit* oEditNumFatt;
    kit::TDateEdit* oDateEdit1;
    QGroupBox* oGrpPagamento;
    kit::TEdit* oEditTipoPag;
    kit::TEdit* oEditRate;
    kit::TEdit* oEditCadenza;
    kit::TEdit* oEditPrimaRata;
    kit::TEdit* oEditNumNc;
    kit::TDateEdit* oDateEdit2;
    QWidget* oBoxTrasporto;
    kit::TDateEdit* oDateTrasporto;
    QTimeEdit* oOraTrasporto;
    kit::TCheckBox* oCheckStampaTrasporto;
    kit::TMemo* oMemoNote;
    kit::TCheckBox* oCheckbox3;
    QGroupBox* oGrpCommessa;
    kit::TComboBox* oCombobox1;
    kit::TMemo* oMemoOggettoComm;

    // --- form data
    QString VETT_DOC;
    bool lCambioData_FT = false;
    QDate dVecchiaData_FT;
    bool lCambioData_NC = false;
    QDate dVecchiaData_NC;
    masterdata::CodiciIva aCODIVA;

private:
    void aggiornaScheda();
    void caricaCommesse();
    void regolaVettore();
    void fillList(kit::TComboBox* combo, kit::TDbfDataSet* ds, const QString& field);
    QDate dataServizio(const QString& field) const;
    long long clienteMostrato_ = -1;
};

}  // namespace salesdocs
