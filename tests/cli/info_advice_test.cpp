// vocarta-cli info on books the import reads: one piece of advice, the e-book's own title and
// authors, and the size of the file the user named.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/cli_run.h"
#include "support/library_codecs.h"
#include "support/test_support.h"

using vocarta::testing::CliRun;
using vocarta::testing::runCli;
using vocarta::testing::TempDir;

namespace {

std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (auto p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++n;
    return n;
}

}  // namespace

// A UTF-8 or UTF-16 text is imported by every command that reads it: no recoding or import
// command is suggested beside the note that the program reads it itself.
TEST(InfoAdvice, UnicodeTextGetsOneNoteAndNoCommandToRun) {
    TempDir dir;
    const std::string utf8 = "Глава первая\nЖили-были дед и баба.\n";
    const struct {
        const char* name;
        std::string bytes;
    } books[] = {
        {"utf8.txt", utf8},
        {"utf16.txt", vocarta::testing::iconvConvert(utf8, "UTF-8", "UTF-16")},
    };
    for (const auto& b : books) {
        vocarta::testing::writeFile(dir.file(b.name), b.bytes);
        CliRun r = runCli({"info"}, {dir.file(b.name)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("программа прочтёт его сама"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("vocarta-cli"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("перекодируйте"), std::string::npos) << r.out;
        EXPECT_EQ(occurrences(r.out, "Windows-1251"), 0u) << r.out;
        EXPECT_NE(r.out.find("Время звучания: меньше минуты"), std::string::npos) << r.out;
    }
}

TEST(InfoAdvice, EbookShowsItsOwnTitleAuthorsAndFileSize) {
    TempDir dir;
    std::string body;
    for (int k = 0; k < 100; ++k)
        body += "<p>В больничном дворе стоит небольшой флигель, окружённый целым лесом.</p>";
    const std::string fb2 =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description>"
        "<title-info><author><first-name>Илья</first-name><last-name>Ильф</last-name></author>"
        "<author><first-name>Евгений</first-name><last-name>Петров</last-name></author>"
        "<book-title>Двенадцать стульев</book-title><lang>ru</lang></title-info>"
        "</description><body><section><title><p>Глава первая</p></title>" +
        body + "</section></body></FictionBook>\n";
    const std::string book = dir.file("stulya.fb2");
    vocarta::testing::writeFile(book, fb2);
    CliRun r = runCli({"info"}, {book, "--lines", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Название: Двенадцать стульев\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Авторы: Илья Ильф, Евгений Петров\n"), std::string::npos) << r.out;
    // The folder the chunks go to is still named after the file.
    EXPECT_NE(r.out.find("Папка книги: stulya\n"), std::string::npos) << r.out;
    // The size is the file's, not that of the text the import makes of it (cp1251, smaller).
    const std::string size = "Размер: " + std::to_string(std::lround(fb2.size() / 1024.0)) +
                             " КБ (" + std::to_string(fb2.size()) + " байт)\n";
    EXPECT_NE(r.out.find(size), std::string::npos) << r.out;
    EXPECT_EQ(occurrences(r.out, "импорт"), 1u) << r.out;
}
