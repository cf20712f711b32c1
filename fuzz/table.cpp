// A table and its memo file from damaged bytes: opened, scanned field by
// field with its memos read, counted under a filter, walked backwards and
// in orders, given one record with a memo, and packed.
// Input: four bytes (little-endian) of .dbf length, the .dbf, then the .dbt.

#include <cstdint>
#include <cstring>
#include <string>

#include "memvfs.h"
#include "xbase/engine.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

class NoWait final : public xbase::Clock {
public:
    void sleepMs(int) override {}
};

void readEverything(xbase::Table& t) {
    const int fields = t.structure().count();
    uint32_t steps = 0;
    for (t.goTop(); !t.eof(); t.skip()) {
        for (int i = 0; i < fields; ++i) {
            try {
                (void)t.get(i);
            } catch (const xbase::Error&) {
                // A bad memo pointer is an error for its field; the scan goes on.
            }
        }
        if (++steps > t.recordCount() + 1) std::abort();  // a walk that does not end
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t dbfLength;
    std::memcpy(&dbfLength, data, 4);
    data += 4;
    size -= 4;
    if (dbfLength > size) dbfLength = static_cast<uint32_t>(size);
    fuzz::MemVfs vfs;
    vfs.files["/mem/t.dbf"] = std::make_shared<std::string>(reinterpret_cast<const char*>(data), dbfLength);
    vfs.files["/mem/t.dbt"] =
        std::make_shared<std::string>(reinterpret_cast<const char*>(data) + dbfLength, size - dbfLength);
    NoWait clock;
    xbase::Engine engine;
    engine.setVfs(vfs);
    engine.setClock(clock);
    engine.setLockPolicy({1, 0});
    try {
        auto t = xbase::Table::open("/mem/t.dbf", {false, false}, engine);
        readEverything(*t);
        t->setShowDeleted(true);
        (void)t->count();
        for (int i = 0; i < t->structure().count(); ++i) {
            const xbase::Field& f = t->structure()[i];
            if (f.type != 'M') continue;
            try {
                t->setFilter("'a' $ " + f.name);
                (void)t->count();
            } catch (const xbase::Error&) {
            }
            t->clearFilter();
        }
        t->goBottom();
        for (uint32_t n = 0; !t->bof() && n <= t->recordCount(); ++n) t->skip(-1);
        // Orders on the first fields of each kind, walked and sought.
        for (int i = 0, made = 0; i < t->structure().count() && made < 3; ++i) {
            const xbase::Field& f = t->structure()[i];
            if (f.type == 'M') continue;
            try {
                t->createOrder(f.name);
                ++made;
                readEverything(*t);
                (void)t->seek(t->valueAt(1, i));
            } catch (const xbase::Error&) {
            }
        }
        t->setOrder(0);
        xbase::Record r = t->blankRecord();
        for (int i = 0; i < t->structure().count(); ++i) {
            const xbase::Field& f = t->structure()[i];
            try {
                switch (f.type) {
                    case 'C':
                    case 'M': r.set(i, std::string("testo di prova")); break;
                    case 'N':
                    case 'F': r.set(i, xbase::Value(1)); break;
                    case 'D': r.set(i, xbase::Date::fromYmd(2024, 2, 29)); break;
                    case 'L': r.set(i, true); break;
                }
            } catch (const xbase::Error&) {
            }
        }
        t->append(r);
        readEverything(*t);
        t->pack();
        readEverything(*t);
    } catch (const xbase::Error&) {
    }
    return 0;
}
