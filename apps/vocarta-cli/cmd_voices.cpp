#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class VoicesCommand : public Command {
public:
    std::string name() const override { return "voices"; }
    std::string summary() const override { return "список голосов"; }
    std::string usage() const override { return "vocarta-cli voices\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «voices» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makeVoicesCommand() { return std::make_unique<VoicesCommand>(); }

}  // namespace vocarta::cli
