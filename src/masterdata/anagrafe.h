// The partner form: customers, suppliers and professionals listed by kind,
// their card, their destinations, and the partner list and card printed.
//
// The form holds Dati\ANAGRA.DBF exclusively while it is open: no other form
// anywhere reads or writes partners meanwhile. A new partner takes its code
// from the service record only when it is first saved, so a new partner
// abandoned with "Annulla" uses no number.
#pragma once

#include <QString>

#include "kit/form.h"
#include "masterdata/partners.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace kit {
class TButton;
class TSplitButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TNtxDataSource;
}  // namespace kit

namespace masterdata {

class Anagrafe : public kit::TForm {
    Q_OBJECT
public:
    explicit Anagrafe(QWidget* owner = nullptr);
    ~Anagrafe() override;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DbfAnagraCreate(kit::TDbfDataSet* sender);
    void DbfServizioCreate(kit::TDbfDataSet* sender);
    void DbfDeNeCreate(kit::TDbfDataSet* sender);
    void RadioTipoChange(QObject* sender);
    void ChkFiltriClick(QObject* sender);
    void BrowseDblClick(QObject* sender);
    void BtnNuovoClick(QObject* sender);
    void BtnModificaClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    void BtnEliminaClick(QObject* sender);
    void GetRagSocChange(QObject* sender);
    void GetRagSocEnter(QObject* sender);
    bool GetRagSocExit(QObject* sender);
    void BtnNuovaDestClick(QObject* sender);
    void BtnSalvaDestClick(QObject* sender);
    void BtnAnnullaDestClick(QObject* sender);
    void BtnCancellaDestClick(QObject* sender);
    void BtnModificaDestClick(QObject* sender);
    void GetNomeDestChange(QObject* sender);
    void ChkFiltroDestClick(QObject* sender);
    void MenuElencoClick(QObject* sender);
    void MenuSchedaClick(QObject* sender);
    bool BrowseDestKeyDown(QObject* sender, int nKey, int nFlags);

    // The kind shown, and the choice of another ("Clienti", "Fornitori",
    // "Professionisti" in the radio group).
    TipoAnagrafica tipo() const { return tipo_; }
    void ScegliTipo(TipoAnagrafica tipo);
    // Whether a partner is being entered or edited.
    bool inModifica() const { return editing_; }
    // Whether a destination cell is being edited in place.
    bool inModificaDestinazione() const;

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfDeNe;

    QGroupBox* oRadioTipo;
    QRadioButton* oRadioClienti;
    QRadioButton* oRadioFornitori;
    QRadioButton* oRadioProfessionisti;
    kit::TCheckBox* oChkFiltri;
    kit::TDBBrowse* oBrowse;
    QTabWidget* oTabAnagrafe;

    // "Scheda Anagrafica"
    QGroupBox* oGrpScheda;
    QGroupBox* oGrpSedeLegale;
    QGroupBox* oGrpSedeOperativa;
    kit::TEdit* oGetRagSoc;
    kit::TEdit* oGetTitolare;
    kit::TEdit* oGetVia;
    kit::TEdit* oGetNCiv;
    kit::TEdit* oGetCap;
    kit::TEdit* oGetLoc;
    kit::TEdit* oGetProv;
    kit::TEdit* oGetPIva;
    kit::TEdit* oGetCF;
    kit::TEdit* oGetTel;
    kit::TEdit* oGetFax;
    kit::TEdit* oGetCell;
    kit::TEdit* oGetEmail;
    kit::TEdit* oGetCodice;
    kit::TEdit* oGetContab;
    kit::TEdit* oGetVia1;
    kit::TEdit* oGetNCiv1;
    kit::TEdit* oGetCap1;
    kit::TEdit* oGetLoc1;
    kit::TEdit* oGetProv1;
    kit::TCheckBox* oChkAttiva;

    // "Altre sedi e destinazioni"
    QGroupBox* oGrpDestinazioni;
    kit::TDBBrowse* oBrowseDest;
    kit::TCheckBox* oChkFiltroDest;
    kit::TButton* oBtnNuovaDest;
    kit::TButton* oBtnCancellaDest;
    kit::TButton* oBtnModificaDest;
    QLabel* oLblNomeDest;
    QLabel* oLblIndDest;
    QLabel* oLblLocDest;
    kit::TEdit* oGetNomeDest;
    kit::TEdit* oGetIndDest;
    kit::TEdit* oGetLocDest;
    kit::TButton* oBtnSalvaDest;
    kit::TButton* oBtnAnnullaDest;

    // "Parametri cliente", "Parametri fornitore", "Parametri professionista"
    QGroupBox* oGrpParametri;
    QGroupBox* oGrpBanca;
    QGroupBox* oGrpFornitore;
    QGroupBox* oGrpProfessionista;
    kit::TComboBox* oCmbTipa;
    kit::TComboBox* oCmbRate;
    kit::TComboBox* oCmbCadenza;
    kit::TComboBox* oCmbTiese;
    kit::TCheckBox* oChkPrezDdt;
    kit::TCheckBox* oChkIvaArt;
    kit::TEdit* oGetIva;
    kit::TEdit* oGetSconto;
    kit::TEdit* oGetMaggiora;
    kit::TEdit* oGetBanca;
    kit::TEdit* oGetCC;
    kit::TEdit* oGetAbi;
    kit::TEdit* oGetCab;
    kit::TEdit* oGetIban;
    kit::TEdit* oGetAgente;
    kit::TEdit* oGetNsCodCli;
    kit::TEdit* oGetNAlbo;
    kit::TEdit* oGetDataAlbo;
    kit::TEdit* oGetProvAlbo;

    kit::TButton* oBtnNuovo;
    kit::TButton* oBtnElimina;
    kit::TButton* oBtnModifica;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;
    kit::TSplitButton* oBtnStampa;
    QAction* oMenuElenco;
    QAction* oMenuScheda;

private:
    QWidget* pageScheda();
    QWidget* pageDestinazioni();
    QWidget* pageParametri();
    QWidget* pageFornitore();
    QWidget* pageProfessionista();
    kit::TEdit* field(const QString& name, const QString& dbField, const QString& picture = {});
    void StatoVisualizza();
    void StatoModifica();
    // "Elimina" and "Modifica" only over a list with partners in it.
    void AggiornaPulsantiLista();
    void AggiornaSalva();
    void AggiornaPulsantiDest();
    void MostraNuovaDest(bool on);
    void AbilitaDest(bool on);
    void IniziaModificaDest();
    void TerminaModificaDest();
    void CaricaScelte();
    void stampa(const QString& key, const QString& templateName);

    QButtonGroup* tipoGroup_ = nullptr;
    TipoAnagrafica tipo_ = TipoAnagrafica::Clienti;
    bool editing_ = false;
    bool destBusy_ = false;  // a destination being entered or edited in place
    QString nameOnEnter_;
};

}  // namespace masterdata
