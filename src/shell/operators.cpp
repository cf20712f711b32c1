/*
 * Lets an administrator maintain the operators and their menu rights, held in two tables tied
 * together by the operator's name. The form opens as a small gate; once Edit2Exit accepts the
 * administrator's name and password, openGate shows three groups: list, parameters and rights.
 * From then on one group is enabled at a time, and backToList returns control to the list. An
 * operator being added or changed lives in the state of oDbfOperat, with editing_ and oldName_
 * telling which record and name it started from. The free functions find, copy, rename and delete
 * rights records. Saving writes rights before the operator and deleting goes the other way round,
 * since an operator without rights records would get every menu item.
 */
#include "shell/operators.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "shell/icons.h"
#include "shell/login.h"
#include "shell/secrets.h"
#include "xbase/text.h"

namespace shell {

using kit::TrimRight;

namespace {

// The first two are fields of the operators table, the next two of the rights table. NICKOPER
// holds the operator's name and is the link between the two, so a rename has to rewrite it in each
// of the operator's rights records.
const QString kNickname = QStringLiteral("NICKNAME");
const QString kPassword = QStringLiteral("PASSWORD");
const QString kNickoper = QStringLiteral("NICKOPER");
const QString kPassoper = QStringLiteral("PASSOPER");
const QString kRightsCaption = QStringLiteral("Abilitazioni operatore - ");

// The form's size before and after the gate. The full size leaves 8 pixels around the groups: the
// rights group ends at 346 + 731 = 1077 across and 144 + 548 = 692 down, so moving a group means
// changing this too.
constexpr QSize kGateSize(265, 70);
constexpr QSize kFullSize(1085, 700);


// The stored value, not the edit buffer.
QString storedText(const kit::TDbfDataSet* ds, const QString& field) {
    // OperatorNameTaken runs while a record is being edited, when the buffer already holds the new
    // name. Trailing padding goes, so that the result compares equal to a trimmed name.
    const xbase::Value v = ds->table()->get(kit::toTable(field));
    return kit::fromTable(xbase::trimRight(v.text()));
}

kit::TButton* pictureButton(const QString& tip, const QIcon& picture, QWidget* parent) {
    auto* b = new kit::TButton(QString(), parent);
    b->setIcon(picture);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    return b;
}

// An empty menu name skips the menu's pictures. The standard picture also steps in when the menu
// has none under that name, so a button without a caption still shows something.
QIcon picture(const QString& menuName, QStyle::StandardPixmap fallback, const QStyle* style) {
    QIcon icon = menuName.isEmpty() ? QIcon() : menuIcon(menuName);
    return icon.isNull() ? style->standardIcon(fallback) : icon;
}

}  // namespace

// --- operations ---------------------------------------------------------------------

bool OperatorNameTaken(kit::TDbfDataSet* operat, const QString& name, uint32_t except) {
    // With no table to search the answer is "not taken", so callers that go on to write must check
    // for themselves that the table is open. The record number in except is left out of the
    // search; a new operator passes 0, which no record has, as xBase numbers them from 1.
    if (!operat || !operat->lOpen() || operat->FieldIndex(kNickname) < 0) return false;
    // The whole field: a shorter text would be a prefix of other names.
    const QString key = kit::FieldKey(operat, kNickname, name);
    // No key means the name cannot be stored in the field, so no record can hold it.
    if (key.isEmpty()) return false;
    // The search changes the order and the position of the dataset that the list and the name edit
    // are bound to, in the middle of an edit, so both are put back before returning.
    const kit::DataSetSnapshot saved = operat->SaveState();
    operat->SetOrder(kNickname);
    bool taken = false;
    if (operat->Seek(key)) {
        // The first match may be the excepted record itself, so the walk goes on through the equal
        // names. With records 3 and 7 under one name and except 3, record 3 is passed over and 7
        // makes the name taken.
        for (; !operat->Eof() && storedText(operat, kNickname) == name; operat->Skip(1)) {
            if (operat->RecNo() != except) {
                taken = true;
                break;
            }
        }
    }
    operat->RestoreState(saved);
    return taken;
}

// Returns record numbers rather than leaving the caller to walk the index, because changing
// NICKOPER or deleting while walking would disturb the walk. The order and scope stay set to this
// name afterwards; scopeRights sets them again for the form.
std::vector<uint32_t> RightsRecords(kit::TDbfDataSet* operAbil, const QString& name) {
    std::vector<uint32_t> out;
    const QString key = kit::FieldKey(operAbil, kNickoper, name);
    if (!operAbil || !operAbil->lOpen() || key.isEmpty()) return out;
    operAbil->SetOrder(kNickoper);
    operAbil->SetScope(key);
    for (operAbil->GoTop(); !operAbil->Eof(); operAbil->Skip(1)) out.push_back(operAbil->RecNo());
    return out;
}

// Reads each template record into a list of field and value pairs, in the table's natural order.
// An empty result stands for a closed table as well as an empty one, and BtnSalvaClick refuses to
// go on with either.
std::vector<RightsRecord> ReadDefaultRights(kit::TDbfDataSet* nuovOperAbil) {
    std::vector<RightsRecord> out;
    if (!nuovOperAbil || !nuovOperAbil->lOpen()) return out;
    const xbase::Structure& st = nuovOperAbil->table()->structure();
    nuovOperAbil->SetOrder(0);
    for (nuovOperAbil->GoTop(); !nuovOperAbil->Eof(); nuovOperAbil->Skip(1)) {
        RightsRecord r;
        for (int i = 0; i < st.count(); ++i) {
            const QString field = kit::fromTable(st[i].name);
            // The name is filled in by GiveRights for the operator concerned, and a password copy
            // must not travel into new rights.
            if (field.compare(kNickoper, Qt::CaseInsensitive) == 0 || field.compare(kPassoper, Qt::CaseInsensitive) == 0)
                continue;
            r.emplace_back(field, nuovOperAbil->Get(field));
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Appends one record for each template record. On a refusal the record in progress is cancelled
// but those already appended stay, so the caller has to remove them with DeleteRights.
bool GiveRights(kit::TDbfDataSet* operAbil, const QString& name, const std::vector<RightsRecord>& rights) {
    if (!operAbil || !operAbil->lOpen()) return false;
    for (const RightsRecord& r : rights) {
        if (!operAbil->AddNew()) return false;
        bool ok = operAbil->Put(kNickoper, name);
        // Fields the rights table lacks are passed over, so the two tables need not have the same
        // structure. After one failed Put the rest are skipped and the record is cancelled below.
        for (const auto& [field, value] : r)
            if (ok && operAbil->FieldIndex(field) >= 0) ok = operAbil->Put(field, value);
        if (!ok || !operAbil->Update()) {
            operAbil->Cancel();
            return false;
        }
    }
    return true;
}

// Rewrites the name in the listed records and empties the password copy; with two equal names it
// does only the latter. A refused lock stops it part-way, and a second call with the names swapped
// undoes the work. If records 4, 9 and 12 are moved and 9 is refused, the second call takes 4 back
// first, while 9 and 12 still bear the old name and would not be rewritten anyway.
bool MoveRights(kit::TDbfDataSet* operAbil, const std::vector<uint32_t>& records, const QString& oldName,
                const QString& newName) {
    // With the table closed, only an empty list counts as done.
    if (!operAbil || !operAbil->lOpen()) return records.empty();
    // During a rename the scope in force is the new name's, set by DeleteRights, while the records
    // to move still bear the old one.
    operAbil->ClearScope();
    const bool hasCopy = operAbil->FieldIndex(kPassoper) >= 0;
    for (uint32_t recno : records) {
        if (!operAbil->GoTo(recno) || operAbil->Eof()) continue;  // deleted meanwhile
        // Nothing would change in this record, so no lock is asked for that another station could
        // refuse.
        if (oldName == newName && (!hasCopy || operAbil->Text(kPassoper).isEmpty())) continue;
        if (!operAbil->Lock()) return false;
        // Read again under the lock: still the old name's.
        if (operAbil->Text(kNickoper) == oldName) {
            operAbil->Put(kNickoper, newName);
            if (hasCopy) operAbil->Put(kPassoper, QString());
        }
        operAbil->Unlock();
    }
    return true;
}

// Stops at the first refusal, leaving the remaining records in place. A name without records gives
// true, which lets BtnSalvaClick call it before giving rights without looking first.
bool DeleteRights(kit::TDbfDataSet* operAbil, const QString& name) {
    for (uint32_t recno : RightsRecords(operAbil, name)) {
        if (!operAbil->GoTo(recno) || operAbil->Eof()) continue;
        if (!operAbil->Delete()) return false;
    }
    return true;
}

// --- the form ---------------------------------------------------------------------

Operatori::Operatori(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Operatori"));
    setWindowTitle(QStringLiteral("Gestione operatori"));
    // The main window is a bar at the top of the screen: centred on the screen.
    kit::CentreOnScreen(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The panel keeps its own fixed size and the controls their fixed coordinates; a smaller
    // window scrolls over them instead of squeezing them.
    scroll_->setWidgetResizable(false);
    panel_ = new QWidget;
    panel_->setFixedSize(kGateSize);
    scroll_->setWidget(panel_);
    layout->addWidget(scroll_);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfOperat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Operat.Dbf"));
    oDbfOperat->setObjectName(QStringLiteral("oDbfOperat"));
    oDbfOperat->OnCreate = [this](kit::TDbfDataSet* ds) { DbfOperatCreate(ds); };
    oDbfOperAbil = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("OperAbil.Dbf"));
    oDbfOperAbil->setObjectName(QStringLiteral("oDbfOperAbil"));
    oDbfOperAbil->OnCreate = [this](kit::TDbfDataSet* ds) { DbfOperAbilCreate(ds); };
    oDbfNuovoOper = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("NuovOperAbil.Dbf"));
    oDbfNuovoOper->setObjectName(QStringLiteral("oDbfNuovoOper"));
    oDbfNuovoOper->OnCreate = [this](kit::TDbfDataSet* ds) { DbfNuovoOperCreate(ds); };
    // The OnCreate handlers are assigned before these calls, and the datasets are created before
    // the controls below are bound to them.
    oDbfOperat->create();
    oDbfOperAbil->create();
    oDbfNuovoOper->create();

    // --- the gate
    oLabel1 = new QLabel(QStringLiteral("Nome amministratore :"), panel_);
    oLabel1->setGeometry(4, 10, 154, 22);
    oEdit1 = new kit::TEdit(panel_);
    oEdit1->setObjectName(QStringLiteral("oEdit1"));
    oEdit1->setGeometry(160, 10, 99, 22);
    oLabel2 = new QLabel(QStringLiteral("Password amministratore :"), panel_);
    oLabel2->setGeometry(4, 40, 154, 22);
    oEdit2 = new kit::TEdit(panel_);
    oEdit2->setObjectName(QStringLiteral("oEdit2"));
    oEdit2->setEchoMode(QLineEdit::Password);
    oEdit2->setGeometry(160, 40, 99, 22);

    // --- "Elenco operatori"
    oGroupBox3 = new QGroupBox(QStringLiteral("Elenco operatori"), panel_);
    oGroupBox3->setObjectName(QStringLiteral("oGroupBox3"));
    oGroupBox3->setGeometry(8, 8, 330, 684);
    oDBBrowse1 = new kit::TDBBrowse(oGroupBox3);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->setGeometry(10, 24, 310, 604);
    oDBBrowse1->AddColumn(QStringLiteral("Nick Name"), kNickname, {}, 270);
    // The record selector.
    oDBBrowse1->verticalHeader()->show();
    oDBBrowse1->verticalHeader()->setFixedWidth(16);
    oDBBrowse1->verticalHeader()->setHighlightSections(true);
    oDBBrowse1->setDataSet(oDbfOperat);
    const char* listButtons[] = {"Nuovo", "Elimina", "Modifica", "Abilitazioni"};
    kit::TButton** listMembers[] = {&oBtnNuovo, &oBtnElimina, &oBtnModifi, &oBtnAbil};
    // Creates each button through the address of its member. The fourth starts at 10 + 3 * 79 =
    // 247 and ends at 319, inside the group's 330. Both arrays must keep the same order.
    for (int i = 0; i < 4; ++i) {
        *listMembers[i] = new kit::TButton(QString::fromLatin1(listButtons[i]), oGroupBox3);
        (*listMembers[i])->setGeometry(10 + i * 79, 640, 72, 28);
    }
    oBtnNuovo->setObjectName(QStringLiteral("oBtnNuovo"));
    oBtnElimina->setObjectName(QStringLiteral("oBtnElimina"));
    oBtnModifi->setObjectName(QStringLiteral("oBtnModifi"));
    oBtnAbil->setObjectName(QStringLiteral("oBtnAbil"));

    // --- "Parametri operatore selezionato"
    oGroupBox2 = new QGroupBox(QStringLiteral("Parametri operatore selezionato"), panel_);
    oGroupBox2->setObjectName(QStringLiteral("oGroupBox2"));
    oGroupBox2->setGeometry(346, 8, 731, 128);
    auto* nameLabel = new QLabel(QStringLiteral("*  Nominativo operatore :"), oGroupBox2);
    nameLabel->setGeometry(14, 30, 170, 22);
    oDBEdit18 = new kit::TDBEdit(oGroupBox2, oDbfOperat, kNickname);
    oDBEdit18->setObjectName(QStringLiteral("oDBEdit18"));
    oDBEdit18->setGeometry(190, 30, 320, 22);
    oDBEdit18->setMaxLength(40);
    auto* passwordLabel = new QLabel(QStringLiteral("Password operatore :"), oGroupBox2);
    passwordLabel->setGeometry(14, 62, 170, 22);
    // Unlike the name edit, this one is not bound to a field: what is typed here reaches the table
    // only as a hash, through BtnSalvaClick.
    oDBEdit20 = new kit::TEdit(oGroupBox2);
    oDBEdit20->setObjectName(QStringLiteral("oDBEdit20"));
    oDBEdit20->setGeometry(190, 62, 110, 22);
    oDBEdit20->setMaxLength(kOperatorPasswordLength);
    oDBEdit20->setEchoMode(QLineEdit::Password);
    oBtnSalva = new kit::TButton(QStringLiteral("Salva"), oGroupBox2);
    oBtnSalva->setObjectName(QStringLiteral("oBtnSalva"));
    oBtnSalva->setGeometry(560, 28, 100, 28);
    oBtnAnnulla = new kit::TButton(QStringLiteral("Annulla"), oGroupBox2);
    oBtnAnnulla->setObjectName(QStringLiteral("oBtnAnnulla"));
    oBtnAnnulla->setGeometry(560, 62, 100, 28);
    oBtnAnnulla->setCancel(true);
    auto* note = new QLabel(QStringLiteral("(*) campi obbligatori"), oGroupBox2);
    note->setGeometry(14, 96, 200, 20);

    // --- "Abilitazioni operatore"
    oGroupBox1 = new QGroupBox(kRightsCaption, panel_);
    oGroupBox1->setObjectName(QStringLiteral("oGroupBox1"));
    oGroupBox1->setGeometry(346, 144, 731, 548);
    auto* menuLabel = new QLabel(QStringLiteral("Nome Menu :"), oGroupBox1);
    menuLabel->setGeometry(14, 28, 100, 22);
    oDBEdit1 = new kit::TDBEdit(oGroupBox1, oDbfOperAbil, QStringLiteral("NOMEMENU"));
    oDBEdit1->setObjectName(QStringLiteral("oDBEdit1"));
    oDBEdit1->setGeometry(120, 28, 260, 22);
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Abilita modifica Nome Menu"), oGroupBox1);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    oCheckbox1->setGeometry(420, 28, 280, 22);
    auto* legendLabel = new QLabel(QStringLiteral("Legenda Menu :"), oGroupBox1);
    legendLabel->setGeometry(14, 60, 100, 22);
    oDBMemo1 = new kit::TDBMemo(oGroupBox1, oDbfOperAbil, QStringLiteral("MEMOMENU"));
    oDBMemo1->setObjectName(QStringLiteral("oDBMemo1"));
    oDBMemo1->setGeometry(120, 60, 595, 70);
    // Sixteen menu entries in two columns of eight, each with a caption edit and a rights check
    // box. For i = 10 the column is 1 and the row 2, so the entry stands at x = 380, y = 222 and
    // is bound to NOMEMENU11 and MENU11: fields count from 1, the arrays from 0.
    for (int i = 0; i < 16; ++i) {
        const int column = i / 8, row = i % 8;
        const int x = 14 + column * 366, y = 150 + row * 36;
        const QString n = QString::number(i + 1);
        auto* label = new QLabel(QStringLiteral("Menu ") + n, oGroupBox1);
        label->setGeometry(x, y, 60, 22);
        aDBEditMenu[i] = new kit::TDBEdit(oGroupBox1, oDbfOperAbil, QStringLiteral("NOMEMENU") + n);
        aDBEditMenu[i]->setObjectName(QStringLiteral("oDBEditMenu") + n);
        aDBEditMenu[i]->setGeometry(x + 64, y, 250, 22);
        aDBCheckMenu[i] = new kit::TDBCheckBox(oGroupBox1, oDbfOperAbil, QStringLiteral("MENU") + n);
        aDBCheckMenu[i]->setObjectName(QStringLiteral("oDBCheckMenu") + n);
        aDBCheckMenu[i]->setGeometry(x + 322, y, 22, 22);
    }
    const QStyle* st = style();
    oIndietro = pictureButton(QStringLiteral("Precedente"), picture({}, QStyle::SP_ArrowLeft, st), oGroupBox1);
    oAvanti = pictureButton(QStringLiteral("Successivo"), picture({}, QStyle::SP_ArrowRight, st), oGroupBox1);
    oUltimo = pictureButton(QStringLiteral("Ultimo"), picture({}, QStyle::SP_MediaSkipForward, st), oGroupBox1);
    oPrimo = pictureButton(QStringLiteral("Primo"), picture({}, QStyle::SP_MediaSkipBackward, st), oGroupBox1);
    oModifica = pictureButton(QStringLiteral("Modifica"),
                              picture(QStringLiteral("Modifica"), QStyle::SP_FileDialogDetailedView, st), oGroupBox1);
    oSalva = pictureButton(QStringLiteral("Salva"), picture({}, QStyle::SP_DialogSaveButton, st), oGroupBox1);
    oAnnulla = pictureButton(QStringLiteral("Annulla"), picture(QStringLiteral("Annulla"), QStyle::SP_DialogCancelButton, st),
                             oGroupBox1);
    oAnnulla->setCancel(true);
    // The order here is the order on the screen from left to right, and the names below must
    // follow it.
    kit::TButton* pictures[] = {oIndietro, oAvanti, oUltimo, oPrimo, oModifica, oSalva, oAnnulla};
    const char* pictureNames[] = {"oIndietro", "oAvanti", "oUltimo", "oPrimo", "oModifica", "oSalva", "oAnnulla"};
    for (int i = 0; i < 7; ++i) {
        pictures[i]->setGeometry(14 + i * 44, 460, 36, 36);
        pictures[i]->setObjectName(QString::fromLatin1(pictureNames[i]));
    }
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), oGroupBox1);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    oBtnEsci->setGeometry(615, 460, 100, 36);
    if (QIcon esci = menuIcon(QStringLiteral("Esci")); !esci.isNull()) oBtnEsci->setIcon(esci);

    // Bound after the controls are built and filled, so that setting them up runs none of these
    // handlers.
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oEdit1, OnExit, Edit1Exit);
    KIT_BIND(oEdit2, OnExit, Edit2Exit);
    connect(oDBBrowse1, &kit::TDBBrowse::Change, this, [this] { DBBrowse1Change(oDBBrowse1); });
    KIT_BIND(oBtnNuovo, OnClick, BtnNuovoClick);
    KIT_BIND(oBtnElimina, OnClick, BtnEliminaClick);
    KIT_BIND(oBtnModifi, OnClick, BtnModifiClick);
    KIT_BIND(oBtnAbil, OnClick, BtnAbilClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oDBEdit18, OnExit, DBEdit18Exit);
    KIT_BIND(oDBEdit18, OnChange, DBEdit18Change);
    KIT_BIND(oDBEdit20, OnExit, DBEdit20Exit);
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    KIT_BIND(oIndietro, OnClick, IndietroClick);
    KIT_BIND(oAvanti, OnClick, AvantiClick);
    KIT_BIND(oUltimo, OnClick, UltimoClick);
    KIT_BIND(oPrimo, OnClick, PrimoClick);
    KIT_BIND(oModifica, OnClick, ModificaClick);
    KIT_BIND(oSalva, OnClick, SalvaClick);
    KIT_BIND(oAnnulla, OnClick, AnnullaClick);
    KIT_BIND(oBtnEsci, OnClick, BtnEsciClick);

    setFixedSize(kGateSize);
}

Operatori::~Operatori() = default;

// A table that cannot be opened leaves the form usable but the dataset closed, which is why the
// methods below test lOpen. The order by name is the one OperatorNameTaken searches.
void Operatori::DbfOperatCreate(kit::TDbfDataSet* ds) {
    ds->lShared = true;
    ds->lKeyExact = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(kNickname);
    ds->GoTop();
}

// The order by operator name is what RightsRecords and scopeRights set their scope on. No record
// is chosen here; scopeRights does that once the gate is open.
void Operatori::DbfOperAbilCreate(kit::TDbfDataSet* ds) {
    ds->lShared = true;
    ds->lKeyExact = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(kNickoper);
}

void Operatori::DbfNuovoOperCreate(kit::TDbfDataSet* ds) {
    // Opened only while an operator is saved.
    ds->lShared = true;
}

bool Operatori::FormInitialize(QObject*) {
    // The groups share the panel with the gate's edits and were created after them, so left
    // visible they would cover them.
    oGroupBox1->hide();
    oGroupBox2->hide();
    oGroupBox3->hide();
    oEdit1->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Operatori::FormClose(QObject*) {
    // Whatever was being edited is dropped, as "Annulla" would.
    oDbfOperAbil->Cancel();
    oDbfOperat->Cancel();
    return true;
}

// --- the gate

bool Operatori::Edit1Exit(QObject*) {
    // A first check for early notice; Edit2Exit tests the name again before the gate opens.
    if (registerNameMatches(oEdit1->text())) return true;
    kit::MSGINFO(QStringLiteral("Nome amministratore errato !"), {}, this);
    return false;
}

bool Operatori::Edit2Exit(QObject*) {
    // Both, whole and exact: the name edit's test alone could be sidestepped.
    if (!registerNameMatches(oEdit1->text()) || !registerPasswordMatches(oEdit2->text())) {
        kit::MSGINFO(QStringLiteral("Password amministratore errata !"), {}, this);
        return false;
    }
    openGate();
    return true;
}

void Operatori::openGate() {
    // From here on DBBrowse1Change follows the list.
    gateOpen_ = true;
    for (QWidget* w : {static_cast<QWidget*>(oLabel1), static_cast<QWidget*>(oEdit1), static_cast<QWidget*>(oLabel2),
                       static_cast<QWidget*>(oEdit2)})
        w->hide();
    // The administrator's name and password do not stay behind in the hidden edits.
    oEdit1->clear();
    oEdit2->clear();

    panel_->setFixedSize(kFullSize);
    // The constructor's setFixedSize pinned both the minimum and the maximum to 265 by 70. Both
    // have to be lifted before the resize, or the window would stay at the gate's size.
    setMinimumSize(0, 0);
    setMaximumSize(kFullSize);
    resize(kFullSize);
    // Scroll bars where the screen is smaller.
    kit::FitInto(this, kit::AvailableArea(this), true);

    oGroupBox1->show();
    oGroupBox2->show();
    oGroupBox3->show();
    oGroupBox3->setEnabled(true);
    oGroupBox2->setEnabled(false);
    oGroupBox1->setEnabled(false);
    setNameEditsEnabled(false);
    scopeRights();
    oDBBrowse1->setFocus(Qt::OtherFocusReason);
    if (oDbfOperat->IsEmpty()) kit::MSGALERT(QStringLiteral("Archivio operatori vuoto"), {}, this);
}

// --- the list

QString Operatori::currentName() const {
    // Without a current operator the name is empty, and the rights group's title then ends at its
    // dash.
    if (!oDbfOperat->lOpen() || oDbfOperat->Eof()) return {};
    return TrimRight(oDbfOperat->Text(kNickname));
}

// Narrows the rights table to the current operator and shows the name in the group's title. Call
// it whenever the current operator may have changed, and after RightsRecords, DeleteRights or
// MoveRights, which leave the rights table with another scope or none.
void Operatori::scopeRights() {
    const QString name = currentName();
    if (oDbfOperAbil->lOpen()) {
        oDbfOperAbil->SetOrder(kNickoper);
        // A name too long for the field is nobody's: its unpadded text matches no record.
        const QString key = kit::FieldKey(oDbfOperAbil, kNickoper, name);
        oDbfOperAbil->SetScope(key.isEmpty() ? name : key);
        oDbfOperAbil->GoTop();
    }
    oGroupBox1->setTitle(kRightsCaption + name);
}

void Operatori::DBBrowse1Change(QObject*) {
    // While an operator is being added or changed the rights are left alone, as BtnSalvaClick sets
    // its own scopes on them; backToList scopes them again at the end.
    if (!gateOpen_ || oDbfOperat->state() != kit::DataSetState::Browse) return;
    scopeRights();
}

void Operatori::setListButtons(bool on) {
    for (kit::TButton* b : {oBtnNuovo, oBtnElimina, oBtnModifi, oBtnAbil}) b->setEnabled(on);
}

// The common way back from saving, cancelling and leaving the rights. The dataset's edit must be
// over by then, since the list becomes usable again.
void Operatori::backToList() {
    setListButtons(true);
    oGroupBox3->setEnabled(true);
    oGroupBox2->setEnabled(false);
    oGroupBox1->setEnabled(false);
    scopeRights();
    oDBBrowse1->setFocus(Qt::OtherFocusReason);
}

void Operatori::BtnNuovoClick(QObject*) {
    if (!oDbfOperat->AddNew()) return;
    // No record is excepted from the name check: a new operator may not share a name with anyone.
    editing_ = 0;
    oldName_.clear();
    oDBEdit20->clear();
    setListButtons(false);
    oGroupBox2->setEnabled(true);
    oGroupBox1->setEnabled(false);
    oGroupBox3->setEnabled(false);
    // Saving is enabled by DBEdit20Exit, once the password edit has been left with a name filled
    // in.
    oBtnSalva->setEnabled(false);
    oDBEdit18->setFocus(Qt::OtherFocusReason);
}

void Operatori::BtnModifiClick(QObject*) {
    if (oDbfOperat->Eof() || !oDbfOperat->Edit()) return;
    editing_ = oDbfOperat->RecNo();
    // Kept because the name edit writes into the same field, while the rights records can be found
    // only under the name they were stored with.
    oldName_ = currentName();
    // Starts empty, and left empty it means that the stored password stays.
    oDBEdit20->clear();
    setListButtons(false);
    oGroupBox2->setEnabled(true);
    oGroupBox1->setEnabled(false);
    oGroupBox3->setEnabled(false);
    oBtnSalva->setEnabled(!oldName_.trimmed().isEmpty());
    oDBEdit18->setFocus(Qt::OtherFocusReason);
}

bool Operatori::DBEdit18Exit(QObject*) {
    if (oDbfOperat->state() == kit::DataSetState::Browse) return true;
    // The operator being changed keeps its own name: a password changes
    // without a rename.
    if (!OperatorNameTaken(oDbfOperat, TrimRight(oDbfOperat->Text(kNickname)), editing_)) return true;
    kit::MSGINFO(QStringLiteral("Nick name già in uso"), {}, this);
    return false;
}

void Operatori::DBEdit18Change(QObject*) {
    // Only switches saving off. A name typed again does not switch it back on; leaving the
    // password edit does.
    if (oDBEdit18->text().trimmed().isEmpty()) oBtnSalva->setEnabled(false);
}

bool Operatori::DBEdit20Exit(QObject*) {
    oBtnSalva->setEnabled(!oDBEdit18->text().trimmed().isEmpty());
    return true;
}

// Saves in an order that keeps refusals cheap: the name, the default rights and the password are
// settled first, then the rights are written, and the operator's own record goes last. Each early
// return leaves the dataset in editing, with editing_ and oldName_ intact, so pressing "Salva"
// again starts over.
void Operatori::BtnSalvaClick(QObject*) {
    if (oDbfOperat->state() == kit::DataSetState::Browse) return;
    const bool adding = oDbfOperat->state() == kit::DataSetState::Insert;
    const QString name = TrimRight(oDbfOperat->Text(kNickname));
    if (name.trimmed().isEmpty()) {
        oBtnSalva->setEnabled(false);
        return;
    }
    // Asked again although DBEdit18Exit did so, since the table is shared and another station may
    // have stored the name in the meantime.
    if (OperatorNameTaken(oDbfOperat, name, editing_)) {
        kit::MSGINFO(QStringLiteral("Nick name già in uso"), {}, this);
        oDBEdit18->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Without its rights table the operator could only be stored with every right.
    if (!oDbfOperAbil->lOpen()) {
        kit::ArchivioInUso(this);
        return;
    }
    // Listed under the old name, before anything is moved. The list is empty for a new operator,
    // and also for an existing one that has no rights records, who is then given the defaults.
    const std::vector<uint32_t> own = adding ? std::vector<uint32_t>{} : RightsRecords(oDbfOperAbil, oldName_);
    const bool needDefaults = own.empty();
    std::vector<RightsRecord> defaults;
    if (needDefaults) {
        if (!kit::OpenOrWarn(oDbfNuovoOper, this)) return;  // still editing: retry or cancel
        defaults = ReadDefaultRights(oDbfNuovoOper);
        oDbfNuovoOper->setOpen(false);
        if (defaults.empty()) {
            kit::MSGALERT(QStringLiteral("Archivio abilitazioni predefinite vuoto"), {}, this);
            return;
        }
    }

    // The password: a new one typed is stored as its hash; left empty on a
    // change, the stored one stays (hashed now if an older table kept it clear).
    const QString typed = oDBEdit20->text();
    const QString stored = adding ? QString() : TrimRight(oDbfOperat->Text(kPassword));
    QString hash;
    if (adding || !typed.isEmpty())
        hash = hashOperatorPassword(typed);
    else if (!isPasswordHash(stored))
        hash = hashOperatorPassword(stored);
    // An empty hash has two meanings. On a change with nothing typed and a proper hash stored, no
    // hash was asked for: this test is false, the Put below is skipped and the stored password
    // stays. In the other cases one was asked for, and empty means failure.
    if ((adding || !typed.isEmpty() || !isPasswordHash(stored)) && hash.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Password non valida"), {}, this);
        return;
    }
    if (!hash.isEmpty() && !oDbfOperat->Put(kPassword, hash)) return;

    // The rights are written before the operator: one stored without them
    // would have every menu item of the groups it lacks. Records left under
    // the name belong to no operator (the name was just checked), so the
    // operator starts from its own or the defaults alone. Any refusal keeps
    // the form in editing, with what was typed, to retry or cancel.
    // A rename takes the operator's own records with it; a refusal part-way
    // moves back those already moved.
    const bool rename = !needDefaults && name != oldName_;
    // Renaming "CASSA" to "CASSA2" with own records 5 and 8 first deletes what is left under
    // "CASSA2", then rewrites 5 and 8. A new operator has the leftovers deleted and the defaults
    // given. A change of password alone does neither.
    if ((needDefaults || rename) && !DeleteRights(oDbfOperAbil, name)) return;
    if (needDefaults && !GiveRights(oDbfOperAbil, name, defaults)) {
        DeleteRights(oDbfOperAbil, name);  // none left half given
        return;
    }
    if (rename && !MoveRights(oDbfOperAbil, own, oldName_, name)) {
        MoveRights(oDbfOperAbil, own, name, oldName_);
        return;
    }
    // If the operator's record is refused, the rights just given or moved are taken back, so they
    // do not stand under a name that was not stored.
    if (!oDbfOperat->Update()) {
        if (needDefaults) DeleteRights(oDbfOperAbil, name);
        if (rename) MoveRights(oDbfOperAbil, own, name, oldName_);
        return;
    }
    // Cleared only once the operator is stored; the returns above keep what was typed for another
    // try.
    oDBEdit20->clear();
    // The password copy older tables kept in the rights goes.
    if (!needDefaults && !rename) MoveRights(oDbfOperAbil, own, oldName_, oldName_);
    editing_ = 0;
    oldName_.clear();
    backToList();
}

void Operatori::BtnAnnullaClick(QObject*) {
    // Ends the edit first, so that the dataset is back in browsing before the list is enabled and
    // the rights are scoped.
    oDbfOperat->Cancel();
    oDBEdit20->clear();
    editing_ = 0;
    oldName_.clear();
    backToList();
}

void Operatori::BtnEliminaClick(QObject*) {
    if (oDbfOperat->lOpen() && !oDbfOperat->Eof() &&
        kit::MSGYESNO(QStringLiteral("Attenzione vuoi cancellare il dato?"), {}, this)) {
        // Read before the deletion, after which the current record may no longer give this name.
        const QString name = currentName();
        // The operator first: a refused lock then leaves it with its rights,
        // never without them (which would give it every menu item).
        if (oDbfOperat->Delete()) DeleteRights(oDbfOperAbil, name);
    }
    // DeleteRights leaves the scope on the deleted operator; this moves it to the one now current.
    // After a "no" it merely sets the same scope again.
    scopeRights();
}

// Locks the list and the parameters while the rights are open, so the scope stays on one operator
// until BtnEsciClick. Work starts at the first record, with no edit in progress.
void Operatori::BtnAbilClick(QObject*) {
    setListButtons(false);
    oGroupBox2->setEnabled(false);
    oGroupBox3->setEnabled(false);
    oGroupBox1->setEnabled(true);
    setNameEditsEnabled(oCheckbox1->isChecked());
    oDbfOperAbil->GoTop();
    setRightsEditing(false);
    oModifica->setFocus(Qt::OtherFocusReason);
}

// --- the rights group

void Operatori::setNameEditsEnabled(bool on) {
    // The captions and the legend follow oCheckbox1 and not the editing state, so setRightsEditing
    // leaves them alone.
    oDBEdit1->setEnabled(on);
    oDBMemo1->setEnabled(on);
    for (kit::TDBEdit* e : aDBEditMenu) e->setEnabled(on);
}

void Operatori::setRightsEditing(bool on) {
    oModifica->setEnabled(!on);
    oSalva->setEnabled(on);
    oAnnulla->setEnabled(on);
    // One record at a time: no moving away from an edit in progress.
    for (kit::TButton* b : {oIndietro, oAvanti, oUltimo, oPrimo, oBtnEsci}) b->setEnabled(!on);
    // The rights look as changeable as they are: only after "Modifica".
    for (kit::TDBCheckBox* c : aDBCheckMenu) c->setEnabled(on);
}

void Operatori::Checkbox1Change(QObject*) { setNameEditsEnabled(oCheckbox1->isChecked()); }

void Operatori::IndietroClick(QObject*) { oDbfOperAbil->Skip(-1); }

void Operatori::AvantiClick(QObject*) {
    oDbfOperAbil->Skip(1);
    // Stepping past the last record would leave the controls on no record. With three records,
    // going on from the third reaches the end and comes back to the third.
    if (oDbfOperAbil->Eof()) oDbfOperAbil->GoBottom();
}

void Operatori::UltimoClick(QObject*) { oDbfOperAbil->GoBottom(); }

void Operatori::PrimoClick(QObject*) { oDbfOperAbil->GoTop(); }

void Operatori::ModificaClick(QObject*) {
    // An operator without rights records has nothing to change, and a refused edit leaves the
    // buttons as they were.
    if (oDbfOperAbil->Eof() || !oDbfOperAbil->Edit()) return;
    setRightsEditing(true);
    oDBMemo1->setFocus(Qt::OtherFocusReason);
}

void Operatori::SalvaClick(QObject*) {
    // A refused update keeps the record in editing, with the changes still there to retry or
    // cancel.
    if (oDbfOperAbil->Update()) setRightsEditing(false);
}

void Operatori::AnnullaClick(QObject*) {
    oDbfOperAbil->Cancel();
    setRightsEditing(false);
}

void Operatori::BtnEsciClick(QObject*) {
    oDbfOperAbil->Cancel();
    // BtnAbilClick reads this box, so the next operator's rights open with the menu names locked
    // again.
    oCheckbox1->setChecked(false);
    setRightsEditing(false);
    backToList();
}

}  // namespace shell
