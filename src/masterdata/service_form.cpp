/*
 * Shows the single service record, holding the next document numbers, their dates and the
 * kilometre rates, and lets the operator change it under an explicit edit. "Modifica" opens the
 * edit and remembers the counters as shown; the fields then work on the edit buffer until "Salva"
 * or "Annulla" ends it. Because other users can advance the same counters meanwhile, saving takes
 * the lock again and compares three values per counter: the one shown at the start, the one in the
 * buffer and the one now stored. setEditing is the one switch between viewing and editing, and its
 * flag also decides whether the form may close.
 */
#include "masterdata/service_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "kit/format.h"
#include "kit/dataset.h"
#include "kit/messages.h"

namespace masterdata {

namespace {

// These two names serve both to bind the fields and to check their minimums, so the two uses
// cannot drift apart.
const QString kNDdt = QStringLiteral("P_N_DDT");
const QString kNDli = QStringLiteral("P_N_DLI");

// Right alignment puts the end of each caption next to its field in the second column.
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// One "label : field" row of a group box.
template <class Edit>
Edit* row(QGroupBox* group, QGridLayout* grid, const QString& label, Edit* edit, int chars) {
    // rowCount() is already 1 on an empty grid, so the first pair lands in row 1 and each later
    // one below it.
    const int r = grid->rowCount();
    grid->addWidget(boldLabel(label, group), r, 0);
    // The width allows two digits more than the field needs, plus 12 pixels for the frame: with
    // chars = 10 and a digit 6 pixels wide, 6 * 12 + 12 = 84 pixels.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (chars + 2) + 12);
    // Adding the field to the grid makes it a child of the group box, which is why disabling the
    // box in setEditing disables the field too.
    grid->addWidget(edit, r, 1, Qt::AlignLeft);
    return edit;
}

// This table drives both the snapshot taken when an edit starts and the comparison made when it is
// saved. A counter missing from it would be written straight from the buffer, with no check
// against other users. The second text names the counter in the conflict message.
const ContatoreServizio kContatori[] = {
    {"P_N_DDT", "Prossimo n. DDT"},         {"P_N_DLI", "Prossimo n. DLI"},
    {"P_N_FATT", "Prossimo n. Fattura"},    {"P_N_NC", "Prossimo n. Nota Cred."},
    {"P_CONS", "Prossimo ID Consumo"},      {"P_RICHI", "Prossimo n. richiesta"},
    {"P_ANAGRA", "Prossimo n. anagrafe"},   {"P_ORDINE", "Prossimo n. ordine"},
    {"P_PREV", "Prossimo n. prevent."},     {"P_COMM", "Prossimo n. commessa"},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const ContatoreServizio> ContatoriServizio() { return kContatori; }

// Saves the edit only if no counter the operator changed has also been changed in the file. The
// dataset must already be in Edit state, and shown must hold the counters as they were when the
// edit began. On a conflict nothing is written, shown is updated for the counters concerned and
// the edit stays open for another attempt.
EsitoSalvaServizio SalvaServizio(kit::TDbfDataSet* servizio, std::map<QString, xbase::Decimal>& shown) {
    EsitoSalvaServizio esito;
    if (!servizio || servizio->state() != kit::DataSetState::Edit) return esito;
    if (!servizio->Lock()) return esito;  // the kit has said why; still editing
    const xbase::Table* table = servizio->table();
    // Conflicts are collected over the whole table before anything is decided, so one message can
    // list them all and a single one stops the whole save.
    std::vector<std::pair<QString, xbase::Decimal>> moved;
    for (const ContatoreServizio& c : kContatori) {
        const QString field = QString::fromLatin1(c.field);
        const int i = servizio->FieldIndex(field);
        const auto at = shown.find(field);
        // A counter that the table lacks, or that was not recorded at the start of the edit, takes
        // no part in the comparison.
        if (i < 0 || at == shown.end()) continue;
        // The stored value comes from the table record, while Num() gives the value in the edit
        // buffer; the comparison depends on keeping the two apart.
        const xbase::Decimal stored = table->get(i).number();
        const bool changed = servizio->Num(field) != at->second;
        // Example: 2010000005 was shown, the operator typed 2010000010 and the file now holds
        // 2010000007. Both sides moved, so this is a conflict. Had the file still held 2010000005,
        // neither branch would apply and the typed number would be written.
        if (changed && stored != at->second) {
            moved.emplace_back(field, stored);
            esito.spostati << QStringLiteral("%1: ora %2").arg(QString::fromUtf8(c.label)).arg(QString::fromStdString(stored.toString()));
        } else if (!changed) {
            // The operator left this counter alone, so the buffer takes the stored number. With
            // 2010000005 shown and 2010000007 now in the file, writing the buffer as it was would
            // set the counter back and hand out two numbers again.
            servizio->Put(field, QVariant::fromValue(stored));
        }
    }
    if (!moved.empty()) {
        for (const auto& [field, stored] : moved) {
            servizio->Put(field, QVariant::fromValue(stored));
            // The stored number becomes the new basis for comparison. If the operator types over
            // it and nobody moves the counter again, the next save finds stored equal to shown and
            // accepts the change.
            shown[field] = stored;
        }
        servizio->Unlock();
        esito.stato = EsitoSalvaServizio::Stato::Spostati;
        return esito;
    }
    // Writing before the lock is released leaves no gap in which another user could advance a
    // counter between the comparison and the write.
    const bool saved = servizio->Update();  // under the lock held here
    servizio->Unlock();
    esito.stato = saved ? EsitoSalvaServizio::Stato::Salvato : EsitoSalvaServizio::Stato::Bloccato;
    return esito;
}

ArchivioServizio::ArchivioServizio(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ArchivioServizio"));
    setWindowTitle(QStringLiteral("Dati di Servizio"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // The table is set up before the controls because the fields below are bound to it, and its
    // OnCreate handler is assigned before create().
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfServizio = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Servizio.dbf"));
    oDbfServizio->setObjectName(QStringLiteral("oDbfServizio"));
    oDbfServizio->OnCreate = [this](kit::TDbfDataSet* ds) { DbfServizioCreate(ds); };
    oDbfServizio->create();

    auto* layout = new QVBoxLayout(this);
    // The form takes its size from the layout, so the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);

    // Opens a new box and points grid at its layout, so the rows that follow a call go into that
    // box. The stretch on the third column keeps labels and fields to the left.
    auto group = [&](const QString& title, QGridLayout*& grid) {
        auto* g = new QGroupBox(title, this);
        grid = new QGridLayout(g);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(3);
        grid->setContentsMargins(8, 4, 8, 4);
        grid->setColumnMinimumWidth(0, 190);
        grid->setColumnStretch(2, 1);
        layout->addWidget(g);
        return g;
    };
    auto number = [&](const QString& field, const QString& picture) {
        auto* e = new kit::TDBMaskEdit(this, oDbfServizio, field, picture);
        e->setObjectName(QStringLiteral("oEdt") + field);
        return e;
    };
    auto date = [&](const QString& field) {
        auto* e = new kit::TDBDateEdit(this, oDbfServizio, field);
        e->setObjectName(QStringLiteral("oEdt") + field);
        return e;
    };
    // The note spans all three columns, so a long text does not widen the label column.
    auto note = [&](QGroupBox* g, QGridLayout* grid, const QString& text) {
        auto* l = new QLabel(text, g);
        grid->addWidget(l, grid->rowCount(), 0, 1, 3, Qt::AlignLeft);
    };

    QGridLayout* grid = nullptr;
    oGrpDdt = group(QStringLiteral("Parametri Documenti di Trasporto"), grid);
    oEdtNDdt = row(oGrpDdt, grid, QStringLiteral("Prossimo n. DDT : "), number(kNDdt, kit::PIC_CONTATORE), 10);
    oEdtDataDdt = row(oGrpDdt, grid, QStringLiteral("Data prossimo DDT :"), date(QStringLiteral("DATA_DDT")), 10);
    note(oGrpDdt, grid, QStringLiteral("Formato : anno000001 (es.: 2010000001)"));

    oGrpDli = group(QStringLiteral("Parametri Documenti Lavorazioni Interne"), grid);
    oEdtNDli = row(oGrpDli, grid, QStringLiteral("Prossimo n. DLI :"), number(kNDli, kit::PIC_CONTATORE_DLI), 8);
    oEdtDataDli = row(oGrpDli, grid, QStringLiteral("Data prossimo DLI :"), date(QStringLiteral("DATA_DLI")), 10);
    note(oGrpDli, grid, QStringLiteral("Formato : anno0001 (es.: 20100001)"));

    oGrpFatt = group(QStringLiteral("Parametri Fatture"), grid);
    oEdtNFatt = row(oGrpFatt, grid, QStringLiteral("Prossimo n. Fattura :"), number(QStringLiteral("P_N_FATT"), kit::PIC_CONTATORE), 10);
    oEdtDataFatt = row(oGrpFatt, grid, QStringLiteral("Data prossina Fattura :"), date(QStringLiteral("DATA_FATT")), 10);

    oGrpNc = group(QStringLiteral("Parametri Note di Credito"), grid);
    oEdtNNc = row(oGrpNc, grid, QStringLiteral("Prossimo n. Nota Cred. :"), number(QStringLiteral("P_N_NC"), kit::PIC_CONTATORE), 10);
    oEdtDataNc = row(oGrpNc, grid, QStringLiteral("Data prossina Nota Cred. :"), date(QStringLiteral("DATA_NC")), 10);

    oGrpContat = group(QStringLiteral("Contatori numerazione automatica"), grid);
    oEdtCons = row(oGrpContat, grid, QStringLiteral("Prossimo ID Consumo :"), number(QStringLiteral("P_CONS"), kit::PIC_CONTATORE), 10);
    oEdtRichi = row(oGrpContat, grid, QStringLiteral("Prossimo n. richiesta :"), number(QStringLiteral("P_RICHI"), kit::PIC_CONTATORE), 10);
    oEdtAnagra = row(oGrpContat, grid, QStringLiteral("Prossimo n. anagrafe  :"),
                     number(QStringLiteral("P_ANAGRA"), QStringLiteral("9999999999")), 10);
    oEdtOrdine = row(oGrpContat, grid, QStringLiteral("Prossimo n. ordine :"), number(QStringLiteral("P_ORDINE"), kit::PIC_CONTATORE), 10);
    oEdtPrev = row(oGrpContat, grid, QStringLiteral("Prossimo n. prevent. :"), number(QStringLiteral("P_PREV"), kit::PIC_CONTATORE), 10);
    oEdtComm = row(oGrpContat, grid, QStringLiteral("Prossimo n. commessa :"), number(QStringLiteral("P_COMM"), kit::PIC_CONTATORE), 10);

    oGrpKm = group(QStringLiteral("Rimborso chilometrico"), grid);
    oEdtCostoKm = row(oGrpKm, grid, QStringLiteral("Costo/Km. :"), number(QStringLiteral("COSTO_KM"), kit::PIC_TARIFFA_KM), 5);
    oEdtTariffaKm =
        row(oGrpKm, grid, QStringLiteral("Tariffa/Km. :"), number(QStringLiteral("TARIFFA_KM"), kit::PIC_TARIFFA_KM), 5);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const QString& name) {
        auto* b = new kit::TButton(text, this);
        b->setObjectName(name);
        b->setMinimumWidth(86);
        buttons->addWidget(b);
        return b;
    };
    oBtnModifica = button(QStringLiteral("&Modifica"), QStringLiteral("oBtnModifica"));
    oBtnSalva = button(QStringLiteral("&Salva"), QStringLiteral("oBtnSalva"));
    oBtnAnnulla = button(QStringLiteral("&Annulla"), QStringLiteral("oBtnAnnulla"));
    oBtnAnnulla->setCancel(true);  // abandoning is not held up by the field being left
    buttons->addStretch();
    oBtnEsci = button(QStringLiteral("&Esci"), QStringLiteral("oBtnEsci"));
    oBtnEsci->setCancel(true);
    oBtnEsci->nModalResult = kit::mrOk;
    layout->addLayout(buttons);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oBtnModifica, OnClick, BtnModificaClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
    KIT_BIND(oBtnAnnulla, OnClick, BtnAnnullaClick);
    KIT_BIND(oEdtNDdt, OnExit, EdtNDdtExit);
    KIT_BIND(oEdtNDli, OnExit, EdtNDliExit);

    // This comes last because setEditing touches all the group boxes and buttons, which must exist
    // by then.
    setEditing(false);
}

ArchivioServizio::~ArchivioServizio() = default;

void ArchivioServizio::DbfServizioCreate(kit::TDbfDataSet* ds) {
    // Sharing is chosen before the table is opened, since other users work with the same counters.
    // If opening fails, the form still appears, but setEditing keeps "Modifica" disabled.
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->GoTop();
}

bool ArchivioServizio::FormInitialize(QObject*) {
    // The size is settled first, because centring depends on it.
    adjustSize();
    kit::CentreOnScreen(this);  // the owner is a thin bar that it would cover
    setEditing(false);
    oBtnEsci->setFocus();
    return true;
}

bool ArchivioServizio::FormClose(QObject*) {
    // During an edit the way out is "&Salva" or "&Annulla".
    return !lModifica_;
}

void ArchivioServizio::setEditing(bool on) {
    lModifica_ = on;
    for (QGroupBox* g : {oGrpDdt, oGrpDli, oGrpFatt, oGrpNc, oGrpContat, oGrpKm}) g->setEnabled(on);
    // Without an open table positioned on a record there is nothing to edit; an empty table is at
    // Eof after GoTop, so "Modifica" stays off.
    const bool record = oDbfServizio->lOpen() && !oDbfServizio->Eof();
    oBtnModifica->setEnabled(!on && record);
    oBtnSalva->setEnabled(on);
    oBtnAnnulla->setEnabled(on);
    oBtnEsci->setEnabled(!on);
}

void ArchivioServizio::BtnModificaClick(QObject*) {
    if (lModifica_ || !oDbfServizio->lOpen()) return;
    oDbfServizio->GoTop();
    if (oDbfServizio->Eof()) return;
    // The lock reads the record again from the file, so the edit starts from
    // the counters as they are now; it is not held while the operator types.
    if (!oDbfServizio->Lock()) return;  // the kit has said why; the form stays in view
    oDbfServizio->Unlock();
    if (!oDbfServizio->Edit()) return;
    // The snapshot is taken anew for each edit, after the record has been read again and before
    // the operator can type. Values left from an earlier edit would make SalvaServizio report
    // changes nobody made.
    shown_.clear();
    for (const ContatoreServizio& c : ContatoriServizio()) {
        const QString field = QString::fromLatin1(c.field);
        if (oDbfServizio->FieldIndex(field) >= 0) shown_[field] = oDbfServizio->Num(field);
    }
    setEditing(true);
    oEdtNDdt->setFocus();
    oEdtNDdt->selectAll();
}

// Returns true when the number is acceptable or no edit is under way. Otherwise it warns, puts the
// minimum in the field, returns the focus there and gives false, so a save stops even though the
// field now holds a valid number, and the operator can look at it before saving again.
bool ArchivioServizio::checkMinimum(kit::TMaskEdit* edit, const QString& field, long long minimum) {
    if (oDbfServizio->state() != kit::DataSetState::Edit) return true;
    if (oDbfServizio->Num(field) >= xbase::Decimal(minimum)) return true;
    kit::MSGALERT(QStringLiteral("Il numero deve essere uguale o superiore a : %1").arg(minimum), {}, this);
    edit->setValue(QVariant::fromValue(xbase::Decimal(minimum)));
    edit->setFocus();
    return false;
}

bool ArchivioServizio::EdtNDdtExit(QObject*) { return checkMinimum(oEdtNDdt, kNDdt, kMinDdt); }

bool ArchivioServizio::EdtNDliExit(QObject*) { return checkMinimum(oEdtNDli, kNDli, kMinDli); }

void ArchivioServizio::BtnSalvaClick(QObject*) {
    if (!lModifica_) return;
    // The minimums hold however the fields were reached.
    if (!checkMinimum(oEdtNDdt, kNDdt, kMinDdt) || !checkMinimum(oEdtNDli, kNDli, kMinDli)) return;
    // Under the lock, which reads the record again: only what the operator changed is written.
    const EsitoSalvaServizio esito = SalvaServizio(oDbfServizio, shown_);
    if (esito.stato == EsitoSalvaServizio::Stato::Spostati) {
        kit::MSGALERT(QStringLiteral("Contatori cambiati da un altro utente dopo \"Modifica\":\n%1\n"
                                     "Nessun dato salvato: controllare i valori e salvare di nuovo.")
                          .arg(esito.spostati.join(QLatin1Char('\n'))),
                      {}, this);
        return;  // still editing, the moved counters showing their values now
    }
    if (esito.stato != EsitoSalvaServizio::Stato::Salvato) return;  // refused: still editing, with the operator's values
    setEditing(false);
    oBtnEsci->setFocus();
}

void ArchivioServizio::BtnAnnullaClick(QObject*) {
    if (!lModifica_) return;
    // Cancelling the dataset edit comes before the switch back to viewing, so the typed values are
    // dropped; nothing has been written to the file up to here.
    oDbfServizio->Cancel();
    setEditing(false);
    oBtnEsci->setFocus();
}

}  // namespace masterdata
