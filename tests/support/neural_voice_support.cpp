/*
 * Finds what the neural voice tests need: a Python that can run the model, and a test voice that
 * is downloaded once and then kept in a cache folder. Both lookups return an empty string on
 * failure and put the reason into `why`, leaving the caller to decide what to do. The Python path
 * travels through an environment variable set during static initialisation, so programs started by
 * the tests inherit it too. The download is guarded by a file lock, since several test processes
 * may ask for the voice at once.
 */
#include "support/neural_voice_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace vocarta::testing {
namespace {

// The runtime the build found (see tests/CMakeLists.txt), for the tests and the programs
// they start, unless the one running the tests names another.
const bool kRuntimeSet = [] {
    const std::string found = VOCARTA_TEST_NEURAL_PYTHON;
    // The final 0 forbids overwriting, so a value already in the environment wins over the one
    // found by the build.
    if (!found.empty()) setenv("VOCARTA_NEURAL_PYTHON", found.c_str(), 0);
    return true;
}();

// File names are appended directly, so the trailing slash is needed, and kTestNeuralVoice must
// name the voice stored in this folder.
const char* const kVoiceBase =
    "https://huggingface.co/rhasspy/piper-voices/resolve/main/en/en_US/ljspeech/medium/";

// The size floors reject stubs and cut-off files: over 1,000,000 bytes for the model and over 100
// for the settings. It is a plausibility test, not a checksum.
bool usable(const fs::path& model, const fs::path& json) {
    std::error_code ec;
    return fs::is_regular_file(model, ec) && fs::file_size(model, ec) > 1000000 &&
           fs::is_regular_file(json, ec) && fs::file_size(json, ec) > 100;
}

}  // namespace

bool neuralRuntimeRequired() {
    (void)kRuntimeSet;
    return corpusRequired();
}

std::string neuralRuntime(std::string& why) {
    (void)kRuntimeSet;
    const char* env = std::getenv("VOCARTA_NEURAL_PYTHON");
    const std::string python = env ? env : "";
    if (python.empty()) {
        why =
            "the neural voice runtime was not found when the build was configured "
            "(scripts/install-deps.sh makes it; VOCARTA_NEURAL_PYTHON names another)";
        return {};
    }
    // Importing is tried in a separate process, because a Python that exists may still lack the
    // packages.
    const RunResult r = runCommand({python, "-c", "import numpy, onnxruntime"});
    if (r.exitCode != 0) {
        why = "the neural voice runtime " + python + " cannot import onnxruntime: " + r.err;
        return {};
    }
    return python;
}

std::string testNeuralVoiceDir(std::string& why) {
    const fs::path dir = fs::path(VOCARTA_TEST_CACHE_DIR) / "voices";
    const std::string name = kTestNeuralVoice;
    const fs::path model = dir / (name + ".onnx"), json = dir / (name + ".onnx.json");
    // The common case returns here without touching the lock.
    if (usable(model, json)) return dir.string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // O_CLOEXEC keeps the descriptor out of curl, which could otherwise hold the lock after this
    // process closed it.
    const int lock = ::open((dir / ".download.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) ::close(lock);
        why = "cannot lock " + (dir / ".download.lock").string();
        return {};
    }
    std::string result;
    // Checked again under the lock: another process may have finished the download while this one
    // waited.
    if (usable(model, json)) {
        result = dir.string();
    } else {
        bool ok = true;
        for (const fs::path& file : {json, model}) {
            // curl writes to a .part name and the rename follows only on success, so an
            // interrupted transfer never appears under the final name.
            const fs::path part = file.string() + ".part";
            const RunResult r =
                runCommand({"curl", "-fsSL", "--retry", "2", "--connect-timeout", "20", "-o",
                            part.string(), kVoiceBase + file.filename().string()});
            if (r.exitCode != 0) {
                why = "the test voice " + name + " could not be downloaded (" + kVoiceBase +
                      "): " + (r.err.empty() ? "curl exit " + std::to_string(r.exitCode) : r.err);
                fs::remove(part, ec);
                ok = false;
                break;
            }
            fs::rename(part, file, ec);
        }
        // The rename's error code is not examined on its own; a file that failed to arrive is
        // caught by this check.
        if (ok && usable(model, json))
            result = dir.string();
        else if (ok)
            why = "the downloaded test voice in " + dir.string() + " is incomplete";
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

}  // namespace vocarta::testing
