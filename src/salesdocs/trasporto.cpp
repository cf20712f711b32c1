/*
 * Creates transport documents from a customer's pending rows, and edits and deletes their rows in
 * the archive while keeping article stock in step. Creation takes a number from the counter in the
 * service table, writes the header under it, then stamps the marked rows one at a time. Archive
 * edits take the row's or header's record lock, write the row and then change stock; how a refused
 * stock change is handled depends on the operation. Lists of records are gathered without locks,
 * so code that writes tests the record again once it holds the lock. Helpers that move a caller's
 * data set save its state first and restore it before returning.
 */
#include "salesdocs/trasporto.h"

#include <QVariant>

#include "common/globals.h"
#include "common/numbering.h"
#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "warehouse/stock.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace salesdocs {

using xbase::Decimal;

namespace {

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

// A null pointer gives false, and so does a data set in the middle of an edit, so an operation
// guarded by this never moves the record away from under unsaved typing.
bool browsing(const kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

// Puts the data set's table on record `recno` whatever its order, scope and
// filter; the caller has saved the state.
bool goToRecord(kit::TDbfDataSet& ds, uint32_t recno) {
    xbase::Table& t = *ds.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    // Reaching the number is not enough: a record marked deleted keeps its place in a DBF table,
    // so the mark is tested as well.
    return t.goTo(recno) && !t.deleted();
}

// A logical, number or text field of the table's current record.
bool logicalOf(const xbase::Table& t, const char* f) {
    // A field the table lacks has a negative index; the three readers then answer false, zero or
    // empty text instead of failing.
    const int i = t.structure().indexOf(f);
    return i >= 0 && t.logical(i);
}
Decimal numberOf(const xbase::Table& t, const char* f) {
    const int i = t.structure().indexOf(f);
    return i >= 0 ? t.number(i) : Decimal();
}
QString textOf(const xbase::Table& t, const char* f) {
    const int i = t.structure().indexOf(f);
    return i >= 0 ? kit::TrimRight(kit::fromTable(t.text(i))) : QString();
}

// Applies kFiltroInAttesaDiTrasporto to the current record, together with the customer and the
// deletion mark. It reads the table directly, so calling it inside underLock tests the row as it
// stands while nobody else can take it. Keep it in step with that filter and with RighePendenti.
bool pendingForTransport(const xbase::Table& t, long long cliente) {
    return !t.deleted() && numberOf(t, "CODICE_DE") == Decimal(cliente) && numberOf(t, "N_DOC").isZero() &&
           numberOf(t, "N_FATT").isZero() && !logicalOf(t, "FLAG_MO") && !logicalOf(t, "FLAG_EX");
}

// Runs `fn` on record `recno` of `ds` under its lock, the data set left
// where it was. False when the record is gone or its lock refused (told).
template <class F>
bool underLock(kit::TDbfDataSet& ds, uint32_t recno, F fn) {
    // `fn` returns whether its work succeeded; on false, the fields it had already put are
    // discarded before the lock is released. The deletion mark is tested again after Lock because
    // another workstation may delete the record between the move and the lock.
    if (!browsing(&ds)) return false;
    const kit::DataSetSnapshot s = ds.SaveState();
    bool ok = false;
    if (goToRecord(ds, recno) && ds.Lock()) {
        if (!ds.table()->deleted()) ok = fn(*ds.table());
        if (!ok) ds.table()->discard();  // nothing half put
        ds.Unlock();
    }
    ds.RestoreState(s);
    return ok;
}

// Puts the counter back to `numero` and the last date to `data`, when no
// claim followed ours: the number of a document that was not written is
// not spent.
void restituisciNumero(kit::TDbfDataSet& servizio, const QString& contatore, long long numero, const QString& campoData,
                       const QDate& data) {
    // The counter holds the next number to give out. If ours was 41 it now reads 42, and only then
    // is it put back to 41. Had someone claimed 42 meanwhile, it would read 43: stepping back
    // would hand out 42 twice, so number and date are left alone and 41 stays unused. The same
    // happens when the lock is refused.
    const kit::DataSetSnapshot s = servizio.SaveState();
    servizio.GoTop();
    if (!servizio.Eof() && servizio.Lock()) {
        if (servizio.Num(contatore) == Decimal(numero + 1)) {
            servizio.Put(contatore, QVariant(numero));
            servizio.Put(campoData, data);
        }
        servizio.Unlock();
    }
    servizio.RestoreState(s);
}

// The same rule as RigaDiMerce, read from the table's current record so that it can be used while
// the row is locked. A change to one must be made in the other.
bool movesStock(const xbase::Table& t) {
    return !logicalOf(t, "FLAG_MO") && !logicalOf(t, "FLAG_EX") && !textOf(t, "CODICE_DOC").isEmpty();
}

bool stockDone(const warehouse::StockResult& r) { return r.status == warehouse::StockStatus::Done; }
// NotFound: the code is no article (a free code): no stock to move.
bool stockRefused(const warehouse::StockResult& r) {
    // Splits results three ways with stockDone: done, refused, and nothing to move. NotFound and
    // Invalid fall in the last group, so a row with a free code can still be changed or deleted,
    // with no stock moved.
    return !r && r.status != warehouse::StockStatus::NotFound && r.status != warehouse::StockStatus::Invalid;
}

void tellStockNotChanged(const QString& codice, kit::TDbfDataSet& ds) {
    kit::MSGALERT(QStringLiteral("La giacenza dell'articolo %1 non è stata modificata: la riga è rimasta com'era")
                      .arg(codice),
                  {}, ds.alertParent());
}

// A row already on an invoice changes only in the invoice archive: there its
// invoice is renumbered and totalled again with it.
void tellInvoiced(long long nFatt, const QString& what, kit::TDbfDataSet& ds) {
    // `what` completes the sentence after "per", so it must be an infinitive phrase such as
    // "toglierla".
    kit::MSGALERT(QStringLiteral("La riga è già fatturata (fattura n. %1): per %2 usare l'archivio fatture")
                      .arg(nFatt)
                      .arg(what),
                  {}, ds.alertParent());
}

}  // namespace

// ---------------------------------------------------------------- creation

TipoDocumento TipoPerCliente(const QString& piCliente, const QString& piAzienda) {
    // Two blank values would compare equal, so a blank customer value is ruled out first and gives
    // Ddt. Only trailing blanks are ignored in the comparison: "123  " equals "123", while " 123"
    // does not.
    const QString c = kit::TrimRight(piCliente), a = kit::TrimRight(piAzienda);
    return !c.trimmed().isEmpty() && c == a ? TipoDocumento::Dli : TipoDocumento::Ddt;
}

// Every kind other than Dli gets the DDT counter, here and in DataUltimoDi, so only the two
// transport kinds should be passed. The two functions must agree, because the number and its date
// are claimed and given back together.
QString ContatoreDi(TipoDocumento tipo) {
    return tipo == TipoDocumento::Dli ? QStringLiteral("P_N_DLI") : QStringLiteral("P_N_DDT");
}
QString DataUltimoDi(TipoDocumento tipo) {
    return tipo == TipoDocumento::Dli ? QStringLiteral("DATA_DLI") : QStringLiteral("DATA_DDT");
}

QString DataInferioreText() {
    return QStringLiteral("La data digitata non può essere\ninferiore a quella proposta!");
}

// The answer is a snapshot taken without locks: a row in it may be taken by another workstation a
// moment later, so callers that write test it again with pendingForTransport. Field indexes are
// looked up once, before the loop. A closed table gives an empty list.
std::vector<uint32_t> RighePendenti(kit::TDbfDataSet& righe, long long cliente) {
    std::vector<uint32_t> out;
    if (!righe.lOpen()) return out;
    const int nDoc = righe.FieldIndex(QStringLiteral("N_DOC")), nFatt = righe.FieldIndex(QStringLiteral("N_FATT")),
              mo = righe.FieldIndex(QStringLiteral("FLAG_MO")), ex = righe.FieldIndex(QStringLiteral("FLAG_EX"));
    for (uint32_t r : common::RecordsEqual(righe, "CODICE_DE", cliente)) {
        if (righe.GetAt(r, nDoc).value<Decimal>().isZero() && righe.GetAt(r, nFatt).value<Decimal>().isZero() &&
            !righe.GetAt(r, mo).toBool() && !righe.GetAt(r, ex).toBool())
            out.push_back(r);
    }
    return out;
}

bool InvertiSelezioneRiga(kit::TDbfDataSet& righe, uint32_t recno) {
    return underLock(righe, recno, [&](xbase::Table& t) {
        // The customer is read from the row itself, so that part of the pending test holds by
        // itself and only the document numbers and flags decide. A row no longer pending is left
        // as it is and the result is false.
        const long long cliente = numberOf(t, "CODICE_DE").toLongLong();
        if (!pendingForTransport(t, cliente)) return false;
        return righe.Put(QStringLiteral("S"), !logicalOf(t, "S"));
    });
}

int ImpostaSelezioneRighe(kit::TDbfDataSet& righe, long long cliente, bool selezionate) {
    int refused = 0;
    for (uint32_t r : RighePendenti(righe, cliente)) {
        // Rows already in the wanted state are skipped, which saves a lock and a write on each.
        if (righe.GetAt(r, QStringLiteral("S")).toBool() == selezionate) continue;
        if (!underLock(righe, r, [&](xbase::Table& t) {
                // A row that stopped being pending counts as success, since there is nothing left
                // to mark. The returned count therefore covers rows that are gone, whose lock was
                // refused or whose write failed.
                return !pendingForTransport(t, cliente) || righe.Put(QStringLiteral("S"), selezionate);
            }))
            ++refused;
    }
    return refused;
}

namespace {

bool tablesOpen(kit::TDbfDataSet& servizio, kit::TDbfDataSet& testate, kit::TDbfDataSet& righe) {
    // The service table must also hold a record, because the counters and last dates are read from
    // its first one.
    return browsing(&servizio) && browsing(&testate) && browsing(&righe) && !servizio.IsEmpty();
}

// The stored date of the last document of the kind.
QDate lastDate(kit::TDbfDataSet& servizio, TipoDocumento tipo) {
    const kit::DataSetSnapshot s = servizio.SaveState();
    servizio.GoTop();
    const QDate d = servizio.Date(DataUltimoDi(tipo));
    servizio.RestoreState(s);
    return d;
}

// Claims the number and appends the header; on a refused header the number
// is given back. The result's esito is Generato when the header is there.
RisultatoCreazione claimAndWriteHeader(kit::TDbfDataSet& servizio, kit::TDbfDataSet& testate,
                                       kit::TDbfDataSet& righe, const NuovoTrasporto& doc, long long commessa) {
    RisultatoCreazione out;
    out.commessa = commessa;
    // Read before the number is claimed, since this older date is what restituisciNumero must put
    // back if the header is refused. It is also the lower limit: with a last date of 10 March, 9
    // March is refused and 10 March accepted. With no valid last date, any valid date passes.
    const QDate before = lastDate(servizio, doc.tipo);
    if (!doc.data.isValid() || (before.isValid() && doc.data < before)) {
        kit::MSGALERT(DataInferioreText(), {}, testate.alertParent());
        out.esito = EsitoCreazione::DataNonValida;
        return out;
    }
    const QString contatore = ContatoreDi(doc.tipo), campoData = DataUltimoDi(doc.tipo);
    const std::optional<long long> n = common::AssegnaNumero(&servizio, contatore, campoData, doc.data);
    if (!n) {
        out.esito = EsitoCreazione::NumeroRifiutato;
        return out;
    }
    Testata h;
    h.tipo = doc.tipo;
    h.numero = *n;
    h.data = doc.data;
    h.cliente = doc.cliente;
    h.ragioneSociale = doc.ragioneSociale;
    h.destinazione = doc.destinazione;
    h.commessa = commessa;
    const DatiTrasporto& d = doc.trasporto;
    h.porto = d.porto;
    h.colli = d.colli;
    h.aspetto = d.aspetto;
    h.causale = d.causale;
    h.trasporto = d.trasporto;
    h.vettore = d.vettore;
    h.noteTrasporto = d.note;
    // Without stampaDataOra the header's transport date and time stay unset, whatever the caller
    // filled in.
    if (d.stampaDataOra) {
        h.dataTrasporto = d.dataTrasporto;
        h.oraTrasporto = d.oraTrasporto;
    }
    uint32_t recno = 0;
    if (RegistraTestata(testate, righe, h, &recno) != EsitoTestata::Scritta) {
        // The number was claimed before the header was tried, so a refusal has to undo the claim.
        // From here on no row has been touched.
        restituisciNumero(servizio, contatore, *n, campoData, before);
        out.esito = EsitoCreazione::TestataRifiutata;
        return out;
    }
    out.numero = *n;
    out.testata = recno;
    out.esito = EsitoCreazione::Generato;
    return out;
}

}  // namespace

// Nothing is claimed until at least one marked row is found, so an empty selection costs no
// number. Once the header is written the document stands, even if every row is then refused:
// callers should look at timbrate and nonTimbrate as well as esito.
RisultatoCreazione GeneraDocumento(kit::TDbfDataSet& servizio, kit::TDbfDataSet& testate, kit::TDbfDataSet& righe,
                                   const NuovoTrasporto& doc) {
    RisultatoCreazione out;
    if (!tablesOpen(servizio, testate, righe)) return out;
    std::vector<uint32_t> scelte;
    for (uint32_t r : RighePendenti(righe, doc.cliente))
        if (righe.GetAt(r, QStringLiteral("S")).toBool()) scelte.push_back(r);
    if (scelte.empty()) {
        kit::MSGALERT(QStringLiteral("Nessuna riga selezionata"), {}, righe.alertParent());
        out.esito = EsitoCreazione::NessunaRiga;
        return out;
    }
    // The first chosen row decides the job number for the header and for every stamped row. If the
    // chosen rows carry 12 and 15 in that order, both end up with 12. The empty check above is
    // what makes front() valid.
    const long long commessa = righe.GetAt(scelte.front(), QStringLiteral("N_COMMESSA")).value<Decimal>().toLongLong();
    out = claimAndWriteHeader(servizio, testate, righe, doc, commessa);
    if (!out) return out;

    // The header is there: each row is stamped under its own lock; one
    // refused stays pending and selected, and the numbers close up.
    const bool ddt = doc.tipo == TipoDocumento::Ddt;
    int n = 0;
    for (uint32_t r : scelte) {
        const bool stamped = underLock(righe, r, [&](xbase::Table& t) {
            // Read again under the lock: a row taken meanwhile by an invoice stays where it is.
            if (!pendingForTransport(t, doc.cliente) || !logicalOf(t, "S")) return false;
            // `n` grows only after a successful stamp. With three rows chosen and the second
            // refused, the first takes 001, the third 002, and nonTimbrate is 1.
            const QString riga = NumeroRiga(n + 1);
            // The chain stops at the first Put that fails and underLock discards the rest, so a
            // row is stamped whole or not at all. FATTURARE is true only for a DDT, which keeps
            // DLI rows out of kFiltroInAttesaDiFattura. A non-zero N_DOC takes the row off the
            // pending list.
            return righe.Put(QStringLiteral("N_DOC"), QVariant(out.numero)) &&
                   righe.Put(QStringLiteral("DATA_DOC"), doc.data) &&
                   righe.Put(QStringLiteral("FATTURARE"), ddt) &&
                   righe.Put(QStringLiteral("TIPO_DOC"), CodiceTipo(doc.tipo)) &&
                   righe.Put(QStringLiteral("N_COMMESSA"), QVariant(commessa)) &&
                   righe.Put(QStringLiteral("N_RIGADOC"), riga) && righe.Put(QStringLiteral("S"), false);
        });
        if (stamped) ++n;
        else ++out.nonTimbrate;
    }
    out.timbrate = n;
    return out;
}

// With no rows to take a job number from, the one in `doc` is used. Number, date check and header
// follow the same path as GeneraDocumento.
RisultatoCreazione GeneraDocumentoVuoto(kit::TDbfDataSet& servizio, kit::TDbfDataSet& testate,
                                        kit::TDbfDataSet& righe, const NuovoTrasporto& doc) {
    if (!tablesOpen(servizio, testate, righe)) return {};
    return claimAndWriteHeader(servizio, testate, righe, doc, doc.commessa);
}

// ---------------------------------------------------------------- the archive

QString FiltroArchivio(bool giaStampati, bool ddt, bool dli) {
    // Not printed with only DDT ticked gives "STAMP_DDT = .F. .AND. TIPO_DOC = 'DDT' .AND. N_DOC >
    // 0 ". Both kinds ticked need no kind clause; neither ticked adds .F., so the list is empty.
    // The blank that ends the first literal separates it from the clause after it.
    QString kind;
    if (ddt && !dli) kind = QStringLiteral(".AND. TIPO_DOC = 'DDT'");
    else if (dli && !ddt) kind = QStringLiteral(".AND. TIPO_DOC = 'DLI'");
    else if (!ddt && !dli) kind = QStringLiteral(".AND. .F.");
    return (giaStampati ? QStringLiteral("STAMP_DDT = .T. ") : QStringLiteral("STAMP_DDT = .F. ")) + kind +
           QStringLiteral(" .AND. N_DOC > 0 ");
}

int AzzeraSelezioneDocumenti(kit::TDbfDataSet& testate) {
    if (!browsing(&testate)) return 0;
    // Only the headers that carry the mark are locked, all in one walk, so
    // that opening the archive over years of documents costs one read of
    // each header and one refresh of the grids, not one per header.
    const kit::DataSetSnapshot s = testate.SaveState();
    xbase::Table& t = *testate.table();
    t.clearScope();
    t.setOrder(0);
    t.setFilter("SEL_DOC = .T.");
    std::vector<uint32_t> marked;
    // The record numbers are collected before anything is written, because clearing SEL_DOC would
    // drop a header out of the very filter being walked.
    for (t.goTop(); !t.eof(); t.skip()) marked.push_back(t.recno());
    int left = 0;
    for (uint32_t r : marked) {
        // goToRecord also removes the filter set above, so each header can be reached by number.
        // `left` counts the headers that could not be reached, locked or written.
        if (!goToRecord(testate, r) || !testate.Lock()) {
            ++left;
            continue;
        }
        if (!t.deleted() && !testate.Put(QStringLiteral("SEL_DOC"), false)) ++left;
        testate.Unlock();
    }
    testate.RestoreState(s);
    return left;
}

EsitoSelezione InvertiSelezioneDocumento(kit::TDbfDataSet& testate, kit::TDbfDataSet& righe, uint32_t recno) {
    // Only marking requires rows. A marked document whose rows have since been deleted can still
    // be unmarked.
    const bool selected = testate.GetAt(recno, QStringLiteral("SEL_DOC")).toBool();
    if (!selected) {
        const long long nDoc = testate.GetAt(recno, QStringLiteral("N_DOC")).value<Decimal>().toLongLong();
        if (nDoc <= 0 || RigheDelDocumento(righe, Legame::Trasporto, nDoc).empty()) {
            kit::MSGALERT(QStringLiteral("Il documento selezionato non contiene righe"), {}, testate.alertParent());
            return EsitoSelezione::SenzaRighe;
        }
    }
    bool now = false;
    const bool ok = underLock(testate, recno, [&](xbase::Table& t) {
        // The new value comes from the record under the lock, not from `selected`, which was read
        // earlier. If another workstation flipped the mark in between, the result still reports
        // what was actually written.
        now = !logicalOf(t, "SEL_DOC");
        return testate.Put(QStringLiteral("SEL_DOC"), now);
    });
    if (!ok) return EsitoSelezione::Rifiutato;
    return now ? EsitoSelezione::Selezionato : EsitoSelezione::Deselezionato;
}

// The write is of one field under its own lock; false means the record is gone, its lock was
// refused or the value was not accepted.
bool ScriviTestata(kit::TDbfDataSet& testate, uint32_t recno, const QString& field, const QVariant& value) {
    return underLock(testate, recno, [&](xbase::Table&) { return testate.Put(field, value); });
}

std::optional<Destinazione> TrovaDestinazione(kit::TDbfDataSet& dene, long long cliente, const QString& nome) {
    if (!dene.lOpen() || kit::TrimRight(nome).isEmpty()) return std::nullopt;
    const QString key = kit::FieldKey(&dene, QStringLiteral("NOME_DENE"), nome);
    if (key.isEmpty()) return std::nullopt;
    const kit::DataSetSnapshot s = dene.SaveState();
    xbase::Table& t = *dene.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    // The values are bound to the question marks rather than pasted into the text, so an
    // apostrophe in a name such as "Ca' Bianca" cannot break the expression. In xBase == compares
    // whole strings, where = may accept a mere beginning. The fields are copied out before
    // RestoreState moves off the record found.
    std::optional<Destinazione> out;
    // By the customer AND the name: two customers may both have a "Cantiere".
    if (t.locate(xbase::Expr::compile("CODICE_FO = ? .AND. NOME_DENE == ?", t.structure(),
                                      {xbase::Value(cliente), xbase::Value(kit::toTable(key))})))
        out = Destinazione{textOf(t, "NOME_DENE"), textOf(t, "IND_DENE"), textOf(t, "LOC_DENE")};
    dene.RestoreState(s);
    return out;
}

bool InvertiFatturare(kit::TDbfDataSet& righe, uint32_t recno) {
    return underLock(righe, recno,
                     [&](xbase::Table& t) { return righe.Put(QStringLiteral("FATTURARE"), !logicalOf(t, "FATTURARE")); });
}

bool RigaDiMerce(kit::TDbfDataSet& righe, uint32_t recno) {
    return !righe.GetAt(recno, QStringLiteral("FLAG_MO")).toBool() &&
           !righe.GetAt(recno, QStringLiteral("FLAG_EX")).toBool() &&
           !kit::TrimRight(righe.GetAt(recno, QStringLiteral("CODICE_DOC")).toString()).isEmpty();
}

bool AggiornaImportoRiga(kit::TDbfDataSet& righe, uint32_t recno) {
    return underLock(righe, recno, [&](xbase::Table& t) {
        // PREZZO_DOC is already net of the discount, so SCONTO_DOC is not applied again: quantity
        // 2.5 at 4.00 gives 10.00.
        return righe.Put(QStringLiteral("IMPORTO_DO"), num(numberOf(t, "QTA_DOC") * numberOf(t, "PREZZO_DOC")));
    });
}

namespace {

bool archiveOpen(const TabelleDdt& t) { return browsing(t.testate) && browsing(t.righe); }

// A field's stored decimals, for a quantity typed with more.
Decimal asField(kit::TDbfDataSet& ds, const char* f, const Decimal& v) {
    // Rounding comes before any comparison with the stored value. If the field keeps two decimals,
    // 1.234 typed over 1.23 becomes 1.23, which counts as no change and moves no stock.
    const int i = ds.FieldIndex(QString::fromLatin1(f));
    return i >= 0 ? v.rounded(ds.table()->structure()[i].decimals) : v;
}

}  // namespace

namespace {

// With row `r` locked and its new quantity written: a goods row's article
// gets old - new back. A refused change puts the row back to `vecchia`
// under the lock still held, so that row and stock never disagree.
EsitoRigaDdt stockForQuantity(const TabelleDdt& t, xbase::Table& r, const Decimal& vecchia, const Decimal& nuova,
                              long long nDoc, bool& moved) {
    // Going from 5 to 8 takes 3 more out of stock; going from 8 to 5 puts 3 back. An article table
    // that is missing or closed is treated like a refusal, so the row goes back too. A free code
    // leaves the new quantity in place with `moved` false.
    moved = false;
    kit::TDbfDataSet& righe = *t.righe;
    if (vecchia == nuova || !movesStock(r)) return EsitoRigaDdt::Fatto;
    const QString codice = textOf(r, "CODICE_DOC");
    EsitoRigaDdt e = EsitoRigaDdt::Fatto;
    if (!t.magazzi || !t.magazzi->lOpen()) {
        e = EsitoRigaDdt::Magazzino;
    } else {
        const warehouse::StockResult sr = warehouse::ChangeStock(
            *t.magazzi, t.movimenti,
            warehouse::StockMove::DdtRowQuantityChanged(codice, vecchia, nuova, nDoc, textOf(r, "DESCRI_DOC")));
        moved = stockDone(sr);
        if (stockRefused(sr)) e = EsitoRigaDdt::Magazzino;
    }
    if (e == EsitoRigaDdt::Magazzino) {
        // The amount is worked out again from the old quantity, because the row in hand already
        // holds the new one.
        const Decimal prezzo = numberOf(r, "PREZZO_DOC");
        righe.Put(QStringLiteral("QTA_DOC"), num(vecchia));
        righe.Put(QStringLiteral("IMPORTO_DO"), num(vecchia * prezzo));
        tellStockNotChanged(codice, righe);
    }
    return e;
}

// Runs `fn` with row `recno` of a transport document locked; the data set
// is left where it was.
template <class F>
RisultatoRigaDdt withDocumentRow(const TabelleDdt& t, uint32_t recno, F fn) {
    // A closed archive, a missing record or a row without a document number leaves esito at its
    // default. Unlike underLock, nothing is discarded when `fn` fails, so `fn` must undo its own
    // puts before it returns. `fn` gets out.magazzino by reference and reports there whether stock
    // moved.
    RisultatoRigaDdt out;
    out.recno = recno;
    if (!archiveOpen(t)) return out;
    kit::TDbfDataSet& righe = *t.righe;
    const kit::DataSetSnapshot s = righe.SaveState();
    if (!goToRecord(righe, recno)) {
        righe.RestoreState(s);
        return out;
    }
    if (!righe.Lock()) {
        righe.RestoreState(s);
        out.esito = EsitoRigaDdt::RigaRifiutata;
        return out;
    }
    xbase::Table& r = *righe.table();
    const long long nDoc = numberOf(r, "N_DOC").toLongLong();
    if (!r.deleted() && nDoc > 0) out.esito = fn(r, nDoc, out.magazzino);
    righe.Unlock();
    righe.RestoreState(s);
    return out;
}

}  // namespace

RisultatoRigaDdt CambiaQuantitaRiga(const TabelleDdt& t, uint32_t recno, const Decimal& typed) {
    // Zero is accepted; only a negative quantity is refused.
    if (archiveOpen(t) && typed.isNegative()) {
        kit::MSGALERT(QStringLiteral("La quantità non può essere negativa"), {}, t.righe->alertParent());
        RisultatoRigaDdt out;
        out.esito = EsitoRigaDdt::NonValida;
        return out;
    }
    return withDocumentRow(t, recno, [&](xbase::Table& r, long long nDoc, bool& moved) {
        kit::TDbfDataSet& righe = *t.righe;
        const Decimal nuova = asField(righe, "QTA_DOC", typed);
        const Decimal vecchia = numberOf(r, "QTA_DOC"), prezzo = numberOf(r, "PREZZO_DOC");
        // Compared before the invoice test, so confirming an unchanged quantity on an invoiced row
        // brings up no message.
        if (vecchia == nuova) return EsitoRigaDdt::Fatto;
        if (const long long nFatt = numberOf(r, "N_FATT").toLongLong(); nFatt > 0) {
            tellInvoiced(nFatt, QStringLiteral("cambiarne la quantità"), righe);
            return EsitoRigaDdt::Fatturata;
        }
        // The row first, written to the file while its lock is held.
        if (!righe.Put(QStringLiteral("QTA_DOC"), num(nuova)) ||
            !righe.Put(QStringLiteral("IMPORTO_DO"), num(nuova * prezzo))) {
            r.discard();
            return EsitoRigaDdt::NonValida;
        }
        // The row must be in the file before stock is touched. If the stock change is then
        // refused, stockForQuantity writes the old values back under this same lock.
        r.flush();
        return stockForQuantity(t, r, vecchia, nuova, nDoc, moved);
    });
}

// For a quantity that has already been written to the row: the caller passes the value from
// before, and only the stock side remains to be done. CambiaQuantitaRiga, by contrast, writes the
// quantity itself. On an invoiced row both quantity and amount are put back and stock is left
// alone, as it had not moved yet.
RisultatoRigaDdt QuantitaRigaCambiata(const TabelleDdt& t, uint32_t recno, const Decimal& vecchia) {
    return withDocumentRow(t, recno, [&](xbase::Table& r, long long nDoc, bool& moved) {
        const Decimal nuova = numberOf(r, "QTA_DOC");
        if (const long long nFatt = numberOf(r, "N_FATT").toLongLong(); nFatt > 0 && nuova != vecchia) {
            // Typed on a row invoiced meanwhile: it goes back as its invoice has it.
            t.righe->Put(QStringLiteral("QTA_DOC"), num(vecchia));
            t.righe->Put(QStringLiteral("IMPORTO_DO"), num(vecchia * numberOf(r, "PREZZO_DOC")));
            tellInvoiced(nFatt, QStringLiteral("cambiarne la quantità"), *t.righe);
            return EsitoRigaDdt::Fatturata;
        }
        return stockForQuantity(t, r, vecchia, nuova, nDoc, moved);
    });
}

RisultatoRigaDdt CancellaRigaDdt(const TabelleDdt& t, uint32_t recno) {
    RisultatoRigaDdt out;
    if (!archiveOpen(t)) return out;
    kit::TDbfDataSet& righe = *t.righe;
    const long long nDoc = righe.GetAt(recno, QStringLiteral("N_DOC")).value<Decimal>().toLongLong();
    if (nDoc <= 0) return out;
    const long long nFatt = righe.GetAt(recno, QStringLiteral("N_FATT")).value<Decimal>().toLongLong();
    if (nFatt > 0) {
        tellInvoiced(nFatt, QStringLiteral("toglierla"), righe);
        out.esito = EsitoRigaDdt::Fatturata;
        return out;
    }
    // Everything the stock movement needs is read now, because after the deletion the row can no
    // longer be relied on to supply it.
    const QString codice = kit::TrimRight(righe.GetAt(recno, QStringLiteral("CODICE_DOC")).toString());
    const QString descrizione = kit::TrimRight(righe.GetAt(recno, QStringLiteral("DESCRI_DOC")).toString());
    const Decimal qta = righe.GetAt(recno, QStringLiteral("QTA_DOC")).value<Decimal>();
    const bool merce = RigaDiMerce(righe, recno);
    Documento doc;
    doc.legame = Legame::Trasporto;
    doc.numero = nDoc;
    const RisultatoRiga del = CancellaRigaDocumento(*t.testate, righe, doc, recno);
    out.recno = recno;
    if (!del) {
        // A closed table and a row not found are reported as NessunArchivio; the other failures,
        // such as a refused header or row lock, become RigaRifiutata. In either case stock has not
        // been touched.
        out.esito = del.esito == EsitoRiga::NonAperto || del.esito == EsitoRiga::NonTrovata
                        ? EsitoRigaDdt::NessunArchivio
                        : EsitoRigaDdt::RigaRifiutata;
        return out;
    }
    out.esito = EsitoRigaDdt::Fatto;
    if (merce && !qta.isZero()) {
        // The row is gone: only now does its quantity go back to stock.
        warehouse::StockResult sr;
        if (t.magazzi)
            sr = warehouse::ChangeStock(*t.magazzi, t.movimenti,
                                        warehouse::StockMove::DdtRowRemoved(codice, qta, nDoc, descrizione));
        out.magazzino = stockDone(sr);
        if (stockRefused(sr)) {
            kit::MSGALERT(QStringLiteral("La riga è stata cancellata, ma la quantità %1 dell'articolo %2 non è "
                                         "tornata in magazzino: correggere la giacenza dalla scheda articolo")
                              .arg(kit::Transform(qta, kit::PIC_QTA).trimmed(), codice),
                          {}, righe.alertParent());
            // The deletion stands here even though stock refused, so Magazzino means the row is
            // gone and the stock needs correcting by hand. From CambiaQuantitaRiga the same value
            // means the row is back as it was.
            out.esito = EsitoRigaDdt::Magazzino;
        }
    }
    return out;
}

RisultatoRigaDdt AggiungiVoceExtra(const TabelleDdt& t, const Documento& doc, long long cliente, long long commessa) {
    RisultatoRigaDdt out;
    if (!archiveOpen(t)) return out;
    // Code, quantity and price keep their defaults, so the row starts with an amount of zero and
    // no stock is moved. Any failure to add it is reported as RigaRifiutata.
    RigaDocumento r;
    r.cliente = cliente;
    r.commessa = commessa;
    r.extra = true;
    const RisultatoRiga w = AggiungiRigaDocumento(*t.testate, *t.righe, doc, r);
    out.recno = w.recno;
    out.esito = w ? EsitoRigaDdt::Fatto : EsitoRigaDdt::RigaRifiutata;
    return out;
}

Decimal PrezzoScontato(const Decimal& listino, int sconto) {
    // A list price of 200 with a discount of 15 gives 200 - 200 / 100 * 15 = 170. The result is
    // not rounded here.
    return listino - listino / Decimal(100) * Decimal(static_cast<long long>(sconto));
}

RisultatoRigaDdt AggiungiArticolo(const TabelleDdt& t, const Documento& doc, long long cliente, long long commessa,
                                  const ArticoloDaAggiungere& a) {
    RisultatoRigaDdt out;
    if (!archiveOpen(t) || !t.magazzi || !t.magazzi->lOpen()) return out;
    kit::TDbfDataSet& mag = *t.magazzi;
    // The quantity must be above zero and the discount between 0 and 99, so a full 100 per cent
    // discount is refused.
    if (a.quantita <= Decimal() || a.sconto < 0 || a.sconto > 99) {
        kit::MSGALERT(QStringLiteral("Quantità o sconto non validi: la riga non è stata aggiunta"), {},
                      t.righe->alertParent());
        out.esito = EsitoRigaDdt::NonValida;
        return out;
    }
    // The article as stored now.
    RigaDocumento r;
    Decimal listino;
    {
        const kit::DataSetSnapshot s = mag.SaveState();
        xbase::Table& m = *mag.table();
        m.clearScope();
        m.clearFilter();
        m.setOrder(0);
        const QString key = kit::FieldKey(&mag, QStringLiteral("CODICE"), a.codice);
        const bool found =
            !key.isEmpty() &&
            m.locate(xbase::Expr::compile("CODICE == ?", m.structure(), {xbase::Value(kit::toTable(key))}));
        if (found) {
            // Code, description, VAT code and list price are taken from the article record rather
            // than from the caller, and copied before RestoreState leaves that record.
            r.codice = textOf(m, "CODICE");
            r.descrizione = textOf(m, "DESCRI");
            r.codiceIva = textOf(m, "IVA");
            listino = numberOf(m, "PREZZO_L");
        }
        mag.RestoreState(s);
        if (!found) {
            kit::MSGALERT(QStringLiteral("Articolo %1 non trovato: la riga non è stata aggiunta").arg(a.codice), {},
                          t.righe->alertParent());
            out.esito = EsitoRigaDdt::NonValida;
            return out;
        }
    }
    r.cliente = cliente;
    r.commessa = commessa;
    r.quantita = a.quantita;
    r.sconto = a.sconto;
    // The row stores the net price with the discount beside it, so later amounts use the price as
    // it is.
    r.prezzo = PrezzoScontato(listino, a.sconto);
    r.note = a.note;
    const RisultatoRiga w = AggiungiRigaDocumento(*t.testate, *t.righe, doc, r);
    if (!w) {
        out.esito = EsitoRigaDdt::RigaRifiutata;
        return out;
    }
    out.recno = w.recno;
    // The row is stored: now its quantity leaves stock.
    const warehouse::StockResult sr =
        warehouse::ChangeStock(mag, t.movimenti, warehouse::StockMove::DdtRowAdded(r.codice, a.quantita, doc.numero));
    out.magazzino = stockDone(sr);
    // Stricter than stockRefused: the article was found a moment ago, so even NotFound counts as a
    // failure here.
    if (!sr) {
        // No row without its unload: it is taken out again.
        CancellaRigaDocumento(*t.testate, *t.righe, doc, w.recno);
        tellStockNotChanged(r.codice, *t.righe);
        out.esito = EsitoRigaDdt::Magazzino;
        // The row has been taken out again, so its record number must not reach the caller as a
        // row to show or edit.
        out.recno = 0;
        return out;
    }
    out.esito = EsitoRigaDdt::Fatto;
    return out;
}

}  // namespace salesdocs
