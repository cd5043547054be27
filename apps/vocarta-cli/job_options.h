#pragma once
// The options of every command that prepares a book (prepare, convert): working folder,
// dictionaries, chunk minutes, speeds, pitches, pause and the two text switches. Each value
// is checked against its range here, with a Russian message naming the option (exit 2).
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "args.h"
#include "conversion/job_parameters.h"

namespace vocarta::cli {

// Adds the option names to the sets handed to Args.
void addJobOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags);

// The usage lines for these options, to append to a command's usage().
std::string jobOptionsUsage();

// Fills `p` from the parsed options (the book itself is positional and set by the caller);
// `dictionaries` receives the --dict files in the order given. Throws UsageError, and
// vocarta::Error for a --dict file that is no dictionary (see requireDictionaryText).
void applyJobOptions(const Args& args, conversion::JobParameters& p,
                     std::vector<std::string>& dictionaries);

// The code page named by --code-page (library/code_page.h); nullopt without the option.
// UsageError for a name it does not know.
std::optional<int> codePageOption(const Args& args);

// The default stress dictionary joins `dicts` when none is named (or after them with
// --with-default-dict); --no-dict empties the list. Says on `err` which default is used.
void addDefaultDictionary(const Args& args, std::vector<std::string>& dicts, std::ostream& err);

}  // namespace vocarta::cli
