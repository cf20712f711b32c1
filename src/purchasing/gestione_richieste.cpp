/*
 * Runs the window where open material requests are matched with free stock and handed out.
 * Initialising takes the claim, opens the tables and allocates the stock, in that order, and
 * closing clears the allocation before the claim is released. Fulfilling one row, one request or
 * everything available ends in DDT_FATTURA, which takes record numbers, asks for the kind of
 * document, hands the rows to the allocation module and brings the list back. The grid, the card
 * and the handlers share the request data set, so its current row and active order are state they
 * all depend on. The grouped prints work on temporary tables that are removed afterwards.
 */
#include "purchasing/gestione_richieste.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>

#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "kit/single_user.h"
#include "report/report.h"

namespace purchasing {

namespace {


constexpr qint64 kVuota = 1;  // the private message: the list is checked once the form shows
const QString kPicQtaRiga = QStringLiteral("@E 99,999,999.9");
const QString kTitoloDestinazione = QStringLiteral("Evasione richiesta materiali");

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Replaces the label's whole style sheet, so the colour of the previous state goes with each call.
// Other styling put on these labels through a style sheet would be lost as well.
void colora(QLabel* l, kit::RowState s) {
    l->setStyleSheet(QStringLiteral("color: %1;").arg(ColoreTesto(s).name()));
}

}  // namespace

// Builds the controls, declares the data sets and binds the events, but opens no table: the
// OnCreate handlers below are only stored here and run when FormInitialize calls create(). The
// objects made with this form as parent are deleted with it.
Richieste::Richieste(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Richieste"));
    setWindowTitle(kTitoloEvasione);
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxRichieste = new kit::TNtxDataSource(this, QStringLiteral("Richieste"));
    oDbfRicmat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RICMAT.DBF"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfMovime = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("MOVIME.DBF"));
    oDbfRigheDdt = new kit::TDbfDataSet(this, oNtxDdt, QStringLiteral("RigheDdt.dbf"));
    oDbfRicmat->setObjectName(QStringLiteral("oDbfRicmat"));
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfMovime->setObjectName(QStringLiteral("oDbfMovime"));
    oDbfRigheDdt->setObjectName(QStringLiteral("oDbfRigheDdt"));
    // The tables open when the form is initialised, once the claim is held.
    oDbfRicmat->OnCreate = [this](kit::TDbfDataSet* d) {
        // A table that fails to open gets no orders and no filter, and the form goes on being
        // built. That is why the methods further down test lOpen() before they touch the rows.
        if (!kit::OpenOrWarn(d, this)) return;
        // Orders are picked by their position: this one is 1 and the next, by request number, is
        // 2. Evadibile compares Order() with 2 and BtnConfTotClick selects 2, so exchanging these
        // two lines would silently exchange the two ways of working.
        d->CreateOrder(QStringLiteral("CODICE_RI"));
        d->CreateOrder(QStringLiteral("NUMERO_RI"));
        d->SetOrder(1);
        // Keeps the grid to rows with something still to hand out: 10 requested and 4 fulfilled
        // leaves 6 and is shown, 10 and 10 leaves 0 and is hidden. A row fulfilled completely
        // therefore drops out of the list at the next refresh.
        d->SetFilter(QStringLiteral("QTA_RICHI - QTA_EVASA > 0"));
        d->GoTop();
    };
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CODICE"));
        d->CreateOrder(QStringLiteral("DESCRI"));
        // Leaves the article code as the active order, the key that matches the CODICE_RI passed
        // when FormInitialize links this table to the request rows.
        d->SetOrder(1);
    };
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    oDbfRigheDdt->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CODICE_DE"));
        d->SetFilter(QStringLiteral("N_DOC = 0"));
    };
    for (kit::TDbfDataSet* d : {oDbfRicmat, oDbfMagazzi, oDbfMovime, oDbfRigheDdt}) {
        d->lKeyExact = true;
        d->setAlertParent(this);
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);

    auto* top = new QHBoxLayout;
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    top->addWidget(oCheckbox1);
    top->addStretch();
    oLblElaborato = new QLabel(QStringLiteral("Elenco non ancora elaborato"), this);
    oLblElaborato->setObjectName(QStringLiteral("oLblElaborato"));
    colora(oLblElaborato, kit::RowState::Red);
    top->addWidget(oLblElaborato);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    // --- the request grid
    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("N. richiesta"), QStringLiteral("NUMERO_RI"), {}, 80);
    oDBBrowse1->AddColumn(QStringLiteral("Data richiesta"), QStringLiteral("DATA_RI"), {}, 85);
    oDBBrowse1->AddColumn(QStringLiteral("Entro il"), QStringLiteral("ENTRO_IL"), {}, 85);
    oDBBrowse1->AddColumn(QStringLiteral("Destinatario"), QStringLiteral("CLIENTE_RI"), {}, 180);
    oDBBrowse1->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE_RI"), {}, 110);
    oDBBrowse1->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI_RI"), {}, 260);
    // The callback receives a record number because the grid colours rows other than the current
    // one.
    oDBBrowse1->setRowState([this](uint32_t recno) { return DBBrowse1DrawRow(oDBBrowse1, recno); });
    oDBBrowse1->setToolTip(QStringLiteral("Per evadere la richiesta fare doppio click sulla riga"));
    middle->addWidget(oDBBrowse1, 3);

    // --- "Scheda richiesta materiale"
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda richiesta materiale"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* card = new QGridLayout(oGrpScheda);
    int row = 0;
    // Adds a caption and a read-only field to the card. An empty picture gives a plain edit,
    // otherwise a masked one. The captured row counter moves on only for column 0, so a field
    // placed in a further column has to be added before the column 0 field of the same line.
    auto field = [&](const QString& caption, kit::TDbfDataSet* ds, const QString& f, const QString& picture, int col = 0) {
        kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(oGrpScheda, ds, f))
                                          : new kit::TDBMaskEdit(oGrpScheda, ds, f, picture);
        e->setAlwaysReadOnly(true);
        e->setObjectName(QStringLiteral("oDBEdit") + f);
        card->addWidget(label(caption, oGrpScheda), row, col);
        card->addWidget(e, row, col + 1);
        if (col == 0) ++row;
        return e;
    };
    field(QStringLiteral("N.richiesta :"), oDbfRicmat, QStringLiteral("NUMERO_RI"), {});
    field(QStringLiteral("N.commessa :"), oDbfRicmat, QStringLiteral("N_COMM_RI"), {});
    field(QStringLiteral("Nome richiedente :"), oDbfRicmat, QStringLiteral("NOMINA_RI"), {});
    field(QStringLiteral("Destinatario :"), oDbfRicmat, QStringLiteral("CLIENTE_RI"), {});
    // From here to the ordered quantity, apart from the request's own data, the fields read the
    // article table. They match the selected request only because of the AddDetail link made in
    // FormInitialize.
    field(QStringLiteral("Codice :"), oDbfMagazzi, QStringLiteral("CODICE"), {});
    field(QStringLiteral("Descrizione :"), oDbfMagazzi, QStringLiteral("DESCRI"), {});
    field(QStringLiteral("Q.tà disponibile :"), oDbfMagazzi, QStringLiteral("QTA_DISP"), kit::PIC_QTA);
    field(QStringLiteral("Posizione :"), oDbfMagazzi, QStringLiteral("POSIZIONE"), {});
    field(QStringLiteral("Q.tà prenotata :"), oDbfMagazzi, QStringLiteral("QTA_PRENO"), kit::PIC_QTA);
    field(QStringLiteral("Q.tà ordinata :"), oDbfMagazzi, QStringLiteral("ORDINATO"), kit::PIC_QTA);
    field(QStringLiteral("Q.tà richiesta :"), oDbfRicmat, QStringLiteral("QTA_RICHI"), kPicQtaRiga);
    field(QStringLiteral("Q.tà evadibile :"), oDbfRicmat, QStringLiteral("QTA_EVADIB"), kPicQtaRiga);
    field(QStringLiteral("Q.tà già evasa :"), oDbfRicmat, QStringLiteral("QTA_EVASA"), kPicQtaRiga);
    field(QStringLiteral("Data richiesta :"), oDbfRicmat, QStringLiteral("DATA_RI"), {});
    field(QStringLiteral("Entro il :"), oDbfRicmat, QStringLiteral("ENTRO_IL"), {});
    oLblStato = new QLabel(oGrpScheda);
    oLblStato->setObjectName(QStringLiteral("oLblStato"));
    QFont bold(QStringLiteral("Verdana"), 12);
    bold.setBold(true);
    oLblStato->setFont(bold);
    oLblStato->setAlignment(Qt::AlignCenter);
    // Uses the row counter left by the field calls, so the state label stays below the last field
    // however many are added above.
    card->addWidget(oLblStato, row++, 0, 1, 2);
    card->setColumnStretch(1, 1);
    middle->addWidget(oGrpScheda, 2);

    // --- the progress, the buttons and the groups shown while in use
    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    oGrpElabora = new QGroupBox(QStringLiteral("Elaborazione in corso"), this);
    oGrpElabora->setObjectName(QStringLiteral("oGrpElabora"));
    auto* ge = new QHBoxLayout(oGrpElabora);
    oProgressBar1 = new QProgressBar(oGrpElabora);
    oProgressBar1->setObjectName(QStringLiteral("oProgressBar1"));
    ge->addWidget(oProgressBar1);
    bottom->addWidget(oGrpElabora, 1);

    oGrpSingola = new QGroupBox(QStringLiteral("Evasione singola riga richiesta"), this);
    oGrpSingola->setObjectName(QStringLiteral("oGrpSingola"));
    auto* gs = new QHBoxLayout(oGrpSingola);
    gs->addWidget(new QLabel(QStringLiteral("Inserire la quantità :"), oGrpSingola));
    oMaskEdit5 = new kit::TMaskEdit(oGrpSingola, QStringLiteral("@E 99999.9"));
    oMaskEdit5->setObjectName(QStringLiteral("oMaskEdit5"));
    // Five digits, the separator and one decimal make 7 characters, so 99999.9 is the largest
    // quantity that can be typed. Picture and length have to be changed together.
    oMaskEdit5->setMaxLength(7);
    oMaskEdit5->setMaximumWidth(110);
    gs->addWidget(oMaskEdit5);
    oBtnConf = new kit::TButton(QStringLiteral("Conferma"), oGrpSingola);
    oBtnConf->setObjectName(QStringLiteral("oBtnConf"));
    oBtnAnnulla = new kit::TButton(QStringLiteral("Annulla"), oGrpSingola);
    oBtnAnnulla->setObjectName(QStringLiteral("oBtnAnnulla"));
    oBtnAnnulla->setCancel(true);
    gs->addWidget(oBtnConf);
    gs->addWidget(oBtnAnnulla);
    bottom->addWidget(oGrpSingola, 2);

    oGrpTotale = new QGroupBox(QStringLiteral("Evasione totale"), this);
    oGrpTotale->setObjectName(QStringLiteral("oGrpTotale"));
    auto* gt = new QHBoxLayout(oGrpTotale);
    auto* nota = new QLabel(QStringLiteral("Attenzione!! Questa procedura, elabora TUTTO l'archivio richieste evadendo "
                                           "le quantità disponibili in ordine cronologico."),
                            oGrpTotale);
    nota->setWordWrap(true);
    gt->addWidget(nota, 1);
    oBtnConfTot = new kit::TButton(QStringLiteral("Conferma"), oGrpTotale);
    oBtnConfTot->setObjectName(QStringLiteral("oBtnConfTot"));
    oBtnAnnullaTot = new kit::TButton(QStringLiteral("Annulla"), oGrpTotale);
    oBtnAnnullaTot->setObjectName(QStringLiteral("oBtnAnnullaTot"));
    oBtnAnnullaTot->setCancel(true);
    gt->addWidget(oBtnConfTot);
    gt->addWidget(oBtnAnnullaTot);
    bottom->addWidget(oGrpTotale, 3);

    oGrpNumero = new QGroupBox(QStringLiteral("Inserire il n. richiesta"), this);
    oGrpNumero->setObjectName(QStringLiteral("oGrpNumero"));
    auto* gn = new QHBoxLayout(oGrpNumero);
    oMaskEdit1 = new kit::TMaskEdit(oGrpNumero, kit::PIC_CONTATORE);
    oMaskEdit1->setMaximumWidth(130);
    oMaskEdit1->setObjectName(QStringLiteral("oMaskEdit1"));
    gn->addWidget(oMaskEdit1);
    bottom->addWidget(oGrpNumero, 1);

    bottom->addStretch();
    oBtnEvasione = new kit::TSplitButton(QStringLiteral("Evasione"), this);
    oBtnEvasione->setObjectName(QStringLiteral("oBtnEvasione"));
    QAction* singola = oBtnEvasione->AddItem(QStringLiteral("Singola voce selezionata"), QStringLiteral("oMenuSingola"));
    QAction* richiesta = oBtnEvasione->AddItem(QStringLiteral("Singola richiesta"), QStringLiteral("oMenuRichiesta"));
    QAction* tutto = oBtnEvasione->AddItem(QStringLiteral("Tutto il disponibile"), QStringLiteral("oMenuTutto"));
    singola->setStatusTip(QStringLiteral("Evasione singola voce"));
    richiesta->setStatusTip(QStringLiteral("Evasione singola richiesta"));
    tutto->setStatusTip(QStringLiteral("Evasione di tutte le richieste"));
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa richieste"), this);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    QAction* perCodice = oBtnStampa->AddItem(QStringLiteral("Raggruppa codici"), QStringLiteral("oMenuStampaCod"));
    QAction* perRichiesta = oBtnStampa->AddItem(QStringLiteral("Raggruppa richieste"), QStringLiteral("oMenuStampaRich"));
    bottom->addWidget(oBtnEvasione);
    bottom->addWidget(oBtnStampa);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnShow, FormShow);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, FormMessage);
    connect(oDBBrowse1, &kit::TDBBrowse::Change, this, [this] { DBBrowse1Change(oDBBrowse1); });
    // The clicked index is not used: the handler works on the data set's current row, the same
    // path as the menu item for a single row.
    connect(oDBBrowse1, &QTableView::doubleClicked, this, [this] { DBBrowse1DblClick(oDBBrowse1); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    connect(singola, &QAction::triggered, this, [this, singola] { MenuSingolaVoceClick(singola); });
    connect(richiesta, &QAction::triggered, this, [this, richiesta] { MenuSingolaRichiestaClick(richiesta); });
    connect(tutto, &QAction::triggered, this, [this, tutto] { MenuTuttoClick(tutto); });
    connect(perCodice, &QAction::triggered, this, [this, perCodice] { StampaCodClick(perCodice); });
    connect(perRichiesta, &QAction::triggered, this, [this, perRichiesta] { StampaRichClick(perRichiesta); });
    KIT_BIND(oMaskEdit5, OnExit, MaskEdit5Exit);
    KIT_BIND(oBtnConf, OnClick, BtnConfClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oMaskEdit1, OnEnter, MaskEdit1Enter);
    // This group has no confirm button: leaving the field is what starts the fulfilment of the
    // typed request, so this binding is an action and not just a check.
    KIT_BIND(oMaskEdit1, OnExit, MaskEdit1Exit);
    KIT_BIND(oBtnConfTot, OnClick, BtnConfTotClick);
    KIT_BIND(oBtnAnnullaTot, OnClick, BtnAnnullaTotClick);
}

Richieste::~Richieste() = default;

// The four pointers fill TavoleEvasione by position and are all of one type, so a changed order
// here or in the struct would still compile and send the writes to the wrong tables. The data sets
// stay owned by the form.
TavoleEvasione Richieste::tavole() { return {oDbfRicmat, oDbfMagazzi, oDbfMovime, oDbfRigheDdt}; }

// ---------------------------------------------------------------- opening and closing

bool Richieste::FormInitialize(QObject*) {
    // One workstation at a time: the allocation in the tables is this form's.
    claim_ = RiservaEvasione(this);
    // Without the claim no table is opened and nothing is cleared or allocated, which leaves the
    // allocation of the workstation holding it untouched.
    if (!claim_) return false;
    // Runs the OnCreate handlers. It must come before the grid is attached and the detail linked,
    // as both need the open tables with their orders and filter.
    for (kit::TDbfDataSet* d : {oDbfRicmat, oDbfMagazzi, oDbfMovime, oDbfRigheDdt}) d->create();
    oDBBrowse1->setDataSet(oDbfRicmat);
    // The article of the current row follows the grid; no article: all quantities 0.
    if (oDbfRicmat->lOpen() && oDbfMagazzi->lOpen()) oDbfRicmat->AddDetail(oDbfMagazzi, QStringLiteral("CODICE_RI"));
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    resize(1150, 620);
    kit::CentreOnScreen(this);
    // The card is read-only through its fields; disabled, its state would be greyed out.
    oGrpSingola->hide();
    oGrpTotale->hide();
    oGrpNumero->hide();
    // Allocates before the list is first shown, because the row colours, the card's state and the
    // single-row menu item all read QTA_EVADIB.
    Evadibile();
    // Evadibile hides this group when it finishes, but not when it returns early because a table
    // is not open.
    oGrpElabora->hide();
    tornaAllaLista();
    return true;
}

// Posts the check instead of making it here, so that the message box and the Close that may follow
// run after the show event has been handled.
void Richieste::FormShow(QObject*) { PostMessage(kit::WM_PRIVATE, kVuota); }

void Richieste::FormMessage(QObject*, qint64 wParam, qint64) {
    // Other private messages are ignored, and a list with at least one row leaves the form open.
    if (wParam != kVuota || oDBBrowse1->RowCount() > 0) return;
    kit::MSGINFO(QStringLiteral("Nessuna richiesta da evadere"), {}, this);
    Close(kit::mrCancel);
}

bool Richieste::FormClose(QObject*) {
    // The claim is empty when FormInitialize was refused. Clearing in that case would wipe the
    // allocation of the workstation that has the form open.
    if (claim_) {
        TavoleEvasione t = tavole();
        AzzeraAssegnazione(t);
        if (oDbfRicmat->lOpen()) oDbfRicmat->GoTop();
    }
    // Released after the clearing. The other way round, a second workstation could claim and
    // allocate in between, and its new allocation would then be cleared from here.
    claim_.reset();
    return true;
}

// ---------------------------------------------------------------- the allocation

void Richieste::Evadibile() {
    // An allocation reads the request rows and the article stock together, so it needs both tables
    // open.
    if (!oDbfRicmat->lOpen() || !oDbfMagazzi->lOpen()) return;
    oGrpElabora->show();
    TavoleEvasione t = tavole();
    // Has to precede the allocation, because free stock is QTA_DISP less QTA_ASSEG: an article
    // with 10 in stock and 4 still assigned from an earlier pass would offer only 6.
    AzzeraAssegnazione(t);
    // Oldest rows of an article first; by request number once everything was fulfilled.
    const Ordine ordine = oDbfRicmat->Order() == 2 ? Ordine::PerRichiesta : Ordine::PerCodice;
    // Naming an order makes RigheAperte work outside the data set's own order and filter, so text
    // typed in the filter bar does not keep an open row from getting its share.
    const std::vector<uint32_t> righe = RigheAperte(*oDbfRicmat, ordine);
    // The upper limit is the number of rows. With no rows the range is 0 to 0, which Qt draws as a
    // busy indicator until the group is hidden below.
    oProgressBar1->setRange(0, static_cast<int>(righe.size()));
    // The sequence of the rows decides who gets scarce stock. With 10 free and rows of one article
    // open for 6, 3, 4 and 2, the shares are 6, 3, 1 and 0. The qualified name is needed because
    // the member of the same name would hide the function.
    const RisultatoAssegnazione r = purchasing::Evadibile(t, righe, [this](int n) { oProgressBar1->setValue(n); });
    LEVADIB = r.lEvadib;
    kit::ProcessValues::set(QStringLiteral("LEVADIB"), LEVADIB);
    oLblElaborato->setText(QStringLiteral("Elenco elaborato con successo"));
    colora(oLblElaborato, kit::RowState::Green);
    oGrpElabora->hide();
    // The allocation changed both tables by record, so article and grid are read again to show the
    // new quantities.
    oDbfMagazzi->Refresh();
    oDBBrowse1->Refresh();
}

// ---------------------------------------------------------------- the grid and the card

kit::RowState Richieste::DBBrowse1DrawRow(QObject*, uint32_t recno) {
    // Reads the fields by record number, leaving the current row where it is. Moving the data set
    // while the grid paints would also move the card and the linked article.
    auto n = [&](const char* f) { return oDbfRicmat->GetAt(recno, QString::fromLatin1(f)).value<xbase::Decimal>(); };
    // With 10 requested and 4 already fulfilled, 6 are open: an allocation of 6 gives green, 5
    // gives blue and 0 gives red.
    return ColoreRiga(StatoEvasione(n("QTA_RICHI"), n("QTA_EVASA"), n("QTA_EVADIB")));
}

// Shows on the card the state of the current row, by the same rule that colours the grid. With the
// table closed or no row left the label is emptied, so the state of an earlier row does not
// linger.
void Richieste::aggiornaStato() {
    if (!oDbfRicmat->lOpen() || oDbfRicmat->Eof()) {
        oLblStato->clear();
        return;
    }
    const StatoRiga s = StatoEvasione(oDbfRicmat->Num(QStringLiteral("QTA_RICHI")),
                                      oDbfRicmat->Num(QStringLiteral("QTA_EVASA")),
                                      oDbfRicmat->Num(QStringLiteral("QTA_EVADIB")));
    oLblStato->setText(TestoStato(s));
    colora(oLblStato, ColoreRiga(s));
}

void Richieste::DBBrowse1Change(QObject*) { aggiornaStato(); }

void Richieste::Checkbox1Change(QObject*) {
    const bool on = oCheckbox1->isChecked();
    oDBBrowse1->setFilterBar(on);
    // Switching on applies again whatever the bar holds. Switching off resets the bar's filter
    // only if one is set, and it is kept apart from the filter on open rows, which stays in force.
    if (on)
        oDBBrowse1->applyFilterBar();
    else if (!oDbfRicmat->BarFilter().text.empty())
        oDbfRicmat->SetBarFilter({});
}

// Blocks the other ways into a fulfilment while one is under way. The grid is not included: the
// methods that open a group disable it themselves.
void Richieste::TastiOff() {
    oBtnEvasione->setEnabled(false);
    oBtnStampa->setEnabled(false);
    oCheckbox1->setEnabled(false);
}

void Richieste::TastiOn() {
    oBtnEvasione->setEnabled(true);
    // Printing needs at least one row in the list, so callers have to refresh the grid before this
    // count is taken.
    oBtnStampa->setEnabled(oDBBrowse1->RowCount() > 0);
    oCheckbox1->setEnabled(true);
}

// Browsing again: the groups hidden, the open rows from the first.
void Richieste::tornaAllaLista() {
    oGrpSingola->hide();
    oGrpTotale->hide();
    oGrpNumero->hide();
    if (oDbfRicmat->lOpen()) {
        // Read again before going to the top, so that rows just fulfilled are gone and the first
        // one still open becomes current.
        oDbfRicmat->Refresh();
        oDbfRicmat->GoTop();
    }
    oDBBrowse1->Refresh();
    oDBBrowse1->setEnabled(true);
    oDBBrowse1->setFocus();
    // These two come last because they read what the lines above settle: TastiOn the refreshed row
    // count, aggiornaStato the row made current by GoTop.
    TastiOn();
    aggiornaStato();
}

// ---------------------------------------------------------------- fulfilling

void Richieste::DDT_FATTURA(const std::vector<uint32_t>& righe, std::optional<xbase::Decimal> quantita) {
    // The answer is the button's position: 0 and 1 fulfil, any other value writes nothing and
    // leaves the allocation as it is. The list comes back in every case.
    const int scelta = kit::TMessageBox(QStringLiteral("Vuoi generare D.d.t. o Fattura?"), kTitoloDestinazione,
                                        {QStringLiteral("D.d.t."), QStringLiteral("Fattura"), QStringLiteral("Annulla")},
                                        this);
    if (scelta == 0) GeneraRighe(Destinazione::Ddt, righe, quantita);
    if (scelta == 1) GeneraRighe(Destinazione::Fattura, righe, quantita);
    tornaAllaLista();
}

void Richieste::GeneraRighe(Destinazione d, const std::vector<uint32_t>& righe, std::optional<xbase::Decimal> quantita) {
    TavoleEvasione t = tavole();
    // Qualified, or the call would resolve to this member. An empty quantita lets each row take
    // its whole allocation, while a value is meant for a single row.
    oUltimaEvasione = purchasing::GeneraRighe(t, righe, d, quantita);
    oDbfMagazzi->Refresh();
    // The rows not fulfilled have been told; success only when every row was written.
    if (oUltimaEvasione) kit::MSGINFO(QStringLiteral("Evasione richiesta eseguita con successo"), {}, this);
    TastiOn();
}

void Richieste::DBBrowse1DblClick(QObject*) { MenuSingolaVoceClick(oDBBrowse1); }

void Richieste::MenuSingolaVoceClick(QObject*) {
    if (!oDbfRicmat->lOpen() || oDbfRicmat->Eof()) return;
    // Written as a negated comparison, so zero is refused along with anything below it.
    if (!(oDbfRicmat->Num(QStringLiteral("QTA_EVADIB")) > xbase::Decimal())) {
        kit::MSGINFO(QStringLiteral("Articolo non evadibile"), {}, this);
        return;
    }
    TastiOff();
    nN_Richiesta = oDbfRicmat->Num(QStringLiteral("NUMERO_RI")).toLongLong();
    cRigaRichiesta = oDbfRicmat->Text(QStringLiteral("N_RIGA_RI"));
    // The record number is kept because the confirmation comes later: the check and the fulfilment
    // address this record and do not rely on the current row. The grid is disabled next so that
    // the visible selection stays on it too.
    rigaScelta_ = oDbfRicmat->RecNo();
    oDBBrowse1->setEnabled(false);
    oGrpSingola->show();
    // Proposes the whole allocation, so confirming at once hands out everything the row can get.
    oMaskEdit5->setValue(QVariant::fromValue(oDbfRicmat->Num(QStringLiteral("QTA_EVADIB"))));
    oMaskEdit5->setFocus();
}

// Accepts from 0 up to the row's allocation, read from the table by record number. With 6
// allocated, 0 and 6 pass while 6.1 and -1 are refused with an alert. Zero is let through here and
// given its meaning by BtnConfClick.
bool Richieste::MaskEdit5Exit(QObject*) {
    const auto q = oMaskEdit5->Value().value<xbase::Decimal>();
    const xbase::Decimal evadib = rigaScelta_ ? oDbfRicmat->GetAt(rigaScelta_, QStringLiteral("QTA_EVADIB")).value<xbase::Decimal>()
                                              : xbase::Decimal();
    if (q.isNegative() || q > evadib) {
        kit::MSGALERT(QStringLiteral("Valore non ammesso"), {}, this);
        return false;
    }
    return true;
}

void Richieste::BtnConfClick(QObject*) {
    // Checks again on confirming, so the limit holds without relying on the field having been left
    // first.
    if (!MaskEdit5Exit(oMaskEdit5)) {
        oMaskEdit5->setFocus();
        return;
    }
    const auto q = oMaskEdit5->Value().value<xbase::Decimal>();
    // Confirming 0 counts as giving up: nothing is written and the list returns.
    if (!(q > xbase::Decimal()) || !rigaScelta_) {
        BtnAnnullaClick(oBtnConf);
        return;
    }
    lSingolaRiga = true;
    oGrpSingola->hide();
    DDT_FATTURA({rigaScelta_}, q);
    lSingolaRiga = false;
    // Forgets the row, so a later confirmation needs a new selection.
    rigaScelta_ = 0;
}

void Richieste::BtnAnnullaClick(QObject*) {
    rigaScelta_ = 0;
    tornaAllaLista();
}

void Richieste::MenuSingolaRichiestaClick(QObject*) {
    oGrpNumero->show();
    oDBBrowse1->setEnabled(false);
    oMaskEdit1->setFocus();
    // Called directly as well, so the field starts empty even when setting the focus raises no
    // enter event, for instance because it already has it.
    MaskEdit1Enter(oMaskEdit1);
}

void Richieste::MaskEdit1Enter(QObject*) { oMaskEdit1->setText(QString()); }

bool Richieste::MaskEdit1Exit(QObject*) {
    // An exit that arrives with the group hidden does nothing. Without this test, a focus change
    // after the number was dealt with could start the same request again.
    if (!oGrpNumero->isVisible()) return true;
    const QString typed = kit::TrimRight(oMaskEdit1->text()).trimmed();
    const auto n = oMaskEdit1->Value().value<xbase::Decimal>();
    // An empty field or a 0 is the way out: nothing is looked up and browsing resumes.
    if (typed.isEmpty() || n.isZero()) {
        tornaAllaLista();
        return true;
    }
    // Takes only the rows with stock allocated: a request whose three rows have 5, 0 and 2
    // allocated yields two records. An empty result can thus mean an unknown number or a request
    // with nothing available, and the message below names both.
    const std::vector<uint32_t> righe = RigheEvadibili(*oDbfRicmat, n.toLongLong(), Ordine::PerRichiesta);
    if (righe.empty()) {
        kit::MSGINFO(QStringLiteral("N. richiesta non trovato o nessun articolo evadibile"), {}, this);
        tornaAllaLista();
        return true;
    }
    TastiOff();
    // Hidden before DDT_FATTURA opens its question, since the box takes the focus and the
    // visibility test above must already turn away another exit.
    oGrpNumero->hide();
    DDT_FATTURA(righe);
    return true;
}

// Only shows the warning and its two buttons; no record is touched until the confirmation.
void Richieste::MenuTuttoClick(QObject*) {
    oGrpTotale->show();
    oDBBrowse1->setEnabled(false);
    oBtnConfTot->setFocus();
}

// Allocates afresh and then fulfils all that was allocated. The first time, the shares are given
// by article code; once order 2 has been selected below, later runs find it active and allocate by
// request number.
void Richieste::BtnConfTotClick(QObject*) {
    TastiOff();
    oGrpTotale->hide();
    Evadibile();  // cleared and made again from scratch
    // Set by the call above, and true when at least one row received a quantity above 0.
    if (!LEVADIB) {
        kit::MSGINFO(QStringLiteral("L'elenco non contiene articoli evadibili!"), {}, this);
        tornaAllaLista();
        return;
    }
    // By request number from now until the form closes.
    oDbfRicmat->SetOrder(2);
    // The shares are already fixed by the allocation just made, so this order settles the sequence
    // in which rows are written and not who gets the stock. With no quantity passed, each row is
    // fulfilled for its whole allocation.
    DDT_FATTURA(RigheEvadibili(*oDbfRicmat, std::nullopt, Ordine::PerRichiesta));
}

void Richieste::BtnAnnullaTotClick(QObject*) { tornaAllaLista(); }

// ---------------------------------------------------------------- the grouped prints

void Richieste::StampaCodClick(QObject*) { STAMPA(1); }
void Richieste::StampaRichClick(QObject*) { STAMPA(2); }

common::PrintRequest Richieste::StampaRichieste(int n, kit::TDbfDataSet* richOrd, kit::TDbfDataSet* richSum) {
    common::PrintRequest p = n == 1 ? common::FormPrint(this, QStringLiteral("ElencoRich2"), QStringLiteral("ElencoRich1"))
                                    : common::FormPrint(this, QStringLiteral("ElencoRich3"), QStringLiteral("ElencoRich2"));
    p.design = lDesignRep;
    // The closure keeps plain pointers to both tables, so the caller must leave them alive and
    // open until the print has finished.
    p.prepare = [richOrd, richSum](report::Report& rep) {
        rep.setDataSet(QStringLiteral("RichOrd1"), richOrd);
        rep.setDataSet(QStringLiteral("RichSum1"), richSum);
        // Starts the report from the first total, wherever opening the table left its position.
        richSum->GoTop();
        return true;
    };
    return p;
}

void Richieste::STAMPA(int n) {
    if (!oDbfRicmat->lOpen()) return;
    const TavoleStampa s = PreparaStampa(*oDbfRicmat, n == 1 ? Raggruppamento::PerCodice : Raggruppamento::PerRichiesta, this);
    // The user has already been told why the tables could not be made, so this ends without
    // another message.
    if (!s.ok()) return;
    {
        // A local owner inside its own block: both data sets are destroyed at the closing brace,
        // before the files beneath them are removed.
        QObject owner;
        auto* ord = new kit::TDbfDataSet(&owner, oNtxRichieste, QFileInfo(s.richOrd).fileName());
        auto* sum = new kit::TDbfDataSet(&owner, oNtxRichieste, QFileInfo(s.richSum).fileName());
        // The second table is tried only if the first opened, and the report runs only with both.
        if (kit::OpenOrWarn(ord, this) && kit::OpenOrWarn(sum, this)) common::PrintReport(StampaRichieste(n, ord, sum));
        // Both are closed whether or not the print took place, because Windows refuses to delete a
        // file that is still open.
        ord->setOpen(false);
        sum->setOpen(false);
    }
    RimuoviTavoleStampa(s);
    oDbfRicmat->GoTop();
}

}  // namespace purchasing
