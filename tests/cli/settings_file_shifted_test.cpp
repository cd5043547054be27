// convert --settings with a file whose lines have shifted (one deleted) refuses it by the
// same check as the window, naming the line where the shift begins, and prepares nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

TEST(SettingsFileShifted, ConvertRefusesAFileWithALineDeleted) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    CliRun r = runCli({"convert"},
                      {"b.txt", "--single-file", "--jobs", "1", "--save-settings", "good.ini"});
    ASSERT_EQ(r.code, 0) << r.err;
    fs::remove_all(t.path() / "b");
    auto lines = readCp1251Lines(t.file("good.ini"));
    ASSERT_EQ(lines.size(), 33u);
    lines.erase(lines.begin() + 18);  // «Пауза в конце абзаца»: the rest sits one line up
    writeCp1251Lines(t.file("bad.ini"), lines);

    r = runCli({"convert"}, {"b.txt", "--settings", "bad.ini"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("файл настроек «bad.ini» не загружен"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("повреждён, ничего из него не загружено: в строке 19 стоит «Обрезать "
                         "хвосты =» — ключ строки 20"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(t.path() / "b"));
}
