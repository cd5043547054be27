// Whether a code-page guess can be acted on: a book is decoded on it only when it is sure,
// and the names a user gives a code page.
#include <gtest/gtest.h>

#include "library/code_page.h"
#include "support/library_codecs.h"
#include "support/test_support.h"

using namespace vocarta::library;
using vocarta::testing::cp;
using vocarta::testing::iconvConvert;

namespace {

// Prose with no sign the old code pages lack.
const std::string kConfidenceProse =
    cp("Утром над рекой стоял густой туман, и старый паромщик долго смотрел на воду, прежде "
       "чем отвязать лодку. Берег напротив едва виднелся, а колокол в деревне молчал, будто "
       "тоже ждал, когда развиднеется.\r\n");

}  // namespace

// One text is re-encoded from Windows-1251 into each of the five code pages, so the cases differ
// only in their bytes and not in their wording.
TEST(CodePageConfidence, ProseIsTakenForSureInEveryCodePage) {
    const struct {
        const char* iconvName;
        int code;
    } cases[] = {{"CP1251", kCodeWindows},
                 {"CP866", kCodeDos},
                 {"KOI8-R", kCodeKoi},
                 {"ISO-8859-5", kCodeIso},
                 {"UTF-8", kCodeUtf8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iconvName);
        const CodePageGuess g =
            judgeCodePage(iconvConvert(kConfidenceProse, "CP1251", c.iconvName));
        EXPECT_EQ(g.code, c.code);
        EXPECT_TRUE(g.confident) << g.margin;
        // Both entry points must name the same code page for the same bytes, otherwise a caller of
        // the plain guess and one that also looks at the confidence would treat a book
        // differently.
        EXPECT_EQ(g.code, guessCodePage(iconvConvert(kConfidenceProse, "CP1251", c.iconvName)));
    }
}

// Too few letters to tell (the guess may be right, but nothing is decoded on it), and what
// is certain without letter statistics.
TEST(CodePageConfidence, ShortTextsAreNotSureAndNameTheOtherCodePage) {
    // The sample has only nine Russian letters. Which code page wins is deliberately left
    // unchecked; what must hold is that the result is marked unsure and that the runner-up is a
    // real code page other than the winner.
    for (const char* iconvName : {"KOI8-R", "CP1251", "ISO-8859-5"}) {
        SCOPED_TRACE(iconvName);
        const CodePageGuess g =
            judgeCodePage(iconvConvert(cp("Жил-был кот."), "CP1251", iconvName));
        EXPECT_FALSE(g.confident);
        EXPECT_LT(g.letters, kConfidentLetters);
        EXPECT_NE(g.runnerUp, kCodeNone);
        EXPECT_NE(g.runnerUp, g.code);
    }
    // Plain ASCII has the same bytes in all five code pages, an empty text has nothing to decode,
    // and a byte order mark settles the matter at the front. The mark is a literal of its own
    // because a following "a" would be read as one more hex digit of the escape.
    for (const std::string& certain :
         {std::string("Plain ASCII, nothing to decode.\r\n"), std::string(),
          std::string("\xEF\xBB\xBF") + "Кот", std::string("\xFF\xFE") + "a\0b\0"}) {
        // A certain result has no rival, so kCodeNone as runner-up goes together with confident,
        // the reverse of the short texts above.
        const CodePageGuess g = judgeCodePage(certain);
        EXPECT_TRUE(g.confident) << certain;
        EXPECT_EQ(g.runnerUp, kCodeNone);
    }
}

TEST(CodePageConfidence, CorpusBooksAreTakenForSure) {
    const struct {
        const char* file;
        int code;
    } cases[] = {
        {"sologub_tyazhelye_sny.txt", kCodeWindows},
        {"sologub_tyazhelye_sny_cp866.txt", kCodeDos},
        {"sologub_tyazhelye_sny_koi8r.txt", kCodeKoi},
        {"sologub_tyazhelye_sny_iso88595.txt", kCodeIso},
        {"pushkin_pikovaya_dama.txt", kCodeWindows},
    };
    for (const auto& c : cases) {
        VOCARTA_REQUIRE_CORPUS(c.file);
        // Unlike the tests above, this one passes a path, so reading the file is covered along
        // with the judging.
        const CodePageGuess g = judgeFileCodePage(vocarta::testing::corpusFile(c.file));
        EXPECT_EQ(g.code, c.code) << c.file;
        EXPECT_TRUE(g.confident) << c.file << " margin " << g.margin;
    }
}

// Letter case does not matter, and a hyphen, an underscore or no separator at all are accepted
// alike, as "iso-8859-5" and "ISO_8859_5" show. An unsupported or empty name gives no value
// instead of falling back to a default code page.
TEST(CodePageNames, WhatAUserCallsACodePage) {
    const struct {
        const char* name;
        std::optional<int> code;
    } cases[] = {
        {"cp1251", kCodeWindows}, {"Windows-1251", kCodeWindows},
        {"koi8-r", kCodeKoi},     {"KOI8R", kCodeKoi},
        {"cp866", kCodeDos},      {"dos", kCodeDos},
        {"iso-8859-5", kCodeIso}, {"ISO_8859_5", kCodeIso},
        {"utf-8", kCodeUtf8},     {"UTF8", kCodeUtf8},
        {"utf-16", std::nullopt}, {"", std::nullopt},
        {"latin1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(codePageFromName(c.name), c.code) << c.name;
    // The name produced for a code must be readable back to that same code, so a new code page
    // needs its name added in both directions.
    for (int code : {kCodeWindows, kCodeDos, kCodeKoi, kCodeIso, kCodeUtf8})
        EXPECT_EQ(codePageFromName(codePageOptionName(code)), code) << code;
}
