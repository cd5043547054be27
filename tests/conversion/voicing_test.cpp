/*
 * Drives voiceChunk through speech, WAV and MP3 with a fake engine and a scripted encoder, then
 * looks at the outcome and at the files left on disk. Chunk prepares the folder and the text, the
 * engine produces the WAV, and ScriptedRunner plays the encoder process, writing its MP3 on the
 * poll that reports the exit. The stop flag is shared with Voicing, so an observer callback can
 * raise it in the middle of a run. The last two tests call the duration readers directly.
 */
#include "conversion/voicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "conversion/audio_duration.h"
#include "conversion/job_parameters.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::conversion {
namespace {

namespace fs = std::filesystem;
using testing::FakeSpeechEngine;
using testing::RecordingObserver;
using testing::TempDir;

// A runner whose "encoder" ends after a few polls, writing the MP3 (last argument) or not.
class ScriptedRunner : public ProcessRunner {
  public:
    int start(const std::vector<std::string>& argv, const std::string&) override {
        // Throws before the start is noted, so a refused run leaves started empty.
        if (refuse) throw Error("Не удалось запустить программу «" + argv[0] + "»");
        started.push_back(argv);
        // The countdown gives 2 and 1 on the first two polls, which report a running process; the
        // third reaches 0 and ends it.
        m_polls = 3;
        return 4242;
    }
    // Ignores the pid and works from the latest start, so it needs an earlier start() and plays
    // one process at a time.
    std::optional<int> poll(int) override {
        if (--m_polls > 0) return std::nullopt;
        const auto& argv = started.back();
        // A set mp3 wins over writeMp3, and an empty string still counts as set: it creates an
        // empty file. Otherwise the good MP3 is silence as long as the WAV, whose path is the last
        // argument but one.
        if (mp3)
            testing::writeFile(argv.back(), *mp3);
        else if (writeMp3)
            testing::writeFile(argv.back(), testing::silentMp3(wavSeconds(argv[argv.size() - 2])));
        return exitCode;
    }
    // Only notes the pid; the countdown in poll() is not affected.
    void terminate(int pid) override { terminated.push_back(pid); }

    std::vector<std::vector<std::string>> started;
    std::vector<int> terminated;
    bool refuse = false;
    bool writeMp3 = true;
    std::optional<std::string> mp3;  // what the encoder writes instead of a good MP3
    int exitCode = 0;

  private:
    int m_polls = 0;
};

// One chunk ready to be voiced. Its two lines have 14 characters each, 28 to speak, and with two
// line-end bytes apiece make the 32 bytes the first test counts on, so a change of the text
// changes the expected numbers there.
struct Chunk {
    TempDir dir;
    ConversionState s;
    JobParameters p;
    Chunk() {
        s.Dest = dir.str() + "/";
        s.bookName = "Книга";
        fs::create_directories(s.bookFolder());
        p.encoderPath = "/opt/lame";
        s.setChunk(1, p);
        testing::writeCp1251Lines(s.w, {"Первая строка,", "вторая строка."});
    }
};

// Gives v.size() for an event that is absent, which makes it sort after every event present.
std::size_t indexOf(const std::vector<std::string>& v, const std::string& e) {
    return static_cast<std::size_t>(std::find(v.begin(), v.end(), e) - v.begin());
}

TEST(Voicing, VoiceChunkSpeaksEncodesAndTidiesUpInOrder) {
    Chunk c;
    FakeSpeechEngine engine;
    ScriptedRunner runner;
    RecordingObserver obs;
    std::atomic<bool> stop{false};
    Voicing v(engine, runner, &obs, stop);
    auto o = v.voiceChunk(c.s, c.p);
    ASSERT_EQ(o.kind, ChunkOutcome::Kind::Done) << o.message;

    ASSERT_EQ(engine.spoken.size(), 1u);
    // The two lines are joined with nothing between them, not even a space.
    EXPECT_EQ(testing::utf8(engine.spoken[0].text), "Первая строка,вторая строка.");
    EXPECT_EQ(engine.spoken[0].wav, c.s.wav);
    EXPECT_EQ(obs.chunkMax, 64);  // twice the text file's 32 bytes
    ASSERT_EQ(runner.started.size(), 1u);
    std::vector<std::string> argv = {
        "/opt/lame", "-b32", "-m",        "m", "-h",
        "--scale",   "3",    "--lowpass", "6", "--strictly-enforce-ISO",
        c.s.wav,     c.s.mp3};
    EXPECT_EQ(runner.started[0], argv);

    auto& ev = obs.events;
    // Each step must come before the next, and the last must lie below ev.size(). Together this
    // proves that all four events are present, since a missing one would get the index ev.size()
    // and break the chain.
    EXPECT_LT(indexOf(ev, "stop: 1"), indexOf(ev, "status: запись аудиофайла"));
    EXPECT_LT(indexOf(ev, "status: запись аудиофайла"), indexOf(ev, "stop: 0"));
    EXPECT_LT(indexOf(ev, "stop: 0"), indexOf(ev, "status: Запись MP3-файла"));
    EXPECT_LT(indexOf(ev, "status: Запись MP3-файла"), ev.size());
    EXPECT_GE(obs.waitingPumps, 4);  // both waits pump between polls

    // Text and WAV go only after success; the failure cases below expect both to stay.
    EXPECT_FALSE(fs::exists(c.s.w));
    EXPECT_FALSE(fs::exists(c.s.wav));
    EXPECT_TRUE(fs::exists(c.s.mp3));
    // 28 characters of 20 samples are 560 samples, about 0.0254 s at 22050 Hz.
    EXPECT_NEAR(o.audioSeconds, 28.0 * 20 / 22050, 1e-6);  // 20 samples a character
}

// A failure the engine still holds from earlier speech (a test phrase) is not the chunk's.
TEST(Voicing, AnEarlierEngineFailureIsNotBlamedOnTheChunk) {
    Chunk c;
    FakeSpeechEngine engine;
    engine.setOutputFile(c.dir.file("phrase.wav"));
    engine.speak(engine.errorMarker);
    // Waits until the phrase is finished, so that its failure is already in the engine when
    // voiceChunk begins.
    while (engine.pending() > 0) {
    }
    ScriptedRunner runner;
    std::atomic<bool> stop{false};
    // With a null observer the chunk must still be voiced to the end.
    Voicing v(engine, runner, nullptr, stop);
    auto o = v.voiceChunk(c.s, c.p);
    EXPECT_EQ(o.kind, ChunkOutcome::Kind::Done) << o.message;
    EXPECT_TRUE(fs::exists(c.s.mp3));
}

TEST(Voicing, EncoderFailuresKeepTextAndWav) {
    // expect is a piece of the failure message, which shows that the intended check caught the
    // case. With mp3 unset the runner follows writeMp3.
    struct Case {
        std::string name;
        bool refuse;
        bool writeMp3;
        int exitCode;
        std::string expect;
        std::optional<std::string> mp3 = {};
    };
    std::string garbage;
    for (int k = 0; k < 500; ++k) garbage += "not an mp3 at all ";
    // An exit code of 0 is not enough: the MP3 must also exist, hold data, decode and match the
    // WAV's length. The half-second MP3 is also too long for this chunk, yet the message must name
    // exit code 1, so the exit code is judged first. A refused start must come back as a Failed
    // outcome, not as an exception.
    const std::vector<Case> cases = {
        {"cannot start", true, true, 0, "Не удалось запустить"},
        {"exits 2", false, true, 2, "кодом 2"},
        {"exits 1 after part of the MP3 (a full disk)", false, true, 1, "кодом 1",
         testing::silentMp3(0.5)},
        {"no mp3", false, false, 0, "не создал MP3"},
        {"exits 0 with garbage", false, true, 0, "не декодируется", garbage},
        {"exits 0 with an empty file", false, true, 0, "пустой MP3-файл", std::string()},
        {"exits 0 with an MP3 of the wrong length", false, true, 0, "длится",
         testing::silentMp3(5)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Chunk c;
        // An MP3 left from an earlier run must not pass for this one.
        testing::writeFile(c.s.mp3, "old");
        FakeSpeechEngine engine;
        ScriptedRunner runner;
        runner.refuse = k.refuse;
        runner.writeMp3 = k.writeMp3;
        runner.exitCode = k.exitCode;
        runner.mp3 = k.mp3;
        std::atomic<bool> stop{false};
        Voicing v(engine, runner, nullptr, stop);
        auto o = v.voiceChunk(c.s, c.p);
        EXPECT_EQ(o.kind, ChunkOutcome::Kind::Failed);
        EXPECT_NE(o.message.find(k.expect), std::string::npos) << o.message;
        EXPECT_TRUE(fs::exists(c.s.w));
        EXPECT_TRUE(fs::exists(c.s.wav));
        EXPECT_FALSE(fs::exists(c.s.mp3));  // nothing that could pass for a finished chunk
    }
}

TEST(Voicing, StopWhileEncodingEndsTheEncoderAndLeavesNoMp3) {
    Chunk c;
    FakeSpeechEngine engine;
    ScriptedRunner runner;
    RecordingObserver obs;
    std::atomic<bool> stop{false};
    // Pumps also happen while the engine speaks, so the flag waits for a noted start; raised
    // earlier, it would stop the speech and never reach the encoder.
    obs.onPump = [&] {
        if (!runner.started.empty()) stop.store(true);
    };
    Voicing v(engine, runner, &obs, stop);
    auto o = v.voiceChunk(c.s, c.p);
    EXPECT_EQ(o.kind, ChunkOutcome::Kind::Stopped);
    // Exactly one terminate, with the pid that start() returned.
    EXPECT_EQ(runner.terminated, std::vector<int>{4242});
    EXPECT_TRUE(fs::exists(c.s.w));
    EXPECT_FALSE(fs::exists(c.s.mp3));
}

TEST(AudioDuration, ReadsWavHeadersAndRejectsOtherFiles) {
    TempDir d;
    testing::writeTestWav(d.file("a.wav"), 44100, 22050);
    EXPECT_DOUBLE_EQ(wavSeconds(d.file("a.wav")), 2.0);
    testing::writeFile(d.file("b.wav"), "not a wav at all");
    // A negative length means the file could not be read as audio, which keeps it apart from a
    // length of zero.
    EXPECT_LT(wavSeconds(d.file("b.wav")), 0);
    EXPECT_LT(wavSeconds(d.file("missing.wav")), 0);
    EXPECT_LT(mp3Seconds(d.file("b.wav")), 0);
}

TEST(AudioDuration, Mp3LengthFromItsFrames) {
    TempDir d;
    testing::writeTestWav(d.file("a.wav"), 3 * 22050, 22050);
    auto r = testing::runCommand(
        {"lame", "--quiet", "-b32", "-m", "m", d.file("a.wav"), d.file("a.mp3")});
    // Needs the real encoder; any failure of the command skips the test.
    if (r.exitCode != 0) GTEST_SKIP() << "lame is not installed";
    // A frame of 576 samples at 22050 Hz lasts about 0.026 s, so the tolerance leaves room for two
    // extra frames.
    EXPECT_NEAR(mp3Seconds(d.file("a.mp3")), 3.0, 0.06);  // encoder delay and padding only
}

}  // namespace
}  // namespace vocarta::conversion
