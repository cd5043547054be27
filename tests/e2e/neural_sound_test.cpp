// How the neural voice sounds next to eSpeak's: the words per minute \Spd asks for, the
// pauses (sentences, \pau, the end) as eSpeak's voice leaves them for the same text, and
// the level once the default encoder options have made an MP3 of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "conversion/encoder_command.h"
#include "conversion/job_parameters.h"
#include "speech/neural_rate.h"
#include "support/audio_analysis.h"
#include "support/neural_voice_support.h"
#include "support/test_support.h"
#include "support/wav_measures.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSoundTestVoice = std::string("piper:") + kTestNeuralVoice;

// A calibration cache beside the test voice's folder, so that the voice is measured once.
std::vector<std::string> cacheEnv(const std::string& voices) {
    const std::string dir = (fs::path(voices).parent_path() / "calibration").string();
    fs::create_directories(dir);
    return {"XDG_CACHE_HOME=" + dir};
}

WavData speakToWav(const TempDir& d, const std::string& name, const std::string& voices,
                   const std::vector<std::string>& voice, const std::string& text) {
    std::vector<std::string> argv = {cliPath(), "say"};
    argv.insert(argv.end(), voice.begin(), voice.end());
    const std::string wav = d.file(name);
    argv.insert(argv.end(), {"-o", wav, text});
    const RunResult r = runCommand(argv, {}, cacheEnv(voices));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? readWav(wav) : WavData{};
}

double wordsPerMinute(const WavData& w, int words) {
    return w.durationMs() > 0 ? words / (w.durationMs() / 60000.0) : 0;
}

int wordsIn(const std::string& text) {
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        words += !space && !inWord;
        inWord = !space;
    }
    return words;
}

// The quiet stretches (5 ms frames under -50 dBFS) of at least 80 ms: (start, length) in ms.
std::vector<std::pair<double, double>> quietStretches(const WavData& w) {
    const std::size_t frame = static_cast<std::size_t>(w.sampleRate) / 200;
    std::vector<std::pair<double, double>> out;
    std::size_t run = 0, i = 0;
    const std::size_t frames = frame ? w.samples.size() / frame : 0;
    for (; i <= frames; ++i) {
        bool quiet = false;
        if (i < frames) {
            double sum = 0;
            for (std::size_t k = i * frame; k < (i + 1) * frame; ++k)
                sum += double(w.samples[k]) * w.samples[k];
            quiet = 10 * std::log10(sum / frame / (32768.0 * 32768.0) + 1e-12) < -50;
        }
        if (quiet) {
            ++run;
        } else {
            if (run * 5 >= 80) out.emplace_back((i - run) * 5.0, run * 5.0);
            run = 0;
        }
    }
    return out;
}

// The WAV made into an MP3 as a run does (the default encoder options) and decoded back.
WavData throughTheEncoder(const TempDir& d, const std::string& wav) {
    const std::string mp3 = wav + ".mp3", back = wav + ".back.wav";
    const std::string lame = conversion::resolveEncoder("");
    const auto cmd = conversion::encoderCommand(lame, conversion::kDefaultEncoderOptions, wav, mp3);
    std::vector<std::string> argv = cmd.argv;
    EXPECT_EQ(runCommand(argv).exitCode, 0);
    EXPECT_EQ(runCommand({lame, "--quiet", "--decode", mp3, back}).exitCode, 0);
    (void)d;
    return readWav(back);
}

TEST(NeuralSound, SpeaksAtTheWordsPerMinuteAsked) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    TempDir d;
    const std::vector<std::string> voice = {"--voice", kSoundTestVoice, "--voices-dir", voices};
    // An English story of 560 words, whose words are shorter (4.3 phonemes against 4.5) and
    // whose sentences are longer (20 words against 15) than those of the passage the voice
    // is measured on: it reads some 7 % faster at any rate, as the same text would with
    // eSpeak's voices. The rate between two settings follows the asked ratio closely.
    const std::string story = readFile(fixture("neural/english_prose.txt"));
    const int words = wordsIn(story);
    ASSERT_EQ(words, 560);
    double measured[2] = {};
    const int asked[2] = {140, 220};
    for (int i = 0; i < 2; ++i) {
        const WavData w = speakToWav(d, "story" + std::to_string(asked[i]) + ".wav", voices, voice,
                                     "\\Spd=" + std::to_string(asked[i]) + "\\ " + story);
        measured[i] = wordsPerMinute(w, words);
        RecordProperty("story_wpm_" + std::to_string(asked[i]), std::to_string(measured[i]));
        EXPECT_NEAR(measured[i] / asked[i], 1.0, 0.10) << measured[i] << " wpm";
    }
    EXPECT_NEAR((measured[1] / measured[0]) / (220.0 / 140.0), 1.0, 0.03)
        << measured[0] << " and " << measured[1] << " wpm";
    // On prose like the measuring passage (that passage itself), within 3 % of the rate.
    const std::string& passage = speech::neuralRatePassage("en_US");
    for (int rate : asked) {
        const WavData w = speakToWav(d, "passage" + std::to_string(rate) + ".wav", voices, voice,
                                     "\\Spd=" + std::to_string(rate) + "\\ " + passage);
        const double wpm = wordsPerMinute(w, wordsIn(passage));
        RecordProperty("passage_wpm_" + std::to_string(rate), std::to_string(wpm));
        EXPECT_NEAR(wpm / rate, 1.0, 0.03) << wpm << " wpm";
    }
}

TEST(NeuralSound, PausesAndLevelsAreThoseOfTheEspeakVoice) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    VOCARTA_REQUIRE_ENCODER(lame);
    TempDir d;
    // A chunk's text with every tag: rate, pitch, two sentences with a comma, a paragraph's
    // pause, the last sentence. The same shape in Russian for eSpeak and in English for the
    // test voice.
    const std::string tags = "\\Spd=170\\ \\pit=110\\ ";
    const std::string russian =
        tags +
        "Утром над рекой стоял густой туман. Лодки у берега казались серыми тенями, а рыбак "
        "молчал. \\pau=700\\ Где-то за лесом кричали птицы.";
    const std::string english =
        tags +
        "In the morning a thick fog lay over the river. The boats by the shore looked like grey "
        "shadows, and the fisherman was silent. \\pau=700\\ Somewhere beyond the forest birds "
        "were crying.";
    const WavData espeak = speakToWav(d, "espeak.wav", voices, {}, russian);
    const WavData neural = speakToWav(
        d, "neural.wav", voices, {"--voice", kSoundTestVoice, "--voices-dir", voices}, english);
    ASSERT_FALSE(espeak.samples.empty());
    ASSERT_FALSE(neural.samples.empty());

    // A sentence's pause (the first of 200 ms or more: a comma's is shorter with eSpeak),
    // the paragraph's (700 ms and a sentence's: the longest), the end's (the last).
    auto pauses = [](const WavData& w) {
        const auto q = quietStretches(w);
        std::vector<double> out;
        const auto sentence =
            std::find_if(q.begin(), q.end(), [](auto& p) { return p.second >= 200; });
        const auto paragraph = std::max_element(
            q.begin(), q.end(), [](auto& a, auto& b) { return a.second < b.second; });
        if (sentence == q.end() || q.empty()) return out;
        return std::vector<double>{sentence->second, paragraph->second, q.back().second};
    };
    const std::vector<double> e = pauses(espeak), n = pauses(neural);
    ASSERT_EQ(e.size(), 3u);
    ASSERT_EQ(n.size(), 3u);
    const char* what[] = {"after the first sentence", "the paragraph", "at the end"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(what[i]);
        RecordProperty(std::string("espeak_pause_ms_") + std::to_string(i), std::to_string(e[i]));
        RecordProperty(std::string("neural_pause_ms_") + std::to_string(i), std::to_string(n[i]));
        // The model draws its phoneme lengths at random, and the breath at a sentence's end
        // that is quiet to the ear but not to the trimming moves with them: 345 to 445 ms
        // after the first sentence have been seen from one run to another.
        EXPECT_NEAR(n[i], e[i], 200) << "eSpeak " << e[i];
    }
    // The end's stretch reaches the end of the file.
    EXPECT_GE(quietStretches(neural).back().first + n[2], neural.durationMs() - 10);
    // The paragraph's pause is exact silence, the sentence's pause after it.
    EXPECT_GE(longestZeroRun(neural.samples), std::size_t(neural.sampleRate) * 700 / 1000);
    EXPECT_LE(longestZeroRun(neural.samples), std::size_t(neural.sampleRate) * 1100 / 1000);
    // Eight seconds and more of speech: nothing lost, nothing doubled.
    EXPECT_GT(neural.durationMs(), 7000);
    EXPECT_LT(neural.durationMs(), 16000);

    // Both at audiobook level once encoded: no clipping, peaks at most -3 dBFS, RMS
    // -24 to -18 dBFS.
    for (const auto& [name, wav] :
         {std::pair{"espeak", d.file("espeak.wav")}, std::pair{"neural", d.file("neural.wav")}}) {
        SCOPED_TRACE(name);
        const Level l = levelOf(throughTheEncoder(d, wav));
        RecordProperty(std::string(name) + "_encoded_peak_dbfs", std::to_string(l.peakDb));
        RecordProperty(std::string(name) + "_encoded_rms_dbfs", std::to_string(l.rmsDb));
        EXPECT_EQ(l.clipped, 0u);
        EXPECT_LE(l.peakDb, -3.0);
        EXPECT_GE(l.rmsDb, -24.0);
        EXPECT_LE(l.rmsDb, -18.0);
    }
}

}  // namespace
}  // namespace vocarta::testing
