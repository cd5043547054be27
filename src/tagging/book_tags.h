#pragma once
// BookTags: what the MP3 tags and the playlist say about a book, gathered from what is
// known about it. Without anything else the title is the book folder's title; an e-book's
// metadata file (written beside the imported text, or kept in the book folder) adds the
// real title, the authors, the year and the cover.
//
// Usage:
//   BookTags t = loadBookTags(bookFolder, title, bookPath);   // never throws
//   writeChunkTags(mp3, 3, 12, t);                                // mp3_tags.h
#include <string>
#include <vector>

namespace vocarta::tagging {

struct BookTags {
    std::string title;                 // UTF-8; never empty once loaded
    std::vector<std::string> authors;  // UTF-8, in the book's order
    std::string year;                  // "1885" or empty
    std::string language = "rus";      // ISO 639-2: the speech is Russian
    std::string coverPath;             // an image file, or empty
};

// The name of the metadata file kept in a book folder, so that continue and tag find the
// e-book's title, authors and cover there even when the imported text is gone.
inline constexpr const char* kBookMetadataName = "book.json";

// `title` (UTF-8) is the book folder's title. `bookPath`, when not empty, is the book the
// run was prepared from: metadata beside it for the same title is copied into the book
// folder. Problems with the metadata only mean fewer tags.
BookTags loadBookTags(const std::string& bookFolder, const std::string& title,
                      const std::string& bookPath = std::string());

// Reads a metadata file (JSON: "title", "authors" or "author", "year" or "date",
// "language", "cover"). False when it is missing or unreadable; `t` keeps what it had for
// every key the file lacks. A relative cover is taken from the file's folder.
bool readBookMetadata(const std::string& path, BookTags& t);

}  // namespace vocarta::tagging
