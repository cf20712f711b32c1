/*
 * Moves a quote through confirmation, forwarding and take-back by editing several shared tables
 * under the quote header's lock. Each operation first checks its tables, then takes the lock,
 * tests the flags on the current header record and reports the outcome in an EsitoElaborazione
 * whose default is NessunArchivio. The anonymous helpers do the row work: one copies the quote's
 * rows into memory, one appends a lone record, and ritira undoes request and pending rows for both
 * forwarding and take-back. Table walks save and restore the data set's state, so the caller's
 * current record survives them. Closing the step in the header comes last when forwarding or
 * taking back, which makes an interrupted run repeatable.
 */
#include "quotes/elabora.h"

#include <QVariant>
#include <functional>
#include <vector>

#include "common/numbering.h"
#include "common/pendingrow.h"
#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "quotes/pricing.h"
#include "warehouse/stock.h"
#include "xbase/error.h"
#include "xbase/intent.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace quotes {

namespace {

const QString kAttenzione = QStringLiteral("Attenzione!");

// Null, closed and mid-edit data sets all fail this test. The state matters because the operations
// move the current record and put fields directly, which would collide with an edit already under
// way.
bool browsing(const kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

// Every table the operation writes, open and browsing; told otherwise.
bool pronti(std::initializer_list<kit::TDbfDataSet*> tables, QWidget* parent) {
    // Stops at the first unusable table, so the user sees one message even when several are
    // closed. Callers then return their untouched result, whose default outcome is NessunArchivio.
    for (kit::TDbfDataSet* ds : tables) {
        if (browsing(ds)) continue;
        kit::MSGALERT(QStringLiteral("Archivio %1 non disponibile: il preventivo non è stato elaborato")
                          .arg(ds ? ds->file() : QStringLiteral("?")),
                      kAttenzione, parent);
        return false;
    }
    return true;
}

// A column absent from the table reads as empty instead of raising an error. Trailing blanks are
// cut because xBase character fields are padded to their full width, so codes can be compared and
// tested with isEmpty.
QString text(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i < 0 ? QString() : kit::fromTable(xbase::trimRight(t.text(i)));
}
// A missing column counts as zero, and logical below likewise answers false, so conditions built
// on these readers need no separate check for the column.
Decimal number(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i < 0 ? Decimal() : t.number(i);
}
bool logical(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i >= 0 && t.logical(i);
}

// Counterpart of text: the string is converted to the table's encoding before it is stored, so
// text for a record should pass through here or through kit::toTable.
void setText(xbase::Record& r, const char* field, const QString& v) { r.set(field, xbase::Value(kit::toTable(v))); }

// The header lock held for the whole operation: released on every way out.
class TestataBloccata {
public:
    // The lock is requested once, during construction, and a refusal does not throw. Callers must
    // test held() before reading the header's state, and the data set must outlive this object.
    explicit TestataBloccata(kit::TDbfDataSet& t) : t_(t), held_(t.Lock()) {}
    ~TestataBloccata() {
        // A refused lock must not be released, since this object never acquired it.
        if (held_) t_.Unlock();
    }
    bool held() const { return held_; }

private:
    kit::TDbfDataSet& t_;
    bool held_;
};

// The quote's state as read again under its lock; a refusal is told.
Esito statoPerConferma(const kit::TDbfDataSet& h, QWidget* parent) {
    // The order of the tests decides which message is shown. Forwarding requires a confirmed
    // quote, so a forwarded one normally carries both flags and must be caught by INOLTRATO before
    // the CONFERMATO test. Fatto here means that the operation may go on, not that anything was
    // written.
    const long long n = h.Num(QStringLiteral("N_PREV")).toLongLong();
    if (h.Bool(QStringLiteral("ANNULLATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo risulta annullato"), kAttenzione, parent);
        return Esito::Annullato;
    }
    if (h.Bool(QStringLiteral("INOLTRATO"))) {
        kit::MSGALERT(QStringLiteral("La richiesta materiali del preventivo n. %1 risulta già inoltrata").arg(n),
                      kAttenzione, parent);
        return Esito::GiaInoltrato;
    }
    if (h.Bool(QStringLiteral("CONFERMATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo n. %1 risulta già confermato con la commessa n. %2")
                          .arg(n)
                          .arg(h.Num(QStringLiteral("N_COMM")).toLongLong()),
                      kAttenzione, parent);
        return Esito::GiaConfermato;
    }
    return Esito::Fatto;
}

// Same order as statoPerConferma, except that the last test is reversed: here a missing CONFERMATO
// is the refusal. Fatto again means free to proceed.
Esito statoPerInoltro(const kit::TDbfDataSet& h, QWidget* parent) {
    const long long n = h.Num(QStringLiteral("N_PREV")).toLongLong();
    if (h.Bool(QStringLiteral("ANNULLATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo risulta annullato"), kAttenzione, parent);
        return Esito::Annullato;
    }
    if (h.Bool(QStringLiteral("INOLTRATO"))) {
        kit::MSGALERT(QStringLiteral("La richiesta materiali del preventivo n. %1 risulta già inoltrata").arg(n),
                      kAttenzione, parent);
        return Esito::GiaInoltrato;
    }
    if (!h.Bool(QStringLiteral("CONFERMATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo n. %1 non è confermato: la richiesta materiali non è stata "
                                     "inoltrata")
                          .arg(n),
                      kAttenzione, parent);
        return Esito::NonConfermato;
    }
    return Esito::Fatto;
}

// Writes what was put into the locked header now, while its lock is held.
bool scriviTestata(kit::TDbfDataSet& h) {
    try {
        // Failure arrives as an exception and becomes false, with the values put into the header
        // still pending. The caller has to discard them, as both callers do.
        h.table()->flush();
    } catch (const xbase::Error& e) {
        kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(e.what())), h.alertParent());
        return false;
    }
    h.RecordsWritten();
    return true;
}

// ---------------------------------------------------------------- taking rows back

struct Ritiro {
    bool evasa = false;      // a request row has been fulfilled: nothing was changed
    bool rifiutato = false;  // a row could not be taken back (told); those before it are
    // Set together with evasa to name the request in the message; it stays 0 otherwise.
    long long numeroEvaso = 0;
    // Counts rows really deleted, including those done before a later row stopped the run, so it
    // can be above zero even when rifiutato is set.
    int richiesta = 0;
    int pendenti = 0;
};

// Deletes the request rows `scegli` picks with their open quantities
// released from the reservations (one change per row), then the pending
// labour and extra rows of job order `commessa` not yet on a document.
// Refused before anything changes when a picked row has been fulfilled.
Ritiro ritira(const Archivi& a, const std::function<bool(const xbase::Table&)>& scegli, long long commessa) {
    Ritiro out;
    // Record numbers are collected first and changed in a second pass. The first pass can thus
    // refuse the whole request before a single row is touched, and deletions cannot disturb the
    // walk that finds the rows.
    std::vector<uint32_t> richieste;
    // An empty function means there is no request to undo, and the work goes straight to the
    // pending rows.
    if (scegli) {
        const kit::DataSetSnapshot s = a.ricmat->SaveState();
        xbase::Table& t = *a.ricmat->table();
        // Scope, filter and index order belong to whoever is using the data set and could hide
        // rows. They are dropped so that the walk covers the whole table in record order, and
        // RestoreState puts them back afterwards.
        t.clearScope();
        t.clearFilter();
        t.setOrder(0);
        for (t.goTop(); !t.eof(); t.skip()) {
            if (t.deleted() || !scegli(t)) continue;
            if (number(t, "QTA_EVASA") > Decimal()) {
                out.evasa = true;
                out.numeroEvaso = number(t, "NUMERO_RI").toLongLong();
            }
            richieste.push_back(t.recno());
        }
        a.ricmat->RestoreState(s);
    }
    // Leaves before any lock is taken. Fulfilled rows were added to the list too, but this return
    // keeps them from being processed.
    if (out.evasa) return out;

    if (!richieste.empty()) {
        const kit::DataSetSnapshot s = a.ricmat->SaveState();
        xbase::Table& t = *a.ricmat->table();
        t.clearScope();
        t.clearFilter();
        t.setOrder(0);
        for (uint32_t recno : richieste) {
            if (!t.goTo(recno)) continue;
            // Rows are locked one at a time, so another workstation can still change a later row
            // while an earlier one is being handled. That is why the tests of the first pass are
            // repeated below.
            if (!a.ricmat->Lock()) {  // told
                out.rifiutato = true;
                break;
            }
            // Read again under the lock: gone meanwhile, or fulfilled meanwhile.
            if (t.deleted() || !scegli(t)) {
                a.ricmat->Unlock();
                continue;
            }
            // A row fulfilled since the first pass stops the run here. Rows already handled stay
            // deleted, and both evasa and a nonzero richiesta can then be reported together.
            if (number(t, "QTA_EVASA") > Decimal()) {
                a.ricmat->Unlock();
                out.evasa = true;
                out.numeroEvaso = number(t, "NUMERO_RI").toLongLong();
                break;
            }
            const QString codice = text(t, "CODICE_RI");
            // Rows with a positive QTA_EVASA have already been turned away, so 10 requested and 0
            // fulfilled gives 10 to release.
            const Decimal aperta = number(t, "QTA_RICHI") - number(t, "QTA_EVASA");
            warehouse::StockResult r;
            // Starting from NoChange sends a row with no open quantity or no article code to the
            // plain deletion below, without calling the stock operation.
            r.status = warehouse::StockStatus::NoChange;
            if (aperta > Decimal() && !codice.isEmpty()) {
                warehouse::HeldRow held;
                held.rows = a.ricmat;
                // The deletion mark is put from inside the stock change, so the row and its
                // reservation change together. Deleting the row separately could leave stock
                // reserved for a request that no longer exists.
                held.write = [&t](xbase::Intent&, const warehouse::Quantities&) {
                    t.putDeleted();
                    return true;
                };
                r = warehouse::ChangeStock(*a.magazzi, nullptr,
                                           warehouse::StockMove::ReservationReleased(codice, aperta), held);
            }
            bool ok = r.status == warehouse::StockStatus::Done;
            // NotFound is accepted as well as NoChange, so a row whose code is no article can
            // still be removed. Any other status except Done leaves ok false and ends the run.
            if (r.status == warehouse::StockStatus::NoChange || r.status == warehouse::StockStatus::NotFound) {
                // Nothing reserved to release: the row goes alone.
                try {
                    t.deleteRecord();
                    ok = true;
                } catch (const xbase::Error& e) {
                    kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(e.what())),
                                        a.ricmat->alertParent());
                }
            }
            // Comes before the test of ok so that a failed row is unlocked too.
            a.ricmat->Unlock();
            if (!ok) {
                out.rifiutato = true;
                break;
            }
            ++out.richiesta;
        }
        a.ricmat->RestoreState(s);
        a.ricmat->RecordsWritten();
        a.magazzi->Refresh();
        // Stopping here leaves the job order's pending rows untouched. They still match when the
        // take-back is repeated.
        if (out.rifiutato || out.evasa) return out;
    }

    // Without a real job order number the test below would match rows whose N_COMMESSA is 0, which
    // have no link to this quote.
    if (commessa <= 0) return out;
    const kit::DataSetSnapshot s = a.righeDdt->SaveState();
    xbase::Table& t = *a.righeDdt->table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    // Used both to collect the rows and to test each again under its lock, so the two passes
    // cannot disagree. A row qualifies when it is labour or extra and both N_DOC and N_FATT are
    // still zero; once either is filled the row belongs to a document and must stay.
    auto pendente = [commessa](const xbase::Table& r) {
        return !r.deleted() && number(r, "N_COMMESSA") == Decimal(commessa) &&
               (logical(r, "FLAG_MO") || logical(r, "FLAG_EX")) && number(r, "N_DOC").isZero() &&
               number(r, "N_FATT").isZero();
    };
    std::vector<uint32_t> pendenti;
    for (t.goTop(); !t.eof(); t.skip())
        if (pendente(t)) pendenti.push_back(t.recno());
    for (uint32_t recno : pendenti) {
        if (!t.goTo(recno)) continue;
        if (!a.righeDdt->Lock()) {
            out.rifiutato = true;
            break;
        }
        bool ok = true;
        // A row that stopped qualifying between the passes is skipped and not counted, and this is
        // no failure.
        if (pendente(t)) {  // still waiting, read again under the lock
            try {
                t.deleteRecord();
                ++out.pendenti;
            } catch (const xbase::Error& e) {
                kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(e.what())),
                                    a.righeDdt->alertParent());
                ok = false;
            }
        }
        a.righeDdt->Unlock();
        if (!ok) {
            out.rifiutato = true;
            break;
        }
    }
    a.righeDdt->RestoreState(s);
    a.righeDdt->RecordsWritten();
    return out;
}

void diEvasa(const Ritiro& r, QWidget* parent) {
    kit::MSGALERT(QStringLiteral("La richiesta materiali n. %1 risulta già evasa, anche solo in parte: "
                                 "non può essere annullata")
                      .arg(r.numeroEvaso),
                  kAttenzione, parent);
}

// ---------------------------------------------------------------- the quote's rows

struct RigaQuote {
    // A copy of one row's values, held in memory so that forwarding can go on writing other tables
    // without depending on the position of the rows' data set.
    TipoRiga tipo;
    QString codice, descrizione;
    Decimal quantita, prezzo;
};

std::vector<RigaQuote> righeDelPreventivo(kit::TDbfDataSet& righe, long long numero) {
    std::vector<RigaQuote> out;
    // The matching record numbers are fetched before the state is saved and the view is opened up;
    // the loop then visits them in the order returned, which becomes the order of the request
    // rows.
    const std::vector<uint32_t> recnos = common::RecordsEqual(righe, "NUMERO_PRE", numero);
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    for (uint32_t recno : recnos) {
        if (!t.goTo(recno) || t.deleted()) continue;
        // The braces fill RigaQuote by position, so this list must follow the order of its fields.
        // TipoDi turns the two flags into one row kind.
        out.push_back({TipoDi(logical(t, "FLAG_MO"), logical(t, "FLAG_EX")), text(t, "ARTINT_PRE"),
                       text(t, "DESCRI_PRE"), number(t, "QTA_PREV"), number(t, "PREZZO_V")});
    }
    righe.RestoreState(s);
    return out;
}

// Appends one record to `ds` alone, checked; the data set stays where it was.
bool appendiSolo(kit::TDbfDataSet& ds, const xbase::Record& r) {
    const kit::DataSetSnapshot s = ds.SaveState();
    // Stays 0 both when the append is refused and when it throws, so one test at the end covers
    // the two failures. The state is restored in either case.
    uint32_t written = 0;
    try {
        written = ds.AppendRecord(r);  // a refusal is told by the kit
    } catch (const xbase::Error& e) {
        kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(e.what())), ds.alertParent());
    }
    ds.RestoreState(s);
    return written != 0;
}

}  // namespace

// ---------------------------------------------------------------- the operations

Decimal OrePreviste(const Decimal& importoMo, const Decimal& moRif) {
    // Guards the division, since a zero price would have no result. With an amount of 1000 and a
    // price of 30 the quotient is 33.33 and the answer 33.
    if (!(moRif > Decimal())) return Decimal();
    return (importoMo / moRif).rounded(0);
}

// The same text is written to NOMINA_RI and later compared to find leftovers of a broken
// forwarding. Changing its wording would make rows already stored under the old one unrecognisable
// to that cleanup. Quote 125 gives "Prev. n.125".
QString NominaRichiesta(long long numeroPreventivo) { return QStringLiteral("Prev. n.%1").arg(numeroPreventivo); }

bool VaiAlPreventivo(kit::TDbfDataSet& testata, long long numero) {
    if (!testata.lOpen()) return false;
    const std::vector<uint32_t> found = common::RecordsEqual(testata, "N_PREV", numero);
    // If several records carry the number, the first one returned is used.
    return !found.empty() && testata.GoTo(found.front());
}

EsitoElaborazione ConfermaPreventivo(const Archivi& a, const QDate& dataConferma) {
    EsitoElaborazione r;
    // Guards against a null header so that pronti can still show its message. The Eof test in the
    // next condition relies on pronti having run first, since it dereferences the pointer.
    QWidget* parent = a.testata ? a.testata->alertParent() : nullptr;
    if (!pronti({a.testata, a.servizio, a.commesse}, parent) || a.testata->Eof()) return r;
    const TestataBloccata lock(*a.testata);
    if (!lock.held()) {
        r.esito = Esito::Bloccato;
        return r;
    }
    kit::TDbfDataSet& h = *a.testata;
    if ((r.esito = statoPerConferma(h, parent)) != Esito::Fatto) return r;

    // MO_RIF is taken from the first record of this table, reread so that a change made on another
    // workstation counts.
    a.servizio->Refresh();
    a.servizio->GoTop();
    const Decimal ore = OrePreviste(h.Num(QStringLiteral("IMPORTO_MO")), a.servizio->Num(QStringLiteral("MO_RIF")));
    // Claimed after every test of the quote's state, so a quote that is refused uses up no number.
    const std::optional<long long> n = common::AssegnaNumero(a.servizio, QStringLiteral("P_COMM"));
    if (!n) {
        r.esito = Esito::NumeroNegato;
        return r;
    }

    xbase::Table& ct = *a.commesse->table();
    // Collects the header update and the new job order so that commit writes them as one change.
    // Neither a confirmed quote without its job order nor the reverse should be left behind.
    xbase::Intent change(ct.engine());
    try {
        xbase::Record c = ct.blankRecord();
        c.set("NUMERO_CO", xbase::Value(Decimal(*n)));
        c.set("DATA_CO", xbase::Value(kit::toXDate(dataConferma)));
        setText(c, "CLIENTE_CO", kit::TrimRight(h.Text(QStringLiteral("CLIENTE"))));
        setText(c, "OGGETTO_CO", h.Text(QStringLiteral("OGGETTO_PR")));
        setText(c, "REF_CLI_CO", kit::TrimRight(h.Text(QStringLiteral("REFER_PRE"))));
        c.set("IMP_MAT_PR", xbase::Value(h.Num(QStringLiteral("IMPORTO_MA"))));
        c.set("IMP_MO_PR", xbase::Value(h.Num(QStringLiteral("IMPORTO_MO"))));
        c.set("ORE_PR", xbase::Value(ore));
        c.set("APERTA_CO", xbase::Value(true));
        // The chain stops at the first refused field, and discard then drops those already put, so
        // no partial confirmation lingers in the record buffer.
        if (!h.Put(QStringLiteral("CONFERMATO"), true) || !h.Put(QStringLiteral("DATA_CONF"), dataConferma) ||
            !h.Put(QStringLiteral("N_COMM"), QVariant(*n))) {
            h.table()->discard();
            r.esito = Esito::Rifiutato;
            return r;
        }
        change.update(*h.table());
        change.append(ct, c);
        if (!change.commit()) {
            kit::DataErrorAlert(kit::AppendRefusedText(a.commesse->file()), parent);
            r.esito = Esito::Rifiutato;
            return r;
        }
    } catch (const xbase::Error& e) {
        h.table()->discard();
        kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(e.what())), parent);
        r.esito = Esito::Rifiutato;
        return r;
    }
    a.commesse->RecordsWritten();
    h.RecordsWritten();
    r.esito = Esito::Fatto;
    // Filled in after the commit; on the failure paths the result keeps number 0 even if one had
    // been claimed.
    r.numero = *n;
    return r;
}

EsitoElaborazione InoltraPreventivo(const Archivi& a, const QDate& entroIl) {
    EsitoElaborazione r;
    QWidget* parent = a.testata ? a.testata->alertParent() : nullptr;
    if (!pronti({a.testata, a.righe, a.magazzi, a.servizio, a.ricmat, a.righeDdt}, parent) || a.testata->Eof())
        return r;
    const TestataBloccata lock(*a.testata);
    if (!lock.held()) {
        r.esito = Esito::Bloccato;
        return r;
    }
    kit::TDbfDataSet& h = *a.testata;
    if ((r.esito = statoPerInoltro(h, parent)) != Esito::Fatto) return r;
    const long long numero = h.Num(QStringLiteral("N_PREV")).toLongLong();
    const long long commessa = h.Num(QStringLiteral("N_COMM")).toLongLong();
    const long long codcli = h.Num(QStringLiteral("CODCLI")).toLongLong();
    const QString cliente = kit::TrimRight(h.Text(QStringLiteral("CLIENTE")));
    // Read while the header is locked and before anything is written, so the rest of the operation
    // works from one fixed list.
    const std::vector<RigaQuote> righe = righeDelPreventivo(*a.righe, numero);

    // What a forwarding of this quote killed half-way left behind goes first.
    const std::string nomina = kit::toTable(NominaRichiesta(numero));
    const Ritiro resti = ritira(
        a,
        [&nomina, commessa](const xbase::Table& t) {
            // Both the name and the job order must match. The request number cannot serve here: an
            // interrupted forwarding never stored it in the header.
            return xbase::trimRight(t.get("NOMINA_RI").text()) == nomina &&
                   number(t, "N_COMM_RI") == Decimal(commessa);
        },
        commessa);
    if (resti.evasa) {
        diEvasa(resti, parent);
        r.esito = Esito::Evasa;
        return r;
    }
    if (resti.rifiutato) {
        r.esito = Esito::Rifiutato;
        return r;
    }

    bool materiale = false;
    for (const RigaQuote& q : righe) materiale = materiale || q.tipo == TipoRiga::Materiale;
    // 0 stands for no request. It is stored as such in N_RICHI for a quote without material rows,
    // and the take-back tests for a value above 0 before it looks for request rows.
    long long richiesta = 0;
    if (materiale) {
        const std::optional<long long> n = common::AssegnaNumero(a.servizio, QStringLiteral("P_RICHI"));
        if (!n) {
            r.esito = Esito::NumeroNegato;
            return r;
        }
        richiesta = *n;
    }

    xbase::Table& rt = *a.ricmat->table();
    const QDate oggi = QDate::currentDate();
    // Advances on material rows alone, so labour in between leaves no gap: material, labour,
    // material gives "001" and "002".
    int k = 0;
    bool tutto = true;
    for (const RigaQuote& q : righe) {
        if (q.tipo != TipoRiga::Materiale) {
            common::RigaPendente p;
            p.cliente = codcli;
            p.codice = q.codice;
            p.descrizione = q.descrizione;
            p.quantita = q.quantita;
            p.prezzo = q.prezzo;
            p.commessa = commessa;
            // The kind is expanded back into two flags, at most one of them true. The cleanup in
            // ritira finds these rows through those flags and the job order number.
            p.manodopera = q.tipo == TipoRiga::Manodopera;
            p.extra = q.tipo == TipoRiga::Extra;
            p.fatturare = true;
            if (!common::AggiungiRigaPendente(a.righeDdt, p)) {  // told
                tutto = false;
                break;
            }
            ++r.righePendenti;
            continue;
        }
        ++k;
        xbase::Record riga = rt.blankRecord();
        try {
            riga.set("NUMERO_RI", xbase::Value(Decimal(richiesta)));
            // Zero padding to three digits keeps the row numbers in order when sorted as text: 7
            // becomes "007", which sorts before "010".
            setText(riga, "N_RIGA_RI", QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')));
            setText(riga, "CODICE_RI", q.codice);
            setText(riga, "DESCRI_RI", q.descrizione);
            riga.set("PREZZO_RI", xbase::Value(q.prezzo));
            setText(riga, "NOMINA_RI", NominaRichiesta(numero));
            riga.set("QTA_RICHI", xbase::Value(q.quantita));
            riga.set("QTA_EVASA", xbase::Value(Decimal()));
            riga.set("QTA_EVADIB", xbase::Value(Decimal()));
            riga.set("DATA_RI", xbase::Value(kit::toXDate(oggi)));
            riga.set("ENTRO_IL", xbase::Value(kit::toXDate(entroIl)));
            setText(riga, "CLIENTE_RI", cliente);
            riga.set("CLIENTE_CO", xbase::Value(Decimal(codcli)));
            riga.set("N_COMM_RI", xbase::Value(Decimal(commessa)));
        } catch (const xbase::Error& e) {
            // A field that cannot take its value throws while the record is still in memory, so
            // this row has reached neither the table nor the stock.
            kit::MSGALERT(QStringLiteral("Riga %1 (%2): %3").arg(k).arg(q.codice, kit::fromTable(e.what())), {}, parent);
            tutto = false;
            break;
        }
        warehouse::StockResult s;
        // The starting value covers a row without a positive quantity whose code is no article. If
        // the article exists the status becomes NoChange, and for a positive quantity ChangeStock
        // decides.
        s.status = warehouse::StockStatus::NotFound;
        if (q.quantita > Decimal()) {
            warehouse::HeldRow held;
            // Appends the request row inside the stock change, so it is written together with its
            // reservation. The references captured here stay valid because row and table outlive
            // the call.
            held.write = [&](xbase::Intent& change, const warehouse::Quantities&) {
                change.append(rt, riga);
                return true;
            };
            s = warehouse::ChangeStock(*a.magazzi, nullptr, warehouse::StockMove::QuoteForwarded(q.codice, q.quantita),
                                       held);
        } else if (warehouse::ArticleExists(*a.magazzi, q.codice)) {
            s.status = warehouse::StockStatus::NoChange;  // nothing to reserve
        }
        if (s.status == warehouse::StockStatus::Done) {
            a.ricmat->RecordsWritten();
            ++r.righeRichiesta;
            continue;
        }
        if (s.status != warehouse::StockStatus::NotFound && s.status != warehouse::StockStatus::NoChange) {
            tutto = false;  // told by the stock operation
            break;
        }
        if (s.status == warehouse::StockStatus::NotFound) {
            kit::MSGALERT(QStringLiteral("Attenzione codice ") + q.codice + QStringLiteral(" non trovato"), {}, parent);
            r.nonTrovati << q.codice;
        }
        // Reached with NotFound or NoChange, when there was no stock change to carry the row, so
        // it is appended by itself. NotFound differs in that the code is also told and listed in
        // nonTrovati.
        if (!appendiSolo(*a.ricmat, riga)) {
            tutto = false;
            break;
        }
        ++r.righeRichiesta;
    }

    // The header is marked after all rows exist. If the run dies before this point the quote still
    // reads as not forwarded, and the next attempt clears the leftovers first.
    if (tutto) {
        tutto = h.Put(QStringLiteral("INOLTRATO"), true) && h.Put(QStringLiteral("N_RICHI"), QVariant(richiesta)) &&
                scriviTestata(h);
        if (!tutto) h.table()->discard();
    }
    if (!tutto) {
        // What this forwarding wrote is taken back; what cannot be now, the next forwarding takes back.
        ritira(
            a, [richiesta](const xbase::Table& t) { return richiesta > 0 && number(t, "NUMERO_RI") == Decimal(richiesta); },
            commessa);
        a.magazzi->Refresh();
        kit::MSGALERT(QStringLiteral("La richiesta materiali del preventivo n. %1 non è stata inoltrata").arg(numero),
                      kAttenzione, parent);
        r.esito = Esito::Rifiutato;
        // Rows counted before the failure are being withdrawn, so the result must not report them
        // as written.
        r.righeRichiesta = r.righePendenti = 0;
        return r;
    }
    a.magazzi->Refresh();
    r.esito = Esito::Fatto;
    r.numero = richiesta;
    return r;
}

EsitoElaborazione AnnullaInoltro(const Archivi& a) {
    EsitoElaborazione r;
    QWidget* parent = a.testata ? a.testata->alertParent() : nullptr;
    if (!pronti({a.testata, a.magazzi, a.ricmat, a.righeDdt}, parent) || a.testata->Eof()) return r;
    const TestataBloccata lock(*a.testata);
    if (!lock.held()) {
        r.esito = Esito::Bloccato;
        return r;
    }
    kit::TDbfDataSet& h = *a.testata;
    if (!h.Bool(QStringLiteral("INOLTRATO"))) {
        r.esito = Esito::NonInoltrato;
        return r;
    }
    const long long richiesta = h.Num(QStringLiteral("N_RICHI")).toLongLong();
    const long long commessa = h.Num(QStringLiteral("N_COMM")).toLongLong();
    // Left empty when the header holds no request number, which makes ritira skip the request
    // table.
    std::function<bool(const xbase::Table&)> scegli;
    // A quote forwarded with labour rows only made no request: no row of number 0 is its.
    if (richiesta > 0)
        scegli = [richiesta](const xbase::Table& t) { return number(t, "NUMERO_RI") == Decimal(richiesta); };
    const Ritiro ritiro = ritira(a, scegli, commessa);
    // Copied before the outcome is tested, so a take-back that stops half-way still reports how
    // many rows it removed.
    r.righeRichiesta = ritiro.richiesta;
    r.righePendenti = ritiro.pendenti;
    r.numero = richiesta;
    if (ritiro.evasa) {
        diEvasa(ritiro, parent);
        r.esito = Esito::Evasa;
        return r;
    }
    if (ritiro.rifiutato) {
        r.esito = Esito::Rifiutato;
        return r;
    }
    // Done last, so a failure among the rows leaves N_RICHI and INOLTRATO in place and the
    // operation can be repeated with the same request number.
    if (!h.Put(QStringLiteral("N_RICHI"), QVariant(0LL)) || !h.Put(QStringLiteral("INOLTRATO"), false) ||
        !scriviTestata(h)) {
        h.table()->discard();
        r.esito = Esito::Rifiutato;
        return r;
    }
    r.esito = Esito::Fatto;
    return r;
}

// ---------------------------------------------------------------- tables without a form

ArchiviPreventivo::ArchiviPreventivo(QWidget* alertParent) : owner_(std::make_unique<QObject>()) {
    // Sources and data sets are created as children of owner_, and Qt deletes children with their
    // parent. The raw pointers in a_ therefore own nothing and are valid as long as this object
    // lives.
    auto* preven = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Preven"));
    auto* dati = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
    auto* commesse = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Commesse"));
    auto* ddt = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Ddt"));
    auto open = [&](kit::TNtxDataSource* src, const char* file) {
        // The data set is returned whether or not it could be opened, so no pointer in a_ is null.
        // A closed one is caught later by pronti, or by the lOpen test in VaiAlPreventivo.
        auto* ds = new kit::TDbfDataSet(owner_.get(), src, QString::fromLatin1(file));
        ds->setAlertParent(alertParent);
        kit::OpenOrWarn(ds, alertParent);
        return ds;
    };
    a_.testata = open(preven, "ElenPrev.dbf");
    a_.righe = open(preven, "RigPrev.dbf");
    a_.magazzi = open(dati, "Magazzi.dbf");
    a_.servizio = open(dati, "Servizio.dbf");
    a_.commesse = open(commesse, "ElenComm.Dbf");
    a_.ricmat = open(dati, "RICMAT.DBF");
    a_.righeDdt = open(ddt, "RigheDdt.dbf");
}

// Defaulted because destroying owner_ takes the data sets and their sources with it.
ArchiviPreventivo::~ArchiviPreventivo() = default;

bool ArchiviPreventivo::preventivo(long long numero) { return VaiAlPreventivo(*a_.testata, numero); }

}  // namespace quotes
