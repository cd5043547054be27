#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class RecodeCommand : public Command {
public:
    std::string name() const override { return "recode"; }
    std::string summary() const override { return "перекодирует книгу в Windows-1251"; }
    std::string usage() const override { return "vocarta-cli recode\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «recode» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makeRecodeCommand() { return std::make_unique<RecodeCommand>(); }

}  // namespace vocarta::cli
