/*
 * Loads the dictionaries named by the user, wrapping the loading of each file so that a failure
 * can be tied to its path.
 */
#include "dictionary_files.h"

#include <filesystem>
#include <fstream>
#include <new>

#include "text/error.h"

namespace vocarta::cli {

void loadNamedDictionaries(dictionary::Dictionary& d, const std::vector<std::string>& paths,
                           const dictionary::LoadOne& loadOne) {
    dictionary::loadFiles(
        d, paths, [&](dictionary::Dictionary& into, const std::string& path, bool merge) {
            try {
                if (loadOne) {
                    loadOne(into, path, merge);
                } else {
                    requireDictionaryText(path);
                    into.load(path, merge);
                }
            } catch (const std::bad_alloc&) {
                // Turned into an Error here, where the path is known; dispatch() would otherwise
                // print only its general out-of-memory message.
                throw Error("недостаточно памяти, чтобы загрузить словарь «" + path + "»");
            }
        });
}

}  // namespace vocarta::cli
