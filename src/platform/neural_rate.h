#pragma once
// The rate of a neural voice: the words per minute a listener gets (pauses included) at a
// few length scales of the model, measured once per voice on a passage of ordinary prose
// in the voice's language and kept in the calibration cache (calibration_cache.h) under a
// key that names the model file (its path, size and time), the content of its settings
// file and eSpeak's version (which makes its phonemes). \Spd=wpm\ -> length scale by
// interpolation of the minutes per word, which grow in proportion to the length scale.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vocarta::platform {

struct NeuralRateCurve {
    std::vector<std::pair<double, double>> points;  // (length scale, wpm), scale rising

    // The length scale that gives `wpm`; `fallback` when the curve is unusable.
    double lengthScaleFor(double wpm, double fallback) const;
};

// The length scales the curve is measured at, as factors of the voice's own.
// The minutes per word grow almost in proportion, and the model's phoneme lengths vary
// from one run to the next: three scales over a passage of some 340 words.
inline constexpr double kNeuralRateFactors[] = {0.65, 1.0, 1.5};
// Raise when what or how measureNeuralRate() measures changes.
inline constexpr int kNeuralRateFormat = 1;

// Speaks a UTF-8 text at a length scale and returns the samples.
using SpeakAtLength = std::function<std::vector<short>(double lengthScale, const std::string&)>;

// The measuring passage for a voice of `language` ("ru_RU", "en_US"): Russian prose for a
// Russian voice, English prose for any other.
const std::string& neuralRatePassage(const std::string& language);
// Words in a text: runs of characters other than spaces.
int wordCount(const std::string& utf8);

NeuralRateCurve measureNeuralRate(const SpeakAtLength& speak, double ownScale, int sampleRate,
                                  const std::string& language);

// The cache key of the rate curve of the model `modelPath` with settings `configPath`;
// empty when a file cannot be read.
std::string neuralRateKey(const std::string& modelPath, const std::string& configPath);
std::string serialiseNeuralRate(const std::string& key, const NeuralRateCurve& curve);
// Empty unless `text` is a whole file written for `key` with a right checksum and
// figures a voice can measure.
std::optional<NeuralRateCurve> parseNeuralRate(const std::string& text, const std::string& key);

// The cached curve, or `measure`'s, stored (VOCARTA_NO_CALIBRATION_CACHE=1: measured only).
NeuralRateCurve cachedNeuralRate(const std::string& modelPath, const std::string& configPath,
                                 const std::function<NeuralRateCurve()>& measure);

}  // namespace vocarta::platform
