// Saved standard row lists: tables Preven\Liste\<name>.dbf with the layout
// of RigPrev.dbf, written once from a quote's rows and appended to other
// quotes, whose row numbers they continue.
//
// A list name is a file name of that folder and nothing more: no folder,
// no "..", no drive and no device name, so that no list is ever written,
// read or erased outside Preven\Liste.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kit {
class TDbfDataSet;
}
class QWidget;

namespace quotes {

QString CartellaListe();  // Preven\Liste under the program folder

// Why `nome` cannot name a list, in the user's words; empty when it can.
QString NomeListaRifiutato(const QString& nome);

// The list names, each file's name matching "*.DBF" (any case) less its
// extension, in the order the folder gives them.
QStringList NomiListe();

// The table of list `nome` (found whatever its case); empty when the name
// is refused.
QString FileLista(const QString& nome);
bool ListaEsiste(const QString& nome);

// "Salva": every row of the current quote of `testata`, in stored order,
// all fields, into the new list `nome`. Refused (told) for a bad name or
// one already used ("La lista esiste già!"); false then, nothing written.
bool SalvaLista(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const QString& nome, QWidget* parent = nullptr);

// "Carica lista": every row of list `nome`, in its order, appended to the
// current quote with the quote's number, customer and date, numbered on
// from the quote's highest row number; then the quote is re-priced by its
// mode and K. Rows appended; nothing when the list could not be read or
// the numbers would pass 999 (told), and then nothing is appended.
std::optional<int> CaricaLista(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const QString& nome,
                               QWidget* parent = nullptr);

// Erases list `nome` with its memo file. False when refused or not erased (told).
bool CancellaLista(const QString& nome, QWidget* parent = nullptr);

}  // namespace quotes
