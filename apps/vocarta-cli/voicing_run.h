#pragma once
// What convert and continue share: the voicing options, the settings file options, the
// progress display and the chunk loop run with its summary.
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>

#include "args.h"
#include "conversion/job_parameters.h"
#include "settings/settings_file.h"

namespace vocarta::cli {

// --voice --encoder --encoder-options --jobs --settings --save-settings, --keep-wav --keep-txt
// --no-normalise.
void addVoicingOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags);
std::string voicingOptionsUsage();

// The parameters a command starts from: the --settings file when given (every problem in
// it is an error), else the defaults; jobs defaults to the number of cores.
settings::Settings startingSettings(const Args& a);

// Applies the voicing options on top of `p` (the voice is checked later, against the
// engine). Throws UsageError.
void applyVoicingOptions(const Args& a, conversion::JobParameters& p);

// Writes --save-settings FILE when given.
void saveSettingsOption(const Args& a, settings::Settings s, const conversion::JobParameters& p);

// Runs the chunk loop from the resume file in the current directory with the real speech
// engine, the encoder and a progress display; prints the summary. Returns the exit code:
// 0 all chunks MP3, 1 some failed, 130 stopped (Ctrl-C). `prepare`, when given, runs once
// the encoder and the voice have been checked and before the chunk loop (convert's text
// side); a non-zero result ends the run with that code.
int runVoicing(const Args& a, const settings::Settings& s, conversion::JobParameters p,
               std::ostream& out, std::ostream& err, const std::function<int()>& prepare = {});

// "1:02:03" or "2:03".
std::string formatDuration(double seconds);

}  // namespace vocarta::cli
