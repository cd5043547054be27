/*
 * Reads a recording with libsndfile and measures its pitch and the length of its sounding part.
 * Reading keeps one channel as 16-bit samples, and both measures work on those, with loudness
 * limits on the same scale. A file that cannot be opened is recorded as a test failure and gives
 * no samples, for which both measures return 0.
 */
#include "support/audio_analysis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vocarta::testing {

WavData readWav(const std::string& path) {
    WavData w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "not a readable sound file: " << path;
        return w;
    }
    w.sampleRate = info.samplerate;
    w.channels = info.channels;
    int sub = info.format & SF_FORMAT_SUBMASK;
    w.bitsPerSample = sub == SF_FORMAT_PCM_16 ? 16 : sub == SF_FORMAT_PCM_U8 ? 8 : 0;
    std::vector<short> all(static_cast<std::size_t>(info.frames) * std::max(1, info.channels));
    sf_count_t got = sf_readf_short(f, all.data(), info.frames);
    sf_close(f);
    w.samples.resize(static_cast<std::size_t>(got));
    // Frames are interleaved, so stepping by the channel count keeps the first channel.
    for (sf_count_t i = 0; i < got; ++i) w.samples[i] = all[i * std::max(1, info.channels)];
    return w;
}

double medianF0Hz(const WavData& wav) {
    const int sr = wav.sampleRate;
    if (sr <= 0) return 0;
    // At 22050 Hz this gives windows of 661 samples, lags from 55 to 367 and a step of 220.
    const int W = sr * 30 / 1000;
    const int tauMin = sr / 400, tauMax = sr / 60;
    const int hop = sr / 100;
    std::vector<double> d(tauMax + 2), f0s;
    const auto& x = wav.samples;
    for (std::size_t s = 0; s + W + tauMax + 2 < x.size(); s += hop) {
        double energy = 0;
        for (int i = 0; i < W; ++i) energy += double(x[s + i]) * x[s + i];
        // Skips quiet windows, where a pitch would be noise.
        if (std::sqrt(energy / W) < 300) continue;
        double running = 0;
        int found = -1;
        for (int tau = 1; tau <= tauMax + 1; ++tau) {
            double sum = 0;
            for (int i = 0; i < W; ++i) {
                double diff = double(x[s + i]) - x[s + i + tau];
                sum += diff * diff;
            }
            running += sum;
            // Dividing by the running mean, as in the YIN method, keeps short lags from winning
            // merely because neighbouring samples are alike.
            d[tau] = running > 0 ? sum * tau / running : 1;
        }
        for (int tau = tauMin; tau <= tauMax; ++tau) {
            if (d[tau] < 0.15) {
                while (tau + 1 <= tauMax && d[tau + 1] < d[tau]) ++tau;
                found = tau;
                break;
            }
        }
        if (found < 0) continue;
        // Fits a parabola through three points to place the minimum between whole lags: 0.12,
        // 0.08, 0.10 shift it by about 0.17.
        double a = d[found - 1], b = d[found], c = d[found + 1];
        double den = a - 2 * b + c;
        double shift = den != 0 ? 0.5 * (a - c) / den : 0;
        f0s.push_back(sr / (found + shift));
    }
    if (f0s.empty()) return 0;
    std::sort(f0s.begin(), f0s.end());
    return f0s[f0s.size() / 2];
}

double speechSpanMs(const WavData& wav) {
    const auto& x = wav.samples;
    auto loud = [](short v) { return std::abs(int(v)) > 200; };
    auto first = std::find_if(x.begin(), x.end(), loud);
    if (first == x.end()) return 0;
    auto last = std::find_if(x.rbegin(), x.rend(), loud);
    // base() points one past the last loud sample, so that sample is counted.
    double n = static_cast<double>(std::distance(first, last.base()));
    return 1000.0 * n / wav.sampleRate;
}

}  // namespace vocarta::testing
