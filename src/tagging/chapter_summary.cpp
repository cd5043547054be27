/*
 * Lists a book's chapters as display lines, taking each time from the chapter list or, failing
 * that, estimating it from the length of the chunk's MP3.
 */
#include "tagging/chapter_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tagging/book_tags.h"
#include "tagging/chapter_list.h"
#include "tagging/mp3_tags.h"
#include "tagging/playlist.h"
#include "text/human_units.h"

namespace fs = std::filesystem;

namespace vocarta::tagging {

std::vector<std::string> chapterSummaryLines(const std::string& bookFolder) {
    fs::path dir = fs::path(bookFolder).lexically_normal();
    // «books/A/» has no file name after its last slash; without this step the title passed on
    // would be empty.
    if (!dir.has_filename()) dir = dir.parent_path();
    const BookTags tags = loadBookTags(dir.string(), dir.filename().string());
    std::vector<std::string> lines;
    for (const Chapter& c : tags.chapters) {
        const std::string file = chunkFileName(c.chunk);
        std::string when;
        if (c.seconds) {
            when = text::clockTime(*c.seconds);
        } else if (const double s = mp3Duration((dir / file).string()); s > 0) {
            when = "около " + text::clockTime(estimatedChapterSeconds(c, s));
        } else {
            when = "ещё не озвучена";
        }
        // The max keeps level 0 from wrapping to a huge size_t: levels 0 and 1 get no blanks,
        // level 3 gets four.
        lines.push_back(std::string(2 * static_cast<std::size_t>(std::max(0, c.level - 1)), ' ') +
                        c.title + " — " + file + ", " + when);
    }
    return lines;
}

}  // namespace vocarta::tagging
