#pragma once
// vocarta::Error: the one exception type of the program. Its message is Russian, in UTF-8,
// ready to be shown to the user. Throw inside an operation; catch once at its boundary
// (the job's run, a CLI subcommand, a window slot).
#include <stdexcept>
#include <string>

namespace vocarta {

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& messageUtf8) : std::runtime_error(messageUtf8) {}
};

}  // namespace vocarta
