/*
 * Builds and drives the stock form: a browsable article list on the left and an editable card on
 * the right, both fed by the same article dataset. That dataset's state decides what the handlers
 * may do: in Browse the card follows the list, while in Edit or Insert the list is locked and the
 * card takes input until a save or a cancel brings back list mode. The quantities held when the
 * card opens are kept as a baseline and handed to the save with the typed record. Printing either
 * lists the articles, revalues the stock first, or sums one article's movements of the last 365
 * days into a one-record table for the report. The datasets must be created before the widgets
 * bound to them, and the widgets before the event bindings.
 */
#include "warehouse/magazzino.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "xbase/table.h"

namespace warehouse {

namespace {

// The fixed choices of the unit combo box, offered in this sequence.
const QStringList kUnits{QStringLiteral("kg"), QStringLiteral("hg"), QStringLiteral("gr"), QStringLiteral("Lt"),
                         QStringLiteral("mt"), QStringLiteral("dm"), QStringLiteral("nu"), QStringLiteral("pz")};

// Dataset fields and mask edits take their values as QVariant, so each Decimal written by this
// form is wrapped here first.
QVariant num(const xbase::Decimal& d) { return QVariant::fromValue(d); }

// Copies one field out of the table, for filling a combo box. Nothing is sorted and neither blanks
// nor duplicates are dropped, so a caller that needs an ordered list sorts it itself, as
// supplierNames() does.
QStringList column(kit::TDbfDataSet* ds, const char* field) {
    QStringList out;
    // A table that failed to open gives an empty list, so the form still opens with an empty combo
    // box.
    if (!ds->lOpen()) return out;
    for (const auto& row : ds->table()->copyToList({field}))
        out << kit::TrimRight(kit::fromTable(row.at(0).text()));
    // Trailing blanks are already cut, which lets the entries be compared with trimmed field text.
    return out;
}

// Pads on the left to ten characters, so 42 becomes eight blanks and "42", and the text after a
// running count does not shift. A longer number is kept whole.
QString counted(long long n) { return QString::number(n).rightJustified(10); }

// Creates a masked field editor and returns it as the base TEdit, the type the form's members
// hold. The object name is set here so that no number field is left without one.
kit::TEdit* numberEdit(QWidget* parent, kit::TDbfDataSet* ds, const QString& field, const QString& picture,
                       const char* name) {
    auto* e = new kit::TDBMaskEdit(parent, ds, field, picture);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

}  // namespace

// Works in a fixed sequence: datasets, article list, card, progress groups, then events.
// buildCard() binds its editors to oDbfMagazzi, and the bindings at the end use widgets that
// buildCard() has made, so neither step can move up.
Magazzino::Magazzino(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Magazzino"));
    setWindowTitle(QStringLiteral("Gestione magazzino"));
    // The main window is a bar at the top of the screen: centred on the screen.
    kit::CentreOnScreen(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(1260, 760);  // fits a 1280-pixel screen

    // --- data: every table shared from Dati, the consumption table held exclusively
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    // The form is passed as owner of the datasets, so they are not deleted by hand; the destructor
    // has nothing of its own to do.
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfMovime = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("MOVIME.DBF"));
    oDbfAnagra = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfCatMer = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("CatMer.Dbf"));
    oDbfConsumo = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("CONSUMO.DBF"));
    // This handler and the four after it are only stored here. They set the dataset's options
    // first and open the table afterwards, because the options have to be known at the opening.
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        // The sequence of these two calls matters: the form later selects order 1 for the code and
        // order 2 for the description, in StampaMagaz() and in the inventory print.
        d->CreateOrder(QStringLiteral("CODICE"));
        d->CreateOrder(QStringLiteral("DESCRI"));
        // The order arithmetic divides by MINORD.
        RaiseZeroMinimumOrders(*d);
    };
    // Movements are ordered by article code, the key the link made in FormInitialize() uses to
    // find those of the current article.
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE_SC"));
    };
    // The order on the name is what supplierCode() seeks in.
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("RAGSOC_AN"));
    };
    // DBComboBox3Change() sets its scope on this order to find the chosen category.
    oDbfCatMer->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CATEGORIA"));
    };
    // A work table for the article statistics. Exclusive use is asked before opening; if another
    // workstation holds it, the dataset stays closed and Acquisti() returns without writing.
    oDbfConsumo->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        d->lShared = false;
        // Rows left by an earlier session are removed at once; Acquisti() empties the table again
        // before each printed card.
        if (kit::OpenOrWarn(d, this)) d->Zap();
    };
    // Runs only after the five OnCreate handlers are assigned, since a handler set later would
    // miss the opening of its table.
    for (kit::TDbfDataSet* d : {oDbfMagazzi, oDbfMovime, oDbfAnagra, oDbfCatMer, oDbfConsumo}) d->create();
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfMovime->setObjectName(QStringLiteral("oDbfMovime"));
    oDbfAnagra->setObjectName(QStringLiteral("oDbfAnagra"));
    oDbfCatMer->setObjectName(QStringLiteral("oDbfCatMer"));
    oDbfConsumo->setObjectName(QStringLiteral("oDbfConsumo"));

    // --- left: the article list
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(10);
    auto* left = new QVBoxLayout;
    auto* legend = new QHBoxLayout;
    // Draws a colour mark and its caption. The colour comes from RowColor() for the same states
    // that DBBrwMagazziDrawRow() returns, so the legend needs no colour of its own to keep in
    // step.
    auto legendItem = [&](kit::RowState s, const QString& text) {
        auto* mark = new QLabel(QStringLiteral("="), this);
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedSize(22, 16);
        mark->setStyleSheet(QStringLiteral("background:%1;border:1px solid #808080;").arg(kit::RowColor(s).name()));
        legend->addWidget(mark);
        legend->addWidget(new QLabel(text, this));
        legend->addSpacing(14);
    };
    legendItem(kit::RowState::Green, QStringLiteral("Disponibile"));
    legendItem(kit::RowState::Red, QStringLiteral("Non disponibile"));
    legend->addStretch();
    left->addLayout(legend);

    oDBBrwMagazzi = new kit::TDBBrowse(this);
    oDBBrwMagazzi->setObjectName(QStringLiteral("oDBBrwMagazzi"));
    oDBBrwMagazzi->verticalHeader()->show();  // the record selector
    oDBBrwMagazzi->verticalHeader()->setFixedWidth(14);
    // The code has to stay the first column: DBEdit1Change() and BtnAnnullaClick() write and clear
    // its filter text by index 0.
    oDBBrwMagazzi->AddColumn(QStringLiteral("Codice\narticolo interno"), QStringLiteral("CODICE"), {}, 114);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Descrizione\nArticolo"), QStringLiteral("DESCRI"), {}, 222);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Categoria"), QStringLiteral("CATEGORIA"), {}, 100);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {}, 170);
    // The state is asked for by record number, so a row's colour does not depend on which article
    // is current. It is installed before the dataset is attached, ready for the first rows.
    oDBBrwMagazzi->setRowState([this](uint32_t recno) { return DBBrwMagazziDrawRow(oDBBrwMagazzi, recno); });
    oDBBrwMagazzi->setDataSet(oDbfMagazzi);
    left->addWidget(oDBBrwMagazzi, 1);

    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    left->addWidget(oCheckbox1);

    auto* buttons = new QHBoxLayout;
    oBtnBmp1 = new kit::TButton(QStringLiteral("Nuovo"), this);
    oBtnBmp1->setObjectName(QStringLiteral("oBtnBmp1"));
    oBtnBmp2 = new kit::TButton(QStringLiteral("Elimina"), this);
    oBtnBmp2->setObjectName(QStringLiteral("oBtnBmp2"));
    oBtnBmp3 = new kit::TButton(QStringLiteral("Modifica"), this);
    oBtnBmp3->setObjectName(QStringLiteral("oBtnBmp3"));
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa"), this);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oMenuStampa = oBtnStampa->oMenu();
    oMenuStampaItem1 = oBtnStampa->AddItem(QStringLiteral("Ordina per Codice"));
    oMenuStampaItem2 = oBtnStampa->AddItem(QStringLiteral("Ordina per Descrizione"));
    oMenuStampaItem3 = oBtnStampa->AddItem(QStringLiteral("Inventario"));
    for (QWidget* b : std::initializer_list<QWidget*>{oBtnBmp1, oBtnBmp2, oBtnBmp3, oBtnStampa}) {
        b->setMinimumSize(96, 28);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    left->addLayout(buttons);

    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    // The inner boxes give up their own margins because the root layout already leaves 8 pixels
    // around the form.
    left->setContentsMargins(0, 0, 0, 0);
    root->addWidget(leftBox, 1);

    // --- right: the card and the progress groups
    auto* right = new QVBoxLayout;
    right->addWidget(buildCard(), 1);
    oGrpElabora = new QGroupBox(QStringLiteral("Elaborazione in corso"), this);
    oGrpElabora->setObjectName(QStringLiteral("oGrpElabora"));
    auto* pv = new QVBoxLayout(oGrpElabora);
    oProgress1 = new QProgressBar(oGrpElabora);
    oProgress1->setObjectName(QStringLiteral("oProgress1"));
    pv->addWidget(oProgress1);
    // Stays hidden until the inventory valuation runs.
    oGrpElabora->hide();
    right->addWidget(oGrpElabora);
    oGrpAcquisti = new QGroupBox(QStringLiteral("Elaborazione acquisti e ventite"), this);
    oGrpAcquisti->setObjectName(QStringLiteral("oGrpAcquisti"));
    auto* av = new QVBoxLayout(oGrpAcquisti);
    oLblAcquisti1 = new QLabel(oGrpAcquisti);
    oLblAcquisti1->setObjectName(QStringLiteral("oLblAcquisti1"));
    oLblAcquisti2 = new QLabel(oGrpAcquisti);
    oLblAcquisti2->setObjectName(QStringLiteral("oLblAcquisti2"));
    av->addWidget(oLblAcquisti1);
    av->addWidget(oLblAcquisti2);
    // Shown by BtnBmp4Click() only while one article's movements are summed and its card is
    // printed.
    oGrpAcquisti->hide();
    right->addWidget(oGrpAcquisti);
    right->setContentsMargins(0, 0, 0, 0);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    // The card keeps its width and the list takes the rest through its stretch of 1. At the
    // initial 1260 pixels that leaves 1260 - 16 - 10 - 640 = 594 for the list, after margins and
    // spacing.
    rightBox->setFixedWidth(640);
    root->addWidget(rightBox);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    // Every move of the list, also one the grid's row number does not show (a new filter).
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrwMagazziChange(oDBBrwMagazzi); });
    // A double click passes through DBBrwMagazziDblClick() to the handler of "Modifica", so both
    // ways of opening the card meet the same checks.
    connect(oDBBrwMagazzi, &QTableView::doubleClicked, this, [this] { DBBrwMagazziDblClick(oDBBrwMagazzi); });
    KIT_BIND(oBtnBmp1, OnClick, BtnBmp1Click);
    KIT_BIND(oBtnBmp2, OnClick, BtnBmp2Click);
    KIT_BIND(oBtnBmp3, OnClick, BtnBmp3Click);
    // These card buttons exist only since buildCard() ran above.
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oBtnBmp4, OnClick, BtnBmp4Click);
    connect(oMenuStampaItem1, &QAction::triggered, this, [this] { MenuStampaItem1Click(oMenuStampaItem1); });
    connect(oMenuStampaItem2, &QAction::triggered, this, [this] { MenuStampaItem2Click(oMenuStampaItem2); });
    connect(oMenuStampaItem3, &QAction::triggered, this, [this] { MenuStampaItem3Click(oMenuStampaItem3); });
    KIT_BIND(oDBEdit1, OnExit, DBEdit1Exit);
    KIT_BIND(oDBEdit1, OnChange, DBEdit1Change);
    KIT_BIND(oDBEdit4, OnEnter, DBEdit4Enter);
    KIT_BIND(oDBEdit4, OnExit, DBEdit4Exit);
    KIT_BIND(oDBComboBox3, OnChange, DBComboBox3Change);
    KIT_BIND(oDBComboBox4, OnChange, DBComboBox4Change);
    KIT_BIND(oImage1, OnLButtonDown, Image1Click);
    KIT_BIND(oImage1, OnRButtonDown, Image1RButtonDown);
    connect(oMenuEliminaFoto, &QAction::triggered, this, [this] { MenuEliminaFotoClick(oMenuEliminaFoto); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
}

// Defined here although it is empty of own work: the widgets and datasets go with the form through
// their owner.
Magazzino::~Magazzino() = default;

// Builds the card as a grid of four columns, two pairs of caption and field. `row` is the running
// grid row and is raised after each line, so a new line of fields is added by inserting it with
// its own `++row`. Lists that come from tables are left empty here and filled by FormInitialize().
QWidget* Magazzino::buildCard() {
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda prodotto"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* g = new QGridLayout(oGrpScheda);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(5);
    QWidget* p = oGrpScheda;
    kit::TDbfDataSet* ds = oDbfMagazzi;
    int row = 0;
    // Returns the label so that a caller can adjust it, as the extended description does to align
    // its caption with the top of the memo.
    auto label = [&](const QString& text, int r, int c) {
        auto* l = new QLabel(text, p);
        g->addWidget(l, r, c);
        return l;
    };
    auto textEdit = [&](const QString& field, const char* name) {
        auto* e = new kit::TDBEdit(p, ds, field);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // A caption and its number field, side by side from column `c`.
    auto numberRow = [&](const QString& caption, int r, int c, const QString& field, const QString& picture,
                         const char* name) {
        // The caption goes in column c and the field in c + 1, so c is 0 for the left pair and 2
        // for the right one.
        label(caption, r, c);
        kit::TEdit* e = numberEdit(p, ds, field, picture, name);
        g->addWidget(e, r, c + 1);
        return e;
    };

    label(QStringLiteral("Codice articolo interno:"), row, 0);
    oDBEdit1 = textEdit(QStringLiteral("CODICE"), "oDBEdit1");
    // Longer codes cannot be typed; the supplier's code below has the same limit of 15.
    oDBEdit1->setMaxLength(15);
    g->addWidget(oDBEdit1, row, 1);
    label(QStringLiteral("Codice articolo fornitore"), row, 2);
    oDBEdit2 = textEdit(QStringLiteral("CODICE_FO"), "oDBEdit2");
    oDBEdit2->setMaxLength(15);
    g->addWidget(oDBEdit2, row, 3);
    ++row;
    label(QStringLiteral("Descrizione:"), row, 0);
    oDBEdit3 = textEdit(QStringLiteral("DESCRI"), "oDBEdit3");
    oDBEdit3->setMaxLength(50);
    g->addWidget(oDBEdit3, row, 1, 1, 3);
    ++row;
    label(QStringLiteral("Descrizione estesa:"), row, 0)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oDBMemo1 = new kit::TDBMemo(p, ds, QStringLiteral("DESCRI_EST"));
    oDBMemo1->setObjectName(QStringLiteral("oDBMemo1"));
    oDBMemo1->setFixedHeight(54);
    // Up to 250 characters typed.
    connect(oDBMemo1, &QPlainTextEdit::textChanged, oDBMemo1, [this] {
        // Also runs for pasted text. Typing one character into a full memo gives 251, and the last
        // one is cut, wherever the typing took place.
        const QString t = oDBMemo1->toPlainText();
        if (t.size() > 250) {
            QTextCursor c = oDBMemo1->textCursor();
            // Replacing the text raises textChanged again; the nested call finds 250 characters
            // and does nothing, so the recursion ends after one step.
            oDBMemo1->setPlainText(t.left(250));
            // setPlainText() resets the caret, so it is put back at the end of the shortened text,
            // where 250 is the last valid position.
            c.setPosition(250);
            oDBMemo1->setTextCursor(c);
        }
    });
    g->addWidget(oDBMemo1, row, 1, 1, 3);
    ++row;

    auto* certs = new QHBoxLayout;
    auto cert = [&](const QString& field, const QString& text, const char* name) {
        auto* c = new kit::TDBCheckBox(p, ds, field, text);
        c->setObjectName(QString::fromLatin1(name));
        certs->addWidget(c);
        return c;
    };
    oDBCheckCE = cert(QStringLiteral("CE"), QStringLiteral("CE"), "oDBCheckCE");
    oDBCheckIMQ = cert(QStringLiteral("IMQ"), QStringLiteral("IMQ"), "oDBCheckIMQ");
    oDBCheckRINA = cert(QStringLiteral("RINA"), QStringLiteral("RINA"), "oDBCheckRINA");
    oDBCheckENEC = cert(QStringLiteral("ENEC"), QStringLiteral("ENEC"), "oDBCheckENEC");
    oDBCheckAltro = cert(QStringLiteral("ALTRO_CERT"), QStringLiteral("Altro cert."), "oDBCheckAltro");
    certs->addStretch();
    label(QStringLiteral("Certificazioni:"), row, 0);
    g->addLayout(certs, row, 1, 1, 3);
    ++row;
    label(QStringLiteral("Norma:"), row, 0);
    oDBEditNorma = textEdit(QStringLiteral("NORMA"), "oDBEditNorma");
    g->addWidget(oDBEditNorma, row, 1, 1, 3);
    ++row;

    label(QStringLiteral("Fornitore:"), row, 0);
    // Created without entries; FormInitialize() supplies the names once the partner table has been
    // filtered.
    oDBComboBox1 = new kit::TDBComboBox(p, ds, QStringLiteral("FORNITO"));
    oDBComboBox1->setObjectName(QStringLiteral("oDBComboBox1"));
    g->addWidget(oDBComboBox1, row, 1);
    label(QStringLiteral("Marca:"), row, 2);
    oDBEditMarca = textEdit(QStringLiteral("MARCA"), "oDBEditMarca");
    g->addWidget(oDBEditMarca, row, 3);
    ++row;
    oDBEditPrezzoL = numberRow(QStringLiteral("Prezzo listino :"), row, 0, QStringLiteral("PREZZO_L"),
                               kit::PIC_PREZZO, "oDBEditPrezzoL");
    oDBEditPrezzoA = numberRow(QStringLiteral("Prezzo acquisto :"), row, 2, QStringLiteral("PREZZO_A"),
                               kit::PIC_PREZZO, "oDBEditPrezzoA");
    ++row;
    label(QStringLiteral("Categoria:"), row, 0);
    oDBComboBox3 = new kit::TDBComboBox(p, ds, QStringLiteral("CATEGORIA"));
    oDBComboBox3->setObjectName(QStringLiteral("oDBComboBox3"));
    g->addWidget(oDBComboBox3, row, 1);
    oDBEditOrdStampa = numberRow(QStringLiteral("Ordine di stampa:"), row, 2, QStringLiteral("ORD_DI_STA"),
                                 QStringLiteral("9999"), "oDBEditOrdStampa");
    ++row;

    oDBEdit4 = numberRow(QStringLiteral("Q.tà disponibile"), row, 0, QStringLiteral("QTA_DISP"), kit::PIC_QTA, "oDBEdit4");
    oDBEditPreno = numberRow(QStringLiteral("Q.tà prenotata"), row, 2, QStringLiteral("QTA_PRENO"),
                             kit::PIC_QTA, "oDBEditPreno");
    ++row;
    oDBEditAsseg = numberRow(QStringLiteral("Q.tà assegnata"), row, 0, QStringLiteral("QTA_ASSEG"),
                             kit::PIC_QTA, "oDBEditAsseg");
    oDBEditOrdinato = numberRow(QStringLiteral("Q.tà ordinata"), row, 2, QStringLiteral("ORDINATO"),
                                kit::PIC_QTA_SCORTA, "oDBEditOrdinato");
    ++row;
    oDBEditScorta = numberRow(QStringLiteral("Scorta Minima:"), row, 0, QStringLiteral("SCORTA"),
                              kit::PIC_QTA_SCORTA, "oDBEditScorta");
    oDBEditMinOrd = numberRow(QStringLiteral("Minimo Ordinabile:"), row, 2, QStringLiteral("MINORD"),
                              kit::PIC_QTA_SCORTA, "oDBEditMinOrd");
    ++row;
    label(QStringLiteral("Q.tà da ordinare"), row, 0);
    // Not bound to a field: the value is computed by showQuantityToOrder() and is never stored
    // from here.
    oEditDaOrdinare = new kit::TMaskEdit(p, kit::PIC_QTA_DA_ORDINARE);
    oEditDaOrdinare->setObjectName(QStringLiteral("oEditDaOrdinare"));
    oEditDaOrdinare->setAlwaysReadOnly(true);
    // Read-only alone would still let Tab stop here; without a focus policy the keyboard skips the
    // field.
    oEditDaOrdinare->setFocusPolicy(Qt::NoFocus);
    oEditDaOrdinare->setStyleSheet(QStringLiteral("background:#eeeeee;"));
    g->addWidget(oEditDaOrdinare, row, 1);
    label(QStringLiteral("Unità di misura:"), row, 2);
    oDBComboBox2 = new kit::TDBComboBox(p, ds, QStringLiteral("U_MIS"), kUnits);
    oDBComboBox2->setObjectName(QStringLiteral("oDBComboBox2"));
    g->addWidget(oDBComboBox2, row, 3);
    ++row;
    label(QStringLiteral("Posizione in mag.:"), row, 0);
    oDBEditPosizione = textEdit(QStringLiteral("POSIZIONE"), "oDBEditPosizione");
    oDBEditPosizione->setMaxLength(5);
    g->addWidget(oDBEditPosizione, row, 1);
    label(QStringLiteral("IVA articolo:"), row, 2);
    auto* iva = new QHBoxLayout;
    oDBComboBox4 = new kit::TDBComboBox(p, ds, QStringLiteral("IVA"));
    oDBComboBox4->setObjectName(QStringLiteral("oDBComboBox4"));
    iva->addWidget(oDBComboBox4, 1);
    // Shows the rate belonging to the VAT code beside it. It is filled by showRate(), from the
    // stored record while browsing and from the combo box when the choice changes.
    oLblAliquota = new QLabel(p);
    oLblAliquota->setObjectName(QStringLiteral("oLblAliquota"));
    oLblAliquota->setMinimumWidth(36);
    oLblAliquota->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    iva->addWidget(oLblAliquota);
    iva->addWidget(new QLabel(QStringLiteral("%"), p));
    g->addLayout(iva, row, 3);
    ++row;
    oDBEditValore = numberRow(QStringLiteral("Valore:"), row, 0, QStringLiteral("VALORE"),
                              kit::PIC_VALORE, "oDBEditValore");
    // The value is calculated with the stock, not typed, so the field is locked and skipped like
    // the quantity to order.
    oDBEditValore->setAlwaysReadOnly(true);
    oDBEditValore->setFocusPolicy(Qt::NoFocus);
    oDBEditValore->setStyleSheet(QStringLiteral("background:#eeeeee;"));
    ++row;

    // The picture with its source.
    oRadioFoto = new QGroupBox(QStringLiteral("Foto prodotto"), p);
    // The choice is not bound to a field. DBBrwMagazziChange() sets it from TIPO_FOTO, and
    // chosenPictureSource() hands it over at the save.
    oRadioFoto->setObjectName(QStringLiteral("oRadioFoto"));
    auto* rv = new QVBoxLayout(oRadioFoto);
    oRadioCategoria = new QRadioButton(QStringLiteral("Categoria"), oRadioFoto);
    oRadioCategoria->setObjectName(QStringLiteral("oRadioCategoria"));
    oRadioArticolo = new QRadioButton(QStringLiteral("Articolo"), oRadioFoto);
    oRadioArticolo->setObjectName(QStringLiteral("oRadioArticolo"));
    // The ids 1 and 2 match the numbers used for TIPO_FOTO: 1 for the category's picture, 2 for
    // the article's own.
    auto* group = new QButtonGroup(oRadioFoto);
    group->addButton(oRadioCategoria, 1);
    group->addButton(oRadioArticolo, 2);
    rv->addWidget(oRadioCategoria);
    rv->addWidget(oRadioArticolo);
    rv->addSpacing(6);
    rv->addWidget(new QLabel(QStringLiteral("File foto"), oRadioFoto));
    oDBEditFoto = new kit::TDBEdit(oRadioFoto, ds, QStringLiteral("FOTO"));
    oDBEditFoto->setObjectName(QStringLiteral("oDBEditFoto"));
    oDBEditFoto->setMaxLength(50);
    rv->addWidget(oDBEditFoto);
    rv->addStretch();
    oImage1 = new QLabel(p);
    oImage1->setObjectName(QStringLiteral("oImage1"));
    oImage1->setFixedSize(200, 150);
    oImage1->setAlignment(Qt::AlignCenter);
    oImage1->setFrameShape(QFrame::StyledPanel);
    oImage1->setToolTip(QStringLiteral("Clic per scegliere la foto, tasto destro per eliminarla"));
    // Popped up by Image1RButtonDown(), which first checks that the card is open for changes.
    oMenuFoto = new QMenu(oImage1);
    oMenuEliminaFoto = oMenuFoto->addAction(QStringLiteral("Elimina la foto"));
    auto* pic = new QHBoxLayout;
    pic->addWidget(oRadioFoto, 1);
    pic->addWidget(oImage1);
    g->addLayout(pic, row, 0, 1, 4);
    ++row;

    auto* cardButtons = new QHBoxLayout;
    cardButtons->addStretch();
    oBtnSalva = new kit::TButton(QStringLiteral("Salva"), p);
    oBtnSalva->setObjectName(QStringLiteral("oBtnSalva"));
    oBtnAnnulla = new kit::TButton(QStringLiteral("Annulla"), p);
    oBtnAnnulla->setObjectName(QStringLiteral("oBtnAnnulla"));
    // Makes "Annulla" the button that Escape presses.
    oBtnAnnulla->setCancel(true);
    oBtnBmp4 = new kit::TButton(QStringLiteral("Stampa"), p);
    oBtnBmp4->setObjectName(QStringLiteral("oBtnBmp4"));
    kit::setCancelControl(oBtnBmp4);  // it leaves the card as "Annulla" does, but Escape is "Annulla"'s
    for (kit::TButton* b : {oBtnSalva, oBtnAnnulla, oBtnBmp4}) {
        b->setMinimumSize(90, 28);
        cardButtons->addWidget(b);
    }
    g->addLayout(cardButtons, row, 0, 1, 4);
    // The empty row below the buttons takes the spare height, so the fields stay together at the
    // top.
    g->setRowStretch(row + 1, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return oGrpScheda;
}

// ---------------------------------------------------------------- opening and moving

bool Magazzino::FormInitialize(QObject*) {
    // Loads what the constructor could only prepare: settings, link, filter and the combo box
    // lists. It ends by filling the card for the first article, because the calls before it may
    // not have shown it with the VAT rates loaded.
    const kit::TIni ini = kit::VelmarisIni();
    lDesignRep = ini.Read(kit::VelmarisKeys::ReportDesign);
    cPathImm = ini.Read(kit::VelmarisKeys::PathImmMagazzino);

    // The movements follow the current article.
    oDbfMagazzi->AddDetail(oDbfMovime, QStringLiteral("CODICE"));
    // Starts the list in code order at its first article.
    oDbfMagazzi->SetOrder(1);
    oDbfMagazzi->GoTop();

    // Starts in list mode, with the card visible but disabled.
    TastiOn();
    // Set before supplierNames() reads the table and left in force, so the seek in supplierCode()
    // also runs with the filter on.
    if (oDbfAnagra->lOpen()) oDbfAnagra->SetFilter(QStringLiteral("TIPO_AN == 'F'"));
    oDBComboBox1->SetItems(supplierNames());
    // New entries do not show the record's value by themselves; the refresh after each SetItems()
    // puts the field back on display.
    oDBComboBox1->refresh();

    // On failure the user is told why and the form goes on with the code list as it stood; a code
    // that is not in it is shown by showRate() with rate 0.
    QString why;
    if (auto iva = masterdata::LoadCodiciIva(&why))
        aCODIVA = *iva;
    else
        kit::MSGALERT(why, {}, this);
    oDBComboBox4->SetItems(QStringList(aCODIVA.codes.begin(), aCODIVA.codes.end()));
    oDBComboBox4->refresh();
    oDBComboBox3->SetItems(column(oDbfCatMer, "CATEGORIA"));
    oDBComboBox3->refresh();

    // Repeated at the end so that the buttons reflect the table after it has been positioned.
    enableListButtons(true);
    DBBrwMagazziChange(oDBBrwMagazzi);
    return true;
}

// Brings the unbound parts of the card (rate, picture, picture source, quantity to order) in line
// with the current article. The bound fields look after themselves.
void Magazzino::DBBrwMagazziChange(QObject*) {
    // During Edit or Insert a move of the list must not overwrite the picture or source the user
    // has just chosen, so only Browse is served.
    if (oDbfMagazzi->state() != kit::DataSetState::Browse) return;
    showRate(oDbfMagazzi->Text(QStringLiteral("IVA")));
    showPicture(oDbfMagazzi->Text(QStringLiteral("FOTO")));
    const long long source = oDbfMagazzi->Num(QStringLiteral("TIPO_FOTO")).toLongLong();
    // Only a stored 1 means the category's picture. A 0, as in a record where the source was never
    // set, counts as the article's own.
    oRadioCategoria->setChecked(source == 1);
    oRadioArticolo->setChecked(source != 1);
    showQuantityToOrder();
}

void Magazzino::DBBrwMagazziDblClick(QObject* sender) { BtnBmp3Click(sender); }

// Green needs a quantity above zero: 0.5 is green, while 0 and -2 are red. A value that is not a
// Decimal reads as zero and is red too.
kit::RowState Magazzino::DBBrwMagazziDrawRow(QObject*, uint32_t recno) {
    const QVariant v = oDbfMagazzi->GetAt(recno, QStringLiteral("QTA_DISP"));
    const auto disp = v.value<xbase::Decimal>();
    return disp > xbase::Decimal() ? kit::RowState::Green : kit::RowState::Red;
}

// Recomputes the unbound field from minimum stock, available, reserved and ordered quantities. It
// is called on each move of the list, for a new article and after the available quantity has been
// left.
void Magazzino::showQuantityToOrder() {
    // The end-of-table test counts only in Browse, where it means there is no article to read. In
    // Edit or Insert the record being typed supplies the numbers.
    if (!oDbfMagazzi->lOpen() || (oDbfMagazzi->state() == kit::DataSetState::Browse && oDbfMagazzi->Eof())) {
        oEditDaOrdinare->setValue(num(xbase::Decimal()));
        return;
    }
    oEditDaOrdinare->setValue(num(QuantityToOrder(
        oDbfMagazzi->Num(QStringLiteral("SCORTA")), oDbfMagazzi->Num(QStringLiteral("QTA_DISP")),
        oDbfMagazzi->Num(QStringLiteral("QTA_PRENO")), oDbfMagazzi->Num(QStringLiteral("ORDINATO")))));
}

// A code missing from the loaded list gives 0 rather than an empty label.
void Magazzino::showRate(const QString& code) {
    oLblAliquota->setText(kit::Transform(aCODIVA.rate(code).value_or(xbase::Decimal()), kit::PIC_ALIQUOTA_INTERA).trimmed());
}

// Takes the path in its stored form and converts it for this workstation before loading. Callers
// pass an empty path when the article has no picture.
void Magazzino::showPicture(const QString& path) {
    kit::ShowPicture(oImage1, kit::StoredFilePath(path));
}

// Returns 2 also when neither button is checked, so the save always receives a valid source.
int Magazzino::chosenPictureSource() const { return oRadioCategoria->isChecked() ? 1 : 2; }

// The sort is case-sensitive by character code: "Zeta" comes before "alfa".
QStringList Magazzino::supplierNames() {
    QStringList names = column(oDbfAnagra, "RAGSOC_AN");
    names.sort();
    return names;
}

// Turns the supplier's name on the card into a partner code. Three outcomes must be kept apart: no
// value means the stored code is to be left alone, 0 means no supplier, and another number is the
// code found.
std::optional<long long> Magazzino::supplierCode(const QString& name) {
    // A partner table that is not open knows no supplier: keep the stored code.
    if (!oDbfAnagra->lOpen()) return std::nullopt;
    // A blank name is a deliberate choice of no supplier, so it gives 0 and not the empty result.
    if (kit::TrimRight(name).isEmpty()) return 0;
    const QString key = kit::FieldKey(oDbfAnagra, QStringLiteral("RAGSOC_AN"), name);
    if (key.isEmpty()) return 0;  // no partner has a name that long
    // Seek moves the partner table, so its position is saved here and restored on both the found
    // and the not found path.
    const kit::DataSetSnapshot s = oDbfAnagra->SaveState();
    long long code = 0;
    if (oDbfAnagra->Seek(key))
        code = oDbfAnagra->Num(QStringLiteral("CODICE_AN")).toLongLong();
    oDbfAnagra->RestoreState(s);
    return code;
}

// ---------------------------------------------------------------- list mode and card mode

void Magazzino::enableListButtons(bool on) {
    oBtnBmp1->setEnabled(on);
    const bool any = on && oDbfMagazzi->lOpen() && !oDbfMagazzi->IsEmpty();
    oBtnBmp2->setEnabled(any);
    oBtnBmp3->setEnabled(any);
    oBtnStampa->setEnabled(any);
    // Overrides the first line, since nothing can be added to a table that is not open.
    if (!oDbfMagazzi->lOpen()) oBtnBmp1->setEnabled(false);
}

// Switches to card mode. The list is locked because leaving the current record in the middle of a
// change would pull it from under the card.
void Magazzino::TastiOff() {
    oDBBrwMagazzi->setEnabled(false);
    oBtnBmp1->setEnabled(false);
    oBtnBmp2->setEnabled(false);
    oBtnBmp3->setEnabled(false);
    oBtnStampa->setEnabled(false);
    oCheckbox1->setEnabled(false);
    oGrpScheda->setEnabled(true);
    // Off until the card has something that may be saved: BtnBmp3Click() turns it on at once, a
    // new article waits for its code.
    oBtnSalva->setEnabled(false);
}

void Magazzino::TastiOn() {
    oDBBrwMagazzi->setEnabled(true);
    enableListButtons(true);
    oCheckbox1->setEnabled(true);
    // Disabling the group disables its children but keeps their own settings, so the code field
    // and the print button must be set each time the card opens.
    oGrpScheda->setEnabled(false);
}

// The common way back from the card, after a save, a cancel or a failed start. The dataset should
// already be in Browse, otherwise the refresh of the card returns without doing anything.
void Magazzino::listMode() {
    // Cleared first, so that the handlers of the code field no longer treat its changes as the
    // typing of a new code.
    lNuovo = false;
    TastiOn();
    DBBrwMagazziChange(oDBBrwMagazzi);
    // Comes last because a disabled list cannot take the focus.
    oDBBrwMagazzi->setFocus();
}

// ---------------------------------------------------------------- new, change, save, cancel, delete

void Magazzino::BtnBmp1Click(QObject*) {
    if (!oDbfMagazzi->lOpen()) return;
    // Steers the code field: it searches as it is typed, is checked for duplicates on leaving, and
    // decides when "Salva" is enabled.
    lNuovo = true;
    TastiOff();
    // A new article has no stored record to print; BtnBmp4Click() accepts only the Edit state.
    oBtnBmp4->setEnabled(false);
    // If the record cannot be added, listMode() undoes the locking above and clears the flag.
    if (!oDbfMagazzi->AddNew()) {
        listMode();
        return;
    }
    // A new article starts from zero quantities, so the save does not compare it with the article
    // opened before.
    opened_ = Quantities{};
    oRadioArticolo->setChecked(true);
    showPicture({});
    showQuantityToOrder();
    // An earlier "Modifica" leaves the code field disabled, and a disabled field would refuse the
    // focus.
    oDBEdit1->setEnabled(true);
    oDBEdit1->setFocus();
}

void Magazzino::BtnBmp3Click(QObject*) {
    // Needed here as well as on the button, because a double click on the list also arrives here.
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->IsEmpty() || oDbfMagazzi->Eof()) return;
    if (oDbfMagazzi->state() != kit::DataSetState::Browse) return;
    TastiOff();
    oBtnSalva->setEnabled(true);
    // Allowed for a stored article, though printing discards what has been typed.
    oBtnBmp4->setEnabled(true);
    oDBEdit1->setEnabled(false);  // an article's code is never changed
    // Edit() can refuse the record; the form then returns to the list as if the card had not been
    // opened.
    if (!oDbfMagazzi->Edit()) {
        listMode();
        return;
    }
    // Taken after Edit() has succeeded and before the user can type, so it holds the record's
    // values at the start of the change. SaveArticleCard() receives it beside the typed record to
    // tell what changed.
    opened_ = Quantities{oDbfMagazzi->Num(QStringLiteral("QTA_DISP")), oDbfMagazzi->Num(QStringLiteral("QTA_PRENO")),
                         oDbfMagazzi->Num(QStringLiteral("QTA_ASSEG")), oDbfMagazzi->Num(QStringLiteral("ORDINATO")),
                         oDbfMagazzi->Num(QStringLiteral("VALORE")),    oDbfMagazzi->Num(QStringLiteral("PREZZO_A"))};
    // The first field that can be changed, as the code is disabled.
    oDBEdit2->setFocus();
}

// Hands the typed record to SaveArticleCard() and reads the outcome from two things: its result
// and the state the dataset is left in. A failure still in Edit or Insert keeps the card open; a
// failure in Browse means the article was stored but not its quantity.
void Magazzino::BtnSalvaClick(QObject*) {
    if (oDbfMagazzi->state() == kit::DataSetState::Browse) return;
    // Looked up before the save because the card holds the supplier by name only.
    const std::optional<long long> fornCod = supplierCode(oDbfMagazzi->Text(QStringLiteral("FORNITO")));
    const StockResult r = SaveArticleCard(*oDbfMagazzi, oDbfMovime, opened_, chosenPictureSource(), fornCod);
    // Refused: the card stays as typed, to try again or cancel.
    if (!r && oDbfMagazzi->state() != kit::DataSetState::Browse) return;
    // Reached only when the record has left the card, so a retry of the save is not possible and
    // the user is sent back to the card for the quantity.
    if (!r)
        kit::MSGALERT(QStringLiteral("L'articolo è stato registrato senza la quantità disponibile: "
                                     "modificarla dalla scheda"),
                      {}, this);
    listMode();
}

void Magazzino::BtnAnnullaClick(QObject*) {
    // Cancelled before the filter is touched: changing the filter moves the list, which must not
    // happen with a record open. BtnBmp4Click() also comes through here when its own cancel has
    // been done.
    oDbfMagazzi->Cancel();
    oCheckbox1->setChecked(false);
    oDBBrwMagazzi->setFilterBar(false);
    // Removes the code that DBEdit1Change() wrote as filter text while a new article was typed.
    oDBBrwMagazzi->setFilterText(0, QString());
    // Hiding the bar does not lift a filter already applied. If the dataset still holds one, the
    // bar is applied again without the code, so that filter does not stay on the list.
    if (!oDbfMagazzi->BarFilter().text.empty()) oDBBrwMagazzi->applyFilterBar();
    listMode();
}

// Deletes the article under the list's cursor, and only after a yes.
void Magazzino::BtnBmp2Click(QObject*) {
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare l'articolo selezionato?"), {}, this)) return;
    oDbfMagazzi->Delete();
    oDBBrwMagazzi->Refresh();
    // Deleting the last article leaves nothing to change or print, so the buttons are worked out
    // again.
    enableListButtons(true);
    // The card must stop showing the rate, picture and quantity of the deleted article.
    DBBrwMagazziChange(oDBBrwMagazzi);
}

// ---------------------------------------------------------------- fields of the card

void Magazzino::DBEdit1Change(QObject*) {
    // Outside a new article the field changes because the list moves, which must not alter the
    // filter.
    if (!lNuovo) return;
    const QString code = oDBEdit1->text();
    // The typed code is also a search: with the filter bar shown, the list narrows to similar
    // codes while the user types.
    oDBBrwMagazzi->setFilterText(0, code);
    if (oDBBrwMagazzi->filterBar()) {
        // Into the new record first: the list moving shows the card again.
        oDBEdit1->commit();
        oDBBrwMagazzi->applyFilterBar();
    }
    // Enabled from the first character that is not blank. Whether the code is already in use is
    // checked in DBEdit1Exit().
    oBtnSalva->setEnabled(!code.trimmed().isEmpty());
}

// Returns false only for a code already in use, so the field can be corrected. An empty code lets
// the user leave, for example towards "Annulla", but keeps "Salva" disabled.
bool Magazzino::DBEdit1Exit(QObject*) {
    if (!lNuovo) return true;
    const QString code = oDBEdit1->text().trimmed();
    if (code.isEmpty()) {
        oBtnSalva->setEnabled(false);
        return true;
    }
    if (ArticleExists(*oDbfMagazzi, code)) {
        kit::MSGALERT(QStringLiteral("Codice già esistente"), {}, this);
        return false;
    }
    oBtnSalva->setEnabled(true);
    return true;
}

// Remembers the quantity at entry for the comparison in DBEdit4Exit(), and keeps "Salva" off while
// the field is being typed in.
void Magazzino::DBEdit4Enter(QObject*) {
    kit::ProcessValues::set(QStringLiteral("NCAMBIA_DISP"), oDBEdit4->Value());
    oBtnSalva->setEnabled(false);
}

// Announces a change of the available quantity: entered at 10 and left at 12 gives the message for
// an increase, left at 7 the one for a decrease, and left at 10 none.
bool Magazzino::DBEdit4Exit(QObject*) {
    const auto v = oDBEdit4->Value().value<xbase::Decimal>();
    const auto before = kit::ProcessValues::get(QStringLiteral("NCAMBIA_DISP")).value<xbase::Decimal>();
    // The movement itself is written when the card is saved.
    if (v > before)
        kit::MSGINFO(QStringLiteral("E' stata aumentata la disponibilità il movimento verrà registrato"), {}, this);
    else if (v < before)
        kit::MSGINFO(QStringLiteral("E' stata diminuita la disponibilità il movimento verrà registrato"), {}, this);
    // The new quantity becomes the one to compare with, so the same change is not announced twice.
    kit::ProcessValues::set(QStringLiteral("NCAMBIA_DISP"), num(v));
    showQuantityToOrder();
    // Undoes the lock set on entry. A stored article can always be saved again; a new one still
    // needs its code.
    oBtnSalva->setEnabled(!lNuovo || !oDBEdit1->text().trimmed().isEmpty());
    return true;
}

// Choosing a category copies its print position into the article and, if the category's picture is
// in use, its picture too.
void Magazzino::DBComboBox3Change(QObject*) {
    const kit::DataSetState st = oDbfMagazzi->state();
    // Browsing also changes the combo box; writing fields then would alter an article nobody is
    // editing.
    if (st != kit::DataSetState::Edit && st != kit::DataSetState::Insert) return;
    const QString chosen = oDBComboBox3->currentText();
    // Refreshing the card shows the field's own value: nothing was chosen.
    if (kit::TrimRight(chosen) == oDbfMagazzi->Text(QStringLiteral("CATEGORIA"))) return;
    // An empty choice leaves the print position and the picture as they are.
    if (!oDbfCatMer->lOpen() || kit::TrimRight(chosen).isEmpty()) return;
    const QString key = kit::FieldKey(oDbfCatMer, QStringLiteral("CATEGORIA"), chosen);
    // An empty key means the text cannot be a category of this table, so there is nothing to look
    // up.
    if (key.isEmpty()) return;
    // Limits the table to the chosen category and stands on its first record, or at the end if
    // there is none, which is what the next test reads.
    oDbfCatMer->SetScope(key);
    if (!oDbfCatMer->Eof()) {
        oDbfMagazzi->Put(QStringLiteral("ORD_DI_STA"), num(oDbfCatMer->Num(QStringLiteral("ORD_DI_IMP"))));
        // With "Articolo" selected the article keeps its own picture, whatever the category holds.
        if (oRadioCategoria->isChecked()) {
            const QString foto = oDbfCatMer->Text(QStringLiteral("FOTO"));
            oDbfMagazzi->Put(QStringLiteral("FOTO"), foto);
            showPicture(foto);
        }
    }
    // Lifted whether or not a record was found; otherwise the next lookup would start inside the
    // old limits.
    oDbfCatMer->ClearScope();
}

// Reads the combo box rather than the field, so the rate follows the choice at once.
void Magazzino::DBComboBox4Change(QObject*) { showRate(oDBComboBox4->currentText()); }

// ---------------------------------------------------------------- the picture

void Magazzino::Image1Click(QObject*, int, int) {
    const kit::DataSetState st = oDbfMagazzi->state();
    if (st != kit::DataSetState::Edit && st != kit::DataSetState::Insert) return;
    const QString chosen = kit::GetOpenFileName(this, QStringLiteral("Seleziona immagine"), cPathImm,
                                                QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.png *.gif)"));
    // An empty name means the dialog was cancelled, and the present picture stays.
    if (chosen.isEmpty()) return;
    // Stored as every picture path is: without its drive letter.
    const std::optional<QString> stored = kit::PicturePathFor(oDbfMagazzi, QStringLiteral("FOTO"), chosen, this);
    // No value means the path was not accepted for the FOTO field, so neither the field nor the
    // image changes.
    if (!stored) return;
    oDbfMagazzi->Put(QStringLiteral("FOTO"), *stored);
    showPicture(*stored);
}

void Magazzino::Image1RButtonDown(QObject*, int x, int y) {
    const kit::DataSetState st = oDbfMagazzi->state();
    if (st != kit::DataSetState::Edit && st != kit::DataSetState::Insert) return;
    // The click arrives in coordinates of the image, while a popup menu needs those of the screen.
    oMenuFoto->popup(oImage1->mapToGlobal(QPoint(x, y)));
}

// Empties the field and the image; the picture file itself is left on disk.
void Magazzino::MenuEliminaFotoClick(QObject*) {
    const kit::DataSetState st = oDbfMagazzi->state();
    if (st != kit::DataSetState::Edit && st != kit::DataSetState::Insert) return;
    oDbfMagazzi->Put(QStringLiteral("FOTO"), QString());
    showPicture({});
}

void Magazzino::Checkbox1Change(QObject*) {
    oDBBrwMagazzi->switchFilterBar(oCheckbox1->isChecked());
}

// ---------------------------------------------------------------- prints

void Magazzino::StampaMagaz(int nOrder) {
    if (!oDbfMagazzi->lOpen()) return;
    // The order stays selected after the print, so the list is then sorted the same way.
    oDbfMagazzi->SetOrder(nOrder);
    // Keeps a change or a deletion from starting while the report reads the same dataset.
    oBtnBmp1->setEnabled(false);
    oBtnBmp2->setEnabled(false);
    oBtnBmp3->setEnabled(false);
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("Magazzino1"), QStringLiteral("Magazzino"));
    // Comes from the settings read in FormInitialize() and is passed on with each of the form's
    // reports.
    p.design = lDesignRep;
    common::PrintReport(p);
    oDBBrwMagazzi->setEnabled(true);
    enableListButtons(true);
    // The report has used the dataset, so the list is set back to its first article.
    oDbfMagazzi->GoTop();
    oDBBrwMagazzi->setFocus();
}

void Magazzino::MenuStampaItem1Click(QObject*) { StampaMagaz(1); }
void Magazzino::MenuStampaItem2Click(QObject*) { StampaMagaz(2); }

// Recomputes the inventory value of each article that has a purchase price, then prints the
// inventory. The valuation is stored before the question about missing prices, so answering no
// cancels the print and not the new values.
void Magazzino::MenuStampaItem3Click(QObject*) {
    if (!oDbfMagazzi->lOpen()) return;
    oBtnBmp1->setEnabled(false);
    oBtnBmp2->setEnabled(false);
    oBtnBmp3->setEnabled(false);
    oDBBrwMagazzi->setEnabled(false);
    oGrpElabora->show();
    // Shared by the two ways out, the declined question and the finished print, so that neither
    // leaves the list locked.
    auto restore = [this] {
        oGrpElabora->hide();
        oDBBrwMagazzi->setEnabled(true);
        enableListButtons(true);
        oDbfMagazzi->GoTop();
        oDBBrwMagazzi->setFocus();
    };

    oProgress1->setRange(0, static_cast<int>(oDbfMagazzi->RecCount()));
    oProgress1->setValue(0);
    long long missing = 0;
    int position = 0;
    // The loop walks through the whole list; the snapshot brings back the article that was current
    // before it.
    const kit::DataSetSnapshot s = oDbfMagazzi->SaveState();
    for (oDbfMagazzi->GoTop(); !oDbfMagazzi->Eof(); oDbfMagazzi->Skip()) {
        oProgress1->setValue(++position);
        // Lets the progress bar repaint every 64 articles. User input is held back, since a click
        // handled here could move or change the dataset in the middle of the loop.
        if (position % 64 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Without a purchase price there is nothing to value by. These articles are counted for
        // the question below.
        if (oDbfMagazzi->Num(QStringLiteral("PREZZO_A")).isZero()) {
            ++missing;  // keeps its stored value
            continue;
        }
        // A refused lock leaves this one as it was; the others go on.
        ChangeStock(*oDbfMagazzi, oDbfMovime, StockMove::InventoryValuation(oDbfMagazzi->Text(QStringLiteral("CODICE"))));
    }
    oDbfMagazzi->RestoreState(s);
    oDBBrwMagazzi->Refresh();

    // Asked only if at least one price is missing: with three such articles the text begins with
    // the 3 right-aligned in ten characters.
    if (missing > 0 &&
        !kit::MSGYESNO(counted(missing) + QStringLiteral(" Articoli sono senza Prezzo acquisto! Vuoi stampare ?"), {},
                       this)) {
        restore();
        return;
    }
    oGrpElabora->hide();
    // The inventory is printed by code, whatever order an earlier print selected.
    oDbfMagazzi->SetOrder(1);
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("Inventario1"), QStringLiteral("Inventario"));
    p.design = lDesignRep;
    common::PrintReport(p);
    restore();
}

// Prints the open card with the article's purchases and sales. The steps depend on each other:
// cancel the changes, compute the statistics from the stored article, print, then return to the
// list.
void Magazzino::BtnBmp4Click(QObject*) {
    if (oDbfMagazzi->state() != kit::DataSetState::Edit) return;
    oDBBrwMagazzi->setEnabled(false);
    oGrpAcquisti->show();
    // The card's unsaved changes are discarded, as "Annulla" does; the
    // card prints the article as stored.
    oDbfMagazzi->Cancel();
    // Must come before the report, which is meant to find the fresh statistics record.
    Acquisti();
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("SchedaMagazzino1"), QStringLiteral("SchedaMag"));
    p.design = lDesignRep;
    common::PrintReport(p);
    oGrpAcquisti->hide();
    // Returns to the list by the route of "Annulla", which also clears the filter bar.
    BtnAnnullaClick(oBtnBmp4);
}

// Sums the current article's movements of the last 365 days, by month and in total, and writes
// them as the single record of the consumption table.
void Magazzino::Acquisti() {
    if (!oDbfConsumo->lOpen()) return;  // held by another workstation: no statistics record
    static const char* const kMonths[12] = {"GEN", "FEB", "MAR", "APR", "MAG", "GIU",
                                            "LUG", "AGO", "SET", "OTT", "NOV", "DIC"};
    // Removes the record of the article printed before, so the table never holds two.
    oDbfConsumo->Zap();
    std::array<xbase::Decimal, 12> acq{}, ven{};
    xbase::Decimal qtyAcq, qtyVen, amtAcq, amtVen;
    long long found = 0, chosen = 0;
    const QDate today = QDate::currentDate();
    // Both ends count: seen from 10 March of a year that follows no leap day in between, a
    // movement of 10 March a year earlier is still included and one of 9 March is not.
    const QDate from = today.addDays(-365);
    if (oDbfMovime->lOpen()) {
        // The movements follow the current article, so this loop meets only its own records. The
        // position is restored afterwards.
        const kit::DataSetSnapshot s = oDbfMovime->SaveState();
        for (oDbfMovime->GoTop(); !oDbfMovime->Eof(); oDbfMovime->Skip()) {
            const QDate d = oDbfMovime->Date(QStringLiteral("DATA_SC"));
            oLblAcquisti1->setText(QStringLiteral("Data attuale : ") + kit::FormatDate(today) +
                                   QStringLiteral(" Trovati: ") + counted(found));
            oLblAcquisti2->setText(QStringLiteral("Data in esame: ") + kit::FormatDate(d) +
                                   QStringLiteral("  Scelti: ") + counted(chosen));
            // `found` counts each movement read, `chosen` only those that pass the next test. The
            // labels above show both as they were before the current record.
            ++found;
            const xbase::Decimal q = oDbfMovime->Num(QStringLiteral("QTA_SC"));
            // The validity test also protects the index below: an invalid date has month 0, which
            // would fall outside the twelve slots. Movements with zero or negative quantity are
            // left out of quantities and amounts alike.
            if (!d.isValid() || d < from || !(q > xbase::Decimal())) continue;
            ++chosen;
            // January is slot 0 and December slot 11. The year plays no part, so days of the same
            // month at the two ends of the period add up in one slot.
            const auto m = static_cast<size_t>(d.month() - 1);
            // Price times quantity: 4 pieces at 2.50 add 10.00 to the total.
            const xbase::Decimal amount = oDbfMovime->Num(QStringLiteral("PREZZO")) * q;
            // "A" marks a purchase; a movement of another type is summed with the sales.
            if (oDbfMovime->Text(QStringLiteral("TIPO_MOV")) == QLatin1String("A")) {
                acq[m] += q;
                qtyAcq += q;
                amtAcq += amount;
            } else {
                ven[m] += q;
                qtyVen += q;
                amtVen += amount;
            }
        }
        oDbfMovime->RestoreState(s);
    }
    // If no record can be added, the table simply stays empty.
    if (!oDbfConsumo->AddNew()) return;
    oDbfConsumo->Put(QStringLiteral("CODICE"), oDbfMagazzi->Text(QStringLiteral("CODICE")));
    oDbfConsumo->Put(QStringLiteral("DESCRI"), oDbfMagazzi->Text(QStringLiteral("DESCRI")));
    // Builds the field names from the month list, GEN_ACQ and GEN_VEN up to DIC_ACQ and DIC_VEN,
    // so kMonths must keep calendar order to match the slots.
    for (size_t m = 0; m < 12; ++m) {
        oDbfConsumo->Put(QString::fromLatin1(kMonths[m]) + QStringLiteral("_ACQ"), num(acq[m]));
        oDbfConsumo->Put(QString::fromLatin1(kMonths[m]) + QStringLiteral("_VEN"), num(ven[m]));
    }
    oDbfConsumo->Put(QStringLiteral("QTA_ACQ"), num(qtyAcq));
    oDbfConsumo->Put(QStringLiteral("QTA_VEN"), num(qtyVen));
    oDbfConsumo->Put(QStringLiteral("TOT_ACQ"), num(amtAcq));
    oDbfConsumo->Put(QStringLiteral("TOT_VEN"), num(amtVen));
    // A division by zero gives 0.
    oDbfConsumo->Put(QStringLiteral("PREZZO_A"), num(amtAcq / qtyAcq));
    // Like the purchase price before it, an average weighted by quantity: 10 pieces at 2 and 30 at
    // 4 give 140 / 40 = 3.50, not 3.
    oDbfConsumo->Put(QStringLiteral("PREZZO_V"), num(amtVen / qtyVen));
    // If the record cannot be written it is dropped, so the dataset is not left in the middle of
    // an insertion.
    if (!oDbfConsumo->Update()) oDbfConsumo->Cancel();
}

}  // namespace warehouse
