// The demo's closing lines about the Russian neural voice: an installed one is named with the
// command line that uses it; without one (an English voice does not count) one line says how
// to download it. Nothing is downloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

void installFakeVoice(const std::string& dir, const std::string& name) {
    fs::create_directories(dir);
    writeFile(dir + "/" + name + ".onnx", "\x08" + std::string(2000, 'a'));
    writeFile(dir + "/" + name + ".onnx.json",
              readFile(fixture("piper/ru_RU-test-medium.onnx.json")));
}

TEST(DemoNeuralVoice, NamesTheInstalledRussianVoiceOrTellsHowToGetOne) {
    const std::string script = std::string(VOCARTA_SOURCE_DIR) + "/scripts/demo-neural-voice.sh";
    const std::string download =
        "Русского нейросетевого голоса нет; скачать его: vocarta-cli voices --download "
        "ru_RU-irina-medium\n";
    struct Case {
        const char* what;
        std::vector<std::string> installed;
        std::string says;
    } cases[] = {
        {"no voices folder", {}, download},
        {"an English voice only", {"en_US-test-medium"}, download},
        {"a Russian voice beside it",
         {"en_US-test-medium", "ru_RU-test-medium"},
         "Установлен русский нейросетевой голос ru_RU-test-medium; книга этим голосом:\n  " +
             cliPath() + " convert BOOK.txt --voice piper:ru_RU-test-medium\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        for (const std::string& name : c.installed)
            installFakeVoice(data.file("vocarta/voices"), name);
        const RunResult r = runCommand({"bash", script, cliPath(), "BOOK.txt"}, {},
                                       {"XDG_DATA_HOME=" + data.str()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.says);
        if (c.installed.empty()) {
            EXPECT_FALSE(fs::exists(data.file("vocarta")));
        }
    }
}

}  // namespace
}  // namespace vocarta::testing
