#pragma once
// Dictionary files named on the command line (--dict, dict show/save/check): every command
// refuses a file that is no dictionary by the same rule, before anything is loaded or
// written.
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/load_files.h"

namespace vocarta::cli {

// Throws vocarta::Error when `path` is plainly something else given by mistake (a book, a
// picture, a program): a file with NUL bytes or with no "=" in its start. A file that cannot
// be read, or is no plain file, is left to the load to refuse with its own message.
void requireDictionaryText(const std::string& path);

// Loads `paths` as dictionary::loadFiles does, each file checked first. Running out of
// memory names the file being loaded.
void loadNamedDictionaries(dictionary::Dictionary& d, const std::vector<std::string>& paths,
                           const dictionary::LoadOne& loadOne = {});

}  // namespace vocarta::cli
