// A voice number the engine does not list is refused by the window as by vocarta-cli: the
// book is never spoken in some other voice instead.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <filesystem>

#include "platform/process_runner_posix.h"
#include "settings/settings_file.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// The settings file of the current folder, with its voice line set to `voice`.
void setSavedVoice(int voice) {
    settings::Settings s = settings::defaultSettings(fs::current_path().string());
    ASSERT_TRUE(settings::loadSettings(settings::kSettingsFileName, s).empty());
    s.job.voice = voice;
    settings::saveSettings(settings::kSettingsFileName, s);
}

TEST(WindowVoice, AVoiceOutOfTheListIsRefused) {
    qtApp();
    // When the window reads the bad number: while voicing reloads the saved settings
    // (the book is cut with a good voice), or when loading the settings before the start.
    for (const bool loadedBeforeStart : {false, true}) {
        SCOPED_TRACE(loadedBeforeStart ? "loaded before the start" : "read by the voicing");
        TempDir dir, lib, work, tools;
        ScopedCwd cwd(dir.path());
        writeCp1251Lines(lib.file("kniga.txt"), {"Он шёл по дороге и думал о доме."});
        writeCopyEncoder(tools.str());

        FakeSpeechEngine engine;  // four voices
        platform::PosixProcessRunner runner;
        FakeShutdown shutdown;
        auto shown = showWindow({&engine, &runner, &shutdown});
        window::MainWindow& w = *shown;
        ASSERT_TRUE(chooseBookForRun(w, lib, work, tools, QStringLiteral("kniga.txt")));
        QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"), Qt::LeftButton);  // save
        setSavedVoice(20);
        if (loadedBeforeStart) w.loadSettingsFile();

        QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);  // start
        EXPECT_FALSE(w.runInProgress());
        EXPECT_FALSE(fs::exists(work.path() / "kniga" / "0001.mp3"))
            << "the book was spoken in a voice nobody chose";
        EXPECT_EQ(engine.spoken.size(), 0u);
        EXPECT_TRUE(statusText(w).contains(QStringLiteral("Номер голоса 20 вне списка")))
            << statusText(w).toStdString();
        if (loadedBeforeStart) {
            EXPECT_FALSE(fs::exists(work.path() / "kniga")) << "nothing is cut for it either";
        }
    }
}

}  // namespace
}  // namespace vocarta::testing
