// The speech normaliser against `vocarta-cli say -f` of the largest corpus book, which
// normalises by default. Target: normalising adds at most 5 % to the say run. Compare
// BM_NormaliseBook (the normaliser alone on the text say -f speaks) with
// BM_SayBook/as_written (--no-normalise), and BM_SayBook/normalised with it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "normalise/normaliser.h"
#include "text/line_reader.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The corpus folder: VOCARTA_CORPUS_DIR when set (as for the tests), else ../shared/corpus.
const std::string kBook = [] {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    return std::string(env && *env ? env : VOCARTA_SHARED_DIR "/corpus") +
           "/sologub_tyazhelye_sny.txt";
}();

// The book as say -f speaks it: its lines joined with nothing between.
std::string bookText() {
    std::string text;
    vocarta::text::LineReader r(kBook);
    for (std::string line; r.next(line);) text += line;
    return text;
}

void BM_NormaliseBook(benchmark::State& state) {
    if (!fs::exists(kBook)) return state.SkipWithError("corpus book is not here");
    const std::string text = bookText();
    std::size_t out = 0;
    for (auto _ : state) {
        std::string spoken = vocarta::normalise::normaliseSpeech(text);
        out = spoken.size();
        benchmark::DoNotOptimize(spoken.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["grown_bytes"] = static_cast<double>(out) - static_cast<double>(text.size());
}

void sayBook(benchmark::State& state, bool normalise) {
    if (!fs::exists(kBook)) return state.SkipWithError("corpus book is not here");
    fs::path wav = fs::temp_directory_path() /
                   ("vocarta-normalise-bench-" + std::to_string(getpid()) + ".wav");
    std::vector<std::string> args = {VOCARTA_CLI_PATH, "say", "-f", kBook, "-o", wav.string()};
    if (!normalise) args.push_back("--no-normalise");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawn(&pid, VOCARTA_CLI_PATH, nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("vocarta-cli did not start");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("say failed");
    }
    if (fs::exists(wav)) state.counters["wav_MB"] = static_cast<double>(fs::file_size(wav)) / 1e6;
    fs::remove(wav);
}

void BM_SayBook_AsWritten(benchmark::State& state) {
    sayBook(state, false);
}
void BM_SayBook_Normalised(benchmark::State& state) {
    sayBook(state, true);
}

}  // namespace

BENCHMARK(BM_NormaliseBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SayBook_AsWritten)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SayBook_Normalised)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
