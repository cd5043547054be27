/*
 * Finds the word list in the data folder and loads it at most once per process, answering null
 * when it cannot be had.
 */
#include "settings/reading_data.h"

#include <filesystem>
#include <memory>

#include "settings/default_dictionary.h"
#include "text/error.h"

namespace vocarta::settings {

std::string yoWordsPath() {
    const std::string d = dataDir();
    return d.empty() ? d : (std::filesystem::path(d) / "reading" / "yo-ru.txt").string();
}

const normalise::YoWords* yoWords() {
    // A null result is kept as well, so a list added later is seen only after a restart. The
    // static owns the list; callers must not delete it.
    static const std::unique_ptr<normalise::YoWords> words =
        []() -> std::unique_ptr<normalise::YoWords> {
        const std::string path = yoWordsPath();
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
        try {
            return std::make_unique<normalise::YoWords>(normalise::YoWords::load(path));
        } catch (const Error&) {
            return nullptr;
        }
    }();
    return words.get();
}

}  // namespace vocarta::settings
