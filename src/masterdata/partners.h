// Business partners (Dati\ANAGRA.DBF) and their destinations (Dati\DeNe.dbf):
// the changes that the partner form makes, callable without it.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace kit {
class TDbfDataSet;
}

namespace masterdata {

// The three kinds of partner, as TIPO_AN holds them.
enum class TipoAnagrafica { Clienti, Fornitori, Professionisti };

QChar CodiceTipo(TipoAnagrafica tipo);    // 'C', 'F', 'P'
QString NomeTipo(TipoAnagrafica tipo);    // "Clienti", "Fornitori", "Professionisti"
QString NomeScheda(TipoAnagrafica tipo);  // "Cliente", "Fornitore", "Professionista"

// The choices of N_RATE_AN ("0" to "12") and CADENZA_AN ("0" to "180" by 30).
QStringList SceltaRate();
QStringList SceltaCadenze();

// Stores the partner being added in `anagra` (in Insert state): claims the
// next code from P_ANAGRA of `servizio` and writes it with the kind into the
// new record, then appends it. When the claim is refused nothing is written
// and `anagra` stays adding, with the user's values; false then.
bool RegistraNuovaAnagrafica(kit::TDbfDataSet* anagra, kit::TDbfDataSet* servizio, TipoAnagrafica tipo);

// Deletes the current partner of `anagra` and, first, every destination of
// it in `dene` (open, its active order on CODICE_FO). A destination that
// cannot be deleted (its lock refused), or destinations that are not at hand,
// stop it before the partner goes, so that no destination is left without its
// partner; false then.
bool EliminaAnagrafica(kit::TDbfDataSet* anagra, kit::TDbfDataSet* dene);

}  // namespace masterdata
