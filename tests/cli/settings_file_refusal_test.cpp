// convert --settings with a file it must refuse: far too big, a line far too long, or a bad
// encoder count. Each is an error naming what is wrong, and no book is prepared.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_file.h"
#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

TEST(SettingsFileRefusal, ConvertRefusesTheFileAndPreparesNothing) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    CliRun r = runCli({"convert"}, {"b.txt", "--single-file", "--save-settings", "good.ini"});
    ASSERT_EQ(r.code, 0) << r.err;
    fs::remove_all(t.path() / "b");
    const auto good = readCp1251Lines(t.file("good.ini"));
    ASSERT_EQ(good.size(), 33u);

    struct Case {
        const char* what;
        std::size_t index;  // the line replaced
        std::string line;
        std::uint64_t size;  // the file made this long (sparse), 0: as written
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"file of 100 MB", 0, good[0], 100ull * 1024 * 1024, {"не загружен", "не больше 1 МБ"}},
        {"encoder options line of 100 KB",
         8,
         "Параметры Lame =" + std::string(100 * 1024, 'x'),
         0,
         {"строка 9 длиннее"}},
        {"encoder count out of range",
         26,
         "Потоков кодировщика =-5",
         0,
         {"строка 27", "вне допустимого диапазона 1–64"}},
        {"encoder count not a number",
         26,
         "Потоков кодировщика =abc",
         0,
         {"строка 27", "не является числом (допустимо 1–64)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = good;
        lines[c.index] = c.line;
        writeCp1251Lines(t.file("bad.ini"), lines);
        if (c.size) fs::resize_file(t.file("bad.ini"), c.size);
        r = runCli({"convert"}, {"b.txt", "--settings", "bad.ini"});
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("файл настроек «bad.ini» не загружен"), std::string::npos) << r.err;
        for (const char* e : c.expected) EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(t.path() / "b"));
    }
}
