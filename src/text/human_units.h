#pragma once
// Numbers as a reader takes them in at a glance: a sounding time in hours and minutes, a file
// size in bytes, КБ or МБ. The window and the command line both show them this way; the exact
// figures stay beside them where the user may want them (a tooltip, brackets).
#include <cstdint>
#include <string>
#include <string_view>

namespace vocarta::text {

// An estimated duration, rounded to the minute: "≈ 51 мин", "≈ 18 ч 14 мин", "≈ 2 ч";
// "меньше минуты" below half a minute, "0 мин" for nothing at all (0, a negative or a NaN).
std::string approximateDuration(double seconds);

// A clock time: "m:ss", or "h:mm:ss" from an hour on; a negative time (or a NaN) is 0:00.
std::string clockTime(double seconds);

// A size in bytes: "0 байт", "512 байт", "1,5 КБ", "977 КБ", "12 МБ", "1,2 ГБ" (1 КБ is 1024
// bytes). One decimal below 10 units, a whole number from 10 up; a decimal of 0 is left out.
// `decimalSeparator` is the user's ("," in a Russian locale).
std::string sizeInUnits(std::uint64_t bytes, std::string_view decimalSeparator);

}  // namespace vocarta::text
