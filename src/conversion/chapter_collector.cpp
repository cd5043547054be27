/*
 * Recognises chapter headings while a book's lines go by and notes the chunk and offset where each
 * begins. It works in one of two ways: ready-made heading marks are consumed in line order, or,
 * without them, the line's own look decides. Chunk lengths arrive separately, so they are kept by
 * chunk number and joined to the chapters only when the list is asked for.
 */
#include "conversion/chapter_collector.h"

#include <array>
#include <string_view>

#include "text/cp1251.h"

namespace vocarta::conversion {
namespace {

bool isCp1251Upper(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF) || c == 0xA8;
}
// In cp1251 0xE0 to 0xFF are а to я; ё lies apart at 0xB8, as Ё does at 0xA8, hence the extra
// tests.
bool isCp1251Lower(unsigned char c) {
    return (c >= 'a' && c <= 'z') || c >= 0xE0 || c == 0xB8;
}

// Words that open a heading written in ordinary case: «Глава 3», «Часть вторая», «Пролог».
bool opensWithChapterWord(const std::string& line) {
    static const std::array<std::string, 20> kWords = [] {
        std::array<std::string, 20> w;
        const char* words[] = {"глава",      "часть",       "книга",       "том",      "пролог",
                               "эпилог",     "предисловие", "послесловие", "введение", "вступление",
                               "заключение", "приложение",  "интермедия",  "действие", "акт",
                               "раздел",     "эпизод",      "картина",     "сцена",    "песнь"};
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = text::cp(words[i]);
        return w;
    }();
    // The whole first word must match: «Глава 3» yields «глава», while a line opening with a digit
    // or quote yields an empty word and matches nothing.
    std::size_t end = 0;
    while (end < line.size() && text::isLetter(line[end])) ++end;
    const std::string first = text::foldCase(std::string_view(line).substr(0, end));
    for (const auto& w : kWords)
        if (first == w) return true;
    return false;
}

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

}  // namespace

bool looksLikeChapterHeading(const std::string& cp1251Line) {
    const std::string line = trimmed(cp1251Line);
    // The preparation's own test of a heading: short and without closing punctuation.
    if (line.empty() || line.size() > 39) return false;
    const auto last = static_cast<unsigned char>(line.back());
    if (!text::isLetter(static_cast<char>(last)) && !(last >= '0' && last <= '9')) return false;
    bool letter = false, lower = false;
    for (char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        letter = letter || isCp1251Upper(c) || isCp1251Lower(c);
        lower = lower || isCp1251Lower(c);
    }
    if (!letter) return false;
    // «II» passes for want of small letters; «Наташа» has some and opens with no listed word, so
    // it fails.
    return !lower || opensWithChapterWord(line);
}

ChapterCollector::ChapterCollector(std::optional<std::vector<tagging::HeadingMark>> marks)
    : m_marks(std::move(marks)) {}

void ChapterCollector::line(std::size_t index, const std::string& cp1251Line, int chunk,
                            std::int64_t offset, std::int64_t linesBefore) {
    // With offset 120 and 3 lines before, the text offset is 114.
    const std::int64_t textOffset = offset - 2 * linesBefore;  // without the CR LFs
    // An empty list of marks still counts as marks: no line is then judged by its look. The index
    // only moves forward, so each mark is added once, and both marks and calls must come in
    // ascending line order.
    if (m_marks) {
        // A heading the preparation joined into the line before begins where that one does.
        for (; m_nextMark < m_marks->size() && (*m_marks)[m_nextMark].line <= index; ++m_nextMark) {
            const auto& m = (*m_marks)[m_nextMark];
            add(m.title, m.level, chunk, offset, textOffset);
        }
        return;
    }
    if (looksLikeChapterHeading(cp1251Line))
        add(text::cp1251ToUtf8(trimmed(cp1251Line)), 1, chunk, offset, textOffset);
}

void ChapterCollector::add(const std::string& title, int level, int chunk, std::int64_t offset,
                           std::int64_t textOffset) {
    tagging::Chapter c;
    c.title = title;
    c.level = level;
    c.chunk = chunk;
    c.offset = offset;
    c.textOffset = textOffset;
    m_found.push_back(std::move(c));
}

std::vector<tagging::Chapter> ChapterCollector::chapters() const {
    std::vector<tagging::Chapter> list = m_found;
    for (auto& c : list)
        if (auto it = m_lengths.find(c.chunk); it != m_lengths.end()) {
            // 500 characters in 10 lines give a text length of 480; a chunk not closed yet leaves
            // both lengths at their defaults.
            c.chunkLength = it->second.first;
            c.textLength = it->second.first - 2 * it->second.second;
        }
    return list;
}

}  // namespace vocarta::conversion
