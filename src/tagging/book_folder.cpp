/*
 * Puts the book's tags into its chunk MP3s and writes the playlist beside them. A run calls
 * tagAcceptedChunk() for each accepted chunk and writeBookPlaylist() at its end, and both turn
 * exceptions into warning text. tagBookFolder() does the whole job on an existing folder and
 * throws when the folder does not qualify. No state is kept between calls: each loads the tags
 * afresh with loadBookTags() and finds the chunks by their numbered file names.
 */
#include "tagging/book_folder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tagging/book_tags.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"
#include "text/error.h"
#include "text/system_error.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {

// The tags are loaded again for every chunk, so metadata changed during a run reaches the chunks
// accepted after it.
std::string tagAcceptedChunk(const std::string& bookFolder, const std::string& bookName,
                             const std::string& bookPath, int k, int lastChunk) {
    try {
        BookTags t = loadBookTags(bookFolder, bookName, bookPath);
        writeChunkTags((fs::path(bookFolder) / chunkFileName(k)).string(), k, lastChunk, t);
    } catch (const std::exception& e) {
        return "Фрагмент " + chunkFileName(k) + ": " + e.what();
    }
    return {};
}

namespace {

// A run that was killed while it tagged or wrote the playlist leaves its temporary copy.
void removeLeftovers(const fs::path& folder) {
    std::error_code ec;
    // Names are collected first and removed after the loop, since it is unspecified whether an
    // iterator still sees entries deleted while it runs.
    std::vector<fs::path> gone;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        auto endsWith = [&](const std::string& tail) {
            return name.size() > tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        // Both the leading dot and the ending are required: ".0003.mp3.tagging" goes,
        // "0003.mp3.tagging" stays.
        if (name[0] == '.' && (endsWith(".mp3.tagging") || endsWith(".m3u8.new")))
            gone.push_back(e.path());
    }
    for (const auto& p : gone) fs::remove(p, ec);
}

// Looks for the "ID3" mark that opens an ID3v2 tag at the start of a file. An ID3v1 tag at the end
// does not count, and a file that cannot be opened or is shorter than three bytes counts as
// untagged.
bool hasId3v2(const fs::path& mp3) {
    char head[3] = {};
    std::FILE* f = std::fopen(mp3.c_str(), "rb");
    if (!f) return false;
    const bool tagged =
        std::fread(head, 1, 3, f) == 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3';
    std::fclose(f);
    return tagged;
}

}  // namespace

// Unlike tagBookFolder(), this leaves MP3s that already have a tag as they are and writes only the
// bare ones.
std::string writeBookPlaylist(const std::string& bookFolder, const std::string& bookName,
                              const std::string& bookPath, int lastChunk) {
    try {
        removeLeftovers(bookFolder);
        BookTags t = loadBookTags(bookFolder, bookName, bookPath);
        // A run killed between accepting a chunk's MP3 and tagging it left it bare; that
        // chunk counts as done, so its tags are written here, at the end of the next run.
        std::string failed;
        for (int k = 1; k <= lastChunk; ++k) {
            const fs::path mp3 = fs::path(bookFolder) / chunkFileName(k);
            std::error_code ec;
            // Chunks without an MP3 and empty files are passed over without a warning.
            if (!fs::is_regular_file(mp3, ec) || fs::file_size(mp3, ec) == 0 || hasId3v2(mp3))
                continue;
            try {
                writeChunkTags(mp3.string(), k, lastChunk, t);
            } catch (const std::exception& e) {
                // One bad chunk does not stop the others; the failures are joined with "; " into a
                // single warning.
                failed += (failed.empty() ? "" : "; ") + chunkFileName(k) + ": " + e.what();
            }
        }
        // The tags that failed are told even when the playlist fails too.
        std::string playlistFailed;
        try {
            writePlaylist(playlistPath(bookFolder, bookName),
                          playlistEntries(bookFolder, lastChunk, t));
        } catch (const std::exception& e) {
            playlistFailed = e.what();
        }
        std::string warning = failed.empty() ? "" : "Теги не записаны: " + failed;
        if (!playlistFailed.empty()) warning += (warning.empty() ? "" : ". ") + playlistFailed;
        return warning;
    } catch (const std::exception& e) {
        return e.what();
    }
}

FolderTagResult tagBookFolder(const std::string& folder, const std::string& givenTitle,
                              const std::vector<std::string>& givenAuthors) {
    std::error_code ec;
    fs::path dir = fs::path(folder).lexically_normal();
    // A path given as "books/Title/" has an empty last part after normalising. Its parent is
    // "books/Title", whose last part is the title needed below.
    if (!dir.has_filename()) dir = dir.parent_path();
    if (!fs::is_directory(dir, ec)) throw Error("Папки книги «" + folder + "» нет");
    const std::string title = dir.filename().string();
    FolderTagResult r;
    bool hasChunkText = false;
    // The number of chunks: the highest numbered chunk file, voiced or not.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        // Eight characters are four digits and the extension: "0012.mp3" passes, "12.mp3" and
        // "00012.mp3" do not.
        if (name.size() != 8 || (ext != ".mp3" && ext != ".txt" && ext != ".wav")) continue;
        // The imported text of a book titled «1984» is no chunk.
        if (ext == ".txt" && e.path().stem() == dir.filename()) continue;
        const std::string digits = name.substr(0, 4);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        // The check above leaves only digits, so stoi cannot throw; "0012" gives 12. The files may
        // come in any order and with gaps.
        r.lastChunk = std::max(r.lastChunk, std::stoi(digits));
        hasChunkText = hasChunkText || ext == ".txt";
    }
    // A folder that cannot be opened makes the loop run zero times and would otherwise look like
    // one without chunks.
    if (ec) throw Error("Папка книги «" + folder + "» не читается: " + systemErrorText(ec));
    // MP3s named 0001.mp3 are found in many folders; only a book folder's are this program's
    // to tag. A preparation leaves its cut record (conversion/cut_record.h) there, a run its
    // chunk texts, the book's imported text and metadata or its playlist.
    const std::string playlistName = fs::path(playlistPath(dir.string(), title)).filename();
    // A chunk text is proof enough. Without one, any of the four names below will do, while a
    // folder holding nothing but numbered MP3s is refused.
    if (!hasChunkText) {
        bool known = false;
        for (const std::string& name :
             {std::string(".vocarta-cut"), title + ".txt", metadataName(title), playlistName})
            known = known || fs::is_regular_file(dir / name, ec);
        if (!known)
            throw Error("Папка «" + folder +
                        "» — не папка книги: в ней нет ни текстов фрагментов (0001.txt, …), ни "
                        "текста книги «" +
                        title + ".txt» или её описания «" + metadataName(title) +
                        "», ни списка воспроизведения «" + playlistName + "». Теги не записаны");
    }
    bool hasMp3 = false;
    for (int k = 1; k <= r.lastChunk && !hasMp3; ++k)
        hasMp3 = fs::is_regular_file(dir / chunkFileName(k), ec);
    if (!hasMp3) throw Error("В папке «" + folder + "» нет MP3-файлов фрагментов (0001.mp3, …)");
    // The first change to the folder. The checks above come before it so that a refused folder
    // stays untouched.
    removeLeftovers(dir);
    // Must precede loadBookTags(), which reads the names stored here. If they cannot be stored,
    // the exception leaves before any MP3 is rewritten.
    if (!givenTitle.empty() || !givenAuthors.empty())
        rememberBookNames(dir.string(), title, givenTitle, givenAuthors);
    BookTags t = loadBookTags(dir.string(), title);
    r.title = t.title;
    // Gaps are skipped but the total stays the highest number: with chunks 1, 2 and 5 present,
    // each is written with 5 as the last chunk.
    for (int k = 1; k <= r.lastChunk; ++k) {
        const std::string mp3 = (dir / chunkFileName(k)).string();
        if (!fs::is_regular_file(mp3, ec)) continue;
        try {
            writeChunkTags(mp3, k, r.lastChunk, t);
            r.tagged.push_back(k);
        } catch (const Error& e) {
            r.failed.emplace_back(k, e.what());
        }
    }
    // Reached when the MP3s found by the earlier check have disappeared by the time of the loop.
    if (r.tagged.empty() && r.failed.empty())
        throw Error("В папке «" + folder + "» нет MP3-файлов фрагментов (0001.mp3, …)");
    auto entries = playlistEntries(dir.string(), r.lastChunk, t);
    for (const auto& e : entries) r.totalSeconds += e.seconds;
    // The path and the total length are set before writing, so the result holds them even when the
    // playlist fails.
    r.playlist = playlistPath(dir.string(), title);
    try {
        writePlaylist(r.playlist, entries);
    } catch (const Error& e) {
        r.playlistError = e.what();
    }
    return r;
}

}  // namespace vocarta::tagging
