// Options the encoder refuses are found before the book is voiced: convert, continue and
// batch encode a short silence with the run's encoder first and refuse the run with its
// last message, leaving the book and the resume file as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// The names in a folder, sorted; none for a folder that is not there.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> v;
    if (!fs::is_directory(folder)) return v;
    for (auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

class EncoderTrial : public ::testing::Test {
  protected:
    EncoderTrial() { writeCp1251Lines(d.file("Кот.txt"), {"Жил-был кот."}); }
    // Notes each run in <path>.ran, then hands everything to lame.
    std::string countingLame() {
        const std::string path = d.file("counting-lame.sh");
        writeFile(path, "#!/bin/sh\necho ran >> '" + path + ".ran'\nexec lame \"$@\"\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    int runs(const std::string& encoder) {
        const std::string text = fs::exists(encoder + ".ran") ? readFile(encoder + ".ran") : "";
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    RunResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), cliPath());
        return runCommand(args, d.str());
    }
    TempDir d;
};

TEST_F(EncoderTrial, RefusedOptionsStopEveryVoicingCommandBeforeSpeech) {
    const std::string enc = countingLame();
    const std::vector<std::string> bad = {"--encoder", enc, "--encoder-options",
                                          " --no-such-option "};
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"convert", {"convert", "Кот.txt", "--no-dict"}},
        {"continue", {"continue"}},
        {"batch", {"batch", "Кот.txt", "--no-dict"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "continue") {
            ASSERT_EQ(cli({"prepare", "Кот.txt", "--no-dict"}).exitCode, 0);
        }
        const auto before =
            fs::exists(d.file("Кот")) ? entriesOf(d.file("Кот")) : std::vector<std::string>{};
        const std::string resumeBefore =
            fs::exists(d.file("Vocarta.tmp")) ? readFile(d.file("Vocarta.tmp")) : "";
        fs::remove(enc + ".ran");

        std::vector<std::string> args = c.args;
        args.insert(args.end(), bad.begin(), bad.end());
        RunResult r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("Озвучка не начата"), std::string::npos) << r.err;
        // The options as given, their blanks shown by the quotes.
        EXPECT_NE(r.err.find("«\" --no-such-option \"»"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("unrecognized option --no-such-option"), std::string::npos) << r.err;
        // One short encode, and nothing spoken, prepared or recorded.
        EXPECT_EQ(runs(enc), 1) << r.err;
        const auto after =
            fs::exists(d.file("Кот")) ? entriesOf(d.file("Кот")) : std::vector<std::string>{};
        EXPECT_EQ(after, before);
        EXPECT_EQ(fs::exists(d.file("Vocarta.tmp")) ? readFile(d.file("Vocarta.tmp")) : "",
                  resumeBefore);
        EXPECT_FALSE(fs::exists(d.file("Vocarta.batch"))) << "no batch is begun";
        fs::remove_all(d.file("Кот"));
        fs::remove(d.file("Vocarta.tmp"));
    }
}

TEST_F(EncoderTrial, GoodOptionsCostOneShortEncodeAndTheBookIsVoiced) {
    const std::string enc = countingLame();
    RunResult r = cli({"convert", "Кот.txt", "--no-dict", "--encoder", enc, "--jobs", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto names = entriesOf(d.file("Кот"));
    const int chunks =
        static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
            return fs::path(n).extension() == ".mp3";
        }));
    EXPECT_EQ(runs(enc), chunks + 1);
    EXPECT_GE(chunks, 1);
}

// Ctrl-C while the trial's encoder runs: the encoder ends with the run, which says it stopped.
TEST_F(EncoderTrial, CtrlCDuringTheTrialEndsItsEncoder) {
    const std::string pids = d.file("pids");
    const std::string enc = d.file("slow.sh");
    writeFile(enc, "#!/bin/sh\necho $$ >> '" + pids + "'\nsleep 30\nexec lame \"$@\"\n");
    ::chmod(enc.c_str(), 0755);
    platform::PosixProcessRunner runner;
    const int pid = runner.start({"/bin/sh", "-c",
                                  "cd '" + d.str() + "' && exec '" + cliPath() +
                                      "' convert Кот.txt --no-dict --encoder '" + enc + "'"},
                                 d.file("log"));
    for (int i = 0; i < 2000 && readFile(pids).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(readFile(pids).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGINT);
    std::optional<int> code;
    for (int i = 0; i < 3000 && !(code = runner.poll(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 130) << readFile(d.file("log"));
    std::ifstream in(pids);
    int encoder = 0;
    in >> encoder;
    EXPECT_NE(::kill(encoder, 0), 0) << "encoder " << encoder << " still runs";
    EXPECT_FALSE(fs::exists(d.file("Кот")));
}

}  // namespace
}  // namespace vocarta::testing
