// The employee register: Dipend\Dipend.DBF, one record per employee keyed by
// the tax code COD_FISC, the three tables of issued equipment linked by it,
// and each employee's own folder under Dipend\.
//
// Every operation takes the caller's data sets (open, in the state named).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kit {
class TDbfDataSet;
}

namespace staff {

inline const QString kCartellaDipend = QStringLiteral("Dipend");
inline const QString kDipend = QStringLiteral("Dipend.DBF");
inline const QString kAttrezziDip = QStringLiteral("ATTREZZI_DIP.Dbf");
inline const QString kDpiDip = QStringLiteral("DPI_DIP.Dbf");
inline const QString kStrumeDip = QStringLiteral("STRUME_DIP.Dbf");
inline const QString kCodFisc = QStringLiteral("COD_FISC");
inline constexpr int kLenCodFisc = 16;

// The pictures of the rates and allowances.
inline const QString PIC_TARIFFA_ORARIA = QStringLiteral("@E 99.9");
inline const QString PIC_TARIFFA_GIORNALIERA = QStringLiteral("@E 999.99");

// The trimmed surname and name joined with nothing between them, as the
// employee's folder and dossier are named ("ROSSI", "MARIO" -> "ROSSIMARIO").
// Separators and the characters no file name may hold become "_", so the
// name always stays one folder under Dipend; a name that would still mean
// "." or ".." (or nothing) is none.
std::optional<QString> NomeCartella(const QString& cognome, const QString& nome);

// The employee's folder under the program folder (no trailing separator),
// or none when the name is refused by NomeCartella.
std::optional<QString> CartellaDipendente(const QString& cognome, const QString& nome);

// CODICE_DI: the first three characters of the trimmed surname followed by
// the first three of the trimmed name.
QString CodiceDipendente(const QString& cognome, const QString& nome);

// "Salva" is offered once both the trimmed surname and name are longer
// than two characters.
bool NomeSalvabile(const QString& cognome, const QString& nome);

// Whether an employee record other than `proprio` (its record number; 0 for
// a new employee) holds `codice` as its tax code. Deleted records do not
// count. The data set's position, order and filter stay as they were.
bool CodiceFiscaleUsato(kit::TDbfDataSet& dipend, const QString& codice, uint32_t proprio);

enum class StatoSalva {
    Salvato,
    CodiceVuoto,    // "Il campo Codice Fiscale è obbligatorio e deve essere compilato!"
    CodiceErrato,   // "Lunghezza Codice Fiscale errata, deve essere di 16 caratteri"
    CodiceDoppio,   // "Il Codice Fiscale inserito è già presente in archivio"
    NomeNonValido,  // surname and name make no folder name
    Bloccato,       // a lock or the append refused (told by the kit): nothing written
    NonInModifica,
};

struct EsitoSalva {
    StatoSalva stato = StatoSalva::NonInModifica;
    QString cartella;    // the employee's folder once saved
    QString erroreCartella;  // the folder could not be made or copied: why (the record is saved)
    explicit operator bool() const { return stato == StatoSalva::Salvato; }
};

// The message an outcome of the checks shows; empty for the others.
QString MessaggioSalva(StatoSalva stato);

// "Salva" of the employee. `dipend` is adding (a new employee) or editing;
// `cCognomeNome` is the surname and name joined when the edit began (empty
// for a new employee). The tax code's presence, length and uniqueness are
// checked, the last one again under the table lock together with the write,
// so that two workstations never store one code twice. A new employee gets
// CODICE_DI and its folder; a renamed one gets its old folder's contents
// copied into the new one (the old folder stays, files already in the new
// one are kept). On a refused check or lock the data set stays in its
// state with the user's values.
EsitoSalva SalvaDipendente(kit::TDbfDataSet& dipend, const QString& cCognomeNome);

// Every file and sub-folder of `da` copied into `a` (created), files that
// `a` already holds kept. Nothing to do when `da` does not exist. False,
// with `errore` saying what failed, when something could not be copied.
bool CopiaCartella(const QString& da, const QString& a, QString* errore);

// --- issued equipment ------------------------------------------------------------

// The three kinds, in the order of the form's pages and of CaricaDotazioni.
enum Dotazione { kAttrezzi = 0, kDpi = 1, kStrumenti = 2 };
struct TipoDotazione {
    QString dipendente;  // the employee's table, Dipend folder
    QString kit;         // the standard kit, Tracciati folder
    QString descrizione;
    QString quantita;
};
const TipoDotazione& Tipo(Dotazione d);

// The descriptions of a kit in record order (a grid's description list).
QStringList DescrizioniKit(kit::TDbfDataSet& kitTable);

// "Carica dotazione": one row for the employee per kit row, in the kit's
// record order, with its description and quantity, written as one change.
// The number of rows appended; -1 when the append was refused (told).
int CaricaDotazione(kit::TDbfDataSet& kitTable, kit::TDbfDataSet& righe, const QString& codFisc,
                    Dotazione tipo);

// "Cancella dotazione": every row of the employee marked deleted, one by
// one under its lock. The number deleted; a row whose lock is refused is
// told and kept.
int CancellaDotazione(kit::TDbfDataSet& righe, const QString& codFisc);

// The current row stamped with the employee's tax code under its record
// lock; false when refused (told) or there is no row.
bool TimbraRiga(kit::TDbfDataSet& righe, const QString& codFisc);

// The rows of one employee: the table's active order (COD_FISC) scoped to
// the tax code, padded (exact).
void LimitaDotazione(kit::TDbfDataSet& righe, const QString& codFisc);

}  // namespace staff
