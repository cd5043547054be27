/*
 * Lists the speech engine's voices, numbered from one, and rejects arguments before the engine is
 * started, so a mistyped call costs nothing and ends in the usage exit code.
 */
#include <ostream>

#include "command.h"
#include "platform/espeak_engine.h"

namespace vocarta::cli {
namespace {

class VoicesCommand : public Command {
  public:
    std::string name() const override { return "voices"; }
    std::string summary() const override { return "список голосов"; }
    std::string usage() const override {
        return "vocarta-cli voices\n"
               "  Показывает пронумерованный список голосов синтезатора речи;\n"
               "  номер годится для «say --voice N».\n";
    }
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream&) override {
        if (!args.empty()) throw UsageError("команда «voices» не принимает аргументов");
        platform::EspeakEngine engine;
        engine.initialise();
        // Numbers run from 1 to engineCount() inclusive. The voice option parser subtracts one
        // from the same number, so both must change together.
        for (int n = 1; n <= engine.engineCount(); ++n)
            out << n << ". " << engine.engineName(n) << "\n";
        return kExitOk;
    }
};

}  // namespace

std::unique_ptr<Command> makeVoicesCommand() {
    return std::make_unique<VoicesCommand>();
}

}  // namespace vocarta::cli
