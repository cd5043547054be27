#pragma once
// The program's own data (the default stress dictionary, voice files) and how the default
// dictionary joins a user's.
//
// The data folder is found from the running program: «<prefix>/share/vocarta» next to the
// «<prefix>/bin» it was installed into, else the source tree's «data» folder for a program
// run from its build tree. The default dictionary is used when the user chose none.
#include <string>
#include <vector>

#include "dictionary/dictionary.h"

namespace vocarta::settings {

// The data folder, or empty when neither exists.
std::string dataDir();

// «<data>/dictionaries/stress-ru.dic», or empty when it is not there.
std::string defaultDictionaryPath();

// Loads `path` as the dictionary picker does (`merge`: into what is in memory). When the
// dictionary in memory is the default one alone, a merge puts the user's file first and
// keeps only those default rules whose word the user's file has no rule for, so the user's
// own entries decide every word they name. Throws vocarta::Error as Dictionary::load.
void loadDictionaryFile(dictionary::Dictionary& d, const std::string& path, bool merge);

// The same for a list of files, first to last, the first replacing what is in memory.
void loadDictionaryFiles(dictionary::Dictionary& d, const std::vector<std::string>& paths);

}  // namespace vocarta::settings
