/*
 * Keeps the working lists of material requests as table files and sends a list as numbered rows of
 * the request table. A list starts as a copy of the template under a name of this process and can
 * then be copied under a name that NomeListaDaSalvare has accepted. InviaRichiesta looks for a
 * quantity above 0, claims a number only if there is one, and leaves the walk over the rows to
 * InviaRigheLista. That helper gets two callbacks: one appends and reserves through inviaRiga, the
 * other stamps the list's row through timbra.
 */
#include "purchasing/lista_invio.h"
#include "purchasing/richieste.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QRegularExpression>
#include <QVariant>

#include "common/numbering.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "warehouse/stock.h"
#include "xbase/error.h"
#include "xbase/intent.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace purchasing {

namespace {

const QString kRichieste = QStringLiteral("Richieste");
const QString kNuova = QStringLiteral("NUOVA");
// The work tables the request prints of other forms make in Richieste.
const QStringList kTavoleDiLavoro = {QStringLiteral("RICHORD"), QStringLiteral("RICHSUM")};
constexpr int kLunghezzaMassima = 64;

QVariant num(const xbase::Decimal& d) { return QVariant::fromValue(d); }

// Takes off a final .dbf in any letter case and nothing else: "Lista.DBF" gives "Lista", while
// "Lista.txt" stays whole.
QString senzaEstensione(const QString& file) {
    return file.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive) ? file.left(file.size() - 4) : file;
}

// The workstation's name as a file-name part: letters, digits and '_' only.
QString postazione() {
    QString h = QSysInfo::machineHostName();
    // A '-' is replaced too, so "PC-01.sala" becomes "PC_01_sala" and the dashes in the list's
    // name only separate its parts.
    h.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return h.isEmpty() ? QStringLiteral("PC") : h.left(20);
}

}  // namespace

QString CartellaRichieste() { return kit::ResolvePath(kRichieste); }

// On host PC_01 with process 4312 the name is "NUOVA-PC_01-4312.DBF". It stays the same while the
// process runs, so a second new list takes the place of the first.
QString NomeListaNuova() {
    return QStringLiteral("%1-%2-%3.DBF").arg(kNuova, postazione()).arg(QCoreApplication::applicationPid());
}

QString CreaListaNuova(QWidget* parent) {
    const QString modello = kit::ResolvePath(QStringLiteral("Dati/RICHI.DBF"));
    const QString lista = QDir(CartellaRichieste()).filePath(NomeListaNuova());
    try {
        // The folder is made before the copy, which needs it to exist.
        QDir().mkpath(CartellaRichieste());
        xbase::Table::copyFile(QFile::encodeName(modello).toStdString(), QFile::encodeName(lista).toStdString());
    } catch (const xbase::Error&) {
        kit::MSGALERT(QStringLiteral("Impossibile creare la nuova lista dal modello %1").arg(modello), {}, parent);
        return {};
    }
    return lista;
}

// Takes a name with or without .dbf, in any letter case. NUOVA is reserved alone or followed by a
// dash, so "nuova-1" is reserved and "NUOVALISTA" is free; the work tables match on their
// beginning, so "RICHORD2" is reserved as well.
bool NomeRiservato(const QString& base) {
    const QString b = senzaEstensione(base).toUpper();
    if (b == kNuova || b.startsWith(kNuova + QLatin1Char('-'))) return true;
    for (const QString& w : kTavoleDiLavoro)
        if (b.startsWith(w)) return true;
    return false;
}

QStringList ListeSalvate() {
    QStringList out;
    const QDir dir(CartellaRichieste());
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (!f.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive) || NomeRiservato(f)) continue;
        out << f;
    }
    return out;
}

std::optional<QString> NomeListaDaSalvare(const QString& answer, QWidget* parent) {
    // The dialog answers with a path: only a file of Richieste itself counts.
    QString nome = answer.trimmed();
    const QFileInfo fi(nome);
    // A full path is cut to its file name only when its folder is Richieste, compared in canonical
    // form. A path to another folder keeps its separators and is refused by the check on them
    // below.
    if (fi.isAbsolute() && QFileInfo(fi.absolutePath()).canonicalFilePath() ==
                               QFileInfo(CartellaRichieste()).canonicalFilePath())
        nome = fi.fileName();
    auto rifiuta = [&](const QString& perche) -> std::optional<QString> {
        kit::MSGALERT(QStringLiteral("Nome di lista non valido: %1").arg(perche), {}, parent);
        return std::nullopt;
    };
    if (nome.isEmpty()) return rifiuta(QStringLiteral("il nome è vuoto"));
    // The colon is tested as well because "C:lista" names a drive without having a separator.
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char(':')) ||
        nome.contains(QStringLiteral("..")))
        return rifiuta(QStringLiteral("indicare solo il nome, senza cartelle"));
    // The dot is let through here for the extension's sake; a dot left over once .dbf is taken off
    // is refused below.
    static const QRegularExpression ammessi(QStringLiteral("^[A-Za-z0-9 _\\-\\.]+$"));
    if (!ammessi.match(nome).hasMatch() || nome.startsWith(QLatin1Char('.')))
        return rifiuta(QStringLiteral("usare solo lettere, cifre, spazi, '-' e '_'"));
    const QString base = senzaEstensione(nome);
    // Refuses both another extension, as in "lista.txt", and a second dot, as in "lista.v2.dbf".
    if (base.contains(QLatin1Char('.'))) return rifiuta(QStringLiteral("l'estensione deve essere .DBF"));
    if (base.trimmed().isEmpty() || base.size() > kLunghezzaMassima) return rifiuta(QStringLiteral("nome vuoto o troppo lungo"));
    if (NomeRiservato(base)) return rifiuta(QStringLiteral("%1 è riservato agli archivi di lavoro").arg(base));
    // Equal sizes mean that no extension was taken off: "Marzo" becomes "Marzo.DBF", while
    // "marzo.dbf" is returned as typed.
    return nome.size() == base.size() ? base + QStringLiteral(".DBF") : nome;
}

QString SalvaListaConNome(const QString& from, const QString& fileName, QWidget* parent) {
    const QDir dir(CartellaRichieste());
    // An existing file of that name, whatever its letter case, is the one replaced.
    QString dest = dir.filePath(fileName);
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(fileName, Qt::CaseInsensitive) == 0) dest = dir.filePath(f);
    // Saving a list onto itself succeeds without copying, since source and destination would be
    // the same file.
    if (QFileInfo(dest).absoluteFilePath() == QFileInfo(from).absoluteFilePath()) return dest;
    try {
        xbase::Table::copyFile(QFile::encodeName(from).toStdString(), QFile::encodeName(dest).toStdString());
    } catch (const xbase::Error&) {
        kit::MSGALERT(QStringLiteral("Impossibile salvare la lista come %1").arg(fileName), {}, parent);
        return {};
    }
    return dest;
}

// A closed list, or one without the quantity column, also gives 0, so a result of 0 does not prove
// that the rows have quantities. Negative quantities are not counted. The position is saved and
// put back around the walk.
int RigheNulle(kit::TDbfDataSet& lista) {
    if (!lista.lOpen()) return 0;
    if (lista.FieldIndex(QStringLiteral("QTA_RICHI")) < 0) return 0;
    int n = 0;
    const kit::DataSetSnapshot s = lista.SaveState();
    for (lista.GoTop(); !lista.Eof(); lista.Skip())
        if (lista.Num(QStringLiteral("QTA_RICHI")).isZero()) ++n;
    lista.RestoreState(s);
    return n;
}

bool ListaInviata(kit::TDbfDataSet& lista) {
    if (!lista.lOpen()) return false;
    const kit::DataSetSnapshot s = lista.SaveState();
    lista.GoTop();
    // Eof is tested first, so an empty list counts as not sent and no field is read from a missing
    // row.
    const bool inviata = !lista.Eof() && lista.Num(QStringLiteral("NUMERO_RI")) > xbase::Decimal();
    lista.RestoreState(s);
    return inviata;
}

// Walks the table from the top and stops at the first match. A supplier of the same name is passed
// over because TIPO_AN must be "C", and of two customers with one name the first met wins.
// Trailing blanks of nome are dropped, but letter case must agree. The key only decides whether
// the walk is made at all.
long long CodiceCliente(kit::TDbfDataSet* clienti, const QString& nome) {
    if (!clienti || !clienti->lOpen() || kit::TrimRight(nome).isEmpty()) return 0;
    const QString key = kit::FieldKey(clienti, QStringLiteral("RAGSOC_AN"), nome);
    if (key.isEmpty()) return 0;
    const QString nomeEsatto = kit::TrimRight(nome);
    long long codice = 0;
    const kit::DataSetSnapshot saved = clienti->SaveState();
    for (clienti->GoTop(); !clienti->Eof(); clienti->Skip())
        if (clienti->Text(QStringLiteral("RAGSOC_AN")) == nomeEsatto &&
            clienti->Text(QStringLiteral("TIPO_AN")) == QStringLiteral("C")) {
            codice = clienti->Num(QStringLiteral("CODICE_AN")).toLongLong();
            break;
        }
    clienti->RestoreState(saved);
    return codice;
}

namespace {

// The request row for the list's current (locked) row: every field of the
// same name copied, then the request's own data.
xbase::Record rigaRichiesta(const xbase::Table& lista, const xbase::Table& ricmat, long long numero, int k,
                            const Invio& invio) {
    // Starting from a blank record leaves the fields that the list lacks empty.
    xbase::Record r = ricmat.blankRecord();
    const xbase::Structure& s = lista.structure();
    for (int i = 0; i < s.count(); ++i) {
        const std::string name = s[i].name;
        // Memo fields are left out: in a DBF table they refer to that table's own memo file.
        if (ricmat.structure().indexOf(name) < 0 || s[i].type == 'M') continue;
        r.set(name, lista.get(i));
    }
    // Set after the copy, so that these values replace whatever the list's row held in the same
    // fields.
    r.set("NUMERO_RI", xbase::Decimal(numero));
    // Row 7 is stored as "007", which makes text order agree with number order up to 999.
    r.set("N_RIGA_RI", xbase::Value(QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')).toStdString()));
    r.set("QTA_EVASA", xbase::Decimal());
    r.set("QTA_EVADIB", xbase::Decimal());
    r.set("DATA_RI", kit::toXDate(invio.data));
    r.set("CLIENTE_RI", xbase::Value(kit::toTable(kit::TrimRight(invio.destinatario).left(30))));
    r.set("CLIENTE_CO", xbase::Decimal(invio.codiceCliente));
    r.set("N_COMM_RI", xbase::Decimal());
    return r;
}

// The list's own row gets the same stamp.
bool timbra(kit::TDbfDataSet& lista, long long numero, int k, const Invio& invio) {
    // Writes the same values as rigaRichiesta, down to the cut at 30 characters, so a change to
    // one belongs in the other. The chain stops at the first Put refused and returns false.
    return lista.Put(QStringLiteral("NUMERO_RI"), QVariant(numero)) &&
           lista.Put(QStringLiteral("N_RIGA_RI"), QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'))) &&
           lista.Put(QStringLiteral("QTA_EVASA"), num(xbase::Decimal())) &&
           lista.Put(QStringLiteral("QTA_EVADIB"), num(xbase::Decimal())) &&
           lista.Put(QStringLiteral("DATA_RI"), invio.data) &&
           lista.Put(QStringLiteral("CLIENTE_RI"), kit::TrimRight(invio.destinatario).left(30)) &&
           lista.Put(QStringLiteral("CLIENTE_CO"), QVariant(invio.codiceCliente)) &&
           lista.Put(QStringLiteral("N_COMM_RI"), QVariant(0));
}

// SenzaArticolo still means that the row was appended, only without a reservation.
enum class EsitoRiga { Inviata, SenzaArticolo, NonInviata };

// One row with a quantity, its record lock held: appended with its
// reservation as one change, or appended alone when its article is gone.
EsitoRiga inviaRiga(kit::TDbfDataSet& lista, kit::TDbfDataSet& ricmat, kit::TDbfDataSet& magazzi, long long numero,
                    int k, const Invio& invio) {
    xbase::Table& rt = *ricmat.table();
    const xbase::Record riga = rigaRichiesta(*lista.table(), rt, numero, k, invio);
    const QString codice = lista.Text(QStringLiteral("CODICE_RI"));
    const xbase::Decimal q = lista.Num(QStringLiteral("QTA_RICHI"));

    warehouse::HeldRow conRiga;
    conRiga.write = [&](xbase::Intent& change, const warehouse::Quantities&) {
        // Appending through change rather than through rt makes the row part of the reservation's
        // own change, so neither is written without the other.
        change.append(rt, riga);
        return true;
    };
    warehouse::StockResult s;
    // Preset so that a row with an empty code, for which ChangeStock is not called, is treated
    // like one whose article is missing.
    s.status = warehouse::StockStatus::NotFound;
    if (magazzi.lOpen() && !codice.isEmpty())
        s = warehouse::ChangeStock(magazzi, nullptr, warehouse::StockMove::RequestSent(codice, q), conRiga);
    if (s.status == warehouse::StockStatus::Done) {
        ricmat.RecordsWritten();
        return EsitoRiga::Inviata;
    }
    // Only NotFound from an open article table leads on to the append without reservation. A
    // closed table cannot show that the article is missing, so that row, like one refused for
    // another reason, is not sent.
    if (s.status != warehouse::StockStatus::NotFound || !magazzi.lOpen()) return EsitoRiga::NonInviata;
    kit::MSGINFO(QStringLiteral("Aggiorna archivio magazzino"),
                 QStringLiteral("Articolo %1 non trovato").arg(codice), lista.alertParent());
    try {
        // A refused append comes back as record 0 and other failures as an exception; both are
        // told and leave the row unsent.
        if (rt.append(riga) == 0) {
            kit::MSGALERT(kit::AppendRefusedText(ricmat.file()), {}, lista.alertParent());
            return EsitoRiga::NonInviata;
        }
    } catch (const xbase::Error& e) {
        kit::MSGALERT(QString::fromStdString(e.what()), {}, lista.alertParent());
        return EsitoRiga::NonInviata;
    }
    ricmat.RecordsWritten();
    return EsitoRiga::SenzaArticolo;
}

}  // namespace

RisultatoInvio InviaRichiesta(kit::TDbfDataSet& lista, kit::TDbfDataSet& ricmat, kit::TDbfDataSet& servizio,
                              kit::TDbfDataSet& magazzi, const Invio& invio) {
    RisultatoInvio r;
    if (!lista.lOpen() || !ricmat.lOpen() || !servizio.lOpen()) return r;
    // A data set in the middle of an edit stops the send before the list is moved, with the same
    // NessunArchivio as a closed table.
    if (lista.state() != kit::DataSetState::Browse || ricmat.state() != kit::DataSetState::Browse) return r;
    const QString Q = QStringLiteral("QTA_RICHI");

    bool conQuantita = false;
    // Quantities 0 and -1 claim no number; 0 and 3 claim one.
    for (lista.GoTop(); !lista.Eof(); lista.Skip())
        if (lista.Num(Q) > xbase::Decimal()) conQuantita = true;

    std::optional<long long> numero;
    if (conQuantita) {
        numero = common::AssegnaNumero(&servizio, QStringLiteral("P_RICHI"));
        if (!numero) {
            r.esito = EsitoInvio::NumeroRifiutato;
            return r;
        }
        r.numero = *numero;
    }

    // Runs even when no number was claimed, so that the rows without a quantity are still dealt
    // with. The callbacks dereference numero, which relies on their being called only for rows
    // above 0.
    const RigheInviate inviate = InviaRigheLista(
        lista, Q, QStringLiteral("CODICE_RI"),
        [&](int k) {
            switch (inviaRiga(lista, ricmat, magazzi, *numero, k, invio)) {
            case EsitoRiga::Inviata: return EsitoRigaLista::Inviata;
            case EsitoRiga::SenzaArticolo: return EsitoRigaLista::SenzaArticolo;
            case EsitoRiga::NonInviata: break;
            }
            return EsitoRigaLista::NonInviata;
        },
        [&](int k) { return timbra(lista, *numero, k, invio); });
    r.inviate = inviate.inviate;
    r.nonInviate = inviate.nonInviate;
    r.senzaArticolo = inviate.senzaArticolo;

    if (!numero) {
        r.esito = EsitoInvio::ListaVuota;
        return r;
    }
    if (!r.nonInviate.isEmpty())
        kit::MSGALERT(QStringLiteral("Richiesta n. %1: non sono state inviate e nulla è stato prenotato per %2. "
                                     "Riprovare inviando di nuovo la lista.")
                          .arg(*numero)
                          .arg(r.nonInviate.join(QStringLiteral(", "))),
                      QStringLiteral("Righe non inviate"), lista.alertParent());
    // A partial send counts as Inviata: with 3 of 5 rows sent, the other 2 are found only in
    // nonInviate.
    r.esito = r.inviate > 0 ? EsitoInvio::Inviata : EsitoInvio::NessunaRiga;
    return r;
}

}  // namespace purchasing
