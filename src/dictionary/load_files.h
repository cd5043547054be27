#pragma once
// Several dictionary files read as one, as the merge switch does.
#include <functional>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"

namespace vocarta::dictionary {

// Throws vocarta::Error when `path` is plainly something else given by mistake (a book, a
// picture, a program): a file with NUL bytes or with no "=" in its start. A file that cannot
// be read, or is no plain file, is left to the load to refuse with its own message.
void requireDictionaryText(const std::string& path);

// Reads one file into `d`, joining what is there when `merge`, else replacing it.
using LoadOne = std::function<void(Dictionary& d, const std::string& path, bool merge)>;

// Reads `paths` first to last: the first replaces what `d` holds, the others join it.
// `loadOne` reads each file (Dictionary::load when empty); what it throws ends the reading.
void loadFiles(Dictionary& d, const std::vector<std::string>& paths, const LoadOne& loadOne = {});

}  // namespace vocarta::dictionary
