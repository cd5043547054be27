#pragma once
// "vocarta-cli dict check": the dictionary checks of the editor (duplicates, conflicts,
// overlaps). cmd_dict.cpp hands it everything after "check".
#include <iosfwd>
#include <string>
#include <vector>

namespace vocarta::cli {

class Args;

// The folder "dict save" and "dict check --save" write to: --dir when given, else the folder
// of the first dictionary named.
std::string saveFolder(const Args& a);

int runDictCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vocarta::cli
