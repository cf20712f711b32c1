/*
 * Runs the window where job orders are browsed in a grid, edited in a card and printed, together
 * with three lists of charges that belong to each job order. The constructor builds the widgets
 * and binds the events; FormInitialize then opens the tables, builds their orders and connects the
 * grids. The window is in view mode or edit mode, kept in editing_, with lNuova telling a job
 * order still being entered from a saved one; StatoVisualizza and StatoModifica switch the
 * controls. CommessaCorrente brings the lists, the number and the button colours in line with the
 * current record, so it has to follow whatever moves the record or changes lNuova. The end of a
 * list cell's edit is posted as a message and handled by FineModificaCella.
 */
#include "joborders/archivio_commesse.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "common/printreport.h"
#include "joborders/commesse.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "report/report.h"

namespace joborders {

namespace {

// The first two fields each get an order on the job-order table, and kCommessa is the field that
// ties a list's row to its job order.
const QString kNumero = QStringLiteral("NUMERO_CO");
const QString kCliente = QStringLiteral("CLIENTE_CO");
const QString kAperta = QStringLiteral("APERTA_CO");
const QString kCommessa = QStringLiteral("COMMESSA");

constexpr int kLarghezza = 980;
constexpr int kAltezza = 685;
// Distance from the card's top to the top of the list groups, which cover the card's lower part
// when one is opened. The card itself keeps its full height.
constexpr int kAltezzaSchedaRidotta = 360;

// What each list is: its table, its group, its columns and its button.
struct ListaDef {
    // A reference, like picture below, so the table holds no copy: what it is bound to has to live
    // as long as kListe.
    const QString& file;
    const char* gruppo;
    const char* nome;  // object names: oGrp<nome>, oBrowse<nome>, oBtn<nome>
    const char* tooltip;
    const char* testo;    // the text column's header
    const char* campoTesto;
    const char* valore;   // the amount column's header
    const char* campoValore;
    const QString& picture;
};
// The position is the list's number throughout: it indexes oDbfLista, oBrowseLista, oGrpLista,
// oBtnLista and oBtnEsci and is stored in the "lista" properties. The order therefore has to agree
// with kListaNoleggi, kListaChilometri and kListaAutostrada, and with the last three forecasts in
// the constructor.
const ListaDef kListe[3] = {
    {kNoleggi, "Noleggi", "Noleggi", "Modifica archivio noleggi", "Descrizione noleggio", "OGGETTO", "Importo",
     "IMPORTO", PIC_IMPORTO_NOLEGGIO},
    {kChilom, "Chilometri", "Chilometri", "Modifica archivio chilometri", "Descrizione percorso", "PERCORSO", "Km.",
     "CHILOMETRI", PIC_CHILOMETRI},
    {kAutost, "Pedaggi autostrada", "Autostrada", "Modifica archivio autostrada", "Descrizione tragitto", "PERCORSO",
     "Importo", "IMPORTO", PIC_IMPORTO_PEDAGGIO},
};

const QString kSuggerimentoLista = QStringLiteral(
    "Premere:\nFreccia giù per inserire una nuova riga\nCanc per cancellare la riga selezionata\nDoppio click per modificare");

// A multi-line box that takes no more than `max` characters.
void limitaTesto(kit::TMemo* memo, int max) {
    // The memo is also the context object, so the connection ends with it and the captured pointer
    // cannot outlive it.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, max] {
        const QString t = memo->toPlainText();
        if (t.size() <= max) return;
        QTextCursor c = memo->textCursor();
        // Taken before the text is replaced, because setPlainText sends the cursor back to the
        // start. With max 30, a paste that leaves the cursor at 34 puts it at 30; a cursor at 12
        // stays at 12.
        const int pos = std::min(c.position(), max);
        // Without the block, setPlainText would emit textChanged and enter this handler again.
        const QSignalBlocker block(memo);
        // Characters are dropped from the end, even when the excess was typed in the middle.
        // Replacing the text also clears the memo's undo history.
        memo->setPlainText(t.left(max));
        c = memo->textCursor();
        c.setPosition(pos);
        memo->setTextCursor(c);
    });
}

QLabel* etichetta(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

// Builds the window without opening a table. The data sets are made first because the card's
// controls take oDbfElenComm in their constructors.
ArchivioCommesse::ArchivioCommesse(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ArchivioCommesse"));
    setWindowTitle(QStringLiteral("Gestione commesse di lavoro"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(kLarghezza, kAltezza);
    kit::CentreOnScreen(this);

    // Customers and the service table come from one source, the job orders and their lists from
    // the other.
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxCommesse = new kit::TNtxDataSource(this, kCartellaCommesse);
    auto dataSet = [this](kit::TNtxDataSource* source, const QString& file, const char* name) {
        auto* d = new kit::TDbfDataSet(this, source, file);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    oDbfAnagra = dataSet(oNtxDati, QStringLiteral("ANAGRA.DBF"), "oDbfAnagra");
    oDbfServizio = dataSet(oNtxDati, QStringLiteral("Servizio.dbf"), "oDbfServizio");
    oDbfElenComm = dataSet(oNtxCommesse, kElenComm, "oDbfElenComm");
    oDbfLista[kListaNoleggi] = dataSet(oNtxCommesse, kNoleggi, "oDbfNoleggi");
    oDbfLista[kListaChilometri] = dataSet(oNtxCommesse, kChilom, "oDbfChilom");
    oDbfLista[kListaAutostrada] = dataSet(oNtxCommesse, kAutost, "oDbfAutost");

    // --- left: the filter bar switch, the grid, its buttons
    auto* left = new QWidget(this);
    left->setGeometry(8, 8, 340, kAltezza - 16);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    oChkFiltri = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), left);
    oChkFiltri->setObjectName(QStringLiteral("oChkFiltri"));
    lv->addWidget(oChkFiltri);
    oDBElenComm = new kit::TDBBrowse(left);
    oDBElenComm->setObjectName(QStringLiteral("oDBElenComm"));
    lv->addWidget(oDBElenComm, 1);
    auto* buttons = new QHBoxLayout;
    // Takes the member pointer by reference, so one call creates the button, stores it in the form
    // and adds it to the row.
    auto button = [&](kit::TButton*& b, const char* name, const QString& caption) {
        b = new kit::TButton(caption, left);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(oBtnNuova, "oBtnNuova", QStringLiteral("Nuova"));
    button(oBtnElimina, "oBtnElimina", QStringLiteral("Elimina"));
    button(oBtnModifica, "oBtnModifica", QStringLiteral("Modifica"));
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa"), left);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oMenuNumero = oBtnStampa->AddItem(QStringLiteral("Numero Commessa"), QStringLiteral("oMenuNumero"));
    oMenuNumero->setToolTip(QStringLiteral("Stampa elenco ordinato per numero"));
    oMenuNumero->setStatusTip(oMenuNumero->toolTip());
    oMenuCliente = oBtnStampa->AddItem(QStringLiteral("Cliente"), QStringLiteral("oMenuCliente"));
    oMenuCliente->setToolTip(QStringLiteral("Stampa elenco ordinato per cliente"));
    oMenuCliente->setStatusTip(oMenuCliente->toolTip());
    oBtnStampa->oMenu()->setToolTipsVisible(true);
    buttons->addWidget(oBtnStampa);
    lv->addLayout(buttons);

    // --- right: the card, with the three list groups under it
    const QRect area(356, 4, kLarghezza - 356 - 8, kAltezza - 12);
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda commessa"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    // With the window at 980 by 685 this gives a card of 616 by 673 pixels at (356, 4).
    oGrpScheda->setGeometry(area);
    auto* card = new QVBoxLayout(oGrpScheda);
    card->setSpacing(4);

    auto* head = new QGridLayout;
    oCmbCliente = new kit::TDBComboBox(oGrpScheda, oDbfElenComm, kCliente);
    oCmbCliente->setObjectName(QStringLiteral("oCmbCliente"));
    oCmbCliente->setEditable(true);
    // A customer name that is not in the list can be typed and does not become a list entry.
    oCmbCliente->setInsertPolicy(QComboBox::NoInsert);
    // Works only after setEditable(true): a combo box that is not editable has no line edit and
    // returns null here.
    oCmbCliente->lineEdit()->setMaxLength(30);
    oGetNumero = new kit::TDBMaskEdit(oGrpScheda, oDbfElenComm, kNumero, PIC_NUMERO_COMMESSA);
    oGetNumero->setObjectName(QStringLiteral("oGetNumero"));
    // The number is never typed. It comes from the record, or for a new job order from the
    // proposal that BtnNuovaClick writes into the box.
    oGetNumero->setAlwaysReadOnly(true);
    oGetNumero->setFixedWidth(100);
    head->addWidget(etichetta(QStringLiteral("Cliente"), oGrpScheda), 0, 0);
    head->addWidget(oCmbCliente, 0, 1);
    head->addWidget(etichetta(QStringLiteral("N. commessa"), oGrpScheda), 0, 2);
    head->addWidget(oGetNumero, 0, 3);
    head->setColumnStretch(1, 1);
    oGetOggetto = new kit::TDBMemo(oGrpScheda, oDbfElenComm, QStringLiteral("OGGETTO_CO"));
    oGetOggetto->setObjectName(QStringLiteral("oGetOggetto"));
    oGetOggetto->setFixedHeight(48);
    limitaTesto(oGetOggetto, 200);
    head->addWidget(etichetta(QStringLiteral("Oggetto commessa"), oGrpScheda), 1, 0, Qt::AlignRight | Qt::AlignTop);
    head->addWidget(oGetOggetto, 1, 1, 1, 3);
    card->addLayout(head);

    auto* dates = new QGridLayout;
    oChkAperta = new kit::TDBCheckBox(oGrpScheda, oDbfElenComm, kAperta, QStringLiteral("Aperta"));
    oChkAperta->setObjectName(QStringLiteral("oChkAperta"));
    oChkAperta->setToolTip(QStringLiteral("Stato commessa"));
    auto date = [&](const QString& field, const char* name) {
        auto* e = new kit::TDBDateEdit(oGrpScheda, oDbfElenComm, field);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(90);
        return e;
    };
    oGetData = date(QStringLiteral("DATA_CO"), "oGetData");
    oGetDataIn = date(QStringLiteral("DATA_IN"), "oGetDataIn");
    oGetDataFi = date(QStringLiteral("DATA_FI"), "oGetDataFi");
    oGetDataColl = date(QStringLiteral("DATA_COLL"), "oGetDataColl");
    dates->addWidget(etichetta(QStringLiteral("Data commessa"), oGrpScheda), 0, 0);
    dates->addWidget(oGetData, 0, 1);
    dates->addWidget(etichetta(QStringLiteral("Data inizio"), oGrpScheda), 0, 2);
    dates->addWidget(oGetDataIn, 0, 3);
    dates->addWidget(oChkAperta, 0, 4, Qt::AlignRight);
    dates->addWidget(etichetta(QStringLiteral("Data fine"), oGrpScheda), 1, 0);
    dates->addWidget(oGetDataFi, 1, 1);
    dates->addWidget(etichetta(QStringLiteral("Data collaudo"), oGrpScheda), 1, 2);
    dates->addWidget(oGetDataColl, 1, 3);
    dates->setColumnStretch(4, 1);
    card->addLayout(dates);

    // The folder of the site and the people.
    oTabCantiere = new QTabWidget(oGrpScheda);
    oTabCantiere->setObjectName(QStringLiteral("oTabCantiere"));
    // Adds one tab with a label and a bound edit for each pair. The field name also makes the
    // object name, for example oGetNOME_CANTI.
    auto page = [&](const QString& title, std::initializer_list<std::pair<const char*, const char*>> fields) {
        // Made without a parent; addTab hands the page over to the tab widget.
        auto* w = new QWidget;
        auto* g = new QGridLayout(w);
        g->setVerticalSpacing(3);
        for (const auto& [label, field] : fields) {
            auto* e = new kit::TDBEdit(w, oDbfElenComm, QString::fromLatin1(field));
            e->setObjectName(QStringLiteral("oGet") + QString::fromLatin1(field));
            // Read once for both widgets: adding the label makes the grid grow, so a second call
            // would put the edit one row lower.
            const int r = g->rowCount();
            g->addWidget(etichetta(QString::fromUtf8(label), w), r, 0);
            g->addWidget(e, r, 1);
        }
        g->setColumnStretch(1, 1);
        // The empty row after the last field takes up the spare height, which keeps the fields
        // together at the top.
        g->setRowStretch(g->rowCount(), 1);
        oTabCantiere->addTab(w, title);
    };
    page(QStringLiteral("Indirizzo"),
         {{"Nome cantiere", "NOME_CANTI"}, {"Indirizzo cantiere", "IND_CANTI"}, {"Località cantiere", "LOC_CANTI"}});
    page(QStringLiteral("Dati immobile"),
         {{"Scala:", "SCALA_CANT"}, {"Piano:", "PIANO_CANT"}, {"Interno:", "INT_CANT"}, {"Catastali:", "CATAS_CANT"}});
    page(QStringLiteral("Referenti commessa"),
         {{"Responsabile commessa", "RESP_CO"}, {"Capo cantiere", "CAPO_CO"}, {"Referente cliente", "REF_CLI_CO"}});
    oTabCantiere->setFixedHeight(140);
    card->addWidget(oTabCantiere);

    auto* note = new QHBoxLayout;
    oGetNote = new kit::TDBMemo(oGrpScheda, oDbfElenComm, QStringLiteral("NOTE_CO"));
    oGetNote->setObjectName(QStringLiteral("oGetNote"));
    oGetNote->setFixedHeight(40);
    limitaTesto(oGetNote, 30);
    note->addWidget(etichetta(QStringLiteral("Note commessa"), oGrpScheda), 0, Qt::AlignTop);
    note->addWidget(oGetNote, 1);
    card->addLayout(note);

    // The forecasts; the last three with the buttons of their lists.
    auto* forecast = new QGridLayout;
    forecast->setVerticalSpacing(3);
    struct Previsione {
        const char* label;
        const char* field;
        const QString& picture;
    };
    // The last three entries have to stay at rows 4 to 6 and in the order of kListe, because the
    // loop works out the list's number from the row.
    const Previsione previsioni[] = {
        {"Importo materiali previsto €.", "IMP_MAT_PR", PIC_IMPORTO_PREVISTO},
        {"Importo Mano d'opera previsto €.", "IMP_MO_PR", PIC_IMPORTO_PREVISTO},
        {"Ore M.O. previste", "ORE_PR", PIC_ORE_PREVISTE},
        {"Importo Vitto,alloggio,trasf. previsto €.", "SPESE_DIP", PIC_SPESE_PREVISTE},
        {"Importo noleggi previsto €.", "NOLEGGI", PIC_SPESE_PREVISTE},
        {"Importo chilometri previsto €.", "CHILOMETRI", PIC_SPESE_PREVISTE},
        {"Importo autostrada previsto €.", "AUTOSTRADA", PIC_SPESE_PREVISTE},
    };
    int r = 0;
    for (const Previsione& p : previsioni) {
        auto* e = new kit::TDBMaskEdit(oGrpScheda, oDbfElenComm, QString::fromLatin1(p.field), p.picture);
        e->setObjectName(QStringLiteral("oGet") + QString::fromLatin1(p.field));
        e->setFixedWidth(160);
        forecast->addWidget(etichetta(QString::fromUtf8(p.label), oGrpScheda), r, 0);
        forecast->addWidget(e, r, 1);
        // Rows 4, 5 and 6 become lists 0, 1 and 2. Row 5, for instance, gives list 1, so its
        // button is named oBtnChilometri and stored in oBtnLista[1].
        if (r >= 4) {
            const int lista = r - 4;
            auto* b = new QPushButton(QStringLiteral("..."), oGrpScheda);
            b->setObjectName(QStringLiteral("oBtn") + QString::fromLatin1(kListe[lista].nome));
            b->setToolTip(QString::fromUtf8(kListe[lista].tooltip));
            b->setFixedSize(28, 22);
            // Lets BtnListaClick serve all three buttons: it reads the list's number back from the
            // sender.
            b->setProperty("lista", lista);
            oBtnLista[static_cast<size_t>(lista)] = b;
            forecast->addWidget(b, r, 2);
        }
        ++r;
    }
    forecast->setColumnStretch(3, 1);
    card->addLayout(forecast);
    card->addStretch();

    auto* cardButtons = new QHBoxLayout;
    oBtnSalva = new kit::TButton(QStringLiteral("Salva"), oGrpScheda);
    oBtnSalva->setObjectName(QStringLiteral("oBtnSalva"));
    oBtnAnnulla = new kit::TButton(QStringLiteral("Annulla"), oGrpScheda);
    oBtnAnnulla->setObjectName(QStringLiteral("oBtnAnnulla"));
    oBtnAnnulla->setCancel(true);
    oBtnStampaScheda = new kit::TButton(QStringLiteral("Stampa"), oGrpScheda);
    oBtnStampaScheda->setObjectName(QStringLiteral("oBtnStampaScheda"));
    cardButtons->addStretch();
    for (kit::TButton* b : {oBtnSalva, oBtnAnnulla, oBtnStampaScheda}) {
        b->setMinimumWidth(90);
        cardButtons->addWidget(b);
    }
    card->addLayout(cardButtons);

    // The lists lie under the card's lower part and show when it shrinks.
    for (int i = 0; i < 3; ++i) {
        const ListaDef& d = kListe[i];
        const auto k = static_cast<size_t>(i);
        // A child of the form and not of the card, so that raise() can put either one in front and
        // disabling the card leaves the group alone.
        auto* g = new QGroupBox(QString::fromUtf8(d.gruppo), this);
        g->setObjectName(QStringLiteral("oGrp") + QString::fromLatin1(d.nome));
        // The three groups share one place, 616 by 313 pixels starting at y 364, so no more than
        // one should be visible at a time.
        g->setGeometry(area.x(), area.y() + kAltezzaSchedaRidotta, area.width(), area.height() - kAltezzaSchedaRidotta);
        g->setAutoFillBackground(true);  // the card's lower part hidden while it is shown
        auto* v = new QVBoxLayout(g);
        auto* grid = new kit::TDBBrowse(g);
        grid->setObjectName(QStringLiteral("oBrowse") + QString::fromLatin1(d.nome));
        grid->AddColumn(QStringLiteral("Data"), QStringLiteral("GIORNO"), {}, 90);
        grid->AddColumn(QString::fromUtf8(d.testo), QString::fromLatin1(d.campoTesto), {}, 320);
        grid->AddColumn(QString::fromUtf8(d.valore), QString::fromLatin1(d.campoValore), d.picture, 110);
        for (int c = 0; c < 3; ++c) grid->SetColumnEditable(c);
        grid->setSortable(false);  // scoped to its job order
        grid->setProperty("kitOwnEnter", true);
        grid->setToolTip(kSuggerimentoLista);
        // BrowseListaKeyDown finds its grid and data set through this number.
        grid->setProperty("lista", i);
        v->addWidget(grid, 1);
        auto* esci = new kit::TButton(QStringLiteral("Esci"), g);
        esci->setObjectName(QStringLiteral("oBtnEsci") + QString::fromLatin1(d.nome));
        esci->setProperty("lista", i);
        v->addWidget(esci, 0, Qt::AlignRight);
        g->hide();
        oGrpLista[k] = g;
        oBrowseLista[k] = grid;
        oBtnEsci[k] = esci;
    }
    // The starting position is the one ChiudiLista restores: groups hidden, card in front.
    oGrpScheda->raise();

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, ListaCellaModificata);
    KIT_BIND(oDBElenComm, OnChange, DBElenCommChange);
    // Passes the grid's own signal on as the OnChange event bound above. The double click, the
    // menu entries and the list buttons are forwarded in the same way.
    connect(oDBElenComm, &kit::TDBBrowse::Change, this, [this] { kit::fireEvent(oDBElenComm, QStringLiteral("OnChange")); });
    KIT_BIND(oDBElenComm, OnDblClick, DBElenCommDblClick);
    connect(oDBElenComm, &QAbstractItemView::doubleClicked, this,
            [this] { kit::fireEvent(oDBElenComm, QStringLiteral("OnDblClick")); });
    KIT_BIND(oChkFiltri, OnClick, ChkFiltriClick);
    KIT_BIND(oBtnNuova, OnClick, BtnNuovaClick);
    KIT_BIND(oBtnElimina, OnClick, BtnEliminaClick);
    KIT_BIND(oBtnModifica, OnClick, BtnModificaClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oChkAperta, OnClick, ChkApertaClick);
    // toggled is emitted whenever the state changes, so the caption also follows a value set by
    // code, not just the user's click.
    connect(oChkAperta, &QCheckBox::toggled, this, [this] { ChkApertaClick(oChkAperta); });
    KIT_BIND(oBtnStampaScheda, OnClick, BtnStampaSchedaClick);
    KIT_BIND(oMenuNumero, OnClick, MenuNumeroClick);
    KIT_BIND(oMenuCliente, OnClick, MenuClienteClick);
    connect(oMenuNumero, &QAction::triggered, this, [this] { kit::fireEvent(oMenuNumero, QStringLiteral("OnClick")); });
    connect(oMenuCliente, &QAction::triggered, this, [this] { kit::fireEvent(oMenuCliente, QStringLiteral("OnClick")); });
    // The lambdas copy the index, so each connection keeps its own list's number after the loop
    // has ended.
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        connect(oBtnLista[k], &QPushButton::clicked, this, [this, k] { kit::fireEvent(oBtnLista[k], QStringLiteral("OnClick")); });
        KIT_BIND(oBtnLista[k], OnClick, BtnListaClick);
        KIT_BIND(oBtnEsci[k], OnClick, BtnEsciClick);
        KIT_BIND(oBrowseLista[k], OnKeyDown, BrowseListaKeyDown);
        // Once the edit has finished and the grid maps its rows again.
        connect(oBrowseLista[k], &kit::TDBBrowse::CellEditEnd, this, [this, i] { PostMessage(kit::WM_PRIVATE, i); });
    }
}

ArchivioCommesse::~ArchivioCommesse() = default;

// --- opening and closing -------------------------------------------------------------

bool ArchivioCommesse::FormInitialize(QObject*) {
    // Read at initialization and then used for every print of this form, so a changed setting
    // takes effect when the form is next initialized.
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    // Sets the sharing and exact-key flags before opening, and returns whether the table opened so
    // that filters and orders are set up on open tables alone.
    auto open = [this](kit::TDbfDataSet* d) {
        d->lShared = true;
        d->lKeyExact = true;
        return kit::OpenOrWarn(d, this);
    };
    // Restricts the table to records whose TIPO_AN is 'C'; the customer names offered in the card
    // are read through this filter.
    if (open(oDbfAnagra)) oDbfAnagra->SetFilter(QStringLiteral("TIPO_AN == 'C'"));
    open(oDbfServizio);
    if (open(oDbfElenComm)) {
        // The sequence of these two calls gives the orders their numbers: 1 is the job order's
        // number, 2 the customer. SetOrder here and the two print menus rely on it.
        oDbfElenComm->CreateOrder(kNumero);
        oDbfElenComm->CreateOrder(kCliente);
    }
    for (kit::TDbfDataSet* d : oDbfLista)
        if (open(d)) d->CreateOrder(kCommessa);

    oDBElenComm->AddColumn(QStringLiteral("N. commessa"), kNumero, PIC_NUMERO_COMMESSA, 90);
    oDBElenComm->AddColumn(QStringLiteral("Nominativo cliente"), kCliente, {}, 210);
    oDBElenComm->horizontalHeader()->setStretchLastSection(true);
    oDBElenComm->setDataSet(oDbfElenComm);
    for (size_t k = 0; k < 3; ++k) oBrowseLista[k]->setDataSet(oDbfLista[k]);

    // Leaves the form in view mode whether or not the tables opened, since the state of the
    // buttons is worked out from lOpen and the row count.
    StatoVisualizza();
    if (oDbfElenComm->lOpen()) {
        oDbfElenComm->SetOrder(2);  // customer name, the last order built
        oDbfElenComm->GoTop();
    }
    // The customers once: a customer added elsewhere is offered at the next opening.
    QStringList clienti;
    if (oDbfAnagra->lOpen()) {
        oDbfAnagra->SetOrder(0);
        for (oDbfAnagra->GoTop(); !oDbfAnagra->Eof(); oDbfAnagra->Skip())
            clienti << oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"));
    }
    oCmbCliente->SetItems(clienti);
    oCmbCliente->refresh();
    // Has to wait until the job-order table stands on its first record and the list grids have
    // their data sets, because the lists are limited to that record's number.
    CommessaCorrente();
    oDBElenComm->setFocus(Qt::OtherFocusReason);
    // Also true when a table failed to open: the form still appears, and without the job-order
    // table its new, delete, edit and print buttons are disabled.
    return true;
}

bool ArchivioCommesse::FormClose(QObject*) {
    for (kit::TDbfDataSet* d : oDbfLista) d->setOpen(false);
    // A job order still being added or edited is cancelled before its table closes, so closing the
    // window does not save it.
    if (oDbfElenComm->state() != kit::DataSetState::Browse) oDbfElenComm->Cancel();
    oDbfElenComm->setOpen(false);
    oDbfServizio->setOpen(false);
    oDbfAnagra->setOpen(false);
    return true;
}

long long ArchivioCommesse::NumeroCorrente() const {
    // Zero stands for no job order, when the table is closed or past its last record. Callers test
    // for it before they add, colour or print.
    if (!oDbfElenComm->lOpen() || oDbfElenComm->Eof()) return 0;
    return oDbfElenComm->Num(kNumero).toLongLong();
}

void ArchivioCommesse::CommessaCorrente() {
    // A job order being entered has no saved number yet, so the lists are limited to 0 and do not
    // show the rows of the one selected before.
    const long long numero = lNuova ? 0 : NumeroCorrente();
    for (kit::TDbfDataSet* d : oDbfLista) LimitaRighe(*d, numero);
    oGetNumero->refresh();
    ChkApertaClick(oChkAperta);
    // Comes after the lists have been limited, because ColoraPulsante asks whether the limited
    // data set is empty.
    for (int i = 0; i < 3; ++i) ColoraPulsante(i);
}

void ArchivioCommesse::DBElenCommChange(QObject*) {
    // During an edit a change in the grid must not get through: StatoVisualizza would clear
    // editing_ and disable the card while the record is still being edited.
    if (editing_) return;
    CommessaCorrente();
    StatoVisualizza();
}

// --- modes ------------------------------------------------------------------------

void ArchivioCommesse::StatoVisualizza() {
    editing_ = false;
    const bool open = oDbfElenComm->lOpen();
    // Editing and deleting need a row in the grid; a new job order and the printed list need
    // nothing more than the open table.
    const bool any = open && oDBElenComm->RowCount() > 0;
    oDBElenComm->setEnabled(true);
    oChkFiltri->setEnabled(true);
    oBtnNuova->setEnabled(open);
    oBtnElimina->setEnabled(any);
    oBtnModifica->setEnabled(any);
    oBtnStampa->setEnabled(open);
    // Disabling the group disables all the controls inside it, so the card's print button and the
    // list buttons can be used in edit mode only.
    oGrpScheda->setEnabled(false);
}

// Reads lNuova, so callers set that first. The data set must already have accepted AddNew or Edit.
void ArchivioCommesse::StatoModifica() {
    editing_ = true;
    // Keeps the user from moving to another record while this one is being edited.
    oDBElenComm->setEnabled(false);
    oChkFiltri->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{oBtnNuova, oBtnElimina, oBtnModifica, oBtnStampa})
        w->setEnabled(false);
    oGrpScheda->setEnabled(true);
    oBtnSalva->setEnabled(true);
    oBtnAnnulla->setEnabled(true);
    // Set again at each entry, because enabling the group does not enable a child that was
    // disabled by itself. After a new job order the button would otherwise stay off for the next
    // edit.
    oBtnStampaScheda->setEnabled(!lNuova);
    // A list's rows are charged to the job order's number: none until it is saved.
    for (size_t k = 0; k < 3; ++k) oBtnLista[k]->setEnabled(!lNuova && oDbfLista[k]->lOpen());
}

void ArchivioCommesse::ChkFiltriClick(QObject*) { oDBElenComm->setFilterBar(oChkFiltri->isChecked()); }

// --- the job order ------------------------------------------------------------------

void ArchivioCommesse::BtnNuovaClick(QObject*) {
    if (editing_ || !oDbfElenComm->lOpen()) return;
    // Set ahead of AddNew and the calls after it, since StatoModifica and CommessaCorrente depend
    // on it; taken back when the record cannot be added.
    lNuova = true;
    const long long proposto = NumeroProposto(oDbfServizio);
    if (!oDbfElenComm->AddNew()) {
        lNuova = false;
        return;
    }
    StatoModifica();
    // Must run before the proposal is written: it refreshes oGetNumero from the record, which
    // would overwrite the text.
    CommessaCorrente();
    // Only a proposal: the number is claimed at "Salva", and written then.
    oGetNumero->setText(proposto ? kit::Transform(proposto, PIC_NUMERO_COMMESSA)
                                 : QString());
    oCmbCliente->setFocus(Qt::OtherFocusReason);
}

void ArchivioCommesse::BtnModificaClick(QObject*) {
    // Checked here as well as through the button's state, because a double click in the grid calls
    // this method directly.
    if (editing_ || !oDbfElenComm->lOpen() || oDBElenComm->RowCount() == 0 || oDbfElenComm->Eof()) return;
    // When the record cannot be put into edit, the form stays in view mode with nothing changed.
    if (!oDbfElenComm->Edit()) return;
    lNuova = false;
    StatoModifica();
    oCmbCliente->setFocus(Qt::OtherFocusReason);
}

void ArchivioCommesse::DBElenCommDblClick(QObject* sender) {
    if (!editing_) BtnModificaClick(sender);
}

void ArchivioCommesse::BtnSalvaClick(QObject*) {
    if (!editing_) return;
    // An open cell editor is closed first and its unconfirmed text dropped, even though the job
    // order itself is about to be saved.
    ChiudiLista();
    if (!SalvaCommessa(*oDbfElenComm, oDbfServizio)) return;  // told why; still editing with the user's values
    // Cleared before CommessaCorrente, which would otherwise go on limiting the lists to number 0.
    lNuova = false;
    // Runs while editing_ is still set, so DBElenCommChange ignores any change it causes, and
    // before StatoVisualizza, which counts the rows: after the very first job order the count goes
    // from 0 to 1 and the edit and delete buttons come on.
    oDBElenComm->Refresh();
    StatoVisualizza();
    CommessaCorrente();
    oDBElenComm->setFocus(Qt::OtherFocusReason);
}

void ArchivioCommesse::BtnAnnullaClick(QObject*) {
    if (!editing_) return;
    ChiudiLista();
    oDbfElenComm->Cancel();
    lNuova = false;
    StatoVisualizza();
    oChkFiltri->setChecked(false);
    // Cancelling also closes the filter bar. The text over column 0, the job order's number, is
    // emptied and applied before the bar is hidden.
    oDBElenComm->setFilterText(0, QString());
    oDBElenComm->applyFilterBar();
    oDBElenComm->setFilterBar(false);
    // Last of the data steps, since both the cancelled record and the changed filter can leave the
    // grid on another job order.
    CommessaCorrente();
    oDBElenComm->setFocus(Qt::OtherFocusReason);
}

void ArchivioCommesse::BtnEliminaClick(QObject*) {
    if (editing_ || !oDbfElenComm->lOpen() || oDbfElenComm->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare la commessa selezionata?"), {}, this)) return;
    EliminaCommessa(*oDbfElenComm);
    oDBElenComm->Refresh();
    CommessaCorrente();
    // Follows the refresh so that the new row count decides: once the last job order is gone, the
    // edit and delete buttons go off.
    StatoVisualizza();
}

void ArchivioCommesse::ChkApertaClick(QObject*) {
    // Depends on the check box alone, which is why CommessaCorrente and the toggled signal can
    // call it directly.
    oChkAperta->setText(oChkAperta->isChecked() ? QStringLiteral("Aperta") : QStringLiteral("Chiusa"));
}

// --- the lists ------------------------------------------------------------------

void ArchivioCommesse::ColoraPulsante(int lista) {
    const auto k = static_cast<size_t>(lista);
    // Red means that the current job order has rows in this list. The answer holds only after
    // LimitaRighe has narrowed the data set to that job order.
    const bool righe = !lNuova && NumeroCorrente() != 0 && oDbfLista[k]->lOpen() && !oDbfLista[k]->IsEmpty();
    oBtnLista[k]->setStyleSheet(righe ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    oBtnLista[k]->setProperty("righe", righe);
}

void ArchivioCommesse::BtnListaClick(QObject* sender) {
    // A new job order has no saved number to charge rows to, so its lists stay closed until it has
    // been saved.
    if (!editing_ || lNuova) return;
    ApriLista(sender->property("lista").toInt());
}

void ArchivioCommesse::ApriLista(int lista) {
    const auto k = static_cast<size_t>(lista);
    if (!oDbfLista[k]->lOpen()) return;
    // Must precede the raise below, because closing a list brings the card to the front. With list
    // 0 open, ApriLista(2) first hides group 0 and recolours its button, then shows group 2.
    ChiudiLista();
    LimitaRighe(*oDbfLista[k], NumeroCorrente());
    oBrowseLista[k]->Refresh();
    listaAperta_ = lista;
    // Sets all three groups, so exactly one is visible afterwards.
    for (size_t i = 0; i < 3; ++i) oGrpLista[i]->setVisible(i == k);
    oGrpLista[k]->raise();
    oBrowseLista[k]->setFocus(Qt::OtherFocusReason);
}

void ArchivioCommesse::ChiudiLista() {
    // -1 means that no list is open, so saving and cancelling can call this without checking.
    if (listaAperta_ < 0) return;
    const auto k = static_cast<size_t>(listaAperta_);
    // A cell still being edited is closed with RevertModelCache, so what was typed but not
    // confirmed is discarded.
    if (oBrowseLista[k]->IsEditingCell())
        if (QWidget* e = oBrowseLista[k]->indexWidget(oBrowseLista[k]->currentIndex()))
            emit oBrowseLista[k]->itemDelegate()->closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    oGrpLista[k]->hide();
    // Needs listaAperta_, so it comes before the reset. Rows may have been added or deleted while
    // the list was open, and the button's colour has to follow.
    ColoraPulsante(listaAperta_);
    listaAperta_ = -1;
    oGrpScheda->raise();
}

void ArchivioCommesse::BtnEsciClick(QObject*) { ChiudiLista(); }

bool ArchivioCommesse::AggiungiRiga(int lista) {
    const auto k = static_cast<size_t>(lista);
    kit::TDbfDataSet* d = oDbfLista[k];
    const long long numero = NumeroCorrente();
    // Without a current job order there is no number to give the row, and nothing is added.
    if (numero == 0 || !d->AddNew()) return false;
    // The new row is the job order's at once, so that its list shows it; left
    // without a confirmed cell it is taken away again.
    if (!d->Put(kCommessa, QVariant::fromValue(xbase::Decimal(numero))) || !d->Update()) {
        // When the number cannot be set or the row cannot be written, the pending record is
        // dropped and no empty row stays behind.
        d->Cancel();
        return false;
    }
    // Remembered so that FineModificaCella can tell this row from older ones when the first edit
    // ends.
    rigaNuova_ = d->RecNo();
    oBrowseLista[k]->Refresh();
    // The row is looked up by record number because the refreshed grid need not show it last. A
    // negative result means that the grid does not contain it, and the current cell is left alone.
    const int row = oBrowseLista[k]->browseModel()->rowOf(rigaNuova_);
    if (row >= 0) oBrowseLista[k]->setCurrentIndex(oBrowseLista[k]->browseModel()->index(row, 0));
    // Starts on the date column. The end of this edit posts the message that leads to
    // FineModificaCella, which keeps or removes the row.
    oBrowseLista[k]->EditCell(0);
    return true;
}

void ArchivioCommesse::FineModificaCella(int lista) {
    const auto k = static_cast<size_t>(lista);
    kit::TDbfDataSet* d = oDbfLista[k];
    if (d->Eof()) return;
    const ListaDef& def = kListe[lista];
    // Empty means all three at once: no valid date, a blank text and an amount of zero.
    const bool vuota = !d->Date(QStringLiteral("GIORNO")).isValid() &&
                       d->Text(QString::fromLatin1(def.campoTesto)).trimmed().isEmpty() &&
                       d->Num(QString::fromLatin1(def.campoValore)) == xbase::Decimal();
    // Both conditions are needed: an older row that the user has emptied is kept. If record 57 was
    // just added and its date edit is abandoned, it is deleted; if a date was confirmed, it goes
    // on to AddebitaRiga.
    if (d->RecNo() == rigaNuova_ && vuota) {
        // Abandoned before any cell was confirmed: not charged to the job order.
        d->Delete();
        rigaNuova_ = 0;
        oBrowseLista[k]->Refresh();
        return;
    }
    // Once one cell has been confirmed the row counts as an ordinary one, and emptying it later no
    // longer deletes it.
    if (d->RecNo() == rigaNuova_) rigaNuova_ = 0;
    AddebitaRiga(*d, NumeroCorrente());
}

// wParam carries the list's number, as posted by the CellEditEnd connection in the constructor.
void ArchivioCommesse::ListaCellaModificata(QObject*, qint64 wParam, qint64) { FineModificaCella(static_cast<int>(wParam)); }

bool ArchivioCommesse::BrowseListaKeyDown(QObject* sender, int nKey, int) {
    const int lista = sender->property("lista").toInt();
    kit::TDBBrowse* grid = oBrowseLista[static_cast<size_t>(lista)];
    // While a cell is being edited, Down and Delete belong to its editor and must not add or
    // remove rows.
    if (grid->IsEditingCell()) return true;
    kit::TDbfDataSet* d = oDbfLista[static_cast<size_t>(lista)];
    // Down adds a row only from the last one or in an empty list. With 4 rows that is row 3; from
    // row 1 the key is left to move the selection.
    if (nKey == Qt::Key_Down && (grid->RowCount() == 0 || grid->CurrentRow() == grid->RowCount() - 1)) {
        AggiungiRiga(lista);
        return false;
    }
    // Refreshes only after a successful deletion. The key counts as handled even when there was
    // nothing to delete, and the list button's colour is updated when the list is closed.
    if (nKey == Qt::Key_Delete) {
        // At once, without a question.
        if (grid->RowCount() > 0 && !d->Eof() && d->Delete()) grid->Refresh();
        return false;
    }
    return true;
}

// --- prints ------------------------------------------------------------------------

void ArchivioCommesse::stampaElenco(int order) {
    // The order is 1 for the job order's number or 2 for the customer, following the sequence in
    // which FormInitialize creates them.
    if (editing_ || !oDbfElenComm->lOpen()) return;
    // Keeps the records from being changed during the print; StatoVisualizza afterwards enables
    // the buttons again according to the rows present.
    for (QWidget* w : std::initializer_list<QWidget*>{oBtnNuova, oBtnElimina, oBtnModifica}) w->setEnabled(false);
    oDbfElenComm->SetOrder(order);  // stays so after the print
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("Commesse1"), QStringLiteral("Commesse"));
    p.design = lDesignRep;
    common::PrintReport(p);
    StatoVisualizza();
    oDbfElenComm->GoTop();
    oDBElenComm->setFocus(Qt::OtherFocusReason);
}

void ArchivioCommesse::MenuNumeroClick(QObject*) { stampaElenco(1); }
void ArchivioCommesse::MenuClienteClick(QObject*) { stampaElenco(2); }

void ArchivioCommesse::BtnStampaSchedaClick(QObject*) {
    // The card's print needs a saved job order to look up, so a new one is refused.
    if (!oDbfElenComm->lOpen() || lNuova || NumeroCorrente() == 0) return;
    // The job order as last written, not as the card shows it while edited.
    QObject owner;
    // A second data set on the same table, so that reading the saved record leaves the edit in
    // progress untouched. The local owner deletes it on every way out of this method.
    auto* scritta = new kit::TDbfDataSet(&owner, oNtxCommesse, kElenComm);
    scritta->lShared = true;
    // The record number leads to the same job order that the card shows. If it cannot be reached,
    // nothing is printed.
    if (!scritta->setOpen(true) || !scritta->GoTo(oDbfElenComm->RecNo())) return;
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("SchedaCommessa2"), QStringLiteral("SchedaComm1"));
    p.design = lDesignRep;
    // Holds a pointer to a data set that lives no longer than this method, so it must not be
    // called after PrintReport has returned.
    p.prepare = [this, scritta](report::Report& r) {
        r.addDataSet(scritta);
        r.addDataSets(this);
        return true;
    };
    // Narrows the three lists to this job order before the report is started.
    for (kit::TDbfDataSet* d : oDbfLista) LimitaRighe(*d, NumeroCorrente());
    common::PrintReport(p);
}

}  // namespace joborders
