/*
 * Prepares a quote for printing and mailing: its four section documents, its print options, the
 * state of its rows, and the PDF files made from it. The tables kInfo and kOpzioni tie sections
 * and options to header fields, and the functions that read or write them go through these tables.
 * File paths kept in the header are resolved by PercorsoMemorizzato before use. PreparaRighe
 * settles row numbers, dates and totals, and SegnaPreventivoStampato sets the printed mark on
 * header and rows. Both work on the quote `testata` stands on and lock one record at a time.
 */
#include "quotes/stampa_preventivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVariant>

#include "common/mail.h"
#include "common/tablewalk.h"
#include "doctools/pdftool.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace quotes {

namespace {

// Info uses the numeric value of a Sezione as index here, so the entries must stay in the order of
// that enum.
const InfoSezione kInfo[4] = {
    {"RICHFRONTE", "FRONTE", "Preven/Fronte", 'F', "FronteSpizio", "Frontespizio"},
    {"RICHESCLU", "ESCLU", "Preven/Esclu", 'E', "Esclusioni", "Esclusioni"},
    {"RICHCONCLU", "CONCLU", "Preven/Conclu", 'C', "Conclusioni", "Conclusioni"},
    {"RICHALLEGA", "ALLEGA", "Preven/Allegati", 'A', "Allegati", "Allegati"},
};

// LeggiOpzioni and ScriviOpzioni pair these names by position with their own `flags` arrays; a
// change of order must be made in all three places.
const char* const kOpzioni[5] = {"CODINT", "CODFOR", "DESC_EST", "FOTO", "PREZZORIGA"};

QString q(const char* s) { return QString::fromLatin1(s); }

// Includes the end-of-file test, so functions that pass it can read the quote number and fields
// from a real header record.
bool browsing(const kit::TDbfDataSet& ds) {
    return ds.lOpen() && ds.state() == kit::DataSetState::Browse && !ds.Eof();
}

long long numeroDi(const kit::TDbfDataSet& testata) { return testata.Num(QStringLiteral("N_PREV")).toLongLong(); }

// A missing field has width 0, so the width checks refuse all but empty text for it.
int larghezza(const kit::TDbfDataSet& ds, const char* field) {
    const int i = ds.FieldIndex(q(field));
    return i < 0 ? 0 : ds.table()->structure()[i].width;
}

// Waits for lp to finish and accepts only exit code 0; QProcess gives a negative value when the
// program cannot start or crashes, which is a failure too. The "--" makes a file name that begins
// with a dash count as a file and not as an option.
bool stampaConLp(const QString& file) {
    // The desktop's print verb: the default printer through CUPS.
    return QProcess::execute(QStringLiteral("lp"), {QStringLiteral("--"), file}) == 0;
}
StampaFile gStampaFile = &stampaConLp;

}  // namespace

const InfoSezione& Info(Sezione s) { return kInfo[static_cast<int>(s)]; }

QString CartellaModelli(Sezione s) { return kit::ResolvePath(q(Info(s).cartella)); }

// The name depends only on quote and section, so a new choice replaces the earlier copy: section
// letter F of quote 123 is always Preven/RTF/123F.RTF.
QString FileSezione(long long numero, Sezione s) {
    return QDir(kit::ResolvePath(QStringLiteral("Preven/RTF")))
        .filePath(QString::number(numero) + QLatin1Char(Info(s).lettera) + QStringLiteral(".RTF"));
}

QString PercorsoMemorizzato(const QString& stored) {
    const QString t = stored.trimmed();
    if (t.isEmpty()) return {};
    const QString here = kit::StoredFilePath(t);
    if (QFileInfo::exists(here)) return here;
    // Another installation's folder: the same file under this program folder.
    const QStringList parts = QString(t).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The search starts at the last folder, since the final part is the file name. For
    // "C:\Old\Preven\RTF\12F.RTF", "RTF" does not match, "Preven" does, and "Preven/RTF/12F.RTF"
    // is tried under the program folder.
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        if (parts[i].compare(QLatin1String("Preven"), Qt::CaseInsensitive) != 0 &&
            parts[i].compare(QLatin1String("PDF"), Qt::CaseInsensitive) != 0)
            continue;
        const QString under = kit::ResolvePath(parts.mid(i).join(QLatin1Char('/')));
        if (QFileInfo::exists(under)) return under;
        // Only the innermost matching folder is tried; folders further out are not considered.
        break;
    }
    // The path is returned although nothing exists there, so callers have to test for the file
    // themselves, as AllegatoMancante does.
    return here;
}

QString PercorsoSezione(const kit::TDbfDataSet& testata, Sezione s) {
    if (!testata.lOpen() || testata.Eof()) return {};
    return PercorsoMemorizzato(testata.Text(q(Info(s).campo)));
}

QString ScegliModello(kit::TDbfDataSet& testata, Sezione s, const QString& modello, QWidget* parent) {
    if (!browsing(testata) || modello.isEmpty()) return {};
    const QString copia = FileSezione(numeroDi(testata), s);
    // The width is compared in bytes of the table's encoding, and before any file is touched, so a
    // refusal leaves the earlier copy in place.
    if (kit::toTable(copia).size() > static_cast<size_t>(larghezza(testata, Info(s).campo))) {
        kit::MSGALERT(QStringLiteral("Il percorso %1 supera la larghezza del campo: sezione non cambiata").arg(copia), {},
                      parent);
        return {};
    }
    QDir().mkpath(QFileInfo(copia).absolutePath());
    // When the chosen model is the quote's own copy, copying is skipped: the replacement would
    // otherwise delete the file it was made from.
    if (QFileInfo(modello).canonicalFilePath() != QFileInfo(copia).canonicalFilePath()) {
        const QString tmp = copia + QStringLiteral(".tmp");
        // QFile::copy does not overwrite, so a temporary file left by an interrupted run would
        // block this one.
        QFile::remove(tmp);
        // The earlier copy is replaced only once the new one is whole.
        if (!QFile::copy(modello, tmp) || (QFileInfo::exists(copia) && !QFile::remove(copia)) ||
            !QFile::rename(tmp, copia)) {
            QFile::remove(tmp);
            kit::MSGALERT(QStringLiteral("Impossibile copiare %1 in %2").arg(modello, copia), {}, parent);
            return {};
        }
        // QFile::copy carries the permissions over, so a read-only model would give a copy the
        // owner cannot edit.
        QFile::setPermissions(copia, QFile::permissions(copia) | QFile::WriteOwner);
    }
    if (!testata.Lock()) return {};
    testata.Put(q(Info(s).campo), copia);
    testata.Unlock();
    return copia;
}

// ---------------------------------------------------------------- options

OpzioniStampa LeggiOpzioni(const kit::TDbfDataSet& testata) {
    OpzioniStampa o;
    if (!testata.lOpen() || testata.Eof()) return o;
    bool* flags[5] = {&o.codInt, &o.codFor, &o.descEst, &o.foto, &o.prezzoRiga};
    for (int i = 0; i < 5; ++i) *flags[i] = testata.Bool(q(kOpzioni[i]));
    // The header fields are numbered from 1 and the arrays from 0: index 0 is LPDF1 and PDF1.
    for (int i = 0; i < 4; ++i) {
        o.sezioni[i] = testata.Bool(q(kInfo[i].flag));
        o.lpdf[i] = testata.Bool(QStringLiteral("LPDF%1").arg(i + 1));
        o.pdf[i] = kit::TrimRight(testata.Text(QStringLiteral("PDF%1").arg(i + 1)));
    }
    o.note = kit::TrimRight(testata.Text(QStringLiteral("NOTE_DOC")));
    return o;
}

bool ScriviOpzioni(kit::TDbfDataSet& testata, const OpzioniStampa& o, QWidget* parent) {
    if (!browsing(testata)) return false;
    // Measures the text as it will be stored, in the table's encoding, and names the offending
    // entry to the user.
    auto fits = [&](const char* field, const QString& v, const QString& what) {
        if (kit::toTable(v).size() <= static_cast<size_t>(larghezza(testata, field))) return true;
        kit::MSGALERT(QStringLiteral("%1 supera i %2 caratteri del campo: opzioni non memorizzate")
                          .arg(what)
                          .arg(larghezza(testata, field)),
                      {}, parent);
        return false;
    };
    // All texts are checked before the lock and the first Put, so a text that is too long leaves
    // the stored options wholly unchanged.
    for (int i = 0; i < 4; ++i)
        if (!fits(QStringLiteral("PDF%1").arg(i + 1).toLatin1().constData(), o.pdf[i],
                  QStringLiteral("Il percorso di Allega PDF%1").arg(i + 1)))
            return false;
    if (!fits("NOTE_DOC", o.note, QStringLiteral("Il testo delle note"))) return false;
    if (!testata.Lock()) return false;
    const bool flags[5] = {o.codInt, o.codFor, o.descEst, o.foto, o.prezzoRiga};
    for (int i = 0; i < 5; ++i) testata.Put(q(kOpzioni[i]), flags[i]);
    for (int i = 0; i < 4; ++i) {
        testata.Put(q(kInfo[i].flag), o.sezioni[i]);
        testata.Put(QStringLiteral("LPDF%1").arg(i + 1), o.lpdf[i]);
        testata.Put(QStringLiteral("PDF%1").arg(i + 1), o.pdf[i]);
    }
    testata.Put(QStringLiteral("NOTE_DOC"), o.note);
    testata.Unlock();
    return true;
}

// Gives the index, 0 to 3, of the first attachment whose file is not there. Blank paths are passed
// over, a folder counts as missing, and the print flag `lpdf` plays no part.
std::optional<int> AllegatoMancante(const OpzioniStampa& o) {
    for (int i = 0; i < 4; ++i) {
        if (o.pdf[i].trimmed().isEmpty()) continue;
        if (!QFileInfo(PercorsoMemorizzato(o.pdf[i])).isFile()) return i;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- rows

int RigheDaCancellare(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe) {
    if (!browsing(testata) || !righe.lOpen()) return 0;
    const long long n = numeroDi(testata);
    int count = 0;
    for (uint32_t recno : common::RecordsEqual(righe, "NUMERO_PRE", n))
        if (righe.GetAt(recno, QStringLiteral("QTA_PREV")).value<Decimal>() <= Decimal(0)) ++count;
    return count;
}

// Walks the rows in stored order, renumbers and dates those with a positive quantity, deletes the
// others and sums the stored amounts by kind. The header totals are written only after the whole
// walk succeeded.
std::optional<TotaliPreventivo> PreparaRighe(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const QDate& data) {
    if (!browsing(testata) || !righe.lOpen() || righe.state() != kit::DataSetState::Browse) return std::nullopt;
    const long long n = numeroDi(testata);
    const std::vector<uint32_t> rows = common::RecordsEqual(righe, "NUMERO_PRE", n);
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    t.setOrder(0);
    const int qi = t.structure().indexOf("QTA_PREV"), ni = t.structure().indexOf("NUMERO_PRE"),
              ii = t.structure().indexOf("IMPORTO"), mi = t.structure().indexOf("FLAG_MO"),
              ei = t.structure().indexOf("FLAG_EX");
    TotaliPreventivo tot;
    int next = 0;
    bool stopped = false;
    for (uint32_t recno : rows) {
        if (!t.goTo(recno)) continue;
        if (!righe.Lock()) {  // told; the print waits for every row
            // Rows already handled keep their changes, but the header totals stay untouched and
            // the caller gets nullopt. A later run starts again from 001 and gives those rows the
            // same numbers.
            stopped = true;
            break;
        }
        // Looked at again under the lock, because the row may have been deleted or moved to
        // another quote since the list was made.
        if (!t.deleted() && t.get(ni).number() == Decimal(n)) {
            if (t.get(qi).number() > Decimal(0)) {
                // Only kept rows advance the counter, so quantities 2, 0 and 5 leave rows 001 and
                // 002 with the middle one deleted.
                righe.Put(QStringLiteral("N_RIGA_PRE"), QString::number(++next).rightJustified(3, QLatin1Char('0')));
                righe.Put(QStringLiteral("DATA_PREV"), data);
                const Decimal imp = t.get(ii).number();
                switch (TipoDi(t.get(mi).logical(), t.get(ei).logical())) {
                    case TipoRiga::Extra: tot.extra = tot.extra + imp; break;
                    case TipoRiga::Manodopera: tot.manodopera = tot.manodopera + imp; break;
                    case TipoRiga::Materiale: tot.materiale = tot.materiale + imp; break;
                }
            } else {
                t.deleteRecord(righe.lReuseDel);
            }
        }
        righe.Unlock();
    }
    righe.RestoreState(s);
    righe.RecordsWritten();
    if (stopped) return std::nullopt;
    if (!testata.Lock()) return std::nullopt;
    const bool ok = testata.Put(QStringLiteral("IMPORTO_MA"), QVariant::fromValue(tot.materiale)) &&
                    testata.Put(QStringLiteral("IMPORTO_MO"), QVariant::fromValue(tot.manodopera)) &&
                    testata.Put(QStringLiteral("IMPORTO_EX"), QVariant::fromValue(tot.extra));
    testata.Unlock();
    if (!ok) return std::nullopt;
    return tot;
}

// ---------------------------------------------------------------- files

QString CartellaPdfPreventivi() { return kit::ResolvePath(QStringLiteral("PDF/Preventivi")); }

QString NomePdfPreventivo(long long numero, int revisione) {
    return QStringLiteral("P%1_%2.pdf").arg(numero).arg(revisione);
}

// The suffix goes after the full name, extension included: quote 123, revision 0 gives
// "P123_0.pdfAll.pdf".
QString NomePdfConAllegati(long long numero, int revisione) {
    return NomePdfPreventivo(numero, revisione) + QStringLiteral("All.pdf");
}

// The name the recipient sees has no leading P: "123_0.pdf", or "123_0All.pdf" with attachments.
QString NomeAllegatoMail(long long numero, int revisione, bool conAllegati) {
    return QStringLiteral("%1_%2").arg(numero).arg(revisione) +
           (conAllegati ? QStringLiteral("All.pdf") : QStringLiteral(".pdf"));
}

// An empty file counts as not written. The second of tolerance matters when a run starts at
// 10:00:05.7 and the file's time is kept as 10:00:05.0: the limit is then 10:00:04.7 and the file
// passes.
bool FileNuovo(const QString& file, const QDateTime& since) {
    const QFileInfo fi(file);
    if (!fi.isFile() || fi.size() == 0) return false;
    // File times may be kept to the second only.
    return fi.lastModified() >= since.addSecs(-1);
}

bool UnisciPdf(const QString& pdfPreventivo, const QStringList& allegati, const QString& out, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // An older file of that name must not pass for this run's.
    if (QFileInfo::exists(out) && !QFile::remove(out))
        return fail(QStringLiteral("Impossibile sostituire il file %1").arg(out));
    // The quote comes first and the attachments follow in the order of the list, which becomes the
    // page order of the result.
    QStringList args{pdfPreventivo};
    args << allegati << QStringLiteral("CAT") << QStringLiteral("OUTPUT") << out;
    const QDateTime start = QDateTime::currentDateTime();
    const doctools::PdftkRun run = doctools::RunPdftk(doctools::PdftkProgram(kit::CPATH()), args);
    if (!run.ok())
        return fail(run.error.isEmpty() ? QStringLiteral("pdftk è terminato con il codice %1").arg(run.exitCode)
                                        : run.error);
    // A good exit from pdftk is not enough: the output must also exist, have content and date from
    // this run.
    if (!FileNuovo(out, start)) return fail(QStringLiteral("pdftk non ha scritto il file %1").arg(out));
    if (error) error->clear();
    return true;
}

// Null puts the lp printing back. The previous function is returned so that a caller can restore
// it afterwards.
StampaFile setStampaFile(StampaFile f) {
    const StampaFile old = gStampaFile;
    gStampaFile = f ? f : &stampaConLp;
    return old;
}

bool StampaAllegati(const OpzioniStampa& o) {
    bool ok = true;
    // Goes from the fourth attachment to the first. The print call stands left of `&& ok`, so one
    // failure does not stop the remaining files, though the result is then false.
    for (int i = 3; i >= 0; --i)
        if (o.lpdf[i] && !o.pdf[i].trimmed().isEmpty()) ok = gStampaFile(PercorsoMemorizzato(o.pdf[i])) && ok;
    return ok;
}

bool SegnaPreventivoStampato(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe) {
    if (!browsing(testata)) return false;
    if (!testata.Lock()) return false;
    testata.Put(QStringLiteral("STAMPATO"), true);
    testata.Unlock();
    // With the rows table closed, the mark on the header alone counts as success.
    if (!righe.lOpen()) return true;
    bool all = true;
    const std::vector<uint32_t> rows = common::RecordsEqual(righe, "NUMERO_PRE", numeroDi(testata));
    const kit::DataSetSnapshot s = righe.SaveState();
    xbase::Table& t = *righe.table();
    t.clearScope();
    t.clearFilter();
    for (uint32_t recno : rows) {
        if (!t.goTo(recno) || t.deleted()) continue;
        if (!righe.Lock()) {
            // A locked row stays unmarked and turns the result false, but the other rows are still
            // marked.
            all = false;
            continue;
        }
        righe.Put(QStringLiteral("STAMPATO"), true);
        righe.Unlock();
    }
    righe.RestoreState(s);
    righe.RecordsWritten();
    // The caller's order and filter are back by now, so this goes to the first row of that view;
    // the row that was current before is not kept.
    if (!righe.Eof() || righe.RecCount() > 0) righe.GoTop();
    return all;
}

// An absent or unreadable text file gives an empty body, not an error. The bytes are decoded like
// table text, so the file has to use the tables' encoding.
QString CorpoMailPreventivi() {
    QFile f(kit::ResolvePath(QStringLiteral("Tracciati/mailprev.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return kit::fromTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void MailPreventivo(const QString& file, const QString& nome, const QString& corpo, const QString& ragSoc,
                    const QString& email, QWidget* parent) {
    common::INVIAMAIL(QStringLiteral("Invio preventivo"), corpo, {{nome, file}},
                      {common::MailRecipientOf(ragSoc, email)}, nullptr, parent);
}

}  // namespace quotes
