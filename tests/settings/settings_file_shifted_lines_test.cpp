// A settings file whose lines have shifted (one deleted, doubled or inserted, two swapped)
// is damaged: every value after the fault would reach the wrong control, so nothing of it
// is applied and the problem names the line. Renamed keys and short files load as before.
#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::settings {
namespace {

using testing::readCp1251Lines;
using testing::TempDir;
using testing::writeCp1251Lines;

// A user's saved settings: values that a shift would turn into others (a pause of 500 ms
// becomes 1 ms, "Удалять WAV" switches the shutdown on, "Читать числа" sets one encoder).
Settings savedByUser(const std::string& root) {
    Settings s = defaultSettings(root);
    s.job.workFolder = root + "/рабочая";
    s.job.chunkMinutes = 20;
    s.job.paragraphPause = 500;
    s.job.shutDown = false;
    s.job.deleteWav = true;
    s.job.jobs = 4;
    s.job.normalise = true;
    return s;
}

struct Shift {
    const char* name;
    std::vector<std::string> (*damage)(std::vector<std::string>);
    int firstBadLine;
};

std::vector<std::string> without(std::vector<std::string> l, int line) {
    l.erase(l.begin() + (line - 1));
    return l;
}

TEST(SettingsFileShiftedLines, NothingOfAShiftedFileIsAppliedAndTheLineIsNamed) {
    TempDir d;
    saveSettings(d.file("Vocarta.ini"), savedByUser(d.str()));
    const auto good = readCp1251Lines(d.file("Vocarta.ini"));
    ASSERT_EQ(good.size(), 33u);

    const std::vector<Shift> shifts = {
        {"pause line deleted", [](auto l) { return without(l, 19); }, 19},
        {"first line deleted", [](auto l) { return without(l, 1); }, 1},
        {"chunk size deleted", [](auto l) { return without(l, 12); }, 12},
        {"encoder count deleted", [](auto l) { return without(l, 27); }, 27},
        {"line doubled",
         [](auto l) {
             l.insert(l.begin() + 5, l[4]);
             return l;
         },
         6},
        {"blank inserted",
         [](auto l) {
             l.insert(l.begin() + 9, "");
             return l;
         },
         11},
        {"two lines swapped",
         [](auto l) {
             std::swap(l[22], l[23]);
             return l;
         },
         23},
    };
    for (const auto& shift : shifts) {
        SCOPED_TRACE(shift.name);
        writeCp1251Lines(d.file("bad.ini"), shift.damage(good));
        Settings s = defaultSettings(d.str());
        const Settings before = s;
        std::vector<std::string> warnings;
        const auto problems = loadSettings(d.file("bad.ini"), s, &warnings);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("повреждён, ничего из него не загружено"), std::string::npos)
            << problems[0];
        EXPECT_NE(problems[0].find("в строке " + std::to_string(shift.firstBadLine) + " "),
                  std::string::npos)
            << problems[0];
        EXPECT_TRUE(warnings.empty());
        EXPECT_FALSE(s.job.shutDown);
        EXPECT_EQ(s.job.workFolder, before.job.workFolder);
        EXPECT_EQ(s.job.chunkMinutes, before.job.chunkMinutes);
        EXPECT_EQ(s.job.paragraphPause, before.job.paragraphPause);
        EXPECT_EQ(s.job.jobs, before.job.jobs);
        EXPECT_EQ(s.job.deleteWav, before.job.deleteWav);
        EXPECT_EQ(s.job.voice, before.job.voice);
        EXPECT_EQ(s.job.encoderPath, before.job.encoderPath);

        Settings t = defaultSettings(d.str());
        const SettingsLoad load = readSettings(d.file("bad.ini"), t);
        EXPECT_FALSE(load.applied);
        EXPECT_EQ(load.problems, problems);
    }
}

// The message says which key stands where and which one belongs there.
TEST(SettingsFileShiftedLines, TheMessageNamesTheKeyFoundAndTheKeyExpected) {
    TempDir d;
    saveSettings(d.file("Vocarta.ini"), savedByUser(d.str()));
    writeCp1251Lines(d.file("bad.ini"), without(readCp1251Lines(d.file("Vocarta.ini")), 19));
    Settings s = defaultSettings(d.str());
    const auto problems = loadSettings(d.file("bad.ini"), s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Файл настроек «" + d.file("bad.ini") +
                               "» повреждён, ничего из него не загружено: в строке 19 стоит "
                               "«Обрезать хвосты =» — ключ строки 20, а на этом месте должен "
                               "быть «Пауза в конце абзаца =» (строка пропущена, повторена или "
                               "вставлена лишняя, и значения сдвинулись)");
}

// What is no shift loads as before: the documented 26 lines, keys renamed by hand or
// missing, a file cut short, the optional lines absent, and the user's own file whole.
TEST(SettingsFileShiftedLines, FilesWithoutAShiftLoadAsBefore) {
    TempDir d;
    const Settings saved = savedByUser(d.str());
    saveSettings(d.file("Vocarta.ini"), saved);
    const auto good = readCp1251Lines(d.file("Vocarta.ini"));

    Settings whole = defaultSettings(d.str());
    const SettingsLoad load = readSettings(d.file("Vocarta.ini"), whole);
    EXPECT_TRUE(load.applied);
    EXPECT_TRUE(load.problems.empty());
    EXPECT_EQ(whole.job.paragraphPause, 500);
    EXPECT_EQ(whole.job.jobs, 4);

    auto renamed = std::vector<std::string>(good.begin(), good.begin() + 26);
    renamed[1] = "папка без знака равенства";     // no key: the whole line is the value
    renamed[11] = "Размер =25";                   // a key changed by hand
    renamed[18] = "Пауза в конце абзаца   =300";  // blanks before the "=" are the same key
    renamed[23] = "=1";
    writeCp1251Lines(d.file("renamed.ini"), renamed);
    Settings s = defaultSettings(d.str());
    EXPECT_TRUE(loadSettings(d.file("renamed.ini"), s).empty());
    EXPECT_EQ(s.job.workFolder, "папка без знака равенства");
    EXPECT_EQ(s.job.chunkMinutes, 25);
    EXPECT_EQ(s.job.paragraphPause, 300);
    EXPECT_TRUE(s.job.shutDown);  // the user's own value on its own line

    // Cut short: what is there applies, as it did.
    writeCp1251Lines(d.file("short.ini"),
                     std::vector<std::string>(good.begin(), good.begin() + 13));
    Settings t = defaultSettings(d.str());
    const SettingsLoad cut = readSettings(d.file("short.ini"), t);
    EXPECT_TRUE(cut.applied);
    ASSERT_EQ(cut.problems.size(), 1u);
    EXPECT_EQ(t.job.chunkMinutes, 20);
    EXPECT_EQ(t.job.workFolder, saved.job.workFolder);
}

}  // namespace
}  // namespace vocarta::settings
