#pragma once
// LevelLimiter: the output level of the engine. A gain brings speech to audiobook level,
// and a look-ahead peak limiter keeps the rare loud peaks under a ceiling: eSpeak's speech
// has a crest factor of about 21 dB, so a gain alone cannot give both a good loudness
// and head room. The gain is lowered smoothly over the few milliseconds before a peak
// (no clicks, no distortion) and comes back slowly after it. The output lags the input by
// the look-ahead; flush() hands out the rest at the end.
#include <cstddef>
#include <deque>
#include <vector>

namespace vocarta::platform {

class LevelLimiter {
  public:
    // `ceiling`: the highest sample value that may come out (full scale 32767).
    LevelLimiter(int sampleRate, double gain, double ceiling);

    void setGain(double gain) { m_gain = gain; }
    // Appends the samples that are ready to `out`.
    void process(const short* in, std::size_t n, std::vector<short>& out);
    void flush(std::vector<short>& out);

  private:
    void push(double need, short sample, std::vector<short>& out);

    double m_gain;
    double m_ceiling;
    std::size_t m_lookAhead;
    double m_release;
    std::size_t m_in = 0;                               // samples taken in
    std::deque<std::pair<std::size_t, double>> m_minQ;  // (index, gain needed), rising
    std::deque<short> m_delay;                          // input waiting for its gain
    std::deque<double> m_box;                           // last look-ahead + 1 gains
    double m_boxSum = 0;
    double m_held = 1.0;  // the gain after release, before smoothing
};

}  // namespace vocarta::platform
