#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class SayCommand : public Command {
public:
    std::string name() const override { return "say"; }
    std::string summary() const override { return "произносит текст или файл"; }
    std::string usage() const override { return "vocarta-cli say\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «say» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makeSayCommand() { return std::make_unique<SayCommand>(); }

}  // namespace vocarta::cli
