#include "tagging/text_book_names.h"

#include <fstream>
#include <string_view>
#include <vector>

#include "text/cp1251.h"

namespace vocarta::tagging {
namespace {

// cp1251: А–Я are 0xC0–0xDF and Ё 0xA8; а–я 0xE0–0xFF and ё 0xB8.
bool isUpper(unsigned char c) {
    return (c >= 0xC0 && c <= 0xDF) || c == 0xA8;
}
bool isLower(unsigned char c) {
    return c >= 0xE0 || c == 0xB8;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::size_t k = 0;
    while (k < line.size()) {
        const std::size_t end = line.find(' ', k);
        w.push_back(line.substr(k, end == std::string::npos ? end : end - k));
        if (end == std::string::npos) break;
        k = end + 1;
    }
    return w;
}

// «Антон Чехов», «А. П. Чехов», «Дмитрий Мамин-Сибиряк»: two or three words, each a name
// (a capital and small letters, parts joined by a hyphen each so) or an initial (a capital
// and a dot), at least one a name; no heading word. Single spaces only.
bool isAuthorLine(const std::string& line) {
    if (line.empty() || line.size() > 40) return false;
    const std::vector<std::string> w = words(line);
    if (w.size() < 2 || w.size() > 3) return false;
    bool name = false;
    for (const std::string& word : w) {
        for (const char* heading : {"Глава", "Часть", "Книга", "Том", "Пролог", "Эпилог",
                                    "Предисловие", "Введение", "Действие", "Явление"})
            if (word == text::cp(heading)) return false;
        const auto* b = reinterpret_cast<const unsigned char*>(word.data());
        if (word.size() == 2 && isUpper(b[0]) && b[1] == '.') continue;
        bool atPartStart = true;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (b[k] == '-' && !atPartStart && k + 1 < word.size()) {
                atPartStart = true;
                continue;
            }
            if (atPartStart ? !isUpper(b[k]) : !isLower(b[k])) return false;
            atPartStart = false;
        }
        if (word.size() < 2) return false;
        name = true;
    }
    return name;
}

// «ПИКОВАЯ ДАМА», «Драма на охоте»: at most 80 characters and ten words, begun by a capital
// letter, with letters in it, and no sentence: it does not end in a dot, comma, colon,
// semicolon or dash, and is no dialogue line.
bool isTitleLine(const std::string& line) {
    if (line.empty() || line.size() > 80 || words(line).size() > 10) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(line.data());
    if (!isUpper(b[0])) return false;
    const unsigned char last = b[line.size() - 1];
    for (unsigned char c : {'.', ',', ':', ';', '-', '\x96', '\x97'})
        if (last == c) return false;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (b[k] < 0x20 || b[k] == 0x98) return false;
    return true;
}

// A line without its line end and the blanks around it, with runs of blanks made one.
std::string tidy(std::string_view raw) {
    std::string s;
    for (char c : raw) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\xA0';
        if (blank) {
            if (!s.empty() && s.back() != ' ') s += ' ';
        } else {
            s += c;
        }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// The rule: the first two non-empty lines of the text's first 4 KB, the first an author's
// name line and the very next non-empty one a title line (both as above). Anything else —
// a heading, a preface, a sentence, a name line without a title after it — gives nothing:
// a wrong author in every tag is worse than none.
std::optional<TextBookNames> namesFromFirstLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::vector<std::string> lines;
    std::size_t k = 0;
    while (k < head.size() && lines.size() < 2) {
        const std::size_t end = head.find('\n', k);
        if (end == std::string::npos) break;  // a line cut by the 4 KB is not read
        std::string line = tidy(std::string_view(head).substr(k, end - k));
        if (!line.empty()) lines.push_back(line);
        k = end + 1;
    }
    if (lines.size() < 2 || !isAuthorLine(lines[0]) || !isTitleLine(lines[1])) return std::nullopt;
    return TextBookNames{text::cp1251ToUtf8(lines[0]), text::cp1251ToUtf8(lines[1])};
}

}  // namespace vocarta::tagging
