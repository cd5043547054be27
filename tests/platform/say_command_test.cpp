// `vocarta-cli voices` and `vocarta-cli say`, run as the user runs them.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/audio_analysis.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using testing::cliPath;
using testing::runCommand;
using testing::RunResult;
using testing::TempDir;

// Points the PulseAudio client at a socket that does not exist, so commands run with this setting
// cannot reach a sound server through it.
const std::vector<std::string> kNoServerEnv = {
    "PULSE_SERVER=unix:/nonexistent/vocarta-test/native"};

TEST(VoicesCommand, PrintsANumberedListWithTheStandardVoiceFirst) {
    RunResult r = runCommand({cliPath(), "voices"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(r.out.rfind("1. Русский, мужской (стандартный) — espeak:ru\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n2. "), std::string::npos);
    EXPECT_NE(r.out.find("женский"), std::string::npos);
}

TEST(SayCommand, PhonemesShowWhatEspeakWillSpeakOneClausePerLine) {
    // The raw string keeps the backslashes of the pitch tag. The first output line holds only the
    // phonemes of the words, so the tag is not spoken, and the comma makes two clauses and
    // therefore two lines.
    RunResult r = runCommand({cliPath(), "say", "--phonemes", R"(\pit=100\. За<мок стоял, ушли)"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "z|'A|m|V|k s|t|V|'ja|l");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

// The word is cut as «пер» and «вая» across two lines. A space or line break put between them
// would give two words, and the phonemes would differ from those of the plain text, which has
// neither tags nor pause.
TEST(SayCommand, FileLinesAreJoinedWithNothingBetween) {
    TempDir dir;
    // A chunk file: the tag run and the word halves are on separate lines.
    testing::writeCp1251Lines(dir.file("0001.txt"),
                              {R"(.\pit=100\.\Spd=136\.\pau=500\ Глава пер)", "вая ."});
    RunResult joined = runCommand({cliPath(), "say", "--phonemes", "-f", dir.file("0001.txt")});
    RunResult plain = runCommand({cliPath(), "say", "--phonemes", "Глава первая"});
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    EXPECT_EQ(joined.out, plain.out);
}

// The text arrives as two separate arguments. With no sound server to reach, writing the file must
// not depend on playback, and the minimum duration rules out a WAV without sound data.
TEST(SayCommand, WritesAWavFileWithTheChosenVoice) {
    TempDir dir;
    RunResult r =
        runCommand({cliPath(), "say", "--voice", "2", "-o", dir.file("a.wav"), "Добрый", "вечер."},
                   {}, kNoServerEnv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    testing::WavData w = testing::readWav(dir.file("a.wav"));
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_GT(w.durationMs(), 500);
}

// Exit code 2 stands for a wrongly written command line, 1 for a well-formed command that cannot
// be carried out, such as an unreadable file or text in Japanese characters.
TEST(SayCommand, BadArgumentsAreUsageErrorsAndMissingFilesFailures) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* inMessage;
    } cases[] = {
        {{"say"}, 2, "укажите текст"},
        {{"say", "--voice", "99", "слово"}, 2, "--voice"},
        {{"say", "-f", "x.txt", "слово"}, 2, "либо"},
        {{"say", "-f", "/nonexistent/книга.txt"}, 1, "книга.txt"},
        {{"say", "--phonemes", "日本"}, 1, "текст"},
        {{"voices", "лишнее"}, 2, "voices"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {cliPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = runCommand(argv, {}, kNoServerEnv);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.back() << ": " << r.err;
        // Messages are looked for on stderr by a fragment only, so their wording can change around
        // it.
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vocarta
