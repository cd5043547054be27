// The engine wrapper: what reaches the engine underneath, the switch, and the speaking
// position in characters of the text as given.
#include "conversion/normalising_engine.h"

#include <gtest/gtest.h>

#include "support/fake_speech_engine.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::cp;

TEST(NormalisingEngine, HandsOnTheNormalisedTextUnlessSwitchedOff) {
    testing::FakeSpeechEngine fake;
    conversion::NormalisingEngine engine(fake);
    EXPECT_TRUE(engine.normalising());
    engine.speak(cp("\\pau=500\\Глава XII."));
    engine.setNormalising(false);
    engine.speak(cp("Глава XII."));
    engine.setNormalising(true);
    engine.speak(cp("Глава двенадцатая."));
    ASSERT_EQ(fake.spoken.size(), 3u);
    EXPECT_EQ(fake.spoken[0].text, cp("\\pau=500\\Глава двенадцатая."));
    EXPECT_EQ(fake.spoken[1].text, cp("Глава XII."));
    EXPECT_EQ(fake.spoken[2].text, cp("Глава двенадцатая."));
}

TEST(NormalisingEngine, ForwardsEverythingElse) {
    testing::FakeSpeechEngine fake;
    conversion::NormalisingEngine engine(fake);
    engine.initialise();
    EXPECT_EQ(engine.engineCount(), fake.engineCount());
    EXPECT_EQ(engine.engineName(2), fake.engineName(2));
    engine.selectEngine(3);
    EXPECT_EQ(fake.selectedEngine(), 3);
    EXPECT_EQ(engine.selectedEngine(), 3);
    testing::TempDir dir;
    engine.setOutputFile(dir.file("a.wav"));
    engine.speak(cp("ENGINE-ERROR в 1812 г."));
    EXPECT_EQ(fake.spoken.back().wav, dir.file("a.wav"));
    while (engine.pending() > 0) {
    }
    EXPECT_FALSE(engine.takeError().empty());
    engine.setOutputToSpeaker();
    engine.speak(cp("т. е."));
    EXPECT_EQ(fake.spoken.back().wav, "");
    engine.stop();
    EXPECT_EQ(fake.stops, 1);
}

// The chunk's progress bar runs to twice the chunk file's size: the position must end
// there even when the spoken text is longer than the written one.
TEST(NormalisingEngine, PositionIsInCharactersOfTheTextAsGiven) {
    testing::FakeSpeechEngine fake;
    fake.pollsPerText = 4;
    conversion::NormalisingEngine engine(fake);
    const std::string given = cp("в 1880 году, в 1812 г.");
    engine.speak(given);
    ASSERT_GT(fake.spoken.back().text.size(), given.size());
    std::int64_t last = 0;
    while (engine.pending() > 0) last = std::max(last, engine.position());
    EXPECT_EQ(last, static_cast<std::int64_t>(2 * given.size()));
}

}  // namespace
}  // namespace vocarta
