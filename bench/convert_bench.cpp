// Converts the largest corpus book to MP3 with one encoder and with one encoder per core.
// Reports wall time, the time spent speaking, the encoders' CPU time, the speedup, the
// pipeline bound max(speaking, encoding CPU / jobs) and the median MP3 length against the
// chosen chunk minutes. Each case runs once: a run takes minutes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/chunk_loop.h"
#include "conversion/conversion_job.h"
#include "platform/process_runner_posix.h"
#include "speech/espeak_engine.h"

namespace fs = std::filesystem;
namespace conv = vocarta::conversion;

namespace {

const char* kBook = "sologub_tyazhelye_sny.txt";

// The kernel adds a child's time here only once it has ended and been waited for, and the total
// grows over the whole life of this process. A caller therefore takes the difference of two
// readings. User 2 s + 700000 µs and system 1 s + 500000 µs give 3 + 1.2 = 4.2 s.
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wall = 0, prepare = 0, speak = 0, encodeCpu = 0, medianMinutes = 0;
    int chunks = 0, jobs = 0;
};
// Set by the one-encoder case, which is registered first. If a filter leaves that case out, wall
// stays 0 and no speedup is reported.
Figures g_serial;

class Quiet : public conv::ConversionObserver {
  public:
    // The short sleep keeps a waiting loop from spinning and taking CPU from the encoders; when
    // there is work to do, the call returns at once and adds no delay.
    void pump(bool waiting) override {
        if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

void BM_ConvertLargestBook(benchmark::State& state) {
    fs::path book = fs::path(VOCARTA_SHARED_DIR) / "corpus" / kBook;
    if (!fs::exists(book)) {
        state.SkipWithError("the corpus book is not here");
        return;
    }
    int jobs = static_cast<int>(state.range(0));
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of one.
    if (jobs == 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        fs::path dir =
            fs::temp_directory_path() / ("vocarta-convert-bench-" + std::to_string(jobs));
        // Files left by an interrupted run must not be taken for this run's output.
        fs::remove_all(dir);
        fs::create_directories(dir);
        conv::JobParameters p;
        p.workFolder = dir.string();
        p.bookPath = book.string();
        p.jobs = jobs;
        std::string resume = (dir / conv::kResumeFileName).string();

        auto t0 = std::chrono::steady_clock::now();
        Quiet quiet;
        conv::ConversionJob job(p, nullptr, &quiet);
        // The job and the chunk loop below are given the same resume path, inside the scratch
        // folder, so a resume file elsewhere is not touched.
        job.setResumePath(resume);
        auto prep = job.prepare();
        auto t1 = std::chrono::steady_clock::now();

        double cpu0 = childCpuSeconds();
        // One engine for both cases: eSpeak is process-global state.
        static vocarta::speech::EspeakEngine engine;
        vocarta::platform::PosixProcessRunner runner;
        conv::ChunkLoop loop(engine, runner, &quiet, nullptr);
        loop.setParameters(p);
        loop.setResumePath(resume);
        auto r = loop.run();
        auto t2 = std::chrono::steady_clock::now();

        Figures f;
        f.jobs = jobs;
        f.chunks = prep.chunks;
        f.prepare = std::chrono::duration<double>(t1 - t0).count();
        f.wall = std::chrono::duration<double>(t2 - t1).count();
        f.speak = r.speakSeconds;
        f.encodeCpu = childCpuSeconds() - cpu0;
        std::vector<double> minutes;
        // Files are numbered from 1, so 5 chunks give 0001.mp3 to 0004.mp3. A book of a single
        // chunk leaves the list empty and the median 0.
        for (int k = 1; k < prep.chunks; ++k) {  // the last chunk is a remainder
            char n[16];
            std::snprintf(n, sizeof n, "%04d.mp3", k);
            minutes.push_back(conv::mp3Seconds(r.bookFolder + "/" + n) / 60.0);
        }
        std::sort(minutes.begin(), minutes.end());
        // With an even count this takes the upper of the two middle values: index 2 of 4.
        f.medianMinutes = minutes.empty() ? 0 : minutes[minutes.size() / 2];
        if (!r.failed.empty()) state.SkipWithError("some chunks failed");
        // UseManualTime reports this value, so preparation is left out of the measured time.
        state.SetIterationTime(f.wall);

        // With 60 s of speaking and 200 s of encoding CPU, one job is bound by encoding (200 s)
        // and four by speaking (60 against 50 s).
        double bound = std::max(f.speak, f.encodeCpu / jobs);
        state.counters["jobs"] = jobs;
        state.counters["chunks"] = f.chunks;
        state.counters["prepare_s"] = f.prepare;
        state.counters["voicing_wall_s"] = f.wall;
        state.counters["speak_s"] = f.speak;
        state.counters["encode_cpu_s"] = f.encodeCpu;
        state.counters["bound_s"] = bound;
        state.counters["wall_over_bound"] = f.wall / bound;
        state.counters["median_mp3_min"] = f.medianMinutes;
        state.counters["median_vs_chosen"] = f.medianMinutes / p.chunkMinutes;
        // Tests the argument, not jobs: on a single-core machine the per-core case also has jobs =
        // 1 and must not replace the baseline.
        if (state.range(0) == 1)
            g_serial = f;
        else if (g_serial.wall > 0)
            state.counters["speedup"] = g_serial.wall / f.wall;
        std::printf(
            "jobs=%d chunks=%d prepare=%.1fs voicing wall=%.1fs speak=%.1fs "
            "encode cpu=%.1fs bound=%.1fs wall/bound=%.2f median mp3=%.2f min "
            "(chosen %d, %.0f%%)%s\n",
            jobs, f.chunks, f.prepare, f.wall, f.speak, f.encodeCpu, bound, f.wall / bound,
            f.medianMinutes, p.chunkMinutes, 100.0 * f.medianMinutes / p.chunkMinutes,
            g_serial.wall > 0 && state.range(0) != 1
                ? (" speedup=" + std::to_string(g_serial.wall / f.wall)).c_str()
                : "");
        std::fflush(stdout);
        // Only now, as the MP3 lengths were read from this folder.
        fs::remove_all(dir);
    }
}

}  // namespace

// 1 = one encoder; 0 = one per core.
BENCHMARK(BM_ConvertLargestBook)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
