// The window and a settings file with a line deleted: «ЗАГРУЗИТЬ», «загрузить настройки»
// and the load at start apply nothing of it (no shutdown switched on, no 1 ms pause, no
// single encoder), and the status box names the line where the shift begins.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <filesystem>

#include "settings/settings_file.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using window::MainWindow;

class ShiftedSettingsWindowTest : public ::testing::Test {
  protected:
    ShiftedSettingsWindowTest() : cwd(dir.path()) {
        qtApp();
        questions().reset();
        engine.pollsPerText = 0;
    }
    std::unique_ptr<MainWindow> makeWindow() { return showWindow({&engine, nullptr, &shutdown}); }

    // The user's settings, saved by the window, then line 19 («Пауза в конце абзаца»)
    // lost: every later value sits one line up.
    void saveThenLoseThePauseLine() {
        {
            auto w = makeWindow();
            child<QSlider>(*w, "chunkMinutesSlider")->setValue(20);
            child<QSlider>(*w, "pauseSlider")->setValue(500);
            child<QCheckBox>(*w, "shutDownCheck")->setChecked(false);
            child<QCheckBox>(*w, "deleteWavCheck")->setChecked(true);
            child<QSpinBox>(*w, "Jobs")->setValue(3);
            QTest::mouseClick(child<QPushButton>(*w, "savePresetsButton"), Qt::LeftButton);
        }
        auto lines = readCp1251Lines(settings::kSettingsFileName);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(settings::kSettingsLinesOwn));
        ASSERT_EQ(lines[18], "Пауза в конце абзаца =500");
        lines.erase(lines.begin() + 18);
        writeCp1251Lines(settings::kSettingsFileName, lines);
    }

    static void expectDamageReported(MainWindow& w) {
        const QString status = statusText(w);
        EXPECT_TRUE(
            status.contains(QStringLiteral("повреждён, ничего из него не загружено: в "
                                           "строке 19 стоит «Обрезать хвосты =»")))
            << status.toStdString();
        EXPECT_FALSE(status.contains(QStringLiteral("Настройки загружены")))
            << status.toStdString();
    }

    TempDir dir;
    ScopedCwd cwd;
    FakeSpeechEngine engine;
    FakeShutdown shutdown;
};

TEST_F(ShiftedSettingsWindowTest, LoadButtonsApplyNothingOfAShiftedFile) {
    saveThenLoseThePauseLine();
    for (const char* button : {"loadSettingsButton", "loadPresetsButton"}) {
        SCOPED_TRACE(button);
        auto w = makeWindow();
        // What the user has on screen before the load.
        child<QSlider>(*w, "chunkMinutesSlider")->setValue(7);
        child<QSlider>(*w, "pauseSlider")->setValue(250);
        child<QCheckBox>(*w, "trimTailsCheck")->setChecked(true);
        child<QCheckBox>(*w, "shutDownCheck")->setChecked(false);
        child<QSpinBox>(*w, "Jobs")->setValue(2);
        QTest::mouseClick(child<QPushButton>(*w, button), Qt::LeftButton);

        expectDamageReported(*w);
        EXPECT_FALSE(child<QCheckBox>(*w, "shutDownCheck")->isChecked());  // never switched on
        EXPECT_EQ(child<QSlider>(*w, "chunkMinutesSlider")->value(), 7);
        EXPECT_EQ(child<QSlider>(*w, "pauseSlider")->value(), 250);
        EXPECT_TRUE(child<QCheckBox>(*w, "trimTailsCheck")->isChecked());
        EXPECT_EQ(child<QSpinBox>(*w, "Jobs")->value(), 2);
        EXPECT_FALSE(w->jobParameters().shutDown);
    }
}

TEST_F(ShiftedSettingsWindowTest, TheLoadAtStartAppliesNothingOfAShiftedFile) {
    saveThenLoseThePauseLine();
    const settings::Settings defaults = settings::defaultSettings(dir.str());
    auto w = makeWindow();
    expectDamageReported(*w);
    const conversion::JobParameters p = w->jobParameters();
    EXPECT_FALSE(p.shutDown);
    EXPECT_FALSE(child<QCheckBox>(*w, "shutDownCheck")->isChecked());
    EXPECT_EQ(p.paragraphPause, defaults.job.paragraphPause);
    EXPECT_EQ(p.chunkMinutes, defaults.job.chunkMinutes);
    EXPECT_EQ(p.trimTails, defaults.job.trimTails);
    EXPECT_EQ(p.jobs, conversion::defaultEncoderJobs());
    // The damaged file is left as it is for the user to mend.
    EXPECT_EQ(readCp1251Lines(settings::kSettingsFileName).size(),
              static_cast<std::size_t>(settings::kSettingsLinesOwn - 1));
}

}  // namespace
}  // namespace vocarta::testing
