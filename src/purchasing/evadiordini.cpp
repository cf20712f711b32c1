/*
 * Builds the receiving window in code and drives it from one shared cursor, the current record of
 * oDbfRigOrd, which the grid, the detail fields and the proposed quantity follow. Three
 * restrictions stack on that data set independently: a scope for the supplier, a filter for the
 * radio group and a bar filter for the checkbox. A receipt exists while nRigaRicevuta is not 0;
 * the double click sets it, endReceipt() zeroes it, and the confirm, the quantity check and the
 * quantity refresh all test it first. Handlers that change the supplier or the state filter
 * therefore call endReceipt() before they move the cursor.
 */
#include "purchasing/evadiordini.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/globals.h"
#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "purchasing/ricevimento.h"
#include "report/report.h"

namespace purchasing {

using xbase::Decimal;

namespace {

const QString kPicQta = QStringLiteral("@E 999,999,999.9");
const QString kPicQtaScheda = QStringLiteral("@E 99999999.9");
const QString kNessunDato = QStringLiteral("Nessun dato da stampare");

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* legend(const QString& text, const QColor& c, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
    return l;
}

// The state filters of the radio group, in its order.
const char* const kFiltri[] = {
    "",
    "QTA_EVASA = 0",
    "QTA_EVASA > 0 .AND. QTA_EVASA < QTA_RICHI",
    "QTA_RICHI - QTA_EVASA > 0",
};
// Indexed by the same radio id as kFiltri, so both arrays and the button captions in the
// constructor must keep one order. Id 2, for example, filters the partly filled rows and prints
// "Solo righe evase parzialmente".
const char* const kFiltriTesto[] = {"Tutte le righe", "Solo righe inevase", "Solo righe evase parzialmente",
                                    "Righe inevase ed evase parzialmente"};

}  // namespace

// The data sets are made first because the grid and the detail fields are bound to them. The
// events are bound last, so no handler runs while a control it uses is still an unset pointer.
EvadiOrdini::EvadiOrdini(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("EvadiOrdini"));
    setWindowTitle(QStringLiteral("Evasione ordini"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxOrdini = new kit::TNtxDataSource(this, QStringLiteral("Ordini"));
    oDbfRigOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("RigOrd.dbf"));
    oDbfFornito = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfMovime = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("MOVIME.DBF"));
    oDbfElenOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("ElenOrd.dbf"));
    oDbfRigOrd->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("FORNITORE"));
    };
    oDbfFornito->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        // FormInitialize fills the supplier box by walking this data set, so the filter decides
        // which names can be chosen and the order above decides their sequence.
        d->SetFilter(QStringLiteral("TIPO_AN = ?"), {QStringLiteral("F")});
    };
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE"));
    };
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    oDbfElenOrd->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("N_ORDINE"));
    };
    // The alert parent and the OnCreate handlers have to be in place before create(), since those
    // handlers are what opens the tables and sets their orders.
    for (kit::TDbfDataSet* d : {oDbfRigOrd, oDbfFornito, oDbfMagazzi, oDbfMovime, oDbfElenOrd}) {
        d->setAlertParent(this);
        d->create();
    }
    oDbfRigOrd->setObjectName(QStringLiteral("oDbfRigOrd"));
    oDbfFornito->setObjectName(QStringLiteral("oDbfFornito"));
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfMovime->setObjectName(QStringLiteral("oDbfMovime"));
    oDbfElenOrd->setObjectName(QStringLiteral("oDbfElenOrd"));
    // Ties the order header to the current row through NUMERO_OR, using the N_ORDINE order set
    // above. The "Note doc." field below reads the header and depends on this link, which needs
    // both tables open.
    if (oDbfRigOrd->lOpen() && oDbfElenOrd->lOpen()) oDbfRigOrd->AddDetail(oDbfElenOrd, QStringLiteral("NUMERO_OR"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    // --- supplier and state
    auto* sel = new QHBoxLayout;
    sel->addWidget(label(QStringLiteral("Seleziona fornitore :"), this));
    oCombobox1 = new kit::TComboBox(this);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oCombobox1->setMinimumWidth(260);
    sel->addWidget(oCombobox1);
    sel->addSpacing(16);
    oRadioMenu1 = new QButtonGroup(this);
    oRadioMenu1->setObjectName(QStringLiteral("oRadioMenu1"));
    // The ids run from 0 to 3 and serve directly as indexes into kFiltri and kFiltriTesto; a new
    // button needs an entry in both.
    int id = 0;
    for (const char* t : {"Tutti", "Solo inevasi", "Solo parziali", "Inevasi e parziali"}) {
        auto* b = new QRadioButton(QString::fromUtf8(t), this);
        b->setObjectName(QStringLiteral("oRadio%1").arg(id));
        oRadioMenu1->addButton(b, id++);
        sel->addWidget(b);
    }
    // Checking a button in code does not emit idClicked, so no filter is applied here. That agrees
    // with id 0, which stands for all rows.
    oRadioMenu1->button(0)->setChecked(true);
    sel->addStretch();
    root->addLayout(sel);

    auto* leg = new QHBoxLayout;
    leg->addWidget(new QLabel(QStringLiteral("Elenco ordini"), this));
    leg->addSpacing(20);
    leg->addWidget(legend(QStringLiteral("Non evaso"), ColoreStatoOrdine(StatoOrdine::Inevaso), this));
    leg->addWidget(legend(QStringLiteral("Evaso"), ColoreStatoOrdine(StatoOrdine::Evaso), this));
    leg->addWidget(legend(QStringLiteral("Evaso parzialmente"), ColoreStatoOrdine(StatoOrdine::Parziale), this));
    leg->addStretch();
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    leg->addWidget(oCheckbox1);
    root->addLayout(leg);

    // --- the rows
    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("Data ordine"), QStringLiteral("DATA_OR"), {}, 80);
    oDBBrowse1->AddColumn(QStringLiteral("N. ordine"), QStringLiteral("NUMERO_OR"), {}, 70);
    oDBBrowse1->AddColumn(QStringLiteral("N. riga ordine"), QStringLiteral("N_RIGA_OR"), {}, 95);
    oDBBrowse1->AddColumn(QStringLiteral("Codice art.\ninterno"), QStringLiteral("ARTINT_OR"), {}, 110);
    oDBBrowse1->AddColumn(QStringLiteral("Codice art.\nfornitore"), QStringLiteral("ARTFOR_OR"), {}, 110);
    oDBBrowse1->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_OR"), {}, 300);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà ordinata"), QStringLiteral("QTA_RICHI"), kPicQta, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà evasa"), QStringLiteral("QTA_EVASA"), kPicQta, 90);
    oDBBrowse1->setToolTip(QStringLiteral("Fare doppio click sulla riga per selezionare"));
    // State and colours are asked for by record number, not for the current record, because the
    // grid paints many rows while the cursor stays on one.
    oDBBrowse1->setRowState([this](uint32_t recno) { return DBBrowse1DrawRow(oDBBrowse1, recno); });
    // The row's text in the colour of its state, on the state's own tint.
    oDBBrowse1->setRowColors([this](uint32_t recno) {
        const StatoOrdine s = StatoRigaOrdine(oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_RICHI")).value<Decimal>(),
                                              oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_EVASA")).value<Decimal>());
        return kit::RowColors{ColoreStatoOrdine(s), kit::RowColor(DBBrowse1DrawRow(oDBBrowse1, recno))};
    });
    oDBBrowse1->setDataSet(oDbfRigOrd);
    root->addWidget(oDBBrowse1, 1);

    // --- "Dettaglio riga ordine"
    oGrpDettaglio = new QGroupBox(QStringLiteral("Dettaglio riga ordine"), this);
    oGrpDettaglio->setObjectName(QStringLiteral("oGrpDettaglio"));
    auto* g = new QGridLayout(oGrpDettaglio);
    int r = 0, c = 0;
    // Places a caption and a read-only field in the next grid cell and starts a new pair of
    // columns after six rows. The eleven calls below put six fields in columns 0 and 1 and five in
    // columns 2 and 3, which leaves columns 4 and 5 for the input controls. A twelfth field still
    // fits; a thirteenth would land on those controls.
    auto show = [&](const QString& caption, kit::TDbfDataSet* ds, const QString& f, const QString& picture) {
        kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(oGrpDettaglio, ds, f))
                                          : new kit::TDBMaskEdit(oGrpDettaglio, ds, f, picture);
        e->setAlwaysReadOnly(true);
        e->setObjectName(QStringLiteral("oDBEdit") + f);
        g->addWidget(label(caption, oGrpDettaglio), r, c);
        g->addWidget(e, r, c + 1);
        if (++r == 6) {
            r = 0;
            c += 2;
        }
    };
    show(QStringLiteral("N.Ordine :"), oDbfRigOrd, QStringLiteral("NUMERO_OR"), {});
    show(QStringLiteral("Data Ordine :"), oDbfRigOrd, QStringLiteral("DATA_OR"), {});
    show(QStringLiteral("Riga ordine :"), oDbfRigOrd, QStringLiteral("N_RIGA_OR"), {});
    show(QStringLiteral("Codice interno art. :"), oDbfRigOrd, QStringLiteral("ARTINT_OR"), {});
    show(QStringLiteral("Codice fornitore art. :"), oDbfRigOrd, QStringLiteral("ARTFOR_OR"), {});
    show(QStringLiteral("Descrizione articolo :"), oDbfRigOrd, QStringLiteral("DESCRI_OR"), {});
    show(QStringLiteral("Note riga :"), oDbfRigOrd, QStringLiteral("NOTE_OR"), {});
    show(QStringLiteral("Note doc. :"), oDbfElenOrd, QStringLiteral("NOTE_DOC"), {});
    show(QStringLiteral("Prezzo acquisto :"), oDbfRigOrd, QStringLiteral("PREZZO_A"), kit::PIC_PREZZO);
    show(QStringLiteral("Q.tà ordinata :"), oDbfRigOrd, QStringLiteral("QTA_RICHI"), kPicQtaScheda);
    show(QStringLiteral("Q.tà già evasa :"), oDbfRigOrd, QStringLiteral("QTA_EVASA"), kPicQtaScheda);
    oMaskEdit1 = new kit::TMaskEdit(oGrpDettaglio, kPicQta);
    oMaskEdit1->setObjectName(QStringLiteral("oMaskEdit1"));
    oDateEdit1 = new kit::TDateEdit(oGrpDettaglio);
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    oDateEdit1->setValue(QDate::currentDate());
    g->addWidget(label(QStringLiteral("Inserire quantità :"), oGrpDettaglio), 0, 4);
    g->addWidget(oMaskEdit1, 0, 5);
    g->addWidget(label(QStringLiteral("Data carico :"), oGrpDettaglio), 1, 4);
    g->addWidget(oDateEdit1, 1, 5);
    oBtnConf = new kit::TButton(QStringLiteral("Conferma"), oGrpDettaglio);
    oBtnConf->setObjectName(QStringLiteral("oBtnConf"));
    oBtnAnn = new kit::TButton(QStringLiteral("Annulla"), oGrpDettaglio);
    oBtnAnn->setObjectName(QStringLiteral("oBtnAnn"));
    kit::setCancelControl(oBtnAnn);
    g->addWidget(oBtnConf, 3, 5);
    g->addWidget(oBtnAnn, 4, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    root->addWidget(oGrpDettaglio);

    auto* bottom = new QHBoxLayout;
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa stato ordini"), this);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oMenuStampaItem1 = oBtnStampa->AddItem(QStringLiteral("Fornitore selezionato"), QStringLiteral("oMenuStampaItem1"));
    oMenuStampaItem2 = oBtnStampa->AddItem(QStringLiteral("Tutti fornitori"), QStringLiteral("oMenuStampaItem2"));
    oBtnStampa->setMinimumSize(160, 28);
    bottom->addWidget(oBtnStampa);
    bottom->addStretch();
    root->addLayout(bottom);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oCombobox1, OnChange, Combobox1Change);
    connect(oRadioMenu1, &QButtonGroup::idClicked, this, [this] { RadioMenu1Change(oRadioMenu1); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    connect(oDBBrowse1, &QTableView::doubleClicked, this, [this] { DBBrowse1DblClick(oDBBrowse1); });
    // Moving through the grid refreshes the proposed quantity by this route; handlers that change
    // the scope, the filter or the row's own figures also call DBBrowse1Change directly.
    connect(oDbfRigOrd, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse1Change(oDBBrowse1); });
    KIT_BIND(oMaskEdit1, OnExit, MaskEdit1Exit);
    // textEdited reports typing only, not setValue(), which is why DBBrowse1DblClick calls
    // updateConfirm() itself after filling the field.
    connect(oMaskEdit1, &QLineEdit::textEdited, this, [this] { MaskEdit1Change(oMaskEdit1); });
    KIT_BIND(oBtnConf, OnClick, BtnConfClick);
    KIT_BIND(oBtnAnn, OnClick, BtnAnnClick);
    connect(oMenuStampaItem1, &QAction::triggered, this, [this] { MenuStampaItem1Click(oMenuStampaItem1); });
    connect(oMenuStampaItem2, &QAction::triggered, this, [this] { MenuStampaItem2Click(oMenuStampaItem2); });
}

EvadiOrdini::~EvadiOrdini() = default;

// ---------------------------------------------------------------- opening

bool EvadiOrdini::FormInitialize(QObject*) {
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    resize(1100, 680);
    kit::CentreOnScreen(this);
    // The constructor leaves the receipt controls enabled, so the browsing state is established
    // here, before the first row is shown.
    endReceipt();
    QStringList names;
    if (oDbfFornito->lOpen()) {
        // The walk to the end of the suppliers would otherwise leave the data set there; the
        // snapshot puts it back where it was.
        const kit::DataSetSnapshot s = oDbfFornito->SaveState();
        for (oDbfFornito->GoTop(); !oDbfFornito->Eof(); oDbfFornito->Skip())
            names << oDbfFornito->Text(QStringLiteral("RAGSOC_AN"));
        oDbfFornito->RestoreState(s);
    }
    oCombobox1->SetItems(names);
    oCombobox1->setCurrentIndex(names.isEmpty() ? -1 : 0);
    limitRows();
    return true;
}

// Scopes the rows to the chosen supplier, using the box's text converted to a key of the FORNITORE
// field. The radio filter and the bar filter are not touched, so they go on narrowing the new
// supplier's rows.
void EvadiOrdini::limitRows() {
    if (!oDbfRigOrd->lOpen()) return;
    const QString key = kit::FieldKey(oDbfRigOrd, QStringLiteral("FORNITORE"), oCombobox1->currentText());
    // A name no row can hold shows no row, never every supplier's.
    oDbfRigOrd->SetScope(key.isEmpty() ? QStringLiteral("\x01") : key);
    oDbfRigOrd->GoTop();
    DBBrowse1Change(oDBBrowse1);
}

void EvadiOrdini::Combobox1Change(QObject*) {
    // Has to come before limitRows(): with a receipt still open, DBBrowse1Change would skip the
    // refresh and the quantity of the former supplier's row would stay in the field.
    endReceipt();
    limitRows();
}

// Applies the radio group's filter on top of the supplier scope, then goes to the first row that
// passes both and proposes its quantity.
void EvadiOrdini::applyState() {
    if (!oDbfRigOrd->lOpen()) return;
    // checkedId() is -1 when no button is checked; the lower bound turns that into 0, all rows,
    // and keeps the array index valid.
    const int i = std::max(0, oRadioMenu1->checkedId());
    if (i == 0)
        oDbfRigOrd->ClearFilter();
    else
        oDbfRigOrd->SetFilter(QString::fromLatin1(kFiltri[i]));
    oDbfRigOrd->GoTop();
    DBBrowse1Change(oDBBrowse1);
}

void EvadiOrdini::RadioMenu1Change(QObject*) {
    endReceipt();
    applyState();
}

// Works on the bar filter alone, so switching it off leaves the radio filter in force. An open
// receipt keeps its row, because nRigaRicevuta holds a record number and not a position in the
// grid.
void EvadiOrdini::Checkbox1Change(QObject*) {
    const bool on = oCheckbox1->isChecked();
    oDBBrowse1->setFilterBar(on);
    if (on)
        oDBBrowse1->applyFilterBar();
    else if (!oDbfRigOrd->BarFilter().text.empty())
        oDbfRigOrd->SetBarFilter({});
}

kit::RowState EvadiOrdini::DBBrowse1DrawRow(QObject*, uint32_t recno) {
    const Decimal richi = oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_RICHI")).value<Decimal>();
    const Decimal evasa = oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_EVASA")).value<Decimal>();
    switch (StatoRigaOrdine(richi, evasa)) {
        case StatoOrdine::Inevaso: return kit::RowState::Red;
        case StatoOrdine::Parziale: return kit::RowState::Blue;
        case StatoOrdine::Evaso: return kit::RowState::Green;
    }
    return kit::RowState::Normal;
}

// What is still to arrive on a row: 10 ordered and 4 received give 6. The result is zero for
// record 0 or a closed table, and negative when more was received than ordered, so callers compare
// with zero instead of testing for equality.
Decimal EvadiOrdini::remaining(uint32_t recno) const {
    if (!oDbfRigOrd->lOpen() || recno == 0) return {};
    return oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_RICHI")).value<Decimal>() -
           oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_EVASA")).value<Decimal>();
}

Decimal EvadiOrdini::typed() const { return oMaskEdit1->Value().value<Decimal>(); }

// Proposes the open quantity of the current row. The direct calls matter after a receipt, when the
// record is the same but its remainder is smaller. At end of file, as with a supplier without
// rows, the field keeps its previous content.
void EvadiOrdini::DBBrowse1Change(QObject*) {
    // While a row is being received its quantity stays what the user typed.
    if (nRigaRicevuta != 0 || !oDbfRigOrd->lOpen() || oDbfRigOrd->Eof()) return;
    oMaskEdit1->setValue(QVariant::fromValue(remaining(oDbfRigOrd->RecNo())));
}

// ---------------------------------------------------------------- the receipt

void EvadiOrdini::DBBrowse1DblClick(QObject*) {
    if (!oDbfRigOrd->lOpen() || oDbfRigOrd->Eof()) return;
    const uint32_t recno = oDbfRigOrd->RecNo();
    const Decimal left = remaining(recno);
    // Written as "not greater than zero" so that a row received beyond its ordered quantity is
    // turned away like a complete one.
    if (!(left > Decimal())) {
        kit::MSGINFO(QStringLiteral("La riga selezionata è già stata totalmente evasa"), {}, this);
        return;
    }
    // Must be set before updateConfirm(), which keeps "Conferma" disabled while this is 0. A
    // double click during another receipt simply binds the receipt to the new row.
    nRigaRicevuta = recno;
    oBtnAnn->setEnabled(true);
    oMaskEdit1->setEnabled(true);
    oDateEdit1->setEnabled(true);
    // Set explicitly because DBBrowse1Change ignores row moves during a receipt, so the field
    // could still hold the quantity typed for the row bound before.
    oMaskEdit1->setValue(QVariant::fromValue(left));
    updateConfirm();
    oMaskEdit1->setFocus();
    oMaskEdit1->selectAll();
}

// Enables "Conferma" only for a quantity above zero and within the bound row's remainder. With 10
// ordered and 4 received, 6 enables it while 0 and 6.1 do not. The remainder is that of
// nRigaRicevuta, even if the cursor has moved elsewhere.
void EvadiOrdini::updateConfirm() {
    const Decimal q = typed();
    oBtnConf->setEnabled(nRigaRicevuta != 0 && q > Decimal() && q <= remaining(nRigaRicevuta));
}

void EvadiOrdini::MaskEdit1Change(QObject*) { updateConfirm(); }

bool EvadiOrdini::MaskEdit1Exit(QObject*) {
    if (nRigaRicevuta == 0) return true;
    updateConfirm();
    // Only an excessive quantity gives false. Zero or an empty field lets the user leave and
    // merely keeps "Conferma" disabled.
    if (typed() > remaining(nRigaRicevuta)) {
        kit::MSGALERT(kQuantitaEccessiva, kAttenzione, this);
        return false;
    }
    return true;
}

void EvadiOrdini::BtnConfClick(QObject*) {
    if (nRigaRicevuta == 0) return;
    const Decimal q = typed();
    if (!(q > Decimal())) return;
    // The row is passed by record number, so the receipt goes to the row that was double clicked
    // and not to whichever one is current now.
    RiceviRiga(*oDbfRigOrd, *oDbfMagazzi, *oDbfMovime, nRigaRicevuta, q, oDateEdit1->Value().toDate());
    // Comes before DBBrowse1Change, which does nothing while a receipt is open; in the other order
    // the field would go on showing the quantity just received.
    endReceipt();
    oDBBrowse1->Refresh();
    oDBBrowse1->setFocus();
    DBBrowse1Change(oDBBrowse1);
}

void EvadiOrdini::BtnAnnClick(QObject*) {
    endReceipt();
    oDBBrowse1->setFocus();
    DBBrowse1Change(oDBBrowse1);
}

// Returns the window to browsing and touches no table, since until "Conferma" a receipt exists
// only in nRigaRicevuta and the input fields. It leaves the typed quantity in place; callers
// refresh it through DBBrowse1Change once nRigaRicevuta is 0.
void EvadiOrdini::endReceipt() {
    nRigaRicevuta = 0;
    oBtnConf->setEnabled(false);
    oBtnAnn->setEnabled(false);
    oMaskEdit1->setEnabled(false);
    oDateEdit1->setEnabled(false);
}

// ---------------------------------------------------------------- the prints

common::PrintRequest EvadiOrdini::StampaStato(bool tutti) {
    common::PrintRequest p = tutti ? common::FormPrint(this, QStringLiteral("Inevasi2"), QStringLiteral("InevasiTutti"))
                                   : common::FormPrint(this, QStringLiteral("Inevasi3"), QStringLiteral("InevasiUno"));
    p.design = lDesignRep;
    const QString fornitore = oCombobox1->currentText();
    const QString filtro = QString::fromUtf8(kFiltriTesto[std::max(0, oRadioMenu1->checkedId())]);
    // Supplier and filter text are copied in, but the rows are read through `this` when the
    // callback and the report run. The window must outlive the request, and the scope must stay as
    // it is until printing ends.
    p.prepare = [this, fornitore, filtro](report::Report& rep) {
        rep.addDataSets(this);
        rep.setDataSet(QStringLiteral("RIGHE"), oDbfRigOrd);
        rep.setVariable(QStringLiteral("FORNITORE"), fornitore);
        rep.setVariable(QStringLiteral("FILTRO"), filtro);
        return true;
    };
    return p;
}

void EvadiOrdini::MenuStampaItem1Click(QObject*) {
    if (!oDbfRigOrd->lOpen() || oDbfRigOrd->IsEmpty()) {
        kit::MSGINFO(kNessunDato, {}, this);
        return;
    }
    // Prints what the grid shows: the scope, the radio filter and the bar filter are left as they
    // stand.
    common::PrintReport(StampaStato(false));
    oDbfRigOrd->GoTop();
    oCombobox1->setFocus();
}

void EvadiOrdini::MenuStampaItem2Click(QObject*) {
    if (!oDbfRigOrd->lOpen()) return;
    endReceipt();
    // Only the supplier scope is lifted, so the state filter still applies and the print covers
    // all suppliers' rows in that state. Whether or not anything is printed, limitRows() below
    // brings the scope back.
    oDbfRigOrd->ClearScope();
    oDbfRigOrd->GoTop();
    if (oDbfRigOrd->Eof())
        kit::MSGINFO(kNessunDato, {}, this);
    else
        common::PrintReport(StampaStato(true));
    limitRows();
    oCombobox1->setFocus();
}

}  // namespace purchasing
