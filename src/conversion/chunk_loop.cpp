#include "conversion/chunk_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/conversion_job.h"
#include "conversion/cut_record.h"
#include "conversion/encoder_command.h"
#include "conversion/run_lock.h"
#include "conversion/speech_marks.h"
#include "conversion/speech_watch.h"
#include "conversion/voice_id.h"
#include "conversion/voiced_record.h"
#include "tagging/book_folder.h"
#include "tagging/chapter_list.h"
#include "tagging/mp3_tags.h"
#include "text/error.h"
#include "text/line_writer.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::conversion {

namespace {

using Clock = std::chrono::steady_clock;

// The highest chunk number that has a text, WAV or MP3 file in `folder` (0: none).
int highestChunkIn(const std::string& folder) {
    int best = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        best = std::max(best, chunkNumberOf(it->path().filename().string()));
    return best;
}

// An ID3v2 tag at the start: what tagging writes into every accepted MP3.
bool startsWithTag(const std::string& path) {
    // Three bytes are enough for the "ID3" mark; a shorter file counts as untagged.
    char head[3] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;  // nothing to tag
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3';
}

std::uint64_t textSize(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

std::string joinLines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : "\n") + x;
    return s;
}

}  // namespace

// Expects ascending numbers. Each pass takes the longest consecutive stretch from i to j: 1, 2, 3,
// 5 gives "0001–0003, 0005". A stretch of two is written with a comma, "0001, 0002", and an empty
// list gives an empty string.
std::string chunkList(const std::vector<int>& chunks) {
    std::string s;
    for (std::size_t i = 0; i < chunks.size();) {
        std::size_t j = i;
        while (j + 1 < chunks.size() && chunks[j + 1] == chunks[j] + 1) ++j;
        s += (s.empty() ? "" : ", ") + chunkName(chunks[i]);
        if (j > i) s += (j == i + 1 ? ", " : "–") + chunkName(chunks[j]);
        i = j + 1;
    }
    return s;
}

// Looks at the disk now, not at the failure messages: a chunk whose text exists goes to `kept`,
// the others to `lost`. With 3 kept and 5 lost, the result lists both, then has one sentence about
// 0003 and one about 0005. When all fall on one side, that sentence says "Их" instead of repeating
// the numbers.
std::string failedChunksAdvice(const std::vector<FailedChunk>& failed,
                               const std::string& bookFolder, const std::string& retry) {
    std::vector<int> all, kept, lost;
    // Stays true only while each kept chunk also has its WAV; one missing WAV makes the text
    // promise the texts alone.
    bool wavs = true;
    std::error_code ec;
    for (const auto& f : failed) {
        all.push_back(f.chunk);
        const std::string base = bookFolder + "/" + chunkName(f.chunk);
        if (fs::exists(base + ".txt", ec)) {
            kept.push_back(f.chunk);
            wavs = wavs && fs::exists(base + ".wav", ec);
        } else {
            lost.push_back(f.chunk);
        }
    }
    std::string s = chunkList(all) + ".";
    if (!kept.empty())
        s += std::string(lost.empty() ? " Их" : " У " + chunkList(kept) + " ") +
             (wavs ? " текст и WAV сохранены" : " текст сохранён") + "; " + retry + " повторит их.";
    if (!lost.empty())
        s += " " + std::string(kept.empty() ? "Их" : "У " + chunkList(lost)) +
             " текста нет: повторить нельзя, подготовьте книгу заново.";
    // "Их  текст" / "У 0001  текст": one space only.
    for (std::size_t at; (at = s.find("  ")) != std::string::npos;) s.erase(at, 1);
    return s;
}

std::string voiceProblem(const SpeechEngine& engine, const std::optional<int>& voice) {
    if (!voice) return {};
    const int count = engine.engineCount();
    if (*voice >= 0 && *voice < count) return {};
    if (count == 0)
        return "Номер голоса " + std::to_string(*voice) +
               " не из списка: у голосового движка нет ни одного голоса";
    // The settings hold the voice from 0, the list shows it from 1.
    return "Номер голоса " + std::to_string(*voice) + " вне списка: голоса от 0 до " +
           std::to_string(count - 1) + " (в списке голосов — от 1 до " + std::to_string(count) +
           ")";
}

std::string voiceProblem(const SpeechEngine& engine, const JobParameters& p) {
    if (std::string why =
            voiceIdProblem(knownVoices(), {p.narrationVoice, p.characterVoice, p.authorVoice});
        !why.empty())
        return why;
    // A number counts only for a role without an id of its own.
    if (!p.narrationVoice.empty() && !p.characterVoice.empty() && !p.authorVoice.empty()) return {};
    return voiceProblem(engine, p.voice);
}

RunSummary summariseRun(const ChunkLoopResult& r) {
    RunSummary s;
    std::set<int> failed;
    for (const auto& f : r.failed) failed.insert(f.chunk);
    for (int k = 1; k <= r.lastChunk; ++k) {  // the whole book, also chunks done before
        if (failed.count(k)) continue;
        const double seconds = mp3Seconds(r.bookFolder + "/" + chunkName(k) + ".mp3");
        if (seconds < 0) continue;
        s.mp3s.push_back({k, seconds});
        s.seconds += seconds;
    }
    return s;
}

struct ChunkLoop::Run {
    Run(SpeechEngine& e, ProcessRunner& pr, ConversionObserver* o, const std::atomic<bool>& stop)
        : voicing(e, pr, o, stop) {}
    JobParameters p;
    ChunkLoopResult result;
    Voicing voicing;
    std::set<int> inFlight;  // being spoken or encoded
    std::set<int> spoken;    // their speech behind them (ended ones too), for the progress
    int finished = 0;        // chunks of this run that ended: MP3 accepted, done before, failed
    std::set<int> failed;
    std::vector<RunningEncoder> encoders;
    int lastFinished = 0;
    bool resumeWarned = false;
    int missingFrom = 0, missingTo = 0;     // a run of chunks without text, told as one
    VoicedRecord voicedFrom;                // what the book folder's MP3s were made from
    std::string settingsHash;               // this run's voice settings
    std::map<int, std::string> textHashes;  // of the chunks begun, before their text goes
    std::map<int, std::chrono::steady_clock::time_point> begun;  // for the chunk's times
    bool recordWarned = false;
    std::optional<CutRecord> cut;  // the book folder's, whose resume point the run keeps
    bool cutWarned = false;
    bool poolClosed = false;  // by a stop
};

ChunkLoop::ChunkLoop(SpeechEngine& engine, ProcessRunner& runner, ConversionObserver* observer,
                     Shutdown* shutdown)
    : m_engine(engine),
      m_runner(runner),
      m_observer(observer),
      m_shutdown(shutdown),
      m_enginePool(engine) {}

// During a run this only raises the flag, and stopRun saves the settings later; outside a run the
// settings are saved here at once.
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
    // A stop asked for before the loop got here (a Ctrl-C right after the handler was
    // installed) still stops this run; it is cleared once the run is over.
    struct Guard {
        bool& flag;
        std::atomic<bool>& stop;
        ~Guard() {
            flag = false;
            stop.store(false);
        }
    } guard{m_running, m_stop};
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
    // Never another voice than the one chosen: a number the engine does not list would be
    // ignored by it and the book spoken in its first voice.
    if (std::string why = voiceProblem(m_engine, p); !why.empty())
        throw Error(why + "; озвучка не начата");
    m_params = p;
    if (auto number = engineVoiceNumber(p)) m_engine.selectEngine(*number + 1);

    RunLock lock(resumeFolderOf(m_resumePath));
    const std::string resumeRead =
        m_bookFolder.empty() ? m_resumePath : (fs::path(m_bookFolder) / kCutRecordName).string();
    ResumePoint rp =
        m_bookFolder.empty() ? readResumeFile(m_resumePath) : bookResumePoint(m_bookFolder);
    if (rp.lastChunk < 1)
        throw Error("В файле продолжения «" + resumeRead +
                    "» не записано ни одного фрагмента: озвучивать нечего");
    if (rp.start < 1 || rp.start > rp.lastChunk)
        throw Error("Файл продолжения «" + resumeRead + "» испорчен: первый фрагмент " +
                    std::to_string(rp.start) + " вне промежутка 1–" + std::to_string(rp.lastChunk));
    // Before any chunk is spoken: is there an encoder to run at all?
    p.encoderPath = resolveEncoder(p.encoderPath);

    m_state = ConversionState{};
    m_state.Dest = destFromWorkFolder(rp.Dest);
    m_state.bookName = rp.bookName;
    m_state.start = rp.start;
    m_state.lastChunk = rp.lastChunk;
    std::error_code ec;
    if (!fs::is_directory(m_state.bookFolder(), ec))
        throw Error("Папки книги «" + m_state.bookFolder() + "» нет: озвучивать нечего");
    // Every chunk writes its WAV and MP3 there: one message for the folder, not one for
    // each chunk.
    if (::faccessat(AT_FDCWD, m_state.bookFolder().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw Error("В папку книги «" + m_state.bookFolder() + "» нельзя записывать (" +
                    systemErrorText(errno) +
                    "): озвучка не начата. Разрешите запись в эту папку и продолжите сеанс");
    lock.add(m_state.bookFolder(), RunLock::Kind::Book);
    // A run killed while it wrote one of the folder's records left its temporary copy.
    for (const char* record : {kVoicedRecordName, kCutRecordName, tagging::kChapterListName})
        text::removeTemporaryCopies(m_state.bookFolder() + "/" + record);
    // Held under the book's lock: a resume file of a cut the folder no longer holds would
    // voice the wrong chunks with the wrong totals.
    if (std::string why = resumeCutMismatch(rp, m_state.bookFolder(), resumeRead); !why.empty())
        throw Error(why);
    m_state.cutId = rp.cut;
    if (m_state.cutId.empty())
        if (auto cut = readCutRecord(m_state.bookFolder())) m_state.cutId = cut->id;
    removeStalePreparations(m_state.Dest);
    makeEncoderLogFolder();
    // A last chunk beyond every chunk file is not this folder's book: walking up to it
    // would only report missing chunks.
    if (const int highest = highestChunkIn(m_state.bookFolder()); rp.lastChunk > highest)
        throw Error("Файл продолжения «" + resumeRead + "» испорчен: последний фрагмент " +
                    std::to_string(rp.lastChunk) + ", а в папке книги «" + m_state.bookFolder() +
                    "» " +
                    (highest == 0 ? std::string("нет ни одного фрагмента")
                                  : "фрагменты только до " + chunkName(highest)));

    Run r(m_engine, m_runner, m_observer, m_stop);
    r.p = p;
    r.result.start = rp.start;
    r.result.lastChunk = rp.lastChunk;
    r.result.bookFolder = m_state.bookFolder();
    r.settingsHash = voiceSettingsHash(p);
    r.voicedFrom = readVoicedRecord(r.result.bookFolder);
    r.cut = readCutRecord(r.result.bookFolder);
    if (m_observer) m_observer->bookProgressMaximum(rp.lastChunk);
    showProgress(r);

    try {
        m_poolSpeakSeconds = 0;
        voiceWithWorkers(r);
    } catch (...) {
        endEncoders(r);
        throw;
    }
    tellMissing(r);
    r.result.speakSeconds = m_poolSpeakSeconds;
    r.result.encodeSeconds = r.voicing.encodeSeconds();
    r.result.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (auto w = tagging::writeBookPlaylist(m_state.bookFolder(), m_state.bookName, p.bookPath,
                                            m_state.lastChunk);
        !w.empty() && m_observer)
        m_observer->warning(w);
    if (r.result.stopped) return r.result;
    r.result.summary = summariseRun(r.result);

    if (m_observer) {
        m_observer->finished(r.result);
        m_observer->chunkNumber("");
        m_observer->status("Работа завершена");
        m_observer->pump(false);
        if (!r.result.failed.empty())
            m_observer->warning(
                "Не превратились в MP3 фрагменты: " +
                failedChunksAdvice(r.result.failed, r.result.bookFolder, "«Продолжить сеанс»"));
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

// Where the chapters that begin in chunk k are heard, before its tags name them.
// The speech engine left the word marks of the chunk's WAV beside it; without them (or for
// a heading they do not reach) the time is estimated from the chunk's length.
void ChunkLoop::recordChapterTimes(int k, double audioSeconds, const std::string& mp3) {
    const std::string wav = fs::path(mp3).replace_extension(".wav").string();
    const std::optional<SpeechMarks> marks = readSpeechMarks(wav);
    auto w = tagging::recordChapterTimes(
        m_state.bookFolder(), k,
        [&] { return audioSeconds > 0 ? audioSeconds : tagging::mp3Duration(mp3); },
        [&](const tagging::Chapter& c) -> std::optional<double> {
            if (!marks || c.textLength <= 0) return std::nullopt;
            // The engine may have spoken numbers out in words: the place, in proportion.
            const std::int64_t at = marks->textLength == c.textLength
                                        ? c.textOffset
                                        : c.textOffset * marks->textLength / c.textLength;
            return secondsAtOffset(*marks, at);
        });
    if (!w.empty() && m_observer) m_observer->warning(w);
    std::error_code ec;
    fs::remove(speechMarksPathFor(wav), ec);
}

bool ChunkLoop::beginChunk(Run& r, int k) {
    r.begun[k] = std::chrono::steady_clock::now();
    m_state.chunkNumber = k - 1;
    m_state.nextChunk(r.p, m_observer);
    std::error_code ec;
    if (fs::exists(m_state.w, ec)) {
        const std::string textHash = chunkTextHash(m_state.w);
        if (!voicedFromSame(r.voicedFrom, k, textHash, r.settingsHash) ||
            !nonEmptyFile(m_state.mp3)) {
            r.textHashes[k] = textHash;
            return true;
        }
        // Its MP3 was made from this very text with these settings: it is kept as it is.
        keepVoicedChunk(r, k);
        return false;
    }
    // The text goes only once its MP3 is there, so an MP3 without text is a finished chunk.
    if (nonEmptyFile(m_state.mp3)) {
        // A run killed after the text went but before the tags were written leaves an
        // MP3 without them: tag it now.
        recordChapterTimes(k, -1, m_state.mp3);
        if (!startsWithTag(m_state.mp3))
            if (auto w = tagging::tagAcceptedChunk(m_state.bookFolder(), m_state.bookName,
                                                   r.p.bookPath, k, m_state.lastChunk);
                !w.empty() && m_observer)
                m_observer->warning(w);
        r.result.alreadyDone.push_back(k);
        r.lastFinished = std::max(r.lastFinished, k);
        r.spoken.insert(k);
        ++r.finished;
        showProgress(r);
    } else {
        ChunkOutcome o;
        o.kind = ChunkOutcome::Kind::Failed;
        o.message = "нет текстового файла «" + m_state.w + "», фрагмент пропущен";
        if (r.missingTo != k - 1) tellMissing(r);
        if (r.missingFrom == 0) r.missingFrom = k;
        r.missingTo = k;
        chunkEnded(r, k, o, m_state.mp3, FailureReason::TextMissing);
        return false;
    }
    writeResume(r);
    return false;
}

void ChunkLoop::keepVoicedChunk(Run& r, int k) {
    VoicedFrom& from = r.voicedFrom[k];
    // The preparation took its chapters' times over; any it could not are estimated.
    recordChapterTimes(k, -1, m_state.mp3);
    // Its tags count the chunks of the cut it was voiced for: a cut of another length
    // gets them written again.
    if (from.total != m_state.lastChunk || !startsWithTag(m_state.mp3)) {
        if (auto w = tagging::tagAcceptedChunk(m_state.bookFolder(), m_state.bookName, r.p.bookPath,
                                               k, m_state.lastChunk);
            !w.empty()) {
            if (m_observer) m_observer->warning(w);
        } else {
            from.total = m_state.lastChunk;
            saveVoicedRecord(r);
        }
    }
    // As after voicing: the text and WAV go as asked.
    if (r.p.deleteTxt && !removeFileIfPresent(m_state.w) && m_observer)
        m_observer->warning("Не удалось удалить «" + m_state.w + "»");
    if (r.p.deleteWav && !removeFileIfPresent(m_state.wav) && m_observer)
        m_observer->warning("Не удалось удалить «" + m_state.wav + "»");
    r.result.kept.push_back(k);
    r.result.alreadyDone.push_back(k);
    r.lastFinished = std::max(r.lastFinished, k);
    // A kept chunk is a finished one for the progress too.
    r.spoken.insert(k);
    ++r.finished;
    showProgress(r);
    writeResume(r);
}

void ChunkLoop::saveVoicedRecord(Run& r) {
    try {
        writeVoicedRecord(m_state.bookFolder(), r.voicedFrom);
    } catch (const Error& e) {
        // The MP3s are fine; only a later conversion will voice them again.
        if (m_observer && !r.recordWarned)
            m_observer->warning(std::string("Не записано, из какого текста сделаны MP3 (их "
                                            "озвучат заново при новой обработке книги): ") +
                                e.what());
        r.recordWarned = true;
    }
}

void ChunkLoop::tellMissing(Run& r) {
    if (r.missingFrom == 0) return;
    if (m_observer) {
        if (r.missingFrom == r.missingTo)
            m_observer->warning("Фрагмент " + chunkName(r.missingFrom) +
                                " не превратился в MP3: нет его текстового файла, фрагмент "
                                "пропущен");
        else
            m_observer->warning("Фрагменты " + chunkName(r.missingFrom) + "–" +
                                chunkName(r.missingTo) +
                                " не превратились в MP3: нет их текстовых файлов, они пропущены");
    }
    // Zero marks that no range is open; chunk numbers start at 1.
    r.missingFrom = r.missingTo = 0;
}

void ChunkLoop::voiceWithWorkers(Run& r) {
    SpeechPool& pool = speechPool();
    struct Speaking {
        ConversionState s;
        Clock::time_point since;
        std::uint64_t textBytes = 0;
        bool slowTold = false;  // "runs unusually long" was shown; the pool ends it later
    };
    struct Spoken {
        ConversionState s;
        double audioSeconds;
    };
    auto failure = [](std::string message) {
        ChunkOutcome o;
        o.kind = ChunkOutcome::Kind::Failed;
        o.message = std::move(message);
        return o;
    };
    auto tick = [this] {
        if (m_observer)
            m_observer->pump(true);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };

    SpeakerSettings settings;
    settings.engine = m_engine.selectedEngine();
    if (!r.p.narrationVoice.empty() || !r.p.characterVoice.empty() || !r.p.authorVoice.empty())
        settings.voices = roleVoiceIds(r.p);
    settings.voicesDir = r.p.voicesDir;
    settings.set.push_back(std::string("normalise ") + (r.p.normalise ? "1" : "0"));
    pool.open(std::min(r.p.jobs, r.result.lastChunk - r.result.start + 1), settings);
    struct Closer {
        SpeechPool& pool;
        const bool& closed;  // by a stop already
        ~Closer() {
            if (!closed) pool.close();
        }
    } closer{pool, r.poolClosed};
    if (m_observer) {
        m_observer->stopButtonVisible(true);
        m_observer->status(kStatusSpeaking);
    }

    std::map<int, Speaking> speaking;
    std::deque<Spoken> spoken;  // waiting for an encoder
    // Chunks being spoken and spoken ones waiting for an encoder, together at most `jobs`:
    // when the encoders lag, speaking waits, so no more than `jobs` WAVs wait on disk
    // (besides the ones the encoders read).
    auto roomToSpeak = [&] { return static_cast<int>(speaking.size() + spoken.size()) < r.p.jobs; };
    int k = r.result.start;
    bool encodingShown = false;
    int shownChunk = 0;  // whose speech the chunk bar shows, where the pool can tell
    // The chunk bar follows the lowest chunk being spoken.
    auto showChunkProgress = [&] {
        if (!m_observer || speaking.empty()) return;
        const int chunk = speaking.begin()->first;
        const std::optional<ChunkProgress> at = pool.progress(chunk);
        if (!at) return;
        if (chunk != shownChunk) m_observer->chunkProgressMaximum(at->total);
        shownChunk = chunk;
        m_observer->chunkProgress(at->done);
    };
    while (true) {
        if (m_stop.load()) return stopRun(r);
        while (k <= r.result.lastChunk && pool.idle() > 0 && roomToSpeak()) {
            if (beginChunk(r, k)) {
                r.inFlight.insert(k);
                // An older WAV (from a run that was cut off) must not pass for this one.
                if (!removeFileIfPresent(m_state.wav))
                    chunkEnded(r, k, failure(leftoverNotRemoved("старый аудиофайл", m_state.wav)),
                               m_state.mp3);
                else if (pool.submit(k, m_state.w, m_state.wav))
                    speaking[k] = {m_state, Clock::now(), textSize(m_state.w)};
                else
                    chunkEnded(r, k, failure("процесс озвучки не запустился"), m_state.mp3);
            }
            if (m_observer) m_observer->pump(false);
            ++k;
        }
        for (const SpeechReply& reply : pool.poll()) {
            auto it = speaking.find(reply.chunk);
            if (it == speaking.end()) continue;
            Speaking done = it->second;
            speaking.erase(it);
            m_poolSpeakSeconds += std::chrono::duration<double>(Clock::now() - done.since).count();
            WavInfo info;
            if (!reply.ok)  // the worker's words say what failed, as the loop's own would
                chunkEnded(r, reply.chunk, failure(reply.message), done.s.mp3);
            else if (!readWavInfo(done.s.wav, info))
                chunkEnded(r, reply.chunk, failure("аудиофайл «" + done.s.wav + "» не создан"),
                           done.s.mp3);
            else if (info.frames == 0)
                chunkEnded(r, reply.chunk, failure("аудиофайл «" + done.s.wav + "» пуст"),
                           done.s.mp3);
            else {
                spoken.push_back({done.s, info.seconds()});
                r.spoken.insert(reply.chunk);
                showProgress(r);
            }
        }
        for (auto& [chunk, sp] : speaking) {
            const double ran = std::chrono::duration<double>(Clock::now() - sp.since).count();
            if (sp.slowTold || ran <= unusualSpeechSeconds(sp.textBytes)) continue;
            sp.slowTold = true;
            if (m_observer) m_observer->warning(slowSpeechWarning(chunk, ran, sp.textBytes));
        }
        showChunkProgress();
        pollEncoders(r);
        while (!spoken.empty() && static_cast<int>(r.encoders.size()) < r.p.jobs) {
            Spoken next = spoken.front();
            spoken.pop_front();
            try {
                r.encoders.push_back(r.voicing.startEncoder(next.s, r.p, next.audioSeconds));
            } catch (const Error& e) {
                chunkEnded(r, next.s.chunkNumber, failure(e.what()), next.s.mp3);
            }
        }
        if (k > r.result.lastChunk && speaking.empty() && spoken.empty()) {
            if (r.encoders.empty()) break;
            if (m_observer && !encodingShown) m_observer->status(kStatusEncoding);
            encodingShown = true;
        }
        tick();
    }
}

// The index moves on only past encoders that stay; erasing one brings the next into the same
// place. Each entry is copied before it is erased, because its chunk number and paths are still
// needed.
void ChunkLoop::pollEncoders(Run& r) {
    for (std::size_t i = 0; i < r.encoders.size();) {
        auto code = m_runner.poll(r.encoders[i].pid);
        if (!code) {
            // Still running: watchEncoder returns an outcome when this encoder is to be given up,
            // and the chunk ends with that outcome.
            if (auto timedOut = r.voicing.watchEncoder(r.encoders[i], r.p)) {
                RunningEncoder e = r.encoders[i];
                r.encoders.erase(r.encoders.begin() + static_cast<std::ptrdiff_t>(i));
                chunkEnded(r, e.chunk, *timedOut, e.mp3);
                continue;
            }
            ++i;
            continue;
        }
        RunningEncoder e = r.encoders[i];
        r.encoders.erase(r.encoders.begin() + static_cast<std::ptrdiff_t>(i));
        ChunkOutcome o = r.voicing.finishEncoding(e, *code, r.p);
        chunkEnded(r, e.chunk, o, e.mp3);
    }
}

void ChunkLoop::showProgress(Run& r) {
    if (!m_observer) return;
    const int before = r.result.start - 1;
    const int finished = before + r.finished;
    m_observer->chunksDone(before, before + static_cast<int>(r.spoken.size()), finished);
    m_observer->bookProgress(finished);
}

void ChunkLoop::chunkEnded(Run& r, int k, const ChunkOutcome& o, const std::string& mp3,
                           FailureReason reason) {
    r.inFlight.erase(k);
    r.spoken.insert(k);
    ++r.finished;
    if (auto b = r.begun.find(k); b != r.begun.end()) {
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - b->second).count();
        r.begun.erase(b);
        if (m_observer && o.kind == ChunkOutcome::Kind::Done) {
            char line[160];
            std::snprintf(line, sizeof line, "Фрагмент %s: %.1f с звука за %.1f с",
                          chunkName(k).c_str(), o.audioSeconds, took);
            m_observer->detail(line);
        }
    }
    if (o.kind == ChunkOutcome::Kind::Done) {
        recordChapterTimes(k, o.audioSeconds, mp3);
        if (auto w = tagging::tagAcceptedChunk(m_state.bookFolder(), m_state.bookName, r.p.bookPath,
                                               k, m_state.lastChunk);
            !w.empty() && m_observer)
            m_observer->warning(w);
        if (auto hash = r.textHashes.find(k); hash != r.textHashes.end() && !hash->second.empty()) {
            r.voicedFrom[k] = {hash->second, r.settingsHash, m_state.lastChunk};
            saveVoicedRecord(r);
        }
        VoicedChunk v{k, mp3, o.audioSeconds};
        auto at = std::lower_bound(r.result.voiced.begin(), r.result.voiced.end(), k,
                                   [](const VoicedChunk& a, int b) { return a.chunk < b; });
        r.result.voiced.insert(at, v);
        r.lastFinished = std::max(r.lastFinished, k);
    } else {
        // Whatever MP3 the chunk had before is not the one of its text now.
        if (r.voicedFrom.erase(k) > 0) saveVoicedRecord(r);
        // Spoken again by the next run, which leaves marks of its own.
        std::error_code ec;
        fs::remove(speechMarksPathFor(fs::path(mp3).replace_extension(".wav").string()), ec);
        r.failed.insert(k);
        FailedChunk f{k, o.message, reason};
        auto at = std::lower_bound(r.result.failed.begin(), r.result.failed.end(), k,
                                   [](const FailedChunk& a, int b) { return a.chunk < b; });
        r.result.failed.insert(at, f);
        // Missing texts are told together, a run of them at a time (tellMissing).
        if (m_observer && reason != FailureReason::TextMissing)
            m_observer->warning("Фрагмент " + chunkName(k) + " не превратился в MP3: " + o.message);
    }
    writeResume(r);
    showProgress(r);
}

void ChunkLoop::writeResume(Run& r) {
    // The lowest chunk not finished yet, so continue never skips one; with none open,
    // the chunk just finished, as the resume file has always said.
    int first = 0;
    if (!r.inFlight.empty()) first = *r.inFlight.begin();
    if (!r.failed.empty() && (first == 0 || *r.failed.begin() < first)) first = *r.failed.begin();
    if (first == 0) first = r.lastFinished > 0 ? r.lastFinished : r.result.start;
    // The book's own record: what continue with this book's folder reads, whichever book
    // the resume file names by then.
    if (r.cut && r.cut->next != first) {
        r.cut->next = first;
        try {
            writeCutRecord(m_state.bookFolder(), *r.cut);
        } catch (const Error& e) {
            if (m_observer && !r.cutWarned)
                m_observer->warning(std::string("Место озвучки в папке книги не записано: ") +
                                    e.what());
            r.cutWarned = true;
        }
    }
    try {
        writeResumeFile({first, m_state.lastChunk, m_state.Dest, m_state.bookName, m_state.cutId},
                        m_resumePath);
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
    // The speech in hand ends at once: the worker processes, or the engine speaking.
    speechPool().close();
    r.poolClosed = true;
    // Encoders that have ended are finished chunks, not half MP3s: a stop keeps them.
    pollEncoders(r);
    writeResume(r);
    endEncoders(r);
    for (auto& e : r.encoders) {
        removeFileIfPresent(e.mp3);  // half an MP3 is no MP3; the text is still there
        removeFileIfPresent(e.log);
    }
    r.encoders.clear();
}

// Leaves r.encoders filled, because stopRun still needs the paths of their files.
void ChunkLoop::endEncoders(Run& r) {
    std::vector<int> pids;
    for (auto& e : r.encoders) pids.push_back(e.pid);
    // All at once, and the window keeps drawing itself while they wind down.
    endProcesses(m_runner, pids, [this] {
        if (m_observer) m_observer->pump(false);
    });
}

}  // namespace vocarta::conversion
