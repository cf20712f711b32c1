// Metel price lists: the staging table Dati\Import.dbf, shared by every
// workstation, loaded from a supplier's fixed-width file, picked row by row
// and exported into the article master for one supplier. The operations
// work on the form's data sets and need no window; their messages go
// through the kit's message boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kit {
class TDbfDataSet;
}

namespace warehouse {

// Empties the staging table and appends the Metel file `file` to it, one row
// per line cut into the fields by their widths; CR, LF and CR LF each end a
// line. A line that is no product record (blank, a control byte, no product
// code, a numeric column that is not digits, a price missing or too wide for
// its field) is not staged: such lines are counted and named by number in
// the closing message. The first line is the header when its first columns
// hold "LISTINO METEL"; it is staged without numbers and, with `dropHeader`,
// deleted; without a header line no product is dropped. Every row comes out
// unpicked, with both prices divided by 100 (the file writes cents).
// The load is done holding the table exclusively, so that no other
// workstation sees a half-loaded table.
// Returns the number of rows staged; nullopt when it stopped, with the
// message shown: the file cannot be read or holds no product record
// (nothing changed), the table cannot be emptied because another
// workstation has it open (the staged rows stay as they were and nothing is
// appended), or the load failed (the table is left empty).
std::optional<uint32_t> ImportaListino(kit::TDbfDataSet* import, const QString& file, bool dropHeader);

// Empties the staging table ("Svuota"); false, with the message shown, when
// another workstation has it open.
bool SvuotaListino(kit::TDbfDataSet* import);

// The staged rows picked for export, whatever the data set's filter shows.
uint32_t ContaSelezionati(kit::TDbfDataSet* import);

// Flips the pick of the current row under its record lock. The row's new
// state; nullopt when there is no row or the lock was refused (the kit's
// lock alert has been shown and the row is as it was).
std::optional<bool> InvertiSelezione(kit::TDbfDataSet* import);

// Picks (or unpicks) every row the data set shows, its filter bar included,
// each under its record lock; a refused lock leaves that row as it was.
// The data set keeps its position. Returns the rows picked afterwards in
// the whole table.
uint32_t ImpostaSelezione(kit::TDbfDataSet* import, bool picked);

struct ParametriEsportazione {
    QString brand;     // "Marca:"
    QString supplier;  // "Fornitore:", a supplier's RAGSOC_AN
    int discount = 0;  // "Sconto:", whole percent 0..99 (kept to that range)
    bool updateExisting = false;  // "Aggiorna i prezzi dei codici esistenti"
};

struct EsitoEsportazione {
    QStringList log;       // "New-> CODE" and "Agg-> CODE", in file order
    uint32_t created = 0;  // articles appended
    uint32_t updated = 0;  // articles rewritten
    uint32_t found = 0;    // picked rows whose code exists (the " Codici già presente" count)
    uint32_t skipped = 0;  // picked rows without a product code
    uint32_t unpriced = 0;  // picked rows whose public price was never read (blank)
    bool completed = false;  // false when it stopped before the end (message shown)
};

// Exports the picked rows, in file order, into the article master.
// `magazzi` is the form's article data set, `fornitori` its partner data set
// (may be closed: then no supplier code). A code not found becomes a new
// article with a valid VAT code (the first of Iva.Dbf) and MINORD 1; a found
// one is rewritten (prices, supplier, unit) only with `updateExisting`, under
// its record lock. When found codes were left alone the count is shown,
// right-aligned in ten characters, followed by " Codici già presente"; picked
// rows without a product code, and those whose public price is blank (never
// read from a file), are not exported and are counted in the same message.
// Neither data set's position, order or filter changes.
EsitoEsportazione EsportaInMagazzino(kit::TDbfDataSet* import, kit::TDbfDataSet* magazzi,
                                     kit::TDbfDataSet* fornitori, const ParametriEsportazione& parameters);

}  // namespace warehouse
