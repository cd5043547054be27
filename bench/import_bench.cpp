// Import speed and memory on the corpus e-books: the largest (the 2.4 MB FB2 novel) must
// import in under 0.5 s; the zipped copy and the EPUB for comparison. maxrss_kb is the
// process's peak resident memory after the runs, to compare with the book's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "import/book_import.h"

namespace {

// The corpus beside the repository, or where VOCARTA_CORPUS_DIR says.
std::string ebooks() {
    const char* env = std::getenv("VOCARTA_CORPUS_DIR");
    return std::string(env && *env ? env : VOCARTA_SHARED_DIR "/corpus") + "/ebooks/";
}

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void importFile(benchmark::State& state, const std::string& name) {
    const std::string path = ebooks() + name;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("corpus file " + path + " is not here").c_str());
        return;
    }
    std::uint64_t lines = 0;
    for (auto _ : state) {
        auto book = vocarta::import::importBook(path);
        lines = book.lines.size();
        benchmark::DoNotOptimize(book);
    }
    const auto size = std::filesystem::file_size(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["file_kb"] = static_cast<double>(size) / 1024;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["maxrss_kb"] = static_cast<double>(maxRssKb());
}

void BM_ImportFb2Besy(benchmark::State& s) {
    importFile(s, "dostoevsky_besy.fb2");
}
void BM_ImportFb2ZipBesy(benchmark::State& s) {
    importFile(s, "dostoevsky_besy.fb2.zip");
}
void BM_ImportEpubPalata(benchmark::State& s) {
    importFile(s, "chekhov_palata_no_6.epub");
}

}  // namespace

BENCHMARK(BM_ImportFb2Besy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFb2ZipBesy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportEpubPalata)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
