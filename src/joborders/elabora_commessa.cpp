/*
 * Builds the job order workbench, a window of tabbed pages over dBase tables in which the job list
 * on the first page decides what the others show. The constructor makes data sets and controls;
 * FormInitialize opens the tables, fills the grids' columns, joins grids to data sets and calls
 * SettaScope. A move in the job list runs SettaScope, which limits the tables to the current
 * number and enables the pages that have rows. A page change runs AggiornaTotali, which keeps the
 * computed statement in oResoconto, shows it and calls SettaScope again. The statement print
 * relies on that kept result.
 */
#include "joborders/elabora_commessa.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "common/printreport.h"
#include "joborders/commesse.h"
#include "joborders/dichiarazione_form.h"
#include "kit/browsefooter.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/settings.h"
#include "report/report.h"

namespace joborders {

namespace {

// The job number goes by three field names: NUMERO_CO in the job order table, N_COMMESSA in the
// documents and their rows, COMMESSA in the attendance, hire, kilometre and toll tables. An order
// or filter must use the name of its own table.
const QString kNumero = QStringLiteral("NUMERO_CO");
const QString kCliente = QStringLiteral("CLIENTE_CO");
const QString kCommessa = QStringLiteral("COMMESSA");
const QString kNCommessa = QStringLiteral("N_COMMESSA");
const QString kNDoc = QStringLiteral("N_DOC");
const QString kNFatt = QStringLiteral("N_FATT");

constexpr int kLarghezza = 1028;
constexpr int kAltezza = 773;

// In an xBase picture @E swaps point and comma, so 1234.5 is shown as 1.234,5. This picture also
// serves the unit price and amount columns of the invoice rows, so a change here reaches those
// too.
const QString PIC_QTA_RIGA = QStringLiteral("@E 999,999,999.9");
const QString PIC_ORE_GRIGLIA = QStringLiteral("@E 99.9");
const QString PIC_SPESE_GRIGLIA = QStringLiteral("@E 9,999.9");
const QString PIC_IMPORTO_NOLEGGIO_GRIGLIA = QStringLiteral("@E 99,999,999.99");

// The attendance grid's hour and expense columns, from the fourth on.
const char* const kOre[] = {"ORE_VIAGGI", "ORE_LAV1", "ORE_LAV2", "ORE_STRAO1", "ORE_STRAO2", "ORE_STRAO3"};
// Read in step with kOre: title i heads field i. The footer array oreGriglia in mostraResoconto
// repeats the same order by position, so a column moved here must be moved there as well.
const char* const kTitoliOre[] = {"viaggio", "lavoro 1", "lavoro 2", "straor.1", "straor.2", "straor.3"};
// Same pairing with kTitoliSpese, and with speseGriglia in mostraResoconto for the footer.
const char* const kSpese[] = {"SPESA_VITT", "SPESA_ALLO", "SPESA_TRAS", "SPESA_EXTR"};
const char* const kTitoliSpese[] = {"vitto", "alloggio", "trasferta", "extra"};
// The five invoice totals, paired by index with kTitoliFattura and with the array fatt that fills
// the invoice footer. The loops over them use the fixed count 5.
const char* const kTotaliFattura[] = {"IMPONI_MAT", "IMPONI_MO", "IMPONI_EX", "IMPONI_TOT", "IMPOSTA"};
const char* const kTitoliFattura[] = {"Imponibile\nmateriali", "Imponibile\nMano d'O.", "Imponibile\nExtra",
                                      "Totale\nimponibile", "Imposta"};

// A value the limits can never meet: no document, day or list row has it.
const QVariant kNessuno = QVariant::fromValue(xbase::Decimal(-1));

// Turns a number into a scope or filter key. 125 gives 125, while 0 (no current record) gives -1:
// a plain 0 would match the rows that carry no job or document number and show them as if they
// belonged together.
QVariant chiave(long long n) { return n > 0 ? QVariant::fromValue(xbase::Decimal(n)) : kNessuno; }

QLabel* etichetta(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A sunken, right-aligned label used as a display-only value box; the caller sets its text later.
QLabel* valore(QWidget* parent, int width = 150) {
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setMinimumWidth(width);
    l->setAutoFillBackground(true);
    return l;
}

// Makes a read-only grid and parks its data set in the dynamic property "dataSet" instead of
// attaching it. FormInitialize reads the property back as a QObject pointer, hence the cast to
// that exact type, and attaches it after AddColumn has run.
kit::TDBBrowse* griglia(QWidget* parent, const char* name, kit::TDbfDataSet* ds) {
    auto* g = new kit::TDBBrowse(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setProperty("dataSet", QVariant::fromValue(static_cast<QObject*>(ds)));  // set once its columns are
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

}  // namespace

// Data sets come first because the grids and field editors below take their pointers, and the
// event bindings come last so that building the window triggers no handler. No table is opened
// here, so no record can be read yet.
ElaboraCommesse::ElaboraCommesse(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ElaboraCommesse"));
    setWindowTitle(QStringLiteral("Elaborazione commesse"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(kLarghezza, kAltezza);
    kit::CentreOnScreen(this);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxCommesse = new kit::TNtxDataSource(this, kCartellaCommesse);
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxDipend = new kit::TNtxDataSource(this, QStringLiteral("Dipend"));
    // Besides creating the data set, gives it an object name.
    auto dataSet = [this](kit::TNtxDataSource* source, const QString& file, const char* name) {
        auto* d = new kit::TDbfDataSet(this, source, file);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    // In this order: a template reads the first data set of each table by its name.
    oDbfElenComm = dataSet(oNtxCommesse, kElenComm, "oDbfElenComm");
    oDbfDdt = dataSet(oNtxDdt, QStringLiteral("Ddtdli.dbf"), "oDbfDdt");
    oDbfRigheDdt = dataSet(oNtxDdt, QStringLiteral("RigheDdt.dbf"), "oDbfRigheDdt");
    // A second, independent view of Ddtdli.dbf: oDbfDdt shows the records with a transport
    // document number, this one those with an invoice number, so a record with both is in both.
    // Each view keeps its own order, filter, scope and position. The same holds for the two views
    // of RigheDdt.dbf.
    oDbfFatture = dataSet(oNtxDdt, QStringLiteral("Ddtdli.dbf"), "oDbfFatture");
    oDbfRigheFatt = dataSet(oNtxDdt, QStringLiteral("RigheDdt.dbf"), "oDbfRigheFatt");
    oDbfPresenze = dataSet(oNtxDipend, QStringLiteral("DipPres.Dbf"), "oDbfPresenze");
    oDbfNoleggi = dataSet(oNtxCommesse, joborders::kNoleggi, "oDbfNoleggi");
    oDbfChilom = dataSet(oNtxCommesse, kChilom, "oDbfChilom");
    oDbfAutost = dataSet(oNtxCommesse, kAutost, "oDbfAutost");
    oDbfServizio = dataSet(oNtxDati, QStringLiteral("Servizio.dbf"), "oDbfServizio");
    oDbfMagazzi = dataSet(oNtxDati, QStringLiteral("Magazzi.dbf"), "oDbfMagazzi");

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    oFolder = new QTabWidget(this);
    oFolder->setObjectName(QStringLiteral("oFolder"));
    root->addWidget(oFolder);
    const char* const titoli[] = {"Scheda",     "Ddt",        "Fatture",    "Mano d'opera e spese dipendenti",
                                  "Noleggi",    "Chilometri", "Autostrada", "Reso conto",
                                  "Dichiarazione conformità"};
    // Layout of each page, indexed like oPagina and titoli. The three must stay equally long and
    // in the order of the kPag constants, since the loop pairs them by position and later blocks
    // pick their page by constant.
    std::array<QVBoxLayout*, 9> corpo{};
    for (size_t i = 0; i < oPagina.size(); ++i) {
        oPagina[i] = new QWidget(oFolder);
        oPagina[i]->setObjectName(QStringLiteral("oPagina%1").arg(i));
        oFolder->addTab(oPagina[i], QString::fromUtf8(titoli[i]));
        corpo[i] = new QVBoxLayout(oPagina[i]);
        // Five of the nine pages get a heading with job number and customer. The card page shows
        // both in its own controls, and the three lists of hires, kilometres and tolls go without.
        const bool testata = i != kPagScheda && i != kPagNoleggi && i != kPagChilometri && i != kPagAutostrada;
        if (!testata) continue;
        auto* h = new QHBoxLayout;
        auto* numero = valore(oPagina[i], 90);
        auto* cliente = valore(oPagina[i], 300);
        cliente->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        h->addWidget(new QLabel(QStringLiteral("N. commessa:"), oPagina[i]));
        h->addWidget(numero);
        h->addSpacing(16);
        h->addWidget(new QLabel(QStringLiteral("Cliente:"), oPagina[i]));
        h->addWidget(cliente);
        h->addStretch(1);
        corpo[i]->addLayout(h);
        // Kept so that SettaScope can rewrite the two texts. Pages without a heading leave their
        // entry empty, which SettaScope recognises by its size; the number must stay first and the
        // customer second.
        testata_[i] = {numero, cliente};
    }

    // --- "Scheda": the job grid and the card, display only
    {
        auto* h = new QHBoxLayout;
        corpo[kPagScheda]->addLayout(h, 1);
        auto* left = new QVBoxLayout;
        oChkFiltri = new kit::TCheckBox(QStringLiteral("Attiva barra filtri"), oPagina[kPagScheda]);
        oChkFiltri->setObjectName(QStringLiteral("oChkFiltri"));
        left->addWidget(oChkFiltri);
        oDBElenComm = griglia(oPagina[kPagScheda], "oDBElenComm", oDbfElenComm);
        left->addWidget(oDBElenComm, 1);
        h->addLayout(left, 0);
        // Fixed at 340, which holds the two columns of 90 and 210; the card takes the remaining
        // width through its stretch of 1.
        oDBElenComm->setFixedWidth(340);

        oGrpScheda = new QGroupBox(QStringLiteral("Scheda commessa"), oPagina[kPagScheda]);
        oGrpScheda->setObjectName(QStringLiteral("oGrpScheda"));
        h->addWidget(oGrpScheda, 1);
        auto* g = new QGridLayout(oGrpScheda);
        int row = 0;
        // Adds one line to the card: label in column 0, control from column 1 over `span` columns.
        // It captures row by reference and advances it, so calls come out top to bottom in the
        // order written. Long texts span three columns, dates and amounts pass 1.
        auto campo = [&](const QString& label, QWidget* w, int span = 3) {
            g->addWidget(etichetta(label, oGrpScheda), row, 0);
            g->addWidget(w, row, 1, 1, span);
            ++row;
        };
        auto testo = [&](const QString& field) { return new kit::TDBEdit(oGrpScheda, oDbfElenComm, field); };
        auto dataCampo = [&](const QString& field) {
            auto* e = new kit::TDBDateEdit(oGrpScheda, oDbfElenComm, field);
            e->setFixedWidth(90);
            return e;
        };
        // Numeric editor of a job order field; the picture sets its digits and decimals.
        auto importo = [&](const QString& field, const QString& picture) {
            auto* e = new kit::TDBMaskEdit(oGrpScheda, oDbfElenComm, field, picture);
            e->setFixedWidth(140);
            return e;
        };
        campo(QStringLiteral("Cliente"), testo(kCliente));
        auto* oggetto = new kit::TDBMemo(oGrpScheda, oDbfElenComm, QStringLiteral("OGGETTO_CO"));
        oggetto->setFixedHeight(48);
        campo(QStringLiteral("Oggetto commessa"), oggetto);
        // The caption given here is just a start value: DBElenCommChange rewrites it as "Aperta"
        // or "Chiusa" from the field when the job order changes.
        oChkAperta = new kit::TDBCheckBox(oGrpScheda, oDbfElenComm, QStringLiteral("APERTA_CO"), QStringLiteral("Aperta"));
        oChkAperta->setObjectName(QStringLiteral("oChkAperta"));
        oChkAperta->setToolTip(QStringLiteral("Stato commessa"));
        // Placed without campo because the check box carries its own caption, so row has to be
        // advanced here; otherwise the next field would land in the same cell.
        g->addWidget(oChkAperta, row++, 1);
        campo(QStringLiteral("Data commessa"), dataCampo(QStringLiteral("DATA_CO")), 1);
        campo(QStringLiteral("Data inizio"), dataCampo(QStringLiteral("DATA_IN")), 1);
        campo(QStringLiteral("Data fine"), dataCampo(QStringLiteral("DATA_FI")), 1);
        campo(QStringLiteral("Data collaudo"), dataCampo(QStringLiteral("DATA_COLL")), 1);
        campo(QStringLiteral("Nome cantiere"), testo(QStringLiteral("NOME_CANTI")));
        campo(QStringLiteral("Indirizzo cantiere"), testo(QStringLiteral("IND_CANTI")));
        campo(QString::fromUtf8("Località cantiere"), testo(QStringLiteral("LOC_CANTI")));
        campo(QStringLiteral("Responsabile commessa"), testo(QStringLiteral("RESP_CO")));
        campo(QStringLiteral("Capo cantiere"), testo(QStringLiteral("CAPO_CO")));
        campo(QStringLiteral("Referente cliente"), testo(QStringLiteral("REF_CLI_CO")));
        auto* note = new kit::TDBMemo(oGrpScheda, oDbfElenComm, QStringLiteral("NOTE_CO"));
        note->setFixedHeight(40);
        campo(QStringLiteral("Note commessa"), note);
        campo(QString::fromUtf8("Importo materiali previsto €."), importo(QStringLiteral("IMP_MAT_PR"), PIC_IMPORTO_PREVISTO), 1);
        campo(QString::fromUtf8("Importo Mano d'opera previsto €."), importo(QStringLiteral("IMP_MO_PR"), PIC_IMPORTO_PREVISTO), 1);
        campo(QStringLiteral("Ore M.O. previste"), importo(QStringLiteral("ORE_PR"), PIC_ORE_PREVISTE), 1);
        campo(QString::fromUtf8("Importo Vitto,alloggio,trasf. previsto €."), importo(QStringLiteral("SPESE_DIP"), PIC_SPESE_PREVISTE), 1);
        campo(QString::fromUtf8("Importo noleggi previsto €."), importo(QStringLiteral("NOLEGGI"), PIC_SPESE_PREVISTE), 1);
        campo(QString::fromUtf8("Importo chilometri previsto €."), importo(QStringLiteral("CHILOMETRI"), PIC_SPESE_PREVISTE), 1);
        campo(QString::fromUtf8("Importo autostrada previsto €."), importo(QStringLiteral("AUTOSTRADA"), PIC_SPESE_PREVISTE), 1);
        // After the last campo call row is the first free line. Giving it the stretch pushes the
        // fields together at the top instead of spreading them over the height of the box.
        g->setRowStretch(row, 1);
        g->setColumnStretch(3, 1);
    }

    // --- "Ddt": the documents and the rows of the current one
    {
        oDBDdt = griglia(oPagina[kPagDdt], "oDBDdt", oDbfDdt);
        oDBRigheDdt = griglia(oPagina[kPagDdt], "oDBRigheDdt", oDbfRigheDdt);
        corpo[kPagDdt]->addWidget(oDBDdt, 1);
        corpo[kPagDdt]->addWidget(oDBRigheDdt, 2);
    }
    // --- "Fatture": the invoices with their footer, and the rows of the current one
    {
        oDBFatture = griglia(oPagina[kPagFatture], "oDBFatture", oDbfFatture);
        // The footer is built on its grid and addressed by the grid's column numbers, which
        // mostraResoconto uses when it writes the totals.
        oPiedeFatture = new kit::TBrowseFooter(oDBFatture, oPagina[kPagFatture]);
        oDBRigheFatt = griglia(oPagina[kPagFatture], "oDBRigheFatt", oDbfRigheFatt);
        corpo[kPagFatture]->addWidget(oDBFatture, 1);
        corpo[kPagFatture]->addWidget(oPiedeFatture);
        corpo[kPagFatture]->addWidget(oDBRigheFatt, 2);
    }
    // --- the four lists with their footers and "Stampa"
    auto lista = [this, &corpo](int pagina, kit::TDBBrowse*& grid, kit::TBrowseFooter*& piede, kit::TButton*& stampa,
                                const char* name, kit::TDbfDataSet* ds, const char* button) {
        QWidget* p = oPagina[static_cast<size_t>(pagina)];
        // grid, piede and stampa are references to the form's pointer members, so these
        // assignments are what fills oDBPresenze, oPiedePresenze, oBtnStampaMO and their
        // counterparts for the other three lists.
        grid = griglia(p, name, ds);
        piede = new kit::TBrowseFooter(grid, p);
        stampa = new kit::TButton(QStringLiteral("Stampa"), p);
        stampa->setObjectName(QString::fromLatin1(button));
        corpo[static_cast<size_t>(pagina)]->addWidget(grid, 1);
        corpo[static_cast<size_t>(pagina)]->addWidget(piede);
        corpo[static_cast<size_t>(pagina)]->addWidget(stampa, 0, Qt::AlignRight);
    };
    lista(kPagManodopera, oDBPresenze, oPiedePresenze, oBtnStampaMO, "oDBPresenze", oDbfPresenze, "oBtnStampaMO");
    lista(kPagNoleggi, oDBNoleggi, oPiedeNoleggi, oBtnStampaNO, "oDBNoleggi", oDbfNoleggi, "oBtnStampaNO");
    lista(kPagChilometri, oDBChilom, oPiedeChilom, oBtnStampaKM, "oDBChilom", oDbfChilom, "oBtnStampaKM");
    lista(kPagAutostrada, oDBAutost, oPiedeAutost, oBtnStampaPE, "oDBAutost", oDbfAutost, "oBtnStampaPE");

    // --- "Reso conto": the statement
    {
        QWidget* p = oPagina[kPagResoconto];
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(QStringLiteral("Oggetto :"), p));
        oLblOggetto = new QLabel(p);
        oLblOggetto->setObjectName(QStringLiteral("oLblOggetto"));
        oLblOggetto->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        oLblOggetto->setWordWrap(true);
        oLblOggetto->setMinimumHeight(36);
        h->addWidget(oLblOggetto, 1);
        corpo[kPagResoconto]->addLayout(h);

        auto* colonne = new QHBoxLayout;
        corpo[kPagResoconto]->addLayout(colonne, 1);
        auto* sinistra = new QVBoxLayout;
        colonne->addLayout(sinistra, 1);
        // Creates a titled box, stores it in the member passed as g and returns its grid layout.
        // The rows use columns 0 to 3; the stretch on column 4 takes the spare width, keeping
        // labels and values together at the left.
        auto gruppo = [p](const QString& title, QGroupBox*& g, const char* name) {
            g = new QGroupBox(title, p);
            g->setObjectName(QString::fromLatin1(name));
            auto* grid = new QGridLayout(g);
            grid->setColumnStretch(4, 1);
            return grid;
        };
        // Adds a caption and its value box, and records the box in valori_ under the caption text.
        // With `ore` given, a second box follows on the same line, recorded under the caption plus
        // "#ore". The caption is thus also the key by which mostraResoconto finds the box, and
        // must be spelt alike in both places.
        auto riga = [this](QGridLayout* grid, QGroupBox* g, const QString& label, const QString& ore = {}) {
            // Read once before anything is added, because adding a widget to line r makes the
            // count r + 1. A new QGridLayout already counts one row, so the first line lands on
            // row 1 and row 0 stays empty.
            const int r = grid->rowCount();
            grid->addWidget(etichetta(label, g), r, 0);
            QLabel* v = valore(g);
            // Numbered by the entries recorded so far, second boxes included. The eight invoice
            // totals are oVal0 to oVal7, the first cost line is oVal8, and as that line records
            // two entries the next one is oVal10. Adding or moving a line therefore renames the
            // ones after it.
            v->setObjectName(QStringLiteral("oVal") + QString::number(valori_.size()));
            grid->addWidget(v, r, 1);
            valori_.insert(label, v);
            if (ore.isEmpty()) return;
            grid->addWidget(etichetta(ore, g), r, 2);
            QLabel* o = valore(g, 70);
            grid->addWidget(o, r, 3);
            valori_.insert(label + QStringLiteral("#ore"), o);
        };
        // The eight invoice figures. They start empty and are written by mostraResoconto after a
        // calculation.
        QGridLayout* f = gruppo(QStringLiteral("Totali fatturato"), oGrpFatturato, "oGrpFatturato");
        for (const char* l : {"Totale materiali:", "Totale mano d'opera:", "Totale Extra:", "Totale imponibile:",
                              "Totale imposta:", "Totale fatturato:", "Totale utile:", "Differenza IVA:"})
            riga(f, oGrpFatturato, QString::fromUtf8(l));
        sinistra->addWidget(oGrpFatturato);
        QGridLayout* pr = gruppo(QStringLiteral("Totali preventivo"), oGrpPreventivo, "oGrpPreventivo");
        for (const auto& [l, field] : {std::pair{"Importo materiali previsto €.", "IMP_MAT_PR"},
                                       std::pair{"Importo Mano d'opera previsto €.", "IMP_MO_PR"}}) {
            // These two amounts are bound straight to the job order record and follow it by
            // themselves, so they are not in valori_ and mostraResoconto does not write them.
            const int r = pr->rowCount();
            pr->addWidget(etichetta(QString::fromUtf8(l), oGrpPreventivo), r, 0);
            auto* e = new kit::TDBMaskEdit(oGrpPreventivo, oDbfElenComm, QString::fromLatin1(field), PIC_IMPORTO_PREVISTO);
            e->setFixedWidth(150);
            pr->addWidget(e, r, 1);
        }
        sinistra->addWidget(oGrpPreventivo);
        sinistra->addStretch(1);
        oBtnStampaResoconto = new kit::TButton(QStringLiteral("Stampa"), p);
        oBtnStampaResoconto->setObjectName(QStringLiteral("oBtnStampaResoconto"));
        sinistra->addWidget(oBtnStampaResoconto, 0, Qt::AlignLeft);

        QGridLayout* c = gruppo(QStringLiteral("Totale costi - Dipendenti, spostamenti, noleggi e materiali"), oGrpCosti,
                                "oGrpCosti");
        // The side caption is the same for the six hour lines; their second boxes stay distinct
        // because the key is built from the main caption, as in "Spesa ore lav.1:#ore".
        const QString totOre = QStringLiteral("Tot. n. ore:");
        for (const char* l : {"Spesa ore viaggio:", "Spesa ore lav.1:", "Spesa ore lav.2:", "Spesa ore straord.1:",
                              "Spesa ore straord.2:", "Spesa ore straord.3:"})
            riga(c, oGrpCosti, QString::fromUtf8(l), totOre);
        for (const char* l : {"Tot. ore:", "Totale spese vitto:", "Totale spese alloggio:", "Totale spese trasferta:",
                              "Totale spese extra dipendenti:", "Totale spese noleggi:"})
            riga(c, oGrpCosti, QString::fromUtf8(l));
        riga(c, oGrpCosti, QStringLiteral("Totale spese chilometri:"), QStringLiteral("Tot. Km.:"));
        for (const char* l : {"Totale spese autostrada:", "Totale spese sostenute:"})
            riga(c, oGrpCosti, QString::fromUtf8(l));
        // The second box holds the VAT on the materials here, though it is recorded with the same
        // "#ore" ending as the hours.
        riga(c, oGrpCosti, QStringLiteral("Totale materiali consegnati:"), QStringLiteral("IVA:"));
        riga(c, oGrpCosti, QStringLiteral("Totale costi generale:"));
        colonne->addWidget(oGrpCosti, 1);
    }
    {
        // The declaration page lays itself out inside this plain widget, below the heading made
        // above. It works on the workbench's own job order, row and article data sets, so what it
        // does to their position or limits is shared with this form.
        auto* contenitore = new QWidget(oPagina[kPagDichiarazione]);
        oDichiarazione = new DichiarazioneConformita(contenitore, oDbfElenComm, oDbfRigheDdt, oDbfMagazzi);
        corpo[kPagDichiarazione]->addWidget(contenitore, 1);
    }

    // Ties named events to the methods below. For the grids and the folder the Qt signal is turned
    // into the named event by the connect that follows the binding; with one of the two lines
    // missing the handler would not run on that signal.
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oDBElenComm, OnChange, DBElenCommChange);
    connect(oDBElenComm, &kit::TDBBrowse::Change, this, [this] { kit::fireEvent(oDBElenComm, QStringLiteral("OnChange")); });
    KIT_BIND(oDBDdt, OnChange, DBDdtChange);
    connect(oDBDdt, &kit::TDBBrowse::Change, this, [this] { kit::fireEvent(oDBDdt, QStringLiteral("OnChange")); });
    KIT_BIND(oDBFatture, OnChange, DBFattureChange);
    connect(oDBFatture, &kit::TDBBrowse::Change, this, [this] { kit::fireEvent(oDBFatture, QStringLiteral("OnChange")); });
    KIT_BIND(oFolder, OnChange, FolderChange);
    // Connected after the tabs exist: QTabWidget already signals a current page when its first tab
    // is added, and FolderChange at that point would meet controls and data sets not yet ready.
    connect(oFolder, &QTabWidget::currentChanged, this, [this] { kit::fireEvent(oFolder, QStringLiteral("OnChange")); });
    KIT_BIND(oChkFiltri, OnClick, ChkFiltriClick);
    KIT_BIND(oBtnStampaMO, OnClick, BtnStampaMOClick);
    KIT_BIND(oBtnStampaNO, OnClick, BtnStampaNOClick);
    KIT_BIND(oBtnStampaKM, OnClick, BtnStampaKMClick);
    KIT_BIND(oBtnStampaPE, OnClick, BtnStampaPEClick);
    KIT_BIND(oBtnStampaResoconto, OnClick, BtnStampaResocontoClick);
}

// Nothing to release by hand: the controls made in the constructor have the form, or a widget
// inside it, as their Qt parent and are deleted with it.
ElaboraCommesse::~ElaboraCommesse() = default;

// --- opening and closing -------------------------------------------------------------

bool ElaboraCommesse::FormInitialize(QObject*) {
    // Read once at opening and handed to the print request by stampa, so a change of the setting
    // counts from the next opening of this window.
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    oFolder->setCurrentIndex(kPagScheda);
    // The sharing and exact-key settings are made before the table is opened. A table that does
    // not open costs its order and filter but does not stop the form: later code tests lOpen
    // before using it, and the page concerned stays disabled.
    auto open = [this](kit::TDbfDataSet* d) {
        d->lShared = true;
        d->lKeyExact = true;
        return kit::OpenOrWarn(d, this);
    };
    // A single order by job number, which FormInitialize selects below before going to the first
    // record.
    if (open(oDbfElenComm)) oDbfElenComm->CreateOrder(kNumero);
    if (open(oDbfDdt)) {
        // The order by job number is what SettaScope limits with a scope; the filter adds its own
        // condition, so a record must meet both to be shown.
        oDbfDdt->CreateOrder(kNCommessa);
        oDbfDdt->SetFilter(QStringLiteral("N_DOC > 0"));
    }
    if (open(oDbfRigheDdt)) {
        // Two orders, counted from 1 as created. The first, by document number, is what
        // limitaRighe needs to show the rows of one document; the second, by job number, is there
        // for work on a whole job order. Creating them the other way round would make SetOrder(1)
        // compare document numbers with job numbers.
        oDbfRigheDdt->CreateOrder(kNDoc);
        oDbfRigheDdt->CreateOrder(kNCommessa);
        oDbfRigheDdt->SetOrder(1);
        oDbfRigheDdt->SetFilter(QStringLiteral("FLAG_MO <> .T."));  // labour rows never shown
    }
    if (open(oDbfFatture)) {
        oDbfFatture->CreateOrder(kNCommessa);
        oDbfFatture->SetFilter(QStringLiteral("N_FATT > 0"));
    }
    // Ordered by invoice number and without the FLAG_MO filter of the transport rows, so labour
    // rows do appear under an invoice.
    if (open(oDbfRigheFatt)) oDbfRigheFatt->CreateOrder(kNFatt);
    if (open(oDbfPresenze)) {
        // The scope set later selects the job order; the filter on top keeps out attendance rows
        // that name none.
        oDbfPresenze->CreateOrder(kCommessa);
        oDbfPresenze->SetFilter(QStringLiteral("COMMESSA <> 0"));
    }
    // No filter yet: SettaScope sets one for each of the three lists, and sets it anew whenever
    // the job order changes.
    for (kit::TDbfDataSet* d : {oDbfNoleggi, oDbfChilom, oDbfAutost})
        if (open(d)) d->CreateOrder(kCommessa);
    // This table and the articles below have no grid of their own. They are opened for the
    // statement, and the articles also for the declaration page.
    open(oDbfServizio);
    if (open(oDbfMagazzi)) oDbfMagazzi->CreateOrder(QStringLiteral("CODICE"));
    // Must come before SettaScope at the end of this method, which already passes a job order
    // number to the declaration page.
    oDichiarazione->Apri();

    // Columns are added while the grids still have no data set; the loop further down attaches
    // them together. The position of a column matters where a grid has a footer, as totals are
    // written by column number.
    oDBElenComm->AddColumn(QStringLiteral("N. commessa"), kNumero, PIC_NUMERO_COMMESSA, 90);
    oDBElenComm->AddColumn(QStringLiteral("Cliente"), kCliente, {}, 210);
    oDBElenComm->horizontalHeader()->setStretchLastSection(true);
    oDBElenComm->setSortable(false);

    oDBDdt->AddColumn(QStringLiteral("Destinazione merce"), QStringLiteral("COD_DENE"), {}, 220);
    oDBDdt->AddColumn(QStringLiteral("N.documento"), kNDoc, {}, 90);
    oDBDdt->AddColumn(QStringLiteral("Data documento"), QStringLiteral("DATA_DOC"), {}, 90);
    oDBDdt->AddColumn(QStringLiteral("Oggetto"), QStringLiteral("OGGETTO"), {}, 400);
    oDBRigheDdt->AddColumn(QStringLiteral("N. riga"), QStringLiteral("N_RIGADOC"), {}, 50);
    oDBRigheDdt->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE_DOC"), {}, 110);
    oDBRigheDdt->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_DOC"), {}, 240);
    oDBRigheDdt->AddColumn(QStringLiteral("Descrizione estesa articolo"), QStringLiteral("DESCRI_EST"), {}, 200);
    oDBRigheDdt->AddColumn(QStringLiteral("Un.Mis."), QStringLiteral("UM_DOC"), {}, 50);
    oDBRigheDdt->AddColumn(QString::fromUtf8("Quantità"), QStringLiteral("QTA_DOC"), PIC_QTA_RIGA, 100);
    oDBRigheDdt->AddColumn(QStringLiteral("Note riga"), QStringLiteral("NOTE_DOC"), {}, 160);

    oDBFatture->AddColumn(QStringLiteral("N. fattura"), kNFatt, {}, 80);
    oDBFatture->AddColumn(QStringLiteral("Data fattura"), QStringLiteral("DATA_FATT"), {}, 80);
    oDBFatture->AddColumn(QStringLiteral("Oggetto fattura"), QStringLiteral("OGGETTO"), {}, 170);
    oDBFatture->AddColumn(QStringLiteral("Note"), QStringLiteral("NOTE_FATT"), {}, 110);
    // Four text columns precede these, so the totals take columns 4 to 8, which mostraResoconto
    // reaches as 4 + i. A column inserted before them needs that offset changed too.
    for (size_t i = 0; i < 5; ++i)
        oDBFatture->AddColumn(QString::fromUtf8(kTitoliFattura[i]), QString::fromLatin1(kTotaliFattura[i]),
                              PIC_RESOCONTO_IMPORTO, 105);
    oDBRigheFatt->AddColumn(QStringLiteral("N. riga"), QStringLiteral("N_RIGAFATT"), {}, 50);
    oDBRigheFatt->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE_DOC"), {}, 110);
    oDBRigheFatt->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_DOC"), {}, 230);
    oDBRigheFatt->AddColumn(QStringLiteral("Un.mis."), QStringLiteral("UM_DOC"), {}, 50);
    oDBRigheFatt->AddColumn(QString::fromUtf8("Quantità"), QStringLiteral("QTA_DOC"), PIC_QTA_RIGA, 90);
    oDBRigheFatt->AddColumn(QStringLiteral("Prezzo unitario"), QStringLiteral("PREZZO_DOC"), PIC_QTA_RIGA, 90);
    oDBRigheFatt->AddColumn(QStringLiteral("Sconto"), QStringLiteral("SCONTO_DOC"), {}, 50);
    oDBRigheFatt->AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO_DO"), PIC_QTA_RIGA, 90);
    oDBRigheFatt->AddColumn(QStringLiteral("Note riga"), QStringLiteral("NOTE_DOC"), {}, 160);

    oDBPresenze->AddColumn(QStringLiteral("Nominativo dipendente"), QStringLiteral("NOM_DIPEND"), {}, 170);
    oDBPresenze->AddColumn(QStringLiteral("Data"), QStringLiteral("GIORNO"), {}, 80);
    oDBPresenze->AddColumn(QString::fromUtf8("Attività svolta"), QStringLiteral("ATTIVITA"), {}, 180);
    // Name, day and activity are columns 0 to 2, the hours 3 to 8 and the expenses 9 to 12. The
    // footer code uses the offsets 3 and 9.
    for (size_t i = 0; i < 6; ++i)
        oDBPresenze->AddColumn(QStringLiteral("Ore\n") + QString::fromLatin1(kTitoliOre[i]), QString::fromLatin1(kOre[i]),
                               PIC_ORE_GRIGLIA, 56);
    for (size_t i = 0; i < 4; ++i)
        oDBPresenze->AddColumn(QStringLiteral("Spese\n") + QString::fromLatin1(kTitoliSpese[i]),
                               QString::fromLatin1(kSpese[i]), PIC_SPESE_GRIGLIA, 70);

    // In this list and the two after it the figure is column 2, the one the footer total is
    // written under.
    oDBNoleggi->AddColumn(QStringLiteral("Data"), QStringLiteral("GIORNO"), {}, 90);
    oDBNoleggi->AddColumn(QStringLiteral("Oggetto"), QStringLiteral("OGGETTO"), {}, 500);
    oDBNoleggi->AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), PIC_IMPORTO_NOLEGGIO_GRIGLIA, 130);
    oDBChilom->AddColumn(QStringLiteral("Data"), QStringLiteral("GIORNO"), {}, 90);
    oDBChilom->AddColumn(QStringLiteral("Descrizione percorso"), QStringLiteral("PERCORSO"), {}, 500);
    oDBChilom->AddColumn(QStringLiteral("Km."), QStringLiteral("CHILOMETRI"), PIC_CHILOMETRI, 130);
    oDBAutost->AddColumn(QStringLiteral("Data"), QStringLiteral("GIORNO"), {}, 90);
    oDBAutost->AddColumn(QStringLiteral("Descrizione percorso"), QStringLiteral("PERCORSO"), {}, 500);
    oDBAutost->AddColumn(QStringLiteral("Importo"), QStringLiteral("IMPORTO"), PIC_IMPORTO_PEDAGGIO, 130);
    // The limited grids keep their order; only the three lists sort by a header
    // click (they are limited by a filter, which a sort keeps).
    for (kit::TDBBrowse* g : {oDBDdt, oDBRigheDdt, oDBFatture, oDBRigheFatt, oDBPresenze}) g->setSortable(false);
    // Attaches the data sets parked by griglia, now that the columns are complete.
    for (kit::TDBBrowse* g : {oDBElenComm, oDBDdt, oDBRigheDdt, oDBFatture, oDBRigheFatt, oDBPresenze, oDBNoleggi,
                              oDBChilom, oDBAutost})
        g->setDataSet(qobject_cast<kit::TDbfDataSet*>(g->property("dataSet").value<QObject*>()));

    // Without a job order no page has anything to show, so the method warns and returns false
    // before any limit is set. A table that did not open is treated like an empty one.
    if (!oDbfElenComm->lOpen() || oDbfElenComm->IsEmpty()) {
        kit::MSGINFO(QStringLiteral("Non esistono commesse"), {}, this);
        return false;
    }
    // Positions the table on its lowest job number first, because SettaScope reads the current
    // record to learn which job order to show.
    oDbfElenComm->SetOrder(1);
    oDbfElenComm->GoTop();
    // Disabling the two boxes disables the editors inside them, which is what makes the card and
    // the estimate amounts display only.
    oGrpScheda->setEnabled(false);
    oGrpPreventivo->setEnabled(false);
    // Called directly so that the first job order is limited and its pages enabled even before the
    // user moves in the list.
    SettaScope();
    oDBElenComm->setFocus(Qt::OtherFocusReason);
    return true;
}

// The declaration page is asked before any table is closed: when it refuses, the editing continues
// and still needs the job order, row and article tables it shares with this form.
bool ElaboraCommesse::FormClose(QObject*) {
    if (!oDichiarazione->Chiudi()) return false;  // a save refused: still editing
    for (kit::TDbfDataSet* d : {oDbfElenComm, oDbfDdt, oDbfRigheDdt, oDbfFatture, oDbfRigheFatt, oDbfPresenze, oDbfNoleggi,
                                oDbfChilom, oDbfAutost, oDbfServizio, oDbfMagazzi})
        d->setOpen(false);
    return true;
}

// --- the current job order ------------------------------------------------------------

long long ElaboraCommesse::NumeroCorrente() const {
    // 0 stands for no job order, whether the table is closed or has no current record. Callers
    // rely on it: chiave turns it into a key that matches nothing, the headings go blank and
    // stampa does nothing.
    if (!oDbfElenComm->lOpen() || oDbfElenComm->Eof()) return 0;
    return oDbfElenComm->Num(kNumero).toLongLong();
}

// SettaScope does the work; the caption is then set from the record just reached, because the
// check mark alone would not spell out the state.
void ElaboraCommesse::DBElenCommChange(QObject*) {
    SettaScope();
    oChkAperta->setText(oDbfElenComm->Bool(QStringLiteral("APERTA_CO")) ? QStringLiteral("Aperta")
                                                                         : QStringLiteral("Chiusa"));
}

void ElaboraCommesse::ChkFiltriClick(QObject*) { oDBElenComm->setFilterBar(oChkFiltri->isChecked()); }

// Shows in `righe` the rows of the current record of `documenti`. `campo` is the number field read
// from the document, and the current order of `righe` must be on that same field. Document 57
// gives a scope on 57; with no current document the key becomes -1 and the rows are empty.
void ElaboraCommesse::limitaRighe(kit::TDbfDataSet* righe, kit::TDbfDataSet* documenti, const QString& campo) {
    if (!righe->lOpen()) return;
    const long long n = documenti->lOpen() && !documenti->Eof() ? documenti->Num(campo).toLongLong() : 0;
    righe->ClearScope();
    righe->SetScope(chiave(n));  // no document: no rows, never those of no document
    righe->GoTop();
}

// Runs when another transport document is chosen. It does not select an order itself but counts on
// order 1, by document number, which SettaScope restores. The documents keep their position; just
// the rows change.
void ElaboraCommesse::DBDdtChange(QObject*) {
    limitaRighe(oDbfRigheDdt, oDbfDdt, kNDoc);
    oDBRigheDdt->Refresh();
}

// As for the transport documents, with the invoice number; this row table has one order, so there
// is none to choose.
void ElaboraCommesse::DBFattureChange(QObject*) {
    limitaRighe(oDbfRigheFatt, oDbfFatture, kNFatt);
    oDBRigheFatt->Refresh();
}

// Brings every page in line with the current job order. Documents are limited and moved to their
// first record before the rows, since limitaRighe reads the document that is current; the tabs
// come after both, as they depend on what is left. It can be repeated at will for the same job
// order, but each run takes the documents and lists back to their first record.
void ElaboraCommesse::SettaScope() {
    const long long j = NumeroCorrente();
    // These three tables have a single order, on the job number, so the scope key compares with
    // the right field. The filters set at opening stay in force alongside it.
    for (kit::TDbfDataSet* d : {oDbfDdt, oDbfFatture, oDbfPresenze}) {
        if (!d->lOpen()) continue;
        d->ClearScope();
        d->SetScope(chiave(j));
        d->GoTop();
    }
    // With no job order the parameter is -1, which leaves the lists empty just as the scopes above
    // do.
    for (kit::TDbfDataSet* d : {oDbfNoleggi, oDbfChilom, oDbfAutost}) {
        if (!d->lOpen()) continue;
        // A filter rather than a scope, so that a header click can sort them.
        d->SetFilter(QStringLiteral("COMMESSA = ?"), {chiave(j)});
        d->GoTop();
    }
    // The statement and the declaration page work on this same data set and may leave it on
    // another order. A document number looked up in the job number order would bring up rows of an
    // unrelated job order.
    if (oDbfRigheDdt->lOpen()) oDbfRigheDdt->SetOrder(1);
    limitaRighe(oDbfRigheDdt, oDbfDdt, kNDoc);
    limitaRighe(oDbfRigheFatt, oDbfFatture, kNFatt);
    for (kit::TDBBrowse* g : {oDBDdt, oDBRigheDdt, oDBFatture, oDBRigheFatt, oDBPresenze, oDBNoleggi, oDBChilom, oDBAutost})
        g->Refresh();

    // A page is offered only when its table is open and has rows within the limits just set.
    auto piena = [](kit::TDbfDataSet* d) { return d->lOpen() && !d->IsEmpty(); };
    const bool ddt = piena(oDbfDdt), fatture = piena(oDbfFatture);
    oFolder->setTabEnabled(kPagDdt, ddt);
    oFolder->setTabEnabled(kPagFatture, fatture);
    oFolder->setTabEnabled(kPagManodopera, piena(oDbfPresenze));
    oFolder->setTabEnabled(kPagNoleggi, piena(oDbfNoleggi));
    oFolder->setTabEnabled(kPagChilometri, piena(oDbfChilom));
    oFolder->setTabEnabled(kPagAutostrada, piena(oDbfAutost));
    // Set by the transport documents, then by the invoices: the invoices
    // decide. Set once, so that the page being shown is never disabled for a
    // moment, which would move the folder off it.
    oFolder->setTabEnabled(kPagDichiarazione, fatture);

    // The picture pads a short number to its full width, so the blanks are trimmed off. Without a
    // job order the text is empty rather than 0.
    const QString numero = j > 0 ? kit::Transform(j, PIC_NUMERO_COMMESSA).trimmed() : QString();
    const QString cliente = oDbfElenComm->lOpen() ? oDbfElenComm->Text(kCliente) : QString();
    for (const QList<QLabel*>& t : testata_) {
        // Skips the pages built without a heading.
        if (t.size() < 2) continue;
        t[0]->setText(numero);
        t[1]->setText(cliente);
    }
    // Last, when the other pages already show the new job order, because the declaration page may
    // stop here to ask about saving. As AggiornaTotali ends in this method too, the question also
    // comes up on a change of page.
    oDichiarazione->SettaScope(j);
}

// --- the statement ---------------------------------------------------------------

void ElaboraCommesse::FolderChange(QObject*) {
    // Recalculates on any change of page, not just for the statement, because the footers of the
    // invoice, attendance, hire, kilometre and toll pages are written from the same result. The
    // declaration page is told last, once it has the current number.
    AggiornaTotali();
    if (oFolder->currentIndex() == kPagDichiarazione) oDichiarazione->PaginaMostrata();
}

// Gathers the data sets, computes the statement of the current job order and shows it. The grids'
// own data sets are handed over, so SettaScope follows to put back the orders, limits and
// positions the grids expect, whatever the calculation did with them.
void ElaboraCommesse::AggiornaTotali() {
    ArchiviResoconto a;
    a.presenze = oDbfPresenze;
    a.noleggi = oDbfNoleggi;
    a.chilometri = oDbfChilom;
    a.autostrada = oDbfAutost;
    // The documents are the invoice view, limited to records with an invoice number, while the
    // rows come from the transport view, which leaves out labour rows and has the order by job
    // number that the invoice rows lack.
    a.documenti = oDbfFatture;
    a.righe = oDbfRigheDdt;
    a.articoli = oDbfMagazzi;
    a.servizio = oDbfServizio;
    oResoconto = CalcolaResoconto(a, NumeroCorrente());
    mostraResoconto();
    SettaScope();
}

// Finds a value box by its caption, or the second box of that line when `ore` is true. An unknown
// caption gives a null pointer.
QLabel* ElaboraCommesse::Valore(const QString& etichetta, bool ore) const {
    return valori_.value(ore ? etichetta + QStringLiteral("#ore") : etichetta);
}

// Writes the figures of oResoconto into the statement page and the footers; it computes none from
// the tables. The subject at the end is read from the current job order record, so that must still
// be the one the statement was made for.
void ElaboraCommesse::mostraResoconto() {
    const Resoconto& r = oResoconto;
    // Trims the padding of the picture. A caption that riga did not record is passed over without
    // a message, so a misspelt one shows as a box that stays empty.
    auto mostra = [this](const char* label, const Decimal& v, const QString& picture, bool ore = false) {
        if (QLabel* l = Valore(QString::fromUtf8(label), ore)) l->setText(kit::Transform(v, picture).trimmed());
    };
    const QString& imp = PIC_RESOCONTO_IMPORTO;
    const QString& spesa = PIC_RESOCONTO_SPESA;
    const QString& ore = PIC_RESOCONTO_ORE;
    mostra("Totale materiali:", r.nMateriali, imp);
    mostra("Totale mano d'opera:", r.nManodopera, imp);
    mostra("Totale Extra:", r.nExtra, imp);
    mostra("Totale imponibile:", r.nTotaleImpo, imp);
    mostra("Totale imposta:", r.nImposta, imp);
    mostra("Totale fatturato:", r.TotaleFatturato(), imp);
    mostra("Totale utile:", r.Utile(), imp);
    mostra("Differenza IVA:", r.DifferenzaIva(), imp);
    // Uses the label directly, so the caption must be one that riga recorded. The colour is also
    // kept as the property "colore", where it can be read without taking the style sheet apart.
    auto colora = [this](const char* label, const QColor& c) {
        QLabel* l = Valore(QString::fromUtf8(label));
        l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(c.name()));
        l->setProperty("colore", c);
    };
    // Derived from the same result as the two texts above, so colour and figure cannot disagree.
    colora("Totale utile:", ColoreUtile(r.Utile()));
    colora("Differenza IVA:", ColoreDifferenzaIva(r.DifferenzaIva()));

    // In each pair the first value is the cost and the second the number of hours; the loop below
    // sends them to the first and second box of the line, each with its own picture.
    const std::pair<const char*, std::pair<Decimal, Decimal>> orarie[] = {
        {"Spesa ore viaggio:", {r.nViaggioE, r.nViaggio}},   {"Spesa ore lav.1:", {r.nLav1E, r.nLav1}},
        {"Spesa ore lav.2:", {r.nLav2E, r.nLav2}},           {"Spesa ore straord.1:", {r.nStraor1E, r.nStraor1}},
        {"Spesa ore straord.2:", {r.nStraor2E, r.nStraor2}}, {"Spesa ore straord.3:", {r.nStraor3E, r.nStraor3}},
    };
    for (const auto& [label, v] : orarie) {
        mostra(label, v.first, spesa);
        mostra(label, v.second, ore, true);
    }
    mostra("Tot. ore:", r.TotaleOre(), ore);
    mostra("Totale spese vitto:", r.nVitto, spesa);
    mostra("Totale spese alloggio:", r.nAlloggio, spesa);
    mostra("Totale spese trasferta:", r.nTrasf, spesa);
    mostra("Totale spese extra dipendenti:", r.nSpeseExtra, spesa);
    mostra("Totale spese noleggi:", r.nNoleggi, spesa);
    mostra("Totale spese chilometri:", r.SpeseChilometri(), spesa);
    // Here the second box holds kilometres. The last argument picks the box, not the kind of
    // figure; the VAT on delivered materials below uses it the same way.
    mostra("Totale spese chilometri:", r.nKm, ore, true);
    mostra("Totale spese autostrada:", r.nPedaggi, spesa);
    mostra("Totale spese sostenute:", r.SpeseSostenute(), spesa);
    mostra("Totale materiali consegnati:", r.nTotaleConsegnato, imp);
    mostra("Totale materiali consegnati:", r.IvaMateriali(), imp, true);
    mostra("Totale costi generale:", r.CostiGenerale(), imp);
    oLblOggetto->setText(oDbfElenComm->lOpen() ? oDbfElenComm->Text(QStringLiteral("OGGETTO_CO")) : QString());

    // The footers under the grids.
    oPiedePresenze->clear();
    // Column 2 is the activity, directly left of the first hour column, so the word stands beside
    // its figures.
    oPiedePresenze->setText(2, QStringLiteral("Totali"));
    // Same order as kOre: the travel hours go to column 3 and the last overtime to column 8.
    const Decimal oreGriglia[] = {r.nViaggio, r.nLav1, r.nLav2, r.nStraor1, r.nStraor2, r.nStraor3};
    for (int i = 0; i < 6; ++i) oPiedePresenze->setText(3 + i, kit::Transform(oreGriglia[i], PIC_PIEDE_ORE).trimmed());
    // Same order as kSpese, from meals in column 9 to extras in column 12.
    const Decimal speseGriglia[] = {r.nVitto, r.nAlloggio, r.nTrasf, r.nSpeseExtra};
    for (int i = 0; i < 4; ++i) oPiedePresenze->setText(9 + i, kit::Transform(speseGriglia[i], PIC_PIEDE_SPESE).trimmed());
    // Column 1 is the description and column 2 the figure, as added in FormInitialize.
    oPiedeNoleggi->setText(1, QStringLiteral("Totale"));
    oPiedeNoleggi->setText(2, kit::Transform(r.nNoleggi, PIC_PIEDE_IMPORTO).trimmed());
    oPiedeChilom->setText(1, QStringLiteral("Totale"));
    oPiedeChilom->setText(2, kit::Transform(r.nKm, PIC_PIEDE_KM).trimmed());
    oPiedeAutost->setText(2, kit::Transform(r.nPedaggi, PIC_PIEDE_IMPORTO).trimmed());
    // Same order as kTotaliFattura. Materials go to column 4 and the tax to column 8, under the
    // matching invoice columns.
    const Decimal fatt[] = {r.nMateriali, r.nManodopera, r.nExtra, r.nTotaleImpo, r.nImposta};
    for (int i = 0; i < 5; ++i) oPiedeFatture->setText(4 + i, kit::Transform(fatt[i], PIC_PIEDE_IMPORTO).trimmed());
}

// --- prints ------------------------------------------------------------------------

void ElaboraCommesse::stampa(const QString& key, const QString& templateName) {
    // Common path of the five print buttons. Without a current job order nothing is printed.
    if (NumeroCorrente() == 0) return;
    common::PrintRequest p = common::FormPrint(this, key, templateName);
    p.design = lDesignRep;
    common::PrintReport(p);
}

// The four list prints differ only in key and template. They need no calculation first, as their
// data sets are already limited to the current job order by SettaScope.
void ElaboraCommesse::BtnStampaMOClick(QObject*) { stampa(QStringLiteral("SchedaMO1"), QStringLiteral("SchedaMO")); }
void ElaboraCommesse::BtnStampaNOClick(QObject*) { stampa(QStringLiteral("SchedaNO1"), QStringLiteral("SchedaNO")); }
void ElaboraCommesse::BtnStampaKMClick(QObject*) { stampa(QStringLiteral("SchedaKM1"), QStringLiteral("SchedaKM")); }
void ElaboraCommesse::BtnStampaPEClick(QObject*) { stampa(QStringLiteral("SchedaPE1"), QStringLiteral("SchedaPE")); }

// The statement's figures are results held in oResoconto, not fields of a table, so they are
// published before the print is started; reversing the two steps would start it without them.
void ElaboraCommesse::BtnStampaResocontoClick(QObject*) {
    // The figures of the last AggiornaTotali, which ran when this page was chosen.
    PubblicaResoconto(oResoconto);
    stampa(QStringLiteral("SchedaCommessa1"), QStringLiteral("SchedaComm"));
}

}  // namespace joborders
