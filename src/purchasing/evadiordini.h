#pragma once
// Goods receipt "Evasione ordini": the order rows of one supplier coloured
// by what has arrived; a double click on a row starts its receipt
// (purchasing::RiceviRiga), bound to that row until "Conferma" or
// "Annulla". Also prints the state of the orders. Opened modally from the
// main window.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "xbase/decimal.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace common {
struct PrintRequest;
}

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDateEdit;
class TDBBrowse;
class TDbfDataSet;
class TMaskEdit;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace purchasing {

class EvadiOrdini : public kit::TForm {
    Q_OBJECT
public:
    explicit EvadiOrdini(QWidget* owner = nullptr);
    ~EvadiOrdini() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void Combobox1Change(QObject* sender);
    void RadioMenu1Change(QObject* sender);
    void Checkbox1Change(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    void DBBrowse1DblClick(QObject* sender);
    kit::RowState DBBrowse1DrawRow(QObject* sender, uint32_t recno);
    bool MaskEdit1Exit(QObject* sender);
    void MaskEdit1Change(QObject* sender);
    void BtnConfClick(QObject* sender);
    void BtnAnnClick(QObject* sender);
    void MenuStampaItem1Click(QObject* sender);  // "Fornitore selezionato"
    void MenuStampaItem2Click(QObject* sender);  // "Tutti fornitori"

    // The state prints; what the items hand the report routine.
    common::PrintRequest StampaStato(bool tutti);

    // --- state
    bool lDesignRep = false;
    uint32_t nRigaRicevuta = 0;  // the row being received (record number); 0 while browsing

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxOrdini;
    kit::TDbfDataSet* oDbfRigOrd;
    kit::TDbfDataSet* oDbfFornito;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDbfDataSet* oDbfElenOrd;

    kit::TComboBox* oCombobox1;      // "Seleziona fornitore :"
    QButtonGroup* oRadioMenu1;       // "Tutti", "Solo inevasi", "Solo parziali", "Inevasi e parziali"
    kit::TCheckBox* oCheckbox1;      // "Attiva filtri"
    kit::TDBBrowse* oDBBrowse1;
    QGroupBox* oGrpDettaglio;        // "Dettaglio riga ordine"
    kit::TMaskEdit* oMaskEdit1;      // "Inserire quantità :"
    kit::TDateEdit* oDateEdit1;      // "Data carico :"
    kit::TButton* oBtnConf;
    kit::TButton* oBtnAnn;
    kit::TSplitButton* oBtnStampa;
    QAction* oMenuStampaItem1;
    QAction* oMenuStampaItem2;

private:
    void limitRows();
    void applyState();
    void endReceipt();
    xbase::Decimal remaining(uint32_t recno) const;
    xbase::Decimal typed() const;
    void updateConfirm();
};

}  // namespace purchasing
