// The attendance form "Gestione presenze": the entry page with the employee
// grid, the month calendar and the day panel (day mode) or the period
// entries (period mode); the summary page with the year planner; the page
// of job orders ticked to narrow what is shown and printed; the holiday
// page; and the attendance sheet in four modes.
//
// Day mode, view: the panel read-only when the day has a record, hidden
// otherwise. Editing (double click on the calendar): only "Conferma" and
// "Annulla" leave it. Period mode: the grid and the calendar disabled, the
// group "Periodo" shown.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <vector>

#include "kit/form.h"
#include "staff/presenze.h"
#include "staff/riepilogo.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace kit {
class TButton;
class TCheckBox;
class TDBBrowse;
class TDateEdit;
class TDbfDataSet;
class TEdit;
class TMaskEdit;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace staff {

class TCalendarioMese;
class TPlanner;

// A job order as the lists of the form show it.
struct VoceCommessa {
    long long numero = 0;
    bool aperta = false;
    QString cliente, cantiere, oggetto;
    bool selezionata = false;  // ticked on "Commesse selezionate"
};

class ModelloCommesse;

class Presenze : public kit::TForm {
    Q_OBJECT
public:
    explicit Presenze(QWidget* owner = nullptr);
    ~Presenze() override;

    // The pages, in order.
    enum Pagina { kInserimento = 0, kRiepilogo = 1, kCommesse = 2, kFestivita = 3 };

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DBDipendChange(QObject* sender);
    void ChkFiltriClick(QObject* sender);
    void FiltroNominativoChange(QObject* sender);
    void RadioGiornoClick(QObject* sender);
    void RadioPeriodoClick(QObject* sender);
    void CalendarioChange(QObject* sender);
    void CalendarioDblClick(QObject* sender);
    void BtnConfClick(QObject* sender);
    void BtnAnnClick(QObject* sender);
    void BtnRimborsoClick(QObject* sender);
    void CmbCommessaChange(QObject* sender);
    bool DataInizioExit(QObject* sender);
    bool DataFineExit(QObject* sender);
    void OreGiornoChange(QObject* sender);
    void OreLavoroChange(QObject* sender);
    void BtnFerieClick(QObject* sender);
    void BtnPermClick(QObject* sender);
    void BtnMalatClick(QObject* sender);
    void BtnLavClick(QObject* sender);
    void BtnCancellaClick(QObject* sender);
    void BtnPeriodoRimborsoClick(QObject* sender);
    void CmbCommessaPeriodoChange(QObject* sender);
    bool Folder1Changing(QObject* sender, int nPagina);
    void Planning1Click(const QDate& d);
    void BrowseCommesseClick(QObject* sender);
    void BrowseCommesseHeaderClick(int column);
    bool BrowseFestivitaKeyDown(QObject* sender, int nKey, int nFlags);
    void StampaPresenze(int nModo);

    // --- form methods
    void AggiornaMaschera(const QDate& d);
    void Giorno();
    void MonteOre();
    bool ControllaGiorni(const QDate& d);
    void Evidenzia(const QColor& sopra, const QColor& altri);
    void TastiOff(bool editing);
    void Festivi();
    QString FiltroCommesse();
    ValoriFoglio FiltroPresenze(int nModo);
    bool OrganizzaDati();

    // The job order shown in the day panel's list, 0 for "Nessuna".
    long long CommessaScelta() const;
    long long CommessaPeriodo() const;
    // The job orders ticked on "Commesse selezionate".
    QList<long long> CommesseSelezionate() const;
    // Where the sheet goes: the preview unless this changes the request (tests, exports).
    void setImpostaStampa(std::function<void(common::PrintRequest&)> f) { imposta_ = std::move(f); }

    QDate dData;
    bool lNuovoGiorno = false;
    bool lPresente = false;
    bool lDesignRep = false;
    bool lSetta = true;
    QString cFiltroCommesse;
    std::vector<VoceCommessa> aCommesse;  // every job order, open or closed, in number order

    kit::TNtxDataSource* oNtxDipend;
    kit::TNtxDataSource* oNtxCommesse;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfDipPres;
    kit::TDbfDataSet* oDbfDipend;
    kit::TDbfDataSet* oDbfFestivita;
    kit::TDbfDataSet* oDbfElenComm;
    kit::TDbfDataSet* oDbfRagione;

    QTabWidget* oFolder1;
    // --- "Inserimento presenze"
    kit::TCheckBox* oChkFiltri;  // "Attiva filtri"
    QLineEdit* oGetFiltroNominativo;
    kit::TDBBrowse* oDBDipend;
    QRadioButton* oRadGiorno;
    QRadioButton* oRadPeriodo;
    TCalendarioMese* oCalendario;
    QGroupBox* oGrpFoglio;  // "Periodo foglio presenze"
    kit::TDateEdit* oGetFoglioInizio;
    kit::TDateEdit* oGetFoglioFine;
    kit::TSplitButton* oBtnStampa;
    std::array<QAction*, 4> oMenuStampa{};

    QGroupBox* oGrpGiorno;  // the day panel
    std::vector<kit::TMaskEdit*> oGetOre;      // the fields of "Ore presenza" and "Ore assenza", bank included
    std::array<kit::TMaskEdit*, 4> oGetRimborso{};
    std::array<kit::TMaskEdit*, 4> oGetIndennita{};  // the standard allowances, read-only
    std::array<kit::TButton*, 4> oBtnRimborso{};
    QLabel* oSayRimborsoTotale;
    QLabel* oSayTotaleOre;
    kit::TEdit* oGetCodFisc;
    kit::TEdit* oGetData;
    kit::TMaskEdit* oGetCommessa;
    kit::TEdit* oGetAttivita;
    kit::TEdit* oGetNote;
    QComboBox* oCmbCommessa;  // "Selezione n. "
    std::array<QLabel*, 3> oSayCommessa{};  // customer, site, subject
    kit::TButton* oBtnConf;
    kit::TButton* oBtnAnn;

    QGroupBox* oGrpPeriodo;
    kit::TDateEdit* oGetDataInizio;
    kit::TDateEdit* oGetDataFine;
    kit::TButton* oBtnCancella;
    kit::TMaskEdit* oGetOreGiorno;
    kit::TButton* oBtnFerie;
    kit::TButton* oBtnPerm;
    kit::TButton* oBtnMalat;
    kit::TMaskEdit* oGetOreViaggio;
    kit::TMaskEdit* oGetOreLavoro;
    kit::TMaskEdit* oGetOreStraord;
    std::array<kit::TMaskEdit*, 4> oGetPeriodoRimborso{};
    std::array<kit::TMaskEdit*, 4> oGetPeriodoIndennita{};
    std::array<kit::TButton*, 4> oBtnPeriodoRimborso{};
    kit::TCheckBox* oChkSabati;
    kit::TCheckBox* oChkDomeniche;
    kit::TCheckBox* oChkFestivi;
    QComboBox* oCmbCommessaPeriodo;  // "N.comm.:"
    std::array<QLabel*, 3> oSayCommessaPeriodo{};
    kit::TButton* oBtnLav;  // "Inserire"

    // --- "Riepilogo presenze"
    TPlanner* oPlanning1;
    kit::TDBBrowse* oDBRiepilogo;
    // --- "Commesse selezionate"
    kit::TCheckBox* oChkFiltriCommesse;
    QLineEdit* oGetFiltroCommesse;
    QTableView* oBrowseCommesse;
    ModelloCommesse* oModelloCommesse;
    // --- "Festività"
    kit::TDBBrowse* oDBFestivita;

private:
    void caricaCommesse();
    void riempiListaCommesse(QComboBox* cmb, long long extra);
    void mostraCommessa(QComboBox* cmb, const std::array<QLabel*, 3>& say);
    void mostraCommesseSelezionate();
    void mostraIndennita();
    void mostraTotali(const Somme& s);
    void periodoInserito(const Periodo& p);
    void limitaAlDipendente();
    Periodo periodoDiLavoro() const;
    std::function<void(common::PrintRequest&)> imposta_;
    int annoRiepilogo_ = QDate::currentDate().year();
    bool editing_ = false;
    bool periodo_ = false;
    int paginaCorrente_ = kInserimento;
};

}  // namespace staff
