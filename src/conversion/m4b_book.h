#pragma once
// One M4B file of a voiced book folder: AAC audio in MP4, encoded by the `ffmpeg` program
// (run hidden through the ProcessRunner, with an argument vector), with a chapter mark at the
// time each chapter of the folder's chapter list is heard, and the book's title, author,
// year, genre and cover.
//
// «FOLDER/../<название>.m4b», beside the book folder. The audio comes from the chunks' WAV
// files when every chunk still has one (no second lossy step), else from their MP3s. The
// file is written under a hidden temporary name beside it and renamed into place whole; a
// stop (or a failure) removes the temporary file, so the folder is left as it was, and
// building again starts afresh.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "conversion/process_runner.h"

namespace vocarta::conversion {

struct M4bChapter {
    std::string title;  // UTF-8
    double start = 0;   // seconds into the whole book
    double end = 0;
};

struct M4bPlan {
    std::string folder;                // the book folder
    std::string title;                 // UTF-8
    std::string output;                // «<название>.m4b» beside the folder
    std::vector<std::string> sources;  // one audio file per chunk, in order
    bool fromWav = false;
    double seconds = 0;  // the sources' sum
    std::vector<M4bChapter> chapters;
};

// What would be encoded. Throws vocarta::Error (Russian) when the folder is missing or holds
// no chunk audio, or when a chunk before the last has neither MP3 nor WAV.
M4bPlan planM4b(const std::string& bookFolder);

// The ffmetadata text of the plan: tags and chapters.
std::string ffmetadata(const M4bPlan& plan, const std::vector<std::string>& authors,
                       const std::string& year);

struct M4bResult {
    M4bPlan plan;
    bool stopped = false;               // `stop` was set: nothing was written
    std::vector<std::string> warnings;  // Russian: what the file was made without
};

// Builds the file. `pump` is called while ffmpeg runs; `stop` is checked after each pump.
// `ffmpeg`: the program, found on PATH by default. Throws vocarta::Error (Russian) when
// ffmpeg cannot start or fails; the temporary file is gone then.
M4bResult buildM4b(const std::string& bookFolder, ProcessRunner& runner,
                   const std::atomic<bool>& stop, const std::function<void()>& pump,
                   const std::string& ffmpeg = "ffmpeg");

}  // namespace vocarta::conversion
