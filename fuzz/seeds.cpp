// Writes a first corpus for each fuzz target into DIR/table, DIR/expr and
// DIR/metel: whole tables of every field kind (memos in both layouts), a few
// expressions over a record, a few Metel lines.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "xbase/engine.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Builds table seeds by creating and filling real tables in a work directory named after the
// process id, then packing each into one file. The expression and Metel seeds are put together in
// memory. Each table must be created before it is filled, and filled before it is packed. The work
// directory is removed at the end.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// One fuzz input of the table target: length of the .dbf, the .dbf, the .dbt.
std::string tableInput(const fs::path& dbf) {
    std::string d = slurp(dbf), m;
    fs::path dbt = dbf;
    dbt.replace_extension(".dbt");
    if (fs::exists(dbt)) m = slurp(dbt);
    // The length goes out as four bytes in the machine's own order: on a little-endian machine
    // 1000 becomes E8 03 00 00. Without a .dbt, m stays empty and the input ends with the table.
    auto n = static_cast<uint32_t>(d.size());
    std::string out(4, '\0');
    std::memcpy(out.data(), &n, 4);
    return out + d + m;
}

// Appends five records whose values follow from i: for i = 3 they are C3, 3.25, 13 March 2023,
// false and, with memos, 900 times 'd'. Pass withMemo only for a table that has a NOTE field.
void fill(const std::string& path, bool withMemo) {
    auto t = xbase::Table::open(path, {false, false});
    for (int i = 1; i <= 5; ++i) {
        xbase::Record r = t->blankRecord();
        r.set("CODICE", "C" + std::to_string(i));
        r.set("QTA", xbase::Decimal::parse(std::to_string(i) + ".25").value());
        r.set("GIORNO", xbase::Date::fromYmd(2020 + i, i, 10 + i));
        r.set("FATTO", i % 2 == 0);
        // Lengths run from 300 to 1500 bytes, so some memos are shorter than 512 bytes and others
        // longer.
        if (withMemo) r.set("NOTE", std::string(static_cast<size_t>(i) * 300, static_cast<char>('a' + i)));
        t->append(r);
    }
    // Marks one record as deleted among live ones. The table object goes out of scope on return,
    // before the caller reads the files.
    t->goTo(3);
    t->deleteRecord();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    for (const char* t : {"table", "expr", "metel"}) fs::create_directories(out / t);
    const fs::path work = fs::temp_directory_path() / ("fuzz-seeds-" + std::to_string(::getpid()));
    fs::create_directories(work);

    const std::vector<xbase::FieldDef> withMemo = {
        {"CODICE", 'C', 8}, {"QTA", 'N', 10, 2}, {"GIORNO", 'D'}, {"FATTO", 'L'}, {"NOTE", 'M'}};
    // Drops the last field, so NOTE must stay at the end of withMemo.
    std::vector<xbase::FieldDef> plain(withMemo.begin(), withMemo.end() - 1);

    xbase::Table::create((work / "m3.dbf").string(), withMemo);
    fill((work / "m3.dbf").string(), true);
    spit(out / "table" / "memo3", tableInput(work / "m3.dbf"));

    // The same with dBASE IV memos: the version byte and the memo header's block size say so.
    xbase::Table::create((work / "m4.dbf").string(), withMemo);
    // The patch has to come after create, which makes both files, and before fill, so that the
    // table is opened with the changed headers when its memos are written.
    std::string d = slurp(work / "m4.dbf"), m = slurp(work / "m4.dbt");
    d[0] = static_cast<char>(0x8B);
    // Low byte first: 0 + 2 * 256 gives blocks of 512 bytes.
    m[20] = 0;
    m[21] = 2;
    spit(work / "m4.dbf", d);
    spit(work / "m4.dbt", m);
    fill((work / "m4.dbf").string(), true);
    spit(out / "table" / "memo4", tableInput(work / "m4.dbf"));

    xbase::Table::create((work / "p.dbf").string(), plain);
    fill((work / "p.dbf").string(), false);
    spit(out / "table" / "plain", tableInput(work / "p.dbf"));

    // Expressions over one record of the expression target's structure.
    const xbase::Structure s({{"NOME", 'C', 20}, {"CODICE", 'C', 5}, {"QTA", 'N', 8, 2}, {"GRANDE", 'N', 20, 4},
                              {"INTERO", 'N', 18}, {"GIORNO", 'D'}, {"ATTIVO", 'L'}, {"NOTE", 'M'}});
    // Fields not set below, such as NOTE, stay blank. The structure must keep the same record
    // length as the expression target's, since that target cuts the input there.
    std::string rec(static_cast<size_t>(s.recordLength()), ' ');
    xbase::codec::put(s[0], rec.data(), std::string("ROSSI MARIO"));
    xbase::codec::put(s[1], rec.data(), std::string("A1"));
    xbase::codec::put(s[2], rec.data(), xbase::Decimal::parse("-12.50").value());
    // Takes 15 digits, a point and 4 decimals: exactly the field's 20 characters. The 18 nines
    // below fill INTERO in the same way.
    xbase::codec::put(s[3], rec.data(), xbase::Decimal::parse("123456789012345.1234").value());
    xbase::codec::put(s[4], rec.data(), xbase::Decimal(999999999999999999LL));
    xbase::codec::put(s[5], rec.data(), xbase::Date::fromYmd(2021, 3, 4));
    xbase::codec::put(s[6], rec.data(), true);
    const char* exprs[] = {
        "NOME = 'ROS' .AND. QTA < 0",
        "GIORNO + 30 > CTOD('01/01/2021') .OR. .NOT. ATTIVO",
        "Upper(Left(NOME, 5)) == 'ROSSI' .AND. 'MAR' $ NOME",
        "GRANDE + INTERO - QTA >= ?",
        "GIORNO - GIORNO = 0 .AND. Right(CODICE, 2) <> ? .AND. -QTA > 1",
        "(QTA + 1) - (GRANDE - 2) # 3 .AND. NOTE = 'x' .AND. GIORNO = ?",
    };
    int n = 0;
    // The text follows the record with no separator, in files e1 to e6.
    for (const char* e : exprs) spit(out / "expr" / ("e" + std::to_string(++n)), rec + e);

    spit(out / "metel" / "lines",
         "ABB1SDA0001      8012542000011Interruttore magnetotermico 1P+N 6A       000010000100001000000"
         "10000012345000000098760000001EURPCE0S20230115FAM01             STAT01            \r\n"
         "ABB2SDA0002      8012542000028Sezionatore 4P 40A                        000050000500005000000"
         "20000234500000000123400000001EURMTR1S20221231FAM02             STAT02            \n");
    const char odd[] = "\n\r\n\x1A\nXYZ\tcodice con\0nul\r\r  -12.5  \n";
    // The explicit length keeps the NUL inside the text, where a plain C string would end, and
    // leaves out the final terminator.
    spit(out / "metel" / "odd", std::string(odd, sizeof odd - 1));
    fs::remove_all(work);
    return 0;
}
