// `vocarta-cli tag` where it must not or cannot write: a folder that is no book folder, a
// read-only MP3, a read-only folder and a disk that fills up. Each failure names its file, and
// nothing is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

std::string titleTagOf(const std::string& path) {
    TagLib::MPEG::File f(path.c_str(), false);
    return f.hasID3v2Tag() ? f.ID3v2Tag()->title().to8Bit(true) : "";
}

std::vector<std::string> sortedNames(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// A book folder «Книга» with three voiced chunks and the text of a fourth.
class TagFolderOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder);
        for (int k = 1; k <= 3; ++k) writeFile(mp3(k), silentMp3(10));
        writeFile(folder + "/0004.txt", "ещё не озвучен");
    }
    std::string mp3(int k) const { return folder + "/000" + std::to_string(k) + ".mp3"; }

    TempDir d;
    std::string folder = d.file("Книга");
};

TEST_F(TagFolderOnDisk, AFolderThatIsNoBookFolderIsRefusedInRussian) {
    fs::remove(folder + "/0004.txt");
    const std::string before = readFile(mp3(1));
    auto r = runCommand({cliPath(), "tag", folder});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("Папка «" + folder + "» — не папка книги"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(mp3(1)), before);
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"0001.mp3", "0002.mp3", "0003.mp3"}));
}

TEST_F(TagFolderOnDisk, AReadOnlyMp3IsReportedAndTheOthersKeepTheirMode) {
    ::chmod(mp3(2).c_str(), 0444);
    ::chmod(mp3(3).c_str(), 0640);
    const std::string before = readFile(mp3(2));
    auto r = runCommand({cliPath(), "tag", folder});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("0002.mp3: теги не записаны: «" + mp3(2) + "» — файл только для чтения"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(mp3(2)), before);
    EXPECT_EQ(titleTagOf(mp3(3)), "Книга — 3");
    struct stat st {};
    ASSERT_EQ(::stat(mp3(3).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(r.out.find("Теги записаны в MP3-файлов: 2 из 4"), std::string::npos) << r.out;
    ::chmod(mp3(2).c_str(), 0644);
}

// Files may grow to a few kilobytes only (the shell's file size limit), as on a nearly full
// disk: each MP3 is named, stays as it was, and no copy is left.
TEST_F(TagFolderOnDisk, ADiskThatFillsUpNamesEveryFileAndLeavesNoCopies) {
    std::vector<std::string> before;
    for (int k = 1; k <= 3; ++k) before.push_back(readFile(mp3(k)));
    auto r = runCommand(
        {"sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" tag \"$1\"", cliPath(), folder});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(r.err.find("000" + std::to_string(k) + ".mp3: теги не записаны: «" + mp3(k) +
                             "» не перезаписывается: файл слишком велик"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(mp3(k)), before[k - 1]);
    }
    EXPECT_EQ(sortedNames(folder), (std::vector<std::string>{"0001.mp3", "0002.mp3", "0003.mp3",
                                                             "0004.txt", "Книга.m3u8"}));
}

TEST_F(TagFolderOnDisk, AReadOnlyFolderNamesEveryChunkAndThePlaylist) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ::chmod(folder.c_str(), 0555);
    auto r = runCommand({cliPath(), "tag", folder});
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (int k = 1; k <= 3; ++k)
        EXPECT_NE(r.err.find("000" + std::to_string(k) + ".mp3: теги не записаны: «" + mp3(k) +
                             "» не перезаписывается: нет прав доступа"),
                  std::string::npos)
            << r.err;
    EXPECT_NE(r.err.find("Список воспроизведения «" + folder +
                         "/Книга.m3u8» не записан: нет прав доступа"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(sortedNames(folder),
              (std::vector<std::string>{"0001.mp3", "0002.mp3", "0003.mp3", "0004.txt"}));
}

// The longest titles a book file «<title>.txt» can have: the run ends with the book's playlist,
// and `tag` writes it again, with no warning.
TEST(LongTitleBook, ThePlaylistIsWrittenUnderANameThatFits) {
    for (int letters : {124, 125}) {
        SCOPED_TRACE(letters);
        TempDir d;
        std::string title;
        for (int i = 0; i < letters; ++i) title += "ж";
        writeFile(d.file(title + ".txt"), readFile(fixture("convert_book.txt")));
        auto r = runCommand({cliPath(), "convert", d.file(title + ".txt"), "--minutes", "1",
                             "--speed", "135,135,135"},
                            d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("Список воспроизведения"), std::string::npos) << r.err;
        const std::string playlist = d.file(title + "/" + title + ".m3u8");
        EXPECT_NE(readFile(playlist).find("\n0001.mp3\n"), std::string::npos);
        // The file is titled by the fixture's first chapter; the album is the whole title.
        EXPECT_EQ(titleTagOf(d.file(title + "/0001.mp3")), "1. Глава первая");
        {
            TagLib::MPEG::File f(d.file(title + "/0001.mp3").c_str(), false);
            ASSERT_TRUE(f.hasID3v2Tag());
            EXPECT_EQ(f.ID3v2Tag()->album().to8Bit(true), title);
        }

        writeFile(playlist, "#EXTM3U\n");
        r = runCommand({cliPath(), "tag", d.file(title)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(readFile(playlist).find("\n0001.mp3\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace vocarta::testing
