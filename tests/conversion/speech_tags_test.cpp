// The tag interpreter: what is spoken, which tags apply, where each character came from.
#include "conversion/speech_tags.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vocarta::conversion {
namespace {

using testing::cp;

// Segments as text: "T[...]" spoken run, "P500" pause, "R136" rate, "H100" pitch.
std::string show(const std::vector<SpeechSegment>& segs) {
    std::string s;
    for (const SpeechSegment& g : segs) {
        if (!s.empty()) s += " ";
        switch (g.kind) {
            case SpeechSegment::Kind::Text:
                s += "T[" + testing::utf8(g.text) + "]";
                break;
            case SpeechSegment::Kind::Pause:
                s += "P" + std::to_string(g.value);
                break;
            case SpeechSegment::Kind::Rate:
                s += "R" + std::to_string(g.value);
                break;
            case SpeechSegment::Kind::Pitch:
                s += "H" + std::to_string(g.value);
                break;
            case SpeechSegment::Kind::Voice:
                s += "V" + std::to_string(g.value);
                break;
        }
    }
    return s;
}

TEST(SpeechTags, SplitsChunkLinesIntoRunsAndTags) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(.\pit=100\.\Spd=136\.\pau=500\ Глава первая .\pau=500\ .)",
         "H100 R136 P500 T[ Глава первая .] P500"},
        {R"(.\pit=130\.\Spd=150\.\pau=500\ - Привет , .  \pit=90\.\Spd=136\ - сказал он . \pit=130\.\Spd=150\ - Как дела ?)",
         "H130 R150 P500 T[ - Привет , .  ] H90 R136 T[ - сказал он . ] H130 R150 T[ - Как дела "
         "?]"},
        {R"(блок   4. \pit=100\.\Spd=136\)", "T[блок   4. ] H100 R136"},
        // Names in any case; tags back to back.
        {R"(\PIT=80\\spd=190\\Pau=0\а)", "H80 R190 P0 T[а]"},
        // Unknown and malformed tags are cut out, the text around them stays one run.
        {R"(раз \vol=5\ два \pit=abc\ три \pit=\ четыре)", "T[раз  два  три  четыре]"},
        {R"(один \pit=100 два)", "T[один  два]"},
        {R"(слово\ и\\ ещё \)", "T[слово и ещё ]"},
        {R"(\pau=1234567890\раз)", "T[раз]"},
        // Runs of only punctuation and spaces stay silent; digits count as speech.
        {R"( . \pau=500\. . , ! )", "P500"},
        {R"(\pau=10\ 42 .)", "P10 T[ 42 .]"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(show(splitSpeechTags(cp(c.in))), c.out) << c.in;
}

TEST(SpeechTags, EveryKeptCharacterKnowsItsOriginalOffset) {
    const std::string in = cp(R"(.\pit=100\ ab \vol=1\cd)");
    auto segs = splitSpeechTags(in);
    ASSERT_EQ(segs.size(), 2u);
    const SpeechSegment& run = segs[1];
    ASSERT_EQ(run.text, " ab cd");
    ASSERT_EQ(run.origin.size(), run.text.size());
    for (std::size_t i = 0; i < run.text.size(); ++i)
        EXPECT_EQ(in[run.origin[i]], run.text[i]) << i;
    EXPECT_EQ(run.offset, run.origin.front());
    EXPECT_EQ(segs[0].offset, 1u);
}

}  // namespace
}  // namespace vocarta::conversion
