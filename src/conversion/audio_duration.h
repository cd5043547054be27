#pragma once
// Durations of the chunk audio files without decoding them: a WAV file from its header
// (PCM only), an MP3 file by walking its frame headers (MPEG 1/2/2.5 layer III, an ID3v2
// tag skipped). Both return a negative number when the file is missing or not that format.
#include <cstdint>
#include <string>

namespace vocarta::conversion {

struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::int64_t frames = 0;  // samples per channel
    double seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
};

// False when the file is missing, too short or not a PCM WAV file.
bool readWavInfo(const std::string& path, WavInfo& info);

double wavSeconds(const std::string& path);
double mp3Seconds(const std::string& path);

// Decodes the whole MP3 file; its length in seconds, or negative when it does not decode
// (missing, empty, not an MP3, a decoding error on the way).
double mp3DecodedSeconds(const std::string& path);

// Whether an MP3 is the finished audio of a WAV of `wavSeconds`: it decodes and lasts
// within a few percent of the WAV. `why` gets the reason when not (Russian).
bool mp3MatchesWav(const std::string& mp3, double wavSeconds, std::string& why);

}  // namespace vocarta::conversion
