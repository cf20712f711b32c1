#pragma once
// A small installation for the service record and the lookup tables: the
// tables of installation/tables/masterdata.json laid out in a temporary
// program folder, scripted message boxes and a clock that never waits.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace masterdata::test {

using support::CountingClock;
using support::key;
using support::kFullRetry;
using support::retype;
using support::showActive;

class Installazione : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        xbase::Engine::global().setClock(clock);
        support::layOutTables(dir_.path(), support::sourceFile(QStringLiteral("installation/tables/masterdata.json")));
    }

    std::string path(const QString& table) const {
        return QFile::encodeName(kit::ResolvePath(table)).toStdString();
    }
    std::unique_ptr<xbase::Table> open(const QString& table, bool shared = true) const {
        return xbase::Table::open(path(table), xbase::OpenOptions{shared, false});
    }
    // A field of the table's first record, as another workstation reads it now.
    xbase::Value value(const QString& table, const std::string& field, uint32_t recno = 1) const {
        auto t = open(table);
        t->goTo(recno);
        return t->get(field);
    }
    long long number(const QString& table, const std::string& field) const {
        return value(table, field).number().toLongLong();
    }
    std::string text(const QString& table, const std::string& field, uint32_t recno = 1) const {
        const xbase::Value v = value(table, field, recno);
        return std::string(xbase::trimRight(v.text()));
    }
    // Writes fields of a record as another workstation would: locked, written, released.
    void put(const QString& table, const std::map<std::string, xbase::Value>& fields, uint32_t recno = 1) const {
        auto t = open(table);
        t->goTo(recno);
        ASSERT_TRUE(t->lockRecord());
        for (const auto& [name, v] : fields) t->put(name, v);
        t->unlockRecord();
    }
    uint32_t append(const QString& table, const std::map<std::string, xbase::Value>& fields) const {
        auto t = open(table);
        xbase::Record r = t->blankRecord();
        for (const auto& [name, v] : fields) r.set(name, v);
        return t->append(r);
    }
    std::string fileBytes(const QString& table) const {
        QFile f(kit::ResolvePath(table));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    support::ScriptedBoxes boxes;
    CountingClock clock;

private:
    QTemporaryDir dir_;
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace masterdata::test
