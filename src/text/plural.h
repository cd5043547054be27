#pragma once
// Russian plural forms of a counted word: pluralRu(2, "повтор", "повтора", "повторов") is
// "повтора". The three forms are for 1 (21, 101…), 2–4 (22–24…) and the rest (5–20, 25…).
#include <cstdint>
#include <string>

namespace vocarta::text {

inline const char* pluralRu(std::int64_t n, const char* one, const char* few, const char* many) {
    const std::int64_t a = n < 0 ? -n : n;
    const std::int64_t tens = a % 100, units = a % 10;
    if (tens >= 11 && tens <= 14) return many;
    if (units == 1) return one;
    if (units >= 2 && units <= 4) return few;
    return many;
}

// The number followed by its word: countRu(5, "файл", "файла", "файлов") is "5 файлов".
inline std::string countRu(std::int64_t n, const char* one, const char* few, const char* many) {
    return std::to_string(n) + " " + pluralRu(n, one, few, many);
}

}  // namespace vocarta::text
