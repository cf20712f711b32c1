/*
 * Builds and runs the employee register window: an employee grid, six tabbed pages, and buttons
 * for records, prints and scans. The constructor creates the tables and widgets and binds the
 * events; FormInitialize() then opens the tables, loads the settings and starts browsing, and
 * FormClose() undoes that. Browsing follows the grid through DBDipendChange() to
 * DipendenteCorrente(), which sets the shared folder, PDF name, equipment lists and pictures. New
 * and Edit leave browsing through modoModifica(), and Save or Cancel return to it through
 * Disabilita(). Prints start only from browsing, and the dossier narrows the employee table to one
 * person while it runs.
 */
#include "staff/anagrafe_dipend.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "report/report.h"
#include "staff/dotaz.h"
#include "staff/scanimmagini.h"

namespace staff {

namespace {

// These two fields are read together wherever an employee's folder or PDF name is worked out, and
// they also feed the first two grid columns.
const QString kCognome = QStringLiteral("COGNOME");
const QString kNome = QStringLiteral("NOME");
const QString kFiltroImmagini = QStringLiteral("File immagine (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff)");
const QString kCopiaConforme = QStringLiteral("Copia conforme all'originale depositato in archivio");

constexpr int kLarghezza = 1060;
constexpr int kAltezza = 720;

// Record fields holding the picture paths. The index is shared with kTitoliImmagine and oImmagine,
// and travels on each label as its "immagine" property: 0 is the photo, 1 and 2 the identity card,
// 3 and 4 the tax code card. Reordering one array alone would store a picture in another one's
// field.
const char* const kCampiImmagine[5] = {"FOTO_DIP", "INTERNO_CI", "ESTERNO_CI", "FRONTE_CF", "RETRO_CF"};
const char* const kTitoliImmagine[5] = {"Foto", "Interno", "Esterno", "Fronte", "Retro"};

// The dossier boxes, in the order of the settings.
const char* const kDocumenti[11] = {"Consegna D.P.I.",    "Consegna Attrezzatura", "Consegna Strumentazione",
                                    "Consegna Tesserino", "Tesserino",             "Manuale uso D.P.I.",
                                    "Lettera assunzione", "Privacy",               "Carta Identità",
                                    "Codice Fiscale",     "Documenti firmati"};

// The rates and allowances, each with its [TARIFFE] key (same order).
struct Tariffa {
    // Name of the field in the employee table; it also forms the edit's object name, so VIAGGIO
    // gives oGetVIAGGIO.
    const char* campo;
    const char* etichetta;
    // Picks the group box and the number picture. The six hourly entries must stay first: the row
    // arithmetic in the constructor and the two "load standard values" handlers rely on hourly
    // being 0 to 5 and daily 6 to 9.
    bool oraria;
};
const Tariffa kTariffeDip[10] = {
    {"VIAGGIO", "Viaggio:", true},           {"LAV1", "Lav. ordinario 1:", true}, {"LAV2", "Lav. ordinario 2:", true},
    {"STR1", "Straordinario 1:", true},      {"STR2", "Straordinario 2:", true},  {"STR3", "Straordinario 3:", true},
    {"VITTO", "Vitto:", false},              {"ALLOGGIO", "Alloggio:", false},    {"TRASFERTA", "Trasferta:", false},
    {"EXTRA", "Extra:", false},
};

// Page titles in the numeric order of Dotazione: 0 tools, 1 protective equipment, 2 instruments.
// The same index selects the tables, the grid, the two buttons and the "lista" property.
const char* const kPagineDot[3] = {"Attrezzi e utensili", "D.P.I.", "Strumenti"};

QLabel* etichetta(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A press on an image is its click.
class ClickFilter : public QObject {
public:
    using QObject::QObject;
    // A filter sees an event before the widget does, so a disabled label would still react to a
    // press without the isEnabled() test; that test is what keeps pictures unchangeable while
    // browsing. The cast needs a QWidget, which holds because the filter is installed on the
    // picture labels only.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QWidget*>(o)->isEnabled()) {
            kit::fireEvent(o, QStringLiteral("OnClick"));
            // The press is consumed here, so the label itself does not handle it as well.
            return true;
        }
        return false;
    }
};

}  // namespace

// The order inside matters: the tables come first because the data-bound edits take the oDbfDipend
// pointer as they are built, and the events are bound last, once every sender exists. No table is
// opened here, so nothing in this constructor may read a record.
AnagrafeDipend::AnagrafeDipend(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("AnagrafeDipend"));
    setWindowTitle(QStringLiteral("Gestione anagrafe dipendenti"));
    setFixedSize(kLarghezza, kAltezza);
    kit::CentreOnScreen(this);

    oNtxDipend = new kit::TNtxDataSource(this, kCartellaDipend);
    oNtxTracciati = new kit::TNtxDataSource(this, QStringLiteral("Tracciati"));
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    // Gives each table this form as its parent, which is how FormClose() later finds them all
    // among children(), and an object name.
    auto dataSet = [this](kit::TNtxDataSource* source, const QString& file, const QString& name) {
        auto* d = new kit::TDbfDataSet(this, source, file);
        d->setObjectName(name);
        return d;
    };
    oDbfDipend = dataSet(oNtxDipend, kDipend, QStringLiteral("oDbfDipend"));
    for (int i = 0; i < 3; ++i) {
        const TipoDotazione& t = Tipo(static_cast<Dotazione>(i));
        // section() keeps the text before the first dot, so a file called X.DBF gets the object
        // name oDbfX.
        oDbfDot[static_cast<size_t>(i)] = dataSet(oNtxDipend, t.dipendente, QStringLiteral("oDbf") + t.dipendente.section(QLatin1Char('.'), 0, 0));
    }
    oDbfDipPres = dataSet(oNtxDipend, QStringLiteral("DipPres.Dbf"), QStringLiteral("oDbfDipPres"));
    for (int i = 0; i < 3; ++i) {
        const TipoDotazione& t = Tipo(static_cast<Dotazione>(i));
        oDbfKit[static_cast<size_t>(i)] = dataSet(oNtxTracciati, t.kit, QStringLiteral("oDbf") + t.kit.section(QLatin1Char('.'), 0, 0));
    }
    oDbfRagione = dataSet(oNtxDati, QStringLiteral("RAGIONE.DBF"), QStringLiteral("oDbfRagione"));

    // One filter object serves all five picture labels; the form owns it, so it lives as long as
    // they do.
    auto* clicks = new ClickFilter(this);

    // --- top left: the filter switch and the employees
    auto* left = new QWidget(this);
    left->setGeometry(8, 8, 430, 250);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    oChkFiltri = new kit::TCheckBox(QStringLiteral("Attiva Barra Filtri"), left);
    oChkFiltri->setObjectName(QStringLiteral("oChkFiltri"));
    lv->addWidget(oChkFiltri);
    oDBDipend = new kit::TDBBrowse(left);
    oDBDipend->setObjectName(QStringLiteral("oDBDipend"));
    lv->addWidget(oDBDipend, 1);

    // --- top right: the dossier choices and the prints
    oGrpDocumenti = new QGroupBox(QStringLiteral("Seleziona documenti"), this);
    oGrpDocumenti->setObjectName(QStringLiteral("oGrpDocumenti"));
    oGrpDocumenti->setGeometry(446, 4, 440, 254);
    auto* dg = new QGridLayout(oGrpDocumenti);
    dg->setVerticalSpacing(2);
    for (int i = 0; i < 11; ++i) {
        auto* c = new kit::TCheckBox(QString::fromUtf8(kDocumenti[i]), oGrpDocumenti);
        c->setObjectName(QStringLiteral("oChkDoc%1").arg(i + 1));
        oChkDoc[static_cast<size_t>(i)] = c;
        // Fills downwards in columns of six: boxes 0 to 5 take the first column, 6 to 10 the
        // second. Box 8, for example, lands at row 2, column 1. Rows 6 and 7 stay free for the
        // date and the print controls.
        dg->addWidget(c, i % 6, i / 6);
    }
    oGetDataDoc = new kit::TDateEdit(oGrpDocumenti);
    oGetDataDoc->setObjectName(QStringLiteral("oGetDataDoc"));
    oGetDataDoc->setFixedWidth(100);
    dg->addWidget(etichetta(QStringLiteral("Data documenti:"), oGrpDocumenti), 6, 0);
    dg->addWidget(oGetDataDoc, 6, 1);
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa"), oGrpDocumenti);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    oMenuElenco = oBtnStampa->AddItem(QStringLiteral("Elenco dipendenti"), QStringLiteral("oMenuElenco"));
    oMenuElenco->setToolTip(QStringLiteral("Stampa elenco dipend."));
    oMenuScheda = oBtnStampa->AddItem(QStringLiteral("Scheda dipendente"), QStringLiteral("oMenuScheda"));
    oMenuScheda->setToolTip(QStringLiteral("Stampa scheda dipend."));
    oMenuDossier = oBtnStampa->AddItem(QStringLiteral("Dossier documenti"), QStringLiteral("oMenuDossier"));
    oMenuDossier->setToolTip(QStringLiteral("Stampa tutti i documenti selezionati"));
    oBtnStampa->oMenu()->setToolTipsVisible(true);
    oChkPdf = new kit::TCheckBox(QStringLiteral("Genera PDF"), oGrpDocumenti);
    oChkPdf->setObjectName(QStringLiteral("oChkPdf"));
    dg->addWidget(oBtnStampa, 7, 0);
    dg->addWidget(oChkPdf, 7, 1);

    auto* side = new QWidget(this);
    side->setGeometry(894, 12, kLarghezza - 894 - 8, 240);
    auto* sv = new QVBoxLayout(side);
    sv->setContentsMargins(0, 0, 0, 0);
    // Takes the member pointer by reference, so the call both creates the button and stores it in
    // the form.
    auto sideButton = [&](kit::TButton*& b, const char* name, const QString& caption) {
        b = new kit::TButton(caption, side);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(34);
        sv->addWidget(b);
    };
    sideButton(oBtnDotazioni, "oBtnDotazioni", QStringLiteral("Tabelle dotazioni"));
    sideButton(oBtnScansiona, "oBtnScansiona", QStringLiteral("Scansiona documenti"));
    sideButton(oBtnSelezionaDoc, "oBtnSelezionaDoc", QStringLiteral("Seleziona documenti"));
    sv->addStretch();

    // --- the six pages
    oFolder = new QTabWidget(this);
    oFolder->setObjectName(QStringLiteral("oFolder"));
    oFolder->setGeometry(8, 266, kLarghezza - 16, kAltezza - 266 - 50);

    // "Anagrafica"
    auto* anag = new QWidget;
    auto* ag = new QGridLayout(anag);
    ag->setVerticalSpacing(3);
    // Builds one label and edit pair bound to an employee field. Each logical column uses two grid
    // columns, so col 1 puts the label in grid column 2 and the edit in 3. The edit is returned so
    // that the caller can add it to aCampiAnagrafica; one left out of that list is not switched by
    // the editing modes.
    auto campo = [&](const char* field, const char* label, int row, int col, const QString& picture = {}) {
        kit::TEdit* e = nullptr;
        const QString f = QString::fromLatin1(field);
        e = new kit::TDBMaskEdit(anag, oDbfDipend, f, picture);
        e->setObjectName(QStringLiteral("oGet") + f);
        ag->addWidget(etichetta(QString::fromUtf8(label), anag), row, col * 2);
        ag->addWidget(e, row, col * 2 + 1);
        return e;
    };
    // The date counterpart of campo(), with the same placement rule. It returns the base edit type
    // so that both helpers can be chained into the same list.
    auto dataCampo = [&](const char* field, const char* label, int row, int col) {
        const QString f = QString::fromLatin1(field);
        auto* e = new kit::TDBDateEdit(anag, oDbfDipend, f);
        e->setObjectName(QStringLiteral("oGet") + f);
        ag->addWidget(etichetta(QString::fromUtf8(label), anag), row, col * 2);
        ag->addWidget(e, row, col * 2 + 1);
        return static_cast<kit::TEdit*>(e);
    };
    oGetCognome = campo("COGNOME", "Cognome:", 0, 0, QStringLiteral("@!"));
    oGetNome = campo("NOME", "Nome:", 1, 0, QStringLiteral("@!"));
    // This list is what Disabilita() switches off and modoModifica() switches on, so a new
    // editable field on this page has to be appended to it.
    aCampiAnagrafica << oGetCognome << oGetNome;
    aCampiAnagrafica << campo("INDIRIZZO", "Indirizzo:", 2, 0) << campo("LOCALITA", "Localita:", 3, 0);
    oGetCodFisc = campo("COD_FISC", "Cod. Fiscale:", 4, 0, QStringLiteral("@!"));
    // Replaces the object name that campo() has just given, so this edit is not found as
    // oGetCOD_FISC.
    oGetCodFisc->setObjectName(QStringLiteral("oDBMaskEdit5"));
    aCampiAnagrafica << oGetCodFisc << campo("TELEFONO", "Telefono:", 5, 0) << campo("LUOGO_NASC", "Nato a:", 6, 0)
                     << dataCampo("DATA_NASC", "Data nascita:", 7, 0);
    // Kept out of aCampiAnagrafica on purpose of its read-only state: modoModifica() does not
    // enable it, and the user cannot type an employee code here.
    oGetCodiceDi = campo("CODICE_DI", "Codice dip.:", 8, 0);
    oGetCodiceDi->setAlwaysReadOnly(true);
    aCampiAnagrafica << campo("INPS", "Cod. INPS:", 0, 1) << campo("INAIL", "Cod. INAIL:", 1, 1)
                     << campo("BANCA", "Banca:", 2, 1) << campo("ABI", "Abi:", 3, 1, QStringLiteral("99999"))
                     << campo("CAB", "Cab:", 4, 1, QStringLiteral("99999"))
                     << campo("CC_BANCA", "N. c.c.:", 5, 1, QStringLiteral("9999999999"))
                     << campo("IBAN", "Iban:", 6, 1, QStringLiteral("@!")) << dataCampo("DATA_ASS", "Data assunzione:", 7, 1)
                     << dataCampo("DATA_CESS", "Data cessazione:", 8, 1) << dataCampo("DATA_VI_ME", "Data ultima visita medica:", 0, 2)
                     << campo("MANSIONE", "Mansione:", 1, 2) << campo("QUALIFICA", "Qualifica:", 2, 2)
                     << campo("INCAR_SIC", "Incarichi per la sicurezza:", 3, 2);
    auto* note = new kit::TDBMemo(anag, oDbfDipend, QStringLiteral("NOTE_DIP"));
    note->setObjectName(QStringLiteral("oGetNOTE_DIP"));
    ag->addWidget(etichetta(QStringLiteral("Note:"), anag), 4, 4, Qt::AlignRight | Qt::AlignTop);
    // Spans rows 4 to 8 so that the memo fills the space under the third column's four single-line
    // fields.
    ag->addWidget(note, 4, 5, 5, 1);
    aCampiAnagrafica << note;
    for (int c : {1, 3, 5}) ag->setColumnStretch(c, 1);
    // Creates one clickable picture label. The "immagine" property carries the index that
    // ImmagineClick() turns back into a field name, so a single handler can serve all five.
    auto makeImage = [&](int i, QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setObjectName(QStringLiteral("oImmagine%1").arg(i + 1));
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        l->setProperty("immagine", i);
        l->setToolTip(QString::fromUtf8(kTitoliImmagine[i]));
        l->installEventFilter(clicks);
        oImmagine[static_cast<size_t>(i)] = l;
        return l;
    };
    auto* foto = new QGroupBox(QStringLiteral("Foto"), anag);
    auto* fv = new QVBoxLayout(foto);
    QLabel* fotoBox = makeImage(kFoto, foto);
    fotoBox->setFixedSize(130, 160);
    fv->addWidget(fotoBox);
    ag->addWidget(foto, 0, 6, 9, 1);
    oFolder->addTab(anag, QStringLiteral("Anagrafica"));

    // "C.I. - C.F."
    auto* cards = new QWidget;
    auto* cg = new QGridLayout(cards);
    const char* const gruppi[2] = {"Carta d'identità", "Codice fiscale"};
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(QString::fromUtf8(gruppi[g]), cards);
        auto* bg = new QGridLayout(box);
        for (int s = 0; s < 2; ++s) {
            // Index 0 is the photo on the first page, so the cards start at 1: the tax code box (g
            // = 1) with its first side (s = 0) gives 1 + 2 + 0 = 3, which is FRONTE_CF.
            const int i = 1 + g * 2 + s;
            QLabel* img = makeImage(i, box);
            img->setFixedSize(220, 140);
            bg->addWidget(new QLabel(QString::fromUtf8(kTitoliImmagine[i]), box), 0, s);
            bg->addWidget(img, 1, s);
            auto* p = new kit::TDBEdit(box, oDbfDipend, QString::fromLatin1(kCampiImmagine[i]));
            p->setObjectName(QStringLiteral("oGetPercorso%1").arg(i));
            // The path is shown but not typed: it changes through ImmagineClick(), which converts
            // the chosen file name before storing it.
            p->setAlwaysReadOnly(true);
            bg->addWidget(p, 2, s);
            // The photo has no path box, so this array is one position behind oImmagine: picture 3
            // has its path at index 2.
            oGetPercorso[static_cast<size_t>(i - 1)] = p;
        }
        bg->setRowStretch(3, 1);
        cg->addWidget(box, 0, g);
    }
    cg->setRowStretch(1, 1);
    oFolder->addTab(cards, QStringLiteral("C.I. - C.F."));

    // The three lists of issued equipment.
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        auto* grid = new kit::TDBBrowse(page);
        grid->setObjectName(QStringLiteral("oBrowseDot%1").arg(i + 1));
        // Tells the shared key handler which of the three lists it is working on; the two buttons
        // below carry the same property for their click handlers.
        grid->setProperty("lista", i);
        grid->setProperty("kitOwnEnter", true);
        grid->setToolTip(i == 0 ? QStringLiteral("Freccia giù o Ins per una nuova riga, Canc per cancellare la riga")
                                : QStringLiteral("Freccia giù per una nuova riga, Canc per cancellare la riga"));
        pv->addWidget(grid, 1);
        auto* buttons = new QHBoxLayout;
        oBtnCarica[k] = new kit::TButton(QStringLiteral("Carica dotazione"), page);
        oBtnCarica[k]->setObjectName(QStringLiteral("oBtnCarica%1").arg(i + 1));
        oBtnCarica[k]->setProperty("lista", i);
        oBtnCancellaDot[k] = new kit::TButton(QStringLiteral("Cancella dotazione"), page);
        oBtnCancellaDot[k]->setObjectName(QStringLiteral("oBtnCancellaDot%1").arg(i + 1));
        oBtnCancellaDot[k]->setProperty("lista", i);
        buttons->addWidget(oBtnCarica[k]);
        buttons->addWidget(oBtnCancellaDot[k]);
        buttons->addStretch();
        pv->addLayout(buttons);
        oBrowseDot[k] = grid;
        oFolder->addTab(page, QString::fromUtf8(kPagineDot[i]));
    }

    // "Tariffe orarie e rimborsi"
    auto* rates = new QWidget;
    auto* rh = new QHBoxLayout(rates);
    oGrpTariffeOrarie = new QGroupBox(QStringLiteral("Tariffe orarie"), rates);
    oGrpTariffeGiornaliere = new QGroupBox(QStringLiteral("Tariffe giornaliere"), rates);
    auto* og = new QGridLayout(oGrpTariffeOrarie);
    auto* gg = new QGridLayout(oGrpTariffeGiornaliere);
    // The headings need no parent here: each layout already belongs to its group box, and adding a
    // widget to it hands the widget over to that box.
    for (QGridLayout* g : {og, gg}) {
        g->addWidget(new QLabel(QStringLiteral("Dipendente")), 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Standard")), 0, 2);
    }
    for (int i = 0; i < 10; ++i) {
        const Tariffa& t = kTariffeDip[i];
        QGroupBox* box = t.oraria ? oGrpTariffeOrarie : oGrpTariffeGiornaliere;
        QGridLayout* g = t.oraria ? og : gg;
        const QString& picture = t.oraria ? PIC_TARIFFA_ORARIA : PIC_TARIFFA_GIORNALIERA;
        auto* e = new kit::TDBMaskEdit(box, oDbfDipend, QString::fromLatin1(t.campo), picture);
        e->setObjectName(QStringLiteral("oGet") + QString::fromLatin1(t.campo));
        e->setFixedWidth(90);
        // The standard value is a plain edit with no field behind it. It is filled from the
        // settings in FormInitialize(), copied to the employee on request, and written back by
        // FormClose().
        auto* s = new kit::TMaskEdit(box, picture);
        s->setObjectName(QStringLiteral("oGetStandard%1").arg(i + 1));
        s->setFixedWidth(90);
        oGetStandard[static_cast<size_t>(i)] = s;
        // Row 0 holds the headings. Hourly entries use their own index plus one; daily entries
        // start again at the top, so index 6 gives row 1 and index 9 gives row 4.
        const int row = (t.oraria ? i : i - 6) + 1;
        g->addWidget(etichetta(QString::fromUtf8(t.etichetta), box), row, 0);
        g->addWidget(e, row, 1);
        g->addWidget(s, row, 2);
    }
    oBtnTariffeOrarie = new kit::TButton(QStringLiteral("Carica valori\nstandard"), oGrpTariffeOrarie);
    oBtnTariffeOrarie->setObjectName(QStringLiteral("oBtnTariffeOrarie"));
    og->addWidget(oBtnTariffeOrarie, 1, 3, 3, 1);
    oBtnTariffeGiornaliere = new kit::TButton(QStringLiteral("Carica valori\nstandard"), oGrpTariffeGiornaliere);
    oBtnTariffeGiornaliere->setObjectName(QStringLiteral("oBtnTariffeGiornaliere"));
    gg->addWidget(oBtnTariffeGiornaliere, 1, 3, 3, 1);
    // rowCount() is one past the last used row, so the stretch goes to an empty row and pushes the
    // rates to the top. This must follow all the addWidget() calls, otherwise the stretch would
    // fall on a row in use.
    og->setRowStretch(og->rowCount(), 1);
    gg->setRowStretch(gg->rowCount(), 1);
    rh->addWidget(oGrpTariffeOrarie);
    rh->addWidget(oGrpTariffeGiornaliere);
    rh->addStretch();
    oFolder->addTab(rates, QStringLiteral("Tariffe orarie e rimborsi"));

    // --- the record buttons
    auto* bottom = new QWidget(this);
    bottom->setGeometry(8, kAltezza - 44, kLarghezza - 16, 36);
    auto* bh = new QHBoxLayout(bottom);
    bh->setContentsMargins(0, 0, 0, 0);
    auto button = [&](kit::TButton*& b, const char* name, const QString& caption) {
        b = new kit::TButton(caption, bottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(100);
        bh->addWidget(b);
    };
    bh->addStretch();
    button(oBtnNuovo, "oBtnNuovo", QStringLiteral("Nuovo"));
    button(oBtnElimina, "oBtnElimina", QStringLiteral("Elimina"));
    button(oBtnModifica, "oBtnModifica", QStringLiteral("Modifica"));
    button(oBtnSalva, "oBtnSalva", QStringLiteral("Salva"));
    button(oBtnAnnulla, "oBtnAnnulla", QStringLiteral("Annulla"));
    oBtnAnnulla->setCancel(true);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, DotCellaModificata);
    KIT_BIND(oDBDipend, OnChange, DBDipendChange);
    // Makes the grid's Change signal arrive as OnChange, and so as DBDipendChange(), which is what
    // keeps the rest of the form on the selected employee.
    connect(oDBDipend, &kit::TDBBrowse::Change, this, [this] { kit::fireEvent(oDBDipend, QStringLiteral("OnChange")); });
    KIT_BIND(oChkFiltri, OnClick, ChkFiltriClick);
    KIT_BIND(oBtnNuovo, OnClick, BtnNuovoClick);
    KIT_BIND(oBtnElimina, OnClick, BtnEliminaClick);
    KIT_BIND(oBtnModifica, OnClick, BtnModificaClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oGetCognome, OnChange, NomeChange);
    KIT_BIND(oGetNome, OnChange, NomeChange);
    // textEdited fires for the user's typing but not when the program fills the box. That keeps
    // record moves from touching the Save button, and it is also why BtnModificaClick() has to
    // call NomeChange() itself.
    connect(oGetCognome, &QLineEdit::textEdited, this, [this] { kit::fireEvent(oGetCognome, QStringLiteral("OnChange")); });
    connect(oGetNome, &QLineEdit::textEdited, this, [this] { kit::fireEvent(oGetNome, QStringLiteral("OnChange")); });
    KIT_BIND(oGetCodFisc, OnExit, DBMaskEdit5Exit);
    for (QLabel* l : oImmagine) KIT_BIND(l, OnClick, ImmagineClick);
    KIT_BIND(oBtnTariffeOrarie, OnClick, BtnTariffeOrarieClick);
    KIT_BIND(oBtnTariffeGiornaliere, OnClick, BtnTariffeGiornaliereClick);
    for (size_t k = 0; k < 3; ++k) {
        KIT_BIND(oBtnCarica[k], OnClick, BtnCaricaClick);
        KIT_BIND(oBtnCancellaDot[k], OnClick, BtnCancellaDotClick);
        KIT_BIND(oBrowseDot[k], OnKeyDown, BrowseDotKeyDown);
        const int i = static_cast<int>(k);
        // Posts a message with the list index instead of calling the handler from inside the
        // signal, so the grid can finish leaving the cell before DotCellaModificata() stamps, or
        // even deletes, the row. The index is captured by value because the loop variable is gone
        // by then.
        connect(oBrowseDot[k], &kit::TDBBrowse::CellEditEnd, this, [this, i] { PostMessage(kit::WM_PRIVATE, i); });
    }
    KIT_BIND(oBtnDotazioni, OnClick, BtnDotazioniClick);
    KIT_BIND(oBtnScansiona, OnClick, BtnScansionaClick);
    KIT_BIND(oBtnSelezionaDoc, OnClick, BtnSelezionaDocClick);
    // Only this box has a click handler, because it alone depends on files having been chosen
    // beforehand.
    KIT_BIND(oChkDoc[kDocumentiFirmati], OnClick, ChkFirmatiClick);
    KIT_BIND(oMenuElenco, OnClick, StampaElencoClick);
    KIT_BIND(oMenuScheda, OnClick, StampaSchedaClick);
    KIT_BIND(oMenuDossier, OnClick, PopupStampaItem3Click);
    for (QAction* a : {oMenuElenco, oMenuScheda, oMenuDossier})
        connect(a, &QAction::triggered, this, [a] { kit::fireEvent(a, QStringLiteral("OnClick")); });
}

AnagrafeDipend::~AnagrafeDipend() = default;

// --- opening and closing ---------------------------------------------------------

bool AnagrafeDipend::FormInitialize(QObject*) {
    // The sharing and exact-key settings are made before the table is opened. The result tells the
    // caller whether it can go on to create an order; a table that fails to open does not stop the
    // form, which is why later methods test lOpen() before using one.
    auto open = [this](kit::TDbfDataSet* d) {
        d->lShared = true;
        d->lKeyExact = true;
        return kit::OpenOrWarn(d, this);
    };
    // Equipment and employees are ordered on the same tax code field, the key that links the two;
    // attendance uses its own employee field.
    if (open(oDbfDipend)) oDbfDipend->CreateOrder(kCodFisc);
    for (kit::TDbfDataSet* d : oDbfDot)
        if (open(d)) d->CreateOrder(kCodFisc);
    if (open(oDbfDipPres)) oDbfDipPres->CreateOrder(QStringLiteral("COD_DIPEND"));
    for (kit::TDbfDataSet* d : oDbfKit) open(d);
    open(oDbfRagione);

    kit::TIni ini = kit::VelmarisIni();
    lDesignRep = ini.Read(kit::VelmarisKeys::ReportDesign);
    // The settings keys are in the order of kDocumenti, so box and key share the index.
    for (size_t i = 0; i < 11; ++i) oChkDoc[i]->setChecked(ini.Read(kit::VelmarisKeys::DossierChoices[i]));
    oGetDataDoc->setValue(ini.Read(kit::VelmarisKeys::DossierData));
    for (size_t i = 0; i < 10; ++i)
        oGetStandard[i]->setValue(QVariant::fromValue(ini.Read(kit::VelmarisKeys::Tariffe[i])));

    // The columns are described before the table is attached, here and in the equipment grids
    // below.
    oDBDipend->AddColumn(QStringLiteral("Cognome"), kCognome, {}, 150);
    oDBDipend->AddColumn(QStringLiteral("Nome"), kNome, {}, 120);
    oDBDipend->AddColumn(QStringLiteral("Codice fiscale"), kCodFisc, {}, 140);
    oDBDipend->horizontalHeader()->setStretchLastSection(true);
    oDBDipend->setDataSet(oDbfDipend);

    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        const TipoDotazione& t = Tipo(static_cast<Dotazione>(i));
        kit::TDBBrowse* g = oBrowseDot[k];
        g->AddColumn(QStringLiteral("Descrizione"), t.descrizione, {}, 420);
        g->AddColumn(QStringLiteral("Quantità"), t.quantita, {}, 90);
        g->AddColumn(QStringLiteral("Codice Dip."), kCodFisc, {}, 150);
        // Description and quantity can be typed; the third column, the employee's code, is left
        // out because the form fills it in itself when a row is added.
        g->SetColumnEditable(0);
        g->SetColumnEditable(1);
        // The kit's items as they are now: an item added later is offered at the next opening.
        if (oDbfKit[k]->lOpen()) g->SetColumnItems(0, DescrizioniKit(*oDbfKit[k]));
        g->horizontalHeader()->setStretchLastSection(true);
        g->setDataSet(oDbfDot[k]);
    }

    // The order counts from here: GoTop() settles the current record, DipendenteCorrente() derives
    // the folder, lists and pictures from it, and Disabilita() then sets the buttons for browsing.
    // With no employee to select, the focus goes to New instead of the empty grid.
    oFolder->setCurrentIndex(kAnagrafica);
    if (oDbfDipend->lOpen()) oDbfDipend->GoTop();
    DipendenteCorrente();
    Disabilita();
    if (oDbfDipend->lOpen() && oDBDipend->RowCount() > 0)
        oDBDipend->setFocus(Qt::OtherFocusReason);
    else
        oBtnNuovo->setFocus(Qt::OtherFocusReason);
    return true;
}

// Drops an unfinished edit first, then saves the settings if they are to be kept, and closes the
// tables last, since the cancel still needs the employee table open.
bool AnagrafeDipend::FormClose(QObject*) {
    if (inModifica()) oDbfDipend->Cancel();
    // Without this flag the dossier boxes, the date and the standard rates changed during the
    // session are forgotten at closing.
    if (lSalvaCambiamenti) {
        kit::TIni ini = kit::VelmarisIni();
        namespace K = kit::VelmarisKeys;
        // The order the settings file has always had them in.
        const std::array<std::pair<kit::IniLogical, int>, 8> first{{{K::DossierDpi, 0},
                                                                    {K::DossierAttrezzi, 1},
                                                                    {K::DossierStrumenti, 2},
                                                                    {K::DossierTess1, 3},
                                                                    {K::DossierTess2, 4},
                                                                    {K::DossierManuali, 5},
                                                                    {K::DossierAssunzione, 6},
                                                                    {K::DossierPrivacy, 7}}};
        // Each pair ties a typed settings key to its box index, so the key DossierTess1 saves box
        // 3, "Consegna Tesserino". A box inserted into kDocumenti would shift these numbers.
        for (const auto& [key, i] : first) ini.Write(key, oChkDoc[static_cast<size_t>(i)]->isChecked());
        // Written between boxes 7 and 8 to keep the order of the file.
        ini.Write(K::DossierData, oGetDataDoc->Value().toDate());
        ini.Write(K::DossierCi, oChkDoc[8]->isChecked());
        ini.Write(K::DossierCf, oChkDoc[9]->isChecked());
        ini.Write(K::DossierDf, oChkDoc[10]->isChecked());
        // The rate keys follow the order of kTariffeDip, as they do when read in FormInitialize();
        // the two loops must stay in step.
        for (size_t i = 0; i < 10; ++i) ini.Write(K::Tariffe[i], oGetStandard[i]->Value().value<xbase::Decimal>());
    }
    // Closes every table that is a direct child of the form, so one added through the
    // constructor's dataSet helper is covered without a change here.
    for (QObject* o : children())
        if (auto* d = qobject_cast<kit::TDbfDataSet*>(o)) d->setOpen(false);
    return true;
}

// --- the current employee ------------------------------------------------------------

QString AnagrafeDipend::CodiceCorrente() const {
    // Gives an empty text when there is no employee: table closed, or past the last record while
    // browsing. The state is tested as well because, outside browsing, the fields being edited are
    // still wanted even at the end of the table. Callers treat the empty text as "do nothing".
    if (!oDbfDipend->lOpen() || (oDbfDipend->Eof() && oDbfDipend->state() == kit::DataSetState::Browse)) return {};
    return oDbfDipend->Text(kCodFisc).trimmed();
}

// Recomputes everything that depends on the current record. It must run after any move, save or
// cancel; otherwise the folder used by the scans, the file dialogs and the PDF would still be the
// previous employee's.
void AnagrafeDipend::DipendenteCorrente() {
    const QString cognome = oDbfDipend->Text(kCognome);
    const QString nome = oDbfDipend->Text(kNome);
    // NomeCartella() gives no value for a surname and name it cannot use. The PDF name is then
    // empty and the folder falls back to the common staff folder, so Cartella always holds some
    // path.
    cNomePDF = NomeCartella(cognome, nome).value_or(QString());
    Cartella = CartellaDipendente(cognome, nome).value_or(kit::ResolvePath(kCartellaDipend));
    // While a new employee is being entered the code is forced to empty, whatever has been typed
    // so far, so the equipment pages stay blank until the record is saved.
    const QString codice = lNuovo ? QString() : CodiceCorrente();
    for (size_t k = 0; k < 3; ++k) {
        // A new employee has no rows yet: a code no row holds.
        LimitaDotazione(*oDbfDot[k], codice.isEmpty() ? QStringLiteral("\x01") : codice);
        oBrowseDot[k]->Refresh();
    }
    MostraImmagini();
}

void AnagrafeDipend::MostraImmagini() {
    for (int i = 0; i < 5; ++i) {
        const QString stored = oDbfDipend->Text(QString::fromLatin1(kCampiImmagine[i]));
        // An empty field passes an empty path on, so a picture left over from the previous
        // employee does not remain the one asked for; other values go through StoredFilePath() to
        // become a path that can be opened.
        kit::ShowPicture(oImmagine[static_cast<size_t>(i)], stored.isEmpty() ? QString() : kit::StoredFilePath(stored));
    }
}

void AnagrafeDipend::DBDipendChange(QObject*) {
    // During an edit the grid may still report changes. Reacting to them would call Disabilita()
    // and lock the fields under the user's hands.
    if (inModifica()) return;
    DipendenteCorrente();
    Disabilita();
}

void AnagrafeDipend::ChkFiltriClick(QObject*) { oDBDipend->switchFilterBar(oChkFiltri->isChecked()); }

// --- modes ----------------------------------------------------------------------

void AnagrafeDipend::Disabilita() {
    // Puts the form into browsing: choices of record on, everything editable off. Only lModifica
    // is cleared here; Save and Cancel clear lNuovo themselves before calling this. Edit, Delete
    // and Print need at least one row in the grid, while New needs only an open table, so the
    // first employee can be entered.
    lModifica = false;
    const bool open = oDbfDipend->lOpen();
    const bool any = open && oDBDipend->RowCount() > 0;
    oDBDipend->setEnabled(true);
    oChkFiltri->setEnabled(true);
    oBtnNuovo->setEnabled(open);
    oBtnElimina->setEnabled(any);
    oBtnModifica->setEnabled(any);
    oBtnStampa->setEnabled(any);
    for (QWidget* w : aCampiAnagrafica) w->setEnabled(false);
    oGetCodiceDi->setEnabled(false);
    for (QLabel* l : oImmagine) l->setEnabled(false);
    for (size_t k = 0; k < 3; ++k) {
        oBrowseDot[k]->setEnabled(false);
        oBtnCarica[k]->setEnabled(false);
        oBtnCancellaDot[k]->setEnabled(false);
    }
    oGrpTariffeOrarie->setEnabled(false);
    oGrpTariffeGiornaliere->setEnabled(false);
    oBtnSalva->setEnabled(false);
    oBtnAnnulla->setEnabled(false);
}

// Shuts the controls that could move to another record or start a second operation while one is
// being edited.
void AnagrafeDipend::TASTIOFF() {
    for (QWidget* w : std::initializer_list<QWidget*>{oBtnNuovo, oBtnElimina, oBtnModifica, oBtnStampa, oDBDipend,
                                                       oChkFiltri})
        w->setEnabled(false);
}

// The part common to New and Edit. It leaves Save alone, because that depends on the name, and it
// leaves the equipment and rates off: BtnModificaClick() enables those, so a new employee has to
// be saved and reopened before they can be filled in.
void AnagrafeDipend::modoModifica() {
    TASTIOFF();
    for (QWidget* w : aCampiAnagrafica) w->setEnabled(true);
    for (QLabel* l : oImmagine) l->setEnabled(true);
    oBtnAnnulla->setEnabled(true);
}

// --- the employee ----------------------------------------------------------------

void AnagrafeDipend::BtnNuovoClick(QObject*) {
    if (inModifica() || !oDbfDipend->lOpen()) return;
    // If no record can be added the form simply stays in browsing, since no flag or control has
    // been touched yet.
    if (!oDbfDipend->AddNew()) return;
    // Set before DipendenteCorrente() is called, because that method reads it to empty the
    // equipment lists.
    lNuovo = true;
    modoModifica();
    oBtnSalva->setEnabled(false);  // until surname and name are long enough
    DipendenteCorrente();
    for (QLabel* l : oImmagine) l->clear();
    oFolder->setCurrentIndex(kAnagrafica);
    oGetCognome->setFocus(Qt::OtherFocusReason);
}

void AnagrafeDipend::BtnModificaClick(QObject*) {
    if (inModifica() || !oDbfDipend->lOpen() || oDBDipend->RowCount() == 0 || oDbfDipend->Eof()) return;
    // Keeps the name as it was before editing, both parts trimmed and joined: "ABC " and "DE" give
    // "ABCDE". SalvaDipendente() receives it at saving time, when the record already holds the new
    // name. It has to be read before Edit().
    cCognomeNome = oDbfDipend->Text(kCognome).trimmed() + oDbfDipend->Text(kNome).trimmed();
    if (!oDbfDipend->Edit()) return;
    lModifica = true;
    modoModifica();
    for (size_t k = 0; k < 3; ++k) {
        const bool open = oDbfDot[k]->lOpen();
        oBrowseDot[k]->setEnabled(open);
        // Loading needs both the kit table and the employee's table; adding or removing rows needs
        // only the latter.
        oBtnCarica[k]->setEnabled(open && oDbfKit[k]->lOpen());
        oBtnCancellaDot[k]->setEnabled(open);
    }
    oGrpTariffeOrarie->setEnabled(true);
    oGrpTariffeGiornaliere->setEnabled(true);
    // The boxes were filled by the program, so no typing event has set the Save button yet. This
    // has to follow the setting of lModifica, since NomeChange() does nothing outside an edit.
    NomeChange(nullptr);
    // Puts the cursor on the page the user is already looking at, instead of switching pages;
    // pages not listed keep the focus where it is.
    switch (oFolder->currentIndex()) {
        case kCiCf: oImmagine[kInternoCi]->setFocus(Qt::OtherFocusReason); break;
        case kAttrezzi: oBrowseDot[0]->setFocus(Qt::OtherFocusReason); break;
        case kAnagrafica: oGetCognome->setFocus(Qt::OtherFocusReason); break;
        default: break;
    }
}

void AnagrafeDipend::NomeChange(QObject*) {
    if (!inModifica()) return;
    // The surname and name name the employee's folder: both must say something.
    oBtnSalva->setEnabled(NomeSalvabile(oGetCognome->text(), oGetNome->text()));
}

// Checks the tax code as soon as the user leaves its box, so a duplicate is reported before
// saving. A blank code passes here. On a duplicate it returns false, the only refusal it gives.
bool AnagrafeDipend::DBMaskEdit5Exit(QObject*) {
    if (!inModifica() || !oDbfDipend->lOpen()) return true;
    const QString codice = oDbfDipend->Text(kCodFisc).trimmed();
    if (codice.isEmpty()) return true;
    // The record being edited is excluded from the search, or it would be found as its own
    // duplicate. A new one passes 0, which excludes nothing because record numbers start at 1.
    if (!CodiceFiscaleUsato(*oDbfDipend, codice, lNuovo ? 0 : oDbfDipend->RecNo())) return true;
    kit::MSGALERT(MessaggioSalva(StatoSalva::CodiceDoppio), {}, this);
    return false;
}

// SalvaDipendente() does the checks and the writing; this method turns its result into messages,
// focus and mode. On failure it returns with the mode and the typed values untouched, so the user
// can correct them and save again.
void AnagrafeDipend::BtnSalvaClick(QObject*) {
    if (!inModifica()) return;
    // An empty old name tells a new employee from a changed one, which passes the name remembered
    // by BtnModificaClick().
    const EsitoSalva esito = SalvaDipendente(*oDbfDipend, lNuovo ? QString() : cCognomeNome);
    if (!esito) {
        const QString testo = MessaggioSalva(esito.stato);
        // Some failures have no text, and for those the form stays as it is without an alert.
        // Otherwise the focus goes to the surname for a bad name and to the tax code for the rest.
        if (!testo.isEmpty()) {
            kit::MSGALERT(testo, {}, this);
            if (esito.stato == StatoSalva::NomeNonValido)
                oGetCognome->setFocus(Qt::OtherFocusReason);
            else
                oGetCodFisc->setFocus(Qt::OtherFocusReason);
        }
        return;  // still in its mode, with the user's values
    }
    // The folder error is separate from the outcome: the record is already stored at this point,
    // so the user is told and the method continues as after a normal save.
    if (!esito.erroreCartella.isEmpty())
        kit::MSGALERT(QStringLiteral("Dipendente salvato, ma la cartella dei documenti non è stata preparata:\n") +
                          esito.erroreCartella,
                      {}, this);
    // Cleared before DipendenteCorrente() below, so that a newly saved employee's lists are looked
    // up by the real code instead of being blanked.
    lNuovo = false;
    // The record number is taken before the grid is refreshed and used afterwards to return to it,
    // so the saved employee stays current even if the refresh moves the table.
    const uint32_t saved = oDbfDipend->RecNo();
    oDBDipend->Refresh();
    oDbfDipend->GoTo(saved);
    Disabilita();
    DipendenteCorrente();
    oFolder->setCurrentIndex(kAnagrafica);
    oDBDipend->setFocus(Qt::OtherFocusReason);
}

// Undoes the edit first, so that DipendenteCorrente() further down reads the stored values again,
// and with them the folder and the pictures that were there before. It also clears the filter on
// the first column and hides the filter bar, so the full list is back on view.
void AnagrafeDipend::BtnAnnullaClick(QObject*) {
    if (!inModifica()) return;
    oDbfDipend->Cancel();
    lNuovo = false;
    Disabilita();
    oFolder->setCurrentIndex(kAnagrafica);
    oChkFiltri->setChecked(false);
    oDBDipend->setFilterText(0, QString());
    oDBDipend->switchFilterBar(false);
    DipendenteCorrente();
    oDBDipend->setFocus(Qt::OtherFocusReason);
}

void AnagrafeDipend::BtnEliminaClick(QObject*) {
    if (inModifica() || !oDbfDipend->lOpen() || oDbfDipend->Eof()) return;
    // The last remaining row is refused before the question is asked, so the grid is not left
    // empty by a deletion.
    if (oDBDipend->RowCount() == 1) {
        kit::MSGALERT(QStringLiteral("Attenzione!! Non possono essere cancellati tutti i dipendenti"), {}, this);
        return;
    }
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare l'anagrafica selezionata?"), {}, this)) return;
    // The equipment rows, the attendance days and the folder stay.
    oDbfDipend->Delete();
    // Refreshing comes before DipendenteCorrente() so that the folder, lists and pictures are
    // taken from the record that has become current, not from the deleted one.
    oDBDipend->Refresh();
    DipendenteCorrente();
    Disabilita();
}

// Lets the user pick a file for the clicked picture, starting in the employee's folder.
// Cancelling, a path that PicturePathFor() does not accept, or a failed write each leave the old
// picture in place. The new path belongs to the record being edited, so Cancel still discards it.
void AnagrafeDipend::ImmagineClick(QObject* sender) {
    if (!inModifica() || !sender) return;
    const int i = sender->property("immagine").toInt();
    const QString scelto = kit::GetOpenFileName(this, QString::fromUtf8(kTitoliImmagine[i]), Cartella, kFiltroImmagini);
    if (scelto.isEmpty()) return;
    const QString field = QString::fromLatin1(kCampiImmagine[i]);
    // Only a real drive letter goes: a Linux or UNC path is kept whole.
    const std::optional<QString> stored = kit::PicturePathFor(oDbfDipend, field, scelto, this);
    if (!stored) return;
    if (!oDbfDipend->Put(field, *stored)) return;
    // Shows the file just chosen, since the stored form of the path may differ from it; the
    // display changes only after the field has taken the value.
    kit::ShowPicture(oImmagine[static_cast<size_t>(i)], scelto);
}

// --- rates --------------------------------------------------------------------------

void AnagrafeDipend::BtnTariffeOrarieClick(QObject*) {
    // Copies the standard hourly rates, entries 0 to 5, over the employee's own ones. They go into
    // the record being edited, so they last only if the user then saves. A new employee is
    // excluded because lModifica is set by Edit alone.
    if (!lModifica) return;
    for (size_t i = 0; i < 6; ++i)
        oDbfDipend->Put(QString::fromLatin1(kTariffeDip[i].campo), oGetStandard[i]->Value());
}

void AnagrafeDipend::BtnTariffeGiornaliereClick(QObject*) {
    if (!lModifica) return;
    // Entries 6 to 9 are the daily ones, VITTO to EXTRA.
    for (size_t i = 6; i < 10; ++i)
        oDbfDipend->Put(QString::fromLatin1(kTariffeDip[i].campo), oGetStandard[i]->Value());
}

// --- issued equipment --------------------------------------------------------------------

void AnagrafeDipend::CaricaDotazioni(bool attrezzi, bool dpi, bool strumenti) {
    // Loads the chosen kits for the current employee. Without a code nothing is added, since the
    // rows could not be tied to anyone, and a list whose kit or own table is closed is skipped
    // without stopping the others.
    const QString codice = CodiceCorrente();
    if (codice.isEmpty()) return;
    // Laid out in Dotazione order so that one index serves the flags, the tables and the grids.
    const bool scelte[3] = {attrezzi, dpi, strumenti};
    for (size_t k = 0; k < 3; ++k) {
        if (!scelte[k] || !oDbfKit[k]->lOpen() || !oDbfDot[k]->lOpen()) continue;
        CaricaDotazione(*oDbfKit[k], *oDbfDot[k], codice, static_cast<Dotazione>(k));
        oBrowseDot[k]->Refresh();
    }
}

void AnagrafeDipend::BtnCaricaClick(QObject* sender) {
    if (!lModifica) return;
    const int l = sender->property("lista").toInt();
    // Turns the list number into the three flags: list 1 gives false, true, false, so only the
    // protective equipment is loaded.
    CaricaDotazioni(l == 0, l == 1, l == 2);
}

void AnagrafeDipend::BtnCancellaDotClick(QObject* sender) {
    if (!lModifica) return;
    const auto k = static_cast<size_t>(sender->property("lista").toInt());
    CancellaDotazione(*oDbfDot[k], CodiceCorrente());
    // The limit to this employee is set again after the removal and before the refresh, so the
    // grid does not come back showing other employees' rows.
    LimitaDotazione(*oDbfDot[k], CodiceCorrente());
    oBrowseDot[k]->Refresh();
}

// Adds a row and opens its description for typing. The row is written straight away with the
// employee's code, because the grid is limited by that code and would not show it otherwise. If
// one of the writes fails, the pending row is cancelled and nothing is added.
bool AnagrafeDipend::aggiungiRigaDot(int lista) {
    const auto k = static_cast<size_t>(lista);
    kit::TDbfDataSet* d = oDbfDot[k];
    const QString codice = CodiceCorrente();
    if (codice.isEmpty() || !d->lOpen() || !d->AddNew()) return false;
    // The employee's at once, so that the grid shows it; quantity 1.
    const TipoDotazione& t = Tipo(static_cast<Dotazione>(lista));
    if (!d->Put(kCodFisc, codice) || !d->Put(t.quantita, QVariant::fromValue(xbase::Decimal(1))) || !d->Update()) {
        d->Cancel();
        return false;
    }
    // Remembers the row as unfinished, so that DotCellaModificata() can remove it if the
    // description is left empty. It must be set before EditCell() opens the editor whose closing
    // brings that check.
    rigaNuova_[k] = d->RecNo();
    oBrowseDot[k]->Refresh();
    const int row = oBrowseDot[k]->browseModel()->rowOf(rigaNuova_[k]);
    // The row's position is looked up by record number because its place in the ordered grid is
    // not known in advance; a negative result means the grid does not list it.
    if (row >= 0) oBrowseDot[k]->setCurrentIndex(oBrowseDot[k]->browseModel()->index(row, 0));
    oBrowseDot[k]->EditCell(0);
    return true;
}

// Handles the spreadsheet-like keys of the equipment grids. It returns false for keys it has dealt
// with and true to leave them to the grid, which includes all keys while a cell is being typed in,
// so Delete or Down there do not touch whole rows.
bool AnagrafeDipend::BrowseDotKeyDown(QObject* sender, int nKey, int) {
    const int lista = sender->property("lista").toInt();
    kit::TDBBrowse* grid = oBrowseDot[static_cast<size_t>(lista)];
    if (!lModifica || grid->IsEditingCell()) return true;
    kit::TDbfDataSet* d = oDbfDot[static_cast<size_t>(lista)];
    // With three rows, only row 2 counts as last; Down on rows 0 and 1 just moves. An empty grid
    // counts too, otherwise its first row could not be added this way.
    const bool last = grid->RowCount() == 0 || grid->CurrentRow() == grid->RowCount() - 1;
    if ((nKey == Qt::Key_Down && last) || (nKey == Qt::Key_Insert && lista == 0)) {
        aggiungiRigaDot(lista);
        return false;
    }
    if (nKey == Qt::Key_Delete) {
        // The row goes at once, without a question, and the grid is refreshed only if the deletion
        // worked.
        if (grid->RowCount() > 0 && !d->Eof() && d->Delete()) grid->Refresh();
        return false;
    }
    return true;
}

void AnagrafeDipend::DotCellaModificata(QObject*, qint64 wParam, qint64) {
    const auto k = static_cast<size_t>(wParam);
    // A negative list number turns into a huge one in the cast, so the single comparison rejects
    // both ends. If another cell is already open, for instance after moving from description to
    // quantity, the work is left to the message its own closing will post.
    if (k >= 3 || oBrowseDot[k]->IsEditingCell()) return;
    kit::TDbfDataSet* d = oDbfDot[k];
    if (d->Eof()) return;
    const TipoDotazione& t = Tipo(static_cast<Dotazione>(k));
    if (d->RecNo() == rigaNuova_[k]) {
        // Cleared on the first visit, so the empty-description check happens once per added row;
        // later edits go straight to the stamping below.
        rigaNuova_[k] = 0;
        if (d->Text(t.descrizione).trimmed().isEmpty()) {
            // Left before anything was typed: no item with no name.
            d->Delete();
            oBrowseDot[k]->Refresh();
            return;
        }
    }
    // Called for rows old and new after a completed cell edit, with the current employee's code;
    // an abandoned new row has already returned above.
    TimbraRiga(*d, CodiceCorrente());
}

// --- the other forms and the signed documents --------------------------------------------

void AnagrafeDipend::BtnDotazioniClick(QObject*) {
    Dotaz form(this);
    form.ShowModal();
}

void AnagrafeDipend::BtnScansionaClick(QObject*) {
    // The images folder is a program-wide value that the scan form works with. It is pointed at
    // this employee while the modal form is open and put back afterwards, so other windows do not
    // go on saving into this employee's folder.
    const QString prima = common::CPATHIMM();
    // The employee's own folder, made when it is not there yet.
    if (!CodiceCorrente().isEmpty()) QDir().mkpath(Cartella);
    common::setCPATHIMM(Cartella);
    ScanImmagini form(this);
    form.ShowModal();
    common::setCPATHIMM(prima);
}

void AnagrafeDipend::BtnSelezionaDocClick(QObject*) {
    const QStringList scelti =
        kit::GetOpenFileNames(this, QStringLiteral("Seleziona documenti"), Cartella, kFiltroImmagini);
    // Cancelling the dialog keeps an earlier choice instead of clearing it, and the box then shows
    // whether any file is chosen.
    if (!scelti.isEmpty()) aSelect = scelti;
    oChkDoc[kDocumentiFirmati]->setChecked(!aSelect.isEmpty());
}

// Ticking the box by hand means nothing without files, so with an empty choice the tick is taken
// back after the message.
void AnagrafeDipend::ChkFirmatiClick(QObject*) {
    if (!aSelect.isEmpty()) return;
    kit::MSGALERT(QStringLiteral("Non è stato selezionato alcun documento"), {}, this);
    oChkDoc[kDocumentiFirmati]->setChecked(false);
}

// --- prints ---------------------------------------------------------------------------

void AnagrafeDipend::FiltroDipendenti(int n) {
    // With 0 shows all employees again; with another value keeps only the current one, so that a
    // report running over the table prints a single person. Each call that narrows needs a later
    // call with 0.
    if (!oDbfDipend->lOpen()) return;
    if (n == 0) {
        oDbfDipend->ClearFilter();
    } else {
        // Setting a filter may move the table, so the record number is kept and the same employee
        // is made current again.
        const uint32_t r = oDbfDipend->RecNo();
        oDbfDipend->SetFilter(QStringLiteral("COD_FISC == ?"), {oDbfDipend->Text(kCodFisc)});
        oDbfDipend->GoTo(r);
    }
}

void AnagrafeDipend::StampaElencoClick(QObject*) {
    if (inModifica() || !oDbfDipend->lOpen()) return;
    DipendenteCorrente();
    // Keeps the record from being added, changed or removed while the report is reading it;
    // Disabilita() turns these buttons on again according to what the table holds.
    for (QWidget* w : std::initializer_list<QWidget*>{oBtnNuovo, oBtnElimina, oBtnModifica}) w->setEnabled(false);
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("ElencoDip1"), QStringLiteral("ElencoDip"));
    p.design = lDesignRep;
    p.output = nUscita;
    common::PrintReport(p);
    Disabilita();
    // The list report covers the whole table, so browsing resumes from the first employee.
    oDbfDipend->GoTop();
    oDBDipend->setFocus(Qt::OtherFocusReason);
}

void AnagrafeDipend::StampaSchedaClick(QObject*) {
    if (inModifica() || CodiceCorrente().isEmpty()) return;
    // The sheet is printed for the current record, so the grid is locked until the print is over
    // to keep that record from changing.
    oDBDipend->setEnabled(false);
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("SchedaDipendenti1"), QStringLiteral("SchedaDip"));
    p.design = lDesignRep;
    p.output = nUscita;
    common::PrintReport(p);
    oDBDipend->setEnabled(true);
}

// The name joins the PDF name, the two-digit day and month and the year: the fifth of March gives
// 0503 before the year. A second dossier for the same person on the same day therefore gets the
// same file name.
QString AnagrafeDipend::FileDossier(const QDate& oggi) const {
    return Cartella + QLatin1Char('/') + cNomePDF + oggi.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".pdf");
}

void AnagrafeDipend::esportaDossier(const QString& file, bool exported) {
    if (!exported) return;  // the report engine has said why
    // Asked only once the file is really there.
    const QFileInfo fi(file);
    // The exporter's success is not taken as proof: a file that is missing or has no bytes is
    // reported as not generated, so the user is not offered a document that cannot be opened.
    if (!fi.exists() || fi.size() == 0) {
        kit::MSGALERT(QStringLiteral("PDF non generato: ") + QDir::toNativeSeparators(file), {}, this);
        return;
    }
    if (kit::MSGYESNO(QStringLiteral("PDF ") + cNomePDF + QStringLiteral("\nGenerato con successo! Vuoi visualizzarlo?"),
                      {}, this))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

namespace {

// One page per signed document: the scanned page as its background, and the
// certification line near its foot (the old layout's units, at 96 per inch).
void aggiungiPagineFirmate(report::Report& r, const QStringList& files) {
    constexpr double mm = 25.4 / 96.0;
    for (int i = 0; i < files.size(); ++i) {
        const int page = r.addPage();
        // The page is looked up again for each file and not kept across rounds, because adding a
        // page can move the ones already in the list.
        report::Page& p = r.editLayout().pages[static_cast<size_t>(page)];
        p.margins = QMarginsF(0, 0, 0, 0);
        p.background = files[i];
        report::ReportObject* t = r.addText(page, QRectF(5 * mm, 1090 * mm, 500 * mm, 20 * mm), kCopiaConforme);
        if (t) t->name = QStringLiteral("Lab%1").arg(i + 1);
    }
}

}  // namespace

// Takes one of three ways: with any of the ten standard documents it runs the dossier template and
// appends the signed pages; with signed documents alone it prints only those pages; with neither
// it warns. All three end by clearing the chosen files, lifting the filter and returning to
// browsing.
void AnagrafeDipend::PopupStampaItem3Click(QObject*) {
    if (inModifica() || CodiceCorrente().isEmpty()) return;
    QVariantList qualeDoc;
    bool almenoUno = false;
    // Stops at 10 because the eleventh box, the signed documents, is not a template page but a set
    // of scanned files handled on its own.
    for (size_t i = 0; i < 10; ++i) {
        qualeDoc << oChkDoc[i]->isChecked();
        almenoUno = almenoUno || oChkDoc[i]->isChecked();
    }
    // The choices and the date are published under these names before the report starts, ten
    // logical values in the order of the boxes.
    kit::ProcessValues::set(QStringLiteral("AQUALEDOC"), qualeDoc);
    kit::ProcessValues::set(QStringLiteral("DDATEDOC"), oGetDataDoc->Value().toDate());
    const bool firmati = oChkDoc[kDocumentiFirmati]->isChecked();
    const QDate oggi = QDate::currentDate();
    common::PdfExport pdf;
    pdf.file = FileDossier(oggi);
    pdf.title = cNomePDF;
    pdf.author = common::COPERATORE();
    pdf.subject = QStringLiteral("Dossier documenti ") + oggi.toString(QStringLiteral("dd/MM/yyyy"));
    const bool generaPdf = oChkPdf->isChecked();

    if (almenoUno) {
        for (QWidget* w : std::initializer_list<QWidget*>{oBtnNuovo, oBtnElimina, oBtnModifica, oDBDipend})
            w->setEnabled(false);
        // From here to the call with 0 at the end the table shows only this employee; a return
        // added in between would leave the grid limited to one person.
        FiltroDipendenti(1);
        common::PrintRequest p = common::FormPrint(this, QStringLiteral("Dossier1"), QStringLiteral("Dossier"));
        p.design = lDesignRep;
        p.output = nUscita;
        // The file list is copied into the preparation step, so it does not depend on aSelect,
        // which is cleared at the end of this method.
        const QStringList pagine = firmati ? aSelect : QStringList();
        p.prepare = [this, qualeDoc, pagine](report::Report& r) {
            r.addDataSets(this);
            // The chosen documents, one row each, for the template's pages.
            std::vector<QVariantList> righe;
            for (int i = 0; i < qualeDoc.size(); ++i)
                if (qualeDoc[i].toBool()) righe.push_back({i + 1});
            // Only ticked boxes become rows, numbered from 1: ticking boxes 0 and 4 gives two rows
            // with N equal to 1 and 5.
            r.setUserDataSet(QStringLiteral("Documenti"), report::arrayDataSet({QStringLiteral("N")}, righe));
            aggiungiPagineFirmate(r, pagine);
            return true;
        };
        if (generaPdf) p.pdf = pdf;
        // The folder may not exist yet for an employee without documents, and the PDF is written
        // inside it.
        QDir().mkpath(Cartella);
        const common::PrintResult esito = common::PrintReport(p);
        // If the report could not even be prepared there is nothing to check or open, so the
        // question about the PDF is skipped.
        if (generaPdf && esito.prepared) esportaDossier(pdf.file, esito.exported);
    } else if (firmati) {
        const bool exported = StampaImmagini(aSelect);
        if (generaPdf) esportaDossier(pdf.file, exported);
    } else {
        kit::MSGALERT(QStringLiteral("Non è stato selezionato nessun documento"), {}, this);
    }
    // The signed documents are chosen for one dossier at a time; clearing them keeps one
    // employee's scans from ending up in the next one's print.
    aSelect.clear();
    oChkDoc[kDocumentiFirmati]->setChecked(false);
    FiltroDipendenti(0);
    Disabilita();
}

// Builds a report with no template, just one page per signed document, then shows it if the output
// is a preview and exports it if a PDF is wanted. The result is false when preparation or export
// fails; without a PDF request a prepared report counts as success.
bool AnagrafeDipend::StampaImmagini(const QStringList& files) {
    report::Report r;
    aggiungiPagineFirmate(r, files);
    // The box can be ticked while the list is empty, so a single page with a notice is added to
    // avoid a report without pages.
    if (files.isEmpty()) r.addText(r.addPage(), QRectF(10, 10, 190, 8), QStringLiteral("Nessun documento firmato selezionato"));
    const QDate oggi = QDate::currentDate();
    r.pdfInfo.title = cNomePDF;
    r.pdfInfo.author = common::COPERATORE();
    r.pdfInfo.subject = QStringLiteral("Dossier documenti ") + oggi.toString(QStringLiteral("dd/MM/yyyy"));
    r.pdfInfo.creator = QStringLiteral("Velmaris");
    // Preparation has to succeed before either the preview or the export, and the document details
    // are set ahead of it.
    if (!r.prepare()) return false;
    if (nUscita == common::PrintOutput::Preview) r.preview(this);
    if (!oChkPdf->isChecked()) return true;
    QDir().mkpath(Cartella);
    return r.exportPdf(FileDossier(oggi), r.pdfInfo.title, r.pdfInfo.author, r.pdfInfo.subject, r.pdfInfo.creator);
}

}  // namespace staff
