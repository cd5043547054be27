/*
 * Both replace functions pass a search callback to one shared loop, which copies the gaps and the
 * replacements into a new string and swaps it in at the end. The case-insensitive form searches
 * folded copies but cuts the original text, so it depends on foldCase keeping each character at
 * its offset.
 */
#include "text/replace.h"

#include <algorithm>
#include <cstring>

#include "text/cp1251.h"

namespace vocarta::text {

namespace {
// The scan both forms share: `next(from)` finds the next occurrence at or after `from` in the
// text as it stood before any replacement; each is `findSize` bytes long.
template <class Next>
std::size_t replaceEach(std::string& s, std::size_t findSize, std::string_view repl, Next next) {
    std::size_t pos = next(0);
    if (pos == std::string::npos) return 0;
    std::string out;
    // A guess with room for 16 lengthening replacements; beyond that the string simply grows.
    out.reserve(s.size() + (repl.size() > findSize ? 16 * (repl.size() - findSize) : 0));
    std::size_t last = 0, count = 0;
    while (pos != std::string::npos) {
        out.append(s, last, pos - last);
        out.append(repl);
        // With "a-b-c" and "-" to "+", hits at 1 and 3 move last to 2 and 4, and the tail "c" is
        // appended after the loop.
        last = pos + findSize;
        ++count;
        pos = next(last);
    }
    out.append(s, last, std::string::npos);
    // Swapped in only now, because the callback of replaceAll still searches s during the loop.
    s.swap(out);
    return count;
}
}  // namespace

std::size_t replaceAll(std::string& s, std::string_view find, std::string_view repl) {
    if (find.empty() || s.size() < find.size()) return 0;
    return replaceEach(s, find.size(), repl, [&](std::size_t from) { return s.find(find, from); });
}

std::size_t replaceAllNoCase(std::string& s, std::string_view find, std::string_view repl) {
    if (find.empty() || s.size() < find.size()) return 0;
    const std::string ff = foldCase(find);
    const std::string fs = foldCase(s);
    return replaceEach(s, ff.size(), repl, [&](std::size_t from) { return fs.find(ff, from); });
}

std::size_t instr(std::string_view s, std::string_view find, std::size_t from) {
    if (from < 1) from = 1;
    // from = size + 1 is accepted: an empty find matches there and gives size + 1.
    if (from > s.size() + 1) return 0;
    std::size_t p = s.find(find, from - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

bool startsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

}  // namespace vocarta::text
