// The speech engine against the eSpeak NG command on the largest corpus book, both
// writing one WAV file: the engine gets the book with the narration tags in front
// (".\pit=100\.\Spd=136\.\pau=0\ "), `espeak-ng -v ru -s 136 -w` the same text without
// them. Target: the engine takes at most 1.15 x the command's wall time.
// A second engine run gives every book line its own tag prefix, as chunk files do.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "speech/espeak_engine.h"
#include "text/cp1251.h"
#include "text/line_reader.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The corpus beside the repository, or where VOCARTA_CORPUS_DIR says (a worktree elsewhere).
std::string corpusDir() {
    const char* dir = std::getenv("VOCARTA_CORPUS_DIR");
    return dir && *dir ? std::string(dir) : std::string(VOCARTA_SHARED_DIR "/corpus");
}

const std::string kBook = corpusDir() + "/sologub_tyazhelye_sny.txt";
const std::string kPrefix = ".\\pit=100\\.\\Spd=136\\.\\pau=0\\ ";

std::vector<std::string> bookLines() {
    std::vector<std::string> lines;
    vocarta::text::LineReader r(kBook);
    std::string line;
    while (r.next(line)) lines.push_back(line);
    return lines;
}

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("vocarta-engine-bench-" + std::to_string(getpid()) + name);
}

void speakIntoWav(benchmark::State& state, const std::string& text) {
    vocarta::speech::EspeakEngine engine;
    fs::path wav = scratch(".wav");
    for (auto _ : state) {
        engine.setOutputFile(wav.string());
        engine.speak(text);
        while (engine.pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string error = engine.takeError();
    if (!error.empty()) state.SkipWithError(error.c_str());
    state.counters["wav_MB"] = static_cast<double>(fs::file_size(wav)) / 1e6;
    fs::remove(wav);
}

void BM_EngineBookToWav(benchmark::State& state) {
    if (!fs::exists(kBook)) return state.SkipWithError("corpus book is not here");
    std::string text = kPrefix;
    for (const std::string& l : bookLines()) text += l + " ";
    speakIntoWav(state, text);
}

void BM_EngineBookToWavTaggedLines(benchmark::State& state) {
    if (!fs::exists(kBook)) return state.SkipWithError("corpus book is not here");
    std::string text;
    for (const std::string& l : bookLines()) text += kPrefix + l + " ";
    speakIntoWav(state, text);
}

void BM_EspeakCommandBookToWav(benchmark::State& state) {
    if (!fs::exists(kBook)) return state.SkipWithError("corpus book is not here");
    fs::path txt = scratch(".txt"), wav = scratch("-cmd.wav");
    {
        std::ofstream out(txt, std::ios::binary);
        for (const std::string& l : bookLines()) out << vocarta::text::cp1251ToUtf8(l) << " ";
    }
    std::vector<std::string> args = {"espeak-ng", "-v",         "ru", "-s",        "136",
                                     "-w",        wav.string(), "-f", txt.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("espeak-ng is not installed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("espeak-ng failed");
    }
    if (fs::exists(wav)) state.counters["wav_MB"] = static_cast<double>(fs::file_size(wav)) / 1e6;
    fs::remove(txt);
    fs::remove(wav);
}

}  // namespace

BENCHMARK(BM_EspeakCommandBookToWav)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EngineBookToWav)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EngineBookToWavTaggedLines)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
