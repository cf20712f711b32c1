/*
 * Shows invoice headers in an upper grid and, below it, the rows and instalments of the invoice
 * under the cursor, and turns collected amounts typed on instalments into header totals. The
 * constructor opens four tables with their orders and wires the grids. A move in the upper grid
 * runs scopeToInvoice, which narrows the other three tables by the header's N_FATT and COD_DEST.
 * An edited amount goes through a posted message to AggiornaPagamenti, which rewrites the current
 * header, and then AggiornaTotali sums the filtered headers into the footer. The header table's
 * cursor is the shared state, so it must still stand on the edited invoice when the message
 * arrives.
 */
#include "salesdocs/scadenzario.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/browsefooter.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "salesdocs/scadenze.h"

namespace salesdocs {

namespace {

// Text colours for the collection state: red for nothing collected, green for the exact total,
// blue for anything else. Yellow is a row background, used for overdue instalments.
const QColor kRosso(200, 0, 0);
const QColor kVerde(0, 128, 0);
const QColor kBlu(0, 0, 200);
const QColor kGiallo(255, 255, 0);

QColor textColour(StatoIncasso s) {
    switch (s) {
        case StatoIncasso::Nulla: return kRosso;
        case StatoIncasso::Tutto: return kVerde;
        case StatoIncasso::Parte: return kBlu;
    }
    // An invalid QColor, reached for a value outside the three states.
    return {};
}

// A variant that does not convert to a Decimal counts as zero, so the callers can add and compare
// cells without testing them first.
xbase::Decimal num(const QVariant& v) { return v.canConvert<xbase::Decimal>() ? v.value<xbase::Decimal>() : xbase::Decimal(); }

}  // namespace


// The order matters here: the OnCreate handlers are assigned before create() is called on the data
// sets, and the grids are given their data sets after that. The signals are connected last, when
// the widgets their handlers use already exist.
ScadenzarioFatture::ScadenzarioFatture(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ScadenzarioFatture"));
    setWindowTitle(QStringLiteral("Scadenzario ns. fatture"));
    kit::CentreOnScreen(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(956, 748);

    // --- data
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfDdtdli = new kit::TDbfDataSet(this, oNtxDdt, QStringLiteral("Ddtdli.dbf"));
    oDbfDdtdli->setObjectName(QStringLiteral("oDbfDdtdli"));
    oDbfDdtdli->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("N_FATT"));
        // Headers with N_FATT of zero or less stay out of the grid and therefore out of the footer
        // sums. It also leaves -1 free for scopeToInvoice to use as the number of no invoice.
        d->SetFilter(QStringLiteral("STAMP_FATT = .T. .AND. N_FATT > 0"));
    };
    oDbfRigheDdt = new kit::TDbfDataSet(this, oNtxDdt, QStringLiteral("RigheDdt.dbf"));
    oDbfRigheDdt->setObjectName(QStringLiteral("oDbfRigheDdt"));
    oDbfRigheDdt->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("N_FATT"));
        d->SetFilter(QStringLiteral("N_FATT != 0"));
    };
    oDbfAnagra = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfAnagra->setObjectName(QStringLiteral("oDbfAnagra"));
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        // scopeToInvoice looks partners up by COD_DEST, so this table has to be ordered by partner
        // code.
        d->CreateOrder(QStringLiteral("CODICE_AN"));
        // The whole table is read once, before scopeToInvoice narrows it to a single partner. The
        // name column then draws from aDest and does not depend on that scope. Names changed later
        // do not reach the grid while the form stays open.
        for (d->GoTop(); !d->Eof(); d->Skip())
            aDest.insert(d->Num(QStringLiteral("CODICE_AN")).toLongLong(), d->Text(QStringLiteral("RAGSOC_AN")));
        d->GoTop();
    };
    oDbfScadenze = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Scadenze.Dbf"));
    oDbfScadenze->setObjectName(QStringLiteral("oDbfScadenze"));
    oDbfScadenze->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        // This order makes the invoice number the scope key that scopeToInvoice sets for the
        // instalments.
        d->CreateOrder(QStringLiteral("N_FATT_RA"));
    };
    for (kit::TDbfDataSet* d : {oDbfDdtdli, oDbfRigheDdt, oDbfAnagra, oDbfScadenze}) d->create();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    // --- the invoices
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Elenco fatture"), this);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    top->addWidget(title);
    top->addStretch(1);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva barra filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    top->addWidget(oCheckbox1);
    root->addLayout(top);

    const QString& amount = kit::PIC_IMPORTO_DOC;
    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("Cliente"), [this](uint32_t r) { return DBBrowse1Column11DrawCell(oDBBrowse1, r); }, {}, 140);
    oDBBrowse1->AddColumn(QStringLiteral("N. fattura"), QStringLiteral("N_FATT"), {}, 65);
    oDBBrowse1->AddColumn(QStringLiteral("Data fattura"), QStringLiteral("DATA_FATT"), {}, 75);
    // The column is hidden below but keeps its index, 3, and the kCol constants count it:
    // Imponibile is column 6 with it, and would be 5 if it were removed.
    const int hidden = oDBBrowse1->AddColumn(QStringLiteral("Destinatario"), QStringLiteral("ANA_DEST"), {}, 150);
    oDBBrowse1->AddColumn(QStringLiteral("Oggetto"), QStringLiteral("OGGETTO"), {}, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Note fattura"), QStringLiteral("NOTE_FATT"), {}, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Imponibile"), QStringLiteral("IMPONI_TOT"), amount, 125);
    oDBBrowse1->AddColumn(QStringLiteral("Iva"), QStringLiteral("IMPOSTA"), amount, 125);
    // The total is not read from a field: it is computed per record as IMPOSTA plus IMPONI_TOT,
    // for example 22 + 100 = 122.
    oDBBrowse1->AddColumn(
        QStringLiteral("Totale fattura"),
        [this](uint32_t r) {
            return QVariant::fromValue(num(oDbfDdtdli->GetAt(r, QStringLiteral("IMPOSTA"))) +
                                       num(oDbfDdtdli->GetAt(r, QStringLiteral("IMPONI_TOT"))));
        },
        amount, 125);
    oDBBrowse1->AddColumn(QStringLiteral("Totale incassato"), QStringLiteral("INCASSATO"), amount, 125);
    oDBBrowse1->AddColumn(QStringLiteral("Totale da incassare"), QStringLiteral("INCASSARE"), amount, 125);
    oDBBrowse1->setRowColors([this](uint32_t r) { return DBBrowse1DrawRow(oDBBrowse1, r); });
    oDBBrowse1->setDataSet(oDbfDdtdli);
    oDBBrowse1->setColumnHidden(hidden, true);
    root->addWidget(oDBBrowse1, 3);
    oFooter = new kit::TBrowseFooter(oDBBrowse1, this);
    root->addWidget(oFooter);

    // --- the current invoice
    auto* info = new QHBoxLayout;
    oLblFattura = new QLabel(this);
    oLblFattura->setObjectName(QStringLiteral("oLblFattura"));
    oLblFattura->setStyleSheet(QStringLiteral("font-weight:bold;color:#1f3a5f;"));
    info->addWidget(oLblFattura);
    info->addSpacing(20);
    info->addWidget(new QLabel(QStringLiteral("Modalità di pagamento:"), this));
    oLblPagamento = new QLabel(this);
    oLblPagamento->setObjectName(QStringLiteral("oLblPagamento"));
    info->addWidget(oLblPagamento);
    info->addSpacing(20);
    info->addWidget(new QLabel(QStringLiteral("Destinatario:"), this));
    oLblDestinatario = new QLabel(this);
    oLblDestinatario->setObjectName(QStringLiteral("oLblDestinatario"));
    info->addWidget(oLblDestinatario);
    info->addStretch(1);
    root->addLayout(info);

    auto* bottom = new QHBoxLayout;
    oDBBrowse2 = new kit::TDBBrowse(this);
    oDBBrowse2->setObjectName(QStringLiteral("oDBBrowse2"));
    oDBBrowse2->AddColumn(QStringLiteral("N. riga fattura"), QStringLiteral("N_RIGAFATT"), {}, 90);
    oDBBrowse2->AddColumn(QStringLiteral("Codice articolo"), QStringLiteral("CODICE_DOC"), {}, 100);
    oDBBrowse2->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_DOC"), {}, 150);
    oDBBrowse2->AddColumn(QStringLiteral("U.M."), QStringLiteral("UM_DOC"), {}, 40);
    oDBBrowse2->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_DOC"), kit::PIC_QTA, 80);
    oDBBrowse2->setDataSet(oDbfRigheDdt);
    bottom->addWidget(oDBBrowse2, 1);

    oDBBrowse3 = new kit::TDBBrowse(this);
    oDBBrowse3->setObjectName(QStringLiteral("oDBBrowse3"));
    oDBBrowse3->AddColumn(QStringLiteral("N. rata"), QStringLiteral("N_RATA"), {}, 50);
    oDBBrowse3->AddColumn(QStringLiteral("Data scadenza"), QStringLiteral("DATA_RATA"), {}, 80);
    oDBBrowse3->AddColumn(QStringLiteral("Data incasso"), QStringLiteral("DATA_INCAS"), {}, 80);
    oDBBrowse3->AddColumn(QStringLiteral("Note incasso"), QStringLiteral("NOTE_RA"), {}, 90);
    oDBBrowse3->AddColumn(QStringLiteral("Importo rata"), QStringLiteral("IMPORTO_RA"), amount, 120);
    oDBBrowse3->AddColumn(QStringLiteral("Importo incassato"), QStringLiteral("INCASSO_RA"), amount, 120);
    oDBBrowse3->setRowColors([this](uint32_t r) { return DBBrowse3DrawRow(oDBBrowse3, r); });
    oDBBrowse3->setDataSet(oDbfScadenze);
    // These indexes follow the order of the AddColumn calls above, counted from 0; a column
    // inserted before them needs the constants in the header changed too.
    for (int c : {kColDataIncasso, kColNoteIncasso, kColImportoIncassato}) oDBBrowse3->SetColumnEditable(c);
    bottom->addWidget(oDBBrowse3, 1);
    root->addLayout(bottom, 2);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, AggiornaPagamentiMessage);
    connect(oDBBrowse1, &kit::TDBBrowse::Change, this, [this] { DBBrowse1Change(oDBBrowse1); });
    connect(oDBBrowse3, &kit::TDBBrowse::CellEditEnd, this, [this](kit::TDBBrowse*, int column) {
        // Editing the collection date or the note leaves the header's sums alone; the amount
        // column is the one that starts a recalculation.
        if (column == kColImportoIncassato) DBBrowse3Column4PostEdit(oDBBrowse3);
    });
    // The filter bar's conditions changed: the footers follow.
    connect(oDbfDdtdli, &kit::TDbfDataSet::structureChanged, this, [this] {
        // AggiornaTotali moves through this same data set, so a signal raised during its walk is
        // ignored; otherwise the totals could start themselves again.
        if (!totalling_) DBBrowse1FilterChange(oDBBrowse1);
    });
}

ScadenzarioFatture::~ScadenzarioFatture() = default;

bool ScadenzarioFatture::FormInitialize(QObject*) {
    // The cursor goes to the first invoice before the totals run, because AggiornaTotali restores
    // the position it finds and then scopes the lower grids to it.
    if (oDbfDdtdli->lOpen()) oDbfDdtdli->GoTop();
    AggiornaTotali();
    return true;
}

// Reads the current header and applies its keys to rows, instalments and partner, then refills the
// labels. It can be repeated at will, as it writes no record.
void ScadenzarioFatture::scopeToInvoice() {
    const bool any = oDbfDdtdli->lOpen() && !oDbfDdtdli->Eof();
    // With no current invoice the scopes get -1, a number the header filter excludes and
    // AggiornaScadenze refuses, so the instalments of the previous invoice do not stay on view.
    const long long n = any ? oDbfDdtdli->Num(QStringLiteral("N_FATT")).toLongLong() : -1;
    const long long cliente = any ? oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong() : -1;
    if (oDbfRigheDdt->lOpen()) {
        oDbfRigheDdt->SetScope(QVariant::fromValue(xbase::Decimal(n)));
        oDbfRigheDdt->GoTop();
    }
    if (oDbfScadenze->lOpen()) {
        oDbfScadenze->SetScope(QVariant::fromValue(xbase::Decimal(n)));
        oDbfScadenze->GoTop();
    }
    QString pagamento, destinatario;
    if (oDbfAnagra->lOpen()) {
        oDbfAnagra->SetScope(QVariant::fromValue(xbase::Decimal(cliente)));
        oDbfAnagra->GoTop();
        // A partner code that is not found leaves both labels empty instead of keeping the
        // previous customer's data.
        if (!oDbfAnagra->Eof()) {
            pagamento = oDbfAnagra->Text(QStringLiteral("TIPA_AN"));
            destinatario = oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"));
        }
    }
    oLblFattura->setText(any ? QStringLiteral("Fattura n. %1").arg(n) : QStringLiteral("Fattura n."));
    oLblPagamento->setText(pagamento);
    oLblDestinatario->setText(destinatario);
}

void ScadenzarioFatture::DBBrowse1Change(QObject*) { scopeToInvoice(); }

QVariant ScadenzarioFatture::DBBrowse1Column11DrawCell(QObject*, uint32_t recno) {
    // A code missing from aDest gives an empty name.
    return aDest.value(num(oDbfDdtdli->GetAt(recno, QStringLiteral("COD_DEST"))).toLongLong());
}

kit::RowColors ScadenzarioFatture::DBBrowse1DrawRow(QObject*, uint32_t recno) {
    const xbase::Decimal totale =
        num(oDbfDdtdli->GetAt(recno, QStringLiteral("IMPOSTA"))) + num(oDbfDdtdli->GetAt(recno, QStringLiteral("IMPONI_TOT")));
    // On a total of 122, a collected 0 is red, 50 is blue and 122 is green. The comparison is for
    // equality, so 130 is blue as well, and a zero total with nothing collected is red.
    return {textColour(StatoDiIncasso(num(oDbfDdtdli->GetAt(recno, QStringLiteral("INCASSATO"))), totale)), {}};
}

kit::RowColors ScadenzarioFatture::DBBrowse3DrawRow(QObject*, uint32_t recno) {
    const xbase::Decimal incasso = num(oDbfScadenze->GetAt(recno, QStringLiteral("INCASSO_RA")));
    kit::RowColors c{textColour(StatoDiIncasso(incasso, num(oDbfScadenze->GetAt(recno, QStringLiteral("IMPORTO_RA"))))), {}};
    const QDate scadenza = oDbfScadenze->GetAt(recno, QStringLiteral("DATA_RATA")).toDate();
    const QDate incassata = oDbfScadenze->GetAt(recno, QStringLiteral("DATA_INCAS")).toDate();
    // Overdue and nothing collected.
    if (incasso.isZero() && !incassata.isValid() && scadenza.isValid() && scadenza < QDate::currentDate())
        c.background = kGiallo;
    return c;
}

void ScadenzarioFatture::DBBrowse1FilterChange(QObject*) { AggiornaTotali(); }

void ScadenzarioFatture::Checkbox1Change(QObject*) { oDBBrowse1->switchFilterBar(oCheckbox1->Value()); }

// The recalculation is posted, not called, so that it runs apart from the grid's end-of-edit
// signal; it refreshes the invoice grid, moves the focus and rescopes the very grid being edited.
void ScadenzarioFatture::DBBrowse3Column4PostEdit(QObject*) { PostMessage(kit::WM_PRIVATE); }

void ScadenzarioFatture::AggiornaPagamentiMessage(QObject*, qint64, qint64) { AggiornaPagamenti(); }

void ScadenzarioFatture::AggiornaPagamenti() {
    if (!oDbfDdtdli->lOpen() || !oDbfScadenze->lOpen() || oDbfDdtdli->Eof()) return;
    // The namespace is spelled out because the member of the same name would hide the free
    // function. That one sums INCASSO_RA over the invoice: with two instalments of 61 on a total
    // of 122 and one collected, INCASSATO becomes 61 and INCASSARE 61.
    salesdocs::AggiornaPagamenti(*oDbfDdtdli, *oDbfScadenze);  // a refused lock keeps the header as it was (told)
    AggiornaTotali();
}

void ScadenzarioFatture::AggiornaTotali() {
    xbase::Decimal imponibile, iva, incassato, incassare;
    if (oDbfDdtdli->lOpen()) {
        // Raised before the state is saved and lowered after it is restored, so the guard covers
        // the whole walk.
        totalling_ = true;
        const kit::DataSetSnapshot s = oDbfDdtdli->SaveState();
        // The walk follows the data set's current filter, so the footers change with the filter
        // bar. If the table is not open the sums stay at zero and are shown as such.
        for (oDbfDdtdli->GoTop(); !oDbfDdtdli->Eof(); oDbfDdtdli->Skip()) {
            imponibile += oDbfDdtdli->Num(QStringLiteral("IMPONI_TOT"));
            iva += oDbfDdtdli->Num(QStringLiteral("IMPOSTA"));
            incassato += oDbfDdtdli->Num(QStringLiteral("INCASSATO"));
            incassare += oDbfDdtdli->Num(QStringLiteral("INCASSARE"));
        }
        oDbfDdtdli->RestoreState(s);
        totalling_ = false;
    }
    auto show = [this](int column, const xbase::Decimal& v) {
        oFooter->setText(column, kit::Transform(v, kit::PIC_IMPORTO_DOC).trimmed());
    };
    show(kColImponibile, imponibile);
    show(kColIva, iva);
    // Derived from the two sums, matching the way the grid's total column is computed per record.
    show(kColTotale, imponibile + iva);
    show(kColIncassato, incassato);
    show(kColDaIncassare, incassare);
    oDBBrowse1->Refresh();
    // Focus goes to the invoice grid after each recalculation, including the one that follows an
    // amount typed in the instalment grid.
    oDBBrowse1->setFocus();
    scopeToInvoice();
}

QString ScadenzarioFatture::footer(int column) const { return oFooter->text(column); }

}  // namespace salesdocs
