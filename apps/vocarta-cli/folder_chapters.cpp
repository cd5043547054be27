/*
 * Recognises a book folder by the files in it and prints its title and chapters for the user. The
 * title and the number of chapters come from the loaded tags, the chapter lines from
 * chapterSummaryLines.
 */
#include "folder_chapters.h"

#include <filesystem>
#include <ostream>

#include "command.h"
#include "conversion/conversion_state.h"
#include "conversion/cut_record.h"
#include "progress_display.h"
#include "tagging/book_tags.h"
#include "tagging/chapter_list.h"
#include "tagging/chapter_summary.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"
#include "text/error.h"

namespace fs = std::filesystem;

namespace vocarta::cli {

bool isBookFolder(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    // One matching name is enough. A folder that can't be opened gives an empty range, hence
    // false.
    for (const auto& e : fs::directory_iterator(path, ec)) {
        const std::string name = e.path().filename().string();
        if (name == conversion::kCutRecordName || name == tagging::kChapterListName ||
            conversion::isChunkFileName(name))
            return true;
    }
    return false;
}

int printBookFolderChapters(const std::string& folder, std::ostream& out) {
    fs::path dir = fs::path(folder).lexically_normal();
    // A trailing slash leaves the last part empty: "books/Ann/" becomes "books/Ann", so that "Ann"
    // can be passed on as the folder's name.
    if (!dir.has_filename()) dir = dir.parent_path();
    const tagging::BookTags tags = tagging::loadBookTags(dir.string(), dir.filename().string());
    out << "Папка книги: " << dir.string() << "\n"
        << "Книга: " << tags.title << "\n";
    // A folder without chapters is a valid answer, not a failure.
    if (tags.chapters.empty()) {
        out << "Глав: нет (в папке нет списка глав " << tagging::kChapterListName << ")\n";
        return kExitOk;
    }
    out << "Глав: " << tags.chapters.size() << "\n";
    for (const std::string& line : tagging::chapterSummaryLines(dir.string()))
        out << "  " << line << "\n";
    return kExitOk;
}

}  // namespace vocarta::cli
