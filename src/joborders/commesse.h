// The job-order store: the job orders (Commesse\ElenComm.Dbf) and the three
// lists charged to them, rentals (Noleggi.Dbf), kilometres (Chilom.Dbf) and
// motorway tolls (Autost.Dbf), each row linked by COMMESSA = NUMERO_CO.
//
// A job order's number is claimed from P_COMM of the service record only
// when it is first saved: the number shown after "Nuova" is a proposal, two
// workstations may see the same one, and the second save takes the next.
// An edited job order writes only the fields changed on its card, under its
// record lock and over the record as read again then, so a change of
// another field made meanwhile elsewhere survives.
//
// Every operation takes the caller's data sets (open, in the state named).
#pragma once

#include <QString>

namespace kit {
class TDbfDataSet;
}

namespace joborders {

inline const QString kCartellaCommesse = QStringLiteral("Commesse");
inline const QString kElenComm = QStringLiteral("ElenComm.Dbf");
inline const QString kNoleggi = QStringLiteral("Noleggi.Dbf");
inline const QString kChilom = QStringLiteral("Chilom.Dbf");
inline const QString kAutost = QStringLiteral("Autost.Dbf");
inline const QString kContatoreCommesse = QStringLiteral("P_COMM");

// The pictures of the register's fields and list columns.
inline const QString PIC_NUMERO_COMMESSA = QStringLiteral("9999999999");
inline const QString PIC_IMPORTO_PREVISTO = QStringLiteral("@E 999,999,999,999.99");
inline const QString PIC_ORE_PREVISTE = QStringLiteral("@E 9,999,999.99");
inline const QString PIC_SPESE_PREVISTE = QStringLiteral("@E 999999999999.99");
inline const QString PIC_IMPORTO_NOLEGGIO = QStringLiteral("@E 9,999.99");
inline const QString PIC_CHILOMETRI = QStringLiteral("@E 9,999,999,999");
inline const QString PIC_IMPORTO_PEDAGGIO = QStringLiteral("@E 99,999,999.99");

// The number "Nuova" shows: P_COMM as stored, read without a lock; 0 when
// the service table is not open.
long long NumeroProposto(kit::TDbfDataSet* servizio);

enum class StatoSalva {
    Salvata,          // written
    NumeroNegato,     // a new job order got no number (the lock refused, told): nothing written
    Bloccata,         // the record lock or the append refused (told): nothing written
    NonInModifica,    // the data set was neither editing nor adding
};

struct EsitoSalva {
    StatoSalva stato = StatoSalva::NonInModifica;
    long long numero = 0;  // the job order's number once written
    explicit operator bool() const { return stato == StatoSalva::Salvata; }
};

// "Salva" of the card. `commesse` is adding (a new job order) or editing.
// A new one claims P_COMM through `servizio`, takes the number in
// NUMERO_CO, is open (APERTA_CO true) and is appended; when the append is
// refused the claimed number stays in the card, so that saving again does
// not claim another. An edited one writes only its changed fields under its
// record lock. On any failure the data set stays in its state with the
// user's values.
EsitoSalva SalvaCommessa(kit::TDbfDataSet& commesse, kit::TDbfDataSet* servizio);

// "Elimina": the current job order marked deleted; its lists stay.
bool EliminaCommessa(kit::TDbfDataSet& commesse);

// The current row of a list charged to job order `numero`: COMMESSA written
// under the row's record lock. False when the lock is refused (told) or
// there is no current row.
bool AddebitaRiga(kit::TDbfDataSet& righe, long long numero);

// The list limited to job order `numero` (its order on COMMESSA), and
// whether it holds a row then (deleted rows aside).
bool LimitaRighe(kit::TDbfDataSet& righe, long long numero);

}  // namespace joborders
