/*
 * Reads a monotonic clock and extrapolates remaining time from progress counts, assuming the pace
 * so far holds.
 */
#include "conversion/clock.h"

#include <algorithm>
#include <chrono>

namespace vocarta::conversion {

double SteadyClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<double> remainingSeconds(double elapsed, std::int64_t first, std::int64_t done,
                                       std::int64_t last) {
    if (first <= 0 || done < first) return std::nullopt;
    // Both ends count: steps 3 to 5 in 30 s are three steps, 10 s each, so a last of 9 leaves 40
    // s.
    const double per = elapsed / static_cast<double>(done - first + 1);
    return per * static_cast<double>(last - done);
}

std::optional<double> remainingRunSeconds(double elapsed, std::int64_t before, std::int64_t spoken,
                                          std::int64_t finished, std::int64_t last) {
    if (finished <= before || last < finished) return std::nullopt;
    auto left = [&](std::int64_t done) {
        if (done <= before) return 0.0;
        return elapsed / static_cast<double>(done - before) *
               static_cast<double>(std::max<std::int64_t>(0, last - done));
    };
    // A finished chunk counts as spoken even if `spoken` lags. With 60 s elapsed, before 0, spoken
    // 6, finished 3, last 10: 40 s against 140 s, so 140.
    return std::max(left(std::max(spoken, finished)), left(finished));
}

}  // namespace vocarta::conversion
