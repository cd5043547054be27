/*
 * Turns tagged text into samples of a neural voice and writes such samples to a levelled WAV file.
 * speak() cuts the text into tag segments, has each text run phonemized and split into sentences,
 * maps every sentence to ids and collects what the model's process returns. phonemes() follows the
 * same path but stops before the ids, so it never starts that process.
 */
#include "platform/neural_speaker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "conversion/speech_tags.h"
#include "platform/audio_pitch.h"
#include "platform/level_limiter.h"
#include "platform/voice_calibration.h"
#include "platform/wav_writer.h"
#include "speech/phoneme_ids.h"
#include "text/error.h"

namespace vocarta::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxPauseMs = 60000;  // as eSpeak's voices cap \pau

}  // namespace

std::string defaultNeuralVoicesDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : "") / ".local/share";
    return (base / "vocarta/voices").string();
}

NeuralVoiceFiles findNeuralVoice(const std::string& voicesDir, const std::string& name) {
    // The name becomes part of a path, so a slash or a dot name is refused: the files looked for
    // stay directly in voicesDir.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw Error("Неверное имя нейронного голоса «" + name + "»");
    NeuralVoiceFiles f;
    f.model = (fs::path(voicesDir) / (name + ".onnx")).string();
    f.config = f.model + ".json";
    // With an error code, a path that cannot be examined counts as missing and gets the message
    // below instead of a filesystem exception.
    std::error_code ec;
    for (const std::string& file : {f.model, f.config})
        if (!fs::is_regular_file(file, ec))
            throw Error("Нейронный голос «" + name + "» не найден: нет файла «" + file +
                        "» (скачайте голос: vocarta-cli voices --download " + name + ")");
    return f;
}

NeuralSpeaker::NeuralSpeaker(const NeuralVoiceFiles& files, std::string python, std::string program)
    : m_files(files),
      m_python(std::move(python)),
      m_program(std::move(program)),
      m_voice(speech::loadVoiceConfig(files.config)) {}

void NeuralSpeaker::start() {
    // Later calls keep the process already made, so one process serves every text.
    if (!m_process)
        m_process = std::make_unique<NeuralVoiceProcess>(m_python, m_program, m_files.model);
}

std::vector<std::vector<std::string>> NeuralSpeaker::phonemes(const std::string& cp1251) {
    std::vector<std::vector<std::string>> out;
    for (const conversion::SpeechSegment& s : conversion::splitSpeechTags(cp1251))
        if (s.kind == conversion::SpeechSegment::Kind::Text)
            for (auto& sentence : speech::sentencePhonemes(
                     m_phonemizer.phonemize(s.text, m_voice.espeakVoice), m_voice))
                out.push_back(std::move(sentence));
    return out;
}

std::vector<short> NeuralSpeaker::speak(const std::string& cp1251) {
    start();
    // A model with a single speaker is given -1 instead of a speaker number.
    const NeuralScales scales{m_voice.lengthScale, m_voice.noiseScale, m_voice.noiseW,
                              m_voice.speakers > 1 ? m_voice.defaultSpeaker : -1};
    std::vector<short> out;
    for (const conversion::SpeechSegment& s : conversion::splitSpeechTags(cp1251)) {
        if (s.kind == conversion::SpeechSegment::Kind::Pause) {
            // A negative pause counts as 0; at 22050 Hz, 500 ms gives 11025 zeros. The product is
            // made in long, as 60000 × 48000 does not fit a 32-bit int.
            const long n =
                static_cast<long>(std::clamp(s.value, 0, kMaxPauseMs)) * m_voice.sampleRate / 1000;
            out.insert(out.end(), static_cast<std::size_t>(n), 0);
            continue;
        }
        if (s.kind != conversion::SpeechSegment::Kind::Text) continue;
        for (const auto& sentence : speech::sentencePhonemes(
                 m_phonemizer.phonemize(s.text, m_voice.espeakVoice), m_voice)) {
            const speech::PhonemeIds ids = speech::phonemeIds(sentence, m_voice);
            m_skipped += ids.skipped;
            const std::vector<short> samples = m_process->speak(ids.ids, scales);
            out.insert(out.end(), samples.begin(), samples.end());
        }
    }
    return out;
}

void writeSpeechWav(const std::string& path, const std::vector<short>& samples, int sampleRate) {
    // The gain eSpeak's voices get for the same voiced level.
    PitchCurve level;
    // One point is enough, as a single gain serves the whole recording: the level is measured over
    // all samples and read back at position 0.
    level.points.push_back({0, 100.0, voicedLevel(samples.data(), samples.size(), sampleRate)});
    LevelLimiter limiter(sampleRate, gainAt(level, 0), kPeakCeiling);
    std::vector<short> out;
    limiter.process(samples.data(), samples.size(), out);
    // Without the flush the last few milliseconds, still held for the look-ahead, would be missing
    // from the file.
    limiter.flush(out);
    WavWriter wav(path, sampleRate);
    wav.write(out.data(), out.size());
    wav.commit();
}

}  // namespace vocarta::platform
