// The instalments of printed invoices (Dati\Scadenze.Dbf) and what the
// collection schedule writes back into an invoice header.
//
// An instalment belongs to an invoice by N_FATT_RA alone. They are made
// only by AggiornaScadenze, after a real print of an invoice ("DIF" or
// "DIR"; credit notes get none), and changed afterwards only in their three
// collection fields.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "xbase/decimal.h"

class QWidget;

namespace kit {
class TDbfDataSet;
}

namespace salesdocs {

using xbase::Decimal;

// The last day of the month `d` falls in.
QDate UltimoGiornoMese(const QDate& d);

// N_RATE_AN or CADENZA_AN read as a number of instalments or of days: a
// text that is no whole number of at least 0 counts as 0 (" 3" is 3, "abc"
// and "-1" are 0).
int NumeroDaTesto(const QString& text);

struct Rata {
    int numero = 0;   // N_RATA, from 1
    QDate scadenza;   // DATA_RATA
    Decimal importo;  // IMPORTO_RA
    bool operator==(const Rata&) const = default;
};

// The instalments of an invoice of `totale` dated `data` for a customer
// with `nRate` instalments every `cadenza` days. None (nRate 0): one
// instalment of the whole total at data + cadenza. Otherwise instalment k
// falls due at data + k x cadenza moved to the last day of its month; every
// instalment but the last is the total / nRate in cents, the last takes
// what is left, so that they always add up to the total.
std::vector<Rata> CalcolaRate(int nRate, int cadenza, const QDate& data, const Decimal& totale);

enum class EsitoScadenze {
    Generate,               // the old instalments removed, the new ones written
    NonAperto,              // the instalment table is not open (or is editing)
    CancellazioneRifiutata, // an old instalment's lock (or the table's) was refused: nothing written (told)
    AppendRifiutato,        // the append lock was refused: nothing written (told)
    ScritturaNonRiuscita,   // a file refused a write (told); a change begun is completed by the next holder of its locks
};

// Removes every instalment of invoice `nFatt` (whatever was collected on
// them) and writes those of CalcolaRate, as one change: a refusal writes
// nothing, and a process killed half-way leaves the old set or the new one
// once the next holder of an old instalment's lock, of the table's lock, or
// the program's start has completed what it began. The old instalments are
// locked first, in record order (the table is, when there are none), and
// the set is read again under the locks, so that two workstations printing
// the same invoice at once leave one whole set, the one written last.
// For nRate >= 1 the information "La fattura è stata inserita nello
// scadenzario" with the number of instalments and the amount of the first
// is shown once they are all written.
EsitoScadenze AggiornaScadenze(kit::TDbfDataSet& scadenze, long long nFatt, int nRate, int cadenza,
                               const QDate& data, const Decimal& totale, QWidget* parent = nullptr);

// The instalments of invoice `nFatt` as stored, in stored order.
std::vector<Rata> RateFattura(kit::TDbfDataSet& scadenze, long long nFatt);

// The information AggiornaScadenze shows.
QString MessaggioScadenze(int nRate, const Decimal& importoRata);

// The sum of INCASSO_RA over the instalments of invoice `nFatt`.
Decimal IncassatoFattura(kit::TDbfDataSet& scadenze, long long nFatt);

// AggiornaPagamenti's write: the current header of `testate` (an invoice)
// takes INCASSATO := the collected sum of its instalments and INCASSARE :=
// IMPOSTA + IMPONI_TOT - that sum, under its record lock. The new INCASSATO;
// nullopt when nothing was written (no invoice, lock refused: told).
std::optional<Decimal> AggiornaPagamenti(kit::TDbfDataSet& testate, kit::TDbfDataSet& scadenze);

// The colour an invoice or an instalment is written in: nothing collected,
// all collected, or part.
enum class StatoIncasso { Nulla, Tutto, Parte };
StatoIncasso StatoDiIncasso(const Decimal& incassato, const Decimal& totale);

}  // namespace salesdocs
