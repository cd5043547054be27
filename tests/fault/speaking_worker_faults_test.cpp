// Speaking workers that go wrong or end: a worker stopped (SIGSTOP) in the middle of a
// chunk is told about, then ended at its deadline, its chunk failed and redone by continue;
// and no worker, stopped or finished, leaves its private eSpeak data folder behind, while
// the folders of owners that died earlier go at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "conversion/chunk_loop.h"
#include "conversion/encoder_command.h"
#include "conversion/resume_file.h"
#include "conversion/speech_watch.h"
#include "platform/process_runner_posix.h"
#include "speech/worker_speech_pool.h"
#include "support/child_processes.h"
#include "support/chunk_book.h"
#include "support/fake_speech_engine.h"
#include "support/signalling_pool.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using conversion::chunkName;

// Sets an environment variable for one scope.
class EnvFor {
  public:
    EnvFor(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    EnvFor(const EnvFor&) = delete;
    EnvFor& operator=(const EnvFor&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Gone, or a zombie nobody has collected yet.
bool workerGone(int pid) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat[close + 2] == 'Z') return true;
        ::usleep(10000);
    }
    return false;
}

// The eSpeak data folders in `tmp` (whose owner's pid is `pid` when given).
std::vector<std::string> espeakFolders(const std::string& tmp, int pid = 0) {
    std::vector<std::string> v;
    const std::string prefix = "vocarta-espeak-" + (pid ? std::to_string(pid) + "-" : "");
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            v.push_back(e.path().filename().string());
    return v;
}

// A process id that was just used and is free now.
int deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return static_cast<int>(pid);
}

// The real workers; the one handed chunk `victim` is stopped (SIGSTOP) at once.
TEST(SpeakingWorkerFaults, AStoppedWorkerFailsItsChunkAtTheDeadlineAndContinueRedoesIt) {
    try {
        conversion::resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    ChunkBook b(5);
    EnvFor tmp("TMPDIR", b.tmp);
    // Short, yet far longer than a worker takes to start and speak a chunk (the sanitizer
    // build is many times slower).
    const int deadlineSeconds = kSpeaksFromOneState ? 5 : 15;
    EnvFor deadline("VOCARTA_SPEECH_DEADLINE_MS", std::to_string(deadlineSeconds * 1000));
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    RecordingObserver observer;
    SignallingPool pool(SIGSTOP, cliPath());
    pool.victim = 2;
    conversion::ChunkLoop loop(engine, runner, &observer, nullptr);
    conversion::JobParameters p;
    p.jobs = 2;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    loop.setSpeechPool(&pool);
    // Without a deadline the run would wait for the stopped worker for ever: the test
    // stops it instead, and fails.
    const auto started = std::chrono::steady_clock::now();
    observer.onPump = [&] {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(120))
            loop.requestStop();
    };
    auto r = loop.run();
    ASSERT_NE(pool.signalled, 0);
    ASSERT_FALSE(r.stopped) << "the run hung on the stopped worker";
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].chunk, 2);
    EXPECT_NE(r.failed[0].message.find("процесс озвучки не закончил фрагмент за " +
                                       std::to_string(deadlineSeconds) + " с"),
              std::string::npos)
        << r.failed[0].message;
    EXPECT_NE(r.failed[0].message.find("текст фрагмента сохранён"), std::string::npos)
        << r.failed[0].message;
    int slow = 0;
    for (const std::string& w : observer.warnings)
        if (w.find("Фрагмент 0002 озвучивается необычно долго") != std::string::npos) ++slow;
    EXPECT_EQ(slow, 1) << "told once, before the deadline";
    EXPECT_TRUE(workerGone(pool.signalled)) << "the stopped worker was not ended";
    EXPECT_TRUE(espeakFolders(b.tmp, pool.signalled).empty()) << "its eSpeak data folder stayed";
    for (int k : {1, 3, 4, 5}) EXPECT_TRUE(b.has(k, "mp3")) << k;
    EXPECT_TRUE(b.has(2, "txt"));
    EXPECT_FALSE(b.has(2, "mp3"));
    EXPECT_EQ(conversion::readResumeFile(b.resume).start, 2);

    // Continue: the chunk is spoken by a fresh worker.
    pool.victim = 0;
    auto again = loop.run();
    EXPECT_FALSE(again.stopped);
    EXPECT_TRUE(again.failed.empty());
    EXPECT_TRUE(b.has(2, "mp3"));
    for (const auto& e : fs::directory_iterator(b.folder))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    EXPECT_TRUE(espeakFolders(b.tmp).empty());
}

// With one job the program's own engine speaks: a speech that never ends (the engine's
// speaking process hung) is told about, then stopped at the deadline, and every chunk
// fails alone; a run after it speaks them all.
TEST(SpeakingWorkerFaults, TheProgramsOwnEngineIsStoppedAtTheDeadline) {
    try {
        conversion::resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    ChunkBook b(2);
    EnvFor deadline("VOCARTA_SPEECH_DEADLINE_MS", "400");
    FakeSpeechEngine engine;
    engine.pollsPerText = 1 << 30;  // never done until stopped
    platform::PosixProcessRunner runner;
    RecordingObserver observer;
    conversion::ChunkLoop loop(engine, runner, &observer, nullptr);
    conversion::JobParameters p;
    p.jobs = 1;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    const auto started = std::chrono::steady_clock::now();
    observer.onPump = [&] {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60))
            loop.requestStop();
    };
    auto r = loop.run();
    ASSERT_FALSE(r.stopped) << "the run hung on the engine";
    ASSERT_EQ(r.failed.size(), 2u);
    for (const auto& f : r.failed)
        EXPECT_EQ(f.message, "синтезатор речи не закончил фрагмент за 1 с и остановлен") << f.chunk;
    EXPECT_EQ(engine.stops, 2);
    int slow = 0;
    for (const std::string& w : observer.warnings)
        slow += w.find("озвучивается необычно долго") != std::string::npos;
    EXPECT_EQ(slow, 2);
    for (int k : {1, 2}) EXPECT_TRUE(b.has(k, "txt") && !b.has(k, "mp3")) << k;
    EXPECT_EQ(conversion::readResumeFile(b.resume).start, 1);

    engine.pollsPerText = 3;
    auto again = loop.run();
    EXPECT_TRUE(again.failed.empty());
    for (int k : {1, 2}) EXPECT_TRUE(b.has(k, "mp3")) << k;
}

// The children of `parent` that are the program itself (forks, not encoders).
std::vector<int> forksOf(int parent, const std::string& exe) {
    std::vector<int> v;
    for (int pid : vocarta::testing::childProcessesOf(parent)) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() == exe)
            v.push_back(pid);
    }
    return v;
}

// The real engine under `convert --jobs 1`, in the run's one speaking worker: a process the
// worker forked (the first: measuring the voice at start-up, read from the cache; the
// second: speaking a chunk) stopped with SIGSTOP
// fails a chunk at the deadline instead of hanging the run, and continue makes the book whole.
TEST(SpeakingWorkerFaults, AStoppedProcessOfTheEngineFailsAChunkNotTheRun) {
    try {
        conversion::resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    const std::string exe = fs::canonical(cliPath()).string();
    for (std::size_t victim : {1u, 2u}) {
        SCOPED_TRACE("fork number " + std::to_string(victim) + " stopped");
        TempDir d;
        const std::vector<std::string> env = {"XDG_CACHE_HOME=" + d.file("cache"),
                                              "VOCARTA_SPEECH_DEADLINE_MS=6000"};
        ASSERT_EQ(runCommand({cliPath(), "say", "-o", d.file("probe.wav"), "Проба."}, d.str(), env)
                      .exitCode,
                  0);
        const std::string book = writeFixtureBook(d.str(), "Паром", 8);
        const std::string out = d.file("out.txt");
        std::string cmd = "cd '" + d.str() + "' && exec env";
        for (const std::string& e : env) cmd += " '" + e + "'";
        cmd +=
            " '" + cliPath() + "' convert '" + book + "' --minutes 3 --jobs 1 > '" + out + "' 2>&1";
        platform::PosixProcessRunner runner;
        const int cli = runner.start({"/bin/sh", "-c", cmd});
        std::vector<int> seen;
        int stopped = 0;
        std::optional<int> code;
        for (int i = 0; i < 40000 && !stopped && !(code = runner.poll(cli)); ++i) {
            // The run's speaking worker, and the processes it forks (the ones that speak).
            std::vector<int> forks;
            for (int worker : forksOf(cli, exe))
                for (int pid : forksOf(worker, exe)) forks.push_back(pid);
            for (int pid : forks) {
                if (std::find(seen.begin(), seen.end(), pid) != seen.end()) continue;
                seen.push_back(pid);
                if (seen.size() == victim) {
                    stopped = pid;
                    ::kill(stopped, SIGSTOP);
                }
            }
            if (!stopped) ::usleep(200);
        }
        ASSERT_NE(stopped, 0) << "the run forked " << seen.size() << " processes";
        const auto started = std::chrono::steady_clock::now();
        while (!(code = runner.poll(cli)) &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(120))
            ::usleep(10000);
        if (!code) {
            ::kill(cli, SIGKILL);
            ::kill(stopped, SIGKILL);
            runner.poll(cli);
            FAIL() << "the run hung on the stopped process";
        }
        EXPECT_TRUE(workerGone(stopped));
        const std::string printed = readFile(out);
        EXPECT_EQ(*code, 1) << printed;
        EXPECT_NE(printed.find("процесс озвучки не закончил фрагмент за 6 с"), std::string::npos)
            << printed;
        EXPECT_NE(printed.find("озвучивается необычно долго"), std::string::npos) << printed;

        auto r = runCommand({cliPath(), "continue", "--jobs", "1"}, d.str(), env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const int last = conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk;
        ASSERT_GE(last, 2);
        for (int k = 1; k <= last; ++k)
            EXPECT_TRUE(fs::exists(d.file("Паром/" + chunkName(k) + ".mp3"))) << k;
    }
}

// The deadline grows with the chunk's text and leaves eSpeak's own pace far behind (some
// 30 KB a second); the warning comes well before it.
TEST(SpeakingWorkerFaults, TheDeadlineFollowsTheTextAndIsGenerous) {
    for (std::uint64_t bytes : {0ull, 1000ull, 11000ull, 66000ull, 1000000ull}) {
        const double unusual = conversion::unusualSpeechSeconds(bytes);
        const double deadline = conversion::speechDeadlineSeconds(bytes);
        const double eSpeak = static_cast<double>(bytes) / 30000;
        EXPECT_GE(unusual, 30) << bytes;
        EXPECT_GT(unusual, 20 * eSpeak) << bytes;
        EXPECT_GE(deadline, 4 * unusual) << bytes;
        EXPECT_GT(deadline, 300 * eSpeak) << bytes;
    }
    EXPECT_LT(conversion::speechDeadlineSeconds(1000), conversion::speechDeadlineSeconds(66000));
    {
        EnvFor set("VOCARTA_SPEECH_DEADLINE_MS", "1500");
        EXPECT_DOUBLE_EQ(conversion::speechDeadlineSeconds(66000), 1.5);
        EXPECT_DOUBLE_EQ(conversion::unusualSpeechSeconds(66000), 0.75);
    }
    for (const char* ignored : {"", "0", "-5", "12x"}) {
        EnvFor set("VOCARTA_SPEECH_DEADLINE_MS", ignored);
        EXPECT_GE(conversion::speechDeadlineSeconds(0), 120) << ignored;
    }
}

// A whole conversion with three workers: afterwards TMPDIR holds no eSpeak data folder of
// theirs. Before it, a folder of an owner that died (a link inside it, never followed) goes
// and one of a living owner stays.
TEST(SpeakingWorkerFaults, WorkersLeaveNoESpeakDataFolders) {
    try {
        conversion::resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    TempDir d;
    const std::string tmp = d.file("tmp");
    fs::create_directories(tmp);
    const std::string keep = d.file("keep.txt");
    writeFile(keep, "kept");
    const std::string dead = tmp + "/vocarta-espeak-" + std::to_string(deadPid()) + "-AbCdEf";
    fs::create_directories(dead + "/espeak-ng-data");
    fs::create_symlink(keep, dead + "/espeak-ng-data/phondata");
    const std::string living = tmp + "/vocarta-espeak-" + std::to_string(::getpid()) + "-XyZ123";
    fs::create_directories(living);

    const std::string book = writeFixtureBook(d.str(), "Паром", 3);
    auto r = runCommand({cliPath(), "convert", book, "--minutes", "1", "--jobs", "3"}, d.str(),
                        {"TMPDIR=" + tmp});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dead)) << "the dead owner's folder stayed";
    EXPECT_EQ(readFile(keep), "kept") << "a link was followed";
    EXPECT_TRUE(fs::is_directory(living)) << "a living owner's folder went";
    fs::remove(living);
    EXPECT_EQ(espeakFolders(tmp), std::vector<std::string>{}) << "the workers' folders stayed";
}

}  // namespace
}  // namespace vocarta::testing
