/*
 * Speaks chunks on engines that the caller owns, one chunk per engine at a time. open() sets how
 * many workers take part, submit() starts a chunk on the first idle one, and poll() collects
 * results and frees the workers. A worker's `chunk` number is the shared state that says whether
 * it is busy, with 0 for idle, so chunk numbers must start at 1. The engines must outlive the
 * pool, because closing it may still stop them.
 */
#include "conversion/engine_speech_pool.h"

#include <algorithm>
#include <filesystem>

#include "conversion/speech_watch.h"
#include "conversion/voicing.h"
#include "text/error.h"

namespace vocarta::conversion {

EngineSpeechPool::EngineSpeechPool(std::vector<SpeechEngine*> engines) {
    for (SpeechEngine* e : engines) {
        Worker w;
        w.engine = e;
        m_workers.push_back(w);
    }
}

EngineSpeechPool::~EngineSpeechPool() {
    close();
}

void EngineSpeechPool::open(int workers, const SpeakerSettings& settings) {
    close();
    m_early.clear();
    // This test must come before the clamp, whose upper bound would otherwise be 0, below its
    // lower bound of 1.
    if (m_workers.empty()) throw Error("Нет голосового движка: озвучивать нечем");
    // With three engines, a request for 8 workers gives 3 and a request for 0 gives 1.
    m_open = std::clamp(workers, 1, static_cast<int>(m_workers.size()));
    for (int i = 0; i < m_open; ++i) {
        SpeechEngine& e = *m_workers[static_cast<std::size_t>(i)].engine;
        if (e.selectedEngine() != settings.engine) e.selectEngine(settings.engine);
    }
}

int EngineSpeechPool::idle() const {
    int n = 0;
    for (int i = 0; i < m_open; ++i) n += m_workers[static_cast<std::size_t>(i)].chunk == 0;
    return n;
}

// False means that no worker is free and the chunk was not taken. True means that poll() will
// report it, unless close() comes first.
bool EngineSpeechPool::submit(int chunk, const std::string& textPath, const std::string& wavPath) {
    Worker* free = nullptr;
    for (int i = 0; i < m_open && !free; ++i)
        if (m_workers[static_cast<std::size_t>(i)].chunk == 0)
            free = &m_workers[static_cast<std::size_t>(i)];
    if (!free) return false;
    std::string chunkText;
    try {
        chunkText = Voicing::readChunkText(textPath);
    } catch (const Error& e) {
        // The worker stays idle, and the failure waits in `m_early` so that it reaches the caller
        // through poll() like any other.
        m_early.push_back({chunk, false, std::string("текст фрагмента не прочитан: ") + e.what()});
        return true;
    }
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(textPath, ec);
    free->chunk = chunk;
    // If the size cannot be read, the deadline is worked out from 0 bytes.
    free->textBytes = ec ? 0 : static_cast<std::uint64_t>(bytes);
    free->since = std::chrono::steady_clock::now();
    // What the engine failed at before belongs to other speech, not to this chunk.
    discardErrors(*free->engine);
    free->engine->setOutputFile(wavPath);
    free->engine->speak(chunkText);
    return true;
}

std::vector<SpeechReply> EngineSpeechPool::poll() {
    std::vector<SpeechReply> out;
    // The swap empties `m_early`, so each early failure is reported once.
    out.swap(m_early);
    for (int i = 0; i < m_open; ++i) {
        Worker& w = m_workers[static_cast<std::size_t>(i)];
        if (w.chunk == 0) continue;
        SpeechEngine& e = *w.engine;
        if (e.pending() > 0) {
            const double ran =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - w.since).count();
            if (ran <= speechDeadlineSeconds(w.textBytes)) continue;
            // Its speaking process hung or was stopped: stopping the engine ends it.
            e.stop();
            // Errors left by the stop are dropped, since the timeout is the reason reported.
            discardErrors(e);
            out.push_back({w.chunk, false, engineTimedOutText(w.textBytes)});
        } else if (std::string err = e.takeError(); !err.empty()) {
            out.push_back({w.chunk, false, "речь не записана: " + err});
        } else {
            out.push_back({w.chunk, true, {}});
        }
        // Reached only when a reply was made; a chunk still within its deadline skips this and
        // keeps its worker.
        w.chunk = 0;
    }
    return out;
}

// Chunks cut off here get no reply, and replies not yet collected are dropped.
void EngineSpeechPool::close() {
    for (Worker& w : m_workers) {
        if (w.chunk == 0) continue;
        w.engine->stop();
        discardErrors(*w.engine);
        w.chunk = 0;
    }
    m_early.clear();
}

std::optional<ChunkProgress> EngineSpeechPool::progress(int chunk) const {
    for (int i = 0; i < m_open; ++i) {
        const Worker& w = m_workers[static_cast<std::size_t>(i)];
        if (w.chunk == chunk)
            return ChunkProgress{w.engine->position(), static_cast<std::int64_t>(2 * w.textBytes)};
    }
    return std::nullopt;
}

}  // namespace vocarta::conversion
