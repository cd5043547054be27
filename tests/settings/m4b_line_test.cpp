// The optional settings line that keeps the choice of an M4B book after the MP3s.
#include <gtest/gtest.h>

#include <algorithm>

#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::settings {
namespace {

using testing::readCp1251Lines;
using testing::TempDir;
using testing::writeCp1251Lines;

TEST(M4bLine, IsWrittenReadBackAndIsOffWhenAbsent) {
    TempDir d;
    for (const bool m4b : {true, false}) {
        SCOPED_TRACE(m4b);
        Settings s = defaultSettings(d.str());
        s.job.buildM4b = m4b;
        saveSettings(d.file("Vocarta.ini"), s);
        const auto lines = readCp1251Lines(d.file("Vocarta.ini"));
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            std::string("Собирать M4B =") + (m4b ? "1" : "0")),
                  lines.end());
        Settings back = defaultSettings(d.str());
        back.job.buildM4b = !m4b;
        EXPECT_TRUE(loadSettings(d.file("Vocarta.ini"), back).empty());
        EXPECT_EQ(back.job.buildM4b, m4b);
    }
    // A file of the 29 lines written before keeps the caller's value (off by default).
    auto lines = readCp1251Lines(d.file("Vocarta.ini"));
    lines.resize(29);
    writeCp1251Lines(d.file("older.ini"), lines);
    Settings older = defaultSettings(d.str());
    std::vector<std::string> warnings;
    EXPECT_TRUE(loadSettings(d.file("older.ini"), older, &warnings).empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(older.job.buildM4b);
}

}  // namespace
}  // namespace vocarta::settings
