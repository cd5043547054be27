// --save-settings and --settings of convert: what one run saves, the next one reads the book
// with, the dictionary included.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

TEST(SettingsOption, SavedSettingsKeepTheDictionary) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    fs::create_directories(t.path() / "словари");
    writeCp1251Lines(t.file("словари/extra.dic"), {"посмотрел=посмотре<л"});
    CliRun r = runCli({"convert"}, {"b.txt", "--single-file", "--dict", "словари/extra.dic",
                                    "--save-settings", "my.ini"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = readCp1251Lines(t.file("my.ini"));
    ASSERT_GE(lines.size(), 26u);
    EXPECT_EQ(lines[3], "Каталог словаря =" + t.file("словари"));
    EXPECT_EQ(lines[4], "Словарь =extra.dic");

    // A later run from these settings alone prepares with the dictionary.
    fs::remove_all(t.path() / "b");
    r = runCli({"convert"}, {"b.txt", "--settings", "my.ini"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto chunk = readCp1251Lines(t.file("b/0001.txt"));
    ASSERT_FALSE(chunk.empty());
    EXPECT_NE(chunk[0].find("посмотре<л"), std::string::npos) << chunk[0];

    // Two dictionaries: the file has room for one, and the run says which it kept.
    writeCp1251Lines(t.file("two.dic"), {"часы=часы<"});
    fs::remove_all(t.path() / "b");
    r = runCli({"convert"}, {"b.txt", "--single-file", "--dict", "two.dic", "--dict",
                             "словари/extra.dic", "--save-settings", "two.ini"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("только первый словарь, «two.dic»"), std::string::npos) << r.err;
    EXPECT_EQ(readCp1251Lines(t.file("two.ini"))[4], "Словарь =two.dic");
}
