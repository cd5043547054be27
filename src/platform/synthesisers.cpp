/*
 * Makes the synthesiser a voice id asks for and turns an utterance into samples for a sink.
 * makeSynthesiser() chooses by the id's prefix: eSpeak voices share one engine and speak into a
 * temporary WAV file, while neural voices each own a speaker and build the speech in memory. Both
 * hand over samples only once the whole utterance is spoken, and a render that sees a stop returns
 * without any.
 */
#include "platform/synthesisers.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "conversion/speech_marks.h"
#include "platform/audio_pitch.h"
#include "platform/espeak_engine.h"
#include "platform/level_limiter.h"
#include "platform/neural_speaker.h"
#include "platform/neural_voice_process.h"
#include "platform/voice_calibration.h"
#include "settings/default_dictionary.h"
#include "text/error.h"

namespace vocarta::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxPauseMs = 60000;  // as the eSpeak voices cap \pau

std::vector<short> readWavSamples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) throw Error("аудиофайл «" + path + "» не читается");
    // Items here are single values, not frames: 1000 stereo frames need room for 2000. The vector
    // is then cut to what was really read, and a negative count to nothing.
    std::vector<short> out(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_read_short(f, out.data(), static_cast<sf_count_t>(out.size()));
    sf_close(f);
    out.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    return out;
}

// eSpeak through the process's engine: the parts become a tagged text again and are spoken
// into a temporary WAV file, read back whole.
class EspeakSynthesiser final : public conversion::Synthesiser {
  public:
    EspeakSynthesiser(std::shared_ptr<EspeakEngine> engine, int number)
        : m_engine(std::move(engine)), m_number(number) {}

    int sampleRate() const override { return conversion::kSpeechSampleRate; }
    conversion::SynthesiserAbilities abilities() const override { return {true, true, true}; }

    void render(const conversion::Utterance& parts, conversion::SampleSink& sink,
                const std::function<bool()>& stop) override {
        // The process id keeps names apart between programs running at once, the counter between
        // renders within this one.
        static std::atomic<int> counter{0};
        const std::string wav =
            (fs::temp_directory_path() / ("vocarta-espeak-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(++counter) + ".wav"))
                .string();
        // Deletes the WAV file and its marks file on every way out, a stop or a thrown error
        // included.
        struct Remove {
            std::string path;
            ~Remove() {
                std::remove(path.c_str());
                std::remove(conversion::speechMarksPathFor(path).c_str());
            }
        } remove{wav};
        EspeakEngine& e = *m_engine;
        // The engine is shared, so an error left by earlier use would otherwise be thrown below as
        // this render's own.
        while (!e.takeError().empty()) {
        }
        // Chosen anew each time, since another synthesiser on the same engine may have picked a
        // different voice.
        e.selectEngine(m_number);
        e.setOutputFile(wav);
        e.speak(conversion::taggedText(parts));
        // Short naps instead of one blocking wait let a stop take effect mid-speech.
        while (e.pending() > 0) {
            if (stop && stop()) {
                e.stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        e.waitUntilDone();
        if (std::string err = e.takeError(); !err.empty()) throw Error(err);
        const std::vector<short> s = readWavSamples(wav);
        // The parts were spoken as one text, so only the place of the first is reported, ahead of
        // all the samples.
        if (!parts.empty()) sink.progress(parts.front().offset);
        sink.samples(s.data(), s.size());
    }

  private:
    std::shared_ptr<EspeakEngine> m_engine;
    int m_number;
};

// A neural voice: each text run through NeuralSpeaker, pauses as exact silence, and the
// whole brought to the speech level the way writeSpeechWav() does.
class NeuralSynthesiser final : public conversion::Synthesiser {
  public:
    NeuralSynthesiser(const std::string& name, const std::string& voicesDir)
        : m_name(name),
          m_speaker(findNeuralVoice(voicesDir, name), findNeuralPython(),
                    (fs::path(settings::dataDir()) / "piper" / "neural_voice.py").string()) {
        const int rate = m_speaker.voice().sampleRate;
        // Samples are passed on without resampling while sampleRate() reports the fixed rate, so a
        // voice with another rate would play at the wrong speed and pitch.
        if (rate != conversion::kSpeechSampleRate)
            throw Error("Нейронный голос «" + name + "» звучит с частотой " + std::to_string(rate) +
                        " Гц, а фрагменты книги пишутся с " +
                        std::to_string(conversion::kSpeechSampleRate) +
                        " Гц: такой голос пока не поддерживается");
    }

    int sampleRate() const override { return conversion::kSpeechSampleRate; }
    conversion::SynthesiserAbilities abilities() const override { return {false, false, false}; }

    void render(const conversion::Utterance& parts, conversion::SampleSink& sink,
                const std::function<bool()>& stop) override {
        const int rate = sampleRate();
        std::vector<short> speech;
        std::vector<std::pair<std::size_t, std::uint32_t>> reached;  // (sample, offset)
        for (const conversion::UtterancePart& p : parts) {
            // A stop is asked about between parts only; a text part once begun is spoken to its
            // end.
            if (stop && stop()) return;
            if (p.kind == conversion::UtterancePart::Kind::Pause) {
                const long n = static_cast<long>(std::clamp(p.value, 0, kMaxPauseMs)) * rate / 1000;
                speech.insert(speech.end(), static_cast<std::size_t>(n), 0);
            } else if (p.kind == conversion::UtterancePart::Kind::Text) {
                // Noted before the run's samples are appended, so the pair points at its first
                // sample.
                reached.emplace_back(speech.size(), p.offset);
                const std::vector<short> s = m_speaker.speak(p.text);
                speech.insert(speech.end(), s.begin(), s.end());
            }
        }
        PitchCurve level;
        // The level is taken over the whole utterance, so one gain serves all runs and none is
        // levelled apart from the others.
        level.points.push_back({0, 100.0, voicedLevel(speech.data(), speech.size(), rate)});
        LevelLimiter limiter(rate, gainAt(level, 0), kPeakCeiling);
        std::vector<short> out;
        limiter.process(speech.data(), speech.size(), out);
        limiter.flush(out);
        // The limiter keeps the length: each run's place is where it was before.
        std::size_t at = 0;
        // With runs at samples 0 and 5000 of 8000, the sink gets the first offset, 5000 samples
        // and the second offset; the last 3000 follow after the loop. An utterance of pauses alone
        // has no runs and goes out entirely there.
        for (const auto& [sample, offset] : reached) {
            const std::size_t upTo = std::min(sample, out.size());
            if (upTo > at) sink.samples(out.data() + at, upTo - at);
            at = std::max(at, upTo);
            sink.progress(offset);
        }
        if (out.size() > at) sink.samples(out.data() + at, out.size() - at);
    }

  private:
    std::string m_name;
    NeuralSpeaker m_speaker;
};

}  // namespace

std::shared_ptr<EspeakEngine> sharedEspeakEngine() {
    static std::mutex mutex;
    // A weak reference lets the engine go with its last user; a later call then makes a new one.
    static std::weak_ptr<EspeakEngine> shared;
    // Held through initialise() too, so that two callers at once cannot make two engines.
    std::lock_guard lock(mutex);
    if (auto e = shared.lock()) return e;
    auto e = std::make_shared<EspeakEngine>();
    e->initialise();
    // Stored only after initialise() has succeeded: if it throws, the next call starts afresh.
    shared = e;
    return e;
}

bool isNeuralVoiceId(const std::string& voiceId) {
    return voiceId.rfind(kNeuralVoiceIdPrefix, 0) == 0;
}

std::unique_ptr<conversion::Synthesiser> makeSynthesiser(const std::string& voiceId,
                                                         const std::string& voicesDir) {
    if (isNeuralVoiceId(voiceId)) {
        const std::string name = voiceId.substr(std::string(kNeuralVoiceIdPrefix).size());
        return std::make_unique<NeuralSynthesiser>(
            name, voicesDir.empty() ? defaultNeuralVoicesDir() : voicesDir);
    }
    if (voiceId.rfind(kEspeakVoicePrefix, 0) == 0) {
        const std::string name = voiceId.substr(std::string(kEspeakVoicePrefix).size());
        std::shared_ptr<EspeakEngine> engine = sharedEspeakEngine();
        // Voices are numbered from 1, so the count itself is a valid number. The engine is moved
        // only on the way out of the loop.
        for (int n = 1; n <= engine->engineCount(); ++n)
            if (engine->voiceName(n) == name)
                return std::make_unique<EspeakSynthesiser>(std::move(engine), n);
        throw Error("Голос eSpeak NG «" + name + "» не найден среди русских голосов");
    }
    throw Error("Неизвестный голос «" + voiceId + "»: ожидается espeak:ИМЯ или piper:ИМЯ");
}

}  // namespace vocarta::platform
