// The voice's process is started afresh between sentences once its memory has grown past
// the limit, and the speech goes on as if nothing happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/default_dictionary.h"
#include "speech/neural_speaker.h"
#include "support/neural_voice_support.h"

using namespace vocarta;
using namespace vocarta::testing;

namespace {

TEST(NeuralVoiceMemory, AProcessPastTheLimitIsStartedAfreshBetweenSentences) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(voices);
    speech::NeuralSpeaker speaker(
        speech::findNeuralVoice(voices, kTestNeuralVoice), python,
        (std::filesystem::path(settings::dataDir()) / "piper" / "neural_voice.py").string());
    const std::vector<short> first = speaker.speak("One small sentence.");
    ASSERT_FALSE(first.empty());
    const int pid = speaker.processId();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(speaker.processRestarts(), 0);  // far below the limit

    speaker.setProcessMemoryLimit(1);  // any process is past it
    const std::vector<short> more = speaker.speak("The first sentence. And the second one.");
    EXPECT_EQ(speaker.processRestarts(), 2);  // before each sentence
    EXPECT_NE(speaker.processId(), pid);
    // Both sentences are there: longer than the one sentence before, and not cut short.
    EXPECT_GT(more.size(), first.size() * 3 / 2);
}

}  // namespace
