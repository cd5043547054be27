#pragma once
// ProcessRunner: starts an outside program hidden and lets the caller poll for its end.
//
// start() takes an argument vector (argv[0] is the program) and never goes through a
// shell. Output goes to `logPath` when given, else to /dev/null. poll() returns the exit
// code once the process has ended (128 + signal for a killed one) and nothing while it
// runs. terminate() ends a process this runner started. Start failures throw
// vocarta::Error with a Russian message.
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
};

}  // namespace vocarta::conversion
