#pragma once
// Small helpers for dictionary editor tests: build block lists from UTF-8 texts and read
// them back as UTF-8.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dictionary.h"
#include "text/cp1251.h"

namespace vocarta::testing {

// Puts the entries into the block exactly in the order given (no sorting), replacing what
// was there. For sorted lists use insertSorted.
inline void setBlockUtf8(dictionary::Dictionary& d, int block,
                         const std::vector<std::string>& utf8Entries) {
    std::vector<std::string> v;
    for (auto& e : utf8Entries) v.push_back(text::cp(e));
    d.block(block).clear();
    d.block(block).mergeSorted(std::move(v));  // into an empty list: taken as it stands
}

inline void insertUtf8(dictionary::Dictionary& d, int block,
                       std::initializer_list<const char*> utf8Entries) {
    for (auto* e : utf8Entries) d.block(block).insertSorted(text::cp(e));
}

inline std::vector<std::string> blockUtf8(const dictionary::Dictionary& d, int block) {
    std::vector<std::string> v;
    for (auto& e : d.block(block).entries()) v.push_back(text::cp1251ToUtf8(e));
    return v;
}

}  // namespace vocarta::testing
