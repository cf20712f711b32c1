// "Gestione anagrafe dipendenti": the employees in tax-code order with the
// filter bar, the card of the current one on six pages (personal and bank
// data with the photo, the identity and tax card images, the three lists of
// issued equipment, the rates and allowances), the dossier choices, and the
// list, card and dossier prints. From here the kit tables and the scanning
// form are opened.
//
// View mode: the grid and "Nuovo", "Elimina", "Modifica", "Stampa". New
// mode: the personal fields and images; the lists and rates wait for the
// saved record. Edit mode: everything but the grid and the record buttons.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

#include "common/printreport.h"
#include "kit/form.h"
#include "staff/dipendenti.h"

class QAction;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace kit {
class TButton;
class TCheckBox;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace staff {

class AnagrafeDipend : public kit::TForm {
    Q_OBJECT
public:
    explicit AnagrafeDipend(QWidget* owner = nullptr);
    ~AnagrafeDipend() override;

    // The pages, in order.
    enum Pagina { kAnagrafica = 0, kCiCf = 1, kAttrezzi = 2, kDpi = 3, kStrumenti = 4, kTariffe = 5 };
    // The five images, in the order of their fields.
    enum Immagine { kFoto = 0, kInternoCi = 1, kEsternoCi = 2, kFronteCf = 3, kRetroCf = 4 };
    // The dossier boxes, in the order of [Dossier]; the first ten make AQUALEDOC.
    static constexpr int kDocumentiFirmati = 10;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DBDipendChange(QObject* sender);
    void ChkFiltriClick(QObject* sender);
    void BtnNuovoClick(QObject* sender);
    void BtnEliminaClick(QObject* sender);
    void BtnModificaClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    void NomeChange(QObject* sender);
    bool DBMaskEdit5Exit(QObject* sender);
    void ImmagineClick(QObject* sender);
    void BtnTariffeOrarieClick(QObject* sender);
    void BtnTariffeGiornaliereClick(QObject* sender);
    void BtnCaricaClick(QObject* sender);
    void BtnCancellaDotClick(QObject* sender);
    bool BrowseDotKeyDown(QObject* sender, int nKey, int nFlags);
    void DotCellaModificata(QObject* sender, qint64 wParam, qint64 lParam);
    void BtnDotazioniClick(QObject* sender);
    void BtnScansionaClick(QObject* sender);
    void BtnSelezionaDocClick(QObject* sender);
    void ChkFirmatiClick(QObject* sender);
    void StampaElencoClick(QObject* sender);
    void StampaSchedaClick(QObject* sender);
    void PopupStampaItem3Click(QObject* sender);

    // --- form methods
    void CaricaDotazioni(bool attrezzi, bool dpi, bool strumenti);
    void FiltroDipendenti(int n);
    // Prints the signed documents alone; with "Genera PDF", whether the PDF was written.
    bool StampaImmagini(const QStringList& files);
    void Disabilita();  // view mode
    void TASTIOFF();
    void DipendenteCorrente();  // Cartella, cNomePDF, the lists and the images of the current employee
    void MostraImmagini();

    QString CodiceCorrente() const;
    // The dossier PDF of today: Cartella\<cNomePDF><ddmmyyyy>.pdf.
    QString FileDossier(const QDate& oggi) const;

    // --- state
    bool lNuovo = false;
    bool lModifica = false;
    QString cCognomeNome;
    QStringList aSelect;
    bool lDesignRep = false;
    bool lSalvaCambiamenti = true;
    QString Cartella;
    QString cNomePDF;
    // Where the prints go: the preview, or only the PDF (tests).
    common::PrintOutput nUscita = common::PrintOutput::Preview;

    kit::TNtxDataSource* oNtxDipend;
    kit::TNtxDataSource* oNtxTracciati;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfDipend;
    std::array<kit::TDbfDataSet*, 3> oDbfDot{};  // ATTREZZI_DIP, DPI_DIP, STRUME_DIP
    kit::TDbfDataSet* oDbfDipPres;
    std::array<kit::TDbfDataSet*, 3> oDbfKit{};  // DOT_ATT, DOT_DPI, DOT_STR
    kit::TDbfDataSet* oDbfRagione;

    kit::TCheckBox* oChkFiltri;
    kit::TDBBrowse* oDBDipend;
    QGroupBox* oGrpDocumenti;
    std::array<kit::TCheckBox*, 11> oChkDoc{};
    kit::TEdit* oGetDataDoc;
    kit::TSplitButton* oBtnStampa;
    QAction* oMenuElenco;
    QAction* oMenuScheda;
    QAction* oMenuDossier;
    kit::TCheckBox* oChkPdf;
    kit::TButton* oBtnDotazioni;
    kit::TButton* oBtnScansiona;
    kit::TButton* oBtnSelezionaDoc;

    QTabWidget* oFolder;
    QList<QWidget*> aCampiAnagrafica;  // the fields of "Anagrafica" but the employee code
    kit::TEdit* oGetCognome;
    kit::TEdit* oGetNome;
    kit::TEdit* oGetCodFisc;  // DBMaskEdit5
    kit::TEdit* oGetCodiceDi;
    std::array<QLabel*, 5> oImmagine{};
    std::array<kit::TEdit*, 4> oGetPercorso{};  // the card images' stored paths
    std::array<kit::TDBBrowse*, 3> oBrowseDot{};
    std::array<kit::TButton*, 3> oBtnCarica{};
    std::array<kit::TButton*, 3> oBtnCancellaDot{};
    QGroupBox* oGrpTariffeOrarie;
    QGroupBox* oGrpTariffeGiornaliere;
    std::array<kit::TEdit*, 10> oGetStandard{};  // [TARIFFE] values, in their order
    kit::TButton* oBtnTariffeOrarie;
    kit::TButton* oBtnTariffeGiornaliere;
    kit::TButton* oBtnNuovo;
    kit::TButton* oBtnElimina;
    kit::TButton* oBtnModifica;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;

private:
    bool inModifica() const { return lNuovo || lModifica; }
    void modoModifica();
    void esportaDossier(const QString& file, bool exported);
    bool aggiungiRigaDot(int lista);
    std::array<uint32_t, 3> rigaNuova_{};
};

}  // namespace staff
