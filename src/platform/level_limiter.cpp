#include "platform/level_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vocarta::platform {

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
    for (std::size_t i = 0; i < n; ++i) {
        const double level = std::abs(static_cast<double>(in[i])) * m_gain;
        push(level > m_ceiling ? m_ceiling / level : 1.0, in[i], out);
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
    m_held = 1.0;
}

void LevelLimiter::push(double need, short sample, std::vector<short>& out) {
    const std::size_t ring = m_lookAhead + 1;
    const std::size_t index = m_in++;
    m_delay[index % ring] = sample;
    // The least gain any sample of the coming look-ahead window needs: a falling queue.
    if (need < 1.0 || m_qSize > 0) {
        const std::size_t cap = m_qIndex.size();
        while (m_qSize > 0 && m_qNeed[(m_qHead + m_qSize - 1) % cap] >= need) --m_qSize;
        m_qIndex[(m_qHead + m_qSize) % cap] = index;
        m_qNeed[(m_qHead + m_qSize) % cap] = need;
        ++m_qSize;
    }
    if (index < m_lookAhead) return;
    const std::size_t current = index - m_lookAhead;
    double windowMin = 1.0;
    if (m_qSize > 0) {
        const std::size_t cap = m_qIndex.size();
        while (m_qSize > 0 && m_qIndex[m_qHead] < current) {
            m_qHead = (m_qHead + 1) % cap;
            --m_qSize;
        }
        if (m_qSize > 0) windowMin = std::min(1.0, m_qNeed[m_qHead]);
    }
    // A slow return towards full gain...
    m_held = std::min(windowMin, 1.0 - (1.0 - m_held) * m_release);
    if (m_held > 0.99999) m_held = 1.0;
    // ...averaged over the look-ahead. Every gain averaged for a sample came from a window
    // that holds the sample, so the average never exceeds what the sample needs.
    const std::size_t slot = current % ring;
    const std::size_t filled = std::min(current + 1, ring);
    if (current >= ring) m_boxSum -= m_box[slot];
    m_box[slot] = m_held;
    m_boxSum += m_held;
    m_unity = m_held == 1.0 ? m_unity + 1 : 0;
    double g = m_unity >= ring ? 1.0 : m_boxSum / static_cast<double>(filled);
    if (m_unity >= ring) m_boxSum = static_cast<double>(ring);  // no drift over long runs
    const double v = std::round(m_delay[current % ring] * m_gain * g);
    out.push_back(static_cast<short>(std::clamp(v, -m_ceiling, m_ceiling)));
}

}  // namespace vocarta::platform
