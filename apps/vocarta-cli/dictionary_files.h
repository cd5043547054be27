#pragma once
// Dictionary files named on the command line (--dict, dict show/save/check): every command
// refuses a file that is no dictionary by the same rule, before anything is loaded or
// written.
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/load_files.h"

namespace vocarta::cli {

using dictionary::requireDictionaryText;

// Loads `paths` as dictionary::loadFiles does, each file checked first (settings::
// loadDictionaryFile checks it itself). Running out of
// memory names the file being loaded.
void loadNamedDictionaries(dictionary::Dictionary& d, const std::vector<std::string>& paths,
                           const dictionary::LoadOne& loadOne = {});

}  // namespace vocarta::cli
