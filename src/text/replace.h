#pragma once
// Replace-all as the whole program uses it: one left-to-right scan, non-overlapping
// occurrences, inserted text never searched again, an empty find text replaces nothing.
#include <string>
#include <string_view>

namespace vocarta::text {

// Case-sensitive. Returns the number of replacements made.
std::size_t replaceAll(std::string& s, std::string_view find, std::string_view repl);
// Case-insensitive under cp1251 folding; the replacement is inserted as written.
std::size_t replaceAllNoCase(std::string& s, std::string_view find, std::string_view repl);

inline std::string replaced(std::string s, std::string_view find, std::string_view repl) {
    replaceAll(s, find, repl);
    return s;
}

// 1-based position of `find` in `s` at or after 1-based `from`; 0 when absent.
std::size_t instr(std::string_view s, std::string_view find, std::size_t from = 1);

bool startsWith(std::string_view s, std::string_view p);
bool endsWith(std::string_view s, std::string_view p);

}  // namespace vocarta::text
