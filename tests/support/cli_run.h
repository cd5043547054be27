#pragma once
// Runs a vocarta-cli subcommand in this process and keeps its exit code and what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "vocarta-cli/command.h"

namespace vocarta::testing {

struct CliRun {
    int code;
    std::string out, err;
};

// `words` lead the arguments: the subcommand ("info") and, for dict, its action.
inline CliRun runCli(std::vector<std::string> words, const std::vector<std::string>& args) {
    words.insert(words.end(), args.begin(), args.end());
    std::ostringstream out, err;
    int code = vocarta::cli::dispatch(words, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace vocarta::testing
