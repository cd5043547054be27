#pragma once
// Where a book is cut into chunks, the one rule of it: every chunk starts with a fill of
// kChunkFillStart, each prepared line adds the characters counted for it, and the chunk
// closes after the line that took the fill past the budget. A book voiced as one file is
// never cut.
//
// Usage (the text preparation):
//   ChunkCutter cut(chunkBudget(p), p.textOnly);   // or ChunkCutter::forJob(p)
//   cut.startChunk();
//   per line: cut.add(counted); ... if (cut.full()) { close chunk; open next; cut.startChunk(); }
#include <cstdint>

#include "conversion/job_parameters.h"

namespace vocarta::conversion {

// The chunk fill every chunk starts with.
inline constexpr std::int64_t kChunkFillStart = 150;

// Chunk budget in counted characters: minutes x (sum of the three speeds) x 2.16.
double chunkBudget(const JobParameters& p);

class ChunkCutter {
  public:
    ChunkCutter() = default;
    ChunkCutter(double budget, bool singleFile) : m_budget(budget), m_singleFile(singleFile) {}
    // The cutter for a job: its budget, and no cuts when the book becomes one file.
    static ChunkCutter forJob(const JobParameters& p) { return {chunkBudget(p), p.textOnly}; }

    // A new chunk begins: the fill starts again.
    void startChunk() { m_fill = kChunkFillStart; }
    // A prepared line counted `counted` characters into the current chunk.
    void add(std::int64_t counted) { m_fill += counted; }
    // True when the current chunk is to close after the line just added.
    bool full() const { return !m_singleFile && static_cast<double>(m_fill) > m_budget; }

    double budget() const { return m_budget; }
    std::int64_t fill() const { return m_fill; }

  private:
    double m_budget = 0;
    bool m_singleFile = false;
    std::int64_t m_fill = 0;
};

}  // namespace vocarta::conversion
