#pragma once
// The supplier order builder "Creazione ordini a fornitore": the operator
// picks a supplier, builds a working list of its articles with the proposed
// quantities, and sends it (purchasing::InviaOrdine), which prints the order
// and on request exports, opens or mails its PDF. Opened modally from the
// main window.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "purchasing/ordini.h"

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

class CreaOrd : public kit::TForm {
    Q_OBJECT
public:
    explicit CreaOrd(QWidget* owner = nullptr);
    ~CreaOrd() override;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void Combobox1Change(QObject* sender);
    void Checkbox2Change(QObject* sender);  // "Solo articoli da ordinare"
    void Checkbox1Change(QObject* sender);  // "Attiva Barra Filtri"
    void DBBrwMagazziChange(QObject* sender);
    void DBBrwMagazziDblClick(QObject* sender);
    kit::RowState DBBrwMagazziDrawRow(QObject* sender, uint32_t recno);
    void MenuNuovoClick(QObject* sender);
    void MenuApriClick(QObject* sender);
    void MenuChiudiClick(QObject* sender);
    void Listbox1Click(QObject* sender);
    void Listbox1DblClick(QObject* sender);
    void BtnCancClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    void BtnInviaClick(QObject* sender);

    // The print of the order just sent, as STAMPA hands it to the report routine.
    void STAMPA();
    common::PrintRequest StampaOrdine();
    void AGGIORNALISTA();

    // --- state
    bool lDesignRep = false;
    QString cMailBody;
    QString CCOD_FORN;        // the chosen supplier's code as digits
    long long nOrdine = 0;    // the order last sent
    InvioOrdine oInvio;       // and what it was sent with

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxOrdini;
    kit::TDbfDataSet* oDbfAzienda;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfFornito;
    kit::TDbfDataSet* oDbfElenOrd;
    kit::TDbfDataSet* oDbfRigOrd;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfOrdine = nullptr;  // the working list; none while no list is open

    QMenuBar* oMenuBar;
    QAction* oMenuNuovo;
    QAction* oMenuApri;
    QAction* oMenuChiudi;

    QGroupBox* oGrpFornitore;    // "Selezione fornitore"
    kit::TEdit* oEdtNumero;      // "N. ordine :"
    kit::TComboBox* oCombobox1;  // "Fornitore :"
    kit::TEdit* oEdtCodCli;      // "Ns. Codice cliente :"
    kit::TEdit* oEdtAgente;      // "Nominativo agente :"
    QGroupBox* oGrpListe;        // "Lista ordini salvati"
    QListWidget* oListbox1;
    kit::TCheckBox* oCheckbox2;  // "Solo articoli da ordinare"
    kit::TCheckBox* oCheckbox1;  // "Attiva Barra Filtri"
    kit::TDBBrowse* oDBBrwMagazzi;
    QGroupBox* oGrpScheda;       // "Scheda prodotto"
    kit::TMaskEdit* oEdtDaOrdinare;  // "Q.tà da ordinare"
    QLabel* oImage1;

    QGroupBox* oGrpLista;        // "Lista materiale"
    kit::TDBBrowse* oDBBrwOrdine;
    kit::TDateEdit* oDateEdit1;  // "Data ordine :"
    kit::TButton* oBtnCanc;
    kit::TButton* oBtnEsci;
    kit::TButton* oBtnInvia;
    kit::TCheckBox* oCheckbox3;  // "Anteprima"
    kit::TCheckBox* oCheckbox4;  // "Genera PDF"
    kit::TComboBox* oCombobox2;  // "N. copie :"
    kit::TEdit* oEdtNota;        // "Nota ordine :"
    kit::TEdit* oEdtDestina;     // "Indirizzo spedizione:"

private:
    bool openList(const QString& file);
    void closeList();
    void setListCaption();
    void setRowButtons(bool on);
    bool listHasRows();
    void limitArticles();
    void showCounter();
    long long codiceFornitore() const;
    QString fileLista_;  // the working list's file name
};

}  // namespace purchasing
