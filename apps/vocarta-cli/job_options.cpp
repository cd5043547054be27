/*
 * Keeps the options that describe a voicing job in one place: their names, their help text and
 * their effect on the job's parameters. A command registers them with addJobOptions before
 * parsing, then calls applyJobOptions to fill the parameters and the dictionary list.
 * addDefaultDictionary comes after that, because applyJobOptions replaces the whole list. Bad
 * values end in a UsageError.
 */
#include "job_options.h"

#include <filesystem>
#include <ostream>

#include "dictionary_files.h"
#include "library/code_page.h"
#include "settings/default_dictionary.h"
#include "text/error.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;

// Options in the first set take a value, those in the second stand alone; a new option also needs
// its line in jobOptionsUsage.
void addJobOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags) {
    valueOptions.insert(
        {"--workdir", "--dict", "--minutes", "--speed", "--pitch", "--pause", "--code-page"});
    flags.insert({"--no-trim-tails", "--single-file", "--no-dict", "--with-default-dict"});
}

std::string jobOptionsUsage() {
    using std::to_string;
    // The ranges come from the same constants that applyJobOptions checks against, but the
    // defaults in brackets are plain text and must be edited by hand if they change.
    return "  --workdir DIR     рабочий каталог, в нём появится папка книги (по умолчанию "
           "текущий)\n"
           "  --dict FILE       словарь произношения; можно несколько, объединяются по порядку\n"
           "                    (без --dict — словарь ударений по умолчанию)\n"
           "  --no-dict         без словаря, даже по умолчанию\n"
           "  --with-default-dict  после словарей --dict ещё и словарь по умолчанию (для\n"
           "                    одних и тех же слов действуют правила из --dict)\n"
           "  --minutes N       примерная длительность фрагмента в минутах, " +
           to_string(conv::kChunkMinutesRange.min) + "–" + to_string(conv::kChunkMinutesRange.max) +
           " (15)\n"
           "  --speed N,N,N     скорость: повествование, речь персонажа, слова автора, " +
           to_string(conv::kSpeedRange.min) + "–" + to_string(conv::kSpeedRange.max) +
           " (136,150,136)\n"
           "  --pitch N,N,N     высота голоса в том же порядке, " +
           to_string(conv::kPitchRange.min) + "–" + to_string(conv::kPitchRange.max) +
           " (100,130,90)\n"
           "  --pause N         пауза в конце абзаца, мс, " +
           to_string(conv::kPauseRange.min) + "–" + to_string(conv::kPauseRange.max) +
           " (500)\n"
           "  --no-trim-tails   не обрезать хвосты: конец фрагмента повторяется шесть раз\n"
           "  --single-file     единым файлом: вся книга в 0001.txt, без озвучки\n"
           "  --code-page NAME  кодировка текстовой книги: " +
           std::string(library::kCodePageNames) +
           "\n"
           "                    (по умолчанию определяется по тексту; если неясно — спросит)\n";
}

// Gives nullopt when the option is absent, so the caller can tell "not chosen" from a chosen code
// page; an unknown name is refused with the list of valid ones.
std::optional<int> codePageOption(const Args& a) {
    auto name = a.value("--code-page");
    if (!name) return std::nullopt;
    auto code = library::codePageFromName(*name);
    if (!code)
        throw UsageError("--code-page: неизвестная кодировка «" + *name +
                         "»; допустимо: " + library::kCodePageNames);
    return code;
}

void applyJobOptions(const Args& a, conv::JobParameters& p, std::vector<std::string>& dicts) {
    namespace fs = std::filesystem;
    if (auto w = a.value("--workdir")) {
        if (w->empty()) throw UsageError("--workdir: не указан каталог");
        // Made absolute and freed of ".." by text alone: from /home/u, "../b" becomes /home/b.
        // Symbolic links are not resolved.
        p.workFolder = fs::absolute(*w).lexically_normal().string();
    } else {
        p.workFolder = fs::current_path().string();
    }
    dicts = a.values("--dict");
    for (auto& d : dicts)
        if (d.empty()) throw UsageError("--dict: не указан файл словаря");
    // Before anything is prepared or voiced (and before a batch starts its first book).
    for (auto& d : dicts) requireDictionaryText(d);
    // The value already in p is the fallback, so whatever the caller put there stays when the
    // option is not given. The same holds for speed, pitch and pause.
    p.chunkMinutes = a.intValue("--minutes", p.chunkMinutes, conv::kChunkMinutesRange.min,
                                conv::kChunkMinutesRange.max);
    // Three numbers in the order narration, character's speech, author's words: "136,150,136"
    // speeds up only the speech.
    if (auto s = a.intList("--speed", 3, conv::kSpeedRange.min, conv::kSpeedRange.max)) {
        p.narrationSpeed = (*s)[0];
        p.speechSpeed = (*s)[1];
        p.authorSpeed = (*s)[2];
    }
    if (auto h = a.intList("--pitch", 3, conv::kPitchRange.min, conv::kPitchRange.max)) {
        p.narrationPitch = (*h)[0];
        p.speechPitch = (*h)[1];
        p.authorPitch = (*h)[2];
    }
    p.paragraphPause =
        a.intValue("--pause", p.paragraphPause, conv::kPauseRange.min, conv::kPauseRange.max);
    // These flags only switch a setting one way; without them p keeps what it had.
    if (a.flag("--no-trim-tails")) p.trimTails = false;
    if (a.flag("--single-file")) p.textOnly = true;
}

void addDefaultDictionary(const Args& a, std::vector<std::string>& dicts, std::ostream& err) {
    if (a.flag("--no-dict")) {
        // Asking for no dictionary and naming one contradict each other, so this is refused rather
        // than letting one option win.
        if (a.has("--dict") || a.flag("--with-default-dict"))
            throw UsageError("--no-dict: нельзя вместе с --dict и --with-default-dict");
        dicts.clear();
        return;
    }
    // Dictionaries named by the user stand in for the default one unless both are asked for.
    if (!dicts.empty() && !a.flag("--with-default-dict")) return;
    const std::string def = settings::defaultDictionaryPath();
    // A missing default dictionary is only reported; the job goes on without it.
    if (def.empty()) {
        err << "Словаря ударений по умолчанию нет среди данных программы: текст без него\n";
        return;
    }
    err << "Словарь ударений по умолчанию: " << def << "\n";
    // Added last, after the --dict files, because the order decides: for the same words the rules
    // from --dict apply.
    dicts.push_back(def);
}

}  // namespace vocarta::cli
