#pragma once
// The request builder "Richiesta materie prime": an operator composes a
// working list of articles from the article grid, may save it under a name
// of his own, and sends it (purchasing::InviaRichiesta). Opened modally from
// the main window.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "purchasing/richieste.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenuBar;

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
class TEdit;
class TMaskEdit;
class TNtxDataSource;
}  // namespace kit

namespace purchasing {

class CreaRich : public kit::TForm {
    Q_OBJECT
public:
    explicit CreaRich(QWidget* owner = nullptr);
    ~CreaRich() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void MenuNuovaClick(QObject* sender);
    void MenuApriClick(QObject* sender);
    void MenuChiudiClick(QObject* sender);
    void Listbox1Click(QObject* sender);
    void Listbox1DblClick(QObject* sender);
    void DBBrwMagazziDblClick(QObject* sender);
    kit::RowState DBBrwMagazziDrawRow(QObject* sender, uint32_t recno);
    void Checkbox1Change(QObject* sender);
    void BtnCancClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    void BtnInviaClick(QObject* sender);

    // The print of the list just sent; StampaRichiesta is what STAMPA hands the report routine.
    void STAMPA();
    common::PrintRequest StampaRichiesta();
    void AGGIORNALISTA();

    // --- state
    QString cFileRichiesta;  // the saved list last picked
    bool lDesignRep = false;
    long long nRichiesta = 0;  // the request last sent
    Invio oInvio;              // and what it was sent with

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxRichieste;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfClienti;
    kit::TDbfDataSet* oDbfRicmat;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfRichiest = nullptr;  // the working list; none while no list is open

    QMenuBar* oMenuBar;
    QAction* oMenuNuova;
    QAction* oMenuApri;
    QAction* oMenuChiudi;

    kit::TCheckBox* oCheckbox1;  // "Attiva Barra Filtri"
    kit::TDBBrowse* oDBBrwMagazzi;
    QGroupBox* oGrpScheda;       // "Scheda prodotto"
    QListWidget* oListbox1;      // "Elenco liste salvate"

    QGroupBox* oGrpLista;        // "Lista materiale"
    kit::TDBBrowse* oDBBrwRichiest;
    kit::TButton* oBtnCanc;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnEsci;

    QGroupBox* oGrpInvio;        // "Invio richiesta"
    kit::TEdit* oEdtNumero;
    kit::TComboBox* oCombobox1;  // "Destinatario :"
    kit::TDateEdit* oDateEdit1;  // "Data richiesta :"
    kit::TButton* oBtnInvia;

private:
    // Opens `file` (a full path under Richieste) as the working list.
    bool openList(const QString& file);
    void closeList();
    void setListCaption();
    void setRowButtons(bool on);
    bool listHasRows();
    void fillCustomers();
    void showCounter();
};

}  // namespace purchasing
