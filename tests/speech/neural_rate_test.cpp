// The measured rate of a neural voice: the length scale for a words-per-minute rate (the
// sentence pauses eSpeak's voice leaves at that rate taken off first), and the cache file
// it is kept in, which is used only when it is whole, right and for the same model.
#include <gtest/gtest.h>

#include <cmath>

#include "speech/neural_rate.h"

namespace vocarta::speech {
namespace {

NeuralRateCurve sampleCurve() {
    NeuralRateCurve c;
    c.words = 356;
    c.sentences = 23;
    c.points = {{0.6, 304}, {0.78, 241}, {1.0, 206}, {1.25, 174}, {1.6, 139}};
    return c;
}

// The words a minute a curve's passage gets at `scale`, pauses included, between its points.
double wpmAt(const NeuralRateCurve& c, double scale, double pauseMs) {
    for (std::size_t i = 1; i < c.points.size(); ++i) {
        const auto [s0, w0] = c.points[i - 1];
        const auto [s1, w1] = c.points[i];
        if (scale <= s1) {
            const double t = std::log(scale / s0) / std::log(s1 / s0);
            const double speech = std::exp(std::log(w0) + t * std::log(w1 / w0));
            return c.words / (c.words / speech + c.sentences * pauseMs / 60000.0);
        }
    }
    return 0;
}

TEST(NeuralRate, TheScaleForARateGivesThatRateWithItsPauses) {
    const NeuralRateCurve c = sampleCurve();
    double last = 10;
    for (int wpm : {140, 170, 200, 220, 250, 290}) {
        SCOPED_TRACE(wpm);
        const double scale = c.lengthScaleFor(wpm, 1.0);
        EXPECT_LT(scale, last);  // faster, shorter
        last = scale;
        EXPECT_NEAR(wpmAt(c, scale, sentencePauseMs(wpm)), wpm, wpm * 0.002);
    }
    // eSpeak's pauses: longer the slower the rate.
    EXPECT_NEAR(sentencePauseMs(170), 300, 1);
    EXPECT_GT(sentencePauseMs(120), sentencePauseMs(170));
    EXPECT_GT(sentencePauseMs(170), sentencePauseMs(250));
    EXPECT_NEAR(sentencePauseMs(1000), sentencePauseMs(370), 1e-9);
    // An unusable curve: the fallback.
    EXPECT_EQ(NeuralRateCurve{}.lengthScaleFor(170, 0.9), 0.9);
}

TEST(NeuralRate, TheCacheFileIsUsedOnlyWholeRightAndForItsModel) {
    const std::string key = "vocarta neural voice calibration\nformat 4\nvoice piper-x\n";
    const NeuralRateCurve c = sampleCurve();
    const std::string file = serialiseNeuralRate(key, c);
    const auto back = parseNeuralRate(file, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->points, c.points);
    EXPECT_EQ(back->words, c.words);
    EXPECT_EQ(back->sentences, c.sentences);

    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = file;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Re-checksummed: what the file says is wrong, not just damaged.
    auto resealed = [&](NeuralRateCurve bad) { return serialiseNeuralRate(key, bad); };
    NeuralRateCurve rising = c;
    rising.points[2].second = 400;
    NeuralRateCurve tiny = c;
    tiny.points[0].first = 0.01;
    NeuralRateCurve none = c;
    none.sentences = 0;
    const struct {
        const char* what;
        std::string text, key;
    } refused[] = {
        {"another model", file, "vocarta neural voice calibration\nformat 4\nvoice piper-y\n"},
        {"a figure changed", replaced("206", "207"), key},
        {"cut short", file.substr(0, file.size() - 5), key},
        {"empty", "", key},
        {"no key", file, ""},
        {"a rate that rises with the scale", resealed(rising), key},
        {"a scale no voice has", resealed(tiny), key},
        {"no sentences", resealed(none), key},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(parseNeuralRate(r.text, r.key));
    }
}

}  // namespace
}  // namespace vocarta::speech
