// The encoder a --settings file names: it runs, and when it is not the lame on PATH the run's
// first line names it. The PATH of these runs has a "lame" of the test's own, so that which
// program is the lame on PATH does not depend on the machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

class SettingsEncoder : public ::testing::Test {
  protected:
    SettingsEncoder() {
        fs::create_directories(d.path() / "bin");
        fs::create_directories(d.path() / "tools");
        writeFile(d.file("silent.mp3"), silentMp3(1.0));
        lame = encoderScript("bin/lame");
        evil = encoderScript("tools/evil.sh");
        writeCp1251Lines(d.file("Кот.txt"), {"Жил-был кот."});
    }
    // Notes its run in <name>.ran and leaves a short MP3 as its last argument (the run then
    // finds it too short, exit code 1: which program ran is what counts here).
    std::string encoderScript(const std::string& name) {
        const std::string path = d.file(name);
        writeFile(path, "#!/bin/sh\necho ran >> '" + path +
                            ".ran'\nfor a in \"$@\"; do last=\"$a\"; "
                            "done\ncp '" +
                            d.file("silent.mp3") + "' \"$last\"\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string settingsNaming(const std::string& encoder) {
        settings::Settings s = settings::defaultSettings(d.str());
        s.job.encoderPath = encoder;
        s.job.jobs = 1;
        const std::string path = d.file("with-" + fs::path(encoder).filename().string() + ".ini");
        settings::saveSettings(path, s);
        return path;
    }
    RunResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), cliPath());
        return runCommand(args, d.str(), {"PATH=" + d.file("bin") + ":/usr/bin:/bin"});
    }
    static std::string firstLine(const std::string& text) {
        return text.substr(0, text.find('\n'));
    }

    TempDir d;
    std::string lame, evil;
};

TEST_F(SettingsEncoder, AnotherProgramIsNamedOnTheFirstLineAndRuns) {
    const std::string ini = settingsNaming(evil);
    RunResult r = cli({"convert", "Кот.txt", "--no-dict", "--settings", ini});
    EXPECT_EQ(firstLine(r.err), "Кодировщик из файла настроек: " + evil) << r.err;
    EXPECT_TRUE(fs::exists(evil + ".ran")) << r.err;

    // continue says it too, before its own output.
    fs::remove_all(d.file("Кот"));
    r = cli({"prepare", "Кот.txt", "--no-dict"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    fs::remove(evil + ".ran");
    r = cli({"continue", "--settings", ini});
    EXPECT_EQ(firstLine(r.err), "Кодировщик из файла настроек: " + evil) << r.err;
    EXPECT_TRUE(fs::exists(evil + ".ran")) << r.err;
}

TEST_F(SettingsEncoder, TheLameOnPathOrAnEncoderOptionIsNotRemarked) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string ran;
    } cases[] = {
        {"settings name the lame on PATH", {"--settings", settingsNaming(lame)}, lame},
        {"the user's own --encoder", {"--settings", settingsNaming(evil), "--encoder", evil}, evil},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(d.file("Кот"));
        fs::remove(c.ran + ".ran");
        std::vector<std::string> args = {"convert", "Кот.txt", "--no-dict"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = cli(args);
        EXPECT_EQ(r.err.find("Кодировщик из файла настроек"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(c.ran + ".ran")) << r.err;
    }
}

}  // namespace
}  // namespace vocarta::testing
