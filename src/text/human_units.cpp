/*
 * Turns seconds and byte counts into short Russian text. The functions share no state; rounding
 * comes before the choice of a larger unit, so a value just under a limit is shown in the next
 * unit.
 */
#include "text/human_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "text/plural.h"

namespace vocarta::text {

std::string approximateDuration(double seconds) {
    // Negated so that a NaN, for which the comparison is false, lands here too.
    if (!(seconds > 0)) return "0 мин";
    // 3570 s is 59.5 minutes, which rounds to 60 and is shown as "≈ 1 ч".
    const double minutes = std::round(seconds / 60.0);
    if (minutes < 1) return "меньше минуты";
    if (minutes < 60) return "≈ " + std::to_string(static_cast<long long>(minutes)) + " мин";
    // The cap keeps the cast to long long defined for a huge or infinite duration.
    const auto total = static_cast<long long>(std::min(minutes, 1e15));
    std::string s = "≈ " + std::to_string(total / 60) + " ч";
    if (total % 60 != 0) s += " " + std::to_string(total % 60) + " мин";
    return s;
}

std::string sizeInUnits(std::uint64_t bytes, std::string_view decimalSeparator) {
    if (bytes < 1024) return countRu(static_cast<std::int64_t>(bytes), "байт", "байта", "байт");
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Rounded first, so that 1023.96 КБ is shown as "1 МБ", not "1024 КБ".
    auto rounded = [](double v) { return v < 10 ? std::round(v * 10) / 10 : std::round(v); };
    while (rounded(value) >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    const double shown = rounded(value);
    // 1536 bytes give 1.5 and so 15 tenths: "1", the separator, "5". A value of 9.96 rounds to 10
    // and is shown without a decimal.
    const auto tenths = static_cast<long long>(std::llround(shown * 10));
    std::string s = std::to_string(tenths / 10);
    if (shown < 10 && tenths % 10 != 0)
        s += std::string(decimalSeparator) + std::to_string(tenths % 10);
    return s + " " + units[unit];
}

std::string clockTime(double seconds) {
    const long s = !(seconds > 0) ? 0 : std::lround(seconds);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace vocarta::text
