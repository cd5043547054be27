// The summary at the end of a run is the same in the window and in vocarta-cli: the
// book's chunk MP3s and how long they play, not every MP3 the book folder happens to hold.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <filesystem>

#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "window/main_window.h"
#include "window/picker.h"
#include "window_test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(WindowRunSummary, TheWindowAndTheCommandLineReportTheSameBook) {
    qtApp();
    TempDir dir, lib, work, tools;
    ScopedCwd cwd(dir.path());
    std::vector<std::string> lines;
    for (int k = 0; k < 40; ++k)
        lines.push_back("Он шёл по дороге и думал о том, как хорошо было бы вернуться домой.");
    writeCp1251Lines(lib.file("kniga.txt"), lines);
    writeCopyEncoder(tools.str());
    // The user's own MP3 in the book folder: no chunk of the book.
    fs::create_directories(work.path() / "kniga");
    writeTestWav(dir.file("tone.wav"), 2 * 22050);  // two seconds
    ASSERT_EQ(runCommand({"lame", "--quiet", dir.file("tone.wav"),
                          (work.path() / "kniga" / "заставка.mp3").string()})
                  .exitCode,
              0);

    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    FakeShutdown shutdown;
    auto shown = showWindow({&engine, &runner, &shutdown});
    window::MainWindow& w = *shown;
    ASSERT_TRUE(chooseBookForRun(w, lib, work, tools, QStringLiteral("kniga.txt")));
    QTest::mouseClick(child<QPushButton>(w, "savePresetsButton"),
                      Qt::LeftButton);                                        // save the settings
    QTest::mouseClick(child<QPushButton>(w, "startButton"), Qt::LeftButton);  // start
    ASSERT_TRUE(fs::exists(work.path() / "kniga" / "0002.mp3"));
    ASSERT_TRUE(fs::exists(work.path() / "kniga" / "заставка.mp3"));

    const QString summary = child<QLabel>(w, "RunSummaryText")->text();
    const auto shownByWindow =
        QRegularExpression(QStringLiteral("Готово: (\\d+) \\S+ MP3, общая длительность (\\S+) "))
            .match(summary);
    ASSERT_TRUE(shownByWindow.hasMatch()) << summary.toStdString();

    // The command line's summary of the same book folder: continuing the finished run.
    auto r =
        runCommand({cliPath(), "continue", "--encoder", tools.file("copy-encoder")}, dir.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto printed =
        QRegularExpression(QStringLiteral("MP3-файлов: (\\d+), общая длительность (\\S+)\\n"))
            .match(QString::fromStdString(r.out));
    ASSERT_TRUE(printed.hasMatch()) << r.out;

    EXPECT_EQ(shownByWindow.captured(1), printed.captured(1)) << summary.toStdString() << "\n"
                                                              << r.out;
    EXPECT_EQ(shownByWindow.captured(2), printed.captured(2)) << summary.toStdString() << "\n"
                                                              << r.out;
    int chunks = 0;
    for (const auto& e : fs::directory_iterator(work.path() / "kniga"))
        chunks += e.path().extension() == ".mp3" && e.path().filename() != "заставка.mp3";
    EXPECT_EQ(shownByWindow.captured(1).toInt(), chunks);
}

}  // namespace
}  // namespace vocarta::testing
