// The speech service of the window and `say`: every text spoken by one speaking process (the
// built vocarta-cli in its worker mode), the queue, stop and failures kept in this process.
#include "speech/worker_speech_engine.h"
#include "support/child_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "speech/espeak_engine.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits until nothing is pending (or a minute has gone): whether it got there.
bool waitDone(conversion::SpeechEngine& e, std::chrono::milliseconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (e.pending() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
    return e.pending() == 0;
}

// The processes whose parent is this one.
std::vector<int> childrenOfThisProcess() {
    return vocarta::testing::childProcessesOf(::getpid());
}

std::string longText() {
    std::string t;
    for (int i = 0; i < 40; ++i) t += "Он долго шёл по дороге и думал о своём. ";
    return testing::cp(t);
}

TEST(WorkerSpeechEngine, SpeaksWhatTheEngineSpeaksWithItsVoicesFromTheSpeakingProcess) {
    testing::TempDir dir;
    speech::WorkerSpeechEngine service(testing::cliPath());
    // The reference: the engine in this process, as the speaking process runs it.
    std::vector<std::vector<short>> expected;
    std::vector<std::string> names;
    const std::vector<std::string> texts = {"Он вернулся домой.",
                                            "\\pit=140\\ Кто там? \\pau=300\\ Никого."};
    {
        speech::EspeakEngine engine(speech::EspeakEngine::Threading::CallingThread);
        for (int n = 1; n <= engine.engineCount(); ++n) names.push_back(engine.voiceName(n));
        ASSERT_EQ(service.engineCount(), engine.engineCount());
        for (int n = 1; n <= engine.engineCount(); ++n) {
            EXPECT_EQ(service.voiceName(n), engine.voiceName(n));
            EXPECT_EQ(service.engineName(n), engine.engineName(n));
        }
        engine.selectEngine(2);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            engine.setOutputFile(dir.file("in-" + std::to_string(k) + ".wav"));
            engine.speak(testing::cp(texts[k]));
            ASSERT_TRUE(waitDone(engine));
            expected.push_back(
                testing::readWav(dir.file("in-" + std::to_string(k) + ".wav")).samples);
        }
        EXPECT_EQ(service.phonemes(testing::cp("Привет, мир.")),
                  engine.phonemes(testing::cp("Привет, мир.")));
    }
    service.selectEngine(2);
    std::int64_t highest = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        service.setOutputFile(dir.file("out-" + std::to_string(k) + ".wav"));
        service.speak(testing::cp(texts[k]));
    }
    // While it speaks, the only process this one started is the speaking process: no copy of
    // this one speaks.
    bool sawChildOfIts = false;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (service.pending() > 0 && std::chrono::steady_clock::now() < end) {
        highest = std::max(highest, service.position());
        for (int pid : childrenOfThisProcess()) EXPECT_EQ(pid, service.speakingPid());
        sawChildOfIts = sawChildOfIts || service.speakingPid() > 0;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(service.pending(), 0);
    EXPECT_TRUE(sawChildOfIts);
    EXPECT_EQ(service.takeError(), "");
    // The last text's position reached twice its length (and never went past it).
    EXPECT_EQ(service.position(), 2 * static_cast<std::int64_t>(testing::cp(texts.back()).size()));
    EXPECT_LE(highest, service.position());
    for (std::size_t k = 0; k < texts.size(); ++k)
        EXPECT_EQ(testing::readWav(dir.file("out-" + std::to_string(k) + ".wav")).samples,
                  expected[k])
            << texts[k];
}

TEST(WorkerSpeechEngine, StopEndsTheSpeakingProcessAtOnceLeavesNoPartAndTheNextTextIsSpoken) {
    testing::TempDir dir;
    speech::WorkerSpeechEngine service(testing::cliPath());
    service.setOutputFile(dir.file("long.wav"));
    service.speak(longText());
    service.speak(longText());
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (service.position() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    const int pid = service.speakingPid();
    ASSERT_GT(pid, 0);
    const auto before = std::chrono::steady_clock::now();
    service.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(service.pending(), 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the speaking process still runs";
    EXPECT_EQ(service.takeError(), "");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();

    service.setOutputFile(dir.file("next.wav"));
    service.speak(testing::cp("Да."));
    ASSERT_TRUE(waitDone(service));
    EXPECT_EQ(service.takeError(), "");
    EXPECT_GT(testing::readWav(dir.file("next.wav")).samples.size(), 1000U);
}

// No wait is left hanging: a process that ends in the middle of a text, one that cannot
// start, a loudspeaker without a sound server each end in a Russian message.
TEST(WorkerSpeechEngine, FailuresOfTheSpeakingProcessAreMessagesNeverAWait) {
    EXPECT_THROW(speech::WorkerSpeechEngine("/nonexistent/vocarta-cli"), Error);

    testing::TempDir dir;
    speech::WorkerSpeechEngine service(testing::cliPath());
    service.setOutputFile(dir.file("long.wav"));
    service.speak(longText());
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (service.position() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(service.speakingPid(), 0);
    ::kill(service.speakingPid(), SIGKILL);
    ASSERT_TRUE(waitDone(service, 10s));
    EXPECT_NE(service.takeError().find("не договорив"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();

    // The loudspeaker: heard, or a message that says why not.
    service.setOutputToSpeaker();
    service.speak(testing::cp("Да."));
    ASSERT_TRUE(waitDone(service, 30s));
    const std::string err = service.takeError();
    if (!err.empty()) {
        EXPECT_NE(err.find("звук"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace vocarta
