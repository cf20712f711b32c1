// The archive of invoices and credit notes "Gestione Stampa Fatture": the
// headers filtered by printed state and kind with their totals per VAT
// code, the rows of the current one, rows added from the warehouse, the
// labour types or by hand, rows changed and deleted (stock follows article
// rows), the destination and subject, and the print run.
//
// Every change of a row goes through the invoice operations (fatture.h) and
// is followed by the invoice's totals; nothing is totalled or printed while
// the customer's record cannot be read.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "masterdata/vatcodes.h"

class QAction;
class QGroupBox;
class QMenu;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMaskEdit;
class TMemo;
class TNtxDataSource;
class TSplitButton;
}  // namespace kit

namespace salesdocs {

struct ArchiviFatture;

class StampaFatture : public kit::TForm {
    Q_OBJECT
public:
    explicit StampaFatture(QWidget* owner = nullptr);
    ~StampaFatture() override;

    // The row grid's columns, in order.
    enum ColonnaRiga { kRiga, kDdt, kCodice, kDescri, kDescriEst, kQta, kPrezzo, kNote, kIva };
    // Header grid columns that take part in the carrier rule.
    static constexpr int kColTrasporto = 14, kColVettore = 15;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void SettaFiltro();
    void TastiOn();
    void TastiOff();
    void DBBrowse5Change(QObject* sender);
    void DBBrowse5Column1DataClick(QObject* sender);
    void DBBrowse6Enter(QObject* sender);
    kit::RowState DBBrowse6DrawRow(QObject* sender, uint32_t recno);
    kit::RowState DBBrowse7DrawRow(QObject* sender, uint32_t recno);
    // A row cell about to be edited: false (nothing edited) when the
    // operator keeps a printed invoice as it is.
    bool DBBrowse6Edit(QObject* sender, int column);
    // What was typed in a row cell, stored through the operations.
    void DBBrowse6PostEdit(QObject* sender, int column, uint32_t recno, const QString& typed);
    void DBBrowse6Column3BtnClick(QObject* sender);
    void BtnCancRigaClick(QObject* sender);
    void BtnDestClick(QObject* sender);
    void DBBrowse9DblClick(QObject* sender);
    bool DBBrowse9KeyDown(QObject* sender, int nKey, int nFlags);
    void EditaColonna(QObject* sender, qint64 column, qint64);
    void DBBrowse7Change(QObject* sender);
    void Checkbox2Change(QObject* sender);  // "Attiva filtri" of the article grid
    void MenuAggMagClick(QObject* sender);
    void MenuVoceExtraClick(QObject* sender);
    void MenuMOClick(QObject* sender);
    void DBBrowse7DblClick(QObject* sender);
    void MaskEdit1Change(QObject* sender);
    bool MaskEdit1Exit(QObject* sender);
    void Checkbox7Change(QObject* sender);
    void BtnConfClick(QObject* sender);
    void BtnAnnClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    void DBBrowse8DblClick(QObject* sender);
    void BtnEsciMOClick(QObject* sender);
    void BtnStampaClick(QObject* sender);
    void Checkbox4Change(QObject* sender);  // "Visualizza dati trasporto"
    void Checkbox5Change(QObject* sender);  // "Visualizza imponibili"
    void Checkbox1Click(QObject* sender);   // "Attiva barra filtri"
    void Checkbox6Change(QObject* sender);  // "Agg. importi e scadenze"
    void RadioMenu1Change(QObject* sender);
    void ViewPDFClick(QObject* sender);
    void DBMemo4DblClick(QObject* sender);
    bool DBMemo4Exit(QObject* sender);
    void HeaderCellEnd(QObject* sender, int column);
    void HeaderCellStart(QObject* sender, int column);

    // The question before a printed invoice's rows change; true to go on.
    bool ConfermaModificaStampata(const QString& ultimaRiga);
    ArchiviFatture archivi() const;
    // The row data set's records of the current invoice, in stored order.
    long long NumeroCorrente() const;

    kit::TNtxDataSource* oNtxDdt;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfDdtdli;
    kit::TDbfDataSet* oDbfRigheDdt;
    kit::TDbfDataSet* oDbfRagione;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfDeNe;
    kit::TDbfDataSet* oDbfDeNeDoc;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfMovime;
    kit::TDbfDataSet* oDbfTipiMO;
    kit::TDbfDataSet* oDbfScadenze;

    QTabWidget* oFolder1;
    kit::TDBBrowse* oDBBrowse5;  // headers
    kit::TDBBrowse* oDBBrowse6;  // rows
    kit::TDBBrowse* oDBBrowse7;  // articles
    kit::TDBBrowse* oDBBrowse8;  // labour types
    kit::TDBBrowse* oDBBrowse9;  // the customer's destinations
    QLabel* oLabelRighe;
    kit::TCheckBox* oCheckbox4;
    kit::TCheckBox* oCheckbox5;
    kit::TCheckBox* oCheckbox1;
    QRadioButton* oRadioDaStampare;
    QRadioButton* oRadioStampate;
    QRadioButton* oRadioFatture;
    QRadioButton* oRadioNoteCredito;
    kit::TButton* oBtnCancRiga;
    kit::TButton* oBtnDest;
    kit::TSplitButton* oBtnAggiungi;
    QGroupBox* oGrpStampa;
    kit::TComboBox* oComboCopie;
    kit::TCheckBox* oCheckAnteprima;
    kit::TCheckBox* oCheckPdf;
    kit::TButton* oBtnStampa;
    kit::TCheckBox* oCheckbox6;
    QGroupBox* oGrpDest;
    kit::TEdit* oEditIntestatario;
    kit::TEdit* oEditNomeDest;
    kit::TEdit* oEditIndDest;
    kit::TEdit* oEditLocDest;
    kit::TMemo* oMemoOggetto;
    kit::TEdit* oEditIva;
    kit::TEdit* oEditCodice;
    kit::TCheckBox* oCheckIvaArt;
    // page "Magazzino"
    kit::TCheckBox* oCheckbox2;
    QGroupBox* oGrpScheda;
    QLabel* oFoto;
    QGroupBox* oGrpQuantita;
    kit::TMaskEdit* oMaskEdit1;  // "Quantità da inserire:"
    kit::TEdit* oEditNoteRiga;
    kit::TCheckBox* oCheckbox7;  // "Applica sconto riservato al cliente"
    kit::TMaskEdit* oMaskEdit2;  // the discount
    kit::TButton* oBtnConf;
    kit::TButton* oBtnAnn;
    kit::TButton* oBtnEsci;
    kit::TButton* oBtnEsciMO;
    kit::TMemo* oMemoMail;
    QMenu* oMenuPdf;
    QAction* oViewPDF;

    // The document to show when the form opens (a new empty invoice or
    // credit note from the creation form); 0: the first listed.
    long long nDocumentoIniziale = 0;
    bool lNotaCreditoIniziale = false;

    // --- form data
    masterdata::CodiciIva aCODIVA;
    bool lCambiaMO = false;
    QDate dVecchiaData;
    bool lScontoLetto = false;

private:
    void impostaScope();
    void mostraDestinazione();
    void tornaElenco();
    void aggiornaGriglie();
    QStringList codiciIva() const;
    bool conDati() const;
};

}  // namespace salesdocs
