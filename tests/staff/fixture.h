#pragma once
// A small installation for the staff tests: the company, the employee and
// equipment tables and the kits made from the project's own catalogue
// files, the shipped templates, scripted message boxes, and SANE pointed at
// its test backend through a configuration folder of the test's own.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/globals.h"
#include "kit/dataset.h"
#include "staff/dipendenti.h"
#include "staff/scanner.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace stest {

using support::sourceFile;

inline xbase::Decimal dec(const char* s) { return *xbase::Decimal::parse(s); }

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        xbase::Engine::global().setIndexDir(QFile::encodeName(dir_.path() + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Report", "Dipend", "Tracciati", "Foto"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(d));
        for (const char* f : {"masterdata.json", "partners.json", "staff.json", "attendance.json"})
            support::layOutTables(dir_.path(), sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)));
        for (const QString& f : QDir(sourceFile(QStringLiteral("installation/Report"))).entryList(QDir::Files))
            QFile::copy(sourceFile(QStringLiteral("installation/Report/")) + f, dir_.path() + QStringLiteral("/Report/") + f);
        common::setLTRACCIATOFR3(true);
        xbase::Engine::global().setLockPolicy({1, 0});  // a refused lock is refused at once
    }

    QString root() const { return dir_.path(); }
    QString file(const char* rel) const { return dir_.path() + QStringLiteral("/") + QString::fromUtf8(rel); }
    std::string path(const char* rel) const { return QFile::encodeName(file(rel)).toStdString(); }

    // An employee appended as another workstation would.
    void addEmployee(const char* cognome, const char* nome, const char* codFisc) {
        auto t = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("COGNOME", std::string(cognome));
        r.set("NOME", std::string(nome));
        r.set("COD_FISC", std::string(codFisc));
        r.set("CODICE_DI", staff::CodiceDipendente(QString::fromUtf8(cognome), QString::fromUtf8(nome)).toStdString());
        ASSERT_NE(t->append(r), 0u);
    }
    void addKitItem(const char* table, const char* descrField, const char* qtaField, const char* descr, int qta) {
        auto t = xbase::Table::open(path(table), {true, false});
        xbase::Record r = t->blankRecord();
        r.set(descrField, std::string(descr));
        r.set(qtaField, xbase::Decimal(qta));
        ASSERT_NE(t->append(r), 0u);
    }
    void addIssued(const char* table, const char* codFisc, const char* descr, int qta) {
        auto t = xbase::Table::open(path(table), {true, false});
        xbase::Record r = t->blankRecord();
        r.set("COD_FISC", std::string(codFisc));
        const std::string d = t->structure()[1].name;
        const std::string q = t->structure()[2].name;
        r.set(d, std::string(descr));
        r.set(q, xbase::Decimal(qta));
        ASSERT_NE(t->append(r), 0u);
    }

    struct Row {
        std::vector<std::string> text;  // every field as stored, trimmed
        bool deleted = false;
    };
    // Every record of a table, deleted ones too, fields as trimmed text.
    std::vector<Row> rows(const char* table) {
        std::vector<Row> out;
        auto t = xbase::Table::open(path(table), {true, true});
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            t->goTo(r);
            Row row;
            for (int f = 0; f < t->structure().count(); ++f) {
                const xbase::Value v = t->get(f);
                row.text.push_back(t->structure()[f].type == 'N' ? v.number().toString()
                                                                  : std::string(xbase::trim(t->text(f))));
            }
            row.deleted = t->deleted();
            out.push_back(std::move(row));
        }
        return out;
    }
    std::vector<Row> live(const char* table) {
        std::vector<Row> out;
        for (Row& r : rows(table))
            if (!r.deleted) out.push_back(std::move(r));
        return out;
    }

    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

// SANE's test backend only, configured by the test. SANE reads the name of
// its configuration folder once per process: one folder serves every test.
class Sane {
public:
    Sane() : dir_(folder()) {
        previous_ = qgetenv("SANE_CONFIG_DIR");
        had_ = qEnvironmentVariableIsSet("SANE_CONFIG_DIR");
        QFile dll(dir_.filePath(QStringLiteral("dll.conf")));
        dll.open(QIODevice::WriteOnly);
        dll.write("test\n");
        dll.close();
        configure();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir_.path()));
        staff::resetScanner();
    }
    ~Sane() {
        if (had_)
            qputenv("SANE_CONFIG_DIR", previous_);
        else
            qunsetenv("SANE_CONFIG_DIR");
        staff::resetScanner();
        staff::setSourceDialog({});
        staff::setSourceChoice({});
    }
    Sane(const Sane&) = delete;
    Sane& operator=(const Sane&) = delete;

    // The test backend's defaults: a small white grey page (about 40 x 50
    // pixels), and what sane_read answers.
    void configure(const char* readStatus = "Default", const char* picture = "Solid white") {
        QFile conf(dir_.filePath(QStringLiteral("test.conf")));
        conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        conf.write(QStringLiteral("number_of_devices 2\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\n"
                                  "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
                                  "resolution 25.0\ntest-picture \"%2\"\nread-status-code \"%1\"\ngeometry_min 0.0\n"
                                  "geometry_max 200.0\ngeometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 40.0\nbr_y 50.0\n")
                       .arg(QString::fromLatin1(readStatus), QString::fromLatin1(picture))
                       .toUtf8());
    }

private:
    static QTemporaryDir& folder() {
        static QTemporaryDir d;
        // The test backend stays loaded after SANE lets it go, so that what
        // it keeps to itself is still named by the leak checker (and
        // suppressed there as SANE's, tests/lsan.supp).
        static void* const backend = [] {
            for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane"})
                if (void* h = dlopen((std::string(dir) + "/libsane-test.so.1").c_str(), RTLD_LAZY | RTLD_NODELETE))
                    return h;
            return static_cast<void*>(nullptr);
        }();
        (void)backend;
        return d;
    }
    QTemporaryDir& dir_;
    QByteArray previous_;
    bool had_ = false;
};

}  // namespace stest
