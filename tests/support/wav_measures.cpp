/*
 * Measures samples in one pass each, and turns a failed encoder lookup into an empty string.
 */
#include "support/wav_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "conversion/encoder_command.h"
#include "text/error.h"

namespace vocarta::testing {

std::size_t longestZeroRun(const std::vector<short>& samples) {
    std::size_t best = 0, run = 0;
    for (short v : samples) {
        run = v == 0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

Level levelOf(const WavData& wav) {
    Level l;
    int peak = 0;
    double sum = 0;
    for (short s : wav.samples) {
        // Widened to int first, since 32768 does not fit a short.
        peak = std::max(peak, std::abs(int(s)));
        sum += double(s) * s;
        l.clipped += s >= 32767 || s <= -32767;
    }
    // The floors of 1 keep log10 away from zero: silence or an empty WAV gives about -90.3 dB for
    // both values.
    l.peakDb = 20 * std::log10(std::max(peak, 1) / 32768.0);
    l.rmsDb = 10 * std::log10(std::max(sum / std::max<std::size_t>(wav.samples.size(), 1), 1.0) /
                              (32768.0 * 32768.0));
    return l;
}

std::string installedEncoder() {
    try {
        return conversion::resolveEncoder("");
    } catch (const Error&) {
        return {};
    }
}

}  // namespace vocarta::testing
