// The job workbench "Elaborazione commesse": the job orders on the first
// page, and for the one chosen there its transport documents, invoices,
// attendance days, rentals, kilometres and tolls, each on its own page, the
// cost and profit statement ("Reso conto") and their prints. The last page
// holds the declaration of conformity of the job's installation.
//
// The pages only read: nothing on them is editable and no table is written.
// The statement is computed afresh at every change of page.
#pragma once

#include <QMap>
#include <QString>
#include <array>

#include "joborders/resoconto.h"
#include "kit/form.h"

class QGroupBox;
class QLabel;
class QTabWidget;
class QWidget;

namespace kit {
class TBrowseFooter;
class TButton;
class TCheckBox;
class TDBBrowse;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace joborders {

class DichiarazioneConformita;

class ElaboraCommesse : public kit::TForm {
    Q_OBJECT
public:
    explicit ElaboraCommesse(QWidget* owner = nullptr);
    ~ElaboraCommesse() override;

    // The pages, in the folder's order.
    enum Pagina {
        kPagScheda = 0,
        kPagDdt,
        kPagFatture,
        kPagManodopera,
        kPagNoleggi,
        kPagChilometri,
        kPagAutostrada,
        kPagResoconto,
        kPagDichiarazione,
    };

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DBElenCommChange(QObject* sender);
    void DBDdtChange(QObject* sender);
    void DBFattureChange(QObject* sender);
    void FolderChange(QObject* sender);
    void ChkFiltriClick(QObject* sender);
    void BtnStampaMOClick(QObject* sender);
    void BtnStampaNOClick(QObject* sender);
    void BtnStampaKMClick(QObject* sender);
    void BtnStampaPEClick(QObject* sender);
    void BtnStampaResocontoClick(QObject* sender);

    // --- form methods
    void SettaScope();
    void AggiornaTotali();
    long long NumeroCorrente() const;
    // The value shown beside a label of the statement ("Totale utile:"); with
    // `ore`, the hours or kilometres beside it ("Tot. n. ore:", "Tot. Km.:").
    QLabel* Valore(const QString& etichetta, bool ore = false) const;

    bool lDesignRep = false;
    Resoconto oResoconto;  // the last AggiornaTotali

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxCommesse;
    kit::TNtxDataSource* oNtxDdt;
    kit::TNtxDataSource* oNtxDipend;
    kit::TDbfDataSet* oDbfElenComm;
    kit::TDbfDataSet* oDbfDdt;        // the job's transport documents
    kit::TDbfDataSet* oDbfRigheDdt;   // the rows of the current one
    kit::TDbfDataSet* oDbfFatture;    // the job's invoices
    kit::TDbfDataSet* oDbfRigheFatt;  // the rows of the current one
    kit::TDbfDataSet* oDbfPresenze;
    kit::TDbfDataSet* oDbfNoleggi;
    kit::TDbfDataSet* oDbfChilom;
    kit::TDbfDataSet* oDbfAutost;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfMagazzi;

    QTabWidget* oFolder;
    std::array<QWidget*, 9> oPagina{};
    // "Scheda"
    kit::TCheckBox* oChkFiltri;  // "Attiva barra filtri"
    kit::TDBBrowse* oDBElenComm;
    QGroupBox* oGrpScheda;       // "Scheda commessa", display only
    kit::TCheckBox* oChkAperta;
    // "Ddt", "Fatture"
    kit::TDBBrowse* oDBDdt;
    kit::TDBBrowse* oDBRigheDdt;
    kit::TDBBrowse* oDBFatture;
    kit::TBrowseFooter* oPiedeFatture;
    kit::TDBBrowse* oDBRigheFatt;
    // "Mano d'opera e spese dipendenti", "Noleggi", "Chilometri", "Autostrada"
    kit::TDBBrowse* oDBPresenze;
    kit::TBrowseFooter* oPiedePresenze;
    kit::TDBBrowse* oDBNoleggi;
    kit::TBrowseFooter* oPiedeNoleggi;
    kit::TDBBrowse* oDBChilom;
    kit::TBrowseFooter* oPiedeChilom;
    kit::TDBBrowse* oDBAutost;
    kit::TBrowseFooter* oPiedeAutost;
    kit::TButton* oBtnStampaMO;
    kit::TButton* oBtnStampaNO;
    kit::TButton* oBtnStampaKM;
    kit::TButton* oBtnStampaPE;
    // "Reso conto"
    QLabel* oLblOggetto;
    QGroupBox* oGrpFatturato;
    QGroupBox* oGrpCosti;
    QGroupBox* oGrpPreventivo;
    kit::TButton* oBtnStampaResoconto;
    // "Dichiarazione conformità"
    DichiarazioneConformita* oDichiarazione;

private:
    void mostraResoconto();
    void limitaRighe(kit::TDbfDataSet* righe, kit::TDbfDataSet* documenti, const QString& campo);
    void stampa(const QString& key, const QString& templateName);
    QMap<QString, QLabel*> valori_;
    std::array<QList<QLabel*>, 9> testata_;  // "N. commessa:" and "Cliente:" of each page
};

}  // namespace joborders
