// What the quote print composer changes and produces, callable without its
// window: the quote's own copies of its four text sections, the print
// options stored on the header, the rows made ready for print (those
// without a quantity deleted, the others numbered again and totalled), the
// quote PDF with its attachments appended by pdftk, the mail, and the
// printed mark.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "quotes/pricing.h"

namespace kit {
class TDbfDataSet;
}
class QWidget;

namespace quotes {

// --- the text sections
enum class Sezione { Fronte = 0, Esclusioni, Conclusioni, Allegati };
inline constexpr std::array<Sezione, 4> kSezioni{Sezione::Fronte, Sezione::Esclusioni, Sezione::Conclusioni,
                                                 Sezione::Allegati};

struct InfoSezione {
    const char* campo;        // RICHFRONTE ...
    const char* flag;         // FRONTE ...
    const char* cartella;     // the models' folder under the program folder
    char lettera;             // of the quote's own copy: 57F.RTF
    const char* filtro;       // the open dialog's description
    const char* pagina;       // "Frontespizio" ...: the page, the box and the question
};
const InfoSezione& Info(Sezione s);

// The models' folder of `s` (Preven\Fronte ...) under the program folder.
QString CartellaModelli(Sezione s);
// The quote's own copy of section `s`: Preven\RTF\<numero><letter>.RTF.
QString FileSezione(long long numero, Sezione s);

// A path stored by this or another workstation as a file here: its drive
// letter dropped and found whatever its case; a path of another
// installation's folder (C:\VL2011\Preven\RTF\57F.RTF) is taken from its
// Preven or PDF folder on under this program folder when it is not found
// as it stands. Empty for an empty path.
QString PercorsoMemorizzato(const QString& stored);

// The stored section path of the current quote, resolved; empty when none.
QString PercorsoSezione(const kit::TDbfDataSet& testata, Sezione s);

// "Apri archivio..": `modello` copied over the quote's copy of `s`, whose
// path goes into the header under its lock. The copy's path; empty when
// nothing was changed (told).
QString ScegliModello(kit::TDbfDataSet& testata, Sezione s, const QString& modello, QWidget* parent = nullptr);

// --- the print options stored on the header
struct OpzioniStampa {
    bool codInt = false, codFor = false, descEst = false, foto = false, prezzoRiga = false;
    std::array<bool, 4> sezioni{};  // FRONTE, ESCLU, CONCLU, ALLEGA
    std::array<bool, 4> lpdf{};     // LPDF1 ... LPDF4
    std::array<QString, 4> pdf;     // PDF1 ... PDF4, as stored
    QString note;                   // NOTE_DOC
    bool operator==(const OpzioniStampa&) const = default;
};
OpzioniStampa LeggiOpzioni(const kit::TDbfDataSet& testata);
// Under the header's record lock; false when refused or a value does not
// fit (told), and then nothing is stored.
bool ScriviOpzioni(kit::TDbfDataSet& testata, const OpzioniStampa& o, QWidget* parent = nullptr);

// The first attachment path (0 to 3) naming a file that is not there,
// whether its box is ticked or not; nothing when every path is empty or found.
std::optional<int> AllegatoMancante(const OpzioniStampa& o);

// --- the rows made ready for print
// The rows of the current quote that the print deletes: quantity 0 or below.
int RigheDaCancellare(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe);
// Rows with a quantity above 0 take the numbers "001", "002", ... in stored
// order and `data`; the others are deleted; the three sums go into the
// header. Each record under its lock: a refused lock stops here (told) and
// nothing is printed; nullopt then.
std::optional<TotaliPreventivo> PreparaRighe(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const QDate& data);

// --- the files produced
QString CartellaPdfPreventivi();  // PDF\Preventivi
QString NomePdfPreventivo(long long numero, int revisione);    // P57_2.pdf
QString NomePdfConAllegati(long long numero, int revisione);   // P57_2.pdfAll.pdf
QString NomeAllegatoMail(long long numero, int revisione, bool conAllegati);  // 57_2All.pdf, 57_2.pdf

// Whether `file` is there, not empty, and written since `since`.
bool FileNuovo(const QString& file, const QDateTime& since);

// The quote PDF followed by `allegati` into `out` through pdftk (the one in
// the program folder, else on the PATH): an older `out` is removed first;
// success only when pdftk exited 0 and `out` is new. `error` says why not.
bool UnisciPdf(const QString& pdfPreventivo, const QStringList& allegati, const QString& out, QString* error = nullptr);

// After a real print: the ticked attachments to the printer (4 to 1), then
// STAMPATO on the header and every row of the quote, each under its lock.
bool SegnaPreventivoStampato(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe);
// How the ticked attachments are sent to the printer; tests replace it.
using StampaFile = bool (*)(const QString& file);
StampaFile setStampaFile(StampaFile f);
bool StampaAllegati(const OpzioniStampa& o);

// The body of the quote mails, Tracciati\mailprev.txt (Windows-1252).
QString CorpoMailPreventivi();
// "Invio preventivo" with `file` as its one attachment under `nome`, to the
// customer.
void MailPreventivo(const QString& file, const QString& nome, const QString& corpo, const QString& ragSoc,
                    const QString& email, QWidget* parent = nullptr);

}  // namespace quotes
