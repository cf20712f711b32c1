/*
 * Tests whether an article is under stock, once in Decimal arithmetic and once as a filter
 * expression, and looks up the supplier data printed beside it. Both forms of the test must change
 * together. CampiFornitore fixes the order of the values DatiFornitore returns, so a caller finds
 * a value by its field's index.
 */
#include "purchasing/sottoscorta.h"

#include "kit/dataset.h"
#include "kit/format.h"

namespace purchasing {

using xbase::Decimal;

bool SottoScorta(const Decimal& scorta, const Decimal& disp, const Decimal& preno, const Decimal& ordinato) {
    // The comparison is strict: 10 available, 4 reserved and 2 ordered give 8, which is not under
    // a minimum of 8 but is under 9.
    return (disp - preno + ordinato) < scorta;
}

QString FiltroSottoScorta() { return QStringLiteral("(QTA_DISP - QTA_PRENO + ORDINATO) < SCORTA"); }

const QStringList& CampiFornitore() {
    static const QStringList campi = {QStringLiteral("CODICE_AN"), QStringLiteral("RAGSOC_AN"),
                                      QStringLiteral("VIA_AN"),    QStringLiteral("N_CIV_AN"),
                                      QStringLiteral("CAP_AN"),    QStringLiteral("LOC_AN"),
                                      QStringLiteral("PROV_AN"),   QStringLiteral("TEL_AN"),
                                      QStringLiteral("FAX_AN"),    QStringLiteral("EMAIL"),
                                      QStringLiteral("AGENTE"),    QStringLiteral("NSCODCLI")};
    return campi;
}

QVariantList DatiFornitore(kit::TDbfDataSet& anagra, const QString& fornito) {
    QVariantList out;
    const QString nome = kit::TrimRight(fornito);
    bool trovato = false;
    if (anagra.lOpen() && !nome.isEmpty()) {
        const kit::DataSetSnapshot s = anagra.SaveState();
        // The first match wins: its values are read before the loop's Skip moves on, and the flag
        // then ends the scan.
        for (anagra.GoTop(); !anagra.Eof() && !trovato; anagra.Skip()) {
            if (anagra.Text(QStringLiteral("TIPO_AN")) != QStringLiteral("F") ||
                anagra.Text(QStringLiteral("RAGSOC_AN")) != nome)
                continue;
            trovato = true;
            for (const QString& f : CampiFornitore()) out << anagra.Get(f);
        }
        anagra.RestoreState(s);
    }
    // The blank result keeps one value per field, with a default Decimal for the code so that its
    // type stays numeric.
    if (!trovato)
        for (const QString& f : CampiFornitore())
            out << (f == QStringLiteral("CODICE_AN") ? QVariant::fromValue(Decimal()) : QVariant(QString()));
    return out;
}

}  // namespace purchasing
