// What a run reports at its end, as the chunk loop works it out for both faces: why each
// chunk failed, and the book's chunk MP3s with how long they play.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/audio_duration.h"
#include "conversion/chunk_loop.h"
#include "conversion/encoder_command.h"
#include "conversion/resume_file.h"
#include "platform/process_runner_posix.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::conversion {
namespace {

namespace fs = std::filesystem;

TEST(RunSummary, FailuresHaveTheirReasonAndOnlyTheBooksChunksAreCounted) {
    try {
        resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    testing::TempDir dir;
    const std::string folder = dir.file("Книга");
    fs::create_directories(folder);
    auto chunk = [&](int k, const std::string& ext) {
        return folder + "/" + chunkName(k) + "." + ext;
    };
    for (int k : {1, 3, 4, 5})
        testing::writeCp1251Lines(chunk(k, "txt"), {"Фрагмент номер " + std::to_string(k) + "."});
    // 2 has lost its text; 3 fails in the engine.
    testing::writeCp1251Lines(chunk(3, "txt"), {"Текст ENGINE-ERROR"});
    // Not the book's: a file of the user's, and a chunk past its end.
    testing::writeTestWav(dir.file("tone.wav"), 22050);
    ASSERT_EQ(testing::runCommand({"lame", "--quiet", dir.file("tone.wav"), folder + "/музыка.mp3"})
                  .exitCode,
              0);
    fs::copy_file(folder + "/музыка.mp3", chunk(9, "mp3"));
    writeResumeFile({1, 5, dir.str() + "/", "Книга"}, dir.file("Vocarta.tmp"));

    testing::FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    ChunkLoop loop(engine, runner, nullptr, nullptr);
    loop.setResumePath(dir.file("Vocarta.tmp"));
    const ChunkLoopResult r = loop.run();

    ASSERT_EQ(r.failed.size(), 2u);
    EXPECT_EQ(r.failed[0].chunk, 2);
    EXPECT_EQ(r.failed[0].reason, FailureReason::TextMissing);
    EXPECT_EQ(r.failed[1].chunk, 3);
    EXPECT_EQ(r.failed[1].reason, FailureReason::NotVoiced) << r.failed[1].message;

    std::vector<int> counted;
    double seconds = 0;
    for (const auto& m : r.summary.mp3s) {
        counted.push_back(m.chunk);
        EXPECT_NEAR(m.seconds, mp3Seconds(chunk(m.chunk, "mp3")), 1e-9);
        seconds += m.seconds;
    }
    EXPECT_EQ(counted, (std::vector<int>{1, 4, 5}));
    EXPECT_NEAR(r.summary.seconds, seconds, 1e-9);
    // Worked out from the folder as it stands, the same again.
    const RunSummary again = summariseRun(r);
    ASSERT_EQ(again.mp3s.size(), r.summary.mp3s.size());
    EXPECT_DOUBLE_EQ(again.seconds, r.summary.seconds);
}

}  // namespace
}  // namespace vocarta::conversion
