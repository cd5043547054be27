// The voice of a run by its id: --voice ID for every role, a role's own voice on top, the
// neural voices' folder; the number of the eSpeak list still works.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/voice_id.h"
#include "settings/settings_file.h"
#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// Runs prepare and convert on a tiny book in a temporary folder and checks how voice ids reach the
// prepared text, the error messages and the saved settings. The tests that list neural voices
// first build a folder with voicesFolder and pass it as --voices-dir. The list of known voices
// outlives a single run, so those tests end by emptying it with setKnownVoices.
const char* const kVoice = "ru_RU-irina-medium";

// A voices folder holding a neural voice to list (its model a dummy: nothing speaks here).
std::string voicesFolder(const TempDir& t) {
    const std::string dir = t.file("голоса");
    fs::create_directories(dir);
    // The model and its .onnx.json must share the stem kVoice, since the tests ask for the voice
    // by that name. The description is copied from a fixture with another name, so the id has to
    // come from the file name.
    writeFile(dir + "/" + kVoice + ".onnx", "dummy");
    writeFile(dir + "/" + kVoice + ".onnx.json",
              readFile(fixture("piper/ru_RU-test-medium.onnx.json")));
    return dir;
}

TEST(VoiceOption, PreparedTextSwitchesVoicesOnlyWhenTheRolesDiffer) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он вошёл.", "- Здравствуй, - сказал он. - Как ты?"});
    CliRun one =
        runCli({"prepare"}, {"b.txt", "--narration-voice", "espeak:ru", "--character-voice",
                             "espeak:ru", "--author-voice", "espeak:ru"});
    ASSERT_EQ(one.code, 0) << one.err;
    const std::string plain = readFile(t.file("b/0001.txt"));
    // Removed so that the text read next can only come from the second run.
    fs::remove_all(t.path() / "b");
    CliRun none = runCli({"prepare"}, {"b.txt"});
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(readFile(t.file("b/0001.txt")), plain) << "one voice for all: the text as before";
    EXPECT_EQ(plain.find("\\vce="), std::string::npos);
    fs::remove_all(t.path() / "b");

    // Only the character's voice changes, so narration and author still share one. The text
    // nevertheless carries three numbers, 1, 2 and 3, each with its own pitch: the tags number
    // roles, not distinct voices.
    CliRun two =
        runCli({"prepare"}, {"b.txt", "--character-voice", std::string("piper:") + kVoice});
    ASSERT_EQ(two.code, 0) << two.err;
    const std::string tagged = utf8(readFile(t.file("b/0001.txt")));
    EXPECT_NE(tagged.find(".\\vce=1\\.\\pit=100\\"), std::string::npos) << tagged;
    EXPECT_NE(tagged.find(".\\vce=2\\.\\pit=130\\"), std::string::npos) << tagged;
    EXPECT_NE(tagged.find(" \\vce=3\\.\\pit=90\\"), std::string::npos) << tagged;
}

TEST(VoiceOption, AVoiceNotInTheListOrMalformedIsRefusedBeforeAnythingIsPrepared) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    const std::string voices = voicesFolder(t);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string expected;
    };
    // Exit code 1 means a well-formed id that is not in the list, such as espeak:xx; 2 means a
    // value that is no voice at all, such as piper: with nothing after the colon. The second case
    // names an existing voice but a folder that doesn't exist.
    const std::vector<Case> cases = {
        {{"--voice", "piper:ru_RU-denis-medium", "--voices-dir", voices},
         1,
         "«piper:ru_RU-denis-medium» нет в списке голосов"},
        {{"--voice", std::string("piper:") + kVoice, "--voices-dir", t.file("нет такой")},
         1,
         "нет в списке голосов"},
        {{"--author-voice", "espeak:xx"}, 1, "«espeak:xx» нет в списке голосов"},
        {{"--voice", "Ирина"}, 2, "--voice: «Ирина» — не голос"},
        {{"--narration-voice", "piper:"}, 2, "--narration-voice: «piper:» — не голос"},
        {{"--voice", "0"}, 2, "--voice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> args = {"b.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = runCli({"convert"}, args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(t.path() / "b")) << "nothing is prepared for a voice nobody has";
    }
    // Keeps the voices listed by these runs from reaching a later test in the same process.
    vocarta::conversion::setKnownVoices({});
}

TEST(VoiceOption, TheVoicesAndTheirFolderAreSavedAsSettings) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    const std::string voices = voicesFolder(t);
    CliRun r = runCli({"convert"}, {"b.txt", "--single-file", "--voice", "espeak:ru+f2",
                                    "--author-voice", std::string("piper:") + kVoice,
                                    "--voices-dir", voices, "--save-settings", "my.ini"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = readCp1251Lines(t.file("my.ini"));
    // An assertion rather than an expectation, because the lines below are read by fixed index and
    // a shorter file would be read past its end.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(vocarta::settings::kSettingsLinesOwn));
    EXPECT_EQ(lines[29], "Голос повествования =espeak:ru+f2");
    EXPECT_EQ(lines[30], "Голос персонажа =espeak:ru+f2");
    EXPECT_EQ(lines[31], std::string("Голос от автора =piper:") + kVoice);
    EXPECT_EQ(lines[32], "Папка голосов =" + voices);
    vocarta::conversion::setKnownVoices({});
}

}  // namespace
