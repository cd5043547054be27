// vocarta-cli say with a neural voice: the WAV it writes (level, length, pauses), and the
// refusals that write nothing: no such voice, no runtime, a damaged model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/audio_analysis.h"
#include "support/neural_voice_support.h"
#include "support/test_support.h"
#include "support/wav_measures.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

const std::string kVoice = std::string("piper:") + kTestNeuralVoice;

// The measures are taken straight from the samples of the WAV: the longest run of zeros for the
// pause, the largest sample for the peak and the mean square for the RMS level.
TEST(NeuralSay, SpeaksAtTheEngineLevelWithPausesAsSilence) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    TempDir d;
    const std::string wav = d.file("речь.wav");
    auto r = runCommand({cliPath(), "say", "--voice", kVoice, "--voices-dir", voices, "-o", wav,
                         "Hello world, this is a test. \\pau=1500\\ Another sentence follows!"});
    // The rest reads the WAV, so a failed command ends the test here with its error text.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const WavData w = readWav(wav);
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bitsPerSample, 16);
    // Two sentences and the pause: about three to six seconds.
    EXPECT_GT(w.durationMs(), 3000);
    EXPECT_LT(w.durationMs(), 8000);
    // The pause is exact silence of its length (the voice's own silences are not zeros),
    // after the silence that ends a sentence (260 ms at the voice's own rate, as eSpeak's).
    EXPECT_GE(longestZeroRun(w.samples), 22050u * 1500 / 1000);
    // At 22050 samples a second the lower bound is 33075 samples. The pause and the sentence's 260
    // ms make 1760 ms, or 38808 samples, and the upper bound of 40792 leaves about 90 ms to spare.
    EXPECT_LT(longestZeroRun(w.samples), 22050u * 1850 / 1000);
    int peak = 0;
    double sum = 0;
    std::size_t clipped = 0;
    for (short s : w.samples) {
        // The absolute value is taken as an int because -32768 has no positive counterpart in a
        // short.
        peak = std::max(peak, std::abs(int(s)));
        sum += double(s) * s;
        // The comparison adds 0 or 1. Both -32767 and -32768 count as clipped, so the limit is the
        // same on either side of zero.
        clipped += s >= 32767 || s <= -32767;
    }
    // The floor of 1 keeps the logarithm finite: a WAV of nothing but zeros comes out at about -90
    // dBFS and fails the lower bounds below.
    const double peakDb = 20 * std::log10(std::max(peak, 1) / 32768.0);
    // Ten times the logarithm of the mean square equals twenty times that of its root, so no
    // square root is needed.
    const double rmsDb =
        10 * std::log10(std::max(sum / w.samples.size(), 1.0) / (32768.0 * 32768.0));
    EXPECT_EQ(clipped, 0u);
    EXPECT_LE(peakDb, -3.0);
    // The level eSpeak's voices give the encoder: peaks under -14.5 dBFS, speech well above
    // silence.
    EXPECT_LE(peakDb, -14.4);
    // Together with the bound above, this puts the largest sample between about 3277 and 6244 of
    // 32768.
    EXPECT_GT(peakDb, -20.0);
    EXPECT_GT(rmsDb, -36.0) << "RMS " << rmsDb << " dBFS";
    RecordProperty("peak_dbfs", std::to_string(peakDb));
    RecordProperty("rms_dbfs", std::to_string(rmsDb));
}

// The voice is built from a fixture's settings file, so the test needs no installed voice, and
// only the damaged model needs the runtime.
TEST(NeuralSay, RefusalsWriteNothingAndKeepTheFileThere) {
    TempDir d;
    const std::string voices = d.file("voices");
    fs::create_directories(voices);
    fs::copy_file(fixture("piper/ru_RU-test-medium.onnx.json"),
                  voices + "/ru_RU-test-medium.onnx.json");
    // The voice has both its files, so it can be found by name; the cases of the missing runtime
    // and the damaged model depend on getting that far.
    writeFile(voices + "/ru_RU-test-medium.onnx", std::string(4096, '\x07'));
    const std::string wav = d.file("речь.wav");
    const std::string fresh = d.file("новая.wav");
    writeFile(wav, "a good file");
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::string voice, says;
        bool needsRuntime;
    } cases[] = {
        {"no such voice",
         {},
         "piper:no-such-voice",
         "Нейронный голос «no-such-voice» не найден",
         false},
        {"no voice id", {}, "piper:нет-такого", "«piper:нет-такого» — не голос", false},
        {"no runtime",
         {"VOCARTA_NEURAL_PYTHON=" + d.file("нет/python3")},
         "piper:ru_RU-test-medium",
         "Среда нейронных голосов «" + d.file("нет/python3") + "» не найдена",
         false},
        {"a damaged model", {}, "piper:ru_RU-test-medium", "повреждена", true},
    };
    std::string why;
    // An empty answer means there is no usable runtime, and the reason is then in `why`.
    const bool runtime = !neuralRuntime(why).empty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only this case is passed over, where GTEST_SKIP would end the whole test and lose the
        // checks after it. Where the runtime is required, its absence is a failure.
        if (c.needsRuntime && !runtime) {
            if (neuralRuntimeRequired()) ADD_FAILURE() << why;
            continue;
        }
        // Each refusal is tried on a file that exists and on one that does not: the first shows an
        // output emptied too early, the second one created too early.
        for (const std::string& out : {wav, fresh}) {
            auto r = runCommand({cliPath(), "say", "--voice", c.voice, "--voices-dir", voices, "-o",
                                 out, "Мама мыла раму."},
                                {}, c.env);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
        EXPECT_EQ(readFile(wav), "a good file");
        EXPECT_FALSE(fs::exists(fresh));
        std::size_t files = 0;
        // The count does not go into subfolders, so the voices folder is one entry whatever it
        // holds.
        for ([[maybe_unused]] auto& e : fs::directory_iterator(d.path())) ++files;
        EXPECT_EQ(files, 2u);  // the voices and the good file: no temporary left
    }
    // Leaving out -o is a mistake in the command line and gives exit code 2, where a voice that
    // cannot speak gives 1.
    auto r = runCommand(
        {cliPath(), "say", "--voice", "piper:ru_RU-test-medium", "--voices-dir", voices, "Мама"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("укажите -o"), std::string::npos) << r.err;
}

TEST(NeuralSay, PrintsTheVoicesPhonemesWithTheStressWhereMarked) {
    TempDir d;
    const std::string voices = d.file("voices");
    fs::create_directories(voices);
    fs::copy_file(fixture("piper/ru_RU-test-medium.onnx.json"),
                  voices + "/ru_RU-test-medium.onnx.json");
    // An empty model is enough here: phonemes are printed without speaking, so the test asks for
    // no runtime.
    writeFile(voices + "/ru_RU-test-medium.onnx", "");
    // The sign < follows the stressed vowel. The same letters thus give two readings: «за<мок»
    // becomes zˈɑmʌk and «замо<к» becomes zamˈok. Words without the sign still get a stress, as
    // «Старый» does in stˈɑryj.
    auto r = runCommand({cliPath(), "say", "--voice", "piper:ru_RU-test-medium", "--voices-dir",
                         voices, "--phonemes", "--no-dict", "Старый за<мок, новый замо<к."});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "stˈɑryj zˈɑmʌk, nˈovyj zamˈok.\n");
}

}  // namespace
}  // namespace vocarta::testing
