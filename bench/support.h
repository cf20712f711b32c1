#pragma once
// What the benchmarks share: their own options, each figure as the fastest of
// a few repetitions, the ratio tables, and a scratch folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace bench {

// Fills an empty table the engine has just created with `records` records
// written straight after its header, as a faster stand-in for appending them
// one by one: `fill(recno, rec)` sets the record's bytes (deletion flag
// first, then the fields in order; `rec` comes in blank). Then the end byte
// and the header's count.
template <typename Fill>
void writeRawRecords(const std::string& path, uint32_t records, Fill&& fill) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t header = head[8] | head[9] << 8;
    const size_t length = head[10] | head[11] << 8;
    f.seekp(static_cast<std::streamoff>(header));
    std::string rec(length, ' ');
    std::string buf;
    for (uint32_t r = 1; r <= records; ++r) {
        std::fill(rec.begin(), rec.end(), ' ');
        fill(r, rec);
        buf += rec;
        if (buf.size() > (1u << 20)) {
            f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            buf.clear();
        }
    }
    buf += '\x1A';
    f.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    unsigned char count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>(records >> (8 * i));
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(count), 4);
}

inline uint32_t envNumber(const char* name, uint32_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
}

struct Option {
    const char* prefix;  // "--records="
    uint32_t* value;
};

// Takes our own options out of the command line and hands the rest to the
// benchmark library; false when it finds a flag it does not know.
inline bool initialize(int argc, char** argv, std::initializer_list<Option> options) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        bool ours = false;
        for (const Option& o : options) {
            const std::string prefix = o.prefix;
            if (a.rfind(prefix, 0) == 0) {
                *o.value = static_cast<uint32_t>(std::stoul(a.substr(prefix.size())));
                ours = true;
                break;
            }
        }
        if (!ours) rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    return !benchmark::ReportUnrecognizedArguments(n, rest.data());
}

// Each figure is the fastest of a few repetitions, so that a busy machine
// disturbs a ratio less.
template <typename Fn, typename... Args>
void add(const char* name, double minTime, Fn&& fn, Args... args) {
    benchmark::RegisterBenchmark(name, std::forward<Fn>(fn), args...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(minTime)
        ->Repetitions(3)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

// Prints as usual and keeps the fastest repetition of each benchmark.
class Collector final : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> seconds;  // per iteration, the fastest repetition
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                seconds[r.run_name.function_name] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration; -1 for one that did not run.
    double get(const std::string& name) const {
        auto it = seconds.find(name);
        return it == seconds.end() ? -1.0 : it->second;
    }
};

// Runs the benchmarks asked for, then hands their figures to `ratios`.
template <typename Ratios>
auto run(Ratios&& ratios) {
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return ratios(reporter);
}

// One row a benchmark: its time as a ratio to `reference`'s, labels padded
// to `width`. The heading is the caller's.
inline void printRatiosTo(const Collector& c, const char* reference, std::initializer_list<const char*> names,
                          int width) {
    const double ref = c.get(reference);
    for (const char* name : names) {
        const double x = c.get(name);
        if (x < 0 || ref <= 0)
            std::printf("  %-*s n/a (not run)\n", width, name);
        else
            std::printf("  %-*s %6.2fx   (%.1f ms vs %.1f ms)\n", width, name, x / ref, x * 1e3, ref * 1e3);
    }
}

// A fresh folder named "<prefix>.XXXXXX" under the temporary folder; empty,
// with the reason on stderr, when none can be made.
inline std::string makeTempDir(const char* prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        return {};
    }
    return tmpl;
}

}  // namespace bench
