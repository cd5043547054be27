#pragma once
// The chapter list of a book folder, «chapters.json», and the heading marks an e-book import
// leaves beside its text, «<title>.headings.json». Both are UTF-8 JSON, written atomically
// (a temporary name in the same folder, then a rename); readers ignore fields they do not know.
//
// chapters.json — written when the book is prepared, its times filled in as chunks are voiced:
//   "format"    1
//   "chapters"  in the book's order, each:
//     "title"         the heading as the book prints it                        (string)
//     "level"         0 the book's own title, 1 a top part or chapter, 2 a chapter in
//                     it, …; plain text: always 1                              (integer)
//     "chunk"         the chunk it begins in, from 1 (0001.txt / 0001.mp3)     (integer)
//     "offset"        characters of that chunk's text file before the heading's line (integer)
//     "chunk_length"  characters of that chunk's text file                     (integer)
//     "time"          seconds into the chunk's audio where the heading is heard, or null
//                     while the chunk is not voiced                            (number or null)
//     "text_offset", "text_length"  the same in the text the speech engine is given (the
//                     chunk's lines joined without their line ends)             (integer)
//     "time_source"   how "time" was found: "speech" — the speech engine's report of where
//                     the heading's first word begins; "estimate" — the chunk's audio length
//                     shared out in proportion to "offset" / "chunk_length"     (string)
//
// <title>.headings.json — beside an imported e-book's text «<title>.txt»:
//   "format"      1
//   "text_bytes"  the size of the text file it belongs to; another size means it is stale
//   "headings"    each: "line" (from 0, in the text file), "level", "title"
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vocarta::tagging {

inline constexpr const char* kChapterListName = "chapters.json";

struct Chapter {
    std::string title;  // UTF-8
    int level = 1;
    int chunk = 0;
    std::int64_t offset = 0;
    std::int64_t chunkLength = 0;
    std::optional<double> seconds;  // into the chunk's audio
    // The same place in the text the speech engine is given: the chunk's lines joined
    // without their line ends.
    std::int64_t textOffset = 0;
    std::int64_t textLength = 0;
    std::string timeSource;  // how `seconds` was found (chapters.json "time_source")
};

// A chapter of the list, its text offsets those of the chunk file.
Chapter makeChapter(const std::string& title, int level, int chunk, std::int64_t offset,
                    std::int64_t chunkLength, std::optional<double> seconds = std::nullopt);

inline constexpr const char* kTimeFromSpeech = "speech";
inline constexpr const char* kTimeEstimated = "estimate";

// «FOLDER/chapters.json».
std::string chapterListPath(const std::string& bookFolder);

// The chapter list of a book folder; empty when there is none or it cannot be read.
std::vector<Chapter> readChapterList(const std::string& bookFolder);
// The JSON text of a chapter list.
std::string chapterListJson(const std::vector<Chapter>& chapters);
// Writes the list into `folder` atomically. Throws vocarta::Error (Russian).
void writeChapterList(const std::string& folder, const std::vector<Chapter>& chapters);

// The time of a chapter in its chunk's audio of `chunkSeconds`, estimated from its offset.
double estimatedChapterSeconds(const Chapter& c, double chunkSeconds);

// Fills in the times of the chapters that begin in chunk `k`, whose audio lasts
// `chunkSeconds`, where none is recorded yet, by estimate. Empty result: done (or nothing to do);
// otherwise a Russian warning. The list is left as it was then.
std::string recordChapterTimes(const std::string& bookFolder, int k, double chunkSeconds);
// The same, the length asked of `chunkSeconds` only when a time is missing (a resumed run
// reads each finished chunk's MP3 only then).
std::string recordChapterTimes(const std::string& bookFolder, int k,
                               const std::function<double()>& chunkSeconds);
// The same, the times from the speech where `heard` knows them (nullopt: it does not), else
// estimated.
std::string recordChapterTimes(const std::string& bookFolder, int k,
                               const std::function<double()>& chunkSeconds,
                               const std::function<std::optional<double>(const Chapter&)>& heard);

// The chapters that begin in chunk k, and the one going on at its start (nullopt before the
// first chapter), from a list in the book's order.
struct ChunkChapters {
    std::vector<Chapter> beginning;
    std::optional<Chapter> continued;
};
ChunkChapters chaptersOfChunk(const std::vector<Chapter>& chapters, int k);

struct HeadingMark {
    std::size_t line = 0;
    int level = 1;
    std::string title;  // UTF-8
};

// «DIR/NAME.headings.json» for the imported text «DIR/NAME.txt» (any last extension).
std::string headingMarksPathFor(const std::string& textPath);
// Writes the marks of a text of `textBytes` bytes (also none: the text then has no
// chapters). Throws vocarta::Error (Russian).
void writeHeadingMarks(const std::string& textPath, const std::vector<HeadingMark>& marks,
                       std::uint64_t textBytes);
// Removes the marks of an earlier import to the same name.
void removeHeadingMarks(const std::string& textPath);
// The marks of the text at `textPath`; nullopt without a file, or when it is unreadable or
// belongs to a text of another size.
std::optional<std::vector<HeadingMark>> readHeadingMarks(const std::string& textPath);

}  // namespace vocarta::tagging
