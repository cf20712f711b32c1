/*
 * Builds and runs the window that lists under-stock articles, with a read-only card for the
 * current one and a printed list. The constructor opens the tables and puts the under-stock filter
 * on oDbfMagazzi, the data set that the grid, the card, the emptiness checks and the print share.
 * Each change of record passes through DBBrwMagazziChange, which recomputes the quantity to order.
 * Printing walks the same data set and copies article and supplier values into rows for the
 * report. FormInitialize enables printing only when there are articles; otherwise a message posted
 * on show closes the window.
 */
#include "purchasing/sottoscorta_form.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "purchasing/sottoscorta.h"
#include "report/data.h"
#include "report/report.h"
#include "warehouse/stock.h"

namespace purchasing {

using xbase::Decimal;

namespace {

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The print uses this list twice, for the column names and for the values of each row, so its
// order has to be the same in both. A field added here reaches the report without further change.
const QStringList kCampiArticolo = {QStringLiteral("CODICE"),    QStringLiteral("CODICE_FO"), QStringLiteral("DESCRI"),
                                    QStringLiteral("FORNITO"),   QStringLiteral("POSIZIONE"), QStringLiteral("QTA_DISP"),
                                    QStringLiteral("QTA_PRENO"), QStringLiteral("ORDINATO"),  QStringLiteral("SCORTA"),
                                    QStringLiteral("MINORD"),    QStringLiteral("PREZZO_A"),  QStringLiteral("PREZZO_L")};

// Reads the four quantities by record number through a const data set, so both the card and the
// print can ask for a record's figure without moving to it. A value that does not convert to
// Decimal counts as a default Decimal.
Decimal daOrdinare(const kit::TDbfDataSet* m, uint32_t recno) {
    auto n = [&](const char* f) { return m->GetAt(recno, QString::fromLatin1(f)).value<Decimal>(); };
    return warehouse::QuantityToOrder(n("SCORTA"), n("QTA_DISP"), n("QTA_PRENO"), n("ORDINATO"));
}

}  // namespace

Ordini::Ordini(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Ordini"));
    setWindowTitle(QStringLiteral("Materiali sotto scorta"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxOrdini = new kit::TNtxDataSource(this, QStringLiteral("Ordini"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfFornito = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfAzienda = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RAGIONE.DBF"));
    oDbfElenOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("ElenOrd.dbf"));
    oDbfRigOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("RigOrd.dbf"));
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    // The handlers are assigned before the create() loop further down, which has to come after
    // them for the orders and the filter to be set up.
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        // A table that did not open gets no order and no filter; later code tests lOpen() before
        // it reads the articles.
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("FORNITO"));
        d->CreateOrder(QStringLiteral("CODICE_FO"));
        // Order 1 is FORNITO, the first one created above. StampaElenco and MenuStampaItem1Click
        // select it by the same number, so creating another order before it would change the
        // sequence of the printed list.
        d->SetOrder(1);
        // From here on an empty data set means that no article is under stock, which is how
        // FormInitialize and FormMessage read it.
        d->SetFilter(FiltroSottoScorta());
    };
    oDbfFornito->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
    };
    oDbfElenOrd->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("N_ORDINE"));
    };
    for (kit::TDbfDataSet* d : {oDbfAzienda, oDbfRigOrd, oDbfServizio})
        d->OnCreate = [this](kit::TDbfDataSet* ds) { kit::OpenOrWarn(ds, this); };
    for (kit::TDbfDataSet* d : {oDbfMagazzi, oDbfFornito, oDbfAzienda, oDbfElenOrd, oDbfRigOrd, oDbfServizio}) {
        d->setAlertParent(this);
        d->create();
    }
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfFornito->setObjectName(QStringLiteral("oDbfFornito"));
    oDbfAzienda->setObjectName(QStringLiteral("oDbfAzienda"));
    oDbfElenOrd->setObjectName(QStringLiteral("oDbfElenOrd"));
    oDbfRigOrd->setObjectName(QStringLiteral("oDbfRigOrd"));
    oDbfServizio->setObjectName(QStringLiteral("oDbfServizio"));

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 3);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    left->addWidget(oCheckbox1);
    oDBBrwMagazzi = new kit::TDBBrowse(this);
    oDBBrwMagazzi->setObjectName(QStringLiteral("oDBBrwMagazzi"));
    oDBBrwMagazzi->AddColumn(QStringLiteral("Codice articolo\nfornitore"), QStringLiteral("CODICE_FO"), {}, 130);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Codice articolo\ninterno"), QStringLiteral("CODICE"), {}, 130);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Descrizione\nArticolo"), QStringLiteral("DESCRI"), {}, 300);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {}, 200);
    // The grid asks for the state of a row by record number, so the handler must use that number
    // and not the current record.
    oDBBrwMagazzi->setRowState([this](uint32_t recno) { return DBBrwMagazziDrawRow(oDBBrwMagazzi, recno); });
    oDBBrwMagazzi->setDataSet(oDbfMagazzi);
    left->addWidget(oDBBrwMagazzi, 1);
    auto* buttons = new QHBoxLayout;
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa"), this);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oBtnStampa->setMinimumSize(110, 28);
    oMenuStampaItem1 = oBtnStampa->AddItem(QStringLiteral("Elenco articoli da ordinare"), QStringLiteral("oMenuStampaItem1"));
    oMenuStampaItem2 = oBtnStampa->AddItem(QStringLiteral("Genera ordini"), QStringLiteral("oMenuStampaItem2"));
    buttons->addWidget(oBtnStampa);
    buttons->addStretch();
    left->addLayout(buttons);

    oGrpScheda = new QGroupBox(QStringLiteral("Scheda prodotto"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* card = new QGridLayout(oGrpScheda);
    int row = 0;
    // Adds one caption and its editor to the card. It captures row by reference: the caption is
    // placed at the current row and the editor's call then advances it, so the order of the calls
    // below is the order on screen. An empty picture gives a plain edit, otherwise a masked one;
    // the cast gives both branches of the conditional a common pointer type.
    auto field = [&](const QString& caption, const QString& f, const QString& picture) {
        kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(oGrpScheda, oDbfMagazzi, f))
                                          : new kit::TDBMaskEdit(oGrpScheda, oDbfMagazzi, f, picture);
        e->setAlwaysReadOnly(true);
        e->setObjectName(QStringLiteral("oDBEdit") + f);
        card->addWidget(label(caption, oGrpScheda), row, 0);
        card->addWidget(e, row++, 1);
    };
    field(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {});
    field(QStringLiteral("Codice articolo interno"), QStringLiteral("CODICE"), {});
    field(QStringLiteral("Codice articolo fornitore"), QStringLiteral("CODICE_FO"), {});
    field(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI"), {});
    field(QStringLiteral("Posizione"), QStringLiteral("POSIZIONE"), {});
    field(QStringLiteral("Prezzo Listino"), QStringLiteral("PREZZO_L"), kit::PIC_PREZZO);
    field(QStringLiteral("Prezzo Acquisto"), QStringLiteral("PREZZO_A"), kit::PIC_PREZZO);
    field(QStringLiteral("Q.tà disponibile"), QStringLiteral("QTA_DISP"), kit::PIC_QTA);
    field(QStringLiteral("Q.tà prenotata"), QStringLiteral("QTA_PRENO"), kit::PIC_QTA);
    field(QStringLiteral("Valore a magazzino"), QStringLiteral("VALORE"), QStringLiteral("@E 99,999,999,999,999.99999"));
    // This quantity is computed, not stored in a field, so the edit is not bound to the data set
    // and shows only what DBBrwMagazziChange puts in it.
    oEdtDaOrdinare = new kit::TMaskEdit(oGrpScheda, kit::PIC_QTA_DA_ORDINARE);
    oEdtDaOrdinare->setObjectName(QStringLiteral("oEdtDaOrdinare"));
    oEdtDaOrdinare->setAlwaysReadOnly(true);
    card->addWidget(label(QStringLiteral("Q.tà da ordinare"), oGrpScheda), row, 0);
    card->addWidget(oEdtDaOrdinare, row++, 1);
    field(QStringLiteral("Q.tà ordinata"), QStringLiteral("ORDINATO"), QStringLiteral("@E 999,999"));
    field(QStringLiteral("Minimo Ordinabile : "), QStringLiteral("MINORD"), QStringLiteral("@E 99999"));
    field(QStringLiteral("Scorta Minima :"), QStringLiteral("SCORTA"), QStringLiteral("@E 99999"));
    // row is now 14, one past the last used row (0 to 13), so this empty row takes the spare
    // height and the fields stay together at the top.
    card->setRowStretch(row, 1);
    card->setColumnStretch(1, 1);
    root->addWidget(oGrpScheda, 2);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnShow, FormShow);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, FormMessage);
    // The bound edits have their field, but the computed quantity needs this connection to follow
    // the current record.
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrwMagazziChange(oDBBrwMagazzi); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    connect(oMenuStampaItem1, &QAction::triggered, this, [this] { MenuStampaItem1Click(oMenuStampaItem1); });
    connect(oMenuStampaItem2, &QAction::triggered, this, [this] { MenuStampaItem2Click(oMenuStampaItem2); });
}

Ordini::~Ordini() = default;

bool Ordini::FormInitialize(QObject*) {
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    resize(1150, 640);
    kit::CentreOnScreen(this);
    // Printing starts disabled and is enabled below only when an article is found; the card stays
    // disabled, as it is for display only.
    oGrpScheda->setEnabled(false);
    oBtnStampa->setEnabled(false);
    // lOpen() is tested first so that a table that failed to open is not asked whether it is
    // empty.
    if (oDbfMagazzi->lOpen() && !oDbfMagazzi->IsEmpty()) {
        oDbfMagazzi->GoTop();
        // Called directly so that the quantity to order is right for the first article even if
        // GoTop did not report a change of record.
        DBBrwMagazziChange(oDBBrwMagazzi);
        oBtnStampa->setEnabled(true);
    }
    return true;
}

// The form closes once it is on screen, after the show has finished.
void Ordini::FormShow(QObject*) { PostMessage(kit::WM_PRIVATE); }

// Runs from the message FormShow posts. With articles present it does nothing; with none, or with
// the table closed, it tells the user and closes the form with mrCancel.
void Ordini::FormMessage(QObject*, qint64, qint64) {
    if (oDbfMagazzi->lOpen() && !oDbfMagazzi->IsEmpty()) return;
    kit::MSGINFO(QStringLiteral("Non risulta alcun articolo da ordinare"), {}, this);
    Close(kit::mrCancel);
}

void Ordini::DBBrwMagazziChange(QObject*) {
    // At the end of the data there is no record to compute from, so a default Decimal replaces the
    // figure of the article shown before.
    const bool any = oDbfMagazzi->lOpen() && !oDbfMagazzi->Eof();
    oEdtDaOrdinare->setValue(QVariant::fromValue(any ? daOrdinare(oDbfMagazzi, oDbfMagazzi->RecNo()) : Decimal()));
}

kit::RowState Ordini::DBBrwMagazziDrawRow(QObject*, uint32_t recno) {
    // Only the available quantity counts, not reservations or orders: 0.5 in stock is green even
    // if 3 are reserved, while 0 or a negative quantity is red.
    return oDbfMagazzi->GetAt(recno, QStringLiteral("QTA_DISP")).value<Decimal>() > Decimal() ? kit::RowState::Green
                                                                                            : kit::RowState::Red;
}

void Ordini::Checkbox1Change(QObject*) {
    const bool on = oCheckbox1->isChecked();
    oDBBrwMagazzi->setFilterBar(on);
    // Switching the bar on applies what it already holds. Switching it off clears the data set's
    // bar filter only if there is one, which avoids a needless reset.
    if (on)
        oDBBrwMagazzi->applyFilterBar();
    else if (!oDbfMagazzi->BarFilter().text.empty())
        oDbfMagazzi->SetBarFilter({});
}

// Returns a request whose prepare step gathers the data when it is called, not here. The step
// captures this form, so the form must outlive the request.
common::PrintRequest Ordini::StampaElenco() {
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("ElencoOrd1"), QStringLiteral("ElencoOrd"));
    p.design = lDesignRep;
    p.prepare = [this](report::Report& rep) {
        // Each article with its own supplier's record beside it: blank when
        // its supplier is not in the register, never the one before.
        QStringList fields = kCampiArticolo;
        // Names and values are matched by position: 12 article fields, DAORDINARE, 12 supplier
        // fields and FORN_TEL make 26 names, and each row below must append 26 values in that same
        // order.
        fields << QStringLiteral("DAORDINARE");
        for (const QString& f : CampiFornitore()) fields << QStringLiteral("FORN_") + f;
        // The telephone is offered under a second name besides FORN_TEL_AN, and the row repeats
        // its value at the end to match.
        fields << QStringLiteral("FORN_TEL");
        std::vector<QVariantList> rows;
        // The scan changes both order and position, so the state is saved first and restored once
        // all rows are copied.
        const kit::DataSetSnapshot s = oDbfMagazzi->SaveState();
        oDbfMagazzi->SetOrder(1);
        for (oDbfMagazzi->GoTop(); !oDbfMagazzi->Eof(); oDbfMagazzi->Skip()) {
            QVariantList r;
            for (const QString& f : kCampiArticolo) r << oDbfMagazzi->Get(f);
            r << QVariant::fromValue(daOrdinare(oDbfMagazzi, oDbfMagazzi->RecNo()));
            const QVariantList forn = DatiFornitore(*oDbfFornito, oDbfMagazzi->Text(QStringLiteral("FORNITO")));
            // Appends the supplier's values one by one, not as a single nested list. DatiFornitore
            // returns all 12 even when no supplier is found, which keeps the columns aligned and
            // makes the index of TEL_AN, 7, valid in the next line.
            r << forn;
            r << forn.at(CampiFornitore().indexOf(QStringLiteral("TEL_AN")));
            rows.push_back(r);
        }
        oDbfMagazzi->RestoreState(s);
        rep.addDataSets(this);
        rep.setUserDataSet(QStringLiteral("ARTICOLI"), report::arrayDataSet(fields, std::move(rows)));
        // The company name stays empty when its table is closed or has no record, and the report
        // still gets the variable.
        QString ditta;
        if (oDbfAzienda->lOpen()) {
            oDbfAzienda->GoTop();
            if (!oDbfAzienda->Eof()) ditta = kit::TrimRight(oDbfAzienda->Text(QStringLiteral("DITTA_PERS")));
        }
        rep.setVariable(QStringLiteral("DITTA"), ditta);
        return true;
    };
    return p;
}

void Ordini::MenuStampaItem1Click(QObject*) {
    if (!oDbfMagazzi->lOpen()) return;
    oDbfMagazzi->SetOrder(1);
    common::PrintReport(StampaElenco());
    oDBBrwMagazzi->setEnabled(true);
    // After printing, the list goes back to its first article, whatever position the print
    // restored.
    oDbfMagazzi->GoTop();
    oDBBrwMagazzi->setFocus();
}

void Ordini::MenuStampaItem2Click(QObject*) {
    kit::MSGINFO(QStringLiteral("Procedura ancora da sviluppare"), {}, this);
}

}  // namespace purchasing
