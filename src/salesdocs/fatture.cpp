/*
 * Creates invoices and credit notes in the xBase tables and changes their rows, keeping the
 * header's totals in step. Creation claims a number from the service record, writes the header and
 * then, for a deferred invoice, stamps the customer's pending rows; if the header is not written,
 * the number goes back to the counter. The row changes work on the header that testate stands on:
 * each makes sure that the customer's VAT setting can be read, writes the row, then calls
 * RicalcolaFattura. The data sets arrive through ArchiviFatture, from a form or from
 * TabelleFatture, and their positions are saved and restored around the searches.
 */
#include "salesdocs/fatture.h"

#include <QObject>
#include <QVariant>

#include "common/numbering.h"
#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace salesdocs {

namespace {

// True for a data set that exists, is open and has no edit in progress. A null pointer simply
// counts as not ready, so callers need no test of their own.
bool browsing(const kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }

// Reads the current record, so the caller must have positioned the table first. A field the
// structure lacks gives an empty string instead of a read at index -1.
QString textOf(const xbase::Table& t, const char* field) {
    const int i = t.structure().indexOf(field);
    return i < 0 ? QString() : kit::fromTable(xbase::trimRight(t.text(i)));
}

// Alerts hang on the window the header data set already uses; without a header data set they have
// no parent.
QWidget* parentOf(const ArchiviFatture& a) { return a.testate ? a.testate->alertParent() : nullptr; }

// The customer's business name as ANAGRA holds it; empty when not found.
QString ragioneSociale(kit::TDbfDataSet& anagra, long long codice) {
    // The search moves a data set that a form may be showing, so its state is saved and put back.
    // The text is taken before the restore, because textOf reads the current record.
    const kit::DataSetSnapshot s = anagra.SaveState();
    common::SelectEqual(*anagra.table(), "CODICE_AN", codice);
    const QString out = anagra.table()->eof() ? QString() : textOf(*anagra.table(), "RAGSOC_AN");
    anagra.RestoreState(s);
    return out;
}

// The subject of job order `numero`; empty when there is none.
QString oggettoCommessa(kit::TDbfDataSet* commesse, long long numero) {
    // Job number 0 stands for no job order and is not looked up. A missing or closed table also
    // gives an empty subject, so it does not stop the invoice.
    if (!commesse || !commesse->lOpen() || numero == 0) return {};
    const kit::DataSetSnapshot s = commesse->SaveState();
    common::SelectEqual(*commesse->table(), "NUMERO_CO", numero);
    QString out;
    if (!commesse->table()->eof()) out = commesse->Text(QStringLiteral("OGGETTO_CO"));
    commesse->RestoreState(s);
    return out;
}

// Shared by the deferred invoice and IvaDellaFattura, so a row change refused for want of the
// customer is explained by this same message.
void tellCustomerUnreadable(long long cliente, QWidget* parent) {
    kit::MSGALERT(QStringLiteral("Impossibile leggere l'anagrafica del cliente %1 (archivio clienti in uso da altro "
                                 "Utente): i totali della fattura non sono stati calcolati")
                      .arg(cliente),
                  {}, parent);
}

// The two service record fields that move together: the next number to hand out and the date
// stored with it.
struct Contatore {
    QString campo, data;
};
// Only NotaCredito has a counter of its own; deferred and direct invoices draw from the same one.
Contatore contatoreDi(TipoDocumento t) {
    return t == TipoDocumento::NotaCredito ? Contatore{QStringLiteral("P_N_NC"), QStringLiteral("DATA_NC")}
                                           : Contatore{QStringLiteral("P_N_FATT"), QStringLiteral("DATA_FATT")};
}

// A number claimed and then not used goes back while the counter still
// holds the next one (the creation form holds the service table alone).
void restituisciNumero(kit::TDbfDataSet* servizio, const Contatore& c, long long numero, const QDate& dataPrima) {
    // If the table is not ready or the lock is refused, the number is not given back and the
    // series keeps a gap.
    if (!browsing(servizio)) return;
    servizio->GoTop();
    if (!servizio->Lock()) return;
    // After 57 is claimed the counter reads 58. If it still does, nobody has taken a number since
    // and 57 can go back. If it reads 59, 58 is already in use elsewhere, and stepping back would
    // hand it out a second time.
    if (servizio->Num(c.campo) == Decimal(numero + 1)) {
        servizio->Put(c.campo, QVariant(numero));
        // The claim replaced the date as well, so the one read before it returns together with the
        // number.
        servizio->Put(c.data, dataPrima);
    }
    servizio->Unlock();
}

// Has to run before AssegnaNumero, which stores the new document's date over this one. The result
// is what restituisciNumero writes back if the document fails.
QDate dataContatore(kit::TDbfDataSet* servizio, const Contatore& c) {
    if (!browsing(servizio)) return {};
    const kit::DataSetSnapshot s = servizio->SaveState();
    servizio->GoTop();
    const QDate d = servizio->Date(c.data);
    servizio->RestoreState(s);
    return d;
}

// Finds the first value that its field cannot hold, so that the caller can name it in the message.
// In a dBase numeric field the width includes the decimal point: width 9 with 2 decimals ends at
// 999999.99. Names missing from the structure are passed over.
QString firstTooWide(const xbase::Table& t, const std::vector<std::pair<const char*, Decimal>>& values) {
    for (const auto& [name, v] : values) {
        const int i = t.structure().indexOf(name);
        if (i >= 0 && !v.toField(t.structure()[i].width, t.structure()[i].decimals)) return QString::fromLatin1(name);
    }
    return {};
}

// The same list feeds the width check and the header, so a total added here is both checked and
// stored. IVAART is a flag rather than an amount and is set apart from it.
std::vector<std::pair<const char*, Decimal>> totalFields(const Totali& tot) {
    return {{"IMPONI_MAT", tot.imponiMat}, {"IMPONI_MO", tot.imponiMo},   {"IMPONI_EX", tot.imponiEx},
            {"IMPONI_TOT", tot.imponiTot}, {"IMPOSTA", tot.imposta},      {"IMPO_MAT1", tot.impoMat[0]},
            {"IMPO_MAT2", tot.impoMat[1]}, {"IMPO_MAT3", tot.impoMat[2]}, {"IMPO_MAT4", tot.impoMat[3]},
            {"IMPOSTA1", tot.imposte[0]},  {"IMPOSTA2", tot.imposte[1]},  {"IMPOSTA3", tot.imposte[2]},
            {"IMPOSTA4", tot.imposte[3]},  {"IMPOSTAMO", tot.impostaMo},  {"IMPOSTAEX", tot.impostaEx},
            {"INCASSATO", tot.incassato},  {"INCASSARE", tot.incassare}};
}

// The rows of `cliente` pending for invoicing, in list order (stored order
// within the customer), as the locked table holds them now.
struct Pendente {
    // Lets the row be found again with goTo at stamping time, when no order or scope is active any
    // more.
    uint32_t recno;
    RigaTotale totale;
    long long commessa;
};
std::vector<Pendente> righePendenti(xbase::Table& t, long long cliente) {
    const int ic = t.structure().indexOf("CODICE_DE"), inf = t.structure().indexOf("N_FATT"),
              ifa = t.structure().indexOf("FATTURARE"), ia = t.structure().indexOf("IMPORTO_DO"),
              iv = t.structure().indexOf("P_IVARIGA"), im = t.structure().indexOf("FLAG_MO"),
              ie = t.structure().indexOf("FLAG_EX"), ij = t.structure().indexOf("N_COMMESSA");
    std::vector<Pendente> out;
    common::SelectEqual(t, "CODICE_DE", cliente);
    for (; !t.eof(); t.skip()) {
        // N_FATT 0 marks a row not yet invoiced: one that reads 12 already belongs to document 12
        // and is skipped even when FATTURARE is set. The customer code is compared again on each
        // row, besides the selection made by SelectEqual.
        if (t.deleted() || t.number(ic) != Decimal(cliente) || !t.number(inf).isZero() || !t.logical(ifa)) continue;
        out.push_back({t.recno(),
                       {t.number(ia), kit::fromTable(xbase::trimRight(t.text(iv))), t.logical(im), t.logical(ie)},
                       t.number(ij).toLongLong()});
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- payment terms

QDate PrimaRata(const QDate& dataFattura, int nRate, int cadenza) {
    // The cadence counts days. For an invoice of 10 January and a cadence of 30 the sum is 9
    // February, so the first instalment falls on the last day of February.
    if (nRate <= 0) return dataFattura;
    return UltimoGiornoMese(dataFattura.addDays(cadenza));
}

// ---------------------------------------------------------------- creation

RisultatoFattura GeneraFatturaDifferita(const ArchiviFatture& a, const NuovaFatturaDifferita& f) {
    RisultatoFattura r;
    // The result starts as NonAperto, so this plain return already reports tables that are not
    // ready. An invalid date comes back the same way.
    if (!browsing(a.testate) || !browsing(a.righe) || !browsing(a.servizio) || !f.data.isValid()) return r;
    QWidget* parent = parentOf(a);
    // Read before the lock and before a number is claimed, so a refusal here has nothing to undo.
    const std::optional<IvaCliente> iva = a.anagra ? LeggiIvaCliente(*a.anagra, f.cliente) : std::nullopt;
    if (!iva) {
        tellCustomerUnreadable(f.cliente, parent);
        r.esito = EsitoNuovaFattura::ClienteIllegibile;
        return r;
    }
    const QString nome = ragioneSociale(*a.anagra, f.cliente);

    // Every row of the customer held at once: what is totalled is what is stamped.
    kit::TDbfDataSet& righe = *a.righe;
    xbase::Table& t = *righe.table();
    const kit::DataSetSnapshot rs = righe.SaveState();
    if (!t.lockTable()) {
        // Restored directly and not through finish, which would also release a lock that was never
        // obtained.
        righe.RestoreState(rs);
        kit::DataErrorAlert(QStringLiteral("Record bloccato da un altro utente"), parent);
        r.esito = EsitoNuovaFattura::RigheBloccate;
        return r;
    }
    // The single way out once the lock is held: it unlocks, puts the rows' position back and
    // records the outcome. A return added below must pass through it, or the row table stays
    // locked for the other stations.
    auto finish = [&](EsitoNuovaFattura e) {
        t.unlockTable();
        righe.RestoreState(rs);
        r.esito = e;
        return r;
    };
    const std::vector<Pendente> rows = righePendenti(t, f.cliente);
    if (rows.empty()) {
        kit::MSGALERT(QStringLiteral("Nessuna riga da fatturare per il cliente: fattura non generata"), {}, parent);
        return finish(EsitoNuovaFattura::NessunaRiga);
    }
    if (rows.size() > static_cast<size_t>(kMaxRighe)) {
        kit::MSGALERT(QStringLiteral("Il cliente ha %1 righe da fatturare, una fattura ne contiene al più %2: fattura "
                                     "non generata")
                          .arg(rows.size())
                          .arg(kMaxRighe),
                      {}, parent);
        return finish(EsitoNuovaFattura::TroppeRighe);
    }
    std::vector<RigaTotale> amounts;
    for (const Pendente& p : rows) amounts.push_back(p.totale);
    // Worked out from the amounts in memory, so the totals are known and can be checked while
    // nothing has been written.
    const Totali tot = CalcolaTotali(amounts, *iva, a.codici);
    const long long commessa = rows.front().commessa;
    const QString oggetto = oggettoCommessa(a.commesse, commessa);
    xbase::Table& h = *a.testate->table();
    // Checked ahead of the claim, while there is no number to give back.
    if (const QString wide = firstTooWide(h, totalFields(tot)); !wide.isEmpty()) {
        kit::MSGALERT(QStringLiteral("Valore troppo grande per il campo %1: fattura non generata").arg(wide), {}, parent);
        return finish(EsitoNuovaFattura::TroppoGrande);
    }

    const Contatore c = contatoreDi(TipoDocumento::FatturaDifferita);
    const QDate dataPrima = dataContatore(a.servizio, c);
    // The claim comes after all checks on rows and totals, so those refusals leave the counter
    // alone. No value means that nothing was claimed, hence no return of the number.
    const std::optional<long long> n = common::AssegnaNumero(a.servizio, c.campo, c.data, f.data);
    if (!n) return finish(EsitoNuovaFattura::NumeroRifiutato);
    r.numero = *n;
    // Rows are tied to their document by number, so a repeated one would join the rows of two
    // documents. With the counter at 120 and a document 120 already present, 120 is refused and
    // handed back.
    if (*n <= 0 || NumeroUsato(*a.testate, righe, Legame::Fattura, *n)) {
        kit::MSGALERT(QStringLiteral("Il numero %1 è già usato da un'altra fattura o nota di credito: documento non "
                                     "generato. Correggere il contatore in \"Parametri DDT/Fatture\".")
                          .arg(*n),
                      {}, parent);
        restituisciNumero(a.servizio, c, *n, dataPrima);
        return finish(EsitoNuovaFattura::NumeroUsato);
    }

    // The header is completed in memory and appended as one record; fields not set below stay
    // blank.
    xbase::Record head = h.blankRecord();
    auto text = [&](const char* field, const QString& v) { head.set(field, xbase::Value(kit::toTable(v))); };
    head.set("N_FATT", xbase::Value(*n));
    text("TIPO_FATT", CodiceTipo(TipoDocumento::FatturaDifferita));
    head.set("DATA_FATT", xbase::Value(kit::toXDate(f.data)));
    head.set("COD_DEST", xbase::Value(f.cliente));
    text("ANA_DEST", nome);
    text("COD_DENE", f.destinazione);
    head.set("N_COMMESSA", xbase::Value(commessa));
    if (!oggetto.isEmpty()) text("OGGETTO", oggetto);
    text("NOTE_FATT", f.note);
    head.set("SEL_FATT", xbase::Value(false));
    for (const auto& [field, v] : totalFields(tot)) head.set(field, xbase::Value(v));
    head.set("IVAART", xbase::Value(tot.ivaArt));
    // The caller's position is put back even after a successful append. To show the new invoice,
    // the caller goes to r.testata.
    const kit::DataSetSnapshot hs = a.testate->SaveState();
    r.testata = a.testate->AppendRecord(head);
    a.testate->RestoreState(hs);
    if (!r.testata) {  // told by the table layer: every row stays pending
        restituisciNumero(a.servizio, c, *n, dataPrima);
        return finish(EsitoNuovaFattura::AppendRifiutato);
    }

    // The rows, under the table lock held since they were read.
    const int inf = t.structure().indexOf("N_FATT"), idf = t.structure().indexOf("DATA_FATT"),
              irf = t.structure().indexOf("N_RIGAFATT");
    // Writing N_FATT while an order or scope depends on it could shift the rows being visited.
    // With both cleared, each recorded number leads to exactly the row that was totalled.
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    int k = 0;
    for (const Pendente& p : rows) {
        t.goTo(p.recno);
        t.put(inf, xbase::Value(*n));
        t.put(idf, xbase::Value(kit::toXDate(f.data)));
        // Raised before use, so numbering starts at 1 and k ends as the count of stamped rows.
        t.put(irf, xbase::Value(kit::toTable(NumeroRiga(++k))));
    }
    // Flushed before the lock is released, so that the next station to get it does not still read
    // these rows as pending.
    t.flush();
    r.righe = k;
    r.totale = tot.incassare;
    // Called for its effect on r, which it holds by reference; the copy it returns is not needed.
    finish(EsitoNuovaFattura::Generata);
    // The rows were written through the table, not through the data set, which is therefore told
    // of it here.
    righe.RecordsWritten();
    return r;
}

RisultatoFattura GeneraFatturaVuota(const ArchiviFatture& a, Testata t) {
    RisultatoFattura r;
    // A deferred invoice is turned away because it must be built from pending rows; the result
    // then keeps its initial NonAperto.
    if (t.tipo != TipoDocumento::FatturaDiretta && t.tipo != TipoDocumento::NotaCredito) return r;
    if (!browsing(a.testate) || !a.righe || !a.righe->lOpen() || !browsing(a.servizio) || !t.data.isValid()) return r;
    const Contatore c = contatoreDi(t.tipo);
    const QDate dataPrima = dataContatore(a.servizio, c);
    const std::optional<long long> n = common::AssegnaNumero(a.servizio, c.campo, c.data, t.data);
    if (!n) {
        r.esito = EsitoNuovaFattura::NumeroRifiutato;
        return r;
    }
    // The header was passed by value, so the claimed number replaces the one in this copy and the
    // caller's stays untouched.
    t.numero = *n;
    r.numero = *n;
    switch (RegistraTestata(*a.testate, *a.righe, t, &r.testata)) {
        case EsitoTestata::Scritta: r.esito = EsitoNuovaFattura::Generata; return r;
        case EsitoTestata::NumeroUsato:
        // An invalid number and one already taken share an outcome: in both cases the counter gave
        // a number that cannot be used.
        case EsitoTestata::NumeroNonValido: r.esito = EsitoNuovaFattura::NumeroUsato; break;
        case EsitoTestata::AppendRifiutato: r.esito = EsitoNuovaFattura::AppendRifiutato; break;
        case EsitoTestata::NonAperto: r.esito = EsitoNuovaFattura::NonAperto; break;
    }
    // Reached only when the header was not written, since Scritta returns from inside the switch.
    restituisciNumero(a.servizio, c, *n, dataPrima);
    return r;
}

QString TestoDocumentoVuoto(TipoDocumento tipo, long long numero) {
    // Right-aligned in ten places: 125 is preceded by seven blanks.
    const QString n = QString::number(numero).rightJustified(10, QLatin1Char(' '));
    return tipo == TipoDocumento::NotaCredito
               ? QStringLiteral("La nota credito n.%1 è stata generata correttamente, vuoi aprirla per inserire nuove "
                                "righe?")
                     .arg(n)
               : QStringLiteral("La fattura n.%1 è stata generata correttamente, vuoi aprirla per inserire nuove righe?")
                     .arg(n);
}

// ---------------------------------------------------------------- the archive

Documento DocumentoCorrente(kit::TDbfDataSet& testate) {
    Documento d;
    d.legame = Legame::Fattura;
    // Without a current record the result carries only the link, with no number read. The row
    // changes therefore test Eof before they use it.
    if (!testate.lOpen() || testate.Eof()) return d;
    d.numero = testate.Num(QStringLiteral("N_FATT")).toLongLong();
    d.data = testate.Date(QStringLiteral("DATA_FATT"));
    return d;
}

std::optional<IvaCliente> IvaDellaFattura(const ArchiviFatture& a) {
    // No current header gives no value and no message; the alert is kept for a customer that
    // cannot be read.
    if (!a.testate || !a.testate->lOpen() || a.testate->Eof()) return std::nullopt;
    const long long cliente = a.testate->Num(QStringLiteral("COD_DEST")).toLongLong();
    std::optional<IvaCliente> iva = a.anagra ? LeggiIvaCliente(*a.anagra, cliente) : std::nullopt;
    if (!iva) tellCustomerUnreadable(cliente, parentOf(a));
    return iva;
}

std::optional<Decimal> RicalcolaFattura(const ArchiviFatture& a, Totali* scritti) {
    if (!browsing(a.testate) || !a.righe || a.testate->Eof()) return std::nullopt;
    // The customer is read afresh on each call, so a changed VAT setting takes effect with the
    // next recalculation.
    const std::optional<IvaCliente> iva = IvaDellaFattura(a);
    if (!iva) return std::nullopt;
    return Calcola(*a.testate, *a.righe, *iva, a.codici, scritti);
}

bool SelezionaFattura(const ArchiviFatture& a, bool seleziona) {
    if (!browsing(a.testate) || a.testate->Eof()) return false;
    kit::TDbfDataSet& h = *a.testate;
    const bool was = h.Bool(QStringLiteral("SEL_FATT"));
    // Only setting the flag requires rows; clearing it is allowed on an empty document. A missing
    // row table counts as having none.
    if (seleziona && (!a.righe || RigheDelDocumento(*a.righe, Legame::Fattura, DocumentoCorrente(h).numero).empty())) {
        kit::MSGINFO(QStringLiteral("La fattura selezionata non contiene righe"), {}, h.alertParent());
        // Carries on as a request to clear, so a flag left from the time when the invoice still
        // had rows is removed.
        seleziona = false;
    }
    if (seleziona == was) return was;
    // When the lock is refused the old value is returned, which is still what the table holds.
    if (!h.Lock()) return was;
    h.Put(QStringLiteral("SEL_FATT"), seleziona);
    h.Unlock();
    return seleziona;
}

RisultatoMagazzino AggiungiArticoloFattura(const ArchiviFatture& a, const RigaDocumento& riga) {
    RisultatoMagazzino r;
    if (!browsing(a.testate) || !browsing(a.righe) || !a.magazzi || a.testate->Eof()) return r;
    if (riga.quantita.isNegative() || riga.quantita.isZero()) return r;
    // Refused before stock moves when the totals could not follow.
    if (!IvaDellaFattura(a)) return r;
    r = AggiungiRigaArticolo(*a.testate, *a.righe, *a.magazzi, a.movime, DocumentoCorrente(*a.testate), riga);
    // The result describes the row alone. Whether the totals were then stored is not part of it.
    if (r) RicalcolaFattura(a);
    return r;
}

RisultatoRiga AggiungiManodoperaFattura(const ArchiviFatture& a, const RigaDocumento& riga) {
    RisultatoRiga r;
    if (!browsing(a.testate) || !browsing(a.righe) || a.testate->Eof()) return r;
    if (!IvaDellaFattura(a)) return r;  // no row whose totals could not follow
    // Worked on as a copy, with the flags fixed here whatever the caller passed, because they
    // decide which group of totals the row falls into.
    RigaDocumento mo = riga;
    mo.manodopera = true;
    mo.extra = false;
    mo.fatturare = true;
    r = AggiungiRigaDocumento(*a.testate, *a.righe, DocumentoCorrente(*a.testate), mo);
    if (r) RicalcolaFattura(a);
    return r;
}

RisultatoRiga AggiungiVoceExtraFattura(const ArchiviFatture& a, const RigaDocumento& riga) {
    RisultatoRiga r;
    if (!browsing(a.testate) || !browsing(a.righe) || a.testate->Eof()) return r;
    if (!IvaDellaFattura(a)) return r;  // no row whose totals could not follow
    RigaDocumento ex = riga;
    // Unlike a labour row, an extra item keeps the caller's choice of fatturare.
    ex.manodopera = false;
    ex.extra = true;
    r = AggiungiRigaDocumento(*a.testate, *a.righe, DocumentoCorrente(*a.testate), ex);
    if (r) RicalcolaFattura(a);
    return r;
}

RisultatoMagazzino CambiaQuantitaFattura(const ArchiviFatture& a, uint32_t riga, const Decimal& quantita) {
    RisultatoMagazzino r;
    if (!browsing(a.testate) || !browsing(a.righe) || !a.magazzi || a.testate->Eof()) return r;
    if (!IvaDellaFattura(a)) return r;
    r = CambiaQuantitaRigaArticolo(*a.righe, *a.magazzi, a.movime, DocumentoCorrente(*a.testate), riga, quantita);
    if (r) RicalcolaFattura(a);
    return r;
}

namespace {

// Puts one field of row `recno` of the current invoice under the row's lock.
bool putRow(const ArchiviFatture& a, uint32_t recno, const std::function<bool(kit::TDbfDataSet&)>& put) {
    kit::TDbfDataSet& righe = *a.righe;
    const Documento doc = DocumentoCorrente(*a.testate);
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    // The form's scope, filter or order could hide the row, so it is sought in the bare table;
    // RestoreState brings the form's view back.
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    bool ok = false;
    if (t.goTo(recno) && !t.deleted() && righe.Lock()) {
        // Tested again under the lock, since another station may have deleted the row in between.
        // The number must match too: a row of invoice 41 is not changed while the header stands on
        // 40.
        if (!t.deleted() && t.number(t.structure().indexOf("N_FATT")) == Decimal(doc.numero)) ok = put(righe);
        righe.Unlock();
    }
    righe.RestoreState(s);
    return ok;
}

}  // namespace

bool CambiaPrezzoFattura(const ArchiviFatture& a, uint32_t riga, const Decimal& prezzo) {
    if (!browsing(a.testate) || !browsing(a.righe) || a.testate->Eof() || prezzo.isNegative()) return false;
    if (!IvaDellaFattura(a)) return false;
    const bool ok = putRow(a, riga, [&](kit::TDbfDataSet& r) {
        // The amount is stored in the row, not derived on reading, so it must change with the
        // price: quantity 3 at 12.50 becomes 37.50. If the price is refused, the amount is not
        // attempted.
        const Decimal importo = r.Num(QStringLiteral("QTA_DOC")) * prezzo;
        return r.Put(QStringLiteral("PREZZO_DOC"), num(prezzo)) && r.Put(QStringLiteral("IMPORTO_DO"), num(importo));
    });
    if (ok) RicalcolaFattura(a);
    return ok;
}

bool CambiaCodiceIvaFattura(const ArchiviFatture& a, uint32_t riga, const QString& codice) {
    if (!browsing(a.testate) || !browsing(a.righe) || a.testate->Eof()) return false;
    if (!IvaDellaFattura(a)) return false;
    const bool ok = putRow(a, riga, [&](kit::TDbfDataSet& r) { return r.Put(QStringLiteral("P_IVARIGA"), codice); });
    // The totals follow the code at once, not at the next quantity edit.
    if (ok) RicalcolaFattura(a);
    return ok;
}

bool CambiaManodoperaFattura(const ArchiviFatture& a, uint32_t riga, const RigaDocumento& tipo) {
    if (!browsing(a.testate) || !browsing(a.righe) || a.testate->Eof()) return false;
    if (!IvaDellaFattura(a)) return false;
    const bool ok = putRow(a, riga, [&](kit::TDbfDataSet& r) {
        // The quantity stays the row's own and only the price comes from tipo: 2.5 at 40 gives
        // 100.
        const Decimal importo = r.Num(QStringLiteral("QTA_DOC")) * tipo.prezzo;
        return r.Put(QStringLiteral("CODICE_DOC"), tipo.codice) && r.Put(QStringLiteral("DESCRI_DOC"), tipo.descrizione) &&
               r.Put(QStringLiteral("DESCRI_EST"), tipo.descrizioneEstesa) &&
               r.Put(QStringLiteral("PREZZO_DOC"), num(tipo.prezzo)) && r.Put(QStringLiteral("IMPORTO_DO"), num(importo)) &&
               r.Put(QStringLiteral("FATTURARE"), true) && r.Put(QStringLiteral("FLAG_MO"), true) &&
               r.Put(QStringLiteral("FLAG_EX"), false);
    });
    if (ok) RicalcolaFattura(a);
    return ok;
}

RisultatoMagazzino CancellaRigaFattura(const ArchiviFatture& a, uint32_t riga) {
    RisultatoMagazzino r;
    if (!browsing(a.testate) || !browsing(a.righe) || !a.magazzi || a.testate->Eof()) return r;
    if (!IvaDellaFattura(a)) return r;
    // Goes through the stock routine and not putRow, because the stock tables take part in
    // removing an article row.
    r = CancellaRigaArticolo(*a.testate, *a.righe, *a.magazzi, a.movime, DocumentoCorrente(*a.testate), riga);
    if (r) RicalcolaFattura(a);
    return r;
}

// ---------------------------------------------------------------- tables without a form

TabelleFatture::TabelleFatture(bool servizioEsclusivo, QWidget* alertParent) : owner_(std::make_unique<QObject>()) {
    // The sources and data sets are all children of owner_ and are deleted with it. The pointers
    // handed out by archivi() are therefore valid only while this object lives.
    auto* ddt = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Ddt"));
    auto* dati = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
    auto* comm = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Commesse"));
    auto open = [&](kit::TNtxDataSource* src, const char* file, bool shared = true) {
        auto* ds = new kit::TDbfDataSet(owner_.get(), src, QString::fromLatin1(file));
        ds->lKeyExact = true;
        ds->lShared = shared;
        ds->setAlertParent(alertParent);
        // A failed opening still returns a data set, closed but not null, hence the lOpen tests
        // below.
        kit::OpenOrWarn(ds, alertParent);
        return ds;
    };
    a_.testate = open(ddt, "Ddtdli.dbf");
    a_.righe = open(ddt, "RigheDdt.dbf");
    a_.righe->lReuseDel = true;
    a_.anagra = open(dati, "ANAGRA.DBF");
    // Held exclusively, the service record cannot be changed by another station between a claim
    // and the return of the number.
    a_.servizio = open(dati, "Servizio.dbf", !servizioEsclusivo);
    a_.commesse = open(comm, "ElenComm.Dbf");
    a_.magazzi = open(dati, "Magazzi.dbf");
    a_.movime = open(dati, "MOVIME.DBF");
    if (a_.righe->lOpen()) {
        // These orders serve the search by customer and by document; the table then goes back to
        // stored order.
        a_.righe->CreateOrder(QStringLiteral("CODICE_DE"));
        a_.righe->CreateOrder(QStringLiteral("N_FATT"));
        a_.righe->SetOrder(0);
    }
    if (a_.testate->lOpen()) a_.testate->CreateOrder(QStringLiteral("N_FATT"));
    if (a_.anagra->lOpen()) a_.anagra->CreateOrder(QStringLiteral("CODICE_AN"));
    if (a_.magazzi->lOpen()) a_.magazzi->CreateOrder(QStringLiteral("CODICE"));
    // If the codes cannot be loaded, a_.codici keeps its defaults and the tables remain usable.
    if (std::optional<masterdata::CodiciIva> c = masterdata::LoadCodiciIva()) a_.codici = *c;
}

// Defined here because unique_ptr needs the complete QObject to delete it, and the header only
// declares that class.
TabelleFatture::~TabelleFatture() = default;

}  // namespace salesdocs
