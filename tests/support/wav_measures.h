#pragma once
// Measures of a spoken WAV shared by the speech tests: exact silence, peak and loudness,
// and the encoder they need to hear it as a listener does.
#include <cstddef>
#include <string>
#include <vector>

#include "support/audio_analysis.h"

namespace vocarta::testing {

// The longest run of samples that are exactly zero.
std::size_t longestZeroRun(const std::vector<short>& samples);

struct Level {
    double peakDb = 0, rmsDb = 0;  // dBFS
    std::size_t clipped = 0;       // samples at full scale
};
Level levelOf(const WavData& wav);

// The encoder a run finds (conversion::resolveEncoder), or empty when none is installed.
std::string installedEncoder();

}  // namespace vocarta::testing

// Skips the current test when no encoder is installed; else `var` is its path.
#define VOCARTA_REQUIRE_ENCODER(var)                                \
    const std::string var = ::vocarta::testing::installedEncoder(); \
    if (var.empty()) GTEST_SKIP() << "lame is not installed"
