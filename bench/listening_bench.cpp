// What a listener gets, on the corpus books:
// - BM_WordsPerMinute/voice: words per minute (pauses included) that each voice speaks
//   over a passage of more than 500 words of the three novels' narration, at 135, 150,
//   170 and 190 asked (counters wpm_N and the ratio to the asked speed, ratio_N; target
//   within 3 %).
// - BM_ChunkLength/book/minutes/speeds: the median length of the book's full chunks (up
//   to eight of them, the last chunk left out), voiced by the standard voice, against the
//   chosen minutes (counter ratio; target within 8 % at the default speeds, within 10 %
//   with every speed at 135 or at 190). speeds: 0 the defaults, 1 all 135, 2 all 190,
//   3 the defaults without the paragraph pause (what the pauses the user asked for add).
// The corpus is ../shared/corpus beside the source tree or VOCARTA_CORPUS_DIR.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "conversion/conversion_job.h"
#include "speech/espeak_engine.h"
#include "text/cp1251.h"
#include "text/line_reader.h"

namespace fs = std::filesystem;
using namespace vocarta;

namespace {

// The corpus folder: VOCARTA_CORPUS_DIR, or the one beside the source tree.
const std::string kCorpus = [] {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    return env && *env ? std::string(env) + "/" : std::string(VOCARTA_SHARED_DIR "/corpus/");
}();
const char* const kBooks[] = {"chekhov_drama_na_okhote.txt", "pushkin_pikovaya_dama.txt",
                              "sologub_tyazhelye_sny.txt"};

speech::EspeakEngine& engine() {
    static speech::EspeakEngine e;
    return e;
}

fs::path scratch() {
    std::string t = (fs::temp_directory_path() / "vocarta-listening-bench-XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
}

int wordsIn(const std::string& cp1251) {
    int words = 0;
    bool counted = false;
    for (char c : cp1251) {
        if (c == ' ') {
            counted = false;
        } else if (!counted && text::isLetter(c)) {
            ++words;
            counted = true;
        }
    }
    return words;
}

// Seconds of speech in a 16-bit mono 22050 Hz WAV file the engine wrote.
double wavSeconds(const fs::path& wav) {
    return static_cast<double>(fs::file_size(wav) - 44) / 2.0 / 22050.0;
}

double speakSeconds(const std::string& text, const fs::path& wav) {
    engine().setOutputFile(wav.string());
    engine().speak(text);
    engine().waitUntilDone();
    return wavSeconds(wav);
}

// About 200 words of narration (no dialog lines) from the middle of each book.
std::string narrationPassage() {
    std::string passage;
    for (const char* book : kBooks) {
        text::LineReader r(kCorpus + book);
        std::string line, part;
        int n = 0;
        while (r.next(line) && wordsIn(part) < 200) {
            if (++n < 120) continue;
            std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '-' || line[first] == '\x97') continue;
            part += line.substr(first) + " ";
        }
        passage += part;
    }
    return passage;
}

void BM_WordsPerMinute(benchmark::State& state) {
    if (!fs::exists(kCorpus + kBooks[0])) return state.SkipWithError("corpus is not here");
    const int voice = static_cast<int>(state.range(0));
    if (voice > engine().engineCount()) return state.SkipWithError("no such voice");
    const std::string passage = narrationPassage();
    const int words = wordsIn(passage);
    const fs::path dir = scratch();
    engine().selectEngine(voice);
    for (auto _ : state) {
        for (int speed : {135, 150, 170, 190}) {
            double s =
                speakSeconds("\\Spd=" + std::to_string(speed) + "\\ " + passage, dir / "w.wav");
            double wpm = words / (s / 60.0);
            state.counters["wpm_" + std::to_string(speed)] = wpm;
            state.counters["ratio_" + std::to_string(speed)] = wpm / speed;
        }
    }
    state.counters["words"] = words;
    state.SetLabel(engine().engineName(voice));
    fs::remove_all(dir);
}

void BM_ChunkLength(benchmark::State& state) {
    const std::string book = kCorpus + kBooks[state.range(0)];
    if (!fs::exists(book)) return state.SkipWithError("corpus is not here");
    const int minutes = static_cast<int>(state.range(1));
    conversion::JobParameters p;
    p.chunkMinutes = minutes;
    if (state.range(2) == 3) p.paragraphPause = 0;
    if (state.range(2) == 1 || state.range(2) == 2) {
        const int speed = state.range(2) == 1 ? 135 : 190;
        p.narrationSpeed = p.speechSpeed = p.authorSpeed = speed;
    }
    const fs::path dir = scratch();
    p.workFolder = dir.string();
    p.bookPath = book;
    p.bookName = "book";
    engine().selectEngine(1);
    std::vector<double> lengths;
    int chunks = 0;
    for (auto _ : state) {
        conversion::ConversionJob job(p, nullptr, nullptr);
        job.setResumePath((dir / "Vocarta.tmp").string());
        chunks = job.prepare().chunks;
        lengths.clear();
        for (int k = 1; k < chunks && k <= 8; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d.txt", k);
            text::LineReader r((dir / "book" / name).string());
            std::string chunkText, line;
            while (r.next(line)) chunkText += line;  // as the voicing joins a chunk's lines
            lengths.push_back(speakSeconds(chunkText, dir / "c.wav") / 60.0);
        }
    }
    if (lengths.empty()) return state.SkipWithError("the book makes no full chunk");
    std::sort(lengths.begin(), lengths.end());
    const double median = lengths.size() % 2
                              ? lengths[lengths.size() / 2]
                              : (lengths[lengths.size() / 2 - 1] + lengths[lengths.size() / 2]) / 2;
    state.counters["chunks"] = chunks;
    state.counters["voiced"] = static_cast<double>(lengths.size());
    state.counters["median_min"] = median;
    state.counters["ratio"] = median / minutes;
    const char* const variants[] = {"", ", all 135", ", all 190", ", no paragraph pause"};
    state.SetLabel(std::string(kBooks[state.range(0)]) + variants[state.range(2)]);
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_WordsPerMinute)->DenseRange(1, 14)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChunkLength)
    ->ArgsProduct({{0, 1, 2}, {5, 15, 30}, {0}})
    ->ArgsProduct({{0, 1, 2}, {15}, {1, 2, 3}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
