#pragma once
// ProcessRunner: starts an outside program hidden and lets the caller poll for its end.
//
// start() takes an argument vector (argv[0] is the program) and never goes through a
// shell. Output goes to `logPath` when given, else to /dev/null. poll() returns the exit
// code once the process has ended (128 + signal for a killed one) and nothing while it
// runs. terminate() ends a process this runner started and returns when it has; askToEnd()
// only asks and returns at once, so that a caller can keep its window answering while the
// process winds down (endProcesses below). Start failures throw vocarta::Error with a
// Russian message.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/shutdown.h"  // callers that used to find Shutdown here

namespace vocarta::conversion {

class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    virtual int start(const std::vector<std::string>& argv, const std::string& logPath = {}) = 0;
    virtual std::optional<int> poll(int pid) = 0;
    virtual void terminate(int pid) = 0;
    // A runner that cannot ask without waiting ends the process here and now.
    virtual void askToEnd(int pid) { terminate(pid); }
    // How long a process asked to end has before it is forced.
    virtual double endGraceSeconds() const;
};

// How long a process asked to end has before it is forced, unless its runner says otherwise.
constexpr double kEndGraceSeconds = 1.5;

// Waits for a process to end, calling `whileWaiting` every few milliseconds, for at most
// `seconds`. The exit code, or nothing when the time ran out.
std::optional<int> waitForEnd(ProcessRunner& runner, int pid, double seconds,
                              const std::function<void()>& whileWaiting);

// Ends the processes together: all are asked at once, `whileWaiting` is called while they
// wind down, and what is still running after the grace is forced. Returns when all are gone.
void endProcesses(ProcessRunner& runner, const std::vector<int>& pids,
                  const std::function<void()>& whileWaiting);

}  // namespace vocarta::conversion
