// The page "Dichiarazione conformità" of the job workbench: the declaration
// of conformity of the current job order, its rules, designer, attachments
// (shown in the page's own PDF view), materials, schematic table and
// legend, and its print. The changes are the operations of
// joborders/dichiarazione.h; the page only calls them.
//
// A change of page or of job order while the declaration is being edited
// asks whether to save it, so that what was typed is never dropped unseen.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "joborders/dichiarazione.h"

class QLabel;
class QGroupBox;
class QRadioButton;
class QTabWidget;
class QFrame;

namespace doctools {
class TWebBrowser;
}
namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDBDateEdit;
class TDBEdit;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace joborders {

class DichiarazioneConformita : public QWidget {
    Q_OBJECT
public:
    // Inside `pagina`; `commessa` is the workbench's job order, `righe` and
    // `articoli` its document rows and articles (any order and scope).
    DichiarazioneConformita(QWidget* pagina, kit::TDbfDataSet* commessa, kit::TDbfDataSet* righe,
                            kit::TDbfDataSet* articoli);

    // The tables opened when the workbench is: "Archivio in uso da altro
    // Utente" for one that cannot be, and the page goes on without it.
    void Apri();
    // The form closing: a declaration being edited asks whether to save;
    // false when the save was refused and the editing goes on.
    bool Chiudi();

    // The limits to job order `numero` and the buttons. While editing it
    // first asks whether to save; a save refused keeps the editing.
    void SettaScope(long long numero);
    // While editing: asks whether to save, and saves or cancels; false when
    // the save was refused.
    bool ChiediSalvataggio();
    // The workbench's folder came to this page.
    void PaginaMostrata();
    bool InModifica() const { return lModifica; }

    // --- events
    void BtnNuovaClick();
    void BtnModificaClick();
    void BtnSalvaClick();
    void BtnCancellaClick();
    void BtnStampaClick();
    void ChkSoloNormeClick();
    void DBMaterialiClick(int column);
    void DBNormeClick(int column);
    void DBProgettistiDblClick();
    void BtnCancProgettistaClick();
    void PathDblClick(const QString& campo);
    void VisualizzaPdfClick(const QString& campo);

    // --- form methods
    void AbilitaGruppi(bool on);
    bool Salva();
    void Annulla();

    ArchiviDichiarazione Archivi() const;
    long long nCommessa = 0;
    bool lModifica = false;
    bool lDesignRep = false;

    kit::TNtxDataSource* oNtxCommesse;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfCommessa;  // the workbench's
    kit::TDbfDataSet* oDbfRighe;     // the workbench's
    kit::TDbfDataSet* oDbfArticoli;  // the workbench's
    kit::TDbfDataSet* oDbfConform;
    kit::TDbfDataSet* oDbfElenMat;
    kit::TDbfDataSet* oDbfElenNorme;
    kit::TDbfDataSet* oDbfTabSchema;
    kit::TDbfDataSet* oDbfNormeDef;
    kit::TDbfDataSet* oDbfLegenda;
    kit::TDbfDataSet* oDbfProgettisti;
    kit::TDbfDataSet* oDbfRagione;

    QLabel* oLblOggetto;
    QLabel* oLblNDich;
    kit::TDBDateEdit* oDataDich;
    kit::TButton* oBtnNuova;
    kit::TButton* oBtnModifica;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnCancella;
    kit::TButton* oBtnStampa;
    kit::TComboBox* oCmbCopie;
    kit::TCheckBox* oChkAnteprima;
    kit::TCheckBox* oChkGeneraPdf;
    QTabWidget* oFolderDich;
    QTabWidget* oFolderSchema;
    kit::TCheckBox* oChkSoloNorme;
    kit::TDBBrowse* oDBNorme;
    kit::TDBBrowse* oDBMateriali;
    kit::TDBBrowse* oDBProgettisti;
    kit::TButton* oBtnCancProgettista;
    kit::TDBEdit* oNomeProg;
    QRadioButton* oRadCompleta;
    QRadioButton* oRadSemplificata;
    QFrame* oPnlPdf;
    doctools::TWebBrowser* oWebPdf = nullptr;
    QMap<QString, kit::TDBEdit*> oPath;  // by field: the path boxes
    QList<QGroupBox*> aGruppi;           // the editing groups
    QList<QWidget*> aControlliAllegati;  // the editing controls of "Allegati obbligatori"

private:
    void mostraRelazione();
    void impostaPulsanti();
    void committa();
    bool eventFilter(QObject* o, QEvent* e) override;
};

}  // namespace joborders
