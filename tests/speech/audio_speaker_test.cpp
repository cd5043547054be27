// The loudspeaker path: a clear error without a sound server, real playback into a
// private PulseAudio null sink, and stop during playback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pulse/def.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "speech/audio_speaker.h"
#include "speech/espeak_engine.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"

extern char** environ;

namespace vocarta {
namespace {

using namespace std::chrono_literals;
using testing::cp;
using testing::TempDir;

// Polls until nothing is queued. The limit turns a hanging playback into a failed assertion
// instead of a test run that never ends.
bool waitDone(speech::EspeakEngine& e, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (e.pending() > 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

constexpr const char* kNoServer = "нет звукового сервера (PulseAudio/PipeWire не запущен)";

// Both variables are needed: the first names the server outright, the second moves the folder
// where the client library looks for a socket. They stay set for the rest of the process, so a
// test that wants a real server must set its own.
void pointAtNoServer() {
    setenv("PULSE_SERVER", "unix:/nonexistent/vocarta-test/native", 1);
    setenv("XDG_RUNTIME_DIR", "/nonexistent/vocarta-test", 1);
}

TEST(SpeakerOutput, NoSoundServerIsReportedAndTheEngineGoesOn) {
    pointAtNoServer();
    TempDir dir;
    speech::EspeakEngine engine;
    engine.setOutputToSpeaker();
    engine.speak(cp("Проверка звука."));
    ASSERT_TRUE(waitDone(engine, 10s)) << "playback without a server must not hang";
    std::string error = engine.takeError();
    EXPECT_EQ(error, "Не удалось вывести звук: " + std::string(kNoServer));

    // The output chosen applies to what is queued after it: the WAV file gets only its
    // own text, the loudspeaker text after it fails on its own.
    engine.setOutputFile(dir.file("chunk.wav"));
    engine.speak(cp("Текст блока."));
    engine.setOutputToSpeaker();
    engine.speak(cp("Кнопка «произнести»: это слово идёт в громкоговоритель."));
    ASSERT_TRUE(waitDone(engine, 10s));
    // The first call hands over the error and clears it, so the second finds nothing.
    EXPECT_NE(engine.takeError(), "");
    EXPECT_EQ(engine.takeError(), "");
    testing::WavData chunk = testing::readWav(dir.file("chunk.wav"));
    // The lower limit shows that the block's own text reached the file, the upper one that the
    // longer loudspeaker text did not.
    EXPECT_GT(chunk.durationMs(), 300);
    EXPECT_LT(chunk.durationMs(), 2000) << "the speaker text went into the WAV file";
}

TEST(SpeakerOutput, SayCommandWithoutServerFailsWithTheMessage) {
    // The command runs as a process of its own and gets its environment here, so the result does
    // not depend on which tests ran before.
    testing::RunResult r = testing::runCommand(
        {testing::cliPath(), "say", "Привет"}, {},
        {"PULSE_SERVER=unix:/nonexistent/vocarta-test/native", "XDG_RUNTIME_DIR=/nonexistent"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(kNoServer), std::string::npos) << r.err;
    // The sound library's own English wording must not show through in the message.
    EXPECT_EQ(r.err.find("refused"), std::string::npos) << r.err;
}

TEST(SpeakerOutput, SoundServerErrorsReadInRussian) {
    EXPECT_EQ(speech::soundServerErrorText(PA_ERR_CONNECTIONREFUSED), kNoServer);
    EXPECT_EQ(speech::soundServerErrorText(PA_ERR_CONNECTIONTERMINATED),
              "звуковой сервер прервал соединение");
    EXPECT_EQ(speech::soundServerErrorText(PA_ERR_ACCESS), "нет доступа к звуковому серверу");
    // A code without wording of its own is shown by its number.
    EXPECT_EQ(speech::soundServerErrorText(PA_ERR_NOTSUPPORTED),
              "ошибка звукового сервера " + std::to_string(PA_ERR_NOTSUPPORTED));
}

// A private PulseAudio with a null sink, in its own runtime and home folders.
class NullSinkServer {
  public:
    // Starts the server and waits up to 10 seconds for its socket to appear. Nothing is thrown
    // when the program is missing or does not start; the caller has to ask running() before using
    // the server.
    explicit NullSinkServer(const TempDir& dir) : m_run(dir.file("run")), m_home(dir.file("home")) {
        std::filesystem::create_directories(m_run);
        std::filesystem::create_directories(m_home);
        std::string exe;
        for (const char* p : {"/usr/bin/pulseaudio", "/bin/pulseaudio"})
            if (std::filesystem::exists(p)) exe = p;
        if (exe.empty()) return;
        // -n leaves out the default start script, so only the modules named here are loaded.
        // Without a daemon the spawned process is the server itself, and m_pid is the right
        // process to stop. The idle time of -1 keeps it alive while no client is connected.
        std::vector<std::string> args = {exe,
                                         "-n",
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--log-target=stderr",
                                         "-L",
                                         "module-null-sink sink_name=nullsink",
                                         "-L",
                                         "module-native-protocol-unix",
                                         "-L",
                                         "module-always-sink"};
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + m_run, "HOME=" + m_home,
                                        "PATH=/usr/bin:/bin"};
        // These pointers lead into the strings of args and env, so neither vector may change
        // before posix_spawn returns. Both lists must end with a null pointer.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        auto end = std::chrono::steady_clock::now() + 10s;
        while (m_pid > 0 && !std::filesystem::exists(m_run + "/pulse/native") &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
    }
    ~NullSinkServer() { kill(); }
    // A process that was started is not enough: the socket must be there too, or a client could
    // not connect yet.
    bool running() const { return m_pid > 0 && std::filesystem::exists(m_run + "/pulse/native"); }
    void useInThisProcess() const {
        // PULSE_SERVER would take precedence over the socket in the runtime folder, and an earlier
        // test in this process may have pointed it at nothing.
        unsetenv("PULSE_SERVER");
        setenv("XDG_RUNTIME_DIR", m_run.c_str(), 1);
        setenv("HOME", m_home.c_str(), 1);
    }
    // Waits for the process to end, so the server is really gone on return and leaves no zombie.
    // Setting m_pid to -1 makes a second call do nothing, which the destructor relies on after a
    // test has stopped the server itself.
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

  private:
    std::string m_run, m_home;
    pid_t m_pid = -1;
};

TEST(SpeakerOutput, PlaysIntoAPrivateNullSinkAndStopsAtOnce) {
    TempDir dir;
    // The order of declaration matters: the engine goes first at the end of the test, then the
    // server, and last the folder that holds its socket.
    NullSinkServer server(dir);
    if (!server.running()) GTEST_SKIP() << "pulseaudio is not installed or did not start";
    server.useInThisProcess();
    speech::EspeakEngine engine;
    engine.setOutputToSpeaker();

    engine.speak(cp("Раз, два."));
    // speak() only queues the text and returns while it is still to be played.
    EXPECT_GT(engine.pending(), 0);
    ASSERT_TRUE(waitDone(engine, 20s));
    EXPECT_EQ(engine.takeError(), "");

    // Playback runs at speaking speed: stop it in the middle.
    std::string text;
    // Long enough that the speech is still going on when it is stopped below, and later when the
    // server is killed.
    for (int i = 0; i < 20; ++i) text += "Мы шли домой по длинной дороге и говорили о лете. ";
    engine.speak(cp(text));
    auto end = std::chrono::steady_clock::now() + 10s;
    // Waits until the position moves, so that stop() meets speech under way and not a text that is
    // still waiting.
    while (engine.position() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(engine.pending(), 0);
    engine.stop();
    // Checked without waiting: the queue must be empty as soon as stop() returns, and a stop on
    // request is not an error.
    EXPECT_EQ(engine.pending(), 0);
    EXPECT_EQ(engine.takeError(), "");

    // A server that goes away mid-speech is reported, not waited for.
    engine.speak(cp(text));
    while (engine.position() == 0 && std::chrono::steady_clock::now() < end + 10s)
        std::this_thread::sleep_for(5ms);
    // The queue must still run empty within the limit although nobody takes the sound any more,
    // and the loss must be reported.
    server.kill();
    ASSERT_TRUE(waitDone(engine, 10s));
    EXPECT_NE(engine.takeError(), "");
}

}  // namespace
}  // namespace vocarta
