/*
 * Saves an employee record and keeps the folder on disk in step with it, then handles the
 * equipment rows tied to that employee by tax code. A save validates the code and the name, locks
 * the table, looks for a duplicate, writes, and finally creates or copies the folder whose name is
 * built from surname and name. The equipment functions copy kit rows to an employee, delete them,
 * stamp a code on a row and narrow a list to one code. Searches go through a second handle on the
 * same file, so the form's current record stays put, while edits and deletions go through the
 * form's data set.
 */
#include "staff/dipendenti.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace staff {

namespace {

const QString kCognome = QStringLiteral("COGNOME");
const QString kNome = QStringLiteral("NOME");

// Tipo and CaricaDotazione index this table directly with the Dotazione value, so its order must
// follow that enum.
const TipoDotazione kTipi[3] = {
    {kAttrezziDip, QStringLiteral("DOT_ATT.Dbf"), QStringLiteral("DESCRI_ATT"), QStringLiteral("QTA_ATT")},
    {kDpiDip, QStringLiteral("DOT_DPI.Dbf"), QStringLiteral("DESCRI_DPI"), QStringLiteral("QTA_DPI")},
    {kStrumeDip, QStringLiteral("DOT_STR.Dbf"), QStringLiteral("DESCRI_STR"), QStringLiteral("QTA_STR")},
};

// A second handle on the data set's file, for reading what the file holds
// now without moving the form's record.
std::unique_ptr<xbase::Table> lettura(kit::TDbfDataSet& ds) {
    if (!ds.table()) return nullptr;
    try {
        return xbase::Table::open(ds.table()->path(), {true, true}, ds.table()->engine());
    } catch (const xbase::Error&) {
        return nullptr;
    }
}

}  // namespace

// Joins the trimmed parts with nothing between them, then replaces characters that cannot stand in
// a file name: "D/Amico " and "Ugo" give "D_AmicoUgo".
std::optional<QString> NomeCartella(const QString& cognome, const QString& nome) {
    QString name = cognome.trimmed() + nome.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20) c = QLatin1Char('_');
    // An empty name or "." would resolve to the employees' folder itself, and ".." to its parent.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return std::nullopt;
    return name;
}

std::optional<QString> CartellaDipendente(const QString& cognome, const QString& nome) {
    const std::optional<QString> name = NomeCartella(cognome, nome);
    if (!name) return std::nullopt;
    return kit::ResolvePath(kCartellaDipend + QLatin1Char('/') + *name);
}

// "Rossi" and "Anna" give "RosAnn". The result is not unique, since "Rosati" and "Annalisa" give
// the same; the tax code is what tells employees apart.
QString CodiceDipendente(const QString& cognome, const QString& nome) {
    return cognome.trimmed().left(3) + nome.trimmed().left(3);
}

// Three characters in each part are the least that lets CodiceDipendente build its full six; "Li"
// is refused.
bool NomeSalvabile(const QString& cognome, const QString& nome) {
    return cognome.trimmed().size() > 2 && nome.trimmed().size() > 2;
}

// Reads the file record by record and compares the whole code, case included. The record numbered
// proprio is left out, as are deleted ones; an empty code never counts as used.
bool CodiceFiscaleUsato(kit::TDbfDataSet& dipend, const QString& codice, uint32_t proprio) {
    const std::string key = kit::toTable(codice.trimmed());
    if (key.empty()) return false;
    auto t = lettura(dipend);
    if (!t) return false;
    const int f = t->structure().indexOf("COD_FISC");
    if (f < 0) return false;
    const uint32_t n = t->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (r == proprio || !t->goTo(r) || t->deleted()) continue;
        if (xbase::trimRight(t->text(f)) == key) return true;
    }
    return false;
}

// Other states give an empty string; a refused table lock, for one, has already shown its own
// alert in SalvaDipendente.
QString MessaggioSalva(StatoSalva stato) {
    switch (stato) {
        case StatoSalva::CodiceVuoto:
            return QStringLiteral("Il campo Codice Fiscale è obbligatorio e deve essere compilato!");
        case StatoSalva::CodiceErrato:
            return QStringLiteral("Lunghezza Codice Fiscale errata, deve essere di 16 caratteri");
        case StatoSalva::CodiceDoppio:
            return QStringLiteral("Il Codice Fiscale inserito è già presente in archivio");
        case StatoSalva::NomeNonValido:
            return QStringLiteral("Cognome e nome non formano un nome di cartella valido");
        default:
            return {};
    }
}

bool CopiaCartella(const QString& da, const QString& a, QString* errore) {
    const QDir sorgente(da);
    // An employee who never had a folder leaves nothing to copy, which counts as success.
    if (!sorgente.exists()) return true;
    QStringList falliti;
    if (!QDir().mkpath(a)) {
        if (errore) *errore = QStringLiteral("impossibile creare la cartella ") + QDir::toNativeSeparators(a);
        return false;
    }
    QDirIterator it(da, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QFileInfo info = it.fileInfo();
        // The path relative to the source keeps the tree: da/foto/1.jpg goes to a/foto/1.jpg. One
        // failure does not stop the copy; the names are gathered and reported together, and the
        // source is left in place.
        const QString to = a + QLatin1Char('/') + sorgente.relativeFilePath(from);
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(to)) falliti << sorgente.relativeFilePath(from);
        } else if (!QFileInfo::exists(to)) {
            // A file of that name already in the new folder is kept.
            if (!QFile::copy(from, to)) falliti << sorgente.relativeFilePath(from);
        }
    }
    if (falliti.isEmpty()) return true;
    if (errore) *errore = QStringLiteral("file non copiati: ") + falliti.join(QStringLiteral(", "));
    return false;
}

// Works only while the data set is in Insert or Edit. Once the record is written the state stays
// Salvato even if the folder work fails; that failure travels in erroreCartella alone.
EsitoSalva SalvaDipendente(kit::TDbfDataSet& dipend, const QString& cCognomeNome) {
    EsitoSalva esito;
    const bool nuovo = dipend.state() == kit::DataSetState::Insert;
    if (!nuovo && dipend.state() != kit::DataSetState::Edit) return esito;
    const QString codice = dipend.Text(kCodFisc).trimmed();
    if (codice.isEmpty()) {
        esito.stato = StatoSalva::CodiceVuoto;
        return esito;
    }
    if (codice.size() != kLenCodFisc) {
        esito.stato = StatoSalva::CodiceErrato;
        return esito;
    }
    const QString cognome = dipend.Text(kCognome);
    const QString nome = dipend.Text(kNome);
    const std::optional<QString> cartella = CartellaDipendente(cognome, nome);
    if (!cartella) {
        esito.stato = StatoSalva::NomeNonValido;
        return esito;
    }
    // Record numbers start at 1, so 0 excludes nothing for a new employee. When editing, the
    // record's own number must be skipped or its unchanged code would be found as a duplicate.
    const uint32_t proprio = nuovo ? 0 : dipend.RecNo();
    xbase::Table* t = dipend.table();
    // The look-up and the write under one table lock: another workstation
    // saving the same code waits for it and then finds this one.
    if (!t->lockTable()) {
        kit::DataErrorAlert(QStringLiteral("Record bloccato da un altro utente"), dipend.alertParent());
        esito.stato = StatoSalva::Bloccato;
        return esito;
    }
    // Releases the lock on every return below, so it is held through the folder work too.
    struct Unlock {
        xbase::Table* t;
        ~Unlock() { t->unlockTable(); }
    } unlock{t};
    if (CodiceFiscaleUsato(dipend, codice, proprio)) {
        esito.stato = StatoSalva::CodiceDoppio;
        return esito;
    }
    // The employee code is set at insertion only; a later change of name leaves it as it was.
    if (nuovo && !dipend.Put(QStringLiteral("CODICE_DI"), CodiceDipendente(cognome, nome))) {
        esito.stato = StatoSalva::Bloccato;
        return esito;
    }
    if (!dipend.Update()) {
        esito.stato = StatoSalva::Bloccato;
        return esito;
    }
    esito.stato = StatoSalva::Salvato;
    esito.cartella = *cartella;

    // The folder follows the record once it is written.
    QString errore;
    if (nuovo) {
        if (!QDir().mkpath(*cartella))
            esito.erroreCartella = QStringLiteral("impossibile creare la cartella ") + QDir::toNativeSeparators(*cartella);
    } else {
        // cCognomeNome is the name before the edit, already joined as NomeCartella joins it, hence
        // the empty second argument. Changing "RossiAnna" to "RossiAnnaMaria" copies the old
        // folder's files into the new one; equal folder names copy nothing.
        const std::optional<QString> vecchio = NomeCartella(cCognomeNome, QString());
        const QString nuovoNome = *NomeCartella(cognome, nome);
        if (vecchio && *vecchio != nuovoNome) {
            const QString da = kit::ResolvePath(kCartellaDipend + QLatin1Char('/') + *vecchio);
            if (!CopiaCartella(da, *cartella, &errore)) esito.erroreCartella = errore;
        }
    }
    return esito;
}

// --- issued equipment ------------------------------------------------------------

const TipoDotazione& Tipo(Dotazione d) { return kTipi[d]; }

QStringList DescrizioniKit(kit::TDbfDataSet& kitTable) {
    QStringList out;
    auto t = lettura(kitTable);
    if (!t) return out;
    // The kit table is recognised by the description field it contains, not by its file name.
    const TipoDotazione* tipo = nullptr;
    for (const TipoDotazione& k : kTipi)
        if (t->structure().indexOf(kit::toTable(k.descrizione)) >= 0) tipo = &k;
    if (!tipo) return out;
    const int f = t->structure().indexOf(kit::toTable(tipo->descrizione));
    const uint32_t n = t->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!t->goTo(r) || t->deleted()) continue;
        out << kit::fromTable(xbase::trimRight(t->text(f)));
    }
    return out;
}

// Returns the number of rows added, 0 for an empty kit, or -1 on failure. Rows the employee
// already has are not looked at, so a second call adds the kit again.
int CaricaDotazione(kit::TDbfDataSet& kitTable, kit::TDbfDataSet& righe, const QString& codFisc,
                    Dotazione tipo) {
    const TipoDotazione& k = kTipi[tipo];
    auto sorgente = lettura(kitTable);
    xbase::Table* dest = righe.table();
    // The rows are written straight to the table beneath the data set, so no edit may be pending
    // there.
    if (!sorgente || !dest || righe.state() != kit::DataSetState::Browse) return -1;
    const int fd = sorgente->structure().indexOf(kit::toTable(k.descrizione));
    const int fq = sorgente->structure().indexOf(kit::toTable(k.quantita));
    if (fd < 0 || fq < 0) return -1;
    // In the kit's record order, whatever order a grid shows it in; the rows
    // go in under one append lock.
    std::vector<xbase::Record> nuove;
    const uint32_t n = sorgente->recordCount();
    int rows = 0;
    for (uint32_t r = 1; r <= n; ++r) {
        if (!sorgente->goTo(r) || sorgente->deleted()) continue;
        xbase::Record rec = dest->blankRecord();
        rec.set(kit::toTable(kCodFisc), kit::toTable(codFisc));
        rec.set(kit::toTable(k.descrizione), std::string(xbase::trimRight(sorgente->text(fd))));
        rec.set(kit::toTable(k.quantita), sorgente->number(fq));
        nuove.push_back(std::move(rec));
        ++rows;
    }
    if (rows == 0) return 0;
    if (dest->appendBatch(nuove) == 0) {
        kit::DataErrorAlert(kit::AppendRefusedText(righe.file()), righe.alertParent());
        return -1;
    }
    // The data set did not make these appends itself and has to be told of them.
    righe.RecordsWritten();
    return rows;
}

int CancellaDotazione(kit::TDbfDataSet& righe, const QString& codFisc) {
    if (!righe.lOpen() || righe.state() != kit::DataSetState::Browse) return 0;
    auto t = lettura(righe);
    if (!t) return 0;
    const std::string key = kit::toTable(codFisc.trimmed());
    const int f = t->structure().indexOf("COD_FISC");
    // The record numbers are collected first because the deletions below move the form's data set.
    // Rows that cannot be reached or locked are passed over, so the result may be lower than the
    // number found.
    std::vector<uint32_t> rows;
    const uint32_t n = t->recordCount();
    for (uint32_t r = 1; r <= n; ++r)
        if (t->goTo(r) && !t->deleted() && xbase::trimRight(t->text(f)) == key) rows.push_back(r);
    int deleted = 0;
    for (uint32_t r : rows) {
        if (!righe.GoTo(r)) continue;
        // Read again under the lock: still this employee's and not deleted.
        if (!righe.Lock()) continue;
        const bool still = !righe.table()->deleted() && righe.Text(kCodFisc).trimmed() == codFisc.trimmed();
        righe.Unlock();
        if (still && righe.Delete()) ++deleted;
    }
    righe.Refresh();
    return deleted;
}

// Writes the employee's code into the current row; without it the row would fall outside the scope
// set by LimitaDotazione.
bool TimbraRiga(kit::TDbfDataSet& righe, const QString& codFisc) {
    if (!righe.lOpen() || righe.Eof() || righe.state() != kit::DataSetState::Browse) return false;
    if (!righe.Lock()) return false;
    const bool ok = righe.Put(kCodFisc, codFisc);
    righe.Unlock();
    return ok;
}

void LimitaDotazione(kit::TDbfDataSet& righe, const QString& codFisc) {
    if (!righe.lOpen()) return;
    const QString key = kit::FieldKey(&righe, kCodFisc, codFisc);
    // A code wider than the field matches nothing: a key no row holds.
    righe.SetScope(key.isEmpty() ? QString(QChar(0x01)) : key);
    // The current record may lie outside the new scope, so the list restarts from its first row.
    righe.GoTop();
}

}  // namespace staff
