// The attendance summary and sheet: the selection of days (an employee, the
// ticked job orders, a period), the year planner's items, the day summary,
// and the sort of a sheet's days into its work table.
#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "common/printreport.h"

#include "staff/presenze.h"

namespace kit {
class TDbfDataSet;
}

namespace staff {

// The sheet's values for the template (process-wide).
inline const QString kCDataInizio = QStringLiteral("CDATAINIZIO");
inline const QString kCDataFine = QStringLiteral("CDATAFINE");
inline const QString kNQuanti = QStringLiteral("NQUANTI");
// Declares the three values when they are not there yet.
void DichiaraValoriFoglio();

// The report of the sheet and its template.
inline const QString kReportPresenze = QStringLiteral("Presenze1");
inline const QString kTracciatoPresenze = QStringLiteral("PresenzeDip");
inline const QString kAliasPresOrd = QStringLiteral("PresOrd");
inline const QString kNessunDato = QStringLiteral("Nessun dato da stampare nel periodo impostato");

// The colours of the planner.
inline const QColor kColoreSabato(255, 220, 185);
inline const QColor kColoreFestivo(255, 0, 0);

// What the planner shows for a day with hours; nothing for a day whose
// only hours are hours-bank hours.
struct VoceGiorno {
    QString testo;
    QColor colore;
};
std::optional<VoceGiorno> ClassificaGiorno(const Somme& s);

// An item of the year planner.
struct VocePlanner {
    QDate giorno;
    QString testo;
    QColor colore;
    bool festivo = false;
};
// The planner of `anno`: the holidays placed in that year, then each day of
// the selection on `presenze` in that year (in day order), the data set left
// as it was.
QList<VocePlanner> CostruisciAnno(kit::TDbfDataSet& presenze, const Festivi& festivi, int anno);

// The box of a planner click: its caption and its four lines.
QString TitoloRiepilogoGiorno(const QDate& d);
QString RiepilogoGiorno(const Somme& s);

// The four print modes of "Stampa", and the selection of a page change (0).
enum class ModoFoglio { Pagina = 0, NominativoTutti = 1, NominativoPeriodo = 2, TuttiTutti = 3, TuttiPeriodo = 4 };

struct Selezione {
    ModoFoglio modo = ModoFoglio::Pagina;
    QString codFisc;             // the current employee
    QList<long long> commesse;   // the ticked job orders; none: no job restriction
    QDate dal, al;               // the sheet period (modes 2 and 4)
};

// The selection set as the filter of `presenze` (its other filters
// replaced), and the three values set: the first and last selected day (or
// the period's dates in modes 2 and 4) and the number of selected days.
struct ValoriFoglio {
    QString inizio, fine;  // dd/mm/yyyy or empty
    int quanti = 0;
};
ValoriFoglio FiltroPresenze(kit::TDbfDataSet& presenze, const Selezione& s);

// The selected days sorted by COD_DIPEND and GIORNO into a new work table
// `path` with the fields of the attendance table. False (told) when it
// cannot be written.
bool OrganizzaDati(kit::TDbfDataSet& presenze, const QString& path);

// This run's own work table of the sheet, in Dipend.
QString PercorsoPresOrd();

// A sheet: the selection and its values, the days sorted into this run's
// work table, "Presenze1" printed over the form's tables with the work
// table as PresOrd (the preview unless `imposta` changes the request), and
// the work table removed. Nothing selected: kNessunDato, nothing printed.
common::PrintResult StampaFoglio(QWidget* form, kit::TDbfDataSet& presenze, const Selezione& s, bool design,
                                 const std::function<void(common::PrintRequest&)>& imposta = {});

}  // namespace staff
