/*
 * Builds a form of three tabs and uses one index, 0 to 2, for a tab's table, grid and buttons, so
 * the same handlers serve the three of them. The constructor creates widgets and data sets;
 * FormInitialize opens the tables and joins them to the grids, and FormClose closes them. "Nuovo"
 * stores a blank row at once and keeps its number in rigaNuova_. When a cell's edit ends, a posted
 * message reaches CellaModificata, which deletes that row if it is still blank.
 */
#include "staff/dotaz.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/messages.h"
#include "staff/dipendenti.h"

namespace staff {

namespace {

struct Pagina {
    const char* titolo;
    const char* colonna;
};
const Pagina kPagine[3] = {
    {"Attrezzi e utensili", "Tipologia attrezzo"},
    {"D.P.I.", "Tipologia DPI"},
    {"Strumenti", "Tipologia strumento"},
};

}  // namespace

// The tab number goes into the "pagina" property of the grid and the buttons, so that Pagina can
// tell a handler which tab its sender belongs to. The tables stay closed until FormInitialize.
Dotaz::Dotaz(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Dotaz"));
    setWindowTitle(QStringLiteral("Gestione Tabelle Dotazioni"));
    resize(560, 420);
    kit::CentreOnScreen(this);

    oNtxTracciati = new kit::TNtxDataSource(this, QStringLiteral("Tracciati"));
    auto* v = new QVBoxLayout(this);
    oFolder = new QTabWidget(this);
    oFolder->setObjectName(QStringLiteral("oFolder"));
    v->addWidget(oFolder);
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        const TipoDotazione& tipo = Tipo(static_cast<Dotazione>(i));
        oDbfDot[k] = new kit::TDbfDataSet(this, oNtxTracciati, tipo.kit);
        oDbfDot[k]->setObjectName(QStringLiteral("oDbf") + tipo.kit.section(QLatin1Char('.'), 0, 0));
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        auto* grid = new kit::TDBBrowse(page);
        grid->setObjectName(QStringLiteral("oBrowse%1").arg(i + 1));
        grid->setProperty("pagina", i);
        grid->setProperty("kitOwnEnter", true);
        pv->addWidget(grid, 1);
        auto* buttons = new QHBoxLayout;
        auto button = [&](const QString& caption, const char* name) {
            auto* b = new kit::TButton(caption, page);
            b->setObjectName(QString::fromLatin1(name) + QString::number(i + 1));
            b->setProperty("pagina", i);
            b->setMinimumWidth(90);
            buttons->addWidget(b);
            return b;
        };
        oBtnNuovo[k] = button(QStringLiteral("Nuovo"), "oBtnNuovo");
        oBtnCancella[k] = button(QStringLiteral("Cancella"), "oBtnCancella");
        oBtnModifica[k] = button(QStringLiteral("Modifica"), "oBtnModifica");
        buttons->addStretch();
        pv->addLayout(buttons);
        oFolder->addTab(page, QString::fromUtf8(kPagine[i].titolo));
        oBrowse[k] = grid;

        KIT_BIND(oBtnNuovo[k], OnClick, BtnNuovoClick);
        KIT_BIND(oBtnCancella[k], OnClick, BtnCancellaClick);
        KIT_BIND(oBtnModifica[k], OnClick, BtnModificaClick);
        // The tab's buttons are off while a cell is being edited, so no row is added or deleted
        // under an open editor.
        connect(grid, &kit::TDBBrowse::CellEditStart, this, [this, i] { pulsanti(i, false); });
        connect(grid, &kit::TDBBrowse::CellEditEnd, this, [this, i] {
            pulsanti(i, true);
            // Posted, not called, so that CellaModificata runs after the grid has finished this
            // edit and, on Tab, opened the next cell; its IsEditingCell test relies on that.
            PostMessage(kit::WM_PRIVATE, i);
        });
    }
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, CellaModificata);
}

Dotaz::~Dotaz() = default;

int Dotaz::Pagina(QObject* sender) { return sender ? sender->property("pagina").toInt() : 0; }

bool Dotaz::FormInitialize(QObject*) {
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        kit::TDbfDataSet* d = oDbfDot[k];
        d->lShared = true;
        d->lKeyExact = true;
        const TipoDotazione& tipo = Tipo(static_cast<Dotazione>(i));
        if (!kit::OpenOrWarn(d, this)) {
            // A table that can't be opened leaves its tab without columns and with its buttons
            // off; the loop goes on to the other tabs and the form still opens.
            pulsanti(i, false);
            continue;
        }
        oBrowse[k]->AddColumn(QString::fromUtf8(kPagine[i].colonna), tipo.descrizione, {}, 360);
        oBrowse[k]->AddColumn(QStringLiteral("Quantità"), tipo.quantita, {}, 90);
        oBrowse[k]->SetColumnEditable(0);
        oBrowse[k]->SetColumnEditable(1);
        oBrowse[k]->horizontalHeader()->setStretchLastSection(true);
        oBrowse[k]->setDataSet(d);
        d->GoTop();
    }
    oFolder->setCurrentIndex(0);
    oBrowse[0]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Dotaz::FormClose(QObject*) {
    for (kit::TDbfDataSet* d : oDbfDot) d->setOpen(false);
    return true;
}

// A tab whose table is closed stays disabled even when `on` is true.
void Dotaz::pulsanti(int pagina, bool on) {
    const auto k = static_cast<size_t>(pagina);
    on = on && oDbfDot[k]->lOpen();
    for (kit::TButton* b : {oBtnNuovo[k], oBtnCancella[k], oBtnModifica[k]}) b->setEnabled(on);
}

void Dotaz::BtnNuovoClick(QObject* sender) {
    const int p = Pagina(sender);
    const auto k = static_cast<size_t>(p);
    kit::TDbfDataSet* d = oDbfDot[k];
    if (!d->lOpen() || oBrowse[k]->IsEditingCell()) return;
    // Appended at once, as the grid edits only stored rows; taken away again
    // when left before anything is typed in it.
    if (!d->AddNew()) return;
    if (!d->Update()) {
        d->Cancel();
        return;
    }
    rigaNuova_[k] = d->RecNo();
    oBrowse[k]->Refresh();
    d->GoBottom();
    const int row = oBrowse[k]->browseModel()->rowOf(rigaNuova_[k]);
    if (row >= 0) oBrowse[k]->setCurrentIndex(oBrowse[k]->browseModel()->index(row, 0));
    oBrowse[k]->setFocus(Qt::OtherFocusReason);
    oBrowse[k]->EditCell(0);
}

void Dotaz::BtnCancellaClick(QObject* sender) {
    const auto k = static_cast<size_t>(Pagina(sender));
    kit::TDbfDataSet* d = oDbfDot[k];
    if (!d->lOpen() || d->Eof() || oBrowse[k]->RowCount() == 0) return;
    // Forgotten before the delete, so a message still in the queue finds 0 and doesn't try to
    // delete the row a second time.
    if (d->RecNo() == rigaNuova_[k]) rigaNuova_[k] = 0;
    d->Delete();
    oBrowse[k]->Refresh();
    d->GoTop();
    oBrowse[k]->setFocus(Qt::OtherFocusReason);
}

void Dotaz::BtnModificaClick(QObject* sender) {
    const auto k = static_cast<size_t>(Pagina(sender));
    if (!oDbfDot[k]->lOpen() || oBrowse[k]->RowCount() == 0) return;
    oBrowse[k]->setFocus(Qt::OtherFocusReason);
    oBrowse[k]->EditCell(0);
}

void Dotaz::CellaModificata(QObject*, qint64 wParam, qint64) {
    const auto k = static_cast<size_t>(wParam);
    // A negative wParam becomes a huge size_t and is caught by the same k >= 3 test. 0 in
    // rigaNuova_ means no new row is pending, as when an older row was edited.
    if (k >= 3 || rigaNuova_[k] == 0) return;
    kit::TDbfDataSet* d = oDbfDot[k];
    if (oBrowse[k]->IsEditingCell()) return;  // Tab went on to the next cell of the row
    const uint32_t nuova = rigaNuova_[k];
    // Cleared whatever the row holds: from here on it is an ordinary row, and blanking it later
    // won't delete it.
    rigaNuova_[k] = 0;
    const TipoDotazione& tipo = Tipo(static_cast<Dotazione>(k));
    const QVariant descr = d->GetAt(nuova, tipo.descrizione);
    const QVariant qta = d->GetAt(nuova, tipo.quantita);
    // Both parts must be blank: spaces with quantity 0 go, but an empty description with quantity
    // 3 stays, and so does a description with quantity 0.
    const bool vuota = descr.toString().trimmed().isEmpty() && qta.value<xbase::Decimal>() == xbase::Decimal();
    if (!vuota) return;
    // Left blank, it would be issued to every employee as an item.
    if (d->RecNo() != nuova && !d->GoTo(nuova)) return;
    d->Delete();
    oBrowse[k]->Refresh();
}

}  // namespace staff
