// The reading steps the engine adds before eSpeak NG speaks, on the largest corpus book
// (Dostoevsky's «Бесы», imported from its FB2): the normaliser, and the cutting of every
// text run into Russian pieces and foreign passages with their language guessed. Target:
// together at most 5 % of the speaking time. Compare the bytes per second of
// BM_ReadingSteps with those of BM_SpeakSample (`vocarta-cli say -f` of the book's first
// 20,000 bytes, which does the same steps and speaks): the share is speak ÷ read.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conversion/speech_tags.h"
#include "import/book_import.h"
#include "normalise/normaliser.h"
#include "speech/foreign_passages.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kBook = [] {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    return std::string(env && *env ? env : VOCARTA_SHARED_DIR "/corpus") +
           "/ebooks/dostoevsky_besy.fb2";
}();

// The book's lines as the text side reads them (cp1251), paragraph by paragraph.
const std::vector<std::string>& bookLines() {
    static const std::vector<std::string> lines = [] {
        if (!fs::exists(kBook)) return std::vector<std::string>();
        return vocarta::import::importBook(kBook).lines;
    }();
    return lines;
}

void BM_ReadingSteps(benchmark::State& state) {
    const auto& lines = bookLines();
    if (lines.empty()) return state.SkipWithError("corpus book is not here");
    vocarta::speech::LanguageIdentifier id;
    std::size_t bytes = 0, passages = 0;
    for (const auto& l : lines) bytes += l.size();
    for (auto _ : state) {
        passages = 0;
        for (const auto& line : lines) {
            const std::string spoken = vocarta::normalise::normaliseSpeech(line);
            for (const auto& seg : vocarta::conversion::splitSpeechTags(spoken))
                for (const auto& piece : vocarta::speech::splitForeignPassages(
                         seg, [&](const std::string& p) { return id.guess(p); }))
                    passages += !piece.language.empty();
        }
        benchmark::DoNotOptimize(passages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["foreign_passages"] = static_cast<double>(passages);
}

void BM_SpeakSample(benchmark::State& state) {
    const auto& lines = bookLines();
    if (lines.empty()) return state.SkipWithError("corpus book is not here");
    const std::string stem =
        (fs::temp_directory_path() / ("vocarta-reading-bench-" + std::to_string(getpid())))
            .string();
    std::string sample;
    for (const auto& l : lines) {
        if (sample.size() > 20000) break;
        sample += l + "\r\n";
    }
    std::ofstream(stem + ".txt", std::ios::binary) << sample;
    std::vector<std::string> args = {VOCARTA_CLI_PATH, "say", "-f",
                                     stem + ".txt",    "-o",  stem + ".wav"};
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.size()));
    fs::remove(stem + ".txt");
    fs::remove(stem + ".wav");
}

}  // namespace

BENCHMARK(BM_ReadingSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeakSample)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
