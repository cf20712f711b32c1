#pragma once
// "Conferma ed elaborazione preventivi": the register of quotes coloured by
// state; a quote opened shows for each row whether the stock covers it, and
// is confirmed (quotes::ConfermaPreventivo) or forwarded
// (quotes::InoltraPreventivo); the forwarded request is printed grouped by
// article. Opened modally from the main window.

#include <QDate>
#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"
#include "quotes/elabora.h"

class QGroupBox;
class QLabel;

namespace common {
struct PrintRequest;
}

namespace kit {
class TButton;
class TCheckBox;
class TDateEdit;
class TDBBrowse;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace quotes {

// The request's rows sorted by article (RichOrd) and one record per article
// with the quantities summed (RichSum), made in Richieste under names of
// this run's own and removed when it goes.
class TavoleRichiesta {
public:
    TavoleRichiesta();
    ~TavoleRichiesta();
    TavoleRichiesta(const TavoleRichiesta&) = delete;
    TavoleRichiesta& operator=(const TavoleRichiesta&) = delete;
    // Made afresh from the rows of request `numero` of Dati\RICMAT.DBF; false
    // (told) when a table could not be read or written.
    bool prepara(long long numero, QWidget* parent = nullptr);
    QString ordinate() const { return ord_; }  // full paths
    QString sommate() const { return sum_; }

private:
    void remove();
    QString ord_, sum_;
};

class ElaboraPreventivi : public kit::TForm {
    Q_OBJECT
public:
    explicit ElaboraPreventivi(QWidget* owner = nullptr);
    ~ElaboraPreventivi() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void DBElencoChange(QObject* sender);
    QColor DBElencoDrawRow(QObject* sender, uint32_t recno);
    QVariant DBElencoColumn5DrawCell(QObject* sender, uint32_t recno);
    void DBElencoDblClick(QObject* sender);
    void Checkbox1Change(QObject* sender);
    void DBRigheChange(QObject* sender);
    QColor DBRigheDrawRow(QObject* sender, uint32_t recno);
    void BtnConfermaClick(QObject* sender);
    void BtnInoltraClick(QObject* sender);
    void BtnStampaClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    // The request print of the current quote; StampaRichiesta is what Stampa hands the report routine.
    void Stampa();
    common::PrintRequest StampaRichiesta(TavoleRichiesta& tavole);

    Archivi archivi() const;

    bool lDesignRep = false;

    kit::TNtxDataSource* oNtxPreven;
    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxCommesse;
    kit::TNtxDataSource* oNtxDdt;
    kit::TNtxDataSource* oNtxRichieste;
    kit::TDbfDataSet* oDbfElenco;    // ElenPrev.dbf
    kit::TDbfDataSet* oDbfRighe;     // RigPrev.dbf
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfCommesse;
    kit::TDbfDataSet* oDbfRicmat;
    kit::TDbfDataSet* oDbfRigheDdt;

    kit::TCheckBox* oCheckbox1;  // "Attiva filtri"
    kit::TDBBrowse* oDBElenco;
    kit::TButton* oBtnStampa;
    QGroupBox* oGrpMateriali;    // "Elenco materiali"
    QLabel* oLblOggetto;
    kit::TDBBrowse* oDBRighe;
    kit::TButton* oBtnConferma;
    kit::TButton* oBtnInoltra;
    kit::TButton* oBtnEsci;
    kit::TDateEdit* oDateConferma;  // "Data conferma:"
    kit::TDateEdit* oDateEntro;     // "Evadere entro il:"
    kit::TDBBrowse* oDBMagazzi;     // "Archivio magazzino"

private:
    // Every row of the current quote gets the available quantity of its article (or 0).
    void segnaDisponibile(bool mostra);
    void apriGruppo(bool on);
    bool quoteForwarded() const;
    bool opened_ = false;
};

}  // namespace quotes
