#include "text/replace.h"

#include <algorithm>
#include <cstring>

#include "text/cp1251.h"

namespace vocarta::text {

std::size_t replaceAll(std::string& s, std::string_view find, std::string_view repl) {
    if (find.empty() || s.size() < find.size()) return 0;
    std::size_t pos = s.find(find);
    if (pos == std::string::npos) return 0;
    std::string out;
    out.reserve(s.size() + (repl.size() > find.size() ? 16 * (repl.size() - find.size()) : 0));
    std::size_t last = 0, count = 0;
    while (pos != std::string::npos) {
        out.append(s, last, pos - last);
        out.append(repl);
        last = pos + find.size();
        ++count;
        pos = s.find(find, last);
    }
    out.append(s, last, std::string::npos);
    s.swap(out);
    return count;
}

std::size_t replaceAllNoCase(std::string& s, std::string_view find, std::string_view repl) {
    if (find.empty() || s.size() < find.size()) return 0;
    std::string ff = foldCase(find);
    std::string fs = foldCase(s);
    std::size_t pos = fs.find(ff);
    if (pos == std::string::npos) return 0;
    std::string out;
    std::size_t last = 0, count = 0;
    while (pos != std::string::npos) {
        out.append(s, last, pos - last);
        out.append(repl);
        last = pos + ff.size();
        ++count;
        pos = fs.find(ff, last);
    }
    out.append(s, last, std::string::npos);
    s.swap(out);
    return count;
}

std::size_t instr(std::string_view s, std::string_view find, std::size_t from) {
    if (from < 1) from = 1;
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
