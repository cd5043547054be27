#pragma once
// The chunk loop's progress as convert and continue show it on standard error.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "conversion/chunk_loop.h"

namespace vocarta::cli {

// "1:02:03" or "2:03".
std::string formatDuration(double seconds);

// Progress of the chunk loop: one redrawn line on a terminal, plain lines otherwise.
class ProgressDisplay : public conversion::ConversionObserver {
  public:
    ProgressDisplay(std::ostream& err, bool terminal) : m_err(err), m_terminal(terminal) {}

    void bookProgressMaximum(std::int64_t max) override { m_last = max; }
    void bookProgress(std::int64_t k) override;
    void chunkNumber(const std::string& n) override { m_chunk = n; }
    void status(const std::string& t) override { m_status = t; }
    void finished(const conversion::ChunkLoopResult&) override { m_finished = true; }
    void warning(const std::string& t) override;
    void pump(bool waiting) override;
    void clearLine();

  private:
    using Clock = std::chrono::steady_clock;
    std::string line() const;

    std::ostream& m_err;
    bool m_terminal;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_drawn{};
    std::int64_t m_last = 0, m_first = 0, m_done = 0;
    std::string m_chunk, m_status;
    std::size_t m_width = 0;
    bool m_finished = false;
};

}  // namespace vocarta::cli
