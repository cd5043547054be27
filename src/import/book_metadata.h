#pragma once
// What an imported e-book says about itself, kept beside the imported text for the tags of
// the MP3 files.
//
// Files, for an imported text "DIR/NAME.txt":
//   DIR/NAME.meta.json    the metadata below, UTF-8 JSON, one object:
//     "format"      1 (this layout)
//     "source"      the file name of the e-book it came from ("besy.fb2.zip")
//     "title"       the book's title                         (string, "" when unknown)
//     "authors"     ["Имя Отчество Фамилия", ...]            (array of strings, may be empty)
//     "series"      the series' name                          (string, "" when none)
//     "series_number"  the book's number in it                (integer, or null)
//     "year"        the year of writing or publication        (integer, or null)
//     "language"    as the book gives it ("ru")               (string, "" when unknown)
//     "annotation"  the book's blurb, paragraphs joined by "\n" (string, "" when none)
//     "cover"       the cover's file name in DIR ("NAME.cover.jpg"), or null without a cover
//   DIR/NAME.cover.EXT    the cover image as the book holds it (EXT: jpg, png, gif, webp)
// Plain-text books have no metadata file. Readers ignore fields they do not know.
#include <optional>
#include <string>
#include <vector>

namespace vocarta::import {

struct BookMetadata {
    std::string source;
    std::string title;
    std::vector<std::string> authors;
    std::string series;
    std::optional<int> seriesNumber;
    std::optional<int> year;
    std::string language;
    std::string annotation;
    std::string coverFile;  // file name beside the metadata file; empty without a cover
};

// "DIR/NAME.meta.json" for the imported text "DIR/NAME.txt" (any last extension).
std::string metadataPathFor(const std::string& textPath);
// "DIR/NAME.cover.EXT" for the imported text and the cover's extension ("jpg").
std::string coverPathFor(const std::string& textPath, const std::string& extension);

// The JSON text of `m`.
std::string metadataJson(const BookMetadata& m);

// Reads the metadata file of the imported text `textPath`: nullopt when there is none;
// vocarta::Error (Russian) when it exists but cannot be read or is not such a file.
// `coverFile` comes back as a full path (empty without a cover).
std::optional<BookMetadata> readBookMetadata(const std::string& textPath);

}  // namespace vocarta::import
