// The progress line convert and continue show, on a fake clock.
#include "vocarta-cli/progress_display.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fake_clock.h"

namespace vocarta::cli {
namespace {

using testing::FakeClock;

// Checks the exact text the progress display writes to a string stream, with a fake clock
// supplying the time so that each expected duration can be worked out by hand. Calls such as
// chunksDone, chunkNumber and status feed the display. With the terminal flag off, chunksDone
// writes a whole line itself; with it on, the new state waits until pump draws it over the old
// line.
TEST(FormatDuration, MinutesAndHours) {
    const std::pair<double, std::string> cases[] = {
        {0, "0:00"},
        {-5, "0:00"},
        {59.4, "0:59"},
        {59.5, "1:00"},
        {61, "1:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3661, "1:01:01"},
        {36000 + 59, "10:00:59"},
        {100 * 3600, "100:00:00"},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(formatDuration(seconds), shown) << seconds;
}

TEST(ProgressDisplay, PlainLinesCountElapsedAndRemainingTime) {
    FakeClock clock;
    std::ostringstream err;
    ProgressDisplay d(err, false, clock);
    d.bookProgressMaximum(10);
    d.chunksDone(6, 6, 6);  // the start of a continued run (chunks 1-6 done before): no line
    clock.advance(90);
    d.chunkNumber("007");
    d.chunksDone(6, 7, 7);
    clock.advance(3600);
    d.chunkNumber("008");
    d.chunksDone(6, 8, 8);
    d.pump(false);  // not a terminal: nothing redrawn
    // The estimate counts only this run's chunks: one in 90 s with three left gives 270 s, or
    // 4:30; two in 3690 s with two left gives 1:01:30.
    EXPECT_EQ(err.str(),
              "Готово 7 из 10  70%  прошло 1:30  осталось ~4:30\n"
              "Готово 8 из 10  80%  прошло 1:01:30  осталось ~1:01:30\n");
}

TEST(ProgressDisplay, TerminalLineIsRedrawnInPlaceAtMostFiveTimesASecond) {
    FakeClock clock;
    std::ostringstream err;
    ProgressDisplay d(err, true, clock);
    d.bookProgressMaximum(4);
    d.status("Озвучивание");
    d.pump(false);
    const std::string first = "\rГотово 0 из 4  0%  прошло 0:00  (Озвучивание)";
    EXPECT_EQ(err.str(), first);

    clock.advance(0.1);
    d.chunkNumber("001");
    d.chunksDone(0, 1, 1);
    d.pump(false);  // too soon after the last drawing
    EXPECT_EQ(err.str(), first);

    // Now 0.2 s have passed since the first drawing, so pump draws again. One chunk in 0.2 s with
    // three left makes 0.6 s, shown as 0:01.
    clock.advance(0.1);
    d.status("");
    d.pump(false);
    // Padded over the line it replaces by columns, not bytes: 47 characters over 45 need
    // no padding, 47 over 76 need 29 spaces.
    const std::string second = "\rГотово 1 из 4  25%  прошло 0:00  осталось ~0:01";
    EXPECT_EQ(err.str(), first + second);
    err.str("");
    clock.advance(0.2);
    d.chunkNumber("002");
    d.status("Озвучивание");
    d.pump(false);
    clock.advance(0.2);
    d.chunksDone(0, 2, 2);
    d.status("");
    d.pump(false);
    EXPECT_EQ(err.str(),
              "\rГотово 1 из 4  25%  в работе 002  прошло 0:00  осталось ~0:01  (Озвучивание)"
              "\rГотово 2 из 4  50%  прошло 0:01  осталось ~0:01" +
                  std::string(29, ' '));

    err.str("");
    d.warning("Фрагмент 002: предупреждение");
    // The line is blanked over the 47 columns of its text, not the 76 its padding reached, and the
    // second return puts the warning at column one.
    EXPECT_EQ(err.str(), "\r" + std::string(47, ' ') + "\r" + "Фрагмент 002: предупреждение\n");

    err.str("");
    d.finished(conversion::ChunkLoopResult{});
    d.warning("the loop's closing words");
    d.clearLine();
    EXPECT_EQ(err.str(), "") << "closing words are the summary's; the line was already cleared";
}

}  // namespace
}  // namespace vocarta::cli
