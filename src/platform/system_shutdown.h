#pragma once
// SystemShutdown: the real Shutdown, `systemctl poweroff` through a ProcessRunner.
// It refuses whenever the environment variable VOCARTA_NO_SHUTDOWN is set (every test
// run sets it), so no test can switch the machine off.
#include "conversion/process_runner.h"
#include "conversion/shutdown.h"

namespace vocarta::platform {

class SystemShutdown : public conversion::Shutdown {
  public:
    explicit SystemShutdown(conversion::ProcessRunner& runner) : m_runner(runner) {}
    bool request(std::string& why) override;

  private:
    conversion::ProcessRunner& m_runner;
};

}  // namespace vocarta::platform
