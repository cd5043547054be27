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

// The time a run of two stages still needs. Counts are chunks of the book: `before` were
// finished when the run began, `spoken` have their speech behind them, `finished` their MP3
// accepted (or given up); `last` is the end. Each stage's pace in this run gives the time it
// still needs; the run ends with the slower one. None before the first chunk is finished, as
// speech alone says nothing of the encoders behind it.
std::optional<double> remainingRunSeconds(double elapsed, std::int64_t before, std::int64_t spoken,
                                          std::int64_t finished, std::int64_t last);

}  // namespace vocarta::conversion
