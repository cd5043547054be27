// The default stress dictionary: loading it plus building the applier's search structure
// (the target is at most 0.3 s), the same together with the words whose «ё» the reading
// restores (at most 0.2 s for the word list's part, measured alone too), and, on each
// corpus book, the share of words whose stress it changes against what eSpeak NG says alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "dictionary/dictionary.h"
#include "normalise/yo_restoration.h"
#include "settings/default_dictionary.h"
#include "settings/reading_data.h"
#include "speech/espeak_engine.h"
#include "text/cp1251.h"
#include "text/line_reader.h"

namespace fs = std::filesystem;
namespace vd = vocarta::dictionary;

namespace {

// The corpus beside the repository, or where VOCARTA_CORPUS says.
const std::string kCorpus = [] {
    const char* c = std::getenv("VOCARTA_CORPUS");
    return c && *c ? std::string(c) + "/" : std::string(VOCARTA_SHARED_DIR "/corpus/");
}();

std::string defaultPath() {
    std::string p = vocarta::settings::defaultDictionaryPath();
    return p.empty() ? VOCARTA_SOURCE_DIR "/data/dictionaries/stress-ru.dic" : p;
}

// What a `say` or a prepare pays before its first line: the load and the first application.
void BM_LoadAndBuildDefault(benchmark::State& state) {
    const std::string path = defaultPath();
    for (auto _ : state) {
        vd::Dictionary d;
        d.load(path, false);
        std::string line = vocarta::text::cp(" он сказал себе . ");
        d.applyDictionary(line);
        benchmark::DoNotOptimize(line);
        state.counters["pairs"] = d.dicItem();
    }
}
BENCHMARK(BM_LoadAndBuildDefault)->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::string yoPath() {
    std::string p = vocarta::settings::yoWordsPath();
    return p.empty() ? VOCARTA_SOURCE_DIR "/data/reading/yo-ru.txt" : p;
}

// What a speaking process pays for «ё» before its first text: the word list read and one
// sentence restored.
void BM_LoadYoWords(benchmark::State& state) {
    const std::string path = yoPath();
    for (auto _ : state) {
        const auto words = vocarta::normalise::YoWords::load(path);
        std::string spoken = words.restore(vocarta::text::cp("Он еще не пришел , все ждали ."));
        benchmark::DoNotOptimize(spoken);
        state.counters["words"] = static_cast<double>(words.size());
    }
}
BENCHMARK(BM_LoadYoWords)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both, as a `say` with the default data: stress dictionary and «ё» words.
void BM_LoadDefaultDataForSpeaking(benchmark::State& state) {
    const std::string dict = defaultPath(), yo = yoPath();
    for (auto _ : state) {
        vd::Dictionary d;
        d.load(dict, false);
        std::string line = vocarta::text::cp(" он еще сказал себе . ");
        d.applyDictionary(line);
        const auto words = vocarta::normalise::YoWords::load(yo);
        line = words.restore(line);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_LoadDefaultDataForSpeaking)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The main stress only: secondary stress marks are left out of the comparison.
std::string mainStress(std::vector<std::string> clauses) {
    std::string s;
    for (auto& c : clauses)
        for (char ch : c)
            if (ch != ',') s += ch;
    return s;
}

// Once per book: words counted as the dictionary sees them (cp1251 letters, case folded);
// a word "changes" when eSpeak's phonemes for it differ once the rule's stress mark is in.
void BM_StressChangedShare(benchmark::State& state, const char* book) {
    const std::string path = kCorpus + book;
    if (!fs::exists(path)) {
        state.SkipWithError(("missing " + path).c_str());
        return;
    }
    std::unordered_map<std::string, std::string> rules;
    {
        vocarta::text::LineReader in(defaultPath());
        for (std::string l; in.next(l);)
            if (auto eq = l.find('='); eq != std::string::npos)
                rules.emplace(l.substr(0, eq), l.substr(eq + 1));
    }
    std::map<std::string, long> counts;
    long words = 0;
    {
        vocarta::text::LineReader in(path);
        for (std::string l; in.next(l);) {
            std::string w;
            for (std::size_t i = 0; i <= l.size(); ++i) {
                if (i < l.size() && vocarta::text::isLetter(l[i])) {
                    w += vocarta::text::fold(l[i]);
                } else if (!w.empty()) {
                    ++counts[w];
                    ++words;
                    w.clear();
                }
            }
        }
    }
    vocarta::speech::EspeakEngine engine;
    engine.initialise();
    engine.selectEngine(1);
    for (auto _ : state) {
        long known = 0, changed = 0, distinctChanged = 0;
        for (const auto& [w, n] : counts) {
            auto it = rules.find(w);
            if (it == rules.end()) continue;
            known += n;
            if (mainStress(engine.phonemes(w)) != mainStress(engine.phonemes(it->second))) {
                changed += n;
                ++distinctChanged;
            }
        }
        state.counters["words"] = static_cast<double>(words);
        state.counters["known_words"] = static_cast<double>(known);
        state.counters["changed_words"] = static_cast<double>(changed);
        state.counters["changed_distinct"] = static_cast<double>(distinctChanged);
        state.counters["changed_per_1000_words"] = 1000.0 * changed / words;
        state.counters["changed_per_1000_known"] = 1000.0 * changed / (known ? known : 1);
    }
}
BENCHMARK_CAPTURE(BM_StressChangedShare, chekhov, "chekhov_drama_na_okhote.txt")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_StressChangedShare, sologub, "sologub_tyazhelye_sny.txt")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_StressChangedShare, pushkin, "pushkin_pikovaya_dama.txt")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
