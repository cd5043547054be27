/*
 * Reports how a chunk loop ended and turns that into an exit code. A stopped run gets a short note
 * on `err` and nothing more; otherwise the book, its MP3 files and the times go to `out`, and
 * failures to `err`. The only state kept between calls is a count of live batch objects, which
 * decides whether the note names the command for going on.
 */
#include "run_summary.h"

#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "progress_display.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;

namespace {
// A count rather than a flag lets the objects nest: with two alive, destroying one leaves 1 and
// the hint stays off.
int g_batches = 0;  // ContinueHintByBatch objects alive
}  // namespace

ContinueHintByBatch::ContinueHintByBatch() {
    ++g_batches;
}

ContinueHintByBatch::~ContinueHintByBatch() {
    --g_batches;
}

int printRunSummary(const conv::ChunkLoopResult& r, int jobs, std::ostream& out,
                    std::ostream& err) {
    // Tested before the failures, so a stopped run that also has failed chunks returns
    // kExitInterrupted and does not list them.
    if (r.stopped) {
        err << "Остановлено. Место записано в " << conv::kResumeFileName << ": с фрагмента "
            << conv::chunkName(r.resumeStart) << " из " << conv::chunkName(r.lastChunk) << "."
            << (g_batches > 0 ? "" : " Продолжить: vocarta-cli continue") << "\n";
        return kExitInterrupted;
    }

    out << "Папка книги: " << r.bookFolder << "\n";
    for (const auto& m : r.summary.mp3s)
        out << "  " << conv::chunkName(m.chunk) << ".mp3  " << formatDuration(m.seconds) << "\n";
    out << "MP3-файлов: " << r.summary.mp3s.size() << ", общая длительность "
        << formatDuration(r.summary.seconds) << "\n";
    if (!r.kept.empty())
        out << "Озвучены заново: " << r.voiced.size() << "; без изменений оставлены ("
            << r.kept.size() << "): " << conv::chunkList(r.kept)
            << " — их текст и настройки озвучки те же\n";
    // Wall time first; the speaking and encoding times are sums over workers and processes
    // that ran side by side and may well exceed it.
    out << "Время работы: " << formatDuration(r.wallSeconds) << "\n";
    out << "Озвучка: в сумме " << formatDuration(r.speakSeconds)
        << " (фрагменты могли озвучиваться одновременно)\n";
    out << "Кодировщики: в сумме " << formatDuration(r.encodeSeconds) << " (работали до " << jobs
        << " одновременно, поэтому сумма может быть больше времени работы)\n";
    // Has no effect on the exit code.
    if (!r.shutdownRefused.empty()) err << r.shutdownRefused << "\n";
    if (!r.failed.empty()) {
        err << "Не превратились в MP3 фрагменты (" << r.failed.size() << "):\n";
        // Chunks that only lack their text are one line however many there are.
        std::vector<int> missing;
        auto flushMissing = [&] {
            if (!missing.empty())
                err << "  " << conv::chunkList(missing) << ": нет текстового файла\n";
            missing.clear();
        };
        for (auto& f : r.failed) {
            if (f.reason == conv::FailureReason::TextMissing) {
                // A gap starts a new line: missing 4, 5, 6 and 9 print 4 to 6 first, because 6 is
                // not 9 - 1, and then 9.
                if (!missing.empty() && missing.back() != f.chunk - 1) flushMissing();
                missing.push_back(f.chunk);
                continue;
            }
            flushMissing();
            err << "  " << conv::chunkName(f.chunk) << ": " << f.message << "\n";
        }
        // The last group has no later entry to push it out.
        flushMissing();
        err << conv::failedChunksAdvice(r.failed, r.bookFolder, "vocarta-cli continue") << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace vocarta::cli
