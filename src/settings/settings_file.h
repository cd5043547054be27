#pragma once
// The settings file "Vocarta.ini": 26 lines "key =value" in a fixed order, cp1251, CR LF,
// read by position and the first "=" of each line. A key text changed by hand does not
// matter; a line carrying another line's key means the lines have shifted.
// Our own files carry more lines after them (the number of encoder processes, whether
// numbers and abbreviations are spoken as a reader says them, the window's choice of an M4B
// book after the MP3s -- vocarta-cli goes by its --m4b alone); these are optional: a file
// without them, or with a blank or a comment there, loads all the same.
//
// Usage:
//   Settings s = defaultSettings();            // the window's values before any load
//   auto problems = loadSettings(path, s);     // empty = loaded; else Russian messages,
//                                              // the valid lines are applied anyway
//   saveSettings(path, s);                     // atomic; vocarta::Error on failure
//
// Paths are UTF-8 in memory and cp1251 in the file; a path cp1251 cannot hold is refused
// on save with a message instead of being stored mangled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/job_parameters.h"

namespace vocarta::settings {

inline constexpr const char* kSettingsFileName = "Vocarta.ini";
inline constexpr int kSettingsLines = 26;  // what every settings file must have
// What we write: plus jobs, normalising, the chunk announcement, the voice id of each role,
// the neural voices' folder and the M4B book.
inline constexpr int kSettingsLinesOwn = 34;
// A settings file is a few hundred bytes. Anything far beyond that is not one, and is
// refused before it is read rather than held in memory.
inline constexpr std::uint64_t kMaxSettingsFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxSettingsLineBytes = 16 * 1024;  // a long path and then some

// The job parameters plus the values of the pickers that are not job parameters.
// A "drive" is the mount point that holds the folder next to it.
struct Settings {
    conversion::JobParameters job;  // working folder (line 2), options, sliders, checks
    std::string workDrive;          // 1
    std::string dictionaryDrive;    // 3
    std::string dictionaryFolder;   // 4
    std::string dictionaryFile;     // 5, file name without folder
    std::string encoderDrive;       // 6
    std::string encoderFolder;      // 7
    std::string encoderFile;        // 8, file name without folder
    std::string libraryDrive;       // 10
    std::string libraryFolder;      // 11

    // Dictionary folder + "/" + file name, or empty when no file is named.
    std::string dictionaryPath() const;
};

// The defaults the window shows before a file is loaded: job parameter defaults, every
// picker on `currentDir` (the process's current directory when empty).
Settings defaultSettings(const std::string& currentDir = {});

// Reads the file into `s` line by line. Returns the problems found (missing file, fewer
// than 26 lines, a number out of range or not a number, a check box other than 0/1/2 --
// 2, the grey state, loads as on), each naming its line; lines without a problem are
// applied, the rest keep their values. A file larger than kMaxSettingsFileBytes, or with a
// line longer than kMaxSettingsLineBytes, is refused whole: one problem, nothing applied.
// Lines after the 26th are optional: absent or blank, they keep the value `s` holds (the
// caller's default) and are no problem. One that carries its own key has its value checked
// as any other line's; one that does not (a comment, another program's line) keeps the
// value and is named in `warnings` when given.
// job.encoderPath follows the encoder folder and file (empty when no file is named).
// A file whose line carries the key of another line (one deleted, doubled or inserted,
// so that the values after it are shifted) is damaged: one problem naming that line, and
// nothing of it is applied.
std::vector<std::string> loadSettings(const std::string& path, Settings& s,
                                      std::vector<std::string>* warnings = nullptr);

// The same load, telling whether anything of the file reached `s` (false for a missing,
// oversized or damaged file), so that a face shows nothing of a file refused whole.
struct SettingsLoad {
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    bool applied = false;
};
SettingsLoad readSettings(const std::string& path, Settings& s);

// The chunk loop's settings load for the window: `p` takes the file's values (the book
// and the other fields the file does not hold stay). Returns the problems as loadSettings.
std::vector<std::string> loadJobParameters(const std::string& path, conversion::JobParameters& p);

// Every chunk loop begins by loading the settings file. True when it goes on without it:
// right after a start on a machine that has never saved its settings, the values the text
// was just prepared with are the known ones, and the run voices with them instead of
// stopping for a file the user never made.
bool voicesWithoutSettingsFile(bool rightAfterStart, const std::string& path);

// Writes our lines (kSettingsLinesOwn) atomically. The encoder folder and file come from
// job.encoderPath when it is set. Throws vocarta::Error (nothing is written) when a value cannot be
// stored.
void saveSettings(const std::string& path, const Settings& s);

// One row of the table that load, save and the defaults walk.
struct SettingsLine {
    // VoiceId: a voice id, or blank for "the voice number decides"; VoicesFolder: a folder,
    // blank for the default one.
    enum class Kind { Drive, Folder, FileName, Text, Number, Check, Voice, VoiceId, VoicesFolder };
    int line;
    const char* key;  // UTF-8, ends with " ="
    Kind kind;
    int defaultValue;            // Number and Check
    conversion::IntRange range;  // Number
};
const std::vector<SettingsLine>& settingsTable();

}  // namespace vocarta::settings
