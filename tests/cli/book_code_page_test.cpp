// Books in another 8-bit code page: convert, prepare and batch decode one the guess is sure
// of (through the import, saying so), so that its chunks hold the same Russian text as the
// Windows-1251 book's; one the guess is not sure of is refused, leaving nothing behind,
// unless --code-page names its code page.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/library_codecs.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// The fixture book without the dashes the old code pages lack, in cp1251.
std::string bookWithoutDashes() {
    std::string text = readFile(fixture("convert_book.txt"));
    for (char& c : text)
        if (c == '\x97') c = '-';
    return text;
}

}  // namespace

TEST(BookCodePage, AKoi8rOrDosBookIsVoicedAsTheSameRussianText) {
    TempDir t;
    ScopedCwd cwd(t.path());
    const std::string text = bookWithoutDashes();
    writeFile(t.file("cp.txt"), text);
    writeFile(t.file("koi.txt"), iconvConvert(text, "CP1251", "KOI8-R"));
    writeFile(t.file("dos.txt"), iconvConvert(text, "CP1251", "CP866"));
    CliRun r = runCli({"convert"}, {"cp.txt", "--single-file", "--no-dict"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string chunk = readFile(t.file("cp/0001.txt"));
    ASSERT_NE(chunk.find(cp("паромщик")), std::string::npos);

    const struct {
        const char* book;
        const char* folder;
        const char* codePage;
    } cases[] = {{"koi.txt", "koi", "KOI8-R"}, {"dos.txt", "dos", "DOS (866)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        r = runCli({"convert"}, {c.book, "--single-file", "--no-dict"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("Книга «" + t.file(c.book) + "» — в кодировке " + c.codePage +
                             ", а не Windows-1251: она прочитана как " + c.codePage),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Внимание"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(t.file(std::string(c.folder) + "/0001.txt")), chunk);
    }
}

// Too short to tell: refused before anything is written, saying how to name the code page;
// named, it is read so (Windows-1251 as it is, whatever it looks like).
TEST(BookCodePage, AnUnclearCodePageIsRefusedUntilNamed) {
    TempDir t;
    ScopedCwd cwd(t.path());
    const std::string text = cp("Жил-был кот. Он любил молоко.\r\n");
    writeFile(t.file("koi.txt"), iconvConvert(text, "CP1251", "KOI8-R"));

    CliRun r =
        runCli({"convert"}, {"koi.txt", "--single-file", "--no-dict", "--save-settings", "s.ini"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("Кодировку книги «" + t.file("koi.txt") +
                         "» не удаётся определить уверенно: текст похож на KOI8-R, но может "
                         "быть и в Windows-1251. Книга не подготовлена; укажите её кодировку: "
                         "--code-page koi8-r или --code-page cp1251"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(t.file("koi")));
    EXPECT_FALSE(fs::exists(t.file("Vocarta.tmp")));
    EXPECT_FALSE(fs::exists(t.file("s.ini")));
    r = runCli({"prepare"}, {"koi.txt", "--no-dict"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("--code-page koi8-r"), std::string::npos) << r.err;

    r = runCli({"convert"}, {"koi.txt", "--single-file", "--no-dict", "--code-page", "koi8-r"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("прочитана в кодировке KOI8-R, как указано"), std::string::npos) << r.err;
    EXPECT_NE(readFile(t.file("koi/0001.txt")).find(cp("Жил-был кот . Он любил молоко .")),
              std::string::npos)
        << readFile(t.file("koi/0001.txt"));

    fs::remove_all(t.file("koi"));
    r = runCli({"convert"}, {"koi.txt", "--single-file", "--no-dict", "--code-page=cp1251"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(t.file("koi/0001.txt")).find(cp("Жил-был")), std::string::npos);

    r = runCli({"convert"}, {"koi.txt", "--single-file", "--code-page", "latin1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--code-page: неизвестная кодировка «latin1»; допустимо: cp1251, "
                         "koi8-r, cp866, iso-8859-5, utf-8"),
              std::string::npos)
        << r.err;
}

// batch goes through convert: a sure book is decoded, an unclear one counts as failed.
TEST(BookCodePage, BatchDecodesOrCountsTheBookFailed) {
    TempDir t;
    ScopedCwd cwd(t.path());
    const std::string text = bookWithoutDashes();
    writeFile(t.file("koi.txt"), iconvConvert(text, "CP1251", "KOI8-R"));
    writeFile(t.file("short.txt"),
              iconvConvert(cp("Жил-был кот. Он любил молоко.\r\n"), "CP1251", "KOI8-R"));
    CliRun r = runCli({"batch"}, {"koi.txt", "short.txt", "--single-file", "--no-dict"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("с ошибками 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("с ошибками: " + t.file("short.txt")), std::string::npos) << r.out;
    EXPECT_NE(readFile(t.file("koi/0001.txt")).find(cp("паромщик")), std::string::npos);
    EXPECT_FALSE(fs::exists(t.file("short")));

    // A code page it does not know is refused before the batch starts.
    fs::remove(t.file("Vocarta.batch"));
    r = runCli({"batch"}, {"short.txt", "--single-file", "--code-page", "koi7"});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("--code-page: неизвестная кодировка «koi7»"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(t.file("Vocarta.batch")));
}

TEST(BookCodePage, TheCorpusKoi8rBookIsVoicedAsItsWindows1251Text) {
    VOCARTA_REQUIRE_CORPUS("sologub_tyazhelye_sny_koi8r.txt");
    VOCARTA_REQUIRE_CORPUS("sologub_tyazhelye_sny.txt");
    TempDir t;
    ScopedCwd cwd(t.path());
    for (const char* book : {"sologub_tyazhelye_sny.txt", "sologub_tyazhelye_sny_koi8r.txt"}) {
        CliRun r = runCli({"convert"}, {corpusFile(book), "--single-file", "--no-dict"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string chunk = readFile(t.file("sologub_tyazhelye_sny/0001.txt"));
    EXPECT_NE(chunk.find(cp("Логин")), std::string::npos);
    EXPECT_TRUE(readFile(t.file("sologub_tyazhelye_sny_koi8r/0001.txt")) == chunk)
        << "the KOI8-R book's text differs from the Windows-1251 book's";
}
