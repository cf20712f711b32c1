/*
 * Carries out the changes the quote editor makes on the header table and the row table, both
 * passed in by the caller and used at their current record. Most changes follow one path: check
 * that the tables are open and not being edited, write under a lock or through the data set, then
 * re-price or re-total so that rows and header agree. RiprezzaPreventivo reads its settings from
 * the header, so a header edit has to be stored before it runs. Customer lookup and the PDF list
 * only read.
 */
#include "quotes/archivio.h"

#include <QDir>
#include <QVariant>

#include "common/tablewalk.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/table.h"

namespace quotes {

namespace {

// An open table in the middle of an edit or insert fails this test, so the functions that use it
// do not move away from unsaved values.
bool browsing(const kit::TDbfDataSet& ds) { return ds.lOpen() && ds.state() == kit::DataSetState::Browse; }

long long numeroDi(const kit::TDbfDataSet& testata) {
    // 0 stands for no current quote, when the table is closed or past its end.
    return testata.lOpen() && !testata.Eof() ? testata.Num(QStringLiteral("N_PREV")).toLongLong() : 0;
}

// The request rows of the quote get the customer's new name and code.
void riindirizza(kit::TDbfDataSet& ricmat, long long richiesta, const QString& nome, long long codice) {
    if (richiesta <= 0 || !browsing(ricmat)) return;
    // The record numbers are collected before anything is written, so the loop does not depend on
    // a walk through rows it is changing.
    const std::vector<uint32_t> rows = common::RecordsEqual(ricmat, "NUMERO_RI", richiesta);
    const kit::DataSetSnapshot s = ricmat.SaveState();
    for (uint32_t recno : rows) {
        if (!ricmat.GoTo(recno) || !ricmat.Lock()) continue;  // a refused lock is told; that row keeps its customer
        // The name is cut to 30 characters here, while the header keeps it as entered.
        ricmat.Put(QStringLiteral("CLIENTE_RI"), nome.left(30));
        ricmat.Put(QStringLiteral("CLIENTE_CO"), QVariant(codice));
        ricmat.Unlock();
    }
    ricmat.RestoreState(s);
    ricmat.RecordsWritten();
}

}  // namespace

// Scans all customers, comparing names as converted by toTable. With "Rossi" and "Rosati" on file,
// "Ros" gives Rosati, the lower of the two, while "Rossi" is an exact match and ends the scan at
// once.
std::optional<Intestatario> CercaIntestatario(kit::TDbfDataSet& clienti, const QString& digitato) {
    const QString cercato = kit::TrimRight(digitato);
    if (cercato.isEmpty() || !clienti.lOpen()) return std::nullopt;
    const std::string chiave = kit::toTable(cercato);
    std::optional<Intestatario> esatto, primo;
    std::string primoNome;
    const kit::DataSetSnapshot s = clienti.SaveState();
    for (clienti.GoTop(); !clienti.Eof(); clienti.Skip()) {
        const QString nome = kit::TrimRight(clienti.Text(QStringLiteral("RAGSOC_AN")));
        const std::string n = kit::toTable(nome);
        if (n.compare(0, chiave.size(), chiave) != 0) continue;
        const Intestatario c{nome, clienti.Num(QStringLiteral("CODICE_AN")).toLongLong()};
        if (n == chiave) {
            esatto = c;
            break;
        }
        // A strict comparison keeps the first one met when two customers have the same name.
        if (!primo || n < primoNome) {
            primo = c;
            primoNome = n;
        }
    }
    clienti.RestoreState(s);
    return esatto ? esatto : primo;
}

bool InoltratoRifiuta(const kit::TDbfDataSet& testata, QWidget* parent) {
    if (!testata.lOpen() || testata.Eof() || !testata.Bool(QStringLiteral("INOLTRATO"))) return false;
    kit::MSGALERT(QStringLiteral("Il preventivo già inoltrato non può essere modificato"), QStringLiteral("Attenzione!"),
                  parent);
    return true;
}

EsitoPrezzi RiprezzaPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe) {
    // An empty result is returned when there is no stored header to read, for instance while it is
    // still being edited.
    if (!browsing(testata) || testata.Eof()) return {};
    Listino l;
    l.modo = static_cast<int>(testata.Num(QStringLiteral("FLAG_PREZZ")).toLongLong());
    l.sconto = static_cast<int>(testata.Num(QStringLiteral("SCONTO")).toLongLong());
    l.maggiora = static_cast<int>(testata.Num(QStringLiteral("MAGGIORA")).toLongLong());
    l.k = static_cast<int>(testata.Num(QStringLiteral("PERC_K")).toLongLong());
    l.cliente = kit::TrimRight(testata.Text(QStringLiteral("CLIENTE")));
    return AggiornaRighe(testata, righe, l);
}

bool SalvaTestata(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, kit::TDbfDataSet* ricmat,
                  const QString& intestatarioIniziale, long long codiceIntestatario) {
    const kit::DataSetState st = testata.state();
    if (st != kit::DataSetState::Edit && st != kit::DataSetState::Insert) return false;
    const QString nome = kit::TrimRight(testata.Text(QStringLiteral("CLIENTE")));
    const bool cambiato = nome != kit::TrimRight(intestatarioIniziale);
    // The code is put before Update so that name and code are stored in the same save.
    if (cambiato && !testata.Put(QStringLiteral("CODCLI"), QVariant(codiceIntestatario))) return false;
    if (!testata.Update()) return false;  // refused: still editing with the user's values
    // The request rows are changed only after the header is stored, so a refused save leaves them
    // with the old customer.
    if (cambiato && ricmat)
        riindirizza(*ricmat, testata.Num(QStringLiteral("N_RICHI")).toLongLong(), nome, codiceIntestatario);
    RiprezzaPreventivo(testata, righe);
    return true;
}

uint32_t AggiungiRigaPrezzata(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const RigaPreventivo& riga) {
    const uint32_t recno = AggiungiRigaPreventivo(testata, righe, riga);
    if (recno == 0) return 0;
    RiprezzaPreventivo(testata, righe);
    // Re-pricing works on the same data set, so the new row is made current again for the caller.
    righe.GoTo(recno);
    return recno;
}

bool SostituisciRiga(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const RigaPreventivo& r) {
    if (!browsing(righe) || righe.Eof() || !righe.Lock()) return false;
    const bool materiale = r.tipo == TipoRiga::Materiale;
    // The chain stops at the first refused field. A material row keeps its supplier code and
    // clears both flags; labour and extra rows get a blank supplier code and one flag each.
    const bool ok = righe.Put(QStringLiteral("ARTINT_PRE"), r.codice) &&
                    righe.Put(QStringLiteral("ARTFOR_PRE"), materiale ? r.codiceFornitore : QString()) &&
                    righe.Put(QStringLiteral("DESCRI_PRE"), r.descrizione) &&
                    righe.Put(QStringLiteral("DESCRI_EST"), r.descrizioneEstesa) &&
                    righe.Put(QStringLiteral("PREZZO_L"), QVariant::fromValue(r.prezzoL)) &&
                    righe.Put(QStringLiteral("PREZZO_A"), QVariant::fromValue(r.prezzoA)) &&
                    righe.Put(QStringLiteral("FOTO"), r.foto) && righe.Put(QStringLiteral("ORD_DI_STA"), r.ordine) &&
                    righe.Put(QStringLiteral("FLAG_MO"), r.tipo == TipoRiga::Manodopera) &&
                    righe.Put(QStringLiteral("FLAG_EX"), r.tipo == TipoRiga::Extra);
    // A partly filled row is discarded before the lock is released, so that its values are not
    // kept.
    if (!ok) righe.table()->discard();
    const uint32_t recno = righe.RecNo();
    righe.Unlock();
    if (!ok) return false;
    RiprezzaPreventivo(testata, righe);
    righe.GoTo(recno);
    return true;
}

int CancellaRighe(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe, const std::vector<uint32_t>& marcate) {
    if (!browsing(testata) || !browsing(righe) || InoltratoRifiuta(testata, righe.alertParent())) return 0;
    const long long n = numeroDi(testata);
    int deleted = 0;
    for (uint32_t recno : marcate) {
        // A marked record that cannot be reached or belongs to another quote is skipped and not
        // counted.
        if (!righe.GoTo(recno) || righe.Num(QStringLiteral("NUMERO_PRE")).toLongLong() != n) continue;
        if (righe.Delete()) ++deleted;
    }
    // Renumbering waits until all deletions are done: of rows 001, 002 and 003, deleting 002 makes
    // the last one 002. The total follows from the rows left.
    RinumeraRighePreventivo(testata, righe);
    AggiornaTotale(testata, righe);
    righe.GoTop();
    return deleted;
}

bool CancellaPreventivo(kit::TDbfDataSet& testata, kit::TDbfDataSet& righe) {
    if (!browsing(testata) || testata.Eof()) return false;
    if (testata.Bool(QStringLiteral("INOLTRATO"))) {
        kit::MSGALERT(QStringLiteral("Il preventivo già inoltrato non può essere cancellato"), {}, testata.alertParent());
        return false;
    }
    const long long n = numeroDi(testata);
    // Rows go first and the header last, so a row that cannot be deleted never ends up without its
    // quote.
    for (uint32_t recno : common::RecordsEqual(righe, "NUMERO_PRE", n)) {
        const kit::DataSetSnapshot s = righe.SaveState();
        const bool ok = righe.GoTo(recno) && righe.Delete();
        righe.RestoreState(s);
        if (!ok) return false;  // told; the header stays with the rows left
    }
    return testata.Delete();
}

std::optional<bool> InvertiAnnullato(kit::TDbfDataSet& testata) {
    // The lock is taken before the flags are read, so the decision and the inversion rest on the
    // same values; each later exit has to release it.
    if (!browsing(testata) || testata.Eof() || !testata.Lock()) return std::nullopt;
    if (testata.Bool(QStringLiteral("CONFERMATO")) && testata.Bool(QStringLiteral("INOLTRATO"))) {
        testata.Unlock();
        return std::nullopt;
    }
    const bool annullato = !testata.Bool(QStringLiteral("ANNULLATO"));
    const bool ok = testata.Put(QStringLiteral("ANNULLATO"), annullato);
    testata.Unlock();
    if (!ok) return std::nullopt;
    // A returned false means the quote was restored, so callers must test whether there is a value
    // before reading it.
    return annullato;
}

QString FiltroPdf(long long numero) { return QStringLiteral("P%1_*.pdf").arg(numero); }

QStringList PdfDelPreventivo(long long numero) {
    const QDir dir(kit::ResolvePath(QStringLiteral("PDF/Preventivi")));
    // Returns bare file names, without the folder, sorted as text: P12_10.pdf comes before
    // P12_2.pdf. The list is empty if the folder does not exist.
    return dir.entryList({FiltroPdf(numero)}, QDir::Files, QDir::Name);
}

}  // namespace quotes
