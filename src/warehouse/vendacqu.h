#pragma once
// The load/unload form "Gestione Carico Scarico": an article chosen by a
// double click in the list is unloaded to a recipient ("Vendita": the stock
// lowered, the movement journalled, a pending document row left for the
// recipient) or bought in without an order ("Acquisto").
//
// "Salva" of an unload stays off until the recipient's name names exactly
// one partner, so that the row never goes to the partner found last.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"

class QGroupBox;
class QLabel;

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

namespace warehouse {

class VendAcqu : public kit::TForm {
    Q_OBJECT
public:
    explicit VendAcqu(QWidget* owner = nullptr);
    ~VendAcqu() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void DBBrwMagazziDblClick(QObject* sender);
    void DBBrwMagazziChange(QObject* sender);
    kit::RowState DBBrwMagazziDrawRow(QObject* sender, uint32_t recno);
    void Checkbox1Change(QObject* sender);
    bool MaskEdit1Exit(QObject* sender);   // "Q.tà acquistata"
    void BtnSalvaAClick(QObject* sender);  // "Salva" of the load
    void BtnAnnullaVClick(QObject* sender);  // "Annulla" of the load
    bool Combobox1Exit(QObject* sender);   // "Destinatario"
    void Combobox1Change(QObject* sender);
    bool MaskEdit2Exit(QObject* sender);   // "Quantità" of the unload
    void BtnSalvaVClick(QObject* sender);  // "Salva" of the unload
    void BtnAnnuallaAClick(QObject* sender);  // "Annulla" of the unload

    // --- state
    long long COD_DEST = 0;  // the recipient last found by name

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxDdt;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDbfDataSet* oDbfRigheDdt;

    kit::TCheckBox* oCheckbox1;  // "Attiva Barra Filtri"
    kit::TDBBrowse* oDBBrwMagazzi;

    QGroupBox* oGrpScheda;  // "Scheda prodotto"
    kit::TEdit* oDBEditCodice;
    kit::TEdit* oDBEditPosizione;
    kit::TEdit* oDBEditCodiceFo;
    kit::TEdit* oDBEditDescri;
    kit::TMemo* oDBMemoDescriEst;
    QLabel* oImage1;
    kit::TEdit* oDBEditPrezzoL;
    kit::TEdit* oDBEditPrezzoA;
    kit::TEdit* oDBEditQtaDisp;

    QGroupBox* oGrpCarico;  // "Inserimento carico"
    kit::TMaskEdit* oMaskEdit1;
    kit::TDateEdit* oDateEdit1;
    kit::TButton* oBtnSalvaA;
    kit::TButton* oBtnAnnullaV;

    QGroupBox* oGrpScarico;  // "Inserimento scarico"
    kit::TComboBox* oCombobox1;
    kit::TMaskEdit* oMaskEdit2;
    kit::TDateEdit* oDateEdit2;
    kit::TButton* oBtnSalvaV;
    kit::TButton* oBtnAnnuallaA;

    kit::TButton* oBtnEsci;

private:
    void fillRecipients();
    // The partners whose name is exactly `name`; the code when there is one.
    int partnersNamed(const QString& name, long long* code);
    void showPicture();
    void backToList();
    xbase::Decimal quantityOf(kit::TMaskEdit* edit) const;
    QString chosenCode_;  // the article the operation was chosen on
};

}  // namespace warehouse
