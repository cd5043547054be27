#include "conversion/chunk_loop.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "conversion/encoder_command.h"
#include "tagging/book_folder.h"
#include "text/error.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

namespace {

using Clock = std::chrono::steady_clock;

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

std::string joinLines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : "\n") + x;
    return s;
}

}  // namespace

struct ChunkLoop::Run {
    Run(SpeechEngine& e, ProcessRunner& pr, ConversionObserver* o, const std::atomic<bool>& stop)
        : voicing(e, pr, o, stop) {}
    JobParameters p;
    ChunkLoopResult result;
    Voicing voicing;
    std::set<int> inFlight;  // being spoken or encoded
    std::set<int> failed;
    std::vector<RunningEncoder> encoders;
    int lastFinished = 0;
    bool resumeWarned = false;
};

ChunkLoop::ChunkLoop(SpeechEngine& engine, ProcessRunner& runner, ConversionObserver* observer,
                     Shutdown* shutdown)
    : m_engine(engine), m_runner(runner), m_observer(observer), m_shutdown(shutdown) {}

void ChunkLoop::stop() {
    if (m_running) {
        requestStop();
        return;
    }
    // Before any run there is no chunk in hand: the resume file keeps what it has.
    if (m_sink) m_sink(m_params);
}

ChunkLoopResult ChunkLoop::run() {
    if (m_running)
        throw Error("Озвучка уже идёт: второй сеанс нельзя начать, пока не закончен первый");
    m_running = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_running};
    m_stop.store(false);
    auto t0 = Clock::now();

    if (m_observer) m_observer->continueButtonVisible(false);

    // Settings first: voicing never runs with values nobody chose.
    JobParameters p = m_params;
    if (m_source) {
        auto problems = m_source(p);
        if (!problems.empty())
            throw Error("Настройки не загружены, озвучка не начата:\n" + joinLines(problems));
    }
    if (auto problems = validate(p); !problems.empty())
        throw Error("Неверные параметры, озвучка не начата:\n" + joinLines(problems));
    m_params = p;
    if (!p.voice.empty()) {
        try {
            m_engine.selectEngine(std::stoi(p.voice) + 1);
        } catch (const std::exception&) {
            throw Error("Номер голоса «" + p.voice + "» не является числом");
        }
    }

    ResumePoint rp = readResumeFile(m_resumePath);
    if (rp.lastNomer < 1)
        throw Error("В файле продолжения «" + m_resumePath +
                    "» не записано ни одного фрагмента: озвучивать нечего");
    if (rp.start < 1 || rp.start > rp.lastNomer)
        throw Error("Файл продолжения «" + m_resumePath + "» испорчен: первый фрагмент " +
                    std::to_string(rp.start) + " вне промежутка 1–" + std::to_string(rp.lastNomer));
    // Before any chunk is spoken: is there an encoder to run at all?
    p.encoderPath = resolveEncoder(p.encoderPath);

    m_state = ConversionState{};
    m_state.Dest = destFromWorkFolder(rp.Dest);
    m_state.nazvanie = rp.nazvanie;
    m_state.start = rp.start;
    m_state.lastNomer = rp.lastNomer;
    std::error_code ec;
    if (!fs::is_directory(m_state.bookFolder(), ec))
        throw Error("Папки книги «" + m_state.bookFolder() + "» нет: озвучивать нечего");

    Run r(m_engine, m_runner, m_observer, m_stop);
    r.p = p;
    r.result.start = rp.start;
    r.result.lastNomer = rp.lastNomer;
    r.result.bookFolder = m_state.bookFolder();
    if (m_observer) {
        m_observer->bookProgressMaximum(rp.lastNomer);
        m_observer->bookProgress(0);
    }

    try {
        if (p.jobs <= 1)
            voiceInOrder(r);
        else
            voiceInParallel(r);
    } catch (...) {
        for (auto& e : r.encoders) m_runner.terminate(e.pid);
        throw;
    }
    r.result.speakSeconds = r.voicing.speakSeconds();
    r.result.encodeSeconds = r.voicing.encodeSeconds();
    r.result.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (auto w = tagging::writeBookPlaylist(m_state.bookFolder(), m_state.nazvanie, p.bookPath,
                                            m_state.lastNomer);
        !w.empty() && m_observer)
        m_observer->warning(w);
    if (r.result.stopped) return r.result;

    if (m_observer) {
        m_observer->chunkNumber("");
        m_observer->status("Работа завершена");
        m_observer->pump(false);
        if (!r.result.failed.empty()) {
            std::string list;
            for (const auto& f : r.result.failed)
                list += (list.empty() ? "" : ", ") + chunkName(f.chunk);
            m_observer->warning("Не превратились в MP3 фрагменты: " + list +
                                ". Их текст и WAV сохранены; «Продолжить сеанс» начнёт с " +
                                chunkName(r.result.failed.front().chunk));
        }
        m_observer->panelsVisible(true);
    }
    if (p.shutDown && m_shutdown) {
        std::string why;
        if (!m_shutdown->request(why)) {
            r.result.shutdownRefused = why.empty() ? "компьютер не выключен" : why;
            if (m_observer) m_observer->warning(r.result.shutdownRefused);
        }
    }
    return r.result;
}

bool ChunkLoop::beginChunk(Run& r, int k) {
    m_state.nomer = k - 1;
    m_state.nextNomer(r.p, m_observer);
    std::error_code ec;
    if (fs::exists(m_state.w, ec)) return true;
    // The text goes only once its MP3 is there, so an MP3 without text is a finished chunk.
    if (nonEmptyFile(m_state.mp3)) {
        r.result.alreadyDone.push_back(k);
        r.lastFinished = std::max(r.lastFinished, k);
    } else {
        ChunkOutcome o;
        o.kind = ChunkOutcome::Kind::Failed;
        o.message = "нет текстового файла «" + m_state.w + "», фрагмент пропущен";
        chunkEnded(r, k, o, m_state.mp3);
        return false;
    }
    writeResume(r);
    return false;
}

void ChunkLoop::voiceInOrder(Run& r) {
    for (int k = r.result.start; k <= r.result.lastNomer; ++k) {
        if (m_stop.load()) return stopRun(r);
        if (beginChunk(r, k)) {
            r.inFlight.insert(k);
            ChunkOutcome o = r.voicing.ozvuchka(m_state, r.p);
            if (o.kind == ChunkOutcome::Kind::Stopped) return stopRun(r);
            chunkEnded(r, k, o, m_state.mp3);
        }
        if (m_observer) {
            m_observer->bookProgress(k);
            m_observer->pump(false);
        }
    }
}

void ChunkLoop::voiceInParallel(Run& r) {
    r.voicing.setDuringWait([this, &r] { pollEncoders(r); });
    auto tick = [this] {
        if (m_observer)
            m_observer->pump(true);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    for (int k = r.result.start; k <= r.result.lastNomer; ++k) {
        if (m_stop.load()) return stopRun(r);
        if (beginChunk(r, k)) {
            r.inFlight.insert(k);
            ChunkOutcome o = r.voicing.speak(m_state);
            if (o.kind == ChunkOutcome::Kind::Stopped) return stopRun(r);
            if (o.kind == ChunkOutcome::Kind::Failed) {
                chunkEnded(r, k, o, m_state.mp3);
            } else {
                // At most `jobs` encoders at once.
                while (true) {
                    pollEncoders(r);
                    if (static_cast<int>(r.encoders.size()) < r.p.jobs) break;
                    tick();
                    if (m_stop.load()) return stopRun(r);
                }
                try {
                    r.encoders.push_back(r.voicing.startEncoder(m_state, r.p, o.audioSeconds));
                } catch (const Error& e) {
                    ChunkOutcome f;
                    f.kind = ChunkOutcome::Kind::Failed;
                    f.message = e.what();
                    chunkEnded(r, k, f, m_state.mp3);
                }
            }
        }
        if (m_observer) {
            m_observer->bookProgress(k);
            m_observer->pump(false);
        }
    }
    if (m_observer && !r.encoders.empty()) m_observer->status(kStatusEncoding);
    while (true) {
        pollEncoders(r);
        if (r.encoders.empty()) break;
        tick();
        if (m_stop.load()) return stopRun(r);
    }
}

void ChunkLoop::pollEncoders(Run& r) {
    for (std::size_t i = 0; i < r.encoders.size();) {
        auto code = m_runner.poll(r.encoders[i].pid);
        if (!code) {
            ++i;
            continue;
        }
        RunningEncoder e = r.encoders[i];
        r.encoders.erase(r.encoders.begin() + static_cast<std::ptrdiff_t>(i));
        ChunkOutcome o = r.voicing.finishEncoding(e, *code, r.p);
        chunkEnded(r, e.chunk, o, e.mp3);
    }
}

void ChunkLoop::chunkEnded(Run& r, int k, const ChunkOutcome& o, const std::string& mp3) {
    r.inFlight.erase(k);
    if (o.kind == ChunkOutcome::Kind::Done) {
        if (auto w = tagging::tagAcceptedChunk(m_state.bookFolder(), m_state.nazvanie, r.p.bookPath,
                                               k, m_state.lastNomer);
            !w.empty() && m_observer)
            m_observer->warning(w);
        VoicedChunk v{k, mp3, o.audioSeconds};
        auto at = std::lower_bound(r.result.voiced.begin(), r.result.voiced.end(), k,
                                   [](const VoicedChunk& a, int b) { return a.chunk < b; });
        r.result.voiced.insert(at, v);
        r.lastFinished = std::max(r.lastFinished, k);
    } else {
        r.failed.insert(k);
        FailedChunk f{k, o.message};
        auto at = std::lower_bound(r.result.failed.begin(), r.result.failed.end(), k,
                                   [](const FailedChunk& a, int b) { return a.chunk < b; });
        r.result.failed.insert(at, f);
        if (m_observer)
            m_observer->warning("Фрагмент " + chunkName(k) + " не превратился в MP3: " + o.message);
    }
    writeResume(r);
}

void ChunkLoop::writeResume(Run& r) {
    // The lowest chunk not finished yet, so continue never skips one; with none open,
    // the chunk just finished, as the resume file has always said.
    int first = 0;
    if (!r.inFlight.empty()) first = *r.inFlight.begin();
    if (!r.failed.empty() && (first == 0 || *r.failed.begin() < first)) first = *r.failed.begin();
    if (first == 0) first = r.lastFinished > 0 ? r.lastFinished : r.result.start;
    try {
        writeResumeFile({first, m_state.lastNomer, m_state.Dest, m_state.nazvanie}, m_resumePath);
        r.result.resumeStart = first;
    } catch (const Error& e) {
        if (m_observer && !r.resumeWarned)
            m_observer->warning(std::string("Файл продолжения не записан: ") + e.what());
        r.resumeWarned = true;
    }
}

void ChunkLoop::stopRun(Run& r) {
    r.result.stopped = true;
    if (m_sink) {
        try {
            m_sink(r.p);
        } catch (const Error& e) {
            if (m_observer) m_observer->warning(e.what());
        }
    }
    writeResume(r);
    m_engine.stop();
    for (auto& e : r.encoders) {
        m_runner.terminate(e.pid);
        removeFileIfPresent(e.mp3);  // half an MP3 is no MP3; the text is still there
        removeFileIfPresent(e.log);
    }
    r.encoders.clear();
}

}  // namespace vocarta::conversion
