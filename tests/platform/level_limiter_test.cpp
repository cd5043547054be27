// The level limiter: peaks never pass the ceiling, quiet sound only gets the gain, the
// look-ahead loses and adds no samples, and the gain moves smoothly.
#include "platform/level_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vocarta::platform {
namespace {

std::vector<short> tone(double amplitude, int ms, double hz = 220) {
    std::vector<short> s(static_cast<std::size_t>(22050 * ms / 1000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 22050.0)));
    return s;
}

std::vector<short> run(LevelLimiter& l, const std::vector<short>& in, std::size_t piece) {
    std::vector<short> out;
    for (std::size_t i = 0; i < in.size(); i += piece)
        l.process(in.data() + i, std::min(piece, in.size() - i), out);
    l.flush(out);
    return out;
}

TEST(LevelLimiter, PeaksStayUnderTheCeilingAndQuietSoundOnlyGetsTheGain) {
    struct Case {
        const char* name;
        double gain, ceiling, amplitude;
        std::size_t piece;  // samples handed in at once
    } cases[] = {
        {"quiet: gain only", 0.5, 6000, 8000, 1102},
        {"loud: limited", 0.5, 6000, 32000, 1102},
        {"loud, one sample at a time", 0.5, 6000, 32000, 1},
        {"gain above one", 3.0, 6000, 10000, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Silence, a burst, silence: the burst's start must be caught ahead of time.
        std::vector<short> in(2205, 0);
        std::vector<short> burst = tone(c.amplitude, 300);
        in.insert(in.end(), burst.begin(), burst.end());
        in.insert(in.end(), 4410, 0);
        LevelLimiter l(22050, c.gain, c.ceiling);
        std::vector<short> out = run(l, in, c.piece);
        ASSERT_EQ(out.size(), in.size());
        int peak = 0;
        for (short s : out) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LE(peak, c.ceiling);
        if (c.amplitude * c.gain <= c.ceiling) {
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_NEAR(out[i], in[i] * c.gain, 0.51) << i;
        } else {
            EXPECT_GT(peak, 0.95 * c.ceiling);  // limited, not muted
        }
        // No step in the gain: neighbouring samples of the tone never jump far.
        for (std::size_t i = 1; i < out.size(); ++i)
            ASSERT_LE(std::abs(out[i] - out[i - 1]), 2 * M_PI * 220 / 22050 * c.ceiling * 1.5) << i;
    }
}

}  // namespace
}  // namespace vocarta::platform
