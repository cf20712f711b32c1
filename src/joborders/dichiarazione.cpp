/*
 * Creates, fills, deletes and prints the declaration of conformity of a job order, whose number
 * also serves as the declaration's number. Creation writes the header under a table lock, then the
 * schematic record, the rule lines and the material lines; deletion takes the lines first and the
 * header last. The helpers work on the caller's own data sets, so those that move the record
 * pointer save the state and restore it afterwards. Printing narrows the same data sets to the
 * selected lines, runs the report and then resets the filters.
 */
#include "joborders/dichiarazione.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "common/printreport.h"
#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "report/report.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace joborders {

namespace {

const QString kLockRefused = QStringLiteral("Record bloccato da un altro utente");

// Null and closed data sets give false before the state is asked, so callers can pass optional
// archives straight in.
bool browsing(const kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

xbase::Value testo(const QString& v) { return xbase::Value(kit::toTable(v)); }

// The marks a material line copies from its article.
struct Marchi {
    QString norma;
    bool ce = true;  // an unknown article: CE and no other mark
    bool imq = false, rina = false, enec = false, altri = false;
};

// The marks of every article whose whole code is one of `codici`, in one
// pass over the article master.
QHash<QString, Marchi> marchiDegliArticoli(kit::TDbfDataSet* articoli, const QHash<QString, bool>& codici) {
    QHash<QString, Marchi> out;
    if (!articoli || !articoli->lOpen() || codici.isEmpty()) return out;
    // The walk uses the data set's own table, so its scope, filter and order are dropped to reach
    // every article, and the snapshot puts them back for whoever is showing it.
    const kit::DataSetSnapshot s = articoli->SaveState();
    xbase::Table& t = *articoli->table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    const int codice = t.structure().indexOf("CODICE");
    auto campo = [&](const char* f) { return t.structure().indexOf(f); };
    const int norma = campo("NORMA"), ce = campo("CE"), imq = campo("IMQ"), rina = campo("RINA"), enec = campo("ENEC"),
              altro = campo("ALTRO_CERT");
    // A mark whose column is missing from the table reads as false, CE included: the default CE of
    // true is only for codes that have no article at all.
    auto logico = [&](int f) { return f >= 0 && t.logical(f); };
    // Without a CODICE column the loop never starts and the map stays empty, which gives every
    // material line the default marks.
    for (t.goTop(); codice >= 0 && !t.eof(); t.skip()) {
        const QString c = kit::fromTable(xbase::trimRight(t.text(codice)));
        if (c.isEmpty() || !codici.contains(c) || out.contains(c)) continue;  // the first article of a code counts
        Marchi m;
        m.norma = norma >= 0 ? kit::fromTable(xbase::trimRight(t.text(norma))) : QString();
        m.ce = logico(ce);
        m.imq = logico(imq);
        m.rina = logico(rina);
        m.enec = logico(enec);
        m.altri = logico(altro);
        out.insert(c, m);
    }
    articoli->RestoreState(s);
    return out;
}

// Appends one record and returns to the caller's position, so adding lines does not move the row
// the user stands on. The result is the new record number, 0 when refused.
uint32_t aggiungi(kit::TDbfDataSet& ds, const xbase::Record& r) {
    const kit::DataSetSnapshot s = ds.SaveState();
    const uint32_t n = ds.AppendRecord(r);  // a refusal is told by the table layer
    ds.RestoreState(s);
    return n;
}

// The job order's number goes into both N_COMMESSA and N_DICH. The two must stay equal:
// DichiarazioneDi finds the header by the first, while bloccaRiga accepts it for deletion only if
// the second matches.
xbase::Record intestazione(const xbase::Table& t, long long numero, const QDate& oggi, const QString& legenda) {
    xbase::Record r = t.blankRecord();
    r.set("N_COMMESSA", xbase::Value(numero));
    r.set("N_DICH", xbase::Value(numero));
    r.set("DATA_DICH", kit::toEngineValue(oggi));
    r.set("TIPO_ATT", testo(QStringLiteral("Nuovo impianto")));
    r.set("TIPO_USO", testo(QStringLiteral("Industriale")));
    for (const char* f : {"TIPOMAT", "COMPATIBIL", "COMP_IDONE", "CE", "SICUR", "ALL_RELMAT", "TAB_SCHEMA", "ALL_REQTE",
                          "ALL_LEGEND"})
        r.set(f, xbase::Value(true));
    r.set("RELA_MAT", xbase::Value(2));
    if (!legenda.isEmpty()) r.set("LEGENDA", testo(legenda));
    return r;
}

// The default legend is the text of the first record met with no scope, filter or index order; a
// closed or empty table gives an empty string, and the header's LEGENDA then stays blank.
QString legendaPredefinita(kit::TDbfDataSet* legenda) {
    if (!legenda || !legenda->lOpen()) return {};
    const kit::DataSetSnapshot s = legenda->SaveState();
    xbase::Table& t = *legenda->table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    t.goTop();
    QString out;
    if (!t.eof()) out = kit::fromTable(xbase::trimRight(t.get("LEGENDA").text()));
    legenda->RestoreState(s);
    return out;
}

// One rule line per catalogue rule of the declarations' group, in IDNORMA order.
int righeNorme(const ArchiviDichiarazione& a, long long numero) {
    if (!a.catalogo || !a.catalogo->lOpen()) return 0;
    // Keys and record numbers are gathered first and sorted afterwards, so the writing order does
    // not depend on how the catalogue is indexed. For example, IDNORMA 30, 10, 20 at records 4, 7,
    // 9 are written from records 7, 9, 4.
    std::vector<std::pair<xbase::Decimal, uint32_t>> regole;
    for (uint32_t r : common::RecordsEqual(*a.catalogo, "GRUPPO", kGruppoNorme))
        regole.emplace_back(a.catalogo->GetAt(r, QStringLiteral("IDNORMA")).value<xbase::Decimal>(), r);
    // Only IDNORMA is compared; the stable sort keeps rules with the same id in the order the
    // search returned them.
    std::stable_sort(regole.begin(), regole.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    int scritte = 0;
    for (const auto& [id, r] : regole) {
        xbase::Record l = a.norme->table()->blankRecord();
        l.set("N_DICH", xbase::Value(numero));
        // Rule lines start unselected, so none passes the print filter until it is ticked;
        // material lines start selected.
        l.set("SELEZIONE", xbase::Value(false));
        l.set("DESC_NORMA", testo(a.catalogo->GetAt(r, QStringLiteral("NORMA")).toString()));
        l.set("ID_NORMA", xbase::Value(id));
        l.set("GRUPPO", xbase::Value(a.catalogo->GetAt(r, QStringLiteral("GRUPPO")).value<xbase::Decimal>()));
        if (aggiungi(*a.norme, l)) ++scritte;
    }
    return scritte;
}

// The record at `recno`, locked and read again, if it still belongs to
// declaration `numero`. `rifiutato` tells a refused lock from a record
// that is gone. The caller has saved the state.
bool bloccaRiga(xbase::Table& t, uint32_t recno, long long numero, bool& rifiutato) {
    rifiutato = false;
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    if (!t.goTo(recno)) return false;
    if (!t.lockRecord()) {
        rifiutato = true;
        return false;
    }
    // Ownership is tested only now because the record numbers were collected without a lock:
    // another workstation may have deleted the line in the meantime.
    if (t.deleted() || t.get("N_DICH").number() != xbase::Decimal(numero)) {
        // The caller unlocks only after a true result, so this way out has to release the lock
        // itself.
        t.unlockRecord();
        return false;
    }
    return true;
}

// Marks deleted the records at `recnos` that still belong to `numero`;
// returns how many were refused their lock.
int cancellaRighe(kit::TDbfDataSet& ds, const std::vector<uint32_t>& recnos, long long numero, int& cancellate) {
    // A line that is gone counts neither as refused nor as deleted. With three lines, one held
    // elsewhere and one already deleted, the result is 1 and cancellate grows by 1. It is added
    // to, not reset, so that one total can run over several tables.
    int bloccate = 0;
    const kit::DataSetSnapshot s = ds.SaveState();
    xbase::Table& t = *ds.table();
    for (uint32_t r : recnos) {
        bool rifiutato = false;
        if (!bloccaRiga(t, r, numero, rifiutato)) {
            if (rifiutato) ++bloccate;
            continue;
        }
        t.deleteRecord();
        t.unlockRecord();
        ++cancellate;
    }
    ds.RestoreState(s);
    ds.RecordsWritten();
    return bloccate;
}

}  // namespace

// Gives the record number of the job order's declaration, 0 when there is none. A number of zero
// or less is refused at once, because a job order not yet saved has no number to search by.
uint32_t DichiarazioneDi(kit::TDbfDataSet& dichiarazioni, long long numero) {
    if (numero <= 0) return 0;
    const std::vector<uint32_t> r = common::RecordsEqual(dichiarazioni, "N_COMMESSA", numero);
    return r.empty() ? 0 : r.front();
}

RisultatoNuova NuovaDichiarazione(const ArchiviDichiarazione& a, long long numero, const QDate& oggi) {
    RisultatoNuova out;
    // Only the four tables written to are required here. The others may be missing: without the
    // catalogue there are no rule lines, without the job order's rows no materials, without the
    // articles default marks, without the legend table a blank legend.
    if (numero <= 0 || !browsing(a.dichiarazioni) || !browsing(a.materiali) || !browsing(a.norme) || !browsing(a.schema))
        return out;
    kit::TDbfDataSet& d = *a.dichiarazioni;
    // Read before the table is locked, so that the lock covers just the search and the append.
    const QString legenda = legendaPredefinita(a.legenda);

    // Asked again under the table's lock, which every workstation's "Nuova"
    // takes: the page's own check may be out of date.
    xbase::Table& t = *d.table();
    if (!t.lockTable()) {
        kit::MSGALERT(kLockRefused, {}, a.parent);
        out.esito = EsitoNuova::Bloccata;
        return out;
    }
    // Releases the table lock at the end of the inner block, on the early return for an existing
    // declaration as well as after the append. The slower writing of the lines below therefore
    // happens with the table free again.
    struct Sblocca {
        xbase::Table& t;
        ~Sblocca() { t.unlockTable(); }
    };
    {
        Sblocca sblocca{t};
        if (const uint32_t esistente = DichiarazioneDi(d, numero)) {
            out.esito = EsitoNuova::GiaEsistente;
            out.recno = esistente;
            return out;
        }
        out.recno = aggiungi(d, intestazione(t, numero, oggi, legenda));
    }
    // Without a header nothing else may be written, since the schematic record and the lines would
    // belong to no declaration.
    if (out.recno == 0) {
        out.esito = EsitoNuova::Bloccata;
        return out;
    }
    d.RecordsWritten();

    xbase::Record s = a.schema->table()->blankRecord();
    s.set("N_DICH", xbase::Value(numero));
    aggiungi(*a.schema, s);
    out.norme = righeNorme(a, numero);
    out.materiali = ElencoMateriali(a, numero);
    out.esito = EsitoNuova::Creata;
    return out;
}

// Copies the job order's rows, labour aside, into material lines of the declaration. It only
// appends: lines already there are neither looked for nor removed, so calling it again adds the
// whole list once more.
int ElencoMateriali(const ArchiviDichiarazione& a, long long numero, int* rifiutate) {
    if (rifiutate) *rifiutate = 0;
    if (numero <= 0 || !browsing(a.materiali) || !a.righe || !a.righe->lOpen()) return 0;
    kit::TDbfDataSet& righe = *a.righe;

    struct Riga {
        QString codice, descrizione, estesa;
    };
    std::vector<Riga> materiali;
    // Used as a set of distinct codes; the bool is never read. Collecting them first lets the
    // article master be walked once for all the lines instead of once per line.
    QHash<QString, bool> codici;
    for (uint32_t r : common::RecordsEqual(righe, "N_COMMESSA", numero)) {
        if (righe.GetAt(r, QStringLiteral("FLAG_MO")).toBool()) continue;  // labour is no material
        Riga m{righe.GetAt(r, QStringLiteral("CODICE_DOC")).toString().trimmed(),
               righe.GetAt(r, QStringLiteral("DESCRI_DOC")).toString(), righe.GetAt(r, QStringLiteral("DESCRI_EST")).toString()};
        // A row without a code is kept as a material; the lookup below finds no article for it and
        // gives it the default marks.
        if (!m.codice.isEmpty()) codici.insert(m.codice, true);
        materiali.push_back(std::move(m));
    }
    const QHash<QString, Marchi> marchi = marchiDegliArticoli(a.articoli, codici);

    int scritte = 0;
    for (const Riga& m : materiali) {
        const Marchi k = marchi.value(m.codice);  // missing: the default marks
        xbase::Record l = a.materiali->table()->blankRecord();
        l.set("N_DICH", xbase::Value(numero));
        l.set("SELEZ", xbase::Value(true));
        l.set("DESCRI", testo(m.descrizione));
        if (!m.estesa.isEmpty()) l.set("DESCRI_EST", testo(m.estesa));
        l.set("NORMA", testo(k.norma));
        l.set("CE", xbase::Value(k.ce));
        l.set("IMQ", xbase::Value(k.imq));
        l.set("RINA", xbase::Value(k.rina));
        l.set("ENEC", xbase::Value(k.enec));
        l.set("ALTRI", xbase::Value(k.altri));
        // A refused line is skipped and the rest still go in, so the returned count can be lower
        // than the number of materials. With five materials and one refusal the result is 4, and
        // rifiutate, when given, holds 1.
        if (aggiungi(*a.materiali, l))
            ++scritte;
        else if (rifiutate)
            ++*rifiutate;
    }
    a.materiali->RecordsWritten();
    return scritte;
}

RisultatoCancella CancellaDichiarazione(const ArchiviDichiarazione& a, long long numero) {
    RisultatoCancella out;
    if (numero <= 0 || !browsing(a.dichiarazioni) || !browsing(a.materiali) || !browsing(a.norme) || !browsing(a.schema))
        return out;
    // The lines as they stand now, each visited once: a line another
    // workstation holds is passed over, never waited for in a loop.
    const std::vector<uint32_t> materiali = common::RecordsEqual(*a.materiali, "N_DICH", numero);
    const std::vector<uint32_t> norme = common::RecordsEqual(*a.norme, "N_DICH", numero);
    // Both lists are gone through even if the first meets refusals. With 12 material lines, 2 of
    // them held elsewhere, and 5 free rule lines, 15 are deleted, righeBloccate is 2 and the
    // header stays, so a later call can finish the remaining two.
    out.righeBloccate = cancellaRighe(*a.materiali, materiali, numero, out.righeCancellate) +
                        cancellaRighe(*a.norme, norme, numero, out.righeCancellate);
    if (out.righeBloccate > 0) {
        kit::MSGALERT(QStringLiteral("%1 righe della dichiarazione sono bloccate da un altro utente e non sono state "
                                     "cancellate.\nLa dichiarazione resta: riprovare più tardi.")
                          .arg(out.righeBloccate),
                      {}, a.parent);
        return out;
    }

    // The schematic table before the header: a header left behind can be
    // deleted again, a schematic record left without one could not.
    int cancellate = 0;
    // The || stops at a refused schematic record and leaves the header untouched. The local
    // counter keeps these records out of righeCancellate, which counts material and rule lines
    // only.
    if (cancellaRighe(*a.schema, common::RecordsEqual(*a.schema, "N_DICH", numero), numero, cancellate) > 0 ||
        cancellaRighe(*a.dichiarazioni, {DichiarazioneDi(*a.dichiarazioni, numero)}, numero, cancellate) > 0) {
        kit::MSGALERT(kLockRefused, {}, a.parent);
        return out;
    }
    out.cancellata = true;
    return out;
}

bool InvertiSelezione(kit::TDbfDataSet& righe, const QString& campo) {
    if (!browsing(&righe) || righe.Eof()) return false;
    if (!righe.Lock()) return false;  // told by the table layer
    // The old value is read once the lock is held, in the same step that writes its opposite.
    const bool ok = righe.Put(campo, !righe.Bool(campo));
    righe.Unlock();
    righe.RecordsWritten();
    return ok;
}

QString FilePdfDichiarazione(long long numero) {
    return kit::ResolvePath(QStringLiteral("PDF/Conformita/DC%1.pdf").arg(numero));
}

QString TitoloPdfDichiarazione(long long numero) { return QStringLiteral("DC%1").arg(numero); }

// Tells whether the export begun at `da` really left a PDF: the file must exist, not be empty, be
// recent enough and open with the PDF signature.
bool PdfScritto(const QString& file, const QDateTime& da) {
    const QFileInfo fi(file);
    // The second of tolerance allows for file systems that store coarser times than the clock. A
    // start at 10:00:05.700 and a file stamped 10:00:05.000 still match, as the limit is
    // 10:00:04.700.
    if (!fi.exists() || fi.size() == 0 || fi.lastModified() < da.addSecs(-1)) return false;
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray("%PDF-");
}

EsitoStampaDichiarazione Stampa(const StampaDichiarazione& s) {
    EsitoStampaDichiarazione out;
    const ArchiviDichiarazione& a = s.archivi;
    if (s.numero <= 0 || !browsing(a.materiali) || !browsing(a.norme)) return out;

    QString pdf;
    // Settled before any filter is set, so giving up here leaves the caller's data sets as they
    // were.
    if (s.generaPdf) {
        pdf = FilePdfDichiarazione(s.numero);
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        // The old file goes first, so that the file found afterwards is this export's.
        if (QFileInfo::exists(pdf) && !QFile::remove(pdf)) {
            kit::MSGALERT(QStringLiteral("Impossibile sostituire il file %1:\nil PDF non è stato generato")
                              .arg(QDir::toNativeSeparators(pdf)),
                          {}, a.parent);
            return out;
        }
    }

    // These filters act on the caller's own data sets, so they must be reset after the report
    // whatever its outcome.
    a.materiali->SetFilter(QStringLiteral("SELEZ = .T."));
    a.norme->SetFilter(QStringLiteral("SELEZIONE = .T."));
    // Holds a snapshot only if the designers' table was open, which is also what decides on the
    // restore after printing.
    std::optional<kit::DataSetSnapshot> designer;
    if (s.progettisti && s.progettisti->lOpen()) {
        designer = s.progettisti->SaveState();
        s.progettisti->SetOrder(2);
        // The scope needs order 2 to be active, since it is matched against that order's key. With
        // no declarations table open the code searched for is 0.
        s.progettisti->SetScope(QVariant::fromValue(xbase::Decimal(
            a.dichiarazioni && a.dichiarazioni->lOpen() ? a.dichiarazioni->Num(QStringLiteral("COD_PROG")) : xbase::Decimal())));
        s.progettisti->GoTop();
    }

    common::PrintRequest p = common::FormPrint(s.form, QStringLiteral("Conformità1"), QStringLiteral("Conformita"));
    p.parent = a.parent;
    p.design = s.design;
    p.copies = s.copie;
    // With stampa off the preview flag is ignored and there is no print output, which is how a PDF
    // alone is produced.
    p.output = !s.stampa ? common::PrintOutput::None
               : s.anteprima ? common::PrintOutput::Preview
                             : common::PrintOutput::Print;
    p.printDialog = false;
    if (!pdf.isEmpty()) {
        common::PdfExport e;
        e.file = pdf;
        e.title = TitoloPdfDichiarazione(s.numero);
        e.subject = QStringLiteral("Dichiarazione di conformità");
        p.pdf = e;
    }
    // Taken after the old file is removed and just before the report runs, as the time PdfScritto
    // measures the new file against.
    const QDateTime inizio = QDateTime::currentDateTime();
    const common::PrintResult r = common::PrintReport(p);
    out.preparata = r.prepared;

    // The resets stand before the returns and messages below, so a report that could not be
    // prepared also leaves the lists usable. The materials end up with no filter, whatever they
    // had before the call.
    a.materiali->ClearFilter();
    // The rule list keeps its filter when the caller asked for selected rules only; clearing it
    // would bring the unselected ones back.
    if (s.soloNormeSelezionate)
        a.norme->SetFilter(QStringLiteral("SELEZIONE = .T."));
    else
        a.norme->ClearFilter();
    if (designer) s.progettisti->RestoreState(*designer);

    // The success message and the offer to open the file are reached only when a PDF was asked for
    // and the report was prepared.
    if (pdf.isEmpty() || !r.prepared) return out;
    // Told as a success only once the file is there, new and a PDF.
    out.pdf = r.exported && PdfScritto(pdf, inizio);
    if (!out.pdf) {
        kit::MSGALERT(QStringLiteral("PDF non generato: ") + QDir::toNativeSeparators(pdf), {}, a.parent);
        return out;
    }
    out.filePdf = pdf;
    if (kit::MSGYESNO(QStringLiteral("PDF DC%1\nGenerato con successo! Vuoi visualizzarlo?").arg(s.numero), {}, a.parent))
        QDesktopServices::openUrl(QUrl::fromLocalFile(pdf));
    return out;
}

}  // namespace joborders
