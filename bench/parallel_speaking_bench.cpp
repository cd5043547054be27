// The largest corpus book voiced with the speaking workers against the one in-process
// engine, at jobs = 1, 2 and the cores this process may use (taskset limits them). Each
// case reports wall time against the machine's limit: (speaking time + encoding CPU time)
// of the one-engine run at jobs = 1, divided by the cores. Each case also compares every
// chunk's MP3 with the jobs = 1 run's: the largest and the mean difference in seconds
// (the parallel run must stay within 0.1 s on every chunk). Each case runs once (minutes).
//   parallel_speaking_bench                      every case
//   taskset -c 0,1 parallel_speaking_bench       the same on two cores
// The corpus is ../shared/corpus beside the source tree, or VOCARTA_CORPUS_DIR.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/chunk_loop.h"
#include "conversion/conversion_job.h"
#include "conversion/normalising_engine.h"
#include "platform/process_runner_posix.h"
#include "speech/espeak_engine.h"
#include "speech/worker_speech_pool.h"

namespace fs = std::filesystem;
namespace conv = vocarta::conversion;

namespace {

const char* kBook = "sologub_tyazhelye_sny.txt";

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

class Quiet : public conv::ConversionObserver {
  public:
    void pump(bool waiting) override {
        if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

double g_limitCpu = 0;                 // speaking + encoding CPU of the jobs = 1 run
std::map<int, double> g_oneEngineMp3;  // chunk -> MP3 seconds of the jobs = 1 run

// range(0): jobs (0 = the usable cores); range(1): 1 = speaking workers, 0 = one engine.
void BM_VoiceLargestBook(benchmark::State& state) {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    fs::path book = (env && *env ? fs::path(env) : fs::path(VOCARTA_SHARED_DIR) / "corpus") / kBook;
    if (!fs::exists(book)) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    const int cores = usableCores();
    const int jobs = state.range(0) == 0 ? cores : static_cast<int>(state.range(0));
    const bool workers = state.range(1) == 1;
    for (auto _ : state) {
        fs::path dir =
            fs::temp_directory_path() / ("vocarta-parallel-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        conv::JobParameters p;
        p.workFolder = dir.string();
        p.bookPath = book.string();
        p.jobs = jobs;
        std::string resume = (dir / conv::kResumeFileName).string();
        Quiet quiet;
        conv::ConversionJob job(p, nullptr, &quiet);
        job.setResumePath(resume);
        auto prep = job.prepare();

        static vocarta::speech::EspeakEngine espeak;  // eSpeak is process-global state
        // As the program speaks (and as the workers do): through the reader's normalisation.
        static conv::NormalisingEngine engine(espeak);
        engine.setNormalising(p.normalise);
        vocarta::platform::PosixProcessRunner runner;
        vocarta::speech::WorkerSpeechPool pool(VOCARTA_CLI_PATH);
        conv::ChunkLoop loop(engine, runner, &quiet, nullptr);
        if (workers) loop.setSpeechPool(&pool);
        loop.setParameters(p);
        loop.setResumePath(resume);
        const double self0 = cpuSeconds(RUSAGE_SELF), child0 = cpuSeconds(RUSAGE_CHILDREN);
        auto t0 = std::chrono::steady_clock::now();
        auto r = loop.run();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double selfCpu = cpuSeconds(RUSAGE_SELF) - self0;
        const double childCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;  // encoders, workers
        if (!r.failed.empty()) state.SkipWithError("some chunks failed");
        std::map<int, double> mp3;
        for (const conv::VoicedChunk& v : r.voiced) mp3[v.chunk] = conv::mp3Seconds(v.mp3);
        if (jobs == 1 && !workers) g_oneEngineMp3 = mp3;
        double maxDiff = 0, sumDiff = 0;
        int compared = 0;
        for (const auto& [chunk, seconds] : mp3) {
            auto ref = g_oneEngineMp3.find(chunk);
            if (ref == g_oneEngineMp3.end()) continue;
            const double d = std::abs(seconds - ref->second);
            maxDiff = std::max(maxDiff, d);
            sumDiff += d;
            ++compared;
        }
        const double meanDiff = compared > 0 ? sumDiff / compared : 0;
        state.SetIterationTime(wall);
        if (jobs == 1 && !workers) g_limitCpu = r.speakSeconds + childCpu;
        const double limit = g_limitCpu / cores;
        state.counters["jobs"] = jobs;
        state.counters["cores"] = cores;
        state.counters["workers"] = workers;
        state.counters["chunks"] = prep.chunks;
        state.counters["wall_s"] = wall;
        state.counters["speak_s"] = r.speakSeconds;
        state.counters["cpu_s"] = selfCpu + childCpu;
        state.counters["max_chunk_diff_s"] = maxDiff;
        state.counters["mean_chunk_diff_s"] = meanDiff;
        if (limit > 0) {
            state.counters["limit_s"] = limit;
            state.counters["wall_over_limit"] = wall / limit;
        }
        std::printf(
            "jobs=%d cores=%d %s chunks=%d wall=%.1fs speak=%.1fs cpu=%.1fs "
            "limit=%.1fs wall/limit=%.2f chunk diff vs jobs=1: max %.3fs mean %.3fs (%d)\n",
            jobs, cores, workers ? "workers" : "one-engine", prep.chunks, wall, r.speakSeconds,
            selfCpu + childCpu, limit, limit > 0 ? wall / limit : 0.0, maxDiff, meanDiff, compared);
        std::fflush(stdout);
        fs::remove_all(dir);
    }
}

}  // namespace

// The one-engine run at jobs = 1 comes first: it sets the limit for the others.
BENCHMARK(BM_VoiceLargestBook)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
