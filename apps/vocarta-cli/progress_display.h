#pragma once
// The chunk loop's progress as convert and continue show it on standard error.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "conversion/chunk_loop.h"
#include "conversion/clock.h"

namespace vocarta::cli {

// "1:02:03" or "2:03".
std::string formatDuration(double seconds);

// -v, --verbose: the chunk loop's details (each encoder's command line, each chunk's times)
// are shown too. Off unless set.
void setVerbose(bool on);
bool verbose();

// Progress of the chunk loop: one redrawn line on a terminal, plain lines otherwise.
// Elapsed and remaining time are counted on `clock` from the moment of construction.
class ProgressDisplay : public conversion::ConversionObserver {
  public:
    ProgressDisplay(std::ostream& err, bool terminal, const conversion::Clock& clock)
        : m_err(err), m_terminal(terminal), m_clock(clock), m_start(clock.now()) {}

    void bookProgressMaximum(std::int64_t max) override { m_last = max; }
    // A plain line for every chunk that ends; the terminal line counts both stages.
    void chunksDone(std::int64_t before, std::int64_t spoken, std::int64_t finished) override;
    void chunkNumber(const std::string& n) override { m_chunk = n; }
    void status(const std::string& t) override { m_status = t; }
    void finished(const conversion::ChunkLoopResult&) override { m_finished = true; }
    void warning(const std::string& t) override;
    // Shown only with -v (setVerbose).
    void detail(const std::string& t) override;
    void pump(bool waiting) override;
    void clearLine();

  private:
    std::string line() const;

    std::ostream& m_err;
    bool m_terminal;
    const conversion::Clock& m_clock;
    double m_start;
    std::optional<double> m_drawn;  // when the terminal line was last drawn
    std::int64_t m_last = 0, m_before = 0, m_spoken = 0, m_done = 0;
    std::string m_chunk, m_status;
    std::size_t m_width = 0;  // columns of the line on the terminal
    bool m_finished = false;
};

}  // namespace vocarta::cli
