#include "settings/default_dictionary.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "dictionary/load_files.h"
#include "text/cp1251.h"
#include "text/line_reader.h"

namespace fs = std::filesystem;

namespace vocarta::settings {
namespace {

constexpr const char* kDefaultDictionary = "dictionaries/stress-ru.dic";

fs::path runningProgram() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

// A folder counts as the data folder only if the default dictionary is in it, so an empty or
// unrelated one is passed over.
bool holdsData(const fs::path& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(dir / kDefaultDictionary, ec);
}

// The word a rule is about: its find text without the boundary spaces and markers, folded.
std::string ruleWord(std::string_view find) {
    // "$мама " and "*мама" both come down to the folded form of "мама", so rules that differ only
    // in their markers count as the same word.
    std::string w;
    for (char c : find)
        if (c != ' ' && c != '$' && c != '*' && c != '!') w += text::fold(c);
    return w;
}

}  // namespace

std::string dataDir() {
    fs::path exe = runningProgram();
    if (!exe.empty()) {
        // For /usr/local/bin/prog this gives /usr/local/share/vocarta.
        fs::path installed = exe.parent_path().parent_path() / "share" / "vocarta";
        if (holdsData(installed)) return installed.lexically_normal().string();
    }
#ifdef VOCARTA_SOURCE_DATA_DIR
    if (holdsData(VOCARTA_SOURCE_DATA_DIR)) return VOCARTA_SOURCE_DATA_DIR;
#endif
    return {};
}

std::string defaultDictionaryPath() {
    std::string d = dataDir();
    return d.empty() ? d : (fs::path(d) / kDefaultDictionary).string();
}

void loadDictionaryFile(dictionary::Dictionary& d, const std::string& path, bool merge) {
    // A book or a picture picked by mistake is refused before memory changes.
    dictionary::requireDictionaryText(path);
    const std::string def = defaultDictionaryPath();
    std::error_code ec;
    auto isDefault = [&](const std::string& p) {
        return !p.empty() && !def.empty() && fs::equivalent(p, def, ec);
    };
    const bool addingDefault = merge && isDefault(path) && !isDefault(d.loadedPath);
    const bool ontoDefault = merge && !isDefault(path) && isDefault(d.loadedPath);
    if (!addingDefault && !ontoDefault) {
        d.load(path, merge);
        return;
    }
    // Read everything before memory changes, as a load does. The user's rules come first
    // and the default's rules for their words are left out.
    dictionary::Dictionary user;
    if (ontoDefault)
        user.load(path, false);
    else
        user = d;
    std::vector<std::string> lines;
    text::LineReader in(def);
    for (std::string l; in.next(l);) lines.push_back(std::move(l));

    std::unordered_set<std::string> words;
    for (const auto& f : user.findTexts()) words.insert(ruleWord(f));
    std::erase_if(lines, [&](const std::string& l) {
        std::size_t eq = l.find('=');
        return eq != std::string::npos && words.count(ruleWord(std::string_view(l).substr(0, eq)));
    });
    // The user's file stays the one the dictionary is named after.
    const std::string named = user.loadedPath;
    user.loadLines(lines, true, named);
    d = std::move(user);
}

void loadDictionaryFiles(dictionary::Dictionary& d, const std::vector<std::string>& paths) {
    dictionary::loadFiles(d, paths, loadDictionaryFile);
}

}  // namespace vocarta::settings
