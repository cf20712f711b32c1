// The cost and profit statement of one job order: the hours and expenses of
// the attendance days booked on it, each day costed at the rates it carries;
// its rentals, kilometres (costed with COSTO_KM of the service record) and
// motorway tolls; every non-labour document row of the job valued at its
// article's current purchase price; and the totals of its invoices and
// credit notes as stored in their headers.
//
// Nothing is rounded while summing: a figure is rounded only when shown.
// Job order 0 is "no job": nothing is ever booked under it.
#pragma once

#include <QColor>
#include <QString>
#include <QVariantList>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}

namespace joborders {

using xbase::Decimal;

// The VAT put on the material cost, whatever VAT codes the documents carry.
inline const Decimal kAliquotaIvaMateriali = Decimal::fromUnits(2, 1);  // 20 %

// The pictures of the statement and of the footers under the grids.
inline const QString PIC_RESOCONTO_IMPORTO = QStringLiteral("@E 9,999,999,999,999.99");
inline const QString PIC_RESOCONTO_SPESA = QStringLiteral("@E 99,999,999.99");
inline const QString PIC_RESOCONTO_ORE = QStringLiteral("@E 999,999");  // hours and kilometres, whole
inline const QString PIC_PIEDE_ORE = QStringLiteral("@E 999,999.9");
inline const QString PIC_PIEDE_SPESE = QStringLiteral("@E 999,999,999.9");
inline const QString PIC_PIEDE_IMPORTO = QStringLiteral("@E 9,999,999.99");
inline const QString PIC_PIEDE_KM = QStringLiteral("@E 9,999,999");

// The process-wide array the statement template reads, by position.
inline const QString kAResoconto = QStringLiteral("ARESOCONTO");

struct Resoconto {
    // hours, and their cost at each day's own rates
    Decimal nViaggio, nLav1, nLav2, nStraor1, nStraor2, nStraor3;
    Decimal nViaggioE, nLav1E, nLav2E, nStraor1E, nStraor2E, nStraor3E;
    // the employees' expenses
    Decimal nVitto, nAlloggio, nTrasf, nSpeseExtra;
    Decimal nNoleggi, nKm, nPedaggi;
    // invoiced (invoices and credit notes, as their headers hold them)
    Decimal nMateriali, nManodopera, nExtra, nTotaleImpo, nImposta;
    // material delivered, at purchase price
    Decimal nTotaleConsegnato;
    Decimal costoKm;  // COSTO_KM of the service record

    Decimal TotaleOre() const;
    Decimal SpeseChilometri() const;  // nKm x COSTO_KM
    Decimal TotaleFatturato() const;  // T + V
    Decimal SpeseSostenute() const;   // S
    Decimal IvaMateriali() const;     // G = M x 20 %
    Decimal CostiGenerale() const;    // C = S + M
    Decimal Utile() const;            // T - C
    Decimal DifferenzaIva() const;    // V - G

    // The 26 figures of ARESOCONTO, in the template's order.
    QVariantList Valori() const;
};

// The tables the statement reads, as the form holds them (open or not: a
// table that could not be opened adds nothing). Their order, scope, filter
// and position are left as they were.
struct ArchiviResoconto {
    kit::TDbfDataSet* presenze = nullptr;   // Dipend\DipPres.Dbf
    kit::TDbfDataSet* noleggi = nullptr;    // Commesse\Noleggi.Dbf
    kit::TDbfDataSet* chilometri = nullptr; // Commesse\Chilom.Dbf
    kit::TDbfDataSet* autostrada = nullptr; // Commesse\Autost.Dbf
    kit::TDbfDataSet* documenti = nullptr;  // Ddt\Ddtdli.dbf
    kit::TDbfDataSet* righe = nullptr;      // Ddt\RigheDdt.dbf
    kit::TDbfDataSet* articoli = nullptr;   // Dati\Magazzi.dbf
    kit::TDbfDataSet* servizio = nullptr;   // Dati\Servizio.dbf
};

// The statement of job order `commessa`. An article is found by its whole
// code, exactly; a row without a code, or whose article is not found, costs
// nothing.
Resoconto CalcolaResoconto(const ArchiviResoconto& archivi, long long commessa);

// ARESOCONTO set anew from `r`.
void PubblicaResoconto(const Resoconto& r);

// The colours of "Totale utile:" (green above 0, red otherwise) and of
// "Differenza IVA:" (red above 0, green otherwise).
inline const QColor kColoreVerde(0, 128, 0);
inline const QColor kColoreRosso(255, 0, 0);
QColor ColoreUtile(const Decimal& utile);
QColor ColoreDifferenzaIva(const Decimal& differenza);

}  // namespace joborders
