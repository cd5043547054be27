#include "platform/process_runner_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "text/error.h"
#include "text/system_error.h"

extern char** environ;

namespace vocarta::platform {

namespace {

int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Owns a posix_spawn_file_actions_t.
struct FileActions {
    posix_spawn_file_actions_t fa;
    FileActions() { posix_spawn_file_actions_init(&fa); }
    ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

}  // namespace

PosixProcessRunner::~PosixProcessRunner() {
    auto pids = m_running;
    for (int pid : pids) terminate(pid);
}

int PosixProcessRunner::start(const std::vector<std::string>& argv, const std::string& logPath) {
    if (argv.empty() || argv[0].empty()) throw Error("Не указана программа для запуска");
    const std::string& program = argv[0];
    std::string out = logPath.empty() ? "/dev/null" : logPath;

    FileActions actions;
    posix_spawn_file_actions_addopen(&actions.fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions.fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions.fa, 1, 2);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Its own process group: a Ctrl-C at the terminal reaches us, not the encoder, and
    // terminate() can end a wrapper script together with what it started.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = 0;
    int rc = program.find('/') == std::string::npos
                 ? posix_spawnp(&pid, program.c_str(), &actions.fa, &attr, args.data(), environ)
                 : posix_spawn(&pid, program.c_str(), &actions.fa, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw Error("Не удалось запустить программу «" + program + "»: " + systemErrorText(rc));
    m_running.insert(pid);
    return static_cast<int>(pid);
}

std::optional<int> PosixProcessRunner::poll(int pid) {
    if (auto it = m_ended.find(pid); it != m_ended.end()) return it->second;
    if (!m_running.count(pid)) return -1;
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    if (r < 0 && errno == EINTR) return std::nullopt;
    int code = r == pid ? exitCodeOf(status) : -1;
    m_running.erase(pid);
    m_ended[pid] = code;
    return code;
}

void PosixProcessRunner::terminate(int pid) {
    if (!m_running.count(pid)) return;
    ::kill(-pid, SIGTERM);
    using namespace std::chrono;
    auto deadline = steady_clock::now() + milliseconds(1500);
    while (steady_clock::now() < deadline) {
        if (poll(pid)) {
            ::kill(-pid, SIGKILL);  // anything it left behind in its group
            return;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_running.erase(pid);
    m_ended[pid] = exitCodeOf(status);
}

}  // namespace vocarta::platform
