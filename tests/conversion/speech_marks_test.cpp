// The speech engine's word marks beside a WAV: written and read back, refused when they
// are not such a file, and the time of the first word at or after a text offset.
#include <gtest/gtest.h>

#include "conversion/speech_marks.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace conv = vocarta::conversion;

TEST(SpeechMarks, ReadBackAndAskedForTheWordAtAnOffset) {
    TempDir d;
    const std::string wav = d.file("0001.wav");
    conv::writeSpeechMarks(wav, {22050, 500, {{0, 0}, {10, 11025}, {40, 44100}}});
    const auto m = conv::readSpeechMarks(wav);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->sampleRate, 22050);
    EXPECT_EQ(m->textLength, 500);
    ASSERT_EQ(m->marks.size(), 3u);
    EXPECT_DOUBLE_EQ(*conv::secondsAtOffset(*m, 0), 0.0);
    EXPECT_DOUBLE_EQ(*conv::secondsAtOffset(*m, 10), 0.5);
    EXPECT_DOUBLE_EQ(*conv::secondsAtOffset(*m, 11), 2.0);  // the next word begins there
    EXPECT_FALSE(conv::secondsAtOffset(*m, 41));
}

TEST(SpeechMarks, WhatIsNoMarksFileIsNotTaken) {
    TempDir d;
    const std::string wav = d.file("0001.wav");
    EXPECT_FALSE(conv::readSpeechMarks(wav));  // none
    for (const char* text :
         {"", "garbage\n", "vocarta-marks 2 22050 10\n", "vocarta-marks 1 0 10\n",
          "vocarta-marks 1 22050 10\n5 100\n4 200\n"}) {
        writeFile(conv::speechMarksPathFor(wav), text);
        EXPECT_FALSE(conv::readSpeechMarks(wav)) << text;
    }
}

TEST(SpeechMarks, ACopyLeftByAKilledSpeakerGoesWithTheNextMarks) {
    TempDir d;
    const std::string wav = d.file("0001.wav");
    writeFile(d.file(".0001.wav.marks.Ab12Cd"), "vocarta-marks 1 22050 3\n");
    writeFile(d.file(".0002.wav.marks.Ab12Cd"), "another chunk's");
    conv::writeSpeechMarks(wav, {22050, 3, {{0, 0}}});
    EXPECT_FALSE(std::filesystem::exists(d.file(".0001.wav.marks.Ab12Cd")));
    EXPECT_TRUE(std::filesystem::exists(d.file(".0002.wav.marks.Ab12Cd")));
    EXPECT_TRUE(conv::readSpeechMarks(wav));
}
