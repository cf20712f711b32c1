#pragma once
// The under-stock list "Materiali sotto scorta": read-only, in supplier
// order, every article whose stock less reservations plus orders is below
// its minimum stock, with what is missing; printed as the basis for the
// orders built by hand. Opened modally from the main window.

#include "kit/dbbrowse.h"
#include "kit/form.h"

class QAction;
class QGroupBox;

namespace common {
struct PrintRequest;
}

namespace kit {
class TCheckBox;
class TDBBrowse;
class TDbfDataSet;
class TMaskEdit;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace purchasing {

class Ordini : public kit::TForm {
    Q_OBJECT
public:
    explicit Ordini(QWidget* owner = nullptr);
    ~Ordini() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void FormShow(QObject* sender);
    void FormMessage(QObject* sender, qint64 wParam, qint64 lParam);
    void DBBrwMagazziChange(QObject* sender);
    kit::RowState DBBrwMagazziDrawRow(QObject* sender, uint32_t recno);
    void Checkbox1Change(QObject* sender);
    void MenuStampaItem1Click(QObject* sender);  // "Elenco articoli da ordinare"
    void MenuStampaItem2Click(QObject* sender);  // "Genera ordini"

    common::PrintRequest StampaElenco();

    bool lDesignRep = false;

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxOrdini;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfFornito;
    kit::TDbfDataSet* oDbfAzienda;
    kit::TDbfDataSet* oDbfElenOrd;
    kit::TDbfDataSet* oDbfRigOrd;
    kit::TDbfDataSet* oDbfServizio;

    kit::TCheckBox* oCheckbox1;  // "Attiva Barra Filtri"
    kit::TDBBrowse* oDBBrwMagazzi;
    QGroupBox* oGrpScheda;       // "Scheda prodotto"
    kit::TMaskEdit* oEdtDaOrdinare;  // "Q.tà da ordinare"
    kit::TSplitButton* oBtnStampa;
    QAction* oMenuStampaItem1;
    QAction* oMenuStampaItem2;
};

}  // namespace purchasing
