/*
 * Prints transport documents, invoices and credit notes, optionally exports them as PDF, and
 * records the print in the header. CaricaDati copies header, customer, rows and sender into the
 * job, and FASTREP feeds the report from those copies, so Stampa may be called only after
 * CaricaDati has returned true. A completed print leads to Stampato, which sets the printed flag
 * and, for an invoice, raises LSTAMPATO. StampaDocumento just chooses a job and runs it, while
 * StampaFattura also handles the print switches and, once LSTAMPATO is up, stores new totals and
 * instalments.
 */
#include "salesdocs/printjobs.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "common/globals.h"
#include "common/mail.h"
#include "common/printreport.h"
#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "masterdata/vatcodes.h"
#include "report/data.h"
#include "report/report.h"
#include "salesdocs/scadenze.h"

namespace salesdocs {

namespace {

// One header table and one row table carry both numberings side by side; the link decides which
// pair of fields identifies the document and its rows.
const char* numberField(Legame l) { return l == Legame::Trasporto ? "N_DOC" : "N_FATT"; }
const char* rowNumberField(Legame l) { return l == Legame::Trasporto ? "N_RIGADOC" : "N_RIGAFATT"; }

bool browsing(const kit::TDbfDataSet* ds) { return ds && ds->lOpen() && ds->state() == kit::DataSetState::Browse; }

QString text(const QVariant& v) { return v.toString().trimmed(); }
// A value that does not convert, such as an empty variant, becomes a default Decimal instead of an
// error.
Decimal number(const QVariant& v) { return v.canConvert<Decimal>() ? v.value<Decimal>() : Decimal(); }

// Every field of record `recno`, as the template reads them.
void snapshotInto(std::optional<Istantanea>& out, const kit::TDbfDataSet& ds, uint32_t recno) {
    // Replaces any earlier snapshot. Names and values are appended in step, so position i means
    // the same field in both lists; UsaTotali relies on that.
    out.emplace();
    for (const xbase::Field& f : ds.table()->structure().fields()) {
        out->campi << QString::fromStdString(f.name);
        out->valori << ds.GetAt(recno, QString::fromStdString(f.name));
    }
}

// The first record of a data set that is not deleted, whatever its state;
// 0 when there is none.
uint32_t firstRecord(kit::TDbfDataSet& ds) {
    // A form may have filtered or positioned this data set, so the search runs on the bare table
    // and the state is put back afterwards.
    const kit::DataSetSnapshot s = ds.SaveState();
    xbase::Table& t = *ds.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    t.goTop();
    const uint32_t recno = t.eof() ? 0 : t.recno();
    ds.RestoreState(s);
    return recno;
}

void openWithShell(const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

// The header at `recno`, locked, the state saved by the caller.
bool lockAt(kit::TDbfDataSet& testate, uint32_t recno) {
    // Dropping scope, filter and order makes the header reachable even when the form's filter
    // hides it. After true the caller has to unlock, and in either case restore the state.
    xbase::Table& t = *testate.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    if (!t.goTo(recno) || t.deleted()) return false;
    return testate.Lock();
}

// Each name serves twice: as a header field and, with an L in front, as a process value, so
// DESCEST pairs with LDESCEST. A switch added here is both loaded and saved.
const char* const kSwitchFields[] = {"DESCEST", "NOTERIGA", "DESTMERC", "PREZRIGA", "QUIETANZA", "FACSIMILE"};

}  // namespace

// ---------------------------------------------------------------- pieces

QString TitoloDocumento(const QString& tipo) {
    // Table text may carry padding, hence the trim. DIF is not among the codes below and so gets
    // an empty title, as does an unknown code.
    const QString t = tipo.trimmed();
    if (t == QLatin1String("DDT")) return QStringLiteral("DOCUMENTO DI TRASPORTO (D.P.R. 14.08.1996 n.472)");
    if (t == QLatin1String("DLI")) return QStringLiteral("DOCUMENTO LAVORAZIONE INTERNA");
    if (t == QLatin1String("DIR")) return QStringLiteral("FATTURA");
    if (t == QLatin1String("NC")) return QStringLiteral("NOTA CREDITO");
    return {};
}

QString TestoDestinazione(kit::TDbfDataSet* destinazioni, long long cliente, const QString& nome) {
    const QString wanted = nome.trimmed();
    // No destination name means that the goods go to the customer's own address.
    if (wanted.isEmpty()) return QStringLiteral("Stesso indirizzo");
    if (!destinazioni || !destinazioni->lOpen()) return wanted;
    // By the customer and the name together: two customers may both have a "Cantiere".
    for (uint32_t recno : common::RecordsEqual(*destinazioni, "CODICE_FO", cliente)) {
        // Both sides are trimmed, since the stored name may be padded to its field's width. The
        // first match is used.
        if (text(destinazioni->GetAt(recno, QStringLiteral("NOME_DENE"))) != wanted) continue;
        return text(destinazioni->GetAt(recno, QStringLiteral("NOME_DENE"))) + QStringLiteral(" - ") +
               text(destinazioni->GetAt(recno, QStringLiteral("IND_DENE"))) + QStringLiteral(" - ") +
               text(destinazioni->GetAt(recno, QStringLiteral("LOC_DENE")));
    }
    // A destination no longer in the table still prints under the name kept in the header.
    return wanted;
}

QString FilePdfDocumento(Legame legame, long long numero) {
    // Document 125 becomes PDF/DDTDLI/D125.pdf as a transport document and PDF/Fatture/F125.pdf as
    // an invoice or credit note, so the two numberings never write to the same file.
    const QString rel = legame == Legame::Trasporto ? QStringLiteral("PDF/DDTDLI/D%1.pdf") : QStringLiteral("PDF/Fatture/F%1.pdf");
    return kit::ResolvePath(rel.arg(numero));
}

bool SegnaStampato(kit::TDbfDataSet& testate, Legame legame) {
    // Marks the record the data set stands on now, whereas Stampato goes back to the one that was
    // loaded. It does not raise LSTAMPATO.
    if (!browsing(&testate) || testate.Eof()) return false;
    if (!testate.Lock()) return false;  // told by the table layer
    // The selection is cleared only after the printed flag was accepted, so a refused write leaves
    // the document selected.
    const bool ok = legame == Legame::Trasporto
                        ? testate.Put(QStringLiteral("STAMP_DDT"), true) && testate.Put(QStringLiteral("SEL_DOC"), false)
                        : testate.Put(QStringLiteral("STAMP_FATT"), true) && testate.Put(QStringLiteral("SEL_FATT"), false);
    testate.Unlock();
    return ok;
}

void CaricaOpzioniFattura(const kit::TDbfDataSet& testate) {
    // Copies the switches of the current header into the process values, from which
    // SalvaOpzioniFattura later takes them back.
    for (const char* f : kSwitchFields)
        kit::ProcessValues::set(QStringLiteral("L") + QLatin1String(f), testate.Bool(QLatin1String(f)));
}

bool SalvaOpzioniFattura(kit::TDbfDataSet& testate) {
    if (!browsing(&testate) || testate.Eof()) return false;
    if (!testate.Lock()) return false;
    // In the loop Put stands before the && ok, so one refused field does not keep the others from
    // being saved; the result is still false.
    bool ok = true;
    for (const char* f : kSwitchFields)
        ok = testate.Put(QLatin1String(f), kit::ProcessValues::get(QStringLiteral("L") + QLatin1String(f)).toBool()) && ok;
    testate.Unlock();
    return ok;
}

// ---------------------------------------------------------------- the job

LineaStampa& StampaDocumentoBase::AddLinea(const QString& codice, const QString& descrizione, const Decimal& qta,
                                           const Decimal& prezzo, const Decimal& sconto, const QString& note) {
    // The returned reference points into aLinee_ and may dangle after the next call, because
    // push_back can move the elements. Fill in the remaining fields straight away.
    LineaStampa l;
    l.cC_arti = codice;
    l.cD_arti = descrizione;
    l.nQta = qta;
    l.nPrezzo = prezzo;
    l.nSconto = sconto;
    l.mNote = note;
    aLinee_.push_back(l);
    return aLinee_.back();
}

bool StampaDocumentoBase::CaricaDati(const ArchivioStampa& a) {
    // Kept for the whole job: FASTREP needs the parent window and Stampato the header data set, so
    // both must outlive it.
    archivio_ = a;
    aLinee_.clear();
    if (!browsing(a.testate) || a.testate->Eof() || !a.righe || !a.righe->lOpen()) return false;
    kit::TDbfDataSet& h = *a.testate;

    // 1. The header.
    nNumDoc = h.Num(QLatin1String(numberField(legame_))).toLongLong();
    cTipoDoc = h.Text(legame_ == Legame::Trasporto ? QStringLiteral("TIPO_DOC") : QStringLiteral("TIPO_FATT")).trimmed();
    const bool kindOk = legame_ == Legame::Trasporto
                            ? (cTipoDoc == QLatin1String("DDT") || cTipoDoc == QLatin1String("DLI"))
                            : (cTipoDoc == QLatin1String("DIF") || cTipoDoc == QLatin1String("DIR") ||
                               cTipoDoc == QLatin1String("NC"));
    // The type must belong to the link: a DIF header loaded as a transport document is refused, as
    // is a number of 0. No message is given here.
    if (nNumDoc <= 0 || !kindOk) return false;
    // Lets Stampato return to this very header even if the data set has moved on in the meantime.
    recnoTestata_ = h.RecNo();
    cOggetto = h.Text(QStringLiteral("OGGETTO"));
    const QString dene = h.Text(QStringLiteral("COD_DENE"));
    const long long codDest = h.Num(QStringLiteral("COD_DEST")).toLongLong();
    snapshotInto(testata_, h, recnoTestata_);

    // 2. The customer: without it the document is not printed.
    std::vector<uint32_t> found;
    // A closed customer table and an unknown code both leave the list empty and end in the same
    // message.
    if (a.clienti && a.clienti->lOpen()) found = common::RecordsEqual(*a.clienti, "CODICE_AN", codDest);
    if (found.empty()) {
        kit::MSGALERT(QStringLiteral("Impossibile leggere il cliente %1 in anagrafica:\n"
                                     "il documento n. %2 non è stato stampato")
                          .arg(codDest)
                          .arg(nNumDoc),
                      {}, a.parent);
        return false;
    }
    kit::TDbfDataSet& c = *a.clienti;
    const uint32_t cr = found.front();
    auto ct = [&](const char* f) { return text(c.GetAt(cr, QLatin1String(f))); };
    cCodice = QString::number(codDest);
    cNome = ct("RAGSOC_AN");
    cIndirizzo1 = ct("TITOLA_AN");
    cIndirizzo2 = (ct("VIA_AN") + QLatin1Char(' ') + ct("N_CIV_AN")).trimmed();
    cIndirizzo3 = ct("CAP_AN") + QLatin1Char(' ') + ct("LOC_AN") + QStringLiteral(" (") + ct("PROV_AN") + QLatin1Char(')');
    cPIva = ct("PI_AN");
    cCF = ct("CF_AN");
    cEmail = ct("EMAIL");
    lPrezzoDdt = c.GetAt(cr, QStringLiteral("PREZ_DDT")).toBool();
    nScontoCli = number(c.GetAt(cr, QStringLiteral("SCONTO_AN")));
    lIvaArt = c.GetAt(cr, QStringLiteral("IVA_ART")).toBool();
    snapshotInto(cliente_, c, cr);

    // 3. and 4. The destination, the title, the recipient block.
    cDestinazione = TestoDestinazione(a.destinazioni, codDest, dene);
    // The list has positions and no names, so an entry inserted in the middle shifts the later
    // ones for whatever reads ADESTINATARIO.
    aDestinatario_ = {cNome,  cIndirizzo1,   cIndirizzo2, cIndirizzo3,
                      cPIva,  cCF,           cDestinazione, TitoloDocumento(cTipoDoc),
                      cCodice, lPrezzoDdt,   QVariant::fromValue(nScontoCli)};
    kit::ProcessValues::set(QStringLiteral("ADESTINATARIO"), aDestinatario_);

    // 5. The rows, in stored order.
    kit::TDbfDataSet& r = *a.righe;
    // Rows are read by record number, so the loop does not depend on where the row data set
    // stands.
    for (uint32_t recno : RigheDelDocumento(r, legame_, nNumDoc)) {
        auto rt = [&](const char* f) { return text(r.GetAt(recno, QLatin1String(f))); };
        auto rn = [&](const char* f) { return number(r.GetAt(recno, QLatin1String(f))); };
        LineaStampa& l = AddLinea(rt("CODICE_DOC"), rt("DESCRI_DOC"), rn("QTA_DOC"), rn("PREZZO_DOC"),
                                  rn("SCONTO_DOC"), r.GetAt(recno, QStringLiteral("NOTE_DOC")).toString().trimmed());
        l.cUm = rt("UM_DOC");
        l.nImporto = rn("IMPORTO_DO");
        l.cIva = rt("P_IVARIGA");
        l.cRiga = rt(rowNumberField(legame_));
        l.mDescEst = r.GetAt(recno, QStringLiteral("DESCRI_EST")).toString().trimmed();
        // The labour flag wins when both are set. StampaFattura turns M and E back into flags when
        // it totals the printed lines.
        l.cTipo = r.GetAt(recno, QStringLiteral("FLAG_MO")).toBool()   ? QStringLiteral("M")
                  : r.GetAt(recno, QStringLiteral("FLAG_EX")).toBool() ? QStringLiteral("E")
                                                                      : QString();
    }

    // The sender and the VAT codes.
    ditta_.reset();
    // A new installation has no company record yet: then the blank record, so
    // that the templates, which always read RAGIONE, print an empty sender.
    if (a.ditta && a.ditta->lOpen()) snapshotInto(ditta_, *a.ditta, firstRecord(*a.ditta));
    // Cleared first, so that a job loaded again does not keep old codes. Only invoices get this
    // set; it also stays absent when the codes cannot be loaded.
    iva_.reset();
    if (legame_ == Legame::Fattura) {
        if (const std::optional<masterdata::CodiciIva> codes = masterdata::LoadCodiciIva()) {
            iva_.emplace();
            // Builds a single record with four pairs, from CODIVA1 and VALIVA1 to CODIVA4 and
            // VALIVA4; the names count from 1, the arrays from 0.
            for (int k = 0; k < 4; ++k) {
                iva_->campi << QStringLiteral("CODIVA%1").arg(k + 1) << QStringLiteral("VALIVA%1").arg(k + 1);
                iva_->valori << codes->codes[static_cast<size_t>(k)]
                             << QVariant::fromValue(codes->rates[static_cast<size_t>(k)]);
            }
        }
    }
    return true;
}

void StampaDocumentoBase::UsaTotali(const Totali& t) {
    // Changes the loaded snapshot and not the table, so it has to follow CaricaDati, which would
    // otherwise overwrite the values with those of the header.
    if (!testata_) return;
    const std::vector<std::pair<const char*, Decimal>> values{
        {"IMPONI_MAT", t.imponiMat}, {"IMPONI_MO", t.imponiMo},   {"IMPONI_EX", t.imponiEx},
        {"IMPONI_TOT", t.imponiTot}, {"IMPOSTA", t.imposta},      {"IMPO_MAT1", t.impoMat[0]},
        {"IMPO_MAT2", t.impoMat[1]}, {"IMPO_MAT3", t.impoMat[2]}, {"IMPO_MAT4", t.impoMat[3]},
        {"IMPOSTA1", t.imposte[0]},  {"IMPOSTA2", t.imposte[1]},  {"IMPOSTA3", t.imposte[2]},
        {"IMPOSTA4", t.imposte[3]},  {"IMPOSTAMO", t.impostaMo},  {"IMPOSTAEX", t.impostaEx},
        {"INCASSATO", t.incassato},  {"INCASSARE", t.incassare}};
    for (const auto& [name, v] : values) {
        const qsizetype i = testata_->campi.indexOf(QLatin1String(name));
        // A total without a matching header field is passed over, so no column is added that the
        // table lacks.
        if (i >= 0) testata_->valori[i] = QVariant::fromValue(v);
    }
}

EsitoStampa StampaDocumentoBase::Stampa(const OpzioniStampa& o) { return FASTREP(o); }

EsitoStampa StampaDocumentoBase::FASTREP(const OpzioniStampa& o) {
    EsitoStampa esito;
    // A job without data returns with caricato still unset, which tells it apart from one that was
    // loaded but not printed.
    if (!testata_) return esito;
    esito.caricato = true;

    common::PrintRequest p;
    // Both key and template come from the derived job, so this routine serves transport documents
    // and invoices alike.
    p.key = chiave();
    p.templateName = tracciato();
    p.parent = archivio_.parent;
    // A count of 0 or less still gives one copy.
    p.copies = std::max(1, o.copie);
    p.output = o.anteprima ? common::PrintOutput::Preview : common::PrintOutput::Print;
    p.printDialog = false;  // straight to the printer with the chosen copies
    p.design = o.design;
    p.designCompressed = true;
    // Runs when PrintReport has a report to fill. It captures this, so the job must stay alive
    // until the call returns.
    p.prepare = [this](report::Report& r) {
        // "aLinee": a row index that first sets to 1, past the end when above the count.
        auto index = std::make_shared<size_t>(0);
        // The functions below outlive this call, so they share the counter through the shared
        // pointer and not by reference to a local.
        report::UserDataSet linee;
        linee.fields = kCampiLinee;
        linee.first = [index] { *index = 0; };
        linee.next = [index] { ++*index; };
        // Stops at the first row, while next may run past the last: with three lines, index 3 is
        // what makes eof true.
        linee.prior = [index] {
            if (*index > 0) --*index;
        };
        linee.eof = [this, index] { return *index >= aLinee_.size(); };
        linee.value = [this, index](const QString& f) -> QVariant {
            if (*index >= aLinee_.size()) return {};
            const LineaStampa& l = aLinee_[*index];
            // The cases are positions in kCampiLinee, so a field moved or inserted there must be
            // moved here as well. An unknown name gives -1 and falls to the default.
            switch (kCampiLinee.indexOf(f)) {
                case 0: return l.cC_arti;
                case 1: return l.cD_arti;
                case 2: return QVariant::fromValue(l.nQta);
                case 3: return QVariant::fromValue(l.nPrezzo);
                case 4: return QVariant::fromValue(l.nSconto);
                case 5: return l.mNote;
                case 6: return l.cUm;
                case 7: return QVariant::fromValue(l.nImporto);
                case 8: return l.cIva;
                case 9: return l.cRiga;
                case 10: return l.cTipo;
                case 11: return l.mDescEst;
                default: return {};
            }
        };
        r.setUserDataSet(QStringLiteral("aLinee"), linee);
        auto one = [&r](const QString& name, const std::optional<Istantanea>& s) {
            // A snapshot that was not filled registers no data set, as with Iva on a transport
            // document. Those present hold exactly one record.
            if (s) r.setUserDataSet(name, report::arrayDataSet(s->campi, {s->valori}));
        };
        one(QStringLiteral("Ddtdli"), testata_);
        one(QStringLiteral("ANAGRA"), cliente_);
        one(QStringLiteral("RAGIONE"), ditta_);
        one(QStringLiteral("Iva"), iva_);
        std::vector<QVariantList> rate;
        for (const Rata& x : rate_) rate.push_back({x.numero, x.scadenza, QVariant::fromValue(x.importo)});
        // Registered even without instalments, as an empty set, so a template that names it still
        // finds it.
        r.setUserDataSet(QStringLiteral("Scadenze"),
                         report::arrayDataSet({QStringLiteral("N_RATA"), QStringLiteral("DATA_RATA"), QStringLiteral("IMPORTO_RA")},
                                              std::move(rate)));
        return true;
    };

    // Stays empty unless a file is to be written, and so doubles as the test for the export steps
    // below.
    QString pdf;
    if (o.generaPdf) {
        pdf = FilePdfDocumento(legame_, nNumDoc);
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        // The old file goes first, so that the file found afterwards is this export's.
        if (QFileInfo::exists(pdf) && !QFile::remove(pdf)) {
            kit::MSGALERT(QStringLiteral("Impossibile sostituire il file %1:\nil PDF non è stato generato").arg(pdf), {},
                          archivio_.parent);
            // Gives up the export alone; the print or preview still goes ahead.
            pdf.clear();
        }
    }
    if (!pdf.isEmpty()) {
        common::PdfExport e;
        e.file = pdf;
        e.title = cNome;
        e.subject = legame_ == Legame::Fattura ? QStringLiteral("Fattura n.%1").arg(nNumDoc) : cOggetto;
        p.pdf = e;
    }

    const common::PrintResult r = common::PrintReport(p);
    esito.preparato = r.prepared;
    // A document counts as printed once its flags are written. If paper came out but the header
    // could not be updated, the result is bloccato.
    if (r.printed) {
        esito.stampato = Stampato();
        esito.bloccato = !esito.stampato;
    }
    if (!pdf.isEmpty() && r.exported) {
        // The export's own report is not taken as enough: the file must open and start with %PDF-,
        // the mark of the format, before it is offered to the user.
        QFile f(pdf);
        esito.pdf = f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray("%PDF-");
        if (esito.pdf) esito.filePdf = pdf;
    }
    if (esito.pdf) dopoPdf(o, esito);
    return esito;
}

bool StampaDocumentoBase::Stampato() {
    // Record number 0 means that no header was loaded, so there is nothing to mark.
    if (!browsing(archivio_.testate) || recnoTestata_ == 0) return false;
    kit::TDbfDataSet& h = *archivio_.testate;
    const kit::DataSetSnapshot s = h.SaveState();
    bool ok = false;
    if (lockAt(h, recnoTestata_)) {
        // Written under the lock from lockAt. The second Put runs only if the first succeeded, and
        // ok is true only when both did.
        ok = legame_ == Legame::Trasporto
                 ? h.Put(QStringLiteral("STAMP_DDT"), true) && h.Put(QStringLiteral("SEL_DOC"), false)
                 : h.Put(QStringLiteral("STAMP_FATT"), true) && h.Put(QStringLiteral("SEL_FATT"), false);
        h.Unlock();
    }
    h.RestoreState(s);
    h.RecordsWritten();
    // Only a print that was recorded counts as printed: an invoice whose
    // flags could not be written gets no instalments.
    if (ok && legame_ == Legame::Fattura) common::setLSTAMPATO(true);
    return ok;
}

QString TStampaDDT::chiave() const { return QStringLiteral("Ddt1"); }
QString TStampaDDT::tracciato() const { return QStringLiteral("ddt"); }

void TStampaDDT::dopoPdf(const OpzioniStampa&, EsitoStampa& esito) {
    // A transport document is only offered for viewing; sending by mail exists for invoices alone.
    if (kit::MSGYESNO(QStringLiteral("PDF D%1\nGenerato con successo! Vuoi visualizzarlo?").arg(nNumDoc), {},
                      archivio_.parent))
        openWithShell(esito.filePdf);
}

// Key and template change together with the customer's IVA_ART setting. It is read by CaricaDati,
// so neither answer is meaningful earlier.
QString TStampaFAT::chiave() const { return lIvaArt ? QStringLiteral("Fattura2") : QStringLiteral("Fattura1"); }
QString TStampaFAT::tracciato() const { return lIvaArt ? QStringLiteral("Fatt4IVA") : QStringLiteral("Fattura"); }

void TStampaFAT::dopoPdf(const OpzioniStampa& o, EsitoStampa& esito) {
    const QString name = QStringLiteral("F%1.pdf").arg(nNumDoc);
    const int b = kit::TMessageBox(QStringLiteral("PDF %1\nGenerato con successo!").arg(name), {},
                                   {QStringLiteral("Visualizza"), QStringLiteral("Esci"), QStringLiteral("Allega a mail")},
                                   archivio_.parent);
    // The result is the button's position: 0 shows the file and 2 mails it. Any other value,
    // including 1 for Esci, leaves the file where it is.
    if (b == 0) {
        openWithShell(esito.filePdf);
    } else if (b == 2) {
        // The stored name is padded to its width: MailDisplayName expects it so.
        const QString ragSoc = cNome.leftJustified(30, QLatin1Char(' '));
        bool sent = false;
        common::INVIAMAIL(QStringLiteral("Invio fattura"), o.corpoMail, {{name, esito.filePdf}},
                          {common::MailRecipientOf(ragSoc, cEmail)}, &sent, archivio_.parent);
        // Set from what INVIAMAIL reports through sent, so choosing the mail button alone does not
        // count as sending.
        esito.mail = sent;
    }
}

// ---------------------------------------------------------------- the runs

EsitoStampa StampaDocumento(const ArchivioStampa& a, const OpzioniStampa& o) {
    if (!browsing(a.testate) || a.testate->Eof()) return {};
    // The transport number is looked at first: a header that has N_DOC and N_FATT both filled
    // prints as a transport document. Only one without N_DOC goes to the invoice job.
    if (a.testate->Num(QStringLiteral("N_DOC")).toLongLong() > 0) {
        TStampaDDT job;
        return job.CaricaDati(a) ? job.Stampa(o) : EsitoStampa{};
    }
    TStampaFAT job;
    // This route marks the print but stores neither totals nor instalments, which is left to
    // StampaFattura.
    return job.CaricaDati(a) ? job.Stampa(o) : EsitoStampa{};
}

EsitoFattura StampaFattura(const ArchivioStampa& a, const OpzioniStampa& o, kit::TDbfDataSet& scadenze,
                           const masterdata::CodiciIva& codici, bool aggiornaImporti) {
    EsitoFattura out;
    if (!browsing(a.testate) || a.testate->Eof() || !a.righe) return out;
    kit::TDbfDataSet& h = *a.testate;
    const long long numero = h.Num(QStringLiteral("N_FATT")).toLongLong();
    // Without an invoice number there is nothing to print, and the default result goes back
    // without a message.
    if (numero <= 0) return out;

    // a. What the run needs after the print.
    const bool giaStampata = h.Bool(QStringLiteral("STAMP_FATT"));
    // These values are taken before the job runs because Stampato sets STAMP_FATT: read
    // afterwards, a first print would look like a reprint.
    const QString tipo = h.Text(QStringLiteral("TIPO_FATT")).trimmed();
    const QDate data = h.Date(QStringLiteral("DATA_FATT"));
    const long long codDest = h.Num(QStringLiteral("COD_DEST")).toLongLong();
    std::optional<IvaCliente> iva;
    int nRate = 0, cadenza = 0;
    if (a.clienti && a.clienti->lOpen()) {
        // The VAT setting decides whether the run goes on. The instalment terms merely stay 0 when
        // the record is not found.
        iva = LeggiIvaCliente(*a.clienti, codDest);
        const std::vector<uint32_t> c = common::RecordsEqual(*a.clienti, "CODICE_AN", codDest);
        if (!c.empty()) {
            nRate = NumeroDaTesto(a.clienti->GetAt(c.front(), QStringLiteral("N_RATE_AN")).toString());
            cadenza = NumeroDaTesto(a.clienti->GetAt(c.front(), QStringLiteral("CADENZA_AN")).toString());
        }
    }
    if (!iva) {
        // Totals with no customer would carry no VAT: refuse instead.
        kit::MSGALERT(QStringLiteral("Impossibile leggere il cliente %1 in anagrafica:\n"
                                     "il documento n. %2 non è stato stampato")
                          .arg(codDest)
                          .arg(numero),
                      {}, a.parent);
        return out;
    }

    // b. and c.
    CaricaOpzioniFattura(h);
    // The header was totalled under another VAT setting than the customer has now, while the
    // template follows the customer. Totals are brought in line even for a reprint, and before
    // CaricaDati takes its copy of the header.
    if (h.Bool(QStringLiteral("IVAART")) != iva->ivaArt) Calcola(h, *a.righe, *iva, codici);

    // d. The job. A print that will recompute the totals prints the totals
    // it is about to store, so that paper, header and instalments agree.
    const bool ricalcola = aggiornaImporti || !giaStampata;
    TStampaFAT job;
    if (!job.CaricaDati(a)) return out;
    // True for every first print, and for a reprint only when aggiornaImporti asks for it.
    if (ricalcola) {
        std::vector<RigaTotale> rows;
        for (const LineaStampa& l : job.aLinee())
            rows.push_back({l.nImporto, l.cIva, l.cTipo == QLatin1String("M"), l.cTipo == QLatin1String("E")});
        // Totalled from the very lines that will be printed, not from a second reading of the
        // table.
        const Totali t = CalcolaTotali(rows, *iva, codici);
        job.UsaTotali(t);
        // Credit notes have no instalments. The sum to divide is taxable amount plus VAT, not
        // incassare: 1000 and 220 give 1220.
        if (tipo != QLatin1String("NC")) job.UsaRate(CalcolaRate(nRate, cadenza, data, t.imponiTot + t.imposta));
    } else if (tipo != QLatin1String("NC")) {
        // A reprint without update shows the stored instalments, so terms changed since in the
        // customer's record do not alter the paper.
        job.UsaRate(RateFattura(scadenze, numero));
    }
    // Assigns only the base part of the result; totali and scadenze keep their defaults until the
    // steps below set them.
    static_cast<EsitoStampa&>(out) = job.Stampa(o);

    // e. After a real print that was recorded.
    if (out.stampato && common::LSTAMPATO() && ricalcola) {
        // Reached only after a print whose flags were written. A run that produced just a PDF
        // leaves the stored totals and instalments as they are.
        Totali scritti;
        // Instalments are renewed only if the totals could be stored, and from the values that
        // Calcola reports back, so they match the header.
        if (Calcola(h, *a.righe, *iva, codici, &scritti)) {
            out.totali = true;
            if (tipo != QLatin1String("NC"))
                out.scadenze = AggiornaScadenze(scadenze, numero, nRate, cadenza, data,
                                                scritti.imponiTot + scritti.imposta, a.parent) ==
                               EsitoScadenze::Generate;
        }
    }
    // f.
    common::setLSTAMPATO(false);
    // Saves the switches as the process values now hold them, whether or not the document was
    // printed. LSTAMPATO has just been lowered so that the next run cannot mistake this print for
    // its own.
    SalvaOpzioniFattura(h);
    return out;
}

}  // namespace salesdocs
