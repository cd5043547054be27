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

namespace vocarta::conversion {

class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    virtual int start(const std::vector<std::string>& argv, const std::string& logPath = {}) = 0;
    virtual std::optional<int> poll(int pid) = 0;
    virtual void terminate(int pid) = 0;
};

// Shutdown: asks the system to power off. Tests always inject a fake.
class Shutdown {
  public:
    virtual ~Shutdown() = default;
    // Returns false (with a message in `why`) when the request was refused or failed.
    virtual bool request(std::string& why) = 0;
};

}  // namespace vocarta::conversion
