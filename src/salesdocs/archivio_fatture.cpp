/*
 * Runs the invoice print window: it lists the numbered documents, lets the operator correct
 * headers and rows, and sends the selected ones to print. The document under the header cursor
 * drives the rest: when it changes, the row table is scoped to its number and the destination
 * panel is filled again. Cell editors do not write by themselves but hand the typed text back to
 * the form, which passes quantity, price and VAT code to the invoice operations and then refreshes
 * the grids. Adding goods or labour leads to the other pages, which stay locked until a menu or a
 * double click opens them. Tables that failed to open stay closed while the form goes on, so the
 * handlers test for that first.
 */
#include "salesdocs/archivio_fatture.h"

#include <QButtonGroup>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QUrl>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/processvalues.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "salesdocs/fatture.h"
#include "salesdocs/printjobs.h"
#include "xbase/table.h"

namespace salesdocs {

namespace {

// In a picture, "@E" swaps the separators to the European form, so 1234.5 is shown as 1.234,50.
const QString kPicImporto = QStringLiteral("@E 9,999,999,999,999.99");
// Two decimals, the same precision to which DBBrowse6PostEdit rounds a typed quantity.
const QString kPicQta = QStringLiteral("@E 99,999,999.99");
const QString kCaptionStampata = QStringLiteral("Attenzione !");

// Builds the question put before a printed document is changed. The caller supplies the last line,
// which says what pressing Si will do.
QString stampataText(const QString& ultimaRiga) {
    return QStringLiteral("Il documento risulta già stampato\ne inserito nello scadenziere\n\n") + ultimaRiga;
}

// The row grid's editors: the form decides whether a cell may be edited
// and stores what was typed through its operations.
class RowCellDelegate : public QStyledItemDelegate {
public:
    // The grid is the QObject parent and so deletes the delegate. The form is only pointed to, and
    // it holds the grid, so it outlives both.
    RowCellDelegate(StampaFatture* form, kit::TDBBrowse* grid) : QStyledItemDelegate(grid), form_(form), grid_(grid) {}

    // Asks the form first: a null return means that no editor opens. DBBrowse6Edit may show a
    // question and switches buttons off, so this call has effects beyond building a widget.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!form_->DBBrowse6Edit(grid_, index.column())) return nullptr;
        if (index.column() == StampaFatture::kIva) {
            auto* combo = new QComboBox(parent);
            // The blank entry comes first, so a row can be left without a VAT code. Unused slots
            // of the code table are empty strings and are skipped below, otherwise they would show
            // as further blank entries.
            combo->addItem(QString());
            for (const QString& c : form_->aCODIVA.codes)
                if (!c.isEmpty()) combo->addItem(c);
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // On a list that cannot be typed into, Qt selects the text only if it is among the
            // entries. A stored code missing from the list therefore leaves the blank first entry
            // selected.
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Ignores the model it is given and sends the text to DBBrowse6PostEdit, because a change of
    // quantity, price or VAT code has to go through the invoice operations and not straight into
    // the field.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        QString typed;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            typed = combo->currentText();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            typed = line->text();
        // The record number is kept instead of the row index, since the grid may be reordered or
        // refreshed before the queued call runs.
        const uint32_t recno = grid_->browseModel()->recnoAt(index.row());
        const int column = index.column();
        // Queued so that the view can finish closing the editor before the form refreshes the
        // grids or opens a message box. The values are captured by copy because the editor and the
        // index may be gone by then, and with the form as context Qt drops the call if the form is
        // destroyed first.
        QMetaObject::invokeMethod(
            form_, [f = form_, g = grid_, column, recno, typed] { f->DBBrowse6PostEdit(g, column, recno, typed); },
            Qt::QueuedConnection);
    }

private:
    StampaFatture* form_;
    kit::TDBBrowse* grid_;
};

// Makes a display field for the destination panel. It is filled by mostraDestinazione through
// setValue, and the parent widget owns it.
kit::TEdit* readOnlyEdit(QWidget* parent, const char* name) {
    auto* e = new kit::TEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlwaysReadOnly(true);
    return e;
}

}  // namespace

// Opens the tables, builds the four pages and connects the events, in that order. The grids need
// their data sets to exist, and the signals are connected last so that the initial settings of the
// switches do not run handlers on a half-built form.
StampaFatture::StampaFatture(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("StampaFatture"));
    setWindowTitle(QStringLiteral("Gestione Stampa Fatture"));
    resize(994, 650);

    // --- data
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    // Creates a data set on one of the two folders without opening it. They share the same
    // settings, and their messages appear over this window.
    auto dataSet = [&](kit::TNtxDataSource* src, const char* file, const char* name) {
        auto* d = new kit::TDbfDataSet(this, src, QString::fromLatin1(file));
        d->setObjectName(QString::fromLatin1(name));
        d->setAlertParent(this);
        d->lKeyExact = true;
        return d;
    };
    oDbfDdtdli = dataSet(oNtxDdt, "Ddtdli.dbf", "oDbfDdtdli");
    oDbfRigheDdt = dataSet(oNtxDdt, "RigheDdt.dbf", "oDbfRigheDdt");
    oDbfRigheDdt->lReuseDel = true;
    oDbfRagione = dataSet(oNtxDati, "RAGIONE.DBF", "oDbfRagione");
    oDbfAnagra = dataSet(oNtxDati, "ANAGRA.DBF", "oDbfAnagra");
    oDbfDeNe = dataSet(oNtxDati, "DeNe.dbf", "oDbfDeNe");
    // DeNe.dbf is opened twice to have two independent cursors. oDbfDeNe feeds the list of
    // destinations and is scoped to the customer, while oDbfDeNeDoc looks up the address of the
    // document and goes to the print run, so neither use disturbs the position of the other.
    oDbfDeNeDoc = dataSet(oNtxDati, "DeNe.dbf", "oDbfDeNeDoc");
    oDbfMagazzi = dataSet(oNtxDati, "Magazzi.dbf", "oDbfMagazzi");
    oDbfMovime = dataSet(oNtxDati, "MOVIME.DBF", "oDbfMovime");
    oDbfTipiMO = dataSet(oNtxDati, "Tipi_MO.Dbf", "oDbfTipiMO");
    oDbfScadenze = dataSet(oNtxDati, "Scadenze.Dbf", "oDbfScadenze");
    // Opens a table and creates its orders. If opening fails the user is warned and the orders are
    // skipped, but the form continues, which is why the methods check lOpen() before they use a
    // table.
    auto openWith = [this](kit::TDbfDataSet* d, std::initializer_list<const char*> orders) {
        if (!kit::OpenOrWarn(d, this)) return;
        for (const char* o : orders) d->CreateOrder(QString::fromLatin1(o));
    };
    openWith(oDbfDdtdli, {"N_FATT"});
    openWith(oDbfRigheDdt, {"N_FATT"});
    openWith(oDbfRagione, {});
    openWith(oDbfAnagra, {"RAGSOC_AN", "CODICE_AN"});
    // mostraDestinazione sets a scope by customer code on this table without choosing an order, so
    // it counts on CODICE_FO being the active one. Adding a second order here would call for an
    // explicit SetOrder there.
    openWith(oDbfDeNe, {"CODICE_FO"});
    openWith(oDbfDeNeDoc, {"NOME_DENE"});
    openWith(oDbfMagazzi, {"CODICE"});
    openWith(oDbfMovime, {});
    openWith(oDbfTipiMO, {});
    openWith(oDbfScadenze, {"N_FATT_RA"});
    // If the codes cannot be loaded, aCODIVA keeps its initial content and the form still opens.
    if (std::optional<masterdata::CodiciIva> c = masterdata::LoadCodiciIva()) aCODIVA = *c;

    auto* root = new QVBoxLayout(this);
    oFolder1 = new QTabWidget(this);
    oFolder1->setObjectName(QStringLiteral("oFolder1"));
    root->addWidget(oFolder1);

    // --- page "Elenco fatture"
    auto* elenco = new QWidget;
    auto* le = new QVBoxLayout(elenco);
    le->addWidget(new QLabel(QStringLiteral("Selezionare i documenti"), elenco));
    oDBBrowse5 = new kit::TDBBrowse(elenco);
    oDBBrowse5->setObjectName(QStringLiteral("oDBBrowse5"));
    oDBBrowse5->setToolTip(QStringLiteral("Fare doppio click sulla riga per modificare"));
    // Column positions matter, because other code refers to them by number: 0 is the selection
    // toggled by a click, 4 the date, 6 to 9 the taxable amounts and 10 to 18 the transport data.
    // A column inserted in between means changing Checkbox4Change, Checkbox5Change,
    // HeaderCellStart, HeaderCellEnd and the editable ranges below.
    oDBBrowse5->AddColumn(QStringLiteral("Stampare"), QStringLiteral("SEL_FATT"), {}, 60);
    oDBBrowse5->AddColumn(QStringLiteral("Già stampato"), QStringLiteral("STAMP_FATT"), {}, 60);
    oDBBrowse5->AddColumn(
        QStringLiteral("Codice Cliente"),
        [this](uint32_t recno) { return oDbfDdtdli->GetAt(recno, QStringLiteral("ANA_DEST")); }, {}, 170);
    oDBBrowse5->AddColumn(QStringLiteral("N. Documento"), QStringLiteral("N_FATT"), {}, 80);
    oDBBrowse5->AddColumn(QStringLiteral("Data Documento"), QStringLiteral("DATA_FATT"), {}, 80);
    oDBBrowse5->AddColumn(QStringLiteral("Tipo Documento"), QStringLiteral("TIPO_FATT"), {}, 60);
    oDBBrowse5->AddColumn(QStringLiteral("Imponibile materiale"), QStringLiteral("IMPONI_MAT"), kPicImporto, 110);
    oDBBrowse5->AddColumn(QStringLiteral("Imponibile M.O."), QStringLiteral("IMPONI_MO"), kPicImporto, 110);
    oDBBrowse5->AddColumn(QStringLiteral("Imponibile Extra"), QStringLiteral("IMPONI_EX"), kPicImporto, 110);
    oDBBrowse5->AddColumn(QStringLiteral("Totale imponibile"), QStringLiteral("IMPONI_TOT"), kPicImporto, 110);
    // These nine fields take positions 10 to 18, the range that is made editable below and that
    // Checkbox4Change shows or hides as a block.
    for (const auto& [h, f] : {std::pair{"Porto", "PORTO_DOC"}, {"N. colli", "COLLI_DOC"}, {"Aspetto dei beni", "ASP_DOC"},
                               {" Causale Trasporto", "CAU_DOC"}, {"Trasporto a cura..", "TRAS_DOC"},
                               {"Vettore", "VETT_DOC"}, {"Note Trasporto", "NOTE_DOC"},
                               {"Data Trasporto", "DATA_TRAS"}, {"Ora Trasporto", "ORA_TRAS"}})
        oDBBrowse5->AddColumn(QString::fromUtf8(h), QString::fromLatin1(f), {}, 90);
    oDBBrowse5->AddColumn(QStringLiteral("Totale Imposta"), QStringLiteral("IMPOSTA"), kPicImporto, 110);
    // Adds a taxable and a tax column for each of the four VAT slots, from IMPO_MAT1 and IMPOSTA1
    // to IMPO_MAT4 and IMPOSTA4. They end up in positions 20 to 27, outside the ranges that the
    // switches hide.
    for (int k = 1; k <= 4; ++k) {
        oDBBrowse5->AddColumn(QStringLiteral("Imponi IVA%1").arg(k), QStringLiteral("IMPO_MAT%1").arg(k), kPicImporto, 100);
        oDBBrowse5->AddColumn(QStringLiteral("IVA%1").arg(k), QStringLiteral("IMPOSTA%1").arg(k), kPicImporto, 90);
    }
    oDBBrowse5->SetColumnEditable(4);  // the date
    // The carrier column starts closed. HeaderCellEnd opens it when the transport cell says
    // "Vettore" and closes it again after the carrier has been edited.
    for (int c = 10; c <= 18; ++c) oDBBrowse5->SetColumnEditable(c, c != kColVettore);
    oDBBrowse5->setDataSet(oDbfDdtdli);
    oDBBrowse5->setMinimumHeight(150);
    le->addWidget(oDBBrowse5, 3);

    auto* switches = new QHBoxLayout;
    oCheckbox4 = new kit::TCheckBox(QStringLiteral("Visualizza dati trasporto"), elenco);
    oCheckbox4->setObjectName(QStringLiteral("oCheckbox4"));
    oCheckbox5 = new kit::TCheckBox(QStringLiteral("Visualizza imponibili"), elenco);
    oCheckbox5->setObjectName(QStringLiteral("oCheckbox5"));
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva barra filtri"), elenco);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    oRadioDaStampare = new QRadioButton(QStringLiteral("da Stampare"), elenco);
    oRadioStampate = new QRadioButton(QStringLiteral("già Stampate"), elenco);
    oRadioFatture = new QRadioButton(QStringLiteral("Fatture"), elenco);
    oRadioNoteCredito = new QRadioButton(QStringLiteral("Note credito"), elenco);
    for (auto* r : {oRadioDaStampare, oRadioStampate, oRadioFatture, oRadioNoteCredito}) r->setObjectName(r->text());
    // Two groups keep the two choices independent. At this point the four buttons still share one
    // parent, and Qt would treat them as a single exclusive set: checking "Fatture" would clear
    // "da Stampare".
    auto* g1 = new QButtonGroup(this);
    g1->addButton(oRadioDaStampare);
    g1->addButton(oRadioStampate);
    auto* g2 = new QButtonGroup(this);
    g2->addButton(oRadioFatture);
    g2->addButton(oRadioNoteCredito);
    // The starting view is unprinted invoices. The toggled signals are not connected yet, so no
    // filter is applied here; FormInitialize does that through SettaFiltro.
    oRadioDaStampare->setChecked(true);
    oRadioFatture->setChecked(true);
    auto* grpStato = new QGroupBox(elenco);
    auto* ls = new QHBoxLayout(grpStato);
    ls->addWidget(oRadioDaStampare);
    ls->addWidget(oRadioStampate);
    auto* grpTipo = new QGroupBox(elenco);
    auto* lt = new QHBoxLayout(grpTipo);
    lt->addWidget(oRadioFatture);
    lt->addWidget(oRadioNoteCredito);
    for (QWidget* w : std::initializer_list<QWidget*>{oCheckbox4, oCheckbox5, oCheckbox1, grpStato, grpTipo})
        switches->addWidget(w);
    switches->addStretch();
    le->addLayout(switches);

    oLabelRighe = new QLabel(elenco);
    oLabelRighe->setObjectName(QStringLiteral("oLabelRighe"));
    le->addWidget(oLabelRighe);
    auto* lower = new QHBoxLayout;
    le->addLayout(lower, 3);
    auto* rowsBox = new QVBoxLayout;
    lower->addLayout(rowsBox, 3);
    oDBBrowse6 = new kit::TDBBrowse(elenco);
    oDBBrowse6->setObjectName(QStringLiteral("oDBBrowse6"));
    // The constants kCodice to kIva must match the positions given by these calls, since the
    // editable columns, the delegate and DBBrowse6PostEdit all rely on them. Row number and source
    // document stay closed to editing.
    oDBBrowse6->AddColumn(QStringLiteral("N.Riga"), QStringLiteral("N_RIGAFATT"), {}, 45);
    oDBBrowse6->AddColumn(QStringLiteral("N.DDT/DLI"), QStringLiteral("N_DOC"), {}, 80);
    oDBBrowse6->AddColumn(QStringLiteral("Codice Articolo"), QStringLiteral("CODICE_DOC"), {}, 100);
    oDBBrowse6->AddColumn(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI_DOC"), {}, 220);
    oDBBrowse6->AddColumn(QStringLiteral("Descrizione estesa"), QStringLiteral("DESCRI_EST"), {}, 120);
    oDBBrowse6->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_DOC"), kPicQta, 80);
    oDBBrowse6->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_DOC"), kit::PIC_PREZZO, 100);
    oDBBrowse6->AddColumn(QStringLiteral("Note Riga"), QStringLiteral("NOTE_DOC"), {}, 140);
    oDBBrowse6->AddColumn(QStringLiteral("Codice IVA"), QStringLiteral("P_IVARIGA"), {}, 70);
    for (int c : {kCodice, kDescri, kDescriEst, kQta, kPrezzo, kNote, kIva}) oDBBrowse6->SetColumnEditable(c);
    // Replaces the default delegate, so that the editors of this grid open and save through the
    // form.
    oDBBrowse6->setItemDelegate(new RowCellDelegate(this, oDBBrowse6));
    oDBBrowse6->setRowState([this](uint32_t recno) { return DBBrowse6DrawRow(oDBBrowse6, recno); });
    oDBBrowse6->setDataSet(oDbfRigheDdt);
    rowsBox->addWidget(oDBBrowse6);
    auto* buttons = new QHBoxLayout;
    oBtnCancRiga = new kit::TButton(QStringLiteral("Cancella riga"), elenco);
    oBtnCancRiga->setObjectName(QStringLiteral("oBtnCancRiga"));
    oBtnDest = new kit::TButton(QStringLiteral("Cambia destinazione"), elenco);
    oBtnDest->setObjectName(QStringLiteral("oBtnDest"));
    oBtnAggiungi = new kit::TSplitButton(QStringLiteral("Aggiungi"), elenco);
    oBtnAggiungi->setObjectName(QStringLiteral("oBtnAggiungi"));
    QAction* menuMag = oBtnAggiungi->AddItem(QStringLiteral("Articolo magazzino"), QStringLiteral("MenuAggMag"));
    QAction* menuExtra = oBtnAggiungi->AddItem(QStringLiteral("Voce extra"), QStringLiteral("MenuVoceExtra"));
    QAction* menuMO = oBtnAggiungi->AddItem(QStringLiteral("Riga M.O."), QStringLiteral("MenuMO"));
    buttons->addWidget(oBtnCancRiga);
    buttons->addWidget(oBtnDest);
    buttons->addWidget(oBtnAggiungi);
    buttons->addStretch();
    rowsBox->addLayout(buttons);

    auto* side = new QVBoxLayout;
    lower->addLayout(side, 2);
    oGrpStampa = new QGroupBox(QStringLiteral("Parametri stampa"), elenco);
    oGrpStampa->setObjectName(QStringLiteral("oGrpStampa"));
    auto* gs = new QGridLayout(oGrpStampa);
    // The text of the entry is turned into the number of copies by BtnStampaClick, so the entries
    // must remain plain integers.
    oComboCopie = new kit::TComboBox(oGrpStampa, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                  QStringLiteral("4")});
    oComboCopie->setObjectName(QStringLiteral("oComboCopie"));
    oCheckAnteprima = new kit::TCheckBox(QStringLiteral("Anteprima di stampa"), oGrpStampa);
    oCheckAnteprima->setObjectName(QStringLiteral("oCheckAnteprima"));
    oCheckPdf = new kit::TCheckBox(QStringLiteral("Genera PDF"), oGrpStampa);
    oCheckPdf->setObjectName(QStringLiteral("oCheckPdf"));
    oBtnStampa = new kit::TButton(QStringLiteral("Stampa"), oGrpStampa);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oCheckbox6 = new kit::TCheckBox(QStringLiteral("Agg. importi e scadenze"), oGrpStampa);
    oCheckbox6->setObjectName(QStringLiteral("oCheckbox6"));
    gs->addWidget(new QLabel(QStringLiteral("N. Copie:"), oGrpStampa), 0, 0);
    gs->addWidget(oComboCopie, 0, 1);
    gs->addWidget(oCheckAnteprima, 1, 0, 1, 2);
    gs->addWidget(oCheckPdf, 2, 0, 1, 2);
    gs->addWidget(oCheckbox6, 3, 0, 1, 2);
    gs->addWidget(oBtnStampa, 0, 2, 4, 1);
    side->addWidget(oGrpStampa);

    oGrpDest = new QGroupBox(QStringLiteral("Destinazione"), elenco);
    oGrpDest->setObjectName(QStringLiteral("oGrpDest"));
    auto* gd = new QGridLayout(oGrpDest);
    oEditIntestatario = readOnlyEdit(oGrpDest, "oEditIntestatario");
    oEditNomeDest = readOnlyEdit(oGrpDest, "oEditNomeDest");
    oEditIndDest = readOnlyEdit(oGrpDest, "oEditIndDest");
    oEditLocDest = readOnlyEdit(oGrpDest, "oEditLocDest");
    oEditIva = readOnlyEdit(oGrpDest, "oEditIva");
    oEditCodice = readOnlyEdit(oGrpDest, "oEditCodice");
    oCheckIvaArt = new kit::TCheckBox(QStringLiteral("Usa IVA articolo"), oGrpDest);
    oCheckIvaArt->setObjectName(QStringLiteral("oCheckIvaArt"));
    oCheckIvaArt->setEnabled(false);
    // Bound to the subject of the current header. It becomes editable through a double click,
    // handled by DBMemo4DblClick, and is saved when the focus leaves it.
    oMemoOggetto = new kit::TDBMemo(oGrpDest, oDbfDdtdli, QStringLiteral("OGGETTO"));
    oMemoOggetto->setObjectName(QStringLiteral("oMemoOggetto"));
    oMemoOggetto->setToolTip(QStringLiteral("Doppio click per modificare"));
    oMemoOggetto->setFixedHeight(48);
    // The layout row advances as fields are added: the five labelled fields take rows 0 to 4, VAT
    // and code share row 5, the check box takes row 6 and the destination list row 7.
    int r = 0;
    for (const auto& [text, w] : {std::pair<const char*, QWidget*>{"Intestatario :", oEditIntestatario},
                                  {"Nome :", oEditNomeDest},
                                  {"Indirizzo :", oEditIndDest},
                                  {"Località :", oEditLocDest},
                                  {"Oggetto documento:", oMemoOggetto}}) {
        gd->addWidget(new QLabel(QString::fromUtf8(text), oGrpDest), r, 0);
        gd->addWidget(w, r++, 1, 1, 3);
    }
    gd->addWidget(new QLabel(QStringLiteral("IVA:"), oGrpDest), r, 0);
    gd->addWidget(oEditIva, r, 1);
    gd->addWidget(new QLabel(QStringLiteral("CODICE:"), oGrpDest), r, 2);
    gd->addWidget(oEditCodice, r++, 3);
    gd->addWidget(oCheckIvaArt, r++, 1, 1, 3);
    oDBBrowse9 = new kit::TDBBrowse(oGrpDest);
    oDBBrowse9->setObjectName(QStringLiteral("oDBBrowse9"));
    oDBBrowse9->AddColumn(QStringLiteral("Nome destinazione"), QStringLiteral("NOME_DENE"), {}, 120);
    oDBBrowse9->AddColumn(QStringLiteral("Indirizzo destinazione"), QStringLiteral("IND_DENE"), {}, 140);
    oDBBrowse9->AddColumn(QStringLiteral("Località destinazione"), QStringLiteral("LOC_DENE"), {}, 120);
    oDBBrowse9->setToolTip(QStringLiteral("doppio click sulla riga per selezionare il dato  premere <ESC> per uscire"));
    oDBBrowse9->setDataSet(oDbfDeNe);
    // Hidden until BtnDestClick shows it; a choice or Escape hides it again.
    oDBBrowse9->hide();
    gd->addWidget(oDBBrowse9, r, 0, 1, 4);
    side->addWidget(oGrpDest);
    oFolder1->addTab(elenco, QStringLiteral("Elenco fatture"));

    // --- page "Magazzino"
    auto* magazzino = new QWidget;
    auto* lm = new QVBoxLayout(magazzino);
    oDBBrowse7 = new kit::TDBBrowse(magazzino);
    oDBBrowse7->setObjectName(QStringLiteral("oDBBrowse7"));
    oDBBrowse7->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE"), {}, 120);
    oDBBrowse7->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI"), {}, 320);
    oDBBrowse7->AddColumn(QStringLiteral("Quantità disponibile"), QStringLiteral("QTA_DISP"), kit::PIC_QTA, 110);
    oDBBrowse7->AddColumn(QStringLiteral("Categoria"), QStringLiteral("CATEGORIA"), {}, 150);
    oDBBrowse7->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {}, 150);
    oDBBrowse7->setRowState([this](uint32_t recno) { return DBBrowse7DrawRow(oDBBrowse7, recno); });
    oDBBrowse7->setDataSet(oDbfMagazzi);
    auto* top = new QHBoxLayout;
    lm->addLayout(top, 1);
    auto* grid = new QVBoxLayout;
    oCheckbox2 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), magazzino);
    oCheckbox2->setObjectName(QStringLiteral("oCheckbox2"));
    grid->addWidget(oCheckbox2);
    grid->addWidget(oDBBrowse7, 1);
    top->addLayout(grid, 3);
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda articolo"), magazzino);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* gsa = new QGridLayout(oGrpScheda);
    int ra = 0;
    // The card shows the article under the warehouse cursor. Its fields are bound to the table but
    // read-only, because stock records are not edited from this window.
    for (const auto& [text, field, picture] :
         {std::tuple<const char*, const char*, QString>{"Codice articolo interno", "CODICE", {}},
          {"Codice articolo fornitore", "CODICE_FO", {}},
          {"Descrizione Articolo", "DESCRI", {}},
          {"Prezzo listino :", "PREZZO_L", kit::PIC_PREZZO},
          {"Prezzo acquisto :", "PREZZO_A", kit::PIC_PREZZO},
          {"Quantità disponibile :", "QTA_DISP", kit::PIC_QTA}}) {
        auto* e = new kit::TDBMaskEdit(oGrpScheda, oDbfMagazzi, QString::fromLatin1(field), picture);
        e->setAlwaysReadOnly(true);
        gsa->addWidget(new QLabel(QString::fromUtf8(text), oGrpScheda), ra, 0);
        gsa->addWidget(e, ra++, 1);
    }
    auto* est = new kit::TDBMemo(oGrpScheda, oDbfMagazzi, QStringLiteral("DESCRI_EST"));
    est->setAlwaysReadOnly(true);
    est->setFixedHeight(48);
    gsa->addWidget(new QLabel(QStringLiteral("Descrizione estesa"), oGrpScheda), ra, 0);
    gsa->addWidget(est, ra++, 1);
    oFoto = new QLabel(oGrpScheda);
    oFoto->setObjectName(QStringLiteral("oFoto"));
    oFoto->setFixedSize(150, 112);
    oFoto->setAlignment(Qt::AlignCenter);
    oFoto->setFrameShape(QFrame::StyledPanel);
    gsa->addWidget(oFoto, ra, 0, 1, 2, Qt::AlignCenter);
    // Disabled as a whole, so that the focus cannot enter the card; the bound fields still follow
    // the grid.
    oGrpScheda->setEnabled(false);
    top->addWidget(oGrpScheda, 2);
    oGrpQuantita = new QGroupBox(magazzino);
    oGrpQuantita->setObjectName(QStringLiteral("oGrpQuantita"));
    auto* gq = new QGridLayout(oGrpQuantita);
    // The picture leaves room for five digits and one decimal, so 99,999.9 is the largest quantity
    // that fits.
    oMaskEdit1 = new kit::TMaskEdit(oGrpQuantita, QStringLiteral("@E 99,999.9"));
    oMaskEdit1->setObjectName(QStringLiteral("oMaskEdit1"));
    oEditNoteRiga = new kit::TEdit(oGrpQuantita);
    oEditNoteRiga->setObjectName(QStringLiteral("oEditNoteRiga"));
    oEditNoteRiga->setMaxLength(70);
    oCheckbox7 = new kit::TCheckBox(QStringLiteral("Applica sconto riservato al cliente"), oGrpQuantita);
    oCheckbox7->setObjectName(QStringLiteral("oCheckbox7"));
    oCheckbox7->setChecked(true);
    // Two digits, hence a discount from 0 to 99. FormInitialize fills it in from the customer's
    // record.
    oMaskEdit2 = new kit::TMaskEdit(oGrpQuantita, QStringLiteral("@E 99"));
    oMaskEdit2->setObjectName(QStringLiteral("oMaskEdit2"));
    oBtnConf = new kit::TButton(QStringLiteral("Conferma"), oGrpQuantita);
    oBtnConf->setObjectName(QStringLiteral("oBtnConf"));
    oBtnAnn = new kit::TButton(QStringLiteral("Annulla"), oGrpQuantita);
    oBtnAnn->setObjectName(QStringLiteral("oBtnAnn"));
    oBtnAnn->setCancel(true);
    gq->addWidget(new QLabel(QStringLiteral("Quantità da inserire:"), oGrpQuantita), 0, 0);
    gq->addWidget(oMaskEdit1, 0, 1);
    gq->addWidget(new QLabel(QStringLiteral("Note riga:"), oGrpQuantita), 1, 0);
    gq->addWidget(oEditNoteRiga, 1, 1, 1, 3);
    gq->addWidget(oCheckbox7, 2, 0);
    gq->addWidget(oMaskEdit2, 2, 1);
    gq->addWidget(oBtnConf, 0, 3);
    gq->addWidget(oBtnAnn, 2, 3);
    lm->addWidget(oGrpQuantita);
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), magazzino);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    lm->addWidget(oBtnEsci, 0, Qt::AlignRight);
    oFolder1->addTab(magazzino, QStringLiteral("Magazzino"));

    // --- page "Mano d'opera"
    auto* mo = new QWidget;
    auto* lmo = new QVBoxLayout(mo);
    oDBBrowse8 = new kit::TDBBrowse(mo);
    oDBBrowse8->setObjectName(QStringLiteral("oDBBrowse8"));
    oDBBrowse8->AddColumn(QStringLiteral("Descrizione mano d'opera"), QStringLiteral("DESCRI_MO"), {}, 400);
    oDBBrowse8->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_MO"), QStringLiteral("@E 999.99"), 80);
    oDBBrowse8->setDataSet(oDbfTipiMO);
    lmo->addWidget(oDBBrowse8, 1);
    oBtnEsciMO = new kit::TButton(QStringLiteral("Esci"), mo);
    oBtnEsciMO->setObjectName(QStringLiteral("oBtnEsciMO"));
    lmo->addWidget(oBtnEsciMO, 0, Qt::AlignRight);
    oFolder1->addTab(mo, QStringLiteral("Mano d'opera"));

    // --- page "Messaggio mail"
    oMemoMail = new kit::TMemo;
    oMemoMail->setObjectName(QStringLiteral("oMemoMail"));
    oFolder1->addTab(oMemoMail, QStringLiteral("Messaggio mail"));

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, EditaColonna);
    // This link makes the rows follow the document: any move of the header cursor, by mouse,
    // keyboard or code, leads to impostaScope.
    connect(oDbfDdtdli, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse5Change(oDBBrowse5); });
    // Only a click in the first column toggles the selection; elsewhere it just moves the cursor.
    connect(oDBBrowse5, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) DBBrowse5Column1DataClick(oDBBrowse5);
    });
    connect(oDBBrowse5, &kit::TDBBrowse::CellEditStart, this, [this](kit::TDBBrowse*, int c) { HeaderCellStart(oDBBrowse5, c); });
    connect(oDBBrowse5, &kit::TDBBrowse::CellEditEnd, this, [this](kit::TDBBrowse*, int c) { HeaderCellEnd(oDBBrowse5, c); });
    // A click on a row is what switches on the add and delete buttons, which start disabled and
    // are switched off again after a deletion or a print run.
    connect(oDBBrowse6, &QTableView::clicked, this, [this] { DBBrowse6Enter(oDBBrowse6); });
    connect(oDBBrowse9, &QTableView::doubleClicked, this, [this] { DBBrowse9DblClick(oDBBrowse9); });
    KIT_BIND(oDBBrowse9, OnKeyDown, DBBrowse9KeyDown);
    // The code of a goods or labour row is chosen from its page: a double click on its cell.
    connect(oDBBrowse6, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() == kCodice) DBBrowse6Column3BtnClick(oDBBrowse6);
    });
    connect(oDBBrowse7, &QTableView::doubleClicked, this, [this] { DBBrowse7DblClick(oDBBrowse7); });
    // Keeps the photo in step with the article under the cursor.
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse7Change(oDBBrowse7); });
    KIT_BIND(oCheckbox2, OnChange, Checkbox2Change);
    connect(oDBBrowse8, &QTableView::doubleClicked, this, [this] { DBBrowse8DblClick(oDBBrowse8); });
    KIT_BIND(oBtnCancRiga, OnClick, BtnCancRigaClick);
    KIT_BIND(oBtnDest, OnClick, BtnDestClick);
    connect(menuMag, &QAction::triggered, this, [this] { MenuAggMagClick(oBtnAggiungi); });
    connect(menuExtra, &QAction::triggered, this, [this] { MenuVoceExtraClick(oBtnAggiungi); });
    connect(menuMO, &QAction::triggered, this, [this] { MenuMOClick(oBtnAggiungi); });
    oDBBrowse5->setContextMenuPolicy(Qt::CustomContextMenu);
    oMenuPdf = new QMenu(this);
    oViewPDF = oMenuPdf->addAction(QStringLiteral("Visualizza PDF"));
    connect(oDBBrowse5, &QWidget::customContextMenuRequested, this, [this] { oMenuPdf->popup(QCursor::pos()); });
    connect(oViewPDF, &QAction::triggered, this, [this] { ViewPDFClick(oViewPDF); });
    KIT_BIND(oMemoOggetto, OnDblClick, DBMemo4DblClick);
    KIT_BIND(oMemoOggetto, OnExit, DBMemo4Exit);
    KIT_BIND(oMaskEdit1, OnChange, MaskEdit1Change);
    KIT_BIND(oMaskEdit1, OnExit, MaskEdit1Exit);
    KIT_BIND(oCheckbox7, OnChange, Checkbox7Change);
    KIT_BIND(oBtnConf, OnClick, BtnConfClick);
    KIT_BIND(oBtnAnn, OnClick, BtnAnnClick);
    KIT_BIND(oBtnEsci, OnClick, BtnEsciClick);
    KIT_BIND(oBtnEsciMO, OnClick, BtnEsciMOClick);
    KIT_BIND(oBtnStampa, OnClick, BtnStampaClick);
    KIT_BIND(oCheckbox4, OnChange, Checkbox4Change);
    KIT_BIND(oCheckbox5, OnChange, Checkbox5Change);
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Click);
    KIT_BIND(oCheckbox6, OnChange, Checkbox6Change);
    // Changing a choice makes two buttons emit toggled, the one going off and the one coming on.
    // Reacting to the latter alone applies the filter once.
    for (auto* rb : {oRadioDaStampare, oRadioStampate, oRadioFatture, oRadioNoteCredito})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on) RadioMenu1Change(this);
        });
}

StampaFatture::~StampaFatture() = default;

// Bundles the form's data sets and the VAT codes for the invoice operations. The operations thus
// work on the same cursors that the grids use, with the current header as the document concerned,
// and may move them. It is built anew for each use.
ArchiviFatture StampaFatture::archivi() const {
    ArchiviFatture a;
    a.testate = oDbfDdtdli;
    a.righe = oDbfRigheDdt;
    a.anagra = oDbfAnagra;
    a.magazzi = oDbfMagazzi;
    a.movime = oDbfMovime;
    a.codici = aCODIVA;
    return a;
}

// Returns 0 when the table is closed or stands past the end. SettaFiltro admits only numbers above
// zero, so 0 can stand for no document.
long long StampaFatture::NumeroCorrente() const {
    return oDbfDdtdli->lOpen() && !oDbfDdtdli->Eof() ? oDbfDdtdli->Num(QStringLiteral("N_FATT")).toLongLong() : 0;
}

// Tells whether headers and rows are both open, which the row operations need. It says nothing
// about a current record, so callers test Eof() separately.
bool StampaFatture::conDati() const { return oDbfDdtdli->lOpen() && oDbfRigheDdt->lOpen(); }

// ---------------------------------------------------------------- opening and closing

bool StampaFatture::FormInitialize(QObject*) {
    QFile mail(kit::ResolvePath(QStringLiteral("Tracciati/mailfatt.txt")));
    // Without the template file the message page stays as it is. The text can be changed for the
    // run, but FormClose does not write it back.
    if (mail.open(QIODevice::ReadOnly)) oMemoMail->setValue(kit::fromTable(mail.readAll().toStdString()));
    const kit::TIni ini = kit::VelmarisIni();
    oCheckAnteprima->setChecked(ini.Read(kit::VelmarisKeys::FatAnteprima));
    oCheckPdf->setChecked(ini.Read(kit::VelmarisKeys::FatGeneraPdf));
    // Nothing stays selected from an earlier run.
    if (oDbfDdtdli->lOpen()) {
        const kit::DataSetSnapshot s = oDbfDdtdli->SaveState();
        // Records are read by number first, and only the marked ones are visited and locked. If a
        // lock is refused, that record keeps its mark and the loop goes on.
        for (uint32_t recno : oDbfDdtdli->table()->visibleRecords()) {
            if (!oDbfDdtdli->GetAt(recno, QStringLiteral("SEL_FATT")).toBool()) continue;
            oDbfDdtdli->GoTo(recno);
            if (oDbfDdtdli->Lock()) {
                oDbfDdtdli->Put(QStringLiteral("SEL_FATT"), false);
                oDbfDdtdli->Unlock();
            }
        }
        oDbfDdtdli->RestoreState(s);
    }
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
    oFolder1->setCurrentIndex(0);
    // Pages 1 and 2 open only from the add menus or a double click on a code cell. The mail page
    // stays reachable.
    oFolder1->setTabEnabled(1, false);
    oFolder1->setTabEnabled(2, false);
    oCheckbox5->setChecked(true);
    // Called directly because the check box has not changed and would send no event. It hides the
    // transport columns at the start.
    Checkbox4Change(oCheckbox4);
    // Has to precede the explicit SettaFiltro below, which reads the radio buttons to build the
    // filter.
    if (lNotaCreditoIniziale) oRadioNoteCredito->setChecked(true);
    SettaFiltro();
    // A caller can ask for one document to be shown. It is looked up after the filter is set,
    // since SettaFiltro ends by going to the first record and would lose the position.
    if (nDocumentoIniziale > 0 && oDbfDdtdli->lOpen() &&
        oDbfDdtdli->Locate(QStringLiteral("N_FATT = ?"), {QVariant(nDocumentoIniziale)}))
        impostaScope();
    // The customer's reserved discount of the first document, kept for the life of the form.
    if (oDbfAnagra->lOpen() && NumeroCorrente() > 0) {
        // The customer table is put back on its earlier order and record, so this lookup leaves no
        // trace. If the customer is not found, the discount field is not touched.
        const kit::DataSetSnapshot s = oDbfAnagra->SaveState();
        oDbfAnagra->SetOrder(QStringLiteral("CODICE_AN"));
        if (oDbfAnagra->Seek(QVariant(oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong())))
            oMaskEdit2->setValue(QVariant::fromValue(oDbfAnagra->Num(QStringLiteral("SCONTO_AN"))));
        oDbfAnagra->RestoreState(s);
    }
    return true;
}

// Saves the two print options that FormInitialize reads back. The other switches are not kept
// between runs.
bool StampaFatture::FormClose(QObject*) {
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::FatAnteprima, oCheckAnteprima->isChecked());
    ini.Write(kit::VelmarisKeys::FatGeneraPdf, oCheckPdf->isChecked());
    return true;
}

// Builds the filter from the two radio pairs and shows its first document. For printed credit
// notes it reads: STAMP_FATT = .T. .AND. N_FATT > 0 .AND. TIPO_FATT = 'NC'. Records without a
// document number are left out in every case.
void StampaFatture::SettaFiltro() {
    if (!oDbfDdtdli->lOpen()) {
        TastiOff();
        return;
    }
    QString f = oRadioStampate->isChecked() ? QStringLiteral("STAMP_FATT = .T. .AND. N_FATT > 0")
                                            : QStringLiteral("STAMP_FATT = .F. .AND. N_FATT > 0");
    // The brackets around the two invoice types are needed: .AND. binds tighter than .OR., so
    // without them DIF documents would pass whatever their printed state.
    f += oRadioNoteCredito->isChecked() ? QStringLiteral(" .AND. TIPO_FATT = 'NC'")
                                        : QStringLiteral(" .AND. (TIPO_FATT = 'DIR' .OR. TIPO_FATT = 'DIF')");
    oDbfDdtdli->SetFilter(f);
    oDbfDdtdli->GoTop();
    oDBBrowse5->Refresh();
    // With nothing to show, the lower half is hidden and printing disabled, so that no action can
    // start without a current document.
    if (oDbfDdtdli->IsEmpty()) {
        TastiOff();
        return;
    }
    TastiOn();
    // Called explicitly so that rows and destination match the first document even if GoTop did
    // not change the record and sent no signal.
    impostaScope();
}

// Undoes TastiOff when the filter yields documents. The two lists of widgets have to stay the
// same, or a control would remain hidden or shown at the wrong time.
void StampaFatture::TastiOn() {
    for (QWidget* w : std::initializer_list<QWidget*>{oGrpDest, oLabelRighe, oDBBrowse6, oBtnDest, oBtnAggiungi,
                                                      oBtnCancRiga})
        w->show();
    oGrpStampa->setEnabled(true);
}

void StampaFatture::TastiOff() {
    for (QWidget* w : std::initializer_list<QWidget*>{oGrpDest, oLabelRighe, oDBBrowse6, oBtnDest, oBtnAggiungi,
                                                      oBtnCancRiga})
        w->hide();
    oGrpStampa->setEnabled(false);
}

void StampaFatture::DBBrowse5Change(QObject*) { impostaScope(); }

// Aligns the lower half of the page with the current header: rows, caption and destination panel.
// It can be called repeatedly, since it depends only on the current record.
void StampaFatture::impostaScope() {
    const long long n = NumeroCorrente();
    if (oDbfRigheDdt->lOpen()) {
        // The order is chosen before the scope, because the scope is a value of the active order's
        // key, here the document number. With no current document the value is 0.
        oDbfRigheDdt->SetOrder(QStringLiteral("N_FATT"));
        oDbfRigheDdt->SetScope(QVariant(n));
        oDbfRigheDdt->GoTop();
    }
    oLabelRighe->setText(QStringLiteral("Righe fattura n.%1").arg(n));
    mostraDestinazione();
}

// Fills the destination panel from three places: the name of the customer from the document
// itself, VAT and code from the customer table, and the address from the destinations. When a
// lookup fails its fields are blanked, so that nothing remains from the previous document.
void StampaFatture::mostraDestinazione() {
    const long long cliente = oDbfDdtdli->lOpen() && !oDbfDdtdli->Eof()
                                  ? oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong()
                                  : 0;
    oEditIntestatario->setValue(oDbfDdtdli->lOpen() ? oDbfDdtdli->Text(QStringLiteral("ANA_DEST")) : QString());
    if (oDbfAnagra->lOpen()) {
        // The customer table has two orders, and Seek searches the active one, so the order by
        // code is set first. Unlike the lookup in FormInitialize, this one leaves the table on the
        // customer found.
        oDbfAnagra->SetOrder(QStringLiteral("CODICE_AN"));
        const bool found = oDbfAnagra->Seek(QVariant(cliente));
        oEditIva->setValue(found ? kit::Transform(oDbfAnagra->Num(QStringLiteral("IVA")), QStringLiteral("@E 99"))
                                 : QString());
        oEditCodice->setValue(found ? QString::number(cliente) : QString());
        oCheckIvaArt->setChecked(found && oDbfAnagra->Bool(QStringLiteral("IVA_ART")));
    }
    if (oDbfDeNe->lOpen()) {
        // Prepares the list that "Cambia destinazione" opens. If the customer has no destinations
        // the button is disabled.
        oDbfDeNe->SetScope(QVariant(cliente));
        oDbfDeNe->GoTop();
        oBtnDest->setEnabled(!oDbfDeNe->IsEmpty());
    }
    const QString nome = oDbfDdtdli->lOpen() ? oDbfDdtdli->Text(QStringLiteral("COD_DENE")) : QString();
    QString ind, loc;
    // The document stores the name of its destination, not a record number. The search therefore
    // combines it with the customer code, since two customers may use the same name. If no entry
    // matches, the name is still shown and the address stays empty.
    if (oDbfDeNeDoc->lOpen() && !nome.isEmpty()) {
        const kit::DataSetSnapshot s = oDbfDeNeDoc->SaveState();
        if (oDbfDeNeDoc->Locate(QStringLiteral("CODICE_FO = ? .AND. NOME_DENE == ?"),
                                {QVariant(cliente), kit::FieldKey(oDbfDeNeDoc, QStringLiteral("NOME_DENE"), nome)})) {
            ind = oDbfDeNeDoc->Text(QStringLiteral("IND_DENE"));
            loc = oDbfDeNeDoc->Text(QStringLiteral("LOC_DENE"));
        }
        oDbfDeNeDoc->RestoreState(s);
    }
    oEditNomeDest->setValue(nome);
    oEditIndDest->setValue(ind);
    oEditLocDest->setValue(loc);
}

// ---------------------------------------------------------------- documents

void StampaFatture::DBBrowse5Column1DataClick(QObject*) {
    if (!conDati() || oDbfDdtdli->Eof()) return;
    SelezionaFattura(archivi(), !oDbfDdtdli->Bool(QStringLiteral("SEL_FATT")));
    oDBBrowse5->Refresh();
}

void StampaFatture::HeaderCellStart(QObject*, int column) {
    // Remembers the date before editing, for the comparison in HeaderCellEnd.
    if (column == 4) dVecchiaData = oDbfDdtdli->Date(QStringLiteral("DATA_FATT"));
}

// Runs after a header cell has been edited. A changed date produces a reminder of the numbering
// rules but is kept as typed. The transport cell decides whether a carrier may be entered.
void StampaFatture::HeaderCellEnd(QObject*, int column) {
    if (column == 4 && oDbfDdtdli->Date(QStringLiteral("DATA_FATT")) != dVecchiaData)
        kit::MSGINFO(QStringLiteral("La data deve essere maggiore o uguale a quella della fattura precedente\n"
                                    "La data deve essere minore o uguale a quella della fattura successiva\n"
                                    "Se state modificando la data dell'ultima fattura emessa, è necessario:\n"
                                    "modificare 'Data prossima fattura' in tabelle di servizio"),
                     QStringLiteral("Attenzione!! La data della fattura è diversa"), this);
    if (column == kColTrasporto) {
        // The comparison ignores trailing blanks and case, so "Vettore   " counts as VETTORE.
        const bool vettore =
            kit::TrimRight(oDbfDdtdli->Text(QStringLiteral("TRAS_DOC"))).toUpper() == QStringLiteral("VETTORE");
        // A carrier makes no sense with any other kind of transport, so the stored one is erased.
        // The field is written only when it holds something, which spares a needless lock.
        if (!vettore && !oDbfDdtdli->Text(QStringLiteral("VETT_DOC")).isEmpty() && oDbfDdtdli->Lock()) {
            oDbfDdtdli->Put(QStringLiteral("VETT_DOC"), QString());
            oDbfDdtdli->Unlock();
        }
        // The carrier is typed right after "Vettore" was chosen, and only then.
        oDBBrowse5->SetColumnEditable(kColVettore, vettore);
        // Posted instead of called, because the transport cell is still finishing its own edit
        // here. The column has already been opened above, otherwise EditaColonna could not start
        // the editor.
        if (vettore) PostMessage(kit::WM_PRIVATE, kColVettore);
    } else if (column == kColVettore) {
        oDBBrowse5->SetColumnEditable(kColVettore, false);
    }
    oDBBrowse5->Refresh();
}

// Receives the posted message and opens the editor on the column that travels with it, on the
// current document.
void StampaFatture::EditaColonna(QObject*, qint64 column, qint64) {
    oDBBrowse5->setFocus();
    oDBBrowse5->EditCell(static_cast<int>(column));
}

// Shows the destinations already scoped to the customer by mostraDestinazione. The button stays
// disabled while the list is open.
void StampaFatture::BtnDestClick(QObject*) {
    oDBBrowse9->show();
    oDBBrowse9->setFocus();
    oBtnDest->setEnabled(false);
}

// Escape closes the list and leaves the destination of the document unchanged.
bool StampaFatture::DBBrowse9KeyDown(QObject*, int nKey, int) {
    if (nKey != Qt::Key_Escape) return true;
    oDBBrowse9->hide();
    oBtnDest->setEnabled(true);
    return false;
}

// Writes the name of the chosen destination into the document. The panel is then filled from the
// record itself, so it shows what is stored: if the lock was refused, the earlier destination
// appears again.
void StampaFatture::DBBrowse9DblClick(QObject*) {
    if (oDbfDeNe->Eof() || oDbfDdtdli->Eof()) return;
    const QString nome = oDbfDeNe->Text(QStringLiteral("NOME_DENE"));
    if (oDbfDdtdli->Lock()) {
        oDbfDdtdli->Put(QStringLiteral("COD_DENE"), nome);
        oDbfDdtdli->Unlock();
    }
    oDBBrowse9->hide();
    oBtnDest->setEnabled(true);
    // Comes after the button has been enabled, because mostraDestinazione sets its state again
    // from the number of destinations.
    mostraDestinazione();
}

void StampaFatture::ViewPDFClick(QObject*) {
    const QString dir = kit::ResolvePath(QStringLiteral("PDF\\Fatture"));
    // Creates the folder if needed, so that the dialog has an existing place to start from.
    QDir().mkpath(dir);
    // The dialog offers names that begin with F and the document number: for document 12 the
    // pattern is F12*.pdf, which also admits longer numbers such as F120.pdf.
    const QString name = QStringLiteral("F%1").arg(NumeroCorrente());
    const QString file = kit::GetOpenFileName(this, QStringLiteral("Visualizza PDF"), dir,
                                              QStringLiteral("PDF (%1*.pdf)").arg(name));
    if (file.isEmpty()) return;
    // Publishes the chosen path as a process value before the desktop opens it with its own
    // viewer.
    kit::ProcessValues::set(QStringLiteral("CFILEPDF"), file);
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Starts editing only from the browse state, so a second double click during an edit does nothing.
// If Edit() is refused the memo keeps its normal look; the yellow background marks an edit in
// progress.
void StampaFatture::DBMemo4DblClick(QObject*) {
    if (!oDbfDdtdli->lOpen() || oDbfDdtdli->Eof() || oDbfDdtdli->state() != kit::DataSetState::Browse) return;
    if (!oDbfDdtdli->Edit()) return;
    oMemoOggetto->setStyleSheet(QStringLiteral("background: #ffffc0;"));
    oMemoOggetto->setFocus();
}

bool StampaFatture::DBMemo4Exit(QObject*) {
    if (oDbfDdtdli->state() == kit::DataSetState::Edit) {
        // Moves the typed text from the memo to the field. Without this step Update() would save
        // the old subject.
        oMemoOggetto->commit();
        // A refused save keeps the typed subject in editing, to retry.
        if (!oDbfDdtdli->Update()) return false;
    }
    oMemoOggetto->setStyleSheet(QString());
    return true;
}

// ---------------------------------------------------------------- rows

bool StampaFatture::ConfermaModificaStampata(const QString& ultimaRiga) {
    if (oDbfDdtdli->Eof() || !oDbfDdtdli->Bool(QStringLiteral("STAMP_FATT"))) return true;
    return kit::MSGYESNO(stampataText(ultimaRiga), kCaptionStampata, this);
}

// Adding is allowed even when the document has no rows; deleting needs at least one.
void StampaFatture::DBBrowse6Enter(QObject*) {
    oBtnAggiungi->setEnabled(true);
    oBtnCancRiga->setEnabled(!oDbfRigheDdt->IsEmpty());
}

// Labour is tested before extras, so a row with both flags is shown red. A row with neither is an
// article from stock and is green.
kit::RowState StampaFatture::DBBrowse6DrawRow(QObject*, uint32_t recno) {
    if (oDbfRigheDdt->GetAt(recno, QStringLiteral("FLAG_MO")).toBool()) return kit::RowState::Red;
    if (oDbfRigheDdt->GetAt(recno, QStringLiteral("FLAG_EX")).toBool()) return kit::RowState::Blue;
    return kit::RowState::Green;
}

// Green means that some quantity is available; zero and negative stock are red.
kit::RowState StampaFatture::DBBrowse7DrawRow(QObject*, uint32_t recno) {
    return oDbfMagazzi->GetAt(recno, QStringLiteral("QTA_DISP")).value<xbase::Decimal>() > xbase::Decimal()
               ? kit::RowState::Green
               : kit::RowState::Red;
}

// Decides whether a row cell may open and is called by the delegate before the editor exists.
// Agreeing also disables add, delete and print, so that they cannot act on the row while it is
// being edited; DBBrowse6PostEdit enables them again.
bool StampaFatture::DBBrowse6Edit(QObject*, int column) {
    if (!conDati() || oDbfDdtdli->Eof() || oDbfRigheDdt->Eof()) return false;
    // A goods or labour row's code is chosen from its page, not typed.
    const bool extra = oDbfRigheDdt->Bool(QStringLiteral("FLAG_EX"));
    // Checked before the question about printed documents, so that the user is not asked to
    // confirm an edit that would be refused anyway.
    if (column == kCodice && !extra) return false;
    if (!ConfermaModificaStampata(QStringLiteral("Premere Si per modificarlo?"))) {
        oBtnAggiungi->setEnabled(true);
        oBtnCancRiga->setEnabled(true);
        oBtnStampa->setEnabled(true);
        return false;
    }
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
    oBtnStampa->setEnabled(false);
    return true;
}

// Stores the text typed in a row cell. Quantity, price and VAT code have their own operations,
// while the remaining columns are written as plain fields. Rejected input changes nothing, but the
// buttons are enabled and the grids refreshed all the same.
void StampaFatture::DBBrowse6PostEdit(QObject*, int column, uint32_t recno, const QString& typed) {
    const ArchiviFatture a = archivi();
    // Turns the text into a number or reports it and returns nothing. Negative values are
    // rejected, zero is accepted, and the result is rounded: with two decimals 1.239 becomes 1.24.
    auto number = [&](int decimals) -> std::optional<xbase::Decimal> {
        const std::optional<xbase::Decimal> d = kit::ParseNumber(typed);
        if (!d || d->isNegative()) {
            kit::MSGALERT(QStringLiteral("Valore non ammesso: %1").arg(typed), {}, this);
            return std::nullopt;
        }
        return d->rounded(decimals);
    };
    switch (column) {
        case kQta:
            if (const auto q = number(2)) CambiaQuantitaFattura(a, recno, *q);
            break;
        case kPrezzo:
            // Prices keep five decimals, against two for quantities.
            if (const auto p = number(5)) CambiaPrezzoFattura(a, recno, *p);
            break;
        case kIva: CambiaCodiceIvaFattura(a, recno, typed); break;
        default: {
            // The row is found again from the record number, because the edit arrives later
            // through the event queue. If the record is no longer in the grid the text is
            // discarded.
            const int row = oDBBrowse6->browseModel()->rowOf(recno);
            if (row >= 0) oDBBrowse6->browseModel()->setData(oDBBrowse6->browseModel()->index(row, column), typed);
            break;
        }
    }
    oGrpStampa->setEnabled(true);
    oBtnAggiungi->setEnabled(true);
    oBtnCancRiga->setEnabled(true);
    oBtnStampa->setEnabled(true);
    aggiornaGriglie();
}

// A row operation works on header, rows and stock together, so the three grids are redrawn at
// once. The header record is refreshed first, for its totals to be current when the grid reads
// them.
void StampaFatture::aggiornaGriglie() {
    oDbfDdtdli->Refresh();
    oDBBrowse5->Refresh();
    oDBBrowse6->Refresh();
    oDBBrowse7->Refresh();
}

void StampaFatture::BtnCancRigaClick(QObject*) {
    if (!conDati() || oDbfRigheDdt->Eof() || oDbfRigheDdt->IsEmpty()) return;
    if (!ConfermaModificaStampata(QStringLiteral("Premere Si per modificarlo?"))) return;
    // Answering No still recalculates the document, so its totals agree with the rows before the
    // grids are refreshed.
    if (kit::MSGYESNO(QStringLiteral("Vuoi cancellare la riga?"), {}, this))
        CancellaRigaFattura(archivi(), oDbfRigheDdt->RecNo());
    else
        RicalcolaFattura(archivi());
    aggiornaGriglie();
    // The buttons wait for a new click on a row, which passes through DBBrowse6Enter.
    oBtnCancRiga->setEnabled(false);
    oBtnAggiungi->setEnabled(false);
    oDBBrowse5->setFocus();
}

// Opens the page where the code of a row is chosen. Extra rows are left out because their code is
// typed in the cell. Labour goes to its own page, and goods take the same path as the menu item
// for adding from stock.
void StampaFatture::DBBrowse6Column3BtnClick(QObject*) {
    if (oDbfRigheDdt->Eof() || oDbfRigheDdt->Bool(QStringLiteral("FLAG_EX"))) return;
    if (oDbfRigheDdt->Bool(QStringLiteral("FLAG_MO"))) {
        // Tells DBBrowse8DblClick to replace the current row instead of adding one.
        lCambiaMO = true;
        oFolder1->setTabEnabled(0, false);
        oFolder1->setTabEnabled(2, true);
        oFolder1->setCurrentIndex(2);
        return;
    }
    MenuAggMagClick(this);
}

// Leads to the warehouse page, after the confirmation for printed documents. The quantity box
// stays disabled until an article with stock is double clicked.
void StampaFatture::MenuAggMagClick(QObject*) {
    if (!conDati() || oDbfDdtdli->Eof()) return;
    if (!ConfermaModificaStampata(QStringLiteral("Premere Si per modificare"))) return;
    oFolder1->setTabEnabled(1, true);
    oFolder1->setCurrentIndex(1);
    // The list page is locked only after leaving it, since disabling the current tab would make Qt
    // move to another one by itself. While it is locked the operator leaves through "Esci", which
    // keeps the document from changing meanwhile.
    oFolder1->setTabEnabled(0, false);
    oGrpQuantita->setEnabled(false);
    oDBBrowse7->setFocus();
}

void StampaFatture::DBBrowse7Change(QObject*) {
    const QString foto = oDbfMagazzi->lOpen() && !oDbfMagazzi->Eof() ? oDbfMagazzi->Text(QStringLiteral("FOTO")) : QString();
    kit::ShowPicture(oFoto, foto.isEmpty() ? QString() : kit::StoredFilePath(foto));
}

void StampaFatture::Checkbox2Change(QObject*) { oDBBrowse7->switchFilterBar(oCheckbox2->isChecked()); }

// Accepts an article with stock above zero and opens the quantity box for it. "Conferma" starts
// disabled and is enabled by MaskEdit1Change once a positive quantity is typed.
void StampaFatture::DBBrowse7DblClick(QObject*) {
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->IsEmpty()) {
        kit::MSGALERT(QStringLiteral("Archivio magazzino vuoto"), {}, this);
        return;
    }
    if (!(oDbfMagazzi->Num(QStringLiteral("QTA_DISP")) > xbase::Decimal())) {
        kit::MSGALERT(QStringLiteral("Articolo non disponibile"), {}, this);
        return;
    }
    oGrpQuantita->setEnabled(true);
    oBtnConf->setEnabled(false);
    oMaskEdit2->setEnabled(oCheckbox7->isChecked());
    oMaskEdit1->setFocus();
}

// Empty or unreadable text, zero and negative values all keep "Conferma" disabled.
void StampaFatture::MaskEdit1Change(QObject*) {
    const std::optional<xbase::Decimal> q = kit::ParseNumber(oMaskEdit1->text());
    oBtnConf->setEnabled(q && *q > xbase::Decimal());
}

// Compares the quantity with the stock of the current article when the field is left. With 5 in
// stock, 5 is accepted, while 6 gives a warning and returns false. Text that is not a number
// passes here, because "Conferma" is disabled for it.
bool StampaFatture::MaskEdit1Exit(QObject*) {
    const std::optional<xbase::Decimal> q = kit::ParseNumber(oMaskEdit1->text());
    if (q && oDbfMagazzi->lOpen() && *q > oDbfMagazzi->Num(QStringLiteral("QTA_DISP"))) {
        kit::MSGALERT(QStringLiteral("Attenzione la q.tà è superiore alla giacenza"), {}, this);
        return false;
    }
    return true;
}

void StampaFatture::Checkbox7Change(QObject*) { oMaskEdit2->setEnabled(oCheckbox7->isChecked()); }

// Builds a row from the current article and adds it to the document. Description, unit, VAT code
// and discounted price are read from the stock record at this moment. The page stays open
// afterwards, with the box cleared, so that several articles can be added in a row.
void StampaFatture::BtnConfClick(QObject*) {
    const std::optional<xbase::Decimal> q = kit::ParseNumber(oMaskEdit1->text());
    if (!q || !(*q > xbase::Decimal()) || oDbfMagazzi->Eof() || oDbfDdtdli->Eof()) return;
    const std::optional<xbase::Decimal> sc = kit::ParseNumber(oMaskEdit2->text());
    // The discount counts only while its check box is ticked. Otherwise, or if the field cannot be
    // read, it is 0.
    const int sconto = oCheckbox7->isChecked() && sc ? static_cast<int>(sc->toLongLong()) : 0;
    RigaDocumento r;
    r.cliente = oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong();
    r.commessa = oDbfDdtdli->Num(QStringLiteral("N_COMMESSA")).toLongLong();
    r.codice = oDbfMagazzi->Text(QStringLiteral("CODICE"));
    r.descrizione = oDbfMagazzi->Text(QStringLiteral("DESCRI"));
    r.descrizioneEstesa = oDbfMagazzi->Text(QStringLiteral("DESCRI_EST"));
    r.unita = oDbfMagazzi->Text(QStringLiteral("U_MIS"));
    r.quantita = *q;
    // Limits the discount to 0 to 99 before the price is worked out in the next step, which uses
    // this value and not the typed one.
    r.sconto = std::clamp(sconto, 0, 99);
    r.prezzo = PrezzoScontato(oDbfMagazzi->Num(QStringLiteral("PREZZO_L")), r.sconto);
    r.codiceIva = oDbfMagazzi->Text(QStringLiteral("IVA"));
    r.note = oEditNoteRiga->text();
    r.fatturare = true;
    AggiungiArticoloFattura(archivi(), r);
    aggiornaGriglie();
    oGrpQuantita->setEnabled(false);
    oMaskEdit1->setValue(QVariant::fromValue(xbase::Decimal()));
    oEditNoteRiga->clear();
    oBtnConf->setEnabled(false);
    oDBBrowse7->setFocus();
}

// Drops the quantity and the note but remains on the warehouse page; BtnEsciClick calls it before
// going back to the list.
void StampaFatture::BtnAnnClick(QObject*) {
    oMaskEdit1->setValue(QVariant::fromValue(xbase::Decimal()));
    oEditNoteRiga->clear();
    oGrpQuantita->setEnabled(false);
    oDBBrowse7->setFocus();
}

// Goes back to the document list and locks both selection pages. The list is enabled and made
// current first, so that Qt never has to choose another page when the current one is disabled.
void StampaFatture::tornaElenco() {
    oFolder1->setTabEnabled(0, true);
    oFolder1->setCurrentIndex(0);
    oFolder1->setTabEnabled(1, false);
    oFolder1->setTabEnabled(2, false);
}

void StampaFatture::BtnEsciClick(QObject*) {
    BtnAnnClick(this);
    tornaElenco();
    oDBBrowse6->setFocus();
}

void StampaFatture::MenuMOClick(QObject*) {
    if (!conDati() || oDbfDdtdli->Eof()) return;
    if (!ConfermaModificaStampata(QStringLiteral("Premere Si per modificare"))) return;
    // Cleared here so that the double click adds a new row, even if the page was last opened to
    // change one.
    lCambiaMO = false;
    oFolder1->setTabEnabled(2, true);
    oFolder1->setCurrentIndex(2);
    oFolder1->setTabEnabled(0, false);
    oDBBrowse8->setFocus();
}

// Uses the chosen kind of labour either to change the current row or to add one, depending on
// lCambiaMO. The flag is then cleared, so that the next opening starts from adding.
void StampaFatture::DBBrowse8DblClick(QObject*) {
    if (!oDbfTipiMO->lOpen() || oDbfTipiMO->Eof()) return;
    RigaDocumento r;
    r.cliente = oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong();
    r.commessa = oDbfDdtdli->Num(QStringLiteral("N_COMMESSA")).toLongLong();
    r.codice = oDbfTipiMO->Text(QStringLiteral("CODICE_MO"));
    r.descrizione = oDbfTipiMO->Text(QStringLiteral("DESCRI_MO"));
    r.descrizioneEstesa = oDbfTipiMO->Text(QStringLiteral("DESCRI_EST"));
    r.prezzo = oDbfTipiMO->Num(QStringLiteral("PREZZO_MO"));
    r.unita = QStringLiteral("n.");
    // Record numbers start from 1, so 0 stands for no row: if the addition fails, the quantity
    // cell is not opened.
    uint32_t recno = 0;
    if (lCambiaMO) {
        recno = oDbfRigheDdt->RecNo();
        CambiaManodoperaFattura(archivi(), recno, r);
    } else if (const RisultatoRiga added = AggiungiManodoperaFattura(archivi(), r)) {
        recno = added.recno;
    }
    lCambiaMO = false;
    tornaElenco();
    aggiornaGriglie();
    // The operator types the quantity next.
    if (recno && oDbfRigheDdt->GoTo(recno)) {
        oDBBrowse6->setFocus();
        oDBBrowse6->EditCell(kQta);
    }
}

void StampaFatture::BtnEsciMOClick(QObject*) {
    lCambiaMO = false;
    tornaElenco();
}

// Adds a row that carries only the customer and the job of the document, then opens its code cell.
// DBBrowse6Edit lets the code be typed only on rows marked as extra.
void StampaFatture::MenuVoceExtraClick(QObject*) {
    if (!conDati() || oDbfDdtdli->Eof()) return;
    if (!ConfermaModificaStampata(QStringLiteral("Premere Si per aggiungere"))) return;
    RigaDocumento r;
    r.cliente = oDbfDdtdli->Num(QStringLiteral("COD_DEST")).toLongLong();
    r.commessa = oDbfDdtdli->Num(QStringLiteral("N_COMMESSA")).toLongLong();
    const RisultatoRiga added = AggiungiVoceExtraFattura(archivi(), r);
    aggiornaGriglie();
    if (added && oDbfRigheDdt->GoTo(added.recno)) {
        oDBBrowse6->setFocus();
        oDBBrowse6->EditCell(kCodice);
    }
}

// ---------------------------------------------------------------- print run

void StampaFatture::BtnStampaClick(QObject*) {
    common::setLSTAMPATO(false);
    oBtnAggiungi->setEnabled(false);
    oBtnCancRiga->setEnabled(false);
    if (!conDati() || oDbfDdtdli->IsEmpty() || oDbfRigheDdt->IsEmpty()) {
        kit::MSGALERT(QStringLiteral("Nessun dato da stampare"), {}, this);
        return;
    }
    // The record numbers are collected before printing starts, so moving the cursor or changing a
    // document during the run cannot alter the list being walked.
    std::vector<uint32_t> selezionati;
    for (uint32_t recno : oDbfDdtdli->table()->visibleRecords())
        if (oDbfDdtdli->GetAt(recno, QStringLiteral("SEL_FATT")).toBool()) selezionati.push_back(recno);
    if (selezionati.empty()) {
        kit::MSGALERT(QStringLiteral("Nessuna Documento selezionato"), {}, this);
        oDBBrowse5->setFocus();
        return;
    }
    // Hands over the second DeNe cursor, so that the address lookups of the print run do not move
    // the list of destinations.
    ArchivioStampa arch{oDbfDdtdli, oDbfRigheDdt, oDbfAnagra, oDbfDeNeDoc, oDbfRagione, this};
    OpzioniStampa opz;
    opz.copie = oComboCopie->currentText().toInt();
    opz.anteprima = oCheckAnteprima->isChecked();
    opz.generaPdf = oCheckPdf->isChecked();
    opz.corpoMail = oMemoMail->Value();
    for (uint32_t recno : selezionati) {
        if (!oDbfDdtdli->GoTo(recno)) continue;
        // Brings the row table onto this document before it is printed, because the print run
        // reads the rows through the same data set.
        impostaScope();
        StampaFattura(arch, opz, *oDbfScadenze, aCODIVA, oCheckbox6->isChecked());
    }
    // Switches the filter bar off before the list is filtered again. SettaFiltro then reads the
    // printed marks afresh and returns to the first document.
    oCheckbox1->setChecked(false);
    SettaFiltro();
    // Cleared after each run, so that amounts and due dates are not regenerated next time without
    // a new tick and its warning.
    oCheckbox6->setChecked(false);
}

// ---------------------------------------------------------------- switches

void StampaFatture::Checkbox4Change(QObject*) {
    for (int c = 10; c <= 18; ++c) oDBBrowse5->setColumnHidden(c, !oCheckbox4->isChecked());
}

// Shows or hides the four taxable amounts: material, labour, extras and total.
void StampaFatture::Checkbox5Change(QObject*) {
    for (int c = 6; c <= 9; ++c) oDBBrowse5->setColumnHidden(c, !oCheckbox5->isChecked());
}

void StampaFatture::Checkbox1Click(QObject*) { oDBBrowse5->switchFilterBar(oCheckbox1->isChecked()); }

// Warns on ticking but does not prevent it. The box is only read when BtnStampaClick passes it to
// the print run.
void StampaFatture::Checkbox6Change(QObject*) {
    if (oCheckbox6->isChecked())
        kit::MSGALERT(QStringLiteral("Ristampando la fattura, verranno aggiornati automaticamente:\n"
                                     "Imponibile, Imposta e Totale fattura\n\n"
                                     "Lo scadenziario verrà rigenerato perciò eventuali pagamenti già effettuati\n"
                                     "dovranno essere reinseriti"),
                      QStringLiteral("ATTENZIONE!!"), this);
}

void StampaFatture::RadioMenu1Change(QObject*) { SettaFiltro(); }

// Returns the VAT codes in table order, including empty slots, which the cell editor leaves out.
QStringList StampaFatture::codiciIva() const {
    QStringList out;
    for (const QString& c : aCODIVA.codes) out << c;
    return out;
}

}  // namespace salesdocs
