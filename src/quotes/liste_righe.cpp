/*
 * Keeps a quote's rows as named lists, each a .dbf table of its own in Preven/Liste, and loads
 * them into other quotes. FileLista is the one way from a name to a path: it refuses names that
 * NomeListaRifiutato rejects and finds existing files whatever their case. Saving copies the
 * current quote's rows out; loading reads a whole list into memory, renumbers it, appends it and
 * has the quote repriced.
 */
#include "quotes/liste_righe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "quotes/archivio.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace quotes {

namespace {

// True when the dataset stands on a record and no edit or insertion is under way.
bool browsing(const kit::TDbfDataSet& ds) {
    return ds.lOpen() && ds.state() == kit::DataSetState::Browse && !ds.Eof();
}

// Table paths are passed as bytes in the file system's encoding, not as UTF-16.
std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The entry of `dir` named `name` whatever its case; empty when none.
QString entryOf(const QDir& dir, const QString& name) {
    // Hidden and system files are included, so that a list with such attributes still counts as
    // existing.
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

}  // namespace

QString CartellaListe() { return kit::ResolvePath(QStringLiteral("Preven/Liste")); }

// Returns the reason for refusal, or an empty string when the name is accepted. Blanks around the
// name are ignored here, and the callers trim it in the same way.
QString NomeListaRifiutato(const QString& nome) {
    const QString n = nome.trimmed();
    if (n.isEmpty()) return QStringLiteral("Specificare il nome della lista");
    // Device names are reserved on Windows even with an extension, so "con" and "CON.txt" are
    // refused; "CONTI" passes, because only a dot or the end may follow.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9]|CLOCK\\$)(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n.contains(QLatin1Char(':')) ||
        n.contains(QStringLiteral("..")) || n == QLatin1String(".") || device.match(n).hasMatch() ||
        n.contains(QChar(0)))
        return QStringLiteral("Nome lista non valido: indicare solo il nome, senza cartelle, \"..\", \":\" o nomi di "
                              "dispositivo");
    return {};
}

QStringList NomiListe() {
    QStringList out;
    const QDir dir(CartellaListe());
    // Four characters are the extension: "Bagno.DBF" is listed as "Bagno", and a file called just
    // ".dbf" is left out. The order is whatever the folder gives.
    for (const QString& e : dir.entryList(QDir::Files, QDir::Unsorted))
        if (e.size() > 4 && e.right(4).compare(QLatin1String(".dbf"), Qt::CaseInsensitive) == 0) out << e.left(e.size() - 4);
    return out;
}

// Empty for a refused name. Otherwise the path of the existing file with its own spelling, or the
// path a new one would get, so a result does not prove that the file exists.
QString FileLista(const QString& nome) {
    if (!NomeListaRifiutato(nome).isEmpty()) return {};
    const QString n = nome.trimmed() + QStringLiteral(".dbf");
    const QString found = entryOf(QDir(CartellaListe()), n);
    return found.isEmpty() ? QDir(CartellaListe()).filePath(n) : found;
}

bool ListaEsiste(const QString& nome) {
    const QString f = FileLista(nome);
    return !f.isEmpty() && QFileInfo::exists(f);
}

// Writes the current quote's rows to a new list and never replaces an existing one. False comes
// without a message when no quote is current or the rows are closed.
bool SalvaLista(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const QString& nome, QWidget* parent) {
    if (const QString why = NomeListaRifiutato(nome); !why.isEmpty()) {
        kit::MSGALERT(why, {}, parent);
        return false;
    }
    if (!browsing(testata) || !righe.lOpen()) return false;
    if (ListaEsiste(nome)) {
        kit::MSGALERT(QStringLiteral("La lista esiste già!"), {}, parent);
        return false;
    }
    QDir().mkpath(CartellaListe());
    const QString file = FileLista(nome);
    const long long n = testata.Num(QStringLiteral("N_PREV")).toLongLong();
    try {
        // A handle of its own: the editor's order, scope and filter stay.
        auto src = xbase::Table::open(righe.table()->path(), {true, true}, righe.table()->engine());
        src->copyTo(native(file), "NUMERO_PRE = ?", {xbase::Value(xbase::Decimal(n))});
    } catch (const xbase::Error& e) {
        // A failed copy may leave part of a table, which would then be listed as a good one and
        // block the name for the next attempt.
        QFile::remove(file);
        QFile::remove(file.left(file.size() - 4) + QStringLiteral(".dbt"));
        kit::MSGALERT(QStringLiteral("La lista %1 non è stata salvata: %2").arg(nome.trimmed(), QString::fromStdString(e.what())),
                      {}, parent);
        return false;
    }
    return true;
}

// Returns how many rows were added, or nothing when the load was refused. Zero is a valid result,
// given by an empty list.
std::optional<int> CaricaLista(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const QString& nome,
                               QWidget* parent) {
    if (!browsing(testata) || !righe.lOpen() || righe.state() != kit::DataSetState::Browse) return std::nullopt;
    const QString file = FileLista(nome);
    if (file.isEmpty()) {
        kit::MSGALERT(NomeListaRifiutato(nome), {}, parent);
        return std::nullopt;
    }
    const long long n = testata.Num(QStringLiteral("N_PREV")).toLongLong();
    const QString cliente = kit::TrimRight(testata.Text(QStringLiteral("CLIENTE")));
    const QDate data = testata.Date(QStringLiteral("DATA_PREV"));
    xbase::Table& dest = *righe.table();
    // All rows are read before the first is appended, so a list that fails halfway adds nothing to
    // the quote.
    std::vector<xbase::Record> rows;
    try {
        auto src = xbase::Table::open(native(file), {true, true}, dest.engine());
        const xbase::Structure& ss = src->structure();
        for (src->setOrder(0), src->goTop(); !src->eof(); src->skip()) {
            if (src->deleted()) continue;
            xbase::Record r = dest.blankRecord();
            // Fields are matched by name, so a list saved with a different structure still loads:
            // fields the quote lacks are dropped, and those the list lacks stay blank.
            for (int i = 0; i < ss.count(); ++i)
                if (dest.structure().indexOf(ss[i].name) >= 0) r.set(ss[i].name, src->get(i));
            rows.push_back(std::move(r));
        }
    } catch (const xbase::Error& e) {
        kit::MSGALERT(QStringLiteral("Impossibile aprire la lista %1: %2").arg(nome.trimmed(), QString::fromStdString(e.what())),
                      {}, parent);
        return std::nullopt;
    }
    // The numbers go on from the quote's highest row, so that none is taken twice.
    const int first = ProssimaRigaPreventivo(righe, n);
    // The last number would be first + count - 1: from 998, two rows end at 999 and pass, three
    // would reach 1000 and are refused. N_RIGA_PRE is written with three digits.
    if (first == 0 || first + static_cast<int>(rows.size()) - 1 > 999) {
        kit::MSGALERT(QStringLiteral("Il preventivo supererebbe le 999 righe: la lista non è stata caricata"), {}, parent);
        return std::nullopt;
    }
    int added = 0;
    for (xbase::Record& r : rows) {
        // These fields still carry the values of the quote the list was saved from, so they are
        // replaced with those of the quote receiving it.
        r.set("NUMERO_PRE", xbase::Value(xbase::Decimal(n)));
        r.set("CLIENTE", xbase::Value(kit::toTable(cliente)));
        r.set("DATA_PREV", kit::toEngineValue(QVariant(data)));
        r.set("N_RIGA_PRE", xbase::Value(QString::number(first + added).rightJustified(3, QLatin1Char('0')).toStdString()));
        // Rows appended before a failure stay in the quote and are counted, so the result can be
        // lower than the size of the list.
        if (!righe.AppendRecord(r)) break;  // told
        ++added;
    }
    if (added > 0) RiprezzaPreventivo(testata, righe);
    return added;
}

// A list that does not exist gives false without a message.
bool CancellaLista(const QString& nome, QWidget* parent) {
    const QString file = FileLista(nome);
    if (file.isEmpty()) {
        kit::MSGALERT(NomeListaRifiutato(nome), {}, parent);
        return false;
    }
    if (!QFileInfo::exists(file)) return false;
    const QFileInfo fi(file);
    const QString memo = entryOf(fi.absoluteDir(), fi.completeBaseName() + QStringLiteral(".dbt"));
    if (!QFile::remove(file)) {
        kit::MSGALERT(QStringLiteral("Impossibile cancellare la lista %1").arg(nome.trimmed()), {}, parent);
        return false;
    }
    // The memo goes only after its table is gone, so a table that could not be deleted keeps its
    // memo. Failing to delete the memo does not change the result.
    if (!memo.isEmpty()) QFile::remove(memo);
    return true;
}

}  // namespace quotes
