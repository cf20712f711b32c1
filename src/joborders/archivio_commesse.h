// The job-order register "Gestione commesse di lavoro": the job orders listed
// by customer or number with the filter bar, the card of the current one
// with its site, people and forecast amounts, its three lists (rentals,
// kilometres, motorway tolls), and the list and card prints.
//
// Browse mode: the grid and the buttons under it; the card read only.
// Edit mode ("Nuova", "Modifica"): the card; only "Salva" and "Annulla"
// leave it. The number of a new job order is claimed at its first "Salva".
// A list opens only once its job order has a number: before the first save
// its rows would be charged to no job order.
#pragma once

#include <QString>
#include <array>

#include "kit/form.h"

class QAction;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kit {
class TButton;
class TSplitButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMemo;
class TNtxDataSource;
}  // namespace kit

namespace joborders {

class ArchivioCommesse : public kit::TForm {
    Q_OBJECT
public:
    explicit ArchivioCommesse(QWidget* owner = nullptr);
    ~ArchivioCommesse() override;

    // The three lists, in the order of their "..." buttons.
    enum Lista { kListaNoleggi = 0, kListaChilometri = 1, kListaAutostrada = 2 };

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DBElenCommChange(QObject* sender);
    void DBElenCommDblClick(QObject* sender);
    void ChkFiltriClick(QObject* sender);
    void BtnNuovaClick(QObject* sender);
    void BtnEliminaClick(QObject* sender);
    void BtnModificaClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    void ChkApertaClick(QObject* sender);
    void BtnListaClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    bool BrowseListaKeyDown(QObject* sender, int nKey, int nFlags);
    // A cell of a list stored or abandoned (the grid's post-edit event).
    void ListaCellaModificata(QObject* sender, qint64 wParam, qint64 lParam);
    void MenuNumeroClick(QObject* sender);
    void MenuClienteClick(QObject* sender);
    void BtnStampaSchedaClick(QObject* sender);

    // --- form methods
    void StatoVisualizza();
    void StatoModifica();
    void CommessaCorrente();  // opening steps 4 to 7 for the current job order
    void ColoraPulsante(int lista);
    void ApriLista(int lista);
    void ChiudiLista();
    bool AggiungiRiga(int lista);
    void FineModificaCella(int lista);
    long long NumeroCorrente() const;

    bool lDesignRep = false;
    bool lNuova = false;

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxCommesse;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfElenComm;
    std::array<kit::TDbfDataSet*, 3> oDbfLista{};  // Noleggi, Chilom, Autost

    kit::TCheckBox* oChkFiltri;  // "Attiva Barra Filtri"
    kit::TDBBrowse* oDBElenComm;
    kit::TButton* oBtnNuova;
    kit::TButton* oBtnElimina;
    kit::TButton* oBtnModifica;
    kit::TSplitButton* oBtnStampa;
    QAction* oMenuNumero;   // "Numero Commessa"
    QAction* oMenuCliente;  // "Cliente"

    QGroupBox* oGrpScheda;  // "Scheda commessa"
    kit::TComboBox* oCmbCliente;
    kit::TEdit* oGetNumero;
    kit::TMemo* oGetOggetto;
    kit::TCheckBox* oChkAperta;
    kit::TEdit* oGetData;
    kit::TEdit* oGetDataIn;
    kit::TEdit* oGetDataFi;
    kit::TEdit* oGetDataColl;
    QTabWidget* oTabCantiere;
    kit::TMemo* oGetNote;
    std::array<QPushButton*, 3> oBtnLista{};  // the "..." buttons
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;
    kit::TButton* oBtnStampaScheda;

    std::array<QGroupBox*, 3> oGrpLista{};  // "Noleggi", "Chilometri", "Pedaggi autostrada"
    std::array<kit::TDBBrowse*, 3> oBrowseLista{};
    std::array<kit::TButton*, 3> oBtnEsci{};

private:
    void stampaElenco(int order);
    bool editing_ = false;
    int listaAperta_ = -1;
    uint32_t rigaNuova_ = 0;  // the row appended by the arrow key, until a cell of it is stored
};

}  // namespace joborders
