/*
 * Runs a form that lists partners of one kind (customers, suppliers or professionals) and edits
 * the selected one together with its destinations, a detail table tied to it by partner code. The
 * constructor builds datasets and widgets, FormInitialize opens the tables, and from then on the
 * form moves between StatoVisualizza and StatoModifica. The handlers share three pieces of state:
 * editing_, destBusy_ while a destination is being typed, and the process value LNUOVO, which
 * tells BtnSalvaClick whether to register a new partner or update an existing one.
 */
#include "masterdata/anagrafe.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QAbstractItemDelegate>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/processvalues.h"

namespace masterdata {

namespace {

// These are the indexes the tabs get from the order of the addTab calls in the constructor; moving
// a tab there means changing them here.
constexpr int kPageScheda = 0;
constexpr int kPageDestinazioni = 1;


// The flag lives outside the form, as a process value. BtnNuovoClick sets it and BtnSalvaClick
// reads it back to choose between registering and updating; opening, editing, saving, cancelling
// and closing put it back to false.
void setLNUOVO(bool on) { kit::ProcessValues::set(QStringLiteral("LNUOVO"), on); }
void setCTIPO(const QString& kind) { kit::ProcessValues::set(QStringLiteral("CTIPO"), kind); }

// Clienti leaves the switch and shares the final return, green, with any value outside the
// enumeration. With no default label a compiler can still warn about a kind that was added and not
// handled.
QColor kindColour(TipoAnagrafica t) {
    switch (t) {
        case TipoAnagrafica::Fornitori: return QColor(192, 0, 0);
        case TipoAnagrafica::Professionisti: return QColor(0, 0, 192);
        case TipoAnagrafica::Clienti: break;
    }
    return QColor(0, 128, 0);
}

// Every value of one text field of a lookup table, opened only for the moment.
QStringList lookupList(kit::TNtxDataSource* source, const QString& file, const QString& field, QWidget* parent) {
    QStringList out;
    kit::TDbfDataSet ds(nullptr, source, file);
    ds.setAlertParent(parent);
    // A table that cannot be opened gives an empty list, so its combo box has no choices but the
    // form still goes on.
    if (!kit::OpenOrWarn(&ds, parent)) return out;
    // Values are taken record by record; empty and repeated ones stay in the list.
    for (ds.GoTop(); !ds.Eof(); ds.Skip()) out << ds.Text(field);
    ds.setOpen(false);
    return out;
}

}  // namespace

// Tables are not opened here but in FormInitialize. The datasets come first because the pages bind
// their fields to oDbfAnagra and oDbfDeNe as they are made, and the event bindings come last
// because they need the controls that the page builders assign.
Anagrafe::Anagrafe(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Anagrafe"));
    setWindowTitle(QStringLiteral("Anagrafe Clienti e Fornitori"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(1040, 640);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDati->setObjectName(QStringLiteral("oNtxDati"));
    oDbfAnagra = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfAnagra->setObjectName(QStringLiteral("oDbfAnagra"));
    // Open modes and orders are left to the handler, which has to be in place before
    // FormInitialize calls create(). The other two tables follow the same pattern.
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* ds) { DbfAnagraCreate(ds); };
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    oDbfServizio->setObjectName(QStringLiteral("oDbfServizio"));
    oDbfServizio->OnCreate = [this](kit::TDbfDataSet* ds) { DbfServizioCreate(ds); };
    oDbfDeNe = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("DeNe.dbf"));
    oDbfDeNe->setObjectName(QStringLiteral("oDbfDeNe"));
    oDbfDeNe->OnCreate = [this](kit::TDbfDataSet* ds) { DbfDeNeCreate(ds); };

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    auto* body = new QHBoxLayout;
    main->addLayout(body, 1);

    // Left: the kind, the filter bar switch and the list.
    auto* left = new QVBoxLayout;
    body->addLayout(left);
    oRadioTipo = new QGroupBox(this);
    oRadioTipo->setObjectName(QStringLiteral("oRadioTipo"));
    auto* radios = new QVBoxLayout(oRadioTipo);
    radios->setContentsMargins(8, 4, 8, 4);
    oRadioClienti = new QRadioButton(QStringLiteral("Clienti"), oRadioTipo);
    oRadioClienti->setObjectName(QStringLiteral("oRadioClienti"));
    oRadioFornitori = new QRadioButton(QStringLiteral("Fornitori"), oRadioTipo);
    oRadioFornitori->setObjectName(QStringLiteral("oRadioFornitori"));
    oRadioProfessionisti = new QRadioButton(QStringLiteral("Professionisti"), oRadioTipo);
    oRadioProfessionisti->setObjectName(QStringLiteral("oRadioProfessionisti"));
    tipoGroup_ = new QButtonGroup(this);
    // The button ids are the TipoAnagrafica values themselves, which lets RadioTipoChange cast the
    // checked id straight back to a kind and ScegliTipo find the button of a kind.
    tipoGroup_->addButton(oRadioClienti, static_cast<int>(TipoAnagrafica::Clienti));
    tipoGroup_->addButton(oRadioFornitori, static_cast<int>(TipoAnagrafica::Fornitori));
    tipoGroup_->addButton(oRadioProfessionisti, static_cast<int>(TipoAnagrafica::Professionisti));
    radios->addWidget(oRadioClienti);
    radios->addWidget(oRadioFornitori);
    radios->addWidget(oRadioProfessionisti);
    oRadioClienti->setChecked(true);
    auto* top = new QHBoxLayout;
    top->addWidget(oRadioTipo);
    oChkFiltri = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), this);
    oChkFiltri->setObjectName(QStringLiteral("oChkFiltri"));
    top->addWidget(oChkFiltri, 0, Qt::AlignBottom);
    top->addStretch();
    left->addLayout(top);
    // The list has no dataset yet; FormInitialize attaches it after opening oDbfAnagra. Its only
    // column has index 0, the one whose filter text BtnAnnullaClick clears.
    oBrowse = new kit::TDBBrowse(this);
    oBrowse->setObjectName(QStringLiteral("oBrowse"));
    oBrowse->AddColumn(QStringLiteral("Ragione Sociale"), QStringLiteral("RAGSOC_AN"), {}, 300);
    oBrowse->setMinimumWidth(320);
    oBrowse->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(oBrowse, 1);

    // Right: the card.
    oTabAnagrafe = new QTabWidget(this);
    oTabAnagrafe->setObjectName(QStringLiteral("oTabAnagrafe"));
    oTabAnagrafe->addTab(pageScheda(), QStringLiteral("Scheda Anagrafica"));
    oTabAnagrafe->addTab(pageDestinazioni(), QStringLiteral("Altre sedi e destinazioni"));
    oTabAnagrafe->addTab(pageParametri(), QStringLiteral("Parametri cliente"));
    oTabAnagrafe->addTab(pageFornitore(), QStringLiteral("Parametri fornitore"));
    oTabAnagrafe->addTab(pageProfessionista(), QStringLiteral("Parametri professionista"));
    body->addWidget(oTabAnagrafe, 1);

    // Bottom: the buttons.
    auto* buttons = new QHBoxLayout;
    // Takes the member pointer by reference, so one call creates the button, stores it in the form
    // and adds it to the row, in the order of the calls.
    auto button = [&](kit::TButton*& b, const char* name, const QString& caption) {
        b = new kit::TButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    };
    button(oBtnNuovo, "oBtnNuovo", QStringLiteral("Nuovo"));
    button(oBtnElimina, "oBtnElimina", QStringLiteral("Elimina"));
    button(oBtnModifica, "oBtnModifica", QStringLiteral("Modifica"));
    button(oBtnSalva, "oBtnSalva", QStringLiteral("Salva"));
    button(oBtnAnnulla, "oBtnAnnulla", QStringLiteral("Annulla"));
    oBtnAnnulla->setCancel(true);
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa"), this);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oBtnStampa->setMinimumWidth(90);
    oMenuElenco = oBtnStampa->AddItem(QStringLiteral("Elenco"), QStringLiteral("oMenuElenco"));
    oMenuScheda = oBtnStampa->AddItem(QStringLiteral("Scheda"), QStringLiteral("oMenuScheda"));
    buttons->addWidget(oBtnStampa);
    buttons->addStretch();
    main->addLayout(buttons);

    // While a destination cell is edited in place the partner waits for it.
    connect(oBrowseDest, &kit::TDBBrowse::CellEditStart, this, [this] { IniziaModificaDest(); });
    connect(oBrowseDest, &kit::TDBBrowse::CellEditEnd, this, [this] { TerminaModificaDest(); });

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oRadioTipo, OnChange, RadioTipoChange);
    // idClicked comes from a click and not from setChecked(), so ScegliTipo can check a button
    // without being called a second time through RadioTipoChange.
    connect(tipoGroup_, &QButtonGroup::idClicked, this, [this] { kit::fireEvent(oRadioTipo, QStringLiteral("OnChange")); });
    KIT_BIND(oChkFiltri, OnClick, ChkFiltriClick);
    KIT_BIND(oBrowse, OnDblClick, BrowseDblClick);
    connect(oBrowse, &QAbstractItemView::doubleClicked, this, [this] { kit::fireEvent(oBrowse, QStringLiteral("OnDblClick")); });
    KIT_BIND(oBtnNuovo, OnClick, BtnNuovoClick);
    KIT_BIND(oBtnModifica, OnClick, BtnModificaClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oBtnElimina, OnClick, BtnEliminaClick);
    KIT_BIND(oGetRagSoc, OnChange, GetRagSocChange);
    KIT_BIND(oGetRagSoc, OnEnter, GetRagSocEnter);
    KIT_BIND(oGetRagSoc, OnExit, GetRagSocExit);
    KIT_BIND(oBtnNuovaDest, OnClick, BtnNuovaDestClick);
    KIT_BIND(oBtnSalvaDest, OnClick, BtnSalvaDestClick);
    KIT_BIND(oBtnAnnullaDest, OnClick, BtnAnnullaDestClick);
    KIT_BIND(oBtnCancellaDest, OnClick, BtnCancellaDestClick);
    KIT_BIND(oBtnModificaDest, OnClick, BtnModificaDestClick);
    KIT_BIND(oGetNomeDest, OnChange, GetNomeDestChange);
    KIT_BIND(oChkFiltroDest, OnClick, ChkFiltroDestClick);
    KIT_BIND(oBrowseDest, OnKeyDown, BrowseDestKeyDown);
    KIT_BIND(oMenuElenco, OnClick, MenuElencoClick);
    KIT_BIND(oMenuScheda, OnClick, MenuSchedaClick);
    connect(oMenuElenco, &QAction::triggered, this, [this] { kit::fireEvent(oMenuElenco, QStringLiteral("OnClick")); });
    connect(oMenuScheda, &QAction::triggered, this, [this] { kit::fireEvent(oMenuScheda, QStringLiteral("OnClick")); });
}

Anagrafe::~Anagrafe() = default;

// --- layout ------------------------------------------------------------------------

kit::TEdit* Anagrafe::field(const QString& name, const QString& dbField, const QString& picture) {
    // Binds to oDbfAnagra only: a plain edit without a picture, a masked one with it. The edit has
    // no parent until place() puts it in a grid, whose group box then owns it.
    kit::TEdit* e = nullptr;
    if (picture.isEmpty())
        e = new kit::TDBEdit(nullptr, oDbfAnagra, dbField);
    else
        e = new kit::TDBMaskEdit(nullptr, oDbfAnagra, dbField, picture);
    e->setObjectName(name);
    // Wide enough for every character the picture takes.
    if (!picture.isEmpty())
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(picture.size(), QLatin1Char('0'))) + 16);
    return e;
}

namespace {

// A label and its field in a grid, the label above-left as the card shows them.
void place(QGridLayout* g, int row, int col, const QString& label, QWidget* w, int span = 1) {
    // The label goes in column col and the field in col + 1; span widens the field alone. With col
    // 0 and span 5 the label is in column 0 and the field covers columns 1 to 5, as wide as a row
    // of three label and field pairs.
    auto* l = new QLabel(label);
    l->setBuddy(w);
    g->addWidget(l, row, col, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(w, row, col + 1, 1, span);
}

// A picture of n digit places: digits(5) is "99999".
QString digits(int n) { return QString(n, QLatin1Char('9')); }

}  // namespace

// The fields of this page belong to the partner's record and are saved or cancelled with it. Both
// address groups use the same grid of three label and field pairs, so their columns have the same
// meaning.
QWidget* Anagrafe::pageScheda() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda Cliente o Fornitore"), page);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    v->addWidget(oGrpScheda);
    v->addStretch();
    auto* sv = new QVBoxLayout(oGrpScheda);

    oGrpSedeLegale = new QGroupBox(QStringLiteral("Sede legale"), oGrpScheda);
    oGrpSedeLegale->setObjectName(QStringLiteral("oGrpSedeLegale"));
    auto* g = new QGridLayout(oGrpSedeLegale);
    oGetRagSoc = field(QStringLiteral("oGetRagSoc"), QStringLiteral("RAGSOC_AN"));
    oGetTitolare = field(QStringLiteral("oGetTitolare"), QStringLiteral("TITOLA_AN"));
    oGetVia = field(QStringLiteral("oGetVia"), QStringLiteral("VIA_AN"));
    oGetNCiv = field(QStringLiteral("oGetNCiv"), QStringLiteral("N_CIV_AN"));
    oGetCap = field(QStringLiteral("oGetCap"), QStringLiteral("CAP_AN"), digits(5));
    oGetLoc = field(QStringLiteral("oGetLoc"), QStringLiteral("LOC_AN"));
    oGetProv = field(QStringLiteral("oGetProv"), QStringLiteral("PROV_AN"));
    oGetPIva = field(QStringLiteral("oGetPIva"), QStringLiteral("PI_AN"), digits(11));
    oGetCF = field(QStringLiteral("oGetCF"), QStringLiteral("CF_AN"));
    oGetTel = field(QStringLiteral("oGetTel"), QStringLiteral("TEL_AN"), digits(14));
    oGetFax = field(QStringLiteral("oGetFax"), QStringLiteral("FAX_AN"), digits(14));
    oGetCell = field(QStringLiteral("oGetCell"), QStringLiteral("CELL_AN"), digits(20));
    oGetEmail = field(QStringLiteral("oGetEmail"), QStringLiteral("EMAIL"));
    oGetCodice = field(QStringLiteral("oGetCodice"), QStringLiteral("CODICE_AN"), digits(8));
    // The code comes from BtnNuovoClick and the save, not from typing. Being disabled on its own,
    // the field stays off when StatoModifica enables the whole group, since Qt does not re-enable
    // a child that was disabled explicitly.
    oGetCodice->setAlwaysReadOnly(true);
    oGetCodice->setEnabled(false);
    oGetContab = field(QStringLiteral("oGetContab"), QStringLiteral("IVA_CONTAB"));
    place(g, 0, 0, QStringLiteral("Ragione sociale"), oGetRagSoc, 5);
    place(g, 1, 0, QStringLiteral("Titolare"), oGetTitolare, 5);
    place(g, 2, 0, QStringLiteral("Indirizzo Sede legale"), oGetVia, 3);
    place(g, 2, 4, QStringLiteral("n."), oGetNCiv);
    place(g, 3, 0, QStringLiteral("C.a.p."), oGetCap);
    place(g, 3, 2, QStringLiteral("Località sede legale"), oGetLoc);
    place(g, 3, 4, QStringLiteral("Prov."), oGetProv);
    place(g, 4, 0, QStringLiteral("Partita IVA"), oGetPIva);
    place(g, 4, 2, QStringLiteral("Codice Fiscale"), oGetCF, 3);
    place(g, 5, 0, QStringLiteral("Telefono"), oGetTel);
    place(g, 5, 2, QStringLiteral("Fax"), oGetFax);
    place(g, 6, 0, QStringLiteral("Cellulare"), oGetCell);
    place(g, 6, 2, QStringLiteral("e-mail"), oGetEmail, 3);
    place(g, 7, 0, QStringLiteral("Codice\nAzienda"), oGetCodice);
    place(g, 7, 2, QStringLiteral("Codice\nContabilità"), oGetContab);
    // Columns 1 and 3 hold fields and share the spare width one to two; the other columns take no
    // part in it.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 2);
    sv->addWidget(oGrpSedeLegale);

    oGrpSedeOperativa = new QGroupBox(QStringLiteral("Sede operativa"), oGrpScheda);
    oGrpSedeOperativa->setObjectName(QStringLiteral("oGrpSedeOperativa"));
    auto* o = new QGridLayout(oGrpSedeOperativa);
    oGetVia1 = field(QStringLiteral("oGetVia1"), QStringLiteral("VIA1_AN"));
    oGetNCiv1 = field(QStringLiteral("oGetNCiv1"), QStringLiteral("N_CIV1_AN"));
    oGetCap1 = field(QStringLiteral("oGetCap1"), QStringLiteral("CAP1_AN"), digits(5));
    oGetLoc1 = field(QStringLiteral("oGetLoc1"), QStringLiteral("LOC1_AN"));
    oGetProv1 = field(QStringLiteral("oGetProv1"), QStringLiteral("PROV1_AN"));
    place(o, 0, 0, QStringLiteral("Indirizzo"), oGetVia1, 3);
    place(o, 0, 4, QStringLiteral("n."), oGetNCiv1);
    place(o, 1, 0, QStringLiteral("C.a.p."), oGetCap1);
    place(o, 1, 2, QStringLiteral("Località sede operativa"), oGetLoc1);
    place(o, 1, 4, QStringLiteral("Prov."), oGetProv1);
    o->setColumnStretch(1, 1);
    o->setColumnStretch(3, 2);
    sv->addWidget(oGrpSedeOperativa);

    oChkAttiva = new kit::TDBCheckBox(oGrpScheda, oDbfAnagra, QStringLiteral("ATTIVA"), QStringLiteral("Anagrafica attiva"));
    oChkAttiva->setObjectName(QStringLiteral("oChkAttiva"));
    oChkAttiva->setToolTip(QStringLiteral("Selezionaler per abilitare l'anagrafica"));
    sv->addWidget(oChkAttiva);
    return page;
}

// The page has two faces: the grid with its filter switch, or the three fields of a new row with
// their own save and cancel. MostraNuovaDest swaps them. The controls are bound to oDbfDeNe and
// not to the partner table.
QWidget* Anagrafe::pageDestinazioni() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpDestinazioni = new QGroupBox(QStringLiteral("Indirizzi Destinazione"), page);
    oGrpDestinazioni->setObjectName(QStringLiteral("oGrpDestinazioni"));
    v->addWidget(oGrpDestinazioni);
    auto* gv = new QVBoxLayout(oGrpDestinazioni);

    oBrowseDest = new kit::TDBBrowse(oGrpDestinazioni, oDbfDeNe);
    oBrowseDest->setObjectName(QStringLiteral("oBrowseDest"));
    oBrowseDest->AddColumn(QStringLiteral("Nome destinazione"), QStringLiteral("NOME_DENE"), {}, 180);
    oBrowseDest->AddColumn(QStringLiteral("Indirizzo destinazione"), QStringLiteral("IND_DENE"), {}, 220);
    oBrowseDest->AddColumn(QStringLiteral("Località destinazione"), QStringLiteral("LOC_DENE"), {}, 180);
    oBrowseDest->setProperty("kitOwnEnter", true);
    // All three columns can be edited in place, which is how an existing destination is changed;
    // the separate fields further down serve new rows.
    for (int c = 0; c < 3; ++c) oBrowseDest->SetColumnEditable(c);
    gv->addWidget(oBrowseDest, 1);
    oChkFiltroDest = new kit::TCheckBox(QStringLiteral("AttivaFiltro"), oGrpDestinazioni);
    oChkFiltroDest->setObjectName(QStringLiteral("oChkFiltroDest"));
    gv->addWidget(oChkFiltroDest);

    // The fields of a new destination, shown only while one is typed.
    auto* g = new QGridLayout;
    // field() is of no use here because it binds to oDbfAnagra. The label is stored as well, since
    // MostraNuovaDest has to hide it together with its edit.
    auto destField = [&](kit::TEdit*& e, QLabel*& l, const char* name, const char* lname, const QString& label,
                         const QString& dbField, int row) {
        e = new kit::TDBEdit(oGrpDestinazioni, oDbfDeNe, dbField);
        e->setObjectName(QString::fromLatin1(name));
        l = new QLabel(label, oGrpDestinazioni);
        l->setObjectName(QString::fromLatin1(lname));
        l->setBuddy(e);
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1);
    };
    destField(oGetNomeDest, oLblNomeDest, "oGetNomeDest", "oLblNomeDest", QStringLiteral("Nome Destinazione:"),
              QStringLiteral("NOME_DENE"), 0);
    destField(oGetIndDest, oLblIndDest, "oGetIndDest", "oLblIndDest", QStringLiteral("Indirizzo Destinazione:"),
              QStringLiteral("IND_DENE"), 1);
    destField(oGetLocDest, oLblLocDest, "oGetLocDest", "oLblLocDest", QStringLiteral("Località Destinazione:"),
              QStringLiteral("LOC_DENE"), 2);
    gv->addLayout(g);
    gv->addStretch();  // takes the grid's place while the fields are shown

    auto* b = new QHBoxLayout;
    auto button = [&](kit::TButton*& btn, const char* name, const QString& caption) {
        btn = new kit::TButton(caption, oGrpDestinazioni);
        btn->setObjectName(QString::fromLatin1(name));
        btn->setMinimumWidth(80);
        b->addWidget(btn);
    };
    button(oBtnNuovaDest, "oBtnNuovaDest", QStringLiteral("Nuova"));
    button(oBtnCancellaDest, "oBtnCancellaDest", QStringLiteral("Cancella"));
    button(oBtnModificaDest, "oBtnModificaDest", QStringLiteral("Modifica"));
    // The stretch parts the buttons that act on the grid, at the left, from those that end the
    // typing of a new row, at the right.
    b->addStretch();
    button(oBtnSalvaDest, "oBtnSalvaDest", QStringLiteral("Salva"));
    button(oBtnAnnullaDest, "oBtnAnnullaDest", QStringLiteral("Annulla"));
    gv->addLayout(b);
    // Has to come after the controls are made, since it goes through their pointers. The page
    // starts with the grid showing and the entry fields hidden.
    MostraNuovaDest(false);
    return page;
}

QWidget* Anagrafe::pageParametri() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpParametri = new QGroupBox(QStringLiteral("Parametri anagrafica"), page);
    oGrpParametri->setObjectName(QStringLiteral("oGrpParametri"));
    auto* g = new QGridLayout(oGrpParametri);
    // The two combo boxes fed from tables, this one and oCmbTiese, start without items and are
    // filled by CaricaScelte; the other two get their choices at once from SceltaRate() and
    // SceltaCadenze().
    oCmbTipa = new kit::TDBComboBox(oGrpParametri, oDbfAnagra, QStringLiteral("TIPA_AN"));
    oCmbTipa->setObjectName(QStringLiteral("oCmbTipa"));
    oCmbRate = new kit::TDBComboBox(oGrpParametri, oDbfAnagra, QStringLiteral("N_RATE_AN"), SceltaRate());
    oCmbRate->setObjectName(QStringLiteral("oCmbRate"));
    oCmbCadenza = new kit::TDBComboBox(oGrpParametri, oDbfAnagra, QStringLiteral("CADENZA_AN"), SceltaCadenze());
    oCmbCadenza->setObjectName(QStringLiteral("oCmbCadenza"));
    oCmbTiese = new kit::TDBComboBox(oGrpParametri, oDbfAnagra, QStringLiteral("TIESE_AN"));
    oCmbTiese->setObjectName(QStringLiteral("oCmbTiese"));
    oChkPrezDdt = new kit::TDBCheckBox(oGrpParametri, oDbfAnagra, QStringLiteral("PREZ_DDT"),
                                       QStringLiteral("Stampa prezzo su DDT"));
    oChkPrezDdt->setObjectName(QStringLiteral("oChkPrezDdt"));
    oChkIvaArt = new kit::TDBCheckBox(oGrpParametri, oDbfAnagra, QStringLiteral("IVA_ART"),
                                      QStringLiteral("Usa IVA articolo"));
    oChkIvaArt->setObjectName(QStringLiteral("oChkIvaArt"));
    // The picture "99" leaves two places, so a percentage such as 22 fits and 100 does not. The
    // same holds for the discount and the surcharge.
    oGetIva = field(QStringLiteral("oGetIva"), QStringLiteral("IVA"), QStringLiteral("99"));
    oGetSconto = field(QStringLiteral("oGetSconto"), QStringLiteral("SCONTO_AN"), QStringLiteral("99"));
    oGetMaggiora = field(QStringLiteral("oGetMaggiora"), QStringLiteral("MAGGIORA"), QStringLiteral("99"));
    for (kit::TEdit* e : {oGetIva, oGetSconto, oGetMaggiora}) e->setMaximumWidth(50);
    place(g, 0, 0, QStringLiteral("Tipo pagamento :"), oCmbTipa, 3);
    place(g, 1, 0, QStringLiteral("N. rate :"), oCmbRate);
    place(g, 1, 2, QStringLiteral("Cadenza rate :"), oCmbCadenza);
    place(g, 2, 0, QStringLiteral("Tipo esenzione :"), oCmbTiese, 3);
    g->addWidget(oChkPrezDdt, 3, 1);
    g->addWidget(oChkIvaArt, 3, 3);
    place(g, 4, 0, QStringLiteral("% IVA Standard"), oGetIva);
    place(g, 5, 0, QStringLiteral("% Sconto Riser."), oGetSconto);
    place(g, 6, 0, QStringLiteral("% Maggiorazione"), oGetMaggiora);
    g->setColumnStretch(3, 1);
    v->addWidget(oGrpParametri);

    oGrpBanca = new QGroupBox(QStringLiteral("Coordinate bancarie"), page);
    oGrpBanca->setObjectName(QStringLiteral("oGrpBanca"));
    auto* b = new QGridLayout(oGrpBanca);
    oGetBanca = field(QStringLiteral("oGetBanca"), QStringLiteral("BANCA_AN"));
    oGetCC = field(QStringLiteral("oGetCC"), QStringLiteral("CC"), digits(12));
    oGetAbi = field(QStringLiteral("oGetAbi"), QStringLiteral("ABI"), digits(5));
    oGetCab = field(QStringLiteral("oGetCab"), QStringLiteral("CAB"), digits(6));
    oGetIban = field(QStringLiteral("oGetIban"), QStringLiteral("IBAN"));
    place(b, 0, 0, QStringLiteral("Nome Agenzia"), oGetBanca, 5);
    place(b, 1, 0, QStringLiteral("n. Conto :"), oGetCC);
    place(b, 1, 2, QStringLiteral("ABI :"), oGetAbi);
    place(b, 1, 4, QStringLiteral("CAB :"), oGetCab);
    place(b, 2, 0, QStringLiteral("IBAN :"), oGetIban, 5);
    v->addWidget(oGrpBanca);
    v->addStretch();
    return page;
}

// These are fields of the partner's own record, shown whatever kind is listed, and they are saved
// or cancelled together with the card.
QWidget* Anagrafe::pageFornitore() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpFornitore = new QGroupBox(QStringLiteral("Parametri fornitore"), page);
    oGrpFornitore->setObjectName(QStringLiteral("oGrpFornitore"));
    auto* g = new QGridLayout(oGrpFornitore);
    oGetAgente = field(QStringLiteral("oGetAgente"), QStringLiteral("AGENTE"));
    oGetNsCodCli = field(QStringLiteral("oGetNsCodCli"), QStringLiteral("NSCODCLI"));
    oGetNsCodCli->setMaximumWidth(50);
    place(g, 0, 0, QStringLiteral("Nome Agente :"), oGetAgente);
    place(g, 1, 0, QStringLiteral("Ns.codice cliente :"), oGetNsCodCli);
    g->setColumnStretch(1, 1);
    v->addWidget(oGrpFornitore);
    v->addStretch();
    return page;
}

QWidget* Anagrafe::pageProfessionista() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpProfessionista = new QGroupBox(QStringLiteral("Parametri professionista"), page);
    oGrpProfessionista->setObjectName(QStringLiteral("oGrpProfessionista"));
    auto* g = new QGridLayout(oGrpProfessionista);
    oGetNAlbo = field(QStringLiteral("oGetNAlbo"), QStringLiteral("N_ALBO"));
    // field() makes only plain and masked edits, so the date control is built by hand on the same
    // dataset.
    oGetDataAlbo = new kit::TDBDateEdit(oGrpProfessionista, oDbfAnagra, QStringLiteral("DATA_ALBO"));
    oGetDataAlbo->setObjectName(QStringLiteral("oGetDataAlbo"));
    oGetDataAlbo->setMaximumWidth(100);
    oGetProvAlbo = field(QStringLiteral("oGetProvAlbo"), QStringLiteral("PROV_ALBO"));
    place(g, 0, 0, QStringLiteral("N. Iscrizione albo"), oGetNAlbo);
    place(g, 1, 0, QStringLiteral("Data iscrizione albo"), oGetDataAlbo);
    place(g, 2, 0, QStringLiteral("Località iscrizione albo"), oGetProvAlbo);
    g->setColumnStretch(1, 1);
    v->addWidget(oGrpProfessionista);
    v->addStretch();
    return page;
}

// --- opening and closing -------------------------------------------------------------

void Anagrafe::DbfAnagraCreate(kit::TDbfDataSet* ds) {
    // The modes are set before the open, which has to work under them. When the open fails the
    // method leaves before any order is made, and the rest of the form finds lOpen() false.
    ds->lKeyExact = true;
    ds->lShared = false;  // the only writer of partners while the form is open
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(QStringLiteral("CODICE_AN"));
    // ScegliTipo selects this order, so the list runs by name.
    ds->CreateOrder(QStringLiteral("RAGSOC_AN"));
}

// No order is created: the form reads this table only at its first record, for the proposed code,
// and hands it to the registration of a new partner. When it stays closed no partner can be added,
// but existing ones can still be shown and edited.
void Anagrafe::DbfServizioCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    kit::OpenOrWarn(ds, this);
}

void Anagrafe::DbfDeNeCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    // Partner codes are matched against this order: the scope is given a CODICE_AN value, and
    // BtnNuovaDestClick stores that same code in CODICE_FO.
    ds->CreateOrder(QStringLiteral("CODICE_FO"));
}

// The sequence matters. The tables are opened, the destinations tied to the partner, the list
// attached and the choices loaded; then ScegliTipo filters the list, and StatoVisualizza comes
// last because its button states depend on what is open and on the rows left. True is returned
// even when a table stayed closed; the buttons that need it are then disabled.
bool Anagrafe::FormInitialize(QObject*) {
    oDbfAnagra->create();
    oDbfServizio->create();
    oDbfDeNe->create();
    oDbfAnagra->AddDetail(oDbfDeNe, QStringLiteral("CODICE_AN"));
    // Without partners no destination belongs to anyone shown: codes start at 1.
    if (!oDbfAnagra->lOpen()) oDbfDeNe->SetScope(QVariant::fromValue(xbase::Decimal(0)));
    oBrowse->setDataSet(oDbfAnagra);
    // The number of rows can change with the kind or the filter bar, so Elimina and Modifica are
    // judged again after each reload.
    connect(oBrowse->browseModel(), &kit::TDbfBrowseModel::reloaded, this, [this] { AggiornaPulsantiLista(); });
    CaricaScelte();
    setLNUOVO(false);
    ScegliTipo(TipoAnagrafica::Clienti);
    StatoVisualizza();
    return true;
}

// An open cell editor is dropped without storing its text, then pending rows are cancelled, the
// destination before its partner, and only after that are the tables closed. LNUOVO is cleared
// because a process value outlives the form.
bool Anagrafe::FormClose(QObject*) {
    // An edit in progress is discarded.
    if (oBrowseDest->IsEditingCell())
        if (QWidget* e = oBrowseDest->indexWidget(oBrowseDest->currentIndex()))
            emit oBrowseDest->itemDelegate()->closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    if (oDbfDeNe->state() != kit::DataSetState::Browse) oDbfDeNe->Cancel();
    if (oDbfAnagra->state() != kit::DataSetState::Browse) oDbfAnagra->Cancel();
    oDbfDeNe->setOpen(false);
    oDbfServizio->setOpen(false);
    oDbfAnagra->setOpen(false);
    setLNUOVO(false);
    return true;
}

void Anagrafe::CaricaScelte() {
    oCmbTipa->SetItems(lookupList(oNtxDati, QStringLiteral("Tipa.Dbf"), QStringLiteral("TIPA"), this));
    oCmbTiese->SetItems(lookupList(oNtxDati, QStringLiteral("Tiese.Dbf"), QStringLiteral("TIESE"), this));
    // The items arrive after the controls were made, so both are refreshed to show the current
    // record's value against the new list.
    oCmbTipa->refresh();
    oCmbTiese->refresh();
}

// --- the kind shown ------------------------------------------------------------------

void Anagrafe::ScegliTipo(TipoAnagrafica t) {
    // Remembers the kind, filters and positions the table, then sets the titles, CTIPO and the
    // colour of the list. tipo_ is kept because BtnSalvaClick passes it on when a new partner is
    // registered. With the table closed only the appearance changes.
    tipo_ = t;
    // After a click the button is already checked; a call from code may name a kind whose button
    // is not.
    if (QAbstractButton* b = tipoGroup_->button(static_cast<int>(t)); b && !b->isChecked()) b->setChecked(true);
    if (oDbfAnagra->lOpen()) {
        oDbfAnagra->SetOrder(QStringLiteral("RAGSOC_AN"));
        // The kind's code is passed as a parameter of the filter, not pasted into the expression.
        // GoTop() has to follow, since the record that was current may not belong to the new kind.
        oDbfAnagra->SetFilter(QStringLiteral("TIPO_AN == ?"), {QString(CodiceTipo(t))});
        oDbfAnagra->GoTop();
    }
    setWindowTitle(QStringLiteral("Anagrafe ") + NomeTipo(t));
    oGrpScheda->setTitle(QStringLiteral("Scheda ") + NomeScheda(t));
    setCTIPO(NomeTipo(t));
    // The palette is copied, changed in its text colour and set back, so the other colours of the
    // list stay as they are.
    QPalette p = oBrowse->palette();
    p.setColor(QPalette::Text, kindColour(t));
    oBrowse->setPalette(p);
    oBrowse->setFocus(Qt::OtherFocusReason);
}

void Anagrafe::RadioTipoChange(QObject*) {
    const int id = tipoGroup_->checkedId();
    // checkedId() is -1 when no button is checked, which is no kind. During an edit the change is
    // ignored, because a new filter and GoTop() would move the table off the record being edited.
    if (id < 0 || editing_) return;
    ScegliTipo(static_cast<TipoAnagrafica>(id));
}

void Anagrafe::ChkFiltriClick(QObject*) { oBrowse->setFilterBar(oChkFiltri->isChecked()); }

// --- view and edit states --------------------------------------------------------------

void Anagrafe::StatoVisualizza() {
    // The flags come first because AggiornaPulsantiLista tests editing_. The opening, a completed
    // save and a cancel all end here, so each control is set outright and nothing relies on its
    // earlier state.
    editing_ = false;
    destBusy_ = false;
    const bool open = oDbfAnagra->lOpen();
    oBrowse->setEnabled(true);
    oRadioTipo->setEnabled(true);
    // A new partner needs the service record for its code.
    oBtnNuovo->setEnabled(open && oDbfServizio->lOpen());
    AggiornaPulsantiLista();
    oBtnStampa->setEnabled(open);
    oChkFiltri->setEnabled(true);
    // Disabling the group boxes disables the fields and buttons inside them in one go, the
    // destination buttons included.
    for (QGroupBox* g : {oGrpScheda, oGrpDestinazioni, oGrpParametri, oGrpBanca, oGrpFornitore, oGrpProfessionista})
        g->setEnabled(false);
    MostraNuovaDest(false);
    oTabAnagrafe->setCurrentIndex(kPageScheda);
    oBtnSalva->setEnabled(false);
    oBtnAnnulla->setEnabled(false);
}

void Anagrafe::AggiornaPulsantiLista() {
    // Nothing to delete or edit in an empty list (of this kind, through the filter bar).
    const bool any = !editing_ && oDbfAnagra->lOpen() && oBrowse->RowCount() > 0;
    // editing_ is part of the test because this also runs when the list reloads, and a reload
    // during an edit must not turn the buttons on. With fifty customers and a filter text that
    // matches none, RowCount() is 0 and both stay off.
    oBtnElimina->setEnabled(any);
    oBtnModifica->setEnabled(any);
}

// The mirror of StatoVisualizza. The list and the kind are locked so that the current record
// cannot be changed under the edit. editing_ is set before AggiornaSalva and AbilitaDest are
// called, as both would otherwise leave their buttons disabled.
void Anagrafe::StatoModifica() {
    editing_ = true;
    destBusy_ = false;
    oBrowse->setEnabled(false);
    oRadioTipo->setEnabled(false);
    oBtnNuovo->setEnabled(false);
    oBtnElimina->setEnabled(false);
    oBtnModifica->setEnabled(false);
    oBtnStampa->setEnabled(false);
    oChkFiltri->setEnabled(false);
    for (QGroupBox* g : {oGrpScheda, oGrpDestinazioni, oGrpParametri, oGrpBanca, oGrpFornitore, oGrpProfessionista})
        g->setEnabled(true);
    oBtnAnnulla->setEnabled(true);
    AggiornaSalva();
    AbilitaDest(true);
}

// Three conditions hold together: an edit is open, no destination is being typed, and the name has
// more than blanks in it, so a name of three spaces keeps Salva off. Each handler that changes one
// of them calls this again or disables the button itself.
void Anagrafe::AggiornaSalva() {
    oBtnSalva->setEnabled(editing_ && !destBusy_ && !oGetRagSoc->text().trimmed().isEmpty());
}

// Deleting and changing need a destination to act on, so a partner without any has both buttons
// off while Nuova can still be on.
void Anagrafe::AggiornaPulsantiDest() {
    const bool any = oDbfDeNe->lOpen() && !oDbfDeNe->IsEmpty();
    oBtnCancellaDest->setEnabled(editing_ && !destBusy_ && any);
    oBtnModificaDest->setEnabled(editing_ && !destBusy_ && any);
}

// Passing true is a request and not enough by itself: Nuova also needs an open edit and an open
// table, and AggiornaPulsantiDest applies its own tests. Callers therefore clear destBusy_ first,
// or Cancella and Modifica would stay off. Passing false turns all three off without conditions.
void Anagrafe::AbilitaDest(bool on) {
    oBtnNuovaDest->setEnabled(on && editing_ && oDbfDeNe->lOpen());
    if (on)
        AggiornaPulsantiDest();
    else {
        oBtnCancellaDest->setEnabled(false);
        oBtnModificaDest->setEnabled(false);
    }
}

// Only visibility is swapped here; the dataset is not touched, so callers do AddNew(), Update() or
// Cancel() themselves.
void Anagrafe::MostraNuovaDest(bool on) {
    oBrowseDest->setVisible(!on);
    oChkFiltroDest->setVisible(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{oLblNomeDest, oLblIndDest, oLblLocDest, oGetNomeDest,
                                                      oGetIndDest, oGetLocDest, oBtnSalvaDest, oBtnAnnullaDest})
        w->setVisible(on);
    // Off in both directions: when the fields appear there is no name yet, and GetNomeDestChange
    // turns the button on once the text is more than blanks.
    oBtnSalvaDest->setEnabled(false);
}

// Covers a cell being edited in the grid, not a new row typed in the separate fields; destBusy_
// stands for both.
bool Anagrafe::inModificaDestinazione() const { return oBrowseDest->IsEditingCell(); }

// --- the partner ---------------------------------------------------------------------

void Anagrafe::BrowseDblClick(QObject* sender) {
    // The state of oBtnModifica already carries the rules of AggiornaPulsantiLista, so a double
    // click does nothing when there is no partner to edit.
    if (!editing_ && oBtnModifica->isEnabled()) BtnModificaClick(sender);
}

// Both tables are needed, one to take the partner and the other to give its code. When AddNew() is
// refused the method leaves before LNUOVO or any button has changed, so the form is still in its
// view state.
void Anagrafe::BtnNuovoClick(QObject*) {
    if (editing_ || !oDbfAnagra->lOpen() || !oDbfServizio->lOpen()) return;
    // The proposed code, read without a lock: the claim at the save decides.
    oDbfServizio->Refresh();
    // The table is shared, so its record is refreshed before the counter is read; the value seen
    // when the form was opened may be out of date.
    oDbfServizio->GoTop();
    const xbase::Decimal proposed = oDbfServizio->Num(QStringLiteral("P_ANAGRA"));
    if (!oDbfAnagra->AddNew()) return;
    setLNUOVO(true);
    oDbfAnagra->Put(QStringLiteral("CODICE_AN"), QVariant::fromValue(proposed));
    // Active unless the operator says otherwise: an inactive partner is offered by no quote or document.
    oDbfAnagra->Put(QStringLiteral("ATTIVA"), true);
    // Called after the new record has its first values, and before the destinations page is
    // disabled: the state enables the groups of all pages, while the tab itself is switched here
    // and switched back by the save or the cancel.
    StatoModifica();
    oTabAnagrafe->setCurrentIndex(kPageScheda);
    // Destinations can be added once the partner exists.
    oTabAnagrafe->setTabEnabled(kPageDestinazioni, false);
    oGetRagSoc->setFocus(Qt::OtherFocusReason);
}

void Anagrafe::BtnModificaClick(QObject*) {
    if (editing_ || !oDbfAnagra->lOpen() || oDbfAnagra->Eof()) return;
    // A refused edit leaves the form in its view state with nothing changed. Setting LNUOVO to
    // false just after makes the later save take the Update() branch.
    if (!oDbfAnagra->Edit()) return;
    setLNUOVO(false);
    StatoModifica();
    oGetRagSoc->setFocus(Qt::OtherFocusReason);
}

// Writes the partner in one of two ways, chosen by LNUOVO. If either is refused the method returns
// with the edit state, the flag and the typed values as they were, so the user can try again or
// cancel; only a completed write reaches the changes at the end.
void Anagrafe::BtnSalvaClick(QObject*) {
    if (!editing_ || destBusy_) return;
    // The name is committed before it is tested, because the click may arrive while the field
    // still holds text that was just typed.
    oGetRagSoc->commit();
    if (oGetRagSoc->text().trimmed().isEmpty()) return;
    const bool nuovo = kit::ProcessValues::get(QStringLiteral("LNUOVO")).toBool();
    if (nuovo) {
        // Refused claim: nothing written, still entering the partner.
        if (!RegistraNuovaAnagrafica(oDbfAnagra, oDbfServizio, tipo_)) return;
        setLNUOVO(false);
    } else if (!oDbfAnagra->Update()) {
        return;  // the lock was refused: still editing, with the user's values
    }
    // Takes back what BtnNuovoClick did to the destinations page; after the edit of an existing
    // partner it changes nothing.
    oTabAnagrafe->setTabEnabled(kPageDestinazioni, true);
    StatoVisualizza();
    oBrowse->setFocus(Qt::OtherFocusReason);
}

// Undoes from the inside out: the open cell editor, then a pending destination row, then the
// partner. The editor is closed with RevertModelCache, so its text is not stored, and the
// destination is cancelled only when it is not already in Browse.
void Anagrafe::BtnAnnullaClick(QObject*) {
    if (!editing_) return;
    if (oBrowseDest->IsEditingCell())
        if (QWidget* e = oBrowseDest->indexWidget(oBrowseDest->currentIndex()))
            emit oBrowseDest->itemDelegate()->closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    if (oDbfDeNe->state() != kit::DataSetState::Browse) oDbfDeNe->Cancel();
    oDbfAnagra->Cancel();
    setLNUOVO(false);
    StatoVisualizza();
    oTabAnagrafe->setTabEnabled(kPageDestinazioni, true);
    // The filter bar is reset as well. The cleared text is applied before the bar is hidden, or
    // the list could stay narrowed with no filter in sight.
    oChkFiltri->setChecked(false);
    oBrowse->setFilterText(0, QString());
    oBrowse->applyFilterBar();
    oBrowse->setFilterBar(false);
    oBrowse->setFocus(Qt::OtherFocusReason);
}

void Anagrafe::BtnEliminaClick(QObject*) {
    if (editing_ || !oDbfAnagra->lOpen() || oDbfAnagra->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare l'anagrafica selezionata?"), {}, this)) return;
    // The destinations table is required because EliminaAnagrafica works on both. When it is
    // closed the user is told and the partner stays, even though the question was answered with
    // yes.
    if (!oDbfDeNe->lOpen()) {
        kit::ArchivioInUso(this);
        return;
    }
    EliminaAnagrafica(oDbfAnagra, oDbfDeNe);
    oBrowse->Refresh();
}

// Follows the text as it changes, so Salva goes off as soon as the name is emptied and comes back
// with the first character that is not a blank.
void Anagrafe::GetRagSocChange(QObject*) { AggiornaSalva(); }

void Anagrafe::GetRagSocEnter(QObject*) {
    // The name is kept without trailing blanks for GetRagSocExit, which compares it with the text
    // found on leaving the field.
    nameOnEnter_ = kit::TrimRight(oGetRagSoc->text());
    AggiornaSalva();
}

bool Anagrafe::GetRagSocExit(QObject*) {
    const QString now = kit::TrimRight(oGetRagSoc->text());
    // Only an existing partner, in the Edit state, brings up the message; a new one is in Insert
    // and has no earlier name. Trailing blanks do not count: "Alfa" and "Alfa  " are the same
    // name, "Alfa" and "Alfa srl" are not.
    if (editing_ && oDbfAnagra->state() == kit::DataSetState::Edit && now != nameOnEnter_)
        kit::MSGINFO(QStringLiteral("La ragione è cambiata"), {}, this);
    // The name just seen becomes the new reference, so the same change is not told twice.
    nameOnEnter_ = now;
    return true;
}

// --- destinations --------------------------------------------------------------------

void Anagrafe::BtnNuovaDestClick(QObject*) {
    // The partner has to be in Edit, not in Insert: until the save the code of a new partner is
    // only a proposal, and a destination stored under it could end up with another partner.
    if (!editing_ || destBusy_ || !oDbfDeNe->lOpen() || oDbfAnagra->state() != kit::DataSetState::Edit) return;
    if (!oDbfDeNe->AddNew()) return;
    // Ties the new row to the partner; the code is taken from the record being edited and the user
    // does not see it.
    oDbfDeNe->Put(QStringLiteral("CODICE_FO"), QVariant::fromValue(oDbfAnagra->Num(QStringLiteral("CODICE_AN"))));
    // Set once the row exists. Until BtnSalvaDestClick or BtnAnnullaDestClick clears it, the
    // partner's own Salva and Annulla are off, so the destination is settled before the partner.
    destBusy_ = true;
    oBtnSalva->setEnabled(false);
    oBtnAnnulla->setEnabled(false);
    AbilitaDest(false);
    MostraNuovaDest(true);
    oGetNomeDest->setFocus(Qt::OtherFocusReason);
}

void Anagrafe::GetNomeDestChange(QObject*) {
    // The Insert test keeps the button off when the text of this bound field changes for some
    // reason other than a new row being typed.
    oBtnSalvaDest->setEnabled(oDbfDeNe->state() == kit::DataSetState::Insert &&
                              !oGetNomeDest->text().trimmed().isEmpty());
}

// The row is written here by its own Update() and not together with the partner in BtnSalvaClick.
// The name is the one field required; address and place may stay empty.
void Anagrafe::BtnSalvaDestClick(QObject*) {
    if (oDbfDeNe->state() != kit::DataSetState::Insert) return;
    oGetNomeDest->commit();
    if (oGetNomeDest->text().trimmed().isEmpty()) return;
    if (!oDbfDeNe->Update()) return;  // the kit has told why; the new destination is still there to retry
    // The scope is set to the partner's code again and the grid refreshed, so that the new row
    // shows among the destinations of this partner.
    oDbfDeNe->SetScope(QVariant::fromValue(oDbfAnagra->Num(QStringLiteral("CODICE_AN"))));
    oBrowseDest->Refresh();
    MostraNuovaDest(false);
    // Cleared before AggiornaSalva and AbilitaDest, which both depend on it; in the other order
    // Salva, Cancella and Modifica would stay disabled.
    destBusy_ = false;
    oBtnAnnulla->setEnabled(true);
    AggiornaSalva();
    AbilitaDest(true);
}

// Ends like BtnSalvaDestClick but drops the row. Requiring Insert means that a call at another
// moment cannot cancel a change to an existing destination.
void Anagrafe::BtnAnnullaDestClick(QObject*) {
    if (oDbfDeNe->state() != kit::DataSetState::Insert) return;
    oDbfDeNe->Cancel();
    MostraNuovaDest(false);
    destBusy_ = false;
    oBtnAnnulla->setEnabled(true);
    AggiornaSalva();
    AbilitaDest(true);
}

// The delete acts on the current row at once, without a question, and does not wait for the save
// of the partner.
void Anagrafe::BtnCancellaDestClick(QObject*) {
    if (!editing_ || destBusy_ || !oDbfDeNe->lOpen() || oDbfDeNe->Eof()) return;
    oDbfDeNe->Delete();
    // Goes back to the first row left. The buttons are judged again at the end: when the last
    // destination is gone, Cancella and Modifica go off.
    oDbfDeNe->GoTop();
    oBrowseDest->setFocus(Qt::OtherFocusReason);
    AggiornaPulsantiDest();
}

void Anagrafe::BtnModificaDestClick(QObject*) {
    if (!editing_ || destBusy_ || !oDbfDeNe->lOpen() || oDbfDeNe->Eof()) return;
    // The flag and the buttons are not touched here; that is done by IniziaModificaDest when the
    // grid reports the start of the edit, so an edit begun directly in the grid gets the same
    // treatment.
    oBrowseDest->EditCell();
}

// Blocks the partner's Salva and Annulla and the destination buttons while a cell editor is open,
// so its text is settled first. TerminaModificaDest gives them back.
void Anagrafe::IniziaModificaDest() {
    destBusy_ = true;
    oBtnSalva->setEnabled(false);
    oBtnAnnulla->setEnabled(false);
    AbilitaDest(false);
}

bool Anagrafe::BrowseDestKeyDown(QObject* sender, int nKey, int) {
    // The grid's own delete, as the delete button does it.
    if (nKey != Qt::Key_Delete || oBrowseDest->IsEditingCell()) return true;
    // The button's state carries the conditions for a delete, so the key cannot remove a row when
    // the button could not.
    if (oBtnCancellaDest->isEnabled()) BtnCancellaDestClick(sender);
    // False is returned for Delete even when nothing was deleted. Other keys give true, and so
    // does Delete inside an open cell editor, where it belongs to the text.
    return false;
}

void Anagrafe::TerminaModificaDest() {
    destBusy_ = false;
    // When the form is no longer editing, the end of a cell edit only clears the flag; enabling
    // Annulla here would contradict the view state.
    if (!editing_) return;
    oBtnAnnulla->setEnabled(true);
    AggiornaSalva();
    AbilitaDest(true);
}

// Works like ChkFiltriClick, but on the destinations grid, and can be used only during an edit
// because the box lies in a group that the view state disables.
void Anagrafe::ChkFiltroDestClick(QObject*) { oBrowseDest->setFilterBar(oChkFiltroDest->isChecked()); }

// --- prints --------------------------------------------------------------------------

void Anagrafe::stampa(const QString& key, const QString& templateName) {
    // Both print menus pass through here; they differ in key and template, and in what they
    // disable in the meantime.
    common::PrintReport(common::FormPrint(this, key, templateName));
}

// Nuovo, Elimina and Modifica are off while the print runs, so no edit can be started from them on
// the table meanwhile.
void Anagrafe::MenuElencoClick(QObject*) {
    if (editing_ || !oDbfAnagra->lOpen()) return;
    oBtnNuovo->setEnabled(false);
    oBtnElimina->setEnabled(false);
    oBtnModifica->setEnabled(false);
    stampa(QStringLiteral("Anagrafe1"), QStringLiteral("Anagrafe"));
    // oDbfAnagra was found open on entry, so the service table alone decides here, by the same
    // rule as in StatoVisualizza.
    oBtnNuovo->setEnabled(oDbfServizio->lOpen());
    // The list starts again from its first record, wherever the print left the table, before the
    // buttons are judged.
    oDbfAnagra->GoTop();
    AggiornaPulsantiLista();
}

// Needs a current record. The list is disabled during the print so that the selection cannot be
// moved to another partner before it is done.
void Anagrafe::MenuSchedaClick(QObject*) {
    if (editing_ || !oDbfAnagra->lOpen() || oDbfAnagra->Eof()) return;
    oBrowse->setEnabled(false);
    stampa(QStringLiteral("SchedaAnagrafe1"), QStringLiteral("SchedaAnagra"));
    oBrowse->setEnabled(true);
}

}  // namespace masterdata
