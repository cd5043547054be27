#include "dictionary/load_files.h"

#include <filesystem>
#include <fstream>

#include "text/error.h"

namespace vocarta::dictionary {

// A dictionary is text with rules "find=replacement": a file with no "=" in its start, or
// with NUL bytes (no text at all), is something else given by mistake -- a book, a picture.
void requireDictionaryText(const std::string& path) {
    // Only a plain file is looked into: a pipe or a device could block or never end, and
    // the load refuses those with its own message.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // the load says why it cannot be read
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.empty()) return;  // an empty dictionary is still one
    if (head.find('\0') != std::string::npos || head.find('=') == std::string::npos)
        throw Error("«" + path +
                    "» не похож на словарь: в словаре строки вида «слово=произношение»");
}

void loadFiles(Dictionary& d, const std::vector<std::string>& paths, const LoadOne& loadOne) {
    bool merge = false;
    for (const auto& path : paths) {
        if (loadOne)
            loadOne(d, path, merge);
        else
            d.load(path, merge);
        merge = true;
    }
}

}  // namespace vocarta::dictionary
