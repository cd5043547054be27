#include "platform/process_runner_posix.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/system_shutdown.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::platform {
namespace {

using testing::readFile;
using testing::TempDir;

// Polls every 5 ms for 2000 rounds, so it gives up after about ten seconds. It then records a
// failure, ends the child so that it does not outlive the test, and returns -1, which no caller
// here expects as an exit code.
int waitFor(PosixProcessRunner& r, int pid) {
    for (int i = 0; i < 2000; ++i) {
        if (auto code = r.poll(pid)) return *code;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "process " << pid << " did not end";
    r.terminate(pid);
    return -1;
}

TEST(PosixProcessRunner, ReportsExitCodesAndKeepsThem) {
    PosixProcessRunner r;
    int ok = r.start({"true"});
    // Both children are started before either is waited for, so each code must be kept under its
    // own pid.
    int three = r.start({"/bin/sh", "-c", "exit 3"});
    EXPECT_EQ(waitFor(r, ok), 0);
    EXPECT_EQ(waitFor(r, three), 3);
    // The system hands over an exit status only once, so the second answer has to come from what
    // the runner remembered.
    EXPECT_EQ(r.poll(three), 3);  // asked again after the end
    EXPECT_TRUE(r.running().empty());
    EXPECT_EQ(r.poll(1), -1);  // not ours
}

// Arguments reach the program exactly, shell characters and all.
TEST(PosixProcessRunner, PassesArgumentsWithoutAShell) {
    TempDir d;
    PosixProcessRunner r;
    // Were a shell to read this argument, the command substitution would create the file whose
    // absence is checked at the end.
    const std::string tricky = "a \"b\" $(touch " + d.file("pwned") + "); `x` 'c' & d";
    // printf repeats its format for each argument left over, so two arguments give two bracketed
    // lines, and an argument split in two would show as an extra line.
    int pid = r.start({"/usr/bin/printf", "[%s]\n", tricky, "второй"}, d.file("log"));
    EXPECT_EQ(waitFor(r, pid), 0);
    EXPECT_EQ(readFile(d.file("log")), "[" + tricky + "]\n[второй]\n");
    EXPECT_FALSE(std::filesystem::exists(d.file("pwned")));
}

TEST(PosixProcessRunner, StderrGoesToTheLogToo) {
    TempDir d;
    PosixProcessRunner r;
    // The exact log text shows that both streams land in one file and that neither overwrites the
    // other.
    int pid = r.start({"/bin/sh", "-c", "echo out; echo err >&2; exit 1"}, d.file("log"));
    EXPECT_EQ(waitFor(r, pid), 1);
    EXPECT_EQ(readFile(d.file("log")), "out\nerr\n");
}

TEST(PosixProcessRunner, MissingProgramIsAClearError) {
    PosixProcessRunner r;
    try {
        r.start({"/nonexistent/vocarta-no-such-encoder"});
        FAIL() << "started a missing program";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Не удалось запустить программу «/nonexistent/vocarta-no-such-encoder»: "
                  "нет такого файла или папки");
    }
    // A bare name, without a slash, has to be refused as well, and so does an empty argument list,
    // which names no program.
    EXPECT_THROW(r.start({"vocarta-no-such-program-on-path"}), Error);
    EXPECT_THROW(r.start({}), Error);
}

TEST(PosixProcessRunner, TerminateEndsARunningChild) {
    PosixProcessRunner r;
    int pid = r.start({"sleep", "30"});
    EXPECT_FALSE(r.poll(pid).has_value());
    auto before = std::chrono::steady_clock::now();
    r.terminate(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(r.poll(pid), 128 + SIGTERM);
    // Signal 0 sends nothing and only asks whether the pid exists. A zombie would still count as
    // existing, so failure here means the child was also waited for.
    EXPECT_NE(::kill(pid, 0), 0);  // reaped, gone
}

// Also ends what a wrapper script started (the whole process group).
TEST(PosixProcessRunner, TerminateEndsAWrapperAndItsChild) {
    TempDir d;
    PosixProcessRunner r;
    // The shell writes down the pid of its background sleep, then waits, so it is still running
    // when terminate is called.
    int pid = r.start({"/bin/sh", "-c", "sleep 30 & echo $! > " + d.file("pid") + "; wait"});
    std::string childPid;
    // The shell writes the file in its own time, so it is read again for up to about two seconds.
    for (int i = 0; i < 400 && childPid.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        childPid = readFile(d.file("pid"));
    }
    ASSERT_FALSE(childPid.empty());
    r.terminate(pid);
    int child = std::stoi(childPid);
    // The sleep is the shell's child, not the runner's, so the runner cannot reap it; its pid may
    // linger briefly after the signal.
    for (int i = 0; i < 400 && ::kill(child, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(::kill(child, 0), 0);
}

TEST(PosixProcessRunner, TerminateKillsAChildThatIgnoresSigterm) {
    PosixProcessRunner r;
    r.setEndGraceSeconds(0.2);
    // An ignored signal stays ignored across exec, so the sleep that replaces the shell under the
    // same pid ignores SIGTERM too.
    int pid = r.start({"/bin/sh", "-c", "trap '' TERM; exec sleep 30"});
    // Gives the shell time to set its trap. A SIGTERM arriving earlier would end it with 143
    // instead of the 137 expected from SIGKILL.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    r.terminate(pid);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(r.poll(pid), 128 + SIGKILL);
    EXPECT_GE(took, std::chrono::milliseconds(200)) << "forced before its grace was over";
}

// Stopping a run ends all its encoders together, and whoever waits keeps being called back
// (the window draws itself meanwhile): those that obey SIGTERM end by it, the others are
// forced once the grace is over, and nothing of either is left.
TEST(PosixProcessRunner, EndProcessesEndsObedientAndStubbornOnesTogetherWhileCallingBack) {
    PosixProcessRunner r;
    r.setEndGraceSeconds(0.2);
    std::vector<int> pids = {r.start({"sleep", "30"}),
                             r.start({"/bin/sh", "-c", "trap '' TERM; exec sleep 30"}),
                             r.start({"sleep", "30"})};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int calls = 0;
    const auto before = std::chrono::steady_clock::now();
    conversion::endProcesses(r, pids, [&] { ++calls; });
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200))
        << "the stubborn one was forced before its grace was over";
    EXPECT_GT(calls, 0);
    EXPECT_EQ(r.poll(pids[0]), 128 + SIGTERM);
    EXPECT_EQ(r.poll(pids[1]), 128 + SIGKILL);
    EXPECT_EQ(r.poll(pids[2]), 128 + SIGTERM);
    EXPECT_TRUE(r.running().empty());
}

// A recorder that must never be asked to start anything.
class RecordingRunner : public conversion::ProcessRunner {
  public:
    // Notes the command and hands out a made-up pid; poll then reports an immediate, successful
    // end.
    int start(const std::vector<std::string>& argv, const std::string&) override {
        started.push_back(argv);
        return 1;
    }
    std::optional<int> poll(int) override { return 0; }
    void terminate(int) override {}
    std::vector<std::vector<std::string>> started;
};

// A program killed outright (no destructor runs) takes its children with it.
TEST(PosixProcessRunner, ChildrenDieWithAKilledParent) {
    // The pipe carries the sleeping child's pid from the forked parent back to the test.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::close(pipefd[0]);
        PosixProcessRunner r;
        int child = r.start({"sleep", "60"});
        [[maybe_unused]] auto n = ::write(pipefd[1], &child, sizeof child);
        // Never returns, so the runner's destructor cannot be what ends the child.
        for (;;) ::pause();
    }
    ::close(pipefd[1]);
    int child = 0;
    ASSERT_EQ(::read(pipefd[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(pipefd[0]);
    // The child must be alive before its parent is killed, or the final check would pass without
    // proving anything.
    ASSERT_EQ(::kill(child, 0), 0);
    ::kill(parent, SIGKILL);
    int status = 0;
    ::waitpid(parent, &status, 0);
    // Gone, or at most a zombie waiting for the system to reap it.
    auto alive = [child] {
        // The stat file starts with the pid, the name in brackets and the state. If the process is
        // gone the file cannot be read, the chain fails and the answer is false.
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        return stat >> pid >> name >> state && state != "Z";
    };
    for (int i = 0; i < 1000 && alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(alive()) << "child " << child << " outlived its parent";
}

// The refusal must name the variable in its reason and leave the runner without a single recorded
// command. The variable stays set for the rest of this test process.
TEST(SystemShutdown, RefusesUnderVocartaNoShutdown) {
    ::setenv("VOCARTA_NO_SHUTDOWN", "1", 1);
    RecordingRunner runner;
    SystemShutdown s(runner);
    std::string why;
    EXPECT_FALSE(s.request(why));
    EXPECT_NE(why.find("VOCARTA_NO_SHUTDOWN"), std::string::npos);
    EXPECT_TRUE(runner.started.empty());
}

}  // namespace
}  // namespace vocarta::platform
