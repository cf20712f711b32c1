/*
 * Selects attendance days, turns them into items of the year planner and prints them as a sheet.
 * FiltroPresenze turns a Selezione into a filter on the attendance data set. The filter stays set
 * afterwards, so CostruisciAnno and OrganizzaDati, which walk the same table, work on the selected
 * days. StampaFoglio chains the steps: filter, sort into a work table, print, delete the work
 * table. The first day, last day and day count also go into process-wide values for the print
 * template.
 */
#include "staff/riepilogo.h"

#include <QDir>
#include <QWidget>
#include <QFile>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "report/report.h"
#include "xbase/engine.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace staff {

namespace {

QString numero(const Decimal& d) { return QString::fromStdString(d.normalized().toString()); }

}  // namespace

void DichiaraValoriFoglio() {
    // Values already present are kept, so a second call does not wipe the dates and count of an
    // earlier selection.
    for (const QString& v : {kCDataInizio, kCDataFine})
        if (!kit::ProcessValues::has(v)) kit::ProcessValues::set(v, QString());
    if (!kit::ProcessValues::has(kNQuanti)) kit::ProcessValues::set(kNQuanti, 0);
}

// One kind of hours alone names the day, and a mixture falls through to the last line. With w = 8
// and the rest zero the day is "Presente"; with w = 4 and p = 4 the first two tests fail on their
// sums and the result is "Misto".
std::optional<VoceGiorno> ClassificaGiorno(const Somme& s) {
    const Decimal zero;
    if (s.totale() <= zero) return std::nullopt;
    if (s.w > zero && s.p + s.f + s.m == zero) return VoceGiorno{QStringLiteral("Presente"), QColor(0, 255, 0)};
    if (s.p > zero && s.w + s.f + s.m == zero) return VoceGiorno{QStringLiteral("Permesso"), QColor(192, 192, 192)};
    if (s.f > zero && s.w + s.p + s.m == zero) return VoceGiorno{QStringLiteral("Ferie"), QColor(255, 255, 0)};
    if (s.m > zero && s.w + s.p + s.f == zero) return VoceGiorno{QStringLiteral("Malattia"), QColor(221, 255, 255)};
    return VoceGiorno{QStringLiteral("Misto"), QColor(223, 223, 0)};
}

QList<VocePlanner> CostruisciAnno(kit::TDbfDataSet& presenze, const Festivi& festivi, int anno) {
    QList<VocePlanner> voci;
    const QMap<QDate, QString> feste = festivi.anno(anno);
    for (auto it = feste.begin(); it != feste.end(); ++it) voci.append({it.key(), it.value(), kColoreFestivo, true});
    xbase::Table* t = presenze.table();
    if (!t) return voci;
    // Straight through the table, by field index: the planner reads every
    // selected day of the year.
    std::vector<int> campi[5];
    // The groups stand in the order in which their sums are handed to Somme below, so the two
    // places must change together.
    const QStringList* gruppi[5] = {&kOreLavoro, &kOrePermesso, &kOreFerie, &kOreMalattia, &kRimborsi};
    // Field positions are looked up once, so the walk over the records does no search by name.
    for (int g = 0; g < 5; ++g)
        for (const QString& f : *gruppi[g]) campi[g].push_back(t->structure().indexOf(kit::toTable(f)));
    const int giorno = t->structure().indexOf("GIORNO");
    // The walk moves the record position, so the state is put back afterwards for whoever else
    // uses the data set.
    const xbase::TableState saved = t->saveState();
    QList<VocePlanner> giorni;
    for (t->goTop(); !t->eof(); t->skip()) {
        const xbase::Date d = t->date(giorno);
        if (d.year() != anno) continue;
        Decimal v[5];
        for (int g = 0; g < 5; ++g)
            for (int i : campi[g]) v[g] += t->number(i);
        const auto voce = ClassificaGiorno({v[0], v[1], v[2], v[3], v[4]});
        if (voce) giorni.append({QDate(d.year(), d.month(), d.day()), voce->testo, voce->colore, false});
    }
    t->restoreState(saved);
    // The table may be in another order than by day. The stable sort leaves two records of the
    // same day in table order.
    std::stable_sort(giorni.begin(), giorni.end(),
                     [](const VocePlanner& a, const VocePlanner& b) { return a.giorno < b.giorno; });
    // The days follow the holidays, so a holiday with hours has two items, the holiday first.
    voci.append(giorni);
    return voci;
}

QString TitoloRiepilogoGiorno(const QDate& d) { return QStringLiteral("Giorno : ") + kit::FormatDate(d); }

QString RiepilogoGiorno(const Somme& s) {
    return QStringLiteral("Ore Presenza\t: ") + numero(s.w) + QStringLiteral("\nOre Permesso\t: ") + numero(s.p) +
           QStringLiteral("\nOre Ferie   \t: ") + numero(s.f) + QStringLiteral("\nOre Malattia\t: ") + numero(s.m);
}

ValoriFoglio FiltroPresenze(kit::TDbfDataSet& presenze, const Selezione& s) {
    ValoriFoglio v;
    kit::ProcessValues::set(kCDataInizio, QString());
    kit::ProcessValues::set(kCDataFine, QString());
    QStringList termini;
    QVariantList params;
    // Mode Pagina sets neither flag: it keeps to the current employee and ignores the period.
    const bool tutti = s.modo == ModoFoglio::TuttiTutti || s.modo == ModoFoglio::TuttiPeriodo;
    const bool periodo = s.modo == ModoFoglio::NominativoPeriodo || s.modo == ModoFoglio::TuttiPeriodo;
    if (!tutti) {
        termini << QStringLiteral("COD_DIPEND == ?");
        params << kit::FieldKey(&presenze, QStringLiteral("COD_DIPEND"), s.codFisc);
    }
    if (!s.commesse.isEmpty()) {
        QStringList alternative;
        for (long long n : s.commesse) {
            alternative << QStringLiteral("COMMESSA == ?");
            params << QVariant::fromValue(Decimal(n));
        }
        // The parentheses keep the alternatives together once the terms are joined with .AND.;
        // without them a second job order would match days of other employees. Orders 12 and 15
        // give "(COMMESSA == ? .OR. COMMESSA == ?)", with 12 and 15 appended to the parameters in
        // the same order.
        termini << QLatin1Char('(') + alternative.join(QStringLiteral(" .OR. ")) + QLatin1Char(')');
    }
    if (periodo) {
        termini << QStringLiteral("GIORNO >= ? .AND. GIORNO <= ?");
        params << s.dal << s.al;
    }
    // Mode TuttiTutti with no ticked job order yields no terms, so the whole table is selected.
    if (termini.isEmpty())
        presenze.ClearFilter();
    else
        presenze.SetFilter(termini.join(QStringLiteral(" .AND. ")), params);

    // First and last day, and how many, straight through the table.
    if (xbase::Table* t = presenze.table()) {
        const int giorno = t->structure().indexOf("GIORNO");
        const xbase::TableState saved = t->saveState();
        xbase::Date primo, ultimo;
        for (t->goTop(); !t->eof(); t->skip()) {
            const xbase::Date d = t->date(giorno);
            // The first record sets both ends, since primo and ultimo hold no usable date before
            // it.
            if (v.quanti == 0 || d < primo) primo = d;
            if (v.quanti == 0 || ultimo < d) ultimo = d;
            ++v.quanti;
        }
        t->restoreState(saved);
        if (v.quanti > 0) {
            v.inizio = kit::FormatDate(kit::toQDate(primo));
            v.fine = kit::FormatDate(kit::toQDate(ultimo));
        }
    }
    // In the period modes the sheet shows the dates asked for, not the days found: records from
    // the 3rd to the 28th still print as the 1st to the 31st if that was the period.
    if (periodo) {
        v.inizio = kit::FormatDate(s.dal);
        v.fine = kit::FormatDate(s.al);
    }
    kit::ProcessValues::set(kCDataInizio, v.inizio);
    kit::ProcessValues::set(kCDataFine, v.fine);
    kit::ProcessValues::set(kNQuanti, v.quanti);
    return v;
}

bool OrganizzaDati(kit::TDbfDataSet& presenze, const QString& path) {
    xbase::Table* t = presenze.table();
    if (!t) return false;
    // A work table left at this path by an earlier print is removed before the new one is written.
    QFile::remove(path);
    try {
        const xbase::TableState saved = t->saveState();
        t->sortTo(QFile::encodeName(path).toStdString(), {"COD_DIPEND", "GIORNO"});
        t->restoreState(saved);
    } catch (const xbase::Error& e) {
        kit::MSGALERT(QString::fromStdString(e.what()), {}, presenze.alertParent());
        return false;
    }
    return true;
}

QString PercorsoPresOrd() {
    const QString dir = kit::ResolvePath(kCartellaPresenze);
    return QDir(dir).filePath(QStringLiteral("PresOrd-%1.dbf")
                                  .arg(QString::fromStdString(xbase::Engine::global().runId())));
}

common::PrintResult StampaFoglio(QWidget* form, kit::TDbfDataSet& presenze, const Selezione& s, bool design,
                                 const std::function<void(common::PrintRequest&)>& imposta) {
    common::PrintResult esito;
    const bool periodo = s.modo == ModoFoglio::NominativoPeriodo || s.modo == ModoFoglio::TuttiPeriodo;
    // A period without both its dates selects nothing.
    const ValoriFoglio v = periodo && (!s.dal.isValid() || !s.al.isValid()) ? ValoriFoglio{} : FiltroPresenze(presenze, s);
    if (v.quanti == 0) {
        kit::MSGINFO(kNessunDato, {}, form);
        return esito;
    }
    const QString lavoro = PercorsoPresOrd();
    // OrganizzaDati has already shown the error, so nothing more is said here.
    if (!OrganizzaDati(presenze, lavoro)) return esito;
    common::PrintRequest p = common::FormPrint(form, kReportPresenze, kTracciatoPresenze);
    p.design = design;
    // The path is captured by value, so the callback does not depend on this function's local
    // variable.
    p.prepare = [form, lavoro](report::Report& r) {
        r.addDataSets(form);
        return r.setWorkArea(kAliasPresOrd, lavoro);
    };
    if (imposta) imposta(p);
    esito = common::PrintReport(p);
    // The report reads the work table while printing, so it is deleted after PrintReport has
    // returned.
    QFile::remove(lavoro);
    return esito;
}

}  // namespace staff
