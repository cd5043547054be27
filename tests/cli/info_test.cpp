// vocarta-cli info: what it prints about a book, and its usage errors.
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

CliRun info(const std::vector<std::string>& args) {
    return runCli({"info"}, args);
}

// Numbers the lines from 1, so a test can tell by the number where the printed excerpt stops. The
// text is cp1251 with CRLF ends.
std::string manyLinesText(int n) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += cp("Строка " + std::to_string(k)) + "\r\n";
    return s;
}

}  // namespace

TEST(InfoCommand, PrintsTitleSizeEstimateCodePageAndFirstLines) {
    TempDir dir;
    std::string book = dir.file("Война и мир.том 1.txt");
    std::string text = manyLinesText(30);
    // Pads the book to exactly 1000000 bytes, the 2 being the final CRLF. 1000000 / 1024 is 976.6,
    // hence the 977 КБ below. The numbered lines must stay well under that total, or the unsigned
    // subtraction would wrap.
    text += std::string(1000000 - text.size() - 2, 'a') + "\r\n";
    vocarta::testing::writeFile(book, text);
    CliRun r = info({book});
    ASSERT_EQ(r.code, 0) << r.err;
    // The title stops at the first dot of the file name, so "том 1" is dropped along with the
    // extension.
    EXPECT_NE(r.out.find("Название: Война и мир\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Размер: 977 КБ (1000000 байт)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Время звучания: ≈ 18 ч 14 мин (скорости 136, 150, 136)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Кодировка: вероятно, Windows-1251\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Первые строки (10):\nСтрока 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Строка 10\n"), std::string::npos);
    // The newline in the pattern matters in these checks: without it "Строка 1" would also match
    // "Строка 10".
    EXPECT_EQ(r.out.find("Строка 11\n"), std::string::npos);

    // Raising just the first of the three speeds from 136 to 190 shortens the estimate from 18 h
    // 14 min to 16 h 10 min.
    CliRun fast = info({book, "--speed", "190,150,136", "--lines", "2"});
    ASSERT_EQ(fast.code, 0) << fast.err;
    EXPECT_NE(fast.out.find("≈ 16 ч 10 мин (скорости 190, 150, 136)"), std::string::npos);
    EXPECT_NE(fast.out.find("Первые строки (2):\nСтрока 1\nСтрока 2\n"), std::string::npos);
    EXPECT_EQ(fast.out.find("Строка 3\n"), std::string::npos);
}

TEST(InfoCommand, OtherCodePageGetsAHintAndControlCharactersAreNotPrinted) {
    TempDir dir;
    std::string book = dir.file("koi.txt");
    vocarta::testing::writeFile(
        book, vocarta::testing::iconvConvert(cp("Глава первая\r\nЖили-были дед и баба.\r\n"),
                                             "CP1251", "KOI8-R") +
                  "\x1B]0;title\x07\r\n");
    CliRun r = info({book, "--lines", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Кодировка: вероятно, KOI8-R\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--from koi"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
    // Each control byte becomes one question mark, and the printable text between them stays.
    EXPECT_NE(r.out.find("?]0;title?\n"), std::string::npos) << r.out;
}

TEST(InfoCommand, EmptyBookAndErrors) {
    TempDir dir;
    vocarta::testing::writeFile(dir.file("empty.txt"), "");
    CliRun empty = info({dir.file("empty.txt")});
    EXPECT_EQ(empty.code, 0) << empty.err;
    // An empty book is a valid one: zero size, zero time, and no heading for first lines that do
    // not exist.
    EXPECT_NE(empty.out.find("Размер: 0 байт\nВремя звучания: 0 мин"), std::string::npos)
        << empty.out;
    EXPECT_EQ(empty.out.find("Первые строки"), std::string::npos);

    // Trouble with the file itself gives code 1, wrong arguments give 2. The last two rows differ
    // in kind: one speed is missing, then the third is above 190.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{dir.file("gone.txt")}, 1, "Не удалось открыть файл"},
        {{dir.str()}, 1, "это папка"},
        {{}, 2, "не указан файл книги"},
        {{dir.file("empty.txt"), "--lines", "101"},
         2,
         "--lines: ожидается целое число от 0 до 100"},
        {{dir.file("empty.txt"), "--speed", "136,150"}, 2, "--speed: ожидается 3 числа"},
        {{dir.file("empty.txt"), "--speed", "136,150,200"}, 2, "от 135 до 190"},
    };
    for (const auto& c : cases) {
        CliRun r = info(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The size is written with the user's decimal separator, taken from the environment.
TEST(InfoCommand, RussianLocaleWritesTheCommaSeparator) {
    TempDir dir;
    std::string book = dir.file("m.txt");
    // 1572864 is 1.5 × 1024 × 1024, so the size has one exact decimal and rounding cannot blur the
    // separator.
    vocarta::testing::writeFile(book, std::string(1572864, 'a'));
    std::vector<std::string> env = {"LC_ALL=ru_RU.UTF-8"};
    // The pattern ignores case and makes the hyphen optional, since systems list this locale as
    // utf8 or UTF-8.
    if (std::system("locale -a 2>/dev/null | grep -qi '^ru_RU.utf-\\?8$'") != 0) {
        // Where the system lacks the locale, it is compiled into the temporary folder, and LOCPATH
        // points the child process there. If that fails too, the test is skipped.
        std::string cmd =
            "localedef -i ru_RU -f UTF-8 " + dir.file("ru_RU.UTF-8") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no Russian locale here";
        env.push_back("LOCPATH=" + dir.str());
    }
    // Runs the real program as a child, because the locale has to come from its own environment
    // and not from that of the test process.
    auto ru = vocarta::testing::runCommand({vocarta::testing::cliPath(), "info", book}, {}, env);
    ASSERT_EQ(ru.exitCode, 0) << ru.err;
    EXPECT_NE(ru.out.find("Размер: 1,5 МБ (1572864 байт)\n"), std::string::npos) << ru.out;
    // The same file under the C locale gets a point, which shows that the separator follows the
    // environment.
    auto c =
        vocarta::testing::runCommand({vocarta::testing::cliPath(), "info", book}, {}, {"LC_ALL=C"});
    EXPECT_NE(c.out.find("Размер: 1.5 МБ (1572864 байт)\n"), std::string::npos) << c.out;
}
