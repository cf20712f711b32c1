/*
 * Runs the form that maintains the small lookup tables, one tab page per table, and edits them in
 * three ways. Plain lists are typed into directly in the browse; carriers and VAT rates go through
 * an explicit edit that ends in a save or, for a carrier, a cancel; the reference hourly price is
 * edited from entering its field to leaving it. The constructor opens the tables first, then
 * builds the pages over them, and connects the events last, since the pages read the table state
 * and the handlers use the pages' widgets. A table that does not open leaves the form running, so
 * code that touches a record first tests lOpen() and Eof(). The flags lVettoreInModifica_,
 * lNuovoVettore_ and lIvaInModifica_ record an edit in progress and decide what the buttons and
 * the closing of the form may do.
 */
#include "masterdata/tables_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "masterdata/vatcodes.h"

namespace masterdata {

namespace {

// The same field name serves both tables with pictures, Tipi_MO and CatMer, which lets the picture
// methods work on either data set.
const QString kFoto = QStringLiteral("FOTO");
// Field of the Servizio record, not of the labour table, although it is edited on the labour page.
const QString kMoRif = QStringLiteral("MO_RIF");
// Pale yellow background that marks the price field as being edited; setting an empty style sheet
// takes it off again.
const QString kInModifica = QStringLiteral("background-color: #FFFFE0;");

kit::TButton* button(const QString& text, QWidget* parent, const QString& name) {
    auto* b = new kit::TButton(text, parent);
    b->setObjectName(name);
    b->setMinimumWidth(86);
    return b;
}

// The fixed size keeps the page layout still whatever picture is loaded, and gives showPicture a
// constant area to scale into. The clicks named in the tooltip are bound in the constructor.
QLabel* pictureBox(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFixedSize(190, 190);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignCenter);
    l->setToolTip(QStringLiteral("Fare clic per scegliere la foto, clic destro per eliminarla"));
    return l;
}

}  // namespace

// The order here matters: data sets, their OnCreate handlers, create(), pages, column settings,
// then events. labourPage, for instance, asks whether Servizio is open and has a record in order
// to enable the price field, so the tables have to be opened before it runs.
Tabelle::Tabelle(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Tabelle"));
    setWindowTitle(QStringLiteral("Gestione Tabelle"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(900, 520);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    auto dataSet = [this](const QString& file, const QString& name) {
        auto* ds = new kit::TDbfDataSet(this, oNtxDati, file);
        ds->setObjectName(name);
        return ds;
    };
    oDbfAspetto = dataSet(QStringLiteral("Aspetto.dbf"), QStringLiteral("oDbfAspetto"));
    oDbfCausale = dataSet(QStringLiteral("Causale.dbf"), QStringLiteral("oDbfCausale"));
    oDbfCorrieri = dataSet(QStringLiteral("CORRIERI.DBF"), QStringLiteral("oDbfCorrieri"));
    oDbfTipa = dataSet(QStringLiteral("Tipa.Dbf"), QStringLiteral("oDbfTipa"));
    oDbfTiese = dataSet(QStringLiteral("Tiese.Dbf"), QStringLiteral("oDbfTiese"));
    oDbfTipi_MO = dataSet(QStringLiteral("Tipi_MO.Dbf"), QStringLiteral("oDbfTipi_MO"));
    oDbfCatMer = dataSet(QStringLiteral("CatMer.Dbf"), QStringLiteral("oDbfCatMer"));
    oDbfIva = dataSet(QStringLiteral("Iva.Dbf"), QStringLiteral("oDbfIva"));
    oDbfServizio = dataSet(QStringLiteral("Servizio.dbf"), QStringLiteral("oDbfServizio"));
    // These handlers are in place before the create() calls below, because opening the tables is
    // their work.
    oDbfAspetto->OnCreate = [this](kit::TDbfDataSet* ds) { DbfAspettoCreate(ds); };
    oDbfCausale->OnCreate = [this](kit::TDbfDataSet* ds) { DbfCausaleCreate(ds); };
    oDbfCorrieri->OnCreate = [this](kit::TDbfDataSet* ds) { DbfCorrieriCreate(ds); };
    // These six need no setting of their own and go straight to openTable; the three above first
    // turn on the reuse of deleted records.
    for (kit::TDbfDataSet* ds : {oDbfTipa, oDbfTiese, oDbfTipi_MO, oDbfCatMer, oDbfIva, oDbfServizio})
        ds->OnCreate = [this](kit::TDbfDataSet* d) { openTable(d); };
    for (kit::TDbfDataSet* ds : {oDbfAspetto, oDbfCausale, oDbfCorrieri, oDbfTipa, oDbfTiese, oDbfTipi_MO, oDbfCatMer,
                                 oDbfIva, oDbfServizio})
        ds->create();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    oTabControl1 = new QTabWidget(this);
    oTabControl1->setObjectName(QStringLiteral("oTabControl1"));
    oTabControl1->setUsesScrollButtons(false);  // every tab in sight
    layout->addWidget(oTabControl1);

    // The tab order must agree with the page constants such as pAspetto, pCausale and pManoOpera,
    // which are used as tab indexes; a page inserted here shifts those after it. Columns are added
    // after listPage returns, as it is listPage that creates the browse.
    oTabControl1->addTab(listPage(oListaAspetto, oDbfAspetto, QStringLiteral("Aspetto")),
                         QStringLiteral("Aspetto esteriore dei beni"));
    oListaAspetto.oBrowse->AddColumn(QStringLiteral("Aspetto esteriore dei beni"), QStringLiteral("ASPETTO"), {}, 420);
    oTabControl1->addTab(listPage(oListaCausale, oDbfCausale, QStringLiteral("Causale")),
                         QStringLiteral("Causale trasporto"));
    oListaCausale.oBrowse->AddColumn(QStringLiteral("Causale del trasporto"), QStringLiteral("CAUSALE"), {}, 420);
    oTabControl1->addTab(carrierPage(), QStringLiteral("Vettori"));
    oTabControl1->addTab(listPage(oListaTipa, oDbfTipa, QStringLiteral("Tipa")), QStringLiteral("Tipo pagamenti"));
    oListaTipa.oBrowse->AddColumn(QStringLiteral("Tipo pagamento"), QStringLiteral("TIPA"), {}, 420);
    oTabControl1->addTab(listPage(oListaTiese, oDbfTiese, QStringLiteral("Tiese")), QStringLiteral("Tipo Esenzioni"));
    oListaTiese.oBrowse->AddColumn(QStringLiteral("Tipo esenzione"), QStringLiteral("TIESE"), {}, 420);
    oTabControl1->addTab(labourPage(), QStringLiteral("Mano d'opera"));
    oTabControl1->addTab(categoryPage(), QStringLiteral("Categorie merc."));
    oTabControl1->addTab(vatPage(), QStringLiteral("Aliquote IVA"));

    // Runs once the columns exist, since it goes by the column count. The carrier list is left
    // out: its records are edited through the fields beside the list, not in the cells.
    for (Lista* l : {&oListaAspetto, &oListaCausale, &oListaTipa, &oListaTiese, &oListaMO, &oListaCat})
        for (int c = 0; c < l->oBrowse->browseModel()->columnCount(); ++c) l->oBrowse->SetColumnEditable(c);
    guardEdits(oListaAspetto);
    guardEdits(oListaCausale);
    guardEdits(oListaTipa);
    guardEdits(oListaTiese);
    // The numbers are column positions as added in labourPage: 0 is the code, 1 the description, 2
    // the price. Adding or moving a column there means changing this list too.
    guardEdits(oListaMO, {1, 2});  // "Descrizione mano d'opera" and "Prezzo"
    guardEdits(oListaCat);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oTabControl1, OnChange, TabControl1Change);
    // Connected after the tabs are added, because QTabWidget emits currentChanged when its first
    // tab goes in, and the handler uses widgets of other pages. The signal is passed on as the kit
    // event OnChange, to which TabControl1Change is bound.
    connect(oTabControl1, &QTabWidget::currentChanged, this,
            [this] { kit::fireEvent(oTabControl1, QStringLiteral("OnChange")); });
    KIT_BIND(oListaAspetto.oBtnNuovo, OnClick, BtnNuovoAspettoClick);
    KIT_BIND(oListaAspetto.oBtnElimina, OnClick, BtnEliminaAspettoClick);
    KIT_BIND(oListaAspetto.oBtnModifica, OnClick, BtnModificaAspettoClick);
    KIT_BIND(oListaCausale.oBtnNuovo, OnClick, BtnNuovoCausaleClick);
    KIT_BIND(oListaCausale.oBtnElimina, OnClick, BtnEliminaCausaleClick);
    KIT_BIND(oListaCausale.oBtnModifica, OnClick, BtnModificaCausaleClick);
    KIT_BIND(oListaTipa.oBtnNuovo, OnClick, BtnNuovoTipaClick);
    KIT_BIND(oListaTipa.oBtnElimina, OnClick, BtnEliminaTipaClick);
    KIT_BIND(oListaTipa.oBtnModifica, OnClick, BtnModificaTipaClick);
    KIT_BIND(oListaTiese.oBtnNuovo, OnClick, BtnNuovoTieseClick);
    KIT_BIND(oListaTiese.oBtnElimina, OnClick, BtnEliminaTieseClick);
    KIT_BIND(oListaTiese.oBtnModifica, OnClick, BtnModificaTieseClick);
    KIT_BIND(oListaMO.oBtnNuovo, OnClick, BtnNuovoMOClick);
    KIT_BIND(oListaMO.oBtnElimina, OnClick, BtnEliminaMOClick);
    KIT_BIND(oListaMO.oBtnModifica, OnClick, BtnModificaMOClick);
    KIT_BIND(oListaCat.oBtnNuovo, OnClick, BtnNuovoCatClick);
    KIT_BIND(oListaCat.oBtnElimina, OnClick, BtnEliminaCatClick);
    KIT_BIND(oListaCat.oBtnModifica, OnClick, BtnModificaCatClick);
    KIT_BIND(oChkFiltriCat, OnChange, ChkFiltriCatChange);
    // Moving to another row of the browse has to refresh the picture beside it, which is a plain
    // label and does not follow the data set by itself.
    connect(oListaMO.oBrowse, &kit::TDBBrowse::Change, this, [this] { DBBrowseMOChange(oListaMO.oBrowse); });
    connect(oListaCat.oBrowse, &kit::TDBBrowse::Change, this, [this] { DBBrowseCatChange(oListaCat.oBrowse); });
    KIT_BIND(oImgMO, OnLButtonDown, ImgMOLButtonDown);
    KIT_BIND(oImgMO, OnRButtonDown, ImgMORButtonDown);
    KIT_BIND(oImgCat, OnLButtonDown, ImgCatLButtonDown);
    KIT_BIND(oImgCat, OnRButtonDown, ImgCatRButtonDown);
    KIT_BIND(oEdtMoRif, OnEnter, EdtMoRifEnter);
    KIT_BIND(oEdtMoRif, OnExit, EdtMoRifExit);
    KIT_BIND(oListaVett.oBtnNuovo, OnClick, BtnNuovoVettClick);
    KIT_BIND(oListaVett.oBtnElimina, OnClick, BtnEliminaVettClick);
    KIT_BIND(oListaVett.oBtnModifica, OnClick, BtnModificaVettClick);
    KIT_BIND(oListaVett.oBrowse, OnDblClick, DBBrowseVettDblClick);
    // Turns Qt's double-click signal into the kit event bound just above, so that a double click
    // on a carrier starts its edit as the button does.
    connect(oListaVett.oBrowse, &QAbstractItemView::doubleClicked, this,
            [this] { kit::fireEvent(oListaVett.oBrowse, QStringLiteral("OnDblClick")); });
    KIT_BIND(oBtnSalvaVett, OnClick, BtnSalvaVettClick);
    KIT_BIND(oBtnAnnullaVett, OnClick, BtnAnnullaVettClick);
    KIT_BIND(oEdtRagSocVett, OnChange, EdtRagSocVettChange);
    KIT_BIND(oBtnModificaIva, OnClick, BtnModificaIvaClick);
    KIT_BIND(oBtnSalvaIva, OnClick, BtnSalvaIvaClick);
    KIT_BIND(oBtnForzaIva, OnClick, BtnForzaIvaClick);
}

Tabelle::~Tabelle() = default;

// ---------------------------------------------------------------- tables

void Tabelle::openTable(kit::TDbfDataSet* ds) {
    // Sharing is set before the open, which is when it has to be known. GoTop after a successful
    // open puts the data set on its first record, so that Eof() then tells an empty table from one
    // with something to show.
    ds->lShared = true;
    // No message of the form's own: the page's list stays empty.
    if (ds->setOpen(true)) ds->GoTop();
}

// The reuse flag is set before openTable, so that it already holds when the table opens. It lets
// "Nuovo" take a deleted entry again instead of lengthening the table.
void Tabelle::DbfAspettoCreate(kit::TDbfDataSet* ds) {
    ds->lReuseDel = true;
    openTable(ds);
}

void Tabelle::DbfCausaleCreate(kit::TDbfDataSet* ds) {
    ds->lReuseDel = true;
    openTable(ds);
}

void Tabelle::DbfCorrieriCreate(kit::TDbfDataSet* ds) {
    ds->lReuseDel = true;
    openTable(ds);
}

// ---------------------------------------------------------------- pages

QWidget* Tabelle::listPage(Lista& l, kit::TDbfDataSet* ds, const QString& name) {
    // Fills the Lista passed in with the browse and its three buttons, so the caller can use
    // l.oBrowse once this returns. The page has no parent here; addTab gives it to the tab widget.
    // Its layout holds the browse at position 0 and the button column at position 1, and the
    // richer pages insert their own part between the two by these positions.
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(10, 10, 10, 10);
    l.oBrowse = new kit::TDBBrowse(page, ds);
    l.oBrowse->setObjectName(QStringLiteral("oBrw") + name);
    h->addWidget(l.oBrowse, 1);
    auto* buttons = new QVBoxLayout;
    l.oBtnNuovo = button(QStringLiteral("Nuovo"), page, QStringLiteral("oBtnNuovo") + name);
    l.oBtnElimina = button(QStringLiteral("Elimina"), page, QStringLiteral("oBtnElimina") + name);
    l.oBtnModifica = button(QStringLiteral("Modifica"), page, QStringLiteral("oBtnModifica") + name);
    buttons->addWidget(l.oBtnNuovo);
    buttons->addWidget(l.oBtnElimina);
    buttons->addWidget(l.oBtnModifica);
    buttons->addStretch();
    h->addLayout(buttons);
    return page;
}

QWidget* Tabelle::carrierPage() {
    // Starts from the plain list page and adds a group of fields bound to the same data set, so
    // the fields show the carrier on which the list stands.
    QWidget* page = listPage(oListaVett, oDbfCorrieri, QStringLiteral("Vett"));
    oListaVett.oBrowse->AddColumn(QStringLiteral("Ragione sociale Vettore"), QStringLiteral("RAGSOC_COR"), {}, 300);
    oListaVett.oBrowse->setMaximumWidth(330);
    // The cast relies on listPage giving its page a QHBoxLayout; changing the layout there breaks
    // the three pages that do this.
    auto* h = static_cast<QHBoxLayout*>(page->layout());

    oGrpVettore = new QGroupBox(page);
    oGrpVettore->setObjectName(QStringLiteral("oGrpVettore"));
    auto* grid = new QGridLayout(oGrpVettore);
    grid->setVerticalSpacing(6);
    // Adds one label and one bound field to the grid, the label in column c and the field in c +
    // 1. The width is counted in widths of the letter W but stops at 22: a field of 30 characters
    // gets 22 W plus 12 pixels, the C.A.P. of 5 gets 5 W plus 12. The cap limits the width on
    // screen, not the text length.
    auto field = [&](const QString& label, const QString& fieldName, int chars, int r, int c, const QString& picture = {}) {
        auto* e = new kit::TDBEdit(oGrpVettore, oDbfCorrieri, fieldName);
        e->setObjectName(QStringLiteral("oEdt") + fieldName);
        if (!picture.isEmpty()) e->setPicture(picture);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * std::min(chars, 22) + 12);
        auto* l = new QLabel(label, oGrpVettore);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, c);
        grid->addWidget(e, r, c + 1, Qt::AlignLeft);
        return e;
    };
    oEdtRagSocVett = field(QStringLiteral("Ragione Sociale"), QStringLiteral("RAGSOC_COR"), 30, 0, 0);
    oEdtTitolaVett = field(QStringLiteral("Titolare"), QStringLiteral("TITOLA_COR"), 30, 1, 0);
    oEdtViaVett = field(QStringLiteral("Indirizzo"), QStringLiteral("VIA_COR"), 30, 2, 0);
    oEdtNCivVett = field(QStringLiteral("N.Civ."), QStringLiteral("N_CIV_COR"), 8, 3, 0);
    oEdtCapVett = field(QStringLiteral("C.A.P."), QStringLiteral("CAP_COR"), 5, 4, 0, QStringLiteral("99999"));
    oEdtLocVett = field(QStringLiteral("Località"), QStringLiteral("LOC_COR"), 30, 5, 0);
    oEdtProvVett = field(QStringLiteral("Prov."), QStringLiteral("PROV_COR"), 2, 6, 0);
    // Row 7 is empty and takes the spare height, which keeps the fields together at the top and
    // the buttons of row 8 at the bottom.
    grid->setRowStretch(7, 1);
    auto* row = new QHBoxLayout;
    oBtnSalvaVett = button(QStringLiteral("Salva"), oGrpVettore, QStringLiteral("oBtnSalvaVett"));
    oBtnAnnullaVett = button(QStringLiteral("Annulla"), oGrpVettore, QStringLiteral("oBtnAnnullaVett"));
    oBtnAnnullaVett->setCancel(true);
    row->addStretch();
    row->addWidget(oBtnSalvaVett);
    row->addWidget(oBtnAnnullaVett);
    grid->addLayout(row, 8, 0, 1, 2);
    // Hidden until startCarrier shows them, since outside an edit there is nothing to save or
    // abandon.
    oBtnSalvaVett->hide();
    oBtnAnnullaVett->hide();
    // Position 1 puts the group between the list and the button column, which moves to position 2.
    h->insertWidget(1, oGrpVettore, 1);
    return page;
}

QWidget* Tabelle::labourPage() {
    QWidget* page = listPage(oListaMO, oDbfTipi_MO, QStringLiteral("MO"));
    kit::TDBBrowse* g = oListaMO.oBrowse;
    // guardEdits is given positions in this order, so the columns cannot be rearranged without
    // looking at its call in the constructor.
    g->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE_MO"), {}, 70);
    g->AddColumn(QStringLiteral("Descrizione mano d'opera"), QStringLiteral("DESCRI_MO"), {}, 200);
    g->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_MO"), kit::PIC_PREZZO_ORARIO, 60);
    g->AddColumn(QStringLiteral("Descrizione estesa"), QStringLiteral("DESCRI_EST"), {}, 140);
    g->AddColumn(QStringLiteral("Costo"), QStringLiteral("COSTO_MO"), kit::PIC_PREZZO_ORARIO, 60);

    auto* h = static_cast<QHBoxLayout*>(page->layout());
    auto* side = new QVBoxLayout;
    oImgMO = pictureBox(page, QStringLiteral("oImgMO"));
    side->addWidget(oImgMO);
    side->addSpacing(12);
    auto* label = new QLabel(QStringLiteral("Prezzo orario di riferimento  \u20AC."), page);
    side->addWidget(label);
    oEdtMoRif = new kit::TDBMaskEdit(page, oDbfServizio, kMoRif, kit::PIC_PREZZO_ORARIO);
    oEdtMoRif->setObjectName(QStringLiteral("oEdtMoRif"));
    oEdtMoRif->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    oEdtMoRif->setFixedWidth(90);
    // Without an open Servizio table and a record in it there is nowhere to store the price, so
    // the field stays disabled. This is decided once, when the page is built.
    oEdtMoRif->setEnabled(oDbfServizio->lOpen() && !oDbfServizio->Eof());
    side->addWidget(oEdtMoRif);
    side->addStretch();
    h->insertLayout(1, side);

    // The menu is built once and shown by ImgMORButtonDown; its single action empties the picture
    // field of the current row.
    oMenuFotoMO = new QMenu(this);
    connect(oMenuFotoMO->addAction(QStringLiteral("Elimina la foto")), &QAction::triggered, this,
            [this] { EliminaFotoMOClick(oImgMO); });
    return page;
}

QWidget* Tabelle::categoryPage() {
    QWidget* page = listPage(oListaCat, oDbfCatMer, QStringLiteral("Cat"));
    kit::TDBBrowse* g = oListaCat.oBrowse;
    g->AddColumn(QStringLiteral("Categorie merceologiche"), QStringLiteral("CATEGORIA"), {}, 260);
    g->AddColumn(QStringLiteral("Importanza"), QStringLiteral("ORD_DI_IMP"), {}, 80);
    g->AddColumn(QStringLiteral("Codice cat."), QStringLiteral("CODICE"), {}, 100);

    auto* h = static_cast<QHBoxLayout*>(page->layout());
    auto* side = new QVBoxLayout;
    oImgCat = pictureBox(page, QStringLiteral("oImgCat"));
    side->addWidget(oImgCat);
    side->addStretch();
    h->insertLayout(1, side);
    oChkFiltriCat = new QCheckBox(QStringLiteral("Attiva filtri"), page);
    oChkFiltriCat->setObjectName(QStringLiteral("oChkFiltriCat"));
    // After the insertion above the layout holds the browse at 0, the picture column at 1 and the
    // buttons at 2. Position 3 in that last column is just below the three buttons and above the
    // stretch, so the check box stays next to them.
    static_cast<QVBoxLayout*>(h->itemAt(2)->layout())->insertWidget(3, oChkFiltriCat);

    oMenuFotoCat = new QMenu(this);
    connect(oMenuFotoCat->addAction(QStringLiteral("Elimina la foto")), &QAction::triggered, this,
            [this] { EliminaFotoCatClick(oImgCat); });
    return page;
}

QWidget* Tabelle::vatPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(10, 10, 10, 10);
    oGrpIva = new QGroupBox(QStringLiteral("Aliquote IVA"), page);
    oGrpIva->setObjectName(QStringLiteral("oGrpIva"));
    auto* grid = new QGridLayout(oGrpIva);
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(16);
    grid->setContentsMargins(16, 14, 16, 14);
    // The loop counts from 0 and the fields from 1: k = 0 gives CODIVA1 and VALIVA1 on grid row 0,
    // k = 3 gives CODIVA4 and VALIVA4 on row 3.
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        oEdtCodIva[k] = new kit::TDBEdit(oGrpIva, oDbfIva, QStringLiteral("CODIVA") + n);
        oEdtCodIva[k]->setObjectName(QStringLiteral("oEdtCodIva") + n);
        oEdtCodIva[k]->setAlwaysReadOnly(true);  // installation data: shown, never changed
        // Keeps the Tab key and the mouse from stopping on a code, so that the focus goes from one
        // rate to the next.
        oEdtCodIva[k]->setFocusPolicy(Qt::NoFocus);
        oEdtCodIva[k]->setFixedWidth(110);
        oEdtValIva[k] = new kit::TDBMaskEdit(oGrpIva, oDbfIva, QStringLiteral("VALIVA") + n, kit::PIC_ALIQUOTA);
        oEdtValIva[k]->setObjectName(QStringLiteral("oEdtValIva") + n);
        oEdtValIva[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        oEdtValIva[k]->setFixedWidth(70);
        grid->addWidget(oEdtCodIva[k], k, 0);
        grid->addWidget(oEdtValIva[k], k, 1);
    }
    auto* column = new QVBoxLayout;
    column->addWidget(oGrpIva);
    column->addStretch();
    h->addLayout(column);
    auto* buttons = new QVBoxLayout;
    oBtnModificaIva = button(QStringLiteral("Modifica"), page, QStringLiteral("oBtnModificaIva"));
    oBtnSalvaIva = button(QStringLiteral("Salva"), page, QStringLiteral("oBtnSalvaIva"));
    oBtnForzaIva = button(QStringLiteral("Forza IVA1"), page, QStringLiteral("oBtnForzaIva"));
    buttons->addWidget(oBtnModificaIva);
    buttons->addWidget(oBtnSalvaIva);
    buttons->addWidget(oBtnForzaIva);
    buttons->addStretch();
    h->addLayout(buttons);
    h->addStretch();
    return page;
}

// ---------------------------------------------------------------- the form

bool Tabelle::FormInitialize(QObject*) {
    kit::CentreOnScreen(this);  // the owner is a thin bar that it would cover
    // Sets the buttons of the VAT page to their resting state; until then they are all enabled,
    // whether or not there is a record.
    setVatEditing(false);
    oTabControl1->setCurrentIndex(pAspetto);
    // Set by hand because currentChanged is not emitted when the first page is already the current
    // one, and TabControl1Change would then compare with a stale page.
    previousPage_ = pAspetto;
    showPicture(oImgMO, oDbfTipi_MO);
    showPicture(oImgCat, oDbfCatMer);
    oListaAspetto.oBrowse->setFocus();
    return true;
}

// Returning false keeps the form open. A new carrier holds it back; other edits still open, such
// as changes to an existing carrier, to the rates or to the price, are cancelled, and what was
// typed is dropped.
bool Tabelle::FormClose(QObject*) {
    if (lNuovoVettore_) return false;  // a new carrier is saved or abandoned first
    for (kit::TDbfDataSet* ds : {oDbfCorrieri, oDbfIva, oDbfServizio})
        if (ds->state() != kit::DataSetState::Browse) ds->Cancel();
    return true;
}

void Tabelle::TabControl1Change(QObject*) {
    const int page = oTabControl1->currentIndex();
    // With Servizio closed or empty the price field is disabled and no value could be typed, so
    // the check must not hold the user on the page. noPrice is therefore true only when there is a
    // record and its price is 0 or less.
    const bool priceOpen = oDbfServizio->lOpen() && !oDbfServizio->Eof();
    const bool noPrice = priceOpen && oDbfServizio->Num(kMoRif) <= xbase::Decimal(0);
    if (previousPage_ == pManoOpera && page != pManoOpera && noPrice && !turningBack_) {
        // The reference price cannot be left without a value above 0, not even by changing page.
        turningBack_ = true;
        // Setting the index fires currentChanged again, so this method runs nested before the call
        // returns. The nested run sees pManoOpera as the current page, does not enter this branch,
        // and leaves previousPage_ at pManoOpera; the outer run then gives the message once and
        // returns without recording the page that was refused.
        oTabControl1->setCurrentIndex(pManoOpera);
        turningBack_ = false;
        kit::MSGALERT(QStringLiteral("Il 'Prezzo orario di riferimento'\ndeve avere un valore maggiore di 0"), {}, this);
        oEdtMoRif->setFocus();
        return;
    }
    previousPage_ = page;
    // Arriving on the page with no price yet takes the user straight to the field that has to be
    // filled before leaving.
    if (page == pManoOpera && noPrice) oEdtMoRif->setFocus();
}

// ---------------------------------------------------------------- lists edited in place

void Tabelle::guardEdits(Lista& l, const QList<int>& columns) {
    // Switches the three buttons together. It refers to the Lista itself, a member of the form,
    // and so remains valid in the connections below after this method has returned. Disabling the
    // buttons keeps a click from adding or deleting a record while a cell is being typed in.
    auto set = [&l](bool on) {
        l.oBtnNuovo->setEnabled(on);
        l.oBtnElimina->setEnabled(on);
        l.oBtnModifica->setEnabled(on);
    };
    connect(l.oBrowse, &kit::TDBBrowse::CellEditStart, this, [set, columns](kit::TDBBrowse*, int c) {
        // An empty list of columns means that a cell edit in any column disables the buttons. With
        // {1, 2} an edit in column 0 leaves them as they are. The end of an edit enables them in
        // either case, so the two signals need no matching of columns.
        if (columns.isEmpty() || columns.contains(c)) set(false);
    });
    connect(l.oBrowse, &kit::TDBBrowse::CellEditEnd, this, [set](kit::TDBBrowse*, int) { set(true); });
}

void Tabelle::nuovo(Lista& l) {
    // Works on whatever data set the browse shows, so one method serves all the plain lists.
    // AddNew comes last in the condition and is not tried on a missing or closed table.
    kit::TDbfDataSet* ds = l.oBrowse->dataSet();
    if (!ds || !ds->lOpen() || !ds->AddNew()) return;
    // A blank entry written at once (a blank deleted one taken again where the
    // table reuses them); the user's typing then changes it like any other.
    if (!ds->Update()) {
        // The blank entry could not be written, so the pending addition is dropped; otherwise the
        // data set would stay in its editing state with no cell open on it.
        ds->Cancel();
        return;
    }
    // Column 0 is named so that typing starts in the first column of the new entry, wherever the
    // cursor was before.
    l.oBrowse->EditCell(0);
}

void Tabelle::elimina(Lista& l) {
    kit::TDbfDataSet* ds = l.oBrowse->dataSet();
    if (!ds || !ds->lOpen() || ds->Eof()) return;
    ds->Delete();
    // Leaves the place of the deleted record and goes to a known one, so that a further click acts
    // on the record shown and not on the one just removed.
    ds->GoTop();
    l.oBrowse->setFocus();
}

void Tabelle::modifica(Lista& l) {
    kit::TDbfDataSet* ds = l.oBrowse->dataSet();
    if (!ds || !ds->lOpen() || ds->Eof()) return;
    // No column is given, unlike in nuovo, because here an existing entry is changed.
    l.oBrowse->EditCell();
}

void Tabelle::BtnNuovoAspettoClick(QObject*) { nuovo(oListaAspetto); }
void Tabelle::BtnEliminaAspettoClick(QObject*) { elimina(oListaAspetto); }
void Tabelle::BtnModificaAspettoClick(QObject*) { modifica(oListaAspetto); }
void Tabelle::BtnNuovoCausaleClick(QObject*) { nuovo(oListaCausale); }
void Tabelle::BtnEliminaCausaleClick(QObject*) { elimina(oListaCausale); }
void Tabelle::BtnModificaCausaleClick(QObject*) { modifica(oListaCausale); }
void Tabelle::BtnNuovoTipaClick(QObject*) { nuovo(oListaTipa); }
void Tabelle::BtnEliminaTipaClick(QObject*) { elimina(oListaTipa); }
void Tabelle::BtnModificaTipaClick(QObject*) { modifica(oListaTipa); }
void Tabelle::BtnNuovoTieseClick(QObject*) { nuovo(oListaTiese); }
void Tabelle::BtnEliminaTieseClick(QObject*) { elimina(oListaTiese); }
void Tabelle::BtnModificaTieseClick(QObject*) { modifica(oListaTiese); }
void Tabelle::BtnNuovoMOClick(QObject*) { nuovo(oListaMO); }
void Tabelle::BtnEliminaMOClick(QObject*) { elimina(oListaMO); }
void Tabelle::BtnModificaMOClick(QObject*) { modifica(oListaMO); }
void Tabelle::BtnNuovoCatClick(QObject*) { nuovo(oListaCat); }
void Tabelle::BtnEliminaCatClick(QObject*) { elimina(oListaCat); }
void Tabelle::BtnModificaCatClick(QObject*) { modifica(oListaCat); }

void Tabelle::ChkFiltriCatChange(QObject*) { oListaCat.oBrowse->setFilterBar(oChkFiltriCat->isChecked()); }

// ---------------------------------------------------------------- pictures

void Tabelle::showPicture(QLabel* box, kit::TDbfDataSet* ds) {
    // Three cases end in an empty box: no current record, a blank picture field, and a file that
    // is missing or cannot be read as an image, for which QPixmap is null.
    const bool row = ds->lOpen() && !ds->Eof();
    const QString file = row ? kit::StoredFilePath(ds->Text(kFoto)) : QString();
    const QPixmap picture = file.isEmpty() ? QPixmap() : QPixmap(file);
    // The box must be cleared explicitly, or it would go on showing the picture of the row visited
    // before. Scaling keeps the proportions: an image of 800 by 400 fills the width of the square
    // box and half its height.
    if (picture.isNull())
        box->clear();
    else
        box->setPixmap(picture.scaled(box->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Tabelle::choosePicture(QLabel* box, kit::TDbfDataSet* ds) {
    // Checked before the dialog opens, so the user is not asked for a file that no record could
    // hold.
    if (!ds->lOpen() || ds->Eof()) return;
    const QString start = common::CPATHIMM();
    const QString chosen = kit::GetOpenFileName(this, QStringLiteral("Seleziona immagine"), start,
                                                QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.png *.gif);;Tutti i file (*)"));
    // An empty name means that the dialog was cancelled; the stored picture stays.
    if (chosen.isEmpty()) return;
    // PicturePathFor turns the chosen file into the path to be stored. Without a result nothing is
    // written, which differs from writing an empty path, since that removes the picture from the
    // record.
    if (const std::optional<QString> stored = kit::PicturePathFor(ds, kFoto, chosen, this))
        writePicture(box, ds, *stored);
}

void Tabelle::writePicture(QLabel* box, kit::TDbfDataSet* ds, const QString& path) {
    // An empty path is a valid argument: it is how the "Elimina la foto" actions clear the field.
    // The image file itself is not touched here.
    if (!ds->lOpen() || ds->Eof()) return;
    // The single field is put under the record's lock, without the Edit and Update used by the
    // other pages. If the lock is refused the field keeps its value.
    if (ds->Lock()) {
        ds->Put(kFoto, path);
        ds->Unlock();
    }
    // Runs whether or not the write went through, so the box shows what the record holds and not
    // what was asked for.
    showPicture(box, ds);
}

void Tabelle::DBBrowseMOChange(QObject*) { showPicture(oImgMO, oDbfTipi_MO); }
void Tabelle::DBBrowseCatChange(QObject*) { showPicture(oImgCat, oDbfCatMer); }
void Tabelle::ImgMOLButtonDown(QObject*, int, int) { choosePicture(oImgMO, oDbfTipi_MO); }
void Tabelle::ImgCatLButtonDown(QObject*, int, int) { choosePicture(oImgCat, oDbfCatMer); }
// The click arrives in the coordinates of the box, while popup wants screen coordinates.
void Tabelle::ImgMORButtonDown(QObject*, int x, int y) { oMenuFotoMO->popup(oImgMO->mapToGlobal(QPoint(x, y))); }
void Tabelle::ImgCatRButtonDown(QObject*, int x, int y) { oMenuFotoCat->popup(oImgCat->mapToGlobal(QPoint(x, y))); }
void Tabelle::EliminaFotoMOClick(QObject*) { writePicture(oImgMO, oDbfTipi_MO, QString()); }
void Tabelle::EliminaFotoCatClick(QObject*) { writePicture(oImgCat, oDbfCatMer, QString()); }

// ---------------------------------------------------------------- reference hourly price

void Tabelle::EdtMoRifEnter(QObject*) {
    // Entering the field starts the edit that EdtMoRifExit concludes, so the price needs no save
    // button. With no record both do nothing.
    if (!oDbfServizio->lOpen() || oDbfServizio->Eof()) return;
    oEdtMoRif->setStyleSheet(kInModifica);
    oDbfServizio->Edit();
}

// Returning false refuses the exit, which happens when there is a record and its price is 0 or
// less; 0.00 is refused, 0.01 passes. The check comes before the write, so an invalid price does
// not reach the table from here. Changing page is checked separately in TabControl1Change.
bool Tabelle::EdtMoRifExit(QObject*) {
    if (!oDbfServizio->lOpen() || oDbfServizio->Eof()) return true;
    if (oDbfServizio->Num(kMoRif) <= xbase::Decimal(0)) {
        kit::MSGALERT(QStringLiteral("Il 'Prezzo orario di riferimento'\ndeve avere un valore maggiore di 0"), {}, this);
        return false;
    }
    // Only MO_RIF is written, under the record lock. Refused, the field stays marked as
    // being edited, not stored: the value is written at its next exit.
    if (oDbfServizio->state() == kit::DataSetState::Edit && !oDbfServizio->Update()) return true;
    // Reached when the value has been stored or no edit was open; the mark goes off just then, so
    // a field still coloured has a value not yet written.
    oEdtMoRif->setStyleSheet(QString());
    return true;
}

// ---------------------------------------------------------------- carriers

void Tabelle::startCarrier(bool isNew) {
    // Starts nothing while another carrier edit is open: a second AddNew or Edit would act on a
    // data set that is already holding typed values.
    if (!oDbfCorrieri->lOpen() || lVettoreInModifica_) return;
    if (isNew) {
        if (!oDbfCorrieri->AddNew()) return;
    } else if (oDbfCorrieri->Eof() || !oDbfCorrieri->Edit()) {
        return;
    }
    // The flags and the widgets change only after the data set has accepted the edit, so a refusal
    // above leaves the form exactly as it was. lNuovoVettore_ is what makes FormClose refuse to
    // close.
    lNuovoVettore_ = isNew;
    lVettoreInModifica_ = true;
    oTabControl1->setTabEnabled(pAspetto, false);
    oTabControl1->setTabEnabled(pCausale, false);
    // The fields are bound to the current record, so the list is hidden to keep the user from
    // moving to another carrier in the middle of the edit.
    oListaVett.oBrowse->hide();
    oListaVett.oBtnNuovo->setEnabled(false);
    oListaVett.oBtnElimina->setEnabled(false);
    oListaVett.oBtnModifica->setEnabled(false);
    oBtnSalvaVett->show();
    oBtnAnnullaVett->show();
    // Called by hand to give "Salva" its first state, before anything is typed: off for a new
    // carrier with a blank name, on for an existing one that has a name. It has to follow the
    // setting of lVettoreInModifica_, without which the handler does nothing.
    EdtRagSocVettChange(oEdtRagSocVett);
    oEdtRagSocVett->setFocus();
}

void Tabelle::endCarrier() {
    // Undoes what startCarrier did to the form, for a save as well as for a cancel. It does not
    // touch the data set, so the caller must first have ended the edit with Update or Cancel.
    lNuovoVettore_ = false;
    lVettoreInModifica_ = false;
    oTabControl1->setTabEnabled(pAspetto, true);
    oTabControl1->setTabEnabled(pCausale, true);
    oListaVett.oBrowse->show();
    oListaVett.oBtnNuovo->setEnabled(true);
    oListaVett.oBtnElimina->setEnabled(true);
    oListaVett.oBtnModifica->setEnabled(true);
    oBtnSalvaVett->hide();
    oBtnAnnullaVett->hide();
    oListaVett.oBrowse->setFocus();
}

void Tabelle::BtnNuovoVettClick(QObject*) { startCarrier(true); }
void Tabelle::BtnModificaVettClick(QObject*) { startCarrier(false); }
void Tabelle::DBBrowseVettDblClick(QObject*) { startCarrier(false); }

void Tabelle::EdtRagSocVettChange(QObject*) {
    // A name made of spaces counts as empty and keeps "Salva" off. Outside an edit the text also
    // changes as the list moves between carriers, and the button is then hidden and left alone.
    if (lVettoreInModifica_) oBtnSalvaVett->setEnabled(!oEdtRagSocVett->text().trimmed().isEmpty());
}

void Tabelle::BtnSalvaVettClick(QObject*) {
    // The name is tested here as well as in the button's state, so a carrier without a name is not
    // written however this handler is reached.
    if (!lVettoreInModifica_ || oEdtRagSocVett->text().trimmed().isEmpty()) return;
    if (!oDbfCorrieri->Update()) return;  // refused: still editing, with what was typed
    endCarrier();
}

void Tabelle::BtnAnnullaVettClick(QObject*) {
    if (!lVettoreInModifica_) return;
    // Cancel comes before endCarrier, so that the list reappears over a data set that is no longer
    // editing.
    oDbfCorrieri->Cancel();
    endCarrier();
}

void Tabelle::BtnEliminaVettClick(QObject*) {
    // Refused during an edit, when the current record is the one being typed.
    if (lVettoreInModifica_ || !oDbfCorrieri->lOpen() || oDbfCorrieri->Eof()) return;
    oDbfCorrieri->Delete();
    oDbfCorrieri->GoTop();
    oListaVett.oBrowse->setFocus();
}

// ---------------------------------------------------------------- VAT rates

void Tabelle::setVatEditing(bool on) {
    // Single place where the state of the VAT page changes. While editing, the fields and "Salva"
    // are on and the other two buttons off; at rest it is the reverse, except that "Modifica" and
    // "Forza IVA1" also need a record. With an empty table and on = false, everything on the page
    // is disabled.
    lIvaInModifica_ = on;
    const bool record = oDbfIva->lOpen() && !oDbfIva->Eof();
    oGrpIva->setEnabled(on);
    oBtnSalvaIva->setEnabled(on);
    oBtnModificaIva->setEnabled(!on && record);
    oBtnForzaIva->setEnabled(!on && record);
}

void Tabelle::BtnModificaIvaClick(QObject*) {
    if (lIvaInModifica_ || !oDbfIva->lOpen()) return;
    // The page works on the first record of the table, so the data set is brought there before the
    // edit starts.
    oDbfIva->GoTop();
    // If the edit is refused the page stays at rest, and no field is enabled that could not be
    // saved.
    if (!oDbfIva->Edit()) return;
    setVatEditing(true);
    oEdtValIva[0]->setFocus();
}

void Tabelle::BtnSalvaIvaClick(QObject*) {
    if (!lIvaInModifica_) return;
    if (!oDbfIva->Update()) return;  // refused: still editing, with the rates typed
    setVatEditing(false);
}

void Tabelle::BtnForzaIvaClick(QObject*) {
    // Not available during an edit of the rates, so the code is read from a record at rest.
    if (lIvaInModifica_ || !oDbfIva->lOpen() || oDbfIva->Eof()) return;
    // The first code as this installation names it: a code found among the four has a rate.
    const QString code = kit::TrimRight(oDbfIva->Text(QStringLiteral("CODIVA1")));
    // The code is trimmed on the right because a character field of a DBF is padded with blanks:
    // without that, an undefined code would look like a value. Stopping here keeps a blank code
    // from being written over those of the articles.
    if (code.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Il primo codice IVA non è definito: forzatura non eseguita"), {}, this);
        return;
    }
    // Opened before the question, because the question states how many records will be affected.
    // If the archive cannot be opened, the user is told so and not asked at all.
    ForzaturaIva forzatura;
    if (!forzatura.open()) {
        kit::ArchivioInUso(this);
        return;
    }
    const uint32_t n = forzatura.count();
    // The question names the code that will really be written.
    if (!kit::MSGYESNO(QStringLiteral("Questa operazione forza su tutti gli articoli il codice %1!\n"
                                      "Records presenti in archivio: %2\n"
                                      "Gli attuali codici IVA saranno sovrascritti, Continuare?")
                           .arg(code)
                           .arg(n),
                       {}, this))
        return;
    // Filled by apply and shown in the Errore case alone; the other outcomes have a message of
    // their own.
    QString error;
    // The switch has no default: an outcome added to Esito needs its case here, or the operation
    // would end without telling the user anything.
    switch (forzatura.apply(code, &error)) {
        case ForzaturaIva::Esito::Fatto:
            kit::MSGINFO(QStringLiteral("Forzatura effettuata con successo"), {}, this);
            break;
        case ForzaturaIva::Esito::ArchivioInUso:
            kit::ArchivioInUso(this);
            break;
        case ForzaturaIva::Esito::CodiceTroppoLungo:
            kit::MSGALERT(QStringLiteral("Il codice IVA %1 non entra nel campo IVA degli articoli:\n"
                                         "forzatura non eseguita")
                              .arg(code),
                          {}, this);
            break;
        case ForzaturaIva::Esito::Errore:
            kit::MSGALERT(QStringLiteral("Forzatura non eseguita: %1").arg(error), {}, this);
            break;
    }
}

}  // namespace masterdata
