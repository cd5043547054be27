/*
 * Saves settings to temporary files, edits the lines by hand where needed, loads them again and
 * compares the fields, the messages or the raw bytes. A line's position decides which field it
 * fills, so the tests index lines from zero while the messages count them from one. The first 26
 * lines are required and the later ones optional. A load writes into a Settings the caller has
 * already filled, and what the file does not supply keeps the caller's value; many checks
 * therefore depend on what that object held before the load.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "library/picker.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::settings {
namespace {

using testing::readCp1251Lines;
using testing::readFile;
using testing::TempDir;
using testing::writeCp1251Lines;

// Every field set away from its default, including the awkward texts.
Settings unusual(const std::string& root) {
    Settings s;
    s.workDrive = "/";
    s.job.workFolder = root + "/рабочая папка";
    s.dictionaryDrive = "/media/словари";
    // The "=" inside the folder name shows that a value is split off at the first "=" of its line
    // and may hold more of them.
    s.dictionaryFolder = root + "/a=b/словари";
    s.dictionaryFile = "мой словарь.dic";
    s.encoderDrive = "/usr";
    // The path is saved as two lines, folder "/usr/local/bin" and file "lame 3.100"; the blank in
    // the file name has to survive.
    s.job.encoderPath = "/usr/local/bin/lame 3.100";
    // Leading, trailing and double blanks belong to the value, so neither save nor load may trim
    // this text.
    s.job.encoderOptions = "  -b64 -m s --scale 2  ";
    s.libraryDrive = "/home";
    s.libraryFolder = root + "/книги";
    s.job.chunkMinutes = 30;
    s.job.narrationSpeed = 135;
    s.job.speechSpeed = 190;
    s.job.authorSpeed = 175;
    s.job.narrationPitch = 70;
    s.job.speechPitch = 190;
    s.job.authorPitch = 110;
    s.job.paragraphPause = 0;
    s.job.trimTails = false;
    s.job.textOnly = true;
    s.job.voice = 3;
    s.job.minimise = true;
    s.job.shutDown = true;
    s.job.deleteWav = false;
    s.job.deleteTxt = false;
    s.job.jobs = 7;
    s.job.normalise = false;
    s.job.announceChunks = false;
    return s;
}

// Compares field by field so that a failure names the field. The encoder's folder and file are
// left to the caller: unusual() sets just the joined encoderPath, while a load fills in the two
// parts as well.
void expectSame(const Settings& a, const Settings& b) {
    EXPECT_EQ(a.workDrive, b.workDrive);
    EXPECT_EQ(a.job.workFolder, b.job.workFolder);
    EXPECT_EQ(a.dictionaryDrive, b.dictionaryDrive);
    EXPECT_EQ(a.dictionaryFolder, b.dictionaryFolder);
    EXPECT_EQ(a.dictionaryFile, b.dictionaryFile);
    EXPECT_EQ(a.encoderDrive, b.encoderDrive);
    EXPECT_EQ(a.job.encoderPath, b.job.encoderPath);
    EXPECT_EQ(a.job.encoderOptions, b.job.encoderOptions);
    EXPECT_EQ(a.libraryDrive, b.libraryDrive);
    EXPECT_EQ(a.libraryFolder, b.libraryFolder);
    EXPECT_EQ(a.job.chunkMinutes, b.job.chunkMinutes);
    EXPECT_EQ(a.job.narrationSpeed, b.job.narrationSpeed);
    EXPECT_EQ(a.job.speechSpeed, b.job.speechSpeed);
    EXPECT_EQ(a.job.authorSpeed, b.job.authorSpeed);
    EXPECT_EQ(a.job.narrationPitch, b.job.narrationPitch);
    EXPECT_EQ(a.job.speechPitch, b.job.speechPitch);
    EXPECT_EQ(a.job.authorPitch, b.job.authorPitch);
    EXPECT_EQ(a.job.paragraphPause, b.job.paragraphPause);
    EXPECT_EQ(a.job.trimTails, b.job.trimTails);
    EXPECT_EQ(a.job.textOnly, b.job.textOnly);
    EXPECT_EQ(a.job.voice, b.job.voice);
    EXPECT_EQ(a.job.minimise, b.job.minimise);
    EXPECT_EQ(a.job.shutDown, b.job.shutDown);
    EXPECT_EQ(a.job.deleteWav, b.job.deleteWav);
    EXPECT_EQ(a.job.deleteTxt, b.job.deleteTxt);
    EXPECT_EQ(a.job.jobs, b.job.jobs);
    EXPECT_EQ(a.job.normalise, b.job.normalise);
}

TEST(SettingsFile, RoundTripRestoresEveryKey) {
    TempDir d;
    Settings saved = unusual(d.str());
    saveSettings(d.file("Vocarta.ini"), saved);

    // The target starts from the defaults, which differ from the saved values, so a key that is
    // not read back shows up as a mismatch.
    Settings loaded = defaultSettings(d.str());
    EXPECT_TRUE(loadSettings(d.file("Vocarta.ini"), loaded).empty());
    expectSame(saved, loaded);
    // The load keeps the encoder both joined, as compared above, and split at the last "/";
    // dictionaryPath() joins the dictionary's folder and file in the same way.
    EXPECT_EQ(loaded.encoderFolder, "/usr/local/bin");
    EXPECT_EQ(loaded.encoderFile, "lame 3.100");
    EXPECT_EQ(loaded.dictionaryPath(), d.str() + "/a=b/словари/мой словарь.dic");
}

TEST(SettingsFile, WritesTheKeysInOrderInCp1251WithCrLf) {
    TempDir d;
    // A fixed root instead of the temporary folder lets the expected paths be written out as
    // literals. Nothing is created under it; it is just text in the file.
    Settings s = unusual("/k");
    saveSettings(d.file("Vocarta.ini"), s);
    const std::vector<std::string> expected = {
        "Рабочий дисковод =/",
        "Рабочий каталог =/k/рабочая папка",
        "Дисковод словаря =/media/словари",
        "Каталог словаря =/k/a=b/словари",
        "Словарь =мой словарь.dic",
        "Дисковод Lame =/usr",
        "Каталог Lame =/usr/local/bin",
        "Lame.exe =lame 3.100",
        "Параметры Lame =  -b64 -m s --scale 2  ",
        "Дисковод библиотеки =/home",
        "Каталог библиотеки =/k/книги",
        "Размер кусочков =30",
        "Скорость речи повествования =135",
        "Скорость речи персонажа =190",
        "Скорость речи от автора =175",
        "Высота речи повествования =70",
        "Высота речи персонажа =190",
        "Высота речи от автора =110",
        "Пауза в конце абзаца =0",
        "Обрезать хвосты =0",
        "Единым файлом =1",
        "Номер голоса =3",
        "Сворачивать при работе =1",
        "Выключать =1",
        "Удалять WAV =0",
        "Удалять TXT =0",
        "Потоков кодировщика =7",
        "Читать числа и сокращения =0",
        "Объявлять фрагменты =0",
        "Собирать M4B =0",
    };
    EXPECT_EQ(readCp1251Lines(d.file("Vocarta.ini")), expected);
    // The raw bytes are needed for the encoding and the line ends, which a list of lines does not
    // show.
    std::string bytes = readFile(d.file("Vocarta.ini"));
    // In cp1251 each character is one byte: 16 for the two words with their blank, 2 for " =", 1
    // for "/" and 2 for CR LF make 21. UTF-8 would need two bytes for a Cyrillic letter, so the
    // same cut would fall earlier in the text.
    EXPECT_EQ(bytes.substr(0, 21), testing::cp("Рабочий дисковод =/\r\n"));
    // The last line is terminated too, not just separated from the one before.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

// The job defaults are compared with a fresh JobParameters instead of literals, so changing a
// default there needs no edit here. The folder passed in becomes both the work folder and the
// library folder.
TEST(SettingsFile, DefaultsAreTheJobParameterDefaults) {
    Settings s = defaultSettings("/tmp");
    conversion::JobParameters j;
    EXPECT_EQ(s.job.workFolder, "/tmp");
    EXPECT_EQ(s.libraryFolder, "/tmp");
    // The drive depends on the machine's mounts, so the test asks just that there is one.
    EXPECT_FALSE(s.workDrive.empty());
    EXPECT_EQ(s.job.encoderOptions, j.encoderOptions);
    EXPECT_EQ(s.job.encoderPath, "");
    EXPECT_EQ(s.job.chunkMinutes, j.chunkMinutes);
    EXPECT_EQ(s.job.narrationSpeed, j.narrationSpeed);
    EXPECT_EQ(s.job.speechSpeed, j.speechSpeed);
    EXPECT_EQ(s.job.authorSpeed, j.authorSpeed);
    EXPECT_EQ(s.job.narrationPitch, j.narrationPitch);
    EXPECT_EQ(s.job.speechPitch, j.speechPitch);
    EXPECT_EQ(s.job.authorPitch, j.authorPitch);
    EXPECT_EQ(s.job.paragraphPause, j.paragraphPause);
    EXPECT_EQ(s.job.trimTails, j.trimTails);
    EXPECT_EQ(s.job.textOnly, j.textOnly);
    EXPECT_EQ(s.job.minimise, j.minimise);
    EXPECT_EQ(s.job.shutDown, j.shutDown);
    EXPECT_EQ(s.job.deleteWav, j.deleteWav);
    EXPECT_EQ(s.job.deleteTxt, j.deleteTxt);
    EXPECT_EQ(s.job.voice, j.voice);
    EXPECT_EQ(s.job.jobs, j.jobs);
}

// The file is read by position and the first "="; a 26-line file keeps the jobs value.
TEST(SettingsFile, ReadsByPositionAndFirstEquals) {
    TempDir d;
    std::vector<std::string> lines;
    // The filler gives each of the 26 required lines an unknown key and an empty value; the
    // assignments below then replace the ones where a value matters.
    for (int i = 1; i <= 26; ++i) lines.push_back("x =");
    lines[1] = "ключ переименован без знака равенства";  // whole line is the value
    lines[8] = "что угодно = -b32 = x ";                 // value after the first "="
    lines[11] = "Размер кусочков =5";
    lines[12] = "Скорость =140";
    lines[13] = "Скорость =145";
    lines[14] = "Скорость =150";
    // An empty key is accepted as well: what follows the "=" is still the value for this position.
    lines[15] = "=80";
    lines[16] = "=90";
    lines[17] = "=100";
    lines[18] = "=200";
    lines[19] = "=0";
    lines[20] = "=1";
    lines[21] = "=";
    for (int i = 22; i < 26; ++i) lines[i] = "=1";
    writeCp1251Lines(d.file("a.ini"), lines);

    Settings s = defaultSettings(d.str());
    s.job.jobs = 5;
    EXPECT_TRUE(loadSettings(d.file("a.ini"), s).empty());
    EXPECT_EQ(s.job.workFolder, "ключ переименован без знака равенства");
    EXPECT_EQ(s.job.encoderOptions, " -b32 = x ");
    EXPECT_EQ(s.job.chunkMinutes, 5);
    EXPECT_EQ(s.job.authorSpeed, 150);
    EXPECT_EQ(s.job.paragraphPause, 200);
    EXPECT_FALSE(s.job.trimTails);
    EXPECT_TRUE(s.job.textOnly);
    EXPECT_EQ(s.job.voice, std::nullopt);  // saved when no engine was listed
    EXPECT_TRUE(s.job.deleteTxt);
    EXPECT_EQ(s.job.jobs, 5);
    EXPECT_EQ(s.job.encoderPath, "");  // line 8 names no file
}

// Files written before the last lines existed load as before; those values stay.
TEST(SettingsFile, FilesWithoutTheLastLinesLoadWithoutProblems) {
    TempDir d;
    Settings saved = unusual(d.str());
    saveSettings(d.file("Vocarta.ini"), saved);
    auto lines = readCp1251Lines(d.file("Vocarta.ini"));
    for (std::size_t n : {26u, 27u}) {
        SCOPED_TRACE(n);
        writeCp1251Lines(d.file("old.ini"),
                         std::vector<std::string>(lines.begin(), lines.begin() + n));
        Settings s = defaultSettings(d.str());
        EXPECT_TRUE(loadSettings(d.file("old.ini"), s).empty());
        EXPECT_EQ(s.job.deleteTxt, saved.job.deleteTxt);
        // With 27 lines the saved 7 is applied; with 26 the default stays.
        EXPECT_EQ(s.job.jobs, n == 27 ? saved.job.jobs : defaultSettings(d.str()).job.jobs);
        EXPECT_TRUE(s.job.normalise);
    }
}

// Bad lines are reported by line; good lines still apply; the rest keep their values.
TEST(SettingsFile, ReportsBadLinesAndAppliesTheGoodOnes) {
    TempDir d;
    Settings good = unusual(d.str());
    saveSettings(d.file("Vocarta.ini"), good);
    auto lines = readCp1251Lines(d.file("Vocarta.ini"));

    struct Case {
        // Counted from one, as in the messages; the index into the lines is one less.
        int line;
        std::string text;
        std::string expectInMessage;
    };
    const std::vector<Case> cases = {
        {12, "Размер кусочков =31", "строка 12"},
        {13, "Скорость речи повествования =быстро", "не является числом"},
        {16, "Высота речи повествования =", "строка 16"},
        {20, "Обрезать хвосты =-1", "строка 20"},
        {22, "Номер голоса =первый", "строка 22"},
        {25, "Удалять WAV =3", "строка 25"},
        // Parsed once, as a number the voice list can hold; control bytes shown as "?".
        {22, "Номер голоса =2147483647", "не номер голоса 0–998"},
        {22, "Номер голоса =1\x1b[2J", "«1?[2J»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh copy per case keeps one damaged line at a time, which is why exactly one problem
        // is expected.
        auto broken = lines;
        broken[c.line - 1] = c.text;
        writeCp1251Lines(d.file("bad.ini"), broken);
        Settings s = defaultSettings(d.str());
        auto problems = loadSettings(d.file("bad.ini"), s);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.expectInMessage), std::string::npos) << problems[0];
        EXPECT_EQ(s.job.workFolder, good.job.workFolder);  // an earlier good line
        EXPECT_EQ(s.job.deleteTxt, good.job.deleteTxt);    // a later good line
    }

    // Fewer lines: the ones present apply, the others keep what they had.
    writeCp1251Lines(d.file("short.ini"),
                     std::vector<std::string>(lines.begin(), lines.begin() + 12));
    Settings s = defaultSettings(d.str());
    auto problems = loadSettings(d.file("short.ini"), s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("12 строк вместо 26"), std::string::npos) << problems[0];
    EXPECT_EQ(s.job.chunkMinutes, 30);
    EXPECT_EQ(s.job.narrationSpeed, 136);
    EXPECT_TRUE(s.job.deleteWav);

    // A path that cannot be read as a settings file is reported through the returned list, like a
    // bad value, and not thrown.
    problems = loadSettings(d.file("missing.ini"), s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("не найден"), std::string::npos);
    problems = loadSettings(d.str(), s);  // a folder is there, but it is no settings file
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("это папка"), std::string::npos) << problems[0];
}

// Lines after the 26th are optional: a file another program wrote, or one a user
// annotated, loads in full; what is there instead keeps the value, with a warning at most.
// (Our own key with a bad value is a problem: settings_file_checks_test.cpp.)
TEST(SettingsFile, LinesAfterTheRequiredOnesAreOptional) {
    TempDir d;
    Settings good = unusual(d.str());
    saveSettings(d.file("Vocarta.ini"), good);
    const auto lines = readCp1251Lines(d.file("Vocarta.ini"));
    ASSERT_GT(lines.size(), 26u);
    // These lines are valid in all the cases, so whatever a case reports comes from the lines
    // appended after them.
    const std::vector<std::string> required(lines.begin(), lines.begin() + 26);

    struct Case {
        const char* what;
        std::vector<std::string> after;  // the lines after the 26th
        bool warned;
    };
    const std::vector<Case> cases = {
        {"absent", {}, false},
        {"empty line", {""}, false},
        {"blank value", {"Потоков кодировщика = "}, false},
        {"comment", {"; сохранено вручную"}, true},
        {"another program's line", {"Threads =0"}, true},
        {"comment and more lines", {"# заметка", "ещё строка", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = required;
        file.insert(file.end(), c.after.begin(), c.after.end());
        writeCp1251Lines(d.file("opt.ini"), file);
        Settings s = defaultSettings(d.str());
        s.job.jobs = 4;  // the caller's default
        std::vector<std::string> warnings;
        // Warnings go to their own list, so the returned problems stay empty even in the cases
        // that warn.
        EXPECT_TRUE(loadSettings(d.file("opt.ini"), s, &warnings).empty());
        EXPECT_EQ(s.job.jobs, 4);
        EXPECT_EQ(s.job.deleteTxt, good.job.deleteTxt);  // line 26 still applies
        EXPECT_EQ(s.dictionaryPath(), good.dictionaryPath());
        if (c.warned) {
            ASSERT_FALSE(warnings.empty());
            EXPECT_NE(warnings[0].find("строка 27"), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// A check box saved in its grey state (2) loads as on, an optional one too.
TEST(SettingsFile, GreyCheckBoxLoadsAsOn) {
    TempDir d;
    Settings s = defaultSettings(d.str());
    s.job.trimTails = false;
    s.job.minimise = false;
    saveSettings(d.file("Vocarta.ini"), s);
    auto lines = readCp1251Lines(d.file("Vocarta.ini"));
    // The 2 is put into the text by hand because a bool field in Settings cannot hold the grey
    // state.
    lines[19] = "Обрезать хвосты =2";
    lines[22] = "Сворачивать при работе =2";
    ASSERT_GE(lines.size(), 28u);
    lines[27] = "Читать числа и сокращения =2";
    writeCp1251Lines(d.file("Vocarta.ini"), lines);
    Settings loaded = defaultSettings(d.str());
    loaded.job.normalise = false;
    EXPECT_TRUE(loadSettings(d.file("Vocarta.ini"), loaded).empty());
    EXPECT_TRUE(loaded.job.trimTails);
    EXPECT_TRUE(loaded.job.minimise);
    EXPECT_TRUE(loaded.job.normalise);
}

// The answer is true just for a first start with no file on disk. Order matters here: the first
// two checks need the file to be absent, and the third needs the one written after them, whose
// single line would not load as full settings.
TEST(SettingsFile, OnlyAFirstStartVoicesWithoutTheFile) {
    TempDir d;
    const std::string ini = d.file("Vocarta.ini");
    EXPECT_TRUE(voicesWithoutSettingsFile(true, ini));
    EXPECT_FALSE(voicesWithoutSettingsFile(false, ini));  // continue needs the saved settings
    writeCp1251Lines(ini, {"x"});
    EXPECT_FALSE(voicesWithoutSettingsFile(true, ini));  // a file there is loaded, bad or not
}

TEST(SettingsFile, RefusesPathsCp1251CannotHoldAndKeepsTheOldFile) {
    TempDir d;
    Settings s = unusual(d.str());
    saveSettings(d.file("Vocarta.ini"), s);
    std::string before = readFile(d.file("Vocarta.ini"));

    s.libraryFolder = d.str() + "/書籍";
    // The exception is caught by hand because its message is checked; FAIL() ends the test if the
    // save goes through.
    try {
        saveSettings(d.file("Vocarta.ini"), s);
        FAIL() << "saved a path cp1251 cannot hold";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("строка 11"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(d.file("Vocarta.ini")), before);
}

// A drive written to the file is one the pickers list, or the window reports it missing.
TEST(SettingsFile, SavedDrivesAreDrivesThePickersList) {
    TempDir d;
    // Taken once before the loop, so all the folders are compared with the same list.
    const auto drives = library::listDrives();
    for (const std::string& folder :
         {std::string("/dev/shm"), std::string("/proc/self"), std::string("/"), d.str()}) {
        SCOPED_TRACE(folder);
        Settings s = defaultSettings(folder);
        EXPECT_NE(std::find(drives.begin(), drives.end(), s.workDrive), drives.end())
            << s.workDrive;
        // With the drives blank in the Settings, they have to be worked out from the folders
        // somewhere between this save and the load below.
        s.workDrive.clear();
        s.dictionaryDrive.clear();
        s.dictionaryFolder = folder;
        saveSettings(d.file("Vocarta.ini"), s);
        Settings back = defaultSettings(d.str());
        EXPECT_TRUE(loadSettings(d.file("Vocarta.ini"), back).empty());
        for (const std::string& drive : {back.workDrive, back.dictionaryDrive})
            EXPECT_NE(std::find(drives.begin(), drives.end(), drive), drives.end()) << drive;
        // The target began with the temporary folder's own drive, so for a folder on another mount
        // a value left over from the defaults would fail here.
        EXPECT_EQ(back.workDrive, library::driveOf(folder));
    }
}

}  // namespace
}  // namespace vocarta::settings

namespace vocarta::settings {
namespace {

TEST(SettingsFile, LoadJobParametersKeepsWhatTheFileDoesNotHold) {
    testing::TempDir d;
    Settings s = defaultSettings(d.str());
    s.job.chunkMinutes = 3;
    // The encoder is given in two parts here, the reverse of unusual(), and the load has to join
    // them into "/usr/bin/lame".
    s.encoderFolder = "/usr/bin";
    s.encoderFile = "lame";
    saveSettings(d.file("Vocarta.ini"), s);
    conversion::JobParameters p;
    // The book is no part of the settings file, so both book fields must come out of the load as
    // the caller set them.
    p.bookPath = "/книги/Война.txt";
    p.bookName = "Война";
    EXPECT_TRUE(loadJobParameters(d.file("Vocarta.ini"), p).empty());
    EXPECT_EQ(p.chunkMinutes, 3);
    EXPECT_EQ(p.encoderPath, "/usr/bin/lame");
    EXPECT_EQ(p.bookPath, "/книги/Война.txt");
    EXPECT_EQ(p.bookName, "Война");
    EXPECT_FALSE(loadJobParameters(d.file("none.ini"), p).empty());
}

// Every line of the table, one at a time set away from its default in an otherwise default
// file, comes back from load and save exactly; the other lines stay as they were. A new line
// in the table is covered here without naming its field.
TEST(SettingsFile, EveryTableLineRoundTripsOnItsOwn) {
    TempDir d;
    saveSettings(d.file("defaults.ini"), defaultSettings(d.str()));
    const std::vector<std::string> defaults = readCp1251Lines(d.file("defaults.ini"));
    // One line per row of the table is what allows row.line - 1 to serve as an index below.
    ASSERT_EQ(defaults.size(), settingsTable().size());
    using Kind = SettingsLine::Kind;
    for (const SettingsLine& row : settingsTable()) {
        SCOPED_TRACE(row.key);
        // The line number goes into the text values, which makes them differ from row to row, so
        // one that lands in another row's field is noticed.
        const std::string n = std::to_string(row.line);
        std::string value;
        switch (row.kind) {
            case Kind::Drive:
                value = "/диск " + n;
                break;
            case Kind::Folder:
                value = "/папка " + n + "/a=b";
                break;
            case Kind::FileName:
                value = "файл " + n + ".dic";
                break;
            case Kind::Text:
                value = "  -b" + n + " --x  ";
                break;
            case Kind::Voice:
                value = "3";
                break;
            case Kind::Check:
                value = row.defaultValue ? "0" : "1";
                break;
            case Kind::Number: {
                const int width = row.range.max - row.range.min + 1;
                int v = row.range.min + row.line % width;
                // A value equal to the default would test nothing, so it moves up by one, or back
                // to the minimum when it is already the maximum. This needs a range of at least
                // two values.
                if (v == row.defaultValue) v = v == row.range.max ? row.range.min : v + 1;
                value = std::to_string(v);
                break;
            }
        }
        std::vector<std::string> lines = defaults;
        std::string& line = lines[static_cast<std::size_t>(row.line - 1)];
        // The table's key already ends in the "=", so the value follows it directly.
        line = row.key + value;
        // Stops the test if the chosen value is the default after all, since the round trip would
        // then prove nothing.
        ASSERT_NE(line, defaults[static_cast<std::size_t>(row.line - 1)]);
        writeCp1251Lines(d.file("one.ini"), lines);

        Settings s = defaultSettings(d.str());
        EXPECT_TRUE(loadSettings(d.file("one.ini"), s).empty());
        saveSettings(d.file("again.ini"), s);
        // Comparing whole files catches a value lost on its own line as well as one that changed a
        // neighbouring line.
        EXPECT_EQ(readCp1251Lines(d.file("again.ini")), lines);
    }
}

}  // namespace
}  // namespace vocarta::settings
