/*
 * Builds the form that loads or unloads one article at a time: a list of articles, a read-only
 * card of the current one, and two entry groups of which one at most is shown. A double click on
 * the list disables it, remembers the article's code and shows the group for the chosen operation.
 * Its Save button passes the quantity, the date and, for an unload, the recipient to
 * AcquistoSenzaOrdine or ScaricoADestinatario, which do the writing. A recipient counts only when
 * the typed name belongs to exactly one partner record, so that name is resolved again at each
 * step up to the save. Success and cancel both end in backToList, which hides the groups and
 * enables the list again.
 */
#include "warehouse/vendacqu.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "warehouse/caricoscarico.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace warehouse {

namespace {

// Picture of both quantity fields: up to eight digits, no decimals.
const QString kWhole = QStringLiteral("99999999");
const QString kNotAllowed = QStringLiteral("Valore non ammesso");
// Shown at opening and again when an unload is chosen, since either can find the partner list
// empty.
const QString kNoPartners = QStringLiteral("Anagrafe clienti/fornitori vuota");

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

// The order matters: the data sets get their handlers and are created first, the controls are
// bound to them next, and the events are connected last, so that filling the controls here runs
// none of this form's handlers.
VendAcqu::VendAcqu(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("VendAcqu"));
    setWindowTitle(QStringLiteral("Gestione Carico Scarico"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // --- data: the articles, partners and movements from Dati, the document rows from Ddt
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfAnagra = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfMovime = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("MOVIME.DBF"));
    oDbfRigheDdt = new kit::TDbfDataSet(this, oNtxDdt, QStringLiteral("RigheDdt.dbf"));
    // A table that does not open gets no orders and the form goes on without it; this is why later
    // methods test lOpen() before they read.
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("CODICE"));
        d->CreateOrder(QStringLiteral("DESCRI"));
    };
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("RAGSOC_AN"));
    };
    // No order is created, because this form never searches the movements: it only hands the data
    // set to the load and the unload.
    oDbfMovime->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        kit::OpenOrWarn(d, this);
    };
    // Used by the unload alone, which receives it together with the articles and the movements.
    oDbfRigheDdt->OnCreate = [this](kit::TDbfDataSet* d) {
        d->lKeyExact = true;
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE_DE"));
    };
    // All four OnCreate handlers must be assigned before this loop, which is where the data sets
    // are created.
    for (kit::TDbfDataSet* d : {oDbfMagazzi, oDbfAnagra, oDbfMovime, oDbfRigheDdt}) {
        d->setAlertParent(this);
        d->create();
    }
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfAnagra->setObjectName(QStringLiteral("oDbfAnagra"));
    oDbfMovime->setObjectName(QStringLiteral("oDbfMovime"));
    oDbfRigheDdt->setObjectName(QStringLiteral("oDbfRigheDdt"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);

    // --- the article list
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    root->addWidget(oCheckbox1);

    oDBBrwMagazzi = new kit::TDBBrowse(this);
    oDBBrwMagazzi->setObjectName(QStringLiteral("oDBBrwMagazzi"));
    oDBBrwMagazzi->verticalHeader()->show();  // the record selector
    oDBBrwMagazzi->verticalHeader()->setFixedWidth(14);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Codice\nArticolo"), QStringLiteral("CODICE"), {}, 130);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Descrizione\nArticolo"), QStringLiteral("DESCRI"), {}, 360);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Categoria"), QStringLiteral("CATEGORIA"), {}, 190);
    oDBBrwMagazzi->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {}, 230);
    // The colour is asked for by record number, because the rows being painted are mostly not the
    // current record.
    oDBBrwMagazzi->setRowState([this](uint32_t recno) { return DBBrwMagazziDrawRow(oDBBrwMagazzi, recno); });
    oDBBrwMagazzi->setToolTip(QStringLiteral("Per movimentare l'articolo fare doppio click sulla riga"));
    oDBBrwMagazzi->setDataSet(oDbfMagazzi);
    root->addWidget(oDBBrwMagazzi, 1);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(10);
    root->addLayout(lower);

    // --- "Scheda prodotto": the current article, never editable here
    oGrpScheda = new QGroupBox(QStringLiteral("Scheda prodotto"), this);
    oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
    auto* card = new QGridLayout(oGrpScheda);
    card->setHorizontalSpacing(6);
    card->setVerticalSpacing(3);
    // Makes one field of the card: an empty picture gives a plain edit, any other a masked one.
    // The cast gives the conditional the type TEdit*, to which the masked edit's pointer converts.
    auto field = [&](const QString& f, const QString& picture, const char* name) {
        kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(oGrpScheda, oDbfMagazzi, f))
                                          : new kit::TDBMaskEdit(oGrpScheda, oDbfMagazzi, f, picture);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlwaysReadOnly(true);
        return e;
    };
    oDBEditCodice = field(QStringLiteral("CODICE"), {}, "oDBEditCodice");
    oDBEditPosizione = field(QStringLiteral("POSIZIONE"), {}, "oDBEditPosizione");
    oDBEditCodiceFo = field(QStringLiteral("CODICE_FO"), {}, "oDBEditCodiceFo");
    oDBEditDescri = field(QStringLiteral("DESCRI"), {}, "oDBEditDescri");
    oDBMemoDescriEst = new kit::TDBMemo(oGrpScheda, oDbfMagazzi, QStringLiteral("DESCRI_EST"));
    oDBMemoDescriEst->setObjectName(QStringLiteral("oDBMemoDescriEst"));
    oDBMemoDescriEst->setAlwaysReadOnly(true);
    oDBMemoDescriEst->setFixedHeight(54);
    oDBEditPrezzoL = field(QStringLiteral("PREZZO_L"), kit::PIC_PREZZO, "oDBEditPrezzoL");
    oDBEditPrezzoA = field(QStringLiteral("PREZZO_A"), kit::PIC_PREZZO, "oDBEditPrezzoA");
    oDBEditQtaDisp = field(QStringLiteral("QTA_DISP"), kit::PIC_QTA, "oDBEditQtaDisp");
    oImage1 = new QLabel(oGrpScheda);
    oImage1->setObjectName(QStringLiteral("oImage1"));
    oImage1->setFixedSize(150, 112);
    oImage1->setAlignment(Qt::AlignCenter);
    oImage1->setFrameShape(QFrame::StyledPanel);
    card->addWidget(label(QStringLiteral("Codice Articolo Interno"), oGrpScheda), 0, 0);
    card->addWidget(oDBEditCodice, 0, 1);
    card->addWidget(label(QStringLiteral("Posizione"), oGrpScheda), 0, 2);
    card->addWidget(oDBEditPosizione, 0, 3);
    card->addWidget(label(QStringLiteral("Codice articolo fornitore"), oGrpScheda), 1, 0);
    card->addWidget(oDBEditCodiceFo, 1, 1);
    card->addWidget(label(QStringLiteral("Descrizione Articolo"), oGrpScheda), 2, 0);
    card->addWidget(oDBEditDescri, 2, 1, 1, 3);
    card->addWidget(label(QStringLiteral("Descrizione estesa"), oGrpScheda), 3, 0, Qt::AlignRight | Qt::AlignTop);
    card->addWidget(oDBMemoDescriEst, 3, 1, 1, 3);
    card->addWidget(label(QStringLiteral("Prezzo Listino"), oGrpScheda), 4, 0);
    card->addWidget(oDBEditPrezzoL, 4, 1);
    card->addWidget(label(QStringLiteral("Prezzo Acquisto"), oGrpScheda), 5, 0);
    card->addWidget(oDBEditPrezzoA, 5, 1);
    card->addWidget(label(QStringLiteral("Q.tà disponibile"), oGrpScheda), 6, 0);
    card->addWidget(oDBEditQtaDisp, 6, 1);
    card->addWidget(oImage1, 4, 2, 3, 2, Qt::AlignCenter);
    card->setColumnStretch(1, 1);
    card->setColumnStretch(3, 1);
    lower->addWidget(oGrpScheda, 1);

    // --- the two operation groups, hidden until an operation is chosen
    // A fixed column, so that the card keeps its width whichever group shows.
    auto* opsBox = new QWidget(this);
    opsBox->setFixedWidth(340);
    auto* ops = new QVBoxLayout(opsBox);
    ops->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(opsBox);
    // Creates a group's two buttons and stores them in the members passed by reference. The row
    // goes below what the grid already holds, so call it after the fields are added: the load
    // group fills rows 0 and 1 and gets its buttons in row 2, the unload group fills 0 to 2 and
    // gets them in row 3.
    auto buttonRow = [&](QGroupBox* g, QGridLayout* grid, kit::TButton*& save, kit::TButton*& cancel,
                         const char* saveName, const char* cancelName) {
        save = new kit::TButton(QStringLiteral("Salva"), g);
        save->setObjectName(QString::fromLatin1(saveName));
        cancel = new kit::TButton(QStringLiteral("Annulla"), g);
        cancel->setObjectName(QString::fromLatin1(cancelName));
        cancel->setCancel(true);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(save);
        row->addWidget(cancel);
        grid->addLayout(row, grid->rowCount(), 0, 1, 2);
    };

    oGrpCarico = new QGroupBox(QStringLiteral("Inserimento carico"), opsBox);
    oGrpCarico->setObjectName(QStringLiteral("oGrpCarico"));
    auto* gc = new QGridLayout(oGrpCarico);
    oMaskEdit1 = new kit::TMaskEdit(oGrpCarico, kWhole);
    oMaskEdit1->setObjectName(QStringLiteral("oMaskEdit1"));
    oDateEdit1 = new kit::TDateEdit(oGrpCarico);
    oDateEdit1->setObjectName(QStringLiteral("oDateEdit1"));
    gc->addWidget(label(QStringLiteral("Q.tà acquistata : "), oGrpCarico), 0, 0);
    gc->addWidget(oMaskEdit1, 0, 1);
    gc->addWidget(label(QStringLiteral("Data acquisto :"), oGrpCarico), 1, 0);
    gc->addWidget(oDateEdit1, 1, 1);
    // Mind the suffixes: oBtnAnnullaV cancels this load group, while oBtnAnnuallaA cancels the
    // unload group.
    buttonRow(oGrpCarico, gc, oBtnSalvaA, oBtnAnnullaV, "oBtnSalvaA", "oBtnAnnullaV");
    ops->addWidget(oGrpCarico);

    oGrpScarico = new QGroupBox(QStringLiteral("Inserimento scarico"), opsBox);
    oGrpScarico->setObjectName(QStringLiteral("oGrpScarico"));
    auto* gs = new QGridLayout(oGrpScarico);
    oCombobox1 = new kit::TComboBox(oGrpScarico);
    oCombobox1->setObjectName(QStringLiteral("oCombobox1"));
    oCombobox1->setEditable(true);
    // Without NoInsert, pressing Enter would add the typed text to the list, and a name no partner
    // has would look like a choice.
    oCombobox1->setInsertPolicy(QComboBox::NoInsert);
    oCombobox1->setMinimumWidth(230);
    oMaskEdit2 = new kit::TMaskEdit(oGrpScarico, kWhole);
    oMaskEdit2->setObjectName(QStringLiteral("oMaskEdit2"));
    oDateEdit2 = new kit::TDateEdit(oGrpScarico);
    oDateEdit2->setObjectName(QStringLiteral("oDateEdit2"));
    gs->addWidget(label(QStringLiteral("Destinatario :"), oGrpScarico), 0, 0);
    gs->addWidget(oCombobox1, 0, 1);
    gs->addWidget(label(QStringLiteral("Quantità :"), oGrpScarico), 1, 0);
    gs->addWidget(oMaskEdit2, 1, 1);
    gs->addWidget(label(QStringLiteral("Data :"), oGrpScarico), 2, 0);
    gs->addWidget(oDateEdit2, 2, 1);
    buttonRow(oGrpScarico, gs, oBtnSalvaV, oBtnAnnuallaA, "oBtnSalvaV", "oBtnAnnuallaA");
    ops->addWidget(oGrpScarico);
    ops->addStretch();

    oBtnEsci = new kit::TButton(QStringLiteral("&Esci"), opsBox);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    oBtnEsci->setCancel(true);
    // No click handler is bound to this button; the modal result is all it is given.
    oBtnEsci->nModalResult = kit::mrOk;
    ops->addWidget(oBtnEsci, 0, Qt::AlignRight);

    // The dates are set once, here. Choosing an operation resets its quantity but not its date, so
    // a date the user picked stays for the next operation while the form lives.
    oDateEdit1->setValue(QDate::currentDate());
    oDateEdit2->setValue(QDate::currentDate());

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    // Tied to the data set rather than to the grid, so the picture follows the current record
    // whatever moved it.
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] { DBBrwMagazziChange(oDBBrwMagazzi); });
    connect(oDBBrwMagazzi, &QTableView::doubleClicked, this, [this] { DBBrwMagazziDblClick(oDBBrwMagazzi); });
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    KIT_BIND(oMaskEdit1, OnExit, MaskEdit1Exit);
    KIT_BIND(oBtnSalvaA, OnClick, BtnSalvaAClick);
    KIT_BIND(oBtnAnnullaV, OnClick, BtnAnnullaVClick);
    KIT_BIND(oCombobox1, OnExit, Combobox1Exit);
    // Fires for typed text as well as for a selection, so the Save button is judged again at every
    // keystroke; the exit handler adds the message.
    connect(oCombobox1, &QComboBox::editTextChanged, this, [this] { Combobox1Change(oCombobox1); });
    KIT_BIND(oMaskEdit2, OnExit, MaskEdit2Exit);
    KIT_BIND(oBtnSalvaV, OnClick, BtnSalvaVClick);
    KIT_BIND(oBtnAnnuallaA, OnClick, BtnAnnuallaAClick);
}

VendAcqu::~VendAcqu() = default;

// ---------------------------------------------------------------- opening

bool VendAcqu::FormInitialize(QObject*) {
    setWindowTitle(windowTitle() + QStringLiteral(" - Operatore : ") + common::COPERATORE());
    // Disabling the group box disables all its children, so the card's fields cannot take the
    // focus.
    oGrpScheda->setEnabled(false);
    oGrpCarico->hide();
    oGrpScarico->hide();
    resize(1000, 690);  // brought within the screen when shown
    kit::CentreOnScreen(this);
    if (oDbfMagazzi->lOpen()) {
        oDbfMagazzi->SetOrder(QStringLiteral("CODICE"));
        oDbfMagazzi->GoTop();
    }
    // Called outright, so that the picture is also set when the articles are closed and no record
    // change will come.
    DBBrwMagazziChange(oDBBrwMagazzi);
    fillRecipients();
    if (oCombobox1->count() == 0) kit::MSGALERT(kNoPartners, {}, this);
    oDBBrwMagazzi->setFocus();
    return true;
}

// Rebuilds the recipient list from the partners and selects the first name. With the partners
// closed the list stays empty and COD_DEST 0, and callers take a count of 0 as the sign that no
// unload is possible.
void VendAcqu::fillRecipients() {
    oCombobox1->clear();
    COD_DEST = 0;
    if (!oDbfAnagra->lOpen()) return;
    QStringList names;
    // The loop changes order, scope, filter and position; the snapshot puts them back for the data
    // set's other users.
    const kit::DataSetSnapshot s = oDbfAnagra->SaveState();
    oDbfAnagra->SetOrder(QStringLiteral("RAGSOC_AN"));
    xbase::Table& t = *oDbfAnagra->table();
    t.clearScope();
    t.clearFilter();
    t.refresh();
    const int ni = t.structure().indexOf("RAGSOC_AN");
    // Partners with the same name each get an entry. Choosing any of them leaves Save disabled,
    // since partnersNamed then counts more than one.
    for (t.goTop(); !t.eof(); t.skip()) names << kit::fromTable(xbase::trimRight(t.text(ni)));
    oDbfAnagra->RestoreState(s);
    oCombobox1->SetItems(names);
    if (!names.isEmpty()) {
        oCombobox1->setCurrentIndex(0);
        // COD_DEST stays 0 when the first name is shared by several partners, because the code is
        // handed over only for a single match.
        partnersNamed(oCombobox1->currentText(), &COD_DEST);
    }
    // Called directly because selecting an entry sends no signal when the text stays the same, and
    // Save must still be set.
    Combobox1Change(oCombobox1);
}

// Counts the partners with exactly this name and writes *code only when there is one. With two
// partners called ALFA it returns 2 and leaves *code as it was, so callers must test for 1 and not
// for nonzero.
int VendAcqu::partnersNamed(const QString& name, long long* code) {
    if (!oDbfAnagra->lOpen()) return 0;
    const xbase::Table& probe = *oDbfAnagra->table();
    const int ni = probe.structure().indexOf("RAGSOC_AN"), ci = probe.structure().indexOf("CODICE_AN");
    // A blank name is turned away here; padded to the field's width it would match partner records
    // whose name is blank.
    if (ni < 0 || ci < 0 || kit::TrimRight(name).isEmpty()) return 0;
    // The whole name, exactly: a beginning names nobody.
    const QString padded = kit::FieldKey(oDbfAnagra, QStringLiteral("RAGSOC_AN"), name);
    if (padded.isEmpty()) return 0;
    // The key is in the table's own encoding and padded, because it is compared with the raw field
    // text below. ALFA therefore does not match ALFA DUE.
    const std::string key = kit::toTable(padded);
    const kit::DataSetSnapshot s = oDbfAnagra->SaveState();
    xbase::Table& t = *oDbfAnagra->table();
    oDbfAnagra->SetOrder(QStringLiteral("RAGSOC_AN"));
    // A scope or filter left on the data set could hide a second partner of the same name and make
    // an ambiguous name look unique.
    t.clearScope();
    t.clearFilter();
    int found = 0;
    long long first = 0;
    // In RAGSOC_AN order equal names stand next to each other, so the count can stop at the first
    // record that differs.
    if (t.seek(xbase::Value(key))) {
        for (; !t.eof() && t.text(ni) == key; t.skip()) {
            if (found++ == 0) first = t.number(ci).toLongLong();
        }
    }
    oDbfAnagra->RestoreState(s);
    if (found == 1 && code) *code = first;
    return found;
}

// ---------------------------------------------------------------- the list

void VendAcqu::DBBrwMagazziChange(QObject*) { showPicture(); }

// Green only above zero: 5 is green, while 0 and -2 are both red.
kit::RowState VendAcqu::DBBrwMagazziDrawRow(QObject*, uint32_t recno) {
    const auto disp = oDbfMagazzi->GetAt(recno, QStringLiteral("QTA_DISP")).value<xbase::Decimal>();
    return disp > xbase::Decimal() ? kit::RowState::Green : kit::RowState::Red;
}

void VendAcqu::showPicture() {
    // A closed data set gives an empty path instead of reading FOTO.
    kit::ShowPicture(oImage1, oDbfMagazzi->lOpen() ? kit::StoredFilePath(oDbfMagazzi->Text(QStringLiteral("FOTO"))) : QString());
}

void VendAcqu::Checkbox1Change(QObject*) {
    oDBBrwMagazzi->switchFilterBar(oCheckbox1->isChecked());
}

void VendAcqu::backToList() {
    // The common end of an operation, saved or cancelled. The list is enabled before it gets the
    // focus, because a disabled widget cannot take it.
    oGrpCarico->hide();
    oGrpScarico->hide();
    oDBBrwMagazzi->setEnabled(true);
    oDBBrwMagazzi->setFocus();
}

// ---------------------------------------------------------------- choosing the operation

void VendAcqu::DBBrwMagazziDblClick(QObject*) {
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->Eof() || !oDBBrwMagazzi->isEnabled()) return;
    // The list stays disabled until the operation ends, so the user cannot pick another article in
    // it meanwhile. Every path below that shows no group must therefore call backToList, or the
    // list would remain unusable.
    oDBBrwMagazzi->setEnabled(false);
    const int choice = kit::TMessageBox(QStringLiteral("Seleziona il tipo di operazione"), {},
                                        {QStringLiteral("Vendita"), QStringLiteral("Acquisto"), QStringLiteral("Annulla")},
                                        this);
    // The saves use this code and not the record that is current when the button is pressed.
    chosenCode_ = kit::TrimRight(oDbfMagazzi->Text(QStringLiteral("CODICE")));
    // The choice is the position in the button list above: 0 Vendita, 1 Acquisto; anything else
    // falls through to backToList.
    if (choice == 0) {  // "Vendita"
        if (oDbfMagazzi->Num(QStringLiteral("QTA_DISP")).isZero()) {
            kit::MSGALERT(QStringLiteral("ATTENZIONE! Il codice selezionato non è disponibile"), {}, this);
            backToList();
            return;
        }
        // Read again for each unload, so that partners added since the form opened are offered. It
        // also resets the recipient to the first name.
        fillRecipients();
        if (oCombobox1->count() == 0) {
            kit::MSGALERT(kNoPartners, {}, this);
            backToList();  // the list stays usable
            return;
        }
        oMaskEdit2->setValue(QVariant::fromValue(xbase::Decimal()));
        oGrpCarico->hide();
        oGrpScarico->show();
        oCombobox1->setFocus();
        return;
    }
    if (choice == 1) {  // "Acquisto"
        oGrpCarico->show();
        oGrpScarico->hide();
        oMaskEdit1->setValue(QVariant::fromValue(xbase::Decimal()));
        oMaskEdit1->setFocus();
        oMaskEdit1->selectAll();
        return;
    }
    backToList();
}

xbase::Decimal VendAcqu::quantityOf(kit::TMaskEdit* edit) const {
    // A value that holds no Decimal comes back as a default one, which this form uses as zero.
    return edit->Value().value<xbase::Decimal>();
}

// ---------------------------------------------------------------- the load

bool VendAcqu::MaskEdit1Exit(QObject*) {
    // Hiding the group can itself take the focus from the field; a hidden group is let go without
    // a message.
    if (!oGrpCarico->isVisible()) return true;
    if (!quantityOf(oMaskEdit1).isNegative()) return true;
    kit::MSGALERT(kNotAllowed, {}, this);
    return false;
}

void VendAcqu::BtnSalvaAClick(QObject*) {
    if (!oGrpCarico->isVisible()) return;
    const xbase::Decimal q = quantityOf(oMaskEdit1);
    // Checked again because the save does not rely on the field's exit check having run.
    if (q.isNegative()) {
        kit::MSGALERT(kNotAllowed, {}, this);
        oMaskEdit1->setFocus();
        return;
    }
    const RisultatoCaricoScarico r = AcquistoSenzaOrdine(*oDbfMagazzi, oDbfMovime, chosenCode_, q, oDateEdit1->Value().toDate());
    if (!r) return;  // told; the group stays open to retry or cancel
    // Rereads the list so that it shows the new quantity, and the row colour that depends on it.
    oDBBrwMagazzi->Refresh();
    backToList();
}

void VendAcqu::BtnAnnullaVClick(QObject*) { backToList(); }

// ---------------------------------------------------------------- the unload

void VendAcqu::Combobox1Change(QObject*) {
    long long code = 0;
    const bool one = partnersNamed(oCombobox1->currentText(), &code) == 1;
    // An ambiguous or unknown name leaves the previous code in COD_DEST. That does no harm,
    // because Save is disabled and BtnSalvaVClick resolves the name anew.
    if (one) COD_DEST = code;
    oBtnSalvaV->setEnabled(one);
}

bool VendAcqu::Combobox1Exit(QObject*) {
    if (!oGrpScarico->isVisible()) return true;
    long long code = 0;
    // The count picks the message: 0 means the name is unknown, 2 or more that several partners
    // share it. The exit is allowed either way, so the user can still reach the cancel button;
    // only Save is blocked.
    const int n = partnersNamed(oCombobox1->currentText(), &code);
    if (n == 1) {
        COD_DEST = code;
        oBtnSalvaV->setEnabled(true);
        return true;
    }
    oBtnSalvaV->setEnabled(false);
    kit::MSGALERT(n == 0 ? QStringLiteral("Codice non trovato")
                         : QStringLiteral("Più anagrafiche con questo nome: correggere la ragione sociale"),
                  {}, this);
    return true;
}

bool VendAcqu::MaskEdit2Exit(QObject*) {
    if (!oGrpScarico->isVisible()) return true;
    const xbase::Decimal q = quantityOf(oMaskEdit2);
    // Compares with the stored availability: with 10 on hand, 10 passes and 11 is refused. This is
    // only an early answer, as the save can still return NonAmmesso.
    if (!q.isNegative() && q <= oDbfMagazzi->Num(QStringLiteral("QTA_DISP"))) return true;
    // Lets 0 through even when the availability is negative: with -2 on hand the test above fails
    // for 0.
    if (q.isZero()) return true;
    kit::MSGALERT(kNotAllowed, {}, this);
    return false;
}

void VendAcqu::BtnSalvaVClick(QObject*) {
    if (!oGrpScarico->isVisible()) return;
    long long code = 0;
    // The text is resolved once more at the moment of saving, so the code stored belongs to the
    // name shown and not to an earlier one.
    if (partnersNamed(oCombobox1->currentText(), &code) != 1) {
        oBtnSalvaV->setEnabled(false);
        return;
    }
    COD_DEST = code;
    Scarico s;
    s.codice = chosenCode_;
    s.quantita = quantityOf(oMaskEdit2);
    s.destinatario = COD_DEST;
    s.nomeDestinatario = kit::TrimRight(oCombobox1->currentText());
    s.data = oDateEdit2->Value().toDate();
    const RisultatoCaricoScarico r = ScaricoADestinatario(*oDbfMagazzi, oDbfMovime, oDbfRigheDdt, s);
    // The one refusal this method reports itself; the group stays open with the focus on the
    // quantity to correct.
    if (r.esito == EsitoCaricoScarico::NonAmmesso) {
        kit::MSGALERT(kNotAllowed, {}, this);
        oMaskEdit2->setFocus();
        return;
    }
    // RigaNonScritta closes the group just as Fatto does, so that the same unload is not saved a
    // second time from a group left open.
    if (r.esito != EsitoCaricoScarico::Fatto && r.esito != EsitoCaricoScarico::RigaNonScritta)
        return;  // nothing written, told: the group stays open to retry or cancel
    oDBBrwMagazzi->Refresh();
    backToList();
}

void VendAcqu::BtnAnnuallaAClick(QObject*) { backToList(); }

}  // namespace warehouse
