// Backup benchmark. The backup of a program folder of tables (listing the
// tree, deflating every file at level 5 into one ZIP archive, checking it and
// renaming it into place) is printed as a ratio to Info-ZIP's `zip -5 -r` of
// the same folder, measured in the same run.
//
//   shell_bench [--mb=N] [benchmark flags]
//   SHELL_BENCH_MB=N (200), SHELL_BENCH_QUICK=1 (20 MB)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/maintenance.h"
#include "xbase/table.h"
#include "support.h"

namespace {

struct Settings {
    uint32_t mb = 200;
    std::string dir;   // scratch
    std::string root;  // the program folder
    std::string out;   // where the archives go
};
Settings g;

using bench::envNumber;

constexpr uint32_t kTableMb = 10;  // each table

// A table of document rows written straight after the header the engine
// made: CODICE C(15), DESCRIZ C(60), CLIENTE C(30), QTA N(10,3), PREZZO
// N(12,2), DATA D, FATTURARE L. Codes, names and words repeat as they do in
// real rows, so the file deflates as such tables do.
void generateTable(const std::string& path, uint32_t bytes, uint64_t seed) {
    xbase::Table::create(path, {{"CODICE", 'C', 15},
                                {"DESCRIZ", 'C', 60},
                                {"CLIENTE", 'C', 30},
                                {"QTA", 'N', 10, 3},
                                {"PREZZO", 'N', 12, 2},
                                {"DATA", 'D'},
                                {"FATTURARE", 'L'}});
    const size_t len = 1 + 15 + 60 + 30 + 10 + 12 + 8 + 1;
    const uint32_t records = static_cast<uint32_t>(bytes / len);
    static const char* const words[] = {"CAVO",    "FG7OR",  "INTERRUTTORE", "MAGNETOTERMICO", "DIFFERENZIALE",
                                        "TUBO",    "CORRUGATO", "SCATOLA",   "DERIVAZIONE",    "PRESA",
                                        "SCHUKO",  "PLACCA", "QUADRO",       "MORSETTO",       "CANALINA",
                                        "LAMPADA", "LED",    "PLAFONIERA",   "RELE",           "CONTATTORE"};
    static const char* const customers[] = {"ROSSI IMPIANTI SRL", "BIANCHI MARIO", "EDILNORD SPA", "COMUNE DI SAVONA",
                                            "VERDI COSTRUZIONI", "ALBERGO DEL PORTO", "CONDOMINIO AURORA"};
    bench::writeRawRecords(path, records, [&seed](uint32_t r, std::string& rec) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        rec[0] = r % 50 == 0 ? '*' : ' ';
        char tmp[96];
        std::snprintf(tmp, sizeof tmp, "ART%06u", static_cast<unsigned>((seed >> 33) % 20000));
        std::memcpy(&rec[1], tmp, std::strlen(tmp));
        std::snprintf(tmp, sizeof tmp, "%s %s %u", words[(seed >> 13) % 20], words[(seed >> 23) % 20],
                      static_cast<unsigned>((seed >> 43) % 100));
        std::memcpy(&rec[16], tmp, std::min<size_t>(60, std::strlen(tmp)));
        const char* c = customers[(seed >> 51) % 7];
        std::memcpy(&rec[76], c, std::strlen(c));
        std::snprintf(tmp, sizeof tmp, "%10.3f", static_cast<double>((seed >> 17) % 100000) / 1000.0);
        std::memcpy(&rec[106], tmp, 10);
        std::snprintf(tmp, sizeof tmp, "%12.2f", static_cast<double>((seed >> 29) % 10000000) / 100.0);
        std::memcpy(&rec[116], tmp, 12);
        std::snprintf(tmp, sizeof tmp, "20%02u%02u%02u", static_cast<unsigned>(10 + (seed >> 7) % 15),
                      static_cast<unsigned>((seed >> 11) % 12 + 1), static_cast<unsigned>((seed >> 19) % 28 + 1));
        std::memcpy(&rec[128], tmp, 8);
        rec[136] = (seed >> 37) & 1 ? 'T' : 'F';
    });
}

void generate() {
    const char* const folders[] = {"Dati", "Ddt", "Preven", "Commesse", "Ordini", "Dipend"};
    const uint32_t tables = std::max<uint32_t>(1, g.mb / kTableMb);
    for (uint32_t i = 0; i < tables; ++i) {
        const std::string folder = g.root + "/" + folders[i % 6];
        std::filesystem::create_directories(folder);
        generateTable(folder + "/T" + std::to_string(i) + ".DBF", kTableMb << 20, 1000 + i);
    }
    std::ofstream(g.root + "/Velmaris.Ini") << "[REPORT]\r\nDESIGN=.F.\r\n";
}

// Reads every file once, so that both sides start from the page cache.
void warm() {
    std::vector<char> buf(1 << 20);
    for (const auto& e : std::filesystem::recursive_directory_iterator(g.root)) {
        if (!e.is_regular_file()) continue;
        const int fd = ::open(e.path().c_str(), O_RDONLY);
        while (fd >= 0 && ::read(fd, buf.data(), buf.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
}

// `zip -5 -r -q archive .` run in the program folder; its exit status.
int runZip(const std::string& archive) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(g.root.c_str()) != 0) ::_exit(127);
        ::execlp("zip", "zip", "-5", "-r", "-q", archive.c_str(), ".", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t g_zipSize = -1, g_backupSize = -1;

void BM_Zip(benchmark::State& st) {
    const std::string archive = g.out + "/zip.zip";
    for (auto _ : st) {
        std::filesystem::remove(archive);  // zip would update an existing archive
        if (runZip(archive) != 0) {
            st.SkipWithError("zip failed (is Debian's zip installed?)");
            return;
        }
    }
    g_zipSize = fileSize(archive);
}

void BM_Backup(benchmark::State& st) {
    const QString root = QFile::decodeName(QByteArray::fromStdString(g.root));
    const QString archive = QFile::decodeName(QByteArray::fromStdString(g.out + "/Bk.zip"));
    for (auto _ : st) {
        const shell::FileListing files = shell::ListFiles(root);
        const shell::BackupResult r = shell::WriteBackup(root, files, archive);
        if (!r.ok) {
            st.SkipWithError(r.error.toStdString().c_str());
            return;
        }
    }
    g_backupSize = fileSize(g.out + "/Bk.zip");
}

void printRatios(const bench::Collector& c) {
    std::printf("\nRatio to zip -5 -r of the same folder (%u MB of tables):\n", g.mb);
    bench::printRatiosTo(c, "zip_reference", {"backup"}, 10);
    if (g_zipSize > 0 && g_backupSize > 0)
        std::printf("  archive size: %.1f MB vs %.1f MB (%.3fx)\n", static_cast<double>(g_backupSize) / (1 << 20),
                    static_cast<double>(g_zipSize) / (1 << 20),
                    static_cast<double>(g_backupSize) / static_cast<double>(g_zipSize));
}

}  // namespace

int main(int argc, char** argv) {
    if (envNumber("SHELL_BENCH_QUICK", 0)) g.mb = 20;
    g.mb = envNumber("SHELL_BENCH_MB", g.mb);
    if (!bench::initialize(argc, argv, {{"--mb=", &g.mb}})) return 1;
    if (g.mb == 0) {
        std::fprintf(stderr, "mb must be positive\n");
        return 1;
    }
    g.dir = bench::makeTempDir("shell_bench");
    if (g.dir.empty()) return 1;
    g.root = g.dir + "/Velmaris";
    g.out = g.dir + "/VLBackUp";
    std::filesystem::create_directories(g.root);
    std::filesystem::create_directories(g.out);
    std::printf("Generating %u MB of tables in %s ...\n", g.mb, g.root.c_str());
    std::fflush(stdout);
    generate();
    warm();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.1, fn); };
    add("zip_reference", BM_Zip);
    add("backup", BM_Backup);

    bench::run(printRatios);
    benchmark::Shutdown();
    std::filesystem::remove_all(g.dir);
    return 0;
}
