#pragma once
// The options of the commands that voice a book (convert, continue): voice, encoder, what
// is kept, jobs, and the settings file read and written.
#include <iosfwd>
#include <set>
#include <string>

#include "args.h"
#include "conversion/job_parameters.h"
#include "settings/settings_file.h"

namespace vocarta::cli {

// --voice --encoder --encoder-options --quality --jobs --settings --save-settings, --keep-wav
// --keep-txt
// --no-normalise.
void addVoicingOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags);
std::string voicingOptionsUsage();

// The voice of each role (--narration-voice, --character-voice, --author-voice) and, where
// the command takes it, --voice ID|N for all: the ids are parsed here (UsageError), checked
// against the voice list before voicing.
void addRoleVoiceOptions(std::set<std::string>& valueOptions);
std::string roleVoiceOptionsUsage(bool withVoiceOption);
void applyRoleVoiceOptions(const Args& a, conversion::JobParameters& p);

// The parameters a command starts from: the --settings file when given (every problem in
// it is an error), else the defaults; jobs defaults to the number of cores.
settings::Settings startingSettings(const Args& a);

// Applies the voicing options on top of `p` (the voice is checked later, against the
// engine). Throws UsageError.
void applyVoicingOptions(const Args& a, conversion::JobParameters& p);

// An encoder the --settings file names that is not the lame on PATH runs, but is named on
// the run's first line (conversion::checkEncoder decides); nothing for any other encoder.
void tellSettingsEncoder(const Args& a, const conversion::JobParameters& p, std::ostream& err);

// Writes --save-settings FILE when given.
void saveSettingsOption(const Args& a, settings::Settings s, const conversion::JobParameters& p);

}  // namespace vocarta::cli
