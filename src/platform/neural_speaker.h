#pragma once
// A neural voice speaking a text: tags and stress marks as eSpeak's voices read them, the
// text turned into the voice's IPA by eSpeak NG, one sentence at a time through the
// voice's process, pauses (\pau=N\) as exact silence. The rate and pitch tags are not
// applied yet. The samples come out at the voice's own sample rate; writeSpeechWav()
// brings them to the engine's speech level.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/espeak_phonemizer.h"
#include "platform/neural_voice_process.h"
#include "speech/voice_config.h"

namespace vocarta::platform {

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

  private:
    void start();

    NeuralVoiceFiles m_files;
    std::string m_python, m_program;
    speech::VoiceConfig m_voice;
    EspeakPhonemizer m_phonemizer;
    std::unique_ptr<NeuralVoiceProcess> m_process;
    std::size_t m_skipped = 0;
};

// Writes speech to a WAV file (temporary name, renamed when complete) at the level the
// eSpeak voices give the encoder: a gain from the speech's voiced level, and the peak
// limiter under the same ceiling.
void writeSpeechWav(const std::string& path, const std::vector<short>& samples, int sampleRate);

}  // namespace vocarta::platform
