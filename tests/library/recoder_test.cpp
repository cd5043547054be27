// Recode and its three tables, the recoded preview and the writing of the ".win" copy.
#include "library/recoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/library_codecs.h"
#include "support/test_support.h"
#include "text/error.h"

namespace fs = std::filesystem;
using namespace vocarta::library;
using vocarta::testing::cp;
using vocarta::testing::TempDir;

namespace {

// Checks recoding to Windows-1251 at three levels: single bytes and strings through the code page
// tables, the preview that a Recoder shows, and the copy written to disk. Expected bytes come from
// the system's iconv or from explicit codes, so the tables are not checked against themselves.
// Characters with no counterpart become question marks and are counted, and most table tests look
// at both the text and the count. A Recoder carries the code page chosen in preview() over to
// write(), so preview has to come first, while recodeBook() takes the code page as an argument.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// Ties a source code page number to the name iconv knows it by, so that one loop can cover the
// three tables.
struct CodePageCase {
    int src;
    const char* iconvName;
};
const CodePageCase kCodePages[] = {
    {kCodeDos, "CP866"}, {kCodeKoi, "KOI8-R"}, {kCodeIso, "ISO-8859-5"}};

}  // namespace

TEST(Recode, AllRussianLettersRoundTripThroughEveryCodePage) {
    const std::string letters = vocarta::testing::russianLettersCp1251();
    // 33 letters in two cases make 66 bytes. The check guards the test's own data, as a shorter
    // string would weaken the round trip unnoticed.
    ASSERT_EQ(letters.size(), 66u);
    for (const auto& c : kCodePages) {
        // The system codec writes the letters in the source code page; Recode brings them back.
        std::string source = vocarta::testing::iconvConvert(letters, "CP1251", c.iconvName);
        // One byte per letter shows that iconv converted them all before Recode is judged on the
        // result.
        ASSERT_EQ(source.size(), 66u) << c.iconvName;
        std::size_t lost = 0;
        EXPECT_EQ(Recode(source, c.src, &lost), letters) << c.iconvName;
        EXPECT_EQ(lost, 0u) << c.iconvName;
    }
}

TEST(Recode, AsciiPassesThroughEveryTableUnchanged) {
    // Runs from 0 to 127 with the zero byte included, so the text must be handled by its length
    // and not as a C string.
    std::string ascii;
    for (int b = 0; b < 128; ++b) ascii += static_cast<char>(b);
    // kCodeNone belongs here too: without a table only the upper half is lost, and ASCII still
    // passes.
    for (int src : {kCodeDos, kCodeKoi, kCodeIso, kCodeNone}) EXPECT_EQ(Recode(ascii, src), ascii);
}

TEST(Recode, DosAndKoiAreOneToOneOverAllUpperCodes) {
    // ISO is left out because its lacking cells all turn into the same question mark, so it cannot
    // be one to one.
    for (int src : {kCodeDos, kCodeKoi}) {
        std::set<unsigned char> seen;
        for (int b = 128; b < 256; ++b) {
            unsigned char v =
                static_cast<unsigned char>(recodeByte(static_cast<unsigned char>(b), src));
            // Staying at 128 or above means that no upper code turns into an ASCII character.
            EXPECT_GE(v, 128) << src << " byte " << b;
            seen.insert(v);
        }
        // 128 inputs giving 128 different values, all in the upper half, means that each upper
        // code is used exactly once.
        EXPECT_EQ(seen.size(), 128u) << "code page " << src;
    }
}

// Cells where the grids differ from the standards, and the ISO cells it lacks.
TEST(Recode, GridCellsThatAreNotTheStandards) {
    // One cell of a table: the source byte, the byte expected from it, and the reason shown on
    // failure. A '?' in the third place stands for a lacking cell.
    struct Case {
        int src;
        int from;
        int to;
        const char* why;
    } cases[] = {
        {kCodeDos, 0xF8, 0xB6, "866 degree sign -> pilcrow, not cp1251 degree B0"},
        {kCodeDos, 0xFC, 0xBA, "866 numero sign -> є, not cp1251 № B9"},
        {kCodeDos, 0xD8, 0xBE, "866 box cell D8 -> BE"},
        {kCodeDos, 0xF0, 0xA8, "866 Ё"},
        {kCodeDos, 0xF1, 0xB8, "866 ё"},
        {kCodeDos, 0xB0, 0x80, "866 pseudo-graphics start at 80"},
        {kCodeKoi, 0xA3, 0xB8, "KOI ё"},
        {kCodeKoi, 0xB3, 0xA8, "KOI Ё"},
        {kCodeKoi, 0x80, 0x94, "KOI box cell 80"},
        {kCodeKoi, 0xBF, 0xBD, "KOI copyright cell"},
        {kCodeIso, 0xA1, 0xA8, "ISO Ё"},
        {kCodeIso, 0xF1, 0xB8, "ISO ё"},
        {kCodeIso, 0xB0, 0xC0, "ISO А"},
        {kCodeIso, 0xEF, 0xFF, "ISO я"},
        {kCodeIso, 0xF0, '?', "ISO № is lacking"},
        {kCodeIso, 0xF7, '?', "ISO ї is lacking"},
        {kCodeIso, 0xF2, '?', "ISO ђ is lacking"},
        {kCodeIso, 0xA0, '?', "ISO no-break space is lacking"},
        {kCodeIso, 0x80, '?', "ISO control range is lacking"},
        {kCodeNone, 0xC0, '?', "no code page chosen: no table"},
        {kCodeWindows, 0xE0, '?', "1 has no table either"},
    };
    for (const auto& c : cases) {
        std::size_t lost = 0;
        // The letters around the byte show that a replaced cell neither shifts nor swallows its
        // neighbours.
        std::string out = Recode(bytes({'a', c.from, 'b'}), c.src, &lost);
        EXPECT_EQ(out, bytes({'a', c.to, 'b'})) << c.why;
        // The expected loss follows from the row itself. This works because '?' appears in the
        // rows only as the mark for a lacking cell.
        EXPECT_EQ(lost, c.to == '?' ? 1u : 0u) << c.why;
    }
}

TEST(Recode, IsoTextWithForeignLettersKeepsItsRussianAndMarksTheRest) {
    // «Ёжик № 5 — її» in ISO 8859-5: Ё A1, ж D6, и D8, к DA, № F0, ї F7.
    std::string iso = bytes({0xA1, 0xD6, 0xD8, 0xDA, ' ', 0xF0, ' ', '5', ' ', 0xF7, 0xF7});
    std::size_t lost = 0;
    EXPECT_EQ(Recode(iso, kCodeIso, &lost), cp("Ёжик ? 5 ??"));
    // One "№" and two "ї" make three: each occurrence counts, not each different character.
    EXPECT_EQ(lost, 3u);
}

TEST(RecodeLine, Utf8BecomesCp1251AndCountsWhatItLacks) {
    std::size_t lost = 0;
    // The dash, the quotation marks and the euro sign all exist in Windows-1251, so nothing is
    // lost although none of them is ASCII.
    EXPECT_EQ(recodeLine("Ёлка — «ель» €", kCodeUtf8, &lost), cp("Ёлка — «ель» €"));
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(recodeLine("Ελλάδα и 日本", kCodeUtf8, &lost), "?????? " + cp("и") + " ??");
    // Six Greek letters and two Japanese characters make 8. The loss is counted in characters, not
    // in UTF-8 bytes, which would give 18.
    EXPECT_EQ(lost, 8u);
}

TEST(RecodePreview, ShowsUpTo100RecodedLinesAndRemembersTheCodePage) {
    TempDir dir;
    std::string dosLine = vocarta::testing::iconvConvert(cp("Строка"), "CP1251", "CP866");
    // The three sizes cover an empty book, one below the limit of 100 lines, and one above it.
    struct Case {
        int lines;
        std::size_t shown;
    } cases[] = {{0, 0}, {30, 30}, {250, 100}};
    Recoder recoder;
    // A new Recoder has no code page until a preview chooses one.
    EXPECT_EQ(recoder.cod(), kCodeNone);
    for (const auto& c : cases) {
        std::string path = dir.file("book" + std::to_string(c.lines) + ".txt");
        std::string all;
        // The number at the end of each line lets the checks below tell which lines were shown,
        // not just how many.
        for (int k = 0; k < c.lines; ++k) all += dosLine + " " + std::to_string(k) + "\r\n";
        vocarta::testing::writeFile(path, all);
        RecodePreview p = recoder.preview(path, kCodeDos);
        // An ASSERT, because front() and back() below must not be called on an empty list.
        ASSERT_EQ(p.lines.size(), c.shown) << c.lines;
        if (c.shown) {
            EXPECT_EQ(p.lines.front(), cp("Строка 0"));
            // For the book of 250 lines, 100 are shown and the last one is "Строка 99", so the
            // preview is the start of the book.
            EXPECT_EQ(p.lines.back(), cp("Строка ") + std::to_string(c.shown - 1));
            // The size is that of the whole file, even when only 100 of its 250 lines are shown.
            EXPECT_EQ(p.size, all.size());
        } else {
            EXPECT_FALSE(p.size.has_value()) << "an empty book leaves the size box as it was";
        }
        EXPECT_TRUE(p.error.empty()) << p.error;
    }
    EXPECT_EQ(recoder.cod(), kCodeDos);
}

TEST(RecodePreview, NoBookOrMissingBookGivesAMessageAndStillRemembersTheChoice) {
    TempDir dir;
    Recoder recoder;
    RecodePreview none = recoder.preview("", kCodeKoi);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_FALSE(none.error.empty());
    // The choice is kept although there was nothing to show, so it applies to the next book.
    EXPECT_EQ(recoder.cod(), kCodeKoi);
    RecodePreview gone = recoder.preview(dir.file("gone.txt"), kCodeIso);
    EXPECT_TRUE(gone.lines.empty());
    // The message has to name the file that could not be read.
    EXPECT_NE(gone.error.find("gone.txt"), std::string::npos) << gone.error;
    EXPECT_EQ(recoder.cod(), kCodeIso);
}

TEST(RecodeBook, CopyIsTitlePlusWinNextToTheBook) {
    // The title ends at the first dot, not the last: "my.book.txt" gives "my". A name without a
    // dot is used whole, and ".hidden" has an empty title, which leaves just ".win".
    struct Case {
        const char* file;
        const char* copy;
    } cases[] = {
        {"my.book.txt", "my.win"},
        {"Война и мир.txt", "Война и мир.win"},
        {"noext", "noext.win"},
        {".hidden", ".win"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string book = dir.file(c.file);
        vocarta::testing::writeFile(
            book, vocarta::testing::iconvConvert(cp("Привет"), "CP1251", "KOI8-R"));
        RecodeResult r = recodeBook(book, kCodeKoi);
        EXPECT_EQ(r.path, dir.file(c.copy)) << c.file;
        // The book has no line end, yet the copy gets one.
        EXPECT_EQ(vocarta::testing::readFile(r.path), cp("Привет") + "\r\n") << c.file;
        EXPECT_EQ(r.lines, 1u);
        // recodedCopyPath must give the same name that recodeBook writes to, so that a caller can
        // tell the target from the book's path alone.
        EXPECT_EQ(recodedCopyPath(book), dir.file(c.copy));
    }
}

TEST(RecodeBook, WritesEveryLineWithCrLfReplacesAnOldCopyAndCountsQuestionMarks) {
    TempDir dir;
    std::string book = dir.file("my.book.txt");
    // LF and CR LF line ends, a last line without one, a lacking "№".
    std::string iso =
        vocarta::testing::iconvConvert(cp("Глава 1\nЁж № 2\r\nконец"), "CP1251", "ISO-8859-5");
    vocarta::testing::writeFile(book, iso);
    // A copy from an earlier run is replaced without an error.
    vocarta::testing::writeFile(dir.file("my.win"), "old copy");
    RecodeResult r = recodeBook(book, kCodeIso);
    EXPECT_EQ(vocarta::testing::readFile(dir.file("my.win")), cp("Глава 1\r\nЁж ? 2\r\nконец\r\n"));
    // The last line counts although no line end follows it.
    EXPECT_EQ(r.lines, 3u);
    EXPECT_EQ(r.lost, 1u);
    EXPECT_EQ(vocarta::testing::readFile(book), iso) << "the book itself is untouched";
}

TEST(RecodeBook, Utf8BookLosesItsByteOrderMarkAndCountsLackingCharacters) {
    TempDir dir;
    std::string book = dir.file("utf.txt");
    vocarta::testing::writeFile(book, "\xEF\xBB\xBFЁлка\r\nπ = 3,14\r\n");
    RecodeResult r = recodeBook(book, kCodeUtf8);
    // The three bytes of the mark are dropped and not turned into question marks, which is why the
    // loss is 1, for "π" alone.
    EXPECT_EQ(vocarta::testing::readFile(r.path), cp("Ёлка") + "\r\n? = 3,14\r\n");
    EXPECT_EQ(r.lost, 1u);
}

TEST(RecodeBook, RefusalsLeaveEverythingAsItWas) {
    TempDir dir;
    std::string book = dir.file("my.txt");
    vocarta::testing::writeFile(book, "\x8F\xE0\xA8\xA2\xA5\xE2\r\n");
    // Existing contents make any write visible, even one that is followed by an exception.
    vocarta::testing::writeFile(dir.file("my.win"), "good copy");
    // The title "self" plus ".win" gives the book's own path, so writing the copy would replace
    // the source.
    std::string self = dir.file("self.win");
    vocarta::testing::writeFile(self, "original");
    struct Case {
        std::string book;
        int src;
        const char* what;
    } cases[] = {
        {book, kCodeNone, "no code page chosen: a copy of question marks would replace my.win"},
        {book, kCodeWindows, "already Windows-1251"},
        {book, 4, "there is no code page 4"},
        {"", kCodeDos, "no book selected"},
        {dir.file("gone.txt"), kCodeDos, "book gone"},
        {self, kCodeDos, "self.win would be its own copy"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(recodeBook(c.book, c.src), vocarta::Error) << c.what;
        // Both files are read again after each refusal, so a failure points to the case that
        // caused it.
        EXPECT_EQ(vocarta::testing::readFile(dir.file("my.win")), "good copy") << c.what;
        EXPECT_EQ(vocarta::testing::readFile(self), "original") << c.what;
    }
    // The three entries are my.txt, my.win and self.win; a temporary file would make a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << "no temporary file left behind";
}

TEST(RecodeBook, FailedWriteLeavesNoTemporaryFile) {
    TempDir dir;
    std::string book = dir.file("my.txt");
    vocarta::testing::writeFile(book, "\x8F\xE0\xA8\xA2\xA5\xE2\r\n");
    fs::create_directory(dir.file("my.win"));  // the rename onto it must fail
    // The recoding itself succeeds here and the failure comes at the very end, when a temporary
    // file already exists and has to be removed.
    EXPECT_THROW(recodeBook(book, kCodeDos), vocarta::Error);
    EXPECT_TRUE(fs::is_directory(dir.file("my.win")));
    // Just the book and the folder "my.win" may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(Recoder, CodStaysChosenAcrossBooksAndTheCopyIsNamedAfterTheFileRecoded) {
    TempDir dir;
    std::string dos = vocarta::testing::iconvConvert(cp("Привет"), "CP1251", "CP866");
    vocarta::testing::writeFile(dir.file("first.txt"), dos + "\r\n");
    vocarta::testing::writeFile(dir.file("second.txt"), dos + "\r\n");
    Recoder recoder;
    // write() uses the remembered code page, which is still kCodeNone in a new Recoder, so it
    // refuses.
    EXPECT_THROW(recoder.write(dir.str(), "first.txt"), vocarta::Error) << "no code page yet";
    // The call is made for its side effect: it sets the code page that write() uses below.
    recoder.preview(dir.file("first.txt"), kCodeDos);
    // Another book is clicked (its own title would be "second"), then recodeButton.
    RecodeResult r = recoder.write(dir.str(), "second.txt");
    // The copy takes its name from the argument of write(), not from the book previewed before.
    EXPECT_EQ(r.path, dir.file("second.win"));
    EXPECT_EQ(vocarta::testing::readFile(r.path), cp("Привет") + "\r\n");
    // Neither the preview nor the refused write may leave a copy of the first book.
    EXPECT_FALSE(fs::exists(dir.file("first.win")));
    EXPECT_THROW(recoder.write(dir.str(), ""), vocarta::Error) << "nothing selected";
}
