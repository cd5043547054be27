// The pitch measure that calibrates every voice: right on voiced signals of known pitch, and
// exactly what the plain sums of its definition give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "speech/audio_pitch.h"

namespace vocarta::speech {
namespace {

// The definition written out plainly: both energies and the correlation summed directly for
// every lag of every frame.
double plainMedianF0(const short* samples, std::size_t count, int sampleRate) {
    // Each pair of neighbouring samples is averaged into one, which halves the rate: 22050 Hz
    // becomes 11025 Hz. An odd last sample is dropped.
    std::vector<float> x(count / 2);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (static_cast<float>(samples[2 * i]) + static_cast<float>(samples[2 * i + 1]));
    const double rate = sampleRate / 2.0;
    // At 11025 Hz the lags run from 24 to 201 samples, for pitches between 450 and 55 Hz, with a
    // window of 385 samples and a step of 110.
    const int minLag = static_cast<int>(rate / 450.0);
    const int maxLag = static_cast<int>(rate / 55.0) + 1;
    const int window = static_cast<int>(rate * 0.035);
    const int hop = static_cast<int>(rate * 0.01);
    // Two more than maxLag, because r[maxLag + 1] is filled in as the right neighbour of the last
    // lag.
    std::vector<double> f0s, r(maxLag + 2);
    // The furthest sample read is start + window + maxLag, so the condition keeps every frame
    // inside x. A signal too short for one frame skips the loop and gives 0.
    for (std::size_t start = 0; start + window + maxLag + 1 < x.size(); start += hop) {
        const float* f = x.data() + start;
        double e0 = 0;
        for (int i = 0; i < window; ++i) e0 += double(f[i]) * f[i];
        // Frames with an RMS level below 250 count as pauses and give no pitch.
        if (e0 / window < 250.0 * 250.0) continue;
        double best = 0;
        for (int lag = minLag; lag <= maxLag + 1; ++lag) {
            double c = 0, e1 = 0;
            for (int i = 0; i < window; ++i) {
                c += double(f[i]) * f[i + lag];
                e1 += double(f[i + lag]) * f[i + lag];
            }
            r[lag] = (e1 > 0) ? c / std::sqrt(e0 * e1) : 0;
            // The extra lag serves only the comparison of neighbours and must not set the best
            // value.
            if (lag <= maxLag) best = std::max(best, r[lag]);
        }
        if (best < 0.7) continue;
        // The first peak within 90 percent of the best is taken, not the best itself, because
        // whole multiples of the period correlate about as well. For 110 Hz the peaks lie near
        // lags 100 and 200; taking the second would halve the pitch.
        for (int lag = minLag + 1; lag < maxLag; ++lag) {
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
                double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                // A parabola through the three points places the peak between whole lags. With
                // 0.8, 0.9 and 0.85, d is -0.15 and the peak lies 0.17 of a lag to the right.
                double d = a - 2 * b + c;
                f0s.push_back(rate / (lag + (d != 0 ? 0.5 * (a - c) / d : 0)));
                break;
            }
        }
    }
    if (f0s.empty()) return 0;
    // With an even count this is the upper of the two middle values.
    std::nth_element(f0s.begin(), f0s.begin() + f0s.size() / 2, f0s.end());
    return f0s[f0s.size() / 2];
}

// A voice-like signal: a few harmonics of a gliding F0, loud full-scale stretches, pauses and
// noise, clipped to 16 bits.
std::vector<short> voiced(double f0, double glide, unsigned seed, int sampleRate = 22050) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0, 400);
    std::vector<short> s(sampleRate * 2);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / sampleRate;
        // The phase is summed step by step, so a gliding pitch causes no jumps in the wave.
        phase += 2 * M_PI * f0 * (1 + glide * t) / sampleRate;
        // The last 0.15 s of every 0.7 s is a pause, filled with noise only.
        const bool pause = std::fmod(t, 0.7) > 0.55;
        const double loud = std::fmod(t, 0.5) < 0.1 ? 40000 : 9000;
        double v =
            pause
                ? 0
                : loud * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
        v += noise(gen);
        // Loud stretches go beyond 16 bits, and converting such a value to short without the clamp
        // would be undefined.
        s[i] = static_cast<short>(std::clamp(v, -32768.0, 32767.0));
    }
    return s;
}

TEST(AudioPitch, MedianF0OfVoicedSignalsIsTheirPitchAndExactlyThePlainSums) {
    for (double f0 : {65.0, 110.0, 180.0, 260.0, 400.0}) {
        for (double glide : {0.0, 0.2}) {
            SCOPED_TRACE(std::to_string(f0) + " Hz, glide " + std::to_string(glide));
            const auto s = voiced(f0, glide, static_cast<unsigned>(f0 * 10 + glide * 100));
            const double hz = medianF0(s.data(), s.size(), 22050);
            // Exact equality is meant: a faster way of summing may not change even the last bit,
            // or calibrated voices would shift.
            EXPECT_EQ(hz, plainMedianF0(s.data(), s.size(), 22050));
            // With a glide of 0.2 the pitch climbs by 40 percent over the two seconds, so there is
            // no single pitch to compare with.
            if (glide == 0) {
                EXPECT_NEAR(hz, f0, f0 * 0.02);
            }
        }
    }
    const std::vector<short> silence(22050, 0);
    EXPECT_EQ(medianF0(silence.data(), silence.size(), 22050), 0);
    EXPECT_EQ(medianF0(silence.data(), 3, 22050), 0);
}

}  // namespace
}  // namespace vocarta::speech
