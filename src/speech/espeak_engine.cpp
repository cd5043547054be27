#include "speech/espeak_engine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "conversion/speech_marks.h"
#include "conversion/speech_tags.h"
#include "speech/audio_speaker.h"
#include "speech/calibration_cache.h"
#include "speech/espeak_data_dir.h"
#include "speech/espeak_voices.h"
#include "speech/foreign_passages.h"
#include "speech/sample_sinks.h"
#include "speech/stress_rewriter.h"
#include "speech/voice_calibration.h"
#include "speech/wav_writer.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::speech {
namespace {

std::atomic<bool> g_engineAlive{false};

constexpr int kDefaultRate = 175;  // words per minute until a text asks otherwise
constexpr int kDefaultPitch = 50;
constexpr int kMaxPauseMs = 60000;

// eSpeak is initialised once per process and stays so: eSpeak NG 1.51 hangs in
// espeak_Terminate after a second espeak_Initialize. The engine objects take turns
// owning it (one at a time); the private data folder goes at process exit.
struct Runtime {
    bool started = false;
    int sampleRate = 22050;
    std::unique_ptr<EspeakDataDir> dataDir;
    std::vector<EspeakVoice> voices;
    std::map<std::string, PitchCurve> curves;
    std::map<std::string, RateCurve> rates;
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

// True when the run ends with a clause mark (". ! ? , : ;"). The full stop that frames a
// tag after another mark («да , .  \pit=…») is dropped, so that mark decides the pause.
bool endsClause(conversion::SpeechSegment& run) {
    std::string& t = run.text;
    auto isMark = [](char c) { return std::strchr(".!?,:;", c) != nullptr && c != 0; };
    std::size_t end = t.find_last_not_of(' ');
    if (end == std::string::npos || !isMark(t[end])) return false;
    if (t[end] == '.') {
        std::size_t before = end == 0 ? std::string::npos : t.find_last_not_of(' ', end - 1);
        if (before != std::string::npos && isMark(t[before]) && t[before] != '.') {
            t.resize(before + 1);
            run.origin.resize(before + 1);
        }
    }
    return true;
}

// eSpeak takes a full stop before a lower-case word for no sentence end and drops the pause.
// The dictionary writes its respellings in lower case («три . четы<ре»), so the word after a
// sentence's full stop (not an ellipsis) gets its capital back, for the speech only.
void capitaliseAfterFullStops(std::string& t) {
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i] != '.' || t[i + 1] != ' ' || (i > 0 && t[i - 1] == '.')) continue;
        std::size_t j = i + 1;
        while (j < t.size() && t[j] == ' ') ++j;
        if (j >= t.size()) break;
        const unsigned char c = static_cast<unsigned char>(t[j]);
        if (c >= 0xE0)  // а..я
            t[j] = static_cast<char>(c - 0x20);
        else if (c == 0xB8)  // ё
            t[j] = static_cast<char>(0xA8);
    }
}

}  // namespace

struct EspeakEngine::Impl {
    struct SpeakJob {
        std::string text;
        std::optional<std::string> wavPath;  // empty: the loudspeaker
        int engine = 1;
        std::uint64_t generation = 0;
    };
    struct Job {
        std::optional<SpeakJob> speak;
        std::function<void()> task;
    };

    // --- shared between the caller's thread and the worker (under mutex) ---
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> queue;
    bool quit = false;
    bool busy = false;  // a speak job is running
    std::int64_t queuedChars = 0;
    std::int64_t currentRemaining = 0;
    std::optional<std::string> outputFile;
    std::deque<std::string> errors;
    std::atomic<std::int64_t> positionValue{0};
    std::atomic<std::uint64_t> stopGeneration{0};
    std::atomic<int> selected{1};
    std::vector<EspeakVoice> voices;  // fixed after start-up

    // --- worker only ---
    // False: no thread of its own; every call runs on the caller's thread (see the header).
    bool threaded = true;
    std::thread worker;
    int sampleRate = 22050;
    std::map<std::string, PitchCurve>& curves = runtime().curves;
    std::string currentVoice;
    int askedWpm = kDefaultRate;  // words per minute: the last \Spd tag
    std::map<std::string, RateCurve>& rates = runtime().rates;
    int currentPitch = kDefaultPitch;

    void start() {
        if (!threaded) {
            initialiseEspeak();
            return;
        }
        std::promise<void> ready;
        auto readyFuture = ready.get_future();
        worker = std::thread([this, &ready] {
            try {
                initialiseEspeak();
                ready.set_value();
            } catch (...) {
                ready.set_exception(std::current_exception());
                return;
            }
            run();
        });
        try {
            readyFuture.get();
        } catch (...) {
            worker.join();
            throw;
        }
    }

    void shutdown() {
        {
            std::lock_guard lock(mutex);
            quit = true;
            ++stopGeneration;
            dropSpeakJobs();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }

    // ---------- start-up (worker) ----------
    void initialiseEspeak() {
        Runtime& rt = runtime();
        if (!rt.started) startEspeak(rt);
        espeak_SetSynthCallback(synthCallback);
        sampleRate = rt.sampleRate;
        voices = rt.voices;
        currentVoice.clear();
        selectUnmeasured(voices.front().espeak);
    }

    void startEspeak(Runtime& rt) {
        std::unique_ptr<EspeakDataDir>& dataDir = rt.dataDir;
        std::string systemData;
        espeak_ng_InitializePath(nullptr);
        const char* dataPath = nullptr;
        espeak_Info(&dataPath);
        if (dataPath) systemData = dataPath;
        dataDir = std::make_unique<EspeakDataDir>(systemData);
        const char* path = dataDir->path().empty() ? nullptr : dataDir->path().c_str();
        int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, path, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0 && path) {
            dataDir.reset();
            rate =
                espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        }
        if (rate <= 0) throw Error("Не удалось запустить синтезатор речи eSpeak NG");
        espeak_SetSynthCallback(synthCallback);
        std::vector<EspeakVoice> found = listRussianVoices(dataDir != nullptr);
        if (found.empty()) throw Error("В eSpeak NG не найден русский голос");
        selectUnmeasured(found.front().espeak);
        // Phoneme input "[[...]]" is understood by espeak_TextToPhonemes only after a
        // synthesis with espeakPHONEMES set.
        BufferSink none;
        synth(" ", &none);
        rt.sampleRate = rate;
        rt.voices = std::move(found);
        rt.started = true;
    }

    // ---------- eSpeak calls (worker) ----------
    void useVoice(const std::string& name) {
        const int rate = rateFor(name, askedWpm);  // may measure the voice first
        if (name != currentVoice) {
            espeak_SetVoiceByName(name.c_str());
            currentVoice = name;
        }
        espeak_SetParameter(espeakRATE, rate, 0);
        espeak_SetParameter(espeakPITCH, currentPitch, 0);
        espeak_SetParameter(espeakRANGE, 50, 0);
    }

    // Selects the voice at eSpeak's own rate, measuring nothing: this process speaks no
    // sound of its own (see speakForked), so nothing is measured here.
    void selectUnmeasured(const std::string& name) {
        espeak_SetVoiceByName(name.c_str());
        currentVoice = name;
        espeak_SetParameter(espeakRATE, kDefaultRate, 0);
        espeak_SetParameter(espeakPITCH, currentPitch, 0);
        espeak_SetParameter(espeakRANGE, 50, 0);
    }

    // `endPause`: end with the pause eSpeak makes after the last clause's mark.
    void synth(const std::string& utf8, Sink* sink, bool endPause = false) {
        espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | espeakPHONEMES | (endPause ? espeakENDPAUSE : 0), nullptr,
                     sink);
    }

    std::vector<std::string> textToPhonemes(const std::string& utf8) {
        std::vector<std::string> clauses;
        const void* p = utf8.c_str();
        while (p) {
            const char* r = espeak_TextToPhonemes(&p, espeakCHARS_UTF8, '|' << 8);
            if (r && *r) clauses.emplace_back(r);  // a static buffer: copied at once
        }
        return clauses;
    }

    EspeakText rewrite(const conversion::SpeechSegment& run) {
        return rewriteForEspeak(run, [this](const std::string& w) { return textToPhonemes(w); });
    }

    // ---------- foreign passages (worker) ----------
    std::unique_ptr<LanguageIdentifier> languageIdentifier;
    struct LanguagePiece {
        conversion::SpeechSegment run;
        std::string language;  // "": the Russian voice
        bool silent = false;   // no letter or digit: nothing to say
    };

    // The text run cut into Russian pieces and Latin-script passages (foreign_passages.h).
    std::vector<LanguagePiece> languagePieces(const conversion::SpeechSegment& seg) {
        if (!languageIdentifier) languageIdentifier = std::make_unique<LanguageIdentifier>();
        std::vector<LanguagePiece> pieces;
        for (LanguageRun& r : splitForeignPassages(seg, [this](const std::string& passage) {
                 return languageIdentifier->guess(passage);
             })) {
            LanguagePiece p;
            p.silent = !conversion::hasLetterOrDigit(r.text);
            p.run.offset = r.origin.empty() ? seg.offset : r.origin.front();
            p.run.text = std::move(r.text);
            p.run.origin = std::move(r.origin);
            p.language = std::move(r.language);
            pieces.push_back(std::move(p));
        }
        return pieces;
    }

    // A foreign passage as it stands: UTF-8, one origin per character.
    static EspeakText plainText(const conversion::SpeechSegment& run) {
        return {text::cp1251ToUtf8(run.text), run.origin};
    }

    // Switches to the voice of `language` ("fr") with the Russian voice's variant, rate and
    // pitch; "" goes back to the Russian voice.
    void speakIn(const std::string& language) {
        const int rate = espeak_GetParameter(espeakRATE, 1);
        const int pitch = espeak_GetParameter(espeakPITCH, 1);
        const int range = espeak_GetParameter(espeakRANGE, 1);
        const std::size_t plus = currentVoice.find('+');
        const std::string variant = plus == std::string::npos ? "" : currentVoice.substr(plus);
        const std::string name = language.empty() ? currentVoice : language + variant;
        if (espeak_SetVoiceByName(name.c_str()) != EE_OK && !language.empty()) return;
        espeak_SetParameter(espeakRATE, rate, 0);
        espeak_SetParameter(espeakPITCH, pitch, 0);
        espeak_SetParameter(espeakRANGE, range, 0);
    }

    // The eSpeak rate that gives `wpm` words per minute with `voice`.
    int rateFor(const std::string& voice, int wpm) {
        auto it = rates.find(voice);
        if (it == rates.end()) {
            espeak_SetVoiceByName(voice.c_str());
            espeak_SetParameter(espeakPITCH, kDefaultPitch, 0);
            espeak_SetParameter(espeakRANGE, 50, 0);
            RateCurve curve = cachedRateCurve(voice, sampleRate, [&] {
                return measureRateCurve(
                    [this](int rate, const char* utf8) {
                        espeak_SetParameter(espeakRATE, rate, 0);
                        BufferSink buf;
                        synth(utf8, &buf, true);
                        return std::move(buf.buffer);
                    },
                    sampleRate);
            });
            currentVoice.clear();  // the caller selects its voice again
            it = rates.emplace(voice, curve).first;
        }
        return std::clamp(it->second.rateFor(wpm), 80, 450);
    }

    const PitchCurve& curveFor(const std::string& voice) {
        auto it = curves.find(voice);
        if (it != curves.end()) return it->second;
        std::string saveVoice = currentVoice;
        int savePitch = currentPitch;
        PitchCurve curve = cachedPitchCurve(voice, sampleRate, [&] {
            return measurePitchCurve(
                [this, &voice](int pitch, const char* utf8) {
                    currentPitch = pitch;
                    useVoice(voice);
                    espeak_SetParameter(espeakRATE, kDefaultRate, 0);  // one rate for every voice
                    BufferSink buf;
                    synth(utf8, &buf);
                    return std::move(buf.buffer);
                },
                sampleRate);
        });
        currentPitch = savePitch;
        useVoice(saveVoice);
        return curves.emplace(voice, curve).first->second;
    }

    // Sets the pitch; returns the gain that brings the voice at that pitch to the
    // speech level.
    double applyPitch(const EspeakVoice& v, int hz) {
        std::string target = v.espeak;
        const PitchCurve* curve = &curveFor(v.espeak);
        if (!v.extended.empty()) {
            // The stock voice where it reaches, our variant beyond it.
            const PitchCurve& wide = curveFor(v.extended);
            if ((hz > curve->maxHz() * 0.97 && wide.maxHz() > curve->maxHz()) ||
                (hz < curve->minHz() * 1.03 && wide.minHz() < curve->minHz())) {
                target = v.extended;
                curve = &wide;
            }
        }
        currentPitch = std::clamp(curve->settingFor(hz), 0, 99);
        useVoice(target);
        return gainAt(*curve, currentPitch);
    }

    double gainFor(const std::string& voice, int setting) {
        return gainAt(curveFor(voice), setting);
    }

    // ---------- speaking (worker) ----------

    // Where a speaking job tells how far it got and what went wrong: the engine's own
    // state, or the pipe to the engine when the job runs in a child process.
    struct JobReports {
        std::function<bool()> stopRequested;
        std::function<void(std::int64_t)> progressed;
        std::function<void(const std::string&)> failed;
        // The samples for the loudspeaker, when another process plays them.
        std::function<bool(const short*, std::size_t)> played;
    };

    JobReports inProcessReports(const SpeakJob& job) {
        const std::int64_t length = static_cast<std::int64_t>(job.text.size());
        return {[this, &job] { return stopGeneration.load() != job.generation; },
                [this, length](std::int64_t offset) { progressTo(offset, length); },
                [this](const std::string& message) { reportError(message); }, nullptr};
    }

    std::function<void(std::int64_t, std::int64_t)> progressListener;

    void progressTo(std::int64_t offset, std::int64_t length) {
        positionValue.store(2 * offset);
        std::int64_t pendingNow = 0;
        {
            std::lock_guard lock(mutex);
            currentRemaining = std::max<std::int64_t>(1, length - offset);
            pendingNow = queuedChars + currentRemaining;
        }
        if (progressListener) progressListener(2 * offset, pendingNow);
    }

    void speakJob(const SpeakJob& job, const JobReports& reports) {
        const std::int64_t length = static_cast<std::int64_t>(job.text.size());
        SpeakSink sink(sampleRate, reports.stopRequested, reports.progressed);
        std::unique_ptr<WavWriter> wav;
        std::unique_ptr<SpeakerOutput> speaker;
        try {
            if (job.wavPath)
                wav = std::make_unique<WavWriter>(*job.wavPath, sampleRate);
            else if (!reports.played)
                speaker = std::make_unique<SpeakerOutput>(sampleRate);
        } catch (const Error& e) {
            reports.failed(e.what());
            return;
        }
        sink.wav = wav.get();
        sink.speaker = speaker.get();
        conversion::SpeechMarks marks{sampleRate, length, {}};
        if (wav) sink.marks = &marks.marks;
        if (!job.wavPath) sink.elsewhere = reports.played;

        const EspeakVoice& voice = voices[std::clamp(job.engine, 1, int(voices.size())) - 1];
        // Everything measured for the voice is measured now, before the text: a measurement
        // in the middle of it would speak in between.
        curveFor(voice.espeak);
        if (!voice.extended.empty()) curveFor(voice.extended);
        askedWpm = kDefaultRate;
        currentPitch = kDefaultPitch;
        useVoice(voice.espeak);
        sink.limiter.setGain(gainFor(voice.espeak, currentPitch));
        for (const conversion::SpeechSegment& seg : conversion::splitSpeechTags(job.text)) {
            if (sink.stopped()) break;
            switch (seg.kind) {
                case conversion::SpeechSegment::Kind::Text: {
                    // Each run is a call of its own, and eSpeak drops the pause after the
                    // last clause of a call: a sentence or a clause that ends where a tag
                    // begins keeps it only when asked for. So is each foreign passage,
                    // in its language's voice.
                    for (LanguagePiece& piece : languagePieces(seg)) {
                        if (sink.stopped()) break;
                        if (piece.silent) continue;
                        conversion::SpeechSegment& run = piece.run;
                        const std::string& language = piece.language;
                        if (language.empty()) capitaliseAfterFullStops(run.text);
                        const bool clauseEnd = endsClause(run);
                        EspeakText t = language.empty() ? rewrite(run) : plainText(run);
                        sink.origin = &t.origin;
                        sink.setProgress(run.offset);
                        if (!language.empty()) speakIn(language);
                        synth(t.utf8, &sink, clauseEnd);
                        if (!language.empty()) speakIn({});
                        sink.endCall(clauseEnd);
                        sink.origin = nullptr;
                    }
                    break;
                }
                case conversion::SpeechSegment::Kind::Pause: {
                    int ms = std::min(seg.value, kMaxPauseMs);
                    sink.silence(static_cast<std::size_t>(ms) * sampleRate / 1000);
                    break;
                }
                case conversion::SpeechSegment::Kind::Rate:
                    askedWpm = std::clamp(seg.value, 40, 600);
                    useVoice(std::string(currentVoice));
                    break;
                case conversion::SpeechSegment::Kind::Pitch:
                    sink.limiter.setGain(applyPitch(voice, seg.value));
                    break;
                case conversion::SpeechSegment::Kind::Voice:
                    break;  // one voice per text here: the caller splits a text by voice
            }
        }
        sink.finish();
        try {
            if (sink.error) throw Error(*sink.error);
            if (sink.stopped()) return;  // the temporary WAV file goes with `wav`
            if (wav) wav->commit();
            // Where each word is heard, for the chapters' times; the audio does without.
            if (wav) try {
                    conversion::writeSpeechMarks(*job.wavPath, marks);
                } catch (const Error&) {
                }
            if (speaker) {
                // Wait for the sound to be heard, but stay stoppable.
                // The sink's own latency may never fall to zero: wait no longer than
                // what was still queued at the start.
                auto until = std::chrono::steady_clock::now() +
                             std::chrono::microseconds(speaker->latencyUs());
                while (!sink.stopped() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (sink.stopped()) return;
                speaker->drain();
            }
            sink.setProgress(length);
        } catch (const Error& e) {
            reports.failed(e.what());
        }
    }

    // ---------- speaking in a child process (worker) ----------
    // eSpeak keeps state from one synthesis to the next that no call of its API resets,
    // the phase of its pitch flutter above all: the same text spoken again later in a
    // process comes out a few hundredths of a second per minute longer or shorter, and in
    // another process (a speaking worker) different again. So every text is spoken in a
    // child process forked from this thread, whose eSpeak is as the engine's start-up left
    // it: a text sounds the same whatever this process spoke before. The voice measuring
    // runs in a child as well and sends its figures back. A child reports over a pipe in
    // records (a type byte, a length, the bytes); a stop ends it at once.
    bool inChild = false;

    static void sendRecord(int fd, char type, const std::string& bytes) {
        std::string r(1, type);
        const auto n = static_cast<std::uint32_t>(bytes.size());
        r.append(reinterpret_cast<const char*>(&n), sizeof n);
        r += bytes;
        for (std::size_t done = 0; done < r.size();) {
            ssize_t k = ::write(fd, r.data() + done, r.size() - done);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return;
            done += static_cast<std::size_t>(k);
        }
    }

    // Runs `body(fd)` in a child; `onRecord` hears every record it sends (false: end the
    // child). `stopFor`: the stop generation that ends the child (none: it runs to its
    // end). Returns the child's pid once it has ended (-1: no child could be made),
    // `finished` whether it ended on its own with exit code 0.
    pid_t runForked(const std::function<void(int)>& body,
                    const std::function<bool(char, const std::string&)>& onRecord,
                    std::optional<std::uint64_t> stopFor, bool& finished) {
        finished = false;
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's allocator is not safe across fork() while other threads
        // allocate: the child can hang on a lock another thread held. The sanitizer build
        // speaks and measures in this process there, as when a fork fails. Without a thread
        // of its own the engine forks from a process of one thread, which is safe.
        if (threaded) return -1;
#endif
        // Only this engine forks children that go on without exec, one at a time, and it
        // runs in the speaking worker (a process of one thread that holds no folder's run
        // lock: those close at exec) or a test's process: nothing the child inherits outlives
        // it but what it ends with.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return -1;
        }
        if (pid == 0) {
            // Only this thread lives on here: nothing another thread may have held locked
            // (the engine's mutex) is touched; Ctrl-C is the parent's, which ends the child.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
            ::signal(SIGINT, SIG_IGN);
            inChild = true;
            body(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string buffer;
        bool killed = false;
        pollfd p{fds[0], POLLIN, 0};
        for (;;) {
            if (stopFor && stopGeneration.load() != *stopFor && !killed) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
            int r = ::poll(&p, 1, 10);
            if (r < 0 && errno != EINTR) break;
            if (r <= 0) continue;
            char chunk[4096];
            ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t at = 0;
            while (buffer.size() - at >= 5) {
                std::uint32_t len = 0;
                std::memcpy(&len, buffer.data() + at + 1, sizeof len);
                if (buffer.size() - at - 5 < len) break;
                if (!killed && !onRecord(buffer[at], buffer.substr(at + 5, len))) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
                at += 5 + len;
            }
            buffer.erase(0, at);
        }
        ::close(fds[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        finished = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return pid;
    }

    static std::string encodeDoubles(const std::vector<double>& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
    }
    static std::vector<double> decodeDoubles(const std::string& b, std::size_t from) {
        std::vector<double> v((b.size() - from) / sizeof(double));
        std::memcpy(v.data(), b.data() + from, v.size() * sizeof(double));
        return v;
    }

    // Measures what is not yet measured for the voice (its rate and pitch, and those of its
    // wide-pitch variant) in a child, so that this process's eSpeak keeps its state.
    // `stopFor`: the stop generation of the speech it is measured for, which ends the child
    // (a child that hangs or was stopped by a signal would hold the engine for ever).
    void ensureMeasured(const EspeakVoice& v, std::optional<std::uint64_t> stopFor = std::nullopt) {
        std::vector<std::string> names{v.espeak};
        if (!v.extended.empty()) names.push_back(v.extended);
        bool missing = false;
        for (const std::string& n : names) missing = missing || !rates.count(n) || !curves.count(n);
        if (!missing || inChild) return;
        auto body = [this, &names](int fd) {
            for (const std::string& n : names) {
                rateFor(n, kDefaultRate);
                curveFor(n);
                std::vector<double> r, c;
                for (auto [rate, wpm] : rates[n].points) r.insert(r.end(), {double(rate), wpm});
                for (const PitchCurve::Point& pt : curves[n].points)
                    c.insert(c.end(), {double(pt.setting), pt.hz, pt.level});
                sendRecord(fd, 'R', n + '\0' + encodeDoubles(r));
                sendRecord(fd, 'C', n + '\0' + encodeDoubles(c));
            }
        };
        std::map<std::string, RateCurve> gotRates;
        std::map<std::string, PitchCurve> gotCurves;
        auto onRecord = [&](char type, const std::string& b) {
            const std::size_t zero = b.find('\0');
            if (zero == std::string::npos) return true;
            const std::string name = b.substr(0, zero);
            const std::vector<double> d = decodeDoubles(b, zero + 1);
            if (type == 'R') {
                RateCurve& rc = gotRates[name];
                for (std::size_t i = 0; i + 1 < d.size(); i += 2)
                    rc.points.emplace_back(static_cast<int>(d[i]), d[i + 1]);
            } else if (type == 'C') {
                PitchCurve& pc = gotCurves[name];
                for (std::size_t i = 0; i + 2 < d.size(); i += 3)
                    pc.points.push_back({static_cast<int>(d[i]), d[i + 1], d[i + 2]});
            }
            return true;
        };
        bool finished = false;
        runForked(body, onRecord, stopFor, finished);
        if (!finished) return;  // measured here, at the first use
        for (auto& [n, rc] : gotRates) rates.emplace(n, std::move(rc));
        for (auto& [n, pc] : gotCurves) curves.emplace(n, std::move(pc));
    }

    void speakForked(const SpeakJob& job) {
        const EspeakVoice& voice = voices[std::clamp(job.engine, 1, int(voices.size())) - 1];
        ensureMeasured(voice, job.generation);
        const std::int64_t length = static_cast<std::int64_t>(job.text.size());
        // The sound server's client library refuses to work in a forked child once the
        // program has used it: the child sends the loudspeaker's samples here.
        std::unique_ptr<SpeakerOutput> speaker;
        if (!job.wavPath) {
            try {
                speaker = std::make_unique<SpeakerOutput>(sampleRate);
            } catch (const Error& e) {
                reportError(e.what());
                return;
            }
        }
        auto body = [this, &job, length](int fd) {
            currentVoice.clear();  // selected afresh, whatever the parent selected last
            // A file's progress goes in steps of some characters, not word by word: a
            // record per word would cost more than the rest of the reporting.
            const std::int64_t step = job.wavPath ? 64 : 1;
            std::int64_t sent = 0;
            JobReports toParent{
                [] { return false; },
                [fd, step, length, &sent](std::int64_t offset) {
                    if (offset - sent < step && offset < length) return;
                    sent = offset;
                    sendRecord(fd, 'P',
                               std::string(reinterpret_cast<const char*>(&offset), sizeof offset));
                },
                [fd](const std::string& message) { sendRecord(fd, 'E', message); },
                [fd](const short* w, std::size_t n) {
                    sendRecord(fd, 'S', std::string(reinterpret_cast<const char*>(w), 2 * n));
                    return true;
                }};
            speakJob(job, toParent);
            sendRecord(fd, 'D', {});
        };
        bool done = false, outputFailed = false;
        auto stopped = [this, &job] { return stopGeneration.load() != job.generation; };
        auto onRecord = [&](char type, const std::string& b) {
            if (type == 'P' && b.size() == sizeof(std::int64_t)) {
                std::int64_t offset = 0;
                std::memcpy(&offset, b.data(), sizeof offset);
                // With the loudspeaker the end is reached once the sound has been heard.
                if (!speaker || offset < length) progressTo(offset, length);
            } else if (type == 'S' && speaker) {
                const auto* w = reinterpret_cast<const short*>(b.data());
                const std::size_t n = b.size() / 2;
                try {
                    // Small pieces, so that a stop is heard at once.
                    for (std::size_t at = 0; at < n && !stopped(); at += 1102)
                        speaker->write(w + at, std::min<std::size_t>(1102, n - at));
                } catch (const Error& e) {
                    reportError(e.what());
                    outputFailed = true;
                    return false;
                }
            } else if (type == 'E') {
                reportError(b);
            } else if (type == 'D') {
                done = true;
            }
            return true;
        };
        bool finished = false;
        const pid_t pid = runForked(body, onRecord, job.generation, finished);
        if (pid < 0) {
            speaker.reset();
            speakJob(job, inProcessReports(job));  // no child: spoken here
            return;
        }
        if (job.wavPath && !(finished && done))
            std::remove((*job.wavPath + ".part" + std::to_string(pid)).c_str());
        if (stopped()) return;
        if (!(finished && done)) {
            if (!outputFailed) reportError("синтезатор речи завершился, не договорив текст");
            return;
        }
        if (speaker) {
            try {
                // Wait for the sound to be heard, but stay stoppable. The sink's own latency
                // may never fall to zero: wait no longer than what was still queued.
                auto until = std::chrono::steady_clock::now() +
                             std::chrono::microseconds(speaker->latencyUs());
                while (!stopped() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (stopped()) return;
                speaker->drain();
                progressTo(length, length);
            } catch (const Error& e) {
                reportError(e.what());
            }
        }
    }

    void reportError(const std::string& message) {
        std::lock_guard lock(mutex);
        errors.push_back(message);
    }

    void dropSpeakJobs() {  // under mutex
        std::deque<Job> kept;
        for (Job& j : queue)
            if (!j.speak) kept.push_back(std::move(j));
        queue.swap(kept);
        queuedChars = 0;
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return quit || !queue.empty(); });
                if (quit && queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
                if (job.speak) {
                    std::int64_t len = static_cast<std::int64_t>(job.speak->text.size());
                    queuedChars -= std::max<std::int64_t>(len, 1);
                    currentRemaining = std::max<std::int64_t>(len, 1);
                    busy = true;
                    positionValue.store(0);
                }
            }
            runJob(job);
        }
    }

    // Runs a job taken from the queue (its characters already off the queue's count).
    void runJob(Job& job) {
        if (job.speak) {
            speakForked(*job.speak);
            {
                std::lock_guard lock(mutex);
                busy = false;
                currentRemaining = 0;
            }
        } else if (job.task) {
            job.task();
        }
        idle.notify_all();
    }

    // Queues a job, or runs it at once without a thread of its own.
    void submit(Job job) {
        if (threaded) {
            {
                std::lock_guard lock(mutex);
                if (job.speak)
                    queuedChars += std::max<std::int64_t>(
                        static_cast<std::int64_t>(job.speak->text.size()), 1);
                queue.push_back(std::move(job));
            }
            wake.notify_all();
            return;
        }
        if (job.speak) {
            std::lock_guard lock(mutex);
            currentRemaining =
                std::max<std::int64_t>(static_cast<std::int64_t>(job.speak->text.size()), 1);
            busy = true;
            positionValue.store(0);
        }
        runJob(job);
    }

    // Runs `f` on the worker after what is queued, and waits for it.
    template <class F>
    auto onWorker(F f) -> decltype(f()) {
        if (!threaded) return f();
        using R = decltype(f());
        std::packaged_task<R()> task(std::move(f));
        auto result = task.get_future();
        {
            std::lock_guard lock(mutex);
            Job j;
            j.task = [&task] { task(); };
            queue.push_back(std::move(j));
        }
        wake.notify_all();
        return result.get();
    }
};

EspeakEngine::EspeakEngine(Threading threading) : m(std::make_unique<Impl>()) {
    if (g_engineAlive.exchange(true)) throw Error("Синтезатор речи уже запущен в этой программе");
    m->threaded = threading == Threading::OwnThread;
    try {
        m->start();
    } catch (...) {
        g_engineAlive = false;
        throw;
    }
}

EspeakEngine::~EspeakEngine() {
    m->shutdown();
    g_engineAlive = false;
}

// eSpeak was started by the constructor; what is left is measuring the selected voice,
// done here in the background so that its first text starts at once.
void EspeakEngine::initialise() {
    const int engine = m->selected;
    Impl::Job j;
    // A stop ends the measuring too: speech waits behind it.
    j.task = [this, engine, generation = m->stopGeneration.load()] {
        {
            std::lock_guard quitting(m->mutex);
            if (m->quit) return;
        }
        m->ensureMeasured(m->voices[engine - 1], generation);
    };
    m->submit(std::move(j));
}

int EspeakEngine::engineCount() const {
    return static_cast<int>(m->voices.size());
}

std::string EspeakEngine::engineName(int n) const {
    if (n < 1 || n > engineCount()) return {};
    return m->voices[n - 1].name;
}

std::string EspeakEngine::voiceName(int n) const {
    if (n < 1 || n > engineCount()) return {};
    return m->voices[n - 1].espeak;
}

void EspeakEngine::setProgressListener(std::function<void(std::int64_t, std::int64_t)> listener) {
    m->onWorker([this, &listener] { m->progressListener = std::move(listener); });
}

void EspeakEngine::selectEngine(int n) {
    if (n >= 1 && n <= engineCount()) m->selected = n;
}

int EspeakEngine::selectedEngine() const {
    return m->selected;
}

void EspeakEngine::setOutputFile(const std::string& wavPath) {
    std::lock_guard lock(m->mutex);
    m->outputFile = wavPath;
}

void EspeakEngine::setOutputToSpeaker() {
    std::lock_guard lock(m->mutex);
    m->outputFile.reset();
}

void EspeakEngine::speak(const std::string& cp1251Text) {
    Impl::Job j;
    {
        std::lock_guard lock(m->mutex);
        j.speak =
            Impl::SpeakJob{cp1251Text, m->outputFile, m->selected.load(), m->stopGeneration.load()};
        if (!m->busy && m->queue.empty()) m->positionValue.store(0);  // a new current text
    }
    m->submit(std::move(j));
}

std::int64_t EspeakEngine::pending() const {
    std::lock_guard lock(m->mutex);
    return m->queuedChars + m->currentRemaining;
}

std::int64_t EspeakEngine::position() const {
    return m->positionValue.load();
}

void EspeakEngine::stop() {
    std::unique_lock lock(m->mutex);
    ++m->stopGeneration;
    m->dropSpeakJobs();
    // The running job sees the new generation at its next block of samples.
    m->idle.wait_for(lock, std::chrono::seconds(5), [&] { return !m->busy; });
}

std::string EspeakEngine::takeError() {
    std::lock_guard lock(m->mutex);
    if (m->errors.empty()) return {};
    std::string e = std::move(m->errors.front());
    m->errors.pop_front();
    return e;
}

std::vector<std::string> EspeakEngine::phonemes(const std::string& cp1251Text) {
    int engine = m->selected;
    return m->onWorker([this, engine, &cp1251Text] {
        std::vector<std::string> out;
        m->ensureMeasured(m->voices[engine - 1]);
        m->useVoice(m->voices[engine - 1].espeak);
        for (const conversion::SpeechSegment& seg : conversion::splitSpeechTags(cp1251Text)) {
            if (seg.kind != conversion::SpeechSegment::Kind::Text) continue;
            for (Impl::LanguagePiece& piece : m->languagePieces(seg)) {
                if (piece.silent) continue;
                const conversion::SpeechSegment& run = piece.run;
                const std::string& language = piece.language;
                if (language.empty()) {
                    EspeakText t = m->rewrite(run);
                    for (std::string& c : m->textToPhonemes(t.utf8)) out.push_back(std::move(c));
                    continue;
                }
                // A foreign passage's phonemes in its own voice, with the language before.
                m->speakIn(language);
                for (std::string& c : m->textToPhonemes(Impl::plainText(run).utf8))
                    out.push_back("(" + language + ") " + c);
                m->speakIn({});
            }
        }
        return out;
    });
}

void EspeakEngine::waitUntilDone() {
    std::unique_lock lock(m->mutex);
    m->idle.wait(lock, [&] {
        for (const Impl::Job& j : m->queue)
            if (j.speak) return false;
        return !m->busy;
    });
}

void EspeakEngine::waitUntilIdle() {
    m->onWorker([] {});
}

}  // namespace vocarta::speech
