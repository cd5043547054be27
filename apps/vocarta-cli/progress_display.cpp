#include "progress_display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

#include "text/human_units.h"

namespace vocarta::cli {

std::string formatDuration(double seconds) {
    return text::clockTime(seconds);
}

namespace {

// Terminal columns of a UTF-8 line: one per character, not per byte, so the padding and
// the clearing cover the line and no more (a Russian line has twice as many bytes).
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

void ProgressDisplay::chunksDone(std::int64_t before, std::int64_t spoken, std::int64_t finished) {
    const bool ended = finished > std::max(before, m_done);
    m_before = before;
    m_spoken = spoken;
    m_done = finished;
    if (ended && !m_terminal) {
        m_err << line() << "\n";
        m_err.flush();
    }
}

namespace {
bool g_verbose = false;
}  // namespace

void setVerbose(bool on) {
    g_verbose = on;
}

bool verbose() {
    return g_verbose;
}

void ProgressDisplay::detail(const std::string& t) {
    if (!g_verbose || m_finished) return;
    clearLine();
    m_err << t << "\n";
    m_err.flush();
}

void ProgressDisplay::warning(const std::string& t) {
    // The loop's closing words (failed chunks, a refused shutdown) are for the window's
    // status box; the command prints its own summary of them.
    if (m_finished) return;
    clearLine();
    m_err << t << "\n";
    m_err.flush();
}

void ProgressDisplay::pump(bool waiting) {
    if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (!m_terminal) return;
    const double now = m_clock.now();
    if (m_drawn && now - *m_drawn < 0.2) return;
    m_drawn = now;
    std::string l = line();
    const std::size_t width = columns(l);
    m_err << "\r" << l;
    if (width < m_width) m_err << std::string(m_width - width, ' ');
    m_width = width;
    m_err.flush();
}

void ProgressDisplay::clearLine() {
    if (m_terminal && m_width) m_err << "\r" << std::string(m_width, ' ') << "\r";
    m_width = 0;
}

std::string ProgressDisplay::line() const {
    const double elapsed = m_clock.now() - m_start;
    int k = m_chunk.empty() ? static_cast<int>(m_done) : std::stoi(m_chunk);
    long pct = m_last > 0
                   ? std::lround(100.0 * static_cast<double>(m_done) / static_cast<double>(m_last))
                   : 0;
    // A chunk is done once its MP3 is accepted; the ones spoken and waiting for their
    // encoder are told apart, and so is the one in work.
    std::string s = "Готово " + std::to_string(m_done) + " из " + std::to_string(m_last) + "  " +
                    std::to_string(pct) + "%";
    if (m_spoken > m_done) s += "  озвучено " + std::to_string(m_spoken);
    if (!m_chunk.empty() && k > m_spoken) s += "  в работе " + m_chunk;
    s += "  прошло " + formatDuration(elapsed);
    if (auto left = conversion::remainingRunSeconds(elapsed, m_before, m_spoken, m_done, m_last))
        s += "  осталось ~" + formatDuration(*left);
    if (m_terminal && !m_status.empty()) s += "  (" + m_status + ")";
    return s;
}

}  // namespace vocarta::cli
