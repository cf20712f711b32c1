#include "salesdocs/scadenze.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/error.h"
#include "xbase/intent.h"
#include "xbase/path.h"
#include "xbase/table.h"

namespace salesdocs {

namespace {

bool browsing(const kit::TDbfDataSet& ds) { return ds.lOpen() && ds.state() == kit::DataSetState::Browse; }

// Instalments are stored in cents.
Decimal inCents(const Decimal& d) { return d.rounded(2); }

}  // namespace

QDate UltimoGiornoMese(const QDate& d) {
    if (!d.isValid()) return d;
    return QDate(d.year(), d.month(), d.daysInMonth());
}

int NumeroDaTesto(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^\\s*\\+?(\\d{1,6})\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

std::vector<Rata> CalcolaRate(int nRate, int cadenza, const QDate& data, const Decimal& totale) {
    std::vector<Rata> out;
    cadenza = std::max(0, cadenza);
    if (nRate <= 0) {
        // One instalment for the whole amount, not moved to the month's end.
        out.push_back({1, data.addDays(cadenza), inCents(totale)});
        return out;
    }
    const Decimal quota = inCents(totale / Decimal(nRate));
    Decimal resto = inCents(totale);
    for (int k = 1; k <= nRate; ++k) {
        const Decimal importo = k < nRate ? quota : resto;
        resto -= quota;
        out.push_back({k, UltimoGiornoMese(data.addDays(static_cast<qint64>(k) * cadenza)), importo});
    }
    return out;
}

QString MessaggioScadenze(int nRate, const Decimal& importoRata) {
    return QStringLiteral("La fattura è stata inserita nello scadenzario\n%1 Rate da E. %2")
        .arg(nRate)
        .arg(QString::fromStdString(importoRata.toString(2)));
}

EsitoScadenze AggiornaScadenze(kit::TDbfDataSet& scadenze, long long nFatt, int nRate, int cadenza,
                               const QDate& data, const Decimal& totale, QWidget* parent) {
    if (!browsing(scadenze) || nFatt <= 0) return EsitoScadenze::NonAperto;
    const kit::DataSetSnapshot saved = scadenze.SaveState();
    auto finish = [&](EsitoScadenze e) {
        scadenze.RestoreState(saved);
        scadenze.RecordsWritten();
        return e;
    };
    xbase::Table& t = *scadenze.table();

    const std::vector<Rata> rate = CalcolaRate(nRate, cadenza, data, totale);
    std::vector<xbase::Record> nuove;
    for (const Rata& r : rate) {
        xbase::Record rec = t.blankRecord();
        rec.set("N_FATT_RA", xbase::Value(nFatt));
        rec.set("N_RATA", xbase::Value(static_cast<long long>(r.numero)));
        rec.set("DATA_RATA", kit::toEngineValue(QVariant(r.scadenza)));
        rec.set("IMPORTO_RA", xbase::Value(r.importo));
        nuove.push_back(std::move(rec));
    }
    auto oldSet = [&] {
        std::vector<uint32_t> v = common::RecordsEqual(scadenze, "N_FATT_RA", nFatt);
        std::sort(v.begin(), v.end());
        return v;
    };

    // One round: the old set and the new one exchanged as a single change.
    // nullopt when the set was replaced meanwhile by another workstation
    // (seen once its locks are held): the next round replaces that one.
    auto round = [&]() -> std::optional<EsitoScadenze> {
        const std::vector<uint32_t> vecchie = oldSet();
        if (vecchie.empty()) {
            // Nothing to remove, so no record for a change to be named
            // after. Under the table lock no one writes a set meanwhile, and
            // a batch append is counted only once it is wholly in the file.
            if (!t.lockTable()) return EsitoScadenze::CancellazioneRifiutata;
            struct Unlock {
                xbase::Table& t;
                ~Unlock() { t.unlockTable(); }
            } unlock{t};
            if (!oldSet().empty()) return std::nullopt;
            return t.appendBatch(nuove) ? EsitoScadenze::Generate : EsitoScadenze::AppendRifiutato;
        }
        // A change holds one record of each handle: every old instalment
        // through a handle of its own, locked in record order.
        std::vector<std::unique_ptr<xbase::Table>> tenute;
        for (uint32_t recno : vecchie) {
            tenute.push_back(xbase::Table::open(t.path(), {true, false}, t.engine()));
            xbase::Table& h = *tenute.back();
            if (!h.goTo(recno) || !h.lockRecord()) return EsitoScadenze::CancellazioneRifiutata;
            if (h.deleted() || h.number(h.structure().indexOf("N_FATT_RA")) != Decimal(nFatt)) return std::nullopt;
        }
        if (oldSet() != vecchie) return std::nullopt;
        xbase::Intent change(t.engine());
        for (auto& h : tenute) {
            h->putDeleted();
            change.update(*h);
        }
        for (const xbase::Record& r : nuove) change.append(t, r);
        if (change.commit()) return EsitoScadenze::Generate;
        return EsitoScadenze::AppendRifiutato;
    };

    std::optional<EsitoScadenze> e;
    try {
        for (int i = 0; i < 3 && !e; ++i) e = round();
    } catch (const xbase::Error& err) {
        // A change whose intent is written is completed by the next holder of its locks.
        kit::DataErrorAlert(QStringLiteral("Scrittura non riuscita: %1").arg(kit::fromTable(err.what())), parent);
        return finish(EsitoScadenze::ScritturaNonRiuscita);
    }
    // Replaced under our hands round after round: as good as held elsewhere.
    if (!e) e = EsitoScadenze::CancellazioneRifiutata;
    if (*e == EsitoScadenze::CancellazioneRifiutata)
        kit::DataErrorAlert(QStringLiteral("Record bloccato da un altro utente"), parent);
    else if (*e == EsitoScadenze::AppendRifiutato)
        kit::DataErrorAlert(kit::AppendRefusedText(kit::fromTable(xbase::fileName(t.path()))), parent);
    finish(*e);
    if (*e == EsitoScadenze::Generate && nRate >= 1)
        kit::MSGINFO(MessaggioScadenze(nRate, rate.front().importo), {}, parent);
    return *e;
}

std::vector<Rata> RateFattura(kit::TDbfDataSet& scadenze, long long nFatt) {
    std::vector<Rata> out;
    if (!scadenze.lOpen()) return out;
    const kit::DataSetSnapshot saved = scadenze.SaveState();
    xbase::Table& t = *scadenze.table();
    const int n = t.structure().indexOf("N_RATA"), d = t.structure().indexOf("DATA_RATA"),
              i = t.structure().indexOf("IMPORTO_RA");
    for (common::SelectEqual(t, "N_FATT_RA", nFatt); !t.eof(); t.skip())
        out.push_back({static_cast<int>(t.number(n).toLongLong()), kit::toQDate(t.date(d)), t.number(i)});
    scadenze.RestoreState(saved);
    return out;
}

Decimal IncassatoFattura(kit::TDbfDataSet& scadenze, long long nFatt) {
    Decimal sum;
    if (!scadenze.lOpen()) return sum;
    const kit::DataSetSnapshot saved = scadenze.SaveState();
    xbase::Table& t = *scadenze.table();
    const int f = t.structure().indexOf("INCASSO_RA");
    for (common::SelectEqual(t, "N_FATT_RA", nFatt); !t.eof(); t.skip()) sum += t.number(f);
    scadenze.RestoreState(saved);
    return sum;
}

std::optional<Decimal> AggiornaPagamenti(kit::TDbfDataSet& testate, kit::TDbfDataSet& scadenze) {
    if (!browsing(testate) || testate.Eof()) return std::nullopt;
    const long long nFatt = testate.Num(QStringLiteral("N_FATT")).toLongLong();
    if (nFatt <= 0) return std::nullopt;
    const Decimal incassato = IncassatoFattura(scadenze, nFatt);
    if (!testate.Lock()) return std::nullopt;  // the header keeps its amounts; told by the table layer
    const Decimal totale = testate.Num(QStringLiteral("IMPOSTA")) + testate.Num(QStringLiteral("IMPONI_TOT"));
    const bool ok = testate.Put(QStringLiteral("INCASSATO"), QVariant::fromValue(incassato)) &&
                    testate.Put(QStringLiteral("INCASSARE"), QVariant::fromValue(totale - incassato));
    testate.Unlock();
    if (!ok) return std::nullopt;
    return incassato;
}

StatoIncasso StatoDiIncasso(const Decimal& incassato, const Decimal& totale) {
    if (incassato.isZero()) return StatoIncasso::Nulla;
    if (incassato == totale) return StatoIncasso::Tutto;
    return StatoIncasso::Parte;
}

}  // namespace salesdocs
