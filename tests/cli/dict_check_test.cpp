// "vocarta-cli dict check", run in-process.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/cli_run.h"
#include "support/test_support.h"

using vocarta::testing::readCp1251Lines;
using vocarta::testing::TempDir;
using vocarta::testing::writeCp1251Lines;

using vocarta::testing::CliRun;
using vocarta::testing::runCli;

namespace {
// Keeps the command words apart from the arguments, so a test passes just files and options and
// gets back the exit code, stdout and stderr.
CliRun check(const std::vector<std::string>& args) {
    return runCli({"dict", "check"}, args);
}

// Marker format: main-block words, one word combination, one general rule; a repeat, a
// conflicting pair (two stresses for "замок") and overlaps.
void writeSample(const std::string& path, const std::string& extra = {}) {
    // Seven lines that come down to six entries: the second "кот" goes, while both stresses of
    // "замок" stay. By block that leaves one combination, four words and one general rule, the
    // line with asterisks.
    std::vector<std::string> lines{
        "кот=ко<т",       "кот=ко<т",  "замок=за<мок", "замок=замо<к", "добрый день=добрый де<нь",
        "добрый=до<брый", "*рый*=ры<й"};
    if (!extra.empty()) lines.push_back(extra);
    writeCp1251Lines(path, lines);
}
}  // namespace

// Compares stdout as a whole, so the wording and the order of the lines both count. The three
// overlaps come from "добрый день", which holds "добрый" and "рый", and from "добрый", which holds
// "рый". Whole-word entries are printed with spaces around each side, the general rule without
// them.
TEST(CliDictCheck, PrintsRepeatsConflictOverlapsAndCounts) {
    TempDir dir;
    writeSample(dir.file("a.dic"));
    CliRun r = check({dir.file("a.dic")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Удалено 1 повтор\n"
              "Осталось записей: 6 (было 7)\n"
              "Разночтение: блок 5 (Основной словарь): « замок = за<мок » и « замок = замо<к »\n"
              "Наложение: блок 3 (Словосочетания) « добрый день = добрый де<нь » перекрывается "
              "записью: блок 5 (Основной словарь) « добрый = до<брый »\n"
              "Наложение: блок 3 (Словосочетания) « добрый день = добрый де<нь » перекрывается "
              "записью: блок 6 (Общие правила) «рый=ры<й»\n"
              "Наложение: блок 5 (Основной словарь) « добрый = до<брый » перекрывается записью: "
              "блок 6 (Общие правила) «рый=ры<й»\n"
              "Наложений: 3\n"
              "Записей, блок 2 (Глюки): 0\n"
              "Записей, блок 3 (Словосочетания): 1\n"
              "Записей, блок 4 (Имена и названия): 0\n"
              "Записей, блок 5 (Основной словарь): 4\n"
              "Записей, блок 6 (Общие правила): 1\n");
}

// The two files have nine lines with "кот" on three of them, so two repeats go and the message
// takes the form "повтора". The output folder is separate from the inputs.
TEST(CliDictCheck, MergesFilesAndSavesTheCleanedDictionary) {
    TempDir dir, out;
    writeSample(dir.file("a.dic"));
    writeCp1251Lines(dir.file("b.dic"), {"кот=ко<т", "облако=о<блако"});
    CliRun r = check(
        {dir.file("a.dic"), dir.file("b.dic"), "--save", "--version", "00013", "--dir", out.str()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Удалено 2 повтора\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Словарь сохранён: " + out.file("Vocarta_00013.dic")), std::string::npos)
        << r.out;
    auto saved = readCp1251Lines(out.file("Vocarta_00013.dic"));
    ASSERT_FALSE(saved.empty());
    // The version given as 00013 has to turn up, zeros kept, both in the file name and in this
    // first line.
    EXPECT_EQ(saved[0], "# Словарь программы Vocarta=ве<рсия словаря< 00013");
    // A count of exactly one shows that the repeats were merged across both files, not just within
    // the first.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), " кот = ко<т "), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), " облако = о<блако "), 1);
}

TEST(CliDictCheck, UsageAndFileErrors) {
    TempDir dir;
    writeSample(dir.file("a.dic"));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Wrong usage gives code 2, including --save and --version given without each other; a
    // dictionary file that does not exist gives 1.
    const Case cases[] = {
        {{}, 2, "укажите хотя бы один файл словаря"},
        {{dir.file("a.dic"), "--save"}, 2, "--version"},
        {{dir.file("a.dic"), "--version", "00001"}, 2, "только вместе с --save"},
        {{dir.file("a.dic"), "--loud"}, 2, "неизвестный параметр --loud"},
        {{dir.file("нет.dic")}, 1, "нет.dic"},
    };
    for (const auto& c : cases) {
        CliRun r = check(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused run speaks on stderr alone, so a script reading stdout never gets half a
        // report.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}
