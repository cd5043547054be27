// A run shows the book's progress on the task-bar button: shown from its start, growing,
// full at its end, and taken away once the run is over.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/task_bar_progress.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

TEST(WindowTaskBarProgress, ARunShowsItsProgressAndTakesItAwayAtItsEnd) {
    qtApp();
    questions().reset();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    writeCp1251Lines(lib.file("kniga.txt"), {"Жил-был кот.", "Кот молчал.", "Кот ушёл."});
    writeCopyEncoder(tools.str());
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto w = showWindow({&engine, &runner, &shutdown});
    ASSERT_TRUE(chooseBookForRun(*w, lib, work, tools, QStringLiteral("kniga.txt")));
    auto* bar = w->findChild<window::TaskBarProgress*>(QStringLiteral("TaskBarProgress"));
    ASSERT_NE(bar, nullptr);
    QSignalSpy told(bar, &window::TaskBarProgress::updated);
    QTest::mouseClick(child<QPushButton>(*w, "startButton"), Qt::LeftButton);

    ASSERT_GE(told.count(), 3) << statusText(*w).toStdString();
    EXPECT_EQ(told.front()[0].toDouble(), 0.0);
    EXPECT_TRUE(told.front()[1].toBool());
    double last = 0;
    for (int k = 0; k + 1 < told.count(); ++k) {
        EXPECT_TRUE(told[k][1].toBool());
        EXPECT_GE(told[k][0].toDouble(), last);
        last = told[k][0].toDouble();
    }
    EXPECT_DOUBLE_EQ(last, 1.0);  // the whole book, just before the end
    EXPECT_FALSE(told.back()[1].toBool());
}

}  // namespace
}  // namespace vocarta::testing
