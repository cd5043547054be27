#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class InfoCommand : public Command {
public:
    std::string name() const override { return "info"; }
    std::string summary() const override { return "сведения о книге"; }
    std::string usage() const override { return "vocarta-cli info\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «info» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace vocarta::cli
