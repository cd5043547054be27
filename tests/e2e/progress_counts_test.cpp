// What convert and batch tell while they run: a chunk counts as done only once its MP3 is
// accepted, and a stopped batch says once how to go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// An encoder that takes its time before the real lame runs: the speech is far ahead of it.
std::string writeSlowEncoder(const std::string& dir, const std::string& extra = {}) {
    const std::string path = dir + "/slow-lame.sh";
    writeFile(path, "#!/bin/sh\n" + extra + "sleep 0.6\nexec lame \"$@\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(ProgressCounts, ReachesAllChunksOnlyWithTheLastAcceptedMp3) {
    TempDir d;
    const std::string book = writeFixtureBook(d.str(), "Книга", 1);
    const std::string enc = writeSlowEncoder(d.str());
    // Every progress line is prefixed with the number of chunk texts still in the book
    // folder as it is read: a chunk's text goes once its MP3 is accepted.
    const std::string command =
        "'" + cliPath() + "' convert '" + book +
        "' --minutes 1 --speed 135,135,135 --jobs 2 --no-dict --encoder '" + enc +
        "' 2>&1 | while IFS= read -r l; do n=$(ls Книга 2>/dev/null | grep -c "
        "'^[0-9][0-9][0-9][0-9]\\.txt$'); printf '%s|%s\\n' \"$n\" \"$l\"; done";
    RunResult r = runCommand({"/bin/sh", "-c", command}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::regex progress(R"(^(\d+)\|Готово (\d+) из (\d+)  (\d+)%)");
    std::istringstream lines(r.out);
    int seen = 0, total = 0, lastDone = 0;
    bool full = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, progress)) continue;
        ++seen;
        const int textsLeft = std::stoi(m[1]), done = std::stoi(m[2]);
        total = std::stoi(m[3]);
        EXPECT_LE(textsLeft, total - done) << "counted before its MP3 was accepted: " << line;
        EXPECT_GT(done, lastDone) << line;
        lastDone = done;
        full = full || m[4] == "100";
        EXPECT_EQ(m[4] == "100", done == total) << line;
    }
    ASSERT_GE(total, 2) << r.out;
    EXPECT_EQ(seen, total) << "one line per chunk that ended:\n" << r.out;
    EXPECT_TRUE(full) << r.out;
    EXPECT_TRUE(fs::exists(d.file("Книга/" + std::string("0001.mp3"))));
}

TEST(ProgressCounts, StoppedBatchTellsOneWayToGoOn) {
    TempDir d;
    writeFixtureBook(d.file("lib"), "Первая", 1);
    writeFile(d.file("list.txt"), "lib/Первая.txt\n");
    // The second chunk's encoder never ends: the batch is surely in the middle of its book.
    const std::string enc =
        writeSlowEncoder(d.str(), "case \"$*\" in *0002.*) touch '" + d.file("hanging") +
                                      "'; exec sleep 600;; esac\n");
    platform::PosixProcessRunner runner;
    const int pid =
        runner.start({"/bin/sh", "-c",
                      "cd '" + d.str() + "' && exec '" + cliPath() +
                          "' batch --from-list list.txt --minutes 1 --speed 135,135,135 "
                          "--jobs 2 --no-dict --encoder '" +
                          enc + "' >out.txt 2>err.txt"});
    for (int i = 0; i < 36000 && !fs::exists(d.file("hanging")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(d.file("hanging")));
    ::kill(pid, SIGINT);
    std::optional<int> code;
    for (int i = 0; i < 2000 && !(code = runner.poll(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 130);
    const std::string err = readFile(d.file("err.txt"));
    std::size_t hints = 0;
    for (std::size_t at = 0; (at = err.find("Продолжить", at)) != std::string::npos; ++at) ++hints;
    EXPECT_EQ(hints, 1u) << err;
    EXPECT_NE(err.find("Продолжить: vocarta-cli batch --continue"), std::string::npos) << err;
    EXPECT_NE(err.find("Остановлено. Место записано в Vocarta.tmp"), std::string::npos) << err;
}

}  // namespace
}  // namespace vocarta::testing
