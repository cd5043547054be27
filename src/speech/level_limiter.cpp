#include "speech/level_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vocarta::speech {

LevelLimiter::LevelLimiter(int sampleRate, double gain, double ceiling)
    : m_gain(gain),
      m_ceiling(ceiling),
      m_block(static_cast<std::size_t>(std::max(1, sampleRate / 1000))) {
    const auto lookAhead = static_cast<std::size_t>(sampleRate * 0.005);  // 5 ms
    m_ahead = std::max<std::size_t>(1, (lookAhead + m_block - 1) / m_block);
    m_release = std::exp(-static_cast<double>(m_block) / (sampleRate * 0.08));  // 80 ms
    m_held.assign(m_ahead, 1.0);
    start();
}

void LevelLimiter::start() {
    m_in = m_out = 0;
    m_done = 0;
    m_need.clear();
    m_pending.clear();
    std::fill(m_held.begin(), m_held.end(), 1.0);
    m_heldPos = 0;
    m_level = m_startGain = 1.0;
    // Silence in front, never heard, lets the first blocks be treated like any other.
    m_skip = m_ahead * m_block;
    m_pending.assign(m_skip, 0);
    m_need.assign(m_ahead, 1.0);
}

void LevelLimiter::process(const short* in, std::size_t n, std::vector<short>& out) {
    m_in += n;
    take(in, n, out);
}

void LevelLimiter::flush(std::vector<short>& out) {
    if (m_in > m_out) {
        // Silence after the end pushes the waiting samples out; the silence is dropped.
        const std::size_t wanted = out.size() + (m_in - m_out);
        const std::vector<short> zeros((m_ahead + 1) * m_block, 0);
        take(zeros.data(), zeros.size(), out);
        out.resize(wanted);
    }
    start();
}

void LevelLimiter::take(const short* in, std::size_t n, std::vector<short>& out) {
    m_pending.insert(m_pending.end(), in, in + n);
    // The gain each newly complete block needs: its loudest sample under the ceiling.
    const double loudest = m_ceiling / m_gain;
    for (std::size_t at = (m_need.size() - m_done) * m_block; at + m_block <= m_pending.size();
         at += m_block) {
        int peak = 0;
        const short* b = m_pending.data() + at;
        for (std::size_t i = 0; i < m_block; ++i) peak = std::max(peak, std::abs(int(b[i])));
        m_need.push_back(peak > loudest ? loudest / peak : 1.0);
    }
    const std::size_t before = out.size();
    while (m_need.size() - m_done > m_ahead) emitBlock(out);
    // What went out leaves the front of the queues.
    m_pending.erase(m_pending.begin(),
                    m_pending.begin() + static_cast<std::ptrdiff_t>(m_done * m_block));
    m_need.erase(m_need.begin(), m_need.begin() + static_cast<std::ptrdiff_t>(m_done));
    m_done = 0;
    // The start's silence is not handed out.
    std::size_t emitted = out.size() - before;
    if (m_skip > 0) {
        std::size_t drop = std::min(m_skip, emitted);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before),
                  out.begin() + static_cast<std::ptrdiff_t>(before + drop));
        m_skip -= drop;
        emitted -= drop;
    }
    m_out += emitted;
}

void LevelLimiter::emitBlock(std::vector<short>& out) {
    // The least gain the block and the look-ahead after it need...
    double windowMin = 1.0;
    for (std::size_t k = m_done; k <= m_done + m_ahead; ++k)
        windowMin = std::min(windowMin, m_need[k]);
    // ...with a slow return towards full gain...
    m_level = std::min(windowMin, 1.0 - (1.0 - m_level) * m_release);
    if (m_level > 0.99999) m_level = 1.0;
    m_held[m_heldPos] = m_level;
    if (++m_heldPos == m_held.size()) m_heldPos = 0;
    // ...averaged over the look-ahead: the gain at the end of this block. Every gain
    // averaged for a block boundary came from a window that holds both blocks beside it,
    // so the gain moving linearly between two boundaries never exceeds what a sample of
    // the block needs.
    double sum = 0;
    for (double h : m_held) sum += h;
    const double endGain = sum / static_cast<double>(m_held.size());

    const short* in = m_pending.data() + m_done * m_block;
    const std::size_t at = out.size();
    out.resize(at + m_block);
    short* o = out.data() + at;
    // Single precision and no branch: the loop runs on whole vectors of samples.
    const auto g0 = static_cast<float>(m_startGain * m_gain);
    const auto step =
        static_cast<float>((endGain - m_startGain) * m_gain / static_cast<double>(m_block));
    const auto c = static_cast<float>(m_ceiling);
    const int n = static_cast<int>(m_block);
    for (int i = 0; i < n; ++i) {
        float v = std::clamp(in[i] * (g0 + step * static_cast<float>(i)), -c, c);
        o[i] = static_cast<short>(v + std::copysign(0.5f, v));  // to the nearest value
    }
    m_startGain = endGain;
    ++m_done;
}

}  // namespace vocarta::speech
