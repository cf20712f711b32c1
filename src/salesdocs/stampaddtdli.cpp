/*
 * Builds the window that lists transport documents and prints the selected ones, and the dialog
 * that adds stock articles to the current document. The header data set drives the rest: when its
 * record changes, linked rows, customer and destinations follow, and setScopes refreshes the
 * labels and buttons. Edits, stock changes and printing are handed to functions that receive the
 * data sets. SettaFiltro decides which headers are listed and whether the controls below them can
 * be used. NuovaRiga reads document and customer from its owner, but browses articles through data
 * sets of its own.
 */
#include "salesdocs/stampaddtdli.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "salesdocs/printjobs.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace salesdocs {

namespace {

// Caption for a grid layout, aligned right so that it ends next to its field. The parent owns it,
// as with other Qt child widgets, so callers don't delete it.
QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Drawn as text, not as a real check box: a click on the cell has to be caught by the grid's
// clicked handler, which flips the stored flag and refreshes.
QString tick(bool on) { return on ? QStringLiteral("\u2611 Si") : QStringLiteral("\u2610 No"); }

// Prepares a data set without opening it. The caller has to assign OnCreate and then call
// create(), because the tables are opened inside those handlers. Alerts raised by the data set
// appear over `parent`.
kit::TDbfDataSet* dataSet(QObject* owner, kit::TNtxDataSource* src, const char* file, const char* name,
                          QWidget* parent) {
    auto* d = new kit::TDbfDataSet(owner, src, QString::fromLatin1(file));
    d->setObjectName(QString::fromLatin1(name));
    d->setAlertParent(parent);
    d->lKeyExact = true;
    return d;
}

// The print job of the current header (TStampaDDT), over the archive's own data sets.
bool stampaConIlLavoro(StampaDDTDLI& form, int copie) {
    // The initialisers are matched by position, so their order must stay that of ArchivioStampa's
    // members. Customer, destinations and rows are passed as they stand, already moved by the
    // links to the header's record; the caller therefore positions the header first.
    const ArchivioStampa a{form.oDbfDdtdli, form.oDbfRigheDdt, form.oDbfAnagra, form.oDbfDene, form.oDbfRagione, &form};
    OpzioniStampa o;
    o.copie = copie;
    o.anteprima = form.oChkAnteprima->Value();
    o.generaPdf = form.oChkGeneraPdf->Value();
    return StampaDocumento(a, o).stampato;
}

}  // namespace

// The order of the sections matters: handlers are set before create() opens the tables, links are
// added once the tables and their orders exist, and events are bound last, when the widgets they
// use have been built. The first filter is left to FormInitialize.
StampaDDTDLI::StampaDDTDLI(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("StampaDDTDLI"));
    setWindowTitle(QStringLiteral("Gestione Stampa DDT DLI"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    // BtnStampaClick prints through this callable, so assigning another one replaces the print job
    // while the loop over the selected documents stays the same.
    StampaDocumentoCorrente = stampaConIlLavoro;

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oDbfDdtdli = dataSet(this, oNtxDdt, "Ddtdli.dbf", "oDbfDdtdli", this);
    oDbfRigheDdt = dataSet(this, oNtxDdt, "RigheDdt.dbf", "oDbfRigheDdt", this);
    oDbfRagione = dataSet(this, oNtxDati, "RAGIONE.DBF", "oDbfRagione", this);
    oDbfAnagra = dataSet(this, oNtxDati, "ANAGRA.DBF", "oDbfAnagra", this);
    oDbfDene = dataSet(this, oNtxDati, "DeNe.dbf", "oDbfDene", this);
    oDbfMagazzi = dataSet(this, oNtxDati, "Magazzi.dbf", "oDbfMagazzi", this);
    oDbfMovime = dataSet(this, oNtxDati, "MOVIME.DBF", "oDbfMovime", this);
    oDbfCorrieri = dataSet(this, oNtxDati, "CORRIERI.DBF", "oDbfCorrieri", this);
    oDbfAspetto = dataSet(this, oNtxDati, "ASPETTO.DBF", "oDbfAspetto", this);
    oDbfCausale = dataSet(this, oNtxDati, "CAUSALE.DBF", "oDbfCausale", this);
    // An order is created only on a table that did open; OpenOrWarn has already told the operator
    // otherwise. The other methods then test lOpen() before they use the data set.
    oDbfDdtdli->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("N_DOC"));
    };
    oDbfRigheDdt->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lReuseDel = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("N_DOC"));
    };
    // CODICE_AN is made current last because the header's COD_DEST is a customer code, and the
    // relation added further down has to find customers by it.
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        d->CreateOrder(QStringLiteral("CODICE_AN"));
        d->SetOrder(QStringLiteral("CODICE_AN"));
        // Every partner's name by code, for the "Cliente" column.
        const kit::DataSetSnapshot s = d->SaveState();
        // The walk uses the table directly and leaves it at end of file, hence the state saved
        // before and restored after it. Should a code occur twice, the later record in CODICE_AN
        // order overwrites the earlier name.
        xbase::Table& t = *d->table();
        const int ci = t.structure().indexOf("CODICE_AN"), ni = t.structure().indexOf("RAGSOC_AN");
        for (t.goTop(); !t.eof(); t.skip())
            aDest[t.number(ci).toLongLong()] = kit::fromTable(xbase::trimRight(t.text(ni)));
        d->RestoreState(s);
    };
    oDbfDene->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE_FO"));
    };
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE"));
    };
    // These five tables are opened without creating an order.
    for (kit::TDbfDataSet* d : {oDbfRagione, oDbfMovime, oDbfCorrieri, oDbfAspetto, oDbfCausale})
        d->OnCreate = [this](kit::TDbfDataSet* ds) { kit::OpenOrWarn(ds, this); };
    // Runs after every OnCreate is assigned; a data set created earlier would miss the handler
    // that opens it.
    for (kit::TDbfDataSet* d : {oDbfDdtdli, oDbfRigheDdt, oDbfRagione, oDbfAnagra, oDbfDene, oDbfMagazzi, oDbfMovime,
                                oDbfCorrieri, oDbfAspetto, oDbfCausale})
        d->create();
    // Rows follow their document; the customer and its destinations follow
    // the document's customer.
    oDbfDdtdli->AddDetail(oDbfRigheDdt, QStringLiteral("N_DOC"));
    // The same COD_DEST value is matched against differently named keys: CODICE_AN for the
    // customer, CODICE_FO for the destinations. Both rest on the orders created in the handlers
    // above. As a detail, the destination set holds the current customer's records, which is why
    // IsEmpty() on it later means "this customer has none".
    oDbfDdtdli->AddRelation(oDbfAnagra, QStringLiteral("COD_DEST"));
    oDbfDdtdli->AddDetail(oDbfDene, QStringLiteral("COD_DEST"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("Seleziona i documenti"), this));
    oChkDDT = new kit::TCheckBox(QStringLiteral("D.D.T."), this);
    oChkDLI = new kit::TCheckBox(QStringLiteral("D.L.I."), this);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva Barra filtri"), this);
    oChkDDT->setObjectName(QStringLiteral("oChkDDT"));
    oChkDLI->setObjectName(QStringLiteral("oChkDLI"));
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    // Initial values are set before the change handlers are connected, so no filtering starts
    // while the form is still being built.
    oChkDDT->setValue(true);
    oChkDLI->setValue(true);
    oRadioDaStampare = new QRadioButton(QStringLiteral("da Stampare"), this);
    oRadioStampati = new QRadioButton(QStringLiteral("già Stampati"), this);
    oRadioDaStampare->setObjectName(QStringLiteral("oRadioDaStampare"));
    oRadioStampati->setObjectName(QStringLiteral("oRadioStampati"));
    oRadioDaStampare->setChecked(true);
    top->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{oChkDDT, oChkDLI, oCheckbox1, oRadioDaStampare, oRadioStampati})
        top->addWidget(w);

    // --- headers
    oDBBrowse5 = new kit::TDBBrowse(this);
    oDBBrowse5->setObjectName(QStringLiteral("oDBBrowse5"));
    oDBBrowse5->setToolTip(QStringLiteral("Fare doppio click sulla riga per modificare"));
    // The order of the AddColumn calls fixes the column numbers, from 0. The click test, the
    // editable list below and the constants for the transport and carrier columns depend on them,
    // so a column inserted in the middle means adjusting them all.
    oDBBrowse5->AddColumn(QStringLiteral("Stampare"),
                          [this](uint32_t r) { return DBBrowse5Column1GetData(oDBBrowse5, r); }, {}, 70);
    oDBBrowse5->AddColumn(QStringLiteral("Cliente"), [this](uint32_t r) {
        // The grid may paint any row, while the customer relation follows the current header
        // alone. The name is therefore looked up by the code of record `r` in the map filled when
        // ANAGRA.DBF was opened; a code missing from it gives an empty cell.
        const long long c = oDbfDdtdli->GetAt(r, QStringLiteral("COD_DEST")).value<xbase::Decimal>().toLongLong();
        const auto it = aDest.find(c);
        return QVariant(it == aDest.end() ? QString() : it->second);
    }, {}, 200);
    oDBBrowse5->AddColumn(QStringLiteral("N. Documento"), QStringLiteral("N_DOC"), QStringLiteral("9999999999"), 90);
    oDBBrowse5->AddColumn(QStringLiteral("Data Documento"), QStringLiteral("DATA_DOC"), {}, 85);
    oDBBrowse5->AddColumn(QStringLiteral("Tipo Documento"), QStringLiteral("TIPO_DOC"), {}, 60);
    oDBBrowse5->AddColumn(QStringLiteral("Porto"), QStringLiteral("PORTO_DOC"), {}, 80);
    oDBBrowse5->AddColumn(QStringLiteral("N. colli"), QStringLiteral("COLLI_DOC"), {}, 50);
    oDBBrowse5->AddColumn(QStringLiteral("Aspetto dei beni"), QStringLiteral("ASP_DOC"), {}, 120);
    oDBBrowse5->AddColumn(QStringLiteral(" Causale Trasporto"), QStringLiteral("CAU_DOC"), {}, 120);
    oDBBrowse5->AddColumn(QStringLiteral("Trasporto a cura.."), QStringLiteral("TRAS_DOC"), {}, 100);
    oDBBrowse5->AddColumn(QStringLiteral("Vettore"), QStringLiteral("VETT_DOC"), {}, 150);
    oDBBrowse5->AddColumn(QStringLiteral("Note Trasporto"), QStringLiteral("NOTE_DOC"), {}, 150);
    oDBBrowse5->AddColumn(QStringLiteral("Già stampato"), QStringLiteral("STAMP_DDT"), {}, 60);
    oDBBrowse5->AddColumn(QStringLiteral("Data Trasporto"), QStringLiteral("DATA_TRAS"), {}, 85);
    oDBBrowse5->AddColumn(QStringLiteral("Ora Trasporto"), QStringLiteral("ORA_TRAS"), {}, 70);
    // By position these are Porto, N. colli, Aspetto dei beni, Causale Trasporto, Trasporto a cura
    // and Note Trasporto. Column 10, Vettore, is left out on purpose: DBBrowse5Column9PostEdit
    // opens it when the transport is by carrier.
    for (int c : {5, 6, 7, 8, 9, 11}) oDBBrowse5->SetColumnEditable(c);
    oDBBrowse5->setSortable(false);
    oDBBrowse5->setDataSet(oDbfDdtdli);
    // Without this policy Qt does not emit customContextMenuRequested, and the PDF menu would not
    // open.
    oDBBrowse5->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(oDBBrowse5, 3);
    oMenuPdf = new QMenu(this);
    oViewPDF = oMenuPdf->addAction(QStringLiteral("Visualizza PDF"));
    oViewPDF->setObjectName(QStringLiteral("oViewPDF"));

    // --- rows
    oLblRighe = new QLabel(this);
    oLblRighe->setObjectName(QStringLiteral("oLblRighe"));
    root->addWidget(oLblRighe);
    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 2);
    oDBBrowse6 = new kit::TDBBrowse(this);
    oDBBrowse6->setObjectName(QStringLiteral("oDBBrowse6"));
    // Column numbers count here too: 1 is the clickable Fatturare, 2 and 3 are code and
    // description, 5 the price and 6 the note. setRowEditing switches 2, 3, 5 and the quantity by
    // number for each row.
    oDBBrowse6->AddColumn(QStringLiteral("N.Riga"), QStringLiteral("N_RIGADOC"), {}, 50);
    oDBBrowse6->AddColumn(QStringLiteral("Fatturare"),
                          [this](uint32_t r) { return DBBrowse6Column2GetData(oDBBrowse6, r); }, {}, 70);
    oDBBrowse6->AddColumn(QStringLiteral("Codice Articolo"), QStringLiteral("CODICE_DOC"), {}, 120);
    oDBBrowse6->AddColumn(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI_DOC"), {}, 280);
    oDBBrowse6->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_DOC"), QStringLiteral("@E 99,999,999.99"), 90);
    oDBBrowse6->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_DOC"), kit::PIC_PREZZO, 120);
    oDBBrowse6->AddColumn(QStringLiteral("Note Riga"), QStringLiteral("NOTE_DOC"), {}, 200);
    // Starting state for an ordinary row: quantity and note can be typed. setRowEditing adjusts
    // the quantity, code, description and price when the current row changes, and leaves the note
    // alone.
    oDBBrowse6->SetColumnEditable(kColQuantita);
    oDBBrowse6->SetColumnEditable(6);
    oDBBrowse6->setSortable(false);
    oDBBrowse6->setRowState([this](uint32_t r) { return DBBrowse6DrawRow(oDBBrowse6, r); });
    oDBBrowse6->setDataSet(oDbfRigheDdt);
    middle->addWidget(oDBBrowse6, 1);

    auto* side = new QVBoxLayout;
    middle->addLayout(side, 0);
    oBtnCancRiga = new kit::TButton(QStringLiteral("Cancella riga"), this);
    oBtnCancRiga->setObjectName(QStringLiteral("oBtnCancRiga"));
    oBtnDest = new kit::TButton(QStringLiteral("Cambia destinazione"), this);
    oBtnDest->setObjectName(QStringLiteral("oBtnDest"));
    oBtnAggiungi = new kit::TSplitButton(QStringLiteral("Aggiungi"), this);
    oBtnAggiungi->setObjectName(QStringLiteral("oBtnAggiungi"));
    oMenuAggMag = oBtnAggiungi->AddItem(QStringLiteral("Articolo magazzino"), QStringLiteral("oMenuAggMag"));
    oMenuVoceExtra = oBtnAggiungi->AddItem(QStringLiteral("Voce extra"), QStringLiteral("oMenuVoceExtra"));
    side->addWidget(oBtnCancRiga);
    side->addWidget(oBtnDest);
    side->addWidget(oBtnAggiungi);

    oGrpStampa = new QGroupBox(QStringLiteral("Parametri stampa"), this);
    oGrpStampa->setObjectName(QStringLiteral("oGrpStampa"));
    auto* gs = new QGridLayout(oGrpStampa);
    // The entries are plain numbers because BtnStampaClick converts the current text straight to
    // the number of copies.
    oComboCopie = new kit::TComboBox(oGrpStampa, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                  QStringLiteral("4")});
    oComboCopie->setObjectName(QStringLiteral("oComboCopie"));
    oChkAnteprima = new kit::TCheckBox(QStringLiteral("Anteprima di stampa"), oGrpStampa);
    oChkGeneraPdf = new kit::TCheckBox(QStringLiteral("Genera PDF"), oGrpStampa);
    oChkAnteprima->setObjectName(QStringLiteral("oChkAnteprima"));
    oChkGeneraPdf->setObjectName(QStringLiteral("oChkGeneraPdf"));
    oBtnStampa = new kit::TButton(QStringLiteral("Stampa"), oGrpStampa);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    gs->addWidget(label(QStringLiteral("N. Copie:"), oGrpStampa), 0, 0);
    gs->addWidget(oComboCopie, 0, 1);
    gs->addWidget(oChkAnteprima, 1, 0, 1, 2);
    gs->addWidget(oChkGeneraPdf, 2, 0, 1, 2);
    gs->addWidget(oBtnStampa, 3, 0, 1, 2);
    side->addWidget(oGrpStampa);
    oGrpStampa->setMaximumWidth(200);
    side->addStretch();

    oGrpDest = new QGroupBox(QStringLiteral("Destinazione"), this);
    oGrpDest->setObjectName(QStringLiteral("oGrpDest"));
    auto* gd = new QGridLayout(oGrpDest);
    oLblIntestatario = new QLabel(oGrpDest);
    oLblCantiere = new QLabel(oGrpDest);
    oLblIndirizzo = new QLabel(oGrpDest);
    oLblLocalita = new QLabel(oGrpDest);
    oLblIntestatario->setObjectName(QStringLiteral("oLblIntestatario"));
    oLblCantiere->setObjectName(QStringLiteral("oLblCantiere"));
    oLblIndirizzo->setObjectName(QStringLiteral("oLblIndirizzo"));
    oLblLocalita->setObjectName(QStringLiteral("oLblLocalita"));
    int row = 0;
    // `row` advances once per caption and is 4 after the loop. The captions are narrow UTF-8
    // strings, so they go through fromUtf8 to keep the accent of "Località".
    for (auto [caption, l] : {std::pair{"Intestatario :", oLblIntestatario}, std::pair{"Cantiere :", oLblCantiere},
                              std::pair{"Indirizzo :", oLblIndirizzo}, std::pair{"Località :", oLblLocalita}}) {
        gd->addWidget(label(QString::fromUtf8(caption), oGrpDest), row, 0);
        gd->addWidget(l, row++, 1);
    }
    oDBBrowse7 = new kit::TDBBrowse(oGrpDest);
    oDBBrowse7->setObjectName(QStringLiteral("oDBBrowse7"));
    oDBBrowse7->AddColumn(QStringLiteral("Nome destinazione"), QStringLiteral("NOME_DENE"), {}, 180);
    oDBBrowse7->AddColumn(QStringLiteral("Indirizzo destinazione"), QStringLiteral("IND_DENE"), {}, 220);
    oDBBrowse7->AddColumn(QStringLiteral("Località destinazione"), QStringLiteral("LOC_DENE"), {}, 180);
    oDBBrowse7->setSortable(false);
    oDBBrowse7->setDataSet(oDbfDene);
    oDBBrowse7->hide();
    // Spans the rows filled by the captions: with `row` at 4 the grid stands beside all four
    // labels. It stays hidden until BtnDestClick shows it.
    gd->addWidget(oDBBrowse7, 0, 2, row, 1);
    gd->setColumnStretch(1, 1);
    gd->setColumnStretch(2, 2);
    root->addWidget(oGrpDest);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, Message1025);
    // Selection by mouse, keyboard or code ends in recordChanged, so the labels and editing rules
    // follow the data set and not a particular kind of input.
    connect(oDbfDdtdli, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse5Change(oDBBrowse5); });
    connect(oDbfRigheDdt, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse6Change(oDBBrowse6); });
    KIT_BIND(oDBBrowse5, OnEnter, DBBrowse5Enter);
    KIT_BIND(oDBBrowse6, OnEnter, DBBrowse6Enter);
    connect(oDBBrowse5, &QWidget::customContextMenuRequested, this, [this] { DBBrowse5RClick(oDBBrowse5); });
    connect(oDBBrowse5, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) DBBrowse5Column1DataClick(oDBBrowse5);
    });
    // These handlers run when the cell editor has ended and read the header field itself, not the
    // editor's text.
    connect(oDBBrowse5, &kit::TDBBrowse::CellEditEnd, this, [this](kit::TDBBrowse*, int column) {
        if (column == kColTrasporto) DBBrowse5Column9PostEdit(oDBBrowse5);
        if (column == kColVettore) DBBrowse5Column10PostEdit(oDBBrowse5);
    });
    connect(oDBBrowse6, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) DBBrowse6Column2DataClick(oDBBrowse6);
    });
    // Records that a row cell is being edited, which makes setRowEditing leave the columns alone
    // meanwhile. For the quantity, the old value is kept before the edit can change it.
    connect(oDBBrowse6, &kit::TDBBrowse::CellEditStart, this, [this](kit::TDBBrowse*, int column) {
        editingRowColumn_ = column;
        if (column == kColQuantita) DBBrowse6Column5PreEdit(oDBBrowse6);
    });
    connect(oDBBrowse6, &kit::TDBBrowse::CellEditEnd, this, [this](kit::TDBBrowse*, int column) {
        // Must be cleared before DBBrowse6PostEdit, which calls setRowEditing: with the column
        // still set, that method would return without updating anything. The stock adjustment for
        // a quantity comes first, then the row's amount is brought up to date.
        editingRowColumn_ = -1;
        if (column == kColQuantita) DBBrowse6Column5PostEdit(oDBBrowse6);
        DBBrowse6PostEdit(oDBBrowse6);
    });
    KIT_BIND(oBtnDest, OnClick, BtnDestClick);
    connect(oDBBrowse7, &QTableView::doubleClicked, this, [this] { DBBrowse7DblClick(oDBBrowse7); });
    KIT_BIND(oDBBrowse7, OnKeyDown, DBBrowse7KeyDown);
    KIT_BIND(oBtnCancRiga, OnClick, BtnCancRigaClick);
    connect(oMenuAggMag, &QAction::triggered, this, [this] { MenuAggMagClick(oMenuAggMag); });
    connect(oMenuVoceExtra, &QAction::triggered, this, [this] { MenuVoceExtraClick(oMenuVoceExtra); });
    KIT_BIND(oBtnStampa, OnClick, BtnStampaClick);
    connect(oViewPDF, &QAction::triggered, this, [this] { ViewPDFClick(oViewPDF); });
    KIT_BIND(oChkDDT, OnChange, ChkDDTChange);
    KIT_BIND(oChkDLI, OnChange, ChkDLIChange);
    // One connection is enough. The two radio buttons share a parent and exclude each other, so
    // choosing either one toggles this one, and connecting both would filter twice per choice.
    connect(oRadioDaStampare, &QRadioButton::toggled, this, [this] { RadioMenu1Change(oRadioDaStampare); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Click);
}

StampaDDTDLI::~StampaDDTDLI() = default;

// ---------------------------------------------------------------- opening and closing

bool StampaDDTDLI::FormInitialize(QObject*) {
    // Order matters from here on: the stored selection is reset before the list is filtered, and
    // the move to the last document follows SettaFiltro, which itself goes to the first.
    resize(1058, 690);
    kit::CentreOnScreen(this);
    const kit::TIni ini = kit::VelmarisIni();
    oChkAnteprima->setValue(ini.Read(kit::VelmarisKeys::DdtdliAnteprima));
    oChkGeneraPdf->setValue(ini.Read(kit::VelmarisKeys::DdtdliGeneraPdf));
    // The selection marks are read from the SEL_DOC field of the table, not from memory in the
    // form, so they can outlast a session. They are reset so that the operator starts with nothing
    // chosen.
    AzzeraSelezioneDocumenti(*oDbfDdtdli);
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
    SettaFiltro();
    // The list opens on its last document in the current order. The move also refreshes the rows
    // and the destination through recordChanged.
    if (oDbfDdtdli->lOpen() && !oDbfDdtdli->IsEmpty()) oDbfDdtdli->GoBottom();
    return true;
}

// Stores the two print options that FormInitialize reads back. The number of copies and the filter
// choices are not kept.
bool StampaDDTDLI::FormClose(QObject*) {
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::DdtdliAnteprima, oChkAnteprima->Value());
    ini.Write(kit::VelmarisKeys::DdtdliGeneraPdf, oChkGeneraPdf->Value());
    return true;
}

// Looks the number up in the N_DOC order, the one order created on the headers. Returns false if
// the table is closed or the number is not found; the labels are refreshed on success alone.
bool StampaDDTDLI::VaiADocumento(long long numero) {
    if (!oDbfDdtdli->lOpen()) return false;
    const bool found = oDbfDdtdli->Seek(QVariant(numero));
    if (found) setScopes();
    return found;
}

// Rebuilds the header filter from the radio button and the two type check boxes, then brings the
// window in line with the result. A closed table or an empty list ends in TastiOff; otherwise the
// first matching document becomes current. Callers wanting another position must move after this
// call.
void StampaDDTDLI::SettaFiltro() {
    if (!oDbfDdtdli->lOpen()) {
        TastiOff();
        return;
    }
    oDbfDdtdli->SetFilter(FiltroArchivio(oRadioStampati->isChecked(), oChkDDT->Value(), oChkDLI->Value()));
    if (oDbfDdtdli->IsEmpty()) {
        TastiOff();
        return;
    }
    // The record that was current may no longer satisfy the new filter, so the position is set
    // explicitly before anything is shown about "the current document".
    oDbfDdtdli->GoTop();
    TastiOn();
    setScopes();
}

// State for "no document": what belongs to a document is hidden and printing is disabled. The
// header grid and the filter controls stay usable, otherwise the operator could not get back to a
// list with documents.
void StampaDDTDLI::TastiOff() {
    for (QWidget* w : std::initializer_list<QWidget*>{oGrpDest, oLblRighe, oDBBrowse6, oBtnDest, oBtnAggiungi,
                                                      oBtnCancRiga})
        w->hide();
    oGrpStampa->setEnabled(false);
}

// Makes visible what TastiOff hid. Aggiungi and Cancella riga keep their enabled state, which
// depends on whether the operator is in the rows. Enabling the destination button is provisional:
// SettaFiltro calls setScopes next, which disables it for a customer without destinations.
void StampaDDTDLI::TastiOn() {
    for (QWidget* w : std::initializer_list<QWidget*>{oGrpDest, oLblRighe, oDBBrowse6, oBtnDest, oBtnAggiungi,
                                                      oBtnCancRiga})
        w->show();
    oGrpStampa->setEnabled(true);
    oBtnDest->setEnabled(true);
}

// ---------------------------------------------------------------- the current document

long long StampaDDTDLI::clienteCorrente() const {
    // 0 stands for "no customer", whether the table is closed or there is no current header;
    // showDestination treats it as such.
    return oDbfDdtdli->lOpen() && !oDbfDdtdli->Eof()
               ? oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong()
               : 0;
}

// Snapshot of the current header for the functions that work on a document. With no current
// record, only the kind of link is set, and callers recognise this by testing `numero` for zero
// before going on.
Documento StampaDDTDLI::documentoCorrente() const {
    Documento d;
    d.legame = Legame::Trasporto;
    if (!oDbfDdtdli->lOpen() || oDbfDdtdli->Eof()) return d;
    d.numero = oDbfDdtdli->Num(QStringLiteral("N_DOC")).toLongLong();
    d.tipoDoc = oDbfDdtdli->Text(QStringLiteral("TIPO_DOC"));
    d.data = oDbfDdtdli->Date(QStringLiteral("DATA_DOC"));
    return d;
}

void StampaDDTDLI::DBBrowse5Change(QObject*) { setScopes(); }

// Refreshes what is shown about the current document. The rows and destinations are already
// limited by the links added in the constructor; this method just sets the label, the address and
// the destination button.
void StampaDDTDLI::setScopes() {
    const Documento d = documentoCorrente();
    oLblRighe->setText(QStringLiteral("Righe documento n.") + (d.numero ? QString::number(d.numero) : QString()));
    showDestination();
    // The destination set follows the header's customer, so it is empty when that customer has no
    // destinations to choose from.
    oBtnDest->setEnabled(oDbfDene->lOpen() && !oDbfDene->IsEmpty());
}

// The customer's name comes from the related record and is left blank when there is no match or no
// customer code, so that a previous customer's name does not remain on screen.
void StampaDDTDLI::showDestination() {
    oLblIntestatario->setText(oDbfAnagra->lOpen() && !oDbfAnagra->Eof() && clienteCorrente()
                                  ? oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"))
                                  : QString());
    // Despite its name, COD_DENE holds a destination's name: DBBrowse7DblClick stores NOME_DENE
    // there. The lookup therefore goes by customer and name.
    const QString nome = oDbfDdtdli->lOpen() && !oDbfDdtdli->Eof() ? oDbfDdtdli->Text(QStringLiteral("COD_DENE"))
                                                                  : QString();
    const std::optional<Destinazione> d = TrovaDestinazione(*oDbfDene, clienteCorrente(), nome);
    // If no destination matches, the name written in the header is still shown, with address and
    // town blank. A destination that was renamed or removed thus stays visible on the document.
    oLblCantiere->setText(d ? d->nome : nome);
    oLblIndirizzo->setText(d ? d->indirizzo : QString());
    oLblLocalita->setText(d ? d->localita : QString());
}

// Entering the header grid takes the operator out of the rows, so the two row commands are
// switched off; DBBrowse6Enter switches them on again.
void StampaDDTDLI::DBBrowse5Enter(QObject*) {
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
}

// popup() returns at once; the choice arrives later through the action's triggered signal, in
// ViewPDFClick.
void StampaDDTDLI::DBBrowse5RClick(QObject*) { oMenuPdf->popup(QCursor::pos()); }

// Reads record `recno` and not the current one, because the grid asks for every row it paints.
QVariant StampaDDTDLI::DBBrowse5Column1GetData(QObject*, uint32_t recno) {
    return tick(oDbfDdtdli->GetAt(recno, QStringLiteral("SEL_DOC")).toBool());
}

// Acts on the data set's current record, not on the clicked index. The rows are passed along with
// the header, so the selection of a document can involve both tables.
void StampaDDTDLI::DBBrowse5Column1DataClick(QObject*) {
    if (!oDbfDdtdli->lOpen() || oDbfDdtdli->Eof()) return;
    InvertiSelezioneDocumento(*oDbfDdtdli, *oDbfRigheDdt, oDbfDdtdli->RecNo());
    oDBBrowse5->Refresh();
}

// Carrier rule: the Vettore cell may be filled only when TRAS_DOC says VETTORE, in any case
// ("Vettore" counts). With any other value a carrier already written is blanked, and the write is
// skipped if there is none.
void StampaDDTDLI::DBBrowse5Column9PostEdit(QObject*) {
    if (!oDbfDdtdli->lOpen() || oDbfDdtdli->Eof()) return;
    const bool vettore = oDbfDdtdli->Text(QStringLiteral("TRAS_DOC")).toUpper() == QStringLiteral("VETTORE");
    oDBBrowse5->SetColumnEditable(kColVettore, vettore);
    if (!vettore && !oDbfDdtdli->Text(QStringLiteral("VETT_DOC")).isEmpty())
        ScriviTestata(*oDbfDdtdli, oDbfDdtdli->RecNo(), QStringLiteral("VETT_DOC"), QString());
    // Posted instead of calling EditCell here, so that the editor just ending is finished with
    // before the next one opens. The message is sent in either case; Message1025 does nothing when
    // the column is not editable.
    PostMessage(kit::WM_PRIVATE, kColVettore);
}

// The carrier cell is open for one edit at a time. It is locked again here, and another edit of
// the transport column is needed to reopen it.
void StampaDDTDLI::DBBrowse5Column10PostEdit(QObject*) { oDBBrowse5->SetColumnEditable(kColVettore, false); }

// The first message parameter is the column to edit. It is checked on arrival, since the column's
// state may have changed between the posting and the delivery.
void StampaDDTDLI::Message1025(QObject*, qint64 column, qint64) {
    if (oDBBrowse5->browseModel()->columnEditable(static_cast<int>(column))) oDBBrowse5->EditCell(static_cast<int>(column));
}

// ---------------------------------------------------------------- rows

void StampaDDTDLI::DBBrowse6Enter(QObject*) {
    oBtnAggiungi->setEnabled(true);
    oBtnCancRiga->setEnabled(true);
}

void StampaDDTDLI::DBBrowse6Change(QObject*) { setRowEditing(); }

// Decides which cells of the current row can be typed. An extra row not yet invoiced has code,
// description, quantity and price open; an invoiced extra row keeps code and description; an
// ordinary row has just the quantity, and loses that too once invoiced. With no current row both
// flags are false, so the quantity column alone is open.
void StampaDDTDLI::setRowEditing() {
    // Code, description and price are free on extra rows only.
    const bool current = oDbfRigheDdt->lOpen() && !oDbfRigheDdt->Eof();
    const bool extra = current && oDbfRigheDdt->Bool(QStringLiteral("FLAG_EX"));
    // An invoiced row's quantity and price change with its invoice, in the invoice archive.
    const bool fatturata = current && oDbfRigheDdt->Num(QStringLiteral("N_FATT")).toLongLong() > 0;
    // While a cell is being edited the columns must not change under the editor. The rules are
    // applied again at the end of the edit, when the marker is back to -1.
    if (editingRowColumn_ >= 0) return;
    for (int c : {2, 3}) oDBBrowse6->SetColumnEditable(c, extra);
    oDBBrowse6->SetColumnEditable(5, extra && !fatturata);
    oDBBrowse6->SetColumnEditable(kColQuantita, !fatturata);
}

// FLAG_MO is tested first, so a row with both flags set is red, not blue. Green is the colour of a
// row with neither.
kit::RowState StampaDDTDLI::DBBrowse6DrawRow(QObject*, uint32_t recno) {
    if (oDbfRigheDdt->GetAt(recno, QStringLiteral("FLAG_MO")).toBool()) return kit::RowState::Red;
    if (oDbfRigheDdt->GetAt(recno, QStringLiteral("FLAG_EX")).toBool()) return kit::RowState::Blue;
    return kit::RowState::Green;
}

QVariant StampaDDTDLI::DBBrowse6Column2GetData(QObject*, uint32_t recno) {
    return tick(oDbfRigheDdt->GetAt(recno, QStringLiteral("FATTURARE")).toBool());
}

// The flag is flipped in the table by InvertiFatturare; the refresh makes the computed cell read
// it again.
void StampaDDTDLI::DBBrowse6Column2DataClick(QObject*) {
    if (!oDbfRigheDdt->lOpen() || oDbfRigheDdt->Eof()) return;
    InvertiFatturare(*oDbfRigheDdt, oDbfRigheDdt->RecNo());
    oDBBrowse6->Refresh();
}

// Keeps the quantity as it was before the edit, since by the time the edit ends the row already
// holds the new one. Zero when there is no current row.
void StampaDDTDLI::DBBrowse6Column5PreEdit(QObject*) {
    nQta_Inizio = oDbfRigheDdt->lOpen() && !oDbfRigheDdt->Eof() ? oDbfRigheDdt->Num(QStringLiteral("QTA_DOC"))
                                                                : xbase::Decimal();
}

// Passes the record and the starting quantity; the final one is already in the row. If 5 was
// edited to 8, the call carries 5 while the row holds 8; after a refused write both are 5 and
// there is no difference to book.
void StampaDDTDLI::DBBrowse6Column5PostEdit(QObject*) {
    if (!oDbfRigheDdt->lOpen() || oDbfRigheDdt->Eof()) return;
    // The cell's own write is done (or was refused, leaving the old quantity): only now the stock.
    QuantitaRigaCambiata(tabelle(), oDbfRigheDdt->RecNo(), nQta_Inizio);
}

// Runs after every cell edit in the rows, and also undoes the lock that MenuVoceExtraClick puts on
// the rest of the window. The amount is updated from the stored row, then the editing rules, and
// the grid is redrawn last so that it shows the result.
void StampaDDTDLI::DBBrowse6PostEdit(QObject*) {
    oGrpStampa->setEnabled(true);
    oBtnAggiungi->setEnabled(true);
    oBtnCancRiga->setEnabled(true);
    oBtnDest->setEnabled(oDbfDene->lOpen() && !oDbfDene->IsEmpty());
    oDBBrowse5->setEnabled(true);
    if (oDbfRigheDdt->lOpen() && !oDbfRigheDdt->Eof()) AggiornaImportoRiga(*oDbfRigheDdt, oDbfRigheDdt->RecNo());
    setRowEditing();
    oDBBrowse6->Refresh();
}

// After the deletion the focus goes back to the headers and the row commands are off, so a second
// row can't be deleted by pressing again: the operator has to enter the rows first.
// CancellaRigaDdt gets the whole set of tables, not the rows alone.
void StampaDDTDLI::BtnCancRigaClick(QObject*) {
    if (!oDbfRigheDdt->lOpen() || oDbfRigheDdt->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare la riga?"), {}, this)) return;
    CancellaRigaDdt(tabelle(), oDbfRigheDdt->RecNo());
    oDBBrowse6->Refresh();
    oBtnCancRiga->setEnabled(false);
    oBtnAggiungi->setEnabled(false);
    oDBBrowse5->setFocus();
}

// The extra row is written to the table first and filled in afterwards in the grid. If adding it
// fails, nothing in the window changes.
void StampaDDTDLI::MenuVoceExtraClick(QObject*) {
    const Documento d = documentoCorrente();
    if (!d.numero) return;
    const RisultatoRigaDdt r = AggiungiVoceExtra(tabelle(), d, clienteCorrente(),
                                                 oDbfDdtdli->Num(QStringLiteral("N_COMMESSA")).toLongLong());
    if (!r) return;
    oDBBrowse6->Refresh();
    // The new record must be current before setRowEditing, which reads its flags to open the code
    // column. EditCell(2) further down depends on that column being editable.
    oDbfRigheDdt->GoTo(r.recno);
    setRowEditing();
    // The operator types the row in the grid; the rest waits for the editing to end.
    oGrpStampa->setEnabled(false);
    // Everything that could leave the row or print the document half typed is disabled, together
    // with the print group above. DBBrowse6PostEdit enables it again.
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
    oBtnDest->setEnabled(false);
    oDBBrowse5->setEnabled(false);
    oDBBrowse6->setFocus();
    // If the editor does not open, no CellEditEnd will follow, and the window would stay locked.
    // The closing step is therefore called directly.
    if (!oDBBrowse6->EditCell(2)) DBBrowse6PostEdit(oDBBrowse6);
}

// The dialog writes its rows itself, so its modal result is not needed; the grid is refreshed once
// it closes. The form lives on the stack and its own data sets go with it.
void StampaDDTDLI::MenuAggMagClick(QObject*) {
    if (!documentoCorrente().numero) return;
    NuovaRiga form(this);
    form.ShowModal();
    oDBBrowse6->Refresh();
}

// ---------------------------------------------------------------- destination

void StampaDDTDLI::BtnDestClick(QObject*) {
    // Opens the choice; nothing is written until a destination is double-clicked. The button stays
    // disabled until the grid is closed by that double click or by Escape.
    oDBBrowse7->show();
    oDBBrowse7->setFocus();
    oBtnDest->setEnabled(false);
}

// Copies the chosen destination's name into the header. The grid is closed even if there was
// nothing to write, and showDestination reads the header again, so the labels show what is stored
// and not what was asked for.
void StampaDDTDLI::DBBrowse7DblClick(QObject*) {
    if (oDbfDene->lOpen() && !oDbfDene->Eof() && oDbfDdtdli->lOpen() && !oDbfDdtdli->Eof())
        ScriviTestata(*oDbfDdtdli, oDbfDdtdli->RecNo(), QStringLiteral("COD_DENE"),
                      oDbfDene->Text(QStringLiteral("NOME_DENE")));
    oDBBrowse7->hide();
    oBtnDest->setEnabled(true);
    showDestination();
}

// Escape closes the choice and leaves the header unchanged. It returns false for that key, and
// true for the others, on which it does nothing.
bool StampaDDTDLI::DBBrowse7KeyDown(QObject*, int nKey, int) {
    if (nKey != Qt::Key_Escape) return true;
    oDBBrowse7->hide();
    oBtnDest->setEnabled(true);
    return false;
}

// ---------------------------------------------------------------- filters

void StampaDDTDLI::ChkDDTChange(QObject*) { SettaFiltro(); }
void StampaDDTDLI::ChkDLIChange(QObject*) { SettaFiltro(); }
void StampaDDTDLI::RadioMenu1Change(QObject*) { SettaFiltro(); }
// The filter bar belongs to the grid and is separate from SettaFiltro's choice of documents.
void StampaDDTDLI::Checkbox1Click(QObject*) { oDBBrowse5->switchFilterBar(oCheckbox1->Value()); }

// ---------------------------------------------------------------- printing

void StampaDDTDLI::BtnStampaClick(QObject*) {
    // Cleared before any of the early returns, so an attempt that prints nothing does not leave
    // the value of an earlier print behind.
    common::setLSTAMPATO(false);
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
    if (!oDbfDdtdli->lOpen() || oDbfDdtdli->IsEmpty() || !oDbfRigheDdt->lOpen() || oDbfRigheDdt->IsEmpty()) {
        kit::MSGINFO(QStringLiteral("Nessun dato da stampare"), {}, this);
        return;
    }
    // The selected documents, listed by themselves while they print.
    const QString filtro = oDbfDdtdli->Filter();
    // The condition is appended to the filter in force, so that filter has to be a complete
    // expression and not empty. Its text was saved just above because it is needed again on both
    // ways out.
    oDbfDdtdli->SetFilter(filtro + QStringLiteral(" .AND. SEL_DOC = .T."));
    if (oDbfDdtdli->IsEmpty()) {
        // The wider filter is put back before the message, so the full list is visible behind it.
        // SettaFiltro afterwards sets the position and the buttons.
        oDbfDdtdli->SetFilter(filtro);
        kit::MSGINFO(QStringLiteral("Nessuna Documento selezionato"), {}, this);
        oDBBrowse5->setFocus();
        SettaFiltro();
        return;
    }
    // Record numbers are collected before the first print. Printing may change a document's fields
    // or the current position, and a walk over the live filtered list could then skip or repeat
    // one.
    std::vector<uint32_t> scelti;
    {
        const kit::DataSetSnapshot s = oDbfDdtdli->SaveState();
        xbase::Table& t = *oDbfDdtdli->table();
        for (t.goTop(); !t.eof(); t.skip()) scelti.push_back(t.recno());
        oDbfDdtdli->RestoreState(s);
    }
    // toInt() gives 0 for text that is no number; the loop below turns anything under 1 into one
    // copy.
    const int copie = oComboCopie->currentText().toInt();
    for (uint32_t r : scelti) {
        // Moving to the record also brings its rows, customer and destinations into place for the
        // print job. A record that can't be reached is skipped, and the result of a print is not
        // tested, so the remaining documents are still printed.
        if (!oDbfDdtdli->GoTo(r)) continue;
        StampaDocumentoCorrente(*this, copie < 1 ? 1 : copie);
    }
    oDbfDdtdli->SetFilter(filtro);
    // Besides moving to the first document, this covers the case where the printed documents have
    // left the "da Stampare" list and it is now empty.
    SettaFiltro();
}

void StampaDDTDLI::ViewPDFClick(QObject*) {
    const Documento d = documentoCorrente();
    if (!d.numero) return;
    // The document's own file proposed, in its folder, whether it was ever generated or not.
    const QString proposed = FilePdfDocumento(Legame::Trasporto, d.numero);
    // The folder is created beforehand so that the dialog can open in it even when no PDF has been
    // generated yet.
    QDir().mkpath(QFileInfo(proposed).absolutePath());
    // The pattern carries the document number: for number 12 it is D12*.pdf, which lists every
    // name beginning with D12, such as D12.pdf but also D120.pdf.
    const QString file = kit::GetOpenFileName(this, QStringLiteral("Visualizza PDF"), proposed,
                                              QStringLiteral("PDF (D%1*.pdf)").arg(d.numero));
    if (file.isEmpty()) return;
    kit::ProcessValues::set(QStringLiteral("CFILEPDF"), file);
    // fromLocalFile builds a proper file URL from a path with a drive letter or spaces, which the
    // plain text would not give.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// ================================================================ NuovaRiga

NuovaRiga::NuovaRiga(StampaDDTDLI* archivio) : kit::TForm(archivio), oArchivio(archivio) {
    setObjectName(QStringLiteral("NuovaRiga"));
    setWindowTitle(QStringLiteral("Nuova riga da magazzino"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    // Articles and movements are opened a second time for this dialog. Browsing, ordering and
    // filtering them here leaves the archive's own data sets where they are; BtnConfClick passes
    // these on when it adds the row.
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfMagazzi = dataSet(this, oNtxDati, "Magazzi.dbf", "oDbfMagazzi", this);
    oDbfMovime = dataSet(this, oNtxDati, "MOVIME.DBF", "oDbfMovime", this);
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        // Both orders are created, and CODICE is made current afterwards, so the list starts
        // sorted by code.
        d->CreateOrder(QStringLiteral("CODICE"));
        d->CreateOrder(QStringLiteral("DESCRI"));
        d->SetOrder(QStringLiteral("CODICE"));
    };
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    oDbfMagazzi->create();
    oDbfMovime->create();

    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 3);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Barra filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    left->addWidget(oCheckbox1);
    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE"), {}, 120);
    oDBBrowse1->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI"), {}, 260);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà disponibile"), QStringLiteral("QTA_DISP"), kit::PIC_QTA, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Categoria"), QStringLiteral("CATEGORIA"), {}, 100);
    oDBBrowse1->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {}, 120);
    oDBBrowse1->setRowState([this](uint32_t r) { return DBBrowse1DrawRow(oDBBrowse1, r); });
    oDBBrowse1->setDataSet(oDbfMagazzi);
    left->addWidget(oDBBrowse1, 1);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 2);
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda articolo"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* card = new QGridLayout(oGrpScheda);
    int row = 0;
    const std::pair<const char*, const char*> fields[] = {{"Codice articolo interno", "CODICE"},
                                                          {"Descrizione Articolo", "DESCRI"},
                                                          {"Descrizione estesa", "DESCRI_EST"},
                                                          {"Prezzo listino :", "PREZZO_L"},
                                                          {"Codice articolo fornitore", "FORN_COD"},
                                                          {"Prezzo acquisto :", "PREZZO_A"}};
    for (const auto& [caption, field] : fields) {
        // A field the table lacks is left out without a gap, since `row` advances only for fields
        // shown: without DESCRI_EST, PREZZO_L takes row 2 instead of 3.
        if (oDbfMagazzi->FieldIndex(QString::fromLatin1(field)) < 0) continue;
        const bool price = QByteArray(field).startsWith("PREZZO");
        // The two branches create different classes, so one is cast to the common TEdit base to
        // give the conditional a single type. Prices get the masked edit with the price picture.
        kit::TEdit* e = price ? static_cast<kit::TEdit*>(new kit::TDBMaskEdit(oGrpScheda, oDbfMagazzi,
                                                                              QString::fromLatin1(field), kit::PIC_PREZZO))
                              : new kit::TDBEdit(oGrpScheda, oDbfMagazzi, QString::fromLatin1(field));
        // The edits are bound to the article's record, so typing in them could change the stock
        // table; the card is for reading.
        e->setAlwaysReadOnly(true);
        card->addWidget(label(QString::fromUtf8(caption), oGrpScheda), row, 0);
        card->addWidget(e, row++, 1);
    }
    oFoto = new QLabel(oGrpScheda);
    oFoto->setObjectName(QStringLiteral("oFoto"));
    oFoto->setMinimumSize(160, 120);
    card->addWidget(oFoto, row++, 0, 1, 2);
    right->addWidget(oGrpScheda);

    auto* entry = new QGridLayout;
    right->addLayout(entry);
    oMaskEdit1 = new kit::TMaskEdit(this, QStringLiteral("@E 99,999.9"));
    oMaskEdit1->setObjectName(QStringLiteral("oMaskEdit1"));
    // Eight characters are the width of the picture's "99,999.9".
    oMaskEdit1->setMaxLength(8);
    oEditNote = new kit::TEdit(this);
    oEditNote->setObjectName(QStringLiteral("oEditNote"));
    oEditNote->setMaxLength(70);
    oCheckbox2 = new kit::TCheckBox(QStringLiteral("Applica sconto riservato al cliente"), this);
    oCheckbox2->setObjectName(QStringLiteral("oCheckbox2"));
    oCheckbox2->setValue(true);
    oMaskEdit2 = new kit::TMaskEdit(this, kit::PIC_ALIQUOTA_INTERA);
    oMaskEdit2->setObjectName(QStringLiteral("oMaskEdit2"));
    entry->addWidget(label(QStringLiteral("Quantità da inserire:"), this), 0, 0);
    entry->addWidget(oMaskEdit1, 0, 1);
    entry->addWidget(label(QStringLiteral("Note riga:"), this), 1, 0);
    entry->addWidget(oEditNote, 1, 1);
    entry->addWidget(oCheckbox2, 2, 0);
    entry->addWidget(oMaskEdit2, 2, 1);
    auto* buttons = new QHBoxLayout;
    oBtnConf = new kit::TButton(QStringLiteral("Conferma"), this);
    oBtnConf->setObjectName(QStringLiteral("oBtnConf"));
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), this);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    oBtnEsci->setCancel(true);
    // Esci ends ShowModal. Conferma has no modal result, so the dialog stays open and several
    // articles can be added one after the other.
    oBtnEsci->nModalResult = kit::mrOk;
    buttons->addStretch();
    buttons->addWidget(oBtnConf);
    buttons->addWidget(oBtnEsci);
    right->addLayout(buttons);
    right->addStretch();

    KIT_BIND(this, OnInitialize, FormInitialize);
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse1Change(oDBBrowse1); });
    connect(oDBBrowse1, &QTableView::doubleClicked, this, [this] { DBBrowse1DblClick(oDBBrowse1); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    KIT_BIND(oCheckbox2, OnChange, Checkbox2Change);
    // textEdited is emitted for typing but not for text set by the program, so resetting the
    // quantity does not run the stock check.
    connect(oMaskEdit1, &QLineEdit::textEdited, this, [this] { MaskEdit1Change(oMaskEdit1); });
    KIT_BIND(oMaskEdit1, OnExit, MaskEdit1Exit);
    KIT_BIND(oBtnConf, OnClick, BtnConfClick);
}

NuovaRiga::~NuovaRiga() = default;

// Takes document, order number, customer and discount from the archive once. The dialog is modal,
// so the operator can't move to another document while these copies are in use.
bool NuovaRiga::FormInitialize(QObject*) {
    resize(844, 629);
    kit::CentreOnScreen(this);
    oGrpScheda->setEnabled(false);
    oBtnConf->setEnabled(false);
    oDocumento = oArchivio->documentoCorrente();
    nCommessa = oArchivio->oDbfDdtdli->Num(QStringLiteral("N_COMMESSA")).toLongLong();
    // The last row number is one less than the next free one: if the next is 4 the last is 3, and
    // for a document without rows a next of 1 gives 0.
    nUltimaRiga = ProssimaRiga(*oArchivio->oDbfRigheDdt, Legame::Trasporto, oDocumento.numero) - 1;
    // The customer by the header's code: the rows' customer and the discount offered.
    nCliente = oArchivio->clienteCorrente();
    kit::TDbfDataSet& anagra = *oArchivio->oDbfAnagra;
    nSconto = 0;
    // The related customer record is used only if its code really is the header's. Otherwise the
    // discount offered stays 0 instead of being another customer's.
    if (anagra.lOpen() && !anagra.Eof() && anagra.Num(QStringLiteral("CODICE_AN")).toLongLong() == nCliente)
        nSconto = static_cast<int>(anagra.Num(QStringLiteral("SCONTO_AN")).toLongLong());
    oMaskEdit2->setValue(QVariant::fromValue(xbase::Decimal(static_cast<long long>(nSconto))));
    oMaskEdit1->setValue(QVariant::fromValue(xbase::Decimal()));
    if (oDbfMagazzi->lOpen()) oDbfMagazzi->GoTop();
    // Called directly so that the picture is right even if GoTop() did not change the record, or
    // the table is closed and the picture must be empty.
    DBBrowse1Change(oDBBrowse1);
    oDBBrowse1->setFocus();
    return true;
}

// Zero without a current article, so any positive quantity is then above what is available.
xbase::Decimal NuovaRiga::disponibile() const {
    return oDbfMagazzi->lOpen() && !oDbfMagazzi->Eof() ? oDbfMagazzi->Num(QStringLiteral("QTA_DISP"))
                                                       : xbase::Decimal();
}

// An empty path is passed when there is no article or the table has no FOTO field, so the previous
// article's picture is not kept by mistake. The field is looked for before it is read.
void NuovaRiga::DBBrowse1Change(QObject*) {
    kit::ShowPicture(oFoto, oDbfMagazzi->lOpen() && !oDbfMagazzi->Eof() && oDbfMagazzi->FieldIndex(QStringLiteral("FOTO")) >= 0
                                ? kit::StoredFilePath(oDbfMagazzi->Text(QStringLiteral("FOTO")))
                                : QString());
}

void NuovaRiga::DBBrowse1DblClick(QObject*) { oMaskEdit1->setFocus(); }

// Zero and negative stock are both red; green needs at least something available.
kit::RowState NuovaRiga::DBBrowse1DrawRow(QObject*, uint32_t recno) {
    return oDbfMagazzi->GetAt(recno, QStringLiteral("QTA_DISP")).value<xbase::Decimal>() > xbase::Decimal()
               ? kit::RowState::Green
               : kit::RowState::Red;
}

void NuovaRiga::Checkbox1Change(QObject*) { oDBBrowse1->switchFilterBar(oCheckbox1->Value()); }

// Unticking disables the discount box but keeps its number. BtnConfClick then uses 0, and ticking
// again brings the same number back.
void NuovaRiga::Checkbox2Change(QObject*) { oMaskEdit2->setEnabled(oCheckbox2->Value()); }

// Runs at each keystroke. Unreadable or empty text counts as 0 and disables Conferma. With 10 in
// stock, typing 12 passes at "1" and warns at "12"; the text and the button are left as they are,
// because MaskEdit1Exit and BtnConfClick check the quantity again.
void NuovaRiga::MaskEdit1Change(QObject*) {
    const xbase::Decimal q = kit::ParseNumber(oMaskEdit1->text()).value_or(xbase::Decimal());
    oBtnConf->setEnabled(q > xbase::Decimal());
    if (q > disponibile()) kit::MSGALERT(QStringLiteral("Attenzione la q.tà è superiore alla giacenza"), {}, this);
}

// Returns false for a quantity above the stock, after telling the operator, and true otherwise.
// Zero is accepted, so the field can be left without entering anything.
bool NuovaRiga::MaskEdit1Exit(QObject*) {
    const xbase::Decimal q = oMaskEdit1->Value().value<xbase::Decimal>();
    if (q > disponibile()) {
        kit::MSGALERT(QStringLiteral("Attenzione la q.tà è superiore alla giacenza"), {}, this);
        return false;
    }
    return true;
}

void NuovaRiga::BtnConfClick(QObject*) {
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->Eof()) return;
    const xbase::Decimal q = oMaskEdit1->Value().value<xbase::Decimal>();
    // Checked once more because the available quantity is that of the article current now, which
    // may not be the one selected when the number was typed.
    if (q > disponibile()) {
        kit::MSGALERT(QStringLiteral("Attenzione la q.tà è superiore alla giacenza"), {}, this);
        return;
    }
    ArticoloDaAggiungere a;
    a.codice = oDbfMagazzi->Text(QStringLiteral("CODICE"));
    a.quantita = q;
    a.sconto = oCheckbox2->Value() ? static_cast<int>(oMaskEdit2->Value().value<xbase::Decimal>().toLongLong()) : 0;
    a.note = oEditNote->Value().toString();
    // The archive's rows and header; this form's own articles and movements.
    TabelleDdt t = oArchivio->tabelle();
    t.magazzi = oDbfMagazzi;
    t.movimenti = oDbfMovime;
    const RisultatoRigaDdt r = AggiungiArticolo(t, oDocumento, nCliente, nCommessa, a);
    // Counted only when the row was really added, so that the number keeps matching the document.
    if (r) ++nUltimaRiga;
    oArchivio->oDBBrowse6->Refresh();
    oDBBrowse1->Refresh();
    // The quantity goes back to zero and Conferma is disabled, so a second press can't add the
    // same article again. Note and discount are left as they are for the next article.
    oMaskEdit1->setValue(QVariant::fromValue(xbase::Decimal()));
    oBtnConf->setEnabled(false);
    oDBBrowse1->setFocus();
}

}  // namespace salesdocs
