// A neural voice's JSON file: what is read from it, and the files refused with a message.
#include <gtest/gtest.h>

#include "speech/voice_config.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta {
namespace {

using speech::VoiceConfig;

// Reads the settings through the file-loading entry point, while the two tests after it hand JSON
// text straight to parseVoiceConfig.
TEST(VoiceConfig, ReadsWhatTheModelWasTrainedOnAndHowItIsRun) {
    const VoiceConfig v =
        speech::loadVoiceConfig(testing::fixture("piper/ru_RU-test-medium.onnx.json"));
    EXPECT_EQ(v.sampleRate, 22050);
    EXPECT_EQ(v.espeakVoice, "ru");
    EXPECT_EQ(v.language, "ru_RU");
    EXPECT_EQ(v.languageName, "Русский");
    EXPECT_EQ(v.quality, "medium");
    EXPECT_EQ(v.dataset, "test");
    EXPECT_DOUBLE_EQ(v.noiseScale, 0.667);
    EXPECT_DOUBLE_EQ(v.lengthScale, 1.0);
    EXPECT_DOUBLE_EQ(v.noiseW, 0.8);
    EXPECT_EQ(v.speakers, 1);
    // A phoneme maps to a list of ids, so even a single id is compared as a one-element vector.
    // at() throws on a missing key, which fails the test instead of quietly adding an empty entry
    // as operator[] would.
    EXPECT_EQ(v.phonemeIds.at("_"), std::vector<std::int64_t>{0});
    EXPECT_EQ(v.phonemeIds.at("^"), std::vector<std::int64_t>{1});
    EXPECT_EQ(v.phonemeIds.at("$"), std::vector<std::int64_t>{2});
    EXPECT_EQ(v.phonemeIds.at("ˈ"), std::vector<std::int64_t>{120});
    EXPECT_EQ(v.phonemeIds.at("ɨ"), std::vector<std::int64_t>{73});
    EXPECT_TRUE(v.licence.empty());
}

// Every number here differs from the one the fixture gives (16000 against 22050, 1.25 against
// 1.0), so a parser that returned fixed values could not pass both tests.
TEST(VoiceConfig, TakesTheScalesSpeakersClustersAndLicenceWhereGiven) {
    const VoiceConfig v = speech::parseVoiceConfig(
        R"({"audio": {"sample_rate": 16000}, "espeak": {"voice": "en-us"},
            "inference": {"noise_scale": 0.5, "length_scale": 1.25, "noise_w": 0.4},
            "num_speakers": 3, "default_speaker_id": 2, "license": "CC0",
            "vowel_clusters": [["a", "ɪ"], ["o"]],
            "phoneme_id_map": {"_": [0], "^": [1], "$": [2], "a": [14, 15]}})",
        "v.onnx.json");
    EXPECT_EQ(v.sampleRate, 16000);
    EXPECT_EQ(v.espeakVoice, "en-us");
    EXPECT_DOUBLE_EQ(v.noiseScale, 0.5);
    EXPECT_DOUBLE_EQ(v.lengthScale, 1.25);
    EXPECT_DOUBLE_EQ(v.noiseW, 0.4);
    EXPECT_EQ(v.speakers, 3);
    EXPECT_EQ(v.defaultSpeaker, 2);
    EXPECT_EQ(v.licence, "CC0");
    // Two ids under one phoneme must both survive, in the order written.
    EXPECT_EQ(v.phonemeIds.at("a"), (std::vector<std::int64_t>{14, 15}));
    // Two clusters go in and one comes out: ["a", "ɪ"] stays and ["o"] is dropped. ASSERT ends the
    // test here on a wrong size, so the index below never reads past the end.
    ASSERT_EQ(v.vowelClusters.size(), 1u);  // a cluster of one phoneme merges nothing
    EXPECT_EQ(v.vowelClusters[0], (std::vector<std::string>{"a", "ɪ"}));
}

TEST(VoiceConfig, RefusesFilesThatCannotDriveTheModel) {
    // These three pieces are valid on their own. The cases from the third on join them and leave
    // out or spoil one thing each, so a refusal can only come from that one thing.
    const std::string map = R"("phoneme_id_map": {"_": [0], "^": [1], "$": [2]})";
    const std::string audio = R"("audio": {"sample_rate": 22050})";
    const std::string espeak = R"("espeak": {"voice": "ru"})";
    struct Case {
        // `says` is only a fragment of the expected message, enough to show which check refused
        // the file.
        std::string json, says;
    } cases[] = {
        {"{\"audio\": ", "это не файл JSON"},
        {"[1, 2]", "это не файл JSON"},
        {"{" + espeak + ", " + map + "}", "частота дискретизации"},
        {"{\"audio\": {\"sample_rate\": 0}, " + espeak + ", " + map + "}", "частота дискретизации"},
        {"{" + audio + ", " + espeak + "}", "нет таблицы фонем"},
        {"{" + audio + ", " + espeak + R"(, "phoneme_id_map": {"_": [0], "^": [1]}})",
         "служебной фонемы «$»"},
        {"{" + audio + ", " + espeak + R"(, "phoneme_id_map": {"_": [0], "^": [1], "$": "2"}})",
         "нет списка номеров"},
        {"{" + audio + ", " + map + "}", "espeak.voice"},
        {"{" + audio + ", " + espeak + ", " + map + R"(, "phoneme_type": "pinyin"})",
         "фонемы «pinyin»"},
        {"{" + audio + ", " + espeak + ", " + map + R"(, "inference": {"length_scale": 0}})",
         "length_scale"},
    };
    for (const Case& c : cases) {
        // Names the JSON in any failure below, since all cases share the same assertions.
        SCOPED_TRACE(c.json);
        try {
            speech::parseVoiceConfig(c.json, "голос.onnx.json");
            // Reached only when parsing returns normally. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            const std::string what = e.what();
            // The second argument of parseVoiceConfig turns up in the message, so the user learns
            // which voice file was refused as well as why.
            EXPECT_NE(what.find("Файл голоса «голос.onnx.json» не годится"), std::string::npos)
                << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
    testing::TempDir dir;
    // Nothing was written into this new folder, so the load meets a missing file, which must also
    // end in an Error.
    EXPECT_THROW(speech::loadVoiceConfig(dir.file("нет.onnx.json")), Error);
}

}  // namespace
}  // namespace vocarta
