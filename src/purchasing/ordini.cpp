/*
 * Turns a supplier's working list into a numbered order and handles the order's print, PDF and
 * mail. A list starts as a copy of a template table. Sending it takes a number, writes the header,
 * then lets InviaRigheLista feed each row with a quantity to ordinaRiga and timbra, which both
 * work on the list's current, locked row. The order row travels in the same change as the stock
 * movement, and a header left with no rows is deleted. No state is kept here: the caller passes
 * the open data sets, and helpers that only look something up restore their position.
 */
#include "purchasing/lista_invio.h"
#include "purchasing/ordini.h"
#include "purchasing/sottoscorta.h"
#include "report/report.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>

#include "common/mail.h"
#include "common/numbering.h"
#include "common/printreport.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "warehouse/stock.h"
#include "xbase/error.h"
#include "xbase/intent.h"
#include "xbase/table.h"

namespace purchasing {

using xbase::Decimal;

namespace {

QVariant num(const Decimal& d) { return QVariant::fromValue(d); }
// Pads to three digits so that row numbers sort as text: 7 gives "007". From 1000 on the text
// simply grows to four digits.
QString riga3(int k) { return QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')); }

}  // namespace

// What is missing to reach the minimum stock, counting goods already on order and leaving out
// those reserved. With scorta 10, disp 4, preno 1 and ordinato 2 it gives 10 - (3 + 2) = 5. A
// negative result means there is more than the minimum.
Decimal FabbisognoArticolo(const Decimal& scorta, const Decimal& disp, const Decimal& preno, const Decimal& ordinato) {
    return scorta - ((disp - preno) + ordinato);
}

Decimal QuantitaSuggerita(const Decimal& scorta, const Decimal& disp, const Decimal& preno, const Decimal& ordinato,
                          const Decimal& minord) {
    const Decimal need = FabbisognoArticolo(scorta, disp, preno, ordinato);
    // A surplus, or an article with no positive minimum lot, gets no suggestion. A need of exactly
    // zero passes this test and ends up as one whole lot on the next line.
    if (need.isNegative() || !(minord > Decimal())) return Decimal();
    if (need <= minord) return minord;
    // Whole multiples, counted on integers of one common scale: exact.
    const int s = std::max(need.scale(), minord.scale());
    // Both values become integers of the finer scale, so the division can round up without
    // fractions. For need 2.5 and minord 1 the scale is 1, n = 25, m = 10, k = (25 + 9) / 10 = 3,
    // and 30 units at scale 1 are 3.0. The test above keeps m above zero.
    const auto n = need.rescaled(s).units();
    const auto m = minord.rescaled(s).units();
    const auto k = (n + m - 1) / m;
    return Decimal::fromUnits(k * m, s);
}

QString CartellaOrdini() { return kit::ResolvePath(QStringLiteral("Ordini")); }

// Supplier 12 and number 345 give "12_345.DBF". CreaListaOrdine builds its first candidate in the
// same form, and listaDelFornitore has to keep matching it.
QString NomeListaOrdine(long long codiceFornitore, long long numero) {
    return QStringLiteral("%1_%2.DBF").arg(codiceFornitore).arg(numero);
}

namespace {

// "<code>_<number>" or "<code>_<number>_<n>", with the extension .dbf.
bool listaDelFornitore(const QString& file, long long codice) {
    static const QRegularExpression re(QStringLiteral("^(\\d+)_\\d+(_\\d+)?\\.dbf$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(file);
    // The text comparison also refuses leading zeros, so "007_1.dbf" is not a list of supplier 7.
    return m.hasMatch() && m.captured(1).toLongLong() == codice && m.captured(1) == QString::number(codice);
}

}  // namespace

// Sorted as text without regard to case, so "12_10.DBF" comes before "12_2.DBF". The names come
// without their folder; a missing folder gives an empty list.
QStringList ListeFornitore(long long codiceFornitore) {
    QStringList out;
    const QDir dir(CartellaOrdini());
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (listaDelFornitore(f, codiceFornitore)) out << f;
    return out;
}

// Returns the full path of the new list, or an empty string once the user has been told that none
// could be made.
QString CreaListaOrdine(long long codiceFornitore, long long numeroProposto, QWidget* parent) {
    const QString modello = kit::ResolvePath(QStringLiteral("Dati/ORDINE.DBF"));
    const QDir dir(CartellaOrdini());
    QDir().mkpath(dir.path());
    // The copy is made under a name of this run's own, then linked under the
    // list's name: the link fails when the name is taken, so nothing there is
    // ever replaced, not even a list another workstation makes at this moment.
    const QString scratch = dir.filePath(
        QStringLiteral("~ORDINE.%1.%2.tmp").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch()));
    auto tell = [&] {
        kit::MSGALERT(QStringLiteral("Impossibile creare la nuova lista dal modello %1").arg(modello), {}, parent);
        return QString();
    };
    try {
        xbase::Table::copyFile(QFile::encodeName(modello).toStdString(), QFile::encodeName(scratch).toStdString());
    } catch (const xbase::Error&) {
        // A copy that failed midway may have left a partial file behind.
        QFile::remove(scratch);
        return tell();
    }
    const QString base = QStringLiteral("%1_%2").arg(codiceFornitore).arg(numeroProposto);
    QString made;
    // The first try is the plain "12_345.DBF", the following ones "12_345_2.DBF" up to
    // "12_345_999.DBF". A failed link, whatever the cause, moves on to the next number, so the
    // alert comes only when all of them have failed.
    for (int n = 1; n < 1000 && made.isEmpty(); ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".DBF") : QStringLiteral("%1_%2.DBF").arg(base).arg(n);
        // Another letter case of the same name counts as taken.
        bool taken = false;
        // The folder is read again for each candidate, to see lists made in the meantime. QDir
        // name filters ignore case unless told otherwise, so other spellings are found too.
        for (const QString& f : dir.entryList({base + QStringLiteral("*")}, QDir::Files))
            if (f.compare(name, Qt::CaseInsensitive) == 0) taken = true;
        if (taken) continue;
        const QString target = dir.filePath(name);
        if (::link(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) == 0) made = target;
    }
    // Removes only the scratch name. When the link succeeded, the data lives on under the list's
    // name.
    QFile::remove(scratch);
    return made.isEmpty() ? tell() : made;
}

// Judges by the first row in the list's current order: an order number above zero there means
// sent. An empty or closed list counts as not sent, and the caller's position is put back.
bool OrdineInviato(kit::TDbfDataSet& lista) {
    if (!lista.lOpen()) return false;
    const kit::DataSetSnapshot s = lista.SaveState();
    lista.GoTop();
    const bool inviato = !lista.Eof() && lista.Num(QStringLiteral("NUMERO_OR")) > Decimal();
    lista.RestoreState(s);
    return inviato;
}

namespace {

// The order row for the list's current (locked) row.
xbase::Record rigaOrdine(const xbase::Table& lista, const xbase::Table& rigord, long long numero, int k,
                         const InvioOrdine& invio) {
    xbase::Record r = rigord.blankRecord();
    const xbase::Structure& s = lista.structure();
    // Fields are matched by name, so the two tables may differ in layout; what only the list has
    // is ignored. Memo fields are skipped. The fields set after the loop replace whatever the list
    // held under the same names.
    for (int i = 0; i < s.count(); ++i) {
        const std::string name = s[i].name;
        if (rigord.structure().indexOf(name) < 0 || s[i].type == 'M') continue;
        r.set(name, lista.get(i));
    }
    r.set("NUMERO_OR", Decimal(numero));
    r.set("N_RIGA_OR", xbase::Value(riga3(k).toStdString()));
    r.set("FORNITORE", xbase::Value(kit::toTable(kit::TrimRight(invio.fornitore).left(30))));
    r.set("QTA_EVASA", Decimal());
    r.set("DATA_OR", kit::toXDate(invio.data));
    r.set("STAMPATO", xbase::Value(false));
    return r;
}

// The writes stop at the first refusal and the result is then false, upon which InviaRigheLista
// discards what had already been put into the row. The order row is written by then and still
// counts as sent.
bool timbra(kit::TDbfDataSet& lista, long long numero, int k, const InvioOrdine& invio) {
    return lista.Put(QStringLiteral("NUMERO_OR"), QVariant(numero)) &&
           lista.Put(QStringLiteral("N_RIGA_OR"), riga3(k)) &&
           lista.Put(QStringLiteral("QTA_EVASA"), num(Decimal())) &&
           lista.Put(QStringLiteral("DATA_OR"), invio.data);
}

// The outcome of one row, which InviaOrdine translates to EsitoRigaLista. SenzaArticolo means the
// order row was written without any stock change.
enum class EsitoRiga { Ordinata, SenzaArticolo, NonOrdinata };

EsitoRiga ordinaRiga(kit::TDbfDataSet& lista, kit::TDbfDataSet& rigord, kit::TDbfDataSet& magazzi, long long numero,
                     int k, const InvioOrdine& invio) {
    xbase::Table& rt = *rigord.table();
    // Built before the stock is touched, because the callback below only appends it.
    const xbase::Record riga = rigaOrdine(*lista.table(), rt, numero, k, invio);
    const QString codice = lista.Text(QStringLiteral("ARTINT_OR"));
    const Decimal q = lista.Num(QStringLiteral("QTA_RICHI"));

    warehouse::HeldRow conRiga;
    // Adds the order row to the change that ChangeStock is preparing, so the ordered quantity and
    // the row are written by one operation rather than two.
    conRiga.write = [&](xbase::Intent& change, const warehouse::Quantities&) {
        change.append(rt, riga);
        return true;
    };
    warehouse::StockResult s;
    // Preset so that a row with an empty article code takes the same path as a code the warehouse
    // does not know.
    s.status = warehouse::StockStatus::NotFound;
    if (magazzi.lOpen() && !codice.isEmpty())
        s = warehouse::ChangeStock(magazzi, nullptr, warehouse::StockMove::SupplierOrderSent(codice, q), conRiga);
    if (s.status == warehouse::StockStatus::Done) {
        rigord.RecordsWritten();
        return EsitoRiga::Ordinata;
    }
    // Only an unknown article in an open warehouse table may go on without stock. A refused
    // change, or a closed table, leaves the row unordered, since the ordered quantity could not be
    // recorded.
    if (s.status != warehouse::StockStatus::NotFound || !magazzi.lOpen()) return EsitoRiga::NonOrdinata;
    kit::MSGINFO(QStringLiteral("Articolo %1 non trovato").arg(codice), QStringLiteral("Aggiorna archivio magazzino"),
                 lista.alertParent());
    try {
        // Here the row is appended on its own. Record number 0 means the append was refused; that
        // and an exception are both shown to the user and reported as not ordered.
        if (rt.append(riga) == 0) {
            kit::MSGALERT(kit::AppendRefusedText(rigord.file()), {}, lista.alertParent());
            return EsitoRiga::NonOrdinata;
        }
    } catch (const xbase::Error& e) {
        kit::MSGALERT(QString::fromStdString(e.what()), {}, lista.alertParent());
        return EsitoRiga::NonOrdinata;
    }
    rigord.RecordsWritten();
    return EsitoRiga::SenzaArticolo;
}

// Returns the record number of the new header, which InviaOrdine keeps in order to delete it if no
// row follows. 0 means it was not written.
uint32_t scriviTestata(kit::TDbfDataSet& elenord, long long numero, const InvioOrdine& invio) {
    xbase::Table& t = *elenord.table();
    xbase::Record h = t.blankRecord();
    h.set("N_ORDINE", Decimal(numero));
    h.set("FORNITORE", xbase::Value(kit::toTable(kit::TrimRight(invio.fornitore).left(30))));
    h.set("DATA_OR", kit::toXDate(invio.data));
    // Fills a text field only if the table has it, cut to the field's width, so tables without a
    // note or destination field still work.
    const auto testo = [&](const char* field, const QString& v) {
        const int i = t.structure().indexOf(field);
        if (i >= 0) h.set(field, xbase::Value(kit::toTable(v.left(t.structure()[i].width))));
    };
    testo("NOTE_DOC", invio.nota);
    testo("DESTINA_OR", invio.destinazione);
    h.set("STAMPATO", xbase::Value(false));
    return elenord.AppendRecord(h);
}

}  // namespace

// Needs the first four tables open, and the list, headers and rows in browse state; otherwise it
// returns the default result without touching anything. The warehouse table is not checked here:
// if it is closed, ordinaRiga refuses each row and the header is removed again.
RisultatoOrdine InviaOrdine(kit::TDbfDataSet& lista, kit::TDbfDataSet& elenord, kit::TDbfDataSet& rigord,
                            kit::TDbfDataSet& servizio, kit::TDbfDataSet& magazzi, const InvioOrdine& invio) {
    RisultatoOrdine r;
    if (!lista.lOpen() || !elenord.lOpen() || !rigord.lOpen() || !servizio.lOpen()) return r;
    if (lista.state() != kit::DataSetState::Browse || rigord.state() != kit::DataSetState::Browse ||
        elenord.state() != kit::DataSetState::Browse)
        return r;
    const QString Q = QStringLiteral("QTA_RICHI");

    // Looks for a quantity before taking a number, so that a list with nothing to order does not
    // use one up.
    bool conQuantita = false;
    for (lista.GoTop(); !lista.Eof(); lista.Skip())
        if (lista.Num(Q) > Decimal()) conQuantita = true;

    std::optional<long long> numero;
    uint32_t testata = 0;
    if (conQuantita) {
        numero = common::AssegnaNumero(&servizio, QStringLiteral("P_ORDINE"));
        if (!numero) {
            r.esito = EsitoOrdine::NumeroRifiutato;
            return r;
        }
        r.numero = *numero;
        // The header first: without it no row is ordered.
        testata = scriviTestata(elenord, *numero, invio);
        if (testata == 0) {
            r.esito = EsitoOrdine::TestataRifiutata;
            return r;
        }
    }

    // Runs even without a number, because it also deletes the rows that have no quantity. The
    // callbacks read numero only for rows with a quantity, the condition under which it was
    // assigned. As k advances only on sent rows, a refused second row leaves no gap: the first
    // gets "001" and the third "002".
    const RigheInviate inviate = InviaRigheLista(
        lista, Q, QStringLiteral("ARTINT_OR"),
        [&](int k) {
            switch (ordinaRiga(lista, rigord, magazzi, *numero, k, invio)) {
            case EsitoRiga::Ordinata: return EsitoRigaLista::Inviata;
            case EsitoRiga::SenzaArticolo: return EsitoRigaLista::SenzaArticolo;
            case EsitoRiga::NonOrdinata: break;
            }
            return EsitoRigaLista::NonInviata;
        },
        [&](int k) { return timbra(lista, *numero, k, invio); });
    r.righe = inviate.inviate;
    r.nonInviate = inviate.nonInviate;
    r.senzaArticolo = inviate.senzaArticolo;

    if (!numero) {
        r.esito = EsitoOrdine::ListaVuota;
        return r;
    }
    if (!r.nonInviate.isEmpty())
        kit::MSGALERT(QStringLiteral("Ordine n. %1: non sono state ordinate e nulla è stato aggiunto all'ordinato per "
                                     "%2. Riprovare inviando di nuovo la lista.")
                          .arg(*numero)
                          .arg(r.nonInviate.join(QStringLiteral(", "))),
                      QStringLiteral("Righe non inviate"), lista.alertParent());
    // The number stays used even when no row was written; only the header is taken back.
    r.esito = r.righe > 0 ? EsitoOrdine::Inviato : EsitoOrdine::NessunaRiga;
    // An order none of whose rows could be written is no order: its header goes.
    if (r.esito == EsitoOrdine::NessunaRiga && elenord.GoTo(testata)) elenord.Delete();
    return r;
}

QString NomePdfOrdine(long long codiceFornitore, long long numero) {
    return QStringLiteral("O%1_%2.pdf").arg(codiceFornitore).arg(numero);
}

QString CartellaPdfOrdini() { return kit::ResolvePath(QStringLiteral("PDF/Ordini")); }

// True only for a non-empty file written since the given moment, so a leftover from an earlier
// print does not count.
bool PdfGenerato(const QString& file, const QDateTime& since) {
    const QFileInfo fi(file);
    if (!fi.exists() || !fi.isFile() || fi.size() == 0) return false;
    // File times may be kept to the second only.
    return fi.lastModified() >= since.addSecs(-1);
}

void OffriPdfOrdine(const QString& file, const QString& ragSocFornitore, const QString& email, const QString& body,
                    QWidget* parent) {
    const QString name = QFileInfo(file).fileName();
    const int b = kit::TMessageBox(QStringLiteral("PDF %1\nGenerato con successo!").arg(name), QString(),
                                   {QStringLiteral("Visualizza"), QStringLiteral("Esci"), QStringLiteral("Allega a mail")},
                                   parent);
    // The values are positions in the button list above: 0 views the file, 2 attaches it to a
    // mail. With "Esci" nothing more happens.
    if (b == 0) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    } else if (b == 2) {
        common::INVIAMAIL(QStringLiteral("Invio ordine"), body, {{name, file}},
                          {common::MailRecipientOf(ragSocFornitore, email)}, nullptr, parent);
    }
}

// The text file uses the same character encoding as the tables, hence the conversion. If it cannot
// be opened, the mail body is empty.
QString CorpoMailOrdini() {
    QFile f(kit::ResolvePath(QStringLiteral("Tracciati/mailord.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return kit::fromTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Takes the request by value, so dropping the PDF part below leaves the caller's request as it
// was.
common::PrintResult StampaConPdf(common::PrintRequest p, const QString& ragSocFornitore, const QString& email,
                                 const QString& body) {
    const QString file = p.pdf ? p.pdf->file : QString();
    if (!file.isEmpty()) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        // An older PDF of the same order must not pass for this one.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            kit::MSGALERT(QStringLiteral("Impossibile sostituire il file %1: il PDF non è stato generato").arg(file),
                          {}, p.parent);
            // The print itself goes on without a PDF, and the check after it returns before any
            // message about the file.
            p.pdf.reset();
        }
    }
    // Taken after the old file is removed and before printing, as the mark PdfGenerato compares
    // the file time with.
    const QDateTime start = QDateTime::currentDateTime();
    const common::PrintResult r = common::PrintReport(p);
    if (!p.pdf || !r.prepared) return r;
    if (r.exported && PdfGenerato(file, start))
        OffriPdfOrdine(file, ragSocFornitore, email, body, p.parent);
    else
        kit::MSGALERT(QStringLiteral("Il PDF %1 non è stato generato").arg(QFileInfo(file).fileName()), {}, p.parent);
    return r;
}

void PreparaStampaOrdine(report::Report& r, const DatiStampaOrdine& d) {
    if (d.righe) r.setDataSet(QStringLiteral("RIGHE"), d.righe);
    r.setVariable(QStringLiteral("NORDINE"), d.numero);
    r.setVariable(QStringLiteral("DATAORDINE"), d.data.toString(QStringLiteral("dd/MM/yyyy")));
    r.setVariable(QStringLiteral("NOTAORDINE"), kit::TrimRight(d.nota));
    r.setVariable(QStringLiteral("DESTINAZIONE"), kit::TrimRight(d.destinazione));
    const QStringList& campi = CampiFornitore();
    // Supplier values are found by their position in CampiFornitore, so d.fornitore must follow
    // that order. An unknown field or a short list gives an empty text.
    auto forn = [&](const char* f) {
        const qsizetype i = campi.indexOf(QString::fromLatin1(f));
        return i >= 0 && i < d.fornitore.size() ? kit::TrimRight(d.fornitore.at(i).toString()) : QString();
    };
    // Leaves out blank parts so that no separator is left dangling: a street without a number
    // prints as the street alone, with no trailing comma.
    auto join = [](const QStringList& parts, const QString& sep) {
        QStringList kept;
        for (const QString& p : parts)
            if (!p.trimmed().isEmpty()) kept << p.trimmed();
        return kept.join(sep);
    };
    r.setVariable(QStringLiteral("FORNITORE"), forn("RAGSOC_AN"));
    r.setVariable(QStringLiteral("FORN_INDIRIZZO"), join({forn("VIA_AN"), forn("N_CIV_AN")}, QStringLiteral(", ")));
    // The brackets are added only around a province that exists, otherwise join would keep an
    // empty "()". With all three parts the line reads like "20100 Milano (MI)".
    r.setVariable(QStringLiteral("FORN_LOCALITA"),
                  join({forn("CAP_AN"), forn("LOC_AN"), forn("PROV_AN").isEmpty() ? QString() : QStringLiteral("(%1)").arg(forn("PROV_AN"))},
                       QStringLiteral(" ")));
    r.setVariable(QStringLiteral("FORN_CONTATTI"),
                  join({forn("TEL_AN").isEmpty() ? QString() : QStringLiteral("Tel. ") + forn("TEL_AN"),
                        forn("FAX_AN").isEmpty() ? QString() : QStringLiteral("Fax ") + forn("FAX_AN"), forn("EMAIL")},
                       QStringLiteral(" - ")));
    r.setVariable(QStringLiteral("NSCODCLI"), forn("NSCODCLI"));
    r.setVariable(QStringLiteral("AGENTE"), forn("AGENTE"));

    // These stay empty when the company table is absent, closed or has no rows. The variables are
    // set below all the same, so the report always finds them.
    QString ditta, indirizzo, contatti, pi;
    if (d.azienda && d.azienda->lOpen()) {
        const kit::DataSetSnapshot s = d.azienda->SaveState();
        // The company's details are taken from the first row only.
        d.azienda->GoTop();
        if (!d.azienda->Eof()) {
            auto a = [&](const char* f) { return kit::TrimRight(d.azienda->Text(QString::fromLatin1(f))); };
            ditta = a("DITTA_PERS");
            indirizzo = join({join({a("VIA_FISC"), a("N_CIV_FISC")}, QStringLiteral(", ")), a("CAP_FISC"), a("LOC_FISC"),
                              a("PROV_FISC").isEmpty() ? QString() : QStringLiteral("(%1)").arg(a("PROV_FISC"))},
                             QStringLiteral(" "));
            contatti = join({a("TEL_PERS").isEmpty() ? QString() : QStringLiteral("Tel. ") + a("TEL_PERS"),
                             a("FAX_PERS").isEmpty() ? QString() : QStringLiteral("Fax ") + a("FAX_PERS"), a("EMAIL")},
                            QStringLiteral(" - "));
            pi = a("PI_PERS").isEmpty() ? QString() : QStringLiteral("P.IVA ") + a("PI_PERS");
        }
        d.azienda->RestoreState(s);
    }
    r.setVariable(QStringLiteral("DITTA"), ditta);
    r.setVariable(QStringLiteral("DITTA_INDIRIZZO"), indirizzo);
    r.setVariable(QStringLiteral("DITTA_CONTATTI"), contatti);
    r.setVariable(QStringLiteral("DITTA_PI"), pi);
}

// Marks one record as printed without moving the caller's position. Outside browse state it does
// nothing, so an edit in progress is not disturbed. A missing record, a refused lock or a refused
// write all return false.
bool SegnaStampato(kit::TDbfDataSet& ds, uint32_t recno) {
    if (!ds.lOpen() || ds.state() != kit::DataSetState::Browse) return false;
    const kit::DataSetSnapshot s = ds.SaveState();
    bool ok = ds.GoTo(recno) && !ds.Eof() && ds.Lock();
    if (ok) {
        ok = ds.Put(QStringLiteral("STAMPATO"), true);
        ds.Unlock();
    }
    ds.RestoreState(s);
    if (ok) ds.RecordsWritten();
    return ok;
}

int SegnaRigheStampate(kit::TDbfDataSet& rigord, long long numero) {
    if (!rigord.lOpen()) return 0;
    // Record numbers are collected first and marked afterwards, so the writes and moves of
    // SegnaStampato cannot disturb the walk.
    std::vector<uint32_t> rows;
    const kit::DataSetSnapshot s = rigord.SaveState();
    for (rigord.GoTop(); !rigord.Eof(); rigord.Skip())
        if (rigord.Num(QStringLiteral("NUMERO_OR")).toLongLong() == numero) rows.push_back(rigord.RecNo());
    rigord.RestoreState(s);
    // Counts only the rows actually marked; a locked row is passed over, so the result can be
    // lower than the number of rows in the order.
    int n = 0;
    for (uint32_t r : rows)
        if (SegnaStampato(rigord, r)) ++n;
    return n;
}

std::optional<long long> CodiceFornitore(kit::TDbfDataSet& anagra, const QString& nome) {
    const QVariantList d = DatiFornitore(anagra, nome);
    // A supplier counts as found only if the second value is not empty; the code is the first one.
    if (d.size() < 2 || d.at(1).toString().isEmpty()) return std::nullopt;
    return d.at(0).value<Decimal>().toLongLong();
}

}  // namespace purchasing
