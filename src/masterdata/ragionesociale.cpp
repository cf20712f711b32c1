/*
 * Shows and edits the company's own data, kept in one record of RAGIONE.DBF, on four tabs with a
 * preview of the letterhead. The constructor builds the dataset, then the fields bound to it; the
 * table is opened only when the form initializes. "Modifica" puts the dataset in Edit, or in
 * Insert while the table is empty, and "Salva" writes it and returns to viewing. The two logo
 * paths live outside the record, in cLogoTop and cLogoSfondo, until "Salva" copies them in. The
 * preview is redrawn at opening, after a save and after a logo choice.
 */
#include "masterdata/ragionesociale.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/table.h"

namespace masterdata {

namespace {

// Builds a digits-only picture: digits(5) gives "99999", one position for each character. field()
// also derives the minimum width from that length.
QString digits(int n) { return QString(n, QLatin1Char('9')); }

// Puts the label in column col and the field in the next one, over span columns. With col 0 and
// span 3 the field fills columns 1 to 3, so the next label on that row goes in column 4. Adding to
// the layout also makes the group box the parent of both, which is why disabling the box disables
// its fields.
void place(QGridLayout* g, int row, int col, const QString& label, QWidget* w, int span = 1) {
    auto* l = new QLabel(label);
    l->setBuddy(w);
    g->addWidget(l, row, col, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(w, row, col + 1, 1, span);
}

// The result is a null pixmap both when no path is stored and when the file cannot be loaded, so
// callers need a single isNull() test.
QPixmap picture(const QString& stored) {
    const QString file = kit::StoredFilePath(stored);
    return file.isEmpty() ? QPixmap() : QPixmap(file);
}

void showPicture(QLabel* l, const QString& stored) {
    const QPixmap p = picture(stored);
    // The old picture has to be cleared explicitly, or a logo just taken away would stay on view.
    if (p.isNull()) {
        l->setPixmap(QPixmap());
        return;
    }
    // Fits the picture inside the size the label has now, without distortion: 300 by 100 in a box
    // of 120 by 70 becomes 120 by 40. A label resized later would need another call.
    l->setPixmap(p.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// The fixed size keeps the grid from stretching the box and gives showPicture() a definite area to
// scale into.
LogoBox::LogoBox(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setFixedSize(120, 70);
    setCursor(Qt::PointingHandCursor);
}

// The click counts on release and only inside the box, so pressing the button and dragging away
// before letting go does nothing. The event goes to the handler bound to OnClick by the form.
void LogoBox::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()))
        kit::fireEvent(this, QStringLiteral("OnClick"));
}

RagioneSociale::RagioneSociale(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("RagioneSociale"));
    setWindowTitle(QStringLiteral("Dati dell'azienda"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Fields in light yellow while they have the focus.
    setStyleSheet(QStringLiteral("QLineEdit:focus { background-color: #ffffe0; }"));

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDati->setObjectName(QStringLiteral("oNtxDati"));
    // The dataset must exist before the pages are built, because field() hands it to every edit
    // control it makes.
    oDbfRagione = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RAGIONE.DBF"));
    oDbfRagione->setObjectName(QStringLiteral("oDbfRagione"));
    // Only the handler is attached here; FormInitialize calls create() later, so building the form
    // does not open the table.
    oDbfRagione->OnCreate = [this](kit::TDbfDataSet* ds) { DbfRagioneCreate(ds); };

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    oTabRagione = new QTabWidget(this);
    oTabRagione->setObjectName(QStringLiteral("oTabRagione"));
    oTabRagione->addTab(pageRagione(), QStringLiteral("Ragione sociale"));
    oTabRagione->addTab(pageIndirizzi(), QStringLiteral("Indirizzi"));
    oTabRagione->addTab(pageFiscali(), QStringLiteral("Parametri fiscali"));
    oTabRagione->addTab(pageBanca(), QStringLiteral("Banca"));
    main->addWidget(oTabRagione, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    oBtnModifica = new kit::TButton(QStringLiteral("Modifica"), this);
    oBtnModifica->setObjectName(QStringLiteral("oBtnModifica"));
    oBtnModifica->setMinimumWidth(90);
    oBtnSalva = new kit::TButton(QStringLiteral("Salva"), this);
    oBtnSalva->setObjectName(QStringLiteral("oBtnSalva"));
    oBtnSalva->setMinimumWidth(90);
    buttons->addWidget(oBtnModifica);
    buttons->addWidget(oBtnSalva);
    main->addLayout(buttons);

    // Binding comes last because the buttons and the two logo boxes, which pageRagione() makes,
    // must exist by now.
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oBtnModifica, OnClick, BtnModificaClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oImgLogoTop, OnClick, ImgLogoTopClick);
    KIT_BIND(oImgLogoSfondo, OnClick, ImgLogoSfondoClick);
}

RagioneSociale::~RagioneSociale() = default;

// Makes an edit control bound to one field of the record: a plain one without a picture, a masked
// one with it. It has no parent yet; place() gives it one through the layout.
kit::TEdit* RagioneSociale::field(const QString& name, const QString& dbField, const QString& picture) {
    kit::TEdit* e = nullptr;
    if (picture.isEmpty())
        e = new kit::TDBEdit(nullptr, oDbfRagione, dbField);
    else
        e = new kit::TDBMaskEdit(nullptr, oDbfRagione, dbField, picture);
    e->setObjectName(name);
    // Wide enough for every character the picture takes.
    if (!picture.isEmpty())
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(picture.size(), QLatin1Char('0'))) + 16);
    return e;
}

QWidget* RagioneSociale::pageRagione() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpAnagrafica = new QGroupBox(QStringLiteral("Anagrafica"), page);
    oGrpAnagrafica->setObjectName(QStringLiteral("oGrpAnagrafica"));
    auto* g = new QGridLayout(oGrpAnagrafica);
    oGetDitta = field(QStringLiteral("oGetDitta"), QStringLiteral("DITTA_PERS"));
    oGetTitolare = field(QStringLiteral("oGetTitolare"), QStringLiteral("TITOL_PERS"));
    oGetAttivita1 = field(QStringLiteral("oGetAttivita1"), QStringLiteral("ATTIVITA1"));
    oGetAttivita1->setToolTip(
        QStringLiteral("Inserire la descrizione sintetica del tipo di attività, (es. IMPIANTI ELETTRICI) "));
    oGetAttivita2 = field(QStringLiteral("oGetAttivita2"), QStringLiteral("ATTIVITA2"));
    place(g, 0, 0, QStringLiteral("Nome azienda :"), oGetDitta);
    place(g, 1, 0, QStringLiteral("Titolare :"), oGetTitolare);
    place(g, 2, 0, QStringLiteral("ATTIVITA' 1 :"), oGetAttivita1);
    place(g, 3, 0, QStringLiteral("ATTIVITA' 2 :"), oGetAttivita2);
    g->setColumnStretch(1, 1);
    // Builds a caption with its clickable box to the right of the fields, the caption in row 0 and
    // the box over rows 1 to 3. The box pointer is taken by reference so that the lambda fills the
    // form's own member.
    auto logo = [&](LogoBox*& box, const char* name, const QString& caption, int col) {
        auto* l = new QLabel(caption, oGrpAnagrafica);
        l->setAlignment(Qt::AlignCenter);
        g->addWidget(l, 0, col, Qt::AlignHCenter | Qt::AlignBottom);
        box = new LogoBox(page);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(caption);
        g->addWidget(box, 1, col, 3, 1, Qt::AlignHCenter | Qt::AlignTop);
    };
    logo(oImgLogoTop, "oImgLogoTop", QStringLiteral("LOGO TOP"), 2);
    logo(oImgLogoSfondo, "oImgLogoSfondo", QStringLiteral("LOGO SFONDO"), 3);
    v->addWidget(oGrpAnagrafica);

    // The letterhead as the documents print it.
    oPnlAnteprima = new QFrame(page);
    oPnlAnteprima->setObjectName(QStringLiteral("oPnlAnteprima"));
    // The preview is a sheet of fixed size whose parts are placed by coordinates, without a
    // layout. Changing this size means moving every setGeometry() below with it.
    oPnlAnteprima->setFixedSize(600, 300);
    oPnlAnteprima->setFrameShape(QFrame::Box);
    oPnlAnteprima->setAutoFillBackground(true);
    QPalette pal = oPnlAnteprima->palette();
    // Sheet and text colours are set outright, so the preview looks like black print on white
    // paper under a dark desktop theme too.
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    oPnlAnteprima->setPalette(pal);
    oImgAntTop = new QLabel(oPnlAnteprima);
    oImgAntTop->setObjectName(QStringLiteral("oImgAntTop"));
    oImgAntTop->setGeometry(10, 10, 140, 70);
    oImgAntTop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oLblAntAtt1 = new QLabel(oPnlAnteprima);
    oLblAntAtt1->setObjectName(QStringLiteral("oLblAntAtt1"));
    // Starts at 160, ten pixels after the top logo ends (10 + 140), and stops at 590 to leave the
    // same margin on the right.
    oLblAntAtt1->setGeometry(160, 20, 430, 40);
    oLblAntAtt1->setFont(QFont(QStringLiteral("DejaVu Sans"), 18, QFont::Bold));
    oLblAntAtt2 = new QLabel(oPnlAnteprima);
    oLblAntAtt2->setObjectName(QStringLiteral("oLblAntAtt2"));
    oLblAntAtt2->setGeometry(10, 84, 580, 18);
    oLblAntAtt2->setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    oImgAntSfondo = new QLabel(oPnlAnteprima);
    oImgAntSfondo->setObjectName(QStringLiteral("oImgAntSfondo"));
    oImgAntSfondo->setGeometry(200, 110, 200, 120);
    oImgAntSfondo->setAlignment(Qt::AlignCenter);
    auto* rule = new QFrame(oPnlAnteprima);
    rule->setGeometry(10, 244, 580, 1);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #000000; background-color: #000000;"));
    oLblAntPiede = new QLabel(oPnlAnteprima);
    oLblAntPiede->setObjectName(QStringLiteral("oLblAntPiede"));
    // The footer runs from 248 to 294, just under the rule at 244 and inside the sheet's 300. Long
    // lines wrap within that height.
    oLblAntPiede->setGeometry(10, 248, 580, 46);
    oLblAntPiede->setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    oLblAntPiede->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    oLblAntPiede->setWordWrap(true);
    v->addWidget(oPnlAnteprima, 0, Qt::AlignHCenter);
    v->addStretch();
    return page;
}

// Both offices use the same grid, with labels in columns 0, 2 and 4 and fields in 1, 3 and 5.
// Column 3 takes the spare width, so the town grows with the window while postcode and province do
// not.
QWidget* RagioneSociale::pageIndirizzi() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpSedeLegale = new QGroupBox(QStringLiteral("Indirizzo Sede Legale"), page);
    oGrpSedeLegale->setObjectName(QStringLiteral("oGrpSedeLegale"));
    auto* g = new QGridLayout(oGrpSedeLegale);
    oGetViaFisc = field(QStringLiteral("oGetViaFisc"), QStringLiteral("VIA_FISC"));
    oGetNCivFisc = field(QStringLiteral("oGetNCivFisc"), QStringLiteral("N_CIV_FISC"));
    oGetCapFisc = field(QStringLiteral("oGetCapFisc"), QStringLiteral("CAP_FISC"), digits(5));
    oGetLocFisc = field(QStringLiteral("oGetLocFisc"), QStringLiteral("LOC_FISC"));
    oGetProvFisc = field(QStringLiteral("oGetProvFisc"), QStringLiteral("PROV_FISC"));
    oGetTel = field(QStringLiteral("oGetTel"), QStringLiteral("TEL_PERS"), digits(14));
    oGetFax = field(QStringLiteral("oGetFax"), QStringLiteral("FAX_PERS"), digits(14));
    oGetEmail = field(QStringLiteral("oGetEmail"), QStringLiteral("EMAIL"));
    oGetRefFisc = field(QStringLiteral("oGetRefFisc"), QStringLiteral("REF_FISC"));
    place(g, 0, 0, QStringLiteral("Indirizzo"), oGetViaFisc, 3);
    place(g, 0, 4, QStringLiteral("N. civ."), oGetNCivFisc);
    place(g, 1, 0, QStringLiteral("C.A.P."), oGetCapFisc);
    place(g, 1, 2, QStringLiteral("Località"), oGetLocFisc);
    place(g, 1, 4, QStringLiteral("Prov."), oGetProvFisc);
    place(g, 2, 0, QStringLiteral("Telefono"), oGetTel);
    place(g, 2, 2, QStringLiteral("FAX"), oGetFax);
    place(g, 3, 0, QStringLiteral("e-mail"), oGetEmail, 3);
    place(g, 4, 0, QStringLiteral("Nominativo referente"), oGetRefFisc, 3);
    g->setColumnStretch(3, 1);
    v->addWidget(oGrpSedeLegale);

    oGrpSedeOperativa = new QGroupBox(QStringLiteral("Indirizzo Sede Operativa"), page);
    oGrpSedeOperativa->setObjectName(QStringLiteral("oGrpSedeOperativa"));
    auto* o = new QGridLayout(oGrpSedeOperativa);
    oGetViaSede = field(QStringLiteral("oGetViaSede"), QStringLiteral("VIA_SEDE"));
    oGetNCivSede = field(QStringLiteral("oGetNCivSede"), QStringLiteral("N_CIV_SEDE"));
    oGetCapSede = field(QStringLiteral("oGetCapSede"), QStringLiteral("CAP_SEDE"), digits(5));
    oGetLocSede = field(QStringLiteral("oGetLocSede"), QStringLiteral("LOC_SEDE"));
    oGetProvSede = field(QStringLiteral("oGetProvSede"), QStringLiteral("PROV_SEDE"));
    oGetTel1 = field(QStringLiteral("oGetTel1"), QStringLiteral("TEL_PERS1"), digits(14));
    oGetFax1 = field(QStringLiteral("oGetFax1"), QStringLiteral("FAX_PERS1"), digits(14));
    oGetEmail1 = field(QStringLiteral("oGetEmail1"), QStringLiteral("EMAIL1"));
    oGetRefSede = field(QStringLiteral("oGetRefSede"), QStringLiteral("REF_SEDE"));
    place(o, 0, 0, QStringLiteral("Indirizzo"), oGetViaSede, 3);
    place(o, 0, 4, QStringLiteral("N. civ."), oGetNCivSede);
    place(o, 1, 0, QStringLiteral("C.A.P."), oGetCapSede);
    place(o, 1, 2, QStringLiteral("Località"), oGetLocSede);
    place(o, 1, 4, QStringLiteral("Prov."), oGetProvSede);
    place(o, 2, 0, QStringLiteral("Telefono"), oGetTel1);
    place(o, 2, 2, QStringLiteral("FAX"), oGetFax1);
    place(o, 3, 0, QStringLiteral("e-mail"), oGetEmail1, 3);
    place(o, 4, 0, QStringLiteral("Nominativo referente"), oGetRefSede, 3);
    o->setColumnStretch(3, 1);
    v->addWidget(oGrpSedeOperativa);
    v->addStretch();
    return page;
}

QWidget* RagioneSociale::pageFiscali() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpFiscali = new QGroupBox(QStringLiteral("Dati Fiscali"), page);
    oGrpFiscali->setObjectName(QStringLiteral("oGrpFiscali"));
    auto* g = new QGridLayout(oGrpFiscali);
    oGetPIva = field(QStringLiteral("oGetPIva"), QStringLiteral("PI_PERS"), digits(11));
    // No digit picture here, unlike the VAT number above: the tax code of a person contains
    // letters.
    oGetCF = field(QStringLiteral("oGetCF"), QStringLiteral("CF_PERS"));
    oGetCciaa = field(QStringLiteral("oGetCciaa"), QStringLiteral("N_CCIAA"), digits(11));
    oGetAlbo = field(QStringLiteral("oGetAlbo"), QStringLiteral("N_ALBO"), digits(11));
    oGetRappr = field(QStringLiteral("oGetRappr"), QStringLiteral("RAPPR_LEGA"));
    oGetRespTecn = field(QStringLiteral("oGetRespTecn"), QStringLiteral("RESP_TECN"));
    oGetSettore = field(QStringLiteral("oGetSettore"), QStringLiteral("SETTORE_AT"));
    place(g, 0, 0, QStringLiteral("Partita IVA :"), oGetPIva);
    place(g, 1, 0, QStringLiteral("Codice fiscale :"), oGetCF);
    place(g, 2, 0, QStringLiteral("N. iscr. C.C.I.A.A. :"), oGetCciaa);
    place(g, 3, 0, QStringLiteral("N. iscr. Albo imprese :"), oGetAlbo);
    place(g, 4, 0, QStringLiteral("Legale rappresentante :"), oGetRappr);
    place(g, 5, 0, QStringLiteral("Responsabile tecnico :"), oGetRespTecn);
    place(g, 6, 0, QStringLiteral("Settore attività :"), oGetSettore);
    g->setColumnStretch(1, 1);
    v->addWidget(oGrpFiscali);
    v->addStretch();
    return page;
}

QWidget* RagioneSociale::pageBanca() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    oGrpBanca = new QGroupBox(QStringLiteral("Coordinate bancarie"), page);
    oGrpBanca->setObjectName(QStringLiteral("oGrpBanca"));
    auto* g = new QGridLayout(oGrpBanca);
    oGetBanca = field(QStringLiteral("oGetBanca"), QStringLiteral("NS_BANCA"));
    // An Italian IBAN has 27 characters, letters among them, hence 27 positions of "X" instead of
    // digits.
    oGetIban = field(QStringLiteral("oGetIban"), QStringLiteral("NS_IBAN"), QString(27, QLatin1Char('X')));
    place(g, 0, 0, QStringLiteral("Agenzia banca"), oGetBanca);
    place(g, 1, 0, QStringLiteral("Codice IBAN"), oGetIban);
    g->setColumnStretch(1, 1);
    v->addWidget(oGrpBanca);
    v->addStretch();
    return page;
}

// --- events --------------------------------------------------------------------------

void RagioneSociale::DbfRagioneCreate(kit::TDbfDataSet* ds) {
    // These settings must be in place before the table is opened below. Shared mode lets other
    // workstations use the table meanwhile, which is why saving has to reckon with a record made
    // elsewhere.
    ds->lKeyExact = true;
    ds->lShared = true;
    kit::OpenOrWarn(ds, this);
}

// Opens the table, then loads the logo paths before the first preview, which draws from them. An
// empty table gives two empty paths. If the table did not open, StatoVisualizza() leaves
// "Modifica" disabled.
bool RagioneSociale::FormInitialize(QObject*) {
    oDbfRagione->create();
    oDbfRagione->GoTop();
    cLogoTop = oDbfRagione->Eof() ? QString() : oDbfRagione->Text(QStringLiteral("LOGOTOP"));
    cLogoSfondo = oDbfRagione->Eof() ? QString() : oDbfRagione->Text(QStringLiteral("LOGOSFONDO"));
    oTabRagione->setCurrentIndex(0);
    StatoVisualizza();
    AggiornaAnteprima();
    return true;
}

// Returns true in every case and asks nothing. A pending Edit or Insert is cancelled before the
// table is closed.
bool RagioneSociale::FormClose(QObject*) {
    // Unsaved changes go with the form.
    if (oDbfRagione->state() != kit::DataSetState::Browse) oDbfRagione->Cancel();
    oDbfRagione->setOpen(false);
    return true;
}

// Disabling the group boxes is enough for all the fields in them. BtnModificaClick must enable the
// same list, since a widget disabled by name stays so even when its parent is enabled again. The
// preview is not listed and keeps its normal look.
void RagioneSociale::StatoVisualizza() {
    editing_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{oGrpAnagrafica, oGrpSedeLegale, oGrpSedeOperativa, oGrpFiscali,
                                                      oGrpBanca, oImgLogoTop, oImgLogoSfondo})
        w->setEnabled(false);
    oBtnModifica->setEnabled(oDbfRagione->lOpen());
    oBtnSalva->setEnabled(false);
}

void RagioneSociale::BtnModificaClick(QObject*) {
    if (editing_ || !oDbfRagione->lOpen()) return;
    // The one record is made by the first save.
    oDbfRagione->GoTop();
    // At the end of file right after GoTop() the table is empty, so a record is added; otherwise
    // the existing one is edited.
    const bool ok = oDbfRagione->Eof() ? oDbfRagione->AddNew() : oDbfRagione->Edit();
    // When the dataset refuses, the form stays in viewing state; editing_ is set only afterwards,
    // so that flag and dataset agree.
    if (!ok) return;
    editing_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{oGrpAnagrafica, oGrpSedeLegale, oGrpSedeOperativa, oGrpFiscali,
                                                      oGrpBanca, oImgLogoTop, oImgLogoSfondo})
        w->setEnabled(true);
    oBtnModifica->setEnabled(false);
    oBtnSalva->setEnabled(true);
    // The first tab comes to the front before the focus is set, because oGetDitta is on it and a
    // field on a hidden page cannot be typed into.
    oTabRagione->setCurrentIndex(0);
    oGetDitta->setFocus(Qt::OtherFocusReason);
}

// Called by "Salva" only while the dataset is in Insert. It returns true with the insert still
// pending if the table is still empty, or true with the existing record in Edit and the typed
// values put into it. It returns false when that record cannot be edited, and the save stops
// there.
bool RagioneSociale::NelRecordEsistente() {
    xbase::Table* t = oDbfRagione->table();
    // The refresh comes before goTop() so that the end-of-file test judges the table as it is now,
    // not as it was when "Modifica" was pressed.
    t->refresh();
    t->goTop();
    if (t->eof()) return true;
    // Another workstation made the one record since "Modifica": what was typed goes into it,
    // rather than into a second record that nothing would ever read.
    QList<QPair<QString, QVariant>> typed;
    // The values have to be collected before Cancel() below, which discards the new record that
    // holds them.
    for (int i = 0; i < t->structure().count(); ++i) {
        const QString name = QString::fromStdString(t->structure()[i].name);
        const QVariant v = oDbfRagione->Get(name);
        // Fields that are empty or hold only spaces are not carried over: a province of "MI" is,
        // one of two blanks is not.
        if (!v.toString().trimmed().isEmpty()) typed.append({name, v});
    }
    oDbfRagione->Cancel();
    // Refresh and GoTop bring the dataset onto the record the other workstation made, which Edit
    // then opens.
    oDbfRagione->Refresh();
    oDbfRagione->GoTop();
    if (!oDbfRagione->Edit()) return false;
    for (const auto& [name, v] : typed) oDbfRagione->Put(name, v);
    return true;
}

void RagioneSociale::BtnSalvaClick(QObject*) {
    if (!editing_) return;
    // Only a new record needs this check; an edited one already exists.
    if (oDbfRagione->state() == kit::DataSetState::Insert && !NelRecordEsistente()) return;
    // Choosing a logo changes only the two members, so their paths enter the record here, after
    // NelRecordEsistente() has settled which record that is. A refusal leaves the form editing.
    if (!oDbfRagione->Put(QStringLiteral("LOGOTOP"), cLogoTop) ||
        !oDbfRagione->Put(QStringLiteral("LOGOSFONDO"), cLogoSfondo))
        return;
    // A refused lock keeps the form editing, with what was typed.
    if (!oDbfRagione->Update()) return;
    // Reached only once the record is written; the preview then shows the saved data.
    StatoVisualizza();
    AggiornaAnteprima();
}

// Serves both boxes: working is a reference to the path member of the box clicked, and other is
// the box that takes no clicks while the dialog is open.
void RagioneSociale::scegliLogo(LogoBox* other, QString& working, const QString& dbField) {
    if (!editing_) return;
    other->setEnabled(false);
    // The folder of the logo shown, else the picture folder.
    const QString shown = kit::StoredFilePath(working);
    // A logo stored in some folder opens the dialog in that folder, so a second picture beside it
    // is quickly found.
    const QString start = shown.isEmpty() ? common::CPATHIMM() : QFileInfo(shown).absolutePath();
    const QString chosen = kit::GetOpenFileName(this, QStringLiteral("Seleziona immagine"), start,
                                                QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.png *.gif);;Tutti i file (*)"));
    // Enabled again before any of the returns below, so that no outcome leaves the other box dead.
    other->setEnabled(true);
    // Cancelling the dialog takes the logo away; a chosen one is stored as
    // every picture path is, without its drive letter.
    QString stored;
    if (!chosen.isEmpty()) {
        const std::optional<QString> path = kit::PicturePathFor(oDbfRagione, dbField, chosen, this);
        // Without a usable path the previous logo stays as it was, unlike a cancelled dialog,
        // which empties it.
        if (!path) return;
        stored = *path;
    }
    // Only the member changes here. The record receives the path at "Salva", so closing the form
    // without saving keeps the stored logo.
    working = stored;
    AggiornaAnteprima();
}

void RagioneSociale::ImgLogoTopClick(QObject*) {
    scegliLogo(oImgLogoSfondo, cLogoTop, QStringLiteral("LOGOTOP"));
}

void RagioneSociale::ImgLogoSfondoClick(QObject*) {
    scegliLogo(oImgLogoTop, cLogoSfondo, QStringLiteral("LOGOSFONDO"));
}

// Draws each logo twice, in its box and on the sheet, from the working paths, so a choice not yet
// saved is already visible. The two activity lines come from the edit controls and the footer from
// the dataset.
void RagioneSociale::AggiornaAnteprima() {
    showPicture(oImgLogoTop, cLogoTop);
    showPicture(oImgLogoSfondo, cLogoSfondo);
    showPicture(oImgAntTop, cLogoTop);
    showPicture(oImgAntSfondo, cLogoSfondo);
    oLblAntAtt1->setText(oGetAttivita1->text());
    oLblAntAtt2->setText(oGetAttivita2->text());
    // Trimming removes the blanks that pad fixed-width fields, so the isEmpty() tests below also
    // catch fields of spaces only.
    auto t = [this](const char* f) { return kit::TrimRight(oDbfRagione->Text(QString::fromLatin1(f))).trimmed(); };
    // Name and owner on their lines, then the registered office as an address reads.
    QStringList lines;
    for (const QString& s : {t("DITTA_PERS"), t("TITOL_PERS")})
        if (!s.isEmpty()) lines << s;
    // For "Via Roma", "12", "20100", "Milano" and "MI" the street becomes "Via Roma 12", the town
    // "20100 Milano (MI)", and the footer line "Via Roma 12 - 20100 Milano (MI)".
    QString street = t("VIA_FISC");
    if (!t("N_CIV_FISC").isEmpty()) street += QLatin1Char(' ') + t("N_CIV_FISC");
    QString town = (t("CAP_FISC") + QLatin1Char(' ') + t("LOC_FISC")).trimmed();
    if (!t("PROV_FISC").isEmpty()) town += QStringLiteral(" (") + t("PROV_FISC") + QLatin1Char(')');
    QStringList address;
    // Empty parts are dropped before joining, so a missing street or town leaves no stray dash.
    // Trimming here also removes the leading space of a house number without a street.
    for (const QString& s : {street.trimmed(), town.trimmed()})
        if (!s.isEmpty()) address << s;
    if (!address.isEmpty()) lines << address.join(QStringLiteral(" - "));
    oLblAntPiede->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace masterdata
