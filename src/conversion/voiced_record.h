#pragma once
// The voiced record: a small file in the book folder that says, for every chunk MP3 there,
// what it was made from: a hash of the chunk's text file (its bytes, after the dictionary)
// and a hash of the voice settings (voice, speeds, pitches, pause, encoder and its options,
// normalising). A new conversion of the book keeps an MP3 whose chunk has the same text and
// is voiced with the same settings, and voices only the chunks that changed.
//
// File ".vocarta-voiced", ASCII lines with CR LF, unknown or broken lines ignored:
//   vocarta-voiced 1
//   0001 9c1f0e2a77b3d415 04d2b8e61a0f3c97 78
// (chunk, text hash, settings hash, the chunk total its tags were written for).
//
// Usage:
//   VoicedRecord record = readVoicedRecord(bookFolder);
//   record[k] = {chunkTextHash(txt), voiceSettingsHash(p), lastChunk};
//   writeVoicedRecord(bookFolder, record);   // atomically; throws vocarta::Error
#include <map>
#include <string>

#include "conversion/job_parameters.h"

namespace vocarta::conversion {

inline constexpr const char* kVoicedRecordName = ".vocarta-voiced";

struct VoicedFrom {
    std::string text;      // chunkTextHash of the text the MP3 was spoken from
    std::string settings;  // voiceSettingsHash of the settings it was voiced with
    int total = 0;         // the number of chunks its tags count
};

using VoicedRecord = std::map<int, VoicedFrom>;

// Hash of the file's bytes (16 hexadecimal digits); empty when it cannot be read.
std::string chunkTextHash(const std::string& path);

// Hash of the settings that shape a chunk's audio beyond its text. The encoder is named as
// the run would find it (the lame on PATH for an empty one).
std::string voiceSettingsHash(const JobParameters& p);

// The record of `bookFolder`; empty when there is none or it is not one.
VoicedRecord readVoicedRecord(const std::string& bookFolder);

// Replaces the record of `bookFolder` atomically. Throws vocarta::Error (Russian).
void writeVoicedRecord(const std::string& bookFolder, const VoicedRecord& record);

// True when `record` says the MP3 of chunk `k` was made from the text `textHash` with the
// settings `settingsHash`.
bool voicedFromSame(const VoicedRecord& record, int k, const std::string& textHash,
                    const std::string& settingsHash);

}  // namespace vocarta::conversion
