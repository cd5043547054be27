// Watching a running encoder: it is said once to run unusually long, and past the timeout
// (whole seconds or milliseconds) it is ended and its chunk failed, naming the limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "conversion/voicing.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"

namespace vocarta::conversion {
namespace {

using namespace std::chrono_literals;

// An encoder that never ends by itself; asking it to end ends it.
class StubbornEncoderRunner : public ProcessRunner {
  public:
    int start(const std::vector<std::string>&, const std::string&) override { return 42; }
    std::optional<int> poll(int) override { return ended ? std::optional<int>(143) : std::nullopt; }
    void terminate(int) override { ended = true; }
    bool ended = false;
};

TEST(EncoderWatch, SaysOnceItRunsLongAndEndsItPastTheTimeout) {
    const struct Case {
        const char* name;
        std::int64_t timeoutMs;
        std::chrono::milliseconds ran;
        bool told, ended;
        const char* limit;  // as the failure names it
    } cases[] = {
        {"short of the warning", 10000, 1s, false, false, ""},
        {"past the warning, short of the timeout", 10000, 5s, true, false, ""},
        {"no timeout at all", 0, 10min, true, false, ""},
        {"past a timeout in seconds", 8000, 9s, false, true, "за 8 с "},
        {"past a timeout in milliseconds", 700, 800ms, false, true, "за 700 мс "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeSpeechEngine engine;
        StubbornEncoderRunner runner;
        testing::RecordingObserver observer;
        std::atomic<bool> stop{false};
        Voicing voicing(engine, runner, &observer, stop);
        RunningEncoder e;
        e.chunk = 3;
        e.pid = 42;
        e.line = "lame 0003.wav 0003.mp3";
        e.audioSeconds = 2;  // unusually long from 3 s on
        e.started = std::chrono::steady_clock::now() - c.ran;
        JobParameters p;
        p.encoderTimeoutMs = c.timeoutMs;

        auto outcome = voicing.watchEncoder(e, p);
        EXPECT_EQ(outcome.has_value(), c.ended);
        EXPECT_EQ(runner.ended, c.ended);
        if (outcome) {
            EXPECT_EQ(outcome->kind, ChunkOutcome::Kind::Failed);
            EXPECT_NE(outcome->message.find(std::string("не закончил работу ") + c.limit +
                                            "и остановлен"),
                      std::string::npos)
                << outcome->message;
        }
        // Once said, never again.
        if (!c.ended) voicing.watchEncoder(e, p);
        std::size_t told = 0;
        for (const auto& w : observer.warnings)
            told += w.find("Кодировщик фрагмента 0003 работает необычно долго") == 0;
        EXPECT_EQ(told, c.told ? 1u : 0u);
    }
}

}  // namespace
}  // namespace vocarta::conversion
