// The under-stock list: articles whose stock, less what is reserved and
// plus what is on order, is below their minimum stock.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "xbase/decimal.h"

namespace kit {
class TDbfDataSet;
}

namespace purchasing {

// (QTA_DISP - QTA_PRENO + ORDINATO) < SCORTA, in exact decimals.
bool SottoScorta(const xbase::Decimal& scorta, const xbase::Decimal& disp, const xbase::Decimal& preno,
                 const xbase::Decimal& ordinato);
// The same as the article table's filter.
QString FiltroSottoScorta();

// The supplier fields the list's print shows beside each article.
const QStringList& CampiFornitore();

// The partner record of the supplier (TIPO_AN exactly "F") whose business
// name equals `fornito` as a whole value: one value per CampiFornitore()
// field; every field blank when there is none, so that an article never
// shows another article's supplier.
QVariantList DatiFornitore(kit::TDbfDataSet& anagra, const QString& fornito);

}  // namespace purchasing
