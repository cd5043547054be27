#include "platform/process_runner_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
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

}  // namespace

PosixProcessRunner::~PosixProcessRunner() {
    auto pids = m_running;
    for (int pid : pids) terminate(pid);
}

namespace {

// The program file for `name`: as given when it holds a "/", else the first executable of
// that name on PATH. Searched here, before the fork, as the child may only make system calls.
std::string programPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* env = std::getenv("PATH");
    std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(at, end - at);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    throw Error("Не удалось запустить программу «" + name + "»: " + systemErrorText(ENOENT));
}

}  // namespace

int spawnProcess(const std::string& file, const std::vector<std::string>& argv, int in, int out,
                 int err, const std::string& failure) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The descriptors the child gets, moved above 2 when they are not, so that putting one
    // in place never overwrites another.
    int fds[3] = {in, out, err};
    int moved[3] = {-1, -1, -1};
    auto closeMoved = [&] {
        for (int fd : moved)
            if (fd >= 0) ::close(fd);
    };
    for (int i = 0; i < 3; ++i) {
        if (fds[i] > 2) continue;
        moved[i] = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
        if (moved[i] < 0) {
            const int why = errno;
            closeMoved();
            throw Error(failure + ": " + systemErrorText(why));
        }
        fds[i] = moved[i];
    }
    // The child reports a failed exec through this pipe; a successful one closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int why = errno;
        closeMoved();
        throw Error(failure + ": " + systemErrorText(why));
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int why = errno;
        ::close(report[0]);
        ::close(report[1]);
        closeMoved();
        throw Error(failure + ": " + systemErrorText(why));
    }
    if (pid == 0) {
        // Only system calls from here to exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // we died before the line above
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::dup2(fds[0], 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(fds[2], 2) < 0) {
            int e = errno;
            [[maybe_unused]] auto n = ::write(report[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execve(file.c_str(), args.data(), environ);
        int e = errno;
        [[maybe_unused]] auto n = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so the group exists whoever runs first
    ::close(report[1]);
    closeMoved();
    int childError = 0;
    ssize_t n;
    while ((n = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childError)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw Error(failure + ": " + systemErrorText(childError));
    }
    return static_cast<int>(pid);
}

int PosixProcessRunner::start(const std::vector<std::string>& argv, const std::string& logPath) {
    if (argv.empty() || argv[0].empty()) throw Error("Не указана программа для запуска");
    const std::string& program = argv[0];
    const std::string file = programPath(program);
    const std::string failure = "Не удалось запустить программу «" + program + "»";
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log = ::open(logPath.empty() ? "/dev/null" : logPath.c_str(),
                           O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (in < 0 || log < 0) {
        const int why = errno;
        if (in >= 0) ::close(in);
        if (log >= 0) ::close(log);
        throw Error(failure + ": " + systemErrorText(why));
    }
    int pid = -1;
    try {
        pid = spawnProcess(file, argv, in, log, log, failure);
    } catch (...) {
        ::close(in);
        ::close(log);
        throw;
    }
    ::close(in);
    ::close(log);
    m_running.insert(pid);
    return pid;
}

std::optional<int> PosixProcessRunner::poll(int pid) {
    if (auto it = m_ended.find(pid); it != m_ended.end()) return it->second;
    if (!m_running.count(pid)) return -1;
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    if (r < 0 && errno == EINTR) return std::nullopt;
    int code = r == pid ? exitCodeOf(status) : -1;
    // Asked to end and ended: anything it left behind in its group goes too.
    if (m_asked.erase(pid)) ::kill(-pid, SIGKILL);
    m_running.erase(pid);
    m_ended[pid] = code;
    return code;
}

void PosixProcessRunner::askToEnd(int pid) {
    if (!m_running.count(pid) || m_asked.count(pid)) return;
    ::kill(-pid, SIGTERM);
    m_asked[pid] = std::chrono::steady_clock::now();
}

void PosixProcessRunner::terminate(int pid) {
    using namespace std::chrono;
    if (!m_running.count(pid)) return;
    askToEnd(pid);
    // The grace counts from the asking, so a caller that waited for it already is not
    // kept waiting a second time.
    const auto deadline =
        m_asked[pid] + duration_cast<steady_clock::duration>(duration<double>(m_grace));
    while (steady_clock::now() < deadline) {
        if (poll(pid)) return;  // poll() also cleared its group
        std::this_thread::sleep_for(milliseconds(5));
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_asked.erase(pid);
    m_running.erase(pid);
    m_ended[pid] = exitCodeOf(status);
}

}  // namespace vocarta::platform
