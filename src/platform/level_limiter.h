#pragma once
// LevelLimiter: the output level of the engine. A gain brings speech to audiobook level,
// and a look-ahead peak limiter keeps the rare loud peaks under a ceiling: eSpeak's speech
// has a crest factor of about 21 dB, so a gain alone cannot give both a good loudness
// and head room. The gain is lowered smoothly over the few milliseconds before a peak
// (no clicks, no distortion) and comes back slowly after it. The output lags the input by
// the look-ahead; flush() hands out the rest at the end.
#include <cstddef>
#include <vector>

namespace vocarta::platform {

class LevelLimiter {
  public:
    // `ceiling`: the highest sample value that may come out (full scale 32767).
    LevelLimiter(int sampleRate, double gain, double ceiling);

    void setGain(double gain) { m_gain = gain; }
    // Appends the samples that are ready to `out`.
    void process(const short* in, std::size_t n, std::vector<short>& out);
    // Appends the samples still held back and starts afresh.
    void flush(std::vector<short>& out);

  private:
    void push(double need, short sample, std::vector<short>& out);

    double m_gain;
    double m_ceiling;
    std::size_t m_lookAhead;
    double m_release;
    std::size_t m_in = 0;  // samples taken in
    // Rings of look-ahead + 1 entries: the input waiting for its gain, the smoothed gains
    // being averaged, and the falling queue of (index, gain needed) for the window minimum.
    std::vector<short> m_delay;
    std::size_t m_delayPos = 0;  // where the next sample goes
    std::size_t m_boxPos = 0;
    std::vector<double> m_box;
    double m_boxSum = 0;
    std::size_t m_unity = 0;  // how many of the last gains were exactly 1
    std::vector<std::size_t> m_qIndex;
    std::vector<double> m_qNeed;
    std::size_t m_qHead = 0, m_qSize = 0;
    double m_held = 1.0;  // the gain after release, before smoothing
};

}  // namespace vocarta::platform
