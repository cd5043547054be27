/*
 * Speaks Windows-1251 text with speech tags through a neural voice model running in a separate
 * process. speak() splits the text at its tags: a rate tag changes the length scale and sentence
 * pause, a pause tag adds silence, and text becomes phonemes, then ids, then samples, sentence by
 * sentence. The first rate tag may set off a measuring run that goes back through speak(), so the
 * length scale and the pause are shared state that speakUtf8At() has to put back. The samples
 * carry the model's own level until writeSpeechWav() applies gain and limiter.
 */
#include "speech/neural_speaker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conversion/speech_tags.h"
#include "speech/audio_pitch.h"
#include "speech/level_limiter.h"
#include "speech/phoneme_ids.h"
#include "speech/voice_calibration.h"
#include "speech/wav_writer.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::speech {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxPauseMs = 60000;  // as eSpeak's voices cap \pau

// What the model leaves quiet before and after a sentence is cut to this much: the pause
// between sentences is made of silence.
constexpr double kEdgeQuietMs = 10;

// Samples at the start (or end) of `s` in 5 ms frames quieter than -50 dBFS.
std::size_t quietRun(const std::vector<short>& s, int sampleRate, bool atEnd) {
    // At 22,050 Hz a frame is 110 samples.
    const std::size_t frame = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate) / 200);
    std::size_t quiet = 0;
    while (quiet + frame <= s.size()) {
        const std::size_t from = atEnd ? s.size() - quiet - frame : quiet;
        double sum = 0;
        for (std::size_t i = from; i < from + frame; ++i) sum += double(s[i]) * s[i];
        // Compares mean squares, which spares a root per frame: 32767 lowered by 50 dB is about
        // 104.
        if (sum / frame > 104.0 * 104.0) break;
        quiet += frame;
    }
    return quiet;
}

}  // namespace

std::string defaultNeuralVoicesDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset.
    fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : "") / ".local/share";
    return (base / "vocarta/voices").string();
}

NeuralVoiceFiles findNeuralVoice(const std::string& voicesDir, const std::string& name) {
    // The name becomes part of a file name, so it must not lead out of the voices folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw Error("Неверное имя нейронного голоса «" + name + "»");
    NeuralVoiceFiles f;
    f.model = (fs::path(voicesDir) / (name + ".onnx")).string();
    f.config = f.model + ".json";
    // With an error code, a path that cannot be examined is reported as a missing file instead of
    // throwing a filesystem error.
    std::error_code ec;
    for (const std::string& file : {f.model, f.config})
        if (!fs::is_regular_file(file, ec))
            throw Error("Нейронный голос «" + name + "» не найден: нет файла «" + file +
                        "» (скачайте голос: vocarta-cli voices --download " + name + ")");
    return f;
}

// Only the settings are read here. The model process starts with the first speak(), so phonemes()
// works without one.
NeuralSpeaker::NeuralSpeaker(const NeuralVoiceFiles& files, std::string python, std::string program)
    : m_files(files),
      m_python(std::move(python)),
      m_program(std::move(program)),
      m_voice(speech::loadVoiceConfig(files.config)),
      m_lengthScale(m_voice.lengthScale) {}

namespace {

// Resident memory of a process, from /proc; 0 when it cannot be read.
std::uint64_t residentBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

}  // namespace

void NeuralSpeaker::start() {
    // A limit of 0 turns the check off, and a memory size that could not be read counts as 0 and
    // so never causes a restart.
    if (m_process && m_memoryLimit > 0 && residentBytes(m_process->pid()) > m_memoryLimit) {
        m_process.reset();  // ends it
        ++m_restarts;
    }
    if (!m_process)
        m_process = std::make_unique<NeuralVoiceProcess>(m_python, m_program, m_files.model);
}

// The tags are dropped and the sentences stay whole, whereas speak() may cut a long one into
// parts.
std::vector<std::vector<std::string>> NeuralSpeaker::phonemes(const std::string& cp1251) {
    std::vector<std::vector<std::string>> out;
    for (const conversion::SpeechSegment& s : conversion::splitSpeechTags(cp1251))
        if (s.kind == conversion::SpeechSegment::Kind::Text)
            for (auto& sentence : speech::sentencePhonemes(
                     m_phonemizer.phonemize(s.text, m_voice.espeakVoice), m_voice))
                out.push_back(std::move(sentence));
    return out;
}

void NeuralSpeaker::appendSentence(std::vector<short>& out, const std::vector<short>& sentence,
                                   double pauseMs) const {
    // At 22,050 Hz this is 220 samples, so a sentence with 1100 quiet samples in front loses the
    // first 880 of them.
    const std::size_t keep = static_cast<std::size_t>(kEdgeQuietMs * m_voice.sampleRate / 1000);
    const std::size_t lead = quietRun(sentence, m_voice.sampleRate, false);
    if (lead >= sentence.size()) return;  // nothing but quiet
    const std::size_t tail = quietRun(sentence, m_voice.sampleRate, true);
    const std::size_t from = lead > keep ? lead - keep : 0;
    const std::size_t to = sentence.size() - (tail > keep ? tail - keep : 0);
    out.insert(out.end(), sentence.begin() + static_cast<std::ptrdiff_t>(from),
               sentence.begin() + static_cast<std::ptrdiff_t>(to));
    // The pause follows the sentence, so the last one of a text has it too.
    out.insert(out.end(), static_cast<std::size_t>(pauseMs * m_voice.sampleRate / 1000), 0);
}

const NeuralRateCurve& NeuralSpeaker::rateCurve() {
    // Measured or loaded on first use and kept as long as the speaker. If measuring throws, m_rate
    // stays empty and the next call tries again.
    if (!m_rate) {
        m_rate =
            std::make_unique<NeuralRateCurve>(cachedNeuralRate(m_files.model, m_files.config, [&] {
                return measureNeuralRate(
                    [&](double scale, const std::string& utf8, int& sentences) {
                        // This runs speak() inside the speak() that met the rate tag. It ends
                        // there because the measuring passage has no tag that would ask for the
                        // curve again.
                        return speakUtf8At(scale, utf8, sentences);
                    },
                    m_voice.lengthScale, m_voice.sampleRate, m_voice.language);
            }));
    }
    return *m_rate;
}

double NeuralSpeaker::lengthScaleFor(int wpm) {
    return rateCurve().lengthScaleFor(wpm, m_voice.lengthScale);
}

// The rate stays in force for later calls of speak() until another one is set; zero or less
// returns to the voice's own. Measuring inside lengthScaleFor() changes m_lengthScale for a while,
// but the assignment here comes after it.
void NeuralSpeaker::setRate(int wpm) {
    m_lengthScale = wpm > 0 ? lengthScaleFor(wpm) : m_voice.lengthScale;
    m_sentencePauseMs = wpm > 0 ? sentencePauseMs(wpm) : kOwnRateSentencePauseMs;
}

std::vector<short> NeuralSpeaker::speakUtf8At(double lengthScale, const std::string& utf8,
                                              int& sentences) {
    // Speaking goes by these members, so they are saved, set for this one text and restored on
    // both ways out. Otherwise an error while measuring would leave the voice at a measuring scale
    // with no pauses.
    const double scale = m_lengthScale, pause = m_sentencePauseMs;
    const std::size_t spoken = m_sentencesSpoken;
    m_lengthScale = lengthScale;
    m_sentencePauseMs = 0;
    std::vector<short> out;
    try {
        out = speak(text::utf8ToCp1251(utf8));
    } catch (...) {
        m_lengthScale = scale;
        m_sentencePauseMs = pause;
        throw;
    }
    // The counter runs on over the speaker's life, so the sentences of this text are the
    // difference.
    sentences = static_cast<int>(m_sentencesSpoken - spoken);
    m_lengthScale = scale;
    m_sentencePauseMs = pause;
    return out;
}

std::vector<short> NeuralSpeaker::speak(const std::string& cp1251) {
    if (!m_process) start();  // a missing runtime or a bad model is told at once
    std::vector<short> out;
    for (const conversion::SpeechSegment& s : conversion::splitSpeechTags(cp1251)) {
        if (s.kind == conversion::SpeechSegment::Kind::Rate) {
            setRate(s.value);
            continue;
        }
        if (s.kind == conversion::SpeechSegment::Kind::Pause) {
            // Widened to long before multiplying: 60,000 ms at 48,000 Hz is 2.88 billion before
            // the division, too much for a 32-bit int. A pause of 500 ms at 22,050 Hz gives 11,025
            // samples.
            const long n =
                static_cast<long>(std::clamp(s.value, 0, kMaxPauseMs)) * m_voice.sampleRate / 1000;
            out.insert(out.end(), static_cast<std::size_t>(n), 0);
            continue;
        }
        if (s.kind != conversion::SpeechSegment::Kind::Text) continue;
        // The parts as long in sound at any rate.
        const std::size_t partLimit = std::max<std::size_t>(
            40,
            static_cast<std::size_t>(speech::kMaxPhonemesPerCall / std::max(1.0, m_lengthScale)));
        // Built anew for each stretch of text, since a rate tag before it may have changed the
        // scale. A model with one speaker gets -1 in place of a speaker number.
        const NeuralScales scales{m_lengthScale, m_voice.noiseScale, m_voice.noiseW,
                                  m_voice.speakers > 1 ? m_voice.defaultSpeaker : -1};
        for (const auto& sentence : speech::sentencePhonemes(
                 m_phonemizer.phonemize(s.text, m_voice.espeakVoice), m_voice)) {
            // A long sentence in parts, one after the other with nothing between them.
            std::vector<short> spoken;
            // Called between sentences only, so a restart never falls between the parts of one.
            start();  // afresh when its memory has grown past the limit
            for (const auto& part : speech::spokenParts(sentence, partLimit)) {
                const speech::PhonemeIds ids = speech::phonemeIds(part, m_voice);
                m_skipped += ids.skipped;
                const std::vector<short> samples = m_process->speak(ids.ids, scales);
                spoken.insert(spoken.end(), samples.begin(), samples.end());
            }
            // The parts are joined first, so quiet is cut at the ends of the sentence and not
            // where two parts meet.
            appendSentence(out, spoken, m_sentencePauseMs);
            ++m_sentencesSpoken;
        }
    }
    return out;
}

void writeSpeechWav(const std::string& path, const std::vector<short>& samples, int sampleRate) {
    // The gain eSpeak's voices get for the same voiced level.
    PitchCurve level;
    // One point holds the voiced level of the whole recording, so a single gain applies from start
    // to end.
    level.points.push_back({0, 100.0, voicedLevel(samples.data(), samples.size(), sampleRate)});
    LevelLimiter limiter(sampleRate, gainAt(level, 0), kPeakCeiling);
    std::vector<short> out;
    limiter.process(samples.data(), samples.size(), out);
    // The limiter holds back its look-ahead; without this call the last few milliseconds would be
    // lost. Afterwards `out` has as many samples as came in.
    limiter.flush(out);
    WavWriter wav(path, sampleRate);
    wav.write(out.data(), out.size());
    wav.commit();
}

}  // namespace vocarta::speech
