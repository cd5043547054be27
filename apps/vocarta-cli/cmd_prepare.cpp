#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class PrepareCommand : public Command {
public:
    std::string name() const override { return "prepare"; }
    std::string summary() const override { return "готовит книгу: текстовые фрагменты и файл продолжения"; }
    std::string usage() const override { return "vocarta-cli prepare\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «prepare» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makePrepareCommand() { return std::make_unique<PrepareCommand>(); }

}  // namespace vocarta::cli
