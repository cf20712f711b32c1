#pragma once
// The service-data form: the counters of every numbered thing, the dates of
// the last sales documents and the kilometre rates, set by hand.
//
// "&Modifica" reads the record afresh and starts editing it without holding
// its lock, so that claims on other workstations go on meanwhile; "&Salva"
// takes the lock, which reads the record again, and writes only the fields
// the operator changed: a counter raised elsewhere during the edit is never
// put back to the value the form showed. "&Annulla" abandons the edit.

#include "kit/form.h"

class QGroupBox;
class QLabel;

namespace kit {
class TButton;
class TDateEdit;
class TDbfDataSet;
class TMaskEdit;
class TNtxDataSource;
}  // namespace kit

namespace masterdata {

class ArchivioServizio : public kit::TForm {
    Q_OBJECT
public:
    explicit ArchivioServizio(QWidget* owner = nullptr);
    ~ArchivioServizio() override;

    // The lowest DDT and DLI numbers the form accepts.
    static constexpr long long kMinDdt = 2010000001;
    static constexpr long long kMinDli = 20100001;

    // --- events
    void DbfServizioCreate(kit::TDbfDataSet* ds);
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void BtnModificaClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    bool EdtNDdtExit(QObject* sender);
    bool EdtNDliExit(QObject* sender);

    // Editing (groups enabled, "&Salva" and "&Annulla" enabled, "&Esci" not).
    bool lModifica() const { return lModifica_; }

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfServizio;

    QGroupBox* oGrpDdt;     // "Parametri Documenti di Trasporto"
    QGroupBox* oGrpDli;     // "Parametri Documenti Lavorazioni Interne"
    QGroupBox* oGrpFatt;    // "Parametri Fatture"
    QGroupBox* oGrpNc;      // "Parametri Note di Credito"
    QGroupBox* oGrpContat;  // "Contatori numerazione automatica"
    QGroupBox* oGrpKm;      // "Rimborso chilometrico"

    kit::TMaskEdit* oEdtNDdt;
    kit::TDateEdit* oEdtDataDdt;
    kit::TMaskEdit* oEdtNDli;
    kit::TDateEdit* oEdtDataDli;
    kit::TMaskEdit* oEdtNFatt;
    kit::TDateEdit* oEdtDataFatt;
    kit::TMaskEdit* oEdtNNc;
    kit::TDateEdit* oEdtDataNc;
    kit::TMaskEdit* oEdtCons;
    kit::TMaskEdit* oEdtRichi;
    kit::TMaskEdit* oEdtAnagra;
    kit::TMaskEdit* oEdtOrdine;
    kit::TMaskEdit* oEdtPrev;
    kit::TMaskEdit* oEdtComm;
    kit::TMaskEdit* oEdtCostoKm;
    kit::TMaskEdit* oEdtTariffaKm;

    kit::TButton* oBtnModifica;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;
    kit::TButton* oBtnEsci;

private:
    void setEditing(bool on);
    // The number field's value raised to `minimum` with the message; false when it was below.
    bool checkMinimum(kit::TMaskEdit* edit, const QString& field, long long minimum);

    bool lModifica_ = false;
};

}  // namespace masterdata
