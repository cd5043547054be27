#pragma once
// LevelLimiter: the output level of the engine. A gain brings speech to audiobook level,
// and a look-ahead peak limiter keeps the rare loud peaks under a ceiling: eSpeak's speech
// has a crest factor of about 21 dB, so a gain alone cannot give both a good loudness
// and head room. The gain is lowered smoothly over the few milliseconds before a peak
// (no clicks, no distortion) and comes back slowly after it. The output lags the input by
// the look-ahead; flush() hands out the rest at the end.
//
// The gain is worked out per block of a millisecond and moves linearly inside a block:
// hours of speech go through here, and per-sample bookkeeping cost more than eSpeak's
// own synthesis of the sound.
#include <cstddef>
#include <vector>

namespace vocarta::speech {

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
    void start();
    void take(const short* in, std::size_t n, std::vector<short>& out);
    void emitBlock(std::vector<short>& out);

    double m_gain;
    double m_ceiling;
    std::size_t m_block;     // samples per block
    std::size_t m_ahead;     // look-ahead in blocks
    double m_release;        // per block
    std::size_t m_in = 0;    // samples taken in since the start
    std::size_t m_out = 0;   // of them handed out
    std::size_t m_skip = 0;  // leading samples of the start's silence not to hand out
    // The input from the oldest block not yet out, and the gain each of its complete
    // blocks needs; both consumed from the front (`m_done` blocks are out).
    std::vector<short> m_pending;
    std::vector<double> m_need;
    std::size_t m_done = 0;
    std::vector<double> m_held;  // the last `m_ahead` gains after release, a ring
    std::size_t m_heldPos = 0;
    double m_level = 1.0;      // the gain after release, before smoothing
    double m_startGain = 1.0;  // the smoothed gain at the start of the next block out
};

}  // namespace vocarta::speech
