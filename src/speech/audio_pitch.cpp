#include "speech/audio_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vocarta::speech {

namespace {

// Sum of a[i] * b[i]. The values are whole numbers below 2^17, so every product and every
// partial sum is exact in a double and the order of the additions cannot change the result:
// four running sums let the processor add without waiting on one.
double dot(const double* a, const double* b, std::size_t n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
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
    // Halve the rate first: speech F0 lies far below 5 kHz and it quarters the work. The
    // halved samples are kept doubled, as whole numbers, so that every sum below is exact and
    // may be taken in any order; a quarter of it is the sum over the halved samples.
    const std::size_t n = count / 2;
    std::vector<double> y(n);
    std::vector<std::int64_t> energyTotal(n + 1, 0);  // running sum of y^2
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t twice = std::int64_t(samples[2 * i]) + samples[2 * i + 1];
        y[i] = static_cast<double>(twice);
        energyTotal[i + 1] = energyTotal[i] + twice * twice;
    }
    auto energy = [&](std::size_t from, std::size_t length) {
        return static_cast<double>(energyTotal[from + length] - energyTotal[from]) / 4;
    };
    const double rate = sampleRate / 2.0;
    const int minLag = static_cast<int>(rate / 450.0);
    const int maxLag = static_cast<int>(rate / 55.0) + 1;
    const std::size_t window = static_cast<std::size_t>(rate * 0.035);
    const std::size_t hop = static_cast<std::size_t>(rate * 0.01);

    // The frames loud enough to be speech rather than silence or breath.
    std::vector<std::size_t> starts;
    std::vector<double> frameEnergy;
    for (std::size_t start = 0; start + window + maxLag + 1 < n; start += hop) {
        const double e0 = energy(start, window);
        if (e0 / window < 250.0 * 250.0) continue;
        starts.push_back(start);
        frameEnergy.push_back(e0);
    }
    if (starts.empty()) return 0;

    // Frames overlap: cut the signal where any frame begins or ends, so that each frame is a
    // run of pieces and each piece is correlated once per lag, not once per frame holding it.
    std::vector<std::size_t> cuts;
    for (std::size_t s : starts) {
        cuts.push_back(s);
        cuts.push_back(s + window);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    auto cutIndex = [&](std::size_t at) {
        return static_cast<std::size_t>(std::lower_bound(cuts.begin(), cuts.end(), at) -
                                        cuts.begin());
    };
    std::vector<std::size_t> firstPiece(starts.size()), endPiece(starts.size());
    std::vector<char> inAFrame(cuts.size(), 0);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        firstPiece[k] = cutIndex(starts[k]);
        endPiece[k] = cutIndex(starts[k] + window);
        for (std::size_t j = firstPiece[k]; j < endPiece[k]; ++j) inAFrame[j] = 1;
    }

    // Normalised correlation of every frame with itself `lag` samples later.
    const std::size_t lags = static_cast<std::size_t>(maxLag - minLag + 1);
    std::vector<double> r(starts.size() * lags);
    std::vector<double> piece(cuts.size());
    for (int lag = minLag; lag <= maxLag; ++lag) {
        for (std::size_t j = 0; j + 1 < cuts.size(); ++j)
            if (inAFrame[j]) piece[j] = dot(&y[cuts[j]], &y[cuts[j] + lag], cuts[j + 1] - cuts[j]);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            double c = 0;
            for (std::size_t j = firstPiece[k]; j < endPiece[k]; ++j) c += piece[j];
            c /= 4;
            const double e1 = energy(starts[k] + lag, window);
            r[k * lags + (lag - minLag)] = (e1 > 0) ? c / std::sqrt(frameEnergy[k] * e1) : 0;
        }
    }

    std::vector<double> f0s;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        auto at = [&](int lag) { return r[k * lags + (lag - minLag)]; };
        double best = 0;
        for (int lag = minLag; lag <= maxLag; ++lag) best = std::max(best, at(lag));
        if (best < 0.7) continue;  // unvoiced
        // The shortest lag that is a local peak close to the best avoids octave errors.
        for (int lag = minLag + 1; lag < maxLag; ++lag) {
            if (at(lag) >= 0.9 * best && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1)) {
                double a = at(lag - 1), b = at(lag), c = at(lag + 1);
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

}  // namespace vocarta::speech
