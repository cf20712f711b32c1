/*
 * Builds a fresh installation for each partner test and gives the tests their own way to read and
 * write its tables. SetUp lays out the folder, makes sure the templates are there, starts the
 * program on it and then sets the process-wide values and engine policies. The helpers open a
 * table for the length of one call, so they see what has been stored and leave no handle behind to
 * get in the way of a form. Tests fill tables through the add helpers before showing a form, then
 * compare what the form did through the read helpers.
 */
#pragma once
// An installation laid out from the real catalogue in a temporary folder,
// with the shipped partner templates under Report, scripted message boxes,
// short lock retries, and the poppler tools to read back a printed PDF.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/paths.h"
#include "shell/installation.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "support/programs.h"
#include "support/qt_printers.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace partnertest {

inline const QString kSource = QStringLiteral(VELMARIS_SOURCE_DIR);
inline const QString kCatalogue = kSource + QStringLiteral("/installation/catalogue.json");

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        dir_ = tmp_.filePath(QStringLiteral("Velmaris"));
        const shell::InstallReport r = shell::layOutInstallation(dir_, kCatalogue);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The partner templates as shipped, whatever the catalogue registers.
        for (const char* t : {"Anagrafe.Fr3", "SchedaAnagra.Fr3"}) {
            const QString to = dir_ + QStringLiteral("/Report/") + QString::fromLatin1(t);
            // QFile::copy does not overwrite and returns false when the target exists, so without
            // this check a template already placed by the layout step would fail the assertion.
            if (!QFileInfo::exists(to)) {
                ASSERT_TRUE(QFile::copy(kSource + QStringLiteral("/installation/Report/") + QString::fromLatin1(t), to));
            }
        }
        program_.start(dir_);
        common::setCOPERATORE(QStringLiteral("Prova"));
        common::setLTRACCIATOFR3(true);
        xbase::Engine& e = xbase::Engine::global();
        e.setDeletedHidden(true);
        e.setLockPolicy(xbase::LockPolicy{2, 10});
    }

    QString path(const QString& rel) const { return kit::ResolvePath(dir_, rel); }
    // Passing shared as false asks for exclusive use, which a test can use to prove that nobody
    // else still has the table open.
    std::unique_ptr<xbase::Table> open(const QString& rel, bool shared = true) const {
        return xbase::Table::open(QFile::encodeName(path(rel)).toStdString(), xbase::OpenOptions{shared, false});
    }
    static QString text(xbase::Table& t, const char* field) {
        return kit::fromTable(xbase::trimRight(t.get(field).text()));
    }
    static long long number(xbase::Table& t, const char* field) { return t.get(field).number().toLongLong(); }

    // Reads the counter without taking a number, so a test can call it before and after a save to
    // see whether the code was claimed.
    long long nextCode() const {
        auto t = open(QStringLiteral("Dati/Servizio.dbf"));
        t->goTop();
        return number(*t, "P_ANAGRA");
    }

    // A partner as another form (or an earlier run) stored it.
    void addPartner(long long code, const char* kind, const QString& name) {
        auto t = open(QStringLiteral("Dati/ANAGRA.DBF"));
        xbase::Record r = t->blankRecord();
        r.set("CODICE_AN", xbase::Decimal(code));
        r.set("TIPO_AN", std::string(kind));
        r.set("RAGSOC_AN", kit::toTable(name));
        r.set("ATTIVA", true);
        // A record number of 0 counts as a failed append. The assertion leaves just this helper;
        // the calling test runs on with the failure recorded.
        ASSERT_NE(t->append(r), 0u);
    }
    void addDestination(long long code, const QString& name, const QString& address = {}, const QString& town = {}) {
        auto t = open(QStringLiteral("Dati/DeNe.dbf"));
        xbase::Record r = t->blankRecord();
        r.set("CODICE_FO", xbase::Decimal(code));
        r.set("NOME_DENE", kit::toTable(name));
        r.set("IND_DENE", kit::toTable(address));
        r.set("LOC_DENE", kit::toTable(town));
        ASSERT_NE(t->append(r), 0u);
    }
    // The destinations that are not deleted, as "code name".
    QStringList destinations() const {
        QStringList out;
        auto t = open(QStringLiteral("Dati/DeNe.dbf"));
        for (t->goTop(); !t->eof(); t->skip())
            out << QStringLiteral("%1 %2").arg(number(*t, "CODICE_FO")).arg(text(*t, "NOME_DENE"));
        return out;
    }

    // Members are destroyed in reverse order, so program_ and engine_ go before tmp_ removes the
    // folder. Keep tmp_ declared first.
    QTemporaryDir tmp_;
    QString dir_;
    support::ScriptedBoxes boxes_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace partnertest
