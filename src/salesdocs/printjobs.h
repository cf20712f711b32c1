// The print jobs of the sales documents: a transport document ("DDT",
// "DLI") through TStampaDDT, an invoice or credit note ("DIF", "DIR", "NC")
// through TStampaFAT. The archive that prints hands the job its open data
// sets with the document as the current header; the job reads the document,
// its customer, destination and rows (leaving the data sets where they
// were), fills ADESTINATARIO, hands the template the rows as "aLinee" and
// the header, customer, company and VAT codes as one-row data sets named
// after their tables, then previews or prints, exports the PDF and, for an
// invoice, offers to mail it.
//
// A document is marked printed only after the report really went to a
// printer (never for a preview closed, an export, the designer) and only
// once its header's flags are written: a refused lock leaves it unprinted,
// so an invoice gets no instalments for a print that was not recorded.
//
//   salesdocs::ArchivioStampa a{&oDbfDdtdli, &oDbfRigheDdt, &oDbfAnagra, &oDbfDeNe, &oDbfRagione, this};
//   salesdocs::OpzioniStampa o{copie, lAnteprima, lGeneraPdf};
//   salesdocs::EsitoStampa e = salesdocs::StampaDocumento(a, o);   // the current header
//   if (e.stampato) ...
//
// The invoice archive's print run does one invoice with StampaFattura,
// which adds the print switches, the totals and the instalments around it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

#include "salesdocs/scadenze.h"
#include "salesdocs/store.h"
#include "xbase/decimal.h"

class QWidget;

namespace kit {
class TDbfDataSet;
}
namespace masterdata {
struct CodiciIva;
}

namespace salesdocs {

// The archive's open data sets. Only `testate` (its current record is the
// document) and `righe` are required; without customers the document is
// not printed, without destinations the stored destination name is
// printed, with the company table open but holding no record (a new
// installation) the sender block is empty.
struct ArchivioStampa {
    kit::TDbfDataSet* testate = nullptr;       // Ddt\Ddtdli.dbf
    kit::TDbfDataSet* righe = nullptr;         // Ddt\RigheDdt.dbf
    kit::TDbfDataSet* clienti = nullptr;       // Dati\ANAGRA.DBF
    kit::TDbfDataSet* destinazioni = nullptr;  // Dati\DeNe.dbf
    kit::TDbfDataSet* ditta = nullptr;         // Dati\RAGIONE.DBF
    QWidget* parent = nullptr;                 // the archive form: parent of every window and box
};

// The archive's "Parametri stampa".
struct OpzioniStampa {
    int copie = 1;                // "N. Copie:"
    bool anteprima = false;       // "Anteprima di stampa": the preview, else straight to the printer
    bool generaPdf = false;       // "Genera PDF"
    std::optional<bool> design;   // [REPORT] DESIGN as the form read it; unset: read now
    QString corpoMail;            // invoices: the text of the page "Messaggio mail"
};

struct EsitoStampa {
    bool caricato = false;   // the document, its customer and rows were read
    bool preparato = false;  // a template was found and the report prepared
    bool stampato = false;   // it went to a printer for real and its printed flags were written
    bool bloccato = false;   // it went to a printer but the header's lock was refused: not marked (told)
    bool pdf = false;        // the PDF file was written, and found there and new
    QString filePdf;         // the PDF's full path when pdf
    bool mail = false;       // the mail went out
};

// Element 8 of ADESTINATARIO for a document kind ("DDT", "DLI", "DIR",
// "NC"); empty for "DIF".
QString TitoloDocumento(const QString& tipo);

// Element 7 of ADESTINATARIO: "Stesso indirizzo" for an empty `nome`; the
// destination of customer `cliente` named `nome` (both must match) as
// "NOME - INDIRIZZO - LOCALITA"; else the stored name itself.
QString TestoDestinazione(kit::TDbfDataSet* destinazioni, long long cliente, const QString& nome);

// PDF\DDTDLI\D<numero>.pdf or PDF\Fatture\F<numero>.pdf under the program folder.
QString FilePdfDocumento(Legame legame, long long numero);

// One row of "aLinee". The fields "Dato1" ... "Dato6" are code,
// description, quantity, price, discount and note; the templates also read
// "Dato7" unit, "Dato8" amount, "Dato9" VAT code, "Dato10" row number and
// "Dato11" the kind ("M" labour, "E" extra, empty for goods) and "Dato12"
// the extended description.
struct LineaStampa {
    QString cC_arti;   // CODICE_DOC
    QString cD_arti;   // DESCRI_DOC
    Decimal nQta;      // QTA_DOC
    Decimal nPrezzo;   // PREZZO_DOC
    Decimal nSconto;   // SCONTO_DOC
    QString mNote;     // NOTE_DOC
    QString cUm;       // UM_DOC
    Decimal nImporto;  // IMPORTO_DO
    QString cIva;      // P_IVARIGA
    QString cRiga;     // N_RIGADOC or N_RIGAFATT
    QString cTipo;     // "M", "E" or ""
    QString mDescEst;  // DESCRI_EST
};

inline const QStringList kCampiLinee{
    QStringLiteral("Dato1"), QStringLiteral("Dato2"), QStringLiteral("Dato3"),  QStringLiteral("Dato4"),
    QStringLiteral("Dato5"), QStringLiteral("Dato6"), QStringLiteral("Dato7"),  QStringLiteral("Dato8"),
    QStringLiteral("Dato9"), QStringLiteral("Dato10"), QStringLiteral("Dato11"), QStringLiteral("Dato12")};

// A record as the template reads it: a one-row data set named after its table.
struct Istantanea {
    QStringList campi;
    QVariantList valori;
};

// What both jobs share: the loading, the print and the printed mark.
class StampaDocumentoBase {
public:
    // Appends one row record to aLinee and returns it.
    LineaStampa& AddLinea(const QString& codice, const QString& descrizione, const Decimal& qta,
                          const Decimal& prezzo, const Decimal& sconto, const QString& note);
    // Reads the current header of the archive, its customer, destination and
    // rows, and fills ADESTINATARIO. False, with the reason told, when the
    // header is not of this job's kind or the customer cannot be read.
    bool CaricaDati(const ArchivioStampa& archivio);
    // Runs FASTREP.
    EsitoStampa Stampa(const OpzioniStampa& opzioni);
    EsitoStampa FASTREP(const OpzioniStampa& opzioni);
    // The after-print step: under the header's record lock the printed flag
    // set and the selection cleared (for an invoice LSTAMPATO set too, once
    // the flags are written). False when the lock was refused (told).
    bool Stampato();
    // The totals the template prints in place of the header's stored ones:
    // those a print that recomputes them is about to store.
    void UsaTotali(const Totali& totali);
    // The instalments the invoice prints ("Scadenze": N_RATA, DATA_RATA, IMPORTO_RA).
    void UsaRate(const std::vector<Rata>& rate) { rate_ = rate; }

    // What was loaded.
    const std::vector<LineaStampa>& aLinee() const { return aLinee_; }
    const QVariantList& aDestinatario() const { return aDestinatario_; }
    QString cTipoDoc;
    long long nNumDoc = 0;
    QString cOggetto;
    QString cDestinazione;
    QString cCodice, cNome, cIndirizzo1, cIndirizzo2, cIndirizzo3, cPIva, cCF, cEmail;
    bool lPrezzoDdt = false;
    Decimal nScontoCli;
    bool lIvaArt = false;

protected:
    explicit StampaDocumentoBase(Legame legame) : legame_(legame) {}
    virtual ~StampaDocumentoBase() = default;
    // The key and template of the registry (Ddt1 ddt, Fattura1 Fattura, Fattura2 Fatt4IVA).
    virtual QString chiave() const = 0;
    virtual QString tracciato() const = 0;
    // After the PDF was written and checked: the question or the three-button box.
    virtual void dopoPdf(const OpzioniStampa& opzioni, EsitoStampa& esito) = 0;

    Legame legame_;
    ArchivioStampa archivio_;
    uint32_t recnoTestata_ = 0;
    std::vector<LineaStampa> aLinee_;
    QVariantList aDestinatario_;
    std::optional<Istantanea> testata_, cliente_, ditta_, iva_;
    std::vector<Rata> rate_;
};

// "DDT" and "DLI": key "Ddt1", template ddt.Fr3; the PDF PDF\DDTDLI\D<n>.pdf,
// then "Generato con successo! Vuoi visualizzarlo?".
class TStampaDDT : public StampaDocumentoBase {
public:
    TStampaDDT() : StampaDocumentoBase(Legame::Trasporto) {}

protected:
    QString chiave() const override;
    QString tracciato() const override;
    void dopoPdf(const OpzioniStampa& opzioni, EsitoStampa& esito) override;
};

// "DIF", "DIR" and "NC": key "Fattura1" / template Fattura.Fr3, or
// "Fattura2" / Fatt4IVA.Fr3 for a customer totalled per row VAT code; the
// PDF PDF\Fatture\F<n>.pdf, then "Visualizza", "Esci", "Allega a mail".
class TStampaFAT : public StampaDocumentoBase {
public:
    TStampaFAT() : StampaDocumentoBase(Legame::Fattura) {}

protected:
    QString chiave() const override;
    QString tracciato() const override;
    void dopoPdf(const OpzioniStampa& opzioni, EsitoStampa& esito) override;
};

// The job for the current header's kind, loaded and run: nothing printed
// when it does not load.
EsitoStampa StampaDocumento(const ArchivioStampa& archivio, const OpzioniStampa& opzioni);

// The after-print marking of the current header of `testate` (Stampato
// without a job): transport documents STAMP_DDT set and SEL_DOC cleared,
// invoices and credit notes STAMP_FATT set and SEL_FATT cleared, under the
// record lock. False when the lock was refused (told) or nothing is current.
bool SegnaStampato(kit::TDbfDataSet& testate, Legame legame);

// The invoice's six print switches: the header's DESCEST ... FACSIMILE into
// LDESCEST ... LFACSIMILE, and back into the header under its lock.
void CaricaOpzioniFattura(const kit::TDbfDataSet& testate);
bool SalvaOpzioniFattura(kit::TDbfDataSet& testate);

// One document of the invoice archive's print run, the current header of
// archivio.testate: the switches from the header; Calcola first when the
// header's IVAART differs from the customer's IVA_ART; the print; after a
// real, recorded print either first or with `aggiornaImporti` ("Agg.
// importi e scadenze"): Calcola, then for "DIF" and "DIR" AggiornaScadenze
// from the customer's N_RATE_AN and CADENZA_AN, the invoice date and the
// new total; then LSTAMPATO false and the switches back into the header.
// An invoice prints its instalments: those the print is about to make, or
// those it has.
// Nothing is totalled or printed when the customer cannot be read.
struct EsitoFattura : EsitoStampa {
    bool totali = false;    // Calcola wrote the totals after the print
    bool scadenze = false;  // the instalments were generated
};
EsitoFattura StampaFattura(const ArchivioStampa& archivio, const OpzioniStampa& opzioni,
                           kit::TDbfDataSet& scadenze, const masterdata::CodiciIva& codici,
                           bool aggiornaImporti);

}  // namespace salesdocs
