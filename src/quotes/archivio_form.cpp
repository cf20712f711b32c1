/*
 * Runs the quotes window, a set of tabs over shared DBF tables: stock, labour types, customers,
 * the quote register, the open quote and the saved row lists. The constructor opens the tables,
 * builds the pages and connects signals to handlers; FormInitialize then sets the start state. The
 * user is led from step to step by which tabs and buttons are enabled. Handlers act on the current
 * records of oDbfElenco (headers) and oDbfRighe (rows), pass them to functions that write or
 * price, then refresh grids and totals. lNuovoPrev, lCambiaArt and lCambiaMO carry a pending step
 * between handlers, so leaving a step must clear them.
 */
#include "quotes/archivio_form.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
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
#include "common/tablewalk.h"
#include "quotes/archivio.h"
#include "quotes/liste_righe.h"
#include "quotes/stampa_preventivo_form.h"
#include "quotes/pricing.h"

namespace quotes {

namespace {

// The first three colours tie each row to its total: DBRigheDrawRow paints material green, labour
// red and extras blue, and the total labels under the grid use the same constants. Grey marks a
// cancelled quote in the register.
const QColor kVerde(0, 128, 0), kRosso(255, 0, 0), kBlu(0, 0, 255), kGrigio(128, 128, 128);
// In an xBase picture "@E" swaps the roles of comma and point, so 1234.5 reads 1.234,50 with two
// decimals here, while the quantity picture keeps one decimal.
const QString kPicImporto = QStringLiteral("@E 9,999,999,999.99");
const QString kPicQuantita = QStringLiteral("@E 999,999,999.9");
const QString kPicPrezzoScheda = QStringLiteral("@E 999,999,999.9");
const QString kPicPercento = QStringLiteral("99");
const QString kAttenzione = QStringLiteral("Attenzione!");

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A read-only field of a card.
kit::TEdit* cardField(QWidget* parent, kit::TDbfDataSet* ds, const char* field, const QString& picture = {}) {
    // The two branches build different classes, and the conditional operator needs one common
    // pointer type. The cast to the shared base on the first branch supplies it.
    kit::TEdit* e = picture.isEmpty() ? static_cast<kit::TEdit*>(new kit::TDBEdit(parent, ds, QString::fromLatin1(field)))
                                      : new kit::TDBMaskEdit(parent, ds, QString::fromLatin1(field), picture);
    // Cards only show the record picked in the grid beside them, so the control is locked here,
    // once for every card field. The object name is the prefix plus the field name, for example
    // oCardCODICE.
    e->setAlwaysReadOnly(true);
    e->setObjectName(QStringLiteral("oCard") + QString::fromLatin1(field));
    return e;
}

}  // namespace

// The order of the sections matters: the data sets must exist before the controls that take their
// pointers, and the controls before the connections at the end that name them. The initial
// enabling of tabs and buttons is left to FormInitialize.
ArchivioPreventivi::ArchivioPreventivi(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ArchivioPreventivi"));
    setWindowTitle(QStringLiteral("Archivio Preventivi"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // --- data
    oNtxPreven = new kit::TNtxDataSource(this, QStringLiteral("Preven"));
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oDbfElenco = new kit::TDbfDataSet(this, oNtxPreven, QStringLiteral("ElenPrev.dbf"));
    oDbfRighe = new kit::TDbfDataSet(this, oNtxPreven, QStringLiteral("RigPrev.dbf"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfTipiMo = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Tipi_MO.Dbf"));
    oDbfClienti = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    oDbfRicmat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RICMAT.DBF"));
    oDbfRigheDdt = new kit::TDbfDataSet(this, oNtxDdt, QStringLiteral("RigheDdt.dbf"));
    // Builds an OnCreate handler that opens the table and then, if a name was given, creates its
    // index order. A null order means the table is used in its natural sequence. The inner lambda
    // captures by value because it outlives this call.
    auto opened = [this](const char* order) {
        return [this, order](kit::TDbfDataSet* d) {
            // When the open fails no order is created and the form still comes up. That is why
            // handlers further down test lOpen() before they touch a table.
            if (!kit::OpenOrWarn(d, this) || !order) return;
            d->CreateOrder(QString::fromLatin1(order));
        };
    };
    oDbfElenco->OnCreate = opened("N_PREV");
    oDbfRighe->OnCreate = opened("NUMERO_PRE");
    oDbfMagazzi->OnCreate = opened("CODICE");
    oDbfTipiMo->OnCreate = opened("CODICE_MO");
    // Customers need their own handler because a filter follows the order. Only active records of
    // type C remain visible, so the customer grid and the names collected by fillCustomers both
    // follow this filter, sorted by company name.
    oDbfClienti->OnCreate = [this](kit::TDbfDataSet* d) {
        if (!kit::OpenOrWarn(d, this)) return;
        d->CreateOrder(QStringLiteral("RAGSOC_AN"));
        d->SetFilter(QStringLiteral("TIPO_AN = ? .AND. ATTIVA = .T."), {QStringLiteral("C")});
    };
    oDbfServizio->OnCreate = opened(nullptr);
    oDbfRicmat->OnCreate = opened("NUMERO_RI");
    oDbfRigheDdt->OnCreate = opened(nullptr);
    for (kit::TDbfDataSet* d : {oDbfElenco, oDbfRighe, oDbfMagazzi, oDbfTipiMo, oDbfClienti, oDbfServizio,
                                oDbfRicmat, oDbfRigheDdt}) {
        // The alert parent and exact key matching are set before create(), so they already hold
        // when the table is opened. With exact keys a search for a short key does not stop at a
        // longer one that merely begins with it.
        d->setAlertParent(this);
        d->lKeyExact = true;
        d->create();
    }
    oDbfElenco->setObjectName(QStringLiteral("oDbfElenco"));
    oDbfRighe->setObjectName(QStringLiteral("oDbfRighe"));
    // Makes the rows follow the current quote: the header's N_PREV is matched against the row
    // table, which was given its NUMERO_PRE order above. Moving in the register therefore changes
    // which rows oDbfRighe shows, without code in the handlers.
    oDbfElenco->AddDetail(oDbfRighe, QStringLiteral("N_PREV"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 4, 6, 6);
    oToolBar = new QToolBar(this);
    oToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    oBarBtnNuovo = oToolBar->addAction(QStringLiteral("Nuovo"));
    oBarBtnApri = oToolBar->addAction(QStringLiteral("Apri"));
    oBarBtnEsci = oToolBar->addAction(QStringLiteral("Esci"));
    oBarBtnNuovo->setObjectName(QStringLiteral("oBarBtnNuovo"));
    oBarBtnApri->setObjectName(QStringLiteral("oBarBtnApri"));
    oBarBtnEsci->setObjectName(QStringLiteral("oBarBtnEsci"));
    root->addWidget(oToolBar);
    oFolder = new QTabWidget(this);
    oFolder->setObjectName(QStringLiteral("oFolder"));
    root->addWidget(oFolder, 1);

    // --- page 1 "Magazzino"
    {
        auto* p = new QWidget(oFolder);
        auto* l = new QHBoxLayout(p);
        auto* left = new QVBoxLayout;
        oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), p);
        oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
        left->addWidget(oCheckbox1);
        oDBBrowse1 = new kit::TDBBrowse(p);
        oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
        oDBBrowse1->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE"), {}, 120);
        oDBBrowse1->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI"), {}, 300);
        oDBBrowse1->AddColumn(QStringLiteral("Categoria"), QStringLiteral("CATEGORIA"), {}, 120);
        oDBBrowse1->AddColumn(QStringLiteral("Fornitore"), QStringLiteral("FORNITO"), {}, 160);
        oDBBrowse1->setToolTip(QStringLiteral("Doppio click per aggiungere l'articolo al preventivo"));
        oDBBrowse1->setDataSet(oDbfMagazzi);
        left->addWidget(oDBBrowse1, 1);
        l->addLayout(left, 3);
        auto* card = new QGroupBox(QStringLiteral("Scheda articolo"), p);
        auto* f = new QFormLayout(card);
        f->addRow(QStringLiteral("Codice articolo interno"), cardField(card, oDbfMagazzi, "CODICE"));
        f->addRow(QStringLiteral("Codice articolo fornitore"), cardField(card, oDbfMagazzi, "CODICE_FO"));
        f->addRow(QStringLiteral("Descrizione Articolo"), cardField(card, oDbfMagazzi, "DESCRI"));
        auto* est = new kit::TDBMemo(card, oDbfMagazzi, QStringLiteral("DESCRI_EST"));
        est->setAlwaysReadOnly(true);
        est->setMaximumHeight(80);
        f->addRow(QStringLiteral("Descrizione estesa"), est);
        f->addRow(QStringLiteral("Prezzo listino :"), cardField(card, oDbfMagazzi, "PREZZO_L", kPicPrezzoScheda));
        f->addRow(QStringLiteral("Prezzo acquisto :"), cardField(card, oDbfMagazzi, "PREZZO_A", kPicPrezzoScheda));
        auto* fotoBox = new QGroupBox(QStringLiteral("Foto"), card);
        auto* fl = new QVBoxLayout(fotoBox);
        oFoto = new QLabel(fotoBox);
        oFoto->setObjectName(QStringLiteral("oFoto"));
        oFoto->setMinimumSize(200, 150);
        oFoto->setAlignment(Qt::AlignCenter);
        fl->addWidget(oFoto);
        f->addRow(fotoBox);
        oBtnEsci1 = new kit::TButton(QStringLiteral("Esci"), card);
        oBtnEsci1->setObjectName(QStringLiteral("oBtnEsci1"));
        f->addRow(oBtnEsci1);
        l->addWidget(card, 2);
        oFolder->addTab(p, QStringLiteral("Magazzino"));
    }
    // --- page 2 "Mano d'opera"
    {
        auto* p = new QWidget(oFolder);
        auto* l = new QVBoxLayout(p);
        oDBBrowse2 = new kit::TDBBrowse(p);
        oDBBrowse2->setObjectName(QStringLiteral("oDBBrowse2"));
        oDBBrowse2->AddColumn(QStringLiteral("Descrizione mano d'opera"), QStringLiteral("DESCRI_MO"), {}, 400);
        oDBBrowse2->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_MO"), kit::PIC_PREZZO_ORARIO, 90);
        oDBBrowse2->setDataSet(oDbfTipiMo);
        l->addWidget(oDBBrowse2, 1);
        oBtnEsci2 = new kit::TButton(QStringLiteral("Esci"), p);
        oBtnEsci2->setObjectName(QStringLiteral("oBtnEsci2"));
        l->addWidget(oBtnEsci2, 0, Qt::AlignRight);
        oFolder->addTab(p, QStringLiteral("Mano d'opera"));
    }
    // --- page 3 "Anagrafica clienti"
    {
        auto* p = new QWidget(oFolder);
        auto* l = new QHBoxLayout(p);
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel(QStringLiteral("Selezionare il cliente"), p));
        oCheckbox3 = new kit::TCheckBox(QStringLiteral("Attiva filtro"), p);
        oCheckbox3->setObjectName(QStringLiteral("oCheckbox3"));
        left->addWidget(oCheckbox3);
        oDBClienti = new kit::TDBBrowse(p);
        oDBClienti->setObjectName(QStringLiteral("oDBClienti"));
        oDBClienti->AddColumn(QStringLiteral("Ragione sociale cliente"), QStringLiteral("RAGSOC_AN"), {}, 300);
        oDBClienti->setDataSet(oDbfClienti);
        left->addWidget(oDBClienti, 1);
        l->addLayout(left, 2);
        // The card is taller than the other pages: it scrolls rather than make the whole form taller.
        auto* scroll = new QScrollArea(p);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* card = new QGroupBox(QStringLiteral("Scheda Cliente"), scroll);
        scroll->setWidget(card);
        auto* cl = new QVBoxLayout(card);
        // Builds one titled box of read-only customer fields and appends it to the card. Labels
        // are decoded as UTF-8 because some hold accented letters, such as "Località"; the field
        // names are plain ASCII.
        auto group = [&](const QString& title, std::initializer_list<std::pair<const char*, const char*>> fields) {
            auto* g = new QGroupBox(title, card);
            auto* gf = new QFormLayout(g);
            for (const auto& [label, field] : fields) gf->addRow(QString::fromUtf8(label), cardField(g, oDbfClienti, field));
            cl->addWidget(g);
        };
        group(QStringLiteral("Sede legale"), {{"Ragione sociale", "RAGSOC_AN"}, {"Titolare", "TITOLA_AN"},
                                              {"Via", "VIA_AN"}, {"N. civico", "N_CIV_AN"}, {"CAP", "CAP_AN"},
                                              {"Località", "LOC_AN"}, {"Provincia", "PROV_AN"}, {"P. IVA", "PI_AN"},
                                              {"Codice fiscale", "CF_AN"}, {"Telefono", "TEL_AN"}, {"Fax", "FAX_AN"},
                                              {"e-mail", "EMAIL"}});
        group(QStringLiteral("Altri parametri"), {{"Pagamento", "TIPA_AN"}, {"Spedizione", "TIESE_AN"},
                                                  {"Agente", "AGENTE"}});
        group(QStringLiteral("Parametri standard"), {{"% Sconto Riser.", "SCONTO_AN"}, {"% Maggiorazione", "MAGGIORA"},
                                                     {"% IVA Standard", "IVA"}});
        group(QStringLiteral("Codici anagrafica"), {{"Codice", "CODICE_AN"}, {"Codice IVA contabile", "IVA_CONTAB"}});
        oBtnEsci3 = new kit::TButton(QStringLiteral("Esci"), card);
        oBtnEsci3->setObjectName(QStringLiteral("oBtnEsci3"));
        cl->addWidget(oBtnEsci3, 0, Qt::AlignRight);
        l->addWidget(scroll, 3);
        oFolder->addTab(p, QStringLiteral("Anagrafica clienti"));
    }
    // --- page 4 "Registro preventivi"
    {
        auto* p = new QWidget(oFolder);
        auto* l = new QVBoxLayout(p);
        oCheckbox4 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), p);
        oCheckbox4->setObjectName(QStringLiteral("oCheckbox4"));
        l->addWidget(oCheckbox4);
        oDBElenco = new kit::TDBBrowse(p);
        oDBElenco->setObjectName(QStringLiteral("oDBElenco"));
        oDBElenco->setToolTip(QStringLiteral("Doppio click per selezionare"));
        oDBElenco->AddColumn(QStringLiteral("Confermato"), QStringLiteral("CONFERMATO"), {}, 75);
        oDBElenco->AddColumn(QStringLiteral("Inoltrato"), QStringLiteral("INOLTRATO"), {}, 70);
        oDBElenco->AddColumn(QStringLiteral("Numero"), QStringLiteral("N_PREV"), QStringLiteral("9999999999"), 80);
        oDBElenco->AddColumn(QStringLiteral("Data"), QStringLiteral("DATA_PREV"), {}, 85);
        oDBElenco->AddColumn(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"), {}, 230);
        oDBElenco->AddColumn(
            QStringLiteral("Oggetto"),
            [this](uint32_t recno) {
                // The subject is a memo that can span lines. Folding white space and cutting at 80
                // characters keeps it on one grid row; the full text is in the memo below the
                // grid. GetAt reads by record number, so painting does not move the current
                // record.
                return oDbfElenco->GetAt(recno, QStringLiteral("OGGETTO_PR")).toString().simplified().left(80);
            },
            {}, 280);
        oDBElenco->AddColumn(
            QStringLiteral("Importo totale"),
            [this](uint32_t recno) {
                // The register shows one figure worked out from the three stored partial totals,
                // for example 1000.00 material, 400.00 labour and 50.00 extra give 1450.00. The
                // sum is made in decimals, so no binary rounding creeps in.
                auto n = [&](const char* f) { return oDbfElenco->GetAt(recno, QString::fromLatin1(f)).value<xbase::Decimal>(); };
                return QVariant::fromValue(n("IMPORTO_MA") + n("IMPORTO_MO") + n("IMPORTO_EX"));
            },
            kPicImporto, 130);
        oDBElenco->AddColumn(QStringLiteral("Codice cliente"), QStringLiteral("CODCLI"), QStringLiteral("99999999"), 90);
        oDBElenco->setRowColors([this](uint32_t recno) { return kit::RowColors{DBElencoDrawRow(oDBElenco, recno), {}}; });
        oDBElenco->setSelectionMode(QAbstractItemView::ExtendedSelection);
        oDBElenco->setContextMenuPolicy(Qt::CustomContextMenu);
        oDBElenco->setDataSet(oDbfElenco);
        l->addWidget(oDBElenco, 1);
        l->addWidget(new QLabel(QStringLiteral("Oggetto:"), p));
        oMemoOggetto = new kit::TDBMemo(p, oDbfElenco, QStringLiteral("OGGETTO_PR"));
        oMemoOggetto->setObjectName(QStringLiteral("oMemoOggetto"));
        oMemoOggetto->setAlwaysReadOnly(true);
        oMemoOggetto->setMaximumHeight(70);
        l->addWidget(oMemoOggetto);
        auto* b = new QHBoxLayout;
        oBtnAnn = new kit::TButton(QStringLiteral("Annulla preventivo"), p);
        oBtnAnn->setObjectName(QStringLiteral("oBtnAnn"));
        oBtnEsci4 = new kit::TButton(QStringLiteral("Esci"), p);
        oBtnEsci4->setObjectName(QStringLiteral("oBtnEsci4"));
        b->addWidget(oBtnAnn);
        b->addStretch();
        b->addWidget(oBtnEsci4);
        l->addLayout(b);
        oMenuElenco = new QMenu(this);
        oMenuViewPDF = oMenuElenco->addAction(QStringLiteral("Visualizza PDF"));
        oMenuViewPDF->setObjectName(QStringLiteral("oMenuViewPDF"));
        oFolder->addTab(p, QStringLiteral("Registro preventivi"));
    }
    // --- page 5 "Preventivo n."
    {
        auto* p = new QWidget(oFolder);
        auto* l = new QVBoxLayout(p);
        oGrpTestata = new QGroupBox(QStringLiteral("Testata preventivo"), p);
        oGrpTestata->setObjectName(QStringLiteral("oGrpTestata"));
        auto* g = new QGridLayout(oGrpTestata);
        oEdtNumero = new kit::TDBMaskEdit(oGrpTestata, oDbfElenco, QStringLiteral("N_PREV"), kit::PIC_CONTATORE);
        oEdtNumero->setObjectName(QStringLiteral("oEdtNumero"));
        oEdtNumero->setAlwaysReadOnly(true);
        auto* rev = new kit::TDBMaskEdit(oGrpTestata, oDbfElenco, QStringLiteral("REV_PREV"), QStringLiteral("@E 999"));
        rev->setObjectName(QStringLiteral("oEdtRev"));
        oEdtData = new kit::TDBDateEdit(oGrpTestata, oDbfElenco, QStringLiteral("DATA_PREV"));
        oEdtData->setObjectName(QStringLiteral("oEdtData"));
        auto* durata = new kit::TDBComboBox(oGrpTestata, oDbfElenco, QStringLiteral("DURATA_PRE"),
                                            {QStringLiteral("15 giorni"), QStringLiteral("30 giorni"),
                                             QStringLiteral("45 giorni"), QStringLiteral("60 giorni"),
                                             QStringLiteral("90 giorni"), QStringLiteral("120 giorni")});
        auto* garanzia = new kit::TDBComboBox(oGrpTestata, oDbfElenco, QStringLiteral("GARAN_PRE"),
                                              {QStringLiteral("12 mesi"), QStringLiteral("24 mesi"), QStringLiteral("36 mesi")});
        auto* consegna = new kit::TDBEdit(oGrpTestata, oDbfElenco, QStringLiteral("CONSEGNA"));
        auto* pagamento = new kit::TDBEdit(oGrpTestata, oDbfElenco, QStringLiteral("MODPAG_PRE"));
        auto* oggetto = new kit::TDBMemo(oGrpTestata, oDbfElenco, QStringLiteral("OGGETTO_PR"));
        oggetto->setObjectName(QStringLiteral("oMemoOggettoTestata"));
        oggetto->setMaximumHeight(60);
        // The name list is filled later by fillCustomers. The box is editable because a quote may
        // be made out to a name outside the customer table, and NoInsert stops Enter from adding
        // what was typed to the list. DBComboBox6Exit checks the typed name.
        oDBComboBox6 = new kit::TDBComboBox(oGrpTestata, oDbfElenco, QStringLiteral("CLIENTE"));
        oDBComboBox6->setObjectName(QStringLiteral("oDBComboBox6"));
        oDBComboBox6->setEditable(true);
        oDBComboBox6->setInsertPolicy(QComboBox::NoInsert);
        auto* codcli = new kit::TDBMaskEdit(oGrpTestata, oDbfElenco, QStringLiteral("CODCLI"), QStringLiteral("99999999"));
        codcli->setObjectName(QStringLiteral("oEdtCodcli"));
        codcli->setAlwaysReadOnly(true);
        auto* referente = new kit::TDBEdit(oGrpTestata, oDbfElenco, QStringLiteral("REFER_PRE"));
        auto* richiesta = new kit::TDBEdit(oGrpTestata, oDbfElenco, QStringLiteral("RICHIE_PRE"));
        // r is advanced by the last cell placed in each grid row, through r++ in its argument. A
        // new cell must go before that call, or it lands one row lower.
        int r = 0;
        g->addWidget(caption(QStringLiteral("Numero :"), oGrpTestata), r, 0);
        g->addWidget(oEdtNumero, r, 1);
        g->addWidget(caption(QStringLiteral("Rev."), oGrpTestata), r, 2);
        g->addWidget(rev, r, 3);
        g->addWidget(caption(QStringLiteral("Data :"), oGrpTestata), r, 4);
        g->addWidget(oEdtData, r++, 5);
        g->addWidget(caption(QStringLiteral("Validità :"), oGrpTestata), r, 0);
        g->addWidget(durata, r, 1);
        g->addWidget(caption(QStringLiteral("Garanzia :"), oGrpTestata), r, 2);
        g->addWidget(garanzia, r, 3);
        g->addWidget(caption(QStringLiteral("Consegna :"), oGrpTestata), r, 4);
        g->addWidget(consegna, r++, 5);
        g->addWidget(caption(QStringLiteral("Pagamento :"), oGrpTestata), r, 0);
        g->addWidget(pagamento, r, 1, 1, 3);
        g->addWidget(caption(QStringLiteral("Intestatario :"), oGrpTestata), r, 4);
        auto* cliRow = new QHBoxLayout;
        cliRow->addWidget(oDBComboBox6, 1);
        cliRow->addWidget(codcli);
        g->addLayout(cliRow, r++, 5);
        g->addWidget(caption(QStringLiteral("Oggetto :"), oGrpTestata), r, 0, Qt::AlignTop);
        g->addWidget(oggetto, r, 1, 1, 3);
        auto* refs = new QFormLayout;
        refs->addRow(QStringLiteral("Referente :"), referente);
        refs->addRow(QStringLiteral("Tipo richiesta :"), richiesta);
        g->addLayout(refs, r++, 4, 1, 2);
        auto* prezzo = new QGroupBox(QStringLiteral("Prezzo vendita"), oGrpTestata);
        auto* pl = new QHBoxLayout(prezzo);
        // The radio buttons are not bound to a field like the edits beside them. Their toggled
        // handler writes the choice to FLAG_PREZZ as 1, 2 or 3 in this order, and modoDaTestata
        // reads it back when the record changes.
        oRadioListino = new QRadioButton(QStringLiteral("Listino"), prezzo);
        oRadioScontato = new QRadioButton(QStringLiteral("Scontato"), prezzo);
        oRadioRicaricato = new QRadioButton(QStringLiteral("Ricaricato"), prezzo);
        oRadioListino->setObjectName(QStringLiteral("oRadioListino"));
        oRadioScontato->setObjectName(QStringLiteral("oRadioScontato"));
        oRadioRicaricato->setObjectName(QStringLiteral("oRadioRicaricato"));
        auto* sconto = new kit::TDBMaskEdit(prezzo, oDbfElenco, QStringLiteral("SCONTO"), kPicPercento);
        sconto->setObjectName(QStringLiteral("oEdtSconto"));
        sconto->setToolTip(QStringLiteral("Lo sconto si riferisce al prezzo di listino"));
        auto* maggiora = new kit::TDBMaskEdit(prezzo, oDbfElenco, QStringLiteral("MAGGIORA"), kPicPercento);
        maggiora->setObjectName(QStringLiteral("oEdtMaggiora"));
        maggiora->setToolTip(QStringLiteral("Il ricarico si riferisce al prezzo netto di acquisto"));
        auto* k = new kit::TDBMaskEdit(prezzo, oDbfElenco, QStringLiteral("PERC_K"), kPicPercento);
        k->setObjectName(QStringLiteral("oEdtK"));
        k->setToolTip(QStringLiteral("Fattore di ricarico generale su tutte le voci"));
        for (QWidget* w : {static_cast<QWidget*>(sconto), static_cast<QWidget*>(maggiora), static_cast<QWidget*>(k)})
            w->setMaximumWidth(40);
        pl->addWidget(oRadioListino);
        pl->addWidget(oRadioScontato);
        pl->addWidget(sconto);
        pl->addWidget(oRadioRicaricato);
        pl->addWidget(maggiora);
        pl->addSpacing(12);
        pl->addWidget(new QLabel(QStringLiteral("% K =>"), prezzo));
        pl->addWidget(k);
        pl->addStretch();
        g->addWidget(prezzo, r, 0, 1, 4);
        oBtnSalva = new kit::TButton(QStringLiteral("Salva "), oGrpTestata);
        oBtnSalva->setObjectName(QStringLiteral("oBtnSalva"));
        oBtnAnnulla = new kit::TButton(QStringLiteral("Annulla"), oGrpTestata);
        oBtnAnnulla->setObjectName(QStringLiteral("oBtnAnnulla"));
        oBtnAnnulla->setCancel(true);
        auto* sb = new QHBoxLayout;
        sb->addStretch();
        sb->addWidget(oBtnSalva);
        sb->addWidget(oBtnAnnulla);
        g->addLayout(sb, r++, 4, 1, 2);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(5, 2);
        l->addWidget(oGrpTestata);

        auto* buttons = new QHBoxLayout;
        oBtnLista = new QToolButton(p);
        oBtnLista->setObjectName(QStringLiteral("oBtnLista"));
        oBtnLista->setText(QStringLiteral("Lista"));
        oBtnLista->setPopupMode(QToolButton::InstantPopup);
        auto* listMenu = new QMenu(oBtnLista);
        oMenuCaricaLista = listMenu->addAction(QStringLiteral("Carica"));
        oMenuSalvaLista = listMenu->addAction(QStringLiteral("Salva"));
        oMenuCaricaLista->setObjectName(QStringLiteral("oMenuCaricaLista"));
        oMenuSalvaLista->setObjectName(QStringLiteral("oMenuSalvaLista"));
        oMenuCaricaLista->setStatusTip(QStringLiteral("Carica dati da lista"));
        oMenuSalvaLista->setStatusTip(QStringLiteral("Salva elenco dati in una lista"));
        // "Salva" only while the quote has rows.
        connect(listMenu, &QMenu::aboutToShow, this, [this] {
            // Worked out each time the menu opens, so the handlers that add, load or delete rows
            // need not keep this entry up to date. The tests run left to right: the table must be
            // open and a quote current before its number is used for the search.
            oMenuSalvaLista->setEnabled(oDbfRighe->lOpen() && !oDbfElenco->Eof() &&
                                        !common::RecordsEqual(*oDbfRighe, "NUMERO_PRE",
                                                              oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong())
                                             .empty());
        });
        oBtnLista->setMenu(listMenu);
        oBtnModTop = new kit::TButton(QStringLiteral("Modifica testata"), p);
        oBtnModTop->setObjectName(QStringLiteral("oBtnModTop"));
        oBtnAggiungi = new QToolButton(p);
        oBtnAggiungi->setObjectName(QStringLiteral("oBtnAggiungi"));
        oBtnAggiungi->setText(QStringLiteral("Aggiungi riga"));
        oBtnAggiungi->setPopupMode(QToolButton::InstantPopup);
        auto* addMenu = new QMenu(oBtnAggiungi);
        oMenuAddMag = addMenu->addAction(QStringLiteral("Articolo magazzino"));
        oMenuAddExtra = addMenu->addAction(QStringLiteral("Voce extra"));
        oMenuAddMO = addMenu->addAction(QStringLiteral("Mano d'opera"));
        oMenuAddMag->setObjectName(QStringLiteral("oMenuAddMag"));
        oMenuAddExtra->setObjectName(QStringLiteral("oMenuAddExtra"));
        oMenuAddMO->setObjectName(QStringLiteral("oMenuAddMO"));
        oBtnAggiungi->setMenu(addMenu);
        oBtnCanc = new kit::TButton(QStringLiteral("Cancella righe"), p);
        oBtnCanc->setObjectName(QStringLiteral("oBtnCanc"));
        oBtnStampa = new kit::TButton(QStringLiteral("Stampa"), p);
        oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
        oCheckbox5 = new kit::TCheckBox(QStringLiteral("Visualizza prezzo listino e acquisto"), p);
        oCheckbox5->setObjectName(QStringLiteral("oCheckbox5"));
        oBtnEsci5 = new kit::TButton(QStringLiteral("Esci"), p);
        oBtnEsci5->setObjectName(QStringLiteral("oBtnEsci5"));
        // The buttons have different classes, and an initializer list needs a single element type,
        // hence the casts to QWidget. The order here is the order on screen.
        for (QWidget* w : {static_cast<QWidget*>(oBtnLista), static_cast<QWidget*>(oBtnModTop),
                           static_cast<QWidget*>(oBtnAggiungi), static_cast<QWidget*>(oBtnCanc),
                           static_cast<QWidget*>(oBtnStampa)})
            buttons->addWidget(w);
        buttons->addWidget(oCheckbox5);
        buttons->addStretch();
        buttons->addWidget(oBtnEsci5);
        l->addLayout(buttons);

        oGrpArticoli = new QGroupBox(QStringLiteral("Elenco articoli"), p);
        oGrpArticoli->setObjectName(QStringLiteral("oGrpArticoli"));
        auto* al = new QVBoxLayout(oGrpArticoli);
        oDBRighe = new kit::TDBBrowse(oGrpArticoli);
        oDBRighe->setObjectName(QStringLiteral("oDBRighe"));
        oDBRighe->setSortable(false);
        oDBRighe->AddColumn(QStringLiteral("Riga"), QStringLiteral("N_RIGA_PRE"), {}, 40);
        oDBRighe->AddColumn(QStringLiteral("Codice"), QStringLiteral("ARTINT_PRE"), {}, 110);
        oDBRighe->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI_PRE"), {}, 300);
        oDBRighe->AddColumn(QStringLiteral("Descrizione estesa"), QStringLiteral("DESCRI_EST"), {}, 200);
        oDBRighe->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_PREV"), kPicQuantita, 80);
        oDBRighe->AddColumn(QStringLiteral("Prezzo Listino"), QStringLiteral("PREZZO_L"), kPicImporto, 100);
        oDBRighe->AddColumn(QStringLiteral("Prezzo acquisto"), QStringLiteral("PREZZO_A"), kPicImporto, 100);
        oDBRighe->AddColumn(QStringLiteral("Prezzo vendita"), QStringLiteral("PREZZO_V"), kPicImporto, 100);
        oDBRighe->AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), kPicImporto, 110);
        oDBRighe->AddColumn(QStringLiteral("Note riga"), QStringLiteral("NOTE_PREV"), {}, 200);
        // These columns can be typed into directly. The code column is left out because
        // DBRigheEdit opens it row by row, and the sale price and amount are left out because they
        // come from pricing. apriPreventivo walks the same list to lock the rows of a forwarded
        // quote, so the two lists must match.
        for (int c : {ColDescri, ColEstesa, ColQta, ColListino, ColAcquisto, ColNote}) oDBRighe->SetColumnEditable(c);
        oDBRighe->setRowColors([this](uint32_t recno) { return kit::RowColors{DBRigheDrawRow(oDBRighe, recno), {}}; });
        oDBRighe->setSelectionMode(QAbstractItemView::ExtendedSelection);
        oDBRighe->setDataSet(oDbfRighe);
        al->addWidget(oDBRighe, 1);
        auto* tot = new QGridLayout;
        // Places a caption at the given column and its value in the next one, so each call must
        // advance by two: 0, 2, 4 and 6. It returns the value label for mostraTotali to fill.
        auto total = [&](const QString& text, const QColor& c, int col) {
            tot->addWidget(caption(text, oGrpArticoli), 0, col);
            auto* v = new QLabel(oGrpArticoli);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->setMinimumWidth(120);
            v->setFrameShape(QFrame::StyledPanel);
            v->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
            tot->addWidget(v, 0, col + 1);
            return v;
        };
        oTotMateriale = total(QStringLiteral("Totale materiale"), kVerde, 0);
        oTotManodopera = total(QStringLiteral("Totale mano d'opera"), kRosso, 2);
        oTotExtra = total(QStringLiteral("Totale extra"), kBlu, 4);
        oTotPreventivo = total(QStringLiteral("Totale preventivo"), QColor(Qt::black), 6);
        oTotMateriale->setObjectName(QStringLiteral("oTotMateriale"));
        oTotManodopera->setObjectName(QStringLiteral("oTotManodopera"));
        oTotExtra->setObjectName(QStringLiteral("oTotExtra"));
        oTotPreventivo->setObjectName(QStringLiteral("oTotPreventivo"));
        al->addLayout(tot);
        l->addWidget(oGrpArticoli, 1);
        oFolder->addTab(p, QStringLiteral("Prev. n. "));
    }
    // --- page 6 "Liste Standard"
    {
        // Saved lists sit in their own folder below the quotes, hence a separate source. No list
        // table is opened here: apriLista creates oDbfLista when a name is chosen, and the preview
        // grid stays without data until then.
        oNtxListe = new kit::TNtxDataSource(this, QStringLiteral("Preven/Liste"));
        auto* p = new QWidget(oFolder);
        auto* l = new QVBoxLayout(p);
        auto* stack = new QHBoxLayout;
        oGrpCarica = new QGroupBox(QStringLiteral("Selezionare la lista da caricare"), p);
        oGrpCarica->setObjectName(QStringLiteral("oGrpCarica"));
        oGrpCarica->setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
        auto* cl = new QGridLayout(oGrpCarica);
        oTreeView1 = new QTreeWidget(oGrpCarica);
        oTreeView1->setObjectName(QStringLiteral("oTreeView1"));
        oTreeView1->setHeaderHidden(true);
        oTreeView1->setRootIsDecorated(false);
        oTreeView1->setToolTip(QStringLiteral("Fare doppio click sul nome per selezionare il file"));
        oBtnDelete = new kit::TButton(QStringLiteral("Cancella file selezionato"), oGrpCarica);
        oBtnDelete->setObjectName(QStringLiteral("oBtnDelete"));
        oDBLista = new kit::TDBBrowse(oGrpCarica);
        oDBLista->setObjectName(QStringLiteral("oDBLista"));
        oDBLista->setSortable(false);
        oDBLista->AddColumn(QStringLiteral("Codice"), QStringLiteral("ARTINT_PRE"), {}, 110);
        oDBLista->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI_PRE"), {}, 300);
        oDBLista->AddColumn(QStringLiteral("Quantità"), QStringLiteral("QTA_PREV"), kPicQuantita, 80);
        oDBLista->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_V"), kPicImporto, 100);
        oBtnCaricaLista = new kit::TButton(QStringLiteral("Carica lista"), oGrpCarica);
        oBtnCaricaLista->setObjectName(QStringLiteral("oBtnCaricaLista"));
        cl->addWidget(oTreeView1, 0, 0);
        cl->addWidget(oDBLista, 0, 1);
        cl->addWidget(oBtnDelete, 1, 0);
        cl->addWidget(oBtnCaricaLista, 1, 1, Qt::AlignRight);
        cl->setColumnStretch(1, 2);
        cl->setColumnStretch(0, 1);
        stack->addWidget(oGrpCarica, 1);
        oGrpSalva = new QGroupBox(QStringLiteral("Specificare il nome della lista"), p);
        oGrpSalva->setObjectName(QStringLiteral("oGrpSalva"));
        oGrpSalva->setAutoFillBackground(true);
        QPalette pal = oGrpSalva->palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        oGrpSalva->setPalette(pal);
        auto* sl = new QGridLayout(oGrpSalva);
        oEdit4 = new kit::TEdit(oGrpSalva);
        oEdit4->setObjectName(QStringLiteral("oEdit4"));
        oTreeView2 = new QTreeWidget(oGrpSalva);
        oTreeView2->setObjectName(QStringLiteral("oTreeView2"));
        oTreeView2->setHeaderHidden(true);
        oTreeView2->setRootIsDecorated(false);
        oBtnSalvaLista = new kit::TButton(QStringLiteral("Salva"), oGrpSalva);
        oBtnSalvaLista->setObjectName(QStringLiteral("oBtnSalvaLista"));
        sl->addWidget(caption(QStringLiteral("Nome :"), oGrpSalva), 0, 0);
        sl->addWidget(oEdit4, 0, 1);
        sl->addWidget(oBtnSalvaLista, 0, 2);
        sl->addWidget(oTreeView2, 1, 0, 1, 3);
        stack->addWidget(oGrpSalva, 1);
        l->addLayout(stack, 1);
        auto* b = new QHBoxLayout;
        b->addStretch();
        oBtnEsci6 = new kit::TButton(QStringLiteral("Esci"), p);
        oBtnEsci6->setObjectName(QStringLiteral("oBtnEsci6"));
        b->addWidget(oBtnEsci6);
        l->addLayout(b);
        // Loading and saving share this page. Both boxes start hidden, and the handler of the
        // chosen menu entry shows one and hides the other.
        oGrpCarica->setVisible(false);
        oGrpSalva->setVisible(false);
        oFolder->addTab(p, QStringLiteral("Liste Standard"));
    }

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, WMXailer);
    connect(oBarBtnNuovo, &QAction::triggered, this, [this] { BarBtnNuovoClick(oBarBtnNuovo); });
    connect(oBarBtnApri, &QAction::triggered, this, [this] { BarBtnApriClick(oBarBtnApri); });
    connect(oBarBtnEsci, &QAction::triggered, this, [this] { BarBtnEsciClick(oBarBtnEsci); });
    connect(oDBClienti, &QTableView::doubleClicked, this, [this] { DBClientiDblClick(oDBClienti); });
    connect(oDBElenco, &kit::TDBBrowse::Change, this, [this] { DBElencoChange(oDBElenco); });
    connect(oDBElenco, &QTableView::doubleClicked, this, [this] { DBElencoDblClick(oDBElenco); });
    connect(oDBElenco, &QWidget::customContextMenuRequested, this, [this] { DBElencoRClick(oDBElenco); });
    connect(oMenuViewPDF, &QAction::triggered, this, [this] { ViewPDFClick(oMenuViewPDF); });
    // The shortcut works only while the register grid itself has the focus. With a wider context,
    // pressing Delete inside a text field of the window could start the deletion of a quote.
    auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), oDBElenco);
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] { DBElencoDelete(oDBElenco); });
    KIT_BIND(oBtnAnn, OnClick, BtnAnnClick);
    KIT_BIND(oBtnEsci3, OnClick, BtnEsciClick);
    KIT_BIND(oBtnEsci4, OnClick, BtnEsciClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oBtnModTop, OnClick, BtnModTopClick);
    KIT_BIND(oDBComboBox6, OnEnter, DBComboBox6Enter);
    KIT_BIND(oDBComboBox6, OnExit, DBComboBox6Exit);
    connect(oMenuAddMag, &QAction::triggered, this, [this] { MenuAddMagClick(oMenuAddMag); });
    connect(oMenuAddMO, &QAction::triggered, this, [this] { MenuAddMOClick(oMenuAddMO); });
    connect(oMenuAddExtra, &QAction::triggered, this, [this] { MenuAddExtraClick(oMenuAddExtra); });
    connect(oDBBrowse1, &QTableView::doubleClicked, this, [this] { DBBrowse1DblClick(oDBBrowse1); });
    connect(oDBBrowse2, &QTableView::doubleClicked, this, [this] { DBBrowse2DblClick(oDBBrowse2); });
    // A double click on the code cell opens the page where a replacement is chosen. Extra rows are
    // excluded because their code is typed by hand, and DBRigheColumn2BtnClick repeats that test
    // for itself.
    connect(oDBRighe, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() == ColCodice && !rigaExtra()) DBRigheColumn2BtnClick(oDBRighe);
    });
    // Moving to another row and starting a cell edit lead to the same handler, which tells them
    // apart by asking the grid whether a cell is being edited.
    connect(oDBRighe, &kit::TDBBrowse::Change, this, [this] { DBRigheEdit(oDBRighe); });
    connect(oDBRighe, &kit::TDBBrowse::CellEditStart, this, [this] { DBRigheEdit(oDBRighe); });
    connect(oDBRighe, &kit::TDBBrowse::CellEditEnd, this, [this] { DBRighePostEdit(oDBRighe); });
    KIT_BIND(oDBRighe, OnKeyDown, DBRigheKeyDown);
    KIT_BIND(oBtnCanc, OnClick, BtnCancClick);
    KIT_BIND(oCheckbox5, OnChange, Checkbox5Change);
    KIT_BIND(oBtnEsci1, OnClick, BtnEsci12Click);
    KIT_BIND(oBtnEsci2, OnClick, BtnEsci12Click);
    KIT_BIND(oBtnEsci5, OnClick, BtnEsci5Click);
    KIT_BIND(oBtnStampa, OnClick, BtnStampaClick);
    connect(oMenuCaricaLista, &QAction::triggered, this, [this] { MenuCaricaListaClick(oMenuCaricaLista); });
    connect(oMenuSalvaLista, &QAction::triggered, this, [this] { MenuSalvaListaClick(oMenuSalvaLista); });
    connect(oTreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1SelChanged(oTreeView1); });
    connect(oTreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(oTreeView1); });
    KIT_BIND(oBtnCaricaLista, OnClick, BtnCaricaListaClick);
    KIT_BIND(oBtnDelete, OnClick, BtnDeleteClick);
    // textEdited fires for the user's typing only, so the clear() in MenuSalvaListaClick does not
    // come through here.
    connect(oEdit4, &QLineEdit::textEdited, this, [this] { Edit4Change(oEdit4); });
    KIT_BIND(oEdit4, OnEnter, Edit4Enter);
    KIT_BIND(oEdit4, OnExit, Edit4Exit);
    KIT_BIND(oBtnSalvaLista, OnClick, BtnSalvaListaClick);
    KIT_BIND(oBtnEsci6, OnClick, BtnEsci6Click);
    // Ties a check box to the filter bar of a grid. Ticking shows the bar and applies what it
    // holds; unticking hides it and removes its filter from the data set, which would otherwise
    // keep hiding records with no bar in sight. The test on the text skips a needless reset when
    // no filter was set. Pointers are captured by value because the parameters are gone when the
    // signal fires.
    auto filterBar = [](kit::TCheckBox* box, kit::TDBBrowse* grid) {
        QObject::connect(box, &QCheckBox::toggled, grid, [box, grid] {
            const bool on = box->isChecked();
            grid->setFilterBar(on);
            if (on)
                grid->applyFilterBar();
            else if (grid->dataSet() && !grid->dataSet()->BarFilter().text.empty())
                grid->dataSet()->SetBarFilter({});
        });
    };
    filterBar(oCheckbox1, oDBBrowse1);
    filterBar(oCheckbox3, oDBClienti);
    filterBar(oCheckbox4, oDBElenco);
    // The photo follows the current article. Past the last record an empty path is passed, so the
    // picture of the previous article is not looked up again. DBF text is padded with blanks,
    // which must be trimmed before it can serve as a path.
    connect(oDbfMagazzi, &kit::TDbfDataSet::recordChanged, this, [this] {
        kit::ShowPicture(oFoto, oDbfMagazzi->Eof() ? QString()
                                                   : kit::StoredFilePath(kit::TrimRight(oDbfMagazzi->Text(QStringLiteral("FOTO")))));
    });
    for (QRadioButton* b : {oRadioListino, oRadioScontato, oRadioRicaricato})
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            // Changing the choice emits two signals, one for the button going off and one for the
            // button coming on; only the second writes. Going from Listino to Scontato thus stores
            // 2 once. Outside an edit nothing is written, because the header is not open for
            // changes.
            if (!on || oDbfElenco->state() == kit::DataSetState::Browse) return;
            const int modo = b == oRadioListino ? 1 : b == oRadioScontato ? 2 : 3;
            oDbfElenco->Put(QStringLiteral("FLAG_PREZZ"), modo);
        });
    // Keeps the radio buttons in step with whichever quote is current, since no data-aware control
    // does it for them.
    connect(oDbfElenco, &kit::TDbfDataSet::recordChanged, this, [this] { modoDaTestata(); });
}

// A header still being edited when the window is destroyed is cancelled, so unsaved changes are
// dropped. The state is tested first because Cancel makes sense only during an edit.
ArchivioPreventivi::~ArchivioPreventivi() {
    if (oDbfElenco->state() != kit::DataSetState::Browse && oDbfElenco->lOpen()) oDbfElenco->Cancel();
}

// Gathers the table pointers for functions that work across several tables, such as
// AnnullaInoltro. The struct only borrows them: the form goes on using the same data sets, so any
// move or write made through it shows up here.
Archivi ArchivioPreventivi::archivi() const {
    Archivi a;
    a.testata = oDbfElenco;
    a.righe = oDbfRighe;
    a.magazzi = oDbfMagazzi;
    a.servizio = oDbfServizio;
    a.ricmat = oDbfRicmat;
    a.righeDdt = oDbfRigheDdt;
    return a;
}

// ---------------------------------------------------------------- pages and buttons

void ArchivioPreventivi::pagine(std::initializer_list<int> enabled, int selected) {
    // The list is complete, not additive: a tab that is not named gets disabled. With
    // {PagRegistro}, for example, the register stays usable and the other pages cannot be reached.
    // An empty list blocks the pages altogether, which is the resting state while the tool bar is
    // active.
    for (int i = 0; i < oFolder->count(); ++i) oFolder->setTabEnabled(i, std::find(enabled.begin(), enabled.end(), i) != enabled.end());
    // Selection follows the enabling loop because QTabWidget can move to another tab when the
    // current one is disabled. A negative index leaves the choice of page alone.
    if (selected >= 0) oFolder->setCurrentIndex(selected);
}

// These buttons work on a saved quote. They are switched off by TastiOff during a header edit or
// while an extra row is being entered, and each path out of those steps must switch them on again,
// including the paths where a write was refused.
void ArchivioPreventivi::TastiOn() {
    oBtnLista->setEnabled(true);
    oBtnStampa->setEnabled(true);
    oBtnModTop->setEnabled(true);
    oBtnAggiungi->setEnabled(true);
    oBtnCanc->setEnabled(true);
}

void ArchivioPreventivi::TastiOff() {
    for (QWidget* w : {static_cast<QWidget*>(oBtnLista), static_cast<QWidget*>(oBtnModTop),
                       static_cast<QWidget*>(oBtnAggiungi), static_cast<QWidget*>(oBtnCanc),
                       static_cast<QWidget*>(oBtnStampa)})
        w->setEnabled(false);
}

void ArchivioPreventivi::modoDaTestata() {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    const int modo = static_cast<int>(oDbfElenco->Num(QStringLiteral("FLAG_PREZZ")).toLongLong());
    // Without the blockers setChecked would fire the toggled handler, and during an edit that
    // would write FLAG_PREZZ back to the record it was just read from.
    const QSignalBlocker a(oRadioListino), b(oRadioScontato), c(oRadioRicaricato);
    oRadioListino->setChecked(modo == 1);
    oRadioScontato->setChecked(modo == 2);
    oRadioRicaricato->setChecked(modo == 3);
}

// Shows the totals stored in the header and adds up only the overall figure, for example 1000.00,
// 400.00 and 50.00 give 1450.00. Whatever changes rows must therefore bring the stored totals up
// to date before calling this. With no current quote the labels keep their previous text.
void ArchivioPreventivi::mostraTotali() {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    const xbase::Decimal ma = oDbfElenco->Num(QStringLiteral("IMPORTO_MA")), mo = oDbfElenco->Num(QStringLiteral("IMPORTO_MO")),
                         ex = oDbfElenco->Num(QStringLiteral("IMPORTO_EX"));
    oTotMateriale->setText(kit::Transform(ma, kPicImporto).trimmed());
    oTotManodopera->setText(kit::Transform(mo, kPicImporto).trimmed());
    oTotExtra->setText(kit::Transform(ex, kPicImporto).trimmed());
    oTotPreventivo->setText(kit::Transform(ma + mo + ex, kPicImporto).trimmed());
}

// List and purchase prices are visible only while the box is ticked. Handlers that change the box
// from code also call this themselves, because setting a box to the state it already has emits no
// change.
void ArchivioPreventivi::colonnePrezzi() {
    const bool prezzi = oCheckbox5->isChecked();
    oDBRighe->setColumnHidden(ColListino, !prezzi);
    oDBRighe->setColumnHidden(ColAcquisto, !prezzi);
}

// The labour flag wins: a row with both FLAG_MO and FLAG_EX set is not treated as an extra. The
// result is false when there is no current row, so callers need no test of their own.
bool ArchivioPreventivi::rigaExtra() const {
    return oDbfRighe->lOpen() && !oDbfRighe->Eof() && !oDbfRighe->Bool(QStringLiteral("FLAG_MO")) &&
           oDbfRighe->Bool(QStringLiteral("FLAG_EX"));
}

// Returns record numbers, not grid positions, because positions shift as soon as rows are deleted
// or the grid is refreshed. A zero record number is skipped, and sorting removes the dependence on
// the order in which the user clicked.
std::vector<uint32_t> ArchivioPreventivi::righeMarcate() const {
    std::vector<uint32_t> out;
    for (const QModelIndex& i : oDBRighe->selectionModel()->selectedRows())
        if (const uint32_t r = oDBRighe->browseModel()->recnoAt(i.row())) out.push_back(r);
    std::sort(out.begin(), out.end());
    return out;
}

void ArchivioPreventivi::fillCustomers() {
    QStringList names;
    if (oDbfClienti->lOpen()) {
        // The walk over the customers moves the shared current record, which the customer page
        // also shows. Saving and restoring the state puts the selection back where the user left
        // it.
        const kit::DataSetSnapshot s = oDbfClienti->SaveState();
        for (oDbfClienti->GoTop(); !oDbfClienti->Eof(); oDbfClienti->Skip())
            names << kit::TrimRight(oDbfClienti->Text(QStringLiteral("RAGSOC_AN")));
        oDbfClienti->RestoreState(s);
    }
    // Replacing the list would otherwise emit change signals from a control bound to the quote's
    // CLIENTE field. The refresh() at the end shows the stored name again after the items were
    // swapped.
    const QSignalBlocker b(oDBComboBox6);
    oDBComboBox6->SetItems(names);
    oDBComboBox6->refresh();
}

// ---------------------------------------------------------------- opening and the tool bar

bool ArchivioPreventivi::FormInitialize(QObject*) {
    resize(1094, 693);
    kit::CentreOnScreen(this);
    // The window opens with the register in view but no page enabled, so the tool bar is the only
    // way forward: Nuovo leads to the customers and Apri to the register.
    pagine({}, PagRegistro);
    oDBRighe->setColumnHidden(ColEstesa, true);
    colonnePrezzi();
    oToolBar->setEnabled(true);
    oGrpTestata->setEnabled(false);
    TastiOff();
    if (oDbfMagazzi->lOpen()) oDbfMagazzi->GoTop();
    if (oDbfElenco->lOpen()) oDbfElenco->GoTop();
    fillCustomers();
    AggLista();
    // Called by hand to set the tab title, the cancel button and the totals for the first quote,
    // without relying on the grid to announce a change during start-up.
    DBElencoChange(oDBElenco);
    return true;
}

void ArchivioPreventivi::BarBtnApriClick(QObject*) {
    // With an empty register there is nothing to open, and the tool bar stays active. Otherwise
    // the tool bar goes off until BtnEsciClick turns it on again, so a second command cannot start
    // in the middle of this one.
    if (!oDbfElenco->lOpen() || oDbfElenco->IsEmpty()) return;
    oToolBar->setEnabled(false);
    pagine({PagRegistro}, PagRegistro);
    oGrpTestata->setEnabled(false);
    // The tint shows that the register now accepts a choice; in the resting state the same grid is
    // visible but disabled. BtnEsciClick takes the tint away.
    oDBElenco->setStyleSheet(QStringLiteral("QTableView { background-color: rgb(192,225,228); }"));
    oDBElenco->setFocus();
}

void ArchivioPreventivi::BarBtnNuovoClick(QObject*) {
    // A new quote starts from a customer, so without customers the command does nothing. The quote
    // itself is created only by the double click handled in DBClientiDblClick.
    if (!oDbfClienti->lOpen() || oDbfClienti->IsEmpty()) return;
    oToolBar->setEnabled(false);
    pagine({PagClienti}, PagClienti);
    oDBClienti->setFocus();
}

void ArchivioPreventivi::BarBtnEsciClick(QObject*) { Close(kit::mrCancel); }

// Shared exit of the customer and register pages. It undoes what Nuovo and Apri did: tint removed,
// tool bar back on, pages blocked again.
void ArchivioPreventivi::BtnEsciClick(QObject*) {
    oDBElenco->setStyleSheet(QString());
    oToolBar->setEnabled(true);
    pagine({}, PagRegistro);
}

// ---------------------------------------------------------------- a new quote

void ArchivioPreventivi::DBClientiDblClick(QObject*) {
    // Turns the chosen customer into a new quote: the customer's data is copied into a struct,
    // NuovoPreventivo creates the header, and the header is at once put into edit mode so the user
    // can complete it. A failure at either step returns before the page changes.
    if (!oDbfClienti->lOpen() || oDbfClienti->Eof()) return;
    const ClientePreventivo c = ClienteDaAnagrafe(*oDbfClienti);
    if (!NuovoPreventivo(*oDbfElenco, *oDbfServizio, c, QDate::currentDate())) return;  // told; page 3 stays
    if (!oDbfElenco->Edit()) return;
    // Tells BtnAnnullaClick that this edit belongs to a quote just begun, so cancelling goes back
    // to the customers instead of to the rows. Saving clears it too.
    lNuovoPrev = true;
    // The name and code at the start of the edit are kept apart from the record. DBComboBox6Exit
    // compares the typed name with the first and updates the second, and SalvaTestata receives
    // both.
    cIntestatario = c.nome;
    nCodIntest = c.codice;
    pagine({PagPreventivo}, PagPreventivo);
    oFolder->setTabText(PagPreventivo, QStringLiteral("Nuovo prev."));
    // Rows cannot be added until the header is saved, so the row area is hidden and its buttons
    // are off. With the exit button disabled too, Salva and Annulla are what ends the edit.
    oGrpArticoli->setVisible(false);
    oCheckbox5->setVisible(false);
    TastiOff();
    oBtnEsci5->setEnabled(false);
    oGrpTestata->setEnabled(true);
    oEdtNumero->setEnabled(false);
    oEdtData->setFocus();
}

// ---------------------------------------------------------------- the header

void ArchivioPreventivi::BtnSalvaClick(QObject*) {
    if (oDbfElenco->state() == kit::DataSetState::Browse) return;
    // The header goes in together with the rows and the material requests. On refusal nothing on
    // screen changes and the edit stays open, so the user can correct the entry and press Salva
    // again.
    if (!SalvaTestata(*oDbfElenco, *oDbfRighe, oDbfRicmat, cIntestatario, nCodIntest)) return;  // still editing
    lNuovoPrev = false;
    oFolder->setTabText(PagPreventivo, QStringLiteral("Prev. n. %1").arg(oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong()));
    // From here a new quote and a reopened header end in the same state. The row area was hidden
    // for the first and only disabled for the second, so it is made both visible and enabled.
    oCheckbox5->setVisible(true);
    oGrpTestata->setEnabled(false);
    oGrpArticoli->setVisible(true);
    oGrpArticoli->setEnabled(true);
    TastiOn();
    oBtnEsci5->setEnabled(true);
    // Saving also had the rows in hand, so the totals and both grids are read again rather than
    // trusted to be current.
    mostraTotali();
    oDBRighe->Refresh();
    oDBElenco->Refresh();
    oDBRighe->setFocus();
}

void ArchivioPreventivi::BtnAnnullaClick(QObject*) {
    // Cancelling comes first so that modoDaTestata reads the restored header. The radio buttons
    // are not bound to the record and would otherwise keep showing the discarded choice.
    if (oDbfElenco->state() != kit::DataSetState::Browse) oDbfElenco->Cancel();
    oGrpTestata->setEnabled(false);
    modoDaTestata();
    // A quote just begun has no rows to go back to, so the user returns to the customer page and
    // the row buttons stay off. For an existing quote the code below gives back the buttons and
    // the row grid.
    if (lNuovoPrev) {
        lNuovoPrev = false;
        pagine({PagClienti}, PagClienti);
        oDBElenco->Refresh();
        oDBClienti->setFocus();
        return;
    }
    TastiOn();
    oGrpArticoli->setEnabled(true);
    oDBRighe->setFocus();
}

void ArchivioPreventivi::BtnModTopClick(QObject*) {
    // InoltratoRifiuta returns true when the quote was forwarded and the change is refused, so
    // true means stop. It must run before anything is disabled, because this early return restores
    // nothing.
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    oGrpArticoli->setEnabled(false);
    TastiOff();
    cIntestatario = kit::TrimRight(oDbfElenco->Text(QStringLiteral("CLIENTE")));
    nCodIntest = oDbfElenco->Num(QStringLiteral("CODCLI")).toLongLong();
    // If the record cannot be put into edit mode, the rows and buttons switched off just above are
    // given back, leaving the page as it was before the click.
    if (!oDbfElenco->Edit()) {
        TastiOn();
        oGrpArticoli->setEnabled(true);
        return;
    }
    oGrpTestata->setEnabled(true);
    oEdtNumero->setEnabled(false);
    oEdtData->setFocus();
}

// Salva is off while the name is being typed and comes back only when DBComboBox6Exit accepts the
// name. A header therefore cannot be saved with a name that was not checked.
void ArchivioPreventivi::DBComboBox6Enter(QObject*) { oBtnSalva->setEnabled(false); }

bool ArchivioPreventivi::DBComboBox6Exit(QObject*) {
    const QString nome = kit::TrimRight(oDBComboBox6->currentText());
    // Only a name that differs from the one held at the start of the edit is checked. If it is
    // found, the customer's code replaces nCodIntest and the full name from the table goes into
    // the box. If not, the user must confirm it; a "no" returns false with Salva still disabled.
    // cIntestatario keeps the earlier name throughout.
    if (nome != cIntestatario) {
        kit::MSGINFO(QStringLiteral("L'intestatario è cambiato"), kAttenzione, this);
        if (const std::optional<Intestatario> c = CercaIntestatario(*oDbfClienti, nome)) {
            nCodIntest = c->codice;
            if (c->nome != nome) oDBComboBox6->setValue(c->nome);  // the whole name, never a prefix
        } else if (!kit::MSGYESNO(QStringLiteral("Anagrafica intestatario inesistente, confermare?"), kAttenzione, this)) {
            return false;
        }
    }
    oBtnSalva->setEnabled(true);
    return true;
}

// ---------------------------------------------------------------- the register

void ArchivioPreventivi::DBElencoChange(QObject*) {
    // Brings everything outside the grid into line with the current quote: tab title, cancel
    // button and totals. Handlers also call it after changing a record in place, because the grid
    // reports a move to another row and not a change within the same one.
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) {
        oBtnAnn->setEnabled(false);
        return;
    }
    oFolder->setTabText(PagPreventivo, QStringLiteral("Prev. n. %1").arg(oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong()));
    const bool conf = oDbfElenco->Bool(QStringLiteral("CONFERMATO")), inol = oDbfElenco->Bool(QStringLiteral("INOLTRATO"));
    // Cancelling is barred only when the quote is both confirmed and forwarded; with just one of
    // the flags set the button stays active. Its caption follows ANNULLATO because the same click
    // cancels a quote or restores it.
    oBtnAnn->setEnabled(!(conf && inol));
    oBtnAnn->setText(oDbfElenco->Bool(QStringLiteral("ANNULLATO")) ? QStringLiteral("Ripristina preventivo")
                                                                   : QStringLiteral("Annulla preventivo"));
    mostraTotali();
}

QColor ArchivioPreventivi::DBElencoDrawRow(QObject*, uint32_t recno) {
    // An invalid QColor stands for "no special colour". The flag is read by record number, so
    // painting the visible rows leaves the current quote alone.
    return oDbfElenco->GetAt(recno, QStringLiteral("ANNULLATO")).toBool() ? kGrigio : QColor();
}

void ArchivioPreventivi::BtnAnnClick(QObject*) {
    // One function serves both directions, cancelling and restoring, by flipping the flag. The
    // explicit DBElencoChange afterwards renews the button's caption, as the current row has not
    // changed.
    InvertiAnnullato(*oDbfElenco);
    oDBElenco->Refresh();
    DBElencoChange(oDBElenco);
}

void ArchivioPreventivi::DBElencoDelete(QObject*) {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    // A forwarded quote has a material request behind it, so deletion is refused before the user
    // is even asked. The request has to be withdrawn first, which DBElencoDblClick offers.
    if (oDbfElenco->Bool(QStringLiteral("INOLTRATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo già inoltrato non può essere cancellato"), {}, this);
        return;
    }
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare il preventivo selezionato?"), {}, this)) return;
    CancellaPreventivo(*oDbfElenco, *oDbfRighe);
    oDBElenco->Refresh();
    DBElencoChange(oDBElenco);
}

void ArchivioPreventivi::DBElencoRClick(QObject*) {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    oMenuElenco->popup(QCursor::pos());
}

void ArchivioPreventivi::ViewPDFClick(QObject*) {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    // The dialog proposes a name built from the quote number: quote 125 gives P125_0.pdf in
    // PDF/Preventivi. The filter is built from the same number, and the user may still pick a
    // different file from those it lets through.
    const long long n = oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong();
    const QString dir = kit::ResolvePath(QStringLiteral("PDF/Preventivi"));
    const QString file = kit::GetOpenFileName(this, QStringLiteral("Visualizza PDF"),
                                              QDir(dir).filePath(QStringLiteral("P%1_0.pdf").arg(n)),
                                              QStringLiteral("PDF del preventivo (%1)").arg(FiltroPdf(n)));
    if (file.isEmpty()) return;
    // The chosen path is left under the CFILEPDF process value before the file is passed to the
    // desktop's viewer. An empty path, meaning the dialog was cancelled, has already returned.
    kit::ProcessValues::set(QStringLiteral("CFILEPDF"), file);
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void ArchivioPreventivi::DBElencoDblClick(QObject*) {
    // The register is on screen in the resting state too, with its tab disabled. Testing the tab
    // makes the double click count only after Apri, so a quote cannot be opened while the tool bar
    // still offers Nuovo.
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof() || oFolder->currentIndex() != PagRegistro ||
        !oFolder->isTabEnabled(PagRegistro))
        return;
    // The record is read again before INOLTRATO is tested, so the questions below rest on what the
    // table holds now and not on an older copy.
    oDbfElenco->Refresh();
    nCodIntest = oDbfElenco->Num(QStringLiteral("CODCLI")).toLongLong();
    if (oDbfElenco->Bool(QStringLiteral("INOLTRATO"))) {
        const QString testo = QStringLiteral("Per questo preventivo risulta già inoltrata\nla richiesta materiali n. %1\nContinuare?")
                                  .arg(oDbfElenco->Num(QStringLiteral("N_RICHI")).toLongLong());
        // Two separate questions: "no" to the first leaves the register as it is, while "no" to
        // the second still opens the quote, with its rows locked by apriPreventivo. Only "yes" to
        // both tries to withdraw the request.
        if (!kit::MSGYESNO(testo, QStringLiteral("ATTENZIONE!"), this)) return;
        if (kit::MSGYESNO(QStringLiteral("Annullare la richiesta materiali già inoltrata?"), {}, this))
            AnnullaInoltro(archivi());  // a refusal is told; the quote then opens still forwarded
    }
    apriPreventivo();
}

void ArchivioPreventivi::apriPreventivo() {
    // The one way into an existing quote. It also resets visibility and buttons, because a new
    // quote cancelled earlier may have left the row area hidden and the exit button disabled.
    pagine({PagPreventivo}, PagPreventivo);
    oFolder->setTabText(PagPreventivo, QStringLiteral("Prev. n. %1").arg(oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong()));
    oGrpTestata->setEnabled(false);
    oGrpArticoli->setVisible(true);
    oGrpArticoli->setEnabled(true);
    oCheckbox5->setVisible(true);
    oBtnEsci5->setEnabled(true);
    TastiOn();
    // The order counts: the rows are brought into line with the stock and labour tables, then the
    // stored totals are recomputed from them, and only then does mostraTotali show those totals.
    // Showing them earlier would display the old figures.
    AggiornaArticoli(*oDbfElenco, *oDbfRighe, oDbfMagazzi, oDbfTipiMo);
    AggiornaTotale(*oDbfElenco, *oDbfRighe);
    modoDaTestata();
    mostraTotali();
    // A forwarded quote stands for what was sent on: its rows are not edited here.
    const bool inoltrato = oDbfElenco->Bool(QStringLiteral("INOLTRATO"));
    // The grid is shared by every quote opened in this window, so editability is set both ways
    // here. Otherwise opening a forwarded quote would leave the columns locked for the next one.
    // The code column is handled by DBRigheEdit.
    for (int c : {ColDescri, ColEstesa, ColQta, ColListino, ColAcquisto, ColNote}) oDBRighe->SetColumnEditable(c, !inoltrato);
    oCheckbox5->setChecked(false);
    // Called directly because unticking a box that is already unticked sends no change, and the
    // columns must be hidden in that case as well.
    colonnePrezzi();
    oDbfRighe->GoTop();
    oDBRighe->Refresh();
    oDBRighe->setFocus();
}

// ---------------------------------------------------------------- rows

void ArchivioPreventivi::MenuAddMagClick(QObject*) {
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    // Both code pages are opened along with the quote, so the user can switch between articles and
    // labour while adding rows. The register stays closed, which keeps the header fixed while rows
    // are added to it.
    pagine({PagMagazzino, PagManodopera, PagPreventivo}, PagMagazzino);
    oDBBrowse1->setFocus();
}

void ArchivioPreventivi::MenuAddMOClick(QObject*) {
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    pagine({PagMagazzino, PagManodopera, PagPreventivo}, PagManodopera);
    oDBBrowse2->setFocus();
}

void ArchivioPreventivi::MenuAddExtraClick(QObject*) {
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    // The row buttons go off while the new row is being filled in. DBRighePostEdit turns them on
    // when a cell edit ends; if no row could be added, shown by record number 0, they come back at
    // once.
    TastiOff();
    const uint32_t recno = AggiungiRigaPrezzata(*oDbfElenco, *oDbfRighe, RigaExtra({}, {}, {}));
    if (recno == 0) {
        TastiOn();
        return;
    }
    oDBRighe->Refresh();
    mostraTotali();
    // An extra row starts empty and has no article behind it, so its prices and extended
    // description must be typed. The columns that are normally hidden are shown for that purpose.
    oCheckbox5->setChecked(true);
    oDBRighe->setColumnHidden(ColEstesa, false);
    colonnePrezzi();
    // The code column is normally closed and opens only on extra rows. It is opened here before
    // EditCell starts the edit in that very cell.
    oDBRighe->SetColumnEditable(ColCodice, true);
    oDBRighe->setFocus();
    oDBRighe->EditCell(ColCodice);
}

void ArchivioPreventivi::DBBrowse1DblClick(QObject*) {
    // The quote tab is enabled only while rows can be received, so this test keeps a double click
    // from writing to a quote that is not open on its page.
    if (!oDbfMagazzi->lOpen() || oDbfMagazzi->Eof() || !oFolder->isTabEnabled(PagPreventivo)) return;
    const RigaPreventivo riga = RigaDaArticolo(*oDbfMagazzi);
    // The flag set by DBRigheColumn2BtnClick decides between replacing the current row and adding
    // one. It is cleared before the write, so even a failed replacement does not turn the next
    // double click into another.
    if (lCambiaArt) {
        lCambiaArt = false;
        SostituisciRiga(*oDbfElenco, *oDbfRighe, riga);
        oFolder->setCurrentIndex(PagPreventivo);
    } else {
        const uint32_t recno = AggiungiRigaPrezzata(*oDbfElenco, *oDbfRighe, riga);
        oFolder->setCurrentIndex(PagPreventivo);
        if (recno) {
            // The grid must know the new record before a cell of it can be edited, so the refresh
            // comes before EditCell. The edit starts on the quantity, the value the article cannot
            // supply.
            oDBRighe->Refresh();
            oDBRighe->setFocus();
            oDBRighe->EditCell(ColQta);
        }
    }
    oDBRighe->Refresh();
    mostraTotali();
}

void ArchivioPreventivi::DBBrowse2DblClick(QObject*) {
    // Same path as for articles but with its own flag, lCambiaMO. The two pages are open together,
    // and separate flags keep a pending article change from being taken for a labour change.
    if (!oDbfTipiMo->lOpen() || oDbfTipiMo->Eof() || !oFolder->isTabEnabled(PagPreventivo)) return;
    const RigaPreventivo riga = RigaDaManodopera(*oDbfTipiMo);
    if (lCambiaMO) {
        lCambiaMO = false;
        SostituisciRiga(*oDbfElenco, *oDbfRighe, riga);
        oFolder->setCurrentIndex(PagPreventivo);
    } else {
        const uint32_t recno = AggiungiRigaPrezzata(*oDbfElenco, *oDbfRighe, riga);
        oFolder->setCurrentIndex(PagPreventivo);
        if (recno) {
            oDBRighe->Refresh();
            oDBRighe->setFocus();
            oDBRighe->EditCell(ColQta);
        }
    }
    oDBRighe->Refresh();
    mostraTotali();
}

void ArchivioPreventivi::BtnEsci12Click(QObject*) {
    // Leaving a code page ends a replacement: the next "Aggiungi riga" adds a row.
    lCambiaArt = lCambiaMO = false;
    oFolder->setCurrentIndex(PagPreventivo);
    // The tab is changed first, because a grid on a page that is not showing cannot take the
    // focus.
    oDBRighe->setFocus();
}

void ArchivioPreventivi::DBRigheColumn2BtnClick(QObject*) {
    if (!oDbfRighe->lOpen() || oDbfRighe->Eof() || rigaExtra()) return;
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    // The kind of row decides which page opens and which single flag is raised. The row itself is
    // not remembered: SostituisciRiga is given only the tables, so it works on the current record
    // of oDbfRighe, which must not move before the choice is made.
    if (oDbfRighe->Bool(QStringLiteral("FLAG_MO"))) {
        lCambiaMO = true;
        pagine({PagMagazzino, PagManodopera, PagPreventivo}, PagManodopera);
    } else {
        lCambiaArt = true;
        pagine({PagMagazzino, PagManodopera, PagPreventivo}, PagMagazzino);
    }
}

void ArchivioPreventivi::DBRigheEdit(QObject*) {
    // During an edit the columns must not be reconfigured under the open cell; the only thing done
    // is to reveal the extended description on an extra row. The rest of the handler applies when
    // the selection has moved.
    if (oDBRighe->IsEditingCell()) {
        if (rigaExtra()) oDBRighe->setColumnHidden(ColEstesa, false);
        return;
    }
    // The code is typed on an extra row only; on the others it is chosen from its page.
    oDBRighe->SetColumnEditable(ColCodice, rigaExtra() && !oDbfElenco->Bool(QStringLiteral("INOLTRATO")));
}

void ArchivioPreventivi::DBRighePostEdit(QObject*) {
    TastiOn();
    // The row is locked before it is written and released straight after, as the table may be
    // shared. If the lock is not granted the write is skipped, yet the columns are still restored
    // and the repricing still requested.
    if (oDbfRighe->lOpen() && !oDbfRighe->Eof() && oDbfRighe->Lock()) {
        // The sale price goes back to the list price before repricing. If the user changes the
        // list price from 100.00 to 120.00, PREZZO_V holds 120.00 until the message posted below
        // runs RiprezzaPreventivo over the quote.
        oDbfRighe->Put(QStringLiteral("PREZZO_V"), QVariant::fromValue(oDbfRighe->Num(QStringLiteral("PREZZO_L"))));
        oDbfRighe->Unlock();
    }
    oDBRighe->setColumnHidden(ColEstesa, true);
    colonnePrezzi();
    // Repricing is posted rather than called because it rewrites rows and refreshes the grid,
    // which must wait until the grid has finished closing its cell editor. WMXailer receives the
    // message and ignores its parameters.
    PostMessage(kit::WM_PRIVATE, 2, 0);
}

void ArchivioPreventivi::WMXailer(QObject*, qint64, qint64) {
    // Repricing goes through the rows of the quote and may leave a different one current. The
    // record number is noted first and restored before the refresh, so the user stays on the row
    // just edited.
    const uint32_t recno = oDbfRighe->RecNo();
    RiprezzaPreventivo(*oDbfElenco, *oDbfRighe);
    oDbfRighe->GoTo(recno);
    oDBRighe->Refresh();
    mostraTotali();
}

bool ArchivioPreventivi::DBRigheKeyDown(QObject*, int nKey, int) {
    // Escape drops the row selection and returns false; other keys return true. This gives a quick
    // way to unmark rows before Cancella righe.
    if (nKey != Qt::Key_Escape) return true;
    oDBRighe->clearSelection();
    return false;
}

QColor ArchivioPreventivi::DBRigheDrawRow(QObject*, uint32_t recno) {
    // The colour depends on the two flags of the record being painted, read by number so that the
    // current row stays put. The empty colour after the switch covers a value outside the three
    // cases.
    switch (TipoDi(oDbfRighe->GetAt(recno, QStringLiteral("FLAG_MO")).toBool(),
                   oDbfRighe->GetAt(recno, QStringLiteral("FLAG_EX")).toBool())) {
        case TipoRiga::Manodopera: return kRosso;
        case TipoRiga::Extra: return kBlu;
        case TipoRiga::Materiale: return kVerde;
    }
    return {};
}

void ArchivioPreventivi::BtnCancClick(QObject*) {
    // A forwarded quote, rows or the whole quote, changes only once its request is taken back.
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    // On a quote without rows the same button deletes the quote itself. If that succeeds there is
    // nothing left to show, so the method leaves through the exit of this page, which returns to
    // the register.
    if (oDbfRighe->IsEmpty()) {
        if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare il preventivo?"), {}, this)) return;
        if (CancellaPreventivo(*oDbfElenco, *oDbfRighe)) BtnEsci5Click(oBtnCanc);
        return;
    }
    const std::vector<uint32_t> marcate = righeMarcate();
    if (marcate.empty()) {
        kit::MSGALERT(QStringLiteral("Non è stata selezionata alcuna riga"), {}, this);
        return;
    }
    // Record numbers were collected before the question, so they do not depend on the grid's state
    // afterwards. If the user declines, the rows stay but the totals are still recomputed, and in
    // both cases the selection is cleared.
    if (kit::MSGYESNO(QStringLiteral("Vuoi cancellare le righe selezionate?"), {}, this))
        CancellaRighe(*oDbfElenco, *oDbfRighe, marcate);
    else
        AggiornaTotale(*oDbfElenco, *oDbfRighe);
    oDBRighe->clearSelection();
    oDBRighe->Refresh();
    mostraTotali();
    oDBRighe->setFocus();
}

void ArchivioPreventivi::Checkbox5Change(QObject*) { colonnePrezzi(); }

void ArchivioPreventivi::BtnEsci5Click(QObject*) {
    // Leaving the quote ends a pending replacement, so a flag raised here cannot reach the next
    // quote opened. The register stays enabled for another choice, while the tool bar returns only
    // through the exit of that page.
    lCambiaArt = lCambiaMO = false;
    pagine({PagRegistro}, PagRegistro);
    oDBElenco->Refresh();
    DBElencoChange(oDBElenco);
    oDBElenco->setFocus();
}

// ---------------------------------------------------------------- the print composer

void ArchivioPreventivi::BtnStampaClick(QObject*) {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    // The list preview keeps a table open in the lists folder, so it is closed for as long as the
    // composer runs and reopened at the end if a list is still selected.
    chiudiLista();
    {
        // The composer works on this form's own header and row sets. The braces destroy it before
        // the rows are read again, so nothing of it still holds them when the grid and totals are
        // refreshed.
        RistaPrev form(this, oDbfElenco, oDbfRighe, oDbfElenco->Text(QStringLiteral("OGGETTO_PR")), oDbfElenco->Date(QStringLiteral("DATA_PREV")));
        form.ShowModal();
    }
    oDbfRighe->Refresh();
    oDBRighe->Refresh();
    mostraTotali();
    if (const QString n = listaScelta(); !n.isEmpty()) apriLista(n);
}

// ---------------------------------------------------------------- page 6, the saved lists

void ArchivioPreventivi::AggLista() {
    const QStringList names = NomiListe();
    for (QTreeWidget* t : {oTreeView1, oTreeView2}) {
        // Clearing a tree changes its current item, which would run TreeView1SelChanged in the
        // middle of the rebuild. Because of the blocker the preview is not closed here either; a
        // caller that needs it closed does so itself.
        const QSignalBlocker b(t);
        t->clear();
        for (const QString& n : names) t->addTopLevelItem(new QTreeWidgetItem(QStringList{n}));
    }
}

QString ArchivioPreventivi::listaScelta() const {
    const QTreeWidgetItem* i = oTreeView1->currentItem();
    return i ? i->text(0) : QString();
}

void ArchivioPreventivi::chiudiLista() {
    // The grid lets go of the data set before it is deleted, or it would keep a dangling pointer.
    // Setting the member to null allows repeated calls, since deleting a null pointer does
    // nothing.
    oDBLista->setDataSet(nullptr);
    delete oDbfLista;
    oDbfLista = nullptr;
}

void ArchivioPreventivi::apriLista(const QString& nome) {
    chiudiLista();
    const QString file = FileLista(nome);
    if (file.isEmpty()) return;
    // The list set is created anew for each name, since its file differs each time; chiudiLista
    // has already freed the previous one. FileLista gives the path, and only the file name is
    // passed because the source already points to the folder.
    oDbfLista = new kit::TDbfDataSet(this, oNtxListe, QFileInfo(file).fileName());
    oDbfLista->setAlertParent(this);
    // After a failed open oDbfLista exists but is not open, and the grid has no data. Code that
    // needs the list must therefore test both the pointer and lOpen(), as TreeView1DblClick does.
    if (!oDbfLista->setOpen(true)) return;  // told
    oDBLista->setDataSet(oDbfLista);
}

void ArchivioPreventivi::MenuCaricaListaClick(QObject*) {
    if (InoltratoRifiuta(*oDbfElenco, this)) return;
    AggLista();
    oFolder->setTabEnabled(PagListe, true);
    oFolder->setCurrentIndex(PagListe);
    oGrpSalva->setVisible(false);
    oGrpCarica->setVisible(true);
    // Holds the last row number in use: if the next free number is 8 the result is 7, and for a
    // quote without rows, whose next number is 1, it is 0. The max keeps it from going below zero.
    nU_RigaPrev = std::max(0, ProssimaRigaPreventivo(*oDbfRighe, oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong()) - 1);
    oTreeView1->setFocus();
}

void ArchivioPreventivi::MenuSalvaListaClick(QObject*) {
    AggLista();
    // While a list is being saved the quote tab is disabled, so its rows cannot be changed in the
    // meantime. BtnEsci6Click enables it again, both after saving and when the user gives up.
    oFolder->setTabEnabled(PagPreventivo, false);
    oFolder->setTabEnabled(PagListe, true);
    oFolder->setCurrentIndex(PagListe);
    oGrpCarica->setVisible(false);
    oGrpSalva->setVisible(true);
    // Salva starts disabled because the name is still empty; only Edit4Exit enables it. The tree
    // is disabled as well: it shows the names already taken and is not there to choose from.
    oBtnSalvaLista->setEnabled(false);
    oTreeView2->setEnabled(false);
    oEdit4->clear();
    oEdit4->setFocus();
}

void ArchivioPreventivi::TreeView1SelChanged(QObject*) {
    // Selecting a name shows its contents at once in the preview grid. With no selection the
    // preview is closed, so the grid does not go on showing a list that is no longer chosen.
    const QString n = listaScelta();
    if (n.isEmpty())
        chiudiLista();
    else
        apriLista(n);
}

void ArchivioPreventivi::TreeView1DblClick(QObject*) {
    const QString n = listaScelta();
    if (n.isEmpty()) return;  // nothing chosen: nothing to load
    // Opening the list first proves that it can be read, and the user has been told if it cannot.
    // It is then closed again, because CaricaLista opens the file itself.
    apriLista(n);
    if (!oDbfLista || !oDbfLista->lOpen()) return;
    chiudiLista();  // read through a handle of its own
    const std::optional<int> added = CaricaLista(*oDbfElenco, *oDbfRighe, n, this);
    apriLista(n);
    // This tests whether there is a result, not its value: an optional holding 0 passes, while an
    // empty one means the load did not go through. In that case the page stays open with the
    // preview restored, so another list can be tried.
    if (!added) return;
    oDbfRighe->Refresh();
    oDBRighe->Refresh();
    mostraTotali();
    BtnEsci6Click(oBtnEsci6);
}

void ArchivioPreventivi::BtnCaricaListaClick(QObject*) { TreeView1DblClick(oTreeView1); }

void ArchivioPreventivi::BtnDeleteClick(QObject*) {
    const QString n = listaScelta();
    if (!n.isEmpty() && kit::MSGYESNO(QStringLiteral("Vuoi cancellare la lista ") + n, {}, this)) {
        // The selected list is normally open in the preview, and its handle must be released
        // before the file is removed. The names are then read again, so the trees show what is
        // really in the folder even if the deletion failed.
        chiudiLista();
        CancellaLista(n, this);
        AggLista();
    }
    oTreeView1->setFocus();
}

// A change to the text voids the earlier check, so Salva goes off until Edit4Exit has examined the
// new name.
void ArchivioPreventivi::Edit4Change(QObject*) { oBtnSalvaLista->setEnabled(false); }
void ArchivioPreventivi::Edit4Enter(QObject*) { oBtnSalvaLista->setEnabled(false); }

bool ArchivioPreventivi::Edit4Exit(QObject*) {
    const QString n = oEdit4->text();
    // An empty name is a way out, not an error: the focus moves to the exit button and the field
    // may be left. This lets the user give up without first inventing a valid name.
    if (n.trimmed().isEmpty()) {
        oBtnEsci6->setFocus();
        return true;
    }
    // NomeListaRifiutato returns the reason for refusing a name, or an empty string when the name
    // is acceptable. That test comes before the search for an existing list, so the search is made
    // only with a well-formed name.
    if (const QString why = NomeListaRifiutato(n); !why.isEmpty()) {
        kit::MSGALERT(why, {}, this);
        oBtnSalvaLista->setEnabled(false);
        return false;
    }
    if (ListaEsiste(n)) {
        kit::MSGALERT(QStringLiteral("La lista esiste già!"), {}, this);
        oBtnSalvaLista->setEnabled(false);
        return false;
    }
    // Reached only when the name is valid and not yet taken. The focus goes to the button just
    // enabled, so Enter can complete the save.
    oBtnSalvaLista->setEnabled(true);
    oBtnSalvaLista->setFocus();
    return true;
}

void ArchivioPreventivi::BtnSalvaListaClick(QObject*) {
    const QString n = oEdit4->text().trimmed();
    // If saving fails the page stays as it is, with the name still in the field. The steps below
    // run only once the list exists, because they look it up and open it.
    if (!SalvaLista(*oDbfElenco, *oDbfRighe, n, this)) return;
    AggLista();
    for (int i = 0; i < oTreeView1->topLevelItemCount(); ++i)
        if (oTreeView1->topLevelItem(i)->text(0).compare(n, Qt::CaseInsensitive) == 0) {
            // Rebuilding the trees lost the selection, so the saved list is selected again by
            // name, ignoring case. The blocker keeps this from opening the preview, which is done
            // once after the loop.
            const QSignalBlocker b(oTreeView1);
            oTreeView1->setCurrentItem(oTreeView1->topLevelItem(i));
        }
    apriLista(n);
    BtnEsci6Click(oBtnEsci6);
}

void ArchivioPreventivi::BtnEsci6Click(QObject*) {
    // Common end of loading, saving and giving up. The lists page is closed and both boxes hidden
    // so that the next menu choice starts clean; the quote tab is enabled before it is selected
    // because MenuSalvaListaClick had disabled it.
    oFolder->setTabEnabled(PagListe, false);
    oGrpCarica->setVisible(false);
    oGrpSalva->setVisible(false);
    oFolder->setTabEnabled(PagPreventivo, true);
    oFolder->setCurrentIndex(PagPreventivo);
    oDBRighe->setFocus();
}

}  // namespace quotes
