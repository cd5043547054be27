/*
 * Resumes an interrupted voicing: it checks the arguments, takes the run lock, layers the given
 * voicing options over the starting settings and hands the result to runVoicing. Only voicing
 * options are declared, so an option of text preparation alone is refused as unknown.
 */
#include <filesystem>
#include <ostream>

#include "command.h"
#include "conversion/resume_file.h"
#include "run_guards.h"
#include "text/error.h"
#include "voicing_options.h"
#include "voicing_run.h"

namespace vocarta::cli {
namespace {

class ContinueCommand : public Command {
  public:
    std::string name() const override { return "continue"; }
    std::string summary() const override {
        return "продолжает прерванную озвучку по файлу Vocarta.tmp";
    }
    std::string usage() const override {
        return "vocarta-cli continue [ПАПКА_КНИГИ] [параметры]\n"
               "  Озвучивает фрагменты книги с места, записанного в Vocarta.tmp (текущий\n"
               "  каталог), до последнего. Параметры озвучки — данные здесь или по умолчанию.\n"
               "  С папкой книги — ту книгу, с её собственного места (каждая папка книги\n"
               "  помнит его сама, даже когда Vocarta.tmp уже называет другую книгу).\n"
               "Параметры:\n" +
               voicingOptionsUsage();
    }

    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override {
        std::set<std::string> valueOptions, flags;
        addVoicingOptions(valueOptions, flags);
        Args a(args, valueOptions, flags);
        std::string bookFolder;
        // A single non-empty argument is the book folder. Otherwise `bookFolder` stays empty, and
        // requirePositional(0) refuses whatever was given, including a lone "" from an unset shell
        // variable.
        if (a.positional().size() == 1 && !a.positional()[0].empty()) {
            bookFolder = a.positional()[0];
            // With the error code, a path that cannot be examined ends in the usage message below
            // instead of a filesystem exception.
            std::error_code ec;
            if (!std::filesystem::is_directory(bookFolder, ec))
                throw UsageError("«" + bookFolder +
                                 "» — не папка: укажите папку книги, которую продолжить");
        } else {
            a.requirePositional(0, "");
        }
        // Taken after the arguments are checked and held until runVoicing has returned.
        RunLock lock;
        settings::Settings s = startingSettings(a);
        // A copy, so `s` still has the starting values when saveSettingsOption and runVoicing
        // receive it beside the changed `p`.
        conversion::JobParameters p = s.job;
        applyVoicingOptions(a, p);
        tellSettingsEncoder(a, p, err);
        saveSettingsOption(a, s, p);
        return runVoicing(a, s, p, out, err, {}, bookFolder);
    }
};

}  // namespace

std::unique_ptr<Command> makeContinueCommand() {
    return std::make_unique<ContinueCommand>();
}

}  // namespace vocarta::cli
