/*
 * Lets the user pick a quote from a register, confirm or forward it, and print its material
 * request. Two modes exclude each other through apriGruppo: either the register is enabled, or the
 * rows group of one quote is. Opening a quote writes current stock into its rows' QTA_DISP, which
 * the row colours read; leaving or forwarding sets it back to zero. ConfermaPreventivo and
 * InoltraPreventivo work on the form's own datasets, handed over by archivi(). A print goes
 * through work tables that live as long as the TavoleRichiesta object in Stampa.
 */
#include "quotes/elabora_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVBoxLayout>
#include <map>

#include "common/globals.h"
#include "common/printreport.h"
#include "common/tablewalk.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "quotes/pricing.h"
#include "report/report.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace quotes {

namespace {

const QColor kVerde(0, 128, 0), kRosso(255, 0, 0), kBlu(0, 0, 255), kMarrone(128, 0, 0), kArgento(192, 192, 192),
    kGrigio(128, 128, 128);
// Room for nine whole digits and one decimal in the rows grid; the picture for the stock grid
// below has one digit fewer.
const QString kPicQuantita = QStringLiteral("@E 999999999.9");
const QString kPicDisponibile = QStringLiteral("@E 99999999.9");
// Titles of the rows group; DBElencoChange picks one by whether the current quote is forwarded.
const QString kDaRichiedere = QStringLiteral("Elenco materiali ancora da richiedere");
const QString kGiaRichiesto = QStringLiteral("Elenco materiali già richiesto");

// A legend entry: the word, "=", and a bar in its colour.
QWidget* legenda(const std::vector<std::pair<QString, QColor>>& voci, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (const auto& [testo, colore] : voci) {
        auto* t = new QLabel(testo + QStringLiteral(" ="), w);
        auto* c = new QLabel(w);
        c->setFixedSize(28, 12);
        c->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #777;").arg(colore.name()));
        l->addWidget(t);
        l->addWidget(c);
        l->addSpacing(14);
    }
    l->addStretch();
    return w;
}

// The host name made fit for a file name: anything but ASCII letters, digits and underscore
// becomes an underscore, so "UFF-01.local" gives "UFF_01_local". It is cut to 20 characters, and
// an empty name becomes "PC". A percent sign cannot survive either, which matters because the
// result is fed to a chain of arg() calls.
QString postazione() {
    QString h = QSysInfo::machineHostName();
    h.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return h.isEmpty() ? QStringLiteral("PC") : h.left(20);
}

}  // namespace

// ---------------------------------------------------------------- the print's work tables

TavoleRichiesta::TavoleRichiesta() {
    // Host name plus process id keep apart the tables of two stations, or of two runs on one
    // station, that share the Richieste folder: for instance RICHORD-UFF_01-4312.DBF. Two objects
    // alive in the same process would get the same names, so only one should exist at a time.
    const QString suffisso = QStringLiteral("-%1-%2.DBF").arg(postazione()).arg(QCoreApplication::applicationPid());
    const QDir dir(kit::ResolvePath(QStringLiteral("Richieste")));
    ord_ = dir.filePath(QStringLiteral("RICHORD") + suffisso);
    sum_ = dir.filePath(QStringLiteral("RICHSUM") + suffisso);
}

// Deletes the files, so whatever has them open must be closed before this object goes.
TavoleRichiesta::~TavoleRichiesta() { remove(); }

// Also called before the tables exist and after a failure: QFile::remove just returns false for a
// missing file, and the result is ignored.
void TavoleRichiesta::remove() {
    for (const QString& f : {ord_, sum_}) {
        QFile::remove(f);
        // The last four characters are the ".DBF" given by the constructor; the memo file shares
        // the rest of the name.
        QFile::remove(f.left(f.size() - 4) + QStringLiteral(".DBT"));
    }
}

// Works in two steps: the rows of one request are copied out sorted by CODICE_RI, then that copy
// is totalled into one record per code. Rows A 2, B 1, A 3 become A 2, A 3, B 1 and then A 5, B 1.
bool TavoleRichiesta::prepara(long long numero, QWidget* parent) {
    remove();
    try {
        QDir().mkpath(QFileInfo(ord_).absolutePath());
        const std::string ricmat = QFile::encodeName(kit::ResolvePath(QStringLiteral("Dati/RICMAT.DBF"))).toStdString();
        {
            // The inner block ends the use of RICMAT before the sorted copy is opened; the rest
            // needs only the copy.
            auto t = xbase::Table::open(ricmat, {true, true});
            t->sortTo(QFile::encodeName(ord_).toStdString(), {"CODICE_RI"}, "NUMERO_RI = ?",
                      {xbase::Value(xbase::Decimal(numero))});
        }
        auto o = xbase::Table::open(QFile::encodeName(ord_).toStdString(), {true, true});
        // Totalling works on runs of equal keys, so it relies on the sort above: on unsorted rows,
        // a code that comes back later would start a second record.
        o->totalTo(QFile::encodeName(sum_).toStdString(), "CODICE_RI", {"QTA_RICHI", "QTA_EVADIB", "QTA_EVASA"});
    } catch (const xbase::Error& e) {
        kit::MSGALERT(QStringLiteral("Impossibile preparare la stampa della richiesta n. %1: %2")
                          .arg(numero)
                          .arg(kit::fromTable(e.what())),
                      {}, parent);
        // A failure in the second step leaves the sorted table behind, and one midway may leave a
        // partial file, so both names are cleared before reporting false.
        remove();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the form

ElaboraPreventivi::ElaboraPreventivi(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ElaboraPreventivi"));
    setWindowTitle(QStringLiteral("Conferma ed elaborazione preventivi"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    // --- data
    oNtxPreven = new kit::TNtxDataSource(this, QStringLiteral("Preven"));
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oNtxCommesse = new kit::TNtxDataSource(this, QStringLiteral("Commesse"));
    oNtxDdt = new kit::TNtxDataSource(this, QStringLiteral("Ddt"));
    oNtxRichieste = new kit::TNtxDataSource(this, QStringLiteral("Richieste"));
    oDbfElenco = new kit::TDbfDataSet(this, oNtxPreven, QStringLiteral("ElenPrev.dbf"));
    oDbfRighe = new kit::TDbfDataSet(this, oNtxPreven, QStringLiteral("RigPrev.dbf"));
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    oDbfCommesse = new kit::TDbfDataSet(this, oNtxCommesse, QStringLiteral("ElenComm.Dbf"));
    oDbfRicmat = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RICMAT.DBF"));
    oDbfRigheDdt = new kit::TDbfDataSet(this, oNtxDdt, QStringLiteral("RigheDdt.dbf"));
    // Makes the OnCreate handler for a dataset. OpenOrWarn stands first in the condition, so the
    // table is opened even when no order is wanted; a null order or a failed opening then skips
    // CreateOrder. The inner lambda keeps the bare pointer, so pass string literals, which outlive
    // it.
    auto opened = [this](const char* order) {
        return [this, order](kit::TDbfDataSet* d) {
            if (!kit::OpenOrWarn(d, this) || !order) return;
            d->CreateOrder(QString::fromLatin1(order));
        };
    };
    oDbfElenco->OnCreate = opened("N_PREV");
    oDbfRighe->OnCreate = opened("NUMERO_PRE");
    oDbfMagazzi->OnCreate = opened("CODICE");
    oDbfServizio->OnCreate = opened(nullptr);
    oDbfCommesse->OnCreate = opened(nullptr);
    oDbfRicmat->OnCreate = opened("NUMERO_RI");
    oDbfRigheDdt->OnCreate = opened(nullptr);
    // Runs after every OnCreate is assigned, since create() is what leads to the opening; the
    // alert parent and key mode are set first so that they already hold by then.
    for (kit::TDbfDataSet* d :
         {oDbfElenco, oDbfRighe, oDbfMagazzi, oDbfServizio, oDbfCommesse, oDbfRicmat, oDbfRigheDdt}) {
        d->setAlertParent(this);
        d->lKeyExact = true;
        d->create();
    }
    oDbfElenco->setObjectName(QStringLiteral("oDbfElenco"));
    oDbfRighe->setObjectName(QStringLiteral("oDbfRighe"));
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    // The rows follow the quote, the article grid the row.
    oDbfElenco->AddDetail(oDbfRighe, QStringLiteral("N_PREV"));
    // Through this link the stock dataset follows the current row's article. Code that needs the
    // whole stock file must lift that restriction first, as segnaDisponibile does.
    oDbfRighe->AddDetail(oDbfMagazzi, QStringLiteral("ARTINT_PRE"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 8);
    root->addWidget(legenda({{QStringLiteral("In attesa"), kRosso},
                             {QStringLiteral("Confermato"), kVerde},
                             {QStringLiteral("Inoltrato"), kMarrone},
                             {QStringLiteral("Annullato"), kArgento}},
                            this));

    // --- the register
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Elenco preventivi"), this));
    oCheckbox1 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), this);
    oCheckbox1->setObjectName(QStringLiteral("oCheckbox1"));
    head->addStretch();
    head->addWidget(oCheckbox1);
    root->addLayout(head);
    oDBElenco = new kit::TDBBrowse(this);
    oDBElenco->setObjectName(QStringLiteral("oDBElenco"));
    oDBElenco->setToolTip(QStringLiteral("Fare doppio click sulla riga per selezionare"));
    // Computed from the record number of the row being drawn, not from the dataset's current
    // record. A quote without an order number has zero in N_COMM and shows an empty cell rather
    // than 0.
    oDBElenco->AddColumn(
        QStringLiteral("N. commessa"),
        [this](uint32_t recno) {
            const auto n = oDbfElenco->GetAt(recno, QStringLiteral("N_COMM")).value<xbase::Decimal>();
            return n.isZero() ? QVariant(QString()) : QVariant(QString::number(n.toLongLong()));
        },
        {}, 90);
    oDBElenco->AddColumn(QStringLiteral("N. preventivo"), QStringLiteral("N_PREV"), QStringLiteral("9999999999"), 90);
    oDBElenco->AddColumn(QStringLiteral("Data preventivo"), QStringLiteral("DATA_PREV"), {}, 100);
    oDBElenco->AddColumn(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"), {}, 300);
    oDBElenco->AddColumn(QStringLiteral("N. richiesta"),
                         [this](uint32_t recno) { return DBElencoColumn5DrawCell(oDBElenco, recno); }, {}, 90);
    // Only the first member of RowColors is given; the second is left at its default.
    oDBElenco->setRowColors([this](uint32_t recno) { return kit::RowColors{DBElencoDrawRow(oDBElenco, recno), {}}; });
    oDBElenco->setDataSet(oDbfElenco);
    root->addWidget(oDBElenco, 3);

    auto* printRow = new QHBoxLayout;
    oBtnStampa = new kit::TButton(QStringLiteral("Stampa richiesta materiali"), this);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    printRow->addWidget(oBtnStampa);
    printRow->addStretch();
    root->addLayout(printRow);
    root->addWidget(legenda({{QStringLiteral("Disponibile"), kVerde},
                             {QStringLiteral("Non disponibile"), kRosso},
                             {QStringLiteral("Parziale"), kBlu},
                             {QStringLiteral("Già richiesto"), kMarrone}},
                            this));

    // --- "Elenco materiali"
    oGrpMateriali = new QGroupBox(QStringLiteral("Elenco materiali"), this);
    oGrpMateriali->setObjectName(QStringLiteral("oGrpMateriali"));
    auto* g = new QGridLayout(oGrpMateriali);
    g->addWidget(new QLabel(QStringLiteral("Oggetto:"), oGrpMateriali), 0, 0, Qt::AlignTop);
    oLblOggetto = new QLabel(oGrpMateriali);
    oLblOggetto->setObjectName(QStringLiteral("oLblOggetto"));
    oLblOggetto->setWordWrap(true);
    g->addWidget(oLblOggetto, 0, 1, 1, 3);
    oDBRighe = new kit::TDBBrowse(oGrpMateriali);
    oDBRighe->setObjectName(QStringLiteral("oDBRighe"));
    // Sorting is off here and in the stock grid, so the user cannot change the order in which the
    // detail rows are listed.
    oDBRighe->setSortable(false);
    oDBRighe->AddColumn(QStringLiteral("Riga"), QStringLiteral("N_RIGA_PRE"), {}, 40);
    oDBRighe->AddColumn(QStringLiteral("Codice\narticolo"), QStringLiteral("ARTINT_PRE"), {}, 120);
    oDBRighe->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI_PRE"), {}, 300);
    oDBRighe->AddColumn(QStringLiteral("Quantità\nnecessaria"), QStringLiteral("QTA_PREV"), kPicQuantita, 90);
    oDBRighe->AddColumn(QStringLiteral("Quantità\ndiponibile"), QStringLiteral("QTA_DISP"), kPicQuantita, 90);
    // The colour depends on opened_ as well as on the row, so a change of mode needs a repaint;
    // apriGruppo asks for it.
    oDBRighe->setRowColors([this](uint32_t recno) { return kit::RowColors{DBRigheDrawRow(oDBRighe, recno), {}}; });
    oDBRighe->setDataSet(oDbfRighe);
    g->addWidget(oDBRighe, 1, 0, 1, 4);
    oBtnConferma = new kit::TButton(QStringLiteral("Conferma preventivo"), oGrpMateriali);
    oBtnConferma->setObjectName(QStringLiteral("oBtnConferma"));
    oBtnInoltra = new kit::TButton(QStringLiteral("Inoltra richiesta materiali"), oGrpMateriali);
    oBtnInoltra->setObjectName(QStringLiteral("oBtnInoltra"));
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), oGrpMateriali);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    oDateConferma = new kit::TDateEdit(oGrpMateriali);
    oDateConferma->setObjectName(QStringLiteral("oDateConferma"));
    oDateEntro = new kit::TDateEdit(oGrpMateriali);
    oDateEntro->setObjectName(QStringLiteral("oDateEntro"));
    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("Data conferma:"), oGrpMateriali), 0, 0);
    dates->addWidget(oDateConferma, 0, 1);
    dates->addWidget(oBtnConferma, 0, 2);
    dates->addWidget(new QLabel(QStringLiteral("Evadere entro il:"), oGrpMateriali), 1, 0);
    dates->addWidget(oDateEntro, 1, 1);
    dates->addWidget(oBtnInoltra, 1, 2);
    dates->addWidget(oBtnEsci, 2, 2);
    dates->setRowStretch(3, 1);
    g->addLayout(dates, 2, 0, 1, 2);
    auto* arch = new QGroupBox(QStringLiteral("Archivio magazzino"), oGrpMateriali);
    auto* al = new QVBoxLayout(arch);
    oDBMagazzi = new kit::TDBBrowse(arch);
    oDBMagazzi->setObjectName(QStringLiteral("oDBMagazzi"));
    oDBMagazzi->setSortable(false);
    oDBMagazzi->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE"), {}, 80);
    oDBMagazzi->AddColumn(QStringLiteral("Descrizione articolo"), QStringLiteral("DESCRI"), {}, 150);
    oDBMagazzi->AddColumn(QStringLiteral("Quantità\ndisponibile"), QStringLiteral("QTA_DISP"), kPicDisponibile, 80);
    oDBMagazzi->setDataSet(oDbfMagazzi);
    oDBMagazzi->setMaximumHeight(90);
    al->addWidget(oDBMagazzi);
    g->addWidget(arch, 2, 2, 1, 2);
    g->setRowStretch(1, 1);
    root->addWidget(oGrpMateriali, 4);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oCheckbox1, OnChange, Checkbox1Change);
    KIT_BIND(oBtnConferma, OnClick, BtnConfermaClick);
    KIT_BIND(oBtnInoltra, OnClick, BtnInoltraClick);
    KIT_BIND(oBtnStampa, OnClick, BtnStampaClick);
    KIT_BIND(oBtnEsci, OnClick, BtnEsciClick);
    connect(oDBElenco, &kit::TDBBrowse::Change, this, [this] { DBElencoChange(oDBElenco); });
    connect(oDBElenco, &QTableView::doubleClicked, this, [this] { DBElencoDblClick(oDBElenco); });
    connect(oDBRighe, &kit::TDBBrowse::Change, this, [this] { DBRigheChange(oDBRighe); });
}

ElaboraPreventivi::~ElaboraPreventivi() = default;

// Bundles the same datasets that the grids show, not separate handles, so the processing functions
// find the register on the quote the user has selected.
Archivi ElaboraPreventivi::archivi() const {
    Archivi a;
    a.testata = oDbfElenco;
    a.righe = oDbfRighe;
    a.magazzi = oDbfMagazzi;
    a.servizio = oDbfServizio;
    a.commesse = oDbfCommesse;
    a.ricmat = oDbfRicmat;
    a.righeDdt = oDbfRigheDdt;
    return a;
}

// ---------------------------------------------------------------- opening and the register

bool ElaboraPreventivi::FormInitialize(QObject*) {
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    resize(777, 787);
    kit::CentreOnScreen(this);
    oBtnStampa->setEnabled(false);
    apriGruppo(false);
    if (oDbfElenco->lOpen()) oDbfElenco->GoTop();
    // Called by hand so that the date, subject, title and print button match the first row without
    // waiting for a change signal from the grid.
    DBElencoChange(oDBElenco);
    oDBElenco->setFocus();
    return true;
}

// False also when the register is closed or stands past its last record, so callers may ask
// without checking first.
bool ElaboraPreventivi::quoteForwarded() const {
    return oDbfElenco->lOpen() && !oDbfElenco->Eof() && oDbfElenco->Bool(QStringLiteral("INOLTRATO"));
}

// Brings the fields outside the grid in line with the current quote. It is also called directly
// after a quote is closed, when its flags may have changed although the selected row is the same.
void ElaboraPreventivi::DBElencoChange(QObject*) {
    // With no current record there is nothing to read: the fields are emptied and printing is
    // disabled.
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) {
        oDateConferma->setValue(QDate());
        oLblOggetto->clear();
        oBtnStampa->setEnabled(false);
        return;
    }
    oDateConferma->setValue(oDbfElenco->Date(QStringLiteral("DATA_CONF")));
    oLblOggetto->setText(oDbfElenco->Text(QStringLiteral("OGGETTO_PR")));
    // A forwarded quote may have no request number, the case shown as "Solo M.O." in the register;
    // there is then nothing to print, so both conditions are needed.
    oBtnStampa->setEnabled(quoteForwarded() && oDbfElenco->Num(QStringLiteral("N_RICHI")) > xbase::Decimal());
    oGrpMateriali->setTitle(quoteForwarded() ? kGiaRichiesto : kDaRichiedere);
}

// The order of the tests is the rule: cancelled wins over everything, and an unconfirmed quote is
// red whatever INOLTRATO says. Only a confirmed one is told apart as forwarded (brown) or still to
// forward (green).
QColor ElaboraPreventivi::DBElencoDrawRow(QObject*, uint32_t recno) {
    auto flag = [&](const char* f) { return oDbfElenco->GetAt(recno, QString::fromLatin1(f)).toBool(); };
    if (flag("ANNULLATO")) return kGrigio;
    if (!flag("CONFERMATO")) return kRosso;
    return flag("INOLTRATO") ? kMarrone : kVerde;
}

// Three outcomes: a number above zero is shown without padding, zero on a forwarded quote gives
// "Solo M.O.", and zero on any other quote gives an empty cell.
QVariant ElaboraPreventivi::DBElencoColumn5DrawCell(QObject*, uint32_t recno) {
    const QVariant n = oDbfElenco->GetAt(recno, QStringLiteral("N_RICHI"));
    const bool inoltrato = oDbfElenco->GetAt(recno, QStringLiteral("INOLTRATO")).toBool();
    if (inoltrato && n.value<xbase::Decimal>().isZero()) return QStringLiteral("Solo M.O.");
    return n.value<xbase::Decimal>().isZero() ? QString() : kit::Transform(n.value<xbase::Decimal>(), QStringLiteral("9999999999")).trimmed();
}

// Switching on shows the filter bar and applies what it holds at once. Switching off hides it and
// also clears the filter on the dataset, which would otherwise go on hiding quotes; with no filter
// set, the dataset is left alone.
void ElaboraPreventivi::Checkbox1Change(QObject*) {
    const bool on = oCheckbox1->isChecked();
    oDBElenco->setFilterBar(on);
    if (on)
        oDBElenco->applyFilterBar();
    else if (!oDbfElenco->BarFilter().text.empty())
        oDbfElenco->SetBarFilter({});
}

// The single switch between the two modes. While a quote is open the register is disabled, so the
// user cannot move to another quote and leave the rows group, and the quantities written for it,
// tied to the wrong one.
void ElaboraPreventivi::apriGruppo(bool on) {
    opened_ = on;
    oGrpMateriali->setEnabled(on);
    oDBElenco->setEnabled(!on);
    oCheckbox1->setEnabled(!on);
    // The row colours depend on opened_, so the visible rows must be painted again even though no
    // data has changed.
    oDBRighe->viewport()->update();
}

// With `mostra` true it stores the current stock in the quote's rows; with false the map stays
// empty, every lookup misses and the rows go back to zero. With 12 in stock, a row at 0 becomes 12
// on opening and 0 again on leaving. The values go to the table itself, so each call with true
// needs a later one with false.
void ElaboraPreventivi::segnaDisponibile(bool mostra) {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof() || !oDbfRighe->lOpen()) return;
    const long long n = oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong();
    // What each code has available now, read once.
    std::map<std::string, xbase::Decimal> disponibile;
    if (mostra && oDbfMagazzi->lOpen()) {
        // The scan needs the whole stock file, so scope, filter and order are dropped on the table
        // the grid uses; the snapshot puts them and the position back.
        const kit::DataSetSnapshot s = oDbfMagazzi->SaveState();
        xbase::Table& t = *oDbfMagazzi->table();
        t.clearScope();
        t.clearFilter();
        t.setOrder(0);
        const int ci = t.structure().indexOf("CODICE"), di = t.structure().indexOf("QTA_DISP");
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) disponibile.emplace(std::string(xbase::trimRight(t.text(ci))), t.number(di));
        oDbfMagazzi->RestoreState(s);
    }
    // The record numbers are gathered before anything is written, and the loop then goes to each
    // one directly.
    const std::vector<uint32_t> rows = common::RecordsEqual(*oDbfRighe, "NUMERO_PRE", n);
    const kit::DataSetSnapshot s = oDbfRighe->SaveState();
    for (uint32_t recno : rows) {
        if (!oDbfRighe->GoTo(recno)) continue;
        // The map keys are text in the table's own encoding, so the row's code is converted back
        // to it before the search.
        const auto it = disponibile.find(kit::toTable(kit::TrimRight(oDbfRighe->Text(QStringLiteral("ARTINT_PRE")))));
        // An article missing from the stock file counts as having none.
        const xbase::Decimal q = it == disponibile.end() ? xbase::Decimal() : it->second;
        // Rows that already hold the right value are neither locked nor written, which spares
        // needless contention with other stations.
        if (oDbfRighe->Num(QStringLiteral("QTA_DISP")) == q) continue;
        if (!oDbfRighe->Lock()) continue;  // told; that row keeps its value
        oDbfRighe->Put(QStringLiteral("QTA_DISP"), QVariant::fromValue(q));
        oDbfRighe->Unlock();
    }
    oDbfRighe->RestoreState(s);
    // Comes after the restore, so the dataset is back on its earlier position when it is told that
    // records were written.
    oDbfRighe->RecordsWritten();
}

// Opens the current quote for work. Nothing happens if one is open already or the quote is
// forwarded; a cancelled quote gets a message instead.
void ElaboraPreventivi::DBElencoDblClick(QObject*) {
    if (opened_ || !oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    oDbfElenco->Refresh();  // another workstation may have moved it on
    if (oDbfElenco->Bool(QStringLiteral("ANNULLATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo risulta annullato"), QStringLiteral("Attenzione!"), this);
        return;
    }
    if (quoteForwarded()) return;
    // Stock is written before the group is enabled, so the rows already carry their quantities
    // when they are first coloured as open.
    segnaDisponibile(true);
    apriGruppo(true);
    oDateConferma->setValue(oDbfElenco->Date(QStringLiteral("DATA_CONF")));
    // Exactly one of the two steps is offered: confirmation with its date for an unconfirmed
    // quote, forwarding with its deadline for a confirmed one.
    const bool confermato = oDbfElenco->Bool(QStringLiteral("CONFERMATO"));
    oBtnConferma->setEnabled(!confermato);
    oDateConferma->setEnabled(!confermato);
    oBtnInoltra->setEnabled(confermato);
    oDateEntro->setEnabled(confermato);
    oDbfRighe->GoTop();
    oDBRighe->Refresh();
    oDBRighe->setFocus();
}

// ---------------------------------------------------------------- the rows

void ElaboraPreventivi::DBRigheChange(QObject*) { oDBMagazzi->Refresh(); }

// Grey while no quote is open. In an open one, rows that TipoDi does not class as material are
// black, since stock does not apply to them; the rest are coloured by QTA_DISP against QTA_PREV.
QColor ElaboraPreventivi::DBRigheDrawRow(QObject*, uint32_t recno) {
    if (!opened_) return kGrigio;
    if (quoteForwarded()) return kMarrone;
    auto get = [&](const char* f) { return oDbfRighe->GetAt(recno, QString::fromLatin1(f)); };
    if (TipoDi(get("FLAG_MO").toBool(), get("FLAG_EX").toBool()) != TipoRiga::Materiale) return QColor(Qt::black);
    const auto disp = get("QTA_DISP").value<xbase::Decimal>();
    const auto need = get("QTA_PREV").value<xbase::Decimal>();
    // Later tests override earlier ones. For a need of 5, stock 5 gives green, 0 gives red and 3
    // gives blue. With both at 0 the first test sets green and the second turns it red.
    QColor c;
    if (!(disp < need)) c = kVerde;
    if (disp.isZero()) c = kRosso;
    if (disp > xbase::Decimal() && disp < need) c = kBlu;
    return c;
}

// ---------------------------------------------------------------- confirmation and forwarding

void ElaboraPreventivi::BtnConfermaClick(QObject*) {
    oDBRighe->setEnabled(false);
    // The result is tested as a condition for success, and its `numero` is the order number
    // assigned to the quote.
    const EsitoElaborazione r = ConfermaPreventivo(archivi(), oDateConferma->Value().toDate());
    if (r) {
        kit::MSGINFO(QStringLiteral("N. commessa assegnato:\n%1").arg(r.numero), QStringLiteral("Preventivo confermato"),
                     this);
        oBtnConferma->setEnabled(false);
        oDateConferma->setEnabled(false);
    }
    oDBRighe->setEnabled(true);
    oDBRighe->Refresh();
    oDBElenco->Refresh();
}

// On success the form goes back to the register, following the same closing steps as BtnEsciClick.
// A result with `numero` above zero is a request that can be printed; zero means the operation
// succeeded without one.
void ElaboraPreventivi::BtnInoltraClick(QObject*) {
    const EsitoElaborazione r = InoltraPreventivo(archivi(), oDateEntro->Value().toDate());
    if (!r) {  // told; the quote stays open here to try again
        oDBRighe->Refresh();
        return;
    }
    if (r.numero > 0) {
        if (kit::MSGYESNO(QStringLiteral("Stampare la richiesta?"),
                          QStringLiteral("Richiesta N.%1 Inoltrata con successo").arg(r.numero), this))
            Stampa();
    } else {
        kit::MSGINFO(QStringLiteral("Operazione eseguita con successo"), {}, this);
    }
    // Must come before the register is enabled again: it finds the rows through the current quote,
    // which the user could then change.
    segnaDisponibile(false);
    oBtnConferma->setEnabled(false);
    oBtnInoltra->setEnabled(false);
    apriGruppo(false);
    oDBElenco->Refresh();
    // The quote is now forwarded, so the print button and the group title have to be worked out
    // again for the same row.
    DBElencoChange(oDBElenco);
    oDBElenco->setFocus();
}

// Leaves the quote without processing it: the quantities written on opening are reset first, while
// the register still stands on that quote.
void ElaboraPreventivi::BtnEsciClick(QObject*) {
    segnaDisponibile(false);
    apriGruppo(false);
    oDBElenco->Refresh();
    DBElencoChange(oDBElenco);
    oDBElenco->setFocus();
}

// ---------------------------------------------------------------- the request print

void ElaboraPreventivi::BtnStampaClick(QObject*) { Stampa(); }

// Builds the print request but opens nothing yet: the tables are opened in `prepare`, when the
// report is at hand. `tavole` is held by reference, so it must outlive the returned request.
common::PrintRequest ElaboraPreventivi::StampaRichiesta(TavoleRichiesta& tavole) {
    common::PrintRequest p = common::FormPrint(this, QStringLiteral("ListaMateriali1"), QStringLiteral("ListaMat"));
    p.design = lDesignRep;
    // Read now and captured by value, so the headings belong to the quote current at this moment,
    // whatever the register does before `prepare` runs.
    const long long richiesta = oDbfElenco->Num(QStringLiteral("N_RICHI")).toLongLong();
    const long long preventivo = oDbfElenco->Num(QStringLiteral("N_PREV")).toLongLong();
    const long long commessa = oDbfElenco->Num(QStringLiteral("N_COMM")).toLongLong();
    const QString cliente = kit::TrimRight(oDbfElenco->Text(QStringLiteral("CLIENTE")));
    const QString oggetto = oDbfElenco->Text(QStringLiteral("OGGETTO_PR"));
    p.prepare = [this, &tavole, richiesta, preventivo, commessa, cliente, oggetto](report::Report& rep) {
        // The report is the parent of both datasets, which ties their life to it rather than to
        // the form. Only the file name is passed, as the folder comes from the Richieste data
        // source.
        auto* ord = new kit::TDbfDataSet(&rep, oNtxRichieste, QFileInfo(tavole.ordinate()).fileName());
        auto* sum = new kit::TDbfDataSet(&rep, oNtxRichieste, QFileInfo(tavole.sommate()).fileName());
        for (kit::TDbfDataSet* d : {ord, sum}) {
            d->setAlertParent(this);
            // Returning false tells the report routine that the data could not be made ready.
            if (!kit::OpenOrWarn(d, this)) return false;
        }
        ord->CreateOrder(QStringLiteral("CODICE_RI"));
        // The detail is ordered by article but the totals by POSIZ_RI, so the two datasets do not
        // run in the same sequence.
        sum->CreateOrder(QStringLiteral("POSIZ_RI"));
        ord->GoTop();
        sum->GoTop();
        // The report layout refers to the datasets and variables by these names, so a change here
        // needs the same change there.
        rep.setDataSet(QStringLiteral("RichOrd"), ord);
        rep.setDataSet(QStringLiteral("RichSum"), sum);
        rep.setVariable(QStringLiteral("NRICHIESTA"), richiesta);
        rep.setVariable(QStringLiteral("NPREVENTIVO"), preventivo);
        rep.setVariable(QStringLiteral("NCOMMESSA"), commessa);
        rep.setVariable(QStringLiteral("CLIENTE"), cliente);
        rep.setVariable(QStringLiteral("OGGETTO"), oggetto);
        return true;
    };
    return p;
}

void ElaboraPreventivi::Stampa() {
    if (!oDbfElenco->lOpen() || oDbfElenco->Eof()) return;
    const long long richiesta = oDbfElenco->Num(QStringLiteral("N_RICHI")).toLongLong();
    // Zero stands for no request, so there is nothing to extract.
    if (richiesta <= 0) return;
    // Declared before the print so that it is destroyed after it: the files must exist while the
    // report reads them and are deleted on return, also when prepara fails.
    TavoleRichiesta tavole;
    if (!tavole.prepara(richiesta, this)) return;
    common::PrintReport(StampaRichiesta(tavole));
}

}  // namespace quotes
