#include "dictionary/dictionary.h"

namespace vocarta::dictionary {

void Dictionary::load(const std::string& path, bool merge) {
    (void)path;
    (void)merge;
}

void Dictionary::obrabotka_slovarem(std::string& stroka) const { (void)stroka; }

}  // namespace vocarta::dictionary
