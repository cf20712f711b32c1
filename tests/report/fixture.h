/*
 * Lets a test run a report over real DBF files and read the resulting PDF back. A test writes its
 * tables with makeArticles() or makeTable(), gets a data set on them from open(), builds a report
 * and hands it to render(), which exports it under root_ and returns the text of its pages. The
 * fixture owns the data sets, which refer to source_, so they must go before it. Process values,
 * the report language and the dialog hooks are shared beyond one test and are therefore reset
 * around it.
 */
#pragma once
// A program folder in a temporary directory with small tables, the form's
// data sets over them, scripted message boxes, and the PDF tools of
// poppler-utils to read back what a report wrote.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "report/language.h"
#include "report/report.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/programs.h"
#include "support/qt_printers.h"
#include "xbase/table.h"

namespace reporttest {

// REPORT_TEMPLATES_DIR must be a string literal supplied by the build, since it is joined to "/"
// by the preprocessor's literal concatenation.
inline QString templatePath(const QString& name) {
    return QStringLiteral(REPORT_TEMPLATES_DIR "/") + name;
}

using support::pdfInfo;
using support::pdfPages;
using support::textLines;

// Precondition: `s` is a number that parse() accepts, with a point before the decimals.
inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

struct Article {
    std::string code, descr, categ;
    xbase::Decimal qta, prezzo;
};

// `n` articles, `perCategory` to a category (CAVI, INTERRUTT, QUADRI, ...).
inline std::vector<Article> articles(int n, int perCategory) {
    // After the fifth category the names start again: with two articles to a category, the
    // eleventh is in CAVI once more. perCategory must not be 0, as it is a divisor.
    static const char* cats[] = {"CAVI", "INTERRUTT", "QUADRI", "TUBI", "PRESE"};
    static const char* names[] = {"Cavo FG16OR16 3G2,5 mmq", "Interruttore 2P 16A", "Quadro 24 moduli IP40",
                                  "Tubo corrugato D.25", "Presa bipasso 10/16A", "Scatola 100x100"};
    std::vector<Article> out;
    for (int i = 0; i < n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "A%04d", i + 1);
        // Quantity and price follow from the index alone, so totals can be worked out in advance:
        // index 0 gives 3.5 and 12.35, index 6 gives 5.5 and 234.35.
        out.push_back({code, names[i % 6], cats[(i / perCategory) % 5],
                       dec((std::to_string(3 + (i * 7) % 40) + ".5").c_str()),
                       dec((std::to_string(12 + (i * 37) % 900) + ".35").c_str())});
    }
    return out;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        QDir().mkpath(root_ + QStringLiteral("/Dati"));
        cpath_.start(root_);
        kit::ProcessValues::clear();
        report::resetLanguage();
        source_ = std::make_unique<kit::TNtxDataSource>(nullptr, QStringLiteral("Dati"));
    }
    void TearDown() override {
        // Data sets hold a plain pointer to source_, so they are destroyed first.
        dataSets_.clear();
        source_.reset();
        // Empty handlers replace those a test installed, which may refer to locals that no longer
        // exist.
        report::Report::setPrintDialog({});
        report::Report::setSaveDialog({});
        kit::ProcessValues::clear();
    }

    std::string tablePath(const QString& file) const { return (root_ + QStringLiteral("/Dati/") + file).toStdString(); }

    // ARTICOLI: CODICE C(8), DESCRI C(30), CATEG C(12), QTA N(10,2), PREZZO N(12,2).
    void makeArticles(const std::vector<Article>& rows) {
        const std::string p = tablePath(QStringLiteral("ARTICOLI.DBF"));
        xbase::Table::create(p, {{"CODICE", 'C', 8},
                                 {"DESCRI", 'C', 30},
                                 {"CATEG", 'C', 12},
                                 {"QTA", 'N', 10, 2},
                                 {"PREZZO", 'N', 12, 2}});
        auto t = xbase::Table::open(p, {false, false});
        for (const Article& a : rows) {
            // A fresh blank record per article, so no value carries over from the one before.
            xbase::Record r = t->blankRecord();
            r.set("CODICE", a.code);
            r.set("DESCRI", a.descr);
            r.set("CATEG", a.categ);
            r.set("QTA", a.qta);
            r.set("PREZZO", a.prezzo);
            t->append(r);
        }
    }

    // A table of text fields, one record per row.
    void makeTable(const QString& file, const std::vector<xbase::FieldDef>& fields,
                   const std::vector<std::vector<xbase::Value>>& rows) {
        const std::string p = tablePath(file);
        xbase::Table::create(p, fields);
        auto t = xbase::Table::open(p, {false, false});
        for (const auto& row : rows) {
            xbase::Record r = t->blankRecord();
            // Values go in by position, so a row follows the order of `fields` and must not be
            // longer; a shorter one leaves the remaining fields blank.
            for (size_t i = 0; i < row.size(); ++i) r.set(static_cast<int>(i), row[i]);
            t->append(r);
        }
    }

    // The pointer belongs to the fixture and is good until TearDown(). Further calls do not
    // disturb it: a growing vector moves the owners, not the data sets.
    kit::TDbfDataSet* open(const QString& file) {
        dataSets_.push_back(std::make_unique<kit::TDbfDataSet>(nullptr, source_.get(), file));
        kit::TDbfDataSet* ds = dataSets_.back().get();
        EXPECT_TRUE(ds->setOpen(true)) << file.toStdString();
        return ds;
    }

    QString file(const QString& name) const { return root_ + QLatin1Char('/') + name; }

    // Prepares and exports; the pages' text.
    QStringList render(report::Report& r, const QString& name = QStringLiteral("out.pdf")) {
        // A failed export is recorded with the report's own error text and gives an empty list, so
        // the test goes on to its checks.
        const QString f = file(name);
        if (!r.exportPdf(f, QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("c"))) {
            ADD_FAILURE() << "export: " << r.errorText().toStdString();
            return {};
        }
        return pdfPages(f);
    }

    // Declared first and so destroyed last, after the members that may still have files open in
    // the folder.
    QTemporaryDir dir_;
    QString root_;
    support::Cpath cpath_;
    support::ScriptedBoxes boxes_;
    std::unique_ptr<kit::TNtxDataSource> source_;
    std::vector<std::unique_ptr<kit::TDbfDataSet>> dataSets_;
};

}  // namespace reporttest
