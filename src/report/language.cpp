/*
 * Supplies the report module's user-visible texts, looked up by id. Two process-wide tables stand
 * behind a lookup: a fixed one compiled in, and one that a language file fills. The loaded table
 * is asked first and the compiled one second, so a lookup works before any load and after a failed
 * one. A load replaces the loaded table as a whole and a reset empties it; neither touches the
 * compiled texts. The loaded table has no lock, so a load or reset must not overlap a lookup in
 * another thread.
 */
#include "report/language.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include "kit/paths.h"

namespace report {

namespace {

struct Text {
    // Plain ASCII and case-sensitive; it is the hash key, so each id must occur once in the table.
    const char* id;
    // UTF-8 bytes whatever the compiler's own character set. In C++20 char8_t is a distinct type,
    // hence the cast to const char* before fromUtf8.
    const char8_t* text;
};

// The built-in Italian; installation/Lingua/Italian.xml holds the same.
constexpr Text kBuiltin[] = {
        {"band.data", u8"banda dati %1"},
        {"band.dataFooter", u8"piè della banda dati %1"},
        {"band.footer", u8"piè di pagina"},
        {"band.group", u8"condizione di gruppo"},
        {"band.groupFooter", u8"piè di gruppo"},
        {"band.groupHeader", u8"intestazione di gruppo"},
        {"band.header", u8"intestazione di pagina"},
        {"band.overlay", u8"oggetti della pagina"},
        {"band.summary", u8"riepilogo"},
        {"band.title", u8"titolo del report"},
        {"designer.askSave", u8"Il tracciato è stato modificato. Salvare le modifiche?"},
        {"designer.caption", u8"Disegno report"},
        {"designer.captionFile", u8"Disegno report - %1"},
        {"designer.close", u8"Chiudi"},
        {"designer.prepared", u8"Report preparato: %1 pagine"},
        {"designer.refresh", u8"Aggiorna"},
        {"designer.save", u8"Salva"},
        {"designer.saved", u8"Tracciato salvato in %1"},
        {"engine.data", u8"Errore nella lettura dei dati: %1"},
        {"engine.evaluate", u8"Errore nel report (%1): %2"},
        {"engine.expression", u8"Errore nel report (%1), espressione \"%2\": %3"},
        {"engine.noDataSet", u8"Archivio \"%1\" non disponibile per la stampa"},
        {"engine.noPages", u8"Il tracciato non ha pagine"},
        {"engine.noScope", u8"L'archivio \"%1\" non può essere limitato al record principale: manca il suo ordine"},
        {"engine.text", u8"Errore nel report (%1): %2"},
        {"export.dialog", u8"Esporta in PDF"},
        {"export.filter", u8"Documenti PDF (*.pdf)"},
        {"expr.arguments", u8"numero di argomenti errato per %1"},
        {"expr.dataSetName", u8"atteso il nome di un archivio"},
        {"expr.empty", u8"espressione vuota"},
        {"expr.end", u8"espressione incompleta"},
        {"expr.expected", u8"atteso \"%1\""},
        {"expr.fieldName", u8"atteso il nome di un campo"},
        {"expr.inText", u8"[%1]: %2"},
        {"expr.index", u8"indice %1 fuori dai limiti di %2 (%3 elementi)"},
        {"expr.noDataBand", u8"totale senza una banda dati"},
        {"expr.notArray", u8"%1 non è un array"},
        {"expr.number", u8"numero non valido"},
        {"expr.syntax", u8"errore alla posizione %1: %2"},
        {"expr.type", u8"atteso un valore %1, trovato %2"},
        {"expr.types", u8"tipi non compatibili: %1 %2 %3"},
        {"expr.unclosedBracket", u8"parentesi quadra non chiusa: %1"},
        {"expr.unclosedString", u8"stringa non chiusa"},
        {"expr.unexpected", u8"carattere inatteso \"%1\""},
        {"expr.unknownBand", u8"banda dati sconosciuta: %1"},
        {"expr.unknownDataSet", u8"archivio sconosciuto: %1"},
        {"expr.unknownField", u8"campo sconosciuto: %1.%2"},
        {"expr.unknownFunction", u8"funzione sconosciuta: %1"},
        {"expr.unknownValue", u8"valore sconosciuto: %1"},
        {"output.noPages", u8"Il report non ha pagine"},
        {"output.pdfInfo", u8"Impossibile impostare le informazioni del PDF: %1"},
        {"output.pdfWrite", u8"Impossibile scrivere il file PDF %1"},
        {"output.printer", u8"Stampante non disponibile"},
        {"preview.caption", u8"Anteprima di stampa"},
        {"preview.close", u8"Chiudi"},
        {"preview.export", u8"Esporta PDF"},
        {"preview.exported", u8"Esportazione completata: %1"},
        {"preview.first", u8"Prima pagina"},
        {"preview.fitPage", u8"Pagina intera"},
        {"preview.fitWidth", u8"Larghezza pagina"},
        {"preview.last", u8"Ultima pagina"},
        {"preview.next", u8"Pagina successiva"},
        {"preview.page", u8"Pagina %1 di %2"},
        {"preview.print", u8"Stampa"},
        {"preview.prior", u8"Pagina precedente"},
        {"preview.zoomIn", u8"Ingrandisci"},
        {"preview.zoomOut", u8"Riduci"},
        {"print.dialog", u8"Stampa"},
        {"report.caption", u8"Stampa report"},
        {"report.document", u8"Report"},
        {"report.inFile", u8"%1: %2"},
        {"report.noFile", u8"Tracciato non trovato: %1"},
        {"report.noFileName", u8"Manca il nome del file del tracciato"},
        {"report.noTemplate", u8"Nessun tracciato caricato"},
        {"report.readFile", u8"Impossibile leggere il tracciato %1: %2"},
        {"report.workArea", u8"Impossibile aprire la tabella %1: %2"},
        {"report.writeFile", u8"Impossibile scrivere il file %1: %2"},
        {"template.badCompressed", u8"Tracciato compresso danneggiato"},
        {"template.badValue", u8"valore non valido per %1 (\"%2\") in <%3>"},
        {"template.empty", u8"Tracciato vuoto"},
        {"template.line", u8"Tracciato non valido, riga %1: %2"},
        {"template.missingAttribute", u8"manca l'attributo %1 in <%2>"},
        {"template.notReport", u8"l'elemento principale è <%1> e non <Report>"},
        {"template.unknownAttribute", u8"attributo sconosciuto %1 in <%2>"},
        {"template.unknownElement", u8"elemento sconosciuto <%1> in <%2>"},
        {"template.unknownFormat", u8"Formato del tracciato non riconosciuto"},
        {"template.xml", u8"Tracciato non valido, riga %1: %2"},
        {"type.array", u8"array"},
        {"type.date", u8"data"},
        {"type.logical", u8"logico"},
        {"type.null", u8"vuoto"},
        {"type.number", u8"numerico"},
        {"type.text", u8"testo"},
};

// Index over kBuiltin, built on the first call and constant from then on, so the reference stays
// valid for later callers.
const QHash<QString, QString>& builtin() {
    static const QHash<QString, QString> h = [] {
        QHash<QString, QString> m;
        for (const Text& t : kBuiltin)
            m.insert(QLatin1String(t.id), QString::fromUtf8(reinterpret_cast<const char*>(t.text)));
        return m;
    }();
    return h;
}

// Starts empty, which makes tx answer from the built-in texts. Returned by mutable reference
// because loadLanguage and resetLanguage change it in place.
QHash<QString, QString>& loaded() {
    static QHash<QString, QString> h;
    return h;
}

}  // namespace

// Reads <Testo id="...">text</Testo> elements under a <Lingua> root; an empty file name means the
// default path. On failure it returns false, fills error if that is not null, and drops any
// language loaded earlier, so the texts fall back to the built-in ones. On success error is left
// as it was.
bool loadLanguage(const QString& file, QString* error) {
    const QString path = file.isEmpty() ? kit::ResolvePath(QStringLiteral("Lingua/Italian.xml")) : file;
    auto failed = [&](const QString& why) {
        if (error) *error = why;
        loaded().clear();
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return failed(QStringLiteral("%1: %2").arg(path, f.errorString()));
    QXmlStreamReader r(&f);
    // Collected apart from the live table, so a file that breaks off halfway never leaves a mix of
    // its texts and the previous ones.
    QHash<QString, QString> texts;
    bool root = false;
    // atEnd also turns true on a parse error, so the loop ends there and hasError below tells the
    // two cases apart.
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        // Only the first start element is tested as the root: a file starting with <Report> fails
        // with "path: <Report>". Later elements other than Testo are passed over, though a Testo
        // nested inside one is still read.
        if (!root) {
            if (r.name() != QLatin1String("Lingua"))
                return failed(QStringLiteral("%1: <%2>").arg(path, r.name().toString()));
            root = true;
            continue;
        }
        if (r.name() == QLatin1String("Testo")) {
            // The id has to be taken before readElementText, which moves the reader on to the end
            // tag, where the attributes are gone. A child element inside Testo makes
            // readElementText raise an error, and the whole load then fails.
            const QString id = r.attributes().value(QLatin1String("id")).toString();
            const QString text = r.readElementText();
            // A repeated id keeps its last text. An empty text is stored too and hides the
            // built-in one, whereas an id absent from the file falls back to it.
            if (!id.isEmpty()) texts.insert(id, text);
        }
    }
    if (r.hasError()) return failed(QStringLiteral("%1 (%2): %3").arg(path).arg(r.lineNumber()).arg(r.errorString()));
    if (!root) return failed(path);
    // Replaces rather than merges: an id the new file lacks gets its built-in text, not the one
    // from the language loaded before.
    loaded() = std::move(texts);
    return true;
}

void resetLanguage() { loaded().clear(); }

// Tries the loaded text, then the built-in one, then returns the id itself, so an unknown id stays
// visible: without a loaded file "type.date" gives "data", while "type.other" gives "type.other".
// Placeholders such as %1 come back unfilled, so a translation has to keep the same numbers.
QString tx(const char* id) {
    const QString key = QLatin1String(id);
    auto it = loaded().constFind(key);
    if (it != loaded().constEnd()) return *it;
    return builtin().value(key, key);
}

// Walks the array and not the hash, so the ids come in the table's order. Ids found only in a
// language file are not included.
QStringList languageIds() {
    QStringList ids;
    for (const Text& t : kBuiltin) ids << QLatin1String(t.id);
    return ids;
}

// Ignores the loaded language and, unlike tx, gives an empty string for an unknown id.
QString builtinText(const QString& id) { return builtin().value(id); }

}  // namespace report
