// The company record: the own firm's data in the one record of
// Dati\RAGIONE.DBF, created by the first save, with the two letterhead logos.
//
// Logo paths are stored without their drive letter (kit::WithoutDrive), so
// that the data stay valid when the installation is reached through another
// drive, and read back with kit::StoredFilePath.
#pragma once

#include <QLabel>
#include <QString>

#include "kit/form.h"

class QFrame;
class QGroupBox;
class QMouseEvent;
class QTabWidget;

namespace kit {
class TButton;
class TDbfDataSet;
class TEdit;
class TNtxDataSource;
}  // namespace kit

namespace masterdata {

// A picture box: shows its logo; a click on it (OnClick) chooses another.
class LogoBox : public QLabel {
    Q_OBJECT
public:
    explicit LogoBox(QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class RagioneSociale : public kit::TForm {
    Q_OBJECT
public:
    explicit RagioneSociale(QWidget* owner = nullptr);
    ~RagioneSociale() override;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void DbfRagioneCreate(kit::TDbfDataSet* sender);
    void BtnModificaClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void ImgLogoTopClick(QObject* sender);
    void ImgLogoSfondoClick(QObject* sender);
    // Both logo boxes and the letterhead preview show the working logos and
    // the activity fields as they stand.
    void AggiornaAnteprima();

    bool inModifica() const { return editing_; }
    // The working logo paths, as they will be stored.
    QString cLogoTop;
    QString cLogoSfondo;

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfRagione;
    QTabWidget* oTabRagione;
    QGroupBox* oGrpAnagrafica;
    QGroupBox* oGrpSedeLegale;
    QGroupBox* oGrpSedeOperativa;
    QGroupBox* oGrpFiscali;
    QGroupBox* oGrpBanca;
    LogoBox* oImgLogoTop;
    LogoBox* oImgLogoSfondo;
    kit::TEdit* oGetDitta;
    kit::TEdit* oGetTitolare;
    kit::TEdit* oGetAttivita1;
    kit::TEdit* oGetAttivita2;
    kit::TEdit* oGetViaFisc;
    kit::TEdit* oGetNCivFisc;
    kit::TEdit* oGetCapFisc;
    kit::TEdit* oGetLocFisc;
    kit::TEdit* oGetProvFisc;
    kit::TEdit* oGetTel;
    kit::TEdit* oGetFax;
    kit::TEdit* oGetEmail;
    kit::TEdit* oGetRefFisc;
    kit::TEdit* oGetViaSede;
    kit::TEdit* oGetNCivSede;
    kit::TEdit* oGetCapSede;
    kit::TEdit* oGetLocSede;
    kit::TEdit* oGetProvSede;
    kit::TEdit* oGetTel1;
    kit::TEdit* oGetFax1;
    kit::TEdit* oGetEmail1;
    kit::TEdit* oGetRefSede;
    kit::TEdit* oGetPIva;
    kit::TEdit* oGetCF;
    kit::TEdit* oGetCciaa;
    kit::TEdit* oGetAlbo;
    kit::TEdit* oGetRappr;
    kit::TEdit* oGetRespTecn;
    kit::TEdit* oGetSettore;
    kit::TEdit* oGetBanca;
    kit::TEdit* oGetIban;
    // The letterhead preview.
    QFrame* oPnlAnteprima;
    QLabel* oImgAntTop;
    QLabel* oImgAntSfondo;
    QLabel* oLblAntAtt1;
    QLabel* oLblAntAtt2;
    QLabel* oLblAntPiede;
    kit::TButton* oBtnModifica;
    kit::TButton* oBtnSalva;

private:
    QWidget* pageRagione();
    QWidget* pageIndirizzi();
    QWidget* pageFiscali();
    QWidget* pageBanca();
    kit::TEdit* field(const QString& name, const QString& dbField, const QString& picture = {});
    void StatoVisualizza();
    void scegliLogo(LogoBox* other, QString& working, const QString& dbField);
    // A new record about to be stored: when the table has one by now, turns the
    // entry into an edit of it with what was typed; false when that fails.
    bool NelRecordEsistente();

    bool editing_ = false;
};

}  // namespace masterdata
