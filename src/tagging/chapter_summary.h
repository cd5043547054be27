#pragma once
// The chapters of a book folder as a reader wants them listed at the end of a run or by `info`:
// one line a chapter, its title indented by its level, the file it begins in and where.
//
//   for (const std::string& line : chapterSummaryLines(bookFolder)) out << line << "\n";
#include <string>
#include <vector>

namespace vocarta::tagging {

// "  I — 0001.mp3, 0:12" (UTF-8): two blanks a level below the first; the time is the one
// recorded while the chunk was spoken, "около …" where only an estimate from the file's length
// is to be had, "ещё не озвучена" before the chunk has its MP3. Empty without a chapter list.
std::vector<std::string> chapterSummaryLines(const std::string& bookFolder);

}  // namespace vocarta::tagging
