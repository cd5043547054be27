// Text preparation throughput: the start operation's text side (no dictionary, default
// settings) on the largest corpus book, in MB/s of book text (CPU time of the process,
// system time for the chunk files included). A second run on the book
// repeated eight times shows that memory does not grow with the book: compare maxrss_kb.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conversion/conversion_job.h"

namespace fs = std::filesystem;
using namespace vocarta::conversion;

namespace {

const std::string kBook = VOCARTA_SHARED_DIR "/corpus/sologub_tyazhelye_sny.txt";

class Scratch {
  public:
    explicit Scratch(const fs::path& base = fs::temp_directory_path()) {
        std::string t = (base / "vocarta-prepare-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        m_dir = t;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string dir() const { return m_dir.string(); }

  private:
    fs::path m_dir;
};

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Chunk files go to the temporary folder (disk) or, for the text work alone, to /dev/shm.
void runPrepare(benchmark::State& state, const std::string& book, bool inMemory) {
    std::error_code ec;
    Scratch out(inMemory && fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                             : fs::temp_directory_path());
    JobParameters p;
    p.workFolder = out.dir();
    p.bookPath = book;
    p.bookName = "book";
    const auto size = static_cast<std::int64_t>(fs::file_size(book));
    int chunks = 0;
    for (auto _ : state) {
        ConversionJob job(p, nullptr, nullptr);
        job.setResumePath(out.path("Vocarta.tmp"));
        chunks = job.prepare().chunks;
        benchmark::DoNotOptimize(chunks);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["chunks"] = chunks;
    state.counters["book_kb"] = static_cast<double>(size) / 1024.0;
    state.counters["maxrss_kb"] = static_cast<double>(maxRssKb());
}

void BM_PrepareCorpusBook(benchmark::State& state) {
    if (!fs::exists(kBook)) {
        state.SkipWithError("corpus book sologub_tyazhelye_sny.txt is not here");
        return;
    }
    runPrepare(state, kBook, state.range(0) == 1);
}

void BM_PrepareCorpusBookTimesEight(benchmark::State& state) {
    if (!fs::exists(kBook)) {
        state.SkipWithError("corpus book sologub_tyazhelye_sny.txt is not here");
        return;
    }
    Scratch in;
    const std::string big = in.path("big.txt");
    {
        // Stream copies: the benchmark itself must not hold the book either.
        std::ofstream dst(big, std::ios::binary);
        for (int k = 0; k < 8; ++k) {
            std::ifstream src(kBook, std::ios::binary);
            dst << src.rdbuf();
        }
    }
    runPrepare(state, big, true);
}

}  // namespace

// Argument 1: chunk files in memory (/dev/shm); 0: on disk.
BENCHMARK(BM_PrepareCorpusBook)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareCorpusBookTimesEight)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
