/*
 * Turns the three partner kinds into their codes and captions, builds two lists of numeric
 * choices, and carries out the two partner changes that need a second table. Adding takes a code
 * from the service table before the partner is appended; deleting empties the partner's
 * destinations first. Both check the state of the partner dataset before changing anything and
 * report failure as false.
 */
#include "masterdata/partners.h"

#include <QStringList>
#include <QVariant>

#include "common/numbering.h"
#include "kit/dataset.h"
#include "xbase/decimal.h"

namespace masterdata {

// Clienti leaves the switch for the last return, so a value outside the enum also gives 'C'.
QChar CodiceTipo(TipoAnagrafica tipo) {
    switch (tipo) {
        case TipoAnagrafica::Fornitori: return QLatin1Char('F');
        case TipoAnagrafica::Professionisti: return QLatin1Char('P');
        case TipoAnagrafica::Clienti: break;
    }
    return QLatin1Char('C');
}

QString NomeTipo(TipoAnagrafica tipo) {
    switch (tipo) {
        case TipoAnagrafica::Fornitori: return QStringLiteral("Fornitori");
        case TipoAnagrafica::Professionisti: return QStringLiteral("Professionisti");
        case TipoAnagrafica::Clienti: break;
    }
    return QStringLiteral("Clienti");
}

QString NomeScheda(TipoAnagrafica tipo) {
    switch (tipo) {
        case TipoAnagrafica::Fornitori: return QStringLiteral("Fornitore");
        case TipoAnagrafica::Professionisti: return QStringLiteral("Professionista");
        case TipoAnagrafica::Clienti: break;
    }
    return QStringLiteral("Cliente");
}

QStringList SceltaRate() {
    QStringList out;
    for (int n = 0; n <= 12; ++n) out << QString::number(n);
    return out;
}

QStringList SceltaCadenze() {
    QStringList out;
    for (int n = 0; n <= 180; n += 30) out << QString::number(n);
    return out;
}

bool RegistraNuovaAnagrafica(kit::TDbfDataSet* anagra, kit::TDbfDataSet* servizio, TipoAnagrafica tipo) {
    if (!anagra || anagra->state() != kit::DataSetState::Insert) return false;
    // The number is claimed only now, just before the record that carries it is written.
    const std::optional<long long> codice = common::AssegnaNumero(servizio, QStringLiteral("P_ANAGRA"));
    if (!codice) return false;
    if (!anagra->Put(QStringLiteral("CODICE_AN"), QVariant::fromValue(xbase::Decimal(*codice))) ||
        !anagra->Put(QStringLiteral("TIPO_AN"), QString(CodiceTipo(tipo))))
        return false;
    return anagra->Update();
}

bool EliminaAnagrafica(kit::TDbfDataSet* anagra, kit::TDbfDataSet* dene) {
    if (!anagra || !anagra->lOpen() || anagra->Eof() || anagra->state() != kit::DataSetState::Browse) return false;
    // Without its destinations at hand the partner stays: they would be left behind.
    if (!dene || !dene->lOpen()) return false;
    // The scope is set from the partner's code while that partner is still the current record.
    dene->SetScope(QVariant::fromValue(anagra->Num(QStringLiteral("CODICE_AN"))));
    // The loop relies on a deleted destination leaving the scope: with three of them it runs three
    // times, each time on the new first one.
    while (!dene->IsEmpty()) {
        dene->GoTop();
        if (!dene->Delete()) return false;  // the kit has told why; the partner stays
    }
    return anagra->Delete();
}

}  // namespace masterdata
