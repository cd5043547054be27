#pragma once
// Import of books as people have them into the Windows-1251 text the text side reads.
//
// Formats, told by the file name and, for text, by the bytes:
//   .fb2, .fb2.zip   FictionBook (XML in any encoding it declares); the main bodies in order,
//                    section titles and subtitles as heading lines, verse a line a line, the
//                    notes body only on request (under «Примечания»), note references out;
//   .epub            EPUB 2 and 3: the spine in order, block elements as lines, h1-h6 as
//                    heading lines, scripts, styles and navigation out; documents from one
//                    whose first heading is «Примечания» on count as notes;
//   .html, .htm      one document, as an EPUB document;
//   anything else    plain text in UTF-8 (with or without BOM), UTF-16 LE/BE, Windows-1251,
//                    DOS 866, KOI8-R or ISO 8859-5, with CR LF, LF or lone CR line ends.
// Errors throw vocarta::Error with a Russian message; nothing is written by importBook().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/book_metadata.h"
#include "tagging/chapter_list.h"

namespace vocarta::import {

enum class BookFormat { PlainText, Fb2, Fb2Zip, Epub, Html };

// The format by the file name (letter case ignored); PlainText for every other name.
BookFormat formatOfName(const std::string& path);
// True for the e-book formats (FB2, FB2.ZIP, EPUB, HTML).
bool isEbookName(const std::string& path);

// The extensions of the files taken for books where books are picked out of a folder:
// ".txt" and the e-book formats' (".fb2", ".fb2.zip", ".epub", ".html", ".htm", ".xhtml").
const std::vector<std::string>& bookFileExtensions();
// True for a file name ending in one of them, letter case ignored (".fb2" alone is none).
bool isBookFileName(const std::string& path);

struct ImportOptions {
    bool notes = false;  // append the notes under «Примечания»
};

struct ImportedBook {
    BookFormat format = BookFormat::PlainText;
    std::vector<std::string> lines;              // cp1251, without line ends
    std::size_t headings = 0;                    // heading lines written
    std::vector<tagging::HeadingMark> chapters;  // e-books: where the chapters begin
    std::size_t textLines = 0;                   // lines that hold text
    std::uint64_t dropped = 0;                   // characters Windows-1251 cannot hold, left out
    std::string codePage;                        // plain text: the code page it was read in
    BookMetadata metadata;                       // e-books only (plain text: source only)
    std::string cover;                           // the cover image's bytes; empty without one
    std::string coverExtension;                  // "jpg", "png", ...
    std::vector<std::string> warnings;           // Russian; e.g. markup errors that were mended
};

// Longest title, author or series name kept from a book's metadata, in characters: what
// goes into the tags, the playlist and the metadata file.
inline constexpr std::size_t kMaxMetadataChars = 300;
// Authors kept from a book's metadata, the first ones.
inline constexpr std::size_t kMaxAuthors = 20;

// Text that a book's entities (&name;) may add beyond the length of the references
// themselves: a DTD's entities can stand for gigabytes (the "billion laughs"). Books refer to
// characters (&nbsp;, &mdash;), which add nothing.
inline constexpr std::uint64_t kMaxEntityTextBytes = 16ull * 1024 * 1024;

// Largest cover the import keeps: the MP3 tags take none larger (each chunk carries a copy).
inline constexpr std::uint64_t kMaxCoverBytes = 2ull * 1024 * 1024;

// Largest book file the import reads (the unpacked size of a zipped one has its own cap).
inline constexpr std::uint64_t kMaxBookBytes = 200ull * 1024 * 1024;

// Reads and converts the book. vocarta::Error for a missing, unreadable or non-regular file,
// a broken or truncated FB2, a zip that is neither FB2 nor EPUB, an EPUB without a spine or
// with encrypted text, an archive past its unpacking cap, a binary file, an empty book, markup
// whose parse stopped before its end (the rest of the book would be lost) and entities that
// expand past kMaxEntityTextBytes. Titles, authors and series longer than kMaxMetadataChars
// are cut (with a warning); a cover larger than kMaxCoverBytes or that is not a picture of
// its declared type is left out (with a warning). `codePage` (library/code_page.h): the
// code page a plain-text book is in, instead of the guess; e-books ignore it.
ImportedBook importBook(const std::string& path, const ImportOptions& options = {},
                        std::optional<int> codePage = std::nullopt);

// The whole text as written: the lines in Windows-1251, each ending in CR LF.
std::string importedText(const ImportedBook& book);

// Where `import` writes by default: beside the book, its name without the e-book extension
// and with ".txt"; for a plain-text book NAME.txt, "NAME.cp1251.txt".
std::string defaultImportPath(const std::string& bookPath);

// Writes the text to `textPath` and, for an e-book, its metadata file and cover beside it
// (book_metadata.h), each atomically. Unless `force`, refuses (vocarta::Error, nothing
// written) when `textPath` exists with another content. A stale metadata file or cover of an
// earlier import to the same name is removed.
void writeImportedBook(const ImportedBook& book, const std::string& textPath, bool force);

// True when a conversion must import `bookPath` first: an e-book, or text in UTF-16 or
// UTF-8, which the Windows-1251 reader would take for noise.
bool needsImport(const std::string& bookPath);

struct ConversionText {
    std::string textPath;  // the imported text inside the book folder
    std::string bookName;  // the title from the e-book's file name
    ImportedBook book;
};

// For prepare, convert and the window: imports `bookPath` into the book folder
// (`dest` + title, made when missing; `dest` as the conversion state's Dest, ending in "/"),
// as "TITLE.txt" with its metadata and cover, so that continuing never needs the original.
ConversionText importForConversion(const std::string& bookPath, const std::string& dest,
                                   const ImportOptions& options = {},
                                   std::optional<int> codePage = std::nullopt);

}  // namespace vocarta::import
