#pragma once
// What the engine measures once per eSpeak voice, so that the tags mean the same on every
// voice: the median F0 and the speech level at a few pitch settings (\\pit=Hz\\, and the
// gain that brings the voice to the speech level), and the words per minute a listener
// gets at a few rates (\\Spd=wpm\\). The measuring speaks through a callback, so this
// knows nothing of eSpeak's calls.
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vocarta::speech {

// Median F0 and speech level measured at a few eSpeak pitch settings; hertz -> setting by
// log-linear interpolation between them, setting -> level linearly.
struct PitchCurve {
    struct Point {
        int setting;   // espeakPITCH
        double hz;     // median F0, rising
        double level;  // RMS of the voiced part, full scale 32767
    };
    std::vector<Point> points;

    double maxHz() const { return points.empty() ? 0 : points.back().hz; }
    double minHz() const { return points.empty() ? 0 : points.front().hz; }
    int settingFor(double hz) const {
        if (points.size() < 2) return 50;  // eSpeak's middle setting
        if (hz <= points.front().hz) return points.front().setting;
        if (hz >= points.back().hz) return points.back().setting;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            if (hz <= b.hz) {
                double t = (std::log(hz) - std::log(a.hz)) / (std::log(b.hz) - std::log(a.hz));
                return static_cast<int>(std::lround(a.setting + t * (b.setting - a.setting)));
            }
        }
        return points.back().setting;
    }
    double levelAt(int setting) const {
        if (points.empty()) return 0;
        if (setting <= points.front().setting) return points.front().level;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            if (setting <= b.setting)
                return a.level + (b.level - a.level) * (setting - a.setting) /
                                     static_cast<double>(b.setting - a.setting);
        }
        return points.back().level;
    }
};

// Words per minute a listener gets (pauses included) measured at a few eSpeak rates;
// asked words per minute -> rate by linear interpolation between them. eSpeak's rate is
// a syllable speed without its pauses and differs per voice, so it is measured.
struct RateCurve {
    std::vector<std::pair<int, double>> points;  // (espeakRATE, wpm), wpm rising

    int rateFor(double wpm) const {
        if (points.size() < 2) return static_cast<int>(std::lround(wpm));
        std::size_t i = 1;
        while (i + 1 < points.size() && wpm > points[i].second) ++i;
        auto [r0, w0] = points[i - 1];
        auto [r1, w1] = points[i];
        return static_cast<int>(std::lround(r0 + (wpm - w0) * (r1 - r0) / (w1 - w0)));
    }
};

// The settings the curves are measured at.
inline constexpr int kPitchSettings[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 99};
inline constexpr int kRateSettings[] = {90, 130, 170, 210, 250};

// The measured curves are kept on disk (calibration_cache.h) under a key that holds this
// number. Whoever changes what or how the functions below measure (the settings, the
// phrases, the analysis) must raise it, or the old results stay in use.
inline constexpr int kCalibrationFormat = 1;

// Speaks a UTF-8 text at an eSpeak setting (pitch or rate) and returns the samples.
using SpeakAt = std::function<std::vector<short>(int setting, const char* utf8)>;

// Measured at the pitch settings 0, 10, ... 99.
PitchCurve measurePitchCurve(const SpeakAt& speakAtPitch, int sampleRate);
// Measured on a passage of ordinary prose, pauses included, at a few rates.
RateCurve measureRateCurve(const SpeakAt& speakAtRate, int sampleRate);

// The gain that brings the voice at the pitch setting to the speech level.
double gainAt(const PitchCurve& curve, int setting);

// The highest sample value that may leave the engine (full scale 32767).
extern const double kPeakCeiling;

}  // namespace vocarta::speech
