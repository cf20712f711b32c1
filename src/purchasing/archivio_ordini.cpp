/*
 * Shows supplier orders in one grid and the rows of the selected order in another, and reprints
 * that order. The constructor opens the tables, ties rows to headers by order number and binds the
 * events; FormInitialize then fills the supplier list and goes to the first order. The current
 * record of oDbfElenOrd is the state everything shares: limitHeaders() narrows and moves it,
 * DBBrowse2Change() sets the label and the print button from it, and Ristampa() reads it to build
 * the print request. BtnBmp1Click() takes that request, prints with or without a PDF, and marks
 * the order if it was really printed.
 */
#include "purchasing/archivio_ordini.h"

#include <QButtonGroup>
#include <QDir>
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
#include "purchasing/ordini.h"
#include "purchasing/ricevimento.h"
#include "purchasing/sottoscorta.h"
#include "report/report.h"

namespace purchasing {

using xbase::Decimal;

namespace {

// One decimal with grouped thousands; in xBase pictures @E swaps comma and point, so 1234.5 reads
// 1.234,5.
const QString kPicQta = QStringLiteral("@E 999,999,999.9");

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

ArchivioOrdini::ArchivioOrdini(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ArchivioOrdini"));
    setWindowTitle(QStringLiteral("Archivio cronologico ordini"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxOrdini = new kit::TNtxDataSource(this, QStringLiteral("Ordini"));
    oDbfElenOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("ElenOrd.dbf"));
    oDbfRigOrd = new kit::TDbfDataSet(this, oNtxOrdini, QStringLiteral("RigOrd.dbf"));
    oDbfFornito = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfAzienda = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RAGIONE.DBF"));
    oDbfElenOrd->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        // limitHeaders() picks its order by position with SetOrder(1), so FORNITORE has to be
        // created before N_ORDINE.
        d->CreateOrder(QStringLiteral("FORNITORE"));
        d->CreateOrder(QStringLiteral("N_ORDINE"));
    };
    oDbfRigOrd->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        // The rows are ordered by the number of the order they belong to, the value on which the
        // link to the headers matches them.
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("NUMERO_OR"));
    };
    oDbfFornito->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        // The filter keeps only records of type F, so the supplier list and the supplier lookups
        // made through this dataset see no other kind of record.
        d->SetFilter(QStringLiteral("TIPO_AN = ?"), {QStringLiteral("F")});
    };
    oDbfAzienda->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    // The handlers above must be in place before create(), since opening, ordering and filtering
    // are all done in them.
    for (kit::TDbfDataSet* d : {oDbfElenOrd, oDbfRigOrd, oDbfFornito, oDbfAzienda}) {
        d->setAlertParent(this);
        d->create();
    }
    oDbfElenOrd->setObjectName(QStringLiteral("oDbfElenOrd"));
    oDbfRigOrd->setObjectName(QStringLiteral("oDbfRigOrd"));
    oDbfFornito->setObjectName(QStringLiteral("oDbfFornito"));
    oDbfAzienda->setObjectName(QStringLiteral("oDbfAzienda"));
    // The link needs both tables. If either failed to open, the form is still built, just without
    // rows following the header.
    if (oDbfElenOrd->lOpen() && oDbfRigOrd->lOpen()) oDbfElenOrd->AddDetail(oDbfRigOrd, QStringLiteral("N_ORDINE"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    auto* sel = new QGroupBox(QStringLiteral("Seleziona ordini"), this);
    auto* sl = new QGridLayout(sel);
    oRadioMenu1 = new QButtonGroup(this);
    oRadioMenu1->setObjectName(QStringLiteral("oRadioMenu1"));
    auto* tutti = new QRadioButton(QStringLiteral("Tutti "), sel);
    tutti->setObjectName(QStringLiteral("oRadioTutti"));
    auto* uno = new QRadioButton(QStringLiteral("Fornitore"), sel);
    uno->setObjectName(QStringLiteral("oRadioFornitore"));
    // The ids 0 and 1 are what limitHeaders() and RadioMenu1Change() test through checkedId(); 1
    // means a single supplier.
    oRadioMenu1->addButton(tutti, 0);
    oRadioMenu1->addButton(uno, 1);
    tutti->setChecked(true);
    oCombobox1 = new kit::TComboBox(sel);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oCombobox1->setMinimumWidth(240);
    sl->addWidget(tutti, 0, 0);
    sl->addWidget(uno, 0, 1);
    sl->addWidget(label(QStringLiteral("Seleziona fornitore :"), sel), 1, 0);
    sl->addWidget(oCombobox1, 1, 1);
    top->addWidget(sel, 2);

    auto* par = new QGroupBox(QStringLiteral("Parametri ristampa"), this);
    auto* pl = new QGridLayout(par);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Anteprima"), par);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    oCheckbox1->setChecked(true);
    oCheckbox2 = new kit::TCheckBox(QStringLiteral("Genera PDF"), par);
    oCheckbox2->setObjectName(QStringLiteral("oCheckbox2"));
    oCombobox2 = new kit::TComboBox(par);
    oCombobox2->setObjectName(QStringLiteral("oCombobox2"));
    QStringList copie;
    // The items are the plain numbers 1 to 10 because Ristampa() reads the number of copies back
    // from the item's text, not from its index.
    for (int i = 1; i <= 10; ++i) copie << QString::number(i);
    oCombobox2->SetItems(copie);
    oCombobox2->setCurrentIndex(0);
    oBtnBmp1 = new kit::TButton(QStringLiteral("Stampa"), par);
    oBtnBmp1->setObjectName(QStringLiteral("oBtnBmp1"));
    oBtnBmp1->setMinimumSize(96, 28);
    pl->addWidget(oCheckbox1, 0, 0);
    pl->addWidget(oCheckbox2, 1, 0);
    pl->addWidget(label(QStringLiteral("n. copie :"), par), 0, 1);
    pl->addWidget(oCombobox2, 0, 2);
    pl->addWidget(oBtnBmp1, 1, 2);
    top->addWidget(par, 1);

    root->addWidget(new QLabel(QStringLiteral("Elenco ordini"), this));
    oDBBrowse2 = new kit::TDBBrowse(this);
    oDBBrowse2->setObjectName(QStringLiteral("oDBBrowse2"));
    oDBBrowse2->AddColumn(QStringLiteral("Stampato"), QStringLiteral("STAMPATO"), {}, 60);
    oDBBrowse2->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITORE"), {}, 220);
    oDBBrowse2->AddColumn(QStringLiteral("N. ordine"), QStringLiteral("N_ORDINE"), {}, 80);
    oDBBrowse2->AddColumn(QStringLiteral("Data ordine"), QStringLiteral("DATA_OR"), {}, 80);
    // AddColumn() returns the position of the new column, kept here because SetColumnEditable()
    // needs it. The shipping address and the order notes can be corrected in the cell; the other
    // header columns are not opened to editing.
    const int dest = oDBBrowse2->AddColumn(QStringLiteral("Indirizzo spedizione merce"), QStringLiteral("DESTINA_OR"), {}, 260);
    const int note = oDBBrowse2->AddColumn(QStringLiteral("Note ordine"), QStringLiteral("NOTE_DOC"), {}, 260);
    oDBBrowse2->SetColumnEditable(dest);
    oDBBrowse2->SetColumnEditable(note);
    oDBBrowse2->setDataSet(oDbfElenOrd);
    root->addWidget(oDBBrowse2, 1);

    auto* rl = new QHBoxLayout;
    oLabelRighe = new QLabel(QStringLiteral("Righe ordine n."), this);
    oLabelRighe->setObjectName(QStringLiteral("oLabelRighe"));
    rl->addWidget(oLabelRighe);
    rl->addStretch();
    oCheckbox3 = new kit::TCheckBox(QStringLiteral("Attiva barra filtri"), this);
    oCheckbox3->setObjectName(QStringLiteral("oCheckbox3"));
    rl->addWidget(oCheckbox3);
    root->addLayout(rl);

    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(
        QStringLiteral("Stato"),
        [this](uint32_t recno) -> QVariant {
            // The state is worked out from the two quantities whenever the cell is shown. They are
            // read by record number, since the row being drawn need not be the current record.
            return TestoStatoOrdine(StatoRigaOrdine(oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_RICHI")).value<Decimal>(),
                                              oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_EVASA")).value<Decimal>()));
        },
        {}, 70);
    oDBBrowse1->AddColumn(QStringLiteral("N. riga ordine"), QStringLiteral("N_RIGA_OR"), {}, 95);
    oDBBrowse1->AddColumn(QStringLiteral("Codice interno art. "), QStringLiteral("ARTINT_OR"), {}, 110);
    oDBBrowse1->AddColumn(QStringLiteral("Codice forn. art."), QStringLiteral("ARTFOR_OR"), {}, 110);
    oDBBrowse1->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_OR"), {}, 260);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà ordinata"), QStringLiteral("QTA_RICHI"), kPicQta, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Q.tà evasa"), QStringLiteral("QTA_EVASA"), kPicQta, 90);
    oDBBrowse1->AddColumn(QStringLiteral("Prezzo acq."), QStringLiteral("PREZZO_A"), kit::PIC_PREZZO, 110);
    const int noteRiga = oDBBrowse1->AddColumn(QStringLiteral("Note riga ordine"), QStringLiteral("NOTE_OR"), {}, 200);
    oDBBrowse1->SetColumnEditable(noteRiga);
    oDBBrowse1->setSortable(false);
    oDBBrowse1->setRowState([this](uint32_t recno) { return DBBrowse1DrawRow(oDBBrowse1, recno); });
    // The row's text in the colour of its state, on the state's own tint.
    oDBBrowse1->setRowColors([this](uint32_t recno) {
        const StatoOrdine s = StatoRigaOrdine(oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_RICHI")).value<Decimal>(),
                                              oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_EVASA")).value<Decimal>());
        return kit::RowColors{ColoreStatoOrdine(s), kit::RowColor(DBBrowse1DrawRow(oDBBrowse1, recno))};
    });
    oDBBrowse1->setDataSet(oDbfRigOrd);
    root->addWidget(oDBBrowse1, 1);

    // The events are bound last, so setting up the widgets above runs none of these handlers;
    // FormInitialize() brings the form to its starting state instead.
    KIT_BIND(this, OnInitialize, FormInitialize);
    connect(oRadioMenu1, &QButtonGroup::idClicked, this, [this] { RadioMenu1Change(oRadioMenu1); });
    KIT_BIND(oCombobox1, OnChange, Combobox1Change);
    // This listens to the dataset and not to the grid, because label and button depend on the
    // current header record, whatever moved it.
    connect(oDbfElenOrd, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse2Change(oDBBrowse2); });
    KIT_BIND(oCheckbox3, OnChange, Checkbox3Change);
    KIT_BIND(oBtnBmp1, OnClick, BtnBmp1Click);
}

ArchivioOrdini::~ArchivioOrdini() = default;

bool ArchivioOrdini::FormInitialize(QObject*) {
    // The mail text and the report design flag are read once at opening and then serve every print
    // made from this form.
    cMailBody = CorpoMailOrdini();
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    resize(1100, 700);
    kit::CentreOnScreen(this);
    QStringList names;
    if (oDbfFornito->lOpen()) {
        // The walk through the suppliers moves the record pointer, so the state is saved before it
        // and restored after it. Names are gathered in RAGSOC_AN order, which is the order they
        // take in the list.
        const kit::DataSetSnapshot s = oDbfFornito->SaveState();
        for (oDbfFornito->GoTop(); !oDbfFornito->Eof(); oDbfFornito->Skip())
            names << oDbfFornito->Text(QStringLiteral("RAGSOC_AN"));
        oDbfFornito->RestoreState(s);
    }
    oCombobox1->SetItems(names);
    // No supplier is chosen at the start. limitHeaders() relies on the index -1 to tell "none
    // picked yet" from a real choice, and the box stays disabled until "Fornitore" is selected.
    oCombobox1->setCurrentIndex(-1);
    oCombobox1->setEnabled(false);
    if (oDbfElenOrd->lOpen()) oDbfElenOrd->GoTop();
    // Called directly so that the label and the print button are also set when the header table
    // did not open and no record change can arrive.
    DBBrowse2Change(oDBBrowse2);
    oDBBrowse2->setFocus();
    return true;
}

void ArchivioOrdini::limitHeaders() {
    if (!oDbfElenOrd->lOpen()) return;
    // The scope works on the key of the active order, so the supplier order has to be selected
    // before the scope is set.
    oDbfElenOrd->SetOrder(1);
    // With "Fornitore" selected but no name picked, the index is -1 and the other branch keeps all
    // the orders listed.
    if (oRadioMenu1->checkedId() == 1 && oCombobox1->currentIndex() >= 0) {
        const QString key = kit::FieldKey(oDbfElenOrd, QStringLiteral("FORNITORE"), oCombobox1->currentText());
        // A supplier that yields an empty key gets a control character as its scope. No ordinary
        // name starts with it, so the grid comes out empty instead of being scoped on an empty
        // key.
        oDbfElenOrd->SetScope(key.isEmpty() ? QStringLiteral("\x01") : key);
    } else {
        oDbfElenOrd->ClearScope();
    }
    oDbfElenOrd->GoTop();
    DBBrowse2Change(oDBBrowse2);
}

void ArchivioOrdini::RadioMenu1Change(QObject*) {
    const bool uno = oRadioMenu1->checkedId() == 1;
    oCombobox1->setEnabled(uno);
    // Selecting "Fornitore" only enables the box, and the list is narrowed once a name is picked
    // there. Going back to "Tutti " takes effect at once.
    if (!uno) limitHeaders();
}

void ArchivioOrdini::Combobox1Change(QObject*) { limitHeaders(); }

void ArchivioOrdini::DBBrowse2Change(QObject*) {
    // False when the table is closed or no order is left, for instance under a supplier without
    // orders. The label then loses its number and nothing can be printed.
    const bool any = oDbfElenOrd->lOpen() && !oDbfElenOrd->Eof();
    oLabelRighe->setText(any ? QStringLiteral("Righe ordine n. %1").arg(oDbfElenOrd->Num(QStringLiteral("N_ORDINE")).toLongLong())
                             : QStringLiteral("Righe ordine n."));
    oBtnBmp1->setEnabled(any);
}

void ArchivioOrdini::Checkbox3Change(QObject*) {
    const bool on = oCheckbox3->isChecked();
    oDBBrowse1->setFilterBar(on);
    // Switching on applies what the bar holds. Switching off removes the filter from the rows, but
    // only when there is one, which spares the dataset a needless change.
    if (on)
        oDBBrowse1->applyFilterBar();
    else if (!oDbfRigOrd->BarFilter().text.empty())
        oDbfRigOrd->SetBarFilter({});
}

kit::RowState ArchivioOrdini::DBBrowse1DrawRow(QObject*, uint32_t recno) {
    // StatoRigaOrdine() decides how far the row was received, and here that state only becomes a
    // colour. The grid uses the result twice, as the row's state and as the source of its
    // background tint.
    switch (StatoRigaOrdine(oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_RICHI")).value<Decimal>(),
                            oDbfRigOrd->GetAt(recno, QStringLiteral("QTA_EVASA")).value<Decimal>())) {
        case StatoOrdine::Inevaso: return kit::RowState::Red;
        case StatoOrdine::Parziale: return kit::RowState::Blue;
        case StatoOrdine::Evaso: return kit::RowState::Green;
    }
    // Reached only by a value outside the three states; each case above returns.
    return kit::RowState::Normal;
}

// ---------------------------------------------------------------- the reprint

common::PrintRequest ArchivioOrdini::Ristampa(QString* pdfFile) {
    // This only assembles the request and prints nothing. It reads the current header record, so
    // the caller must be on a valid order.
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("RistampaOrdine1"), QStringLiteral("RistOrdine"));
    p.design = lDesignRep;
    // toInt() gives 0 for a text that is not a number, and the lower bound turns that into one
    // copy.
    p.copies = std::max(1, oCombobox2->currentText().toInt());
    p.output = oCheckbox1->isChecked() ? common::PrintOutput::Preview : common::PrintOutput::Print;
    p.printDialog = false;
    const QString fornitore = oDbfElenOrd->Text(QStringLiteral("FORNITORE"));
    const long long numero = oDbfElenOrd->Num(QStringLiteral("N_ORDINE")).toLongLong();
    const std::optional<long long> codice = CodiceFornitore(*oDbfFornito, fornitore);
    // Cleared before the test below, so the caller gets an empty name and not an old one when no
    // PDF is to be made.
    if (pdfFile) pdfFile->clear();
    // Both conditions are needed because the file name is built from the supplier's code.
    // BtnBmp1Click() later looks at p.pdf to choose the way of printing.
    if (oCheckbox2->isChecked() && codice) {
        const QString file = QDir(CartellaPdfOrdini()).filePath(NomePdfOrdine(*codice, numero));
        p.pdf = common::PdfExport{file, QString(), QStringLiteral("Ordine"), QStringLiteral("Velmaris"),
                                  QStringLiteral("CreaOrd")};
        if (pdfFile) *pdfFile = file;
    }
    // The header's values are copied here, while the rows and the company data stay pointers to
    // the form's own datasets and are read when the report runs.
    DatiStampaOrdine d;
    d.numero = numero;
    d.data = oDbfElenOrd->Date(QStringLiteral("DATA_OR"));
    d.nota = oDbfElenOrd->Text(QStringLiteral("NOTE_DOC"));
    d.destinazione = oDbfElenOrd->Text(QStringLiteral("DESTINA_OR"));
    d.fornitore = DatiFornitore(*oDbfFornito, fornitore);
    d.righe = oDbfRigOrd;
    d.azienda = oDbfAzienda;
    // The lambda is run after this function has returned, so it takes its own copy of d. It also
    // keeps the form's pointer, so the form must outlive the request.
    p.prepare = [this, d](report::Report& rep) {
        rep.addDataSets(this);
        PreparaStampaOrdine(rep, d);
        return true;
    };
    return p;
}

void ArchivioOrdini::BtnBmp1Click(QObject*) {
    // Ristampa() and the marking below both need a current record, so the handler checks for one
    // itself and does not count on the button being disabled.
    if (!oDbfElenOrd->lOpen() || oDbfElenOrd->Eof()) return;
    const QString fornitore = oDbfElenOrd->Text(QStringLiteral("FORNITORE"));
    // The record number is taken before printing so that the mark goes to this order even if the
    // pointer has moved meanwhile.
    const uint32_t header = oDbfElenOrd->RecNo();
    const std::optional<long long> codice = CodiceFornitore(*oDbfFornito, fornitore);
    // The warning does not stop the work: without a supplier code Ristampa() leaves the PDF out
    // and the order is still printed.
    if (!codice && oCheckbox2->isChecked())
        kit::MSGALERT(QStringLiteral("Fornitore %1 non trovato in anagrafica: il PDF non sarà generato e l'ordine non "
                                     "potrà essere inviato per mail")
                          .arg(fornitore),
                      {}, this);
    QString pdf;
    common::PrintRequest p = Ristampa(&pdf);
    common::PrintResult r;
    if (p.pdf) {
        QString email;
        const QVariantList d = DatiFornitore(*oDbfFornito, fornitore);
        // The address is found by its position in the field list, as the values come in the same
        // order. The check against the size leaves the address empty when the supplier's data are
        // missing.
        const qsizetype i = CampiFornitore().indexOf(QStringLiteral("EMAIL"));
        if (i >= 0 && i < d.size()) email = d.at(i).toString();
        r = StampaConPdf(p, fornitore, email, cMailBody);
    } else {
        r = common::PrintReport(p);
    }
    // Only a real print marks the order as reprinted.
    if (r.printed) SegnaStampato(*oDbfElenOrd, header);
    oDBBrowse2->Refresh();
    // The report reads the same dataset that the lower grid shows, so the rows are put back on the
    // first one.
    if (oDbfRigOrd->lOpen()) oDbfRigOrd->GoTop();
}

}  // namespace purchasing
