// "vocarta-cli dict": show a dictionary, save it in the own format; "check" lives in
// cmd_dict_check.cpp.
#include <filesystem>
#include <ostream>

#include "args.h"
#include "command.h"
#include "dict_check.h"
#include "dictionary/dictionary.h"
#include "dictionary/overlap_scan.h"
#include "dictionary_files.h"
#include "terminal_text.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta::cli {
namespace {

using dictionary::Dictionary;

// Every file goes into the same Dictionary in the order given, so the order matters: the second
// and later files are merged into what the first one left.
Dictionary loadAll(const std::vector<std::string>& files) {
    Dictionary d;
    loadNamedDictionaries(d, files);
    return d;
}

// Expects a loaded dictionary and only reads it. Free text such as the version goes through
// terminalText, because the dictionary holds it in cp1251.
void printSummary(const Dictionary& d, std::ostream& out) {
    // A version that is empty or made of spaces alone has no character other than a space, so the
    // search gives npos and the version is reported as not given.
    if (d.version.find_first_not_of(' ') == std::string::npos)
        out << "Версия словаря: не указана\n";
    else
        out << "Версия словаря: «" << terminalText(d.version) << "»\n";
    out << "Рабочих пар: " << d.dicItem() << "\n";
    // Both bounds are block numbers in use, hence the <= here and in the --blocks loop below.
    for (int n = dictionary::kFirstBlock; n <= dictionary::kLastBlock; ++n)
        out << "Блок " << n << " (" << dictionary::blockName(n) << "): " << d.block(n).count()
            << "\n";
    out << "Всего записей: " << d.totalEntries() << "\n";
}

// Shows the merged dictionary and writes no file. The summary is printed on every successful call;
// --pairs and --blocks each add a section after it, in that order, whatever their order on the
// command line.
int runShow(const std::vector<std::string>& rest, std::ostream& out) {
    Args a(rest, {}, {"--pairs", "--blocks"});
    if (a.positional().empty()) throw UsageError("укажите хотя бы один файл словаря");
    Dictionary d = loadAll(a.positional());
    printSummary(d, out);
    if (a.flag("--pairs")) {
        out << "Рабочие пары (искомое → замена):\n";
        // The two lists are parallel: entry k of one belongs to entry k of the other. The loop is
        // bounded by the search texts alone, so both must have the same length. They are
        // references into d, which must not change while they are in use.
        const auto& f = d.findTexts();
        const auto& r = d.replacementTexts();
        for (std::size_t k = 0; k < f.size(); ++k)
            out << "«" << terminalText(f[k]) << "» → «" << terminalText(r[k]) << "»\n";
    }
    if (a.flag("--blocks")) {
        for (int n = dictionary::kFirstBlock; n <= dictionary::kLastBlock; ++n) {
            // The heading is printed for an empty block too, so a reader of the output finds each
            // block number once.
            out << "# Блок " << n << " (" << dictionary::blockName(n) << ")\n";
            for (const auto& e : d.block(n).entries()) out << terminalText(e) << "\n";
        }
    }
    return kExitOk;
}

// Merges the files and saves the result under a new version. The arguments are checked and the
// version converted before any dictionary is loaded, so a mistake there costs no loading and
// leaves the target folder alone.
int runSave(const std::vector<std::string>& rest, std::ostream& out) {
    Args a(rest, {"--version", "--dir"}, {});
    if (a.positional().empty()) throw UsageError("укажите хотя бы один файл словаря");
    auto v = a.value("--version");
    if (!v) throw UsageError("укажите версию словаря: --version V (например 00012)");
    std::string version = text::utf8ToCp1251Strict(*v, "версия словаря");
    Dictionary d = loadAll(a.positional());
    // Replaces whatever version the loaded files brought. It has to be set before save, which
    // takes the version from the dictionary itself.
    d.version = version;
    out << d.save(saveFolder(a)) << "\n";
    return kExitOk;
}

class DictCommand : public Command {
  public:
    std::string name() const override { return "dict"; }
    std::string summary() const override {
        return "словарь произношения: показать, сохранить, проверить";
    }
    std::string usage() const override {
        return "Использование:\n"
               "  vocarta-cli dict show ФАЙЛ... [--pairs] [--blocks]\n"
               "      загружает словари (второй и следующие объединяются с первым) и\n"
               "      показывает версию, число рабочих пар и записей каждого блока;\n"
               "      --pairs — рабочие пары по порядку, --blocks — записи блоков\n"
               "  vocarta-cli dict save ФАЙЛ... --version V [--dir ПАПКА]\n"
               "      загружает словари (объединяя) и сохраняет их в собственном формате\n"
               "      как ПАПКА/Vocarta_V.dic (по умолчанию — папка первого файла),\n"
               "      дописывая итоговые строки в ПАПКА/new.dic\n"
               "  vocarta-cli dict check ФАЙЛ... [--save --version V [--dir ПАПКА]]\n"
               "      комплексная проверка без вопросов (файлы объединяются): удаляет повторы\n"
               "      и короткие записи, печатает число оставшихся записей, первую пару\n"
               "      разночтений и все наложения в порядке проверки; с --save сохраняет\n"
               "      очищенный словарь, как «Сохранить словарь»\n";
    }
    // The first argument picks the action and the rest go on without it: {"show", "a.dic",
    // "--pairs"} reaches runShow as {"a.dic", "--pairs"}. Each action parses its own options, so
    // one that belongs to another action is not declared there. The test for empty arguments must
    // stay first, since args[0] and begin() + 1 need an element.
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override {
        if (args.empty()) throw UsageError("укажите действие: show, save или check");
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "show") return runShow(rest, out);
        if (args[0] == "save") return runSave(rest, out);
        if (args[0] == "check") return runDictCheck(rest, out, err);
        throw UsageError("неизвестное действие «" + args[0] + "»: ожидается show, save или check");
    }
};

}  // namespace

// Shared with the check command, hence outside the unnamed namespace. Without --dir the caller
// must have made sure that there is a positional argument, because front() on an empty list is
// undefined.
std::string saveFolder(const Args& a) {
    if (auto d = a.value("--dir")) return *d;
    const std::filesystem::path parent =
        std::filesystem::path(a.positional().front()).parent_path();
    // A bare file name has no parent path, so the current folder is named explicitly:
    // "dicts/a.dic" gives "dicts", and "a.dic" gives ".".
    return parent.empty() ? std::string(".") : parent.string();
}

std::unique_ptr<Command> makeDictCommand() {
    return std::make_unique<DictCommand>();
}

}  // namespace vocarta::cli
