#include "platform/espeak_engine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "conversion/speech_tags.h"
#include "platform/audio_pitch.h"
#include "platform/audio_speaker.h"
#include "platform/espeak_data_dir.h"
#include "platform/level_limiter.h"
#include "platform/stress_rewriter.h"
#include "platform/wav_writer.h"
#include "text/error.h"

namespace vocarta::platform {
namespace {

std::atomic<bool> g_engineAlive{false};

constexpr int kDefaultRate = 175;  // words per minute until a text asks otherwise
constexpr int kDefaultPitch = 50;
constexpr int kMaxPauseMs = 60000;
constexpr int kQuietSample = 64;  // eSpeak's own output below this is silence

struct Voice {
    std::string name;    // shown to the user, UTF-8
    std::string espeak;  // eSpeak voice name
    // Our copy of it with the same timbre and a pitch base and range that reach what the
    // stock voice cannot (the standard voice: a raised one), or empty.
    std::string extended;
};

// Median F0 and speech level measured at a few eSpeak pitch settings; hertz -> setting by
// log-linear interpolation between them, setting -> level linearly.
struct PitchCurve {
    struct Point {
        int setting;   // espeakPITCH
        double hz;     // median F0, rising
        double level;  // RMS of the voiced part, full scale 32767
    };
    std::vector<Point> points;

    double maxHz() const { return points.empty() ? 0 : points.back().hz; }
    double minHz() const { return points.empty() ? 0 : points.front().hz; }
    int settingFor(double hz) const {
        if (points.size() < 2) return kDefaultPitch;
        if (hz <= points.front().hz) return points.front().setting;
        if (hz >= points.back().hz) return points.back().setting;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            if (hz <= b.hz) {
                double t = (std::log(hz) - std::log(a.hz)) / (std::log(b.hz) - std::log(a.hz));
                return static_cast<int>(std::lround(a.setting + t * (b.setting - a.setting)));
            }
        }
        return points.back().setting;
    }
    double levelAt(int setting) const {
        if (points.empty()) return 0;
        if (setting <= points.front().setting) return points.front().level;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            if (setting <= b.setting)
                return a.level + (b.level - a.level) * (setting - a.setting) /
                                     static_cast<double>(b.setting - a.setting);
        }
        return points.back().level;
    }
};

// Words per minute a listener gets (pauses included) measured at a few eSpeak rates;
// asked words per minute -> rate by linear interpolation between them. eSpeak's rate is
// a syllable speed without its pauses and differs per voice, so it is measured.
struct RateCurve {
    std::vector<std::pair<int, double>> points;  // (espeakRATE, wpm), wpm rising

    int rateFor(double wpm) const {
        if (points.size() < 2) return static_cast<int>(std::lround(wpm));
        std::size_t i = 1;
        while (i + 1 < points.size() && wpm > points[i].second) ++i;
        auto [r0, w0] = points[i - 1];
        auto [r1, w1] = points[i];
        return static_cast<int>(std::lround(r0 + (wpm - w0) * (r1 - r0) / (w1 - w0)));
    }
};

// Ordinary narrative prose with sentences and clauses: what the rate is measured on.
// About 2.2 vowels a word, a sentence every 8 and a comma every 11 words, as in novels.
constexpr const char* kRatePassage =
    "Утром над рекой стоял густой туман. Лодки у берега казались серыми тенями. Старый "
    "рыбак медленно спустился к воде, поправил сети и долго смотрел на течение. Где-то за "
    "лесом кричали птицы. В деревне уже топили печи, и над крышами поднимался дым. Когда "
    "солнце поднялось выше, туман начал таять. Открылись широкий луг и дальние холмы. Рыбак "
    "оттолкнул лодку и поплыл вдоль берега. Вода блестела, как стекло. Он думал о том, что "
    "зима в этом году придёт рано. Надо было успеть убрать сено, починить сарай и привезти "
    "дрова из соседнего имения. На противоположном берегу показалась белая церковь. За ней "
    "потянулись огороды, низкие избы и старая мельница. Хозяйка мельницы, высокая "
    "молчаливая женщина, стояла у ворот. Она внимательно смотрела на реку. Говорили, что она "
    "когда-то служила гувернанткой в богатом семействе и прекрасно знала французский язык.";

int wordsIn(const std::string& utf8) {
    int words = 0;
    bool inWord = false;
    for (char c : utf8) {
        bool space = c == ' ';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// The level speech is brought to before the encoder: the user's default encoder options
// multiply by 3 (+9.5 dB), and the decoded MP3 should sit at audiobook levels, RMS about
// -21 dBFS with peaks at most -3 dBFS. Level of voiced speech, full scale 32767.
constexpr double kSpeechLevel = 32767 * 0.0447;  // -27 dBFS voiced, about -30 overall
constexpr double kPeakCeiling = 32767 * 0.1884;  // -14.5 dBFS: -5 dBFS after the encoder

// eSpeak is initialised once per process and stays so: eSpeak NG 1.51 hangs in
// espeak_Terminate after a second espeak_Initialize. The engine objects take turns
// owning it (one at a time); the private data folder goes at process exit.
struct Runtime {
    bool started = false;
    int sampleRate = 22050;
    std::unique_ptr<EspeakDataDir> dataDir;
    std::vector<Voice> voices;
    std::map<std::string, PitchCurve> curves;
    std::map<std::string, RateCurve> rates;
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

// Where the samples of one eSpeak call go; reached through eSpeak's user_data.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool samples(const short* wav, int n) = 0;  // false: stop synthesis
    virtual void word(int /*textPosition*/) {}
};

class BufferSink : public Sink {
  public:
    bool samples(const short* wav, int n) override {
        buffer.insert(buffer.end(), wav, wav + n);
        return true;
    }
    std::vector<short> buffer;
};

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

int synthCallback(short* wav, int n, espeak_EVENT* events) {
    Sink* sink = events ? static_cast<Sink*>(events->user_data) : nullptr;
    if (!sink) return 0;
    for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_WORD) sink->word(e->text_position);
    if (wav && n > 0 && !sink->samples(wav, n)) return 1;
    return 0;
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
    std::vector<Voice> voices;  // fixed after start-up

    // --- worker only ---
    std::thread worker;
    int sampleRate = 22050;
    std::map<std::string, PitchCurve>& curves = runtime().curves;
    std::string currentVoice;
    int askedWpm = kDefaultRate;  // words per minute: the last \Spd tag
    std::map<std::string, RateCurve>& rates = runtime().rates;
    int currentPitch = kDefaultPitch;

    void start() {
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
        useVoice(voices.front().espeak);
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
        std::vector<Voice> found = listVoices(dataDir != nullptr);
        if (found.empty()) throw Error("В eSpeak NG не найден русский голос");
        useVoice(found.front().espeak);
        // Phoneme input "[[...]]" is understood by espeak_TextToPhonemes only after a
        // synthesis with espeakPHONEMES set.
        BufferSink none;
        synth(" ", &none);
        rt.sampleRate = rate;
        rt.voices = std::move(found);
        rt.started = true;
    }

    static std::vector<Voice> listVoices(bool ownVariants) {
        std::vector<Voice> voices;
        bool haveRu = false, haveRuLv = false;
        for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
            const char* langs = (*v)->languages;  // priority byte, name, 0, ...
            while (langs && *langs) {
                std::string lang = langs + 1;
                if (lang == "ru") haveRu = true;
                if (lang == "ru-lv") haveRuLv = true;
                langs += std::strlen(langs) + 1;
            }
        }
        if (!haveRu) return voices;
        std::vector<std::string> variants;
        espeak_VOICE variantQuery{};
        variantQuery.languages = "variant";
        for (const espeak_VOICE** v = espeak_ListVoices(&variantQuery); v && *v; ++v) {
            std::string id = (*v)->identifier ? (*v)->identifier : "";
            auto slash = id.rfind('/');
            variants.push_back(slash == std::string::npos ? id : id.substr(slash + 1));
        }
        auto has = [&](const std::string& name) {
            return std::find(variants.begin(), variants.end(), name) != variants.end();
        };
        Voice standard{"Русский, мужской (стандартный)", "ru", ""};
        if (ownVariants && has(EspeakDataDir::kRaisedVariant))
            standard.extended = std::string("ru+") + EspeakDataDir::kRaisedVariant;
        voices.push_back(standard);
        // Voices whose pitch range comes partly from a variant of ours say so.
        auto add = [&](const std::string& name, const std::string& espeak,
                       const std::string& source) {
            std::string wide = EspeakDataDir::widePitchVariant(source);
            Voice v{name, espeak, ""};
            if (ownVariants && has(wide)) {
                v.extended = espeak.substr(0, espeak.find('+')) + "+" + wide;
                v.name += " (с вариантом высоты Vocarta)";
            }
            voices.push_back(v);
        };
        for (int i = 1; i <= 7; ++i) {
            std::string v = "m" + std::to_string(i);
            if (has(v)) add("Русский, мужской " + std::to_string(i), "ru+" + v, v);
        }
        for (int i = 1; i <= 5; ++i) {
            std::string v = "f" + std::to_string(i);
            if (has(v)) add("Русский, женский " + std::to_string(i), "ru+" + v, v);
        }
        if (haveRuLv) add("Русский (Латвия), мужской", "ru-lv", "lv");
        return voices;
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

    // The eSpeak rate that gives `wpm` words per minute with `voice`.
    int rateFor(const std::string& voice, int wpm) {
        auto it = rates.find(voice);
        if (it == rates.end()) {
            // Measured once per voice: a passage of prose, pauses included, at a few rates.
            RateCurve curve;
            const int words = wordsIn(kRatePassage);
            espeak_SetVoiceByName(voice.c_str());
            espeak_SetParameter(espeakPITCH, kDefaultPitch, 0);
            espeak_SetParameter(espeakRANGE, 50, 0);
            for (int r : {90, 130, 170, 210, 250}) {
                espeak_SetParameter(espeakRATE, r, 0);
                BufferSink buf;
                synth(kRatePassage, &buf, true);
                const double minutes = static_cast<double>(buf.buffer.size()) / sampleRate / 60.0;
                const double measured = minutes > 0 ? words / minutes : 0;
                if (curve.points.empty() || measured > curve.points.back().second)
                    curve.points.emplace_back(r, measured);
            }
            currentVoice.clear();  // the caller selects its voice again
            it = rates.emplace(voice, curve).first;
        }
        return std::clamp(it->second.rateFor(wpm), 80, 450);
    }

    const PitchCurve& curveFor(const std::string& voice) {
        auto it = curves.find(voice);
        if (it != curves.end()) return it->second;
        // Measured once per voice: a short voiced phrase at a few settings.
        std::string saveVoice = currentVoice;
        int savePitch = currentPitch;
        PitchCurve curve;
        for (int p : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 99}) {
            currentPitch = p;
            useVoice(voice);
            espeak_SetParameter(espeakRATE, kDefaultRate, 0);  // one rate for every voice
            BufferSink buf;
            synth(
                "Мама мыла раму, а новая лодка плыла по реке. Вечером мы долго шли домой и "
                "говорили о лете.",
                &buf);
            double hz = medianF0(buf.buffer.data(), buf.buffer.size(), sampleRate);
            double level = voicedLevel(buf.buffer.data(), buf.buffer.size(), sampleRate);
            if (hz > 0 && level > 0 && (curve.points.empty() || hz > curve.points.back().hz))
                curve.points.push_back({p, hz, level});
        }
        currentPitch = savePitch;
        useVoice(saveVoice);
        return curves.emplace(voice, curve).first->second;
    }

    // Sets the pitch; returns the gain that brings the voice at that pitch to the
    // speech level.
    double applyPitch(const Voice& v, int hz) {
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
    static double gainAt(const PitchCurve& curve, int setting) {
        double level = curve.levelAt(setting);
        return level > 0 ? std::clamp(kSpeechLevel / level, 0.05, 4.0) : 0.3;
    }

    // ---------- speaking (worker) ----------
    class SpeakSink : public Sink {
      public:
        SpeakSink(Impl& impl, std::uint64_t generation, std::int64_t length)
            : limiter(impl.sampleRate, 1.0, kPeakCeiling),
              m_impl(impl),
              m_generation(generation),
              m_length(length) {}
        WavWriter* wav = nullptr;
        SpeakerOutput* speaker = nullptr;
        const std::vector<std::uint32_t>* origin = nullptr;
        std::optional<std::string> error;
        LevelLimiter limiter;

        bool stopped() const { return m_impl.stopGeneration.load() != m_generation || error; }

        // eSpeak's samples. The quiet tail of a call is held back: endCall() decides
        // whether it is heard.
        bool samples(const short* w, int n) override {
            if (stopped()) return false;
            int loud = n;
            while (loud > 0 && std::abs(int(w[loud - 1])) < kQuietSample) --loud;
            if (loud > 0 && !(feed(m_tail.data(), m_tail.size()) && feed(w, loud))) return false;
            if (loud > 0) m_tail.clear();
            m_tail.insert(m_tail.end(), w + loud, w + n);
            return true;
        }
        // After each eSpeak call: a call that ends in a clause's pause keeps its tail; in
        // the middle of a sentence the few ms of silence eSpeak ends every call with would
        // be a gap a listener hears at each tag.
        bool endCall(bool keepTail) {
            bool ok = !keepTail || feed(m_tail.data(), m_tail.size());
            m_tail.clear();
            return ok;
        }
        bool silence(std::size_t count) {
            static const std::vector<short> zeros(1102, 0);
            if (!endCall(true)) return false;
            while (count > 0) {
                std::size_t k = std::min(count, zeros.size());
                if (!feed(zeros.data(), k)) return false;
                count -= k;
            }
            return true;
        }
        // The samples still held back.
        bool finish() {
            if (!endCall(true) || stopped()) return false;
            m_out.clear();
            limiter.flush(m_out);
            return emit();
        }
        void word(int textPosition) override {
            if (!origin || origin->empty() || textPosition < 1) return;
            std::size_t i = std::min<std::size_t>(textPosition - 1, origin->size() - 1);
            setProgress((*origin)[i]);
        }
        void setProgress(std::int64_t offset) {
            // eSpeak sends a few empty word events that point back: never move back.
            if (offset <= m_offset) return;
            m_offset = offset;
            m_impl.positionValue.store(2 * offset);
            std::lock_guard lock(m_impl.mutex);
            m_impl.currentRemaining = std::max<std::int64_t>(1, m_length - offset);
        }

      private:
        bool feed(const short* w, std::size_t n) {
            if (stopped()) return false;
            if (n == 0) return true;
            m_out.clear();
            limiter.process(w, n, m_out);
            return emit();
        }
        bool emit() {
            const short* w = m_out.data();
            const int n = static_cast<int>(m_out.size());
            try {
                if (wav) wav->write(w, m_out.size());
                // The loudspeaker takes small pieces so that a stop is heard at once.
                for (int done = 0; speaker && done < n;) {
                    int k = std::min(n - done, 1102);
                    speaker->write(w + done, k);
                    done += k;
                    if (stopped()) return false;
                }
            } catch (const Error& e) {
                error = e.what();
                return false;
            }
            return true;
        }

        Impl& m_impl;
        std::uint64_t m_generation;
        std::int64_t m_length;
        std::int64_t m_offset = 0;
        std::vector<short> m_out;
        std::vector<short> m_tail;
    };

    void speakJob(const SpeakJob& job) {
        const std::int64_t length = static_cast<std::int64_t>(job.text.size());
        SpeakSink sink(*this, job.generation, length);
        std::unique_ptr<WavWriter> wav;
        std::unique_ptr<SpeakerOutput> speaker;
        try {
            if (job.wavPath)
                wav = std::make_unique<WavWriter>(*job.wavPath, sampleRate);
            else
                speaker = std::make_unique<SpeakerOutput>(sampleRate);
        } catch (const Error& e) {
            reportError(e.what());
            return;
        }
        sink.wav = wav.get();
        sink.speaker = speaker.get();

        const Voice& voice = voices[std::clamp(job.engine, 1, int(voices.size())) - 1];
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
                    // begins keeps it only when asked for.
                    conversion::SpeechSegment run = seg;
                    const bool clauseEnd = endsClause(run);
                    EspeakText t = rewrite(run);
                    sink.origin = &t.origin;
                    sink.setProgress(seg.offset);
                    synth(t.utf8, &sink, clauseEnd);
                    sink.endCall(clauseEnd);
                    sink.origin = nullptr;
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
            }
        }
        sink.finish();
        try {
            if (sink.error) throw Error(*sink.error);
            if (sink.stopped()) return;  // the temporary WAV file goes with `wav`
            if (wav) wav->commit();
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
            reportError(e.what());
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
            if (job.speak) {
                speakJob(*job.speak);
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
    }

    // Runs `f` on the worker after what is queued, and waits for it.
    template <class F>
    auto onWorker(F f) -> decltype(f()) {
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

EspeakEngine::EspeakEngine() : m(std::make_unique<Impl>()) {
    if (g_engineAlive.exchange(true)) throw Error("Синтезатор речи уже запущен в этой программе");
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

void EspeakEngine::initialise() {}  // the constructor has started eSpeak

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
    {
        std::lock_guard lock(m->mutex);
        Impl::Job j;
        j.speak =
            Impl::SpeakJob{cp1251Text, m->outputFile, m->selected.load(), m->stopGeneration.load()};
        m->queuedChars += std::max<std::int64_t>(static_cast<std::int64_t>(cp1251Text.size()), 1);
        if (!m->busy && m->queue.empty()) m->positionValue.store(0);  // a new current text
        m->queue.push_back(std::move(j));
    }
    m->wake.notify_all();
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
        m->useVoice(m->voices[engine - 1].espeak);
        for (const conversion::SpeechSegment& seg : conversion::splitSpeechTags(cp1251Text)) {
            if (seg.kind != conversion::SpeechSegment::Kind::Text) continue;
            EspeakText t = m->rewrite(seg);
            for (std::string& c : m->textToPhonemes(t.utf8)) out.push_back(std::move(c));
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

}  // namespace vocarta::platform
