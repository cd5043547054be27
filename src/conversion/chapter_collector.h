#pragma once
// ChapterCollector: gathers the book's chapters while the text is prepared, for the book
// folder's chapter list (tagging/chapter_list.h).
//
// An imported e-book brings its headings, as its import marked them; in plain text a
// chapter is a line the preparation takes for a heading (short, without closing
// punctuation) that also reads like one: a line in capitals («ГЛАВА ПЕРВАЯ», «II»,
// «ЗАКЛЮЧЕНИЕ») or one that begins with a word such as «Глава», «Часть», «Пролог». Lines
// without a letter (a lone «*», page and footnote numbers) and lines in ordinary case
// (verse, an author's name) are no chapters.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tagging/chapter_list.h"

namespace vocarta::conversion {

// The plain-text rule above, for a line (cp1251) as the preparation reads it.
bool looksLikeChapterHeading(const std::string& cp1251Line);

class ChapterCollector {
  public:
    // `marks`: the e-book's own headings; nullopt for plain text.
    explicit ChapterCollector(std::optional<std::vector<tagging::HeadingMark>> marks);

    // The preparation starts on book line `index` (from 0), `cp1251Line` as it was read
    // (leading blanks removed), in chunk `chunk`, `offset` characters into its text file.
    // `linesBefore` lines of the chunk come before it.
    void line(std::size_t index, const std::string& cp1251Line, int chunk, std::int64_t offset,
              std::int64_t linesBefore);
    // Chunk `chunk`'s text file was closed holding `length` characters in `lines` lines.
    void chunkClosed(int chunk, std::int64_t length, std::int64_t lines) {
        m_lengths[chunk] = {length, lines};
    }

    // The chapters found, in order, each with its chunk's length.
    std::vector<tagging::Chapter> chapters() const;

  private:
    void add(const std::string& title, int level, int chunk, std::int64_t offset,
             std::int64_t textOffset);
    std::optional<std::vector<tagging::HeadingMark>> m_marks;
    std::size_t m_nextMark = 0;
    std::vector<tagging::Chapter> m_found;
    std::map<int, std::pair<std::int64_t, std::int64_t>> m_lengths;
};

}  // namespace vocarta::conversion
