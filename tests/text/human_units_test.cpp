/*
 * Pins the Russian wording and the rounding of a duration given in seconds and a size given in
 * bytes. Each test walks a table of inputs and expected texts, with rows on both sides of the
 * points where the wording or the unit changes.
 */
#include "text/human_units.h"

#include <gtest/gtest.h>

#include <cmath>

using vocarta::text::approximateDuration;
using vocarta::text::sizeInUnits;

// Rounding comes before the split into hours: 18.2379 h is 1094.27 minutes, so 1094, which is 18 ×
// 60 + 14. Likewise 59 min 31 s becomes 60 minutes and reads as one hour.
TEST(HumanUnits, DurationRoundsToTheMinuteInHoursAndMinutes) {
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "0 мин"},
        {-5, "0 мин"},
        {NAN, "0 мин"},
        {1, "меньше минуты"},
        {29.9, "меньше минуты"},
        {30, "≈ 1 мин"},
        {0.85783813343055 * 3600, "≈ 51 мин"},
        {59 * 60 + 29, "≈ 59 мин"},
        {59 * 60 + 31, "≈ 1 ч"},
        {3600, "≈ 1 ч"},
        {3600 + 5 * 60, "≈ 1 ч 5 мин"},
        {18.2379 * 3600, "≈ 18 ч 14 мин"},
        {3645 * 3600.0, "≈ 3645 ч"},
    };
    for (const auto& c : cases) EXPECT_EQ(approximateDuration(c.seconds), c.expected) << c.seconds;
}

TEST(HumanUnits, SizeInBytesKilobytesAndMegabytes) {
    const struct {
        unsigned long long bytes;
        // Stands between the whole part and the single decimal, as in 1536 / 1024 = 1.5.
        const char* separator;
        const char* expected;
    } cases[] = {
        {0, ",", "0 байт"},
        {1, ",", "1 байт"},
        {2, ",", "2 байта"},
        {1023, ",", "1023 байта"},
        {1024, ",", "1 КБ"},
        {1536, ",", "1,5 КБ"},
        {1536, ".", "1.5 КБ"},
        {10188, ",", "9,9 КБ"},
        {10220, ",", "10 КБ"},  // 9.98 КБ rounds to 10: no decimal from 10 up
        {15600, ",", "15 КБ"},
        {1000000, ",", "977 КБ"},
        {1048575, ",", "1 МБ"},  // 1023.999 КБ is shown in the next unit
        {1048576, ",", "1 МБ"},
        {1572864, ",", "1,5 МБ"},
        {200ull * 1024 * 1024, ",", "200 МБ"},
        {1288490189, ",", "1,2 ГБ"},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeInUnits(c.bytes, c.separator), c.expected) << c.bytes;
}
