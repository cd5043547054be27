#include "settings/test_phrase.h"

#include <gtest/gtest.h>

#include "support/fake_speech_engine.h"
#include "support/test_support.h"

namespace vocarta::testing {

TEST(TestPhrase, FiveTextsWithTheThreeVoices) {
    conversion::JobParameters p;
    p.narrationPitch = 110;
    p.narrationSpeed = 140;
    p.speechPitch = 150;
    p.speechSpeed = 160;
    p.authorPitch = 80;
    p.authorSpeed = 170;
    p.paragraphPause = 300;
    const auto t = settings::testPhraseTexts(p);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(utf8(t[0]),
              "\\pit=110\\.\\Spd=140\\.\\pau=0\\. По<сле того<, как бы<ли сде<ланы все "
              "необходи<мые измене<ния решено< было прове<рить результа<т.");
    EXPECT_EQ(utf8(t[1]),
              "\\pit=150\\.\\Spd=160\\.\\pau=300\\. Ну и как? Вы удовлетворены полученным "
              "результатом?");
    EXPECT_EQ(utf8(t[2]),
              "\\pit=80\\.\\Spd=170\\.\\pau=300\\. Сказал компьютер своим скрипучим голосом ");
    EXPECT_EQ(utf8(t[3]),
              "\\pit=150\\.\\Spd=160\\.\\pau=300\\. Если удовлетворены, то можете сохранить "
              "настройки.");
    EXPECT_EQ(utf8(t[4]).rfind("\\pit=110\\.\\Spd=140\\.\\pau=300\\. И после этого", 0), 0u);
}

// The button speaks to the loudspeaker, stops the phrase while it is still spoken (dropping
// what failed of it), and then speaks it again; with no voice it speaks nothing.
TEST(TestPhrase, PressSpeaksStopsAndSpeaksAgain) {
    using settings::TestPhrasePress;
    const conversion::JobParameters p;
    FakeSpeechEngine engine;
    engine.pollsPerText = 1000;                   // still being spoken at the second press
    engine.setOutputFile("/somewhere/0007.wav");  // as the last chunk left it
    EXPECT_EQ(settings::pressTestPhrase(engine, p), TestPhrasePress::Queued);
    EXPECT_EQ(engine.texts(), settings::testPhraseTexts(p));
    for (const auto& s : engine.spoken) EXPECT_EQ(s.wav, "");

    engine.failInBackground("Нет звукового устройства");
    EXPECT_EQ(settings::pressTestPhrase(engine, p), TestPhrasePress::Stopped);
    EXPECT_EQ(engine.stops, 1);
    EXPECT_EQ(engine.spoken.size(), 5u);
    EXPECT_EQ(engine.takeError(), "");

    EXPECT_EQ(settings::pressTestPhrase(engine, p), TestPhrasePress::Queued);
    EXPECT_EQ(engine.spoken.size(), 10u);

    FakeSpeechEngine mute(std::vector<std::string>{});
    EXPECT_EQ(settings::pressTestPhrase(mute, p), TestPhrasePress::NoVoice);
    EXPECT_TRUE(mute.spoken.empty());
    EXPECT_EQ(mute.stops, 0);
}

}  // namespace vocarta::testing
