// Two vocarta-cli processes on one book: while the first voices it, the second is refused
// before it touches anything, whether it shares the first's resume file (the same current
// folder) or only its book folder (another current folder, the same working folder).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "conversion/audio_duration.h"
#include "platform/process_runner_posix.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RunLockProcesses, ASecondRunOfABookIsRefusedWhileTheFirstVoicesIt) {
    const struct Case {
        const char* name;
        bool sameCurrentFolder;
        const char* refusal;
    } cases[] = {
        {"the same resume file", true, "уже идёт работа другого запуска Vocarta"},
        {"the same book folder", false, "уже работает другой запуск Vocarta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string first = d.file("first"), second = d.file("second");
        const std::string work = d.file("work");
        fs::create_directories(first);
        fs::create_directories(second);
        fs::create_directories(work);
        const std::string book = writeFixtureBook(d.file("lib"), "Паром");
        // Encodes only once the test lets it: the first run is busy until then.
        const std::string started = d.file("encoder-started"), go = d.file("go");
        const std::string encoder = d.file("held-encoder");
        writeFile(encoder, "#!/bin/sh\n" + std::string(kTrialToLame) + "touch '" + started +
                               "'\ni=0\nwhile [ ! -e '" + go +
                               "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                               "exec lame \"$@\"\n");
        fs::permissions(encoder, fs::perms::owner_all);

        platform::PosixProcessRunner runner;
        const int pid =
            runner.start({"/bin/sh", "-c",
                          "cd '" + first + "' && exec '" + cliPath() + "' convert '" + book +
                              "' --minutes 1 --workdir '" + work + "' --encoder '" + encoder +
                              "' >'" + d.file("first.out") + "' 2>'" + d.file("first.err") + "'"});
        for (int i = 0; i < 1200 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(fs::exists(started)) << readFile(d.file("first.err"));
        const std::string resume = readFile(first + "/Vocarta.tmp");

        // With lame itself: let through, the second run would not wait for the first.
        std::vector<std::string> argv = {cliPath()};
        if (c.sameCurrentFolder)
            argv.push_back("continue");
        else
            argv.insert(argv.end(), {"convert", book, "--minutes", "1", "--workdir", work});
        const RunResult r = runCommand(argv, c.sameCurrentFolder ? first : second);
        writeFile(go, "");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;

        std::optional<int> code;
        for (int i = 0; i < 6000 && !(code = runner.poll(pid)); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0) << readFile(d.file("first.err"));
        // The refused run changed nothing of the first's.
        EXPECT_EQ(readFile(first + "/Vocarta.tmp").substr(resume.find('\n')),
                  resume.substr(resume.find('\n')));
        EXPECT_FALSE(fs::exists(second + "/Vocarta.tmp"));
        EXPECT_GT(conversion::mp3Seconds(work + "/Паром/0001.mp3"), 0.5);
        int folders = 0;
        for (const auto& e : fs::directory_iterator(work)) folders += e.is_directory();
        EXPECT_EQ(folders, 1) << "one book folder, no second cut beside it";
    }
}

}  // namespace
}  // namespace vocarta::testing
