#pragma once
// A neural voice speaking a text: tags and stress marks as eSpeak's voices read them, the
// text turned into the voice's IPA by eSpeak NG, one sentence at a time through the
// voice's process. \pau=N\ is exact silence; a sentence ends with the silence eSpeak's
// voices leave after one, shorter as the voice speaks faster. \Spd=wpm\ sets the model's
// length scale from the voice's measured rate (neural_rate.h); the voice keeps its rate
// from one text to the next, as eSpeak's voices do. A neural voice has no pitch: \pit\ is
// read and ignored (pitchApplies() is false). The samples come out at the voice's own
// sample rate; writeSpeechWav() brings them to the engine's speech level.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/espeak_phonemizer.h"
#include "speech/neural_rate.h"
#include "speech/neural_voice_process.h"
#include "speech/voice_config.h"

namespace vocarta::speech {

// Where the user's neural voices are: ${XDG_DATA_HOME:-~/.local/share}/vocarta/voices.
std::string defaultNeuralVoicesDir();

struct NeuralVoiceFiles {
    std::string model;   // NAME.onnx
    std::string config;  // NAME.onnx.json
};
// The files of the voice `name` in `voicesDir`; throws vocarta::Error (Russian) when one
// is missing.
NeuralVoiceFiles findNeuralVoice(const std::string& voicesDir, const std::string& name);

class NeuralSpeaker {
  public:
    // Reads the voice's settings (throws on a bad file) and starts eSpeak NG for its
    // phonemes; the voice's process starts with the first text spoken.
    NeuralSpeaker(const NeuralVoiceFiles& files, std::string python, std::string program);

    const speech::VoiceConfig& voice() const { return m_voice; }

    // Each sentence of a cp1251 text (tags dropped) as its phonemes.
    std::vector<std::vector<std::string>> phonemes(const std::string& cp1251);
    // The samples of a cp1251 text with tags and stress marks. Throws vocarta::Error when
    // the runtime is missing or the model cannot be loaded or fails.
    std::vector<short> speak(const std::string& cp1251);
    // Phonemes the voice had no id for, over every text spoken.
    std::size_t skippedPhonemes() const { return m_skipped; }

    // The length scale that gives `wpm` words per minute, pauses included; measures the
    // voice the first time (unless the calibration cache has it).
    double lengthScaleFor(int wpm);
    // The rate the following texts are spoken at, as \Spd=wpm\ sets it; 0: the voice's own.
    void setRate(int wpm);
    double lengthScale() const { return m_lengthScale; }
    // A neural voice's pitch cannot be set: \pit\ changes nothing. A pitch shift after the
    // model (formant-preserving, as good libraries do it) would cost little, but the pitches
    // of the settings (70-190 Hz, narration 100) would take a woman's voice an octave down,
    // and such a shift loses the top of the spectrum (the sibilants): the voice is left as
    // it was trained.
    static constexpr bool pitchApplies() { return false; }

    // The model's runtime keeps what it once needed and its memory creeps up over hours of
    // speech (from some 300 MB to over 500 MB): past this much resident memory between two
    // sentences, the voice's process is started afresh (about 1.5 s of CPU). 0: never.
    static constexpr std::uint64_t kProcessMemoryLimit = 330ull * 1024 * 1024;
    void setProcessMemoryLimit(std::uint64_t bytes) { m_memoryLimit = bytes; }
    // How many times the voice's process was started afresh for its memory.
    int processRestarts() const { return m_restarts; }
    // The voice's process's id, 0 before the first text.
    int processId() const { return m_process ? m_process->pid() : 0; }

  private:
    void start();
    const NeuralRateCurve& rateCurve();
    // Appends one sentence's samples to `out`, the model's quiet at its ends cut short,
    // and then `pauseMs` of silence.
    void appendSentence(std::vector<short>& out, const std::vector<short>& sentence,
                        double pauseMs) const;
    std::vector<short> speakUtf8At(double lengthScale, const std::string& utf8, int& sentences);

    NeuralVoiceFiles m_files;
    std::string m_python, m_program;
    speech::VoiceConfig m_voice;
    EspeakPhonemizer m_phonemizer;
    std::unique_ptr<NeuralVoiceProcess> m_process;
    std::size_t m_skipped = 0;
    double m_lengthScale = 1.0;
    double m_sentencePauseMs = kOwnRateSentencePauseMs;
    std::size_t m_sentencesSpoken = 0;
    std::unique_ptr<NeuralRateCurve> m_rate;
    std::uint64_t m_memoryLimit = kProcessMemoryLimit;
    int m_restarts = 0;
};

// Writes speech to a WAV file (temporary name, renamed when complete) at the level the
// eSpeak voices give the encoder: a gain from the speech's voiced level, and the peak
// limiter under the same ceiling.
void writeSpeechWav(const std::string& path, const std::vector<short>& samples, int sampleRate);

}  // namespace vocarta::speech
