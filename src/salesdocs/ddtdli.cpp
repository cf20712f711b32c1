/*
 * Builds the form that issues transport documents (DDT) and internal processing documents (DLI),
 * then runs it. The customer's record drives everything: when it moves, DBBrowse1Change reloads
 * the job orders, recounts the pending rows and picks the document kind from the VAT numbers. What
 * the operator sets stays in the widgets, plus VETT_DOC, TIPO_DOC and nCommessa, until newDocument
 * gathers it for GeneraDocumento or GeneraDocumentoVuoto. Both need the service table, so the two
 * buttons stop when it is not open. After a run the form reads the service table again to show the
 * current numbers.
 */
#include "salesdocs/ddtdli.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace salesdocs {

namespace {

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The field is bound to the dataset, so it follows the current record with no refresh code here.
// Its object name is built from the field name: RAGSOC_AN gives oDBEditRAGSOC_AN.
kit::TEdit* shown(QWidget* parent, kit::TDbfDataSet* ds, const QString& field) {
    auto* e = new kit::TDBEdit(parent, ds, field);
    e->setAlwaysReadOnly(true);
    e->setObjectName(QStringLiteral("oDBEdit") + field);
    return e;
}

// The values of one text field of a small lookup table, sorted.
QStringList valuesOf(kit::TDbfDataSet* ds, const char* field) {
    QStringList out;
    // A table that could not be opened gives an empty list, so the form still comes up, with
    // nothing to choose in that combo.
    if (!ds->lOpen()) return out;
    const kit::DataSetSnapshot s = ds->SaveState();
    // The walk moves the table itself, so the dataset's state is saved first and put back after
    // the loop. A missing field gives index -1 and skips the walk. Values are right-trimmed
    // because xBase text fields are padded with blanks to their fixed width.
    xbase::Table& t = *ds->table();
    const int fi = t.structure().indexOf(field);
    if (fi >= 0)
        for (t.goTop(); !t.eof(); t.skip()) out << kit::fromTable(xbase::trimRight(t.text(fi)));
    ds->RestoreState(s);
    out.sort(Qt::CaseInsensitive);
    return out;
}

const QString kPicNumero = QStringLiteral("@E 9999999999");

}  // namespace

// The order of the sections matters: datasets get their OnCreate handlers, are created, then
// linked to the customer; the widgets come next, because two combos are filled from the opened
// tables; the events are connected last, so that filling the widgets does not run handlers that
// use controls not built yet.
DDTDLI::DDTDLI(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("DDTDLI"));
    setWindowTitle(QStringLiteral("Gestione DDT e DLI"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    // Set before the datasets are created, because the OnCreate handler of oDbfRigheDdt uses it as
    // its filter. restorePendingFilter applies the same text again later.
    cFiltroDDT = QString::fromLatin1(kFiltroInAttesaDiTrasporto);

    // --- data
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxCommesse = new kit::TNtxDataSource(this, QStringLiteral("Commesse"));
    auto dataSet = [this](kit::TNtxDataSource* src, const char* file, const char* name) {
        auto* d = new kit::TDbfDataSet(this, src, QString::fromLatin1(file));
        d->setObjectName(QString::fromLatin1(name));
        d->setAlertParent(this);
        d->lKeyExact = true;
        return d;
    };
    oDbfAnagra = dataSet(oNtxDati, "ANAGRA.DBF", "oDbfAnagra");
    oDbfRagione = dataSet(oNtxDati, "RAGIONE.DBF", "oDbfRagione");
    oDbfServizio = dataSet(oNtxDati, "Servizio.dbf", "oDbfServizio");
    oDbfAspetto = dataSet(oNtxDati, "Aspetto.dbf", "oDbfAspetto");
    oDbfCausale = dataSet(oNtxDati, "Causale.dbf", "oDbfCausale");
    oDbfCorrieri = dataSet(oNtxDati, "CORRIERI.DBF", "oDbfCorrieri");
    oDbfRigheDdt = dataSet(oNtxDdt, "RigheDdt.dbf", "oDbfRigheDdt");
    oDbfDdtdli = dataSet(oNtxDdt, "Ddtdli.dbf", "oDbfDdtdli");
    oDbfDene = dataSet(oNtxDati, "DeNe.dbf", "oDbfDene");
    oDbfElenComm = dataSet(oNtxCommesse, "ElenComm.Dbf", "oDbfElenComm");
    // If the file cannot be opened, its orders and filter are skipped and the form goes on without
    // it. This is why the methods below test lOpen() before they read a table. RAGSOC_AN is made
    // the active order so that customers are listed by name, and the filter keeps the active ones.
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        d->CreateOrder(QStringLiteral("CODICE_AN"));
        d->SetOrder(QStringLiteral("RAGSOC_AN"));
        d->SetFilter(QStringLiteral("ATTIVA = .T."));
    };
    // Held exclusively: one workstation at a time numbers documents.
    oDbfServizio->OnCreate = [this](kit::TDbfDataSet* d) {
        // Must come before the open, since the sharing mode is settled when the file is opened.
        d->lShared = false;
        kit::OpenOrWarn(d, this);
    };
    oDbfRigheDdt->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        // The order is keyed on the customer code in the row, which is what the link to oDbfAnagra
        // by CODICE_AN looks up.
        d->CreateOrder(QStringLiteral("CODICE_DE"));
        d->SetFilter(cFiltroDDT);
    };
    oDbfDdtdli->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("N_DOC"));
    };
    oDbfDene->OnCreate = [this](kit::TDbfDataSet* d) {
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE_FO"));
    };
    oDbfElenComm->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CLIENTE_CO"));
        d->CreateOrder(QStringLiteral("NUMERO_CO"));
        // Two orders are created here, so the one used by the link to the customer has to be
        // selected explicitly.
        d->SetOrder(QStringLiteral("CLIENTE_CO"));
    };
    for (kit::TDbfDataSet* d : {oDbfRagione, oDbfAspetto, oDbfCausale, oDbfCorrieri})
        d->OnCreate = [this](kit::TDbfDataSet* ds) { kit::OpenOrWarn(ds, this); };
    // Runs after every OnCreate handler above is assigned and before the AddDetail links, which
    // need the orders those handlers create.
    for (kit::TDbfDataSet* d : {oDbfAnagra, oDbfRagione, oDbfServizio, oDbfAspetto, oDbfCausale, oDbfCorrieri,
                                oDbfRigheDdt, oDbfDdtdli, oDbfDene, oDbfElenComm})
        d->create();
    // The customer's rows, destinations and job orders follow the customer.
    oDbfAnagra->AddDetail(oDbfRigheDdt, QStringLiteral("CODICE_AN"));
    oDbfAnagra->AddDetail(oDbfDene, QStringLiteral("CODICE_AN"));
    // Job orders are linked by the customer's name, while rows and destinations are linked by
    // code. The key therefore has to match CLIENTE_CO, the order selected in the handler above.
    oDbfAnagra->AddDetail(oDbfElenComm, QStringLiteral("RAGSOC_AN"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    // --- upper folder
    oFolder1 = new QTabWidget(this);
    oFolder1->setObjectName(QStringLiteral("oFolder1"));
    root->addWidget(oFolder1, 3);

    auto* page5 = new QWidget(oFolder1);
    auto* p5 = new QHBoxLayout(page5);
    auto* left = new QVBoxLayout;
    p5->addLayout(left, 1);
    auto* checks = new QHBoxLayout;
    oCheckbox2 = new kit::TCheckBox(QStringLiteral("Attiva barra filtro"), page5);
    oCheckbox2->setObjectName(QStringLiteral("oCheckbox2"));
    oCheckbox4 = new kit::TCheckBox(QStringLiteral("Solo con merce assegnata"), page5);
    oCheckbox4->setObjectName(QStringLiteral("oCheckbox4"));
    checks->addWidget(oCheckbox2);
    checks->addWidget(oCheckbox4);
    checks->addStretch();
    left->addLayout(checks);
    oDBBrowse1 = new kit::TDBBrowse(page5);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->AddColumn(QStringLiteral("Destinatario Merce"), QStringLiteral("RAGSOC_AN"), {}, 300);
    oDBBrowse1->setDataSet(oDbfAnagra);
    left->addWidget(oDBBrowse1, 3);
    oDBBrowse4 = new kit::TDBBrowse(page5);
    oDBBrowse4->setObjectName(QStringLiteral("oDBBrowse4"));
    oDBBrowse4->AddColumn(QStringLiteral("Luogo Destinazione"), QStringLiteral("NOME_DENE"), {}, 300);
    oDBBrowse4->setSortable(false);
    oDBBrowse4->setDataSet(oDbfDene);
    left->addWidget(oDBBrowse4, 1);

    auto* right = new QGridLayout;
    p5->addLayout(right, 1);
    int row = 0;
    right->addWidget(title(QStringLiteral("Intestatario Documento"), page5), row++, 0, 1, 2);
    for (const char* f : {"RAGSOC_AN", "TITOLA_AN", "VIA_AN", "N_CIV_AN", "CAP_AN", "LOC_AN", "PROV_AN"})
        right->addWidget(shown(page5, oDbfAnagra, QString::fromLatin1(f)), row++, 0, 1, 2);
    right->addWidget(title(QStringLiteral("Luogo di Destinazione della Merce"), page5), row++, 0, 1, 2);
    for (const char* f : {"NOME_DENE", "IND_DENE", "LOC_DENE"})
        right->addWidget(shown(page5, oDbfDene, QString::fromLatin1(f)), row++, 0, 1, 2);
    auto* radio = new QGroupBox(page5);
    auto* rl = new QVBoxLayout(radio);
    oRadio1 = new QRadioButton(QStringLiteral("Genera Documento da merce Assegnata"), radio);
    oRadio2 = new QRadioButton(QStringLiteral("Genera solo Intestazione Documento"), radio);
    oRadio1->setObjectName(QStringLiteral("oRadio1"));
    oRadio2->setObjectName(QStringLiteral("oRadio2"));
    rl->addWidget(oRadio1);
    rl->addWidget(oRadio2);
    right->addWidget(radio, row++, 0, 1, 2);
    oBtnVuoto = new kit::TButton(QStringLiteral("Genera Documento Vuoto"), page5);
    oBtnVuoto->setObjectName(QStringLiteral("oBtnVuoto"));
    right->addWidget(oBtnVuoto, row++, 1);
    right->setRowStretch(row, 1);
    oFolder1->addTab(page5, QStringLiteral("Destinatario"));

    auto* page6 = new QWidget(oFolder1);
    page6->setAutoFillBackground(true);
    QPalette yellow = page6->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 200));
    page6->setPalette(yellow);
    auto* p6 = new QVBoxLayout(page6);
    oDBBrowse2 = new kit::TDBBrowse(page6);
    oDBBrowse2->setObjectName(QStringLiteral("oDBBrowse2"));
    // This column is computed instead of bound to a field: the grid passes the record number of
    // the row it is drawing, which need not be the current record.
    oDBBrowse2->AddColumn(QStringLiteral("Seleziona"),
                          [this](uint32_t recno) { return DBBrowse2Column1GetData(oDBBrowse2, recno); }, {}, 70);
    oDBBrowse2->AddColumn(QStringLiteral("Codice Articolo"), QStringLiteral("CODICE_DOC"), {}, 120);
    oDBBrowse2->AddColumn(QStringLiteral("Descrizione Articolo"), QStringLiteral("DESCRI_DOC"), {}, 300);
    oDBBrowse2->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_DOC"), QStringLiteral("@E 999,999,999.9"), 90);
    oDBBrowse2->AddColumn(QStringLiteral("Note"), QStringLiteral("NOTE_DOC"), {}, 200);
    oDBBrowse2->setSortable(false);
    oDBBrowse2->setDataSet(oDbfRigheDdt);
    p6->addWidget(oDBBrowse2, 1);
    auto* p6b = new QGridLayout;
    p6->addLayout(p6b);
    oLblCliente2 = new QLabel(page6);
    oLblDest2 = new QLabel(page6);
    oLblCliente2->setObjectName(QStringLiteral("oLblCliente2"));
    oLblDest2->setObjectName(QStringLiteral("oLblDest2"));
    p6b->addWidget(title(QStringLiteral("Intestatario Documento"), page6), 0, 0);
    p6b->addWidget(oLblCliente2, 0, 1);
    p6b->addWidget(title(QStringLiteral("Luogo di Destinazione della Merce"), page6), 1, 0);
    p6b->addWidget(oLblDest2, 1, 1);
    oBtnGenDoc = new kit::TButton(QStringLiteral("Genera Documento"), page6);
    oBtnGenDoc->setObjectName(QStringLiteral("oBtnGenDoc"));
    p6b->addWidget(oBtnGenDoc, 0, 2, 2, 1);
    p6b->setColumnStretch(1, 1);
    oFolder1->addTab(page6, QStringLiteral("Merce Assegnata"));

    // --- lower folder
    oFolder2 = new QTabWidget(this);
    oFolder2->setObjectName(QStringLiteral("oFolder2"));
    root->addWidget(oFolder2, 2);

    auto* pTr = new QWidget(oFolder2);
    auto* gtr = new QGridLayout(pTr);
    // The first entry is blank, so index 0, which FormInitialize selects, means that no carriage
    // terms have been chosen.
    oComboPorto = new kit::TComboBox(pTr, {QString(), QStringLiteral("Assegnato"), QStringLiteral("Franco")});
    QStringList colli;
    for (int i = 1; i <= 20; ++i) colli << QString::number(i);
    oComboColli = new kit::TComboBox(pTr, colli);
    // valuesOf reads the tables at this point, once. Entries added to them while the form is open
    // do not appear in these two combos.
    oComboAspetto = new kit::TComboBox(pTr, valuesOf(oDbfAspetto, "ASPETTO"));
    oComboCauTras = new kit::TComboBox(pTr, valuesOf(oDbfCausale, "CAUSALE"));
    oComboTrasCura = new kit::TComboBox(
        pTr, {QStringLiteral("Destinatario"), QStringLiteral("Mittente"), QStringLiteral("Vettore")});
    oComboPorto->setObjectName(QStringLiteral("oComboPorto"));
    oComboColli->setObjectName(QStringLiteral("oComboColli"));
    oComboAspetto->setObjectName(QStringLiteral("oComboAspetto"));
    oComboCauTras->setObjectName(QStringLiteral("oComboCauTras"));
    oComboTrasCura->setObjectName(QStringLiteral("oComboTrasCura"));
    const std::pair<const char*, kit::TComboBox*> lists[] = {{"Porto:", oComboPorto},
                                                             {"N. Colli:", oComboColli},
                                                             {"Aspetto dei beni:", oComboAspetto},
                                                             {"Causale trasporto:", oComboCauTras},
                                                             {"Trasporto a cura del:", oComboTrasCura}};
    row = 0;
    for (const auto& [caption, combo] : lists) {
        gtr->addWidget(label(QString::fromUtf8(caption), pTr), row, 0);
        gtr->addWidget(combo, row++, 1);
    }
    gtr->setColumnStretch(2, 1);
    oFolder2->addTab(pTr, QStringLiteral("Dati Trasporto"));

    auto* pNum = new QWidget(oFolder2);
    auto* gn = new QGridLayout(pNum);
    // Builds one number-and-date box and hands the two controls back through the reference
    // parameters, so the calls below fill oNumDdt, oDateEdit1, oNumDli and oDateEdit2. Both boxes
    // go into the same grid cell, which works because refreshCustomerPage shows just the one that
    // matches the document kind.
    auto numberGroup = [&](const QString& caption, kit::TMaskEdit*& number, kit::TDateEdit*& date,
                           const QString& counter, const char* name) {
        auto* g = new QGroupBox(caption, pNum);
        g->setObjectName(QString::fromLatin1(name));
        auto* gl = new QGridLayout(g);
        // Bound to the counter field in the service table and read-only: the operator sees the
        // number but cannot type one. showNumbers refreshes it after a document is made.
        number = new kit::TDBMaskEdit(g, oDbfServizio, counter, kPicNumero);
        number->setAlwaysReadOnly(true);
        date = new kit::TDateEdit(g);
        gl->addWidget(label(QStringLiteral("N. documento:"), g), 0, 0);
        gl->addWidget(number, 0, 1);
        gl->addWidget(label(QStringLiteral("Data documento:"), g), 1, 0);
        gl->addWidget(date, 1, 1);
        gn->addWidget(g, 0, 0, 1, 2);
        return g;
    };
    oGrpDdt = numberGroup(QStringLiteral("Documento di Trasporto"), oNumDdt, oDateEdit1, QStringLiteral("P_N_DDT"),
                          "oGrpDdt");
    oGrpDdt->setStyleSheet(QStringLiteral("QGroupBox::title { color: green; }"));
    oGrpDli = numberGroup(QStringLiteral("Documento Lavorazione Interna"), oNumDli, oDateEdit2,
                          QStringLiteral("P_N_DLI"), "oGrpDli");
    oNumDdt->setObjectName(QStringLiteral("oNumDdt"));
    oNumDli->setObjectName(QStringLiteral("oNumDli"));
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    oDateEdit2->setObjectName(QStringLiteral("oDateEdit2"));
    oDateTrasp = new kit::TDateEdit(pNum);
    oDateTrasp->setObjectName(QStringLiteral("oDateTrasp"));
    oOraTrasp = new QTimeEdit(pNum);
    oOraTrasp->setObjectName(QStringLiteral("oOraTrasp"));
    oOraTrasp->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    oCheckDatiTrasp = new kit::TCheckBox(QStringLiteral("Stampa Data e Ora inizio trasporto"), pNum);
    oCheckDatiTrasp->setObjectName(QStringLiteral("oCheckDatiTrasp"));
    gn->addWidget(label(QStringLiteral("Data inizio trasporto:"), pNum), 1, 0);
    gn->addWidget(oDateTrasp, 1, 1);
    gn->addWidget(label(QStringLiteral("Ora inizio trasporto:"), pNum), 2, 0);
    gn->addWidget(oOraTrasp, 2, 1);
    gn->addWidget(oCheckDatiTrasp, 3, 1);
    gn->setColumnStretch(2, 1);
    oFolder2->addTab(pNum, QStringLiteral("Numero e data"));

    auto* pVet = new QWidget(oFolder2);
    auto* gv = new QGridLayout(pVet);
    oDBBrowse3 = new kit::TDBBrowse(pVet);
    oDBBrowse3->setObjectName(QStringLiteral("oDBBrowse3"));
    oDBBrowse3->AddColumn(QStringLiteral("Anagrafica Vettore"), QStringLiteral("RAGSOC_COR"), {}, 260);
    oDBBrowse3->setDataSet(oDbfCorrieri);
    gv->addWidget(oDBBrowse3, 0, 0, 9, 1);
    gv->addWidget(title(QStringLiteral("Anagrafica Vettore"), pVet), 0, 1);
    row = 1;
    for (const char* f : {"RAGSOC_COR", "TITOLA_COR", "VIA_COR", "N_CIV_COR", "CAP_COR", "LOC_COR", "PROV_COR"})
        gv->addWidget(shown(pVet, oDbfCorrieri, QString::fromLatin1(f)), row++, 1);
    oFolder2->addTab(pVet, QStringLiteral("Vettore"));

    auto* pNote = new QWidget(oFolder2);
    auto* nl = new QVBoxLayout(pNote);
    oMemoNote = new kit::TMemo(pNote);
    oMemoNote->setObjectName(QStringLiteral("oMemoNote"));
    nl->addWidget(oMemoNote);
    oFolder2->addTab(pNote, QStringLiteral("Note documento trasporto"));

    auto* pComm = new QWidget(oFolder2);
    auto* cl = new QVBoxLayout(pComm);
    oCheckbox3 = new kit::TCheckBox(QStringLiteral("Nessuna commessa"), pComm);
    oCheckbox3->setObjectName(QStringLiteral("oCheckbox3"));
    cl->addWidget(oCheckbox3);
    oGrpCommessa = new QGroupBox(QStringLiteral("N. commessa"), pComm);
    oGrpCommessa->setObjectName(QStringLiteral("oGrpCommessa"));
    auto* gc = new QGridLayout(oGrpCommessa);
    oCombobox1 = new kit::TComboBox(oGrpCommessa);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oLblOggetto = new QLabel(oGrpCommessa);
    oLblOggetto->setObjectName(QStringLiteral("oLblOggetto"));
    oLblOggetto->setWordWrap(true);
    gc->addWidget(label(QStringLiteral("Selezionare il n. commessa :"), oGrpCommessa), 0, 0);
    gc->addWidget(oCombobox1, 0, 1);
    gc->addWidget(label(QStringLiteral("Oggetto commessa"), oGrpCommessa), 1, 0);
    gc->addWidget(oLblOggetto, 1, 1);
    gc->setColumnStretch(1, 1);
    cl->addWidget(oGrpCommessa);
    cl->addStretch();
    oFolder2->addTab(pComm, QStringLiteral("N. commessa"));

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    // Connected to the dataset, not to the grid, so the page also follows moves made in code, such
    // as GoTop after a filter change.
    connect(oDbfAnagra, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse1Change(oDBBrowse1); });
    connect(oDbfCorrieri, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrowse3Change(oDBBrowse3); });
    connect(oDbfDene, &kit::TDbfDataSet::recordChanged, this, [this] {
        oLblDest2->setText(oDbfDene->Eof() ? QString() : oDbfDene->Text(QStringLiteral("NOME_DENE")));
    });
    connect(oComboTrasCura, &QComboBox::currentIndexChanged, this, [this] { ComboTrasCuraChange(oComboTrasCura); });
    // Page 0 is the customer page. The other page holds the rows, and there the lower folder is
    // hidden.
    connect(oFolder1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0) FolderPage5Show(oFolder1);
        else FolderPage6Show(oFolder1);
    });
    // Only the first column acts as a checkbox. Clicks in the other columns just select the row.
    connect(oDBBrowse2, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) DBBrowse2Column1DataClick(oDBBrowse2);
    });
    connect(oDBBrowse2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c == 0) DBBrowse2Column1HeaderClick(oDBBrowse2);
    });
    // Choosing one radio button makes both emit toggled, one with true and one with false. Testing
    // the flag runs RadioMenu1Change once for each choice.
    connect(oRadio1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioMenu1Change(oRadio1);
    });
    connect(oRadio2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RadioMenu1Change(oRadio2);
    });
    KIT_BIND(oCheckbox2, OnChange, Checkbox2Change);
    KIT_BIND(oCheckbox3, OnChange, Checkbox3Change);
    KIT_BIND(oCheckbox4, OnChange, Checkbox4Change);
    connect(oCombobox1, &QComboBox::currentIndexChanged, this, [this] { Combobox1Change(oCombobox1); });
    KIT_BIND(oDateEdit1, OnEnter, DateEdit1Enter);
    KIT_BIND(oDateEdit1, OnChange, DateEdit1Change);
    KIT_BIND(oDateEdit1, OnExit, DateEdit1Exit);
    KIT_BIND(oDateEdit2, OnEnter, DateEdit2Enter);
    KIT_BIND(oDateEdit2, OnChange, DateEdit2Change);
    KIT_BIND(oDateEdit2, OnExit, DateEdit2Exit);
    KIT_BIND(oBtnGenDoc, OnClick, BtnGenDocClick);
    KIT_BIND(oBtnVuoto, OnClick, BtnVuotoClick);
}

DDTDLI::~DDTDLI() = default;

// ---------------------------------------------------------------- opening and closing

bool DDTDLI::FormInitialize(QObject*) {
    resize(753, 700);
    kit::CentreOnScreen(this);
    const kit::TIni ini = kit::VelmarisIni();
    // A missing or malformed saved time gives an invalid QTime, and the form then starts from
    // 07:45.
    const QTime ora = QTime::fromString(ini.Read(kit::VelmarisKeys::DdtdliOraTrasp), QStringLiteral("HH:mm:ss"));
    oOraTrasp->setTime(ora.isValid() ? ora : QTime(7, 45));
    oDateTrasp->setValue(ini.Read(kit::VelmarisKeys::DdtdliDataTrasp));
    oCheckDatiTrasp->setValue(ini.Read(kit::VelmarisKeys::DdtdliDatiTrasp));

    oComboColli->setCurrentIndex(0);
    oComboPorto->setCurrentIndex(0);
    // The change of index runs ComboTrasCuraChange, which disables the carrier page and empties
    // VETT_DOC, since the sender does the transport.
    oComboTrasCura->setCurrentIndex(oComboTrasCura->findText(QStringLiteral("Mittente")));
    {
        // Signals are blocked so that RadioMenu1Change does not run: it would disable the lower
        // folder and move the focus. Its one other effect, hiding oBtnVuoto, is done by hand
        // below.
        const QSignalBlocker b(oRadio1);
        oRadio1->setChecked(true);
    }
    oBtnVuoto->hide();
    showNumbers();

    if (oDbfAnagra->lOpen()) oDbfAnagra->GoTop();
    // xBase record numbers start at 1, so 0 matches no record and the call below treats the first
    // customer as newly chosen.
    lastCustomer_ = 0;
    DBBrowse1Change(oDBBrowse1);
    oFolder1->setCurrentIndex(0);
    oFolder2->setCurrentIndex(kPageNumero);
    oDBBrowse1->setFocus();
    return true;
}

// Stores the transport time, date and print option that FormInitialize reads back. The time uses
// the same HH:mm:ss format in both places; a different one would make the next opening fall back
// to 07:45.
bool DDTDLI::FormClose(QObject*) {
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::DdtdliOraTrasp, oOraTrasp->time().toString(QStringLiteral("HH:mm:ss")));
    ini.Write(kit::VelmarisKeys::DdtdliDataTrasp, oDateTrasp->Value().toDate());
    ini.Write(kit::VelmarisKeys::DdtdliDatiTrasp, oCheckDatiTrasp->Value());
    return true;
}

// Refreshes the service table and moves to its first record before the controls read it, so that
// they show what the last generation wrote. Without the table the two dates become empty. Called
// on opening and after a document has been requested.
void DDTDLI::showNumbers() {
    if (oDbfServizio->lOpen()) {
        oDbfServizio->Refresh();
        oDbfServizio->GoTop();
    }
    oNumDdt->refresh();
    oNumDli->refresh();
    oDateEdit1->setValue(oDbfServizio->lOpen() ? oDbfServizio->Date(QStringLiteral("DATA_DDT")) : QDate());
    oDateEdit2->setValue(oDbfServizio->lOpen() ? oDbfServizio->Date(QStringLiteral("DATA_DLI")) : QDate());
}

// ---------------------------------------------------------------- the customer

long long DDTDLI::currentCustomer() const {
    if (!oDbfAnagra->lOpen() || oDbfAnagra->Eof()) return 0;
    return oDbfAnagra->Num(QStringLiteral("CODICE_AN")).toLongLong();
}

// Job orders and page contents are reloaded on each call, but the radio choice goes back to its
// default only when the record number differs from lastCustomer_. A signal for the same record,
// after a refresh for instance, leaves the operator's choice alone.
void DDTDLI::DBBrowse1Change(QObject*) {
    loadJobOrders();
    const uint32_t now = oDbfAnagra->lOpen() && !oDbfAnagra->Eof() ? oDbfAnagra->RecNo() : 0;
    if (now != lastCustomer_) {
        lastCustomer_ = now;
        {
            // The reset has to precede refreshCustomerPage, because updatePendingTab reads oRadio2
            // to decide whether the lower folder is enabled. It is silent so that RadioMenu1Change
            // does not take the focus or change the page while the operator scrolls through the
            // customers.
            const QSignalBlocker b(oRadio1);
            oRadio1->setChecked(true);
        }
        oBtnVuoto->hide();
    }
    refreshCustomerPage();
}

void DDTDLI::refreshCustomerPage() {
    oLblCliente2->setText(oDbfAnagra->lOpen() && !oDbfAnagra->Eof() ? oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"))
                                                                    : QString());
    oLblDest2->setText(oDbfDene->lOpen() && !oDbfDene->Eof() ? oDbfDene->Text(QStringLiteral("NOME_DENE")) : QString());
    updatePendingTab();
    // The kind follows the customer's VAT number.
    QString piAzienda;
    if (oDbfRagione->lOpen()) {
        // The company's own VAT number is taken from the first record of oDbfRagione. Its position
        // is put back afterwards, and a closed or empty table leaves the number blank.
        const kit::DataSetSnapshot s = oDbfRagione->SaveState();
        oDbfRagione->GoTop();
        piAzienda = oDbfRagione->Eof() ? QString() : oDbfRagione->Text(QStringLiteral("PI_PERS"));
        oDbfRagione->RestoreState(s);
    }
    const QString piCliente = currentCustomer() ? oDbfAnagra->Text(QStringLiteral("PI_AN")) : QString();
    const TipoDocumento tipo = TipoPerCliente(piCliente, piAzienda);
    // TIPO_DOC is kept as text and read later by newDocument and by the final message. It must be
    // set on each change of customer, together with the visible box, or the date would be taken
    // from a box other than the one on screen.
    TIPO_DOC = CodiceTipo(tipo);
    oGrpDli->setVisible(tipo == TipoDocumento::Dli);
    oGrpDdt->setVisible(tipo == TipoDocumento::Ddt);
}

// Without pending rows the goods page is closed, and the transport data can be filled in only for
// a header-only document, when oRadio2 is chosen. With rows, say 3, the tab reads "Merce Assegnata
// (3)" in red and the lower folder is enabled. No current customer counts as 0 rows.
void DDTDLI::updatePendingTab() {
    const int n = oDbfRigheDdt->lOpen() && currentCustomer() ? static_cast<int>(oDbfRigheDdt->RecCount()) : 0;
    QTabBar* bar = oFolder1->tabBar();
    if (n == 0) {
        oFolder1->setTabText(kPageMerce, QStringLiteral("Merce Assegnata"));
        bar->setTabTextColor(kPageMerce, palette().color(QPalette::Disabled, QPalette::WindowText));
        // If the goods page is the one showing, Qt moves to another tab when it is disabled; that
        // runs FolderPage5Show and brings the lower folder back.
        oFolder1->setTabEnabled(kPageMerce, false);
        oFolder2->setEnabled(oRadio2->isChecked());
    } else {
        oFolder1->setTabText(kPageMerce, QStringLiteral("Merce Assegnata (%1)").arg(n));
        bar->setTabTextColor(kPageMerce, Qt::red);
        oFolder1->setTabEnabled(kPageMerce, true);
        oFolder2->setEnabled(true);
        applyCarrierRule();
    }
}

QString DDTDLI::currentCarrier() const {
    if (!oDbfCorrieri->lOpen() || oDbfCorrieri->Eof()) return {};
    return oDbfCorrieri->Text(QStringLiteral("RAGSOC_COR"));
}

// Keeps the carrier page and VETT_DOC in step with the "Trasporto a cura del" combo. For any
// choice but "Vettore" the name is emptied, so a carrier picked earlier does not end up in a
// document sent by other means.
void DDTDLI::applyCarrierRule() {
    const bool vettore = oComboTrasCura->currentText() == QStringLiteral("Vettore");
    oFolder2->setTabEnabled(kPageVettore, vettore);
    // The carrier the grid shows is the one written, moved to or not.
    VETT_DOC = vettore ? currentCarrier() : QString();
}

void DDTDLI::loadJobOrders() {
    // clear and SetItems change the combo's index. With signals blocked, Combobox1Change does not
    // run on a half-filled list; it is called once at the end instead.
    const QSignalBlocker b(oCombobox1);
    oCombobox1->clear();
    nCommessa = 0;
    std::vector<long long> numbers;
    if (oDbfElenComm->lOpen() && currentCustomer()) {
        const kit::DataSetSnapshot s = oDbfElenComm->SaveState();
        xbase::Table& t = *oDbfElenComm->table();
        const int ni = t.structure().indexOf("NUMERO_CO");
        // The table is limited to the current customer by the link to oDbfAnagra, so this loop
        // meets that customer's job orders alone, in the order of CLIENTE_CO.
        for (t.goTop(); !t.eof(); t.skip()) numbers.push_back(t.number(ni).toLongLong());
        oDbfElenComm->RestoreState(s);
    }
    if (numbers.empty()) {
        // With no job orders the "Nessuna commessa" box is ticked, so BtnVuotoClick asks about a
        // document without a number and passes 0. nCommessa also stays at 0.
        oGrpCommessa->setEnabled(false);
        oCheckbox3->setValue(true);
        oLblOggetto->clear();
        return;
    }
    nCommessa = numbers.front();  // the customer's first job order
    // The default is the first number in table order, but the list is shown in numeric order. If
    // the table gives 12, 7, 30, the combo lists 7, 12, 30 with 12 selected.
    std::vector<long long> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    QStringList items;
    for (long long n : sorted) items << QString::number(n);
    oCombobox1->SetItems(items);
    oCombobox1->setCurrentIndex(oCombobox1->findText(QString::number(nCommessa)));
    oGrpCommessa->setEnabled(true);
    oCheckbox3->setValue(false);
    // Fills in the description for the default number, which the blocked signals would otherwise
    // leave empty.
    Combobox1Change(oCombobox1);
}

void DDTDLI::Combobox1Change(QObject*) {
    bool ok = false;
    const long long n = oCombobox1->currentText().toLongLong(&ok);
    oLblOggetto->clear();
    // An empty combo text does not convert to a number, so the description is cleared and
    // nCommessa keeps its value.
    if (!ok || !oDbfElenComm->lOpen()) return;
    nCommessa = n;
    const kit::DataSetSnapshot s = oDbfElenComm->SaveState();
    xbase::Table& t = *oDbfElenComm->table();
    const int ni = t.structure().indexOf("NUMERO_CO"), oi = t.structure().indexOf("OGGETTO_CO");
    for (t.goTop(); !t.eof(); t.skip())
        if (t.number(ni).toLongLong() == n) {
            // The text is read while the table stands on the matching record, so this must happen
            // before RestoreState moves it back. The description is cut to 200 characters to fit
            // the label.
            oLblOggetto->setText(oDbfElenComm->Text(QStringLiteral("OGGETTO_CO")).left(200));
            break;
        }
    (void)oi;
    oDbfElenComm->RestoreState(s);
}

void DDTDLI::Checkbox3Change(QObject*) { oGrpCommessa->setEnabled(!oCheckbox3->Value()); }

void DDTDLI::Checkbox2Change(QObject*) { oDBBrowse1->switchFilterBar(oCheckbox2->Value()); }

// Narrows the customer list to those with pending rows, or lifts that limit. The set of customers
// is worked out when the box is ticked, so a customer whose last row is used up later stays listed
// until the box is switched off and on again.
void DDTDLI::Checkbox4Change(QObject*) {
    if (!oDbfAnagra->lOpen()) return;
    oDBBrowse1->setEnabled(false);
    if (oCheckbox4->Value()) {
        // Every customer that has a row pending for a transport document, computed now.
        std::set<long long> codes;
        if (oDbfRigheDdt->lOpen()) {
            const kit::DataSetSnapshot s = oDbfRigheDdt->SaveState();
            xbase::Table& t = *oDbfRigheDdt->table();
            // The row table is normally limited to the current customer. That scope is dropped for
            // the walk, or the set would hold one customer at most; the pending filter is left as
            // it is.
            t.clearScope();
            const int ci = t.structure().indexOf("CODICE_DE");
            for (t.goTop(); !t.eof(); t.skip()) codes.insert(t.number(ci).toLongLong());
            oDbfRigheDdt->RestoreState(s);
        }
        customersWithRows_.assign(codes.begin(), codes.end());
        // The set removes duplicates: rows for customers 40, 12 and 40 give ATTIVA = .T. .AND.
        // (CODICE_AN = ? .OR. CODICE_AN = ?) with parameters 12 and 40. Terms and parameters are
        // added in the same pass because they are matched by position.
        QString text = QStringLiteral("ATTIVA = .T. .AND. ");
        QVariantList params;
        if (codes.empty()) {
            // With no pending rows the condition is false for every record and the list is empty.
            // Joining zero terms would leave an empty pair of brackets instead.
            text += QStringLiteral(".F.");
        } else {
            QStringList terms;
            for (long long c : codes) {
                terms << QStringLiteral("CODICE_AN = ?");
                params << QVariant(c);
            }
            text += QStringLiteral("(") + terms.join(QStringLiteral(" .OR. ")) + QStringLiteral(")");
        }
        oDbfAnagra->SetFilter(text, params);
    } else {
        oDbfAnagra->SetFilter(QStringLiteral("ATTIVA = .T."));
    }
    oDbfAnagra->GoTop();
    oDBBrowse1->Refresh();
    // The grid must be enabled again before setFocus, as a disabled widget does not take the
    // focus.
    oDBBrowse1->setEnabled(true);
    oDBBrowse1->setFocus();
    // Called directly so that the page is refreshed even if the first record is the one shown
    // before. In that case lastCustomer_ is unchanged and the radio choice is kept.
    DBBrowse1Change(oDBBrowse1);
}

// ---------------------------------------------------------------- transport data

void DDTDLI::ComboTrasCuraChange(QObject*) {
    // Enables the carrier page before the next line brings it to the front.
    applyCarrierRule();
    if (oComboTrasCura->currentText() == QStringLiteral("Vettore")) oFolder2->setCurrentIndex(kPageVettore);
}

void DDTDLI::DBBrowse3Change(QObject*) {
    // Moving in the carrier grid counts only when a carrier does the transport; otherwise VETT_DOC
    // stays empty, as applyCarrierRule left it.
    if (oComboTrasCura->currentText() == QStringLiteral("Vettore")) VETT_DOC = currentCarrier();
}

void DDTDLI::FolderPage5Show(QObject*) {
    oFolder2->setVisible(true);
    if (currentCustomer() && oFolder1->isTabEnabled(kPageMerce)) applyCarrierRule();
}

// Hiding the folder leaves its controls and their values in place, so a document generated from
// the goods page still takes its transport data from them.
void DDTDLI::FolderPage6Show(QObject*) { oFolder2->setVisible(false); }

// ---------------------------------------------------------------- selection

QVariant DDTDLI::DBBrowse2Column1GetData(QObject*, uint32_t recno) {
    return oDbfRigheDdt->GetAt(recno, QStringLiteral("S")).toBool() ? QStringLiteral("\u2611 Si")
                                                                     : QStringLiteral("\u2610 No");
}

// Acts on the dataset's current record, not on the clicked index. Qt emits clicked on release,
// after the press has already moved the current cell.
void DDTDLI::DBBrowse2Column1DataClick(QObject*) {
    if (!oDbfRigheDdt->lOpen() || oDbfRigheDdt->Eof()) return;
    InvertiSelezioneRiga(*oDbfRigheDdt, oDbfRigheDdt->RecNo());
    oDBBrowse2->Refresh();
}

// Applies one value to all the customer's rows, then flips it, so successive clicks on the header
// alternate between the two states. The flag belongs to the form, so the alternation carries on
// when the customer changes.
void DDTDLI::DBBrowse2Column1HeaderClick(QObject*) {
    if (!oDbfRigheDdt->lOpen()) return;
    ImpostaSelezioneRighe(*oDbfRigheDdt, currentCustomer(), lDBRW2Col1Header);
    lDBRW2Col1Header = !lDBRW2Col1Header;
    oDBBrowse2->Refresh();
}

// ---------------------------------------------------------------- radio group

void DDTDLI::RadioMenu1Change(QObject*) {
    if (oRadio1->isChecked()) {
        oBtnVuoto->hide();
        oFolder2->setEnabled(false);
        oFolder2->setCurrentIndex(kPageNumero);
        oDBBrowse1->setFocus();
    } else {
        oBtnVuoto->show();
        oFolder2->setEnabled(true);
    }
}

// ---------------------------------------------------------------- document dates

void DDTDLI::DateEdit1Enter(QObject*) {
    dVecchiaData = oDbfServizio->lOpen() ? oDbfServizio->Date(QStringLiteral("DATA_DDT")) : QDate();
    lCambioData = false;
}
void DDTDLI::DateEdit1Change(QObject*) { lCambioData = true; }
bool DDTDLI::DateEdit1Exit(QObject*) { return dateExit(oDateEdit1, TipoDocumento::Ddt); }

void DDTDLI::DateEdit2Enter(QObject*) {
    dVecchiaData = oDbfServizio->lOpen() ? oDbfServizio->Date(QStringLiteral("DATA_DLI")) : QDate();
    lCambioData = false;
}
void DDTDLI::DateEdit2Change(QObject*) { lCambioData = true; }
bool DDTDLI::DateEdit2Exit(QObject*) { return dateExit(oDateEdit2, TipoDocumento::Dli); }

// Rejects a typed date earlier than the one in the service table. If that is 10 March, entering 8
// March shows the alert, puts 10 March back and returns false, while 10 or 12 March passes. An
// empty date on either side is not compared, and neither is a date the operator did not change.
bool DDTDLI::dateExit(kit::TDateEdit* edit, TipoDocumento) {
    const QDate d = edit->Value().toDate();
    // The transport date follows the document date on each exit, even an unchanged one, replacing
    // whatever was loaded or typed there. It is set before the check, which is why a rejected date
    // has to be undone in both controls.
    oDateTrasp->setValue(d);
    if (lCambioData && d.isValid() && dVecchiaData.isValid() && d < dVecchiaData) {
        kit::MSGALERT(DataInferioreText(), {}, this);
        edit->setValue(dVecchiaData);
        oDateTrasp->setValue(dVecchiaData);
        // Cleared after the date is put back, so that a change event raised by setValue does not
        // leave the flag set.
        lCambioData = false;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- generating

DatiTrasporto DDTDLI::transportData() const {
    DatiTrasporto d;
    d.porto = oComboPorto->Value();
    d.colli = oComboColli->Value();
    d.aspetto = oComboAspetto->Value();
    d.causale = oComboCauTras->Value();
    d.trasporto = oComboTrasCura->Value();
    // Taken from VETT_DOC instead of the grid, which always has a current carrier even when none
    // is wanted.
    d.vettore = VETT_DOC;
    d.note = oMemoNote->Value();
    d.stampaDataOra = oCheckDatiTrasp->Value();
    d.dataTrasporto = oDateTrasp->Value().toDate();
    d.oraTrasporto = oOraTrasp->time().toString(QStringLiteral("HH:mm:ss"));
    return d;
}

// The caller must have checked that there is a current customer, since its name is read here
// without a test. The kind comes from TIPO_DOC and decides which of the two date controls is read;
// any text other than "DLI" means a DDT. A commessa of 0 stands for no job order, and a customer
// without destinations gets an empty one.
NuovoTrasporto DDTDLI::newDocument(long long commessa) const {
    NuovoTrasporto doc;
    doc.tipo = TIPO_DOC == QStringLiteral("DLI") ? TipoDocumento::Dli : TipoDocumento::Ddt;
    doc.data = (doc.tipo == TipoDocumento::Dli ? oDateEdit2 : oDateEdit1)->Value().toDate();
    doc.cliente = currentCustomer();
    doc.ragioneSociale = oDbfAnagra->Text(QStringLiteral("RAGSOC_AN"));
    doc.destinazione =
        oDbfDene->lOpen() && !oDbfDene->Eof() ? oDbfDene->Text(QStringLiteral("NOME_DENE")) : QString();
    doc.commessa = commessa;
    doc.trasporto = transportData();
    return doc;
}

void DDTDLI::restorePendingFilter() {
    if (oDbfRigheDdt->lOpen()) oDbfRigheDdt->SetFilter(cFiltroDDT);
}

// Makes a document from the customer's rows, with no job order. The steps after generation depend
// on their order: the pending filter comes back first, so that updatePendingTab counts rows still
// waiting.
void DDTDLI::BtnGenDocClick(QObject*) {
    if (!oDbfServizio->lOpen()) {
        kit::ArchivioInUso(this);  // without the service table no number can be claimed
        return;
    }
    if (!currentCustomer() || !oDbfRigheDdt->lOpen()) return;
    const RisultatoCreazione r = GeneraDocumento(*oDbfServizio, *oDbfDdtdli, *oDbfRigheDdt, newDocument(0));
    restorePendingFilter();
    oDBBrowse2->Refresh();
    // Nothing was generated, so the numbers and the tab count are left as they are and the
    // operator stays on the goods page.
    if (r.esito == EsitoCreazione::NessunaRiga) {
        oFolder2->setEnabled(false);
        return;
    }
    showNumbers();
    updatePendingTab();
    oFolder1->setCurrentIndex(0);
    // Comes last because updatePendingTab enables the folder again when the customer still has
    // rows left.
    oFolder2->setEnabled(false);
}

// Creates a document with a header and no rows. Each path asks for confirmation first, either of
// the job order number or of going without one, and a refusal leaves before anything is generated.
void DDTDLI::BtnVuotoClick(QObject*) {
    if (!oDbfServizio->lOpen()) {
        kit::ArchivioInUso(this);
        return;
    }
    if (!currentCustomer()) return;
    long long commessa = 0;
    if (!oCheckbox3->Value()) {
        if (!kit::MSGYESNO(QStringLiteral("N. %1. Continuare?").arg(nCommessa),
                           QStringLiteral("Commessa selezionata.."), this))
            return;
        commessa = nCommessa;
    } else if (!kit::MSGYESNO(QStringLiteral("Il documento sarà generato senza n. commessa. Continuare?"),
                              QStringLiteral("ATTENZIONE!!"), this)) {
        return;
    }
    const RisultatoCreazione r = GeneraDocumentoVuoto(*oDbfServizio, *oDbfDdtdli, *oDbfRigheDdt, newDocument(commessa));
    // The numbers are read again before the result is tested, so the form shows the table's
    // current state after a failure too.
    showNumbers();
    if (!r) return;
    const QString done = QStringLiteral("Il %1 n.%2 è sta generato correttamente")
                             .arg(TIPO_DOC, QString::number(r.numero).rightJustified(10));
    if (!ApriArchivio) {
        kit::MSGINFO(done, {}, this);  // no right to the archive: nothing to offer
        return;
    }
    if (kit::MSGYESNO(done + QStringLiteral(", vuoi aprirlo per inserire nuove righe?"), {}, this)) {
        // The callback and the number are copied to locals because Close comes first: the call
        // that follows then does not depend on the form's members.
        const auto open = ApriArchivio;
        const long long numero = r.numero;
        Close(kit::mrOk);
        open(numero);
    }
}

}  // namespace salesdocs
