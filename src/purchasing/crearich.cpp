/*
 * Runs the form on which an operator builds, saves and sends a list of requested articles. The
 * constructor opens the shared tables and lays out the controls; FormInitialize then leaves nearly
 * everything disabled until the menu starts a new list or opens a saved one. One working list is
 * open at a time through oDbfRichiest, which is null otherwise, and the handlers test that pointer
 * before they touch rows. Double-clicking an article appends a row, and BtnInviaClick hands the
 * list and the tables to InviaRichiesta, offers a print and closes the list. The print reads the
 * still open list together with nRichiesta and oInvio, so it has to run before BtnEsciClick.
 */
#include "purchasing/crearich.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "common/globals.h"
#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "purchasing/richieste.h"
#include "report/report.h"

namespace purchasing {

namespace {

const QString kLista = QStringLiteral("Lista materiale");
const QString kPicScorta = QStringLiteral("@E 99,999");
// Allows six whole digits and one decimal for the requested quantity, while kPicScorta above
// allows five whole digits and no decimals.
const QString kPicRichiesta = QStringLiteral("@E 999,999.9");
// The name the print template reads the working list under, whatever its file is called.
const QString kDataSetLista = QStringLiteral("LISTA");

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

// Creates the tables first because the grid and the card fields take dataset pointers when they
// are built. Handlers are connected last, so filling in the controls here, such as setting today's
// date, cannot run a handler on a half-built form.
CreaRich::CreaRich(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("CreaRich"));
    setWindowTitle(QStringLiteral("Richiesta materie prime"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    // Working lists open through this second source, while the four shared tables below go through
    // oNtxDati. openList therefore needs to pass just a file name.
    oNtxRichieste = new kit::TNtxDataSource(this, QStringLiteral("Richieste"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfClienti = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfRicmat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RICMAT.DBF"));
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    // The orders are created only once the table has opened. If opening fails the dataset stays
    // closed, and later code checks lOpen() before using it.
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CODICE"));
        d->CreateOrder(QStringLiteral("DESCRI"));
    };
    oDbfClienti->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        // Keeps the table to records whose TIPO_AN is "C", so fillCustomers offers those names and
        // no others.
        d->SetFilter(QStringLiteral("TIPO_AN = ?"), {QStringLiteral("C")});
    };
    oDbfRicmat->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    oDbfServizio->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    // Runs after the OnCreate handlers are assigned, and sets the alert parent before create(), so
    // that both are in place when the dataset is created.
    for (kit::TDbfDataSet* d : {oDbfMagazzi, oDbfClienti, oDbfRicmat, oDbfServizio}) {
        d->setAlertParent(this);
        d->create();
    }
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfClienti->setObjectName(QStringLiteral("oDbfClienti"));
    oDbfRicmat->setObjectName(QStringLiteral("oDbfRicmat"));
    oDbfServizio->setObjectName(QStringLiteral("oDbfServizio"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 8);
    root->setSpacing(6);

    // --- menu "Richieste"
    oMenuBar = new QMenuBar(this);
    QMenu* menu = oMenuBar->addMenu(QStringLiteral("Richieste"));
    oMenuNuova = menu->addAction(QStringLiteral("Nuova"));
    oMenuApri = menu->addAction(QStringLiteral("Apri"));
    oMenuChiudi = menu->addAction(QStringLiteral("Chiudi"));
    oMenuNuova->setObjectName(QStringLiteral("oMenuNuova"));
    oMenuApri->setObjectName(QStringLiteral("oMenuApri"));
    oMenuChiudi->setObjectName(QStringLiteral("oMenuChiudi"));
    root->setMenuBar(oMenuBar);

    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    // --- the article grid
    auto* left = new QVBoxLayout;
    top->addLayout(left, 3);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    left->addWidget(oCheckbox1);
    oDBBrwMagazzi = new kit::TDBBrowse(this);
    oDBBrwMagazzi->setObjectName(QStringLiteral("oDBBrwMagazzi"));
    oDBBrwMagazzi->AddColumn(QStringLiteral("Codice\nArticolo"), QStringLiteral("CODICE"), {}, 130);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Descrizione\nArticolo"), QStringLiteral("DESCRI"), {}, 330);
    oDBBrwMagazzi->setRowState([this](uint32_t recno) { return DBBrwMagazziDrawRow(oDBBrwMagazzi, recno); });
    oDBBrwMagazzi->setToolTip(QStringLiteral("Fare doppio click sulla riga per selezionare l'articolo"));
    oDBBrwMagazzi->setDataSet(oDbfMagazzi);
    left->addWidget(oDBBrwMagazzi, 1);

    // --- "Scheda prodotto" and the saved lists
    auto* right = new QVBoxLayout;
    top->addLayout(right, 2);
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda prodotto"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* card = new QGridLayout(oGrpScheda);
    int row = 0;
    // Adds one caption and field pair to the card. An empty picture gives a plain edit, any other
    // a masked one, and the cast gives both branches the common type TEdit*. The row counter moves
    // on only after the edit is placed, so both widgets share a row: CODICE lands on row 0, DESCRI
    // on row 1 and QTA_ASSEG on row 7.
    auto field = [&](const QString& caption, const QString& f, const QString& picture) {
        kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(oGrpScheda, oDbfMagazzi, f))
                                          : new kit::TDBMaskEdit(oGrpScheda, oDbfMagazzi, f, picture);
        // The card only displays the article under the cursor of oDbfMagazzi. Enabling oGrpScheda
        // later must not make the stock figures editable, hence a read-only state set on the field
        // itself.
        e->setAlwaysReadOnly(true);
        e->setObjectName(QStringLiteral("oDBEdit") + f);
        card->addWidget(label(caption, oGrpScheda), row, 0);
        card->addWidget(e, row++, 1);
        return e;
    };
    field(QStringLiteral("Codice Articolo"), QStringLiteral("CODICE"), {});
    field(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI"), {});
    field(QStringLiteral("Posizione"), QStringLiteral("POSIZIONE"), {});
    field(QStringLiteral("Minimo Ordinabile : "), QStringLiteral("MINORD"), kPicScorta);
    field(QStringLiteral("Scorta Minima :"), QStringLiteral("SCORTA"), kPicScorta);
    field(QStringLiteral("Q.tà disponibile"), QStringLiteral("QTA_DISP"), kit::PIC_QTA);
    field(QStringLiteral("Q.tà prenotata"), QStringLiteral("QTA_PRENO"), kit::PIC_QTA);
    field(QStringLiteral("Q.tà assegnata"), QStringLiteral("QTA_ASSEG"), kit::PIC_QTA);
    card->setColumnStretch(1, 1);
    right->addWidget(oGrpScheda);

    right->addWidget(new QLabel(QStringLiteral("Elenco liste salvate"), this));
    oListbox1 = new QListWidget(this);
    oListbox1->setObjectName(QStringLiteral("oListbox1"));
    // Sorting decides which list is at row 0, and that is the one MenuApriClick selects.
    oListbox1->setSortingEnabled(true);
    oListbox1->setToolTip(QStringLiteral("Fare doppio click sulla riga selezionata per aprire la lista"));
    right->addWidget(oListbox1, 1);

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom, 1);

    // --- "Lista materiale"
    oGrpLista = new QGroupBox(kLista, this);
    oGrpLista->setObjectName(QStringLiteral("oGrpLista"));
    auto* gl = new QVBoxLayout(oGrpLista);
    oDBBrwRichiest = new kit::TDBBrowse(oGrpLista);
    oDBBrwRichiest->setObjectName(QStringLiteral("oDBBrwRichiest"));
    oDBBrwRichiest->setSortable(false);
    oDBBrwRichiest->AddColumn(QStringLiteral("N. richiesta"), QStringLiteral("NUMERO_RI"), {}, 80);
    oDBBrwRichiest->AddColumn(QStringLiteral("Codice articolo"), QStringLiteral("CODICE_RI"), {}, 120);
    oDBBrwRichiest->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_RI"), {}, 300);
    // This is the fourth column added, so its index is 3. DBBrwMagazziDblClick passes that 3 to
    // EditCell as a literal: inserting a column before this one means changing it there too.
    const int qCol = oDBBrwRichiest->AddColumn(QStringLiteral("Q.tà richiesta"), QStringLiteral("QTA_RICHI"), kPicRichiesta, 90);
    const int dCol = oDBBrwRichiest->AddColumn(QStringLiteral("Entro il"), QStringLiteral("ENTRO_IL"), {}, 80);
    oDBBrwRichiest->SetColumnEditable(qCol);
    oDBBrwRichiest->SetColumnEditable(dCol);
    // Hiding the request number does not renumber the columns: the quantity stays at 3 and the
    // date at 4.
    oDBBrwRichiest->setColumnHidden(0, true);
    gl->addWidget(oDBBrwRichiest, 1);
    auto* buttons = new QHBoxLayout;
    oBtnCanc = new kit::TButton(QStringLiteral("Cancella riga"), oGrpLista);
    oBtnCanc->setObjectName(QStringLiteral("oBtnCanc"));
    oBtnSalva = new kit::TButton(QStringLiteral("Salva con Nome"), oGrpLista);
    oBtnSalva->setObjectName(QStringLiteral("oBtnSalva"));
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), oGrpLista);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    buttons->addWidget(oBtnCanc);
    buttons->addWidget(oBtnSalva);
    buttons->addStretch();
    buttons->addWidget(oBtnEsci);
    gl->addLayout(buttons);
    bottom->addWidget(oGrpLista, 3);

    // --- "Invio richiesta"
    oGrpInvio = new QGroupBox(QStringLiteral("Invio richiesta"), this);
    oGrpInvio->setObjectName(QStringLiteral("oGrpInvio"));
    auto* gi = new QGridLayout(oGrpInvio);
    oEdtNumero = new kit::TMaskEdit(oGrpInvio, kit::PIC_CONTATORE);
    oEdtNumero->setObjectName(QStringLiteral("oEdtNumero"));
    oEdtNumero->setAlwaysReadOnly(true);
    oCombobox1 = new kit::TComboBox(oGrpInvio);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oCombobox1->setEditable(true);
    // The operator may type a recipient who is not in the table. NoInsert keeps such text out of
    // the drop-down list, and BtnInviaClick reads it from the edit text.
    oCombobox1->setInsertPolicy(QComboBox::NoInsert);
    oCombobox1->setMinimumWidth(220);
    oDateEdit1 = new kit::TDateEdit(oGrpInvio);
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    oBtnInvia = new kit::TButton(QStringLiteral("Invia"), oGrpInvio);
    oBtnInvia->setObjectName(QStringLiteral("oBtnInvia"));
    gi->addWidget(label(QStringLiteral("N. richiesta :"), oGrpInvio), 0, 0);
    gi->addWidget(oEdtNumero, 0, 1);
    gi->addWidget(label(QStringLiteral("Destinatario :"), oGrpInvio), 1, 0);
    gi->addWidget(oCombobox1, 1, 1);
    gi->addWidget(label(QStringLiteral("Data richiesta :"), oGrpInvio), 2, 0);
    gi->addWidget(oDateEdit1, 2, 1);
    gi->addWidget(oBtnInvia, 3, 1, Qt::AlignRight);
    gi->setRowStretch(4, 1);
    bottom->addWidget(oGrpInvio, 1);
    oDateEdit1->setValue(QDate::currentDate());

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    connect(oMenuNuova, &QAction::triggered, this, [this] { MenuNuovaClick(oMenuNuova); });
    connect(oMenuApri, &QAction::triggered, this, [this] { MenuApriClick(oMenuApri); });
    connect(oMenuChiudi, &QAction::triggered, this, [this] { MenuChiudiClick(oMenuChiudi); });
    connect(oListbox1, &QListWidget::itemClicked, this, [this] { Listbox1Click(oListbox1); });
    // Covers moves made with the keyboard or by code, which itemClicked does not report. A mouse
    // click on another row emits both signals, and the second call ends at the name check in
    // Listbox1Click.
    connect(oListbox1, &QListWidget::currentRowChanged, this, [this] { Listbox1Click(oListbox1); });
    connect(oListbox1, &QListWidget::itemDoubleClicked, this, [this] { Listbox1DblClick(oListbox1); });
    connect(oDBBrwMagazzi, &QTableView::doubleClicked, this, [this] { DBBrwMagazziDblClick(oDBBrwMagazzi); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    KIT_BIND(oBtnCanc, OnClick, BtnCancClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnEsci, OnClick, BtnEsciClick);
    KIT_BIND(oBtnInvia, OnClick, BtnInviaClick);
}

// The grid can still be used here, because Qt deletes child widgets in the base destructor, after
// this body has run.
CreaRich::~CreaRich() {
    // This run's unsaved list is its own scratch table: it goes with the form.
    const QString nuova = QDir(CartellaRichieste()).filePath(NomeListaNuova());
    // The table is closed before its file is removed, since some platforms refuse to delete an
    // open file. If no new list was made in this run, the remove simply fails and its result is
    // ignored.
    closeList();
    QFile::remove(nuova);
}

// ---------------------------------------------------------------- opening

bool CreaRich::FormInitialize(QObject*) {
    setWindowTitle(windowTitle() + QStringLiteral(" - Operatore : ") + common::COPERATORE());
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    resize(1000, 700);
    kit::CentreOnScreen(this);
    // From here to oMenuChiudi the form is put in its idle state, where Nuova and Apri are the
    // ways in. BtnEsciClick brings the form back to this point when a list is closed.
    oGrpScheda->setEnabled(false);
    oGrpInvio->setEnabled(false);
    oGrpLista->setEnabled(false);
    oListbox1->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oDBBrwMagazzi->setEnabled(false);
    oMenuChiudi->setEnabled(false);
    if (oDbfMagazzi->lOpen()) {
        oDbfMagazzi->SetOrder(1);
        oDbfMagazzi->GoTop();
    }
    AGGIORNALISTA();
    fillCustomers();
    showCounter();
    return true;
}

// Clearing the box can emit currentRowChanged with no current item, a case Listbox1Click ignores.
void CreaRich::AGGIORNALISTA() {
    oListbox1->clear();
    oListbox1->addItems(ListeSalvate());
}

void CreaRich::fillCustomers() {
    oCombobox1->clear();
    if (!oDbfClienti->lOpen()) return;
    QStringList names;
    // Walking the table moves its cursor, so the state is saved before the loop and put back after
    // it.
    const kit::DataSetSnapshot s = oDbfClienti->SaveState();
    for (oDbfClienti->GoTop(); !oDbfClienti->Eof(); oDbfClienti->Skip())
        names << oDbfClienti->Text(QStringLiteral("RAGSOC_AN"));
    oDbfClienti->RestoreState(s);
    oCombobox1->SetItems(names);
    // Starts with no customer chosen and an empty text, so that the first name in the table is not
    // taken as recipient by default.
    oCombobox1->setCurrentIndex(-1);
    oCombobox1->setEditText(QString());
}

// Shows P_RICHI from the first record of the service table. It only displays the counter and does
// not advance it.
void CreaRich::showCounter() {
    if (!oDbfServizio->lOpen()) return;
    oDbfServizio->GoTop();
    oEdtNumero->setValue(QVariant::fromValue(oDbfServizio->Num(QStringLiteral("P_RICHI"))));
}

// ---------------------------------------------------------------- the working list

bool CreaRich::openList(const QString& file) {
    // Whatever was open is closed first, so a failure leaves no working list at all rather than
    // the previous one. Only the file name is passed on: a path ending in "L12.dbf" becomes
    // "L12.dbf", resolved through oNtxRichieste.
    closeList();
    oDbfRichiest = new kit::TDbfDataSet(this, oNtxRichieste, QFileInfo(file).fileName());
    oDbfRichiest->setObjectName(QStringLiteral("oDbfRichiest"));
    oDbfRichiest->setAlertParent(this);
    if (!kit::OpenOrWarn(oDbfRichiest, this)) {
        // A dataset that failed to open is deleted and the pointer reset, because the handlers
        // take a non-null oDbfRichiest to mean that a list is open.
        delete oDbfRichiest;
        oDbfRichiest = nullptr;
        return false;
    }
    oDBBrwRichiest->setDataSet(oDbfRichiest);
    return true;
}

// Detaches the grid before deleting the dataset, which it would otherwise still point to. Calling
// this with no list open is harmless.
void CreaRich::closeList() {
    oDBBrwRichiest->setDataSet(nullptr);
    if (!oDbfRichiest) return;
    oDbfRichiest->setOpen(false);
    delete oDbfRichiest;
    oDbfRichiest = nullptr;
}

// Moves the cursor to the first row as a side effect, so a caller must not count on the selected
// row afterwards. Being at the end straight after GoTop means the list is empty.
bool CreaRich::listHasRows() {
    if (!oDbfRichiest || !oDbfRichiest->lOpen()) return false;
    oDbfRichiest->GoTop();
    return !oDbfRichiest->Eof();
}

// Switches the buttons that need at least one row; Esci is left alone. oBtnInvia sits inside
// oGrpInvio, so it also stays disabled for as long as that group is.
void CreaRich::setRowButtons(bool on) {
    oBtnSalva->setEnabled(on);
    oBtnInvia->setEnabled(on);
    oBtnCanc->setEnabled(on);
}

// A new list has no name yet and gets the plain title. A saved one gives "Lista materiale -
// L12.dbf", with "Lista già inviata" added if it has been sent.
void CreaRich::setListCaption() {
    if (cFileRichiesta.isEmpty() || !oDbfRichiest) {
        oGrpLista->setTitle(kLista);
        return;
    }
    QString caption = kLista + QStringLiteral(" - ") + cFileRichiesta;
    if (ListaInviata(*oDbfRichiest)) caption += QStringLiteral(" - Lista già inviata");
    oGrpLista->setTitle(caption);
}

void CreaRich::MenuNuovaClick(QObject*) {
    // An empty name or a failed open leaves the menus and panels as they were. The name of the
    // last saved list is cleared only after the new list is open.
    const QString file = CreaListaNuova(this);
    if (file.isEmpty() || !openList(file)) return;
    cFileRichiesta.clear();
    setListCaption();
    oMenuNuova->setEnabled(false);
    oMenuApri->setEnabled(false);
    oMenuChiudi->setEnabled(true);
    oCheckbox1->setEnabled(true);
    oDBBrwMagazzi->setEnabled(true);
    oGrpScheda->setEnabled(true);
    oGrpLista->setEnabled(true);
    // Deleting, saving and sending wait for a first row: DBBrwMagazziDblClick turns these buttons
    // on once an article has been added.
    setRowButtons(false);
    oDBBrwMagazzi->setFocus();
}

// Enters a browsing state in which saved lists can be looked at but not changed. The articles stay
// disabled until Listbox1DblClick accepts one of the lists.
void CreaRich::MenuApriClick(QObject*) {
    oMenuApri->setEnabled(false);
    oMenuNuova->setEnabled(false);
    oDBBrwMagazzi->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oMenuChiudi->setEnabled(true);
    AGGIORNALISTA();
    oListbox1->setEnabled(true);
    oListbox1->setFocus();
    // The box was enabled first because Listbox1Click ignores a disabled one. Selecting row 0 then
    // opens the first list straight away; with no saved lists nothing is opened.
    if (oListbox1->count() > 0) oListbox1->setCurrentRow(0);
}

// Opens the highlighted list for viewing while oGrpLista remains disabled. Disabling the box
// blocks this handler as well, so refilling it while a list is being edited cannot swap the
// working list.
void CreaRich::Listbox1Click(QObject*) {
    if (!oListbox1->isEnabled() || !oListbox1->currentItem()) return;
    const QString name = oListbox1->currentItem()->text();
    // The name alone is not enough: after a failed open cFileRichiesta can still hold an earlier
    // name with no dataset behind it, and that list must open again when picked.
    if (name == cFileRichiesta && oDbfRichiest) return;
    if (!openList(QDir(CartellaRichieste()).filePath(name))) return;
    cFileRichiesta = name;
    setListCaption();
}

// Turns the list being viewed into the one being edited. The call to Listbox1Click normally finds
// it already open. Answering no for a list already sent returns before anything is enabled, so
// browsing goes on.
void CreaRich::Listbox1DblClick(QObject*) {
    Listbox1Click(oListbox1);
    if (!oDbfRichiest) return;
    // An empty list can still be opened for editing, but without the row buttons. The first
    // article added enables them together with the send panel.
    if (!listHasRows()) {
        setRowButtons(false);
    } else {
        if (ListaInviata(*oDbfRichiest) &&
            !kit::MSGYESNO(QStringLiteral("Lista già inviata, vuoi riutilizzare l'elenco?"), {}, this))
            return;
        oGrpInvio->setEnabled(true);
        setRowButtons(true);
    }
    // Locks the choice of list, so that a stray click cannot replace the one being edited.
    oListbox1->setEnabled(false);
    oCheckbox1->setEnabled(true);
    oGrpLista->setEnabled(true);
    oGrpScheda->setEnabled(true);
    oDBBrwMagazzi->setEnabled(true);
    oEdtNumero->setEnabled(false);
}

// ---------------------------------------------------------------- the articles

kit::RowState CreaRich::DBBrwMagazziDrawRow(QObject*, uint32_t recno) {
    const auto disp = oDbfMagazzi->GetAt(recno, QStringLiteral("QTA_DISP")).value<xbase::Decimal>();
    // Zero and negative availability both show red: 0.5 is green, while 0 and -2 are red.
    return disp > xbase::Decimal() ? kit::RowState::Green : kit::RowState::Red;
}

// Switching the bar on applies the conditions it holds. Switching it off also clears the filter,
// which would otherwise go on hiding articles with no visible bar, and skips that step when no
// filter is set.
void CreaRich::Checkbox1Change(QObject*) {
    const bool on = oCheckbox1->isChecked();
    oDBBrwMagazzi->setFilterBar(on);
    if (on)
        oDBBrwMagazzi->applyFilterBar();
    else if (!oDbfMagazzi->BarFilter().text.empty())
        oDbfMagazzi->SetBarFilter({});
}

void CreaRich::DBBrwMagazziDblClick(QObject*) {
    if (!oDbfRichiest || !oDbfMagazzi->lOpen() || oDbfMagazzi->Eof() || !oDBBrwMagazzi->isEnabled()) return;
    // This is a notice and not a refusal: the article is added to the list all the same.
    if (oDbfMagazzi->Num(QStringLiteral("QTA_DISP")).isZero())
        kit::MSGINFO(QStringLiteral("ATTENZIONE! Il codice selezionato non è disponibile"), {}, this);
    if (!oDbfRichiest->AddNew()) return;
    // The chain stops at the first field that cannot be written. The requested quantity is not set
    // here; the operator types it in the cell opened at the end.
    const bool ok = oDbfRichiest->Put(QStringLiteral("CODICE_RI"), oDbfMagazzi->Text(QStringLiteral("CODICE"))) &&
                    oDbfRichiest->Put(QStringLiteral("DESCRI_RI"), oDbfMagazzi->Text(QStringLiteral("DESCRI"))) &&
                    oDbfRichiest->Put(QStringLiteral("POSIZ_RI"), oDbfMagazzi->Text(QStringLiteral("POSIZIONE"))) &&
                    oDbfRichiest->Put(QStringLiteral("OPER_RI"), common::CCODICE()) &&
                    oDbfRichiest->Put(QStringLiteral("NOMINA_RI"), common::COPERATORE());
    if (!ok || !oDbfRichiest->Update()) {
        // Drops the half-filled row if the dataset is still in an edit or insert state, so that
        // the next action finds it back in Browse.
        if (oDbfRichiest->state() != kit::DataSetState::Browse) oDbfRichiest->Cancel();
        return;
    }
    oDBBrwRichiest->Refresh();
    oGrpInvio->setEnabled(true);
    oEdtNumero->setEnabled(false);
    setRowButtons(true);
    oDBBrwRichiest->setFocus();
    // Opens column 3, the requested quantity, on the list grid. A row whose quantity stays at zero
    // is counted by RigheNulle when the list is sent.
    oDBBrwRichiest->EditCell(3);
}

// ---------------------------------------------------------------- the list's buttons

void CreaRich::BtnCancClick(QObject*) {
    if (!oDbfRichiest || oDbfRichiest->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare la riga selezionata?"), {}, this)) return;
    oDbfRichiest->Delete();
    oDBBrwRichiest->Refresh();
    // Once the last row is gone there is nothing to save or send, so those controls go off again.
    // The check also leaves the cursor on the first remaining row.
    if (!listHasRows()) {
        oGrpInvio->setEnabled(false);
        setRowButtons(false);
    }
}

void CreaRich::BtnSalvaClick(QObject*) {
    if (!listHasRows()) return;
    long long next = 0;
    if (oDbfServizio->lOpen()) {
        // Reads the counter again, because the number on the form dates from when it was opened.
        // It serves only as a suggested name: 125 proposes "L125", and a service table that is not
        // open gives "L0".
        oDbfServizio->Refresh();
        oDbfServizio->GoTop();
        next = oDbfServizio->Num(QStringLiteral("P_RICHI")).toLongLong();
    }
    const QString proposed = QDir(CartellaRichieste()).filePath(QStringLiteral("L%1").arg(next));
    const QString answer = kit::GetSaveFileName(this, QStringLiteral("Salva con Nome"), proposed,
                                                QStringLiteral("File richieste (*.dbf)"));
    if (answer.isEmpty()) return;
    const std::optional<QString> name = NomeListaDaSalvare(answer, this);
    if (!name) return;
    // The path is taken now because closeList deletes the dataset it comes from.
    const QString from = oDbfRichiest->fullPath();
    // Choosing the file already open ends here, before anything is closed or copied onto itself.
    // Case is ignored, so "l125.DBF" matches "L125.dbf".
    if (QFileInfo(from).fileName().compare(*name, Qt::CaseInsensitive) == 0) return;
    // The list is closed for the copy and opened again below, under the new name or, if the copy
    // failed, under the old one.
    closeList();
    kit::MSGINFO(*name, {}, this);
    QString saved = SalvaListaConNome(from, *name, this);
    if (saved.isEmpty()) saved = from;  // the copy failed (told): the list stays as it was
    if (!openList(saved)) return;
    cFileRichiesta = QFileInfo(saved).fileName();
    setListCaption();
    AGGIORNALISTA();
}

// Closes the working list and returns to the idle state, leaving the window open. Chiudi and a
// finished send come through here too. The list's file stays on disk; the scratch file of a new
// list is removed by the destructor.
void CreaRich::BtnEsciClick(QObject*) {
    oGrpInvio->setEnabled(false);
    oGrpLista->setEnabled(false);
    oGrpLista->setTitle(kLista);
    oListbox1->setEnabled(false);
    oDBBrwMagazzi->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oMenuNuova->setEnabled(true);
    oMenuApri->setEnabled(true);
    oMenuChiudi->setEnabled(false);
    closeList();
    cFileRichiesta.clear();
}

void CreaRich::MenuChiudiClick(QObject*) { BtnEsciClick(oMenuChiudi); }

// ---------------------------------------------------------------- the send

void CreaRich::BtnInviaClick(QObject*) {
    if (!oDbfRichiest) return;
    if (oDBBrwRichiest->IsEditingCell()) oDBBrwRichiest->setFocus();  // what is typed is stored first
    const int nulle = RigheNulle(*oDbfRichiest);
    if (nulle > 0 &&
        !kit::MSGYESNO(QStringLiteral("Le righe con q.tà richiesta a zero saranno cancellate! Vuoi continuare?"),
                       QStringLiteral("Avviso ! N.%1 righe nulle").arg(nulle), this))
        return;
    Invio invio;
    invio.data = oDateEdit1->Value().toDate();
    invio.destinatario = kit::TrimRight(oCombobox1->currentText());
    // Uses the trimmed recipient text, so trailing blanks in the combo box do not take part in the
    // search for the customer code.
    invio.codiceCliente = CodiceCliente(oDbfClienti, invio.destinatario);
    const RisultatoInvio r = InviaRichiesta(*oDbfRichiest, *oDbfRicmat, *oDbfServizio, *oDbfMagazzi, invio);
    // Number and details are kept in members because the print callback reads them from there,
    // after this function has handed over to STAMPA.
    nRichiesta = r.numero;
    oInvio = invio;
    // The outcomes that return keep the list open. Those that break go on to BtnEsciClick, which
    // closes it.
    switch (r.esito) {
        case EsitoInvio::NumeroRifiutato:
        case EsitoInvio::NessunArchivio: return;  // nothing changed: the list stays open to retry
        case EsitoInvio::Inviata:
            oDbfMagazzi->Refresh();
            // Printing has to happen before the break, since STAMPA does nothing once the list is
            // closed.
            if (kit::MSGYESNO(QStringLiteral("Vuoi stamparla ?"), QStringLiteral("Richiesta inviata "), this)) STAMPA();
            break;
        case EsitoInvio::ListaVuota:
            kit::MSGALERT(QStringLiteral("L'elenco è stato azzerato! E' necessario aprire o creare una nuova lista"),
                          QStringLiteral("Lista vuota"), this);
            break;
        case EsitoInvio::NessunaRiga: break;  // told
    }
    BtnEsciClick(oBtnInvia);
}

// ---------------------------------------------------------------- the print

common::PrintRequest CreaRich::StampaRichiesta() {
    // Builds the request without printing. The prepare callback holds the list's pointer and reads
    // nRichiesta and oInvio when it is called, so the list must stay open and those members
    // unchanged until the report has been prepared.
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("ListaMateriali2"), QStringLiteral("ListaMat1"));
    p.design = lDesignRep;
    kit::TDbfDataSet* lista = oDbfRichiest;
    p.prepare = [this, lista](report::Report& rep) {
        rep.addDataSets(this);
        // Binds the list under a fixed name, because its file name differs from one list to the
        // next while the template needs a constant one.
        rep.setDataSet(kDataSetLista, lista);
        rep.setVariable(QStringLiteral("NRICHIESTA"), nRichiesta);
        rep.setVariable(QStringLiteral("DESTINATARIO"), oInvio.destinatario);
        rep.setVariable(QStringLiteral("DATARICHIESTA"), kit::TDateEdit::format(oInvio.data));
        rep.setVariable(QStringLiteral("RICHIEDENTE"), common::COPERATORE());
        return true;
    };
    return p;
}

void CreaRich::STAMPA() {
    if (!oDbfRichiest) return;
    // Starts the report from the first row, wherever the send or the operator left the cursor. The
    // pointer is tested again after printing in case the list has been closed meanwhile.
    oDbfRichiest->GoTop();
    common::PrintReport(StampaRichiesta());
    if (oDbfRichiest) oDbfRichiest->GoTop();
}

}  // namespace purchasing
