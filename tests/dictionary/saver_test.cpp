// Saving in the own format, the additions log trailer, round trips and refused saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/dictionary.h"
#include "support/test_support.h"
#include "text/error.h"

namespace fs = std::filesystem;
namespace vd = vocarta::dictionary;
using vocarta::testing::cp;
using vocarta::testing::readCp1251Lines;
using vocarta::testing::readFile;
using vocarta::testing::TempDir;
using vocarta::testing::utf8;

namespace {
using Lines = std::vector<std::string>;

// Headings in file order. The index is the block number less two: entries of block 2 are expected
// under the first heading, those of block 5 under the fourth and of block 6 under the fifth.
const Lines kSections = {"# ГЛЮЧНЫЕ СЛОВА", "# СЛОВОСОЧЕТАНИЯ", "# НАЗВАНИЯ И ИМЕНА",
                         "# ИСКЛЮЧЕНИЯ", "# ОБЩИЕ ПРАВИЛА"};

// Builds the lines a saved file should have. Blocks left off the end of the list give bare
// headings, so an empty dictionary makes 1 + 5 = 6 lines. Entries must be passed in file order,
// because nothing is sorted here.
Lines expectedFile(const std::string& version, const std::vector<Lines>& blocks) {
    Lines v{"# Словарь программы Vocarta=ве<рсия словаря< " + version};
    for (std::size_t b = 0; b < 5; ++b) {
        v.push_back(kSections[b]);
        if (b < blocks.size()) v.insert(v.end(), blocks[b].begin(), blocks[b].end());
    }
    return v;
}

// Sorted because directory iteration has no fixed order. Folders are listed along with files, so a
// leftover of either kind breaks a comparison.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(Saver, WritesOwnFormatAndAppendsLogTrailer) {
    TempDir dir;
    vocarta::testing::writeCp1251Lines(dir.file("new.dic"), {"облако=о<блако"});
    vd::Dictionary d;
    d.version = cp("00012");
    // The block keeps these as а, б, в and the save writes them from last to first, hence в, б, а
    // in the expected file.
    for (const char* e : {"б=1", "а=2", "в=3"}) d.block(6).insertSorted(cp(e));
    d.block(2).insertSorted(cp(" замок = за<мок "));
    d.block(5).insertSorted(cp(" облако = о<блако "));
    d.block(5).insertSorted(cp(" кот = ко<т "));
    d.block(5).insertSorted(cp(" дом = до<м "));
    // Sorted, the block holds дом, кот, облако, so position 1, counted from zero, is кот.
    d.block(5).replaceAt(1, "");  // an emptied entry is left out
    const auto before = d.generation();

    const std::string path = d.save(dir.str());
    EXPECT_EQ(path, dir.file("Vocarta_00012.dic"));
    EXPECT_EQ(readCp1251Lines(path), expectedFile("00012", {{" замок = за<мок "},
                                                            {},
                                                            {},
                                                            {" облако = о<блако ", " дом = до<м "},
                                                            {"в=3", "б=1", "а=2"}}));
    EXPECT_TRUE(readFile(path).ends_with(cp("а=2\r\n")));
    EXPECT_EQ(
        readCp1251Lines(dir.file("new.dic")),
        (Lines{"облако=о<блако", "______Добавлены в Vocarta_00012______", std::string(33, '=')}));
    EXPECT_EQ(d.generation(), before);  // saving changes nothing in memory
    EXPECT_EQ(listing(dir.str()), (std::vector<std::string>{"Vocarta_00012.dic", "new.dic"}));

    // Saving twice under the same version overwrites the file and logs again.
    d.block(6).clear();
    d.save(dir.str());
    // The header, five headings and the three entries left in blocks 2 and 5 make 9. The log grows
    // from 3 lines to 5, as the second save adds two more.
    EXPECT_EQ(readCp1251Lines(path).size(), 9u);
    EXPECT_EQ(readCp1251Lines(dir.file("new.dic")).size(), 5u);
}

TEST(Saver, InitialVersionOfOneSpace) {
    TempDir dir;
    vd::Dictionary d;
    const std::string path = d.save(dir.str());
    EXPECT_EQ(path, dir.file("Vocarta_ .dic"));
    const Lines lines = readCp1251Lines(path);
    EXPECT_EQ(lines, expectedFile(" ", {}));
    EXPECT_TRUE(lines[0].ends_with("<  "));
    vd::Dictionary back;
    back.load(path, false);
    // The version read back is the last five characters of the header line: a five-digit one
    // returns whole, while the single space brings "ря<" and the header's own space along.
    EXPECT_EQ(utf8(back.version), "ря<  ");
    EXPECT_EQ(back.totalEntries(), 0u);
}

TEST(Saver, RoundTripIsIdentical) {
    TempDir dir;
    vd::Dictionary d;
    d.load(vocarta::testing::fixture("dict_markers.dic"), false);
    // Set after the load, because loading can replace the version with one from the file.
    d.version = cp("00007");
    const std::string first = readFile(d.save(dir.str()));

    vd::Dictionary back;
    back.load(dir.file("Vocarta_00007.dic"), false);
    for (int n = vd::kFirstBlock; n <= vd::kLastBlock; ++n)
        EXPECT_EQ(back.block(n).entries(), d.block(n).entries()) << "block " << n;
    EXPECT_EQ(back.dicItem(), d.dicItem());
    EXPECT_EQ(utf8(back.version), "00007");
    // The pairs now stand in block order, each block from its last entry to its first.
    const std::string& lastGlitch = d.block(2).entries().back();
    EXPECT_EQ(back.findTexts().front(), lastGlitch.substr(0, lastGlitch.find('=')));
    // This save overwrites the file that `first` came from, so its bytes had to be read before.
    EXPECT_EQ(readFile(back.save(dir.str())), first);
}

TEST(Saver, EntriesTheEditorReshapedComeBackByTheirShape) {
    TempDir dir;
    vd::Dictionary d;
    d.block(3).insertSorted(cp("кот=ко<т"));                      // one word, no spaces
    d.block(4).insertSorted(cp("$Лев Толстой = Лев Толсто<й "));  // a space in a name
    d.block(6).insertSorted(cp(" ться=ца"));                      // rule with a leading space
    d.block(5).insertSorted(cp("# заметка= x"));                  // a comment shape
    d.block(2).insertSorted(cp("что угодно"));                    // glitches come back as they are
    // The save finishes before the load starts, and loading with false replaces what d held. The
    // name with a space moves from block 4 to 3, the rule with a leading space from 6 to 5, the
    // bare word from 3 to 6, and the # line is dropped.
    d.load(d.save(dir.str()), false);
    EXPECT_EQ(d.block(2).entries(), Lines{cp("что угодно")});
    EXPECT_EQ(d.block(3).entries(), Lines{cp("$Лев Толстой = Лев Толсто<й ")});
    EXPECT_EQ(d.block(4).count(), 0u);
    EXPECT_EQ(d.block(5).entries(), Lines{cp(" ться=ца")});
    EXPECT_EQ(d.block(6).entries(), Lines{cp("кот=ко<т")});
    EXPECT_EQ(d.dicItem(), 3);
}

TEST(Saver, MergedDictionariesSaveAsOneSortedFile) {
    TempDir dir;
    vocarta::testing::writeCp1251Lines(dir.file("a.dic"), {"облако=о<блако", "кот=ко<т"});
    vocarta::testing::writeCp1251Lines(dir.file("b.dic"), {"борода=бо<рода", "кот=ко<т"});
    vd::Dictionary d;
    d.load(dir.file("a.dic"), false);
    // With true the entries are added to those already loaded. Equal entries are not merged, so
    // кот is expected twice.
    d.load(dir.file("b.dic"), true);
    d.version = cp("00002");
    EXPECT_EQ(readCp1251Lines(d.save(dir.str())),
              expectedFile("00002", {{},
                                     {},
                                     {},
                                     {" облако = о<блако ", " кот = ко<т ", " кот = ко<т ",
                                      " борода = бо<рода "}}));
}

TEST(Saver, RefusedSavesWriteNothing) {
    TempDir dir;
    vd::Dictionary d;
    d.block(5).insertSorted(cp(" кот = ко<т "));
    // The escape \000 takes three octal digits, so the bytes are 0, NUL, 1. The explicit length
    // keeps the string from ending at the NUL.
    const std::string nul("0\0001", 3);
    // The version becomes part of the file name and of the header line, so path separators, a NUL
    // and line breaks must all be refused.
    for (const std::string& version :
         {std::string("a/b"), std::string("../x"), nul, std::string("a\nb"), std::string("a\r")}) {
        d.version = version;
        try {
            d.save(dir.str());
            ADD_FAILURE() << "saved under a bad version";
        } catch (const vocarta::Error& e) {
            EXPECT_NE(std::string(e.what()).find("Словарь не сохранён"), std::string::npos);
        }
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    // A folder that is not there, and a "folder" that is a file.
    d.version = cp("00001");
    vocarta::testing::writeFile(dir.file("plain"), "x");
    // The save does not create a missing folder: "plain" stays the sole entry.
    for (const std::string& folder : {dir.file("missing"), dir.file("plain")}) {
        EXPECT_THROW(d.save(folder), vocarta::Error);
        EXPECT_EQ(listing(dir.str()), std::vector<std::string>{"plain"});
    }
    // An additions log that cannot be appended to (here a folder of that name): the
    // dictionary file is not put in place either.
    fs::create_directory(dir.file("new.dic"));
    EXPECT_THROW(d.save(dir.str()), vocarta::Error);
    EXPECT_EQ(listing(dir.str()), (std::vector<std::string>{"new.dic", "plain"}));
}
