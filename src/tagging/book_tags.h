#pragma once
// BookTags: what the MP3 tags and the playlist say about a book, gathered from what is
// known about it. Without anything else the title is the book folder's title; an e-book's
// metadata file (written beside the imported text, or kept in the book folder) adds the
// real title, the authors, the year and the cover.
//
// Usage:
//   BookTags t = loadBookTags(bookFolder, title, bookPath);   // never throws
//   writeChunkTags(mp3, 3, 12, t);                                // mp3_tags.h
#include <cstddef>
#include <string>
#include <vector>

#include "tagging/chapter_list.h"

namespace vocarta::tagging {

// Titles and authors are cut to this many characters (UTF-8): the tags, the playlist and the
// metadata kept in the book folder have no use for a page of text, and every player shows
// far less.
inline constexpr std::size_t kMaxTitleCharacters = 300;

struct BookTags {
    std::string title;                 // UTF-8; never empty once loaded
    std::vector<std::string> authors;  // UTF-8, in the book's order
    std::string year;                  // "1885" or empty
    std::string language = "rus";      // ISO 639-2: the speech is Russian
    std::string coverPath;             // an image file, or empty
    std::vector<Chapter> chapters;     // the book folder's chapter list (chapter_list.h)
};

// The metadata file of the imported text «<title>.txt»: «<title>.meta.json», written by the
// e-book import beside that text (in the book folder, or beside a book imported by hand),
// its cover «<title>.cover.<ext>» named inside it. A title too long for the name of a folder
// entry is cut to fit, on a character boundary.
std::string metadataName(const std::string& title);

// `title` (UTF-8) is the book folder's title. The metadata is looked for in the book folder;
// `bookPath`, when not empty, is the book the run was prepared from: metadata beside it for
// the same title is copied into the book folder, so continue and tag find it there. Without
// a cover named in it, a «cover.jpg» or «cover.png» in the book folder is the cover.
// Problems with the metadata only mean fewer tags.
BookTags loadBookTags(const std::string& bookFolder, const std::string& title,
                      const std::string& bookPath = std::string());

// Keeps `title` and `authors` (UTF-8; an empty title or no authors: that one as it was) in
// the book folder's metadata file «<folderTitle>.meta.json», the rest of what it holds as it
// was. The tags and the playlist then name them. Throws vocarta::Error when it cannot be
// written; the old file stays whole.
void rememberBookNames(const std::string& bookFolder, const std::string& folderTitle,
                       const std::string& title, const std::vector<std::string>& authors);

// Reads a metadata file (JSON: "title", "authors" or "author", "year" or "date",
// "language", "cover"). False when it is missing or unreadable; `t` keeps what it had for
// every key the file lacks or holds no usable value in. The cover must be a JPEG, PNG or GIF
// file named without a folder: it lies beside the metadata file.
bool readBookMetadata(const std::string& path, BookTags& t);

}  // namespace vocarta::tagging
