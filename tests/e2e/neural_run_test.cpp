// A run whose roles speak with a neural voice: the chunk loop with the program's speech pool
// (one job and more) turns every chunk into an MP3; a voice that cannot speak fails the
// chunks, keeping their texts and no half-written file.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/chunk_loop.h"
#include "conversion/encoder_command.h"
#include "platform/process_runner_posix.h"
#include "speech/worker_speech_pool.h"
#include "support/chunk_book.h"
#include "support/fake_speech_engine.h"
#include "support/neural_voice_support.h"
#include "support/test_support.h"
#include "support/wav_measures.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// The program's pool with the roles' voices set as the settings would set them.
class VoicedPool : public speech::WorkerSpeechPool {
  public:
    VoicedPool(std::vector<std::string> voices, std::string dir)
        : WorkerSpeechPool(cliPath()), m_voices(std::move(voices)), m_dir(std::move(dir)) {}
    // The settings handed in are copied, and only the voices and their folder are replaced in the
    // copy, so anything else the caller sets still reaches the workers. The base class must get
    // the copy: with the original, the voices of the test would be lost.
    void open(int workers, const conversion::SpeakerSettings& settings) override {
        conversion::SpeakerSettings s = settings;
        s.voices = m_voices;
        s.voicesDir = m_dir;
        WorkerSpeechPool::open(workers, s);
    }

  private:
    std::vector<std::string> m_voices;
    std::string m_dir;
};

// The loop holds plain pointers and references to the engine, the runner and the pool, so all of
// them must live until run() returns. The fake engine only fills the constructor's place, as the
// speaking goes to the pool.
conversion::ChunkLoopResult voiceBook(const ChunkBook& b, int jobs, VoicedPool& pool) {
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    conversion::ChunkLoop loop(engine, runner, nullptr, nullptr);
    conversion::JobParameters p;
    p.jobs = jobs;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    loop.setSpeechPool(&pool);
    return loop.run();
}

TEST(NeuralRun, EveryChunkBecomesAnMp3WithOneJobAndWithMore) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    VOCARTA_REQUIRE_ENCODER(lame);
    // Each job count gets its own book and pool, so MP3s left by the pass with one job cannot
    // satisfy the checks of the pass with three.
    for (int jobs : {1, 3}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        ChunkBook b(3);
        for (int k = 1; k <= 3; ++k)
            writeCp1251Lines(b.file(k, "txt"),
                             {"Part number " + std::to_string(k) + ".", "\\pau=500\\ The end."});
        // The chunk texts hold no \vce tag, so no text asks for the second or third voice.
        VoicedPool pool({std::string("piper:") + kTestNeuralVoice, "espeak:ru", "espeak:ru"},
                        voices);
        const auto r = voiceBook(b, jobs, pool);
        EXPECT_FALSE(r.stopped);
        for (const auto& f : r.failed) ADD_FAILURE() << f.chunk << ": " << f.message;
        for (int k = 1; k <= 3; ++k) EXPECT_TRUE(b.has(k, "mp3")) << k;
    }
}

TEST(NeuralRun, ADamagedVoiceFailsTheChunksAndKeepsTheirTexts) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    ChunkBook b(2);
    const std::string broken = b.dir.file("voices");
    fs::create_directories(broken);
    // The model is 4096 bytes of one value while its settings file is a real one, so the failure
    // comes from the model itself.
    writeFile(broken + "/voice.onnx", std::string(4096, '\x07'));
    fs::copy_file(voices + "/" + kTestNeuralVoice + ".onnx.json", broken + "/voice.onnx.json");
    VoicedPool pool({"piper:voice"}, broken);
    const auto r = voiceBook(b, 1, pool);
    // The loop below checks nothing when the list is empty, so the count has to be settled first.
    ASSERT_EQ(r.failed.size(), 2u);
    for (const auto& f : r.failed) {
        EXPECT_NE(f.message.find("повреждена"), std::string::npos) << f.message;
        // The text must remain, since it is what a later run would speak the chunk from.
        EXPECT_TRUE(b.has(f.chunk, "txt") && !b.has(f.chunk, "mp3") && !b.has(f.chunk, "wav"))
            << f.chunk;
    }
    // Only the file name is searched, so a folder name further up the path cannot cause a false
    // match.
    for (const auto& e : fs::directory_iterator(b.folder))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vocarta::testing
