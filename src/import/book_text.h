#pragma once
// BookText: the imported book as the text side reads it, built line by line from UTF-8 text.
//
// Every character goes through one mapping into Windows-1251: a combining acute accent after
// a vowel becomes the stress mark "<" after it; "ё" is kept (also when written as "е" and a
// combining diaeresis); typographic characters that Windows-1251 lacks (and the quotes and
// spaces the text side would misread) become their nearest plain form; whatever is still left
// is dropped and counted.
//
// A heading line is written so that the text side pauses after it instead of joining it with
// the next paragraph: one that is shorter than 40 characters and ends without closing
// punctuation gets the short-line pause as it is; a longer one gets a full stop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::import {

class BookText {
  public:
    // A paragraph of marked-up text: runs of white space become one space, and the line is
    // trimmed. An empty result is not written, nor is a download site's banner.
    void paragraph(std::string_view utf8);
    // The same as a heading line; `rank` is the markup's own (h1 1, h2 2, ...; 0 none).
    void heading(std::string_view utf8, int rank = 0);
    // The lines of one chapter's title, each a heading line; the chapter, at `level` (0 the
    // book's own title, 1 a top part, ...), begins at the first of them.
    void chapterTitle(const std::vector<std::string>& utf8Lines, int level);

    struct ChapterStart {
        std::size_t line = 0;  // index in lines()
        int level = 1;
        std::string title;  // cp1251: the title's lines joined
    };
    // The chapters that chapterTitle() began, in order, their lines as lines() holds them
    // now; with `everyHeading`, every other heading line also begins one, its level from its
    // rank (the highest rank in the book is level 1) or 1 without one.
    std::vector<ChapterStart> chapterStarts(bool everyHeading) const;
    // A line of plain text, kept as it is apart from the character mapping.
    void plainLine(std::string_view utf8);
    // An empty line; several in a row, or one at the very start, become one or none.
    void emptyLine();
    // Text already in Windows-1251 (plain-text books in one of the byte code pages).
    void plainLineCp1251(std::string_view cp1251);

    // Appends another part (its lines and counts) after this one.
    void append(BookText&& other);
    // Index in lines() of every heading line, in order.
    const std::vector<std::size_t>& headingLines() const { return m_headingLines; }
    // Removes the line at `index` (a heading stops counting as one).
    void removeLine(std::size_t index);
    // Moves the lines from `index` on into a part of their own, which it returns.
    BookText splitAt(std::size_t index);

    const std::vector<std::string>& lines() const { return m_lines; }
    std::vector<std::string>& lines() { return m_lines; }
    std::size_t headings() const { return m_headings; }
    std::uint64_t dropped() const { return m_dropped; }
    // Paragraphs left out as a download site's banner.
    std::uint64_t banners() const { return m_banners; }
    // Lines that hold text (empty and blank lines not counted).
    std::size_t textLines() const;
    // Bytes of the text as written, CR LF line ends included.
    std::uint64_t bytes() const;

  private:
    std::string map(std::string_view utf8, bool collapse);
    void push(std::string line);
    std::vector<std::string> m_lines;
    std::vector<std::size_t> m_headingLines;
    // For each heading line: the level of the chapter it begins, or for none -1 - its rank.
    std::vector<int> m_headingLevels;
    std::vector<std::string> m_headingTitles;  // the chapter's title where one begins
    std::size_t m_headings = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_banners = 0;
};

// A download site's banner in the text ("Больше книг Вы можете скачать на сайте -
// Knigochei.net", "Спасибо, что скачали книгу в … библиотеке Royallib.ru"): a short
// paragraph (cp1251) with a site address and what such a site says about itself.
bool isDownloadBanner(std::string_view cp1251);

// The mapping alone: UTF-8 to Windows-1251, `*dropped` counting what was left out.
std::string mapToCp1251(std::string_view utf8, bool collapseSpaces, std::uint64_t* dropped);

}  // namespace vocarta::import
