/*
 * Turns book text into a list of Windows-1251 lines and remembers which of them are headings or
 * begin chapters. Text goes through mapToCp1251, which decodes one code point at a time and writes
 * its byte, a plain substitute or nothing; the result is then pushed as a line. Headings live in
 * three parallel vectors (line index, level, title), so code that moves lines must update all
 * three together with m_headings. The sign of the level tells chapters (0 and up) from other
 * headings (below 0), and chapterStarts reads it back.
 */
#include "import/book_text.h"

#include <array>

#include "text/cp1251.h"

namespace vocarta::import {

namespace {

// Highest code point Windows-1251 holds ("™", U+2122).
constexpr char32_t kTableEnd = 0x2123;

// Code point -> Windows-1251 byte, from the system's own cp1251 table; 0 where it has none.
const std::array<unsigned char, kTableEnd>& reverseTable() {
    // Built once, on the first call, by sending the bytes through the forward conversion and
    // decoding the UTF-8 that comes out. Byte 0xC0 («А») gives D0 90, so cp is 0x10 << 6 | 0x10 =
    // 0x410 and t[0x410] becomes 0xC0. Byte 0 is left out because 0 marks an entry without a byte.
    static const std::array<unsigned char, kTableEnd> table = [] {
        std::array<unsigned char, kTableEnd> t{};
        for (int b = 1; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            std::size_t bad = 0;
            const std::string u = text::cp1251ToUtf8(std::string_view(&byte, 1), &bad);
            if (bad) continue;
            char32_t cp = 0;
            const auto c0 = static_cast<unsigned char>(u[0]);
            if (u.size() == 1)
                cp = c0;
            else if (u.size() == 2)
                cp = (c0 & 0x1F) << 6 | (static_cast<unsigned char>(u[1]) & 0x3F);
            else
                cp = (c0 & 0x0F) << 12 | (static_cast<unsigned char>(u[1]) & 0x3F) << 6 |
                     (static_cast<unsigned char>(u[2]) & 0x3F);
            if (cp < kTableEnd) t[cp] = static_cast<unsigned char>(b);
        }
        return t;
    }();
    return table;
}

// Next code point of `s` from `k`; U+FFFD for an invalid sequence (one byte consumed).
char32_t decode(std::string_view s, std::size_t& k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if (b < 0x80) {
        ++k;
        return b;
    }
    const std::size_t len = b >= 0xC2 && b <= 0xDF   ? 2
                            : b >= 0xE0 && b <= 0xEF ? 3
                            : b >= 0xF0 && b <= 0xF4 ? 4
                                                     : 0;
    // The length test keeps s[k + j] below inside the view when the text ends in the middle of a
    // character.
    if (len == 0 || k + len > s.size()) {
        ++k;
        return 0xFFFD;
    }
    char32_t cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t j = 1; j < len; ++j) {
        const auto c = static_cast<unsigned char>(s[k + j]);
        if ((c & 0xC0) != 0x80) {
            // Stepping over the lead byte alone lets the byte that broke the sequence be decoded
            // afresh: C3 41 gives U+FFFD and then "A".
            ++k;
            return 0xFFFD;
        }
        cp = cp << 6 | (c & 0x3F);
    }
    k += len;
    return cp;
}

// The no-break space has a byte in Windows-1251, but counting it as a space here means it is
// written as a plain one.
bool isSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Characters that carry nothing to speak: soft hyphen, zero-width marks, byte-order mark.
bool isInvisible(char32_t cp) {
    // These are skipped without adding to the dropped count. The soft hyphen has a Windows-1251
    // byte too, so this test must come before the table lookup.
    return cp == 0xAD || (cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF;
}

// Latin letters with diacritics (foreign words in Russian books), U+00C0..U+00FF: the plain
// letter they are built on; "" where there is none to speak.
const char* latinBase(char32_t cp) {
    static const char* const table[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "Th", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"};
    // For "é" the index is 0xE9 - 0xC0 = 41, which holds "e". The two empty entries are the
    // multiplication and division signs, U+00D7 and U+00F7, which sit among the letters.
    if (cp >= 0xC0 && cp <= 0xFF) return table[cp - 0xC0];
    if (cp == 0x152) return "OE";
    if (cp == 0x153) return "oe";
    return "";
}

// Vulgar fractions ("½", "⅔") as digits with a slash; nullptr for other characters.
const char* vulgarFraction(char32_t cp) {
    switch (cp) {
        case 0xBC:
            return "1/4";
        case 0xBD:
            return "1/2";
        case 0xBE:
            return "3/4";
        case 0x2153:
            return "1/3";
        case 0x2154:
            return "2/3";
        case 0x2155:
            return "1/5";
        case 0x2159:
            return "1/6";
        case 0x215B:
            return "1/8";
        case 0x215C:
            return "3/8";
        case 0x215D:
            return "5/8";
        case 0x215E:
            return "7/8";
        default:
            return nullptr;
    }
}

constexpr char kGuillemetOpen = '\xAB';   // «
constexpr char kGuillemetClose = '\xBB';  // »

}  // namespace

// With collapse, a space is only noted in pendingSpace, and put writes it before the next
// character if out already holds something. That trims both ends and joins runs: "  a  b " gives
// "a b". Without collapse a space is written at once, a tab stays a tab and a line break becomes a
// space. The count is added to *dropped, not reset, and dropped may be null.
std::string mapToCp1251(std::string_view utf8, bool collapse, std::uint64_t* dropped) {
    const auto& table = reverseTable();
    std::string out;
    out.reserve(utf8.size());
    bool lowQuoteOpen = false;  // a „ waits for its closing “
    bool pendingSpace = false;
    auto put = [&](char c) {
        if (pendingSpace && !out.empty()) out += ' ';
        pendingSpace = false;
        out += c;
    };
    auto drop = [&] {
        if (dropped) ++*dropped;
    };
    std::size_t k = 0;
    while (k < utf8.size()) {
        const char32_t cp = decode(utf8, k);
        if (isSpace(cp)) {
            if (collapse)
                pendingSpace = true;
            else
                put(cp == '\t' ? '\t' : ' ');
            continue;
        }
        if (isInvisible(cp)) continue;
        // The '\0' at the start and after a pending space keeps a combining mark from changing the
        // last letter of the word before.
        const char last = out.empty() || pendingSpace ? '\0' : out.back();
        // Stands before the table lookup because Windows-1251 has bytes of its own for „, “ and ”,
        // which would otherwise be written as they are instead of as guillemets.
        switch (cp) {
            case 0x0301:  // combining acute: the stress mark after its vowel
                if (text::isRussianVowel(last))
                    out += '<';
                else
                    drop();
                continue;
            case 0x0308:  // е + combining diaeresis is ё
                // The base letter is already in out, so its byte is replaced: 0xE5 «е» by 0xB8
                // «ё», 0xC5 «Е» by 0xA8 «Ё». After another character the mark alone is dropped.
                if (last == '\xE5' || last == '\xC5')
                    out.back() = last == '\xE5' ? '\xB8' : '\xA8';
                else
                    drop();
                continue;
            case 0x0306:  // и + combining breve is й
                if (last == '\xE8' || last == '\xC8')
                    out.back() = last == '\xE8' ? '\xE9' : '\xC9';
                else
                    drop();
                continue;
            case 0x201E:  // „ opens, as in „…“
            case 0x201F:
                lowQuoteOpen = true;
                put(kGuillemetOpen);
                continue;
            case 0x201C:  // “ closes a „, otherwise opens
                put(lowQuoteOpen ? kGuillemetClose : kGuillemetOpen);
                lowQuoteOpen = false;
                continue;
            case 0x201D:
                put(kGuillemetClose);
                continue;
            case 0x2010:  // hyphen, non-breaking hyphen, figure dash, minus
            case 0x2011:
            case 0x2012:
            case 0x2043:
            case 0x2212:
                put('-');
                continue;
            case 0x2015:  // horizontal bar: the em dash
                put('\x97');
                continue;
            case 0x2032:  // prime
                put('\'');
                continue;
            case 0x2033:
                put('"');
                continue;
            case 0x2044:  // fraction slash
                put('/');
                continue;
            case 0xD7:  // multiplication sign: "3×4" and "3 × 4" are read "3 на 4"
                // Looks at out.back() because last is '\0' while a space is pending. With
                // collapse, "3 × 4" has "3" in out here; the pending space and the two letters
                // make "3 на", and the space set afterwards is written before "4". The spaces
                // around the sign merge with these, so none is doubled.
                if (!out.empty() && out.back() >= '0' && out.back() <= '9') {
                    pendingSpace = true;
                    put('\xED');  // н
                    put('\xE0');  // а
                    pendingSpace = true;
                } else {
                    put('x');
                }
                continue;
            default:
                break;
        }
        if (const char* fraction = vulgarFraction(cp)) {
            // "2½" -> "2 1/2": the normaliser reads the plain form ("два с половиной").
            if (last >= '0' && last <= '9') pendingSpace = true;
            for (const char* f = fraction; *f; ++f) put(*f);
            continue;
        }
        // The range test must stand before table[cp], or a code point such as U+FFFD from decode
        // would read past the array. A letter that latinBase can spell is written in its plain
        // form and not counted as dropped.
        if (cp < 0x20 || cp == 0x7F || cp == 0x98 || cp >= kTableEnd || table[cp] == 0) {
            if (const char* base = latinBase(cp); *base) {
                for (const char* b = base; *b; ++b) put(*b);
                continue;
            }
            drop();
            continue;
        }
        put(static_cast<char>(table[cp]));
    }
    return out;
}

std::string BookText::map(std::string_view utf8, bool collapse) {
    return mapToCp1251(utf8, collapse, &m_dropped);
}

void BookText::push(std::string line) {
    m_lines.push_back(std::move(line));
}

bool isDownloadBanner(std::string_view cp1251) {
    if (cp1251.size() > 300) return false;
    const std::string folded = text::foldCase(cp1251);
    // A site address: "http", "www." or a name with a site's ending ("Royallib.ru").
    bool address =
        folded.find("http") != std::string::npos || folded.find("www.") != std::string::npos;
    for (const char* tld : {".ru", ".net", ".com", ".org", ".info", ".su", ".ua", ".by"}) {
        for (std::size_t at = folded.find(tld); at != std::string::npos && !address;
             at = folded.find(tld, at + 1)) {
            const std::size_t end = at + std::string_view(tld).size();
            // In "royallib.ru" a "b" stands before ".ru" and nothing follows, so it is an address.
            // An ending after a space, a digit or a Cyrillic letter is not. The loop stops at the
            // first hit, so a later match cannot set address back to false.
            const bool letterBefore = at > 0 && folded[at - 1] >= 'a' && folded[at - 1] <= 'z';
            const bool letterAfter = end < folded.size() && text::isLetter(folded[end]);
            address = letterBefore && !letterAfter;
        }
    }
    if (!address) return false;
    // ... with what a download site says about itself. A story may name a site in passing
    // («зашёл на сайт yandex.ru»): a mere «сайт» or «книг» takes a written-out link as well.
    for (const char* stem : {"скача", "скачи", "библиотек", "download", "library"})
        if (folded.find(text::cp(stem)) != std::string::npos) return true;
    const bool link =
        folded.find("http") != std::string::npos || folded.find("www.") != std::string::npos;
    return link && folded.find(text::cp("книг")) != std::string::npos;
}

// The mapping comes first because the banner test works on cp1251, so characters dropped from a
// banner still add to m_dropped.
void BookText::paragraph(std::string_view utf8) {
    std::string line = map(utf8, true);
    if (isDownloadBanner(line)) {
        ++m_banners;
        return;
    }
    if (!line.empty()) push(std::move(line));
}

void BookText::heading(std::string_view utf8, int rank) {
    std::string line = map(utf8, true);
    if (line.empty()) return;
    // The text side takes a short line without closing punctuation for a heading and pauses
    // after it; a longer one it would join with the paragraph that follows.
    const char end = line.back();
    const bool closed = end == ';' || end == ':' || end == '?' || end == '!' || end == '.';
    // The size is in bytes, one per character, with stress marks included: a title of 39 stays as
    // it is, one of 40 gets the full stop.
    if (!closed && line.size() >= 40) line += '.';
    ++m_headings;
    // Taken before push, the size of m_lines is the index the new line will get.
    m_headingLines.push_back(m_lines.size());
    // Kept below zero so that it cannot pass for a chapter level: rank 0 gives -1, rank 2 gives
    // -3. Without the clamp a rank of -1 would be stored as level 0.
    m_headingLevels.push_back(-1 - std::max(0, rank));
    m_headingTitles.emplace_back();
    push(std::move(line));
}

void BookText::chapterTitle(const std::vector<std::string>& utf8Lines, int level) {
    const std::size_t first = m_headingLines.size();
    std::string title;
    for (const auto& l : utf8Lines) {
        const std::size_t before = m_headingLines.size();
        heading(l);
        // heading() writes nothing for a line that maps to an empty one; m_lines.back() would then
        // be an earlier line, or not exist at all.
        if (m_headingLines.size() == before) continue;
        std::string line = m_lines.back();
        // "Часть первая" and "Весна" join as "Часть первая. Весна"; a part that already ends in
        // one of these marks is followed by a space alone.
        if (!title.empty()) {
            const char end = title.back();
            title +=
                end == '.' || end == '!' || end == '?' || end == ':' || end == ';' ? " " : ". ";
        }
        title += line;
    }
    // If no line was written there is no entry at first to fill in. Otherwise the first line alone
    // carries the chapter's level and joined title, and the lines after it keep -1 and an empty
    // title.
    if (m_headingLines.size() == first) return;
    m_headingLevels[first] = level;
    m_headingTitles[first] = std::move(title);
}

// The first pass finds the smallest rank in use, the second shifts the ranks so that it becomes
// level 1. With ranks 2 and 3 in the book top is 2, so rank 2 gives 2 - 2 + 1 = 1 and rank 3 gives
// 2. A heading without a rank (-1) takes no part in the search.
std::vector<BookText::ChapterStart> BookText::chapterStarts(bool everyHeading) const {
    std::vector<ChapterStart> starts;
    int top = 0;  // the highest rank (smallest number) of the ranked headings
    for (int level : m_headingLevels)
        if (level < -1 && (top == 0 || -1 - level < top)) top = -1 - level;
    for (std::size_t i = 0; i < m_headingLines.size(); ++i) {
        const std::size_t line = m_headingLines[i];
        // lines() also hands out the vector for changing, so a caller may have shortened it since
        // the heading was recorded.
        if (line >= m_lines.size()) continue;
        const int level = i < m_headingLevels.size() ? m_headingLevels[i] : -1;
        if (level >= 0)
            starts.push_back({line, level, m_headingTitles[i]});
        else if (everyHeading)
            starts.push_back({line, level < -1 ? -1 - level - top + 1 : 1, m_lines[line]});
    }
    return starts;
}

void BookText::removeLine(std::size_t index) {
    if (index >= m_lines.size()) return;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
    std::vector<std::size_t> kept;
    std::vector<int> levels;
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < m_headingLines.size(); ++i) {
        const std::size_t h = m_headingLines[i];
        // When this is the first line of a chapter's title, the level and joined title go with it,
        // and the chapter no longer has a start.
        if (h == index) continue;
        kept.push_back(h > index ? h - 1 : h);
        levels.push_back(m_headingLevels[i]);
        titles.push_back(std::move(m_headingTitles[i]));
    }
    m_headingLines = std::move(kept);
    m_headingLevels = std::move(levels);
    m_headingTitles = std::move(titles);
    m_headings = m_headingLines.size();
}

// A heading exactly at index goes to the tail. An index past the end returns an empty part and
// changes nothing here. The dropped and banner counts stay with this part, so appending the tail
// again does not count them twice.
BookText BookText::splitAt(std::size_t index) {
    BookText tail;
    if (index >= m_lines.size()) return tail;
    for (std::size_t k = index; k < m_lines.size(); ++k)
        tail.m_lines.push_back(std::move(m_lines[k]));
    m_lines.resize(index);
    std::vector<std::size_t> kept;
    std::vector<int> levels;
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < m_headingLines.size(); ++i) {
        const std::size_t h = m_headingLines[i];
        if (h < index) {
            kept.push_back(h);
            levels.push_back(m_headingLevels[i]);
            titles.push_back(std::move(m_headingTitles[i]));
        } else {
            // Indices in the tail count from its own first line: after a split at 10, a heading at
            // 12 becomes 2.
            tail.m_headingLines.push_back(h - index);
            tail.m_headingLevels.push_back(m_headingLevels[i]);
            tail.m_headingTitles.push_back(std::move(m_headingTitles[i]));
        }
    }
    m_headingLines = std::move(kept);
    m_headingLevels = std::move(levels);
    m_headingTitles = std::move(titles);
    m_headings = m_headingLines.size();
    tail.m_headings = tail.m_headingLines.size();
    return tail;
}

// Walks the other part's lines and headings in step, which relies on its heading indices being in
// ascending order. If this part ends with text at index 4, the separating empty line takes 5 and a
// heading on the other part's first line is recorded as 6.
void BookText::append(BookText&& other) {
    emptyLine();
    std::size_t next = 0;  // of other.m_headingLines
    for (std::size_t k = 0; k < other.m_lines.size(); ++k) {
        std::string& l = other.m_lines[k];
        const bool heading = next < other.m_headingLines.size() && other.m_headingLines[next] == k;
        if (heading) {
            m_headingLines.push_back(m_lines.size());
            m_headingLevels.push_back(other.m_headingLevels[next]);
            m_headingTitles.push_back(std::move(other.m_headingTitles[next]));
            ++next;
        }
        // Keeps the rule of emptyLine() across the seam: no empty line at the very start, and none
        // added after another.
        if (l.empty() && (m_lines.empty() || m_lines.back().empty())) continue;
        m_lines.push_back(std::move(l));
    }
    m_headings += other.m_headings;
    m_dropped += other.m_dropped;
    m_banners += other.m_banners;
    // The strings were moved out, so the other part is reset to an empty one whose counts cannot
    // be added again.
    other = BookText();
}

// Unlike paragraph(), this keeps empty lines and leaves out the banner test, so one call adds
// exactly one line.
void BookText::plainLine(std::string_view utf8) {
    push(map(utf8, false));
}

void BookText::plainLineCp1251(std::string_view cp1251) {
    // Through the same mapping as every other line, so the typographic forms agree.
    plainLine(text::cp1251ToUtf8(cp1251));
}

void BookText::emptyLine() {
    if (!m_lines.empty() && !m_lines.back().empty()) push({});
}

std::size_t BookText::textLines() const {
    std::size_t n = 0;
    // Each comparison adds 1 or 0. Space and tab are enough to test for, since the mapping turns
    // the other kinds of space into a plain one.
    for (const auto& l : m_lines) n += l.find_first_not_of(" \t") != std::string::npos;
    return n;
}

std::uint64_t BookText::bytes() const {
    std::uint64_t n = 0;
    // The 2 is the line end, which the last line and empty lines get as well: "abc" and "" make 5
    // + 2 = 7.
    for (const auto& l : m_lines) n += l.size() + 2;
    return n;
}

}  // namespace vocarta::import
