// Names that must fit a folder entry (255 bytes): the names made from a title, and the
// temporary names of files written in full before they replace the old ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "text/error.h"
#include "text/file_name.h"
#include "text/line_writer.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

std::string letters(const std::string& letter, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += letter;
    return s;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    return v;
}

TEST(FileNames, ANameMadeFromATitleIsCutOnACharacterToFit) {
    struct Case {
        std::string stem, suffix, expected;
    } cases[] = {
        {"Книга", ".m3u8", "Книга.m3u8"},
        {letters("ж", 125), ".m3u8", letters("ж", 125) + ".m3u8"},  // 255 bytes
        {letters("ж", 126), ".m3u8", letters("ж", 125) + ".m3u8"},
        {"a" + letters("ж", 126), ".m3u8", "a" + letters("ж", 124) + ".m3u8"},
        {letters("€", 100), ".meta.json", letters("€", 81) + ".meta.json"},  // 3 bytes each
        {letters("𝄞", 70), ".txt", letters("𝄞", 62) + ".txt"},               // 4 bytes each
        {std::string(300, 'a'), ".txt", std::string(251, 'a') + ".txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string name = text::fittedFileName(c.stem, c.suffix);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), 255u);
    }
    EXPECT_EQ(text::utf8PrefixCharacters("Жёлтый дом", 6), "Жёлтый");
    EXPECT_EQ(text::utf8PrefixCharacters("Дом", 10), "Дом");
    EXPECT_EQ(text::utf8Prefix("Дом", 3), "Д");
}

TEST(FileNames, ATemporaryNameFitsAndKeepsTheExtension) {
    EXPECT_EQ(text::temporaryFileName("0001.mp3", ".tagging"), ".0001.mp3.tagging");
    const std::string longName = letters("ж", 125) + ".m3u8";  // 255 bytes
    const std::string temp = text::temporaryFileName(longName, ".new");
    EXPECT_EQ(temp, "." + letters("ж", 122) + ".m3u8.new");
    EXPECT_LE(temp.size(), 255u);
}

// A title near the limit of a folder entry leaves no room for «.<name>.XXXXXX": the writer
// takes a shorter temporary name, and only a name too long in itself is refused, by name.
TEST(LineWriterNames, ANameNearTheLimitIsWrittenAtomically) {
    TempDir t;
    for (std::size_t n : {120u, 124u, 125u}) {
        SCOPED_TRACE(n);
        const std::string path = t.file(letters("ж", n) + ".txt");
        text::LineWriter w(path, text::LineWriter::Mode::Atomic);
        w.writeLine("строка");
        w.commit();
        EXPECT_EQ(readFile(path), "строка\r\n");
        EXPECT_EQ(entriesOf(t.str()), std::vector<std::string>{fs::path(path).filename()});
        fs::remove(path);
    }
    const std::string tooLong = t.file(letters("ж", 126) + ".txt");  // 256 bytes
    try {
        text::LineWriter w(tooLong, text::LineWriter::Mode::Atomic);
        w.writeLine("строка");
        w.commit();
        ADD_FAILURE() << "a name too long for a folder entry was written";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Не удалось записать файл «" + tooLong + "»: слишком длинное имя");
    }
    EXPECT_TRUE(entriesOf(t.str()).empty());
}

TEST(LineWriterNames, AFileThatCannotBeCreatedIsNamed) {
    TempDir t;
    const std::string path = t.file("нет/такой/папки/Книга.txt");
    try {
        text::LineWriter w(path, text::LineWriter::Mode::Atomic);
        ADD_FAILURE() << "opened in a missing folder";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Не удалось создать файл «" + path + "»: нет такого файла или папки");
    }
}

}  // namespace
}  // namespace vocarta::testing
