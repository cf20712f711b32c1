#pragma once
// The service-data form: the counters of every numbered thing, the dates of
// the last sales documents and the kilometre rates, set by hand.
//
// "&Modifica" reads the record afresh and starts editing it without holding
// its lock, so that claims on other workstations go on meanwhile; "&Salva"
// takes the lock, which reads the record again, and writes only the fields
// the operator changed: a counter raised elsewhere during the edit is never
// put back to the value the form showed, and a counter the operator changed
// that has moved meanwhile is refused, since the number typed may have been
// handed out already. "&Annulla" abandons the edit.

#include <QStringList>
#include <map>
#include <span>

#include "kit/form.h"
#include "xbase/decimal.h"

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

// A counter of the service record and the label the form shows it under.
struct ContatoreServizio {
    const char* field;
    const char* label;
};
// Every counter of the service-data form, in the form's order.
std::span<const ContatoreServizio> ContatoriServizio();

// The save of an edit of the service record. `shown` holds each counter as
// the edit started from it. Under the record's lock, which reads the record
// again: a counter the operator changed whose stored value is no longer the
// one shown has moved (other workstations claimed numbers); then nothing is
// written, each moved counter takes its stored value in the edit and in
// `shown`, and the data set stays editing. A counter the operator left alone
// takes its stored value, so that the save never puts it back.
struct EsitoSalvaServizio {
    enum class Stato { Salvato, Bloccato, Spostati };  // saved, lock or write refused, counters moved
    Stato stato = Stato::Bloccato;
    QStringList spostati;  // "label: ora N" of each moved counter
};
EsitoSalvaServizio SalvaServizio(kit::TDbfDataSet* servizio, std::map<QString, xbase::Decimal>& shown);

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
    std::map<QString, xbase::Decimal> shown_;  // each counter as "&Modifica" showed it
};

}  // namespace masterdata
