#pragma once
// What the tests of the neural voices need: the runtime (a Python with onnxruntime, made by
// scripts/install-deps.sh) and one small voice, downloaded once into the build's test cache.
#include <string>

namespace vocarta::testing {

// The voice the tests speak with: English, the only one of its family the model cache
// answers for; its phonemes come from eSpeak's "en" voice.
inline constexpr const char* kTestNeuralVoice = "en_US-ljspeech-medium";

// The folder holding kTestNeuralVoice's .onnx and .onnx.json (downloading them the first
// time, under a lock, complete files only), or empty with the reason in `why`.
std::string testNeuralVoiceDir(std::string& why);

// The runtime's Python as the tests use it (VOCARTA_NEURAL_PYTHON, which the test support
// sets to the one the build found), or empty with the reason in `why`.
std::string neuralRuntime(std::string& why);

// True under CI=true: the runtime is made by `make deps` there, so its lack is a failure.
bool neuralRuntimeRequired();

}  // namespace vocarta::testing

// Skips the test, saying why, when the runtime is missing; fails instead under CI.
#define VOCARTA_REQUIRE_NEURAL_RUNTIME(python)                               \
    std::string python;                                                      \
    do {                                                                     \
        std::string why_;                                                    \
        python = ::vocarta::testing::neuralRuntime(why_);                    \
        if (python.empty()) {                                                \
            if (::vocarta::testing::neuralRuntimeRequired()) FAIL() << why_; \
            GTEST_SKIP() << why_;                                            \
        }                                                                    \
    } while (0)

// Skips the test when the voice cannot be had (no network and no copy in the cache).
#define VOCARTA_REQUIRE_TEST_VOICE(dir)                     \
    std::string dir;                                        \
    do {                                                    \
        std::string why_;                                   \
        dir = ::vocarta::testing::testNeuralVoiceDir(why_); \
        if (dir.empty()) GTEST_SKIP() << why_;              \
    } while (0)
