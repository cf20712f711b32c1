/*
 * Writes, checks and deletes the attendance days of an employee and works out the totals that
 * follow from them. PerOgniGiorno is the common walk over one employee's records; the duplicate
 * test, the hours balance and the period deletion are built on it. ConfermaGiorno stores the day
 * being edited and InserisciPeriodo appends a run of days. Both write while holding the employee's
 * lock, so that the test for an existing day and the append can't be split by another station
 * doing the same.
 */
#include "staff/presenze.h"

#include <vector>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace staff {

namespace {

const QString kCodDipend = QStringLiteral("COD_DIPEND");
const QString kGiorno = QStringLiteral("GIORNO");
const Decimal kOtto(8);

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

Decimal somma(const QStringList& fields, const LeggiCampo& campo) {
    Decimal s;
    for (const QString& f : fields) s += campo(f);
    return s;
}

// The order of the table on COD_DIPEND, 0 when it has none.
int ordineDipendente(const xbase::Table& t) {
    for (int i = 1; i <= t.orderCount(); ++i)
        if (QString::fromStdString(t.orderName(i)).compare(kCodDipend, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

xbase::Value testo(const QString& s) { return xbase::Value(kit::toTable(s)); }

// The fields every new day takes: the employee and the day.
xbase::Record nuovoGiorno(const xbase::Table& t, const Dipendente& d, const QDate& giorno) {
    xbase::Record r = t.blankRecord();
    r.set("COD_DIPEND", testo(d.codFisc));
    r.set("NOM_DIPEND", testo(d.nominativo));
    r.set("GIORNO", xbase::Value(kit::toXDate(giorno)));
    return r;
}

const char* const kCampiFerie[3] = {"ORE_FERIE", "ORE_ROL", "ORE_EXFEST"};
const char* const kCampiLavoro[2] = {"ORE_LAV1", "ORE_LAV2"};
const char* const kCampiStraordinario[3] = {"ORE_STRAO1", "ORE_STRAO2", "ORE_STRAO3"};

// The day of an entry, with the employee's rates (read under its lock) for a work period.
xbase::Record giornoDelPeriodo(const xbase::Table& t, const Dipendente& d, const QDate& giorno, const Periodo& p,
                               const kit::TDbfDataSet& dipend) {
    xbase::Record r = nuovoGiorno(t, d, giorno);
    switch (p.voce) {
    case VocePeriodo::Ferie:
        r.set("TIPO_ASSEN", testo(QStringLiteral("Ferie")));
        // The hours go to the field whose index equals tipoFerie and zero to the other two, so the
        // choice is stored by position in kCampiFerie. The work and overtime fields below follow
        // the same pattern.
        for (int i = 0; i < 3; ++i) r.set(kCampiFerie[i], i == p.tipoFerie ? p.oreGiorno : Decimal());
        r.set("ATTIVITA", testo(QStringLiteral("FERIE")));
        break;
    case VocePeriodo::Permesso:
        r.set("TIPO_ASSEN",
              testo(p.retribuito ? QStringLiteral("Permesso retribuito") : QStringLiteral("Permesso non retribuito")));
        r.set("ORE_PERM1", p.retribuito ? p.oreGiorno : Decimal());
        r.set("ORE_PERM2", p.retribuito ? Decimal() : p.oreGiorno);
        r.set("ATTIVITA", testo(QStringLiteral("PERMESSO")));
        break;
    case VocePeriodo::Malattia:
        r.set("TIPO_ASSEN", testo(QStringLiteral("Malattia")));
        r.set("ORE_MALAT", p.oreGiorno);
        r.set("ATTIVITA", testo(QStringLiteral("MALATTIA")));
        break;
    case VocePeriodo::Lavoro:
        r.set("COMMESSA", xbase::Value(p.commessa));
        r.set("ORE_VIAGGI", p.oreViaggio);
        for (int i = 0; i < 2; ++i) r.set(kCampiLavoro[i], i == p.tipoLavoro ? p.oreLavoro : Decimal());
        for (int i = 0; i < 3; ++i)
            r.set(kCampiStraordinario[i], i == p.tipoStraordinario ? p.oreStraordinario : Decimal());
        r.set("SPESA_VITT", p.vitto);
        r.set("SPESA_ALLO", p.alloggio);
        r.set("SPESA_TRAS", p.trasferta);
        r.set("SPESA_EXTR", p.extra);
        // The rate is copied into the day where its hours are above zero, else it is zero. The day
        // holds its own copy, so a later change to the employee's rates doesn't reach it by
        // itself.
        for (const Tariffa& tr : kTariffe) {
            const bool ore = r.get(tr.ore).number() > Decimal();
            r.set(tr.giorno, ore ? dipend.Num(QString::fromLatin1(tr.dipendente)) : Decimal());
        }
        break;
    }
    return r;
}

}  // namespace

Somme SommeGiorno(const LeggiCampo& campo) {
    Somme s;
    s.w = somma(kOreLavoro, campo);
    s.p = somma(kOrePermesso, campo);
    s.f = somma(kOreFerie, campo);
    s.m = somma(kOreMalattia, campo);
    s.r = somma(kRimborsi, campo);
    return s;
}

Somme SommeGiorno(const kit::TDbfDataSet& presenze) {
    return SommeGiorno([&](const QString& f) { return presenze.Num(f); });
}

// A total must be exactly 8 to count: 7.5 or 8.5 gives an empty text. If more than one total is 8
// the last test wins, so FERIE beats MALATTIA, which beats PERMESSO.
QString AttivitaAutomatica(const Somme& s) {
    QString a;
    if (s.p == kOtto) a = QStringLiteral("PERMESSO");
    if (s.m == kOtto) a = QStringLiteral("MALATTIA");
    if (s.f == kOtto) a = QStringLiteral("FERIE");
    return a;
}

bool AvvisoRimborso(const Somme& s) { return !AttivitaAutomatica(s).isEmpty() && s.r > Decimal(); }

Dipendente DipendenteCorrente(const kit::TDbfDataSet& dipend) {
    return {dipend.Text(QStringLiteral("COD_FISC")).trimmed(),
            dipend.Text(QStringLiteral("COGNOME")).trimmed() + QLatin1Char(' ') +
                dipend.Text(QStringLiteral("NOME")).trimmed()};
}

// --- holidays

Festivi Festivi::Leggi(kit::TDbfDataSet* festivita) {
    Festivi f;
    if (!festivita || !festivita->lOpen()) return f;
    const kit::DataSetSnapshot s = festivita->SaveState();
    for (festivita->GoTop(); !festivita->Eof(); festivita->Skip()) {
        const QDate d = festivita->Date(kGiorno);
        // The year is dropped: a 25 December entered with one year counts as a holiday in the
        // others too.
        if (d.isValid()) f.aggiungi(d.month(), d.day(), festivita->Text(QStringLiteral("DESCRI")));
    }
    festivita->RestoreState(s);
    return f;
}

void Festivi::aggiungi(int mese, int giorno, const QString& descri) { voci_.append({mese, giorno, descri}); }

bool Festivi::contiene(const QDate& d) const {
    for (const Voce& v : voci_)
        if (v.mese == d.month() && v.giorno == d.day()) return true;
    return false;
}

// A day the year lacks is skipped, as 29 February in 2023; when two records fall on one date, the
// first description is kept.
QMap<QDate, QString> Festivi::anno(int anno) const {
    QMap<QDate, QString> out;
    for (const Voce& v : voci_) {
        const QDate d(anno, v.mese, v.giorno);
        if (d.isValid() && !out.contains(d)) out.insert(d, v.descri);
    }
    return out;
}

// --- the days of one employee

QString TestoGiornoPresente(const QString& nominativo, const QDate& d) {
    return QStringLiteral("Dipendente: ") + nominativo + QLatin1Char('\n') + kit::FormatDate(d) +
           QStringLiteral(" già presente");
}

// Calls fn with the table standing on each undeleted record of the employee, then puts the table's
// saved state back. fn must leave the table where it stands, since the loop skips on from there.
// An empty key visits nothing.
void PerOgniGiorno(xbase::Table& t, const QString& codFisc, const std::function<void(xbase::Table&)>& fn) {
    const std::string key = kit::toTable(kit::FieldKey(&t, kCodDipend, codFisc));
    if (key.empty()) return;
    const xbase::TableState saved = t.saveState();
    t.refresh();
    t.clearFilter();
    t.setShowDeleted(false);
    // With an order on COD_DIPEND the scope limits the walk to the key; without one the table is
    // read in record order and the code compared row by row, so the walk doesn't depend on an
    // index.
    if (const int order = ordineDipendente(t)) {
        t.setOrder(order);
        t.setScope(xbase::Value(key));
        for (t.goTop(); !t.eof(); t.skip()) fn(t);
    } else {
        t.clearScope();
        t.setOrder(0);
        const int field = t.structure().indexOf("COD_DIPEND");
        for (t.goTop(); !t.eof(); t.skip())
            if (t.text(field) == key) fn(t);
    }
    t.restoreState(saved);
}

bool GiornoPresente(xbase::Table& presenze, const QString& codFisc, const QDate& giorno) {
    const xbase::Date g = kit::toXDate(giorno);
    const int field = presenze.structure().indexOf("GIORNO");
    bool trovato = false;
    PerOgniGiorno(presenze, codFisc, [&](xbase::Table& t) { trovato = trovato || t.date(field) == g; });
    return trovato;
}

// --- "Conferma"

EsitoConferma ConfermaGiorno(kit::TDbfDataSet& presenze, kit::TDbfDataSet& dipend, const QDate& giorno,
                             long long commessa, QWidget* parent) {
    EsitoConferma esito;
    const kit::DataSetState stato = presenze.state();
    if (stato != kit::DataSetState::Edit && stato != kit::DataSetState::Insert) return esito;
    const Dipendente d = DipendenteCorrente(dipend);

    presenze.Put(kCodDipend, d.codFisc);
    presenze.Put(QStringLiteral("NOM_DIPEND"), d.nominativo);
    presenze.Put(kGiorno, giorno);
    presenze.Put(QStringLiteral("COMMESSA"), num(Decimal(commessa)));
    esito.somme = SommeGiorno(presenze);
    const QString attivita = AttivitaAutomatica(esito.somme);
    if (!attivita.isEmpty()) {
        presenze.Put(QStringLiteral("ATTIVITA"), attivita);
        // A full day of absence carries no COMMESSA, so the number put above is overwritten with
        // zero.
        presenze.Put(QStringLiteral("COMMESSA"), num(Decimal()));
    }
    if (AvvisoRimborso(esito.somme)) kit::MSGINFO(kAvvisoRimborso, {}, parent);

    // Under the employee's lock: its rates as they are now, and for a new
    // day the test that nobody entered it meanwhile, up to the append.
    if (!dipend.Lock()) {
        esito.stato = StatoConferma::Bloccato;
        return esito;
    }
    // An edited day is already in the table and would find itself, so the test is made for Insert
    // alone.
    if (stato == kit::DataSetState::Insert && GiornoPresente(*presenze.table(), d.codFisc, giorno)) {
        // Released before the message, so that the lock isn't held while the user reads it. The
        // data set stays in Insert with the values entered.
        dipend.Unlock();
        kit::MSGALERT(TestoGiornoPresente(d.nominativo, giorno), {}, parent);
        esito.stato = StatoConferma::GiornoPresente;
        return esito;
    }
    // Put on each confirmation: an edited day takes the employee's present rates, and one whose
    // hours went back to zero loses its rate.
    for (const Tariffa& t : kTariffe) {
        const bool ore = presenze.Num(QString::fromLatin1(t.ore)) > Decimal();
        presenze.Put(QString::fromLatin1(t.giorno), num(ore ? dipend.Num(QString::fromLatin1(t.dipendente)) : Decimal()));
    }
    const bool scritto = presenze.Update();
    // Held until Update has returned, as another station could otherwise pass the duplicate test
    // before this day is stored.
    dipend.Unlock();
    esito.stato = scritto ? StatoConferma::Confermato : StatoConferma::Bloccato;
    return esito;
}

bool CancellaGiorno(kit::TDbfDataSet& presenze) { return presenze.Delete(); }

// Recomputes the balance from the employee's days instead of adjusting the stored one, so
// corrected and deleted days are accounted for. MONTE_OREP 2 on one day and MONTE_OREA 0.5 on
// another give 1.5. No value comes back when there is no table or when the lock or the write is
// refused.
std::optional<Decimal> AggiornaMonteOre(kit::TDbfDataSet& presenze, kit::TDbfDataSet& dipend) {
    if (!presenze.table()) return std::nullopt;
    const QString cod = DipendenteCorrente(dipend).codFisc;
    xbase::Table& t = *presenze.table();
    const int versate = t.structure().indexOf("MONTE_OREP");
    const int prese = t.structure().indexOf("MONTE_OREA");
    Decimal saldo;
    PerOgniGiorno(t, cod, [&](xbase::Table& g) { saldo += g.number(versate) - g.number(prese); });
    if (!dipend.Lock()) return std::nullopt;
    const bool ok = dipend.Put(QStringLiteral("MONTE_ORE"), num(saldo));
    dipend.Unlock();
    if (!ok) return std::nullopt;
    return saldo;
}

// --- periods

bool GiornoDelPeriodo(const Periodo& p, const QDate& d, const Festivi& festivi) {
    const int dow = d.dayOfWeek();
    const bool feriale = dow <= 5;
    switch (p.voce) {
    case VocePeriodo::Ferie:
    case VocePeriodo::Permesso:
        return feriale && !festivi.contiene(d);
    case VocePeriodo::Malattia:
        // Holidays aren't looked at here: for Wednesday 25 December 2024 sickness is written,
        // while leave skips the day if it is listed as a holiday.
        return feriale;
    case VocePeriodo::Lavoro: {
        const bool giorno = feriale || (dow == 6 && !p.esclusiSabati) || (dow == 7 && !p.escluseDomeniche);
        // The holiday test comes on top of the weekday one: with esclusiFestivi set, a holiday on
        // a Saturday is left out even when Saturdays are let in.
        return giorno && !(p.esclusiFestivi && festivi.contiene(d));
    }
    }
    return false;
}

// An empty text means no objection, which is also the answer for an invalid date. Start and end
// may be the same day, and 31 December of the start's year is the latest end accepted.
QString ControllaFinePeriodo(const QDate& inizio, const QDate& fine) {
    if (!inizio.isValid() || !fine.isValid()) return {};
    if (fine < inizio) return QStringLiteral("La data di fine periodo non può essere inferiore alla data inizio periodo");
    if (fine > QDate(inizio.year(), 12, 31))
        return QStringLiteral("La data di fine periodo non può essere superiore a 31/12/") +
               QString::number(inizio.year());
    return {};
}

// Each day, both ends included, is handled on its own and under its own lock. A refused day is
// counted and the loop goes on, so a period can be written in part; running it again reports the
// days present and tries the missing ones. An end before the start writes nothing.
EsitoPeriodo InserisciPeriodo(kit::TDbfDataSet& presenze, kit::TDbfDataSet& dipend, const Periodo& p,
                              const QDate& inizio, const QDate& fine, const Festivi& festivi, QWidget* parent) {
    EsitoPeriodo esito;
    xbase::Table* t = presenze.table();
    if (!t || presenze.state() != kit::DataSetState::Browse || !inizio.isValid() || !fine.isValid()) return esito;
    const Dipendente d = DipendenteCorrente(dipend);
    for (QDate g = inizio; g <= fine; g = g.addDays(1)) {
        // Comes before the weekday test, so a day already present is reported even where this
        // entry would skip it, such as a Sunday in a period of leave.
        if (GiornoPresente(*t, d.codFisc, g)) {
            esito.presenti << g;
            kit::MSGALERT(TestoGiornoPresente(d.nominativo, g), {}, parent);
            continue;
        }
        if (!GiornoDelPeriodo(p, g, festivi)) continue;
        if (!dipend.Lock()) {
            ++esito.rifiutati;
            continue;
        }
        // Entered elsewhere since the test above: the test again, under the lock.
        if (GiornoPresente(*t, d.codFisc, g)) {
            dipend.Unlock();
            esito.presenti << g;
            kit::MSGALERT(TestoGiornoPresente(d.nominativo, g), {}, parent);
            continue;
        }
        // giornoDelPeriodo reads the rates from dipend, so it has to run before Unlock, like the
        // append itself. A record number of 0 counts as a refusal.
        const uint32_t n = presenze.AppendRecord(giornoDelPeriodo(*t, d, g, p, dipend));
        dipend.Unlock();
        if (n)
            ++esito.scritti;
        else
            ++esito.rifiutati;
    }
    return esito;
}

QString MessaggioPeriodo(VocePeriodo v) {
    switch (v) {
    case VocePeriodo::Ferie: return QStringLiteral("Periodo di ferie inserito con successo");
    case VocePeriodo::Permesso: return QStringLiteral("Periodo di permesso inserito con successo");
    case VocePeriodo::Malattia: return QStringLiteral("Periodo di malattia inserito con successo");
    case VocePeriodo::Lavoro: return QStringLiteral("Periodo di lavoro inserito con successo");
    }
    return {};
}

int CancellaPeriodo(kit::TDbfDataSet& presenze, const QString& codFisc, const QDate& inizio, const QDate& fine) {
    xbase::Table* t = presenze.table();
    if (!t || presenze.state() != kit::DataSetState::Browse) return 0;
    const int field = t->structure().indexOf("GIORNO");
    const xbase::Date da = kit::toXDate(inizio), a = kit::toXDate(fine);
    // The record numbers are gathered first and the rows deleted afterwards, so that deleting
    // doesn't disturb the walk.
    std::vector<uint32_t> giorni;
    PerOgniGiorno(*t, codFisc, [&](xbase::Table& g) {
        const xbase::Date d = g.date(field);
        if (!(d < da) && !(a < d)) giorni.push_back(g.recno());
    });
    int cancellati = 0;
    const kit::DataSetSnapshot s = presenze.SaveState();
    for (uint32_t r : giorni) {
        presenze.GoTo(r);
        // A row deleted since it was gathered, for instance by another station, is passed over and
        // not counted.
        if (presenze.table()->deleted()) continue;
        if (presenze.Delete()) ++cancellati;
    }
    presenze.RestoreState(s);
    presenze.Refresh();
    return cancellati;
}

}  // namespace staff
