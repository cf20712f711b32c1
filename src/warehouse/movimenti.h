#pragma once
// The movement archive "Archivio movimenti": the stock movement journal in
// the order it was written, read only, with filters on direction, dates
// and article, the count and totals of what the filters let through, and
// two prints of the same movements.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QButtonGroup;

namespace kit {
class TButton;
class TDateEdit;
class TDBBrowse;
class TBrowseFooter;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace warehouse {

class Movimenti : public kit::TForm {
    Q_OBJECT
public:
    explicit Movimenti(QWidget* owner = nullptr);
    ~Movimenti() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void RadioMenu1Change(QObject* sender);
    bool DateEdit1Exit(QObject* sender);
    bool DateEdit2Exit(QObject* sender);
    void DBBrwMovColumn2DataDblClick(QObject* sender);
    void BtnAzzeraClick(QObject* sender);
    void BtnStampaClick(QObject* sender);
    kit::RowState DBBrwMovDrawRow(QObject* sender, uint32_t recno);
    void ShowProgress(QObject* sender, int nValue);

    // --- form methods
    void AggiornaTotali();

    bool lDesignRep = false;

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfMovime;

    kit::TDBBrowse* oDBBrwMov;
    kit::TBrowseFooter* oFooter;
    QGroupBox* oGrpFiltri;  // "Filtri selezione"
    QGroupBox* oRadioMenu1;
    QRadioButton* oRadioTutti;
    QRadioButton* oRadioVendite;
    QRadioButton* oRadioAcquisti;
    kit::TDateEdit* oDateEdit1;  // "Dalla data : "
    kit::TDateEdit* oDateEdit2;  // "Alla data : "
    kit::TButton* oBtnAzzera;
    QGroupBox* oGrpStampa;  // "Tipo stampa"
    QRadioButton* oRadioRiepilogo;
    QRadioButton* oRadioDettagli;
    kit::TButton* oBtnStampa;
    QLabel* oLblConta;
    QLabel* oLblAttendere;
    QProgressBar* oProgress1;

    // The footers of the quantity and amount columns, as shown.
    QString footerQuantity() const;
    QString footerAmount() const;

private:
    void applyDirection();
    bool applyDates();
    QButtonGroup* direction_ = nullptr;
};

}  // namespace warehouse
