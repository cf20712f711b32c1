#pragma once
// The article form "Gestione magazzino": the article list, one article at a
// time on its card, and the prints of the list, the inventory and the
// article's consumption card.
//
// The card does not lock the article while it is edited. "Salva" writes it
// through warehouse::SaveArticleCard: under the record lock, with the
// quantities read again, and with the hand correction of the available
// quantity journalled as a movement there and then. Leaving the field only
// announces the movement; "Annulla" leaves none.
//
// CONSUMO.DBF is held exclusively while the form is open and emptied at
// once: a second workstation's article form has no consumption card.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "masterdata/vatcodes.h"
#include "warehouse/stock.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QRadioButton;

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

namespace warehouse {

class Magazzino : public kit::TForm {
    Q_OBJECT
public:
    explicit Magazzino(QWidget* owner = nullptr);
    ~Magazzino() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void DBBrwMagazziChange(QObject* sender);
    void DBBrwMagazziDblClick(QObject* sender);
    kit::RowState DBBrwMagazziDrawRow(QObject* sender, uint32_t recno);
    void BtnBmp1Click(QObject* sender);  // "Nuovo"
    void BtnBmp2Click(QObject* sender);  // "Elimina"
    void BtnBmp3Click(QObject* sender);  // "Modifica"
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    void BtnBmp4Click(QObject* sender);  // the card's "Stampa"
    void MenuStampaItem1Click(QObject* sender);  // "Ordina per Codice"
    void MenuStampaItem2Click(QObject* sender);  // "Ordina per Descrizione"
    void MenuStampaItem3Click(QObject* sender);  // "Inventario"
    bool DBEdit1Exit(QObject* sender);
    void DBEdit1Change(QObject* sender);
    void DBEdit4Enter(QObject* sender);
    bool DBEdit4Exit(QObject* sender);
    void DBComboBox3Change(QObject* sender);
    void DBComboBox4Change(QObject* sender);
    void Image1Click(QObject* sender, int x, int y);
    void Image1RButtonDown(QObject* sender, int x, int y);
    void MenuEliminaFotoClick(QObject* sender);
    void Checkbox1Change(QObject* sender);

    // --- form methods
    void TastiOn();
    void TastiOff();
    void StampaMagaz(int nOrder);  // 1 by code, 2 by description
    void Acquisti();

    // --- state
    bool lNuovo = false;
    bool lDesignRep = false;
    QString cPathImm;
    masterdata::CodiciIva aCODIVA;

    // --- data
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfCatMer;
    kit::TDbfDataSet* oDbfConsumo;

    // --- controls
    kit::TDBBrowse* oDBBrwMagazzi;
    kit::TCheckBox* oCheckbox1;  // "Attiva Barra Filtri"
    kit::TButton* oBtnBmp1;
    kit::TButton* oBtnBmp2;
    kit::TButton* oBtnBmp3;
    kit::TSplitButton* oBtnStampa;  // split button with the print menu
    QMenu* oMenuStampa;
    QAction* oMenuStampaItem1;
    QAction* oMenuStampaItem2;
    QAction* oMenuStampaItem3;

    QGroupBox* oGrpScheda;  // "Scheda prodotto"
    kit::TEdit* oDBEdit1;   // CODICE
    kit::TEdit* oDBEdit2;   // CODICE_FO
    kit::TEdit* oDBEdit3;   // DESCRI
    kit::TMemo* oDBMemo1;   // DESCRI_EST
    kit::TCheckBox* oDBCheckCE;
    kit::TCheckBox* oDBCheckIMQ;
    kit::TCheckBox* oDBCheckRINA;
    kit::TCheckBox* oDBCheckENEC;
    kit::TCheckBox* oDBCheckAltro;
    kit::TEdit* oDBEditNorma;
    kit::TComboBox* oDBComboBox1;  // FORNITO
    kit::TEdit* oDBEditMarca;
    kit::TEdit* oDBEditPrezzoL;
    kit::TEdit* oDBEditPrezzoA;
    kit::TComboBox* oDBComboBox3;  // CATEGORIA
    kit::TEdit* oDBEditOrdStampa;  // ORD_DI_STA
    kit::TEdit* oDBEdit4;          // QTA_DISP
    kit::TEdit* oDBEditPreno;
    kit::TEdit* oDBEditAsseg;
    kit::TEdit* oDBEditOrdinato;
    kit::TEdit* oDBEditScorta;
    kit::TEdit* oDBEditMinOrd;
    kit::TEdit* oEditDaOrdinare;   // "Q.tà da ordinare", computed
    kit::TComboBox* oDBComboBox2;  // U_MIS
    kit::TEdit* oDBEditPosizione;
    kit::TComboBox* oDBComboBox4;  // IVA
    QLabel* oLblAliquota;          // the rate beside "IVA articolo:"
    kit::TEdit* oDBEditValore;
    QLabel* oImage1;
    kit::TEdit* oDBEditFoto;  // "File foto"
    QGroupBox* oRadioFoto;    // "Foto prodotto"
    QRadioButton* oRadioCategoria;
    QRadioButton* oRadioArticolo;
    QMenu* oMenuFoto;
    QAction* oMenuEliminaFoto;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;
    kit::TButton* oBtnBmp4;

    QGroupBox* oGrpElabora;  // "Elaborazione in corso"
    QProgressBar* oProgress1;
    QGroupBox* oGrpAcquisti;  // "Elaborazione acquisti e ventite"
    QLabel* oLblAcquisti1;
    QLabel* oLblAcquisti2;

private:
    QWidget* buildCard();
    void showQuantityToOrder();
    void showRate(const QString& code);
    void showPicture(const QString& path);
    void listMode();
    void enableListButtons(bool on);
    QStringList supplierNames();
    std::optional<long long> supplierCode(const QString& name);
    int chosenPictureSource() const;

    Quantities opened_;  // the quantities as the card showed them when opened
};

}  // namespace warehouse
