#pragma once
// Where elapsed and remaining time come from: a steady clock in the program, a fake one in
// tests, so the estimates can be checked without waiting.
#include <cstdint>
#include <optional>

namespace vocarta::conversion {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since a fixed moment; never goes back.
    virtual double now() const = 0;
};

class SteadyClock : public Clock {
  public:
    double now() const override;
};

// The time a run still needs, from the pace of the chunks done so far in this run.
// `first` is the first progress step seen (a continued run starts past 1), `done` the
// latest, `last` the end. None before the first step is seen.
std::optional<double> remainingSeconds(double elapsed, std::int64_t first, std::int64_t done,
                                       std::int64_t last);

}  // namespace vocarta::conversion
