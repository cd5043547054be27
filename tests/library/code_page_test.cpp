// Guessing a book's code page from its first kilobytes.
#include "library/code_page.h"

#include <gtest/gtest.h>

#include "support/library_codecs.h"
#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::library;
using vocarta::testing::cp;
using vocarta::testing::iconvConvert;

namespace {

// A paragraph of ordinary prose with the signs books carry: dashes, quotes, "№", "ё".
const std::string kProse =
    cp("       Глава первая\r\n"
       "  Вечером Логин вышел из дому. Было тихо, и в тёплом воздухе стоял запах "
       "сирени. «Куда же теперь?» — подумал он и пошёл по улице к реке, где ещё "
       "светились окна старого дома № 7.\r\n"
       "  — Здравствуйте, — сказала Анна, и её голос показался ему знакомым.\r\n");

// Pairs the name iconv knows an encoding by with the code the guess must return for it.
struct Encoding {
    const char* iconvName;
    int code;
};
const Encoding kEncodings[] = {{"CP1251", kCodeWindows},
                               {"CP866", kCodeDos},
                               {"KOI8-R", kCodeKoi},
                               {"ISO-8859-5", kCodeIso},
                               {"UTF-8", kCodeUtf8}};

}  // namespace

TEST(GuessCodePage, ShortProseInEveryEncoding) {
    for (const auto& e : kEncodings) {
        // The old code pages have no em dash or guillemets (KOI8-R no "№" either).
        std::string text = kProse;
        // The signs are replaced while the text is still Windows-1251, where 97 is the em dash, AB
        // and BB the guillemets and B9 the "№". Left in, they would have no counterpart for iconv
        // to convert to.
        if (e.code == kCodeDos || e.code == kCodeKoi || e.code == kCodeIso)
            for (char& c : text)
                if (c == '\x97' || c == '\xAB' || c == '\xBB' ||
                    (c == '\xB9' && e.code == kCodeKoi))
                    c = '-';
        EXPECT_EQ(guessCodePage(iconvConvert(text, "CP1251", e.iconvName)), e.code) << e.iconvName;
    }
}

TEST(GuessCodePage, EdgeSamples) {
    std::string cutUtf8 = "a";
    // The leading "a" takes one byte and each letter two, so letters start at odd offsets. A
    // sample of 16384 bytes ends at offset 16383, the first byte of a letter. The whole text is
    // 18001 bytes, so the cut does happen.
    for (int k = 0; k < 9000; ++k) cutUtf8 += "я";  // the 16 KB cut falls inside a letter
    struct Case {
        std::string bytes;
        int code;
        const char* what;
    } cases[] = {
        {"", kCodeWindows, "empty"},
        {"Plain ASCII text, nothing to recode.\r\n", kCodeWindows, "ASCII"},
        {"\xEF\xBB\xBFHello", kCodeUtf8, "byte-order mark alone says UTF-8"},
        {cutUtf8, kCodeUtf8, "UTF-8 cut at the sample end"},
        {cp("ПРЕДИСЛОВИЕ АВТОРА К ТРЕТЬЕМУ ИЗДАНИЮ"), kCodeWindows, "capitals only"},
        {iconvConvert(cp("ПРЕДИСЛОВИЕ АВТОРА К ТРЕТЬЕМУ ИЗДАНИЮ"), "CP1251", "KOI8-R"), kCodeKoi,
         "capitals only, KOI8-R"},
        {iconvConvert(cp("ГЛАВА ПЕРВАЯ"), "CP1251", "KOI8-R"), kCodeKoi, "a short heading"},
    };
    // Empty and pure ASCII text fit several code pages, and Windows is the answer then. The
    // capitals are hard because KOI8-R keeps its capitals in E0-FF, where Windows-1251 has small
    // letters, and the reverse holds for C0-DF; the byte range alone does not settle the choice.
    for (const auto& c : cases) EXPECT_EQ(guessCodePage(c.bytes), c.code) << c.what;
    // "п" and then a lead byte cut off at the real end of the text: not UTF-8.
    EXPECT_NE(guessCodePage("abc\xD0\xBF\xD0"), kCodeUtf8);
}

TEST(GuessCodePage, CorpusBooksInAllTheirEncodings) {
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"sologub_tyazhelye_sny.txt", kCodeWindows},
        {"sologub_tyazhelye_sny_cp866.txt", kCodeDos},
        {"sologub_tyazhelye_sny_koi8r.txt", kCodeKoi},
        {"sologub_tyazhelye_sny_iso88595.txt", kCodeIso},
        {"chekhov_drama_na_okhote.txt", kCodeWindows},
        {"pushkin_pikovaya_dama.txt", kCodeWindows},
    };
    for (const auto& c : cases) {
        VOCARTA_REQUIRE_CORPUS(c.file);
        std::string path = vocarta::testing::corpusFile(c.file);
        EXPECT_EQ(guessFileCodePage(path), c.code) << c.file;
        if (c.code == kCodeWindows) {
            // The same book as UTF-8, as most books come today.
            std::string utf8 = iconvConvert(vocarta::testing::readFile(path), "CP1251", "UTF-8");
            // Here the converted book is passed from memory as a whole, while the check above goes
            // through the file.
            EXPECT_EQ(guessCodePage(utf8), kCodeUtf8) << c.file << " as UTF-8";
        }
    }
}

TEST(GuessFileCodePage, Utf8BookLongerThanTheSample) {
    vocarta::testing::TempDir dir;
    std::string book = "a";
    // The file is 40001 bytes long. Reading the sample must not hide that the text goes on after
    // it, or the split letter would look like the broken ending that EdgeSamples rejects as UTF-8.
    for (int k = 0; k < 20000; ++k) book += "я";  // the sample ends inside a letter
    const std::string path = dir.file("book.txt");
    vocarta::testing::writeFile(path, book);
    EXPECT_EQ(guessFileCodePage(path), kCodeUtf8);
}

TEST(GuessFileCodePage, UnreadableFileIsAnError) {
    vocarta::testing::TempDir dir;
    EXPECT_THROW(guessFileCodePage(dir.file("gone.txt")), vocarta::Error);
    // On POSIX systems a folder can often be opened for reading and fails only at the read, so a
    // check of the open alone is not enough.
    EXPECT_THROW(guessFileCodePage(dir.str()), vocarta::Error);
}

TEST(GuessCodePage, Utf16FirstAndBinaryFiles) {
    // With the byte order in the encoding name iconv writes no byte-order mark, so the same
    // strings serve the cases without one, and the others put it in front.
    const std::string le = iconvConvert(kProse, "CP1251", "UTF-16LE");
    const std::string be = iconvConvert(kProse, "CP1251", "UTF-16BE");
    // Latin letters in UTF-16 have a zero byte in each pair, so zero bytes alone must not make a
    // text count as binary.
    const std::string english =
        iconvConvert("Chapter one.\r\nIt was a quiet evening.\r\n", "CP1251", "UTF-16LE");
    std::string picture = "\x89PNG\r\n\x1A\n";
    // As 131 is odd, k * 131 + 7 takes all 256 byte values before it repeats, so 2000 steps put
    // zeros and control bytes throughout the data.
    for (int k = 0; k < 2000; ++k) picture += static_cast<char>((k * 131 + 7) % 256);
    struct Case {
        const char* what;
        std::string bytes;
        int code;
        bool binary;
    } cases[] = {
        {"UTF-16 LE with BOM", "\xFF\xFE" + le, kCodeUtf16Le, false},
        {"UTF-16 BE with BOM", "\xFE\xFF" + be, kCodeUtf16Be, false},
        {"UTF-16 LE without BOM", le, kCodeUtf16Le, false},
        {"UTF-16 BE without BOM", be, kCodeUtf16Be, false},
        {"English UTF-16 LE without BOM", english, kCodeUtf16Le, false},
        {"Windows-1251 prose", kProse, kCodeWindows, false},
        {"a picture", picture, guessCodePage(picture), true},
    };
    // The expected code for the picture is whatever guessCodePage returns for it, so that row
    // really tests looksBinary. In the other rows the two functions must agree that the bytes are
    // text in the given encoding.
    for (const auto& c : cases) {
        EXPECT_EQ(guessCodePage(c.bytes), c.code) << c.what;
        EXPECT_EQ(looksBinary(c.bytes), c.binary) << c.what;
    }
    EXPECT_EQ(codePageName(kCodeUtf16Le), "UTF-16 LE");
}
