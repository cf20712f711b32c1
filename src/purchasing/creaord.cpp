/*
 * Runs the window that prepares purchase orders to suppliers. Choosing a supplier narrows the
 * article table to its articles; Nuovo creates a working list file and Apri shows a saved one, and
 * double-clicking an article adds a row to the open list. Invia passes that list to InviaOrdine,
 * prints the result and closes the list. The handlers share CCOD_FORN (empty when no supplier is
 * chosen), oDbfOrdine with fileLista_ (the open list, at most one), and nOrdine with oInvio, which
 * must be set before STAMPA. Which step is possible next is expressed by enabling and disabling
 * controls.
 */
#include "purchasing/creaord.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "purchasing/richieste.h"
#include "purchasing/sottoscorta.h"
#include "report/report.h"

namespace purchasing {

using xbase::Decimal;

namespace {

const QString kLista = QStringLiteral("Lista materiale");
// Both pictures show whole thousands grouped; kPicQta adds one decimal place for stock quantities,
// while the minimums are shown without decimals.
const QString kPicScorta = QStringLiteral("@E 99,999");
const QString kPicQta = QStringLiteral("@E 999,999,999.9");
// Keeps the articles whose minimum stock exceeds what is free plus what is on order. With SCORTA
// 10, QTA_DISP 6, QTA_PRENO 2 and ORDINATO 3 the result is 10 - (4 + 3) = 3, so the row stays;
// with ORDINATO 6 it is 0 and the row drops out. FabbisognoArticolo takes the same four fields for
// the row colour, so a change to one rule has to be checked against the other.
const QString kFiltroDaOrdinare = QStringLiteral("SCORTA - ((QTA_DISP - QTA_PRENO) + ORDINATO) > 0");

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Wraps a Decimal for the calls that take a QVariant: the setValue() of the masked edits and the
// Put() of the datasets.
QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

// Builds in a fixed order: datasets, then the controls that point at them, then the event
// bindings. Binding last means that ticking boxes and filling combos during the set-up does not
// run the handlers below, which touch controls created at different moments.
CreaOrd::CreaOrd(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("CreaOrd"));
    setWindowTitle(QStringLiteral("Creazione ordini a fornitore"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxOrdini = new kit::TNtxDataSource(this, QStringLiteral("Ordini"));
    oDbfAzienda = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RAGIONE.DBF"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfFornito = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfElenOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("ElenOrd.dbf"));
    oDbfRigOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("RigOrd.dbf"));
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    // The order of the CreateOrder() calls matters: limitArticles() selects FORN_COD by its
    // position, SetOrder(3), so an index added before it would shift the number. If the table does
    // not open, no index is created, and the methods that use it test lOpen() first.
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CODICE"));
        d->CreateOrder(QStringLiteral("DESCRI"));
        d->CreateOrder(QStringLiteral("FORN_COD"));
    };
    // The filter leaves the "F" rows of the registry, so the loop in FormInitialize that fills the
    // supplier combo needs no test of its own.
    oDbfFornito->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        d->SetFilter(QStringLiteral("TIPO_AN = ?"), {QStringLiteral("F")});
    };
    for (kit::TDbfDataSet* d : {oDbfAzienda, oDbfElenOrd, oDbfRigOrd, oDbfServizio})
        d->OnCreate = [this](kit::TDbfDataSet* ds) { kit::OpenOrWarn(ds, this); };
    // The OnCreate handlers have to be assigned before this loop calls create(), and the alert
    // parent is set first so that it is in place while the table is being opened.
    for (kit::TDbfDataSet* d : {oDbfAzienda, oDbfMagazzi, oDbfFornito, oDbfElenOrd, oDbfRigOrd, oDbfServizio}) {
        d->setAlertParent(this);
        d->create();
    }
    oDbfAzienda->setObjectName(QStringLiteral("oDbfAzienda"));
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfFornito->setObjectName(QStringLiteral("oDbfFornito"));
    oDbfElenOrd->setObjectName(QStringLiteral("oDbfElenOrd"));
    oDbfRigOrd->setObjectName(QStringLiteral("oDbfRigOrd"));
    oDbfServizio->setObjectName(QStringLiteral("oDbfServizio"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 8);
    root->setSpacing(6);

    oMenuBar = new QMenuBar(this);
    QMenu* menu = oMenuBar->addMenu(QStringLiteral("Ordini"));
    oMenuNuovo = menu->addAction(QStringLiteral("Nuovo"));
    oMenuApri = menu->addAction(QStringLiteral("Apri"));
    oMenuChiudi = menu->addAction(QStringLiteral("Chiudi"));
    oMenuNuovo->setObjectName(QStringLiteral("oMenuNuovo"));
    oMenuApri->setObjectName(QStringLiteral("oMenuApri"));
    oMenuChiudi->setObjectName(QStringLiteral("oMenuChiudi"));
    root->setMenuBar(oMenuBar);

    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 3);

    // --- "Selezione fornitore"
    oGrpFornitore = new QGroupBox(QStringLiteral("Selezione fornitore"), this);
    oGrpFornitore->setObjectName(QStringLiteral("oGrpFornitore"));
    auto* gf = new QGridLayout(oGrpFornitore);
    oEdtNumero = new kit::TMaskEdit(oGrpFornitore, QStringLiteral("9999999999"));
    oEdtNumero->setObjectName(QStringLiteral("oEdtNumero"));
    oEdtNumero->setAlwaysReadOnly(true);
    oCombobox1 = new kit::TComboBox(oGrpFornitore);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oCombobox1->setMinimumWidth(240);
    oCombobox1->setToolTip(QStringLiteral("Fare doppio click sul nome per attivare menù ordini"));
    oEdtCodCli = new kit::TEdit(oGrpFornitore);
    oEdtCodCli->setObjectName(QStringLiteral("oEdtCodCli"));
    oEdtCodCli->setAlwaysReadOnly(true);
    oEdtAgente = new kit::TEdit(oGrpFornitore);
    oEdtAgente->setObjectName(QStringLiteral("oEdtAgente"));
    oEdtAgente->setAlwaysReadOnly(true);
    gf->addWidget(label(QStringLiteral("N. ordine :"), oGrpFornitore), 0, 0);
    gf->addWidget(oEdtNumero, 0, 1);
    gf->addWidget(label(QStringLiteral("Fornitore :"), oGrpFornitore), 0, 2);
    gf->addWidget(oCombobox1, 0, 3);
    gf->addWidget(label(QStringLiteral("Ns. Codice cliente :"), oGrpFornitore), 1, 0);
    gf->addWidget(oEdtCodCli, 1, 1);
    gf->addWidget(label(QStringLiteral("Nominativo agente :"), oGrpFornitore), 1, 2);
    gf->addWidget(oEdtAgente, 1, 3);
    gf->setColumnStretch(3, 1);
    left->addWidget(oGrpFornitore);

    auto* checks = new QHBoxLayout;
    oCheckbox2 = new kit::TCheckBox(QStringLiteral("Solo articoli da ordinare"), this);
    oCheckbox2->setObjectName(QStringLiteral("oCheckbox2"));
    // The blue caption serves as a legend: it is the colour DBBrwMagazziDrawRow gives to the
    // articles this box keeps.
    QPalette blue = oCheckbox2->palette();
    blue.setColor(QPalette::WindowText, QColor(Qt::blue));
    oCheckbox2->setPalette(blue);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    checks->addWidget(oCheckbox2);
    checks->addWidget(oCheckbox1);
    checks->addStretch();
    left->addLayout(checks);

    oDBBrwMagazzi = new kit::TDBBrowse(this);
    oDBBrwMagazzi->setObjectName(QStringLiteral("oDBBrwMagazzi"));
    oDBBrwMagazzi->AddColumn(QStringLiteral("Codice\nArticolo"), QStringLiteral("CODICE"), {}, 130);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Descrizione\nArticolo"), QStringLiteral("DESCRI"), {}, 300);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Categoria"), QStringLiteral("CATEGORIA"), {}, 140);
    oDBBrwMagazzi->setToolTip(QStringLiteral("Fare doppio click sulla riga per selezionare l'articolo"));
    // The row colour is asked for by record number, since the browse paints rows other than the
    // current one.
    oDBBrwMagazzi->setRowState([this](uint32_t recno) { return DBBrwMagazziDrawRow(oDBBrwMagazzi, recno); });
    oDBBrwMagazzi->setDataSet(oDbfMagazzi);
    left->addWidget(oDBBrwMagazzi, 1);

    // --- the card and the saved lists
    auto* right = new QVBoxLayout;
    top->addLayout(right, 2);
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda prodotto"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* card = new QGridLayout(oGrpScheda);
    int row = 0;
    // Adds one read-only line to the card, bound to a field of the article table: a masked edit
    // when a picture is given, a plain one otherwise. It advances the shared row counter, so the
    // order of the calls is the order on screen. The object name is made from the field, for
    // example oDBEditSCORTA.
    auto field = [&](const QString& caption, const QString& f, const QString& picture) {
        kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(oGrpScheda, oDbfMagazzi, f))
                                          : new kit::TDBMaskEdit(oGrpScheda, oDbfMagazzi, f, picture);
        e->setAlwaysReadOnly(true);
        e->setObjectName(QStringLiteral("oDBEdit") + f);
        card->addWidget(label(caption, oGrpScheda), row, 0);
        card->addWidget(e, row++, 1);
    };
    field(QStringLiteral("Codice articolo fornitore"), QStringLiteral("CODICE_FO"), {});
    field(QStringLiteral("Posizione"), QStringLiteral("POSIZIONE"), {});
    field(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI"), {});
    field(QStringLiteral("Q.tà disponibile"), QStringLiteral("QTA_DISP"), kPicQta);
    field(QStringLiteral("Q.tà prenotata"), QStringLiteral("QTA_PRENO"), kPicQta);
    field(QStringLiteral("Q.tà già ordinata"), QStringLiteral("ORDINATO"), kPicQta);
    // This line is not bound to a field because its value is calculated; DBBrwMagazziChange fills
    // it whenever the article changes.
    oEdtDaOrdinare = new kit::TMaskEdit(oGrpScheda, kPicQta);
    oEdtDaOrdinare->setObjectName(QStringLiteral("oEdtDaOrdinare"));
    oEdtDaOrdinare->setAlwaysReadOnly(true);
    card->addWidget(label(QStringLiteral("Q.tà da ordinare"), oGrpScheda), row, 0);
    card->addWidget(oEdtDaOrdinare, row++, 1);
    field(QStringLiteral("Prezzo acquisto"), QStringLiteral("PREZZO_A"), kPicQta);
    field(QStringLiteral("Min.Ordinabile :"), QStringLiteral("MINORD"), kPicScorta);
    field(QStringLiteral("Scorta Minima :"), QStringLiteral("SCORTA"), kPicScorta);
    oImage1 = new QLabel(oGrpScheda);
    oImage1->setObjectName(QStringLiteral("oImage1"));
    oImage1->setMinimumSize(120, 90);
    oImage1->setAlignment(Qt::AlignCenter);
    // By now row is 10 (nine bound fields and the calculated one), so the picture spans the full
    // height of the card. It must stay after the last field() call.
    card->addWidget(oImage1, 0, 2, row, 1);
    card->setColumnStretch(1, 1);
    right->addWidget(oGrpScheda);

    oGrpListe = new QGroupBox(QStringLiteral("Lista ordini salvati"), this);
    oGrpListe->setObjectName(QStringLiteral("oGrpListe"));
    auto* gls = new QVBoxLayout(oGrpListe);
    oListbox1 = new QListWidget(oGrpListe);
    oListbox1->setObjectName(QStringLiteral("oListbox1"));
    oListbox1->setSortingEnabled(true);
    oListbox1->setToolTip(QStringLiteral("Fare doppio click sulla riga selezionata per aprire la lista"));
    gls->addWidget(oListbox1);
    right->addWidget(oGrpListe, 1);

    // --- "Lista materiale"
    oGrpLista = new QGroupBox(kLista, this);
    oGrpLista->setObjectName(QStringLiteral("oGrpLista"));
    auto* gl = new QHBoxLayout(oGrpLista);
    oDBBrwOrdine = new kit::TDBBrowse(oGrpLista);
    oDBBrwOrdine->setObjectName(QStringLiteral("oDBBrwOrdine"));
    oDBBrwOrdine->setSortable(false);
    oDBBrwOrdine->AddColumn(QStringLiteral("N. ordine"), QStringLiteral("NUMERO_OR"), {}, 70);
    oDBBrwOrdine->AddColumn(QStringLiteral("Codice art.\ninterno"), QStringLiteral("ARTINT_OR"), {}, 110);
    oDBBrwOrdine->AddColumn(QStringLiteral("Codie art.\nfornitore"), QStringLiteral("ARTFOR_OR"), {}, 110);
    oDBBrwOrdine->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_OR"), {}, 240);
    // This is column 4, counting from 0 and including the hidden order number.
    // DBBrwMagazziDblClick opens it with the literal EditCell(4), so inserting a column to its
    // left means changing that number too.
    const int qCol = oDBBrwOrdine->AddColumn(QStringLiteral("Quantità\nrichiesta"), QStringLiteral("QTA_RICHI"), kPicQta, 90);
    oDBBrwOrdine->AddColumn(QStringLiteral("Prezzo acquisto"), QStringLiteral("PREZZO_A"), kit::PIC_PREZZO, 110);
    const int nCol = oDBBrwOrdine->AddColumn(QStringLiteral("Note riga"), QStringLiteral("NOTE_OR"), {}, 160);
    oDBBrwOrdine->SetColumnEditable(qCol);
    oDBBrwOrdine->SetColumnEditable(nCol);
    // Hiding the order number, rather than leaving the column out, keeps the positions of the
    // columns after it.
    oDBBrwOrdine->setColumnHidden(0, true);
    gl->addWidget(oDBBrwOrdine, 3);
    auto* side = new QGridLayout;
    gl->addLayout(side, 1);
    oDateEdit1 = new kit::TDateEdit(oGrpLista);
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    oDateEdit1->setValue(QDate::currentDate());
    oCheckbox3 = new kit::TCheckBox(QStringLiteral("Anteprima"), oGrpLista);
    oCheckbox3->setObjectName(QStringLiteral("oCheckbox3"));
    oCheckbox3->setChecked(true);
    oCheckbox4 = new kit::TCheckBox(QStringLiteral("Genera PDF"), oGrpLista);
    oCheckbox4->setObjectName(QStringLiteral("oCheckbox4"));
    oCombobox2 = new kit::TComboBox(oGrpLista);
    oCombobox2->setObjectName(QStringLiteral("oCombobox2"));
    QStringList copie;
    // The entries are the plain numbers 1 to 10 because StampaOrdine turns the chosen text
    // straight back into the number of copies.
    for (int i = 1; i <= 10; ++i) copie << QString::number(i);
    oCombobox2->SetItems(copie);
    oCombobox2->setCurrentIndex(0);
    oEdtNota = new kit::TEdit(oGrpLista);
    oEdtNota->setObjectName(QStringLiteral("oEdtNota"));
    oEdtDestina = new kit::TEdit(oGrpLista);
    oEdtDestina->setObjectName(QStringLiteral("oEdtDestina"));
    oBtnCanc = new kit::TButton(QStringLiteral("Cancella riga"), oGrpLista);
    oBtnCanc->setObjectName(QStringLiteral("oBtnCanc"));
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), oGrpLista);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    oBtnInvia = new kit::TButton(QStringLiteral("Invia"), oGrpLista);
    oBtnInvia->setObjectName(QStringLiteral("oBtnInvia"));
    int s = 0;
    side->addWidget(label(QStringLiteral("Data ordine :"), oGrpLista), s, 0);
    side->addWidget(oDateEdit1, s++, 1);
    side->addWidget(label(QStringLiteral("Nota ordine :"), oGrpLista), s, 0);
    side->addWidget(oEdtNota, s++, 1);
    side->addWidget(label(QStringLiteral("Indirizzo\nspedizione:"), oGrpLista), s, 0);
    side->addWidget(oEdtDestina, s++, 1);
    side->addWidget(oCheckbox3, s, 0);
    side->addWidget(oCheckbox4, s++, 1);
    side->addWidget(label(QStringLiteral("N. copie :"), oGrpLista), s, 0);
    side->addWidget(oCombobox2, s++, 1);
    side->addWidget(oBtnCanc, s, 0);
    side->addWidget(oBtnInvia, s++, 1);
    side->addWidget(oBtnEsci, s++, 1);
    side->setRowStretch(s, 1);
    root->addWidget(oGrpLista, 1);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oCombobox1, OnChange, Combobox1Change);
    KIT_BIND(oCheckbox2, OnChange, Checkbox2Change);
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    // Moving to another article by whatever means refreshes the card, not just a click in the
    // browse.
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrwMagazziChange(oDBBrwMagazzi); });
    connect(oDBBrwMagazzi, &QTableView::doubleClicked, this, [this] { DBBrwMagazziDblClick(oDBBrwMagazzi); });
    connect(oMenuNuovo, &QAction::triggered, this, [this] { MenuNuovoClick(oMenuNuovo); });
    connect(oMenuApri, &QAction::triggered, this, [this] { MenuApriClick(oMenuApri); });
    connect(oMenuChiudi, &QAction::triggered, this, [this] { MenuChiudiClick(oMenuChiudi); });
    connect(oListbox1, &QListWidget::itemClicked, this, [this] { Listbox1Click(oListbox1); });
    // A click on a new row raises both this signal and itemClicked, so Listbox1Click may run twice
    // for one action; its test on fileLista_ makes the second run do nothing. This connection is
    // also what opens a list when the row changes from the keyboard or from MenuApriClick.
    connect(oListbox1, &QListWidget::currentRowChanged, this, [this] { Listbox1Click(oListbox1); });
    connect(oListbox1, &QListWidget::itemDoubleClicked, this, [this] { Listbox1DblClick(oListbox1); });
    KIT_BIND(oBtnCanc, OnClick, BtnCancClick);
    KIT_BIND(oBtnEsci, OnClick, BtnEsciClick);
    KIT_BIND(oBtnInvia, OnClick, BtnInviaClick);
}

// Closes the list here, while the browse that shows it still exists, because closeList() has to
// detach the two.
CreaOrd::~CreaOrd() { closeList(); }

// ---------------------------------------------------------------- opening and closing

bool CreaOrd::FormInitialize(QObject*) {
    // Brings the form to its starting state: supplier choice available, everything that depends on
    // a supplier or on an open list switched off. The mail text and the report design setting are
    // read once here and kept for STAMPA and StampaOrdine.
    cMailBody = CorpoMailOrdini();
    setWindowTitle(windowTitle() + QStringLiteral(" - Operatore : ") + common::COPERATORE());
    resize(1150, 760);
    kit::CentreOnScreen(this);
    oGrpScheda->setEnabled(false);
    oGrpLista->setEnabled(false);
    oListbox1->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oGrpListe->setVisible(false);
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    oEdtDestina->setValue(kit::VelmarisIni().Read(kit::VelmarisKeys::DestinazioneOrdini));
    QStringList names;
    if (oDbfFornito->lOpen()) {
        // The loop moves the registry's cursor through all supplier rows; the snapshot puts it
        // back where it was.
        const kit::DataSetSnapshot snap = oDbfFornito->SaveState();
        for (oDbfFornito->GoTop(); !oDbfFornito->Eof(); oDbfFornito->Skip())
            names << oDbfFornito->Text(QStringLiteral("RAGSOC_AN"));
        oDbfFornito->RestoreState(snap);
    }
    names.sort(Qt::CaseInsensitive);
    oCombobox1->SetItems(names);
    // Index -1 leaves the combo without a choice, so the limitArticles() call below limits the
    // browse to no article.
    oCombobox1->setCurrentIndex(-1);
    for (QAction* a : {oMenuNuovo, oMenuApri, oMenuChiudi}) a->setEnabled(false);
    limitArticles();
    oDBBrwMagazzi->setEnabled(false);
    showCounter();
    return true;
}

bool CreaOrd::FormClose(QObject*) {
    // Keeps the shipping address for the next opening, when FormInitialize reads the same key back
    // into the field.
    kit::VelmarisIni().Write(kit::VelmarisKeys::DestinazioneOrdini, oEdtDestina->Value().toString());
    return true;
}

void CreaOrd::showCounter() {
    // Shows the order counter kept in the first row of the service table, rereading it first so
    // that a number used meanwhile is not shown again. MenuNuovoClick passes the shown value to
    // CreaListaOrdine, whereas the number that gets printed is the one InviaOrdine returns.
    if (!oDbfServizio->lOpen()) return;
    oDbfServizio->Refresh();
    oDbfServizio->GoTop();
    oEdtNumero->setValue(num(oDbfServizio->Num(QStringLiteral("P_ORDINE"))));
}

// With no supplier chosen the result is -1, the same value limitArticles() uses as a scope for "no
// article".
long long CreaOrd::codiceFornitore() const { return CCOD_FORN.isEmpty() ? -1 : CCOD_FORN.toLongLong(); }

// ---------------------------------------------------------------- the supplier and its articles

void CreaOrd::limitArticles() {
    // Narrows the article table in two layers: a scope on the supplier code, then, if the box is
    // ticked, the filter for articles to order. The scope works on the current index, so
    // SetOrder(3), FORN_COD, has to come before it.
    if (!oDbfMagazzi->lOpen()) return;
    oDbfMagazzi->SetOrder(3);
    const std::optional<long long> codice = CodiceFornitore(*oDbfFornito, oCombobox1->currentText());
    // No supplier chosen (or none of that name): no article.
    oDbfMagazzi->SetScope(QVariant(codice ? *codice : -1LL));
    if (oCheckbox2->isChecked())
        oDbfMagazzi->SetFilter(kFiltroDaOrdinare);
    else
        oDbfMagazzi->ClearFilter();
    oDbfMagazzi->GoTop();
    // Refreshes the card directly, so that an empty result also clears the suggested quantity and
    // the picture of the article shown before.
    DBBrwMagazziChange(oDBBrwMagazzi);
}

void CreaOrd::Combobox1Change(QObject*) {
    // The two supplier fields are blanked first, so nothing of the former supplier remains if the
    // new choice is not accepted.
    oEdtAgente->setValue(QString());
    oEdtCodCli->setValue(QString());
    limitArticles();
    const std::optional<long long> codice = CodiceFornitore(*oDbfFornito, oCombobox1->currentText());
    // The articles have just been limited to this supplier, so IsEmpty() answers for its articles
    // and not for the whole table. A supplier with a code but an empty article table is treated
    // like no choice: CCOD_FORN is cleared and the menu switched off.
    if (codice && oDbfMagazzi->lOpen() && !oDbfMagazzi->IsEmpty()) {
        showCounter();
        const QVariantList d = DatiFornitore(*oDbfFornito, oCombobox1->currentText());
        const QStringList& campi = CampiFornitore();
        // DatiFornitore returns its values in the order of CampiFornitore, so a field is found by
        // its position there. The name must be in that list: indexOf() gives -1 for one that is
        // not, which is no valid position for at().
        oEdtCodCli->setValue(kit::TrimRight(d.at(campi.indexOf(QStringLiteral("NSCODCLI"))).toString()));
        oEdtAgente->setValue(kit::TrimRight(d.at(campi.indexOf(QStringLiteral("AGENTE"))).toString()));
        CCOD_FORN = QString::number(*codice);
        kit::ProcessValues::set(QStringLiteral("CCOD_FORN"), CCOD_FORN);
        AGGIORNALISTA();
        oMenuNuovo->setEnabled(true);
        // Evaluated after AGGIORNALISTA has filled the list box: Apri is offered when this
        // supplier has at least one saved list.
        oMenuApri->setEnabled(oListbox1->count() > 0);
        oDBBrwMagazzi->setEnabled(true);
        oGrpScheda->setEnabled(true);
    } else {
        CCOD_FORN.clear();
        for (QAction* a : {oMenuNuovo, oMenuApri, oMenuChiudi}) a->setEnabled(false);
    }
}

void CreaOrd::Checkbox2Change(QObject*) { limitArticles(); }

void CreaOrd::Checkbox1Change(QObject*) {
    // The filter bar has a filter of its own, separate from the one limitArticles() sets, so
    // switching the bar on or off leaves "Solo articoli da ordinare" as it was. On switching off,
    // the table is touched only if the bar had really filtered something.
    const bool on = oCheckbox1->isChecked();
    oDBBrwMagazzi->setFilterBar(on);
    if (on)
        oDBBrwMagazzi->applyFilterBar();
    else if (!oDbfMagazzi->BarFilter().text.empty())
        oDbfMagazzi->SetBarFilter({});
}

kit::RowState CreaOrd::DBBrwMagazziDrawRow(QObject*, uint32_t recno) {
    // Reads through GetAt() with the record number being painted; Num() would give the current
    // article's figures for all rows.
    auto n = [&](const char* f) { return oDbfMagazzi->GetAt(recno, QString::fromLatin1(f)).value<Decimal>(); };
    return FabbisognoArticolo(n("SCORTA"), n("QTA_DISP"), n("QTA_PRENO"), n("ORDINATO")) > Decimal()
               ? kit::RowState::Blue
               : kit::RowState::Normal;
}

void CreaOrd::DBBrwMagazziChange(QObject*) {
    // With no current article the card shows zero and no picture, instead of keeping those of the
    // last one.
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->Eof()) {
        oEdtDaOrdinare->setValue(num(Decimal()));
        oImage1->clear();
        return;
    }
    auto n = [&](const char* f) { return oDbfMagazzi->Num(QString::fromLatin1(f)); };
    // Takes the same five fields as DBBrwMagazziDblClick, so the quantity on the card is the one a
    // new row starts with. Keep the two calls alike.
    oEdtDaOrdinare->setValue(num(QuantitaSuggerita(n("SCORTA"), n("QTA_DISP"), n("QTA_PRENO"), n("ORDINATO"), n("MINORD"))));
    const QString foto = oDbfMagazzi->Text(QStringLiteral("FOTO"));
    if (foto.isEmpty())
        oImage1->clear();
    else
        kit::ShowPicture(oImage1, kit::StoredFilePath(foto));
}

// ---------------------------------------------------------------- the working list

void CreaOrd::AGGIORNALISTA() {
    // Refills the list box from the supplier's saved files. Clearing it also drops the current
    // row, which is why MenuApriClick selects one again afterwards.
    oListbox1->clear();
    if (!CCOD_FORN.isEmpty()) oListbox1->addItems(ListeFornitore(codiceFornitore()));
}

// Makes the given file the working list, replacing the one open before. Just the file name is
// used, the folder being that of oNtxOrdini: "cartella/lista.dbf" becomes "lista.dbf". The old
// list is closed before the new one is tried, so after a failure no list is open, oDbfOrdine is
// null and fileLista_ is empty.
bool CreaOrd::openList(const QString& file) {
    closeList();
    oDbfOrdine = new kit::TDbfDataSet(this, oNtxOrdini, QFileInfo(file).fileName());
    oDbfOrdine->setObjectName(QStringLiteral("oDbfOrdine"));
    oDbfOrdine->setAlertParent(this);
    if (!kit::OpenOrWarn(oDbfOrdine, this)) {
        delete oDbfOrdine;
        oDbfOrdine = nullptr;
        return false;
    }
    // Set after the opening has succeeded, since Listbox1Click takes a matching name as proof that
    // the file is already shown.
    fileLista_ = QFileInfo(file).fileName();
    oDBBrwOrdine->setDataSet(oDbfOrdine);
    return true;
}

void CreaOrd::closeList() {
    // The browse is detached before the dataset is deleted, otherwise it would go on pointing at a
    // destroyed object. Calling this with no list open is allowed; openList() and the destructor
    // rely on that.
    oDBBrwOrdine->setDataSet(nullptr);
    fileLista_.clear();
    if (!oDbfOrdine) return;
    oDbfOrdine->setOpen(false);
    delete oDbfOrdine;
    oDbfOrdine = nullptr;
}

bool CreaOrd::listHasRows() {
    if (!oDbfOrdine || !oDbfOrdine->lOpen()) return false;
    // Finds out by moving to the first row, so the caller loses its position in the list.
    oDbfOrdine->GoTop();
    return !oDbfOrdine->Eof();
}

void CreaOrd::setRowButtons(bool on) {
    oBtnInvia->setEnabled(on);
    oBtnCanc->setEnabled(on);
}

void CreaOrd::setListCaption() {
    if (fileLista_.isEmpty() || !oDbfOrdine) {
        oGrpLista->setTitle(kLista);
        return;
    }
    // Builds, for example, "Lista materiale - lista.dbf", with the note that it has been sent
    // added when OrdineInviato says so.
    QString caption = kLista + QStringLiteral(" - ") + fileLista_;
    if (OrdineInviato(*oDbfOrdine)) caption += QStringLiteral(" - Lista già inviata");
    oGrpLista->setTitle(caption);
}

void CreaOrd::MenuNuovoClick(QObject*) {
    if (CCOD_FORN.isEmpty()) return;
    // An empty name means no list was created; in that case, or if it cannot be opened, the
    // handler leaves before changing any control, and the user can try again.
    const QString file = CreaListaOrdine(codiceFornitore(), oEdtNumero->Value().value<Decimal>().toLongLong(), this);
    if (file.isEmpty() || !openList(file)) return;
    setListCaption();
    oMenuNuovo->setEnabled(false);
    oMenuApri->setEnabled(false);
    oMenuChiudi->setEnabled(true);
    // The file now exists, so refilling the list box makes the new list appear among the saved
    // ones.
    AGGIORNALISTA();
    oGrpListe->setVisible(true);
    oGrpFornitore->setEnabled(false);
    oCheckbox1->setEnabled(true);
    oDBBrwMagazzi->setEnabled(true);
    oGrpLista->setEnabled(true);
    // Sending and deleting need a row; DBBrwMagazziDblClick switches the buttons on when it adds
    // the first.
    setRowButtons(false);
    oDBBrwMagazzi->setFocus();
}

void CreaOrd::MenuApriClick(QObject*) {
    oMenuApri->setEnabled(false);
    oMenuNuovo->setEnabled(false);
    // While lists are being browsed the articles are locked, so a double click on one cannot add a
    // row to a list that is merely being looked at. Listbox1DblClick unlocks them.
    oDBBrwMagazzi->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oMenuChiudi->setEnabled(true);
    AGGIORNALISTA();
    oGrpListe->setVisible(true);
    // Has to come before setCurrentRow(0): that call reaches Listbox1Click through
    // currentRowChanged, and a disabled list box makes it return without opening anything.
    oListbox1->setEnabled(true);
    oListbox1->setFocus();
    if (oListbox1->count() > 0) oListbox1->setCurrentRow(0);
}

void CreaOrd::Listbox1Click(QObject*) {
    // Shows the selected list without starting work on it; the group below stays disabled until a
    // double click. There may be no current item, for instance after the box has been cleared.
    if (!oListbox1->isEnabled() || !oListbox1->currentItem()) return;
    const QString name = oListbox1->currentItem()->text();
    if (name == fileLista_ && oDbfOrdine) return;
    if (!openList(QDir(CartellaOrdini()).filePath(name))) return;
    setListCaption();
}

void CreaOrd::Listbox1DblClick(QObject*) {
    // Makes sure the double-clicked list is the open one. It must run before the list box is
    // disabled, because Listbox1Click ignores a disabled box.
    Listbox1Click(oListbox1);
    if (!oDbfOrdine) return;
    oListbox1->setEnabled(false);
    oCheckbox1->setEnabled(true);
    oDBBrwMagazzi->setEnabled(true);
    oGrpLista->setEnabled(true);
    oGrpFornitore->setEnabled(false);
    // An empty list is opened for work without the question about reuse; articles can be added,
    // but there is nothing to send or delete yet.
    if (!listHasRows()) {
        setRowButtons(false);
        return;
    }
    oDBBrwOrdine->setFocus();
    // Answering no goes back through BtnEsciClick, which closes the list and undoes the enabling
    // done above.
    if (OrdineInviato(*oDbfOrdine) &&
        !kit::MSGYESNO(QStringLiteral("Ordine già inviato, vuoi riutilizzare l'elenco?"), {}, this)) {
        BtnEsciClick(oListbox1);
        return;
    }
    setRowButtons(true);
}

void CreaOrd::DBBrwMagazziDblClick(QObject*) {
    // The enabled test matters because the handler is reached through a signal connection; a
    // locked browse must not add rows.
    if (!oDbfOrdine || !oDbfMagazzi->lOpen() || oDbfMagazzi->Eof() || !oDBBrwMagazzi->isEnabled()) return;
    auto n = [&](const char* f) { return oDbfMagazzi->Num(QString::fromLatin1(f)); };
    // May turn out zero for an article that needs no reordering. The row is added all the same,
    // and BtnInviaClick asks about rows still at zero before sending.
    const Decimal q = QuantitaSuggerita(n("SCORTA"), n("QTA_DISP"), n("QTA_PRENO"), n("ORDINATO"), n("MINORD"));
    if (!oDbfOrdine->AddNew()) return;
    // The chain stops at the first field that is refused. The article's data are copied into the
    // row, and the list is not searched for the article first: double-clicking it twice gives two
    // rows.
    const bool ok =
        oDbfOrdine->Put(QStringLiteral("FORNITORE"), kit::TrimRight(oCombobox1->currentText())) &&
        oDbfOrdine->Put(QStringLiteral("ARTINT_OR"), oDbfMagazzi->Text(QStringLiteral("CODICE"))) &&
        oDbfOrdine->Put(QStringLiteral("ARTFOR_OR"), oDbfMagazzi->Text(QStringLiteral("CODICE_FO"))) &&
        oDbfOrdine->Put(QStringLiteral("DESCRI_OR"), oDbfMagazzi->Text(QStringLiteral("DESCRI"))) &&
        oDbfOrdine->Put(QStringLiteral("QTA_RICHI"), num(q)) &&
        oDbfOrdine->Put(QStringLiteral("PREZZO_A"), num(n("PREZZO_A")));
    if (!ok || !oDbfOrdine->Update()) {
        // Abandons the half-written row if the dataset is still adding it, so that the list does
        // not stay in edit state.
        if (oDbfOrdine->state() != kit::DataSetState::Browse) oDbfOrdine->Cancel();
        return;
    }
    oDBBrwOrdine->Refresh();
    setRowButtons(true);
    oDBBrwOrdine->setFocus();
    // Goes straight to the requested quantity, column 4, so the suggestion can be corrected by
    // typing.
    oDBBrwOrdine->EditCell(4);
}

void CreaOrd::BtnCancClick(QObject*) {
    if (!oDbfOrdine || oDbfOrdine->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare la riga selezionata?"), {}, this)) return;
    oDbfOrdine->Delete();
    oDBBrwOrdine->Refresh();
    // listHasRows() also moves to the first row, so after a deletion the selection starts again
    // from the top.
    if (!listHasRows()) setRowButtons(false);
}

void CreaOrd::BtnEsciClick(QObject*) {
    // Leaves the working list, not the window, and returns to the state after choosing a supplier.
    // It is the common way out for Esci, Chiudi, a refused reuse and a finished send.
    oGrpFornitore->setEnabled(true);
    oGrpLista->setEnabled(false);
    oGrpLista->setTitle(kLista);
    oGrpListe->setVisible(false);
    // Disabled before AGGIORNALISTA refills it below, so a row change caused by the refill cannot
    // reopen a file through Listbox1Click.
    oListbox1->setEnabled(false);
    for (QAction* a : {oMenuNuovo, oMenuApri, oMenuChiudi}) a->setEnabled(false);
    closeList();
    oDBBrwMagazzi->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oCombobox1->setFocus();
    // The supplier stays chosen: its menu comes back as after choosing it.
    if (!CCOD_FORN.isEmpty()) {
        AGGIORNALISTA();
        oMenuNuovo->setEnabled(true);
        oMenuApri->setEnabled(oListbox1->count() > 0);
        oDBBrwMagazzi->setEnabled(true);
    }
}

void CreaOrd::MenuChiudiClick(QObject*) { BtnEsciClick(oMenuChiudi); }

// ---------------------------------------------------------------- the send

void CreaOrd::BtnInviaClick(QObject*) {
    if (!oDbfOrdine) return;
    // Moving the focus to the browse ends the cell edit, so a quantity still being typed is taken
    // into account by the count of zero rows and by the send.
    if (oDBBrwOrdine->IsEditingCell()) oDBBrwOrdine->setFocus();
    // The warning comes before anything is written: answering no leaves the list as it is, ready
    // for correction.
    const int nulle = RigheNulle(*oDbfOrdine);
    if (nulle > 0 &&
        !kit::MSGYESNO(QStringLiteral("Le righe con q.tà richiesta a zero saranno cancellate! Vuoi continuare?"),
                       QStringLiteral("Avviso ! N.%1 righe nulle").arg(nulle), this))
        return;
    InvioOrdine invio;
    invio.fornitore = kit::TrimRight(oCombobox1->currentText());
    invio.data = oDateEdit1->Value().toDate();
    invio.nota = oEdtNota->Value().toString();
    invio.destinazione = oEdtDestina->Value().toString();
    const RisultatoOrdine r = InviaOrdine(*oDbfOrdine, *oDbfElenOrd, *oDbfRigOrd, *oDbfServizio, *oDbfMagazzi, invio);
    // STAMPA and StampaOrdine read the number and the order data from these two members, so they
    // must be set before the switch. Printing then uses what was sent, not what the controls hold
    // at that moment.
    nOrdine = r.numero;
    oInvio = invio;
    switch (r.esito) {
        case EsitoOrdine::NumeroRifiutato:
        case EsitoOrdine::NessunArchivio: return;  // nothing changed: the list stays open to retry
        case EsitoOrdine::Inviato:
            // The article table took part in the send, so it is reread before the browse and the
            // card are used again.
            oDbfMagazzi->Refresh();
            STAMPA();
            break;
        case EsitoOrdine::ListaVuota:
            kit::MSGALERT(QStringLiteral("L'elenco è stato azzerato! E' necessario aprire o creare una nuova lista"),
                          QStringLiteral("Lista vuota"), this);
            break;
        case EsitoOrdine::TestataRifiutata:
        case EsitoOrdine::NessunaRiga: break;  // told
    }
    // Reached by the outcomes that did not return above: the counter is reread for the next list,
    // then the working list is closed. The closing comes after STAMPA, which still repositions the
    // open list.
    showCounter();
    BtnEsciClick(oBtnInvia);
}

// ---------------------------------------------------------------- the print

common::PrintRequest CreaOrd::StampaOrdine() {
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("Ordine1"), QStringLiteral("Ordine"));
    p.design = lDesignRep;
    // toInt() gives 0 for text that is not a number, and max() turns that into one copy; "3" stays
    // 3.
    p.copies = std::max(1, oCombobox2->currentText().toInt());
    p.output = oCheckbox3->isChecked() ? common::PrintOutput::Preview : common::PrintOutput::Print;
    p.printDialog = false;
    // The PDF name needs the supplier's code. If it is not found, p.pdf stays empty even with the
    // box ticked, and STAMPA recognises that combination to warn the user.
    const std::optional<long long> codice = CodiceFornitore(*oDbfFornito, oInvio.fornitore);
    if (oCheckbox4->isChecked() && codice)
        p.pdf = common::PdfExport{QDir(CartellaPdfOrdini()).filePath(NomePdfOrdine(*codice, nOrdine)),
                                  kit::TrimRight(oInvio.fornitore), QStringLiteral("Ordine n.%1").arg(nOrdine),
                                  common::COPERATORE(), QStringLiteral("Velmaris")};
    DatiStampaOrdine d;
    d.numero = nOrdine;
    d.data = oInvio.data;
    d.nota = oInvio.nota;
    d.destinazione = oInvio.destinazione;
    d.fornitore = DatiFornitore(*oDbfFornito, oInvio.fornitore);
    d.righe = oDbfRigOrd;
    d.azienda = oDbfAzienda;
    // The order data are captured by copy, since d ends with this method while the report is
    // prepared later. The row and company datasets inside are still pointers, and this is captured
    // as well, so the form must outlive the print.
    p.prepare = [this, d](report::Report& rep) {
        rep.addDataSets(this);
        PreparaStampaOrdine(rep, d);
        return true;
    };
    return p;
}

void CreaOrd::STAMPA() {
    // Order number 0 stands for no order sent, so there is nothing to print.
    if (!oDbfRigOrd->lOpen() || nOrdine == 0) return;
    // The rows of this order only, whatever else the table holds.
    oDbfRigOrd->SetFilter(QStringLiteral("NUMERO_OR = ?"), {QVariant(nOrdine)});
    oDbfRigOrd->GoTop();
    const common::PrintRequest p = StampaOrdine();
    common::PrintResult r;
    if (p.pdf) {
        const QVariantList d = DatiFornitore(*oDbfFornito, oInvio.fornitore);
        const QString email = d.at(CampiFornitore().indexOf(QStringLiteral("EMAIL"))).toString();
        r = StampaConPdf(p, oInvio.fornitore, email, cMailBody);
    } else {
        // The box is ticked but the request carries no PDF: the supplier's code was not found. The
        // user is told, and the order is still printed.
        if (oCheckbox4->isChecked())
            kit::MSGALERT(QStringLiteral("Fornitore %1 non trovato in anagrafica: il PDF non è stato generato")
                              .arg(oInvio.fornitore),
                          {}, this);
        r = common::PrintReport(p);
    }
    // Only a real print marks the order's rows as printed.
    if (r.printed) SegnaRigheStampate(*oDbfRigOrd, nOrdine);
    // Lifted after the rows have been marked, so that other uses of the row table do not see this
    // order alone.
    oDbfRigOrd->ClearFilter();
    if (oDbfOrdine) oDbfOrdine->GoTop();
}

}  // namespace purchasing
