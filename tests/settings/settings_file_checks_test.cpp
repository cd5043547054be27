// What the settings load refuses: a file or a line far too long to be settings (refused
// whole, before it is read), and a bad value on one of our own lines after the 26th.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::settings {
namespace {

using testing::readCp1251Lines;
using testing::TempDir;
using testing::writeCp1251Lines;

// Settings away from the defaults in every field the checks below look at.
Settings savedSettings(const TempDir& d) {
    Settings s = defaultSettings(d.str());
    s.job.chunkMinutes = 30;
    s.job.encoderOptions = " -b 64 ";
    s.job.jobs = 3;
    s.job.deleteTxt = false;
    return s;
}

// A file too big, or a line too long, is refused whole: the caller's values stay.
TEST(SettingsFileChecks, OversizedFileOrLineIsRefusedAndNothingApplied) {
    TempDir d;
    saveSettings(d.file("good.ini"), savedSettings(d));
    const auto good = readCp1251Lines(d.file("good.ini"));

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::uint64_t padTo;  // extra bytes appended at the end of the file up to this size
        const char* expected;
    };
    auto withLine = [&](std::size_t index, const std::string& text) {
        auto v = good;
        v[index] = text;
        return v;
    };
    const std::vector<Case> cases = {
        // The 29 good lines, then ballast beyond the size limit.
        {"file over the size limit", good, kMaxSettingsFileBytes + 1, "не больше 1 МБ"},
        {"file far over the limit", good, 64ull * 1024 * 1024, "67108864 байта"},
        {"encoder options line too long",
         withLine(8, "Параметры Lame =" + std::string(kMaxSettingsLineBytes, 'b')), 0,
         "строка 9 длиннее 16384 байт"},
        {"last own line too long", withLine(28, std::string(kMaxSettingsLineBytes + 1, '1')), 0,
         "строка 29 длиннее"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = d.file("big.ini");
        writeCp1251Lines(path, c.lines);
        if (c.padTo) std::filesystem::resize_file(path, c.padTo);  // sparse: no disk used

        Settings s = defaultSettings(d.str());
        const Settings before = s;
        const auto problems = loadSettings(path, s);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("не загружен"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
        EXPECT_EQ(s.job.chunkMinutes, before.job.chunkMinutes);
        EXPECT_EQ(s.job.encoderOptions, before.job.encoderOptions);
        EXPECT_EQ(s.job.jobs, before.job.jobs);
        EXPECT_EQ(s.job.deleteTxt, before.job.deleteTxt);
    }

    // At the limits themselves the file still loads.
    auto lines = good;
    lines[8] = "Параметры Lame =" + std::string(kMaxSettingsLineBytes - 16, ' ');
    writeCp1251Lines(d.file("edge.ini"), lines);
    std::filesystem::resize_file(d.file("edge.ini"), kMaxSettingsFileBytes);
    Settings s = defaultSettings(d.str());
    EXPECT_TRUE(loadSettings(d.file("edge.ini"), s).empty());
    EXPECT_EQ(s.job.chunkMinutes, 30);
}

// The encoder count (line 27) and the normalising check (line 28) with their own key and a
// value the table does not allow are reported as the lines before them are, naming the line
// and the range; the value stays.
TEST(SettingsFileChecks, BadValueOnAnOwnOptionalLineIsAProblem) {
    TempDir d;
    saveSettings(d.file("good.ini"), savedSettings(d));
    const auto good = readCp1251Lines(d.file("good.ini"));
    ASSERT_EQ(good.size(), 33u);

    struct Case {
        std::size_t index;
        const char* line;
        const char* expected;  // empty: loads without a problem
    };
    const std::vector<Case> cases = {
        {26, "Потоков кодировщика =-5",
         "строка 27 («Потоков кодировщика»): значение -5 вне "
         "допустимого диапазона 1–64"},
        {26, "Потоков кодировщика =0", "значение 0 вне допустимого диапазона 1–64"},
        {26, "Потоков кодировщика =999", "значение 999 вне допустимого диапазона 1–64"},
        {26, "Потоков кодировщика =abc",
         "строка 27 («Потоков кодировщика»): «abc» не является числом (допустимо 1–64)"},
        {26, "  Потоков кодировщика  = 65", "значение 65 вне допустимого диапазона 1–64"},
        {27, "Читать числа и сокращения =7", "строка 28 («Читать числа и сокращения»)"},
        {26, "Потоков кодировщика =64", ""},
        {26, "Потоков кодировщика =", ""},  // blank: the caller's value, as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto lines = good;
        lines[c.index] = c.line;
        writeCp1251Lines(d.file("bad.ini"), lines);
        Settings s = defaultSettings(d.str());
        s.job.jobs = 5;
        std::vector<std::string> warnings;
        const auto problems = loadSettings(d.file("bad.ini"), s, &warnings);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(s.job.chunkMinutes, 30);  // the good lines apply
        if (*c.expected == '\0') {
            EXPECT_TRUE(problems.empty()) << problems[0];
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
        EXPECT_EQ(s.job.jobs, c.index == 26 ? 5 : 3);
    }
}

}  // namespace
}  // namespace vocarta::settings
