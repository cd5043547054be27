#pragma once
// What convert and continue share: the chunk loop run with its progress and summary.
#include <functional>
#include <iosfwd>
#include <string>

#include "args.h"
#include "conversion/job_parameters.h"
#include "settings/settings_file.h"

namespace vocarta::cli {

// Encodes a short silence with `p`'s encoder (resolved) and options; throws vocarta::Error
// with the encoder's last message when it fails, so that no book is voiced with them.
// False when Ctrl-C stopped it (the encoder has ended).
bool checkEncoderOnTrial(const conversion::JobParameters& p);

// Runs the chunk loop from the resume file in the current directory with the real speech
// engine, the encoder and a progress display; prints the summary. Returns the exit code:
// 0 all chunks MP3, 1 some failed, 130 stopped (Ctrl-C). `prepare`, when given, runs once
// the encoder and the voice have been checked and before the chunk loop (convert's text
// side); a non-zero result ends the run with that code. `bookFolder`, when given, is the
// book to continue from its own resume point.
int runVoicing(const Args& a, const settings::Settings& s, conversion::JobParameters p,
               std::ostream& out, std::ostream& err, const std::function<int()>& prepare = {},
               const std::string& bookFolder = {});

}  // namespace vocarta::cli
