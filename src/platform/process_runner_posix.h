#pragma once
// PosixProcessRunner: the ProcessRunner of the real system. Programs start through fork
// and exec with an argument vector (never a shell), stdin from /dev/null, stdout and
// stderr to a log file or /dev/null, in a process group of their own. poll() reaps with
// waitpid(WNOHANG). Children still running when the runner dies are ended, and a child
// gets SIGKILL when the thread that started it dies (PR_SET_PDEATHSIG), so no encoder
// outlives the program even when the program is killed.
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversion/process_runner.h"

namespace vocarta::platform {

// The one way this program starts another: fork and exec of the program file `file` (a
// path) with the argument vector `argv`, never a shell; standard input, output and error
// the descriptors given (which stay open here); a process group of its own (a Ctrl-C at
// the terminal reaches us, not it, and the group can be ended with whatever it started);
// SIGKILL when the thread that started it dies, even when we are killed. Returns its pid.
// Throws vocarta::Error "<failure>: <reason>" when it cannot be started (a child whose
// exec failed is reaped first).
int spawnProcess(const std::string& file, const std::vector<std::string>& argv, int in, int out,
                 int err, const std::string& failure);

class PosixProcessRunner : public conversion::ProcessRunner {
  public:
    PosixProcessRunner() = default;
    ~PosixProcessRunner() override;
    PosixProcessRunner(const PosixProcessRunner&) = delete;
    PosixProcessRunner& operator=(const PosixProcessRunner&) = delete;

    // A program name without "/" is looked up on PATH.
    int start(const std::vector<std::string>& argv, const std::string& logPath = {}) override;
    // Exit code once ended (128 + signal when killed); the code stays available for
    // later polls. A pid this runner never started reads as ended with code -1.
    std::optional<int> poll(int pid) override;
    // SIGTERM, then SIGKILL after a short grace; reaps the process. Only our own children.
    void terminate(int pid) override;
    // SIGTERM only; a terminate() after it forces the process once the grace is over.
    void askToEnd(int pid) override;
    // Pids started and not yet seen to end.
    std::set<int> running() const { return m_running; }
    // The grace between asking and forcing (kEndGraceSeconds by default); tests shorten it.
    double endGraceSeconds() const override { return m_grace; }
    void setEndGraceSeconds(double seconds) { m_grace = seconds; }

  private:
    double m_grace = conversion::kEndGraceSeconds;
    std::set<int> m_running;
    std::map<int, int> m_ended;
    std::map<int, std::chrono::steady_clock::time_point> m_asked;
};

}  // namespace vocarta::platform
