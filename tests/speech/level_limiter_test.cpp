// The level limiter: peaks never pass the ceiling, quiet sound only gets the gain, the
// look-ahead loses and adds no samples, and the gain moves smoothly.
#include "speech/level_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace vocarta::speech {
namespace {

std::vector<short> tone(double amplitude, int ms, double hz = 220) {
    std::vector<short> s(static_cast<std::size_t>(22050 * ms / 1000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 22050.0)));
    return s;
}

std::vector<short> run(LevelLimiter& l, const std::vector<short>& in, std::size_t piece) {
    std::vector<short> out;
    for (std::size_t i = 0; i < in.size(); i += piece)
        l.process(in.data() + i, std::min(piece, in.size() - i), out);
    l.flush(out);
    return out;
}

TEST(LevelLimiter, PeaksStayUnderTheCeilingAndQuietSoundOnlyGetsTheGain) {
    struct Case {
        const char* name;
        double gain, ceiling, amplitude;
        std::size_t piece;  // samples handed in at once
    } cases[] = {
        {"quiet: gain only", 0.5, 6000, 8000, 1102},
        {"loud: limited", 0.5, 6000, 32000, 1102},
        {"loud, one sample at a time", 0.5, 6000, 32000, 1},
        {"gain above one", 3.0, 6000, 10000, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Silence, a burst, silence: the burst's start must be caught ahead of time.
        std::vector<short> in(2205, 0);
        std::vector<short> burst = tone(c.amplitude, 300);
        in.insert(in.end(), burst.begin(), burst.end());
        in.insert(in.end(), 4410, 0);
        LevelLimiter l(22050, c.gain, c.ceiling);
        std::vector<short> out = run(l, in, c.piece);
        ASSERT_EQ(out.size(), in.size());
        int peak = 0;
        for (short s : out) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LE(peak, c.ceiling);
        if (c.amplitude * c.gain <= c.ceiling) {
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_NEAR(out[i], in[i] * c.gain, 0.51) << i;
        } else {
            EXPECT_GT(peak, 0.95 * c.ceiling);  // limited, not muted
        }
        // No step in the gain: neighbouring samples of the tone never jump far.
        for (std::size_t i = 1; i < out.size(); ++i)
            ASSERT_LE(std::abs(out[i] - out[i - 1]), 2 * M_PI * 220 / 22050 * c.ceiling * 1.5) << i;
    }
}

// The plain form of the same limiter, sample by sample: the least gain needed over the
// next 5 ms, an 80 ms release, averaged over the 5 ms. Returns the gain per sample.
std::vector<double> referenceGains(const std::vector<short>& in, double gain, double ceiling) {
    const std::size_t ahead = 22050 * 5 / 1000;
    const double release = std::exp(-1.0 / (22050 * 0.08));
    std::vector<double> need(in.size()), held(in.size()), out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        double a = std::abs(in[i]) * gain;
        need[i] = a > ceiling ? ceiling / a : 1.0;
    }
    double level = 1.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        double m = 1.0;
        for (std::size_t k = i; k < std::min(in.size(), i + ahead + 1); ++k)
            m = std::min(m, need[k]);
        level = held[i] = std::min(m, 1.0 - (1.0 - level) * release);
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
        double sum = 0;
        std::size_t from = i >= ahead ? i - ahead : 0;
        for (std::size_t k = from; k <= i; ++k) sum += held[k];
        out[i] = sum / static_cast<double>(i - from + 1);
    }
    return out;
}

TEST(LevelLimiter, FollowsThePlainSampleBySampleFormOnRandomSpeechLikeSound) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Noise under a wandering envelope with sudden loud bursts, as speech has.
        std::vector<short> in(22050 * 2);
        std::normal_distribution<double> noise(0, 1);
        std::uniform_real_distribution<double> unit(0, 1);
        double envelope = 2000;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (i % 300 == 0)
                envelope =
                    unit(random) < 0.15 ? 9000 + 8000 * unit(random) : 500 + 3000 * unit(random);
            in[i] = static_cast<short>(std::clamp(envelope * noise(random), -32767.0, 32767.0));
        }
        const double gain = 0.4 + unit(random), ceiling = 6000;
        LevelLimiter l(22050, gain, ceiling);
        std::vector<short> out;
        for (std::size_t i = 0; i < in.size();) {
            std::size_t piece = std::min<std::size_t>(1 + random() % 1500, in.size() - i);
            l.process(in.data() + i, piece, out);
            i += piece;
        }
        l.flush(out);
        ASSERT_EQ(out.size(), in.size());
        std::vector<double> ref = referenceGains(in, gain, ceiling);
        double sumOut = 0, sumRef = 0, last = 0;
        std::size_t lastAt = in.size();  // no loud sample yet
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_LE(std::abs(int(out[i])), ceiling) << i;
            sumOut += double(out[i]) * out[i];
            double r = in[i] * gain * ref[i];
            sumRef += r * r;
            // The gain seen on loud enough samples moves in small steps only.
            double scaled = in[i] * gain;
            if (std::abs(scaled) < 2000) continue;
            double g = out[i] / scaled;
            if (lastAt + 1 == i) {
                ASSERT_LE(std::abs(g - last), 0.03) << i;
            }
            last = g;
            lastAt = i;
        }
        // As loud as the plain form, within half a decibel.
        EXPECT_NEAR(10 * std::log10(sumOut / sumRef), 0.0, 0.5);
    }
}

}  // namespace
}  // namespace vocarta::speech
