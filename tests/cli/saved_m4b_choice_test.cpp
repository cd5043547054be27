// --save-settings of convert keeps the M4B choice the command line made: on with --m4b,
// off without it, whatever the settings file read said.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;

namespace {

bool hasLine(const std::string& file, const std::string& line) {
    const auto lines = readCp1251Lines(file);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SavedM4bChoice, TheSavedLineFollowsTheFlag) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Он посмотрел на часы."});
    CliRun r =
        runCli({"convert"}, {"b.txt", "--single-file", "--m4b", "--save-settings", "on.ini"});
    EXPECT_TRUE(hasLine(t.file("on.ini"), "Собирать M4B =1")) << r.err;

    // A run from those settings without --m4b builds no M4B book and saves that.
    r = runCli({"convert"},
               {"b.txt", "--single-file", "--settings", "on.ini", "--save-settings", "off.ini"});
    EXPECT_TRUE(hasLine(t.file("off.ini"), "Собирать M4B =0")) << r.err;
}

}  // namespace
