/*
 * Computes the cost and profit statement of one job order by walking the attendance, rental,
 * kilometre, toll, document and row tables and adding up the records that carry its number.
 * CalcolaResoconto drives the work: helpers fill the raw sums of a Resoconto, and its methods
 * derive totals, profit and VAT difference from them on demand. The data sets are borrowed from
 * the caller, so each walk saves a data set's state first and restores it afterwards. A null or
 * closed data set adds nothing, which leaves its part of the statement out without failing.
 */
#include "joborders/resoconto.h"

#include <QVariant>
#include <string>
#include <unordered_map>

#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/processvalues.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace joborders {

namespace {

// A numeric field of the current record; 0 for a field the table lacks.
Decimal numero(const xbase::Table& t, int field) { return field < 0 ? Decimal() : t.number(field); }

// Each record of `ds` whose `field` equals `commessa`, the data set left as
// it was. Its fixed filter is set aside for the walk: `visit` applies the
// conditions itself.
template <class Visit>
void perCommessa(kit::TDbfDataSet* ds, const char* field, long long commessa, Visit&& visit) {
    if (!ds || !ds->lOpen()) return;
    const kit::DataSetSnapshot state = ds->SaveState();
    xbase::Table& t = *ds->table();
    for (common::SelectEqual(t, field, commessa); !t.eof(); t.skip()) visit(t);
    ds->RestoreState(state);
}

void presenze(Resoconto& r, kit::TDbfDataSet* ds, long long commessa) {
    if (!ds || !ds->lOpen()) return;
    const xbase::Structure& s = ds->table()->structure();
    struct Tipo {
        int ore, tariffa;
        Decimal *somma, *costo;
    };
    // Ties each kind of hours to its rate column and to the two sums it feeds. The column
    // positions are looked up once here, before the walk; a negative one makes numero() return 0.
    const Tipo tipi[] = {
        {s.indexOf("ORE_VIAGGI"), s.indexOf("VIAGGI_E"), &r.nViaggio, &r.nViaggioE},
        {s.indexOf("ORE_LAV1"), s.indexOf("LAV1_E"), &r.nLav1, &r.nLav1E},
        {s.indexOf("ORE_LAV2"), s.indexOf("LAV2_E"), &r.nLav2, &r.nLav2E},
        {s.indexOf("ORE_STRAO1"), s.indexOf("STRAO1_E"), &r.nStraor1, &r.nStraor1E},
        {s.indexOf("ORE_STRAO2"), s.indexOf("STRAO2_E"), &r.nStraor2, &r.nStraor2E},
        {s.indexOf("ORE_STRAO3"), s.indexOf("STRAO3_E"), &r.nStraor3, &r.nStraor3E},
    };
    const std::pair<int, Decimal*> spese[] = {
        {s.indexOf("SPESA_VITT"), &r.nVitto},
        {s.indexOf("SPESA_ALLO"), &r.nAlloggio},
        {s.indexOf("SPESA_TRAS"), &r.nTrasf},
        {s.indexOf("SPESA_EXTR"), &r.nSpeseExtra},
    };
    // Cost is accumulated day by day, so a rate that changes during the job is honoured: 8 hours
    // at 25 and then 4 hours at 30 give 12 hours and 320.
    perCommessa(ds, "COMMESSA", commessa, [&](const xbase::Table& t) {
        // Each day at the rates copied into it when it was confirmed.
        for (const Tipo& k : tipi) {
            const Decimal ore = numero(t, k.ore);
            *k.somma += ore;
            *k.costo += numero(t, k.tariffa) * ore;
        }
        for (const auto& [field, somma] : spese) *somma += numero(t, field);
    });
}

Decimal somma(kit::TDbfDataSet* ds, const char* field, long long commessa) {
    Decimal out;
    if (!ds || !ds->lOpen()) return out;
    const int f = ds->table()->structure().indexOf(field);
    perCommessa(ds, "COMMESSA", commessa, [&](const xbase::Table& t) { out += numero(t, f); });
    return out;
}

void fatture(Resoconto& r, kit::TDbfDataSet* ds, long long commessa) {
    if (!ds || !ds->lOpen()) return;
    const xbase::Structure& s = ds->table()->structure();
    const int fatt = s.indexOf("N_FATT");
    // The taxable total comes from its own column; it is not derived from the materials, labour
    // and extra sums beside it.
    const std::pair<int, Decimal*> totali[] = {
        {s.indexOf("IMPONI_MAT"), &r.nMateriali}, {s.indexOf("IMPONI_MO"), &r.nManodopera},
        {s.indexOf("IMPONI_EX"), &r.nExtra},      {s.indexOf("IMPONI_TOT"), &r.nTotaleImpo},
        {s.indexOf("IMPOSTA"), &r.nImposta},
    };
    perCommessa(ds, "N_COMMESSA", commessa, [&](const xbase::Table& t) {
        // The return leaves only the visitor, so the walk goes on with the next record. Without an
        // N_FATT column the number reads as 0 and no record counts.
        if (!(numero(t, fatt) > Decimal())) return;  // a transport document not invoiced
        for (const auto& [field, somma] : totali) *somma += numero(t, field);
    });
}

// The purchase price of each code met, looked up once: an exact match of the
// whole code; unset when no article has it.
class Prezzi {
public:
    // Holds the article data set for the lifetime of the object: order, scope and filter are
    // changed here and put back by the destructor.
    explicit Prezzi(kit::TDbfDataSet* articoli) : ds_(articoli && articoli->lOpen() ? articoli : nullptr) {
        if (!ds_) return;
        state_ = ds_->SaveState();
        xbase::Table& t = *ds_->table();
        int order = 0;
        // Takes the first order named CODICE, in any letter case; if there is none, one is created
        // below, because seek() needs an order on the code.
        for (int n = 1; n <= t.orderCount() && !order; ++n)
            if (QString::fromStdString(t.orderName(n)).compare(QLatin1String("CODICE"), Qt::CaseInsensitive) == 0) order = n;
        // A scope or filter left on the articles would hide some of them from the seek, and their
        // rows would then cost nothing.
        t.clearScope();
        t.clearFilter();
        if (order)
            t.setOrder(order);
        else
            t.createOrder("CODICE");
        codice_ = t.structure().indexOf("CODICE");
        prezzo_ = t.structure().indexOf("PREZZO_A");
    }
    ~Prezzi() {
        if (ds_) ds_->RestoreState(state_);
    }
    // A copy would restore the same saved state a second time.
    Prezzi(const Prezzi&) = delete;
    Prezzi& operator=(const Prezzi&) = delete;

    // The pointer refers to an entry of cache_ and stays valid as long as this object, since later
    // insertions do not move map elements. Null means no article, which differs from a price of 0.
    const Decimal* prezzo(std::string_view codice) {
        codice = xbase::trimRight(codice);
        if (!ds_ || codice.empty() || codice_ < 0) return nullptr;  // no code: no article
        // A failed search is cached too, as an empty optional, so an unknown code on many rows is
        // sought once.
        auto [it, nuovo] = cache_.try_emplace(std::string(codice));
        if (nuovo) it->second = cerca(codice);
        return it->second ? &*it->second : nullptr;
    }

private:
    std::optional<Decimal> cerca(std::string_view codice) {
        xbase::Table& t = *ds_->table();
        const int width = t.structure()[codice_].width;
        if (static_cast<int>(codice.size()) > width) return std::nullopt;  // no stored code is that long
        std::string key(codice);
        // With a field 6 wide, "AB1" is sought as "AB1" plus three spaces, so it cannot stop at
        // "AB12".
        key.resize(static_cast<size_t>(width), ' ');  // the whole field: never a prefix
        if (!t.seek(xbase::Value(key))) return std::nullopt;
        // Confirms the hit against the stored field, because an existing order was chosen by its
        // name alone.
        if (xbase::trimRight(t.text(codice_)) != codice) return std::nullopt;
        return numero(t, prezzo_);
    }

    kit::TDbfDataSet* ds_;
    kit::DataSetSnapshot state_;
    int codice_ = -1, prezzo_ = -1;
    std::unordered_map<std::string, std::optional<Decimal>> cache_;
};

Decimal materiale(kit::TDbfDataSet* righe, kit::TDbfDataSet* articoli, long long commessa) {
    Decimal out;
    if (!righe || !righe->lOpen()) return out;
    const xbase::Structure& s = righe->table()->structure();
    const int mo = s.indexOf("FLAG_MO"), codice = s.indexOf("CODICE_DOC"), qta = s.indexOf("QTA_DOC");
    if (codice < 0) return out;
    Prezzi prezzi(articoli);
    // Every row of the job but labour, whether or not it is on a document yet.
    perCommessa(righe, "N_COMMESSA", commessa, [&](const xbase::Table& t) {
        // Without a FLAG_MO column no row can be told apart as labour, so all of them are priced.
        if (mo >= 0 && t.logical(mo)) return;
        if (const Decimal* p = prezzi.prezzo(t.text(codice))) out += *p * numero(t, qta);
    });
    return out;
}

}  // namespace

Decimal Resoconto::TotaleOre() const { return nViaggio + nLav1 + nLav2 + nStraor1 + nStraor2 + nStraor3; }
Decimal Resoconto::SpeseChilometri() const { return nKm * costoKm; }
Decimal Resoconto::TotaleFatturato() const { return nTotaleImpo + nImposta; }
Decimal Resoconto::SpeseSostenute() const {
    return nViaggioE + nLav1E + nLav2E + nStraor1E + nStraor2E + nStraor3E + nVitto + nAlloggio + nTrasf + nSpeseExtra +
           nNoleggi + SpeseChilometri() + nPedaggi;
}
Decimal Resoconto::IvaMateriali() const { return nTotaleConsegnato * kAliquotaIvaMateriali; }
// Net of VAT on both sides: with 1000 taxable, 400 of expenses and 250 of delivered material,
// costs are 650 and Utile() is 350, whatever the tax.
Decimal Resoconto::CostiGenerale() const { return SpeseSostenute() + nTotaleConsegnato; }
Decimal Resoconto::Utile() const { return nTotaleImpo - CostiGenerale(); }
Decimal Resoconto::DifferenzaIva() const { return nImposta - IvaMateriali(); }

// The values are identified by position alone, so whoever reads the list depends on this order:
// nViaggio is at index 0 and the kilometre expense at 25. Inserting or moving one shifts those
// after it.
QVariantList Resoconto::Valori() const {
    QVariantList out;
    for (const Decimal& d : {nViaggio, nLav1, nLav2, nStraor1, nStraor2, nStraor3, nViaggioE, nLav1E, nLav2E, nStraor1E,
                             nStraor2E, nStraor3E, nVitto, nAlloggio, nTrasf, nSpeseExtra, nNoleggi, nKm, nPedaggi,
                             nMateriali, nManodopera, nExtra, nTotaleImpo, nImposta, nTotaleConsegnato, SpeseChilometri()})
        out << QVariant::fromValue(d);
    return out;
}

// The cost per kilometre is read before the job number is checked, so a result for job 0 still
// carries the rate, with the sums left as constructed.
Resoconto CalcolaResoconto(const ArchiviResoconto& a, long long commessa) {
    Resoconto r;
    if (a.servizio && a.servizio->lOpen() && a.servizio->FieldIndex(QStringLiteral("COSTO_KM")) >= 0) {
        a.servizio->Refresh();
        const kit::DataSetSnapshot state = a.servizio->SaveState();
        a.servizio->GoTop();
        r.costoKm = a.servizio->Num(QStringLiteral("COSTO_KM"));
        a.servizio->RestoreState(state);
    }
    // Job order 0 is where every record without a job sits: none of it is a job's.
    if (commessa <= 0) return r;
    presenze(r, a.presenze, commessa);
    r.nNoleggi = somma(a.noleggi, "IMPORTO", commessa);
    r.nKm = somma(a.chilometri, "CHILOMETRI", commessa);
    r.nPedaggi = somma(a.autostrada, "IMPORTO", commessa);
    fatture(r, a.documenti, commessa);
    r.nTotaleConsegnato = materiale(a.righe, a.articoli, commessa);
    return r;
}

void PubblicaResoconto(const Resoconto& r) { kit::ProcessValues::set(kAResoconto, r.Valori()); }

// Breaking even counts as red: the profit must be above 0 to be green.
QColor ColoreUtile(const Decimal& utile) { return utile > Decimal() ? kColoreVerde : kColoreRosso; }
// The reverse of the profit: a positive difference, more VAT invoiced than computed on the
// materials, is red, and 0 is green.
QColor ColoreDifferenzaIva(const Decimal& differenza) { return differenza > Decimal() ? kColoreRosso : kColoreVerde; }

}  // namespace joborders
