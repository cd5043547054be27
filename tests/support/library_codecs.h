#pragma once
// The system's own codecs (glibc iconv), so recoding tests check against an independent
// mapping rather than our tables.
#include <string>
#include <string_view>

namespace vocarta::testing {

// Converts `bytes` from code set `from` to `to` (iconv names: "CP1251", "CP866", "KOI8-R",
// "ISO-8859-5", "UTF-8"). Throws std::runtime_error on any character `to` lacks.
std::string iconvConvert(std::string_view bytes, const char* from, const char* to);

// The 66 Russian letters А–Я, а–я, Ё, ё in cp1251.
std::string russianLettersCp1251();

}  // namespace vocarta::testing
