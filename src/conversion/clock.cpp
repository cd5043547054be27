/*
 * Reads a monotonic clock in seconds and estimates remaining time from the average pace so far.
 */
#include "conversion/clock.h"

#include <chrono>

namespace vocarta::conversion {

double SteadyClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<double> remainingSeconds(double elapsed, std::int64_t first, std::int64_t done,
                                       std::int64_t last) {
    // First 3, done 6, last 10 after 40 seconds: 10 each, 40 left.
    if (first <= 0 || done < first) return std::nullopt;
    const double per = elapsed / static_cast<double>(done - first + 1);
    return per * static_cast<double>(last - done);
}

}  // namespace vocarta::conversion
