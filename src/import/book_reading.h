#pragma once
// How a book file reaches the text side of a run, decided once, before anything is written,
// by the window's start and by prepare, convert and batch alike.
//
// A file that is mostly not text, and a book of nothing but blanks, are refused: voiced, the
// one is noise for hours and the other an MP3 of silence. A plain-text book is read in its
// code page: Windows-1251 as it is; UTF-8, UTF-16 and, when the guess is confident, DOS 866,
// KOI8-R and ISO 8859-5 through the import, which decodes them; a guess that is not
// confident is not acted on: the user is asked to name the code page.
//
// Usage:
//   import::BookReading r = import::planBookReading(path, chosenCodePage);  // may throw
//   if (r.unclear) refuse(r.unclearMessage + how this face names a code page);
//   if (!r.notice.empty()) tell(r.notice);
//   if (r.import) text = importForConversion(path, dest, {}, r.codePage);
#include <optional>
#include <string>

namespace vocarta::import {

struct BookReading {
    bool import = false;          // read through the import into the book folder
    std::optional<int> codePage;  // plain text: the code page the import reads it in
    std::string notice;           // Russian: which code page the book is read in; or empty
    bool unclear = false;         // the code page cannot be told: refuse the run
    int likely = 0;               // then: the code page it reads best in
    int other = 0;                // and the one it reads nearly as well in
    std::string unclearMessage;   // Russian; the face adds how to name the code page
};

// `chosen`: the code page the user named (library/code_page.h), taken without a guess.
// Throws vocarta::Error for a mostly binary file or a book that holds nothing but blanks. A
// file that cannot be read is left to the preparation, which says what is wrong with it.
BookReading planBookReading(const std::string& bookPath, std::optional<int> chosen = {});

}  // namespace vocarta::import
