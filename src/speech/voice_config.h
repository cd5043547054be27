#pragma once
// A neural voice's settings: the JSON file "<name>.onnx.json" that comes with every model
// "<name>.onnx" of the VITS family trained on eSpeak NG's IPA phonemes. It says how the
// model was trained (sample rate, the eSpeak voice whose phonemes it learned, the id of
// every phoneme) and how it is best run (its noise and length scales).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::speech {

struct VoiceConfig {
    int sampleRate = 22050;
    // Phoneme (one UTF-8 code point, or a merged vowel cluster) -> its ids in the model.
    std::map<std::string, std::vector<std::int64_t>> phonemeIds;
    // Runs of code points the model knows as one phoneme ("a" "ɪ" -> "aɪ").
    std::vector<std::vector<std::string>> vowelClusters;
    double noiseScale = 0.667;  // the variation of the sound
    double lengthScale = 1.0;   // larger is slower
    double noiseW = 0.8;        // the variation of the phoneme lengths
    std::string espeakVoice;    // the eSpeak NG voice of its phonemes ("ru", "en-us")
    std::string language;       // "ru_RU"
    std::string languageName;   // in the language itself, when the file has it
    std::string quality;        // "x_low" … "high"
    std::string dataset;        // the recordings it was trained on, when the file says
    std::string licence;        // when the file says
    int speakers = 1;
    int defaultSpeaker = 0;
};

// Parses the JSON text of a voice file. `shownName` names the file in the messages.
// Throws vocarta::Error (Russian) when the text is not such a file: not JSON, phonemes
// other than eSpeak's, no sample rate, or a phoneme map without the padding "_", the
// start "^" and the end "$".
VoiceConfig parseVoiceConfig(std::string_view json, const std::string& shownName);
// Reads and parses the file; throws vocarta::Error when it cannot be read.
VoiceConfig loadVoiceConfig(const std::string& path);

}  // namespace vocarta::speech
