/*
 * Runs the attendance window: the user picks an employee and a date, then edits that day or enters
 * a whole period, with further tabs for the yearly plan, the job orders and the holidays. The
 * constructor builds controls and binds events; FormInitialize then opens the tables and draws the
 * first day. AggiornaMaschera is the hub: it filters DipPres to the current employee, looks for
 * the day and sets lPresente, which decides whether Giorno edits or adds. The flags editing_ and
 * periodo_ hold the mode: periodo_ has to be set before TastiOff runs, and TastiOff before the
 * redraw.
 */
#include "staff/presenze_form.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QAbstractTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/printreport.h"
#include "joborders/commesse.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "report/report.h"
#include "staff/dipendenti.h"
#include "staff/planner.h"
#include "xbase/table.h"

namespace staff {

namespace {

const QString kNessuna = QStringLiteral("Nessuna");
// Background of the hour and refund fields that are above zero; AggiornaMaschera hands it to
// Evidenzia.
const QColor kVerdeChiaro(207, 251, 168);

constexpr int kLarghezza = 1180;
constexpr int kAltezza = 720;

QLabel* etichetta(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The fields of the two hour groups with their labels, bank included.
struct CampoOre {
    // The DBF field name. The control's object name is derived from it too, ORE_LAV1 giving
    // oGetORE_LAV1.
    const char* field;
    const char* label;
};
// Array order is screen order: gruppoOre puts one entry on each grid row and appends its control
// to oGetOre, so the first entry, ORE_VIAGGI, is also the field that Giorno gives the focus to.
// Seven entries are required, because gruppoOre takes a reference to an array of exactly seven.
const CampoOre kPresenza[] = {{"ORE_VIAGGI", "Viaggio:"},         {"ORE_LAV1", "Lav. ordinario 1:"},
                              {"ORE_LAV2", "Lav. ordinario 2:"},  {"ORE_STRAO1", "Straordinario 1:"},
                              {"ORE_STRAO2", "Straordinario 2:"}, {"ORE_STRAO3", "Straordinario 3:"},
                              {"MONTE_OREP", "Monte ore:"}};
// These controls follow those of kPresenza in oGetOre, at positions 7 to 13. The two "Monte ore:"
// fields form the hours bank: 8 hours in MONTE_OREP and 3 in MONTE_OREA leave a balance of 5.
const CampoOre kAssenza[] = {{"ORE_PERM1", "Permesso retr.:"}, {"ORE_PERM2", "Perm. non retr.:"},
                             {"ORE_FERIE", "Ferie:"},          {"ORE_ROL", "R.O.L.:"},
                             {"ORE_EXFEST", "ex Fest.:"},      {"ORE_MALAT", "Malattia:"},
                             {"MONTE_OREA", "Monte ore:"}};
// Parallel to kRimborsi and kIndennita: index 0 pairs "Vitto:" with SPESA_VITT and VITTO.
// Reordering one list alone would show an amount under another label.
const char* const kEtichetteRimborsi[4] = {"Vitto:", "Alloggio:", "Trasferta:", "Extra:"};
const char* const kEtichettePeriodo[4] = {". Vitto", ". Alloggio", ". Trasferta", ". Extra"};

// A field whose value is not a Decimal reads as zero, so callers can compare and copy the result
// without a test of their own.
Decimal numeroDi(const kit::TEdit* e) {
    const QVariant v = e->Value();
    return v.canConvert<Decimal>() ? v.value<Decimal>() : Decimal();
}

// Works on a copy of the widget's own palette, so that its other colour roles stay as they are and
// only the field background changes.
void coloraSfondo(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

}  // namespace

// The job orders of "Commesse selezionate", filtered by the text of its
// filter line: the box and "Si"/"No", the number, the subject, the
// customer; ticked rows written in red.
class ModelloCommesse : public QAbstractTableModel {
public:
    // Keeps a reference, not a copy: a tick set through voce lands in the form's own vector, where
    // CommesseSelezionate reads it. The model shows no rows until aggiorna has run once.
    ModelloCommesse(std::vector<VoceCommessa>& commesse, QObject* parent)
        : QAbstractTableModel(parent), commesse_(commesse) {}
    // Must run after each change of the vector or of the filter, because righe_ holds positions
    // that a shorter reload would leave pointing past the end. The number is matched as text, so
    // "12" finds 12, 112 and 1205.
    void aggiorna(const QString& filtro) {
        // The reset tells the view that its rows are replaced, and the view then forgets its
        // current cell; BrowseCommesseClick puts it back.
        beginResetModel();
        righe_.clear();
        for (size_t i = 0; i < commesse_.size(); ++i) {
            const VoceCommessa& v = commesse_[i];
            if (filtro.isEmpty() || QString::number(v.numero).contains(filtro) ||
                v.oggetto.contains(filtro, Qt::CaseInsensitive) || v.cliente.contains(filtro, Qt::CaseInsensitive))
                righe_.push_back(i);
        }
        endResetModel();
    }
    // Null for a row outside the filtered list, such as the -1 of an invalid index. The pointer
    // leads straight into the form's vector, so it must not be kept across a reload.
    VoceCommessa* voce(int row) { return row >= 0 && row < int(righe_.size()) ? &commesse_[righe_[size_t(row)]] : nullptr; }
    int rowCount(const QModelIndex& = {}) const override { return int(righe_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(righe_.size())) return {};
        const VoceCommessa& v = commesse_[righe_[size_t(index.row())]];
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case 0: return v.selezionata ? QStringLiteral("Si") : QStringLiteral("No");
            case 1: return QString::number(v.numero);
            case 2: return v.oggetto;
            default: return v.cliente;
            }
        // This only draws the box. The model does not override flags(), so the view will not
        // toggle the cell by itself; the tick changes in BrowseCommesseClick.
        case Qt::CheckStateRole:
            if (index.column() == 0) return v.selezionata ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::ForegroundRole:
            if (v.selezionata) return QColor(Qt::red);
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | (index.column() == 1 ? Qt::AlignRight : Qt::AlignLeft));
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const titoli[4] = {"Selezione", "N. commessa", "Descrizione commessa", "Nominativo cliente"};
        return section >= 0 && section < 4 ? QString::fromLatin1(titoli[section]) : QVariant();
    }

private:
    std::vector<VoceCommessa>& commesse_;
    // Positions in commesse_ of the rows that pass the filter. When the filter leaves entries 2
    // and 5, view row 1 is commesse_[5].
    std::vector<size_t> righe_;
};

// Builds and binds, but opens no table: the bound controls get a data set pointer and a field name
// here, and find data once FormInitialize has opened the tables.
Presenze::Presenze(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Presenze"));
    setWindowTitle(QStringLiteral("Gestione presenze"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(kLarghezza, kAltezza);
    kit::CentreOnScreen(this);
    DichiaraValoriFoglio();

    oNtxDipend = new kit::TNtxDataSource(this, kCartellaPresenze);
    oNtxCommesse = new kit::TNtxDataSource(this, joborders::kCartellaCommesse);
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    auto dataSet = [this](kit::TNtxDataSource* source, const QString& file, const char* name) {
        auto* d = new kit::TDbfDataSet(this, source, file);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    // The data sets are created ahead of the pages because the bound edits below take these
    // pointers in their constructors.
    oDbfDipPres = dataSet(oNtxDipend, kDipPres, "oDbfDipPres");
    oDbfDipend = dataSet(oNtxDipend, kDipend, "oDbfDipend");
    oDbfFestivita = dataSet(oNtxDipend, kFestivitaDbf, "oDbfFestivita");
    oDbfElenComm = dataSet(oNtxCommesse, joborders::kElenComm, "oDbfElenComm");
    oDbfRagione = dataSet(oNtxDati, QStringLiteral("RAGIONE.DBF"), "oDbfRagione");

    auto* top = new QVBoxLayout(this);
    oFolder1 = new QTabWidget(this);
    oFolder1->setObjectName(QStringLiteral("oFolder1"));
    top->addWidget(oFolder1);

    // ================================================= "Inserimento presenze"
    auto* pagina = new QWidget;
    // The tab widget takes ownership of the page, which has no parent until now. The order of the
    // addTab calls has to agree with the page numbers kInserimento, kRiepilogo, kCommesse and
    // kFestivita used further down.
    oFolder1->addTab(pagina, QStringLiteral("Inserimento presenze"));
    auto* pv = new QGridLayout(pagina);

    auto* grpDip = new QGroupBox(QStringLiteral("Selezione dipendente"), pagina);
    auto* dv = new QVBoxLayout(grpDip);
    oChkFiltri = new kit::TCheckBox(QStringLiteral("Attiva filtri"), grpDip);
    oChkFiltri->setObjectName(QStringLiteral("oChkFiltri"));
    dv->addWidget(oChkFiltri);
    oGetFiltroNominativo = new QLineEdit(grpDip);
    oGetFiltroNominativo->setObjectName(QStringLiteral("oGetFiltroNominativo"));
    oGetFiltroNominativo->setPlaceholderText(QStringLiteral("Nominativo"));
    oGetFiltroNominativo->hide();
    dv->addWidget(oGetFiltroNominativo);
    oDBDipend = new kit::TDBBrowse(grpDip);
    oDBDipend->setObjectName(QStringLiteral("oDBDipend"));
    dv->addWidget(oDBDipend, 1);
    grpDip->setFixedWidth(290);
    pv->addWidget(grpDip, 0, 0, 2, 1);

    auto* destra = new QVBoxLayout;
    auto* radio = new QHBoxLayout;
    oRadGiorno = new QRadioButton(QStringLiteral("Giorno"), pagina);
    oRadGiorno->setObjectName(QStringLiteral("oRadGiorno"));
    oRadPeriodo = new QRadioButton(QStringLiteral("Periodo"), pagina);
    oRadPeriodo->setObjectName(QStringLiteral("oRadPeriodo"));
    oRadGiorno->setChecked(true);
    auto* gruppoRadio = new QButtonGroup(this);
    gruppoRadio->addButton(oRadGiorno);
    gruppoRadio->addButton(oRadPeriodo);
    radio->addWidget(oRadGiorno);
    radio->addWidget(oRadPeriodo);
    radio->addStretch(1);
    destra->addLayout(radio);
    oCalendario = new TCalendarioMese(pagina);
    oCalendario->setObjectName(QStringLiteral("oCalendario"));
    oCalendario->setToolTip(QStringLiteral("Doppio click per modificare giorno"));
    oCalendario->setFixedSize(300, 190);
    destra->addWidget(oCalendario);

    oGrpFoglio = new QGroupBox(QStringLiteral("Periodo foglio presenze"), pagina);
    oGrpFoglio->setObjectName(QStringLiteral("oGrpFoglio"));
    auto* fg = new QGridLayout(oGrpFoglio);
    oGetFoglioInizio = new kit::TDateEdit(oGrpFoglio);
    oGetFoglioInizio->setObjectName(QStringLiteral("oGetFoglioInizio"));
    oGetFoglioFine = new kit::TDateEdit(oGrpFoglio);
    oGetFoglioFine->setObjectName(QStringLiteral("oGetFoglioFine"));
    for (kit::TDateEdit* e : {oGetFoglioInizio, oGetFoglioFine}) e->setFixedWidth(90);
    fg->addWidget(etichetta(QStringLiteral("Data inizio:"), oGrpFoglio), 0, 0);
    fg->addWidget(oGetFoglioInizio, 0, 1);
    fg->addWidget(etichetta(QStringLiteral("Data fine:"), oGrpFoglio), 1, 0);
    fg->addWidget(oGetFoglioFine, 1, 1);
    oBtnStampa = new kit::TSplitButton(QStringLiteral("Stampa"), oGrpFoglio);
    oBtnStampa->setObjectName(QStringLiteral("oBtnStampa"));
    const char* const voci[4] = {"Nominativo->Tutti gg", "Nominativo->(dal-al)", "Tutti nominativi e tutti gg",
                                 "Tutti nominativi->(dal-al)"};
    // The menu position plus one is the print mode: the first item calls StampaPresenze(1), the
    // fourth StampaPresenze(4). That number is cast to ModoFoglio, so the items have to stay in
    // the order of its values.
    for (int i = 0; i < 4; ++i) {
        oMenuStampa[static_cast<size_t>(i)] =
            oBtnStampa->AddItem(QString::fromUtf8(voci[i]), QStringLiteral("oMenuStampa%1").arg(i + 1));
        connect(oMenuStampa[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { StampaPresenze(i + 1); });
    }
    fg->addWidget(oBtnStampa, 0, 2, 2, 1);
    fg->setColumnStretch(3, 1);
    destra->addWidget(oGrpFoglio);
    destra->addStretch(1);
    pv->addLayout(destra, 0, 1);

    // --- the day panel
    oGrpGiorno = new QGroupBox(QStringLiteral("Ripartizione ore giornaliere e rimborsi - "), pagina);
    oGrpGiorno->setObjectName(QStringLiteral("oGrpGiorno"));
    auto* gg = new QGridLayout(oGrpGiorno);
    auto gruppoOre = [&](const QString& titolo, const CampoOre (&campi)[7]) {
        auto* g = new QGroupBox(titolo, oGrpGiorno);
        auto* l = new QGridLayout(g);
        l->setVerticalSpacing(2);
        int r = 0;
        for (const CampoOre& c : campi) {
            // Bound to a field of DipPres, so it is filled by moving the data set, as
            // AggiornaMaschera does, and not by setting its text.
            auto* e = new kit::TDBMaskEdit(g, oDbfDipPres, QString::fromLatin1(c.field), PIC_ORE_GIORNO);
            e->setObjectName(QStringLiteral("oGet") + QString::fromLatin1(c.field));
            e->setFixedWidth(60);
            l->addWidget(etichetta(QString::fromUtf8(c.label), g), r, 0);
            l->addWidget(e, r++, 1);
            oGetOre.push_back(e);
        }
        return g;
    };
    gg->addWidget(gruppoOre(QStringLiteral("Ore presenza"), kPresenza), 0, 0, 3, 1);
    gg->addWidget(gruppoOre(QStringLiteral("Ore assenza"), kAssenza), 0, 1, 3, 1);
    auto* grpRimb = new QGroupBox(QStringLiteral("Rimborsi"), oGrpGiorno);
    auto* rl = new QGridLayout(grpRimb);
    rl->setVerticalSpacing(2);
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<size_t>(i);
        oGetRimborso[k] = new kit::TDBMaskEdit(grpRimb, oDbfDipPres, kRimborsi[i], PIC_IMPORTO_GIORNO);
        oGetRimborso[k]->setObjectName(QStringLiteral("oGet") + kRimborsi[i]);
        oGetRimborso[k]->setFixedWidth(70);
        oBtnRimborso[k] = new kit::TButton(QStringLiteral("←"), grpRimb);
        oBtnRimborso[k]->setObjectName(QStringLiteral("oBtnRimborso%1").arg(i + 1));
        // The index travels on the button so that one handler can serve the four of them:
        // BtnRimborsoClick reads it back and uses it in both kRimborsi and kIndennita.
        oBtnRimborso[k]->setProperty("rimborso", i);
        oBtnRimborso[k]->setFixedWidth(26);
        // Not bound to the employee table; mostraIndennita copies the standard allowance here
        // beside the refund it can fill.
        oGetIndennita[k] = new kit::TMaskEdit(grpRimb, PIC_IMPORTO_GIORNO);
        oGetIndennita[k]->setAlwaysReadOnly(true);
        oGetIndennita[k]->setFixedWidth(70);
        rl->addWidget(etichetta(QString::fromUtf8(kEtichetteRimborsi[i]), grpRimb), i, 0);
        rl->addWidget(oGetRimborso[k], i, 1);
        rl->addWidget(oBtnRimborso[k], i, 2);
        rl->addWidget(oGetIndennita[k], i, 3);
    }
    gg->addWidget(grpRimb, 0, 2);
    auto* tot = new QGridLayout;
    oSayRimborsoTotale = new QLabel(oGrpGiorno);
    oSayRimborsoTotale->setObjectName(QStringLiteral("oSayRimborsoTotale"));
    oSayTotaleOre = new QLabel(oGrpGiorno);
    oSayTotaleOre->setObjectName(QStringLiteral("oSayTotaleOre"));
    // A label does not paint its palette's Window colour by default, so without this the yellow
    // that mostraTotali sets would not show.
    oSayTotaleOre->setAutoFillBackground(true);
    for (QLabel* l : {oSayRimborsoTotale, oSayTotaleOre}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(80);
    }
    tot->addWidget(etichetta(QStringLiteral("Rimborso totale:"), oGrpGiorno), 0, 0);
    tot->addWidget(oSayRimborsoTotale, 0, 1);
    tot->addWidget(etichetta(QStringLiteral("Totale ore:"), oGrpGiorno), 1, 0);
    tot->addWidget(oSayTotaleOre, 1, 1);
    gg->addLayout(tot, 1, 2);

    auto* giorno = new QGridLayout;
    oGetCodFisc = new kit::TDBEdit(oGrpGiorno, oDbfDipend, QStringLiteral("COD_FISC"));
    oGetCodFisc->setAlwaysReadOnly(true);
    oGetData = new kit::TEdit(oGrpGiorno);
    oGetData->setObjectName(QStringLiteral("oGetData"));
    oGetData->setAlwaysReadOnly(true);
    // Not bound to DipPres: CmbCommessaChange copies the number chosen in the combo here for
    // display, while ConfermaGiorno receives it as an argument.
    oGetCommessa = new kit::TMaskEdit(oGrpGiorno, joborders::PIC_NUMERO_COMMESSA);
    oGetCommessa->setObjectName(QStringLiteral("oGetCommessa"));
    oGetCommessa->setAlwaysReadOnly(true);
    oGetAttivita = new kit::TDBEdit(oGrpGiorno, oDbfDipPres, QStringLiteral("ATTIVITA"));
    oGetAttivita->setObjectName(QStringLiteral("oGetAttivita"));
    oGetNote = new kit::TDBEdit(oGrpGiorno, oDbfDipPres, QStringLiteral("NOTE_RIGA"));
    oGetNote->setObjectName(QStringLiteral("oGetNote"));
    giorno->addWidget(etichetta(QStringLiteral("Codice Fiscale:"), oGrpGiorno), 0, 0);
    giorno->addWidget(oGetCodFisc, 0, 1);
    giorno->addWidget(etichetta(QStringLiteral("Data:"), oGrpGiorno), 0, 2);
    giorno->addWidget(oGetData, 0, 3);
    giorno->addWidget(etichetta(QStringLiteral("N. commessa:"), oGrpGiorno), 0, 4);
    giorno->addWidget(oGetCommessa, 0, 5);
    giorno->addWidget(etichetta(QStringLiteral("Attività svolta:"), oGrpGiorno), 1, 0);
    giorno->addWidget(oGetAttivita, 1, 1, 1, 5);
    giorno->addWidget(etichetta(QStringLiteral("Note giorno:"), oGrpGiorno), 2, 0);
    giorno->addWidget(oGetNote, 2, 1, 1, 5);
    gg->addLayout(giorno, 3, 0, 1, 3);

    // Serves the day panel and the period group alike. cmb and say refer to the form's members, so
    // the call also sets those pointers. The label order customer, site, subject is what
    // mostraCommessa relies on.
    auto gruppoCommessa = [&](QWidget* parent, const QString& titolo, const QString& etichettaLista, QComboBox*& cmb,
                              std::array<QLabel*, 3>& say, const char* nome) {
        auto* g = new QGroupBox(titolo, parent);
        auto* l = new QGridLayout(g);
        cmb = new QComboBox(g);
        cmb->setObjectName(QString::fromLatin1(nome));
        cmb->setMinimumWidth(110);
        l->addWidget(etichetta(etichettaLista, g), 0, 0);
        l->addWidget(cmb, 0, 1);
        const char* const testi[3] = {"Cliente:", "Cantiere:", "Oggetto:"};
        for (int i = 0; i < 3; ++i) {
            say[static_cast<size_t>(i)] = new QLabel(g);
            say[static_cast<size_t>(i)]->setWordWrap(true);
            l->addWidget(etichetta(QString::fromLatin1(testi[i]), g), i + 1, 0);
            l->addWidget(say[static_cast<size_t>(i)], i + 1, 1);
        }
        l->setColumnStretch(1, 1);
        return g;
    };
    gg->addWidget(gruppoCommessa(oGrpGiorno, QStringLiteral("Selezione n. commessa"), QStringLiteral("Selezione n. "),
                                 oCmbCommessa, oSayCommessa, "oCmbCommessa"),
                  0, 3, 3, 1);
    auto* bottoni = new QHBoxLayout;
    oBtnConf = new kit::TButton(QStringLiteral("Conferma"), oGrpGiorno);
    oBtnConf->setObjectName(QStringLiteral("oBtnConf"));
    oBtnAnn = new kit::TButton(QStringLiteral("Annulla"), oGrpGiorno);
    oBtnAnn->setObjectName(QStringLiteral("oBtnAnn"));
    oBtnAnn->setCancel(true);
    bottoni->addStretch(1);
    bottoni->addWidget(oBtnConf);
    bottoni->addWidget(oBtnAnn);
    gg->addLayout(bottoni, 3, 3);
    gg->setColumnStretch(3, 1);
    pv->addWidget(oGrpGiorno, 2, 0, 1, 2);

    // --- the group "Periodo"
    oGrpPeriodo = new QGroupBox(QStringLiteral("Periodo"), pagina);
    oGrpPeriodo->setObjectName(QStringLiteral("oGrpPeriodo"));
    auto* gp = new QGridLayout(oGrpPeriodo);
    auto* date = new QHBoxLayout;
    oGetDataInizio = new kit::TDateEdit(oGrpPeriodo);
    oGetDataInizio->setObjectName(QStringLiteral("oGetDataInizio"));
    oGetDataFine = new kit::TDateEdit(oGrpPeriodo);
    oGetDataFine->setObjectName(QStringLiteral("oGetDataFine"));
    for (kit::TDateEdit* e : {oGetDataInizio, oGetDataFine}) e->setFixedWidth(90);
    oBtnCancella = new kit::TButton(QStringLiteral("Cancella periodo"), oGrpPeriodo);
    oBtnCancella->setObjectName(QStringLiteral("oBtnCancella"));
    date->addWidget(etichetta(QStringLiteral("Data inizio:"), oGrpPeriodo));
    date->addWidget(oGetDataInizio);
    date->addWidget(etichetta(QStringLiteral("Data fine:"), oGrpPeriodo));
    date->addWidget(oGetDataFine);
    date->addWidget(oBtnCancella);
    date->addStretch(1);
    gp->addLayout(date, 0, 0, 1, 2);
    auto* grpAss = new QGroupBox(QStringLiteral("Periodo Assenza"), oGrpPeriodo);
    auto* al = new QGridLayout(grpAss);
    oGetOreGiorno = new kit::TMaskEdit(grpAss, PIC_ORE_GIORNO);
    oGetOreGiorno->setObjectName(QStringLiteral("oGetOreGiorno"));
    oGetOreGiorno->setFixedWidth(60);
    al->addWidget(etichetta(QStringLiteral("Ore giorno"), grpAss), 0, 0);
    al->addWidget(oGetOreGiorno, 0, 1);
    // Sets the member through the reference and also returns it, so that the button can be created
    // inside the addWidget call.
    auto bottone = [](kit::TButton*& b, const QString& caption, const char* nome, QWidget* parent) {
        b = new kit::TButton(caption, parent);
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };
    al->addWidget(bottone(oBtnFerie, QStringLiteral("Periodo ferie"), "oBtnFerie", grpAss), 1, 0, 1, 2);
    al->addWidget(bottone(oBtnPerm, QStringLiteral("Periodo permesso"), "oBtnPerm", grpAss), 2, 0, 1, 2);
    al->addWidget(bottone(oBtnMalat, QStringLiteral("Periodo malattia"), "oBtnMalat", grpAss), 3, 0, 1, 2);
    gp->addWidget(grpAss, 1, 0);
    auto* grpPres = new QGroupBox(QStringLiteral("Periodo Presenza"), oGrpPeriodo);
    auto* prl = new QGridLayout(grpPres);
    auto ore = [&](kit::TMaskEdit*& e, const QString& label, const char* nome, int r) {
        e = new kit::TMaskEdit(grpPres, PIC_ORE_GIORNO);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(60);
        prl->addWidget(etichetta(label, grpPres), r, 0);
        prl->addWidget(e, r, 1);
    };
    ore(oGetOreViaggio, QStringLiteral("Ore viaggio"), "oGetOreViaggio", 0);
    ore(oGetOreLavoro, QStringLiteral("Ore lavoro"), "oGetOreLavoro", 1);
    ore(oGetOreStraord, QStringLiteral("Ore straord. "), "oGetOreStraord", 2);
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<size_t>(i);
        oGetPeriodoRimborso[k] = new kit::TMaskEdit(grpPres, PIC_IMPORTO_GIORNO);
        oGetPeriodoRimborso[k]->setObjectName(QStringLiteral("oGetPeriodoRimborso%1").arg(i + 1));
        oGetPeriodoRimborso[k]->setFixedWidth(70);
        oBtnPeriodoRimborso[k] = new kit::TButton(QStringLiteral("←"), grpPres);
        oBtnPeriodoRimborso[k]->setProperty("rimborso", i);
        oBtnPeriodoRimborso[k]->setFixedWidth(26);
        oGetPeriodoIndennita[k] = new kit::TMaskEdit(grpPres, PIC_IMPORTO_GIORNO);
        oGetPeriodoIndennita[k]->setAlwaysReadOnly(true);
        oGetPeriodoIndennita[k]->setFixedWidth(70);
        prl->addWidget(etichetta(QString::fromLatin1(kEtichettePeriodo[i]), grpPres), i, 2);
        prl->addWidget(oGetPeriodoRimborso[k], i, 3);
        prl->addWidget(oBtnPeriodoRimborso[k], i, 4);
        prl->addWidget(oGetPeriodoIndennita[k], i, 5);
    }
    oChkSabati = new kit::TCheckBox(QStringLiteral("Esclusi sabati"), grpPres);
    oChkSabati->setObjectName(QStringLiteral("oChkSabati"));
    oChkDomeniche = new kit::TCheckBox(QStringLiteral("Escluse domeniche"), grpPres);
    oChkDomeniche->setObjectName(QStringLiteral("oChkDomeniche"));
    oChkFestivi = new kit::TCheckBox(QStringLiteral("Esclusi festivi infra"), grpPres);
    oChkFestivi->setObjectName(QStringLiteral("oChkFestivi"));
    prl->addWidget(oChkSabati, 3, 0, 1, 2);
    prl->addWidget(oChkDomeniche, 4, 0, 1, 2);
    prl->addWidget(oChkFestivi, 5, 0, 1, 2);
    prl->addWidget(gruppoCommessa(grpPres, QString(), QStringLiteral("N.comm.:"), oCmbCommessaPeriodo,
                                  oSayCommessaPeriodo, "oCmbCommessaPeriodo"),
                   0, 6, 5, 1);
    prl->addWidget(bottone(oBtnLav, QStringLiteral("Inserire"), "oBtnLav", grpPres), 5, 6, Qt::AlignRight);
    prl->setColumnStretch(6, 1);
    gp->addWidget(grpPres, 1, 1);
    gp->setColumnStretch(1, 1);
    // The form starts in day mode, so the group stays hidden until RadioPeriodoClick shows it.
    oGrpPeriodo->hide();
    pv->addWidget(oGrpPeriodo, 3, 0, 1, 2);
    pv->setRowStretch(1, 1);

    // ================================================= "Riepilogo presenze"
    auto* riep = new QWidget;
    oFolder1->addTab(riep, QStringLiteral("Riepilogo presenze"));
    auto* rv = new QVBoxLayout(riep);
    oPlanning1 = new TPlanner(riep);
    oPlanning1->setObjectName(QStringLiteral("oPlanning1"));
    rv->addWidget(oPlanning1, 3);
    oDBRiepilogo = new kit::TDBBrowse(riep);
    oDBRiepilogo->setObjectName(QStringLiteral("oDBRiepilogo"));
    rv->addWidget(oDBRiepilogo, 2);

    // ================================================= "Commesse selezionate"
    auto* comm = new QWidget;
    oFolder1->addTab(comm, QStringLiteral("Commesse selezionate"));
    auto* cv = new QVBoxLayout(comm);
    oChkFiltriCommesse = new kit::TCheckBox(QStringLiteral("Attiva filtri"), comm);
    oChkFiltriCommesse->setObjectName(QStringLiteral("oChkFiltriCommesse"));
    cv->addWidget(oChkFiltriCommesse);
    oGetFiltroCommesse = new QLineEdit(comm);
    oGetFiltroCommesse->setObjectName(QStringLiteral("oGetFiltroCommesse"));
    oGetFiltroCommesse->hide();
    cv->addWidget(oGetFiltroCommesse);
    oBrowseCommesse = new QTableView(comm);
    oBrowseCommesse->setObjectName(QStringLiteral("oBrowseCommesse"));
    oModelloCommesse = new ModelloCommesse(aCommesse, this);
    oBrowseCommesse->setModel(oModelloCommesse);
    oBrowseCommesse->setSelectionBehavior(QAbstractItemView::SelectRows);
    oBrowseCommesse->setSelectionMode(QAbstractItemView::SingleSelection);
    oBrowseCommesse->verticalHeader()->hide();
    oBrowseCommesse->horizontalHeader()->setSectionsClickable(true);
    oBrowseCommesse->setColumnWidth(0, 80);
    oBrowseCommesse->setColumnWidth(1, 90);
    oBrowseCommesse->setColumnWidth(2, 520);
    oBrowseCommesse->horizontalHeader()->setStretchLastSection(true);
    cv->addWidget(oBrowseCommesse, 1);

    // ================================================= "Festività"
    auto* fest = new QWidget;
    oFolder1->addTab(fest, QStringLiteral("Festività"));
    auto* fv = new QVBoxLayout(fest);
    oDBFestivita = new kit::TDBBrowse(fest);
    oDBFestivita->setObjectName(QStringLiteral("oDBFestivita"));
    oDBFestivita->setProperty("kitOwnEnter", true);
    fv->addWidget(oDBFestivita);

    // --- events
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    connect(oDBDipend, &kit::TDBBrowse::Change, this, [this] { DBDipendChange(oDBDipend); });
    KIT_BIND(oChkFiltri, OnClick, ChkFiltriClick);
    connect(oGetFiltroNominativo, &QLineEdit::textChanged, this, [this] { FiltroNominativoChange(oGetFiltroNominativo); });
    // clicked comes from the user's action and not from setChecked, so checking a radio button in
    // code does not switch the mode.
    connect(oRadGiorno, &QRadioButton::clicked, this, [this] { RadioGiornoClick(oRadGiorno); });
    connect(oRadPeriodo, &QRadioButton::clicked, this, [this] { RadioPeriodoClick(oRadPeriodo); });
    // Setting the date from code emits this signal as well, though only when the date really
    // changes. FormInitialize and RadioGiornoClick each make up for one side of that.
    connect(oCalendario, &QCalendarWidget::selectionChanged, this, [this] { CalendarioChange(oCalendario); });
    connect(oCalendario, &QCalendarWidget::activated, this, [this] { CalendarioDblClick(oCalendario); });
    KIT_BIND(oBtnConf, OnClick, BtnConfClick);
    KIT_BIND(oBtnAnn, OnClick, BtnAnnClick);
    for (kit::TButton* b : oBtnRimborso) KIT_BIND(b, OnClick, BtnRimborsoClick);
    for (kit::TButton* b : oBtnPeriodoRimborso) KIT_BIND(b, OnClick, BtnPeriodoRimborsoClick);
    connect(oCmbCommessa, &QComboBox::currentIndexChanged, this, [this] { CmbCommessaChange(oCmbCommessa); });
    connect(oCmbCommessaPeriodo, &QComboBox::currentIndexChanged, this,
            [this] { CmbCommessaPeriodoChange(oCmbCommessaPeriodo); });
    KIT_BIND(oGetDataInizio, OnExit, DataInizioExit);
    KIT_BIND(oGetDataFine, OnExit, DataFineExit);
    connect(oGetOreGiorno, &QLineEdit::textChanged, this, [this] { OreGiornoChange(oGetOreGiorno); });
    // The three fields share one handler, which reads all of them again; e is captured by value
    // because the loop variable is gone when the signal arrives.
    for (kit::TMaskEdit* e : {oGetOreViaggio, oGetOreLavoro, oGetOreStraord})
        connect(e, &QLineEdit::textChanged, this, [this, e] { OreLavoroChange(e); });
    KIT_BIND(oBtnFerie, OnClick, BtnFerieClick);
    KIT_BIND(oBtnPerm, OnClick, BtnPermClick);
    KIT_BIND(oBtnMalat, OnClick, BtnMalatClick);
    KIT_BIND(oBtnLav, OnClick, BtnLavClick);
    KIT_BIND(oBtnCancella, OnClick, BtnCancellaClick);
    // Connected after the pages have been added: Qt emits currentChanged for the first tab added,
    // and Folder1Changing would then run on data sets that are not open yet.
    connect(oFolder1, &QTabWidget::currentChanged, this, [this](int n) { Folder1Changing(oFolder1, n); });
    connect(oPlanning1, &TPlanner::Click, this, [this](QDate d) { Planning1Click(d); });
    connect(oBrowseCommesse, &QAbstractItemView::clicked, this, [this] { BrowseCommesseClick(oBrowseCommesse); });
    connect(oBrowseCommesse->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { BrowseCommesseHeaderClick(c); });
    connect(oChkFiltriCommesse, &QCheckBox::toggled, this, [this](bool on) {
        oGetFiltroCommesse->setVisible(on);
        if (!on) oGetFiltroCommesse->clear();
        mostraCommesseSelezionate();
    });
    connect(oGetFiltroCommesse, &QLineEdit::textChanged, this, [this] { mostraCommesseSelezionate(); });
    KIT_BIND(oDBFestivita, OnKeyDown, BrowseFestivitaKeyDown);
}

Presenze::~Presenze() = default;

// --- opening and closing ---------------------------------------------------------------

bool Presenze::FormInitialize(QObject*) {
    // Goes from tables to job orders, field values and grids, and draws the day last. The form
    // comes up even when a table failed to open, which is why so many methods test lOpen() before
    // they use one.
    kit::TIni ini = kit::VelmarisIni();
    lDesignRep = ini.Read(kit::VelmarisKeys::ReportDesign);
    auto open = [this](kit::TDbfDataSet* d) {
        // Both settings have to be in place before the open call below. Shared use is needed
        // because other workstations enter days in the same tables.
        d->lShared = true;
        d->lKeyExact = true;
        return kit::OpenOrWarn(d, this);
    };
    if (open(oDbfDipPres)) {
        oDbfDipPres->CreateOrder(QStringLiteral("COD_DIPEND"));
        // limitaAlDipendente selects this order by its name later on, so it has to be created
        // here.
        oDbfDipPres->CreateOrder(QStringLiteral("GIORNO"));
    }
    if (open(oDbfDipend)) oDbfDipend->CreateOrder(QStringLiteral("COGNOME"));
    if (open(oDbfFestivita)) oDbfFestivita->CreateOrder(QStringLiteral("GIORNO"));
    if (open(oDbfElenComm)) oDbfElenComm->CreateOrder(QStringLiteral("NUMERO_CO"));
    open(oDbfRagione);
    // Has to come before the APERTA_CO filter below: aCommesse must hold the closed job orders
    // too, so that a day booked on one can still show its customer, site and subject.
    caricaCommesse();
    if (oDbfElenComm->lOpen()) oDbfElenComm->SetFilter(QStringLiteral("APERTA_CO"));

    const QDate oggi = QDate::currentDate();
    oGetFoglioInizio->setValue(ini.Read(kit::VelmarisKeys::DataPresenzeInizio));
    oGetFoglioFine->setValue(ini.Read(kit::VelmarisKeys::DataPresenzeFine));
    kit::ProcessValues::set(kCDataInizio, kit::FormatDate(ini.Read(kit::VelmarisKeys::DataPresenzeInizio)));
    kit::ProcessValues::set(kCDataFine, kit::FormatDate(ini.Read(kit::VelmarisKeys::DataPresenzeFine)));
    oGetDataInizio->setValue(oggi);
    // Both ends of a period are included, so the default covers two days, today and tomorrow.
    oGetDataFine->setValue(oggi.addDays(1));
    for (kit::TCheckBox* c : {oChkSabati, oChkDomeniche, oChkFestivi}) c->setValue(true);
    // Called by hand because no textChanged has come for the starting values; without this the
    // entry buttons could be enabled while the hours are still zero.
    OreGiornoChange(oGetOreGiorno);
    OreLavoroChange(oGetOreLavoro);

    // The grid passes the record number of the row it paints, and GetAt reads that record, so the
    // name does not depend on the current employee.
    oDBDipend->AddColumn(QStringLiteral("Nominativo"), [this](uint32_t r) -> QVariant {
        return oDbfDipend->GetAt(r, QStringLiteral("COGNOME")).toString().trimmed() + QLatin1Char(' ') +
               oDbfDipend->GetAt(r, QStringLiteral("NOME")).toString().trimmed();
    }, {}, 180);
    oDBDipend->AddColumn(QStringLiteral("Monte ore"), QStringLiteral("MONTE_ORE"), QStringLiteral("@E 9,999.9"), 70);
    oDBDipend->setSortable(false);
    oDBDipend->setDataSet(oDbfDipend);
    if (oDbfDipend->lOpen()) oDbfDipend->GoTop();
    oDBRiepilogo->setDataSet(oDbfDipPres);  // every field, headed by its name
    oDBFestivita->AddColumn(QStringLiteral("Giorno"), QStringLiteral("GIORNO"), {}, 100);
    oDBFestivita->AddColumn(QStringLiteral("Descrizione festività"), QStringLiteral("DESCRI"), {}, 360);
    oDBFestivita->SetColumnEditable(0);
    oDBFestivita->SetColumnEditable(1);
    oDBFestivita->setDataSet(oDbfFestivita);

    oFolder1->setCurrentIndex(kInserimento);
    // dData is the day the panel shows and Giorno opens. It has to agree with the date selected in
    // the calendar, which is set right after.
    dData = oggi;
    {
        // Without the blocker the selection would run CalendarioChange, and through it
        // AggiornaMaschera, before TastiOff has set the mode.
        const QSignalBlocker b(oCalendario);
        oCalendario->setSelectedDate(oggi);
    }
    TastiOff(false);
    AggiornaMaschera(oggi);
    oDBDipend->setFocus(Qt::OtherFocusReason);
    mostraCommesseSelezionate();
    return true;
}

bool Presenze::FormClose(QObject*) {
    // A day still being edited or added when the window closes is dropped, not written.
    if (oDbfDipPres->state() != kit::DataSetState::Browse) oDbfDipPres->Cancel();
    kit::TIni ini = kit::VelmarisIni();
    const QVariant inizio = oGetFoglioInizio->Value(), fine = oGetFoglioFine->Value();
    // Only the dates of the printed sheet are kept for the next opening; the dates of the period
    // group start again from today.
    ini.Write(kit::VelmarisKeys::DataPresenzeInizio, inizio.toDate());
    ini.Write(kit::VelmarisKeys::DataPresenzeFine, fine.toDate());
    for (kit::TDbfDataSet* d : {oDbfDipPres, oDbfDipend, oDbfFestivita, oDbfElenComm, oDbfRagione}) d->setOpen(false);
    return true;
}

// Every job order, open or closed, in number order, once.
void Presenze::caricaCommesse() {
    // A reload makes new entries, so ticks are not carried over, and mostraCommesseSelezionate has
    // to follow, as at the end of FormInitialize, to give the model valid positions.
    aCommesse.clear();
    if (!oDbfElenComm->lOpen()) return;
    // The number order rests on the order NUMERO_CO, which FormInitialize creates before this
    // call.
    for (oDbfElenComm->GoTop(); !oDbfElenComm->Eof(); oDbfElenComm->Skip()) {
        VoceCommessa v;
        v.numero = oDbfElenComm->Num(QStringLiteral("NUMERO_CO")).toLongLong();
        v.aperta = oDbfElenComm->Bool(QStringLiteral("APERTA_CO"));
        v.cliente = oDbfElenComm->Text(QStringLiteral("CLIENTE_CO"));
        v.cantiere = oDbfElenComm->Text(QStringLiteral("NOME_CANTI"));
        v.oggetto = oDbfElenComm->Text(QStringLiteral("OGGETTO_CO"));
        aCommesse.push_back(v);
    }
    riempiListaCommesse(oCmbCommessa, 0);
    riempiListaCommesse(oCmbCommessaPeriodo, 0);
}

// "Nessuna" and the open job orders; `extra`, a job order closed since a
// day was booked on it, stays in the list so that confirming the day
// again keeps it.
void Presenze::riempiListaCommesse(QComboBox* cmb, long long extra) {
    // Read before clear() and looked up again at the end: if 1200 was chosen and is still listed
    // it stays chosen, otherwise index 0, "Nessuna", is taken. A combo that is still empty reads
    // as 0, which is "Nessuna" as well.
    const long long scelta = cmb->currentData().toLongLong();
    // Keeps the change handlers from running on a half-filled list. The labels therefore do not
    // follow by themselves; a caller that needs them calls the handler, as AggiornaMaschera does
    // for an existing day.
    const QSignalBlocker b(cmb);
    cmb->clear();
    cmb->addItem(kNessuna, 0LL);
    for (const VoceCommessa& v : aCommesse)
        if (v.aperta || (extra != 0 && v.numero == extra)) cmb->addItem(QString::number(v.numero), v.numero);
    // Covers a number that aCommesse does not hold, for example a job order added by someone else
    // after caricaCommesse ran. It can be chosen, but has no details to show.
    if (extra != 0 && cmb->findData(extra) < 0) cmb->addItem(QString::number(extra), extra);
    const int i = cmb->findData(scelta);
    cmb->setCurrentIndex(i < 0 ? 0 : i);
}

void Presenze::mostraCommessa(QComboBox* cmb, const std::array<QLabel*, 3>& say) {
    // 0 is the data of "Nessuna". The labels are emptied before the search, so "Nessuna" and a
    // number not found in aCommesse both leave them blank.
    const long long n = cmb->currentData().toLongLong();
    for (QLabel* l : say) l->clear();
    for (const VoceCommessa& v : aCommesse)
        if (v.numero == n && n != 0) {
            say[0]->setText(v.cliente);
            say[1]->setText(v.cantiere);
            say[2]->setText(v.oggetto);
        }
}

long long Presenze::CommessaScelta() const { return oCmbCommessa->currentData().toLongLong(); }
long long Presenze::CommessaPeriodo() const { return oCmbCommessaPeriodo->currentData().toLongLong(); }

void Presenze::CmbCommessaChange(QObject*) {
    mostraCommessa(oCmbCommessa, oSayCommessa);
    // Keeps the read-only number field in step with the combo; "Nessuna" is passed on as 0.
    oGetCommessa->setValue(QVariant::fromValue(Decimal(CommessaScelta())));
}
void Presenze::CmbCommessaPeriodoChange(QObject*) { mostraCommessa(oCmbCommessaPeriodo, oSayCommessaPeriodo); }

// --- the employee grid -------------------------------------------------------------------

void Presenze::DBDipendChange(QObject*) {
    // AggiornaMaschera filters DipPres again and may move it, which must not happen under a day
    // that is being edited.
    if (editing_ || periodo_) return;
    AggiornaMaschera(dData);
}

void Presenze::ChkFiltriClick(QObject*) {
    const bool on = oChkFiltri->isChecked();
    oGetFiltroNominativo->setVisible(on);
    if (!on) oGetFiltroNominativo->clear();
    // Needed because clear() emits no signal when the text was already empty; the filter is then
    // still brought into line with the field.
    FiltroNominativoChange(oGetFiltroNominativo);
}

// The employees whose surname holds the typed text, in capitals.
void Presenze::FiltroNominativoChange(QObject*) {
    if (!oDbfDipend->lOpen()) return;
    // Only the typed text is turned into capitals, not the field, so the match counts on surnames
    // stored in capitals: "an" becomes "AN" and finds "BIANCHI".
    const QString t = oGetFiltroNominativo->text().trimmed().toUpper();
    if (t.isEmpty())
        oDbfDipend->ClearFilter();
    else
        oDbfDipend->SetFilter(QStringLiteral("? $ COGNOME"), {t});
    oDBDipend->Refresh();
    // The filter may have left another employee current, or none, so the day panel and the
    // calendar marks are drawn again.
    if (!editing_ && !periodo_) AggiornaMaschera(dData);
}

// --- the day panel ---------------------------------------------------------------------

void Presenze::limitaAlDipendente() {
    if (!oDbfDipPres->lOpen()) return;
    // With no current employee the code is null and the filter is set all the same. Callers
    // therefore have to test for an employee themselves, as AggiornaMaschera does.
    const QString cf = oDbfDipend->lOpen() && !oDbfDipend->Eof() ? DipendenteCorrente(*oDbfDipend).codFisc : QString();
    oDbfDipPres->SetOrder(QStringLiteral("GIORNO"));
    oDbfDipPres->SetFilter(QStringLiteral("COD_DIPEND == ?"), {kit::FieldKey(oDbfDipPres, QStringLiteral("COD_DIPEND"), cf)});
}

void Presenze::mostraIndennita() {
    // One index serves both lists of fields, so the day panel and the period group show the same
    // four allowances of the current employee.
    for (int i = 0; i < 4; ++i) {
        const QVariant v = QVariant::fromValue(oDbfDipend->Num(kIndennita[i]));
        oGetIndennita[static_cast<size_t>(i)]->setValue(v);
        oGetPeriodoIndennita[static_cast<size_t>(i)]->setValue(v);
    }
}

void Presenze::mostraTotali(const Somme& s) {
    oSayRimborsoTotale->setText(kit::Transform(s.r, PIC_RIMBORSO_TOTALE));
    oSayTotaleOre->setText(kit::Transform(s.totale(), PIC_TOTALE_ORE));
    QPalette p = oSayTotaleOre->palette();
    // Strictly more than 12: 8 hours of work and 4 of leave stay grey, 8 and 4.5 turn red on
    // yellow. Refunds are not part of totale().
    const bool oltre = s.totale() > Decimal(12);
    // The normal background is taken from the form and not from the label, whose own palette may
    // still hold the yellow of an earlier day.
    p.setColor(QPalette::Window, oltre ? QColor(Qt::yellow) : palette().color(QPalette::Window));
    p.setColor(QPalette::WindowText, oltre ? QColor(Qt::red) : QColor(Qt::gray));
    oSayTotaleOre->setPalette(p);
}

void Presenze::AggiornaMaschera(const QDate& d) {
    // Cleared first, so that a day without a record shows zeros instead of the totals of the day
    // seen before.
    mostraTotali({});
    const bool dipendente = oDbfDipend->lOpen() && !oDbfDipend->Eof();
    oGrpGiorno->setTitle(QStringLiteral("Ripartizione ore giornaliere e rimborsi - ") +
                         (dipendente ? DipendenteCorrente(*oDbfDipend).nominativo : QString()));
    // The walk below makes no test on the employee; it relies on this filter to see no one else's
    // days.
    limitaAlDipendente();
    QSet<QDate> segnati;
    // DBF record numbers start at 1, so 0 can stand for "day not found".
    uint32_t giorno = 0;
    if (xbase::Table* t = oDbfDipPres->table()) {
        const int campo = t->structure().indexOf("GIORNO");
        const xbase::Date cercato = kit::toXDate(d);
        // The walk moves the table underneath the data set, so its state is saved here and put
        // back afterwards.
        const xbase::TableState s = t->saveState();
        // One pass does two jobs: it collects the dates to mark in the calendar and notes the
        // record of the wanted day. It must not stop at the match, or the later days would lose
        // their marks.
        for (t->goTop(); !t->eof(); t->skip()) {
            const xbase::Date g = t->date(campo);
            segnati.insert(kit::toQDate(g));
            if (g == cercato) giorno = t->recno();
        }
        t->restoreState(s);
    }
    oCalendario->setSegnati(dipendente ? segnati : QSet<QDate>{});
    oGetData->setText(kit::FormatDate(d));
    // The employee is tested again here, so that days found under a null code never count as
    // present.
    lPresente = dipendente && giorno != 0;
    lNuovoGiorno = !lPresente;
    if (lPresente) {
        oDbfDipPres->GoTo(giorno);
        const long long n = oDbfDipPres->Num(QStringLiteral("COMMESSA")).toLongLong();
        // The list is rebuilt with this day's own job order before the lookup; otherwise a day
        // booked on a closed order would show "Nessuna".
        riempiListaCommesse(oCmbCommessa, n);
        const int i = oCmbCommessa->findData(n);
        oCmbCommessa->setCurrentIndex(i < 0 ? 0 : i);
        // setCurrentIndex emits nothing when the index stays the same, as with two days on one job
        // order, so the handler is called directly.
        CmbCommessaChange(oCmbCommessa);
        oGrpGiorno->show();
        // Has to follow GoTo, because Evidenzia reads the amounts from the bound fields and not
        // from the table.
        Evidenzia(kVerdeChiaro, palette().color(QPalette::Base));
        mostraTotali(SommeGiorno(*oDbfDipPres));
    } else {
        riempiListaCommesse(oCmbCommessa, 0);
        // A day without a record has nothing to show, so the panel appears only while such a day
        // is being added.
        oGrpGiorno->setVisible(editing_);
    }
    if (dipendente) mostraIndennita();
}

void Presenze::Evidenzia(const QColor& sopra, const QColor& altri) {
    // Only amounts above zero are highlighted; zero and negative ones get the second colour, which
    // also removes an earlier highlight.
    for (kit::TMaskEdit* e : oGetOre) coloraSfondo(e, numeroDi(e) > Decimal() ? sopra : altri);
    for (kit::TMaskEdit* e : oGetRimborso) coloraSfondo(e, numeroDi(e) > Decimal() ? sopra : altri);
}

void Presenze::TastiOff(bool editing) {
    // Every change of mode passes here. This sets editing_ but only reads periodo_, so the radio
    // handlers have to set periodo_ before they call it.
    editing_ = editing;
    oBtnStampa->setEnabled(!editing && !periodo_);
    oFolder1->setTabEnabled(kRiepilogo, !editing && !periodo_);
    // The radio buttons depend on editing alone: they must stay usable in period mode, since they
    // are the way back to day mode.
    for (QWidget* w : std::initializer_list<QWidget*>{oRadGiorno, oRadPeriodo}) w->setEnabled(!editing);
    oCalendario->setEnabled(!editing && !periodo_);
    // Also locked in period mode, so the employee of a period entry is the one chosen before
    // "Periodo" was clicked.
    oDBDipend->setEnabled(!editing && !periodo_);
    oBtnConf->setEnabled(editing);
    oBtnAnn->setEnabled(editing);
    for (kit::TButton* b : oBtnRimborso) b->setEnabled(editing);
    oCmbCommessa->setEnabled(editing);
}

void Presenze::CalendarioChange(QObject*) {
    // dData is the day BtnConfClick will write, so it must not change while a day is being edited.
    if (editing_) return;
    dData = oCalendario->selectedDate();
    // The yearly plan follows the calendar: after choosing a day of 2023, the summary page is
    // built for 2023.
    annoRiepilogo_ = dData.year();
    AggiornaMaschera(dData);
}

void Presenze::CalendarioDblClick(QObject*) {
    if (editing_ || periodo_) return;
    Giorno();
}

void Presenze::Giorno() {
    if (!oDbfDipPres->lOpen() || !oDbfDipend->lOpen() || oDbfDipend->Eof()) return;
    // Looks the day up again just before opening it, since another workstation may have entered or
    // deleted it after the panel was last drawn.
    AggiornaMaschera(dData);
    // A refused Edit or AddNew leaves the form browsing, because TastiOff(true) has not run yet. A
    // new day is not in the table at this point; the append belongs to ConfermaGiorno.
    const bool aperto = lPresente ? oDbfDipPres->Edit() : oDbfDipPres->AddNew();
    if (!aperto) return;
    TastiOff(true);
    // For a new day AggiornaMaschera has just hidden the panel, as editing_ was still false when
    // it ran.
    oGrpGiorno->show();
    oGetOre.front()->setFocus(Qt::OtherFocusReason);
}

void Presenze::BtnAnnClick(QObject*) {
    // The edit buffer has to go first: AggiornaMaschera filters and moves the same data set.
    // TastiOff comes next because the redraw reads editing_ to decide whether the panel stays
    // visible.
    oDbfDipPres->Cancel();
    TastiOff(false);
    AggiornaMaschera(dData);
}

void Presenze::BtnConfClick(QObject*) {
    const EsitoConferma e = ConfermaGiorno(*oDbfDipPres, *oDbfDipend, dData, CommessaScelta(), this);
    // Nothing was written and what the user typed is still in the buffer, so the keys stay in
    // editing mode and "Conferma" can be pressed again.
    if (e.stato == StatoConferma::Bloccato || e.stato == StatoConferma::NonInModifica) return;  // still editing
    if (e.stato == StatoConferma::GiornoPresente) {
        // Entered on another workstation meanwhile: that day is shown.
        oDbfDipPres->Cancel();
        TastiOff(false);
        AggiornaMaschera(dData);
        return;
    }
    mostraTotali(e.somme);
    // Only the hours count here. A day with 20.00 of refunds and no hours, or with hours in the
    // bank fields alone, also totals zero and brings up the question; answering no keeps it as
    // just written.
    if (e.somme.totale().isZero() &&
        kit::MSGYESNO(QStringLiteral("Non risultano ore\nVuoi cancellare il giorno?"),
                      QStringLiteral("GIORNO : ") + kit::FormatDate(dData), this)) {
        CancellaGiorno(*oDbfDipPres);
        oGrpGiorno->hide();
    }
    // Runs after the possible deletion, so that the balance is summed without a day that has just
    // been removed.
    MonteOre();
    TastiOff(false);
    AggiornaMaschera(dData);
}

void Presenze::BtnRimborsoClick(QObject* sender) {
    if (!editing_) return;
    const int i = sender->property("rimborso").toInt();
    // Goes into the edit buffer of DipPres, which is why editing_ is tested first. The bound field
    // shows the amount, and "Annulla" still discards it.
    oDbfDipPres->Put(kRimborsi[i], QVariant::fromValue(oDbfDipend->Num(kIndennita[i])));
}

void Presenze::MonteOre() {
    AggiornaMonteOre(*oDbfDipPres, *oDbfDipend);
    // The balance was written to the employee's record, not through the grid, so its "Monte ore"
    // column needs a repaint to show it.
    oDBDipend->viewport()->update();
}

bool Presenze::ControllaGiorni(const QDate& d) {
    lPresente = oDbfDipPres->table() && GiornoPresente(*oDbfDipPres->table(), DipendenteCorrente(*oDbfDipend).codFisc, d);
    if (lPresente) kit::MSGALERT(TestoGiornoPresente(DipendenteCorrente(*oDbfDipend).nominativo, d), {}, this);
    return lPresente;
}

// --- period mode -------------------------------------------------------------------------

void Presenze::RadioPeriodoClick(QObject*) {
    if (editing_) return;
    // Set before TastiOff(false) at the end, which then keeps printing, the calendar and the
    // employee grid disabled although nothing is being edited.
    periodo_ = true;
    oGrpGiorno->hide();
    oGrpPeriodo->show();
    oCalendario->setInattivo(true);
    // All the pages except the entry page are closed in this mode, so the filter on DipPres is not
    // changed by a visit to them.
    for (int p : {kRiepilogo, kCommesse, kFestivita}) oFolder1->setTabEnabled(p, false);
    TastiOff(false);
}

void Presenze::RadioGiornoClick(QObject*) {
    if (editing_) return;
    // Set before TastiOff and before the redraw below, so that printing, the calendar and the
    // employee grid come back.
    periodo_ = false;
    oGrpPeriodo->hide();
    oCalendario->setInattivo(false);
    for (int p : {kRiepilogo, kCommesse, kFestivita}) oFolder1->setTabEnabled(p, true);
    TastiOff(false);
    // Leaving period mode always returns to today. If today is already selected the calendar emits
    // no signal, so the handler is called directly; otherwise setSelectedDate triggers it.
    if (oCalendario->selectedDate() == QDate::currentDate())
        CalendarioChange(oCalendario);
    else
        oCalendario->setSelectedDate(QDate::currentDate());
}

bool Presenze::DataInizioExit(QObject*) {
    const QDate inizio = oGetDataInizio->Value().toDate();
    // The end always follows the start, a start of 31 January giving 1 February. An end typed
    // earlier is replaced, so it is to be entered after the start.
    if (inizio.isValid()) oGetDataFine->setValue(inizio.addDays(1));
    return true;
}

bool Presenze::DataFineExit(QObject*) {
    // Returning false reports the end date as refused; the reason has already been told to the
    // user.
    const QString errore = ControllaFinePeriodo(oGetDataInizio->Value().toDate(), oGetDataFine->Value().toDate());
    if (errore.isEmpty()) return true;
    kit::MSGALERT(errore, {}, this);
    return false;
}

void Presenze::OreGiornoChange(QObject*) {
    // The three kinds of absence share this one field, so none of them can be entered with zero
    // hours a day.
    const bool ore = !numeroDi(oGetOreGiorno).isZero();
    for (kit::TButton* b : {oBtnFerie, oBtnPerm, oBtnMalat}) b->setEnabled(ore);
}

void Presenze::OreLavoroChange(QObject*) {
    // One of the three amounts is enough. Refunds alone do not enable "Inserire".
    const bool ore = !numeroDi(oGetOreViaggio).isZero() || !numeroDi(oGetOreLavoro).isZero() ||
                     !numeroDi(oGetOreStraord).isZero();
    oBtnLav->setEnabled(ore);
}

void Presenze::periodoInserito(const Periodo& p) {
    const QDate inizio = oGetDataInizio->Value().toDate(), fine = oGetDataFine->Value().toDate();
    if (!inizio.isValid() || !fine.isValid()) return;
    // Checked here as well as on leaving the field, because the start may have been changed since
    // the end was accepted.
    const QString errore = ControllaFinePeriodo(inizio, fine);
    if (!errore.isEmpty()) {
        kit::MSGALERT(errore, {}, this);
        oGetDataFine->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!oDbfDipend->lOpen() || oDbfDipend->Eof()) return;
    limitaAlDipendente();
    // The holidays are read afresh for each entry, so changes made on the holiday page count at
    // once. staff:: is needed because Presenze has a method named Festivi, which would hide the
    // class.
    const EsitoPeriodo e =
        InserisciPeriodo(*oDbfDipPres, *oDbfDipend, p, inizio, fine, staff::Festivi::Leggi(oDbfFestivita), this);
    // Days refused by a lock have been told one by one: no success then.
    if (e.rifiutati == 0) kit::MSGINFO(MessaggioPeriodo(p.voce), {}, this);
    // The panel then shows the last day of the period, while dData keeps the day chosen in the
    // calendar.
    AggiornaMaschera(fine);
}

void Presenze::BtnFerieClick(QObject*) {
    Periodo p;
    p.voce = VocePeriodo::Ferie;
    p.oreGiorno = numeroDi(oGetOreGiorno);
    const int b = kit::TMessageBox(QStringLiteral("Selezionare il tipo di ferie"), QStringLiteral("Periodo ferie"),
                                   {QStringLiteral("Ferie"), QStringLiteral("R.O.L."), QStringLiteral("Ex Fest.")}, this);
    // The buttons are listed in the order of tipoFerie, so the index is used as it is. Closing the
    // box does not stop the entry: it gives -1, which is booked as 2, "Ex Fest.".
    p.tipoFerie = b < 0 ? 2 : b;
    periodoInserito(p);
}

void Presenze::BtnPermClick(QObject*) {
    Periodo p;
    p.voce = VocePeriodo::Permesso;
    p.oreGiorno = numeroDi(oGetOreGiorno);
    // The answer only chooses between paid and unpaid leave; the entry goes ahead in both cases.
    p.retribuito = kit::MSGYESNO(QStringLiteral("Permesso retribuito?"), {}, this);
    periodoInserito(p);
}

void Presenze::BtnMalatClick(QObject*) {
    Periodo p;
    p.voce = VocePeriodo::Malattia;
    p.oreGiorno = numeroDi(oGetOreGiorno);
    periodoInserito(p);
}

Periodo Presenze::periodoDiLavoro() const {
    // Collects the fields as they stand. tipoLavoro and tipoStraordinario keep their defaults
    // here, and BtnLavClick sets them from its two questions.
    Periodo p;
    p.voce = VocePeriodo::Lavoro;
    p.oreViaggio = numeroDi(oGetOreViaggio);
    p.oreLavoro = numeroDi(oGetOreLavoro);
    p.oreStraordinario = numeroDi(oGetOreStraord);
    // The refund fields are addressed by index, in the order of kRimborsi and of the labels in
    // kEtichettePeriodo: 0 is board, 3 is extra.
    p.vitto = numeroDi(oGetPeriodoRimborso[0]);
    p.alloggio = numeroDi(oGetPeriodoRimborso[1]);
    p.trasferta = numeroDi(oGetPeriodoRimborso[2]);
    p.extra = numeroDi(oGetPeriodoRimborso[3]);
    p.commessa = CommessaPeriodo();
    p.esclusiSabati = oChkSabati->isChecked();
    p.escluseDomeniche = oChkDomeniche->isChecked();
    p.esclusiFestivi = oChkFestivi->isChecked();
    return p;
}

void Presenze::BtnLavClick(QObject*) {
    Periodo p = periodoDiLavoro();
    const int l = kit::TMessageBox(QStringLiteral("Selezionare il tipo di ore lavoro"),
                                   QStringLiteral("Tipo ore lavoro ordinario"),
                                   {QStringLiteral("Ordinario 1"), QStringLiteral("Ordinario 2")}, this);
    // Closing the box gives -1 and counts as the last choice, 1 for "Ordinario 2" here and 2 for
    // "Straordinario 3" below. Both questions are asked even when the hours concerned are zero.
    p.tipoLavoro = l < 0 ? 1 : l;
    const int s = kit::TMessageBox(QStringLiteral("Selezionare il tipo di straordinario"),
                                   QStringLiteral("Tipo ore straordinario"),
                                   {QStringLiteral("Straordinario 1"), QStringLiteral("Straordinario 2"),
                                    QStringLiteral("Straordinario 3")},
                                   this);
    p.tipoStraordinario = s < 0 ? 2 : s;
    periodoInserito(p);
}

void Presenze::BtnPeriodoRimborsoClick(QObject* sender) {
    const int i = sender->property("rimborso").toInt();
    // Unlike BtnRimborsoClick this sets a plain field, not the data set: the amount reaches
    // DipPres only when "Inserire" builds its Periodo from the fields.
    oGetPeriodoRimborso[static_cast<size_t>(i)]->setValue(QVariant::fromValue(oDbfDipend->Num(kIndennita[i])));
}

void Presenze::BtnCancellaClick(QObject*) {
    const QDate inizio = oGetDataInizio->Value().toDate(), fine = oGetDataFine->Value().toDate();
    // The question names the employee and both dates, and the deletion uses the same values, so
    // nothing is asked unless all three are there.
    if (!oDbfDipend->lOpen() || oDbfDipend->Eof() || !inizio.isValid() || !fine.isValid()) return;
    const Dipendente d = DipendenteCorrente(*oDbfDipend);
    if (kit::MSGYESNO(QStringLiteral("Dipendente: ") + d.nominativo + QStringLiteral("\nCancellare tutti i dati dal ") +
                          kit::FormatDate(inizio) + QStringLiteral(" al ") + kit::FormatDate(fine) + QStringLiteral(" ?"),
                      {}, this)) {
        limitaAlDipendente();
        CancellaPeriodo(*oDbfDipPres, d.codFisc, inizio, fine);
    }
    // Also runs when the answer was no; the panel then simply shows the last day of the range.
    AggiornaMaschera(fine);
}

// --- pages ---------------------------------------------------------------------------------

QList<long long> Presenze::CommesseSelezionate() const {
    QList<long long> out;
    // Goes through the whole vector and not the visible rows, so a job order ticked earlier still
    // counts when the text filter hides it.
    for (const VoceCommessa& v : aCommesse)
        if (v.selezionata) out << v.numero;
    return out;
}

QString Presenze::FiltroCommesse() {
    QStringList n;
    for (long long c : CommesseSelezionate()) n << QString::number(c);
    cFiltroCommesse = n.join(QStringLiteral(" .OR. "));
    return cFiltroCommesse;
}

ValoriFoglio Presenze::FiltroPresenze(int nModo) {
    // Refreshes cFiltroCommesse as a side effect, then gathers the screen's choices in a
    // Selezione. The qualified call at the end reaches the free function; the bare name would find
    // this method.
    FiltroCommesse();
    Selezione s;
    s.modo = static_cast<ModoFoglio>(nModo);
    s.codFisc = oDbfDipend->lOpen() && !oDbfDipend->Eof() ? DipendenteCorrente(*oDbfDipend).codFisc : QString();
    s.commesse = CommesseSelezionate();
    s.dal = oGetFoglioInizio->Value().toDate();
    s.al = oGetFoglioFine->Value().toDate();
    return staff::FiltroPresenze(*oDbfDipPres, s);
}

bool Presenze::Folder1Changing(QObject*, int nPagina) {
    if (editing_) return false;
    // Mode 0 is used for the pages, whereas the print menu passes 1 to 4. The filter is set before
    // Festivi reads DipPres for the yearly plan.
    FiltroPresenze(0);
    if (nPagina == kRiepilogo) {
        Festivi();
        oDBRiepilogo->Refresh();
    } else if (nPagina == kInserimento) {
        // Coming back to the entry page needs the full redraw, because it puts back the filter on
        // the current employee and finds the day again.
        AggiornaMaschera(dData);
    }
    paginaCorrente_ = nPagina;
    return true;
}

void Presenze::Festivi() {
    // The old entries go before the year changes, and the new ones are built for that same year,
    // so the plan does not mix two years.
    oPlanning1->clear();
    oPlanning1->setAnno(annoRiepilogo_);
    oPlanning1->setVoci(CostruisciAnno(*oDbfDipPres, staff::Festivi::Leggi(oDbfFestivita), annoRiepilogo_));
}

void Presenze::Planning1Click(const QDate& d) {
    xbase::Table* t = oDbfDipPres->table();
    if (!t) return;
    const int campo = t->structure().indexOf("GIORNO");
    const xbase::Date cercato = kit::toXDate(d);
    uint32_t trovato = 0;
    const xbase::TableState s = t->saveState();
    // Stops after the first record with that date among those the current filter leaves. The extra
    // skip before the test does no harm: the record number is already noted and the state is put
    // back.
    for (t->goTop(); !t->eof() && !trovato; t->skip())
        if (t->date(campo) == cercato) trovato = t->recno();
    t->restoreState(s);
    if (!trovato) return;
    // Reads the fields of the found record by its number, so the data set stays where it was while
    // the summary is shown.
    const Somme somme = SommeGiorno([&](const QString& f) { return oDbfDipPres->GetAt(trovato, f).value<Decimal>(); });
    kit::MSGINFO(RiepilogoGiorno(somme), TitoloRiepilogoGiorno(d), this);
}

void Presenze::mostraCommesseSelezionate() { oModelloCommesse->aggiorna(oGetFiltroCommesse->text().trimmed()); }

void Presenze::BrowseCommesseClick(QObject*) {
    const QModelIndex i = oBrowseCommesse->currentIndex();
    VoceCommessa* v = oModelloCommesse->voce(i.row());
    // Only a click in the "Selezione" column changes the tick; in the other columns it merely
    // selects the row.
    if (!v || i.column() != 0) return;
    v->selezionata = !v->selezionata;
    mostraCommesseSelezionate();
    // The refresh reset the model and the view lost its current cell. The same row is still right,
    // because a tick does not affect which rows pass the filter.
    oBrowseCommesse->setCurrentIndex(oModelloCommesse->index(i.row(), 0));
}

void Presenze::BrowseCommesseHeaderClick(int column) {
    if (column != 0) return;
    // Sets every job order, including those the text filter hides. lSetta is then reversed, so
    // that clicks on the heading alternate between ticking and clearing all.
    for (VoceCommessa& v : aCommesse) v.selezionata = lSetta;
    lSetta = !lSetta;
    mostraCommesseSelezionate();
}

bool Presenze::BrowseFestivitaKeyDown(QObject*, int nKey, int) {
    // While a cell is being edited the keys belong to its editor, so Delete there must not remove
    // the holiday.
    if (oDBFestivita->IsEditingCell() || !oDbfFestivita->lOpen()) return true;
    // An empty grid counts as standing on the last row, so that the Down key can create the very
    // first holiday.
    const bool ultima = oDBFestivita->RowCount() == 0 || oDBFestivita->CurrentRow() == oDBFestivita->RowCount() - 1;
    if ((nKey == Qt::Key_Down && ultima) || nKey == Qt::Key_Insert) {
        // The blank record is written first and then opened for editing in its day column; if the
        // append is refused, no editor opens.
        if (oDbfFestivita->AppendRecord(oDbfFestivita->table()->blankRecord())) {
            oDBFestivita->Refresh();
            oDBFestivita->EditCell(0);
        }
        return false;
    }
    if (nKey == Qt::Key_Delete) {
        // The conditions run from left to right: a row and a current record must exist before
        // Delete is tried, and the grid is refreshed only if it succeeded.
        if (oDBFestivita->RowCount() > 0 && !oDbfFestivita->Eof() && oDbfFestivita->Delete()) oDBFestivita->Refresh();
        return false;
    }
    return true;
}

// --- the attendance sheet ----------------------------------------------------------------

bool Presenze::OrganizzaDati() { return staff::OrganizzaDati(*oDbfDipPres, PercorsoPresOrd()); }

void Presenze::StampaPresenze(int nModo) {
    // The print button is disabled in these states as well; the test also protects a day in the
    // edit buffer, since the redraw at the end moves DipPres.
    if (editing_ || periodo_ || !oDbfDipPres->lOpen()) return;
    FiltroCommesse();
    Selezione s;
    // The code, the ticked job orders and both dates are filled in for each mode; which of them
    // count is left to StampaFoglio.
    s.modo = static_cast<ModoFoglio>(nModo);
    s.codFisc = oDbfDipend->lOpen() && !oDbfDipend->Eof() ? DipendenteCorrente(*oDbfDipend).codFisc : QString();
    s.commesse = CommesseSelezionate();
    s.dal = oGetFoglioInizio->Value().toDate();
    s.al = oGetFoglioFine->Value().toDate();
    StampaFoglio(this, *oDbfDipPres, s, lDesignRep, imposta_);
    // Puts the filter on the current employee back and shows the chosen day again, whatever
    // records the sheet went through.
    AggiornaMaschera(dData);
}

}  // namespace staff
