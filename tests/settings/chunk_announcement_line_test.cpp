// The optional settings line that says whether chunks announce themselves ("блок N").
#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::settings {
namespace {

using testing::readCp1251Lines;
using testing::TempDir;
using testing::writeCp1251Lines;

TEST(ChunkAnnouncementLine, IsWrittenReadBackAndDefaultsToOnWhenAbsent) {
    TempDir d;
    // Both values are tried, so the field has to follow the file and cannot pass by keeping a
    // fixed default.
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce);
        Settings s = defaultSettings(d.str());
        s.job.announceChunks = announce;
        saveSettings(d.file("Vocarta.ini"), s);
        const auto lines = readCp1251Lines(d.file("Vocarta.ini"));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSettingsLinesOwn));
        EXPECT_EQ(lines[28], std::string("Объявлять фрагменты =") + (announce ? "1" : "0"));

        Settings back = defaultSettings(d.str());
        back.job.announceChunks = !announce;
        EXPECT_TRUE(loadSettings(d.file("Vocarta.ini"), back).empty());
        EXPECT_EQ(back.job.announceChunks, announce);

        // A file written before the line existed keeps the caller's value.
        std::vector<std::string> older(lines.begin(), lines.begin() + 28);
        // With 28 lines the file ends just before the announcement line, so the default of on
        // survives even in the pass whose full file said 0.
        writeCp1251Lines(d.file("older.ini"), older);
        Settings fromOlder = defaultSettings(d.str());
        std::vector<std::string> warnings;
        EXPECT_TRUE(loadSettings(d.file("older.ini"), fromOlder, &warnings).empty());
        EXPECT_TRUE(warnings.empty());
        EXPECT_TRUE(fromOlder.job.announceChunks);
    }
}

TEST(ChunkAnnouncementLine, BadValueIsAProblemNamingTheLine) {
    TempDir d;
    saveSettings(d.file("good.ini"), defaultSettings(d.str()));
    auto lines = readCp1251Lines(d.file("good.ini"));
    // The key stays correct and just the value is spoilt, which makes this a problem; a foreign
    // key here would not be reported that way.
    lines[28] = "Объявлять фрагменты =да";
    writeCp1251Lines(d.file("bad.ini"), lines);
    Settings s = defaultSettings(d.str());
    const auto problems = loadSettings(d.file("bad.ini"), s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("строка 29 («Объявлять фрагменты»)"), std::string::npos)
        << problems[0];
    EXPECT_TRUE(s.job.announceChunks);
}

}  // namespace
}  // namespace vocarta::settings
