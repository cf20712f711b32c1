/*
 * Shows the material requests in an upper grid, coloured by how much of each was fulfilled, with
 * the fulfilment movements of the selected request below. The constructor opens both tables and
 * builds the grids, while FormInitialize() ties them together by request number. From then on a
 * move in the upper grid changes which movements belong to the lower one, and DBBrowse1Change()
 * redraws it. Colours come from ColoreArchivio(), which looks only at the requested and the
 * fulfilled quantity.
 */
#include "purchasing/archivio_richieste.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "purchasing/evasione.h"

namespace purchasing {

namespace {


// Each legend caption is coloured from a RowState, the same type ColoreArchivio() returns for the
// rows, so a change to its colours has to be matched in the captions.
QLabel* legenda(const QString& text, kit::RowState s, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(ColoreTesto(s).name()));
    return l;
}

}  // namespace

kit::RowState ColoreArchivio(const xbase::Decimal& richiesta, const xbase::Decimal& evasa) {
    // This test comes first, so a request with nothing fulfilled is red even when its requested
    // quantity is zero too.
    if (evasa.isZero()) return kit::RowState::Red;
    // With 10 requested, 4 fulfilled leaves 6 and gives blue; 10 leaves 0 and gives green, and so
    // does 12, as a negative remainder is not above zero.
    return richiesta - evasa > xbase::Decimal() ? kit::RowState::Blue : kit::RowState::Green;
}

ArchivioRichieste::ArchivioRichieste(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ArchivioRichieste"));
    setWindowTitle(QStringLiteral("Archivio cronologico richieste"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDBFRicMat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RICMAT.DBF"));
    oDbfMovime = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("MOVIME.DBF"));
    oDBFRicMat->setObjectName(QStringLiteral("oDBFRicMat"));
    oDbfMovime->setObjectName(QStringLiteral("oDbfMovime"));
    oDBFRicMat->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CODICE_RI"));
        d->CreateOrder(QStringLiteral("NUMERO_RI"));
        // Order 2 is NUMERO_RI, the second one created, so the list opens by request number.
        // Swapping the two CreateOrder() calls would open it by article code.
        d->SetOrder(2);
        d->GoTop();
    };
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        // Movements are ordered by the request number they carry, which is the value the link made
        // in FormInitialize() looks for.
        d->CreateOrder(QStringLiteral("N_RICH_SC"));
        // Fulfilments only: a supplier order's receipt ("AC") may carry the same number.
        d->SetFilter(QStringLiteral("N_RICH_SC <> 0 .AND. STATO == ?"), {QStringLiteral("SF")});
    };
    // Runs once both handlers are assigned, because create() relies on them to open the tables.
    // The key setting and the parent for alerts are also in place by then.
    for (kit::TDbfDataSet* d : {oDBFRicMat, oDbfMovime}) {
        d->lKeyExact = true;
        d->setAlertParent(this);
        d->create();
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Elenco richieste"), this));
    top->addStretch();
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    top->addWidget(oCheckbox1);
    root->addLayout(top);

    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("N. Richiesta"), QStringLiteral("NUMERO_RI"), {}, 80);
    oDBBrowse1->AddColumn(QStringLiteral("Codice articolo"), QStringLiteral("CODICE_RI"), {}, 110);
    oDBBrowse1->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_RI"), {}, 230);
    oDBBrowse1->AddColumn(QStringLiteral("Nominativo cliente"), QStringLiteral("CLIENTE_RI"), {}, 160);
    oDBBrowse1->AddColumn(QStringLiteral("Nominativo richiedente"), QStringLiteral("NOMINA_RI"), {}, 140);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà richiesta"), QStringLiteral("QTA_RICHI"), kit::PIC_QTA, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà già evasa"), QStringLiteral("QTA_EVASA"), kit::PIC_QTA, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Data richiesta"), QStringLiteral("DATA_RI"), {}, 85);
    oDBBrowse1->AddColumn(QStringLiteral("Evadere entro"), QStringLiteral("ENTRO_IL"), {}, 85);
    // The row's colour is asked for by record number, so drawing does not depend on which request
    // is selected.
    oDBBrowse1->setRowState([this](uint32_t recno) { return DBBrowse1DrawRow(oDBBrowse1, recno); });
    oDBBrowse1->setDataSet(oDBFRicMat);
    root->addWidget(oDBBrowse1, 3);

    auto* legend = new QHBoxLayout;
    legend->addWidget(legenda(QStringLiteral("Non evasa"), kit::RowState::Red, this));
    legend->addSpacing(20);
    legend->addWidget(legenda(QStringLiteral("Evasa"), kit::RowState::Green, this));
    legend->addSpacing(20);
    legend->addWidget(legenda(QStringLiteral("Evasa parzialmente"), kit::RowState::Blue, this));
    legend->addStretch();
    root->addLayout(legend);

    root->addWidget(new QLabel(QStringLiteral("Riferimenti richieste evase"), this));
    oDBBrowse2 = new kit::TDBBrowse(this);
    oDBBrowse2->setObjectName(QStringLiteral("oDBBrowse2"));
    // The lower grid is for reading only the movements of the request above: its columns cannot be
    // sorted by the user, and with NoSelection no row of it can be selected.
    oDBBrowse2->setSortable(false);
    oDBBrowse2->verticalHeader()->hide();
    oDBBrowse2->setSelectionMode(QAbstractItemView::NoSelection);
    oDBBrowse2->AddColumn(QStringLiteral("N. Richiesta"), QStringLiteral("N_RICH_SC"), {}, 80);
    oDBBrowse2->AddColumn(QStringLiteral("Codice articolo"), QStringLiteral("CODICE_SC"), {}, 110);
    oDBBrowse2->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_SC"), {}, 200);
    oDBBrowse2->AddColumn(QStringLiteral("Q.tà evasa"), QStringLiteral("QTA_SC"), kit::PIC_QTA_MOVIMENTO, 80);
    oDBBrowse2->AddColumn(QStringLiteral("Prezzo unitario"), QStringLiteral("PREZZO"), kit::PIC_PREZZO, 110);
    oDBBrowse2->AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"),
                          QStringLiteral("@E 999,999,999,999,999.99999"), 130);
    oDBBrowse2->AddColumn(QStringLiteral("Nominativo cliente"), QStringLiteral("CLIENTE_SC"), {}, 150);
    oDBBrowse2->AddColumn(QStringLiteral("Data movimento"), QStringLiteral("DATA_SC"), {}, 85);
    oDBBrowse2->AddColumn(QStringLiteral("Operatore "), QStringLiteral("OPER_SC"), {}, 70);
    oDBBrowse2->AddColumn(QStringLiteral("STATO"), QStringLiteral("STATO"), {}, 50);
    oDBBrowse2->AddColumn(QStringLiteral("DATA_DDT"), QStringLiteral("DATA_DDT"), {}, 85);
    oDBBrowse2->AddColumn(QStringLiteral("N_DDT"), QStringLiteral("N_DDT"), {}, 70);
    oDBBrowse2->setDataSet(oDbfMovime);
    root->addWidget(oDBBrowse2, 2);

    KIT_BIND(this, OnInitialize, FormInitialize);
    connect(oDBBrowse1, &kit::TDBBrowse::Change, this, [this] { DBBrowse1Change(oDBBrowse1); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
}

ArchivioRichieste::~ArchivioRichieste() = default;

// The tables are linked here and only if both opened; otherwise the form still comes up, without
// the lower grid following the upper one.
bool ArchivioRichieste::FormInitialize(QObject*) {
    resize(1150, 650);
    kit::CentreOnScreen(this);
    // The lower grid follows the request of the upper one's row: every
    // fulfilment of the whole request.
    if (oDBFRicMat->lOpen() && oDbfMovime->lOpen()) oDBFRicMat->AddDetail(oDbfMovime, QStringLiteral("NUMERO_RI"));
    // Called directly because making the link need not raise the grid's Change signal, and the
    // lower grid must already match the first request when the form appears.
    DBBrowse1Change(oDBBrowse1);
    return true;
}

// The link between the datasets picks the movements, so all that is left to do here is to redraw
// the grid.
void ArchivioRichieste::DBBrowse1Change(QObject*) { oDBBrowse2->Refresh(); }

kit::RowState ArchivioRichieste::DBBrowse1DrawRow(QObject*, uint32_t recno) {
    // Both quantities come from the record being drawn, not from the current one, and the choice
    // of colour stays in ColoreArchivio().
    return ColoreArchivio(oDBFRicMat->GetAt(recno, QStringLiteral("QTA_RICHI")).value<xbase::Decimal>(),
                          oDBFRicMat->GetAt(recno, QStringLiteral("QTA_EVASA")).value<xbase::Decimal>());
}

void ArchivioRichieste::Checkbox1Change(QObject*) {
    // Ticking the box shows the filter bar and applies it to the requests. Clearing it hides the
    // bar and also removes the filter, since otherwise requests would stay hidden with no bar to
    // show why; with no filter set the dataset is left alone.
    const bool on = oCheckbox1->isChecked();
    oDBBrowse1->setFilterBar(on);
    if (on)
        oDBBrowse1->applyFilterBar();
    else if (!oDBFRicMat->BarFilter().text.empty())
        oDBFRicMat->SetBarFilter({});
}

}  // namespace purchasing
