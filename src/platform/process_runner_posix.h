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

#include "conversion/process_runner.h"

namespace vocarta::platform {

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
