#pragma once
// The one order of the dictionary block lists. Everything that sorts or searches a block
// list uses it.
//
// Entries are cp1251 bytes. Two entries are compared in two rounds:
//  1. Letter by letter under case folding (text::foldByte), in Russian alphabetical order:
//     every byte that is not a Russian letter sorts by its folded byte value and comes
//     before all Russian letters (so spaces, punctuation, digits, Latin and the other
//     cp1251 signs lead); the Russian letters follow as а б в г д е ё ж з ... я, with
//     "ё" right after "е". A text that is a prefix of another sorts first.
//  2. Texts equal in round 1 (they differ only in letter case) are ordered by plain
//     unsigned byte order.
// The result is a strict total order: two entries compare equal only when they are the
// same bytes, so identical entries always stand next to each other, which duplicate
// removal and the conflict search rely on.
#include <cstdint>
#include <string>
#include <string_view>

namespace vocarta::dictionary {

bool collateLess(std::string_view a, std::string_view b);

// <0, 0, >0 as collateLess orders a and b; 0 only for identical texts.
int collateCompare(std::string_view a, std::string_view b);

// The round-1 key of a text: one byte per character, such that plain byte order of keys
// is the order of round 1. Useful for sorting many entries quickly.
std::string collationKey(std::string_view s);

// The round-1 key of the first eight characters as one number (zero-padded): a < b in it
// means collateLess(a, b); equal numbers leave the order to collateLess.
std::uint64_t collationHead(std::string_view s);

}  // namespace vocarta::dictionary
