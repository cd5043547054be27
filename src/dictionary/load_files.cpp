/*
 * Passes merge as false for the first path and true afterwards; an empty list leaves the
 * dictionary unchanged.
 */
#include "dictionary/load_files.h"

namespace vocarta::dictionary {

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
