#pragma once
// "Gestione Stampa DDT DLI", the archive of transport documents: headers
// filtered by printed state and kind, the rows of the current document, the
// transport data edited in the grid, the destination changed, rows added
// (from stock through "Nuova riga da magazzino", or as extra rows),
// re-quantified and deleted with their stock effects, rows marked to
// invoice, documents selected and printed. Every change goes through the
// operations of salesdocs/trasporto.h.

#include <QString>
#include <functional>
#include <map>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "salesdocs/trasporto.h"
#include "xbase/decimal.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMaskEdit;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace salesdocs {

class StampaDDTDLI : public kit::TForm {
    Q_OBJECT
public:
    explicit StampaDDTDLI(QWidget* owner = nullptr);
    ~StampaDDTDLI() override;

    // Puts the archive on document `numero` (after an empty header was written).
    bool VaiADocumento(long long numero);

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void SettaFiltro();
    void TastiOn();
    void TastiOff();
    void DBBrowse5Change(QObject* sender);
    void DBBrowse5Enter(QObject* sender);
    void DBBrowse5RClick(QObject* sender);
    void DBBrowse5Column1DataClick(QObject* sender);
    QVariant DBBrowse5Column1GetData(QObject* sender, uint32_t recno);
    void DBBrowse5Column9PostEdit(QObject* sender);   // "Trasporto a cura.."
    void DBBrowse5Column10PostEdit(QObject* sender);  // "Vettore"
    void DBBrowse6Enter(QObject* sender);
    void DBBrowse6Change(QObject* sender);
    kit::RowState DBBrowse6DrawRow(QObject* sender, uint32_t recno);
    void DBBrowse6PostEdit(QObject* sender);
    void DBBrowse6Column2DataClick(QObject* sender);
    QVariant DBBrowse6Column2GetData(QObject* sender, uint32_t recno);
    void DBBrowse6Column5PreEdit(QObject* sender);   // the quantity at the start of the editing
    void DBBrowse6Column5PostEdit(QObject* sender);
    void BtnDestClick(QObject* sender);
    void DBBrowse7DblClick(QObject* sender);
    bool DBBrowse7KeyDown(QObject* sender, int nKey, int nFlags);
    void BtnCancRigaClick(QObject* sender);
    void MenuAggMagClick(QObject* sender);
    void MenuVoceExtraClick(QObject* sender);
    void BtnStampaClick(QObject* sender);
    void ViewPDFClick(QObject* sender);
    void ChkDDTChange(QObject* sender);
    void ChkDLIChange(QObject* sender);
    void RadioMenu1Change(QObject* sender);
    void Checkbox1Click(QObject* sender);
    void Message1025(QObject* sender, qint64 column, qint64);

    // The print of one document, the current header: a seam the tests and
    // the print jobs fill; true when it was really printed.
    std::function<bool(StampaDDTDLI& form, int copie)> StampaDocumentoCorrente;

    // --- form data
    bool lDBRW5Col1Header = true;
    xbase::Decimal nQta_Inizio;
    std::map<long long, QString> aDest;

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxDdt;
    kit::TDbfDataSet* oDbfDdtdli;
    kit::TDbfDataSet* oDbfRigheDdt;
    kit::TDbfDataSet* oDbfRagione;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfDene;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDbfDataSet* oDbfCorrieri;
    kit::TDbfDataSet* oDbfAspetto;
    kit::TDbfDataSet* oDbfCausale;

    kit::TDBBrowse* oDBBrowse5;  // headers
    kit::TDBBrowse* oDBBrowse6;  // rows
    kit::TDBBrowse* oDBBrowse7;  // the customer's destinations
    kit::TCheckBox* oChkDDT;
    kit::TCheckBox* oChkDLI;
    kit::TCheckBox* oCheckbox1;
    QRadioButton* oRadioDaStampare;
    QRadioButton* oRadioStampati;
    QLabel* oLblRighe;
    kit::TButton* oBtnCancRiga;
    kit::TButton* oBtnDest;
    kit::TSplitButton* oBtnAggiungi;
    QAction* oMenuAggMag;
    QAction* oMenuVoceExtra;
    QGroupBox* oGrpStampa;
    kit::TComboBox* oComboCopie;
    kit::TCheckBox* oChkAnteprima;
    kit::TCheckBox* oChkGeneraPdf;
    kit::TButton* oBtnStampa;
    QGroupBox* oGrpDest;
    QLabel* oLblIntestatario;
    QLabel* oLblCantiere;
    QLabel* oLblIndirizzo;
    QLabel* oLblLocalita;
    QMenu* oMenuPdf;
    QAction* oViewPDF;

    static constexpr int kColTrasporto = 9;
    static constexpr int kColVettore = 10;
    static constexpr int kColQuantita = 4;

    TabelleDdt tabelle() const { return {oDbfDdtdli, oDbfRigheDdt, oDbfMagazzi, oDbfMovime}; }
    Documento documentoCorrente() const;
    long long clienteCorrente() const;

private:
    void setScopes();
    void showDestination();
    void setRowEditing();
    int editingRowColumn_ = -1;
};

// "Nuova riga da magazzino": articles added to the archive's current document.
class NuovaRiga : public kit::TForm {
    Q_OBJECT
public:
    explicit NuovaRiga(StampaDDTDLI* archivio);
    ~NuovaRiga() override;

    bool FormInitialize(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    void DBBrowse1DblClick(QObject* sender);
    kit::RowState DBBrowse1DrawRow(QObject* sender, uint32_t recno);
    void Checkbox1Change(QObject* sender);
    void Checkbox2Change(QObject* sender);
    void MaskEdit1Change(QObject* sender);
    bool MaskEdit1Exit(QObject* sender);
    void BtnConfClick(QObject* sender);

    // --- form data
    long long nCliente = 0;
    Documento oDocumento;
    long long nCommessa = 0;
    int nUltimaRiga = 0;
    int nSconto = 0;

    StampaDDTDLI* oArchivio;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDBBrowse* oDBBrowse1;
    kit::TCheckBox* oCheckbox1;
    QGroupBox* oGrpScheda;
    QLabel* oFoto;
    kit::TMaskEdit* oMaskEdit1;  // "Quantità da inserire:"
    kit::TEdit* oEditNote;       // "Note riga:"
    kit::TCheckBox* oCheckbox2;  // "Applica sconto riservato al cliente"
    kit::TMaskEdit* oMaskEdit2;  // the discount
    kit::TButton* oBtnConf;
    kit::TButton* oBtnEsci;

private:
    xbase::Decimal disponibile() const;
};

}  // namespace salesdocs
