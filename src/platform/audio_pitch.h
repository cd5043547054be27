#pragma once
// Median fundamental frequency of speech, by normalised autocorrelation over short
// frames. Used to calibrate each voice's pitch setting to hertz.
#include <cstddef>

namespace vocarta::platform {

// Median F0 in Hz of the voiced frames of 16-bit mono samples; 0 when none is voiced.
double medianF0(const short* samples, std::size_t count, int sampleRate);

}  // namespace vocarta::platform
