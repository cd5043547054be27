// A file that is mostly not text (a picture renamed .txt) and a book of nothing but blanks
// are refused by prepare, convert and batch with a Russian message, before anything is
// written: no book folder, no working folder, no resume file, no settings file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// The start of a PNG file and then picture data.
std::string pictureBytes() {
    std::string png = "\x89PNG\r\n\x1a\n";
    static const char header[] = "\0\0\0\x0DIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0";
    png.append(header, sizeof header - 1);
    for (int k = 0; k < 6000; ++k) png += static_cast<char>((k * 7919 + k / 13) % 256);
    return png;
}

}  // namespace

TEST(UnvoiceableBook, PicturesAndBlankBooksAreRefusedBeforeAnythingIsWritten) {
    TempDir t;
    ScopedCwd cwd(t.path());
    const struct {
        const char* name;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"picture.txt", pictureBytes(),
         "» по большей части не текст (похоже на картинку, архив или программу): озвучен был "
         "бы шум. Книга не подготовлена"},
        {"empty.txt", "", "» нет текста: она пуста. Книга не подготовлена"},
        {"blank.txt", "   \r\n\r\n\t \r\n\f\r\n",
         "» нет текста: в ней одни пробелы и пустые строки. Книга не подготовлена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(t.file(c.name), c.bytes);
        const std::string folder = fs::path(c.name).stem().string();
        const std::vector<std::vector<std::string>> runs = {
            {"convert", c.name, "--workdir", "work", "--save-settings", "s.ini"},
            {"convert", c.name, "--single-file"},
            {"prepare", c.name, "--workdir", "work"},
        };
        for (const auto& words : runs) {
            SCOPED_TRACE(words[0] + " " + words.back());
            CliRun r = runCli({words[0]}, {words.begin() + 1, words.end()});
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_NE(r.err.find(t.file(c.name) + c.says), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(t.file("work")));
            EXPECT_FALSE(fs::exists(t.file(folder)));
            EXPECT_FALSE(fs::exists(t.file("s.ini")));
            EXPECT_FALSE(fs::exists(t.file("Vocarta.tmp")));
        }
    }
    // batch counts each one failed and voices nothing.
    CliRun r = runCli({"batch"}, {"picture.txt", "empty.txt", "blank.txt", "--single-file"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 0, пропущено (уже были) 0, с ошибками 3"),
              std::string::npos)
        << r.out;
    for (const char* folder : {"picture", "empty", "blank"})
        EXPECT_FALSE(fs::exists(t.file(folder)));
}

// Text that merely starts with blanks, or is one short line, is a book.
TEST(UnvoiceableBook, ABookAfterBlankLinesOrOfOneWordIsPrepared) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeFile(t.file("late.txt"), std::string(70000, ' ') + "\r\n" + cp("Кот.") + "\r\n");
    writeFile(t.file("word.txt"), cp("Да"));
    for (const char* book : {"late.txt", "word.txt"}) {
        CliRun r = runCli({"prepare"}, {book, "--no-dict"});
        EXPECT_EQ(r.code, 0) << book << r.err;
    }
    EXPECT_NE(readFile(t.file("late/0001.txt")).find(cp("Кот")), std::string::npos);
}
