// The voice of each role and the neural voices' folder in the settings file: lines after
// the announcement line, optional, in the style of the others.
#include <gtest/gtest.h>

#include "conversion/voice_id.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::settings {
namespace {

using namespace vocarta::testing;

// The round trip is checked on the text of the file as well as on the loaded values, because older
// programs read the same lines by their position.
TEST(SettingsVoiceLines, NeuralVoicesAndTheirFolderRoundTrip) {
    TempDir d;
    Settings s = defaultSettings(d.str());
    s.job.voice = 2;
    s.job.narrationVoice = "espeak:ru+f2";
    s.job.characterVoice = "piper:ru_RU-irina-medium";
    s.job.authorVoice = "piper:en_US-ljspeech-medium";
    s.job.voicesDir = d.file("мои голоса");
    saveSettings(d.file("a.ini"), s);
    const auto lines = readCp1251Lines(d.file("a.ini"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSettingsLinesOwn));
    EXPECT_EQ(lines[21], "Номер голоса =2") << "the old line stays for older programs";
    EXPECT_EQ(lines[29], "Голос повествования =espeak:ru+f2");
    EXPECT_EQ(lines[30], "Голос персонажа =piper:ru_RU-irina-medium");
    EXPECT_EQ(lines[31], "Голос от автора =piper:en_US-ljspeech-medium");
    EXPECT_EQ(lines[32], "Папка голосов =" + d.file("мои голоса"));

    Settings back = defaultSettings(d.str());
    EXPECT_TRUE(loadSettings(d.file("a.ini"), back).empty());
    EXPECT_EQ(back.job.voice, 2);
    EXPECT_EQ(back.job.narrationVoice, s.job.narrationVoice);
    EXPECT_EQ(back.job.characterVoice, s.job.characterVoice);
    EXPECT_EQ(back.job.authorVoice, s.job.authorVoice);
    EXPECT_EQ(back.job.voicesDir, s.job.voicesDir);
    // Saving what was loaded must give the same lines again, so neither reading nor writing loses
    // or reshapes a value.
    saveSettings(d.file("b.ini"), back);
    EXPECT_EQ(readCp1251Lines(d.file("b.ini")), lines);
}

// A file of an older program has only the voice number: it loads, and the number names the
// voice at its place in the voice list for every role.
TEST(SettingsVoiceLines, AnOlderFileSpeaksWithTheVoiceOfItsNumber) {
    TempDir d;
    Settings s = defaultSettings(d.str());
    s.job.voice = 1;
    saveSettings(d.file("new.ini"), s);
    auto lines = readCp1251Lines(d.file("new.ini"));
    // Neither length reaches index 29, where the voice lines begin, while the voice number at
    // index 21 is kept in both.
    for (const std::size_t keep : {26u, 29u}) {
        SCOPED_TRACE(keep);
        lines.resize(keep);
        writeCp1251Lines(d.file("old.ini"), lines);
        // The list is shared by the whole process, so it is emptied again at the end of the pass
        // and does not reach other tests. Places count from zero: voice number 1 is the second
        // entry, espeak:ru+m1.
        conversion::setKnownVoices(
            {{"espeak:ru", "Русский", conversion::VoiceEngine::Espeak, "", ""},
             {"espeak:ru+m1", "Русский, мужской 1", conversion::VoiceEngine::Espeak, "", ""}});
        Settings old = defaultSettings(d.str());
        // Voices are set before the load to show that a file without voice lines clears them. If
        // they stayed, the old file's number would be overruled by a choice the file never made.
        old.job.narrationVoice = old.job.characterVoice = "piper:ru_RU-irina-medium";
        EXPECT_TRUE(loadSettings(d.file("old.ini"), old).empty());
        EXPECT_EQ(old.job.narrationVoice, "") << "the voice chosen before the load is gone";
        EXPECT_EQ(old.job.voice, 1);
        EXPECT_EQ(conversion::roleVoiceIds(old.job),
                  (std::vector<std::string>{"espeak:ru+m1", "espeak:ru+m1", "espeak:ru+m1"}));
        conversion::setKnownVoices({});
    }
}

TEST(SettingsVoiceLines, AMalformedVoiceIdIsNamedAndTheOthersLoad) {
    TempDir d;
    Settings s = defaultSettings(d.str());
    saveSettings(d.file("a.ini"), s);
    auto lines = readCp1251Lines(d.file("a.ini"));
    lines[29] = "Голос повествования =piper:ru_RU-irina-medium";
    lines[30] = "Голос персонажа =Ирина";
    // The spaces around this id are deliberate: it must load as espeak:ru+f2, without them.
    lines[31] = "Голос от автора = espeak:ru+f2 ";
    writeCp1251Lines(d.file("a.ini"), lines);
    Settings back = defaultSettings(d.str());
    const auto problems = loadSettings(d.file("a.ini"), back);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("строка 31 («Голос персонажа»)"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("«Ирина» — не голос"), std::string::npos) << problems[0];
    EXPECT_EQ(back.job.narrationVoice, "piper:ru_RU-irina-medium");
    // The refused id leaves its role without a voice of its own, while the good lines before and
    // after it still take effect.
    EXPECT_EQ(back.job.characterVoice, "");
    EXPECT_EQ(back.job.authorVoice, "espeak:ru+f2");
}

}  // namespace
}  // namespace vocarta::settings
