// A chunk's sound does not depend on what the process speaking it did before: the first
// chunk of a fresh speaking worker, the same chunk after another one, and the same text
// spoken by the program's own engine after it looked up the phonemes of another text (as
// the dictionary's checks do) are the same samples. eSpeak NG keeps state from one synthesis
// to the next; every text is spoken in a child forked from a state that has spoken nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "speech/espeak_engine.h"
#include "speech/worker_speech_pool.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

using namespace std::chrono_literals;

const char* const kFirst = "Скажи мне, кудесник, любимец богов, что сбудется в жизни со мною?";
const char* const kOther = "Ночь, улица, фонарь, аптека. Бессмысленный и тусклый свет.";

std::vector<short> spokenByWorker(conversion::SpeechPool& pool, const TempDir& d, int chunk,
                                  const char* text) {
    const std::string base = d.file(std::to_string(chunk));
    writeFile(base + ".txt", cp(text) + "\r\n");
    EXPECT_TRUE(pool.submit(chunk, base + ".txt", base + ".wav"));
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
        for (const conversion::SpeechReply& r : pool.poll()) {
            EXPECT_TRUE(r.ok) << r.message;
            return readWav(base + ".wav").samples;
        }
        std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "no reply for chunk " << chunk;
    return {};
}

TEST(EspeakRepeatabilityAcrossProcesses, AChunkSoundsTheSameWhateverItsProcessDidBefore) {
    TempDir d;
    std::vector<short> fresh, again;
    {
        speech::WorkerSpeechPool pool(cliPath());
        conversion::SpeakerSettings s;
        s.set.push_back("normalise 0");
        pool.open(1, s);
        fresh = spokenByWorker(pool, d, 1, kFirst);
        spokenByWorker(pool, d, 2, kOther);
        again = spokenByWorker(pool, d, 3, kFirst);
    }
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(again == fresh) << "after another chunk: " << again.size() << " samples, first "
                                << fresh.size();

    speech::EspeakEngine engine(speech::EspeakEngine::Threading::CallingThread);
    engine.initialise();
    engine.selectEngine(1);
    ASSERT_FALSE(engine.phonemes(cp(kOther)).empty());
    engine.setOutputFile(d.file("own.wav"));
    engine.speak(cp(kFirst));
    engine.waitUntilDone();
    EXPECT_EQ(engine.takeError(), "");
    const std::vector<short> own = readWav(d.file("own.wav")).samples;
    EXPECT_TRUE(own == fresh) << "the program's engine after a look-up: " << own.size()
                              << " samples, the worker's " << fresh.size();
}

}  // namespace
}  // namespace vocarta::testing
