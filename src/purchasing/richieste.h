// Material requests: the working-list files and the send of a list.
//
// A working list is a table with the fields of RICMAT.DBF in the folder
// Richieste, a copy of the empty template Dati\RICHI.DBF. The unsaved list
// belongs to one run (its name carries the workstation and the process), so
// two operators pressing "Nuova" never write into one file; saved lists keep
// the base name the user chose, inside Richieste only.
//
// InviaRichiesta sends a list under a number of its own claimed from
// P_RICHI. Each row with a quantity is, under its record lock, appended to
// RICMAT.DBF together with the reservation of its article (one change, the
// article's QTA_PRENO raised through warehouse::ChangeStock), and only then
// stamped with the number in the list; a row whose lock, append or article
// change is refused is neither appended nor reserved, and the user is told
// which rows were not sent.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kit {
class TDbfDataSet;
}
class QWidget;

namespace purchasing {

// The folder of the working lists under the program folder.
QString CartellaRichieste();
// The unsaved working list of this run: "NUOVA-<workstation>-<process>.DBF".
QString NomeListaNuova();
// Copies Dati\RICHI.DBF over this run's unsaved list; its full path, or
// empty when the template could not be copied (the user has been told).
QString CreaListaNuova(QWidget* parent = nullptr);

// The saved lists the picker offers, sorted: every *.DBF of Richieste but
// the unsaved lists of every run and the print work tables of other forms.
QStringList ListeSalvate();
// Whether a base name belongs to the unsaved lists or the print work tables.
bool NomeRiservato(const QString& base);

// The file name a "Salva con Nome" answer stands for, ".DBF" added when it
// has no extension; nullopt, after telling the user why, when it is not a
// plain name inside Richieste (a separator, "..", a drive, a reserved name,
// an extension other than .dbf, an empty or over-long name).
std::optional<QString> NomeListaDaSalvare(const QString& answer, QWidget* parent = nullptr);
// Copies the list file `from` (a full path) into Richieste as `fileName`
// (from NomeListaDaSalvare), replacing a file of that name; the new full path,
// or empty when the copy failed (told).
QString SalvaListaConNome(const QString& from, const QString& fileName, QWidget* parent = nullptr);

// How many rows of the list have a requested quantity of exactly 0.
int RigheNulle(kit::TDbfDataSet& lista);
// Whether the list's first row carries a request number: the list was sent.
bool ListaInviata(kit::TDbfDataSet& lista);
// The partner code of the customer named exactly `nome` (padded to the
// field), 0 when no customer has that name.
long long CodiceCliente(kit::TDbfDataSet* clienti, const QString& nome);

struct Invio {
    QDate data;             // "Data richiesta :"
    QString destinatario;   // "Destinatario :" as typed
    long long codiceCliente = 0;
};

enum class EsitoInvio {
    Inviata,          // a number was claimed and at least one row sent
    ListaVuota,       // no row with a quantity: no number claimed, nothing appended
    NumeroRifiutato,  // the claim of the number was refused: nothing changed
    NessunaRiga,      // a number was claimed but no row could be sent (told)
    NessunArchivio,   // the list, the request table or the service table is not open
};

struct RisultatoInvio {
    EsitoInvio esito = EsitoInvio::NessunArchivio;
    long long numero = 0;     // the request number claimed
    int inviate = 0;          // rows appended to RICMAT.DBF
    QStringList nonInviate;   // "riga <n> (<code>)" of every row with a quantity not sent
    QStringList senzaArticolo;  // codes sent without a reservation: no such article
};

// Sends the open working list `lista`: rows with a quantity of 0 or less
// are deleted in the list, those above 0 appended to `ricmat` numbered
// "001", "002", ... in file order and reserved on `magazzi`. `servizio` is
// the open service table (P_RICHI). The caller has asked about the empty
// rows already.
RisultatoInvio InviaRichiesta(kit::TDbfDataSet& lista, kit::TDbfDataSet& ricmat, kit::TDbfDataSet& servizio,
                              kit::TDbfDataSet& magazzi, const Invio& invio);

}  // namespace purchasing
