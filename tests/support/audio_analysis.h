#pragma once
// WAV reading and simple measurements for the speech engine's tests.
#include <string>
#include <vector>

namespace vocarta::testing {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<short> samples;  // first channel
    double durationMs() const {
        return sampleRate ? 1000.0 * static_cast<double>(samples.size()) / sampleRate : 0;
    }
};

// Reads a PCM WAV file; fails the current test (and returns empty data) when it is not one.
WavData readWav(const std::string& path);

// Median F0 in Hz of the voiced parts (cumulative mean normalised difference, as in YIN),
// independent of the engine's own calibration code.
double medianF0Hz(const WavData& wav);

// Milliseconds between the first and the last sample above a small threshold.
double speechSpanMs(const WavData& wav);

}  // namespace vocarta::testing
