#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class ContinueCommand : public Command {
public:
    std::string name() const override { return "continue"; }
    std::string summary() const override { return "продолжает прерванную озвучку по файлу Vocarta.tmp"; }
    std::string usage() const override { return "vocarta-cli continue\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «continue» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makeContinueCommand() { return std::make_unique<ContinueCommand>(); }

}  // namespace vocarta::cli
