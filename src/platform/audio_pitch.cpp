#include "platform/audio_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vocarta::platform {

namespace {

// Sum of a[i] * b[i]. The samples are multiples of 0.5 below 2^15, so every product and every
// partial sum is exact in a double and the order of the additions cannot change the result:
// four running sums let the processor add without waiting on one.
double dot(const double* a, const double* b, int n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

double medianF0(const short* samples, std::size_t count, int sampleRate) {
    // Halve the rate first: speech F0 lies far below 5 kHz and it quarters the work.
    std::vector<double> x(count / 2);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * (static_cast<double>(samples[2 * i]) + samples[2 * i + 1]);
    // Energy of any stretch as a difference of two running totals, exact in whole quarters.
    std::vector<std::int64_t> total(x.size() + 1, 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::int64_t twice = std::int64_t(samples[2 * i]) + samples[2 * i + 1];
        total[i + 1] = total[i] + twice * twice;
    }
    auto energy = [&](std::size_t from, int n) {
        return static_cast<double>(total[from + n] - total[from]) / 4;
    };
    const double rate = sampleRate / 2.0;
    const int minLag = static_cast<int>(rate / 450.0);
    const int maxLag = static_cast<int>(rate / 55.0) + 1;
    const int window = static_cast<int>(rate * 0.035);
    const int hop = static_cast<int>(rate * 0.01);
    std::vector<double> f0s;
    std::vector<double> r(maxLag + 2);
    for (std::size_t start = 0; start + window + maxLag + 1 < x.size(); start += hop) {
        const double* f = x.data() + start;
        const double e0 = energy(start, window);
        if (e0 / window < 250.0 * 250.0) continue;  // silence or breath
        double best = 0;
        for (int lag = minLag; lag <= maxLag + 1; ++lag) {
            const double c = dot(f, f + lag, window);
            const double e1 = energy(start + lag, window);
            r[lag] = (e1 > 0) ? c / std::sqrt(e0 * e1) : 0;
            if (lag <= maxLag) best = std::max(best, r[lag]);
        }
        if (best < 0.7) continue;  // unvoiced
        // The shortest lag that is a local peak close to the best avoids octave errors.
        for (int lag = minLag + 1; lag < maxLag; ++lag) {
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
                double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                double d = a - 2 * b + c;
                double shift = d != 0 ? 0.5 * (a - c) / d : 0;
                f0s.push_back(rate / (lag + shift));
                break;
            }
        }
    }
    if (f0s.empty()) return 0;
    std::nth_element(f0s.begin(), f0s.begin() + f0s.size() / 2, f0s.end());
    return f0s[f0s.size() / 2];
}

double voicedLevel(const short* samples, std::size_t count, int sampleRate) {
    const std::size_t frame = static_cast<std::size_t>(sampleRate / 100);
    const double floor = 32767.0 * 0.0056;  // -45 dBFS
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t start = 0; frame > 0 && start + frame <= count; start += frame) {
        double e = 0;
        for (std::size_t i = start; i < start + frame; ++i) e += double(samples[i]) * samples[i];
        if (e / frame < floor * floor) continue;
        sum += e;
        n += frame;
    }
    return n ? std::sqrt(sum / n) : 0;
}

}  // namespace vocarta::platform
