// Loading both dialects: line classification, pair split, sections, header lines, merging,
// file errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/dictionary.h"
#include "support/test_support.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vd = vocarta::dictionary;
using vocarta::testing::cp;
using vocarta::testing::TempDir;
using vocarta::testing::utf8;

namespace {

std::vector<std::string> cpLines(const std::vector<std::string>& utf8Lines) {
    std::vector<std::string> v;
    for (const auto& l : utf8Lines) v.push_back(cp(l));
    return v;
}

// The single entry a one-line load leaves, with its block; block 0 when none.
struct Placed {
    int block = 0;
    std::string entry, find, repl;
    int pairs = 0;
};

Placed placeOne(const std::string& lineUtf8, bool ownFormat) {
    vd::Dictionary d;
    std::vector<std::string> lines;
    if (ownFormat) lines.push_back(cp("# Словарь программы Vocarta=ве<рсия словаря< 00001"));
    lines.push_back(cp(lineUtf8));
    d.loadLines(lines, false);
    Placed p;
    for (int n = vd::kFirstBlock; n <= vd::kLastBlock; ++n)
        if (d.block(n).count() == 1) {
            p.block = n;
            p.entry = utf8(d.block(n).at(0));
        }
    EXPECT_LE(d.totalEntries(), 1u) << lineUtf8;
    p.pairs = d.dicItem();
    if (d.dicItem() == 1) {
        p.find = utf8(d.findTexts()[0]);
        p.repl = utf8(d.replacementTexts()[0]);
    }
    return p;
}

struct LineCase {
    const char* line;
    int block;  // 0: ignored
    const char* entry;
    const char* find;  // nullptr: no working pair
    const char* repl;
};

void checkCases(const std::vector<LineCase>& cases, bool ownFormat) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line «") + c.line + "»");
        Placed p = placeOne(c.line, ownFormat);
        EXPECT_EQ(p.block, c.block);
        if (c.block == 0) {
            EXPECT_EQ(p.pairs, 0);
            continue;
        }
        EXPECT_EQ(p.entry, c.entry);
        if (c.find) {
            ASSERT_EQ(p.pairs, 1);
            EXPECT_EQ(p.find, c.find);
            EXPECT_EQ(p.repl, c.repl);
        } else {
            EXPECT_EQ(p.pairs, 0);
        }
    }
}

}  // namespace

TEST(Loader, MarkerFormatLines) {
    checkCases(
        {
            // Table A
            {"!замок=за<мок", 2, " замок = за<мок ", " замок ", " за<мок "},
            {"!замок*=за<мок", 2, " замок= за<мок", " замок", " за<мок"},
            {"!*замок=за<мок", 2, "замок = за<мок ", "замок ", " за<мок "},
            {"!*замок*=за<мок", 2, "замок=за<мок", "замок", "за<мок"},
            // Table B
            {"белая ночь=бе<лая но<чь", 3, " белая ночь = бе<лая но<чь ", " белая ночь ",
             " бе<лая но<чь "},
            {"*белая ночь=бе<лая но<чь", 3, "белая ночь =бе<лая но<чь ", "белая ночь ",
             "бе<лая но<чь "},
            {"*белая ночь*=бе<лая но<чь", 3, "белая ночь=бе<лая но<чь", "белая ночь",
             "бе<лая но<чь"},
            {"белая ночь*=бе<лая но<чь", 3, " белая ночь= бе<лая но<чь", " белая ночь",
             " бе<лая но<чь"},
            {"$Лев Толстой=Лев Толсто<й", 3, " $Лев Толстой = Лев Толсто<й ", " $Лев Толстой ",
             " Лев Толсто<й "},
            // Table C
            {"$Пушкин=Пу<шкин", 4, "$Пушкин = Пу<шкин ", "$Пушкин ", " Пу<шкин "},
            {"$Пушкин*=Пу<шкин", 4, "$Пушкин= Пу<шкин", "$Пушкин", " Пу<шкин"},
            {"$*Пушкин*=Пу<шкин", 4, "$Пушкин= Пу<шкин", "$Пушкин", " Пу<шкин"},
            {"$*Пушкин=Пу<шкин", 4, "$Пушкин = Пу<шкин ", "$Пушкин ", " Пу<шкин "},
            // Table D
            {"облако=о<блако", 5, " облако = о<блако ", " облако ", " о<блако "},
            {"облак*=о<блак", 5, " облак= о<блак", " облак", " о<блак"},
            {"*ться*=ца", 6, "ться=ца", "ться", "ца"},
            {"*ться=ца", 0, "", nullptr, nullptr},
            {"кот", 5, " кот ", nullptr, nullptr},
            {"a=b=c", 5, " a = b = c ", " a ", " b = c "},
            {"=кот", 5, "  = кот ", "  ", " кот "},
            {"кот=", 5, " кот =  ", " кот ", "  "},
            // Word-combination test: a space right before "=" or no "=" is no combination.
            {"кот =кошка", 5, " кот  = кошка ", " кот  ", " кошка "},
            {"два слова", 5, " два слова ", nullptr, nullptr},
            // Comments and empty lines leave no trace; so does a glitch section line here.
            {"# комментарий", 0, "", nullptr, nullptr},
            {"/ Блок 1", 0, "", nullptr, nullptr},
            {"[раздел]", 0, "", nullptr, nullptr},
            {"", 0, "", nullptr, nullptr},
            {"# ГЛЮЧНЫЕ СЛОВА", 0, "", nullptr, nullptr},
            {"# СЛОВОСОЧЕТАНИЯ", 0, "", nullptr, nullptr},
        },
        false);
}

TEST(Loader, OwnFormatShapesComeBackUnchanged) {
    // Every shape the loader produces, read after a header line (sections 1 and 3 alike),
    // plus the shapes the editor can give an entry.
    checkCases(
        {
            {" белая ночь = бе<лая но<чь ", 3, " белая ночь = бе<лая но<чь ", " белая ночь ",
             " бе<лая но<чь "},
            {" белая ночь= бе<лая но<чь", 3, " белая ночь= бе<лая но<чь", " белая ночь",
             " бе<лая но<чь"},
            {"белая ночь =бе<лая но<чь ", 3, "белая ночь =бе<лая но<чь ", "белая ночь ",
             "бе<лая но<чь "},
            {"белая ночь=бе<лая но<чь", 3, "белая ночь=бе<лая но<чь", "белая ночь", "бе<лая но<чь"},
            {"$Пушкин = Пу<шкин ", 4, "$Пушкин = Пу<шкин ", "$Пушкин ", " Пу<шкин "},
            {"$Пушкин= Пу<шкин", 4, "$Пушкин= Пу<шкин", "$Пушкин", " Пу<шкин"},
            {" облако = о<блако ", 5, " облако = о<блако ", " облако ", " о<блако "},
            {" облак= о<блак", 5, " облак= о<блак", " облак", " о<блак"},
            {"ться=ца", 6, "ться=ца", "ться", "ца"},
            // A names entry with a space in its find text passes the combination test first.
            {"$Лев Толстой = Лев Толсто<й ", 3, "$Лев Толстой = Лев Толсто<й ", "$Лев Толстой ",
             " Лев Толсто<й "},
            // A one-word entry of the combinations block comes back among the general rules.
            {"кот=ко<т", 6, "кот=ко<т", "кот", "ко<т"},
            // A general-rules entry that begins with a space comes back in the main block.
            {" ться=ца", 5, " ться=ца", " ться", "ца"},
            // A rule entry with " =" fits no row of the own format.
            {"кот =ко<т", 0, "", nullptr, nullptr},
            // Star markers mean nothing special once the own format is on, except "*=".
            {"облак*=о<блак", 5, " облак= о<блак", " облак", " о<блак"},
        },
        true);
}

TEST(Loader, VersionFromHeaderAndWarningLines) {
    struct Case {
        std::vector<std::string> lines;
        const char* version;
    } cases[] = {
        {{"# Словарь программы Vocarta=ве<рсия словаря< 00012"}, "00012"},
        {{"# Словарь программы Vocarta=ве<рсия словаря< 1.2"}, "< 1.2"},
        {{"# Словарь программы Vocarta=ве<рсия словаря<  "}, "ря<  "},
        {{"Внимание! Словарь не работает! 77777"}, "77777"},
        {{"# Словарь программы Vocarta=ве<рсия словаря< 00001", "x=y",
          "# Словарь программы Vocarta=ве<рсия словаря< 00002"},
         "00002"},
        {{"облако=о<блако"}, " "},  // no header: the version stays as it was
        {{}, " "},
    };
    for (const auto& c : cases) {
        vd::Dictionary d;
        d.loadLines(cpLines(c.lines), false);
        EXPECT_EQ(utf8(d.version), c.version);
    }
}

TEST(Loader, WarningLineIsPlacedLikeAnyOtherLine) {
    vd::Dictionary d;
    d.loadLines(cpLines({"Внимание! Словарь не работает! 00003", "кот=ко<т"}), false);
    EXPECT_EQ(utf8(d.version), "00003");
    ASSERT_EQ(d.block(6).count(), 2u);  // own format on: both go to the general rules
    EXPECT_EQ(utf8(d.block(6).at(0)), "Внимание! Словарь не работает! 00003");
    EXPECT_EQ(d.dicItem(), 1);  // the warning line has no "="
    EXPECT_EQ(utf8(d.findTexts()[0]), "кот");
}

TEST(Loader, Sections) {
    // Marker format: the glitch section line is a comment, the lines after it keep their
    // markers' blocks.
    {
        vd::Dictionary d;
        d.loadLines(cpLines({"# ГЛЮЧНЫЕ СЛОВА", "облако=о<блако", "*ться*=ца"}), false);
        EXPECT_EQ(d.block(2).count(), 0u);
        EXPECT_EQ(d.block(5).count(), 1u);
        EXPECT_EQ(d.block(6).count(), 1u);
    }
    // Own format without "# СЛОВОСОЧЕТАНИЯ": everything after the glitch section line that is
    // not empty or a comment goes unchanged into the glitch block.
    {
        vd::Dictionary d;
        d.loadLines(cpLines({"# Словарь программы Vocarta=ве<рсия словаря< 00012",
                             "# ГЛЮЧНЫЕ СЛОВА", " замок = за<мок ", "", "# ИСКЛЮЧЕНИЯ", "/ нет",
                             " облако = о<блако ", "$Пушкин = Пу<шкин ", "кот"}),
                    false);
        EXPECT_EQ(d.block(2).count(), 4u);
        EXPECT_EQ(d.totalEntries(), 4u);
        EXPECT_EQ(d.dicItem(), 3);
    }
    // "# СЛОВОСОЧЕТАНИЯ" ends the glitch section whatever the format; a later glitch section
    // line opens it again.
    {
        vd::Dictionary d;
        d.loadLines(
            cpLines({"# Словарь программы Vocarta=ве<рсия словаря< 00012", "# ГЛЮЧНЫЕ СЛОВА",
                     "ться=ца", "# СЛОВОСОЧЕТАНИЯ", "ться=ца", "# ГЛЮЧНЫЕ СЛОВА", "кот"}),
            false);
        EXPECT_EQ(d.block(2).count(), 2u);
        EXPECT_EQ(d.block(6).count(), 1u);
    }
    // A header line in the middle: lines before it are read in the marker format, after it in
    // the own format.
    {
        vd::Dictionary d;
        d.loadLines(cpLines({"облако=о<блако", "$Пушкин=Пу<шкин",
                             "# Словарь программы Vocarta=ве<рсия словаря< 00012", "облако=о<блако",
                             "$Пушкин=Пу<шкин"}),
                    false);
        ASSERT_EQ(d.block(5).count(), 1u);
        EXPECT_EQ(utf8(d.block(5).at(0)), " облако = о<блако ");
        ASSERT_EQ(d.block(6).count(), 1u);
        EXPECT_EQ(utf8(d.block(6).at(0)), "облако=о<блако");
        ASSERT_EQ(d.block(4).count(), 2u);
        EXPECT_EQ(utf8(d.block(4).at(0)), "$Пушкин = Пу<шкин ");
        EXPECT_EQ(utf8(d.block(4).at(1)), "$Пушкин=Пу<шкин");
    }
}

TEST(Loader, AdditionsLogReadAsDictionary) {
    vd::Dictionary d;
    d.loadLines(
        cpLines({"облако=о<блако", "$Пушкин= Пу<шкин", "*кот=ко<т",
                 "______Добавлены в Vocarta_00012______", "================================="}),
        false);
    EXPECT_EQ(d.block(4).count(), 1u);
    EXPECT_EQ(d.block(6).count(), 0u);  // "*кот=ко<т": star only in front, ignored
    ASSERT_EQ(d.block(5).count(), 3u);
    EXPECT_EQ(d.dicItem(), 3);
    // The line of "=" gives a pair whose find text is two spaces.
    EXPECT_EQ(d.findTexts()[2], "  ");
    std::string trailer = cp(" ______Добавлены в Vocarta_00012______ ");
    auto& e = d.block(5).entries();
    EXPECT_NE(std::find(e.begin(), e.end(), trailer), e.end());
}

TEST(Loader, BlocksAreSortedAndPairsKeepFileOrder) {
    vd::Dictionary d;
    d.loadLines(cpLines({"*ться*=ца", "*ёж*=ёж", "*ель*=ель", "*Ежи*=ежи", "*аз*=аз"}), false);
    std::vector<std::string> entries, finds;
    for (auto& e : d.block(6).entries()) entries.push_back(utf8(e));
    for (auto& f : d.findTexts()) finds.push_back(utf8(f));
    EXPECT_EQ(entries,
              (std::vector<std::string>{"аз=аз", "Ежи=ежи", "ель=ель", "ёж=ёж", "ться=ца"}));
    EXPECT_EQ(finds, (std::vector<std::string>{"ться", "ёж", "ель", "Ежи", "аз"}));
}

TEST(Loader, MergeOnAndOff) {
    TempDir dir;
    const std::string a = dir.file("a.dic"), b = dir.file("b.dic"), c = dir.file("c.dic");
    vocarta::testing::writeCp1251Lines(
        a, {"# Словарь программы Vocarta=ве<рсия словаря< 0000A", "# ГЛЮЧНЫЕ СЛОВА",
            " ёлка = ё<лка ", "# СЛОВОСОЧЕТАНИЯ", " облако = о<блако "});
    // B is in the marker format: the own-format flag and the section start afresh, so its
    // first line is not taken as a glitch entry and "$" lines are names.
    vocarta::testing::writeCp1251Lines(b, {"борода=бо<рода", "$Пушкин=Пу<шкин", "!замок=за<мок"});
    vocarta::testing::writeCp1251Lines(c, {"*ться*=ца"});

    vd::Dictionary d;
    d.load(a, false);
    d.load(b, true);
    EXPECT_EQ(utf8(d.version), "0000A");  // B has no header line
    EXPECT_EQ(d.loadedPath, b);
    EXPECT_EQ(d.dicItem(), 5);
    EXPECT_EQ(d.block(2).count(), 2u);
    EXPECT_EQ(d.block(4).count(), 1u);
    ASSERT_EQ(d.block(5).count(), 2u);
    EXPECT_EQ(utf8(d.block(5).at(0)), " борода = бо<рода ");  // sorted together
    EXPECT_EQ(utf8(d.block(5).at(1)), " облако = о<блако ");
    std::vector<std::string> finds;
    for (auto& f : d.findTexts()) finds.push_back(utf8(f));
    EXPECT_EQ(finds,
              (std::vector<std::string>{" ёлка ", " облако ", " борода ", "$Пушкин ", " замок "}));
    // Loading A again with merge: equal entries simply stand twice, next to each other.
    d.load(a, true);
    EXPECT_EQ(d.dicItem(), 7);
    ASSERT_EQ(d.block(5).count(), 3u);
    EXPECT_EQ(d.block(5).at(1), d.block(5).at(2));

    // Without merge only the new file remains; the version stays (C has no header).
    d.load(c, false);
    EXPECT_EQ(d.totalEntries(), 1u);
    EXPECT_EQ(d.dicItem(), 1);
    EXPECT_EQ(utf8(d.version), "0000A");
    EXPECT_EQ(utf8(d.findTexts()[0]), "ться");
}

TEST(Loader, EmptyFileEmptiesWithoutMergeAndKeepsVersion) {
    TempDir dir;
    vocarta::testing::writeFile(dir.file("empty.dic"), "");
    vd::Dictionary d;
    d.loadLines(cpLines({"# Словарь программы Vocarta=ве<рсия словаря< 00012", " кот = ко<т "}),
                false);
    d.load(dir.file("empty.dic"), false);
    EXPECT_EQ(d.totalEntries(), 0u);
    EXPECT_EQ(d.dicItem(), 0);
    EXPECT_TRUE(d.findTexts().empty());
    EXPECT_EQ(utf8(d.version), "00012");
}

TEST(Loader, LineEndsCrLfAndBareLfAndSpacesKept) {
    TempDir dir;
    const std::string text = cp("облако=о<блако\r\nкот=ко<т\n*ться*=ца \r\n$Пушкин=Пу<шкин");
    vocarta::testing::writeFile(dir.file("x.dic"), text);
    vd::Dictionary d;
    d.load(dir.file("x.dic"), false);
    ASSERT_EQ(d.dicItem(), 4);
    EXPECT_EQ(utf8(d.findTexts()[1]), " кот ");
    EXPECT_EQ(utf8(d.replacementTexts()[2]), "ца ");  // trailing space belongs to the rule
    EXPECT_EQ(utf8(d.findTexts()[3]), "$Пушкин ");
}

TEST(Loader, LoneCrEndsARuleAsOldMacFilesHaveIt) {
    TempDir dir;
    vocarta::testing::writeFile(dir.file("mac.dic"), cp("облако=о<блако\rкот=ко<т\rслон=сло<н\r"));
    vd::Dictionary d;
    d.load(dir.file("mac.dic"), false);
    ASSERT_EQ(d.dicItem(), 3);
    EXPECT_EQ(utf8(d.findTexts()[2]), " слон ");
}

TEST(Loader, FileThatCannotBeReadLeavesMemoryUnchanged) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.dic"));
    vd::Dictionary d;
    d.loadLines(cpLines({"# Словарь программы Vocarta=ве<рсия словаря< 00012", " кот = ко<т "}),
                false, "/old.dic");
    const auto before = d.generation();
    for (const std::string& path : {dir.file("missing.dic"), dir.file("folder.dic")}) {
        for (bool merge : {false, true}) {
            try {
                d.load(path, merge);
                ADD_FAILURE() << "no error for " << path;
            } catch (const vocarta::Error& e) {
                std::string msg = e.what();
                EXPECT_NE(msg.find("Словарь не загружен"), std::string::npos) << msg;
                EXPECT_NE(msg.find(path), std::string::npos) << msg;
            }
            EXPECT_EQ(d.totalEntries(), 1u);
            EXPECT_EQ(d.dicItem(), 1);
            EXPECT_EQ(utf8(d.version), "00012");
            EXPECT_EQ(d.loadedPath, "/old.dic");
            EXPECT_EQ(d.generation(), before);
        }
    }
}

TEST(Loader, ListsHoldMoreThan32767Entries) {
    std::vector<std::string> lines;
    for (int k = 0; k < 40000; ++k) lines.push_back("w" + std::to_string(k) + "=x");
    vd::Dictionary d;
    d.loadLines(lines, false);
    EXPECT_EQ(d.block(5).count(), 40000u);
    EXPECT_EQ(d.dicItem(), 40000);
    std::string line = "a w39999 b";
    d.applyDictionary(line);
    EXPECT_EQ(line, "a x b");
}

TEST(Loader, FixtureWithEveryMarker) {
    vd::Dictionary d;
    d.load(vocarta::testing::fixture("dict_markers.dic"), false);
    EXPECT_EQ(d.block(2).count(), 4u);
    EXPECT_EQ(d.block(3).count(), 4u);
    EXPECT_EQ(d.block(4).count(), 4u);
    EXPECT_EQ(d.block(5).count(), 3u);
    EXPECT_EQ(d.block(6).count(), 1u);
    EXPECT_EQ(d.dicItem(), 15);
    EXPECT_EQ(utf8(d.version), " ");
}

TEST(Loader, CorpusMixedDictionary) {
    VOCARTA_REQUIRE_CORPUS("dict-mixed.dic");
    vd::Dictionary d;
    d.load(vocarta::testing::corpusFile("dict-mixed.dic"), false);
    EXPECT_EQ(d.totalEntries(), static_cast<std::size_t>(d.dicItem()));
    EXPECT_GT(d.dicItem(), 1900);
    for (int n = vd::kFirstBlock; n <= vd::kLastBlock; ++n) EXPECT_GT(d.block(n).count(), 0u);
}
