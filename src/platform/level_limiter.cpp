#include "platform/level_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vocarta::platform {

LevelLimiter::LevelLimiter(int sampleRate, double gain, double ceiling)
    : m_gain(gain),
      m_ceiling(ceiling),
      m_lookAhead(static_cast<std::size_t>(sampleRate * 0.005)),  // 5 ms
      m_release(std::exp(-1.0 / (sampleRate * 0.08))) {}          // 80 ms

void LevelLimiter::process(const short* in, std::size_t n, std::vector<short>& out) {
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
    m_minQ.clear();
    m_delay.clear();
    m_box.clear();
    m_boxSum = 0;
    m_held = 1.0;
}

void LevelLimiter::push(double need, short sample, std::vector<short>& out) {
    // The least gain any sample of the coming look-ahead window needs...
    const std::size_t index = m_in++;
    while (!m_minQ.empty() && m_minQ.back().second >= need) m_minQ.pop_back();
    m_minQ.emplace_back(index, need);
    m_delay.push_back(sample);
    if (index < m_lookAhead) return;
    const std::size_t current = index - m_lookAhead;
    while (m_minQ.front().first < current) m_minQ.pop_front();
    const double windowMin = m_minQ.front().second;
    // ...with a slow return towards full gain...
    m_held = std::min(windowMin, 1.0 - (1.0 - m_held) * m_release);
    // ...averaged over the look-ahead. Every value averaged for a sample came from a
    // window that holds the sample, so the average never exceeds what it needs.
    m_box.push_back(m_held);
    m_boxSum += m_held;
    if (m_box.size() > m_lookAhead + 1) {
        m_boxSum -= m_box.front();
        m_box.pop_front();
    }
    const double g = m_boxSum / static_cast<double>(m_box.size());
    const double v = std::round(m_delay.front() * m_gain * g);
    m_delay.pop_front();
    out.push_back(static_cast<short>(std::clamp(v, -m_ceiling, m_ceiling)));
}

}  // namespace vocarta::platform
