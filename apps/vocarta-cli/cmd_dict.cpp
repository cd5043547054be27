#include <ostream>

#include "command.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

class DictCommand : public Command {
public:
    std::string name() const override { return "dict"; }
    std::string summary() const override { return "словарь произношения: показать, сохранить, проверить"; }
    std::string usage() const override { return "vocarta-cli dict\n"; }
    int run(const std::vector<std::string>&, std::ostream&, std::ostream&) override {
        throw vocarta::Error("команда «dict» пока не готова");
    }
};

}  // namespace

std::unique_ptr<Command> makeDictCommand() { return std::make_unique<DictCommand>(); }

}  // namespace vocarta::cli
