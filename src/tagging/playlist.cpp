/*
 * Lists a book's chunk MP3s as an extended M3U playlist. playlistEntries probes each number up to
 * lastChunk and keeps the files that read as MP3; writePlaylist joins such entries into one string
 * before replaceFileContents touches the old list.
 */
#include "tagging/playlist.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tagging/mp3_tags.h"
#include "tagging/replacement_file.h"
#include "text/error.h"
#include "text/file_name.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {

std::string chunkFileName(int k) {
    char buf[16];
    // Four digits are a minimum: 7 gives 0007.mp3, 12345 gives 12345.mp3. The longest int, eleven
    // characters with its sign, just fills the buffer with the ending and the final zero.
    std::snprintf(buf, sizeof buf, "%04d.mp3", k);
    return buf;
}

std::vector<PlaylistEntry> playlistEntries(const std::string& bookFolder, int lastChunk,
                                           const BookTags& t) {
    std::vector<PlaylistEntry> v;
    for (int k = 1; k <= lastChunk; ++k) {
        std::string file = chunkFileName(k);
        double sec = mp3Duration((fs::path(bookFolder) / file).string());
        // A gap does not renumber the rest: without 0002.mp3, chunk 3 keeps its file name and
        // title.
        if (sec < 0) continue;
        v.push_back({file, static_cast<int>(std::lround(sec)), chunkTitle(t, k)});
    }
    return v;
}

std::string playlistPath(const std::string& bookFolder, const std::string& title) {
    return (fs::path(bookFolder) / text::fittedFileName(title, ".m3u8")).string();
}

std::string writePlaylist(const std::string& path, const std::vector<PlaylistEntry>& entries) {
    std::string list = "#EXTM3U\n";
    for (const auto& e : entries) {
        // A line break in a title would end the entry early.
        std::string title = e.title;
        for (char& c : title)
            if (c == '\n' || c == '\r') c = ' ';
        list += "#EXTINF:" + std::to_string(e.seconds) + "," + title + "\n" + e.file + "\n";
    }
    if (int e = replaceFileContents(path, list); e != 0)
        throw Error("Список воспроизведения «" + path + "» не записан: " + systemErrorText(e));
    return path;
}

}  // namespace vocarta::tagging
