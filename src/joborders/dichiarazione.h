// The declaration of conformity of a job order's installation: its header
// (Commesse\Conform.Dbf), material lines (ElenMat.Dbf), rule lines
// (ElenNorme.Dbf) and schematic table (TabSchema.Dbf), all carrying N_DICH,
// which is the job order's number. A job order has at most one.
//
// The material and rule lines are copies made when the declaration is
// created: later changes to the articles or to the rule catalogue
// (Dati\NormeDef.DBF) never reach an existing declaration.
//
// Every operation takes the caller's data sets (open, browsing), finds what
// it needs whatever their order, scope and filter, and leaves them where
// they were.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace kit {
class TDbfDataSet;
}

namespace joborders {

inline const QString kConform = QStringLiteral("Conform.Dbf");
inline const QString kElenMat = QStringLiteral("ElenMat.Dbf");
inline const QString kElenNorme = QStringLiteral("ElenNorme.Dbf");
inline const QString kTabSchema = QStringLiteral("TabSchema.Dbf");
inline const QString kLegenda = QStringLiteral("Legenda.Dbf");
inline const QString kNormeDef = QStringLiteral("NormeDef.DBF");  // in Dati
inline constexpr int kGruppoNorme = 30;  // the catalogue's rules a declaration uses

struct ArchiviDichiarazione {
    kit::TDbfDataSet* dichiarazioni = nullptr;  // Conform.Dbf
    kit::TDbfDataSet* materiali = nullptr;      // ElenMat.Dbf
    kit::TDbfDataSet* norme = nullptr;          // ElenNorme.Dbf
    kit::TDbfDataSet* schema = nullptr;         // TabSchema.Dbf
    kit::TDbfDataSet* catalogo = nullptr;       // NormeDef.DBF; not open: no rule lines
    kit::TDbfDataSet* legenda = nullptr;        // Legenda.Dbf; not open: an empty legend
    kit::TDbfDataSet* righe = nullptr;          // Ddt\RigheDdt.dbf; not open: no material lines
    kit::TDbfDataSet* articoli = nullptr;       // Dati\Magazzi.dbf; not open: every article unknown
    QWidget* parent = nullptr;                  // of the messages
};

// The record of job order `numero`'s declaration; 0 when it has none.
uint32_t DichiarazioneDi(kit::TDbfDataSet& dichiarazioni, long long numero);

enum class EsitoNuova {
    Creata,
    GiaEsistente,  // another workstation made it first: nothing written
    Bloccata,      // the declaration table's lock or the append refused (told): nothing written
    NonAperta,     // a table of the declaration is not open, or no job order
};

struct RisultatoNuova {
    EsitoNuova esito = EsitoNuova::NonAperta;
    uint32_t recno = 0;  // the declaration's record (also when it already existed)
    int materiali = 0;   // material lines written
    int norme = 0;       // rule lines written
    explicit operator bool() const { return esito == EsitoNuova::Creata; }
};

// "Nuova" for job order `numero`: the declaration with its defaults, its
// schematic-table record, a rule line per catalogue rule of group 30 and
// the material lines (ElencoMateriali). Whether the job order already has a
// declaration is asked again under the declaration table's lock, and the
// header is appended before that lock is released, so that two workstations
// pressing "Nuova" at once make one declaration.
RisultatoNuova NuovaDichiarazione(const ArchiviDichiarazione& a, long long numero, const QDate& oggi);

// The material lines of declaration `numero` from the job order's document
// rows that are not labour (FLAG_MO), one line per row in the rows' order,
// with the marks of the article whose whole code is the row's code. A row
// whose article is unknown gets an empty rule, CE and no other mark. Returns
// the lines written; `rifiutate` counts appends refused (told).
int ElencoMateriali(const ArchiviDichiarazione& a, long long numero, int* rifiutate = nullptr);

struct RisultatoCancella {
    bool cancellata = false;  // the header and its schematic table marked deleted
    int righeCancellate = 0;
    int righeBloccate = 0;    // lines another workstation held: left, and the header with them
    explicit operator bool() const { return cancellata; }
};

// The delete button: one pass over the material and rule lines of
// declaration `numero` as found at its start, each marked deleted under its
// record lock; then the header and its schematic-table record. A line whose
// lock is refused is left and told, and then the header stays too, so that
// no line outlives its declaration and the delete can be tried again.
RisultatoCancella CancellaDichiarazione(const ArchiviDichiarazione& a, long long numero);

// A click on "Selezione" or "Seleziona": the logical `campo` of the current
// line flipped under its record lock. False when the lock is refused (told).
bool InvertiSelezione(kit::TDbfDataSet& righe, const QString& campo);

// PDF\Conformita\DC<numero>.pdf under the program folder, and the PDF's
// title "DC<numero>".
QString FilePdfDichiarazione(long long numero);
QString TitoloPdfDichiarazione(long long numero);

// Whether `file` is a PDF written at or after `da`: what an export is
// checked for before it is told as a success.
bool PdfScritto(const QString& file, const QDateTime& da);

}  // namespace joborders

namespace joborders {

// "Stampa": the report "Conformità1" (Report\Conformita.Fr3) over the data
// sets of `form`, only the selected material and rule lines and only the
// declaration's designer showing while it runs, everything put back after.
struct StampaDichiarazione {
    QWidget* form = nullptr;           // owner of the data sets the template reads
    ArchiviDichiarazione archivi;
    kit::TDbfDataSet* progettisti = nullptr;  // ANAGRA.DBF, order 2 on CODICE_AN
    long long numero = 0;
    int copie = 1;
    bool anteprima = true;             // else straight to the printer
    bool generaPdf = false;
    bool soloNormeSelezionate = false; // the rules' filter to put back
    bool stampa = true;                // false: the PDF export only
    std::optional<bool> design;
};

struct EsitoStampaDichiarazione {
    bool preparata = false;
    bool pdf = false;  // the PDF file written by this run and checked
    QString filePdf;
};

// With "Genera PDF" the file is exported first and checked, and only then
// "Generato con successo! Vuoi visualizzarlo?" is asked; a failed export is
// told instead.
EsitoStampaDichiarazione Stampa(const StampaDichiarazione& s);

}  // namespace joborders
