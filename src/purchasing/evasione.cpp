/*
 * Shares out free stock among the open request rows and then fulfils those rows, recording stock,
 * movement and pending delivery row along with each. An allocation is held in two places, as
 * QTA_EVADIB on the request row and within QTA_ASSEG on the article. The order of calls matters:
 * AzzeraAssegnazione clears old allocations, Evadibile hands out new ones, and GeneraRighe ships
 * at most what a row was allotted. Lists of record numbers link these steps, and each walk
 * restores the state of the table it moved. PreparaStampa stands apart and builds temporary sorted
 * and summed tables for the prints.
 */
#include "purchasing/evasione.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <map>
#include <tuple>

#include "common/pendingrow.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/single_user.h"
#include "purchasing/richieste.h"
#include "warehouse/stock.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/intent.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace purchasing {

namespace {

const QString F_NUMERO = QStringLiteral("NUMERO_RI");
const QString F_RIGA = QStringLiteral("N_RIGA_RI");
const QString F_CODICE = QStringLiteral("CODICE_RI");
const QString F_RICHI = QStringLiteral("QTA_RICHI");
const QString F_EVASA = QStringLiteral("QTA_EVASA");
const QString F_EVADIB = QStringLiteral("QTA_EVADIB");

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

// Besides null and closed data sets this refuses one in the middle of an edit, because the work
// below moves the cursor and writes to other records.
bool browsing(const kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

// Field positions of the request table, looked up once per walk.
struct Campi {
    int numero, riga, codice, richi, evasa, evadib;
    explicit Campi(const xbase::Table& t)
        : numero(t.structure().indexOf("NUMERO_RI")),
          riga(t.structure().indexOf("N_RIGA_RI")),
          codice(t.structure().indexOf("CODICE_RI")),
          richi(t.structure().indexOf("QTA_RICHI")),
          evasa(t.structure().indexOf("QTA_EVASA")),
          evadib(t.structure().indexOf("QTA_EVADIB")) {}
    // N_RIGA_RI is left out on purpose of the check: it is used only in etichetta(), which prints
    // nothing for it when the position is -1. The other fields are read without further tests, so
    // callers must check ok() first.
    bool ok() const { return numero >= 0 && codice >= 0 && richi >= 0 && evasa >= 0 && evadib >= 0; }
    // The quantity not yet fulfilled: 10 requested and 4 fulfilled give 6. An allocation in
    // QTA_EVADIB does not lower it, since allotted goods have not left yet.
    Decimal aperta(const xbase::Table& t) const { return t.number(richi) - t.number(evasa); }
};

// The current request row as the user is told of it.
QString etichetta(const xbase::Table& t, const Campi& c) {
    return QStringLiteral("richiesta %1 riga %2 (%3)")
        .arg(t.number(c.numero).toLongLong())
        .arg(c.riga >= 0 ? kit::fromTable(xbase::trimRight(t.text(c.riga))) : QString())
        .arg(kit::fromTable(xbase::trimRight(t.text(c.codice))));
}

// The table of a data set on its raw stored order for a walk; the caller
// saved the data set's state and restores it.
void tuttiIRecord(xbase::Table& t) {
    // Scope and filter both have to go, because a row hidden by either would be missed, for
    // instance keeping an old allocation while clearing.
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
}

struct Articolo {
    QString codice, descri, unita;
    warehouse::Quantities q;
};

// The article of a request row as it is stored now (no lock), the data set
// left as it was; none when the code is no article's.
std::optional<Articolo> leggiArticolo(kit::TDbfDataSet& magazzi, const QString& codice) {
    if (!magazzi.lOpen() || kit::TrimRight(codice).isEmpty()) return std::nullopt;
    // The code is brought into the form of the CODICE field first; an empty key is taken as a code
    // no article can have.
    const QString key = kit::FieldKey(&magazzi, QStringLiteral("CODICE"), codice);
    if (key.isEmpty()) return std::nullopt;
    xbase::Table& t = *magazzi.table();
    const xbase::TableState saved = t.saveState();
    t.clearScope();
    t.clearFilter();
    bool found = false;
    int byCode = 0;
    // Looks for the CODICE order by name, as its position among the orders is not fixed. Without
    // it the article is still found, by a sequential search in stored order.
    for (int n = 1; n <= t.orderCount() && !byCode; ++n)
        if (QString::fromStdString(t.orderName(n)).compare(QStringLiteral("CODICE"), Qt::CaseInsensitive) == 0) byCode = n;
    if (byCode) {
        t.setOrder(byCode);
        found = t.seek(xbase::Value(kit::toTable(key)));
    } else {
        t.setOrder(0);
        found = t.locate(xbase::Expr::compile("CODICE == ?", t.structure(), {xbase::Value(kit::toTable(key))}));
    }
    std::optional<Articolo> a;
    if (found && !t.deleted()) {
        // A field the table lacks reads as zero, or as empty text below, so an article can be
        // returned with some of its figures missing.
        auto number = [&](const char* f) {
            const int i = t.structure().indexOf(f);
            return i < 0 ? Decimal() : t.number(i);
        };
        auto text = [&](const char* f) {
            const int i = t.structure().indexOf(f);
            return i < 0 ? QString() : kit::fromTable(xbase::trimRight(t.text(i)));
        };
        a = Articolo{text("CODICE"), text("DESCRI"), text("U_MIS"),
                     {number("QTA_DISP"), number("QTA_PRENO"), number("QTA_ASSEG"), number("ORDINATO"),
                      number("VALORE"), number("PREZZO_A")}};
    }
    // The values were copied into `a` before this, so moving the cursor back does not affect the
    // result.
    t.restoreState(saved);
    return a;
}

// Stock not yet promised to a request row: 10 available and 3 allocated leave 7. The booked
// quantity, QTA_PRENO, is not deducted.
Decimal libera(const warehouse::Quantities& q) { return q.disp - q.asseg; }

// The share of free stock `f` a row with `aperta` open receives.
Decimal quota(const Decimal& f, const Decimal& aperta) {
    // The smaller of the two, never negative: 5 free with 8 open gives 5, 5 free with 3 open gives
    // 3, and free stock of -2 gives 0.
    if (!(f > Decimal()) || !(aperta > Decimal())) return {};
    return f > aperta ? aperta : f;
}

// The record numbers of the rows `keep` accepts: in the data set's order
// through its filter, or in `ordine` over every stored row.
std::vector<uint32_t> righe(kit::TDbfDataSet& ricmat, std::optional<Ordine> ordine,
                            const std::function<bool(const xbase::Table&, const Campi&)>& keep) {
    std::vector<uint32_t> out;
    if (!ricmat.lOpen()) return out;
    xbase::Table& t = *ricmat.table();
    const Campi c(t);
    if (!c.ok()) return out;
    const xbase::TableState saved = t.saveState();
    // Without an order the walk follows the data set as it stands, with its scope, filter and
    // sequence, so the list matches what the user sees.
    if (!ordine) {
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted() && keep(t, c)) out.push_back(t.recno());
        t.restoreState(saved);
        return out;
    }
    // Sort keys are copied out during the walk, so sorting happens after the table's state is back
    // and needs no further reads.
    struct Chiave {
        long long numero;
        std::string codice;
        uint32_t recno;
    };
    std::vector<Chiave> keys;
    tuttiIRecord(t);
    for (t.goTop(); !t.eof(); t.skip())
        if (!t.deleted() && keep(t, c))
            keys.push_back({t.number(c.numero).toLongLong(), std::string(t.text(c.codice)), t.recno()});
    t.restoreState(saved);
    // The walk ran in record order and the sort is stable, so rows with equal keys stay in that
    // order. Sorted by code, the row stored first is therefore the first to be served from an
    // article's free stock.
    if (*ordine == Ordine::PerCodice)
        std::stable_sort(keys.begin(), keys.end(), [](const Chiave& a, const Chiave& b) { return a.codice < b.codice; });
    else
        std::stable_sort(keys.begin(), keys.end(), [](const Chiave& a, const Chiave& b) { return a.numero < b.numero; });
    out.reserve(keys.size());
    for (const Chiave& k : keys) out.push_back(k.recno);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- the claim and the tables

std::unique_ptr<kit::SingleUserClaim> RiservaEvasione(QWidget* parent) {
    return kit::SingleUserClaim::Take(kFileEvasione, kTitoloEvasione, parent);
}

bool TavoleEvasione::ok() const {
    return browsing(ricmat) && browsing(magazzi) && browsing(movime) && browsing(righeDdt);
}

// owner_ is the QObject parent of both sources and all four data sets, so the raw pointers in
// tavole_ are valid exactly as long as this object and must not be deleted by anyone else.
ArchiviEvasione::ArchiviEvasione(QWidget* alertParent) : owner_(std::make_unique<QObject>()) {
    auto* dati = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
    auto* ddt = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Ddt"));
    tavole_.ricmat = new kit::TDbfDataSet(owner_.get(), dati, QStringLiteral("RICMAT.DBF"));
    tavole_.magazzi = new kit::TDbfDataSet(owner_.get(), dati, QStringLiteral("Magazzi.dbf"));
    tavole_.movime = new kit::TDbfDataSet(owner_.get(), dati, QStringLiteral("MOVIME.DBF"));
    tavole_.righeDdt = new kit::TDbfDataSet(owner_.get(), ddt, QStringLiteral("RigheDdt.dbf"));
    for (kit::TDbfDataSet* ds : {tavole_.ricmat, tavole_.magazzi, tavole_.movime, tavole_.righeDdt}) {
        ds->lKeyExact = true;
        ds->setAlertParent(alertParent);
        // A table that fails to open stops nothing here; the functions below notice it through
        // browsing() or ok().
        kit::OpenOrWarn(ds, alertParent);
    }
    // Gives leggiArticolo() the order it seeks on; without it each article lookup becomes a
    // sequential search.
    if (tavole_.magazzi->lOpen()) tavole_.magazzi->CreateOrder(QStringLiteral("CODICE"));
}

ArchiviEvasione::~ArchiviEvasione() = default;

// ---------------------------------------------------------------- the state of a row

StatoRiga StatoEvasione(const Decimal& richiesta, const Decimal& evasa, const Decimal& evadibile) {
    // With 10 requested and 4 fulfilled, an allocation of 6 leaves nothing and gives Totale, 5
    // leaves 1 and gives Parziale. Without an allocation the row is NonEvadibile, whatever its
    // open quantity.
    if (!(evadibile > Decimal())) return StatoRiga::NonEvadibile;
    return richiesta - evasa - evadibile > Decimal() ? StatoRiga::Parziale : StatoRiga::Totale;
}

kit::RowState ColoreRiga(StatoRiga s) {
    switch (s) {
        case StatoRiga::NonEvadibile: return kit::RowState::Red;
        case StatoRiga::Parziale: return kit::RowState::Blue;
        case StatoRiga::Totale: return kit::RowState::Green;
    }
    return kit::RowState::Normal;
}

QColor ColoreTesto(kit::RowState s) {
    switch (s) {
        case kit::RowState::Green: return QColor(0x1e, 0x7b, 0x34);
        case kit::RowState::Red: return QColor(0xc0, 0x1c, 0x28);
        case kit::RowState::Blue: return QColor(0x1a, 0x5f, 0xb4);
        default: return QColor(Qt::black);
    }
}

QString TestoStato(StatoRiga s) {
    switch (s) {
        case StatoRiga::NonEvadibile: return QStringLiteral("Non evadibile");
        case StatoRiga::Parziale: return QStringLiteral("Evadibile parzialmente");
        case StatoRiga::Totale: return QStringLiteral("Evadibile totalmente");
    }
    return {};
}

std::vector<uint32_t> RigheAperte(kit::TDbfDataSet& ricmat, std::optional<Ordine> ordine) {
    return righe(ricmat, ordine, [](const xbase::Table& t, const Campi& c) { return c.aperta(t) > Decimal(); });
}

// Narrows the open rows to those holding an allocation, so the result is meaningful only after
// Evadibile() has run. Without a number the rows of all requests qualify.
std::vector<uint32_t> RigheEvadibili(kit::TDbfDataSet& ricmat, std::optional<long long> numero,
                                     std::optional<Ordine> ordine) {
    return righe(ricmat, ordine, [numero](const xbase::Table& t, const Campi& c) {
        return c.aperta(t) > Decimal() && t.number(c.evadib) > Decimal() &&
               (!numero || t.number(c.numero).toLongLong() == *numero);
    });
}

// ---------------------------------------------------------------- clearing

RisultatoAzzeramento AzzeraAssegnazione(TavoleEvasione& tv) {
    RisultatoAzzeramento r;
    if (browsing(tv.ricmat)) {
        kit::TDbfDataSet& ricmat = *tv.ricmat;
        xbase::Table& t = *ricmat.table();
        const Campi c(t);
        const kit::DataSetSnapshot saved = ricmat.SaveState();
        tuttiIRecord(t);
        // The rows are listed first and written afterwards, so locking and writing never disturb
        // the walk that finds them.
        std::vector<uint32_t> daAzzerare;
        if (c.ok())
            for (t.goTop(); !t.eof(); t.skip())
                if (!t.deleted() && !t.number(c.evadib).isZero()) daAzzerare.push_back(t.recno());
        for (uint32_t recno : daAzzerare) {
            if (!t.goTo(recno)) continue;
            if (!ricmat.Lock()) {
                ++r.rifiutati;
                continue;
            }
            // Tested again under the lock, because the row may have been cleared between the walk
            // and this point; only a write made here is counted.
            if (!t.number(c.evadib).isZero() && ricmat.Put(F_EVADIB, num(Decimal()))) ++r.righe;
            ricmat.Unlock();
        }
        ricmat.RestoreState(saved);
        if (!daAzzerare.empty()) ricmat.RecordsWritten();
    }
    // Articles are cleared from their own QTA_ASSEG and not from the rows just handled. This also
    // releases an allocation whose share never reached a request row.
    if (browsing(tv.magazzi)) {
        kit::TDbfDataSet& magazzi = *tv.magazzi;
        xbase::Table& t = *magazzi.table();
        const int codice = t.structure().indexOf("CODICE");
        const int asseg = t.structure().indexOf("QTA_ASSEG");
        QStringList codici;
        const kit::DataSetSnapshot saved = magazzi.SaveState();
        tuttiIRecord(t);
        if (codice >= 0 && asseg >= 0)
            for (t.goTop(); !t.eof(); t.skip())
                if (!t.deleted() && !t.number(asseg).isZero())
                    codici << kit::fromTable(xbase::trimRight(t.text(codice)));
        magazzi.RestoreState(saved);
        for (const QString& k : codici) {
            const warehouse::StockResult s =
                warehouse::ChangeStock(magazzi, nullptr, warehouse::StockMove::AllocationReleased(k));
            // An outcome that is neither Done nor a failure is counted in neither total.
            if (s.status == warehouse::StockStatus::Done)
                ++r.articoli;
            else if (!s)
                ++r.rifiutati;
        }
    }
    return r;
}

// ---------------------------------------------------------------- the allocation

namespace {

// The rows of one article, in the order they are served.
struct Gruppo {
    QString codice;
    std::vector<uint32_t> righe;
};

// Groups the rows by article, with articles in order of first appearance and rows in the order of
// the list: codes A, B, A give A with rows 1 and 3, then B with row 2. That order decides who is
// served first when stock runs short.
std::vector<Gruppo> perArticolo(xbase::Table& t, const Campi& c, const std::vector<uint32_t>& righe) {
    std::vector<Gruppo> gruppi;
    std::map<std::string, size_t> indice;
    for (uint32_t recno : righe) {
        if (!t.goTo(recno) || t.deleted()) continue;
        const std::string code(t.text(c.codice));
        // gruppi.size() is the index the group will have if the code is new, so the map entry is
        // right before the group itself is pushed.
        auto [it, nuovo] = indice.try_emplace(code, gruppi.size());
        if (nuovo) gruppi.push_back({kit::fromTable(xbase::trimRight(code)), {}});
        gruppi[it->second].righe.push_back(recno);
    }
    return gruppi;
}

}  // namespace

// Expects earlier allocations to have been cleared, as ApriEvasione does. A share is worked out
// from the row's whole open quantity, without regard to a QTA_EVADIB it already holds, and then
// replaces that value.
RisultatoAssegnazione Evadibile(TavoleEvasione& tv, const std::vector<uint32_t>& righe,
                                const std::function<void(int)>& avanzamento) {
    RisultatoAssegnazione r;
    if (!browsing(tv.ricmat) || !browsing(tv.magazzi)) return r;
    kit::TDbfDataSet& ricmat = *tv.ricmat;
    kit::TDbfDataSet& magazzi = *tv.magazzi;
    xbase::Table& t = *ricmat.table();
    const Campi c(t);
    if (!c.ok()) return r;
    const kit::DataSetSnapshot saved = ricmat.SaveState();
    tuttiIRecord(t);
    int fatte = 0;
    // Each article once: its shares computed from its free stock, their sum
    // allocated on it (checked again under its lock), then written on its rows.
    for (const Gruppo& g : perArticolo(t, c, righe)) {
        std::vector<Decimal> quote(g.righe.size());
        bool allocato = false;
        // The article is read without a lock, so its stock can change before the allocation. Each
        // attempt reads it again and recomputes all shares; after three failed checks the group's
        // rows are reported as not assigned.
        for (int tentativo = 0; tentativo < 3 && !allocato; ++tentativo) {
            const std::optional<Articolo> a = leggiArticolo(magazzi, g.codice);
            Decimal libero = a ? libera(a->q) : Decimal();
            Decimal totale;
            for (size_t i = 0; i < g.righe.size(); ++i) {
                t.goTo(g.righe[i]);
                // Each row takes what the earlier ones left. With 10 free and rows open for 6, 3
                // and 4, the shares are 6, 3 and 1 and the total is 10. An unknown article counts
                // as having nothing free.
                quote[i] = quota(libero, c.aperta(t));
                libero = libero - quote[i];
                totale = totale + quote[i];
            }
            // Nothing to allocate is still a success: the loop below must run as normal to reset a
            // leftover QTA_EVADIB to zero, and the rows are not reported as failures.
            if (totale.isZero()) {
                allocato = true;
                break;
            }
            warehouse::HeldRow held;
            held.check = [&](const warehouse::Quantities& stored) { return !(totale > libera(stored)); };
            const warehouse::StockResult s =
                warehouse::ChangeStock(magazzi, nullptr, warehouse::StockMove::StockAllocated(g.codice, totale), held);
            if (s.status == warehouse::StockStatus::CheckFailed) continue;  // the stock moved meanwhile: again
            // Only a failed check is worth another attempt; any other outcome ends the loop.
            allocato = s.status == warehouse::StockStatus::Done;
            break;
        }
        for (size_t i = 0; i < g.righe.size(); ++i) {
            // Progress counts rows handled, including those skipped or refused, so it reaches the
            // number of rows found when grouping.
            if (avanzamento) avanzamento(++fatte);
            t.goTo(g.righe[i]);
            if (!allocato) {
                r.nonAssegnate << etichetta(t, c);
                continue;
            }
            const Decimal& q = quote[i];
            if (q.isZero() && t.number(c.evadib).isZero()) continue;
            // A share not written on its row stays on the article until the
            // next clearing: it is never handed out twice.
            if (!ricmat.Lock()) {
                r.nonAssegnate << etichetta(t, c);
                continue;
            }
            // A zero share is written to replace an old value but does not count as assigned, so
            // lEvadib is true only if some row really received goods.
            if (!t.deleted() && ricmat.Put(F_EVADIB, num(q)) && q > Decimal()) {
                r.lEvadib = true;
                ++r.assegnate;
            }
            ricmat.Unlock();
        }
    }
    ricmat.RestoreState(saved);
    ricmat.RecordsWritten();
    if (!r.nonAssegnate.isEmpty())
        kit::MSGALERT(QStringLiteral("Nessuna quantità è stata assegnata a %1: le righe restano non evadibili.")
                          .arg(r.nonAssegnate.join(QStringLiteral(", "))),
                      QStringLiteral("Righe non assegnate"), ricmat.alertParent());
    return r;
}

RisultatoAssegnazione ApriEvasione(TavoleEvasione& tv) {
    // Clearing comes first because allocated quantities are deducted from the free stock;
    // otherwise the previous shares would reduce what can be handed out now.
    AzzeraAssegnazione(tv);
    if (!tv.ricmat) return {};
    return Evadibile(tv, RigheAperte(*tv.ricmat, Ordine::PerCodice));
}

// ---------------------------------------------------------------- the fulfilment

namespace {

// One request row, `recno`, fulfilled with `quantita` or its whole allocation.
bool evadiRiga(TavoleEvasione& tv, const Campi& c, uint32_t recno, Destinazione d,
               const std::optional<Decimal>& quantita) {
    kit::TDbfDataSet& ricmat = *tv.ricmat;
    xbase::Table& t = *ricmat.table();
    if (!t.goTo(recno) || t.deleted()) return false;
    if (!ricmat.Lock()) return false;  // told by the table layer
    // Read again under the lock.
    if (t.deleted()) {
        ricmat.Unlock();
        return false;
    }
    const Decimal evasa = t.number(c.evasa);
    const Decimal evadib = t.number(c.evadib);
    const Decimal q = quantita.value_or(evadib);
    // The quantity must be positive and exceed neither the row's allocation nor its open quantity.
    // With 5 allocated and 6 open, 5 passes and 5.5 is refused.
    if (!(q > Decimal()) || q > evadib || q > c.aperta(t)) {
        ricmat.Unlock();
        return false;
    }
    const QString codice = ricmat.Text(F_CODICE);
    const std::optional<Articolo> a = leggiArticolo(*tv.magazzi, codice);
    if (!a) {
        ricmat.Unlock();
        return false;
    }
    common::RigaPendente riga;
    riga.cliente = ricmat.Num(QStringLiteral("CLIENTE_CO")).toLongLong();
    riga.fatturare = d == Destinazione::Fattura;
    riga.codice = a->codice;
    riga.descrizione = a->descri;
    riga.unita = a->unita;
    riga.quantita = q;
    riga.prezzo = ricmat.Num(QStringLiteral("PREZZO_RI"));
    riga.commessa = ricmat.Num(QStringLiteral("N_COMM_RI")).toLongLong();
    // Only prepares the pending delivery row; it is appended in held.write, together with the
    // stock change. Each exit from here on must release the row lock taken above.
    const std::optional<xbase::Record> pendente = common::RecordRigaPendente(tv.righeDdt, riga);
    if (!pendente) {  // told
        ricmat.Unlock();
        return false;
    }
    warehouse::HeldRow held;
    held.rows = &ricmat;
    // The article's allocation is compared again with its stored figures, because the copy in `a`
    // was read without a lock.
    held.check = [&](const warehouse::Quantities& stored) { return !(q > stored.asseg); };
    // Moves q from allocated to fulfilled within the stock change, so a refused change leaves
    // neither a pending row nor altered quantities. With 4 fulfilled, 5 allocated and q = 3, the
    // row ends with 7 and 2.
    held.write = [&](xbase::Intent& change, const warehouse::Quantities&) {
        change.append(*tv.righeDdt->table(), *pendente);
        return ricmat.Put(F_EVASA, num(evasa + q)) && ricmat.Put(F_EVADIB, num(evadib - q));
    };
    const warehouse::StockResult s = warehouse::ChangeStock(
        *tv.magazzi, tv.movime,
        warehouse::StockMove::RequestRowFulfilled(codice, q, ricmat.Text(QStringLiteral("CLIENTE_RI")),
                                                  ricmat.Num(F_NUMERO).toLongLong()),
        held);
    // Released before the status is examined, so success and failure both leave the row unlocked.
    ricmat.Unlock();
    if (s.status != warehouse::StockStatus::Done) return false;
    tv.righeDdt->RecordsWritten();
    return true;
}

}  // namespace

// Fulfils the rows one by one, and a failure does not stop the rest. A given `quantita` applies to
// each row in the list and is not a total to divide; without it each row ships its whole
// allocation.
RisultatoEvasione GeneraRighe(TavoleEvasione& tv, const std::vector<uint32_t>& righe, Destinazione d,
                              std::optional<Decimal> quantita) {
    RisultatoEvasione r;
    if (!tv.ok()) {
        kit::MSGALERT(QStringLiteral("Archivi dell'evasione non disponibili: nessuna riga è stata evasa"), {},
                      tv.ricmat ? tv.ricmat->alertParent() : nullptr);
        return r;
    }
    kit::TDbfDataSet& ricmat = *tv.ricmat;
    xbase::Table& t = *ricmat.table();
    const Campi c(t);
    if (!c.ok()) return r;
    const kit::DataSetSnapshot saved = ricmat.SaveState();
    tuttiIRecord(t);
    for (uint32_t recno : righe) {
        if (evadiRiga(tv, c, recno, d, quantita)) {
            ++r.evase;
        } else if (t.goTo(recno)) {
            // evadiRiga() may have stopped anywhere, so the cursor is placed on the row again
            // before its label is read. A record that cannot be reached gets no mention.
            r.nonEvase << etichetta(t, c);
        }
    }
    ricmat.RestoreState(saved);
    ricmat.RecordsWritten();
    if (!r.nonEvase.isEmpty())
        kit::MSGALERT(QStringLiteral("Non sono state evase, e nulla è stato scritto per esse: %1. "
                                     "Le altre righe sono state evase.")
                          .arg(r.nonEvase.join(QStringLiteral(", "))),
                      QStringLiteral("Righe non evase"), ricmat.alertParent());
    return r;
}

RisultatoEvasione EvadiRichiesta(TavoleEvasione& tv, long long numero, Destinazione d) {
    if (!tv.ricmat) return {};
    return GeneraRighe(tv, RigheEvadibili(*tv.ricmat, numero, Ordine::PerRichiesta), d);
}

RisultatoEvasione EvadiTuttoIlDisponibile(TavoleEvasione& tv, Destinazione d) {
    if (!tv.ricmat) return {};
    ApriEvasione(tv);
    // The list has to be built after ApriEvasione(), since it selects rows by the QTA_EVADIB
    // values just written.
    return GeneraRighe(tv, RigheEvadibili(*tv.ricmat, std::nullopt, Ordine::PerRichiesta), d);
}

// ---------------------------------------------------------------- the grouped prints

namespace {

QString tavolaDiLavoro(const QString& nome) {
    // Twelve hexadecimal digits of a fresh UUID keep two prints running at once from using the
    // same file.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    return QDir(CartellaRichieste()).filePath(QStringLiteral("%1-%2.DBF").arg(nome, id));
}

}  // namespace

// Covers all open rows, whatever filter the data set has. On failure both names come back empty;
// on success the files belong to the caller, who removes them with RimuoviTavoleStampa().
TavoleStampa PreparaStampa(kit::TDbfDataSet& ricmat, Raggruppamento g, QWidget* parent) {
    TavoleStampa out;
    if (!ricmat.lOpen()) return out;
    xbase::Table& t = *ricmat.table();
    const Campi c(t);
    if (!c.ok()) return out;
    const TavoleStampa tavole{tavolaDiLavoro(QStringLiteral("RichOrd1")), tavolaDiLavoro(QStringLiteral("RichSum1"))};
    const std::string ord = QFile::encodeName(tavole.richOrd).toStdString();
    const std::string sum = QFile::encodeName(tavole.richSum).toStdString();
    const xbase::TableState saved = t.saveState();
    try {
        QDir().mkpath(CartellaRichieste());
        tuttiIRecord(t);
        const std::vector<std::string> keys = g == Raggruppamento::PerCodice
                                                  ? std::vector<std::string>{"CODICE_RI"}
                                                  : std::vector<std::string>{"NUMERO_RI", "CODICE_RI"};
        // The sort puts rows with equal keys next to each other, which the totals below rely on:
        // they compare each row only with the run before it.
        t.sortTo(ord, keys, "QTA_RICHI - QTA_EVASA > 0");
        t.restoreState(saved);

        // One total per run of equal keys: the article, or the request and
        // the article together, so that one article of two requests in a
        // row is not summed across them.
        auto src = xbase::Table::open(ord, {false, true});
        // Copying the sorted table and emptying the copy yields a totals table with the same
        // fields.
        xbase::Table::copyFile(ord, sum);
        auto dst = xbase::Table::open(sum, {false, false});
        dst->zap();
        const Campi k(*src);
        std::optional<xbase::Record> run;
        std::tuple<long long, std::string> runKey;
        auto flush = [&] {
            if (run) dst->append(*run);
        };
        for (src->goTop(); !src->eof(); src->skip()) {
            // Grouped by article, the number is a constant 0 and the code alone decides. For
            // request 1 with 5 and 2 of an article and request 2 with 4 of it, grouping by request
            // gives 7 and 4, grouping by article gives 11.
            const std::tuple<long long, std::string> key{
                g == Raggruppamento::PerRichiesta ? src->number(k.numero).toLongLong() : 0,
                std::string(src->text(k.codice))};
            if (run && key == runKey) {
                // Only these three quantities are summed; the other fields keep the values of the
                // run's first row.
                for (const char* f : {"QTA_RICHI", "QTA_EVADIB", "QTA_EVASA"})
                    run->set(f, xbase::Value(run->get(f).number() + src->get(f).number()));
                continue;
            }
            flush();
            run = src->blankRecord();
            for (int i = 0; i < src->structure().count(); ++i) run->set(i, src->get(i));
            runKey = key;
        }
        // The last run is not followed by a change of key, so it is written here. With no rows
        // `run` is empty and nothing is appended.
        flush();
    } catch (const xbase::Error& e) {
        // The error may have come before the restore in the try block, so the state is put back
        // here as well.
        t.restoreState(saved);
        RimuoviTavoleStampa(tavole);
        kit::MSGALERT(QStringLiteral("Impossibile preparare la stampa delle richieste: %1")
                          .arg(kit::fromTable(e.what())),
                      {}, parent);
        return out;
    }
    return tavole;
}

void RimuoviTavoleStampa(const TavoleStampa& t) {
    for (const QString& f : {t.richOrd, t.richSum}) {
        // Allows the empty names of a failed preparation to be passed in.
        if (f.isEmpty()) continue;
        QFile::remove(f);
        QString memo = f;
        // Drops the four characters of ".DBF" to name the memo file that may accompany the table;
        // removing one that does not exist does nothing.
        memo.chop(4);
        QFile::remove(memo + QStringLiteral(".DBT"));
    }
}

}  // namespace purchasing
