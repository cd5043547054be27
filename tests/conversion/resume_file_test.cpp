/*
 * Checks the file that lets an interrupted run go on: four lines holding the start chunk, the last
 * chunk, the destination folder and the book name. Each test works in a temporary folder of its
 * own and either writes through writeResumeFile or lays down raw bytes, then reads back with
 * readResumeFile. Good values must survive the round trip, damaged files must be refused with a
 * message that names the fault, and a refused or failed write must leave the earlier file byte for
 * byte as it was.
 */
#include "conversion/resume_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::conversion;
using namespace vocarta::testing;

namespace {
// Gives the error text of a failed read, or an empty string when the file is accepted. A bad file
// that slips through therefore fails the search for its expected message.
std::string readMessage(const std::string& path) {
    try {
        readResumeFile(path);
    } catch (const vocarta::Error& e) {
        return e.what();
    }
    return {};
}
}  // namespace

TEST(ResumeFile, WritesFourCp1251LinesWithCrLf) {
    TempDir t;
    const std::string path = t.file("Vocarta.tmp");
    writeResumeFile({1, 12, "/home/u/Книги/", "Война"}, path);
    // The text is passed in as UTF-8 but compared as cp1251 bytes. The last line ends in CR LF
    // too.
    EXPECT_EQ(readFile(path), cp("1\r\n12\r\n/home/u/Книги/\r\nВойна\r\n"));
    ResumePoint p = readResumeFile(path);
    EXPECT_EQ(p.start, 1);
    EXPECT_EQ(p.lastChunk, 12);
    EXPECT_EQ(p.Dest, "/home/u/Книги/");
    EXPECT_EQ(p.bookName, "Война");
}

TEST(ResumeFile, DefaultsToTheCurrentDirectory) {
    TempDir t;
    // Both calls below leave out the path, so the file lands in the working directory; this keeps
    // it inside the temporary folder.
    ScopedCwd cwd(t.path());
    writeResumeFile({7, 20, "/w/", "Книга"});
    EXPECT_TRUE(std::filesystem::exists(t.file("Vocarta.tmp")));
    EXPECT_EQ(readResumeFile().start, 7);
}

TEST(ResumeFile, ToleratesBlanksAroundNumbersAndBareLf) {
    TempDir t;
    // The first line ends in a bare LF, the others in CR LF. Blanks are dropped only around a
    // number: "1 2" is refused in the next test.
    writeFile(t.file("r"), cp(" 7 \n\t20\t\r\n/w/\r\nКнига\r\n"));
    ResumePoint p = readResumeFile(t.file("r"));
    EXPECT_EQ(p.start, 7);
    EXPECT_EQ(p.lastChunk, 20);
}

TEST(ResumeFile, ClearMessagesForBadFiles) {
    TempDir t;
    EXPECT_NE(readMessage(t.file("none")).find("Нет файла продолжения"), std::string::npos);
    // The number 99999999999 does not fit a 32-bit int and must be refused, not wrapped. An empty
    // fourth line counts as present, so it gives the missing-title message, while a file of two
    // lines is called incomplete.
    struct Case {
        std::string bytes;
        const char* expect;
    } cases[] = {
        {"1\r\n\r\n/w/\r\nКнига\r\n", "в строке 2 должен стоять номер фрагмента, а там «»"},
        {"один\r\n2\r\n/w/\r\nКнига\r\n", "в строке 1 должен стоять номер фрагмента, а там «один»"},
        {"1 2\r\n2\r\n/w/\r\nКнига\r\n", "в строке 1"},
        {"-1\r\n2\r\n/w/\r\nКнига\r\n", "в строке 1"},
        {"99999999999\r\n2\r\n/w/\r\nКнига\r\n", "в строке 1"},
        {"1\r\n2\r\n", "неполон: в нём 2 строк(и) из четырёх"},
        {"", "неполон: в нём 0"},
        {"1\r\n2\r\n/w/\r\n..\r\n", "вело бы за пределы рабочего каталога"},
        {"1\r\n2\r\n/w/\r\n../x\r\n", "вело бы за пределы рабочего каталога"},
        {"1\r\n2\r\n/w/\r\n/etc\r\n", "вело бы за пределы рабочего каталога"},
        {"1\r\n2\r\n/w/\r\n\r\n", "Не задано название книги"},
        // Control bytes are not echoed; a huge file is not read whole.
        {"\x1b[2J\r\n2\r\n/w/\r\nКнига\r\n", "а там «?[2J»"},
        {std::string(100000, '1'), "в нём 100000 байт, а должно быть четыре строки"},
    };
    for (auto& c : cases) {
        writeFile(t.file("r"), cp(c.bytes));
        std::string m = readMessage(t.file("r"));
        EXPECT_NE(m.find(c.expect), std::string::npos) << c.bytes << " -> " << m;
    }
}

TEST(ResumeFile, FailedWriteKeepsThePreviousFile) {
    TempDir t;
    const std::string path = t.file("Vocarta.tmp");
    writeResumeFile({3, 9, "/w/", "Книга"}, path);
    // These bytes are the reference after each refused write.
    const std::string before = readFile(path);
    // "ü" has no cp1251 form: refused before anything is written.
    EXPECT_THROW(writeResumeFile({1, 2, "/w/", "Müller"}, path), vocarta::Error);
    EXPECT_EQ(readFile(path), before);
    // A line break would shift the lines after it: "a\nb" would be read back as "a".
    EXPECT_THROW(writeResumeFile({1, 2, "/w/", "a\nb"}, path), vocarta::Error);
    EXPECT_THROW(writeResumeFile({1, 2, "/w\r\n/", "Книга"}, path), vocarta::Error);
    EXPECT_EQ(readFile(path), before);
    // A folder that cannot be written to leaves the file and no temporary behind.
    if (geteuid() != 0) {
        // The old file stays writable here, so overwriting it in place would succeed; the expected
        // error relies on the write needing a new entry in the folder. Root is left out because
        // permission bits do not stop it.
        std::filesystem::permissions(
            t.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_THROW(writeResumeFile({1, 2, "/w/", "Книга"}, path), vocarta::Error);
        // Full rights come back first, so that the folder can be cleaned up afterwards.
        std::filesystem::permissions(t.path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(readFile(path), before);
    }
    // Only Vocarta.tmp may remain; a leftover temporary would make it 2.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(t.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}
