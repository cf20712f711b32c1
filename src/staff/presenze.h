// Daily attendance (Dipend\DipPres.Dbf): one record per employee and day,
// with the hours by kind, the hours bank, the refunds, the job order of the
// day and the employee's hourly rates as they were when the day was
// confirmed. The public holidays (Dipend\Festivita.Dbf) count by day and
// month only, in the year of the day they are compared with.
//
// One employee never has one day twice: every operation that may add a day
// holds the employee's record lock (Dipend.DBF) from the test for an
// existing day to the append, so two workstations entering the same day
// meet at that lock and the second finds the first one's day.
//
// Every operation takes the caller's data sets (open, in the state named).
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "xbase/decimal.h"

class QWidget;

namespace kit {
class TDbfDataSet;
}
namespace xbase {
class Table;
}

namespace staff {

using xbase::Decimal;

inline const QString kCartellaPresenze = QStringLiteral("Dipend");
inline const QString kDipPres = QStringLiteral("DipPres.Dbf");
inline const QString kFestivitaDbf = QStringLiteral("Festivita.Dbf");

// The pictures of the day panel and the period fields.
inline const QString PIC_ORE_GIORNO = QStringLiteral("@E 99.9");
inline const QString PIC_IMPORTO_GIORNO = QStringLiteral("@E 999.99");
inline const QString PIC_TOTALE_ORE = QStringLiteral("@E 999.9");
inline const QString PIC_RIMBORSO_TOTALE = QStringLiteral("@E 9,999.99");

// The hour fields by group, and the refunds.
inline const QStringList kOreLavoro = {QStringLiteral("ORE_VIAGGI"), QStringLiteral("ORE_LAV1"),
                                       QStringLiteral("ORE_LAV2"),   QStringLiteral("ORE_STRAO1"),
                                       QStringLiteral("ORE_STRAO2"), QStringLiteral("ORE_STRAO3")};
inline const QStringList kOrePermesso = {QStringLiteral("ORE_PERM1"), QStringLiteral("ORE_PERM2")};
inline const QStringList kOreFerie = {QStringLiteral("ORE_FERIE"), QStringLiteral("ORE_ROL"),
                                      QStringLiteral("ORE_EXFEST")};
inline const QStringList kOreMalattia = {QStringLiteral("ORE_MALAT")};
inline const QStringList kRimborsi = {QStringLiteral("SPESA_VITT"), QStringLiteral("SPESA_ALLO"),
                                      QStringLiteral("SPESA_TRAS"), QStringLiteral("SPESA_EXTR")};
// The employee's standard allowances, in the order of kRimborsi.
inline const QStringList kIndennita = {QStringLiteral("VITTO"), QStringLiteral("ALLOGGIO"),
                                       QStringLiteral("TRASFERTA"), QStringLiteral("EXTRA")};

// The rate a day keeps for each worked-hours field: the day's field, the
// employee's field it copies, the hours it belongs to.
struct Tariffa {
    const char* giorno;
    const char* dipendente;
    const char* ore;
};
inline constexpr Tariffa kTariffe[6] = {
    {"VIAGGI_E", "VIAGGIO", "ORE_VIAGGI"}, {"LAV1_E", "LAV1", "ORE_LAV1"},       {"LAV2_E", "LAV2", "ORE_LAV2"},
    {"STRAO1_E", "STR1", "ORE_STRAO1"},    {"STRAO2_E", "STR2", "ORE_STRAO2"}, {"STRAO3_E", "STR3", "ORE_STRAO3"},
};

// The sums of one day: worked hours W, leave P, holidays F, sickness M and
// refunds R. The hours-bank fields count in none of them.
struct Somme {
    Decimal w, p, f, m, r;
    Decimal totale() const { return w + p + f + m; }
};
using LeggiCampo = std::function<Decimal(const QString& field)>;
Somme SommeGiorno(const LeggiCampo& campo);
// The data set's current record, or its edit buffer.
Somme SommeGiorno(const kit::TDbfDataSet& presenze);

// "PERMESSO", "MALATTIA" or "FERIE" for a whole day of one absence kind
// (the later one wins when two are 8), empty otherwise.
QString AttivitaAutomatica(const Somme& s);
// A whole day of absence that carries refunds.
bool AvvisoRimborso(const Somme& s);
inline const QString kAvvisoRimborso = QStringLiteral("Attenzione risultano importi nel rimborso spese");

// The employee as the attendance writes it: COD_FISC, and NOM_DIPEND as
// trimmed surname, one blank, trimmed first name.
struct Dipendente {
    QString codFisc;
    QString nominativo;
};
Dipendente DipendenteCorrente(const kit::TDbfDataSet& dipend);

// The holiday calendar: day and month of each record, with its name.
class Festivi {
public:
    Festivi() = default;
    // Every record of Festivita.Dbf (deleted ones aside), the data set left as it was.
    static Festivi Leggi(kit::TDbfDataSet* festivita);
    void aggiungi(int mese, int giorno, const QString& descri);
    // Whether `d` is a holiday in its own year.
    bool contiene(const QDate& d) const;
    // The holidays placed in `anno` (a 29 February only in a leap year).
    QMap<QDate, QString> anno(int anno) const;
    bool vuoto() const { return voci_.isEmpty(); }

private:
    struct Voce {
        int mese, giorno;
        QString descri;
    };
    QList<Voce> voci_;
};

// "Dipendente: <name>" + line break + "<dd/mm/yyyy> già presente".
QString TestoGiornoPresente(const QString& nominativo, const QDate& d);

// Whether the employee `codFisc` has a record (not deleted) for `giorno`,
// others' latest appends included; the table left as it was.
bool GiornoPresente(xbase::Table& presenze, const QString& codFisc, const QDate& giorno);
// The employee's days (not deleted) in record order, the table left as it was.
void PerOgniGiorno(xbase::Table& presenze, const QString& codFisc, const std::function<void(xbase::Table&)>& fn);

enum class StatoConferma {
    Confermato,      // written
    GiornoPresente,  // a new day that another workstation entered meanwhile (told): nothing written
    Bloccato,        // a lock or the append refused (told): nothing written, still editing
    NonInModifica,   // the day was neither being edited nor added
};
struct EsitoConferma {
    StatoConferma stato = StatoConferma::NonInModifica;
    Somme somme;
    explicit operator bool() const { return stato == StatoConferma::Confermato; }
};

// "Conferma" of the day panel: `presenze` is editing the day's record or
// adding a new one, `dipend` stands on the employee. Sets the employee,
// the day and `commessa`, the automatic activity, the refund warning (told
// before the write), the rate snapshot from the employee's record as read
// under its lock, and writes. A new day is appended only when, under the
// employee's record lock, the employee still has no record for that day.
EsitoConferma ConfermaGiorno(kit::TDbfDataSet& presenze, kit::TDbfDataSet& dipend, const QDate& giorno,
                             long long commessa, QWidget* parent = nullptr);

// The current day marked deleted under its record lock.
bool CancellaGiorno(kit::TDbfDataSet& presenze);

// MONTE_ORE := sum of MONTE_OREP - sum of MONTE_OREA over all the
// employee's days, written under the employee's record lock; the form's
// current day does not move. The balance written, or nothing when the lock
// was refused (told) or the value does not fit its field.
std::optional<Decimal> AggiornaMonteOre(kit::TDbfDataSet& presenze, kit::TDbfDataSet& dipend);

// --- periods -------------------------------------------------------------------

enum class VocePeriodo { Ferie, Permesso, Malattia, Lavoro };

struct Periodo {
    VocePeriodo voce = VocePeriodo::Ferie;
    Decimal oreGiorno;        // absences: "Ore giorno"
    int tipoFerie = 2;        // 0 "Ferie", 1 "R.O.L.", 2 "Ex Fest." (the box closed counts as 2)
    bool retribuito = true;   // "Permesso retribuito?"
    // The work period ("Inserire").
    Decimal oreViaggio, oreLavoro, oreStraordinario;
    int tipoLavoro = 0;         // 0 "Ordinario 1", 1 "Ordinario 2"
    int tipoStraordinario = 2;  // 0, 1, 2: "Straordinario 1", "2", "3" (closed counts as 2)
    Decimal vitto, alloggio, trasferta, extra;
    long long commessa = 0;
    bool esclusiSabati = true;
    bool escluseDomeniche = true;
    bool esclusiFestivi = true;
};

// The entry's day rule for one day.
bool GiornoDelPeriodo(const Periodo& p, const QDate& d, const Festivi& festivi);

// "La data di fine periodo ..." when the end is refused, empty when it is good.
QString ControllaFinePeriodo(const QDate& inizio, const QDate& fine);

struct EsitoPeriodo {
    int scritti = 0;
    QList<QDate> presenti;  // days skipped because they had a record
    int rifiutati = 0;      // days not written because a lock or the append was refused (told)
};

// One of the four period entries for the employee on `dipend`, from
// `inizio` to `fine` inclusive: a day the employee has is told and skipped,
// every other day that passes the day rule is appended. `presenze` is
// browsing. The holidays are those of `festivi`, each in the year of the
// day visited. The closing message is the caller's.
EsitoPeriodo InserisciPeriodo(kit::TDbfDataSet& presenze, kit::TDbfDataSet& dipend, const Periodo& p,
                              const QDate& inizio, const QDate& fine, const Festivi& festivi,
                              QWidget* parent = nullptr);
// The closing message of an entry.
QString MessaggioPeriodo(VocePeriodo v);

// "Cancella periodo" once confirmed: every day of the employee from
// `inizio` to `fine` inclusive marked deleted, each under its record lock.
// How many were deleted; a refused lock is told and that day kept.
int CancellaPeriodo(kit::TDbfDataSet& presenze, const QString& codFisc, const QDate& inizio, const QDate& fine);

}  // namespace staff
