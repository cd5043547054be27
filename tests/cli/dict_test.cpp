// "vocarta-cli dict show" and "dict save", run in-process.
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/test_support.h"

using vocarta::testing::TempDir;

using vocarta::testing::CliRun;
using vocarta::testing::runCli;

namespace {
// Only "dict" is fixed here: the action is left to the caller, so a missing or unknown action can
// be tested too.
CliRun dict(const std::vector<std::string>& args) {
    return runCli({"dict"}, args);
}
}  // namespace

// Working pairs and entries are counted separately: the blocks add up to 4 + 4 + 4 + 3 + 1 = 16
// entries, while 15 pairs are in use. A file without a version line is reported as such and is no
// error.
TEST(CliDict, ShowPrintsVersionPairsAndBlockCounts) {
    CliRun r = dict({"show", vocarta::testing::fixture("dict_markers.dic")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Версия словаря: не указана\n"
              "Рабочих пар: 15\n"
              "Блок 2 (Глюки): 4\n"
              "Блок 3 (Словосочетания): 4\n"
              "Блок 4 (Имена и названия): 4\n"
              "Блок 5 (Основной словарь): 3\n"
              "Блок 6 (Общие правила): 1\n"
              "Всего записей: 16\n");
}

// The merged files hold three entries but two pairs: "кот" has no replacement, so it is listed in
// its block and left out of the pairs.
TEST(CliDict, ShowMergesFilesAndListsPairsAndBlocks) {
    TempDir dir;
    vocarta::testing::writeCp1251Lines(dir.file("a.dic"),
                                       {"# Словарь программы Vocarta=ве<рсия словаря< 00012",
                                        "# СЛОВОСОЧЕТАНИЯ", " облако = о<блако "});
    vocarta::testing::writeCp1251Lines(dir.file("b.dic"), {"борода=бо<рода", "кот"});
    CliRun r = dict({"show", dir.file("a.dic"), dir.file("b.dic"), "--pairs", "--blocks"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Версия словаря: «00012»\nРабочих пар: 2\n"), std::string::npos) << r.out;
    // Pairs come in reading order, the first file's "облако" before the second file's "борода".
    EXPECT_NE(r.out.find("Рабочие пары (искомое → замена):\n« облако » → « о<блако »\n"
                         "« борода » → « бо<рода »\n"),
              std::string::npos)
        << r.out;
    // Blocks are sorted by the alphabet instead. "облако" also moves: it stood under the heading
    // for word combinations, but as a single word it lands in the main block. The "# Блок 6" at
    // the end proves that nothing else follows in block 5.
    EXPECT_NE(
        r.out.find("# Блок 5 (Основной словарь)\n борода = бо<рода \n кот \n облако = о<блако \n"
                   "# Блок 6"),
        std::string::npos)
        << r.out;
}

// Without --dir the target is the folder of the first file named. The standard output is the path
// of the saved file and nothing more, so a script can take it as it is.
TEST(CliDict, SaveWritesIntoTheFolderOfTheFirstFileOrDir) {
    TempDir dir, other;
    vocarta::testing::writeCp1251Lines(dir.file("a.dic"), {"облако=о<блако"});
    vocarta::testing::writeCp1251Lines(dir.file("b.dic"), {"*ться*=ца"});
    CliRun r = dict({"save", dir.file("a.dic"), dir.file("b.dic"), "--version", "00003"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("Vocarta_00003.dic") + "\n");
    // All five block headings are written, even for blocks without entries, and the general rule
    // loses the asterisks that marked it in the source.
    EXPECT_EQ(vocarta::testing::readCp1251Lines(dir.file("Vocarta_00003.dic")),
              (std::vector<std::string>{"# Словарь программы Vocarta=ве<рсия словаря< 00003",
                                        "# ГЛЮЧНЫЕ СЛОВА", "# СЛОВОСОЧЕТАНИЯ", "# НАЗВАНИЯ И ИМЕНА",
                                        "# ИСКЛЮЧЕНИЯ", " облако = о<блако ", "# ОБЩИЕ ПРАВИЛА",
                                        "ться=ца"}));
    // Saving also leaves new.dic with two lines in the same folder.
    EXPECT_EQ(vocarta::testing::readCp1251Lines(dir.file("new.dic")).size(), 2u);

    // The version is a text, not a number: Cyrillic letters are accepted and go into the file
    // name. --dir now overrides the folder of the source.
    r = dict({"save", dir.file("a.dic"), "--version", "верс1", "--dir", other.str()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, other.file("Vocarta_верс1.dic") + "\n");
}

// The entry carries an escape sequence that clears a terminal's screen. Both listings are switched
// on, so the escape byte is looked for in the pairs and in the blocks; it must come out as a
// question mark with the harmless rest kept readable.
TEST(CliDict, ControlCharactersOfEntriesDoNotReachTheTerminal) {
    TempDir dir;
    vocarta::testing::writeCp1251Lines(dir.file("a.dic"), {"кот\x1b[2J=ко<т"});
    CliRun r = dict({"show", dir.file("a.dic"), "--pairs", "--blocks"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("кот?[2J"), std::string::npos) << r.out;
}

// Code 2 stands for a wrong command line, code 1 for a command that was understood but failed on
// its files or its version. The version "a/b" would act as a path inside the file name, and "ω"
// has no place in Windows-1251, the encoding in which the dictionaries are written.
TEST(CliDict, ErrorsAndUsage) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "укажите действие"},
        {{"list"}, 2, "неизвестное действие «list»"},
        {{"show"}, 2, "хотя бы один файл"},
        {{"show", "x.dic", "--bogus"}, 2, "неизвестный параметр --bogus"},
        {{"save", "x.dic"}, 2, "--version"},
        {{"show", dir.file("missing.dic")}, 1, "Словарь не загружен"},
        {{"save", vocarta::testing::fixture("dict_markers.dic"), "--version", "a/b", "--dir",
          dir.str()},
         1,
         "Словарь не сохранён"},
        {{"save", vocarta::testing::fixture("dict_markers.dic"), "--version", "ω", "--dir",
          dir.str()},
         1,
         "версия словаря"},
    };
    for (const auto& c : cases) {
        CliRun r = dict(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // The failing saves were pointed at this folder, so its emptiness shows that they left no
    // partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    CliRun help = dict({"--help"});
    // Asking for help is a success, and its text goes to standard output, unlike the usage errors
    // above.
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("dict save ФАЙЛ... --version V [--dir ПАПКА]"), std::string::npos);
}
