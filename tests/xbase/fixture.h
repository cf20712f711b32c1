#pragma once
// A temporary folder and an engine whose lock waits return at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xbase/engine.h"
#include "xbase/table.h"
#include "support/engine.h"
#include "support/printers.h"
#include "support/tempdir.h"

namespace xbase::test {

using support::CountingClock;

using support::readAll;
using support::TempDir;
using support::writeAll;

class TableTest : public ::testing::Test {
protected:
    TableTest() { engine.setClock(clock); }

    std::unique_ptr<Table> make(const std::string& name, const std::vector<FieldDef>& fields, bool shared = false) {
        Table::create(dir.file(name), fields, engine);
        return Table::open(dir.file(name), {shared, false}, engine);
    }
    std::unique_ptr<Table> reopen(const std::string& name, bool shared = false) {
        return Table::open(dir.file(name), {shared, false}, engine);
    }
    // Appends records given as field values in structure order.
    static void add(Table& t, const std::vector<Value>& values) {
        Record r = t.blankRecord();
        for (size_t i = 0; i < values.size(); ++i) r.set(static_cast<int>(i), values[i]);
        ASSERT_NE(t.append(r), 0u);
    }
    // The trimmed text of one field over the visible records, in order.
    static std::vector<std::string> column(Table& t, const std::string& field) {
        std::vector<std::string> out;
        for (t.goTop(); !t.eof(); t.skip()) {
            Value v = t.get(field);
            std::string s = v.isText() ? v.text() : v.isNumber() ? v.number().toString() : v.isDate() ? v.date().toStorage() : (v.logical() ? "T" : "F");
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out.push_back(s);
        }
        return out;
    }

    TempDir dir;
    CountingClock clock;
    Engine engine;
};

}  // namespace xbase::test
