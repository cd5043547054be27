#include "conversion/speech_watch.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "conversion/conversion_state.h"

namespace vocarta::conversion {
namespace {

// The deadline set for tests, in seconds; 0: none set.
double deadlineOverride() {
    const char* text = std::getenv("VOCARTA_SPEECH_DEADLINE_MS");
    if (!text || !*text) return 0;
    long ms = 0;
    const char* end = text + std::strlen(text);
    auto r = std::from_chars(text, end, ms);
    if (r.ec != std::errc() || r.ptr != end || ms <= 0) return 0;
    return ms / 1000.0;
}

std::string wholeSeconds(double s) {
    return std::to_string(static_cast<long>(std::ceil(s))) + " с";
}

}  // namespace

double unusualSpeechSeconds(std::uint64_t textBytes) {
    if (const double set = deadlineOverride(); set > 0) return set / 2;
    // A thousand bytes a second: some thirty times slower than eSpeak on one core.
    return 30 + static_cast<double>(textBytes) / 1000;
}

double speechDeadlineSeconds(std::uint64_t textBytes) {
    if (const double set = deadlineOverride(); set > 0) return set;
    // Fifty bytes a second: several hundred times slower than eSpeak, and still well under
    // the time the chunk takes to hear (some nineteen bytes a second).
    return 120 + static_cast<double>(textBytes) / 50;
}

std::string slowSpeechWarning(int chunk, double ran, std::uint64_t textBytes) {
    return "Фрагмент " + chunkName(chunk) + " озвучивается необычно долго (" +
           std::to_string(static_cast<long>(ran)) + " с" +
           "); если процесс озвучки не закончит его за " +
           wholeSeconds(speechDeadlineSeconds(textBytes)) +
           ", он будет остановлен, а фрагмент можно будет повторить";
}

std::string speechTimedOutText(std::uint64_t textBytes) {
    return "процесс озвучки не закончил фрагмент за " +
           wholeSeconds(speechDeadlineSeconds(textBytes)) +
           " и остановлен, для следующих фрагментов запускается новый";
}

std::string engineTimedOutText(std::uint64_t textBytes) {
    return "синтезатор речи не закончил фрагмент за " +
           wholeSeconds(speechDeadlineSeconds(textBytes)) + " и остановлен";
}

}  // namespace vocarta::conversion
