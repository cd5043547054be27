// Dictionary editor benchmarks on dict-large.dic (183,859 main-block entries): duplicate
// removal plus the conflict search, the same on the file merged with itself (every entry
// repeated once), and the whole overlap scan in scan order without answers.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "dictionary/dictionary.h"
#include "dictionary/duplicates.h"
#include "dictionary/overlap_scan.h"

namespace vd = vocarta::dictionary;

namespace {

const std::string kDictLarge = VOCARTA_SHARED_DIR "/corpus/dict-large.dic";
const std::string kDictMixed = VOCARTA_SHARED_DIR "/corpus/dict-mixed.dic";

bool load(benchmark::State& state, vd::Dictionary& d, const std::string& path, int times = 1) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("missing " + path).c_str());
        return false;
    }
    for (int k = 0; k < times; ++k) d.load(path, k > 0);
    return true;
}

void BM_DuplicatesAndConflicts_DictLarge(benchmark::State& state) {
    vd::Dictionary d;
    if (!load(state, d, kDictLarge)) return;
    for (auto _ : state) {
        auto r = vd::removeDuplicates(d);
        auto c = vd::findConflict(d);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(c);
    }
    state.counters["entries"] = static_cast<double>(d.totalEntries());
}
BENCHMARK(BM_DuplicatesAndConflicts_DictLarge)->Unit(benchmark::kMillisecond);

void BM_DuplicatesAndConflicts_DictLargeTwice(benchmark::State& state) {
    vd::Dictionary base;
    if (!load(state, base, kDictLarge, 2)) return;
    int repeats = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vd::Dictionary d = base;
        state.ResumeTiming();
        auto r = vd::removeDuplicates(d);
        auto c = vd::findConflict(d);
        repeats = r.repeats;
        benchmark::DoNotOptimize(c);
    }
    state.counters["repeats"] = repeats;
}
BENCHMARK(BM_DuplicatesAndConflicts_DictLargeTwice)->Unit(benchmark::kMillisecond);

void BM_AllOverlaps(benchmark::State& state, const std::string& path) {
    vd::Dictionary d;
    if (!load(state, d, path)) return;
    std::size_t found = 0;
    for (auto _ : state) {
        auto all = vd::findAllOverlaps(d);
        found = all.size();
        benchmark::DoNotOptimize(all);
    }
    state.counters["overlaps"] = static_cast<double>(found);
    state.counters["entries"] = static_cast<double>(d.totalEntries());
}
BENCHMARK_CAPTURE(BM_AllOverlaps, DictLarge, kDictLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AllOverlaps, DictMixed, kDictMixed)->Unit(benchmark::kMillisecond);

// The worst case for the index: every main-block entry copied into the general rules block
// with its spaces stripped, so each whole-word entry overlaps with its own bare form.
void BM_AllOverlaps_DictLargeWithBareRules(benchmark::State& state) {
    vd::Dictionary d;
    if (!load(state, d, kDictLarge)) return;
    std::vector<std::string> bare;
    for (const auto& e : d.block(vd::kMainBlock).entries()) {
        std::string s;
        for (char c : e)
            if (c != ' ') s += c;
        bare.push_back(s);
    }
    for (auto& s : bare) d.block(vd::kRulesBlock).insertSorted(s);
    std::size_t found = 0;
    for (auto _ : state) {
        auto all = vd::findAllOverlaps(d);
        found = all.size();
        benchmark::DoNotOptimize(all);
    }
    state.counters["overlaps"] = static_cast<double>(found);
}
BENCHMARK(BM_AllOverlaps_DictLargeWithBareRules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
