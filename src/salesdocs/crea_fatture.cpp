/*
 * A form that generates invoices and credit notes for one customer at a time, either from
 * delivered goods waiting to be invoiced or as a header without rows. Moving in the customer list
 * drives the rest: DBBrowse1Change narrows jobs, rows and destinations to that customer, then
 * aggiornaScheda opens or shuts the pages according to the row count and the chosen radio button.
 * The two generate buttons gather the inputs and hand them, with the form's own data sets packed
 * by archivi(), to the invoice operations. The service record supplies the next numbers and the
 * lowest dates allowed, so generation is refused when it is not open.
 */
#include "salesdocs/crea_fatture.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "salesdocs/archivio_fatture.h"
#include "salesdocs/fatture.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace salesdocs {

namespace {

// Shown by both date exits, for the invoice and for the credit note, when the typed date is
// invalid or earlier than the service record's.
const QString kDataBassa = QStringLiteral("La data digitata non può essere\ninferiore a quella proposta!");

// For values worked out in code and not bound to a field. The parent owns the control, so the
// caller must not delete it.
kit::TEdit* readOnly(QWidget* parent, const char* name) {
    auto* e = new kit::TEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlwaysReadOnly(true);
    return e;
}

QLabel* boldTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

// The order matters: the data sets come first because the bound controls and grids take their
// pointers, and the events are connected last, so ticking oRadio1 or filling the combos here runs
// no handler. FormInitialize then sets the starting state.
Fatture::Fatture(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Fatture"));
    setWindowTitle(QStringLiteral("Gestione Fatture"));
    resize(753, 712);

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxCommesse = new kit::TNtxDataSource(this, QStringLiteral("Commesse"));
    // Creates a data set without opening it. It belongs to the form, and sharing is on unless the
    // caller passes false, which must be set before openWith opens the table.
    auto dataSet = [&](kit::TNtxDataSource* src, const char* file, const char* name, bool shared = true) {
        auto* d = new kit::TDbfDataSet(this, src, QString::fromLatin1(file));
        d->setObjectName(QString::fromLatin1(name));
        d->setAlertParent(this);
        d->lKeyExact = true;
        d->lShared = shared;
        return d;
    };
    oDbfAnagra = dataSet(oNtxDati, "ANAGRA.DBF", "oDbfAnagra");
    oDbfRagione = dataSet(oNtxDati, "RAGIONE.DBF", "oDbfRagione");
    // The one workstation numbering invoices while the form is open.
    oDbfServizio = dataSet(oNtxDati, "Servizio.dbf", "oDbfServizio", false);
    oDbfAspetto = dataSet(oNtxDati, "Aspetto.dbf", "oDbfAspetto");
    oDbfCausale = dataSet(oNtxDati, "Causale.dbf", "oDbfCausale");
    oDbfCorrieri = dataSet(oNtxDati, "CORRIERI.DBF", "oDbfCorrieri");
    oDbfRigheDdt = dataSet(oNtxDdt, "RigheDdt.dbf", "oDbfRigheDdt");
    oDbfDdtdli = dataSet(oNtxDdt, "Ddtdli.dbf", "oDbfDdtdli");
    oDbfDeNe = dataSet(oNtxDati, "DeNe.dbf", "oDbfDeNe");
    oDbfElenComm = dataSet(oNtxCommesse, "ElenComm.Dbf", "oDbfElenComm");
    // If the table does not open, its orders are skipped and the form goes on without it. This is
    // why later code tests lOpen() before it scopes, moves or reads.
    auto openWith = [this](kit::TDbfDataSet* d, std::initializer_list<const char*> orders) {
        if (!kit::OpenOrWarn(d, this)) return;
        for (const char* o : orders) d->CreateOrder(QString::fromLatin1(o));
    };
    openWith(oDbfAnagra, {"RAGSOC_AN", "CODICE_AN"});
    if (oDbfAnagra->lOpen()) {
        // The list runs by company name. The filter keeps inactive customers out, and
        // Checkbox4Change has to repeat the same condition because it replaces the whole filter.
        oDbfAnagra->SetOrder(QStringLiteral("RAGSOC_AN"));
        oDbfAnagra->SetFilter(QStringLiteral("ATTIVA = .T."));
    }
    openWith(oDbfRagione, {});
    openWith(oDbfServizio, {});
    openWith(oDbfAspetto, {});
    openWith(oDbfCausale, {});
    openWith(oDbfCorrieri, {});
    openWith(oDbfRigheDdt, {"CODICE_DE"});
    // This filter stays on for the life of the form. DBBrowse1Change adds the customer's scope to
    // it, so the grid holds the rows that pass both.
    if (oDbfRigheDdt->lOpen()) oDbfRigheDdt->SetFilter(QString::fromLatin1(kFiltroInAttesaDiFattura));
    openWith(oDbfDdtdli, {"N_DOC"});
    openWith(oDbfDeNe, {"CODICE_FO"});
    openWith(oDbfElenComm, {"CLIENTE_CO", "NUMERO_CO"});
    if (oDbfElenComm->lOpen()) oDbfElenComm->SetOrder(QStringLiteral("CLIENTE_CO"));
    // If the codes cannot be loaded, aCODIVA keeps its initial value, and archivi() hands that on
    // to the operations.
    if (std::optional<masterdata::CodiciIva> c = masterdata::LoadCodiciIva()) aCODIVA = *c;

    auto* root = new QVBoxLayout(this);
    oFolderSu = new QTabWidget(this);
    oFolderSu->setObjectName(QStringLiteral("oFolderSu"));
    root->addWidget(oFolderSu, 3);

    // --- upper page "Destinatario"
    auto* dest = new QWidget;
    auto* gd = new QGridLayout(dest);
    oCheckbox2 = new kit::TCheckBox(QStringLiteral("Attiva barra filtro"), dest);
    oCheckbox2->setObjectName(QStringLiteral("oCheckbox2"));
    oCheckbox4 = new kit::TCheckBox(QStringLiteral("Solo con merce consegnata"), dest);
    oCheckbox4->setObjectName(QStringLiteral("oCheckbox4"));
    gd->addWidget(oCheckbox2, 0, 0);
    gd->addWidget(oCheckbox4, 0, 1);
    oDBBrowse1 = new kit::TDBBrowse(dest);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("Destinatario Merce"), QStringLiteral("RAGSOC_AN"), {}, 300);
    oDBBrowse1->setDataSet(oDbfAnagra);
    gd->addWidget(oDBBrowse1, 1, 0, 1, 2);
    oDBBrowse4 = new kit::TDBBrowse(dest);
    oDBBrowse4->setObjectName(QStringLiteral("oDBBrowse4"));
    oDBBrowse4->AddColumn(QStringLiteral("Luogo Destinazione"), QStringLiteral("NOME_DENE"), {}, 300);
    oDBBrowse4->setDataSet(oDbfDeNe);
    oDBBrowse4->setMaximumHeight(110);
    gd->addWidget(oDBBrowse4, 2, 0, 1, 2);
    auto* info = new QVBoxLayout;
    info->addWidget(boldTitle(QStringLiteral("Intestatario Documento"), dest));
    // Bound to the customer data set, these boxes follow its current record, so no handler has to
    // fill them.
    for (const char* f : {"RAGSOC_AN", "TITOLA_AN", "VIA_AN", "N_CIV_AN", "CAP_AN", "LOC_AN", "PROV_AN"}) {
        auto* e = new kit::TDBEdit(dest, oDbfAnagra, QString::fromLatin1(f));
        e->setAlwaysReadOnly(true);
        info->addWidget(e);
    }
    info->addWidget(boldTitle(QStringLiteral("Luogo di Destinazione della Merce"), dest));
    for (const char* f : {"NOME_DENE", "IND_DENE", "LOC_DENE"}) {
        auto* e = new kit::TDBEdit(dest, oDbfDeNe, QString::fromLatin1(f));
        e->setAlwaysReadOnly(true);
        info->addWidget(e);
    }
    auto* radios = new QGroupBox(dest);
    auto* lr = new QVBoxLayout(radios);
    oRadio1 = new QRadioButton(QStringLiteral("Genera fattura da merce consegnata"), radios);
    oRadio2 = new QRadioButton(QStringLiteral("Genera solo intestazione fattura"), radios);
    oRadio3 = new QRadioButton(QStringLiteral("Genera solo intestazione nota credito"), radios);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {oRadio1, oRadio2, oRadio3}) {
        r->setObjectName(r->text());
        group->addButton(r);
        lr->addWidget(r);
    }
    oRadio1->setChecked(true);
    info->addWidget(radios);
    oBtnVuoto = new kit::TButton(QStringLiteral("Genera Documento Vuoto"), dest);
    oBtnVuoto->setObjectName(QStringLiteral("oBtnVuoto"));
    info->addWidget(oBtnVuoto);
    info->addStretch();
    gd->addLayout(info, 0, 2, 3, 1);
    gd->setColumnStretch(0, 1);
    gd->setColumnStretch(2, 1);
    oFolderSu->addTab(dest, QStringLiteral("Destinatario"));

    // --- upper page "Merce consegnata"
    auto* merce = new QWidget;
    merce->setAutoFillBackground(true);
    QPalette pal = merce->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 192));
    merce->setPalette(pal);
    auto* lm = new QVBoxLayout(merce);
    oDBBrowse2 = new kit::TDBBrowse(merce);
    oDBBrowse2->setObjectName(QStringLiteral("oDBBrowse2"));
    oDBBrowse2->AddColumn(QStringLiteral("Codice Articolo"), QStringLiteral("CODICE_DOC"), {}, 110);
    oDBBrowse2->AddColumn(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI_DOC"), {}, 250);
    oDBBrowse2->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_DOC"), kit::PIC_QTA, 90);
    oDBBrowse2->AddColumn(QStringLiteral("Note"), QStringLiteral("NOTE_DOC"), {}, 120);
    oDBBrowse2->AddColumn(QStringLiteral("N. DDT/DLI"), QStringLiteral("N_DOC"), {}, 90);
    oDBBrowse2->AddColumn(QStringLiteral("Data\nDDT/DLI"), QStringLiteral("DATA_DOC"), {}, 80);
    oDBBrowse2->setDataSet(oDbfRigheDdt);
    lm->addWidget(oDBBrowse2, 1);
    auto* lb = new QHBoxLayout;
    oLabelCliente = new QLabel(merce);
    oLabelDestinazione = new QLabel(merce);
    lb->addWidget(boldTitle(QStringLiteral("Intestatario Documento"), merce));
    lb->addWidget(oLabelCliente, 1);
    lb->addWidget(boldTitle(QStringLiteral("Luogo di Destinazione della Merce"), merce));
    lb->addWidget(oLabelDestinazione, 1);
    oBtnGenDoc = new kit::TButton(QStringLiteral("Genera Documento"), merce);
    oBtnGenDoc->setObjectName(QStringLiteral("oBtnGenDoc"));
    lb->addWidget(oBtnGenDoc);
    lm->addLayout(lb);
    oFolderSu->addTab(merce, QStringLiteral("Merce Consegnata"));

    // --- the lower folder
    oFolderGiu = new QTabWidget(this);
    oFolderGiu->setObjectName(QStringLiteral("oFolderGiu"));
    root->addWidget(oFolderGiu, 2);
    auto* trasp = new QWidget;
    auto* gt = new QGridLayout(trasp);
    oComboPorto = new kit::TComboBox(trasp, {QString(), QStringLiteral("Assegnato"), QStringLiteral("Franco")});
    QStringList colli;
    for (int i = 1; i <= 20; ++i) colli << QString::number(i);
    oComboColli = new kit::TComboBox(trasp, colli);
    oComboAspetto = new kit::TComboBox(trasp);
    oComboCausale = new kit::TComboBox(trasp);
    oComboTrasCura = new kit::TComboBox(
        trasp, {QStringLiteral("Destinatario"), QStringLiteral("Mittente"), QStringLiteral("Vettore")});
    // Chosen before the events are connected. With any text but "Vettore", regolaVettore keeps the
    // carrier page shut and the carrier name empty.
    oComboTrasCura->setCurrentText(QStringLiteral("Mittente"));
    int r = 0;
    // The label and its control share a row because r goes up only in the second addWidget:
    // "Porto:" takes row 0, "N. Colli:" row 1, and so on to row 4.
    for (const auto& [text, w] : {std::pair<const char*, QWidget*>{"Porto:", oComboPorto},
                                  {"N. Colli:", oComboColli},
                                  {"Aspetto dei beni:", oComboAspetto},
                                  {"Causale trasporto:", oComboCausale},
                                  {"Trasporto a cura del:", oComboTrasCura}}) {
        gt->addWidget(new QLabel(QString::fromUtf8(text), trasp), r, 0);
        gt->addWidget(w, r++, 1);
    }
    oFolderGiu->addTab(trasp, QStringLiteral("Dati Trasporto"));

    auto* numero = new QWidget;
    auto* gn = new QGridLayout(numero);
    auto* grpFatt = new QGroupBox(QStringLiteral("Riferimenti prossima Fattura"), numero);
    grpFatt->setStyleSheet(QStringLiteral("QGroupBox { color: green; }"));
    auto* gf = new QGridLayout(grpFatt);
    // Bound to the service record's next invoice number, for display only. It must be refreshed
    // after a generation to show the number that follows.
    oEditNumFatt = new kit::TDBMaskEdit(grpFatt, oDbfServizio, QStringLiteral("P_N_FATT"), kit::PIC_CONTATORE);
    oEditNumFatt->setObjectName(QStringLiteral("oEditNumFatt"));
    oEditNumFatt->setAlwaysReadOnly(true);
    oDateEdit1 = new kit::TDateEdit(grpFatt);
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    gf->addWidget(new QLabel(QStringLiteral("N. documento:"), grpFatt), 0, 0);
    gf->addWidget(oEditNumFatt, 0, 1);
    gf->addWidget(new QLabel(QStringLiteral("Data documento:"), grpFatt), 1, 0);
    gf->addWidget(oDateEdit1, 1, 1);
    gn->addWidget(grpFatt, 0, 0);
    oGrpPagamento = new QGroupBox(QStringLiteral("Modalità pagamento"), numero);
    auto* gp = new QGridLayout(oGrpPagamento);
    oEditTipoPag = new kit::TDBEdit(oGrpPagamento, oDbfAnagra, QStringLiteral("TIPA_AN"));
    oEditTipoPag->setAlwaysReadOnly(true);
    oEditRate = new kit::TDBEdit(oGrpPagamento, oDbfAnagra, QStringLiteral("N_RATE_AN"));
    oEditRate->setAlwaysReadOnly(true);
    oEditCadenza = new kit::TDBEdit(oGrpPagamento, oDbfAnagra, QStringLiteral("CADENZA_AN"));
    oEditCadenza->setAlwaysReadOnly(true);
    // Not a field of the customer: UltimoGiornoMese works it out from the document date, the
    // number of instalments and their interval.
    oEditPrimaRata = readOnly(oGrpPagamento, "oEditPrimaRata");
    gp->addWidget(oEditTipoPag, 0, 0, 1, 2);
    gp->addWidget(new QLabel(QStringLiteral("N. rate:"), oGrpPagamento), 1, 0);
    gp->addWidget(oEditRate, 1, 1);
    gp->addWidget(new QLabel(QStringLiteral("GG. Cadenza:"), oGrpPagamento), 2, 0);
    gp->addWidget(oEditCadenza, 2, 1);
    gp->addWidget(new QLabel(QStringLiteral("Data 1° rata:"), oGrpPagamento), 3, 0);
    gp->addWidget(oEditPrimaRata, 3, 1);
    gn->addWidget(oGrpPagamento, 0, 1, 2, 1);
    auto* grpNc = new QGroupBox(QStringLiteral("Riferimenti prossima nota credito"), numero);
    auto* gc = new QGridLayout(grpNc);
    oEditNumNc = new kit::TDBMaskEdit(grpNc, oDbfServizio, QStringLiteral("P_N_NC"), kit::PIC_CONTATORE);
    oEditNumNc->setObjectName(QStringLiteral("oEditNumNc"));
    oEditNumNc->setAlwaysReadOnly(true);
    oDateEdit2 = new kit::TDateEdit(grpNc);
    oDateEdit2->setObjectName(QStringLiteral("oDateEdit2"));
    gc->addWidget(new QLabel(QStringLiteral("N. documento:"), grpNc), 0, 0);
    gc->addWidget(oEditNumNc, 0, 1);
    gc->addWidget(new QLabel(QStringLiteral("Data documento:"), grpNc), 1, 0);
    gc->addWidget(oDateEdit2, 1, 1);
    gn->addWidget(grpNc, 1, 0);
    // The transport start, shown with the empty-header items only.
    oBoxTrasporto = new QWidget(numero);
    auto* lt = new QHBoxLayout(oBoxTrasporto);
    lt->setContentsMargins(0, 0, 0, 0);
    oDateTrasporto = new kit::TDateEdit(oBoxTrasporto);
    oDateTrasporto->setObjectName(QStringLiteral("oDateTrasporto"));
    oOraTrasporto = new QTimeEdit(oBoxTrasporto);
    oOraTrasporto->setObjectName(QStringLiteral("oOraTrasporto"));
    oOraTrasporto->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    oCheckStampaTrasporto = new kit::TCheckBox(QStringLiteral("Stampa Data e Ora inizio trasporto"), oBoxTrasporto);
    oCheckStampaTrasporto->setObjectName(QStringLiteral("oCheckStampaTrasporto"));
    oCheckStampaTrasporto->setChecked(true);
    lt->addWidget(new QLabel(QStringLiteral("Data inizio trasporto:"), oBoxTrasporto));
    lt->addWidget(oDateTrasporto);
    lt->addWidget(new QLabel(QStringLiteral("Ora inizio trasporto:"), oBoxTrasporto));
    lt->addWidget(oOraTrasporto);
    lt->addWidget(oCheckStampaTrasporto);
    gn->addWidget(oBoxTrasporto, 2, 0, 1, 2);
    oFolderGiu->addTab(numero, QStringLiteral("Numero e data"));

    auto* vettore = new QWidget;
    auto* lv = new QHBoxLayout(vettore);
    oDBBrowse3 = new kit::TDBBrowse(vettore);
    oDBBrowse3->setObjectName(QStringLiteral("oDBBrowse3"));
    oDBBrowse3->AddColumn(QStringLiteral("Anagrafica Vettore"), QStringLiteral("RAGSOC_COR"), {}, 250);
    oDBBrowse3->setDataSet(oDbfCorrieri);
    lv->addWidget(oDBBrowse3, 1);
    auto* lvi = new QVBoxLayout;
    lvi->addWidget(boldTitle(QStringLiteral("Anagrafica Vettore"), vettore));
    for (const char* f : {"RAGSOC_COR", "TITOLA_COR", "VIA_COR", "N_CIV_COR", "CAP_COR", "LOC_COR", "PROV_COR"}) {
        auto* e = new kit::TDBEdit(vettore, oDbfCorrieri, QString::fromLatin1(f));
        e->setAlwaysReadOnly(true);
        lvi->addWidget(e);
    }
    lv->addLayout(lvi, 1);
    oFolderGiu->addTab(vettore, QStringLiteral("Vettore"));

    oMemoNote = new kit::TMemo;
    oMemoNote->setObjectName(QStringLiteral("oMemoNote"));
    oFolderGiu->addTab(oMemoNote, QStringLiteral("Note fattura"));

    auto* comm = new QWidget;
    auto* lc = new QVBoxLayout(comm);
    oCheckbox3 = new kit::TCheckBox(QStringLiteral("Nessuna commessa"), comm);
    oCheckbox3->setObjectName(QStringLiteral("oCheckbox3"));
    lc->addWidget(oCheckbox3);
    oGrpCommessa = new QGroupBox(QStringLiteral("N. commessa"), comm);
    auto* gco = new QGridLayout(oGrpCommessa);
    oCombobox1 = new kit::TComboBox(oGrpCommessa);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oMemoOggettoComm = new kit::TMemo(oGrpCommessa);
    oMemoOggettoComm->setAlwaysReadOnly(true);
    gco->addWidget(new QLabel(QStringLiteral("Selezionare il n. commessa :"), oGrpCommessa), 0, 0);
    gco->addWidget(oCombobox1, 0, 1);
    gco->addWidget(new QLabel(QStringLiteral("Oggetto commessa"), oGrpCommessa), 1, 0);
    gco->addWidget(oMemoOggettoComm, 1, 1);
    lc->addWidget(oGrpCommessa);
    oFolderGiu->addTab(comm, QStringLiteral("N. commessa"));

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    // The handlers hang on the data set's signal and not on the grid's, so moves made in code,
    // such as a GoTop, reach them as well.
    connect(oDbfAnagra, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse1Change(oDBBrowse1); });
    connect(oDbfCorrieri, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse3Change(oDBBrowse3); });
    // The label is emptied when the customer has no destination, so the previous customer's place
    // does not stay on show.
    connect(oDbfDeNe, &kit::TDbfDataSet::recordChanged, this,
            [this] { oLabelDestinazione->setText(oDbfDeNe->Eof() ? QString() : oDbfDeNe->Text(QStringLiteral("NOME_DENE"))); });
    KIT_BIND(oComboTrasCura, OnChange, ComboTrasCuraChange);
    // One click toggles two buttons, the one going off and the one coming on. Testing on makes
    // RadioMenu1Change run once per choice, after the new button is checked.
    for (QRadioButton* rb : {oRadio1, oRadio2, oRadio3})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on) RadioMenu1Change(this);
        });
    KIT_BIND(oCheckbox2, OnChange, Checkbox2Change);
    KIT_BIND(oCheckbox3, OnChange, Checkbox3Change);
    KIT_BIND(oCheckbox4, OnChange, Checkbox4Change);
    KIT_BIND(oCombobox1, OnChange, Combobox1Change);
    KIT_BIND(oDateEdit1, OnEnter, DateEdit1Enter);
    KIT_BIND(oDateEdit1, OnChange, DateEdit1Change);
    KIT_BIND(oDateEdit1, OnExit, DateEdit1Exit);
    KIT_BIND(oDateEdit2, OnEnter, DateEdit2Enter);
    KIT_BIND(oDateEdit2, OnChange, DateEdit2Change);
    KIT_BIND(oDateEdit2, OnExit, DateEdit2Exit);
    KIT_BIND(oBtnGenDoc, OnClick, BtnGenDocClick);
    KIT_BIND(oBtnVuoto, OnClick, BtnVuotoClick);
}

Fatture::~Fatture() = default;

// Lends the form's own data sets to the operations and gives up no ownership. The operations
// therefore work on the tables the form is showing, and the callers must refresh the bound
// controls afterwards.
ArchiviFatture Fatture::archivi() const {
    ArchiviFatture a;
    a.testate = oDbfDdtdli;
    a.righe = oDbfRigheDdt;
    a.anagra = oDbfAnagra;
    a.servizio = oDbfServizio;
    a.commesse = oDbfElenComm;
    a.codici = aCODIVA;
    return a;
}

// Gives 0 when the table is closed or the list is empty. Both generate buttons take 0 as "no
// customer" and stop.
long long Fatture::ClienteCorrente() const {
    return oDbfAnagra->lOpen() && !oDbfAnagra->Eof() ? oDbfAnagra->Num(QStringLiteral("CODICE_AN")).toLongLong() : 0;
}

// The count is the grid's, so it reflects the customer's scope and the filter. After either the
// scope or the rows change, the grid must be refreshed before this is called.
int Fatture::RigheDaFatturare() const { return oDbfRigheDdt->lOpen() ? oDBBrowse2->RowCount() : 0; }

// Falls back to today when the service table is closed or the field holds no valid date, so the
// callers always get a usable date to propose and compare with.
QDate Fatture::dataServizio(const QString& field) const {
    if (!oDbfServizio->lOpen()) return QDate::currentDate();
    const QDate d = oDbfServizio->Date(field);
    return d.isValid() ? d : QDate::currentDate();
}

// Reads one field from all the records the data set shows and puts the values in the combo, sorted
// as text. A closed table gives an empty list.
void Fatture::fillList(kit::TComboBox* combo, kit::TDbfDataSet* ds, const QString& field) {
    QStringList items;
    if (ds->lOpen()) {
        // The walk runs to the end of the table, so the position is saved first and put back
        // after.
        const kit::DataSetSnapshot s = ds->SaveState();
        for (ds->GoTop(); !ds->Eof(); ds->Skip()) items << ds->Text(field);
        ds->RestoreState(s);
    }
    items.sort();
    combo->SetItems(items);
}

// ---------------------------------------------------------------- opening and closing

bool Fatture::FormInitialize(QObject*) {
    // If the stored text is missing or is not in hh:mm:ss form, the parsed time is invalid.
    // QTimeEdit ignores an invalid time and keeps what it had.
    oOraTrasporto->setTime(QTime::fromString(kit::VelmarisIni().Read(kit::VelmarisKeys::FatOraTrasp),
                                             QStringLiteral("hh:mm:ss")));
    fillList(oComboAspetto, oDbfAspetto, QStringLiteral("ASPETTO"));
    fillList(oComboCausale, oDbfCausale, QStringLiteral("CAUSALE"));
    // The constructor has already checked this button, so no toggle is signalled and
    // RadioMenu1Change does not run. The lines below therefore set by hand the state that goes
    // with it.
    oRadio1->setChecked(true);
    oBtnVuoto->hide();
    oBoxTrasporto->hide();
    oFolderGiu->setTabEnabled(0, false);
    oFolderGiu->setTabEnabled(4, false);
    oDateEdit1->setValue(dataServizio(QStringLiteral("DATA_FATT")));
    oDateEdit2->setValue(dataServizio(QStringLiteral("DATA_NC")));
    // The start of transport is proposed equal to the invoice date. DateEdit1Exit carries later
    // changes over.
    oDateTrasporto->setValue(oDateEdit1->Value());
    // Without the service record no number can be claimed: nothing is generated.
    if (!oDbfServizio->lOpen()) {
        oBtnGenDoc->setEnabled(false);
        oBtnVuoto->setEnabled(false);
    }
    if (oDbfAnagra->lOpen()) oDbfAnagra->GoTop();
    // ClienteCorrente gives 0 for "none", so -1 is kept apart from it as "nothing shown yet". It
    // gets DBBrowse1Change past its early return even when the list is empty.
    clienteMostrato_ = -1;
    DBBrowse1Change(oDBBrowse1);
    oFolderSu->setCurrentIndex(0);
    oFolderGiu->setCurrentIndex(1);
    oDBBrowse1->setFocus();
    return true;
}

bool Fatture::FormClose(QObject*) {
    kit::TIni ini = kit::VelmarisIni();
    // Written in the same hh:mm:ss form that FormInitialize parses, so the last time used is
    // proposed at the next opening.
    ini.Write(kit::VelmarisKeys::FatOraTrasp, oOraTrasporto->time().toString(QStringLiteral("hh:mm:ss")));
    return true;
}

// ---------------------------------------------------------------- the customer

void Fatture::caricaCommesse() {
    // Stays empty when either table is closed or there is no customer, and the code below then
    // treats it like a customer without jobs.
    QStringList numeri;
    if (oDbfElenComm->lOpen() && oDbfAnagra->lOpen() && !oDbfAnagra->Eof()) {
        const QString nome = oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"));
        oDbfElenComm->SetOrder(QStringLiteral("CLIENTE_CO"));
        // Jobs are tied to the customer by company name, not by code. The CLIENTE_CO order must be
        // active before the scope is set, because the scope is a key of that order.
        oDbfElenComm->SetScope(kit::FieldKey(oDbfElenComm, QStringLiteral("CLIENTE_CO"), nome));
        for (oDbfElenComm->GoTop(); !oDbfElenComm->Eof(); oDbfElenComm->Skip())
            numeri << QString::number(oDbfElenComm->Num(QStringLiteral("NUMERO_CO")).toLongLong());
        oDbfElenComm->GoTop();
    }
    numeri.sort();
    oCombobox1->SetItems(numeri);
    const bool nessuna = numeri.isEmpty();
    oGrpCommessa->setEnabled(!nessuna);
    // The box is reset at each reload: ticked when the customer has no jobs, cleared when there
    // are some. A choice made by the operator for the previous customer is not kept.
    oCheckbox3->setChecked(nessuna);
    // Called outright so that the subject is refilled, or emptied, to match the new list.
    Combobox1Change(oCombobox1);
}

// Brings the form into line with the current customer. It runs on each record change, and is also
// called directly by FormInitialize and Checkbox4Change, which first set clienteMostrato_ to -1 to
// force a full reload.
void Fatture::DBBrowse1Change(QObject*) {
    caricaCommesse();
    const long long cliente = ClienteCorrente();
    // The record can be signalled again with the same customer. Stopping here keeps the radio
    // choice and the position in the rows and destinations, which the lines below would reset.
    if (cliente == clienteMostrato_) return;
    clienteMostrato_ = cliente;
    // If another button was on, this runs RadioMenu1Change at once, while the grid still counts
    // the previous customer's rows. aggiornaScheda at the end sets the lower folder again from the
    // new count.
    oRadio1->setChecked(true);
    oBtnVuoto->hide();
    // The number of instalments and their interval belong to the customer, so the first due date
    // changes with the customer even when the document date does not.
    UltimoGiornoMese(oDateEdit1->Value().toDate());
    if (oDbfRigheDdt->lOpen()) {
        // The row table is ordered by CODICE_DE, so the customer's code is the scope key. The
        // refresh must come before aggiornaScheda, which counts the grid's rows.
        oDbfRigheDdt->SetScope(QVariant(cliente));
        oDbfRigheDdt->GoTop();
        oDBBrowse2->Refresh();
    }
    if (oDbfDeNe->lOpen()) {
        oDbfDeNe->SetScope(QVariant(cliente));
        oDbfDeNe->GoTop();
    }
    oLabelCliente->setText(oDbfAnagra->lOpen() ? oDbfAnagra->Text(QStringLiteral("RAGSOC_AN")) : QString());
    aggiornaScheda();
}

// Shows whether there is anything to invoice. With 3 rows the tab reads "Merce Consegnata (3)" in
// red and can be opened; with 0 it loses the number, turns grey and is disabled.
void Fatture::aggiornaScheda() {
    const int n = RigheDaFatturare();
    QTabBar* bar = oFolderSu->tabBar();
    if (n > 0) {
        oFolderSu->setTabText(1, QStringLiteral("Merce Consegnata (%1)").arg(n));
        bar->setTabTextColor(1, Qt::red);
    } else {
        oFolderSu->setTabText(1, QStringLiteral("Merce Consegnata"));
        bar->setTabTextColor(1, palette().color(QPalette::Disabled, QPalette::WindowText));
    }
    oFolderSu->setTabEnabled(1, n > 0);
    // The lower folder serves both kinds of generation. With 0 rows it is shut while oRadio1 is
    // checked, but open for the two header-only choices, which need no rows.
    oFolderGiu->setEnabled(n > 0 || !oRadio1->isChecked());
    oEditNumFatt->setEnabled(false);
    oGrpPagamento->setEnabled(false);
    regolaVettore();
}

// Keeps the carrier page and the carrier name in step with who does the transport. Clearing
// VETT_DOC stops a carrier picked earlier from ending up in a header whose goods travel with the
// sender or the recipient.
void Fatture::regolaVettore() {
    const bool vettore = oComboTrasCura->currentText() == QStringLiteral("Vettore");
    oFolderGiu->setTabEnabled(2, vettore);
    if (!vettore) VETT_DOC.clear();
}

// Refreshes the first due date on show. The date passed in counts only when the customer has
// instalments: with N_RATE_AN at 0 the date in oDateEdit1 is used instead, whichever date the
// caller gave.
void Fatture::UltimoGiornoMese(const QDate& d) {
    const int nRate = oDbfAnagra->lOpen() ? NumeroDaTesto(oDbfAnagra->Text(QStringLiteral("N_RATE_AN"))) : 0;
    const int cadenza = oDbfAnagra->lOpen() ? NumeroDaTesto(oDbfAnagra->Text(QStringLiteral("CADENZA_AN"))) : 0;
    oEditPrimaRata->setValue(kit::FormatDate(PrimaRata(nRate ? d : oDateEdit1->Value().toDate(), nRate, cadenza)));
}

// While the carrier page is shut, moves in the carrier table are ignored, so VETT_DOC stays empty
// as regolaVettore left it.
void Fatture::DBBrowse3Change(QObject*) {
    if (oFolderGiu->isTabEnabled(2) && oDbfCorrieri->lOpen() && !oDbfCorrieri->Eof())
        VETT_DOC = oDbfCorrieri->Text(QStringLiteral("RAGSOC_COR"));
}

void Fatture::ComboTrasCuraChange(QObject*) {
    // Must come first: it enables the carrier page, and DBBrowse3Change takes no name while that
    // page is disabled.
    regolaVettore();
    if (oComboTrasCura->currentText() == QStringLiteral("Vettore")) {
        oFolderGiu->setCurrentIndex(2);
        // Choosing "Vettore" moves no record, so no signal comes. This call takes the carrier
        // already highlighted, and the operator need not select it again.
        DBBrowse3Change(oDBBrowse3);
    }
}

// Switches between invoicing delivered goods and making a bare header. The empty-document button
// and the start of transport appear for the two header-only choices.
void Fatture::RadioMenu1Change(QObject*) {
    const bool vuoto = !oRadio1->isChecked();
    oBoxTrasporto->setVisible(vuoto);
    oBtnVuoto->setVisible(vuoto);
    oFolderGiu->setEnabled(vuoto || RigheDaFatturare() > 0);
    // Pages 0 and 4, transport data and job, are read by BtnVuotoClick alone. An invoice from
    // delivered goods takes nothing from them, so they are shut for it.
    oFolderGiu->setTabEnabled(0, vuoto);
    oFolderGiu->setTabEnabled(4, vuoto);
    oEditNumFatt->setEnabled(false);
    oGrpPagamento->setEnabled(false);
    if (!vuoto) {
        // The page on show may be one of the two just disabled, so the folder goes back to number
        // and date.
        oFolderGiu->setCurrentIndex(1);
        oDBBrowse1->setFocus();
    }
}

void Fatture::Checkbox2Change(QObject*) { oDBBrowse1->switchFilterBar(oCheckbox2->isChecked()); }

// Clearing the box is not enough to open the group: a customer without jobs has an empty combo and
// the group stays disabled.
void Fatture::Checkbox3Change(QObject*) { oGrpCommessa->setEnabled(!oCheckbox3->isChecked() && oCombobox1->count() > 0); }

void Fatture::Checkbox4Change(QObject*) {
    if (!oDbfAnagra->lOpen()) return;
    // The grid is held disabled while its filter is replaced, and enabled again once it stands on
    // a record of the new list.
    oDBBrowse1->setEnabled(false);
    if (!oCheckbox4->isChecked()) {
        oDbfAnagra->SetFilter(QStringLiteral("ATTIVA = .T."));
    } else {
        // The customers with a row to invoice, as the rows stand now.
        std::set<long long> codici;
        if (oDbfRigheDdt->lOpen()) {
            const kit::DataSetSnapshot s = oDbfRigheDdt->SaveState();
            // The scope covers just the customer on show and would hide the others' rows. The
            // filter is left in place, so the walk still meets just rows waiting for an invoice.
            oDbfRigheDdt->ClearScope();
            for (oDbfRigheDdt->GoTop(); !oDbfRigheDdt->Eof(); oDbfRigheDdt->Skip())
                codici.insert(oDbfRigheDdt->Num(QStringLiteral("CODICE_DE")).toLongLong());
            oDbfRigheDdt->RestoreState(s);
        }
        QString f = QStringLiteral("ATTIVA = .T. .AND. ");
        QVariantList params;
        if (codici.empty()) {
            // With no codes there would be nothing to put between the brackets. A condition that
            // is false for each record gives an empty list instead.
            f += QStringLiteral(".F.");
        } else {
            QStringList terms;
            for (long long c : codici) {
                terms << QStringLiteral("CODICE_AN = ?");
                params << QVariant(c);
            }
            // For codes 12 and 40 the filter becomes ATTIVA = .T. .AND. (CODICE_AN = ? .OR.
            // CODICE_AN = ?), with 12 and 40 as parameters in that order. Without the brackets
            // .AND. would bind first, and the second code would pass even if inactive.
            f += QStringLiteral("(") + terms.join(QStringLiteral(" .OR. ")) + QStringLiteral(")");
        }
        oDbfAnagra->SetFilter(f, params);
    }
    oDbfAnagra->GoTop();
    oDBBrowse1->Refresh();
    oDBBrowse1->setEnabled(true);
    oDBBrowse1->setFocus();
    // The first customer of the new list may be the one already shown. Resetting this makes
    // DBBrowse1Change set the scopes and the row count again all the same.
    clienteMostrato_ = -1;
    DBBrowse1Change(oDBBrowse1);
}

void Fatture::Combobox1Change(QObject*) {
    QString oggetto;
    if (oDbfElenComm->lOpen() && !oCombobox1->currentText().isEmpty()) {
        // Locate moves the job table, so its state is saved and put back. The subject found is cut
        // to 200 characters, and BtnVuotoClick stores that shortened text from the memo.
        const kit::DataSetSnapshot s = oDbfElenComm->SaveState();
        if (oDbfElenComm->Locate(QStringLiteral("NUMERO_CO = ?"), {QVariant(oCombobox1->currentText().toLongLong())}))
            oggetto = oDbfElenComm->Text(QStringLiteral("OGGETTO_CO")).left(200);
        oDbfElenComm->RestoreState(s);
    }
    oMemoOggettoComm->setValue(oggetto);
}

// ---------------------------------------------------------------- dates

void Fatture::DateEdit1Enter(QObject*) {
    // The limit is read again at each entry, because a generation may have changed the service
    // record since the last visit. It is the record's date, not the one in the control.
    dVecchiaData_FT = dataServizio(QStringLiteral("DATA_FATT"));
    lCambioData_FT = false;
}

void Fatture::DateEdit1Change(QObject*) { lCambioData_FT = true; }

// Returning false refuses the exit. With a limit of 10 March, 9 March raises the warning and 10
// March is put back, while 10 March itself is accepted. A date left untouched passes without the
// check.
bool Fatture::DateEdit1Exit(QObject*) {
    const QDate d = oDateEdit1->Value().toDate();
    oDateTrasporto->setValue(d);
    if (!lCambioData_FT) return true;
    if (!d.isValid() || d < dVecchiaData_FT) {
        kit::MSGALERT(kDataBassa, {}, this);
        oDateEdit1->setValue(dVecchiaData_FT);
        // Cleared after the date is put back, so the proposed date counts as untouched and the
        // next exit passes.
        lCambioData_FT = false;
        return false;
    }
    UltimoGiornoMese(d);
    return true;
}

void Fatture::DateEdit2Enter(QObject*) {
    dVecchiaData_NC = dataServizio(QStringLiteral("DATA_NC"));
    lCambioData_NC = false;
}

void Fatture::DateEdit2Change(QObject*) { lCambioData_NC = true; }

// The same rule as for the invoice, against the credit note's own last date. The start of
// transport is left alone, as it follows the invoice date.
bool Fatture::DateEdit2Exit(QObject*) {
    if (!lCambioData_NC) return true;
    const QDate d = oDateEdit2->Value().toDate();
    if (!d.isValid() || d < dVecchiaData_NC) {
        kit::MSGALERT(kDataBassa, {}, this);
        oDateEdit2->setValue(dVecchiaData_NC);
        lCambioData_NC = false;
        return false;
    }
    UltimoGiornoMese(d);
    return true;
}

// ---------------------------------------------------------------- generation

void Fatture::BtnGenDocClick(QObject*) {
    // Tested again here, since the customer list can be empty even when the service table is open
    // and the button enabled.
    if (!oDbfServizio->lOpen() || ClienteCorrente() == 0) return;
    NuovaFatturaDifferita f;
    f.cliente = ClienteCorrente();
    f.data = oDateEdit1->Value().toDate();
    f.destinazione = oDbfDeNe->lOpen() && !oDbfDeNe->Eof() ? oDbfDeNe->Text(QStringLiteral("NOME_DENE")) : QString();
    f.note = oMemoNote->Value();
    const RisultatoFattura r = GeneraFatturaDifferita(archivi(), f);
    // The next number may have moved on, so the record is read again before the bound control is
    // redrawn.
    oDbfServizio->Refresh();
    oEditNumFatt->refresh();
    // The rows just invoiced leave the filter. The grid must be refreshed before aggiornaScheda
    // below, or the tab would still show the old count.
    oDBBrowse2->Refresh();
    // The notes are emptied after a success. When the generation fails they stay, so the operator
    // need not type them again.
    if (r) oMemoNote->setValue(QString());
    oFolderGiu->setCurrentIndex(1);
    oFolderSu->setCurrentIndex(0);
    aggiornaScheda();
    // Must follow aggiornaScheda, which would open the folder again if rows were left. It stays
    // shut until the customer, the customer filter or the radio choice changes.
    oFolderGiu->setEnabled(false);
}

void Fatture::BtnVuotoClick(QObject*) {
    if (!oDbfServizio->lOpen() || ClienteCorrente() == 0) return;
    long long commessa = 0;
    QString oggetto;
    // One question is asked in either case, naming the job or warning that there is none.
    // Answering no leaves before anything is generated.
    if (!oCheckbox3->isChecked() && !oCombobox1->currentText().isEmpty()) {
        if (!kit::MSGYESNO(QStringLiteral("N. %1. Continuare?").arg(oCombobox1->currentText()),
                           QStringLiteral("Commessa selezionata.."), this))
            return;
        commessa = oCombobox1->currentText().toLongLong();
        oggetto = oMemoOggettoComm->Value();
    } else if (!kit::MSGYESNO(QStringLiteral("Il documento sarà generato senza n. commessa. Continuare?"),
                              QStringLiteral("ATTENZIONE!!"), this)) {
        return;
    }
    Testata t;
    // oRadio3 decides both the kind of document and which date control is read. The value is kept,
    // because the archive opened at the end needs it too.
    const bool nota = oRadio3->isChecked();
    t.tipo = nota ? TipoDocumento::NotaCredito : TipoDocumento::FatturaDiretta;
    t.data = (nota ? oDateEdit2 : oDateEdit1)->Value().toDate();
    t.cliente = ClienteCorrente();
    t.ragioneSociale = oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"));
    t.destinazione = oDbfDeNe->lOpen() && !oDbfDeNe->Eof() ? oDbfDeNe->Text(QStringLiteral("NOME_DENE")) : QString();
    t.commessa = commessa;
    t.oggetto = oggetto;
    t.porto = oComboPorto->currentText();
    t.colli = oComboColli->currentText();
    t.aspetto = oComboAspetto->currentText();
    t.causale = oComboCausale->currentText();
    t.trasporto = oComboTrasCura->currentText();
    // Empty unless the transport is by "Vettore", since regolaVettore clears it for the other
    // choices.
    t.vettore = VETT_DOC;
    t.noteFattura = oMemoNote->Value();
    // When the box is not ticked, the start of transport keeps the initial values of Testata,
    // whatever the two controls show.
    if (oCheckStampaTrasporto->isChecked()) {
        t.dataTrasporto = oDateTrasporto->Value().toDate();
        t.oraTrasporto = oOraTrasporto->time().toString(QStringLiteral("hh:mm:ss"));
    }
    const RisultatoFattura r = GeneraFatturaVuota(archivi(), t);
    // Done before the result is tested, so after a failure too the two numbers on show agree with
    // the service record.
    oDbfServizio->Refresh();
    oEditNumFatt->refresh();
    oEditNumNc->refresh();
    if (!r) return;  // told why; nothing written
    // The archive is offered only to an operator who has its right.
    if (!archivioConsentito || !archivioConsentito()) {
        // The text ends with a question introduced by ", vuoi". An operator who cannot open the
        // archive gets just the part before it; if those words are not there, section returns the
        // whole text.
        kit::MSGINFO(TestoDocumentoVuoto(t.tipo, r.numero).section(QStringLiteral(", vuoi"), 0, 0), {}, this);
        return;
    }
    if (!kit::MSGYESNO(TestoDocumentoVuoto(t.tipo, r.numero), {}, this)) return;
    // The number, the callback and the owner are copied before Close, so nothing after it reads a
    // member of this form.
    const long long numero = r.numero;
    auto open = apriArchivio;
    QWidget* owner = parentWidget();
    Close(kit::mrOk);
    // A callback supplied by the owner takes over the opening of the archive. The form builds the
    // window itself when none is set.
    if (open) {
        open(numero, nota);
        return;
    }
    // Its owner is this form's parent and not this form, so the archive does not depend on a
    // window that is closing. WA_DeleteOnClose then frees it when the operator shuts it.
    auto* archivio = new StampaFatture(owner);
    archivio->setAttribute(Qt::WA_DeleteOnClose, true);
    // Both values must be set before Show, because the archive uses them to choose the document it
    // opens on.
    archivio->nDocumentoIniziale = numero;
    archivio->lNotaCreditoIniziale = nota;
    archivio->Show();
}

}  // namespace salesdocs
