// A Metel price-list file cut into the staging table's fields, line by
// line, and every field of what was staged read back.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "memvfs.h"
#include "xbase/engine.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

// The staging table Dati/Import.dbf: the Metel product record's fields at their widths.
const std::vector<xbase::FieldDef> kImport = {
    {"MARCHIO", 'C', 3},    {"CODPROD", 'C', 16},  {"CODEAN", 'C', 13},   {"DESCPROD", 'C', 43},
    {"QTACONF", 'N', 5},    {"QTAMULORD", 'N', 5}, {"QTAMINORD", 'N', 5}, {"QTAMAXORD", 'N', 6},
    {"LEADTIME", 'C', 1},   {"PREZZO_G", 'N', 11, 2}, {"PREZZO_P", 'N', 11, 2}, {"MOLT_PREZ", 'N', 6},
    {"CODVALUTA", 'C', 3},  {"UNMISURA", 'C', 3},  {"PRODCOMP", 'N', 1},  {"STATOPRO", 'C', 1},
    {"DATAULVA", 'D'},      {"FASCONTO", 'C', 18}, {"FASTATIS", 'C', 18}, {"SELEZIO", 'L'},
};

// Puts the input in a real file, because appendFromText takes a path, while the table itself lives
// in a MemVfs. The rows are then walked twice: first to read each field, then to rewrite PREZZO_G.
// The text file's name is made once per process and its contents are replaced on each run, whereas
// the file system, engine and table start afresh.
std::string textPath() {
    static const std::string p = [] {
        char tmpl[] = "/tmp/fuzz-metel-XXXXXX";
        int fd = ::mkstemp(tmpl);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(tmpl);
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = textPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        std::abort();
    }
    // Declared before the engine and the table, so it is destroyed after both.
    fuzz::MemVfs vfs;
    xbase::Engine engine;
    engine.setVfs(vfs);
    // An xbase::Error is an accepted outcome for bad text; an abort or an exception of another
    // type still stops the run.
    try {
        xbase::Table::create("/mem/import.dbf", kImport, engine);
        auto t = xbase::Table::open("/mem/import.dbf", {false, false}, engine);
        t->appendFromText(path);
        for (t->goTop(); !t->eof(); t->skip())
            for (int i = 0; i < t->structure().count(); ++i) (void)t->get(i);
        const int g = t->structure().require("PREZZO_G");
        // Divides in place: a stored 12345 becomes 123.45, which suits the field's two decimals.
        for (t->goTop(); !t->eof(); t->skip()) t->put(g, t->number(g) / xbase::Decimal(100));
        t->flush();
    } catch (const xbase::Error&) {
    }
    return 0;
}
