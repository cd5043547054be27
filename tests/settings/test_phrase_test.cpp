#include "settings/test_phrase.h"

#include <gtest/gtest.h>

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

}  // namespace vocarta::testing
