#include <cerrno>
#include <new>
#include <ostream>
#include <sstream>

#include "args.h"
#include "command.h"
#include "progress_display.h"
#include "text/error.h"
#include "text/system_error.h"

namespace vocarta::cli {

std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> v;
    v.push_back(makePrepareCommand());
    v.push_back(makeConvertCommand());
    v.push_back(makeContinueCommand());
    v.push_back(makeBatchCommand());
    v.push_back(makeVoicesCommand());
    v.push_back(makeSayCommand());
    v.push_back(makeInfoCommand());
    v.push_back(makeRecodeCommand());
    v.push_back(makeImportCommand());
    v.push_back(makeDictCommand());
    v.push_back(makeTagCommand());
    v.push_back(makeM4bCommand());
    return v;
}

namespace {
void printHelp(std::ostream& out) {
    out << "Vocarta: превращает русскую книгу (простой текст, FB2, EPUB или HTML) в аудиокнигу "
           "MP3.\n"
           "Использование: vocarta-cli КОМАНДА [параметры]\n\nКоманды:\n";
    for (auto& c : allCommands()) out << "  " << c->name() << " — " << c->summary() << "\n";
    out << "\nОбщие параметры:\n"
           "  -q, --quiet   ничего не писать в стандартную ошибку, если команда удалась;\n"
           "                если нет — написать всё, что она сказала\n"
           "  -v, --verbose  подробнее: команда каждого кодировщика и время каждого\n"
           "                 фрагмента (convert, continue, batch)\n"
           "Файл «-» — стандартный ввод (книга prepare и convert, say -f) или вывод (say -o).\n"
           "Настроек окна (~/.config/vocarta/Vocarta.ini) команды сами не читают: файл\n"
           "настроек — только --settings ФАЙЛ, рабочий каталог — --workdir или текущий.\n"
           "\nПодробнее: vocarta-cli КОМАНДА --help\n";
}
}  // namespace

namespace {
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp(args.empty() ? err : out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "--version") {
        out << "vocarta-cli " << VOCARTA_VERSION_STRING << "\n";
        return kExitOk;
    }
    for (auto& c : allCommands()) {
        if (c->name() != args[0]) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        for (auto& a : rest)
            if (a == "--help" || a == "-h") {
                out << c->usage();
                return kExitOk;
            }
        try {
            return c->run(rest, out, err);
        } catch (const UsageError& e) {
            err << "vocarta-cli " << c->name() << ": " << e.what() << "\n";
            return kExitUsage;
        } catch (const vocarta::Error& e) {
            err << "vocarta-cli " << c->name() << ": " << e.what() << "\n";
            return kExitFailure;
        } catch (const std::bad_alloc&) {
            // Where the command knows what it was doing, it says so in a vocarta::Error.
            err << "vocarta-cli " << c->name()
                << ": недостаточно памяти, команда прервана; закройте другие программы или "
                   "возьмите файл поменьше\n";
            return kExitFailure;
        } catch (const std::exception& e) {
            err << "vocarta-cli " << c->name() << ": внутренняя ошибка: " << e.what() << "\n";
            return kExitFailure;
        }
    }
    std::vector<std::string> names;
    for (auto& c : allCommands()) names.push_back(c->name());
    const std::string near = nearestName(args[0], names);
    err << "vocarta-cli: неизвестная команда «" << args[0] << "»"
        << (near.empty() ? std::string() : "; может быть, " + near + "?")
        << ". Список команд: vocarta-cli --help\n";
    return kExitUsage;
}
}  // namespace

int dispatch(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
    // -q, --quiet: what a command says on standard error is held back and shown only when it
    // fails, so that a script sees a success in silence and a failure with everything that
    // led to it. -v, --verbose: the voicing's details on standard error. Either stands before
    // the command's name or alone among its arguments; as another option's value ("--title
    // -q") or after "--" it is that value.
    std::vector<std::string> args;
    bool quiet = false;
    auto take = [&](const std::string& flag) {
        if (flag == "-q" || flag == "--quiet") quiet = true;
        if (flag == "-v" || flag == "--verbose") setVerbose(true);
    };
    std::size_t k = 0;
    for (; k < given.size() && isCommonFlag(given[k]); ++k) take(given[k]);
    args.assign(given.begin() + static_cast<std::ptrdiff_t>(k), given.end());
    if (!args.empty())
        for (auto& c : allCommands()) {
            if (c->name() != args[0]) continue;
            // The command's own option table tells which stand alone: its arguments are read
            // (and nothing is run) first.
            std::ostringstream none;
            try {
                ArgsReadOnly readOnly;
                c->run({args.begin() + 1, args.end()}, none, none);
            } catch (const ArgsRead& r) {
                for (const std::string& f : r.commonFlags) take(f);
            } catch (...) {
                // Refused before its options were read: the run itself says why.
            }
        }
    std::ostringstream held;
    const int code = runCommand(args, out, quiet ? held : err);
    if (quiet && code != kExitOk) err << held.str();
    // What could not be written (a full disk, a closed pipe's reader gone) is a failure too:
    // a script must not take a cut-off list or WAV for the whole of it.
    errno = 0;
    out.flush();
    if (!out.fail()) return code;
    const int why = errno;
    err << "vocarta-cli: вывод не записан"
        << (why ? ": " + systemErrorText(why) : std::string(" (ошибка записи)")) << "\n";
    return code == kExitOk ? kExitFailure : code;
}

}  // namespace vocarta::cli
