// A text book's title and author: named to `tag` with --title and --author, or read from the
// text's first lines when they clearly are both; the tags, the book folder's metadata file
// and (the title) the playlist carry them, and later runs keep them.
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <map>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// The ID3v2 text frames of a file, by id.
std::map<std::string, std::string> bookFrames(const std::string& path) {
    std::map<std::string, std::string> m;
    TagLib::MPEG::File f(path.c_str(), false);
    if (!f.hasID3v2Tag()) return m;
    for (auto* frame : f.ID3v2Tag()->frameList())
        m[std::string(frame->frameID().data(), frame->frameID().size())] =
            frame->toString().to8Bit(true);
    return m;
}

class BookNames : public ::testing::Test {
  protected:
    RunResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), cliPath());
        return runCommand(args, d.str());
    }
    void expectNamed(const std::string& folder, const std::string& title,
                     const std::string& author) {
        const auto f = bookFrames(folder + "/0001.mp3");
        EXPECT_EQ(f.count("TALB") ? f.at("TALB") : "", title);
        EXPECT_EQ(f.count("TPE1") ? f.at("TPE1") : "", author);
        const std::string playlist =
            readFile(folder + "/" + fs::path(folder).filename().string() + ".m3u8");
        EXPECT_NE(playlist.find(title), std::string::npos) << playlist;
        const std::string meta =
            readFile(folder + "/" + fs::path(folder).filename().string() + ".meta.json");
        EXPECT_NE(meta.find(title), std::string::npos) << meta;
        EXPECT_NE(meta.find(author), std::string::npos) << meta;
    }
    TempDir d;
};

TEST_F(BookNames, TagTakesTitleAndAuthorAndTheFolderKeepsThem) {
    writeCp1251Lines(d.file("Кот.txt"), {"Жил-был кот."});
    ASSERT_EQ(cli({"convert", "Кот.txt", "--no-dict"}).exitCode, 0);
    EXPECT_EQ(bookFrames(d.file("Кот/0001.mp3")).count("TPE1"), 0u) << "the text names no author";

    RunResult r = cli({"tag", "Кот", "--title", " Кот и мышь ", "--author", "Иван Петров"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Книга: Кот и мышь"), std::string::npos) << r.out;
    expectNamed(d.file("Кот"), "Кот и мышь", "Иван Петров");

    // Remembered: tag alone, and continue's tagging, name them again.
    r = cli({"tag", "Кот"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectNamed(d.file("Кот"), "Кот и мышь", "Иван Петров");

    // An author alone leaves the title as it is.
    r = cli({"tag", "Кот", "--author", "Пётр Иванов"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectNamed(d.file("Кот"), "Кот и мышь", "Пётр Иванов");
}

TEST_F(BookNames, TagRefusesAnEmptyNameAndAFolderThatIsNoBook) {
    writeCp1251Lines(d.file("Кот.txt"), {"Жил-был кот."});
    ASSERT_EQ(cli({"convert", "Кот.txt", "--no-dict"}).exitCode, 0);
    const std::string meta = d.file("Кот/Кот.meta.json");
    RunResult r = cli({"tag", "Кот", "--title", "  "});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--title"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(meta));

    fs::create_directories(d.file("Чужая"));
    r = cli({"tag", "Чужая", "--title", "Книга"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(fs::is_empty(d.file("Чужая")))
        << "nothing is written into a folder that is no book";
}

TEST_F(BookNames, APlainTextNamesItsAuthorAndTitleOnItsFirstLines) {
    writeCp1251Lines(d.file("sologub.txt"), {"Фёдор Сологуб", "Мелкий бес", "", "Жил-был кот."});
    RunResult r = cli({"convert", "sologub.txt", "--no-dict"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectNamed(d.file("sologub"), "Мелкий бес", "Фёдор Сологуб");
    // The book itself is no longer needed for them.
    fs::remove(d.file("sologub.txt"));
    r = cli({"tag", "sologub"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectNamed(d.file("sologub"), "Мелкий бес", "Фёдор Сологуб");
}

}  // namespace
}  // namespace vocarta::testing
