// Dictionary benchmarks: loading (dict-100k.dic, a generated 300,000-line file), building
// the applier's search trie, applying the dictionary over the largest corpus book, a full
// text-only preparation of that book with and without the dictionary, and the same as whole
// vocarta-cli processes on the book ten times over (the CPU ratio with / without).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "conversion/conversion_job.h"
#include "dictionary/applier.h"
#include "dictionary/dictionary.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/replace.h"

namespace fs = std::filesystem;
namespace vd = vocarta::dictionary;

namespace {

// VOCARTA_CORPUS_DIR overrides the corpus next to the repository, as for the tests.
const std::string kCorpus = [] {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    return env && *env ? std::string(env) + "/" : std::string(VOCARTA_SHARED_DIR "/corpus/");
}();
const std::string kBook = kCorpus + "sologub_tyazhelye_sny.txt";
const std::string kDict100k = kCorpus + "dict-100k.dic";
const std::string kDictLarge = kCorpus + "dict-large.dic";

bool present(benchmark::State& state, const std::string& path) {
    if (fs::exists(path)) return true;
    state.SkipWithError(("missing " + path).c_str());
    return false;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> v;
    vocarta::text::LineReader in(path);
    std::string l;
    while (in.next(l)) v.push_back(l);
    return v;
}

// The punctuation clean-up before the dictionary, approximately: leading blanks removed, a
// space before every , . ! ? : ; and double spaces made single.
std::string cleanUp(std::string s) {
    std::size_t b = s.find_first_not_of(" \t");
    s.erase(0, b == std::string::npos ? s.size() : b);
    for (const char* p : {",", ".", "!", "?", ":", ";"})
        vocarta::text::replaceAll(s, p, std::string(" ") + p);
    vocarta::text::replaceAll(s, "  ", " ");
    return s;
}

const std::vector<std::string>& bookLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        for (auto& l : readLines(kBook)) v.push_back(cleanUp(l));
        return v;
    }();
    return lines;
}

const vd::Dictionary& dict100k() {
    static const vd::Dictionary d = [] {
        vd::Dictionary x;
        x.load(kDict100k, false);
        return x;
    }();
    return d;
}

// 300,000 marker-format lines: dict-large.dic, then its lines again with a changed word.
const std::string& largeFile() {
    static const std::string path = [] {
        std::string p = (fs::temp_directory_path() / "vocarta_bench_300k.dic").string();
        auto src = readLines(kDictLarge);
        vocarta::text::LineWriter w(p, vocarta::text::LineWriter::Mode::Atomic);
        std::mt19937 rng(1);
        for (std::size_t k = 0; k < 300000; ++k) {
            std::string l = src[k % src.size()];
            if (k >= src.size()) {
                auto eq = l.find('=');
                l.insert(eq == std::string::npos ? l.size() : eq, 1, "абвгдежз"[rng() % 8]);
            }
            w.writeLine(l);
        }
        w.commit();
        return p;
    }();
    return path;
}

void BM_LoadDict100k(benchmark::State& state) {
    if (!present(state, kDict100k)) return;
    for (auto _ : state) {
        vd::Dictionary d;
        d.load(kDict100k, false);
        benchmark::DoNotOptimize(d.dicItem());
    }
}
BENCHMARK(BM_LoadDict100k)->Unit(benchmark::kMillisecond);

void BM_Load300kLines(benchmark::State& state) {
    if (!present(state, kDictLarge)) return;
    const std::string& path = largeFile();
    for (auto _ : state) {
        vd::Dictionary d;
        d.load(path, false);
        benchmark::DoNotOptimize(d.dicItem());
    }
}
BENCHMARK(BM_Load300kLines)->Unit(benchmark::kMillisecond);

void BM_Load300kLinesMergedIntoDict100k(benchmark::State& state) {
    if (!present(state, kDictLarge) || !present(state, kDict100k)) return;
    const std::string& path = largeFile();
    for (auto _ : state) {
        state.PauseTiming();
        vd::Dictionary d = dict100k();
        state.ResumeTiming();
        d.load(path, true);
        benchmark::DoNotOptimize(d.dicItem());
    }
}
BENCHMARK(BM_Load300kLinesMergedIntoDict100k)->Unit(benchmark::kMillisecond);

void BM_BuildApplierDict100k(benchmark::State& state) {
    if (!present(state, kDict100k)) return;
    const vd::Dictionary& d = dict100k();
    for (auto _ : state) {
        vd::Applier a(d.findTexts(), d.replacementTexts(), d.findTexts().size());
        benchmark::DoNotOptimize(a.patternCount());
    }
}
BENCHMARK(BM_BuildApplierDict100k)->Unit(benchmark::kMillisecond);

// The book's lines through the clean-up approximation only, copied as the application
// would get them.
void BM_BookLinesWithoutDictionary(benchmark::State& state) {
    if (!present(state, kBook)) return;
    const auto& lines = bookLines();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& l : lines) {
            std::string s = cleanUp(l);
            total += s.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BookLinesWithoutDictionary)->Unit(benchmark::kMillisecond);

void BM_BookLinesWithDict100k(benchmark::State& state) {
    if (!present(state, kBook) || !present(state, kDict100k)) return;
    const auto& lines = bookLines();
    const vd::Dictionary& d = dict100k();
    std::string warm = "x";
    d.applyDictionary(warm);  // the applier is built once per load
    std::size_t changed = 0;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& l : lines) {
            std::string s = cleanUp(l);
            const std::size_t before = s.size();
            d.applyDictionary(s);
            total += s.size();
            changed += s.size() != before;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["changed_lines"] =
        benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BookLinesWithDict100k)->Unit(benchmark::kMillisecond);

// The plain walk (every pair over every line) on the first 200 lines, for comparison.
void BM_First200LinesPlainWalkDict100k(benchmark::State& state) {
    if (!present(state, kBook) || !present(state, kDict100k)) return;
    const auto& lines = bookLines();
    const vd::Dictionary& d = dict100k();
    for (auto _ : state) {
        for (std::size_t k = 0; k < 200 && k < lines.size(); ++k) {
            std::string s = lines[k];
            for (std::size_t a = 0; a < d.findTexts().size(); ++a)
                vocarta::text::replaceAllNoCase(s, d.findTexts()[a], d.replacementTexts()[a]);
            benchmark::DoNotOptimize(s);
        }
    }
}
BENCHMARK(BM_First200LinesPlainWalkDict100k)->Unit(benchmark::kMillisecond);

void BM_First200LinesFastDict100k(benchmark::State& state) {
    if (!present(state, kBook) || !present(state, kDict100k)) return;
    const auto& lines = bookLines();
    const vd::Dictionary& d = dict100k();
    for (auto _ : state) {
        for (std::size_t k = 0; k < 200 && k < lines.size(); ++k) {
            std::string s = lines[k];
            d.applyDictionary(s);
            benchmark::DoNotOptimize(s);
        }
    }
}
BENCHMARK(BM_First200LinesFastDict100k)->Unit(benchmark::kMillisecond);

// The whole text side of a conversion (text only), as "vocarta-cli prepare" runs it.
void prepareBook(benchmark::State& state, const vd::Dictionary* d) {
    const fs::path work = fs::temp_directory_path() / "vocarta_bench_prepare";
    fs::create_directories(work);
    vocarta::conversion::JobParameters p;
    p.workFolder = work.string();
    p.bookPath = kBook;
    p.bookName = "sologub";
    p.textOnly = true;
    if (d) {
        std::string warm = "x";
        d->applyDictionary(warm);
    }
    for (auto _ : state) {
        vocarta::conversion::ConversionJob job(p, d, nullptr);
        job.setResumePath((work / "Vocarta.tmp").string());
        auto r = job.prepare();
        benchmark::DoNotOptimize(r.counted);
        state.counters["chunks"] = r.chunks;
    }
    fs::remove_all(work);
}

void BM_PrepareBookWithoutDictionary(benchmark::State& state) {
    if (!present(state, kBook)) return;
    prepareBook(state, nullptr);
}
BENCHMARK(BM_PrepareBookWithoutDictionary)->Unit(benchmark::kMillisecond);

void BM_PrepareBookWithDict100k(benchmark::State& state) {
    if (!present(state, kBook) || !present(state, kDict100k)) return;
    prepareBook(state, &dict100k());
}
BENCHMARK(BM_PrepareBookWithDict100k)->Unit(benchmark::kMillisecond);

// Both preparations in turn, so that the load of the machine weighs on both alike; the
// counters are the target's ratios (with / without the dictionary), by the clock and by the
// CPU time of this thread. Target: at most 3.
void BM_PrepareBookDict100kRatio(benchmark::State& state) {
    if (!present(state, kBook) || !present(state, kDict100k)) return;
    const fs::path work = fs::temp_directory_path() / "vocarta_bench_prepare_ratio";
    fs::create_directories(work);
    vocarta::conversion::JobParameters p;
    p.workFolder = work.string();
    p.bookPath = kBook;
    p.bookName = "sologub";
    p.textOnly = true;
    const vd::Dictionary& d = dict100k();
    std::string warm = "x";
    d.applyDictionary(warm);
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    auto wallNow = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    double wall[2] = {0, 0}, cpu[2] = {0, 0};
    for (auto _ : state) {
        for (int with = 0; with < 2; ++with) {
            const double w0 = wallNow(), c0 = cpuNow();
            vocarta::conversion::ConversionJob job(p, with ? &d : nullptr, nullptr);
            job.setResumePath((work / "Vocarta.tmp").string());
            auto r = job.prepare();
            benchmark::DoNotOptimize(r.counted);
            wall[with] += wallNow() - w0;
            cpu[with] += cpuNow() - c0;
        }
    }
    fs::remove_all(work);
    if (wall[0] > 0 && cpu[0] > 0) {
        state.counters["ratio_wall"] = wall[1] / wall[0];
        state.counters["ratio_cpu"] = cpu[1] / cpu[0];
    }
}
BENCHMARK(BM_PrepareBookDict100kRatio)->Unit(benchmark::kMillisecond);

void BM_LoadAndBuildDict100k(benchmark::State& state) {
    if (!present(state, kDict100k)) return;
    for (auto _ : state) {
        vd::Dictionary d;
        d.load(kDict100k, false);
        std::string s = "x";
        d.applyDictionary(s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadAndBuildDict100k)->Unit(benchmark::kMillisecond);

// The default dictionary of the installed program is dict-large.dic: loading and building
// it is what "say" of one sentence waits for. Target: at most 0.3 s.
void BM_LoadAndBuildDictLarge(benchmark::State& state) {
    if (!present(state, kDictLarge)) return;
    for (auto _ : state) {
        vd::Dictionary d;
        d.load(kDictLarge, false);
        std::string s = "x";
        d.applyDictionary(s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadAndBuildDictLarge)->Unit(benchmark::kMillisecond);

// CPU time (user + system) of one whole vocarta-cli run, loading included.
double processCpuSeconds(const std::vector<std::string>& args, const std::string& cwd) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

// "vocarta-cli prepare" of the largest corpus book ten times over (6.5 MB), with dict-100k.dic
// and without a dictionary, in turn, so that the load of the machine weighs on both alike.
// The counters: the median CPU seconds of each and their ratio. Target: at most 2.5.
void BM_CliPrepareBookTimesTenCpuRatio(benchmark::State& state) {
    if (!present(state, kBook) || !present(state, kDict100k)) return;
    const fs::path work =
        fs::temp_directory_path() / ("vocarta_bench_cli_" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string book = (work / "book10.txt").string();
    {
        std::ifstream in(kBook, std::ios::binary);
        const std::string once((std::istreambuf_iterator<char>(in)), {});
        std::ofstream out(book, std::ios::binary);
        for (int k = 0; k < 10; ++k) out << once;
    }
    const std::vector<std::string> common{VOCARTA_CLI_PATH, "prepare", book, "--workdir",
                                          work.string()};
    std::vector<std::string> plain = common, withDict = common;
    plain.push_back("--no-dict");  // not even the default dictionary
    withDict.insert(withDict.end(), {"--dict", kDict100k});
    std::vector<double> without, with;
    for (auto _ : state) {
        without.push_back(processCpuSeconds(plain, work.string()));
        with.push_back(processCpuSeconds(withDict, work.string()));
    }
    fs::remove_all(work);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double a = median(without), b = median(with);
    if (a <= 0 || b <= 0) {
        state.SkipWithError("vocarta-cli prepare failed");
        return;
    }
    state.counters["cpu_without_s"] = a;
    state.counters["cpu_dict100k_s"] = b;
    state.counters["ratio_cpu"] = b / a;
}
BENCHMARK(BM_CliPrepareBookTimesTenCpuRatio)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
