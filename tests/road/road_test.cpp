// The whole road of a job through the real operations: a quote with
// material, labour and extra rows, confirmed and forwarded, its request
// fulfilled, the goods delivered with a transport document, the deferred
// invoice, its instalments and their collection; every table each step
// writes checked, and the others left alone. Then two workstations walking
// the same road at once for two customers buying the same articles.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <set>

#include "fixture.h"
#include "worker.h"

namespace road {
namespace {

using Tabelle = std::set<QString>;

// These paths must match, letter for letter, the keys fotografia makes with relativeFilePath:
// passo compares the two sets as plain strings. The mixed endings .dbf, .Dbf and .DBF are
// therefore part of the value, and changing the case of one makes every step that names it fail.
const QString kServizio = QStringLiteral("Dati/Servizio.dbf");
const QString kElenPrev = QStringLiteral("Preven/ElenPrev.dbf");
const QString kRigPrev = QStringLiteral("Preven/RigPrev.dbf");
const QString kElenComm = QStringLiteral("Commesse/ElenComm.Dbf");
const QString kRicmat = QStringLiteral("Dati/RICMAT.DBF");
const QString kMagazzi = QStringLiteral("Dati/Magazzi.dbf");
const QString kMovime = QStringLiteral("Dati/MOVIME.DBF");
const QString kRigheDdt = QStringLiteral("Ddt/RigheDdt.dbf");
const QString kDdtdli = QStringLiteral("Ddt/Ddtdli.dbf");
const QString kScadenze = QStringLiteral("Dati/Scadenze.Dbf");

// For failure messages only. The set keeps the names sorted, so the changed and expected lists can
// be compared by eye; an empty set gives an empty text.
std::string elenco(const Tabelle& t) {
    std::string s;
    for (const QString& x : t) s += x.toStdString() + " ";
    return s;
}

// Each test gets a new instance, hence a new temporary directory with its own tables and counters.
// Within a test the steps build on each other, and every check reads the tables from disk again
// instead of trusting what a step returned.
class Strada : public Installazione {
protected:
    // Runs a step and checks that exactly `attese` changed.
    template <class F>
    auto passo(const Tabelle& attese, F&& f) {
        // The first picture has to be taken before the step runs and the second after it has
        // returned, when the tables the step opened for itself are closed again. Tables are
        // compared by their bytes: one rewritten with identical content does not count as changed,
        // while one that appears or disappears does.
        const Fotografia prima = fotografia(root);
        auto r = f();
        const Tabelle fatte = cambiate(prima, fotografia(root));
        // EXPECT and not ASSERT: a fatal assertion needs a function returning void, and the caller
        // still wants the step's result to go on with. The test continues after a mismatch.
        EXPECT_EQ(fatte, attese) << "changed: " << elenco(fatte) << " expected: " << elenco(attese);
        return r;
    }
    // These three read the article's stock afresh at each call: available, reserved and allocated
    // quantity. An unknown code gives a default Decimal, not an error.
    Decimal disp(const char* code) { return articolo(root, code, "QTA_DISP"); }
    Decimal preno(const char* code) { return articolo(root, code, "QTA_PRENO"); }
    Decimal asseg(const char* code) { return articolo(root, code, "QTA_ASSEG"); }
};

// The customer's rows of the document table that are no header's: code, quantity, price, amount, flags.
struct Pendente {
    std::string codice;
    Decimal qta, prezzo, importo;
    // The document and invoice numbers stay 0 until the row is put on one; the job order number is
    // there from the start.
    long long commessa, nDoc, nFatt;
    // A labour or extra row can be invoiced at once, so fatturare is true when it is created. A
    // goods row starts with false and turns true when a transport document takes it.
    bool mo, ex, fatturare;
    // The row numbers are texts padded to three digits, such as "001", and are compared as such.
    std::string tipoDoc, rigaDoc, rigaFatt;
};
// Rows come in record order and are not filtered by state: those already delivered or invoiced are
// returned too. That is why the first customer has 2 rows after forwarding, then 4 from the
// fulfilment to the invoice.
std::vector<Pendente> pendenti(const QString& root, long long cliente) {
    std::vector<Pendente> out;
    perOgniRiga(root, "Ddt/RigheDdt.dbf", [&](const Riga& r) {
        if (r.ll("CODICE_DE") != cliente) return;
        out.push_back({r.text("CODICE_DOC"), r.num("QTA_DOC"), r.num("PREZZO_DOC"), r.num("IMPORTO_DO"),
                       r.ll("N_COMMESSA"), r.ll("N_DOC"), r.ll("N_FATT"), r.logical("FLAG_MO"), r.logical("FLAG_EX"),
                       r.logical("FATTURARE"), r.text("TIPO_DOC"), r.text("N_RIGADOC"), r.text("N_RIGAFATT")});
    });
    return out;
}
// Gives the first row with that code; one customer's codes are all different here. The pointer
// leads into the vector passed in, so that must be a named variable that outlives it. A missing
// code records a failure and gives null without ending the test, so callers assert on the pointer
// before using it.
const Pendente* trova(const std::vector<Pendente>& p, const char* code) {
    for (const Pendente& x : p)
        if (x.codice == code) return &x;
    ADD_FAILURE() << "no row " << code;
    return nullptr;
}

// The expected numbers all follow from datiDiPartenza and primoCliente: a change to a price, a
// quantity or a starting counter there has to be carried through here. ASSERT is used where the
// later steps need the value, EXPECT where the road can go on.
TEST_F(Strada, OneCustomerFromTheQuoteToTheCollectedInvoice) {
    const Cliente c = primoCliente();

    // --- the quote
    const long long q = passo({kServizio, kElenPrev, kRigPrev}, [&] { return preventivo(c); });
    // The step takes the number the counter holds and leaves the next one there: 101 is used, 102
    // remains. A step that fails returns 0.
    ASSERT_EQ(q, 101);
    EXPECT_EQ(contatore(root, "P_PREV"), 102);
    // The checks inside perOgniRiga run once per live record, so an empty table would pass them
    // all. Counting the records closes that gap.
    int header = 0;
    perOgniRiga(root, "Preven/ElenPrev.dbf", [&](const Riga& r) {
        ++header;
        EXPECT_EQ(r.ll("N_PREV"), 101);
        EXPECT_EQ(r.ll("CODCLI"), 7);
        EXPECT_EQ(r.text("CLIENTE"), "Rossi Impianti Srl");
        EXPECT_EQ(r.num("IMPORTO_MA"), dec("255"));  // 10 x 1.50 + 3 x 80
        EXPECT_EQ(r.num("IMPORTO_MO"), dec("120"));  // 4 h x 30
        EXPECT_EQ(r.num("IMPORTO_EX"), dec("50"));
        EXPECT_FALSE(r.logical("CONFERMATO"));
    });
    EXPECT_EQ(header, 1);
    std::vector<std::string> righeQuote;
    perOgniRiga(root, "Preven/RigPrev.dbf", [&](const Riga& r) {
        EXPECT_EQ(r.ll("NUMERO_PRE"), 101);
        // Each row becomes one text of number, code, amount and kind, so a single comparison
        // covers content, order and row count. For the second row, 3 x 80 gives "002 INT-MT16
        // 240.00", with no suffix because it is material.
        righeQuote.push_back(r.text("N_RIGA_PRE") + " " + r.text("ARTINT_PRE") + " " + r.num("IMPORTO").toString(2) +
                             (r.logical("FLAG_MO") ? " MO" : "") + (r.logical("FLAG_EX") ? " EX" : ""));
    });
    EXPECT_EQ(righeQuote, (std::vector<std::string>{"001 CAVO-FG7 15.00", "002 INT-MT16 240.00",
                                                    "003 MO-ELETT 120.00 MO", "004 TRASPORTO 50.00 EX"}));

    // --- confirmed: the job order under its number
    const quotes::EsitoElaborazione conf = passo({kServizio, kElenPrev, kElenComm}, [&] { return conferma(q); });
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf.numero, 41);
    EXPECT_EQ(contatore(root, "P_COMM"), 42);
    // Checked before the loop below, whose expectations would say nothing about an empty table.
    EXPECT_EQ(righe(root, "Commesse/ElenComm.Dbf"), 1);
    perOgniRiga(root, "Commesse/ElenComm.Dbf", [&](const Riga& r) {
        EXPECT_EQ(r.ll("NUMERO_CO"), 41);
        EXPECT_EQ(r.text("CLIENTE_CO"), "Rossi Impianti Srl");
        EXPECT_EQ(r.num("IMP_MAT_PR"), dec("255"));
        EXPECT_EQ(r.num("IMP_MO_PR"), dec("120"));
        // The hours planned are the quantity of the quote's labour row, 4, not its amount.
        EXPECT_EQ(r.num("ORE_PR"), dec("4"));
    });
    perOgniRiga(root, "Preven/ElenPrev.dbf", [&](const Riga& r) {
        EXPECT_TRUE(r.logical("CONFERMATO"));
        // The quote keeps the number of the job order made from it, and is not marked as forwarded
        // until the next step.
        EXPECT_EQ(r.ll("N_COMM"), 41);
        EXPECT_FALSE(r.logical("INOLTRATO"));
    });

    // --- forwarded: the request reserving stock, labour and extra pending to invoice
    const quotes::EsitoElaborazione inol =
        passo({kServizio, kElenPrev, kRicmat, kMagazzi, kRigheDdt}, [&] { return inoltra(q); });
    ASSERT_TRUE(inol);
    EXPECT_EQ(inol.numero, 11);
    // The quote's four rows are split: the two materials go to the request, labour and extra go
    // straight to the document table.
    EXPECT_EQ(inol.righeRichiesta, 2);
    EXPECT_EQ(inol.righePendenti, 2);
    EXPECT_EQ(contatore(root, "P_RICHI"), 12);
    // Still 42: forwarding a quote already confirmed uses its job order 41 and takes no second
    // number.
    EXPECT_EQ(contatore(root, "P_COMM"), 42);
    // Forwarding only reserves. The reserved quantity rises to 10 and 3 while the available one
    // stays at 100 and 20; that falls at the fulfilment.
    EXPECT_EQ(preno("CAVO-FG7"), dec("10"));
    EXPECT_EQ(preno("INT-MT16"), dec("3"));
    EXPECT_EQ(disp("CAVO-FG7"), dec("100"));
    EXPECT_EQ(disp("INT-MT16"), dec("20"));
    std::vector<std::string> richiesta;
    perOgniRiga(root, "Dati/RICMAT.DBF", [&](const Riga& r) {
        EXPECT_EQ(r.ll("NUMERO_RI"), 11);
        EXPECT_EQ(r.ll("CLIENTE_CO"), 7);
        EXPECT_EQ(r.ll("N_COMM_RI"), 41);
        EXPECT_EQ(r.num("QTA_EVASA"), dec("0"));
        richiesta.push_back(r.text("N_RIGA_RI") + " " + r.text("CODICE_RI") + " " + r.num("QTA_RICHI").toString(0));
    });
    EXPECT_EQ(richiesta, (std::vector<std::string>{"001 CAVO-FG7 10", "002 INT-MT16 3"}));
    {
        const auto p = pendenti(root, 7);
        // Only labour and extra so far: the goods get their rows here when the request is
        // fulfilled.
        ASSERT_EQ(p.size(), 2u);
        const Pendente* mo = trova(p, "MO-ELETT");
        const Pendente* ex = trova(p, "TRASPORTO");
        ASSERT_TRUE(mo && ex);
        EXPECT_TRUE(mo->mo);
        EXPECT_EQ(mo->importo, dec("120"));
        EXPECT_TRUE(ex->ex);
        EXPECT_EQ(ex->importo, dec("50"));
        for (const Pendente& x : p) {
            EXPECT_TRUE(x.fatturare);
            EXPECT_EQ(x.commessa, 41);
            EXPECT_EQ(x.nDoc, 0);
            EXPECT_EQ(x.nFatt, 0);
        }
    }
    perOgniRiga(root, "Preven/ElenPrev.dbf", [&](const Riga& r) {
        EXPECT_TRUE(r.logical("INOLTRATO"));
        EXPECT_EQ(r.ll("N_RICHI"), 11);
    });

    // --- fulfilled from stock towards a transport document
    const purchasing::RisultatoEvasione ev =
        passo({kRicmat, kMagazzi, kMovime, kRigheDdt}, [&] { return evadi(11); });
    ASSERT_TRUE(ev);
    // Counts request rows, not pieces: 2 rows, although 13 pieces leave the stock.
    EXPECT_EQ(ev.evase, 2);
    // 100 - 10 and 20 - 3. The reservation of the same quantities is released in the same step, as
    // the next loop checks.
    EXPECT_EQ(disp("CAVO-FG7"), dec("90"));
    EXPECT_EQ(disp("INT-MT16"), dec("17"));
    for (const char* a : {"CAVO-FG7", "INT-MT16"}) {
        EXPECT_EQ(preno(a), dec("0")) << a;
        EXPECT_EQ(asseg(a), dec("0")) << a;  // the closing cleared the allocation
    }
    std::vector<std::string> movimenti;
    perOgniRiga(root, "Dati/MOVIME.DBF", [&](const Riga& r) {
        EXPECT_EQ(r.text("TIPO_MOV"), "V");
        EXPECT_EQ(r.text("STATO"), "SF");
        EXPECT_EQ(r.ll("N_RICH_SC"), 11);
        movimenti.push_back(r.text("CODICE_SC") + " " + r.num("QTA_SC").toString(0));
    });
    // One movement for each request row, in the order of the request, with the whole quantity.
    EXPECT_EQ(movimenti, (std::vector<std::string>{"CAVO-FG7 10", "INT-MT16 3"}));
    perOgniRiga(root, "Dati/RICMAT.DBF", [&](const Riga& r) {
        EXPECT_EQ(r.num("QTA_EVASA"), r.num("QTA_RICHI"));
        // The quantity set for fulfilment on the request is back to zero as well, so no trace of
        // this run is left for the next one.
        EXPECT_EQ(r.num("QTA_EVADIB"), dec("0"));
    });
    {
        const auto p = pendenti(root, 7);
        // The two goods rows have joined the labour and extra rows made by the forwarding.
        ASSERT_EQ(p.size(), 4u);
        const Pendente* cavo = trova(p, "CAVO-FG7");
        const Pendente* inter = trova(p, "INT-MT16");
        ASSERT_TRUE(cavo && inter);
        EXPECT_EQ(cavo->qta, dec("10"));
        EXPECT_EQ(cavo->importo, dec("15"));
        EXPECT_EQ(inter->qta, dec("3"));
        EXPECT_EQ(inter->prezzo, dec("80"));
        EXPECT_EQ(inter->importo, dec("240"));
        for (const Pendente* x : {cavo, inter}) {
            EXPECT_FALSE(x->fatturare);  // to be delivered first
            EXPECT_EQ(x->commessa, 41);
            EXPECT_EQ(x->nDoc, 0);
        }
    }

    // --- the transport document from the pending rows, and its print
    const ::salesdocs::RisultatoCreazione d = passo({kServizio, kDdtdli, kRigheDdt}, [&] { return ddt(c); });
    ASSERT_TRUE(d);
    EXPECT_EQ(d.numero, 2026000021);
    // Only the two goods rows are stamped with the document; labour and extra stay off it.
    EXPECT_EQ(d.timbrate, 2);
    EXPECT_EQ(d.commessa, 41);
    EXPECT_EQ(contatore(root, "P_N_DDT"), 2026000022);
    {
        const auto p = pendenti(root, 7);
        ASSERT_EQ(p.size(), 4u);
        for (const char* a : {"CAVO-FG7", "INT-MT16"}) {
            const Pendente* x = trova(p, a);
            ASSERT_TRUE(x);
            EXPECT_EQ(x->nDoc, 2026000021) << a;
            EXPECT_EQ(x->tipoDoc, "DDT") << a;
            EXPECT_TRUE(x->fatturare) << a;  // delivered: now to invoice
        }
        EXPECT_EQ(trova(p, "CAVO-FG7")->rigaDoc, "001");
        EXPECT_EQ(trova(p, "INT-MT16")->rigaDoc, "002");
        // The labour row belongs to the same customer and job but keeps 0: it will reach the
        // invoice without a transport document.
        EXPECT_EQ(trova(p, "MO-ELETT")->nDoc, 0);
    }
    int ddtHeaders = 0;
    perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) {
        ++ddtHeaders;
        EXPECT_EQ(r.ll("N_DOC"), 2026000021);
        EXPECT_EQ(r.text("TIPO_DOC"), "DDT");
        EXPECT_EQ(r.ll("COD_DEST"), 7);
        EXPECT_EQ(r.date("DATA_DOC"), kData);
        // Creating the document does not mark it as printed; the real print below does.
        EXPECT_FALSE(r.logical("STAMP_DDT"));
    });
    EXPECT_EQ(ddtHeaders, 1);

    const QString pdfDdt = root + QStringLiteral("/ddt.pdf");
    // The output file is a global setting that stays until it is set again or TearDown clears it.
    // It is therefore set before each print, or the invoice would go to the transport document's
    // file.
    stampanteSu(pdfDdt);
    // The step finds its header by the record number the creation returned, not by the document
    // number. Marking it as printed is the only change a print makes here.
    const ::salesdocs::EsitoStampa sd = passo({kDdtdli}, [&] { return stampaDdt(d.testata); });
    EXPECT_TRUE(sd.stampato);
    perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) { EXPECT_TRUE(r.logical("STAMP_DDT")); });
    // This runs the pdftotext program, which must be installed: without it the text is empty and
    // every search below fails.
    const QString testoDdt = testoPdf(pdfDdt);
    for (const char* want : {"Rossi Impianti Srl", "2026000021", "14/12/2026", "CAVO-FG7", "Cavo FG7OR 3x2,5",
                             "10,00", "INT-MT16", "Interruttore magnetotermico 16A", "3,00", "ELETTROIMPIANTI SRL"})
        EXPECT_TRUE(testoDdt.contains(QString::fromUtf8(want))) << want << "\n" << testoDdt.toStdString();
    EXPECT_FALSE(testoDdt.contains(QStringLiteral("MO-ELETT")));  // labour is not delivered

    // --- the deferred invoice from the delivered rows and the job's labour and extra
    const ::salesdocs::RisultatoFattura f = passo({kServizio, kDdtdli, kRigheDdt}, [&] { return fattura(c); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f.numero, 301);
    // Four rows: the two goods rows released by the delivery, plus labour and extra, which could
    // be invoiced since the forwarding.
    EXPECT_EQ(f.righe, 4);
    EXPECT_EQ(contatore(root, "P_N_FATT"), 302);
    // An invoice uses its own counter only; the other two are unchanged.
    EXPECT_EQ(contatore(root, "P_N_NC"), 900001);
    EXPECT_EQ(contatore(root, "P_N_DDT"), 2026000022);
    {
        const auto p = pendenti(root, 7);
        ASSERT_EQ(p.size(), 4u);
        std::set<std::string> numeri;
        for (const Pendente& x : p) {
            EXPECT_EQ(x.nFatt, 301) << x.codice;
            numeri.insert(x.rigaFatt);
        }
        // A set, because it matters that the four rows carry four different numbers from 001 to
        // 004, not which row has which.
        EXPECT_EQ(numeri, (std::set<std::string>{"001", "002", "003", "004"}));
    }
    Decimal totale;
    perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) {
        // Transport documents and invoices share this table, so the delivery's header has to be
        // passed over.
        if (r.ll("N_FATT") != 301) return;
        EXPECT_EQ(r.text("TIPO_FATT"), "DIF");
        EXPECT_EQ(r.ll("COD_DEST"), 7);
        EXPECT_EQ(r.num("IMPONI_TOT"), dec("425"));  // 255 + 120 + 50
        // 22 % of 425 is 93.50, which makes 518.50 with the taxable amount.
        EXPECT_EQ(r.num("IMPOSTA"), dec("93.5"));
        totale = r.num("IMPONI_TOT") + r.num("IMPOSTA");
        EXPECT_FALSE(r.logical("STAMP_FATT"));
    });
    // Also proves that the invoice's header was found: otherwise the total would have kept its
    // default value.
    EXPECT_EQ(totale, dec("518.5"));
    EXPECT_EQ(righe(root, "Ddt/Ddtdli.dbf"), 2);
    // Generating the invoice makes no instalments; its first real print does.
    EXPECT_EQ(righe(root, "Dati/Scadenze.Dbf"), 0);

    // --- printed for real: totalled again, its instalments made
    const QString pdfFattura = root + QStringLiteral("/fattura.pdf");
    stampanteSu(pdfFattura);
    const ::salesdocs::EsitoFattura sf = passo({kDdtdli, kScadenze}, [&] { return stampaFattura(f.testata); });
    EXPECT_TRUE(sf.stampato);
    EXPECT_TRUE(sf.totali);
    EXPECT_TRUE(sf.scadenze);
    std::vector<std::string> rate;
    Decimal somma;
    perOgniRiga(root, "Dati/Scadenze.Dbf", [&](const Riga& r) {
        EXPECT_EQ(r.ll("N_FATT_RA"), 301);
        somma = somma + r.num("IMPORTO_RA");
        // The conditional covers the whole sum after the colon: a row with instalment number 0
        // becomes just "?", which matches none of the expected texts.
        rate.push_back(r.ll("N_RATA") == 0 ? "?" : std::to_string(r.ll("N_RATA")) + " " +
                                                       r.date("DATA_RATA").toString(Qt::ISODate).toStdString() + " " +
                                                       r.num("IMPORTO_RA").toString(2));
    });
    // 518.50 / 3 is 172.833..., so two instalments are 172.83 and the last takes what is left:
    // 518.50 - 345.66 = 172.84. The due dates are the ends of the three months after the
    // invoice's.
    EXPECT_EQ(rate, (std::vector<std::string>{"1 2027-01-31 172.83", "2 2027-02-28 172.83", "3 2027-03-31 172.84"}));
    EXPECT_EQ(somma, totale);
    perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) {
        if (r.ll("N_FATT") != 301) return;
        EXPECT_TRUE(r.logical("STAMP_FATT"));
        // The print works the totals out again, and they must come to what the generation had
        // stored.
        EXPECT_EQ(r.num("IMPONI_TOT") + r.num("IMPOSTA"), totale);
    });
    const QString testoFattura = testoPdf(pdfFattura);
    // The instalments it made are those printed.
    for (const char* want : {"Rossi Impianti Srl", "301", "14/12/2026", "CAVO-FG7", "INT-MT16", "MO-ELETT",
                             "TRASPORTO", "425,00", "93,50", "518,50", "Scadenze", "31/01/2027", "28/02/2027",
                             "31/03/2027", "172,83", "172,84"})
        EXPECT_TRUE(testoFattura.contains(QString::fromUtf8(want))) << want << "\n" << testoFattura.toStdString();

    // --- the first instalment collected: the invoice is collected in part (blue)
    const auto prima = passo({kDdtdli, kScadenze}, [&] { return incassa(f.testata, 301, 1); });
    // The result is empty when no instalment is open or a record can't be locked, so it is checked
    // before it is read.
    ASSERT_TRUE(prima);
    EXPECT_EQ(*prima, dec("172.83"));
    perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) {
        if (r.ll("N_FATT") != 301) return;
        EXPECT_EQ(r.num("INCASSATO"), dec("172.83"));
        // 518.50 - 172.83. Both amounts are stored on the invoice's header, rewritten after each
        // instalment collected.
        EXPECT_EQ(r.num("INCASSARE"), dec("345.67"));
        EXPECT_EQ(::salesdocs::StatoDiIncasso(r.num("INCASSATO"), totale), ::salesdocs::StatoIncasso::Parte);
    });

    // --- the others collected: the invoice is collected in full (green)
    const auto incassato = passo({kDdtdli, kScadenze}, [&] { return incassa(f.testata, 301); });
    ASSERT_TRUE(incassato);
    // With no count given, all instalments still open are collected, here the last two. The result
    // is the invoice's whole collected sum, the first instalment included: 172.83 + 172.83 +
    // 172.84.
    EXPECT_EQ(*incassato, totale);
    perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) {
        if (r.ll("N_FATT") != 301) return;
        EXPECT_EQ(r.num("INCASSATO"), totale);
        EXPECT_EQ(r.num("INCASSARE"), dec("0"));
        EXPECT_EQ(::salesdocs::StatoDiIncasso(r.num("INCASSATO"), r.num("IMPONI_TOT") + r.num("IMPOSTA")),
                  ::salesdocs::StatoIncasso::Tutto);
    });
    perOgniRiga(root, "Dati/Scadenze.Dbf", [&](const Riga& r) {
        EXPECT_EQ(r.num("INCASSO_RA"), r.num("IMPORTO_RA"));
        // The step collects each instalment on its due date, so the two dates are equal.
        EXPECT_EQ(r.date("DATA_INCAS"), r.date("DATA_RATA"));
    });

    // Nothing of the road touched the stock again after the fulfilment.
    EXPECT_EQ(disp("CAVO-FG7"), dec("90"));
    EXPECT_EQ(disp("INT-MT16"), dec("17"));
    EXPECT_EQ(righe(root, "Dati/MOVIME.DBF"), 2);
    // Every change of several records was completed: no intent left behind.
    const QStringList intenti =
        QDir(root + QStringLiteral("/Dati")).entryList({QStringLiteral("*.int")}, QDir::Files) +
        QDir(root + QStringLiteral("/Ddt")).entryList({QStringLiteral("*.int")}, QDir::Files);
    EXPECT_TRUE(intenti.isEmpty()) << intenti.join(QLatin1Char(' ')).toStdString();

    // The only box of the whole road: the instalments announced.
    ASSERT_EQ(boxes_.texts().size(), 1) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    // The text is indexed only after the count is asserted. Just its beginning is compared, so the
    // rest of the message may vary.
    EXPECT_TRUE(boxes_.texts()[0].startsWith(QStringLiteral("La fattura è stata inserita nello scadenzario")));
}

// ---------------------------------------------------------------- two workstations at once

struct Atteso {
    // What one customer's road must leave: pieces of the two articles taken from stock, and the
    // invoice total with VAT. The position in the list ties it to a workstation: entry 0 to number
    // 1, entry 1 to number 2.
    Cliente cliente;
    Decimal cavo, interruttori, totale;
};

TEST_F(Strada, TwoWorkstationsWalkingTheRoadAtOnceLeaveStockMovementsAndNumbersExact) {
    const std::vector<Atteso> attesi{{primoCliente(), dec("10"), dec("3"), dec("518.5")},
                                     {secondoCliente(), dec("20"), dec("5"), dec("634.4")}};  // 520 + 22 %
    std::vector<std::unique_ptr<QProcess>> ws;
    // Both are started before either is waited for; waiting inside this loop would run the roads
    // one after the other and test nothing concurrent.
    for (int i = 1; i <= 2; ++i) ws.push_back(avvia(root, i, 2));
    std::vector<Esito> esiti;
    for (auto& p : ws) {
        // At most four minutes for each. If the assertion ends the test, destroying the QProcess
        // objects kills the processes still running.
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        // Results are gathered in starting order, not in the order of finishing, so esiti[i]
        // belongs to attesi[i].
        esiti.push_back(leggi(out));
        EXPECT_EQ(esiti.back().passo, 0) << out.toStdString();
        EXPECT_EQ(p->exitCode(), 0);
    }
    // The checks below compare the two roads with each other; if one did not finish they would
    // only bury the real cause.
    if (HasFailure()) return;

    // Every number claimed once, none skipped: the two roads took the next two of each counter.
    auto coppia = [&](long long Esito::*m) {
        // Which workstation gets which number depends on timing, so the pair is compared as a set.
        // Had both claimed the same number, the set would hold one element and differ from the
        // expected two.
        std::set<long long> s{esiti[0].*m, esiti[1].*m};
        return s;
    };
    EXPECT_EQ(coppia(&Esito::preventivo), (std::set<long long>{101, 102}));
    EXPECT_EQ(coppia(&Esito::commessa), (std::set<long long>{41, 42}));
    EXPECT_EQ(coppia(&Esito::richiesta), (std::set<long long>{11, 12}));
    EXPECT_EQ(coppia(&Esito::ddt), (std::set<long long>{2026000021, 2026000022}));
    EXPECT_EQ(coppia(&Esito::fattura), (std::set<long long>{301, 302}));
    // Each counter has moved on by exactly two from its start, as 101 to 103 here; the one for
    // P_N_NC is not used on this road.
    EXPECT_EQ(contatore(root, "P_PREV"), 103);
    EXPECT_EQ(contatore(root, "P_COMM"), 43);
    EXPECT_EQ(contatore(root, "P_RICHI"), 13);
    EXPECT_EQ(contatore(root, "P_N_DDT"), 2026000023);
    EXPECT_EQ(contatore(root, "P_N_FATT"), 303);
    EXPECT_EQ(contatore(root, "P_N_NC"), 900001);
    EXPECT_EQ(righe(root, "Preven/ElenPrev.dbf"), 2);
    EXPECT_EQ(righe(root, "Commesse/ElenComm.Dbf"), 2);
    EXPECT_EQ(righe(root, "Ddt/Ddtdli.dbf"), 4);  // two transport documents, two invoices

    // Stock: the start less both fulfilments, nothing left reserved or allocated.
    EXPECT_EQ(articolo(root, "CAVO-FG7", "QTA_DISP"), dec("70"));
    // 20 - 3 - 5. If one workstation had overwritten the other's change, the result would be 17 or
    // 15.
    EXPECT_EQ(articolo(root, "INT-MT16", "QTA_DISP"), dec("12"));
    for (const char* a : {"CAVO-FG7", "INT-MT16"})
        for (const char* f : {"QTA_PRENO", "QTA_ASSEG"}) EXPECT_EQ(articolo(root, a, f), dec("0")) << a << " " << f;

    // One movement per fulfilled request row, and every row fulfilled once.
    std::multiset<std::string> movimenti, righeRichiesta;
    perOgniRiga(root, "Dati/MOVIME.DBF", [&](const Riga& r) {
        EXPECT_EQ(r.text("STATO"), "SF");
        // The key is request, article and quantity, such as "11 CAVO-FG7 10". A multiset ignores
        // the order in which the two roads wrote, yet keeps duplicates, so a row moved twice would
        // show.
        movimenti.insert(std::to_string(r.ll("N_RICH_SC")) + " " + r.text("CODICE_SC") + " " + r.num("QTA_SC").toString(0));
    });
    perOgniRiga(root, "Dati/RICMAT.DBF", [&](const Riga& r) {
        EXPECT_EQ(r.num("QTA_EVASA"), r.num("QTA_RICHI"));
        righeRichiesta.insert(std::to_string(r.ll("NUMERO_RI")) + " " + r.text("CODICE_RI") + " " +
                              r.num("QTA_RICHI").toString(0));
    });
    EXPECT_EQ(movimenti, righeRichiesta);
    // Two requests of two rows. It also rules out that the comparison above passed on two empty
    // tables.
    EXPECT_EQ(movimenti.size(), 4u);

    for (size_t i = 0; i < attesi.size(); ++i) {
        const Atteso& x = attesi[i];
        const Esito& e = esiti[i];
        // Adds the customer's name to every failure in this round of the loop.
        SCOPED_TRACE(x.cliente.nome);
        EXPECT_EQ(e.evase, 2);
        // The request number comes from the workstation's own report, so this also shows that each
        // request carries its own customer's quantities and not the other's.
        EXPECT_EQ(movimenti.count(std::to_string(e.richiesta) + " CAVO-FG7 " + x.cavo.toString(0)), 1u);
        EXPECT_EQ(movimenti.count(std::to_string(e.richiesta) + " INT-MT16 " + x.interruttori.toString(0)), 1u);
        perOgniRiga(root, "Dati/RICMAT.DBF", [&](const Riga& r) {
            if (r.ll("NUMERO_RI") == e.richiesta) { EXPECT_EQ(r.ll("CLIENTE_CO"), x.cliente.codice); }
        });
        perOgniRiga(root, "Commesse/ElenComm.Dbf", [&](const Riga& r) {
            if (r.ll("NUMERO_CO") == e.commessa) { EXPECT_EQ(r.text("CLIENTE_CO"), x.cliente.nome); }
        });
        // The customer's four rows: delivered goods on its own DDT, all on its own invoice.
        const auto p = pendenti(root, x.cliente.codice);
        ASSERT_EQ(p.size(), 4u);
        for (const Pendente& r : p) {
            EXPECT_EQ(r.nFatt, e.fattura) << r.codice;
            EXPECT_EQ(r.commessa, e.commessa) << r.codice;
            // Read as (mo or ex) ? 0 : ddt: labour and extra rows are on no transport document,
            // goods rows on the one this workstation made.
            EXPECT_EQ(r.nDoc, r.mo || r.ex ? 0 : e.ddt) << r.codice;
        }
        // The invoice, totalled, its instalments adding up to it, all collected.
        Decimal somma;
        int rate = 0;
        perOgniRiga(root, "Dati/Scadenze.Dbf", [&](const Riga& r) {
            if (r.ll("N_FATT_RA") != e.fattura) return;
            ++rate;
            somma = somma + r.num("IMPORTO_RA");
            EXPECT_EQ(r.num("INCASSO_RA"), r.num("IMPORTO_RA"));
        });
        EXPECT_EQ(rate, 3);
        EXPECT_EQ(somma, x.totale);
        // The workstation reports the sum as text, so it is compared with the total written by the
        // same toString without a fixed number of decimals.
        EXPECT_EQ(e.incassato, QString::fromStdString(x.totale.toString()));
        int fatture = 0;
        perOgniRiga(root, "Ddt/Ddtdli.dbf", [&](const Riga& r) {
            if (r.ll("N_FATT") == e.fattura) {
                ++fatture;
                EXPECT_EQ(r.ll("COD_DEST"), x.cliente.codice);
                EXPECT_EQ(r.num("IMPONI_TOT") + r.num("IMPOSTA"), x.totale);
                EXPECT_EQ(r.num("INCASSATO"), x.totale);
                EXPECT_TRUE(r.logical("STAMP_FATT"));
            }
            // One pass over the table checks both headers: the invoice is known by its invoice
            // number, the transport document by its document number.
            if (r.ll("N_DOC") == e.ddt) { EXPECT_EQ(r.ll("COD_DEST"), x.cliente.codice); }
        });
        EXPECT_EQ(fatture, 1);
        // Each workstation printed its own documents.
        const QString altro = QString::fromUtf8(attesi[1 - i].cliente.nome);
        // The file names carry the workstation's number, which starts from 1 while i starts from
        // 0.
        const QString testoDdt = testoPdf(root + QStringLiteral("/ddt-%1.pdf").arg(i + 1));
        const QString testoFattura = testoPdf(root + QStringLiteral("/fattura-%1.pdf").arg(i + 1));
        for (const QString& t : {testoDdt, testoFattura}) {
            EXPECT_TRUE(t.contains(QString::fromUtf8(x.cliente.nome))) << t.toStdString();
            // The two prints ran at the same time in separate processes; the other customer's name
            // would mean that rows or headers had been mixed.
            EXPECT_FALSE(t.contains(altro)) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("CAVO-FG7"))) << t.toStdString();
        }
        EXPECT_TRUE(testoDdt.contains(QString::number(e.ddt))) << testoDdt.toStdString();
        EXPECT_TRUE(testoFattura.contains(QStringLiteral("Scadenze"))) << testoFattura.toStdString();
        // The print writes a decimal comma: 634.4 is first brought to two decimals, "634.40", then
        // searched as "634,40".
        EXPECT_TRUE(testoFattura.contains(QString::fromStdString(x.totale.toString(2)).replace(QLatin1Char('.'), QLatin1Char(','))))
            << testoFattura.toStdString();
    }
}

}  // namespace
}  // namespace road
