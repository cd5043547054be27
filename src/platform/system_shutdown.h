#pragma once
// SystemShutdown: the real Shutdown, `systemctl poweroff` through a ProcessRunner.
// It refuses whenever the environment variable VOCARTA_NO_SHUTDOWN is set (every test
// run sets it), so no test can switch the machine off. While systemctl answers,
// `whileWaiting` is called every few milliseconds (the window keeps drawing itself).
#include <functional>
#include <utility>

#include "conversion/process_runner.h"
#include "conversion/shutdown.h"

namespace vocarta::platform {

class SystemShutdown : public conversion::Shutdown {
  public:
    explicit SystemShutdown(conversion::ProcessRunner& runner,
                            std::function<void()> whileWaiting = {})
        : m_runner(runner), m_whileWaiting(std::move(whileWaiting)) {}
    bool request(std::string& why) override;

  private:
    conversion::ProcessRunner& m_runner;
    std::function<void()> m_whileWaiting;
};

}  // namespace vocarta::platform
