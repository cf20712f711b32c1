/*
 * Prices, totals and stores customer quotes, kept as a header record in `testata` and numbered
 * rows in `righe`. A re-pricing goes from AggiornaRighe through one of the three Applica functions
 * to priceAll, which writes the rows, stores the mode in the header and lets AggiornaTotale sum
 * the stored amounts. The quote worked on is the one `testata` stands on, so a caller positions it
 * first. Functions that walk `righe` save its state and restore it, so the caller's row, order,
 * scope and filter come back. A row added by AggiungiRigaPreventivo has no sale price or amount
 * until a re-pricing follows.
 */
#include "quotes/pricing.h"

#include <QVariant>
#include <algorithm>
#include <vector>

#include "common/numbering.h"
#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace quotes {

namespace {

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

// Gate for the functions that write: a data set in the middle of an edit or insert is turned away,
// because they move the record pointer and write records of their own.
bool browsing(const kit::TDbfDataSet& ds) { return ds.lOpen() && ds.state() == kit::DataSetState::Browse; }

// The rounding follows the table's own layout, so a computed price has the precision it will have
// when read back; `fallback` serves only when the field does not exist.
int decimalsOf(const xbase::Table& t, const char* field, int fallback) {
    const int i = t.structure().indexOf(field);
    return i < 0 ? fallback : t.structure()[i].decimals;
}

// Tests a value against the field's width and decimals before anything is written. A field the
// table lacks counts as fitting.
bool fits(const xbase::Table& t, const char* field, const Decimal& v) {
    const int i = t.structure().indexOf(field);
    return i < 0 || v.toField(t.structure()[i].width, t.structure()[i].decimals).has_value();
}

// Worked in Decimal, so 15 gives exactly 0.15 and a mark-up factor of exactly 1.15, without binary
// rounding.
Decimal percent(int p) { return Decimal(p) / Decimal(100); }

// At end of file the answer is 0, which callers treat like a missing quote number: they stop at n
// <= 0.
long long currentNumber(const kit::TDbfDataSet& testata) {
    return testata.Eof() ? 0 : testata.Num(QStringLiteral("N_PREV")).toLongLong();
}

// Fixed-width fields are padded with blanks; cutting them lets AggiornaArticoli compare contents.
// A missing field reads as empty.
QString text(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i < 0 ? QString() : kit::fromTable(xbase::trimRight(t.text(i)));
}

// A missing flag reads as false, so a row in a table without FLAG_MO and FLAG_EX is priced as
// material.
bool logical(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i >= 0 && t.logical(i);
}

Decimal number(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i < 0 ? Decimal() : t.number(i);
}

// Prices one row (the table's current record, locked) by `l`; false, with
// nothing written, when a value does not fit its field.
bool priceRow(kit::TDbfDataSet& righe, const Listino& l) {
    // `t` and `righe` share one current record: values are read through the table and written
    // through the data set, so the caller must not move either in between.
    const xbase::Table& t = *righe.table();
    const TipoRiga tipo = TipoDi(logical(t, "FLAG_MO"), logical(t, "FLAG_EX"));
    const Decimal v = PrezzoVendita(tipo, l, number(t, "PREZZO_L"), number(t, "PREZZO_A"),
                                    decimalsOf(t, "PREZZO_V", 5));
    // The amount uses the price already rounded to its field, so it agrees with the stored
    // PREZZO_V: 1.23457 times 1000 gives 1234.57.
    const Decimal importo = (v * number(t, "QTA_PREV")).rounded(decimalsOf(t, "IMPORTO", 2));
    // Both values are tested before the first Put; otherwise a row could end up with a new price
    // beside its old amount.
    if (!fits(t, "PREZZO_V", v) || !fits(t, "IMPORTO", importo)) return false;
    righe.Put(QStringLiteral("CLIENTE"), l.cliente);
    righe.Put(QStringLiteral("PREZZO_V"), num(v));
    righe.Put(QStringLiteral("IMPORTO"), num(importo));
    return true;
}

// Works in three steps: the rows one by one, each under its own lock, then the messages about rows
// left out, then the header with mode and totals. An early return gives an empty result, which
// converts to false.
EsitoPrezzi priceAll(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const Listino& l) {
    EsitoPrezzi out;
    if (!browsing(testata) || !browsing(righe)) return out;
    const long long n = currentNumber(testata);
    if (n <= 0) return out;
    QStringList tooWide;
    // The record numbers are gathered before any write, so the loop works from a fixed list and
    // not from a selection that its own writes could disturb.
    const std::vector<uint32_t> rows = common::RecordsEqual(righe, "NUMERO_PRE", n);
    {
        const kit::DataSetSnapshot s = righe.SaveState();
        xbase::Table& t = *righe.table();
        // Scope, filter and order belong to the caller's view and are lifted while the loop jumps
        // by record number; RestoreState brings them back.
        t.clearScope();
        t.clearFilter();
        t.setOrder(0);
        for (uint32_t recno : rows) {
            if (!t.goTo(recno)) continue;
            const QString riga = text(t, "N_RIGA_PRE");
            if (!righe.Lock()) {  // the table layer has said so; this row keeps its prices
                out.bloccate << riga;
                continue;
            }
            // Read again under the lock: a row deleted or moved meanwhile is left alone.
            if (t.deleted() || number(t, "NUMERO_PRE") != Decimal(n)) {
                // Each way out of the loop body after a granted lock has to release it, this one
                // included, or the record stays locked for other users.
                righe.Unlock();
                continue;
            }
            if (priceRow(righe, l))
                ++out.righe;
            else
                tooWide << riga;
            righe.Unlock();
        }
        // The caller's row is back before the messages appear and before AggiornaTotale takes its
        // own snapshot.
        righe.RestoreState(s);
    }
    if (!tooWide.isEmpty())
        kit::MSGALERT(QStringLiteral("Prezzo troppo grande per il campo: righe non aggiornate %1").arg(tooWide.join(QStringLiteral(", "))),
                      {}, righe.alertParent());
    if (!out.bloccate.isEmpty())
        kit::MSGALERT(QStringLiteral("Righe bloccate da un altro utente, prezzi non aggiornati: %1")
                          .arg(out.bloccate.join(QStringLiteral(", "))),
                      {}, righe.alertParent());
    // Added only now, so that the two messages name different rows, while the result still lists
    // both kinds as not re-priced and converts to false.
    out.bloccate << tooWide;

    // When the header lock is refused the rows already carry their new prices; `out.testata` stays
    // false, so the caller sees that mode and totals were not stored.
    if (!testata.Lock()) return out;
    testata.Put(QStringLiteral("FLAG_PREZZ"), l.modo);
    // Without a customer change `codcli` is empty and the stored code stays.
    if (l.codcli) testata.Put(QStringLiteral("CODCLI"), QVariant(*l.codcli));
    testata.Unlock();
    // The header lock was released just before because AggiornaTotale takes it itself. It sums
    // stored amounts, so a row that was locked counts with its old one.
    if (const auto tot = AggiornaTotale(testata, righe)) {
        out.totali = *tot;
        out.testata = true;
    }
    return out;
}

// `l` is a copy: the mode set here replaces whatever the caller had in it, and the caller's
// Listino does not change.
EsitoPrezzi applica(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l, Modo m) {
    l.modo = static_cast<int>(m);
    return priceAll(testata, righe, l);
}

QString pictureText(const kit::TDbfDataSet& ds, const char* field) { return ds.Text(QString::fromLatin1(field)); }

}  // namespace

// Pricing, totals and print preparation all classify rows here, so a row belongs to one kind
// everywhere; with both flags set it is labour.
TipoRiga TipoDi(bool flagMo, bool flagEx) {
    if (flagMo) return TipoRiga::Manodopera;
    if (flagEx) return TipoRiga::Extra;
    return TipoRiga::Materiale;
}

Decimal PrezzoVendita(TipoRiga tipo, const Listino& l, const Decimal& prezzoL, const Decimal& prezzoA, int decimals) {
    // The list price is the starting point and stays in force for mode 1, for labour and for extra
    // rows. Discount and mark-up touch material only; for example, mode 3 with a purchase price of
    // 50 and a mark-up of 30 gives 65.
    Decimal v = prezzoL;
    if (tipo == TipoRiga::Materiale) {
        if (l.modo == static_cast<int>(Modo::Scontato)) v = prezzoL * (Decimal(1) - percent(l.sconto));
        if (l.modo == static_cast<int>(Modo::Ricaricato)) v = prezzoA * (Decimal(1) + percent(l.maggiora));
    }
    // The early rounding can change the result. With list price 1.11, discount 15, K 50 and two
    // decimals, 0.9435 becomes 0.94 and then 1.41; without this step it would be 1.41525, stored
    // as 1.42.
    v = v.rounded(decimals);  // as stored, and read back for K
    // A K of 0 or below leaves the price as it is.
    if (l.k > 0) v = (v * (Decimal(1) + percent(l.k))).rounded(decimals);
    return v;
}

// The case numbers are the values of Modo as stored in FLAG_PREZZ, so the two must change
// together.
EsitoPrezzi AggiornaRighe(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const Listino& l) {
    switch (l.modo) {
        case 1: return ApplicaListino(testata, righe, l);
        case 2: return ApplicaSconto(testata, righe, l);
        case 3: return ApplicaRicarico(testata, righe, l);
        default: return {};
    }
}

EsitoPrezzi ApplicaListino(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l) {
    return applica(testata, righe, std::move(l), Modo::Listino);
}
EsitoPrezzi ApplicaSconto(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l) {
    return applica(testata, righe, std::move(l), Modo::Scontato);
}
EsitoPrezzi ApplicaRicarico(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, Listino l) {
    return applica(testata, righe, std::move(l), Modo::Ricaricato);
}

// Adds up IMPORTO as stored and recalculates no price, so it must run after the rows are written.
// `righe` only has to be open, while the header must be in browse state because it is written.
std::optional<TotaliPreventivo> AggiornaTotale(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe) {
    if (!browsing(testata) || !righe.lOpen()) return std::nullopt;
    const long long n = currentNumber(testata);
    if (n <= 0) return std::nullopt;
    TotaliPreventivo tot;
    {
        const kit::DataSetSnapshot s = righe.SaveState();  // the current row comes back
        xbase::Table& t = *righe.table();
        const int ii = t.structure().indexOf("IMPORTO"), im = t.structure().indexOf("FLAG_MO"),
                  ie = t.structure().indexOf("FLAG_EX");
        // SelectEqual narrows the table to the quote's rows, and the walk ends at the end of that
        // selection. A quote without rows gives three zeros, which are stored like any other sums.
        for (common::SelectEqual(t, "NUMERO_PRE", n); !t.eof(); t.skip()) {
            const Decimal a = t.number(ii);
            switch (TipoDi(t.logical(im), t.logical(ie))) {
                case TipoRiga::Manodopera: tot.manodopera += a; break;
                case TipoRiga::Extra: tot.extra += a; break;
                case TipoRiga::Materiale: tot.materiale += a; break;
            }
        }
        righe.RestoreState(s);
    }
    const xbase::Table& h = *testata.table();
    // All three sums are checked before the lock and the first Put, so the header never mixes new
    // sums with old ones.
    for (const auto& [field, v] : {std::pair{"IMPORTO_MA", tot.materiale}, std::pair{"IMPORTO_MO", tot.manodopera},
                                   std::pair{"IMPORTO_EX", tot.extra}}) {
        if (!fits(h, field, v)) {
            kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1 del preventivo %2: i totali non sono "
                                         "stati registrati")
                              .arg(QString::fromLatin1(field))
                              .arg(n),
                          {}, testata.alertParent());
            return std::nullopt;
        }
    }
    if (!testata.Lock()) return std::nullopt;
    testata.Put(QStringLiteral("IMPORTO_MA"), num(tot.materiale));
    testata.Put(QStringLiteral("IMPORTO_MO"), num(tot.manodopera));
    testata.Put(QStringLiteral("IMPORTO_EX"), num(tot.extra));
    testata.Unlock();
    return tot;
}

// Goes through the quote's rows, looks up each material or labour code in its source table and
// rewrites the row only where something differs. A null or closed source table simply finds
// nothing, so rows of that kind stay as they are.
int AggiornaArticoli(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, kit::TDbfDataSet* magazzi,
                     kit::TDbfDataSet* tipiMo) {
    if (!browsing(testata) || !browsing(righe)) return 0;
    const long long n = currentNumber(testata);
    if (n <= 0) return 0;
    // What each code's source holds now, read once.
    struct Source {
        QString fornitore, estesa, foto;
    };
    // Reads the source table from the top until the first record with the code, so with duplicate
    // codes the first in stored order wins. The source's own position and view are restored on
    // each call.
    auto lookup = [](kit::TDbfDataSet* ds, const char* keyField, const QString& code, bool article,
                     Source& out) {
        if (!ds || !ds->lOpen()) return false;
        const kit::DataSetSnapshot s = ds->SaveState();
        xbase::Table& t = *ds->table();
        t.clearScope();
        t.clearFilter();
        t.setOrder(0);
        const int ki = t.structure().indexOf(keyField);
        // Key and field are compared over the full width, so code AB1 does not match a record
        // holding AB12.
        const QString padded = kit::FieldKey(&t, QString::fromLatin1(keyField), code);  // exact
        bool found = false;
        // A blank code is not searched for, since it would match the first source record whose
        // code is blank.
        if (ki >= 0 && !padded.isEmpty() && !kit::TrimRight(code).isEmpty()) {
            const std::string key = kit::toTable(padded);
            for (t.goTop(); !t.eof(); t.skip()) {
                if (t.text(ki) != key) continue;
                // Only articles have a supplier code; for labour it stays empty and is neither
                // compared nor written below.
                if (article) out.fornitore = text(t, "CODICE_FO");
                out.estesa = kit::fromTable(t.get("DESCRI_EST").text());
                out.foto = text(t, "FOTO");
                found = true;
                break;
            }
        }
        ds->RestoreState(s);
        return found;
    };
    int written = 0;
    const std::vector<uint32_t> rows = common::RecordsEqual(righe, "NUMERO_PRE", n);
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    for (uint32_t recno : rows) {
        if (!t.goTo(recno)) continue;
        const TipoRiga tipo = TipoDi(logical(t, "FLAG_MO"), logical(t, "FLAG_EX"));
        // Extra rows are typed by hand and have no source to copy from.
        if (tipo == TipoRiga::Extra) continue;
        Source src;
        const QString code = text(t, "ARTINT_PRE");
        const bool found = tipo == TipoRiga::Materiale ? lookup(magazzi, "CODICE", code, true, src)
                                                       : lookup(tipiMo, "CODICE_MO", code, false, src);
        if (!found) continue;
        // Rows that already match are neither locked nor counted. The extended description is
        // compared untrimmed, so a difference in trailing blanks alone is a change.
        const bool same = kit::fromTable(t.get("DESCRI_EST").text()) == src.estesa && text(t, "FOTO") == src.foto &&
                          (tipo != TipoRiga::Materiale || text(t, "ARTFOR_PRE") == src.fornitore);
        if (same) continue;
        // A refused lock leaves the row out of the count and the loop goes on.
        if (!righe.Lock()) continue;
        if (tipo == TipoRiga::Materiale) righe.Put(QStringLiteral("ARTFOR_PRE"), src.fornitore);
        righe.Put(QStringLiteral("DESCRI_EST"), src.estesa);
        righe.Put(QStringLiteral("FOTO"), src.foto);
        righe.Unlock();
        ++written;
    }
    righe.RestoreState(s);
    return written;
}

// Adds the sums stored by the last totalling, not the rows themselves; without a current header it
// is 0.
Decimal TotalePrev(const kit::TDbfDataSet& testata) {
    if (!testata.lOpen() || testata.Eof()) return {};
    return testata.Num(QStringLiteral("IMPORTO_MA")) + testata.Num(QStringLiteral("IMPORTO_MO")) +
           testata.Num(QStringLiteral("IMPORTO_EX"));
}

// ---------------------------------------------------------------- the store

ClientePreventivo ClienteDaAnagrafe(const kit::TDbfDataSet& a) {
    ClientePreventivo c;
    // Without a current partner the defaults go back: code 0, empty texts, no discount and no
    // mark-up.
    if (!a.lOpen() || a.Eof()) return c;
    c.codice = a.Num(QStringLiteral("CODICE_AN")).toLongLong();
    c.nome = kit::TrimRight(a.Text(QStringLiteral("RAGSOC_AN")));
    c.referente = kit::TrimRight(a.Text(QStringLiteral("TITOLA_AN")));
    c.pagamento = kit::TrimRight(a.Text(QStringLiteral("TIPA_AN")));
    c.sconto = static_cast<int>(a.Num(QStringLiteral("SCONTO_AN")).toLongLong());
    c.maggiora = static_cast<int>(a.Num(QStringLiteral("MAGGIORA")).toLongLong());
    return c;
}

std::optional<long long> NuovoPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& servizio,
                                         const ClientePreventivo& c, const QDate& data) {
    if (!browsing(testata)) return std::nullopt;
    // The number is claimed before the header is appended, and nothing here gives it back: if the
    // append fails, the sequence has a gap.
    const std::optional<long long> n = common::AssegnaNumero(&servizio, QStringLiteral("P_PREV"));
    if (!n) return std::nullopt;  // told; no header without its number
    const kit::DataSetSnapshot s = testata.SaveState();
    bool stored = false;
    if (testata.AddNew()) {
        // The chain stops at the first refused Put; Update is then not called and the half-filled
        // record is cancelled.
        const bool ok =
            testata.Put(QStringLiteral("N_PREV"), QVariant(*n)) && testata.Put(QStringLiteral("REV_PREV"), 0) &&
            testata.Put(QStringLiteral("DATA_PREV"), data) && testata.Put(QStringLiteral("CLIENTE"), c.nome) &&
            testata.Put(QStringLiteral("CODCLI"), QVariant(c.codice)) &&
            testata.Put(QStringLiteral("REFER_PRE"), c.referente) &&
            testata.Put(QStringLiteral("MODPAG_PRE"), c.pagamento) &&
            testata.Put(QStringLiteral("FLAG_PREZZ"), static_cast<int>(Modo::Listino)) &&
            testata.Put(QStringLiteral("SCONTO"), std::clamp(c.sconto, 0, 99)) &&
            testata.Put(QStringLiteral("MAGGIORA"), std::clamp(c.maggiora, 0, 99)) &&
            testata.Put(QStringLiteral("PERC_K"), 0);
        stored = ok && testata.Update();
        // Still in insert state means a Put or the Update failed; the pending record has to go
        // before the earlier state is restored.
        if (testata.state() == kit::DataSetState::Insert) testata.Cancel();
    }
    testata.RestoreState(s);
    if (!stored) return std::nullopt;
    // The new quote becomes the current one.
    const std::vector<uint32_t> found = common::RecordsEqual(testata, "N_PREV", *n);
    if (!found.empty()) testata.GoTo(found.back());
    return n;
}

// Copies from the article `m` stands on, so the caller positions it first. The quantity keeps its
// default of 1.
RigaPreventivo RigaDaArticolo(const kit::TDbfDataSet& m) {
    RigaPreventivo r;
    r.tipo = TipoRiga::Materiale;
    r.codice = kit::TrimRight(m.Text(QStringLiteral("CODICE")));
    r.codiceFornitore = kit::TrimRight(m.Text(QStringLiteral("CODICE_FO")));
    r.descrizione = kit::TrimRight(m.Text(QStringLiteral("DESCRI")));
    // Kept untrimmed, as AggiornaArticoli also copies and compares it.
    r.descrizioneEstesa = m.Text(QStringLiteral("DESCRI_EST"));
    r.prezzoL = m.Num(QStringLiteral("PREZZO_L"));
    r.prezzoA = m.Num(QStringLiteral("PREZZO_A"));
    r.foto = kit::TrimRight(pictureText(m, "FOTO"));
    r.ordine = static_cast<int>(m.Num(QStringLiteral("ORD_DI_STA")).toLongLong());
    return r;
}

RigaPreventivo RigaDaManodopera(const kit::TDbfDataSet& mo) {
    RigaPreventivo r;
    r.tipo = TipoRiga::Manodopera;
    r.codice = kit::TrimRight(mo.Text(QStringLiteral("CODICE_MO")));
    r.descrizione = kit::TrimRight(mo.Text(QStringLiteral("DESCRI_MO")));
    r.descrizioneEstesa = mo.Text(QStringLiteral("DESCRI_EST"));
    r.prezzoL = mo.Num(QStringLiteral("PREZZO_MO"));  // its cost COSTO_MO is not a quote price
    r.prezzoA = r.prezzoL;
    r.foto = kit::TrimRight(pictureText(mo, "FOTO"));
    // Labour takes 9999 and extras 9998, so in ascending ORD_DI_STA labour comes after extras, and
    // both after articles with lower numbers.
    r.ordine = kOrdineManodopera;
    return r;
}

RigaPreventivo RigaExtra(const QString& codice, const QString& descrizione, const Decimal& prezzoL,
                         const Decimal& prezzoA) {
    RigaPreventivo r;
    r.tipo = TipoRiga::Extra;
    r.codice = codice;
    r.descrizione = descrizione;
    r.prezzoL = prezzoL;
    r.prezzoA = prezzoA;
    r.ordine = kOrdineExtra;
    return r;
}

// Takes the highest number in use, not the count of rows, so gaps are not filled: rows 001, 002
// and 005 give 6. One row numbered 999 is enough for the answer 0, even with gaps below it;
// RinumeraRighePreventivo closes them. A closed table also gives 0.
int ProssimaRigaPreventivo(kit::TDbfDataSet& righe, long long numero) {
    if (!righe.lOpen()) return 0;
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    const int ri = t.structure().indexOf("N_RIGA_PRE");
    int highest = 0;
    for (common::SelectEqual(t, "NUMERO_PRE", numero); !t.eof(); t.skip())
        highest = std::max(highest, common::RowNumberOf(t.text(ri)));
    righe.RestoreState(s);
    return highest >= 999 ? 0 : highest + 1;
}

uint32_t AggiungiRigaPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const RigaPreventivo& r) {
    if (!browsing(testata) || !browsing(righe)) return 0;
    const long long n = currentNumber(testata);
    if (n <= 0) return 0;
    // Asked before AddNew, because it walks `righe` and so cannot run while a new record is
    // pending.
    const int riga = ProssimaRigaPreventivo(righe, n);
    if (riga == 0) {
        kit::MSGALERT(QStringLiteral("Il preventivo ha già 999 righe: la riga non è stata aggiunta"), {},
                      righe.alertParent());
        return 0;
    }
    const kit::DataSetSnapshot s = righe.SaveState();
    uint32_t recno = 0;
    if (righe.AddNew()) {
        // Row numbers are text of three digits, 7 being stored as "007", so that sorting them as
        // text gives numeric order. As in NuovoPreventivo, the first refused Put ends the chain.
        const bool ok =
            righe.Put(QStringLiteral("NUMERO_PRE"), QVariant(n)) &&
            righe.Put(QStringLiteral("N_RIGA_PRE"), QString::number(riga).rightJustified(3, QLatin1Char('0'))) &&
            righe.Put(QStringLiteral("CLIENTE"), kit::TrimRight(testata.Text(QStringLiteral("CLIENTE")))) &&
            righe.Put(QStringLiteral("DATA_PREV"), testata.Date(QStringLiteral("DATA_PREV"))) &&
            righe.Put(QStringLiteral("ARTINT_PRE"), r.codice) &&
            righe.Put(QStringLiteral("ARTFOR_PRE"), r.tipo == TipoRiga::Materiale ? r.codiceFornitore : QString()) &&
            righe.Put(QStringLiteral("DESCRI_PRE"), r.descrizione) &&
            righe.Put(QStringLiteral("DESCRI_EST"), r.descrizioneEstesa) &&
            righe.Put(QStringLiteral("QTA_PREV"), num(r.quantita)) &&
            righe.Put(QStringLiteral("PREZZO_L"), num(r.prezzoL)) &&
            righe.Put(QStringLiteral("PREZZO_A"), num(r.prezzoA)) &&
            righe.Put(QStringLiteral("FLAG_MO"), r.tipo == TipoRiga::Manodopera) &&
            righe.Put(QStringLiteral("FLAG_EX"), r.tipo == TipoRiga::Extra) &&
            righe.Put(QStringLiteral("FOTO"), r.foto) && righe.Put(QStringLiteral("ORD_DI_STA"), r.ordine) &&
            righe.Put(QStringLiteral("STAMPATO"), false);
        // The record number must be read here, while the new row is current; RestoreState moves
        // back to the caller's row.
        if (ok && righe.Update()) recno = righe.RecNo();
        if (righe.state() == kit::DataSetState::Insert) righe.Cancel();
    }
    righe.RestoreState(s);
    return recno;
}

int RinumeraRighePreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe) {
    if (!browsing(testata) || !browsing(righe)) return 0;
    const long long n = currentNumber(testata);
    if (n <= 0) return 0;
    const std::vector<uint32_t> rows = common::RecordsEqual(righe, "NUMERO_PRE", n);
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    int kept = 0, next = 0;
    for (uint32_t recno : rows) {
        if (!t.goTo(recno)) continue;
        if (!righe.Lock()) {
            // The row keeps its old number, yet its place is counted, so the rows after it get the
            // numbers they would have had: with the second of three locked, the third still
            // becomes 003.
            ++kept;
            ++next;
            continue;
        }
        // Checked under the lock: a row deleted or moved to another quote meanwhile takes no
        // number, so it leaves no gap.
        if (!t.deleted() && number(t, "NUMERO_PRE") == Decimal(n))
            righe.Put(QStringLiteral("N_RIGA_PRE"), QString::number(++next).rightJustified(3, QLatin1Char('0')));
        righe.Unlock();
    }
    righe.RestoreState(s);
    return kept;
}

}  // namespace quotes
