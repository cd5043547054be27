// The level a listener gets: the engine's WAV through the encoder with its default
// options, decoded again, never clips and sits at audiobook levels for every voice,
// pitch and speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "conversion/encoder_command.h"
#include "conversion/job_parameters.h"
#include "speech/espeak_engine.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"
#include "support/wav_measures.h"

namespace vocarta {
namespace {

using testing::cp;
using testing::TempDir;

using testing::Level;
using testing::levelOf;

// Each voice speaks the same text at three pitches. The WAV is encoded to MP3 and decoded back, so
// the levels measured include whatever the lossy encoding does to the peaks.
TEST(OutputLevel, DecodedMp3sNeverClipAndSitAtAudiobookLevels) {
    VOCARTA_REQUIRE_ENCODER(lame);
    speech::EspeakEngine engine;
    TempDir dir;
    const std::string text =
        "Был тёплый вечер. Солнце садилось за реку, и в доме зажигались огни! "
        "По дороге медленно шла телега, а старый возница напевал что-то себе под нос.";
    // The row counter runs on across voices, but three speeds meet three pitches, so the pairs
    // stay fixed: 70 Hz with 135 wpm, 130 with 160, 190 with 190.
    const int speeds[] = {135, 160, 190};
    int row = 0;
    for (int voice = 1; voice <= engine.engineCount(); ++voice) {
        for (int pitch : {70, 130, 190}) {
            const int speed = speeds[row++ % 3];
            SCOPED_TRACE(engine.engineName(voice) + ", " + std::to_string(pitch) + " Hz, " +
                         std::to_string(speed) + " wpm");
            const std::string wav = dir.file("a.wav"), mp3 = dir.file("a.mp3");
            engine.selectEngine(voice);
            engine.setOutputFile(wav);
            engine.speak(cp("\\pit=" + std::to_string(pitch) + "\\.\\Spd=" + std::to_string(speed) +
                            "\\ " + text));
            // The encoder reads the WAV next, so speaking has to be over first.
            engine.waitUntilDone();
            ASSERT_EQ(engine.takeError(), "");
            std::vector<std::string> encode = {lame};
            // The default options are one string, while the command takes one argument per
            // element, so they are split before the two file names go last.
            for (const std::string& o :
                 conversion::splitEncoderOptions(conversion::kDefaultEncoderOptions))
                encode.push_back(o);
            encode.insert(encode.end(), {wav, mp3});
            ASSERT_EQ(testing::runCommand(encode).exitCode, 0);
            ASSERT_EQ(
                testing::runCommand({lame, "--quiet", "--decode", mp3, dir.file("d.wav")}).exitCode,
                0);
            Level l = levelOf(testing::readWav(dir.file("d.wav")));
            EXPECT_EQ(l.clipped, 0u);
            // As amplitude ratios, -3 dB is about 0.71, and the 6 dB between the RMS bounds is
            // roughly a factor of two.
            EXPECT_LE(l.peakDb, -3.0);
            EXPECT_GE(l.rmsDb, -24.0);
            EXPECT_LE(l.rmsDb, -18.0);
        }
    }
}

}  // namespace
}  // namespace vocarta
