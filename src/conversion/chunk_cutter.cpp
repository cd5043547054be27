#include "conversion/chunk_cutter.h"

namespace vocarta::conversion {

double chunkBudget(const JobParameters& p) {
    // Whole-number product first, then the real factor, as the budget has always been.
    long long product =
        static_cast<long long>(p.chunkMinutes) * (p.narrationSpeed + p.speechSpeed + p.authorSpeed);
    return static_cast<double>(product) * 2.16;
}

}  // namespace vocarta::conversion
