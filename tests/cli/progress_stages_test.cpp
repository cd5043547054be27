// The progress line while speech runs ahead of the encoders: only accepted MP3s are done,
// and the time left counts the slower stage.
#include <gtest/gtest.h>

#include <sstream>

#include "conversion/clock.h"
#include "support/fake_clock.h"
#include "vocarta-cli/progress_display.h"

namespace vocarta::cli {
namespace {

using testing::FakeClock;

TEST(ProgressStages, SpokenChunksAreNotDoneUntilTheirMp3IsAccepted) {
    FakeClock clock;
    std::ostringstream err;
    ProgressDisplay d(err, false, clock);
    d.bookProgressMaximum(25);
    d.chunksDone(0, 0, 0);
    clock.advance(8);
    for (int k = 1; k <= 25; ++k) d.chunksDone(0, k, 0);  // all spoken, no MP3 yet: no line
    EXPECT_EQ(err.str(), "");
    clock.advance(2);
    d.chunksDone(0, 25, 5);
    // Encoders: 5 in 10 s, 20 to go; the speech is over.
    EXPECT_EQ(err.str(), "Готово 5 из 25  20%  озвучено 25  прошло 0:10  осталось ~0:40\n");
    err.str("");
    clock.advance(40);
    d.chunksDone(0, 25, 25);
    EXPECT_EQ(err.str(), "Готово 25 из 25  100%  прошло 0:50  осталось ~0:00\n");
}

TEST(ProgressStages, RemainingTimeFollowsTheSlowerStage) {
    struct Case {
        double elapsed;
        std::int64_t before, spoken, finished, last;
        std::optional<double> left;
    } cases[] = {
        {3, 0, 4, 0, 25, std::nullopt},  // speech alone says nothing of the encoders
        {10, 0, 25, 5, 25, 40.0},        // encoders behind: their pace
        {10, 0, 5, 4, 25, 52.5},         // slow speech, and the tail of its encoders
        {60, 2, 4, 4, 10, 180.0},        // a continued run: its own two chunks in a minute
        {10, 0, 10, 10, 10, 0.0},       {10, 0, 0, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(
            conversion::remainingRunSeconds(c.elapsed, c.before, c.spoken, c.finished, c.last),
            c.left);
    }
}

}  // namespace
}  // namespace vocarta::cli
