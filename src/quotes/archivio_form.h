/*
 * Gathers the whole register window into one form class whose six tabbed pages work on the same
 * members. Most event handlers receive just the sending object, so the open datasets, the current
 * quote's flags and the widgets reach them through the form itself. What one page leaves in those
 * members is therefore what the next page finds. Private helpers below the public part take plain
 * values, such as page numbers or a list name, and return small copies.
 */
#pragma once
// "Archivio Preventivi": the register of quotes, a new quote for a customer,
// its header and its rows of material, labour and extra, re-priced after
// every change; cancellation and restore, deletion, taking a forwarded
// request back, the quote's PDFs, the print composer ("Stampa") and the
// saved row lists (page "Liste Standard", through "Lista"). Opened modally
// from the main window.

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

#include "kit/form.h"
#include "quotes/elabora.h"

// Forward declarations are enough because the class holds these types by pointer. A source file
// that calls into one of them must include its full header.
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDateEdit;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMemo;
class TNtxDataSource;
}  // namespace kit

namespace quotes {

// Q_OBJECT requires moc to process this header. The handlers stand under plain "public:" and not
// under a slots section, so they can be connected by member pointer or lambda, while a
// string-based SLOT() lookup would not find them.
class ArchivioPreventivi : public kit::TForm {
    Q_OBJECT
public:
    explicit ArchivioPreventivi(QWidget* owner = nullptr);
    ~ArchivioPreventivi() override;

    // Values count from 0, while the "page N" notes among the widgets count from 1: PagPreventivo
    // is 4 and is page 5, PagListe is 5 and is page 6. A new page put in the middle shifts every
    // value after it, so the tab order has to move with it.
    enum Pagina { PagMagazzino = 0, PagManodopera, PagClienti, PagRegistro, PagPreventivo, PagListe };

    // --- events
    bool FormInitialize(QObject* sender);
    void BarBtnNuovoClick(QObject* sender);
    void BarBtnApriClick(QObject* sender);
    void BarBtnEsciClick(QObject* sender);
    void DBClientiDblClick(QObject* sender);
    void DBElencoChange(QObject* sender);
    void DBElencoDblClick(QObject* sender);
    void DBElencoDelete(QObject* sender);
    // The row is identified by record number, not by its place on screen. A DBF record number is
    // the record's physical position, so it stays the same whichever index orders the grid.
    QColor DBElencoDrawRow(QObject* sender, uint32_t recno);
    void DBElencoRClick(QObject* sender);
    void ViewPDFClick(QObject* sender);
    void BtnAnnClick(QObject* sender);
    void BtnEsciClick(QObject* sender);
    void BtnSalvaClick(QObject* sender);
    void BtnAnnullaClick(QObject* sender);
    void BtnModTopClick(QObject* sender);
    void DBComboBox6Enter(QObject* sender);
    bool DBComboBox6Exit(QObject* sender);
    void MenuAddMagClick(QObject* sender);
    void MenuAddMOClick(QObject* sender);
    void MenuAddExtraClick(QObject* sender);
    void DBBrowse1DblClick(QObject* sender);
    void DBBrowse2DblClick(QObject* sender);
    void DBRigheColumn2BtnClick(QObject* sender);
    void DBRigheEdit(QObject* sender);
    void DBRighePostEdit(QObject* sender);
    bool DBRigheKeyDown(QObject* sender, int nKey, int nFlags);
    QColor DBRigheDrawRow(QObject* sender, uint32_t recno);
    void BtnCancClick(QObject* sender);
    void Checkbox5Change(QObject* sender);
    void BtnEsci12Click(QObject* sender);  // "Esci" of pages 1 and 2
    void BtnEsci5Click(QObject* sender);
    // Both parameters are 64 bits wide, so pointer-sized message values arrive without being cut.
    void WMXailer(QObject* sender, qint64 wParam, qint64 lParam);
    void BtnStampaClick(QObject* sender);
    // page 6, the saved lists
    void AggLista();
    void MenuCaricaListaClick(QObject* sender);
    void MenuSalvaListaClick(QObject* sender);
    void TreeView1SelChanged(QObject* sender);
    void TreeView1DblClick(QObject* sender);
    void BtnCaricaListaClick(QObject* sender);
    void BtnDeleteClick(QObject* sender);
    void Edit4Change(QObject* sender);
    void Edit4Enter(QObject* sender);
    bool Edit4Exit(QObject* sender);
    void BtnSalvaListaClick(QObject* sender);
    void BtnEsci6Click(QObject* sender);
    void TastiOn();
    void TastiOff();

    // The caller gets its own Archivi object, and being const the call cannot reassign the form's
    // members.
    Archivi archivi() const;

    // --- state
    bool lNuovoPrev = false;
    bool lCambiaArt = false;
    bool lCambiaMO = false;
    // Text and number are separate members: assigning one leaves the other as it was, so code that
    // changes the customer has to set both.
    QString cIntestatario;
    long long nCodIntest = 0;

    // Pointers declared without an initializer hold no usable value until assigned, so nothing may
    // read or null-test them earlier.
    kit::TNtxDataSource* oNtxPreven;
    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxDdt;
    kit::TDbfDataSet* oDbfElenco;   // ElenPrev.dbf
    kit::TDbfDataSet* oDbfRighe;    // RigPrev.dbf
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfTipiMo;
    kit::TDbfDataSet* oDbfClienti;
    kit::TDbfDataSet* oDbfServizio;
    kit::TDbfDataSet* oDbfRicmat;
    kit::TDbfDataSet* oDbfRigheDdt;

    QToolBar* oToolBar;
    QAction* oBarBtnNuovo;
    QAction* oBarBtnApri;
    QAction* oBarBtnEsci;
    QTabWidget* oFolder;

    // page 1
    kit::TCheckBox* oCheckbox1;
    kit::TDBBrowse* oDBBrowse1;
    QLabel* oFoto;
    // The digit in the oBtnEsci names is the page counted from 1: oBtnEsci1 belongs to Pagina
    // value 0.
    kit::TButton* oBtnEsci1;
    // page 2
    kit::TDBBrowse* oDBBrowse2;
    kit::TButton* oBtnEsci2;
    // page 3
    kit::TCheckBox* oCheckbox3;
    kit::TDBBrowse* oDBClienti;
    kit::TButton* oBtnEsci3;
    // page 4
    kit::TCheckBox* oCheckbox4;
    kit::TDBBrowse* oDBElenco;
    kit::TMemo* oMemoOggetto;
    kit::TButton* oBtnAnn;
    kit::TButton* oBtnEsci4;
    QMenu* oMenuElenco;
    QAction* oMenuViewPDF;
    // page 5
    QGroupBox* oGrpTestata;
    kit::TEdit* oEdtNumero;
    kit::TComboBox* oDBComboBox6;  // "Intestatario :"
    // Qt makes radio buttons with the same parent exclusive by default; moving one to another
    // parent would let two be checked together.
    QRadioButton* oRadioListino;
    QRadioButton* oRadioScontato;
    QRadioButton* oRadioRicaricato;
    kit::TDateEdit* oEdtData;
    kit::TButton* oBtnSalva;
    kit::TButton* oBtnAnnulla;
    QToolButton* oBtnLista;
    QAction* oMenuCaricaLista;
    QAction* oMenuSalvaLista;
    kit::TButton* oBtnModTop;
    QToolButton* oBtnAggiungi;
    QAction* oMenuAddMag;
    QAction* oMenuAddExtra;
    QAction* oMenuAddMO;
    kit::TButton* oBtnCanc;
    kit::TButton* oBtnStampa;
    kit::TCheckBox* oCheckbox5;  // "Visualizza prezzo listino e acquisto"
    kit::TButton* oBtnEsci5;
    QGroupBox* oGrpArticoli;     // "Elenco articoli"
    kit::TDBBrowse* oDBRighe;
    QLabel* oTotMateriale;
    QLabel* oTotManodopera;
    QLabel* oTotExtra;
    QLabel* oTotPreventivo;
    // page 6
    QGroupBox* oGrpCarica;   // "Selezionare la lista da caricare"
    QTreeWidget* oTreeView1;
    kit::TButton* oBtnDelete;
    kit::TDBBrowse* oDBLista;
    kit::TButton* oBtnCaricaLista;
    QGroupBox* oGrpSalva;    // "Specificare il nome della lista"
    kit::TEdit* oEdit4;
    QTreeWidget* oTreeView2;
    kit::TButton* oBtnSalvaLista;
    kit::TButton* oBtnEsci6;
    kit::TNtxDataSource* oNtxListe;
    // Starts null so that it can be tested before use. The test holds only while whoever destroys
    // the dataset also resets this pointer.
    kit::TDbfDataSet* oDbfLista = nullptr;  // the list shown; none before one is chosen
    int nU_RigaPrev = 0;

    // Column numbers of the row grid.
    enum Colonna { ColRiga = 0, ColCodice, ColDescri, ColEstesa, ColQta, ColListino, ColAcquisto, ColVendita,
                   ColImporto, ColNote };

private:
    // Pagina values convert to int by themselves, so pagine({PagRegistro}, PagRegistro) passes {3}
    // and 3. The braced list lives only for the duration of the call and must not be kept for
    // later.
    void pagine(std::initializer_list<int> enabled, int selected);
    void mostraTotali();
    void colonnePrezzi();
    void apriPreventivo();
    void modoDaTestata();
    bool rigaExtra() const;
    // Returned by value, so the caller can go through the result while the grid or its marks
    // change.
    std::vector<uint32_t> righeMarcate() const;
    void fillCustomers();
    QString listaScelta() const;
    void apriLista(const QString& nome);
    void chiudiLista();
};

}  // namespace quotes
