/*
 * Builds a print environment on top of the store fixture and takes it down again. SetUp copies the
 * templates, sends printing to one PDF path and opens the data sets that archivio() hands to the
 * print jobs. The add helpers write records straight into the table files and then refresh the
 * open data sets, and those for documents also leave the new header current, which is the one a
 * print job works on. A test then prints and reads the result back as text with pdfText(). The
 * print settings live outside the fixture, so TearDown clears them before the store goes.
 */
#pragma once
// The document store with what its prints read: customers, destinations,
// the company, the VAT codes, the instalments, the shipped templates taken
// from files, and every print going to one PDF file instead of a printer.

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "common/globals.h"
#include "fixture.h"
#include "kit/processvalues.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "salesdocs/printjobs.h"

namespace stest {

class Printing : public Store {
protected:
    void SetUp() override {
        Store::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the steps below would run on a half-built store.
        if (HasFatalFailure()) return;
        support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/instalments.json")));
        // QFile::copy does not create missing folders, so the target has to exist before the loop.
        QDir().mkpath(dir_.path() + QStringLiteral("/Report"));
        for (const char* t : {"ddt.Fr3", "Fattura.Fr3", "Fatt4IVA.Fr3"})
            QFile::copy(support::sourceFile(QStringLiteral("installation/Report/") + QLatin1String(t)),
                        dir_.path() + QStringLiteral("/Report/") + QLatin1String(t));
        common::setLTRACCIATOFR3(true);
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        report::PrintSetup ps;
        // Each print goes to this same path, so a test that prints twice must read the first text
        // before it starts the second print.
        ps.outputFileName = printed();
        report::setPrintSetup(ps);
        // Accepts at once without showing anything; a real dialog would wait for a user.
        report::Report::setPrintDialog([](QPrinter&, QWidget*) { return true; });

        // Parent of the data source and the four data sets, which the fixture otherwise holds only
        // as plain pointers.
        owner_ = std::make_unique<QObject>();
        dati_ = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
        anagra = new kit::TDbfDataSet(owner_.get(), dati_, QStringLiteral("ANAGRA.DBF"));
        dene = new kit::TDbfDataSet(owner_.get(), dati_, QStringLiteral("DeNe.dbf"));
        ragione = new kit::TDbfDataSet(owner_.get(), dati_, QStringLiteral("RAGIONE.DBF"));
        scadenze = new kit::TDbfDataSet(owner_.get(), dati_, QStringLiteral("Scadenze.Dbf"));
        // A table that does not open is a fatal failure here, and the test body is then not run.
        for (kit::TDbfDataSet* d : {anagra, dene, ragione, scadenze}) ASSERT_TRUE(d->setOpen(true));
        // The switch is read during SetUp, so a derived fixture has to set it in its constructor;
        // the test body would be too late.
        if (withCompany_) writeCompany();
        writeVatCodes();
    }
    void TearDown() override {
        // With VELMARIS_LOOK_DIR set, the last print of each test is kept there for a person to look at.
        const QString look = qEnvironmentVariable("VELMARIS_LOOK_DIR");
        if (!look.isEmpty() && QFileInfo::exists(printed())) {
            const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
            // QFile::copy refuses to overwrite, so the PDF kept by an earlier run has to go first.
            QFile::remove(look + QLatin1Char('/') + name + QStringLiteral(".pdf"));
            QFile::copy(printed(), look + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        }
        // Both settings outlast the test object. Left in place, they would point a later print at
        // a file of this test's folder.
        report::Report::setPrintDialog({});
        report::setPrintSetup({});
        // Deletes the data sets before the base class clears the store they read. The public
        // pointers must not be used after this.
        owner_.reset();
        Store::TearDown();
    }

    QString printed() const { return dir_.path() + QStringLiteral("/stampante.pdf"); }

    // The job prints the row that testate stands on, so a test with several documents has to
    // locate the right one before calling this.
    salesdocs::ArchivioStampa archivio() { return {testate, righe, anagra, dene, ragione, nullptr}; }

    // Adds one record through the table engine, past the open data sets. Fields that are not named
    // keep their blank value, and a data set that is already open needs a Refresh() before the
    // record can be relied on there.
    void append(const char* table, const std::vector<std::pair<const char*, xbase::Value>>& values) {
        auto t = xbase::Table::open(path(table), {true, false});
        xbase::Record r = t->blankRecord();
        for (const auto& [f, v] : values) r.set(f, v);
        t->append(r);
    }
    static xbase::Value s(const char* v) { return xbase::Value(std::string(v)); }
    // Takes text, not a double, because a double cannot hold an amount such as 819.67 exactly.
    static xbase::Value n(const char* v) { return xbase::Value(dec(v)); }
    static xbase::Value d(int y, int m, int dd) { return kit::toEngineValue(QVariant(QDate(y, m, dd))); }

    void writeCompany() {
        append("Dati/RAGIONE.DBF", {{"DITTA_PERS", s("ELETTROIMPIANTI SRL")}, {"VIA_SEDE", s("Via Roma")},
                                    {"N_CIV_SEDE", s("1")}, {"CAP_SEDE", s("20100")}, {"LOC_SEDE", s("Milano")},
                                    {"PROV_SEDE", s("MI")}, {"PI_PERS", s("01234567890")}});
    }
    // The codes sit in one record as numbered pairs of code and rate. Code and rate are separate
    // things: "ES" has the rate 0.
    void writeVatCodes() {
        auto t = xbase::Table::open(path("Dati/Iva.Dbf"), {true, false});
        t->goTop();
        xbase::Record r = t->blankRecord();
        r.set("CODIVA1", s("22")), r.set("VALIVA1", n("22")), r.set("CODIVA2", s("10")), r.set("VALIVA2", n("10"));
        r.set("CODIVA3", s("4")), r.set("VALIVA3", n("4")), r.set("CODIVA4", s("ES")), r.set("VALIVA4", n("0"));
        // Being at the end right after goTop() means the table is empty. A record that is already
        // there is left as it is.
        if (t->eof()) t->append(r);
    }
    // Number of instalments and interval are stored as text. With `ivaArt` set the invoice is
    // printed with the per-code template.
    void addCustomer(long long code, const char* name, const char* rate = "3", const char* cadenza = "30",
                     bool ivaArt = false, const char* email = "") {
        append("Dati/ANAGRA.DBF", {{"CODICE_AN", xbase::Value(code)}, {"TIPO_AN", s("C")}, {"RAGSOC_AN", s(name)},
                                   {"VIA_AN", s("Via Verdi")}, {"N_CIV_AN", s("12")}, {"CAP_AN", s("10100")},
                                   {"LOC_AN", s("Torino")}, {"PROV_AN", s("TO")}, {"PI_AN", s("09876543210")},
                                   {"N_RATE_AN", s(rate)}, {"CADENZA_AN", s(cadenza)}, {"IVA_ART", xbase::Value(ivaArt)},
                                   {"IVA", n("22")}, {"EMAIL", s(email)}, {"ATTIVA", xbase::Value(true)}});
        anagra->Refresh();
    }
    // A destination is tied to its customer by code, so two customers can have destinations of the
    // same name.
    void addDestination(long long code, const char* name, const char* ind, const char* loc) {
        append("Dati/DeNe.dbf", {{"CODICE_FO", xbase::Value(code)}, {"NOME_DENE", s(name)}, {"IND_DENE", s(ind)},
                                 {"LOC_DENE", s(loc)}});
        dene->Refresh();
    }
    // A transport document of customer 7 with `rows` rows, the current header.
    uint32_t addDdt(long long number, const char* tipo = "DDT", const char* dest = "", int rows = 2) {
        append("Ddt/Ddtdli.dbf", {{"N_DOC", xbase::Value(number)}, {"TIPO_DOC", s(tipo)}, {"DATA_DOC", d(2012, 1, 15)},
                                  {"COD_DEST", xbase::Value(7LL)}, {"ANA_DEST", s("ROSSI IMPIANTI")},
                                  {"COD_DENE", s(dest)}, {"SEL_DOC", xbase::Value(true)},
                                  {"PORTO_DOC", s("Franco")}, {"CAU_DOC", s("Vendita")}});
        // Row i has quantity 10 * i at 1.5 and the amount 15 * i, so row 2 reads 20 at 1.5, making
        // 30. The amount is written here, not calculated.
        for (int i = 1; i <= rows; ++i)
            append("Ddt/RigheDdt.dbf",
                   {{"CODICE_DE", xbase::Value(7LL)}, {"N_DOC", xbase::Value(number)}, {"TIPO_DOC", s(tipo)},
                    {"N_RIGADOC", s(salesdocs::NumeroRiga(i).toLatin1().constData())},
                    {"CODICE_DOC", s(("ART" + std::to_string(i)).c_str())},
                    {"DESCRI_DOC", s(("Cavo unipolare sezione " + std::to_string(i)).c_str())}, {"UM_DOC", s("m")},
                    {"QTA_DOC", xbase::Value(xbase::Decimal(10LL * i))}, {"PREZZO_DOC", n("1.5")},
                    {"IMPORTO_DO", xbase::Value(xbase::Decimal(15LL * i))}});
        return current(number, "N_DOC");
    }
    // An invoice of customer 7 with one goods row of 1000 coded "22" (as `iva`).
    uint32_t addInvoice(long long number, const char* tipo = "DIF", const char* importo = "1000",
                        const char* iva = "22") {
        // The totals are left blank on purpose of the tests that check them: only a print or
        // Calcola() fills them in.
        append("Ddt/Ddtdli.dbf", {{"N_FATT", xbase::Value(number)}, {"TIPO_FATT", s(tipo)},
                                  {"DATA_FATT", d(2012, 1, 15)}, {"COD_DEST", xbase::Value(7LL)},
                                  {"ANA_DEST", s("ROSSI IMPIANTI")}, {"SEL_FATT", xbase::Value(true)}});
        append("Ddt/RigheDdt.dbf", {{"CODICE_DE", xbase::Value(7LL)}, {"N_FATT", xbase::Value(number)},
                                    {"N_RIGAFATT", s("001")}, {"CODICE_DOC", s("ART1")},
                                    {"DESCRI_DOC", s("Quadro elettrico")}, {"UM_DOC", s("n.")},
                                    {"QTA_DOC", n("1")}, {"PREZZO_DOC", n(importo)}, {"IMPORTO_DO", n(importo)},
                                    {"P_IVARIGA", s(iva)}});
        return current(number, "N_FATT");
    }
    // Makes the header with this number current and returns its record number. The search looks at
    // the number alone, so documents in one test need different numbers. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    uint32_t current(long long number, const char* field) {
        testate->Refresh();
        righe->Refresh();
        EXPECT_TRUE(testate->Locate(QString::fromLatin1(field) + QStringLiteral(" = ?"), {number}));
        return testate->RecNo();
    }

    // The text of a PDF, as pdftotext reads it.
    static QString pdfText(const QString& file) {
        // The last "-" sends the text to standard output. If the tool is absent or gives nothing,
        // the result is an empty string, so a check that some text is missing means something only
        // beside one that finds text.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // False: the company table stays as a new installation has it, empty.
    bool withCompany_ = true;
    kit::TDbfDataSet* anagra = nullptr;
    kit::TDbfDataSet* dene = nullptr;
    kit::TDbfDataSet* ragione = nullptr;
    kit::TDbfDataSet* scadenze = nullptr;

private:
    std::unique_ptr<QObject> owner_;
    kit::TNtxDataSource* dati_ = nullptr;
};

}  // namespace stest
