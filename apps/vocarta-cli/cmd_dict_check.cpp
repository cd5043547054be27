// "vocarta-cli dict check": the complex check of the editor without questions: duplicate
// removal, the conflict search, and every overlap in scan order, one per line.
#include <filesystem>
#include <ostream>

#include "args.h"
#include "dict_check.h"
#include "dictionary/complex_check.h"
#include "dictionary/dictionary.h"
#include "dictionary/duplicates.h"
#include "dictionary/overlap_scan.h"
#include "dictionary_files.h"
#include "terminal_text.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/plural.h"

namespace vocarta::cli {

namespace {

// The common wording for a block in every line of the report, made of its number and its name.
std::string describeBlock(int b) {
    return "блок " + std::to_string(b) + " (" + dictionary::blockName(b) + ")";
}

}  // namespace

// Prints findings to out as they come and leaves the error stream unused. The steps depend on each
// other: the duplicates go first, and the conflict, the overlaps and the counts then describe the
// dictionary that is left.
int runDictCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    Args a(args, {"--version", "--dir"}, {"--save"});
    if (a.positional().empty()) throw UsageError("укажите хотя бы один файл словаря");
    const bool save = a.flag("--save");
    // Without --save these two options would have no effect, so they are refused instead of being
    // ignored.
    if (!save && (a.has("--version") || a.has("--dir")))
        throw UsageError("параметры --version и --dir нужны только вместе с --save");
    std::string version;
    if (save) {
        auto v = a.value("--version");
        if (!v) throw UsageError("для --save укажите версию словаря: --version V (например 00012)");
        // Converted before the dictionaries are loaded, so an unusable version stops the command
        // before the long part.
        version = text::utf8ToCp1251Strict(*v, "версия словаря");
    }

    dictionary::Dictionary d;
    loadNamedDictionaries(d, a.positional());

    // The editor and the check work on d itself, not on a separate result: d must outlive both,
    // and the blocks read from it below, as well as the saved file, are the cleaned ones.
    dictionary::Editor editor(d);
    dictionary::ComplexCheck check(editor, d);
    const auto& removal = check.removal();
    out << "Удалено " << text::countRu(removal.repeats, "повтор", "повтора", "повторов") << "\n";
    out << "Осталось записей: " << removal.total << " (было " << removal.examined << ")\n";

    if (const auto& c = check.conflict()) {
        // A conflict is a pair of neighbours, reported by the position of its first entry; the
        // second is at position + 1. The position is valid only while the block stays unchanged.
        // Just one pair is shown, even if there are more.
        const auto& list = d.block(c->block);
        out << "Разночтение: " << describeBlock(c->block) << ": «"
            << terminalText(list.at(c->position)) << "» и «"
            << terminalText(list.at(c->position + 1)) << "»\n";
    } else {
        out << "Разночтений нет\n";
    }

    std::size_t overlaps = 0;
    // Each call to next moves the scan on by one overlap, and an empty result ends it. The count
    // is therefore known only after the last line is printed.
    while (auto ov = check.overlaps().next()) {
        ++overlaps;
        out << "Наложение: " << describeBlock(ov->firstBlock) << " «"
            << terminalText(ov->firstEntry)
            << "» перекрывается записью: " << describeBlock(ov->secondBlock) << " «"
            << terminalText(ov->secondEntry) << "»\n";
    }
    out << "Наложений: " << overlaps << "\n";
    for (int b = dictionary::kFirstBlock; b <= dictionary::kLastBlock; ++b)
        out << "Записей, " << describeBlock(b) << ": " << d.block(b).count() << "\n";

    // Saving comes last, so the whole report is already written if the save fails.
    if (save) {
        d.version = version;
        out << "Словарь сохранён: " << d.save(saveFolder(a)) << "\n";
    }
    // Conflicts and overlaps do not change the exit code; a script has to read the output to learn
    // of them.
    return kExitOk;
}

}  // namespace vocarta::cli
