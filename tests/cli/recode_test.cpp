// vocarta-cli recode: writes the ".win" copy in Windows-1251 and reports it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/library_codecs.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using vocarta::testing::CliRun;
using vocarta::testing::cp;
using vocarta::testing::runCli;
using vocarta::testing::TempDir;

namespace {

CliRun recode(const std::vector<std::string>& args) {
    return runCli({"recode"}, args);
}

// Ё and ё sit outside the А–я run in CP1251, and the guillemets are missing from the old pages, so
// a slip in either shows up. The line ends are CRLF and later comparisons are on bytes, so these
// must survive too.
const std::string kText = cp("Глава первая\r\nЁлка и ёжик: «жили-были» дед и баба.\r\n");

}  // namespace

// The source book is made by iconv, independently of the command under test, then recoded and
// compared with the CP1251 text byte for byte. The "auto" rows repeat the four pages without
// naming them, so detection has to find each one from this short text.
TEST(RecodeCommand, EveryCodePageGivesTheWindowsCopy) {
    struct Case {
        const char* from;
        const char* iconvName;
    } cases[] = {
        {"dos", "CP866"},  {"koi", "KOI8-R"},  {"iso", "ISO-8859-5"},  {"utf8", "UTF-8"},
        {"auto", "CP866"}, {"auto", "KOI8-R"}, {"auto", "ISO-8859-5"}, {"auto", "UTF-8"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The old code pages lack guillemets; everything else survives each of them.
        std::string text = kText;
        // In CP1251 « is 0xAB and » is 0xBB. They become plain quotes before the conversion, so
        // `text` is both the source and the expected result.
        if (std::string(c.iconvName) != "UTF-8")
            for (char& ch : text)
                if (ch == '\xAB' || ch == '\xBB') ch = '"';
        // Two dots in the name show where it is cut: my.book.txt gives my.win, not my.book.win.
        std::string book = dir.file("my.book.txt");
        vocarta::testing::writeFile(book,
                                    vocarta::testing::iconvConvert(text, "CP1251", c.iconvName));
        CliRun r = recode({book, "--from", c.from});
        ASSERT_EQ(r.code, 0) << c.from << " " << c.iconvName << ": " << r.err;
        EXPECT_EQ(vocarta::testing::readFile(dir.file("my.win")), text) << c.iconvName;
        EXPECT_NE(r.out.find("Записан файл: " + dir.file("my.win") + "\n"), std::string::npos);
        EXPECT_NE(r.out.find("Символов заменено на «?»: 0\n"), std::string::npos) << r.out;
        if (std::string(c.from) == "auto") {
            EXPECT_NE(r.out.find("(определена по тексту)"), std::string::npos) << r.out;
        }
    }
}

// CP1251 has no π and no ∞ but does have the dash, the guillemets and ё, so exactly two characters
// are replaced and the rest must come through unchanged.
TEST(RecodeCommand, ReportsCharactersThatBecameQuestionMarks) {
    TempDir dir;
    std::string book = dir.file("u.txt");
    vocarta::testing::writeFile(book, "Число π и ∞ — «ёж»\r\n");
    CliRun r = recode({book, "--from", "utf8"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Символов заменено на «?»: 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(vocarta::testing::readFile(dir.file("u.win")), cp("Число ? и ? — «ёж»\r\n"));
}

// Exit code 2 stands for a wrong command line, 1 for a well-formed command that could not be
// carried out.
TEST(RecodeCommand, ErrorsWriteNothing) {
    TempDir dir;
    std::string win = dir.file("win.txt");
    vocarta::testing::writeFile(win, kText);
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{win}, 2, "не указан параметр --from"},
        {{win, "--from", "ebcdic"}, 2, "--from: ожидается dos, koi, iso, utf8 или auto"},
        {{"--from", "dos"}, 2, "не указан файл книги"},
        {{"", "--from", "dos"}, 2, "не указан файл книги"},  // an empty shell variable
        {{win, "--from", "auto"}, 1, "уже в кодировке Windows-1251"},
        {{dir.file("gone.txt"), "--from", "dos"}, 1, "Не удалось открыть файл"},
    };
    for (const auto& c : cases) {
        CliRun r = recode(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Checked once after all the cases: the only entry may be win.txt itself, so a .win file left
    // by any of them would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(RecodeCommand, CorpusBookInEveryCodePageComesBackExactly) {
    VOCARTA_REQUIRE_CORPUS("sologub_tyazhelye_sny.txt");
    const std::string original =
        vocarta::testing::readFile(vocarta::testing::corpusFile("sologub_tyazhelye_sny.txt"));
    for (const char* name : {"sologub_tyazhelye_sny_cp866.txt", "sologub_tyazhelye_sny_koi8r.txt",
                             "sologub_tyazhelye_sny_iso88595.txt"}) {
        std::string src = vocarta::testing::corpusFile(name);
        if (src.empty()) continue;
        TempDir dir;
        // The .win copy is written beside its source, so the command works on a copy and the
        // corpus folder stays as it was.
        fs::copy_file(src, dir.file(name));
        auto r = vocarta::testing::runCommand(
            {vocarta::testing::cliPath(), "recode", dir.file(name), "--from", "auto"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole books.
        EXPECT_TRUE(vocarta::testing::readFile(dir.file(fs::path(name).stem().string() + ".win")) ==
                    original)
            << name;
    }
}
