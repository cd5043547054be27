#pragma once
// Speech marks: where in a spoken WAV file each stretch of its text begins. The speech engine
// writes them beside the WAV as «<wav>.marks» when it has spoken a text into it, from its own
// word events: a text line
//   "vocarta-marks 1 <sample rate> <length of the text spoken>"
// then one line "<text offset> <sample>" per word (and per run of text between speech tags),
// both rising. The chunk loop reads them for the times of the chapters and removes them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vocarta::conversion {

struct SpeechMarks {
    int sampleRate = 0;
    std::int64_t textLength = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> marks;  // (text offset, sample)
};

// «<wav>.marks».
std::string speechMarksPathFor(const std::string& wavPath);
// Written atomically. Throws vocarta::Error (Russian).
void writeSpeechMarks(const std::string& wavPath, const SpeechMarks& m);
// nullopt when there is no such file or it is not one.
std::optional<SpeechMarks> readSpeechMarks(const std::string& wavPath);
// Seconds into the audio where the first word at or after `offset` of the spoken text
// begins; nullopt when no mark reaches it.
std::optional<double> secondsAtOffset(const SpeechMarks& m, std::int64_t offset);

}  // namespace vocarta::conversion
