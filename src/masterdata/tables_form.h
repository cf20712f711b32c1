#pragma once
// The lookup tables form: appearance of goods, transport reasons, carriers,
// payment types, VAT exemptions, labour types with the reference hourly
// price, goods categories, and the rates of the four VAT codes. Every list
// is edited in place and each change is written at once.

#include <QString>

#include "kit/form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;

namespace kit {
class TButton;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMaskEdit;
class TNtxDataSource;
}  // namespace kit

namespace masterdata {

class Tabelle : public kit::TForm {
    Q_OBJECT
public:
    explicit Tabelle(QWidget* owner = nullptr);
    ~Tabelle() override;

    // The pages, in their order.
    enum Pagina { pAspetto, pCausale, pVettori, pTipa, pTiese, pManoOpera, pCategorie, pIva };

    // --- events
    void DbfAspettoCreate(kit::TDbfDataSet* ds);
    void DbfCausaleCreate(kit::TDbfDataSet* ds);
    void DbfCorrieriCreate(kit::TDbfDataSet* ds);
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void TabControl1Change(QObject* sender);
    // The six lists edited in place.
    void BtnNuovoAspettoClick(QObject* sender);
    void BtnEliminaAspettoClick(QObject* sender);
    void BtnModificaAspettoClick(QObject* sender);
    void BtnNuovoCausaleClick(QObject* sender);
    void BtnEliminaCausaleClick(QObject* sender);
    void BtnModificaCausaleClick(QObject* sender);
    void BtnNuovoTipaClick(QObject* sender);
    void BtnEliminaTipaClick(QObject* sender);
    void BtnModificaTipaClick(QObject* sender);
    void BtnNuovoTieseClick(QObject* sender);
    void BtnEliminaTieseClick(QObject* sender);
    void BtnModificaTieseClick(QObject* sender);
    void BtnNuovoMOClick(QObject* sender);
    void BtnEliminaMOClick(QObject* sender);
    void BtnModificaMOClick(QObject* sender);
    void BtnNuovoCatClick(QObject* sender);
    void BtnEliminaCatClick(QObject* sender);
    void BtnModificaCatClick(QObject* sender);
    void ChkFiltriCatChange(QObject* sender);
    // Pictures of labour types and categories.
    void DBBrowseMOChange(QObject* sender);
    void DBBrowseCatChange(QObject* sender);
    void ImgMOLButtonDown(QObject* sender, int x, int y);
    void ImgMORButtonDown(QObject* sender, int x, int y);
    void ImgCatLButtonDown(QObject* sender, int x, int y);
    void ImgCatRButtonDown(QObject* sender, int x, int y);
    void EliminaFotoMOClick(QObject* sender);
    void EliminaFotoCatClick(QObject* sender);
    // The reference hourly labour price.
    void EdtMoRifEnter(QObject* sender);
    bool EdtMoRifExit(QObject* sender);
    // Carriers.
    void BtnNuovoVettClick(QObject* sender);
    void BtnEliminaVettClick(QObject* sender);
    void BtnModificaVettClick(QObject* sender);
    void DBBrowseVettDblClick(QObject* sender);
    void BtnSalvaVettClick(QObject* sender);
    void BtnAnnullaVettClick(QObject* sender);
    void EdtRagSocVettChange(QObject* sender);
    // VAT rates.
    void BtnModificaIvaClick(QObject* sender);
    void BtnSalvaIvaClick(QObject* sender);
    void BtnForzaIvaClick(QObject* sender);

    // A new carrier is being entered: the form may not be closed.
    bool lNuovoVettore() const { return lNuovoVettore_; }

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfAspetto;
    kit::TDbfDataSet* oDbfCausale;
    kit::TDbfDataSet* oDbfCorrieri;
    kit::TDbfDataSet* oDbfTipa;
    kit::TDbfDataSet* oDbfTiese;
    kit::TDbfDataSet* oDbfTipi_MO;
    kit::TDbfDataSet* oDbfCatMer;
    kit::TDbfDataSet* oDbfIva;
    kit::TDbfDataSet* oDbfServizio;

    QTabWidget* oTabControl1;

    // One list page: its grid and its three buttons.
    struct Lista {
        kit::TDBBrowse* oBrowse = nullptr;
        kit::TButton* oBtnNuovo = nullptr;
        kit::TButton* oBtnElimina = nullptr;
        kit::TButton* oBtnModifica = nullptr;
    };
    Lista oListaAspetto, oListaCausale, oListaTipa, oListaTiese, oListaMO, oListaCat;
    QCheckBox* oChkFiltriCat;
    QLabel* oImgMO;
    QLabel* oImgCat;
    QMenu* oMenuFotoMO;
    QMenu* oMenuFotoCat;
    kit::TMaskEdit* oEdtMoRif;

    Lista oListaVett;
    QGroupBox* oGrpVettore;
    kit::TEdit* oEdtRagSocVett;
    kit::TEdit* oEdtTitolaVett;
    kit::TEdit* oEdtViaVett;
    kit::TEdit* oEdtNCivVett;
    kit::TEdit* oEdtCapVett;
    kit::TEdit* oEdtLocVett;
    kit::TEdit* oEdtProvVett;
    kit::TButton* oBtnSalvaVett;
    kit::TButton* oBtnAnnullaVett;

    QGroupBox* oGrpIva;
    kit::TEdit* oEdtCodIva[4];
    kit::TMaskEdit* oEdtValIva[4];
    kit::TButton* oBtnModificaIva;
    kit::TButton* oBtnSalvaIva;
    kit::TButton* oBtnForzaIva;

private:
    QWidget* listPage(Lista& l, kit::TDbfDataSet* ds, const QString& name);
    QWidget* carrierPage();
    QWidget* labourPage();
    QWidget* categoryPage();
    QWidget* vatPage();
    void openTable(kit::TDbfDataSet* ds);
    // The list's three buttons off while a cell of `columns` is edited in place (empty: every column).
    void guardEdits(Lista& l, const QList<int>& columns = {});
    void nuovo(Lista& l);
    void elimina(Lista& l);
    void modifica(Lista& l);
    void showPicture(QLabel* box, kit::TDbfDataSet* ds);
    void choosePicture(QLabel* box, kit::TDbfDataSet* ds);
    void writePicture(QLabel* box, kit::TDbfDataSet* ds, const QString& path);
    void startCarrier(bool isNew);
    void endCarrier();
    void setVatEditing(bool on);

    bool lNuovoVettore_ = false;
    bool lVettoreInModifica_ = false;
    bool lIvaInModifica_ = false;
    int previousPage_ = 0;
    bool turningBack_ = false;
};

}  // namespace masterdata
