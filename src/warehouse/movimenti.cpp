/*
 * Browses the movements table MOVIME.DBF in a grid, narrows it by dates, direction and article
 * code, totals what is left and prints it. Two filters work side by side: the date range is an
 * expression set on the data set, while direction and article code are texts in the grid's filter
 * bar. The handlers here that change a filter finish in AggiornaTotali, which walks the same data
 * set the grid shows and rewrites the count and the footer sums. applyDirection is the step that
 * puts the filter bar's texts into effect, so it must run after the texts are set and before the
 * totals are taken.
 */
#include "warehouse/movimenti.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/printreport.h"
#include "kit/browsefooter.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"

namespace warehouse {

namespace {

// Positions of the grid columns, counted from 0 in the order of the AddColumn calls in the
// constructor: TIPO_MOV is 0, CODICE_SC 1, QTA_SC 4, IMPORTO 6. A column inserted before one of
// these shifts it, and the filter texts and footer sums would land under the wrong heading.
constexpr int kColTipo = 0;
constexpr int kColCodice = 1;
constexpr int kColQuantita = 4;
constexpr int kColImporto = 6;


}  // namespace


Movimenti::Movimenti(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Movimenti"));
    setWindowTitle(QStringLiteral("Archivio movimenti"));
    // The main window is a bar at the top of the screen: centred on the screen.
    kit::CentreOnScreen(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(1260, 720);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfMovime = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("MOVIME.DBF"));
    oDbfMovime->setObjectName(QStringLiteral("oDbfMovime"));
    // No order: the journal in the order it was written.
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        kit::OpenOrWarn(d, this);
    };
    // OnCreate has to be assigned before this call. The table may still be closed afterwards,
    // which is why the totals, the double click on a code and the print test lOpen() first.
    oDbfMovime->create();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    // --- above the grid: filters, print, count
    auto* top = new QHBoxLayout;
    oGrpFiltri = new QGroupBox(QStringLiteral("Filtri selezione"), this);
    oGrpFiltri->setObjectName(QStringLiteral("oGrpFiltri"));
    auto* fl = new QHBoxLayout(oGrpFiltri);
    oRadioMenu1 = new QGroupBox(oGrpFiltri);
    oRadioMenu1->setObjectName(QStringLiteral("oRadioMenu1"));
    auto* rl = new QHBoxLayout(oRadioMenu1);
    direction_ = new QButtonGroup(this);
    oRadioTutti = new QRadioButton(QStringLiteral("Tutti"), oRadioMenu1);
    oRadioVendite = new QRadioButton(QStringLiteral("Vendite"), oRadioMenu1);
    oRadioAcquisti = new QRadioButton(QStringLiteral("Acquisti"), oRadioMenu1);
    // The ids follow the list order: 0 Tutti, 1 Vendite, 2 Acquisti. applyDirection decides by
    // these numbers, so the list cannot be reordered alone.
    int id = 0;
    for (QRadioButton* r : {oRadioTutti, oRadioVendite, oRadioAcquisti}) {
        direction_->addButton(r, id++);
        rl->addWidget(r);
    }
    oRadioTutti->setObjectName(QStringLiteral("oRadioTutti"));
    oRadioVendite->setObjectName(QStringLiteral("oRadioVendite"));
    oRadioAcquisti->setObjectName(QStringLiteral("oRadioAcquisti"));
    oRadioTutti->setChecked(true);
    fl->addWidget(oRadioMenu1);
    fl->addWidget(new QLabel(QStringLiteral("Dalla data : "), oGrpFiltri));
    oDateEdit1 = new kit::TDateEdit(oGrpFiltri);
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    oDateEdit1->setFixedWidth(90);
    fl->addWidget(oDateEdit1);
    fl->addWidget(new QLabel(QStringLiteral("Alla data : "), oGrpFiltri));
    oDateEdit2 = new kit::TDateEdit(oGrpFiltri);
    oDateEdit2->setObjectName(QStringLiteral("oDateEdit2"));
    oDateEdit2->setFixedWidth(90);
    fl->addWidget(oDateEdit2);
    oBtnAzzera = new kit::TButton(QStringLiteral("Azzera filtri"), oGrpFiltri);
    oBtnAzzera->setObjectName(QStringLiteral("oBtnAzzera"));
    // Not held up by a date being corrected; Escape closes the form, it does not reset.
    kit::setCancelControl(oBtnAzzera);
    fl->addWidget(oBtnAzzera);
    top->addWidget(oGrpFiltri);

    oGrpStampa = new QGroupBox(QStringLiteral("Tipo stampa"), this);
    oGrpStampa->setObjectName(QStringLiteral("oGrpStampa"));
    auto* sl = new QHBoxLayout(oGrpStampa);
    // These two exclude each other by sharing a parent widget, without a button group. The
    // direction buttons sit in their own box, so choosing a print type does not disturb them.
    oRadioRiepilogo = new QRadioButton(QStringLiteral("Riepilogo"), oGrpStampa);
    oRadioRiepilogo->setObjectName(QStringLiteral("oRadioRiepilogo"));
    oRadioDettagli = new QRadioButton(QStringLiteral("Dettagli"), oGrpStampa);
    oRadioDettagli->setObjectName(QStringLiteral("oRadioDettagli"));
    oRadioRiepilogo->setChecked(true);
    sl->addWidget(oRadioRiepilogo);
    sl->addWidget(oRadioDettagli);
    oBtnStampa = new kit::TButton(QStringLiteral("Stampa"), oGrpStampa);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    sl->addWidget(oBtnStampa);
    top->addWidget(oGrpStampa);

    auto* side = new QVBoxLayout;
    oLblConta = new QLabel(this);
    oLblConta->setObjectName(QStringLiteral("oLblConta"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // Keeps the count's padding to ten characters aligned even where the named font is not
    // installed.
    mono.setStyleHint(QFont::Monospace);
    oLblConta->setFont(mono);
    side->addWidget(oLblConta);
    oLblAttendere = new QLabel(QStringLiteral("Attendere elaborazione stampa in corso..."), this);
    oLblAttendere->setObjectName(QStringLiteral("oLblAttendere"));
    oLblAttendere->setStyleSheet(QStringLiteral("color:red;font-weight:bold;"));
    oLblAttendere->hide();
    side->addWidget(oLblAttendere);
    oProgress1 = new QProgressBar(this);
    oProgress1->setObjectName(QStringLiteral("oProgress1"));
    oProgress1->hide();
    side->addWidget(oProgress1);
    top->addLayout(side, 1);
    root->addLayout(top);

    // --- the grid with its record selector, filter bar and footer
    oDBBrwMov = new kit::TDBBrowse(this);
    oDBBrwMov->setObjectName(QStringLiteral("oDBBrwMov"));
    oDBBrwMov->verticalHeader()->show();
    oDBBrwMov->verticalHeader()->setFixedWidth(14);
    oDBBrwMov->AddColumn(QStringLiteral("V = Vendita\nA = Acquisto"), QStringLiteral("TIPO_MOV"), {}, 80);
    oDBBrwMov->AddColumn(QStringLiteral("Codice articolo"), QStringLiteral("CODICE_SC"), {}, 110);
    oDBBrwMov->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_SC"), {}, 220);
    oDBBrwMov->AddColumn(QStringLiteral("Unità\nMisura"), QStringLiteral("UM_SC"), {}, 50);
    oDBBrwMov->AddColumn(QStringLiteral("Quantità\nMovimentata"), QStringLiteral("QTA_SC"), kit::PIC_QTA_MOVIMENTO, 90);
    oDBBrwMov->AddColumn(QStringLiteral("Prezzo Unitario"), QStringLiteral("PREZZO"), kit::PIC_PREZZO, 130);
    oDBBrwMov->AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), kit::PIC_IMPORTO, 160);
    oDBBrwMov->AddColumn(QStringLiteral("Cliente"), QStringLiteral("CLIENTE_SC"), {}, 170);
    oDBBrwMov->AddColumn(QStringLiteral("Data\nMovimento"), QStringLiteral("DATA_SC"), {}, 80);
    oDBBrwMov->AddColumn(QStringLiteral("N.Commessa"), QStringLiteral("N_COMM_SC"), {}, 80);
    oDBBrwMov->AddColumn(QStringLiteral("Operatore"), QStringLiteral("OPER_SC"), {}, 100);
    oDBBrwMov->AddColumn(QStringLiteral("Stato"), QStringLiteral("STATO"), {}, 45);
    oDBBrwMov->AddColumn(QStringLiteral("Data\nDocumento"), QStringLiteral("DATA_DDT"), {}, 80);
    oDBBrwMov->AddColumn(QStringLiteral("N.Documento"), QStringLiteral("N_DDT"), {}, 90);
    oDBBrwMov->setRowState([this](uint32_t recno) { return DBBrwMovDrawRow(oDBBrwMov, recno); });
    oDBBrwMov->setDataSet(oDbfMovime);
    oDBBrwMov->setFilterBar(true);
    root->addWidget(oDBBrwMov, 1);
    oFooter = new kit::TBrowseFooter(oDBBrwMov, this);
    root->addWidget(oFooter);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oDateEdit1, OnExit, DateEdit1Exit);
    KIT_BIND(oDateEdit2, OnExit, DateEdit2Exit);
    KIT_BIND(oBtnAzzera, OnClick, BtnAzzeraClick);
    KIT_BIND(oBtnStampa, OnClick, BtnStampaClick);
    // idClicked comes from a click by the user, not from setChecked(); code that checks a button
    // itself must call RadioMenu1Change afterwards, as BtnAzzeraClick does.
    connect(direction_, &QButtonGroup::idClicked, this, [this] { RadioMenu1Change(oRadioMenu1); });
    connect(oDBBrwMov, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        if (at.column() == kColCodice) DBBrwMovColumn2DataDblClick(oDBBrwMov);
    });
}

Movimenti::~Movimenti() = default;

bool Movimenti::FormInitialize(QObject*) {
    // Read once here and kept for later prints, so a changed setting is not picked up until the
    // form is initialised again.
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    // Only the fields are filled in here. The filter on DATA_SC is set by applyDates, when a date
    // field is left.
    oDateEdit1->setValue(QDate(2000, 1, 1));
    oDateEdit2->setValue(QDate::currentDate());
    oDbfMovime->GoTop();
    AggiornaTotali();
    return true;
}

// Reads the type by the record number handed in, not from the current record, since the row being
// drawn need not be the current one. Anything other than "V", a blank type included, comes out
// green.
kit::RowState Movimenti::DBBrwMovDrawRow(QObject*, uint32_t recno) {
    return oDbfMovime->GetAt(recno, QStringLiteral("TIPO_MOV")).toString() == QLatin1String("V") ? kit::RowState::Red
                                                                                               : kit::RowState::Green;
}

// Turns the checked button into the text of the type column: id 1 gives "V", id 2 gives "A", and
// anything else an empty text. Texts in the other columns are left alone, so a code filter
// survives a change of direction.
void Movimenti::applyDirection() {
    const int chosen = direction_->checkedId();
    oDBBrwMov->setFilterText(kColTipo, chosen == 1 ? QStringLiteral("V") : chosen == 2 ? QStringLiteral("A") : QString());
    oDBBrwMov->setFilterBar(true);
    oDBBrwMov->applyFilterBar();
}

void Movimenti::RadioMenu1Change(QObject*) {
    applyDirection();
    AggiornaTotali();
}

// Sets the date filter from both fields, whichever of them was left. If either date is invalid,
// the earlier filter and totals stay as they are and false goes back through the exit handlers. A
// start later than the end passes the check and simply matches no record.
bool Movimenti::applyDates() {
    const QDate from = oDateEdit1->Value().toDate();
    const QDate to = oDateEdit2->Value().toDate();
    if (!from.isValid() || !to.isValid()) {
        kit::MSGALERT(QStringLiteral("Data non valida"), {}, this);
        return false;
    }
    // Both ends included; the dates go in as values, not as text.
    oDbfMovime->SetFilter(QStringLiteral("DATA_SC >= ? .AND. DATA_SC <= ?"), {from, to});
    // Setting a filter does not by itself move off a record that no longer matches; going to the
    // top lands on the first one that does.
    oDbfMovime->GoTop();
    applyDirection();
    AggiornaTotali();
    return true;
}

bool Movimenti::DateEdit1Exit(QObject*) { return applyDates(); }
bool Movimenti::DateEdit2Exit(QObject*) { return applyDates(); }

void Movimenti::DBBrwMovColumn2DataDblClick(QObject*) {
    if (!oDbfMovime->lOpen() || oDbfMovime->Eof()) return;
    // The code as the field holds it, padded: the bar compares from the
    // start, so "A1" alone would also let "A10" through.
    const QString code = kit::FieldKey(oDbfMovime, QStringLiteral("CODICE_SC"), oDbfMovime->Text(QStringLiteral("CODICE_SC")));
    oDBBrwMov->setFilterText(kColCodice, code);
    // The direction has not changed; this call is what applies the code text just set, together
    // with the direction already chosen.
    applyDirection();
    AggiornaTotali();
}

// The cleared texts take effect only in the closing RadioMenu1Change, which applies the bar and
// recounts. The date fields return to their starting values but no date filter is set again, so
// movements outside that range are included until a date field is left.
void Movimenti::BtnAzzeraClick(QObject*) {
    for (int c = 0; c < oDBBrwMov->browseModel()->columnCount(); ++c) oDBBrwMov->setFilterText(c, QString());
    oDbfMovime->ClearFilter();
    oDbfMovime->GoTop();
    oDateEdit1->setValue(QDate(2000, 1, 1));
    oDateEdit2->setValue(QDate::currentDate());
    oRadioTutti->setChecked(true);
    RadioMenu1Change(oRadioMenu1);
}

void Movimenti::AggiornaTotali() {
    xbase::Decimal quantity, amount;
    uint32_t count = 0;
    if (oDbfMovime->lOpen()) {
        count = oDbfMovime->RecCount();
        // Loads and unloads alike; the current position is kept.
        const kit::DataSetSnapshot s = oDbfMovime->SaveState();
        for (oDbfMovime->GoTop(); !oDbfMovime->Eof(); oDbfMovime->Skip()) {
            quantity += oDbfMovime->Num(QStringLiteral("QTA_SC"));
            amount += oDbfMovime->Num(QStringLiteral("IMPORTO"));
        }
        oDbfMovime->RestoreState(s);
    }
    // Padded on the left to ten characters: 42 gets eight blanks in front. A longer number is
    // shown whole, not cut.
    oLblConta->setText(QStringLiteral("N. movimenti : ") + QString::number(count).rightJustified(10));
    oFooter->setText(kColQuantita, kit::Transform(quantity, kit::PIC_QTA_MOVIMENTO).trimmed());
    oFooter->setText(kColImporto, kit::Transform(amount, kit::PIC_IMPORTO).trimmed());
}

// Both getters return the formatted text shown in the footer, not a number, as AggiornaTotali last
// wrote it.
QString Movimenti::footerQuantity() const { return oFooter->text(kColQuantita); }
QString Movimenti::footerAmount() const { return oFooter->text(kColImporto); }

void Movimenti::ShowProgress(QObject*, int nValue) { oProgress1->setValue(nValue); }

void Movimenti::BtnStampaClick(QObject*) {
    const bool summary = oRadioRiepilogo->isChecked();
    const uint32_t count = oDbfMovime->lOpen() ? oDbfMovime->RecCount() : 0;
    // The summary's range is an estimate cut to a whole number: 100 movements give 11, against 100
    // for the details. A range of 0 to 0, as with an empty table, makes the bar show a busy
    // indicator. With any other range, a value beyond the end is ignored and the bar stays where
    // it was.
    oProgress1->setRange(0, summary ? static_cast<int>(count / 8.5) : static_cast<int>(count));
    oProgress1->setValue(0);
    oLblAttendere->show();
    oProgress1->show();

    common::PrintRequest p =
        summary ? common::FormPrint(this, QStringLiteral("RiepilogoMovimenti1"), QStringLiteral("RiepMov"))
                : common::FormPrint(this, QStringLiteral("Movimenti1"), QStringLiteral("Movime"));
    p.design = lDesignRep;
    p.progress = [this](int rows) {
        ShowProgress(this, rows);
        // Clicks and keys stay queued meanwhile, so the user cannot start a second print or change
        // a filter from inside this callback.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // let the bar repaint
    };
    p.prepared = [this] {
        oLblAttendere->hide();
        oProgress1->hide();
    };
    common::PrintReport(p);

    // Repeats what the prepared callback does, so that the notice and the bar also disappear if
    // PrintReport returns without having called it.
    oLblAttendere->hide();
    oProgress1->hide();
    oProgress1->setValue(0);
    oDBBrwMov->Refresh();
    oDBBrwMov->setFocus();
}

}  // namespace warehouse
