// The remaining-time estimate from the pace of the run.
#include "conversion/clock.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace vocarta::conversion {
namespace {

TEST(RemainingSeconds, ThePaceOfThisRunSetsTheRest) {
    struct Case {
        double elapsed;
        std::int64_t first, done, last;
        std::optional<double> left;
    };
    const Case cases[] = {
        {0, 0, 0, 10, std::nullopt},  // nothing done yet
        {5, 3, 2, 10, std::nullopt},  // progress before the first step seen
        {60, 1, 1, 10, 540.0},        // one chunk a minute, nine to go
        {120, 1, 4, 10, 180.0},       // four chunks in two minutes
        {30, 7, 7, 10, 90.0},         // a continued run counts only its own chunks
        {90, 7, 9, 10, 30.0},         //
        {600, 1, 10, 10, 0.0},        // the last chunk done
        {0, 1, 1, 1, 0.0},            //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.elapsed << "s, " << c.first << ".." << c.done << " of " << c.last);
        EXPECT_EQ(remainingSeconds(c.elapsed, c.first, c.done, c.last), c.left);
    }
}

TEST(SteadyClock, NeverGoesBack) {
    SteadyClock clock;
    const double a = clock.now();
    EXPECT_GE(clock.now(), a);
}

}  // namespace
}  // namespace vocarta::conversion
