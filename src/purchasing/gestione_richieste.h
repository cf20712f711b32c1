#pragma once
// The fulfilment form "Gestione richieste": the open request rows with what
// can be handed out of stock for each, the fulfilment of one row, of one
// request or of everything allocated, and the grouped prints. Opened
// modally from the main window, on one workstation at a time; the work is
// done by the operations of purchasing/evasione.h.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "purchasing/evasione.h"

class QGroupBox;
class QLabel;
class QProgressBar;

namespace common {
struct PrintRequest;
}

namespace kit {
class SingleUserClaim;
class TButton;
class TCheckBox;
class TDBBrowse;
class TDbfDataSet;
class TMaskEdit;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace purchasing {

class Richieste : public kit::TForm {
    Q_OBJECT
public:
    explicit Richieste(QWidget* owner = nullptr);
    ~Richieste() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void FormShow(QObject* sender);
    void FormMessage(QObject* sender, qint64 wParam, qint64 lParam);
    bool FormClose(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    void DBBrowse1DblClick(QObject* sender);
    kit::RowState DBBrowse1DrawRow(QObject* sender, uint32_t recno);
    void Checkbox1Change(QObject* sender);
    void MenuSingolaVoceClick(QObject* sender);
    void MenuSingolaRichiestaClick(QObject* sender);
    void MenuTuttoClick(QObject* sender);
    bool MaskEdit5Exit(QObject* sender);
    void BtnConfClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    void MaskEdit1Enter(QObject* sender);
    bool MaskEdit1Exit(QObject* sender);
    void BtnConfTotClick(QObject* sender);
    void BtnAnnullaTotClick(QObject* sender);
    void StampaCodClick(QObject* sender);
    void StampaRichClick(QObject* sender);

    // --- the form's methods
    // The allocation of the open rows (cleared first); sets LEVADIB.
    void Evadibile();
    // Asks "D.d.t." or "Fattura" and fulfils `righe`, then back to browsing.
    void DDT_FATTURA(const std::vector<uint32_t>& righe, std::optional<xbase::Decimal> quantita = {});
    void GeneraRighe(Destinazione d, const std::vector<uint32_t>& righe, std::optional<xbase::Decimal> quantita);
    // The grouped print n (1 by article, 2 by request) over its two work
    // tables; STAMPA makes them, prints and removes them.
    void STAMPA(int n);
    common::PrintRequest StampaRichieste(int n, kit::TDbfDataSet* richOrd, kit::TDbfDataSet* richSum);
    void TastiOff();
    void TastiOn();

    // --- state
    bool lSingolaRiga = false;
    long long nN_Richiesta = 0;
    QString cRigaRichiesta;
    bool lDesignRep = false;
    bool LEVADIB = false;
    RisultatoEvasione oUltimaEvasione;  // what the last fulfilment did

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxDdt;
    kit::TNtxDataSource* oNtxRichieste;
    kit::TDbfDataSet* oDbfRicmat;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDbfDataSet* oDbfRigheDdt;

    kit::TCheckBox* oCheckbox1;  // "Attiva filtri"
    kit::TDBBrowse* oDBBrowse1;
    QGroupBox* oGrpScheda;       // "Scheda richiesta materiale"
    QLabel* oLblStato;           // "Non evadibile", ...
    QGroupBox* oGrpElabora;      // "Elaborazione in corso"
    QProgressBar* oProgressBar1;
    QLabel* oLblElaborato;
    kit::TSplitButton* oBtnEvasione;
    kit::TSplitButton* oBtnStampa;

    QGroupBox* oGrpSingola;      // "Evasione singola riga richiesta"
    kit::TMaskEdit* oMaskEdit5;
    kit::TButton* oBtnConf;
    kit::TButton* oBtnAnnulla;
    QGroupBox* oGrpTotale;       // "Evasione totale"
    kit::TButton* oBtnConfTot;
    kit::TButton* oBtnAnnullaTot;
    QGroupBox* oGrpNumero;       // "Inserire il n. richiesta"
    kit::TMaskEdit* oMaskEdit1;

private:
    TavoleEvasione tavole();
    void tornaAllaLista();
    void aggiornaStato();
    uint32_t rigaScelta_ = 0;  // the record of the row chosen for a single-row fulfilment
    std::unique_ptr<kit::SingleUserClaim> claim_;
};

}  // namespace purchasing
