// `info` of a book folder lists its chapters: title, file and the time it begins there.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "tagging/chapter_list.h"

namespace fs = std::filesystem;
using namespace vocarta::testing;

// The second argument of makeChapter sets the indent (two spaces for 1, four for 2) and the third
// the file, so 7 gives 0007.mp3. The last is the start in seconds: 2.4 prints as 0:02 and 135.0 as
// 2:15, while nullopt means not voiced yet. No mp3 is created here, so the times have to come from
// the saved list.
TEST(FolderInfo, ListsTheChaptersWithTheirFilesAndTimes) {
    TempDir d;
    const fs::path folder = d.path() / "Книга";
    fs::create_directory(folder);
    vocarta::tagging::writeChapterList(
        folder.string(),
        {vocarta::tagging::makeChapter("Часть первая", 1, 1, 0, 1000, 0.0),
         vocarta::tagging::makeChapter("Глава I", 2, 1, 40, 1000, 2.4),
         vocarta::tagging::makeChapter("Глава II", 2, 7, 300, 1000, 135.0),
         vocarta::tagging::makeChapter("Глава III", 2, 8, 300, 1000, std::nullopt)});
    auto r = runCommand({cliPath(), "info", folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Глав: 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Часть первая — 0001.mp3, 0:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    Глава I — 0001.mp3, 0:02\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    Глава II — 0007.mp3, 2:15\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    Глава III — 0008.mp3, ещё не озвучена\n"), std::string::npos)
        << r.out;
}

// A folder with a text chunk but no chapter list is not an error: the exit code stays 0.
TEST(FolderInfo, AFolderWithoutChaptersSaysSo) {
    TempDir d;
    fs::create_directory(d.path() / "Книга");
    writeFile((d.path() / "Книга" / "0001.txt").string(), "text");  // a prepared book
    auto r = runCommand({cliPath(), "info", (d.path() / "Книга").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Глав: нет"), std::string::npos) << r.out;
}
