/*
 * Builds a working program folder in a temporary directory for each test and gives the test ways
 * to fill it, read it back and print from it. SetUp points the process at the folder and creates
 * the tables there. The add helpers then append rows through short-lived shared handles, so they
 * can also run while a form has the tables open. The readers open handles of their own as well, so
 * they see what reached the file and not what a form holds in memory. Printing goes to a PDF whose
 * text the test can compare.
 */
#pragma once
// A small installation for the warehouse tests: the tables of the article
// form and the movement archive, made from the project's own catalogue
// files (so their widths are the installed ones), a few articles, partners
// and categories, the shipped templates, and scripted message boxes.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/printreport.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/paths.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/printers.h"
#include "support/program.h"
#include "support/programs.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace wtest {

using support::sourceFile;

// The text must be a valid number, as the parse result is dereferenced unchecked. Going through
// text keeps a price such as "0.10" exact, which a double would not.
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }
inline QVariant num(const char* s) { return QVariant::fromValue(dec(s)); }

// One movement as stored, trailing blanks cut.
struct Mov {
    std::string tipo, codice, descri, cliente, oper, stato;
    xbase::Decimal qta, prezzo, importo;
    long long nRich = 0, nDdt = 0;
    QDate data;
};

// Quantities and prices are texts because addArticle hands them to dec(). The defaults describe an
// article with no stock and no price, so a test names just the fields it is about.
struct Art {
    const char* code;
    const char* descri;
    const char* disp = "0";
    const char* prezzoA = "0";
    const char* preno = "0";
    const char* ordinato = "0";
    const char* scorta = "0";
    const char* minord = "1";
    const char* fornito = "";
    long long fornCod = 0;
    const char* categoria = "";
    const char* iva = "";
    const char* asseg = "0";
    const char* valore = nullptr;  // nullptr: QTA_DISP x PREZZO_A
};

class Installation : public ::testing::Test {
protected:
    // The order matters: start() clears and remakes the process values, so the operator and code
    // are set after it, and the folders exist before tables and templates go in.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        common::setCCODICE(QStringLiteral("9999"));
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        QDir(dir_.path()).mkpath(QStringLiteral("Dati"));
        QDir(dir_.path()).mkpath(QStringLiteral("Indici"));
        QDir(dir_.path()).mkpath(QStringLiteral("Report"));
        // An assertion that fails inside layOutTables leaves that call alone; the loop still goes
        // on to the next catalogue. A test that needs further tables calls layOutTables again with
        // another file.
        for (const char* f : {"warehouse.json", "masterdata.json", "partners.json"})
            support::layOutTables(dir_.path(),
                                  sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        // QFile::copy does not create the target folder, which is why Report is made above. It
        // also reports failure just by its result, so a template that was not copied shows up
        // later, when it is printed.
        for (const QString& f : QDir(sourceFile(QStringLiteral("installation/Report"))).entryList(QDir::Files))
            QFile::copy(sourceFile(QStringLiteral("installation/Report/")) + f, dir_.path() + QStringLiteral("/Report/") + f);
        common::setLTRACCIATOFR3(true);
    }

    // Takes a path relative to the program folder, with forward slashes, and encodes it the way
    // the file system expects, since the engine opens files by byte strings.
    std::string path(const char* rel) const {
        return QFile::encodeName(dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel)).toStdString();
    }

    void addArticle(const Art& a) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(a.code));
        r.set("DESCRI", std::string(a.descri));
        r.set("QTA_DISP", dec(a.disp));
        r.set("PREZZO_A", dec(a.prezzoA));
        r.set("QTA_PRENO", dec(a.preno));
        r.set("ORDINATO", dec(a.ordinato));
        r.set("SCORTA", dec(a.scorta));
        r.set("MINORD", dec(a.minord));
        r.set("FORNITO", std::string(a.fornito));
        r.set("FORN_COD", xbase::Decimal(a.fornCod));
        r.set("CATEGORIA", std::string(a.categoria));
        r.set("IVA", std::string(a.iva));
        r.set("QTA_ASSEG", dec(a.asseg));
        // With disp "4" and prezzoA "2.50" the stored value is 10; giving valore explicitly lets a
        // test store a value that disagrees with quantity times price.
        r.set("VALORE", a.valore ? dec(a.valore) : dec(a.disp) * dec(a.prezzoA));
        ASSERT_NE(t->append(r), 0u);
    }

    void addPartner(long long code, const char* kind, const char* name) {
        support::AppendPartner(path("Dati/ANAGRA.DBF"), code, kind, name);
    }

    void addCategory(const char* name, long long order, const char* foto) {
        auto t = xbase::Table::open(path("Dati/CatMer.Dbf"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CATEGORIA", std::string(name));
        r.set("ORD_DI_IMP", xbase::Decimal(order));
        r.set("FOTO", std::string(foto));
        ASSERT_NE(t->append(r), 0u);
    }

    // The amount is derived, so "3" at "1.25" stores 3.75. Just the movement row is written: the
    // article's quantities stay as they were, and the description, partner, operator and state
    // fields stay blank.
    void addMovement(const char* code, const char* tipo, const char* qta, const char* prezzo, const QDate& date) {
        auto t = xbase::Table::open(path("Dati/MOVIME.DBF"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("CODICE_SC", std::string(code));
        r.set("TIPO_MOV", std::string(tipo));
        r.set("QTA_SC", dec(qta));
        r.set("PREZZO", dec(prezzo));
        r.set("IMPORTO", dec(qta) * dec(prezzo));
        r.set("DATA_SC", kit::toXDate(date));
        ASSERT_NE(t->append(r), 0u);
    }

    // A field of the article as stored, read by a handle of its own.
    xbase::Decimal stored(const char* code, const char* field) {
        // Walks the table from the top and takes the first match. Stored codes lose their trailing
        // blanks before the comparison, so `code` must be passed without any.
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) return t->get(field).number();
        // The test is marked failed but goes on with a default decimal, so the message above any
        // later mismatch tells the real cause.
        ADD_FAILURE() << "no article " << code;
        return {};
    }
    // Unlike stored(), a missing article gives an empty text and no failure, the same result as a
    // blank field.
    std::string storedText(const char* code, const char* field) {
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip())
            if (xbase::trimRight(t->get("CODICE").text()) == code) return std::string(xbase::trimRight(t->get(field).text()));
        return {};
    }

    std::vector<Mov> movements() {
        std::vector<Mov> out;
        auto t = xbase::Table::open(path("Dati/MOVIME.DBF"), {true, true});
        // Reads from whatever record the table stands on, so it is valid just inside the loop,
        // between two skips.
        auto txt = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
        for (t->goTop(); !t->eof(); t->skip()) {
            Mov m;
            m.tipo = txt("TIPO_MOV");
            m.codice = txt("CODICE_SC");
            m.descri = txt("DESCRI_SC");
            m.cliente = txt("CLIENTE_SC");
            m.oper = txt("OPER_SC");
            m.stato = txt("STATO");
            m.qta = t->get("QTA_SC").number();
            m.prezzo = t->get("PREZZO").number();
            m.importo = t->get("IMPORTO").number();
            m.nRich = t->get("N_RICH_SC").number().toLongLong();
            m.nDdt = t->get("N_DDT").number().toLongLong();
            m.data = kit::toQDate(t->get("DATA_SC").date());
            out.push_back(m);
        }
        return out;
    }

    // Locks are tried once: a refused one is refused at once.
    void quickLocks() { xbase::Engine::global().setLockPolicy({1, 0}); }

    // The form's print of registry key `key` to `file` alone.
    static common::PrintResult printToPdf(QWidget* form, const char* key, const char* tmpl, const QString& file) {
        // The request starts as the form itself would make it; turning off the output and the
        // designer leaves the PDF as the sole result.
        common::PrintRequest p = common::FormPrint(form, QString::fromLatin1(key), QString::fromLatin1(tmpl));
        p.output = common::PrintOutput::None;
        p.design = false;
        common::PdfExport e;
        e.file = file;
        p.pdf = e;
        return common::PrintReport(p);
    }
    // The same into the test's folder, and the text printed.
    QString printedText(QWidget* form, const char* key, const char* tmpl) {
        const QString out = dir_.path() + QStringLiteral("/") + QString::fromLatin1(tmpl) + QStringLiteral(".pdf");
        // A failed export does not stop the test, and the message carries the texts of the boxes
        // shown, where a refusal to print may be explained. The file is named after the template,
        // so two prints of one template share a path.
        EXPECT_TRUE(printToPdf(form, key, tmpl, out).exported) << boxes_.texts().join(QLatin1Char('|')).toStdString();
        return support::pdfText(out);
    }

    // Moves a form's article list to the article, as a click on its row does.
    template <typename Form>
    static void select(Form& f, const QString& code) {
        auto* g = f.oDBBrwMagazzi;
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->model()->index(r, 0).data().toString().trimmed() == code) {
                g->setCurrentIndex(g->model()->index(r, 0));
                break;
            }
        // Moving the list must also move the data set behind it; this checks that it did. It also
        // catches a code that is not in the list, unless the data set already stood there. A
        // failure leaves select() but not the calling test.
        ASSERT_EQ(f.oDbfMagazzi->Text(QStringLiteral("CODICE")), code);
    }

    // Members are destroyed in reverse order: the process values and CPATH are cleared first, and
    // the folder is removed last, after everything declared below it has gone. Keep dir_ first.
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace wtest
