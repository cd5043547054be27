#pragma once
// JobParameters: the values of the window's controls that a conversion reads, with their
// ranges and defaults. The window, the CLI and the settings file all fill this one record.
// Paths are UTF-8 (file-system names); they become cp1251 only inside files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vocarta::conversion {

inline constexpr const char* kDefaultEncoderOptions =
    " -b32 -m m -h --scale 3 --lowpass 6 --strictly-enforce-ISO ";

struct IntRange {
    int min;
    int max;
};

inline constexpr IntRange kChunkMinutesRange{1, 30};
inline constexpr IntRange kSpeedRange{135, 190};
inline constexpr IntRange kPitchRange{70, 190};
inline constexpr IntRange kPauseRange{0, 500};
inline constexpr IntRange kJobsRange{1, 64};
inline constexpr IntRange kVoiceRange{1, 999};  // voice numbers as the user sees them

struct JobParameters {
    std::string workFolder;   // workFolderList: working folder; the book folder goes inside it
    std::string bookPath;     // bookPath: full path of the current book
    std::string bookName;     // book title: file name up to its first "."
    std::string encoderPath;  // encoderFolderList + encoderFileList; empty = "lame" found on PATH
    std::string encoderOptions = kDefaultEncoderOptions;  // encoderOptionsBox, passed as typed
    int chunkMinutes = 15;                                // chunkMinutesSlider
    int narrationSpeed = 136;                             // narrationSpeedSlider
    int speechSpeed = 150;                                // speechSpeedSlider, direct speech
    int authorSpeed = 136;                                // authorSpeedSlider, author's remarks
    int narrationPitch = 100;                             // narrationPitchSlider
    int speechPitch = 130;                                // speechPitchSlider
    int authorPitch = 90;                                 // authorPitchSlider
    int paragraphPause = 500;                             // pauseSlider, milliseconds
    bool minimise = false;  // minimiseCheck "Сворачивать при работе"
    bool trimTails = true;  // trimTailsCheck "Обрезать хвосты"
    bool shutDown = false;  // shutDownCheck "После выполнения выключить компьютер"
    bool textOnly = false;         // singleFileCheck "Единым   файлом"
    bool deleteWav = true;         // deleteWavCheck "Удалять WAV"
    bool deleteTxt = true;         // deleteTxtCheck "Удалять TXT"
    std::optional<int> voice = 0;  // 0-based engine index; none when no engine was listed
    int jobs = 1;                  // encoder processes that may run at once
    // Milliseconds an encoder may run before it is ended; 0: no limit.
    std::int64_t encoderTimeoutMs = 0;
    bool normalise = true;  // speak "Глава XII" as "Глава двенадцатая" (the engine does it)
    // Every chunk after the first begins with "блок N" and every chunk ends with "конец
    // блока N", so a listener knows where a track starts and ends.
    bool announceChunks = true;
    // Once every chunk is voiced, the book is also built into one «<название>.m4b» with its
    // chapters beside the book folder.
    bool buildM4b = false;
};

// Encoders to run at once when nobody chose: one per core, within kJobsRange.
int defaultEncoderJobs();

// Russian messages for every value outside its range; empty when all are valid.
std::vector<std::string> validate(const JobParameters& p);

// Book title from a file name: the text before its first "."; the whole name without one.
std::string titleFromFileName(const std::string& fileName);

// Chunk budget `maximum`: minutes x (sum of the three speeds) x 2.16 characters.
double chunkBudget(const JobParameters& p);

}  // namespace vocarta::conversion
