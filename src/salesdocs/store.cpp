/*
 * Writes and deletes the rows of transport documents and invoices, registers their headers and
 * works out invoice totals, on tables that open forms may be browsing. Both kinds of document use
 * the same tables, and the Legame value selects which number fields tie a row to its header. Row
 * additions and deletions take the header's lock first, so that numbering happens while it is
 * held, then write the row and restore the position of both tables. Totals run in two stages:
 * CalcolaTotali is pure arithmetic over rows already read, and Calcola feeds it from the tables
 * and stores the outcome in the current header.
 */
#include "salesdocs/store.h"

#include <QVariant>
#include <algorithm>

#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "masterdata/vatcodes.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace salesdocs {

namespace {

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

// Transport numbers and invoice numbers live in separate fields, each with its own row number, so
// every search and write has to take both names from the same Legame.
const char* numberField(Legame l) { return l == Legame::Trasporto ? "N_DOC" : "N_FATT"; }
const char* rowField(Legame l) { return l == Legame::Trasporto ? "N_RIGADOC" : "N_RIGAFATT"; }

// A dataset in the middle of an edit or an append is turned away, because the operations below
// move the record pointer and start appends of their own.
bool browsing(const kit::TDbfDataSet& ds) { return ds.lOpen() && ds.state() == kit::DataSetState::Browse; }

int fieldIndex(const xbase::Table& t, const char* name) { return t.structure().indexOf(name); }

using common::SelectEqual;

// The header of document `numero`, locked; false (nothing held) when there
// is none or its lock is refused. The caller has saved the state.
bool lockHeader(kit::TDbfDataSet& testate, Legame legame, long long numero, bool& refused) {
    refused = false;
    xbase::Table& t = *testate.table();
    // Whatever scope, filter or order the form has set is dropped, so that the search covers the
    // whole table and not just the documents on show.
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    if (!t.locate(xbase::Expr::compile(std::string(numberField(legame)) + " = ?", t.structure(),
                                       {xbase::Value(numero)})))
        return false;
    // The refused flag separates the two false results: callers stop when another holder has the
    // header, while AggiungiRigaDocumento goes on when there is no such header.
    if (!testate.Lock()) {
        refused = true;
        return false;
    }
    return true;
}

// Returns the name of the first field whose value does not fit, or an empty string when all fit. A
// numeric field of width 8 with 2 decimals, for instance, takes 99999.99 but not 100000.00. A
// field that the table lacks is passed over.
QString firstTooWide(const xbase::Table& t, const std::vector<std::pair<const char*, Decimal>>& values) {
    for (const auto& [name, v] : values) {
        const int i = fieldIndex(t, name);
        if (i >= 0 && !v.toField(t.structure()[i].width, t.structure()[i].decimals)) return QString::fromLatin1(name);
    }
    return {};
}

// Takes the maximum instead of counting rows, so gaps do no harm: rows 001, 002 and 005 give 5.
// Gives 0 for a document without rows. Leaves the table scoped to the document, so the caller has
// to save and restore its state.
int highestRow(xbase::Table& t, Legame legame, long long numero) {
    const int ri = fieldIndex(t, rowField(legame));
    int highest = 0;
    SelectEqual(t, numberField(legame), numero);
    for (; !t.eof(); t.skip()) highest = std::max(highest, common::RowNumberOf(t.text(ri)));
    return highest;
}

// Numbers the document's rows 1, 2, 3 and so on, in the order in which SelectEqual yields them,
// and returns how many could not be locked. It moves the record pointer and clears scope and
// filter; the caller saves the state.
int renumber(kit::TDbfDataSet& righe, Legame legame, long long numero) {
    xbase::Table& t = *righe.table();
    std::vector<uint32_t> rows;
    SelectEqual(t, numberField(legame), numero);
    // The record numbers are gathered before the first write, so changing row numbers cannot
    // disturb the walk.
    for (; !t.eof(); t.skip()) rows.push_back(t.recno());
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    const QString field = QString::fromLatin1(rowField(legame));
    int left = 0, n = 0;
    for (uint32_t recno : rows) {
        ++n;
        t.goTo(recno);
        if (!righe.Lock()) {
            // A row locked elsewhere keeps its old number but still uses up its position. With
            // rows 001, 003 and 004 and the second one locked, the third is written as 003 and the
            // result is 1.
            ++left;
            continue;
        }
        // Read again under the lock: a row deleted or moved to another document meanwhile keeps out.
        if (!t.deleted() && t.number(fieldIndex(t, numberField(legame))) == Decimal(numero))
            righe.Put(field, NumeroRiga(n));
        else
            --n;
        righe.Unlock();
    }
    return left;
}

}  // namespace

// ---------------------------------------------------------------- row numbers

QString NumeroRiga(int n) { return QString::number(n).rightJustified(3, QLatin1Char('0')); }

std::vector<uint32_t> RigheDelDocumento(kit::TDbfDataSet& righe, Legame legame, long long numero) {
    return common::RecordsEqual(righe, numberField(legame), numero);
}

// A preview of the next number, taken without a lock: AggiungiRigaDocumento works it out again
// under the header's lock. The result 0 means either that the table is closed or that the document
// is full.
int ProssimaRiga(kit::TDbfDataSet& righe, Legame legame, long long numero) {
    if (!righe.lOpen()) return 0;
    const kit::DataSetSnapshot s = righe.SaveState();
    const int highest = highestRow(*righe.table(), legame, numero);
    righe.RestoreState(s);
    return highest >= kMaxRighe ? 0 : highest + 1;
}

int RinumeraRighe(kit::TDbfDataSet& righe, Legame legame, long long numero) {
    if (!browsing(righe)) return 0;
    const kit::DataSetSnapshot s = righe.SaveState();
    const int left = renumber(righe, legame, numero);
    righe.RestoreState(s);
    return left;
}

// ---------------------------------------------------------------- rows of an open document

RisultatoRiga AggiungiRigaDocumento(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const Documento& doc,
                                    const RigaDocumento& r) {
    RisultatoRiga out;
    if (!browsing(testate) || !browsing(righe) || doc.numero <= 0) return out;
    // The amount is quantity times price; the discount is stored beside it and does not enter the
    // product. 3 at 12.50 with a discount of 10 gives 37.50.
    const Decimal importo = r.quantita * r.prezzo;
    const QString wide = firstTooWide(*righe.table(), {{"CODICE_DE", Decimal(r.cliente)},
                                                       {"QTA_DOC", r.quantita},
                                                       {"PREZZO_DOC", r.prezzo},
                                                       {"SCONTO_DOC", Decimal(r.sconto)},
                                                       {"IMPORTO_DO", importo},
                                                       {"N_COMMESSA", Decimal(r.commessa)}});
    // Checked before any lock or append, so a value that is too large leaves both tables as they
    // were.
    if (!wide.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1: la riga non è stata registrata").arg(wide),
                      {}, righe.alertParent());
        out.esito = EsitoRiga::TroppoGrande;
        return out;
    }
    const kit::DataSetSnapshot hs = testate.SaveState();
    bool refused = false;
    // The header's lock is held from here until finish, so two users adding to the same document
    // through this function cannot both read the same highest row number.
    const bool held = lockHeader(testate, doc.legame, doc.numero, refused);
    if (refused) {
        testate.RestoreState(hs);
        out.esito = EsitoRiga::TestataBloccata;
        return out;
    }
    const kit::DataSetSnapshot rs = righe.SaveState();
    const int n = highestRow(*righe.table(), doc.legame, doc.numero) + 1;
    righe.RestoreState(rs);
    // Common exit once the lock question is settled. The unlock comes before the restore, while
    // the locked header is still the current record.
    auto finish = [&](EsitoRiga e) {
        if (held) testate.Unlock();
        testate.RestoreState(hs);
        out.esito = e;
        return out;
    };
    if (n > kMaxRighe) {
        kit::MSGALERT(QStringLiteral("Il documento ha già %1 righe: la riga non è stata registrata").arg(kMaxRighe), {},
                      righe.alertParent());
        return finish(EsitoRiga::TroppeRighe);
    }
    const kit::DataSetSnapshot ws = righe.SaveState();
    out.numero = NumeroRiga(n);
    if (righe.AddNew()) {
        const bool trasporto = doc.legame == Legame::Trasporto;
        // The chain stops at the first Put that fails; ok then stays false, Update is skipped and
        // the pending record is cancelled below.
        bool ok = righe.Put(QStringLiteral("CODICE_DE"), QVariant(r.cliente)) &&
                  righe.Put(QStringLiteral("CODICE_DOC"), r.codice) &&
                  righe.Put(QStringLiteral("DESCRI_DOC"), r.descrizione) &&
                  righe.Put(QStringLiteral("UM_DOC"), r.unita) &&
                  righe.Put(QStringLiteral("QTA_DOC"), num(r.quantita)) &&
                  righe.Put(QStringLiteral("PREZZO_DOC"), num(r.prezzo)) &&
                  righe.Put(QStringLiteral("SCONTO_DOC"), r.sconto) &&
                  righe.Put(QStringLiteral("IMPORTO_DO"), num(importo)) &&
                  righe.Put(QStringLiteral("P_IVARIGA"), r.codiceIva) &&
                  righe.Put(QStringLiteral("NOTE_DOC"), r.note) &&
                  righe.Put(QStringLiteral("N_COMMESSA"), QVariant(r.commessa)) &&
                  righe.Put(QStringLiteral("FATTURARE"), r.fatturare) &&
                  righe.Put(QStringLiteral("FLAG_MO"), r.manodopera) &&
                  righe.Put(QStringLiteral("FLAG_EX"), r.extra);
        if (ok && !r.descrizioneEstesa.isEmpty()) ok = righe.Put(QStringLiteral("DESCRI_EST"), r.descrizioneEstesa);
        // Only the number, date and row number of the document's own kind are written, so the row
        // does not turn up under the other numbering.
        if (ok && trasporto)
            ok = righe.Put(QStringLiteral("N_DOC"), QVariant(doc.numero)) &&
                 righe.Put(QStringLiteral("TIPO_DOC"), doc.tipoDoc) &&
                 righe.Put(QStringLiteral("DATA_DOC"), doc.data) && righe.Put(QStringLiteral("N_RIGADOC"), out.numero);
        if (ok && !trasporto)
            ok = righe.Put(QStringLiteral("N_FATT"), QVariant(doc.numero)) &&
                 righe.Put(QStringLiteral("DATA_FATT"), doc.data) &&
                 righe.Put(QStringLiteral("N_RIGAFATT"), out.numero);
        // The record number is read before RestoreState moves the pointer away; a value other than
        // zero is what marks the row as written.
        if (ok && righe.Update()) out.recno = righe.RecNo();
        // Still in Insert state means that a Put or the Update failed: the half-filled record is
        // dropped so that the dataset can go back to browsing.
        if (righe.state() == kit::DataSetState::Insert) righe.Cancel();
    }
    righe.RestoreState(ws);
    return finish(out.recno ? EsitoRiga::Scritta : EsitoRiga::AppendRifiutato);
}

// Deletes one row by record number and closes the gap in the numbering, all under the header's
// lock. A missing header does not prevent the deletion; a header locked elsewhere does.
RisultatoRiga CancellaRigaDocumento(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const Documento& doc,
                                    uint32_t recno) {
    RisultatoRiga out;
    if (!browsing(testate) || !browsing(righe)) return out;
    const kit::DataSetSnapshot hs = testate.SaveState();
    bool refused = false;
    const bool held = lockHeader(testate, doc.legame, doc.numero, refused);
    auto finish = [&](EsitoRiga e) {
        if (held) testate.Unlock();
        testate.RestoreState(hs);
        out.esito = e;
        return out;
    };
    if (refused) return finish(EsitoRiga::TestataBloccata);
    const kit::DataSetSnapshot rs = righe.SaveState();
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    EsitoRiga e = EsitoRiga::NonTrovata;
    // The record must still belong to this document: a record number kept from an earlier display
    // may by now point to a deleted row or to one of another document.
    if (t.goTo(recno) && !t.deleted() && t.number(fieldIndex(t, numberField(doc.legame))) == Decimal(doc.numero)) {
        if (righe.Delete()) {
            out.recno = recno;
            // Still under the header's lock: with rows 001, 002 and 003, deleting 002 turns 003
            // into 002. Rows that could not be locked are only counted, and the deletion still
            // reports Scritta.
            out.nonRinumerate = renumber(righe, doc.legame, doc.numero);
            e = EsitoRiga::Scritta;
        } else {
            e = EsitoRiga::RigaBloccata;  // still there
        }
    }
    righe.RestoreState(rs);
    return finish(e);
}

// ---------------------------------------------------------------- headers

QString CodiceTipo(TipoDocumento t) {
    switch (t) {
        case TipoDocumento::Ddt: return QStringLiteral("DDT");
        case TipoDocumento::Dli: return QStringLiteral("DLI");
        case TipoDocumento::FatturaDifferita: return QStringLiteral("DIF");
        case TipoDocumento::FatturaDiretta: return QStringLiteral("DIR");
        case TipoDocumento::NotaCredito: return QStringLiteral("NC");
    }
    return {};
}

// Credit notes fall on the invoice side, so they share one number sequence with invoices, just as
// DDT and DLI share theirs.
Legame LegameDi(TipoDocumento t) {
    return t == TipoDocumento::Ddt || t == TipoDocumento::Dli ? Legame::Trasporto : Legame::Fattura;
}

// The rows are searched as well as the headers: rows left under a number without a header would
// otherwise become part of the new document that takes it. A closed table counts as not carrying
// the number.
bool NumeroUsato(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, Legame legame, long long numero) {
    auto carries = [&](kit::TDbfDataSet& ds) {
        if (!ds.lOpen()) return false;
        const kit::DataSetSnapshot s = ds.SaveState();
        SelectEqual(*ds.table(), numberField(legame), numero);
        const bool found = !ds.table()->eof();
        ds.RestoreState(s);
        return found;
    };
    return carries(testate) || carries(righe);
}

// Checks the number, then appends the header in one go. The record number is reported through
// recno, which is optional and is 0 on every outcome but Scritta.
EsitoTestata RegistraTestata(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const Testata& h, uint32_t* recno) {
    if (recno) *recno = 0;
    if (!browsing(testate) || !righe.lOpen()) return EsitoTestata::NonAperto;
    const Legame legame = LegameDi(h.tipo);
    const bool trasporto = legame == Legame::Trasporto;
    const QString wide = firstTooWide(*testate.table(), {{numberField(legame), Decimal(h.numero)},
                                                         {"COD_DEST", Decimal(h.cliente)},
                                                         {"N_COMMESSA", Decimal(h.commessa)}});
    if (h.numero <= 0 || !wide.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Numero documento non valido: %1").arg(h.numero), {}, testate.alertParent());
        return EsitoTestata::NumeroNonValido;
    }
    if (NumeroUsato(testate, righe, legame, h.numero)) {
        kit::MSGALERT(trasporto ? QStringLiteral("Il numero %1 è già usato da un altro documento di trasporto: "
                                                 "documento non generato. Correggere il contatore in "
                                                 "\"Parametri DDT/Fatture\".")
                                        .arg(h.numero)
                                : QStringLiteral("Il numero %1 è già usato da un'altra fattura o nota di credito: "
                                                 "documento non generato. Correggere il contatore in "
                                                 "\"Parametri DDT/Fatture\".")
                                        .arg(h.numero),
                      {}, testate.alertParent());
        return EsitoTestata::NumeroUsato;
    }
    const kit::DataSetSnapshot s = testate.SaveState();
    uint32_t written = 0;
    if (testate.AddNew()) {
        // As with rows, one failed Put makes ok false and skips everything after it, so Update
        // never stores a partly filled header.
        bool ok = trasporto ? testate.Put(QStringLiteral("N_DOC"), QVariant(h.numero)) &&
                                  testate.Put(QStringLiteral("TIPO_DOC"), CodiceTipo(h.tipo)) &&
                                  testate.Put(QStringLiteral("DATA_DOC"), h.data)
                            : testate.Put(QStringLiteral("N_FATT"), QVariant(h.numero)) &&
                                  testate.Put(QStringLiteral("TIPO_FATT"), CodiceTipo(h.tipo)) &&
                                  testate.Put(QStringLiteral("DATA_FATT"), h.data);
        ok = ok && testate.Put(QStringLiteral("COD_DEST"), QVariant(h.cliente)) &&
             testate.Put(QStringLiteral("ANA_DEST"), h.ragioneSociale) &&
             testate.Put(QStringLiteral("COD_DENE"), h.destinazione) &&
             testate.Put(QStringLiteral("N_COMMESSA"), QVariant(h.commessa)) &&
             testate.Put(QStringLiteral("PORTO_DOC"), h.porto) && testate.Put(QStringLiteral("COLLI_DOC"), h.colli) &&
             testate.Put(QStringLiteral("ASP_DOC"), h.aspetto) && testate.Put(QStringLiteral("CAU_DOC"), h.causale) &&
             testate.Put(QStringLiteral("TRAS_DOC"), h.trasporto) &&
             testate.Put(QStringLiteral("VETT_DOC"), h.vettore) &&
             testate.Put(QStringLiteral("DATA_TRAS"), h.dataTrasporto) &&
             testate.Put(QStringLiteral("ORA_TRAS"), h.oraTrasporto) &&
             testate.Put(QStringLiteral("NOTE_DOC"), h.noteTrasporto) &&
             testate.Put(QStringLiteral("NOTE_FATT"), h.noteFattura);
        // The subject belongs to invoices and credit notes only.
        if (ok && !trasporto && !h.oggetto.isEmpty()) ok = testate.Put(QStringLiteral("OGGETTO"), h.oggetto);
        if (ok && testate.Update()) written = testate.RecNo();
        if (testate.state() == kit::DataSetState::Insert) testate.Cancel();
    }
    testate.RestoreState(s);
    if (recno) *recno = written;
    return written ? EsitoTestata::Scritta : EsitoTestata::AppendRifiutato;
}

// ---------------------------------------------------------------- invoice totals

std::optional<IvaCliente> LeggiIvaCliente(kit::TDbfDataSet& anagra, long long codice) {
    if (!anagra.lOpen()) return std::nullopt;
    const kit::DataSetSnapshot s = anagra.SaveState();
    xbase::Table& t = *anagra.table();
    SelectEqual(t, "CODICE_AN", codice);
    std::optional<IvaCliente> out;
    if (!t.eof()) {
        IvaCliente c;
        const int ia = fieldIndex(t, "IVA_ART"), iv = fieldIndex(t, "IVA");
        c.ivaArt = ia >= 0 && t.logical(ia);
        c.aliquota = iv >= 0 ? t.number(iv) : Decimal();
        out = c;
    }
    anagra.RestoreState(s);
    return out;
}

// Works in one of two ways. With ivaArt each row is taxed at the rate of its own code; otherwise
// the customer's single rate applies to all rows. With ivaArt, 100.00 of goods at 22 and 50.00 of
// labour at 10 give a taxable total of 150.00, tax of 22.00 + 5.00 = 27.00 and 177.00 to collect.
Totali CalcolaTotali(const std::vector<RigaTotale>& righe, const IvaCliente& cliente,
                     const masterdata::CodiciIva& codici) {
    // Unrounded sums of amount and of amount x rate (the tax times 100).
    Decimal g, m, e, vg, vm, ve;
    // One slot per VAT code, at the index that codici.find returns: tk adds up the amounts, vk the
    // amounts times rate.
    std::array<Decimal, 4> tk{}, vk{};
    for (const RigaTotale& r : righe) {
        const Decimal& a = r.importo;
        if (cliente.ivaArt) {
            const std::optional<int> k = codici.find(r.codiceIva);
            if (!k) continue;  // no code: in no total at all
            const Decimal av = a * codici.rates[static_cast<size_t>(*k)];
            tk[static_cast<size_t>(*k)] += a;
            vk[static_cast<size_t>(*k)] += av;
            // Labour is tested first, so a row with both flags counts as labour only. Goods need
            // no sum of their own here, since they are obtained by subtraction further down.
            if (r.manodopera) {
                m += a;
                vm += av;
            } else if (r.extra) {
                e += a;
                ve += av;
            }
        } else {
            const Decimal av = a * cliente.aliquota;
            if (r.manodopera) {
                m += a;
                vm += av;
            } else if (r.extra) {
                e += a;
                ve += av;
            } else {
                g += a;
                vg += av;
            }
        }
    }
    auto cents = [](const Decimal& d) { return d.rounded(2); };
    // Rates are percentages, so the division by 100 is left to the end and each sum is rounded
    // just once: 50.00 at 10 is gathered as 500 and becomes 5.00.
    auto tax = [&](const Decimal& amountTimesRate) { return cents(amountTimesRate / Decimal(100)); };
    Totali t;
    t.ivaArt = cliente.ivaArt;
    t.imponiMo = cents(m);
    t.imponiEx = cents(e);
    t.impostaMo = tax(vm);
    t.impostaEx = tax(ve);
    if (cliente.ivaArt) {
        Decimal taxable, total;
        for (size_t k = 0; k < 4; ++k) {
            t.impoMat[k] = cents(tk[k]);
            t.imposte[k] = tax(vk[k]);
            taxable += t.impoMat[k];
            total += t.imposte[k];
        }
        // Goods are what remains after labour and extras, so the three parts always add up to the
        // sum of the per-code amounts. With 10.004 of goods and 10.004 of labour under one code,
        // the code total is 20.01, labour 10.00 and goods 10.01.
        t.imponiMat = taxable - t.imponiMo - t.imponiEx;
        t.imposta = total;
    } else {
        t.imponiMat = cents(g);
        // With 10.01 each of goods, labour and extras at 22, the tax is 6.6066, rounded to 6.61,
        // whereas three parts of 2.20 would give 6.60. The labour and extras taxes are therefore
        // informative and need not add up to this figure.
        t.imposta = tax(vg + vm + ve);  // one rate: rounded once over the whole taxable amount
    }
    t.imponiTot = t.imponiMat + t.imponiMo + t.imponiEx;
    // Calcola stores this in INCASSATO too, so each calculation resets that field and INCASSARE
    // becomes the full total.
    t.incassato = Decimal();
    t.incassare = t.imponiTot + t.imposta;
    return t;
}

// Totals the invoice on which testate is positioned and returns the amount to collect. An empty
// result means that nothing was written; scritti is filled only on success.
std::optional<Decimal> Calcola(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, const IvaCliente& cliente,
                               const masterdata::CodiciIva& codici, Totali* scritti) {
    if (!browsing(testate) || !righe.lOpen() || testate.Eof()) return std::nullopt;
    xbase::Table& h = *testate.table();
    const long long nFatt = testate.Num(QStringLiteral("N_FATT")).toLongLong();
    if (nFatt <= 0) return std::nullopt;  // a transport document's header: its rows would be the pending ones

    std::vector<RigaTotale> rows;
    {
        const kit::DataSetSnapshot s = righe.SaveState();
        xbase::Table& t = *righe.table();
        const int ia = fieldIndex(t, "IMPORTO_DO"), ic = fieldIndex(t, "P_IVARIGA"), im = fieldIndex(t, "FLAG_MO"),
                  ie = fieldIndex(t, "FLAG_EX");
        // Table text is padded with blanks, so the VAT code is trimmed before it is looked up
        // among the codes.
        for (SelectEqual(t, "N_FATT", nFatt); !t.eof(); t.skip())
            rows.push_back({t.number(ia), kit::fromTable(xbase::trimRight(t.text(ic))), t.logical(im), t.logical(ie)});
        righe.RestoreState(s);
    }
    const Totali tot = CalcolaTotali(rows, cliente, codici);

    // All totals go into one list that serves both the width check and the writing, so a field
    // added here is covered by both.
    const std::vector<std::pair<const char*, Decimal>> values{
        {"IMPONI_MAT", tot.imponiMat}, {"IMPONI_MO", tot.imponiMo},   {"IMPONI_EX", tot.imponiEx},
        {"IMPONI_TOT", tot.imponiTot}, {"IMPOSTA", tot.imposta},      {"IMPO_MAT1", tot.impoMat[0]},
        {"IMPO_MAT2", tot.impoMat[1]}, {"IMPO_MAT3", tot.impoMat[2]}, {"IMPO_MAT4", tot.impoMat[3]},
        {"IMPOSTA1", tot.imposte[0]},  {"IMPOSTA2", tot.imposte[1]},  {"IMPOSTA3", tot.imposte[2]},
        {"IMPOSTA4", tot.imposte[3]},  {"IMPOSTAMO", tot.impostaMo},  {"IMPOSTAEX", tot.impostaEx},
        {"INCASSATO", tot.incassato},  {"INCASSARE", tot.incassare}};
    // Checked before the first write, so that a header is never half totalled.
    if (const QString wide = firstTooWide(h, values); !wide.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1 della fattura %2: i totali non sono stati "
                                     "registrati")
                          .arg(wide)
                          .arg(nFatt),
                      {}, testate.alertParent());
        return std::nullopt;
    }
    // The lock is taken only for the writing, after the rows have been read and the values
    // checked, so other users are kept off the header as briefly as possible.
    if (!testate.Lock()) return std::nullopt;  // the table layer has said so
    for (const auto& [name, v] : values) testate.Put(QString::fromLatin1(name), num(v));
    testate.Put(QStringLiteral("IVAART"), tot.ivaArt);
    testate.Unlock();
    if (scritti) *scritti = tot;
    return tot.incassare;
}

}  // namespace salesdocs
