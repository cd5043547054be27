// Chunks spoken by the speaking workers with a neural voice, alone or beside eSpeak's
// voices: the WAV they leave, and the chunk's failure when the voice cannot speak.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "conversion/audio_duration.h"
#include "speech/voice_calibration.h"
#include "speech/worker_speech_pool.h"
#include "support/neural_voice_support.h"
#include "support/scoped_env.h"
#include "support/test_support.h"
#include "support/wav_measures.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

std::vector<short> readSamples(const std::string& path, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> s(static_cast<std::size_t>(info.frames));
    s.resize(static_cast<std::size_t>(sf_read_short(f, s.data(), info.frames)));
    sf_close(f);
    rate = info.samplerate;
    return s;
}

// Speaks one chunk through a pool of one worker; the reply.
conversion::SpeechReply speakChunk(const conversion::SpeakerSettings& settings,
                                   const std::string& text, const std::string& wav) {
    speech::WorkerSpeechPool pool(cliPath());
    pool.open(1, settings);
    const std::string textPath = wav + ".txt";
    writeFile(textPath, cp(text));
    EXPECT_TRUE(pool.submit(1, textPath, wav));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < until) {
        for (const conversion::SpeechReply& r : pool.poll()) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {1, false, "no reply"};
}

TEST(NeuralChunkSpeaking, ANeuralVoiceSpeaksAChunkWithItsPausesAtTheSpeechLevel) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    TempDir d;
    conversion::SpeakerSettings s;
    s.voices = {std::string("piper:") + kTestNeuralVoice};
    s.voicesDir = voices;
    const std::string wav = d.file("0001.wav");
    const auto r = speakChunk(s, "Hello there. \\pau=900\\ This is a test of the voice.", wav);
    ASSERT_TRUE(r.ok) << r.message;
    int rate = 0;
    const std::vector<short> samples = readSamples(wav, rate);
    EXPECT_EQ(rate, 22050);
    ASSERT_GT(samples.size(), 22050u);
    // The pause is exact silence of its length after the sentence's own pause, which is
    // eSpeak's at the same rate (a few hundred ms), as the eSpeak voices give it.
    const double pause = static_cast<double>(longestZeroRun(samples)) / rate;
    EXPECT_GE(pause, 0.9);
    EXPECT_LT(pause, 1.4);
    double peak = 0, sum = 0;
    for (short v : samples) {
        peak = std::max(peak, std::abs(static_cast<double>(v)));
        sum += static_cast<double>(v) * v;
    }
    const double peakDb = 20 * std::log10(peak / 32768);
    const double rmsDb = 20 * std::log10(std::sqrt(sum / samples.size()) / 32768);
    std::cout << "pause " << pause << " s, peak " << peakDb << " dBFS, RMS " << rmsDb << " dBFS\n";
    EXPECT_LE(peak, speech::kPeakCeiling + 1);  // the eSpeak voices' ceiling
    EXPECT_GT(rmsDb, -35.0);                    // brought to the speech level
    EXPECT_TRUE(fs::exists(wav + ".marks"));
}

TEST(NeuralChunkSpeaking, RolesSpeakWithTheirOwnVoicesInOneWav) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    TempDir d;
    conversion::SpeakerSettings s;
    s.voices = {"espeak:ru", std::string("piper:") + kTestNeuralVoice};
    s.voicesDir = voices;
    int rate = 0;
    const auto alone = speakChunk(s, "Он сказал.", d.file("a.wav"));
    ASSERT_TRUE(alone.ok) << alone.message;
    const std::size_t narration = readSamples(d.file("a.wav"), rate).size();
    const auto both =
        speakChunk(s, "Он сказал. \\vce=2\\ Hello there, my friend.", d.file("b.wav"));
    ASSERT_TRUE(both.ok) << both.message;
    const std::size_t mixed = readSamples(d.file("b.wav"), rate).size();
    EXPECT_GT(mixed, narration + rate / 2) << "the character's words are missing";
}

// The neural voice first, then eSpeak's: the eSpeak words are there and sound as they do
// alone (the neural voice's use of eSpeak NG for its phonemes leaves them be).
TEST(NeuralChunkSpeaking, ESpeakAfterTheNeuralVoiceSoundsAsItDoesAlone) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    TempDir d;
    conversion::SpeakerSettings s;
    s.voices = {std::string("piper:") + kTestNeuralVoice, "espeak:ru"};
    s.voicesDir = voices;
    int rate = 0;
    const auto neural = speakChunk(s, "Hello there, my friend.", d.file("n.wav"));
    ASSERT_TRUE(neural.ok) << neural.message;
    const std::vector<short> first = readSamples(d.file("n.wav"), rate);
    const auto alone = speakChunk(s, "\\vce=2\\ Он сказал.", d.file("e.wav"));
    ASSERT_TRUE(alone.ok) << alone.message;
    const std::vector<short> second = readSamples(d.file("e.wav"), rate);
    const auto both =
        speakChunk(s, "Hello there, my friend. \\vce=2\\ Он сказал.", d.file("b.wav"));
    ASSERT_TRUE(both.ok) << both.message;
    const std::vector<short> mixed = readSamples(d.file("b.wav"), rate);
    // (The neural voice's durations vary from one run to the next: only the end is compared.)
    ASSERT_GT(mixed.size(), second.size() + first.size() / 2);
    EXPECT_TRUE(std::equal(second.rbegin(), second.rend(), mixed.rbegin()))
        << "the eSpeak words differ after the neural voice's";
}

TEST(NeuralChunkSpeaking, AVoiceThatCannotSpeakFailsTheChunkAndWritesNoWav) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    TempDir d;
    // A damaged model beside a good settings file.
    fs::create_directories(d.file("broken"));
    writeFile(d.file("broken/voice.onnx"), std::string(4096, '\x07'));
    fs::copy_file(voices + "/" + kTestNeuralVoice + ".onnx.json", d.file("broken/voice.onnx.json"));
    struct Case {
        std::string voice, dir, python, says;
    } cases[] = {
        {"piper:voice", d.file("broken"), python, "повреждена"},
        {"piper:no-such-voice", voices, python, "не найден"},
        {"piper:нет-такого", voices, python, "не голос"},
        {std::string("piper:") + kTestNeuralVoice, voices, d.file("нет/python3"), "не найдена"},
        {"festival:ru", voices, python, "не голос"},
        {"espeak:no-such-voice", voices, python, "не найден"},
    };
    for (const Case& c : cases) {
        ScopedEnv runtime("VOCARTA_NEURAL_PYTHON", c.python);
        conversion::SpeakerSettings s;
        s.voices = {c.voice};
        s.voicesDir = c.dir;
        const std::string wav = d.file("0001.wav");
        writeFile(wav, "the good file of an earlier run");
        const auto r = speakChunk(s, "Hello there.", wav);
        EXPECT_FALSE(r.ok) << c.voice;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.voice << ": " << r.message;
        EXPECT_TRUE(readFile(wav) == "the good file of an earlier run") << c.voice;
        for (const auto& e : fs::directory_iterator(d.path()))
            EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace vocarta::testing
