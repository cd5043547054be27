// The window and the settings file it loads at start: an encoder the file names that is not
// the lame on PATH is asked about once before it runs; a settings file far too big, or with a
// bad encoder count, is reported and nothing of it is applied where it is refused.
//
// The PATH of these tests holds a "lame" of their own, and each encoder script notes its
// runs in <script>.ran, so the tests see which program a run started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>
#include <filesystem>

#include "conversion/conversion_job.h"
#include "conversion/resume_file.h"
#include "platform/process_runner_posix.h"
#include "settings/settings_file.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

class SettingsFileEncoderTest : public ::testing::Test {
  protected:
    SettingsFileEncoderTest() : cwd(dir.path()) {
        qtApp();
        questions().reset();
        if (const char* p = std::getenv("PATH")) oldPath = p;
        fs::create_directories(dir.path() / "bin");
        fs::create_directories(dir.path() / "tools");
        fs::create_directories(dir.path() / "work");
        writeFile(dir.file("silent.mp3"), silentMp3(1.0));
        lame = encoderScript("bin/lame");
        evil = encoderScript("tools/evil.sh");
        usePath(dir.file("bin") + ":/usr/bin:/bin");
    }
    ~SettingsFileEncoderTest() override { ::setenv("PATH", oldPath.c_str(), 1); }

    void usePath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
    // Notes its run and leaves a (short) MP3 as its last argument; uses no PATH itself.
    std::string encoderScript(const std::string& name) {
        const std::string path = dir.file(name);
        writeFile(path, "#!/bin/sh\necho ran >> '" + path +
                            ".ran'\nfor a in \"$@\"; do last=\"$a\"; done\n/bin/cp '" +
                            dir.file("silent.mp3") + "' \"$last\"\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    static int runs(const std::string& script) {
        return fs::exists(script + ".ran")
                   ? static_cast<int>(readCp1251Lines(script + ".ran").size())
                   : 0;
    }
    // A book prepared as a stopped run leaves it: its chunk and the resume file.
    void prepareBook() {
        writeCp1251Lines(dir.file("Кот.txt"), {"Жил-был кот."});
        conversion::JobParameters p;
        p.bookPath = dir.file("Кот.txt");
        p.workFolder = dir.file("work");
        conversion::ConversionJob job(p, nullptr, nullptr);
        ASSERT_EQ(job.prepare().chunks, 1);
        resume = conversion::readResumeFile();
    }
    // Vocarta.ini as a user's earlier session saved it, naming `encoder`.
    void saveSettingsNaming(const std::string& encoder) {
        settings::Settings s = settings::defaultSettings(dir.str());
        s.job.workFolder = dir.file("work");
        s.job.encoderPath = encoder;
        s.job.jobs = 1;
        settings::saveSettings(settings::kSettingsFileName, s);
    }
    std::unique_ptr<MainWindow> makeWindow() { return showWindow({&engine, &runner, &shutdown}); }
    void clickContinue(MainWindow& w) {
        conversion::writeResumeFile(resume);  // the same chunk again each time
        QTest::mouseClick(child<QPushButton>(w, "continueButton"), Qt::LeftButton);
    }

    TempDir dir;
    ScopedCwd cwd;
    std::string oldPath, lame, evil;
    conversion::ResumePoint resume;
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
};

// «Да» runs the file's encoder, «Нет» the lame on PATH; either way the window asks once.
TEST_F(SettingsFileEncoderTest, ContinueAsksOnceAboutTheSettingsFilesOwnEncoder) {
    prepareBook();
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        questions().reset();
        fs::remove(evil + ".ran");
        fs::remove(lame + ".ran");
        saveSettingsNaming(evil);
        auto w = makeWindow();  // loads Vocarta.ini
        questions().answers = {yes};
        clickContinue(*w);
        ASSERT_EQ(questions().asked.size(), 1u) << statusText(*w).toStdString();
        const QString question = questions().asked[0];
        EXPECT_TRUE(question.contains(
            QStringLiteral("Файл настроек называет MP3-кодировщиком программу «%1»")
                .arg(QString::fromStdString(evil))))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("«Нет» — озвучить с lame из PATH («%1»)")
                                          .arg(QString::fromStdString(lame))))
            << question.toStdString();
        // Each continue runs the encoder twice: its trial and the one chunk.
        EXPECT_EQ(runs(evil), yes ? 2 : 0);
        EXPECT_EQ(runs(lame), yes ? 0 : 2);
        EXPECT_EQ(statusText(*w).contains(QStringLiteral("из файла настроек не запущен")), !yes);

        clickContinue(*w);  // answered already
        EXPECT_EQ(questions().asked.size(), 1u);
        EXPECT_EQ(runs(evil), yes ? 4 : 0);
        EXPECT_EQ(runs(lame), yes ? 0 : 4);
    }
}

// The user's own pick in the encoder list, and the lame on PATH named by the file, run
// without a question.
TEST_F(SettingsFileEncoderTest, AnEncoderPickedHereOrTheLameOnPathAsksNothing) {
    prepareBook();
    saveSettingsNaming(lame);
    {
        auto w = makeWindow();
        clickContinue(*w);
        EXPECT_TRUE(questions().asked.empty());
        EXPECT_EQ(runs(lame), 2);  // its trial and the chunk
    }
    auto w = makeWindow();
    w->encoderPicker()->setFolder(QString::fromStdString(dir.file("tools")));
    ASSERT_TRUE(clickItem(child<QListWidget>(*w, "encoderFileList"), QStringLiteral("evil.sh")));
    QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"),
                      Qt::LeftButton);  // saved, reloaded
    clickContinue(*w);
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(runs(evil), 2);
    EXPECT_EQ(runs(lame), 2);
}

// Without a lame on PATH, «Нет» leaves nothing to run: the voicing does not begin.
TEST_F(SettingsFileEncoderTest, NoWithoutLameOnPathRefusesTheRun) {
    prepareBook();
    saveSettingsNaming(evil);
    usePath(dir.file("tools"));
    auto w = makeWindow();
    questions().answers = {false};
    clickContinue(*w);
    ASSERT_EQ(questions().asked.size(), 1u);
    EXPECT_TRUE(questions().asked[0].contains(QStringLiteral("«Нет» — озвучка не начнётся")));
    EXPECT_TRUE(statusText(*w).contains(
        QStringLiteral("Озвучка не начата: кодировщик «%1»").arg(QString::fromStdString(evil))))
        << statusText(*w).toStdString();
    EXPECT_EQ(runs(evil), 0);
    EXPECT_FALSE(child<QWidget>(*w, "continueButton")->isHidden());  // continue is offered again
}

// A settings file far too big is refused at start with a message (the window does not go
// down reading it) and none of it is applied; a bad encoder count is named with its range.
TEST_F(SettingsFileEncoderTest, OversizedOrBadSettingsFileAtStartIsReported) {
    settings::Settings s = settings::defaultSettings(dir.str());
    s.job.chunkMinutes = 30;
    s.job.jobs = 3;
    settings::saveSettings(settings::kSettingsFileName, s);
    const auto good = readCp1251Lines(settings::kSettingsFileName);
    fs::resize_file(settings::kSettingsFileName, 900ull * 1024 * 1024);  // sparse
    {
        auto w = makeWindow();
        const QString status = statusText(*w);
        EXPECT_TRUE(status.contains(QStringLiteral("не загружен"))) << status.toStdString();
        EXPECT_TRUE(status.contains(QStringLiteral("не больше 1 МБ"))) << status.toStdString();
        EXPECT_EQ(w->jobParameters().chunkMinutes, 15);
    }

    auto lines = good;
    lines[26] = "Потоков кодировщика =999";
    writeCp1251Lines(settings::kSettingsFileName, lines);
    auto w = makeWindow();
    const QString status = statusText(*w);
    EXPECT_TRUE(status.contains(
        QStringLiteral("строка 27 («Потоков кодировщика»): значение 999 вне допустимого "
                       "диапазона 1–64")))
        << status.toStdString();
    EXPECT_EQ(w->jobParameters().chunkMinutes, 30);  // the good lines apply
    EXPECT_NE(child<QSpinBox>(*w, "Jobs")->value(), 999);
}

}  // namespace
}  // namespace vocarta::testing
