// eSpeak NG carries what it handled last into the next clause it speaks: a text must sound
// the same, sample for sample, whatever the engine spoke or looked up (phonemes(), for the
// dictionary's checks) before it, or a chunk voiced again would not be the chunk voiced the
// first time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "speech/espeak_engine.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"

namespace vocarta {
namespace {

using namespace std::chrono_literals;

// `utf8Text` spoken by `engine` into a WAV file of `dir`: its samples.
std::vector<short> spokenSamples(speech::EspeakEngine& engine, const testing::TempDir& dir,
                                 const std::string& utf8Text) {
    static int count = 0;
    const std::string path = dir.file("priming-" + std::to_string(count++) + ".wav");
    engine.setOutputFile(path);
    engine.speak(testing::cp(utf8Text));
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (engine.pending() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(engine.pending(), 0);
    EXPECT_EQ(engine.takeError(), "");
    return testing::readWav(path).samples;
}

TEST(EspeakRepeatability, ATextSoundsTheSameWhateverCameBefore) {
    // On this thread, as in the speaking worker: each text forked from a process of one
    // thread, in the sanitizer build too.
    speech::EspeakEngine engine(speech::EspeakEngine::Threading::CallingThread);
    engine.initialise();
    engine.selectEngine(1);
    testing::TempDir dir;
    const std::vector<std::string> texts = {
        "Он вернулся домой.",
        "Да.",
        "Кто там?",
        "Ночь, улица, фонарь, аптека",
        "Скажи мне, кудесник, любимец богов, что сбудется в жизни со мною?",
    };
    std::vector<std::vector<short>> first;
    for (const auto& t : texts) first.push_back(spokenSamples(engine, dir, t));
    int differing = 0;
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = 0; b < texts.size(); ++b) {
            if (a == b) continue;
            for (const bool spoken : {true, false}) {
                if (spoken)
                    spokenSamples(engine, dir, texts[b]);
                else
                    ASSERT_FALSE(engine.phonemes(testing::cp(texts[b])).empty());
                const std::vector<short> again = spokenSamples(engine, dir, texts[a]);
                ASSERT_FALSE(again.empty());
                if (again != first[a]) {
                    ++differing;
                    ADD_FAILURE() << "«" << texts[a] << "» after "
                                  << (spoken ? "speaking" : "looking up") << " «" << texts[b]
                                  << "»: " << again.size() << " samples, first " << first[a].size();
                }
            }
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace vocarta
