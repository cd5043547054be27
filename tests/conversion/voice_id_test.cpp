/*
 * Covers the path of a voice setting: an id is parsed into engine and name, looked up in the list
 * of known voices, resolved for the three roles (narration, character, author, in that order), and
 * then used by the dialogue markup, the settings hash and the check before a run. A role without
 * an id of its own falls back to the job's voice number, which is a place in the list. That list
 * is shared by the whole process, so tests that depend on it hold a KnownVoices object for their
 * duration.
 */
#include "conversion/voice_id.h"

#include <gtest/gtest.h>

#include "conversion/chunk_loop.h"
#include "conversion/dialogue_markup.h"
#include "conversion/job_parameters.h"
#include "conversion/voiced_record.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"

using namespace vocarta::conversion;

namespace {

// The list main() fills: eSpeak's voices first, then the installed neural ones.
struct KnownVoices {
    // Order matters: the old voice number is a zero-based place in this list, so 1 is espeak:ru+m1
    // and 2 is espeak:ru+f2. Inserting an entry in front changes what the tests below expect.
    KnownVoices() {
        setKnownVoices(
            {{"espeak:ru", "Русский, мужской (стандартный)", VoiceEngine::Espeak, "", ""},
             {"espeak:ru+m1", "Русский, мужской 1", VoiceEngine::Espeak, "", ""},
             {"espeak:ru+f2", "Русский, женский 2", VoiceEngine::Espeak, "", ""},
             {"piper:ru_RU-irina-medium", "Ирина (нейросеть)", VoiceEngine::Neural, "irina", ""}});
    }
    // Empties the shared list again, also when an ASSERT leaves the test early, so the next test
    // does not inherit these voices.
    ~KnownVoices() { setKnownVoices({}); }
};

// Parsing judges form alone: en_US-ljspeech-medium is accepted though KnownVoices does not list
// it. The engine prefix is case-sensitive, the name may not be empty, and path parts, blanks and
// Cyrillic letters in it are refused.
TEST(VoiceId, ParsedFormattedOrRefusedInRussian) {
    struct Case {
        std::string text;
        bool ok;
        VoiceEngine engine;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"espeak:ru", true, VoiceEngine::Espeak, "ru"},
        {"espeak:ru+f2", true, VoiceEngine::Espeak, "ru+f2"},
        {"piper:ru_RU-irina-medium", true, VoiceEngine::Neural, "ru_RU-irina-medium"},
        {"piper:en_US-ljspeech-medium", true, VoiceEngine::Neural, "en_US-ljspeech-medium"},
        {"", false, {}, ""},
        {"3", false, {}, ""},
        {"ru", false, {}, ""},
        {"espeak:", false, {}, ""},
        {"piper:", false, {}, ""},
        {"Piper:x", false, {}, ""},
        {"piper:../x", false, {}, ""},
        {"piper:a b", false, {}, ""},
        {"piper:..", false, {}, ""},
        {"espeak:голос", false, {}, ""},
        {"festival:ru", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto id = parseVoiceId(c.text, &why);
        // An ASSERT, since the branch below reads through id and must not do so when it is empty.
        ASSERT_EQ(id.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(id->engine, c.engine);
            EXPECT_EQ(id->name, c.name);
            // Formatting must give back the exact text, so an id can be parsed and written again
            // without changing the setting.
            EXPECT_EQ(formatVoiceId(*id), c.text);
            EXPECT_TRUE(why.empty());
        } else {
            EXPECT_NE(why.find("не голос"), std::string::npos) << why;
            EXPECT_NE(why.find("«" + c.text + "»"), std::string::npos) << why;
        }
    }
}

TEST(VoiceId, NeuralVoicesShownByTheirRussianNameOrModelName) {
    EXPECT_EQ(neuralShownName("ru_RU-irina-medium"), "Ирина (нейросеть)");
    EXPECT_EQ(neuralShownName("ru_RU-denis-medium"), "Денис (нейросеть)");
    EXPECT_EQ(neuralShownName("ru_RU-dmitri-medium"), "Дмитрий (нейросеть)");
    EXPECT_EQ(neuralShownName("ru_RU-ruslan-medium"), "Руслан (нейросеть)");
    EXPECT_EQ(neuralShownName("en_US-ljspeech-medium"), "en_US-ljspeech-medium (нейросеть)");
    EXPECT_EQ(neuralShownName("en_US-irina-medium"), "en_US-irina-medium (нейросеть)")
        << "only the Russian models of these speakers";
    EXPECT_EQ(neuralShownName("irina"), "irina (нейросеть)");
}

TEST(VoiceId, AnIdNotInTheListIsRefusedByName) {
    KnownVoices known;
    const auto& list = knownVoices();
    // An empty id is no problem here: it stands for a role with no voice of its own. An empty
    // result means that nothing was found wrong.
    EXPECT_EQ(voiceIdProblem(list, {"espeak:ru", "piper:ru_RU-irina-medium", ""}), "");
    const std::string neural = voiceIdProblem(list, {"espeak:ru", "piper:ru_RU-denis-medium"});
    EXPECT_NE(neural.find("«piper:ru_RU-denis-medium»"), std::string::npos) << neural;
    // A missing neural voice comes with the command to download it, which takes the model name
    // without the "piper:" prefix.
    EXPECT_NE(neural.find("voices --download ru_RU-denis-medium"), std::string::npos) << neural;
    const std::string espeak = voiceIdProblem(list, {"", "", "espeak:de"});
    EXPECT_NE(espeak.find("«espeak:de»"), std::string::npos) << espeak;
    // A malformed id gets the same "не голос" wording as parseVoiceId, not a message about a voice
    // missing from the list.
    EXPECT_NE(voiceIdProblem(list, {"piper"}).find("не голос"), std::string::npos);
    EXPECT_NE(voiceIdProblem({}, {"espeak:ru"}), "") << "an empty list holds no voice";
}

TEST(VoiceId, TheOldVoiceNumberNamesTheVoiceAtItsPlaceInTheList) {
    KnownVoices known;
    JobParameters p;
    p.voice = 2;
    EXPECT_EQ(roleVoiceIds(p),
              (std::vector<std::string>{"espeak:ru+f2", "espeak:ru+f2", "espeak:ru+f2"}));
    EXPECT_EQ(engineVoiceNumber(p), 2);
    p.characterVoice = "piper:ru_RU-irina-medium";
    EXPECT_EQ(roleVoiceIds(p), (std::vector<std::string>{"espeak:ru+f2", "piper:ru_RU-irina-medium",
                                                         "espeak:ru+f2"}));
    p.narrationVoice = "espeak:ru+m1";
    EXPECT_EQ(engineVoiceNumber(p), 1) << "the narration's eSpeak voice picks the engine";
    p.narrationVoice = "piper:ru_RU-irina-medium";
    // A neural narration voice has no eSpeak number, so the job's own number 2 is used, not the
    // voice's place in the list, which is 3.
    EXPECT_EQ(engineVoiceNumber(p), 2);
    // 7 is past the four entries, so the roles resolve to empty ids instead of to some other
    // voice.
    p.voice = 7;
    p.narrationVoice = p.characterVoice = p.authorVoice = "";
    EXPECT_EQ(roleVoiceIds(p), (std::vector<std::string>{"", "", ""}));
}

// The markup names a role's voice only when the roles' voices differ: one voice for all
// keeps every inserted text as before voices had ids.
TEST(VoiceId, DialogMarkupSwitchesVoicesOnlyWhenTheRolesDiffer) {
    KnownVoices known;
    JobParameters p;
    const DialogMarkup plain(p);
    EXPECT_EQ(plain.characterPrefix(), ".\\pit=130\\.\\Spd=150\\.\\pau=500\\ ");
    EXPECT_EQ(plain.toAuthorVoice(), " \\pit=90\\.\\Spd=136\\");
    EXPECT_EQ(plain.toCharacterVoice(), " \\pit=130\\.\\Spd=150\\");
    for (const char* same : {"", "espeak:ru"}) {
        JobParameters one = p;
        one.narrationVoice = one.characterVoice = one.authorVoice = same;
        const DialogMarkup m(one);
        EXPECT_EQ(m.characterPrefix(), plain.characterPrefix()) << same;
        EXPECT_EQ(m.toAuthorVoice(), plain.toAuthorVoice()) << same;
        EXPECT_EQ(m.toCharacterVoice(), plain.toCharacterVoice()) << same;
    }
    JobParameters two = p;
    // One differing role is enough to name voices in all the switches. The author still speaks
    // with the narration's voice but gets \vce=3\, because after a character's words the voice has
    // to be switched back.
    two.characterVoice = "piper:ru_RU-irina-medium";
    const DialogMarkup m(two);
    EXPECT_EQ(m.characterPrefix(), ".\\vce=2\\.\\pit=130\\.\\Spd=150\\.\\pau=500\\ ");
    EXPECT_EQ(m.toAuthorVoice(), " \\vce=3\\.\\pit=90\\.\\Spd=136\\");
    EXPECT_EQ(m.toCharacterVoice(), " \\vce=2\\.\\pit=130\\.\\Spd=150\\");
}

// Changing a role's voice voices the book again; the voice number written as one eSpeak id
// for every role is the same settings as the number alone.
TEST(VoiceId, VoicedSettingsFollowTheVoiceIds) {
    KnownVoices known;
    JobParameters p;
    p.voice = 1;
    const std::string byNumber = voiceSettingsHash(p);
    JobParameters same = p;
    same.narrationVoice = same.characterVoice = same.authorVoice = "espeak:ru+m1";
    // The hash works on the resolved voices: number 1 and espeak:ru+m1 for all roles are the same
    // choice, so a book voiced under the number is not voiced again once ids are stored.
    EXPECT_EQ(voiceSettingsHash(same), byNumber);
    JobParameters moved = p;
    moved.narrationVoice = moved.characterVoice = moved.authorVoice = "espeak:ru+f2";
    EXPECT_NE(voiceSettingsHash(moved), byNumber);
    moved.voice = 2;  // the window keeps the number in step
    EXPECT_NE(voiceSettingsHash(moved), byNumber);
    JobParameters neural = p;
    neural.narrationVoice = neural.characterVoice = neural.authorVoice = "piper:ru_RU-irina-medium";
    EXPECT_NE(voiceSettingsHash(neural), byNumber);
    JobParameters character = p;
    character.characterVoice = "piper:ru_RU-irina-medium";
    EXPECT_NE(voiceSettingsHash(character), byNumber);
    // A neural voice for the character alone must differ from the same voice for all roles, so the
    // hash has to tell which roles use it.
    EXPECT_NE(voiceSettingsHash(character), voiceSettingsHash(neural));
}

// What both faces check before a run: each role's id must be in the list; the number
// counts only while a role has no id of its own.
TEST(VoiceId, ARunRefusesAVoiceIdNotInTheList) {
    KnownVoices known;
    vocarta::testing::FakeSpeechEngine engine;  // four voices
    JobParameters p;
    EXPECT_EQ(voiceProblem(engine, p), "");
    p.characterVoice = "piper:ru_RU-irina-medium";
    EXPECT_EQ(voiceProblem(engine, p), "");
    p.authorVoice = "piper:en_US-ljspeech-medium";
    EXPECT_NE(voiceProblem(engine, p).find("«piper:en_US-ljspeech-medium»"), std::string::npos)
        << voiceProblem(engine, p);
    p.authorVoice = "espeak:ru";
    // 20 is out of range, but character and author have ids by now, so the complaint can only come
    // from the narration, which still has none.
    p.voice = 20;
    EXPECT_NE(voiceProblem(engine, p).find("Номер голоса 20"), std::string::npos)
        << "the narration still speaks by the number";
    p.narrationVoice = "espeak:ru+m1";
    EXPECT_EQ(voiceProblem(engine, p), "") << "every role has its own voice";
    // The number is still 20, yet the message names the id: once a role has an id, that id is what
    // gets checked.
    p.narrationVoice = "espeak:ru+x9";
    EXPECT_NE(voiceProblem(engine, p).find("«espeak:ru+x9»"), std::string::npos);
}

}  // namespace
