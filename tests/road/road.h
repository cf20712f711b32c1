#pragma once
// The whole road of a job, from the quote to the collected invoice, through
// the operations each subsystem offers without its form: the installation
// it runs on, each step as one call, and readers of what the tables hold.
// The steps check nothing themselves, so that another process (a second
// workstation) can run them and report.

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/single_user.h"
#include "masterdata/vatcodes.h"
#include "purchasing/evasione.h"
#include "quotes/archivio.h"
#include "quotes/elabora.h"
#include "quotes/pricing.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "salesdocs/fatture.h"
#include "salesdocs/printjobs.h"
#include "salesdocs/scadenze.h"
#include "salesdocs/trasporto.h"
#include "xbase/decimal.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace road {

using xbase::Decimal;

inline Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

// One row of the quote: material by article code, labour by labour type, or a typed extra.
struct Voce {
    quotes::TipoRiga tipo;
    const char* codice;
    const char* quantita;
    const char* prezzo = "0";  // extra rows only: the others take their article's or type's price
    const char* descrizione = "";
};

struct Cliente {
    long long codice;
    const char* nome;
    std::vector<Voce> voci;
};

// The articles both customers buy, and the labour type.
struct Articolo {
    const char* codice;
    const char* descrizione;
    const char* prezzoL;
    const char* disp;
};
inline const std::vector<Articolo> kArticoli{
    {"CAVO-FG7", "Cavo FG7OR 3x2,5", "1.5", "100"},
    {"INT-MT16", "Interruttore magnetotermico 16A", "80", "20"},
};
inline constexpr const char* kManodopera = "MO-ELETT";

inline Cliente primoCliente() {
    return {7,
            "Rossi Impianti Srl",
            {{quotes::TipoRiga::Materiale, "CAVO-FG7", "10"},
             {quotes::TipoRiga::Materiale, "INT-MT16", "3"},
             {quotes::TipoRiga::Manodopera, kManodopera, "4"},
             {quotes::TipoRiga::Extra, "TRASPORTO", "1", "50", "Trasporto in cantiere"}}};
}
inline Cliente secondoCliente() {
    return {8,
            "Bianchi Costruzioni Spa",
            {{quotes::TipoRiga::Materiale, "CAVO-FG7", "20"},
             {quotes::TipoRiga::Materiale, "INT-MT16", "5"},
             {quotes::TipoRiga::Manodopera, kManodopera, "2"},
             {quotes::TipoRiga::Extra, "NOLO", "1", "30", "Nolo piattaforma"}}};
}

inline const QDate kData(2026, 12, 14);

// ---------------------------------------------------------------- the installation

inline std::string file(const QString& root, const char* rel) {
    return QFile::encodeName(root + QLatin1Char('/') + QString::fromUtf8(rel)).toStdString();
}

inline void append(const QString& root, const char* table, const std::vector<std::pair<const char*, xbase::Value>>& v) {
    auto t = xbase::Table::open(file(root, table), {true, false});
    xbase::Record r = t->blankRecord();
    for (const auto& [f, x] : v) r.set(f, x);
    t->append(r);
}
inline xbase::Value s(const char* v) { return xbase::Value(std::string(v)); }
inline xbase::Value n(const char* v) { return xbase::Value(dec(v)); }

inline void setService(const QString& root, const char* field, long long v) {
    auto t = xbase::Table::open(file(root, "Dati/Servizio.dbf"), {true, false});
    t->goTop();
    t->lockRecord();
    t->put(field, xbase::Value(xbase::Decimal(v)));
    t->unlockRecord();
}

// The firm's data every step reads: company, VAT codes, the customers, the
// articles with their stock, the labour type, the service counters.
inline void datiDiPartenza(const QString& root, const std::vector<Cliente>& clienti) {
    append(root, "Dati/RAGIONE.DBF",
           {{"DITTA_PERS", s("ELETTROIMPIANTI SRL")}, {"VIA_SEDE", s("Via Roma")}, {"N_CIV_SEDE", s("1")},
            {"CAP_SEDE", s("20100")}, {"LOC_SEDE", s("Milano")}, {"PROV_SEDE", s("MI")},
            {"PI_PERS", s("01234567890")}});
    {
        auto t = xbase::Table::open(file(root, "Dati/Iva.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODIVA1", s("22")), r.set("VALIVA1", n("22")), r.set("CODIVA2", s("10")), r.set("VALIVA2", n("10"));
        r.set("CODIVA3", s("4")), r.set("VALIVA3", n("4")), r.set("CODIVA4", s("ES")), r.set("VALIVA4", n("0"));
        t->goTop();
        if (t->eof()) t->append(r);
    }
    for (const Cliente& c : clienti)
        append(root, "Dati/ANAGRA.DBF",
               {{"CODICE_AN", xbase::Value(c.codice)}, {"TIPO_AN", s("C")}, {"RAGSOC_AN", s(c.nome)},
                {"VIA_AN", s("Via Verdi")}, {"N_CIV_AN", s("12")}, {"CAP_AN", s("10100")}, {"LOC_AN", s("Torino")},
                {"PROV_AN", s("TO")}, {"PI_AN", s("09876543210")}, {"N_RATE_AN", s("3")},
                {"CADENZA_AN", s("30")}, {"IVA_ART", xbase::Value(false)}, {"IVA", n("22")},
                {"TIPA_AN", s("Ri.Ba. 30/60/90")}, {"ATTIVA", xbase::Value(true)}});
    for (const Articolo& a : kArticoli)
        append(root, "Dati/Magazzi.dbf",
               {{"CODICE", s(a.codice)}, {"DESCRI", s(a.descrizione)}, {"PREZZO_L", n(a.prezzoL)},
                {"PREZZO_A", n(a.prezzoL)}, {"QTA_DISP", n(a.disp)}, {"IVA", s("22")}, {"U_MIS", s("n.")},
                {"MINORD", n("1")}});
    append(root, "Dati/Tipi_MO.Dbf",
           {{"CODICE_MO", s(kManodopera)}, {"DESCRI_MO", s("Manodopera elettricista")}, {"PREZZO_MO", n("30")},
            {"COSTO_MO", n("20")}});
    setService(root, "P_PREV", 101);
    setService(root, "P_COMM", 41);
    setService(root, "P_RICHI", 11);
    setService(root, "P_N_DDT", 2026000021);
    setService(root, "P_N_FATT", 301);
    setService(root, "P_N_NC", 900001);
}

// Every print goes to `pdf` as if the printer dialog had been answered so.
inline void stampanteSu(const QString& pdf) {
    report::PrintSetup ps;
    ps.outputFileName = pdf;
    report::setPrintSetup(ps);
    report::Report::setPrintDialog([](QPrinter&, QWidget*) { return true; });
}

// ---------------------------------------------------------------- the steps

// 1. The quote: a new header for the customer, then its rows, each priced at once.
inline long long preventivo(const Cliente& c) {
    quotes::ArchiviPreventivo ap;
    const quotes::Archivi& a = ap.archivi();
    QObject owner;
    auto* dati = new kit::TNtxDataSource(&owner, QStringLiteral("Dati"));
    auto* tipiMo = new kit::TDbfDataSet(&owner, dati, QStringLiteral("Tipi_MO.Dbf"));
    if (!tipiMo->setOpen(true)) return 0;
    quotes::ClientePreventivo cp;
    cp.codice = c.codice;
    cp.nome = QString::fromUtf8(c.nome);
    const auto numero = quotes::NuovoPreventivo(*a.testata, *a.servizio, cp, kData);
    if (!numero || !quotes::VaiAlPreventivo(*a.testata, *numero)) return 0;
    for (const Voce& v : c.voci) {
        quotes::RigaPreventivo r;
        switch (v.tipo) {
            case quotes::TipoRiga::Materiale:
                if (!a.magazzi->Locate(QStringLiteral("CODICE = ?"), {QString::fromUtf8(v.codice)})) return 0;
                r = quotes::RigaDaArticolo(*a.magazzi);
                break;
            case quotes::TipoRiga::Manodopera:
                if (!tipiMo->Locate(QStringLiteral("CODICE_MO = ?"), {QString::fromUtf8(v.codice)})) return 0;
                r = quotes::RigaDaManodopera(*tipiMo);
                break;
            case quotes::TipoRiga::Extra:
                r = quotes::RigaExtra(QString::fromUtf8(v.codice), QString::fromUtf8(v.descrizione), dec(v.prezzo));
                break;
        }
        r.quantita = dec(v.quantita);
        if (!quotes::AggiungiRigaPrezzata(*a.testata, *a.righe, r)) return 0;
    }
    return *numero;
}

// 2. and 3. Confirmed (the job order), then forwarded (the request).
inline quotes::EsitoElaborazione conferma(long long quote) {
    quotes::ArchiviPreventivo ap;
    if (!ap.preventivo(quote)) return {};
    return quotes::ConfermaPreventivo(ap.archivi(), kData);
}
inline quotes::EsitoElaborazione inoltra(long long quote) {
    quotes::ArchiviPreventivo ap;
    if (!ap.preventivo(quote)) return {};
    return quotes::InoltraPreventivo(ap.archivi(), kData.addDays(7));
}

// 4. The request fulfilled from stock towards a transport document, as the
// fulfilment form does it: claimed, opened (allocation), "Singola
// richiesta", closed (allocation cleared). The claim is waited for while
// another workstation holds the form.
inline purchasing::RisultatoEvasione evadi(long long richiesta, int attesaMs = 0) {
    std::unique_ptr<kit::SingleUserClaim> claim;
    for (int waited = 0;; waited += 20) {
        claim = purchasing::RiservaEvasione();
        if (claim || waited >= attesaMs) break;
        QThread::msleep(20);
    }
    if (!claim) return {};
    purchasing::ArchiviEvasione archivi;
    if (!archivi.tavole().ok()) return {};
    purchasing::ApriEvasione(archivi.tavole());
    const purchasing::RisultatoEvasione r =
        purchasing::EvadiRichiesta(archivi.tavole(), richiesta, purchasing::Destinazione::Ddt);
    purchasing::AzzeraAssegnazione(archivi.tavole());
    return r;
}

// The tables the transport documents and invoices print from, beside the invoice operations' own.
class Archivi {
public:
    Archivi() {
        dati_ = new kit::TNtxDataSource(&owner_, QStringLiteral("Dati"));
        dene = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("DeNe.dbf"));
        ragione = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("RAGIONE.DBF"));
        scadenze = new kit::TDbfDataSet(&owner_, dati_, QStringLiteral("Scadenze.Dbf"));
        ok = dene->setOpen(true) && ragione->setOpen(true) && scadenze->setOpen(true);
        const ::salesdocs::ArchiviFatture& a = tab.archivi();
        ok = ok && a.testate && a.righe && a.anagra && a.servizio && a.testate->lOpen() && a.righe->lOpen() &&
             a.anagra->lOpen() && a.servizio->lOpen();
    }
    const ::salesdocs::ArchiviFatture& a() const { return tab.archivi(); }
    ::salesdocs::ArchivioStampa stampa() const {
        return {a().testate, a().righe, a().anagra, dene, ragione, nullptr};
    }

    ::salesdocs::TabelleFatture tab;
    kit::TDbfDataSet* dene = nullptr;
    kit::TDbfDataSet* ragione = nullptr;
    kit::TDbfDataSet* scadenze = nullptr;
    bool ok = false;

private:
    QObject owner_;
    kit::TNtxDataSource* dati_ = nullptr;
};

// 5. The transport document from every pending row of the customer.
inline ::salesdocs::RisultatoCreazione ddt(const Cliente& c) {
    Archivi ar;
    if (!ar.ok) return {};
    const ::salesdocs::ArchiviFatture& a = ar.a();
    if (::salesdocs::ImpostaSelezioneRighe(*a.righe, c.codice, true) != 0) return {};
    ::salesdocs::NuovoTrasporto d;
    d.tipo = ::salesdocs::TipoDocumento::Ddt;
    d.data = kData;
    d.cliente = c.codice;
    d.ragioneSociale = QString::fromUtf8(c.nome);
    d.trasporto.porto = QStringLiteral("Franco");
    d.trasporto.causale = QStringLiteral("Vendita");
    d.trasporto.aspetto = QStringLiteral("Scatole");
    d.trasporto.colli = QStringLiteral("2");
    return ::salesdocs::GeneraDocumento(*a.servizio, *a.testate, *a.righe, d);
}

// 6. Its real print.
inline ::salesdocs::EsitoStampa stampaDdt(uint32_t testata) {
    Archivi ar;
    if (!ar.ok || !ar.a().testate->GoTo(testata)) return {};
    return ::salesdocs::StampaDocumento(ar.stampa(), {});
}

// 7. The deferred invoice of every row of the customer to invoice.
inline ::salesdocs::RisultatoFattura fattura(const Cliente& c) {
    Archivi ar;
    if (!ar.ok) return {};
    return ::salesdocs::GeneraFatturaDifferita(ar.a(), {c.codice, kData, {}, {}});
}

// 8. Its first real print, which totals it and makes its instalments.
inline ::salesdocs::EsitoFattura stampaFattura(uint32_t testata) {
    Archivi ar;
    const auto codici = masterdata::LoadCodiciIva();
    if (!ar.ok || !codici || !ar.a().testate->GoTo(testata)) return {};
    return ::salesdocs::StampaFattura(ar.stampa(), {}, *ar.scadenze, *codici, false);
}

// 9. The next `quante` instalments not yet collected (all of them when
// below 0) collected in full on their due date, as the schedule's grid
// stores a typed amount, each followed by the invoice's collected and
// outstanding amounts as the schedule writes them after each edit. The
// invoice's collected sum.
inline std::optional<Decimal> incassa(uint32_t testata, long long numeroFattura, int quante = -1) {
    Archivi ar;
    if (!ar.ok || !ar.a().testate->GoTo(testata)) return {};
    kit::TDbfDataSet& sc = *ar.scadenze;
    sc.Refresh();
    std::vector<uint32_t> rate;
    for (sc.GoTop(); !sc.Eof(); sc.Skip())
        if (sc.Num(QStringLiteral("N_FATT_RA")) == Decimal(numeroFattura) && sc.Num(QStringLiteral("INCASSO_RA")).isZero())
            rate.push_back(sc.RecNo());
    if (rate.empty()) return {};
    if (quante >= 0 && rate.size() > static_cast<size_t>(quante)) rate.resize(static_cast<size_t>(quante));
    for (uint32_t r : rate) {
        if (!sc.GoTo(r) || !sc.Lock()) return {};
        const QDate dovuta = sc.Date(QStringLiteral("DATA_RATA"));
        sc.Put(QStringLiteral("INCASSO_RA"), QVariant::fromValue(sc.Num(QStringLiteral("IMPORTO_RA"))));
        sc.Put(QStringLiteral("DATA_INCAS"), dovuta);
        sc.Unlock();
        if (!::salesdocs::AggiornaPagamenti(*ar.a().testate, sc)) return {};
    }
    return ::salesdocs::IncassatoFattura(sc, numeroFattura);
}

// ---------------------------------------------------------------- what the tables hold

// Every table of the installation (its .dbf files, by path from the top) as bytes.
using Fotografia = std::map<QString, QByteArray>;
inline Fotografia fotografia(const QString& root) {
    Fotografia out;
    QDirIterator it(root, {QStringLiteral("*.dbf"), QStringLiteral("*.DBF"), QStringLiteral("*.Dbf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) out[QDir(root).relativeFilePath(f)] = file.readAll();
    }
    return out;
}
// The tables whose bytes differ, or that came or went.
inline std::set<QString> cambiate(const Fotografia& prima, const Fotografia& dopo) {
    std::set<QString> out;
    for (const auto& [k, v] : dopo) {
        auto it = prima.find(k);
        if (it == prima.end() || it->second != v) out.insert(k);
    }
    for (const auto& [k, v] : prima)
        if (!dopo.count(k)) out.insert(k);
    return out;
}

// The live records of a table, each as its fields' trimmed texts and numbers.
struct Riga {
    uint32_t recno = 0;
    xbase::Table* t = nullptr;
    std::string text(const char* f) const { return std::string(xbase::trimRight(t->get(f).text())); }
    Decimal num(const char* f) const { return t->get(f).number(); }
    long long ll(const char* f) const { return t->get(f).number().toLongLong(); }
    bool logical(const char* f) const { return t->get(f).logical(); }
    QDate date(const char* f) const { return kit::toQDate(t->get(f).date()); }
};
template <class F>
void perOgniRiga(const QString& root, const char* table, F&& f) {
    auto t = xbase::Table::open(file(root, table), {true, true});
    const uint32_t count = t->recordCount();
    for (uint32_t i = 1; i <= count; ++i) {
        t->goTo(i);
        if (t->deleted()) continue;
        f(Riga{i, t.get()});
    }
}
inline int righe(const QString& root, const char* table) {
    int n = 0;
    perOgniRiga(root, table, [&](const Riga&) { ++n; });
    return n;
}
inline long long contatore(const QString& root, const char* field) {
    long long v = 0;
    perOgniRiga(root, "Dati/Servizio.dbf", [&](const Riga& r) { v = r.ll(field); });
    return v;
}
inline Decimal articolo(const QString& root, const char* code, const char* field) {
    Decimal v;
    perOgniRiga(root, "Dati/Magazzi.dbf", [&](const Riga& r) {
        if (r.text("CODICE") == code) v = r.num(field);
    });
    return v;
}

// The text of a PDF, as pdftotext reads it.
inline QString testoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace road
