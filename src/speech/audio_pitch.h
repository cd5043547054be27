#pragma once
// Median fundamental frequency of speech, by normalised autocorrelation over short
// frames. Used to calibrate each voice's pitch setting to hertz.
#include <cstddef>

namespace vocarta::speech {

// Median F0 in Hz of the voiced frames of 16-bit mono samples; 0 when none is voiced.
double medianF0(const short* samples, std::size_t count, int sampleRate);

// RMS of the 10 ms frames that hold speech (louder than -45 dBFS), full scale 32767;
// 0 when none does. Pauses between words do not count, so it is the level of the voice.
double voicedLevel(const short* samples, std::size_t count, int sampleRate);

}  // namespace vocarta::speech
