/*
 * Waits for processes by polling a ProcessRunner in short steps, calling back between polls so
 * that the caller stays responsive.
 */
#include "conversion/process_runner.h"

#include <chrono>
#include <thread>

namespace vocarta::conversion {

namespace {

using SteadyTime = std::chrono::steady_clock;

void tick(const std::function<void()>& whileWaiting) {
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

double ProcessRunner::endGraceSeconds() const {
    return kEndGraceSeconds;
}

std::optional<int> waitForEnd(ProcessRunner& runner, int pid, double seconds,
                              const std::function<void()>& whileWaiting) {
    const auto deadline = SteadyTime::now() + std::chrono::duration<double>(seconds);
    while (true) {
        // Polling comes before the deadline test, so even a wait of zero seconds notices a process
        // that has already ended.
        if (auto code = runner.poll(pid)) return code;
        if (SteadyTime::now() >= deadline) return std::nullopt;
        tick(whileWaiting);
    }
}

void endProcesses(ProcessRunner& runner, const std::vector<int>& pids,
                  const std::function<void()>& whileWaiting) {
    for (int pid : pids) runner.askToEnd(pid);
    // The deadline is shared: three stubborn processes with a grace of 1.5 seconds are forced
    // after about 1.5 seconds, not 4.5.
    const auto deadline =
        SteadyTime::now() + std::chrono::duration<double>(runner.endGraceSeconds());
    std::vector<int> left = pids;
    while (!left.empty() && SteadyTime::now() < deadline) {
        // Processes that have ended leave the list, so only the others are forced below.
        std::erase_if(left, [&](int pid) { return runner.poll(pid).has_value(); });
        if (!left.empty()) tick(whileWaiting);
    }
    // The grace is spent: terminate() forces the rest at once and reaps them.
    for (int pid : left) runner.terminate(pid);
}

}  // namespace vocarta::conversion
