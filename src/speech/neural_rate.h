#pragma once
// The rate of a neural voice. A sentence ends with the silence eSpeak's Russian voices
// leave after one at the same words per minute (sentencePauseMs); the rest is the model's
// speech, which its length scale stretches. So the speech alone (the model's silence at a
// sentence's ends cut off) is measured once per voice at a few length scales, on a passage
// of ordinary prose in the voice's language, and kept in the calibration cache
// (calibration_cache.h) under a key that names the model file (its path, size and time),
// the content of its settings file and eSpeak's version (which makes its phonemes).
// \Spd=wpm\ -> the speech time a word may take once the passage's pauses at that rate are
// taken off -> length scale, by interpolation of log words a minute against log scale.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vocarta::speech {

// The silence after a sentence at `wpm` words per minute, in milliseconds, as eSpeak's
// Russian voices leave it: 900 ms at 80, 300 at 170, 105 at 250, 50 from 370 on.
double sentencePauseMs(double wpm);
// At a voice's own rate, with no \Spd: as eSpeak's voices at theirs.
inline constexpr double kOwnRateSentencePauseMs = 260;

struct NeuralRateCurve {
    int words = 0, sentences = 0;  // of the passage measured
    // (length scale, words a minute of the speech without its sentence pauses), scale rising
    std::vector<std::pair<double, double>> points;

    // The length scale that gives `wpm` with the sentence pauses; `fallback` when the curve
    // is unusable.
    double lengthScaleFor(double wpm, double fallback) const;
};

// The length scales the curve is measured at, as factors of the voice's own.
// The minutes per word grow almost in proportion, and the model's phoneme lengths vary
// from one run to the next: five scales over a passage of some 340 words.
inline constexpr double kNeuralRateFactors[] = {0.6, 0.78, 1.0, 1.25, 1.6};
// Raise when what or how measureNeuralRate() measures changes.
inline constexpr int kNeuralRateFormat = 4;

// Speaks a UTF-8 text at a length scale with no sentence pauses; returns the samples and
// sets `sentences` to the number of sentences spoken.
using SpeakAtLength =
    std::function<std::vector<short>(double lengthScale, const std::string&, int& sentences)>;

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

}  // namespace vocarta::speech
