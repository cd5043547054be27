#pragma once
// The book folder's playlist «<название>.m3u8»: UTF-8, "#EXTM3U", then for every chunk MP3
// that exists, in order, "#EXTINF:<seconds>,<chunk title>" and its file name relative to
// the folder. Written to a temporary name and renamed, so a player never sees half a list.
#include <string>
#include <vector>

#include "tagging/book_tags.h"

namespace vocarta::tagging {

struct PlaylistEntry {
    std::string file;  // "0001.mp3"
    int seconds = 0;
    std::string title;
};

// "0001.mp3" for chunk 1.
std::string chunkFileName(int k);

// The entries for chunks 1..lastChunk whose MP3 exists and reads as MP3.
std::vector<PlaylistEntry> playlistEntries(const std::string& bookFolder, int lastChunk,
                                           const BookTags& t);

// The playlist's path for a book folder with this title (UTF-8), the title cut where the
// name would not fit a folder entry.
std::string playlistPath(const std::string& bookFolder, const std::string& title);

// Writes the playlist; returns its path. Throws vocarta::Error when it cannot be written
// (an older playlist stays as it was).
std::string writePlaylist(const std::string& path, const std::vector<PlaylistEntry>& entries);

}  // namespace vocarta::tagging
