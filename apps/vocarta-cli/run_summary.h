#pragma once
// What convert and continue print once the chunk loop has ended.
#include <iosfwd>

#include "conversion/chunk_loop.h"

namespace vocarta::cli {

// Where a stopped run can go on, or the MP3 files of the book with their lengths, the
// times, and the chunks that failed with advice. Returns the exit code: 0 all chunks MP3,
// 1 some failed, 130 stopped. `jobs` is the number of encoders the run allowed at once.
int printRunSummary(const conversion::ChunkLoopResult& r, int jobs, std::ostream& out,
                    std::ostream& err);

// While alive, a stopped run tells where it stopped but not how to go on: the batch it is
// part of says that itself, with its own command.
class ContinueHintByBatch {
  public:
    ContinueHintByBatch();
    ~ContinueHintByBatch();
    ContinueHintByBatch(const ContinueHintByBatch&) = delete;
    ContinueHintByBatch& operator=(const ContinueHintByBatch&) = delete;
};

}  // namespace vocarta::cli
