#pragma once
// What tagging does to a book folder: a run tags each chunk MP3 as it is accepted and
// writes the playlist at its end; `tag` does both again for a whole existing folder.
// Tagging never fails a chunk: its problems come back as Russian warnings.
//
// Usage (chunk loop):
//   if (auto w = tagging::tagAcceptedChunk(folder, bookName, bookPath, k, lastChunk); !w.empty())
//       observer->warning(w);
//   ... tagging::writeBookPlaylist(folder, bookName, bookPath, lastChunk) at the end.
#include <string>
#include <vector>

namespace vocarta::tagging {

// `bookName` is the title as the resume file holds it; `bookPath` the book the run was
// prepared from, or empty (continue). Empty result: tagged.
std::string tagAcceptedChunk(const std::string& bookFolder, const std::string& bookName,
                             const std::string& bookPath, int k, int lastChunk);

// Writes «<название>.m3u8» listing the chunk MP3s that exist, and first tags any of them a
// killed run left without tags. Empty result: written.
std::string writeBookPlaylist(const std::string& bookFolder, const std::string& bookName,
                              const std::string& bookPath, int lastChunk);

struct FolderTagResult {
    std::string title;  // UTF-8, as tagged
    int lastChunk = 0;  // the highest chunk number in the folder
    std::vector<int> tagged;
    std::vector<std::pair<int, std::string>> failed;  // chunk, Russian reason
    std::string playlist;                             // its path
    std::string playlistError;                        // Russian; empty: written
    double totalSeconds = 0;
};

// Re-tags every chunk MP3 of an existing book folder (its title is the folder's name) and
// rewrites its playlist. Throws vocarta::Error, before any file is changed, when the folder is
// missing, is no book folder (it holds no cut record, no chunk texts, no text or metadata
// of the book and no playlist of it) or holds no chunk MP3. A chunk or a playlist that cannot be
// written is told in the result. `title` and `authors`, when given, are kept in the book
// folder's metadata first (rememberBookNames), so the tags, the playlist and later runs name
// them.
FolderTagResult tagBookFolder(const std::string& folder, const std::string& title = {},
                              const std::vector<std::string>& authors = {});

}  // namespace vocarta::tagging
