#pragma once
// "vocarta-cli dict check": the dictionary checks of the editor (duplicates, conflicts,
// overlaps). cmd_dict.cpp hands it everything after "check".
#include <iosfwd>
#include <string>
#include <vector>

namespace vocarta::cli {

int runDictCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vocarta::cli
