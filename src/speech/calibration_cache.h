#pragma once
// The measured pitch and rate curves of the eSpeak voices, kept on disk so that a process
// measures a voice only when no earlier one did with the same eSpeak, data and voice.
// One small text file per curve and key in $XDG_CACHE_HOME/vocarta (~/.cache/vocarta):
// the key's lines, the points, "end", and a checksum of all that. A file that does not
// match in every detail, whose checksum is wrong, that is larger than such a file can be,
// or whose figures no eSpeak voice measures, is ignored and the voice is measured again
// (and the file replaced); nothing here ever fails or prints.
// VOCARTA_NO_CALIBRATION_CACHE=1 leaves the cache out (always measure, never store).
#include <functional>
#include <optional>
#include <string>

#include "speech/voice_calibration.h"

namespace vocarta::speech {

// What a measurement depends on.
struct CalibrationSource {
    std::string engineVersion;  // espeak_Info
    std::string dataFolder;     // the espeak-ng-data folder eSpeak reads
    std::string voice;          // eSpeak voice name: "ru", "ru+m1", "ru+vocarta-hi"
    int sampleRate = 0;
};

// The key of a curve ("pitch" or "rate"), one "name value" a line: the format number, the
// eSpeak version, the system data folder and the size and time of its phoneme data and
// dictionary, the voice and the content of its voice and variant files, the sample rate.
std::string calibrationKey(const CalibrationSource& source, const std::string& kind);

// A figure of a calibration file: the shortest text that reads back as exactly the same
// double, whatever the locale; read back only when it is that whole text and finite.
std::string calibrationNumber(double v);
bool readCalibrationNumber(const std::string& s, double& v);

std::string serialiseCalibration(const std::string& key, const PitchCurve& curve);
std::string serialiseCalibration(const std::string& key, const RateCurve& curve);
// Empty unless `text` is a whole file written for `key`, its checksum right, with figures
// an eSpeak voice can measure.
std::optional<PitchCurve> parsePitchCalibration(const std::string& text, const std::string& key);
std::optional<RateCurve> parseRateCalibration(const std::string& text, const std::string& key);

class CalibrationCache {
  public:
    // `folder` empty: nothing is read or stored.
    explicit CalibrationCache(std::string folder) : m_folder(std::move(folder)) {}
    // $XDG_CACHE_HOME/vocarta, else $HOME/.cache/vocarta; empty without a home or with
    // VOCARTA_NO_CALIBRATION_CACHE=1.
    static CalibrationCache fromEnvironment();

    const std::string& folder() const { return m_folder; }
    // The file a curve of `kind` with `key` is kept in.
    std::string fileFor(const std::string& kind, const std::string& key) const;

    std::optional<PitchCurve> loadPitch(const std::string& key) const;
    std::optional<RateCurve> loadRate(const std::string& key) const;
    // Written to a temporary file beside it and renamed over; quietly not on any failure.
    void store(const std::string& key, const PitchCurve& curve) const;
    void store(const std::string& key, const RateCurve& curve) const;

    // The stored curve for `key`, or `measure`'s, stored. An empty key: measured only.
    PitchCurve pitchCurve(const std::string& key, const std::function<PitchCurve()>& measure) const;
    RateCurve rateCurve(const std::string& key, const std::function<RateCurve()>& measure) const;

  private:
    std::string m_folder;
};

// For the engine, eSpeak initialised: the cached curve of `voice`, or measure it through
// `measure` and store it.
PitchCurve cachedPitchCurve(const std::string& voice, int sampleRate,
                            const std::function<PitchCurve()>& measure);
RateCurve cachedRateCurve(const std::string& voice, int sampleRate,
                          const std::function<RateCurve()>& measure);

}  // namespace vocarta::speech
