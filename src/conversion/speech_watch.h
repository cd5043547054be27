#pragma once
// How long speaking one chunk may take, by the length of its text. eSpeak speaks a text
// about a thousand times faster than it is heard (some 30 KB of text a second on one core),
// so a worker still speaking long after that has hung or been stopped (SIGSTOP, a
// debugger): the chunk is said to run unusually long, and later it fails and its worker is
// ended, to be replaced by a fresh one for the chunks after it (the program's own engine is
// stopped instead, which ends its speaking process).
// VOCARTA_SPEECH_DEADLINE_MS (for tests): the deadline in milliseconds, whatever the text;
// a chunk is then said to run long at half of it.
#include <cstdint>
#include <string>

namespace vocarta::conversion {

// Past this a chunk of `textBytes` bytes (its text file) is said to run unusually long.
double unusualSpeechSeconds(std::uint64_t textBytes);
// Past this the chunk fails and the worker speaking it is ended.
double speechDeadlineSeconds(std::uint64_t textBytes);

// The warning for chunk `chunk`, spoken for `ran` seconds so far (Russian).
std::string slowSpeechWarning(int chunk, double ran, std::uint64_t textBytes);
// Why a chunk past its deadline failed: spoken by a worker, by the program's own engine
// (Russian).
std::string speechTimedOutText(std::uint64_t textBytes);
std::string engineTimedOutText(std::uint64_t textBytes);

}  // namespace vocarta::conversion
