#include "platform/level_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vocarta::platform {
namespace {

// To the nearest sample value within ±ceiling (std::round costs a call per sample).
inline short rounded(double v, double ceiling) {
    v = std::clamp(v, -ceiling, ceiling);
    return static_cast<short>(v >= 0 ? v + 0.5 : v - 0.5);
}

}  // namespace

LevelLimiter::LevelLimiter(int sampleRate, double gain, double ceiling)
    : m_gain(gain),
      m_ceiling(ceiling),
      m_lookAhead(static_cast<std::size_t>(sampleRate * 0.005)),  // 5 ms
      m_release(std::exp(-1.0 / (sampleRate * 0.08))),            // 80 ms
      m_delay(m_lookAhead + 1),
      m_box(m_lookAhead + 1),
      m_qIndex(m_lookAhead + 2),
      m_qNeed(m_lookAhead + 2) {}

void LevelLimiter::process(const short* in, std::size_t n, std::vector<short>& out) {
    out.reserve(out.size() + n);
    const std::size_t ring = m_lookAhead + 1;
    if (m_qSize == 0 && m_unity >= ring && m_in >= m_lookAhead && n >= ring) {
        // Nothing loud ahead and the gain at rest: if the block needs no reduction either,
        // it only goes through the delay, scaled.
        int peak = 0;
        for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(in[i])));
        if (peak * m_gain <= m_ceiling) {
            auto scaled = [this](short v) {
                return static_cast<short>(
                    std::clamp(std::round(v * m_gain), -m_ceiling, m_ceiling));
            };
            // The delay holds the last look-ahead samples, oldest just after the write spot.
            for (std::size_t k = 1; k <= m_lookAhead; ++k) {
                std::size_t at = m_delayPos + k;
                if (at >= ring) at -= ring;
                out.push_back(scaled(m_delay[at]));
            }
            for (std::size_t i = 0; i + m_lookAhead < n; ++i) out.push_back(scaled(in[i]));
            for (std::size_t i = n - m_lookAhead; i < n; ++i) {
                m_delay[m_delayPos] = in[i];
                if (++m_delayPos == ring) m_delayPos = 0;
            }
            // The box is all ones; where its next slot lies does not matter then.
            m_in += n;
            m_unity += n;
            return;
        }
    }
    const double loudest = m_ceiling / m_gain;  // louder input samples need less gain
    for (std::size_t i = 0; i < n; ++i) {
        const int a = std::abs(int(in[i]));
        push(a > loudest ? loudest / a : 1.0, in[i], out);
    }
}

void LevelLimiter::flush(std::vector<short>& out) {
    // Silence after the end pushes the waiting samples out; the silence itself is dropped.
    if (m_in > 0)
        for (std::size_t k = 0; k < m_lookAhead; ++k) push(1.0, 0, out);
    m_in = 0;
    m_boxSum = 0;
    m_unity = 0;
    m_qHead = m_qSize = 0;
    m_delayPos = m_boxPos = 0;
    m_held = 1.0;
}

void LevelLimiter::push(double need, short sample, std::vector<short>& out) {
    // Ring positions move by one and wrap by comparison: a division per sample would cost
    // more than all the rest.
    const std::size_t ring = m_lookAhead + 1;
    const std::size_t cap = m_qIndex.size();
    const std::size_t index = m_in++;
    std::size_t writeAt = m_delayPos;
    m_delay[writeAt] = sample;
    if (++m_delayPos == ring) m_delayPos = 0;
    // The least gain any sample of the coming look-ahead window needs: a falling queue.
    if (need < 1.0 || m_qSize > 0) {
        while (m_qSize > 0) {
            std::size_t last = m_qHead + m_qSize - 1;
            if (last >= cap) last -= cap;
            if (m_qNeed[last] < need) break;
            --m_qSize;
        }
        std::size_t at = m_qHead + m_qSize;
        if (at >= cap) at -= cap;
        m_qIndex[at] = index;
        m_qNeed[at] = need;
        ++m_qSize;
    }
    if (index < m_lookAhead) return;
    const std::size_t current = index - m_lookAhead;
    double windowMin = 1.0;
    while (m_qSize > 0 && m_qIndex[m_qHead] < current) {
        if (++m_qHead == cap) m_qHead = 0;
        --m_qSize;
    }
    if (m_qSize > 0) windowMin = std::min(1.0, m_qNeed[m_qHead]);
    // A slow return towards full gain...
    m_held = std::min(windowMin, 1.0 - (1.0 - m_held) * m_release);
    if (m_held > 0.99999) m_held = 1.0;
    // ...averaged over the look-ahead. Every gain averaged for a sample came from a window
    // that holds the sample, so the average never exceeds what the sample needs.
    const std::size_t filled = std::min(current + 1, ring);
    if (current >= ring) m_boxSum -= m_box[m_boxPos];
    m_box[m_boxPos] = m_held;
    if (++m_boxPos == ring) m_boxPos = 0;
    m_boxSum += m_held;
    m_unity = m_held == 1.0 ? m_unity + 1 : 0;
    double g = m_unity >= ring ? 1.0 : m_boxSum / static_cast<double>(filled);
    if (m_unity >= ring) m_boxSum = static_cast<double>(ring);  // no drift over long runs
    // The oldest sample of the delay is the one just after the newest.
    std::size_t readAt = writeAt + 1 == ring ? 0 : writeAt + 1;
    out.push_back(rounded(m_delay[readAt] * m_gain * g, m_ceiling));
}

}  // namespace vocarta::platform
