// The neural voice's own process: ids in, samples out; a missing runtime, a runtime without
// onnxruntime and a damaged model each refused with a Russian message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "speech/neural_voice_process.h"
#include "speech/phoneme_ids.h"
#include "support/neural_voice_support.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta {
namespace {

// Taken from the source tree, so the tests run the script as it stands there and not an installed
// copy.
const std::string kProgram = std::string(VOCARTA_SOURCE_DIR) + "/data/piper/neural_voice.py";

// Gives back the text of the constructor's Error. If the process does start, "(started)" comes
// back instead and matches none of the expected messages, so the caller's check fails and shows
// why.
std::string refusal(const std::string& python, const std::string& model) {
    try {
        speech::NeuralVoiceProcess p(python, kProgram, model);
    } catch (const Error& e) {
        return e.what();
    }
    return "(started)";
}

// Signal 0 delivers nothing and only asks whether the id is taken. A child that has exited but has
// not been waited for still counts as existing, so false means it was reaped as well.
bool processExists(int pid) {
    return ::kill(pid, 0) == 0;
}

TEST(NeuralVoiceProcess, SpeaksIdsAndEndsWithItsOwner) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    VOCARTA_REQUIRE_TEST_VOICE(dir);
    const std::string model = dir + "/" + testing::kTestNeuralVoice + ".onnx";
    const speech::VoiceConfig voice = speech::loadVoiceConfig(model + ".json");
    // "həlˈoʊ wˈɜːld." as the voice's ids.
    const auto ids = speech::phonemeIds(speech::splitPhonemes("həlˈoʊ wˈɜːld.", voice), voice).ids;
    // Declared outside the block because the id is checked again after the owner is destroyed.
    int pid = 0;
    {
        speech::NeuralVoiceProcess p(python, kProgram, model);
        pid = p.pid();
        speech::NeuralScales scales{voice.lengthScale, voice.noiseScale, voice.noiseW, -1};
        const std::vector<short> once = p.speak(ids, scales);
        // About a second of speech at 22.05 kHz, and not silence.
        EXPECT_GT(once.size(), 22050u * 4 / 10);
        // The bounds are wide: more than 8820 samples (0.4 s) and fewer than 66150 (3 s).
        EXPECT_LT(once.size(), 22050u * 3);
        int peak = 0;
        for (short s : once) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 1000);
        // Twice the length scale must give clearly longer sound, but only one and a half times is
        // asked for: 20000 samples at first would need more than 30000 now.
        scales.length = 2 * voice.lengthScale;
        const std::vector<short> slow = p.speak(ids, scales);
        EXPECT_GT(slow.size(), once.size() * 3 / 2);
        // No ids give no samples, and the request must leave the process running, as the next line
        // checks.
        EXPECT_TRUE(p.speak({}, scales).empty());
        EXPECT_TRUE(processExists(pid));
    }
    // There is no waiting here: the process has to be gone by the time the destructor returns.
    EXPECT_FALSE(processExists(pid));
}

// The model is junk in all three cases, yet each message is about the runtime, so the runtime has
// to be judged before the model.
TEST(NeuralVoiceProcess, RefusesAMissingRuntimeOrOneWithoutOnnxruntime) {
    testing::TempDir dir;
    const std::string model = dir.file("voice.onnx");
    testing::writeFile(model, "not a model");
    EXPECT_EQ(refusal("", model), speech::missingNeuralRuntimeMessage());
    EXPECT_NE(speech::missingNeuralRuntimeMessage().find("scripts/install-deps.sh"),
              std::string::npos);
    const std::string gone = refusal(dir.file("нет/python3"), model);
    EXPECT_NE(gone.find("Среда нейронных голосов «" + dir.file("нет/python3") + "» не найдена"),
              std::string::npos)
        << gone;

    // A Python that sees no installed packages at all.
    struct stat st {};
    // A skip here leaves the checks above in force, as they need no Python.
    if (::stat("/usr/bin/python3", &st) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string bare = dir.file("bare-python");
    // -I cuts Python off from the user's environment and packages, and -S from site-packages. exec
    // replaces the shell, so Python keeps the id of the process that was started, and "$@" hands
    // on the arguments unchanged. The script must be made executable before it can be run.
    testing::writeFile(bare, "#!/bin/sh\nexec /usr/bin/python3 -I -S \"$@\"\n");
    ::chmod(bare.c_str(), 0755);
    const std::string lacking = refusal(bare, model);
    EXPECT_NE(lacking.find("нет onnxruntime или numpy"), std::string::npos) << lacking;
}

TEST(NeuralVoiceProcess, RefusesADamagedModel) {
    VOCARTA_REQUIRE_NEURAL_RUNTIME(python);
    testing::TempDir dir;
    const std::string model = dir.file("voice.onnx");
    // One byte repeated 4096 times: nothing in it resembles a model, and the message must name the
    // file's path.
    testing::writeFile(model, std::string(4096, '\x07'));
    const std::string said = refusal(python, model);
    EXPECT_NE(said.find("Модель нейронного голоса «" + model + "» повреждена"), std::string::npos)
        << said;
    // Cut off halfway: the first megabyte of a real one.
    std::string why;
    const std::string voices = testing::testNeuralVoiceDir(why);
    if (voices.empty()) GTEST_SKIP() << why;
    // Writes over the same file with the first 1048576 bytes of a real model. It begins as a good
    // one does, so a look at the opening bytes would not be enough to refuse it.
    testing::writeFile(
        model,
        testing::readFile(voices + "/" + testing::kTestNeuralVoice + ".onnx").substr(0, 1 << 20));
    const std::string cut = refusal(python, model);
    EXPECT_NE(cut.find("повреждена"), std::string::npos) << cut;
}

// Checks the order of search: the named variable comes first, and the runtime under the user's
// data directory is found once that variable is unset. The checks are EXPECT, not ASSERT, so a
// failure still reaches the lines that restore the environment for later tests.
TEST(NeuralVoiceProcess, FindsTheRuntimeNamedOrInstalled) {
    testing::TempDir home;
    const char* old = std::getenv("VOCARTA_NEURAL_PYTHON");
    // Copied into a string at once, because setenv may invalidate the pointer getenv gave.
    const std::string kept = old ? old : "";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string keptData = oldData ? oldData : "";
    setenv("VOCARTA_NEURAL_PYTHON", "/some/python", 1);
    EXPECT_EQ(speech::findNeuralPython(), "/some/python");
    setenv("VOCARTA_NEURAL_PYTHON", "sh", 1);  // a name is looked up on PATH
    // Compares only the ending, since the directory that holds sh differs between systems.
    EXPECT_EQ(speech::findNeuralPython().substr(speech::findNeuralPython().size() - 3), "/sh");
    unsetenv("VOCARTA_NEURAL_PYTHON");
    const std::string user = home.path().string() + "/vocarta/runtime/bin/python3";
    std::filesystem::create_directories(home.path().string() + "/vocarta/runtime/bin");
    testing::writeFile(user, "#!/bin/sh\n");
    ::chmod(user.c_str(), 0755);
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    EXPECT_EQ(speech::findNeuralPython(), user);
    // An unset variable was saved as an empty string, so empty means unset it again.
    if (kept.empty())
        unsetenv("VOCARTA_NEURAL_PYTHON");
    else
        setenv("VOCARTA_NEURAL_PYTHON", kept.c_str(), 1);
    if (keptData.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", keptData.c_str(), 1);
}

}  // namespace
}  // namespace vocarta
