#pragma once
// An installation laid out from the real catalogue in a temporary folder,
// with the shipped partner templates under Report, scripted message boxes,
// short lock retries, and the poppler tools to read back a printed PDF.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "shell/installation.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (const QString& s : l) *os << "\n  \"" << s.toStdString() << '"';
    *os << " }";
}

namespace partnertest {

inline const QString kSource = QStringLiteral(VELMARIS_SOURCE_DIR);
inline const QString kCatalogue = kSource + QStringLiteral("/installation/catalogue.json");

// Runs `act` on the first visible top-level widget of type W once it shows
// (a modal preview or dialog), from the event loop that shows it.
template <class W>
void whenShown(std::function<void(W*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* x = qobject_cast<W*>(w);
            if (!x || !x->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            act(x);
            return;
        }
    });
    timer->start();
}

// The lines of a PDF's text as pdftotext -layout lays them out, blanks made single.
inline QStringList pdfLines(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList out;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty()) out << s;
    }
    return out;
}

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
            if (!QFileInfo::exists(to)) {
                ASSERT_TRUE(QFile::copy(kSource + QStringLiteral("/installation/Report/") + QString::fromLatin1(t), to));
            }
        }
        kit::setCPATH(dir_);
        kit::ProcessValues::clear();
        common::CreateProcessValues();
        common::setCOPERATORE(QStringLiteral("Prova"));
        common::setLTRACCIATOFR3(true);
        xbase::Engine& e = xbase::Engine::global();
        deletedWas_ = e.deletedHidden();
        policyWas_ = e.lockPolicy();
        e.setDeletedHidden(true);
        e.setLockPolicy(xbase::LockPolicy{2, 10});
        previous_ = kit::setMessageBoxes(&boxes_);
    }
    void TearDown() override {
        kit::setMessageBoxes(previous_);
        xbase::Engine::global().setDeletedHidden(deletedWas_);
        xbase::Engine::global().setLockPolicy(policyWas_);
        kit::ProcessValues::clear();
        kit::setCPATH({});
    }

    QString path(const QString& rel) const { return kit::ResolvePath(dir_, rel); }
    std::unique_ptr<xbase::Table> open(const QString& rel, bool shared = true) const {
        return xbase::Table::open(QFile::encodeName(path(rel)).toStdString(), xbase::OpenOptions{shared, false});
    }
    static QString text(xbase::Table& t, const char* field) {
        return kit::fromTable(xbase::trimRight(t.get(field).text()));
    }
    static long long number(xbase::Table& t, const char* field) { return t.get(field).number().toLongLong(); }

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

    QTemporaryDir tmp_;
    QString dir_;
    kit::ScriptedMessageBoxes boxes_;
    kit::MessageBoxes* previous_ = nullptr;
    bool deletedWas_ = true;
    xbase::LockPolicy policyWas_;
};

}  // namespace partnertest
